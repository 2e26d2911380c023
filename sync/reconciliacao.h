#pragma once

#include "agenda_local.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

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
};

struct Plano {
    Agenda agenda; // every slot as it is to be
    QList<Registro> registros; // the state to record once every Envio is done (their ETags then filled)
    QList<Envio> envios;
    QMap<QString, QString> fora; // href -> ETag of the new cards left on the server, tried again next time
    QStringList relato; // lines for the report: conflicts, cards left on the server, recreated cards
    int recebidos = 0; // slots written from the server (new, changed)
    int enviados = 0; // cards created or changed on the server
    int apagados_aqui = 0;
    int apagados_no_servidor = 0;
    int conflitos = 0;
    int nao_colocados = 0;
};

// Values as compared between the sides: trimmed; the phone without spaces and punctuation.
bool Iguais_Normalizados(const Valores &a, const Valores &b);

// The hrefs whose text the plan needs: cards that changed or are new on the server, and the
// cards that a change here will patch.
QStringList Cartoes_A_Ler(const QList<Registro> &registros, const Agenda &agenda, const Visao &visao);

// `novo_uid` makes the UID of each new card.
Plano Reconcilia(const QList<Registro> &registros, const Agenda &agenda, const Visao &visao,
    const std::function<QString()> &novo_uid);
