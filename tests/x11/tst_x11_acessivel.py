"""Varnelo read and pressed through the desktop's accessibility bridge (AT-SPI), as a screen reader does.

    dbus-run-session -- python3 tst_x11_acessivel.py --varnelo build/varnelo --capturas build/screenshots

The scenario needs a D-Bus session of its own (dbus-run-session gives one; the accessibility
bus is started from it on the first look) and python3-pyatspi. Without pyatspi it exits with
status 77, which CTest reports as skipped.
"""

import argparse
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

try:
    import pyatspi
    from gi.repository import Gio, GLib
except ImportError as erro:  # reported in main
    pyatspi, FALTA = None, erro

from sessao import Falha_Sessao, Sessao  # noqa: E402

EXECUTAVEL = None
CAPTURAS = None
# The application name the program gives itself (VARNELO_ID in CMakeLists.txt), which the bridge shows.
ID_APLICATIVO = "example.varnelo.Varnelo"
LETRAS_BARRA = "ABCDEFGHIJLMNOPQRSTUVXZWY"
# The arrows by their glyphs on screen and the names they are read by.
SETAS = {"<<": "Primeira página", "<": "Página anterior", ">": "Próxima página", ">>": "Última página"}
DICA_LINHA = "Espaço ou Enter para editar"


