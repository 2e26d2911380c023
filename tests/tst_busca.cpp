// Search by name, driven through the "Pesquisar" label: what the window shows after a hit,
// a miss or a Cancel, what it shows behind the not-found message, and the found row's frame.

#include "frmvarnelo.h"
#include "janela_teste.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace
{

// One name stored at letter, page, slot; its phone says where it is.
struct Guardado {
    // Upper-case letter whose pages hold the name. It need not be the name's own initial: the
    // table also stores "Karla" under C and "Øyvind" under O.
    QChar letra;
    // Counted from 1, as in the page files: the tests use 1 to 10.
    int pagina;
    // Counted from 0, top row first, because it indexes the page's entries directly; the valid
    // range is 0 to 4.
    int posicao;
    QString nome;
};
using Guardados = QList<Guardado>;

} // namespace

// The macro specialises a Qt template, so it must stand at global scope; that is why the unnamed
// namespace is closed before it and opened again after it. Without it a Guardados could not be a
// column of a test table.
Q_DECLARE_METATYPE(Guardados)

namespace
{

// Writes the pages that hold the names, as bytes, so that a name the program would refuse
// to save ("Élida" under E) can be there too.
void Grava(const Guardados &guardados)
{
    // Names are gathered by letter and page first, since Bytes_Pagina builds a page from all five
    // entries at once: two names on one page must end up in the same Entradas. Rows given no name
    // stay empty.
    std::map<std::pair<QChar, int>, Entradas> paginas;
    // The phone is built from the place, so no two stored entries share one: Marta at M, page 7,
    // row 2 gets "M7-2".
    for (const Guardado &g : guardados)
        paginas[{ g.letra, g.pagina }][g.posicao]
            = { g.nome, QStringLiteral("%1%2-%3").arg(g.letra).arg(g.pagina).arg(g.posicao) };
    for (const auto &[onde, entradas] : paginas)
        Loja_Teste::Grava_Bytes(onde.first, onde.second, Bytes_Pagina(onde.second, entradas));
}

// The names stored on one page, slot by slot.
QStringList Nomes(const Guardados &guardados, QChar letra, int pagina)
{
    // Rows with no stored name stay as empty strings, so the list has five items and can be
    // compared whole with what the window shows, even for a page that was never written.
    QStringList nomes(5);
    for (const Guardado &g : guardados)
        if (g.letra == letra && g.pagina == pagina)
            nomes[g.posicao] = g.nome;
    return nomes;
}

// Reads the labels, not the edit boxes: a label holds a long name only up to 2,048 characters, so
// callers must shorten what they expect in the same way.
QStringList Nomes_Na_Tela(const frmVarnelo &janela)
{
    QStringList nomes;
    for (const Rotulo *nome : janela.lblMostraNome)
        nomes << nome->text();
    return nomes;
}

// The bytes of all pages of all letters, joined in a fixed order. Taken before and after a search
// and compared, it shows that the search wrote nothing to a page.
QByteArray Loja_Inteira()
{
    QByteArray tudo;
    for (const QChar letra : Letras)
        for (int p = 1; p <= Paginas_Por_Letra; ++p)
            tudo += Loja_Teste::Bytes(letra, p);
    return tudo;
}

// BorderStyle of the five rows, "00100" when row 2 is framed.
QString Molduras(const frmVarnelo &janela)
{
    QString molduras;
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        molduras += QString::number(janela.lblNome[s]->BorderStyle());
    return molduras;
}

// The expected counterpart of Molduras: 2 gives "00100", and -1, the tables' mark for a miss,
// gives "00000".
QString Moldura_Em(int posicao)
{
    QString molduras(5, u'0');
    if (posicao >= 0)
        molduras[posicao] = u'1';
    return molduras;
}

// Letter and page on screen, as "M7".
QString Onde(const frmVarnelo &janela)
{
    // The frame's title is the letter and a colon, "M:", so its first character is enough; with
    // page 7 the result is "M7".
    return janela.fra2->Titulo().left(1) + QString::number(janela.Pagina());
}

// Busy mode, as the search keeps the window while it asks and while it reports a miss.
void Confere_Ocupada(const frmVarnelo &janela)
{
    // A failed QVERIFY returns only from this function, not from the test that called it. The
    // failure is still recorded, but the caller goes on, so it must not count on these checks
    // having stopped it.
    QVERIFY(!janela.fra1->isEnabled());
    QVERIFY(!janela.fra2->isEnabled());
    for (const Rotulo *letra : janela.Barra_Letras)
        QVERIFY(!letra->isEnabled());
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        QVERIFY(!janela.lblNome[s]->isEnabled());
    QCOMPARE(Setas_Efetivas(janela), QStringLiteral("0000"));
    for (const Rotulo *comando :
        { janela.lblPesquisar, janela.lblIncluir, janela.lblExcluir, janela.lblSobre, janela.lblSair })
        QVERIFY(!comando->isEnabled());
    QCOMPARE(janela.lblCopyright->text(), QString(15, u' ') + QStringLiteral(".:: Pesquisar"));
}

// Acts on each real modal dialog as it opens, in turn, one action each.
class Dialogos : public QObject
{
public:
    // A modal box runs its own event loop inside the press that opened it, so the test's next line
    // is not reached until the box closes. This timer ticks inside that loop and does the
    // answering; the object must therefore exist before the press. In the initialiser the outer
    // name is the member and the inner one the parameter.
    explicit Dialogos(QList<std::function<void(QWidget *)>> acoes)
        : acoes(std::move(acoes))
    {
        connect(&relogio, &QTimer::timeout, this, &Dialogos::Olha);
        relogio.start(10);
    }
    // Class names in the order the boxes opened, with unexpected ones included, so comparing the
    // whole list also catches a box too many or too few.
    QStringList abertos;

private:
    void Olha()
    {
        // The tick comes every 10 ms whether or not a box is open, and again while the same box
        // stays open. The "visto" property makes sure one box uses up one action only.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal->property("visto").toBool())
            return;
        // Marked before the action runs: an action may process events, and a tick arriving then
        // must not act on the same box a second time.
        modal->setProperty("visto", true);
        abertos << QString::fromLatin1(modal->metaObject()->className());
        if (acoes.isEmpty())
            modal->close(); // not expected: do not hang the test
        else
            acoes.takeFirst()(modal);
    }

