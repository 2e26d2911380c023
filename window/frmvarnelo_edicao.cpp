// Opening, cancelling, saving and deleting the entry of one row.

#include "frmvarnelo.h"
#include "letras.h"
#include "plataforma.h"

namespace
{

// The panel's own Visible, as the window need not be on screen.
bool Visivel(const QWidget *controle)
{
    return controle->isVisibleTo(controle->parentWidget());
}

} // namespace

void frmVarnelo::lblNome_MouseDown(int indice, Qt::MouseButton)
{
    // 5 to 9 are the "Nome:" captions inside the panels.
    if (indice < 0 || indice >= Posicoes_Por_Pagina)
        return;
    Desabilita_Tudo();
    fraCampos[indice]->setVisible(true);
    Nome_Antigo = txtNome[indice]->text();
    Fone_Antigo = txtFone[indice]->text();
    // The caret at the end of the name: what is typed now goes where it is seen.
    txtNome[indice]->setFocus(Qt::OtherFocusReason);
    txtNome[indice]->end(false);
}

void frmVarnelo::lblVoltar_MouseDown(int indice, Qt::MouseButton)
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        if (Indice_Voltar[s] != indice)
            continue;
        txtNome[s]->setText(Nome_Antigo);
        txtFone[s]->setText(Fone_Antigo);
        Habilita_Tudo();
        fraCampos[s]->setVisible(false);
        Recolhe_Foco();
        Devolve_Foco(s);
    }
}

void frmVarnelo::lblIncluir_MouseDown(Qt::MouseButton)
{
    std::optional<QChar> letra;
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        if (Visivel(fraCampos[s]))
            letra = Letra_Da_Inicial(txtNome[s]->text());
    if (letra != Letra_Atual()) {
        Plataforma::Atual().Mostra_Mensagem(
            this, QStringLiteral("Nome diferente da letra da varnelo!"), Plataforma::Icone::Erro);
        return;
    }
    if (!Aceita_Caracteres(Entradas_Das_Caixas()))
        return;

    Desabilita_Tudo2();
    Pagina_Guardada = Pagina;
    lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral(".:: Salvando")));
    Salva();
}

void frmVarnelo::lblExcluir_MouseDown(Qt::MouseButton)
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        if (!Visivel(fraCampos[s]))
            continue;
        txtNome[s]->setText(QString());
        txtFone[s]->setText(QString());
        Desabilita_Tudo2();
        Pagina_Guardada = Pagina;
        lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral(".:: Excluindo")));
        Salva();
    }
}

void frmVarnelo::Salva()
{
    const int aberto = Painel_Aberto();
    if (const Resultado falha = Grava_Desfazivel(Letra_Atual(), Pagina, Entradas_Das_Caixas()))
        Encerra_Com_Falha(*falha);

    Inibe_Frames();
    Habilita_Tudo2();
    lblCopyright->Define_Texto(Status_Repouso());
    Pagina = Pagina_Guardada;
    Mostra_Letra(Letra_Atual());
    Devolve_Foco(aberto);
}

Entradas frmVarnelo::Entradas_Das_Caixas() const
{
    Entradas entradas;
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        entradas[s] = { txtNome[s]->text(), txtFone[s]->text() };
    return entradas;
}

// Every slot a save writes is checked, not only the open one: a box of a closed panel
// still goes to the file. The page's own check, its size included.
bool frmVarnelo::Aceita_Caracteres(const Entradas &entradas)
{
    const std::optional<Recusa> recusa = Confere_Pagina(Pagina, entradas);
    if (!recusa)
        return true;
    Plataforma::Atual().Mostra_Mensagem(this, Descreve_Recusa(*recusa), Plataforma::Icone::Erro);
    return false;
}

void frmVarnelo::Recolhe_Foco()
{
    QWidget *foco = focusWidget();
    if (foco && foco != this && !foco->isVisibleTo(this))
        setFocus(Qt::OtherFocusReason);
}
