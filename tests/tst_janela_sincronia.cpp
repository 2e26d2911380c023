// The sync in the window: it runs a child (here a stand-in for varnelo-sincronia that checks it
// writes under the window's own hold) after the window is up, on F5 and the menu, and when the
// window closes; the page on screen is read again when it ends, and the status line, the
// screen reader and "Sobre" say what it did. A failure the user asked for comes in a box.

#include "frmvarnelo.h"
#include "historico_sincronia.h"
#include "janela_teste.h"
#include "trava.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>

namespace
{

struct Cena_Sincronia {
    Cena cena;
    QString pasta;

    explicit Cena_Sincronia(const QByteArray &modo, int status_relatorio = 0)
    {
        pasta = Pasta_Agenda();
        Trava trava = Trava::Ocupada;
        if (Trava_Dados(trava) || trava != Trava::Obtida)
            qFatal("the test could not hold its store");
        Escreve(QStringLiteral("sincronia.json"), "{}");
        Relatorio_Sincronia relatorio;
        relatorio.quando = QDateTime::currentDateTimeUtc();
        relatorio.status = status_relatorio;
        relatorio.recebidos = status_relatorio == 0 ? 1 : 0;
        relatorio.linhas = status_relatorio == 0
            ? QStringList { QStringLiteral("1 recebido, 0 enviados") }
            : QStringList { QStringLiteral(
                "varnelo: Não foi possível ler as mudanças do servidor: o servidor "
                "recusou a conexão.") };
        Escreve(QStringLiteral("relatorio-falso.json"), Formata_Relatorios({ relatorio }));
        Escreve(QStringLiteral("pagina-falsa"),
            Bytes_Pagina(
                1, { Entrada { QStringLiteral("Ana Recebida"), QStringLiteral("123") }, {}, {}, {}, {} }));
        qputenv("FALSA_LOJA", QFile::encodeName(pasta));
        qputenv("FALSA_MODO", modo);
        qputenv("FALSA_PAGINA", "Dat/A/1.dat");
        qputenv("FALSA_BYTES", QFile::encodeName(pasta + QStringLiteral("/pagina-falsa")));
        qputenv("FALSA_RELATORIO", QFile::encodeName(pasta + QStringLiteral("/relatorio-falso.json")));
    }

    void Escreve(const QString &nome, const QByteArray &bytes)
    {
        QFile arquivo(pasta + u'/' + nome);
        if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size())
            qFatal("could not write %s", qPrintable(nome));
    }

    frmVarnelo &Abre()
    {
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QApplication::setActiveWindow(&janela);
        janela.Define_Sincronia(QStringLiteral(VARNELO_SINCRONIA_FALSA), "/bin/true");
        return janela;
    }

    int Chamadas() const
    {
        QFile arquivo(pasta + QStringLiteral("/chamadas"));
        return arquivo.open(QIODevice::ReadOnly) ? int(arquivo.readAll().count('\n')) : 0;
    }
};

QString Status(const frmVarnelo &janela)
{
    return janela.lblCopyright->text().trimmed();
}

} // namespace

