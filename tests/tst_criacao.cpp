// The store as one program holds it: the lock that keeps a second program out, creation
// that is all or nothing however it is cut short, and the clearing of what a killed run
// left behind.

#include "armazenamento.h"
#include "criacao.h"
#include "letras.h"
#include "loja.h"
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
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Step numbers reported by the creation routine, counted from 0. Step 0 is the temporary folder, 1
// to 25 the letter folders, 26 to 275 the pages (25 letters of 10 pages), 276 the sync and 277 the
// rename to Dat. A step is reported once it is done: a kill at 276 still leaves no Dat, a kill at
// 277 leaves the whole store.
constexpr int Passo_Sincronia = 276;
constexpr int Passo_Renomeacao = 277;

// How a run of the helper program ended. The status means something only when caiu is false, so
// callers look at caiu first. A run that did not start or finish in time is reported as a crash
// with status -1.
struct Saida {
    bool caiu;
    int status;
    QByteArray texto;
};

// Runs the helper to its end, with the program folder as first argument and the mode after it. As
// the tests below use it, "cria" exits with 0 when it made the store, 1 when a store was already
// there and 3 when another process holds it; "mata" dies at the given step. Output and error text
// are joined so that a failed check can print both.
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
    // The names start with a dot, so Hidden is needed to see them, and System lets special files
    // and broken links through. The result holds bare names, which callers compare with the first
    // part of a Retrato key.
    return QDir(pasta).entryList({ QStringLiteral(".Dat.varnelo-tmp-*") },
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Tests in this class work on a fresh temporary folder and compare snapshots of it: Retrato maps
// paths under a folder to their bytes, and Loja_Vazia is the snapshot of a newly made store. What
// needs a second program, or a death in mid-work, is done by the helper named by CRIADOR, since a
// lock conflict between processes and a SIGKILL cannot be played out inside the test process
// itself.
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
    void trava_de_outro_processo_data();
    void trava_de_outro_processo();
    void trava_sobrevive_so_ao_dono();
    void trava_estranha_data();
    void trava_estranha();
    void posse_perdida_data();
    void posse_perdida();
    void primeiras_partidas_juntas();

    // creation
    void cria_loja_completa();
    void interrompida_data();
    void interrompida();
    void quedas_aleatorias();

    // leftovers
    void sobras_data();
    void sobras();
    void sobras_de_criacao_em_curso();

private:
    // Declared before loja, so that it is destroyed after it: the store object must not outlive
    // the folder it works on.
    std::unique_ptr<QTemporaryDir> pasta;
    // The store on it, in use while the test runs.
    std::unique_ptr<Loja> loja;
};

// Tests that do not name a program folder of their own work on this one, through the Loja made
// here. A folder per test keeps the leftovers of one from reaching the snapshots of the next.
void tst_Criacao::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
    loja = std::make_unique<Loja>(pasta->path());
}

// The reverse order of init(): the store object goes while its folder still exists, and only then
// is the folder deleted from disk.
void tst_Criacao::cleanup()
{
    loja.reset();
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
    // There is no store yet, so opening also creates one. A Resultado that tests false means no
    // failure; whether the lock was got is told separately through trava.
    QVERIFY(!Abre_Armazenamento(trava));
    QCOMPARE(trava, Trava::Obtida);
    QCOMPARE(Retrato(programa), Loja_Vazia());
    QCOMPARE(QDir(pasta->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("we\\ird") });
}

// ---------------------------------------------------------------- the lock

void tst_Criacao::trava_retomada_no_mesmo_processo()
{
    QVERIFY(Monta_Loja());
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());
    // Set to the opposite of what is expected, here and before the second call, so that the
    // comparison passes only if the call really wrote the value. Asking again for a lock this
    // process already has must succeed.
    Trava trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    // Taking it writes nothing: the lock file is the store's own, already there.
    QCOMPARE(Retrato(pasta->path()), antes);

    // Another process cannot have it meanwhile.
    const Saida saida = Executa_Criador(pasta->path(), { QStringLiteral("cria") });
    // Status 3 is the helper's answer for a store that is in use. The check on caiu comes first
    // because a crashed run has no meaningful status.
    QVERIFY2(!saida.caiu && saida.status == 3, saida.texto.constData());
    QCOMPARE(QString::fromLocal8Bit(saida.texto).trimmed(), Mensagem_Agenda_Aberta());
    QCOMPARE(Retrato(pasta->path()), antes);
}

