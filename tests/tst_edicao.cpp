// Opening, cancelling, saving and deleting entries, driven as a user does: presses on the
// window's labels and typing into its text boxes; checked on the window and the file's bytes.

#include "frmvarnelo.h"
#include "janela_teste.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QTest>

#ifdef Q_OS_UNIX
#include "limite_tamanho.h"
#endif

namespace
{

// All five slots are filled with different values, so an entry that lands in the wrong row shows
// up in the comparisons.
const Entradas Pagina_A1 = { Entrada { QStringLiteral("Ana"), QStringLiteral("1111") },
    Entrada { QStringLiteral("Alice"), QStringLiteral("2222") },
    Entrada { QStringLiteral("Artur"), QStringLiteral("3333") },
    Entrada { QStringLiteral("Amélia"), QStringLiteral("4444") },
    Entrada { QStringLiteral("Abel"), QStringLiteral("5555") } };

// Page 3 of A: slot 3 free.
const Entradas Pagina_A3 = { Entrada { QStringLiteral("Amanda"), QStringLiteral("1010") },
    Entrada { QStringLiteral("Aldo"), QStringLiteral("1111") },
    Entrada { QStringLiteral("Aurora"), QStringLiteral("1212") }, Entrada {},
    Entrada { QStringLiteral("Augusto"), QStringLiteral("1414") } };

// Clicks into the box, selects what it holds and types over it, key by key; a
// character beyond ASCII comes as the text of one key, as a keyboard layout sends it.
void Digita(QLineEdit *caixa, const QString &texto)
{
    // The click gives the box the focus; Ctrl+A and Delete then empty it, so an empty texto leaves
    // it blank.
    QTest::mouseClick(caixa, Qt::LeftButton);
    QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(caixa, Qt::Key_Delete);
    // Goes by code points, not QChars: "😀" is two UTF-16 units but has to arrive as one key event,
    // not as two halves of a surrogate pair.
    for (char32_t c : texto.toUcs4()) {
        // 0x20 to 0x7E are the printable ASCII characters, the ones keyClick can be given as a
        // char.
        if (c >= 0x20 && c < 0x7F)
            QTest::keyClick(caixa, char(c));
        else
            QTest::sendKeyEvent(
                QTest::Click, caixa, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
    }
}

// Brings the text in whole, line breaks included. Ctrl+V replaces the selection, so no Delete is
// needed first.
void Cola(QLineEdit *caixa, const QString &texto)
{
    QApplication::clipboard()->setText(texto);
    QTest::mouseClick(caixa, Qt::LeftButton);
    QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(caixa, Qt::Key_V, Qt::ControlModifier);
}

// Splits at LF and drops one CR from the end of a line. In a page as the program writes it,
// element 0 is the header, 1 + 2 * s is the name of slot s and 2 + 2 * s its phone; slot 3 is at 7
// and 8. The line end that closes the file leaves an empty last element.
QList<QByteArray> Linhas(const QByteArray &bytes)
{
    QList<QByteArray> linhas = bytes.split('\n');
    for (QByteArray &linha : linhas)
        linha.chop(linha.endsWith('\r') ? 1 : 0);
    return linhas;
}

// Editing mode with the panel of `posicao` open.
void Confere_Edicao(const frmVarnelo &janela, int posicao)
{
    // Exactly one panel may be visible. A check that fails in here returns from this helper only:
    // the test is marked as failed, but its next lines still run.
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        QCOMPARE(Visivel(janela.fraCampos[s]), s == posicao);
    QVERIFY(janela.lblIncluir->isEnabled());
    QVERIFY(janela.lblExcluir->isEnabled());
    QVERIFY(janela.lblSobre->isEnabled());
    QVERIFY(janela.lblSair->isEnabled());
    // While a row is open, the search, the letters and the other rows are shut off, so the page
    // cannot be changed under the edit. fra2 has to stay enabled, because a disabled parent would
    // disable the children in it too.
    QVERIFY(!janela.lblPesquisar->isEnabled());
    QVERIFY(!janela.fra1->isEnabled());
    QVERIFY(janela.fra2->isEnabled());
    for (const Rotulo *letra : janela.Barra_Letras)
        QVERIFY(!letra->isEnabled());
    // Only the first five lblNome open rows; the ones from 5 on are captions of the edit panels
    // and are not checked here.
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        QVERIFY(!janela.lblNome[s]->isEnabled());
    QCOMPARE(Setas(janela), QStringLiteral("0000"));
    QVERIFY(janela.txtNome[posicao]->isEnabled());
    QVERIFY(janela.txtFone[posicao]->isEnabled());
    QCOMPARE(janela.lblCopyright->text(), QStringLiteral(".:: Varnelo"));
}

} // namespace

// The tests share no members: each one builds its own Cena, writes the pages it needs before
// opening the window, and then compares the window, the model and the stored bytes. The _data
// slots feed the test of the same name, one run for each row.
class tst_edicao : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row. A window left over from one row could take focus or events in the
    // next, so the Cena must have destroyed its own by then.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // All five slots with the left button, then one slot each with the right and the middle one.
    // The button travels as an int and is cast back where it is used.
    void abrir_e_cancelar_data()
    {
        QTest::addColumn<int>("posicao");
        QTest::addColumn<int>("botao");
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            QTest::addRow("posicao %d", s) << s << int(Qt::LeftButton);
        QTest::newRow("posicao 3, botao direito") << 3 << int(Qt::RightButton);
        QTest::newRow("posicao 1, botao do meio") << 1 << int(Qt::MiddleButton);
    }

