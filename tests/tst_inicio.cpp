#include "frmsplash.h"
#include "frmvarnelo.h"
#include "imagem_splash.h"
#include "letras.h"
#include "loja_teste.h"
#include "mdlmain.h"
#include "pagina.h"
#include "pastas.h"
#include "plataforma_teste.h"
#include "recursos.h"
#include "trava.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>

#ifdef Q_OS_LINUX
#include "limite_tamanho.h"

#include <sched.h>
#include <sys/mount.h>
#endif

// Processes of the program started from here, and folders named by bytes.
#ifdef Q_OS_LINUX
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using Ponteiro = Plataforma::Ponteiro;
using Ponteiros = QList<Plataforma::Ponteiro>;

namespace
{

QByteArray Conteudo(const QString &relativo)
{
    QFile arquivo(Caminho_Completo(relativo));
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

template <class Janela> QList<Janela *> Janelas()
{
    QList<Janela *> achadas;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *j = qobject_cast<Janela *>(w))
            achadas << j;
    return achadas;
}

template <class Janela> QList<Janela *> Janelas_Visiveis()
{
    QList<Janela *> achadas;
    for (Janela *j : Janelas<Janela>())
        if (j->isVisible())
            achadas << j;
    return achadas;
}

QString Mensagem_Falta(const QString &relativo)
{
    return QStringLiteral("Arquivo não encontrado:\r\n") + relativo
        + QStringLiteral("\r\nO aplicativo será finalizado.");
}

// What a process of the start-up said and how it ended.
struct Saida {
    bool caiu;
    int status;
    QString texto;
};

Saida Espera_Saida(QProcess &processo)
{
    if (!processo.waitForFinished(60000))
        return { true, -1, QStringLiteral("não terminou") };
    return { processo.exitStatus() == QProcess::CrashExit, processo.exitCode(),
        QString::fromUtf8(processo.readAllStandardOutput()) };
}

// Runs the copy of the start-up helper at `programa` with `argumentos`.
Saida Inicia(const QString &programa, const QStringList &argumentos = {})
{
    QProcess processo;
    processo.start(programa, argumentos);
    if (!processo.waitForStarted())
        return { true, -1, QStringLiteral("não começou") };
    return Espera_Saida(processo);
}

#ifdef Q_OS_LINUX
// The names in a folder as bytes, those QDir cannot decode included.
QList<QByteArray> Nomes(const QByteArray &pasta)
{
    QList<QByteArray> nomes;
    if (DIR *d = ::opendir(pasta.constData())) {
        while (const dirent *e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                nomes << QByteArray(e->d_name);
        ::closedir(d);
    }
    return nomes;
}
#endif

// Anything at "/Dat": a program that lost its folder must not have put a store there.
bool Existe_Na_Raiz()
{
    return QFileInfo(QStringLiteral("/Dat")).exists() || QFileInfo(QStringLiteral("/Dat")).isSymLink();
}

} // namespace

class tst_Inicio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // creation of an empty store
    void criacao_nao_toca_loja_existente_data();
    void criacao_nao_toca_loja_existente();
    void criacao_falha_ao_gravar();
    void criacao_ordem_e_parada_data();
    void criacao_ordem_e_parada();

    // Main
    void main_sem_loja();
    void main_com_loja();
    void main_traduz_dialogos();
    void sobras_e_trava_data();
    void sobras_e_trava();
    void sobras_saem_no_primeiro_segundo_data();
    void sobras_saem_no_primeiro_segundo();

    // the start-up as its own process
    void segunda_partida();
    void pasta_do_programa_data();
    void pasta_do_programa();
    void pasta_do_programa_sumiu();
    void limite_de_tamanho_data();
    void limite_de_tamanho();

    // the store check behind the splash
    void falta_pagina_data();
    void falta_pagina();
    void o_que_conta_como_pagina_data();
    void o_que_conta_como_pagina();
    void search_data();
    void search();
    void pagina_vazia_passa();
    void mensagem_segura_o_relogio();
    void falta_apos_mostrar_para_o_relogio();

    // the splash window and its tick
    void janela_do_splash();
    void imagem_do_splash();
    void relogio_parte_ao_mostrar();
    void tick_abre_o_catalogo();
    void ampulheta_apos_a_imagem_data();
    void ampulheta_apos_a_imagem();
    void tick_apos_carga_lenta();
    void figuras();

private:
    std::unique_ptr<QTemporaryDir> pasta;
    std::unique_ptr<Plataforma_Teste> plataforma;
    bool pode_montar = false;
};

void tst_Inicio::initTestCase()
{
#ifdef Q_OS_LINUX
    // A private mount namespace lets a test put a tiny file system under the program
    // folder; it goes away with the process.
    pode_montar
        = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
#endif
}

void tst_Inicio::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
    Define_Pasta_Programa(pasta->path());
    plataforma = std::make_unique<Plataforma_Teste>();
}

void tst_Inicio::cleanup()
{
    QList<QPointer<QWidget>> janelas;
    for (QWidget *w : QApplication::topLevelWidgets())
        janelas << w;
    for (const QPointer<QWidget> &w : janelas)
        delete w.data();
    plataforma.reset();
    pasta.reset();
}

// ---------------------------------------------------------------- creation

void tst_Inicio::criacao_nao_toca_loja_existente_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("primeira_linha");
    const QString dat = QStringLiteral("Não foi possível criar a pasta \\Dat:");
    // A Dat with no page of ours is not a store: nothing goes into it, not even the lock file.
    const QString alheia = QStringLiteral("Não foi possível abrir a agenda \\Dat:");
    QTest::newRow("Dat vazio") << QStringLiteral("dat") << alheia;
    QTest::newRow("loja inteira sem A 1") << QStringLiteral("sem_a1") << dat;
    QTest::newRow("pasta no lugar de A 1") << QStringLiteral("pasta_a1") << dat;
    QTest::newRow("arquivo chamado Dat") << QStringLiteral("arquivo_dat") << dat;
    // A rename onto it would have replaced the link.
    QTest::newRow("Dat link pendente") << QStringLiteral("link_pendente") << dat;
    QTest::newRow("Dat link para pasta vazia") << QStringLiteral("link_pasta") << alheia;
    QTest::newRow("Dat link para pasta do usuario") << QStringLiteral("link_usuario") << alheia;
    QTest::newRow("pasta do programa inexistente")
        << QStringLiteral("sem_pasta") << QStringLiteral("Não foi possível abrir a pasta do programa:");
}

