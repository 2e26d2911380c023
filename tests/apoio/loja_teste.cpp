#include "loja_teste.h"

#include "letras.h"
#include "pagina.h"

bool Monta_Loja()
{
    if (Cria_Pasta(Pasta_Dados_Relativa()))
        return false;
    for (const QChar letra : Letras) {
        if (Cria_Pasta(Pasta_Letra_Relativa(letra)))
            return false;
        for (int p = 1; p <= Paginas_Por_Letra; ++p)
            if (Cria_Pagina(Caminho_Relativo(letra, p), p))
                return false;
    }
    return true;
}
