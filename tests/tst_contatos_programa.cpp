#include "apoio/sanitizadores.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// --exportar and --importar through the built program, each copy in a folder of its own
// (the store goes beside the executable), with no window.
class tst_Contatos_Programa : public QObject
{
    Q_OBJECT

private slots:
    void opcoes_data();
    void opcoes();
    void ida_e_volta_entre_duas_copias();
    void recusa_com_a_agenda_aberta();
    void pasta_de_nome_qualquer_data();
    void pasta_de_nome_qualquer();
    void nome_de_arquivo_em_bytes();
    void memoria_que_acaba();
    void exportacoes_mortas_nao_deixam_temporarios();
};

namespace
{

// A status of -1 with both texts empty is what Roda returns for a run that didn't start, crashed
// or overran its time, so it can't pass for an exit status the tests expect.
struct Resposta {
    int status = -1;
    QString saida;
    QString erros;
};

// A copy of the program in a new folder.
class Copia
{
public:
    Copia()
    {
        programa = pasta.filePath(QStringLiteral("varnelo"));
        // A constructor can't report a failed QVERIFY to the test, so the outcome is kept in
        // valida, which the test must check before it runs anything.
        valida = pasta.isValid() && QFile::copy(QStringLiteral(VARNELO_PROGRAMA), programa);
    }

    Resposta Roda(const QStringList &argumentos) const
    {
        QProcess processo;
        // Relative file arguments resolve against this folder, so what a run writes under a bare
        // name lands in the copy's own folder.
        processo.setWorkingDirectory(pasta.path());
        processo.start(programa, argumentos);
        Resposta resposta;
        // waitForFinished is also false when the program never started. On a timeout the QProcess
        // destructor kills the child as this function returns.
        if (!processo.waitForFinished(30000) || processo.exitStatus() != QProcess::NormalExit)
            return resposta;
        resposta.status = processo.exitCode();
        resposta.saida = QString::fromUtf8(processo.readAllStandardOutput());
        resposta.erros = QString::fromUtf8(processo.readAllStandardError());
        return resposta;
    }

    QString Caminho(const QString &nome) const { return pasta.filePath(nome); }

    // Names and bytes of every page file, in name order.
    QByteArray Paginas() const
    {
        const QString dat = Caminho(QStringLiteral("Dat"));
        QStringList nomes;
        QDirIterator it(dat, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            nomes << QDir(dat).relativeFilePath(it.next());
        // QDirIterator promises no order, and the digest depends on it, so the names are sorted
        // first.
        nomes.sort();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &nome : nomes) {
            QFile arquivo(QDir(dat).filePath(nome));
            // The name goes in as well as the content, so the same bytes filed under another page
            // give another digest.
            hash.addData(nome.toUtf8());
            if (arquivo.open(QIODevice::ReadOnly))
                hash.addData(arquivo.readAll());
        }
        // The count comes first in clear text, so a test can check it alone, as with "250 ". With
        // no Dat folder the result starts with "0 ".
        return QByteArray::number(nomes.size()) + ' ' + hash.result().toHex();
    }

    // Owns the folder and deletes it with all its contents when the Copia goes, so a child must be
    // finished before then.
    QTemporaryDir pasta;
    QString programa;
    bool valida = false;
};

QByteArray Le_Bytes(const QString &caminho)
{
    // The marker keeps a file that can't be opened apart from an empty one when a comparison
    // fails.
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray("<ausente>");
}

// Files named by bytes, not always UTF-8, which QFile cannot name.
QByteArray Le_Nativo(const QByteArray &caminho)
{
    const int fd = ::open(caminho.constData(), O_RDONLY);
    if (fd < 0)
        return "<ausente>";
    QByteArray bytes;
    char bloco[4096];
    // Reads up to 4096 bytes a turn until read gives 0 at the end of the file, or a negative value
    // on an error.
    for (ssize_t n; (n = ::read(fd, bloco, sizeof bloco)) > 0;)
        bytes.append(bloco, n);
    ::close(fd);
    return bytes;
}

bool Escreve_Nativo(const QByteArray &caminho, const QByteArray &bytes)
{
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A short write counts as a failure. If open failed, fd is -1, the write is skipped and
    // close(-1) fails too, so the result is false.
    const bool escrito = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && escrito;
}

// The tests count on this file holding two cards, one filed under D and one under M.
const QString Fixture_Iphone = QStringLiteral(DADOS_CONTATOS "/iphone_30.vcf");

} // namespace