    void abrir_e_cancelar()
    {
        QFETCH(int, posicao);
        QFETCH(int, botao);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        const QByteArray antes = Loja_Teste::Bytes(u'A', 1);
        // Before the first edit the model remembers no entry, and 0 stands for no page saved yet.
        QVERIFY(janela.Modelo().Antes_Da_Edicao().nome.isEmpty());
        QVERIFY(janela.Modelo().Antes_Da_Edicao().telefone.isEmpty());
        QCOMPARE(janela.Modelo().Pagina_Guardada(), 0);

        Pressiona(janela.lblNome[posicao], Qt::MouseButton(botao));
        Confere_Edicao(janela, posicao);
        // Opening the row copies the stored entry into the model.
        QCOMPARE(janela.Modelo().Antes_Da_Edicao().nome, Pagina_A1[posicao].nome);
        QCOMPARE(janela.Modelo().Antes_Da_Edicao().telefone, Pagina_A1[posicao].telefone);

        // Typing reaches the open panel, whichever container it lies in, and only its boxes.
        Digita(janela.txtNome[posicao], QStringLiteral("Outro nome"));
        Digita(janela.txtFone[posicao], QStringLiteral("9999"));
        QCOMPARE(janela.txtNome[posicao]->text(), QStringLiteral("Outro nome"));
        QCOMPARE(janela.txtFone[posicao]->text(), QStringLiteral("9999"));
        // The label keeps the stored name while the box is being typed in.
        QCOMPARE(janela.lblMostraNome[posicao]->text(), Pagina_A1[posicao].nome);

        // The cancel label of a slot is found through Indice_Voltar, not by the slot's own number.
        Pressiona(janela.lblVoltar.at(Indice_Voltar[posicao]), Qt::MouseButton(botao));
        Confere_Visualizacao(janela);
        // Looks at all five rows, because a cancel that put the old entry back into the wrong one
        // would otherwise pass.
        for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
            QCOMPARE(janela.txtNome[s]->text(), Pagina_A1[s].nome);
            QCOMPARE(janela.txtFone[s]->text(), Pagina_A1[s].telefone);
            QCOMPARE(janela.lblMostraNome[s]->text(), Pagina_A1[s].nome);
        }
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), antes);
        // Cancelling does not clear the remembered entry; it stays until another edit replaces it.
        QCOMPARE(janela.Modelo().Antes_Da_Edicao().nome, Pagina_A1[posicao].nome);
        QVERIFY(cena.loja.plataforma.mensagens.isEmpty());

        // A later save on the page writes the cancelled entry as it is stored.
        const int outra = (posicao + 1) % 5;
        // The neighbour wraps round: after slot 4 comes slot 0.
        Pressiona(janela.lblNome[outra]);
        Digita(janela.txtNome[outra], QStringLiteral("Adriana"));
        Pressiona(janela.lblIncluir);
        // Only the neighbour's name was typed, so its phone and the other four entries must come
        // out as stored, without "Outro nome" or "9999".
        Entradas esperadas = Pagina_A1;
        esperadas[outra].nome = QStringLiteral("Adriana");
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), Bytes_Pagina(1, esperadas));
    }

    // Each row gives what is typed, the two raw lines expected in the file and the text the window
    // shows afterwards. Keys are numbered across the pages of a letter, as (pagina - 1) * 5 +
    // posicao: page 10, slot 2 is 9 * 5 + 2, so Nome47.
    void salvar_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<int>("posicao");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("fone");
        QTest::addColumn<int>("botao");
        QTest::addColumn<QByteArray>("linha_nome");
        QTest::addColumn<QByteArray>("linha_fone");
        QTest::addColumn<QString>("nome_mostrado");
        QTest::addColumn<QString>("fone_mostrado");

        const int esq = Qt::LeftButton;
        QTest::newRow("maria em M") << "M" << 1 << 0 << "maria"
                                    << "3456-7890" << esq << QByteArray("Nome0=maria")
                                    << QByteArray("Telefone0=3456-7890") << "maria"
                                    << "3456-7890";
        // A lower-case initial is accepted and stored as typed. The key is 5 + 3 = 8.
        QTest::newRow("xavier em X") << "X" << 2 << 3 << "xavier"
                                     << "1" << esq << QByteArray("Nome8=xavier") << QByteArray("Telefone8=1")
                                     << "xavier"
                                     << "1";
        QTest::newRow("Ximena em X") << "X" << 1 << 1 << "Ximena"
                                     << "2" << esq << QByteArray("Nome1=Ximena") << QByteArray("Telefone1=2")
                                     << "Ximena"
                                     << "2";
        QTest::newRow("yara em Y") << "Y" << 1 << 4 << "yara"
                                   << "3" << esq << QByteArray("Nome4=yara") << QByteArray("Telefone4=3")
                                   << "yara"
                                   << "3";
        QTest::newRow("Yuri em Y, pagina 10")
            << "Y" << 10 << 2 << "Yuri"
            << "4" << esq << QByteArray("Nome47=Yuri") << QByteArray("Telefone47=4") << "Yuri"
            << "4";
        // The file keeps the spaces as typed, while the window shows the values trimmed. The name
        // may end in spaces but not begin with one, which recusado_data covers.
        QTest::newRow("espacos em volta")
            << "A" << 1 << 2 << "Artur  "
            << "  3333  " << esq << QByteArray("Nome2=Artur  ") << QByteArray("Telefone2=  3333  ") << "Artur"
            << "3333";
        // Only the first "=" of a line parts key from value, so the later ones belong to the
        // value. A phone of "=1=" gives "Telefone0==1=" and still reads back whole.
        QTest::newRow("igual no nome") << "A" << 1 << 0 << "Ana=Maria=Souza"
                                       << "=1=" << esq << QByteArray("Nome0=Ana=Maria=Souza")
                                       << QByteArray("Telefone0==1=") << "Ana=Maria=Souza"
                                       << "=1=";
        // One byte for each character: é is 0xE9, Á is 0xC1 and ç is 0xE7.
        QTest::newRow("acentos") << "A" << 1 << 3 << "Amélia Ávila"
                                 << "ç" << esq << QByteArray("Nome3=Am\xe9lia \xc1vila")
                                 << QByteArray("Telefone3=\xe7") << "Amélia Ávila"
                                 << "ç";
        // An accented initial files under its letter without its accent.
        QTest::newRow("Érica em E") << "E" << 1 << 0 << "Érica"
                                    << "5" << esq << QByteArray("Nome0=\xc9rica") << QByteArray("Telefone0=5")
                                    << "Érica"
                                    << "5";
        QTest::newRow("álvaro em A") << "A" << 2 << 1 << "álvaro"
                                     << "6" << esq << QByteArray("Nome6=\xe1lvaro")
                                     << QByteArray("Telefone6=6") << "álvaro"
                                     << "6";
        // The literal is cut after \xc7 because a hex escape takes as many hex digits as follow
        // it, and the "a" of "arsamba" is one.
        QTest::newRow("Ç em C") << "C" << 1 << 2 << "Çarsamba"
                                << "7" << esq
                                << QByteArray("Nome2=\xc7"
                                              "arsamba")
                                << QByteArray("Telefone2=7") << "Çarsamba"
                                << "7";
        // The euro sign is byte 0x80 in Windows-1252 and has no place in Latin-1, so this row
        // tells the two encodings apart.
        QTest::newRow("euro") << "A" << 1 << 4 << "A€"
                              << "€ 5" << esq << QByteArray("Nome4=A\x80") << QByteArray("Telefone4=\x80 5")
                              << "A€"
                              << "€ 5";
        // An empty phone is accepted, unlike an empty name, and its line is still written with
        // nothing after the "=".
        QTest::newRow("linha livre, fone vazio")
            << "B" << 1 << 1 << "Bruno"
            << "" << esq << QByteArray("Nome1=Bruno") << QByteArray("Telefone1=") << "Bruno"
            << "";
        // The right and middle buttons have to open the row and save it just as the left one does.
        QTest::newRow("botao direito") << "A" << 1 << 1 << "Alice B"
                                       << "2" << int(Qt::RightButton) << QByteArray("Nome1=Alice B")
                                       << QByteArray("Telefone1=2") << "Alice B"
                                       << "2";
        QTest::newRow("botao do meio") << "A" << 1 << 1 << "Alice C"
                                       << "2" << int(Qt::MiddleButton) << QByteArray("Nome1=Alice C")
                                       << QByteArray("Telefone1=2") << "Alice C"
                                       << "2";
    }

    void salvar()
    {
        QFETCH(QString, letra);
        QFETCH(int, pagina);
        QFETCH(int, posicao);
        QFETCH(QString, nome);
        QFETCH(QString, fone);
        QFETCH(int, botao);
        QFETCH(QByteArray, linha_nome);
        QFETCH(QByteArray, linha_fone);
        QFETCH(QString, nome_mostrado);
        QFETCH(QString, fone_mostrado);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        Vai_Para(janela, letra.front(), pagina);
        // Taken from the boxes before the edit, so the four untouched slots are expected back as
        // they were, whatever the page held.
        Entradas esperadas;
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            esperadas[s] = { janela.txtNome[s]->text(), janela.txtFone[s]->text() };

        Pressiona(janela.lblNome[posicao], Qt::MouseButton(botao));
        Digita(janela.txtNome[posicao], nome);
        Digita(janela.txtFone[posicao], fone);
        Pressiona(janela.lblIncluir, Qt::MouseButton(botao));

        QVERIFY(cena.loja.plataforma.mensagens.isEmpty());
        // The text as typed, not trimmed: the outer spaces belong in the file.
        esperadas[posicao] = { nome, fone };
        const QByteArray bytes = Loja_Teste::Bytes(letra.front(), pagina);
        // The whole page is compared first, which also catches a change in another slot. The two
        // lines after it are held against literal bytes, so the encoding is not judged by
        // Bytes_Pagina alone.
        QCOMPARE(bytes, Bytes_Pagina(pagina, esperadas));
        const QList<QByteArray> linhas = Linhas(bytes);
        QCOMPARE(linhas.at(1 + 2 * posicao), linha_nome);
        QCOMPARE(linhas.at(2 + 2 * posicao), linha_fone);

        Confere_Visualizacao(janela);
        QCOMPARE(janela.fra2->Titulo(), letra + u':');
        QCOMPARE(janela.Pagina(), pagina);
        // A save that succeeds records its page in the model; after a refusal this stays 0.
        QCOMPARE(janela.Modelo().Pagina_Guardada(), pagina);
        QCOMPARE(janela.lblPagina->text(), QString::number(pagina));
        QCOMPARE(janela.lblMostraNome[posicao]->text(), nome_mostrado);
        QCOMPARE(janela.lblMostraTelefone[posicao]->text(), fone_mostrado);
        // The closed row's boxes hold the trimmed text too, the same as the labels, so the next
        // edit starts from there.
        QCOMPARE(janela.txtNome[posicao]->text(), nome_mostrado);
        QCOMPARE(janela.txtFone[posicao]->text(), fone_mostrado);
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            if (s != posicao)
                QCOMPARE(janela.lblMostraNome[s]->text(), esperadas[s].nome);
    }

    void salvar_sem_mudar()
    {
        Cena cena;
        // A page as another program might leave it: a wrong number in the header, LF and CR LF
        // mixed, spaces round a key and its value, a line without "=", Nome7 twice, several keys
        // absent and no line end after the last value.
        Loja_Teste::Grava_Bytes(u'A', 2,
            "{ P\xe1gina 9 }\n"
            "  Nome5 =  Ana  \n"
            "Telefone5=1\r\n"
            "lixo\r\n"
            "Nome7=Antigo\r\n"
            "Nome7=Atual\r\n"
            "Telefone9=  99");
        frmVarnelo &janela = cena.Abre();
        Vai_Para(janela, u'A', 2);
        // Slot 2 of page 2 is Nome7, the key that appears twice. It is opened and saved with
        // nothing typed.
        Pressiona(janela.lblNome[2]);
        Pressiona(janela.lblIncluir);

        QVERIFY(cena.loja.plataforma.mensagens.isEmpty());
        // Saving writes the page anew from what was read. The header gets the page's real number,
        // "  Ana  " becomes "Ana", the later Nome7 wins, the junk line is gone, absent keys come
        // out empty, and "  99" is read although the file ends right after it.
        QCOMPARE(Loja_Teste::Bytes(u'A', 2),
            QByteArray("{ P\xe1gina 2 }\r\n"
                       "Nome5=Ana\r\nTelefone5=1\r\n"
                       "Nome6=\r\nTelefone6=\r\n"
                       "Nome7=Atual\r\nTelefone7=\r\n"
                       "Nome8=\r\nTelefone8=\r\n"
                       "Nome9=\r\nTelefone9=99\r\n"));
        Confere_Visualizacao(janela);
    }

    // Each row has a name that the letter's page must refuse and one that the same open row must
    // then accept.
    void recusado_data()
    {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("correto");

        QTest::newRow("vazio") << "A"
                               << ""
                               << "Alberto";
        // The first character itself has to match; leading spaces are not skipped.
        QTest::newRow("espaco antes") << "A"
                                      << " Alberto"
                                      << "Alberto";
        // The single letter "a" shows that one matching character, even in lower case, is a
        // complete name.
        QTest::newRow("so espacos") << "A"
                                    << "   "
                                    << "a";
        // A digit is refused only as the initial: "Alberto1" passes.
        QTest::newRow("digito") << "A"
                                << "1Alberto"
                                << "Alberto1";
        // No decomposition: none of the letters.
        QTest::newRow("O cortado em O") << "O"
                                        << "Øyvind"
                                        << "Oyvind";
        // É counts as E, so it is refused under A. In "Aérica" the accent comes after the initial
        // and does no harm.
        QTest::newRow("E agudo em A") << "A"
                                      << "Érica"
                                      << "Aérica";
        QTest::newRow("outra letra") << "A"
                                     << "Bia"
                                     << "Abia";
        QTest::newRow("K em J") << "J"
                                << "Karina"
                                << "Jkarina";
        // Lower-case initials are checked like capitals; "yasmin" does not pass under X.
        QTest::newRow("minuscula errada em X") << "X"
                                               << "yasmin"
                                               << "xasmin";
    }

    void recusado()
    {
        QFETCH(QString, letra);
        QFETCH(QString, nome);
        QFETCH(QString, correto);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        Vai_Para(janela, letra.front(), 1);
        // Only A has a page written by the test; for O, J and X the bytes the store already has
        // serve as the reference.
        const QByteArray antes = Loja_Teste::Bytes(letra.front(), 1);

        Pressiona(janela.lblNome[1]);
        Digita(janela.txtNome[1], nome);
        Digita(janela.txtFone[1], QStringLiteral("777"));
        Pressiona(janela.lblIncluir);

        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        QCOMPARE(
            cena.loja.plataforma.mensagens[0].texto, QStringLiteral("Nome diferente da letra da varnelo!"));
        QCOMPARE(cena.loja.plataforma.mensagens[0].icone, Plataforma::Icone::Erro);
        // The refusal leaves the row open with both typed values in it, so that nothing has to be
        // entered twice.
        Confere_Edicao(janela, 1);
        QCOMPARE(janela.txtNome[1]->text(), nome);
        QCOMPARE(janela.txtFone[1]->text(), QStringLiteral("777"));
        QCOMPARE(Loja_Teste::Bytes(letra.front(), 1), antes);
        // Still 0: a refused save does not count as one.
        QCOMPARE(janela.Modelo().Pagina_Guardada(), 0);

        // The edit goes on: put the name right and save.
        Digita(janela.txtNome[1], correto);
        Pressiona(janela.lblIncluir);
        // Still one message, the earlier one: the corrected name was taken without another.
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        Confere_Visualizacao(janela);
        QCOMPARE(
            Linhas(Loja_Teste::Bytes(letra.front(), 1)).at(3), QByteArray("Nome1=") + correto.toLatin1());
        // The phone was typed before the refusal and not touched since, yet it has to be saved
        // along with the new name.
        QCOMPARE(Linhas(Loja_Teste::Bytes(letra.front(), 1)).at(4), QByteArray("Telefone1=777"));
    }

    // no_nome chooses the box and colar the way in: line breaks are pasted, the other characters
    // are typed.
    void caracteres_recusados_data()
    {
        QTest::addColumn<bool>("no_nome");
        QTest::addColumn<bool>("colar");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");

        // The open row is the third: rows are counted from 1, as they are seen.
        const QString quebra_nome = QStringLiteral(
            "O nome da posição 3 contém um caractere que não pode ser gravado: quebra de linha.");
        const QString quebra_fone = QStringLiteral(
            "O telefone da posição 3 contém um caractere que não pode ser gravado: quebra de linha.");
        // LF, CR LF and CR are all refused with the same words. A break inside a value would split
        // its line in the file, and the rest would be lost when the page is read back.
        QTest::newRow("LF colado no nome") << true << true << "Ana\nMaria" << quebra_nome;
        QTest::newRow("CR LF colado no nome") << true << true << "Ana\r\nMaria" << quebra_nome;
        QTest::newRow("CR colado no nome") << true << true << "Ana\rMaria" << quebra_nome;
        QTest::newRow("LF colado no telefone") << false << true << "1111\n2222" << quebra_fone;
        // Ω has no byte in the file's encoding. The message names the character and its code
        // point, so that it can be found in the box.
        QTest::newRow("omega no telefone")
            << false << false << "Ω 123"
            << QStringLiteral(
                   "O telefone da posição 3 contém um caractere que não pode ser gravado: \"Ω\" (U+03A9).");
        // The emoji has to be reported as the one code point U+1F600, not as the surrogates that
        // make it up.
        QTest::newRow("emoji no nome")
            << true << false << "Ana 😀"
            << QStringLiteral(
                   "O nome da posição 3 contém um caractere que não pode ser gravado: \"😀\" (U+1F600).");
        // Both rules are broken here, a wrong letter and a line break. The letter is checked
        // first, and only its message appears.
        QTest::newRow("quebra com letra errada")
            << true << true << "Bia\nAna" << QStringLiteral("Nome diferente da letra da varnelo!");
    }

    void caracteres_recusados()
    {
        QFETCH(bool, no_nome);
        QFETCH(bool, colar);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        const QByteArray antes = Loja_Teste::Bytes(u'A', 1);

        // Slot 2, which the messages call position 3.
        Pressiona(janela.lblNome[2]);
        QLineEdit *caixa = no_nome ? janela.txtNome[2] : janela.txtFone[2];
        colar ? Cola(caixa, texto) : Digita(caixa, texto);
        // Makes sure the box really kept the character. Had it dropped or replaced a line break,
        // the refusal below would not be tested at all.
        QCOMPARE(caixa->text(), texto);
        Pressiona(janela.lblIncluir);

        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        QCOMPARE(cena.loja.plataforma.mensagens[0].texto, mensagem);
        QCOMPARE(cena.loja.plataforma.mensagens[0].icone, Plataforma::Icone::Erro);
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), antes);
        Confere_Edicao(janela, 2);
        // The refused character stays in the box for the user to correct.
        QCOMPARE(caixa->text(), texto);
        QCOMPARE(janela.Modelo().Pagina_Guardada(), 0);
    }

    // The keys follow the same count as in salvar_data: page 3, slot 0 is 2 * 5 + 0, so Nome10.
    // The rows also cover a slot that is already free and a delete with unsaved typing in the
    // boxes.
    void excluir_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<int>("posicao");
        QTest::addColumn<bool>("editar");
        QTest::addColumn<int>("botao");
        QTest::addColumn<QByteArray>("linha_nome");
        QTest::addColumn<QByteArray>("linha_fone");

        const int esq = Qt::LeftButton;
        QTest::newRow("posicao 2, pagina 1")
            << 1 << 2 << false << esq << QByteArray("Nome2=") << QByteArray("Telefone2=");
        QTest::newRow("posicao 0, pagina 3")
            << 3 << 0 << false << esq << QByteArray("Nome10=") << QByteArray("Telefone10=");
        QTest::newRow("posicao livre")
            << 3 << 3 << false << esq << QByteArray("Nome13=") << QByteArray("Telefone13=");
        QTest::newRow("depois de editar")
            << 3 << 4 << true << esq << QByteArray("Nome14=") << QByteArray("Telefone14=");
        QTest::newRow("botao direito")
            << 1 << 0 << false << int(Qt::RightButton) << QByteArray("Nome0=") << QByteArray("Telefone0=");
        QTest::newRow("botao do meio")
            << 1 << 4 << false << int(Qt::MiddleButton) << QByteArray("Nome4=") << QByteArray("Telefone4=");
    }

    void excluir()
    {
        QFETCH(int, pagina);
        QFETCH(int, posicao);
        QFETCH(bool, editar);
        QFETCH(int, botao);
        QFETCH(QByteArray, linha_nome);
        QFETCH(QByteArray, linha_fone);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        Loja_Teste::Grava(u'A', 3, Pagina_A3);
        // The page as written to the store, from which the expected result is built.
        const Entradas &guardadas = pagina == 1 ? Pagina_A1 : Pagina_A3;
        frmVarnelo &janela = cena.Abre();
        Vai_Para(janela, u'A', pagina);
        const QByteArray antes = Loja_Teste::Bytes(u'A', pagina);

        Pressiona(janela.lblNome[posicao]);
        // Text typed before the delete must reach neither the file nor the window.
        if (editar) {
            Digita(janela.txtNome[posicao], QStringLiteral("Alterado"));
            Digita(janela.txtFone[posicao], QStringLiteral("000"));
        }
        Pressiona(janela.lblExcluir, Qt::MouseButton(botao));

        QVERIFY(cena.loja.plataforma.mensagens.isEmpty());
        Entradas esperadas = guardadas;
        // The slot is emptied in place: the entries after it do not move up, and its two lines
        // stay in the file without a value.
        esperadas[posicao] = {};
        const QByteArray bytes = Loja_Teste::Bytes(u'A', pagina);
        QCOMPARE(bytes, Bytes_Pagina(pagina, esperadas));
        QCOMPARE(Linhas(bytes).at(1 + 2 * posicao), linha_nome);
        QCOMPARE(Linhas(bytes).at(2 + 2 * posicao), linha_fone);
        // Deleting a free slot writes the page again with the very same bytes. That holds because
        // Pagina_A3 was stored in the layout the program itself writes.
        if (guardadas[posicao].nome.isEmpty())
            QCOMPARE(bytes, antes);

        Confere_Visualizacao(janela);
        QCOMPARE(janela.Pagina(), pagina);
        // A delete is a write as well, so it records the page just as a save does.
        QCOMPARE(janela.Modelo().Pagina_Guardada(), pagina);
        QCOMPARE(janela.fra2->Titulo(), QStringLiteral("A:"));
        for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
            QCOMPARE(janela.lblMostraNome[s]->text(), esperadas[s].nome);
            QCOMPARE(janela.lblMostraTelefone[s]->text(), esperadas[s].telefone);
            QCOMPARE(janela.txtNome[s]->text(), esperadas[s].nome);
        }
        // What the cancel would restore is not the delete's business.
        QCOMPARE(janela.Modelo().Antes_Da_Edicao().nome, guardadas[posicao].nome);
        // In the "depois de editar" row this is the stored "1414", not the typed "000".
        QCOMPARE(janela.Modelo().Antes_Da_Edicao().telefone, guardadas[posicao].telefone);
    }

    // Another program's line ends: a lone CR in a value ends it there (the rest of that line
    // has no "="), so the page shows, deletes and saves like any other, and a row is counted
    // from 1 where a refusal names it.
    void cr_solto_de_outro_programa_data()
    {
        QTest::addColumn<bool>("excluir");
        QTest::newRow("excluir a linha 1") << true;
        QTest::newRow("salvar a linha 1") << false;
    }

    void cr_solto_de_outro_programa()
    {
        QFETCH(bool, excluir);
        Cena cena;
        // The CR in "Mar\rcos" ends the value at "Mar" and leaves "cos" as a line of its own. The
        // CR after "Telefone3=3" ends that line too, but what follows it is a proper key, so Nome4
        // is read.
        Loja_Teste::Grava_Bytes(u'M', 1,
            "{ P\xE1gina 1 }\r\nNome0=Mia\r\nTelefone0=1\r\nNome3=Mar\rcos\r\nTelefone3=3\rNome4=Nina\r\n");
        frmVarnelo &janela = cena.Abre();
        Vai_Para(janela, u'M', 1);
        QCOMPARE(janela.txtNome[3]->text(), QStringLiteral("Mar"));
        QCOMPARE(janela.txtFone[3]->text(), QStringLiteral("3"));
        QCOMPARE(janela.txtNome[4]->text(), QStringLiteral("Nina"));

        // The row that is edited is sound; the lone CRs are in other rows, which are written again
        // along with it.
        Pressiona(janela.lblNome[0]);
        if (excluir) {
            Pressiona(janela.lblExcluir);
        } else {
            Digita(janela.txtNome[0], QStringLiteral("Marta"));
            Pressiona(janela.lblIncluir);
        }
        QVERIFY(cena.loja.plataforma.mensagens.isEmpty());
        // No request to end the program either: the page must not be treated as a failure.
        QVERIFY(cena.loja.plataforma.encerramentos.isEmpty());
        Entradas esperadas {};
        // Only the name is typed in the save case, so Mia's phone "1" stays and goes with Marta.
        esperadas[0] = excluir ? Entrada {} : Entrada { QStringLiteral("Marta"), QStringLiteral("1") };
        esperadas[3] = { QStringLiteral("Mar"), QStringLiteral("3") };
        // Nina has no phone line in the file, which reads as an empty phone.
        esperadas[4] = { QStringLiteral("Nina"), QString() };
        // The page written is in the usual layout: line ends are CR LF, all ten lines are present
        // and the stray "cos" is gone.
        QCOMPARE(Loja_Teste::Bytes(u'M', 1), Bytes_Pagina(1, esperadas));
        Confere_Visualizacao(janela);
    }

    void legendas_do_painel_data()
    {
        QTest::addColumn<int>("posicao");
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            QTest::addRow("posicao %d", s) << s;
    }

    // Presses on the open panel's captions and on its background must do nothing, although the
    // labels at the front of the same arrays open rows.
    void legendas_do_painel()
    {
        QFETCH(int, posicao);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        const QByteArray antes = Loja_Teste::Bytes(u'A', 1);
        Pressiona(janela.lblNome[posicao]);
        // Unsaved text in the box: it would be lost if a press opened the row afresh or closed it.
        Digita(janela.txtNome[posicao], QStringLiteral("Aberto"));

        // All three buttons, because the labels that do act answer to each of them.
        for (Qt::MouseButton botao : { Qt::LeftButton, Qt::RightButton, Qt::MiddleButton }) {
            // The captions of a slot's panel come five places after its row labels: for slot 2
            // they are lblNome[7] and lblTelefone[7].
            Pressiona(janela.lblNome[5 + posicao], botao);
            Pressiona(janela.lblTelefone[5 + posicao], botao);
            QTest::mouseClick(janela.fraCampos[posicao], botao, {}, QPoint(400, 45));
        }

        Confere_Edicao(janela, posicao);
        QCOMPARE(janela.txtNome[posicao]->text(), QStringLiteral("Aberto"));
        // The remembered entry is still the stored one, not "Aberto".
        QCOMPARE(janela.Modelo().Antes_Da_Edicao().nome, Pagina_A1[posicao].nome);
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), antes);
        QVERIFY(cena.loja.plataforma.mensagens.isEmpty());
    }

    // Save and delete both write the page, so both have to meet the failure in the same way.
    void falha_de_gravacao_data()
    {
        QTest::addColumn<bool>("salvar");
        QTest::newRow("salvar") << true;
        QTest::newRow("excluir") << false;
    }

    void falha_de_gravacao()
    {
        QFETCH(bool, salvar);

        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        // Made after the page is on screen, so that only the write meets it.
        Loja_Teste::Troca_Por_Pasta(u'A', 1);
        // What the window shows behind the message.
        cena.loja.plataforma.ao_mostrar_mensagem = [&](const Plataforma_Teste::Mensagem &) {
            // Runs while the message is up and keeps what the window shows at that moment: the
            // status text, and "1" if both fra2 and lblSair are disabled. They are noted here and
            // compared later, since a check that failed inside the lambda would only return from
            // the lambda.
            cena.loja.plataforma.notas
                << janela.lblCopyright->text()
                << QString::number(!janela.fra2->isEnabled() && !janela.lblSair->isEnabled());
        };

        // Done for the delete as well; it needs the open row, while the typed name matters only to
        // the save.
        Pressiona(janela.lblNome[0]);
        Digita(janela.txtNome[0], QStringLiteral("Ana Paula"));
        // The press's own handler, so that the end unwinds through the program's frames only.
        const int status = Executa_Ate_O_Fim(cena.loja.plataforma, [&] {
            if (salvar)
                janela.lblIncluir_MouseDown(Qt::LeftButton);
            else
                janela.lblExcluir_MouseDown(Qt::LeftButton);
        });

        // A page that cannot be written ends the program with status 1, after a single message. A
        // refused name, by contrast, leaves the row open.
        QCOMPARE(status, 1);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        const auto &mensagem = cena.loja.plataforma.mensagens.first();
        QCOMPARE(mensagem.icone, Plataforma::Icone::Erro);
        // The message names the file with backslashes, whatever separator the platform running the
        // test uses.
        QVERIFY2(mensagem.texto.contains(QStringLiteral("\\Dat\\A\\1.dat")), qPrintable(mensagem.texto));
        // Below the first line there must be some text giving the reason. Its wording is left
        // open, as it may differ between systems.
        QVERIFY2(!mensagem.texto.section(QStringLiteral("\r\n"), 1).trimmed().isEmpty(),
            qPrintable(mensagem.texto));
        // Busy, with the status of the command, while the message is up.
        QCOMPARE(cena.loja.plataforma.notas,
            QStringList({ QString(15, u' ') + (salvar ? ".:: Salvando" : ".:: Excluindo"), "1" }));
        // Nothing was put in the folder's place.
        QVERIFY(QFileInfo(Loja_Teste::Arquivo(u'A', 1)).isDir());
    }

