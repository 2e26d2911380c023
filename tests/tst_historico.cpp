// The history of changes: its records read back as written and refuse what is not one, every
// page write is recorded with its origin, a torn last record and a record whose page never
// changed (a kill between the two) are told apart, the compaction keeps 90 days and the size
// bound, and the real program lists, restores and refuses as it says.

#include "historico.h"
#include "historico_linha.h"
#include "letras.h"
#include "loja.h"
#include "loja_teste.h"
#include "pagina.h"
#include "pastas.h"
#include "sanitizadores.h"
#include "trava.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <thread>

namespace
{

// The qint64 keeps the arithmetic in 64 bits. One day is 86,400,000 ms and fits an int, but the 89
// days used below make 7,689,600,000 ms, which does not.
const qint64 Dia = qint64(24) * 3600 * 1000;

// The path is asked for on each call, since init() gives every test a folder of its own; a stored
// path would point into a folder already deleted.
QString Historico()
{
    return Caminho_Completo(Caminho_Historico_Relativo());
}

// A missing file, one that cannot be opened and an empty one all give an empty array, so comparing
// with an empty array does not prove that the file exists.
QByteArray Bytes_Historico()
{
    QFile arquivo(Historico());
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

// Puts raw bytes at the end without going through the store, so a test can plant torn lines or
// records of any age. The QFile closes on return, which flushes it before the next reader opens
// the file. A partial write returns false.
bool Acrescenta(const QByteArray &bytes)
{
    QFile arquivo(Historico());
    return arquivo.open(QIODevice::WriteOnly | QIODevice::Append) && arquivo.write(bytes) == bytes.size();
}

// Gives the records in the order of the walk, newest first, so index 0 is the latest change. The
// walk's result is true when it failed. QVERIFY cannot be used in a function that returns a value,
// so a failed read ends the whole test program.
QList<Mudanca> Todas()
{
    QList<Mudanca> mudancas;
    if (Percorre_Historico([&](const Mudanca &m) {
            mudancas.append(m);
            return true;
        }))
        qFatal("the history could not be read");
    return mudancas;
}

// An entry put in a free slot: "antes" stays empty. The position counts from 0 here but from 1 in
// the written line and in the program's listing, so this is the slot shown as "posição 1".
Mudanca Exemplo(qint64 momento, const QString &nome = QStringLiteral("Marta"))
{
    Mudanca m;
    m.momento = momento;
    m.origem = Origem::Janela;
    m.letra = u'M';
    m.pagina = 1;
    m.posicao = 0;
    m.depois = { nome, QStringLiteral("333") };
    return m;
}

// The status stays -1 when the program crashed or did not end in time, which matches none of the
// exit codes the tests expect (0, 1 and 2).
struct Resposta {
    int status = -1;
    QString saida;
    QString erros;
};

// The input is written and its channel closed before the wait, so a program that asks a question
// reads the answer or the end of input and does not hang. QProcess gathers the output in memory
// while waiting, so a long listing does not block the child. When the wait times out, the QProcess
// destructor kills the child.
Resposta Roda(const QString &programa, const QStringList &argumentos, const QByteArray &entrada = {})
{
    QProcess processo;
    processo.start(programa, argumentos);
    processo.write(entrada);
    processo.closeWriteChannel();
    Resposta resposta;
    if (!processo.waitForFinished(60000) || processo.exitStatus() != QProcess::NormalExit)
        return resposta;
    resposta.status = processo.exitCode();
    resposta.saida = QString::fromUtf8(processo.readAllStandardOutput());
    resposta.erros = QString::fromUtf8(processo.readAllStandardError());
    return resposta;
}

} // namespace

// Qt Test calls init() and cleanup() around every test slot and every row of its data, so each row
// starts from a newly mounted store and no test depends on what another left. A slot whose name
// ends in _data only fills the table of the slot with the same name.
class tst_Historico : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void registro_volta_igual_data();
    void registro_volta_igual();
    void linha_que_nao_e_registro_data();
    void linha_que_nao_e_registro();
    void cada_gravacao_registrada_data();
    void cada_gravacao_registrada();
    void ultimo_registro_rasgado();
    void registro_sem_pagina();
    void quedas_entre_registro_e_pagina();
    void compacta_90_dias();
    void compacta_pelo_tamanho();
    void restauracao_recusada_antes_de_gravar();
    void historico_que_nao_e_arquivo_data();
    void historico_que_nao_e_arquivo();
    void momento_data();
    void momento();
    void programa_restaura_importacao();
    void programa_pergunta_e_recusa();
    void programa_restauracao_morta();
    void programa_100_mil_registros();

private:
    // Owns the store's folder for one test. Destroying it deletes the folder with everything in
    // it, the copied program included.
    std::unique_ptr<QTemporaryDir> pasta;
    QString Programa();
};

// Monta_Loja takes no path, so the program folder must be set before the call; in the other order
// the store would be mounted outside the temporary folder.
void tst_Historico::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
    Define_Pasta_Programa(pasta->path());
    QVERIFY(Monta_Loja());
}

// Stops pointing the program at the folder before the folder is deleted.
void tst_Historico::cleanup()
{
    Define_Pasta_Programa(QString());
    pasta.reset();
}

// A portable copy of the real program, whose store is the test's.
QString tst_Historico::Programa()
{
    // Copied at most once per test; a second call finds the copy. QFile::copy keeps the
    // permissions, so the copy can still be run. A failed copy gives an empty path, which callers
    // check before running anything.
    const QString copia = pasta->filePath(QStringLiteral("varnelo"));
    if (!QFile::exists(copia) && !QFile::copy(QStringLiteral(VARNELO_PROGRAMA), copia))
        return {};
    return copia;
}