void tst_Inicio::criacao_nao_toca_loja_existente()
{
    QFETCH(QString, caso);
    QFETCH(QString, primeira_linha);
    const QString a1 = Caminho_Completo(Caminho_Relativo(u'A', 1));
    if (caso == u"dat") {
        QVERIFY(QDir(pasta->path()).mkdir(QStringLiteral("Dat")));
    } else if (caso == u"sem_a1" || caso == u"pasta_a1") {
        QVERIFY(Monta_Loja());
        // Hand-made contents, so that a page rewritten by mistake would show.
        QVERIFY(
            !Grava_Pagina(u'B', 2, Entradas { Entrada { QStringLiteral("Bia"), QStringLiteral("555") } }));
        QVERIFY(QFile::remove(a1));
        if (caso == u"pasta_a1")
            QVERIFY(QDir().mkdir(a1));
    } else if (caso == u"arquivo_dat") {
        QFile arquivo(QDir(pasta->path()).filePath(QStringLiteral("Dat")));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.write("não é uma pasta");
    } else if (caso == u"link_pendente") {
        QVERIFY(
            QFile::link(QStringLiteral("nao_existe"), QDir(pasta->path()).filePath(QStringLiteral("Dat"))));
    } else if (caso == u"link_pasta") {
        QVERIFY(QDir(pasta->path()).mkdir(QStringLiteral("vazia")));
        QVERIFY(QFile::link(QStringLiteral("vazia"), QDir(pasta->path()).filePath(QStringLiteral("Dat"))));
    } else if (caso == u"link_usuario") {
        // A user's own folder, with a letter folder and a name that a clean-up would take for ours.
        QDir documentos(pasta->filePath(QStringLiteral("documentos")));
        QVERIFY(documentos.mkpath(QStringLiteral("A")));
        for (const QString &nome :
            { QStringLiteral("carta.txt"), QStringLiteral("A/.1.dat.varnelo-tmp-0123456789abcdef") }) {
            QFile arquivo(documentos.filePath(nome));
            QVERIFY(arquivo.open(QIODevice::WriteOnly));
            arquivo.write("do usuário");
        }
        QVERIFY(
            QFile::link(QStringLiteral("documentos"), QDir(pasta->path()).filePath(QStringLiteral("Dat"))));
    } else if (caso == u"sem_pasta") {
        Define_Pasta_Programa(QDir(pasta->path()).filePath(QStringLiteral("nao_existe")));
    }
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());

    QCOMPARE_NE(Executa_Ate_Encerrar(*plataforma, [] { Main(); }), Nao_Encerrou);

    QCOMPARE(plataforma->encerramentos.size(), 1);
    QVERIFY(plataforma->encerramentos.first() != 0);
    QCOMPARE(plataforma->mensagens.size(), 1);
    const Plataforma_Teste::Mensagem &m = plataforma->mensagens.first();
    QCOMPARE(m.icone, Plataforma::Icone::Erro);
    const QStringList linhas = m.texto.split(QStringLiteral("\r\n"));
    QCOMPARE(linhas.size(), 2);
    QCOMPARE(linhas[0], primeira_linha);
    QVERIFY(!linhas[1].isEmpty());
    QCOMPARE(Retrato(pasta->path()), antes);
    // Without a folder, or with one that is not a store, there is no store to take, and no creation begins.
    QCOMPARE(plataforma->ponteiros,
        !primeira_linha.contains(QStringLiteral("criar a pasta")) ? Ponteiros {}
                                                                  : Ponteiros { Ponteiro::Ampulheta });
    QVERIFY(!plataforma->janelas_no_fim.contains(QStringLiteral("frmSplash")));
}

void tst_Inicio::criacao_falha_ao_gravar()
{
#ifdef Q_OS_LINUX
    // Files may not grow past 64 bytes: the first page file cannot be written whole.
    QCOMPARE(Executa_Ate_Encerrar(*plataforma,
                 [] {
                     const Limite_Tamanho limite(64);
                     if (limite.Ativo())
                         Main();
                 }),
        1);
    QCOMPARE(plataforma->encerramentos, QList<int> { 1 });
    QCOMPARE(plataforma->mensagens.size(), 1);
    QCOMPARE(plataforma->mensagens.first().icone, Plataforma::Icone::Erro);
    QVERIFY(plataforma->mensagens.first().texto.startsWith(
        QStringLiteral("Não foi possível criar o arquivo \\Dat\\A\\1.dat:\r\n")));
    QCOMPARE(plataforma->ponteiros, Ponteiros { Ponteiro::Ampulheta });
    QVERIFY(!plataforma->janelas_no_fim.contains(QStringLiteral("frmSplash")));

    // All or nothing: no Dat that every later start would refuse, and the next start,
    // with room to write, makes the whole store.
    QCOMPARE(Retrato(pasta->path()), (QMap<QString, QByteArray> {}));
    plataforma = std::make_unique<Plataforma_Teste>();
    Main();
    QVERIFY(plataforma->mensagens.isEmpty());
    QCOMPARE(Retrato(pasta->path()), Loja_Vazia());
    QCOMPARE(Janelas_Visiveis<frmSplash>().size(), 1);
#else
    QSKIP("needs RLIMIT_FSIZE");
#endif
}

void tst_Inicio::criacao_ordem_e_parada_data()
{
    // How many folders and page files are made before the one that cannot be.
    QTest::addColumn<int>("pastas_feitas");
    QTest::addColumn<int>("paginas_feitas");
    QTest::addColumn<QString>("nomeado");
    QTest::newRow("pasta Dat") << 0 << 0 << QStringLiteral("\\Dat");
    QTest::newRow("pasta M") << 12 << 0 << QStringLiteral("\\Dat\\M");
    QTest::newRow("pasta Y") << 25 << 0 << QStringLiteral("\\Dat\\Y");
    QTest::newRow("A 1") << 26 << 0 << QStringLiteral("\\Dat\\A\\1.dat");
    QTest::newRow("A 10") << 26 << 9 << QStringLiteral("\\Dat\\A\\10.dat");
    QTest::newRow("B 1") << 26 << 10 << QStringLiteral("\\Dat\\B\\1.dat");
    QTest::newRow("D 8") << 26 << 37 << QStringLiteral("\\Dat\\D\\8.dat");
    QTest::newRow("X antes de Z") << 26 << 210 << QStringLiteral("\\Dat\\X\\1.dat");
    QTest::newRow("W depois de Z") << 26 << 230 << QStringLiteral("\\Dat\\W\\1.dat");
    QTest::newRow("Y 10") << 26 << 249 << QStringLiteral("\\Dat\\Y\\10.dat");
}

void tst_Inicio::criacao_ordem_e_parada()
{
#ifdef Q_OS_LINUX
    if (!pode_montar)
        QSKIP("no private mount namespace here");
    QFETCH(int, pastas_feitas);
    QFETCH(int, paginas_feitas);
    QFETCH(QString, nomeado);

    // A file system with room for exactly that many names (its own root takes one).
    const QString raiz = QDir(pasta->path()).filePath(QStringLiteral("pequena"));
    QVERIFY(QDir().mkdir(raiz));
    // The temporary folder's lock file is made right after it.
    const int nomes = 1 + pastas_feitas + paginas_feitas + (pastas_feitas > 0 ? 1 : 0);
    const QByteArray opcoes = "size=4m,nr_inodes=" + QByteArray::number(nomes);
    QVERIFY(::mount("tmpfs", QFile::encodeName(raiz).constData(), "tmpfs", 0, opcoes.constData()) == 0);
    struct Desmonta {
        QByteArray caminho;
        ~Desmonta() { ::umount2(caminho.constData(), MNT_DETACH); }
    } desmonta { QFile::encodeName(raiz) };
    Define_Pasta_Programa(raiz);

    QCOMPARE_NE(Executa_Ate_Encerrar(*plataforma, [] { Main(); }), Nao_Encerrou);
    QCOMPARE(plataforma->encerramentos, QList<int> { 1 });
    QCOMPARE(plataforma->mensagens.size(), 1);
    QCOMPARE(plataforma->mensagens.first().icone, Plataforma::Icone::Erro);
    QCOMPARE(plataforma->mensagens.first().texto.section(QStringLiteral("\r\n"), 0, 0).section(u' ', -1),
        nomeado + u':');
    QCOMPARE(plataforma->ponteiros, Ponteiros { Ponteiro::Ampulheta });
    QVERIFY(!plataforma->janelas_no_fim.contains(QStringLiteral("frmSplash")));

    // What was made before the full disk is gone again.
    QCOMPARE(Retrato(raiz).keys(), QStringList {});
#else
    QSKIP("needs Linux mount namespaces");
#endif
}

