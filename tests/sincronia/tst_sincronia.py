"""The two-way sync against a real Radicale or Xandikos (--servidor), with a keyring of its own and
a phone played with plain HTTP requests. Run under CTest, one scenario class per test and server."""
import argparse
import json
import os
import random
import re
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

import apoio
from apoio import SENHA, USUARIO, vcard, valores

FERRAMENTAS = {}


def novo_servidor(pasta, tls=None):
    if FERRAMENTAS["servidor"] == "xandikos":
        return apoio.Xandikos(pasta, FERRAMENTAS["xandikos"], tls)
    return apoio.Servidor(pasta, FERRAMENTAS["radicale"], FERRAMENTAS["htpasswd"], tls)


class Base(unittest.TestCase):
    tls = False

    def setUp(self):
        self.pasta = tempfile.mkdtemp(prefix="varnelo-sinc-")
        self.addCleanup(shutil.rmtree, self.pasta, True)
        tls = None
        if self.tls:
            cert = os.path.join(self.pasta, "servidor.pem")
            chave = os.path.join(self.pasta, "servidor.key")
            subprocess.run([FERRAMENTAS["openssl"], "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                            "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                            "-keyout", chave, "-out", cert], check=True, capture_output=True)
            tls = (cert, chave)
            self.certificado = cert
        self.servidor = novo_servidor(os.path.join(self.pasta, "servidor"), tls)
        self.servidor.inicia()
        self.addCleanup(self.servidor.para)
        contexto = ssl.create_default_context(cafile=tls[0]) if tls else None
        self.telefone = apoio.Telefone(self.servidor.livro, contexto=contexto)
        self.assertEqual(self.telefone.mkcol(), 201)
        self.chaveiro = apoio.Chaveiro(os.path.join(self.pasta, "chaveiro"), FERRAMENTAS["dbus-daemon"],
                                       FERRAMENTAS["gnome-keyring-daemon"])
        self.addCleanup(self.chaveiro.para)
        self.programa = apoio.Programa(os.path.join(self.pasta, "programa"), FERRAMENTAS["varnelo"])
        self.programa.cria_agenda()

    def roda(self, *args, entrada=None, env=None, programa=None, stdin=None):
        r = (programa or self.programa).roda(*args, entrada=entrada, env=env or self.chaveiro.env, stdin=stdin)
        saida, erros = r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")
        self.assertNotIn(SENHA, saida + erros)
        return r.returncode, saida, erros

    def configura(self, url=None, senha=SENHA, *extra):
        return self.roda("--configurar-sincronia", url or self.servidor.livro, USUARIO, *extra,
                         entrada=(senha + "\n").encode())

    def sincroniza(self, esperado=0):
        status, saida, erros = self.roda("--sincronizar")
        self.assertEqual(status, esperado, saida + erros)
        return saida + erros

    def configura_ok(self, *extra):
        status, saida, erros = self.configura(None, SENHA, *extra)
        self.assertEqual(status, 0, saida + erros)

    def estado(self):
        with open(os.path.join(self.programa.pasta, "sincronia-estado.json"), "rb") as f:
            return json.load(f)

    def lado_servidor(self):
        """[(FN, TEL joined)] of every card, sorted"""
        saida = []
        for nome, (texto, _) in self.telefone.cartoes().items():
            saida.append((valores(texto, "FN")[0], " / ".join(valores(texto, "TEL"))))
        return sorted(saida)

    def lado_local(self):
        return sorted(self.programa.entradas().values())

    def abre_janela(self):
        """The window, offscreen, once it holds the store."""
        janela = self.programa.inicia(env=dict(self.chaveiro.env, QT_QPA_PLATFORM="offscreen"))
        self.addCleanup(lambda: (janela.kill(), janela.wait()))
        prazo = time.time() + 30
        while not self.programa.agenda_ocupada():
            self.assertLess(time.time(), prazo, "the window never took the store")
            time.sleep(0.05)
        return janela

    def assertIguais(self):
        servidor, local = self.lado_servidor(), self.lado_local()
        self.assertEqual(servidor, local)
        self.assertEqual(len(set(local)), len(local), "duplicates")


