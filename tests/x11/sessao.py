"""Drives the built Varnelo the way a person does.

A Sessao owns one Xvfb server (its own display, picked with -displayfd), a fresh program
folder holding a copy of the executable, and the program's process. Input goes through
xdotool at the places where the controls are drawn; what the program shows is read back
through the X server (window list, titles, geometry, pixels from ImageMagick's import,
imagem.py) and through the page files beside the executable; where the controls are is
leiaute.py's. Nothing here looks inside the program.

Every wait polls against a deadline, and the scenario as a whole has one: on a slow,
shared machine the waits stretch, they do not fail at a fixed sleep. Every process the
session starts runs in its own process group and is killed when the session ends.
"""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

from imagem import Imagem, tem_branco, tem_preto
from leiaute import LARGURA_JANELA, ALTURA_JANELA, REGIOES, centro_px, controle, regiao_controle

LETRAS = "ABCDEFGHIJLMNOPQRSTUVXZWY"
LARGURA_SPLASH, ALTURA_SPLASH = 404, 238
LARGURA_TELA, ALTURA_TELA = 1024, 768
FERRAMENTAS = {"Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick", "convert": "imagemagick",
               "identify": "imagemagick", "xwininfo": "x11-utils", "xprop": "x11-utils",
               "xmodmap": "x11-xserver-utils"}

# Accented letters bound once to spare keycodes, lower case plain and upper case with shift.
# Left to itself xdotool binds such a character to a keycode just for one key press and
# unbinds it right after; under load the program may read the key only after the unbinding
# and drop the character.
LETRAS_ACENTUADAS = ("aacute", "agrave", "acircumflex", "atilde", "eacute", "ecircumflex", "iacute",
                     "oacute", "ocircumflex", "otilde", "uacute", "udiaeresis", "ccedilla")


class Falha_Sessao(AssertionError):
    pass


# ---------------------------------------------------------------------------------------
# Page files, written here independently of the program so the two can be compared.

def caminho_relativo(letra, pagina):
    return f"\\Dat\\{letra}\\{pagina}.dat"


def bytes_pagina(pagina, entradas=None):
    """The bytes of a page file as written: entradas maps slot -> (name, phone)."""
    entradas = entradas or {}
    linhas = [f"{{ Página {pagina} }}"]
    for posicao in range(5):
        numero = 5 * (pagina - 1) + posicao
        nome, fone = entradas.get(posicao, ("", ""))
        linhas.append(f"Nome{numero}={nome}")
        linhas.append(f"Telefone{numero}={fone}")
    return "".join(linha + "\r\n" for linha in linhas).encode("cp1252")


# ---------------------------------------------------------------------------------------

class Janela:
    def __init__(self, ident, nome, x, y, largura, altura, sobreposta=False):
        self.id, self.nome = ident, nome
        self.x, self.y, self.largura, self.altura = x, y, largura, altura
        self.sobreposta = sobreposta  # override-redirect: a tooltip, never a dialog

    def e_principal(self):
        return abs(self.largura - LARGURA_JANELA) <= 2 and abs(self.altura - ALTURA_JANELA) <= 2

    def e_splash(self):
        return abs(self.largura - LARGURA_SPLASH) <= 2 and abs(self.altura - ALTURA_SPLASH) <= 2

    def e_caixa(self):
        """A message box or the input box: every one of them is titled "Varnelo"."""
        return (self.nome == "Varnelo" and not self.sobreposta and not self.e_principal()
                and not self.e_splash())

    def __repr__(self):
        return f"<janela {self.id:#x} {self.nome!r} {self.largura}x{self.altura}+{self.x}+{self.y}>"


