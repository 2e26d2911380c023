// Renders the real window to PNG files under the build folder, for a person to compare
// with the design, and checks the few things of its look that a test can see in pixels.

#include "frmvarnelo.h"
#include "janela_teste.h"

#include <QDir>
#include <QImage>
#include <QTest>

class tst_janela_imagem : public QObject
{
    Q_OBJECT

private:
    static QString Destino(const QString &nome)
    {
        QDir().mkpath(QStringLiteral(VARNELO_PASTA_IMAGENS));
        return QStringLiteral(VARNELO_PASTA_IMAGENS "/") + nome;
    }

    static bool Tem_Cor(const QImage &imagem, const QRect &area, const QColor &cor)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (imagem.pixelColor(x, y) == cor)
                    return true;
        return false;
    }

    static QRect Na_Janela(const frmVarnelo &janela, const QWidget *controle)
    {
        return QRect(controle->mapTo(&janela, QPoint()), controle->size());
    }

private slots:
    void vista()
    {
        Loja_Teste loja;
        Entradas entradas;
        entradas[0] = { QStringLiteral("Ana Souza"), QStringLiteral("(11) 5555-0101") };
        entradas[2] = { QStringLiteral("André"), QStringLiteral("21 98765-4321") };
        loja.Grava(u'A', 1, entradas);
        frmVarnelo janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));

        const QImage imagem = janela.grab().toImage();
        QVERIFY(imagem.save(Destino(QStringLiteral("janela.png"))));

        // The light blue background shows between the page view and the bottom strip.
        QCOMPARE(imagem.pixelColor(200, 281), QColor(128, 128, 255));
        // The page view is white inside its border.
        QCOMPARE(imagem.pixelColor(300, 250), QColor(Qt::white));
        // A greyed command has none of the white of an enabled one.
        QVERIFY(Tem_Cor(imagem, Na_Janela(janela, janela.lblPesquisar), Qt::white));
        QVERIFY(!Tem_Cor(imagem, Na_Janela(janela, janela.lblIncluir), Qt::white));
        // The letters are drawn light blue.
        QVERIFY(Tem_Cor(imagem, Na_Janela(janela, janela.M), QColor(128, 128, 255)));
    }

    void edicao()
    {
        Loja_Teste loja;
        frmVarnelo janela;
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        janela.Desabilita_Tudo();
        janela.fraCampos5->show();
        janela.txtNome[4]->setText(QStringLiteral("Aline"));

        const QImage imagem = janela.grab().toImage();
        QVERIFY(imagem.save(Destino(QStringLiteral("janela_edicao.png"))));
        // In editing mode the letters are greyed: no light blue left in the bar.
        QVERIFY(!Tem_Cor(imagem, Na_Janela(janela, janela.M), QColor(128, 128, 255)));
        // "Salvar" is no longer greyed.
        QVERIFY(Tem_Cor(imagem, Na_Janela(janela, janela.lblIncluir), Qt::white));
    }
};

QTEST_MAIN(tst_janela_imagem)
#include "tst_janela_imagem.moc"
