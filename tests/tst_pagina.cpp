#include "cp1252.h"
#include "letras.h"
#include "limite_tamanho.h"
#include "pagina.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <memory>

namespace
{

QByteArray Le_Bytes(const QString &relativo)
{
    QFile arquivo(Caminho_Completo(relativo));
    if (!arquivo.open(QIODevice::ReadOnly))
        return QByteArray("<ausente>");
    return arquivo.readAll();
}

void Escreve_Bytes(const QString &relativo, const QByteArray &bytes)
{
    QFile arquivo(Caminho_Completo(relativo));
    QVERIFY(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(arquivo.write(bytes), bytes.size());
}

Entradas Exemplo()
{
    Entradas e;
    e[0] = { QStringLiteral("Ana"), QStringLiteral("1111") };
    e[2] = { QStringLiteral("Antônio Simões"), QStringLiteral("(11) 2222-3333") };
    e[4] = { QStringLiteral("Aécio"), QString() };
    return e;
}

} // namespace

class tst_Pagina : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void caminhos_data();
    void caminhos();

    void divide_linha_data();
    void divide_linha();

    void fins_de_linha_data();
    void fins_de_linha();

    void tamanho_da_pagina_vazia_data();
    void tamanho_da_pagina_vazia();
    void primeira_linha_em_bytes();
    void pagina_dois_linha_a_linha();
    void valores_gravados_sem_aparar();

    void leitor_tolerante_data();
    void leitor_tolerante();
    void linha_muito_longa();
    void tamanhos_em_volta_da_pilha_data();
    void tamanhos_em_volta_da_pilha();

    void confere_entradas_data();
    void confere_entradas();
    void confere_entradas_na_ordem_das_linhas();

    void gravar_e_ler_de_volta();
    void caractere_fora_da_tabela_nao_grava();
    void gravacao_falha_sobre_pasta();
    void gravacao_falha_no_limite_de_tamanho();
    void leitura_de_arquivo_ausente();
    void falha_de_leitura_como_qfile_data();
    void falha_de_leitura_como_qfile();

    void criar_pasta_que_ja_existe_data();
    void criar_pasta_que_ja_existe();
    void existe_arquivo_data();
    void existe_arquivo();

    void caminho_nativo_data();
    void caminho_nativo();
    void pasta_com_acentos();

private:
    // A fresh program folder for every test.
    std::unique_ptr<QTemporaryDir> pasta;
};

void tst_Pagina::init()
{
    pasta = std::make_unique<QTemporaryDir>();
    QVERIFY(pasta->isValid());
    Define_Pasta_Programa(pasta->path());
    QVERIFY(QDir(pasta->path()).mkpath(QStringLiteral("Dat/A")));
}

void tst_Pagina::caminhos_data()
{
    QTest::addColumn<QChar>("letra");
    QTest::addColumn<int>("pagina");
    QTest::addColumn<QString>("relativo");
    QTest::newRow("A1") << QChar(u'A') << 1 << QStringLiteral("\\Dat\\A\\1.dat");
    QTest::newRow("B3") << QChar(u'B') << 3 << QStringLiteral("\\Dat\\B\\3.dat");
    QTest::newRow("Y10") << QChar(u'Y') << 10 << QStringLiteral("\\Dat\\Y\\10.dat");
}

void tst_Pagina::caminhos()
{
    QFETCH(QChar, letra);
    QFETCH(int, pagina);
    QFETCH(QString, relativo);
    QCOMPARE(Caminho_Relativo(letra, pagina), relativo);
    QString esperado = pasta->path() + relativo;
    esperado.replace(u'\\', u'/');
    QCOMPARE(QDir::fromNativeSeparators(Caminho_Completo(relativo)), esperado);
}

