// The program's own operations timed beside their floor (the least the same file work costs
// with plain system calls, measured in the same run on the same file system), the window's
// commands from the press to the window's state settled, and pages of growing size shown,
// opened and saved. The tables at the end give the medians over the repetitions.
//
//   varnelo_bench [--benchmark_repetitions=N] [Google Benchmark flags]

#include "comandos.h"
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

// A figure of "nome/varnelo" is set against "nome/piso", for information.
struct Operacao {
    // Joined with "/varnelo" and "/piso" to look up the two medians.
    const char *nome;
    const char *descricao;
    // When false no floor is looked up, and the row shows dashes for floor and ratio.
    bool tem_piso;
};
// The 26 folders are the data folder and 25 letters; ten pages in each letter make the 250.
constexpr Operacao Operacoes[] = {
    { "criacao", "criar o acervo (26 pastas, 250 páginas)", true },
    { "verificacao", "verificar as 250 páginas na abertura", true },
    { "leitura", "ler uma página para mostrar (uma leitura)", true },
    { "gravacao", "gravar uma página", true },
    { "busca", "busca sem resultado (10 páginas e a volta)", true },
    { "janela", "construir frmVarnelo e mostrar a página 1", false },
};

// Every command within one frame.
constexpr double Quadro_Ms = 16;
// The first text is looked up after "comando/", as in "comando/letra"; the second is the row's
// label.
constexpr std::pair<const char *, const char *> Comandos[] = {
    { "letra", "uma letra" },
    { "seta", "uma seta" },
    { "abrir", "abrir um registro" },
    { "gravar", "gravar (com as sincronizações)" },
    { "excluir", "excluir" },
    { "busca_sem_resultado", "busca sem resultado" },
    { "busca_pagina_10", "busca que acha na página 10" },
    { "tecla_letra", "tecla: uma letra (m, c)" },
    { "tecla_pagina", "tecla: Page Down, Page Up" },
    { "tecla_ultima", "tecla: Ctrl+End, Ctrl+Home" },
    { "tecla_tab", "tecla: Tab ao próximo rótulo" },
    { "tecla_abrir", "tecla: Espaço abre o registro" },
    { "tecla_voltar", "tecla: Escape cancela" },
    { "tecla_gravar", "tecla: Return grava (com as sincronizações)" },
    { "tecla_busca", "tecla: Ctrl+F, busca sem resultado" },
};

