// The keyboard beside the mouse. Tab and Shift+Tab go through the labels that act on a press,
// in reading order (the letter bar is one stop, entered on its current letter); Space and
// Return press the focused label, through the very handler a mouse press reaches. The other
// keys press the label that does the same with the mouse, which does nothing while it is
// disabled: each key acts in exactly the modes its label does. In an open panel Tab goes
// from its two boxes on through the labels then enabled, in reading order, and back to the
// name; Return in a box saves and Escape cancels. No key ever reaches a box while no panel
// is open: the focus is on a label or on the window then.

#include "frmvarnelo.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>
#include <vector>

void frmVarnelo::Prepara_Teclado()
{
    std::vector<QWidget *> ordem(Barra_Letras.begin(), Barra_Letras.end());
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        ordem.push_back(lblNome[s]);
    ordem.insert(ordem.end(),
        { Primeiro, Anterior, Proximo, Ultimo, lblPesquisar, lblIncluir, lblExcluir, lblSobre, lblSair });
    // Tab only: a click leaves the focus where it was, as it always has.
    for (QWidget *controle : ordem)
        controle->setFocusPolicy(Qt::TabFocus);
    for (size_t i = 0; i + 1 < ordem.size(); ++i)
        setTabOrder(ordem[i], ordem[i + 1]);
    // Reached only through an open panel's own order (Ordem_Do_Painel).
    for (const auto &[indice, voltar] : lblVoltar)
        voltar->setFocusPolicy(Qt::TabFocus);
    Define_Parada_Letras(Barra_Letras.front());
    Rotulo::Define_Foco_Visivel(false);
}

// The one letter Tab stops at; the others are reached along the bar.
void frmVarnelo::Define_Parada_Letras(Rotulo *parada)
{
    for (Rotulo *letra : Barra_Letras)
        letra->setFocusPolicy(letra == parada ? Qt::TabFocus : Qt::NoFocus);
}

int frmVarnelo::Painel_Aberto() const
{
    return modelo.Aberta();
}

// After a panel closes, its row has the focus, as it had before the panel opened.
void frmVarnelo::Devolve_Foco(int posicao)
{
    if (posicao < 0 || posicao >= Posicoes_Por_Pagina)
        return;
    // Qt has already handed the hidden box's focus to the next label in the chain.
    lblNome[posicao]->setFocus(Qt::OtherFocusReason);
}

// Reading order in an open panel: its boxes, its "Voltar..." below them, then the strip.
std::array<QWidget *, 8> frmVarnelo::Ordem_Do_Painel(int posicao) const
{
    return { txtNome[posicao], txtFone[posicao], lblVoltar.at(Indice_Voltar[posicao]), lblPesquisar,
        lblIncluir, lblExcluir, lblSobre, lblSair };
}

