// The store under the real programs, from outside: copies of the built executable and of the
// start-up helper in folders of their own, with the user's files beside the store, a store
// that two program folders share through a link, a file size limit, and an import that would
// make a page the reader refuses.

#include "letras.h"
#include "loja_teste.h"
#include "pagina.h"
#include "trava.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace
{

struct Resposta {
    bool caiu = true;
    int status = -1;
    QString saida;
    QString erros;
};

Resposta Roda(const QString &programa, const QStringList &argumentos, const QStringList &antes = {})
{
    QProcess processo;
    // Started as a shell starts it, SIGXFSZ at its default, whatever this process set.
    processo.setChildProcessModifier([] { std::signal(SIGXFSZ, SIG_DFL); });
    if (antes.isEmpty())
        processo.start(programa, argumentos);
    else
        processo.start(antes.first(), antes.mid(1) + QStringList { programa } + argumentos);
    Resposta resposta;
    if (!processo.waitForFinished(60000))
        return resposta;
    resposta.caiu = processo.exitStatus() != QProcess::NormalExit;
    resposta.status = processo.exitCode();
    resposta.saida = QString::fromUtf8(processo.readAllStandardOutput());
    resposta.erros = QString::fromUtf8(processo.readAllStandardError());
    return resposta;
}

QString Copia(const QString &origem, const QString &pasta, const QString &nome)
{
    const QString destino = QDir(pasta).filePath(nome);
    return QFile::copy(origem, destino) ? destino : QString();
}

QByteArray Cartao(const QByteArray &nome, const QByteArray &telefone)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + nome + "\r\nTEL:" + telefone + "\r\nEND:VCARD\r\n";
}

} // namespace

class tst_Loja_Programa : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void arquivos_do_usuario_ficam();
    void loja_compartilhada_por_ligacao_data();
    void loja_compartilhada_por_ligacao();
    void limite_de_tamanho_na_importacao_data();
    void limite_de_tamanho_na_importacao();
    void importacao_alem_do_limite_da_pagina();

private:
    std::unique_ptr<QTemporaryDir> pasta;
};

void tst_Loja_Programa::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
}

// A user's backups and copies beside the pages, and a folder of theirs whose name looks like
// an old temporary, survive an import and a start of the window.
void tst_Loja_Programa::arquivos_do_usuario_ficam()
{
    const QString varnelo = Copia(QStringLiteral(VARNELO_PROGRAMA), pasta->path(), QStringLiteral("varnelo"));
    const QString iniciador
        = Copia(QStringLiteral(INICIADOR), pasta->path(), QStringLiteral("iniciador_programa"));
    QVERIFY(!varnelo.isEmpty() && !iniciador.isEmpty());
    const QString cartoes = pasta->filePath(QStringLiteral("cartoes.vcf"));
    QVERIFY(Escreve(cartoes, Cartao("Mia", "1")));
    const Resposta primeira = Roda(varnelo, { QStringLiteral("--importar"), cartoes });
    QVERIFY2(!primeira.caiu && primeira.status == 0, qPrintable(primeira.saida + primeira.erros));

    const QString pagina = pasta->filePath(QStringLiteral("Dat/M/1.dat"));
    for (const char *nome : { "3.dat.backup", ".old123", ".241224", ".copia1", ".Maria1", "1.dat.AbCd12" })
        QVERIFY(QFile::copy(pagina, pasta->filePath(QStringLiteral("Dat/M/")) + QString::fromLatin1(nome)));
    QVERIFY(QDir().mkpath(pasta->filePath(QStringLiteral(".Dat-novo-minha1"))));
    QVERIFY(Escreve(pasta->filePath(QStringLiteral(".Dat-novo-minha1/tese.odt")), "capítulo 1"));
    QVERIFY(Escreve(cartoes, Cartao("Mario", "2")));
    QMap<QString, QByteArray> esperado = Retrato(pasta->path());

    const Resposta importa = Roda(varnelo, { QStringLiteral("--importar"), cartoes });
    QVERIFY2(!importa.caiu && importa.status == 0, qPrintable(importa.saida + importa.erros));
    const Resposta abre = Roda(iniciador, {});
    QVERIFY2(!abre.caiu && abre.status == 0, qPrintable(abre.saida));
    const QMap<QString, QByteArray> depois = Retrato(pasta->path());
    esperado[QStringLiteral("Dat/M/1.dat")] = depois.value(QStringLiteral("Dat/M/1.dat"));
    QVERIFY(esperado[QStringLiteral("Dat/M/1.dat")].contains("Nome1=Mario\r\n"));
    // The history grows only at its end.
    const QByteArray historico = depois.value(QStringLiteral("historico.tsv"));
    QVERIFY(historico.startsWith(esperado.value(QStringLiteral("historico.tsv"))));
    QVERIFY(
        historico.sliced(esperado.value(QStringLiteral("historico.tsv")).size()).contains("\tMario\t2\t"));
    esperado[QStringLiteral("historico.tsv")] = historico;
    QCOMPARE(depois, esperado);
}

