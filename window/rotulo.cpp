#include "rotulo.h"

#include "filtro_mouse.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

Rotulo::Rotulo(const QString &texto, QWidget *pai)
    : QLabel(pai)
{
    Instala_Filtro_Mouse(this, false);
    // Names and phones come from files and from users: never markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMouseTracking(true);
    setText(texto);
}

void Rotulo::Define_Auto_Tamanho(bool ligado)
{
    auto_tamanho = ligado;
    if (auto_tamanho)
        adjustSize();
}

void Rotulo::Define_Texto(const QString &texto)
{
    setText(texto);
    if (auto_tamanho)
        adjustSize();
}

bool Rotulo::event(QEvent *evento)
{
    switch (evento->type()) {
    case QEvent::ToolTip:
        // Qt shows a disabled widget's tooltip; a disabled label is deaf to the pointer.
        if (!isEnabled()) {
            evento->accept();
            return true;
        }
        break;
    case QEvent::EnabledChange:
        if (!isEnabled() && QToolTip::isVisible() && !toolTip().isEmpty() && QToolTip::text() == toolTip())
            QToolTip::hideText();
        break;
    default:
        break;
    }
    return QLabel::event(evento);
}

void Rotulo::Define_FontUnderline(bool sublinhado)
{
    QFont fonte = font();
    fonte.setUnderline(sublinhado);
    setFont(fonte);
}

void Rotulo::Define_Cor(const QColor &cor)
{
    QPalette paleta = palette();
    paleta.setColor(QPalette::Active, QPalette::WindowText, cor);
    paleta.setColor(QPalette::Inactive, QPalette::WindowText, cor);
    setPalette(paleta);
}

void Rotulo::Define_Cor_Desabilitada(const QColor &cor)
{
    QPalette paleta = palette();
    paleta.setColor(QPalette::Disabled, QPalette::WindowText, cor);
    // A label that lays its text out through a text control paints greyed text in Text.
    paleta.setColor(QPalette::Disabled, QPalette::Text, cor);
    setPalette(paleta);
}

void Rotulo::Define_BorderStyle(int estilo)
{
    if (borda == estilo)
        return;
    borda = estilo;
    update();
    QAccessible::State mudou;
    mudou.selected = true;
    QAccessibleStateChangeEvent aviso(this, mudou);
    QAccessible::updateAccessibility(&aviso);
    QAccessibleEvent descricao(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&descricao);
}

void Rotulo::Define_Marcado(bool ligado)
{
    if (marcado == ligado)
        return;
    marcado = ligado;
    QAccessible::State mudou;
    mudou.checked = true;
    QAccessibleStateChangeEvent aviso(this, mudou);
    QAccessible::updateAccessibility(&aviso);
}

void Rotulo::Aciona()
{
    if (!isEnabled() || !isVisible())
        return;
    if (const QWidget *modal = QApplication::activeModalWidget(); modal && modal != window())
        return;
    emit MouseDown(Qt::LeftButton, Qt::NoModifier, QPointF(width() / 2.0, height() / 2.0));
}

namespace
{
bool foco_visivel = false;
}

void Rotulo::Define_Foco_Visivel(bool visivel)
{
    if (foco_visivel == visivel)
        return;
    foco_visivel = visivel;
    if (auto *focado = qobject_cast<Rotulo *>(QApplication::focusWidget()))
        focado->update();
}

bool Rotulo::Foco_Visivel()
{
    return foco_visivel;
}

// Space and Return press the focused label as the mouse does.
void Rotulo::keyPressEvent(QKeyEvent *evento)
{
    const int tecla = evento->key();
    const bool aperta = tecla == Qt::Key_Space || tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    if (!acionavel || !aperta || (evento->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QLabel::keyPressEvent(evento);
        return;
    }
    evento->accept();
    Define_Foco_Visivel(true);
    Aciona();
}

void Rotulo::changeEvent(QEvent *evento)
{
    QLabel::changeEvent(evento);
    if (auto_tamanho && evento->type() == QEvent::FontChange)
        adjustSize();
}

void Rotulo::paintEvent(QPaintEvent *evento)
{
    QLabel::paintEvent(evento);
    if (hasFocus() && foco_visivel) {
        // Dotted in the label's own colour, inside its edge: it moves nothing, and it shows
        // wherever the text does, under any scheme.
        QPainter pintor(this);
        QPen pena(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        pintor.setPen(pena);
        pintor.drawRect(rect().adjusted(1, 1, -2, -2));
    }
    if (borda == 0)
        return;
    // Drawn over the text rather than as a QFrame border: that would shift the text, and
    // QFrame's plain line takes the text's colour, light blue on the rows.
    QPainter pintor(this);
    pintor.setPen(Qt::black);
    pintor.drawRect(rect().adjusted(0, 0, -1, -1));
}
