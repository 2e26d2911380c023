// The page model without a window: what it reads, what a save and a delete write, what a
// search finds and where each leaves the model, and what it says when the store fails.

#include "loja_teste.h"
#include "modelo_pagina.h"
#include "pastas.h"

#include <QTemporaryDir>
#include <QTest>

namespace
{

// Slots 0 and 2 are filled and the others stay empty, so a test can check both that a write keeps
// its neighbours and that it leaves gaps alone.
Entradas Pagina_M3()
{
    Entradas e;
    e[0] = { QStringLiteral("Marta"), QStringLiteral("333") };
    e[2] = { QStringLiteral("Mário Ângelo"), QStringLiteral("(21) 2222-3333") };
    return e;
}

// Reads the page straight from the store, past the model, so a test compares what was written and
// not what the model remembers.
Entradas Lida(QChar letra, int pagina)
{
    Entradas e;
    // A result that tests true is a failure. QVERIFY merely returns from the function it is in,
    // which a helper with a return value can't use, so a failed read ends the run.
    if (Le_Pagina(letra, pagina, e))
        qFatal("could not read a test page");
    return e;
}

// An exact comparison of name and phone in each slot: a difference in case or accent counts.
bool Iguais(const Entradas &a, const Entradas &b)
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        if (a[s].nome != b[s].nome || a[s].telefone != b[s].telefone)
            return false;
    return true;
}

// Reading and writing the page fail from now on.
void Troca_Por_Pasta(QChar letra, int pagina)
{
    if (!Troca_Pagina_Por_Pasta(letra, pagina))
        qFatal("could not replace a page file by a folder");
}

} // namespace