    // Used up from the front; an action is taken out of the list before it is called, so a box
    // that opens meanwhile gets the next one.
    QList<std::function<void(QWidget *)>> acoes;
    QTimer relogio;
};

// Marta is the hit to look for. Carla gives C4, the usual starting page, a name of its own, so
// that a return to it can be told from an empty page. Mauro does the same for M10, the last page
// read when an M name is missing.
const Guardados Marta_Em_M7 = { { u'M', 7, 2, QStringLiteral("Marta Souza") },
    { u'C', 4, 0, QStringLiteral("Carla") }, { u'M', 10, 0, QStringLiteral("Mauro") } };

} // namespace

// Drives the search through presses on the window's label. The functions ending in _data fill the
// table for the test of the same name, which then runs once for each row. Most tests put a
// recording platform in place of the boxes; the caixa tests remove it to meet the real dialogs.
class tst_busca : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each table row, when the scene local to the test is already gone: a
    // window or box left open by one search fails here instead of disturbing the next.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void pesquisa_data()
    {
        QTest::addColumn<Guardados>("guardados");
        QTest::addColumn<QString>("origem"); // letter and page on screen before the search
        QTest::addColumn<Qt::MouseButton>("botao");
        // An empty list and a list holding an empty string are different cases: the first is
        // Cancel, the second is OK with nothing typed.
        QTest::addColumn<QStringList>("respostas"); // none: Cancel
        QTest::addColumn<QString>("destino");
        QTest::addColumn<int>("moldura"); // the framed row, -1 for none
        // Empty when no message box may appear at all, not when its text is free.
        QTest::addColumn<QString>("mensagem");

        const Qt::MouseButton esq = Qt::LeftButton;
        const Guardados joana = { { u'J', 1, 0, QStringLiteral("Joana") } };
        const auto nao_achou
            = [](const QString &texto) { return QStringLiteral("O nome %1 não foi encontrado!").arg(texto); };

        QTest::newRow("joana acha Joana")
            << joana << "C4" << esq << QStringList { "joana" } << "J1" << 0 << "";
        QTest::newRow("joana acha JOANA") << Guardados { { u'J', 2, 3, QStringLiteral("JOANA") } } << "C4"
                                          << esq << QStringList { "joana" } << "J2" << 3 << "";
        // Page 10, row 4 is the last place of a letter, so this row also shows that the search
        // goes through to the very end.
        QTest::newRow("JOANA acha joana") << Guardados { { u'J', 10, 4, QStringLiteral("joana") } } << "C4"
                                          << esq << QStringList { "JOANA" } << "J10" << 4 << "";
        QTest::newRow("acentos por dentro, mesma regra")
            << Guardados { { u'M', 1, 1, QStringLiteral("Mário Ângelo") } } << "A1" << esq
            << QStringList { "mÁrio âNGELO" } << "M1" << 1 << "";
        // The match is on the whole name; a stored name that merely begins with what was typed is
        // not a hit.
        QTest::newRow("Joan não acha Joana")
            << joana << "C4" << esq << QStringList { "Joan" } << "C4" << -1 << nao_achou("Joan");
        // What was typed is neither trimmed before the comparison nor in the message, which quotes
        // the trailing space too.
        QTest::newRow("espaço no fim não acha")
            << joana << "C4" << esq << QStringList { "Joana " } << "C4" << -1 << nao_achou("Joana ");
        QTest::newRow("espaço no início não acha")
            << joana << "C4" << esq << QStringList { " Joana" } << "C4" << -1 << nao_achou(" Joana");
        // The name is on C4, the very page on screen, and still is not found: the initial alone
        // decides which pages are read, and K leads to none.
        QTest::newRow("K não tem páginas")
            << Guardados { { u'C', 4, 1, QStringLiteral("Karla") } } << "C4" << esq << QStringList { "Karla" }
            << "C4" << -1 << nao_achou("Karla");
        QTest::newRow("dígito") << joana << "C4" << esq << QStringList { "9Joana" } << "C4" << -1
                                << nao_achou("9Joana");
        // The letter by the save's rule; the comparison itself ignores case only.
        QTest::newRow("inicial acentuada") << Guardados { { u'E', 3, 1, QStringLiteral("Érica") } } << "C4"
                                           << esq << QStringList { "érica" } << "E3" << 1 << "";
        // "erica" does lead to the E pages, where Érica is read, but e and É differ by more than
        // case.
        QTest::newRow("sem o acento não acha")
            << Guardados { { u'E', 3, 1, QStringLiteral("Érica") } } << "C4" << esq << QStringList { "erica" }
            << "C4" << -1 << nao_achou("erica");
        // Unlike É, which is filed under E, Ø leads to no letter, so the name stored on O1 is not
        // reached.
        QTest::newRow("Ø não tem páginas")
            << Guardados { { u'O', 1, 0, QStringLiteral("Øyvind") } } << "C4" << esq
            << QStringList { "øyvind" } << "C4" << -1 << nao_achou("øyvind");
        QTest::newRow("marcação, citada como digitada")
            << joana << "C4" << esq << QStringList { "<b>x</b>" } << "C4" << -1 << nao_achou("<b>x</b>");
        // The row's label holds only the first 2,048 characters; the match is on the whole entry.
        const QString longo = QStringLiteral("Mariana ") + QString(3000, u'x') + QStringLiteral(" fim");
        // The name has 8 + 3000 + 4 = 3012 characters, well past the 2,048 of the label, so the
        // two rows below can tell a match on the stored entry from a match on the shown text.
        const Guardados nome_longo = { { u'M', 2, 3, longo } };
        QTest::newRow("nome longo, inteiro, acha")
            << nome_longo << "C4" << esq << QStringList { longo.toLower() } << "M2" << 3 << "";
        QTest::newRow("nome longo, só o que o rótulo mostra, não acha")
            << nome_longo << "C4" << esq << QStringList { longo.left(2048) } << "C4" << -1
            << nao_achou(longo.left(2048));
        // Page 5 is listed first and has its name in the top row, yet page 3 wins with the name in
        // its bottom row: the page counts before the row.
        QTest::newRow("iguais: a página menor")
            << Guardados { { u'M', 5, 0, QStringLiteral("Marta") }, { u'M', 3, 4, QStringLiteral("MARTA") } }
            << "A1" << esq << QStringList { "marta" } << "M3" << 4 << "";
        // Same page, rows 4 and 2, listed with the lower one first: the answer follows the place
        // on the page, not the order of this list.
        QTest::newRow("iguais: a linha de cima")
            << Guardados { { u'M', 3, 4, QStringLiteral("Marta") }, { u'M', 3, 2, QStringLiteral("marta") } }
            << "A1" << esq << QStringList { "Marta" } << "M3" << 2 << "";
        QTest::newRow("de C4 para M7")
            << Marta_Em_M7 << "C4" << esq << QStringList { "marta souza" } << "M7" << 2 << "";
        QTest::newRow("de C4, nome ausente volta a C4")
            << Marta_Em_M7 << "C4" << esq << QStringList { "Marta Silva" } << "C4" << -1
            << nao_achou("Marta Silva");
        // The hit is on the page already shown, so the place does not change and the frame is the
        // only sign of success.
        QTest::newRow("na própria página")
            << Marta_Em_M7 << "C4" << esq << QStringList { "CARLA" } << "C4" << 0 << "";
        QTest::newRow("Cancelar") << Marta_Em_M7 << "C4" << esq << QStringList {} << "C4" << -1 << "";
        // A blank answer ends like Cancel: no message and no move, rather than a report that an
        // empty name was not found.
        QTest::newRow("OK em branco") << Marta_Em_M7 << "C4" << esq << QStringList { "" } << "C4" << -1 << "";
        QTest::newRow("botão direito acha")
            << Marta_Em_M7 << "C4" << Qt::RightButton << QStringList { "Marta Souza" } << "M7" << 2 << "";
        QTest::newRow("botão do meio, ausente") << Marta_Em_M7 << "A1" << Qt::MiddleButton
                                                << QStringList { "Mar" } << "A1" << -1 << nao_achou("Mar");
    }

    void pesquisa()
    {
        QFETCH(Guardados, guardados);
        QFETCH(QString, origem);
        QFETCH(Qt::MouseButton, botao);
        QFETCH(QStringList, respostas);
        QFETCH(QString, destino);
        QFETCH(int, moldura);
        QFETCH(QString, mensagem);

        // The order matters: the pages are written before the window opens, and the copy of the
        // store is taken after that writing and before the press, so a difference at the end can
        // only come from the window.
        Cena cena;
        Grava(guardados);
        const QByteArray loja = Loja_Inteira();
        frmVarnelo &janela = cena.Abre();
        Vai_Para(janela, origem.front(), origem.mid(1).toInt());
        // Checks the starting point itself. For a miss the expected end is the same place, so a
        // failed move to it must be caught here.
        QCOMPARE(Onde(janela), origem);
        // With no answers queued the question is answered as Cancel.
        for (const QString &resposta : respostas)
            cena.loja.plataforma.respostas.enqueue(resposta);

        Pressiona(janela.lblPesquisar, botao);

        const auto &plataforma = cena.loja.plataforma;
        QCOMPARE(plataforma.perguntas.size(), 1);
        QCOMPARE(plataforma.perguntas[0].pergunta, QStringLiteral("Digite o nome a ser pesquisado:"));
        QCOMPARE(plataforma.perguntas[0].padrao, QString());
        if (mensagem.isEmpty()) {
            QVERIFY(plataforma.mensagens.isEmpty());
        } else {
            QCOMPARE(plataforma.mensagens.size(), 1);
            QCOMPARE(plataforma.mensagens[0].texto, mensagem);
            QCOMPARE(plataforma.mensagens[0].icone, Plataforma::Icone::Informacao);
        }

        QCOMPARE(Onde(janela), destino);
        QCOMPARE(janela.fra2->Titulo(), destino.left(1) + u':');
        QCOMPARE(janela.lblPagina->text(), destino.mid(1));
        // Taken from the stored data for the place where the search should end. After a miss that
        // is the starting page, so its names must be back on screen, not those of the last page
        // read.
        const QStringList nomes = Nomes(guardados, destino.front(), destino.mid(1).toInt());
        QStringList vistos = nomes; // a label shows the first 2,048 characters
        for (QString &nome : vistos)
            nome.truncate(2048);
        QCOMPARE(Nomes_Na_Tela(janela), vistos);
        // The edit boxes must hold the names whole even where the labels above them cut at 2,048;
        // otherwise editing a long name would start from a shortened one.
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            QCOMPARE(janela.txtNome[s]->text(), nomes[s]);
        Confere_Visualizacao(janela);
        QCOMPARE(Molduras(janela), Moldura_Em(moldura));
        // A miss leaves 0, the same value as a hit in the top row: max(-1, 0) is 0. This value
        // alone cannot tell the two apart; the frame and the timer can.
        QCOMPARE(janela.Posicao_Encontrada(), std::max(moldura, 0));
        QCOMPARE(janela.Tmr_Mostra_Label->isActive(), moldura >= 0);
        // The remembered letter and page are those from before the search, even after a hit that
        // moved the window elsewhere.
        QCOMPARE(janela.Modelo().Letra_Guardada(), origem.front());
        QCOMPARE(janela.Modelo().Pagina_Guardada(), origem.mid(1).toInt());
        for (const Quadro *painel : janela.fraCampos)
            QVERIFY(!Visivel(painel));
        QCOMPARE(Loja_Inteira(), loja);
    }

    // Behind the message the window is still busy, on the last page the search read.
    void atras_da_mensagem_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<QString>("vista"); // letter and page behind the message

        // M has ten pages and none holds the name, so the last one read, M10 with Mauro on it,
        // stays behind the message.
        QTest::newRow("dez páginas lidas") << "Marta Silva"
                                           << "M10";
        // The initial gives no pages to read, so the window has not moved from where it was when
        // the message appears.
        QTest::newRow("K: nenhuma página lida") << "Karla"
                                                << "C4";
        QTest::newRow("espaço: nenhuma página lida") << " Marta Souza"
                                                     << "C4";
    }

    void atras_da_mensagem()
    {
        QFETCH(QString, digitado);
        QFETCH(QString, vista);

        Cena cena;
        Grava(Marta_Em_M7);
        frmVarnelo &janela = cena.Abre();
        Vai_Para(janela, u'C', 4);
        cena.loja.plataforma.respostas.enqueue(digitado);
        // Counts the calls: if no message came, the checks inside the callback would not run and
        // the test would pass without having looked at anything.
        int vistas = 0;
        // Called while the message is being shown, still inside the press. A failed check in it
        // leaves only the callback, which is why the count goes up first.
        cena.loja.plataforma.ao_mostrar_mensagem = [&](const Plataforma_Teste::Mensagem &) {
            ++vistas;
            QCOMPARE(Onde(janela), vista);
            QCOMPARE(janela.fra2->Titulo(), vista.left(1) + u':');
            QCOMPARE(Nomes_Na_Tela(janela), Nomes(Marta_Em_M7, vista.front(), vista.mid(1).toInt()));
            Confere_Ocupada(janela);
        };

        Pressiona(janela.lblPesquisar);

        QCOMPARE(vistas, 1);
        // Once the message is dismissed the window is back at its start: M10, or wherever the
        // reading stopped, was only shown behind the box.
        QCOMPARE(Onde(janela), QStringLiteral("C4"));
        QCOMPARE(Nomes_Na_Tela(janela), Nomes(Marta_Em_M7, u'C', 4));
        Confere_Visualizacao(janela);
    }

    // The real input box and message box of the program, answered as a user would.
    void caixas_reais()
    {
        Cena cena;
        Grava(Marta_Em_M7);
        frmVarnelo &janela = cena.Abre();
        Vai_Para(janela, u'C', 4);
        // Takes the scene's recording platform away, so that from here on the search opens the
        // program's own dialogs. Nothing can be queued as an answer any more; Dialogos has to act
        // on the boxes.
        Plataforma::Define(nullptr);

        // The actions only copy what they see, and the comparisons come after the press. A failed
        // QCOMPARE inside an action would return before the box was closed, and the press would
        // wait forever.
        QString titulo_pergunta, pergunta, padrao, status_pergunta;
        bool ocupada = false;
        QString titulo_aviso, aviso;
        // Starts at values other than the expected ones, so an action that never ran, or a label
        // that was not found, fails the comparisons below.
        Qt::TextFormat formato = Qt::AutoText, formato_rotulo = Qt::AutoText;
        QMessageBox::Icon icone = QMessageBox::NoIcon;
        QMessageBox::StandardButtons botoes;
        Dialogos dialogos({
            [&](QWidget *caixa) {
                auto *entrada = qobject_cast<QInputDialog *>(caixa);
                if (!entrada) {
                    // The wrong kind of box is closed rather than left open, so the press can
                    // return and the list of opened boxes reports the mismatch.
                    caixa->close();
                    return;
                }
                titulo_pergunta = entrada->windowTitle();
                pergunta = entrada->labelText();
                padrao = entrada->textValue();
                // The status line and the disabled controls are read while the question is open;
                // after the press they would already be back to normal.
                status_pergunta = janela.lblCopyright->text();
                ocupada = !janela.fra1->isEnabled() && !janela.lblSair->isEnabled();
                entrada->setTextValue(QStringLiteral("<b>x</b>"));
                entrada->accept();
            },
            [&](QWidget *caixa) {
                auto *mensagem = qobject_cast<QMessageBox *>(caixa);
                if (!mensagem) {
                    caixa->close();
                    return;
                }
                titulo_aviso = mensagem->windowTitle();
                aviso = mensagem->text();
                formato = mensagem->textFormat();
                // The text is drawn by a label inside the message box, found by the object name Qt
                // gives it. Its format is checked separately because that label is what would
                // render the tags.
                if (const auto *rotulo = mensagem->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                    formato_rotulo = rotulo->textFormat();
                icone = mensagem->icon();
                botoes = mensagem->standardButtons();
                mensagem->button(QMessageBox::Ok)->click();
            },
        });

        Pressiona(janela.lblPesquisar);

        QCOMPARE(dialogos.abertos, (QStringList { "QInputDialog", "QMessageBox" }));
        QCOMPARE(titulo_pergunta, QStringLiteral("Varnelo"));
        QCOMPARE(pergunta, QStringLiteral("Digite o nome a ser pesquisado:"));
        QCOMPARE(padrao, QString());
        QCOMPARE(status_pergunta, QString(15, u' ') + QStringLiteral(".:: Pesquisar"));
        QVERIFY(ocupada);
        QCOMPARE(titulo_aviso, QStringLiteral("Varnelo"));
        QCOMPARE(aviso, QStringLiteral("O nome <b>x</b> não foi encontrado!"));
        // Shown as typed: not bold, tags and all.
        QCOMPARE(formato, Qt::PlainText);
        QCOMPARE(formato_rotulo, Qt::PlainText);
        QCOMPARE(icone, QMessageBox::Information);
        QCOMPARE(botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(Onde(janela), QStringLiteral("C4"));
        Confere_Visualizacao(janela);
    }

    // A long paste quoted whole would push the box's OK button off the screen: the box fits,
    // its text keeps both ends of what was typed and the design's words around them, and its
    // accessible description is the whole text. A short text is left whole.
    void caixa_real_cabe_na_tela_data()
    {
        QTest::addColumn<QString>("digitado");
        QTest::addColumn<bool>("cortado");
        QTest::newRow("curto") << QStringLiteral("Marta Silva") << false;
        // 2 + 19996 + 2 = 20,000 characters without a break, so wrapping at words cannot help the
        // box to fit. The different letters at both ends show whether the two ends survive the
        // cut.
        QTest::newRow("20.000 sem espaço")
            << QStringLiteral("Ma") + QString(19996, u'x') + QStringLiteral("yz") << true;
        QString palavras;
        // Six characters a turn: the loop stops at 20,004, and "fim" then marks the end of the
        // text.
        while (palavras.size() < 20000)
            palavras += QStringLiteral("Maria ");
        QTest::newRow("20.000 em palavras") << palavras + QStringLiteral("fim") << true;
        // Each of the 2,000 placeholder units becomes a surrogate pair, so the tail is 4,000 units
        // of emoji and a cut there can fall between the two halves of one.
        QTest::newRow("emoji no corte") << QStringLiteral("M") + QString(15000, u'x')
                + QString(2000, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("\U0001F600"))
                                        << true;
    }

    void caixa_real_cabe_na_tela()
    {
        QFETCH(QString, digitado);
        QFETCH(bool, cortado);

        Cena cena;
        Grava(Marta_Em_M7);
        frmVarnelo &janela = cena.Abre();
        Plataforma::Define(nullptr);
        // Built by joining, as the full text to compare with: it must be either the box's text or,
        // when that is cut, its accessible description.
        const QString inteiro = QStringLiteral("O nome ") + digitado + QStringLiteral(" não foi encontrado!");
        QString aviso, descricao;
        QRect caixa_na_tela, botao_na_tela;
        bool fechou_pelo_botao = false;
        Dialogos dialogos({
            [&](QWidget *caixa) {
                if (auto *entrada = qobject_cast<QInputDialog *>(caixa)) {
                    entrada->setTextValue(digitado);
                    entrada->accept();
                } else {
                    caixa->close();
                }
            },
            [&](QWidget *caixa) {
                auto *mensagem = qobject_cast<QMessageBox *>(caixa);
                if (!mensagem) {
                    caixa->close();
                    return;
                }
                aviso = mensagem->text();
                descricao = mensagem->accessibleDescription();
                // Measured while the box is open, and with the window frame, since title bar and
                // borders must fit on the screen as well.
                caixa_na_tela = mensagem->frameGeometry();
                QAbstractButton *ok = mensagem->button(QMessageBox::Ok);
                botao_na_tela = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
                // A real click at the button's place, not a call to close: the box must go away
                // through the button the user would reach for.
                QTest::mouseClick(ok, Qt::LeftButton);
                fechou_pelo_botao = !mensagem->isVisible();
            },
        });

        Pressiona(janela.lblPesquisar);

        QCOMPARE(dialogos.abertos, (QStringList { "QInputDialog", "QMessageBox" }));
        const QRect tela = janela.screen()->availableGeometry();
        QVERIFY2(tela.contains(caixa_na_tela),
            qPrintable(QStringLiteral("box %1x%2 on a screen of %3x%4")
                           .arg(caixa_na_tela.width())
                           .arg(caixa_na_tela.height())
                           .arg(tela.width())
                           .arg(tela.height())));
        QVERIFY(tela.contains(botao_na_tela));
        QVERIFY(fechou_pelo_botao);
        if (!cortado) {
            QCOMPARE(aviso, inteiro);
            // A text shown whole needs no description, so none is set.
            QCOMPARE(descricao, QString());
        } else {
            QCOMPARE(descricao, inteiro);
            // One ellipsis, U+2026, stands for what was left out. The text before it and the text
            // after it must each be an unchanged piece of the full message.
            QCOMPARE(aviso.count(QChar(0x2026)), 1);
            const qsizetype corte = aviso.indexOf(QChar(0x2026));
            const QString inicio = aviso.left(corte), fim = aviso.mid(corte + 1);
            QVERIFY(inteiro.startsWith(inicio));
            QVERIFY(inteiro.endsWith(fim));
            QVERIFY(inicio.startsWith(QStringLiteral("O nome ") + digitado.left(10)));
            QVERIFY(fim.endsWith(digitado.right(10) + QStringLiteral(" não foi encontrado!")));
            // Neither side may end or begin with half a surrogate pair. The checks above have
            // already shown both pieces to be non-empty, so back() and front() are valid here.
            QVERIFY(!inicio.back().isHighSurrogate() && !fim.front().isLowSurrogate());
        }
        QCOMPARE(Onde(janela), QStringLiteral("A1"));
        Confere_Visualizacao(janela);
    }

    // A stored name pasted whole into the real input box is found, however long: the box
    // must not cut the paste (a QLineEdit keeps 32,767 characters unless told otherwise).
    void caixa_real_nome_longo_data()
    {
        QTest::addColumn<int>("tamanho");
        // The sizes go around the two limits in play: 2,048, where the row's label cuts, and
        // 32,767, where a line edit cuts by default. 40,000 is past both.
        QTest::newRow("2.048") << 2048;
        QTest::newRow("3.000") << 3000;
        QTest::newRow("32.767") << 32767;
        QTest::newRow("40.000") << 40000;
    }

    void caixa_real_nome_longo()
    {
        QFETCH(int, tamanho);

        // 2 + (tamanho - 3) + 1 characters, exactly tamanho. The final z is the only one in the
        // name, so a paste cut short loses it and cannot match.
        QString nome = QStringLiteral("Ma") + QString(tamanho - 3, u'x') + u'z';
        Cena cena;
        Grava({ { u'M', 6, 3, nome } });
        frmVarnelo &janela = cena.Abre();
        Plataforma::Define(nullptr);
        QGuiApplication::clipboard()->setText(nome);
        // Stays at -1 if the input box never came, which no length can equal.
        qsizetype colado = -1;
        Dialogos dialogos({ [&](QWidget *caixa) {
            auto *linha = caixa->findChild<QLineEdit *>();
            if (!qobject_cast<QInputDialog *>(caixa) || !linha) {
                caixa->close();
                return;
            }
            QTest::keyClick(linha, Qt::Key_V, Qt::ControlModifier);
            // Read between the paste and Return, while the line still exists; comparing it first
            // tells a cut paste from a search that failed.
            colado = linha->text().size();
            QTest::keyClick(linha, Qt::Key_Return);
        } });

        Pressiona(janela.lblPesquisar);

        QCOMPARE(colado, nome.size());
        // One box only: a miss would have opened the message box as a second.
        QCOMPARE(dialogos.abertos, QStringList { "QInputDialog" });
        QCOMPARE(Onde(janela), QStringLiteral("M6"));
        QCOMPARE(Molduras(janela), Moldura_Em(3));
        QVERIFY(janela.Tmr_Mostra_Label->isActive());
    }

    void caixa_real_cancelada()
    {
        Cena cena;
        Grava(Marta_Em_M7);
        frmVarnelo &janela = cena.Abre();
        Vai_Para(janela, u'C', 4);
        Plataforma::Define(nullptr);
        Dialogos dialogos({ [](QWidget *caixa) {
            if (auto *entrada = qobject_cast<QInputDialog *>(caixa)) {
                entrada->setTextValue(QStringLiteral("Marta Souza")); // typed, then Cancel
                entrada->reject();
            } else {
                caixa->close();
            }
        } });

        // Every box of a search opens and closes within the press: what came has been seen.
        Pressiona(janela.lblPesquisar);

        // The typed text would have been a hit on M7. Staying on C4 with no second box shows that
        // it was dropped, not searched for.
        QCOMPARE(dialogos.abertos, QStringList { "QInputDialog" });
        QCOMPARE(Onde(janela), QStringLiteral("C4"));
        QCOMPARE(Molduras(janela), QStringLiteral("00000"));
        Confere_Visualizacao(janela);
    }

    // A hit frames its row with a dark line until the timer's tick, two seconds on.
    void moldura_ate_o_tique()
    {
        Cena cena;
        Grava(Marta_Em_M7);
        frmVarnelo &janela = cena.Abre();
        QVERIFY(!janela.Tmr_Mostra_Label->isActive());
        // Grabbed before the search as the reference, both for the check that the edge is not dark
        // to begin with and for the comparison after the tick.
        const QImage sem_moldura = janela.lblNome[2]->grab().toImage();
        const auto escura
            = [](const QImage &imagem, int x, int y) { return qGray(imagem.pixel(x, y)) < 100; };
        // Without this, a row whose edge is dark anyway would pass the frame checks below with no
        // frame drawn.
        QVERIFY(!escura(sem_moldura, sem_moldura.width() / 2, 0));

        cena.loja.plataforma.respostas.enqueue(QStringLiteral("Marta Souza"));
        Pressiona(janela.lblPesquisar);

        QVERIFY(janela.Tmr_Mostra_Label->isActive());
        QCOMPARE(janela.Tmr_Mostra_Label->interval(), 2000);
        QCOMPARE(Molduras(janela), QStringLiteral("00100"));
        const QImage com_moldura = janela.lblNome[2]->grab().toImage();
        // The four points lie at the middle of each side; height and width minus one are the last
        // pixels inside the image.
        const int meio = com_moldura.width() / 2, base = com_moldura.height() - 1;
        QVERIFY(escura(com_moldura, meio, 0));
        QVERIFY(escura(com_moldura, meio, base));
        QVERIFY(escura(com_moldura, 0, base / 2));
        QVERIFY(escura(com_moldura, com_moldura.width() - 1, base / 2));

        // The tick itself, through the timer's own signal: the connection is part of what is tested.
        QVERIFY(QMetaObject::invokeMethod(janela.Tmr_Mostra_Label, "timeout"));
        QCOMPARE(Molduras(janela), QStringLiteral("00000"));
        // The reference was taken on A1 and this image on M7, so equality needs the row label to
        // look the same on both pages; the names are in other labels, lblMostraNome.
        QCOMPARE(janela.lblNome[2]->grab().toImage(), sem_moldura);
        // Nothing stops the timer; later ticks find no frame to clear.
        QVERIFY(janela.Tmr_Mostra_Label->isActive());
        QVERIFY(QMetaObject::invokeMethod(janela.Tmr_Mostra_Label, "timeout"));
        QCOMPARE(Molduras(janela), QStringLiteral("00000"));
    }

    // The frame marks a row, not an entry: paging before the tick leaves it on that row.
    void moldura_marca_a_linha()
    {
        Cena cena;
        Grava(Marta_Em_M7);
        frmVarnelo &janela = cena.Abre();
        cena.loja.plataforma.respostas.enqueue(QStringLiteral("marta souza"));
        Pressiona(janela.lblPesquisar);
        QCOMPARE(Onde(janela), QStringLiteral("M7"));

        Pressiona(janela.Proximo);
        QCOMPARE(Onde(janela), QStringLiteral("M8"));
        QCOMPARE(Molduras(janela), QStringLiteral("00100"));
        // A letter opens at its page 1, so both page and letter have changed by now while the
        // frame stays on row 2.
        Pressiona(janela.B);
        QCOMPARE(Onde(janela), QStringLiteral("B1"));
        QCOMPARE(Molduras(janela), QStringLiteral("00100"));

        // Calls the handler directly, so the test need not wait for the interval; the second call
        // finds no frame and must change nothing.
        janela.Tmr_Mostra_Label_Timer();
        QCOMPARE(Molduras(janela), QStringLiteral("00000"));
        janela.Tmr_Mostra_Label_Timer();
        QCOMPARE(Molduras(janela), QStringLiteral("00000"));
    }

    // A second search before the first hit's tick: the old frame never outlives it, and a
    // new hit starts the timer anew. The first hit's timer is stopped before the second
    // search, so that only a start by that search can leave it running.
    void segunda_pesquisa_antes_do_tique_data()
    {
        QTest::addColumn<QStringList>("respostas");
        QTest::addColumn<QString>("destino");
        QTest::addColumn<QString>("molduras");

        // The second search starts from M7, where the first hit left the window. A miss or a
        // Cancel therefore returns there, not to the page shown before the first search.
        QTest::newRow("ausente") << QStringList { "Marta Silva" } << "M7"
                                 << "00000";
        QTest::newRow("cancelada") << QStringList {} << "M7"
                                   << "00000";
        QTest::newRow("achada em outra linha") << QStringList { "Carla" } << "C4"
                                               << "10000";
        // The expected frame is the same as before the second search, so here the restarted timer
        // is what shows that the hit was handled anew.
        QTest::newRow("achada na mesma linha") << QStringList { "Marta Souza" } << "M7"
                                               << "00100";
    }

    void segunda_pesquisa_antes_do_tique()
    {
        QFETCH(QStringList, respostas);
        QFETCH(QString, destino);
        QFETCH(QString, molduras);

        Cena cena;
        Grava(Marta_Em_M7);
        frmVarnelo &janela = cena.Abre();
        cena.loja.plataforma.respostas.enqueue(QStringLiteral("Marta Souza"));
        Pressiona(janela.lblPesquisar);
        QCOMPARE(Molduras(janela), QStringLiteral("00100"));
        QVERIFY(janela.Tmr_Mostra_Label->isActive());
        janela.Tmr_Mostra_Label->stop();

        // The first answer was used up by the first search, so the second sees only these; for the
        // cancelled row there are none.
        for (const QString &resposta : respostas)
            cena.loja.plataforma.respostas.enqueue(resposta);
        Pressiona(janela.lblPesquisar);

        QCOMPARE(Onde(janela), destino);
        QCOMPARE(Molduras(janela), molduras);
        // A hit is read from the expected frames: a row with no frame must also leave the timer
        // stopped.
        const bool achada = molduras != u"00000";
        QCOMPARE(janela.Tmr_Mostra_Label->isActive(), achada);
        if (achada) {
            QCOMPARE(janela.Tmr_Mostra_Label->interval(), 2000);
            janela.Tmr_Mostra_Label_Timer();
            QCOMPARE(Molduras(janela), QStringLiteral("00000"));
        }
    }

    // While an entry is edited the label is greyed and deaf.
    void nao_pesquisa_durante_edicao()
    {
        Cena cena;
        Grava(Marta_Em_M7);
        frmVarnelo &janela = cena.Abre();
        // Pressing a row's label opens that row's edit panel, which the next check confirms;
        // without it the test would not be in editing at all.
        Pressiona(janela.lblNome[1]);
        QVERIFY(Visivel(janela.fraCampos[1]));
        // Queued although no question is expected: if the press did start a search, it would find
        // Marta and move the window to M7, and the checks below would see it.
        cena.loja.plataforma.respostas.enqueue(QStringLiteral("Marta Souza"));

        Pressiona(janela.lblPesquisar);

        QVERIFY(cena.loja.plataforma.perguntas.isEmpty());
        QCOMPARE(Onde(janela), QStringLiteral("A1"));
        QVERIFY(Visivel(janela.fraCampos[1]));
        QVERIFY(janela.lblIncluir->isEnabled());
    }
};

// Supplies main with an application object and runs the slots above. The generated .moc file is
// included after it because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(tst_busca)
#include "tst_busca.moc"
