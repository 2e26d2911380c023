/*
 * Runs the built executable as a separate process and checks its exit status, its two output
 * streams and the files it leaves behind. A case builds a Copia, which copies the program into a
 * temporary folder of its own, and in most cases calls Roda, which returns the run's result as a
 * Saida. Data functions supply the argument lists and expected texts, and the matching test slot
 * compares them with that result. The menu entry tests also photograph a data folder with Retrato
 * and compare it with the names from Nomes_Atalho. No state passes from one case to another,
 * because the temporary folders disappear with the objects that own them. The paths of the
 * program, its helper and the manual page come from macros set by the build.
 */
#include "falha.h"
#include "linha_comando.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLibraryInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>

// The built program's command line, each case in a folder of its own with a copy of the
// executable: an option that needs no window must leave no store beside it.
class tst_Linha_Comando : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots in the order they are declared here. One whose name ends in
    // _data is not a test itself: it runs before the slot of the same name and fills the table
    // whose rows that slot is then called with, one call per row. The two names must therefore
    // change together.
    void sem_janela_data();
    void sem_janela();
    void ajuda_lista_cada_opcao();
    void ajuda_diz_onde_fica_a_agenda_data();
    void ajuda_diz_onde_fica_a_agenda();
    void linha_errada_data();
    void linha_errada();
    void sincronia_no_ajudante_data();
    void sincronia_no_ajudante();
    void ajudante_so_faz_sincronia();
    void bibliotecas_de_cada_programa_data();
    void bibliotecas_de_cada_programa();
    void sem_tela_data();
    void sem_tela();
    void falha_grafica_data();
    void falha_grafica();
    void atalho_data();
    void atalho();
    void atalho_reinstalado();
    void atalho_alheio_data();
    void atalho_alheio();
    void atalho_pasta_impedida_data();
    void atalho_pasta_impedida();
    void atalho_caminho_que_o_menu_nao_abre_data();
    void atalho_caminho_que_o_menu_nao_abre();
    void remover_sem_atalho();
    void ajuda_em_80_colunas_data();
    void ajuda_em_80_colunas();
    void ajuda_com_dados_fora_de_utf8();
    void saida_que_falha_data();
    void saida_que_falha();
    void estados_como_o_manual_data();
    void estados_como_o_manual();
    void atalho_da_copia_instalada();
};

namespace
{

// The result of one run. The status starts at -1 so that a run that never finished cannot be taken
// for one of the statuses the tests expect, which are 0, 1 and 2.
struct Saida {
    int status = -1;
    QString saida;
    QString erros;
};

// A copy of the program in a fresh folder (whose name may hold characters the desktop
// entry must quote) and runs of it.
struct Copia {
    // Owns the folder on disk and deletes it, with everything the run wrote there, when the Copia
    // is destroyed. The two paths below point inside it, so they are useful only while this object
    // lives.
    QTemporaryDir raiz;
    QString pasta;
    QString programa;

    // The subfolder decides how the program sees itself: a copy under usr/bin behaves as installed
    // and keeps its store in the data folder, while one under another name is portable and keeps
    // it beside the executable. A failure here ends the whole run with qFatal, since a QVERIFY
    // would return only from the constructor and let the test go on without a program.
    explicit Copia(const QString &subpasta = QStringLiteral("programa"))
    {
        pasta = QDir(raiz.path()).filePath(subpasta);
        programa = QDir(pasta).filePath(QStringLiteral("varnelo"));
        if (!QDir().mkpath(pasta) || !QFile::copy(QStringLiteral(VARNELO_PROGRAMA), programa))
            qFatal("could not copy the program to %s", qPrintable(pasta));
    }

    // Runs the copy with `argumentos`; `ambiente` is applied over the test's own
    // environment ("NOME=" removes NOME). No case needs a display unless it asks for one.
    Saida Roda(const QStringList &argumentos, const QStringList &ambiente = {}) const
    {
        // Starts from the test's own environment so that paths and locale are inherited, then sets
        // the offscreen platform before the caller's pairs are applied. That order lets a case
        // override the platform, or drop it with "QT_QPA_PLATFORM=".
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString &par : ambiente) {
            // Only the first equals sign separates the name from the value, because section from 1
            // takes all that follows it: "A=b=c" gives the name A and the value "b=c". An empty
            // value means removal, so a variable cannot be set to the empty string this way.
            const QString nome = par.section(u'=', 0, 0), valor = par.section(u'=', 1);
            if (valor.isEmpty())
                env.remove(nome);
            else
                env.insert(nome, valor);
        }
        QProcess processo;
        processo.setProcessEnvironment(env);
        // The run starts in the temporary root and not in the program's folder. Relative file
        // names in the arguments, such as a.vcf, are resolved there, and a store that appears
        // beside the executable was put there by the program's own rule and not by the current
        // folder.
        processo.setWorkingDirectory(raiz.path());
        processo.start(programa, argumentos);
        Saida saida;
        // A run that opened a window by mistake never ends by itself.
        if (!processo.waitForFinished(60000)) {
            // The second wait lets the killed process end before the QProcess is destroyed. The
            // status stays at -1 on this path, so the caller's comparison fails and the text in
            // erros is there to explain it.
            processo.kill();
            processo.waitForFinished();
            saida.erros = QStringLiteral("(still running after 60 s: a window opened?)");
            return saida;
        }
        // A crash gives -2, because exitCode means nothing after an abnormal end. It differs from
        // the -1 of a run that did not finish, so a failed comparison shows which of the two
        // happened.
        saida.status = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -2;
        saida.saida = QString::fromUtf8(processo.readAllStandardOutput());
        saida.erros = QString::fromUtf8(processo.readAllStandardError());
        return saida;
    }

    // varnelo-sincronia beside the copy, as both layouts install it.
    void Com_Ajudante() const
    {
        // A case must call this before Roda if it wants the helper. Without the call the program
        // is alone in its folder, which is what the rows about a missing helper rely on.
        if (!QFile::copy(
                QStringLiteral(VARNELO_SINCRONIA), QDir(pasta).filePath(QStringLiteral("varnelo-sincronia"))))
            qFatal("could not copy varnelo-sincronia to %s", qPrintable(pasta));
    }

    // Looks only beside the executable, where a portable copy keeps its store. For an installed
    // copy the store would be under XDG_DATA_HOME, so tests that must prove nothing was made also
    // check that the data folder is empty.
    bool Tem_Loja() const { return QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("Dat"))); }
};

// Names the desktop entry and the icons, and is also the value expected in the entry's Icon and
// StartupWMClass lines. It has to stay above Entrada_Relativa, which is built from it when the
// program starts: constants in one source file are initialised from top to bottom.
const QString Id = QStringLiteral(VARNELO_ID);
const QString Entrada_Relativa = QStringLiteral("applications/%1.desktop").arg(Id);

// The order matters to the callers. Positions 0 to 3 are the PNG files from the smallest to the
// largest and position 4 is the SVG. The test atalho pairs the first four with their sizes and
// takes the last as the SVG, and atalho_alheio_data picks positions 2 and 4.
QStringList Icones_Relativos()
{
    QStringList icones;
    for (const char *lado : { "48x48", "64x64", "128x128", "256x256" })
        icones << QStringLiteral("icons/hicolor/%1/apps/%2.png").arg(QLatin1String(lado), Id);
    return icones << QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(Id);
}

// Every file of the menu entry under the data folder `dados`, by its full path.
QStringList Nomes_Atalho(const QString &dados)
{
    // The entry comes first and the icons follow, so the list is not sorted. Callers sort it
    // before comparing it with the keys of a Retrato, which a QMap returns in ascending order.
    QStringList nomes;
    for (const QString &relativo : QStringList { Entrada_Relativa } + Icones_Relativos())
        nomes << QDir(dados).filePath(relativo);
    return nomes;
}

// The full path and bytes of every file, link and folder under `raiz`, links not followed
// (a link's bytes are its target).
QMap<QString, QByteArray> Retrato(const QString &raiz)
{
    // Comparing two of these maps finds a file added, removed or changed in one step, and the keys
    // alone give the exact set of paths. What is inserted are links and regular files: a folder is
    // walked and shows through the files it holds.
    QMap<QString, QByteArray> retrato;
    // Hidden entries are included because a temporary file left by an interrupted write may begin
    // with a dot. System is needed for links whose target does not exist, which the iterator would
    // otherwise pass over.
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // The link test has to come first, since isFile follows links and would answer true for a
        // link to a regular file. The map would then hold the target's content, and a link
        // replaced by a plain copy would look unchanged.
        if (info.isSymLink()) {
            retrato.insert(info.filePath(), QFile::encodeName(info.symLinkTarget()));
        } else if (info.isFile()) {
            QFile arquivo(info.filePath());
            // A file that cannot be opened is still recorded, with "?" as its content, so its path
            // remains among the keys.
            retrato.insert(info.filePath(), arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : "?");
        }
    }
    return retrato;
}