// ---------------------------------------------------------------- Main

void tst_Inicio::main_sem_loja()
{
    Main();
    QVERIFY(plataforma->mensagens.isEmpty());
    QVERIFY(plataforma->encerramentos.isEmpty());
    // Hourglass for the creation, default after it, then the splash's own hourglass.
    QTRY_COMPARE(
        plataforma->ponteiros, (Ponteiros { Ponteiro::Ampulheta, Ponteiro::Padrao, Ponteiro::Ampulheta }));

    // The 25 letter folders (no K), each with "1.dat" to "10.dat" of the empty pages' very
    // bytes, the lock file, and nothing else in the program folder.
    QCOMPARE(Retrato(pasta->path()), Loja_Vazia());

    QCOMPARE(Janelas_Visiveis<frmSplash>().size(), 1);
    QVERIFY(Janelas<frmVarnelo>().isEmpty());
}

void tst_Inicio::main_com_loja()
{
    QVERIFY(Monta_Loja());
    QVERIFY(!Grava_Pagina(u'A', 1, Entradas { Entrada { QStringLiteral("Ana"), QStringLiteral("123") } }));
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());

    Main();

    QCOMPARE(Retrato(pasta->path()), antes);
    QVERIFY(plataforma->mensagens.isEmpty());
    QTRY_COMPARE(plataforma->ponteiros, Ponteiros { Ponteiro::Ampulheta });
    QCOMPARE(Janelas_Visiveis<frmSplash>().size(), 1);
    QVERIFY(Janelas<frmVarnelo>().isEmpty());
}

void tst_Inicio::main_traduz_dialogos()
{
    QVERIFY(Monta_Loja());
    Main();
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
}

void tst_Inicio::sobras_e_trava_data()
{
    // Whether another process holds the store or is creating one, and whether a store exists
    // beside what an interrupted creation and an interrupted save left, and the user's files.
    QTest::addColumn<QString>("outro"); // nenhum, segura (the store) or cria (a creation under way)
    QTest::addColumn<bool>("loja");
    QTest::newRow("livre, com loja") << "nenhum" << true;
    QTest::newRow("livre, criacao interrompida") << "nenhum" << false;
    QTest::newRow("travada, com loja") << "segura" << true;
    QTest::newRow("criacao em curso em outro processo") << "cria" << false;
}

void tst_Inicio::sobras_e_trava()
{
    QFETCH(QString, outro);
    QFETCH(bool, loja);
    const QString criacao = QStringLiteral(".Dat.varnelo-tmp-00000000000000ab");
    const QString gravacao = QStringLiteral("Dat/A/.3.dat.varnelo-tmp-0123456789abcdef");
    const QStringList do_usuario { QStringLiteral("Dat/M/3.dat.backup"), QStringLiteral("Dat/M/.old123"),
        QStringLiteral("Dat/M/.241224"), QStringLiteral("Dat/M/.copia1"), QStringLiteral("Dat/M/.Maria1") };
    if (loja) {
        QVERIFY(Monta_Loja());
        QVERIFY(
            !Grava_Pagina(u'M', 3, Entradas { Entrada { QStringLiteral("Mia"), QStringLiteral("555") } }));
        QVERIFY(Escreve(pasta->filePath(gravacao), "{ P\xE1gina 3 }\r\n"));
        for (const QString &nome : do_usuario)
            QVERIFY(QFile::copy(pasta->filePath(QStringLiteral("Dat/M/3.dat")), pasta->filePath(nome)));
    }
    QVERIFY(QDir().mkpath(pasta->filePath(QStringLiteral(".Dat-novo-minha1"))));
    QVERIFY(Escreve(pasta->filePath(QStringLiteral(".Dat-novo-minha1/tese.odt")), "capítulo 1"));
    QVERIFY(QDir().mkpath(pasta->filePath(criacao + QStringLiteral("/A"))));
    QVERIFY(Escreve(pasta->filePath(criacao + QStringLiteral("/.varnelo-trava")), QByteArray()));
    QVERIFY(Escreve(pasta->filePath(criacao + QStringLiteral("/A/1.dat")), "meia"));
    const QString programa = pasta->filePath(QStringLiteral("iniciador_programa"));
    QVERIFY(QFile::copy(QStringLiteral(INICIADOR), programa));

    QProcess dono;
    if (outro != u"nenhum") {
        dono.start(QStringLiteral(CRIADOR),
            outro == u"segura"
                ? QStringList { pasta->path(), QStringLiteral("segura") }
                : QStringList { pasta->path(), QStringLiteral("pausa"), QStringLiteral("30") });
        QVERIFY(dono.waitForStarted());
        QVERIFY2(dono.waitForReadyRead(10000), dono.readAllStandardError().constData());
        if (outro == u"cria") {
            QCOMPARE(dono.readLine(), QByteArrayLiteral("começa\n"));
            QTRY_VERIFY_WITH_TIMEOUT(dono.canReadLine(), 20000);
            QCOMPARE(dono.readLine(), QByteArrayLiteral("pausada\n"));
        } else {
            QCOMPARE(dono.readLine(), QByteArrayLiteral("travada\n"));
        }
    }
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());

    const Saida saida = Inicia(programa);
    QVERIFY2(!saida.caiu, qPrintable(saida.texto));
    if (outro == u"segura") {
        // The message, then the end: no splash, no window, nothing written or removed.
        QCOMPARE(saida.status, 1);
        QCOMPARE(saida.texto,
            QStringLiteral("mensagem: ") + Mensagem_Agenda_Aberta() + QStringLiteral("\nfim 1\n"));
        QCOMPARE(Retrato(pasta->path()), antes);
        return;
    }
    QCOMPARE(saida.status, 0);
    QCOMPARE(saida.texto, QStringLiteral("splash 1\n"));
    QMap<QString, QByteArray> esperado = antes;
    if (!loja)
        esperado.insert(Loja_Vazia());
    // Only the leftovers go: the user's files and the other creation's folder stay.
    for (auto it = esperado.begin(); it != esperado.end();)
        it = it.key().startsWith(criacao) || it.key() == gravacao ? esperado.erase(it) : std::next(it);
    QCOMPARE(Retrato(pasta->path()), esperado);
    for (const QString &nome : do_usuario)
        QCOMPARE(esperado.contains(nome), loja);
    QVERIFY(esperado.contains(QStringLiteral(".Dat-novo-minha1/tese.odt")));
    if (outro == u"cria")
        QCOMPARE(std::count_if(esperado.keyBegin(), esperado.keyEnd(),
                     [](const QString &nome) { return nome.endsWith(QStringLiteral("/.varnelo-trava")); }),
            2);
    dono.kill();
    dono.waitForFinished(10000);
}

