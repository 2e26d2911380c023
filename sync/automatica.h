#pragma once

#include <QByteArray>
#include <QString>

class QTextStream;

// The sync on its own while the window is closed: a systemd user timer that runs this
// program's `--sincronizar --se-livre` every 15 minutes (and a little after the session
// starts). Off until the user turns it on. Its two units are written in the user's systemd
// folder ($XDG_CONFIG_HOME/systemd/user), named after this store, so that two copies each
// have their own; a store held by a window is left alone, quietly.

// The varnelo whose store this is, as the helper found it; the units run that program.
void Define_Programa_Automatica(const QByteArray &executavel);

// "varnelo-sincronia-<12 hexadecimal digits of this store's folder>"
QString Nome_Unidade_Automatica();

// The two units' text, for `programa` (a native path).
QByteArray Texto_Servico(const QByteArray &programa);
QByteArray Texto_Timer();

int Ativa_Sincronia_Automatica(const QString &, QTextStream &saida, QTextStream &erros);
int Desativa_Sincronia_Automatica_Pedida(const QString &, QTextStream &saida, QTextStream &erros);
// What --remover-sincronia and --desativar-sincronia-automatica share: the timer stopped and
// its units removed, when they are ours. `feito` is set when there was one.
bool Desativa_Sincronia_Automatica(bool &feito, QString &erro);
