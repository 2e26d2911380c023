// Each of the program's own operations timed beside its floor: the least the same work
// costs with plain system calls, measured in the same run on the same file system. The
// table at the end gives the medians over the repetitions and their ratio.
//
//   varnelo_bench [--benchmark_repetitions=N] [Google Benchmark flags]

#include "operacoes.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

// A figure of "nome/varnelo" is set against "nome/piso".
struct Meta {
    const char *nome;
    const char *descricao;
    double razao_maxima; // 0: a figure of its own
};
constexpr Meta Metas[] = {
    { "criacao", "criar o acervo (26 pastas, 250 páginas)", 1.5 },
    { "verificacao", "verificar as 250 páginas na abertura", 1.5 },
    { "leitura", "ler uma página para mostrar (5 varreduras)", 2.0 },
    { "gravacao", "gravar uma página", 1.2 },
    { "busca", "busca sem resultado (10 páginas e a volta)", 2.0 },
    { "janela", "construir frmVarnelo e mostrar a página 1", 0 },
};

// The console output as usual, and the medians kept for the table.
class Relator : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &execucoes) override
    {
        ConsoleReporter::ReportRuns(execucoes);
        for (const Run &execucao : execucoes) {
            if (execucao.error_occurred)
                continue;
            const std::string nome = execucao.run_name.function_name;
            if (execucao.run_type == Run::RT_Aggregate) {
                if (execucao.aggregate_name == "median")
                    medianas[nome] = execucao.GetAdjustedRealTime();
            } else {
                amostras[nome].push_back(execucao.GetAdjustedRealTime());
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n| Operação | Varnelo (µs) | Piso (µs) | Razão | Meta |\n|---|---:|---:|---:|---:|\n");
        for (const Meta &meta : Metas) {
            const double varnelo = Mediana(std::string(meta.nome) + "/varnelo");
            if (varnelo < 0)
                continue;
            if (meta.razao_maxima == 0) {
                std::printf("| %s | %.1f | — | — | — |\n", meta.descricao, varnelo);
                continue;
            }
            const double piso = Mediana(std::string(meta.nome) + "/piso");
            const double razao = varnelo / piso;
            std::printf("| %s | %.1f | %.1f | %.2f× | ≤ %.1f×%s |\n", meta.descricao, varnelo, piso, razao,
                meta.razao_maxima, razao <= meta.razao_maxima ? "" : " (não atingida)");
        }
    }

private:
    double Mediana(const std::string &nome)
    {
        if (const auto achada = medianas.find(nome); achada != medianas.end())
            return achada->second;
        auto lista = amostras.find(nome);
        if (lista == amostras.end() || lista->second.empty())
            return -1;
        std::vector<double> &valores = lista->second;
        std::sort(valores.begin(), valores.end());
        const size_t meio = valores.size() / 2;
        return valores.size() % 2 ? valores[meio] : (valores[meio - 1] + valores[meio]) / 2;
    }

    std::map<std::string, double> medianas;
    std::map<std::string, std::vector<double>> amostras;
};

} // namespace

int main(int argc, char *argv[])
{
    // Nine repetitions unless the command line says otherwise (a later flag wins), taken
    // in random order across the benchmarks, so that a disk busy for a while weighs on an
    // operation and its floor alike.
    std::vector<char *> argumentos { argv[0] };
    char repeticoes[] = "--benchmark_repetitions=9";
    char so_agregados[] = "--benchmark_report_aggregates_only=true";
    char intercaladas[] = "--benchmark_enable_random_interleaving=true";
    argumentos.push_back(repeticoes);
    argumentos.push_back(so_agregados);
    argumentos.push_back(intercaladas);
    argumentos.insert(argumentos.end(), argv + 1, argv + argc);
    int quantos = int(argumentos.size());

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacao(quantos, argumentos.data());

    benchmark::Initialize(&quantos, argumentos.data());
    if (benchmark::ReportUnrecognizedArguments(quantos, argumentos.data()))
        return 2;
    Registra_Operacoes();
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    return 0;
}
