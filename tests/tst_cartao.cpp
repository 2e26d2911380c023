/*
 * Tests the vCard reader, the writer of new cards and the patcher by feeding them literal cards
 * and comparing the lines that come out. Helpers split card text into unfolded or physical lines,
 * and two small functions run a card through the import path and the sync path so their results
 * can be compared field by field. Most of the data-driven tests pair a table of rows with a check
 * that writes or patches a card and then reads it back. One fixed instant is passed to each patch,
 * which makes the revision stamp predictable. The last test compares patch times for two card
 * sizes, so it depends on elapsed time as well as on content.
 */
#include "agenda_local.h"
#include "cartao.h"
#include "pagina.h"
#include "vcard.h"

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <limits>

// Cards as the sync reads and writes them: read as an import reads them, new ones in vCard 3.0,
// and changes patched into the server's own text without losing what Varnelo does not hold.

namespace
{

// The unfolded lines of a card.
QStringList Linhas(const QByteArray &texto)
{
    // A physical line starting with a space or tab is glued to the one before it, minus that one
    // character, so "PHOTO:AB" followed by " CD" becomes "PHOTO:ABCD". The isEmpty test keeps
    // last() from being called on an empty list when the text itself starts with a blank.
    QStringList linhas;
    for (const QString &fisica : QString::fromUtf8(texto).split(QStringLiteral("\r\n"))) {
        if ((fisica.startsWith(u' ') || fisica.startsWith(u'\t')) && !linhas.isEmpty())
            linhas.last() += fisica.mid(1);
        else if (!fisica.isEmpty())
            linhas << fisica;
    }
    return linhas;
}

// The physical lines, as they are, without their CR LF.
QList<QByteArray> Fisicas(const QByteArray &texto)
{
    // Splits on LF alone and strips at most one CR, so lines with either ending come out the same.
    // Folds are left in place: a continuation stays a separate entry with its leading space, which
    // lets a test notice a changed fold.
    QList<QByteArray> linhas = texto.split('\n');
    for (QByteArray &linha : linhas)
        if (linha.endsWith('\r'))
            linha.chop(1);
    // Drops the empty piece after the final line end, and blank lines with it, so a missing last
    // CR LF does not show up in this list and has to be checked on the raw bytes.
    linhas.removeAll(QByteArray());
    return linhas;
}

// The property's name of an unfolded line, without its group.
QString Nome_Da_Linha(const QString &linha)
{
    // The order of the cuts matters: value first, then parameters, then group, so a dot in a value
    // or parameter is never taken for a group separator. "item1.TEL;type=pref:111" goes to
    // "item1.TEL;type=pref", then "item1.TEL", then "TEL". Upper-casing lets callers compare
    // against one spelling.
    return linha.section(u':', 0, 0).section(u';', 0, 0).section(u'.', -1).toUpper();
}

// The expected REV strings in the tests below spell out this instant in UTC, so changing it means
// changing them too.
const QDateTime Agora(QDate(2027, 1, 3), QTime(23, 1, 26), Qt::UTC);

// What the phone book gets of a card, by each path: the import's (its reader, then the one
// decision, then the page's check) and the sync's (the card read, then the plan's check).
struct Leitura_Caminho {
    QString nome;
    QString telefone;
    bool simbolos = false;
    bool recusado = false;
};

// A card that does not give exactly one contact free of problems counts as refused, with name and
// phone left empty. A refusal row that expects a name or phone therefore also proves that the card
// got past this first step and was turned down by the page check.
Leitura_Caminho Pela_Importacao(const QByteArray &cartao)
{
    const Leitura_Contatos leitura = Le_Vcard(cartao);
    if (leitura.contatos.size() != 1 || !leitura.contatos.first().problema.isEmpty())
        return { {}, {}, false, true };
    const Contato_Decidido decidido = Decide_Contato(leitura.contatos.first());
    // The braces value-initialise the whole page, so the entry placed in slot 0 is the one thing
    // in it for the check to object to.
    Entradas entradas {};
    entradas[0] = { decidido.contato.nome, decidido.contato.telefone };
    return { decidido.contato.nome, decidido.contato.telefone, decidido.retirados.simbolos,
        Confere_Entradas(entradas).has_value() };
}

// Refusal has two sources here, a problem found while reading or a reason given for the resulting
// entry. Name and phone are returned in both cases, so they can still be compared with what the
// import path saw.
Leitura_Caminho Pela_Sincronia(const QByteArray &cartao)
{
    const Dados_Cartao dados = Le_Cartao(cartao);
    return { dados.nome, dados.telefone, dados.retirados.simbolos,
        !dados.problema.isEmpty() || Motivo_Recusa({ dados.nome, dados.telefone }).has_value() };
}

// Gathers what a careless patch would damage: a TEL tied by its group to a label, a folded binary
// value, escapes in a note, and a nested card whose FN must not be mistaken for the contact's own.
// The tests compare against these exact bytes, so an edit here has to be matched in the
// expectations.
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

// Qt Test runs the private slots in declaration order. A slot ending in _data is not a test by
// itself: it fills the table for the slot of the same name, which then runs once per row.
class Tst_Cartao : public QObject
{
    Q_OBJECT

private slots:
    void le_cartao();
    void cria_cartao();
    void remenda_data();
    void remenda();
    void dobra_linhas_longas();
    void le_como_a_importacao_data();
    void le_como_a_importacao();
    void remenda_versoes_data();
    void remenda_versoes();
    void remenda_telefones_data();
    void remenda_telefones();
    void remenda_sem_fim();
    void remenda_muitos_telefones();
    void grupos_data();
    void grupos();
    void limites();
};

// Two phones become one string joined by " / " in card order, and the grouped TEL counts like the
// plain one. The nested card's FN must not replace the outer name.
void Tst_Cartao::le_cartao()
{
    const Dados_Cartao dados = Le_Cartao(Cartao_Do_Telefone);
    QCOMPARE(dados.uid, QStringLiteral("abc-123"));
    QCOMPARE(dados.nome, QStringLiteral("Carla Dias"));
    QCOMPARE(dados.telefone, QStringLiteral("+55 11 9999-0000 / 3333"));
    // vCard 4.0 phones are URIs.
    const Dados_Cartao v4 = Le_Cartao("BEGIN:VCARD\r\nVERSION:4.0\r\nUID:x\r\nFN:Dora\r\n"
                                      "TEL;VALUE=uri;TYPE=cell:tel:+55-11-1234\r\nEND:VCARD\r\n");
    QCOMPARE(v4.telefone, QStringLiteral("+55-11-1234"));
}

// The phone text is split at its slashes and the empty piece between two of them yields no TEL, so
// four pieces give three lines. For N the last word becomes the family name: "José da Silva; Jr"
// gives "Jr" and "José da Silva;", whose semicolon is escaped so that it does not read as a field
// separator.
void Tst_Cartao::cria_cartao()
{
    const QByteArray texto = Cria_Cartao("u-1", QStringLiteral("José da Silva; Jr"), "1111 / 2222 /  / 3333");
    QVERIFY(texto.endsWith("END:VCARD\r\n"));
    // Equal counts of LF and CR LF mean no LF stands without its CR.
    QVERIFY(!texto.contains("\n\n") && texto.count('\n') == texto.count("\r\n"));
    QCOMPARE(Linhas(texto),
        (QStringList { "BEGIN:VCARD", "VERSION:3.0", "UID:u-1", QStringLiteral("FN:José da Silva\\; Jr"),
            QStringLiteral("N:Jr;José da Silva\\;;;;"), "TEL:1111", "TEL:2222", "TEL:3333", "END:VCARD" }));
    // UTF-8, not Windows-1252.
    QVERIFY(texto.contains("Jos\xc3\xa9"));
    const Dados_Cartao lido = Le_Cartao(texto);
    QCOMPARE(lido.nome, QStringLiteral("José da Silva; Jr"));
    QCOMPARE(lido.telefone, QStringLiteral("1111 / 2222 / 3333"));
}

// The columns fns and tels hold the FN and TEL lines expected in the outer card, in order and with
// their parameters, so a row fails if a type or a group is lost even when the number is right.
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
    // Asking for "3333" alone shows that phones are matched by number and not by position: the
    // second TEL survives with its group and type, rather than the first being rewritten to 3333.
    QTest::newRow("um telefone sai, o outro fica com seu tipo")
        << "Carla Dias"
        << "3333" << QStringList { "FN:Carla Dias" } << QStringList { "item1.TEL;TYPE=HOME:3333" };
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
    // The same source card is patched for each row, so whatever differs in the output comes from
    // the name and phones requested.
    const QByteArray texto = Remenda_Cartao(Cartao_Do_Telefone, nome, telefone, Agora);
    const QStringList linhas = Linhas(texto);
    QStringList obtidos_fn, obtidos_tel, resto, resto_antes;
    // Depth goes up before a line is sorted and down after it, so the BEGIN and END lines of the
    // nested card count as depth 2 along with its contents. "FN:Aninhado" thus lands in resto and
    // not among the contact's names.
    int profundidade = 0;
    for (const QString &l : linhas) {
        if (l == QLatin1String("BEGIN:VCARD"))
            ++profundidade;
        if (profundidade == 1 && l.startsWith(QLatin1String("FN:")))
            obtidos_fn << l;
        else if (profundidade == 1
            && l.section(u':', 0, 0).section(u';', 0, 0).section(u'.', -1) == QLatin1String("TEL"))
            obtidos_tel << l;
        else if (!l.startsWith(QLatin1String("N:")) && !l.startsWith(QLatin1String("REV:")))
            resto << l;
        if (l == QLatin1String("END:VCARD"))
            --profundidade;
    }
    // Both comparisons are sensitive to order, so a TEL moved to another place among the TELs
    // fails as well.
    QCOMPARE(obtidos_fn, fns);
    QCOMPARE(obtidos_tel, tels);
    // A card changed says when; one left as it was is not touched at all.
    const bool mudou
        = nome != QLatin1String("Carla Dias") || telefone != QLatin1String("+55 11 9999-0000 / 3333");
    QCOMPARE(linhas.contains(QStringLiteral("REV:2027-01-03T23:01:26Z")), mudou);
    if (!mudou)
        QCOMPARE(texto, Cartao_Do_Telefone);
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
    // The line lists were unfolded, which hides where a fold falls. This looks at the raw bytes to
    // show that the photo was not refolded.
    QVERIFY(texto.contains(
        "PHOTO;ENCODING=b;TYPE=JPEG:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2\r\n"
        " d3h5ejAxMjM0NTY3ODk=\r\n"));
    const Dados_Cartao lido = Le_Cartao(texto);
    QCOMPARE(lido.nome, nome);
    QCOMPARE(lido.telefone, telefone);
    QCOMPARE(lido.uid, QStringLiteral("abc-123"));
}

