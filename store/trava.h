#pragma once

#include "falha.h"

#include <QByteArray>
#include <QString>
#include <optional>

// One program at a time per store. The guard is an open-file-description lock (F_OFD_SETLK)
// on a file of the store itself, Dat/.varnelo-trava, opened for writing: every path that
// reaches the store (a Dat that is a link included) reaches that one file, and NFS carries
// such locks to the server. The lock lives with the open file: the kernel drops it on any
// exit, a crash or kill -9 included, so there is never a stale lock to clear. The file is
// empty and stays; the reader and the start-up check look only at page names.
//
// Before the first start there is no store to lock: creation makes the lock file first in
// its temporary folder and takes it there, so the store is held from the moment it is Dat.

enum class Trava { Obtida, Ocupada };

// Takes the store under this copy's Dat (in the store's folder, pastas.h) for the rest of the
// process. A Falha when the lock cannot even be tried (no store's folder, a file system
// without locks); otherwise
// whether it was taken or another process holds it. Without a Dat folder it is Obtida and
// nothing is held yet (see above).
Resultado Trava_Dados(Trava &estado);

// Whether this process holds the store now under Dat.
bool Segura_Dados();

// Once this process holds a store, whether it still does: Agenda_Trocada when Dat is no
// longer the folder it locked (swapped for a backup, moved), Trava_Perdida when the lock file
// there is no longer the one it holds (removed, replaced), so that another program may have
// taken the store meanwhile. Nothing when it holds it, or never took one.
std::optional<Falha::Causa> Perda_Da_Posse();

// The Portuguese text shown when another program holds the store: a sync's own words while a
// sync holds it.
QString Mensagem_Agenda_Aberta();

// Said by a sync once it holds the store (unless it writes under a window's hold): until this
// process ends, a start that finds the store held is told that a sync has it. The mark is a
// lock on a file of its own beside the store's, Dat/.varnelo-trava-sincronia, so it goes with
// its holder as the store's lock does.
void Marca_Sincronia();

// The lock file's name inside the store and inside creation's temporary folder.
inline const QString Nome_Arquivo_Trava = QStringLiteral(".varnelo-trava");

// For creation and clean-up. The lock file at the native path `caminho` opened (and created
// when `cria`) and taken: its handle in `fd`, or -1 when `ocupada` (another process has it)
// or, without `cria`, when there is no such file.
Resultado Toma_Arquivo_Trava(const QByteArray &caminho, bool cria, int &fd, bool &ocupada);
// The lock of a store just renamed to Dat becomes the process's own.
void Adota_Trava(int fd);

// The handle of the lock this process holds, -1 when none: the window hands it to the sync it
// starts, which then writes under the window's own hold instead of a second one.
int Descritor_Trava();
// A handle inherited from the process that started this one becomes this process's hold when
// it is the lock file of this store and its lock is held through it; false otherwise.
bool Herda_Trava(int fd);