// The store is held, not the path: a second program folder whose Dat is a link to the first
// one's store, and the first program folder reached through a link, are both turned away.
void tst_Criacao::trava_de_outro_processo_data()
{
    QTest::addColumn<QString>("caminho");
    QTest::newRow("a mesma pasta") << "mesma";
    QTest::newRow("outra pasta com Dat ligado") << "dat_ligado";
    QTest::newRow("a pasta por uma ligacao") << "pasta_ligada";
}

void tst_Criacao::trava_de_outro_processo()
{
    QFETCH(QString, caminho);
    QCOMPARE(Mensagem_Agenda_Aberta(), QStringLiteral("O Varnelo já está aberto com esta agenda."));
    const QString primeira = pasta->filePath(QStringLiteral("primeira"));
    const QString segunda = pasta->filePath(QStringLiteral("segunda"));
    QVERIFY(QDir().mkdir(primeira));
    QVERIFY(QDir().mkdir(segunda));
    QProcess dono;
    // The "segura" mode makes the store if there is none, prints "travada" once it holds the lock,
    // and then stays alive until it is killed. Waiting for that line is what guarantees that the
    // lock is taken before this process tries for it.
    dono.start(QStringLiteral(CRIADOR), { primeira, QStringLiteral("segura") });
    QVERIFY(dono.waitForStarted());
    QVERIFY2(dono.waitForReadyRead(10000), dono.readAllStandardError().constData());
    QCOMPARE(dono.readLine(), QByteArrayLiteral("travada\n"));

    if (caminho == u"mesma") {
        Define_Pasta_Programa(primeira);
    } else if (caminho == u"dat_ligado") {
        QVERIFY(QFile::link(primeira + QStringLiteral("/Dat"), segunda + QStringLiteral("/Dat")));
        Define_Pasta_Programa(segunda);
    } else {
        QVERIFY(QFile::link(primeira, pasta->filePath(QStringLiteral("atalho"))));
        Define_Pasta_Programa(pasta->filePath(QStringLiteral("atalho")));
    }
    // Taken over the parent of both program folders, so that a refused open which wrote into
    // either of them, or through the link, would show in the comparison.
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());
    Trava trava = Trava::Obtida;
    // A store in use is not a failure: the Resultado stays empty and only trava says Ocupada. A
    // caller that looked at the Resultado alone would go on without the lock.
    QVERIFY(!Abre_Armazenamento(trava));
    QCOMPARE(trava, Trava::Ocupada);
    // Asked again, as long as the other one lives.
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Ocupada);
    QCOMPARE(Retrato(pasta->path()), antes);

    // kill -9 leaves nothing to clear by hand.
    QCOMPARE(::kill(dono.processId(), SIGKILL), 0);
    QVERIFY(dono.waitForFinished(10000));
    QVERIFY(!Abre_Armazenamento(trava));
    QCOMPARE(trava, Trava::Obtida);
    QCOMPARE(Retrato(primeira), Loja_Vazia());
}

void tst_Criacao::trava_sobrevive_so_ao_dono()
{
    // Another open file on the lock, as a second program would have, is refused; once the
    // first store is let go (here: the program folder moves on), it is free.
    QVERIFY(Monta_Loja());
    Trava trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    const QByteArray arquivo = QFile::encodeName(pasta->filePath(QStringLiteral("Dat/.varnelo-trava")));
    const int outro = ::open(arquivo.constData(), O_RDWR);
    QVERIFY(outro >= 0);
    // Zeroed as a whole: start 0 with length 0 covers the file to its end, and the F_OFD commands
    // demand that l_pid be 0.
    struct flock pedido {
    };
    pedido.l_type = F_WRLCK;
    pedido.l_whence = SEEK_SET;
    // Open file description locks belong to the open file and not to the process, so a second
    // open() conflicts even here, in the same process. A classic F_SETLK lock would not conflict
    // with one held by its own process and could not stand in for a second program.
    QCOMPARE(::fcntl(outro, F_OFD_SETLK, &pedido), -1);

    QTemporaryDir segunda;
    Define_Pasta_Programa(segunda.path());
    // The new folder holds no Dat, and the lock is still reported as obtained. Asking for it under
    // a new program folder is what lets go of the first store, so the same request on outro now
    // succeeds.
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    QCOMPARE(::fcntl(outro, F_OFD_SETLK, &pedido), 0);
    ::close(outro);
}