// The rows aim at what the line format must escape: tabs separate its fields and a backslash
// begins an escape.
void tst_Historico::registro_volta_igual_data()
{
    QTest::addColumn<int>("origem");
    QTest::addColumn<QString>("nome_antes");
    QTest::addColumn<QString>("nome_depois");
    QTest::addColumn<QString>("fone_depois");

    QTest::newRow("novo") << int(Origem::Janela) << QString() << QStringLiteral("Marta")
                          << QStringLiteral("333");
    QTest::newRow("acentos e sinais")
        << int(Origem::Importacao) << QStringLiteral("Érica") << QStringLiteral("Ñúñez = sócio © ™")
        << QStringLiteral("+55 (11) 3333");
    // The new name holds backslashes followed by letters, not real tabs or line ends. It must come
    // back as those same characters, so the writer has to escape the backslash itself. The old
    // name and the phone hold real tabs.
    QTest::newRow("tab, barra e escapes") << int(Origem::Sincronia) << QStringLiteral("a\tb\\c")
                                          << QStringLiteral("\\t\\n\\\\") << QStringLiteral("\t");
    // An empty name after the change is how a deletion is recorded.
    QTest::newRow("apagado") << int(Origem::Restauracao) << QStringLiteral("Marta") << QString() << QString();
    QTest::newRow("desfeito") << int(Origem::Desfazer) << QStringLiteral("M") << QStringLiteral("N")
                              << QString();
    QTest::newRow("outro programa") << int(Origem::Outra) << QString() << QStringLiteral("x") << QString();
}

void tst_Historico::registro_volta_igual()
{
    QFETCH(int, origem);
    QFETCH(QString, nome_antes);
    QFETCH(QString, nome_depois);
    QFETCH(QString, fone_depois);
    // Page 10 and position 4 are the last ones accepted: the refused lines in the next test
    // include page 11 and the written position 6, and position 4 is written as 5.
    Mudanca m = Exemplo(1799017957157);
    m.origem = Origem(origem);
    m.letra = u'Y';
    m.pagina = 10;
    m.posicao = 4;
    m.antes = { nome_antes, QStringLiteral("1") };
    m.depois = { nome_depois, fone_depois };
    const QByteArray linha = Formata_Registro(m);
    QVERIFY(linha.endsWith('\n'));
    // One line end, at the end: the file is read line by line, so a line end inside a field would
    // split the record.
    QCOMPARE(linha.count('\n'), 1);
    const std::optional<Mudanca> lida = Interpreta_Registro(linha);
    QVERIFY(lida);
    QCOMPARE(lida->momento, m.momento);
    QCOMPARE(int(lida->origem), origem);
    QCOMPARE(lida->letra, u'Y');
    QCOMPARE(lida->pagina, 10);
    QCOMPARE(lida->posicao, 4);
    QCOMPARE(lida->antes.nome, nome_antes);
    QCOMPARE(lida->antes.telefone, QStringLiteral("1"));
    QCOMPARE(lida->depois.nome, nome_depois);
    QCOMPARE(lida->depois.telefone, fone_depois);
}

// The first four rows break the line as a whole. Most of the others change one field and recompute
// the check, so that it is the field itself that has to be refused.
void tst_Historico::linha_que_nao_e_registro_data()
{
    QTest::addColumn<QByteArray>("linha");
    const QByteArray boa = Formata_Registro(Exemplo(1799017957157));
    QByteArray trocada = boa;
    // Turns "Marta" into "Narta" and leaves the check as it was. Each field is still valid alone,
    // so only the check can tell.
    trocada[trocada.indexOf("Marta")] = 'N';
    QTest::newRow("um byte trocado") << trocada;
    QTest::newRow("sem a verificação") << boa.first(boa.lastIndexOf('\t'));
    QTest::newRow("vazia") << QByteArray();
    // The length is given because the array would otherwise end at the first zero byte.
    QTest::newRow("lixo") << QByteArray("\0\0\0\0\0\0", 6);
    // Replaces one field and signs the line again. Field 0 is the moment, 1 the origin, 2 the
    // place such as M1.1, 5 the new name, and the last one the check. The check is a 16-bit CRC
    // over everything before it, the tab in front of it included, in four hexadecimal digits: 0x2f
    // is written as 002f.
    const auto com_campo = [&](int indice, const QByteArray &valor) {
        QList<QByteArray> campos = boa.trimmed().split('\t');
        campos[indice] = valor;
        campos.removeLast();
        QByteArray linha = campos.join('\t') + '\t';
        linha += QByteArray::number(qChecksum(linha, Qt::ChecksumIso3309), 16).rightJustified(4, '0');
        return linha;
    };
    QTest::newRow("momento que não é número") << com_campo(0, "ontem");
    QTest::newRow("origem desconhecida") << com_campo(1, "vizinho");
    QTest::newRow("letra K") << com_campo(2, "K1.1");
    QTest::newRow("página 11") << com_campo(2, "M11.1");
    // Positions in the text run from 1 to 5, so this row and the next lie just past each end.
    QTest::newRow("posição 6") << com_campo(2, "M1.6");
    QTest::newRow("posição 0") << com_campo(2, "M1.0");
    QTest::newRow("escape desconhecido") << com_campo(5, "Mar\\xta");
    // A backslash as the last character of a field begins an escape that has nothing after it.
    QTest::newRow("barra no fim") << com_campo(5, "Marta\\");
    QByteArray sobra = com_campo(5, "Marta");
    sobra.insert(sobra.lastIndexOf('\t'), "\textra");
    QTest::newRow("campo a mais") << sobra;
}

void tst_Historico::linha_que_nao_e_registro()
{
    QFETCH(QByteArray, linha);
    QVERIFY(!Interpreta_Registro(linha));
}

void tst_Historico::cada_gravacao_registrada_data()
{
    QTest::addColumn<int>("origem");
    QTest::newRow("janela") << int(Origem::Janela);
    QTest::newRow("importação") << int(Origem::Importacao);
    QTest::newRow("sincronia") << int(Origem::Sincronia);
    QTest::newRow("restauração") << int(Origem::Restauracao);
}

