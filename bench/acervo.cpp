#include "acervo.h"

#include "criacao.h"
#include "letras.h"

bool Cria_Acervo()
{
    return !Cria_Armazenamento();
}

bool Le_Entradas(QChar letra, int pagina, Entradas &entradas)
{
    return !Le_Pagina(Caminho_Relativo(letra, pagina), pagina, entradas);
}
