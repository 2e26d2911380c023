#pragma once

#include "falha.h"

#include <functional>

// A new store is all or nothing: the 25 letter folders and 250 empty pages are made
// under a temporary name in the store's folder, synced, and renamed to Dat in one step.
// A creation cut short leaves no Dat at all, only its temporary folder, which the next
// holder of the store removes before it creates the store again.

// Builds a complete, empty store beside the executable. The caller holds the store
// (Trava_Dados). Anything already named Dat is refused with the folder's message, as is
// a store that exists in part, and nothing is touched; on any other failure the
// temporary folder is removed and the Falha names the path as it would be under Dat.
Resultado Cria_Armazenamento();

// The same, calling `apos_passo` after each step, for tests that stop it there:
// 0 the temporary folder, 1 to 25 the letter folders, 26 to 275 the pages in creation
// order, 276 the sync, 277 the rename.
Resultado Cria_Armazenamento(const std::function<void(int)> &apos_passo);

// Removes what an earlier holder of the store left behind: the temporary folder of an
// interrupted creation and the temporary files of an interrupted save ("3.dat.AbCdEf"
// beside "3.dat"). Only names of our own, only plain files and folders, never through a
// link. Call it while holding the store.
void Remove_Sobras();
