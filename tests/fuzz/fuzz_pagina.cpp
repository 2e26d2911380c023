// Any bytes as a page file: the codec and the reader must neither crash nor disagree with
// a plain model of the format written over bytes, the file read must give what its bytes
// give, and what the reader finds must survive a rewrite of the page.

#include "cp1252.h"
#include "letras.h"
#include "pagina.h"
#include "pastas.h"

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

    // The reader over the bytes, against the model.
    const int pagina = int(tamanho % Paginas_Por_Letra) + 1;
    const Entradas lidas = Interpreta_Pagina(bytes, pagina);
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const Modelo modelo = Procura_No_Modelo(crus, Numero_Entrada(pagina, s));
        Exige(lidas[s].nome == Texto(modelo.nome), "nome como no modelo");
        Exige(lidas[s].telefone == Texto(modelo.telefone), "telefone como no modelo");
    }

    // The same from a real file.
    const QString relativo = Caminho_Relativo(u'A', pagina);
    {
        QFile arquivo(Caminho_Completo(relativo));
        Exige(arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate), "abrir a página");
        Exige(arquivo.write(bytes.data(), bytes.size()) == bytes.size(), "escrever a página");
    }
    Entradas do_arquivo;
    Exige(!Le_Pagina(relativo, pagina, do_arquivo), "ler a página");
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        Exige(do_arquivo[s].nome == lidas[s].nome && do_arquivo[s].telefone == lidas[s].telefone,
            "arquivo como os bytes");

    // What was read, written as a page and read again, is what was read. A lone CR is the
    // one thing a value read can hold that a page must not be written with.
    Recusa recusa;
    const std::optional<QByteArray> reescrita = Formata_Pagina(pagina, lidas, &recusa);
    if (!reescrita) {
        Exige(recusa.caractere == U'\r', "só um CR solto impede a reescrita");
        return 0;
    }
    const Entradas relidas = Interpreta_Pagina(*reescrita, pagina);
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        Exige(relidas[s].nome == lidas[s].nome && relidas[s].telefone == lidas[s].telefone, "reescrita fiel");
    return 0;
}
