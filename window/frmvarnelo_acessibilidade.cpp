// What the window tells assistive tools beyond what its widgets already say: its name, the
// labels that act on a press, the names of the panels' boxes and which letter is current.

#include "acessibilidade.h"
#include "frmvarnelo.h"
#include "plataforma.h"

#include <algorithm>

void frmVarnelo::Prepara_Acessibilidade()
{
    setAccessibleName(QString::fromUtf8(Titulo_Aplicacao));
    for (Rotulo *letra : Barra_Letras) {
        letra->Define_Acionavel(true);
        letra->Define_Marcado(false);
    }
    for (Rotulo *comando :
        { Primeiro, Anterior, Proximo, Ultimo, lblPesquisar, lblIncluir, lblExcluir, lblSobre, lblSair })
        comando->Define_Acionavel(true);
    // The captions inside the panels (5 to 9) do nothing on a press.
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        lblNome[s]->Define_Acionavel(true);
    for (const auto &[indice, voltar] : lblVoltar)
        voltar->Define_Acionavel(true);
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        txtNome[s]->setAccessibleName(QStringLiteral("Nome"));
        txtFone[s]->setAccessibleName(QStringLiteral("Fone"));
    }
    connect(fra2, &Quadro::Titulo_Mudou, this, &frmVarnelo::Marca_Letra_Atual);
    anuncio = new Anuncio(this);
    anuncio->setObjectName(QStringLiteral("anuncio"));
}

void frmVarnelo::Marca_Letra_Atual()
{
    const QString atual = Letra_Atual();
    const bool foco_na_barra
        = std::find(Barra_Letras.begin(), Barra_Letras.end(), focusWidget()) != Barra_Letras.end();
    for (Rotulo *letra : Barra_Letras) {
        letra->Define_Marcado(letra->text() == atual);
        // Tab enters the bar on the current letter, and a focus along the bar follows it there.
        if (letra->text() == atual) {
            Define_Parada_Letras(letra);
            if (foco_na_barra)
                letra->setFocus(Qt::OtherFocusReason);
        }
    }
}

// A row reads as what it holds, not as its caption.
void frmVarnelo::Descreve_Linhas()
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const QString nome = lblMostraNome[s]->text(), fone = lblMostraTelefone[s]->text();
        const auto ou_vazio
            = [](const QString &texto) { return texto.isEmpty() ? QStringLiteral("vazio") : texto; };
        lblNome[s]->setAccessibleName(nome.isEmpty() && fone.isEmpty()
                ? QStringLiteral("Linha vazia")
                : QStringLiteral("Nome: %1, Fone: %2").arg(ou_vazio(nome), ou_vazio(fone)));
    }
}

void frmVarnelo::Anuncia(const QString &texto)
{
    anuncio->Diz(texto);
}

void frmVarnelo::Anuncia_Pagina()
{
    Anuncia(QStringLiteral("Letra %1, página %2").arg(Letra_Atual()).arg(modelo.Pagina()));
}