void tst_Pagina::divide_linha_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    QTest::newRow("simples") << "Nome0=Ana"
                             << "Nome0"
                             << "Ana";
    QTest::newRow("espacos em volta") << "  Nome5  =  Ana Maria  "
                                      << "Nome5"
                                      << "Ana Maria";
    QTest::newRow("igual no valor") << "Telefone3=a=b = c"
                                    << "Telefone3"
                                    << "a=b = c";
    QTest::newRow("valor vazio") << "Nome7="
                                 << "Nome7"
                                 << "";
    QTest::newRow("sem igual") << "{ Página 1 }"
                               << ""
                               << "";
    QTest::newRow("linha vazia") << ""
                                 << ""
                                 << "";
    QTest::newRow("so igual") << "="
                              << ""
                              << "";
    QTest::newRow("tabulacao fica") << "\tNome1\t=\tx\t"
                                    << "\tNome1\t"
                                    << "\tx\t";
    QTest::newRow("CR solto fica") << "Nome1=x\r"
                                   << "Nome1"
                                   << "x\r";
}

void tst_Pagina::divide_linha()
{
    QFETCH(QString, linha);
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    QCOMPARE(Extrai_Chave(linha), chave);
    QCOMPARE(Extrai_Valor(linha), valor);
}

void tst_Pagina::fins_de_linha_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("linhas");
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList { "a", "b" };
    QTest::newRow("so LF") << "a\nb\n" << QStringList { "a", "b" };
    QTest::newRow("CR solto") << "a\rb\r\n" << QStringList { "a\rb" };
    QTest::newRow("ultima sem fim") << "a\r\nb" << QStringList { "a", "b" };
    QTest::newRow("linha vazia no meio") << "a\r\n\r\nb\r\n" << QStringList { "a", "", "b" };
    QTest::newRow("dois CR antes do LF") << "a\r\r\n" << QStringList { "a\r" };
    QTest::newRow("vazio") << "" << QStringList {};
}

void tst_Pagina::fins_de_linha()
{
    QFETCH(QString, texto);
    QFETCH(QStringList, linhas);
    QStringList achadas;
    for (QStringView linha : Divide_Linhas(texto))
        achadas.append(linha.toString());
    QCOMPARE(achadas, linhas);
}

void tst_Pagina::tamanho_da_pagina_vazia_data()
{
    QTest::addColumn<int>("pagina");
    QTest::addColumn<int>("tamanho");
    for (int p = 1; p <= 10; ++p)
        QTest::addRow("pagina %d", p) << p << (p <= 2 ? 114 : p <= 9 ? 124 : 125);
}

void tst_Pagina::tamanho_da_pagina_vazia()
{
    QFETCH(int, pagina);
    QFETCH(int, tamanho);
    const std::optional<QByteArray> bytes = Formata_Pagina(pagina, Entradas {});
    QVERIFY(bytes);
    QCOMPARE(bytes->size(), tamanho);
    QVERIFY(bytes->endsWith("\r\n"));
    QCOMPARE(bytes->count("\r\n"), 11);
    QCOMPARE(bytes->count('\n'), 11);
    const int k = Numero_Entrada(pagina, 4);
    QVERIFY(bytes->contains("\r\nTelefone" + QByteArray::number(k) + "=\r\n"));
}

void tst_Pagina::primeira_linha_em_bytes()
{
    const QByteArray esperado = QByteArray::fromHex("7B2050E167696E612031207D0D0A");
    QVERIFY(Formata_Pagina(1, Entradas {})->startsWith(esperado));
}

void tst_Pagina::pagina_dois_linha_a_linha()
{
    const QByteArray esperado
        = "{ P\xE1gina 2 }\r\nNome5=\r\nTelefone5=\r\nNome6=\r\nTelefone6=\r\nNome7=\r\n"
          "Telefone7=\r\nNome8=\r\nTelefone8=\r\nNome9=\r\nTelefone9=\r\n";
    QCOMPARE(*Formata_Pagina(2, Entradas {}), esperado);
}

void tst_Pagina::valores_gravados_sem_aparar()
{
    Entradas e;
    e[1] = { QStringLiteral("  Ana  "), QStringLiteral("= 12") };
    const QByteArray bytes = *Formata_Pagina(1, e);
    QVERIFY(bytes.contains("\r\nNome1=  Ana  \r\nTelefone1== 12\r\n"));
}

