// A page rewrite killed at any moment leaves the old page or the new one, never a torn,
// empty or mixed file; whatever temporary file the kill leaves behind is not a page.

#include "cp1252.h"
#include "letras.h"
#include "loja.h"
#include "pagina.h"
#include "pastas.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <thread>

namespace
{

constexpr int Mortes = 200;
constexpr int Pagina = 3;
const QString Relativo = Caminho_Relativo(u'A', Pagina);

// Two pages that differ in every line and in length, so that a mix or a cut shows.
Entradas Conteudo(int qual)
{
    Entradas e;
    if (qual == 0) {
        e[0] = { QStringLiteral("Ana Beatriz Sobral"), QStringLiteral("(11) 3333-4444") };
        e[1] = { QStringLiteral("Antônio Simões"), QStringLiteral("0800 123 456") };
        e[2] = { QStringLiteral("Aécio Nogueira = sócio"), QStringLiteral("21 98888-7777") };
        e[3] = { QStringLiteral("Alice"), QString() };
        e[4] = { QStringLiteral("Armando Pires da Conceição"), QStringLiteral("+55 31 2222 1111") };
    } else {
        e[0] = { QStringLiteral("Abel"), QStringLiteral("1") };
        e[1] = { QString(), QString() };
        e[2] = { QStringLiteral("Ávila"), QStringLiteral("22") };
        e[3] = { QStringLiteral("Aurora"), QStringLiteral("333") };
        e[4] = { QString(), QStringLiteral("4") };
    }
    return e;
}

QByteArray Bytes(int qual)
{
    return *Formata_Pagina(Pagina, Conteudo(qual));
}

QStringList Argumentos(const QString &pasta)
{
    QStringList argumentos { pasta, QStringLiteral("A"), QString::number(Pagina), QStringLiteral("alterna") };
    for (int qual : { 0, 1 }) {
        const Entradas e = Conteudo(qual);
        for (const Entrada &entrada : e)
            argumentos << entrada.nome;
        for (const Entrada &entrada : e)
            argumentos << entrada.telefone;
    }
    return argumentos;
}

QByteArray Le_Arquivo(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<ausente>");
    return arquivo.readAll();
}

void Escreve_Arquivo(const QString &caminho, const QByteArray &bytes)
{
    QFile arquivo(caminho);
    QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(arquivo.write(bytes), bytes.size());
}

// Everything in the letter folder that is not the page itself.
QStringList Sobras(const QString &pasta_letra)
{
    QStringList nomes
        = QDir(pasta_letra).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    nomes.removeAll(QStringLiteral("%1.dat").arg(Pagina));
    return nomes;
}

} // namespace

class tst_Queda : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void morte_no_meio_da_gravacao();
    void temporario_deixado_nao_e_pagina_data();
    void temporario_deixado_nao_e_pagina();

private:
    QString Pasta_Letra() const { return Caminho_Completo(Pasta_Letra_Relativa(u'A')); }

    std::unique_ptr<QTemporaryDir> pasta;
    // The store on it, in use while the test runs.
    std::unique_ptr<Loja> loja;
    // Names of temporary files the kills left behind, tried again as strays below.
    QStringList sobras_das_mortes;
};

void tst_Queda::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
    loja = std::make_unique<Loja>(pasta->path());
    QVERIFY(!Cria_Pasta(Pasta_Dados_Relativa()));
    QVERIFY(!Cria_Pasta(Pasta_Letra_Relativa(u'A')));
    QVERIFY(!Grava_Pagina(u'A', Pagina, Conteudo(0)));
}

