// Undo in the window: Ctrl+Z takes the window's saves and deletes back one by one, the last
// first, tells the status line and a screen reader what came back, is recorded in the history,
// and refuses to overwrite what another writer put in the slot since.

#include "acessibilidade.h"
#include "historico.h"
#include "janela_teste.h"

#include <QMenu>
#include <QTest>

namespace
{

// Replaces the box's content through real events: the click gives it the focus, Ctrl+A and Delete
// empty it, so an empty texto leaves it blank.
void Digita(QLineEdit *caixa, const QString &texto)
{
    QTest::mouseClick(caixa, Qt::LeftButton);
    QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(caixa, Qt::Key_Delete);
    QTest::keyClicks(caixa, texto);
}

// Leaves the row closed again, provided the save is accepted: nome has to begin with the letter of
// the page on screen.
void Salva(frmVarnelo &janela, int posicao, const QString &nome, const QString &fone)
{
    Pressiona(janela.lblNome[posicao]);
    Digita(janela.txtNome[posicao], nome);
    Digita(janela.txtFone[posicao], fone);
    Pressiona(janela.lblIncluir);
}

// lblExcluir works on the open row, so the row is opened first.
void Exclui(frmVarnelo &janela, int posicao)
{
    Pressiona(janela.lblNome[posicao]);
    Pressiona(janela.lblExcluir);
}

// The key goes to the window itself, not to a text box, which would take Ctrl+Z as its own undo.
void Desfaz(frmVarnelo &janela)
{
    QTest::keyClick(&janela, Qt::Key_Z, Qt::ControlModifier);
}

// Reads the slot from the stored page, not from the window, so a check on it proves what was
// written. Le_Pagina returns true on failure; qFatal stops the run there, because a QVERIFY cannot
// return from a function that has a value to give. posicao counts from 0.
Entrada Vaga(QChar letra, int pagina, int posicao)
{
    Entradas entradas;
    if (Le_Pagina(letra, pagina, entradas))
        qFatal("the page could not be read");
    return entradas[size_t(posicao)];
}

// Trimmed because the label's text can be padded with spaces on the left.
QString Status(const frmVarnelo &janela)
{
    return janela.lblCopyright->text().trimmed();
}

// The fallback text turns a missing announcement object into a readable comparison failure instead
// of a null dereference.
QString Anunciado(const frmVarnelo &janela)
{
    const auto *anuncio = janela.findChild<Anuncio *>(QStringLiteral("anuncio"));
    return anuncio ? anuncio->Texto() : QStringLiteral("(no announcement)");
}

} // namespace

class tst_Desfazer : public QObject
{
    Q_OBJECT

private slots:
    void desfaz_uma_a_uma();
    void recusa_o_que_outro_mudou();
    void nao_age_com_linha_aberta();
    void pelo_menu();
};