// Only the slots that change, as the page reads them back (spaces around a value go).
void tst_Historico::cada_gravacao_registrada()
{
    QFETCH(int, origem);
    Entradas entradas;
    entradas[1] = { QStringLiteral("Mia"), QStringLiteral("1") };
    entradas[3] = { QStringLiteral("Marta"), QStringLiteral("333") };
    // Written without an origin, so its two records carry Origem::Outra. They are the oldest, at
    // indexes 2 and 3 of the list below.
    QVERIFY(!Grava_Pagina(u'M', 2, entradas));
    // Taken after the first write, so the range checked below fits only the records of the second.
    const qint64 antes = QDateTime::currentMSecsSinceEpoch();
    // Slot 3 changes and slot 4 is filled, while slot 1 keeps "Mia" and must give no record. That
    // makes 2 + 2 = 4 records in all.
    entradas[3] = { QStringLiteral("  Marta Lima "), QStringLiteral("333") };
    entradas[4] = { QStringLiteral("Mauro"), QString() };
    Loja loja(pasta->path());
    QVERIFY(!loja.Grava_Pagina(u'M', 2, entradas, Origem(origem)));
    // The same entries are written a second time. The page already holds "Marta Lima" without the
    // spaces, so no slot differs and the history must not grow by a single byte.
    const qint64 tamanho = QFileInfo(Historico()).size();
    QVERIFY(!loja.Grava_Pagina(u'M', 2, entradas, Origem(origem)));
    QCOMPARE(QFileInfo(Historico()).size(), tamanho);
    const QList<Mudanca> mudancas = Todas();
    QCOMPARE(mudancas.size(), 4);
    // One write records its slots in rising order and the list is newest first, so slot 4 comes
    // before slot 3.
    QCOMPARE(mudancas[0].posicao, 4);
    QCOMPARE(mudancas[1].posicao, 3);
    for (const Mudanca &m : mudancas.first(2)) {
        QCOMPARE(int(m.origem), origem);
        QVERIFY(m.aplicada);
        QVERIFY(m.momento >= antes && m.momento <= QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(m.letra, u'M');
        QCOMPARE(m.pagina, 2);
    }
    QCOMPARE(mudancas[1].antes.nome, QStringLiteral("Marta"));
    QCOMPARE(mudancas[1].depois.nome, QStringLiteral("Marta Lima"));
    QCOMPARE(mudancas[0].antes.nome, QString());
    QCOMPARE(mudancas[0].depois.nome, QStringLiteral("Mauro"));
    QCOMPARE(int(mudancas[2].origem), int(Origem::Outra));
}

void tst_Historico::ultimo_registro_rasgado()
{
    Entradas entradas;
    entradas[0] = { QStringLiteral("Marta"), QStringLiteral("333") };
    QVERIFY(!Grava_Pagina(u'M', 1, entradas));
    // A valid record cut in half has neither its check nor its line end, as when the append itself
    // was interrupted.
    const QByteArray inteira
        = Formata_Registro(Exemplo(QDateTime::currentMSecsSinceEpoch(), QStringLiteral("Mia")));
    QVERIFY(Acrescenta(inteira.first(inteira.size() / 2)));
    QList<Mudanca> mudancas = Todas();
    QCOMPARE(mudancas.size(), 1);
    QCOMPARE(mudancas[0].depois.nome, QStringLiteral("Marta"));
    QVERIFY(mudancas[0].aplicada);

    // The next append starts a line of its own: the torn one stays apart and unread.
    entradas[0] = { QStringLiteral("Mauro"), QString() };
    QVERIFY(!Grava_Pagina(u'M', 1, entradas));
    const QByteArray bytes = Bytes_Historico();
    QVERIFY(bytes.endsWith('\n'));
    // One line end for Marta's record, one that closes the torn piece, and one for the new record.
    // Without the second, the new record would be glued to the torn piece and both would be lost.
    QCOMPARE(bytes.count('\n'), 3);
    mudancas = Todas();
    QCOMPARE(mudancas.size(), 2);
    QCOMPARE(mudancas[0].depois.nome, QStringLiteral("Mauro"));
    // The old value comes from the page, which still held Marta; the torn record of "Mia" has no
    // part in it.
    QCOMPARE(mudancas[0].antes.nome, QStringLiteral("Marta"));
    QVERIFY(mudancas[0].aplicada && mudancas[1].aplicada);
}

// A record made durable and then the page never replaced, as a kill between the two leaves it.
void tst_Historico::registro_sem_pagina()
{
    Entradas entradas;
    entradas[2] = { QStringLiteral("Ana"), QStringLiteral("1") };
    QVERIFY(!Grava_Pagina(u'A', 4, entradas));
    Entradas pretendidas = entradas;
    // Only slot 2 differs between the two sets, so a single record comes out of the comparison.
    pretendidas[2] = { QStringLiteral("Ana Lima"), QStringLiteral("1") };
    {
        // The record is written and confirmed, and no page write follows. The block ends the
        // annotation before the history is read and the page written again.
        Anotacao anotacao;
        QVERIFY(!anotacao.Anota(Mudancas_Da_Pagina(u'A', 4, entradas, pretendidas, 5, Origem::Janela)));
        QVERIFY(!anotacao.Confirma());
    }
    QList<Mudanca> mudancas = Todas();
    QCOMPARE(mudancas.size(), 2);
    // Whether a record was applied is judged against the page. The slot still holds "Ana" while
    // this record's new value is "Ana Lima", so it was not; the older record ends in "Ana", which
    // matches.
    QVERIFY(!mudancas[0].aplicada);
    QVERIFY(mudancas[1].aplicada);

    // Written again, for real: the cut one stays not applied, the new one is.
    QVERIFY(!Grava_Pagina(u'A', 4, pretendidas));
    mudancas = Todas();
    QCOMPARE(mudancas.size(), 3);
    QVERIFY(mudancas[0].aplicada);
    // The cut record also ends in "Ana Lima", the name now on the page. The walk has by then
    // undone the newest record, which takes the slot back to "Ana", so the cut one no longer
    // matches. Comparing every record with the present page would wrongly count it as applied.
    QVERIFY(!mudancas[1].aplicada);
    QVERIFY(mudancas[2].aplicada);

    // Walking back over all of them reaches the empty page the store began with.
    Vagas_Historico vagas;
    // The walk fills "vagas" as it goes: "agora" is the page as it stands and "entao" the page
    // after undoing the applied records. Here slot 2 goes from "Ana Lima" to "Ana", skips the cut
    // record and ends empty.
    QVERIFY(!Percorre_Historico([](const Mudanca &) { return true; }, &vagas));
    const QList<Vagas_Historico::Pagina_Mudada> paginas = vagas.Paginas_Diferentes();
    QCOMPARE(paginas.size(), 1);
    QCOMPARE(paginas[0].letra, u'A');
    QCOMPARE(paginas[0].pagina, 4);
    QCOMPARE(paginas[0].agora[2].nome, QStringLiteral("Ana Lima"));
    QCOMPARE(paginas[0].entao[2].nome, QString());
}

// SIGKILL at random moments of a page rewritten over and over: each time the page is old or
// new, and the history agrees with it: its newest record is applied exactly when the page
// holds its "after", and walking back from the page over every record applied reaches the
// empty page the store began with.
void tst_Historico::quedas_entre_registro_e_pagina()
{
    constexpr int Pagina = 3;
    Entradas uma;
    Entradas outra;
    // The two contents differ in the name and the phone of every slot, so a page mixing them
    // cannot pass for either, and each complete write gives five records.
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        uma[s] = { QStringLiteral("Alice %1").arg(s), QStringLiteral("%1").arg(s) };
        outra[s] = { QStringLiteral("Ávila Souza %1").arg(s), QString() };
    }
    // The writer takes the folder, the letter, the page and the mode, then five names and five
    // phones of the first content, and the same of the second: 24 arguments in all.
    QStringList argumentos { pasta->path(), QStringLiteral("A"), QString::number(Pagina),
        QStringLiteral("alterna") };
    for (const Entradas *e : { &uma, &outra }) {
        for (const Entrada &entrada : *e)
            argumentos << entrada.nome;
        for (const Entrada &entrada : *e)
            argumentos << entrada.telefone;
    }
    int nao_aplicados = 0;
    for (int vez = 0; vez < 60; ++vez) {
        QProcess gravador;
        gravador.start(QStringLiteral(GRAVADOR), argumentos);
        QVERIFY(gravador.waitForStarted());
        // Only the first round waits for output from the writer. From the second round on the page
        // already holds one of the two contents, so a kill before any write still leaves something
        // the checks below accept.
        if (vez == 0)
            QVERIFY(gravador.waitForReadyRead(10000));
        std::this_thread::sleep_for(
            std::chrono::microseconds(QRandomGenerator::global()->bounded(200, 6000)));
        ::kill(pid_t(gravador.processId()), SIGKILL);
        // Waits until the killed process is really gone, so nothing writes to the store while it
        // is read.
        QVERIFY(gravador.waitForFinished(10000));

        Entradas lidas;
        QVERIFY(!Le_Pagina(u'A', Pagina, lidas));
        // Slot 0 decides which content the page should hold, and all five names must then agree
        // with it; a half-written page would fail here.
        const bool e_uma = lidas[0].nome == uma[0].nome;
        QVERIFY(e_uma || lidas[0].nome == outra[0].nome);
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            QCOMPARE(lidas[s].nome, (e_uma ? uma : outra)[s].nome);

        Vagas_Historico vagas;
        // The walk is newest first, so the first record seen is the last one written.
        std::optional<Mudanca> ultima;
        // Counts the unapplied records of the whole history, earlier rounds included. So the bound
        // below grows with the round: 5 after the first, 300 after the sixtieth.
        int nesta = 0;
        QVERIFY(!Percorre_Historico(
            [&](const Mudanca &m) {
                if (!ultima)
                    ultima = m;
                nesta += m.aplicada ? 0 : 1;
                return true;
            },
            &vagas));
        QVERIFY(ultima);
        QCOMPARE(ultima->aplicada, lidas[size_t(ultima->posicao)].nome == ultima->depois.nome);
        // Each applied record undone must lead to the one before it, down to an empty page. A page
        // write that left no record would break the chain and leave a name or a phone here.
        for (const Vagas_Historico::Pagina_Mudada &pagina : vagas.Paginas_Diferentes())
            for (const Entrada &entrada : pagina.entao)
                QVERIFY2(entrada.nome.isEmpty() && entrada.telefone.isEmpty(), "a change without its record");
        // Each kill cuts at most one page write, whose records are its five slots.
        QVERIFY(nesta <= 5 * (vez + 1));
        // Assigned and not added, because the count already covers all the rounds so far.
        nao_aplicados = nesta;
    }
    qInfo("%d records of writes that a kill cut off", nao_aplicados);
}

