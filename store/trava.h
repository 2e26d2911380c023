#pragma once

#include "falha.h"

#include <QString>

// One program at a time per store. The guard is an operating-system lock on the store's
// folder itself, held through an open handle until the process ends: the kernel drops it
// on any exit, a crash or kill -9 included, so there is never a stale lock to clear, and
// taking it writes nothing.

enum class Trava { Obtida, Ocupada };

// Takes this copy's store for the rest of the process. A Falha when the lock cannot even be
// tried; otherwise whether it was taken or another process holds it.
Resultado Trava_Dados(Trava &estado);

// The Portuguese text shown when another program holds the store.
QString Mensagem_Agenda_Aberta();
