"""Scenarios that use the built Varnelo as a person does, each in an X server of its own.

    python3 tst_x11.py --varnelo build/varnelo --capturas build/screenshots [Cenarios.test_...]

CTest runs one scenario per test (tests/x11/CMakeLists.txt). Screenshots land in the
--capturas folder; a failing scenario also leaves x11_falha-<scenario>.png there.
"""

import argparse
import functools
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from imagem import Imagem, iguais_fora_do_cursor  # noqa: E402
from leiaute import regiao_controle, regiao_linha  # noqa: E402
from sessao import (ALTURA_SPLASH, ALTURA_TELA, LARGURA_SPLASH, LARGURA_TELA, LETRAS,  # noqa: E402
                    Falha_Sessao, Sessao, bytes_pagina)

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

EXECUTAVEL = None
CAPTURAS = None
AREA = None

SETAS = ("<<", "<", ">", ">>")
COMANDOS = ("Pesquisar", "Salvar", "Excluir", "Sobre", "Sair")
VISUALIZACAO = {"Pesquisar": True, "Salvar": False, "Excluir": False, "Sobre": True, "Sair": True}
EDICAO = {"Pesquisar": False, "Salvar": True, "Excluir": True, "Sobre": True, "Sair": True}


def setas(pagina):
    return {"<<": pagina > 1, "<": pagina > 1, ">": pagina < 10, ">>": pagina < 10}


def cenario(prazo=60.0):
    """Runs the test with a fresh session (X server, program folder), killed at the end."""
    def decora(teste):
        @functools.wraps(teste)
        def executa(self):
            with Sessao(EXECUTAVEL, CAPTURAS, teste.__name__.removeprefix("test_"), prazo) as sessao:
                teste(self, sessao)
        return executa
    return decora


