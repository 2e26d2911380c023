#pragma once

#include <QLabel>
#include <QPointer>
#include <optional>

// A label that serves as a button: it reports every press (any button) and every move
// over it (through the window's mouse filter, filtro_mouse.h), and keeps both from reaching
// the frame or window behind it. While disabled it gets nothing, which is what makes an
// unavailable command deaf. Space and Return press it when it has the keyboard's focus.
class Rotulo : public QLabel
{
    Q_OBJECT
public:
    explicit Rotulo(const QString &texto, QWidget *pai);

    // Sizes the label to its text, now and whenever its text or font changes.
    void Define_Auto_Tamanho(bool ligado);
    bool Auto_Tamanho() const { return auto_tamanho; }

    // Sets the text and, for an auto-size label, its size.
    void Define_Texto(const QString &texto);

    bool FontUnderline() const { return font().underline(); }
    void Define_FontUnderline(bool sublinhado);

    // The colour of the text while enabled; a disabled label keeps the greyed look.
    void Define_Cor(const QColor &cor);
    // The colour of the text while disabled, where the label lies on a background the
    // colour scheme does not change; elsewhere the scheme's own greyed colour stays.
    void Define_Cor_Desabilitada(const QColor &cor);

    // 1: a single dark line around the label; 0: none.
    int BorderStyle() const { return borda; }
    void Define_BorderStyle(int estilo);

    // What assistive tools are told (acessibilidade.cpp): a label whose press does
    // something is a button with the press action, and a marked one reads as checked.
    void Define_Acionavel(bool ligado) { acionavel = ligado; }
    bool Acionavel() const { return acionavel; }
    void Define_Marcado(bool ligado);
    // Empty while the label is not one of a set of which one is marked.
    std::optional<bool> Marcado() const { return marcado; }
    // The control this label's text belongs to (a row's name, the page): a screen reader then
    // reads it with that control, not as a loose text of its own.
    void Define_Legenda_De(QWidget *controle) { legenda_de = controle; }
    QWidget *Legenda_De() const { return legenda_de; }
    // A left press in the middle of the label, as the press action gives it; a disabled
    // or hidden label, or one under a modal box, is deaf to it as it is to the mouse.
    void Aciona();

    // Whether the focused label draws its focus: once the keyboard is used, until the next
    // mouse press, so that a mouse user sees the window as it always was.
    static void Define_Foco_Visivel(bool visivel);
    static bool Foco_Visivel();

signals:
    void MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers shift, QPointF posicao);
    void MouseMove(Qt::MouseButtons botoes, Qt::KeyboardModifiers shift, QPointF posicao);

protected:
    void changeEvent(QEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;
    bool event(QEvent *evento) override;

private:
    bool auto_tamanho = false;
    int borda = 0;
    bool acionavel = false;
    std::optional<bool> marcado;
    QPointer<QWidget> legenda_de;
};
