#!/usr/bin/env bash
# Sets up a Debian 12 machine for Varnelo, builds it, and then either starts it or runs every test.
#   scripts/varnelo.sh run    install what is missing, build, start Varnelo
#   scripts/varnelo.sh test   install what is missing, build, run the whole test suite
set -euo pipefail

acao=${1:-}
case "$acao" in
    run | test) ;;
    *) echo "uso: $0 run|test" >&2; exit 2 ;;
esac

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construcao="$raiz/build"

# What the program needs to build and to run (Liberation Sans stands in for Arial; the
# Portuguese translation of Qt's own dialogs).
pacotes=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-translations-l10n fonts-liberation)
# What the tests add: a real X server driven like a person, screenshots, the sanitizers,
# the fuzzer and the benchmark library.
[ "$acao" = test ] && pacotes+=(xvfb xdotool imagemagick x11-utils x11-xserver-utils python3 clang libclang-rt-14-dev
    libbenchmark-dev)

faltando=()
for pacote in "${pacotes[@]}"; do
    dpkg-query -W -f='${Status}' "$pacote" 2>/dev/null | grep -q 'install ok installed' || faltando+=("$pacote")
done
if [ ${#faltando[@]} -gt 0 ]; then
    como_root=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "instale como root: apt-get install ${faltando[*]}" >&2; exit 1; }
        como_root=(sudo)
    fi
    echo "== instalando: ${faltando[*]}"
    "${como_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${como_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${faltando[@]}"
fi

nucleos=$(nproc 2>/dev/null || echo 2)
cmake -S "$raiz" -B "$construcao" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$construcao" --parallel "$nucleos"

if [ "$acao" = run ]; then
    exec "$construcao/varnelo"
fi

registro="$construcao/testes.log"
: >"$registro"
status=0
ctest --test-dir "$construcao" --output-on-failure --parallel "$nucleos" --timeout 900 2>&1 | tee -a "$registro" ||
    status=1
if [ -f "$raiz/scripts/confiabilidade.sh" ]; then
    bash "$raiz/scripts/confiabilidade.sh" "$raiz" "$raiz/build-confiabilidade" 2>&1 | tee -a "$registro" || status=1
fi

# One closing line over every CTest run above (the plain build and the sanitized one).
awk '/tests passed, [0-9]+ tests failed out of [0-9]+/ { falhas += $4; total += $NF }
     END { printf "ctest: %d passed, %d failed\n", total - falhas, falhas }' "$registro"
exit "$status"