// The name takes 402 octets in UTF-8, two for each of its 201 letters, so neither FN nor N can fit
// on one physical line.
void Tst_Cartao::dobra_linhas_longas()
{
    const QString nome = QStringLiteral("Ã") + QString(200, u'é');
    const QByteArray texto = Cria_Cartao("u", nome, "");
    for (const QByteArray &fisica : texto.split('\n')) {
        QVERIFY(fisica.size() <= 76); // 75 octets and the CR
        // Decoding half a character gives a replacement character, which encodes back to different
        // bytes, so a fold inside a letter breaks this equality.
        QVERIFY(QString::fromUtf8(fisica).toUtf8() == fisica); // never cut inside a character
    }
    QCOMPARE(Le_Cartao(texto).nome, nome);
}

// One card, both paths: a file's import and a server's card must give the phone book the same
// entry, and the two writers (the export's and the sync's) write it the same way.
void Tst_Cartao::le_como_a_importacao_data()
{
    // The column propriedades holds just the lines between BEGIN and END, which the test adds
    // itself. A row expected to be refused leaves linha_n empty, because the test stops before
    // writing such an entry.
    QTest::addColumn<QByteArray>("propriedades");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("telefone");
    QTest::addColumn<bool>("simbolos");
    QTest::addColumn<bool>("recusado");
    QTest::addColumn<QByteArray>("linha_n");

    QTest::newRow("o preferido primeiro") << QByteArray("FN:Rui\r\nTEL:111\r\nTEL;TYPE=pref:222\r\n") << "Rui"
                                          << "222 / 111" << false << false << QByteArray("N:;Rui;;;");
    QTest::newRow("PREF=1 da 4.0") << QByteArray("VERSION:4.0\r\nFN:Rui\r\nTEL:111\r\nTEL;PREF=1:222\r\n")
                                   << "Rui"
                                   << "222 / 111" << false << false << QByteArray("N:;Rui;;;");
    // A real line break, which a page cannot hold: refused on both paths.
    QTest::newRow("\\n escapado no telefone") << QByteArray("FN:Rui\r\nTEL:11\\n22\r\n") << "Rui"
                                              << "11\n22" << false << true << QByteArray();
    QTest::newRow("quoted-printable da 2.1")
        << QByteArray("VERSION:2.1\r\nFN:Rui\r\nTEL;ENCODING=QUOTED-PRINTABLE:=31=32\r\n") << "Rui"
        << "12" << false << false << QByteArray("N:;Rui;;;");
    // Paired with the next row: the "tel:" prefix is removed when VALUE=uri declares the value a
    // URI, and is otherwise kept as part of the text.
    QTest::newRow("tel: sem VALUE=uri é texto") << QByteArray("FN:Rui\r\nTEL:tel:123\r\n") << "Rui"
                                                << "tel:123" << false << false << QByteArray("N:;Rui;;;");
    QTest::newRow("tel: com VALUE=uri")
        << QByteArray("VERSION:4.0\r\nFN:Rui\r\nTEL;VALUE=uri:tel:+55-11-1234\r\n") << "Rui"
        << "+55-11-1234" << false << false << QByteArray("N:;Rui;;;");
    QTest::newRow("escape desconhecido fica") << QByteArray("FN:Rui\r\nTEL:a\\x\r\n") << "Rui"
                                              << "a\\x" << false << false << QByteArray("N:;Rui;;;");
    // The space before the symbol goes too, so the name is "Ana" without a trailing blank, and
    // simbolos records that something was taken out.
    QTest::newRow("símbolo retirado do nome") << QStringLiteral("FN:Ana 😀\r\nTEL:1\r\n").toUtf8() << "Ana"
                                              << "1" << true << false << QByteArray("N:;Ana;;;");
    QTest::newRow("um nome de uma palavra é o nome próprio")
        << QByteArray("FN:Marta\r\n") << "Marta" << QString() << false << false << QByteArray("N:;Marta;;;");
    // With no FN the name is put together from N, given name first. The repeated TEL:1 also shows
    // that equal phones collapse into one.
    QTest::newRow("sobrenome é a última palavra")
        << QByteArray("N:Dias;Carla;;;\r\nTEL:1\r\nTEL:1\r\n") << "Carla Dias"
        << "1" << false << false << QByteArray("N:Dias;Carla;;;");
    // Control characters vanish without setting simbolos, unlike the symbol above.
    QTest::newRow("controles retirados") << QByteArray("FN:Ru\x01i\r\nTEL:1\x02 2\r\n") << "Rui"
                                         << "1 2" << false << false << QByteArray("N:;Rui;;;");
    // The letter is neither dropped nor replaced: the name comes back whole and the entry is
    // refused instead.
    QTest::newRow("letra que a página não guarda")
        << QStringLiteral("FN:Łukasz\r\n").toUtf8() << QStringLiteral("Łukasz") << QString() << false << true
        << QByteArray();
}