void tst_Inicio::sobras_saem_no_primeiro_segundo_data()
{
    // With a store, the clean-up waits for the splash's first picture, and comes at the latest
    // with the tick, before the phone book opens; without one, before the creation writes it.
    QTest::addColumn<QString>("caso");
    QTest::newRow("com o splash na tela") << "imagem";
    QTest::newRow("tick antes da primeira imagem") << "tick";
    QTest::newRow("antes da criacao") << "criacao";
}

void tst_Inicio::sobras_saem_no_primeiro_segundo()
{
    QFETCH(QString, caso);
    const QString criacao = pasta->filePath(QStringLiteral(".Dat.varnelo-tmp-00000000000000ab"));
    const QString gravacao = pasta->filePath(QStringLiteral("Dat/A/.3.dat.varnelo-tmp-0123456789abcdef"));
    const QString do_usuario = pasta->filePath(QStringLiteral("Dat/A/3.dat.backup"));
    if (caso != u"criacao") {
        QVERIFY(Monta_Loja());
        QVERIFY(Escreve(gravacao, "{ P\xE1gina 3 }\r\n"));
        QVERIFY(Escreve(do_usuario, "{ P\xE1gina 3 }\r\n"));
    }
    QVERIFY(QDir().mkpath(criacao + QStringLiteral("/A")));
    QVERIFY(Escreve(criacao + QStringLiteral("/.varnelo-trava"), QByteArray()));
    QVERIFY(Escreve(criacao + QStringLiteral("/A/1.dat"), "meia"));
    const auto sobrou = [&] {
        return QFileInfo::exists(criacao) || QFileInfo::exists(gravacao) || QFileInfo(gravacao).isSymLink();
    };
    QElapsedTimer relogio;
    relogio.start();

    Main();
    QVERIFY(plataforma->mensagens.isEmpty());
    if (caso == u"criacao") {
        QVERIFY(!sobrou());
        QCOMPARE(Retrato(pasta->path()), Loja_Vazia());
        return;
    }
    // Nothing of it before the splash is up: the time a user waits for the splash.
    QVERIFY(QFileInfo::exists(criacao));
    QVERIFY(QFileInfo::exists(gravacao));
    if (caso == u"tick") {
        auto *relogio_splash
            = Janelas<frmSplash>().value(0)->findChild<QTimer *>(QStringLiteral("tmrSplash"));
        QVERIFY(QMetaObject::invokeMethod(relogio_splash, "timeout"));
        QCOMPARE(Janelas_Visiveis<frmVarnelo>().size(), 1);
        QVERIFY(!sobrou());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!sobrou(), 1000);
        QVERIFY2(relogio.elapsed() < 1000, qPrintable(QString::number(relogio.elapsed())));
        // With the first picture, before the tick and the phone book.
        QCOMPARE(plataforma->ponteiros, Ponteiros { Ponteiro::Ampulheta });
        QVERIFY(Janelas<frmVarnelo>().isEmpty());
    }
    QVERIFY(QFileInfo::exists(do_usuario));
}

// ---------------------------------------------------------------- the start-up as its own process

void tst_Inicio::segunda_partida()
{
#ifdef Q_OS_LINUX
    // The real program, started first, holds the store; the start-up of a second one is
    // turned away, then, once the first is killed, goes through.
    const QString varnelo = pasta->filePath(QStringLiteral("varnelo"));
    const QString segundo = pasta->filePath(QStringLiteral("iniciador_programa"));
    QVERIFY(QFile::copy(QStringLiteral(VARNELO_PROGRAMA), varnelo));
    QVERIFY(QFile::copy(QStringLiteral(INICIADOR), segundo));
    QProcess primeiro;
    primeiro.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    primeiro.start(varnelo, {});
    QVERIFY(primeiro.waitForStarted());
    // Dat appears, whole, only once the first holds the store.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pasta->filePath(QStringLiteral("Dat"))), 30000);
    // A save of the first one's in progress.
    const QString temporario = pasta->filePath(QStringLiteral("Dat/C/.4.dat.varnelo-tmp-00000000deadbeef"));
    QVERIFY(Escreve(temporario, "{ P\xE1gina 4 }\r\n"));
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());

    const Saida recusada = Inicia(segundo);
    QVERIFY2(!recusada.caiu, qPrintable(recusada.texto));
    QCOMPARE(recusada.status, 1);
    // The message, then the end: no splash, no window.
    QCOMPARE(recusada.texto,
        QStringLiteral("mensagem: ") + Mensagem_Agenda_Aberta() + QStringLiteral("\nfim 1\n"));
    QCOMPARE(Retrato(pasta->path()), antes);
    QCOMPARE(primeiro.state(), QProcess::Running);

    // kill -9 leaves no lock behind.
    primeiro.kill();
    QVERIFY(primeiro.waitForFinished(10000));
    const Saida aceita = Inicia(segundo);
    QVERIFY2(!aceita.caiu && aceita.status == 0, qPrintable(aceita.texto));
    QCOMPARE(aceita.texto, QStringLiteral("splash 1\n"));
    QMap<QString, QByteArray> esperado = antes;
    esperado.remove(QStringLiteral("Dat/C/.4.dat.varnelo-tmp-00000000deadbeef"));
    QCOMPARE(Retrato(pasta->path()), esperado);
#else
    QSKIP("needs Linux");
#endif
}

void tst_Inicio::pasta_do_programa_data()
{
    // The name of the folder that holds the executable, as bytes.
    QTest::addColumn<QByteArray>("nome");
    QTest::newRow("barra invertida") << QByteArrayLiteral("we\\ird");
    QTest::newRow("nao UTF-8") << QByteArrayLiteral("agenda\xff\xfe-\xe7");
    QTest::newRow("espaco e acento") << QByteArrayLiteral("minha agenda \xc3\xa7");
}

void tst_Inicio::pasta_do_programa()
{
#ifdef Q_OS_LINUX
    QFETCH(QByteArray, nome);
    const bool raiz_antes = Existe_Na_Raiz();
    const QByteArray programa = QFile::encodeName(pasta->path()) + '/' + nome;
    QCOMPARE(::mkdir(programa.constData(), 0755), 0);
    // A name QString may not hold is reached through a handle of the folder.
    const int fd = ::open(programa.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const QString acesso = QStringLiteral("/proc/self/fd/%1").arg(fd);
    // QTemporaryDir cannot remove what it cannot name.
    const struct Apaga {
        int fd;
        QString acesso;
        QByteArray programa;
        ~Apaga()
        {
            QDir(acesso).removeRecursively();
            ::close(fd);
            ::rmdir(programa.constData());
        }
    } apaga { fd, acesso, programa };
    QVERIFY(QFile::copy(QStringLiteral(VARNELO_PROGRAMA), acesso + QStringLiteral("/varnelo")));

    // Started by its bytes, as a file manager would.
    const QByteArray executavel = programa + "/varnelo";
    char *const argumentos[] = { const_cast<char *>(executavel.constData()), nullptr };
    pid_t pid = -1;
    QCOMPARE(::posix_spawn(&pid, executavel.constData(), nullptr, nullptr, argumentos, environ), 0);
    struct Mata {
        pid_t pid;
        ~Mata()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } mata { pid };
    const auto terminou = [&] {
        int status = 0;
        if (::waitpid(mata.pid, &status, WNOHANG) != mata.pid)
            return false;
        mata.pid = -1;
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(acesso + QStringLiteral("/Dat")) || terminou(), 30000);
    QVERIFY2(QFileInfo::exists(acesso + QStringLiteral("/Dat")), "o programa terminou sem criar a loja");

    // The store beside the executable and nowhere else.
    QCOMPARE(Retrato(acesso + QStringLiteral("/Dat")), Loja_Vazia(QStringLiteral("")));
    QCOMPARE(QDir(acesso).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("Dat"), QStringLiteral("varnelo") }));
    QCOMPARE(Nomes(QFile::encodeName(pasta->path())), QList<QByteArray> { nome });
    QCOMPARE(Existe_Na_Raiz(), raiz_antes);
