// Underlines under the pointer, dragging the title-less window, About and Exit.

#include "arraste.h"
#include "frmvarnelo.h"
#include "plataforma.h"
#include "versao.h"

#include <vector>

// Ties the pointer to the window's labels and background. A move over a label underlines it, and
// nothing on the label takes the line off again: moves over the frames or the bare window do. On
// that background the left button starts a drag and the right one opens the menu at the pointer.
// Meant to run once, since a second call would connect every signal again and each press would be
// handled twice.
void frmVarnelo::Liga_Realce_E_Arraste()
{
    arraste = new Arraste_Janela(this);
    // The letters are copied into a list of pointers so that the fixed labels can join them and
    // one loop connects both.
    std::vector<Rotulo *> acesos(Barra_Letras.begin(), Barra_Letras.end());
    acesos.insert(acesos.end(),
        { Primeiro, Anterior, Proximo, Ultimo, lblPesquisar, lblIncluir, lblExcluir, lblSobre, lblSair });
    // The signal carries only the buttons, so each connection captures its own label by value.
    for (Rotulo *rotulo : acesos)
        connect(rotulo, &Rotulo::MouseMove, this,
            [this, rotulo](Qt::MouseButtons botoes) { Rotulo_MouseMove(rotulo, botoes); });
    connect(fra1, &Quadro::MouseMove, this, &frmVarnelo::fra1_MouseMove);
    connect(fra2, &Quadro::MouseMove, this, &frmVarnelo::fra2_MouseMove);
    connect(this, &frmVarnelo::MouseMove, this, &frmVarnelo::Form_MouseMove);

    connect(fra1, &Quadro::MouseDown, this, &frmVarnelo::fra1_MouseDown);
    connect(fra2, &Quadro::MouseDown, this, &frmVarnelo::fra2_MouseDown);
    connect(this, &frmVarnelo::MouseDown, this, &frmVarnelo::Form_MouseDown);
    connect(lblSobre, &Rotulo::MouseDown, this, &frmVarnelo::lblSobre_MouseDown);
    connect(lblSair, &Rotulo::MouseDown, this, &frmVarnelo::lblSair_MouseDown);
}

void frmVarnelo::Rotulo_MouseMove(Rotulo *rotulo, Qt::MouseButtons)
{
    rotulo->Define_FontUnderline(true);
}

void frmVarnelo::fra1_MouseMove(Qt::MouseButtons)
{
    // No handler records which letter was lit, so the whole bar is cleared.
    for (Rotulo *letra : Barra_Letras)
        letra->Define_FontUnderline(false);
}

void frmVarnelo::fra2_MouseMove(Qt::MouseButtons)
{
    Reseta_Labels1();
    Inibe_Controles();
}

void frmVarnelo::Form_MouseMove(Qt::MouseButtons)
{
    Reseta_Labels1();
}

void frmVarnelo::fra1_MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers, QPointF posicao)
{
    // The position arrives in the frame's own coordinates, while the drag and the menu take screen
    // ones: with the frame's corner at (100, 50) on screen, (10, 20) becomes (110, 70). Other
    // buttons do nothing.
    if (botao == Qt::LeftButton)
        arraste->Comeca(fra1->mapToGlobal(posicao));
    else if (botao == Qt::RightButton)
        Mostra_Menu(fra1->mapToGlobal(posicao).toPoint());
}

void frmVarnelo::fra2_MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers, QPointF posicao)
{
    // Mapped through fra2, whose corner is the origin here; another widget's mapping would shift
    // the drag and the menu by the distance between the two.
    if (botao == Qt::LeftButton)
        arraste->Comeca(fra2->mapToGlobal(posicao));
    else if (botao == Qt::RightButton)
        Mostra_Menu(fra2->mapToGlobal(posicao).toPoint());
}

void frmVarnelo::Form_MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers, QPointF posicao)
{
    if (botao == Qt::LeftButton)
        arraste->Comeca(mapToGlobal(posicao));
    else if (botao == Qt::RightButton)
        Mostra_Menu(mapToGlobal(posicao).toPoint());
}

void frmVarnelo::lblSobre_MouseDown(Qt::MouseButton)
{
    const QString texto = QStringLiteral("Varnelo v") + QLatin1String(Versao_Texto)
        + QStringLiteral("\r\nDesenvolvido pela equipe do Varnelo"
                         "\r\nContato: contato@varnelo.example"
                         "\r\nTodos os direitos reservados.");
    const QString sincronia = Texto_Sobre_Sincronia();
    // The blank line goes in only together with a sync text, so the box never ends in empty lines.
    Plataforma::Atual().Mostra_Mensagem(this,
        sincronia.isEmpty() ? texto : texto + QStringLiteral("\r\n\r\n") + sincronia,
        Plataforma::Icone::Informacao);
}

void frmVarnelo::lblSair_MouseDown(Qt::MouseButton)
{
    // Nothing is asked and nothing saved: an open edit is dropped. A sync configured runs once
    // more first, and the window ends when it does.
    if (Sincroniza_Ao_Sair())
        return;
    // Reached only on a false from Sincroniza_Ao_Sair; after a true the sync ends the window
    // itself.
    Plataforma::Atual().Encerra(0);
}
