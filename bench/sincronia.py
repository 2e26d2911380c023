#!/usr/bin/env python3
"""The sync against a real Radicale, each figure beside the server's own floor, in one run.

  python3 bench/sincronia.py --varnelo build-bench/varnelo [--vezes 5]

The floor is what a plain client (Python's http.client, one kept-alive connection) spends on the
same requests; the sync's time is the whole process, from exec to its exit, keyring included.
Beside them, vdirsyncer (where it is installed) doing the same sync of the same book into a folder
of its own, also a whole process."""
import argparse
import json
import http.client
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "sincronia"))
import apoio  # noqa: E402
from apoio import LETRAS, SENHA, USUARIO  # noqa: E402


class Cliente:
    """The floor: one connection, requests as bare as the protocol allows."""

    def __init__(self, servidor, caminho):
        self.c = http.client.HTTPConnection("127.0.0.1", servidor.porta, timeout=120)
        self.auth = apoio.Telefone(servidor.livro).auth
        self.caminho = caminho

    def pede(self, metodo, caminho, corpo=None, cab=None):
        h = {"Authorization": self.auth}
        h.update(cab or {})
        self.c.request(metodo, caminho, body=corpo, headers=h)
        r = self.c.getresponse()
        return r.status, r.read()

    def lista(self):
        st, dados = self.pede("PROPFIND", self.caminho,
                              '<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop>'
                              '</d:propfind>', {"Depth": "1", "Content-Type": "application/xml"})
        assert st == 207
        return [urllib.parse.unquote(r.findtext("{DAV:}href")) for r in ET.fromstring(dados).findall("{DAV:}response")
                if r.findtext("{DAV:}href").rstrip("/") != self.caminho.rstrip("/")]

    def multiget(self, hrefs):
        corpo = ('<?xml version="1.0"?><card:addressbook-multiget xmlns:d="DAV:" '
                 'xmlns:card="urn:ietf:params:xml:ns:carddav"><d:prop><d:getetag/><card:address-data/></d:prop>'
                 + "".join("<d:href>%s</d:href>" % urllib.parse.quote(h) for h in hrefs)
                 + "</card:addressbook-multiget>")
        st, dados = self.pede("REPORT", self.caminho, corpo, {"Depth": "0", "Content-Type": "application/xml"})
        assert st == 207
        return dados

    def sync_collection(self, token):
        corpo = ('<?xml version="1.0"?><d:sync-collection xmlns:d="DAV:"><d:sync-token>%s</d:sync-token>'
                 '<d:sync-level>1</d:sync-level><d:prop><d:getetag/></d:prop></d:sync-collection>' % token)
        st, dados = self.pede("REPORT", self.caminho, corpo, {"Depth": "0", "Content-Type": "application/xml"})
        assert st == 207, st
        raiz = ET.fromstring(dados)
        return raiz.findtext("{DAV:}sync-token"), [urllib.parse.unquote(r.findtext("{DAV:}href"))
                                                    for r in raiz.findall("{DAV:}response")]

    def put(self, caminho, texto):
        st, _ = self.pede("PUT", caminho, texto.encode("utf-8"),
                          {"Content-Type": "text/vcard; charset=utf-8", "If-None-Match": "*"})
        assert st == 201, st


def cartao(uid, nome, telefone):
    partes = nome.split(" ")
    return ("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%s\r\nFN:%s\r\nN:%s;%s;;;\r\nTEL:%s\r\nEND:VCARD\r\n"
            % (uid, nome, partes[-1], " ".join(partes[:-1]), telefone))


def nomes():
    """1,250 entries: every slot of every letter."""
    for letra in LETRAS:
        for i in range(50):
            yield letra, i, "%s%s Silva %02d" % (letra, "ana", i), "11 9%04d-%04d" % (LETRAS.index(letra), i)


def cronometra(funcao):
    inicio = time.perf_counter()
    funcao()
    return (time.perf_counter() - inicio) * 1000