// Creates the missing parent folders before opening the file, because QFile does not make them.
// The result is false if the folder, the opening or the full write fails. The file is closed when
// the function returns, so the bytes are on disk for the program run next.
bool Escreve(const QString &caminho, const QByteArray &bytes)
{
    QFile arquivo(caminho);
    return QDir().mkpath(QFileInfo(caminho).path()) && arquivo.open(QIODevice::WriteOnly)
        && arquivo.write(bytes) == bytes.size();
}

} // namespace

void tst_Linha_Comando::sem_janela_data()
{
    // An empty expected output stands for the help, whose text is too long to repeat here:
    // sem_janela then checks only its first line. The row with "-platform xcb" shows that an
    // option of Qt is accepted with its value and does not count as a second action.
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("saida");

    const QString versao = QStringLiteral("Varnelo 1.0.4\n");
    QTest::newRow("--version") << QStringList { "--version" } << versao;
    QTest::newRow("-v") << QStringList { "-v" } << versao;
    QTest::newRow("--version com opcao do Qt") << QStringList { "-platform", "xcb", "--version" } << versao;
    QTest::newRow("--help") << QStringList { "--help" } << QString();
    QTest::newRow("-h") << QStringList { "-h" } << QString();
}

// Without a display at all: were a QApplication made, the run would end with status 1.
void tst_Linha_Comando::sem_janela()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, saida);

    Copia copia;
    // An empty data folder is passed in so that a write to the user's data area would be seen
    // here, whichever layout the program thinks it has. It also keeps the real one of whoever runs
    // the tests out of reach.
    const QTemporaryDir dados;
    const Saida resultado = copia.Roda(argumentos,
        { "QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_DATA_HOME=" + dados.path() });
    // The error text is compared before the status, so that when a run fails the report shows what
    // the program said and not just a number.
    QCOMPARE(resultado.erros, QString());
    QCOMPARE(resultado.status, 0);
    if (saida.isEmpty())
        QVERIFY2(resultado.saida.startsWith(QStringLiteral("Uso: varnelo [opção]\n")),
            qPrintable(resultado.saida));
    else
        QCOMPARE(resultado.saida, saida);
    QVERIFY(!copia.Tem_Loja());
    QVERIFY(QDir(dados.path()).isEmpty());
}

void tst_Linha_Comando::ajuda_lista_cada_opcao()
{
    Copia copia;
    const Saida resultado = copia.Roda({ QStringLiteral("--help") });
    QCOMPARE(resultado.status, 0);
    // The names come from the program's own code and not from a list kept here, so an option added
    // there without a line in the help fails this test. The two names checked first keep the loop
    // from passing on an empty list.
    const QStringList nomes = Nomes_Opcoes();
    QVERIFY(nomes.contains(QStringLiteral("--help")));
    QVERIFY(nomes.contains(QStringLiteral("--instalar-atalho")));
    // A name must follow two spaces, as at the start of a help line, or a comma and a space, as
    // after a short form: "  -h, --help" satisfies both -h and --help. A mention inside a
    // sentence, after a single space, does not count.
    for (const QString &nome : nomes)
        QVERIFY2(resultado.saida.contains(QStringLiteral("  ") + nome)
                || resultado.saida.contains(QStringLiteral(", ") + nome),
            qPrintable(nome + QStringLiteral(" missing from:\n") + resultado.saida));
    QVERIFY(resultado.saida.contains(QStringLiteral("-platform")));
}

void tst_Linha_Comando::ajuda_diz_onde_fica_a_agenda_data()
{
    // The column instalada must agree with the subfolder, because the program is told nothing:
    // usr/bin is what makes the copy count as installed.
    QTest::addColumn<QString>("subpasta");
    QTest::addColumn<bool>("instalada");
    QTest::newRow("portátil") << QStringLiteral("programa") << false;
    QTest::newRow("instalada") << QStringLiteral("usr/bin") << true;
}

// The help names this copy's own store, by the rule the start follows, and makes nothing.
void tst_Linha_Comando::ajuda_diz_onde_fica_a_agenda()
{
    QFETCH(QString, subpasta);
    QFETCH(bool, instalada);
    Copia copia(subpasta);
    const QTemporaryDir dados;
    const Saida resultado = copia.Roda({ QStringLiteral("--help") }, { "XDG_DATA_HOME=" + dados.path() });
    QCOMPARE(resultado.status, 0);
    // With the data folder /d, an installed copy must name /d/varnelo/Dat. A portable copy must
    // name Dat in its own folder, written in canonical form, since the temporary path may itself
    // pass through a link that the program resolves.
    const QString loja
        = (instalada ? dados.path() + QStringLiteral("/varnelo") : QFileInfo(copia.pasta).canonicalFilePath())
        + QStringLiteral("/Dat");
    // The help is wrapped to the terminal's width, so the sentence may be split between any two
    // words. Turning the newlines into spaces joins it again, on a copy because the result is
    // const and replace edits in place.
    QVERIFY2(QString(resultado.saida)
                 .replace(u'\n', u' ')
                 .contains(QStringLiteral("os dados ficam em %1.").arg(loja)),
        qPrintable(resultado.saida));
    QVERIFY(QDir(dados.path()).isEmpty());
    QVERIFY(!copia.Tem_Loja());
}

void tst_Linha_Comando::linha_errada_data()
{
    // The column erro holds the beginning of the message, since linha_errada compares with
    // startsWith. That is why the row for "-platform" without a value can stop before the option's
    // name.
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("erro");

    QTest::newRow("opcao longa desconhecida")
        << QStringList { "--xyz" } << "varnelo: opção desconhecida: --xyz\n";
    QTest::newRow("opcao curta desconhecida") << QStringList { "-q" } << "varnelo: opção desconhecida: -q\n";
    QTest::newRow("desconhecida apos a versao")
        << QStringList { "--version", "--exportar-tudo" } << "varnelo: opção desconhecida: --exportar-tudo\n";
    QTest::newRow("valor onde nao cabe")
        << QStringList { "--version=3" } << "varnelo: a opção --version não leva valor\n";
    QTest::newRow("argumento solto") << QStringList { "agenda.txt" }
                                     << "varnelo: argumento inesperado: agenda.txt\n";
    // When two actions meet, the message gives their long names in an order that does not depend
    // on the command line: "--instalar-atalho -h" is reported as "--help, --instalar-atalho". The
    // expected texts of such rows must follow that order.
    QTest::newRow("duas acoes") << QStringList { "--version", "--remover-atalho" }
                                << "varnelo: use uma opção de cada vez (--version, --remover-atalho)\n";
    // The help is an option like the others: with another one, neither runs.
    QTest::newRow("ajuda e versao") << QStringList { "--help", "--version" }
                                    << "varnelo: use uma opção de cada vez (--help, --version)\n";
    QTest::newRow("atalho e ajuda") << QStringList { "--instalar-atalho", "-h" }
                                    << "varnelo: use uma opção de cada vez (--help, --instalar-atalho)\n";
    // The escape character must reach the terminal as the four visible characters \x1B. Printed
    // raw, this argument would carry a control sequence that clears the screen.
    QTest::newRow("argumento com ESC")
        << QStringList { "a\x1B[2Jb" } << "varnelo: argumento inesperado: a\\x1B[2Jb\n";
    QTest::newRow("opcao do Qt sem seu valor") << QStringList { "-platform" } << "varnelo: falta o valor de ";
    // The option needs both an address and a user. With one of them it lacks a value, and with a
    // third argument, as in the next row, the extra one is reported as unexpected.
    QTest::newRow("sincronia sem usuario") << QStringList { "--configurar-sincronia", "http://127.0.0.1:1/" }
                                           << "varnelo: falta o valor de --configurar-sincronia\n";
    QTest::newRow("sincronia com argumento a mais") << QStringList { "--configurar-sincronia",
        "http://127.0.0.1:1/", "ana", "bea" } << "varnelo: argumento inesperado: bea\n";
    QTest::newRow("certificado sozinho") << QStringList { "--certificado",
        "ca.pem" } << "varnelo: a opção --certificado só vale com --configurar-sincronia\n";
    QTest::newRow("certificado com outra opcao") << QStringList { "--sincronizar", "--certificado",
        "ca.pem" } << "varnelo: a opção --certificado só vale com --configurar-sincronia\n";
    QTest::newRow("sincronizar e importar") << QStringList { "--sincronizar", "--importar",
        "a.vcf" } << "varnelo: use uma opção de cada vez (--importar, --sincronizar)\n";
    QTest::newRow("sincronizar com argumento")
        << QStringList { "--sincronizar", "agora" } << "varnelo: argumento inesperado: agora\n";
    // Short options may be grouped; a group with a letter that is none is named as typed.
    QTest::newRow("curtas agrupadas")
        << QStringList { "-hv" } << "varnelo: use uma opção de cada vez (--help, --version)\n";
    QTest::newRow("grupo com letra desconhecida")
        << QStringList { "-hq" } << "varnelo: opção desconhecida: -hq\n";
}

