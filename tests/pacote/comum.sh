# Shared by the package tests: a work folder removed at the end with every process started,
# failures, an Xvfb server, and waiting for a started program's store and window.
trabalho=$(mktemp -d)
processos=()
encerra() {
    local status=$?
    set +e
    for processo in "${processos[@]}"; do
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

# Starts an Xvfb server of its own; sets $tela to its display number.
inicia_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$trabalho/tela" >"$trabalho/xvfb.log" 2>&1 &
    processos+=($!)
    local xvfb=$!
    for _ in $(seq 600); do
        [ -s "$trabalho/tela" ] && break
        kill -0 "$xvfb" 2>/dev/null || { cat "$trabalho/xvfb.log" >&2; falha "Xvfb não começou"; }
        sleep 0.1
    done
    tela=$(head -n1 "$trabalho/tela")
    [ -n "$tela" ] || falha "Xvfb não deu seu número de tela"
}

# espera_loja PID DAT LOG: waits until DAT holds the 250 pages of a new store.
espera_loja() {
    local programa=$1 dat=$2 registro=$3
    for _ in $(seq 1200); do
        [ -d "$dat" ] && break
        kill -0 "$programa" 2>/dev/null || { cat "$registro" >&2; falha "varnelo terminou sem fazer a loja $dat"; }
        sleep 0.1
    done
    [ -d "$dat" ] || falha "a loja não apareceu em $dat em 120 s"
    local paginas
    paginas=$(find "$dat" -name '*.dat' -type f | wc -l)
    [ "$paginas" -eq 250 ] || falha "a loja $dat tem $paginas páginas, não 250"
}

# espera_janela PID CLASSE LOG: waits for a main window (not the splash) of that X11 class,
# named Varnelo; sets $janela.
espera_janela() {
    local programa=$1 classe=$2 registro=$3 candidata
    janela=
    for _ in $(seq 600); do
        for candidata in $(DISPLAY=":$tela" xdotool search --onlyvisible --class "^$classe\$" 2>/dev/null); do
            case $(DISPLAY=":$tela" xprop -id "$candidata" _NET_WM_WINDOW_TYPE) in
                *_SPLASH*) ;;
                *) janela=$candidata ;;
            esac
        done
        [ -n "$janela" ] && break
        kill -0 "$programa" 2>/dev/null || { cat "$registro" >&2; falha "varnelo terminou antes da janela"; }
        sleep 0.1
    done
    [ -n "$janela" ] || falha "nenhuma janela da classe $classe além da abertura em 60 s"
    local nome_janela
    nome_janela=$(DISPLAY=":$tela" xdotool getwindowname "$janela")
    [ "$nome_janela" = Varnelo ] || falha "a janela se chama «$nome_janela», não Varnelo"
}

# Everything under a folder, links not followed: the type, mode and size of each entry.
retrato() {
    (cd "$1" && find . -printf '%y %m %s %p\n' | LC_ALL=C sort)
}