void tst_Desfazer::desfaz_uma_a_uma()
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    Vai_Para(janela, u'M', 1);
    Salva(janela, 0, QStringLiteral("Marta"), QStringLiteral("333"));
    Salva(janela, 0, QStringLiteral("Marta"), QStringLiteral("334"));
    Salva(janela, 1, QStringLiteral("Mia"), QString());
    Exclui(janela, 1);
    // The delete has reached the file, so Mia can only come back through the undo.
    QCOMPARE(Vaga(u'M', 1, 1).nome, QString());
    // From another letter: the undo shows the page it changed.
    Vai_Para(janela, u'A', 1);

    // What must hold after one undo: the status text and the contents of slots 0 and 1 of M, page
    // 1.
    struct Passo {
        QString status;
        Entrada vaga0;
        Entrada vaga1;
    };
    // The changes were Marta 333, Marta 334, Mia saved and Mia deleted, so they are taken back
    // from the delete to the first save. The text follows what returns: name and phone as "Marta
    // (333)", the name alone when the phone is empty, or a slot that is free again. Positions are
    // shown from 1, so slot 1 reads "posição 2".
    const Passo passos[] = {
        { QStringLiteral("Desfeito: Mia voltou para M, página 1"),
            { QStringLiteral("Marta"), QStringLiteral("334") }, { QStringLiteral("Mia"), QString() } },
        { QStringLiteral("Desfeito: a posição 2 de M, página 1 voltou a ficar vazia"),
            { QStringLiteral("Marta"), QStringLiteral("334") }, {} },
        { QStringLiteral("Desfeito: Marta (333) voltou para M, página 1"),
            { QStringLiteral("Marta"), QStringLiteral("333") }, {} },
        { QStringLiteral("Desfeito: a posição 1 de M, página 1 voltou a ficar vazia"), {}, {} },
    };
    for (const Passo &passo : passos) {
        QVERIFY(janela.Pode_Desfazer());
        Desfaz(janela);
        QCOMPARE(Status(janela), passo.status);
        QCOMPARE(Anunciado(janela), passo.status);
        // On the first pass the window was on A, so this proves that the undo moved it.
        QCOMPARE(janela.Letra_Atual(), u'M');
        QCOMPARE(Vaga(u'M', 1, 0).nome, passo.vaga0.nome);
        QCOMPARE(Vaga(u'M', 1, 0).telefone, passo.vaga0.telefone);
        QCOMPARE(Vaga(u'M', 1, 1).nome, passo.vaga1.nome);
        QCOMPARE(janela.lblMostraNome[0]->text(), passo.vaga0.nome);
    }
    // With all four taken back, one more Ctrl+Z only writes to the status line; it opens no
    // message box.
    QVERIFY(!janela.Pode_Desfazer());
    Desfaz(janela);
    QCOMPARE(Status(janela), QStringLiteral("Nada a desfazer"));
    QVERIFY(cena.loja.plataforma.mensagens.isEmpty());

    // Four saves of the window, four undos, each in the history with its origin.
    int janela_gravou = 0;
    int desfeitas = 0;
    // The visitor returns true to go on to the next change, and a false result from the walk is
    // the success expected here.
    QVERIFY(!Percorre_Historico([&](const Mudanca &m) {
        janela_gravou += m.origem == Origem::Janela ? 1 : 0;
        desfeitas += m.origem == Origem::Desfazer ? 1 : 0;
        return true;
    }));
    QCOMPARE(janela_gravou, 4);
    // Still four: the fifth Ctrl+Z, which had nothing to undo, left no entry.
    QCOMPARE(desfeitas, 4);
}

void tst_Desfazer::recusa_o_que_outro_mudou()
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    Vai_Para(janela, u'M', 1);
    Salva(janela, 0, QStringLiteral("Marta"), QStringLiteral("333"));
    Salva(janela, 2, QStringLiteral("Mauro"), QStringLiteral("5"));
    // The other writer keeps slot 0 as the window saved it and changes only the name in slot 2, so
    // just the newest undo is in conflict.
    Entradas outro;
    outro[0] = { QStringLiteral("Marta"), QStringLiteral("333") };
    outro[2] = { QStringLiteral("Mauro Lima"), QStringLiteral("5") };
    Loja_Teste::Grava(u'M', 1, outro);

    Desfaz(janela);
    QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
    QCOMPARE(cena.loja.plataforma.mensagens[0].icone, Plataforma::Icone::Erro);
    QVERIFY2(cena.loja.plataforma.mensagens[0].texto.startsWith(
                 QStringLiteral("Não foi possível desfazer: a posição 3 de M, página 1, mudou")),
        qPrintable(cena.loja.plataforma.mensagens[0].texto));
    QCOMPARE(Vaga(u'M', 1, 2).nome, QStringLiteral("Mauro Lima"));
    // The refused one is dropped: the one before it is next, and its slot is still the window's.
    QVERIFY(janela.Pode_Desfazer());
    Desfaz(janela);
    // Still the one message from the refusal: this undo went through quietly.
    QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
    QCOMPARE(Vaga(u'M', 1, 0).nome, QString());
    // Undoing slot 0 rewrites its page, and the other writer's entry has to survive that.
    QCOMPARE(Vaga(u'M', 1, 2).nome, QStringLiteral("Mauro Lima"));
}