void tst_Linha_Comando::linha_errada()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, erro);

    Copia copia;
    const Saida resultado = copia.Roda(argumentos);
    // A wrong command line has its own status, 2, apart from the 1 of an operation that failed.
    // Standard output must stay empty so that a script reading it never takes an error for a
    // result, and the last line must point to the help.
    QCOMPARE(resultado.status, 2);
    QCOMPARE(resultado.saida, QString());
    QVERIFY2(resultado.erros.startsWith(erro), qPrintable(resultado.erros));
    QVERIFY2(resultado.erros.endsWith(QStringLiteral("Use «varnelo --help» para ver as opções.\n")),
        qPrintable(resultado.erros));
    QVERIFY(!copia.Tem_Loja());
}

void tst_Linha_Comando::sincronia_no_ajudante_data()
{
    // Both outcomes end with status 1, so the text is what tells them apart. A message about the
    // missing executable means the helper was not found, while one about the missing configuration
    // can be reached only after the helper ran and looked for the store.
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<bool>("com_ajudante");
    QTest::addColumn<bool>("por_ligacao");
    QTest::addColumn<QString>("erro");

    const QStringList sincronizar { "--sincronizar" };
    const QStringList configurar { "--configurar-sincronia", "http://127.0.0.1:1/", "ana" };
    // The %1 stands for the helper's full path, which depends on the temporary folder and is
    // unknown when the rows are built. The test fills it in.
    const QString falta
        = QStringLiteral("varnelo: a sincronia não está disponível: não foi possível executar %1");
    const QString sem_configuracao = QStringLiteral("varnelo: A sincronia não está configurada");
    QTest::newRow("sincronizar sem ajudante") << sincronizar << false << false << falta;
    QTest::newRow("configurar sem ajudante") << configurar << false << false << falta;
    QTest::newRow("sincronizar no ajudante") << sincronizar << true << false << sem_configuracao;
    // Started by a link in another folder: the helper is the one beside the real executable.
    QTest::newRow("sincronizar por uma ligacao") << sincronizar << true << true << sem_configuracao;
}

// The sync's options run in varnelo-sincronia from the executable's own folder, which finds the
// same copy's store; without it, a message and status 1, and nothing is made.
void tst_Linha_Comando::sincronia_no_ajudante()
{
    QFETCH(QStringList, argumentos);
    QFETCH(bool, com_ajudante);
    QFETCH(bool, por_ligacao);
    QFETCH(QString, erro);

    Copia copia;
    if (com_ajudante)
        copia.Com_Ajudante();
    // The link is placed in a folder that has no helper. If the program looked beside the path it
    // was started by, this row would get the message about the missing executable.
    const QString ligacao = QDir(copia.raiz.path()).filePath(QStringLiteral("ligacao/varnelo"));
    if (por_ligacao) {
        QVERIFY(QDir().mkpath(QFileInfo(ligacao).path()));
        QVERIFY(QFile::link(copia.programa, ligacao));
    }
    // Only the path used to start the program changes. The folder in copia.pasta still names the
    // real one, so the later checks for the store and for the helper's path keep looking in the
    // right place.
    if (por_ligacao)
        copia.programa = ligacao;
    const QTemporaryDir dados;
    const Saida resultado = copia.Roda(argumentos, { "XDG_DATA_HOME=" + dados.path() });
    QCOMPARE(resultado.status, 1);
    QCOMPARE(resultado.saida, QString());
    // The argument is filled in only where there is a place for it, as arg prints a warning when
    // the text has no %1.
    const QString esperado = erro.contains(QLatin1String("%1"))
        ? erro.arg(QDir(copia.pasta).filePath(QStringLiteral("varnelo-sincronia")))
        : erro;
    QVERIFY2(resultado.erros.startsWith(esperado), qPrintable(resultado.erros));
    QVERIFY(!copia.Tem_Loja());
    QVERIFY(QDir(dados.path()).isEmpty());
}

// The sync's program is the command line without the window: its ELF file needs no Qt Widgets
// nor Qt Gui and holds none of the window's code; the window's needs no network library.
void tst_Linha_Comando::bibliotecas_de_cada_programa_data()
{
    // The column precisa keeps the negative check honest: if the output of readelf were not
    // understood, the list of libraries would be empty and the check on nunca would pass with
    // nothing examined.
    QTest::addColumn<QString>("programa");
    QTest::addColumn<QStringList>("precisa");
    QTest::addColumn<QStringList>("nunca");
    QTest::addColumn<bool>("janela"); // holds frmVarnelo's code
    QTest::newRow("varnelo-sincronia")
        << QStringLiteral(VARNELO_SINCRONIA) << QStringList { "libQt6Core.so.6", "libQt6Network.so.6" }
        << QStringList { "libQt6Widgets.so.6", "libQt6Gui.so.6" } << false;
    QTest::newRow("varnelo") << QStringLiteral(VARNELO_PROGRAMA)
                             << QStringList { "libQt6Core.so.6", "libQt6Widgets.so.6" }
                             << QStringList { "libQt6Network.so.6", "libqt6keychain.so.1" } << true;
}

void tst_Linha_Comando::bibliotecas_de_cada_programa()
{
    QFETCH(QString, programa);
    QFETCH(QStringList, precisa);
    QFETCH(QStringList, nunca);
    QFETCH(bool, janela);

    QProcess readelf;
    // The dynamic section lists the libraries the file itself asks for. Those that come in only
    // through another library are not there, which makes it a better measure than a listing of
    // everything loaded at run time.
    readelf.start(
        QStringLiteral("readelf"), { QStringLiteral("--dynamic"), QStringLiteral("--wide"), programa });
    QVERIFY2(readelf.waitForFinished(30000), "readelf (binutils) did not run");
    QCOMPARE(readelf.exitCode(), 0);
    QStringList necessarias;
    // A line such as "(NEEDED)  Shared library: [libQt6Core.so.6]" yields libQt6Core.so.6. The
    // pattern is static so that it is compiled once for both rows.
    static const QRegularExpression needed(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    for (auto achado = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput()));
         achado.hasNext();)
        necessarias << achado.next().captured(1);
    for (const QString &biblioteca : precisa)
        QVERIFY2(necessarias.contains(biblioteca), qPrintable(necessarias.join(u' ')));
    for (const QString &biblioteca : nunca)
        QVERIFY2(!necessarias.contains(biblioteca), qPrintable(necessarias.join(u' ')));

    QProcess nm;
    // Libraries alone do not show whether the window's code was linked in, so the symbols are
    // searched for its class. nm reads the symbol table, which means the row that expects true
    // needs an executable that was not stripped.
    nm.start(QStringLiteral("nm"), { QStringLiteral("--demangle"), programa });
    QVERIFY2(nm.waitForFinished(30000), "nm (binutils) did not run");
    QCOMPARE(nm.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(nm.readAllStandardOutput()).contains(QLatin1String("frmVarnelo::")), janela);
}

// Run on its own, the helper does nothing but the sync's options.
void tst_Linha_Comando::ajudante_so_faz_sincronia()
{
    Copia copia;
    copia.Com_Ajudante();
    const QString ajudante = QDir(copia.pasta).filePath(QStringLiteral("varnelo-sincronia"));
    // Tries one option that belongs to the main program and an empty command line. Both must end
    // with status 2 and the same exact message, so the helper never opens a window or answers in
    // the main program's place.
    for (const QStringList &argumentos : { QStringList { "--version" }, QStringList {} }) {
        QProcess processo;
        processo.start(ajudante, argumentos);
        QVERIFY(processo.waitForFinished(60000));
        QCOMPARE(processo.exitCode(), 2);
        QCOMPARE(QString::fromUtf8(processo.readAllStandardError()),
            QStringLiteral("varnelo: o varnelo-sincronia só executa as opções da sincronia; o resto é com o "
                           "varnelo.\n"));
        QCOMPARE(processo.readAllStandardOutput(), QByteArray());
    }
    QVERIFY(!copia.Tem_Loja());
}

