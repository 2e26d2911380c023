// "Localizar": any part of a name or phone over the whole phone book, case, accents and the
// phones' punctuation aside; the box as the keyboard and the mouse use it, and where the
// window goes with the entry chosen.

#include "acessibilidade.h"
#include "frmlocalizar.h"
#include "frmvarnelo.h"
#include "janela_teste.h"
#include "localizar_agenda.h"
#include "sanitizadores.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <algorithm>

namespace
{

// Drives the phone book search at two levels over one small set of stored entries. The search and
// the reading behind it are checked directly through Agenda_Localizavel; the box is then driven
// with key and mouse events over a real frmVarnelo, and the outcome is read from the window's
// title, page, framed slot and focus. Each case first builds its own store, as a Loja_Teste or a
// Cena, then writes the entries, and only then reads them or opens the window. Expected results
// depend on the letters, pages and slots of the entries, so a change to one of those reaches many
// cases.
struct Guardada {
    QChar letra;
    int pagina;
    int posicao;
    Entrada entrada;
};

const QList<Guardada> &Agenda_Exemplo()
{
    // Built once, on the first call, so the reference handed out stays valid for the whole run.
    // Six entries are stored, but the search is expected to read only five, as the one with no
    // name does not count.
    static const QList<Guardada> agenda = {
        { u'E', 1, 0, { QStringLiteral("Érica Lopes"), QStringLiteral("(21) 3333-4444") } },
        { u'J', 3, 1, { QStringLiteral("João Marques"), QStringLiteral("+55 11 5555-0000") } },
        { u'M', 1, 0, { QStringLiteral("Marcos"), QString() } },
        { u'M', 3, 2, { QStringLiteral("Marta Souza"), QStringLiteral("11 98888-7777") } },
        { u'M', 3, 3, { QString(), QStringLiteral("98888-0000") } }, // a phone with no name: no entry
        { u'Z', 10, 4, { QStringLiteral("ZÉLIA souza"), QStringLiteral("98888") } },
    };
    return agenda;
}

void Grava_Exemplo()
{
    // Groups the entries by page before writing. M's page 3 has entries in slots 2 and 3: both
    // must go out in one Entradas, since a write for each entry would hand over a page with only
    // that slot filled.
    std::map<std::pair<QChar, int>, Entradas> paginas;
    for (const Guardada &g : Agenda_Exemplo())
        paginas[{ g.letra, g.pagina }][g.posicao] = g.entrada;
    for (const auto &[onde, entradas] : paginas)
        Loja_Teste::Grava(onde.first, onde.second, entradas);
}

// Turns the indices given by Localiza into names, by way of Entradas_Lidas of the same agenda. The
// order is kept, so comparing with a list checks the order of the matches too.
QStringList Nomes(const Agenda_Localizavel &agenda, const QList<qsizetype> &achadas)
{
    QStringList nomes;
    for (const qsizetype i : achadas)
        nomes << agenda.Entradas_Lidas()[i].entrada.nome;
    return nomes;
}

QStringList Linhas(const QListWidget *lista)
{
    QStringList linhas;
    for (int i = 0; i < lista->count(); ++i)
        linhas << lista->item(i)->text();
    return linhas;
}

// Sends Ctrl+L to the window itself, not to one of its widgets. Gives null if no box opened or it
// was not exposed in time; callers must check, because QVERIFY returns without a value and so
// cannot be used in here.
frmLocalizar *Abre_Caixa(frmVarnelo &janela)
{
    QTest::keyClick(janela.windowHandle(), Qt::Key_L, Qt::ControlModifier);
    frmLocalizar *caixa = janela.Caixa_Localizar();
    if (caixa && !QTest::qWaitForWindowExposed(caixa))
        return nullptr;
    return caixa;
}

} // namespace

