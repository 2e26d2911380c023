#pragma once

#include <QByteArray>
#include <QString>

class QTextStream;

// The sync on its own while the window is closed: a systemd user timer that runs this
// program's `--sincronizar --se-livre` every 15 minutes (and a little after the session
// starts). Off until the user turns it on. The units are templates shipped with the program
// (the package's in systemd's folder, the portable copy's beside it, copied into the user's
// systemd folder when turned on); the instance is this store's folder, so that two copies each
// have their own timer; a store held by a window is left alone, quietly.

// A path as `systemd-escape --path` writes it.
QByteArray Escapa_Caminho_Systemd(const QByteArray &caminho);

// "varnelo-sincronia@" (installed) or "varnelo-portatil@", and this store's folder escaped.
QString Nome_Unidade_Automatica();

int Ativa_Sincronia_Automatica(const QString &, QTextStream &saida, QTextStream &erros);
int Desativa_Sincronia_Automatica_Pedida(const QString &, QTextStream &saida, QTextStream &erros);
// What --remover-sincronia and --desativar-sincronia-automatica share: the timer disabled and
// the portable copy's template removed when no other store's timer uses it. `feito` is set
// when there was one.
bool Desativa_Sincronia_Automatica(bool &feito, QString &erro);