void tst_Contatos_Programa::opcoes_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("saida");
    QTest::addColumn<QString>("erros");

    QTest::newRow("a ajuda cita as duas")
        << QStringList { QStringLiteral("--help") } << 0
        << QStringLiteral("  --exportar ARQUIVO      Grava todos os contatos em ARQUIVO") << QString();
    QTest::newRow("exportar sem arquivo") << QStringList { QStringLiteral("--exportar") } << 2 << QString()
                                          << QStringLiteral("varnelo: falta o valor de --exportar");
    QTest::newRow("importar de extensão errada")
        << QStringList { QStringLiteral("--importar"), QStringLiteral("lista.txt") } << 1 << QString()
        << QStringLiteral("varnelo: O arquivo lista.txt deve ter a extensão .vcf (vCard) ou .csv.");
    QTest::newRow("as duas de uma vez")
        << QStringList { QStringLiteral("--exportar=a.vcf"), QStringLiteral("--importar=b.vcf") } << 2
        << QString() << QStringLiteral("use uma opção de cada vez (--exportar, --importar)");
}

// None of these leaves a store behind.
void tst_Contatos_Programa::opcoes()
{
    QFETCH(QStringList, argumentos);
    QFETCH(int, status);
    QFETCH(QString, saida);
    QFETCH(QString, erros);
    const Copia copia;
    QVERIFY(copia.valida);
    const Resposta resposta = copia.Roda(argumentos);
    QCOMPARE(resposta.status, status);
    // An empty saida matches whatever was printed, since every string contains the empty one. An
    // empty erros is stricter: it demands that nothing was written to the error stream.
    QVERIFY2(resposta.saida.contains(saida), qPrintable(resposta.saida));
    QVERIFY2(erros.isEmpty() ? resposta.erros.isEmpty() : resposta.erros.contains(erros),
        qPrintable(resposta.erros));
    QVERIFY(!QFileInfo::exists(copia.Caminho(QStringLiteral("Dat"))));
}

