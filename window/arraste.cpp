#include "arraste.h"

#include "plataforma.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

Arraste_Janela::Arraste_Janela(QWidget *janela_arrastada)
    : QObject(janela_arrastada)
    , janela(janela_arrastada)
{
}

void Arraste_Janela::Comeca(QPointF ponteiro)
{
    if (estado == Estado::Pendente || estado == Estado::Proprio)
        return;
    // A press while the window manager had the move: that move is over.
    Termina();
    estado = Estado::Pendente;
    inicio_ponteiro = ponteiro;
    inicio_janela = janela->pos();
    QCoreApplication::instance()->installEventFilter(this);
}

// The pointer has moved far enough with the button held.
void Arraste_Janela::Segue_Ponteiro(QPointF ponteiro)
{
    switch (Plataforma::Atual().Move_Janela(janela, inicio_ponteiro.toPoint())) {
    case Plataforma::Movimento::Gerenciador:
        estado = Estado::Gerenciador;
        return;
    case Plataforma::Movimento::Ja_Solto:
        // Its release is on its way to us: the window goes as far as the pointer went.
        Leva_Janela(ponteiro);
        estado = Estado::Proprio;
        return;
    case Plataforma::Movimento::Sem_Gerenciador:
        Leva_Janela(ponteiro);
        estado = Estado::Proprio;
        janela->grabMouse();
        agarrou = true;
        return;
    }
}

void Arraste_Janela::Leva_Janela(QPointF ponteiro)
{
    janela->move(inicio_janela + (ponteiro - inicio_ponteiro).toPoint());
}

void Arraste_Janela::Termina()
{
    if (agarrou)
        janela->releaseMouse();
    agarrou = false;
    estado = Estado::Nenhum;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool Arraste_Janela::eventFilter(QObject *objeto, QEvent *evento)
{
    // Only what reaches widgets: the native window must still see every event to keep
    // its own account of the buttons.
    if (estado == Estado::Nenhum || !objeto->isWidgetType())
        return false;
    switch (evento->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(evento);
        if (!(mouse->buttons() & Qt::LeftButton)) {
            // The release went elsewhere (another grab took it), or the window manager's move
            // is over: the drag is.
            Termina();
            return false;
        }
        switch (estado) {
        case Estado::Proprio:
            Leva_Janela(mouse->globalPosition());
            return true;
        case Estado::Gerenciador:
            // Sent before the window manager took the pointer: it moves the window now.
            return true;
        default:
            if ((mouse->globalPosition() - inicio_ponteiro).manhattanLength()
                >= QApplication::startDragDistance())
                Segue_Ponteiro(mouse->globalPosition());
            return false;
        }
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(evento);
        if (mouse->button() != Qt::LeftButton)
            return estado == Estado::Proprio;
        const bool pendente = estado == Estado::Pendente;
        // A release reaches us after the window manager was asked only when it came before the
        // window manager took the pointer, which then waits for one that never comes.
        if (estado == Estado::Gerenciador)
            Plataforma::Atual().Cancela_Movimento(janela);
        if (!pendente)
            Leva_Janela(mouse->globalPosition());
        Termina();
        return !pendente;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (estado == Estado::Gerenciador) {
            Termina();
            return false;
        }
        // Other buttons pressed during the drag act on nothing, as under the window manager.
        return estado == Estado::Proprio;
    default:
        return false;
    }
}