void Tst_Cartao::le_como_a_importacao()
{
    QFETCH(QByteArray, propriedades);
    QFETCH(QString, nome);
    QFETCH(QString, telefone);
    QFETCH(bool, simbolos);
    QFETCH(bool, recusado);
    QFETCH(QByteArray, linha_n);
    const QByteArray cartao = "BEGIN:VCARD\r\n" + propriedades + "END:VCARD\r\n";
    // The label travels with each result so that a failure message says which of the two paths
    // disagreed with the row.
    for (const auto &[caminho, leitura] : { std::pair { "importação", Pela_Importacao(cartao) },
             std::pair { "sincronia", Pela_Sincronia(cartao) } }) {
        QVERIFY2(leitura.nome == nome, caminho);
        QVERIFY2(leitura.telefone == telefone, caminho);
        QVERIFY2(leitura.simbolos == simbolos, caminho);
        QVERIFY2(leitura.recusado == recusado, caminho);
    }
    // A refused entry has nothing to write, and its name and phone would not be a valid input for
    // the two writers compared below.
    if (recusado)
        return;
    // The export's card and the sync's new card: the same FN, N and TELs, and both read back.
    const QByteArray exportado = Formata_Vcard({ { { nome, telefone }, u'A', 1, 1 } });
    // The fixed UID is needed because the sync's card carries one and the export's does not. That
    // line is removed from the list below before the two are compared.
    const QByteArray novo = Cria_Cartao(QStringLiteral("u-1"), nome, telefone);
    QStringList do_export = Linhas(exportado), do_novo = Linhas(novo);
    do_novo.removeAll(QStringLiteral("UID:u-1"));
    // The file's card says where the entry was kept, for an import back; the server's does not.
    QCOMPARE(do_export.removeAll(QStringLiteral("X-VARNELO-POSICAO:A;1;1")), 1);
    // Compares whole lists, so both writers must agree on the order of the lines as well as on
    // their content.
    QCOMPARE(do_novo, do_export);
    QVERIFY(do_export.contains(QString::fromUtf8(linha_n)));
    // Reading both texts through the sync path shows that each writer's escaping is undone by the
    // same reader.
    for (const QByteArray &escrito : { exportado, novo }) {
        const Leitura_Caminho relido = Pela_Sincronia(escrito);
        QCOMPARE(relido.nome, nome);
        QCOMPARE(relido.telefone, telefone);
    }
}

