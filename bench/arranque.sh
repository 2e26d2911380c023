#!/usr/bin/env bash
# Whole-process start as a user feels it. In one Xvfb server, starts by turns Varnelo on an
# existing store and a bare Qt window of the splash's size, and reports the medians of the
# time from exec to the first window mapped and of the peak resident memory by then.
#
#   bench/arranque.sh CONSTRUCAO [VEZES]     (CONSTRUCAO holds varnelo and bench/; VEZES >= 7, 9 by default)
#
# Needs Xvfb (package xvfb). Goal: Varnelo at most 1.2 times the bare window on both.
set -euo pipefail

construcao=$(cd "${1:?uso: $0 CONSTRUCAO [VEZES]}" && pwd)
vezes=${2:-9}
[ "$vezes" -ge 7 ] || { echo "VEZES deve ser pelo menos 7" >&2; exit 2; }
espera="$construcao/bench/espera_mapa"
nua="$construcao/bench/janela_nua"
for programa in "$construcao/varnelo" "$espera" "$nua"; do
    [ -x "$programa" ] || { echo "falta $programa: construa varnelo, espera_mapa e janela_nua" >&2; exit 2; }
done

trabalho=$(mktemp -d)
xvfb=
encerra() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$trabalho"
}
trap encerra EXIT

# A display of our own: the first free number from 90.
tela=90
while [ -e "/tmp/.X11-unix/X$tela" ] || [ -e "/tmp/.X$tela-lock" ]; do tela=$((tela + 1)); done
Xvfb ":$tela" -screen 0 1280x1024x24 -nolisten tcp >"$trabalho/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$tela" ] && break
    sleep 0.05
done
mkdir -m 700 "$trabalho/runtime"
export DISPLAY=":$tela" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$trabalho/runtime"
unset QT_QPA_PLATFORMTHEME

# Varnelo keeps its store beside the executable: a copy of its own, whose first start
# creates the store that every measured start then finds.
mkdir -p "$trabalho/programa"
cp "$construcao/varnelo" "$trabalho/programa/varnelo"
varnelo="$trabalho/programa/varnelo"
"$espera" "$varnelo" >/dev/null
[ -f "$trabalho/programa/Dat/A/1.dat" ] || { echo "a primeira execução não criou o acervo" >&2; exit 1; }
"$espera" "$nua" >/dev/null

: >"$trabalho/varnelo.txt"
: >"$trabalho/nua.txt"
for _ in $(seq "$vezes"); do
    "$espera" "$varnelo" >>"$trabalho/varnelo.txt"
    "$espera" "$nua" >>"$trabalho/nua.txt"
done

mediana() { # campo arquivo
    sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ms_varnelo=$(mediana ms "$trabalho/varnelo.txt")
ms_nua=$(mediana ms "$trabalho/nua.txt")
rss_varnelo=$(mediana rss_kb "$trabalho/varnelo.txt")
rss_nua=$(mediana rss_kb "$trabalho/nua.txt")

echo "Arranque, mediana de $vezes vezes cada (exec até a janela mapeada; pico de RSS até então):"
echo
echo "| | Varnelo | Janela nua | Razão | Meta |"
echo "|---|---:|---:|---:|---:|"
awk -v a="$ms_varnelo" -v b="$ms_nua" 'BEGIN { r = a / b; printf "| tempo até o mapa (ms) | %.1f | %.1f | %.2f× | ≤ 1.2×%s |\n", a, b, r, r <= 1.2 ? "" : " (não atingida)" }'
awk -v a="$rss_varnelo" -v b="$rss_nua" 'BEGIN { r = a / b; printf "| pico de RSS (MiB) | %.1f | %.1f | %.2f× | ≤ 1.2×%s |\n", a / 1024, b / 1024, r, r <= 1.2 ? "" : " (não atingida)" }'
