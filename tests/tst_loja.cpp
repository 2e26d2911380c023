// The store object: the window's model, the import and the sync write their pages through
// the store they are handed, and its observer sees every page change once, with what the page
// held before, what it holds now and who wrote it; a write that is refused is no change.

#include "agenda.h"
#include "agenda_local.h"
#include "arquivo_contatos.h"
#include "loja.h"
#include "loja_teste.h"
#include "modelo_pagina.h"
#include "pastas.h"
#include "trava.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

class tst_Loja : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void observa_cada_gravacao_data();
    void observa_cada_gravacao();
    void recusada_nao_e_mudanca();
    void cada_loja_com_a_sua_trava();

private:
    std::unique_ptr<QTemporaryDir> pasta;
    std::unique_ptr<Loja> loja;
    QList<Mudanca_Pagina> vistas;
};

void tst_Loja::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
    loja = std::make_unique<Loja>(pasta->path());
    QVERIFY(Monta_Loja());
    Trava trava = Trava::Ocupada;
    QVERIFY(!loja->Abre(trava));
    QCOMPARE(trava, Trava::Obtida);
    Entradas antes;
    antes[3] = { QStringLiteral("Amélia"), QStringLiteral("1") };
    QVERIFY(!loja->Grava_Pagina(u'A', 1, antes, Origem::Janela));
    vistas.clear();
    loja->Observa([this](const Mudanca_Pagina &mudanca) { vistas.append(mudanca); });
}

void tst_Loja::cleanup()
{
    loja->Observa({});
    loja.reset();
    pasta.reset();
}

void tst_Loja::observa_cada_gravacao_data()
{
    QTest::addColumn<Origem>("origem");
    QTest::newRow("janela") << Origem::Janela;
    QTest::newRow("importacao") << Origem::Importacao;
    QTest::newRow("sincronia") << Origem::Sincronia;
}

void tst_Loja::observa_cada_gravacao()
{
    QFETCH(Origem, origem);
    // Each writer puts "Ana", "2" in the first free slot of A's first page, slot 0.
    if (origem == Origem::Janela) {
        Modelo_Pagina modelo(*loja);
        QVERIFY(!modelo.Mostra(u'A', 1));
        modelo.Abre(0);
        QVERIFY(modelo.Salva({ QStringLiteral("Ana"), QStringLiteral("2") }).Feito());
    } else if (origem == Origem::Importacao) {
        Plano_Importacao plano;
        QVERIFY(!Planeja_Importacao(
            Le_Contatos(Formato_Contatos::Vcard,
                QByteArrayView("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nTEL:2\r\nEND:VCARD\r\n")),
            plano, *loja));
        QVERIFY(!Grava_Plano(plano, *loja).falha);
    } else {
        Agenda agenda;
        QVERIFY(!Le_Agenda(agenda, *loja));
        agenda[Vaga_Da_Entrada(0, 1, 0)] = { QStringLiteral("Ana"), QStringLiteral("2") };
        QVERIFY(!Grava_Pagina_Da_Vaga(Vaga_Da_Entrada(0, 1, 0), agenda, *loja));
    }
    QCOMPARE(vistas.size(), 1);
    const Mudanca_Pagina &vista = vistas.first();
    QCOMPARE(vista.origem, origem);
    QCOMPARE(vista.letra, QChar(u'A'));
    QCOMPARE(vista.pagina, 1);
    QCOMPARE(vista.antes[0].nome, QString());
    QCOMPARE(vista.antes[3].nome, QStringLiteral("Amélia"));
    QCOMPARE(vista.depois[0].nome, QStringLiteral("Ana"));
    QCOMPARE(vista.depois[0].telefone, QStringLiteral("2"));
    QCOMPARE(vista.depois[3].nome, QStringLiteral("Amélia"));
    Entradas no_disco;
    QVERIFY(!loja->Le_Pagina(u'A', 1, no_disco));
    QCOMPARE(no_disco[0].nome, QStringLiteral("Ana"));
}

void tst_Loja::recusada_nao_e_mudanca()
{
    Entradas entradas;
    entradas[1] = { QStringLiteral("Ana\nIntrusa"), QString() };
    const Resultado falha = loja->Grava_Pagina(u'A', 1, entradas, Origem::Janela);
    QVERIFY(falha);
    QVERIFY(falha->recusada);
    QVERIFY(vistas.isEmpty());
}

// A store made on another folder is the one in use while it lives; its lock goes with it, and
// the first store is in use again, still held.
void tst_Loja::cada_loja_com_a_sua_trava()
{
    QTemporaryDir outra_pasta;
    QVERIFY(outra_pasta.isValid());
    const QByteArray trava_outra
        = QFile::encodeName(outra_pasta.filePath(QStringLiteral("Dat/.varnelo-trava")));
    const auto ocupada = [&] {
        int fd = -1;
        bool ocupada = false;
        if (Toma_Arquivo_Trava(trava_outra, false, fd, ocupada))
            qFatal("the lock file cannot be opened");
        if (fd >= 0)
            ::close(fd);
        return ocupada;
    };
    {
        Loja outra(outra_pasta.path());
        QCOMPARE(Pasta_Agenda(), outra_pasta.path());
        QVERIFY(Monta_Loja());
        Trava trava = Trava::Ocupada;
        QVERIFY(!outra.Abre(trava));
        QCOMPARE(trava, Trava::Obtida);
        QVERIFY(outra.Segura());
        QVERIFY(ocupada());
    }
    QVERIFY(!ocupada());
    QCOMPARE(Pasta_Agenda(), pasta->path());
    QVERIFY(loja->Segura());
}

QTEST_GUILESS_MAIN(tst_Loja)
#include "tst_loja.moc"
