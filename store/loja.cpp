#include "loja.h"

#include "pastas.h"

namespace
{

Loja *&Em_Uso();

} // namespace

Loja::Loja(const QString &pasta_programa)
    : anterior(Em_Uso())
{
    Em_Uso() = this;
    Define_Pasta_Programa(pasta_programa);
}

Loja::~Loja()
{
    posse.Solta();
    // Out of the chain of stores made, wherever it is in it.
    for (Loja **loja = &Em_Uso(); *loja; loja = &(*loja)->anterior)
        if (*loja == this) {
            *loja = anterior;
            break;
        }
}

Loja &Loja::Do_Programa()
{
    static Loja loja;
    return loja;
}

namespace
{

Loja *&Em_Uso()
{
    static Loja *loja = &Loja::Do_Programa();
    return loja;
}

} // namespace

Pastas &Pastas_Atuais()
{
    return Em_Uso()->pastas;
}

Posse &Posse_Atual()
{
    return Em_Uso()->posse;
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
    return ::Grava_Pagina(letra, pagina, entradas, origem);
}

Resultado Loja::Grava_Paginas(const QList<Pagina_Nova> &paginas, Origem origem)
{
    return ::Grava_Paginas(paginas, origem);
}
