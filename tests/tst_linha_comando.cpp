#include "linha_comando.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The built program's command line, each case in a folder of its own with a copy of the
// executable: an option that needs no window must leave no store beside it.
class tst_Linha_Comando : public QObject
{
    Q_OBJECT

private slots:
    void sem_janela_data();
    void sem_janela();
    void ajuda_lista_cada_opcao();
    void linha_errada_data();
    void linha_errada();
    void sem_tela_data();
    void sem_tela();
    void atalho_data();
    void atalho();
    void remover_sem_atalho();
};

namespace
{

struct Saida {
    int status = -1;
    QString saida;
    QString erros;
};

// A copy of the program in a fresh folder (whose name may hold characters the desktop
// entry must quote) and runs of it.
struct Copia {
    QTemporaryDir raiz;
    QString pasta;
    QString programa;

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
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString &par : ambiente) {
            const QString nome = par.section(u'=', 0, 0), valor = par.section(u'=', 1);
            if (valor.isEmpty())
                env.remove(nome);
            else
                env.insert(nome, valor);
        }
        QProcess processo;
        processo.setProcessEnvironment(env);
        processo.setWorkingDirectory(raiz.path());
        processo.start(programa, argumentos);
        Saida saida;
        // A run that opened a window by mistake never ends by itself.
        if (!processo.waitForFinished(60000)) {
            processo.kill();
            processo.waitForFinished();
            saida.erros = QStringLiteral("(still running after 60 s: a window opened?)");
            return saida;
        }
        saida.status = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -2;
        saida.saida = QString::fromUtf8(processo.readAllStandardOutput());
        saida.erros = QString::fromUtf8(processo.readAllStandardError());
        return saida;
    }

    bool Tem_Loja() const { return QFileInfo::exists(QDir(pasta).filePath(QStringLiteral("Dat"))); }
};

} // namespace

void tst_Linha_Comando::sem_janela_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("saida");

    const QString versao = QStringLiteral("Varnelo 1.0.4\n");
    QTest::newRow("--version") << QStringList { "--version" } << versao;
    QTest::newRow("-v") << QStringList { "-v" } << versao;
    QTest::newRow("--version com opcao do Qt") << QStringList { "-platform", "xcb", "--version" } << versao;
    // The help answers whatever else is asked with it.
    QTest::newRow("--help") << QStringList { "--help" } << QString();
    QTest::newRow("-h") << QStringList { "-h" } << QString();
    QTest::newRow("--help com outra opcao") << QStringList { "--instalar-atalho", "--help" } << QString();
}

// Without a display at all: were a QApplication made, the run would end with status 1.
void tst_Linha_Comando::sem_janela()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, saida);

    Copia copia;
    const QTemporaryDir dados;
    const Saida resultado = copia.Roda(argumentos,
        { "QT_QPA_PLATFORM=xcb", "DISPLAY=", "WAYLAND_DISPLAY=", "XDG_DATA_HOME=" + dados.path() });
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
    const QStringList nomes = Nomes_Opcoes();
    QVERIFY(nomes.contains(QStringLiteral("--help")));
    QVERIFY(nomes.contains(QStringLiteral("--instalar-atalho")));
    for (const QString &nome : nomes)
        QVERIFY2(resultado.saida.contains(QStringLiteral("  ") + nome)
                || resultado.saida.contains(QStringLiteral(", ") + nome),
            qPrintable(nome + QStringLiteral(" missing from:\n") + resultado.saida));
    QVERIFY(resultado.saida.contains(QStringLiteral("-platform")));
}

void tst_Linha_Comando::linha_errada_data()
{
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
    QTest::newRow("duas acoes") << QStringList { "--version", "--remover-atalho" }
                                << "varnelo: use uma opção de cada vez (--version, --remover-atalho)\n";
    QTest::newRow("opcao do Qt sem seu valor") << QStringList { "-platform" } << "varnelo: falta o valor de ";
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
}

void tst_Linha_Comando::linha_errada()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QString, erro);

    Copia copia;
    const Saida resultado = copia.Roda(argumentos);
    QCOMPARE(resultado.status, 2);
    QCOMPARE(resultado.saida, QString());
    QVERIFY2(resultado.erros.startsWith(erro), qPrintable(resultado.erros));
    QVERIFY2(resultado.erros.endsWith(QStringLiteral("Use «varnelo --help» para ver as opções.\n")),
        qPrintable(resultado.erros));
    QVERIFY(!copia.Tem_Loja());
}

void tst_Linha_Comando::sem_tela_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QStringList>("ambiente");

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

void tst_Linha_Comando::atalho_data()
{
    QTest::addColumn<QString>("subpasta");
    QTest::addColumn<bool>("usa_xdg");

    QTest::newRow("XDG_DATA_HOME") << QStringLiteral("programa") << true;
    // The base directory rules: unset or relative, it is ~/.local/share.
    QTest::newRow("sem XDG_DATA_HOME") << QStringLiteral("programa") << false;
    // Exec's quoting: the path in double quotes, with the quote, the backquote, the dollar
    // and the backslash escaped there, every backslash then doubled as in any value, and % doubled.
    QTest::newRow("pasta com espaço e sinais")
        << QStringLiteral("minha agenda $HOME 100% \\ \"x\" `y`") << true;
}

