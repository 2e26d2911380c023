// Every way a page rewrite can be made to fail while running as root (which ignores
// permission bits): the old page stays byte for byte, nothing else in its folder
// changes, and the window shows the system's message and ends the program with status 1.
// A save of values a page cannot hold fails earlier: refused, with nothing written.

#include "frmvarnelo.h"
#include "letras.h"
#include "limite_tamanho.h"
#include "loja.h"
#include "loja_teste.h"
#include "pagina.h"
#include "pastas.h"
#include "plataforma_teste.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/mount.h>

namespace
{

enum class Maneira { Pasta, Limite_Tamanho, Tmpfs_Cheio };

constexpr int Pagina = 1;
const QString Relativo = Caminho_Relativo(u'A', Pagina);
// Room for the old page and not for the new one.
constexpr rlim_t Limite = 150;

Entradas Antes()
{
    Entradas e;
    e[0] = { QStringLiteral("Ana"), QStringLiteral("1111") };
    e[3] = { QStringLiteral("Aécio"), QStringLiteral("(21) 2222-3333") };
    return e;
}

Entradas Depois()
{
    Entradas e = Antes();
    e[0] = { QStringLiteral("Ana Beatriz Sobral de Albuquerque"), QStringLiteral("(11) 98765-4321") };
    return e;
}

// What the window did, as seen from a process that ended where the program would.
struct Fim_Da_Janela {
    int status = -1;
    QList<Plataforma_Teste::Mensagem> mensagens;
};

} // namespace

Q_DECLARE_METATYPE(Maneira)

class tst_Falhas_Gravacao : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void grava_pagina_falha_data() { Maneiras(); }
    void grava_pagina_falha();
    void janela_mostra_a_falha_data() { Maneiras(); }
    void janela_mostra_a_falha();
    void janela_recusa_o_que_a_pagina_nao_guarda_data();
    void janela_recusa_o_que_a_pagina_nao_guarda();
    void janela_grava_as_linhas_fechadas_como_lidas();

private:
    static void Maneiras();
    // Builds the store, on a small tmpfs for that way; false when the system refuses the mount.
    bool Prepara_Acervo(Maneira maneira);
    // Makes the next rewrite of the page fail (the size limit is set by whoever writes).
    void Prepara_Falha(Maneira maneira);
    void Confere_Intacto(Maneira maneira);
    Fim_Da_Janela Salva_Pela_Janela(Maneira maneira);

    QString Pasta_Letra() const { return Caminho_Completo(Pasta_Letra_Relativa(u'A')); }

    std::unique_ptr<QTemporaryDir> pasta;
    bool montado = false;
    QMap<QString, QByteArray> antes;
};

void tst_Falhas_Gravacao::Maneiras()
{
    QTest::addColumn<Maneira>("maneira");
    // What the message must say after its first line: the page is a folder, the file is too
    // large, the device is full.
    QTest::addColumn<QString>("sistema");
    QTest::newRow("pasta no lugar da pagina") << Maneira::Pasta << Texto_Erro(EISDIR);
    QTest::newRow("limite de tamanho (RLIMIT_FSIZE)") << Maneira::Limite_Tamanho << Texto_Erro(EFBIG);
    QTest::newRow("tmpfs cheio") << Maneira::Tmpfs_Cheio << Texto_Erro(ENOSPC);
}

void tst_Falhas_Gravacao::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
    Define_Pasta_Programa(pasta->path());
    QVERIFY(Formata_Pagina(Pagina, Antes())->size() < qsizetype(Limite));
    QVERIFY(Formata_Pagina(Pagina, Depois())->size() > qsizetype(Limite));
}

void tst_Falhas_Gravacao::cleanup()
{
    if (montado)
        QCOMPARE(::umount2(QFile::encodeName(pasta->path()).constData(), MNT_DETACH), 0);
    montado = false;
    pasta.reset();
    Define_Pasta_Programa(QString());
}

