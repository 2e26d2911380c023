// The window's menu: where it opens (the background's right button, Shift+F10, the Menu key)
// and where it does not, which entries it has in each mode, and its import and export, the
// command line's own, with the file dialogs answered through the test platform.

#include "frmlocalizar.h"
#include "frmsplash.h"
#include "frmvarnelo.h"
#include "janela_teste.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

namespace
{

QStringList Entradas_Do_Menu(const QMenu *menu)
{
    QStringList entradas;
    for (const QAction *acao : menu->actions())
        entradas << (acao->isSeparator()
                ? QStringLiteral("-")
                : acao->text() + (acao->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return entradas;
}

QAction *Acao(const QMenu *menu, const QString &texto)
{
    for (QAction *acao : menu->actions())
        if (acao->text() == texto)
            return acao;
    qFatal("no entry %s", qPrintable(texto));
}

// A press of `botao` on a spot of bare background, or on a control.
void Pressiona_Em(frmVarnelo &janela, const QString &onde, Qt::MouseButton botao)
{
    if (onde == u"forma")
        QTest::mouseClick(&janela, botao, {}, QPoint(380, 292));
    else if (onde == u"fra1")
        QTest::mouseClick(janela.fra1, botao, {}, QPoint(300, 8));
    else if (onde == u"fra2")
        QTest::mouseClick(janela.fra2, botao, {}, QPoint(300, 8));
    else
        QTest::mouseClick(janela.findChild<QWidget *>(onde), botao);
}

QPoint Global(frmVarnelo &janela, const QString &onde)
{
    if (onde == u"fra1" || onde == u"fra2")
        return (onde == u"fra1" ? janela.fra1 : janela.fra2)->mapToGlobal(QPoint(300, 8));
    return janela.mapToGlobal(QPoint(380, 292));
}

// Nothing saved yet: nothing to undo.
const QStringList Em_Visualizacao { "Localizar...", "-", "Importar contatos...", "Exportar contatos...", "-",
    "Desfazer (off)", "Histórico...", "-", "Sincronizar agora" };

// The window as the program starts it: the menu's import and export wired to the command line's.
frmVarnelo &Abre(Cena &cena)
{
    frmVarnelo &janela = cena.Abre();
    Liga_Contatos(janela);
    return janela;
}

QString Escreve_Arquivo(const QString &caminho, const QByteArray &bytes)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(bytes) != bytes.size())
        qFatal("could not write %s", qPrintable(caminho));
    return caminho;
}

} // namespace