// A patch keeps the card's version and every line it does not own, byte for byte, and writes
// what it owns in that version's form.
void Tst_Cartao::remenda_versoes_data()
{
    QTest::addColumn<QByteArray>("cartao");
    QTest::addColumn<QByteArray>("rev");

    // The note ends its first physical line with "=", the quoted-printable soft break, so "dois"
    // continues it without a leading space. A patcher that looked only for folds would take it for
    // a property of its own.
    QTest::newRow("2.1") << QByteArray(
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Dias;"
        "Jo=C3=A3o;;;\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jo=C3=A3o Dias\r\n"
        "TEL;CELL;PREF:111\r\nTEL;HOME:222\r\nNOTE;ENCODING=QUOTED-PRINTABLE:um=0D=0A=\r\n"
        "dois\r\nX-IRMC-LUID:0002\r\nEND:VCARD\r\n")
                         << QByteArray("REV:2027-01-03T23:01:26Z");
    QTest::newRow("3.0") << QByteArray(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Apple Inc.//iPhone OS 17.2//EN\r\n"
        "N:Dias;João;;;\r\nFN:João Dias\r\nitem1.TEL;type=pref:111\r\n"
        "item1.X-ABLabel:_$!<Mobile>!$_\r\nTEL;TYPE=HOME:222\r\nREV:2020-01-01T00:00:00Z\r\n"
        "X-ABADR:br\r\nEND:VCARD\r\n")
                         << QByteArray("REV:2027-01-03T23:01:26Z");
    // This row expects the basic date form without dashes or colons, where the 2.1 and 3.0 rows
    // expect the extended form. Its phones are URIs, and one has a quoted TYPE with a comma
    // inside.
    QTest::newRow("4.0") << QByteArray(
        "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:individual\r\nFN:João Dias\r\nN:Dias;João;;;\r\n"
        "TEL;VALUE=uri;PREF=1;TYPE=\"cell,voice\":tel:111\r\nTEL;VALUE=uri;TYPE=home:tel:222\r\n"
        "ANNIVERSARY:20100102\r\nREV:20200101T000000Z\r\nEND:VCARD\r\n")
                         << QByteArray("REV:20270103T230126Z");
}

