#pragma once

#include "falha.h"
#include "reconciliacao.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// What the sync keeps beside the store, in two files of JSON in UTF-8, each replaced whole as a
// page is. "sincronia.json" is the configuration: where the address book is, whose it is, the
// certificate to trust. "sincronia-estado.json" is what the last sync saw: the server's sync
// token and one record per synced slot. Losing the second costs one slow sync, nothing else. The
// password is in neither: it lives in the desktop's keyring.

struct Configuracao {
    QString livro; // the address book's URL; empty when the sync is not configured
    QString usuario;
    QByteArray certificado; // PEM of certificates to trust besides the system's; empty for none
    bool operator==(const Configuracao &) const = default;
};

// A slot the round was about to write when this state was recorded: a sync cut short between
// its state and its pages finishes the page first (a slot still as it was then), so the records
// always describe the pages.
struct Pendente {
    int vaga = -1;
    Valores antes;
    Valores depois;
    bool operator==(const Pendente &) const = default;
};

struct Estado {
    QString livro; // the book these records belong to
    QString token; // sync-collection
    QString ctag; // without sync-collection
    QList<Registro> registros;
    QMap<QString, QString> fora; // href -> ETag of cards that found no place here
    QList<Pendente> pendentes;
    bool operator==(const Estado &) const = default;
};

// A value longer than this is recorded by its SHA-256 alone: 1,250 records, the cards left
// on the server and the pending slots then always fit in the file's read bound.
inline constexpr int Tamanho_Maximo_Gravado = 256;
inline constexpr int Fora_Maximos = 2000;

QByteArray Formata_Configuracao(const Configuracao &configuracao);
std::optional<Configuracao> Interpreta_Configuracao(const QByteArray &bytes, QString &erro);
QByteArray Formata_Estado(const Estado &estado);
// Nothing when the bytes are not a state file at all, or when its records cannot all be right
// (Registros_Coerentes).
std::optional<Estado> Interpreta_Estado(const QByteArray &bytes, QString &erro);
// A recorded value that was kept by its digest becomes the slot's value again when they match,
// and stays a text no slot can hold (a changed entry) when they do not.
void Resolve_Resumos(Estado &estado, const Agenda &agenda);
// Whether a value read from a state file (perhaps a digest) is `valores`.
bool Mesmos_Valores(const Valores &gravados, const Valores &valores);

// Nothing on failure; an empty Configuracao when there is none.
std::optional<Configuracao> Le_Configuracao(QString &erro);
[[nodiscard]] bool Grava_Configuracao(const Configuracao &configuracao, QString &erro);
// True also when there was none.
bool Apaga_Configuracao(QString &erro);
// The state of `livro`: empty (a slow sync) when the file is missing, damaged (`aviso` then says
// so) or belongs to another book. A failure only when the file cannot be read.
[[nodiscard]] Resultado Le_Estado(const QString &livro, Estado &estado, QString &aviso);
[[nodiscard]] Resultado Grava_Estado(const Estado &estado);
// The next sync is then a slow one.
[[nodiscard]] bool Apaga_Estado(QString &erro);

// The key of the password in the keyring: the store's folder as well as the user and the book,
// so that two stores on one account (a portable and an installed copy) never share one.
QString Chave_Senha(const Configuracao &configuracao);
// The key earlier versions used (user and book only), read when the store's own is missing.
QString Chave_Senha_Sem_Agenda(const Configuracao &configuracao);
