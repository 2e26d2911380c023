"""The sync engine against a real Radicale or Xandikos, through a server in front that plays what
neither does: a token counter that starts again, a multiget that leaves a card out or is answered
404 whole, a card that cannot be fetched at all, compressed answers. Also a kill at every rename
and every file sync of a round (strace). Run under CTest, one scenario class per test, with the
same arguments as tst_sincronia.py."""
import gzip
import os
import re
import shutil
import signal
import subprocess
import sys
import urllib.parse
import xml.etree.ElementTree as ET

import apoio
import tst_sincronia
from apoio import vcard

Base = tst_sincronia.Base


class Meio(apoio.Intermediario):
    """The tests' server in front, with a few more ways of its own."""

    def __init__(self, servidor):
        super().__init__(servidor)
        self.geracao = 0  # a server rebuilt at the same URL: its tokens start again
        self.multiget_omite = set()  # members a multiget leaves out
        self.multiget_404 = set()  # a multiget naming one of these is answered 404 whole
        self.get_500 = set()  # members that cannot be fetched at all
        self.comprime = False  # answers gzip'd, as a server does when the client accepts it

    def token_nosso(self, real):
        return "urn:varnelo-teste:%d:%s" % (self.geracao, real)

    def responde(self, metodo, caminho, cabecalhos, corpo):
        status, h, dados = self.responde_meio(metodo, caminho, cabecalhos, corpo)
        if self.comprime and status in (200, 207) and "gzip" in cabecalhos.get("Accept-Encoding", ""):
            h = dict(h)
            h["Content-Encoding"] = "gzip"
            dados = gzip.compress(dados, 9)
        return status, h, dados

    def responde_meio(self, metodo, caminho, cabecalhos, corpo):
        membro = urllib.parse.unquote(caminho.rsplit("/", 1)[-1])
        if metodo == "GET" and membro in self.get_500:
            return 500, {}, b"broken"
        if metodo == "REPORT" and b"addressbook-multiget" in corpo:
            pedidos = {urllib.parse.unquote(h.rsplit("/", 1)[-1]) for h in re.findall(rb"<d:href>([^<]*)</d:href>", corpo)
                       for h in [h.decode()]}
            if pedidos & self.multiget_404:
                return 404, {}, b"not found"
            status, h, dados = super().responde(metodo, caminho, cabecalhos, corpo)
            if status == 207 and (self.multiget_omite or self.get_500):
                raiz = ET.fromstring(dados)
                for r in raiz.findall("{DAV:}response"):
                    nome = urllib.parse.unquote(r.findtext("{DAV:}href").rsplit("/", 1)[-1])
                    if nome in self.multiget_omite or nome in self.get_500:
                        raiz.remove(r)
                dados = ET.tostring(raiz)
            return status, h, dados
        if metodo == "REPORT" and b"sync-collection" in corpo:
            raiz = ET.fromstring(corpo)
            elemento = raiz.find("{DAV:}sync-token")
            pedido = elemento.text or ""
            if pedido:
                partes = pedido.split(":", 3)
                if len(partes) != 4 or int(partes[2]) != self.geracao:
                    # A token of another generation: a server whose counter started again
                    # answers it with no change and a token of its own.
                    elemento.text = ""
                    status, h, dados = super().responde(metodo, caminho, cabecalhos, ET.tostring(raiz))
                    resposta = ET.fromstring(dados)
                    for r in resposta.findall("{DAV:}response"):
                        resposta.remove(r)
                    resposta.find("{DAV:}sync-token").text = self.token_nosso(resposta.findtext("{DAV:}sync-token"))
                    return status, h, ET.tostring(resposta)
                elemento.text = partes[3]
            status, h, dados = super().responde(metodo, caminho, cabecalhos, ET.tostring(raiz))
            if status == 207:
                resposta = ET.fromstring(dados)
                token = resposta.find("{DAV:}sync-token")
                if token is not None and token.text:
                    token.text = self.token_nosso(token.text)
                dados = ET.tostring(resposta)
            return status, h, dados
        return super().responde(metodo, caminho, cabecalhos, corpo)


class Com_Meio(Base):
    def setUp(self):
        super().setUp()
        self.meio = Meio(self.servidor)
        self.addCleanup(self.meio.para)
        status, saida, erros = self.configura(self.meio.livro)
        self.assertEqual(status, 0, saida + erros)

    def sem_repeticao(self, saida, texto):
        self.assertEqual(saida.count(texto), 1, saida)


