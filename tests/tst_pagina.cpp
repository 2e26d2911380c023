/*
 * Checks how address book pages are parsed, formatted, saved and read, from single bytes up to
 * files on a real disk. Before each test and each data row, init builds a new temporary folder and
 * a Loja on it; Grava_Pagina and Le_Pagina take no folder argument, so they rely on that shared
 * state being current. Page p holds entries (p-1)*5 to (p-1)*5+4, and the tests compute their keys
 * from this. An empty Resultado means success, which is why a good save reads as
 * QVERIFY(!Grava_Pagina(...)). Failure tests also check what remains afterwards: the old bytes,
 * the folder's listing and the cleared slots.
 */
#include "cp1252.h"
#include "letras.h"
#include "limite_tamanho.h"
#include "loja.h"
#include "loja_teste.h"
#include "pagina.h"
#include "pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// The marker for a file that cannot be opened differs from an empty array, so a comparison can
// tell an absent file from one of zero bytes.
QByteArray Le_Bytes(const QString &relativo)
{
    QFile arquivo(Caminho_Completo(relativo));
    if (!arquivo.open(QIODevice::ReadOnly))
        return QByteArray("<ausente>");
    return arquivo.readAll();
}

// A failed check in here returns only from this helper: the test is marked as failed, but the
// calling function still runs on. The open follows links, so a page reached through a linked
// folder is written at its real place.
void Escreve_Bytes(const QString &relativo, const QByteArray &bytes)
{
    QFile arquivo(Caminho_Completo(relativo));
    QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write fails here, so a full disk is not mistaken for a fault in the page code.
    QCOMPARE(arquivo.write(bytes), bytes.size());
}

// A mix of cases: full entries in slots 0 and 2, a name without a telephone in slot 4, and slots 1
// and 3 empty. The values take 40 bytes in Windows-1252 (3+4+14+14+5), a sum the size tests depend
// on; changing a value here means changing their numbers.
Entradas Exemplo()
{
    Entradas e;
    e[0] = { QStringLiteral("Ana"), QStringLiteral("1111") };
    e[2] = { QStringLiteral("Antônio Simões"), QStringLiteral("(11) 2222-3333") };
    e[4] = { QStringLiteral("Aécio"), QString() };
    return e;
}

} // namespace

// QTest runs the private slots in the order they are declared, and a slot whose name ends in _data
// only supplies rows to the test of the same name. Both members are replaced by init and live on
// between tests, so a test must not count on files left by an earlier one.
class tst_Pagina : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void caminhos_data();
    void caminhos();
    void letra_da_inicial_data();
    void letra_da_inicial();

    void quebras_de_linha_em_bytes();
    void interpreta_pagina_data();
    void interpreta_pagina();
    void cinco_posicoes_de_uma_leitura();

    void pagina_vazia_data();
    void pagina_vazia();
    void valores_gravados_sem_aparar();

    void pagina_de_um_mega();
    void pagina_grande_demais_data();
    void pagina_grande_demais();
    void le_so_o_que_regrava();
    void fifo_falha_sem_esperar();

    void confere_entradas_data();
    void confere_entradas();
    void confere_entradas_na_ordem_das_linhas();

    void gravar_e_ler_de_volta();
    void recusada_nao_grava_data();
    void recusada_nao_grava();
    void grava_sem_seguir_ligacao_data();
    void grava_sem_seguir_ligacao();
    void gravacao_falha_sobre_pasta();
    void gravacao_falha_no_limite_de_tamanho();
    void falha_de_leitura_data();
    void falha_de_leitura();

    void texto_erro_data();
    void texto_erro();
    void texto_erro_sempre_nosso();
    void mensagem_da_falha_data();
    void mensagem_da_falha();

    void criar_pasta_que_ja_existe_data();
    void criar_pasta_que_ja_existe();
    void existe_arquivo_data();
    void existe_arquivo();

    void pasta_com_acentos();

private:
    // A fresh program folder for every test.
    std::unique_ptr<QTemporaryDir> pasta;
    // The store on it, in use while the test runs.
    std::unique_ptr<Loja> loja;
};

// Assigning pasta deletes the folder of the previous test. Only Dat/A is created, so tests that
// save pages use letter A, and one that needs another letter must create its folder first.
void tst_Pagina::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    // From here on every path depends on the folder, so a temporary directory that could not be
    // created stops the test at once.
    QVERIFY(pasta->isValid());
    loja = std::make_unique<Loja>(pasta->path());
    QVERIFY(QDir(pasta->path()).mkpath(QStringLiteral("Dat/A")));
}

void tst_Pagina::caminhos_data()
{
    QTest::addColumn<QChar>("letra");
    QTest::addColumn<int>("pagina");
    QTest::addColumn<QString>("relativo");
    QTest::newRow("A1") << QChar(u'A') << 1 << QStringLiteral("\\Dat\\A\\1.dat");
    QTest::newRow("B3") << QChar(u'B') << 3 << QStringLiteral("\\Dat\\B\\3.dat");
    // A two-digit page shows that the number is written plainly, without padding.
    QTest::newRow("Y10") << QChar(u'Y') << 10 << QStringLiteral("\\Dat\\Y\\10.dat");
}

void tst_Pagina::caminhos()
{
    QFETCH(QChar, letra);
    QFETCH(int, pagina);
    QFETCH(QString, relativo);
    QCOMPARE(Caminho_Relativo(letra, pagina), relativo);
    // The relative path starts with its own backslash, so plain joining is enough. Outside
    // Windows, fromNativeSeparators leaves backslashes alone, so the comparison holds only if
    // Caminho_Completo has already turned them into slashes.
    QString esperado = pasta->path() + relativo;
    esperado.replace(u'\\', u'/');
    QCOMPARE(QDir::fromNativeSeparators(Caminho_Completo(relativo)), esperado);
}

// The initial decides the letter: as typed, upper-cased, or without its accents; never K.
void tst_Pagina::letra_da_inicial_data()
{
    QTest::addColumn<QString>("nome");
    // Ø, Æ and Œ have no Unicode decomposition into a base letter plus accent, so they give no
    // letter, while É gives E. Ḱ does decompose, but to K, and is refused like a plain K. A
    // leading space is not skipped: " Maria" has no letter.
    QTest::addColumn<QString>("letra"); // empty: no letter
    const struct {
        const char *linha;
        const char16_t *nome;
        const char16_t *letra;
    } casos[] = {
        { "maiuscula", u"Maria", u"M" },
        { "minuscula", u"maria", u"M" },
        { "A agudo", u"Álvaro", u"A" },
        { "A circunflexo", u"Ângela", u"A" },
        { "a til", u"ãnia", u"A" },
        { "A crase", u"Àlex", u"A" },
        { "A trema", u"Änne", u"A" },
        { "C cedilha", u"Çã", u"C" },
        { "E agudo", u"Érica", u"E" },
        { "e agudo", u"érica", u"E" },
        { "E circunflexo", u"Ênio", u"E" },
        { "I agudo", u"Ícaro", u"I" },
        { "O agudo", u"Óscar", u"O" },
        { "O circunflexo", u"Ômar", u"O" },
        { "O til", u"Õ", u"O" },
        { "U agudo", u"Úrsula", u"U" },
        { "U trema", u"Üller", u"U" },
        { "N til", u"Ñusta", u"N" },
        { "decomposto", u"E\u0301rica", u"E" },
        { "i sem ponto", u"ıris", u"I" },
        { "O cortado", u"Øyvind", u"" },
        { "AE", u"Æsir", u"" },
        { "OE", u"Œdipo", u"" },
        { "K", u"Karla", u"" },
        { "K agudo", u"Ḱ", u"" },
        { "digito", u"1a", u"" },
        { "espaco", u" Maria", u"" },
        { "emoji", u"\U0001F600Ana", u"" },
        { "vazio", u"", u"" },
    };
    for (const auto &caso : casos)
        QTest::newRow(caso.linha) << QString::fromUtf16(caso.nome) << QString::fromUtf16(caso.letra);
}