void tst_Linha_Comando::sem_tela_data()
{
    // The variables in ambiente replace what Roda sets by default. The row "-platform xcb" leaves
    // the offscreen platform in the environment on purpose: the program must fail for want of a
    // display, which shows that the option prevails over the variable.
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QStringList>("ambiente");

    // Both variables are removed, since a session often offers an X server and a Wayland
    // compositor at once and Qt could connect to whichever one remained.
    const QStringList sem_servidor { "DISPLAY=", "WAYLAND_DISPLAY=" };
    QTest::newRow("xcb sem DISPLAY") << QStringList {}
                                     << (sem_servidor + QStringList { "QT_QPA_PLATFORM=xcb" });
    QTest::newRow("-platform xcb") << QStringList { "-platform", "xcb" } << sem_servidor;
    QTest::newRow("servidor que nao existe")
        << QStringList {} << QStringList { "QT_QPA_PLATFORM=xcb", "DISPLAY=:65000", "WAYLAND_DISPLAY=" };
    QTest::newRow("wayland sem compositor")
        << QStringList {} << (sem_servidor + QStringList { "QT_QPA_PLATFORM=wayland" });
}

void tst_Linha_Comando::sem_tela()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QStringList, ambiente);

    Copia copia;
    // A desktop session has a runtime folder; without one libwayland prints its own English line.
    const QTemporaryDir execucao;
    // The arguments of these rows ask for no action, so the program goes on to open its window and
    // the failure comes from Qt's start. Qt ends the process with an abort when no platform can be
    // loaded, but the status expected here is the program's own 1, not the -2 Roda gives for a
    // crash.
    const Saida resultado
        = copia.Roda(argumentos, ambiente + QStringList { "XDG_RUNTIME_DIR=" + execucao.path() });
    QCOMPARE(resultado.status, 1);
    QCOMPARE(resultado.saida, QString());
    QVERIFY2(resultado.erros.startsWith(QStringLiteral("varnelo: não há tela gráfica disponível")),
        qPrintable(resultado.erros));
    // Qt's own English words are held back, not printed before ours.
    QVERIFY2(!resultado.erros.contains(QStringLiteral("could not")), qPrintable(resultado.erros));
    QVERIFY(!copia.Tem_Loja());
}

void tst_Linha_Comando::falha_grafica_data()
{
    // An empty plugin means the row runs on any installation of Qt. An empty text in the column qt
    // also passes by itself, because a string always contains the empty one.
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("plugin"); // that must be installed for the case, or empty
    QTest::addColumn<QString>("inicio");
    QTest::addColumn<QString>("qt"); // Qt's words that say what happened, or empty

    QTest::newRow("plugin que não existe")
        << QStringList { "-platform", "naoexiste" } << QString()
        << QStringLiteral("varnelo: não foi possível abrir uma janela: o Qt não tem o plugin de plataforma "
                          "«naoexiste». Os que ele tem: ")
        << QString();
    // eglfs finds no DRM device where its configuration says: a fatal error of another kind.
    QTest::newRow("eglfs sem o seu dispositivo")
        << QStringList { "-platform", "eglfs" } << QStringLiteral("libqeglfs.so")
        << QStringLiteral("varnelo: não foi possível abrir uma janela: o Qt parou ao iniciar a interface "
                          "gráfica. O que ele disse:\n  ")
        << QStringLiteral("Could not open DRM device");
}

