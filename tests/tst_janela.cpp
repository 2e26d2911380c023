// The main window: its controls, its display modes, and showing letters and pages.

#include "frmvarnelo.h"
#include "janela_teste.h"
#include "recursos.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <limits>
#include <memory>

namespace
{

// Looks among the window's children at all depths. A name that matches nothing ends the run in
// qFatal, so callers can use the result without testing it for null.
QWidget *Controle(frmVarnelo &janela, const QString &nome)
{
    QWidget *controle = janela.findChild<QWidget *>(nome);
    if (!controle)
        qFatal("no control named %s", qPrintable(nome));
    return controle;
}

// A letter, an arrow caption or a label's name: the label to press.
Rotulo *Alvo(frmVarnelo &janela, const QString &alvo)
{
    if (alvo == u"<<")
        return janela.Primeiro;
    if (alvo == u"<")
        return janela.Anterior;
    if (alvo == u">")
        return janela.Proximo;
    if (alvo == u">>")
        return janela.Ultimo;
    // A one-character target that is not an arrow is looked up in Letras, and the same index picks
    // its label in Barra_Letras. One that is not found falls through to the lookup by object name.
    if (alvo.size() == 1)
        for (size_t i = 0; i < Letras.size(); ++i)
            if (Letras[i] == alvo.front())
                return janela.Barra_Letras[i];
    // The cast yields null when the named control is not a Rotulo.
    return qobject_cast<Rotulo *>(Controle(janela, alvo));
}

// One line of the layout table: its columns by name.
using Linha_Leiaute = QMap<QString, QString>;

// Collects the piped lines of the file into rows, takes the first as the column names and pairs
// each later row with them. All piped lines go into one list, so a second table in the file would
// be read under the first one's headings.
QList<Linha_Leiaute> Leiaute()
{
    QFile arquivo(QStringLiteral(VARNELO_LEIAUTE));
    // VARNELO_LEIAUTE has to be a string literal, since it is used both inside QStringLiteral and
    // as a %s argument.
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("no layout table at %s", VARNELO_LEIAUTE);
    QList<QStringList> tabela;
    while (!arquivo.atEnd()) {
        const QString linha = QString::fromUtf8(arquivo.readLine()).trimmed();
        // Prose and the rule under the headings are skipped. The rule is recognised by "|-" with
        // no space between, so a data row must not begin that way.
        if (!linha.startsWith(u'|') || linha.startsWith(QLatin1String("|-")))
            continue;
        // Dropping the first and last characters removes the outer pipes, which would otherwise
        // give an empty column at each end: "| a | b |" becomes " a | b " and splits in two. A row
        // without its closing pipe would lose its last character instead.
        QStringList colunas = linha.mid(1, linha.size() - 2).split(u'|');
        // Names and values are later compared exactly, so the padding that aligns the table has to
        // go.
        for (QString &coluna : colunas)
            coluna = coluna.trimmed();
        tabela.append(colunas);
    }
    QList<Linha_Leiaute> linhas;
    // Row 0 holds the column names. With no table lines at all the loop does not run, so tabela[0]
    // is not touched.
    for (qsizetype i = 1; i < tabela.size(); ++i) {
        Linha_Leiaute linha;
        // value(c) gives an empty string where a row is shorter than the heading, instead of
        // reading past its end.
        for (qsizetype c = 0; c < tabela[0].size(); ++c)
            linha.insert(tabela[0][c], tabela[i].value(c));
        linhas.append(linha);
    }
    return linhas;
}

// Twips to pixels, as the window places its controls.
int Px(const QString &twips)
{
    // A pixel is 15 twips: 600 becomes 40 and 735 becomes 49. Text that is not a whole number
    // counts as 0, because toInt() gives 0 for it.
    return qRound(twips.toInt() / 15.0);
}

// Turns a colour word of the layout table into a colour. The role matters for "sistema" alone,
// where the application's palette decides, so callers pass Base for backgrounds and Text for
// writing.
QColor Cor(const QString &nome, QPalette::ColorRole do_sistema)
{
    if (nome == u"azul")
        return QColor(128, 128, 255);
    if (nome == u"preto")
        return Qt::black;
    if (nome == u"branco")
        return Qt::white;
    if (nome == u"sistema")
        return QGuiApplication::palette().color(do_sistema);
    // An unknown word stops the run, so a typing error in the table cannot pass as some default
    // colour.
    qFatal("no colour named %s in the layout table", qPrintable(nome));
}

// Slot 0 of every page names its letter and page, so a test sees which file is shown.
void Marca_Paginas()
{
    for (const QChar letra : Letras)
        for (int p = 1; p <= Paginas_Por_Letra; ++p) {
            // A fresh set for each page leaves the other slots empty, which navegacao relies on
            // when it checks that the remaining rows show nothing.
            Entradas entradas;
            // Page 7 of C gets the name "C 7" and the phone "fone 7", so the name alone tells both
            // letter and page.
            entradas[0] = { QStringLiteral("%1 %2").arg(letra).arg(p), QStringLiteral("fone %1").arg(p) };
            Loja_Teste::Grava_Bytes(letra, p, Bytes_Pagina(p, entradas));
        }
}

// The controls that the four enable methods set, by group.
struct Grupos {
    // Each group holds controls that a mode treats alike. The arrows make two groups because the
    // page rule differs for the two ends.
    QList<QWidget *> fra1, fra2, letras, primeiro_anterior, proximo_ultimo, linhas, indicadores,
        incluir_excluir, sobre_sair;