class Cenarios(unittest.TestCase):

    # -- helpers shared by the scenarios ---------------------------------------------------

    def inicia_janela(self, s, usuario=None):
        """Starts the program on the store that is there and waits for the main window."""
        s.inicia(usuario=usuario)
        s.espera_splash()
        s.espera_principal()
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})

    def inicia_ate_caixa(self, s):
        """Starts the program on a store it must refuse: a box titled "Varnelo" comes and
        neither the splash nor the main window ever shows; Return ends the program."""
        s.inicia()
        def olha():
            janelas = s.janelas()
            proibidas = [j for j in janelas if j.e_splash() or j.e_principal()]
            self.assertEqual(proibidas, [], "a window opened on a store that must be refused")
            if s.terminou():
                raise Falha_Sessao(f"the program ended (status {s.programa.returncode}) without a message")
            return next((j for j in janelas if j.e_caixa()), None)
        caixa = s.espera(olha, "the message box")
        s._foca(caixa)
        imagem = s.captura_estavel(janela=caixa)
        s.tecla("Return")
        def acabou():
            self.assertFalse([j for j in s.janelas() if j.e_splash() or j.e_principal()],
                             "a window opened after the message")
            return s.terminou()
        s.espera(acabou, "the program to end after the message")
        return s.espera_fim(), imagem

    def abre(self, s, posicao):
        """Opens a row for editing and waits until the window is in editing mode."""
        s.clica(f"linha:{posicao}")
        s.espera_habilitados({**EDICAO, **dict.fromkeys(SETAS, False)})

    def grava(self, s, letra, pagina, entradas):
        s.clica("Salvar")
        s.espera_arquivo(letra, pagina, bytes_pagina(pagina, entradas))
        s.espera_habilitados({**VISUALIZACAO, **setas(pagina)})

    def vai_para(self, s, letra, pagina):
        """Shows a page with the letter bar and the arrows, waiting for each step to show."""
        s.clica(f"letra:{letra}")
        s.espera_habilitados(setas(1))
        for atual in range(2, pagina + 1):
            antes = s.captura("indicador")
            s.clica(">")
            s.espera_diferente("indicador", antes, f"page {atual} of {letra}")
        s.espera_habilitados({**VISUALIZACAO, **setas(pagina)})

    def pagina_vista(self, s):
        """What identifies the page on screen: the rows, the frame's letter, the page number."""
        return s.captura_estavel("linhas", "legenda", "indicador")

    def espera_pagina(self, s, referencia, descricao):
        s.espera(lambda: self.pagina_vista(s) == referencia, descricao)

    # -- start-up --------------------------------------------------------------------------

    @cenario()
    def test_primeiro_inicio(self, s):
        s.inicia()
        splash = s.espera_splash()
        self.assertFalse([j for j in s.janelas() if j.e_principal()], "main window beside the splash")
        self.assertLessEqual(abs(splash.x - (LARGURA_TELA - splash.largura) / 2), 1, "splash not centred")
        self.assertLessEqual(abs(splash.y - (ALTURA_TELA - splash.altura) / 2), 1, "splash not centred")
        imagem = s.captura_estavel(janela=splash)
        s.guarda(imagem, "x11_splash.png")
        self.confere_splash(imagem)

        # Its second counts from its showing: from a moment before it mapped to one after the
        # main window did, at least that second passed, however slowly the looks came.
        principal = s.espera_principal()
        self.assertGreater(time.monotonic() - splash.ausente_em, 0.5, "the splash did not stay for about a second")
        self.assertFalse([j for j in s.janelas() if j.e_splash()], "the splash outlived the main window")
        self.assertLessEqual(abs(principal.x - (LARGURA_TELA - principal.largura) / 2), 1, "window not centred")
        self.assertLessEqual(abs(principal.y - (ALTURA_TELA - principal.altura) / 2), 1, "window not centred")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        s.guarda(s.captura_estavel(), "x11_janela_inicio.png")

        # Five free rows look alike.
        linhas = [s.captura(regiao_linha(posicao)) for posicao in range(5)]
        self.assertEqual(len(set(linhas)), 1, "page 1 of A does not show five free rows")

        # The store that the first start made, read byte for byte.
        self.assertEqual(sorted(os.listdir(s.pasta)), ["Dat", "varnelo"])
        self.assertEqual(sorted(os.listdir(os.path.join(s.pasta, "Dat"))), sorted([*LETRAS, ".varnelo-trava"]))
        for letra in LETRAS:
            pasta = os.path.join(s.pasta, "Dat", letra)
            self.assertEqual(sorted(os.listdir(pasta)), sorted(f"{p}.dat" for p in range(1, 11)), letra)
            for pagina in range(1, 11):
                self.assertEqual(s.le(letra, pagina), bytes_pagina(pagina), f"{letra}\\{pagina}.dat")
        self.assertEqual(s.le("Y", 1)[:14], bytes.fromhex("7B 20 50 E1 67 69 6E 61 20 31 20 7D 0D 0A"))

        # The next start finds the store and leaves it alone.
        s.para()
        retrato = s.retrato_pasta()
        self.inicia_janela(s)
        self.assertEqual(s.retrato_pasta(), retrato, "the second start changed the store")

    def confere_splash(self, imagem):
        """The splash shows its picture unscaled at the top left of its client area, with
        the version written over it where the version label lies and nowhere else."""
        figura = Imagem.de_arquivo(os.path.join(RAIZ, "resources", "splash.png"))
        borda_x, borda_y = (imagem.largura - LARGURA_SPLASH) // 2, (imagem.altura - ALTURA_SPLASH) // 2
        cliente = imagem.recorte(borda_x, borda_y, LARGURA_SPLASH, ALTURA_SPLASH)
        diferentes = cliente.pontos_diferentes(figura.recorte(0, 0, LARGURA_SPLASH, ALTURA_SPLASH))
        self.assertTrue(diferentes, "no version over the splash picture")
        x, y = 360 // 15, 1080 // 15  # lblVersao, in pixels of the client area
        fora = [p for p in diferentes if not (x - 2 <= p[0] <= x + 110 and y - 2 <= p[1] <= y + 16)]
        self.assertFalse(fora, f"the splash differs from its picture outside the version label: {fora[:10]}")

    @cenario()
    def test_paginas_faltando(self, s):
        # The message names the first missing page in the check order (all first pages, then
        # all second pages, ...). It is read as a picture: the box for two missing pages
        # must be the very box for the one that is named, and not the box for the other.
        casos = [
            ("B3_A4", ("B", 3), ("A", 4)),
            ("Y1_A2", ("Y", 1), ("A", 2)),
        ]
        for nome, nomeada, outra in casos:
            with self.subTest(nome):
                caixas = {}
                for faltando in ((nomeada,), (outra,), (nomeada, outra)):
                    s.cria_loja(sem=faltando)
                    retrato = s.retrato_pasta()
                    status, caixas[faltando] = self.inicia_ate_caixa(s)
                    self.assertNotEqual(status, 0, f"status with {faltando} missing")
                    self.assertEqual(s.retrato_pasta(), retrato, f"the store changed with {faltando} missing")
                    for letra, pagina in faltando:
                        self.assertFalse(os.path.exists(s.arquivo(letra, pagina)), "a missing page was made")
                if nome == "B3_A4":
                    s.guarda(caixas[(nomeada, outra)], "x11_pagina_faltando.png")
                self.assertNotEqual(caixas[(nomeada,)], caixas[(outra,)], "the message names no page")
                self.assertEqual(caixas[(nomeada, outra)], caixas[(nomeada,)],
                                 f"the message does not name {nomeada}")

    @cenario()
    def test_a1_faltando(self, s):
        # Dat is there but its first page is not: creation fails at its first folder, the
        # system's message is shown and nothing under Dat changes.
        s.cria_loja(paginas={("M", 2): {3: ("Mário", "123")}}, sem={("A", 1)})
        retrato = s.retrato_pasta()
        status, imagem = self.inicia_ate_caixa(s)
        self.assertNotEqual(status, 0)
        self.assertEqual(s.retrato_pasta(), retrato, "the store changed")
        s.guarda(imagem, "x11_falha_criacao.png")

    # -- letters and pages -----------------------------------------------------------------

    @cenario()
    def test_navegacao(self, s):
        s.cria_loja(paginas={**{("A", p): {0: (f"Ana {p}", f"{p}")} for p in range(1, 11)},
                             ("M", 1): {0: ("Marta", "1")}})
        self.inicia_janela(s)
        vistas = {1: self.pagina_vista(s)}
        for pagina in range(2, 11):
            s.clica(">")
            s.espera_diferente("indicador", vistas[pagina - 1][2], f"page {pagina}")
            vistas[pagina] = self.pagina_vista(s)
            s.espera_habilitados(setas(pagina))
        self.assertEqual(len(set(vistas.values())), 10, "two pages of A look alike")

        s.clica("<")
        self.espera_pagina(s, vistas[9], "page 9 after '<'")
        s.espera_habilitados(setas(9))
        s.clica("<<")
        self.espera_pagina(s, vistas[1], "page 1 after '<<'")
        s.espera_habilitados(setas(1))
        s.clica(">>")
        self.espera_pagina(s, vistas[10], "page 10 after '>>'")
        s.espera_habilitados(setas(10))

        # A letter shows its page 1; the arrows then page through that letter.
        s.clica("letra:M")
        s.espera_diferente("legenda", vistas[1][1], "the caption of M")
        vista_m = self.pagina_vista(s)
        self.assertNotEqual(vista_m[0], vistas[1][0], "M shows the rows of A")
        s.espera_habilitados(setas(1))
        s.clica(">")
        s.espera_habilitados(setas(2))
        s.espera_igual("indicador", vistas[2][2], "page 2 of M")
        self.assertNotEqual(s.captura_estavel("linhas"), vistas[2][0], "'>' on M showed a page of A")

        # The letter already shown reloads its page 1; any button acts.
        s.clica("letra:M", botao=3)
        self.espera_pagina(s, vista_m, "page 1 of M after a right press")
        s.clica("letra:A", botao=2)
        self.espera_pagina(s, vistas[1], "page 1 of A after a middle press")
        s.clica(">", botao=3)
        self.espera_pagina(s, vistas[2], "page 2 after a right press on '>'")

    # -- editing, saving, deleting ---------------------------------------------------------

    @cenario()
    def test_edicao(self, s):
        s.cria_loja()
        self.inicia_janela(s)
        livre = s.captura_estavel(regiao_linha(0))
        vazia = s.captura_estavel("linhas")
        legenda_a = s.captura("legenda")
        s.clica("letra:M")
        s.espera_diferente("legenda", legenda_a, "the caption of M")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})

        # Add: a free row, its panel on the window (slot 1), a name with accents.
        self.abre(s, 1)
        s.espera_diferente("linhas", vazia, "the edit panel of row 1")
        s.escreve_campo("nome:1", "Maria João")
        s.escreve_campo("fone:1", "(11) 3456-7890")
        s.guarda(s.captura_estavel(), "x11_painel_edicao.png")
        self.grava(s, "M", 1, {1: ("Maria João", "(11) 3456-7890")})
        self.assertIn(b"Nome1=Maria Jo\xe3o\r\n", s.le("M", 1))  # ã as one Windows-1252 byte
        linha_maria = s.espera_diferente(regiao_linha(1), livre, "the saved entry in row 1")
        for posicao in (0, 2, 3, 4):
            self.assertEqual(s.captura(regiao_linha(posicao)), livre, f"row {posicao} changed")

        # Change it.
        self.abre(s, 1)
        s.escreve_campo("nome:1", "mariana Sá")
        self.grava(s, "M", 1, {1: ("mariana Sá", "(11) 3456-7890")})
        linha_mariana = s.captura_estavel(regiao_linha(1))
        self.assertNotEqual(linha_mariana, linha_maria, "row 1 still shows the old name")
        self.assertNotEqual(linha_mariana, livre)

        # Cancel an edit: the file is not touched, the row shows what is stored, and saving
        # the row unchanged afterwards writes the stored values, not the cancelled ones.
        gravado = os.stat(s.arquivo("M", 1)).st_mtime_ns
        self.abre(s, 1)
        s.escreve_campo("nome:1", "Mudado")
        s.escreve_campo("fone:1", "000")
        s.clica("voltar:1")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        s.espera_igual(regiao_linha(1), linha_mariana, "row 1 as stored after the cancel")
        self.assertEqual(s.le("M", 1), bytes_pagina(1, {1: ("mariana Sá", "(11) 3456-7890")}))
        self.assertEqual(os.stat(s.arquivo("M", 1)).st_mtime_ns, gravado, "the cancel wrote the page")
        self.abre(s, 1)
        self.grava(s, "M", 1, {1: ("mariana Sá", "(11) 3456-7890")})

        # A second entry, in a panel inside the page view (slot 4), with an empty phone.
        self.abre(s, 4)
        s.escreve_campo("nome:4", "Marcos Antônio")
        self.grava(s, "M", 1, {1: ("mariana Sá", "(11) 3456-7890"), 4: ("Marcos Antônio", "")})
        linha_marcos = s.captura_estavel(regiao_linha(4))

        # Delete: typed changes are discarded, the slot is left free, the others stay.
        self.abre(s, 1)
        s.escreve_campo("nome:1", "Mais um")
        s.clica("Excluir")
        s.espera_arquivo("M", 1, bytes_pagina(1, {4: ("Marcos Antônio", "")}))
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        s.espera_igual(regiao_linha(1), livre, "row 1 free after the delete")
        self.assertEqual(s.captura(regiao_linha(4)), linha_marcos, "row 4 changed with the delete of row 1")

        self.abre(s, 4)
        s.clica("Excluir", botao=3)
        s.espera_arquivo("M", 1, bytes_pagina(1))
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        s.espera_igual("linhas", vazia, "the page free again")
        for letra in LETRAS:
            for pagina in range(1, 11):
                self.assertEqual(s.le(letra, pagina), bytes_pagina(pagina), f"{letra}\\{pagina}.dat")

    @cenario()
    def test_desfazer(self, s):
        # Ctrl+Z takes the window's saves back, the last first; one over a slot that another
        # writer changed since is refused with a box, and the page stays as that writer left it.
        mara, marcos = ("Mara", "111"), ("Marcos", "5")
        s.cria_loja(paginas={("M", 1): {0: mara}})
        self.inicia_janela(s)
        self.vai_para(s, "M", 1)
        self.abre(s, 1)
        s.escreve_campo("nome:1", "Marcos")
        s.escreve_campo("fone:1", "5")
        self.grava(s, "M", 1, {0: mara, 1: marcos})
        self.abre(s, 0)
        s.clica("Excluir")
        s.espera_arquivo("M", 1, bytes_pagina(1, {1: marcos}))
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        s.tecla("ctrl+z")
        s.espera_arquivo("M", 1, bytes_pagina(1, {0: mara, 1: marcos}))
        s.tecla("ctrl+z")
        s.espera_arquivo("M", 1, bytes_pagina(1, {0: mara}))
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})

        self.abre(s, 2)
        s.escreve_campo("nome:2", "Mia")
        self.grava(s, "M", 1, {0: mara, 2: ("Mia", "")})
        outro = bytes_pagina(1, {0: mara, 2: ("Mia Souza", "")})
        with open(s.arquivo("M", 1), "wb") as arquivo:
            arquivo.write(outro)
        s.tecla("ctrl+z")
        caixa = s.espera_caixa("the refused undo")
        s.guarda(s.captura_estavel(janela=caixa), "x11_desfazer_recusado.png")
        s.tecla("Return")
        s.espera_sem_caixa(caixa)
        self.assertEqual(s.le("M", 1), outro, "a refused undo wrote the page")

    @cenario()
    def test_gravacao_recusada(self, s):
        s.cria_loja()
        self.inicia_janela(s)
        self.abre(s, 0)
        caixas = set()
        # On letter A: another letter, an empty name, a leading space, a digit, an accented
        # initial of another letter, a letter with no decomposition.
        for nome in ("Bruno", "", " Ana", "1Ana", "Érica", "Øyvind"):
            with self.subTest(nome=nome):
                s.escreve_campo("nome:0", nome)
                s.escreve_campo("fone:0", "555")
                painel = s.captura_estavel(regiao_controle("painel:0"))
                s.clica("Salvar")
                caixa = s.espera_caixa("the refusal")
                caixas.add(s.captura_estavel(janela=caixa))
                s.tecla("Return")
                s.espera_sem_caixa(caixa)
                s.espera_habilitados({**EDICAO, **dict.fromkeys(SETAS, False)})
                s.espera(lambda: iguais_fora_do_cursor(s.captura(regiao_controle("painel:0")), painel),
                         "the panel as it was before the refusal")
                self.assertEqual(s.le("A", 1), bytes_pagina(1), "a refused save wrote the page")
        self.assertEqual(len(caixas), 1, "the refusals do not all show the same message")
        s.guarda(caixas.pop(), "x11_gravacao_recusada.png")
        # Corrected, in lower case: saved as typed.
        s.escreve_campo("nome:0", "ana")
        self.grava(s, "A", 1, {0: ("ana", "555")})

    @cenario()
    def test_inicial_acentuada(self, s):
        # "Érica" is saved on E, without its accent deciding anything else, and a search for
        # "érica" from another letter finds it; "erica" does not.
        s.cria_loja(paginas={("C", 2): {0: ("Carla", "1")}})
        self.inicia_janela(s)
        self.vai_para(s, "E", 1)
        self.abre(s, 3)
        s.escreve_campo("nome:3", "Érica")
        s.escreve_campo("fone:3", "4321")
        self.grava(s, "E", 1, {3: ("Érica", "4321")})
        self.vai_para(s, "C", 2)
        antes = self.pagina_vista(s)
        for digitado, acha in (("erica", False), ("érica", True)):
            s.clica("Pesquisar")
            pergunta = s.espera_caixa("the input box")
            s.digita(digitado)
            s.tecla("Return")
            if acha:
                s.espera(lambda: self.moldura(s, 3), "Érica's row framed", limite=10, intervalo=0)
                s.espera_sem_caixa(pergunta)
                self.assertFalse([j for j in s.janelas() if j.e_caixa()], "a box is open after a hit")
            else:
                aviso = s.espera_caixa("the not-found message", exceto={pergunta.id})
                s.tecla("Return")
                s.espera_sem_caixa(aviso)
                self.espera_pagina(s, antes, "letter C, page 2 again after the miss")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        s.espera(lambda: not self.moldura(s, 3), "the frame to go", limite=10)
        achado = self.pagina_vista(s)
        self.vai_para(s, "E", 1)
        self.assertEqual(self.pagina_vista(s), achado, "the hit did not show page 1 of E")

    # -- search ----------------------------------------------------------------------------

    @cenario()
    def test_pesquisa(self, s):
        s.cria_loja(paginas={("M", 7): {2: ("Marta Souza", "3210-9876")}, ("C", 4): {0: ("Carla", "1")}})
        self.inicia_janela(s)
        self.vai_para(s, "C", 4)
        antes = self.pagina_vista(s)

        # A hit on another letter: page 7 of M, its row 2 framed for at most two seconds.
        s.clica("Pesquisar")
        pergunta = s.espera_caixa("the input box")
        s.digita("marta souza")
        s.tecla("Return")
        moldura = s.espera(lambda: self.moldura(s, 2), "the found row framed", limite=10, intervalo=0)
        visto = time.monotonic()
        s.guarda(moldura, "x11_pesquisa_achada.png")
        self.assertFalse([j for j in s.janelas() if j.e_caixa()], "a box is open after a hit")
        # From a moment the frame was already there to the start of the last look that still saw
        # it: never longer than the frame stayed, however slowly the looks came.
        ultimo_com = [visto]
        def sem_moldura():
            inicio = time.monotonic()
            if self.moldura(s, 2):
                ultimo_com[0] = inicio
                return False
            return True
        s.espera(sem_moldura, "the frame to go", limite=20)
        self.assertLess(ultimo_com[0] - visto, 3.0, "the frame stayed longer than two seconds")
        s.espera_habilitados({**VISUALIZACAO, **setas(7)})
        achado = self.pagina_vista(s)
        self.assertNotEqual(achado, antes)
        self.assertNotIn(pergunta.id, [j.id for j in s.janelas()], "the input box outlived the search")
        self.vai_para(s, "M", 7)
        self.assertEqual(self.pagina_vista(s), achado, "the search did not show page 7 of M")

        # A miss: the message, then back where the search began.
        self.vai_para(s, "C", 4)
        self.assertEqual(self.pagina_vista(s), antes)
        s.clica("Pesquisar")
        pergunta = s.espera_caixa("the input box")
        s.digita("Marta Silva")
        s.tecla("Return")
        aviso = s.espera_caixa("the not-found message", exceto={pergunta.id})
        # Behind the message the window is still busy: every command and arrow greyed.
        s.espera_habilitados(dict.fromkeys(COMANDOS + SETAS, False))
        self.guarda_com_caixa(s, aviso, "x11_pesquisa_nao_encontrada.png")
        s.tecla("Return")
        s.espera_sem_caixa(aviso)
        self.espera_pagina(s, antes, "letter C, page 4 again after the miss")
        s.espera_habilitados({**VISUALIZACAO, **setas(4)})

        # Cancel: no message, the window as it was.
        s.clica("Pesquisar")
        pergunta = s.espera_caixa("the input box")
        s.tecla("Escape")
        s.espera_sem_caixa(pergunta)
        s.espera_habilitados({**VISUALIZACAO, **setas(4)})
        self.assertFalse([j for j in s.janelas() if j.e_caixa()], "a message after Cancel")
        self.assertEqual(self.pagina_vista(s), antes)
        for letra in LETRAS:  # the search never writes
            for pagina in range(1, 11):
                self.assertEqual(s.le(letra, pagina), bytes_pagina(pagina, {
                    ("M", 7): {2: ("Marta Souza", "3210-9876")}, ("C", 4): {0: ("Carla", "1")}
                }.get((letra, pagina))))

    @cenario(prazo=90.0)
    def test_menu_e_localizar(self, s):
        # The window's menu opens on the background's right button, with Shift+F10 and with the
        # Menu key, as a popup of its own; the window's layout does not change. "Localizar..."
        # from it finds Marta by part of her surname without its accent and shows her page
        # with her row framed; F3 then goes to the next match, on another letter.
        s.cria_loja(paginas={("M", 7): {2: ("Marta Sousa", "3210-9876")}, ("S", 2): {0: ("Sílvio Sousa", "1")}})
        self.inicia_janela(s)
        inicio = self.pagina_vista(s)

        def popup():
            return next((j for j in s.janelas() if j.sobreposta and j.largura > 60 and j.altura > 40), None)

        for abre in ("direito", "shift+F10", "Menu"):
            if abre == "direito":
                s.clica("fundo:forma", botao=3)
            else:
                s._foca(s.principal)
                s.tecla(abre)
            menu = s.espera(popup, f"the menu opened by {abre}")
            s.guarda(s.captura_tela().recorte(s.principal.x, s.principal.y, s.principal.largura + menu.largura,
                                               s.principal.altura + menu.altura), "x11_menu.png")
            s.tecla("Escape")
            s.espera(lambda: popup() is None, f"the menu opened by {abre} to close")
            self.assertEqual(self.pagina_vista(s), inicio)

        # Localizar, from the menu by the keyboard: its first entry.
        s._foca(s.principal)
        s.tecla("Menu")
        s.espera(popup, "the menu")
        s.tecla("Return")
        caixa = s.espera_caixa("the Localizar box")
        s.digita("SOUS")
        s.tecla("Return")
        s.espera_sem_caixa(caixa)
        self.assertIsNotNone(s.espera(lambda: self.moldura(s, 2), "Marta's row framed", limite=10, intervalo=0))
        s.espera(lambda: not self.moldura(s, 2), "the frame to go", limite=20)
        achada = self.pagina_vista(s)
        self.vai_para(s, "M", 7)
        self.assertEqual(self.pagina_vista(s), achada, "Localizar did not show page 7 of M")

        # F3: the next one, Sílvio on page 2 of S, row 0.
        s._foca(s.principal)
        s.tecla("F3")
        self.assertIsNotNone(s.espera(lambda: self.moldura(s, 0), "Sílvio's row framed", limite=10, intervalo=0))
        s.espera(lambda: not self.moldura(s, 0), "the frame to go", limite=20)
        achada = self.pagina_vista(s)
        self.vai_para(s, "S", 2)
        self.assertEqual(self.pagina_vista(s), achada, "F3 did not show page 2 of S")

    def guarda_com_caixa(self, s, caixa, nome):
        """A screenshot of the main window and a box over or beside it."""
        janela = s.principal
        x0, y0 = min(janela.x, caixa.x) - 4, min(janela.y, caixa.y) - 4
        x1 = max(janela.x + janela.largura, caixa.x + caixa.largura) + 4
        y1 = max(janela.y + janela.altura, caixa.y + caixa.altura) + 4
        s.guarda(s.captura_tela().recorte(x0, y0, x1 - x0, y1 - y0), nome)

    def moldura(self, s, posicao):
        """The window's picture when row posicao shows a frame: dark lines along its top and
        bottom edges, where a row without a frame is white."""
        janela = s.captura()
        x, y, largura, altura = regiao_controle(f"linha:{posicao}", margem=0)
        def linha_escura(yy):
            escuros = sum(1 for xx in range(x + 4, x + largura - 4) if max(janela.pixel(xx, yy)) < 100)
            return escuros > 0.9 * (largura - 8)
        topo = any(linha_escura(yy) for yy in range(y - 2, y + 3))
        base = any(linha_escura(yy) for yy in range(y + altura - 3, y + altura + 2))
        return janela if topo and base else None

    # -- the keyboard ---------------------------------------------------------------------

    @cenario(prazo=90.0)
    def test_teclado(self, s):
        # Keys typed where no panel is open reach no box: the box that had the focus is hidden,
        # and nothing it would take is saved. (Letters would pick a letter, Space and Return
        # press the focused row: those are commands, and test_so_teclado has them.)
        if not AREA:
            self.fail("no clipboard helper given (--area)")
        mara, mauro = ("Mara", "111"), ("Mauro", "222")
        s.cria_loja(paginas={("M", 1): {0: mara, 1: mauro}})
        self.inicia_janela(s)
        legenda_a = s.captura("legenda")
        s.clica("letra:M")
        s.espera_diferente("legenda", legenda_a, "the caption of M")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})

        self.abre(s, 0)
        s.clica("fone:0")
        s.clica("voltar:0")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        s.digita("9#-")
        self.abre(s, 1)
        s.escreve_campo("nome:1", "Marcos")
        esperado = {0: mara, 1: ("Marcos", "222")}
        self.grava(s, "M", 1, esperado)

        # The name box of row 1 had the focus when the save closed its panel.
        s.digita("99")
        self.abre(s, 0)
        s.clica("Salvar")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        self.assertEqual(s.le("M", 1), bytes_pagina(1, esperado), "keys typed after a save were saved")

        # A paste of a line break and a made-up line into a hidden box of slot 4.
        s.area_transferencia(AREA, "9\r\nNome0=INJECTED")
        self.abre(s, 4)
        s.clica("fone:4")
        s.clica("voltar:4")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        s.tecla("ctrl+v")
        self.abre(s, 1)
        s.escreve_campo("fone:1", "333")
        esperado[1] = ("Marcos", "333")
        self.grava(s, "M", 1, esperado)
        self.assertEqual(s.le("M", 1).count(b"\r\n"), 11)

        # The same paste into the open panel's box does arrive, and the save refuses it.
        self.abre(s, 1)
        s.clica("fone:1")
        s.tecla("ctrl+a", "ctrl+v")
        s.clica("Salvar")
        caixa = s.espera_caixa("the refusal of a line break")
        s.tecla("Return")
        s.espera_sem_caixa(caixa)
        s.clica("voltar:1")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        self.assertEqual(s.le("M", 1), bytes_pagina(1, esperado))

    @cenario(prazo=120.0)
    def test_so_teclado(self, s):
        # A whole session with the keyboard alone, under a window manager: a letter by its
        # key, two pages down, Tab to a row, open it, type, save with Return, find the entry
        # with Ctrl+F, cancel an edit with Escape, delete it by Tab and Space, leave with Alt+F4.
        s.inicia_gerenciador()
        s.cria_loja(paginas={("M", 3): {0: ("Mara", "111")}})
        self.inicia_janela(s)
        s._foca(s.principal)
        s.estaciona()
        status = s.captura_estavel(regiao_controle("status"))
        legenda_a = s.captura("legenda")
        s.tecla("m")
        s.espera_diferente("legenda", legenda_a, "the caption of M")
        for pagina in (2, 3):
            antes = s.captura("indicador")
            s.tecla("Next")
            s.espera_diferente("indicador", antes, f"page {pagina} of M")
        s.espera_habilitados({**VISUALIZACAO, **setas(3)})

        # The focus was on the letter bar (on A, then on M): Tab reaches row 0, then row 1.
        s.tecla("Tab", "Tab", "space")
        s.espera_habilitados({**EDICAO, **dict.fromkeys(SETAS, False)})
        s.digita("Marina Lopes")
        s.tecla("Tab")
        s.digita("4455-6677")
        s.tecla("Return")
        esperado = {0: ("Mara", "111"), 1: ("Marina Lopes", "4455-6677")}
        s.espera_arquivo("M", 3, bytes_pagina(3, esperado))
        s.espera_habilitados({**VISUALIZACAO, **setas(3)})
        s.espera_igual(regiao_controle("status"), status, "the status line at rest")

        # Keys typed with no panel open change no entry (the focus is on row 1 again).
        s.digita("9#-")
        s.tecla("BackSpace", "Delete")
        s.espera_habilitados({**VISUALIZACAO, **setas(3)})

        # From another letter, Ctrl+F finds the entry: page 3 of M with row 1 framed.
        s.tecla("a")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        s.tecla("ctrl+f")
        pergunta = s.espera_caixa("the input box")
        s.digita("marina lopes")
        s.tecla("Return")
        s.espera(lambda: self.moldura(s, 1), "row 1 framed after the hit", limite=10, intervalo=0)
        s.espera_sem_caixa(pergunta)
        s.espera_habilitados({**VISUALIZACAO, **setas(3)})
        s._foca(s.principal)

        # The found row has the focus: Return opens it, Escape puts back what was typed.
        s.tecla("Return")
        s.espera_habilitados({**EDICAO, **dict.fromkeys(SETAS, False)})
        s.digita(" XYZ")
        s.tecla("Escape")
        s.espera_habilitados({**VISUALIZACAO, **setas(3)})
        self.assertEqual(s.le("M", 3), bytes_pagina(3, esperado))

        # Delete by the keyboard alone: open the row again, Tab from the name on past the
        # phone, "Voltar..." and "Salvar" to "Excluir", and press it with Space.
        s.tecla("space")
        s.espera_habilitados({**EDICAO, **dict.fromkeys(SETAS, False)})
        s.digita("XYZ")
        s.tecla("Tab", "Tab", "Tab", "Tab", "space")
        del esperado[1]
        s.espera_arquivo("M", 3, bytes_pagina(3, esperado))
        s.espera_habilitados({**VISUALIZACAO, **setas(3)})

        s.tecla("alt+F4")
        self.assertEqual(s.espera_fim(), 0)
        for letra in LETRAS:
            for pagina in range(1, 11):
                self.assertEqual(s.le(letra, pagina), bytes_pagina(pagina, esperado if (letra, pagina) == ("M", 3)
                                                                   else None))

    @cenario(prazo=120.0)
    def test_gerenciador_de_janelas(self, s):
        # Under a window manager: a click whose press and release come at once (a touchpad's
        # tap) on each background leaves the window where it is, also once the pointer moves
        # on with no button held; a drag moves it by exactly the pointer's travel.
        if not AREA:
            self.fail("no clipboard helper given (--area)")
        s.inicia_gerenciador()
        s.cria_loja()
        self.inicia_janela(s)
        for fundo in ("fundo:forma", "fundo:fra1", "fundo:fra2"):
            antes = (s.principal.x, s.principal.y)
            x, y = s.ponto(fundo)
            s._x("xdotool", "mousemove", str(x), str(y), "click", "1")
            for passo in range(1, 6):
                s.move_ponteiro(x + 25 * passo, y + 15 * passo)
                time.sleep(0.05)
            time.sleep(0.3)
            janela = s.atualiza_principal()
            self.assertEqual((janela.x, janela.y), antes, f"a tap on {fundo} moved the window")
        s.estaciona()
        self.confere_arrastes(s, [("fundo:forma", 1, 40, 30), ("fundo:fra1", 1, -55, 20),
                                  ("fundo:fra2", 1, 35, -45)])

        # A paste of 20,000 characters searched: the not-found box fits on the screen and its
        # OK button takes a click.
        texto = "M" + "".join("abcdefghij"[i % 10] for i in range(19998)) + "Z"
        s.area_transferencia(AREA, texto)
        s.clica("Pesquisar")
        pergunta = s.espera_caixa("the input box")
        s.tecla("ctrl+v", "Return")
        aviso = s.espera_caixa("the not-found message", exceto={pergunta.id})
        s.espera(lambda: next((j for j in s.janelas() if j.id == aviso.id), None) is not None, "the box")
        aviso = next(j for j in s.janelas() if j.id == aviso.id)
        self.guarda_com_caixa(s, aviso, "x11_aviso_longo.png")
        self.assertGreaterEqual(aviso.x, 0)
        self.assertGreaterEqual(aviso.y, 0)
        self.assertLessEqual(aviso.x + aviso.largura, LARGURA_TELA, f"{aviso} wider than the screen")
        self.assertLessEqual(aviso.y + aviso.altura, ALTURA_TELA, f"{aviso} taller than the screen")
        # The box's only button, at its bottom right.
        s.move_ponteiro(aviso.x + aviso.largura - 50, aviso.y + aviso.altura - 25)
        s._x("xdotool", "click", "1")
        s.espera_sem_caixa(aviso)
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})

    @cenario(prazo=120.0)
    def test_arraste_brusco(self, s):
        # Under openbox, a drag whose press, motion and release reach the program together (one
        # xdotool command, a quick flick) and a drag with a single motion each move the window by
        # the pointer's travel; afterwards the window does not follow a pointer with no button held.
        s.inicia_gerenciador()
        s.cria_loja()
        self.inicia_janela(s)
        arrastes = [("fundo:forma", 40, 30, True), ("fundo:fra1", -55, 20, True), ("fundo:fra2", 35, -45, True),
                    ("fundo:forma", 30, 25, False), ("fundo:fra2", -40, 15, False)]
        for fundo, dx, dy, junto in arrastes:
            janela = s.atualiza_principal()
            esperado = (janela.x + dx, janela.y + dy)
            x, y = s.ponto(fundo)
            if junto:
                s._x("xdotool", "mousemove", str(x), str(y), "mousedown", "1", "mousemove", str(x + dx),
                     str(y + dy), "mouseup", "1")
            else:
                s.move_ponteiro(x, y)
                s._x("xdotool", "mousedown", "1")
                time.sleep(0.2)
                s.move_ponteiro(x + dx, y + dy)
                time.sleep(0.2)
                s._x("xdotool", "mouseup", "1")
            como = "in one command" if junto else "with one motion"
            def no_lugar():
                janela = s.atualiza_principal()
                return (janela.x, janela.y) == esperado
            try:
                s.espera(no_lugar, f"the window at {esperado} after a drag on {fundo} {como}", limite=5)
            except Falha_Sessao as falha:
                raise AssertionError(f"{falha}; it stands at {(s.principal.x, s.principal.y)}") from None
            # No button held: the pointer goes on alone.
            for passo in range(1, 5):
                s.move_ponteiro(x + dx + 20 * passo, y + dy + 12 * passo)
                time.sleep(0.05)
            time.sleep(0.3)
            janela = s.atualiza_principal()
            self.assertEqual((janela.x, janela.y), esperado,
                             f"after a drag on {fundo} {como} the window followed a pointer with no button held")
            s.estaciona()

    # -- dragging, hover, About and Exit ----------------------------------------------------

    @cenario()
    def test_arraste(self, s):
        # Nothing but Xvfb runs: no window manager, so the program moves itself.
        s.cria_loja()
        self.inicia_janela(s)
        # The middle button does not drag (the right one opens the menu: test_menu_e_localizar).
        passos = [("fundo:forma", 1, 37, 23), ("fundo:forma", 2, 50, 0), ("fundo:fra1", 2, 40, 40),
                  ("fundo:fra1", 1, -25, 31), ("fundo:fra2", 2, -30, -30), ("fundo:fra2", 1, 45, -19)]
        self.confere_arrastes(s, passos)

        # While an entry is edited the letter bar does not drag; the page view and the form do.
        self.abre(s, 0)
        self.confere_arrastes(s, [("fundo:fra1", 1, 30, 30), ("fundo:forma", 1, -20, 12),
                                  ("fundo:fra2", 1, 10, 10)], editando=True)

    def confere_arrastes(self, s, passos, editando=False):
        """Drags in turn; after every drag that moves, the window must stand at the sum of
        the moves so far. A drag that must not move is thus checked by the next one, which
        the program handles after it."""
        local, botao, _, _ = passos[-1]
        assert botao == 1 and not (editando and local == "fundo:fra1"), "the last drag must move"
        esperado = (s.principal.x, s.principal.y)
        for local, botao, dx, dy in passos:
            s.arrasta(local, dx, dy, botao=botao)
            if botao != 1 or (editando and local == "fundo:fra1"):
                continue
            esperado = (esperado[0] + dx, esperado[1] + dy)
            def no_lugar():
                janela = s.atualiza_principal()
                return (janela.x, janela.y) == esperado
            try:
                s.espera(no_lugar, f"the window at {esperado} after dragging {local}")
            except Falha_Sessao as falha:
                feitos = passos[:passos.index((local, botao, dx, dy)) + 1]
                raise AssertionError(f"{falha}; it stands at {(s.principal.x, s.principal.y)} after the "
                                     f"drags {feitos}") from None

    @cenario()
    def test_destaque(self, s):
        s.cria_loja()
        self.inicia_janela(s)
        apagada = {nome: s.captura_estavel(regiao_controle(nome)) for nome in ("letra:M", ">", "Sobre", "Salvar")}

        # A letter lights under the pointer and goes out over the letter bar's background.
        s.aponta("letra:M")
        s.espera_diferente(regiao_controle("letra:M"), apagada["letra:M"], "M underlined")
        s.aponta("fundo:fra1")
        s.espera_igual(regiao_controle("letra:M"), apagada["letra:M"], "M no longer underlined")

        # An arrow left across the edge of the window stays lit until the page view's background.
        s.aponta(">")
        acesa = s.espera_diferente(regiao_controle(">"), apagada[">"], "'>' underlined")
        s.estaciona()
        s.aponta("fundo:forma")
        s.aponta("Sobre")
        s.espera_diferente(regiao_controle("Sobre"), apagada["Sobre"], "'Sobre' underlined")
        self.assertEqual(s.captura(regiao_controle(">")), acesa, "'>' went out over the form")
        s.aponta("Salvar")
        s.aponta("fundo:forma")
        s.espera_igual(regiao_controle("Sobre"), apagada["Sobre"], "'Sobre' out over the form")
        self.assertEqual(s.captura(regiao_controle("Salvar")), apagada["Salvar"], "disabled 'Salvar' lit")
        self.assertEqual(s.captura(regiao_controle(">")), acesa, "'>' went out over the form")
        s.aponta("fundo:fra2")
        s.espera_igual(regiao_controle(">"), apagada[">"], "'>' out over the page view")

    @cenario()
    def test_sobre(self, s):
        s.cria_loja()
        self.inicia_janela(s)
        linhas = s.captura_estavel("linhas")
        s.clica("Sobre", botao=3)
        caixa = s.espera_caixa("the About box")
        sobre = s.captura_estavel(janela=caixa)
        s.guarda(sobre, "x11_sobre.png")
        s.tecla("Return")
        s.espera_sem_caixa(caixa)
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        self.assertEqual(s.captura("linhas"), linhas)

        # While an entry is edited: the box, and afterwards the panel still open and unchanged.
        self.abre(s, 3)
        s.escreve_campo("nome:3", "Abílio")
        painel = s.captura_estavel(regiao_controle("painel:3"))
        s.clica("Sobre")
        caixa = s.espera_caixa("the About box")
        self.assertEqual(s.captura_estavel(janela=caixa), sobre, "another About box while editing")
        s.tecla("Return")
        s.espera_sem_caixa(caixa)
        s.espera_habilitados({**EDICAO, **dict.fromkeys(SETAS, False)})
        s.espera(lambda: iguais_fora_do_cursor(s.captura(regiao_controle("painel:3")), painel),
                 "the panel as it was before the About box")
        s.clica("voltar:3")
        s.espera_habilitados({**VISUALIZACAO, **setas(1)})
        self.assertEqual(s.captura("linhas"), linhas)

        s.clica("Sair", botao=3)
        self.assertEqual(s.espera_fim(), 0)
        self.assertEqual(s.le("A", 1), bytes_pagina(1))

    @cenario()
    def test_sair_durante_edicao(self, s):
        s.cria_loja()
        self.inicia_janela(s)
        self.abre(s, 2)
        s.escreve_campo("nome:2", "Amanda")
        s.escreve_campo("fone:2", "9876-5432")
        self.grava(s, "A", 1, {2: ("Amanda", "9876-5432")})
        gravado = os.stat(s.arquivo("A", 1)).st_mtime_ns

        self.abre(s, 2)
        s.escreve_campo("nome:2", "Alterada")
        s.escreve_campo("fone:2", "0000")
        s.clica("Sair")
        self.assertEqual(s.espera_fim(), 0)
        self.assertEqual(s.le("A", 1), bytes_pagina(1, {2: ("Amanda", "9876-5432")}))
        self.assertEqual(os.stat(s.arquivo("A", 1)).st_mtime_ns, gravado, "Sair wrote the page")


    @cenario(prazo=90.0)
    def test_posse_perdida(self, s):
        s.cria_loja()
        self.inicia_janela(s)
        dat = os.path.join(s.pasta, "Dat")
        cartao = os.path.join(s.trabalho, "alberto.vcf")
        with open(cartao, "wb") as arquivo:
            arquivo.write(b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Alberto\r\nTEL:111\r\nEND:VCARD\r\n")
        alberto = bytes_pagina(1, {0: ("Alberto", "111")})

        def recusada(descricao):
            painel = s.captura_estavel(regiao_controle("painel:1"))
            s.clica("Salvar")
            caixa = s.espera_caixa(descricao)
            s.tecla("Return")
            s.espera_sem_caixa(caixa)
            # Still editing, with what was typed: nothing of it was lost.
            s.espera_habilitados({**EDICAO, **dict.fromkeys(SETAS, False)})
            s.espera(lambda: iguais_fora_do_cursor(s.captura(regiao_controle("painel:1")), painel),
                     "the typed entry still in its row after the refusal")
            self.assertFalse(s.terminou(), "the refusal ended the program")

        # The lock file removed while the window is open: another program can now take the
        # store, and does; the window's save would have dropped its entry.
        self.abre(s, 1)
        s.escreve_campo("nome:1", "Ana")
        s.escreve_campo("fone:1", "222")
        os.remove(os.path.join(dat, ".varnelo-trava"))
        importacao = subprocess.run([os.path.join(s.pasta, "varnelo"), "--importar", cartao], cwd=s.trabalho,
                                    env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), capture_output=True,
                                    timeout=s.restante(30))
        self.assertEqual(importacao.returncode, 0, importacao.stderr)
        self.assertEqual(s.le("A", 1), alberto)
        recusada("the refusal of a store whose lock file is gone")
        self.assertEqual(s.le("A", 1), alberto, "the save wrote a store it no longer holds")

        # Dat swapped for a copy (a backup put back) under the open window.
        shutil.move(dat, dat + ".antigo")
        shutil.copytree(dat + ".antigo", dat)
        antes = s.retrato_pasta()
        recusada("the refusal of a Dat that is not the one opened")
        self.assertEqual(s.retrato_pasta(), antes, "the save wrote into the swapped Dat")
        s.clica("Sair")
        self.assertEqual(s.espera_fim(), 0)


    @cenario(prazo=120.0)
    def test_pagina_protegida(self, s):
        # As a user who is not root: root ignores permission bits.
        ninguem = 65534
        s.cria_loja()
        s.entrega(ninguem)
        pasta_a = os.path.dirname(s.arquivo("A", 1))
        cartao = os.path.join(s.trabalho, "alberto.vcf")
        with open(cartao, "wb") as arquivo:
            arquivo.write(b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Alberto\r\nTEL:111\r\nEND:VCARD\r\n")
        vazia = bytes_pagina(1)
        caixas = []
        # A page made read-only (its folder writable), then a writable page in a letter
        # folder made read-only, where no temporary file can go.
        for caso, modo_pagina, modo_pasta, motivo in (
                ("pagina", 0o444, 0o755, "Permissão negada."),
                ("pasta", 0o644, 0o555, f"A pasta {pasta_a} não deixa criar nela o arquivo temporário")):
            with self.subTest(caso=caso):
                os.chmod(s.arquivo("A", 1), modo_pagina)
                os.chmod(pasta_a, modo_pasta)
                nomes = sorted(os.listdir(pasta_a))
                importacao = subprocess.run(
                    s.como_usuario(ninguem, [os.path.join(s.pasta, "varnelo"), "--importar", cartao]),
                    cwd=s.trabalho, env=dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=s.trabalho),
                    capture_output=True, timeout=s.restante(30))
                self.assertEqual(importacao.returncode, 1, importacao.stderr)
                erro = importacao.stderr.decode()
                self.assertIn(f"Não foi possível gravar o arquivo {s.arquivo('A', 1)}:\n{motivo}", erro)
                self.assertIn(motivo, erro)

                self.inicia_janela(s, usuario=ninguem)
                self.abre(s, 0)
                s.escreve_campo("nome:0", "Ana")
                s.escreve_campo("fone:0", "222")
                s.clica("Salvar")
                caixa = s.espera_caixa("the save's failure")
                caixas.append(s.captura_estavel(janela=caixa))
                s.tecla("Return")
                self.assertEqual(s.espera_fim(), 1)

                self.assertEqual(s.le("A", 1), vazia, "a protected page was written")
                self.assertEqual(os.stat(s.arquivo("A", 1)).st_mode & 0o7777, modo_pagina)
                self.assertEqual(sorted(os.listdir(pasta_a)), nomes, "a temporary file was left")
        self.assertNotEqual(caixas[0], caixas[1], "both failures show the same message")
        s.guarda(caixas[1], "x11_pasta_protegida.png")

        # Allowed again: the save keeps the page's mode and owner.
        os.chmod(pasta_a, 0o755)
        os.chmod(s.arquivo("A", 1), 0o640)
        self.inicia_janela(s, usuario=ninguem)
        self.abre(s, 0)
        s.escreve_campo("nome:0", "Ana")
        s.escreve_campo("fone:0", "222")
        self.grava(s, "A", 1, {0: ("Ana", "222")})
        info = os.stat(s.arquivo("A", 1))
        self.assertEqual((info.st_mode & 0o7777, info.st_uid, info.st_gid), (0o640, ninguem, ninguem))


def _termina(sinal, quadro):
    raise KeyboardInterrupt(f"signal {sinal}")  # runs the sessions' clean-up on the way out


if __name__ == "__main__":
    analisador = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    analisador.add_argument("--varnelo", required=True, help="the built executable")
    analisador.add_argument("--capturas", required=True, help="where the screenshots go")
    analisador.add_argument("--area", help="the helper that holds a text on the clipboard")
    opcoes, resto = analisador.parse_known_args()
    EXECUTAVEL = os.path.abspath(opcoes.varnelo)
    CAPTURAS = os.path.abspath(opcoes.capturas)
    AREA = opcoes.area and os.path.abspath(opcoes.area)
    signal.signal(signal.SIGTERM, _termina)
    unittest.main(argv=[sys.argv[0]] + resto, verbosity=2)