class Configuracao(Base):
    def configuracao(self, programa=None):
        with open(os.path.join((programa or self.programa).pasta, "sincronia.json"), "rb") as f:
            return json.load(f)

    def test_configuracao(self):
        # The server's root with one book: /.well-known/carddav, current-user-principal,
        # addressbook-home-set lead to it, and it is the only one.
        status, saida, erros = self.configura(self.servidor.raiz)
        self.assertEqual(status, 0, saida + erros)
        self.assertIn(self.telefone.caminho, saida)
        configuracao = self.configuracao()
        self.assertEqual(configuracao["livro"], self.servidor.livro)
        self.assertEqual(configuracao["usuario"], USUARIO)
        # The password is nowhere beside the store.
        for raiz, _, arquivos in os.walk(self.programa.pasta):
            for a in arquivos:
                with open(os.path.join(raiz, a), "rb") as f:
                    self.assertNotIn(SENHA.encode(), f.read(), a)
        # The book itself works too, and a sync runs.
        status, saida, erros = self.configura(self.servidor.livro)
        self.assertEqual(status, 0, saida + erros)
        self.sincroniza()

    def test_livro_escolhido_uma_vez(self):
        self.assertEqual(self.telefone.mkcol("trabalho", "Trabalho"), 201)
        trabalho = self.servidor.livro.replace("/agenda/", "/trabalho/")
        # Several books and nothing to say which: listed with their names, none taken.
        status, saida, erros = self.configura(self.servidor.raiz)
        self.assertEqual(status, 1, saida + erros)
        self.assertIn("«Agenda» (%s)" % self.servidor.livro, erros)
        self.assertIn("«Trabalho» (%s)" % trabalho, erros)
        self.assertIn("--livro", erros)
        casa = self.telefone.caminho.rstrip("/").rsplit("/", 1)[0] + "/"
        self.assertNotIn("(%s%s)" % (self.servidor.raiz.rstrip("/"), casa), erros, "the home is not a book")
        self.assertFalse(os.path.exists(os.path.join(self.programa.pasta, "sincronia.json")))
        # The user names one.
        status, saida, erros = self.configura(self.servidor.raiz, SENHA, "--livro", trabalho)
        self.assertEqual(status, 0, saida + erros)
        self.assertIn("«Trabalho»", saida)
        self.assertEqual(self.configuracao()["livro"], trabalho)
        self.programa.poe("T", 1, 0, "Tiago Reis", "1")
        self.sincroniza()
        # More books appear; the same command again (a new password) keeps the book chosen.
        self.assertEqual(self.telefone.mkcol("familia", "Família"), 201)
        status, saida, erros = self.configura(self.servidor.raiz)
        self.assertEqual(status, 0, saida + erros)
        self.assertEqual(self.configuracao()["livro"], trabalho)
        self.assertIn("0 recebidos, 0 enviados", self.sincroniza())
        self.assertEqual(self.telefone.lista(), {})
        # The book named by its own URL is a choice too.
        status, saida, erros = self.configura(self.servidor.livro)
        self.assertEqual(status, 0, saida + erros)
        self.assertEqual(self.configuracao()["livro"], self.servidor.livro)
        # --livro may be given as a path on the server of the URL, and nothing on another server.
        status, saida, erros = self.configura(self.servidor.raiz, SENHA, "--livro", self.telefone.caminho)
        self.assertEqual(status, 0, saida + erros)
        status, saida, erros = self.configura(self.servidor.raiz, SENHA, "--livro", "http://localhost:1/x/")
        self.assertEqual(status, 1, saida + erros)
        self.assertIn("outro servidor", erros)

    def test_endereco_que_nao_e_livro(self):
        self.assertEqual(self.telefone.mkcalendar(), 201)
        self.telefone.poe("c.vcf", vcard("Caio Melo", "1", uid="c"))
        calendario = self.servidor.livro.replace("/agenda/", "/calendario/")
        cartao = self.servidor.livro + "c.vcf"
        for url, o_que in ((calendario, "é um calendário"), (cartao, "é um recurso só")):
            for extra in ((), ("--livro", url)):
                status, saida, erros = self.configura(self.servidor.raiz if extra else url, SENHA, *extra)
                self.assertEqual(status, 1, saida + erros)
                self.assertIn(o_que, erros)
                self.assertIn("Catálogos de endereços desta conta:\n  1. «Agenda» (%s)" % self.servidor.livro, erros)
                self.assertNotIn("Compromissos", erros)
                self.assertFalse(os.path.exists(os.path.join(self.programa.pasta, "sincronia.json")))

    def test_escolha_no_terminal(self):
        self.assertEqual(self.telefone.mkcol("trabalho", "Trabalho"), 201)
        visto, status = self.no_terminal(["--configurar-sincronia", self.servidor.raiz, USUARIO], [SENHA, "2"])
        self.assertEqual(status, 0, visto)
        self.assertIn("1. «Agenda»".encode(), visto)
        self.assertIn("(1 a 2)?".encode(), visto)
        self.assertEqual(self.configuracao()["livro"], self.servidor.livro.replace("/agenda/", "/trabalho/"))
        visto, status = self.no_terminal(["--configurar-sincronia", self.servidor.raiz, USUARIO, "--livro",
                                          self.servidor.livro], [SENHA])
        self.assertEqual(status, 0, visto)
        self.assertEqual(self.configuracao()["livro"], self.servidor.livro)
        # Configuring the same server again asks nothing: the book stays.
        visto, status = self.no_terminal(["--configurar-sincronia", self.servidor.raiz, USUARIO], [SENHA])
        self.assertEqual(status, 0, visto)
        self.assertNotIn(b"Qual deles", visto)
        self.assertEqual(self.configuracao()["livro"], self.servidor.livro)

    def no_terminal(self, args, linhas):
        """Runs the program on a terminal, answering each prompt with one line; returns what it
        showed and its status."""
        import pty
        import select
        mestre, escravo = pty.openpty()
        p = subprocess.Popen([self.programa.exe, *args], stdin=escravo, stdout=escravo, stderr=escravo,
                             env=self.chaveiro.env, cwd=self.programa.pasta)
        os.close(escravo)
        self.addCleanup(lambda: (p.kill(), p.wait()) if p.poll() is None else None)
        prazo = time.time() + 60
        visto = b""
        pendentes = list(linhas)
        while True:
            prontos, _, _ = select.select([mestre], [], [], max(0.0, prazo - time.time()))
            self.assertTrue(prontos, "the program stopped answering; it said %r" % visto)
            try:
                pedaco = os.read(mestre, 1024)
            except OSError:
                pedaco = b""
            if not pedaco:
                break
            visto += pedaco
            if pendentes and (visto.rstrip().endswith(b"Senha:") or visto.rstrip().endswith(b"?")):
                os.write(mestre, (pendentes.pop(0) + "\n").encode())
        os.close(mestre)
        return visto, p.wait(60)

    def test_http_para_outra_maquina(self):
        # The password would cross the network in the clear: refused before it is even read.
        for url in ("http://casa.exemplo:5232/", "http://192.0.2.7/ana/", "http://[2001:db8::1]/"):
            status, saida, erros = self.roda("--configurar-sincronia", url, USUARIO, entrada=b"")
            self.assertEqual(status, 1, saida + erros)
            self.assertIn("sem criptografia", erros)
            self.assertIn("--sem-tls", erros)
        # Said explicitly, it goes on (and fails here only because nothing answers there).
        status, saida, erros = self.roda("--configurar-sincronia", "http://nao-existe.invalid/", USUARIO,
                                         "--sem-tls", entrada=(SENHA + "\n").encode())
        self.assertEqual(status, 1, saida + erros)
        self.assertNotIn("sem criptografia", erros)
        self.assertIn("o nome do servidor não foi encontrado", erros)
        # This machine by name or address needs nothing more.
        self.configura_ok()
        status, saida, erros = self.configura(self.servidor.livro.replace("127.0.0.1", "localhost"))
        self.assertEqual(status, 0, saida + erros)

    def test_arquivos_dados(self):
        # A configuration makes no Dat (only what it keeps beside it).
        shutil.rmtree(os.path.join(self.programa.pasta, "Dat"))
        self.configura_ok()
        self.assertFalse(os.path.exists(os.path.join(self.programa.pasta, "Dat")))
        # A password read from a source that never ends a line stops at its bound.
        with open("/dev/zero", "rb") as zero:
            inicio = time.time()
            status, saida, erros = self.roda("--configurar-sincronia", self.servidor.livro, USUARIO, stdin=zero)
        self.assertEqual(status, 1, saida + erros)
        self.assertIn("passa de 4096 bytes", erros)
        self.assertLess(time.time() - inicio, 30)
        # --certificado takes a regular file only: a FIFO is refused at once, never waited on.
        fifo = os.path.join(self.pasta, "certificado.fifo")
        os.mkfifo(fifo)
        status, saida, erros = self.configura(None, SENHA, "--certificado", fifo)
        self.assertEqual(status, 1, saida + erros)
        self.assertIn("não é um arquivo comum", erros)
        status, saida, erros = self.configura(None, SENHA, "--certificado", self.pasta)
        self.assertIn("não é um arquivo comum", erros)

    def test_senha_do_terminal(self):
        # From a terminal the password is read without echo.
        import pty
        mestre, escravo = pty.openpty()
        p = subprocess.Popen([self.programa.exe, "--configurar-sincronia", self.servidor.livro, USUARIO],
                             stdin=escravo, stdout=escravo, stderr=escravo, env=self.chaveiro.env,
                             cwd=self.programa.pasta)
        os.close(escravo)
        self.addCleanup(lambda: (p.kill(), p.wait()) if p.poll() is None else None)
        prazo = time.time() + 60

        def le():
            # A program that lost the typed password would wait for ever: never wait past the limit.
            import select
            prontos, _, _ = select.select([mestre], [], [], max(0.0, prazo - time.time()))
            self.assertTrue(prontos, f"the program stopped answering; it said {visto!r}")
            try:
                return os.read(mestre, 1024)
            except OSError:
                return b""

        visto = b""
        while b"Senha:" not in visto:
            visto += le()
        # Typed at once, as a person pasting it does: nothing typed after the prompt is lost.
        os.write(mestre, (SENHA + "\n").encode())
        while pedaco := le():
            visto += pedaco
        self.assertEqual(p.wait(60), 0, visto)
        os.close(mestre)
        self.assertNotIn(SENHA.encode(), visto)
        self.assertIn("Sincronia configurada".encode(), visto)
        self.sincroniza()

    def test_falhas(self):
        sem_config = self.sincroniza(1)
        self.assertIn("não está configurada", sem_config)
        # A wrong password stores nothing.
        status, saida, erros = self.configura(None, "errada")
        self.assertEqual(status, 1)
        self.assertIn("recusou o usuário ou a senha", erros)
        self.assertFalse(os.path.exists(os.path.join(self.programa.pasta, "sincronia.json")))
        # No keyring: refused, nothing stored.
        status, saida, erros = self.roda("--configurar-sincronia", self.servidor.livro, USUARIO,
                                         entrada=(SENHA + "\n").encode(), env=self.chaveiro.sem_chaveiro())
        self.assertEqual(status, 1)
        self.assertIn("Não há chaveiro da sessão disponível (Secret Service", erros)
        sem_chaveiro = erros.replace(" Nada foi guardado.", "")
        self.assertFalse(os.path.exists(os.path.join(self.programa.pasta, "sincronia.json")))
        # While the window holds the store, nothing is done.
        janela = self.abre_janela()
        status, _, erros = self.configura()
        self.assertEqual(status, 1)
        self.assertIn("já está aberto", erros)
        self.assertFalse(os.path.exists(os.path.join(self.programa.pasta, "sincronia.json")))
        janela.kill()
        janela.wait()
        # No password on standard input.
        status, _, erros = self.roda("--configurar-sincronia", self.servidor.livro, USUARIO, entrada=b"")
        self.assertEqual(status, 1)
        # A dead server: configuring and syncing fail with 1, nothing changed.
        self.configura_ok()
        self.programa.poe("A", 1, 0, "Ana Lima", "1111")
        self.servidor.para()
        antes = self.lado_local()
        saida = self.sincroniza(1)
        self.assertEqual(self.lado_local(), antes)
        # Only the failure is told: no summary of a sync that did nothing.
        self.assertIn("Não foi possível ler as mudanças do servidor", saida)
        self.assertIn("o servidor recusou a conexão", saida)
        self.assertNotIn("refused", saida)
        self.assertNotIn("recebidos", saida)
        status, _, _ = self.configura()
        self.assertEqual(status, 1)
        # The keyring gone by the time of the sync: the same plain text as when configuring.
        status, saida, erros = self.roda("--sincronizar", env=self.chaveiro.sem_chaveiro())
        self.assertEqual((status, saida, erros), (1, "", sem_chaveiro))
        self.chaveiro.para()
        status, saida, erros = self.roda("--sincronizar")
        self.assertEqual((status, saida, erros), (1, "", sem_chaveiro))

    def test_senha_mudada_no_servidor(self):
        self.configura_ok()
        self.programa.poe("A", 1, 0, "Ana Lima", "1111")
        self.servidor.muda_senha(USUARIO, "outra-senha")
        saida = self.sincroniza(1)
        self.assertIn("recusou o usuário ou a senha", saida)
        self.assertEqual(self.telefone.pede("PROPFIND", self.telefone.caminho)[0], 401)
        self.assertFalse(os.path.exists(os.path.join(self.programa.pasta, "sincronia-estado.json")))


def tranca_chaveiro(env):
    subprocess.run(["dbus-send", "--session", "--dest=org.freedesktop.secrets", "--type=method_call",
                    "--print-reply", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.Lock",
                    "array:objpath:/org/freedesktop/secrets/aliases/default"],
                   env=env, check=True, capture_output=True, timeout=30)


