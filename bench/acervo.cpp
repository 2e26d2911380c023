#include "acervo.h"

#include "letras.h"

bool Cria_Acervo()
{
    if (Cria_Pasta(Pasta_Dados_Relativa()))
        return false;
    for (QChar letra : Letras) {
        if (Cria_Pasta(Pasta_Letra_Relativa(letra)))
            return false;
        for (int p = 1; p <= Paginas_Por_Letra; ++p)
            if (Cria_Pagina(Caminho_Relativo(letra, p), p))
                return false;
    }
    return true;
}

bool Le_Entradas(QChar letra, int pagina, Entradas &entradas)
{
    const QString relativo = Caminho_Relativo(letra, pagina);
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        Registro registro;
        if (Le_Registro(relativo, Numero_Entrada(pagina, s), registro))
            return false;
        entradas[s] = { registro.Nome, registro.Telefone };
    }
    return true;
}