void tst_Pagina::letra_da_inicial()
{
    QFETCH(QString, nome);
    QFETCH(QString, letra);
    // No letter becomes an empty string, which compares equal to the empty column even though one
    // is null and the other is not.
    const std::optional<QChar> achada = Letra_Da_Inicial(nome);
    QCOMPARE(achada ? QString(*achada) : QString(), letra);
}

// Lets the enum travel through a QTest data column and come back out of QFETCH.
Q_DECLARE_METATYPE(Recusa::Campo)

// The writer's line breaks and the reader's are one rule: of the 256 bytes, exactly CR and LF
// decode to a line break, and the reader ends a line at each of them.
void tst_Pagina::quebras_de_linha_em_bytes()
{
    for (int b = 0; b < 256; ++b) {
        const bool quebra = b == '\r' || b == '\n';
        // Byte 0x85 is the trap here: in Windows-1252 it is the ellipsis U+2026, not the control
        // U+0085, so it must not count as a break.
        QCOMPARE(E_Quebra_Linha(Decodifica_1252(QByteArray(1, char(b))).front().unicode()), quebra);
        // If the byte ends the line, Telefone0 starts a new one and reads "b". Otherwise the whole
        // rest belongs to the name: with 'x' the name is "axTelefone0=b" and the telephone stays
        // empty.
        const QByteArray bytes = "Nome0=a" + QByteArray(1, char(b)) + "Telefone0=b";
        const Entradas lidas = Interpreta_Pagina(bytes, 1);
        QCOMPARE(lidas[0].telefone, quebra ? QStringLiteral("b") : QString());
    }
    // U+2028 and U+2029 come from no single byte, but a typed value may contain them, so the rule
    // for characters is wider than the rule for bytes.
    for (const char32_t c : { U'\r', U'\n', char32_t(0x2028), char32_t(0x2029) })
        QVERIFY(E_Quebra_Linha(c));
    QVERIFY(!E_Quebra_Linha(0x85));
    QVERIFY(!E_Quebra_Linha(0x0B));
}

// Each row reads one slot out of a page's bytes; every other rule of the format has a row.
void tst_Pagina::interpreta_pagina_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pagina");
    QTest::addColumn<int>("posicao");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("telefone");

    // E1 is á in Windows-1252. The escape ends there because the g after it is not a hexadecimal
    // digit; a letter from a to f in that place would be swallowed by it.
    const QByteArray h = "{ P\xE1gina 1 }\r\n";
    QTest::newRow("CR LF") << h + "Nome0=Ana\r\nTelefone0=1\r\n"
                           << 1 << 0 << "Ana"
                           << "1";
    QTest::newRow("so LF") << h + "Nome0=Ana\nTelefone0=1\n"
                           << 1 << 0 << "Ana"
                           << "1";
    // Another program's line ends: a lone CR ends the line, as LF does.
    QTest::newRow("CR solto termina a linha") << h + "Nome0=Ana\rTelefone0=1\r\n"
                                              << 1 << 0 << "Ana"
                                              << "1";
    // The value is cut at the CR. What follows, "cos", becomes a line without an equals sign and
    // is ignored, and the telephone on the next line is still found.
    QTest::newRow("CR dentro do valor") << h + "Nome3=Mar\rcos\r\nTelefone3=7\r\n"
                                        << 1 << 3 << "Mar"
                                        << "7";
    // The extra CR only makes an empty line, which is skipped.
    QTest::newRow("CR CR LF") << h + "Nome0=Ana\r\r\nTelefone0=1" << 1 << 0 << "Ana"
                              << "1";
    QTest::newRow("LF CR") << h + "Nome0=Ana\n\rTelefone0=1\n\r" << 1 << 0 << "Ana"
                           << "1";
    // A CR as the very last byte ends the line and does not become part of the value.
    QTest::newRow("CR no fim sem LF") << h + "Telefone0=1\r" << 1 << 0 << ""
                                      << "1";
    QTest::newRow("ultima linha sem LF") << h + "Nome0=Ana\r\nTelefone0=9" << 1 << 0 << "Ana"
                                         << "9";
    QTest::newRow("linhas vazias") << "\r\n\n\r\n" + h + "\r\nNome0=Ana\r\n\r\n"
                                   << 1 << 0 << "Ana"
                                   << "";
    QTest::newRow("espacos em volta") << h + "   Nome0   =   Ana Maria   \r\nTelefone0=  1 2  \r\n"
                                      << 1 << 0 << "Ana Maria"
                                      << "1 2";
    // Tabs and no-break spaces are not trimmed, neither from values nor from keys. So "Nome0"
    // followed by a tab is another key and its y does not replace the name, and the indented
    // Telefone0 is not recognised.
    QTest::newRow("so espacos saem") << h + "Nome0=\t\xA0x\xA0\t\r\nNome0\t=y\r\n\tTelefone0=z\r\n"
                                     << 1 << 0 << "\t\u00A0x\u00A0\t"
                                     << "";
    // The line splits at its first equals sign, and later ones belong to the value: "Nome0=="
    // gives the name "=".
    QTest::newRow("primeiro igual") << h + "Telefone0=a=b = c\r\nNome0==\r\n"
                                    << 1 << 0 << "="
                                    << "a=b = c";
    // A line without an equals sign sets nothing, even when it is exactly a key, and an empty key
    // is ignored.
    QTest::newRow("sem igual e so igual") << h + "Nome0 Ana\r\nNome0\r\n=\r\n=Nome0\r\n"
                                          << 1 << 0 << ""
                                          << "";
    QTest::newRow("a ultima vale") << h + "Telefone2=1\r\nNome2=Ana\r\nTelefone2=2\r\n"
                                   << 1 << 2 << "Ana"
                                   << "2";
    // A later empty line still wins over an earlier filled one, so a reader that skips empty
    // values would wrongly bring back "Ana".
    QTest::newRow("a ultima vale mesmo vazia") << h + "Nome0=Ana\r\nNome0=\r\n"
                                               << 1 << 0 << ""
                                               << "";
    QTest::newRow("chave em outra caixa") << h + "nome0=Ana\r\nTELEFONE0=1\r\nnOME0=X\r\n"
                                          << 1 << 0 << ""
                                          << "";
    // A key must match in full: a leading zero, a sign, an inner space, a suffix, a prefix or a
    // lacking number each make it a different key. A reader that parsed the digits as a number
    // would accept 00 or +0 as entry 0.
    QTest::newRow("chaves que so parecem")
        << h + "Nome00=A\r\nNome01=B\r\nNome+0=C\r\nNome 0=D\r\nNome0x=E\r\nApelidoNome0=F\r\nNome=G\r\n"
        << 1 << 0 << ""
        << "";
    // Entry 5 is the first of page 2, and 50 merely starts with the same digit; neither may leak
    // into page 1.
    QTest::newRow("chave de outra pagina") << h + "Nome5=Bia\r\nTelefone5=5\r\nNome50=X\r\n"
                                           << 1 << 0 << ""
                                           << "";
    // 4294967296 is 2 to the power of 32, which a 32-bit conversion that wraps would turn into 0,
    // putting "Y" in the slot this row reads.
    QTest::newRow("numero grande demais") << h + "Nome99999999999999999999=X\r\nNome4294967296=Y\r\n"
                                          << 1 << 0 << ""
                                          << "";
    QTest::newRow("so o cabecalho") << h << 1 << 4 << ""
                                    << "";
    QTest::newRow("arquivo vazio") << QByteArray() << 1 << 0 << ""
                                   << "";
    // The header says page 9, but the page number comes from the caller, so Nome0 is still entry 0
    // of page 1.
    QTest::newRow("cabecalho errado nao importa")
        << QByteArray("{ P\xE1gina 9 }\r\nNome0=Ana") << 1 << 0 << "Ana"
        << "";
    QTest::newRow("acentos 1252") << h + "Nome0=Jo\xE3o \x80\x96\r\n"
                                  << 1 << 0 << "João €–"
                                  << "";
    // Windows-1252 leaves these five bytes undefined. They decode to the control characters of the
    // same number, and confere_entradas shows them accepted for writing, so a page holding them
    // can be saved again.
    QTest::newRow("bytes indefinidos") << h + "Telefone0=\x81\x8D\x8F\x90\x9D\r\n"
                                       << 1 << 0 << ""
                                       << "\u0081\u008D\u008F\u0090\u009D";
    // The length is explicit because a NUL would otherwise end the literal: 6 bytes of key and
    // equals sign, 3 of value and 2 of line end make 11.
    QTest::newRow("NUL no valor") << QByteArray("Nome0=a\0b\r\n", 11) << 1 << 0
                                  << QString::fromUtf16(u"a\0b", 3) << "";
    // Page 10 starts at entry 45, so slot 3 is entry 48. The lines may stand before the header and
    // in either order, and Nome4, from page 1, is ignored.
    QTest::newRow("fora de ordem na pagina 10")
        << QByteArray("Telefone48=9\r\nNome48=Eva\r\n{ P\xE1gina 10 }\r\nNome4=X\r\n") << 10 << 3 << "Eva"
        << "9";
    // Page 2 starts at entry 5, so Nome5 is slot 0 here.
    QTest::newRow("pagina 2, entrada 5 aparada") << QByteArray("  Nome5  =  Ana  \r\n") << 2 << 0 << "Ana"
                                                 << "";
}