// In an open row Ctrl+Z belongs to the text box.
void tst_Desfazer::nao_age_com_linha_aberta()
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    Vai_Para(janela, u'M', 1);
    Salva(janela, 0, QStringLiteral("Marta"), QStringLiteral("333"));
    Pressiona(janela.lblNome[0]);
    // The save is there to be undone, but the open row holds it back.
    QVERIFY(!janela.Pode_Desfazer());
    // Typed without a click, so that the text is added to the stored name and a single Ctrl+Z in
    // the box takes " Lima" away again.
    QTest::keyClicks(janela.txtNome[0], QStringLiteral(" Lima"));
    QTest::keyClick(janela.txtNome[0], Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(janela.txtNome[0]->text(), QStringLiteral("Marta"));
    // Had the window's undo run as well, this slot would be empty.
    QCOMPARE(Vaga(u'M', 1, 0).nome, QStringLiteral("Marta"));
    // Escape closes the row, and the save can be undone once more.
    QTest::keyClick(janela.txtNome[0], Qt::Key_Escape);
    QVERIFY(janela.Pode_Desfazer());
}

// The menu's "Desfazer" is the same undo; "Histórico..." lists the newest changes.
void tst_Desfazer::pelo_menu()
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    Vai_Para(janela, u'M', 1);
    Salva(janela, 0, QStringLiteral("Marta"), QStringLiteral("333"));
    Salva(janela, 0, QStringLiteral("Marta"), QStringLiteral("334"));
    // Shift+F10 is the keyboard's way to the context menu.
    QTest::keyClick(&janela, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = janela.findChild<QMenu *>(QStringLiteral("mnuVarnelo"));
    QVERIFY(menu);
    QAction *desfazer = nullptr;
    QAction *historico = nullptr;
    // Each pointer keeps its match while the loop goes on; a text that is not found leaves it null
    // for the QVERIFY below.
    for (QAction *acao : menu->actions()) {
        desfazer = acao->text() == u"Desfazer" ? acao : desfazer;
        historico = acao->text() == u"Histórico..." ? acao : historico;
    }
    QVERIFY(desfazer && historico);
    QVERIFY(desfazer->isEnabled());
    QCOMPARE(desfazer->shortcut(), QKeySequence(QKeySequence::Undo));
    desfazer->trigger();
    QCOMPARE(Vaga(u'M', 1, 0).telefone, QStringLiteral("333"));
    QCOMPARE(Status(janela), QStringLiteral("Desfeito: Marta (333) voltou para M, página 1"));
    menu->close();

    historico->trigger();
    QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
    const QStringList linhas = cena.loja.plataforma.mensagens[0].texto.split(QStringLiteral("\r\n"));
    // One line comes before the changes, then three follow with the newest first: the undo, the
    // second save and the first save. Only their ends are compared.
    QCOMPARE(linhas.size(), 4);
    QVERIFY2(
        linhas[1].endsWith(QStringLiteral(" desfazer: M, página 1, posição 1: Marta (334) → Marta (333)")),
        qPrintable(linhas[1]));
    QVERIFY(linhas[2].endsWith(QStringLiteral(" janela: M, página 1, posição 1: Marta (333) → Marta (334)")));
    QVERIFY(linhas[3].endsWith(QStringLiteral(" janela: M, página 1, posição 1: vazia → Marta (333)")));
}

// QTEST_MAIN supplies a main with a QApplication, which the widgets need. The .moc include below
// it is required because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_Desfazer)
#include "tst_desfazer.moc"
