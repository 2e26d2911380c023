#!/usr/bin/env bash
# The installed layout as a packager makes it, DESTDIR=... cmake --install --prefix /usr,
# checked file by file; then started under Xvfb as a user whose home is a new folder: its
# store must appear in $XDG_DATA_HOME/varnelo/Dat (and in ~/.local/share/varnelo/Dat without
# XDG_DATA_HOME), nothing may be written beside the executable, and the same executable copied
# to a folder of its own (a portable copy) must still make Dat beside itself.
#
#   tests/pacote/tst_instalacao.sh CONSTRUCAO ID FONTES
set -euo pipefail

construcao=$(cd "${1:?uso: $0 CONSTRUCAO ID FONTES}" && pwd)
id=${2:?uso: $0 CONSTRUCAO ID FONTES}
fontes=$(cd "${3:?uso: $0 CONSTRUCAO ID FONTES}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/comum.sh"

raiz="$trabalho/raiz"
DESTDIR="$raiz" cmake --install "$construcao" --prefix /usr >"$trabalho/install.log" 2>&1 ||
    { cat "$trabalho/install.log" >&2; falha "cmake --install"; }

# Exactly these files, with these modes: nothing outside bin/, lib/systemd/user/, libexec/varnelo/ and share/, no store,
# no build file.
esperado=$(LC_ALL=C sort <<EOF2
755 usr/bin/varnelo
755 usr/libexec/varnelo/varnelo-sincronia
644 usr/lib/systemd/user/varnelo-sincronia@.service
644 usr/lib/systemd/user/varnelo-sincronia@.timer
644 usr/share/applications/$id.desktop
644 usr/share/doc/varnelo/README.md
644 usr/share/doc/varnelo/changelog.gz
644 usr/share/doc/varnelo/copyright
644 usr/share/icons/hicolor/128x128/apps/$id.png
644 usr/share/icons/hicolor/256x256/apps/$id.png
644 usr/share/icons/hicolor/48x48/apps/$id.png
644 usr/share/icons/hicolor/64x64/apps/$id.png
644 usr/share/icons/hicolor/scalable/apps/$id.svg
644 usr/share/man/man1/varnelo.1.gz
644 usr/share/man/pt_BR/man1/varnelo.1.gz
644 usr/share/metainfo/$id.metainfo.xml
EOF2
)
conteudo=$(cd "$raiz" && find . ! -type d -printf '%m %P\n' | LC_ALL=C sort -k2)
esperado=$(sort -k2 <<<"$esperado")
[ "$conteudo" = "$esperado" ] || falha "instalação:
$conteudo
esperado:
$esperado"
[ -z "$(cd "$raiz" && find . -mindepth 1 -maxdepth 1 ! -name usr)" ] || falha "instalou fora de /usr"
[ -z "$(cd "$raiz/usr" && find . -mindepth 1 -maxdepth 1 ! -name bin ! -name lib ! -name libexec ! -name share)" ] ||
    falha "instalou fora de bin/, lib/, libexec/ e share/: $(ls "$raiz/usr")"

# Each file is what it should be.
for programa in bin/varnelo libexec/varnelo/varnelo-sincronia; do
    file -b "$raiz/usr/$programa" | grep -q '^ELF 64-bit' || falha "usr/$programa não é um executável ELF"
done
for lado in 48 64 128 256; do
    cmp -s "$fontes/resources/icones/varnelo-$lado.png" "$raiz/usr/share/icons/hicolor/${lado}x$lado/apps/$id.png" ||
        falha "o ícone de $lado não é resources/icones/varnelo-$lado.png"
    python3 - "$raiz/usr/share/icons/hicolor/${lado}x$lado/apps/$id.png" "$lado" <<'PY' || falha "ícone de $lado px"
import struct, sys
dados = open(sys.argv[1], "rb").read(24)
largura, altura = struct.unpack(">II", dados[16:24])
sys.exit(0 if dados[:8] == b"\x89PNG\r\n\x1a\n" and largura == altura == int(sys.argv[2]) else 1)
PY
done
cmp -s "$fontes/resources/icones/varnelo.svg" "$raiz/usr/share/icons/hicolor/scalable/apps/$id.svg" || falha "ícone SVG"
cmp -s "$fontes/README.md" "$raiz/usr/share/doc/varnelo/README.md" || falha "README.md"
grep -qx ' Todos os direitos reservados.' "$raiz/usr/share/doc/varnelo/copyright" || falha "copyright sem o aviso"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    "$raiz/usr/share/doc/varnelo/copyright" || falha "copyright fora do formato do Debian"
entrada="$raiz/usr/share/applications/$id.desktop"
grep -qx 'Exec=varnelo' "$entrada" && grep -qx 'TryExec=varnelo' "$entrada" ||
    falha "a entrada de menu instalada não abre varnelo pelo PATH"
grep -q '^X-Varnelo-Atalho' "$entrada" && falha "a entrada do sistema leva a marca de --instalar-atalho"
grep -qx "<id>$id</id>" <(sed 's/^ *//' "$raiz/usr/share/metainfo/$id.metainfo.xml") || falha "metainfo sem <id>$id</id>"
"$raiz/usr/bin/varnelo" --version | grep -qx 'Varnelo 1.0.4' || falha "--version"
for pagina in man1 pt_BR/man1; do
    zcat "$raiz/usr/share/man/$pagina/varnelo.1.gz" | grep -q '^\.TH VARNELO 1 .*"Varnelo 1.0.4"' ||
        falha "a página de manual $pagina não diz 1.0.4"
done

# Started as a user whose home is a new folder, from another working folder.
casa="$trabalho/casa"
mkdir -p "$casa" "$trabalho/outro"
antes=$(retrato "$raiz")
inicia_xvfb
# inicia NOME PROGRAMA [VARIÁVEL=VALOR...]: starts PROGRAMA in the user's session on our display.
inicia() {
    local nome=$1 programa=$2
    shift 2
    (cd "$trabalho/outro" && exec env -i PATH=/usr/bin:/bin HOME="$casa" DISPLAY=":$tela" QT_QPA_PLATFORM=xcb \
        LANG=C.UTF-8 "$@" "$programa") >"$trabalho/$nome.log" 2>&1 &
    processos+=($!)
    pid=$!
}
para() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Before any start an export has nothing to read: it says where the store would be, and makes
# nothing there.
if (cd "$trabalho/outro" && env -i PATH=/usr/bin:/bin HOME="$casa" XDG_DATA_HOME="$casa/dados" LANG=C.UTF-8 \
    "$raiz/usr/bin/varnelo" --exportar nada.vcf) >"$trabalho/sem_loja.log" 2>&1; then
    falha "--exportar sem loja terminou com 0"
fi
grep -qF "$casa/dados/varnelo/Dat/A/1.dat" "$trabalho/sem_loja.log" ||
    { cat "$trabalho/sem_loja.log" >&2; falha "--exportar sem loja não diz onde a loja estaria"; }
[ ! -e "$casa/dados" ] && [ ! -e "$trabalho/outro/nada.vcf" ] || falha "--exportar sem loja criou arquivos"
# The sync's option reaches varnelo-sincronia in libexec/varnelo/: nothing configured, nothing made.
if (cd "$trabalho/outro" && env -i PATH=/usr/bin:/bin HOME="$casa" XDG_DATA_HOME="$casa/dados" LANG=C.UTF-8 \
    "$raiz/usr/bin/varnelo" --sincronizar) >"$trabalho/sincronia.log" 2>&1; then
    falha "--sincronizar sem sincronia configurada terminou com 0"
fi
grep -q 'não está configurada' "$trabalho/sincronia.log" ||
    { cat "$trabalho/sincronia.log" >&2; falha "--sincronizar não chegou a varnelo-sincronia"; }
[ ! -e "$casa/dados" ] || falha "--sincronizar sem sincronia criou arquivos"
# The automatic sync's template runs the installed varnelo; turning it on enables this store's
# instance of the package's template (a systemctl of our own records it) and copies nothing.
grep -qx 'ExecStart=varnelo --sincronizar --se-livre' "$raiz/usr/lib/systemd/user/varnelo-sincronia@.service" ||
    falha "o serviço instalado não executa o varnelo instalado"
mkdir "$trabalho/falso"
printf '#!/bin/sh\necho "$@" >> "%s"\n' "$trabalho/systemctl.log" >"$trabalho/falso/systemctl"
chmod 755 "$trabalho/falso/systemctl"
(cd "$trabalho/outro" && env -i PATH="$trabalho/falso:/usr/bin:/bin" HOME="$casa" XDG_DATA_HOME="$casa/dados" \
    XDG_CONFIG_HOME="$casa/config" LANG=C.UTF-8 "$raiz/usr/bin/varnelo" --ativar-sincronia-automatica) \
    >"$trabalho/automatica.log" 2>&1 || { cat "$trabalho/automatica.log" >&2; falha "--ativar-sincronia-automatica"; }
instancia=$(systemd-escape --path "$casa/dados/varnelo")
[ "$(cat "$trabalho/systemctl.log")" = "--user enable --now varnelo-sincronia@$instancia.timer" ] ||
    falha "systemctl pedido: $(cat "$trabalho/systemctl.log")"
[ ! -e "$casa/config" ] && [ ! -e "$casa/dados" ] || falha "--ativar-sincronia-automatica instalada criou arquivos"

inicia xdg "$raiz/usr/bin/varnelo" XDG_DATA_HOME="$casa/dados"
espera_loja "$pid" "$casa/dados/varnelo/Dat" "$trabalho/xdg.log"
espera_janela "$pid" "$id" "$trabalho/xdg.log"
para "$pid"
[ ! -e "$casa/.local/share/varnelo" ] || falha "com XDG_DATA_HOME a loja foi também para ~/.local/share"

# The command line of the installed copy reaches the same store: an import lands there, and
# an export reads it back.
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Marta Instalada\r\nTEL:555-0101\r\nEND:VCARD\r\n' >"$trabalho/outro/um.vcf"
(cd "$trabalho/outro" && env -i PATH=/usr/bin:/bin HOME="$casa" XDG_DATA_HOME="$casa/dados" LANG=C.UTF-8 \
    "$raiz/usr/bin/varnelo" --importar um.vcf) >"$trabalho/importa.log" 2>&1 ||
    { cat "$trabalho/importa.log" >&2; falha "--importar do varnelo instalado"; }
grep -q 'Marta Instalada' "$casa/dados/varnelo/Dat/M/1.dat" || falha "--importar não gravou na loja do usuário"
(cd "$trabalho/outro" && env -i PATH=/usr/bin:/bin HOME="$casa" XDG_DATA_HOME="$casa/dados" LANG=C.UTF-8 \
    "$raiz/usr/bin/varnelo" --exportar todos.vcf) >"$trabalho/exporta.log" 2>&1 ||
    { cat "$trabalho/exporta.log" >&2; falha "--exportar do varnelo instalado"; }
grep -q 'Marta Instalada' "$trabalho/outro/todos.vcf" || falha "--exportar não leu a loja do usuário"
rm "$trabalho/outro/um.vcf" "$trabalho/outro/todos.vcf"

inicia casa "$raiz/usr/bin/varnelo"
espera_loja "$pid" "$casa/.local/share/varnelo/Dat" "$trabalho/casa.log"
espera_janela "$pid" "$id" "$trabalho/casa.log"
para "$pid"
[ -z "$(ls -A "$trabalho/outro")" ] || falha "varnelo escreveu na pasta de trabalho"
depois=$(retrato "$raiz")
[ "$antes" = "$depois" ] || falha "varnelo instalado mudou a instalação:
$(diff <(echo "$antes") <(echo "$depois"))"

# The same executable in a folder of its own is a portable copy: Dat beside it, the user's
# data folder untouched.
mkdir "$trabalho/portatil"
cp "$raiz/usr/bin/varnelo" "$trabalho/portatil/"
dados_antes=$(retrato "$casa")
inicia portatil "$trabalho/portatil/varnelo" XDG_DATA_HOME="$casa/dados"
espera_loja "$pid" "$trabalho/portatil/Dat" "$trabalho/portatil.log"
espera_janela "$pid" "$id" "$trabalho/portatil.log"
para "$pid"
[ "$(retrato "$casa")" = "$dados_antes" ] || falha "a cópia portátil escreveu na pasta do usuário"
echo "instalação: $(wc -l <<<"$conteudo") arquivos em bin/ e share/; instalado, fez a loja na pasta de dados do usuário; portátil, ao seu lado"
