#include "janela_teste.h"

#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QTest>
#include <cmath>

// The edit boxes under a light and a dark colour scheme: a box on one of the scheme's
// colours must take its text colour from the scheme too, or the text can vanish.
class tst_Esquema_Cores : public QObject
{
    Q_OBJECT

private slots:
    void caixas_legiveis_data();
    void caixas_legiveis();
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

} // namespace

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

    const Loja_Teste loja;
    frmVarnelo janela;
    QVERIFY(loja.plataforma.mensagens.isEmpty());
    for (int s = 0; s < 5; ++s) {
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