// Two program folders whose Dat is one store: with the window of the first open, neither the
// window nor an import of the second gets in, and nothing of the store changes.
void tst_Loja_Programa::loja_compartilhada_por_ligacao_data()
{
    QTest::addColumn<QString>("segundo");
    QTest::newRow("importacao") << "importar";
    QTest::newRow("janela") << "janela";
}

void tst_Loja_Programa::loja_compartilhada_por_ligacao()
{
    QFETCH(QString, segundo);
    const QString primeira = pasta->filePath(QStringLiteral("primeira"));
    const QString outra = pasta->filePath(QStringLiteral("segunda"));
    QVERIFY(QDir().mkdir(primeira) && QDir().mkdir(outra));
    const QString janela = Copia(QStringLiteral(VARNELO_PROGRAMA), primeira, QStringLiteral("varnelo"));
    const QString varnelo = Copia(QStringLiteral(VARNELO_PROGRAMA), outra, QStringLiteral("varnelo"));
    const QString iniciador = Copia(QStringLiteral(INICIADOR), outra, QStringLiteral("iniciador_programa"));
    QVERIFY(!janela.isEmpty() && !varnelo.isEmpty() && !iniciador.isEmpty());
    QVERIFY(QFile::link(QStringLiteral("../primeira/Dat"), outra + QStringLiteral("/Dat")));

    // The real window, offscreen, on the first folder: it makes the store and holds it.
    QProcess dono;
    dono.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    dono.start(janela, { QStringLiteral("-platform"), QStringLiteral("offscreen") });
    QVERIFY(dono.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(primeira + QStringLiteral("/Dat/A/1.dat")), 30000);
    const QString cartoes = pasta->filePath(QStringLiteral("cartoes.vcf"));
    QVERIFY(Escreve(cartoes, Cartao("Ana", "1")));
    const QMap<QString, QByteArray> antes = Retrato(primeira);

    if (segundo == u"importar") {
        const Resposta importa = Roda(varnelo, { QStringLiteral("--importar"), cartoes });
        QVERIFY(!importa.caiu);
        QCOMPARE(importa.status, 1);
        QVERIFY2(importa.erros.startsWith(QStringLiteral("varnelo: ") + Mensagem_Agenda_Aberta()),
            qPrintable(importa.erros));
    } else {
        const Resposta abre = Roda(iniciador, {});
        QVERIFY(!abre.caiu);
        QCOMPARE(abre.status, 1);
        QCOMPARE(abre.saida,
            QStringLiteral("mensagem: ") + Mensagem_Agenda_Aberta() + QStringLiteral("\nfim 1\n"));
    }
    QCOMPARE(Retrato(primeira), antes);
    QCOMPARE(dono.state(), QProcess::Running);

    // Once the window is gone (killed: no stale lock), the second folder's import goes in.
    dono.kill();
    QVERIFY(dono.waitForFinished(10000));
    const Resposta importa = Roda(varnelo, { QStringLiteral("--importar"), cartoes });
    QVERIFY2(!importa.caiu && importa.status == 0, qPrintable(importa.saida + importa.erros));
    QVERIFY(Retrato(primeira).value(QStringLiteral("Dat/A/1.dat")).contains("Nome0=Ana\r\n"));
}

