#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The cards a sync reads and writes. Varnelo holds a name and a phone; a card on a server holds
// much more (e-mails, photos, birthdays), and a change from here patches FN, N and TEL into the
// server's own text, line for line, leaving every other property exactly as it came.

struct Dados_Cartao {
    QString uid;
    QString nome; // FN, or N, as the import reads it
    QString telefone; // every TEL, in the card's order, joined with " / "
    bool grupo = false; // KIND:group (4.0) or X-ADDRESSBOOKSERVER-KIND:group (Apple's 3.0)
};

Dados_Cartao Le_Cartao(const QByteArray &texto);

// A new card: vCard 3.0, UTF-8, CR LF, lines folded at 75 octets; UID, FN, N and one TEL for each
// part of the phone split at " / ".
QByteArray Cria_Cartao(const QString &uid, const QString &nome, const QString &telefone);

// The server's card with FN and N set to `nome` (when it changed) and its TELs made the parts of
// `telefone` (when it changed): a TEL whose number is still there stays as it was, with its types.
QByteArray Remenda_Cartao(const QByteArray &texto, const QString &nome, const QString &telefone);

// A phone as compared: without spaces and punctuation.
QString Normaliza_Telefone(const QString &telefone);
