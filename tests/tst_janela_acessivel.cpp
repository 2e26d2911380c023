// The window as assistive tools read it through Qt's accessibility interfaces: names, roles,
// descriptions, which labels offer the press action and what it does, the current letter
// and a search hit's row. What the bridge is told of changes needs a bridge: the X11 suite.

#include "acessibilidade.h"
#include "frmsplash.h"
#include "frmvarnelo.h"
#include "janela_teste.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QTest>

namespace
{

// Qt keeps the interface in its own cache and owns it, so callers must not delete it. A missing
// interface ends the run, and the result can be used without a null check.
QAccessibleInterface *Interface(QObject *objeto)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(objeto);
    if (!interface)
        qFatal("no accessibility interface for %s", qPrintable(objeto->objectName()));
    return interface;
}

QObject *Controle(frmVarnelo &janela, const QString &nome)
{
    // findChild looks at descendants only, so the window has to be recognised by its own name
    // first.
    if (nome == janela.objectName())
        return &janela;
    QObject *controle = janela.findChild<QObject *>(nome);
    if (!controle)
        qFatal("no control %s", qPrintable(nome));
    return controle;
}

bool Oferece_Pressionar(QObject *objeto)
{
    // An object with no actions may have no action interface at all; that counts as not offering
    // the press.
    QAccessibleActionInterface *acoes = Interface(objeto)->actionInterface();
    return acoes && acoes->actionNames().contains(QAccessibleActionInterface::pressAction());
}

// Asks for the press as the bridge does, and returns when the bridge would have its answer.
void Pede_Pressionar(QObject *objeto)
{
    // The request alone does not change the window: the label acts on a later turn of the event
    // loop, so a caller has to let the loop run before looking for the effect. Without an action
    // interface nothing is asked.
    QAccessibleActionInterface *acoes = Interface(objeto)->actionInterface();
    if (acoes)
        acoes->doAction(QAccessibleActionInterface::pressAction());
}

// The pressable labels of the letter bar, in its order.
QStringList Letras_Da_Barra()
{
    // Object names, not captions: the labels for X and Y are called XA and YA. There are 25 of
    // them, with no K, and W stands after Z.
    return { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
        "U", "V", "XA", "Z", "W", "YA" };
}

// What the window shows of its state: caption, page, open panel, boxes and questions seen.
QString Estado(const frmVarnelo &janela, const Plataforma_Teste &plataforma)
{
    QString painel = QStringLiteral("-");
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        if (Visivel(janela.fraCampos[s]))
            painel = QString::number(s);
    return QStringLiteral("%1 p%2 painel %3 m%4 q%5")
        .arg(janela.fra2->Titulo())
        .arg(janela.Pagina())
        .arg(painel)
        .arg(plataforma.mensagens.size())
        .arg(plataforma.perguntas.size());
}

} // namespace