// An empty texto means that the reason's wording is not compared, only that there is one.
void tst_Criacao::trava_estranha_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("texto");
    QTest::newRow("sem pasta do programa") << "sem_pasta" << QString();
    QTest::newRow("FIFO no lugar da trava") << "fifo"
                                            << "O arquivo de trava não é um arquivo comum.";
    QTest::newRow("pasta no lugar da trava") << "pasta"
                                             << "Há uma pasta no lugar do arquivo.";
    QTest::newRow("ligacao no lugar da trava") << "ligacao" << QString();
}

// Something other than a plain file where the lock should be is a real failure, unlike a store in
// use: the Resultado carries a message, trava is Ocupada, and nothing on disk may change.
void tst_Criacao::trava_estranha()
{
    QFETCH(QString, caso);
    QFETCH(QString, texto);
    const QString trava_arquivo = pasta->filePath(QStringLiteral("Dat/.varnelo-trava"));
    if (caso == u"sem_pasta") {
        Define_Pasta_Programa(pasta->filePath(QStringLiteral("nao_existe")));
    } else {
        // A store's first page, so that the lock file is what is looked at.
        QVERIFY(QDir(pasta->path()).mkpath(QStringLiteral("Dat/A")));
        QFile pagina(pasta->filePath(QStringLiteral("Dat/A/1.dat")));
        QVERIFY(pagina.open(QIODevice::WriteOnly));
        pagina.close();
        if (caso == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(trava_arquivo).constData(), 0600), 0);
        else if (caso == u"pasta")
            QVERIFY(QDir().mkdir(trava_arquivo));
        else
            QVERIFY(QFile::link(pasta->filePath(QStringLiteral("fora")), trava_arquivo));
    }
    // In the link case the target "fora" does not exist. If the lock file were opened through the
    // link and created, "fora" would turn up in the second snapshot.
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());
    Trava trava = Trava::Obtida;
    const Resultado falha = Trava_Dados(trava);
    QVERIFY(falha);
    QCOMPARE(trava, Trava::Ocupada);
    if (caso == u"sem_pasta") {
        QVERIFY(
            falha->Mensagem().startsWith(QStringLiteral("Não foi possível abrir a pasta do programa:\r\n")));
    } else {
        QVERIFY(falha->Mensagem().startsWith(QStringLiteral("Não foi possível travar a agenda \\Dat:\r\n")));
        if (!texto.isEmpty())
            QCOMPARE(falha->Texto_Motivo(), texto);
    }
    QVERIFY(!falha->Texto_Motivo().isEmpty());
    QCOMPARE(Retrato(pasta->path()), antes);
}

// Several first starts at once, each of which finds no store: one makes it and holds it,
// the others are told it is open, and nothing but the one store is left.
void tst_Criacao::posse_perdida_data()
{
    // A causa of -1 stands for a write that must succeed; the other values are the Falha::Causa
    // the refusal must carry. They travel as int because the column is declared with that type.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("causa");
    QTest::newRow("trava removida") << "removida" << int(Falha::Causa::Trava_Perdida);
    QTest::newRow("trava trocada") << "trocada" << int(Falha::Causa::Trava_Perdida);
    QTest::newRow("Dat trocada por uma copia") << "copia" << int(Falha::Causa::Agenda_Trocada);
    QTest::newRow("Dat movida") << "movida" << int(Falha::Causa::Agenda_Trocada);
    QTest::newRow("nada mudou") << "nada" << -1;
}

