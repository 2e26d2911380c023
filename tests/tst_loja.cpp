// The store object: the window's model, the import and the sync write their pages through
// the store they are handed, and the history records every change there once, with what the
// slot held before, what it holds now and who wrote it; a write that is refused is no change,
// and a write of several pages that stops part-way tells the changes of those written.

#include "agenda.h"
#include "agenda_local.h"
#include "arquivo_contatos.h"
#include "historico.h"
#include "loja.h"
#include "loja_teste.h"
#include "modelo_pagina.h"
#include "pastas.h"
#include "trava.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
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
    void paginas_gravadas_ate_a_falha();
    void cada_loja_com_a_sua_trava();
    void duas_lojas_cada_uma_na_sua_pasta();

private:
    std::unique_ptr<QTemporaryDir> pasta;
    std::unique_ptr<Loja> loja;
    int registros_iniciais = 0;
};

namespace
{

int Conta_Registros()
{
    int registros = 0;
    if (Percorre_Historico([&](const Mudanca &) { return ++registros, true; }))
        qFatal("the history cannot be read");
    return registros;
}

} // namespace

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
    registros_iniciais = Conta_Registros();
    QCOMPARE(registros_iniciais, 1);
}

void tst_Loja::cleanup()
{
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
    // Only slot 0 changed: Amélia's slot 3 is no record.
    QCOMPARE(Ultimas_Mudancas().size(), 1);
    const Mudanca vista = Ultimas_Mudancas().first();
    QCOMPARE(vista.origem, origem);
    QCOMPARE(vista.letra, QChar(u'A'));
    QCOMPARE(vista.pagina, 1);
    QCOMPARE(vista.posicao, 0);
    QCOMPARE(vista.antes, Entrada {});
    QCOMPARE(vista.depois.nome, QStringLiteral("Ana"));
    QCOMPARE(vista.depois.telefone, QStringLiteral("2"));
    QCOMPARE(Conta_Registros(), registros_iniciais + 1);
    bool achada = false;
    QVERIFY(!Percorre_Historico([&](const Mudanca &mudanca) {
        achada = mudanca.origem == origem && mudanca.depois == vista.depois && mudanca.aplicada;
        return false;
    }));
    QVERIFY(achada);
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
    QVERIFY(Ultimas_Mudancas().isEmpty());
    QCOMPARE(Conta_Registros(), registros_iniciais);
}

// A restore's pages, one letter folder's in a row: the second cannot be put in place (a folder
// has its name), so the third is never begun; only the first's change is told, and the page
// left as it was is read back as a change not applied.
void tst_Loja::paginas_gravadas_ate_a_falha()
{
    QVERIFY(QFile::remove(Caminho_Completo(Caminho_Relativo(u'C', 2))));
    QVERIFY(QDir().mkdir(Caminho_Completo(Caminho_Relativo(u'C', 2))));
    QList<Pagina_Nova> novas;
    for (int pagina = 1; pagina <= 3; ++pagina) {
        Entradas entradas;
        entradas[1] = { QStringLiteral("Cida %1").arg(pagina), QString::number(pagina) };
        novas.append({ u'C', pagina, entradas });
    }
    const Resultado falha = loja->Grava_Paginas(novas, Origem::Restauracao);
    QVERIFY(falha);
    QVERIFY(!falha->pagina_gravada);
    QCOMPARE(falha->relativo, Caminho_Relativo(u'C', 2));
    QCOMPARE(Ultimas_Mudancas().size(), 1);
    QCOMPARE(Ultimas_Mudancas().first().pagina, 1);
    QCOMPARE(Ultimas_Mudancas().first().depois.nome, QStringLiteral("Cida 1"));
    for (int pagina = 1; pagina <= 3; pagina += 2) {
        Entradas no_disco;
        QVERIFY(!loja->Le_Pagina(u'C', pagina, no_disco));
        QCOMPARE(no_disco[1].nome, pagina == 1 ? QStringLiteral("Cida 1") : QString());
    }
    // All three were recorded before the first rename; only the first was applied.
    QList<std::pair<int, bool>> lidas;
    QVERIFY(!Percorre_Historico([&](const Mudanca &mudanca) {
        if (mudanca.origem == Origem::Restauracao)
            lidas.append({ mudanca.pagina, mudanca.aplicada });
        return true;
    }));
    std::sort(lidas.begin(), lidas.end());
    const QList<std::pair<int, bool>> esperadas { { 1, true }, { 2, false }, { 3, false } };
    QCOMPARE(lidas, esperadas);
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

// Two stores in one process, the second made last and so in use: each reads, writes, holds and
// records in its own folder, and a write to one leaves the other as it was.
void tst_Loja::duas_lojas_cada_uma_na_sua_pasta()
{
    QTemporaryDir outra_pasta;
    QVERIFY(outra_pasta.isValid());
    Loja outra(outra_pasta.path());
    QVERIFY(Monta_Loja());
    QVERIFY(loja->Segura());
    QVERIFY(!outra.Segura());
    Entradas entradas;
    entradas[2] = { QStringLiteral("Bruno"), QStringLiteral("7") };
    // The first is not the one in use, and the one in use is not held: the write is the first's.
    QVERIFY(!loja->Grava_Pagina(u'B', 4, entradas, Origem::Janela));
    QCOMPARE(Ultimas_Mudancas().size(), 1);
    Entradas lidas;
    QVERIFY(!loja->Le_Pagina(u'B', 4, lidas));
    QCOMPARE(lidas, entradas);
    QVERIFY(!outra.Le_Pagina(u'B', 4, lidas));
    QCOMPARE(lidas, Entradas {});
    QVERIFY(!QFile::exists(outra_pasta.filePath(Caminho_Historico_Relativo().mid(1))));

    Trava trava = Trava::Ocupada;
    QVERIFY(!outra.Abre(trava));
    QCOMPARE(trava, Trava::Obtida);
    Entradas da_outra;
    da_outra[0] = { QStringLiteral("Beto"), QStringLiteral("8") };
    QVERIFY(!outra.Grava_Pagina(u'B', 4, da_outra, Origem::Importacao));
    QVERIFY(!outra.Le_Pagina(u'B', 4, lidas));
    QCOMPARE(lidas, da_outra);
    QVERIFY(!loja->Le_Pagina(u'B', 4, lidas));
    QCOMPARE(lidas, entradas);
    QVERIFY(QFile::exists(outra_pasta.filePath(Caminho_Historico_Relativo().mid(1))));
    // The free functions work on the store in use.
    QVERIFY(!Le_Pagina(u'B', 4, lidas));
    QCOMPARE(lidas, da_outra);
    QCOMPARE(Conta_Registros(), 1);
}

QTEST_GUILESS_MAIN(tst_Loja)
#include "tst_loja.moc"
