// The clickable label's own measure of its text against QLabel's, and an auto-size label
// that keeps fitting its text through every change that can alter that measure.

#include "rotulo.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace
{

// Builds the font from its parts, so that a row can vary size, weight and underline on their own.
QFont Fonte(const QString &familia, qreal pontos, bool negrito, bool sublinhado = false)
{
    QFont fonte(familia);
    fonte.setPointSizeF(pontos);
    fonte.setBold(negrito);
    fonte.setUnderline(sublinhado);
    return fonte;
}

} // namespace

// Rotulo overrides sizeHint, so the tests set its result beside that of QLabel, called by its
// qualified name on the same object. What matters is that both agree, not what the number is,
// which depends on the fonts installed.
class tst_Rotulo : public QObject
{
    Q_OBJECT

private slots:
    void medida_do_qlabel_data()
    {
        QTest::addColumn<QString>("texto"); // texts set one after another, split at "|"
        QTest::addColumn<QFont>("fonte");
        QTest::addColumn<int>("alinhamento");
        const QString arial = QStringLiteral("Arial");
        const int esquerda = Qt::AlignLeft | Qt::AlignTop;
        const int centro = Qt::AlignHCenter | Qt::AlignTop;
        QTest::newRow("vazio") << QString() << Fonte(arial, 8.25, false) << esquerda;
        // The trailing bar yields an empty last part, so the label must shrink again after holding
        // a text.
        QTest::newRow("vazio depois de um texto")
            << QStringLiteral("Ana|") << Fonte(arial, 8.25, false) << esquerda;
        QTest::newRow("um texto e outro")
            << QStringLiteral("Ana|Mariana Albuquerque|Ana") << Fonte(arial, 8.25, false) << esquerda;
        QTest::newRow("nome") << QStringLiteral("Mariana Albuquerque") << Fonte(arial, 8.25, false)
                              << esquerda;
        QTest::newRow("acentos") << QStringLiteral("Conceição Simões €") << Fonte(arial, 8.25, false)
                                 << esquerda;
        QTest::newRow("espacos nas pontas")
            << QStringLiteral("  Ana  ") << Fonte(arial, 8.25, false) << esquerda;
        // QLabel's default text format may take such a text for rich text, so the two measures
        // must agree on how to read it.
        QTest::newRow("marcacao") << QStringLiteral("<b>Ana</b> & <img src=x>") << Fonte(arial, 8.25, false)
                                  << esquerda;
        QTest::newRow("tabulacao") << QStringLiteral("a\tb") << Fonte(arial, 8.25, false) << esquerda;
        QTest::newRow("cr solto") << QStringLiteral("a\rb") << Fonte(arial, 8.25, false) << esquerda;
        // Long enough to show a difference in width that a short text would hide in rounding.
        QTest::newRow("longo") << QString(3000, u'x') << Fonte(arial, 8.25, false) << esquerda;
        QTest::newRow("letra") << QStringLiteral("W") << Fonte(arial, 12, true) << esquerda;
        QTest::newRow("seta") << QStringLiteral(">>") << Fonte(arial, 12, true, true) << esquerda;
        QTest::newRow("voltar") << QStringLiteral("Voltar...") << Fonte(arial, 6, true) << esquerda;
        QTest::newRow("centrado") << QStringLiteral("Pesquisar") << Fonte(arial, 8.25, true) << centro;
        QTest::newRow("direita a esquerda")
            << QStringLiteral("שלום") << Fonte(arial, 8.25, false) << esquerda;
        QTest::newRow("outra familia")
            << QStringLiteral("Telefone") << Fonte(QStringLiteral("DejaVu Serif"), 14, false) << esquerda;
    }

    void medida_do_qlabel()
    {
        QFETCH(QString, texto);
        QFETCH(QFont, fonte);
        QFETCH(int, alinhamento);
        QWidget pai;
        auto *rotulo = new Rotulo(QString(), &pai);
        rotulo->setFont(fonte);
        rotulo->setAlignment(Qt::Alignment(alinhamento));
        rotulo->Define_Auto_Tamanho(true);
        // An empty column still yields one empty part, so the loop body runs for that row too. The
        // parts go to the same label, so a measure kept from the previous text would show.
        for (const QString &parte : texto.split(u'|')) {
            rotulo->Define_Texto(parte);
            QCOMPARE(rotulo->sizeHint(), rotulo->QLabel::sizeHint());
            // The size must already fit after Define_Texto, with no call to adjustSize.
            QCOMPARE(rotulo->size(), rotulo->QLabel::sizeHint());
        }
    }

    // Every input of the measure changed after one was taken: the size follows.
    void acompanha_mudancas_data()
    {
        QTest::addColumn<int>("mudanca");
        QTest::newRow("texto pelo QLabel") << 0;
        QTest::newRow("fonte maior") << 1;
        QTest::newRow("sublinhado") << 2;
        QTest::newRow("alinhamento") << 3;
        QTest::newRow("mesmo texto de novo") << 4;
        QTest::newRow("moldura") << 5;
        QTest::newRow("margem") << 6;
    }

    // Takes a first measure, changes one thing that enters into it, and checks that no old measure
    // survives.
    void acompanha_mudancas()
    {
        QFETCH(int, mudanca);
        QWidget pai;
        auto *rotulo = new Rotulo(QStringLiteral("Pesquisar"), &pai);
        rotulo->setFont(Fonte(QStringLiteral("Arial"), 8.25, true));
        rotulo->Define_Auto_Tamanho(true);
        pai.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pai));
        // The size before the change, against which the cases below compare.
        const QSize antes = rotulo->size();
        switch (mudanca) {
        case 0:
            // setText belongs to QLabel and goes round Define_Texto, so adjustSize asks for the
            // fit; a stale sizeHint would leave the old width.
            rotulo->setText(QStringLiteral("Pesquisar por nome"));
            rotulo->adjustSize();
            QVERIFY(rotulo->width() > antes.width());
            break;
        case 1:
            // No adjustSize here: a change of font must refit the label by itself.
            rotulo->setFont(Fonte(QStringLiteral("Arial"), 20, true));
            QVERIFY(rotulo->height() > antes.height());
            break;
        case 2:
            rotulo->Define_FontUnderline(true);
            break;
        case 3:
            rotulo->setAlignment(Qt::AlignRight | Qt::AlignBottom);
            rotulo->adjustSize();
            break;
        case 4:
            // The text does not change, but the size was spoiled, so setting the same text must
            // still refit the label.
            rotulo->resize(5, 5);
            rotulo->Define_Texto(QStringLiteral("Pesquisar"));
            QCOMPARE(rotulo->size(), antes);
            break;
        case 5:
            // The frame takes room on both sides of the text, so the label must grow wider.
            rotulo->setFrameStyle(QFrame::Box | QFrame::Plain);
            rotulo->adjustSize();
            QVERIFY(rotulo->width() > antes.width());
            break;
        case 6:
            rotulo->setMargin(3);
            rotulo->adjustSize();
            // A margin of 3 counts on both sides, so width and height each grow by 6.
            QCOMPARE(rotulo->size(), antes + QSize(6, 6));
            break;
        }
        // Runs after whichever case was chosen, and is the whole check for the underline and the
        // alignment.
        QCOMPARE(rotulo->sizeHint(), rotulo->QLabel::sizeHint());
        QCOMPARE(rotulo->size(), rotulo->QLabel::sizeHint());
    }
};

// Widgets and fonts need a full QApplication, which this macro creates.
QTEST_MAIN(tst_Rotulo)
#include "tst_rotulo.moc"
