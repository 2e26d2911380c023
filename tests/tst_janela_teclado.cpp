// What the keyboard reaches once a panel is closed, what a save then writes,
// and the tooltips of disabled labels. Keys go to the window as the system delivers them,
// so they land wherever Qt has put the focus, hidden or not.

#include "frmvarnelo.h"
#include "janela_teste.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <map>

namespace
{

const Entradas Pagina_A1 = { Entrada { QStringLiteral("Ana"), QStringLiteral("111") },
    Entrada { QStringLiteral("Abel"), QStringLiteral("222") }, Entrada {}, Entrada {},
    Entrada { QStringLiteral("Alice"), QStringLiteral("555") } };

// Keys as the keyboard sends them to the window: Qt hands each to the window's focus.
void Tecla(frmVarnelo &janela, Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
{
    QTest::keyClick(janela.windowHandle(), tecla, modificadores);
}

void Escreve(frmVarnelo &janela, const QString &texto)
{
    for (char32_t c : texto.toUcs4())
        QTest::sendKeyEvent(
            QTest::Click, janela.windowHandle(), Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
}

// What a user who cannot see where the focus is might type: letters (which now pick a
// letter), a character outside Windows-1252, editing keys, a paste of a line break, and Tab
// between them unless `com_tab` is off (with a panel open, Tab rightly enters its boxes).
// Never Space or Return: they press the focused label, and may open a row.
void Digita_As_Cegas(frmVarnelo &janela, bool com_tab = true)
{
    QApplication::clipboard()->setText(QStringLiteral("9\r\nNome0=INTRUSA"));
    Escreve(janela, QStringLiteral("XYZ"));
    if (com_tab)
        Tecla(janela, Qt::Key_Tab);
    Escreve(janela, QStringLiteral("Ω#"));
    Tecla(janela, Qt::Key_Backspace);
    Tecla(janela, Qt::Key_Home);
    Tecla(janela, Qt::Key_Delete);
    Tecla(janela, Qt::Key_V, Qt::ControlModifier);
    if (com_tab)
        Tecla(janela, Qt::Key_Tab);
    Escreve(janela, QStringLiteral("99"));
}

// What the page on screen holds in its file, in the order of Caixas.
QStringList Caixas_Da_Pagina(const frmVarnelo &janela)
{
    Entradas entradas;
    if (Le_Pagina(janela.Letra_Atual(), janela.Pagina(), entradas))
        return { QStringLiteral("(unreadable)") };
    QStringList textos;
    for (const Entrada &entrada : entradas)
        textos << entrada.nome << entrada.telefone;
    return textos;
}

QStringList Caixas(const frmVarnelo &janela)
{
    QStringList textos;
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        textos << janela.txtNome[s]->text() << janela.txtFone[s]->text();
    return textos;
}

// Clicks into the box and types over what it holds, as a user does.
void Preenche(frmVarnelo &janela, QLineEdit *caixa, const QString &texto)
{
    QTest::mouseClick(caixa, Qt::LeftButton);
    QVERIFY(caixa->hasFocus());
    Tecla(janela, Qt::Key_A, Qt::ControlModifier);
    Tecla(janela, Qt::Key_Delete);
    Escreve(janela, texto);
}

int Painel_Aberto(const frmVarnelo &janela)
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        if (Visivel(janela.fraCampos[s]))
            return s;
    return -1;
}

// No box out of sight holds the focus.
void Confere_Foco(const frmVarnelo &janela)
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        for (const QLineEdit *caixa : { janela.txtNome[s], janela.txtFone[s] })
            if (caixa->hasFocus() || janela.focusWidget() == caixa)
                QVERIFY2(caixa->isVisibleTo(&janela), qPrintable(caixa->objectName()));
}

// Asks the label for its tooltip as the pointer resting on it would.
QString Dica(Rotulo *rotulo)
{
    const QPoint meio = rotulo->rect().center();
    QHelpEvent ajuda(QEvent::ToolTip, meio, rotulo->mapToGlobal(meio));
    QApplication::sendEvent(rotulo, &ajuda);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

Q_DECLARE_METATYPE(Entrada)

class tst_janela_teclado : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // A panel closes while one of its boxes has the focus; then keys are typed with no
    // panel open, and again after another row is opened but before its box is clicked.
    // Nothing typed then reaches any box, and the next save writes only the edit made.
    void teclas_sem_painel_data()
    {
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<bool>("caixa_nome"); // the box that had the focus: name or phone
        QTest::addColumn<Entrada>("fica_na_0"); // slot 0 after the panel closed

        const Entrada ana { QStringLiteral("Ana"), QStringLiteral("111") };
        QTest::newRow("Voltar, foco no telefone") << "voltar" << false << ana;
        QTest::newRow("Voltar, foco no nome") << "voltar" << true << ana;
        QTest::newRow("Salvar") << "salvar" << false
                                << Entrada { QStringLiteral("Ana"), QStringLiteral("1119") };
        QTest::newRow("Excluir") << "excluir" << true << Entrada {};
    }

    void teclas_sem_painel()
    {
        QFETCH(QString, fecha);
        QFETCH(bool, caixa_nome);
        QFETCH(Entrada, fica_na_0);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));

