// Underlines under the pointer, dragging the window by its background, About and Exit.

#include "filtro_mouse.h"
#include "frmvarnelo.h"
#include "janela_teste.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace
{

// Every label that lights under the pointer.
QList<Rotulo *> Clicaveis(const frmVarnelo &janela)
{
    // The list is rebuilt on each call and its order is fixed: letters, then the four arrows, then
    // the five commands. Acesos reports in this order, so a test that expects several lit labels
    // has to put its expectation in the same order.
    QList<Rotulo *> rotulos(janela.Barra_Letras.begin(), janela.Barra_Letras.end());
    rotulos << janela.Primeiro << janela.Anterior << janela.Proximo << janela.Ultimo << janela.lblPesquisar
            << janela.lblIncluir << janela.lblExcluir << janela.lblSobre << janela.lblSair;
    return rotulos;
}

// Answers with object names, not captions: with the pointer on ">" the result is "Proximo", and on
// "Sobre" it is "lblSobre". The tables of expected labels are written the same way.
QStringList Acesos(const frmVarnelo &janela)
{
    QStringList acesos;
    for (const Rotulo *rotulo : Clicaveis(janela))
        if (rotulo->FontUnderline())
            acesos << rotulo->objectName();
    return acesos;
}

// A label by its caption (a letter, an arrow, a command) or its object name.
QWidget *Controle(frmVarnelo &janela, const QString &nome)
{
    // Captions are tried first, and only among the labels that light. Names such as "lblNome(2)"
    // or "lblCopyright" match no caption there and fall through to the search by object name
    // below.
    for (Rotulo *rotulo : Clicaveis(janela))
        if (rotulo->text() == nome)
            return rotulo;
    // The callers use the result without checking it, so a mistyped name in a test table stops the
    // run here, with the name in the message, and no null pointer gets out.
    QWidget *controle = janela.findChild<QWidget *>(nome);
    if (!controle)
        qFatal("no control named %s", qPrintable(nome));
    return controle;
}

// Where to point or press: a control's middle, or a spot of bare background.
struct Lugar {
    // Not owned: it points into the open window and is good only while that window lives. The
    // point beside it is in this widget's own coordinates, as QTest::mouseMove and mapToGlobal
    // expect.
    QWidget *alvo;
    QPoint ponto;
};

// The four background names map to fixed points, each measured inside the widget it is paired
// with. They have to stay on bare background: if the layout changes and a control comes to lie
// there, these numbers must change too. Any other name goes through Controle and gives the
// control's middle.
Lugar Lugar_De(frmVarnelo &janela, const QString &nome)
{
    if (nome == u"forma")
        return { &janela, QPoint(380, 292) };
    if (nome == u"fra1")
        return { janela.fra1, QPoint(300, 8) };
    if (nome == u"fra2")
        return { janela.fra2, QPoint(300, 8) };
    if (nome == u"fraCampos1") // right of its text boxes
        return { janela.fraCampos1, QPoint(400, 45) };
    QWidget *controle = Controle(janela, nome);
    return { controle, controle->rect().center() };
}

// Opens row 0 for editing: "Salvar" and "Excluir" come alive, the letter bar greys.
void Edita(frmVarnelo &janela)
{
    // A press on a row's label is what opens it. The check stops the run if row 0 stays closed,
    // since a test row marked as editing would otherwise go on in viewing mode and could pass for
    // the wrong reason.
    Pressiona(janela.lblNome[0]);
    if (!Visivel(janela.fraCampos[0]))
        qFatal("row 0 did not open");
}

// Page 5, where all four arrows are enabled.
void Meio_Da_Letra(frmVarnelo &janela)
{
    // Four presses, p = 1 to 4, lead from page 1 to page 5, so this must be called while the
    // window is still on the first page. The tests call it before Edita.
    for (int p = 1; p < 5; ++p)
        Pressiona(janela.Proximo);
}

// Showing starts in the constructor and ends with the object. The tests hold it in a local
// unique_ptr, so it is gone before cleanup(), which accepts no top-level widget left over.
struct Aponta_Fora {
    // A window of another program, away from ours: the pointer leaves ours for it.
    QWidget outra;
    Aponta_Fora(const frmVarnelo &janela)
    {
        // Placed 40 pixels right of and below our bottom right corner, so the two windows do not
        // overlap. At 50 by 50, the point (25, 25) that Aponta uses is its middle.
        outra.setGeometry(QRect(janela.geometry().bottomRight() + QPoint(40, 40), QSize(50, 50)));
        outra.show();
        // Showing a window is asynchronous. Without this wait the pointer could be sent to a
        // window that is not on the screen yet.
        if (!QTest::qWaitForWindowExposed(&outra))
            qFatal("the other window was not shown");
    }
};

// Moves the pointer to one stop of a path. The caller keeps the other window through the last
// parameter, so it stays on the screen while later stops are visited; a second "fora" replaces it
// with a new one.
void Aponta(frmVarnelo &janela, const QString &nome, std::unique_ptr<Aponta_Fora> &fora)
{
    if (nome == u"fora") {
        fora = std::make_unique<Aponta_Fora>(janela);
        QTest::mouseMove(&fora->outra, QPoint(25, 25));
        return;
    }
    const Lugar lugar = Lugar_De(janela, nome);
    QTest::mouseMove(lugar.alvo, lugar.ponto);
}

// A drag as the window system delivers it: press, moves in three steps to the grabber
// (or the pressed widget when there is none), release (unless the window manager took it);
// all with global positions.
void Arrasta(QWidget *alvo, QPoint local, Qt::MouseButton botao, QPoint deslocamento, bool solta = true)
{
    const QPoint inicio = alvo->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, inicio, botao, botao, Qt::NoModifier);
    QApplication::sendEvent(alvo, &press);
    for (int passo = 1; passo <= 3; ++passo) {
        const QPoint global = inicio + deslocamento * passo / 3;
        QWidget *recebe = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : alvo;
        QMouseEvent move(
            QEvent::MouseMove, recebe->mapFromGlobal(global), global, Qt::NoButton, botao, Qt::NoModifier);
        QApplication::sendEvent(recebe, &move);
    }
    if (!solta)
        return;
    const QPoint fim = inicio + deslocamento;
    QWidget *recebe = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : alvo;
    QMouseEvent soltura(
        QEvent::MouseButtonRelease, recebe->mapFromGlobal(fim), fim, botao, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(recebe, &soltura);
}

// The pointer moving with no button held, as after a drag.
void Move_Sem_Botao(QWidget *alvo, QPoint global)
{
    QMouseEvent move(
        QEvent::MouseMove, alvo->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(alvo, &move);
}

// Enabled, visible and text of every control, and the page state: what "nothing changes" means.
QStringList Retrato(const frmVarnelo &janela)
{
    QStringList retrato { QStringLiteral("Pagina=%1").arg(janela.Pagina()), janela.fra2->Titulo() };
    for (const QWidget *controle : janela.findChildren<QWidget *>()) {
        QString linha = QStringLiteral("%1 %2%3")
                            .arg(controle->objectName())
                            .arg(Ativo(controle))
                            .arg(Visivel(controle));
        if (const auto *rotulo = qobject_cast<const QLabel *>(controle))
            linha += u' ' + rotulo->text();
        if (const auto *caixa = qobject_cast<const QLineEdit *>(controle))
            linha += u' ' + caixa->text();
        retrato << linha;
    }
    return retrato;
}

// Rows 0 and 2 are filled, rows 1, 3 and 4 are empty. The tests rely on that: arraste edits the
// filled row 0, sair the filled row 2, and sobre types into the empty row 3. Afterwards the stored
// bytes must still be those of this page.
const Entradas Pagina_A1 = { Entrada { QStringLiteral("Ana"), QStringLiteral("1111") }, Entrada {},
    Entrada { QStringLiteral("Amanda"), QStringLiteral("9876-5432") }, Entrada {}, Entrada {} };

} // namespace

class tst_eventos : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test and each table row. A window left behind could catch the
    // pointer or the mouse grab of the next one.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The pointer passes over these in turn; then these labels are lit, and no others.
    void realce_data()
    {
        // With edicao set, row 0 is opened before the pointer starts. The path takes any name
        // Lugar_De knows, while the lit labels must be given by object name. Their order in the
        // table does not matter, as realce sorts them.
        QTest::addColumn<bool>("edicao");
        QTest::addColumn<QStringList>("caminho");
        QTest::addColumn<QStringList>("acesos");

        QTest::newRow("letra acende") << false << QStringList { "M" } << QStringList { "M" };
        QTest::newRow("letra apaga no fundo de fra1")
            << false << QStringList { "M", "fra1" } << QStringList {};
        // Leaving a label does not put it out; only reaching a background that resets its group
        // does. Going from M to N to XA therefore leaves all three lit.
        QTest::newRow("letras de passagem seguem acesas")
            << false << QStringList { "M", "N", "XA" } << QStringList { "M", "N", "XA" };
        QTest::newRow("fra2 e a forma não apagam letras")
            << false << QStringList { "M", "fra2", "forma" } << QStringList { "M" };
        QTest::newRow("seta acende") << false << QStringList { ">" } << QStringList { "Proximo" };
        QTest::newRow("seta apaga no fundo de fra2")
            << false << QStringList { ">", "fra2" } << QStringList {};
        QTest::newRow("seta acesa ao sair da janela")
            << false << QStringList { ">", "fora" } << QStringList { "Proximo" };
        // The arrow survives the other window, the form and "Sobre", which lights in its turn.
        // Only the last stop, fra2, puts out both, as it resets arrows and commands alike.
        QTest::newRow("seta acesa até fra2")
            << false << QStringList { ">", "fora", "forma", "Sobre", "fra2" } << QStringList {};
        QTest::newRow("forma apaga só comandos")
            << false << QStringList { "M", ">", "Sobre", "Sair", "forma" } << QStringList { "M", "Proximo" };
        QTest::newRow("fra1 não apaga comandos nem setas")
            << false << QStringList { "Pesquisar", ">", "fra1" } << QStringList { "Proximo", "lblPesquisar" };
        QTest::newRow("fra2 apaga comandos e setas")
            << false << QStringList { "Pesquisar", "Sobre", "Sair", "<<", "fra2" } << QStringList {};
        QTest::newRow("comando acende") << false << QStringList { "Sobre" } << QStringList { "lblSobre" };
        QTest::newRow("comando acende de novo")
            << false << QStringList { "Sobre", "forma", "Sobre" } << QStringList { "lblSobre" };
        QTest::newRow("linha da página não apaga")
            << false << QStringList { ">", "Sair", "lblNome(2)" } << QStringList { "Proximo", "lblSair" };
        QTest::newRow("linha de status não apaga")
            << false << QStringList { "Sair", "lblCopyright" } << QStringList { "lblSair" };
        QTest::newRow("Salvar e Excluir não acendem na visualização")
            << false << QStringList { "Salvar", "Excluir" } << QStringList {};
        // The control captioned "Salvar" is lblIncluir, hence the different names in the path and
        // in the result.
        QTest::newRow("Salvar e Excluir acendem na edição")
            << true << QStringList { "Salvar", "Excluir" } << QStringList { "lblIncluir", "lblExcluir" };
        QTest::newRow("letras não acendem na edição") << true << QStringList { "M", "A" } << QStringList {};
        QTest::newRow("fra1 desabilitado não apaga")
            << true << QStringList { "Sobre", "fra1" } << QStringList { "lblSobre" };
        QTest::newRow("forma apaga na edição")
            << true << QStringList { "Salvar", "Sair", "forma" } << QStringList {};
    }

    void realce()
    {
        QFETCH(bool, edicao);
        QFETCH(QStringList, caminho);
        QFETCH(QStringList, acesos);

        Cena cena;
        frmVarnelo &janela = cena.Abre();
        Meio_Da_Letra(janela);
        if (edicao)
            Edita(janela);
        std::unique_ptr<Aponta_Fora> fora;
        // Visiting all three backgrounds first clears what opening the window, turning pages or
        // the pointer's earlier position may have lit. The check that follows makes sure that
        // whatever is lit later comes from the path alone.
        for (const char *parada : { "fra1", "fra2", "forma" })
            Aponta(janela, parada, fora);
        QCOMPARE(Acesos(janela), QStringList {});

        for (const QString &parada : caminho)
            Aponta(janela, parada, fora);

        QStringList esperados;
        // Puts the expected names in the order of Clicaveis, so that the lists can be compared
        // directly. A row written as "Sair", "Sobre" becomes "lblSobre", "lblSair".
        for (const Rotulo *rotulo : Clicaveis(janela)) // in the order Acesos reports them
            if (acesos.contains(rotulo->objectName()))
                esperados << rotulo->objectName();
        QCOMPARE(Acesos(janela), esperados);
        // Lit is underlined, and nothing more: colours stay as designed.
        for (const Rotulo *rotulo : Clicaveis(janela))
            QCOMPARE(rotulo->font().underline(), esperados.contains(rotulo->objectName()));
    }

    // Each label lights alone, and goes out over the backgrounds that reset its group only.
    void cada_rotulo_data()
    {
        QTest::addColumn<QString>("rotulo");
        QTest::addColumn<bool>("edicao");
        QTest::addColumn<QStringList>("apagam");

        // Letters go out only over fra1, arrows only over fra2, commands over fra2 and the form.
        // Each group is listed once here, and every row made below takes its expectation from
        // these lists.
        const QStringList fundos_letra { "fra1" }, fundos_seta { "fra2" }, fundos_comando { "fra2", "forma" };
        for (const QChar letra : Letras)
            QTest::addRow("letra %c", letra.toLatin1()) << QString(letra) << false << fundos_letra;
        for (const char *seta : { "<<", "<", ">", ">>" })
            QTest::addRow("seta %s", seta) << QString::fromLatin1(seta) << false << fundos_seta;
        for (const char *comando : { "Pesquisar", "Sobre", "Sair" })
            QTest::addRow("%s", comando) << QString::fromLatin1(comando) << false << fundos_comando;
        // "Salvar" and "Excluir" appear only in this list because they do not light in viewing
        // mode. "Sobre" and "Sair" light in both modes and so are tested in both.
        for (const char *comando : { "Salvar", "Excluir", "Sobre", "Sair" })
            QTest::addRow("%s na edição", comando) << QString::fromLatin1(comando) << true << fundos_comando;
    }

    void cada_rotulo()
    {
        QFETCH(QString, rotulo);
        QFETCH(bool, edicao);
        QFETCH(QStringList, apagam);

        Cena cena;
        frmVarnelo &janela = cena.Abre();
        Meio_Da_Letra(janela);
        if (edicao)
            Edita(janela);
        std::unique_ptr<Aponta_Fora> fora;
        // The table gives a caption, but Acesos answers with object names, so the name is looked
        // up once here for the comparisons.
        const QString nome = Controle(janela, rotulo)->objectName();
        // Each background gets a fresh round: clear everything, light the label, then move to that
        // background. For ">" the label is still lit after fra1, out after fra2, and, lit again in
        // the third round, still lit after the form.
        for (const QString fundo : { "fra1", "fra2", "forma" }) {
            for (const char *parada : { "fra1", "fra2", "forma" })
                Aponta(janela, parada, fora);
            Aponta(janela, rotulo, fora);
            QCOMPARE(Acesos(janela), QStringList { nome });
            Aponta(janela, fundo, fora);
            QCOMPARE(Acesos(janela), apagam.contains(fundo) ? QStringList {} : QStringList { nome });
        }
    }

    // A press and a drag with the given button; the window manager cannot move windows, so
    // the window must follow the pointer by itself, or stay.
    void arraste_data()
    {
        QTest::addColumn<QString>("lugar");
        QTest::addColumn<Qt::MouseButton>("botao");
        QTest::addColumn<bool>("edicao");
        // Whether the whole window is expected to follow the pointer. When false, not even a
        // request to the window manager may be made.
        QTest::addColumn<bool>("arrasta");

        QTest::newRow("forma, esquerdo") << "forma" << Qt::LeftButton << false << true;
        QTest::newRow("fra1, esquerdo") << "fra1" << Qt::LeftButton << false << true;
        QTest::newRow("fra2, esquerdo") << "fra2" << Qt::LeftButton << false << true;
        QTest::newRow("forma, direito") << "forma" << Qt::RightButton << false << false;
        QTest::newRow("fra1, direito") << "fra1" << Qt::RightButton << false << false;
        QTest::newRow("fra2, meio") << "fra2" << Qt::MiddleButton << false << false;
        QTest::newRow("edição: fra1 desabilitado") << "fra1" << Qt::LeftButton << true << false;
        QTest::newRow("edição: fra2") << "fra2" << Qt::LeftButton << true << true;
        QTest::newRow("edição: forma") << "forma" << Qt::LeftButton << true << true;
        QTest::newRow("edição: painel aberto") << "fraCampos1" << Qt::LeftButton << true << false;
        QTest::newRow("letra") << "M" << Qt::LeftButton << false << false;
        QTest::newRow("seta") << ">" << Qt::LeftButton << false << false;
        QTest::newRow("linha") << "lblNome(2)" << Qt::LeftButton << false << false;
        QTest::newRow("Sobre") << "Sobre" << Qt::LeftButton << false << false;
        QTest::newRow("linha de status") << "lblCopyright" << Qt::LeftButton << false << false;
        QTest::newRow("edição: Sobre") << "Sobre" << Qt::LeftButton << true << false;
    }

    void arraste()
    {
        QFETCH(QString, lugar);
        QFETCH(Qt::MouseButton, botao);
        QFETCH(bool, edicao);
        QFETCH(bool, arrasta);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        if (edicao) {
            Edita(janela);
            janela.txtNome[0]->setText(QStringLiteral("Ana Maria")); // a save must not happen
        }
        // The message of "Sobre" is not what this looks at.
        cena.loja.plataforma.mensagens.clear();
        const QPoint antes = janela.pos();
        const QPoint fra1_antes = janela.fra1->pos();
        // The two coordinates differ in size and in sign, so swapped axes or a reversed direction
        // would show. The first step, (12, -8), is already beyond Qt's default start-drag distance
        // of 10 pixels.
        const QPoint deslocamento(37, -23);

        const Lugar onde = Lugar_De(janela, lugar);
        Arrasta(onde.alvo, onde.ponto, botao, deslocamento);

        // The window has to cover the full offset, although it starts moving only past the
        // start-drag distance: the travel counts from the press, not from the point where the drag
        // was recognised.
        QCOMPARE(janela.pos(), arrasta ? antes + deslocamento : antes);
        QCOMPARE(janela.fra1->pos(), fra1_antes); // the whole window moves, not a frame
        const QList<QPointer<QWidget>> pedidos = cena.loja.plataforma.janelas_movidas;
        // The window manager is asked first and refuses here, so a drag leaves exactly one request
        // even though the window then moves itself. More than one would mean that it asks again at
        // each step.
        QCOMPARE(pedidos.size(), arrasta ? 1 : 0);
        if (arrasta)
            QCOMPARE(pedidos[0].data(), static_cast<QWidget *>(&janela)); // also when a frame was pressed
        QCOMPARE(QWidget::mouseGrabber(), nullptr);

        // The drag ended with the release: moving on with the button up moves nothing.
        const QPoint depois = janela.pos();
        const QPoint global = janela.mapToGlobal(QPoint(380, 292)) + QPoint(50, 50);
        QMouseEvent move(QEvent::MouseMove, janela.mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QApplication::sendEvent(&janela, &move);
        QCOMPARE(janela.pos(), depois);
        // Whatever was pressed, the stored page is still the one written at the start; "Ana Maria"
        // stayed in the text box.
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, Pagina_A1));
    }

    // Where the window manager can do it, the window asks it and moves nothing itself.
    void arraste_pelo_gerenciador_data()
    {
        QTest::addColumn<QString>("lugar");
        QTest::newRow("forma") << "forma";
        QTest::newRow("fra1") << "fra1";
        QTest::newRow("fra2") << "fra2";
    }

    void arraste_pelo_gerenciador()
    {
        QFETCH(QString, lugar);

        Cena cena;
        cena.loja.plataforma.move_janela_aceito = true;
        frmVarnelo &janela = cena.Abre();
        const QPoint antes = janela.pos();

        const Lugar onde = Lugar_De(janela, lugar);
        const QPoint inicio = onde.alvo->mapToGlobal(onde.ponto);
        // The window manager takes the pointer: the release goes to it, not to the program.
        Arrasta(onde.alvo, onde.ponto, Qt::LeftButton, QPoint(30, 30), false);

        QCOMPARE(cena.loja.plataforma.janelas_movidas.size(), 1);
        QCOMPARE(cena.loja.plataforma.janelas_movidas[0].data(), static_cast<QWidget *>(&janela));
        // Asked for once the pointer has gone past the start-drag distance, as from the press:
        // the window manager then moves the window by the whole travel, and the window itself
        // moves nothing.
        QCOMPARE(cena.loja.plataforma.inicios_dos_movimentos, QList<QPoint> { inicio });
        QCOMPARE(janela.pos(), antes);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);

        // Its move over, the pointer goes on with no button held and carries nothing; the next
        // press is a drag of its own.
        Move_Sem_Botao(&janela, inicio + QPoint(60, 40));
        QCOMPARE(janela.pos(), antes);
        QCOMPARE(cena.loja.plataforma.movimentos_cancelados, 0);
        Arrasta(onde.alvo, onde.ponto, Qt::LeftButton, QPoint(-20, 25), false);
        QCOMPARE(cena.loja.plataforma.janelas_movidas.size(), 2);
    }

    // Press, motions and release that reach the program together, in every order the window
    // system can leave them: the window ends moved by the pointer's whole travel, never holds
    // the mouse, and never follows a pointer with no button held.
    void arraste_soltura_adiantada_data()
    {
        QTest::addColumn<QString>("lugar");
        QTest::addColumn<bool>("gerenciador");
        QTest::addColumn<bool>("ja_solto");
        QTest::addColumn<int>("cancelados");
        for (const char *lugar : { "forma", "fra1", "fra2" }) {
            // The release was made before the move was asked for: nothing is asked of anyone.
            QTest::addRow("%s, solto antes do pedido", lugar) << lugar << true << true << 0;
            // The release came after the request, before the window manager took the pointer.
            QTest::addRow("%s, solto antes do gerenciador", lugar) << lugar << true << false << 1;
            QTest::addRow("%s, sem gerenciador, solto antes", lugar) << lugar << false << true << 0;
        }
    }

    void arraste_soltura_adiantada()
    {
        QFETCH(QString, lugar);
        QFETCH(bool, gerenciador);
        QFETCH(bool, ja_solto);
        QFETCH(int, cancelados);

        Cena cena;
        cena.loja.plataforma.move_janela_aceito = gerenciador;
        cena.loja.plataforma.botao_ja_solto = ja_solto;
        frmVarnelo &janela = cena.Abre();
        const QPoint antes = janela.pos();
        const Lugar onde = Lugar_De(janela, lugar);
        const QPoint inicio = onde.alvo->mapToGlobal(onde.ponto);
        const QPoint deslocamento(41, -27);

        // One motion only, straight to the end, as a flick gives it.
        QMouseEvent press(
            QEvent::MouseButtonPress, onde.ponto, inicio, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onde.alvo, &press);
        QMouseEvent move(QEvent::MouseMove, onde.ponto + deslocamento, inicio + deslocamento, Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onde.alvo, &move);
        QWidget *recebe = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : onde.alvo;
        QMouseEvent solta(QEvent::MouseButtonRelease, recebe->mapFromGlobal(inicio + deslocamento),
            inicio + deslocamento, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(recebe, &solta);

        QCOMPARE(janela.pos(), antes + deslocamento);
        QCOMPARE(cena.loja.plataforma.janelas_movidas.size(), 1);
        QCOMPARE(cena.loja.plataforma.movimentos_cancelados, cancelados);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        for (const QPoint passo : { QPoint(20, 12), QPoint(70, 45) })
            Move_Sem_Botao(&janela, inicio + deslocamento + passo);
        QCOMPARE(janela.pos(), antes + deslocamento);
        QCOMPARE(cena.loja.plataforma.janelas_movidas.size(), 1);
    }

    // A press and its release with no move between them, or a move shorter than Qt's
    // start-drag distance (a tap, a shaky click): no move is asked for, and the pointer
    // moving on with no button held carries nothing.
    void toque_nao_arrasta_data()
    {
        QTest::addColumn<QString>("lugar");
        QTest::addColumn<QPoint>("tremida");
        QTest::addColumn<bool>("gerenciador");
        // The longest move that must still count as a click: with Qt's default distance of 10 this
        // is 9 pixels.
        const int curta = QApplication::startDragDistance() - 1;
        for (const char *lugar : { "forma", "fra1", "fra2" })
            for (bool gerenciador : { false, true }) {
                const char *quem = gerenciador ? "gerenciador" : "sem gerenciador";
                // A null point means that no move is sent at all between press and release. With
                // three places, two kinds of click and two answers from the window manager, this
                // makes twelve rows.
                QTest::addRow("%s, toque, %s", lugar, quem) << lugar << QPoint() << gerenciador;
                QTest::addRow("%s, tremida, %s", lugar, quem) << lugar << QPoint(curta, 0) << gerenciador;
            }
    }

    void toque_nao_arrasta()
    {
        QFETCH(QString, lugar);
        QFETCH(QPoint, tremida);
        QFETCH(bool, gerenciador);

        Cena cena;
        cena.loja.plataforma.move_janela_aceito = gerenciador;
        frmVarnelo &janela = cena.Abre();
        const QPoint antes = janela.pos();
        const Lugar onde = Lugar_De(janela, lugar);
        const QPoint inicio = onde.alvo->mapToGlobal(onde.ponto);

        QMouseEvent press(
            QEvent::MouseButtonPress, onde.ponto, inicio, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(onde.alvo, &press);
        if (!tremida.isNull()) {
            QMouseEvent move(QEvent::MouseMove, onde.ponto + tremida, inicio + tremida, Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(onde.alvo, &move);
        }
        QMouseEvent solta(QEvent::MouseButtonRelease, onde.ponto + tremida, inicio + tremida, Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(onde.alvo, &solta);
        // Both points lie well beyond the start-drag distance, so if the press were still
        // remembered after the release, these moves would turn into a drag.
        for (const QPoint passo : { QPoint(40, 25), QPoint(90, 60) }) {
            QMouseEvent move(QEvent::MouseMove, onde.ponto + passo, inicio + passo, Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(onde.alvo, &move);
        }

        QCOMPARE(cena.loja.plataforma.janelas_movidas.size(), 0);
        QCOMPARE(janela.pos(), antes);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        // And the next real drag still moves it all the way.
        Arrasta(onde.alvo, onde.ponto, Qt::LeftButton, QPoint(30, -21));
        QCOMPARE(cena.loja.plataforma.janelas_movidas.size(), 1);
        // When the window manager accepts, it is the one to move the window, so the position tells
        // something only when it refuses.
        if (!gerenciador)
            QCOMPARE(janela.pos(), antes + QPoint(30, -21));
    }

    // Through the window system: the press on the background takes the mouse, the release
    // gives it back, and presses with other buttons meanwhile act on nothing.
    void arraste_pelo_sistema_de_janelas()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        QTest::mousePress(janela.fra2, Qt::LeftButton, {}, QPoint(300, 8));
        // The press alone neither takes the mouse nor asks for a move. Both wait for the pointer
        // to travel past the start-drag distance, which the move of 20 pixels below does.
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QCOMPARE(cena.loja.plataforma.janelas_movidas.size(), 0);
        const QPoint longe = janela.fra2->mapToGlobal(QPoint(320, 8));
        QMouseEvent move(
            QEvent::MouseMove, QPoint(320, 8), longe, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(janela.fra2, &move);
        // The window holds the mouse, not the frame that was pressed, since it is the window that
        // has to follow the pointer.
        QCOMPARE(QWidget::mouseGrabber(), static_cast<QWidget *>(&janela));
        QCOMPARE(cena.loja.plataforma.janelas_movidas.size(), 1);

        const QPoint sobre = janela.lblSobre->mapToGlobal(janela.lblSobre->rect().center());
        // A right press while the left button is still down, hence both in the set of held
        // buttons. On its own a right press on "Sobre" shows the message, so the empty list below
        // proves that the drag swallowed it.
        QMouseEvent direito(QEvent::MouseButtonPress, janela.mapFromGlobal(sobre), sobre, Qt::RightButton,
            Qt::LeftButton | Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(janela.lblSobre, &direito);
        QVERIFY(cena.loja.plataforma.mensagens.isEmpty());

        QTest::mouseRelease(janela.fra2, Qt::LeftButton, {}, QPoint(300, 8));
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
        QTest::mouseClick(janela.lblSobre, Qt::LeftButton);
        // Exactly one message: the controls answer again once the drag is over, and the earlier
        // right press was not merely put off until now.
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
    }

    // A release that never came (another grab took it): the next move without the button ends the drag.
    void arraste_sem_soltar()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        const QPoint inicio = janela.fra1->mapToGlobal(QPoint(300, 8));
        QMouseEvent press(
            QEvent::MouseButtonPress, QPoint(300, 8), inicio, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(janela.fra1, &press);
        const QPoint antes = janela.pos();

        // The order matters. The move with no button ends the drag, and the one that follows with
        // the left button held must not revive it. The other way round, the first move would be a
        // real drag of (20, 20).
        for (Qt::MouseButtons botoes : { Qt::MouseButtons(Qt::NoButton), Qt::MouseButtons(Qt::LeftButton) }) {
            const QPoint global = inicio + QPoint(20, 20);
            QMouseEvent move(QEvent::MouseMove, janela.mapFromGlobal(global), global, Qt::NoButton, botoes,
                Qt::NoModifier);
            QApplication::sendEvent(&janela, &move);
        }
        QCOMPARE(janela.pos(), antes);
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

    void sobre_data()
    {
        QTest::addColumn<Qt::MouseButton>("botao");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("mostra");

        QTest::newRow("esquerdo") << Qt::LeftButton << "visualização" << true;
        QTest::newRow("direito") << Qt::RightButton << "visualização" << true;
        QTest::newRow("meio") << Qt::MiddleButton << "visualização" << true;
        QTest::newRow("edição") << Qt::LeftButton << "edição" << true;
        QTest::newRow("edição, direito") << Qt::RightButton << "edição" << true;
        QTest::newRow("ocupada") << Qt::LeftButton << "ocupada" << false;
    }

    void sobre()
    {
        QFETCH(Qt::MouseButton, botao);
        QFETCH(QString, modo);
        QFETCH(bool, mostra);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        if (modo == u"edição") {
            // Row 3 is empty on the stored page, so the typed name and phone exist only in the
            // text boxes. They must outlast the message and must not reach the file.
            Pressiona(janela.lblNome[3]);
            QTest::keyClicks(janela.txtNome[3], QStringLiteral("Abel"));
            QTest::keyClicks(janela.txtFone[3], QStringLiteral("123"));
        } else if (modo == u"ocupada") {
            janela.Desabilita_Tudo2();
        }
        const QStringList antes = Retrato(janela);
        QStringList durante;
        // Runs while the message is being shown, which makes it possible to check that the window
        // is not greyed or altered behind it. It refers to local variables, so it is only good for
        // presses made inside this test.
        cena.loja.plataforma.ao_mostrar_mensagem
            = [&](const Plataforma_Teste::Mensagem &) { durante = Retrato(janela); };

        Pressiona(janela.lblSobre, botao);

        const auto &mensagens = cena.loja.plataforma.mensagens;
        QCOMPARE(mensagens.size(), mostra ? 1 : 0);
        QCOMPARE(Retrato(janela), antes);
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, Pagina_A1));
        // With no message there is no first entry to read, and the snapshot taken during the
        // message was never filled.
        if (!mostra)
            return;
        QCOMPARE(durante, antes);
        QCOMPARE(mensagens[0].icone, Plataforma::Icone::Informacao);
        const QString &texto = mensagens[0].texto;
        const QStringList linhas = texto.split(QStringLiteral("\r\n"));
        QCOMPARE(linhas.size(), 4);
        QCOMPARE(linhas[0], QStringLiteral("Varnelo v1.0.4"));
        // Together with the split above, this makes a carriage return plus line feed the only line
        // break allowed: a lone one of either would remain inside a line and fail here.
        for (const QString &linha : linhas) {
            QVERIFY2(!linha.trimmed().isEmpty(), qPrintable(texto));
            QVERIFY2(!linha.contains(u'\r') && !linha.contains(u'\n'), qPrintable(texto));
        }
        QVERIFY2(linhas[2].contains(u'@'), qPrintable(linhas[2]));
        if (modo == u"edição") {
            QVERIFY(Visivel(janela.fraCampos[3]));
            QCOMPARE(janela.txtNome[3]->text(), QStringLiteral("Abel"));
            QCOMPARE(janela.txtFone[3]->text(), QStringLiteral("123"));
        }
    }

    // Exit ends at once, with no question and no save.
    void sair_data()
    {
        QTest::addColumn<Qt::MouseButton>("botao");
        QTest::addColumn<bool>("edicao");

        QTest::newRow("visualização") << Qt::LeftButton << false;
        QTest::newRow("direito") << Qt::RightButton << false;
        QTest::newRow("durante a edição") << Qt::LeftButton << true;
        QTest::newRow("durante a edição, direito") << Qt::RightButton << true;
    }

    void sair()
    {
        QFETCH(Qt::MouseButton, botao);
        QFETCH(bool, edicao);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        // Read before the window opens, so that a write at any later moment, opening included,
        // would show in the last comparison.
        const QByteArray gravado = Loja_Teste::Bytes(u'A', 1);
        frmVarnelo &janela = cena.Abre();
        if (edicao) {
            Pressiona(janela.lblNome[2]);
            janela.txtNome[2]->setText(QStringLiteral("Alterada"));
            janela.txtFone[2]->setText(QStringLiteral("0000"));
        }
        QVERIFY(janela.lblSair->isEnabled());

        // The press runs inside the helper, which hands back the exit code, or Nao_Encerrou when
        // the program did not end. Zero therefore means both that it ended and that it ended
        // normally.
        QCOMPARE(Executa_Ate_Encerrar(cena.loja.plataforma, [&] { Pressiona(janela.lblSair, botao); }), 0);

        QVERIFY(cena.loja.plataforma.mensagens.isEmpty());
        QVERIFY(cena.loja.plataforma.perguntas.isEmpty());
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), gravado);
    }

    // Busy, "Sair" is greyed and deaf.
    void sair_ocupada()
    {
        Cena cena;
        frmVarnelo &janela = cena.Abre();
        janela.Desabilita_Tudo2();
        QCOMPARE(
            Executa_Ate_Encerrar(cena.loja.plataforma, [&] { Pressiona(janela.lblSair); }), Nao_Encerrou);
        // Checks the platform's own record as well: the press did not even ask for the program to
        // end.
        QVERIFY(cena.loja.plataforma.encerramentos.isEmpty());
    }

    // The filter serves any control that hands it what to call: a press on the control, or
    // only on its background, a double click as a second press, the release never, and
    // nothing while it is disabled.
    void filtro_de_qualquer_controle_data()
    {
        QTest::addColumn<bool>("so_fundo");
        QTest::addColumn<bool>("no_filho");
        QTest::addColumn<bool>("ligado");
        QTest::addColumn<int>("pressoes");
        QTest::newRow("no controle") << false << false << true << 2;
        QTest::newRow("sobre um filho") << false << true << true << 2;
        QTest::newRow("so fundo, no fundo") << true << false << true << 2;
        QTest::newRow("so fundo, sobre um filho") << true << true << true << 0;
        QTest::newRow("desabilitado") << false << false << false << 0;
    }

    void filtro_de_qualquer_controle()
    {
        QFETCH(bool, so_fundo);
        QFETCH(bool, no_filho);
        QFETCH(bool, ligado);
        QFETCH(int, pressoes);
        QWidget controle;
        controle.resize(200, 100);
        controle.setMouseTracking(true);
        auto *filho = new QWidget(&controle);
        filho->setGeometry(100, 0, 100, 100);
        QList<Qt::MouseButton> vistas;
        int movimentos = 0;
        Instala_Filtro_Mouse(&controle,
            { [&](Qt::MouseButton botao, Qt::KeyboardModifiers, QPointF) { vistas << botao; },
                [&](Qt::MouseButtons, Qt::KeyboardModifiers, QPointF) { ++movimentos; }, so_fundo });
        controle.setEnabled(ligado);
        controle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&controle));
        // The events go to the control itself, as Qt delivers them to a child it passes up.
        const QPoint onde = no_filho ? QPoint(150, 50) : QPoint(50, 50);
        for (const QEvent::Type tipo : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                 QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease, QEvent::MouseMove }) {
            const bool solta = tipo == QEvent::MouseButtonRelease || tipo == QEvent::MouseMove;
            QMouseEvent evento(tipo, onde, controle.mapToGlobal(onde),
                tipo == QEvent::MouseMove ? Qt::NoButton : Qt::RightButton,
                solta ? Qt::NoButton : Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(&controle, &evento);
        }
        QCOMPARE(vistas, QList<Qt::MouseButton>(pressoes, Qt::RightButton));
        QCOMPARE(movimentos > 0, ligado && pressoes > 0);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_eventos)
#include "tst_eventos.moc"