void tst_Historico::compacta_90_dias()
{
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    // The lines go from the oldest to the newest, the order in which appends would leave them.
    // Records of 91 and 89 days stand on either side of the 90-day limit.
    QByteArray velhas;
    for (qint64 dias : { 400, 100, 91 })
        velhas += Formata_Registro(Exemplo(agora - dias * Dia, QStringLiteral("M%1").arg(dias)));
    QByteArray novas;
    for (qint64 dias : { 89, 1 })
        novas += Formata_Registro(Exemplo(agora - dias * Dia, QStringLiteral("M%1").arg(dias)));
    // The torn line is from today, so it can only be dropped for not being a record, never for its
    // age.
    const QByteArray rasgada = Formata_Registro(Exemplo(agora)).first(20);
    QVERIFY(Acrescenta(velhas + novas + rasgada));
    QVERIFY(!Compacta_Historico(agora));
    // Compared byte for byte: the lines kept are neither reordered nor changed.
    QCOMPARE(Bytes_Historico(), novas);

    // Nothing to drop: the file is not replaced.
    struct stat antes;
    QCOMPARE(::stat(QFile::encodeName(Historico()).constData(), &antes), 0);
    QVERIFY(!Compacta_Historico(agora));
    struct stat depois;
    QCOMPARE(::stat(QFile::encodeName(Historico()).constData(), &depois), 0);
    // A file replaced by a new one would have another inode number. The same number shows that the
    // compaction left the file in place.
    QCOMPARE(depois.st_ino, antes.st_ino);
    QCOMPARE(Bytes_Historico(), novas);

    // All of it old: an empty history.
    QVERIFY(!Compacta_Historico(agora + 200 * Dia));
    QCOMPARE(Bytes_Historico(), QByteArray());
}

// Past the bound, an append first keeps the newest half; the file never grows past it.
void tst_Historico::compacta_pelo_tamanho()
{
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    // A long name makes each line about 1 kB, so the bound is reached with few records. All are
    // dated now, so none can be dropped for its age.
    const QByteArray linha = Formata_Registro(Exemplo(agora, QString(900, u'M')));
    QByteArray bloco;
    while (bloco.size() < 1024 * 1024)
        bloco += linha;
    QFile arquivo(Historico());
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    // Writes whole lines in blocks of a little over 1 MiB, so the file ends just past the bound,
    // by one block at most.
    while (arquivo.size() <= Tamanho_Maximo_Historico)
        QCOMPARE(arquivo.write(bloco), bloco.size());
    // Closing flushes what is still buffered, so the store finds the full size when it appends.
    arquivo.close();
    Entradas entradas;
    entradas[0] = { QStringLiteral("Marta"), QStringLiteral("333") };
    QVERIFY(!Grava_Pagina(u'M', 1, entradas));
    const qint64 tamanho = QFileInfo(Historico()).size();
    // At most half the bound plus the new record, which is shorter than one of the long lines. The
    // lower limit leaves room for two lines, since the half rarely falls on the start of a line.
    QVERIFY2(tamanho <= Tamanho_Maximo_Historico / 2 + linha.size(), qPrintable(QString::number(tamanho)));
    QVERIFY(tamanho > Tamanho_Maximo_Historico / 2 - 2 * linha.size());
    const QList<Mudanca> mudancas = Todas();
    QCOMPARE(mudancas.first().depois.nome, QStringLiteral("Marta"));
    // The old lines all have the same length, so the bytes left after taking off the new record,
    // divided by that length, give how many were kept; the 1 is the new record.
    QCOMPARE(mudancas.size(), (tamanho - Formata_Registro(mudancas.first()).size()) / linha.size() + 1);
}