// Every page write (the window's, the import's, the sync's) checks first that the store it
// writes is still the one this process locked.
void tst_Criacao::posse_perdida()
{
    QFETCH(QString, caso);
    QFETCH(int, causa);
    Trava trava = Trava::Ocupada;
    QVERIFY(!Abre_Armazenamento(trava));
    QCOMPARE(trava, Trava::Obtida);
    const QString dat = pasta->filePath(QStringLiteral("Dat"));
    const QString arquivo_trava = dat + u'/' + Nome_Arquivo_Trava;
    // The lock this process holds stays on the removed file, which no longer has a name. A new
    // file of the same name is a different file that anyone could lock, so finding the name again
    // is not enough to prove possession.
    if (caso == u"removida" || caso == u"trocada")
        QVERIFY(QFile::remove(arquivo_trava));
    if (caso == u"trocada")
        QVERIFY(Escreve(arquivo_trava, QByteArray()));
    // Both cases leave a Dat that looks right: one is a copy with the same contents, the other a
    // freshly built store. Only the identity of the folder tells them from the one that was
    // locked, which is why the cause is Agenda_Trocada and not Trava_Perdida.
    if (caso == u"copia" || caso == u"movida") {
        QVERIFY(QDir().rename(dat, dat + QStringLiteral(".antiga")));
        if (caso == u"copia")
            QCOMPARE(QProcess::execute(QStringLiteral("cp"),
                         { QStringLiteral("-a"), dat + QStringLiteral(".antiga"), dat }),
                0);
        else
            QVERIFY(Monta_Loja());
    }
    // Taken after the tampering, so it shows what the refused write must leave as it is, the
    // renamed original included.
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());
    const Resultado falha
        = Grava_Pagina(u'A', 1, Entradas { Entrada { QStringLiteral("Ana"), QStringLiteral("1") } });
    if (causa < 0) {
        QVERIFY(!falha);
        QVERIFY(Segura_Dados());
        return;
    }
    QVERIFY(falha);
    QCOMPARE(int(falha->causa), causa);
    QVERIFY(falha->recusada);
    // The refusal also ends possession: from here on this process no longer counts as holding the
    // store.
    QVERIFY(!Segura_Dados());
    QCOMPARE(Retrato(pasta->path()), antes);
    QVERIFY(falha->Mensagem().startsWith(
        QStringLiteral("Não foi possível gravar o arquivo \\Dat\\A\\1.dat:\r\n")));
    QVERIFY(falha->Mensagem().contains(QStringLiteral("Nada foi gravado")));
}

void tst_Criacao::primeiras_partidas_juntas()
{
    constexpr int Processos = 6;
    std::vector<std::unique_ptr<QProcess>> criadores;
    // All are started before any is waited for, so that their first starts overlap. Waiting inside
    // this loop would let the first one finish its store before the second looked for it.
    for (int i = 0; i < Processos; ++i) {
        criadores.push_back(std::make_unique<QProcess>());
        criadores.back()->start(QStringLiteral(CRIADOR), { pasta->path(), QStringLiteral("segura") });
    }
    int donos = 0, recusados = 0;
    for (const auto &criador : criadores) {
        QVERIFY(criador->waitForStarted());
        QVERIFY2(criador->waitForReadyRead(20000), criador->readAllStandardError().constData());
        const QByteArray linha = criador->readLine().trimmed();
        // A holder stays alive, so it must not be waited for; a refused one prints the message and
        // exits with 3. With six processes the sums must be 1 and 5.
        if (linha == "travada") {
            ++donos;
            continue;
        }
        QCOMPARE(QString::fromLocal8Bit(linha), Mensagem_Agenda_Aberta());
        QVERIFY(criador->waitForFinished(10000));
        QCOMPARE(criador->exitCode(), 3);
        ++recusados;
    }
    QCOMPARE(donos, 1);
    QCOMPARE(recusados, Processos - 1);
    QCOMPARE(Retrato(pasta->path()), Loja_Vazia());
    // The holder would otherwise go on running with the store locked. On an early return from a
    // failed check, the QProcess destructors kill the processes instead.
    for (const auto &criador : criadores)
        criador->kill();
}

// ---------------------------------------------------------------- creation

