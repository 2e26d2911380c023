#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The two commands of the sync, without a window; each takes the store as the import does.
// `--configurar-sincronia URL USUARIO [--certificado ARQUIVO]`: valores = URL, user, certificate
// file (empty for none); the password is one line of standard input.
int Configura_Sincronia(const QStringList &valores, QTextStream &saida, QTextStream &erros);
// `--sincronizar`: one two-way sync with the configured address book.
int Sincroniza(const QString &, QTextStream &saida, QTextStream &erros);
