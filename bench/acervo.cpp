/*
 * Creates the store and inverts the result, so true means success.
 */
#include "acervo.h"

#include "criacao.h"
#include "letras.h"

bool Cria_Acervo()
{
    return !Cria_Armazenamento();
}