def principal():
    leitor = argparse.ArgumentParser()
    leitor.add_argument("--varnelo", required=True)
    leitor.add_argument("--vezes", type=int, default=5)
    args = leitor.parse_args()
    achar = lambda nome: shutil.which(nome) or sys.exit("falta " + nome)
    pasta = tempfile.mkdtemp(prefix="varnelo-bench-sinc-")
    servidor = apoio.Servidor(os.path.join(pasta, "servidor"), achar("radicale"), achar("htpasswd"))
    servidor.inicia()
    chaveiro = apoio.Chaveiro(os.path.join(pasta, "chaveiro"), achar("dbus-daemon"), achar("gnome-keyring-daemon"))
    linhas = []
    try:
        telefone = apoio.Telefone(servidor.livro)
        assert telefone.mkcol() == 201
        assert telefone.mkcol("piso", "Piso") == 201
        programa = apoio.Programa(os.path.join(pasta, "programa"), args.varnelo)
        programa.cria_agenda()

        def roda(*extra, entrada=None):
            r = programa.roda(*extra, entrada=entrada, env=chaveiro.env, timeout=600)
            assert r.returncode == 0, r.stdout.decode() + r.stderr.decode()
            return r.stdout.decode()

        roda("--configurar-sincronia", servidor.livro, USUARIO, entrada=(SENHA + "\n").encode())
        piso = Cliente(servidor, "/ana/piso/")
        livro = Cliente(servidor, "/ana/agenda/")
        outro = None
        if shutil.which("vdirsyncer"):
            outro = apoio.Vdirsyncer(os.path.join(pasta, "vdirsyncer"), shutil.which("vdirsyncer"), servidor.livro)

        def vdirsyncer():
            status, saida = outro.roda()
            assert status == 0, saida

        # 4. 1,250 new entries uploaded, against the same PUTs one by one into an empty book.
        for letra, i, nome, fone in nomes():
            pagina, posicao = 1 + i // 5, i % 5
            entradas = programa.pagina(letra, pagina)
            entradas[posicao] = (nome, fone)
            programa.grava_pagina(letra, pagina, entradas)
        cartoes = [cartao("piso-%s-%02d" % (l, i), n, f) for l, i, n, f in nomes()]
        t_piso = cronometra(lambda: [piso.put("/ana/piso/piso-%d.vcf" % k, c) for k, c in enumerate(cartoes)])
        t_nosso = cronometra(lambda: roda("--sincronizar"))
        assert len(livro.lista()) == 1250
        linhas.append(("envio de 1.250 entradas novas", t_nosso, t_piso, "1.250 PUTs um a um", 1.2, None))

        # 2. The first sync of 1,250 cards from the server, into an empty phone book.
        nossos, pisos, outros = [], [], []
        for _ in range(max(3, args.vezes // 2)):
            programa.cria_agenda()
            os.remove(os.path.join(programa.pasta, "sincronia-estado.json"))
            pisos.append(cronometra(lambda: livro.multiget(livro.lista())))
            nossos.append(cronometra(lambda: roda("--sincronizar")))
            assert len(programa.entradas()) == 1250
            if outro:
                shutil.rmtree(outro.cartoes)
                shutil.rmtree(os.path.join(os.path.dirname(outro.cartoes), "estado"))
                os.makedirs(outro.cartoes)
                assert outro.roda("discover")[0] == 0
                outros.append(cronometra(vdirsyncer))
                assert len(os.listdir(outro.cartoes)) == 1250
        linhas.append(("primeira sincronia de 1.250 cartões", statistics.median(nossos), statistics.median(pisos),
                       "listagem + 1 multiget", 2.0, statistics.median(outros) if outros else None))

        # 1. Nothing changed on either side: requests counted through a server in front.
        meio = apoio.Intermediario(servidor)
        meio_programa = apoio.Programa(os.path.join(pasta, "contagem"), args.varnelo)
        meio_programa.cria_agenda()
        r = meio_programa.roda("--configurar-sincronia", meio.livro, USUARIO, entrada=(SENHA + "\n").encode(),
                               env=chaveiro.env)
        assert r.returncode == 0
        for _ in range(2):
            assert meio_programa.roda("--sincronizar", env=chaveiro.env, timeout=600).returncode == 0
        del meio.pedidos[:]
        assert meio_programa.roda("--sincronizar", env=chaveiro.env).returncode == 0
        pedidos = len(meio.pedidos)
        meio.para()
        roda("--sincronizar")
        token = json.load(open(os.path.join(programa.pasta, "sincronia-estado.json")))["token"]
        nossos, pisos, outros = [], [], []
        for _ in range(args.vezes):
            pisos.append(cronometra(lambda: livro.sync_collection(token)))
            nossos.append(cronometra(lambda: roda("--sincronizar")))
            if outro:
                outros.append(cronometra(vdirsyncer))
        linhas.append(("sincronia sem mudança (%d pedidos)" % pedidos, statistics.median(nossos),
                       statistics.median(pisos), "1 sync-collection", 2.0,
                       statistics.median(outros) if outros else None))

        # 3. Ten changes on the server.
        nossos, pisos, outros = [], [], []
        todos = sorted(telefone.lista())
        for vez in range(args.vezes):
            token = json.load(open(os.path.join(programa.pasta, "sincronia-estado.json")))["token"]
            for href in todos[vez * 10:(vez + 1) * 10]:
                texto, etag = telefone.cartao(href)
                telefone.poe(href, texto.replace("TEL:", "TEL:%d" % vez, 1), etag)
            def piso_dez():
                _, hrefs = livro.sync_collection(token)
                livro.multiget(hrefs)
            pisos.append(cronometra(piso_dez))
            nossos.append(cronometra(lambda: roda("--sincronizar")))
            if outro:
                outros.append(cronometra(vdirsyncer))
        linhas.append(("dez mudanças no servidor", statistics.median(nossos), statistics.median(pisos),
                       "sync-collection + 1 multiget", 2.0, statistics.median(outros) if outros else None))
    finally:
        chaveiro.para()
        servidor.para()
        shutil.rmtree(pasta, True)

    print("| Sincronia (mediana) | Varnelo (ms) | Piso (ms) | o piso | Razão | Meta | vdirsyncer (ms) | Varnelo/vdirsyncer |")
    print("|---|---:|---:|---|---:|---:|---:|---:|")
    for nome, nosso, piso_ms, descricao, meta, outro_ms in linhas:
        razao = nosso / piso_ms
        print("| %s | %.1f | %.1f | %s | %.2f× | ≤ %.1f× (%s) | %s | %s |"
              % (nome, nosso, piso_ms, descricao, razao, meta, "cumprida" if razao <= meta else "não cumprida",
                 "%.1f" % outro_ms if outro_ms else "—", "%.2f×" % (nosso / outro_ms) if outro_ms else "—"))


if __name__ == "__main__":
    principal()
