#pragma once

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

// The size series' common start: `repeticoes` repetitions reported as aggregates only, unless
// the command line says otherwise (a later flag wins). False when it has flags Google Benchmark
// does not know.
inline bool Inicia_Benchmark(int argc, char *argv[], int repeticoes)
{
    static std::string repetir = "--benchmark_repetitions=" + std::to_string(repeticoes);
    static std::string agregados = "--benchmark_report_aggregates_only=true";
    static std::vector<char *> argumentos;
    argumentos = { argv[0], repetir.data(), agregados.data() };
    argumentos.insert(argumentos.end(), argv + 1, argv + argc);
    int quantos = int(argumentos.size());
    benchmark::Initialize(&quantos, argumentos.data());
    return !benchmark::ReportUnrecognizedArguments(quantos, argumentos.data());
}

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in MiB.
inline double Campo_Status_Mib(const char *campo)
{
    std::ifstream status("/proc/self/status");
    const std::string chave = campo;
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind(chave, 0) == 0)
            return std::strtod(linha.c_str() + chave.size(), nullptr) / 1024;
    return 0;
}

// Before a measured step: memory freed back to the system and the peak (VmHWM) reset to what is
// resident now, which it returns (VmRSS, MiB).
inline double Recomeca_Pico()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    std::ofstream("/proc/self/clear_refs") << "5";
    return Campo_Status_Mib("VmRSS:");
}

// Whether a run is one a table takes: the median of the repetitions, or the one run there is.
inline bool Execucao_Da_Tabela(const benchmark::BenchmarkReporter::Run &execucao)
{
    using Run = benchmark::BenchmarkReporter::Run;
    const bool mediana = execucao.run_type == Run::RT_Aggregate && execucao.aggregate_name == "median";
    return !execucao.error_occurred && (execucao.run_type != Run::RT_Aggregate || mediana);
}

// A size series: registers `funcao(estado, forma)` for each shape and size (MiB), one iteration
// a repetition, in milliseconds of real time.
template <typename Forma, std::size_t N, std::size_t M, typename Funcao>
void Registra_Series(const Forma (&formas)[N], const int (&tamanhos_mib)[M], Funcao funcao)
{
    for (const Forma &forma : formas)
        for (const int mib : tamanhos_mib)
            benchmark::RegisterBenchmark(forma.nome, funcao, forma)
                ->Arg(mib)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
}
