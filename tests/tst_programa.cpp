#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The built program itself, run from a folder of its own: the store goes beside the
// executable, and closing the splash at its tick must not end the program.
class tst_Programa : public QObject
{
    Q_OBJECT

private slots:
    void segue_aberto_apos_o_splash_data();
    void segue_aberto_apos_o_splash();
};

namespace
{

// Relative names of the page files under `dat` and a hash of all their bytes, in name order.
QPair<QStringList, QByteArray> Paginas(const QString &dat)
{
    QStringList nomes;
    QDirIterator it(dat, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        nomes << QDir(dat).relativeFilePath(it.next());
    nomes.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &nome : nomes) {
        QFile arquivo(QDir(dat).filePath(nome));
        if (arquivo.open(QIODevice::ReadOnly))
            hash.addData(arquivo.readAll());
    }
    return { nomes, hash.result() };
}

} // namespace

void tst_Programa::segue_aberto_apos_o_splash_data()
{
    QTest::addColumn<bool>("loja_existente");
    QTest::newRow("primeira vez") << false;
    QTest::newRow("loja existente") << true;
}

void tst_Programa::segue_aberto_apos_o_splash()
{
    QFETCH(bool, loja_existente);
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString programa = pasta.filePath(QStringLiteral("varnelo"));
    QVERIFY(QFile::copy(QStringLiteral(VARNELO_PROGRAMA), programa));
    const QString dat = pasta.filePath(QStringLiteral("Dat"));

    QPair<QStringList, QByteArray> antes;
    if (loja_existente) {
        // The first run makes the store; a page with an entry must survive the second.
        QProcess primeira;
        primeira.start(programa, {});
        QVERIFY(primeira.waitForStarted());
        // The store appears whole, in one rename, once it is made.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(dat).filePath(QStringLiteral("Y/10.dat"))), 30000);
        primeira.kill();
        primeira.waitForFinished();
        QFile pagina(QDir(dat).filePath(QStringLiteral("B/2.dat")));
        QVERIFY(pagina.open(QIODevice::WriteOnly | QIODevice::Truncate));
        pagina.write("{ P\xE1gina 2 }\r\nNome5=Bia\r\nTelefone5=555\r\n");
        pagina.close();
        antes = Paginas(dat);
    }

    QProcess processo;
    processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    processo.start(programa, {});
    QVERIFY(processo.waitForStarted());
    // Past the splash's second and the hand-over to the phone book.
    QVERIFY2(!processo.waitForFinished(2500), "the program ended on its own");
    QCOMPARE(processo.state(), QProcess::Running);

    // On a cold machine the first start may still be making the store; it appears whole, in
    // one rename, so waiting for it sets no margin on how long that takes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(dat).filePath(QStringLiteral("Y/10.dat"))), 30000);
    QCOMPARE(processo.state(), QProcess::Running);
    const QPair<QStringList, QByteArray> depois = Paginas(dat);
    QCOMPARE(depois.first.size(), 250);
    QVERIFY(depois.first.contains(QStringLiteral("A/1.dat")));
    QVERIFY(depois.first.contains(QStringLiteral("Y/10.dat")));
    QVERIFY(!QDir(dat).exists(QStringLiteral("K")));
    if (loja_existente)
        QCOMPARE(depois, antes);

    processo.kill();
    QVERIFY(processo.waitForFinished());
}

QTEST_GUILESS_MAIN(tst_Programa)
#include "tst_programa.moc"