#else
    QSKIP("needs Linux");
#endif
}

void tst_Inicio::pasta_do_programa_sumiu()
{
#ifdef Q_OS_LINUX
    // The folder is gone by the time the start-up looks for it: a message and status 1,
    // and no store in the working folder or at the root instead.
    const bool raiz_antes = Existe_Na_Raiz();
    const QString sub = pasta->filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkdir(sub));
    const QString programa = sub + QStringLiteral("/iniciador_programa");
    QVERIFY(QFile::copy(QStringLiteral(INICIADOR), programa));
    QProcess processo;
    processo.setWorkingDirectory(pasta->path());
    processo.start(programa, { QStringLiteral("espera") });
    QVERIFY(processo.waitForStarted());
    QVERIFY(processo.waitForReadyRead(60000));
    QCOMPARE(processo.readLine(), QByteArrayLiteral("pronto\n"));
    QVERIFY(QFile::remove(programa));
    QVERIFY(QDir().rmdir(sub));
    processo.write("\n");
    processo.closeWriteChannel();

    const Saida saida = Espera_Saida(processo);
    QVERIFY2(!saida.caiu, qPrintable(saida.texto));
    QCOMPARE(saida.status, 1);
    const QStringList linhas = saida.texto.split(QStringLiteral("\r\n"));
    QCOMPARE(linhas.size(), 2);
    QVERIFY2(linhas[0].startsWith(QStringLiteral("mensagem: Não foi possível ")), qPrintable(saida.texto));
    QVERIFY2(linhas[0].endsWith(QStringLiteral(" do programa:")), qPrintable(saida.texto));
    QVERIFY2(linhas[1].endsWith(QStringLiteral("\nfim 1\n")), qPrintable(saida.texto));
    QCOMPARE(Retrato(pasta->path()), (QMap<QString, QByteArray> {}));
    QCOMPARE(Existe_Na_Raiz(), raiz_antes);
#else
    QSKIP("needs Linux");
#endif
}

void tst_Inicio::limite_de_tamanho_data()
{
    // With SIGXFSZ left at its default: the program, not the signal, must end it.
    QTest::addColumn<bool>("loja");
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("primeira_linha");
    // The first empty page is 114 bytes.
    QTest::newRow("criacao") << false << QStringList { QStringLiteral("limite"), QStringLiteral("64") }
                             << QStringLiteral("Não foi possível criar o arquivo \\Dat\\A\\1.dat:");
    // Every page of the store fits; a page of five long entries does not.
    QTest::newRow("gravacao") << true
                              << QStringList { QStringLiteral("limite"), QStringLiteral("512"),
                                     QStringLiteral("grava") }
                              << QStringLiteral("Não foi possível gravar o arquivo \\Dat\\A\\1.dat:");
}

void tst_Inicio::limite_de_tamanho()
{
#ifdef Q_OS_LINUX
    QFETCH(bool, loja);
    QFETCH(QStringList, argumentos);
    QFETCH(QString, primeira_linha);
    if (loja)
        QVERIFY(Monta_Loja());
    const QString programa = pasta->filePath(QStringLiteral("iniciador_programa"));
    QVERIFY(QFile::copy(QStringLiteral(INICIADOR), programa));
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());

    QProcess processo;
    // Whatever this test process was set to, the child starts as a shell would start it.
    processo.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
    processo.start(programa, argumentos);
    QVERIFY(processo.waitForStarted());
    const Saida saida = Espera_Saida(processo);
    QVERIFY2(!saida.caiu, qPrintable(QStringLiteral("sinal %1: %2").arg(saida.status).arg(saida.texto)));
    QCOMPARE(saida.status, 1);
    const QStringList linhas = saida.texto.split(QStringLiteral("\r\n"));
    QCOMPARE(linhas.size(), 2);
    QCOMPARE(linhas[0], QStringLiteral("mensagem: ") + primeira_linha);
    QVERIFY2(linhas[1].endsWith(QStringLiteral("\nfim 1\n")), qPrintable(saida.texto));
    QVERIFY2(!linhas[1].startsWith(u'\n'), qPrintable(saida.texto));
    // The old page stays, and a creation cut short leaves nothing.
    QCOMPARE(Retrato(pasta->path()), antes);
#else
    QSKIP("needs Linux");
#endif
}

// ---------------------------------------------------------------- the store check

void tst_Inicio::falta_pagina_data()
{
    QTest::addColumn<QStringList>("faltam");
    QTest::addColumn<QStringList>("pastas");
    QTest::addColumn<QString>("nomeado");
    const auto c = [](QChar letra, int pagina) { return Caminho_Relativo(letra, pagina); };
    QTest::newRow("B 3 antes de A 4")
        << QStringList { c(u'B', 3), c(u'A', 4) } << QStringList {} << c(u'B', 3);
    QTest::newRow("Y 1 antes de A 2")
        << QStringList { c(u'A', 2), c(u'Y', 1) } << QStringList {} << c(u'Y', 1);
    QTest::newRow("X antes de Z") << QStringList { c(u'Z', 6), c(u'X', 6) } << QStringList {} << c(u'X', 6);
    QTest::newRow("Z antes de W") << QStringList { c(u'W', 5), c(u'Z', 5) } << QStringList {} << c(u'Z', 5);
    QTest::newRow("L antes de M") << QStringList { c(u'L', 7), c(u'M', 7) } << QStringList {} << c(u'L', 7);
    QTest::newRow("so o ultimo") << QStringList { c(u'Y', 10) } << QStringList {} << c(u'Y', 10);
    QTest::newRow("pasta chamada 10.dat") << QStringList {} << QStringList { c(u'Y', 10) } << c(u'Y', 10);
    QTest::newRow("pasta antes de arquivo")
        << QStringList { c(u'E', 4) } << QStringList { c(u'C', 4) } << c(u'C', 4);
    QTest::newRow("letra inteira") << QStringList { c(u'Q', 1), c(u'Q', 2), c(u'Q', 10) } << QStringList {}
                                   << c(u'Q', 1);
}

