#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>

class QWidget;

// Moves a title-less window with the pointer from a press on its background. The press only
// starts watching: a drag begins once the pointer has moved Qt's start-drag distance with the
// left button held, so that a tap leaves the window where it is. Then the window manager takes
// the move (Plataforma::Move_Janela) or, where there is none, the window follows the pointer by
// itself. Press, motions and release may arrive together (a flick, a busy moment): a release
// that has already come when the move is asked for, or that reaches us after the window
// manager was asked, is finished here, the window standing at the pointer's travel; a pointer
// seen with no button held ends whatever drag there was.
class Arraste_Janela final : public QObject
{
public:
    explicit Arraste_Janela(QWidget *janela);

    // A left press at `ponteiro` (global) on the window's background.
    void Comeca(QPointF ponteiro);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    enum class Estado { Nenhum, Pendente, Gerenciador, Proprio };
    void Segue_Ponteiro(QPointF ponteiro);
    void Leva_Janela(QPointF ponteiro);
    void Termina();

    QWidget *janela;
    Estado estado = Estado::Nenhum;
    bool agarrou = false;
    QPointF inicio_ponteiro;
    QPoint inicio_janela;
};
