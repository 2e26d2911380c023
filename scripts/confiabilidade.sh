#!/usr/bin/env bash
# What a plain build cannot show, each stage in the build of its CMake preset:
#   sanitizers  the whole tree built with Clang, the whole test suite run under
#               AddressSanitizer (LeakSanitizer with it) and UndefinedBehaviorSanitizer
#               (build-sanitizers);
#   fuzz        the page-file, vCard, CSV and sync fuzzers (libFuzzer, ASan, UBSan; Clang;
#               build-fuzz): every input of their corpora once, then each for a fixed number of
#               runs from a fixed seed, so that a commit always gives the same answer; any
#               finding fails;
#   busca       the open-ended search, apart from the test command: each fuzzer for
#               VARNELO_FUZZ_SEGUNDOS (60) from a random seed, what it finds written where a
#               corpus can take it (also `scripts/varnelo.sh fuzz [SEGUNDOS]`);
#   bench       the benchmarks against the file system's floor and the start-up against a bare
#               Qt window in Xvfb (build-bench, Release). It measures; it fails only when it
#               cannot run.
#
#   scripts/confiabilidade.sh [sanitizers] [fuzz] [busca] [bench]     (default: sanitizers fuzz)
#
# Needs (Debian 12): cmake ninja-build qt6-base-dev clang libclang-rt-14-dev, and xvfb xdotool
# x11-utils python3 desktop-file-utils for the suite's X11 tests; libbenchmark-dev and g++ for
# bench. VARNELO_FUZZ_SEGUNDOS is the search's time.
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

# The fuzzers and their corpora in tests/fuzz, and how many inputs the fixed stage runs of each
# (about 10 to 20 s a fuzzer on one core of this machine).
fuzzers=(pagina:corpus:10000 vcard:corpus_vcard:60000 csv:corpus_csv:40000 sincronia:corpus_sincronia:10000
    historico:corpus_historico:10000)

# The corpus's files as libFuzzer's -seed_inputs, in the order of their names: a folder's listing
# comes in the file system's own order, and libFuzzer would start from another order elsewhere.
sementes() {
    local corpus=$1 lista=() arquivo
    while IFS= read -r arquivo; do
        lista+=("$fontes/tests/fuzz/$corpus/$arquivo")
    done < <(LC_ALL=C ls -1 "$fontes/tests/fuzz/$corpus" | LC_ALL=C sort)
    local IFS=,
    echo "${lista[*]}"
}

constroi_fuzz() {
    echo "== fuzz: construindo em $fontes/build-fuzz"
    cmake --preset fuzz
    cmake --build --preset fuzz --parallel "$nucleos"
}

# Runs one fuzzer, $3 and its arguments after it (behind the caller's `fixo`), its output to the
# file $2 (or here when empty), and fails when it found a fault: the input is then in the folder
# $1, named after the corpus (tests/fuzz/corpus_*) it is to join.
roda_fuzzer() {
    local achados=$1 registro=$2 status=0
    shift 2
    rm -rf "$achados"
    mkdir -p "$achados"
    if [ -n "$registro" ]; then
        "${fixo[@]}" "$@" -max_len=40000 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$achados/" \
            >"$registro" 2>&1 || status=$?
    else
        "${fixo[@]}" "$@" -max_len=40000 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$achados/" || status=$?
    fi
    [ "$status" -ne 0 ] || [ -n "$(ls -A "$achados")" ] || return 0
    [ -z "$registro" ] || tail -n 40 "$registro" >&2
    echo "== fuzz: achado (status $status) em $achados:" >&2
    ls -l "$achados" >&2
    echo "   repita com: $1 ARQUIVO; corrija e copie $achados/* para tests/fuzz/$(basename "$achados")" >&2
    return 1
}

etapa_fuzz() {
    local construcao="$fontes/build-fuzz"
    # Qt seeds its hashes at random in each process, and the kernel places the program at random
    # (libFuzzer learns from the values compared, addresses among them): both change the paths a
    # fuzzer takes. With them fixed, the same inputs, seed and number of runs give the same run.
    export QT_HASH_SEED=0
    local fixo=(setarch "$(uname -m)" -R)
    if ! "${fixo[@]}" true 2>/dev/null; then
        echo "== fuzz: aviso: este sistema não deixa desligar a posição aleatória (setarch -R); as execuções podem variar" >&2
        fixo=()
    fi
    rm -f "$construcao/testes.junit.xml"
    constroi_fuzz
    echo "== fuzz: cada entrada dos corpora uma vez"
    ctest --preset fuzz --output-junit "$construcao/testes.junit.xml"

    # Then each fuzzer for a fixed number of runs from a fixed seed: the same commit gives the same
    # answer every time. A search with no end is `scripts/varnelo.sh fuzz`. Nothing is written
    # but what a fault leaves, in a folder named after the corpus it belongs in.
    local falhou=0 item alvo corpus execucoes
    for item in "${fuzzers[@]}"; do
        IFS=: read -r alvo corpus execucoes <<<"$item"
        alvo=fuzz_$alvo
        local registro="$construcao/$alvo.log"
        roda_fuzzer "$construcao/achados/$corpus" "$registro" "$construcao/tests/fuzz/$alvo" -seed=1 \
            -runs="$execucoes" -seed_inputs="$(sementes "$corpus")" || falhou=1
        echo "== fuzz: $alvo, $execucoes execuções da semente 1: $(grep -o 'DONE .*corp: [^ ]*' "$registro" || echo 'não terminou')"
    done
    [ "$falhou" -eq 0 ] || return 1
    echo "== fuzz: nada encontrado"
}

# The open-ended search: each fuzzer for VARNELO_FUZZ_SEGUNDOS from a random seed (libFuzzer
# prints it: "Seed: N"). What it finds goes to build-fuzz/busca/achados/corpus_*, and the new
# inputs it kept to build-fuzz/busca/novos/corpus_*: each folder is ready to be copied into
# tests/fuzz/corpus_* of the same name, where the fixed stage replays it from then on.
etapa_busca() {
    local construcao="$fontes/build-fuzz" segundos=${VARNELO_FUZZ_SEGUNDOS:-60} fixo=()
    constroi_fuzz
    local falhou=0 item alvo corpus execucoes
    for item in "${fuzzers[@]}"; do
        IFS=: read -r alvo corpus execucoes <<<"$item"
        alvo=fuzz_$alvo
        local novos="$construcao/busca/novos/$corpus"
        rm -rf "$novos"
        mkdir -p "$novos"
        echo "== busca: $alvo, $segundos s a partir de tests/fuzz/$corpus"
        roda_fuzzer "$construcao/busca/achados/$corpus" "" "$construcao/tests/fuzz/$alvo" "$novos" \
            "$fontes/tests/fuzz/$corpus" -max_total_time="$segundos" -print_final_stats=1 || falhou=1
    done
    [ "$falhou" -eq 0 ] || return 1
    echo "== busca: nada encontrado; entradas novas em $construcao/busca/novos"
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
        sanitizers | fuzz | busca | bench) ;;
        *) echo "etapa desconhecida: $etapa (sanitizers, fuzz, busca, bench)" >&2; exit 2 ;;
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
