/*
 * Tests the two sides of talking to a CardDAV server: turning an href into the name of a member of
 * the collection, and reading multistatus and error bodies. The rows of each _data slot are fed
 * one at a time to the slot of the same name, which calls the reader and compares the result. The
 * tests share no state, so they can run in any order. Input that cannot be accepted must come back
 * as an empty result or as an invalid one with a message.
 */
#include "carddav.h"

#include <QTest>

// What a server answers is hostile input: the multistatus reader and the confinement of hrefs to
// the address book's own collection.

class Tst_Carddav : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test and first calls the slot with the same name plus
    // _data, so the two names must be changed together.
    void membro_data();
    void membro();
    void multistatus();
    void multistatus_hostil_data();
    void multistatus_hostil();
    void erro_dav();
};

void Tst_Carddav::membro_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("membro"); // empty: refused

    QTest::newRow("caminho") << "/ana/agenda/a.vcf"
                             << "a.vcf";
    QTest::newRow("codificado") << "/ana/agenda/Jos%C3%A9%20S.vcf" << QStringLiteral("José S.vcf");
    QTest::newRow("URL inteira") << "http://127.0.0.1:5232/ana/agenda/b.vcf"
                                 << "b.vcf";
    // Host and port must both match those of the base URL; a path that would fit the collection
    // does not make up for either.
    QTest::newRow("outro servidor") << "http://127.0.0.2:5232/ana/agenda/b.vcf" << QString();
    QTest::newRow("outra porta") << "http://127.0.0.1:80/ana/agenda/b.vcf" << QString();
    // Nothing is left after the collection's own path, so there is no member to name.
    QTest::newRow("a própria coleção") << "/ana/agenda/" << QString();
    QTest::newRow("outra coleção") << "/bea/agenda/c.vcf" << QString();
    QTest::newRow("subpasta") << "/ana/agenda/x/c.vcf" << QString();
    // %2F decodes to a slash, which would make the name x/c.vcf, one level down; it is refused
    // like the plain subfolder above.
    QTest::newRow("barra codificada") << "/ana/agenda/x%2Fc.vcf" << QString();
    QTest::newRow("subida") << "/ana/agenda/../bea/c.vcf" << QString();
    // %2E%2E decodes to "..", so the check has to hold for the decoded name too.
    QTest::newRow("subida codificada") << "/ana/agenda/%2E%2E" << QString();
    QTest::newRow("relativo") << "c.vcf"
                              << "c.vcf";
    // /ana/agendaX begins with the same letters as /ana/agenda; only a comparison that includes
    // the closing slash tells them apart.
    QTest::newRow("prefixo sem barra") << "/ana/agendaX/c.vcf" << QString();
    QTest::newRow("controle") << "/ana/agenda/a%0Ab.vcf" << QString();
}

void Tst_Carddav::membro()
{
    QFETCH(QString, href);
    QFETCH(QString, membro);
    // A refusal is a nullopt and becomes an empty string here, which is what the refused rows
    // expect.
    const std::optional<QString> obtido = Membro_Da_Colecao(href, QUrl("http://127.0.0.1:5232/ana/agenda/"));
    QCOMPARE(obtido.value_or(QString()), membro);
}

