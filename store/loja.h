#pragma once

#include "armazenamento.h"
#include "estado_loja.h"
#include "falha.h"
#include "historico.h"
#include "letras.h"
#include "pagina.h"
#include "trava.h"

#include <QChar>
#include <QString>

// The store as one object: its folder, its lock and its pages. The window, the import, the
// export and the sync are handed one and read and write pages only through it. Every change of
// an entry passes its page write, and the history (historico.h) records it there, before the
// page is replaced: Ultimas_Mudancas tells what a write changed.
//
// The object holds its folder and its lock. A Loja made on a folder reads, writes, takes and
// tells its own store, whichever is in use, so that two in one process never touch each other's
// (tests make one per test folder; its lock goes with it). The free functions of pastas.h,
// trava.h, pagina.h and criacao.h work on the store in use: the last Loja made that still
// lives, or else the program's own (Do_Programa), whose calls are that store's too.

class Loja
{
public:
    // The store of the program folder `pasta_programa`, wherever the rule of pastas.h puts it.
    explicit Loja(const QString &pasta_programa);
    ~Loja();
    Loja(const Loja &) = delete;
    Loja &operator=(const Loja &) = delete;

    // The running program's own store, where Localiza_Pasta_Programa found it.
    static Loja &Do_Programa();

    // Takes, clears and completes the store (Abre_Armazenamento).
    [[nodiscard]] Resultado Abre(Trava &estado, const Abertura &abertura = {});
    // Whether this process holds it now (Segura_Dados).
    bool Segura() const;

    [[nodiscard]] Resultado Le_Pagina(QChar letra, int pagina, Entradas &entradas) const;
    // Grava_Pagina's rules (pagina.h); the page is refused when the store is no longer the one held.
    [[nodiscard]] Resultado Grava_Pagina(QChar letra, int pagina, const Entradas &entradas, Origem origem);

    // Several pages at once, as Grava_Paginas (pagina.h) writes them: a restore's. On a failure
    // part-way, Ultimas_Mudancas holds the changes of the pages that were written.
    [[nodiscard]] Resultado Grava_Paginas(const QList<Pagina_Nova> &paginas, Origem origem);

private:
    Loja() = default;
    friend Pastas &Pastas_Atuais();
    friend Posse &Posse_Atual();

    Pastas pastas;
    Posse posse;
    Loja *anterior = nullptr;
    // Made on a folder: its calls are its own store's (above).
    bool propria = false;
};
