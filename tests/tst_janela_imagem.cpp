// Renders the real window to PNG files under the build folder, for a person to compare
// with the design, and checks the few things of its look that a test can see in pixels.

#include "frmvarnelo.h"
#include "janela_teste.h"

#include <QDir>
#include <QImage>
#include <QPainter>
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
        frmVarnelo janela(loja.loja);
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
        frmVarnelo janela(loja.loja);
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

    // Every panel's "Voltar..." is drawn whole, clear of its panel's frame, at the scale the
    // test runs at (CTest runs this at 1, 1.5 and 2 through QT_SCALE_FACTOR): in the picture
    // of the open panel its text has every row of ink it has drawn alone, and the lowest lies
    // above the panel's bottom line.
    void voltar_inteiro()
    {
        Loja_Teste loja;
        frmVarnelo janela(loja.loja);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        janela.Desabilita_Tudo();
        const qreal escala = janela.devicePixelRatioF();
        const auto azul
            = [](QColor cor) { return cor.blue() > cor.red() + 60 && cor.blue() > cor.green() + 60; };
        for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
            Quadro *painel = janela.fraCampos[s];
            painel->show();
            const Rotulo *voltar = janela.lblVoltar.at(Indice_Voltar[s]);
            const QImage imagem = janela.grab().toImage();
            if (s == 4)
                QVERIFY(imagem.save(Destino(QStringLiteral("janela_voltar_%1x.png").arg(escala))));

            // The text alone, drawn as the label draws it but with nothing to cut it.
            QImage so(
                QSize(voltar->width(), 4 * voltar->height()) * escala, QImage::Format_ARGB32_Premultiplied);
            so.setDevicePixelRatio(escala);
            so.fill(Qt::transparent);
            {
                QPainter pintor(&so);
                pintor.setFont(voltar->font());
                pintor.setPen(QColor(128, 128, 255));
                pintor.drawText(QRect(QPoint(), QSize(voltar->width(), 4 * voltar->height())),
                    int(voltar->alignment()), voltar->text());
            }
            int linhas_sozinho = 0;
            for (int y = 0; y < so.height(); ++y)
                for (int x = 0; x < so.width(); ++x)
                    if (qAlpha(so.pixel(x, y)) >= 128) {
                        ++linhas_sozinho;
                        break;
                    }

            // In the window: the rows of blue ink across the label's columns, from its top to
            // the panel's bottom.
            const QRect area(voltar->mapTo(&janela, QPoint()) * escala, voltar->size() * escala);
            const QPoint canto_painel = painel->mapTo(&janela, QPoint()) * escala;
            const int fundo_painel = canto_painel.y() + int(painel->height() * escala);
            int primeira = -1, ultima = -1;
            for (int y = area.top() - 2; y < fundo_painel; ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (azul(imagem.pixelColor(x, y))) {
                        if (primeira < 0)
                            primeira = y;
                        ultima = y;
                        break;
                    }
            // The panel's bottom line, right of the text: the top of its lowest grey line.
            const int coluna = canto_painel.x() + int(200 * escala);
            int linha_quadro = -1;
            const auto cinza = [&](int y) { return imagem.pixelColor(coluna, y) == QColor(128, 128, 128); };
            for (int y = fundo_painel - 1; y > canto_painel.y(); --y)
                if (cinza(y)) {
                    for (linha_quadro = y; cinza(linha_quadro - 1);)
                        --linha_quadro;
                    break;
                }
            const QString onde
                = QStringLiteral("slot %1 at %2x: ink rows %3 to %4 (%5 drawn alone), the panel's "
                                 "line at %6")
                      .arg(s)
                      .arg(escala)
                      .arg(primeira)
                      .arg(ultima)
                      .arg(linhas_sozinho)
                      .arg(linha_quadro);
            QVERIFY2(linhas_sozinho > 3 && linha_quadro > 0, qPrintable(onde));
            QVERIFY2(primeira >= 0 && ultima - primeira + 1 >= linhas_sozinho, qPrintable(onde));
            // Not on the line: a row of the panel's own colour between them.
            QVERIFY2(ultima + 1 < linha_quadro, qPrintable(onde));
            painel->hide();
        }
    }
};

QTEST_MAIN(tst_janela_imagem)
#include "tst_janela_imagem.moc"