// Under a file size limit the import ends with its message and status 1, never by SIGXFSZ:
// while it creates the store (a page is 114 bytes) and while it saves a page.
void tst_Loja_Programa::limite_de_tamanho_na_importacao_data()
{
    QTest::addColumn<bool>("loja");
    QTest::addColumn<QString>("limite");
    QTest::addColumn<QString>("primeira_linha");
    // The terminal names the page by its full path.
    QTest::newRow("criacao") << false << "100"
                             << "varnelo: Não foi possível criar o arquivo %1/Dat/A/1.dat:";
    QTest::newRow("gravacao") << true << "200"
                              << "varnelo: Não foi possível gravar o arquivo %1/Dat/M/1.dat:";
}

void tst_Loja_Programa::limite_de_tamanho_na_importacao()
{
    QFETCH(bool, loja);
    QFETCH(QString, limite);
    QFETCH(QString, primeira_linha);
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        QSKIP("prlimit (util-linux) not found");
    const QString varnelo = Copia(QStringLiteral(VARNELO_PROGRAMA), pasta->path(), QStringLiteral("varnelo"));
    QVERIFY(!varnelo.isEmpty());
    const QString cartoes = pasta->filePath(QStringLiteral("cartoes.vcf"));
    QVERIFY(Escreve(cartoes, Cartao("M" + QByteArray(150, 'a'), "1")));
    if (loja) {
        const QString outro = pasta->filePath(QStringLiteral("outro.vcf"));
        QVERIFY(Escreve(outro, Cartao("Bia", "2")));
        const Resposta cria = Roda(varnelo, { QStringLiteral("--importar"), outro });
        QVERIFY2(!cria.caiu && cria.status == 0, qPrintable(cria.erros));
    }
    const QMap<QString, QByteArray> antes = Retrato(pasta->path());

    const Resposta importa = Roda(
        varnelo, { QStringLiteral("--importar"), cartoes }, { prlimit, QStringLiteral("--fsize=") + limite });
    QVERIFY2(!importa.caiu, "ended by a signal");
    QCOMPARE(importa.status, 1);
    // What failed, then why in our words, on lines a terminal ends with LF.
    QVERIFY2(!importa.erros.contains(u'\r'), qPrintable(importa.erros));
    const QStringList linhas = importa.erros.split(u'\n');
    QVERIFY2(linhas.size() >= 2, qPrintable(importa.erros));
    QCOMPARE(linhas[0], primeira_linha.arg(QFileInfo(varnelo).canonicalPath()));
    QCOMPARE(linhas[1], QStringLiteral("O arquivo ficaria maior do que o sistema permite."));
    QCOMPARE(Retrato(pasta->path()), antes);
}

// A card whose name alone passes the reader's bound: the page is refused before anything is
// written, the import says why, and the store still reads whole (the export works).
void tst_Loja_Programa::importacao_alem_do_limite_da_pagina()
{
    const QString varnelo = Copia(QStringLiteral(VARNELO_PROGRAMA), pasta->path(), QStringLiteral("varnelo"));
    QVERIFY(!varnelo.isEmpty());
    const QString cartoes = pasta->filePath(QStringLiteral("cartoes.vcf"));
    QVERIFY(Escreve(cartoes, Cartao("Ana", "1")));
    const Resposta primeira = Roda(varnelo, { QStringLiteral("--importar"), cartoes });
    QVERIFY2(!primeira.caiu && primeira.status == 0, qPrintable(primeira.saida + primeira.erros));
    QVERIFY(Escreve(cartoes, Cartao("A" + QByteArray(Tamanho_Maximo_Pagina, 'a'), "2")));
    const QMap<QString, QByteArray> antes = Retrato(pasta->filePath(QStringLiteral("Dat")));

    const Resposta importa = Roda(varnelo, { QStringLiteral("--importar"), cartoes });
    QVERIFY(!importa.caiu);
    QCOMPARE(importa.status, 1);
    // The import's plan refuses the contact and its report says why.
    QVERIFY2(importa.saida.contains(QStringLiteral("A página ficaria com ")),
        qPrintable(importa.saida.right(300)));
    QCOMPARE(Retrato(pasta->filePath(QStringLiteral("Dat"))), antes);
    const Resposta exporta
        = Roda(varnelo, { QStringLiteral("--exportar"), pasta->filePath(QStringLiteral("agenda.vcf")) });
    QVERIFY2(!exporta.caiu && exporta.status == 0, qPrintable(exporta.erros));
}

QTEST_GUILESS_MAIN(tst_Loja_Programa)
#include "tst_loja_programa.moc"