// A phone's cards into one copy, its CSV into another, and both export the same cards.
void tst_Contatos_Programa::ida_e_volta_entre_duas_copias()
{
    const Copia primeira;
    QVERIFY(primeira.valida);
    Resposta resposta = primeira.Roda({ QStringLiteral("--importar"), Fixture_Iphone });
    // The error text is compared before the status, so a failed run shows its own message in the
    // report.
    QCOMPARE(resposta.erros, QString());
    QCOMPARE(resposta.saida, QStringLiteral("2 importados, 0 já existentes, 0 não importados\n"));
    QCOMPARE(resposta.status, 0);
    QVERIFY(primeira.Paginas().startsWith("250 "));

    // Importing the same cards again must recognise both and add neither.
    resposta = primeira.Roda({ QStringLiteral("--importar"), Fixture_Iphone });
    QCOMPARE(resposta.saida, QStringLiteral("0 importados, 2 já existentes, 0 não importados\n"));
    QCOMPARE(resposta.status, 0);

    // A path relative to the folder the program is started from.
    resposta = primeira.Roda({ QStringLiteral("--exportar"), QStringLiteral("agenda.csv") });
    QCOMPARE(resposta.status, 0);
    QCOMPARE(resposta.saida, QStringLiteral("2 contatos exportados para agenda.csv.\n"));
    // The file starts with the UTF-8 byte order mark and ends its lines with CRLF. The first name
    // is quoted because it has a comma inside, and several phones share one field, parted by " /
    // ".
    QCOMPARE(Le_Bytes(primeira.Caminho(QStringLiteral("agenda.csv"))),
        QByteArray("\xEF\xBB\xBFNome,Telefone,Letra,P\xC3\xA1gina,Posi\xC3\xA7\xC3\xA3o\r\n"
                   "\"Dr. Paulo Oliveira, Jr.\",99111-2222 / 3300-1000,D,1,1\r\n"
                   "Mariana Lopes Ferreira,(21) 99876-5432 / (21) 2555-0101,M,1,1\r\n"));

    const Copia segunda;
    QVERIFY(segunda.valida);
    // The path is absolute because the second copy runs in its own folder, where agenda.csv
    // doesn't exist.
    resposta = segunda.Roda({ QStringLiteral("--importar"), primeira.Caminho(QStringLiteral("agenda.csv")) });
    QCOMPARE(resposta.status, 0);
    // Equal digests mean that the same page files hold the same bytes, though one store was filled
    // from vCard and the other from CSV.
    QCOMPARE(segunda.Paginas(), primeira.Paginas());

    QCOMPARE(
        primeira.Roda({ QStringLiteral("--exportar"), primeira.Caminho(QStringLiteral("a.vcf")) }).status, 0);
    QCOMPARE(
        segunda.Roda({ QStringLiteral("--exportar"), segunda.Caminho(QStringLiteral("b.vcf")) }).status, 0);
    const QByteArray cartoes = Le_Bytes(primeira.Caminho(QStringLiteral("a.vcf")));
    // In a vCard the comma within a name is escaped with a backslash, where the CSV used quotes.
    QVERIFY(cartoes.startsWith("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Dr. Paulo Oliveira\\, Jr.\r\n"));
    QCOMPARE(Le_Bytes(segunda.Caminho(QStringLiteral("b.vcf"))), cartoes);
}

// While a window holds the store an import changes nothing; an export only reads, and runs.
void tst_Contatos_Programa::recusa_com_a_agenda_aberta()
{
    const Copia copia;
    QVERIFY(copia.valida);
    QProcess janela;
    janela.setWorkingDirectory(copia.pasta.path());
    janela.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    janela.start(copia.programa, {});
    QVERIFY(janela.waitForStarted());
    // The store is made whole under another name and renamed into place, so once Dat shows,
    // the window holds it.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copia.Caminho(QStringLiteral("Dat/Y/10.dat"))), 20000);
    const QByteArray antes = copia.Paginas();

    Resposta resposta = copia.Roda({ QStringLiteral("--importar"), Fixture_Iphone });
    QCOMPARE(resposta.status, 1);
    QCOMPARE(resposta.saida, QString());
    QVERIFY2(resposta.erros.startsWith(QStringLiteral("varnelo: O Varnelo já está aberto com esta agenda.")),
        qPrintable(resposta.erros));
    QCOMPARE(copia.Paginas(), antes);

    resposta = copia.Roda({ QStringLiteral("--exportar"), copia.Caminho(QStringLiteral("a.csv")) });
    QCOMPARE(resposta.status, 0);
    QCOMPARE(resposta.saida,
        QStringLiteral("0 contatos exportados para %1.\n").arg(copia.Caminho(QStringLiteral("a.csv"))));

    QCOMPARE(janela.state(), QProcess::Running);
    janela.kill();
    QVERIFY(janela.waitForFinished());
    resposta = copia.Roda({ QStringLiteral("--importar"), Fixture_Iphone });
    QCOMPARE(resposta.status, 0);
    QVERIFY(copia.Paginas() != antes);
}

void tst_Contatos_Programa::pasta_de_nome_qualquer_data()
{
    QTest::addColumn<QByteArray>("nome");
    QTest::newRow("barra invertida") << QByteArray("we\\ird");
    // The bytes 0xFF and 0xFE never occur in valid UTF-8.
    QTest::newRow("bytes que não são UTF-8") << QByteArray("agenda-\xff\xfe");
}

