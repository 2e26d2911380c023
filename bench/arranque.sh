#!/usr/bin/env bash
# Whole-process start as a user feels it. In one Xvfb server and on one session bus, starts
# by turns Varnelo on an existing store, a bare Qt window of the splash's size that shows one
# line of text in the splash's font, and the same window without text, and reports the
# medians of the time from exec to the first window mapped and of the peak resident memory
# by then; and Varnelo again without a session bus, and with one that fails at once, for
# what the accessibility bridge costs. Then, on the same display and bus, how much the
# resident memory grows over many searches through the real dialogs and over many page
# turns (bench/memoria).
#
#   bench/arranque.sh CONSTRUCAO [VEZES]     (CONSTRUCAO holds varnelo and bench/; VEZES >= 7, 101 by default)
#
# Needs Xvfb (package xvfb) and dbus-run-session (package dbus). Goal: Varnelo at most 1.05
# times the window with text in time (the median of the pairs' ratios) and 1.1 times in peak
# memory; the window without text is for information.
set -euo pipefail

# A user's desktop has a session bus; without one, Qt's accessibility bridge would have
# libdbus try to launch a bus at every start.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "falta dbus-run-session (pacote dbus)" >&2; exit 2; }
    exec dbus-run-session -- bash "$0" "$@"
fi

construcao=$(cd "${1:?uso: $0 CONSTRUCAO [VEZES]}" && pwd)
vezes=${2:-101}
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

# A display of our own: the first number from 90 that nothing uses. Other engineers' servers
# on this machine may run in mount namespaces of their own, where their files in /tmp are not
# seen here but their abstract sockets are, and a client would connect to theirs.
livre() {
    [ ! -e "/tmp/.X11-unix/X$1" ] && [ ! -e "/tmp/.X$1-lock" ] &&
        ! grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix 2>/dev/null
}
tela=90
while ! livre "$tela"; do tela=$((tela + 1)); done
Xvfb ":$tela" -screen 0 1280x1024x24 -nolisten tcp >"$trabalho/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do
    [ -e "/tmp/.X11-unix/X$tela" ] && break
    sleep 0.05
done
sleep 0.2
kill -0 "$xvfb" 2>/dev/null || { echo "o Xvfb não abriu a tela :$tela:" >&2; cat "$trabalho/xvfb.log" >&2; exit 1; }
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
# VARNELO_ARRANQUE_SINCRONIA=1: the same starts with a sync configured (to a port where nothing
# answers), its helper beside the program, as a user who syncs has them.
if [ "${VARNELO_ARRANQUE_SINCRONIA:-}" = 1 ]; then
    cp "$construcao/varnelo-sincronia" "$trabalho/programa/varnelo-sincronia"
    printf '{"versao": 1, "livro": "http://127.0.0.1:9/ana/agenda/", "usuario": "ana", "certificado": ""}\n' \
        >"$trabalho/programa/sincronia.json"
fi
"$espera" "$nua" >/dev/null
"$espera" "$nua" --texto >/dev/null

# For the accessibility bridge's cost, Varnelo also starts with no session bus named (libdbus
# then looks for one through the X server, launching one the first time) and with a bus
# address that fails at once, where the bridge gives up without a connection.
sem_barramento() { env -u DBUS_SESSION_BUS_ADDRESS "$@"; }
barramento_falho() { DBUS_SESSION_BUS_ADDRESS=unix:path=/nenhum "$@"; }
sem_barramento "$espera" "$varnelo" >/dev/null

: >"$trabalho/varnelo.txt"
: >"$trabalho/texto.txt"
: >"$trabalho/nua.txt"
: >"$trabalho/sem_barramento.txt"
: >"$trabalho/barramento_falho.txt"
for _ in $(seq "$vezes"); do
    "$espera" "$varnelo" >>"$trabalho/varnelo.txt"
    "$espera" "$nua" --texto >>"$trabalho/texto.txt"
    "$espera" "$nua" >>"$trabalho/nua.txt"
    sem_barramento "$espera" "$varnelo" >>"$trabalho/sem_barramento.txt"
    barramento_falho "$espera" "$varnelo" >>"$trabalho/barramento_falho.txt"
done

