#pragma once

#include "falha.h"

#include <functional>

// A new store is all or nothing: the lock file, the 25 letter folders and the 250 empty
// pages are made under a temporary name in the store's folder (".Dat.varnelo-tmp-" and 16
// hexadecimal digits), synced, and renamed to Dat in one step. Its maker holds the lock file
// from the start, so the store is held from the moment it is Dat. A creation cut short leaves
// no Dat at all, only its temporary folder, which a later clean-up removes.

// Builds a complete, empty store in the store's folder (pastas.h), after Trava_Dados. Anything already
// named Dat is refused with the folder's message, as is a store that exists in part, and
// nothing is touched; on any other failure the temporary folder is removed and the Falha
// names the path as it would be under Dat. When only the sync of the store's folder after
// the rename fails, the store is in place and held, and the Falha says so (pagina_gravada).
Resultado Cria_Armazenamento();

// The same, calling `apos_passo` after each step, for tests that stop it there:
// 0 the temporary folder and its lock, 1 to 25 the letter folders, 26 to 275 the pages in
// creation order, 276 the sync, 277 the rename.
Resultado Cria_Armazenamento(const std::function<void(int)> &apos_passo);

// Removes what an interrupted run left behind, and nothing else:
// - in each letter folder of the store, while this process holds it, the regular files whose
//   whole name is a save's temporary name (".3.dat.varnelo-tmp-" and 16 hexadecimal digits);
// - in the store's folder, a creation's temporary folder (".Dat.varnelo-tmp-...", a real
//   folder) whose lock no process holds, and only when all it holds is what creation makes:
//   the lock file, letter folders, and in them page files and save temporaries, each a regular
//   file or a real folder. An empty one goes too.
// Links are never followed nor removed; any other name, a FIFO or a folder of another's stays.
void Remove_Sobras();
