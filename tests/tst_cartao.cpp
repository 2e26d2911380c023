/*
 * Tests reading, creating and patching a single vCard. One sample card, full of things a patch
 * must not touch, is read directly and is also the input of each patch row. The patched text is
 * unfolded by Linhas and sorted into names, phones and the rest, and each group is compared with
 * what the row or the original card gives. Created cards are read back, so writer and reader are
 * checked against each other.
 */
#include "cartao.h"

#include <QTest>

// Cards as the sync writes them: new ones in vCard 3.0, and changes patched into the server's own
// text without losing what Varnelo does not hold.

namespace
{

// The unfolded lines of a card.
QStringList Linhas(const QByteArray &texto)
{
    QStringList linhas;
    // Splitting on CR LF alone leaves a bare LF inside a line, where the comparisons would show
    // it. The empty piece after the last CR LF is dropped below.
    for (const QString &fisica : QString::fromUtf8(texto).split(QStringLiteral("\r\n"))) {
        // A leading blank or tab marks a continuation, and only that one character is removed. The
        // isEmpty test matters because last() needs a list with something in it.
        if ((fisica.startsWith(u' ') || fisica.startsWith(u'\t')) && !linhas.isEmpty())
            linhas.last() += fisica.mid(1);
        else if (!fisica.isEmpty())
            linhas << fisica;
    }
    return linhas;
}

// The traps are a phone in a group with a label, a folded photo, an escaped note and a nested card
// whose FN must not be taken for the contact's name.
const QByteArray Cartao_Do_Telefone
    = "BEGIN:VCARD\r\n"
      "VERSION:3.0\r\n"
      "PRODID:-//Telefone//PT\r\n"
      "UID:abc-123\r\n"
      "FN:Carla Dias\r\n"
      "N:Dias;Carla;;;\r\n"
      "TEL;TYPE=CELL:+55 11 9999-0000\r\n"
      "item1.TEL;TYPE=HOME:3333\r\n"
      "item1.X-ABLabel:casa\r\n"
      "EMAIL;TYPE=INTERNET:carla@exemplo.org\r\n"
      "PHOTO;ENCODING=b;TYPE=JPEG:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2\r\n"
      " d3h5ejAxMjM0NTY3ODk=\r\n"
      "BDAY:1990-01-02\r\n"
      "NOTE:linha 1\\nlinha 2\\, com vírgula\r\n"
      "BEGIN:VCARD\r\n"
      "FN:Aninhado\r\n"
      "END:VCARD\r\n"
      "END:VCARD\r\n";

} // namespace

class Tst_Cartao : public QObject
{
    Q_OBJECT

private slots:
    void le_cartao();
    void cria_cartao();
    void remenda_data();
    void remenda();
    void dobra_linhas_longas();
};

void Tst_Cartao::le_cartao()
{
    const Dados_Cartao dados = Le_Cartao(Cartao_Do_Telefone);
    QCOMPARE(dados.uid, QStringLiteral("abc-123"));
    QCOMPARE(dados.nome, QStringLiteral("Carla Dias"));
    // Two TEL lines become one text, joined by " / " in the order of the card.
    QCOMPARE(dados.telefone, QStringLiteral("+55 11 9999-0000 / 3333"));
    // vCard 4.0 phones are URIs.
    const Dados_Cartao v4 = Le_Cartao("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:x\r\nFN:Dora\r\n"
                                      "TEL;VALUE=uri;TYPE=cell:tel:+55-11-1234\r\nEND:VCARD\r\n");
    QCOMPARE(v4.telefone, QStringLiteral("+55-11-1234"));
}

void Tst_Cartao::cria_cartao()
{
    // The blank piece between the last two separators gives no TEL line, so the phones read back
    // are the three real ones.
    const QByteArray texto = Cria_Cartao("u-1", QStringLiteral("José da Silva; Jr"), "1111 / 2222 /  / 3333");
    QVERIFY(texto.endsWith("END:VCARD\r\n"));
    // As many LF as CR LF means that no line ends in a bare LF.
    QVERIFY(!texto.contains("\n\n") && texto.count('\n') == texto.count("\r\n"));
    // The last word of the name goes to the family part of N and the rest to the given part. The
    // semicolon inside the name is escaped so that it does not start a new part.
    QCOMPARE(Linhas(texto),
        (QStringList { "BEGIN:VCARD", "VERSION:3.0", "UID:u-1", QStringLiteral("FN:José da Silva\\; Jr"),
            QStringLiteral("N:Jr;José da Silva\\;;;;"), "TEL:1111", "TEL:2222", "TEL:3333", "END:VCARD" }));
    // UTF-8, not Windows-1252.
    QVERIFY(texto.contains("Jos\xc3\xa9"));
    const Dados_Cartao lido = Le_Cartao(texto);
    QCOMPARE(lido.nome, QStringLiteral("José da Silva; Jr"));
    QCOMPARE(lido.telefone, QStringLiteral("1111 / 2222 / 3333"));
}