void tst_Pagina::leitor_tolerante_data()
{
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<int>("entrada");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("telefone");

    const QByteArray cabecalho = "{ P\xE1gina 2 }\r\n";
    QTest::newRow("espacos em chave e valor") << cabecalho + "   Nome5   =   Ana   \r\nTelefone5=1\r\n"
                                              << 5 << "Ana"
                                              << "1";
    QTest::newRow("igual dentro do valor") << cabecalho + "Nome5=a=b\r\n"
                                           << 5 << "a=b"
                                           << "";
    QTest::newRow("chave em outra caixa") << cabecalho + "nome5=Ana\r\nTELEFONE5=1\r\n"
                                          << 5 << ""
                                          << "";
    QTest::newRow("chave alheia") << cabecalho + "Nome6=Bia\r\nNome50=X\r\nApelido5=Y\r\n"
                                  << 5 << ""
                                  << "";
    QTest::newRow("chave repetida, a ultima vale")
        << cabecalho + "Telefone7=1\r\nNome7=Ana\r\nTelefone7=2\r\n"
        << 7 << "Ana"
        << "2";
    QTest::newRow("linha sem igual") << cabecalho + "Nome5 Ana\r\nNome5\r\n"
                                     << 5 << ""
                                     << "";
    QTest::newRow("linha vazia") << cabecalho + "\r\n\r\nNome5=Ana\r\n"
                                 << 5 << "Ana"
                                 << "";
    QTest::newRow("so o cabecalho") << cabecalho << 5 << ""
                                    << "";
    QTest::newRow("arquivo vazio") << QByteArray() << 5 << ""
                                   << "";
    QTest::newRow("cabecalho errado nao importa")
        << QByteArray("{ P\xE1gina 9 }\r\nNome5=Ana\r\n") << 5 << "Ana"
        << "";
    QTest::newRow("so LF") << cabecalho + "Nome5=Ana\nTelefone5=1\n"
                           << 5 << "Ana"
                           << "1";
    QTest::newRow("CR solto fica na linha") << cabecalho + "Nome5=Ana\rTelefone5=1\r\n"
                                            << 5 << "Ana\rTelefone5=1"
                                            << "";
    QTest::newRow("sem fim na ultima") << cabecalho + "Nome5=Ana" << 5 << "Ana"
                                       << "";
    QTest::newRow("acentos 1252") << cabecalho + "Nome5=Jo\xE3o \x80\r\n"
                                  << 5 << "João €"
                                  << "";
    QTest::newRow("fora de ordem") << "Telefone8=9\r\nNome8=Eva\r\n" + cabecalho << 8 << "Eva"
                                   << "9";
}

void tst_Pagina::leitor_tolerante()
{
    QFETCH(QByteArray, conteudo);
    QFETCH(int, entrada);
    QFETCH(QString, nome);
    QFETCH(QString, telefone);
    const QString relativo = Caminho_Relativo(u'A', 2);
    Escreve_Bytes(relativo, conteudo);
    Registro registro { QStringLiteral("resto"), QStringLiteral("resto") };
    QVERIFY(!Le_Registro(relativo, entrada, registro));
    QCOMPARE(registro.Nome, nome);
    QCOMPARE(registro.Telefone, telefone);
}

void tst_Pagina::linha_muito_longa()
{
    const QByteArray longo(100000, 'x');
    const QString relativo = Caminho_Relativo(u'A', 1);
    Escreve_Bytes(relativo, "{ P\xE1gina 1 }\r\nNome0=" + longo + "\r\nTelefone0=" + longo + "y\r\n");
    Registro registro;
    QVERIFY(!Le_Registro(relativo, 0, registro));
    QCOMPARE(registro.Nome.size(), 100000);
    QCOMPARE(registro.Telefone.size(), 100001);
    QVERIFY(registro.Telefone.endsWith(u'y'));
}

