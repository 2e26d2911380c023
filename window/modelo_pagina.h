#pragma once

#include "falha.h"
#include "letras.h"
#include "loja.h"
#include "pagina.h"

#include <QChar>
#include <QString>
#include <optional>

// What a save, a delete or a search came to. The window tells the user in one place
// (frmVarnelo::Relata): a refusal is a message and the row stays open, a failure of the
// store ends the program, a name not found is a notice.
struct Desfecho {
    enum class Tipo { Feito, Letra_Diferente, Recusado, Falhou, Nao_Encontrado };
    Tipo tipo = Tipo::Feito;
    std::optional<Recusa> recusa; // Recusado
    std::optional<Falha> falha; // Falhou
    QString digitado; // Nao_Encontrado: the name as it was typed
    int posicao = -1; // a search's hit, on the page now held

    bool Feito() const { return tipo == Tipo::Feito; }
};

// The page on screen, apart from the widgets that draw it: its letter and page, its five
// entries as last read, and the slot open for editing. Pages are read and written here only,
// through the store, and each command leaves the model on the page to draw next; the window
// asks, then draws what the model holds.
class Modelo_Pagina
{
public:
    // Over the store `loja`, which it reads and writes for the window.
    explicit Modelo_Pagina(Loja &loja = Loja::Do_Programa())
        : loja(&loja)
    {
    }

    QChar Letra() const { return letra; }
    int Pagina() const { return pagina; }
    // The five entries as last read: what the rows show and what a save keeps of the closed rows.
    const Entradas &Lidas() const { return lidas; }
    // The slot open for editing, or -1.
    int Aberta() const { return aberta; }
    // What the slot last opened held when it was opened: a cancel puts it back.
    const Entrada &Antes_Da_Edicao() const { return antes; }
    // Where a save, a delete or a search began: its page is shown again afterwards.
    int Pagina_Guardada() const { return pagina_guardada; }
    QChar Letra_Guardada() const { return letra_guardada; }

    // Page `pagina` of `letra`, read anew. The letter and the page are taken even when the
    // read fails; the entries then stay as they were.
    [[nodiscard]] Resultado Mostra(QChar letra, int pagina);
    // Another page of the same letter.
    [[nodiscard]] Resultado Mostra(int pagina) { return Mostra(letra, pagina); }

    void Abre(int posicao);
    // Closes the open slot; its entry stays as read.
    void Fecha();

    // Whether `editada` may go into the open slot: its name's initial is this page's letter,
    // and the page, with it, is one a page file can hold. Feito when it may.
    Desfecho Confere(const Entrada &editada) const;
    // Writes the page with `editada` in the open slot and the other slots as read, and closes
    // the slot. Confere comes first; the store refuses what it would, once more.
    Desfecho Salva(const Entrada &editada);
    // Writes the page with the open slot emptied, and closes it.
    Desfecho Exclui();

    // Looks for `digitado` (case aside) over the ten pages of its initial's letter, from page 1
    // and the top row on. A hit leaves the model on its page (Desfecho::posicao); a miss on the
    // last page read, or where it was when no page has that letter. Nothing is looked for an
    // empty name: Feito with no position.
    Desfecho Busca(const QString &digitado);

private:
    Desfecho Grava(const Entradas &entradas);
    void Guarda();

    Loja *loja;
    QChar letra = Letras.front();
    int pagina = 1;
    Entradas lidas;
    int aberta = -1;
    Entrada antes;
    int pagina_guardada = 0;
    QChar letra_guardada;
};
