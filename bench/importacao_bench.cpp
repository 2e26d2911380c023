// The whole --importar (the file read, its contacts read and cleared, the placement planned and
// the pages written) over files from 1 MiB to 64 MiB in the shapes that once made it quadratic
// or took memory many times the file's size: one card of millions of distinct TEL lines, a CSV
// of 100,000 phone columns, one cell of NULs. Each run imports into a new, empty store. The
// table at the end gives the medians, the peak resident memory against the file's size, and
// each shape's growth from the smallest size to the largest: a linear import grows as the size
// does.
//
//   importacao_bench [--benchmark_repetitions=N] [Google Benchmark flags]

#include "contatos_linha.h"
#include "pastas.h"
#include "principal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

QByteArray Muitos_Tel(qsizetype tamanho)
{
    QByteArray bytes = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n";
    bytes.reserve(tamanho + 64);
    for (int i = 0; bytes.size() < tamanho; ++i)
        bytes += "TEL:+55 11 " + QByteArray::number(i) + "\r\n";
    return bytes + "END:VCARD\r\n";
}

// A header of 100,000 phone columns and rows that fill every one with a number of its own.
QByteArray Colunas_Largas(qsizetype tamanho)
{
    constexpr int colunas = 100000;
    QByteArray bytes = "Nome";
    bytes.reserve(tamanho + 16 * colunas);
    for (int k = 0; k < colunas; ++k)
        bytes += ",Phone " + QByteArray::number(k);
    bytes += "\r\n";
    for (int linha = 0; bytes.size() < tamanho; ++linha) {
        bytes += "Ana " + QByteArray::number(linha);
        for (int k = 0; k < colunas && bytes.size() < tamanho; ++k)
            bytes += ',' + QByteArray::number(k);
        bytes += "\r\n";
    }
    return bytes;
}

QByteArray Celula_De_Nulos(qsizetype tamanho)
{
    return "Nome,Telefone\r\n" + QByteArray(tamanho, '\0');
}

struct Forma {
    const char *nome;
    const char *descricao;
    QByteArray (*gera)(qsizetype);
    const char *extensao;
};
constexpr Forma Formas[] = {
    { "vcard_muitos_tel", "vCard: um cartão com milhões de TEL distintos", Muitos_Tel, "vcf" },
    { "csv_100000_colunas", "CSV: 100.000 colunas de telefone, todas preenchidas", Colunas_Largas, "csv" },
    { "csv_celula_de_nulos", "CSV: uma célula de NULs", Celula_De_Nulos, "csv" },
};

constexpr int Tamanhos_Mib[] = { 1, 4, 16, 64 };

void Importa(benchmark::State &estado, const Forma &forma)
{
    QTemporaryDir arquivos;
    const QString arquivo = arquivos.filePath(QStringLiteral("contatos.") + QLatin1String(forma.extensao));
    qint64 tamanho = 0;
    {
        const QByteArray bytes = forma.gera(qsizetype(estado.range(0)) << 20);
        QFile saida(arquivo);
        if (!saida.open(QIODevice::WriteOnly) || saida.write(bytes) != bytes.size())
            return void(estado.SkipWithError("o arquivo não pôde ser gravado"));
        tamanho = bytes.size();
    }
    double pico = 0;
    double acrescimo = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        auto loja = std::make_unique<QTemporaryDir>();
        Define_Pasta_Programa(loja->path());
        const double antes = Recomeca_Pico();
        QString texto;
        QTextStream saida(&texto);
        QTextStream erros(&texto);
        estado.ResumeTiming();
        // 1 when contacts were left out (a phone past the page's size): it still ran whole.
        const int status = Importa_Contatos(arquivo, saida, erros);
        estado.PauseTiming();
        pico = Campo_Status_Mib("VmHWM:");
        acrescimo = pico - antes;
        if (status > 1)
            estado.SkipWithError(qPrintable(texto.left(200)));
        Define_Pasta_Programa({});
        loja.reset();
        estado.ResumeTiming();
    }
    estado.SetBytesProcessed(estado.iterations() * tamanho);
    estado.counters["pico_MiB"] = pico;
    estado.counters["importacao_MiB"] = acrescimo;
    estado.counters["arquivo_MiB"] = double(tamanho) / (1 << 20);
}

// The console output as usual, and the medians kept for the table.
class Relator : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &execucoes) override
    {
        ConsoleReporter::ReportRuns(execucoes);
        for (const Run &execucao : execucoes) {
            if (!Execucao_Da_Tabela(execucao))
                continue;
            Medida &medida = medidas[execucao.run_name.function_name + "/" + execucao.run_name.args];
            medida.ms = execucao.GetAdjustedRealTime();
            medida.pico = execucao.counters.at("pico_MiB").value;
            medida.importacao = execucao.counters.at("importacao_MiB").value;
            medida.arquivo = execucao.counters.at("arquivo_MiB").value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n| Forma | MiB | ms (mediana) | MiB/s | pico RSS (MiB) | da importação (MiB) | "
                    "× o arquivo |\n|---|---:|---:|---:|---:|---:|---:|\n");
        for (const Forma &forma : Formas) {
            for (const int mib : Tamanhos_Mib) {
                const auto achada = medidas.find(std::string(forma.nome) + "/" + std::to_string(mib));
                if (achada == medidas.end())
                    continue;
                const Medida &m = achada->second;
                std::printf("| %s | %d | %.1f | %.0f | %.1f | %.1f | %.2f |\n", forma.descricao, mib, m.ms,
                    m.ms > 0 ? mib / (m.ms / 1000) : 0.0, m.pico, m.importacao,
                    m.arquivo > 0 ? m.importacao / m.arquivo : 0.0);
            }
            const auto menor = medidas.find(std::string(forma.nome) + "/" + std::to_string(Tamanhos_Mib[0]));
            const auto maior = medidas.find(std::string(forma.nome) + "/" + std::to_string(Tamanhos_Mib[3]));
            if (menor != medidas.end() && maior != medidas.end() && menor->second.ms > 0)
                std::printf("| %s | crescimento de %d a %d MiB (×%d) | ×%.1f | | | | |\n", forma.descricao,
                    Tamanhos_Mib[0], Tamanhos_Mib[3], Tamanhos_Mib[3] / Tamanhos_Mib[0],
                    maior->second.ms / menor->second.ms);
        }
    }

private:
    struct Medida {
        double ms = 0;
        double pico = 0;
        double importacao = 0;
        double arquivo = 0;
    };
    std::map<std::string, Medida> medidas;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!Inicia_Benchmark(argc, argv, 3))
        return 2;
    Registra_Series(Formas, Tamanhos_Mib, Importa);
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    return 0;
}