class tst_janela_sincronia : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void sincroniza_ao_abrir_e_rele_a_pagina()
    {
        Cena_Sincronia cena("recebe");
        frmVarnelo &janela = cena.Abre();
        QCOMPARE(janela.Modelo().Lidas()[0].nome, QString());
        // The window is up before the sync starts, and the child writes under its hold.
        QTRY_VERIFY(janela.Sincronizando() || cena.Chamadas() == 1);
        QTRY_VERIFY(!janela.Sincronizando());
        QCOMPARE(cena.Chamadas(), 1);
        QVERIFY2(Status(janela).startsWith(QStringLiteral("Sincronizado às ")), qPrintable(Status(janela)));
        QVERIFY2(Status(janela).endsWith(QStringLiteral(": 1 recebido")), qPrintable(Status(janela)));
        QCOMPARE(janela.Modelo().Lidas()[0].nome, QStringLiteral("Ana Recebida"));
        QCOMPARE(janela.lblMostraNome[0]->text(), QStringLiteral("Ana Recebida"));
        QVERIFY(cena.cena.loja.plataforma.mensagens.isEmpty());
        QVERIFY(Segura_Dados());
        // "Sobre" tells the last sync.
        janela.lblSobre_MouseDown(Qt::LeftButton);
        QCOMPARE(cena.cena.loja.plataforma.mensagens.size(), 1);
        QVERIFY(cena.cena.loja.plataforma.mensagens[0].texto.contains(
            QStringLiteral("Última sincronia: Sincronizado às ")));
        // F5 asks again; the menu offers it too.
        QTest::keyClick(&janela, Qt::Key_F5);
        QTRY_COMPARE(cena.Chamadas(), 2);
        QTRY_VERIFY(!janela.Sincronizando());
    }

    void falha_no_status_ou_na_caixa()
    {
        Cena_Sincronia cena("falha", 1);
        frmVarnelo &janela = cena.Abre();
        // Not asked for: the status line alone.
        QTRY_COMPARE(cena.Chamadas(), 1);
        QTRY_VERIFY(!janela.Sincronizando());
        QVERIFY2(
            Status(janela).startsWith(QStringLiteral("A sincronia falhou às ")), qPrintable(Status(janela)));
        QVERIFY(Status(janela).endsWith(QStringLiteral("o servidor recusou a conexão.")));
        QVERIFY(cena.cena.loja.plataforma.mensagens.isEmpty());
        // Asked for: a box, with what the sync said.
        janela.Sincroniza_Agora();
        QTRY_COMPARE(cena.Chamadas(), 2);
        QTRY_VERIFY(!janela.Sincronizando());
        QCOMPARE(cena.cena.loja.plataforma.mensagens.size(), 1);
        QCOMPARE(cena.cena.loja.plataforma.mensagens[0].icone, Plataforma::Icone::Erro);
        QVERIFY(cena.cena.loja.plataforma.mensagens[0].texto.contains(QStringLiteral("recusou a conexão")));
    }

    void nada_sem_configuracao_nem_com_painel_aberto()
    {
        Cena_Sincronia cena("recebe");
        QFile::remove(cena.pasta + QStringLiteral("/sincronia.json"));
        frmVarnelo &janela = cena.Abre();
        QTest::qWait(300);
        QCOMPARE(cena.Chamadas(), 0);
        janela.Sincroniza_Agora();
        QCOMPARE(cena.cena.loja.plataforma.mensagens.size(), 1);
        QVERIFY(
            cena.cena.loja.plataforma.mensagens[0].texto.contains(QStringLiteral("não está configurada")));
        QVERIFY(!janela.Sincronizando());
        // Configured, but a row is open: the sync waits, and says why when asked.
        cena.Escreve(QStringLiteral("sincronia.json"), "{}");
        janela.lblNome_MouseDown(0, Qt::LeftButton);
        janela.Sincroniza_Agora();
        QVERIFY(!janela.Sincronizando());
        QCOMPARE(Status(janela), QStringLiteral("Feche a edição para sincronizar"));
        QCOMPARE(cena.Chamadas(), 0);
    }

    void nenhuma_linha_abre_durante_a_sincronia()
    {
        Cena_Sincronia cena("espera");
        frmVarnelo &janela = cena.Abre();
        QTRY_COMPARE(cena.Chamadas(), 1);
        QVERIFY(janela.Sincronizando());
        QCOMPARE(Status(janela), QStringLiteral(".:: Sincronizando"));
        for (int i = 0; i < Posicoes_Por_Pagina; ++i)
            QVERIFY(!janela.lblNome[i]->isEnabled());
        QVERIFY(!janela.lblPesquisar->isEnabled());
        janela.Sincroniza_Agora();
        QCOMPARE(cena.Chamadas(), 1);
        // A sync that dies gives the rows back and says it failed.
        QProcess *processo = janela.findChild<QProcess *>();
        QVERIFY(processo);
        processo->kill();
        QTRY_VERIFY(!janela.Sincronizando());
        for (int i = 0; i < Posicoes_Por_Pagina; ++i)
            QVERIFY(janela.lblNome[i]->isEnabled());
        QVERIFY(janela.lblPesquisar->isEnabled());
        QVERIFY2(Status(janela).startsWith(QStringLiteral("A sincronia falhou")), qPrintable(Status(janela)));
    }

    void sair_sincroniza_antes()
    {
        Cena_Sincronia cena("recebe");
        frmVarnelo &janela = cena.Abre();
        QTRY_COMPARE(cena.Chamadas(), 1);
        QTRY_VERIFY(!janela.Sincronizando());
        // Sair runs one more sync and the window ends when it has.
        const int status = Executa_Ate_Encerrar(cena.cena.loja.plataforma, [&] {
            janela.lblSair_MouseDown(Qt::LeftButton);
            QTest::qWait(30000);
        });
        QCOMPARE(status, 0);
        QCOMPARE(cena.Chamadas(), 2);
    }
};

QTEST_MAIN(tst_janela_sincronia)
#include "tst_janela_sincronia.moc"
