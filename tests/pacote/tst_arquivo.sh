#!/usr/bin/env bash
# The portable archive as a user gets it: cpack makes it from the build's install rules,
# it is unpacked into an empty folder, and the program started there under Xvfb must make
# its store beside itself, show a window the desktop can match to its menu entry, and stay open.
#
#   tests/pacote/tst_arquivo.sh CONSTRUCAO NOME_DO_ARQUIVO
set -euo pipefail

construcao=$(cd "${1:?uso: $0 CONSTRUCAO NOME}" && pwd)
nome=${2:?uso: $0 CONSTRUCAO NOME}
trabalho=$(mktemp -d)
xvfb=
programa=
encerra() {
    local status=$?
    set +e
    for processo in $programa $xvfb; do
        kill "$processo" 2>/dev/null
        wait "$processo" 2>/dev/null
    done
    rm -rf "$trabalho"
    exit "$status"
}
trap encerra EXIT
falha() {
    echo "FALHA: $*" >&2
    exit 1
}

cpack -G TGZ --config "$construcao/CPackConfig.cmake" -B "$trabalho/pacote" >"$trabalho/cpack.log" 2>&1 ||
    { cat "$trabalho/cpack.log" >&2; falha "cpack"; }
arquivo="$trabalho/pacote/$nome.tar.gz"
[ -f "$arquivo" ] || falha "cpack não fez $nome.tar.gz: $(ls "$trabalho/pacote")"

# Exactly the portable folder: nothing more (no store, no build files), nothing less.
esperado="$nome/README.md
$nome/icones/varnelo-128.png
$nome/icones/varnelo-256.png
$nome/icones/varnelo-48.png
$nome/icones/varnelo-64.png
$nome/icones/varnelo.svg
$nome/varnelo
$nome/varnelo.desktop"
conteudo=$(tar -tzf "$arquivo" | grep -v '/$' | LC_ALL=C sort)
[ "$conteudo" = "$esperado" ] || falha "conteúdo do arquivo:
$conteudo
esperado:
$esperado"

mkdir "$trabalho/usuario"
tar -xzf "$arquivo" -C "$trabalho/usuario"
pasta="$trabalho/usuario/$nome"
[ -x "$pasta/varnelo" ] || falha "varnelo não é executável depois de desempacotado"
# Only the system's libraries: a path into the build folder would not exist on the user's machine.
if command -v readelf >/dev/null; then
    caminhos=$(readelf -d "$pasta/varnelo" | grep -E 'RPATH|RUNPATH' || true)
    [ -z "$caminhos" ] || falha "varnelo procura bibliotecas fora do sistema: $caminhos"
fi
desktop-file-validate "$pasta/varnelo.desktop" || falha "varnelo.desktop inválido"
"$pasta/varnelo" --version | grep -qx 'Varnelo 1.0.4' || falha "--version"
[ ! -e "$pasta/Dat" ] || falha "--version fez a pasta Dat"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$trabalho/tela" >"$trabalho/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 600); do
    [ -s "$trabalho/tela" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$trabalho/xvfb.log" >&2; falha "Xvfb não começou"; }
    sleep 0.1
done
tela=$(head -n1 "$trabalho/tela")
[ -n "$tela" ] || falha "Xvfb não deu seu número de tela"

# Started from elsewhere, as a menu would: the store goes beside the executable, not into the
# working folder.
mkdir "$trabalho/outro"
(cd "$trabalho/outro" && exec env -u WAYLAND_DISPLAY DISPLAY=":$tela" QT_QPA_PLATFORM=xcb "$pasta/varnelo") \
    >"$trabalho/varnelo.log" 2>&1 &
programa=$!
# The store is made in a folder of its own and renamed to Dat whole.
for _ in $(seq 1200); do
    [ -d "$pasta/Dat" ] && break
    kill -0 "$programa" 2>/dev/null || { cat "$trabalho/varnelo.log" >&2; falha "varnelo terminou sem fazer a loja"; }
    sleep 0.1
done
[ -d "$pasta/Dat" ] || falha "a loja não apareceu ao lado de varnelo em 120 s"
paginas=$(find "$pasta/Dat" -name '*.dat' -type f | wc -l)
[ "$paginas" -eq 250 ] || falha "a loja tem $paginas páginas, não 250"
[ -z "$(ls -A "$trabalho/outro")" ] || falha "varnelo escreveu na pasta de trabalho"

# Taskbars know the main window: of the class the menu entry names, and named Varnelo.
classe=$(sed -n 's/^StartupWMClass=//p' "$pasta/varnelo.desktop")
[ -n "$classe" ] || falha "varnelo.desktop sem StartupWMClass"
janela=
for _ in $(seq 600); do
    for candidata in $(DISPLAY=":$tela" xdotool search --onlyvisible --class "^$classe\$" 2>/dev/null); do
        case $(DISPLAY=":$tela" xprop -id "$candidata" _NET_WM_WINDOW_TYPE) in
            *_SPLASH*) ;;
            *) janela=$candidata ;;
        esac
    done
    [ -n "$janela" ] && break
    kill -0 "$programa" 2>/dev/null || { cat "$trabalho/varnelo.log" >&2; falha "varnelo terminou antes da janela"; }
    sleep 0.1
done
[ -n "$janela" ] || falha "nenhuma janela da classe $classe além da abertura em 60 s"
nome_janela=$(DISPLAY=":$tela" xdotool getwindowname "$janela")
[ "$nome_janela" = Varnelo ] || falha "a janela se chama «$nome_janela», não Varnelo"
kill -0 "$programa" 2>/dev/null || { cat "$trabalho/varnelo.log" >&2; falha "varnelo não ficou aberto"; }
echo "arquivo $nome.tar.gz: desempacotado, varnelo começou e fez Dat com 250 páginas ao seu lado"
