#pragma once

// What assistive tools (through Qt's accessibility bridge, AT-SPI on Linux) see of a Rotulo:
// its text as its name and its tooltip as its description; one that acts on a press is a
// button whose press action is queued, so that a handler that opens a box with an event
// loop of its own does not keep the screen reader waiting; a marked one is checked and a
// framed one selected. A Quadro is a group named by its caption, and a window of ours is a
// window.

// Installs the interface factory; once per process, however often it is called.
void Instala_Acessibilidade();

#include <QWidget>

// What a screen reader says of itself when something changes away from the focus (a new
// page, a search hit): an empty, invisible notification that shows itself anew with each
// text. It draws nothing and takes no input.
class Anuncio : public QWidget
{
    Q_OBJECT
public:
    explicit Anuncio(QWidget *pai);
    void Diz(const QString &texto);
    QString Texto() const { return texto; }

private:
    QString texto;
};