class Sessao:
    def __init__(self, executavel, capturas, nome, prazo=60.0):
        faltam = sorted({pacote for ferramenta, pacote in FERRAMENTAS.items() if not shutil.which(ferramenta)})
        if faltam:
            raise Falha_Sessao("missing tools; install the Debian packages: " + " ".join(faltam))
        if not os.access(executavel, os.X_OK):
            raise Falha_Sessao(f"no executable at {executavel}")
        self.executavel, self.capturas, self.nome = executavel, capturas, nome
        self.fim = time.monotonic() + prazo
        self.raiz = tempfile.mkdtemp(prefix=f"varnelo-x11-{nome}-")
        self.pasta = os.path.join(self.raiz, "programa")
        self.trabalho = os.path.join(self.raiz, "trabalho")  # the program's working folder, not its own
        self.runtime = os.path.join(self.raiz, "runtime")
        for pasta in (self.pasta, self.trabalho, self.runtime):
            os.makedirs(pasta, mode=0o700)
        shutil.copy2(executavel, os.path.join(self.pasta, "varnelo"))
        try:
            os.remove(os.path.join(capturas, f"x11_falha-{nome}.png"))  # from an earlier run
        except FileNotFoundError:
            pass
        self.xvfb = None
        self.gerenciador = None
        self.programa = None
        self.ajudante = None
        self.status = None
        self.registro = os.path.join(self.raiz, "varnelo.log")
        self.principal = None
        self.iniciado_em = time.monotonic()
        self._inicia_xvfb()

    # -- lifetime -------------------------------------------------------------------------

    def __enter__(self):
        return self

    def __exit__(self, tipo, valor, rastro):
        try:
            if tipo is not None:
                self._guarda_falha()
        finally:
            self.encerra()
        return False

    def _guarda_falha(self):
        try:
            self.captura_tela().salva_png(os.path.join(self.capturas, f"x11_falha-{self.nome}.png"))
            print(f"windows at the failure: {self.janelas()}")
        except Exception as erro:  # the failure itself matters more than its picture
            print(f"(no picture of the failure: {erro})")
        if os.path.exists(self.registro):
            with open(self.registro, errors="replace") as arquivo:
                texto = arquivo.read().strip()
            if texto:
                print("program output:\n" + texto)

    def encerra(self):
        for processo in (self.programa, self.ajudante, self.gerenciador, self.xvfb):
            if processo is not None and processo.poll() is None:
                _mata_grupo(processo)
        self.programa = self.ajudante = self.gerenciador = self.xvfb = None
        shutil.rmtree(self.raiz, ignore_errors=True)

    def restante(self, limite=None):
        agora = time.monotonic()
        if agora >= self.fim:
            raise Falha_Sessao(f"scenario deadline passed in {self.nome}")
        return self.fim - agora if limite is None else min(limite, self.fim - agora)

    def espera(self, condicao, descricao, limite=20.0, intervalo=0.05):
        """Polls condicao() until it gives something true; returns that value."""
        ate = time.monotonic() + self.restante(limite)
        while True:
            valor = condicao()
            if valor:
                return valor
            if time.monotonic() >= ate:
                raise Falha_Sessao(f"timed out waiting for {descricao}")
            time.sleep(intervalo)

    # -- X server ---------------------------------------------------------------------------

    def _inicia_xvfb(self):
        leitura, escrita = os.pipe()
        try:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(escrita), "-screen", "0", f"{LARGURA_TELA}x{ALTURA_TELA}x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(escrita,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
            os.close(escrita)
            escrita = None
            texto = b""
            ate = time.monotonic() + self.restante(20)
            while not texto.endswith(b"\n"):
                if time.monotonic() >= ate or self.xvfb.poll() is not None:
                    raise Falha_Sessao("Xvfb did not report its display")
                prontos, _, _ = select.select([leitura], [], [], 0.1)
                if prontos:
                    parte = os.read(leitura, 64)
                    if not parte:
                        raise Falha_Sessao("Xvfb closed its display pipe")
                    texto += parte
        finally:
            os.close(leitura)
            if escrita is not None:
                os.close(escrita)
        self.display = ":" + texto.decode().strip()
        self.ambiente_x = dict(os.environ, DISPLAY=self.display)
        self.ambiente_x.pop("WAYLAND_DISPLAY", None)
        self.ambiente_x.pop("QT_QPA_PLATFORM", None)
        self.espera(lambda: self._x("xwininfo", "-root", verifica=False)[0] == 0, "the X server to answer",
                    limite=10)
        self._prepara_teclado()

    def _prepara_teclado(self):
        _, mapa = self._x("xmodmap", "-pke")
        livres = [linha.split()[1] for linha in mapa.decode().splitlines()
                  if linha.startswith("keycode") and linha.split("=", 1)[1].strip() == ""]
        if len(livres) < len(LETRAS_ACENTUADAS):
            raise Falha_Sessao(f"only {len(livres)} spare keycodes for {len(LETRAS_ACENTUADAS)} accented letters")
        expressoes = []
        for codigo, nome in zip(livres, LETRAS_ACENTUADAS):
            expressoes += ["-e", f"keycode {codigo} = {nome} {nome[0].upper() + nome[1:]}"]
        self._x("xmodmap", *expressoes)

    def _x(self, *argumentos, verifica=True, entrada=None, limite=10.0):
        resultado = subprocess.run(list(argumentos), env=self.ambiente_x, capture_output=True, input=entrada,
                                   timeout=self.restante(limite))
        if verifica and resultado.returncode != 0:
            raise Falha_Sessao(f"{' '.join(argumentos)} failed: {resultado.stderr.decode(errors='replace')}")
        return resultado.returncode, resultado.stdout

    def inicia_gerenciador(self):
        """Starts openbox on this server, with its own configuration folders, and waits until
        it has taken the screen (it names itself on the root window)."""
        if not shutil.which("openbox"):
            raise Falha_Sessao("missing tool; install the Debian package: openbox")
        casa = os.path.join(self.raiz, "casa")
        os.makedirs(casa, exist_ok=True)
        ambiente = dict(self.ambiente_x, HOME=casa, XDG_CONFIG_HOME=os.path.join(casa, "config"),
                        XDG_CACHE_HOME=os.path.join(casa, "cache"), XDG_RUNTIME_DIR=self.runtime)
        self.gerenciador = subprocess.Popen(["openbox", "--sm-disable"], env=ambiente, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                            start_new_session=True)
        def pronto():
            if self.gerenciador.poll() is not None:
                raise Falha_Sessao(f"openbox ended (status {self.gerenciador.returncode})")
            codigo, saida = self._x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", verifica=False)
            return codigo == 0 and b"window id" in saida
        self.espera(pronto, "openbox to take the screen", limite=20)

    # -- the program ------------------------------------------------------------------------

    def arquivo(self, letra, pagina):
        return os.path.join(self.pasta, "Dat", letra, f"{pagina}.dat")

    def cria_loja(self, paginas=None, sem=()):
        """Writes a complete store beside the executable: paginas maps (letter, page) to
        the slots' entries; sem lists (letter, page) files left out."""
        paginas = paginas or {}
        shutil.rmtree(os.path.join(self.pasta, "Dat"), ignore_errors=True)
        os.makedirs(os.path.join(self.pasta, "Dat"))
        # The store's lock file, as creation makes it: a start finds it there and adds nothing.
        open(os.path.join(self.pasta, "Dat", ".varnelo-trava"), "wb").close()
        for letra in LETRAS:
            os.makedirs(os.path.join(self.pasta, "Dat", letra), exist_ok=True)
            for pagina in range(1, 11):
                if (letra, pagina) in sem:
                    continue
                with open(self.arquivo(letra, pagina), "wb") as arquivo:
                    arquivo.write(bytes_pagina(pagina, paginas.get((letra, pagina))))

    def le(self, letra, pagina):
        with open(self.arquivo(letra, pagina), "rb") as arquivo:
            return arquivo.read()

    def retrato_pasta(self):
        """Every folder and file under the program folder, with the files' bytes and times."""
        retrato = {}
        for raiz, pastas, arquivos in os.walk(self.pasta):
            relativo = os.path.relpath(raiz, self.pasta)
            retrato[relativo + "/"] = None
            for nome in arquivos:
                caminho = os.path.join(raiz, nome)
                with open(caminho, "rb") as arquivo:
                    retrato[os.path.join(relativo, nome)] = (arquivo.read(), os.stat(caminho).st_mtime_ns)
        return retrato

    def entrega(self, uid):
        """Gives the program folder, the working folder and the runtime folder to the user uid,
        for a program run as that user (como_usuario)."""
        os.chmod(self.raiz, 0o711)
        for pasta in (self.pasta, self.trabalho, self.runtime):
            for raiz, pastas, arquivos in os.walk(pasta):
                for nome in [raiz] + [os.path.join(raiz, n) for n in pastas + arquivos]:
                    os.lchown(nome, uid, uid)

    @staticmethod
    def como_usuario(uid, comando):
        """The command run as the user uid with no groups: root ignores permission bits."""
        return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups"] + comando

    def inicia(self, ambiente=None, usuario=None):
        if self.programa is not None and self.programa.poll() is None:
            raise Falha_Sessao("the program is already running")
        ambiente = dict(self.ambiente_x, XDG_RUNTIME_DIR=self.runtime, **(ambiente or {}))
        comando = [os.path.join(self.pasta, "varnelo")]
        if usuario is not None:
            comando = self.como_usuario(usuario, comando)
            ambiente["HOME"] = self.trabalho
        self.status = None
        self.principal = None
        self.iniciado_em = time.monotonic()
        with open(self.registro, "ab") as registro:
            self.programa = subprocess.Popen(comando, cwd=self.trabalho,
                                             env=ambiente, stdin=subprocess.DEVNULL, stdout=registro,
                                             stderr=subprocess.STDOUT, start_new_session=True)

    def area_transferencia(self, ajudante, texto):
        """Puts texto on the clipboard of this X server, held by a helper until the end."""
        if self.ajudante is not None:
            _mata_grupo(self.ajudante)
        self.ajudante = subprocess.Popen([ajudante, texto], env=self.ambiente_x, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
        def pronto():
            prontos, _, _ = select.select([self.ajudante.stdout], [], [], 0.1)
            if prontos:
                return self.ajudante.stdout.readline().strip() == b"pronto" or self._sem_ajudante()
            return self.ajudante.poll() is not None and self._sem_ajudante()
        self.espera(pronto, "the clipboard helper", limite=20)

    def _sem_ajudante(self):
        raise Falha_Sessao(f"the clipboard helper ended (status {self.ajudante.poll()})")

    def para(self):
        """Kills the program, as the end of a session does, when a scenario is done with it."""
        if self.programa is not None and self.programa.poll() is None:
            _mata_grupo(self.programa)

    def terminou(self):
        return self.programa is not None and self.programa.poll() is not None

    def espera_fim(self, limite=20.0):
        """Waits for the program to end by itself and gives its exit status."""
        self.espera(self.terminou, "the program to end", limite)
        self.status = self.programa.returncode
        return self.status

    def janelas(self):
        """The program's viewable top-level windows."""
        if self.programa is None or self.programa.poll() is not None:
            return []
        codigo, saida = self._x("xdotool", "search", "--onlyvisible", "--pid", str(self.programa.pid),
                                verifica=False)
        visiveis = {int(linha) for linha in saida.split()} if codigo == 0 else set()
        if not visiveis:
            return []
        # The whole tree: a window manager puts each window inside a frame of its own.
        arvore = self.espera(self._arvore, "a whole read of the window tree", limite=10, intervalo=0.02)
        janelas = []
        for linha in arvore.decode(errors="replace").splitlines():
            linha = linha.strip()
            if not linha.startswith("0x"):
                continue
            ident = int(linha.split()[0], 16)
            if ident not in visiveis:
                continue
            janela = self._janela(ident)
            if janela is not None:
                janelas.append(janela)
        return janelas

    def _arvore(self):
        # xwininfo reads the tree one window at a time and gives up on the whole of it when one
        # goes away in between (the splash, a tooltip, a box closing): that read is not an
        # answer, the next one is.
        codigo, saida = self._x("xwininfo", "-root", "-tree", verifica=False)
        return saida if codigo == 0 else None

    def _janela(self, ident):
        codigo, saida = self._x("xwininfo", "-id", str(ident), verifica=False)
        if codigo != 0:
            return None  # gone between the list and this look
        campos, nome = {}, ""
        for linha in saida.decode("utf-8", errors="replace").splitlines():
            linha = linha.strip()
            if linha.startswith("xwininfo: Window id:"):
                resto = linha.split(":", 2)[2].strip()
                if '"' in resto:
                    nome = resto[resto.index('"') + 1:resto.rindex('"')]
            elif ":" in linha:
                chave, valor = linha.split(":", 1)
                campos[chave.strip()] = valor.strip()
        if campos.get("Map State") != "IsViewable":
            return None
        return Janela(ident, nome, int(campos["Absolute upper-left X"]), int(campos["Absolute upper-left Y"]),
                      int(campos["Width"]), int(campos["Height"]), campos.get("Override Redirect State") == "yes")

    def espera_janela(self, condicao, descricao, limite=20.0):
        """The first window that meets condicao. It carries ausente_em: a moment when it was
        not yet there (the start of the last look that missed it, or the program's start),
        so that a time measured from there is never shorter than the window's own."""
        ausente = [self.iniciado_em]
        def procura():
            inicio = time.monotonic()
            if self.terminou():
                raise Falha_Sessao(f"the program ended (status {self.programa.returncode}) "
                                   f"while waiting for {descricao}")
            janela = next((janela for janela in self.janelas() if condicao(janela)), None)
            if janela is None:
                ausente[0] = inicio
            return janela
        janela = self.espera(procura, descricao, limite)
        janela.ausente_em = ausente[0]
        return janela

    def espera_splash(self, limite=20.0):
        return self.espera_janela(Janela.e_splash, "the splash window", limite)

    def espera_principal(self, limite=30.0):
        self.principal = self.espera_janela(Janela.e_principal, "the main window", limite)
        return self.principal

    def espera_caixa(self, descricao="a box titled Varnelo", exceto=(), limite=20.0):
        caixa = self.espera_janela(lambda j: j.e_caixa() and j.id not in exceto, descricao, limite)
        # Nothing else runs here to hand out the keyboard focus: do what a window manager does.
        self._foca(caixa)
        return caixa

    def espera_sem_caixa(self, caixa, limite=20.0):
        self.espera(lambda: all(j.id != caixa.id for j in self.janelas()), "the box to close", limite)

    def _foca(self, janela):
        def focada():
            codigo, saida = self._x("xdotool", "getwindowfocus", verifica=False)
            if codigo == 0 and saida.strip() and int(saida.split()[0]) == janela.id:
                return True
            self._x("xdotool", "windowfocus", str(janela.id), verifica=False)
            return False
        self.espera(focada, f"the keyboard focus on {janela}", limite=10, intervalo=0.1)

    def atualiza_principal(self):
        """Looks the main window up again (after a drag, say) and gives it."""
        self.principal = self.espera_janela(Janela.e_principal, "the main window", 10)
        return self.principal

    # -- input ------------------------------------------------------------------------------

    def move_ponteiro(self, x, y):
        self._x("xdotool", "mousemove", str(x), str(y))
        def chegou():
            _, saida = self._x("xdotool", "getmouselocation", "--shell")
            campos = dict(linha.split("=", 1) for linha in saida.decode().split())
            return int(campos["X"]) == x and int(campos["Y"]) == y
        self.espera(chegou, f"the pointer at {x},{y}", limite=10, intervalo=0.02)

    def ponto(self, nome):
        """The absolute screen point at the centre of a named control of the main window."""
        cx, cy = centro_px(controle(nome))
        return self.principal.x + cx, self.principal.y + cy

    def aponta(self, nome):
        self.move_ponteiro(*self.ponto(nome))

    def clica(self, nome, botao=1):
        """Presses and releases a mouse button on a control, then takes the pointer off the
        window so that no tooltip or hover lies over what is read next."""
        self.aponta(nome)
        self._x("xdotool", "click", str(botao))
        self.estaciona()

    def estaciona(self):
        self.move_ponteiro(2, 2)

    def arrasta(self, nome, dx, dy, botao=1, passos=6):
        x, y = self.ponto(nome)
        self.move_ponteiro(x, y)
        self._x("xdotool", "mousedown", str(botao))
        try:
            for passo in range(1, passos + 1):
                self.move_ponteiro(x + dx * passo // passos, y + dy * passo // passos)
                time.sleep(0.03)
        finally:
            self._x("xdotool", "mouseup", str(botao))
        self.estaciona()

    def digita(self, texto):
        # Characters outside the keymap (ã, é) are bound by xdotool to a spare keycode one at
        # a time; the short delay lets the program see each new binding before its key.
        self._x("xdotool", "type", "--delay", "40", "--", texto, limite=30)

    def tecla(self, *teclas):
        self._x("xdotool", "key", "--delay", "40", *teclas)

    def escreve_campo(self, campo, texto):
        """Clicks into a text box, selects what it holds and types texto over it."""
        self.clica(campo)
        self.tecla("ctrl+a")
        if texto:
            self.digita(texto)
        else:
            self.tecla("BackSpace")

    # -- what the program shows ---------------------------------------------------------------

    def captura_tela(self):
        return Imagem.da_tela(self.ambiente_x, LARGURA_TELA, ALTURA_TELA, limite=self.restante(20))

    def captura(self, regiao=None, janela=None, tela=None):
        """A picture of the main window (or of another window), or of a region of it in pixels."""
        janela = janela or self.principal
        tela = tela or self.captura_tela()
        if regiao is None:
            return tela.recorte(janela.x, janela.y, janela.largura, janela.altura)
        x, y, largura, altura = REGIOES[regiao] if isinstance(regiao, str) else regiao
        return tela.recorte(janela.x + x, janela.y + y, largura, altura)

    def vista(self, *regioes, janela=None):
        """Pictures of several regions, all from one look at the screen."""
        tela = self.captura_tela()
        return tuple(self.captura(regiao, janela, tela) for regiao in regioes)

    def captura_estavel(self, *regioes, janela=None, limite=10.0):
        """Pictures taken once two looks in a row agree, so that no repaint is half done:
        the picture of one region (or of the whole window), or a tuple for several."""
        regioes = regioes or (None,)
        anterior = [None]
        def estavel():
            atual = self.vista(*regioes, janela=janela)
            if atual == anterior[0]:
                return atual
            anterior[0] = atual
            time.sleep(0.05)
            return None
        vistas = self.espera(estavel, f"a steady picture of {regioes}", limite, intervalo=0)
        return vistas[0] if len(vistas) == 1 else vistas

    def espera_imagem(self, regiao, condicao, descricao, limite=15.0):
        def olha():
            imagem = self.captura(regiao)
            return imagem if condicao(imagem) else None
        return self.espera(olha, descricao, limite, intervalo=0.05)

    def espera_igual(self, regiao, referencia, descricao, limite=15.0):
        return self.espera_imagem(regiao, lambda imagem: imagem == referencia, descricao, limite)

    def espera_diferente(self, regiao, referencia, descricao, limite=15.0):
        return self.espera_imagem(regiao, lambda imagem: imagem != referencia, descricao, limite)

    def espera_arquivo(self, letra, pagina, esperado, limite=15.0):
        def confere():
            try:
                return self.le(letra, pagina) == esperado
            except FileNotFoundError:
                return False
        try:
            self.espera(confere, f"the bytes of {caminho_relativo(letra, pagina)}", limite)
        except Falha_Sessao:
            atual = self.le(letra, pagina) if os.path.exists(self.arquivo(letra, pagina)) else None
            raise Falha_Sessao(f"{caminho_relativo(letra, pagina)} holds {atual!r}, expected {esperado!r}")

    def _habilitado_em(self, tela, nome):
        x, y, largura, altura = regiao_controle(nome)
        imagem = tela.recorte(self.principal.x + x, self.principal.y + y, largura, altura)
        return tem_preto(imagem) if nome in ("<<", "<", ">", ">>") else tem_branco(imagem)

    def habilitados(self, *nomes):
        """Which arrows and command labels are drawn enabled, read from their pixels."""
        tela = self.captura_tela()
        return {nome: self._habilitado_em(tela, nome) for nome in nomes}

    def espera_habilitados(self, esperado, limite=15.0):
        """Waits until the named arrows and command labels show esperado (name -> enabled)."""
        self.espera(lambda: self.habilitados(*esperado) == esperado, f"the labels drawn as {esperado}", limite)

    def guarda(self, imagem, nome):
        imagem.salva_png(os.path.join(self.capturas, nome))


def _mata_grupo(processo):
    for sinal, espera in ((signal.SIGTERM, 3), (signal.SIGKILL, 5)):
        try:
            os.killpg(processo.pid, sinal)
        except ProcessLookupError:
            pass
        try:
            processo.wait(timeout=espera)
            return
        except subprocess.TimeoutExpired:
            continue