class Token(Com_Meio):
    def test_apagado_no_telefone_depois_do_envio(self):
        # The token kept covers our own uploads: the phone's deletion of one of them is seen.
        for i, nome in enumerate(("Ana Lima", "Bia Reis", "Caio Melo")):
            self.programa.poe(nome[0], 1, 0, nome, str(i))
        self.sincroniza()
        bia = [n for n, (t, _) in self.telefone.cartoes().items() if "Bia Reis" in t][0]
        self.telefone.apaga(bia)
        saida = self.sincroniza()
        self.assertIn("1 apagado aqui", saida)
        self.assertNotIn(("Bia Reis", "1"), self.lado_local())
        self.assertIguais()
        # A later edit here does not send it back.
        self.programa.poe("A", 1, 0, "Ana Lima", "9")
        self.sincroniza()
        self.assertIguais()
        self.assertEqual(len(self.lado_servidor()), 2)
        # The token kept after those writes is the server's own: nothing changed, one request.
        del self.meio.pedidos[:]
        self.assertIn("0 recebidos, 0 enviados", self.sincroniza())
        self.assertEqual([m for m, _, _ in self.meio.pedidos], ["REPORT"])

    def test_servidor_reconstruido(self):
        # The server is rebuilt at the same URL: other cards, its token counting from the start.
        for i in range(5):
            self.programa.poe("L", 1, i, "Lia %d" % i, str(i))
        self.sincroniza()
        self.sincroniza()
        for nome in list(self.telefone.lista()):
            self.telefone.apaga(nome)
        self.telefone.poe("x.vcf", vcard("Xavier Dias", "8", uid="x"))
        self.telefone.poe("z.vcf", vcard("Zeca Luz", "9", uid="z"))
        self.meio.geracao += 1
        self.sincroniza()
        self.assertIguais()
        self.assertEqual(self.lado_local(), [("Xavier Dias", "8"), ("Zeca Luz", "9")])
        self.assertIn("0 recebidos, 0 enviados, 0 apagados aqui, 0 apagados no servidor", self.sincroniza())


class Lugar(Com_Meio):
    def test_mudado_para_o_que_nao_cabe(self):
        # The phone adds a letter a page has no byte for to a synced name: told once; the entry
        # stays linked, an edit here goes up and a deletion here deletes the card.
        self.programa.poe("O", 1, 0, "Olga Reis", "1")
        self.sincroniza()
        nome, (texto, etag) = list(self.telefone.cartoes().items())[0]
        self.telefone.poe(nome, texto.replace("Olga Reis", "Olga Reis \u0141"), etag)
        saida = self.sincroniza()
        self.sem_repeticao(saida, "Olga Reis")
        self.assertIn("1 não colocado\n", saida)
        saida = self.sincroniza()
        self.assertNotIn("Olga", saida)
        self.assertIn("0 não colocados", saida)
        self.programa.poe("O", 1, 0, "Olga Reis", "99")
        saida = self.sincroniza()
        self.assertIn("1 enviado,", saida)
        self.assertEqual(self.lado_servidor(), [("Olga Reis", "99")])
        self.programa.poe("O", 1, 0, "", "")
        saida = self.sincroniza()
        self.assertIn("1 apagado no servidor", saida)
        self.assertEqual(self.telefone.lista(), {})
        self.assertIn("0 apagados no servidor", self.sincroniza())

    def test_apagado_aqui_e_mudado_la_para_o_que_nao_cabe(self):
        # Deleted here while the phone renamed it to a K: the card stays there, said once, and
        # the report counts no deletion.
        self.programa.poe("O", 1, 0, "Otto Lima", "2")
        self.sincroniza()
        nome, (texto, etag) = list(self.telefone.cartoes().items())[0]
        self.telefone.poe(nome, texto.replace("Otto Lima", "Karl Lima"), etag)
        self.programa.poe("O", 1, 0, "", "")
        saida = self.sincroniza()
        self.assertIn("0 apagados no servidor", saida)
        self.sem_repeticao(saida, "Karl Lima")
        self.assertEqual(len(self.telefone.lista()), 1)

    def test_estado_perdido_fora_da_letra(self):
        # "Paula" on an M page (another program wrote it): a lost state neither sends it again
        # nor places it again under P.
        self.programa.grava_pagina("M", 2, [("", ""), ("Paula Reis", "5"), ("", ""), ("", ""), ("", "")])
        self.sincroniza()
        os.remove(os.path.join(self.programa.pasta, "sincronia-estado.json"))
        saida = self.sincroniza()
        self.assertIn("0 recebidos, 0 enviados", saida)
        self.assertEqual(self.lado_local(), [("Paula Reis", "5")])
        self.assertEqual(self.lado_servidor(), [("Paula Reis", "5")])

    def test_grupos(self):
        # Group cards stay on the server untouched, named once; none becomes an entry.
        trabalho = "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:g1\r\nKIND:group\r\nFN:Trabalho\r\nEND:VCARD\r\n"
        amigos = ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:g2\r\nX-ADDRESSBOOKSERVER-KIND:group\r\nFN:Grupo Amigos\r\n"
                  "END:VCARD\r\n")
        self.telefone.poe("g1.vcf", trabalho)
        self.telefone.poe("g2.vcf", amigos)
        self.telefone.poe("a.vcf", vcard("Ana Lima", "1", uid="a"))
        guardados = [self.telefone.cartao(n) for n in ("g1.vcf", "g2.vcf")]
        saida = self.sincroniza()
        self.sem_repeticao(saida, "Trabalho")
        self.sem_repeticao(saida, "Grupo Amigos")
        self.assertEqual(self.lado_local(), [("Ana Lima", "1")])
        self.assertEqual([self.telefone.cartao(n) for n in ("g1.vcf", "g2.vcf")], guardados)
        self.assertIn("0 não colocados", saida)


