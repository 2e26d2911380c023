// Underlines under the pointer, dragging the title-less window, About and Exit.

#include "frmvarnelo.h"
#include "plataforma.h"
#include "versao.h"

#include <QCoreApplication>
#include <QMouseEvent>

void frmVarnelo::Liga_Realce_E_Arraste()
{
    for (size_t i = 0; i < Barra_Letras.size(); ++i)
        connect(Barra_Letras[i], &Rotulo::MouseMove, this,
            [this, i](Qt::MouseButtons botoes) { Letra_MouseMove(int(i), botoes); });
    connect(Primeiro, &Rotulo::MouseMove, this, &frmVarnelo::Primeiro_MouseMove);
    connect(Anterior, &Rotulo::MouseMove, this, &frmVarnelo::Anterior_MouseMove);
    connect(Proximo, &Rotulo::MouseMove, this, &frmVarnelo::Proximo_MouseMove);
    connect(Ultimo, &Rotulo::MouseMove, this, &frmVarnelo::Ultimo_MouseMove);
    connect(lblPesquisar, &Rotulo::MouseMove, this, &frmVarnelo::lblPesquisar_MouseMove);
    connect(lblIncluir, &Rotulo::MouseMove, this, &frmVarnelo::lblIncluir_MouseMove);
    connect(lblExcluir, &Rotulo::MouseMove, this, &frmVarnelo::lblExcluir_MouseMove);
    connect(lblSobre, &Rotulo::MouseMove, this, &frmVarnelo::lblSobre_MouseMove);
    connect(lblSair, &Rotulo::MouseMove, this, &frmVarnelo::lblSair_MouseMove);
    connect(fra1, &Quadro::MouseMove, this, &frmVarnelo::fra1_MouseMove);
    connect(fra2, &Quadro::MouseMove, this, &frmVarnelo::fra2_MouseMove);
    connect(this, &frmVarnelo::MouseMove, this, &frmVarnelo::Form_MouseMove);

    connect(fra1, &Quadro::MouseDown, this, &frmVarnelo::fra1_MouseDown);
    connect(fra2, &Quadro::MouseDown, this, &frmVarnelo::fra2_MouseDown);
    connect(this, &frmVarnelo::MouseDown, this, &frmVarnelo::Form_MouseDown);
    connect(lblSobre, &Rotulo::MouseDown, this, &frmVarnelo::lblSobre_MouseDown);
    connect(lblSair, &Rotulo::MouseDown, this, &frmVarnelo::lblSair_MouseDown);
}

void frmVarnelo::Letra_MouseMove(int indice, Qt::MouseButtons)
{
    Barra_Letras[indice]->Define_FontUnderline(true);
}

void frmVarnelo::Primeiro_MouseMove(Qt::MouseButtons)
{
    Primeiro->Define_FontUnderline(true);
}

void frmVarnelo::Anterior_MouseMove(Qt::MouseButtons)
{
    Anterior->Define_FontUnderline(true);
}

void frmVarnelo::Proximo_MouseMove(Qt::MouseButtons)
{
    Proximo->Define_FontUnderline(true);
}

void frmVarnelo::Ultimo_MouseMove(Qt::MouseButtons)
{
    Ultimo->Define_FontUnderline(true);
}

void frmVarnelo::lblPesquisar_MouseMove(Qt::MouseButtons)
{
    lblPesquisar->Define_FontUnderline(true);
}

void frmVarnelo::lblIncluir_MouseMove(Qt::MouseButtons)
{
    lblIncluir->Define_FontUnderline(true);
}

void frmVarnelo::lblExcluir_MouseMove(Qt::MouseButtons)
{
    lblExcluir->Define_FontUnderline(true);
}

void frmVarnelo::lblSobre_MouseMove(Qt::MouseButtons)
{
    lblSobre->Define_FontUnderline(true);
}

void frmVarnelo::lblSair_MouseMove(Qt::MouseButtons)
{
    lblSair->Define_FontUnderline(true);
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

void frmVarnelo::Arrasta_Janela(QPointF ponteiro)
{
    if (Plataforma::Atual().Move_Janela(this))
        return;
    // No window manager to do it: the window follows the pointer until the button is let go.
    arrastando = true;
    arraste_ponteiro = ponteiro;
    arraste_janela = pos();
    grabMouse();
    QCoreApplication::instance()->installEventFilter(this);
}

void frmVarnelo::Termina_Arraste()
{
    arrastando = false;
    QCoreApplication::instance()->removeEventFilter(this);
    releaseMouse();
}

bool frmVarnelo::eventFilter(QObject *objeto, QEvent *evento)
{
    // Only what reaches widgets: the native window must still see every event to keep
    // its own account of the buttons.
    if (!arrastando || !objeto->isWidgetType())
        return QWidget::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(evento);
        if (!(mouse->buttons() & Qt::LeftButton)) {
            // The release went elsewhere (another grab took it): the drag is over.
            Termina_Arraste();
            return false;
        }
        move(arraste_janela + (mouse->globalPosition() - arraste_ponteiro).toPoint());
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(evento)->button() == Qt::LeftButton)
            Termina_Arraste();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Other buttons pressed during the drag act on nothing, as under the window manager.
        return true;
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