void Tst_Cartao::remenda_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("telefone");
    QTest::addColumn<QStringList>("fns");
    QTest::addColumn<QStringList>("tels");

    QTest::newRow("nada muda") << "Carla Dias"
                               << "+55 11 9999-0000 / 3333" << QStringList { "FN:Carla Dias" }
                               << QStringList { "TEL;TYPE=CELL:+55 11 9999-0000",
                                      "item1.TEL;TYPE=HOME:3333" };
    QTest::newRow("nome") << "Carla Dias Melo"
                          << "+55 11 9999-0000 / 3333" << QStringList { "FN:Carla Dias Melo" }
                          << QStringList { "TEL;TYPE=CELL:+55 11 9999-0000", "item1.TEL;TYPE=HOME:3333" };
    // The remaining number must keep its own line, with group and type, even though it is now the
    // first phone.
    QTest::newRow("um telefone sai, o outro fica com seu tipo")
        << "Carla Dias"
        << "3333" << QStringList { "FN:Carla Dias" } << QStringList { "item1.TEL;TYPE=HOME:3333" };
    // 4444 matches no line of the card, so it gets a plain TEL after the existing ones.
    QTest::newRow("telefone novo") << "Carla Dias"
                                   << "+55 11 9999-0000 / 3333 / 4444" << QStringList { "FN:Carla Dias" }
                                   << QStringList { "TEL;TYPE=CELL:+55 11 9999-0000",
                                          "item1.TEL;TYPE=HOME:3333", "TEL:4444" };
    QTest::newRow("sem telefone") << "Carla Dias" << QString() << QStringList { "FN:Carla Dias" }
                                  << QStringList {};
}

void Tst_Cartao::remenda()
{
    QFETCH(QString, nome);
    QFETCH(QString, telefone);
    QFETCH(QStringList, fns);
    QFETCH(QStringList, tels);
    const QByteArray texto = Remenda_Cartao(Cartao_Do_Telefone, nome, telefone);
    const QStringList linhas = Linhas(texto);
    QStringList obtidos_fn, obtidos_tel, resto, resto_antes;
    // The depth rises before a line is sorted and falls after it, so the nested card's BEGIN and
    // END both count as depth 2 and end up in the rest.
    int profundidade = 0;
    for (const QString &l : linhas) {
        if (l == QLatin1String("BEGIN:VCARD"))
            ++profundidade;
        // The property name is found by cutting at the colon, then at the first semicolon, then
        // after the last dot: item1.TEL;TYPE=HOME:3333 gives item1.TEL and then TEL. N lines go in
        // no list.
        if (profundidade == 1 && l.startsWith(QLatin1String("FN:")))
            obtidos_fn << l;
        else if (profundidade == 1
            && l.section(u':', 0, 0).section(u';', 0, 0).section(u'.', -1) == QLatin1String("TEL"))
            obtidos_tel << l;
        else if (!l.startsWith(QLatin1String("N:")))
            resto << l;
        if (l == QLatin1String("END:VCARD"))
            --profundidade;
    }
    QCOMPARE(obtidos_fn, fns);
    QCOMPARE(obtidos_tel, tels);
    // Everything else, the nested card included, exactly as it was and in its order.
    profundidade = 0;
    for (const QString &l : Linhas(Cartao_Do_Telefone)) {
        if (l == QLatin1String("BEGIN:VCARD"))
            ++profundidade;
        const bool nosso = profundidade == 1
            && (l.startsWith(QLatin1String("FN:")) || l.startsWith(QLatin1String("N:"))
                || l.section(u':', 0, 0).section(u';', 0, 0).section(u'.', -1) == QLatin1String("TEL"));
        if (!nosso)
            resto_antes << l;
        if (l == QLatin1String("END:VCARD"))
            --profundidade;
    }
    QCOMPARE(resto, resto_antes);
    // Linhas removes the folds, so only this look at the raw bytes shows that the photo was not
    // folded anew.
    QVERIFY(texto.contains(
        "PHOTO;ENCODING=b;TYPE=JPEG:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2\r\n"
        " d3h5ejAxMjM0NTY3ODk=\r\n"));
    const Dados_Cartao lido = Le_Cartao(texto);
    QCOMPARE(lido.nome, nome);
    QCOMPARE(lido.telefone, telefone);
    QCOMPARE(lido.uid, QStringLiteral("abc-123"));
}

void Tst_Cartao::dobra_linhas_longas()
{
    // 201 characters of two bytes each make 402 bytes, so the name has to be folded several times.
    const QString nome = QStringLiteral("Ã") + QString(200, u'é');
    const QByteArray texto = Cria_Cartao("u", nome, "");
    for (const QByteArray &fisica : texto.split('\n')) {
        QVERIFY(fisica.size() <= 76); // 75 octets and the CR
        // A cut character decodes to the replacement character, which encodes to other bytes, so
        // the round trip would differ.
        QVERIFY(QString::fromUtf8(fisica).toUtf8() == fisica); // never cut inside a character
    }
    QCOMPARE(Le_Cartao(texto).nome, nome);
}

QTEST_GUILESS_MAIN(Tst_Cartao)
#include "tst_cartao.moc"