class Chaveiro(Base):
    def outra_copia(self, nome="outra"):
        outra = apoio.Programa(os.path.join(self.pasta, nome), FERRAMENTAS["varnelo"])
        outra.cria_agenda()
        return outra

    def configura_em(self, programa, *extra):
        status, saida, erros = self.roda("--configurar-sincronia", self.servidor.livro, USUARIO, *extra,
                                         entrada=(SENHA + "\n").encode(), programa=programa)
        self.assertEqual(status, 0, saida + erros)

    def test_duas_agendas_na_mesma_conta(self):
        # Two stores on one account (a portable copy and an installed one) keep a password each.
        self.assertEqual(self.telefone.mkcol("trabalho", "Trabalho"), 201)
        outra = self.outra_copia()
        self.configura_ok()
        self.configura_em(outra)
        self.configura_em(outra, "--livro", self.servidor.livro.replace("/agenda/", "/trabalho/"))
        self.programa.poe("A", 1, 0, "Ana Lima", "1")
        self.sincroniza()
        self.assertEqual(self.lado_servidor(), [("Ana Lima", "1")])
        status, saida, erros = self.roda("--remover-sincronia", programa=outra)
        self.assertEqual(status, 0, saida + erros)
        self.assertIn("0 recebidos, 0 enviados", self.sincroniza())
        status, saida, erros = self.roda("--sincronizar", programa=outra)
        self.assertEqual(status, 1)
        self.assertIn("não está configurada", erros)

    def test_remover_sincronia(self):
        self.configura_ok()
        self.programa.poe("R", 1, 0, "Rita Maia", "1")
        self.sincroniza()
        arquivos = [os.path.join(self.programa.pasta, n) for n in ("sincronia.json", "sincronia-estado.json")]
        with open(arquivos[0], "rb") as f:
            configuracao = f.read()
        status, saida, erros = self.roda("--remover-sincronia")
        self.assertEqual(status, 0, saida + erros)
        self.assertIn("foi removida", saida)
        for a in arquivos:
            self.assertFalse(os.path.exists(a), a)
        self.assertEqual(self.lado_local(), [("Rita Maia", "1")])
        self.assertEqual(self.lado_servidor(), [("Rita Maia", "1")])
        # The password went too: the same configuration brought back finds none.
        with open(arquivos[0], "wb") as f:
            f.write(configuracao)
        status, saida, erros = self.roda("--sincronizar")
        self.assertEqual(status, 1)
        self.assertIn("A senha da sincronia não está no chaveiro", erros)
        os.remove(arquivos[0])
        status, saida, erros = self.roda("--remover-sincronia")
        self.assertEqual(status, 0, saida + erros)
        self.assertIn("não estava configurada", saida)

    def test_chaveiro_trancado(self):
        self.configura_ok()
        tranca_chaveiro(self.chaveiro.env)
        trancado = "O chaveiro da sessão está trancado"
        status, saida, erros = self.roda("--sincronizar")
        self.assertEqual(status, 1)
        self.assertIn(trancado, erros)
        self.assertNotIn("não está no chaveiro", erros)
        status, saida, erros = self.configura()
        self.assertEqual(status, 1)
        self.assertIn(trancado, erros)
        # Nothing is removed while the password cannot be.
        status, saida, erros = self.roda("--remover-sincronia")
        self.assertEqual(status, 1)
        self.assertIn(trancado, erros)
        self.assertIn("Nada foi removido", erros)
        self.assertTrue(os.path.exists(os.path.join(self.programa.pasta, "sincronia.json")))