#ifdef Q_OS_UNIX
    // Here the failure comes while the new page is being written, not from something standing in
    // its place, so the old page is still there to be lost.
    void gravacao_que_falha_deixa_a_pagina_antiga()
    {
        Cena cena;
        Loja_Teste::Grava(u'A', 1, Pagina_A1);
        frmVarnelo &janela = cena.Abre();
        const QByteArray antes = Loja_Teste::Bytes(u'A', 1);
        Pressiona(janela.lblNome[0]);
        Digita(janela.txtNome[0], QStringLiteral("Ana Paula"));

        // No file may grow past 20 bytes: the new page cannot be written (root included).
        const int status = Executa_Ate_Encerrar(cena.loja.plataforma, [&] {
            // The limit lives inside the lambda, so that it covers the press and not the checks
            // that follow.
            const Limite_Tamanho limite(20);
            // If the limit could not be set, nothing is pressed. No message comes then, and the
            // test fails below instead of saving the page.
            if (limite.Ativo())
                Pressiona(janela.lblIncluir);
        });

        QCOMPARE(status, 1);
        QCOMPARE(cena.loja.plataforma.mensagens.size(), 1);
        QCOMPARE(cena.loja.plataforma.mensagens[0].icone, Plataforma::Icone::Erro);
        // The old page must be whole, so the new one cannot have been written over it in place: a
        // write that stopped at 20 bytes would have left it cut short.
        QCOMPARE(Loja_Teste::Bytes(u'A', 1), antes);
        // And no half-written temporary is left beside it.
        QCOMPARE(
            QDir(QFileInfo(Loja_Teste::Arquivo(u'A', 1)).absolutePath()).entryList(QDir::Files).size(), 10);
    }
#endif
};

// QTEST_MAIN supplies a main with a QApplication, needed for the widgets and the clipboard. The
// .moc include after it belongs to the Q_OBJECT class declared in this .cpp and has to come after
// the class.
QTEST_MAIN(tst_edicao)
#include "tst_edicao.moc"