bool tst_Falhas_Gravacao::Prepara_Acervo(Maneira maneira)
{
    if (maneira == Maneira::Tmpfs_Cheio) {
        // 250 pages take a memory page each: 2 MiB holds the store and leaves room to fill.
        if (::mount("tmpfs", QFile::encodeName(pasta->path()).constData(), "tmpfs", 0, "size=2m,mode=0700")
            != 0)
            return false;
        montado = true;
    }
    if (!Monta_Loja() || Grava_Pagina(u'A', Pagina, Antes()))
        qFatal("could not build the store in %s", qPrintable(pasta->path()));
    return true;
}

void tst_Falhas_Gravacao::Prepara_Falha(Maneira maneira)
{
    switch (maneira) {
    case Maneira::Pasta: {
        const QString caminho = Caminho_Completo(Relativo);
        QVERIFY(QFile::remove(caminho));
        QVERIFY(QDir().mkdir(caminho));
        break;
    }
    case Maneira::Limite_Tamanho:
        break;
    case Maneira::Tmpfs_Cheio: {
        QFile enchimento(pasta->path() + QStringLiteral("/enchimento"));
        QVERIFY(enchimento.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray bloco(4096, 'x');
        while (enchimento.write(bloco) == bloco.size()) { }
        QFile prova(pasta->path() + QStringLiteral("/prova"));
        QVERIFY(prova.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(prova.write("x", 1), qint64(-1));
        break;
    }
    }
    antes = Retrato(Pasta_Letra());
}

void tst_Falhas_Gravacao::Confere_Intacto(Maneira maneira)
{
    const QMap<QString, QByteArray> depois = Retrato(Pasta_Letra());
    QCOMPARE(depois.keys(), antes.keys());
    for (auto item = antes.cbegin(); item != antes.cend(); ++item)
        QVERIFY2(depois.value(item.key()) == item.value(), qPrintable(item.key()));
    if (maneira != Maneira::Pasta)
        QCOMPARE(depois.value(QStringLiteral("%1.dat").arg(Pagina)), *Formata_Pagina(Pagina, Antes()));
}

// Why the full-disk row cannot run here.
QString Sem_Tmpfs(int erro)
{
    return QStringLiteral("o sistema recusou montar um tmpfs (%1): é preciso CAP_SYS_ADMIN, "
                          "como root fora de um contêiner restrito")
        .arg(QString::fromLocal8Bit(std::strerror(erro)));
}

void tst_Falhas_Gravacao::grava_pagina_falha()
{
    QFETCH(Maneira, maneira);
    QFETCH(QString, sistema);
    if (!Prepara_Acervo(maneira))
        QSKIP(qPrintable(Sem_Tmpfs(errno)));
    Prepara_Falha(maneira);

    QString mensagem;
    if (maneira == Maneira::Limite_Tamanho) {
        // The limit belongs to the writing process only, not to this test.
        QStringList argumentos { pasta->path(), QStringLiteral("A"), QString::number(Pagina),
            QStringLiteral("uma"), QString::number(Limite) };
        const Entradas e = Depois();
        for (const Entrada &entrada : e)
            argumentos << entrada.nome;
        for (const Entrada &entrada : e)
            argumentos << entrada.telefone;
        QProcess gravador;
        gravador.start(QStringLiteral(GRAVADOR), argumentos);
        QVERIFY(gravador.waitForFinished(10000));
        QCOMPARE(gravador.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gravador.exitCode(), 1);
        mensagem = QString::fromLocal8Bit(gravador.readAllStandardOutput()).trimmed();
    } else {
        const Resultado falha = Grava_Pagina(u'A', Pagina, Depois());
        QVERIFY(falha);
        mensagem = falha->Mensagem();
    }
    QVERIFY2(mensagem.startsWith(QStringLiteral("Não foi possível gravar o arquivo \\Dat\\A\\1.dat:\r\n")),
        qPrintable(mensagem));
    QVERIFY2(mensagem.section(QStringLiteral("\r\n"), 1) == sistema, qPrintable(mensagem));
    Confere_Intacto(maneira);
}

Fim_Da_Janela tst_Falhas_Gravacao::Salva_Pela_Janela(Maneira maneira)
{
    Plataforma_Teste plataforma;
    frmVarnelo janela(Loja::Do_Programa());
    janela.show();
    Fim_Da_Janela fim;
    if (!QTest::qWaitForWindowExposed(&janela))
        return fim;
    QTest::mousePress(janela.lblNome[0], Qt::LeftButton);
    QTest::mouseRelease(janela.lblNome[0], Qt::LeftButton);
    janela.txtNome[0]->setText(Depois()[0].nome);
    janela.txtFone[0]->setText(Depois()[0].telefone);
    Prepara_Falha(maneira);
    if (QTest::currentTestFailed())
        return fim;

    // The size limit holds only in the child that ends where the program would.
    fim.status = Executa_Ate_Encerrar(plataforma, [&] {
        std::optional<Limite_Tamanho> limite;
        if (maneira == Maneira::Limite_Tamanho && !limite.emplace(Limite).Ativo())
            return;
        QTest::mousePress(janela.lblIncluir, Qt::LeftButton);
    });
    fim.mensagens = plataforma.mensagens;
    return fim;
}

void tst_Falhas_Gravacao::janela_mostra_a_falha()
{
    QFETCH(Maneira, maneira);
    QFETCH(QString, sistema);
    if (!Prepara_Acervo(maneira))
        QSKIP(qPrintable(Sem_Tmpfs(errno)));

    const Fim_Da_Janela fim = Salva_Pela_Janela(maneira);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(fim.status, 1);
    QCOMPARE(fim.mensagens.size(), 1);
    QCOMPARE(fim.mensagens.first().icone, Plataforma::Icone::Erro);
    const QString &texto = fim.mensagens.first().texto;
    QVERIFY2(texto.startsWith(QStringLiteral("Não foi possível gravar o arquivo \\Dat\\A\\1.dat:\r\n")),
        qPrintable(texto));
    QVERIFY2(texto.section(QStringLiteral("\r\n"), 1) == sistema, qPrintable(texto));
    Confere_Intacto(maneira);
}

// A save writes the open row's two boxes and the other rows as they were read: a value a page
// cannot hold in the open row is refused before anything is written, and so is a page that
// the open row would make larger than the reader's bound; the row stays open. What a closed
// row's box may hold is not the page's: it is neither checked nor written.
void tst_Falhas_Gravacao::janela_recusa_o_que_a_pagina_nao_guarda_data()
{
    QTest::addColumn<int>("posicao"); // the row opened
    QTest::addColumn<bool>("no_nome");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("lida_grande"); // a row read from the page with a name near the bound, or -1
    QTest::addColumn<QString>("mensagem"); // empty: the page's size
    const QString quebra = QStringLiteral("contém um caractere que não pode ser gravado: quebra de linha.");
    QTest::newRow("CR LF e chave intrusa num telefone")
        << 4 << false << QStringLiteral("9\r\nNome0=INJECTED") << -1
        << QStringLiteral("O telefone da posição 5 ") + quebra;
    QTest::newRow("U+2029 num nome") << 0 << true << QStringLiteral("Ana\u2029") << -1
                                     << QStringLiteral("O nome da posição 1 ") + quebra;
    QTest::newRow("omega num nome")
        << 3 << true << QStringLiteral("AΩmega") << -1
        << QStringLiteral(
               "O nome da posição 4 contém um caractere que não pode ser gravado: \"Ω\" (U+03A9).");
    QTest::newRow("emoji num telefone")
        << 1 << false << QString::fromUcs4(U"\U0001F4DE 1") << -1
        << QStringLiteral("O telefone da posição 2 contém um caractere que não pode ser gravado: "
                          "\"\U0001F4DE\" (U+1F4DE).");
    // What the reader would refuse is never written: the page is refused whole (its message
    // is checked in the test), by the open row alone or with what the closed rows hold.
    QTest::newRow("pagina alem do limite")
        << 2 << true << QStringLiteral("A") + QString(Tamanho_Maximo_Pagina, u'x') << -1 << QString();
    QTest::newRow("pagina alem do limite com uma linha lida")
        << 1 << true << QStringLiteral("A") + QString(4096, u'x') << 2 << QString();
}

void tst_Falhas_Gravacao::janela_recusa_o_que_a_pagina_nao_guarda()
{
    QFETCH(int, posicao);
    QFETCH(bool, no_nome);
    QFETCH(QString, valor);
    QFETCH(int, lida_grande);
    QFETCH(QString, mensagem);
    QVERIFY(Prepara_Acervo(Maneira::Pasta));
    if (lida_grande >= 0) {
        Entradas grande = Antes();
        grande[lida_grande].nome = QStringLiteral("A") + QString(Tamanho_Maximo_Pagina - 1024, u'x');
        QVERIFY(!Grava_Pagina(u'A', Pagina, grande));
    }
    antes = Retrato(Pasta_Letra());

    Plataforma_Teste plataforma;
    frmVarnelo janela(Loja::Do_Programa());
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QTest::mouseClick(janela.lblNome[posicao], Qt::LeftButton);
    if (!no_nome)
        janela.txtNome[posicao]->setText(QStringLiteral("Abel"));
    (no_nome ? janela.txtNome : janela.txtFone)[posicao]->setText(valor);
    // A refusal is a message, never the end: Encerra would abort the test here.
    QTest::mouseClick(janela.lblIncluir, Qt::LeftButton);
    QCOMPARE(plataforma.mensagens.size(), 1);
    const QString &texto = plataforma.mensagens.first().texto;
    if (mensagem.isEmpty())
        QVERIFY2(texto.startsWith(QStringLiteral("A página ficaria com 16.7"))
                && texto.endsWith(
                    QStringLiteral(" bytes, e uma página pode ter no máximo 16.777.216 (16 MiB).")),
            qPrintable(texto));
    else
        QCOMPARE(texto, mensagem);
    QCOMPARE(plataforma.mensagens.first().icone, Plataforma::Icone::Erro);
    QVERIFY(janela.fraCampos[posicao]->isVisibleTo(&janela));
    Confere_Intacto(Maneira::Pasta);
}

// A closed row's box, written into where no user can type, changes nothing of the page: the
// save keeps that row as it was read, refuses nothing for it, and writes the open row.
void tst_Falhas_Gravacao::janela_grava_as_linhas_fechadas_como_lidas()
{
    QVERIFY(Prepara_Acervo(Maneira::Pasta));
    Plataforma_Teste plataforma;
    frmVarnelo janela(Loja::Do_Programa());
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QTest::mouseClick(janela.lblNome[1], Qt::LeftButton);
    janela.txtNome[1]->setText(QStringLiteral("Abel"));
    janela.txtNome[3]->setText(QStringLiteral("Ωmega\r\nNome0=INJECTED"));
    janela.txtFone[0]->setText(QString(Tamanho_Maximo_Pagina, u'9'));
    QTest::mouseClick(janela.lblIncluir, Qt::LeftButton);
    QVERIFY(plataforma.mensagens.isEmpty());
    Entradas esperadas = Antes();
    esperadas[1] = { QStringLiteral("Abel"), QString() };
    QCOMPARE(Retrato(Pasta_Letra()).value(QStringLiteral("%1.dat").arg(Pagina)),
        *Formata_Pagina(Pagina, esperadas));
    QCOMPARE(janela.txtNome[3]->text(), Antes()[3].nome);
}

QTEST_MAIN(tst_Falhas_Gravacao)
#include "tst_falhas_gravacao.moc"