// The three cards differ in version and encoding but read as the same name and phones, so one
// request serves them all: the name changes, 111 stays and 333 takes the place of 222.
void Tst_Cartao::remenda_versoes()
{
    QFETCH(QByteArray, cartao);
    QFETCH(QByteArray, rev);
    QCOMPARE(Le_Cartao(cartao).nome, QStringLiteral("João Dias"));
    QCOMPARE(Le_Cartao(cartao).telefone, QStringLiteral("111 / 222"));
    const QByteArray remendado = Remenda_Cartao(cartao, QStringLiteral("João Dias Melo"), "111 / 333", Agora);
    const Dados_Cartao lido = Le_Cartao(remendado);
    QCOMPARE(lido.nome, QStringLiteral("João Dias Melo"));
    QCOMPARE(lido.telefone, QStringLiteral("111 / 333"));
    // Works on physical lines, so the fold or soft break of a foreign property is compared too.
    // The names must stay short for this: a folded FN would leave a continuation starting with a
    // space, which would be counted as a foreign line.
    QList<QByteArray> outras, outras_antes;
    for (const QByteArray &linha : Fisicas(cartao))
        if (!QList<QString> { "FN", "N", "TEL", "REV" }.contains(Nome_Da_Linha(QString::fromUtf8(linha))))
            outras_antes << linha;
    QList<QByteArray> tels;
    for (const QByteArray &linha : Fisicas(remendado)) {
        const QString nome = Nome_Da_Linha(QString::fromUtf8(linha));
        if (nome == QLatin1String("TEL"))
            tels << linha;
        else if (nome == QLatin1String("REV"))
            QCOMPARE(linha, rev);
        else if (nome != QLatin1String("FN") && nome != QLatin1String("N"))
            outras << linha;
    }
    // VERSION among them: a 2.1 card stays 2.1, a 4.0 card 4.0.
    QCOMPARE(outras, outras_antes);
    // The phone that stayed keeps its line; the one changed in its place keeps its type.
    QCOMPARE(tels.size(), 2);
    // Finding the whole line in the source card proves that its parameters, group and spelling are
    // untouched, not just its number.
    QVERIFY(cartao.contains(tels[0] + "\r\n"));
    // Upper-casing accepts both "HOME" and "home", and the ending ":333" fits a plain value as
    // well as "tel:333".
    QVERIFY2(tels[1].toUpper().contains("HOME") && tels[1].endsWith(":333"), tels[1]);
}

