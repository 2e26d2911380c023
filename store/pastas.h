#pragma once

#include "falha.h"

#include <QByteArray>
#include <QString>

// Where the program is and where its store is.
//
// The one rule for the store: a copy whose executable is in a folder named "bin" with
// nothing named "Dat" beside it is an installed copy (/usr/bin/varnelo, ~/.local/bin/varnelo,
// any prefix's bin), and keeps its store in the user's data folder, Pasta_Dados_Usuario()
// + "/varnelo/Dat". Every other copy is a portable folder and keeps its store beside the
// executable, as does an installed copy that already has a Dat beside it. The folder that
// holds Dat is the store's folder: every path of the store, its lock and its leftovers are
// under it.

// The folder that holds the executable; tests point it at a folder of their own, and the
// store's folder then follows the rule above. Its name is taken as it is: only the
// program's own relative paths have their backslashes turned into separators.
QString Pasta_Programa();
void Define_Pasta_Programa(const QString &pasta);

// The folder that holds Dat, as text and as the system's file calls take it.
QString Pasta_Agenda();
QByteArray Pasta_Agenda_Nativa();
// True when the rule made this an installed copy.
bool E_Copia_Instalada();

// Makes the folder that holds the running executable the program folder, and the store's
// folder by the rule. A folder whose name does not survive the trip through QString (bytes
// that are not UTF-8) is reached through a handle of it held open for the rest of the
// process, so that no path is ever built from a mangled name. A Falha when the folder
// cannot be found or opened. Makes nothing.
Resultado Localiza_Pasta_Programa();
// The same for another executable of this program, named by its absolute native path with its
// links resolved (the varnelo that started the sync's helper).
Resultado Localiza_Pasta_Programa_De(const QByteArray &executavel);

// Makes the store's folder of an installed copy (mode 0700, as the XDG rules ask) when it
// is missing; the portable folder exists already. Never makes Dat.
Resultado Cria_Pasta_Agenda();

// $XDG_DATA_HOME when it is absolute, otherwise ~/.local/share.
QString Pasta_Dados_Usuario();

// Store folder + relative path, with the platform's separators. The one place that turns a
// relative store path ("\Dat\B\3.dat") into what file calls take.
QString Caminho_Completo(const QString &relativo);