// A fatal error of Qt's start that is not a missing display is not reported as one.
void tst_Linha_Comando::falha_grafica()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, plugin);
    QFETCH(QString, inicio);
    QFETCH(QString, qt);
    // Platform plugins are separate files under the platforms folder of Qt's plugin path, and a
    // distribution may leave some out. Without this check, a missing libqeglfs.so would produce
    // the message of the first row and fail for the wrong reason.
    if (!plugin.isEmpty()
        && !QFileInfo::exists(
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/") + plugin))
        QSKIP("this Qt has no such platform plugin");

    Copia copia;
    const QTemporaryDir execucao;
    const QString configuracao = QDir(execucao.path()).filePath(QStringLiteral("kms.json"));
    QFile arquivo(configuracao);
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    // Names a device that does not exist, so that eglfs fails in the same way on a machine with a
    // graphics card as on one without. The row about the unknown plugin never reads this file.
    arquivo.write(R"({ "device": "/nao/existe/card0" })");
    arquivo.close();
    // The empty QT_QPA_PLATFORM removes the offscreen value set by Roda, leaving the platform to
    // the command line alone.
    const Saida resultado = copia.Roda(argumentos,
        { "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=" + execucao.path(), "QT_QPA_EGLFS_INTEGRATION=eglfs_kms",
            "QT_QPA_EGLFS_KMS_CONFIG=" + configuracao });
    QCOMPARE(resultado.status, 1);
    QCOMPARE(resultado.saida, QString());
    QVERIFY2(resultado.erros.startsWith(inicio), qPrintable(resultado.erros));
    QVERIFY2(resultado.erros.contains(qt), qPrintable(resultado.erros));
    // The message for a missing display must not appear here: it would send the user to look for a
    // display when the cause is a plugin or a device.
    QVERIFY2(!resultado.erros.contains(QStringLiteral("tela gráfica")), qPrintable(resultado.erros));
    QVERIFY(!copia.Tem_Loja());
}

void tst_Linha_Comando::atalho_data()
{
    // The folder's name ends up inside the Exec and TryExec lines of the entry, so the third row
    // exercises the quoting with real characters, while the first two change only where the files
    // go.
    QTest::addColumn<QString>("subpasta");
    QTest::addColumn<bool>("usa_xdg");

    QTest::newRow("XDG_DATA_HOME") << QStringLiteral("programa") << true;
    // The base directory rules: unset or relative, it is ~/.local/share.
    QTest::newRow("sem XDG_DATA_HOME") << QStringLiteral("programa") << false;
    // Exec's quoting: the path in double quotes, with the quote, the backquote, the dollar
    // and the backslash escaped there, every backslash then doubled as in any value, and % doubled.
    QTest::newRow("pasta com espaço e sinais")
        << QStringLiteral("minha agenda $HOME \\ \"x\" `y` 'z'") << true;
}

void tst_Linha_Comando::atalho()
{
    QFETCH(QString, subpasta);
    QFETCH(bool, usa_xdg);

    Copia copia(subpasta);
    const QTemporaryDir casa;
    // The expected data folder is worked out here by the same rule the program must follow. When
    // usa_xdg is false the variable is not removed but set to a relative path, which has to be
    // ignored in favour of .local/share under HOME.
    const QString dados = usa_xdg ? QDir(casa.path()).filePath(QStringLiteral("dados"))
                                  : QDir(casa.path()).filePath(QStringLiteral(".local/share"));
    const QStringList ambiente { "HOME=" + casa.path(),
        usa_xdg ? "XDG_DATA_HOME=" + dados : QStringLiteral("XDG_DATA_HOME=relativa/nao/vale") };

    // Another program's files beside ours must outlive the removal.
    const QString alheio_menu = QDir(dados).filePath(QStringLiteral("applications/outro.desktop"));
    const QString alheio_icone = QDir(dados).filePath(QStringLiteral("icons/hicolor/48x48/apps/outro.png"));
    // The two files are made before the installation and left empty. They also make the
    // applications and 48x48 folders exist beforehand, so the program must work with folders it
    // did not create.
    for (const QString &alheio : { alheio_menu, alheio_icone }) {
        QVERIFY(QDir().mkpath(QFileInfo(alheio).path()));
        QFile arquivo(alheio);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
    }

    const Saida instalado = copia.Roda({ QStringLiteral("--instalar-atalho") }, ambiente);
    QCOMPARE(instalado.erros, QString());
    QCOMPARE(instalado.status, 0);
    // The path printed is the canonical one, with links resolved, because the entry must go on
    // working whatever name the program was started by.
    QVERIFY2(instalado.saida.startsWith(QStringLiteral("Atalho do Varnelo instalado no menu, para %1:\n")
                                            .arg(QFileInfo(copia.programa).canonicalFilePath())),
        qPrintable(instalado.saida));

    const QString entrada = QDir(dados).filePath(Entrada_Relativa);
    const QStringList icones = Icones_Relativos();
    QStringList nossos { entrada };
    for (const QString &icone : icones)
        nossos << QDir(dados).filePath(icone);
    // The keys must match exactly: a missing icon, an extra file or a lost foreign file all fail
    // the same comparison. Both sides are in ascending order, one by sort and the other by QMap.
    QStringList esperados = Nomes_Atalho(dados) + QStringList { alheio_menu, alheio_icone };
    esperados.sort();
    QCOMPARE(Retrato(dados).keys(), esperados);
    for (const QString &arquivo : nossos)
        QVERIFY2(instalado.saida.contains(QStringLiteral("  ") + arquivo + u'\n'), qPrintable(arquivo));

    QFile arquivo(entrada);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(arquivo.readAll()).split(u'\n');
    QCOMPARE(linhas.value(0), QStringLiteral("[Desktop Entry]"));
    QString esperado = QFileInfo(copia.programa).canonicalFilePath();
    // Backslashes are doubled first, so that those added for the other characters are not doubled
    // in the same pass. The last step then doubles them all as a desktop entry value requires. For
    // a$b the stages are a\$b, then "a\$b" in quotes, then "a\\$b". A single backslash in the path
    // ends as four.
    esperado.replace(u'\\', QStringLiteral("\\\\")).replace(u'$', QStringLiteral("\\$"));
    esperado.replace(u'"', QStringLiteral("\\\"")).replace(u'`', QStringLiteral("\\`"));
    esperado = QString(u'"' + esperado + u'"').replace(u'\\', QStringLiteral("\\\\"));
    QVERIFY2(linhas.contains(QStringLiteral("Exec=") + esperado), qPrintable(linhas.join(u'\n')));
    QVERIFY(linhas.contains(QStringLiteral("Name=Varnelo")));
    // TryExec holds a plain path and not a command line, so it takes no quotes and only the
    // doubling common to all values: one backslash becomes two here, against four in Exec.
    QVERIFY(linhas.contains(QStringLiteral("TryExec=")
        + QFileInfo(copia.programa).canonicalFilePath().replace(u'\\', QStringLiteral("\\\\"))));
    QVERIFY(linhas.contains(QStringLiteral("Icon=") + Id));
    QVERIFY(linhas.contains(QStringLiteral("StartupWMClass=") + Id));
    QVERIFY(linhas.contains(QStringLiteral("X-Varnelo-Atalho=true")));
    // Together with the two checks above, a count of 2 means exactly one line of each key. A
    // repeated key would make the entry invalid.
    QCOMPARE(linhas.filter(QRegularExpression(QStringLiteral("^(Exec|TryExec)="))).size(), 2);
    QVERIFY(linhas.contains(QStringLiteral("Type=Application")));
    QVERIFY(linhas.contains(QStringLiteral("Comment[pt_BR]=Guarde e procure nomes e telefones, de A a Z")));
    QVERIFY(linhas.contains(QStringLiteral("Categories=Office;ContactManagement;")));

    const QString validador = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // A missing validator is a failure and not a skip, so that the entry's syntax cannot go
    // unchecked without anyone noticing.
    if (validador.isEmpty())
        QFAIL("desktop-file-validate is missing (package desktop-file-utils)");
    QProcess validacao;
    validacao.setProcessChannelMode(QProcess::MergedChannels);
    validacao.start(validador, { entrada });
    QVERIFY(validacao.waitForFinished(60000));
    // The tool must exit with 0 and also print nothing. Warnings and hints leave its status at 0,
    // and with the channels merged they show up in the output read here.
    QVERIFY2(validacao.exitCode() == 0 && validacao.readAll().isEmpty(), "the entry is not valid");

    for (int i = 0; i < 4; ++i) {
        // Position i of this list goes with position i of Icones_Relativos, so the two must keep
        // the same order. The image's own dimensions are compared with the folder it was put in: a
        // 64 by 64 picture under 48x48 would be scaled by the menu.
        const int lado = QStringList { "48", "64", "128", "256" }[i].toInt();
        QImageReader leitor(QDir(dados).filePath(icones[i]));
        QCOMPARE(leitor.format(), QByteArray("png"));
        QCOMPARE(leitor.size(), QSize(lado, lado));
    }
    QFile svg(QDir(dados).filePath(icones.last()));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("<svg xmlns=\"http://www.w3.org/2000/svg\""));

    // Run with the same environment as the installation, since the program finds the files again
    // by working out their paths from it.
    const Saida removido = copia.Roda({ QStringLiteral("--remover-atalho") }, ambiente);
    QCOMPARE(removido.erros, QString());
    QCOMPARE(removido.status, 0);
    QVERIFY2(removido.saida.startsWith(QStringLiteral("Atalho do Varnelo removido do menu:\n")),
        qPrintable(removido.saida));
    for (const QString &nosso : nossos) {
        QVERIFY2(!QFileInfo::exists(nosso), qPrintable(nosso));
        QVERIFY(removido.saida.contains(QStringLiteral("  ") + nosso + u'\n'));
    }
    QVERIFY(QFileInfo::exists(alheio_menu));
    QVERIFY(QFileInfo::exists(alheio_icone));
    QVERIFY(!copia.Tem_Loja());
}