void Tst_Carddav::multistatus()
{
    // &#13; is needed because an XML parser turns a literal CR LF into LF. The reference survives
    // as CR and the line break after it gives the LF.
    const QByteArray xml = R"(<?xml version="1.0"?>
<multistatus xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav">
 <response><href>/ana/agenda/a.vcf</href>
  <propstat><prop><getetag>"e1"</getetag><C:address-data>BEGIN:VCARD&#13;
FN:A &amp; B&#13;
END:VCARD&#13;
</C:address-data></prop><status>HTTP/1.1 200 OK</status></propstat>
  <propstat><prop><displayname/></prop><status>HTTP/1.1 404 Not Found</status></propstat>
 </response>
 <response><href>/ana/agenda/b.vcf</href><status>HTTP/1.1 404 Not Found</status></response>
 <response><href>/ana/</href><propstat><prop><resourcetype><collection/><C:addressbook/></resourcetype>
  <current-user-principal><href>/ana/</href></current-user-principal></prop>
  <status>HTTP/1.1 200 OK</status></propstat></response>
 <sync-token>http://x/ns/sync/42</sync-token>
</multistatus>)";
    const Multistatus ms = Le_Multistatus(xml);
    QVERIFY2(ms.valido, qPrintable(ms.erro));
    QCOMPARE(ms.respostas.size(), 3);
    QCOMPARE(ms.sync_token, QStringLiteral("http://x/ns/sync/42"));
    const Resposta_Dav &a = ms.respostas[0];
    QCOMPARE(a.href, QStringLiteral("/ana/agenda/a.vcf"));
    QCOMPARE(a.propriedades.value(Chave_Dav(Ns_Dav, "getetag")).texto, QStringLiteral("\"e1\""));
    QCOMPARE(a.propriedades.value(Chave_Dav(Ns_Carddav, "address-data")).texto,
        QStringLiteral("BEGIN:VCARD\r\nFN:A & B\r\nEND:VCARD\r\n"));
    // A property from a 404 propstat is kept with its own status, so a caller must look at the
    // status before using the value.
    QCOMPARE(a.propriedades.value(Chave_Dav(Ns_Dav, "displayname")).status, 404);
    QCOMPARE(ms.respostas[1].status, 404);
    const Propriedade_Dav tipo = ms.respostas[2].propriedades.value(Chave_Dav(Ns_Dav, "resourcetype"));
    QCOMPARE(
        tipo.filhos, (QStringList { Chave_Dav(Ns_Dav, "collection"), Chave_Dav(Ns_Carddav, "addressbook") }));
    // An href nested in a property belongs to that property's list.
    QCOMPARE(ms.respostas[2].propriedades.value(Chave_Dav(Ns_Dav, "current-user-principal")).hrefs,
        QStringList { "/ana/" });
}

void Tst_Carddav::multistatus_hostil_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("vazio") << QByteArray();
    QTest::newRow("não é XML") << QByteArray("HTTP/1.1 200 OK");
    QTest::newRow("outra raiz") << QByteArray(R"(<error xmlns="DAV:"/>)");
    QTest::newRow("sem namespace") << QByteArray("<multistatus><response/></multistatus>");
    QTest::newRow("cortado") << QByteArray(R"(<multistatus xmlns="DAV:"><response><href>/a)");
    // 100,000 elements opened and never closed: a reader that recursed at each level without a
    // bound would run out of stack.
    QTest::newRow("aninhado demais") << QByteArray(R"(<multistatus xmlns="DAV:">)")
            + QByteArray("<a>").repeated(100000);
    // Each entity is ten of the one before: a has 10 characters, b 100, and g 10 million, from
    // less than a kilobyte of XML.
    QTest::newRow("entidades em expansão")
        << QByteArray(R"(<?xml version="1.0"?><!DOCTYPE m [<!ENTITY a "aaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
<!ENTITY f "&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;"><!ENTITY g "&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;">]>
<multistatus xmlns="DAV:"><response><href>&g;</href></response></multistatus>)");
}

void Tst_Carddav::multistatus_hostil()
{
    QFETCH(QByteArray, xml);
    const Multistatus ms = Le_Multistatus(xml);
    QVERIFY(!ms.valido);
    QVERIFY(!ms.erro.isEmpty());
}

void Tst_Carddav::erro_dav()
{
    // The condition comes back as its local name, without the D: prefix.
    QCOMPARE(Le_Erro_Dav(R"(<?xml version="1.0"?><D:error xmlns:D="DAV:"><D:valid-sync-token/></D:error>)"),
        QStringList { "valid-sync-token" });
    QVERIFY(Le_Erro_Dav("<html>403</html>").isEmpty());
}

// Supplies a main with no GUI application, so no display is needed. The .moc must be included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(Tst_Carddav)
#include "tst_carddav.moc"
