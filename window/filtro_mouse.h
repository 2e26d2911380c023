#pragma once

#include <QPointF>
#include <Qt>
#include <functional>

class QWidget;

// The one place where the toolkit's mouse events become the MouseDown and MouseMove of the
// window's controls, as their handlers expect them. A label reports every press and move over
// it; a frame and the window only those on their own background (`so_fundo`), never those over
// a child (a disabled child passes its press up to them). Either way the event is taken, so it
// never reaches the widget behind. A disabled control gets nothing, as Qt would give it
// nothing. A double click is a second press. The filter knows no control's class: each hands
// it what to call.
struct Eventos_Mouse {
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPointF)> pressiona;
    std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, QPointF)> move;
    bool so_fundo = false;
};
void Instala_Filtro_Mouse(QWidget *controle, Eventos_Mouse eventos);

// For a control whose signals are MouseDown and MouseMove, with the arguments above.
template <typename Controle> void Instala_Filtro_Mouse(Controle *controle, bool so_fundo)
{
    Instala_Filtro_Mouse(controle,
        { [controle](Qt::MouseButton botao, Qt::KeyboardModifiers shift, QPointF posicao) {
             emit controle->MouseDown(botao, shift, posicao);
         },
            [controle](Qt::MouseButtons botoes, Qt::KeyboardModifiers shift, QPointF posicao) {
                emit controle->MouseMove(botoes, shift, posicao);
            },
            so_fundo });
}
