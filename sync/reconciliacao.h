#pragma once

#include "agenda_local.h"
#include "contato.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What a two-way sync does, decided before anything is written: a pure function of what the
// last sync recorded, what the phone book holds now and what the server holds now.
//
// A change is a difference from the record, on either side. A change on one side goes to the
// other; a change on both sides that normalises to the same values is no conflict; any other
// change on both sides keeps both (the server's version in the slot, ours as a new entry and a
// new card); a change beats a deletion; a card with no place stays on the server untouched.

// What the last sync left for one synced slot.
struct Registro {
    QString href; // the card's member name in the address book ("<uid>.vcf")
    QString etag;
    QString uid;
    QString nome;
    QString telefone;
    int vaga = -1;
    bool operator==(const Registro &) const = default;
};

// A card as the server holds it now. Its text is known when it was fetched (`lido`).
struct Cartao_Visto {
    QString etag;
    bool lido = false;
    QString uid;
    QString nome;
    QString telefone;
    QByteArray texto;
    bool grupo = false; // a group of contacts (KIND:group), never an entry
    QString falha; // why it could not be fetched, when it was asked for and not `lido`
    Retirados retirados; // what the phone book cannot hold, taken out of `nome` and `telefone`
    QString nome_lido, telefone_lido; // before that
};
using Visao = QMap<QString, Cartao_Visto>; // by href

struct Envio {
    enum class Tipo { Novo, Altera, Apaga };
    Tipo tipo = Tipo::Novo;
    QString href;
    QString etag; // If-Match for Altera and Apaga
    QString uid;
    QString nome;
    QString telefone;
    QByteArray base; // the server's card that Altera patches
    int vaga = -1;
    // The record this write makes once it succeeds (its ETag then filled); none for Apaga.
    // Until then, and when it fails, the record of `href` the last sync left stays.
    std::optional<Registro> registro;
};

// A line of the report. `modelo` holds %1.. where `nomes` go: names come from a user or a
// server, and only the edge that prints them knows how to shorten and escape them. Notes of one
// `tipo` and `chave` (a card's href, a slot) are one fact, told once however many rounds see it.
struct Nota {
    enum class Tipo { Conflito, Nao_Colocado, Grupo, Aviso };
    Tipo tipo = Tipo::Aviso;
    QString chave;
    QString modelo;
    QStringList nomes;
};

struct Plano {
    Agenda agenda; // every slot as it is to be
    QList<Registro> registros; // the records that need no write on the server
    QList<Envio> envios;
    QMap<QString, QString> fora; // href -> ETag of the new cards left on the server, tried again next time
    QList<Nota> notas; // conflicts, cards left on the server, recreated cards
    int recebidos = 0; // slots written from the server (new, changed)
    int apagados_aqui = 0;
    int conflitos = 0;
    int nao_colocados = 0;
};

// Values as compared between the sides: trimmed; the phone without spaces and punctuation.
bool Iguais_Normalizados(const Valores &a, const Valores &b);

// The hrefs whose text the plan needs: cards that changed or are new on the server, the cards
// that a change here will patch and those a deletion here would delete (a group is not deleted).
QStringList Cartoes_A_Ler(const QList<Registro> &registros, const Agenda &agenda, const Visao &visao);

// Records that can all be right: each href, slot and UID once, each slot in the store. A state
// that fails this is not believed at all (a slow sync follows): one broken record may hide others.
bool Registros_Coerentes(const QList<Registro> &registros);

// `novo_uid` makes the UID of each new card. Records that are not coherent count as none.
Plano Reconcilia(const QList<Registro> &registros, const Agenda &agenda, const Visao &visao,
    const std::function<QString()> &novo_uid);