class Ponte:
    """What the bridge shows of the one program on this session's accessibility bus, and
    the events it has announced so far."""

    EVENTOS = ("object:property-change:accessible-name", "object:property-change:accessible-description",
               "object:state-changed")

    def __init__(self, sessao):
        self.sessao = sessao
        self.eventos = []
        self.descricoes = []  # (name, index in parent, description) as each change came
        self.anuncios = []  # (event, text) of the notifications as they show
        # The accessibility bus's launcher, started by the session bus on the first look, puts
        # its socket at a fixed place: $XDG_RUNTIME_DIR/at-spi/bus, or ~/.cache/at-spi/bus
        # without that folder. Every other scenario of this user shares that name, a run of
        # another build too, and a launcher that ends takes the socket with it even where a
        # newer one had put its own: the program, which connects later than this listener,
        # then found no bus and never showed on the bridge. This session's runtime folder is
        # the launcher's own.
        sessao_dbus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        ambiente = GLib.Variant("(a{ss})", ({"XDG_RUNTIME_DIR": sessao.runtime},))
        sessao_dbus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "UpdateActivationEnvironment", ambiente, None, Gio.DBusCallFlags.NONE, -1, None)
        # The bus must be up before the program starts, or the program finds no bridge.
        pyatspi.Registry.getDesktop(0)
        self.endereco = sessao_dbus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                              None, Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        if not self.endereco.startswith(f"unix:path={sessao.runtime}/"):
            raise Falha_Sessao(f"the accessibility bus is not this session's own: {self.endereco}")
        pyatspi.Registry.registerEventListener(self._ouve, *self.EVENTOS)

    def encerra(self):
        pyatspi.Registry.deregisterEventListener(self._ouve, *self.EVENTOS)

    def _ouve(self, evento):
        try:
            fonte = evento.source
            self.eventos.append((evento.type, fonte.name, fonte.getRoleName(), fonte.getIndexInParent(),
                                 evento.detail1))
            if fonte.getRoleName() == "notification" and evento.type == "object:state-changed:showing" \
                    and evento.detail1 == 1:
                self.anuncios.append((evento.type, fonte.name))
            if evento.type == "object:property-change:accessible-description":
                # The event carries the new text: by the time it is read here the frame may be gone.
                descricao = evento.any_data if isinstance(evento.any_data, str) else fonte.description
                self.descricoes.append((fonte.name, fonte.getIndexInParent(), descricao))
        except Exception:  # the source may be gone by now
            pass

    def bombeia(self):
        contexto = GLib.MainContext.default()
        while contexto.pending():
            contexto.iteration(False)

    def espera(self, condicao, descricao, limite=20.0):
        def olha():
            self.bombeia()
            try:
                return condicao()
            except (GLib.Error, LookupError, IndexError):  # a tree being built or torn down
                return None
        return self.sessao.espera(olha, descricao, limite, intervalo=0.05)

    def aplicativos(self):
        """What the desktop shows, for a failure's message."""
        desktop = pyatspi.Registry.getDesktop(0)
        try:
            return [(app.name, [(f.getRoleName(), f.name) for f in filhos(app)])
                    for app in filhos(desktop) if app is not None]
        except Exception as erro:
            return repr(erro)

    def janela(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in (desktop.getChildAtIndex(i) for i in range(desktop.childCount)):
            if app is None or app.name != ID_APLICATIVO:
                continue
            for janela in filhos(app):
                if janela.getRoleName() == "frame" and janela.name == "Varnelo":
                    return janela
        return None


def filhos(acessivel):
    return [acessivel.getChildAtIndex(i) for i in range(acessivel.childCount)]


def tem(acessivel, estado):
    return acessivel.getState().contains(estado)


def acoes(acessivel):
    try:
        acao = acessivel.queryAction()
    except NotImplementedError:
        return []
    return [acao.getName(i) for i in range(acao.nActions)]


def pressiona(acessivel):
    """The press action, as a screen reader asks for it; returns once the bridge answered."""
    nomes = acoes(acessivel)
    if "Press" not in nomes:
        raise AssertionError(f"{acessivel.name!r} offers no press action, only {nomes}")
    if not acessivel.queryAction().doAction(nomes.index("Press")):
        raise AssertionError(f"the press of {acessivel.name!r} was refused")


def cenario(teste):
    """Runs the test in a session of its own (X server, program folder, bridge listener), so
    that a first failure hides none of the others."""
    def executa(self):
        with Sessao(EXECUTAVEL, CAPTURAS, "acessibilidade_" + teste.__name__.removeprefix("test_"),
                    prazo=90.0) as s:
            ponte = Ponte(s)
            try:
                teste(self, s, ponte, Janela_Lida(self, s, ponte))
            finally:
                ponte.encerra()
    executa.__name__ = teste.__name__
    return executa


class Janela_Lida:
    """The main window as the bridge shows it once the program is up, its parts by name."""

    def __init__(self, caso, s, ponte):
        s.cria_loja(paginas={("M", 3): {2: ("Marta", "333")}, ("C", 1): {0: ("Carla", "1")}})
        # Qt's bridge says why it could not reach the bus only in its debug messages; the
        # program's output is shown on a failure.
        s.inicia(ambiente={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_LOGGING_RULES": "qt.accessibility.atspi=true"})
        s.espera_principal()
        try:
            self.janela = janela = ponte.espera(ponte.janela, "the main window on the bridge")
        except Falha_Sessao as falha:
            raise Falha_Sessao(f"{falha}; the desktop shows {ponte.aplicativos()} (bus {ponte.endereco})") from None
        partes = lambda: {(f.getRoleName(), f.name): f for f in filhos(janela)}  # noqa: E731
        self.barra = ponte.espera(lambda: partes().get(("panel", "Selecione a letra:")), "the letter bar by name")
        caso.assertEqual([letra.name for letra in filhos(self.barra)], [c for c in LETRAS_BARRA])
        self.letras = dict(zip(LETRAS_BARRA, filhos(self.barra)))
        self.pagina = ponte.espera(lambda: next((f for f in filhos(janela) if f.name == "Letra A, página 1"), None),
                                   "the page named Letra A, página 1")
        self.comandos = {f.name: f for f in filhos(janela) if f.getRoleName() == "push button"}
        caso.assertEqual(sorted(self.comandos), sorted(["Pesquisar", "Salvar", "Excluir", "Sobre", "Sair"]))
        itens = {f.getIndexInParent(): f for f in filhos(self.pagina)}
        self.linhas = [itens[4 * posicao] for posicao in range(5)]
        self.setas = {glifo: f for f in filhos(self.pagina) for glifo, nome in SETAS.items() if f.name == nome}
        caso.assertEqual(sorted(self.setas), sorted(SETAS), "an arrow not read by what it does")
        self.rotulos = [f.name for f in filhos(self.pagina) if f.getRoleName() == "label"]
        self.numero = filhos(self.pagina)[[f.name for f in filhos(self.pagina)].index("Página:") + 1]
        self.anuncio = next(f for f in filhos(janela) if f.getRoleName() == "notification")

    def atual(self):
        return [nome for nome, letra in self.letras.items() if tem(letra, pyatspi.STATE_CHECKED)]


class Acessibilidade(unittest.TestCase):

    @cenario
    def test_leitura(self, s, ponte, j):
        # Every part reads by name and role; rows read as what they hold.
        ponte.espera(lambda: j.atual() == ["A"], "A as the current letter")
        self.assertEqual([(l.getRoleName(), l.name) for l in j.linhas], [("push button", "Linha vazia")] * 5)
        self.assertIn("Total: 10 páginas", j.rotulos)
        self.assertFalse(acoes(j.setas["<<"]), "'<<' offers its press on page 1")
        self.assertEqual(acoes(j.setas[">"]), ["Press"])
        # The current letter is checked and selected, and each letter says its place in the bar.
        self.assertTrue(tem(j.letras["A"], pyatspi.STATE_SELECTED))
        self.assertFalse(tem(j.letras["M"], pyatspi.STATE_SELECTED))
        self.assertEqual(j.letras["A"].description, "1 de 25, selecionada")
        self.assertEqual(j.letras["M"].description, "12 de 25")
        # A row says its place in the page and the keys that open it; the arrows no tooltip.
        self.assertEqual([l.description for l in j.linhas], [f"{n} de 5. {DICA_LINHA}" for n in range(1, 6)])
        self.assertEqual({glifo: seta.description for glifo, seta in j.setas.items()}, dict.fromkeys(SETAS, ""))
        # Every text in the page is a caption of its row or of the page: entering the page,
        # a screen reader reads the page's name and the row, not a jumble of loose texts.
        for rotulo in filhos(j.pagina):
            if rotulo.getRoleName() != "label":
                continue
            alvos = [r.getTarget(0) for r in rotulo.getRelationSet()
                     if r.getRelationType() == pyatspi.RELATION_LABEL_FOR]
            self.assertTrue(alvos, f"{rotulo.name!r} (index {rotulo.getIndexInParent()}) is a loose text in the page, "
                                   f"relations {[r.getRelationType() for r in rotulo.getRelationSet()]}")
            self.assertIn(alvos[0].name, ["Letra A, página 1", "Linha vazia"])

    @cenario
    def test_letra_e_seta(self, s, ponte, j):
        # A letter pressed through the bridge: the page and the current letter follow, and
        # both are announced.
        del ponte.eventos[:]
        pressiona(j.letras["C"])
        ponte.espera(lambda: j.pagina.name == "Letra C, página 1", "the page renamed Letra C, página 1")
        ponte.espera(lambda: j.atual() == ["C"], "C as the current letter")
        ponte.espera(lambda: any(e[0] == "object:property-change:accessible-name" and e[1] == "Letra C, página 1"
                                 for e in ponte.eventos), "the new page name announced")
        ponte.espera(lambda: any(e[0] == "object:state-changed:checked" and e[1] == "C" and e[4] == 1
                                 for e in ponte.eventos), "C announced as checked")
        ponte.espera(lambda: "Carla" in [f.name for f in filhos(j.pagina)], "Carla read in row 0")
        ponte.espera(lambda: j.linhas[0].name == "Nome: Carla, Fone: 1", "row 0 read as what it holds")
        ponte.espera(lambda: ("object:state-changed:showing", "Letra C, página 1") in ponte.anuncios,
                     "letter C, page 1 announced")

        # An arrow: page 2, told as the page number's new name and announced.
        del ponte.eventos[:]
        pressiona(j.setas[">"])
        ponte.espera(lambda: j.numero.name == "2", "page number 2")
        ponte.espera(lambda: j.pagina.name == "Letra C, página 2", "the page renamed Letra C, página 2")
        ponte.espera(lambda: any(e[0] == "object:property-change:accessible-name" and e[1] == "2"
                                 for e in ponte.eventos), "the page number announced")
        ponte.espera(lambda: acoes(j.setas["<<"]) == ["Press"], "'<<' pressable on page 2")
        ponte.espera(lambda: ("object:state-changed:showing", "Letra C, página 2") in ponte.anuncios,
                     "letter C, page 2 announced")

    @cenario
    def test_sobre_e_painel(self, s, ponte, j):
        # "Sobre" opens a box with a loop of its own: the bridge has its answer before that.
        pressiona(j.comandos["Sobre"])
        caixa = s.espera_caixa("the About box")
        s.tecla("Return")
        s.espera_sem_caixa(caixa)
        s._foca(s.principal)  # no window manager gives it back

        # A row: its panel opens with the two boxes named; the letters can no longer be pressed.
        pressiona(j.linhas[3])
        ponte.espera(lambda: acoes(j.comandos["Salvar"]) == ["Press"], "Salvar pressable while editing")
        self.assertEqual(acoes(j.letras["A"]), [], "a letter offers its press while an entry is edited")

        def painel_aberto():
            return next((f for f in filhos(j.pagina) if f.getRoleName() == "panel" and tem(f, pyatspi.STATE_SHOWING)),
                        None)
        painel = ponte.espera(painel_aberto, "the open panel of row 3")
        caixas = [(f.getRoleName(), f.name) for f in filhos(painel) if f.getRoleName() == "text"]
        self.assertEqual(caixas, [("text", "Nome"), ("text", "Fone")])
        # Opening a row puts the focus in its name box.
        ponte.espera(lambda: tem(filhos(painel)[[f.name for f in filhos(painel)].index("Nome")],
                                 pyatspi.STATE_FOCUSED), "the focus in the name box")
        voltar = next(f for f in filhos(painel) if f.name == "Voltar...")
        pressiona(voltar)
        ponte.espera(lambda: acoes(j.comandos["Salvar"]) == [], "Salvar no longer pressable after Voltar")
        ponte.espera(lambda: painel_aberto() is None, "the panel closed")
        ponte.espera(lambda: tem(j.linhas[3], pyatspi.STATE_FOCUSED), "the focus back on row 3")

    @cenario
    def test_pesquisa(self, s, ponte, j):
        # A search hit: the row it frames is told as found, and again when the frame goes;
        # it takes the focus, and the hit is announced.
        del ponte.eventos[:]
        del ponte.descricoes[:]
        pressiona(j.comandos["Pesquisar"])
        pergunta = s.espera_caixa("the input box")
        s.digita("marta")
        s.tecla("Return")
        s.espera_sem_caixa(pergunta)
        s._foca(s.principal)  # no window manager gives it back
        ponte.espera(lambda: j.pagina.name == "Letra M, página 3" and j.numero.name == "3", "page 3 of M")
        # Read as the events come, not after them: the frame lasts two seconds only.
        achadas = ponte.espera(lambda: [e for e in ponte.descricoes if e[2].startswith("Encontrado")],
                               "a row described as found")
        self.assertEqual([(e[0], e[1]) for e in achadas], [("Nome: Marta, Fone: 333", 4 * 2)], "not row 2 framed")
        ponte.espera(lambda: ("object:state-changed:showing",
                              "Encontrado na letra M, página 3. Nome: Marta, Fone: 333") in ponte.anuncios,
                     "the hit announced")
        ponte.espera(lambda: tem(j.linhas[2], pyatspi.STATE_FOCUSED), "the focus on the row found")
        def sem_moldura():
            achada = next(i for i, e in enumerate(ponte.descricoes) if e[2].startswith("Encontrado"))
            return any(e[1] == 8 and e[2] == f"3 de 5. {DICA_LINHA}" for e in ponte.descricoes[achada:])
        ponte.espera(sem_moldura, "row 2 described as before once its frame goes")
        self.assertFalse(tem(j.linhas[2], pyatspi.STATE_SELECTED))
        self.assertEqual(j.linhas[2].description, f"3 de 5. {DICA_LINHA}")

    @cenario
    def test_teclado(self, s, ponte, j):
        # What a screen reader hears of the keyboard: the focused object after each Tab, by
        # name and role, through the focus events it listens to; the page keys announced.
        s._foca(s.principal)
        ponte.espera(lambda: tem(j.letras["A"], pyatspi.STATE_FOCUSED), "the focus on A at the start")
        esperados = ([("push button", "Linha vazia")] * 5 + [("push button", "Próxima página"),
                     ("push button", "Última página"),
                     ("push button", "Pesquisar"), ("push button", "Sobre"), ("push button", "Sair"),
                     ("push button", "A")])
        for papel, nome in esperados:
            del ponte.eventos[:]
            s.tecla("Tab")
            focado = ponte.espera(lambda: next((e for e in ponte.eventos if e[0] == "object:state-changed:focused"
                                                and e[4] == 1), None), f"the focus event after Tab, on {nome}")
            self.assertEqual((focado[2], focado[1]), (papel, nome))
        # A letter passed over with the arrows is not where Tab comes back to: the bar is
        # entered on the current letter, which is read as the selected one.
        s.tecla("Right", "Right", "Tab")
        ponte.espera(lambda: tem(j.linhas[0], pyatspi.STATE_FOCUSED), "the focus on row 0 after Right, Right, Tab")
        del ponte.eventos[:]
        s.tecla("shift+Tab")
        focado = ponte.espera(lambda: next((e for e in ponte.eventos if e[0] == "object:state-changed:focused"
                                            and e[4] == 1), None), "the focus event after Shift+Tab")
        self.assertEqual((focado[2], focado[1]), ("push button", "A"), "Tab back into the bar not on the current letter")
        self.assertEqual(j.letras["A"].description, "1 de 25, selecionada")
        del ponte.eventos[:]
        s.tecla("m")
        ponte.espera(lambda: ("object:state-changed:showing", "Letra M, página 1") in ponte.anuncios,
                     "letter M, page 1 announced")
        ponte.espera(lambda: tem(j.letras["M"], pyatspi.STATE_FOCUSED), "the focus along the bar to M")
        s.tecla("Next", "Next")
        ponte.espera(lambda: ("object:state-changed:showing", "Letra M, página 3") in ponte.anuncios,
                     "letter M, page 3 announced")
        ponte.espera(lambda: j.linhas[2].name == "Nome: Marta, Fone: 333", "row 2 read as Marta's")


    @cenario
    def test_desfazer(self, s, ponte, j):
        # Ctrl+Z after a delete: the entry is back, and a screen reader is told what came back.
        s._foca(s.principal)
        s.tecla("m", "Next", "Next")
        ponte.espera(lambda: j.linhas[2].name == "Nome: Marta, Fone: 333", "row 2 read as Marta's")
        pressiona(j.linhas[2])
        ponte.espera(lambda: acoes(j.comandos["Excluir"]) == ["Press"], "Excluir pressable while editing")
        pressiona(j.comandos["Excluir"])
        ponte.espera(lambda: j.linhas[2].name == "Linha vazia", "row 2 empty after the delete")
        del ponte.anuncios[:]
        s._foca(s.principal)
        s.tecla("ctrl+z")
        ponte.espera(lambda: ("object:state-changed:showing", "Desfeito: Marta (333) voltou para M, página 3")
                     in ponte.anuncios, "the undo announced")
        ponte.espera(lambda: j.linhas[2].name == "Nome: Marta, Fone: 333", "row 2 read as Marta's again")

    @cenario
    def test_localizar(self, s, ponte, j):
        # The Localizar box: its results are a list, which says how many there are, and each
        # text typed tells the count and the first match, which is selected.
        s._foca(s.principal)
        s.tecla("ctrl+l")
        caixa = s.espera_caixa("the Localizar box")
        s.digita("mar")

        def dialogo():
            app = j.janela.parent
            return next((f for f in filhos(app) if f.name == "Localizar"), None)
        janela = ponte.espera(dialogo, "the Localizar box on the bridge")

        def lista():
            return next((f for f in filhos(janela) if f.getRoleName() == "list"), None)
        achados = ponte.espera(lambda: (l := lista()) is not None and l.childCount == 1 and l, "one result listed")
        self.assertEqual(achados.name, "Encontrados")
        self.assertEqual(achados.description, "1 encontrado")
        item = achados.getChildAtIndex(0)
        self.assertEqual(item.name, "Marta — 333 (M, página 3)")
        self.assertTrue(tem(item, pyatspi.STATE_SELECTED))
        ponte.espera(lambda: ("object:state-changed:showing", "1 encontrado. Marta — 333 (M, página 3)")
                     in ponte.anuncios, "the count and the match announced")
        # The focus stays in the field while typing: a list entry that claimed it made Orca
        # leave the field and read the list and the match again at every key.
        focos = [e for e in ponte.eventos if e[0] == "object:state-changed:focused" and e[4] == 1]
        self.assertNotIn("list item", [e[2] for e in focos], f"a match took the focus while typing: {focos}")
        # Tab into the list: the match selected is read after the list itself.
        del ponte.eventos[:]
        s.tecla("Tab")

        def ultimo_foco():
            focos = [e for e in ponte.eventos if e[0] == "object:state-changed:focused" and e[4] == 1]
            return focos and focos[-1][2] == "list item" and focos[-1]
        foco = ponte.espera(ultimo_foco, "the focus told on the match after Tab into the list")
        self.assertEqual(foco[1], "Marta — 333 (M, página 3)")
        s.tecla("Return")
        s.espera_sem_caixa(caixa)
        s._foca(s.principal)  # no window manager gives it back
        ponte.espera(lambda: j.pagina.name == "Letra M, página 3", "page 3 of M after Return")
        ponte.espera(lambda: tem(j.linhas[2], pyatspi.STATE_FOCUSED), "the focus on Marta's row")

    @cenario
    def test_menu(self, s, ponte, j):
        # Shift+F10 opens the window's menu on its first entry, and Down goes on: each entry
        # with the focus is told, as a menu item (a menu taken for a window of ours was an
        # empty frame whose entries said nothing; one opened on no entry said nothing at all).
        s._foca(s.principal)
        del ponte.eventos[:]
        s.tecla("shift+F10")
        s.espera(lambda: next((j for j in s.janelas() if j.sobreposta), None), "the menu")
        ponte.espera(lambda: ("object:state-changed:focused", "Localizar...", "menu item")
                     in [e[:3] for e in ponte.eventos if e[4] == 1], "Localizar... focused as a menu item")
        s.tecla("Down")
        ponte.espera(lambda: ("object:state-changed:focused", "Importar contatos...", "menu item")
                     in [e[:3] for e in ponte.eventos if e[4] == 1], "Importar contatos... focused as a menu item")
        s.tecla("Escape")

def _termina(sinal, quadro):
    raise KeyboardInterrupt(f"signal {sinal}")


if __name__ == "__main__":
    analisador = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    analisador.add_argument("--varnelo", required=True, help="the built executable")
    analisador.add_argument("--capturas", required=True, help="where the screenshots go")
    opcoes, resto = analisador.parse_known_args()
    if pyatspi is None:
        print(f"SKIP: the accessibility scenario needs python3-pyatspi for {sys.executable} ({FALTA})")
        sys.exit(77)
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise SystemExit("no D-Bus session: run this under dbus-run-session")
    EXECUTAVEL = os.path.abspath(opcoes.varnelo)
    CAPTURAS = os.path.abspath(opcoes.capturas)
    signal.signal(signal.SIGTERM, _termina)
    unittest.main(argv=[sys.argv[0]] + resto, verbosity=2)