void tst_Pagina::interpreta_pagina()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, pagina);
    QFETCH(int, posicao);
    QFETCH(QString, nome);
    QFETCH(QString, telefone);
    const Entradas entradas = Interpreta_Pagina(bytes, pagina);
    QCOMPARE(entradas[posicao].nome, nome);
    QCOMPARE(entradas[posicao].telefone, telefone);

    // The file holds what its bytes hold.
    const QString relativo = Caminho_Relativo(u'A', pagina);
    Escreve_Bytes(relativo, bytes);
    // Slot 0 starts with leftovers so that a read which fills only the keys it finds, without
    // clearing the rest, is caught. Rows such as the empty file expect both fields to come back
    // empty.
    Entradas lidas { { { QStringLiteral("resto"), QStringLiteral("resto") } } };
    QVERIFY(!Le_Pagina(u'A', pagina, lidas));
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        QCOMPARE(lidas[s].nome, entradas[s].nome);
        QCOMPARE(lidas[s].telefone, entradas[s].telefone);
    }
}

// Each slot takes its own two keys out of one read, whatever the order of the lines.
void tst_Pagina::cinco_posicoes_de_uma_leitura()
{
    // Page 7 holds entries 30 to 34. Entries 29 and 35 are its neighbours and must not appear, and
    // entry 33 has no lines at all, so slot 3 must be empty.
    const QByteArray bytes
        = "Telefone34=4\r\nNome29=anterior\r\nNome32=Caio\r\nNome30=Ana\r\n{ P\xE1gina 7 }\r\n"
          "Telefone31=1\r\nNome35=seguinte\r\nNome34=Edu\r\nTelefone30=0\r\nNome31=Bia\r\n"
          "Telefone35=5\r\nTelefone32=2\r\n";
    const QString relativo = Caminho_Relativo(u'A', 7);
    Escreve_Bytes(relativo, bytes);
    Entradas lidas;
    QVERIFY(!Le_Pagina(u'A', 7, lidas));
    const QStringList nomes { "Ana", "Bia", "Caio", "", "Edu" };
    const QStringList fones { "0", "1", "2", "", "4" };
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        QCOMPARE(lidas[s].nome, nomes[s]);
        QCOMPARE(lidas[s].telefone, fones[s]);
    }
}

// An empty page, byte for byte: the writer, creation (tst_inicio, through Loja_Vazia) and
// the tests' own Pagina_Vazia all give these bytes.
void tst_Pagina::pagina_vazia_data()
{
    QTest::addColumn<int>("pagina");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("pagina 1") << 1
                              << QByteArray::fromHex("7B2050E167696E612031207D0D0A")
            + "Nome0=\r\nTelefone0=\r\nNome1=\r\nTelefone1=\r\nNome2=\r\nTelefone2=\r\n"
              "Nome3=\r\nTelefone3=\r\nNome4=\r\nTelefone4=\r\n";
    QTest::newRow("pagina 2")
        << 2
        << QByteArray("{ P\xE1gina 2 }\r\nNome5=\r\nTelefone5=\r\nNome6=\r\nTelefone6=\r\n"
                      "Nome7=\r\nTelefone7=\r\nNome8=\r\nTelefone8=\r\nNome9=\r\nTelefone9=\r\n");
    QTest::newRow("pagina 9") << 9
                              << QByteArray(
                                     "{ P\xE1gina 9 }\r\nNome40=\r\nTelefone40=\r\nNome41=\r\n"
                                     "Telefone41=\r\nNome42=\r\nTelefone42=\r\nNome43=\r\nTelefone43=\r\n"
                                     "Nome44=\r\nTelefone44=\r\n");
    QTest::newRow("pagina 10") << 10
                               << QByteArray(
                                      "{ P\xE1gina 10 }\r\nNome45=\r\nTelefone45=\r\nNome46=\r\n"
                                      "Telefone46=\r\nNome47=\r\nTelefone47=\r\nNome48=\r\nTelefone48=\r\n"
                                      "Nome49=\r\nTelefone49=\r\n");
}

void tst_Pagina::pagina_vazia()
{
    QFETCH(int, pagina);
    QFETCH(QByteArray, bytes);
    // The header line takes 14 bytes, or 15 for page 10. The ten key lines take 100 bytes with
    // one-digit entry numbers and 110 with two: 14+100=114 for pages 1 and 2, 14+110=124 for page
    // 9, 15+110=125 for page 10.
    QCOMPARE(bytes.size(), pagina <= 2 ? 114 : pagina <= 9 ? 124 : 125);
    QCOMPARE(Formata_Pagina(pagina, Entradas {}), std::optional<QByteArray>(bytes));
    QCOMPARE(Pagina_Vazia(pagina), bytes);
}

// The writer keeps outer spaces although the reader trims them, so such a value does not survive a
// round trip unchanged. An equals sign at the start of a value gives "Telefone1== 12", which reads
// back correctly because only the first sign splits.
void tst_Pagina::valores_gravados_sem_aparar()
{
    Entradas e;
    e[1] = { QStringLiteral("  Ana  "), QStringLiteral("= 12") };
    const QByteArray bytes = *Formata_Pagina(1, e);
    QVERIFY(bytes.contains("\r\nNome1=  Ana  \r\nTelefone1== 12\r\n"));
}

