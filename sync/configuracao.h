#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// Setting the sync up and taking it away, without a window.
//
// `--configurar-sincronia URL USUARIO [--certificado ARQUIVO] [--livro URL] [--sem-tls]`:
// valores = URL, user, certificate file, book, and "1" when --sem-tls was given; the password
// is one line of standard input. The book is the user's choice, made once: the URL given when
// it is an address book, the book of --livro, the one already configured when the URL leads
// to the same server, or the only book the account has; with several, the user picks one (a
// numbered list on a terminal, --livro otherwise). Makes no Dat.
int Configura_Sincronia(const QStringList &valores, QTextStream &saida, QTextStream &erros);

// `--remover-sincronia`: the configuration, the state, the password of this store and its
// automatic sync go; the pages stay as they are.
int Remove_Sincronia(const QString &, QTextStream &saida, QTextStream &erros);

// Whether `host` is this machine (localhost, 127.0.0.0/8, ::1), where a plain http:// carries
// the password nowhere.
bool E_Esta_Maquina(const QString &host);
