#!/usr/bin/env bash
# Sets up a Debian 12 machine for Varnelo, builds it, and then either starts it or runs every test.
#   scripts/varnelo.sh run    install what is missing, build, start Varnelo
#   scripts/varnelo.sh test   install what is missing, build, run the whole test suite
#   scripts/varnelo.sh fuzz [SEGUNDOS]   install what is missing, then search with each fuzzer for
#                             SEGUNDOS (60) from a random seed; what it finds lands in
#                             build-fuzz/busca/, a folder a corpus (tests/fuzz/corpus_*) can take
set -euo pipefail

acao=${1:-}
case "$acao" in
    run | test) ;;
    fuzz)
        segundos=${2:-60}
        [[ $# -le 2 && "$segundos" =~ ^[1-9][0-9]*$ ]] || { echo "uso: $0 fuzz [SEGUNDOS]" >&2; exit 2; }
        ;;
    *) echo "uso: $0 run|test|fuzz [SEGUNDOS]" >&2; exit 2 ;;
esac

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
construcao="$raiz/build"

# What the program needs to build and to run (Liberation Sans stands in for Arial; the
# Portuguese translation of Qt's own dialogs; the platform plugins for X11 and Wayland;
# fontconfig's fc-cache).
pacotes=(g++ cmake ninja-build pkg-config qt6-base-dev libxcb1-dev qt6-qpa-plugins qt6-wayland qt6-translations-l10n
    fonts-liberation fontconfig qtkeychain-qt6-dev)
# What the tests add: a real X server driven like a person (and a window manager for the
# scenarios that need one), screenshots, the window read through
# the accessibility bridge as a screen reader does (on a session bus of its own), the menu entry's
# validator, the format check over the tracked files (by the clang-format it is pinned to), Clang
# for the sanitizers and the fuzzer,
# the validators of the Debian package (dpkg-shlibdeps, appstreamcli, man, lintian), the benchmark library;
# for the sync, two CardDAV servers (Radicale, and Xandikos, which reads sync-collection its own
# way), Radicale's password file's tool, a keyring, openssl for a self-signed certificate and
# strace to kill a sync at each of its renames in turn, vdirsyncer and khard as a second client on
# the same book, and systemd's tools that check and name the automatic sync's units.
[ "$acao" = test ] && pacotes+=(git xvfb xdotool openbox imagemagick x11-utils x11-xserver-utils python3 python3-pyatspi
    at-spi2-core dbus-daemon desktop-file-utils clang clang-format libclang-rt-14-dev libbenchmark-dev
    dpkg-dev appstream man-db file lintian radicale xandikos apache2-utils gnome-keyring openssl strace
    vdirsyncer khard systemd)

# The search needs only the fuzzers' compiler and its libFuzzer.
[ "$acao" = fuzz ] && pacotes+=(clang libclang-rt-14-dev)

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
    # New fonts leave fontconfig's caches stale, and the first Qt programs would then scan
    # every font folder for seconds: build them now, as a desktop's set-up does.
    "${como_root[@]}" fc-cache
fi
# Any cache still stale (fonts installed some other way) is built for this user; quick when
# every cache is current.
fc-cache

# VARNELO_NUCLEOS caps the parallel jobs on a shared machine.
nucleos=${VARNELO_NUCLEOS:-$(nproc 2>/dev/null || echo 2)}
cd "$raiz"
if [ "$acao" = fuzz ]; then
    VARNELO_FUZZ_SEGUNDOS=$segundos exec bash "$raiz/scripts/confiabilidade.sh" busca
fi
cmake --preset default

if [ "$acao" = run ]; then
    cmake --build --preset programa --parallel "$nucleos"
    exec "$construcao/varnelo"
fi
cmake --build --preset default --parallel "$nucleos"

registro="$construcao/testes.log"
: >"$registro"
# Each CTest run writes its results as JUnit; the closing line counts them from there.
resultados=("$construcao/testes.junit.xml" "$raiz/build-sanitizers/testes.junit.xml" "$raiz/build-fuzz/testes.junit.xml")
rm -f "${resultados[@]}"
status=0
ctest --preset default --parallel "$nucleos" --output-junit "${resultados[0]}" 2>&1 | tee -a "$registro" || status=1
bash "$raiz/scripts/confiabilidade.sh" 2>&1 | tee -a "$registro" || status=1

# One closing line over every CTest run above (the plain build, the sanitized one, the fuzz corpora).
python3 - "${resultados[@]}" <<'PY' || status=1
import os, sys, xml.etree.ElementTree as ET
contas = {"run": 0, "fail": 0, "notrun": 0, "disabled": 0}
faltam = []
for caminho in sys.argv[1:]:
    if not os.path.exists(caminho):
        faltam.append(os.path.basename(os.path.dirname(caminho)))
        continue
    for caso in ET.parse(caminho).getroot().iter("testcase"):
        estado = caso.get("status", "fail")
        contas[estado if estado in contas else "fail"] += 1
linha = (f"ctest: {contas['run']} passed, {contas['fail']} failed, "
         f"{contas['notrun'] + contas['disabled']} not run")
if faltam:
    linha += f"; no results from {', '.join(faltam)}"
print(linha)
sys.exit(1 if contas["fail"] or faltam else 0)
PY
exit "$status"
