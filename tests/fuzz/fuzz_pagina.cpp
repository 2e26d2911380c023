// Any bytes as a page file: the codec, the line split, the key and value split and the
// reader must neither crash nor disagree with a plain model of the format written over
// bytes, and what the reader finds must survive a rewrite of the page.

#include "cp1252.h"
#include "letras.h"
#include "pagina.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{

void Exige(bool condicao, const char *o_que)
{
    if (!condicao) {
        std::fprintf(stderr, "falhou: %s\n", o_que);
        std::abort();
    }
}

std::string_view Apara(std::string_view texto)
{
    while (!texto.empty() && texto.front() == ' ')
        texto.remove_prefix(1);
    while (!texto.empty() && texto.back() == ' ')
        texto.remove_suffix(1);
    return texto;
}

QStringView Apara(QStringView texto)
{
    while (!texto.isEmpty() && texto.front() == u' ')
        texto = texto.sliced(1);
    while (!texto.isEmpty() && texto.back() == u' ')
        texto.chop(1);
    return texto;
}

struct Modelo {
    std::string nome;
    std::string telefone;
};

// The format as a reader of bytes sees it: lines at LF less one CR, split at the first
// "=", spaces trimmed, the last matching line wins.
Modelo Procura_No_Modelo(std::string_view bytes, int entrada)
{
    const std::string chave_nome = "Nome" + std::to_string(entrada);
    const std::string chave_fone = "Telefone" + std::to_string(entrada);
    Modelo modelo;
    while (!bytes.empty()) {
        const size_t fim = bytes.find('\n');
        std::string_view linha = bytes.substr(0, fim);
        bytes.remove_prefix(fim == std::string_view::npos ? bytes.size() : fim + 1);
        if (fim != std::string_view::npos && !linha.empty() && linha.back() == '\r')
            linha.remove_suffix(1);
        const size_t igual = linha.find('=');
        if (igual == std::string_view::npos)
            continue;
        const std::string_view chave = Apara(linha.substr(0, igual));
        if (chave == chave_nome)
            modelo.nome = Apara(linha.substr(igual + 1));
        else if (chave == chave_fone)
            modelo.telefone = Apara(linha.substr(igual + 1));
    }
    return modelo;
}

QString Texto(const std::string &bytes)
{
    return Decodifica_1252(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

QTemporaryDir *pasta = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    pasta = new QTemporaryDir;
    Exige(pasta->isValid(), "pasta temporária");
    Define_Pasta_Programa(pasta->path());
    Exige(!Cria_Pasta(Pasta_Dados_Relativa()) && !Cria_Pasta(Pasta_Letra_Relativa(u'A')), "pastas do acervo");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    const std::string_view crus(reinterpret_cast<const char *>(dados), tamanho);

    // The codec: one character per byte, and back to the very same bytes.
    const QString texto = Decodifica_1252(bytes);
    Exige(texto.size() == bytes.size(), "um caractere por byte");
    const std::optional<QByteArray> de_volta = Codifica_1252(texto);
    Exige(de_volta && *de_volta == bytes, "ida e volta do 1252");

    // The line split: no line holds an LF, and only a final LF adds no line.
    const QList<QStringView> linhas = Divide_Linhas(texto);
    qsizetype esperadas = texto.count(u'\n');
    if (!texto.isEmpty() && !texto.endsWith(u'\n'))
        ++esperadas;
    Exige(linhas.size() == esperadas, "número de linhas");
    for (QStringView linha : linhas) {
        Exige(!linha.contains(u'\n'), "LF dentro de uma linha");
        const QString chave = Extrai_Chave(linha);
        const QString valor = Extrai_Valor(linha);
        const qsizetype igual = linha.indexOf(u'=');
        if (igual < 0) {
            Exige(chave.isEmpty() && valor.isEmpty(), "linha sem = não tem chave nem valor");
            continue;
        }
        Exige(!chave.contains(u'='), "chave com =");
        Exige(!chave.startsWith(u' ') && !chave.endsWith(u' '), "chave aparada");
        Exige(!valor.startsWith(u' ') && !valor.endsWith(u' '), "valor aparado");
        Exige(
            chave == Apara(linha.first(igual)) && valor == Apara(linha.sliced(igual + 1)), "partes da linha");
    }

    // The reader, from a real file, slot by slot as a page is shown.
    const int pagina = int(tamanho % Paginas_Por_Letra) + 1;
    const QString relativo = Caminho_Relativo(u'A', pagina);
    {
        QFile arquivo(Caminho_Completo(relativo));
        Exige(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate), "abrir a página");
        Exige(arquivo.write(bytes.data(), bytes.size()) == bytes.size(), "escrever a página");
    }
    Entradas lidas;
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const int entrada = Numero_Entrada(pagina, s);
        Registro registro;
        Exige(!Le_Registro(relativo, entrada, registro), "ler a página");
        const Modelo modelo = Procura_No_Modelo(crus, entrada);
        Exige(registro.Nome == Texto(modelo.nome), "nome como no modelo");
        Exige(registro.Telefone == Texto(modelo.telefone), "telefone como no modelo");
        lidas[s] = { registro.Nome, registro.Telefone };
    }

    // What was read, written as a page and read again, is what was read.
    const std::optional<QByteArray> reescrita = Formata_Pagina(pagina, lidas);
    Exige(reescrita.has_value(), "formatar o que foi lido");
    const QString texto_reescrito = Decodifica_1252(*reescrita);
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const Registro registro = Procura_Registro(texto_reescrito, Numero_Entrada(pagina, s));
        Exige(registro.Nome == lidas[s].nome && registro.Telefone == lidas[s].telefone, "reescrita fiel");
    }
    return 0;
}