// The store goes beside the executable whatever its folder is called, and nowhere else. The
// folder's name may not survive a trip through QString, so the shell goes there by its bytes.
void tst_Contatos_Programa::pasta_de_nome_qualquer()
{
    QFETCH(QByteArray, nome);
    const QTemporaryDir raiz;
    QVERIFY(raiz.isValid());
    const QByteArray pasta = QFile::encodeName(raiz.path()) + '/' + nome;
    QCOMPARE(::mkdir(pasta.constData(), 0755), 0);
    QByteArray octal; // printf's own escapes: the shell's printf knows no \\x
    // Each byte becomes a backslash and three octal digits: 'w' is 119, so \167; the backslash is
    // 92, so \134; 0xFF gives \377. Padding to three keeps a following digit from being read into
    // the escape, and uchar keeps high bytes from turning negative.
    for (const char c : nome)
        octal += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
    const auto no_shell = [&](const QString &comando, const QStringList &argumentos = {}) {
        QProcess processo;
        processo.setWorkingDirectory(raiz.path());
        // Replaces the whole environment, so only PASTA is passed to the shell. It is plain ASCII,
        // whatever bytes the folder's name has.
        processo.setEnvironment({ QStringLiteral("PASTA=") + QString::fromLatin1(octal) });
        processo.start(QStringLiteral("/bin/sh"),
            QStringList { QStringLiteral("-c"), QStringLiteral("cd \"$(printf \"$PASTA\")\" && ") + comando }
                + argumentos);
        processo.waitForFinished(30000);
        return std::pair { processo.exitCode(), QString::fromUtf8(processo.readAllStandardError()) };
    };
    // exec puts the program in the shell's place, so the exit code read is the program's own.
    const auto [status, erros]
        = no_shell(QStringLiteral("cp \"$0\" ./varnelo && exec ./varnelo --importar \"$1\""),
            { QStringLiteral(VARNELO_PROGRAMA), Fixture_Iphone });
    struct stat info;
    // stat takes the raw bytes, so it looks in the very folder that mkdir made.
    const bool feita = ::stat((pasta + "/Dat/M/1.dat").constData(), &info) == 0;
    const bool fora = QFileInfo::exists(raiz.filePath(QStringLiteral("Dat")));
    // QTemporaryDir cannot remove a name it cannot decode.
    no_shell(QStringLiteral("cd .. && rm -rf -- \"$(printf \"$PASTA\")\""));
    // Checked only after the removal, because a failing QCOMPARE returns at once and would leave
    // the folder behind.
    QCOMPARE(erros, QString());
    QCOMPARE(status, 0);
    QVERIFY(feita);
    QVERIFY(!fora);
    // A store path built on an empty folder name would end up here, at the root.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/Dat")));
}

// The file's name reaches the file calls as the very bytes given, whatever they are: beside it,
// the name that a decoding with a replacement character would make of it.
void tst_Contatos_Programa::nome_de_arquivo_em_bytes()
{
    const Copia copia;
    QVERIFY(copia.valida);
    const QByteArray pasta = QFile::encodeName(copia.pasta.path()) + '/';
    QVERIFY(Escreve_Nativo(pasta + "nome\xff.vcf", "BEGIN:VCARD\r\nFN:Ana\r\nEND:VCARD\r\n"));
    QVERIFY(Escreve_Nativo(pasta + "nome\xef\xbf\xbd.vcf", "BEGIN:VCARD\r\nFN:Bia\r\nEND:VCARD\r\n"));
    QVERIFY(Escreve_Nativo(pasta + "saida\xef\xbf\xbd.csv", "de outro programa"));
    // The shell's printf makes the byte 0xFF, which no QString argument of QProcess could.
    const auto roda = [&copia](const QString &opcao, const QString &nome) {
        QProcess processo;
        processo.setWorkingDirectory(copia.pasta.path());
        processo.start(QStringLiteral("/bin/sh"),
            { QStringLiteral("-c"), QStringLiteral("exec ./varnelo \"$0\" \"$(printf \"$1\")\""), opcao,
                nome });
        processo.waitForFinished(30000);
        return Resposta { processo.exitCode(), QString::fromUtf8(processo.readAllStandardOutput()),
            QString::fromUtf8(processo.readAllStandardError()) };
    };

    Resposta resposta = roda(QStringLiteral("--importar"), QStringLiteral("nome\\377.vcf"));
    const Resposta exportacao = roda(QStringLiteral("--exportar"), QStringLiteral("saida\\377.csv"));
    const QByteArray exportado = Le_Nativo(pasta + "saida\xff.csv");
    ::unlink(pasta + "nome\xff.vcf");
    ::unlink(pasta + "saida\xff.csv");

    QCOMPARE(resposta.erros, QString());
    QCOMPARE(resposta.saida, QStringLiteral("1 importado, 0 já existentes, 0 não importados\n"));
    QCOMPARE(resposta.status, 0);
    QVERIFY(Le_Bytes(copia.Caminho(QStringLiteral("Dat/A/1.dat"))).contains("Nome0=Ana\r\n"));
    QVERIFY(Le_Bytes(copia.Caminho(QStringLiteral("Dat/B/1.dat"))).contains("Nome0=\r\n"));

    QCOMPARE(exportacao.erros, QString());
    QCOMPARE(exportacao.saida, QStringLiteral("1 contato exportado para saida\\xFF.csv.\n"));
    QCOMPARE(exportacao.status, 0);
    QVERIFY2(exportado.contains("\r\nAna,,A,1,1\r\n"), exportado.constData());
    QCOMPARE(Le_Nativo(pasta + "saida\xef\xbf\xbd.csv"), QByteArray("de outro programa"));
}

