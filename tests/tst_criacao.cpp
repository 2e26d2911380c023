// The store as one program holds it: the lock that keeps a second program out, creation
// that is all or nothing however it is cut short, and the clearing of what a killed run
// left behind.

#include "criacao.h"
#include "letras.h"
#include "loja_teste.h"
#include "pagina.h"
#include "pastas.h"
#include "trava.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace
{

constexpr int Passo_Sincronia = 276;
constexpr int Passo_Renomeacao = 277;

struct Saida {
    bool caiu;
    int status;
    QByteArray texto;
};

Saida Executa_Criador(const QString &pasta, const QStringList &modo)
{
    QProcess criador;
    criador.start(QStringLiteral(CRIADOR), QStringList { pasta } + modo);
    if (!criador.waitForStarted() || !criador.waitForFinished(30000))
        return { true, -1, "o criador não terminou" };
    return { criador.exitStatus() == QProcess::CrashExit, criador.exitCode(),
        criador.readAllStandardOutput() + criador.readAllStandardError() };
}

// The names of interrupted creations in the program folder.
QStringList Temporarias(const QString &pasta)
{
    return QDir(pasta).entryList({ QStringLiteral(".Dat-novo-*") },
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class tst_Criacao : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // the program folder
    void localiza_pasta_programa();
    void caminho_com_barra_invertida();

    // the lock
    void trava_retomada_no_mesmo_processo();
    void trava_de_outro_processo();
    void trava_sobrevive_so_ao_dono();
    void trava_sem_pasta();

    // creation
    void cria_loja_completa();
    void interrompida_data();
    void interrompida();
    void quedas_aleatorias();

    // leftovers
    void sobras_data();
    void sobras();

private:
    std::unique_ptr<QTemporaryDir> pasta;
};

void tst_Criacao::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
    Define_Pasta_Programa(pasta->path());
}

void tst_Criacao::cleanup()
{
    Define_Pasta_Programa(QString());
    pasta.reset();
}

// ---------------------------------------------------------------- the program folder

void tst_Criacao::localiza_pasta_programa()
{
    Define_Pasta_Programa(QString());
    QVERIFY(!Localiza_Pasta_Programa());
    // This test's own folder, a plain name: the path itself, no detour.
    QCOMPARE(QDir::fromNativeSeparators(Pasta_Programa()), QCoreApplication::applicationDirPath());
    // Not in a folder named bin: a portable copy, whose store is beside it.
    QVERIFY(!E_Copia_Instalada());
    QCOMPARE(Pasta_Agenda(), Pasta_Programa());
    QCOMPARE(Pasta_Agenda_Nativa(), QFile::encodeName(QDir::toNativeSeparators(Pasta_Programa())));
}

void tst_Criacao::caminho_com_barra_invertida()
{
#ifdef Q_OS_WIN
    QSKIP("a backslash is a separator here");
#endif
    // Part of the folder's name, not a separator: only the relative path's backslashes turn.
    const QString programa = pasta->path() + QStringLiteral("/we\\ird");
    QVERIFY(QDir().mkdir(programa));
    Define_Pasta_Programa(programa);
    QCOMPARE(Caminho_Completo(Caminho_Relativo(u'B', 3)), programa + QStringLiteral("/Dat/B/3.dat"));
    Trava trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    QVERIFY(!Cria_Armazenamento());
    QCOMPARE(Retrato(programa), Loja_Vazia());
    QCOMPARE(QDir(pasta->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("we\\ird") });
}

// ---------------------------------------------------------------- the lock

void tst_Criacao::trava_retomada_no_mesmo_processo()
{
    Trava trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    // Taking it writes nothing.
    QCOMPARE(Retrato(pasta->path()), (QMap<QString, QByteArray> {}));

    // Another process cannot have it meanwhile.
    const Saida saida = Executa_Criador(pasta->path(), { QStringLiteral("cria") });
    QVERIFY2(!saida.caiu && saida.status == 3, saida.texto.constData());
    QCOMPARE(QString::fromLocal8Bit(saida.texto).trimmed(), Mensagem_Agenda_Aberta());
    QCOMPARE(Retrato(pasta->path()), (QMap<QString, QByteArray> {}));
}

void tst_Criacao::trava_de_outro_processo()
{
    QCOMPARE(Mensagem_Agenda_Aberta(), QStringLiteral("O Varnelo já está aberto com esta agenda."));
    QProcess dono;
    dono.start(QStringLiteral(CRIADOR), { pasta->path(), QStringLiteral("segura") });
    QVERIFY(dono.waitForStarted());
    QVERIFY2(dono.waitForReadyRead(10000), dono.readAllStandardError().constData());
    QCOMPARE(dono.readLine(), QByteArrayLiteral("travada\n"));

    Trava trava = Trava::Obtida;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Ocupada);
    // Asked again, as long as the other one lives.
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Ocupada);
    QCOMPARE(Retrato(pasta->path()), (QMap<QString, QByteArray> {}));

    // kill -9 leaves nothing to clear by hand.
    QCOMPARE(::kill(dono.processId(), SIGKILL), 0);
    QVERIFY(dono.waitForFinished(10000));
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
}