class tst_menu_janela : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The right button opens it on each background, where the press was; on a label the
    // press is the label's, as every button's is, and the left button drags.
    void pelo_mouse_data()
    {
        QTest::addColumn<QString>("onde");
        QTest::addColumn<Qt::MouseButton>("botao");
        QTest::addColumn<bool>("abre");
        QTest::newRow("forma, direito") << "forma" << Qt::RightButton << true;
        QTest::newRow("fra1, direito") << "fra1" << Qt::RightButton << true;
        QTest::newRow("fra2, direito") << "fra2" << Qt::RightButton << true;
        QTest::newRow("forma, esquerdo") << "forma" << Qt::LeftButton << false;
        QTest::newRow("forma, meio") << "forma" << Qt::MiddleButton << false;
        QTest::newRow("letra M, direito") << "M" << Qt::RightButton << false;
        QTest::newRow("linha, direito") << "lblNome(1)" << Qt::RightButton << false;
        QTest::newRow("Sobre, direito") << "lblSobre" << Qt::RightButton << false;
    }

    void pelo_mouse()
    {
        QFETCH(QString, onde);
        QFETCH(Qt::MouseButton, botao);
        QFETCH(bool, abre);
        Cena cena;
        frmVarnelo &janela = Abre(cena);
        Pressiona_Em(janela, onde, botao);
        QCOMPARE(bool(janela.Menu()), abre);
        if (!abre)
            return;
        QTRY_VERIFY(janela.Menu()->isVisible());
        QCOMPARE(Entradas_Do_Menu(janela.Menu()), Em_Visualizacao);
        // At the press (a corner of the menu there, wherever the screen's edges turn it).
        QVERIFY(janela.Menu()->geometry().adjusted(-2, -2, 2, 2).contains(Global(janela, onde)));
        janela.Menu()->close();
        QTRY_VERIFY(!janela.Menu());
    }

    void pelo_teclado_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<Qt::KeyboardModifiers>("modificadores");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << Qt::KeyboardModifiers();
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }

    void pelo_teclado()
    {
        QFETCH(int, tecla);
        QFETCH(Qt::KeyboardModifiers, modificadores);
        Cena cena;
        frmVarnelo &janela = Abre(cena);
        janela.lblNome[2]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(janela.windowHandle(), Qt::Key(tecla), modificadores);
        QVERIFY(janela.Menu());
        QTRY_VERIFY(janela.Menu()->isVisible());
        QCOMPARE(Entradas_Do_Menu(janela.Menu()), Em_Visualizacao);
        // Over what has the focus.
        QVERIFY(janela.Menu()
                    ->geometry()
                    .adjusted(-2, -2, 2, 2)
                    .contains(janela.lblNome[2]->mapToGlobal(janela.lblNome[2]->rect().center())));
        // Localizar from the menu opens its box.
        Acao(janela.Menu(), QStringLiteral("Localizar..."))->trigger();
        QVERIFY(janela.Caixa_Localizar());
        janela.Caixa_Localizar()->reject();
        QTRY_VERIFY(!janela.Caixa_Localizar());
    }

    // Over an open row the menu still opens on the background, all its entries greyed.
    void na_edicao()
    {
        Cena cena;
        frmVarnelo &janela = Abre(cena);
        Pressiona(janela.lblNome[0]);
        Pressiona_Em(janela, QStringLiteral("forma"), Qt::RightButton);
        QVERIFY(janela.Menu());
        QCOMPARE(Entradas_Do_Menu(janela.Menu()),
            QStringList(
                { "Localizar... (off)", "-", "Importar contatos... (off)", "Exportar contatos... (off)", "-",
                    "Desfazer (off)", "Histórico... (off)", "-", "Sincronizar agora (off)" }));
        janela.Menu()->close();
    }

    // An import from the menu: the file the dialog gives goes in as --importar takes it, the
    // report is shown in a box, and the page on screen shows what came in.
    void importa_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("relato");
        QTest::addColumn<bool>("erro");
        QTest::addColumn<QString>("linha0");
        QTest::newRow("vCard") << "fone.vcf"
                               << QByteArray(
                                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Lima\r\nTEL:111\r\nEND:VCARD\r\n")
                               << "1 importado, 0 já existentes, 0 não importados" << false << "Ana Lima";
        QTest::newRow("CSV, um deixado de fora")
            << "planilha.csv" << QByteArray("Nome,Telefone\r\nAna,1\r\nKátia,2\r\n")
            << "1 importado, 0 já existentes, 1 não importado" << true << "Ana";
        QTest::newRow("nem vCard nem CSV")
            << "notas.txt" << QByteArray("Ana") << "deve ter a extensão .vcf" << true << "";
    }

    void importa()
    {
        QFETCH(QString, nome);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, relato);
        QFETCH(bool, erro);
        QFETCH(QString, linha0);
        Cena cena;
        frmVarnelo &janela = Abre(cena);
        cena.loja.plataforma.arquivos.enqueue(Escreve_Arquivo(cena.loja.pasta.filePath(nome), bytes));
        janela.Importa_Pelo_Menu();
        QCOMPARE(cena.loja.plataforma.dialogos_arquivo, QStringList { "Importar contatos" });
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        const Plataforma_Teste::Mensagem &mensagem = cena.loja.plataforma.mensagens.front();
        QVERIFY2(mensagem.texto.contains(relato), qPrintable(mensagem.texto));
        // A box has a title of its own: no line starts with the terminal's name of the program.
        QVERIFY2(!mensagem.texto.contains(QStringLiteral("varnelo: ")), qPrintable(mensagem.texto));
        QCOMPARE(mensagem.icone, erro ? Plataforma::Icone::Erro : Plataforma::Icone::Informacao);
        QCOMPARE(janela.lblMostraNome[0]->text(), linha0);
        Confere_Visualizacao(janela);
    }

    void importa_cancelado()
    {
        Cena cena;
        frmVarnelo &janela = Abre(cena);
        janela.Importa_Pelo_Menu();
        janela.Exporta_Pelo_Menu();
        QCOMPARE(
            cena.loja.plataforma.dialogos_arquivo, QStringList({ "Importar contatos", "Exportar contatos" }));
        QVERIFY(cena.loja.plataforma.mensagens.isEmpty());
    }

    void exporta()
    {
        Cena cena;
        Loja_Teste::Grava(
            u'M', 3, { Entrada {}, Entrada { QStringLiteral("Marta"), QStringLiteral("333") } });
        frmVarnelo &janela = Abre(cena);
        const QString destino = cena.loja.pasta.filePath(QStringLiteral("saida.csv"));
        cena.loja.plataforma.arquivos.enqueue(destino);
        janela.Exporta_Pelo_Menu();
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        QCOMPARE(cena.loja.plataforma.mensagens.front().icone, Plataforma::Icone::Informacao);
        QVERIFY2(cena.loja.plataforma.mensagens.front().texto.startsWith(
                     QStringLiteral("1 contato exportado para")),
            qPrintable(cena.loja.plataforma.mensagens.front().texto));
        QFile arquivo(destino);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        QVERIFY(arquivo.readAll().contains("Marta,333,M,3,2"));
    }
};

QTEST_MAIN(tst_menu_janela)
#include "tst_menu_janela.moc"
