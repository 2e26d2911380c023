#pragma once

// The window's start, as the program hands it to the command line (linha_comando.h): the
// application, the names a desktop knows it by, then the start-up (Main) and its events until
// the end. A QApplication that cannot start (no display, no such platform plugin) ends the
// program with status 1 and says why in Portuguese.
int Abre_Janela(int &argc, char **argv);