// Which TELs a patch writes for the phones asked, over a card whose first phone is the
// preferred one though it comes second.
void Tst_Cartao::remenda_telefones_data()
{
    QTest::addColumn<QString>("telefone");
    QTest::addColumn<QList<QByteArray>>("tels");

    QTest::newRow("nada muda") << "222 / 111"
                               << QList<QByteArray> { "TEL;TYPE=WORK:111", "TEL;TYPE=CELL,pref:222" };
    QTest::newRow("um novo vai ao fim")
        << "222 / 111 / 333"
        << QList<QByteArray> { "TEL;TYPE=WORK:111", "TEL;TYPE=CELL,pref:222", "TEL:333" };
    // 111 finds its own TEL first. The 222 line is then left without a phone and 444 without a
    // line, so 444 goes there and inherits CELL and pref, which also keeps it first when read.
    QTest::newRow("o preferido muda de número e de tipo não")
        << "444 / 111" << QList<QByteArray> { "TEL;TYPE=WORK:111", "TEL;TYPE=CELL,pref:444" };
    // The lines stay where they are. Removing pref from the second is enough to make 111 read
    // first, since no TEL is preferred any more and file order decides.
    QTest::newRow("outro primeiro: a preferência sai do segundo")
        << "111 / 222" << QList<QByteArray> { "TEL;TYPE=WORK:111", "TEL;TYPE=CELL:222" };
    QTest::newRow("um sai") << "111" << QList<QByteArray> { "TEL;TYPE=WORK:111" };
    // The new phone takes over the WORK line and is escaped on the way: 1\2,3;4 is written as
    // 1\\2\,3\;4. Without that, reading it back would not return the same text.
    QTest::newRow("barra invertida, vírgula e ponto e vírgula")
        << "222 / 1\\2,3;4" << QList<QByteArray> { "TEL;TYPE=WORK:1\\\\2\\,3\\;4", "TEL;TYPE=CELL,pref:222" };
}