void tst_Linha_Comando::atalho()
{
    QFETCH(QString, subpasta);
    QFETCH(bool, usa_xdg);

    Copia copia(subpasta);
    const QTemporaryDir casa;
    const QString dados = usa_xdg ? QDir(casa.path()).filePath(QStringLiteral("dados"))
                                  : QDir(casa.path()).filePath(QStringLiteral(".local/share"));
    const QStringList ambiente { "HOME=" + casa.path(),
        usa_xdg ? "XDG_DATA_HOME=" + dados : QStringLiteral("XDG_DATA_HOME=relativa/nao/vale") };

    // Another program's files beside ours must outlive the removal.
    const QString alheio_menu = QDir(dados).filePath(QStringLiteral("applications/outro.desktop"));
    const QString alheio_icone = QDir(dados).filePath(QStringLiteral("icons/hicolor/48x48/apps/outro.png"));
    for (const QString &alheio : { alheio_menu, alheio_icone }) {
        QVERIFY(QDir().mkpath(QFileInfo(alheio).path()));
        QFile arquivo(alheio);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
    }

    const Saida instalado = copia.Roda({ QStringLiteral("--instalar-atalho") }, ambiente);
    QCOMPARE(instalado.erros, QString());
    QCOMPARE(instalado.status, 0);
    QVERIFY2(instalado.saida.startsWith(QStringLiteral("Atalho do Varnelo instalado no menu, para %1:\n")
                                            .arg(QFileInfo(copia.programa).canonicalFilePath())),
        qPrintable(instalado.saida));

    const QString entrada = QDir(dados).filePath(QStringLiteral("applications/varnelo.desktop"));
    const QStringList icones { "icons/hicolor/48x48/apps/varnelo.png", "icons/hicolor/64x64/apps/varnelo.png",
        "icons/hicolor/128x128/apps/varnelo.png", "icons/hicolor/256x256/apps/varnelo.png",
        "icons/hicolor/scalable/apps/varnelo.svg" };
    QStringList nossos { entrada };
    for (const QString &icone : icones)
        nossos << QDir(dados).filePath(icone);
    for (const QString &arquivo : nossos)
        QVERIFY2(instalado.saida.contains(QStringLiteral("  ") + arquivo + u'\n'), qPrintable(arquivo));

    QFile arquivo(entrada);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(arquivo.readAll()).split(u'\n');
    QCOMPARE(linhas.value(0), QStringLiteral("[Desktop Entry]"));
    QString esperado = QFileInfo(copia.programa).canonicalFilePath();
    esperado.replace(u'\\', QStringLiteral("\\\\")).replace(u'$', QStringLiteral("\\$"));
    esperado.replace(u'"', QStringLiteral("\\\"")).replace(u'`', QStringLiteral("\\`"));
    esperado.replace(u'%', QStringLiteral("%%"));
    esperado = QString(u'"' + esperado + u'"').replace(u'\\', QStringLiteral("\\\\"));
    QVERIFY2(linhas.contains(QStringLiteral("Exec=") + esperado), qPrintable(linhas.join(u'\n')));
    QVERIFY(linhas.contains(QStringLiteral("Name=Varnelo")));
    QVERIFY(linhas.contains(QStringLiteral("Icon=varnelo")));
    QVERIFY(linhas.contains(QStringLiteral("Type=Application")));
    QVERIFY(linhas.contains(QStringLiteral("Comment=Guarde e procure nomes e telefones, de A a Z")));
    QVERIFY(linhas.contains(QStringLiteral("Categories=Office;ContactManagement;")));

    const QString validador = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validador.isEmpty())
        QFAIL("desktop-file-validate is missing (package desktop-file-utils)");
    QProcess validacao;
    validacao.setProcessChannelMode(QProcess::MergedChannels);
    validacao.start(validador, { entrada });
    QVERIFY(validacao.waitForFinished(60000));
    QVERIFY2(validacao.exitCode() == 0 && validacao.readAll().isEmpty(), "the entry is not valid");

    for (int i = 0; i < 4; ++i) {
        const int lado = QStringList { "48", "64", "128", "256" }[i].toInt();
        QImageReader leitor(QDir(dados).filePath(icones[i]));
        QCOMPARE(leitor.format(), QByteArray("png"));
        QCOMPARE(leitor.size(), QSize(lado, lado));
    }
    QFile svg(QDir(dados).filePath(icones.last()));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    QVERIFY(svg.readAll().contains("<svg xmlns=\"http://www.w3.org/2000/svg\""));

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

void tst_Linha_Comando::remover_sem_atalho()
{
    Copia copia;
    const QTemporaryDir dados;
    const Saida resultado
        = copia.Roda({ QStringLiteral("--remover-atalho") }, { "XDG_DATA_HOME=" + dados.path() });
    QCOMPARE(resultado.status, 0);
    QCOMPARE(resultado.saida,
        QStringLiteral("Não há atalho do Varnelo em %1: nada a remover.\n").arg(dados.path()));
    QVERIFY(QDir(dados.path()).isEmpty());
    QVERIFY(!copia.Tem_Loja());
}

QTEST_GUILESS_MAIN(tst_Linha_Comando)
#include "tst_linha_comando.moc"