void tst_Queda::morte_no_meio_da_gravacao()
{
    const QByteArray conteudos[] = { Bytes(0), Bytes(1) };
    QVERIFY(conteudos[0].size() != conteudos[1].size());

    const quint32 semente = qEnvironmentVariableIsSet("VARNELO_SEMENTE")
        ? quint32(qEnvironmentVariableIntValue("VARNELO_SEMENTE"))
        : QRandomGenerator::system()->generate();
    qInfo("semente %u (VARNELO_SEMENTE repete esta sequência)", semente);
    QRandomGenerator sorteio(semente);

    int encontrados[2] = { 0, 0 };
    for (int morte = 1; morte <= Mortes; ++morte) {
        QProcess gravador;
        gravador.start(QStringLiteral(GRAVADOR), Argumentos(pasta->path()));
        QVERIFY2(gravador.waitForStarted(), qPrintable(gravador.errorString()));
        QVERIFY2(gravador.waitForReadyRead(10000), gravador.readAllStandardError().constData());
        QCOMPARE(gravador.readLine(), QByteArrayLiteral("pronto\n"));

        // Spread over several rewrites, so the kill lands in every phase of one.
        std::this_thread::sleep_for(std::chrono::microseconds(sorteio.bounded(20000)));
        QCOMPARE(::kill(gravador.processId(), SIGKILL), 0);
        QVERIFY(gravador.waitForFinished(10000));
        QVERIFY2(gravador.exitStatus() == QProcess::CrashExit,
            gravador.readAllStandardOutput() + gravador.readAllStandardError());

        const QByteArray depois = Le_Arquivo(Caminho_Completo(Relativo));
        QVERIFY2(depois == conteudos[0] || depois == conteudos[1],
            qPrintable(QStringLiteral("morte %1: a página tem %2 bytes: %3")
                           .arg(morte)
                           .arg(depois.size())
                           .arg(QString::fromLatin1(depois.toPercentEncoding()))));
        ++encontrados[depois == conteudos[1] ? 1 : 0];

        for (const QString &sobra : Sobras(Pasta_Letra())) {
            if (!sobras_das_mortes.contains(sobra))
                sobras_das_mortes.append(sobra);
            QVERIFY(QFile::remove(Pasta_Letra() + QDir::separator() + sobra));
        }
    }
    qInfo("%d mortes: %d vezes a primeira página, %d a segunda; %lld temporários deixados", Mortes,
        encontrados[0], encontrados[1], sobras_das_mortes.size());
    // Kills that always found the same page would have hit only one phase of the loop.
    QVERIFY(encontrados[0] > 0 && encontrados[1] > 0);
}

void tst_Queda::temporario_deixado_nao_e_pagina_data()
{
    QTest::addColumn<QString>("nome");
    // The names a save's temporary file can have, whether or not a kill left one this run.
    QTest::newRow("temporario da gravacao")
        << QStringLiteral(".%1.dat.varnelo-tmp-0123456789abcdef").arg(Pagina);
    QTest::newRow("nome antigo") << QStringLiteral("%1.dat.Ab3dEf").arg(Pagina);
    QTest::newRow("sem extensao") << QStringLiteral("%1.Ab3dEf").arg(Pagina);
    for (const QString &sobra : std::as_const(sobras_das_mortes))
        QTest::newRow(qPrintable(QStringLiteral("deixado: ") + sobra)) << sobra;
}

void tst_Queda::temporario_deixado_nao_e_pagina()
{
    QFETCH(QString, nome);
    const QString sobra = Pasta_Letra() + QDir::separator() + nome;
    Escreve_Arquivo(sobra, Bytes(1));

    // Beside the page, the page is what is read.
    const Entradas antes = Conteudo(0);
    Entradas lidas;
    QVERIFY(!Le_Pagina(u'A', Pagina, lidas));
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        QCOMPARE(lidas[s].nome, antes[s].nome);
        QCOMPARE(lidas[s].telefone, antes[s].telefone);
    }

    // In place of the page, it does not stand in for it.
    QVERIFY(QFile::remove(Caminho_Completo(Relativo)));
    QVERIFY(!Existe_Arquivo(Relativo));
    const Resultado falha = Le_Pagina(u'A', Pagina, lidas);
    QVERIFY(falha);
    QCOMPARE(falha->operacao, Falha::Operacao::Abrir_Arquivo);
    QCOMPARE(lidas[0].nome, QString());

    // A save afterwards makes the page again and leaves the stray as it was.
    QVERIFY(!Grava_Pagina(u'A', Pagina, Conteudo(0)));
    QCOMPARE(Le_Arquivo(Caminho_Completo(Relativo)), Bytes(0));
    QCOMPARE(Le_Arquivo(sobra), Bytes(1));
}

QTEST_GUILESS_MAIN(tst_Queda)
#include "tst_queda.moc"