// Five entries of 100,000 characters each, far more than anyone types, still open.
void tst_Pagina::pagina_de_um_mega()
{
    Entradas e;
    // Each name repeats one letter from á to å, and each telephone ends in €, which is one byte in
    // Windows-1252 though three in UTF-8. The values thus take 5 * 200,000 = 1,000,000 bytes, and
    // the keys push the file just past the size checked below.
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        e[s] = { QString(100000, QChar(u'á' + s)), QString(99999, QChar(u'0' + s)) + u'€' };
    const QString relativo = Caminho_Relativo(u'A', 1);
    QVERIFY(!Grava_Pagina(u'A', 1, e));
    QVERIFY(QFileInfo(Caminho_Completo(relativo)).size() > 1000000);
    Entradas lidas;
    QVERIFY(!Le_Pagina(u'A', 1, lidas));
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        QCOMPARE(lidas[s].nome, e[s].nome);
        QCOMPARE(lidas[s].telefone, e[s].telefone);
    }
}

// A page bigger than the bound is not read at all; one of exactly the bound is, to its end.
// The files are sparse: only their first and last bytes are written.
void tst_Pagina::pagina_grande_demais_data()
{
    QTest::addColumn<qint64>("tamanho");
    QTest::addColumn<bool>("abre");
    QTest::newRow("no limite") << Tamanho_Maximo_Pagina << true;
    QTest::newRow("um byte alem") << Tamanho_Maximo_Pagina + 1 << false;
    // The shift is done in 64 bits, since 3 GiB does not fit in a signed 32-bit int.
    QTest::newRow("3 GiB") << (qint64(3) << 30) << false;
}

void tst_Pagina::pagina_grande_demais()
{
    QFETCH(qint64, tamanho);
    QFETCH(bool, abre);
    const QString relativo = Caminho_Relativo(u'A', 8);
    // Page 8 starts at entry 35, so both keys belong to slot 0: the name at the very start of the
    // file and the telephone at its very end.
    const QByteArray inicio = "Nome35=Ana\r\n";
    // The unwritten gap reads as zero bytes, which form one long line without a key. The leading
    // LF ends that line, so that Telefone35 starts its own.
    const QByteArray fim = "\nTelefone35=9";
    {
        // The inner block closes the file, which flushes its buffer, before the size is checked
        // and the page is read.
        QFile arquivo(Caminho_Completo(relativo));
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        QCOMPARE(arquivo.write(inicio), inicio.size());
        // Seeking to the size less the 13 bytes of fim makes the last write end exactly at the
        // wanted size.
        QVERIFY(arquivo.seek(tamanho - fim.size()));
        QCOMPARE(arquivo.write(fim), fim.size());
    }
    QCOMPARE(QFileInfo(Caminho_Completo(relativo)).size(), tamanho);

    Entradas lidas { { { QStringLiteral("resto"), QStringLiteral("resto") } } };
    const Resultado falha = Le_Pagina(u'A', 8, lidas);
    if (abre) {
        QVERIFY(!falha);
        // Finding both values proves that the file was read from its first byte to its last, not
        // cut short near the bound.
        QCOMPARE(lidas[0].nome, QStringLiteral("Ana"));
        QCOMPARE(lidas[0].telefone, QStringLiteral("9"));
        return;
    }
    QVERIFY(falha);
    QCOMPARE(falha->operacao, Falha::Operacao::Ler_Arquivo);
    QCOMPARE(falha->Mensagem(),
        QStringLiteral("Não foi possível ler o arquivo \\Dat\\A\\8.dat:\r\n"
                       "O arquivo passa de %1 MiB, o máximo de uma página.")
            .arg(Tamanho_Maximo_Pagina >> 20));
    // A refused read clears what the caller passed in, so old entries cannot be taken for the
    // contents of this page.
    QCOMPARE(lidas[0].nome, QString());
    QCOMPARE(QFileInfo(Caminho_Completo(relativo)).size(), tamanho);
}

// A file within the bound whose page, written back with CR LF and every key, would pass it,
// is refused as well: what the reader accepts, the writer can write back.
void tst_Pagina::le_so_o_que_regrava()
{
    // The file is 7 + (maximum - 20) + 1 bytes, 12 below the bound. Rewritten, it would be the 124
    // bytes of an empty page 8 plus the value, which is 104 above the bound.
    const QByteArray nome = "Nome35=" + QByteArray(Tamanho_Maximo_Pagina - 20, 'a') + '\n';
    const QString relativo = Caminho_Relativo(u'A', 8);
    Escreve_Bytes(relativo, nome);
    QVERIFY(nome.size() < Tamanho_Maximo_Pagina);
    Entradas lidas;
    const Resultado falha = Le_Pagina(u'A', 8, lidas);
    QVERIFY(falha);
    QCOMPARE(falha->causa, Falha::Causa::Pagina_Grande);
    QCOMPARE(falha->Texto_Motivo(), QStringLiteral("O arquivo passa de 16 MiB, o máximo de uma página."));
    QCOMPARE(lidas[0].nome, QString());

    // With room for what the rewrite adds, it reads, and a delete from it can be saved.
    Escreve_Bytes(relativo, "Nome35=" + QByteArray(Tamanho_Maximo_Pagina - 200, 'a') + "\rTelefone36=1\n");
    QVERIFY(!Le_Pagina(u'A', 8, lidas));
    QCOMPARE(lidas[1].telefone, QStringLiteral("1"));
    // Clearing an entry only shrinks the page by its values, so a page that could be read can be
    // saved after a delete.
    lidas[1] = {};
    QVERIFY(!Grava_Pagina(u'A', 8, lidas));
}

namespace
{

// Should a read wait for a writer on the FIFO, this opens the writing end after a long
// while, so that the test fails instead of hanging. A read that does not wait never
// meets it.
class Destrava_Fifo
{
public:
    // The path is copied into the thread's function, while the lock and the flags are reached
    // through this.
    explicit Destrava_Fifo(const QByteArray &caminho)
        : fio([this, caminho] {
            std::unique_lock trava(mutex);
            // The wait gives up the lock while it sleeps and returns true as soon as terminado is
            // set, even if that happened before the thread got here. In that normal case the FIFO
            // is never opened.
            if (condicao.wait_for(trava, std::chrono::seconds(60), [this] { return terminado; }))
                return;
            destravou = true;
            // With O_NONBLOCK, opening the writing end fails at once when nobody has the reading
            // end open, so this thread cannot itself get stuck in the open. That is why fd may be
            // negative below.
            const int fd = ::open(caminho.constData(), O_WRONLY | O_NONBLOCK);
            condicao.wait(trava, [this] { return terminado; });
            if (fd >= 0)
                ::close(fd);
        })
    {
    }
    // Whether the read had to be set free.
    bool Termina()
    {
        {
            // The flag changes under the mutex, so the change cannot fall between the thread's
            // check of it and its going to sleep, where the notification would be lost. The block
            // releases the lock before the thread is woken.
            const std::lock_guard trava(mutex);
            terminado = true;
        }
        condicao.notify_all();
        // After the join nothing else writes destravou, so it is read without the lock and its
        // value is final.
        fio.join();
        return destravou;
    }
    // A check that fails returns early from the test, before its own call to Termina. The thread
    // must be joined even then, since destroying a joinable std::thread ends the program.
    ~Destrava_Fifo()
    {
        if (fio.joinable())
            Termina();
    }
    // The running thread holds a pointer to this object, so a copy would have no thread of its own
    // to answer for.
    Destrava_Fifo(const Destrava_Fifo &) = delete;
    Destrava_Fifo &operator=(const Destrava_Fifo &) = delete;

private:
    std::mutex mutex;
    std::condition_variable condicao;
    bool terminado = false;
    bool destravou = false;
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses the mutex, the condition and both flags, which must exist by then.
    std::thread fio;
};

} // namespace

