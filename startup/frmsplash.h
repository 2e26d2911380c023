#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QTimer;

// The splash: shown while start-up checks that every page file is there, then, one
// second after it was shown, it makes way for the phone book window. The second counts
// from the showing, not the building: on a cold machine building the fonts alone can
// take longer than that, and the splash would never be seen.
//
// A frameless window gets no border from the window manager, so the splash draws its
// own one-pixel line around a client area (contentsRect()) of 404 x 238.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(QWidget *pai = nullptr);

    // Creates the splash, runs Load and only then shows it, which starts its timer. The
    // splash deletes itself at the tick; a missing page file ends the program inside this call.
    // With `remove_sobras`, what an interrupted run left in the store (Remove_Sobras) is
    // cleared once the splash is on screen, and at the latest at the tick, before the phone
    // book, which writes, opens.
    static frmSplash *Mostra(bool remove_sobras = false);

    // The version label and the check of all 250 page files. The hourglass follows once
    // the splash is on screen, with its first picture.
    void Load();

    // Returns only when the page file at `relativo` ("\Dat\B\3.dat") exists; otherwise
    // names it in a message and ends the program.
    void Search(const QString &relativo);

protected:
    void paintEvent(QPaintEvent *evento) override;
    void showEvent(QShowEvent *evento) override;

private:
    void tmrSplash_Timer();
    void Apos_Primeira_Imagem();
    void Remove_Sobras_Pendentes();

    QImage imgSplash;
    QLabel *lblVersao;
    QTimer *tmrSplash;
    bool relogio_iniciado = false;
    bool ampulheta_pedida = false;
    bool sobras_pendentes = false;
};

class frmVarnelo;

// What the phone book's menu imports and exports with: the command line's own code, on the
// store the window holds.
void Liga_Contatos(frmVarnelo &janela);
