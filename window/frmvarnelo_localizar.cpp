// "Localizar": any part of a name or phone over the whole phone book, in a box of its own;
// the entry chosen is shown on its page with its row framed, as a hit of "Pesquisar" is.

#include "frmlocalizar.h"
#include "frmvarnelo.h"
#include "plataforma.h"

#include <QPointer>

void frmVarnelo::Abre_Localizar()
{
    // Only where "Pesquisar" could be pressed: never over an open row nor while a command runs.
    if (!lblPesquisar->isEnabled() || localizar)
        return;
    if (const Resultado falha = agenda_localizavel.Le(loja))
        Encerra_Com_Falha(*falha);
    localizar = new frmLocalizar(agenda_localizavel, texto_localizado, this);
    localizar->setAttribute(Qt::WA_DeleteOnClose);
    connect(localizar, &QDialog::finished, this, [this, caixa = localizar](int) {
        texto_localizado = caixa->Texto();
        const qsizetype escolhida = caixa->Escolhida();
        if (escolhida >= 0)
            Mostra_Localizada(agenda_localizavel.Entradas_Lidas()[escolhida]);
    });
    localizar->open();
}

// The match after the last one shown, from the top again after the last.
void frmVarnelo::Localiza_Proximo()
{
    if (!lblPesquisar->isEnabled() || localizar)
        return;
    if (Chave_Nome(texto_localizado.trimmed()).isEmpty() || !localizada) {
        Abre_Localizar();
        return;
    }
    if (const Resultado falha = agenda_localizavel.Le(loja))
        Encerra_Com_Falha(*falha);
    const QList<qsizetype> achadas = agenda_localizavel.Localiza(texto_localizado);
    if (achadas.isEmpty()) {
        Plataforma::Atual().Mostra_Mensagem(this,
            QStringLiteral("Nenhum contato contém «%1».").arg(texto_localizado),
            Plataforma::Icone::Informacao);
        return;
    }
    const auto ordem = [](const Entrada_Localizada &e) {
        return std::tuple(
            int(std::find(Letras.begin(), Letras.end(), e.letra) - Letras.begin()), e.pagina, e.posicao);
    };
    const auto ultima = ordem(*localizada);
    qsizetype proxima = achadas.front();
    for (const qsizetype i : achadas)
        if (ordem(agenda_localizavel.Entradas_Lidas()[i]) > ultima) {
            proxima = i;
            break;
        }
    Mostra_Localizada(agenda_localizavel.Entradas_Lidas()[proxima]);
}

void frmVarnelo::Mostra_Localizada(const Entrada_Localizada &entrada)
{
    localizada = entrada;
    // An earlier hit's frame goes before the row it was on is forgotten.
    lblNome[Posicao_Achada]->Define_BorderStyle(0);
    Mostra_Letra(entrada.letra, entrada.pagina);
    Marca_Achado(entrada.posicao);
}
