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
    if (!observador)
        return ::Grava_Pagina(letra, pagina, entradas, origem);
    // The page as it was, read only when someone looks: a page that cannot be read counts as empty.
    Mudanca_Pagina mudanca { letra, pagina, {}, entradas, origem };
    (void)::Le_Pagina(letra, pagina, mudanca.antes);
    if (Resultado falha = ::Grava_Pagina(letra, pagina, entradas, origem)) {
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

Resultado Loja::Grava_Paginas(const QList<Pagina_Nova> &paginas, Origem origem)
{
    QList<Mudanca_Pagina> mudancas;
    if (observador)
        for (const Pagina_Nova &nova : paginas) {
            mudancas.append({ nova.letra, nova.pagina, {}, nova.entradas, origem });
            (void)::Le_Pagina(nova.letra, nova.pagina, mudancas.last().antes);
        }
    Resultado falha = ::Grava_Paginas(paginas, origem);
    if (!falha || falha->pagina_gravada)
        for (const Mudanca_Pagina &mudanca : mudancas)
            observador(mudanca);
    return falha;
}
