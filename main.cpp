/*
 * Hands the arguments to Executa, with Abre_Janela to open the window.
 */
#include "abre_janela.h"
#include "linha_comando.h"

int main(int argc, char *argv[])
{
    return Executa(argc, argv, Abre_Janela);
}
