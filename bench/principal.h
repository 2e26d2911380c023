#pragma once

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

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
