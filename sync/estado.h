#pragma once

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

struct Estado {
    QString livro; // the book these records belong to
    QString token; // sync-collection
    QString ctag; // without sync-collection
    QList<Registro> registros;
    QMap<QString, QString> fora; // href -> ETag of cards that found no place here
    bool operator==(const Estado &) const = default;
};

QByteArray Formata_Configuracao(const Configuracao &configuracao);
std::optional<Configuracao> Interpreta_Configuracao(const QByteArray &bytes, QString &erro);
QByteArray Formata_Estado(const Estado &estado);
// Nothing when the bytes are not a state file at all; records that make no sense are dropped.
std::optional<Estado> Interpreta_Estado(const QByteArray &bytes, QString &erro);

// Nothing on failure; an empty Configuracao when there is none.
std::optional<Configuracao> Le_Configuracao(QString &erro);
[[nodiscard]] bool Grava_Configuracao(const Configuracao &configuracao, QString &erro);
// The state of `livro`: empty (a slow sync) when the file is missing, damaged (`aviso` then says
// so) or belongs to another book. Nothing only when the file cannot be read.
std::optional<Estado> Le_Estado(const QString &livro, QString &aviso, QString &erro);
[[nodiscard]] bool Grava_Estado(const Estado &estado, QString &erro);
// The next sync is then a slow one.
[[nodiscard]] bool Apaga_Estado(QString &erro);

// The key of the password in the keyring.
QString Chave_Senha(const Configuracao &configuracao);