// The byte count is also the end of the benchmark's name: 1 << 10 gives "tamanho/mostrar/1024".
constexpr std::pair<int, const char *> Tamanhos[] = {
    { 1 << 10, "1 KB" },
    { 100 << 10, "100 KB" },
    { 1 << 20, "1 MB" },
    { 10 << 20, "10 MB" },
};
// In the order of the table's columns, which the growth line at its foot relies on too.
constexpr const char *Passos[] = { "mostrar", "abrir", "gravar" };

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
            // Put together from the function's name and arguments alone, since the full run name
            // also carries suffixes such as "/real_time" that the lookups do not use.
            std::string nome = execucao.run_name.function_name;
            if (!execucao.run_name.args.empty())
                nome += "/" + execucao.run_name.args;
            if (execucao.run_type == Run::RT_Aggregate) {
                if (execucao.aggregate_name == "median") {
                    // Time per iteration, already in the unit the benchmark was registered with.
                    medianas[nome] = execucao.GetAdjustedRealTime();
                    if (const auto pico = execucao.counters.find("pico_MiB"); pico != execucao.counters.end())
                        picos[nome] = pico->second.value;
                }
            } else {
                // Single runs, as when the command line asks for one repetition and there is no
                // aggregate; Mediana falls back on them.
                amostras[nome].push_back(execucao.GetAdjustedRealTime());
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n| Operação | Varnelo (µs) | Piso (µs) | Razão |\n|---|---:|---:|---:|\n");
        for (const Operacao &operacao : Operacoes) {
            const double varnelo = Mediana(std::string(operacao.nome) + "/varnelo");
            // A negative figure means the operation was not measured, as when a filter left it
            // out, so it gets no row.
            if (varnelo < 0)
                continue;
            const double piso = operacao.tem_piso ? Mediana(std::string(operacao.nome) + "/piso") : -1;
            // Covers a floor that does not exist or was not measured, and keeps zero out of the
            // division. Otherwise 30 µs over a floor of 20 prints 1.50×.
            if (piso <= 0)
                std::printf("| %s | %.1f | — | — |\n", operacao.descricao, varnelo);
            else
                std::printf(
                    "| %s | %.1f | %.1f | %.2f× |\n", operacao.descricao, varnelo, piso, varnelo / piso);
        }

        std::printf("\n| Comando | Da pressão ao estado assentado (ms) | Meta |\n|---|---:|---:|\n");
        for (const auto &[nome, descricao] : Comandos) {
            const double ms = Mediana(std::string("comando/") + nome);
            // The unrounded figure is compared: 16.00 meets the target, while 16.004 also prints
            // as 16.00 but is marked as not reached.
            if (ms >= 0)
                std::printf("| %s | %.2f | ≤ %.0f ms%s |\n", descricao, ms, Quadro_Ms,
                    ms <= Quadro_Ms ? "" : " (não atingida)");
        }

        // Each part is a share of the two together: 30 µs and 10 µs give 75% and 25%, so both are
        // needed.
        const double decodificar = Mediana("imagem/decodificar"), converter = Mediana("imagem/converter");
        if (decodificar > 0 && converter > 0)
            std::printf("\n| Imagem da abertura | µs | Parte |\n|---|---:|---:|\n"
                        "| decodificar o PNG | %.1f | %.0f%% |\n| fazer o QPixmap | %.1f | %.0f%% |\n",
                decodificar, 100 * decodificar / (decodificar + converter), converter,
                100 * converter / (decodificar + converter));

        std::printf("\n| Página | Mostrar (ms) | Abrir (ms) | Gravar (ms) | Pico de RSS (MiB) |\n"
                    "|---|---:|---:|---:|---:|\n");
        std::map<int, std::vector<double>> tempos;
        for (const auto &[bytes, descricao] : Tamanhos) {
            // The highest peak among the three steps of this size; -1 while none has reported one.
            double pico = -1;
            std::printf("| %s |", descricao);
            for (const char *passo : Passos) {
                const std::string nome = std::string("tamanho/") + passo + "/" + std::to_string(bytes);
                const double ms = Mediana(nome);
                // Kept even when negative, so that each size has one value per step, at the step's
                // own index.
                tempos[bytes].push_back(ms);
                if (const auto achado = picos.find(nome); achado != picos.end())
                    pico = std::max(pico, achado->second);
                // The dash format takes no argument; printf evaluates the extra one and ignores
                // it.
                std::printf(ms < 0 ? " — |" : " %.2f |", ms);
            }
            std::printf(pico < 0 ? " — |\n" : " %.1f |\n", pico);
        }
        // Linear cost grows ten times from 1 MB to 10 MB.
        std::printf("| de 1 MB a 10 MB |");
        // 3 ms at 1 MB and 30 ms at 10 MB print ×10.0. Both sizes must stay in Tamanhos, since an
        // unlisted one would give an empty vector to index.
        for (size_t i = 0; i < std::size(Passos); ++i) {
            const double de = tempos[1 << 20][i], para = tempos[10 << 20][i];
            std::printf(de > 0 && para > 0 ? " ×%.1f |" : " — |", para / de);
        }
        std::printf(" |\n");
    }

private:
    // The library's median if it reported one, else one worked out from the single runs, else -1.
    // Sorting happens in place, so the method is not const.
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
        // Nine values take index 4; the four values 1, 2, 3, 10 take (2 + 3) / 2 = 2.5.
        return valores.size() % 2 ? valores[meio] : (valores[meio - 1] + valores[meio]) / 2;
    }

    std::map<std::string, double> medianas;
    std::map<std::string, double> picos;
    std::map<std::string, std::vector<double>> amostras;
};

} // namespace

int main(int argc, char *argv[])
{
    // Nine repetitions unless the command line says otherwise (a later flag wins), taken
    // in random order across the benchmarks, so that a disk busy for a while weighs on an
    // operation and its floor alike.
    std::vector<char *> argumentos { argv[0] };
    // Arrays rather than literals, because the argument list holds pointers to modifiable char.
    char repeticoes[] = "--benchmark_repetitions=9";
    char so_agregados[] = "--benchmark_report_aggregates_only=true";
    char intercaladas[] = "--benchmark_enable_random_interleaving=true";
    argumentos.push_back(repeticoes);
    argumentos.push_back(so_agregados);
    argumentos.push_back(intercaladas);
    argumentos.insert(argumentos.end(), argv + 1, argv + argc);
    int quantos = int(argumentos.size());

    // Qt chooses its platform when the application object is built, so this comes before it; a
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Takes its own options out of the list and lowers `quantos`, so that the library does not
    // reject them below. It keeps a reference to the count, which must outlive it.
    QApplication aplicacao(quantos, argumentos.data());

    benchmark::Initialize(&quantos, argumentos.data());
    if (benchmark::ReportUnrecognizedArguments(quantos, argumentos.data()))
        return 2;
    Registra_Operacoes();
    Registra_Comandos();
    Relator relator;
    // Takes the place of the default console reporter; its Finalize prints the tables once the
    // runs are over.
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    return 0;
}