        Pressiona(janela.lblNome[0]);
        QLineEdit *caixa = caixa_nome ? janela.txtNome[0] : janela.txtFone[0];
        QTest::mouseClick(caixa, Qt::LeftButton);
        QVERIFY(caixa->hasFocus());
        if (fecha == u"voltar") {
            Escreve(janela, QStringLiteral("9"));
            Pressiona(janela.lblVoltar[Indice_Voltar[0]]);
        } else if (fecha == u"salvar") {
            QTest::mouseClick(janela.txtFone[0], Qt::LeftButton);
            Tecla(janela, Qt::Key_End);
            Escreve(janela, QStringLiteral("9"));
            Pressiona(janela.lblIncluir);
        } else {
            Pressiona(janela.lblExcluir);
        }
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 0);
        Entradas esperadas = Pagina_A1;
        esperadas[0] = fica_na_0;
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
        Confere_Foco(janela);

        // Keys with no panel open may change the page, never an entry: the boxes hold what
        // the page on screen holds in its file.
        Digita_As_Cegas(janela);
        QVERIFY(Painel_Aberto(janela) < 0);
        QCOMPARE(Caixas(janela), Caixas_Da_Pagina(janela));
        Confere_Foco(janela);
        Vai_Para(janela, u'A', 1);
        const QStringList antes = Caixas(janela);

        // Opening a row puts the caret at the end of its name: what is typed lands there, and
        // Escape puts it back as it was and gives the focus to the row again.
        Pressiona(janela.lblNome[1]);
        QVERIFY(Visivel(janela.fraCampos[1]));
        QCOMPARE(janela.focusWidget(), janela.txtNome[1]);
        QCOMPARE(janela.txtNome[1]->cursorPosition(), janela.txtNome[1]->text().size());
        Escreve(janela, QStringLiteral("XYZ"));
        QCOMPARE(janela.txtNome[1]->text(), QStringLiteral("AbelXYZ"));
        Tecla(janela, Qt::Key_Escape);
        QVERIFY(!Visivel(janela.fraCampos[1]));
        QCOMPARE(Caixas(janela), antes);
        QCOMPARE(janela.focusWidget(), janela.lblNome[1]);
        Confere_Foco(janela);

        Pressiona(janela.lblNome[1]);
        Tecla(janela, Qt::Key_Tab);
        QCOMPARE(janela.focusWidget(), janela.txtFone[1]);

        Preenche(janela, janela.txtNome[1], QStringLiteral("Alda"));
        Pressiona(janela.lblIncluir);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 0);
        esperadas[1].nome = QStringLiteral("Alda");
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
        Confere_Foco(janela);

        // The same once more after that save: keys after it change nothing the next save writes.
        Digita_As_Cegas(janela);
        QCOMPARE(Caixas(janela), Caixas_Da_Pagina(janela));
        Vai_Para(janela, u'A', 1);
        Pressiona(janela.lblNome[4]);
        Pressiona(janela.lblIncluir);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 0);
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
    }

    // The open panel's two boxes still take keys, also after a round of Tab through its
    // labels, where the letters typed press nothing.
    void teclas_no_painel_aberto()
    {
        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));

        Pressiona(janela.lblNome[4]);
        Preenche(janela, janela.txtNome[4], QStringLiteral("Alberto"));
        for (int vez = 0; vez < 7; ++vez) {
            Tecla(janela, Qt::Key_Tab);
            if (qobject_cast<Rotulo *>(janela.focusWidget()))
                Escreve(janela, QStringLiteral("bx"));
        }
        QCOMPARE(janela.focusWidget(), janela.txtNome[4]);
        QCOMPARE(janela.txtNome[4]->text(), QStringLiteral("Alberto"));
        QCOMPARE(janela.Letra_Atual(), QChar(u'A'));
        Tecla(janela, Qt::Key_Tab);
        QCOMPARE(janela.focusWidget(), janela.txtFone[4]);
        Tecla(janela, Qt::Key_A, Qt::ControlModifier);
        Escreve(janela, QStringLiteral("5050"));
        Pressiona(janela.lblIncluir);
        Entradas esperadas = Pagina_A1;
        esperadas[4] = { QStringLiteral("Alberto"), QStringLiteral("5050") };
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
    }

    // Tab and Shift+Tab go through what can be pressed, in reading order: the letter bar
    // once (on its current letter), the rows, the arrows the page allows, the commands. With
    // a row open: its name, its phone, its "Voltar...", then the commands enabled, round to
    // the name again. Each stop reads as something a press or typing acts on.
    void ordem_do_tab_data()
    {
        QTest::addColumn<QString>("onde");
        QTest::addColumn<int>("aberta"); // the row opened first, or -1
        QTest::addColumn<QStringList>("ordem");

        const QStringList linhas = { "lblNome(0)", "lblNome(1)", "lblNome(2)", "lblNome(3)", "lblNome(4)" };
        const QStringList comandos = { "lblPesquisar", "lblSobre", "lblSair" };
        QTest::newRow("A, página 1") << "A1" << -1
                                     << QStringList { "A" } + linhas + QStringList { "Proximo", "Ultimo" }
                + comandos;
        QTest::newRow("M, página 5") << "M5" << -1
                                     << QStringList { "M" } + linhas
                + QStringList { "Primeiro", "Anterior", "Proximo", "Ultimo" } + comandos;
        QTest::newRow("Y, página 10")
            << "Y10" << -1
            << QStringList { "YA" } + linhas + QStringList { "Primeiro", "Anterior" } + comandos;

        // The panels inside the page view (0, 3, 4) and on the window (1, 2).
        const QStringList edicao = { "lblIncluir", "lblExcluir", "lblSobre", "lblSair" };
        for (const int s : { 0, 1, 2, 4 }) {
            const QString linha = QString::number(s);
            QTest::addRow("M, página 5, linha %d aberta", s)
                << "M5" << s
                << QStringList { "txtFone(" + linha + ")",
                       QStringLiteral("lblVoltar(%1)").arg(Indice_Voltar[s]) }
                    + edicao + QStringList { "txtNome(" + linha + ")" };
        }
    }

    void ordem_do_tab()
    {
        QFETCH(QString, onde);
        QFETCH(int, aberta);
        QFETCH(QStringList, ordem);

        Cena cena;
        Loja_Teste::Grava(u'M', 5, { Entrada { QStringLiteral("Mara"), QStringLiteral("111") } });
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        Vai_Para(janela, onde.front(), onde.mid(1).toInt());
        janela.setFocus(Qt::OtherFocusReason);
        if (aberta >= 0) {
            for (int vez = 0; vez <= aberta + 1; ++vez)
                Tecla(janela, Qt::Key_Tab);
            Tecla(janela, Qt::Key_Space);
            QCOMPARE(Painel_Aberto(janela), aberta);
            QCOMPARE(janela.focusWidget(), janela.txtNome[aberta]);
        }

        const auto Confere_Parada = [&janela](const QString &nome) {
            QWidget *foco = janela.focusWidget();
            QCOMPARE(foco->objectName(), nome);
            QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(foco);
            QVERIFY(interface);
            QVERIFY(interface->state().focused);
            const QAccessible::Role papel = interface->role();
            QVERIFY2(
                papel == (qobject_cast<QLineEdit *>(foco) ? QAccessible::EditableText : QAccessible::Button),
                qPrintable(nome));
            QVERIFY2(!interface->text(QAccessible::Name).isEmpty(), qPrintable(nome));
        };
        for (int volta = 0; volta < 2; ++volta)
            for (const QString &nome : ordem) {
                Tecla(janela, Qt::Key_Tab);
                Confere_Parada(nome);
                if (QTest::currentTestFailed())
                    return;
                if (QTest::currentTestFailed())
                    return;
            }
        std::reverse(ordem.begin(), ordem.end());
        for (const QString &nome : ordem.mid(1) + ordem.mid(0, 1)) {
            Tecla(janela, Qt::Key_Tab, Qt::ShiftModifier);
            Confere_Parada(nome);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(Painel_Aberto(janela), aberta);
        QCOMPARE(Loja_Teste::Bytes(u'M', 5),
            Bytes_Pagina(5, { Entrada { QStringLiteral("Mara"), QStringLiteral("111") } }));
    }

    // Left, Right, Home and End along the bar, Space presses the letter, and Tab then
    // enters the bar on the letter now current.
    void barra_de_letras()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        janela.setFocus(Qt::OtherFocusReason);
        Tecla(janela, Qt::Key_Tab);
        QCOMPARE(janela.focusWidget(), janela.A);
        const std::pair<Qt::Key, Rotulo *> passos[] = { { Qt::Key_Left, janela.A },
            { Qt::Key_Right, janela.B }, { Qt::Key_Right, janela.C }, { Qt::Key_End, janela.YA },
            { Qt::Key_Right, janela.YA }, { Qt::Key_Left, janela.W }, { Qt::Key_Home, janela.A },
            { Qt::Key_End, janela.YA }, { Qt::Key_Left, janela.W }, { Qt::Key_Left, janela.Z } };
        for (const auto &[tecla, destino] : passos) {
            Tecla(janela, tecla);
            QCOMPARE(janela.focusWidget(), destino);
        }
        QCOMPARE(janela.Letra_Atual(), QChar(u'A')); // moving along the bar picks nothing
        Tecla(janela, Qt::Key_Space);
        QCOMPARE(janela.Letra_Atual(), QChar(u'Z'));
        QCOMPARE(janela.focusWidget(), janela.Z);
        Tecla(janela, Qt::Key_Tab);
        QCOMPARE(janela.focusWidget(), janela.lblNome[0]);
        Tecla(janela, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(janela.focusWidget(), janela.Z);

        // A letter picked by its key or the mouse moves the bar's stop there.
        Tecla(janela, Qt::Key_Tab);
        Escreve(janela, QStringLiteral("m"));
        QCOMPARE(janela.Letra_Atual(), QChar(u'M'));
        Tecla(janela, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(janela.focusWidget(), janela.M);
    }

    // Each key does what its label does, in the modes its label acts in, and nothing else.
    void teclas_de_comando_data()
    {
        QTest::addColumn<QString>("modo"); // "" viewing, "edição": row 1 open
        QTest::addColumn<QString>("origem");
        QTest::addColumn<QString>("teclas"); // a word per key
        QTest::addColumn<QString>("destino");
        QTest::addColumn<int>("mensagens");
        QTest::addColumn<int>("perguntas");

        QTest::newRow("letra m") << ""
                                 << "A3"
                                 << "m"
                                 << "M1" << 0 << 0;
        QTest::newRow("letra M") << ""
                                 << "A3"
                                 << "M"
                                 << "M1" << 0 << 0;
        QTest::newRow("é vai a E") << ""
                                   << "A1"
                                   << "é"
                                   << "E1" << 0 << 0;
        QTest::newRow("Ç vai a C") << ""
                                   << "A1"
                                   << "Ç"
                                   << "C1" << 0 << 0;
        QTest::newRow("y vai a Y") << ""
                                   << "A1"
                                   << "y"
                                   << "Y1" << 0 << 0;
        QTest::newRow("k não é letra") << ""
                                       << "A2"
                                       << "k"
                                       << "A2" << 0 << 0;
        QTest::newRow("ø não é letra") << ""
                                       << "A2"
                                       << "ø"
                                       << "A2" << 0 << 0;
        QTest::newRow("dígito") << ""
                                << "A2"
                                << "7"
                                << "A2" << 0 << 0;
        QTest::newRow("Ctrl+M não é letra") << ""
                                            << "A2"
                                            << "ctrl+m"
                                            << "A2" << 0 << 0;
        QTest::newRow("PgDn") << ""
                              << "A1"
                              << "pgdn pgdn"
                              << "A3" << 0 << 0;
        QTest::newRow("PgUp") << ""
                              << "C4"
                              << "pgup"
                              << "C3" << 0 << 0;
        QTest::newRow("PgUp na 1") << ""
                                   << "C1"
                                   << "pgup"
                                   << "C1" << 0 << 0;
        QTest::newRow("PgDn na 10") << ""
                                    << "C10"
                                    << "pgdn"
                                    << "C10" << 0 << 0;
        QTest::newRow("Ctrl+End") << ""
                                  << "B2"
                                  << "ctrl+end"
                                  << "B10" << 0 << 0;
        QTest::newRow("Ctrl+Home") << ""
                                   << "B7"
                                   << "ctrl+home"
                                   << "B1" << 0 << 0;
        QTest::newRow("Ctrl+F") << ""
                                << "A1"
                                << "ctrl+f"
                                << "A1" << 0 << 1;
        QTest::newRow("F1") << ""
                            << "A1"
                            << "f1"
                            << "A1" << 1 << 0;
        QTest::newRow("Escape sem painel") << ""
                                           << "A2"
                                           << "esc"
                                           << "A2" << 0 << 0;
        // While an entry is edited the letters go into its box and the page stays.
        QTest::newRow("edição: letra") << "edição"
                                       << "A2"
                                       << "m"
                                       << "A2" << 0 << 0;
        QTest::newRow("edição: PgDn") << "edição"
                                      << "A2"
                                      << "pgdn ctrl+end"
                                      << "A2" << 0 << 0;
        QTest::newRow("edição: Ctrl+F") << "edição"
                                        << "A2"
                                        << "ctrl+f"
                                        << "A2" << 0 << 0;
        QTest::newRow("edição: F1") << "edição"
                                    << "A2"
                                    << "f1"
                                    << "A2" << 1 << 0;
    }

    void teclas_de_comando()
    {
        QFETCH(QString, modo);
        QFETCH(QString, origem);
        QFETCH(QString, teclas);
        QFETCH(QString, destino);
        QFETCH(int, mensagens);
        QFETCH(int, perguntas);

        Cena cena;
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        Vai_Para(janela, origem.front(), origem.mid(1).toInt());
        if (modo == u"edição")
            Pressiona(janela.lblNome[1]);

        const std::map<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> nomes
            = { { "pgdn", { Qt::Key_PageDown, Qt::NoModifier } },
                  { "pgup", { Qt::Key_PageUp, Qt::NoModifier } },
                  { "ctrl+end", { Qt::Key_End, Qt::ControlModifier } },
                  { "ctrl+home", { Qt::Key_Home, Qt::ControlModifier } },
                  { "ctrl+f", { Qt::Key_F, Qt::ControlModifier } },
                  { "ctrl+m", { Qt::Key_M, Qt::ControlModifier } }, { "f1", { Qt::Key_F1, Qt::NoModifier } },
                  { "esc", { Qt::Key_Escape, Qt::NoModifier } } };
        for (const QString &tecla : teclas.split(u' ')) {
            if (const auto achada = nomes.find(tecla); achada != nomes.end())
                Tecla(janela, achada->second.first, achada->second.second);
            else
                Escreve(janela, tecla);
        }

        QCOMPARE(QStringLiteral("%1%2").arg(janela.Letra_Atual()).arg(janela.Pagina()), destino);
        QCOMPARE(janela.lblPagina->text(), destino.mid(1));
        QCOMPARE(cena.loja.plataforma.mensagens.size(), mensagens);
        QCOMPARE(cena.loja.plataforma.perguntas.size(), perguntas);
        QCOMPARE(Visivel(janela.fraCampos[1]), modo == u"edição");
        if (modo == u"edição")
            QVERIFY(!janela.txtNome[1]->text().isEmpty() || teclas != u"m");
        else
            QCOMPARE(Caixas(janela), Caixas_Da_Pagina(janela));
    }

    // A whole edit without the mouse: Tab to a row, Space opens it with the caret in the
    // name, Tab to the phone, Return saves and the row has the focus again; Return opens it
    // again and Escape cancels. What the mouse does is unchanged.
    void edicao_pelo_teclado()
    {
        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        janela.setFocus(Qt::OtherFocusReason);
        for (int vez = 0; vez < 3; ++vez)
            Tecla(janela, Qt::Key_Tab);
        QCOMPARE(janela.focusWidget(), janela.lblNome[1]);
        Tecla(janela, Qt::Key_Space);
        QVERIFY(Visivel(janela.fraCampos[1]));
        QCOMPARE(janela.focusWidget(), janela.txtNome[1]);
        Escreve(janela, QStringLiteral(" Lima"));
        Tecla(janela, Qt::Key_Tab);
        QCOMPARE(janela.focusWidget(), janela.txtFone[1]);
        Tecla(janela, Qt::Key_End);
        Escreve(janela, QStringLiteral("-3"));
        Tecla(janela, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(janela.focusWidget(), janela.txtNome[1]);
        Tecla(janela, Qt::Key_Return);
        Entradas esperadas = Pagina_A1;
        esperadas[1] = { QStringLiteral("Abel Lima"), QStringLiteral("222-3") };
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
        QVERIFY(!Visivel(janela.fraCampos[1]));
        QCOMPARE(janela.focusWidget(), janela.lblNome[1]);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 0);

        // A refused save leaves the panel open, the caret where it was.
        Tecla(janela, Qt::Key_Return);
        QVERIFY(Visivel(janela.fraCampos[1]));
        Tecla(janela, Qt::Key_Home);
        Escreve(janela, QStringLiteral("B"));
        Tecla(janela, Qt::Key_Return);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        QVERIFY(Visivel(janela.fraCampos[1]));
        Tecla(janela, Qt::Key_Escape);
        QVERIFY(!Visivel(janela.fraCampos[1]));
        QCOMPARE(janela.txtNome[1]->text(), QStringLiteral("Abel Lima"));
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
        QCOMPARE(janela.focusWidget(), janela.lblNome[1]);

        // Tab to "Voltar..." and Return there cancels: Return saves only from a box.
        Tecla(janela, Qt::Key_Space);
        Escreve(janela, QStringLiteral("XYZ"));
        Tecla(janela, Qt::Key_Tab);
        Tecla(janela, Qt::Key_Tab);
        QCOMPARE(janela.focusWidget(), janela.lblVoltar[Indice_Voltar[1]]);
        Tecla(janela, Qt::Key_Return);
        QVERIFY(!Visivel(janela.fraCampos[1]));
        QCOMPARE(janela.txtNome[1]->text(), QStringLiteral("Abel Lima"));
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
        QCOMPARE(janela.focusWidget(), janela.lblNome[1]);

        // Escape from a label cancels too, and "Sobre" pressed from the keyboard leaves the
        // panel open with the focus where it was.
        Tecla(janela, Qt::Key_Space);
        Escreve(janela, QStringLiteral("XYZ"));
        Tecla(janela, Qt::Key_Tab, Qt::ShiftModifier);
        Tecla(janela, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(janela.focusWidget(), janela.lblSobre);
        Tecla(janela, Qt::Key_Space);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 2);
        QVERIFY(Visivel(janela.fraCampos[1]));
        QCOMPARE(janela.focusWidget(), janela.lblSobre);
        Tecla(janela, Qt::Key_Escape);
        QVERIFY(!Visivel(janela.fraCampos[1]));
        QCOMPARE(janela.txtNome[1]->text(), QStringLiteral("Abel Lima"));
        QCOMPARE(janela.focusWidget(), janela.lblNome[1]);

        // Delete by the keyboard alone: Tab on from the phone reaches "Excluir", Space presses
        // it, whatever was typed; the focus is back on the row after.
        Tecla(janela, Qt::Key_Space);
        Escreve(janela, QStringLiteral("XYZ"));
        for (int vez = 0; vez < 4; ++vez)
            Tecla(janela, Qt::Key_Tab);
        QCOMPARE(janela.focusWidget(), janela.lblExcluir);
        Tecla(janela, Qt::Key_Space);
        esperadas[1] = {};
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
        QVERIFY(!Visivel(janela.fraCampos[1]));
        QVERIFY(!janela.lblExcluir->isEnabled());
        QCOMPARE(janela.focusWidget(), janela.lblNome[1]);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 2);
    }

    // The focus is drawn once the keyboard is used, and not after a mouse press: a mouse
    // user sees the window as it always was.
    void foco_visivel_so_pelo_teclado()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        const QImage sem_foco = janela.lblPesquisar->grab().toImage();
        janela.lblPesquisar->setFocus(Qt::OtherFocusReason);
        QCOMPARE(janela.lblPesquisar->grab().toImage(), sem_foco);
        Tecla(janela, Qt::Key_Tab);
        Tecla(janela, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(janela.focusWidget(), janela.lblPesquisar);
        const QImage com_foco = janela.lblPesquisar->grab().toImage();
        QVERIFY(com_foco != sem_foco);
        QCOMPARE(com_foco.size(), sem_foco.size());
        QTest::mouseClick(janela.fra2, Qt::LeftButton, {}, QPoint(300, 200));
        QCOMPARE(janela.focusWidget(), janela.lblPesquisar);
        QCOMPARE(janela.lblPesquisar->grab().toImage(), sem_foco);
    }

    // Closing the window is "Sair", also while an entry is edited; not while "Sair" is greyed.
    void fechar_e_sair_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("status");
        QTest::newRow("visualização") << "" << 0;
        QTest::newRow("edição") << "edição" << 0;
        QTest::newRow("ocupada") << "ocupada" << Nao_Encerrou;
    }

    void fechar_e_sair()
    {
        QFETCH(QString, modo);
        QFETCH(int, status);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        if (modo == u"edição") {
            Pressiona(janela.lblNome[0]);
            janela.txtNome[0]->setText(QStringLiteral("Ana Maria"));
        } else if (modo == u"ocupada") {
            janela.Desabilita_Tudo2();
        }
        QCOMPARE(
            Executa_Ate_Encerrar(cena.loja.plataforma, [&] { Tecla(janela, Qt::Key_F4, Qt::AltModifier); }),
            status);
        QCOMPARE(Executa_Ate_Encerrar(cena.loja.plataforma, [&] { janela.close(); }), status);
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, Pagina_A1));
        QVERIFY(janela.isVisible());
    }

    // A disabled label shows no tooltip; once enabled it shows its own again.
    void dica_de_rotulo_data()
    {
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<QString>("antes"); // what is done first
        QTest::addColumn<QString>("dica"); // empty: none

        QTest::newRow("<< na página 1") << "Primeiro"
                                        << ""
                                        << "";
        QTest::newRow("< na página 1") << "Anterior"
                                       << ""
                                       << "";
        QTest::newRow("<< na página 2") << "Primeiro"
                                        << ">"
                                        << "Primeira página";
        QTest::newRow(">> na página 10") << "Ultimo"
                                         << ">>"
                                         << "";
        QTest::newRow("> na página 1") << "Proximo"
                                       << ""
                                       << "Próxima página";
        QTest::newRow("linha durante a edição") << "lblNome(3)"
                                                << "editar"
                                                << "";
        QTest::newRow("linha após Voltar") << "lblNome(3)"
                                           << "editar e voltar"
                                           << "Clique para editar...";
        QTest::newRow("linha em visualização") << "lblNome(3)"
                                               << ""
                                               << "Clique para editar...";
    }

    void dica_de_rotulo()
    {
        QFETCH(QString, rotulo);
        QFETCH(QString, antes);
        QFETCH(QString, dica);

        QToolTip::hideText();
        // Qt hides a tooltip on a timer of its own: wait for it, however slowly it comes.
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 30000);
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        if (antes == u">")
            Pressiona(janela.Proximo);
        else if (antes == u">>")
            Pressiona(janela.Ultimo);
        else if (antes.startsWith(u"editar"))
            Pressiona(janela.lblNome[0]);
        if (antes == u"editar e voltar")
            Pressiona(janela.lblVoltar[Indice_Voltar[0]]);

        auto *alvo = janela.findChild<Rotulo *>(rotulo);
        QVERIFY(alvo);
        QCOMPARE(Dica(alvo), dica);
    }

    // A label disabled while its tooltip shows takes the tooltip away.
    void dica_some_ao_desabilitar()
    {
        QToolTip::hideText();
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 30000);
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        // Shown far longer than the wait below, so that only the label can take it away; and
        // the row opened without a mouse press, which would hide any tooltip by itself.
        janela.lblNome[3]->setToolTipDuration(3600 * 1000);
        QCOMPARE(Dica(janela.lblNome[3]), QStringLiteral("Clique para editar..."));
        janela.lblNome[0]->Aciona();
        QVERIFY(!janela.lblNome[3]->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 30000);
    }
};

QTEST_MAIN(tst_janela_teclado)
#include "tst_janela_teclado.moc"