class Ajudante(Base):
    def test_ajudante_por_ligacao(self):
        # A packager's layout: bin/varnelo, and bin/varnelo-sincronia a link into libexec. The
        # store is the installed copy's, in the user's data folder, not one in libexec.
        raiz = os.path.join(self.pasta, "prefixo")
        for sub in ("bin", "libexec"):
            os.makedirs(os.path.join(raiz, sub))
        origem = os.path.dirname(FERRAMENTAS["varnelo"])
        shutil.copy2(os.path.join(origem, "varnelo"), os.path.join(raiz, "bin", "varnelo"))
        shutil.copy2(os.path.join(origem, "varnelo-sincronia"), os.path.join(raiz, "libexec", "varnelo-sincronia"))
        os.symlink("../libexec/varnelo-sincronia", os.path.join(raiz, "bin", "varnelo-sincronia"))
        varnelo = os.path.join(raiz, "bin", "varnelo")
        env = self.chaveiro.env
        r = subprocess.run([varnelo, "--configurar-sincronia", self.servidor.livro, USUARIO],
                           input=(SENHA + "\n").encode(), capture_output=True, env=env, timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        dados = os.path.join(env["XDG_DATA_HOME"], "varnelo")
        self.assertTrue(os.path.exists(os.path.join(dados, "sincronia.json")))
        self.telefone.poe("l.vcf", vcard("Lia Souza", "1", uid="l"))
        r = subprocess.run([varnelo, "--sincronizar"], capture_output=True, env=env, timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertTrue(os.path.exists(os.path.join(dados, "Dat", "L", "1.dat")))
        self.assertEqual(sorted(os.listdir(os.path.join(raiz, "libexec"))), ["varnelo-sincronia"])
        # Run by its link with no varnelo beside its real file, it says so and touches nothing.
        r = subprocess.run([os.path.join(raiz, "bin", "varnelo-sincronia"), "--sincronizar"], capture_output=True,
                           env=env, timeout=60)
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("não há um varnelo ao lado", r.stderr.decode())
        self.assertEqual(sorted(os.listdir(os.path.join(raiz, "libexec"))), ["varnelo-sincronia"])
        # A link to a portable copy's helper syncs that copy's store.
        atalhos = os.path.join(self.pasta, "atalhos")
        os.makedirs(atalhos)
        os.symlink(os.path.join(self.programa.pasta, "varnelo-sincronia"), os.path.join(atalhos, "varnelo-sincronia"))
        self.configura_ok()
        r = subprocess.run([os.path.join(atalhos, "varnelo-sincronia"), "--sincronizar"], capture_output=True,
                           env=env, timeout=60, cwd=atalhos)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.lado_local(), [("Lia Souza", "1")])
        self.assertEqual(os.listdir(atalhos), ["varnelo-sincronia"])

    def test_sincronia_segura_a_agenda(self):
        # While a sync holds the store, whoever finds it held is told that a sync has it.
        meio = apoio.Intermediario(self.servidor)
        self.addCleanup(meio.para)
        status, saida, erros = self.configura(meio.livro)
        self.assertEqual(status, 0, saida + erros)
        meio.mudo = True
        del meio.pedidos[:]
        primeira = self.programa.inicia("--sincronizar", env=self.chaveiro.env)
        self.addCleanup(lambda: (primeira.kill(), primeira.wait()))
        prazo = time.time() + 30
        while not meio.pedidos:
            self.assertLess(time.time(), prazo, "the sync never asked the server")
            time.sleep(0.05)
        self.assertTrue(self.programa.agenda_ocupada())
        status, saida, erros = self.roda("--sincronizar")
        self.assertEqual(status, 1)
        self.assertIn("Uma sincronia com o catálogo de endereços está usando a agenda agora", erros)
        self.assertNotIn("já está aberto", erros)
        contatos = os.path.join(self.pasta, "c.vcf")
        with open(contatos, "w") as f:
            f.write(vcard("Caio Melo", "1"))
        status, saida, erros = self.roda("--importar", contatos)
        self.assertEqual(status, 1)
        self.assertIn("Uma sincronia com o catálogo de endereços está usando a agenda agora", erros)
        primeira.kill()
        primeira.wait()
        status, saida, erros = self.roda("--importar", contatos)
        self.assertEqual(status, 0, saida + erros)


class Automatica(Base):
    """The record of syncs, and the automatic sync: a systemd user timer whose service runs
    --sincronizar --se-livre. No systemd runs here: a systemctl of the test's own records what it
    is asked, systemd-analyze checks the units, and the test runs the service's command itself,
    as the timer would."""

    def setUp(self):
        super().setUp()
        self.falso = os.path.join(self.pasta, "falso")
        os.makedirs(self.falso)
        self.chamadas = os.path.join(self.pasta, "systemctl.log")
        self.falha_systemctl(False)
        self.env = dict(self.chaveiro.env, PATH=self.falso + os.pathsep + os.environ.get("PATH", ""))

    def falha_systemctl(self, falha):
        caminho = os.path.join(self.falso, "systemctl")
        with open(caminho, "w") as f:
            f.write('#!/bin/sh\necho "$@" >> "%s"\n%s\n' % (self.chamadas, "echo sem systemd >&2; exit 1" if falha else "exit 0"))
        os.chmod(caminho, 0o755)

    def relatorios(self):
        with open(os.path.join(self.programa.pasta, "sincronia-relatorios.json"), "rb") as f:
            return json.load(f)["relatorios"]

    def test_relatorio(self):
        status, saida, erros = self.roda("--relatorio-sincronia")
        self.assertEqual((status, saida), (0, "Nenhuma sincronia foi feita ainda.\n"), erros)
        self.configura_ok()
        self.programa.poe("A", 1, 0, "Ana Lima", "1")
        self.telefone.poe("b.vcf", vcard("Bia Reis", "2", uid="b"))
        self.telefone.poe("k.vcf", vcard("K" + "x" * 5000, "3", uid="k"))
        self.sincroniza()
        ultimo = self.relatorios()[-1]
        self.assertEqual((ultimo["status"], ultimo["recebidos"], ultimo["enviados"], ultimo["nao_colocados"]),
                         (0, 1, 1, 1))
        self.assertTrue(all(len(l) <= 300 for l in ultimo["linhas"]), ultimo["linhas"])
        status, saida, erros = self.roda("--relatorio-sincronia")
        self.assertEqual(status, 0, erros)
        self.assertRegex(saida, r"Sincronizado às \d\d:\d\d: 1 recebido, 1 enviado, 1 não colocado\n")
        # A failure is kept with its reason.
        self.servidor.para()
        self.sincroniza(1)
        status, saida, erros = self.roda("--relatorio-sincronia")
        self.assertRegex(saida, r"A sincronia falhou às \d\d:\d\d: .*recusou a conexão")
        self.assertEqual(self.relatorios()[-1]["status"], 1)
        # A sync that finds the store held leaves the record to the holder, whose own sync may be
        # rewriting it: a second writer would drop one of the two reports.
        with open(os.path.join(self.programa.pasta, "sincronia-relatorios.json"), "rb") as f:
            antes = f.read()
        with self.programa.agenda_segura():
            status, _, erros = self.roda("--sincronizar")
        self.assertEqual(status, 1)
        self.assertIn("já está aberto", erros)
        with open(os.path.join(self.programa.pasta, "sincronia-relatorios.json"), "rb") as f:
            self.assertEqual(f.read(), antes)
        # A sync that failed before it took the store takes it to keep its report.
        status, _, _ = self.roda("--sincronizar", env=self.chaveiro.sem_chaveiro())
        self.assertEqual(status, 1)
        self.assertIn("chaveiro", self.relatorios()[-1]["linhas"][0])
        # Bounded: the newest 20.
        for _ in range(21):
            self.sincroniza(1)
        self.assertEqual(len(self.relatorios()), 20)
        self.assertEqual(self.relatorios()[0]["status"], 1)

    def instancia(self):
        """The timer's name: the portable template, instanced by the store's folder as systemd escapes it."""
        escapada = subprocess.run(["systemd-escape", "--path", os.path.realpath(self.programa.pasta)],
                                  capture_output=True, text=True, check=True).stdout.strip()
        return "varnelo-portatil@" + escapada

    def comando_do_servico(self, unidades):
        """ExecStart of the template, %f being the instance's path as systemd unescapes it."""
        import shlex
        with open(os.path.join(unidades, "varnelo-portatil@.service")) as f:
            linha = [l for l in f.read().splitlines() if l.startswith("ExecStart=")][0]
        caminho = subprocess.run(["systemd-escape", "--unescape", "--path", self.instancia()[len("varnelo-portatil@"):]],
                                 capture_output=True, text=True, check=True).stdout.strip()
        return shlex.split(linha[len("ExecStart="):].replace("%f", caminho))

    def test_timer(self):
        self.configura_ok()
        self.sincroniza()
        status, saida, erros = self.roda("--ativar-sincronia-automatica", env=self.env)
        self.assertEqual(status, 0, saida + erros)
        self.assertIn("a cada 15 minutos", saida)
        unidades = os.path.join(self.env["XDG_CONFIG_HOME"], "systemd", "user")
        self.assertEqual(sorted(os.listdir(unidades)), ["varnelo-portatil@.service", "varnelo-portatil@.timer"])
        for nome in os.listdir(unidades):
            with open(os.path.join(unidades, nome), "rb") as f, \
                    open(os.path.join(self.programa.pasta, "systemd", nome), "rb") as modelo:
                self.assertEqual(f.read(), modelo.read(), nome)
        nome = self.instancia()
        with open(self.chamadas) as f:
            self.assertEqual(f.read().splitlines(), ["--user daemon-reload", "--user enable --now %s.timer" % nome])
        analyze = shutil.which("systemd-analyze")
        if analyze:
            # The instance as systemd would load it, with the store's folder in its %f.
            verificar = os.path.join(self.pasta, "verificar")
            os.makedirs(verificar)
            for tipo in ("service", "timer"):
                shutil.copy(os.path.join(unidades, "varnelo-portatil@." + tipo), os.path.join(verificar, nome + "." + tipo))
            r = subprocess.run([analyze, "verify"] + [os.path.join(verificar, n) for n in sorted(os.listdir(verificar))],
                               capture_output=True)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        comando = self.comando_do_servico(unidades)
        self.assertEqual(comando, [os.path.join(os.path.realpath(self.programa.pasta), "varnelo"), "--sincronizar", "--se-livre"])
        # With the window open the timer's sync does nothing and says nothing.
        self.programa.poe("A", 1, 0, "Ana Lima", "1")
        janela = self.abre_janela()
        relatados = len(self.relatorios())
        r = subprocess.run(comando, capture_output=True, env=self.chaveiro.env, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        self.assertEqual(self.telefone.lista(), {})
        self.assertEqual(len(self.relatorios()), relatados)
        janela.kill()
        janela.wait()
        # Without it, the sync runs.
        r = subprocess.run(comando, capture_output=True, env=self.chaveiro.env, timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.lado_servidor(), [("Ana Lima", "1")])
        # Off again: disabled, and the copied template goes; --remover-sincronia does the same.
        status, saida, erros = self.roda("--desativar-sincronia-automatica", env=self.env)
        self.assertEqual((status, saida), (0, "Sincronia automática desativada.\n"), erros)
        self.assertEqual(os.listdir(unidades), [])
        with open(self.chamadas) as f:
            self.assertEqual(f.read().splitlines()[-2:], ["--user disable --now %s.timer" % nome, "--user daemon-reload"])
        status, saida, erros = self.roda("--desativar-sincronia-automatica", env=self.env)
        self.assertEqual((status, saida), (0, "A sincronia automática não estava ativada.\n"), erros)
        self.roda("--ativar-sincronia-automatica", env=self.env)
        # Another portable store's timer still needs the template: only this one is disabled.
        ligacoes = os.path.join(unidades, "timers.target.wants")
        os.makedirs(ligacoes)
        os.symlink("../varnelo-portatil@.timer", os.path.join(ligacoes, "varnelo-portatil@outra.timer"))
        status, saida, erros = self.roda("--remover-sincronia", env=self.env)
        self.assertEqual(status, 0, saida + erros)
        self.assertEqual(sorted(os.listdir(unidades)),
                         ["timers.target.wants", "varnelo-portatil@.service", "varnelo-portatil@.timer"])
        with open(self.chamadas) as f:
            self.assertEqual(f.read().splitlines()[-1], "--user disable --now %s.timer" % nome)
        # Not configured: the timer's command stays quiet too.
        r = subprocess.run(comando, capture_output=True, env=self.chaveiro.env, timeout=60)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))

    def test_timer_recusado(self):
        self.configura_ok()
        # A systemd that does not answer: the user is told how to turn it on.
        self.falha_systemctl(True)
        status, saida, erros = self.roda("--ativar-sincronia-automatica", env=self.env)
        self.assertEqual(status, 1)
        self.assertIn("não as ativou (sem systemd)", erros)
        self.assertIn("systemctl --user enable --now %s.timer" % self.instancia(), erros)
        # A file of that name that is not ours is never replaced nor removed.
        unidades = os.path.join(self.env["XDG_CONFIG_HOME"], "systemd", "user")
        timer = os.path.join(unidades, "varnelo-portatil@.timer")
        with open(timer, "w") as f:
            f.write("[Timer]\nOnCalendar=daily\n")
        self.falha_systemctl(False)
        status, saida, erros = self.roda("--ativar-sincronia-automatica", env=self.env)
        self.assertEqual(status, 1)
        self.assertIn("não é do Varnelo", erros)
        status, saida, erros = self.roda("--desativar-sincronia-automatica", env=self.env)
        self.assertEqual(status, 1)
        with open(timer) as f:
            self.assertEqual(f.read(), "[Timer]\nOnCalendar=daily\n")
        # A portable copy that lost its templates says so.
        shutil.rmtree(os.path.join(self.programa.pasta, "systemd"))
        os.remove(timer)
        status, saida, erros = self.roda("--ativar-sincronia-automatica", env=self.env)
        self.assertEqual(status, 1)
        self.assertIn("Não foi possível ler", erros)


