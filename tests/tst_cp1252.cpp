/*
 * Checks the Windows-1252 decoder and encoder against each other, against Qt's own codec and
 * against fixed pairs of byte and character. Decoding gives one character per byte, so a text made
 * from all 256 bytes must encode back to the same bytes. Encoding returns an optional that is
 * empty when a character has no byte, and that character then comes back through the second
 * argument. The data slots feed the slots of the same name, one run per row.
 */
#include "cp1252.h"

#include <QStringDecoder>
#include <QTest>

class tst_Cp1252 : public QObject
{
    Q_OBJECT

private slots:
    void todos_os_bytes_voltam_iguais();
    void tabela_igual_a_do_qt();
    void caracteres_conhecidos_data();
    void caracteres_conhecidos();
    void fora_da_tabela_e_relatado_data();
    void fora_da_tabela_e_relatado();
};

void tst_Cp1252::todos_os_bytes_voltam_iguais()
{
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(char(b));
    const QString texto = Decodifica_1252(todos);
    QCOMPARE(texto.size(), 256);
    const std::optional<QByteArray> de_volta = Codifica_1252(texto);
    QVERIFY(de_volta);
    QCOMPARE(*de_volta, todos);
}

// The table against Qt's own codec where this Qt has one (built with ICU), for all 256
// bytes: ICU too gives each of the five undefined bytes the C1 control of its own value.
void tst_Cp1252::tabela_igual_a_do_qt()
{
    QStringDecoder qt("windows-1252");
    if (!qt.isValid())
        QSKIP("this Qt has no windows-1252 codec (built without ICU)");
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const QString nosso = Decodifica_1252(byte);
        const QString dele = qt.decode(byte);
        // Each byte is judged alone, so no state the decoder keeps from one byte may reach the
        // next.
        qt.resetState();
        QVERIFY2(nosso == dele,
            qPrintable(QStringLiteral("byte %1: U+%2 here, U+%3 in Qt")
                           .arg(b, 2, 16, QLatin1Char('0'))
                           .arg(nosso.isEmpty() ? 0 : nosso.front().unicode(), 4, 16, QLatin1Char('0'))
                           .arg(dele.isEmpty() ? 0 : dele.front().unicode(), 4, 16, QLatin1Char('0'))));
    }
}

void tst_Cp1252::caracteres_conhecidos_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("caractere");
    QTest::newRow("a agudo") << 0xE1 << 0x00E1;
    QTest::newRow("cedilha") << 0xE7 << 0x00E7;
    QTest::newRow("til") << 0xE3 << 0x00E3;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    QTest::newRow("aspas curvas") << 0x93 << 0x201C;
    QTest::newRow("travessao") << 0x97 << 0x2014;
    QTest::newRow("Y trema") << 0x9F << 0x0178;
    // An undefined byte becomes the control of its own value, not a replacement character;
    // otherwise it could not be written back unchanged.
    QTest::newRow("indefinido 81") << 0x81 << 0x0081;
    QTest::newRow("indefinido 8D") << 0x8D << 0x008D;
    QTest::newRow("indefinido 8F") << 0x8F << 0x008F;
    QTest::newRow("indefinido 90") << 0x90 << 0x0090;
    QTest::newRow("indefinido 9D") << 0x9D << 0x009D;
    QTest::newRow("espaco fixo") << 0xA0 << 0x00A0;
    QTest::newRow("CR") << 0x0D << 0x000D;
}

void tst_Cp1252::caracteres_conhecidos()
{
    QFETCH(int, byte);
    QFETCH(int, caractere);
    const QString texto = Decodifica_1252(QByteArray(1, char(byte)));
    QCOMPARE(texto, QString(QChar(caractere)));
    QVERIFY(Representavel_1252(char32_t(caractere)));
    // The whole optional is compared, so a refused encoding fails here without being dereferenced.
    QCOMPARE(Codifica_1252(texto), std::optional<QByteArray>(QByteArray(1, char(byte))));
}

void tst_Cp1252::fora_da_tabela_e_relatado_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("invalido");
    QTest::newRow("seta") << QStringLiteral("a\u2192b") << 0x2192;
    // None of these letters has a byte; the one reported must be the first, U+0416.
    QTest::newRow("cirilico") << QStringLiteral("Жанна") << 0x0416;
    // In UTF-16 this is the pair D83D DCDE, and the report must give the whole code point 0x1F4DE,
    // not one half.
    QTest::newRow("emoji inteiro") << QString::fromUcs4(U"tel \U0001F4DE") << 0x1F4DE;
    // Byte 0x80 is the euro sign, so U+0080 has no byte left, while U+0081 does.
    QTest::newRow("controle C1 sem byte") << QStringLiteral("x\u0080") << 0x0080;
    QTest::newRow("surrogate solto") << QString(QChar(0xD83D)) << 0xD83D;
}

void tst_Cp1252::fora_da_tabela_e_relatado()
{
    QFETCH(QString, texto);
    QFETCH(int, invalido);
    char32_t achado = 0;
    QVERIFY(!Codifica_1252(texto, &achado));
    QCOMPARE(int(achado), invalido);
    QVERIFY(!Representavel_1252(char32_t(invalido)));
}

QTEST_GUILESS_MAIN(tst_Cp1252)
#include "tst_cp1252.moc"
