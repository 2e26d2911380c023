#pragma once

#include <QFrame>

// A frame in the look of the classic desktop: an etched border with its caption set
// into the top line, which is also its accessible name. It reports presses and moves on its own background
// only (through the window's mouse filter, filtro_mouse.h), never those over a child (a disabled child
// included), and keeps them from the widget behind.
class Quadro : public QFrame
{
    Q_OBJECT
public:
    explicit Quadro(const QString &titulo, QWidget *pai);

    QString Titulo() const { return titulo; }
    void Define_Titulo(const QString &novo);
    // A name for assistive tools other than the caption, which then no longer sets it.
    void Define_Nome_Acessivel(const QString &nome);

    // The background and the caption's colour.
    void Define_Cores(const QColor &fundo, const QColor &texto);
    // The caption's colour while disabled, for a background the colour scheme does not change.
    void Define_Cor_Desabilitada(const QColor &cor);

signals:
    void Titulo_Mudou(const QString &titulo);
    void MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers shift, QPointF posicao);
    void MouseMove(Qt::MouseButtons botoes, Qt::KeyboardModifiers shift, QPointF posicao);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QString titulo;
    bool nome_proprio = false;
};
