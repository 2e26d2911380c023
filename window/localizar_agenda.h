#pragma once

#include "falha.h"
#include "letras.h"
#include "loja.h"
#include "pagina.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

// "Localizar": every entry of the phone book whose name or phone holds what was typed, case,
// accents and (in phones) spaces and punctuation aside. The whole store is read once through
// the store's reader (of the store the window is handed) when the look begins; each new text then only
// filters what was read.

struct Entrada_Localizada {
    QChar letra;
    int pagina = 0; // 1..10
    int posicao = 0; // 0..4
    Entrada entrada;
};

// What a text is compared by: case folded, accents and other marks taken off.
QString Chave_Nome(QStringView texto);
// A phone's digits and letters only, as Chave_Nome gives them.
QString Chave_Fone(QStringView texto);

class Agenda_Localizavel
{
public:
    // Every entry with a name, in the letter bar's order, pages and slots in turn. A Falha for
    // the first page that cannot be read: nothing is held then.
    [[nodiscard]] Resultado Le(const Loja &loja);

    const QList<Entrada_Localizada> &Entradas_Lidas() const { return entradas; }
    // The indices (in Entradas_Lidas) of the entries that hold `texto`, in their order. An
    // empty text, or one of spaces, finds nothing.
    QList<qsizetype> Localiza(QStringView texto) const;

    // What a result reads as: "Nome — Fone (Letra, página)".
    static QString Descreve(const Entrada_Localizada &entrada);

private:
    QList<Entrada_Localizada> entradas;
    QList<QString> chaves_nome;
    QList<QString> chaves_fone;
};