void tst_Criacao::trava_sobrevive_so_ao_dono()
{
#ifdef Q_OS_UNIX
    // Another open handle of the folder, as a second program would have, is refused;
    // once the first store is let go (here: the program folder moves on), it is free.
    Trava trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    const int outro = ::open(QFile::encodeName(pasta->path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(outro >= 0);
    QCOMPARE(::flock(outro, LOCK_EX | LOCK_NB), -1);

    QTemporaryDir segunda;
    Define_Pasta_Programa(segunda.path());
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    QCOMPARE(::flock(outro, LOCK_EX | LOCK_NB), 0);
    ::close(outro);
#else
    QSKIP("needs flock");
#endif
}

void tst_Criacao::trava_sem_pasta()
{
    Define_Pasta_Programa(pasta->filePath(QStringLiteral("nao_existe")));
    Trava trava = Trava::Obtida;
    const Resultado falha = Trava_Dados(trava);
    QVERIFY(falha);
    QCOMPARE(trava, Trava::Ocupada);
    QVERIFY(falha->Mensagem().startsWith(QStringLiteral("Não foi possível abrir a pasta do programa:\r\n")));
    QVERIFY(!falha->texto_sistema.isEmpty());
    QVERIFY(!QFileInfo::exists(pasta->filePath(QStringLiteral("nao_existe"))));
}

// ---------------------------------------------------------------- creation

void tst_Criacao::cria_loja_completa()
{
    // An interrupted creation of before is cleared, links inside it not followed.
    const QString fora = pasta->filePath(QStringLiteral("fora.txt"));
    QVERIFY(Escreve(fora, "intocado"));
    const QString velha = pasta->filePath(QStringLiteral(".Dat-novo-AbC123"));
    QVERIFY(QDir().mkpath(velha + QStringLiteral("/A")));
    QVERIFY(Escreve(velha + QStringLiteral("/A/1.dat"), "meia página"));
    QVERIFY(QFile::link(fora, velha + QStringLiteral("/A/2.dat")));

    int passos = 0;
    QVERIFY(!Cria_Armazenamento([&](int passo) { QCOMPARE(passo, passos++); }));
    QCOMPARE(passos, Passo_Renomeacao + 1);

    QMap<QString, QByteArray> esperado = Loja_Vazia();
    esperado.insert(QStringLiteral("fora.txt"), "intocado");
    QCOMPARE(Retrato(pasta->path()), esperado);

    // A second creation over it is refused and changes nothing.
    QVERIFY(
        !Grava_Pagina(Caminho_Relativo(u'B', 2), 2, Entradas { Entrada { QStringLiteral("Bia"), "555" } }));
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());
    const Resultado falha = Cria_Armazenamento();
    QVERIFY(falha);
    QVERIFY(falha->Mensagem().startsWith(QStringLiteral("Não foi possível criar a pasta \\Dat:\r\n")));
    QCOMPARE(Retrato(pasta->path()), antes);
}

void tst_Criacao::interrompida_data()
{
    QTest::addColumn<int>("passo");
    QTest::newRow("pasta temporaria") << 0;
    QTest::newRow("pasta A") << 1;
    QTest::newRow("pasta Y") << 25;
    QTest::newRow("A 1") << 26;
    QTest::newRow("M 5") << 26 + 11 * 10 + 4;
    QTest::newRow("Y 10") << 275;
    QTest::newRow("sincronizada") << Passo_Sincronia;
    QTest::newRow("renomeada") << Passo_Renomeacao;
}

void tst_Criacao::interrompida()
{
    QFETCH(int, passo);
    const Saida morte = Executa_Criador(pasta->path(), { QStringLiteral("mata"), QString::number(passo) });
    QVERIFY2(morte.caiu, morte.texto.constData());

    const QMap<QString, QByteArray> depois = Retrato(pasta->path());
    if (passo == Passo_Renomeacao) {
        QCOMPARE(depois, Loja_Vazia());
    } else {
        // No Dat that would be refused forever; only our temporary folder.
        QVERIFY(!QFileInfo::exists(pasta->filePath(QStringLiteral("Dat"))));
        QCOMPARE(Temporarias(pasta->path()).size(), 1);
        QCOMPARE(depois.firstKey().section(u'/', 0, 0), Temporarias(pasta->path()).first());
    }

    // The next start clears it and creates the store.
    const Saida proxima = Executa_Criador(pasta->path(), { QStringLiteral("cria") });
    if (passo == Passo_Renomeacao) {
        QVERIFY2(!proxima.caiu && proxima.status == 1, proxima.texto.constData());
    } else {
        QVERIFY2(!proxima.caiu && proxima.status == 0, proxima.texto.constData());
    }
    QCOMPARE(Retrato(pasta->path()), Loja_Vazia());
}

void tst_Criacao::quedas_aleatorias()
{
    const quint32 semente = qEnvironmentVariableIsSet("VARNELO_SEMENTE")
        ? quint32(qEnvironmentVariableIntValue("VARNELO_SEMENTE"))
        : QRandomGenerator::system()->generate();
    qInfo("semente %u (VARNELO_SEMENTE repete esta sequência)", semente);
    QRandomGenerator sorteio(semente);

    // The kills are spread over a whole creation as long as it takes on this machine, a
    // little past its end, so that some land after the rename.
    const auto cria_inteira = [&]() -> qint64 {
        QProcess criador;
        criador.start(QStringLiteral(CRIADOR), { pasta->path(), QStringLiteral("cria") });
        if (!criador.waitForStarted() || !criador.waitForReadyRead(10000))
            return -1;
        QElapsedTimer relogio;
        relogio.start();
        if (!criador.waitForFinished(30000) || criador.exitCode() != 0)
            return -1;
        return relogio.nsecsElapsed() / 1000;
    };
    // The shortest of three: the first one on a busy disk may wait for others' data.
    qint64 duracao = -1;
    for (int vez = 0; vez < 3; ++vez) {
        const qint64 esta = cria_inteira();
        QVERIFY(esta >= 0);
        duracao = duracao < 0 ? esta : std::min(duracao, esta);
        QVERIFY(QDir(pasta->filePath(QStringLiteral("Dat"))).removeRecursively());
    }
    const quint32 prazo = quint32(std::max<qint64>(duracao + duracao / 4, 1000));

    constexpr int Mortes = 60;
    int sem_loja = 0, completas = 0;
    for (int morte = 1; morte <= Mortes; ++morte) {
        QProcess criador;
        criador.start(QStringLiteral(CRIADOR), { pasta->path(), QStringLiteral("cria") });
        QVERIFY(criador.waitForStarted());
        QVERIFY2(criador.waitForReadyRead(10000), criador.readAllStandardError().constData());
        QCOMPARE(criador.readLine(), QByteArrayLiteral("começa\n"));
        std::this_thread::sleep_for(std::chrono::microseconds(sorteio.bounded(prazo)));
        ::kill(criador.processId(), SIGKILL);
        QVERIFY(criador.waitForFinished(10000));

        // Whenever the kill came: no store, or the whole one.
        const QMap<QString, QByteArray> depois = Retrato(pasta->path());
        if (QFileInfo::exists(pasta->filePath(QStringLiteral("Dat")))) {
            ++completas;
            QMap<QString, QByteArray> loja = depois;
            for (const QString &temporaria : Temporarias(pasta->path()))
                for (auto it = loja.begin(); it != loja.end();)
                    it = it.key().startsWith(temporaria) ? loja.erase(it) : std::next(it);
            QCOMPARE(loja, Loja_Vazia());
        } else {
            ++sem_loja;
            for (auto it = depois.cbegin(); it != depois.cend(); ++it)
                QVERIFY2(it.key().startsWith(QStringLiteral(".Dat-novo-")), qPrintable(it.key()));
        }

        const Saida proxima = Executa_Criador(pasta->path(), { QStringLiteral("cria") });
        QVERIFY(!proxima.caiu);
        QCOMPARE(Retrato(pasta->path()), Loja_Vazia());
        QVERIFY(QDir(pasta->filePath(QStringLiteral("Dat"))).removeRecursively());
    }
    qInfo("%d mortes em %u us: %d sem loja, %d com a loja inteira", Mortes, prazo, sem_loja, completas);
}

// ---------------------------------------------------------------- leftovers

void tst_Criacao::sobras_data()
{
    // Under the program folder: what is made, of which kind, and whether it must go.
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("tipo"); // arquivo, pasta or link (to a file outside)
    QTest::addColumn<bool>("removido");
    QTest::newRow("temporario de gravacao") << QStringLiteral("Dat/A/3.dat.GOnjGn") << "arquivo" << true;
    QTest::newRow("temporario da pagina 10") << QStringLiteral("Dat/Y/10.dat.a1B2c3") << "arquivo" << true;
    QTest::newRow("criacao interrompida") << QStringLiteral(".Dat-novo-Xy9Zw1") << "pasta" << true;
    QTest::newRow("sufixo curto") << QStringLiteral("Dat/A/3.dat.abcde") << "arquivo" << false;
    QTest::newRow("sufixo com ponto") << QStringLiteral("Dat/A/3.dat.ab.cde") << "arquivo" << false;
    QTest::newRow("sufixo longo") << QStringLiteral("Dat/A/3.dat.abcdefg") << "arquivo" << false;
    QTest::newRow("sufixo acentuado") << QStringLiteral("Dat/A/3.dat.\u00e1bcdef") << "arquivo" << false;
    QTest::newRow("antes do numero") << QStringLiteral("Dat/A/x3.dat.AbCdEf") << "arquivo" << false;
    QTest::newRow("pagina 11") << QStringLiteral("Dat/A/11.dat.AbCdEf") << "arquivo" << false;
    QTest::newRow("pagina 0") << QStringLiteral("Dat/A/0.dat.AbCdEf") << "arquivo" << false;
    QTest::newRow("nota do usuario") << QStringLiteral("Dat/A/notas.txt") << "arquivo" << false;
    QTest::newRow("fora das letras") << QStringLiteral("Dat/3.dat.AbCdEf") << "arquivo" << false;
    QTest::newRow("pasta com nome de temporario") << QStringLiteral("Dat/A/3.dat.AbCdEf") << "pasta" << false;
    QTest::newRow("link com nome de temporario") << QStringLiteral("Dat/C/4.dat.QwErTy") << "link" << false;
    QTest::newRow("link com nome de criacao") << QStringLiteral(".Dat-novo-Xy9Zw1") << "link" << false;
    QTest::newRow("criacao sem ponto") << QStringLiteral("Dat-novo-Xy9Zw1") << "pasta" << false;
    QTest::newRow("arquivo com nome de criacao") << QStringLiteral(".Dat-novo-Xy9Zw1") << "arquivo" << false;
}

void tst_Criacao::sobras()
{
    QFETCH(QString, nome);
    QFETCH(QString, tipo);
    QFETCH(bool, removido);
    QVERIFY(!Cria_Armazenamento());
    QTemporaryDir fora;
    const QString alvo = fora.filePath(QStringLiteral("alvo"));
    QVERIFY(QDir().mkdir(alvo));
    QVERIFY(Escreve(alvo + QStringLiteral("/dentro"), "de fora"));
    const QMap<QString, QByteArray> fora_antes = Retrato(fora.path());

    const QString caminho = pasta->filePath(nome);
    if (tipo == u"arquivo") {
        QVERIFY(Escreve(caminho, "{ Página 3 }\r\n"));
    } else if (tipo == u"pasta") {
        QVERIFY(QDir().mkpath(caminho + QStringLiteral("/A")));
        QVERIFY(Escreve(caminho + QStringLiteral("/A/1.dat"), "meia"));
        QVERIFY(QFile::link(alvo, caminho + QStringLiteral("/A/link")));
    } else {
        QVERIFY(QFile::link(alvo, caminho));
    }
    QMap<QString, QByteArray> esperado = Retrato(pasta->path());
    if (removido)
        for (auto it = esperado.begin(); it != esperado.end();)
            it = it.key().startsWith(nome) ? esperado.erase(it) : std::next(it);

    Remove_Sobras();

    QCOMPARE(Retrato(pasta->path()), esperado);
    QCOMPARE(Retrato(fora.path()), fora_antes);
}

QTEST_GUILESS_MAIN(tst_Criacao)
#include "tst_criacao.moc"