class Busca(Com_Meio):
    def test_multiget_deixa_um_de_fora(self):
        self.telefone.poe("a.vcf", vcard("Ana Lima", "1", uid="a"))
        self.telefone.poe("b.vcf", vcard("Bia Reis", "2", uid="b"))
        self.meio.multiget_omite = {"b.vcf"}
        self.sincroniza()
        self.assertIguais()
        self.assertIn(("GET", self.telefone.href("b.vcf")), [(m, p) for m, p, _ in self.meio.pedidos])

    def test_multiget_404_inteiro(self):
        # A server that answers the whole multiget 404 when one card of it is gone.
        self.telefone.poe("a.vcf", vcard("Ana Lima", "1", uid="a"))
        self.telefone.poe("b.vcf", vcard("Bia Reis", "2", uid="b"))
        self.meio.multiget_404 = {"b.vcf"}
        self.sincroniza()
        self.assertIguais()

    def test_cartao_que_nao_vem(self):
        # One card the server cannot return at all is named and skipped; the sync goes on.
        self.telefone.poe("a.vcf", vcard("Ana Lima", "1", uid="a"))
        self.telefone.poe("x.vcf", vcard("Xavier Dias", "2", uid="x"))
        self.programa.poe("B", 1, 0, "Bia Reis", "3")
        self.meio.get_500 = {"x.vcf"}
        saida = self.sincroniza()
        self.sem_repeticao(saida, "x.vcf")
        self.assertIn("500", saida)
        self.assertEqual(self.lado_local(), [("Ana Lima", "1"), ("Bia Reis", "3")])
        self.meio.get_500 = set()
        self.sincroniza()
        self.assertIguais()


class Tamanhos(Com_Meio):
    def test_nome_grande_demais(self):
        # A name the reader refuses is not uploaded, told once, shortened.
        self.programa.grava_pagina("G", 1, [("G" * 1000001, "1"), ("Gil Reis", "2"), ("", ""), ("", ""), ("", "")])
        saida = self.sincroniza()
        self.assertEqual(self.lado_servidor(), [("Gil Reis", "2")])
        self.sem_repeticao(saida, "não foi enviado")
        self.assertLess(max(len(linha) for linha in saida.splitlines()), 400)
        saida = self.sincroniza()
        self.sem_repeticao(saida, "não foi enviado")
        self.assertEqual(len(self.telefone.lista()), 1)

    def test_estado_dentro_do_limite(self):
        # Entries of long names keep the state file small, and compare the same next time.
        for p in range(1, 5):
            self.programa.grava_pagina("L", p, [("L%d%d " % (p, s) + "l" * 900000, str(s)) for s in range(5)])
        self.sincroniza()
        self.assertLess(os.path.getsize(os.path.join(self.programa.pasta, "sincronia-estado.json")), 1 << 20)
        self.assertIn("0 recebidos, 0 enviados, 0 apagados aqui, 0 apagados no servidor", self.sincroniza())

    def test_resposta_comprimida_que_nao_se_abre(self):
        # One highly compressible card of 11 MB: Qt refuses to inflate the answer. That request
        # failed; the card is named and skipped, and the rest of the sync goes on.
        self.telefone.poe("a.vcf", vcard("Ana Lima", "1", uid="a"))
        self.telefone.poe("n.vcf", vcard("Nina Reis", "2", uid="n", extra=["NOTE:" + "a" * (11 << 20)]))
        self.meio.comprime = True
        status, saida, erros = self.roda("--sincronizar")
        self.assertEqual(status, 0, saida + erros)
        self.assertIn(("Ana Lima", "1"), self.lado_local())
        self.assertNotIn(("Nina Reis", "2"), self.lado_local())
        self.assertEqual(saida.count("n.vcf"), 1, saida)