// A plain open for reading blocks on a FIFO until some process opens it for writing. The read has
// to notice that this is no regular file and report it without waiting.
void tst_Pagina::fifo_falha_sem_esperar()
{
    const QString relativo = Caminho_Relativo(u'A', 2);
    const QByteArray caminho = QFile::encodeName(Caminho_Completo(relativo));
    QCOMPARE(::mkfifo(caminho.constData(), 0600), 0);

    // Must be alive before the read starts, or a read that waits would hang the whole run.
    Destrava_Fifo guarda(caminho);
    Entradas lidas { { { QStringLiteral("resto"), QStringLiteral("resto") } } };
    const Resultado falha = Le_Pagina(u'A', 2, lidas);
    // Comes before the other checks, so that the thread has ended and a wait is reported as such
    // rather than as a wrong message.
    QVERIFY2(!guarda.Termina(), "the read waited on the FIFO");
    QVERIFY(falha);
    QCOMPARE(falha->Mensagem(),
        QStringLiteral("Não foi possível abrir o arquivo \\Dat\\A\\2.dat:\r\nNão é um arquivo comum."));
    QCOMPARE(lidas[0].nome, QString());
    struct stat info;
    // lstat looks at the name itself: the failed read has left the FIFO in place.
    QCOMPARE(::lstat(caminho.constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
}

// What a page file cannot hold, in whichever of the five entries it stands.
void tst_Pagina::confere_entradas_data()
{
    QTest::addColumn<int>("posicao");
    QTest::addColumn<Recusa::Campo>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("recusado"); // the character reported, -1 when the value is accepted
    const auto nome = Recusa::Campo::Nome;
    const auto fone = Recusa::Campo::Telefone;
    QTest::newRow("CR no nome 0") << 0 << nome << QStringLiteral("Ana\rX") << 0x0D;
    QTest::newRow("LF no telefone 2") << 2 << fone << QStringLiteral("9\nNome10=Intrusa") << 0x0A;
    // The first character that cannot be held is the one reported, so CR LF is named by its CR.
    // Written as it stands, this value would add a second Nome0 line, and the reader takes the
    // last one.
    QTest::newRow("CR LF no telefone 4") << 4 << fone << QStringLiteral("9\r\nNome0=Intrusa") << 0x0D;
    QTest::newRow("LF no fim do nome 3") << 3 << nome << QStringLiteral("Abel\n") << 0x0A;
    QTest::newRow("U+2028 no nome 1") << 1 << nome << QStringLiteral("a\u2028b") << 0x2028;
    QTest::newRow("U+2029 no telefone 0") << 0 << fone << QStringLiteral("\u20291") << 0x2029;
    QTest::newRow("omega fora do 1252") << 3 << nome << QStringLiteral("Ωmega") << 0x03A9;
    // The report gives the whole code point, not the first half of its surrogate pair.
    QTest::newRow("telefone de emoji") << 1 << fone << QString::fromUcs4(U"\U0001F4DE 123") << 0x1F4DE;
    // Half a pair stands for no character, so it is reported by its own code unit.
    QTest::newRow("surrogate solto") << 2 << nome << QString(QChar(0xDC00)) << 0xDC00;
    // Byte 0x85 means U+2026 in Windows-1252, so writing U+0085 as that byte would read back as an
    // ellipsis.
    QTest::newRow("U+0085 nao e reticencias") << 0 << nome << QStringLiteral("a\u0085") << 0x85;
    QTest::newRow("acentos e euro") << 4 << nome << QStringLiteral("Conceição € “ã”") << -1;
    QTest::newRow("indefinidos 81 8D 8F 90 9D")
        << 2 << fone << QStringLiteral("\u0081\u008D\u008F\u0090\u009D") << -1;
    QTest::newRow("tabulacao e igual") << 1 << nome << QStringLiteral("\tA = b") << -1;
    QTest::newRow("vazio") << 0 << fone << QString() << -1;
}

void tst_Pagina::confere_entradas()
{
    QFETCH(int, posicao);
    QFETCH(Recusa::Campo, campo);
    QFETCH(QString, valor);
    QFETCH(int, recusado);
    // Only one value of an otherwise valid page changes, so the refusal can only come from the
    // slot and field of the row.
    Entradas e = Exemplo();
    (campo == Recusa::Campo::Nome ? e[posicao].nome : e[posicao].telefone) = valor;

    // The same page goes through the check and through the formatter. They must agree on the slot,
    // the field and the character, or a value accepted on one path could be refused on the other.
    const std::optional<Recusa> recusa = Confere_Entradas(e);
    Recusa pela_formatacao;
    const std::optional<QByteArray> bytes = Formata_Pagina(1, e, &pela_formatacao);
    if (recusado < 0) {
        QVERIFY(!recusa);
        QVERIFY(bytes);
        // One header and ten key lines give eleven LFs; one more would mean that a value had
        // broken its line.
        QCOMPARE(bytes->count('\n'), 11);
        QVERIFY(bytes->contains(*Codifica_1252(valor) + "\r\n"));
        return;
    }
    QVERIFY(recusa);
    QCOMPARE(recusa->posicao, posicao);
    QCOMPARE(recusa->campo, campo);
    QCOMPARE(int(recusa->caractere), recusado);
    QVERIFY(!bytes);
    QCOMPARE(pela_formatacao.posicao, posicao);
    QCOMPARE(pela_formatacao.campo, campo);
    QCOMPARE(int(pela_formatacao.caractere), recusado);
}

// Of several values it cannot hold, the one whose line comes first in the file is named.
void tst_Pagina::confere_entradas_na_ordem_das_linhas()
{
    Entradas e;
    // Slot 4 is set first, but the file's order decides: slot 1 comes before slots 3 and 4.
    e[4].nome = QStringLiteral("\n");
    e[1].telefone = QStringLiteral("Ω");
    e[3].nome = QStringLiteral("\r");
    std::optional<Recusa> recusa = Confere_Entradas(e);
    QVERIFY(recusa);
    QCOMPARE(recusa->posicao, 1);
    QCOMPARE(recusa->campo, Recusa::Campo::Telefone);
    QCOMPARE(int(recusa->caractere), 0x03A9);
    // Within a slot the name line precedes the telephone line, so the new fault in the name now
    // hides the Ω in the telephone.
    e[1].nome = QStringLiteral("a\u2029");
    recusa = Confere_Entradas(e);
    QVERIFY(recusa);
    QCOMPARE(recusa->posicao, 1);
    QCOMPARE(recusa->campo, Recusa::Campo::Nome);
    QCOMPARE(int(recusa->caractere), 0x2029);
    QVERIFY(!Confere_Entradas(Exemplo()));
}

void tst_Pagina::gravar_e_ler_de_volta()
{
    const QString relativo = Caminho_Relativo(u'A', 3);
    // The old content is longer than the new page, so a save that overwrote it in place without
    // truncating would leave a tail and fail the comparison of bytes.
    Escreve_Bytes(relativo, "lixo antigo, bem mais longo que qualquer pagina nova " + QByteArray(500, '#'));
    const QByteArray caminho = QFile::encodeName(Caminho_Completo(relativo));
    // A new file does not take these bits by itself: they must be carried over from the old page,
    // which the stat below checks.
    QCOMPARE(::chmod(caminho.constData(), 0640), 0);
    // Another user's page stays theirs where the system lets us (root here) keep its owner.
    const bool raiz = ::geteuid() == 0;
    // Giving a file to another owner needs root, so this part and its check are skipped for an
    // ordinary user.
    if (raiz)
        QCOMPARE(::chown(caminho.constData(), 65534, 65534), 0);
    // The name gets a new file: another hard link keeps the old text.
    const QByteArray ligacao = caminho + ".ligacao";
    // Both names now share one file. Writing into it would change the text under both, while
    // replacing the name leaves the old text readable through the second one.
    QCOMPARE(::link(caminho.constData(), ligacao.constData()), 0);
    const QByteArray antigo = Le_Bytes(relativo);
    QVERIFY(!Grava_Pagina(u'A', 3, Exemplo()));
    QCOMPARE(Le_Bytes(relativo), *Formata_Pagina(3, Exemplo()));
    QFile velho(QFile::decodeName(ligacao));
    QVERIFY(velho.open(QIODevice::ReadOnly));
    QCOMPARE(velho.readAll(), antigo);
    // The extra name goes away before the folder is listed at the end, where only the page may
    // remain.
    QVERIFY(QFile::remove(QFile::decodeName(ligacao)));
    struct stat info;
    QCOMPARE(::stat(caminho.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    if (raiz)
        QCOMPARE(std::pair(info.st_uid, info.st_gid), std::pair(uid_t(65534), gid_t(65534)));
    Entradas lidas;
    QVERIFY(!Le_Pagina(u'A', 3, lidas));
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        QCOMPARE(lidas[s].nome, Exemplo()[s].nome);
        QCOMPARE(lidas[s].telefone, Exemplo()[s].telefone);
    }
    // Only the page itself is left in the folder: no temporary file stays behind.
    QCOMPARE(QDir(Caminho_Completo(Pasta_Letra_Relativa(u'A'))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("3.dat") });
}

// A value the page cannot hold, in any slot, is refused by the save itself, which names
// the slot, the field and the character, and leaves the page as it was.
void tst_Pagina::recusada_nao_grava_data()
{
    QTest::addColumn<int>("posicao");
    QTest::addColumn<Recusa::Campo>("campo");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("motivo");
    const auto nome = Recusa::Campo::Nome;
    const auto fone = Recusa::Campo::Telefone;
    // The messages count positions from 1, so slot 1 is "posição 2". Line breaks are named in
    // words, a visible character is shown with its code, and a control character appears by its
    // code alone.
    const QString nao_pode = QStringLiteral(" contém um caractere que não pode ser gravado: ");
    QTest::newRow("CR LF e uma chave intrusa")
        << 1 << fone << QStringLiteral("9\r\nNome0=Intrusa")
        << QStringLiteral("O telefone da posição 2") + nao_pode + QStringLiteral("quebra de linha.");
    // Slot 4 has a name but no telephone in Exemplo. Written as it stands, this value would give
    // it one through an extra line.
    QTest::newRow("LF no nome de uma posicao fechada")
        << 4 << nome << QStringLiteral("Abel\nTelefone4=0")
        << QStringLiteral("O nome da posição 5") + nao_pode + QStringLiteral("quebra de linha.");
    QTest::newRow("U+2028") << 2 << nome << QStringLiteral("a\u2028b")
                            << QStringLiteral("O nome da posição 3") + nao_pode
            + QStringLiteral("quebra de linha.");
    QTest::newRow("telefone de disco")
        << 3 << fone << QStringLiteral("☎ 1234")
        << QStringLiteral("O telefone da posição 4") + nao_pode + QStringLiteral("\"☎\" (U+260E).");
    QTest::newRow("omega") << 0 << nome << QStringLiteral("Ωmega")
                           << QStringLiteral("O nome da posição 1") + nao_pode
            + QStringLiteral("\"Ω\" (U+03A9).");
    QTest::newRow("emoji") << 0 << fone << QString::fromUcs4(U"12 \U0001F4DE")
                           << QStringLiteral("O telefone da posição 1") + nao_pode
            + QString::fromUcs4(U"\"\U0001F4DE\" (U+1F4DE).");
    QTest::newRow("controle sem byte")
        << 2 << fone << QStringLiteral("1\u0080")
        << QStringLiteral("O telefone da posição 3") + nao_pode + QStringLiteral("U+0080.");
    // What the reader would refuse is never written: the bound counts the page as written.
    const qint64 resto = Pagina_Vazia(1).size() + 3 + 4 + 14 + 14 + 5;
    QTest::newRow("pagina alem do limite")
        << 1 << nome << QString(Tamanho_Maximo_Pagina - resto + 1, u'x')
        << QStringLiteral("A página ficaria com 16.777.217 bytes, e uma página "
                          "pode ter no máximo 16.777.216 (16 MiB).");
    // An empty motivo marks the row whose save must succeed.
    QTest::newRow("pagina no limite")
        << 1 << nome << QString(Tamanho_Maximo_Pagina - resto, u'x') << QString();
}

void tst_Pagina::recusada_nao_grava()
{
    QFETCH(int, posicao);
    QFETCH(Recusa::Campo, campo);
    QFETCH(QString, valor);
    QFETCH(QString, motivo);
    const QString relativo = Caminho_Relativo(u'A', 1);
    // The page on disk is valid beforehand, so a refused save has something to damage, and the
    // bytes are compared afterwards.
    const QByteArray antes = *Formata_Pagina(1, Exemplo());
    Escreve_Bytes(relativo, antes);
    Entradas e = Exemplo();
    (campo == Recusa::Campo::Nome ? e[posicao].nome : e[posicao].telefone) = valor;

    const Resultado falha = Grava_Pagina(u'A', 1, e);
    if (motivo.isEmpty()) {
        QVERIFY(!falha);
        // The page written has exactly the largest permitted size, and the read after it shows
        // that reader and writer include the bound itself.
        QCOMPARE(Le_Bytes(relativo).size(), Tamanho_Maximo_Pagina);
        Entradas lidas;
        QVERIFY(!Le_Pagina(u'A', 1, lidas));
        QCOMPARE(lidas[1].nome, e[1].nome);
        return;
    }
    QVERIFY(falha);
    // recusada separates a page refused for what it contains from a save the system failed to do.
    QVERIFY(falha->recusada);
    QCOMPARE(
        falha->Mensagem(), QStringLiteral("Não foi possível gravar o arquivo \\Dat\\A\\1.dat:\r\n") + motivo);
    QCOMPARE(Le_Bytes(relativo), antes);
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    QCOMPARE(QDir(Caminho_Completo(Pasta_Letra_Relativa(u'A'))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("1.dat") });
}

// A save replaces the page's own name. What a link at that name points at is never
// written or created; folders that are links (a store moved to another disk) still work.
void tst_Pagina::grava_sem_seguir_ligacao_data()
{
    QTest::addColumn<QString>("ligacao");
    QTest::newRow("pagina ligada a um arquivo de fora") << "pagina";
    QTest::newRow("pagina ligada a nada") << "pendente";
    QTest::newRow("pasta Dat ligada") << "Dat";
    QTest::newRow("pasta da letra ligada") << "letra";
}

void tst_Pagina::grava_sem_seguir_ligacao()
{
    QFETCH(QString, ligacao);
    const QString relativo = Caminho_Relativo(u'A', 3);
    // Inside the temporary folder but outside Dat, so it is deleted with the rest.
    const QString fora = pasta->filePath(QStringLiteral("fora"));
    QVERIFY(QDir().mkpath(fora));
    const QString alvo = fora + QStringLiteral("/alvo.dat");
    // Entry 10 is the first of page 3, so this text can be read back as slot 0.
    const QByteArray de_fora = "Nome10=De fora\r\n";
    QString pasta_real = Caminho_Completo(Pasta_Letra_Relativa(u'A'));

    if (ligacao == u"pagina") {
        Escreve_Bytes(QStringLiteral("\\fora\\alvo.dat"), de_fora);
        QVERIFY(QFile::link(alvo, Caminho_Completo(relativo)));
        // Read through the link, as a page moved by hand would be.
        Entradas lidas;
        QVERIFY(!Le_Pagina(u'A', 3, lidas));
        QCOMPARE(lidas[0].nome, QStringLiteral("De fora"));
    } else if (ligacao == u"pendente") {
        QVERIFY(QFile::link(alvo, Caminho_Completo(relativo)));
    } else {
        // The real folder moves away and a link takes its old name. pasta_real then follows the
        // move: when Dat itself moved, the letter's folder is A inside it; otherwise the moved
        // folder is the letter's own.
        const QString origem = ligacao == u"Dat" ? Caminho_Completo(Pasta_Dados_Relativa()) : pasta_real;
        const QString movida = fora + QStringLiteral("/movida");
        QVERIFY(QDir().rename(origem, movida));
        QVERIFY(QFile::link(movida, origem));
        pasta_real = ligacao == u"Dat" ? movida + QStringLiteral("/A") : movida;
        // Goes through the linked folder, so the save below replaces an existing page at the real
        // place.
        Escreve_Bytes(relativo, de_fora);
    }

    QVERIFY(!Grava_Pagina(u'A', 3, Exemplo()));
    // Looked up in the real folder, so a link found here can only be the page's own name.
    const QFileInfo pagina(pasta_real + QStringLiteral("/3.dat"));
    QVERIFY(pagina.isFile());
    QVERIFY(!pagina.isSymLink());
    QCOMPARE(Le_Bytes(relativo), *Formata_Pagina(3, Exemplo()));
    // QDir::System makes the listing include links that point at nothing, which would otherwise go
    // unseen.
    QCOMPARE(QDir(pasta_real).entryList(QDir::Files | QDir::Hidden | QDir::System),
        QStringList { QStringLiteral("3.dat") });
    // The link was replaced, not followed, so the file it pointed at keeps its text.
    if (ligacao == u"pagina")
        QCOMPARE(Le_Bytes(QStringLiteral("\\fora\\alvo.dat")), de_fora);
    // Writing through the dangling link would have created its target.
    if (ligacao == u"pendente")
        QVERIFY(!QFileInfo::exists(alvo));
    // For folders the rule is the opposite: the link must survive the save, since only the last
    // name in the path is replaced.
    if (ligacao == u"Dat")
        QVERIFY(QFileInfo(Caminho_Completo(Pasta_Dados_Relativa())).isSymLink());
    if (ligacao == u"letra")
        QVERIFY(QFileInfo(Caminho_Completo(Pasta_Letra_Relativa(u'A'))).isSymLink());
}

void tst_Pagina::gravacao_falha_sobre_pasta()
{
    const QString relativo = Caminho_Relativo(u'A', 4);
    // A file cannot be renamed over a directory, and the system answers such an attempt with
    // EISDIR.
    QVERIFY(QDir().mkpath(Caminho_Completo(relativo)));
    const Resultado falha = Grava_Pagina(u'A', 4, Exemplo());
    QVERIFY(falha);
    QCOMPARE(falha->Mensagem(),
        QStringLiteral("Não foi possível gravar o arquivo \\Dat\\A\\4.dat:\r\n") + Texto_Erro(EISDIR));
    QVERIFY(QFileInfo(Caminho_Completo(relativo)).isDir());
}

void tst_Pagina::gravacao_falha_no_limite_de_tamanho()
{
    const QString relativo = Caminho_Relativo(u'A', 5);
    const QByteArray antes = *Formata_Pagina(5, Entradas {});
    Escreve_Bytes(relativo, antes);
    Entradas e = Exemplo();
    // The new page takes 124 + 40 + 400 = 564 bytes, well over the 200 allowed below, while the
    // old one, at 124, fits.
    e[1].nome = QString(400, u'A');
    Resultado falha;
    {
        // Only the save runs under the limit. The block ends it before the checks, which may
        // themselves write output.
        const Limite_Tamanho limite(200);
        falha = Grava_Pagina(u'A', 5, e);
    }
    QVERIFY(falha);
    QCOMPARE(falha->causa, Falha::Causa::Sistema);
    // The system's own error arrives with cause Sistema, unlike a page over the program's bound,
    // which is refused as Pagina_Grande.
    QCOMPARE(falha->erro, EFBIG);
    QCOMPARE(Le_Bytes(relativo), antes);
    QCOMPARE(QDir(Caminho_Completo(Pasta_Letra_Relativa(u'A'))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("5.dat") });
}

// A page that cannot be opened is named with our words for why, and no slot keeps a value.
void tst_Pagina::falha_de_leitura_data()
{
    QTest::addColumn<QString>("no_lugar"); // what stands where the page should be
    QTest::addColumn<int>("erro");
    QTest::newRow("ausente") << "" << ENOENT;
    QTest::newRow("pasta no lugar") << "pasta" << EISDIR;
    // With a plain file where the folder A should be, the path breaks before its last name, so the
    // error is ENOTDIR and not ENOENT.
    QTest::newRow("arquivo no lugar da pasta da letra") << "letra" << ENOTDIR;
}

void tst_Pagina::falha_de_leitura()
{
    QFETCH(QString, no_lugar);
    QFETCH(int, erro);
    const QString relativo = Caminho_Relativo(u'A', 6);
    if (no_lugar == u"pasta")
        QVERIFY(QDir().mkpath(Caminho_Completo(relativo)));
    if (no_lugar == u"letra") {
        // The folder has to go first, because a file cannot take a name that is in use.
        QVERIFY(QDir(Caminho_Completo(Pasta_Letra_Relativa(u'A'))).removeRecursively());
        Escreve_Bytes(Pasta_Letra_Relativa(u'A'), "x");
    }
    Entradas lidas { { { QStringLiteral("resto"), QStringLiteral("resto") } } };
    const Resultado falha = Le_Pagina(u'A', 6, lidas);
    QVERIFY(falha);
    QCOMPARE(falha->Mensagem(),
        QStringLiteral("Não foi possível abrir o arquivo \\Dat\\A\\6.dat:\r\n") + Texto_Erro(erro));
    // Checks all five slots, though only the first had leftovers.
    for (const Entrada &entrada : lidas)
        QVERIFY(entrada.nome.isEmpty() && entrada.telefone.isEmpty());
}

// Our own words for the errors a user meets, whatever the locale; a number and its name for the rest.
void tst_Pagina::texto_erro_data()
{
    QTest::addColumn<int>("erro");
    QTest::addColumn<QString>("texto");
    QTest::newRow("ENOSPC") << ENOSPC << "Não há espaço livre no disco.";
    QTest::newRow("EDQUOT") << EDQUOT << "A cota de disco do usuário acabou.";
    QTest::newRow("EACCES") << EACCES << "Permissão negada.";
    // EPERM and EACCES share one text on purpose of the table: two numbers may map to the same
    // words.
    QTest::newRow("EPERM") << EPERM << "Permissão negada.";
    QTest::newRow("EROFS") << EROFS << "O disco só permite leitura.";
    QTest::newRow("EEXIST") << EEXIST << "O arquivo ou a pasta já existe.";
    QTest::newRow("ENOENT") << ENOENT << "O arquivo ou a pasta não foi encontrado.";
    QTest::newRow("ENOTDIR") << ENOTDIR << "Uma parte do caminho não é uma pasta.";
    QTest::newRow("EISDIR") << EISDIR << "Há uma pasta no lugar do arquivo.";
    QTest::newRow("EFBIG") << EFBIG << "O arquivo ficaria maior do que o sistema permite.";
    QTest::newRow("EIO") << EIO << "Erro de entrada e saída no disco.";
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "O nome do arquivo é longo demais.";
    QTest::newRow("ELOOP") << ELOOP << "Há ligações simbólicas demais no caminho.";
    QTest::newRow("EMLINK") << EMLINK << "Há ligações demais para o arquivo ou a pasta.";
    QTest::newRow("EMFILE") << EMFILE << "O programa já tem arquivos abertos demais.";
    QTest::newRow("ENOEXEC") << ENOEXEC << "O arquivo não é um programa que este sistema execute.";
    QTest::newRow("EXDEV") << EXDEV << "O arquivo e o destino estão em discos diferentes.";
    // The number shown is the one Linux gives EDOM, 33, so this row is tied to that platform.
    QTest::newRow("EDOM, sem palavras nossas") << EDOM << "Erro do sistema 33 (EDOM).";
}

// No reason reaches the terminal or a box in the system's English, whichever the error.
void tst_Pagina::texto_erro_sempre_nosso()
{
    // Covers numbers without words of their own as well: those must still give a full sentence
    // ending in a period, and never the text of strerror.
    for (int erro = 1; erro < 134; ++erro) {
        const QString texto = Texto_Erro(erro);
        QVERIFY2(texto != QString::fromLocal8Bit(std::strerror(erro)), qPrintable(texto));
        QVERIFY2(!texto.isEmpty() && texto.endsWith(u'.'), qPrintable(texto));
    }
}

void tst_Pagina::texto_erro()
{
    QFETCH(int, erro);
    QFETCH(QString, texto);
    QCOMPARE(Texto_Erro(erro), texto);
    // The same number must give the same words as a plain int and in either standard category,
    // since errors reach the messages in different forms.
    QCOMPARE(Texto_Erro(std::error_code(erro, std::generic_category())), texto);
    QCOMPARE(Texto_Erro(std::error_code(erro, std::system_category())), texto);
}

// A save whose rename took place says so, even when the folder's sync failed after it.
void tst_Pagina::mensagem_da_falha_data()
{
    QTest::addColumn<bool>("pagina_gravada");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("antes da troca") << false
                                    << "Não foi possível gravar o arquivo \\Dat\\B\\3.dat:\r\n"
                                       "Erro de entrada e saída no disco.";
    QTest::newRow("so a confirmacao falhou")
        << true
        << "A página \\Dat\\B\\3.dat foi gravada, mas não foi possível confirmar que ela está no disco:\r\n"
           "Erro de entrada e saída no disco.";
}

void tst_Pagina::mensagem_da_falha()
{
    QFETCH(bool, pagina_gravada);
    QFETCH(QString, mensagem);
    // The failure is built by hand and no file is touched; only pagina_gravada differs between the
    // rows. With it set, the message must not say that the save failed, because the new page
    // already stands under its name.
    Falha falha { Falha::Operacao::Gravar_Arquivo, Caminho_Relativo(u'B', 3), EIO };
    falha.pagina_gravada = pagina_gravada;
    QCOMPARE(falha.Mensagem(), mensagem);
}

void tst_Pagina::criar_pasta_que_ja_existe_data()
{
    QTest::addColumn<bool>("como_arquivo");
    QTest::newRow("pasta") << false;
    QTest::newRow("arquivo") << true;
}

void tst_Pagina::criar_pasta_que_ja_existe()
{
    QFETCH(bool, como_arquivo);
    const QString relativo = QStringLiteral("\\Dat\\B");
    // init creates only Dat/A, so this first call must succeed. The second one meets something at
    // that name.
    QVERIFY(!Cria_Pasta(relativo));
    if (como_arquivo) {
        QVERIFY(QDir(Caminho_Completo(relativo)).removeRecursively());
        Escreve_Bytes(relativo, "x");
    }
    // Creating a folder that exists is an error here, not a quiet success, and the answer is the
    // same whether a folder or a file holds the name.
    const Resultado falha = Cria_Pasta(relativo);
    QVERIFY(falha);
    QCOMPARE(falha->Mensagem(),
        QStringLiteral("Não foi possível criar a pasta \\Dat\\B:\r\n") + Texto_Erro(EEXIST));
}

void tst_Pagina::existe_arquivo_data()
{
    QTest::addColumn<QString>("criar");
    QTest::addColumn<bool>("existe");
    QTest::newRow("arquivo") << "arquivo" << true;
    QTest::newRow("arquivo vazio") << "vazio" << true;
    // A folder with the page's name does not count as a file, while a file of zero bytes does.
    QTest::newRow("pasta") << "pasta" << false;
    QTest::newRow("nada") << "" << false;
}

void tst_Pagina::existe_arquivo()
{
    QFETCH(QString, criar);
    QFETCH(bool, existe);
    const QString relativo = Caminho_Relativo(u'A', 10);
    if (criar == u"arquivo")
        Escreve_Bytes(relativo, "x");
    else if (criar == u"vazio")
        Escreve_Bytes(relativo, QByteArray());
    else if (criar == u"pasta")
        QVERIFY(QDir().mkpath(Caminho_Completo(relativo)));
    QCOMPARE(Existe_Arquivo(relativo), existe);
}

// Points the program at a second folder whose name has accents and spaces, which every path must
// pass through intact. The change lasts beyond this function; a test run after it gets its own
// folder from init.
void tst_Pagina::pasta_com_acentos()
{
    const QString programa = pasta->path() + QStringLiteral("/Agenda Ção ü");
    QVERIFY(QDir().mkpath(programa + QStringLiteral("/Dat/A")));
    Define_Pasta_Programa(programa);
    const QString relativo = Caminho_Relativo(u'A', 3);
    // Shows that the path now leads into the new folder, where nothing has been saved yet.
    QVERIFY(!Existe_Arquivo(relativo));
    QVERIFY(!Grava_Pagina(u'A', 3, Exemplo()));
    QVERIFY(Existe_Arquivo(relativo));
    // Looks the file up by a path built without Caminho_Completo, so a name encoded wrongly in the
    // same way by both writer and reader would still be noticed.
    QVERIFY(QFile::exists(programa + QStringLiteral("/Dat/A/3.dat")));
    Entradas lidas;
    QVERIFY(!Le_Pagina(u'A', 3, lidas));
    QCOMPARE(lidas[2].nome, Exemplo()[2].nome);
    QCOMPARE(lidas[2].telefone, Exemplo()[2].telefone);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_Pagina)
#include "tst_pagina.moc"