class Janela(Base):
    def test_janela_sincroniza_ao_abrir(self):
        # The real window with the real helper: once it is up it syncs, under its own hold.
        self.configura_ok()
        self.programa.poe("A", 1, 0, "Ana Lima", "1")
        self.telefone.poe("b.vcf", vcard("Bia Reis", "2", uid="b"))
        janela = self.programa.inicia(env=dict(self.chaveiro.env, QT_QPA_PLATFORM="offscreen"))
        self.addCleanup(lambda: (janela.kill(), janela.wait()))
        # The record is the sync's last write, and the helper is the window's only child: once
        # the record is there and the child is gone, the sync has ended.
        registro = os.path.join(self.programa.pasta, "sincronia-relatorios.json")

        def filhos():
            lista = []
            for tarefa in os.listdir("/proc/%d/task" % janela.pid):
                with open("/proc/%d/task/%s/children" % (janela.pid, tarefa)) as f:
                    lista += f.read().split()
            return lista

        prazo = time.time() + 120
        while not os.path.exists(registro) or filhos():
            self.assertIsNone(janela.poll(), "the window ended")
            self.assertLess(time.time(), prazo, "the window never synced")
            time.sleep(0.1)
        self.assertIn(("Bia Reis", "2"), self.lado_local())
        self.assertEqual(self.lado_servidor(), [("Ana Lima", "1"), ("Bia Reis", "2")])
        self.assertTrue(self.programa.agenda_ocupada())
        self.assertIsNone(janela.poll())
        with open(os.path.join(self.programa.pasta, "sincronia-relatorios.json"), "rb") as f:
            ultimo = json.load(f)["relatorios"][-1]
        self.assertEqual((ultimo["status"], ultimo["recebidos"], ultimo["enviados"]), (0, 1, 1))
        # Another program is told that Varnelo is open, not that a sync has it.
        status, saida, erros = self.roda("--sincronizar")
        self.assertEqual(status, 1)
        self.assertIn("já está aberto", erros)


class Dois_Sentidos(Base):
    def test_dois_sentidos(self):
        self.configura_ok()
        self.programa.poe("A", 1, 0, "Ana Lima", "1111 / 2222")
        self.programa.poe("B", 3, 4, "Bruno Sá", "3333")
        foto = "PHOTO;ENCODING=b;TYPE=JPEG:" + "QUJD" * 40
        self.telefone.poe("carla.vcf", vcard("Carla Dias", "4444", uid="carla",
                                             extra=["EMAIL;TYPE=INTERNET:carla@exemplo.org", foto,
                                                    "BDAY:1990-01-02", "item1.X-ABLabel:casa"]))
        self.telefone.poe("davi.vcf", vcard("Davi Reis", "5555", uid="davi"))
        saida = self.sincroniza()
        self.assertIn("2 recebidos, 2 enviados", saida)
        self.assertIguais()
        self.assertEqual(self.programa.pagina("C", 1)[0], ("Carla Dias", "4444"))
        # New cards: 3.0, UTF-8, CR LF, UID, FN, N, one TEL per part; href <uid>.vcf.
        estado = self.estado()
        ana = [r for r in estado["registros"] if r["nome"] == "Ana Lima"][0]
        self.assertEqual(ana["href"], ana["uid"] + ".vcf")
        st, _, bruto = self.telefone.pede("GET", self.telefone.href(ana["href"]))
        self.assertEqual(st, 200)
        texto = bruto.decode("utf-8")
        self.assertIn("VERSION:3.0", texto)
        self.assertEqual(valores(texto, "TEL"), ["1111", "2222"])
        self.assertEqual(valores(texto, "UID"), [ana["uid"]])
        self.assertTrue(all(l == "" or l.endswith("\r") for l in texto.split("\n")))
        bruno = [r for r in estado["registros"] if r["nome"] == "Bruno Sá"][0]
        self.assertIn("FN:Bruno Sá".encode("utf-8"), self.telefone.pede("GET", self.telefone.href(bruno["href"]))[2])

        # Nothing changed: nothing moves.
        self.assertIn("0 recebidos, 0 enviados, 0 apagados aqui, 0 apagados no servidor, 0 conflitos",
                      self.sincroniza())

        # Changes on both sides, none on the same entry.
        texto, etag = self.telefone.cartao("carla.vcf")
        self.telefone.poe("carla.vcf", texto.replace("4444", "4444-9"), etag)
        _, etag = self.telefone.cartao("davi.vcf")
        self.telefone.apaga("davi.vcf", etag)
        self.programa.poe("A", 1, 0, "Ana Lima Souza", "1111 / 2222")
        self.programa.poe("B", 3, 4, "", "")
        self.programa.poe("E", 1, 0, "Elisa Nunes", "6666")
        saida = self.sincroniza()
        self.assertIn("1 recebido, 2 enviados, 1 apagado aqui, 1 apagado no servidor, 0 conflitos", saida)
        self.assertIguais()
        self.assertNotIn("Bruno Sá", str(self.lado_servidor()))

        # A change from here keeps what the card holds beyond the name and the phone.
        self.programa.poe("C", 1, 0, "Carla Dias Melo", "7777")
        self.sincroniza()
        texto, _ = self.telefone.cartao("carla.vcf")
        self.assertEqual(valores(texto, "FN"), ["Carla Dias Melo"])
        self.assertEqual(valores(texto, "TEL"), ["7777"])
        self.assertEqual(valores(texto, "EMAIL"), ["carla@exemplo.org"])
        self.assertEqual(valores(texto, "BDAY"), ["1990-01-02"])
        self.assertEqual(valores(texto, "X-ABLABEL"), ["casa"])
        self.assertEqual(valores(texto, "PHOTO"), ["QUJD" * 40])
        self.assertEqual(valores(texto, "UID"), ["carla"])
        self.assertIguais()


class Conflitos(Base):
    def test_conflitos(self):
        self.configura_ok()
        for i, nome in enumerate(["Fabio Alves", "Gil Prado", "Hugo Rosa", "Iara Luz"]):
            self.telefone.poe("c%d.vcf" % i, vcard(nome, "100%d" % i, uid="c%d" % i))
        self.sincroniza()
        muda = lambda href, velho, novo: self.telefone.poe(
            href, self.telefone.cartao(href)[0].replace(velho, novo), self.telefone.cartao(href)[1])
        # Both changed, to different values: both survive.
        muda("c0.vcf", "1000", "2000")
        self.programa.poe("F", 1, 0, "Fabio Alves", "3000")
        # Both changed, to the same values once normalised: no conflict.
        muda("c1.vcf", "1001", "(11) 5555-1001")
        self.programa.poe("G", 1, 0, "Gil Prado", "11 5555 1001")
        # Deleted on the phone, changed here: made again.
        self.telefone.apaga("c2.vcf", self.telefone.cartao("c2.vcf")[1])
        self.programa.poe("H", 1, 0, "Hugo Rosa", "9002")
        # Emptied here, changed on the server: it comes back with the server's version.
        muda("c3.vcf", "1003", "8003")
        self.programa.poe("I", 1, 0, "", "")
        saida = self.sincroniza()
        self.assertIn("1 conflito,", saida)
        self.assertIn("Fabio Alves (2000)", saida)
        self.assertIn("Fabio Alves (3000)", saida)
        local = self.lado_local()
        self.assertIn(("Fabio Alves", "2000"), local)
        self.assertIn(("Fabio Alves", "3000"), local)
        self.assertEqual(self.programa.pagina("F", 1)[0], ("Fabio Alves", "2000"))
        self.assertEqual(self.programa.pagina("G", 1)[0], ("Gil Prado", "11 5555 1001"))
        self.assertIn(("Hugo Rosa", "9002"), self.lado_servidor())
        self.assertEqual(self.programa.pagina("I", 1)[0], ("Iara Luz", "8003"))
        self.assertEqual(len([s for s in self.lado_servidor() if s[0] == "Gil Prado"]), 1)
        self.sincroniza()
        # Compared normalised, the two Gil phones are one.
        servidor = [s for s in self.lado_servidor() if s[0] != "Gil Prado"]
        local = [s for s in self.lado_local() if s[0] != "Gil Prado"]
        self.assertEqual(servidor, local)
        self.assertIn("0 recebidos, 0 enviados, 0 apagados aqui, 0 apagados no servidor, 0 conflitos",
                      self.sincroniza())


class Sem_Lugar(Base):
    def test_sem_lugar(self):
        self.configura_ok()
        for p in range(1, 11):
            self.programa.grava_pagina("Z", p, [("Zeca %d-%d" % (p, s), "") for s in range(5)])
        self.sincroniza()
        self.telefone.poe("k.vcf", vcard("Karen Kopp", "1", uid="k"))
        self.telefone.poe("z.vcf", vcard("Zilda Mais", "2", uid="z"))
        self.telefone.poe("emoji.vcf", vcard("Olga 😀", "3", uid="emoji"))
        self.telefone.poe("l.vcf", vcard("Lia Paz", "4", uid="l"))
        saida = self.sincroniza()
        self.assertIn("Karen Kopp", saida)
        self.assertIn("Zilda Mais", saida)
        self.assertIn("2 não colocados", saida)
        self.assertIn(("Lia Paz", "4"), self.lado_local())
        # A symbol the page cannot hold is left out here, as the import leaves it out; the card
        # on the server keeps it.
        self.assertIn(("Olga", "3"), self.lado_local())
        self.assertIn("Olga 😀", self.telefone.cartao("emoji.vcf")[0])
        for href in ("k.vcf", "z.vcf", "emoji.vcf"):
            self.assertIsNotNone(self.telefone.cartao(href)[0], href)
        self.assertNotIn("Karen", str(self.lado_local()))
        # Once the letter has room, the card left out finds its place; the others are told again.
        self.programa.poe("Z", 10, 4, "", "")
        saida = self.sincroniza()
        self.assertIn(("Zilda Mais", "2"), self.lado_local(), saida)
        self.assertIn("Karen Kopp", saida)
        self.assertIn("1 não colocado\n", saida)


