#include "loja.h"

#include "pastas.h"

Loja::Loja(const QString &pasta_programa)
{
    Define_Pasta_Programa(pasta_programa);
}

Loja &Loja::Do_Programa()
{
    static Loja loja;
    return loja;
}

Resultado Loja::Abre(Trava &estado, const Abertura &abertura)
{
    return Abre_Armazenamento(estado, abertura);
}

bool Loja::Segura() const
{
    return Segura_Dados();
}

Resultado Loja::Le_Pagina(QChar letra, int pagina, Entradas &entradas) const
{
    return ::Le_Pagina(letra, pagina, entradas);
}

Resultado Loja::Grava_Pagina(QChar letra, int pagina, const Entradas &entradas, Origem origem)
{
    if (!observador)
        return ::Grava_Pagina(letra, pagina, entradas);
    // The page as it was, read only when someone looks: a page that cannot be read counts as empty.
    Mudanca_Pagina mudanca { letra, pagina, {}, entradas, origem };
    (void)::Le_Pagina(letra, pagina, mudanca.antes);
    if (Resultado falha = ::Grava_Pagina(letra, pagina, entradas)) {
        // In place all the same: only the folder's sync failed.
        if (falha->pagina_gravada)
            observador(mudanca);
        return falha;
    }
    observador(mudanca);
    return std::nullopt;
}

void Loja::Observa(std::function<void(const Mudanca_Pagina &)> novo)
{
    observador = std::move(novo);
}