// Uses QCoreApplication, so the test process itself needs no display. The moc file is included
// below because the Q_OBJECT class is defined in this source, not in a header.
QTEST_GUILESS_MAIN(tst_Contatos_Programa)
#include "tst_contatos_programa.moc"

// Memory that runs out in a big import is a message and status 1, not an abort: the store is
// as it was, and its lock was let go (the next import works).
void tst_Contatos_Programa::memoria_que_acaba()
{
    if (Com_AddressSanitizer)
        QSKIP("AddressSanitizer reserves terabytes of address space: a limit on it cannot be tested here");
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        QSKIP("prlimit (util-linux) not found");
    const Copia copia;
    QVERIFY(copia.valida);
    QVERIFY(Escreve_Nativo(QFile::encodeName(copia.Caminho(QStringLiteral("um.vcf"))),
        "BEGIN:VCARD\r\nFN:Ana\r\nTEL:1\r\nEND:VCARD\r\n"));
    QCOMPARE(copia.Roda({ QStringLiteral("--importar"), QStringLiteral("um.vcf") }).status, 0);
    const QByteArray antes = copia.Paginas();
    // 128 MiB of NULs in one cell: the bytes and the cell as text pass the limit.
    QVERIFY(Escreve_Nativo(QFile::encodeName(copia.Caminho(QStringLiteral("nulos.csv"))),
        QByteArray("Nome,Telefone\r\n") + QByteArray(128 << 20, '\0')));

    QProcess processo;
    processo.setWorkingDirectory(copia.pasta.path());
    processo.start(prlimit,
        { QStringLiteral("--as=%1").arg(qint64(300) << 20), copia.programa, QStringLiteral("--importar"),
            QStringLiteral("nulos.csv") });
    QVERIFY(processo.waitForFinished(60000));
    QCOMPARE(processo.exitStatus(), QProcess::NormalExit);
    const QString erros = QString::fromUtf8(processo.readAllStandardError());
    QCOMPARE(processo.exitCode(), 1);
    QCOMPARE(erros,
        QStringLiteral("varnelo: não há memória suficiente para continuar; a operação foi interrompida.\n"));
    QCOMPARE(copia.Paginas(), antes);

    QVERIFY(Escreve_Nativo(QFile::encodeName(copia.Caminho(QStringLiteral("dois.vcf"))),
        "BEGIN:VCARD\r\nFN:Bia\r\nTEL:2\r\nEND:VCARD\r\n"));
    const Resposta depois = copia.Roda({ QStringLiteral("--importar"), QStringLiteral("dois.vcf") });
    QCOMPARE(depois.status, 0);
    QCOMPARE(depois.saida, QStringLiteral("1 importado, 0 já existentes, 0 não importados\n"));
}