class Queda_Construcao(Base):
    """A kill at every rename, every file sync and every request of a round, in turn, through
    strace."""

    def setUp(self):
        if not shutil.which("strace"):
            self.skipTest("strace not found")
        super().setUp()
        self.configura_ok()

    def prepara(self):
        self.programa.poe("A", 1, 0, "Ana Lima", "1")
        self.programa.poe("B", 1, 0, "Bruno Melo", "2")
        self.programa.poe("E", 1, 0, "Eva Dias", "5")
        self.telefone.poe("f.vcf", vcard("Fabio Alves", "6", uid="f"))
        self.sincroniza()
        bruno = [n for n, (t, _) in self.telefone.cartoes().items() if "Bruno Melo" in t][0]
        self.telefone.apaga(bruno)
        self.telefone.poe("beto.vcf", vcard("Beto Reis", "22", uid="beto"))
        self.programa.poe("A", 1, 0, "Ana Lima", "11")
        self.programa.poe("G", 1, 0, "Gil Prado", "7")
        texto, etag = self.telefone.cartao("f.vcf")
        self.telefone.poe("f.vcf", texto.replace("Fabio Alves", "Gabriel Alves").replace("Alves;Fabio", "Alves;Gabriel"), etag)
        self.programa.poe("E", 1, 0, "Eva Dias", "55")
        nome, (texto, etag) = [(n, c) for n, c in self.telefone.cartoes().items() if "Eva Dias" in c[0]][0]
        self.telefone.poe(nome, texto.replace(":5\r", ":555\r"), etag)

    def esperado(self):
        return [("Ana Lima", "11"), ("Beto Reis", "22"), ("Eva Dias", "55"), ("Eva Dias", "555"),
                ("Gabriel Alves", "6"), ("Gil Prado", "7")]

    def mata(self, chamada, vez):
        # LeakSanitizer cannot run under ptrace and fails every traced run, which would never end
        # the walk: only the traced run goes without it, the syncs after it are still checked.
        env = dict(self.chaveiro.env)
        env["ASAN_OPTIONS"] = ":".join(o for o in (env.get("ASAN_OPTIONS"), "detect_leaks=0") if o)
        r = subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", "inject=%s:signal=KILL:when=%d" % (chamada, vez),
                            self.programa.exe, "--sincronizar"], cwd=self.programa.pasta, env=env,
                           capture_output=True, timeout=120)
        self.assertIn(r.returncode, (0, -signal.SIGKILL), "%s %d: %s" % (chamada, vez, (r.stdout + r.stderr).decode(errors="replace")))
        return r.returncode

    def test_morte_em_cada_passo(self):
        # Each rename ends a file's replacement, each fsync comes before one, and each sendto is a
        # request to the server (the kill lands before it goes, so after the one before it).
        for chamada in ("rename", "fsync", "sendto"):
            vez = 1
            while True:
                self.tearDown_parcial()
                self.prepara()
                status = self.mata(chamada, vez)
                self.sincroniza()
                saida = self.sincroniza()
                self.assertIn("0 recebidos, 0 enviados, 0 apagados aqui, 0 apagados no servidor", saida,
                              "%s %d" % (chamada, vez))
                self.assertEqual(self.lado_local(), self.esperado(), "%s %d" % (chamada, vez))
                self.assertIguais()
                if status == 0:
                    break
                vez += 1
            if os.environ.get("VARNELO_DEPURA"):
                print(chamada, vez, file=sys.stderr)
            self.assertGreater(vez, 2, chamada)

    def tearDown_parcial(self):
        # A fresh phone book and address book for each kill.
        for nome in list(self.telefone.lista()):
            self.telefone.apaga(nome)
        for arquivo in ("sincronia-estado.json",):
            caminho = os.path.join(self.programa.pasta, arquivo)
            if os.path.exists(caminho):
                os.remove(caminho)
        self.programa.cria_agenda()


if __name__ == "__main__":
    tst_sincronia.principal()