// Each test gets a store of its own, with page 3 of M already written. Failures are checked by
// putting a folder where a page file should be.
class tst_modelo_pagina : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pasta = std::make_unique<QTemporaryDir>();
        QVERIFY(pasta->isValid());
        // The program folder is set before the store is made and the page written, since neither
        // call is given a path.
        Define_Pasta_Programa(pasta->path());
        QVERIFY(Monta_Loja());
        // Negated because the result holds a failure, while Monta_Loja returns true when it
        // worked.
        QVERIFY(!Grava_Pagina(u'M', 3, Pagina_M3()));
    }
    void cleanup()
    {
        // The path is cleared first, so that it never names a folder that the reset has already
        // deleted.
        Define_Pasta_Programa(QString());
        pasta.reset();
    }

    void mostra()
    {
        Modelo_Pagina modelo;
        QCOMPARE(modelo.Letra(), u'A');
        QCOMPARE(modelo.Pagina(), 1);
        QCOMPARE(modelo.Aberta(), -1);
        QVERIFY(!modelo.Mostra(u'M', 3));
        QCOMPARE(modelo.Letra(), u'M');
        QCOMPARE(modelo.Pagina(), 3);
        QVERIFY(Iguais(modelo.Lidas(), Pagina_M3()));
        // With a page alone the letter stays M. Page 4 is empty, and its entries replace all of
        // page 3's.
        QVERIFY(!modelo.Mostra(4));
        QCOMPARE(modelo.Letra(), u'M');
        QVERIFY(Iguais(modelo.Lidas(), Entradas {}));

        // A page that cannot be read: the model is on it, its entries those it had.
        QVERIFY(!modelo.Mostra(3));
        // Page 3 was shown again just before, so the entries kept after the failure can be told
        // from an empty page.
        Troca_Por_Pasta(u'M', 5);
        const Resultado falha = modelo.Mostra(5);
        QVERIFY(falha);
        QCOMPARE(falha->relativo, Caminho_Relativo(u'M', 5));
        QCOMPARE(modelo.Pagina(), 5);
        QVERIFY(Iguais(modelo.Lidas(), Pagina_M3()));
    }

    // The save check: the initial, then what the page can hold, closed rows as read included.
    void confere_data()
    {
        QTest::addColumn<int>("posicao");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("fone");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("recusada"); // the slot a refusal names
        const int feito = int(Desfecho::Tipo::Feito), letra = int(Desfecho::Tipo::Letra_Diferente),
                  recusado = int(Desfecho::Tipo::Recusado);
        QTest::newRow("nome da letra") << 1 << "maria"
                                       << "1" << feito << -1;
        QTest::newRow("inicial acentuada") << 4 << "Ñúñez"
                                           << "" << letra << -1;
        QTest::newRow("outra letra") << 1 << "Ana"
                                     << "1" << letra << -1;
        // An empty name has no initial to match, so a save can't be used to empty a slot; Exclui
        // does that.
        QTest::newRow("vazio") << 1 << ""
                               << "" << letra << -1;
        QTest::newRow("nenhuma aberta") << -1 << "Maria"
                                        << "1" << letra << -1;
        QTest::newRow("quebra no fone") << 3 << "Mia"
                                        << "1\n2" << recusado << 3;
        QTest::newRow("sem byte no nome") << 0 << "MΩ"
                                          << "" << recusado << 0;
        // The name alone is one character longer than the page limit. The 0 only says that a
        // refusal is expected, since the slot isn't compared for Pagina_Grande.
        QTest::newRow("página grande")
            << 1 << QStringLiteral("M") + QString(Tamanho_Maximo_Pagina, u'x') << "" << recusado << 0;
    }

    void confere()
    {
        QFETCH(int, posicao);
        QFETCH(QString, nome);
        QFETCH(QString, fone);
        QFETCH(int, tipo);
        QFETCH(int, recusada);
        Modelo_Pagina modelo;
        QVERIFY(!modelo.Mostra(u'M', 3));
        modelo.Abre(posicao);
        const Desfecho desfecho = modelo.Confere({ nome, fone });
        QCOMPARE(int(desfecho.tipo), tipo);
        QCOMPARE(desfecho.recusa.has_value(), recusada >= 0);
        if (recusada >= 0 && desfecho.recusa->motivo != Recusa::Motivo::Pagina_Grande)
            QCOMPARE(desfecho.recusa->posicao, recusada);
        QCOMPARE(modelo.Aberta(), posicao);
        // The check alone writes nothing, whatever its outcome, and the slot is still open after
        // it.
        QVERIFY(Iguais(Lida(u'M', 3), Pagina_M3()));
    }

    // A save writes the open slot as edited and the others as read; a delete empties it.
    void grava()
    {
        Modelo_Pagina modelo;
        QVERIFY(!modelo.Mostra(u'M', 3));
        QCOMPARE(modelo.Pagina_Guardada(), 0);
        modelo.Abre(2);
        QCOMPARE(modelo.Antes_Da_Edicao().nome, Pagina_M3()[2].nome);
        QVERIFY(modelo.Salva({ QStringLiteral("Mauro"), QStringLiteral("44") }).Feito());
        Entradas esperadas = Pagina_M3();
        esperadas[2] = { QStringLiteral("Mauro"), QStringLiteral("44") };
        QVERIFY(Iguais(Lida(u'M', 3), esperadas));
        QVERIFY(Iguais(modelo.Lidas(), esperadas));
        QCOMPARE(modelo.Aberta(), -1);
        QCOMPARE(modelo.Pagina_Guardada(), 3);
        // The entry from before the edit outlives the save: it is still Mário Ângelo, though slot
        // 2 now holds Mauro.
        QCOMPARE(modelo.Antes_Da_Edicao().nome, Pagina_M3()[2].nome);

        modelo.Abre(0);
        QVERIFY(modelo.Exclui().Feito());
        esperadas[0] = {};
        QVERIFY(Iguais(Lida(u'M', 3), esperadas));
        QCOMPARE(modelo.Aberta(), -1);

        // Nothing open: a delete writes nothing, a save is refused.
        Troca_Por_Pasta(u'M', 3);
        // A write would fail on the folder, so Feito shows that none was tried.
        QVERIFY(modelo.Exclui().Feito());
        QCOMPARE(int(modelo.Salva({ QStringLiteral("Mia"), {} }).tipo), int(Desfecho::Tipo::Letra_Diferente));

        // The store's failure comes back whole, and the slot stays open.
        modelo.Abre(1);
        // The list is evaluated in order, the save first. The delete can only fail if the save
        // left slot 1 open: with nothing open it would give Feito.
        for (const Desfecho &desfecho : { modelo.Salva({ QStringLiteral("Mia"), {} }), modelo.Exclui() }) {
            QCOMPARE(int(desfecho.tipo), int(Desfecho::Tipo::Falhou));
            QVERIFY(desfecho.falha);
            QCOMPARE(desfecho.falha->relativo, Caminho_Relativo(u'M', 3));
        }
        QCOMPARE(modelo.Aberta(), 1);
    }

    void busca_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("onde"); // the letter and page the model is left on
        QTest::addColumn<int>("posicao");
        const int feito = int(Desfecho::Tipo::Feito), ausente = int(Desfecho::Tipo::Nao_Encontrado);
        QTest::newRow("acha") << "MÁRIO ângelo" << feito << "M3" << 2;
        QTest::newRow("a página menor") << "maria" << feito << "M2" << 4;
        // Marta on page 3 and Maria on page 2 both begin with Mar, but only a whole name matches,
        // so the search runs on to page 10.
        QTest::newRow("não acha: a última página") << "Mar" << ausente << "M10" << -1;
        QTest::newRow("sem letra: onde estava") << "Karla" << ausente << "C4" << -1;
        // The space isn't trimmed: without it, Marta would be found on page 3.
        QTest::newRow("espaço antes") << " Marta" << ausente << "C4" << -1;
        // Feito with position -1: a caller must look at the position too before taking a search as
        // a find.
        QTest::newRow("vazio: nada") << "" << feito << "C4" << -1;
    }

    void busca()
    {
        QFETCH(QString, digitado);
        QFETCH(int, tipo);
        QFETCH(QString, onde);
        QFETCH(int, posicao);
        Entradas m2;
        m2[4] = { QStringLiteral("Maria"), QString() };
        QVERIFY(!Grava_Pagina(u'M', 2, m2));
        // The same name on a later page, so that finding Maria on page 2 shows the lower page
        // wins.
        QVERIFY(!Grava_Pagina(u'M', 7, m2));
        Modelo_Pagina modelo;
        // A start away from the model's initial A1, so that staying put can be told from going
        // back to the beginning.
        QVERIFY(!modelo.Mostra(u'C', 4));
        const Desfecho desfecho = modelo.Busca(digitado);
        QCOMPARE(int(desfecho.tipo), tipo);
        QCOMPARE(desfecho.posicao, posicao);
        QCOMPARE(QString(modelo.Letra()) + QString::number(modelo.Pagina()), onde);
        QCOMPARE(desfecho.digitado, tipo == int(Desfecho::Tipo::Nao_Encontrado) ? digitado : QString());
        // The place the search started from is kept in each case, even when the model doesn't
        // move.
        QCOMPARE(modelo.Letra_Guardada(), u'C');
        QCOMPARE(modelo.Pagina_Guardada(), 4);
    }

    void busca_que_falha()
    {
        Troca_Por_Pasta(u'M', 5);
        Modelo_Pagina modelo;
        const Desfecho desfecho = modelo.Busca(QStringLiteral("Mar"));
        QCOMPARE(int(desfecho.tipo), int(Desfecho::Tipo::Falhou));
        QCOMPARE(desfecho.falha->relativo, Caminho_Relativo(u'M', 5));
        // On the page that failed, with the last entries read.
        QCOMPARE(modelo.Pagina(), 5);
        // Pages 1 to 4 were read before page 5 failed. The last of them is empty, so Marta from
        // page 3 must be gone.
        QVERIFY(Iguais(modelo.Lidas(), Entradas {}));
    }

private:
    std::unique_ptr<QTemporaryDir> pasta;
};

QTEST_GUILESS_MAIN(tst_modelo_pagina)
#include "tst_modelo_pagina.moc"