class Servidor_Vazio(Base):
    def test_servidor_vazio(self):
        self.configura_ok()
        self.programa.poe("M", 1, 0, "Mara Dutra", "1")
        self.programa.poe("N", 1, 0, "Nelson Lobo", "2")
        self.sincroniza()
        for href, etag in self.telefone.lista().items():
            self.telefone.apaga(href, etag)
        saida = self.sincroniza(1)
        self.assertIn("nada foi apagado", saida)
        self.assertNotIn("recebidos", saida)
        self.assertEqual(len(self.lado_local()), 2)
        # Emptied on both sides: nothing would be deleted here, and the sync goes through.
        self.programa.poe("M", 1, 0, "", "")
        self.programa.poe("N", 1, 0, "", "")
        self.sincroniza()
        self.assertEqual(self.estado()["registros"], [])
        self.assertIguais()


    def test_configurada_de_novo(self):
        # The refusal tells the user to configure again when the book was really emptied; that
        # must then work: the phone book goes up again, once.
        self.configura_ok()
        self.programa.poe("M", 1, 0, "Mara Dutra", "1")
        self.programa.poe("N", 1, 0, "Nelson Lobo", "2")
        self.sincroniza()
        for href, etag in self.telefone.lista().items():
            self.telefone.apaga(href, etag)
        self.assertIn("configure a sincronia de novo", self.sincroniza(1))
        self.configura_ok()
        self.sincroniza()
        self.assertIguais()
        self.assertEqual(self.lado_local(), [("Mara Dutra", "1"), ("Nelson Lobo", "2")])
        self.assertIn("0 recebidos, 0 enviados", self.sincroniza())

    def test_pagina_sem_chaves(self):
        # A page left empty or overwritten by another program reads as five free slots; the
        # server's copies are then the only ones left and are not deleted for it.
        self.configura_ok()
        self.programa.poe("B", 2, 0, "Bia Reis", "1")
        self.programa.poe("B", 2, 3, "Beto Luz", "2")
        self.sincroniza()
        caminho = os.path.join(self.programa.pasta, "Dat", "B", "2.dat")
        for nome, conteudo in (("vazia", b""), ("lixo", b"\x00\x01PK\x03\x04 nada\xff\r\nNome0=x\r\n")):
            with self.subTest(nome):
                with open(caminho, "wb") as f:
                    f.write(conteudo)
                saida = self.sincroniza(1)
                self.assertIn("\\Dat\\B\\2.dat", saida)
                self.assertEqual(len(self.lado_servidor()), 2)
        # Another program that writes the page as a page: its emptied slot is a deletion.
        with open(caminho, "wb") as f:
            f.write(b"Telefone5 = 1\r\nNome5 = Bia Reis\r\n")
        self.sincroniza()
        self.assertEqual(self.lado_servidor(), [("Bia Reis", "1")])
        self.assertIguais()