class tst_janela_acessivel : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row too, so a window that outlives its Cena is reported in the row that
    // left it.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // What the bridge reads of each kind of control in viewing mode on page 1 of "A".
    void o_que_a_ponte_le_data()
    {
        QTest::addColumn<QString>("objeto");
        QTest::addColumn<QAccessible::Role>("papel");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("descricao");

        const auto Botao = QAccessible::Button;
        const auto Texto = QAccessible::StaticText;
        QTest::newRow("janela") << "frmVarnelo" << QAccessible::Window << "Varnelo"
                                << "";
        QTest::newRow("barra de letras") << "fra1" << QAccessible::Grouping << "Selecione a letra:"
                                         << "";
        // The page is read once by what it is, its caption "A:" aside.
        QTest::newRow("página") << "fra2" << QAccessible::Grouping << "Letra A, página 1"
                                << "";
        // Each letter with its place in the bar; the current one said to be chosen.
        QTest::newRow("letra A") << "A" << Botao << "A"
                                 << "1 de 25, selecionada";
        QTest::newRow("letra M") << "M" << Botao << "M"
                                 << "12 de 25";
        QTest::newRow("letra Y") << "YA" << Botao << "Y"
                                 << "25 de 25";
        // The arrows by what they do, and not once more by their tooltips.
        QTest::newRow("seta <<") << "Primeiro" << Botao << "Primeira página"
                                 << "";
        QTest::newRow("seta <") << "Anterior" << Botao << "Página anterior"
                                << "";
        QTest::newRow("seta >") << "Proximo" << Botao << "Próxima página"
                                << "";
        QTest::newRow("seta >>") << "Ultimo" << Botao << "Última página"
                                 << "";
        // A row reads as what it holds, with its place in the page and the keys that open it.
        QTest::newRow("linha 0") << "lblNome(0)" << Botao << "Nome: Ana, Fone: 111"
                                 << "1 de 5. Espaço ou Enter para editar";
        QTest::newRow("linha 1, só o nome") << "lblNome(1)" << Botao << "Nome: Abel, Fone: vazio"
                                            << "2 de 5. Espaço ou Enter para editar";
        QTest::newRow("linha 2, vazia") << "lblNome(2)" << Botao << "Linha vazia"
                                        << "3 de 5. Espaço ou Enter para editar";
        QTest::newRow("nome da linha 0") << "lblMostraNome(0)" << Texto << "Ana"
                                         << "";
        QTest::newRow("Fone: da linha 4") << "lblTelefone(4)" << Texto << "Fone:"
                                          << "";
        QTest::newRow("Nome: do painel 3") << "lblNome(8)" << Texto << "Nome:"
                                           << "";
        QTest::newRow("Voltar do painel 0") << "lblVoltar(10)" << Botao << "Voltar..."
                                            << "";
        QTest::newRow("Pesquisar") << "lblPesquisar" << Botao << "Pesquisar"
                                   << "";
        QTest::newRow("Salvar") << "lblIncluir" << Botao << "Salvar"
                                << "";
        QTest::newRow("Sair") << "lblSair" << Botao << "Sair"
                              << "";
        QTest::newRow("status") << "lblCopyright" << Texto << ".:: Varnelo"
                                << "";
        QTest::newRow("número da página") << "lblPagina" << Texto << "1"
                                          << "";
        QTest::newRow("caixa do nome 3") << "txtNome(3)" << QAccessible::EditableText << "Nome"
                                         << "";
        QTest::newRow("caixa do fone 0") << "txtFone(0)" << QAccessible::EditableText << "Fone"
                                         << "";
    }

    void o_que_a_ponte_le()
    {
        QFETCH(QString, objeto);
        QFETCH(QAccessible::Role, papel);
        QFETCH(QString, nome);
        QFETCH(QString, descricao);

        Cena cena;
        // Fills rows 0 and 1 and leaves the others blank, which gives the three wordings of a row.
        // It must come before Abre, because page 1 of A is read on opening.
        Loja_Teste::Grava(u'A', 1,
            { Entrada { QStringLiteral("Ana"), QStringLiteral("111") },
                Entrada { QStringLiteral("Abel"), {} } });
        frmVarnelo &janela = cena.Abre();
        QAccessibleInterface *interface = Interface(Controle(janela, objeto));
        QCOMPARE(interface->role(), papel);
        QCOMPARE(interface->text(QAccessible::Name), nome);
        QCOMPARE(interface->text(QAccessible::Description), descricao);
    }

    void splash_se_chama_varnelo()
    {
        // Needs no Cena: the splash window is built on the stack and asked for its name without
        // being shown.
        frmSplash splash;
        QCOMPARE(Interface(&splash)->text(QAccessible::Name), QStringLiteral("Varnelo"));
    }

    // Which labels offer the press action in each mode: exactly those a press acts on.
    void quem_oferece_pressionar_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QStringList>("com_acao");

        // The five rows are offered on every page in viewing mode, blank ones included. While one
        // row is edited none of them is.
        const QStringList linhas = { "lblNome(0)", "lblNome(1)", "lblNome(2)", "lblNome(3)", "lblNome(4)" };
        QTest::newRow("página 1") << ""
                                  << Letras_Da_Barra() + QStringList { "Proximo", "Ultimo" } + linhas
                + QStringList { "lblPesquisar", "lblSobre", "lblSair" };
        // Four steps forward from page 1 lead to page 5, where all four arrows can be pressed.
        QTest::newRow("página 5") << ">>>>"
                                  << Letras_Da_Barra()
                + QStringList { "Primeiro", "Anterior", "Proximo", "Ultimo" } + linhas
                + QStringList { "lblPesquisar", "lblSobre", "lblSair" };
        QTest::newRow("página 10") << ">>"
                                   << Letras_Da_Barra() + QStringList { "Primeiro", "Anterior" } + linhas
                + QStringList { "lblPesquisar", "lblSobre", "lblSair" };
        // While a row is edited the letters, arrows, rows and search drop out. Saving and deleting
        // come in, together with the Voltar of the panel that is open; those of the closed panels
        // must not be offered.
        QTest::newRow("edição da linha 0")
            << "editar 0"
            << QStringList { "lblVoltar(10)", "lblIncluir", "lblExcluir", "lblSobre", "lblSair" };
        QTest::newRow("edição da linha 3")
            << "editar 3"
            << QStringList { "lblVoltar(3)", "lblIncluir", "lblExcluir", "lblSobre", "lblSair" };
    }

    void quem_oferece_pressionar()
    {
        QFETCH(QString, preparo);
        QFETCH(QStringList, com_acao);

        Cena cena;
        frmVarnelo &janela = cena.Abre();
        // The exact ">>" is tested before the prefix, since it stands for one press of Ultimo and
        // not for two steps. Other strings of ">" count one step per character. For "editar 3" the
        // last character is the row.
        if (preparo == u">>")
            janela.Ultimo->Aciona();
        else if (preparo.startsWith(u'>'))
            for (int vez = 0; vez < preparo.size(); ++vez)
                janela.Proximo->Aciona();
        else if (preparo.startsWith(u"editar "))
            janela.lblNome[preparo.back().digitValue()]->Aciona();

        // Gathers the labels that really offer the press from the whole window, so one that offers
        // it by mistake fails the test as surely as one that is missing. Both lists are sorted
        // because the order of the search does not matter.
        QStringList oferecem;
        for (Rotulo *rotulo : janela.findChildren<Rotulo *>())
            if (Oferece_Pressionar(rotulo))
                oferecem << rotulo->objectName();
        oferecem.sort();
        com_acao.sort();
        QCOMPARE(oferecem, com_acao);
    }

    // The action does what a left press does, after the bridge has had its answer.
    void pressionar_pela_ponte_data()
    {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<QString>("objeto");
        QTest::addColumn<QString>("depois");

        QTest::newRow("letra C") << ""
                                 << "C"
                                 << "C: p1 painel - m0 q0";
        QTest::newRow("letra Y") << ""
                                 << "YA"
                                 << "Y: p1 painel - m0 q0";
        QTest::newRow("seta >") << ""
                                << "Proximo"
                                << "A: p2 painel - m0 q0";
        // Primeiro is disabled on page 1, so the window is taken to page 2 first.
        QTest::newRow("seta <<") << "Proximo"
                                 << "Primeiro"
                                 << "A: p1 painel - m0 q0";
        QTest::newRow("linha 3") << ""
                                 << "lblNome(3)"
                                 << "A: p1 painel 3 m0 q0";
        // The number of a Voltar label is not that of its row: the panel of row 2 closes with
        // lblVoltar(1), and that of row 0 with lblVoltar(10).
        QTest::newRow("Voltar") << "lblNome(2)"
                                << "lblVoltar(1)"
                                << "A: p1 painel - m0 q0";
        QTest::newRow("Sobre") << ""
                               << "lblSobre"
                               << "A: p1 painel - m1 q0";
        // No answer has been queued for the question, so the search ends without moving the page
        // and without a message box.
        QTest::newRow("Pesquisar") << ""
                                   << "lblPesquisar"
                                   << "A: p1 painel - m0 q1";
        // "Bia" under A: the message box the refused save opens.
        QTest::newRow("Salvar recusado") << "lblNome(0)"
                                         << "lblIncluir"
                                         << "A: p1 painel 0 m1 q0";
    }

    void pressionar_pela_ponte()
    {
        QFETCH(QString, preparo);
        QFETCH(QString, objeto);
        QFETCH(QString, depois);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, { Entrada { QStringLiteral("Bia"), QStringLiteral("111") } });
        frmVarnelo &janela = cena.Abre();
        if (!preparo.isEmpty())
            static_cast<Rotulo *>(Controle(janela, preparo))->Aciona();
        // Taken after the preparation and before the request, since the preparation may itself
        // open a panel or change the page.
        const QString antes = Estado(janela, cena.loja.plataforma);

        QObject *alvo = Controle(janela, objeto);
        QVERIFY(Oferece_Pressionar(alvo));
        Pede_Pressionar(alvo);
        // Had the press run inside doAction, the state would have changed by now. A label that
        // opens a message box would then keep the caller waiting for as long as the box is open.
        QCOMPARE(Estado(janela, cena.loja.plataforma), antes);
        // Looks again until the state matches, so the thirty seconds are a ceiling for slow
        // machines and not a delay.
        QTRY_COMPARE_WITH_TIMEOUT(Estado(janela, cena.loja.plataforma), depois, 30000);
        // Once, not again on a later turn of the loop.
        QCoreApplication::processEvents();
        QCOMPARE(Estado(janela, cena.loja.plataforma), depois);
    }

    // A label that cannot be pressed ignores the action, also one it took while it could.
    void pressionar_indisponivel_data()
    {
        QTest::addColumn<QString>("objeto");
        // Left empty, the label is out of reach from the start. Otherwise it can be pressed when
        // asked, and the label named here takes that away before the request is carried out.
        QTest::addColumn<QString>("entre"); // pressed right after the request, before it runs

        QTest::newRow("<< na página 1") << "Primeiro"
                                        << "";
        QTest::newRow("Salvar sem edição") << "lblIncluir"
                                           << "";
        QTest::newRow("Voltar oculto") << "lblVoltar(2)"
                                       << "";
        // Opening row 1 turns the letters off. The waiting press on C must then be dropped,
        // leaving page 1 of A with panel 1 open and not page 1 of C.
        QTest::newRow("letra, e uma linha aberta antes") << "C"
                                                         << "lblNome(1)";
        // Here the waiting press is on another row. It must not open panel 4 on top of, or in
        // place of, panel 1.
        QTest::newRow("linha, e outra aberta antes") << "lblNome(4)"
                                                     << "lblNome(1)";
    }

    void pressionar_indisponivel()
    {
        QFETCH(QString, objeto);
        QFETCH(QString, entre);

        Cena cena;
        frmVarnelo &janela = cena.Abre();
        QObject *alvo = Controle(janela, objeto);
        // Confirms which of the two cases this is: on offer when there is a label to press in
        // between, not on offer when there is none.
        QCOMPARE(Oferece_Pressionar(alvo), !entre.isEmpty());
        const QString antes = Estado(janela, cena.loja.plataforma);
        // Asked for directly: a bridge may hold an older list of actions.
        Interface(alvo)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QString esperado = antes;
        if (!entre.isEmpty()) {
            // Aciona acts at once, so this press overtakes the request that is still waiting in
            // the event loop.
            static_cast<Rotulo *>(Controle(janela, entre))->Aciona();
            esperado = Estado(janela, cena.loja.plataforma);
            // Makes sure that the press in between did something; otherwise the final comparison
            // would pass without having tested a change of mode.
            QVERIFY(esperado != antes);
        }
        // Gives the event loop a chance to carry out the waiting request, so that an effect it
        // should not have would show in the state compared next.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(Estado(janela, cena.loja.plataforma), esperado);
        QVERIFY(!Oferece_Pressionar(alvo));
    }

    // The current letter reads as the checked one of the bar, and the page frame by its letter.
    void letra_atual_data()
    {
        QTest::addColumn<QStringList>("pressionadas");
        // The object name of the checked label, while the next column holds the caption of fra2:
        // for Y these are "YA" and "Y:".
        QTest::addColumn<QString>("atual");
        QTest::addColumn<QString>("legenda");

        QTest::newRow("ao abrir") << QStringList {} << "A"
                                  << "A:";
        QTest::newRow("C") << QStringList { "C" } << "C"
                           << "C:";
        QTest::newRow("M e depois Y") << QStringList { "M", "YA" } << "YA"
                                      << "Y:";
        // Turning a page stays within the letter, so D remains the checked one on page 2.
        QTest::newRow("D, e uma seta") << QStringList { "D", "Proximo" } << "D"
                                       << "D:";
    }

    void letra_atual()
    {
        QFETCH(QStringList, pressionadas);
        QFETCH(QString, atual);
        QFETCH(QString, legenda);

        Cena cena;
        frmVarnelo &janela = cena.Abre();
        for (const QString &nome : pressionadas)
            static_cast<Rotulo *>(Controle(janela, nome))->Aciona();
        QCOMPARE(janela.fra2->Titulo(), legenda);
        QCOMPARE(Interface(janela.fra2)->text(QAccessible::Name),
            QStringLiteral("Letra %1, página %2").arg(legenda.front()).arg(janela.Pagina()));
        int posicao = 0;
        for (const QString &letra : Letras_Da_Barra()) {
            QAccessibleInterface *interface = Interface(Controle(janela, letra));
            const QAccessible::State estado = interface->state();
            QVERIFY2(estado.checkable, qPrintable(letra));
            QCOMPARE(bool(estado.checked), letra == atual);
            QCOMPARE(bool(estado.selected), letra == atual);
            QCOMPARE(interface->text(QAccessible::Description),
                QStringLiteral("%1 de 25").arg(++posicao)
                    + (letra == atual ? QStringLiteral(", selecionada") : QString()));
        }
        // Only the letters are one of a set.
        QVERIFY(!Interface(janela.Proximo)->state().checkable);
        QVERIFY(!Interface(janela.lblNome[0])->state().checkable);
    }

    // The row a search framed reads as selected and found until the frame goes.
    void linha_achada()
    {
        Cena cena;
        Loja_Teste::Grava(
            u'M', 3, { Entrada {}, Entrada {}, Entrada { QStringLiteral("Marta"), QStringLiteral("333") } });
        frmVarnelo &janela = cena.Abre();
        cena.loja.plataforma.respostas.enqueue(QStringLiteral("marta"));
        janela.lblPesquisar->Aciona();
        QCOMPARE(janela.fra2->Titulo(), QStringLiteral("M:"));
        QCOMPARE(janela.Pagina(), 3);
        for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
            QCOMPARE(bool(Interface(janela.lblNome[s])->state().selected), s == 2);
            QCOMPARE(Interface(janela.lblNome[s])->text(QAccessible::Description),
                (s == 2 ? QStringLiteral("Encontrado. ") : QString())
                    + QStringLiteral("%1 de 5. Espaço ou Enter para editar").arg(s + 1));
        }

        QVERIFY(QMetaObject::invokeMethod(janela.Tmr_Mostra_Label, "timeout", Qt::DirectConnection));
        for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
            QVERIFY(!Interface(janela.lblNome[s])->state().selected);
            QCOMPARE(Interface(janela.lblNome[s])->text(QAccessible::Description),
                QStringLiteral("%1 de 5. Espaço ou Enter para editar").arg(s + 1));
        }
    }

    // The texts a row shows and the page indicator are captions of their row and of the page,
    // so that entering the page reads the page and the row, not every loose text in it; the
    // rows and the arrows are no one's caption.
    void legendas()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        const auto legenda_de = [](QObject *objeto) -> QObject * {
            const auto relacoes = Interface(objeto)->relations(QAccessible::Labelled);
            return relacoes.size() == 1 ? relacoes.front().first->object() : nullptr;
        };
        for (int s = 0; s < 5; ++s) {
            for (QObject *dentro :
                { janela.lblMostraNome[s], janela.lblTelefone[s], janela.lblMostraTelefone[s] })
                QCOMPARE(legenda_de(dentro), static_cast<QObject *>(janela.lblNome[s]));
            QVERIFY(Interface(janela.lblNome[s])->relations().isEmpty());
        }
        for (QObject *indicador : { janela.lblPag, janela.lblPagina, janela.lblTot })
            QCOMPARE(legenda_de(indicador), static_cast<QObject *>(janela.fra2));
        for (QObject *seta : { janela.Primeiro, janela.Proximo })
            QVERIFY(Interface(seta)->relations().isEmpty());
    }

    // What a screen reader is told as the keyboard goes (the events themselves need a
    // bridge: the X11 suite): the rows' names after a page change, the page or the hit in the
    // notification's text, and where the focus is after a search.
    void o_que_se_anuncia()
    {
        Cena cena;
        Loja_Teste::Grava(
            u'M', 3, { Entrada {}, Entrada {}, Entrada { QStringLiteral("Marta"), QStringLiteral("333") } });
        frmVarnelo &janela = cena.Abre();
        // The keys and the focus checks below depend on the window being the active one, so the
        // test waits for that before sending anything.
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        const auto *anuncio = janela.findChild<Anuncio *>(QStringLiteral("anuncio"));
        QVERIFY(anuncio);
        QCOMPARE(Interface(const_cast<Anuncio *>(anuncio))->role(), QAccessible::Notification);
        QCOMPARE(anuncio->Texto(), QString()); // nothing said at the start
        // Asks the interface anew at every call, so it returns the current announcement. The
        // const_cast is there because Interface takes a plain QObject pointer.
        const auto diz = [&] { return Interface(const_cast<Anuncio *>(anuncio))->text(QAccessible::Name); };

        // The event carries the text "m" as well as the key code, as a real keystroke does; the
        // lower-case letter must still lead to M.
        QTest::sendKeyEvent(
            QTest::Click, janela.windowHandle(), Qt::Key_M, QStringLiteral("m"), Qt::NoModifier);
        QCOMPARE(diz(), QStringLiteral("Letra M, página 1"));
        // Two steps from page 1 to page 3, with the announcement following the page last shown.
        QTest::keyClick(janela.windowHandle(), Qt::Key_PageDown);
        QTest::keyClick(janela.windowHandle(), Qt::Key_PageDown);
        QCOMPARE(diz(), QStringLiteral("Letra M, página 3"));
        QCOMPARE(
            Interface(janela.lblNome[2])->text(QAccessible::Name), QStringLiteral("Nome: Marta, Fone: 333"));
        QTest::keyClick(janela.windowHandle(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(diz(), QStringLiteral("Letra M, página 10"));
        // Page 10 has no entry in this row, so the name read out must have changed along with the
        // page and not still be Marta's.
        QCOMPARE(Interface(janela.lblNome[2])->text(QAccessible::Name), QStringLiteral("Linha vazia"));

        // A hit: the row found takes the focus, and is announced with its letter and page.
        janela.lblPesquisar->setFocus(Qt::TabFocusReason);
        // Queued before Ctrl+F for the same reason as with the label: the question is asked while
        // the key is handled.
        cena.loja.plataforma.respostas.enqueue(QStringLiteral("marta"));
        QTest::keyClick(janela.windowHandle(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(janela.focusWidget(), janela.lblNome[2]);
        QCOMPARE(diz(), QStringLiteral("Encontrado na letra M, página 3. Nome: Marta, Fone: 333"));

        // A miss: back where it was, the focus on the label it was on.
        QTest::keyClick(janela.windowHandle(), Qt::Key_PageUp);
        // PageUp has moved from page 3 to page 2, and the focus goes back to the search label, so
        // that both the place and the focus to return to differ from those of the hit.
        janela.lblPesquisar->setFocus(Qt::TabFocusReason);
        cena.loja.plataforma.respostas.enqueue(QStringLiteral("Mauro"));
        QTest::keyClick(janela.windowHandle(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        QCOMPARE(janela.focusWidget(), janela.lblPesquisar);
        // The miss announces the page the search started from, not the hit announced earlier.
        QCOMPARE(diz(), QStringLiteral("Letra M, página 2"));
    }
};

// The test needs a QApplication, which this macro creates before it runs the slots. The generated
// moc file follows because the Q_OBJECT class lives in this source file.
QTEST_MAIN(tst_janela_acessivel)
#include "tst_janela_acessivel.moc"