bool frmVarnelo::focusNextPrevChild(bool proximo)
{
    Mostra_Foco_Do_Teclado();
    const int aberto = Painel_Aberto();
    if (aberto < 0 || !fraCampos[aberto]->isEnabled())
        return QWidget::focusNextPrevChild(proximo);
    const std::array<QWidget *, 8> ordem = Ordem_Do_Painel(aberto);
    const int total = int(ordem.size());
    const auto atual = std::find(ordem.begin(), ordem.end(), focusWidget());
    // From outside the order, Tab starts at the name and Shift+Tab at the last stop.
    int indice = atual != ordem.end() ? int(atual - ordem.begin()) : (proximo ? -1 : total);
    for (int passo = 0; passo < total; ++passo) {
        indice = (indice + (proximo ? 1 : -1) + total) % total;
        QWidget *parada = ordem[indice];
        if (parada->isEnabled() && parada->isVisibleTo(this)) {
            parada->setFocus(proximo ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void frmVarnelo::keyPressEvent(QKeyEvent *evento)
{
    const Qt::KeyboardModifiers modificadores = evento->modifiers() & ~Qt::KeypadModifier;
    const int tecla = evento->key();
    Rotulo *alvo = nullptr;
    const int aberto = Painel_Aberto();

    if (aberto >= 0 && modificadores == Qt::NoModifier && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter))
        alvo = lblIncluir;
    else if (aberto >= 0 && modificadores == Qt::NoModifier && tecla == Qt::Key_Escape)
        alvo = lblVoltar.at(Indice_Voltar[aberto]);
    else if (modificadores == Qt::ControlModifier && tecla == Qt::Key_Home)
        alvo = Primeiro;
    else if (modificadores == Qt::ControlModifier && tecla == Qt::Key_End)
        alvo = Ultimo;
    else if (modificadores == Qt::NoModifier && tecla == Qt::Key_PageUp)
        alvo = Anterior;
    else if (modificadores == Qt::NoModifier && tecla == Qt::Key_PageDown)
        alvo = Proximo;
    else if (modificadores == Qt::ControlModifier && tecla == Qt::Key_F)
        alvo = lblPesquisar;
    else if (modificadores == Qt::NoModifier && tecla == Qt::Key_F1)
        alvo = lblSobre;
    else if ((modificadores == Qt::ControlModifier && tecla == Qt::Key_L)
        || (modificadores == Qt::NoModifier && tecla == Qt::Key_F3)) {
        evento->accept();
        if (tecla == Qt::Key_L)
            Abre_Localizar();
        else
            Localiza_Proximo();
        return;
    }

    if (alvo) {
        Mostra_Foco_Do_Teclado();
        evento->accept();
        alvo->Aciona();
        return;
    }
    if (aberto < 0 && evento->matches(QKeySequence::Undo)) {
        Mostra_Foco_Do_Teclado();
        evento->accept();
        Desfaz();
        return;
    }
    if ((modificadores == Qt::NoModifier && tecla == Qt::Key_Menu)
        || (modificadores == Qt::ShiftModifier && tecla == Qt::Key_F10)) {
        Mostra_Foco_Do_Teclado();
        evento->accept();
        Mostra_Menu_Do_Teclado();
        return;
    }
    if (modificadores == Qt::AltModifier && tecla == Qt::Key_F4) {
        // Where no window manager takes Alt+F4 for itself.
        evento->accept();
        close();
        return;
    }
    if (Anda_Na_Barra(tecla, modificadores)) {
        Mostra_Foco_Do_Teclado();
        evento->accept();
        return;
    }
    // A letter, accented or not, by the rule the save and the search follow.
    if (!(modificadores & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (const std::optional<QChar> letra = Letra_Da_Inicial(evento->text())) {
            for (Rotulo *rotulo : Barra_Letras)
                if (rotulo->text() == *letra) {
                    Mostra_Foco_Do_Teclado();
                    evento->accept();
                    rotulo->Aciona();
                    return;
                }
        }
    }
    QWidget::keyPressEvent(evento);
}

// Left, Right, Home and End along the letter bar while one of its letters has the focus.
bool frmVarnelo::Anda_Na_Barra(int tecla, Qt::KeyboardModifiers modificadores)
{
    if (modificadores != Qt::NoModifier)
        return false;
    const auto atual = std::find(Barra_Letras.begin(), Barra_Letras.end(), focusWidget());
    if (atual == Barra_Letras.end())
        return false;
    const int indice = int(atual - Barra_Letras.begin());
    const int ultimo = int(Barra_Letras.size()) - 1;
    int destino;
    switch (tecla) {
    case Qt::Key_Left:
        destino = std::max(indice - 1, 0);
        break;
    case Qt::Key_Right:
        destino = std::min(indice + 1, ultimo);
        break;
    case Qt::Key_Home:
        destino = 0;
        break;
    case Qt::Key_End:
        destino = ultimo;
        break;
    default:
        return false;
    }
    Define_Parada_Letras(Barra_Letras[destino]);
    Barra_Letras[destino]->setFocus(Qt::TabFocusReason);
    return true;
}

void frmVarnelo::Mostra_Foco_Do_Teclado()
{
    Rotulo::Define_Foco_Visivel(true);
}

// Closing the window (Alt+F4, the window manager's close) is "Sair", and does nothing when
// "Sair" could not be pressed either.
void frmVarnelo::closeEvent(QCloseEvent *evento)
{
    evento->ignore();
    if (lblSair->isEnabled())
        lblSair_MouseDown(Qt::LeftButton);
}