void tst_Inicio::falta_pagina()
{
    QFETCH(QStringList, faltam);
    QFETCH(QStringList, pastas);
    QFETCH(QString, nomeado);
    QVERIFY(Monta_Loja());
    for (const QString &relativo : faltam)
        QVERIFY(QFile::remove(Caminho_Completo(relativo)));
    for (const QString &relativo : pastas) {
        QVERIFY(QFile::remove(Caminho_Completo(relativo)));
        QVERIFY(QDir().mkdir(Caminho_Completo(relativo)));
    }
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());

    // What stands behind the message while it is open.
    plataforma->ao_mostrar_mensagem = [&](const Plataforma_Teste::Mensagem &) {
        const QList<frmSplash *> splashes = Janelas<frmSplash>();
        plataforma->notas << QString::number(splashes.isEmpty() || splashes.first()->isVisible());
        if (!splashes.isEmpty())
            plataforma->notas << splashes.first()->findChild<QLabel *>(QStringLiteral("lblVersao"))->text();
    };

    QCOMPARE_NE(Executa_Ate_Encerrar(*plataforma, [] { Main(); }), Nao_Encerrou);

    QCOMPARE(plataforma->mensagens.size(), 1);
    QCOMPARE(plataforma->mensagens.first().texto, Mensagem_Falta(nomeado));
    QCOMPARE(plataforma->mensagens.first().icone, Plataforma::Icone::Erro);
    QCOMPARE(plataforma->encerramentos.size(), 1);
    QVERIFY(plataforma->encerramentos.first() != 0);
    // The splash hidden, its version set.
    QCOMPARE(plataforma->notas, QStringList({ QStringLiteral("0"), QStringLiteral("Versão 1.0.4") }));
    // The hourglass comes only after a complete check.
    QVERIFY(plataforma->ponteiros.isEmpty());
    QCOMPARE(Retrato(pasta->path()), antes);
    QVERIFY(!plataforma->janelas_no_fim.contains(QStringLiteral("frmVarnelo")));
}

void tst_Inicio::o_que_conta_como_pagina_data()
{
    // What stands in the place of \Dat\C\4.dat (or of the folder \Dat\C), and the page the
    // message names; none when the check passes. The check lists each letter folder once:
    // whatever the listing cannot tell is a regular file must still be judged as a page file.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("nomeado");
    const QString c4 = Caminho_Relativo(u'C', 4);
    QTest::newRow("link para um arquivo") << QStringLiteral("link_arquivo") << QString();
    QTest::newRow("link pendente") << QStringLiteral("link_pendente") << c4;
    QTest::newRow("link para uma pasta") << QStringLiteral("link_pasta") << c4;
    QTest::newRow("fifo") << QStringLiteral("fifo") << c4;
    QTest::newRow("nomes parecidos") << QStringLiteral("parecidos") << c4;
    QTest::newRow("pasta da letra e link") << QStringLiteral("letra_link") << QString();
    QTest::newRow("pasta da letra e link pendente")
        << QStringLiteral("letra_link_pendente") << Caminho_Relativo(u'C', 1);
    QTest::newRow("sem a pasta da letra") << QStringLiteral("sem_letra") << Caminho_Relativo(u'C', 1);
    QTest::newRow("arquivo no lugar da pasta da letra")
        << QStringLiteral("letra_arquivo") << Caminho_Relativo(u'C', 1);
}

void tst_Inicio::o_que_conta_como_pagina()
{
#ifdef Q_OS_LINUX
    QFETCH(QString, caso);
    QFETCH(QString, nomeado);
    QVERIFY(Monta_Loja());
    const QString c4 = Caminho_Completo(Caminho_Relativo(u'C', 4));
    const QString letra_c = Caminho_Completo(Pasta_Letra_Relativa(u'C'));
    const QString fora = pasta->filePath(QStringLiteral("fora"));
    QVERIFY(QDir().mkdir(fora));
    if (caso.startsWith(u"link_") || caso == u"fifo" || caso == u"parecidos")
        QVERIFY(QFile::remove(c4));
    if (caso == u"link_arquivo") {
        QVERIFY(Escreve(fora + QStringLiteral("/4.dat"), "{ P\xE1gina 4 }\r\n"));
        QVERIFY(QFile::link(fora + QStringLiteral("/4.dat"), c4));
    } else if (caso == u"link_pendente") {
        QVERIFY(QFile::link(fora + QStringLiteral("/nao_existe.dat"), c4));
    } else if (caso == u"link_pasta") {
        QVERIFY(QFile::link(fora, c4));
    } else if (caso == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(c4).constData(), 0600), 0);
    } else if (caso == u"parecidos") {
        for (const char *nome : { "04.dat", "4.DAT", "4.dat.bak", "4.dat ", " 4.dat", "4dat", "4" })
            QVERIFY(Escreve(letra_c + u'/' + QLatin1String(nome), "{ P\xE1gina 4 }\r\n"));
    } else if (caso == u"letra_link") {
        QVERIFY(QDir().rename(letra_c, fora + QStringLiteral("/C")));
        QVERIFY(QFile::link(fora + QStringLiteral("/C"), letra_c));
    } else if (caso == u"letra_link_pendente") {
        QVERIFY(QDir(letra_c).removeRecursively());
        QVERIFY(QFile::link(fora + QStringLiteral("/C"), letra_c));
    } else if (caso == u"sem_letra") {
        QVERIFY(QDir(letra_c).removeRecursively());
    } else if (caso == u"letra_arquivo") {
        QVERIFY(QDir(letra_c).removeRecursively());
        QVERIFY(Escreve(letra_c, "não é uma pasta"));
    }
    // A FIFO would hold the snapshot's read.
    const bool retrata = caso != u"fifo";
    const QMap<QString, QByteArray> antes = retrata ? Retrato(pasta->path()) : QMap<QString, QByteArray>();

    if (nomeado.isEmpty()) {
        Main();
        QVERIFY(plataforma->mensagens.isEmpty());
        QVERIFY(plataforma->encerramentos.isEmpty());
        QCOMPARE(Janelas_Visiveis<frmSplash>().size(), 1);
    } else {
        plataforma->ao_mostrar_mensagem = [&](const Plataforma_Teste::Mensagem &) {
            plataforma->notas << QString::number(Janelas_Visiveis<frmSplash>().size());
        };
        QCOMPARE_NE(Executa_Ate_Encerrar(*plataforma, [] { Main(); }), Nao_Encerrou);
        QCOMPARE(plataforma->mensagens.size(), 1);
        QCOMPARE(plataforma->mensagens.first().texto, Mensagem_Falta(nomeado));
        // The message comes before the splash is seen.
        QCOMPARE(plataforma->notas, QStringList { QStringLiteral("0") });
    }
    if (retrata)
        QCOMPARE(Retrato(pasta->path()), antes);
#else
    QSKIP("needs Linux");
#endif
}

void tst_Inicio::search_data()
{
    QTest::addColumn<QString>("relativo");
    QTest::addColumn<bool>("existe");
    QTest::newRow("presente") << QStringLiteral("\\Dat\\Q\\7.dat") << true;
    QTest::newRow("ausente") << QStringLiteral("\\Dat\\Q\\7.dat") << false;
    QTest::newRow("letra sem pasta") << QStringLiteral("\\Dat\\K\\1.dat") << false;
}

void tst_Inicio::search()
{
    QFETCH(QString, relativo);
    QFETCH(bool, existe);
    QVERIFY(Monta_Loja());
    if (!existe && Existe_Arquivo(relativo))
        QVERIFY(QFile::remove(Caminho_Completo(relativo)));

    auto splash = std::make_unique<frmSplash>();
    if (existe) {
        splash->Search(relativo);
        QVERIFY(plataforma->mensagens.isEmpty());
        QVERIFY(plataforma->encerramentos.isEmpty());
        return;
    }
    QCOMPARE(Executa_Ate_O_Fim(*plataforma, [&] { splash->Search(relativo); }), 1);
    QCOMPARE(plataforma->mensagens.size(), 1);
    QCOMPARE(plataforma->mensagens.first().texto, Mensagem_Falta(relativo));
    QCOMPARE(plataforma->mensagens.first().icone, Plataforma::Icone::Erro);
    QCOMPARE(plataforma->encerramentos, QList<int> { 1 });
}

