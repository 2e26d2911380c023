// What the keyboard reaches once a panel is closed, what a save then writes,
// and the tooltips of disabled labels. Keys go to the window as the system delivers them,
// so they land wherever Qt has put the focus, hidden or not.

#include "frmvarnelo.h"
#include "janela_teste.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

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

// What a user who cannot see where the focus is might type: letters, a character outside
// Windows-1252, editing keys, a paste of a line break, and Tab between them unless `com_tab`
// is off (with a panel open, Tab rightly enters its boxes).
void Digita_As_Cegas(frmVarnelo &janela, bool com_tab = true)
{
    QApplication::clipboard()->setText(QStringLiteral("9\r\nNome0=INTRUSA"));
    Escreve(janela, QStringLiteral("XYZ"));
    if (com_tab)
        Tecla(janela, Qt::Key_Tab);
    Escreve(janela, QStringLiteral("Ω"));
    Tecla(janela, Qt::Key_Backspace);
    Tecla(janela, Qt::Key_Home);
    Tecla(janela, Qt::Key_Delete);
    Tecla(janela, Qt::Key_V, Qt::ControlModifier);
    if (com_tab)
        Tecla(janela, Qt::Key_Tab);
    Escreve(janela, QStringLiteral("99"));
}

QStringList Caixas(const frmVarnelo &janela)
{
    QStringList textos;
    for (int s = 0; s < 5; ++s)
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

// No box out of sight holds the focus.
void Confere_Foco(const frmVarnelo &janela)
{
    for (int s = 0; s < 5; ++s)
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

        const QStringList antes = Caixas(janela);
        Digita_As_Cegas(janela);
        QCOMPARE(Caixas(janela), antes);
        Confere_Foco(janela);
        QCOMPARE(janela.Letra_Atual(), QStringLiteral("A"));
        QCOMPARE(janela.Pagina, 1);

        // Opening a row leaves the focus where it was: nothing typed before a click lands.
        Pressiona(janela.lblNome[1]);
        QVERIFY(Visivel(janela.fraCampos[1]));
        Digita_As_Cegas(janela, false);
        QCOMPARE(Caixas(janela), antes);
        Confere_Foco(janela);
        Tecla(janela, Qt::Key_Tab);
        QVERIFY(janela.focusWidget() == janela.txtNome[1] || janela.focusWidget() == janela.txtFone[1]);

        Preenche(janela, janela.txtNome[1], QStringLiteral("Alda"));
        Pressiona(janela.lblIncluir);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 0);
        esperadas[1].nome = QStringLiteral("Alda");
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
        Confere_Foco(janela);

        // The same once more after that save: keys after it change nothing the next save writes.
        Digita_As_Cegas(janela);
        Pressiona(janela.lblNome[4]);
        Pressiona(janela.lblIncluir);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 0);
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
    }

    // The open panel's two boxes still take keys, and Tab moves only between them.
    void teclas_no_painel_aberto()
    {
        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));

        Pressiona(janela.lblNome[4]);
        Preenche(janela, janela.txtNome[4], QStringLiteral("Alberto"));
        for (int vez = 0; vez < 3; ++vez) {
            Tecla(janela, Qt::Key_Tab);
            QWidget *foco = janela.focusWidget();
            QVERIFY(foco == janela.txtNome[4] || foco == janela.txtFone[4]);
        }
        QCOMPARE(janela.focusWidget(), janela.txtFone[4]);
        Tecla(janela, Qt::Key_A, Qt::ControlModifier);
        Escreve(janela, QStringLiteral("5050"));
        Pressiona(janela.lblIncluir);
        Entradas esperadas = Pagina_A1;
        esperadas[4] = { QStringLiteral("Alberto"), QStringLiteral("5050") };
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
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