// The reader keeps a page on its stack and moves to the heap only past that: the first
// and the last bytes of a page of any size are read.
void tst_Pagina::tamanhos_em_volta_da_pilha_data()
{
    QTest::addColumn<int>("tamanho");
    for (int tamanho : { 4095, 4096, 4097, 8192, 12289 })
        QTest::newRow(qPrintable(QString::number(tamanho))) << tamanho;
}

void tst_Pagina::tamanhos_em_volta_da_pilha()
{
    QFETCH(int, tamanho);
    const QByteArray inicio = "Nome0=In\xED"
                              "cio\r\n";
    const QByteArray fim = "\r\nTelefone0=Fim";
    const QByteArray bytes = inicio + QByteArray(tamanho - inicio.size() - fim.size(), 'x') + fim;
    QCOMPARE(bytes.size(), tamanho);
    const QString relativo = Caminho_Relativo(u'A', 1);
    Escreve_Bytes(relativo, bytes);
    Registro registro;
    QVERIFY(!Le_Registro(relativo, 0, registro));
    QCOMPARE(registro.Nome, QStringLiteral("Início"));
    QCOMPARE(registro.Telefone, QStringLiteral("Fim"));
}

Q_DECLARE_METATYPE(Recusa::Campo)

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
    QTest::newRow("CR LF no telefone 4") << 4 << fone << QStringLiteral("9\r\nNome0=Intrusa") << 0x0D;
    QTest::newRow("LF no fim do nome 3") << 3 << nome << QStringLiteral("Abel\n") << 0x0A;
    QTest::newRow("U+2028 no nome 1") << 1 << nome << QStringLiteral("a\u2028b") << 0x2028;
    QTest::newRow("U+2029 no telefone 0") << 0 << fone << QStringLiteral("\u20291") << 0x2029;
    QTest::newRow("omega fora do 1252") << 3 << nome << QStringLiteral("Ωmega") << 0x03A9;
    QTest::newRow("telefone de emoji") << 1 << fone << QString::fromUcs4(U"\U0001F4DE 123") << 0x1F4DE;
    QTest::newRow("surrogate solto") << 2 << nome << QString(QChar(0xDC00)) << 0xDC00;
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
    Entradas e = Exemplo();
    (campo == Recusa::Campo::Nome ? e[posicao].nome : e[posicao].telefone) = valor;

    const std::optional<Recusa> recusa = Confere_Entradas(e);
    Recusa pela_formatacao;
    const std::optional<QByteArray> bytes = Formata_Pagina(1, e, &pela_formatacao);
    if (recusado < 0) {
        QVERIFY(!recusa);
        QVERIFY(bytes);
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
    e[4].nome = QStringLiteral("\n");
    e[1].telefone = QStringLiteral("Ω");
    e[3].nome = QStringLiteral("\r");
    std::optional<Recusa> recusa = Confere_Entradas(e);
    QVERIFY(recusa);
    QCOMPARE(recusa->posicao, 1);
    QCOMPARE(recusa->campo, Recusa::Campo::Telefone);
    QCOMPARE(int(recusa->caractere), 0x03A9);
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
    Escreve_Bytes(relativo, "lixo antigo, bem mais longo que qualquer pagina nova " + QByteArray(500, '#'));
    QVERIFY(!Grava_Pagina(relativo, 3, Exemplo()));
    QCOMPARE(Le_Bytes(relativo), *Formata_Pagina(3, Exemplo()));
    for (int s = 0; s < 5; ++s) {
        Registro registro;
        QVERIFY(!Le_Registro(relativo, Numero_Entrada(3, s), registro));
        QCOMPARE(registro.Nome, Exemplo()[s].nome);
        QCOMPARE(registro.Telefone, Exemplo()[s].telefone);
    }
    // Only the page itself is left in the folder: no temporary file stays behind.
    QCOMPARE(QDir(Caminho_Completo(Pasta_Letra_Relativa(u'A'))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("3.dat") });
}

