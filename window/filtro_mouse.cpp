/*
 * Routes a control's mouse events to its two handlers through an event filter that the control
 * owns, and consumes them before the control's own handling.
 */
#include "filtro_mouse.h"

#include "rotulo.h"

#include <QMouseEvent>
#include <QWidget>

namespace
{

// One for each control, owned by it.
class Filtro_Mouse final : public QObject
{
public:
    Filtro_Mouse(QWidget *controle, Eventos_Mouse eventos)
        : QObject(controle)
        , eventos(std::move(eventos))
    {
    }

    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        switch (evento->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            break;
        default:
            return false;
        }
        // The cast holds because the filter is installed only on a QWidget.
        auto *controle = static_cast<QWidget *>(objeto);
        // Filters see what Qt then refuses to a disabled widget, which passes it up instead.
        if (!controle->isEnabled())
            return false;
        auto *mouse = static_cast<QMouseEvent *>(evento);
        // Returning true is not enough: Qt offers an unaccepted mouse event to the parent widget
        // too.
        mouse->accept();
        if (mouse->type() != QEvent::MouseMove)
            Rotulo::Define_Foco_Visivel(false);
        if (eventos.so_fundo && controle->childAt(mouse->position().toPoint()))
            return true;
        // A release calls neither handler but is still consumed.
        if (mouse->type() == QEvent::MouseMove)
            eventos.move(mouse->buttons(), mouse->modifiers(), mouse->position());
        else if (mouse->type() != QEvent::MouseButtonRelease)
            eventos.pressiona(mouse->button(), mouse->modifiers(), mouse->position());
        return true;
    }

private:
    // Both handlers are called unchecked, so an empty one would throw std::bad_function_call.
    const Eventos_Mouse eventos;
};

} // namespace

void Instala_Filtro_Mouse(QWidget *controle, Eventos_Mouse eventos)
{
    // Qt runs the newest filter first, so a second install on an enabled control would silence the
    // first.
    controle->installEventFilter(new Filtro_Mouse(controle, std::move(eventos)));
}