// Installing again over our own entry (another copy of the program moved the menu to
// itself, or the same one again) replaces it whole.
void tst_Linha_Comando::atalho_reinstalado()
{
    // The two copies live in different temporary folders, so their full paths differ and the
    // entry's text shows which one it belongs to. They share a data folder, which makes the second
    // installation meet the files of the first.
    Copia primeira, segunda;
    const QTemporaryDir dados;
    const QStringList ambiente { "XDG_DATA_HOME=" + dados.path() };
    QCOMPARE(primeira.Roda({ QStringLiteral("--instalar-atalho") }, ambiente).status, 0);
    const Saida outra = segunda.Roda({ QStringLiteral("--instalar-atalho") }, ambiente);
    QCOMPARE(outra.erros, QString());
    QCOMPARE(outra.status, 0);
    QFile entrada(QDir(dados.path()).filePath(Entrada_Relativa));
    QVERIFY(entrada.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(entrada.readAll());
    QVERIFY(texto.contains(QFileInfo(segunda.programa).canonicalFilePath()));
    QVERIFY(!texto.contains(QFileInfo(primeira.programa).canonicalFilePath()));
    // Only our own files, no temporary left beside them.
    QStringList esperados = Nomes_Atalho(dados.path());
    esperados.sort();
    QCOMPARE(Retrato(dados.path()).keys(), esperados);
}

void tst_Linha_Comando::atalho_alheio_data()
{
    // The rows cover the ways a name can be taken. For a regular file, bytes is its content; for a
    // link, it is the content of the target; for a folder it is not used.
    QTest::addColumn<QString>("relativo"); // which of our names is taken, under the data folder
    QTest::addColumn<QString>("como"); // "arquivo", "ligacao" (to a file elsewhere) or "pasta"
    QTest::addColumn<QByteArray>("bytes");

    // Looks like an entry for this program but lacks the line X-Varnelo-Atalho=true, which is the
    // mark of an entry written by it. The name and the command are not enough to claim the file.
    const QByteArray feita_a_mao
        = "[Desktop Entry]\nType=Application\nName=Varnelo do Zé\nExec=/opt/v/varnelo\n";
    QTest::newRow("entrada feita à mão") << Entrada_Relativa << "arquivo" << feita_a_mao;
    // Our key only counts as a line of its own.
    QTest::newRow("entrada que só cita a chave")
        << Entrada_Relativa << "arquivo" << QByteArray(feita_a_mao + "Comment=X-Varnelo-Atalho=true\n");
    // The target does hold the mark, alone on its line, and must still be refused. Reading the
    // mark through the link would lead the program to overwrite a file that lives somewhere else.
    QTest::newRow("entrada que é ligação")
        << Entrada_Relativa << "ligacao" << QByteArray("[Desktop Entry]\nX-Varnelo-Atalho=true\n");
    QTest::newRow("pasta no lugar da entrada") << Entrada_Relativa << "pasta" << QByteArray();
    // An icon has no line to carry the mark, so these rows depend on the content or the kind of
    // the file. This one takes the 128x128 name, after the entry and the smaller icons in the
    // list: a program that checked names as it wrote would already have left files behind.
    QTest::newRow("ícone de outro tema")
        << Icones_Relativos().at(2) << "arquivo" << QByteArray("\x89PNG outro");
    QTest::newRow("ícone que é ligação") << Icones_Relativos().at(4) << "ligacao" << QByteArray("<svg/>");
}

// A file at one of our names that we did not write is neither replaced, nor written
// through, nor removed; the refusal says which and changes nothing at all.
void tst_Linha_Comando::atalho_alheio()
{
    QFETCH(QString, relativo);
    QFETCH(QString, como);
    QFETCH(QByteArray, bytes);

    Copia copia;
    const QTemporaryDir casa;
    const QString dados = QDir(casa.path()).filePath(QStringLiteral("dados"));
    const QString fora = QDir(casa.path()).filePath(QStringLiteral("fora/alvo"));
    const QString caminho = QDir(dados).filePath(relativo);
    if (como == u"pasta") {
        QVERIFY(QDir().mkpath(caminho));
        // The file inside makes the folder visible to Retrato, which records files and links, and
        // shows that the folder's content was not removed either.
        QVERIFY(Escreve(caminho + QStringLiteral("/dentro"), "meu"));
    } else if (como == u"ligacao") {
        QVERIFY(Escreve(fora, bytes));
        QVERIFY(QDir().mkpath(QFileInfo(caminho).path()));
        QVERIFY(QFile::link(fora, caminho));
    } else {
        QVERIFY(Escreve(caminho, bytes));
    }
    // Covers the whole home folder and not just the data folder, so the target of the link, which
    // lies under fora, is compared as well. A write through the link would change the bytes
    // recorded for it.
    const QMap<QString, QByteArray> antes = Retrato(casa.path());
    const QStringList ambiente { "HOME=" + casa.path(), "XDG_DATA_HOME=" + dados };

    const Saida instalado = copia.Roda({ QStringLiteral("--instalar-atalho") }, ambiente);
    QCOMPARE(instalado.status, 1);
    QCOMPARE(instalado.saida, QString());
    QVERIFY2(
        instalado.erros.startsWith(QStringLiteral("varnelo: Não foi possível substituir %1:\n").arg(caminho)),
        qPrintable(instalado.erros));
    QVERIFY2(instalado.erros.endsWith(QStringLiteral("\nO atalho não foi instalado.\n")),
        qPrintable(instalado.erros));
    QVERIFY(!instalado.erros.contains(u'\r'));
    QCOMPARE(Retrato(casa.path()), antes);

    // Finding only foreign files is not an error for the removal: it ends with status 0, names
    // what it left in place and leaves the snapshot as it was.
    const Saida removido = copia.Roda({ QStringLiteral("--remover-atalho") }, ambiente);
    QCOMPARE(removido.status, 0);
    QCOMPARE(removido.erros, QString());
    QVERIFY2(removido.saida.contains(QStringLiteral("não foram gravados pelo Varnelo:\n  %1\n").arg(caminho)),
        qPrintable(removido.saida));
    QCOMPARE(Retrato(casa.path()), antes);

    // With ours installed beside it (the taken name moved away and back), removal takes only ours.
    const QString guardado = caminho + QStringLiteral(".guardado");
    QVERIFY(QDir().rename(caminho, guardado));
    QCOMPARE(copia.Roda({ QStringLiteral("--instalar-atalho") }, ambiente).status, 0);
    QVERIFY(QFile::remove(caminho));
    QVERIFY(QDir().rename(guardado, caminho));
    const Saida parcial = copia.Roda({ QStringLiteral("--remover-atalho") }, ambiente);
    QCOMPARE(parcial.status, 0);
    QVERIFY(parcial.saida.startsWith(QStringLiteral("Atalho do Varnelo removido do menu:\n")));
    // Equal to the first snapshot, which means the removal took away the files that were ours and
    // nothing else. Folders made by the installation do not enter the comparison.
    QCOMPARE(Retrato(casa.path()), antes);
}

void tst_Linha_Comando::atalho_pasta_impedida_data()
{
    // The file and the folder in the message differ when the obstacle is higher up: with a file at
    // icons/hicolor/48x48, it is the apps folder below it that cannot be made.
    QTest::addColumn<QString>("arquivo"); // a user's file where a folder of ours must go
    QTest::addColumn<QString>("pasta"); // the folder the message names
    QTest::addColumn<bool>("algo_gravado"); // the entry, written first, is in place
    QTest::newRow("applications") << "applications"
                                  << "applications" << false;
    QTest::newRow("pasta de um ícone") << "icons/hicolor/48x48"
                                       << "icons/hicolor/48x48/apps" << true;
}

// A folder that cannot be made is reported with the system's reason, and the file in its way stays.
void tst_Linha_Comando::atalho_pasta_impedida()
{
    QFETCH(QString, arquivo);
    QFETCH(QString, pasta);
    QFETCH(bool, algo_gravado);
    Copia copia;
    const QTemporaryDir dados;
    QVERIFY(Escreve(QDir(dados.path()).filePath(arquivo), "meu"));

    const Saida resultado
        = copia.Roda({ QStringLiteral("--instalar-atalho") }, { "XDG_DATA_HOME=" + dados.path() });
    QCOMPARE(resultado.status, 1);
    // Both rows expect the reason for ENOTDIR, including the one where the file has the very name
    // of the folder wanted. The text is taken from Texto_Erro so that it is the same wording the
    // program uses.
    const QString esperado = QStringLiteral("varnelo: Não foi possível criar a pasta %1:\n%2\n")
                                 .arg(QDir(dados.path()).filePath(pasta), Texto_Erro(ENOTDIR));
    QVERIFY2(resultado.erros.startsWith(esperado), qPrintable(resultado.erros));
    const QString entrada = QDir(dados.path()).filePath(Entrada_Relativa);
    // The entry is written before the icons, so an obstacle in an icon folder leaves it on disk.
    // The program must then list what it wrote and say how to undo it. An obstacle in applications
    // stops it before any write, and the message ends by saying that nothing was installed.
    if (algo_gravado) {
        QCOMPARE(resultado.saida, QStringLiteral("Gravado: %1\n").arg(entrada));
        QVERIFY(resultado.erros.endsWith(
            QStringLiteral("\nO atalho ficou incompleto; --remover-atalho apaga o que foi gravado.\n")));
    } else {
        QCOMPARE(resultado.saida, QString());
        QCOMPARE(resultado.erros, esperado + QStringLiteral("O atalho não foi instalado.\n"));
        QVERIFY(!QFileInfo::exists(entrada));
    }
    QFile estorvo(QDir(dados.path()).filePath(arquivo));
    QVERIFY(estorvo.open(QIODevice::ReadOnly));
    QCOMPARE(estorvo.readAll(), QByteArray("meu"));
}

void tst_Linha_Comando::atalho_caminho_que_o_menu_nao_abre_data()
{
    // These are all valid folder names on Linux, where a name may hold any byte except the slash
    // and the null one. The copy therefore runs normally, and it is the installation that has to
    // refuse the path.
    QTest::addColumn<QString>("subpasta");
    // GLib refuses an Exec with a field code it does not know, and a doubled %% is not launched either.
    QTest::newRow("por cento") << QStringLiteral("100% agenda");
    QTest::newRow("tabulação") << QStringLiteral("agenda\tnova");
    QTest::newRow("caractere de controle") << QStringLiteral("agenda\x01");
    QTest::newRow("DEL") << QStringLiteral("agenda\x7f");
    QTest::newRow("CR") << QStringLiteral("agenda\rnova");
    QTest::newRow("LF") << QStringLiteral("agenda\nnova");
}

void tst_Linha_Comando::atalho_caminho_que_o_menu_nao_abre()
{
    QFETCH(QString, subpasta);
    Copia copia(subpasta);
    const QTemporaryDir dados;
    const Saida resultado
        = copia.Roda({ QStringLiteral("--instalar-atalho") }, { "XDG_DATA_HOME=" + dados.path() });
    QCOMPARE(resultado.status, 1);
    QCOMPARE(resultado.saida, QString());
    QVERIFY2(resultado.erros.startsWith(QStringLiteral("varnelo: Não foi possível pôr no menu ")),
        qPrintable(resultado.erros));
    QVERIFY(resultado.erros.contains(QStringLiteral("O atalho não foi instalado.")));
    // The path is named escaped: a CR in it would otherwise rewrite the line on a terminal.
    QVERIFY2(std::none_of(resultado.erros.begin(), resultado.erros.end(),
                 [](QChar c) { return c != u'\n' && c.unicode() < 0x20; }),
        qPrintable(resultado.erros));
    // The refusal must come before the first write: an entry left behind would appear in the menu
    // and do nothing when chosen.
    QVERIFY(QDir(dados.path()).isEmpty());
}

void tst_Linha_Comando::remover_sem_atalho()
{
    Copia copia;
    const QTemporaryDir dados;
    const Saida resultado
        = copia.Roda({ QStringLiteral("--remover-atalho") }, { "XDG_DATA_HOME=" + dados.path() });
    // Having nothing to remove counts as success, so the option can be repeated, or called from an
    // uninstall script, without a failure. The message names the data folder that was searched.
    QCOMPARE(resultado.status, 0);
    QCOMPARE(resultado.saida,
        QStringLiteral("Não há atalho do Varnelo em %1: nada a remover.\n").arg(dados.path()));
    QVERIFY(QDir(dados.path()).isEmpty());
    QVERIFY(!copia.Tem_Loja());
}

// Gives the test a QCoreApplication, so the test process needs no display even though it starts
// programs that do. The moc include has to come after the class, which it refers to. The slots
// defined below it belong to the same source file and are called like the others.
QTEST_GUILESS_MAIN(tst_Linha_Comando)
#include "tst_linha_comando.moc"

void tst_Linha_Comando::ajuda_em_80_colunas_data()
{
    QTest::addColumn<QString>("subpasta");
    QTest::addColumn<QString>("dados"); // under the test's folder, for XDG_DATA_HOME
    QTest::addColumn<QString>("escrito"); // what the help must show of it
    QTest::newRow("portátil") << QStringLiteral("programa") << QStringLiteral("dados") << QString();
    // The folder's name alone is longer than a line, so wrapping between whole paths is not
    // enough: the help has to break inside the path.
    const QString longa = QStringLiteral("uma pasta de nome comprido que sozinho passa de oitenta colunas "
                                         "na tela de um terminal");
    QTest::newRow("instalada, caminho longo") << QStringLiteral("usr/bin") << longa << QString();
    QTest::newRow("instalada, ESC no caminho") << QStringLiteral("usr/bin") << QStringLiteral("a\x1B[2Jb")
                                               << QStringLiteral("a\\x1B[2Jb/varnelo/Dat");
}

// Every line of the help fits a terminal of 80 columns (fold leaves it as it is), and the
// store's path is printed escaped.
void tst_Linha_Comando::ajuda_em_80_colunas()
{
    QFETCH(QString, subpasta);
    QFETCH(QString, dados);
    QFETCH(QString, escrito);
    Copia copia(subpasta);
    // The folder is named but never created. Printing the help must not depend on it.
    const QString xdg = QDir(copia.raiz.path()).filePath(dados);
    const Saida resultado = copia.Roda({ QStringLiteral("--help") }, { "XDG_DATA_HOME=" + xdg });
    QCOMPARE(resultado.status, 0);
    QCOMPARE(resultado.erros, QString());
    QProcess fold;
    fold.start(QStringLiteral("fold"), { QStringLiteral("-w"), QStringLiteral("80") });
    QVERIFY(fold.waitForStarted());
    fold.write(resultado.saida.toUtf8());
    // Closing the channel gives fold its end of input. Without it, fold would go on waiting for
    // more text and waitForFinished would run out of time.
    fold.closeWriteChannel();
    QVERIFY(fold.waitForFinished());
    QCOMPARE(QString::fromUtf8(fold.readAllStandardOutput()), resultado.saida);
    QVERIFY(!resultado.saida.contains(u'\x1B'));
    if (!escrito.isEmpty())
        QVERIFY2(QString(resultado.saida).remove(u'\n').contains(escrito), qPrintable(resultado.saida));
}

// With a data folder whose name is not UTF-8, the help says what the import says: that store
// cannot be named, not another one.
void tst_Linha_Comando::ajuda_com_dados_fora_de_utf8()
{
    Copia copia(QStringLiteral("usr/bin"));
    const QByteArray xdg = QFile::encodeName(copia.raiz.path()) + "/dados\xFF";
    const QString motivo = QStringLiteral("o nome da pasta não é UTF-8");
    for (const QStringList &argumentos :
        { QStringList { "--help" }, QStringList { "--importar", "nada.vcf" } }) {
        QProcess processo;
        processo.setProcessChannelMode(QProcess::MergedChannels);
        // A lone 0xFF byte is not valid UTF-8 and would not survive in a QString, so the variable
        // cannot be passed through QProcess. The shell builds it: printf '\377' writes the byte,
        // $0 is the program, $1 the start of the path and the remaining arguments go on unchanged.
        // With exec, the program takes the shell's place and its output is what is read.
        const QStringList comando { QStringLiteral("-c"),
            QStringLiteral("XDG_DATA_HOME=\"$1\"$(printf '\\377') exec \"$0\" \"${@:2}\""), copia.programa,
            copia.raiz.path() + QStringLiteral("/dados") };
        processo.start(QStringLiteral("bash"), comando + argumentos);
        QVERIFY(processo.waitForFinished(60000));
        // The channels are merged because the reason may come on either stream, depending on the
        // option. The newlines become spaces in case the sentence was wrapped.
        const QString texto = QString::fromUtf8(processo.readAll()).replace(u'\n', u' ');
        QVERIFY2(texto.contains(motivo), qPrintable(texto));
        QVERIFY2(!texto.contains(QStringLiteral("os dados ficam")), qPrintable(texto));
    }
    QVERIFY(!copia.Tem_Loja());
    QVERIFY(!QFileInfo::exists(QFile::decodeName(xdg)));
}

void tst_Linha_Comando::saida_que_falha_data()
{
    // With erros_tambem true, standard error cannot be written either, so the exit status is the
    // only sign of the failure left to check.
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<bool>("erros_tambem");
    QTest::newRow("--help") << QStringList { "--help" } << false;
    QTest::newRow("--version") << QStringList { "--version" } << false;
    QTest::newRow("--help, e os erros também") << QStringList { "--help" } << true;
    QTest::newRow("--remover-atalho") << QStringList { "--remover-atalho" } << false;
    // Outputs longer than the text stream's buffer, which fail part-way before the last flush.
    QTest::newRow("--historico") << QStringList { "--historico" } << false;
    QTest::newRow("--restaurar") << QStringList { "--restaurar", "1d", "--sim" } << false;
    QTest::newRow("--relatorio-sincronia") << QStringList { "--relatorio-sincronia" } << false;
}

namespace
{

// A store whose history and record of syncs both print far more than the text stream keeps
// before it writes: a thousand contacts imported (fifty for each of twenty letters), twenty syncs of forty
// long lines.
void Prepara_Saida_Longa(const Copia &copia, const QProcessEnvironment &env, const QTemporaryDir &dados)
{
    QByteArray csv = "Nome,Telefone\r\n";
    // Line i is a name made of a letter, "na" and the number, with the number as telephone: i = 0
    // gives "Ana 0,0" and i = 21 gives "Bna 21,21". The number keeps the names distinct, so none
    // of them is a repetition of another.
    for (int i = 0; i < 1000; ++i)
        csv += QByteArray(1, "ABCDEFGHIJLMNOPQRSTU"[i % 20]) + "na " + QByteArray::number(i) + ","
            + QByteArray::number(i) + "\r\n";
    const QString arquivo = QDir(dados.path()).filePath(QStringLiteral("mil.csv"));
    QFile escrita(arquivo);
    QVERIFY(escrita.open(QIODevice::WriteOnly) && escrita.write(csv) == csv.size());
    // Closing writes out what QFile still holds in memory. The import runs in another process and
    // would otherwise read a shortened file.
    escrita.close();
    QProcess importa;
    importa.setProcessEnvironment(env);
    importa.start(copia.programa, { QStringLiteral("--importar"), arquivo });
    QVERIFY(importa.waitForFinished(60000));
    QCOMPARE(importa.exitCode(), 0);

    // The store is where this copy keeps it: beside the program, or under the data folder.
    QStringList achadas;
    // Searches both places and does not assume a layout. Finding exactly one store confirms that
    // the import made it and that the record below goes next to the right one.
    for (const QString &onde : { copia.pasta, dados.path() }) {
        QDirIterator busca(onde, { QStringLiteral("Dat") }, QDir::Dirs, QDirIterator::Subdirectories);
        while (busca.hasNext())
            achadas << busca.next();
    }
    QCOMPARE(achadas.size(), 1);
    // The folder that contains Dat, not Dat itself: the record of syncs is kept beside the store.
    const QDir raiz = QFileInfo(achadas.constFirst()).dir();
    QByteArray relatorios = "{\"versao\": 1, \"relatorios\": [";
    // Builds 20 reports of 40 lines of 200 characters, which is 160,000 characters before the
    // punctuation. The conditional comma comes before each element except the first, as JSON
    // allows none after the last.
    for (int r = 0; r < 20; ++r) {
        relatorios += QByteArray(r ? "," : "")
            + "{\"quando\": \"2027-01-03T10:00:00Z\", \"status\": 0, \"linhas\": [";
        for (int l = 0; l < 40; ++l)
            relatorios += QByteArray(l ? "," : "") + '"' + QByteArray(200, 'x') + '"';
        relatorios += "]}";
    }
    relatorios += "]}";
    // The record is read by the helper, which the program looks for beside itself.
    QVERIFY(QFile::copy(
        QStringLiteral(VARNELO_SINCRONIA), QDir(copia.pasta).filePath(QStringLiteral("varnelo-sincronia"))));
    QFile registro(raiz.filePath(QStringLiteral("sincronia-relatorios.json")));
    QVERIFY(registro.open(QIODevice::WriteOnly) && registro.write(relatorios) == relatorios.size());
}

} // namespace

// Output that cannot be written (a full disk) is a failure, said on standard error while
// that can still be written.
void tst_Linha_Comando::saida_que_falha()
{
    QFETCH(QStringList, argumentos);
    QFETCH(bool, erros_tambem);
    // Every write to /dev/full fails with the error of a full disk, which reproduces the condition
    // without filling a real one. The device is particular to some systems, hence the skip.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    Copia copia;
    const QTemporaryDir dados;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dados.path());
    Prepara_Saida_Longa(copia, env, dados);
    // A QVERIFY that fails inside Prepara_Saida_Longa returns only from that function. Without
    // this check the test would go on with a store that was not fully prepared.
    if (QTest::currentTestFailed())
        return;
    QProcess processo;
    processo.setProcessEnvironment(env);
    // Roda captures both streams through pipes, which accept the output, so this case drives its
    // own QProcess and sends standard output to the device.
    processo.setStandardOutputFile(QStringLiteral("/dev/full"));
    if (erros_tambem)
        processo.setStandardErrorFile(QStringLiteral("/dev/full"));
    processo.start(copia.programa, argumentos);
    QVERIFY(processo.waitForFinished(60000));
    // Checked before the exit code, which has no meaning if the process crashed.
    QCOMPARE(processo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(processo.exitCode(), 1);
    if (!erros_tambem)
        QCOMPARE(QString::fromUtf8(processo.readAllStandardError()),
            QStringLiteral(
                "varnelo: não foi possível escrever na saída padrão: Não há espaço livre no disco.\n"));
}

void tst_Linha_Comando::estados_como_o_manual_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("manual"); // the man page's words for the case, under that status
    QTest::addColumn<QStringList>("argumentos");
    // A null array means no file is made, which is different from an empty one. The rows that name
    // nada.vcf or a.txt pass null, and so do those that import nothing.
    QTest::addColumn<QByteArray>("arquivo"); // written as a.vcf before the run, unless null
    QTest::addColumn<QStringList>("ambiente");

    const QByteArray cartao = "BEGIN:VCARD\r\nFN:Ana\r\nTEL:1\r\nEND:VCARD\r\n";
    QTest::newRow("0, importação") << 0 << "Success" << QStringList { "--importar", "a.vcf" } << cartao
                                   << QStringList {};
    QTest::newRow("1, sem tela") << 1 << "no display to open the window on" << QStringList {} << QByteArray()
                                 << QStringList { "QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY=" };
    QTest::newRow("1, arquivo que não existe")
        << 1 << "a file that cannot be read or written" << QStringList { "--importar", "nada.vcf" }
        << QByteArray() << QStringList {};
    QTest::newRow("1, arquivo que não é vCard")
        << 1 << "a file that is not vCard or CSV" << QStringList { "--importar", "a.vcf" }
        << QByteArray("Nome,Telefone\r\nAna,1\r\n") << QStringList {};
    QTest::newRow("1, extensão que não é .vcf nem .csv")
        << 1 << "a file that is not vCard or CSV" << QStringList { "--importar", "a.txt" } << QByteArray()
        << QStringList {};
    QTest::newRow("1, exportação sem agenda")
        << 1 << "a file that cannot be read or written" << QStringList { "--exportar", "b.vcf" }
        << QByteArray() << QStringList {};
    QTest::newRow("1, contato deixado de fora")
        << 1 << "some contacts were left out" << QStringList { "--importar", "a.vcf" }
        << QByteArray("BEGIN:VCARD\r\nFN:Kátia\r\nEND:VCARD\r\n") << QStringList {};
    QTest::newRow("1, sincronia sem o ajudante")
        << 1 << "a synchronisation that could not finish" << QStringList { "--sincronizar" } << QByteArray()
        << QStringList {};
    QTest::newRow("2, opção desconhecida")
        << 2 << "an unknown option" << QStringList { "--xyz" } << QByteArray() << QStringList {};
    QTest::newRow("2, argumento solto")
        << 2 << "a stray argument" << QStringList { "a.vcf" } << QByteArray() << QStringList {};
    QTest::newRow("2, duas opções") << 2 << "two options at once" << QStringList { "--help", "--version" }
                                    << QByteArray() << QStringList {};
}