mediana() { # campo arquivo
    sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# Each start of Varnelo is set against the window with text started right after it: a
# machine that slows down for a while slows both, and the median of the pairs' ratios
# is the figure the goal is held to.
paste -d' ' <(sed -n 's/.*ms=\([0-9.]*\).*/\1/p' "$trabalho/varnelo.txt") \
    <(sed -n 's/.*ms=\([0-9.]*\).*/\1/p' "$trabalho/texto.txt") | awk '{ print $1 / $2 }' | sort -g \
    >"$trabalho/razoes.txt"
razao_pares=$(awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }' \
    "$trabalho/razoes.txt")
# How far the pairs spread, to tell a change from the machine's noise: the quartiles and the ends.
dispersao=$(awk '{ v[NR] = $1 } END { printf "quartis %.2f× e %.2f×, extremos %.2f× e %.2f×",
    v[int((NR + 3) / 4)], v[int((3 * NR + 1) / 4)], v[1], v[NR] }' "$trabalho/razoes.txt")
ms_varnelo=$(mediana ms "$trabalho/varnelo.txt")
ms_texto=$(mediana ms "$trabalho/texto.txt")
ms_nua=$(mediana ms "$trabalho/nua.txt")
rss_varnelo=$(mediana rss_kb "$trabalho/varnelo.txt")
rss_texto=$(mediana rss_kb "$trabalho/texto.txt")
rss_nua=$(mediana rss_kb "$trabalho/nua.txt")

echo "Arranque, mediana de $vezes vezes cada (exec até a janela mapeada; pico de RSS até então; a razão do tempo é a mediana das razões de cada par de partidas seguidas):"
echo
echo "| | Varnelo | Janela com texto | Razão | Meta | Janela nua | Razão |"
echo "|---|---:|---:|---:|---:|---:|---:|"
linha() { # descrição varnelo texto nua divisor meta [razão]
    awk -v d="$1" -v a="$2" -v b="$3" -v c="$4" -v u="$5" -v m="$6" -v p="${7:-}" 'BEGIN { r = p != "" ? p : a / b
        printf "| %s | %.1f | %.1f | %.2f× | ≤ %s×%s | %.1f | %.2f× |\n", d, a / u, b / u, r, m,
            r <= m + 0 ? "" : " (não atingida)", c / u, a / c }'
}
linha "tempo até o mapa (ms)" "$ms_varnelo" "$ms_texto" "$ms_nua" 1 1.05 "$razao_pares"
linha "pico de RSS (MiB)" "$rss_varnelo" "$rss_texto" "$rss_nua" 1024 1.1
echo
echo "As razões dos $vezes pares: $dispersao."

echo
echo "A ponte de acessibilidade (Varnelo, mediana de $vezes vezes cada):"
echo
echo "| | Com barramento de sessão | Sem barramento | Barramento que falha de pronto |"
echo "|---|---:|---:|---:|"
awk -v a="$ms_varnelo" -v b="$(mediana ms "$trabalho/sem_barramento.txt")" \
    -v c="$(mediana ms "$trabalho/barramento_falho.txt")" 'BEGIN {
    printf "| tempo até o mapa (ms) | %.1f | %.1f | %.1f |\n", a, b, c
    printf "| custo da ponte (ms) | %.1f | %.1f | — |\n", a - c, b - c }'
awk -v a="$rss_varnelo" -v b="$(mediana rss_kb "$trabalho/sem_barramento.txt")" \
    -v c="$(mediana rss_kb "$trabalho/barramento_falho.txt")" 'BEGIN {
    printf "| pico de RSS (MiB) | %.1f | %.1f | %.1f |\n", a / 1024, b / 1024, c / 1024 }'

# Memory in use, on the same display and bus: the real dialogs, 400 searches, then 1,000 page turns.
if [ -x "$construcao/bench/memoria" ]; then
    echo
    echo "Memória em uso (janela real, diálogos reais):"
    echo
    "$construcao/bench/memoria" 400 1000 | awk '{
        for (i = 1; i <= NF; ++i) { split($i, c, "="); v[c[1]] = c[2] }
        print "| | Crescimento do RSS | Por vez |"
        print "|---|---:|---:|"
        printf "| as 20 primeiras buscas | %.2f MiB | |\n", v["primeiras_mib"]
        printf "| %d buscas depois delas | %.2f MiB | %.2f KiB |\n", v["buscas"], v["buscas_mib"], v["busca_kib"]
        printf "| %d viradas de página | %.2f MiB | %.3f KiB |\n", v["viradas"], v["viradas_mib"], v["virada_kib"] }'
fi
