#pragma once

// The start of the program: finds the program folder, takes its store (one program at a
// time), clears what an interrupted run left there, makes sure a store exists, then hands
// over to the splash.
void Main();

// Builds a complete, empty store beside the executable and then shows the splash.
void Cria_Dados();
