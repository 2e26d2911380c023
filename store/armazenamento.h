#pragma once

#include "falha.h"
#include "trava.h"

#include <functional>

// The one way into the store for every program that writes it: the window, the import, the
// sync. In this order: make the store's folder where an installed copy keeps it, take the store's lock, clear
// what an interrupted run left, and create the store when it does not exist. Each step is also callable on
// its own (Trava_Dados, Remove_Sobras, Cria_Armazenamento), for a start that clears later.

// The store exists when its first page does; nothing else is looked at.
bool Existe_Armazenamento();

struct Abertura {
    // Remove_Sobras in its place; false for a caller that runs it itself later.
    bool remove_sobras = true;
    // Called just before a creation begins (the window shows the hourglass).
    std::function<void()> antes_da_criacao;
};

// Takes, clears and completes the store as above. When another process holds it, `estado`
// is Ocupada and nothing was looked at or written. Two first starts at once: one creates the
// store, the other finds it held.
Resultado Abre_Armazenamento(Trava &estado, const Abertura &abertura = {});
