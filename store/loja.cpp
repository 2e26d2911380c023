#include "loja.h"

#include "pastas.h"

namespace
{

Loja *&Em_Uso();

// The store a call of a store made on a folder works on, on this thread, for as long as the call
// lasts: the store's own folder and lock, whichever store is in use.
thread_local const Loja *ligada = nullptr;

class Ligacao
{
public:
    explicit Ligacao(const Loja &loja, bool propria)
        : antes(ligada)
    {
        if (propria)
            ligada = &loja;
    }
    ~Ligacao() { ligada = antes; }
    Ligacao(const Ligacao &) = delete;
    Ligacao &operator=(const Ligacao &) = delete;

private:
    const Loja *antes;
};

} // namespace

Loja::Loja(const QString &pasta_programa)
    : anterior(Em_Uso())
    , propria(true)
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
    return ligada ? const_cast<Loja *>(ligada)->pastas : Em_Uso()->pastas;
}

Posse &Posse_Atual()
{
    return ligada ? const_cast<Loja *>(ligada)->posse : Em_Uso()->posse;
}

Resultado Loja::Abre(Trava &estado, const Abertura &abertura)
{
    const Ligacao ligacao(*this, propria);
    return Abre_Armazenamento(estado, abertura);
}

bool Loja::Segura() const
{
    const Ligacao ligacao(*this, propria);
    return Segura_Dados();
}

Resultado Loja::Le_Pagina(QChar letra, int pagina, Entradas &entradas) const
{
    const Ligacao ligacao(*this, propria);
    return ::Le_Pagina(letra, pagina, entradas);
}

Resultado Loja::Grava_Pagina(QChar letra, int pagina, const Entradas &entradas, Origem origem)
{
    const Ligacao ligacao(*this, propria);
    return ::Grava_Pagina(letra, pagina, entradas, origem);
}

Resultado Loja::Grava_Paginas(const QList<Pagina_Nova> &paginas, Origem origem)
{
    const Ligacao ligacao(*this, propria);
    return ::Grava_Paginas(paginas, origem);
}