void Tst_Cartao::remenda_telefones()
{
    QFETCH(QString, telefone);
    QFETCH(QList<QByteArray>, tels);
    const QByteArray cartao = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rui\r\nTEL;TYPE=WORK:111\r\nEMAIL:r@x\r\n"
                              "TEL;TYPE=CELL,pref:222\r\nEND:VCARD\r\n";
    const QByteArray remendado = Remenda_Cartao(cartao, QStringLiteral("Rui"), telefone, Agora);
    QList<QByteArray> obtidos;
    for (const QByteArray &linha : Fisicas(remendado))
        if (linha.startsWith("TEL"))
            obtidos << linha;
    // The lines are checked in file order, while the next comparison checks the order a reader
    // gets. The two differ when the preferred TEL is not the first one.
    QCOMPARE(obtidos, tels);
    QCOMPARE(Le_Cartao(remendado).telefone, telefone);
    QVERIFY(remendado.contains("EMAIL:r@x\r\n"));
}

// A card cut short: no END:VCARD, no line end after its last line.
void Tst_Cartao::remenda_sem_fim()
{
    // The patch must close the last line with CR LF but adds no END:VCARD. The new REV comes right
    // after VERSION, and phone 2 reuses the line of 1 with its type.
    const QByteArray cartao = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rui\r\nTEL;TYPE=CELL:1\r\nEMAIL:r@x";
    const QByteArray remendado = Remenda_Cartao(cartao, QStringLiteral("Rui"), "2", Agora);
    QCOMPARE(Fisicas(remendado),
        (QList<QByteArray> { "BEGIN:VCARD", "VERSION:3.0", "REV:2027-01-03T23:01:26Z", "FN:Rui",
            "TEL;TYPE=CELL:2", "EMAIL:r@x" }));
    QVERIFY(remendado.endsWith("\r\n"));
}

void Tst_Cartao::grupos_data()
{
    QTest::addColumn<QByteArray>("propriedades");
    QTest::addColumn<bool>("grupo");

    QTest::newRow("KIND:group da 4.0") << QByteArray("VERSION:4.0\r\nKIND:group\r\nFN:Trabalho\r\n"
                                                     "MEMBER:urn:uuid:1\r\n")
                                       << true;
    // The value is written "Group" with a capital, so the comparison behind it must not depend on
    // case.
    QTest::newRow("o da Apple na 3.0")
        << QByteArray("VERSION:3.0\r\nX-ADDRESSBOOKSERVER-KIND:Group\r\n"
                      "FN:Grupo Amigos\r\nX-ADDRESSBOOKSERVER-MEMBER:urn:uuid:1\r\n")
        << true;
    QTest::newRow("KIND:individual") << QByteArray("VERSION:4.0\r\nKIND:individual\r\nFN:Ana\r\n") << false;
    QTest::newRow("sem KIND") << QByteArray("FN:Ana\r\n") << false;
    // KIND:group sits in the card nested under AGENT. It describes that card, so the outer one
    // must still read as a person.
    QTest::newRow("o cartão do agente é outro")
        << QByteArray("VERSION:2.1\r\nFN:Ana\r\nAGENT:\r\nBEGIN:VCARD\r\nKIND:group\r\nEND:VCARD\r\n")
        << false;
}

// The group question can be asked directly or read from the parsed card, and both answers have to
// agree for each row.
void Tst_Cartao::grupos()
{
    QFETCH(QByteArray, propriedades);
    QFETCH(bool, grupo);
    const QByteArray cartao = "BEGIN:VCARD\r\n" + propriedades + "END:VCARD\r\n";
    QCOMPARE(E_Cartao_De_Grupo(cartao), grupo);
    QCOMPARE(Le_Cartao(cartao).grupo, grupo);
}

