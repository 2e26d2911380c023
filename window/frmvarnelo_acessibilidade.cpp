// What the window tells assistive tools beyond what its widgets already say: its name, the
// labels that act on a press, the names of the panels' boxes and which letter is current.

#include "frmvarnelo.h"
#include "plataforma.h"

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
}

void frmVarnelo::Marca_Letra_Atual()
{
    const QString atual = Letra_Atual();
    for (Rotulo *letra : Barra_Letras)
        letra->Define_Marcado(letra->text() == atual);
}
