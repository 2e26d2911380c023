#!/usr/bin/env bash
# The portable archive as a user gets it: cpack makes it from the build's install rules,
# it is unpacked into an empty folder, and the program started there under Xvfb must make
# its store beside itself, show a window the desktop can match to its menu entry, and stay open.
#
#   tests/pacote/tst_arquivo.sh CONSTRUCAO NOME_DO_ARQUIVO ID
set -euo pipefail

construcao=$(cd "${1:?uso: $0 CONSTRUCAO NOME_DO_ARQUIVO ID}" && pwd)
nome=${2:?uso: $0 CONSTRUCAO NOME_DO_ARQUIVO ID}
id=${3:?uso: $0 CONSTRUCAO NOME_DO_ARQUIVO ID}
source "$(dirname "${BASH_SOURCE[0]}")/comum.sh"

cpack -G TGZ --config "$construcao/CPackConfig.cmake" -B "$trabalho/pacote" >"$trabalho/cpack.log" 2>&1 ||
    { cat "$trabalho/cpack.log" >&2; falha "cpack"; }
arquivo="$trabalho/pacote/$nome.tar.gz"
[ -f "$arquivo" ] || falha "cpack não fez $nome.tar.gz: $(ls "$trabalho/pacote")"

# Exactly the portable folder: nothing more (no store, no build files), nothing less.
esperado=$(LC_ALL=C sort <<<"$nome/$id.desktop
$nome/README.md
$nome/icones/varnelo-128.png
$nome/icones/varnelo-256.png
$nome/icones/varnelo-48.png
$nome/icones/varnelo-64.png
$nome/icones/varnelo.svg
$nome/systemd/varnelo-portatil@.service
$nome/systemd/varnelo-portatil@.timer
$nome/varnelo
$nome/varnelo-sincronia")
conteudo=$(tar -tzf "$arquivo" | grep -v '/$' | LC_ALL=C sort)
[ "$conteudo" = "$esperado" ] || falha "conteúdo do arquivo:
$conteudo
esperado:
$esperado"

mkdir "$trabalho/usuario"
tar -xzf "$arquivo" -C "$trabalho/usuario"
pasta="$trabalho/usuario/$nome"
for programa in varnelo varnelo-sincronia; do
    [ -x "$pasta/$programa" ] || falha "$programa não é executável depois de desempacotado"
done
# Only the system's libraries: a path into the build folder would not exist on the user's machine.
# The window's program needs none of the sync's: they load only in varnelo-sincronia.
if command -v readelf >/dev/null; then
    for programa in varnelo varnelo-sincronia; do
        caminhos=$(readelf -d "$pasta/$programa" | grep -E 'RPATH|RUNPATH' || true)
        [ -z "$caminhos" ] || falha "$programa procura bibliotecas fora do sistema: $caminhos"
    done
    da_sincronia=$(readelf -d "$pasta/varnelo" | grep -iE 'NEEDED.*(Network|keychain)' || true)
    [ -z "$da_sincronia" ] || falha "varnelo carrega as bibliotecas da sincronia: $da_sincronia"
fi
desktop-file-validate "$pasta/$id.desktop" || falha "$id.desktop inválido"
"$pasta/varnelo" --version | grep -qx 'Varnelo 1.0.4' || falha "--version"
[ ! -e "$pasta/Dat" ] || falha "--version fez a pasta Dat"
# The sync's option reaches varnelo-sincronia beside it, which finds the same copy (none configured).
if (cd "$trabalho" && "$pasta/varnelo" --sincronizar) >"$trabalho/sincronia.log" 2>&1; then
    falha "--sincronizar sem sincronia configurada terminou bem"
fi
grep -q 'não está configurada' "$trabalho/sincronia.log" ||
    { cat "$trabalho/sincronia.log" >&2; falha "--sincronizar não chegou a varnelo-sincronia"; }

inicia_xvfb

# Started from elsewhere, as a menu would: the store goes beside the executable, not into the
# working folder.
mkdir "$trabalho/outro"
(cd "$trabalho/outro" && exec env -u WAYLAND_DISPLAY DISPLAY=":$tela" QT_QPA_PLATFORM=xcb "$pasta/varnelo") \
    >"$trabalho/varnelo.log" 2>&1 &
programa=$!
processos+=($programa)
# The store is made in a folder of its own and renamed to Dat whole.
espera_loja "$programa" "$pasta/Dat" "$trabalho/varnelo.log"
[ -z "$(ls -A "$trabalho/outro")" ] || falha "varnelo escreveu na pasta de trabalho"

# Taskbars know the main window: of the class the menu entry names, the application id, and named Varnelo.
classe=$(sed -n 's/^StartupWMClass=//p' "$pasta/$id.desktop")
[ "$classe" = "$id" ] || falha "$id.desktop tem StartupWMClass=$classe"
espera_janela "$programa" "$classe" "$trabalho/varnelo.log"
kill -0 "$programa" 2>/dev/null || { cat "$trabalho/varnelo.log" >&2; falha "varnelo não ficou aberto"; }
echo "arquivo $nome.tar.gz: desempacotado, varnelo começou e fez Dat com 250 páginas ao seu lado"
