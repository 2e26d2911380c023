#!/usr/bin/env bash
# The README's package command after the Quick start's run build: a build folder of its own that
# has only the two programs built (the run preset's targets, no manual page compressed yet), then
# the package target, which must build what it packs; then the same after the program went
# stale (older than its sources), which must be rebuilt, not packed as it was.
#
#   tests/pacote/tst_pacote_construcao.sh FONTES [NUCLEOS]
set -euo pipefail

fontes=$(cd "${1:?uso: $0 FONTES [NUCLEOS]}" && pwd)
nucleos=${2:-4}
source "$(dirname "${BASH_SOURCE[0]}")/comum.sh"

construcao="$trabalho/build"
# As the default preset configures, without the tests (the run build does not build them either).
cmake -S "$fontes" -B "$construcao" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    >"$trabalho/configura.log" 2>&1 || { cat "$trabalho/configura.log" >&2; falha "cmake"; }
cmake --build "$construcao" --parallel "$nucleos" --target varnelo varnelo-sincronia >"$trabalho/programa.log" 2>&1 ||
    { cat "$trabalho/programa.log" >&2; falha "a construção do programa"; }
[ ! -e "$construcao/pacote/en/varnelo.1.gz" ] || falha "o manual já estava comprimido: o caso não mostra nada"

empacota() {
    rm -f "$construcao"/varnelo_*.deb "$construcao"/varnelo-*.tar.gz
    cmake --build "$construcao" --parallel "$nucleos" --target package >"$trabalho/pacote.log" 2>&1 ||
        { cat "$trabalho/pacote.log" >&2; falha "cmake --build --target package ($1)"; }
    deb="$construcao/varnelo_1.0.4_amd64.deb"
    [ -f "$deb" ] || falha "o alvo package não fez varnelo_1.0.4_amd64.deb ($1)"
    ls "$construcao"/varnelo-1.0.4-*.tar.gz >/dev/null 2>&1 || falha "o alvo package não fez o arquivo .tar.gz ($1)"
    rm -rf "$trabalho/raiz"
    dpkg-deb -x "$deb" "$trabalho/raiz"
    conteudo=$(dpkg-deb -c "$deb")
    grep -q '\./usr/share/man/man1/varnelo\.1\.gz$' <<<"$conteudo" || falha "o pacote não tem o manual ($1)"
    [ "$("$trabalho/raiz/usr/bin/varnelo" --version)" = "Varnelo 1.0.4" ] ||
        falha "o varnelo do pacote não é o programa ($1)"
}
empacota "depois da construção do programa"

# A stale program: not the one its sources make. The package target builds it again first.
printf '#!/bin/sh\necho velho\n' >"$construcao/varnelo"
touch -d '2000-01-01' "$construcao/varnelo"
empacota "com o programa velho"

echo "pacote: o alvo package construiu o que empacotou, depois do programa só e com o programa velho"
