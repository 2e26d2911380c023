#!/usr/bin/env bash
# What a plain build cannot show, each in a build of its own under PASTA:
#   asan   the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
#          (build-asan, g++);
#   fuzz   the page-file, vCard and CSV fuzzers (libFuzzer, ASan, UBSan; build-fuzz, clang),
#          each for about a minute from its corpus in tests/fuzz; any finding fails;
#   bench  the benchmarks against the file system's floor and the start-up against a bare
#          Qt window in Xvfb (build-bench, release). It measures; it fails only when it
#          cannot run.
#
#   scripts/confiabilidade.sh FONTES PASTA [asan] [fuzz] [bench]     (default: asan fuzz)
#
# Needs (Debian 12): g++ cmake ninja-build qt6-base-dev, and xvfb xdotool x11-utils python3
# for the suite's X11 tests; clang libclang-rt-14-dev for fuzz; libbenchmark-dev xvfb for
# bench. VARNELO_FUZZ_SEGUNDOS changes the fuzzing time.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "uso: $0 FONTES PASTA [asan] [fuzz] [bench]" >&2
    exit 2
fi
fontes=$(cd "$1" && pwd)
mkdir -p "$2"
pasta=$(cd "$2" && pwd)
shift 2
etapas=("$@")
[ ${#etapas[@]} -gt 0 ] || etapas=(asan fuzz)
nucleos=$(nproc 2>/dev/null || echo 2)

etapa_asan() {
    local construcao="$pasta/build-asan"
    echo "== ASan/UBSan: construindo em $construcao"
    cmake -S "$fontes" -B "$construcao" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNELO_SANITIZE=ON \
        -DVARNELO_BENCH=OFF
    cmake --build "$construcao" --parallel "$nucleos"

    echo "== ASan/UBSan: todos os testes"
    ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir "$construcao" --output-on-failure --parallel "$nucleos" --timeout 1800
}

etapa_fuzz() {
    local construcao="$pasta/build-fuzz"
    local segundos=${VARNELO_FUZZ_SEGUNDOS:-60}
    echo "== fuzz: construindo em $construcao"
    CC=clang CXX=clang++ cmake -S "$fontes" -B "$construcao" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVARNELO_FUZZ=ON -DVARNELO_BENCH=OFF
    cmake --build "$construcao" --parallel "$nucleos" --target fuzz_pagina fuzz_vcard fuzz_csv

    # Each reader from its own corpus. New inputs go to a folder of the run; the corpus in
    # the sources is only read.
    local falhou=0 alvo corpus
    for alvo in pagina:corpus vcard:corpus_vcard csv:corpus_csv; do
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
    local construcao="$pasta/build-bench"
    echo "== bench: construindo em $construcao"
    cmake -S "$fontes" -B "$construcao" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNELO_BENCH=ON
    cmake --build "$construcao" --parallel "$nucleos" --target varnelo varnelo_bench janela_nua espera_mapa memoria
    echo "== bench: operações contra o piso"
    "$construcao/bench/varnelo_bench"
    echo "== bench: arranque contra uma janela nua"
    bash "$fontes/bench/arranque.sh" "$construcao"
}

for etapa in "${etapas[@]}"; do
    case "$etapa" in
        asan | fuzz | bench) ;;
        *) echo "etapa desconhecida: $etapa (asan, fuzz, bench)" >&2; exit 2 ;;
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