// A killed export leaves its temporary; the next export to that folder removes every one of
// ours, and only those.
void tst_Contatos_Programa::exportacoes_mortas_nao_deixam_temporarios()
{
    const Copia copia;
    QVERIFY(copia.valida);
    // Big enough that writing the export takes a while: 1,250 contacts of 2,000 characters.
    QByteArray csv = "Nome,Telefone\r\n";
    for (char letra = 'A'; letra <= 'Z'; ++letra)
        if (letra != 'K')
            for (int i = 0; i < 50; ++i)
                csv += letra + QByteArray::number(i) + QByteArray(2000, 'a') + ",1\r\n";
    QVERIFY(Escreve_Nativo(QFile::encodeName(copia.Caminho(QStringLiteral("muitos.csv"))), csv));
    QCOMPARE(copia.Roda({ QStringLiteral("--importar"), QStringLiteral("muitos.csv") }).status, 0);
    const QString saida = copia.Caminho(QStringLiteral("saida"));
    QVERIFY(QDir().mkpath(saida));
    // Names of others that look like ours: not of our form, not a regular file, not an export's.
    const QStringList alheios { QStringLiteral("agenda.vcf.HTA4je"),
        QStringLiteral(".agenda.vcf.varnelo-tmp-xyz"),
        QStringLiteral(".1.dat.varnelo-tmp-0123456789abcdef") };
    for (const QString &nome : alheios)
        QVERIFY(Escreve_Nativo(QFile::encodeName(QDir(saida).filePath(nome)), "alheio"));
    QVERIFY(QDir(saida).mkdir(QStringLiteral(".b.csv.varnelo-tmp-0123456789abcdef")));
    const auto temporarios = [&] {
        QStringList nomes = QDir(saida).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        nomes.removeIf([&](const QString &nome) {
            return alheios.contains(nome) || nome == QLatin1String("agenda.vcf")
                || nome == QLatin1String(".b.csv.varnelo-tmp-0123456789abcdef");
        });
        return nomes;
    };

    int deixados = 0;
    for (int vez = 0; vez < 100; ++vez) {
        QProcess processo;
        processo.setWorkingDirectory(copia.pasta.path());
        processo.start(copia.programa, { QStringLiteral("--exportar"), QStringLiteral("saida/agenda.vcf") });
        QVERIFY(processo.waitForStarted());
        // Half the kills come as the temporary appears, the others at a moment of the run.
        QElapsedTimer relogio;
        relogio.start();
        const qint64 espera = vez % 2 ? 0 : QRandomGenerator::global()->bounded(40);
        const int antes = int(temporarios().size());
        while (processo.state() == QProcess::Running && relogio.elapsed() < 10000
            && (espera > 0 ? relogio.elapsed() < espera : temporarios().size() == antes))
            QThread::usleep(200);
        processo.kill();
        processo.waitForFinished();
        // Each export clears what the kills before it left: at most the last one's is there.
        const qsizetype agora = temporarios().size();
        QVERIFY2(agora <= 1, qPrintable(temporarios().join(u' ')));
        deixados += int(agora);
    }
    QVERIFY2(deixados > 0, "no kill left a temporary: the case shows nothing");
    qInfo("%d of 100 kills left a temporary", deixados);

    const Resposta ultima = copia.Roda({ QStringLiteral("--exportar"), QStringLiteral("saida/agenda.vcf") });
    QCOMPARE(ultima.status, 0);
    QCOMPARE(temporarios(), QStringList());
    for (const QString &nome : alheios)
        QCOMPARE(Le_Bytes(QDir(saida).filePath(nome)), QByteArray("alheio"));
    QVERIFY(QFileInfo(QDir(saida).filePath(QStringLiteral(".b.csv.varnelo-tmp-0123456789abcdef"))).isDir());
    QVERIFY(Le_Bytes(QDir(saida).filePath(QStringLiteral("agenda.vcf"))).contains("Z49"));
}