void tst_Pagina::caractere_fora_da_tabela_nao_grava()
{
    const QString relativo = Caminho_Relativo(u'A', 1);
    const QByteArray antes = *Formata_Pagina(1, Exemplo());
    Escreve_Bytes(relativo, antes);
    Entradas e = Exemplo();
    e[3].telefone = QStringLiteral("☎ 1234");
    const Resultado falha = Grava_Pagina(relativo, 1, e);
    QVERIFY(falha);
    QCOMPARE(falha->Mensagem(),
        QStringLiteral("Não foi possível gravar o arquivo \\Dat\\A\\1.dat:\r\n"
                       "o caractere U+260E do telefone da posição 3 não cabe no arquivo"));
    QCOMPARE(Le_Bytes(relativo), antes);
    // A line break the store lets through would make the phone's rest a line of its own.
    e[3].telefone = QStringLiteral("9\r\nNome0=Intrusa");
    QVERIFY(Grava_Pagina(relativo, 1, e));
    QCOMPARE(Le_Bytes(relativo), antes);
}

void tst_Pagina::gravacao_falha_sobre_pasta()
{
    const QString relativo = Caminho_Relativo(u'A', 4);
    QVERIFY(QDir().mkpath(Caminho_Completo(relativo)));
    const Resultado falha = Grava_Pagina(relativo, 4, Exemplo());
    QVERIFY(falha);
    QCOMPARE(falha->relativo, relativo);
    QVERIFY(!falha->texto_sistema.isEmpty());
    QVERIFY(falha->Mensagem().startsWith(
        QStringLiteral("Não foi possível gravar o arquivo \\Dat\\A\\4.dat:\r\n")));
    QVERIFY(QFileInfo(Caminho_Completo(relativo)).isDir());
}

void tst_Pagina::gravacao_falha_no_limite_de_tamanho()
{
    const QString relativo = Caminho_Relativo(u'A', 5);
    const QByteArray antes = *Formata_Pagina(5, Entradas {});
    Escreve_Bytes(relativo, antes);
    Entradas e = Exemplo();
    e[1].nome = QString(400, u'A');
    Resultado falha;
    {
        const Limite_Tamanho limite(200);
        falha = Grava_Pagina(relativo, 5, e);
    }
    QVERIFY(falha);
    QVERIFY2(falha->texto_sistema.contains(QStringLiteral("large"), Qt::CaseInsensitive),
        qPrintable(falha->texto_sistema));
    QCOMPARE(Le_Bytes(relativo), antes);
    QCOMPARE(QDir(Caminho_Completo(Pasta_Letra_Relativa(u'A'))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("5.dat") });
}

void tst_Pagina::leitura_de_arquivo_ausente()
{
    Registro registro;
    const Resultado falha = Le_Registro(Caminho_Relativo(u'A', 9), 40, registro);
    QVERIFY(falha);
    QCOMPARE(falha->operacao, QStringLiteral("abrir o arquivo"));
    QVERIFY(falha->Mensagem().startsWith(
        QStringLiteral("Não foi possível abrir o arquivo \\Dat\\A\\9.dat:\r\n")));
    QVERIFY(!falha->texto_sistema.isEmpty());
}

// A page that cannot be read is reported in QFile's own words, translated as QFile's are.
void tst_Pagina::falha_de_leitura_como_qfile_data()
{
    QTest::addColumn<bool>("pasta_no_lugar");
    QTest::addColumn<bool>("traduzido");
    QTest::newRow("ausente") << false << false;
    QTest::newRow("pasta no lugar") << true << false;
    QTest::newRow("ausente, em portugues") << false << true;
    QTest::newRow("pasta no lugar, em portugues") << true << true;
}

