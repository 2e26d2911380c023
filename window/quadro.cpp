#include "quadro.h"

#include "filtro_mouse.h"

#include <QPainter>

namespace
{
// Where the caption starts, and the gap kept around it in the top line.
constexpr int Recuo_Titulo = 8;
constexpr int Folga_Titulo = 1;
} // namespace

Quadro::Quadro(const QString &titulo, QWidget *pai)
    : QFrame(pai)
    , titulo(titulo)
{
    Instala_Filtro_Mouse(this, true);
    setAutoFillBackground(true);
    setMouseTracking(true);
    setAccessibleName(titulo);
}

void Quadro::Define_Titulo(const QString &novo)
{
    if (novo == titulo)
        return;
    titulo = novo;
    update();
    // What the frame paints exists nowhere else: the name tells assistive tools, and announces it.
    if (!nome_proprio)
        setAccessibleName(titulo);
    emit Titulo_Mudou(titulo);
}

void Quadro::Define_Nome_Acessivel(const QString &nome)
{
    nome_proprio = true;
    // Qt tells the bridge of every name set, a change or not.
    if (accessibleName() != nome)
        setAccessibleName(nome);
}

void Quadro::Define_Cores(const QColor &fundo, const QColor &texto)
{
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, fundo);
    paleta.setColor(QPalette::Active, QPalette::WindowText, texto);
    paleta.setColor(QPalette::Inactive, QPalette::WindowText, texto);
    setPalette(paleta);
}

void Quadro::Define_Cor_Desabilitada(const QColor &cor)
{
    QPalette paleta = palette();
    paleta.setColor(QPalette::Disabled, QPalette::WindowText, cor);
    setPalette(paleta);
}

void Quadro::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    const QFontMetrics medidas(font());
    const int topo = titulo.isEmpty() ? 0 : medidas.height() / 2;
    const QRect borda = rect().adjusted(0, topo, -2, -2);

    // Etched: a shadow line with a light line beside it.
    pintor.setPen(QColor(128, 128, 128));
    pintor.drawRect(borda);
    pintor.setPen(Qt::white);
    pintor.drawRect(borda.translated(1, 1));

    if (titulo.isEmpty())
        return;
    const int largura = medidas.horizontalAdvance(titulo);
    const QRect area(Recuo_Titulo - Folga_Titulo, 0, largura + 2 * Folga_Titulo, medidas.height());
    pintor.fillRect(area, palette().color(QPalette::Window));
    pintor.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::WindowText));
    pintor.drawText(QPoint(Recuo_Titulo, medidas.ascent()), titulo);
}
