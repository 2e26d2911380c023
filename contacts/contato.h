#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Contacts leave and enter the store as vCard or CSV files, without a window. The readers and
// writers (vcard.h, csv.h) work on bytes only; arquivo_contatos.h reads and writes the files;
// agenda.h reads the store's entries and works out where every new contact goes before
// anything is written. Nothing here reports: every step hands back what it did or why it
// could not, and the command line says so.

struct Contato {
    QString nome;
    QString telefone;
};

// An entry as stored, with where it lives (pagina 1..10, posicao 1..5, as a user counts).
struct Contato_Guardado {
    Contato contato;
    QChar letra;
    int pagina = 0;
    int posicao = 0;
};

// The slot a file of ours says a contact came from (pagina 1..10, posicao 1..5): our CSV's
// Letra, Página and Posição, our vCard's X-VARNELO-POSICAO:M;3;2.
struct Lugar_Contato {
    QChar letra;
    int pagina = 0;
    int posicao = 0;
};
// Such a slot from its three texts, when they name one of the store's (a letter of the bar,
// in upper case; numbers in range); nothing otherwise.
std::optional<Lugar_Contato> Le_Lugar_Contato(QStringView letra, QStringView pagina, QStringView posicao);

// A contact as a file gives it: name and phone trimmed, or why it cannot be imported at all
// (no name, a charset we do not know). `numero` counts the cards from 1, or is the line a
// data row starts on. `telefones` holds every phone of the card or row, the preferred first,
// each trimmed, none empty and none twice; contato.telefone is Junta_Telefones of them.
struct Contato_Lido {
    Contato contato;
    QStringList telefones;
    QString problema;
    int numero = 0;
    bool sem_fim = false; // a card with no END:VCARD, closed by the next BEGIN:VCARD or the file's end
    std::optional<Lugar_Contato> lugar; // where the file says it was kept
};

struct Leitura_Contatos {
    QList<Contato_Lido> contatos;
    QString erro; // not empty when the bytes are not a file of that format at all
};

// A file's contacts are handed back all at once; a file with more than this many is refused,
// which bounds what a file of millions of one-letter rows can take (about 200 bytes a contact).
// Google Contacts keeps at most 25,000 an account.
inline constexpr qsizetype Contatos_Maximos = 1000000;

// Leitura_Contatos::erro for a file with more than Contatos_Maximos.
QString Texto_Contatos_Demais();

// The phones of one contact as one entry's phone: "1111 / 2222".
QString Junta_Telefones(const QStringList &telefones);
// The other way: the parts of an entry's phone as cards hold them, one TEL each (split at
// " / ", trimmed of spaces as a reader trims each phone, empty parts left out).
QStringList Divide_Telefone(const QString &telefone);

// Spaces (only spaces, as the store's reader does) trimmed from both ends.
QString Apara_Valor(QStringView texto);
// The same, sharing the text itself when there is nothing to take off (no copy of a big value).
QString Apara_Valor(const QString &texto);

// What was taken out of a contact's values on its way into the phone book: C0 control
// characters other than tab (line breaks stay, and the page refuses them), and symbols the
// store cannot hold (emoji and other pictographs, with the variation selectors and joiners
// that go with them).
struct Retirados {
    bool controles = false;
    bool simbolos = false;
    bool Algum() const { return controles || simbolos; }
};

// What a contact from outside (a file's card or row, a server's card) becomes in the phone
// book, the one decision the import and the sync both take: the name and each phone without
// what Retirados lists, trimmed again, the phones in the reader's order (the preferred first)
// with those left empty or made the same as another dropped. What is left may still be
// refused by the page (a line break, a letter Windows-1252 lacks): that check is the page's.
struct Contato_Decidido {
    Contato contato;
    Retirados retirados;
    char32_t primeiro_do_nome = 0; // the first character taken out of the name, or 0
};
Contato_Decidido Decide_Contato(const Contato_Lido &lido);
// One value as Decide_Contato leaves it; `primeiro` gets the first character taken out, or 0.
QString Limpa_Valor(const QString &valor, Retirados &retirados, char32_t &primeiro);
// The words of a report, the import's and the sync's, for a contact taken in without what
// `retirados` lists: `nome` is what it went in as, `telefone` its phone when that changed too
// (else empty), both as the report shows them.
QString Descreve_Retirados(const Retirados &retirados, const QString &nome, const QString &telefone);