// What we send stays within what we accept back: the longest name passes, one more does not.
void Tst_Cartao::limites()
{
    // Replacing the first letter with "A" gives a name of exactly the limit, while putting "A" in
    // front of the full string gives one more. The two calls therefore test both sides of the
    // boundary.
    const QString maior(Tamanho_Maximo_Valor_Cartao, u'a');
    QVERIFY(!Motivo_Fora_Dos_Limites(Cria_Cartao("u", QStringLiteral("A") + maior.sliced(1), "1")));
    const std::optional<QString> nome
        = Motivo_Fora_Dos_Limites(Cria_Cartao("u", QStringLiteral("A") + maior, "1"));
    QVERIFY(nome && nome->contains(QLatin1String("nome")));
    // Here the limit is reached through a patch rather than a new card, with a single phone one
    // character too long. The reason must mention the phone and not the name.
    const std::optional<QString> telefone = Motivo_Fora_Dos_Limites(
        Remenda_Cartao(Cartao_Do_Telefone, QStringLiteral("Carla Dias"), maior + u'1', Agora));
    QVERIFY(telefone && telefone->contains(QLatin1String("telefone")));
    // The check on the entry must give the very same reason as the check on the written card, so
    // an overlong name is reported alike before and after writing.
    QCOMPARE(Motivo_Recusa({ QStringLiteral("A") + maior, {} }), nome);
}

// A card of thousands of TELs given back in the other order: each phone finds its own TEL, and
// four times the TELs take about four times as long (4.6 measured), not sixteen (13 when each
// phone and each line searched every TEL).
void Tst_Cartao::remenda_muitos_telefones()
{
    // Numbers start at 1000000, so for the sizes used here they all have seven digits and differ
    // from one another. The list passed in is emptied and refilled to match the card.
    const auto cartao_de = [](int quantos, QStringList &numeros) {
        QByteArray texto = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rui\r\n";
        numeros.clear();
        for (int i = 0; i < quantos; ++i) {
            numeros << QString::number(1000000 + i);
            texto += "TEL;TYPE=CELL:" + numeros.last().toLatin1() + "\r\n";
        }
        return texto + "END:VCARD\r\n";
    };
    // Returns the shortest of three runs in nanoseconds, which dampens interruptions by other
    // processes, or -1 as soon as one patched card is wrong. Only the patch lies between start and
    // reading; the checks are not timed.
    const auto mede = [&](int quantos) {
        QStringList numeros;
        const QByteArray cartao = cartao_de(quantos, numeros);
        std::reverse(numeros.begin(), numeros.end());
        const QString pedido = numeros.join(QStringLiteral(" / "));
        qint64 melhor = std::numeric_limits<qint64>::max();
        for (int vez = 0; vez < 3; ++vez) {
            QElapsedTimer relogio;
            relogio.start();
            const QByteArray remendado = Remenda_Cartao(cartao, QStringLiteral("Rui"), pedido, Agora);
            melhor = std::min(melhor, relogio.nsecsElapsed());
            const QStringList linhas = Linhas(remendado);
            // After the reversal the first number is the one that was last in the card. Its line
            // must occur exactly once with its type intact, and reading the card must return all
            // the numbers in the order requested.
            if (linhas.count(QStringLiteral("TEL;TYPE=CELL:") + numeros.first()) != 1
                || Le_Cartao(remendado).telefone != pedido)
                return qint64(-1);
        }
        return melhor;
    };
    const qint64 menor = mede(4000), maior = mede(16000);
    // Must come before the ratio: with -1 for the larger card the comparison below could pass
    // although the patch was wrong.
    QVERIFY2(menor > 0 && maior > 0, "o cartão remendado não guarda cada TEL");
    // The bound of 8 lies between the factor 4 of linear growth and the 16 of quadratic growth. If
    // 4000 TELs take 10 ms, 16000 must take less than 80 ms. Dividing by 1e6 turns nanoseconds
    // into the milliseconds shown.
    QVERIFY2(maior < 8 * menor,
        qPrintable(QStringLiteral("4000 TELs: %1 ms, 16000: %2 ms").arg(menor / 1e6).arg(maior / 1e6)));
}

// Runs the tests with a core application and no GUI, so no display is needed. The moc file
// included after it is required because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(Tst_Cartao)
#include "tst_cartao.moc"