void tst_Inicio::pagina_vazia_passa()
{
    QVERIFY(Monta_Loja());
    for (const QString &relativo :
        { Caminho_Relativo(u'A', 1), Caminho_Relativo(u'M', 5), Caminho_Relativo(u'Y', 10) }) {
        QFile arquivo(Caminho_Completo(relativo));
        QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    Main();
    QVERIFY(plataforma->mensagens.isEmpty());
    QTRY_COMPARE(plataforma->ponteiros, Ponteiros { Ponteiro::Ampulheta });
    QCOMPARE(Janelas_Visiveis<frmSplash>().size(), 1);
    QCOMPARE(Conteudo(Caminho_Relativo(u'A', 1)), QByteArray());
}

void tst_Inicio::mensagem_segura_o_relogio()
{
    // A real message box keeps events flowing while it waits for the user; the splash's
    // second must not run out behind it and open the phone book.
    QVERIFY(Monta_Loja());
    QVERIFY(QFile::remove(Caminho_Completo(Caminho_Relativo(u'C', 2))));
    plataforma->ao_mostrar_mensagem = [&](const Plataforma_Teste::Mensagem &) {
        QTest::qWait(1300);
        plataforma->notas << QString::number(Janelas<frmVarnelo>().size());
    };
    QCOMPARE_NE(Executa_Ate_Encerrar(*plataforma, [] { Main(); }), Nao_Encerrou);
    QCOMPARE(plataforma->notas, QStringList { QStringLiteral("0") });
    QCOMPARE(plataforma->mensagens.size(), 1);
    QVERIFY(!plataforma->janelas_no_fim.contains(QStringLiteral("frmVarnelo")));
}

void tst_Inicio::falta_apos_mostrar_para_o_relogio()
{
    // A splash already on screen, its second running, finds a page missing: the second
    // stops before the message, so the tick cannot open the phone book behind it.
    QVERIFY(Monta_Loja());
    const QString falta = Caminho_Relativo(u'C', 2);
    QVERIFY(QFile::remove(Caminho_Completo(falta)));
    const int status = Executa_Ate_Encerrar(*plataforma, [&] {
        auto *splash = new frmSplash;
        auto *relogio = splash->findChild<QTimer *>(QStringLiteral("tmrSplash"));
        splash->show();
        // What is wrong is recorded as a message of its own, which comes back however the end is run.
        const auto nota = [&](const QString &texto) {
            plataforma->mensagens.append({ texto, Plataforma::Icone::Informacao });
        };
        if (!relogio->isActive())
            nota(QStringLiteral("o relógio não partiu ao mostrar"));
        plataforma->ao_mostrar_mensagem = [&](const Plataforma_Teste::Mensagem &) {
            if (relogio->isActive())
                nota(QStringLiteral("o relógio seguia durante a mensagem"));
        };
        splash->Search(falta);
    });
    QCOMPARE(status, 1);
    QCOMPARE(plataforma->mensagens.size(), 1);
    QCOMPARE(plataforma->mensagens.first().texto, Mensagem_Falta(falta));
}

// ---------------------------------------------------------------- the splash window

void tst_Inicio::janela_do_splash()
{
    QVERIFY(Monta_Loja());
    Main();
    const QList<frmSplash *> splashes = Janelas_Visiveis<frmSplash>();
    QCOMPARE(splashes.size(), 1);
    frmSplash *splash = splashes.first();

    QCOMPARE(splash->contentsRect().size(), QSize(404, 238));
    QCOMPARE(splash->minimumSize(), splash->maximumSize());
    QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(splash->windowType(), Qt::SplashScreen);
    QVERIFY(!splash->isModal());
    const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2((splash->frameGeometry().center() - tela.center()).manhattanLength() <= 2,
        qPrintable(QStringLiteral("%1,%2")
                       .arg(splash->frameGeometry().center().x())
                       .arg(splash->frameGeometry().center().y())));

    auto *versao = splash->findChild<QLabel *>(QStringLiteral("lblVersao"));
    QVERIFY(versao);
    QCOMPARE(versao->text(), QStringLiteral("Versão 1.0.4"));
    QCOMPARE(versao->textFormat(), Qt::PlainText);
    QCOMPARE(versao->pos(), splash->contentsRect().topLeft() + QPoint(24, 72));
    QCOMPARE(versao->size(), versao->sizeHint());
    QVERIFY(!versao->autoFillBackground());
    QCOMPARE(versao->font().family(), QStringLiteral("Arial"));
    QCOMPARE(versao->font().pointSizeF(), 6.75);
    QVERIFY(versao->font().bold());

    auto *relogio = splash->findChild<QTimer *>(QStringLiteral("tmrSplash"));
    QVERIFY(relogio);
    QCOMPARE(relogio->interval(), 1000);
    QVERIFY(relogio->isSingleShot());
    QVERIFY(relogio->isActive());
}

void tst_Inicio::imagem_do_splash()
{
    // The source of the picture, not the pixels the program carries.
    const QImage figura = QImage(QStringLiteral(VARNELO_SPLASH_PNG)).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(figura.size(), QSize(406, 238));

    QVERIFY(Monta_Loja());
    Main();
    frmSplash *splash = Janelas_Visiveis<frmSplash>().value(0);
    QVERIFY(splash);
    const QImage tela = splash->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(tela.size(), splash->size());
    const QRect cliente = splash->contentsRect();
    const QRect rotulo = splash->findChild<QLabel *>(QStringLiteral("lblVersao"))->geometry();

    // The picture unscaled at the client area's top left, the label's text over it,
    // and a line around it all.
    int diferentes = 0;
    for (int y = 0; y < cliente.height(); ++y)
        for (int x = 0; x < cliente.width(); ++x) {
            const QPoint ponto = cliente.topLeft() + QPoint(x, y);
            if (rotulo.contains(ponto))
                continue;
            if (tela.pixel(ponto) != figura.pixel(x, y))
                ++diferentes;
        }
    QCOMPARE(diferentes, 0);
    const QRgb borda = splash->palette().color(QPalette::WindowText).rgb();
    for (int x = 0; x < tela.width(); ++x) {
        QCOMPARE(tela.pixel(x, 0), borda);
        QCOMPARE(tela.pixel(x, tela.height() - 1), borda);
    }
    for (int y = 0; y < tela.height(); ++y) {
        QCOMPARE(tela.pixel(0, y), borda);
        QCOMPARE(tela.pixel(tela.width() - 1, y), borda);
    }
    // Something of the label is drawn where it sits.
    bool texto = false;
    for (int y = rotulo.top(); y <= rotulo.bottom(); ++y)
        for (int x = rotulo.left(); x <= rotulo.right(); ++x)
            texto = texto || tela.pixel(x, y) != figura.pixel(x - cliente.left(), y - cliente.top());
    QVERIFY(texto);
}

void tst_Inicio::relogio_parte_ao_mostrar()
{
    QVERIFY(Monta_Loja());
    auto splash = std::make_unique<frmSplash>();
    auto *relogio = splash->findChild<QTimer *>(QStringLiteral("tmrSplash"));
    QVERIFY(relogio);
    QVERIFY(!relogio->isActive());
    splash->Load();
    QVERIFY(!relogio->isActive());
    splash->show();
    QVERIFY(relogio->isActive());
    QCOMPARE(relogio->interval(), 1000);
    QVERIFY(relogio->isSingleShot());
}

void tst_Inicio::tick_abre_o_catalogo()
{
    QVERIFY(Monta_Loja());
    Main();
    QPointer<frmSplash> splash = Janelas_Visiveis<frmSplash>().value(0);
    QVERIFY(splash);
    QVERIFY(Janelas<frmVarnelo>().isEmpty());
    auto *relogio = splash->findChild<QTimer *>(QStringLiteral("tmrSplash"));
    QVERIFY(relogio && relogio->isActive());
    QTRY_COMPARE(plataforma->ponteiros, Ponteiros { Ponteiro::Ampulheta });

    // The tick itself, not a second of waiting for it.
    QVERIFY(QMetaObject::invokeMethod(relogio, "timeout"));
    QVERIFY(!relogio->isActive());
    QVERIFY(!splash->isVisible());
    QCOMPARE(Janelas_Visiveis<frmVarnelo>().size(), 1);
    QTRY_VERIFY(splash.isNull());

    QCOMPARE(Janelas<frmVarnelo>().size(), 1);
    QVERIFY(Janelas<frmSplash>().isEmpty());
    QCOMPARE(plataforma->ponteiros, (Ponteiros { Ponteiro::Ampulheta, Ponteiro::Padrao }));
    QVERIFY(plataforma->mensagens.isEmpty());
    QVERIFY(plataforma->encerramentos.isEmpty());
}

void tst_Inicio::ampulheta_apos_a_imagem_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<Ponteiros>("esperados");
    QTest::newRow("mostrado") << QStringLiteral("mostrado") << Ponteiros { Ponteiro::Ampulheta };
    QTest::newRow("retrato antes de mostrar")
        << QStringLiteral("retrato") << Ponteiros { Ponteiro::Ampulheta };
    // The tick between the splash's first paint and the hourglass that paint asked for.
    QTest::newRow("tique antes da ampulheta") << QStringLiteral("tique") << Ponteiros { Ponteiro::Padrao };
}

