// Any bytes as a page file: the codec and the reader must neither crash nor disagree with
// a plain model of the format written over bytes, the file read must give what its bytes
// give, and what the reader finds must be written back whole by a rewrite of the page.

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

// The format as the page's own comment states it, written another way than the reader:
// every line end (CR LF, then a lone CR, then LF) made one LF first, the lines cut there,
// then each split at the first "=", spaces trimmed; the last matching line wins.
Modelo Procura_No_Modelo(std::string_view bytes, int entrada)
{
    std::string texto;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue; // the LF that follows ends the line
        texto += bytes[i] == '\r' ? '\n' : bytes[i];
    }
    const std::string chave_nome = "Nome" + std::to_string(entrada);
    const std::string chave_fone = "Telefone" + std::to_string(entrada);
    Modelo modelo;
    size_t inicio = 0;
    while (inicio <= texto.size()) {
        size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos)
            fim = texto.size();
        const std::string_view linha(texto.data() + inicio, fim - inicio);
        inicio = fim + 1;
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
    Exige(!Le_Pagina(u'A', pagina, do_arquivo), "ler a página");
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        Exige(do_arquivo[s].nome == lidas[s].nome && do_arquivo[s].telefone == lidas[s].telefone,
            "arquivo como os bytes");

    // What was read, written as a page and read again, is what was read: every page that
    // reads can be written back.
    Recusa recusa;
    const std::optional<QByteArray> reescrita = Formata_Pagina(pagina, lidas, &recusa);
    Exige(reescrita.has_value(), "o que se lê se regrava");
    const Entradas relidas = Interpreta_Pagina(*reescrita, pagina);
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        Exige(relidas[s].nome == lidas[s].nome && relidas[s].telefone == lidas[s].telefone, "reescrita fiel");
    return 0;
}
