#include "rotulo.h"

#include <QMouseEvent>
#include <QPainter>

Rotulo::Rotulo(const QString &texto, QWidget *pai)
    : QLabel(pai)
{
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

void Rotulo::Define_BorderStyle(int estilo)
{
    borda = estilo;
    update();
}

void Rotulo::mousePressEvent(QMouseEvent *evento)
{
    evento->accept();
    emit MouseDown(evento->button(), evento->modifiers(), evento->position());
}

void Rotulo::mouseReleaseEvent(QMouseEvent *evento)
{
    evento->accept();
}

void Rotulo::mouseMoveEvent(QMouseEvent *evento)
{
    evento->accept();
    emit MouseMove(evento->buttons(), evento->modifiers(), evento->position());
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
    if (borda == 0)
        return;
    // Drawn over the text rather than as a QFrame border: that would shift the text, and
    // QFrame's plain line takes the text's colour, light blue on the rows.
    QPainter pintor(this);
    pintor.setPen(Qt::black);
    pintor.drawRect(rect().adjusted(0, 0, -1, -1));
}
