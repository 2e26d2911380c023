"""A second client on the same address book: vdirsyncer keeping a folder of cards that khard
reads and writes, syncing in turns with Varnelo against a real Radicale or Xandikos. Each side
adds, edits and deletes; khard's cards keep what Varnelo does not own; no round duplicates
anything. Same arguments as tst_sincronia.py, with --vdirsyncer and --khard."""
import os
import subprocess

import apoio
import tst_sincronia
from apoio import valores
from tst_sincronia import FERRAMENTAS

Base = tst_sincronia.Base


class Segundo_Cliente(Base):
    def setUp(self):
        super().setUp()
        if not FERRAMENTAS.get("vdirsyncer") or not FERRAMENTAS.get("khard"):
            self.skipTest("vdirsyncer or khard not given")
        self.outro = apoio.Vdirsyncer(os.path.join(self.pasta, "vdir"), FERRAMENTAS["vdirsyncer"], self.servidor.livro)
        self.cartoes = self.outro.cartoes
        self.conf_khard = os.path.join(self.pasta, "vdir", "khard.conf")
        with open(self.conf_khard, "w") as f:
            f.write("[addressbooks]\n[[livro]]\npath = %s\n[general]\neditor = /bin/false\nmerge_editor = /bin/false\n"
                    "[vcard]\npreferred_version = 3.0\n" % self.cartoes)

    def vdirsyncer(self):
        status, saida = self.outro.roda()
        self.assertEqual(status, 0, saida)
        self.assertNotIn("error", saida.lower(), saida)

    def khard(self, *args, entrada=None):
        r = subprocess.run([FERRAMENTAS["khard"], "-c", self.conf_khard, *args], capture_output=True,
                           env=self.outro.env, timeout=60, input=entrada)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return r.stdout.decode("utf-8")

    def khard_cartoes(self):
        """{uid: card text} as khard's folder holds them"""
        saida = {}
        for nome in os.listdir(self.cartoes):
            with open(os.path.join(self.cartoes, nome), encoding="utf-8") as f:
                texto = f.read()
            saida[valores(texto, "UID")[0]] = texto
        return saida

    def lado_khard(self):
        """[(name, phones joined)] as khard lists them, sorted"""
        saida = []
        for linha in self.khard("list", "--parsable", "--fields", "name,phone").splitlines():
            if not linha.strip():
                continue
            nome, telefones = (linha.split("\t") + [""])[:2]
            saida.append((nome, " / ".join(t.split(": ", 1)[-1] for t in telefones.split(", ") if t)))
        return sorted(saida)

    def uid_de(self, nome):
        uids = [u for u, t in self.khard_cartoes().items() if valores(t, "FN") == [nome]]
        self.assertEqual(len(uids), 1, (nome, uids))
        return uids[0]

    def khard_muda_telefone(self, nome, telefone):
        """As a user edits in khard: its whole form, one value changed."""
        uid = self.uid_de(nome)
        formulario = self.khard("show", "--format", "yaml", "uid:" + uid)
        linhas = formulario.splitlines()
        i = [n for n, l in enumerate(linhas) if l.startswith("Phone:")][0]
        linhas[i + 1] = "    cell: '%s'" % telefone
        arquivo = os.path.join(self.pasta, "vdir", "edicao.yaml")
        with open(arquivo, "w") as f:
            f.write("\n".join(linhas) + "\n")
        self.khard("edit", "-i", arquivo, "uid:" + uid, entrada=b"y\n")

    def slot_de(self, nome):
        slots = [k for k, (n, _) in self.programa.entradas().items() if n == nome]
        self.assertEqual(len(slots), 1, (nome, self.programa.entradas()))
        return slots[0]

    def rodadas(self, vezes=1):
        """Both clients in turns; a round the other made needs the next to be seen here."""
        for _ in range(vezes):
            saida = self.sincroniza()
            self.vdirsyncer()
        return saida

    def assertTodosIguais(self):
        self.assertIguais()
        self.assertEqual(self.lado_khard(), self.lado_local())

    def test_em_turnos(self):
        self.configura_ok()
        self.programa.poe("A", 1, 0, "Ana Lima", "1")
        self.programa.poe("E", 1, 0, "Eva Dias", "5")
        self.rodadas()
        self.assertEqual(self.lado_khard(), [("Ana Lima", "1"), ("Eva Dias", "5")])

        # Added with khard: it reaches the phone book under its letter.
        self.khard("new", "-a", "livro", "--vcard-version", "3.0",
                   entrada=("First name : Bruno\nLast name : Melo\nPhone :\n    cell : 2\n"
                            "Email :\n    home : bruno@exemplo.org\nBirthday : 1990-05-06\n"
                            "Note : do khard\n").encode())
        self.vdirsyncer()
        self.rodadas()
        self.assertEqual(self.lado_local(), [("Ana Lima", "1"), ("Bruno Melo", "2"), ("Eva Dias", "5")])
        self.assertEqual(self.slot_de("Bruno Melo")[0], "B")
        self.assertTodosIguais()
        bruno = self.uid_de("Bruno Melo")

        # An edit on each side: khard's phone of Ana here, ours of Bruno's name and phone there,
        # his other properties kept as khard wrote them.
        antes = self.khard_cartoes()[bruno]
        self.khard_muda_telefone("Ana Lima", "11")
        self.vdirsyncer()
        letra, pagina, posicao = self.slot_de("Bruno Melo")
        self.programa.poe(letra, pagina, posicao, "Bruno Mello", "22")
        self.rodadas()
        self.assertEqual(self.lado_local(), [("Ana Lima", "11"), ("Bruno Mello", "22"), ("Eva Dias", "5")])
        self.assertTodosIguais()
        depois = self.khard_cartoes()[bruno]
        self.assertEqual(valores(depois, "FN"), ["Bruno Mello"])
        self.assertEqual(valores(depois, "N"), ["Mello;Bruno;;;"])
        self.assertIn("\nTEL;TYPE=cell:22\n", depois)
        for propriedade in ("EMAIL", "BDAY", "NOTE", "UID", "VERSION"):
            self.assertEqual(valores(depois, propriedade), valores(antes, propriedade), propriedade)
        self.assertIn("bruno@exemplo.org", self.khard("email", "--parsable", "Mello"))

        # A deletion on each side.
        self.khard("remove", "--force", "uid:" + self.uid_de("Ana Lima"))
        self.vdirsyncer()
        letra, pagina, posicao = self.slot_de("Eva Dias")
        self.programa.poe(letra, pagina, posicao, "", "")
        self.rodadas()
        self.assertEqual(self.lado_local(), [("Bruno Mello", "22")])
        self.assertTodosIguais()

        # Several rounds on both: nothing moves, nothing doubles.
        saida = self.rodadas(3)
        self.assertIn("0 recebidos, 0 enviados, 0 apagados aqui, 0 apagados no servidor", saida)
        self.assertTodosIguais()
        self.assertEqual(len(self.khard_cartoes()), 1)
        self.assertEqual(len(self.telefone.lista()), 1)


if __name__ == "__main__":
    tst_sincronia.principal()
