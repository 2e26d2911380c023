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
    from gi.repository import GLib
except ImportError as erro:  # reported in main
    pyatspi, FALTA = None, erro

from sessao import Falha_Sessao, Sessao  # noqa: E402

EXECUTAVEL = None
CAPTURAS = None
# The application name the program gives itself (VARNELO_ID in CMakeLists.txt), which the bridge shows.
ID_APLICATIVO = "example.varnelo.Varnelo"
LETRAS_BARRA = "ABCDEFGHIJLMNOPQRSTUVXZWY"


class Ponte:
    """What the bridge shows of the one program on this session's accessibility bus, and
    the events it has announced so far."""

    EVENTOS = ("object:property-change:accessible-name", "object:property-change:accessible-description",
               "object:state-changed")

    def __init__(self, sessao):
        self.sessao = sessao
        self.eventos = []
        self.descricoes = []  # (name, index in parent, description) as each change came
        # The bus must be up before the program starts, or the program finds no bridge.
        pyatspi.Registry.getDesktop(0)
        pyatspi.Registry.registerEventListener(self._ouve, *self.EVENTOS)

    def encerra(self):
        pyatspi.Registry.deregisterEventListener(self._ouve, *self.EVENTOS)

    def _ouve(self, evento):
        try:
            fonte = evento.source
            self.eventos.append((evento.type, fonte.name, fonte.getRoleName(), fonte.getIndexInParent(),
                                 evento.detail1))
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


class Acessibilidade(unittest.TestCase):

    def test_acessibilidade(self):
        with Sessao(EXECUTAVEL, CAPTURAS, "acessibilidade", prazo=90.0) as s:
            ponte = Ponte(s)
            try:
                self.percorre(s, ponte)
            finally:
                ponte.encerra()

    def percorre(self, s, ponte):
        s.cria_loja(paginas={("M", 3): {2: ("Marta", "333")}, ("C", 1): {0: ("Carla", "1")}})
        s.inicia(ambiente={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        s.espera_principal()
        janela = ponte.espera(ponte.janela, "the main window on the bridge")
        partes = lambda: {(f.getRoleName(), f.name): f for f in filhos(janela)}  # noqa: E731
        barra = ponte.espera(lambda: partes().get(("panel", "Selecione a letra:")), "the letter bar by name")
        self.assertEqual([letra.name for letra in filhos(barra)], [c for c in LETRAS_BARRA])
        letras = dict(zip(LETRAS_BARRA, filhos(barra)))
        pagina = ponte.espera(lambda: next((f for f in filhos(janela) if f.name == "A:"), None),
                              "the page named after its letter, A:")
        comandos = {f.name: f for f in filhos(janela) if f.getRoleName() == "push button"}
        self.assertEqual(sorted(comandos), sorted(["Pesquisar", "Salvar", "Excluir", "Sobre", "Sair"]))

        def atual():
            return [nome for nome, letra in letras.items() if tem(letra, pyatspi.STATE_CHECKED)]
        ponte.espera(lambda: atual() == ["A"], "A as the current letter")

        def na_pagina():
            return {f.getIndexInParent(): f for f in filhos(pagina)}
        itens = na_pagina()
        linhas = [itens[4 * posicao] for posicao in range(5)]
        self.assertEqual([(l.getRoleName(), l.name) for l in linhas], [("push button", "Nome:")] * 5)
        setas = {f.name: f for f in filhos(pagina) if f.name in ("<<", "<", ">", ">>")}
        rotulos = [f.name for f in filhos(pagina) if f.getRoleName() == "label"]
        numero = filhos(pagina)[[f.name for f in filhos(pagina)].index("Página:") + 1]

        # A letter pressed through the bridge: the page and the current letter follow, and
        # both are announced.
        del ponte.eventos[:]
        pressiona(letras["C"])
        ponte.espera(lambda: pagina.name == "C:", "the page renamed C:")
        ponte.espera(lambda: atual() == ["C"], "C as the current letter")
        ponte.espera(lambda: any(e[0] == "object:property-change:accessible-name" and e[1] == "C:"
                                 for e in ponte.eventos), "the new page name announced")
        ponte.espera(lambda: any(e[0] == "object:state-changed:checked" and e[1] == "C" and e[4] == 1
                                 for e in ponte.eventos), "C announced as checked")
        ponte.espera(lambda: "Carla" in [f.name for f in filhos(pagina)], "Carla read in row 0")
        ponte.espera(lambda: any(e[0] == "object:property-change:accessible-name" and e[1] == "Carla"
                                 and e[3] == 1 for e in ponte.eventos), "row 0's new name announced")

        # An arrow: page 2, told as the page number's new name.
        self.assertFalse(acoes(setas["<<"]), "'<<' offers its press on page 1")
        del ponte.eventos[:]
        pressiona(setas[">"])
        ponte.espera(lambda: numero.name == "2", "page number 2")
        ponte.espera(lambda: any(e[0] == "object:property-change:accessible-name" and e[1] == "2"
                                 for e in ponte.eventos), "the page number announced")
        ponte.espera(lambda: acoes(setas["<<"]) == ["Press"], "'<<' pressable on page 2")
        self.assertIn("Total: 10 páginas", rotulos)

        # "Sobre" opens a box with a loop of its own: the bridge has its answer before that.
        pressiona(comandos["Sobre"])
        caixa = s.espera_caixa("the About box")
        s.tecla("Return")
        s.espera_sem_caixa(caixa)

        # A row: its panel opens with the two boxes named; the letters can no longer be pressed.
        pressiona(linhas[3])
        ponte.espera(lambda: acoes(comandos["Salvar"]) == ["Press"], "Salvar pressable while editing")
        self.assertEqual(acoes(letras["C"]), [], "a letter offers its press while an entry is edited")

        def painel_aberto():
            return next((f for f in filhos(pagina) if f.getRoleName() == "panel" and tem(f, pyatspi.STATE_SHOWING)),
                        None)
        painel = ponte.espera(painel_aberto, "the open panel of row 3")
        caixas = [(f.getRoleName(), f.name) for f in filhos(painel) if f.getRoleName() == "text"]
        self.assertEqual(caixas, [("text", "Nome"), ("text", "Fone")])
        voltar = next(f for f in filhos(painel) if f.name == "Voltar...")
        pressiona(voltar)
        ponte.espera(lambda: acoes(comandos["Salvar"]) == [], "Salvar no longer pressable after Voltar")
        ponte.espera(lambda: painel_aberto() is None, "the panel closed")

        # A search hit: the row it frames is told as found, and again when the frame goes.
        del ponte.eventos[:]
        pressiona(comandos["Pesquisar"])
        pergunta = s.espera_caixa("the input box")
        s.digita("marta")
        s.tecla("Return")
        s.espera_sem_caixa(pergunta)
        ponte.espera(lambda: pagina.name == "M:" and numero.name == "3", "page 3 of M")
        # Read as the events come, not after them: the frame lasts two seconds only.
        achadas = ponte.espera(lambda: [e for e in ponte.descricoes if e[2].startswith("Encontrado")],
                               "a row described as found")
        self.assertEqual([(e[0], e[1]) for e in achadas], [("Nome:", 4 * 2)], "not row 2 framed")
        ponte.espera(lambda: any(e[1] == 8 and e[2] == "Clique para editar..." for e in ponte.descricoes),
                     "row 2 described as before once its frame goes")
        self.assertFalse(tem(linhas[2], pyatspi.STATE_SELECTED))
        self.assertEqual(linhas[2].description, "Clique para editar...")
        ponte.espera(lambda: "Marta" in [f.name for f in filhos(pagina)], "Marta read on page 3 of M")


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