void tst_Criacao::cria_loja_completa()
{
    const QString fora = pasta->filePath(QStringLiteral("fora.txt"));
    QVERIFY(Escreve(fora, "intocado"));
    Trava trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    int passos = 0;
    // Comparing each number with a running counter proves that the steps come in order, with no
    // gap or repeat; the count ends at 278, that is 0 to 277. A failed QCOMPARE here leaves only
    // the lambda, but the test is still marked as failed.
    QVERIFY(!Cria_Armazenamento([&](int passo) { QCOMPARE(passo, passos++); }));
    QCOMPARE(passos, Passo_Renomeacao + 1);
    // The new store is held from the moment it is Dat.
    QVERIFY(Segura_Dados());

    QMap<QString, QByteArray> esperado = Loja_Vazia();
    esperado.insert(QStringLiteral("fora.txt"), "intocado");
    QCOMPARE(Retrato(pasta->path()), esperado);

    // A second creation over it is refused and changes nothing.
    QVERIFY(!Grava_Pagina(u'B', 2, Entradas { Entrada { QStringLiteral("Bia"), "555" } }));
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
    // Pages are numbered letter by letter after the folders: M is at index 11 in the letters'
    // order and page 5 at index 4, so 26 + 110 + 4 = 140.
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
        // Snapshot keys are paths relative to the folder, and the part before the first slash is
        // the top entry. It must be the one temporary folder.
        QCOMPARE(depois.firstKey().section(u'/', 0, 0), Temporarias(pasta->path()).first());
    }

    // The next start clears it and creates the store.
    const Saida proxima = Executa_Criador(pasta->path(), { QStringLiteral("cria") });
    // After a death at the rename the store is already whole, so another creation is refused with
    // status 1. After an earlier death the helper clears the remains and creates the store, with
    // status 0. Both ways end in the same snapshot.
    if (passo == Passo_Renomeacao) {
        QVERIFY2(!proxima.caiu && proxima.status == 1, proxima.texto.constData());
    } else {
        QVERIFY2(!proxima.caiu && proxima.status == 0, proxima.texto.constData());
    }
    QCOMPARE(Retrato(pasta->path()), Loja_Vazia());
}

void tst_Criacao::quedas_aleatorias()
{
    // The seed fixes the sequence of delays, not the exact step each kill hits, which still
    // depends on the machine's speed.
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
        // Without this the next run would find a store and be refused instead of creating one.
        QVERIFY(QDir(pasta->filePath(QStringLiteral("Dat"))).removeRecursively());
    }
    // A quarter more than the measured time, and at least 1000 us: 8000 us gives 10000, while 600
    // us gives 750 and is raised to 1000. The floor also keeps the bound above zero for the draw
    // below, whose upper limit is excluded.
    const quint32 prazo = quint32(std::max<qint64>(duracao + duracao / 4, 1000));

    constexpr int Mortes = 60;
    int sem_loja = 0, completas = 0;
    for (int morte = 1; morte <= Mortes; ++morte) {
        QProcess criador;
        criador.start(QStringLiteral(CRIADOR), { pasta->path(), QStringLiteral("cria") });
        QVERIFY(criador.waitForStarted());
        QVERIFY2(criador.waitForReadyRead(10000), criador.readAllStandardError().constData());
        // The helper prints this line before it starts creating, so the delay is counted from the
        // same point that the measured duration was.
        QCOMPARE(criador.readLine(), QByteArrayLiteral("começa\n"));
        std::this_thread::sleep_for(std::chrono::microseconds(sorteio.bounded(prazo)));
        ::kill(criador.processId(), SIGKILL);
        QVERIFY(criador.waitForFinished(10000));

        // Whenever the kill came: no store, or the whole one.
        const QMap<QString, QByteArray> depois = Retrato(pasta->path());
        if (QFileInfo::exists(pasta->filePath(QStringLiteral("Dat")))) {
            ++completas;
            // A copy from which the temporary folders and all below them are dropped by key
            // prefix, so that what remains is compared with a whole empty store. erase() returns
            // the next position, which is why the loop header does not advance.
            QMap<QString, QByteArray> loja = depois;
            for (const QString &temporaria : Temporarias(pasta->path()))
                for (auto it = loja.begin(); it != loja.end();)
                    it = it.key().startsWith(temporaria) ? loja.erase(it) : std::next(it);
            QCOMPARE(loja, Loja_Vazia());
        } else {
            ++sem_loja;
            for (auto it = depois.cbegin(); it != depois.cend(); ++it)
                QVERIFY2(it.key().startsWith(QStringLiteral(".Dat.varnelo-tmp-")), qPrintable(it.key()));
        }

        // The status is left unchecked because both outcomes are right: 0 if the kill came before
        // the rename, 1 if the store was already there. The snapshot settles it.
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
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("removido");
    // Sixteen lowercase hexadecimal digits, the suffix a temporary name must have to count as the
    // store's own. The rows with 15, 17 or uppercase digits each break that rule alone.
    const QString h = QStringLiteral("0123456789abcdef");
    // The full pattern for a page: inside a letter folder, a leading dot, a page number from 1 to
    // 10, then the marker and the digits. The rows below change one part at a time, and each
    // change must be enough for the file to be kept.
    const QString gravacao = QStringLiteral("Dat/A/.3.dat.varnelo-tmp-") + h;
    const QString criacao = QStringLiteral(".Dat.varnelo-tmp-") + h;
    QTest::newRow("temporario de gravacao") << gravacao << "arquivo" << true;
    QTest::newRow("temporario da pagina 10") << "Dat/Y/.10.dat.varnelo-tmp-" + h << "arquivo" << true;
    QTest::newRow("criacao interrompida") << criacao << "criacao" << true;
    // An empty folder of that name goes even without a lock file, whereas one with contents and no
    // lock file stays, as the last row checks.
    QTest::newRow("criacao que nem comecou") << criacao << "vazia" << true;

    // The user's own files beside the store: none is ours.
    for (const char *nome : { "Dat/M/3.dat.backup", "Dat/M/.old123", "Dat/M/.241224", "Dat/M/.copia1",
             "Dat/M/.Maria1", "Dat/M/3.dat.GOnjGn", "Dat/M/notas.txt", "Dat/M/3.dat~" })
        QTest::newRow(nome) << QString::fromLatin1(nome) << "arquivo" << false;
    QTest::newRow(".Dat-novo-minha1 com tese.odt") << ".Dat-novo-minha1"
                                                   << "tese" << false;
    QTest::newRow("nome antigo de criacao") << ".Dat-novo-Xy9Zw1"
                                            << "criacao" << false;
    QTest::newRow("hexadecimal maiusculo") << "Dat/A/.3.dat.varnelo-tmp-" + h.toUpper() << "arquivo" << false;
    QTest::newRow("quinze digitos") << "Dat/A/.3.dat.varnelo-tmp-" + h.chopped(1) << "arquivo" << false;
    QTest::newRow("dezessete digitos") << gravacao + u'0' << "arquivo" << false;
    QTest::newRow("sem o ponto") << "Dat/A/3.dat.varnelo-tmp-" + h << "arquivo" << false;
    QTest::newRow("pagina 11") << "Dat/A/.11.dat.varnelo-tmp-" + h << "arquivo" << false;
    QTest::newRow("outro arquivo") << "Dat/A/.tese.odt.varnelo-tmp-" + h << "arquivo" << false;
    QTest::newRow("fora das letras") << "Dat/.3.dat.varnelo-tmp-" + h << "arquivo" << false;
    QTest::newRow("na pasta do programa") << ".3.dat.varnelo-tmp-" + h << "arquivo" << false;
    QTest::newRow("pasta com nome de temporario") << gravacao << "tese" << false;
    QTest::newRow("link com nome de temporario") << gravacao << "link" << false;
    QTest::newRow("FIFO com nome de temporario") << gravacao << "fifo" << false;
    QTest::newRow("link com nome de criacao") << criacao << "link" << false;
    QTest::newRow("arquivo com nome de criacao") << criacao << "arquivo" << false;
    // One foreign entry anywhere inside saves the whole folder, not just that entry: the expected
    // snapshot is unchanged, so the clean-up must not delete part of it before finding out.
    QTest::newRow("criacao com um arquivo do usuario") << criacao << "criacao_tese" << false;
    QTest::newRow("criacao com um link") << criacao << "criacao_link" << false;
    QTest::newRow("criacao com uma FIFO") << criacao << "criacao_fifo" << false;
    QTest::newRow("criacao sem trava com conteudo") << criacao << "criacao_sem_trava" << false;
}