void tst_Inicio::ampulheta_apos_a_imagem()
{
    // The splash is painted, picture and all, before the hourglass is asked for; a picture
    // taken of it before it is shown does not use up the hourglass; and a tick that comes
    // first leaves the default pointer over the phone book.
    QFETCH(QString, caso);
    QFETCH(Ponteiros, esperados);
    QVERIFY(Monta_Loja());
    QPointer<frmSplash> splash = new frmSplash;
    auto *relogio = splash->findChild<QTimer *>(QStringLiteral("tmrSplash"));

    QList<qsizetype> ponteiros_na_pintura;
    bool tique_dado = false;
    struct Filtro : QObject {
        std::function<void(QEvent *)> ao_evento;
        bool eventFilter(QObject *, QEvent *evento) override
        {
            ao_evento(evento);
            return false;
        }
    } filtro;
    filtro.ao_evento = [&](QEvent *evento) {
        if (evento->type() == QEvent::Paint && splash->isVisible())
            ponteiros_na_pintura << plataforma->ponteiros.size();
        if (caso == u"tique" && evento->type() == QEvent::MetaCall && !tique_dado) {
            tique_dado = true;
            QMetaObject::invokeMethod(relogio, "timeout");
        }
    };
    splash->installEventFilter(&filtro);
    if (caso == u"retrato") {
        QVERIFY(!splash->grab().isNull());
        QCoreApplication::processEvents();
    }
    // As the program shows it, watched from the start.
    splash->Load();
    splash->show();
    QVERIFY(plataforma->ponteiros.isEmpty());

    if (caso != u"tique") {
        QTRY_COMPARE(plataforma->ponteiros, esperados);
        QCOMPARE(ponteiros_na_pintura.value(0, -1), 0);
        delete splash;
        return;
    }
    QTRY_VERIFY(splash.isNull());
    QVERIFY(tique_dado);
    QVERIFY(!ponteiros_na_pintura.isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(plataforma->ponteiros, esperados);
    QCOMPARE(Janelas_Visiveis<frmVarnelo>().size(), 1);
}

void tst_Inicio::tick_apos_carga_lenta()
{
    // Building and loading took longer than the second (fonts being cached on a cold
    // machine): the splash is still seen for its whole second, measured from the showing.
    QVERIFY(Monta_Loja());
    auto *splash = new frmSplash;
    QPointer<frmSplash> guarda = splash;
    auto *relogio = splash->findChild<QTimer *>(QStringLiteral("tmrSplash"));
    QVERIFY(relogio);
    QThread::msleep(1100);
    splash->Load();
    QCoreApplication::processEvents();
    QVERIFY(Janelas<frmVarnelo>().isEmpty());
    QVERIFY(!relogio->isActive());

    splash->show();
    QTRY_COMPARE(plataforma->ponteiros, Ponteiros { Ponteiro::Ampulheta });
    QVERIFY(Janelas<frmVarnelo>().isEmpty());
    QVERIFY(splash->isVisible());
    QVERIFY(relogio->isActive());

    QVERIFY(QMetaObject::invokeMethod(relogio, "timeout"));
    QCOMPARE(Janelas_Visiveis<frmVarnelo>().size(), 1);
    QTRY_VERIFY(guarda.isNull());
    QCOMPARE(plataforma->ponteiros, (Ponteiros { Ponteiro::Ampulheta, Ponteiro::Padrao }));
}

void tst_Inicio::figuras()
{
    const QImage splash(QStringLiteral(VARNELO_SPLASH_PNG));
    QCOMPARE(splash.size(), QSize(406, 238));
    QVERIFY(!splash.hasAlphaChannel());
    // What the program carries is the PNG, pixel for pixel.
    const QImage levada = Imagem_Splash();
    QCOMPARE(levada.format(), QImage::Format_RGB32);
    QCOMPARE(levada.size(), splash.size());
    const QImage esperada = splash.convertToFormat(QImage::Format_RGB32);
    int diferentes = 0;
    for (int y = 0; y < esperada.height(); ++y)
        for (int x = 0; x < esperada.width(); ++x)
            diferentes += levada.pixel(x, y) != esperada.pixel(x, y);
    QCOMPARE(diferentes, 0);

    const QImage icone(QStringLiteral(":/icone.png"));
    QVERIFY(!icone.isNull());
    QCOMPARE(icone.width(), icone.height());
    QVERIFY(icone.width() >= 32);

    const QImage mao = QImage(QStringLiteral(":/ponteiro.png")).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(mao.size(), QSize(32, 32));
    for (const QPoint canto : { QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31) })
        QCOMPARE(qAlpha(mao.pixel(canto)), 0);
    // The hot spot is the topmost point of the hand.
    QCOMPARE(qAlpha(mao.pixel(Ponteiro_Ponta_X, Ponteiro_Ponta_Y)), 255);
    for (int y = 0; y < Ponteiro_Ponta_Y; ++y)
        for (int x = 0; x < mao.width(); ++x)
            QVERIFY(qAlpha(mao.pixel(x, y)) < 128);
}

QTEST_MAIN(tst_Inicio)
#include "tst_inicio.moc"