// The exit statuses the manual page's table gives, case by case: each row's words are under
// its status there, and the program ends with it.
void tst_Linha_Comando::estados_como_o_manual()
{
    QFETCH(int, status);
    QFETCH(QString, manual);
    QFETCH(QStringList, argumentos);
    QFETCH(QByteArray, arquivo);
    QFETCH(QStringList, ambiente);

    QFile pagina(QStringLiteral(VARNELO_MANUAL));
    QVERIFY(pagina.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(pagina.readAll());
    const qsizetype secao = texto.indexOf(QStringLiteral(".SH \"EXIT STATUS\""));
    QVERIFY(secao >= 0);
    // Cuts the page from the heading to the next one, so that the same words in another section
    // cannot satisfy the check. The search for the next heading starts one character later, to go
    // past the current one.
    const QString tabela = texto.mid(secao, texto.indexOf(QStringLiteral("\n.SH "), secao + 1) - secao);
    // The entry of each status runs from ".B N" to the next ".TP"; the man page breaks lines anywhere.
    const qsizetype entrada = tabela.indexOf(QStringLiteral(".B %1\n").arg(status));
    QVERIFY(entrada >= 0);
    QString palavras = tabela.mid(entrada, tabela.indexOf(QStringLiteral(".TP"), entrada) - entrada);
    // Undoes the page's line breaks. A newline, the spaces before it and a font macro after it
    // become one space, so "no display\n.B to open" reads "no display to open". The next line
    // drops the roff escapes \- and \& altogether, and the expected words are written without
    // them.
    palavras.replace(QRegularExpression(QStringLiteral("\\s*\\n(\\.[A-Z]+ )?")), QStringLiteral(" "));
    palavras.remove(QRegularExpression(QStringLiteral("\\\\[-&]")));
    QVERIFY2(palavras.contains(manual), qPrintable(palavras));

    Copia copia;
    if (!arquivo.isNull())
        QVERIFY(Escreve(QDir(copia.raiz.path()).filePath(QStringLiteral("a.vcf")), arquivo));
    const QTemporaryDir execucao;
    const Saida resultado
        = copia.Roda(argumentos, ambiente + QStringList { "XDG_RUNTIME_DIR=" + execucao.path() });
    QCOMPARE(resultado.status, status);
    // A failure is said: on standard error, or for contacts left out, in the import's report.
    if (status != 0)
        QVERIFY2(resultado.erros.startsWith(QStringLiteral("varnelo: "))
                || (status == 1 && !resultado.saida.isEmpty()),
            qPrintable(resultado.erros));
}

// An installed copy's menu entry comes with what installed it: the option says so and writes nothing.
void tst_Linha_Comando::atalho_da_copia_instalada()
{
    // The usr/bin layout alone makes the copy count as installed; no other installed file exists
    // in this folder. The entry named in the message is worked out from the executable's place:
    // from root/usr/bin it is root/usr/share/applications. The status is 0, because the menu entry
    // is taken as already provided.
    Copia copia(QStringLiteral("usr/bin"));
    const QTemporaryDir dados;
    const Saida resultado
        = copia.Roda({ QStringLiteral("--instalar-atalho") }, { "XDG_DATA_HOME=" + dados.path() });
    QCOMPARE(resultado.status, 0);
    QCOMPARE(resultado.erros, QString());
    QVERIFY2(resultado.saida.contains(QStringLiteral("%1/usr/share/applications/%2.desktop")
                                          .arg(QFileInfo(copia.raiz.path()).canonicalFilePath(), Id)),
        qPrintable(resultado.saida));
    QVERIFY(QDir(dados.path()).isEmpty());
    QVERIFY(!copia.Tem_Loja());
}
