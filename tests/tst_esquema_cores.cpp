#include "frmsplash.h"
#include "janela_teste.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QTest>
#include <cmath>

// The window and the splash under a light and a dark colour scheme: a box on one of the
// scheme's colours must take its text colour from the scheme too, and text on a background
// the design fixes must keep its light-scheme colour, or the text can vanish.
class tst_Esquema_Cores : public QObject
{
    Q_OBJECT

private slots:
    void caixas_legiveis_data();
    void caixas_legiveis();
    void cores_fixas_data();
    void cores_fixas();
    void cleanup() { QApplication::setPalette(QPalette()); }
};

namespace
{

double Luminancia(const QColor &cor)
{
    const auto canal = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * canal(cor.redF()) + 0.7152 * canal(cor.greenF()) + 0.0722 * canal(cor.blueF());
}

// WCAG's contrast ratio, 1 to 21; 4.5 is its floor for body text.
double Contraste(const QColor &a, const QColor &b)
{
    const double la = Luminancia(a), lb = Luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette Esquema(const QColor &janela, const QColor &texto)
{
    QPalette paleta;
    for (QPalette::ColorGroup grupo : { QPalette::Active, QPalette::Inactive }) {
        paleta.setColor(grupo, QPalette::Window, janela);
        paleta.setColor(grupo, QPalette::Base, janela);
        paleta.setColor(grupo, QPalette::WindowText, texto);
        paleta.setColor(grupo, QPalette::Text, texto);
    }
    return paleta;
}

// A whole dark scheme, its greyed colours included, as Qt's GTK theme gives Adwaita:dark or
// as a Fusion user sets one.
QPalette Esquema_Escuro(const QColor &janela, const QColor &texto, const QColor &cinza)
{
    QPalette paleta = Esquema(janela, texto);
    paleta.setColor(QPalette::Disabled, QPalette::Window, janela);
    paleta.setColor(QPalette::Disabled, QPalette::Base, janela);
    paleta.setColor(QPalette::Disabled, QPalette::WindowText, cinza);
    paleta.setColor(QPalette::Disabled, QPalette::Text, cinza);
    paleta.setColor(QPalette::Disabled, QPalette::ButtonText, cinza);
    return paleta;
}

// The pictures of what lies on a background the design fixes: the splash's version on its
// white picture, and, with the window busy (everything greyed), the page view on its white
// and each command of the bottom strip on the window's light blue.
QList<QImage> Fixos()
{
    QList<QImage> fotos;
    frmSplash splash;
    splash.Load();
    if (const QLabel *versao = splash.findChild<QLabel *>(QStringLiteral("lblVersao")))
        fotos << splash.grab(versao->geometry()).toImage();
    frmVarnelo janela(Loja::Do_Programa());
    janela.Desabilita_Tudo2();
    fotos << janela.fra2->grab().toImage();
    for (const Rotulo *comando :
        { janela.lblPesquisar, janela.lblIncluir, janela.lblExcluir, janela.lblSobre, janela.lblSair })
        fotos << janela.grab(comando->geometry()).toImage();
    janela.Habilita_Tudo2();
    fotos << janela.grab(janela.lblIncluir->geometry()).toImage(); // disabled in viewing mode
    return fotos;
}

} // namespace

// Under a dark scheme, text over a background the design fixes keeps the colour it has under
// the light scheme, greyed text included: measured on the rendered pictures.
void tst_Esquema_Cores::cores_fixas_data()
{
    QTest::addColumn<QPalette>("esquema");
    QTest::newRow("Adwaita:dark") << Esquema_Escuro(
        QColor(0x2d, 0x2d, 0x2d), QColor(0xee, 0xee, 0xec), QColor(0x91, 0x91, 0x90));
    QTest::newRow("Fusion escuro") << Esquema_Escuro(
        QColor(0x35, 0x35, 0x35), Qt::white, QColor(0x7f, 0x7f, 0x7f));
}

void tst_Esquema_Cores::cores_fixas()
{
    QFETCH(QPalette, esquema);
    const Loja_Teste loja;
    QApplication::setPalette(QApplication::style()->standardPalette());
    const QList<QImage> claras = Fixos();
    QApplication::setPalette(esquema);
    const QList<QImage> escuras = Fixos();
    QCOMPARE(escuras.size(), 8);
    QCOMPARE(claras.size(), escuras.size());
    for (qsizetype i = 0; i < claras.size(); ++i)
        QVERIFY2(claras[i] == escuras[i], qPrintable(QStringLiteral("picture %1 differs").arg(i)));
    QVERIFY(loja.plataforma.mensagens.isEmpty());
}

void tst_Esquema_Cores::caixas_legiveis_data()
{
    QTest::addColumn<QPalette>("esquema");

    QTest::newRow("claro") << Esquema(QColor(0xfa, 0xfa, 0xfa), QColor(0x2e, 0x34, 0x36));
    QTest::newRow("escuro (Adwaita:dark)") << Esquema(QColor(0x2d, 0x2d, 0x2d), QColor(0xee, 0xee, 0xec));
    QTest::newRow("preto") << Esquema(Qt::black, Qt::white);
}

void tst_Esquema_Cores::caixas_legiveis()
{
    QFETCH(QPalette, esquema);
    QApplication::setPalette(esquema);

    Loja_Teste loja;
    frmVarnelo janela(loja.loja);
    QVERIFY(loja.plataforma.mensagens.isEmpty());
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        for (const QLineEdit *caixa : { janela.txtNome[s], janela.txtFone[s] }) {
            for (QPalette::ColorGroup grupo : { QPalette::Active, QPalette::Inactive }) {
                const QColor fundo = caixa->palette().color(grupo, QPalette::Base);
                const QColor texto = caixa->palette().color(grupo, QPalette::Text);
                QVERIFY2(Contraste(fundo, texto) >= 4.5,
                    qPrintable(
                        QStringLiteral("%1: %2 on %3").arg(caixa->objectName(), texto.name(), fundo.name())));
            }
        }
        // The name box keeps its own white, and so its black.
        QCOMPARE(janela.txtNome[s]->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(janela.txtNome[s]->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
        QCOMPARE(janela.txtFone[s]->palette().color(QPalette::Base), esquema.color(QPalette::Base));
    }
}

QTEST_MAIN(tst_Esquema_Cores)
#include "tst_esquema_cores.moc"