void tst_Pagina::falha_de_leitura_como_qfile()
{
    QFETCH(bool, pasta_no_lugar);
    QFETCH(bool, traduzido);
    const QString relativo = Caminho_Relativo(u'A', 6);
    if (pasta_no_lugar)
        QVERIFY(QDir().mkpath(Caminho_Completo(relativo)));
    QTranslator traducao;
    if (traduzido) {
        if (!traducao.load(
                QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QSKIP("Qt's Portuguese translation is not installed (qt6-translations-l10n)");
        QCoreApplication::installTranslator(&traducao);
    }
    QFile arquivo(Caminho_Completo(relativo));
    QVERIFY(!arquivo.open(QIODevice::ReadOnly));
    Registro registro { QStringLiteral("resto"), QStringLiteral("resto") };
    const Resultado falha = Le_Registro(relativo, 25, registro);
    QCoreApplication::removeTranslator(&traducao);
    QVERIFY(falha);
    QCOMPARE(falha->operacao, QStringLiteral("abrir o arquivo"));
    QCOMPARE(falha->relativo, relativo);
    QCOMPARE(falha->texto_sistema, arquivo.errorString());
    QCOMPARE(registro.Nome, QString());
    QCOMPARE(registro.Telefone, QString());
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
    QVERIFY(!Cria_Pasta(relativo));
    if (como_arquivo) {
        QVERIFY(QDir(Caminho_Completo(relativo)).removeRecursively());
        Escreve_Bytes(relativo, "x");
    }
    const Resultado falha = Cria_Pasta(relativo);
    QVERIFY(falha);
    QCOMPARE(falha->operacao, QStringLiteral("criar a pasta"));
    QVERIFY(!falha->texto_sistema.isEmpty());
}

void tst_Pagina::existe_arquivo_data()
{
    QTest::addColumn<QString>("criar");
    QTest::addColumn<bool>("existe");
    QTest::newRow("arquivo") << "arquivo" << true;
    QTest::newRow("arquivo vazio") << "vazio" << true;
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

// The system's form of a path is the full path's, whatever the program folder holds.
void tst_Pagina::caminho_nativo_data()
{
    QTest::addColumn<QString>("pasta_programa");
    QTest::addColumn<QString>("relativo");
    const QString pagina = Caminho_Relativo(u'M', 10);
    QTest::newRow("sem pasta") << QString() << pagina;
    QTest::newRow("simples") << QStringLiteral("/opt/varnelo") << pagina;
    QTest::newRow("acentos e espacos") << QStringLiteral("/home/joão/Minha Agenda ü") << pagina;
    QTest::newRow("barra invertida na pasta") << QStringLiteral("/tmp/a\\b") << pagina;
    QTest::newRow("fora do ascii no relativo")
        << QStringLiteral("/opt/varnelo") << QStringLiteral("\\Dat\\Ç\\1.dat");
    QTest::newRow("pasta de letra") << QStringLiteral("/opt/varnelo") << Pasta_Letra_Relativa(u'Y');
    QTest::newRow("vazio") << QStringLiteral("/opt/varnelo") << QString();
}

void tst_Pagina::caminho_nativo()
{
    QFETCH(QString, pasta_programa);
    QFETCH(QString, relativo);
    Define_Pasta_Programa(pasta_programa);
    Caminho_Nativo caminho;
    Monta_Caminho_Nativo(relativo, caminho);
    QCOMPARE(QByteArray(caminho.constData()), QFile::encodeName(Caminho_Completo(relativo)));
    QCOMPARE(caminho.size(), QFile::encodeName(Caminho_Completo(relativo)).size() + 1);
}

void tst_Pagina::pasta_com_acentos()
{
    const QString programa = pasta->path() + QStringLiteral("/Agenda Ção ü");
    QVERIFY(QDir().mkpath(programa + QStringLiteral("/Dat/A")));
    Define_Pasta_Programa(programa);
    const QString relativo = Caminho_Relativo(u'A', 3);
    QVERIFY(!Existe_Arquivo(relativo));
    QVERIFY(!Grava_Pagina(relativo, 3, Exemplo()));
    QVERIFY(Existe_Arquivo(relativo));
    QVERIFY(QFile::exists(programa + QStringLiteral("/Dat/A/3.dat")));
    Registro registro;
    QVERIFY(!Le_Registro(relativo, Numero_Entrada(3, 2), registro));
    QCOMPARE(registro.Nome, Exemplo()[2].nome);
    QCOMPARE(registro.Telefone, Exemplo()[2].telefone);
}

QTEST_GUILESS_MAIN(tst_Pagina)
#include "tst_pagina.moc"
