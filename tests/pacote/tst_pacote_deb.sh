#!/usr/bin/env bash
# The Debian package as cpack makes it: its name, its fields (Depends computed from the binary
# and the runtime packages Qt loads), exactly the installed layout inside, and the files a
# desktop reads from it validated as the distribution's own tools do: appstreamcli (no error,
# no warning), desktop-file-validate, and both manual pages rendered by man without a warning.
# The application id is one across the package: the menu entry's file, StartupWMClass, Icon,
# the icons, the AppStream id and its launchable; the AppStream file names no screenshot that
# the package does not carry. lintian finds nothing to say.
#
#   tests/pacote/tst_pacote_deb.sh CONSTRUCAO ID FONTES
set -euo pipefail

construcao=$(cd "${1:?uso: $0 CONSTRUCAO ID FONTES}" && pwd)
id=${2:?uso: $0 CONSTRUCAO ID FONTES}
fontes=$(cd "${3:?uso: $0 CONSTRUCAO ID FONTES}" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/comum.sh"

cpack -G DEB --config "$construcao/CPackConfig.cmake" -B "$trabalho/pacote" >"$trabalho/cpack.log" 2>&1 ||
    { cat "$trabalho/cpack.log" >&2; falha "cpack -G DEB"; }
deb="$trabalho/pacote/varnelo_1.0.4_amd64.deb"
[ -f "$deb" ] || falha "cpack não fez varnelo_1.0.4_amd64.deb: $(ls "$trabalho/pacote")"

campo() { dpkg-deb -f "$deb" "$1"; }
[ "$(campo Package)" = varnelo ] || falha "Package: $(campo Package)"
[ "$(campo Version)" = 1.0.4 ] || falha "Version: $(campo Version)"
[ "$(campo Architecture)" = amd64 ] || falha "Architecture: $(campo Architecture)"
[ "$(campo Section)" = utils ] || falha "Section: $(campo Section)"
[ "$(campo Priority)" = optional ] || falha "Priority: $(campo Priority)"
[[ "$(campo Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || falha "Maintainer: $(campo Maintainer)"
descricao=$(campo Description)
[ "$(head -n1 <<<"$descricao")" = "phone book of names and numbers, from A to Z" ] ||
    falha "Description: $descricao"
[ "$(wc -l <<<"$descricao")" -ge 3 ] || falha "Description sem texto longo: $descricao"
grep -q '^ *;' <<<"$descricao" && falha "Description com ';' de uma lista do CMake: $descricao"
# Each dependency by name: from the binary (dpkg-shlibdeps) and what Qt loads at run time.
dependencias=$(campo Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for pacote in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins qt6-wayland \
    qt6-translations-l10n fonts-liberation; do
    grep -qx "$pacote" <<<"$dependencias" || falha "Depends sem $pacote: $(campo Depends)"
done

# The same files as the installed layout, owned by root, nothing outside /usr/bin and /usr/share.
esperado=$(LC_ALL=C sort <<EOF2
./usr/bin/varnelo
./usr/lib/systemd/user/varnelo-sincronia@.service
./usr/lib/systemd/user/varnelo-sincronia@.timer
./usr/libexec/varnelo/varnelo-sincronia
./usr/share/applications/$id.desktop
./usr/share/doc/varnelo/README.md
./usr/share/doc/varnelo/changelog.gz
./usr/share/doc/varnelo/copyright
./usr/share/icons/hicolor/128x128/apps/$id.png
./usr/share/icons/hicolor/256x256/apps/$id.png
./usr/share/icons/hicolor/48x48/apps/$id.png
./usr/share/icons/hicolor/64x64/apps/$id.png
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/varnelo.1.gz
./usr/share/man/pt_BR/man1/varnelo.1.gz
./usr/share/metainfo/$id.metainfo.xml
EOF2
)
conteudo=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | LC_ALL=C sort)
[ "$conteudo" = "$esperado" ] || falha "conteúdo do pacote:
$conteudo
esperado:
$esperado"
donos=$(dpkg-deb -c "$deb" | awk '{ print $2 }' | sort -u)
[ "$donos" = root/root ] || falha "arquivos que não são de root: $donos"
pastas=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ { print $6 }' |
    grep -Ev '^\./(usr/((bin|lib|lib/systemd|lib/systemd/user|libexec|libexec/varnelo|share)(/.*)?)?)?/?$' || true)
[ -z "$pastas" ] || falha "pastas fora de /usr/bin, /usr/lib/systemd/user, /usr/libexec/varnelo e /usr/share: $pastas"

raiz="$trabalho/raiz"
dpkg-deb -x "$deb" "$raiz"
metainfo="$raiz/usr/share/metainfo/$id.metainfo.xml"
entrada="$raiz/usr/share/applications/$id.desktop"

appstreamcli validate --no-net "$metainfo" >"$trabalho/appstream.log" 2>&1 ||
    { cat "$trabalho/appstream.log" >&2; falha "appstreamcli validate"; }
if grep -E '^(E|W):' "$trabalho/appstream.log" >&2; then
    falha "appstreamcli: erros ou avisos"
fi
desktop-file-validate "$entrada" >"$trabalho/desktop.log" 2>&1 || { cat "$trabalho/desktop.log" >&2; falha "desktop-file-validate"; }
[ ! -s "$trabalho/desktop.log" ] || { cat "$trabalho/desktop.log" >&2; falha "desktop-file-validate avisou"; }

# One id everywhere.
valor() { sed -n "s/^$1=//p" "$entrada"; }
[ "$(valor StartupWMClass)" = "$id" ] || falha "StartupWMClass=$(valor StartupWMClass)"
[ "$(valor Icon)" = "$id" ] || falha "Icon=$(valor Icon)"
python3 - "$metainfo" "$id" <<'PY' || falha "AppStream"
import sys, xml.etree.ElementTree as ET
raiz, id_ = ET.parse(sys.argv[1]).getroot(), sys.argv[2]
lingua = "{http://www.w3.org/XML/1998/namespace}lang"
def textos(caminho):
    return {e.get(lingua, "en"): "".join(e.itertext()).strip() for e in raiz.findall(caminho)}
erros = []
if raiz.findtext("id") != id_: erros.append(f"id {raiz.findtext('id')}")
if raiz.findtext("launchable[@type='desktop-id']") != id_ + ".desktop": erros.append("launchable")
if raiz.findtext("icon[@type='stock']") != id_: erros.append("icon")
for nome in ("summary", "description/p"):
    if set(textos(nome)) != {"en", "pt_BR"}: erros.append(f"{nome} em {sorted(textos(nome))}")
versoes = [r.get("version") for r in raiz.findall("releases/release")]
if versoes[:1] != ["1.0.4"]: erros.append(f"releases {versoes}")
if raiz.find("content_rating[@type='oars-1.1']") is None: erros.append("content_rating")
print("\n".join(erros), file=sys.stderr)
sys.exit(1 if erros else 0)
PY
# A software centre loads a screenshot from where it points: none is named that the package does
# not carry.
if grep -q '<image' "$metainfo"; then
    falha "metainfo aponta uma captura de tela fora do pacote: $(grep '<image' "$metainfo")"
fi

# lintian, as Debian checks a package: no error and no warning (its informational tags aside).
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$trabalho/lintian.log" 2>&1 ||
    { cat "$trabalho/lintian.log" >&2; falha "lintian: erros ou avisos"; }

# Both manual pages render without a warning and name every option of the program's help.
opcoes=$("$raiz/usr/bin/varnelo" --help | grep -oE '^  (-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+')
[ "$(wc -l <<<"$opcoes")" -ge 6 ] || falha "--help lista opções demais ou de menos: $opcoes"
for pagina in man1/varnelo.1.gz pt_BR/man1/varnelo.1.gz; do
    # Long paths make troff warn at some widths and not at others.
    for largura in 60 80 120; do
        texto=$(LC_ALL=C.UTF-8 MANWIDTH=$largura man --warnings -E UTF-8 -l "$raiz/usr/share/man/$pagina" \
            2>"$trabalho/man.log")
        [ ! -s "$trabalho/man.log" ] || { cat "$trabalho/man.log" >&2; falha "man avisou em $pagina a $largura colunas"; }
    done
    for opcao in $opcoes; do
        grep -qF -- "$opcao" <<<"$texto" || falha "$pagina não fala de $opcao"
    done
    grep -qE '\$XDG_DATA_HOME/varnelo/Dat' <<<"$texto" || falha "$pagina não diz onde fica a loja instalada"
    grep -qE 'keyring|chaveiro' <<<"$texto" || falha "$pagina não diz onde fica a senha da sincronia"
done
echo "pacote: $(basename "$deb"), $(wc -l <<<"$conteudo") arquivos; AppStream, entrada de menu e manuais válidos"