void tst_Criacao::sobras()
{
    QFETCH(QString, nome);
    QFETCH(QString, tipo);
    QFETCH(bool, removido);
    QVERIFY(Monta_Loja());
    Trava trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    // The links made below point here, outside the program folder. A clean-up that followed one
    // would delete or change "dentro", which the last comparison would show.
    QTemporaryDir fora;
    const QString alvo = fora.filePath(QStringLiteral("alvo"));
    QVERIFY(QDir().mkdir(alvo));
    QVERIFY(Escreve(alvo + QStringLiteral("/dentro"), "de fora"));
    const QMap<QString, QByteArray> fora_antes = Retrato(fora.path());

    const QString caminho = pasta->filePath(nome);
    // Builds what a killed creation leaves: letter folders, a finished page and a half-written one
    // under its temporary name, with the lock file only if asked for. The callers then add the one
    // entry that should make it untouchable.
    const auto criacao = [&](bool com_trava) {
        QVERIFY(QDir().mkpath(caminho + QStringLiteral("/A")));
        QVERIFY(QDir().mkpath(caminho + QStringLiteral("/B")));
        if (com_trava)
            QVERIFY(Escreve(caminho + QStringLiteral("/.varnelo-trava"), QByteArray()));
        QVERIFY(Escreve(caminho + QStringLiteral("/A/1.dat"), Pagina_Vazia(1)));
        QVERIFY(Escreve(caminho + QStringLiteral("/A/.2.dat.varnelo-tmp-00000000000000ff"), "meia"));
    };
    if (tipo == u"arquivo") {
        // The same text goes into files that must be removed and files that must stay, so the name
        // and the place decide, not the content.
        QVERIFY(Escreve(caminho, "{ P\xE1gina 3 }\r\n"));
    } else if (tipo == u"tese") {
        QVERIFY(QDir().mkpath(caminho));
        QVERIFY(Escreve(caminho + QStringLiteral("/tese.odt"), "capítulo 1"));
    } else if (tipo == u"link") {
        QVERIFY(QFile::link(alvo, caminho));
    } else if (tipo == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
    } else if (tipo == u"vazia") {
        QVERIFY(QDir().mkpath(caminho));
    } else {
        criacao(tipo != u"criacao_sem_trava");
        if (tipo == u"criacao_tese")
            QVERIFY(Escreve(caminho + QStringLiteral("/B/tese.odt"), "capítulo 1"));
        if (tipo == u"criacao_link")
            QVERIFY(QFile::link(alvo, caminho + QStringLiteral("/A/2.dat")));
        if (tipo == u"criacao_fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(caminho + QStringLiteral("/A/3.dat")).constData(), 0600), 0);
    }
    // The expected state is the snapshot as built, less the entry itself and what lies under it
    // when it must go. Building it from the disk means that any other loss, such as a page of the
    // store, fails the test too.
    QMap<QString, QByteArray> esperado = Retrato(pasta->path());
    if (removido)
        for (auto it = esperado.begin(); it != esperado.end();)
            it = it.key().startsWith(nome) ? esperado.erase(it) : std::next(it);

    Remove_Sobras();

    QCOMPARE(Retrato(pasta->path()), esperado);
    QCOMPARE(Retrato(fora.path()), fora_antes);
}

// A creation under way in another process holds its folder's lock: the clean-up leaves it,
// and a store is made beside it; once that process is gone, its folder goes.
void tst_Criacao::sobras_de_criacao_em_curso()
{
    QProcess outro;
    // Step 40 falls among the pages: the 25 folders are made and steps 26 to 40 have written 15
    // pages. The helper then stops with its temporary folder half filled and still locked.
    outro.start(QStringLiteral(CRIADOR), { pasta->path(), QStringLiteral("pausa"), QStringLiteral("40") });
    QVERIFY(outro.waitForStarted());
    QVERIFY2(outro.waitForReadyRead(10000), outro.readAllStandardError().constData());
    QCOMPARE(outro.readLine(), QByteArrayLiteral("começa\n"));
    // The second line may arrive together with the first or later, so this polls for a complete
    // line instead of waiting for new data, which might already have been read in.
    QTRY_VERIFY_WITH_TIMEOUT(outro.canReadLine(), 20000);
    QCOMPARE(outro.readLine(), QByteArrayLiteral("pausada\n"));
    const QMap<QString, QByteArray> dele = Retrato(pasta->path());
    QCOMPARE(Temporarias(pasta->path()).size(), 1);

    Remove_Sobras();
    QCOMPARE(Retrato(pasta->path()), dele);
    Trava trava = Trava::Ocupada;
    QVERIFY(!Abre_Armazenamento(trava));
    QCOMPARE(trava, Trava::Obtida);
    // Both must be there side by side: the other process's unfinished folder, byte for byte, and a
    // complete store of our own.
    QMap<QString, QByteArray> esperado = dele;
    esperado.insert(Loja_Vazia());
    QCOMPARE(Retrato(pasta->path()), esperado);

    outro.kill();
    QVERIFY(outro.waitForFinished(10000));
    // The same call that left the folder alone now removes it. The only difference is that the
    // death of its owner freed the lock, so the lock and not the name or age tells a live creation
    // from a dead one.
    Remove_Sobras();
    QCOMPARE(Retrato(pasta->path()), Loja_Vazia());
}

// Gives the tests a QCoreApplication without a display; applicationDirPath() needs one to exist.
QTEST_GUILESS_MAIN(tst_Criacao)
#include "tst_criacao.moc"
