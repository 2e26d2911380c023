#pragma once

#include <QString>

struct Falha;
class QTextStream;
class QUrl;

// How the sync's commands word what they tell the terminal.

// A server's text (an href, a reason, a name) is escaped where it enters a message; this is the
// net under it, for what comes from the store's own messages, whose lines stay lines.
QString Linhas_Para_Terminal(QString texto);
// Writes the message to `erros` and returns the failure's status, 1.
int Avisa_Falha(QTextStream &erros, const QString &mensagem);
// A failure as the sync's commands tell it: the keyring's reason alone, since it already says
// what to do; any other as the terminal tells a failure of the store.
QString Mensagem_Sincronia(const Falha &falha);
// An address as it may be shown: never with a user or password in it.
QString Sem_Senha(const QUrl &url);
