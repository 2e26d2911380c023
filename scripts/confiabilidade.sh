#!/usr/bin/env bash
# What a plain build cannot show, each stage in the build of its CMake preset:
#   sanitizers  the whole tree built with Clang, the whole test suite run under
#               AddressSanitizer (LeakSanitizer with it) and UndefinedBehaviorSanitizer
#               (build-sanitizers);
#   fuzz        the page-file, vCard and CSV fuzzers (libFuzzer, ASan, UBSan; Clang; build-fuzz)
#               over their corpora, then each for about a minute from its corpus in tests/fuzz;
#               any finding fails;
#   bench       the benchmarks against the file system's floor and the start-up against a bare
#               Qt window in Xvfb (build-bench, Release). It measures; it fails only when it
#               cannot run.
#
#   scripts/confiabilidade.sh [sanitizers] [fuzz] [bench]     (default: sanitizers fuzz)
#
# Needs (Debian 12): cmake ninja-build qt6-base-dev clang libclang-rt-14-dev, and xvfb xdotool
# x11-utils python3 desktop-file-utils for the suite's X11 tests; libbenchmark-dev and g++ for
# bench. VARNELO_FUZZ_SEGUNDOS changes the fuzzing time.
set -euo pipefail

fontes=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$fontes"
etapas=("$@")
[ ${#etapas[@]} -gt 0 ] || etapas=(sanitizers fuzz)
# VARNELO_NUCLEOS caps the parallel jobs on a shared machine.
nucleos=${VARNELO_NUCLEOS:-$(nproc 2>/dev/null || echo 2)}

etapa_sanitizers() {
    local construcao="$fontes/build-sanitizers"
    rm -f "$construcao/testes.junit.xml"
    echo "== ASan/UBSan (clang): construindo em $construcao"
    cmake --preset sanitizers
    cmake --build --preset sanitizers --parallel "$nucleos"

    echo "== ASan/UBSan: todos os testes"
    # The test preset holds the sanitizers' options and the timeout; the results also go to
    # JUnit for the set-up's closing line.
    ctest --preset sanitizers --parallel "$nucleos" --output-junit "$construcao/testes.junit.xml"
}

etapa_fuzz() {
    local construcao="$fontes/build-fuzz"
    local segundos=${VARNELO_FUZZ_SEGUNDOS:-60}
    rm -f "$construcao/testes.junit.xml"
    echo "== fuzz: construindo em $construcao"
    cmake --preset fuzz
    cmake --build --preset fuzz --parallel "$nucleos"
    echo "== fuzz: cada entrada dos corpora uma vez"
    ctest --preset fuzz --output-junit "$construcao/testes.junit.xml"

    # Each reader from its own corpus. New inputs go to a folder of the run; the corpus in
    # the sources is only read.
    local falhou=0 alvo corpus
    for alvo in pagina:corpus vcard:corpus_vcard csv:corpus_csv sincronia:corpus_sincronia; do
        corpus=${alvo#*:}
        alvo=fuzz_${alvo%%:*}
        local novos="$construcao/$alvo-novos" achados="$construcao/$alvo-achados"
        rm -rf "$novos" "$achados"
        mkdir -p "$novos" "$achados"
        echo "== fuzz: $alvo, ${segundos} s a partir de tests/fuzz/$corpus"
        local status=0
        "$construcao/tests/fuzz/$alvo" "$novos" "$fontes/tests/fuzz/$corpus" \
            -max_total_time="$segundos" -max_len=40000 -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$achados/" -print_final_stats=1 || status=$?
        if [ "$status" -ne 0 ] || [ -n "$(ls -A "$achados")" ]; then
            echo "== fuzz: achado (status $status) em $achados:" >&2
            ls -l "$achados" >&2
            echo "   repita com: $construcao/tests/fuzz/$alvo ARQUIVO; corrija e junte-o a tests/fuzz/$corpus" >&2
            falhou=1
        fi
    done
    [ "$falhou" -eq 0 ] || return 1
    echo "== fuzz: nada encontrado"
}

etapa_bench() {
    local construcao="$fontes/build-bench"
    echo "== bench: construindo em $construcao"
    cmake --preset bench
    cmake --build --preset bench --parallel "$nucleos"
    echo "== bench: operações contra o piso"
    "$construcao/bench/varnelo_bench"
    echo "== bench: leitores de contatos de 1 a 64 MiB"
    "$construcao/bench/leitores_bench"
    echo "== bench: importação inteira de arquivos de 1 a 64 MiB"
    "$construcao/bench/importacao_bench"
    echo "== bench: exportação de agendas de 1 a 64 MiB"
    "$construcao/bench/exportacao_bench"
    echo "== bench: arranque contra uma janela nua"
    bash "$fontes/bench/arranque.sh" "$construcao"
    echo "== bench: sincronia contra o piso do servidor"
    python3 "$fontes/bench/sincronia.py" --varnelo "$construcao/varnelo"
}

for etapa in "${etapas[@]}"; do
    case "$etapa" in
        sanitizers | fuzz | bench) ;;
        *) echo "etapa desconhecida: $etapa (sanitizers, fuzz, bench)" >&2; exit 2 ;;
    esac
done

# Every stage runs, so that one failure does not hide another; each stops at its own first error.
falhas=()
for etapa in "${etapas[@]}"; do
    set +e
    (
        set -e
        "etapa_$etapa"
    )
    status=$?
    set -e
    [ "$status" -eq 0 ] || falhas+=("$etapa")
done
if [ ${#falhas[@]} -gt 0 ]; then
    echo "== confiabilidade: falhou em: ${falhas[*]}" >&2
    exit 1
fi
echo "== confiabilidade: ${etapas[*]}: tudo certo"