    explicit Grupos(frmVarnelo &j)
    {
        fra1 = { j.fra1 };
        fra2 = { j.fra2 };
        for (Rotulo *letra : j.Barra_Letras)
            letras.append(letra);
        primeiro_anterior = { j.Primeiro, j.Anterior };
        proximo_ultimo = { j.Proximo, j.Ultimo };
        // A row counts as four labels: the two pressable areas and the two texts shown on them. A
        // mode has to set all four together.
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            linhas << j.lblNome[s] << j.lblTelefone[s] << j.lblMostraNome[s] << j.lblMostraTelefone[s];
        indicadores = { j.lblPag, j.lblPagina, j.lblPesquisar, j.lblTot };
        incluir_excluir = { j.lblIncluir, j.lblExcluir };
        sobre_sair = { j.lblSobre, j.lblSair };
    }

    // The order here is the order of the characters in the strings of modos_data, so a group added
    // or moved must change in both places. The pointers lead into this object, which has to
    // outlive the list.
    QList<QList<QWidget *> *> Todos()
    {
        return { &fra1, &fra2, &letras, &primeiro_anterior, &proximo_ultimo, &linhas, &indicadores,
            &incluir_excluir, &sobre_sair };
    }
};

} // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once per row of it.
// Each test builds its own Cena as a local, so window state does not carry over from one to the
// next.
class tst_janela : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, when the test's local Cena is already
    // destroyed. A top-level widget still there has been leaked or left open.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // Checks the state right after opening, before any press: page 1 shown, no edit panel open and
    // the timer idle.
    void inicio()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();

        for (const Quadro *painel : janela.fraCampos)
            QVERIFY2(!Visivel(painel), qPrintable(painel->objectName()));
        QVERIFY(Visivel(janela.lblPag));
        QVERIFY(Visivel(janela.lblTot));
        QVERIFY(Visivel(janela.lblPagina));
        QCOMPARE(janela.Pagina(), 1);
        // One digit per arrow, 1 for enabled: the first two go back, the last two forward. On page
        // 1 there is nothing to go back to.
        QCOMPARE(Setas(janela), QStringLiteral("0011"));
        QVERIFY(!janela.Tmr_Mostra_Label->isActive());

        // Greyed and deaf: a press reaches neither the label nor the window behind it.
        for (Rotulo *comando : { janela.lblIncluir, janela.lblExcluir }) {
            QVERIFY(!comando->isEnabled());
            // The spies are made anew for each label, so a count of 0 speaks for this press alone.
            QSignalSpy do_rotulo(comando, &Rotulo::MouseDown);
            QSignalSpy da_janela(&janela, &frmVarnelo::MouseDown);
            Pressiona(comando);
            QCOMPARE(do_rotulo.count(), 0);
            QCOMPARE(da_janela.count(), 0);
        }
    }

    void janela_propria()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();

        // Equal minimum and maximum sizes are what keep the window from being resized.
        QCOMPARE(janela.minimumSize(), janela.maximumSize());
        QVERIFY(janela.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(janela.windowTitle().isEmpty());
        QVERIFY(!janela.windowIcon().isNull());
        const QPoint centro = QGuiApplication::primaryScreen()->geometry().center();
        // The centre of a rectangle with an even side falls between two pixels and is rounded. The
        // limit of 2 is the sum over both axes, so it admits one pixel off in each.
        QVERIFY((janela.frameGeometry().center() - centro).manhattanLength() <= 2);

        QCOMPARE(janela.Tmr_Mostra_Label->interval(), 2000);
        // A repeating timer goes on firing every 2000 ms until something stops it.
        QVERIFY(!janela.Tmr_Mostra_Label->isSingleShot());
    }

    // Every control where the layout table puts it, as it says it looks.
    void leiaute_data()
    {
        QTest::addColumn<Linha_Leiaute>("linha");
        // The rows come from the table itself, so a control added there is tested without a change
        // here. The control's name labels the row in the test output.
        for (const Linha_Leiaute &linha : Leiaute())
            QTest::newRow(qPrintable(linha.value(QStringLiteral("controle")))) << linha;
    }

    // Runs once per table row. The three casts tell which kind of control it is, and the blocks
    // below that do not apply to that kind are skipped.
    void leiaute()
    {
        QFETCH(Linha_Leiaute, linha);
        const auto coluna = [&linha](const char *nome) { return linha.value(QLatin1String(nome)); };

        Cena cena;
        frmVarnelo &janela = cena.Abre();
        // The window is not among its own children, so the search by name could not find it.
        QWidget *controle
            = coluna("controle") == u"frmVarnelo" ? &janela : Controle(janela, coluna("controle"));
        auto *rotulo = qobject_cast<Rotulo *>(controle);
        auto *quadro = qobject_cast<Quadro *>(controle);
        auto *caixa = qobject_cast<QLineEdit *>(controle);

        // The window has no container in the table and is placed by centring, which janela_propria
        // checks. For the other controls the position is relative to the container, not to the
        // window.
        if (controle != &janela) {
            QCOMPARE(controle->parentWidget()->objectName(), coluna("recipiente"));
            QCOMPARE(controle->pos(), QPoint(Px(coluna("esquerda")), Px(coluna("topo"))));
        }
        // A "fixa" control has exactly the table's size. Any other has to be a label that sizes
        // itself, and of these the ones marked "texto" are also held to the table's width, within
        // 2 pixels.
        if (coluna("medida") == u"fixa") {
            QCOMPARE(controle->size(), QSize(Px(coluna("largura")), Px(coluna("altura"))));
            if (rotulo)
                QVERIFY(!rotulo->Auto_Tamanho());
        } else {
            QVERIFY(rotulo && rotulo->Auto_Tamanho());
            QCOMPARE(controle->size(), controle->sizeHint());
            // Sizes of text follow the font (Liberation Sans serves Arial) and its ink.
            if (coluna("medida") == u"texto")
                QVERIFY2(qAbs(controle->width() - Px(coluna("largura"))) <= 2,
                    qPrintable(QString::number(controle->width())));
        }
        // Nothing of the bottom strip falls off the window.
        if (rotulo && controle->parentWidget() == &janela)
            QVERIFY(janela.rect().contains(controle->geometry()));

        // A dash in the table means that the row states nothing about this property.
        if (coluna("pontos") != u"-") {
            QCOMPARE(controle->font().family(), QStringLiteral("Arial"));
            QCOMPARE(controle->font().pointSizeF(), coluna("pontos").toDouble());
            QCOMPARE(controle->font().bold(), coluna("negrito") == u"sim");
            QVERIFY(!controle->font().underline());
        }
        if (controle == &janela)
            QCOMPARE(janela.palette().color(QPalette::Window), Cor(coluna("fundo"), QPalette::Base));

        if (quadro) {
            QCOMPARE(quadro->Titulo(), coluna("legenda"));
            QCOMPARE(quadro->palette().color(QPalette::Window), Cor(coluna("fundo"), QPalette::Base));
            // The colour group is named because a palette otherwise answers for the widget's
            // current group, which depends on whether its window is active.
            if (coluna("cor") != u"-")
                QCOMPARE(quadro->palette().color(QPalette::Active, QPalette::WindowText),
                    Cor(coluna("cor"), QPalette::Text));
        }

        if (caixa) {
            QCOMPARE(caixa->palette().color(QPalette::Base), Cor(coluna("fundo"), QPalette::Base));
            QCOMPARE(
                caixa->palette().color(QPalette::Active, QPalette::Text), Cor(coluna("cor"), QPalette::Text));
            QVERIFY(!caixa->hasFrame());
            // QLineEdit stops at 32767 characters by default. The limit is raised as far as it
            // goes so that a long entry can be edited whole, as colagem_longa checks.
            QCOMPARE(caixa->maxLength(), std::numeric_limits<int>::max());
            QVERIFY(!caixa->validator());
            QVERIFY(caixa->inputMask().isEmpty());
        }

        if (rotulo) {
            const QColor cor = Cor(coluna("cor"), QPalette::Text);
            QCOMPARE(rotulo->text(), coluna("legenda"));
            QCOMPARE(rotulo->palette().color(QPalette::Active, QPalette::WindowText), cor);
            // Checked beside the active group so that the label keeps its colour when the window
            // loses the focus.
            QCOMPARE(rotulo->palette().color(QPalette::Inactive, QPalette::WindowText), cor);
            // Greyed when disabled, not in its own colour.
            QVERIFY(rotulo->palette().color(QPalette::Disabled, QPalette::WindowText) != cor);
            // An unfilled label lets the background of its container show through.
            QVERIFY(!rotulo->autoFillBackground());
            QCOMPARE(rotulo->toolTip(), coluna("dica") == u"-" ? QString() : coluna("dica"));
            QCOMPARE(rotulo->textFormat(), Qt::PlainText);
            QVERIFY(rotulo->hasMouseTracking());
            if (coluna("ponteiro") == u"sim") {
                QCOMPARE(rotulo->cursor().shape(), Qt::BitmapCursor);
                // Compared pixel by pixel, so replacing the cursor with another bitmap would fail
                // even if its size were the same.
                QCOMPARE(
                    rotulo->cursor().pixmap().toImage(), QPixmap(QStringLiteral(":/ponteiro.png")).toImage());
                // The hot spot is the fingertip the artwork names, a drawn pixel, not Qt's default centre.
                QCOMPARE(rotulo->cursor().hotSpot(), QPoint(Ponteiro_Ponta_X, Ponteiro_Ponta_Y));
                QVERIFY(qAlpha(rotulo->cursor().pixmap().toImage().pixel(rotulo->cursor().hotSpot())) > 0);
            } else {
                // cursor() on a widget without one of its own returns the parent's, so its shape
                // would prove nothing. The attribute tells whether this label was given a cursor
                // itself.
                QVERIFY(!rotulo->testAttribute(Qt::WA_SetCursor));
            }
        }
    }

    // Probes points with childAt(), which returns the topmost visible child there, to fix which
    // control covers which.
    void empilhamento()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();

        // Where the two frames overlap, fra2 is on top.
        QCOMPARE(janela.childAt(300, 50), janela.fra2);
        // The panels on the window lie above fra2, those in fra2 above their rows.
        for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
            janela.fraCampos[s]->show();
            // Rows are 600 twips, or 40 pixels, apart, so each probe lies 2 pixels below the top
            // of its panel: y is 58 for slot 0 and 98 for slot 1.
            const QPoint no_painel(300, 56 + 40 * s + 2);
            QCOMPARE(janela.childAt(no_painel), janela.fraCampos[s]);
            // 735 twips high against a row pitch of 600: it hides the top of the next row too.
            QCOMPARE(janela.childAt(QPoint(300, 56 + 40 * s + 47)), janela.fraCampos[s]);
            // The panels must be closed between rounds because they overlap: panel 0 reaches from
            // y 56 to 104, and the probe for slot 1 is at 98.
            janela.Inibe_Frames();
        }
        // A press on the name shown in a row lands on the row.
        QCOMPARE(janela.childAt(janela.lblMostraNome[2]->mapTo(&janela, QPoint(1, 1))), janela.lblNome[2]);
    }

    void modos_data()
    {
        QTest::addColumn<QString>("metodo");
        QTest::addColumn<int>("pagina");
        // Per group, in the order of Grupos: 0 off, 1 on, - unchanged, p the page rule.
        QTest::addColumn<QString>("esperado");

        // The space is there for the eye and is removed below, leaving nine characters. In
        // "1-1pp11 0-", fra1 and the letters go on, fra2 stays as it was, the arrows follow the
        // page, rows and indicators go on, lblIncluir and lblExcluir go off, and lblSobre and
        // lblSair stay as they were.
        const QList<std::pair<const char *, const char *>> metodos = {
            { "Desabilita_Tudo", "0-00000 1-" },
            { "Habilita_Tudo", "1-1pp11 0-" },
            { "Desabilita_Tudo2", "0000000 00" },
            { "Habilita_Tudo2", "111pp11 -1" },
        };
        // Both ends and a page between them, so that the page rule shows each of its outcomes.
        for (const auto &[metodo, esperado] : metodos)
            for (int pagina : { 1, 5, 10 })
                QTest::addRow("%s pagina %d", metodo, pagina)
                    << QString::fromLatin1(metodo) << pagina << QString::fromLatin1(esperado).remove(u' ');
    }

    void modos()
    {
        QFETCH(QString, metodo);
        QFETCH(int, pagina);
        QFETCH(QString, esperado);

        // The data rows carry a method's name as text, and this table turns it into a pointer to
        // call. A new method needs an entry here as well as in modos_data, since at() throws for
        // an unknown name.
        const std::map<QString, void (frmVarnelo::*)()> metodos = {
            { QStringLiteral("Desabilita_Tudo"), &frmVarnelo::Desabilita_Tudo },
            { QStringLiteral("Habilita_Tudo"), &frmVarnelo::Habilita_Tudo },
            { QStringLiteral("Desabilita_Tudo2"), &frmVarnelo::Desabilita_Tudo2 },
            { QStringLiteral("Habilita_Tudo2"), &frmVarnelo::Habilita_Tudo2 },
        };

        Cena cena;
        frmVarnelo &janela = cena.Abre();
        Grupos grupos(janela);
        const QList<QList<QWidget *> *> todos = grupos.Todos();
        // The strings are indexed by group below, so one too short or too long has to fail here
        // first.
        QCOMPARE(todos.size(), esperado.size());

        // Sets the page before the method runs, because the page rule depends on it.
        janela.Mostra_Letra(u'A', pagina);
        // From every control on and from every control off, so that "unchanged" shows.
        for (bool antes : { true, false }) {
            // Forces every listed control to the same state first. A method that wrongly sets a
            // group marked "-" then shows in one of the two rounds, whichever way it sets it.
            for (QList<QWidget *> *grupo : todos)
                for (QWidget *controle : *grupo)
                    controle->setEnabled(antes);
            (janela.*metodos.at(metodo))();
            for (qsizetype g = 0; g < todos.size(); ++g) {
                for (QWidget *controle : *todos[g]) {
                    bool devido = antes;
                    switch (esperado[g].unicode()) {
                    case u'0':
                        devido = false;
                        break;
                    case u'1':
                        devido = true;
                        break;
                    case u'p':
                        // The two backward arrows are on except on page 1, the two forward ones
                        // except on page 10. On page 5 all four are on.
                        devido = (controle == janela.Primeiro || controle == janela.Anterior) ? pagina != 1
                                                                                              : pagina != 10;
                        break;
                    default:
                        break;
                    }
                    // Ativo has to tell a control's own state. Starting from everything off,
                    // Habilita_Tudo leaves fra2 off but turns its rows on, and
                    // QWidget::isEnabled() would still report those rows as off because of the
                    // frame.
                    QVERIFY2(Ativo(controle) == devido,
                        qPrintable(QStringLiteral("%1 from %2").arg(controle->objectName()).arg(antes)));
                }
            }
        }
        // Nothing outside the table moves.
        QVERIFY(Ativo(janela.lblCopyright));
        for (const Quadro *painel : janela.fraCampos)
            QVERIFY(!Visivel(painel));
    }

    // Uses isEnabled(), which also counts the containers, to show what disabling fra2 carries
    // along. Desabilita_Tudo leaves fra2 alone, so its panels stay usable; Desabilita_Tudo2 turns
    // it off, and everything inside it goes with it.
    void modo_ocupado_alcanca_o_que_fra2_contem()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        janela.Desabilita_Tudo();
        for (const Quadro *painel : janela.fraCampos)
            QVERIFY(painel->isEnabled());
        janela.Desabilita_Tudo2();
        QVERIFY(!janela.fraCampos1->isEnabled());
        QVERIFY(!janela.fraCampos4->isEnabled());
        QVERIFY(!janela.txtNome[4]->isEnabled());
        // The two panels on the window are outside fra2.
        QVERIFY(janela.fraCampos2->isEnabled());
        QVERIFY(janela.fraCampos3->isEnabled());
        janela.Habilita_Tudo2();
        // The box comes back with fra2 because it was off through its container and not by itself.
        QVERIFY(janela.txtNome[4]->isEnabled());
        // Desabilita_Tudo2 turned these two off and Habilita_Tudo2 does not touch them, so they
        // remain off.
        QVERIFY(!janela.lblIncluir->isEnabled());
        QVERIFY(!janela.lblExcluir->isEnabled());
    }

    void navegacao_data()
    {
        // Presses made first, starting from page 1 of A. The letter, page and arrows at the end of
        // a row describe the state after the one press under test.
        QTest::addColumn<QStringList>("antes");
        QTest::addColumn<QString>("legenda"); // written on fra2 before the press, which it must not steer
        QTest::addColumn<QString>("alvo");
        QTest::addColumn<int>("botao");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("setas");

        const int esq = Qt::LeftButton;
        // The steps go to page 10 and back to 9, so the press reaches the last page by stepping
        // and must turn the forward arrows off just as ">>" does.
        QTest::newRow("pagina 9, >") << QStringList { ">>", "<" } << ""
                                     << ">" << esq << "A" << 10 << "1100";
        QTest::newRow("pagina 10, <") << QStringList { ">>" } << ""
                                      << "<" << esq << "A" << 9 << "1111";
        // Page 10 is reached here by ">" and not by ">>", and the forward arrows have to come back
        // when it is left.
        QTest::newRow("pagina 9 e volta, <") << QStringList { ">>", "<", ">" } << ""
                                             << "<" << esq << "A" << 9 << "1111";
        QTest::newRow("pagina 10, <<") << QStringList { ">>" } << ""
                                       << "<<" << esq << "A" << 1 << "0011";
        QTest::newRow("pagina 1, >>") << QStringList {} << ""
                                      << ">>" << esq << "A" << 10 << "1100";
        QTest::newRow("pagina 2, <") << QStringList { ">" } << ""
                                     << "<" << esq << "A" << 1 << "0011";
        // From page 10 of C three steps back give page 7. Another letter opens on its page 1 and
        // does not keep the 7.
        QTest::newRow("M sobre C pagina 7") << QStringList { "C", ">>", "<", "<", "<" } << ""
                                            << "M" << esq << "M" << 1 << "0011";
        // Pressing the letter already shown, here from page 3, goes back to its page 1.
        QTest::newRow("a mesma letra") << QStringList { "G", ">", ">" } << ""
                                       << "G" << esq << "G" << 1 << "0011";
        QTest::newRow("X") << QStringList {} << ""
                           << "X" << esq << "X" << 1 << "0011";
        QTest::newRow("Y") << QStringList {} << ""
                           << "Y" << esq << "Y" << 1 << "0011";
        QTest::newRow("W depois de Z") << QStringList { "Z" } << ""
                                       << "W" << esq << "W" << 1 << "0011";
        // This and the next three rows hold that the right and middle buttons work like the left
        // one.
        QTest::newRow("letra, botao direito") << QStringList { ">" } << ""
                                              << "M" << int(Qt::RightButton) << "M" << 1 << "0011";
        QTest::newRow("letra, botao do meio") << QStringList { ">" } << ""
                                              << "T" << int(Qt::MiddleButton) << "T" << 1 << "0011";
        QTest::newRow("seta, botao direito") << QStringList {} << ""
                                             << ">" << int(Qt::RightButton) << "A" << 2 << "1111";
        QTest::newRow("seta, botao do meio") << QStringList {} << ""
                                             << ">>" << int(Qt::MiddleButton) << "A" << 10 << "1100";
        // The letter is the page's, not the caption's: an arrow redraws the caption from it.
        QTest::newRow("seta apos outra legenda") << QStringList { "C" } << "Q:"
                                                 << ">" << esq << "C" << 2 << "1111";
        QTest::newRow("ultima apos outra legenda") << QStringList { "C", ">" } << "V:"
                                                   << ">>" << esq << "C" << 10 << "1100";
    }

    void navegacao()
    {
        QFETCH(QStringList, antes);
        QFETCH(QString, legenda);
        QFETCH(QString, alvo);
        QFETCH(int, botao);
        QFETCH(QString, letra);
        QFETCH(int, pagina);
        QFETCH(QString, setas);

        Cena cena;
        // Written before the window opens, because page 1 of A is read as it opens.
        Marca_Paginas();
        frmVarnelo &janela = cena.Abre();
        for (const QString &passo : antes)
            Pressiona(Alvo(janela, passo));
        // Set after the first steps, since each of them would redraw the caption, and before the
        // press under test.
        if (!legenda.isEmpty())
            janela.fra2->Define_Titulo(legenda);

        Pressiona(Alvo(janela, alvo), Qt::MouseButton(botao));

        QCOMPARE(janela.fra2->Titulo(), letra + u':');
        QCOMPARE(janela.Pagina(), pagina);
        QCOMPARE(janela.lblPagina->text(), QString::number(pagina));
        QCOMPARE(Setas(janela), setas);
        const QString marca = QStringLiteral("%1 %2").arg(letra).arg(pagina);
        QCOMPARE(janela.lblMostraNome[0]->text(), marca);
        // The edit boxes are filled together with the labels, though their panels are still
        // hidden.
        QCOMPARE(janela.txtNome[0]->text(), marca);
        QCOMPARE(janela.lblMostraTelefone[0]->text(), QStringLiteral("fone %1").arg(pagina));
        QCOMPARE(janela.txtFone[0]->text(), QStringLiteral("fone %1").arg(pagina));
        for (int s = 1; s < Posicoes_Por_Pagina; ++s)
            QVERIFY(janela.lblMostraNome[s]->text().isEmpty());
        QCOMPARE(janela.lblCopyright->text(), QStringLiteral(".:: Varnelo"));
        QVERIFY(!janela.lblIncluir->isEnabled());
        for (const Quadro *painel : janela.fraCampos)
            QVERIFY(!Visivel(painel));
    }

    void pagina_mostrada_data()
    {
        QTest::addColumn<QByteArray>("arquivo"); // page 3 of B, as bytes
        QTest::addColumn<QStringList>("nomes");
        QTest::addColumn<QStringList>("fones");

        // Page 3 holds entries 10 to 14, five to a page. Spaces around a value are dropped when it
        // is read, while tabs, inner spaces and an equals sign inside the value stay.
        const Entradas escritas = { Entrada { QStringLiteral("Bia"), QStringLiteral("3333-1010") },
            Entrada {}, Entrada { QStringLiteral("  Beto  "), QStringLiteral(" 21 99 ") },
            Entrada { QStringLiteral("Bá = ç"), QString() }, Entrada { QString(), QStringLiteral("\t9\t") } };
        QTest::newRow("gravada") << Bytes_Pagina(3, escritas)
                                 << QStringList { "Bia", "", "Beto", "Bá = ç", "" }
                                 << QStringList { "3333-1010", "", "21 99", "", "\t9\t" };
        // The page number in the heading is not checked, and keys are matched with their case, so
        // "nome11" is ignored. A value starts after the first equals sign, giving "x=y". Of two
        // lines with one key the later wins; a line without an equals sign or with another page's
        // key is skipped. The last line counts without a line end, and its bytes E9 and 80 read as
        // é and €, as in Windows-1252.
        QTest::newRow("editada a mao")
            << QByteArray("{ P\xe1gina 7 }\r\n"
                          "   Nome10  =   Bruno   \r\n"
                          "nome11=ignorado\r\n"
                          "Nome12=Primeiro\n"
                          "Telefone12=x=y\r\n"
                          "Nome12=Ultimo\r\n"
                          "Telefone13\r\n"
                          "\r\n"
                          "Nome5=de outra pagina\r\n"
                          "Nome14=B\xe9\x80")
            << QStringList { "Bruno", "", "Ultimo", "", "Bé€" } << QStringList { "", "", "x=y", "", "" };
        QTest::newRow("so o cabecalho")
            << QByteArray("{ P\xe1gina 3 }\r\n") << QStringList { "", "", "", "", "" }
            << QStringList { "", "", "", "", "" };
        // A file of no bytes is an empty page, not a read failure.
        QTest::newRow("vazio") << QByteArray() << QStringList { "", "", "", "", "" }
                               << QStringList { "", "", "", "", "" };
    }

    void pagina_mostrada()
    {
        QFETCH(QByteArray, arquivo);
        QFETCH(QStringList, nomes);
        QFETCH(QStringList, fones);

        Cena cena;
        frmVarnelo &janela = cena.Abre();
        // Written with the window already open, so the test passes only if a page is read when it
        // is turned to.
        Loja_Teste::Grava_Bytes(u'B', 3, arquivo);
        Pressiona(janela.B);
        // The letter opens page 1, and two steps forward reach page 3.
        Pressiona(janela.Proximo);
        Pressiona(janela.Proximo);
        QCOMPARE(janela.Pagina(), 3);
        for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
            QCOMPARE(janela.lblMostraNome[s]->text(), nomes[s]);
            QCOMPARE(janela.txtNome[s]->text(), nomes[s]);
            QCOMPARE(janela.lblMostraTelefone[s]->text(), fones[s]);
            QCOMPARE(janela.txtFone[s]->text(), fones[s]);
            // The label must be resized with each new text, or a longer name would be cut at the
            // old width.
            QCOMPARE(janela.lblMostraNome[s]->size(), janela.lblMostraNome[s]->sizeHint());
        }
        // Reading never writes.
        QCOMPARE(Loja_Teste::Bytes(u'B', 3), arquivo);
    }

    void texto_simples()
    {
        Cena cena;
        Entradas entradas;
        // Text that looks like markup has to appear as it was typed, tags included.
        entradas[1] = { QStringLiteral("<b>Ana</b>"), QStringLiteral("<img src=x>") };
        Loja_Teste::Grava(u'A', 1, entradas);
        frmVarnelo &janela = cena.Abre();

        QCOMPARE(janela.lblMostraNome[1]->text(), QStringLiteral("<b>Ana</b>"));
        QCOMPARE(janela.lblMostraTelefone[1]->text(), QStringLiteral("<img src=x>"));
        for (const Rotulo *rotulo : { janela.lblMostraNome[1], janela.lblMostraTelefone[1] }) {
            QCOMPARE(rotulo->textFormat(), Qt::PlainText);
            // Laid out as the characters themselves, tags included.
            QVERIFY(rotulo->width() >= QFontMetrics(rotulo->font()).horizontalAdvance(rotulo->text()));
        }
    }

    void entrada_longa_data()
    {
        QTest::addColumn<int>("tamanho");
        // A label takes at most 2048 characters. The rows stand at that limit, one above it and
        // far above it.
        QTest::newRow("no limite") << 2048;
        QTest::newRow("um alem") << 2049;
        QTest::newRow("grande") << 300000;
    }

    void entrada_longa()
    {
        // A name and a phone longer than the frame can show, in the narrowest characters.
        QFETCH(int, tamanho);
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        Entradas entradas;
        // The leading B counts towards the length, so name and phone both have exactly tamanho
        // characters.
        entradas[0] = { u'B' + QString(tamanho - 1, u'i'), QString(tamanho, u'.') };
        entradas[2] = { QStringLiteral("Bia"), QStringLiteral("1") };
        // Grava_Pagina gives a value that tests false when it succeeds, and so does Le_Pagina
        // below.
        QVERIFY(!Grava_Pagina(u'B', 1, entradas));
        Pressiona(janela.B);

        // Only the labels are shortened. The edit boxes keep the whole entry, since the user edits
        // what they hold.
        QCOMPARE(janela.txtNome[0]->text(), entradas[0].nome);
        QCOMPARE(janela.txtFone[0]->text(), entradas[0].telefone);
        Rotulo *const rotulos[] = { janela.lblMostraNome[0], janela.lblMostraTelefone[0] };
        for (Rotulo *rotulo : rotulos) {
            QCOMPARE(rotulo->text().size(), std::min(tamanho, 2048));
            // Even cut to 2048 of the narrowest characters, the text must run past the right edge
            // of the frame, or the cut itself would be visible.
            QVERIFY(rotulo->geometry().right() >= janela.fra2->width());
        }
        QVERIFY(entradas[0].nome.startsWith(rotulos[0]->text()));
        QVERIFY(entradas[0].telefone.startsWith(rotulos[1]->text()));

        // The frame looks as it would with the whole entry in the labels.
        const QImage mostrado = janela.fra2->grab().toImage();
        // Puts the uncut strings into the labels and draws the frame again. Equal images show that
        // the cut removes nothing a user could have seen.
        rotulos[0]->Define_Texto(entradas[0].nome);
        rotulos[1]->Define_Texto(entradas[0].telefone);
        QCOMPARE(janela.fra2->grab().toImage(), mostrado);

        // Saving another row writes the long entry whole.
        Pressiona(janela.lblNome[2]);
        // Row 2 is changed while row 0 holds the long entry. Were the page saved from the labels,
        // row 0 would come back with 2048 characters.
        janela.txtNome[2]->setText(QStringLiteral("Bianca"));
        Pressiona(janela.lblIncluir);
        Entradas gravadas;
        QVERIFY(!Le_Pagina(u'B', 1, gravadas));
        QCOMPARE(gravadas[0].nome, entradas[0].nome);
        QCOMPARE(gravadas[0].telefone, entradas[0].telefone);
        QCOMPARE(gravadas[2].nome, QStringLiteral("Bianca"));
    }

    void colagem_longa()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        // The total of 40003 characters lies above QLineEdit's default limit, and the ending shows
        // that the tail survives.
        const QString longo = QString(40000, u'x') + QStringLiteral("fim");
        QApplication::clipboard()->setText(longo);
        // Pasting inserts at the cursor, so the box is emptied first to make the result exactly
        // the pasted text.
        janela.txtNome[3]->clear();
        janela.txtNome[3]->paste();
        QCOMPARE(janela.txtNome[3]->text(), longo);
        janela.txtFone[0]->setText(longo);
        QCOMPARE(janela.txtFone[0]->text(), longo);
    }

    // Qt hands a mouse event that a widget ignores on to its parent, so the counts check that each
    // control keeps its own presses. The spies are not reset, and each later check builds on the
    // counts before it.
    void eventos_de_fundo()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        QSignalSpy janela_press(&janela, &frmVarnelo::MouseDown);
        QSignalSpy fra1_press(janela.fra1, &Quadro::MouseDown);
        QSignalSpy fra2_press(janela.fra2, &Quadro::MouseDown);
        QSignalSpy m_press(janela.M, &Rotulo::MouseDown);

        // A letter takes its own press, with the button, and keeps it from the frame.
        QTest::mouseClick(janela.M, Qt::RightButton);
        QCOMPARE(m_press.count(), 1);
        // The first argument of the signal is the button pressed.
        QCOMPARE(m_press.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
        QCOMPARE(fra1_press.count(), 0);
        QCOMPARE(janela_press.count(), 0);

        // The frames' and the window's own backgrounds.
        QTest::mouseClick(janela.fra1, Qt::LeftButton, {}, QPoint(300, 8));
        QCOMPARE(fra1_press.count(), 1);
        QTest::mouseClick(janela.fra2, Qt::LeftButton, {}, QPoint(300, 8));
        QCOMPARE(fra2_press.count(), 1);
        QTest::mouseClick(&janela, Qt::MiddleButton, {}, QPoint(380, 292));
        QCOMPARE(janela_press.count(), 1);
        QCOMPARE(janela_press.at(0).at(0).value<Qt::MouseButton>(), Qt::MiddleButton);
        // The press on the window must not have raised the counts of the frames.
        QCOMPARE(fra1_press.count(), 1);
        QCOMPARE(fra2_press.count(), 1);

        // A disabled frame's press is not the window's background.
        janela.Desabilita_Tudo();
        QTest::mouseClick(janela.M, Qt::LeftButton);
        QTest::mouseClick(janela.fra1, Qt::LeftButton, {}, QPoint(300, 8));
        // Each count is still the 1 from the earlier presses, so neither press on the disabled
        // controls was passed on.
        QCOMPARE(m_press.count(), 1);
        QCOMPARE(fra1_press.count(), 1);
        QCOMPARE(janela_press.count(), 1);
        // Nor is a disabled row the page frame's.
        QTest::mouseClick(janela.lblNome[2], Qt::LeftButton);
        // Desabilita_Tudo turns the rows off but leaves fra2 on, so the frame would be able to
        // take a press that slipped through.
        QCOMPARE(fra2_press.count(), 1);
        // An open panel's background keeps its presses to itself.
        janela.fraCampos4->show();
        QTest::mouseClick(janela.fraCampos4, Qt::LeftButton, {}, QPoint(400, 45));
        QCOMPARE(fra2_press.count(), 1);
        QCOMPARE(janela_press.count(), 1);
    }

    void movimentos()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        QSignalSpy janela_move(&janela, &frmVarnelo::MouseMove);
        QSignalSpy fra2_move(janela.fra2, &Quadro::MouseMove);
        QSignalSpy m_move(janela.M, &Rotulo::MouseMove);
        // Without mouse tracking Qt reports moves only while a button is held.
        QVERIFY(janela.hasMouseTracking());
        QVERIFY(janela.fra1->hasMouseTracking());
        QVERIFY(janela.fra2->hasMouseTracking());

        QTest::mouseMove(janela.M);
        // A move may be delivered later through the event loop, so the check is repeated until it
        // holds or times out.
        QTRY_VERIFY(m_move.count() > 0);
        QTest::mouseMove(janela.fra2, QPoint(300, 8));
        QTRY_VERIFY(fra2_move.count() > 0);
        // Moves over the letter are counted up to here, so that a move over the bare window can be
        // shown to add none.
        const qsizetype nas_letras = m_move.count();
        QTest::mouseMove(&janela, QPoint(380, 292));
        QTRY_VERIFY(janela_move.count() > 0);
        QCOMPARE(m_move.count(), nas_letras);
    }

    // One row for each way of reaching a page: opening the window, a letter, a step forward and
    // the jump to the last page.
    void falha_de_leitura_data()
    {
        QTest::addColumn<QString>("alvo"); // empty: the window's start
        QTest::addColumn<QString>("letra");
        QTest::addColumn<int>("pagina");

        QTest::newRow("ao abrir") << ""
                                  << "A" << 1;
        QTest::newRow("letra") << "R"
                               << "R" << 1;
        QTest::newRow("seta") << ">"
                              << "A" << 2;
        QTest::newRow("ultima") << ">>"
                                << "A" << 10;
    }

    void falha_de_leitura()
    {
        QFETCH(QString, alvo);
        QFETCH(QString, letra);
        QFETCH(int, pagina);

        Cena cena;
        // For the opening itself the page has to be unreadable before the window exists. In the
        // other rows that is done after opening, so that the failure comes from the press and not
        // from the start.
        if (alvo.isEmpty())
            Loja_Teste::Troca_Por_Pasta(letra.front(), pagina);
        // The handler a press on the target reaches, called as the press calls it: the end then
        // unwinds through the program's own frames only (the presses reach these handlers in navegacao).
        const int status = Executa_Ate_O_Fim(cena.loja.plataforma, [&] {
            frmVarnelo &janela = cena.Abre();
            if (alvo.isEmpty())
                return;
            Loja_Teste::Troca_Por_Pasta(letra.front(), pagina);
            if (alvo == u">")
                janela.Proximo_MouseDown(Qt::LeftButton);
            else if (alvo == u">>")
                janela.Ultimo_MouseDown(Qt::LeftButton);
            else
                janela.Letra_MouseDown(
                    int(std::find(Letras.begin(), Letras.end(), alvo.front()) - Letras.begin()),
                    Qt::LeftButton);
        });

        // A page that cannot be read ends the program with status 1, after a single error message.
        QCOMPARE(status, 1);
        // Checked before first(), which must not be called on an empty list.
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        const auto &mensagem = cena.loja.plataforma.mensagens.first();
        QCOMPARE(mensagem.icone, Plataforma::Icone::Erro);
        const QString caminho = Caminho_Relativo(letra.front(), pagina);
        QVERIFY2(mensagem.texto.contains(caminho), qPrintable(mensagem.texto));
        // The system's own words follow the path.
        const QString sistema = mensagem.texto.section(QStringLiteral("\r\n"), 1);
        // section() returns all that follows the first line break, or nothing if there is none, so
        // a message with the path alone fails here.
        QVERIFY2(!sistema.trimmed().isEmpty(), qPrintable(mensagem.texto));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_janela)
#include "tst_janela.moc"
