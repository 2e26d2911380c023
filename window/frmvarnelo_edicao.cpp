// Opening, cancelling, saving and deleting the entry of one row.

#include "frmvarnelo.h"
#include "letras.h"
#include "plataforma.h"

// Carries one row through an edit. A press on the row opens its panel and tells the model which
// row is open; from then on the other methods ask the model for that row, where an index below 0
// means none. Going back restores the old texts, while save and delete hand the model's outcome to
// Termina_Gravacao, which either keeps the row open or closes up and redraws the page.
void frmVarnelo::lblNome_MouseDown(int indice, Qt::MouseButton)
{
    // 5 to 9 are the "Nome:" captions inside the panels.
    if (indice < 0 || indice >= Posicoes_Por_Pagina)
        return;
    Desabilita_Tudo();
    fraCampos[indice]->setVisible(true);
    modelo.Abre(indice);
    // The caret at the end of the name: what is typed now goes where it is seen.
    txtNome[indice]->setFocus(Qt::OtherFocusReason);
    txtNome[indice]->end(false);
}

// The index received belongs to the label, not to the row: the row is the s whose Indice_Voltar[s]
// equals it, and an index found in no row does nothing.
void frmVarnelo::lblVoltar_MouseDown(int indice, Qt::MouseButton)
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        if (Indice_Voltar[s] != indice)
            continue;
        txtNome[s]->setText(modelo.Antes_Da_Edicao().nome);
        txtFone[s]->setText(modelo.Antes_Da_Edicao().telefone);
        modelo.Fecha();
        Habilita_Tudo();
        fraCampos[s]->setVisible(false);
        // Comes after the panel is hidden, because Recolhe_Foco acts only on a focus that can no
        // longer be seen.
        Recolhe_Foco();
        Devolve_Foco(s);
    }
}

void frmVarnelo::lblIncluir_MouseDown(Qt::MouseButton)
{
    const Entrada editada = Edicao_Aberta();
    // Anything but Feito has already been told to the user by Relata; the row stays open with its
    // text as typed.
    if (!Relata(modelo.Confere(editada)))
        return;

    Desabilita_Tudo2();
    lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral(".:: Salvando")));
    // Read before Salva runs, so the row to go back to is known whatever the save does to the
    // model's open row.
    const int aberto = modelo.Aberta();
    Termina_Gravacao(modelo.Salva(editada), aberto, editada);
}

void frmVarnelo::lblExcluir_MouseDown(Qt::MouseButton)
{
    const int aberto = modelo.Aberta();
    if (aberto < 0)
        return;
    // Kept before the boxes are emptied: a refused delete puts these texts back.
    const Entrada na_tela = Edicao_Aberta();
    txtNome[aberto]->setText(QString());
    txtFone[aberto]->setText(QString());
    Desabilita_Tudo2();
    lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral(".:: Excluindo")));
    Termina_Gravacao(modelo.Exclui(), aberto, na_tela);
}

void frmVarnelo::Termina_Gravacao(const Desfecho &desfecho, int aberto, const Entrada &na_tela)
{
    if (desfecho.tipo == Desfecho::Tipo::Falhou && desfecho.falha->recusada) {
        // The store refused before writing (it is no longer the one held): what was typed
        // stays in the open row, which can be copied before the program is closed.
        Plataforma::Atual().Mostra_Mensagem(this, desfecho.falha->Mensagem(), Plataforma::Icone::Erro);
        txtNome[aberto]->setText(na_tela.nome);
        txtFone[aberto]->setText(na_tela.telefone);
        // The order matters: the first call undoes the caller's Desabilita_Tudo2, the second
        // brings back the state lblNome_MouseDown sets for an open row.
        Habilita_Tudo2();
        Desabilita_Tudo();
        lblCopyright->Define_Texto(Status_Repouso());
        txtNome[aberto]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Only a change that was really made goes on the undo stack.
    if (Relata(desfecho))
        Guarda_Para_Desfazer();
    Inibe_Frames();
    Habilita_Tudo2();
    lblCopyright->Define_Texto(Status_Repouso());
    Mostra_Letra(modelo.Letra(), modelo.Pagina_Guardada());
    Devolve_Foco(aberto);
}

Entrada frmVarnelo::Edicao_Aberta() const
{
    const int aberto = modelo.Aberta();
    if (aberto < 0)
        return {};
    return { txtNome[aberto]->text(), txtFone[aberto]->text() };
}

bool frmVarnelo::Relata(const Desfecho &desfecho)
{
    Plataforma &plataforma = Plataforma::Atual();
    switch (desfecho.tipo) {
    case Desfecho::Tipo::Feito:
        return true;
    case Desfecho::Tipo::Letra_Diferente:
        plataforma.Mostra_Mensagem(
            this, QStringLiteral("Nome diferente da letra da varnelo!"), Plataforma::Icone::Erro);
        return false;
    case Desfecho::Tipo::Recusado:
        plataforma.Mostra_Mensagem(this, Descreve_Recusa(*desfecho.recusa), Plataforma::Icone::Erro);
        return false;
    case Desfecho::Tipo::Falhou:
        // No break: this case counts on Encerra_Com_Falha not coming back, or control would run on
        // into the not-found message.
        Encerra_Com_Falha(*desfecho.falha);
    case Desfecho::Tipo::Nao_Encontrado:
        plataforma.Mostra_Mensagem(this,
            QStringLiteral("O nome ") + desfecho.digitado + QStringLiteral(" não foi encontrado!"),
            Plataforma::Icone::Informacao);
        return false;
    }
    return false;
}

void frmVarnelo::Recolhe_Foco()
{
    QWidget *foco = focusWidget();
    // isVisibleTo asks about the widgets inside the window, so a window that is itself not showing
    // does not make its focus look hidden.
    if (foco && foco != this && !foco->isVisibleTo(this))
        setFocus(Qt::OtherFocusReason);
}
