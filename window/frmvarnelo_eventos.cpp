// Underlines under the pointer, dragging the title-less window, About and Exit.

#include "frmvarnelo.h"
#include "plataforma.h"
#include "versao.h"

#include <QApplication>
#include <QMouseEvent>
#include <vector>

void frmVarnelo::Liga_Realce_E_Arraste()
{
    std::vector<Rotulo *> acesos(Barra_Letras.begin(), Barra_Letras.end());
    acesos.insert(acesos.end(),
        { Primeiro, Anterior, Proximo, Ultimo, lblPesquisar, lblIncluir, lblExcluir, lblSobre, lblSair });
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
    if (botao == Qt::LeftButton)
        Arrasta_Janela(fra1->mapToGlobal(posicao));
}

void frmVarnelo::fra2_MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers, QPointF posicao)
{
    if (botao == Qt::LeftButton)
        Arrasta_Janela(fra2->mapToGlobal(posicao));
}

void frmVarnelo::Form_MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers, QPointF posicao)
{
    if (botao == Qt::LeftButton)
        Arrasta_Janela(mapToGlobal(posicao));
}

// The window manager's move waits for a release: asked for on a press whose release has
// already come (a touchpad's tap), it would leave the window stuck to the pointer. So the
// press only starts watching the pointer.
void frmVarnelo::Arrasta_Janela(QPointF ponteiro)
{
    if (arraste != Arraste::Nenhum)
        return;
    arraste = Arraste::Pendente;
    arraste_ponteiro = ponteiro;
    arraste_janela = pos();
    QCoreApplication::instance()->installEventFilter(this);
}

// The pointer has moved far enough with the button held: the window manager moves the
// window from the press on or, where there is none, the window follows the pointer itself.
void frmVarnelo::Segue_Ponteiro(QPointF ponteiro)
{
    if (Plataforma::Atual().Move_Janela(this, arraste_ponteiro.toPoint())) {
        Termina_Arraste();
        return;
    }
    move(arraste_janela + (ponteiro - arraste_ponteiro).toPoint());
    arraste = Arraste::Proprio;
    grabMouse();
}

void frmVarnelo::Termina_Arraste()
{
    if (arraste == Arraste::Proprio)
        releaseMouse();
    arraste = Arraste::Nenhum;
    QCoreApplication::instance()->removeEventFilter(this);
}

bool frmVarnelo::eventFilter(QObject *objeto, QEvent *evento)
{
    // Only what reaches widgets: the native window must still see every event to keep
    // its own account of the buttons.
    if (arraste == Arraste::Nenhum || !objeto->isWidgetType())
        return QWidget::eventFilter(objeto, evento);
    const bool proprio = arraste == Arraste::Proprio;
    switch (evento->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(evento);
        if (!(mouse->buttons() & Qt::LeftButton)) {
            // The release went elsewhere (another grab took it): the drag is over.
            Termina_Arraste();
            return false;
        }
        if (proprio) {
            move(arraste_janela + (mouse->globalPosition() - arraste_ponteiro).toPoint());
            return true;
        }
        if ((mouse->globalPosition() - arraste_ponteiro).manhattanLength()
            >= QApplication::startDragDistance())
            Segue_Ponteiro(mouse->globalPosition());
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(evento)->button() == Qt::LeftButton)
            Termina_Arraste();
        return proprio;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Other buttons pressed during the drag act on nothing, as under the window manager.
        return proprio;
    default:
        return QWidget::eventFilter(objeto, evento);
    }
}

void frmVarnelo::lblSobre_MouseDown(Qt::MouseButton)
{
    const QString texto = QStringLiteral("Varnelo v") + QLatin1String(Versao_Texto)
        + QStringLiteral("\r\nDesenvolvido pela equipe do Varnelo"
                         "\r\nContato: contato@varnelo.example"
                         "\r\nTodos os direitos reservados.");
    Plataforma::Atual().Mostra_Mensagem(this, texto, Plataforma::Icone::Informacao);
}

void frmVarnelo::lblSair_MouseDown(Qt::MouseButton)
{
    // Nothing is asked and nothing saved: an open edit is dropped.
    Plataforma::Atual().Encerra(0);
}