// A restore with a page that would be refused (a folder in its place): nothing is written,
// instead of the pages before it changing alone, and it says so.
void tst_Historico::restauracao_recusada_antes_de_gravar()
{
    const QString varnelo = Programa();
    QVERIFY(!varnelo.isEmpty());
    Entradas marta;
    marta[0] = { QStringLiteral("Marta"), QStringLiteral("333") };
    QVERIFY(!Grava_Pagina(u'M', 2, marta));
    // The pauses on both sides put the moment strictly between the two groups of writes, as the
    // records are dated in whole milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString momento = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Going back to the moment now means emptying page 1 and filling page 2 again. Page 2 is the
    // one that cannot be written, so writing in page order would have changed page 1 before
    // failing.
    QVERIFY(!Grava_Pagina(u'M', 1, marta));
    QVERIFY(!Grava_Pagina(u'M', 2, {}));
    QVERIFY(QFile::remove(pasta->filePath(QStringLiteral("Dat/M/2.dat"))));
    QVERIFY(QDir(pasta->path()).mkpath(QStringLiteral("Dat/M/2.dat")));
    // Taken after the folder is in place, so that what is compared at the end is the state the
    // restore found.
    const QByteArray antes = Bytes_Historico();
    const QByteArray pagina
        = Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat"));
    const Resposta restaura
        = Roda(varnelo, { QStringLiteral("--restaurar"), momento, QStringLiteral("--sim") });
    QCOMPARE(restaura.status, 1);
    QVERIFY2(restaura.erros.contains(QStringLiteral("2.dat"))
            && restaura.erros.contains(QStringLiteral("Nada mudou")),
        qPrintable(restaura.erros));
    QCOMPARE(Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat")), pagina);
    // The history is unchanged too: a refused restore leaves no records of changes that never
    // happened.
    QCOMPARE(Bytes_Historico(), antes);
}

// A FIFO or a link in the history's place: read, compacted and written without waiting for a
// writer, and never through the link; each refused as not a regular file, the page unchanged.
void tst_Historico::historico_que_nao_e_arquivo_data()
{
    QTest::addColumn<bool>("fifo");
    QTest::newRow("FIFO") << true;
    QTest::newRow("ligação simbólica") << false;
}

void tst_Historico::historico_que_nao_e_arquivo()
{
    QFETCH(bool, fifo);
    const QByteArray nativo = QFile::encodeName(Historico());
    const QString alvo = pasta->filePath(QStringLiteral("alvo.txt"));
    // mkfifo fails when the name is already taken, so this also relies on the mounted store having
    // no history file yet.
    if (fifo)
        QCOMPARE(::mkfifo(nativo.constData(), 0666), 0);
    else
        QVERIFY(QFile::link(alvo, Historico()));
    // The page is read before any attempt, to be compared at the end.
    const QByteArray antes = Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat"));
    Resultado falha = Compacta_Historico(QDateTime::currentMSecsSinceEpoch());
    if (fifo) {
        QVERIFY(falha);
        QCOMPARE(int(falha->causa), int(Falha::Causa::Nao_Comum));
        falha = Percorre_Historico([](const Mudanca &) { return true; });
        QVERIFY(falha);
        QCOMPARE(int(falha->causa), int(Falha::Causa::Nao_Comum));
        // The terminal names the file where it is.
        const Resposta lista = Roda(Programa(), { QStringLiteral("--historico") });
        QCOMPARE(lista.status, 1);
        QVERIFY2(lista.erros.contains(Historico()), qPrintable(lista.erros));
    }
    Entradas entradas;
    entradas[0] = { QStringLiteral("Marta"), QStringLiteral("333") };
    // The page must not change when its record cannot be kept, or the history would no longer lead
    // back through it. The write is refused as a whole, with the history's own cause.
    falha = Grava_Pagina(u'M', 1, entradas);
    QVERIFY(falha);
    QCOMPARE(int(falha->causa), int(Falha::Causa::Nao_Comum));
    QVERIFY(falha->Texto_Motivo().contains(QStringLiteral("arquivo comum")));
    // The link points to a file that does not exist. Opening it for writing and following it would
    // create the target, so its absence shows that the link was not followed.
    QVERIFY(!QFile::exists(alvo));
    QCOMPARE(Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat")), antes);
}

void tst_Historico::momento_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<qint64>("esperado"); // -1: refused
    // The fixed "now" from which the expected values are worked out. It must stay equal to the one
    // in momento(), or the relative rows would be off by the difference.
    const qint64 agora = QDateTime(QDate(2027, 1, 3), QTime(22, 10, 5), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("30min") << QStringLiteral("30min") << agora - 30 * 60 * 1000;
    QTest::newRow("2h") << QStringLiteral("2h") << agora - 2 * 3600 * 1000;
    QTest::newRow("1d") << QStringLiteral("1d") << agora - Dia;
    QTest::newRow("7d") << QStringLiteral("7d") << agora - 7 * Dia;
    QTest::newRow("data e hora em UTC") << QStringLiteral("2027-01-03T22:10:05Z") << agora;
    // 19:10:05 at three hours behind UTC is 22:10:05 in UTC, the same instant as the row above.
    QTest::newRow("com fuso") << QStringLiteral("2027-01-03T19:10:05-03:00") << agora;
    QTest::newRow("milissegundos") << QStringLiteral("2027-01-03T22:10:05.250Z") << agora + 250;
    // Text without a zone is local time, so the expected value is built with the machine's own
    // zone and the row holds wherever the test runs.
    QTest::newRow("local") << QStringLiteral("2027-01-03T22:10")
                           << QDateTime(QDate(2027, 1, 3), QTime(22, 10)).toMSecsSinceEpoch();
    QTest::newRow("data") << QStringLiteral("2027-01-03")
                          << QDateTime(QDate(2027, 1, 3), QTime(0, 0)).toMSecsSinceEpoch();
    QTest::newRow("espaço no lugar do T") << QStringLiteral("2027-01-03 22:10") << qint64(-1);
    QTest::newRow("unidade desconhecida") << QStringLiteral("3w") << qint64(-1);
    QTest::newRow("sem número") << QStringLiteral("h") << qint64(-1);
    QTest::newRow("negativo") << QStringLiteral("-2h") << qint64(-1);
    QTest::newRow("mês 13") << QStringLiteral("2027-13-01") << qint64(-1);
    QTest::newRow("vazio") << QString() << qint64(-1);
}

void tst_Historico::momento()
{
    QFETCH(QString, texto);
    QFETCH(qint64, esperado);
    const qint64 agora = QDateTime(QDate(2027, 1, 3), QTime(22, 10, 5), Qt::UTC).toMSecsSinceEpoch();
    const std::optional<qint64> lido = Interpreta_Momento(texto, agora);
    if (esperado < 0)
        QVERIFY(!lido);
    else
        QCOMPARE(lido.value_or(-1), esperado);
}

// An import, then a restore to a moment before it: the pages are back, the restore is in the
// history, and the moment the restore's own report gives (it deleted entries) takes it back again.
void tst_Historico::programa_restaura_importacao()
{
    const QString varnelo = Programa();
    QVERIFY(!varnelo.isEmpty());
    Entradas marta;
    marta[0] = { QStringLiteral("Marta"), QStringLiteral("333") };
    QVERIFY(!Grava_Pagina(u'M', 1, marta));
    const QByteArray antes = Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat"));
    const QString csv = pasta->filePath(QStringLiteral("c.csv"));
    // Marta already has the first slot of M's page 1, so Mario goes to the second, and Ana to the
    // first of A's page 1: two pages changed, one record each.
    QVERIFY(Escreve(csv, "Nome,Telefone\r\nMario,1\r\nAna,2\r\n"));
    // An import only fills free slots: its report has nothing to take back.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString momento = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const Resposta importa = Roda(varnelo, { QStringLiteral("--importar"), csv });
    QCOMPARE(importa.status, 0);
    QCOMPARE(importa.saida, QStringLiteral("2 importados, 0 já existentes, 0 não importados\n"));
    // The whole data folder after the import, which the second restore below has to bring back
    // byte for byte.
    const QMap<QString, QByteArray> importada = Retrato(pasta->filePath(QStringLiteral("Dat")));

    const Resposta lista = Roda(varnelo, { QStringLiteral("--historico") });
    QCOMPARE(lista.status, 0);
    const QStringList mostradas = lista.saida.split(u'\n', Qt::SkipEmptyParts);
    // One record from the page written by the test and two from the import.
    QCOMPARE(mostradas.size(), 3);
    // Newest first: the import's two in the order it wrote them, then the page written here.
    QVERIFY2(
        mostradas[2].contains(QStringLiteral(" outro programa: M, página 1, posição 1: vazia → Marta (333)")),
        qPrintable(lista.saida));
    QVERIFY(lista.saida.contains(QStringLiteral(" importação: A, página 1, posição 1: vazia → Ana (2)\n")));
    QVERIFY(lista.saida.contains(QStringLiteral(" importação: M, página 1, posição 2: vazia → Mario (1)\n")));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "))
                .match(mostradas[0])
                .hasMatch());

    const Resposta restaura
        = Roda(varnelo, { QStringLiteral("--restaurar"), momento, QStringLiteral("--sim") });
    QCOMPARE(restaura.status, 0);
    QVERIFY2(restaura.saida.contains(QStringLiteral("  M, página 1, posição 2: Mario (1) → vazia\n")),
        qPrintable(restaura.saida));
    QVERIFY(restaura.saida.contains(QStringLiteral("2 posições restauradas.\n")));
    // Marta's slot was the same at that moment, so it is neither restored nor listed.
    QVERIFY(!restaura.saida.contains(QStringLiteral("Marta")));
    QMap<QString, QByteArray> restaurada = Retrato(pasta->filePath(QStringLiteral("Dat")));
    QCOMPARE(restaurada.value(QStringLiteral("M/1.dat")), antes);
    // The page of A is not deleted by the restore: its file stays, with the content of an empty
    // page.
    QCOMPARE(restaurada.value(QStringLiteral("A/1.dat")), Pagina_Vazia(1));
    QCOMPARE(Todas().first().origem, Origem::Restauracao);

    // The last line of the report ends with the moment to go back to. It has no spaces, so the
    // last word of the line is the whole of it.
    const QString desfaz = restaura.saida.split(u'\n', Qt::SkipEmptyParts).last();
    QVERIFY(desfaz.startsWith(QStringLiteral("Para desfazer: varnelo --restaurar ")));
    const Resposta de_novo
        = Roda(varnelo, { QStringLiteral("--restaurar"), desfaz.section(u' ', -1), QStringLiteral("--sim") });
    QCOMPARE(de_novo.status, 0);
    QCOMPARE(Retrato(pasta->filePath(QStringLiteral("Dat"))), importada);
    // A day ago is before all the records, so even Marta's entry goes.
    const Resposta tudo
        = Roda(varnelo, { QStringLiteral("--restaurar"), QStringLiteral("1d"), QStringLiteral("--sim") });
    QCOMPARE(tudo.status, 0);
    QVERIFY(
        Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat")) == Pagina_Vazia(1));
}

void tst_Historico::programa_pergunta_e_recusa()
{
    const QString varnelo = Programa();
    QVERIFY(!varnelo.isEmpty());
    Entradas marta;
    marta[0] = { QStringLiteral("Marta"), QStringLiteral("333") };
    QVERIFY(!Grava_Pagina(u'M', 1, marta));
    const QByteArray cheia = Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat"));

    // A no, the end of input and a word that is neither yes nor no all count as a refusal. The
    // answer comes through a pipe and is not echoed, so the result follows the question on the
    // same line.
    for (const QByteArray &resposta : { QByteArray("n\n"), QByteArray(), QByteArray("talvez\n") }) {
        const Resposta nao = Roda(varnelo, { QStringLiteral("--restaurar"), QStringLiteral("1h") }, resposta);
        QCOMPARE(nao.status, 1);
        QVERIFY2(nao.saida.endsWith(QStringLiteral("Restaurar? [s/N] Nada mudou.\n")), qPrintable(nao.saida));
        QCOMPARE(Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat")), cheia);
    }
    // Wrong usage exits with 2, apart from the 1 of a restore that was declined or refused. The
    // options themselves exist, so the message must be about how they are used and not call them
    // unknown.
    for (const QStringList &errado : { QStringList { QStringLiteral("--restaurar"), QStringLiteral("ontem") },
             QStringList { QStringLiteral("--historico"), QStringLiteral("0") },
             QStringList { QStringLiteral("--historico"), QStringLiteral("-1") },
             QStringList { QStringLiteral("--historico"), QStringLiteral("7"), QStringLiteral("8") },
             QStringList { QStringLiteral("--sim") } }) {
        const Resposta recusa = Roda(varnelo, errado);
        QCOMPARE(recusa.status, 2);
        QVERIFY(!recusa.erros.isEmpty());
        QVERIFY2(!recusa.erros.contains(QStringLiteral("desconhecida")), qPrintable(recusa.erros));
    }

    const Resposta sim = Roda(varnelo, { QStringLiteral("--restaurar"), QStringLiteral("1h") }, "s\n");
    QCOMPARE(sim.status, 0);
    QVERIFY(sim.saida.contains(QStringLiteral("Restaurar? [s/N] 1 posição restaurada.\n")));
    QCOMPARE(
        Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat")), Pagina_Vazia(1));
    // Fills the page again so that the next restore would have something to change; otherwise an
    // unchanged page would prove nothing about the lock.
    QVERIFY(!Grava_Pagina(u'M', 1, marta));

    // While a window holds the store, nothing is restored.
    Trava trava = Trava::Ocupada;
    QVERIFY(!Trava_Dados(trava));
    QCOMPARE(trava, Trava::Obtida);
    const Resposta recusada
        = Roda(varnelo, { QStringLiteral("--restaurar"), QStringLiteral("1h"), QStringLiteral("--sim") });
    QCOMPARE(recusada.status, 1);
    QVERIFY2(recusada.erros.contains(Mensagem_Agenda_Aberta()), qPrintable(recusada.erros));
    QCOMPARE(Retrato(pasta->filePath(QStringLiteral("Dat"))).value(QStringLiteral("M/1.dat")), cheia);
    // Listing only reads.
    const Resposta lista = Roda(varnelo, { QStringLiteral("--historico"), QStringLiteral("1") });
    // The lock is still held by this test, and the listing works all the same. It shows the
    // restore confirmed with "s" above.
    QCOMPARE(lista.status, 0);
    QVERIFY(lista.saida.contains(QStringLiteral("restauração: M, página 1, posição 1: Marta (333) → vazia")));
}

// A restore killed with SIGKILL at random moments, its letter folders written side by side:
// every page is whole old or whole new, each of its records is applied exactly when its page
// is new, and walking back over every record still reaches the store as it began.
void tst_Historico::programa_restauracao_morta()
{
    const QString varnelo = Programa();
    QVERIFY(!varnelo.isEmpty());
    // 6 letters of 10 pages give 60 full pages. Each name carries its letter, page and slot, so an
    // entry that landed in the wrong place would not compare equal.
    QList<Pagina_Nova> cheias;
    for (int letra = 0; letra < 6; ++letra)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            Entradas entradas;
            for (int s = 0; s < Posicoes_Por_Pagina; ++s)
                entradas[size_t(s)]
                    = { QStringLiteral("%1 %2.%3").arg(Letras[size_t(letra)]).arg(pagina).arg(s),
                          QString::number(s) };
            cheias.append({ Letras[size_t(letra)], pagina, entradas });
        }
    // Taken before the first write and followed by a pause, so a restore to it empties all 60
    // pages.
    const QString inicio = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    int cortadas = 0;
    for (int vez = 0; vez < 15; ++vez) {
        // Pages that the previous round left full have no slot to change and get no new records;
        // only the emptied ones are written.
        for (const Pagina_Nova &pagina : cheias)
            QVERIFY(!Grava_Pagina(pagina.letra, pagina.pagina, pagina.entradas));
        // Taken once the pages are full again, to tell this round's restore records from those of
        // earlier rounds.
        const qint64 rodada = QDateTime::currentMSecsSinceEpoch();
        QProcess restauracao;
        restauracao.start(varnelo, { QStringLiteral("--restaurar"), inicio, QStringLiteral("--sim") });
        QVERIFY(restauracao.waitForStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(QRandomGenerator::global()->bounded(15, 60)));
        ::kill(pid_t(restauracao.processId()), SIGKILL);
        QVERIFY(restauracao.waitForFinished(10000));

        QMap<int, bool> nova; // by page: emptied by the restore
        for (qsizetype i = 0; i < cheias.size(); ++i) {
            Entradas lidas;
            QVERIFY(!Le_Pagina(cheias[i].letra, cheias[i].pagina, lidas));
            // Entries equal to a default set mean that the restore reached the page. Otherwise it
            // must hold all it had before, and counts as left by the kill.
            nova[int(i)] = lidas == Entradas {};
            QVERIFY2(nova[int(i)] || lidas == cheias[i].entradas, "a page neither old nor new");
            cortadas += nova[int(i)] ? 0 : 1;
        }
        // This round's restore: its records, the newest (a page already full is not written again,
        // so an earlier round's cut records may lie right below them).
        Vagas_Historico vagas;
        // Turns false at the first record that is not from this restore and stays so. With
        // restore, restore, window, restore from the newest down, only the first two are judged.
        bool no_topo = true;
        int discordantes = 0;
        QMap<int, int> aplicadas;
        QVERIFY(!Percorre_Historico(
            [&](const Mudanca &m) {
                no_topo = no_topo && m.origem == Origem::Restauracao && m.momento >= rodada;
                if (no_topo) {
                    // The restore changes only pages listed in "cheias", so the search always
                    // finds one and its distance from the start is the key used in "nova".
                    const int i = int(std::find_if(cheias.begin(), cheias.end(), [&](const Pagina_Nova &p) {
                        return p.letra == m.letra && p.pagina == m.pagina;
                    }) - cheias.begin());
                    // QCOMPARE returns without a value when it fails, which a lambda returning
                    // bool cannot do. The mismatches are counted here and checked after the walk.
                    discordantes += m.aplicada == nova[i] ? 0 : 1;
                    aplicadas[i] += m.aplicada ? 1 : 0;
                }
                return true;
            },
            &vagas));
        QCOMPARE(discordantes, 0);
        for (qsizetype i = 0; i < cheias.size(); ++i)
            QCOMPARE(aplicadas.value(int(i)), nova[int(i)] ? Posicoes_Por_Pagina : 0);
        for (const Vagas_Historico::Pagina_Mudada &pagina : vagas.Paginas_Diferentes())
            QVERIFY2(pagina.entao == Entradas {}, "a change without its record");
    }
    qInfo("%d pages of 900 left as they were by a kill", cortadas);
}

// 90 days of heavy use: 100,000 records over every slot. Listing them all and restoring the
// phone book to before the first each take under a second, and the restore empties every page.
void tst_Historico::programa_100_mil_registros()
{
    const QString varnelo = Programa();
    QVERIFY(!varnelo.isEmpty());
    constexpr int Registros = 100000;
    // The records start 89 days back, inside the 90 days that the history keeps and that both
    // commands below ask for.
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    const qint64 inicio = agora - 89 * Dia;
    // The phone book as it stands after each record, kept in memory. The old value of each record
    // is taken from it.
    std::vector<Entradas> paginas(Letras.size() * Paginas_Por_Letra);
    // A fixed seed gives the same records on every run, so the times compare from one run to
    // another.
    QRandomGenerator aleatorio(32);
    QByteArray bytes;
    for (int i = 0; i < Registros; ++i) {
        const int indice = int(aleatorio.bounded(quint32(paginas.size())));
        Mudanca m;
        // The records are evenly spaced: 7,689,600,000 ms over 100,000 records is 76,896 ms each,
        // about 77 seconds, so the last falls just before now.
        m.momento = inicio + qint64(i) * (89 * Dia / Registros);
        m.origem = i % 3 == 0 ? Origem::Sincronia : Origem::Janela;
        // With 10 pages a letter, index 23 is the letter at index 2, page 4.
        m.letra = Letras[size_t(indice / Paginas_Por_Letra)];
        m.pagina = indice % Paginas_Por_Letra + 1;
        m.posicao = int(aleatorio.bounded(Posicoes_Por_Pagina));
        // The old value is what the previous record left in that slot, so the records chain and
        // undoing them all ends in empty pages.
        m.antes = paginas[size_t(indice)][size_t(m.posicao)];
        m.depois = { QStringLiteral("%1 Nome Sobrenome da Silva %2").arg(m.letra).arg(i),
            QStringLiteral("+55 11 9%1").arg(i, 8, 10, QLatin1Char('0')) };
        paginas[size_t(indice)][size_t(m.posicao)] = m.depois;
        bytes += Formata_Registro(m);
    }
    // Added directly to the file, because page writes through the store would date the records now
    // and not over 89 days.
    QVERIFY(Acrescenta(bytes));
    // The pages must match the last record of each slot. Records are judged against the page, so
    // without this they would be listed as not written.
    for (size_t i = 0; i < paginas.size(); ++i)
        QVERIFY(Escreve(
            Caminho_Completo(Caminho_Relativo(Letras[i / Paginas_Por_Letra], int(i % Paginas_Por_Letra) + 1)),
            *Formata_Pagina(int(i % Paginas_Por_Letra) + 1, paginas[i])));
    qInfo("history of %lld bytes", qint64(bytes.size()));

    // The best of three runs each: the machine is shared, and a bound is about our own work.
    QElapsedTimer relogio;
    qint64 listar = std::numeric_limits<qint64>::max();
    for (int vez = 0; vez < 3; ++vez) {
        relogio.start();
        const Resposta lista = Roda(varnelo, { QStringLiteral("--historico"), QStringLiteral("90") });
        listar = std::min(listar, relogio.elapsed());
        QCOMPARE(lista.status, 0);
        // One line of output per record, so none is left out and none is split.
        QCOMPARE(lista.saida.count(u'\n'), Registros);
        QVERIFY(!lista.saida.contains(QStringLiteral("não gravada")));
    }
    qint64 restaurar = std::numeric_limits<qint64>::max();
    for (int vez = 0; vez < 3; ++vez) {
        relogio.start();
        const Resposta restaura = Roda(
            varnelo, { QStringLiteral("--restaurar"), QStringLiteral("90d"), QStringLiteral("--sim") });
        // Read before the checks below, so the time covers starting the program, its work and
        // collecting its output, but not reading the pages back.
        restaurar = std::min(restaurar, relogio.elapsed());
        QCOMPARE(restaura.status, 0);
        for (size_t i = 0; i < paginas.size(); ++i) {
            Entradas lidas;
            QVERIFY(!Le_Pagina(Letras[i / Paginas_Por_Letra], int(i % Paginas_Por_Letra) + 1, lidas));
            for (const Entrada &entrada : lidas)
                QVERIFY(entrada.nome.isEmpty() && entrada.telefone.isEmpty());
        }
        // Back to where it was, for the next run, by the moment the report gives.
        const QString desfaz = restaura.saida.split(u'\n', Qt::SkipEmptyParts).last();
        QVERIFY(desfaz.startsWith(QStringLiteral("Para desfazer: ")));
        // Brings the entries back so that the next run has the same work to do. The history grows
        // by the records of both restores, so later runs read a little more of it.
        QCOMPARE(Roda(varnelo,
                     { QStringLiteral("--restaurar"), desfaz.section(u' ', -1), QStringLiteral("--sim") })
                     .status,
            0);
        // Only the first page is compared here, as a sample of the state that was brought back.
        Entradas lidas;
        QVERIFY(!Le_Pagina(Letras[0], 1, lidas));
        QCOMPARE(lidas, paginas[0]);
    }
    qInfo("--historico 90: %lld ms; --restaurar 90d: %lld ms", listar, restaurar);
    // The sanitized build runs several times slower: its times say nothing of the program's.
    if (Com_AddressSanitizer)
        QSKIP("a build with AddressSanitizer is not timed");
    // Checked after all the runs, so that the line above reports both times even when one of them
    // is over the bound.
    QVERIFY2(listar < 1000, qPrintable(QString::number(listar)));
    QVERIFY2(restaurar < 1000, qPrintable(QString::number(restaurar)));
}

// Runs with a QCoreApplication only, so the tests need no display. The generated file is included
// below because the class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(tst_Historico)
#include "tst_historico.moc"
