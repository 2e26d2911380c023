/*
 * Turns mouse events into the signals of the window's controls. One shared filter sees the event
 * before the widget does, drops out for disabled controls, and hands the rest to Repassa, which
 * emits MouseMove or MouseDown and reports the event as taken.
 */
#include "filtro_mouse.h"

#include "frmvarnelo.h"
#include "quadro.h"
#include "rotulo.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace
{

// A template because each class declares its own signals.
template <typename Controle> bool Repassa(Controle *controle, const QMouseEvent &mouse, bool so_fundo)
{
    // Over a child the event is taken without a signal.
    if (so_fundo && controle->childAt(mouse.position().toPoint()))
        return true;
    // A move reports the buttons held down; a press reports the one that caused it.
    if (mouse.type() == QEvent::MouseMove)
        emit controle->MouseMove(mouse.buttons(), mouse.modifiers(), mouse.position());
    else if (mouse.type() != QEvent::MouseButtonRelease)
        emit controle->MouseDown(mouse.button(), mouse.modifiers(), mouse.position());
    return true;
}

class Filtro_Mouse final : public QObject
{
public:
    using QObject::QObject;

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
        // The cast holds because the filter is installed on widgets alone.
        auto *controle = static_cast<QWidget *>(objeto);
        // Filters see what Qt then refuses to a disabled widget, which passes it up instead.
        if (!controle->isEnabled())
            return false;
        auto *mouse = static_cast<QMouseEvent *>(evento);
        // Qt stops passing the event to the parent when it is both filtered and accepted.
        mouse->accept();
        if (mouse->type() != QEvent::MouseMove)
            Rotulo::Define_Foco_Visivel(false);
        if (auto *rotulo = qobject_cast<Rotulo *>(controle))
            return Repassa(rotulo, *mouse, false);
        if (auto *quadro = qobject_cast<Quadro *>(controle))
            return Repassa(quadro, *mouse, true);
        if (auto *janela = qobject_cast<frmVarnelo *>(controle))
            return Repassa(janela, *mouse, true);
        return true;
    }
};

} // namespace

// Needs the application object to exist, as it becomes the filter's owner.
void Instala_Filtro_Mouse(QWidget *controle)
{
    // One for the process, owned by the application.
    static Filtro_Mouse *const filtro = new Filtro_Mouse(QCoreApplication::instance());
    controle->installEventFilter(filtro);
}