// Qt Test runs the private slots as cases; one ending in _data supplies the rows for the case of
// the same name without the suffix.
class tst_localizar : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each case and each data row. It keeps the event loop turning until no top-level
    // widget is left, so a window still closing cannot take the focus or keys of the next case.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void localiza_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("nomes");

        const QString erica = QStringLiteral("Érica Lopes"), joao = QStringLiteral("João Marques"),
                      marcos = QStringLiteral("Marcos"), marta = QStringLiteral("Marta Souza"),
                      zelia = QStringLiteral("ZÉLIA souza");
        QTest::newRow("nome inteiro") << "Marta Souza" << QStringList { marta };
        QTest::newRow("primeiro nome") << "Marta" << QStringList { marta };
        QTest::newRow("sobrenome, noutra letra") << "souza" << QStringList { marta, zelia };
        // In the letter bar's order: J before M, page 1 before page 3.
        QTest::newRow("parte, em três letras") << "mar" << QStringList { joao, marcos, marta };
        QTest::newRow("sem acento") << "Erica Lopes" << QStringList { erica };
        // Accents are put aside on both sides: here the typed text has one and the stored name has
        // none.
        QTest::newRow("acento que o nome não tem") << "MÁRCOS" << QStringList { marcos };
        QTest::newRow("maiúsculas acentuadas") << "zélia" << QStringList { zelia };
        // The text may run across a space inside the name: the end of "Érica", the space and the
        // start of "Lopes".
        QTest::newRow("meio do nome") << "ca lo" << QStringList { erica };
        QTest::newRow("fone com pontuação") << "11 98888-7777" << QStringList { marta };
        QTest::newRow("fone só com dígitos") << "11988887777" << QStringList { marta };
        // Only the digits count: 21333344 is found at the start of 2133334444.
        QTest::newRow("fone com outra pontuação") << "(21)3333.44" << QStringList { erica };
        // The entry with no name, 98888-0000, holds these digits as well and must not appear.
        QTest::newRow("parte de dois fones") << "98888" << QStringList { marta, zelia };
        QTest::newRow("fone com +") << "+55 11" << QStringList { joao };
        QTest::newRow("espaços em volta") << "  marcos " << QStringList { marcos };
        QTest::newRow("nenhum") << "Xavier" << QStringList {};
        // Stored phones do contain a hyphen, but without punctuation nothing is left to look for,
        // and that must find nothing rather than everything.
        QTest::newRow("só pontuação") << "-" << QStringList {};
        // An empty text is contained in any string, so a plain "contains" test would list the
        // whole phone book here.
        QTest::newRow("vazio") << "" << QStringList {};
        QTest::newRow("espaços") << "   " << QStringList {};
    }

    void localiza()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, nomes);
        Loja_Teste loja;
        Grava_Exemplo();
        Agenda_Localizavel agenda;
        // Le gives back a value that is true on failure, hence the negation.
        QVERIFY(!agenda.Le(loja.loja));
        QCOMPARE(agenda.Entradas_Lidas().size(), 5);
        QCOMPARE(Nomes(agenda, agenda.Localiza(texto)), nomes);
    }

    // With no phone, the dash goes as well as the number.
    void descreve()
    {
        QCOMPARE(
            Agenda_Localizavel::Descreve({ u'M', 3, 2, { QStringLiteral("Marta"), QStringLiteral("333") } }),
            QStringLiteral("Marta — 333 (M, página 3)"));
        QCOMPARE(Agenda_Localizavel::Descreve({ u'M', 1, 0, { QStringLiteral("Marcos"), QString() } }),
            QStringLiteral("Marcos (M, página 1)"));
    }

    // One page that cannot be read fails the whole reading: no entries are offered, although E, J,
    // M and Z have some, so a partial list cannot pass for the full one.
    void pagina_ilegivel()
    {
        Loja_Teste loja;
        Grava_Exemplo();
        Loja_Teste::Troca_Por_Pasta(u'C', 4);
        Agenda_Localizavel agenda;
        QVERIFY(bool(agenda.Le(loja.loja)));
        QVERIFY(agenda.Entradas_Lidas().isEmpty());
    }

    // The box as it is typed into, and Return in the field: the window shows the entry's
    // page with its row framed for two seconds and the focus on it, as a hit of "Pesquisar".
    void escolhe_pelo_campo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("descidas");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("pagina");
        // The slot on the page, not the row in the list: one step down from "Marta Souza" reaches
        // list row 1, but ZÉLIA's slot is 4.
        QTest::addColumn<int>("posicao");
        QTest::newRow("o primeiro") << "souza" << 0
                                    << QStringList { "Marta Souza — 11 98888-7777 (M, página 3)",
                                           "ZÉLIA souza — 98888 (Z, página 10)" }
                                    << "M3" << 2;
        QTest::newRow("o segundo, com a seta") << "souza" << 1
                                               << QStringList { "Marta Souza — 11 98888-7777 (M, página 3)",
                                                      "ZÉLIA souza — 98888 (Z, página 10)" }
                                               << "Z10" << 4;
        QTest::newRow("por fone") << "2133334444" << 0
                                  << QStringList { "Érica Lopes — (21) 3333-4444 (E, página 1)" } << "E1"
                                  << 0;
    }

    void escolhe_pelo_campo()
    {
        QFETCH(QString, texto);
        QFETCH(int, descidas);
        QFETCH(QStringList, linhas);
        QFETCH(QString, pagina);
        QFETCH(int, posicao);

        Cena cena;
        Grava_Exemplo();
        frmVarnelo &janela = cena.Abre();
        frmLocalizar *caixa = Abre_Caixa(janela);
        QVERIFY(caixa);
        // Typing must work at once, without a click in the field.
        QCOMPARE(QApplication::focusWidget(), caixa->txtLocalizar);
        QTest::keyClicks(caixa->txtLocalizar, texto);
        QCOMPARE(Linhas(caixa->lstAchados), linhas);
        QCOMPARE(caixa->lstAchados->currentRow(), 0); // the first selected as it is typed
        QCOMPARE(caixa->lblContagem->text(),
            linhas.size() == 1 ? QStringLiteral("1 encontrado")
                               : QStringLiteral("%1 encontrados").arg(linhas.size()));
        // A screen reader is told the count and the first match as it is typed, and each match
        // the arrows select.
        const Anuncio *anuncio = caixa->findChild<Anuncio *>();
        QVERIFY(anuncio);
        // For "souza" this is "2 encontrados. Marta Souza — 11 98888-7777 (M, página 3)".
        QCOMPARE(anuncio->Texto(), caixa->lblContagem->text() + QStringLiteral(". ") + linhas.front());
        // Row 0 is already selected, so press number i lands on row i + 1; descidas must stay
        // below the number of lines. The arrow goes to the text field, which moves the list's
        // selection while keeping the focus.
        for (int i = 0; i < descidas; ++i) {
            QTest::keyClick(caixa->txtLocalizar, Qt::Key_Down);
            QCOMPARE(anuncio->Texto(), linhas[i + 1]);
        }
        QTest::keyClick(caixa->txtLocalizar, Qt::Key_Return);

        // Polls until the window reports no box; caixa is not used after this point.
        QTRY_VERIFY(!janela.Caixa_Localizar());
        // The title is the letter and a colon, so "M:" on page 3 gives "M3".
        QCOMPARE(janela.fra2->Titulo().left(1) + QString::number(janela.Pagina()), pagina);
        // Checks all the slots, so a frame left on another row fails too.
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            QCOMPARE(janela.lblNome[s]->BorderStyle(), s == posicao ? 1 : 0);
        QVERIFY(janela.Tmr_Mostra_Label->isActive());
        QCOMPARE(janela.Tmr_Mostra_Label->interval(), 2000);
        // Asks the window for its own focus child, which does not depend on the window being the
        // active one.
        QCOMPARE(janela.focusWidget(), janela.lblNome[posicao]);
        Confere_Visualizacao(janela);
        // Fires the timer by name instead of waiting two seconds. The direct call runs the timeout
        // before returning, so the frame can be checked on the next line.
        QVERIFY(QMetaObject::invokeMethod(janela.Tmr_Mostra_Label, "timeout", Qt::DirectConnection));
        QCOMPARE(janela.lblNome[posicao]->BorderStyle(), 0);
    }

    // A double click on a result, and Return on the list, choose that result.
    void escolhe_pela_lista_data()
    {
        QTest::addColumn<bool>("duplo");
        QTest::newRow("clique duplo") << true;
        QTest::newRow("Return na lista") << false;
    }

    void escolhe_pela_lista()
    {
        QFETCH(bool, duplo);
        Cena cena;
        Grava_Exemplo();
        frmVarnelo &janela = cena.Abre();
        frmLocalizar *caixa = Abre_Caixa(janela);
        QVERIFY(caixa);
        QTest::keyClicks(caixa->txtLocalizar, QStringLiteral("mar"));
        QCOMPARE(caixa->lstAchados->count(), 3);
        QListWidget *lista = caixa->lstAchados;
        // Row 2, since row 0 is selected by typing alone and would prove nothing about the click.
        // The rectangle is in viewport coordinates, so the clicks below go to the viewport and not
        // to the list.
        const QRect terceira = lista->visualItemRect(lista->item(2));
        if (duplo) {
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, terceira.center());
            QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, terceira.center());
        } else {
            lista->setFocus();
            lista->setCurrentRow(2);
            QTest::keyClick(lista, Qt::Key_Return);
        }
        QTRY_VERIFY(!janela.Caixa_Localizar());
        QCOMPARE(janela.fra2->Titulo(), QStringLiteral("M:"));
        QCOMPARE(janela.Pagina(), 3);
        // Slot 2 is where Marta is stored; that she is also row 2 of the list is a coincidence.
        QCOMPARE(janela.lblNome[2]->BorderStyle(), 1);
    }

    // Escape, or Return with nothing found, leaves the window as it was.
    void nada_escolhido_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("tecla");
        QTest::newRow("Escape") << "souza" << int(Qt::Key_Escape);
        QTest::newRow("Return sem resultado") << "Xavier" << int(Qt::Key_Return);
    }

    void nada_escolhido()
    {
        QFETCH(QString, texto);
        QFETCH(int, tecla);
        Cena cena;
        Grava_Exemplo();
        frmVarnelo &janela = cena.Abre();
        // Starts on a page that holds none of the example entries, so a move to any match would
        // show in the title or page.
        Vai_Para(janela, u'C', 4);
        frmLocalizar *caixa = Abre_Caixa(janela);
        QVERIFY(caixa);
        QTest::keyClicks(caixa->txtLocalizar, texto);
        QTest::keyClick(caixa->txtLocalizar, Qt::Key(tecla));
        // Return with no match must leave the box open; Escape then closes it, so both rows end in
        // the same checks.
        if (tecla == Qt::Key_Return) {
            QCOMPARE(caixa->lblContagem->text(), QStringLiteral("Nenhum encontrado"));
            QVERIFY(janela.Caixa_Localizar());
            QTest::keyClick(caixa->txtLocalizar, Qt::Key_Escape);
        }
        QTRY_VERIFY(!janela.Caixa_Localizar());
        QCOMPARE(janela.fra2->Titulo(), QStringLiteral("C:"));
        QCOMPARE(janela.Pagina(), 4);
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            QCOMPARE(janela.lblNome[s]->BorderStyle(), 0);
        Confere_Visualizacao(janela);
    }

    // F3 after the box closed shows the next entry that holds the text, from the top again
    // after the last; the box opens again with the text last looked for.
    void proximo()
    {
        Cena cena;
        Grava_Exemplo();
        frmVarnelo &janela = cena.Abre();
        // Nothing looked for yet: F3 opens the box.
        QTest::keyClick(janela.windowHandle(), Qt::Key_F3);
        QVERIFY(janela.Caixa_Localizar());
        frmLocalizar *caixa = janela.Caixa_Localizar();
        QVERIFY(QTest::qWaitForWindowExposed(caixa));
        QTest::keyClicks(caixa->txtLocalizar, QStringLiteral("MAR"));
        QTest::keyClick(caixa->txtLocalizar, Qt::Key_Return);
        QTRY_VERIFY(!janela.Caixa_Localizar());
        // Describes what the window shows as letter, page and framed slot: "J3/1" is João on page
        // 3, slot 1. With no slot framed it ends in -1.
        const auto onde = [&] {
            int framed = -1;
            for (int s = 0; s < Posicoes_Por_Pagina; ++s)
                if (janela.lblNome[s]->BorderStyle() == 1)
                    framed = s;
            return QStringLiteral("%1%2/%3")
                .arg(janela.fra2->Titulo().left(1))
                .arg(janela.Pagina())
                .arg(framed);
        };
        QCOMPARE(onde(), QStringLiteral("J3/1"));
        QStringList vistos;
        // Three matches and three presses: the third has to come back to the first. The place is
        // read right after each key, so the move must be done by the time the key is handled.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(janela.windowHandle(), Qt::Key_F3);
            vistos << onde();
        }
        QCOMPARE(vistos, QStringList({ "M1/0", "M3/2", "J3/1" }));

        caixa = Abre_Caixa(janela);
        QVERIFY(caixa);
        QCOMPARE(caixa->txtLocalizar->text(), QStringLiteral("MAR"));
        // The old text comes back fully selected, so typing replaces it.
        QCOMPARE(caixa->txtLocalizar->selectedText(), QStringLiteral("MAR"));
        caixa->reject();
        QTRY_VERIFY(!janela.Caixa_Localizar());
    }

    // Neither key opens the box over an open row.
    void so_na_visualizacao()
    {
        Cena cena;
        Grava_Exemplo();
        frmVarnelo &janela = cena.Abre();
        Pressiona(janela.lblNome[0]);
        for (const auto &tecla :
            { std::pair(Qt::Key_L, Qt::ControlModifier), std::pair(Qt::Key_F3, Qt::NoModifier) }) {
            QTest::keyClick(janela.windowHandle(), tecla.first, tecla.second);
            QVERIFY(!janela.Caixa_Localizar());
        }
    }

    // A full phone book, 1,250 entries: each key typed into the box is answered, the list
    // redrawn, within a frame (16 ms), in the median of the keys.
    void agenda_cheia_num_quadro()
    {
        Cena cena;
        for (const QChar letra : Letras)
            for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
                // Each name is a letter followed by "ária Souza", such as "Mária Souza 3-2" with
                // the phone "(11) 9032-002". Each beginning of the text typed below, "aria sou",
                // therefore matches all the entries, and the list stays at its longest for every
                // key.
                Entradas entradas;
                for (int s = 0; s < Posicoes_Por_Pagina; ++s)
                    entradas[s] = {
                        QStringLiteral("%1ária Souza %2-%3").arg(letra).arg(pagina).arg(s),
                        QStringLiteral("(11) 9%1%2-00%3").arg(pagina, 2, 10, QLatin1Char('0')).arg(s).arg(s)
                    };
                Loja_Teste::Grava(letra, pagina, entradas);
            }
        frmVarnelo &janela = cena.Abre();
        frmLocalizar *caixa = Abre_Caixa(janela);
        QVERIFY(caixa);
        QList<qint64> tempos;
        QElapsedTimer relogio;
        for (const QChar c : QStringLiteral("aria sou")) {
            relogio.start();
            QTest::keyClick(caixa->txtLocalizar, c.toLatin1());
            // Runs what the key left queued; the repaint that follows draws at once, so the
            // measured time includes the drawing and not just a request for it.
            QCoreApplication::processEvents();
            caixa->lstAchados->viewport()->repaint();
            tempos << relogio.nsecsElapsed();
        }
        QCOMPARE(caixa->lstAchados->count(), 1250);
        // Closed before the skip below, which leaves the function at that point.
        caixa->reject();
        // The sanitized build runs several times slower: its times say nothing of the program's.
        if (Com_AddressSanitizer)
            QSKIP("a build with AddressSanitizer is not timed");
        std::sort(tempos.begin(), tempos.end());
        // Eight keys are timed, so this is index 4, the higher of the two middle times. The times
        // are in nanoseconds: 16'000'000 is 16 ms, and dividing by 1e6 gives milliseconds.
        const qint64 mediana = tempos[tempos.size() / 2];
        qInfo("1,250 entries: median %.2f ms a key, slowest %.2f ms", mediana / 1e6, tempos.back() / 1e6);
        QVERIFY2(mediana < 16'000'000, qPrintable(QStringLiteral("median %1 ms a key").arg(mediana / 1e6)));
    }
};

// Supplies a main with a QApplication, which the widgets need.
QTEST_MAIN(tst_localizar)
#include "tst_localizar.moc"
