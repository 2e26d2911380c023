/*
 * Checks which folder the phone book's store resolves to, and what happens when that folder is
 * made, used or blocked. Each test hands a made-up program folder to Define_Pasta_Programa, then
 * compares what the path functions answer, or where the calls that make and write the store put
 * their files. The program folder and the environment are shared by the whole process, so a test
 * sets both before the calls that depend on them. init points HOME and XDG_DATA_HOME into a new
 * temporary folder, and Qt Test runs init and cleanup around every data row, so rows do not see
 * each other's files.
 */
#include "criacao.h"
#include "letras.h"
#include "loja_teste.h"
#include "pagina.h"
#include "pastas.h"
#include "trava.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Where the store of a copy lives: beside a portable executable, in the user's data folder
// for an installed one, and every path of the store following that one choice.
class tst_Pastas : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void regra_data();
    void regra();
    void casa_sem_caminho_data();
    void casa_sem_caminho();
    void cria_pasta_agenda();
    void cria_pasta_agenda_recusada_data();
    void cria_pasta_agenda_recusada();
    void loja_instalada_fora_do_programa();
    void mensagem_nomeia_a_loja_data();
    void mensagem_nomeia_a_loja();

private:
    // Held by pointer so that init can give every row a new folder and cleanup can destroy it
    // before the next one.
    std::unique_ptr<QTemporaryDir> raiz;
    QByteArray xdg_antes, casa_antes;
    // Builds a path under the temporary folder without making anything there; tests that need the
    // folder call mkpath or mkdir themselves.
    QString Em(const QString &relativo) const { return QDir(raiz->path()).filePath(relativo); }
};