class Estado_Perdido(Base):
    def test_estado_perdido(self):
        self.configura_ok()
        for i in range(12):
            self.programa.poe("O", 1 + i // 5, i % 5, "Otto %02d" % i, "9%03d" % i)
        self.telefone.poe("p.vcf", vcard("Paula Reis", "77", uid="p"))
        self.sincroniza()
        os.remove(os.path.join(self.programa.pasta, "sincronia-estado.json"))
        self.telefone.poe("q.vcf", vcard("Quico Leal", "88", uid="q"))
        self.sincroniza()
        self.assertIguais()
        self.assertEqual(len(self.lado_servidor()), 14)
        # A damaged state file too.
        with open(os.path.join(self.programa.pasta, "sincronia-estado.json"), "wb") as f:
            f.write(b"{ nada")
        saida = self.sincroniza()
        self.assertIn("danificado", saida)
        self.assertIguais()
        self.assertEqual(len(self.lado_servidor()), 14)

    def test_estado_incoerente(self):
        # A state file that parses but cannot be right (edited by hand, half restored) is not
        # believed in part: a slow sync, with no duplicates on either side.
        self.configura_ok()
        self.programa.poe("A", 1, 0, "Ana Lima", "1111")
        self.programa.poe("B", 1, 0, "Bia Reis", "2222")
        self.telefone.poe("c.vcf", vcard("Caio Prado", "3333", uid="c"))
        self.sincroniza()
        caminho = os.path.join(self.programa.pasta, "sincronia-estado.json")
        bom = self.estado()

        def vaga_alem_do_fim(e):
            e["registros"][0]["vaga"] = 99999

        def mesma_vaga(e):
            for r in e["registros"]:
                r["vaga"] = 0

        def repetidos(e):
            e["registros"] += e["registros"]

        for mudanca in (vaga_alem_do_fim, mesma_vaga, repetidos):
            with self.subTest(mudanca.__name__):
                estado = json.loads(json.dumps(bom))
                mudanca(estado)
                with open(caminho, "w") as f:
                    json.dump(estado, f)
                self.assertIn("danificado", self.sincroniza())
                self.assertIguais()
                self.assertEqual(len(self.lado_servidor()), 3)
                self.sincroniza()
                self.assertIguais()
                self.assertEqual(len(self.lado_servidor()), 3)

    def test_sobras_de_uma_gravacao_cortada(self):
        self.configura_ok()
        pasta = self.programa.pasta
        sobra = os.path.join(pasta, ".sincronia-estado.json.varnelo-tmp-0123456789abcdef")
        do_usuario = [os.path.join(pasta, n) for n in ("sincronia-estado.json.copia",
                                                       ".sincronia-estado.json.varnelo-tmp-0123",
                                                       ".outro.json.varnelo-tmp-0123456789abcdef")]
        pasta_do_usuario = os.path.join(pasta, ".sincronia.json.varnelo-tmp-fedcba9876543210")
        ligacao = os.path.join(pasta, ".sincronia.json.varnelo-tmp-00000000000000ff")
        alvo = os.path.join(self.pasta, "alvo")
        for caminho in [sobra, alvo] + do_usuario:
            with open(caminho, "w") as f:
                f.write("{}")
        os.mkdir(pasta_do_usuario)
        os.symlink(alvo, ligacao)
        self.sincroniza()
        self.assertFalse(os.path.exists(sobra))
        for caminho in do_usuario + [pasta_do_usuario, alvo]:
            self.assertTrue(os.path.exists(caminho), caminho)
        self.assertTrue(os.path.islink(ligacao))

    def test_token_invalido(self):
        self.configura_ok()
        self.programa.poe("R", 1, 0, "Rita Maia", "1")
        self.telefone.poe("s.vcf", vcard("Sara Nery", "2", uid="s"))
        self.sincroniza()
        caminho = os.path.join(self.programa.pasta, "sincronia-estado.json")
        estado = self.estado()
        self.assertTrue(estado["token"])
        estado["token"] = "http://radicale.org/ns/sync/" + "0" * 64
        with open(caminho, "w") as f:
            json.dump(estado, f)
        texto, etag = self.telefone.cartao("s.vcf")
        self.telefone.poe("s.vcf", texto.replace(":2\r", ":22\r"), etag)
        self.telefone.poe("t.vcf", vcard("Tito Vaz", "3", uid="t"))
        self.sincroniza()
        self.assertIguais()
        self.assertIn(("Sara Nery", "22"), self.lado_local())
        self.assertEqual(len(self.lado_servidor()), 3)
        self.assertNotEqual(self.estado()["token"], estado["token"])


class Historia(Base):
    def test_restaura_o_que_a_sincronia_apagou(self):
        """The phone deletes cards, the sync deletes their entries here and says how to take that
        back; the history names the sync; a restore to that moment brings the entries back, and the
        next sync sends them to the server as ordinary changes."""
        self.configura_ok()
        self.programa.poe("M", 1, 0, "Marta", "333")
        self.programa.poe("M", 1, 1, "Mario", "1")
        self.programa.poe("A", 2, 3, "Ana", "2")
        self.assertIn("0 recebidos, 3 enviados", self.sincroniza())
        self.assertIguais()
        # Filling free slots here takes nothing away: no way back is offered.
        self.telefone.poe("bia.vcf", vcard("Bia", "9", uid="bia"))
        saida = self.sincroniza()
        self.assertIn("1 recebido, 0 enviados", saida)
        self.assertNotIn("Para desfazer", saida)

        for nome, (texto, etag) in self.telefone.cartoes().items():
            if valores(texto, "FN")[0] in ("Marta", "Mario"):
                self.telefone.apaga(nome, etag)
        saida = self.sincroniza()
        self.assertIn("2 apagados aqui", saida)
        desfazer = [linha for linha in saida.splitlines() if linha.startswith("Para desfazer: varnelo --restaurar ")]
        self.assertEqual(len(desfazer), 1, saida)
        self.assertEqual(self.programa.pagina("M", 1)[:2], [("", ""), ("", "")])

        status, lista, erros = self.roda("--historico")
        self.assertEqual(status, 0, lista + erros)
        self.assertIn(" sincronia: M, página 1, posição 1: Marta (333) → vazia\n", lista)
        self.assertIn(" sincronia: M, página 1, posição 2: Mario (1) → vazia\n", lista)
        self.assertIn(" sincronia: B, página 1, posição 1: vazia → Bia (9)\n", lista)

        status, restaura, erros = self.roda("--restaurar", desfazer[0].split()[-1], "--sim")
        self.assertEqual(status, 0, restaura + erros)
        self.assertIn("2 posições restauradas.", restaura)
        self.assertEqual(self.programa.pagina("M", 1)[:2], [("Marta", "333"), ("Mario", "1")])
        self.assertEqual(self.programa.pagina("B", 1)[0], ("Bia", "9"))
        status, lista, _ = self.roda("--historico", "1")
        self.assertIn(" restauração: M, página 1, posição 1: vazia → Marta (333)\n", lista)

        saida = self.sincroniza()
        self.assertIn("0 recebidos, 2 enviados, 0 apagados aqui", saida)
        self.assertIguais()
        self.assertIn(("Marta", "333"), self.lado_servidor())


class Https(Base):
    tls = True

    def test_https(self):
        status, saida, erros = self.configura()
        self.assertEqual(status, 1)
        self.assertIn("assinado por ele mesmo", erros)
        self.assertNotIn("self-signed", erros)
        self.assertIn("configure de novo com --certificado ARQUIVO", erros)
        self.assertFalse(os.path.exists(os.path.join(self.programa.pasta, "sincronia.json")))
        # A file name is bytes, as the import takes it.
        estranho = os.path.join(os.fsencode(self.pasta), b"certificado-\xff.pem")
        shutil.copyfile(self.certificado, estranho)
        self.configura_ok("--certificado", estranho)
        self.programa.poe("U", 1, 0, "Ulisses Pena", "1")
        self.telefone.poe("v.vcf", vcard("Vera Cruz", "2", uid="v"))
        self.sincroniza()
        self.assertIguais()
        # Another certificate on the same address is refused.
        outro = os.path.join(self.pasta, "outro.pem")
        subprocess.run([FERRAMENTAS["openssl"], "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", os.path.join(self.pasta, "outro.key"), "-out", outro],
                       check=True, capture_output=True)
        status, _, erros = self.configura(None, SENHA, "--certificado", outro)
        self.assertEqual(status, 1)
        # A certificate was given: the advice is to check it, not to give one.
        self.assertIn("O certificado dado em --certificado não é o que o servidor apresenta", erros)
        self.assertNotIn("configure de novo com --certificado", erros)
        # A sync against a server whose certificate changed tells the failure alone.
        self.servidor.para()
        shutil.copyfile(outro, self.certificado)
        shutil.copyfile(os.path.join(self.pasta, "outro.key"), os.path.join(self.pasta, "servidor.key"))
        self.servidor.inicia()
        saida = self.sincroniza(1)
        self.assertIn("Nada foi mudado", saida)
        self.assertNotIn("recebidos", saida)


class Queda(Base):
    def test_queda(self):
        self.configura_ok()
        rng = random.Random(int(os.environ.get("VARNELO_SEMENTE", "24")))
        for i in range(40):
            self.programa.poe("A", 1 + i // 5, i % 5, "Alvo %02d" % i, "1%03d" % i)
        for i in range(40):
            self.telefone.poe("b%02d.vcf" % i, vcard("Beto %02d" % i, "2%03d" % i, uid="b%02d" % i))
        # The first sync, killed at random moments until one finishes.
        self.duracao = 0.5
        self.mata_e_termina(rng)
        self.assertIguais()
        # Changes on both sides, including conflicts, and more kills.
        for rodada in range(3):
            edicoes = []
            for i in rng.sample(range(40), 8):
                href = "b%02d.vcf" % i
                texto, etag = self.telefone.cartao(href)
                if texto:
                    novo = "9%d%03d" % (rodada, i)
                    novo_texto = re.sub(r"\nTEL[^:\r]*:[^\r]*\r", "\nTEL;TYPE=CELL:%s\r" % novo, texto)
                    self.assertNotEqual(novo_texto, texto)
                    self.telefone.poe(href, novo_texto, etag)
                    edicoes.append(("Beto %02d" % i, novo))
            for i in rng.sample(range(40), 8):
                edicoes.append(("Alvo %02d" % i, "novo %d %d" % (rodada, i)))
                self.programa.poe("A", 1 + i // 5, i % 5, *edicoes[-1])
            for i in rng.sample(range(40), 4):
                edicoes.append(("Beto %02d" % i, "local %d %d" % (rodada, i)))
                self.programa.poe("B", 1 + i // 5, i % 5, *edicoes[-1])
            edicoes.append(("Nina %d" % rodada, "5"))
            self.telefone.poe("n%d.vcf" % rodada, vcard(*edicoes[-1], uid="n%d" % rodada))
            self.mata_e_termina(rng)
            self.assertIguais()
            # No edit is lost, whichever side made it.
            final = self.lado_local()
            for e in edicoes:
                self.assertIn(e, final)
            self.assertEqual(len([e for e in final if e[0].startswith("Alvo")]), 40)

    def mata_e_termina(self, rng):
        # Kills at random moments across what a sync takes here.
        for _ in range(8):
            inicio = time.monotonic()
            p = self.programa.inicia("--sincronizar", env=self.chaveiro.env)
            time.sleep(rng.uniform(0.0, self.duracao))
            if p.poll() is None:
                p.send_signal(signal.SIGKILL)
            else:
                self.duracao = max(self.duracao, time.monotonic() - inicio)
            saida, erros = p.communicate()
            if os.environ.get("VARNELO_DEPURA"):
                print("kill", p.returncode, saida.decode(), erros.decode(), file=sys.stderr)
        self.sincroniza()
        saida = self.sincroniza()
        self.assertIn("0 recebidos, 0 enviados, 0 apagados aqui, 0 apagados no servidor, 0 conflitos", saida)
        # What the killed runs left half-written is gone once a sync has run.
        for raiz, pastas, arquivos in os.walk(self.programa.pasta):
            for nome in pastas + arquivos:
                self.assertNotIn("varnelo-tmp", nome, raiz)


class Protocolo(Base):
    """The server's side of the protocol, bent by a server in front of Radicale."""

    def setUp(self):
        super().setUp()
        self.meio = apoio.Intermediario(self.servidor)
        self.addCleanup(self.meio.para)

    def configura_meio(self):
        status, saida, erros = self.configura(self.meio.livro)
        self.assertEqual(status, 0, saida + erros)

    def test_sem_sync_collection(self):
        self.meio.sem_sync_collection = True
        self.configura_meio()
        self.programa.poe("A", 1, 0, "Ana Lima", "1")
        self.telefone.poe("b.vcf", vcard("Bia Reis", "2", uid="b"))
        self.sincroniza()
        self.assertIguais()
        self.sincroniza()
        self.assertTrue(self.estado()["ctag"])
        # Nothing changed: once a sync has seen the ctag with no write of its own, the ctag alone answers.
        self.sincroniza()
        del self.meio.pedidos[:]
        self.sincroniza()
        self.assertEqual([m for m, _, _ in self.meio.pedidos], ["REPORT", "PROPFIND"])
        texto, etag = self.telefone.cartao("b.vcf")
        self.telefone.poe("b.vcf", texto.replace(":2\r", ":22\r"), etag)
        self.telefone.poe("c.vcf", vcard("Caio Melo", "3", uid="c"))
        self.sincroniza()
        self.assertIguais()
        self.assertIn(("Bia Reis", "22"), self.lado_local())

    def test_resposta_truncada(self):
        self.configura_meio()
        self.sincroniza()
        for i in range(10):
            self.telefone.poe("d%d.vcf" % i, vcard("Davi %d" % i, str(i), uid="d%d" % i))
        self.meio.truncar = True
        del self.meio.pedidos[:]
        self.sincroniza()
        self.assertIguais()
        self.assertEqual(len(self.lado_local()), 10)
        colecao = [c for m, _, c in self.meio.pedidos if m == "REPORT" and b"sync-collection" in c]
        self.assertEqual(len(colecao), 2)

    def test_etag_fraca_ou_ausente(self):
        self.configura_meio()
        for modo in ("fraca", "ausente"):
            self.meio.etag_fraca = modo
            self.programa.poe("E", 1, 0, "Eva " + modo, "1")
            self.sincroniza()
            etags = self.telefone.lista()
            for r in self.estado()["registros"]:
                self.assertEqual(r["etag"], etags[r["href"]], modo)
        self.meio.etag_fraca = False
        self.assertIn("0 recebidos, 0 enviados", self.sincroniza())

    def test_conflito_durante_a_escrita(self):
        self.configura_meio()
        self.telefone.poe("f.vcf", vcard("Fabio Alves", "1", uid="f"))
        self.sincroniza()
        self.programa.poe("F", 1, 0, "Fabio Alves", "2")

        def telefone_escreve(caminho):
            texto, etag = self.telefone.cartao("f.vcf")
            self.telefone.poe("f.vcf", texto.replace("TEL;TYPE=CELL:1", "TEL;TYPE=CELL:3"), etag)

        self.meio.antes_de_alterar = telefone_escreve
        saida = self.sincroniza()
        self.assertIn("1 conflito,", saida)
        puts = [p for m, p, _ in self.meio.pedidos if m == "PUT" and p.endswith("/f.vcf")]
        self.assertEqual(len(puts), 1, "a 412 is not retried blindly")
        self.assertIn(("Fabio Alves", "3"), self.lado_local())
        self.assertIn(("Fabio Alves", "2"), self.lado_local())
        self.assertIguais()

    def test_escritas_com_precondicao_e_leitura_em_lotes(self):
        self.configura_meio()
        for i in range(201):
            self.telefone.poe("l%03d.vcf" % i, vcard("%sLia %03d" % (apoio.LETRAS[i % 25], i), str(i), uid="l%03d" % i))
        self.programa.poe("M", 1, 0, "Mauro Reis", "1")
        del self.meio.pedidos[:], self.meio.cabecalhos[:]
        self.sincroniza()
        puts = [h for (m, _, _), h in zip(self.meio.pedidos, self.meio.cabecalhos) if m == "PUT"]
        self.assertEqual([(h.get("If-None-Match"), h.get("If-Match")) for h in puts], [("*", None)])
        multigets = [c for m, _, c in self.meio.pedidos if m == "REPORT" and b"addressbook-multiget" in c]
        self.assertEqual(len(multigets), 2)
        self.assertEqual(sum(c.count(b"<d:href>") for c in multigets), 201)
        self.assertEqual(len(self.lado_local()), 202)
        # A change and a delete carry If-Match with the stored ETag; a new card If-None-Match: *.
        estado = {r["href"]: r["etag"] for r in self.estado()["registros"]}
        self.assertEqual(self.programa.pagina("A", 1)[:2], [("ALia 000", "0"), ("ALia 025", "25")])
        self.programa.poe("A", 1, 0, "ALia 000", "999")
        self.programa.poe("A", 1, 1, "", "")
        del self.meio.pedidos[:], self.meio.cabecalhos[:]
        self.sincroniza()
        escritas = [(m, p.rsplit("/", 1)[1], h) for (m, p, _), h in zip(self.meio.pedidos, self.meio.cabecalhos)
                    if m in ("PUT", "DELETE")]
        self.assertEqual(sorted((m, n) for m, n, _ in escritas), [("DELETE", "l025.vcf"), ("PUT", "l000.vcf")])
        for m, nome, h in escritas:
            self.assertEqual(h.get("If-Match"), estado[nome])
        self.assertIguais()

    def test_hrefs_hostis(self):
        self.meio.href_hostil = True
        self.configura_meio()
        self.telefone.poe("g.vcf", vcard("Gil Prado", "1", uid="g"))
        self.programa.poe("H", 1, 0, "Hugo Rosa", "2")
        self.sincroniza()
        self.assertNotIn("Hostil", str(self.lado_local()))
        fora = [p for m, p, _ in self.meio.pedidos if m in ("PUT", "DELETE", "GET")
                and not p.startswith(self.telefone.caminho)]
        self.assertEqual(fora, [])
        self.assertIguais()

    def test_resposta_grande_demais(self):
        self.configura_meio()
        self.programa.poe("J", 1, 0, "Joana Dias", "1")
        self.meio.gigante = True
        saida = self.sincroniza(1)
        self.assertIn("passa de 64 MiB", saida)
        self.assertEqual(self.telefone.lista(), {})
        self.assertFalse(os.path.exists(os.path.join(self.programa.pasta, "sincronia-estado.json")))

    def test_cartao_recusado_pelo_servidor(self):
        self.configura_meio()
        self.programa.poe("P", 1, 0, "Paulo Recusado", "1")
        self.programa.poe("Q", 1, 0, "Quitéria Aceita", "2")
        self.programa.poe("R", 1, 0, "", "3")  # a phone and no name: not an entry
        self.meio.recusa_put = "Paulo Recusado".encode()
        saida = self.sincroniza()
        self.assertIn("Paulo Recusado: o servidor recusou o cartão (400)", saida)
        self.assertEqual(self.lado_servidor(), [("Quitéria Aceita", "2")])
        self.assertIn("Paulo Recusado", self.sincroniza())
        self.meio.recusa_put = None
        self.sincroniza()
        self.assertEqual(self.lado_servidor(), [("Paulo Recusado", "1"), ("Quitéria Aceita", "2")])
        self.assertEqual(self.programa.pagina("R", 1)[0], ("", "3"))

    def test_servidor_mudo(self):
        # Connected, and no answer ever: the client's own bound (shortened from 30 s for the
        # test), told in Portuguese.
        self.configura_meio()
        self.programa.poe("A", 1, 0, "Ana Lima", "1")
        self.meio.mudo = True
        inicio = time.time()
        status, saida, erros = self.roda("--sincronizar", env=dict(self.chaveiro.env, VARNELO_PRAZO_SILENCIO_MS="2000"))
        saida += erros
        self.assertEqual(status, 1, saida)
        self.assertGreaterEqual(time.time() - inicio, 1.9)
        self.assertLess(time.time() - inicio, 25)
        self.assertIn("o servidor não respondeu em 2 segundos", saida)
        self.assertNotIn("canceled", saida)
        self.assertNotIn("recebidos", saida)
        self.assertEqual(self.telefone.lista(), {})

    def test_falha_depois_de_uma_rodada(self):
        # A 412 ends a round that is applied; the next round fails: what was applied is told.
        self.configura_meio()
        self.telefone.poe("f.vcf", vcard("Fabio Alves", "1", uid="f"))
        self.sincroniza()
        self.programa.poe("F", 1, 0, "Fabio Alves", "2")
        self.telefone.poe("g.vcf", vcard("Gil Prado", "3", uid="g"))

        def telefone_escreve(caminho):
            texto, etag = self.telefone.cartao("f.vcf")
            self.telefone.poe("f.vcf", texto.replace("TEL;TYPE=CELL:1", "TEL;TYPE=CELL:3"), etag)
            self.meio.recusa_tudo_depois = True

        self.meio.antes_de_alterar = telefone_escreve
        status, saida, erros = self.roda("--sincronizar")
        self.assertEqual(status, 1, saida + erros)
        self.assertIn("recusou o usuário ou a senha", erros)
        self.assertIn("Antes da falha, a sincronia já tinha aplicado: 1 recebido,", saida)
        self.assertNotIn("\n0 recebidos", "\n" + saida)
        self.assertIn(("Gil Prado", "3"), self.lado_local())

    def test_textos_do_servidor_escapados(self):
        # A card's name with a terminal command (C1, which XML lets through) and a reversing mark
        # reaches the report escaped.
        self.configura_meio()
        self.telefone.poe("k.vcf", vcard("Karen \x9b2K\u202eKopp", "1", uid="k"))
        saida = self.sincroniza()
        self.assertIn("2K\\u202EKopp", saida)
        self.assertIsNone(re.search("[\x00-\x09\x0b-\x1f\x7f-\x9f\u202e]", saida), saida)
        # A redirect's address from the server, in the failure.
        self.meio.redireciona_para = "http://localhost:%d/ana/%%E2%%80%%AE\x1b[2J/" % self.servidor.porta
        status, saida, erros = self.configura("http://127.0.0.1:%d/" % self.meio.porta)
        self.assertEqual(status, 1, saida + erros)
        self.assertIsNone(re.search("[\x00-\x09\x0b-\x1f\x7f-\x9f\u202e]", saida + erros), erros)

    def test_redirecao_para_outro_servidor(self):
        self.meio.redireciona_para = "http://localhost:%d/ana/" % self.servidor.porta
        status, saida, erros = self.configura("http://127.0.0.1:%d/" % self.meio.porta)
        self.assertEqual(status, 1, saida + erros)
        self.assertIn("redirecionou", erros)


def principal():
    """The tools from the command line, then the scenarios named there, of the module run
    (this one, or tst_motor.py)."""
    leitor = argparse.ArgumentParser()
    ferramentas = ("varnelo", "radicale", "htpasswd", "dbus-daemon", "gnome-keyring-daemon", "openssl")
    for nome in ferramentas:
        leitor.add_argument("--" + nome, required=True)
    leitor.add_argument("--xandikos")
    # The second client on the same book (tst_segundo_cliente.py).
    leitor.add_argument("--vdirsyncer")
    leitor.add_argument("--khard")
    leitor.add_argument("--servidor", choices=("radicale", "xandikos"), default="radicale")
    args, resto = leitor.parse_known_args()
    for nome in ferramentas + ("xandikos", "servidor", "vdirsyncer", "khard"):
        FERRAMENTAS[nome] = getattr(args, nome.replace("-", "_"))
    unittest.main(module="__main__", argv=[sys.argv[0]] + resto, verbosity=2)


if __name__ == "__main__":
    principal()
