#pragma once

// The start of the program: makes sure a store exists, then hands over to the splash.
void Main();

// Builds a complete, empty store beside the executable and then shows the splash.
void Cria_Dados();