void tst_Pastas::init()
{
    raiz = std::make_unique<QTemporaryDir>();
    QVERIFY(raiz->isValid());
    xdg_antes = qgetenv("XDG_DATA_HOME");
    casa_antes = qgetenv("HOME");
    // Neither "casa" nor "dados" is made here, only named. The last checks of regra depend on
    // that: if either exists afterwards, the decision itself created it.
    qputenv("HOME", QFile::encodeName(Em(QStringLiteral("casa"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(Em(QStringLiteral("dados"))));
}

void tst_Pastas::cleanup()
{
    Define_Pasta_Programa(QString());
    qputenv("XDG_DATA_HOME", xdg_antes);
    qputenv("HOME", casa_antes);
    // Destroying the QTemporaryDir deletes the folder with all that the test put in it.
    raiz.reset();
}

void tst_Pastas::regra_data()
{
    QTest::addColumn<QString>("programa"); // under the test's folder
    // One of "pasta", "ligacao" or "arquivo"; empty leaves nothing named Dat there.
    QTest::addColumn<QString>("dat"); // what is named Dat beside the executable
    QTest::addColumn<QString>("xdg"); // XDG_DATA_HOME: absolute, relative or unset
    QTest::addColumn<QString>("agenda"); // "programa", or a folder under the test's folder
    QTest::addColumn<bool>("instalada");

    QTest::newRow("pasta portátil") << "varnelo-1.0.4"
                                    << ""
                                    << "dados"
                                    << "programa" << false;
    QTest::newRow("portátil com Dat") << "varnelo-1.0.4"
                                      << "pasta"
                                      << "dados"
                                      << "programa" << false;
    QTest::newRow("bin") << "usr/bin"
                         << ""
                         << "dados"
                         << "dados/varnelo" << true;
    // The trailing slash must not hide the folder's name: taking what follows the last slash would
    // give an empty name instead of "bin".
    QTest::newRow("bin com barra no fim") << "usr/bin/"
                                          << ""
                                          << "dados"
                                          << "dados/varnelo" << true;
    // A relative XDG_DATA_HOME counts as unset, so the expected folder comes from HOME, as in the
    // next row.
    QTest::newRow("bin, XDG_DATA_HOME relativo") << "usr/bin"
                                                 << ""
                                                 << "relativo"
                                                 << "casa/.local/share/varnelo" << true;
    QTest::newRow("bin, sem XDG_DATA_HOME") << "usr/bin"
                                            << ""
                                            << ""
                                            << "casa/.local/share/varnelo" << true;
    // A store kept beside an installed executable stays where it is, whatever it is.
    QTest::newRow("bin com Dat") << "usr/bin"
                                 << "pasta"
                                 << "dados"
                                 << "programa" << false;
    // QFileInfo::exists answers false for a link whose target is missing, so a decision resting on
    // it alone would move this copy to the data folder.
    QTest::newRow("bin com Dat que é ligação pendente") << "usr/bin"
                                                        << "ligacao"
                                                        << "dados"
                                                        << "programa" << false;
    QTest::newRow("bin com arquivo Dat") << "usr/bin"
                                         << "arquivo"
                                         << "dados"
                                         << "programa" << false;
    // The name is compared with case: "Bin" is an ordinary folder and the copy stays portable.
    QTest::newRow("Bin") << "opt/Bin"
                         << ""
                         << "dados"
                         << "programa" << false;
    // Beginning with "bin" is not enough; the whole name has to match.
    QTest::newRow("binarios") << "opt/binarios"
                              << ""
                              << "dados"
                              << "programa" << false;
    // What counts is the last folder of the path, here "varnelo", not a "bin" higher up.
    QTest::newRow("bin dentro de outra pasta") << "bin/varnelo"
                                               << ""
                                               << "dados"
                                               << "programa" << false;
}

void tst_Pastas::regra()
{
    QFETCH(QString, programa);
    QFETCH(QString, dat);
    QFETCH(QString, xdg);
    QFETCH(QString, agenda);
    QFETCH(bool, instalada);

    const QString pasta = Em(programa);
    QVERIFY(QDir().mkpath(pasta));
    const QString caminho_dat = QDir(pasta).filePath(QStringLiteral("Dat"));
    if (dat == u"pasta")
        QVERIFY(QDir().mkdir(caminho_dat));
    else if (dat == u"ligacao")
        QVERIFY(QFile::link(Em(QStringLiteral("nao_existe")), caminho_dat));
    else if (dat == u"arquivo")
        QVERIFY(Escreve(caminho_dat, "x"));
    // The value "dados" needs no branch, since init has already set the absolute path for it.
    if (xdg == u"relativo")
        qputenv("XDG_DATA_HOME", "dados");
    else if (xdg.isEmpty())
        qunsetenv("XDG_DATA_HOME");

    // Comes after Dat and the environment are in place, so the decision sees this row's state
    // whether it is taken here or at the first question below.
    Define_Pasta_Programa(pasta);
    const QString esperada = agenda == u"programa" ? pasta : Em(agenda);
    // The folder comes back exactly as given, including the final slash of the "usr/bin/" row.
    QCOMPARE(Pasta_Programa(), pasta);
    QCOMPARE(E_Copia_Instalada(), instalada);
    QCOMPARE(Pasta_Agenda(), esperada);
    QCOMPARE(Pasta_Agenda_Nativa(), QFile::encodeName(esperada));
    // Page paths hang from the same choice: for the "bin" row, page 3 of M is
    // dados/varnelo/Dat/M/3.dat under the test's folder.
    QCOMPARE(Caminho_Completo(Caminho_Relativo(u'M', 3)), esperada + QStringLiteral("/Dat/M/3.dat"));
    // Deciding makes nothing.
    QVERIFY(!QFileInfo::exists(Em(QStringLiteral("dados"))));
    QVERIFY(!QFileInfo::exists(Em(QStringLiteral("casa"))));
}

// A session without HOME (env -i, a service) or with a relative one still has a home: the
// system's record of the user. "/" + "/.local/share" would put a store in the root folder,
// and a relative HOME one store for each working folder.
void tst_Pastas::casa_sem_caminho_data()
{
    QTest::addColumn<QByteArray>("casa"); // HOME; "-" for unset
    QTest::newRow("sem HOME") << QByteArray("-");
    QTest::newRow("HOME vazio") << QByteArray("");
    QTest::newRow("HOME relativo") << QByteArray("casa");
}

void tst_Pastas::casa_sem_caminho()
{
#ifndef Q_OS_UNIX
    QSKIP("the system's record of the user is read on Unix only");
#else
    QFETCH(QByteArray, casa);
    const passwd *usuario = ::getpwuid(::getuid());
    // getpwuid gives null for a user with no record, and without an absolute folder there is
    // nothing to compare with, so the test is skipped rather than failed.
    if (!usuario || !usuario->pw_dir || usuario->pw_dir[0] != '/')
        QSKIP("this user has no absolute home folder in the system's records");
    // The "-" mark keeps an unset HOME apart from one that is set but empty; both are tried.
    if (casa == "-")
        qunsetenv("HOME");
    else
        qputenv("HOME", casa);
    qunsetenv("XDG_DATA_HOME");
    // Worked out before the calls under test, because getpwuid returns static storage that another
    // lookup may overwrite. cleanPath drops a final slash, so "/home/ana/" gives
    // "/home/ana/.local/share".
    const QString esperada
        = QDir::cleanPath(QFile::decodeName(usuario->pw_dir)) + QStringLiteral("/.local/share");

    QCOMPARE(Pasta_Dados_Usuario(), esperada);
    const QString bin = Em(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(bin));
    Define_Pasta_Programa(bin);
    QCOMPARE(Pasta_Agenda(), esperada + QStringLiteral("/varnelo"));
#endif
}

void tst_Pastas::cria_pasta_agenda()
{
    const QString bin = Em(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(bin));
    // The part of the way that exists is left as it is; what is missing is made private.
    const QString fundo = Em(QStringLiteral("dados"));
    QVERIFY(QDir().mkdir(fundo));
    // Mode 0705 is an unusual one on purpose: a later change to 0700 or to a common default would
    // show in the check at the end.
    QVERIFY(QFile::setPermissions(
        fundo, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    // Two missing levels, and the store's own folder makes a third, so the private mode is checked
    // on the folders in between as well as on the last.
    const QString xdg = Em(QStringLiteral("dados/um/dois"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg));

    Define_Pasta_Programa(bin);
    // A Resultado is empty on success and holds the failure otherwise, so the negation here means
    // that it worked.
    QVERIFY(!Cria_Pasta_Agenda());
    QVERIFY(QFileInfo(xdg + QStringLiteral("/varnelo")).isDir());
    // Only the way to the store is made at this point; Dat comes later, from Cria_Armazenamento.
    QVERIFY(!QFileInfo::exists(xdg + QStringLiteral("/varnelo/Dat")));
    QVERIFY(QDir(bin).isEmpty());
#ifdef Q_OS_UNIX
    for (const QString &feita : { Em(QStringLiteral("dados/um")), xdg, xdg + QStringLiteral("/varnelo") }) {
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(feita).constData(), &info), 0);
        // The mask keeps the permission, set-id and sticky bits and drops the file type, which
        // st_mode also carries.
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(fundo).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0705));
#endif
    // Once there, nothing to do.
    QVERIFY(!Cria_Pasta_Agenda());

    // A portable copy's folder exists: nothing is made, not even in the data folder.
    const QString portatil = Em(QStringLiteral("portatil"));
    QVERIFY(QDir().mkdir(portatil));
    // A new name, because "dados" already exists from the first half and could not show whether
    // anything was made.
    qputenv("XDG_DATA_HOME", QFile::encodeName(Em(QStringLiteral("outros"))));
    Define_Pasta_Programa(portatil);
    QVERIFY(!Cria_Pasta_Agenda());
    QVERIFY(!QFileInfo::exists(Em(QStringLiteral("outros"))));
    QVERIFY(QDir(portatil).isEmpty());
}

void tst_Pastas::cria_pasta_agenda_recusada_data()
{
    QTest::addColumn<QString>("no_caminho"); // what stands in the way, relative to XDG_DATA_HOME
    QTest::addColumn<bool>("ligacao"); // a link to nowhere rather than a file
    QTest::addColumn<int>("erro"); // the reason the message gives
    QTest::newRow("arquivo no lugar da pasta") << "varnelo" << false << ENOTDIR;
    // With an empty name the obstacle is the XDG_DATA_HOME path itself, one level above the
    // store's folder.
    QTest::newRow("arquivo no caminho") << "" << false << ENOTDIR;
    QTest::newRow("ligação para lugar nenhum") << "varnelo" << true << ENOENT;
}

void tst_Pastas::cria_pasta_agenda_recusada()
{
    QFETCH(QString, no_caminho);
    QFETCH(bool, ligacao);
    QFETCH(int, erro);
    const QString bin = Em(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString xdg = Em(QStringLiteral("dados"));
    const QString estorvo = no_caminho.isEmpty() ? xdg : xdg + u'/' + no_caminho;
    // Makes just the parent of the obstacle: "dados" when "varnelo" is blocked, and nothing new
    // when "dados" itself is.
    QVERIFY(QDir().mkpath(QFileInfo(estorvo).path()));
    if (ligacao)
        QVERIFY(QFile::link(Em(QStringLiteral("nenhum")), estorvo));
    else
        QVERIFY(Escreve(estorvo, "do usuário"));

    Define_Pasta_Programa(bin);
    const Resultado falha = Cria_Pasta_Agenda();
    QVERIFY(falha);
    // The message names the store's folder even when the obstacle is higher up: with a file at
    // "dados" it still says dados/varnelo, followed by the text for the expected error.
    QCOMPARE(falha->Mensagem(),
        QStringLiteral("Não foi possível criar a pasta %1/varnelo:\r\n%2").arg(xdg, Texto_Erro(erro)));
    if (ligacao) {
        // The link must be neither replaced nor followed to create its target.
        QCOMPARE(QFileInfo(estorvo).symLinkTarget(), Em(QStringLiteral("nenhum")));
        QVERIFY(!QFileInfo::exists(Em(QStringLiteral("nenhum"))));
        return;
    }
    QFile arquivo(estorvo);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    // The file in the way belongs to the user, so a refusal has to leave its bytes untouched.
    QCOMPARE(arquivo.readAll(), QByteArray("do usuário"));
}

// An installed copy's store is made, locked, cleaned, written and read under the data folder;
// the folder of the executable is never written.
void tst_Pastas::loja_instalada_fora_do_programa()
{
    const QString bin = Em(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(bin));
    // Stands in for the executable, so the snapshot of "usr" has content to compare and shows a
    // changed byte as well as an added file.
    QVERIFY(Escreve(bin + QStringLiteral("/varnelo"), "programa"));
    const QMap<QString, QByteArray> antes = Retrato(Em(QStringLiteral("usr")));

    Define_Pasta_Programa(bin);
    QVERIFY(E_Copia_Instalada());
    QVERIFY(!Cria_Pasta_Agenda());
    // Starts at the opposite answer, so that Obtida can only have come from the call.
    Trava trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    Remove_Sobras();
    QVERIFY(!Cria_Armazenamento());
    Entradas entradas;
    entradas[2] = { QStringLiteral("Maria"), QStringLiteral("555-1234") };
    QVERIFY(!Grava_Pagina(u'M', 3, entradas));
    Entradas lidas;
    QVERIFY(!Le_Pagina(u'M', 3, lidas));
    QCOMPARE(lidas[2].nome, QStringLiteral("Maria"));

    QCOMPARE(Retrato(Em(QStringLiteral("usr"))), antes);
    QMap<QString, QByteArray> loja = Retrato(Em(QStringLiteral("dados/varnelo")));
    QVERIFY(loja.contains(QStringLiteral("Dat/M/3.dat")));
    QVERIFY(loja.value(QStringLiteral("Dat/M/3.dat")).contains("Maria"));
    // The written page differs from an empty one, so it is taken out of both maps; everything else
    // must equal a newly made store.
    loja.remove(QStringLiteral("Dat/M/3.dat"));
    // The history is kept in the store's folder too, never beside the program.
    QVERIFY(loja.take(QStringLiteral("historico.tsv")).contains("\tMaria\t555-1234\t"));
    QMap<QString, QByteArray> vazia = Loja_Vazia();
    vazia.remove(QStringLiteral("Dat/M/3.dat"));
    QCOMPARE(loja, vazia);
}

void tst_Pastas::mensagem_nomeia_a_loja_data()
{
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QString>("nome"); // %1: the store's folder
    // A portable copy's message gives the path from the program's folder, with backslashes; an
    // installed copy's gives the full path, since its store is elsewhere.
    QTest::newRow("portátil: o caminho do programa") << "portatil"
                                                     << "\\Dat\\M\\3.dat";
    QTest::newRow("instalada: o caminho inteiro") << "usr/bin"
                                                  << "%1/Dat/M/3.dat";
}

// A failure on a page names it where the user can find it.
void tst_Pastas::mensagem_nomeia_a_loja()
{
    QFETCH(QString, programa);
    QFETCH(QString, nome);
    QVERIFY(QDir().mkpath(Em(programa)));
    Define_Pasta_Programa(Em(programa));
    QVERIFY(!Cria_Pasta_Agenda());
    // Fills the store at the folder chosen above, so it has to follow Define_Pasta_Programa.
    // Unlike a Resultado, its answer is true on success.
    QVERIFY(Monta_Loja());
    // A folder in the page's place: the save fails before anything is replaced.
    QVERIFY(QFile::remove(Caminho_Completo(Caminho_Relativo(u'M', 3))));
    QVERIFY(QDir().mkdir(Caminho_Completo(Caminho_Relativo(u'M', 3))));
    const Resultado falha = Grava_Pagina(u'M', 3, Entradas {});
    QVERIFY(falha);
    // Only the installed row has a place for the folder; calling arg on text without a marker
    // would make Qt print a warning.
    const QString esperado = nome.contains(u'%') ? nome.arg(Pasta_Agenda()) : nome;
    // The space before the path and the colon after it pin down the whole name: a full path that
    // merely ends in \Dat\M\3.dat would not pass the portable row.
    QVERIFY2(
        falha->Mensagem().contains(QStringLiteral(" %1:\r\n").arg(esperado)), qPrintable(falha->Mensagem()));
}

// Supplies main with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(tst_Pastas)
#include "tst_pastas.moc"
