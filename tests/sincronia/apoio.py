"""What the sync scenarios share: a Radicale of their own, a keyring of their own, a phone
played with plain HTTP requests, and a copy of Varnelo whose store the test reads and writes."""
import base64
import contextlib
import http.client
import os
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import time
import urllib.parse
import uuid
import xml.etree.ElementTree as ET

LETRAS = "ABCDEFGHIJLMNOPQRSTUVXZWY"
DAV = "DAV:"
CARD = "urn:ietf:params:xml:ns:carddav"
USUARIO = "ana"
SENHA = "segredo-ana-7731"


def para_processo(processo):
    """Ends a server the test started: politely, then for good."""
    if processo and processo.poll() is None:
        processo.terminate()
        try:
            processo.wait(10)
        except subprocess.TimeoutExpired:
            processo.kill()
            processo.wait()


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Servidor:
    """Debian's Radicale on 127.0.0.1, users in an htpasswd file, /ana/agenda/ made with an
    extended MKCOL."""

    def __init__(self, pasta, radicale, htpasswd, tls=None):
        self.pasta = pasta
        self.radicale = radicale
        self.htpasswd = htpasswd
        self.tls = tls  # (certificate, key)
        self.processo = None
        self.porta = porta_livre()
        os.makedirs(os.path.join(pasta, "storage"), exist_ok=True)
        usuarios = os.path.join(pasta, "users")
        for i, (u, p) in enumerate(((USUARIO, SENHA), ("bea", "outra-456"))):
            args = [htpasswd, "-i", "-B", "-C", "5"] + (["-c"] if i == 0 else []) + [usuarios, u]
            subprocess.run(args, input=p.encode(), check=True, capture_output=True)
        linhas = ["[server]", "hosts = 127.0.0.1:%d" % self.porta, "max_connections = 8", "timeout = 30"]
        if tls:
            linhas += ["ssl = True", "certificate = %s" % tls[0], "key = %s" % tls[1]]
        linhas += ["[auth]", "type = htpasswd", "htpasswd_filename = %s" % usuarios,
                   "htpasswd_encryption = bcrypt", "delay = 0.05",
                   "[rights]", "type = owner_only",
                   "[storage]", "filesystem_folder = %s" % os.path.join(pasta, "storage"),
                   "[web]", "type = none", "[logging]", "level = warning", "mask_passwords = True"]
        with open(os.path.join(pasta, "config"), "w") as f:
            f.write("\n".join(linhas) + "\n")

    @property
    def raiz(self):
        return "%s://127.0.0.1:%d/" % ("https" if self.tls else "http", self.porta)

    caminho_livro = "/ana/agenda/"

    @property
    def livro(self):
        return self.raiz + self.caminho_livro.lstrip("/")

    def muda_senha(self, usuario, senha):
        subprocess.run([self.htpasswd, "-i", "-B", "-C", "5", os.path.join(self.pasta, "users"), usuario],
                       input=senha.encode(), check=True, capture_output=True)

    def inicia(self):
        self.log = open(os.path.join(self.pasta, "radicale.log"), "ab")
        self.processo = subprocess.Popen([self.radicale, "--config", os.path.join(self.pasta, "config")],
                                         stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL)
        prazo = time.time() + 20
        while time.time() < prazo:
            if self.processo.poll() is not None:
                raise RuntimeError("radicale ended: " + open(os.path.join(self.pasta, "radicale.log")).read())
            try:
                with socket.create_connection(("127.0.0.1", self.porta), timeout=0.2):
                    return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError("radicale did not answer")

    def para(self):
        para_processo(self.processo)
        self.processo = None


class Xandikos:
    """Debian's Xandikos on a port of its own, which has no login: a server of ours in front of
    it, on the port the tests use, asks for basic auth and lets each user reach only their own
    folder, as Radicale's owner_only rights do. Its principal is /ana/, its book
    /ana/contacts/agenda/ (addressbook-home-set /ana/contacts/)."""

    caminho_livro = "/ana/contacts/agenda/"

    def __init__(self, pasta, xandikos, tls=None):
        self.pasta = pasta
        self.xandikos = xandikos
        self.tls = tls
        self.processo = None
        self.http = None
        self.porta = porta_livre()
        self.usuarios = {USUARIO: SENHA, "bea": "outra-456"}
        os.makedirs(os.path.join(pasta, "dados"), exist_ok=True)

    @property
    def raiz(self):
        return "%s://127.0.0.1:%d/" % ("https" if self.tls else "http", self.porta)

    @property
    def livro(self):
        return self.raiz + self.caminho_livro.lstrip("/")

    def muda_senha(self, usuario, senha):
        self.usuarios[usuario] = senha

    def inicia(self):
        import http.server
        import threading
        self.porta_interna = porta_livre()
        self.log = open(os.path.join(self.pasta, "xandikos.log"), "ab")
        self.processo = subprocess.Popen(
            [self.xandikos, "-d", os.path.join(self.pasta, "dados"), "--current-user-principal", "/ana/",
             "--autocreate", "-l", "127.0.0.1", "-p", str(self.porta_interna)],
            stdout=self.log, stderr=self.log, stdin=subprocess.DEVNULL)
        prazo = time.time() + 20
        while True:
            if self.processo.poll() is not None:
                raise RuntimeError("xandikos ended: " + open(os.path.join(self.pasta, "xandikos.log")).read())
            try:
                with socket.create_connection(("127.0.0.1", self.porta_interna), timeout=0.2):
                    break
            except OSError:
                if time.time() > prazo:
                    raise RuntimeError("xandikos did not answer")
                time.sleep(0.05)
        dono = self

        class Tratador(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def responde(self, status, cabecalhos, dados):
                self.send_response(status)
                for k, v in cabecalhos:
                    if k.lower() not in ("content-length", "transfer-encoding", "connection", "date", "server"):
                        self.send_header(k, v)
                self.send_header("Content-Length", str(len(dados)))
                self.end_headers()
                self.wfile.write(dados)

            def trata(self):
                tamanho = int(self.headers.get("Content-Length") or 0)
                corpo = self.rfile.read(tamanho) if tamanho else b""
                usuario = None
                auth = self.headers.get("Authorization") or ""
                if auth.startswith("Basic "):
                    try:
                        u, _, p = base64.b64decode(auth[6:]).decode("utf-8").partition(":")
                    except (ValueError, UnicodeDecodeError):
                        u, p = None, None
                    if u in dono.usuarios and dono.usuarios[u] == p:
                        usuario = u
                if usuario is None:
                    return self.responde(401, [("WWW-Authenticate", 'Basic realm="xandikos"')], b"")
                caminho = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
                if not (caminho == "/" or caminho.startswith("/.well-known/")
                        or (caminho + "/").startswith("/%s/" % usuario)) or "/../" in caminho + "/":
                    return self.responde(403, [], b"")
                c = http.client.HTTPConnection("127.0.0.1", dono.porta_interna, timeout=60)
                h = {k: v for k, v in self.headers.items()
                     if k.lower() not in ("content-length", "connection", "authorization")}
                c.request(self.command, self.path, body=corpo, headers=h)
                r = c.getresponse()
                dados = r.read()
                c.close()
                self.responde(r.status, r.getheaders(), dados)

            do_GET = do_HEAD = do_PUT = do_DELETE = do_PROPFIND = do_PROPPATCH = do_REPORT = trata
            do_MKCOL = do_OPTIONS = do_POST = trata

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", self.porta), Tratador)
        self.http.daemon_threads = True
        if self.tls:
            contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            contexto.load_cert_chain(self.tls[0], self.tls[1])
            self.http.socket = contexto.wrap_socket(self.http.socket, server_side=True)
        self.fio = threading.Thread(target=self.http.serve_forever, daemon=True)
        self.fio.start()

    def para(self):
        if self.http:
            self.http.shutdown()
            self.http.server_close()
            self.http = None
        para_processo(self.processo)
        self.processo = None


class Telefone:
    """A phone: plain requests, as a phone's CardDAV client makes them."""

    def __init__(self, livro, usuario=USUARIO, senha=SENHA, contexto=None):
        self.livro = livro if livro.endswith("/") else livro + "/"
        partes = urllib.parse.urlsplit(self.livro)
        self.tls = partes.scheme == "https"
        self.host, self.porta, self.caminho = partes.hostname, partes.port, partes.path
        self.auth = "Basic " + base64.b64encode(("%s:%s" % (usuario, senha)).encode()).decode()
        self.contexto = contexto

    def pede(self, metodo, caminho, corpo=None, cabecalhos=None):
        if self.tls:
            c = http.client.HTTPSConnection(self.host, self.porta, timeout=60, context=self.contexto)
        else:
            c = http.client.HTTPConnection(self.host, self.porta, timeout=60)
        h = {"Authorization": self.auth}
        h.update(cabecalhos or {})
        if isinstance(corpo, str):
            corpo = corpo.encode("utf-8")
        c.request(metodo, caminho, body=corpo, headers=h)
        r = c.getresponse()
        dados = r.read()
        c.close()
        return r.status, {k.lower(): v for k, v in r.getheaders()}, dados

    def mkcol(self, nome="agenda", exibido="Agenda"):
        corpo = ('<?xml version="1.0" encoding="utf-8"?><D:mkcol xmlns:D="DAV:" '
                 'xmlns:CR="urn:ietf:params:xml:ns:carddav"><D:set><D:prop><D:resourcetype><D:collection/>'
                 '<CR:addressbook/></D:resourcetype><D:displayname>%s</D:displayname></D:prop></D:set>'
                 '</D:mkcol>' % exibido)
        base = self.caminho.rstrip("/").rsplit("/", 1)[0] + "/"
        st, _, _ = self.pede("MKCOL", base + nome + "/", corpo,
                             {"Content-Type": "application/xml; charset=utf-8"})
        return st

    def mkcalendar(self, nome="calendario"):
        corpo = ('<?xml version="1.0" encoding="utf-8"?><D:mkcol xmlns:D="DAV:" '
                 'xmlns:C="urn:ietf:params:xml:ns:caldav"><D:set><D:prop><D:resourcetype><D:collection/>'
                 '<C:calendar/></D:resourcetype><D:displayname>Compromissos</D:displayname></D:prop></D:set>'
                 '</D:mkcol>')
        base = self.caminho.rstrip("/").rsplit("/", 1)[0] + "/"
        st, _, _ = self.pede("MKCOL", base + nome + "/", corpo,
                             {"Content-Type": "application/xml; charset=utf-8"})
        return st

    def href(self, nome):
        return self.caminho + urllib.parse.quote(nome)

    def lista(self):
        """{member name: etag}"""
        corpo = '<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop><d:getetag/></d:prop></d:propfind>'
        st, _, dados = self.pede("PROPFIND", self.caminho, corpo, {"Depth": "1", "Content-Type": "application/xml"})
        assert st == 207, st
        saida = {}
        for r in ET.fromstring(dados).findall("{DAV:}response"):
            href = urllib.parse.unquote(r.findtext("{DAV:}href"))
            etag = r.findtext(".//{DAV:}getetag")
            if href.rstrip("/") != self.caminho.rstrip("/") and etag:
                saida[href.rsplit("/", 1)[1]] = etag
        return saida

    def cartao(self, nome):
        st, h, dados = self.pede("GET", self.href(nome))
        return (dados.decode("utf-8"), h.get("etag")) if st == 200 else (None, None)

    def cartoes(self):
        """{member name: (text, etag)}"""
        return {n: self.cartao(n) for n in self.lista()}

    def poe(self, nome, texto, etag=None):
        cab = {"Content-Type": "text/vcard; charset=utf-8"}
        if etag:
            cab["If-Match"] = etag
        else:
            cab["If-None-Match"] = "*"
        st, h, _ = self.pede("PUT", self.href(nome), texto, cab)
        assert st in (201, 204), (st, nome)
        return h.get("etag")

    def apaga(self, nome, etag=None):
        st, _, _ = self.pede("DELETE", self.href(nome), None, {"If-Match": etag} if etag else {})
        assert st in (200, 204), st

    def token(self):
        corpo = ('<?xml version="1.0"?><d:propfind xmlns:d="DAV:"><d:prop><d:sync-token/></d:prop>'
                 '</d:propfind>')
        st, _, dados = self.pede("PROPFIND", self.caminho, corpo, {"Depth": "0", "Content-Type": "application/xml"})
        return ET.fromstring(dados).findtext(".//{DAV:}sync-token")


def vcard(nome, telefone="", uid=None, extra=()):
    uid = uid or str(uuid.uuid4())
    partes = nome.split(" ")
    linhas = ["BEGIN:VCARD", "VERSION:3.0", "UID:" + uid, "FN:" + nome,
              "N:%s;%s;;;" % (partes[-1], " ".join(partes[:-1]))]
    for t in [t for t in telefone.split(" / ") if t]:
        linhas.append("TEL;TYPE=CELL:" + t)
    linhas += list(extra)
    linhas.append("END:VCARD")
    return "\r\n".join(linhas) + "\r\n"


def campos(texto):
    """The unfolded properties of a card: [(NAME with params, value)]"""
    linhas = []
    for fisica in texto.replace("\r\n", "\n").split("\n"):
        if fisica.startswith((" ", "\t")) and linhas:
            linhas[-1] += fisica[1:]
        elif fisica:
            linhas.append(fisica)
    return [tuple(l.split(":", 1)) for l in linhas]


def valores(texto, nome):
    return [v for k, v in campos(texto) if k.split(";")[0].split(".")[-1].upper() == nome]


class Programa:
    """A copy of Varnelo in a folder of its own, its store read and written as page files."""

    def __init__(self, pasta, executavel):
        self.pasta = pasta
        os.makedirs(pasta, exist_ok=True)
        self.exe = os.path.join(pasta, "varnelo")
        # The sync's options run in varnelo-sincronia, which varnelo finds beside itself.
        for nome in ("varnelo", "varnelo-sincronia"):
            origem = os.path.join(os.path.dirname(executavel), nome)
            destino = os.path.join(pasta, nome)
            try:
                os.link(origem, destino)
            except OSError:
                shutil.copy2(origem, destino)
        # The automatic sync's template units, which the portable copy carries beside itself.
        modelos = os.path.join(os.path.dirname(executavel), "systemd")
        if os.path.isdir(modelos):
            shutil.copytree(modelos, os.path.join(pasta, "systemd"))

    def roda(self, *args, entrada=None, env=None, timeout=120, stdin=None):
        return subprocess.run([self.exe, *args], input=entrada, capture_output=True, env=env, timeout=timeout,
                              cwd=self.pasta, stdin=stdin)

    def inicia(self, *args, env=None):
        return subprocess.Popen([self.exe, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                stdin=subprocess.DEVNULL, env=env, cwd=self.pasta)

    def agenda_ocupada(self):
        """Whether another process holds the store's lock (an open-file-description lock on
        Dat/.varnelo-trava); the test's own try is let go at once."""
        import errno
        import fcntl
        import struct
        caminho = os.path.join(self.pasta, "Dat", ".varnelo-trava")
        if not os.path.exists(caminho):
            return False
        fd = os.open(caminho, os.O_WRONLY)
        try:
            trava = struct.pack("hh4xqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
            try:
                fcntl.fcntl(fd, fcntl.F_OFD_SETLK, trava)
            except OSError as e:
                if e.errno in (errno.EAGAIN, errno.EACCES):
                    return True
                raise
            return False
        finally:
            os.close(fd)

    @contextlib.contextmanager
    def agenda_segura(self):
        """The store held as another program holds it, for the block's length."""
        import fcntl
        import struct
        fd = os.open(os.path.join(self.pasta, "Dat", ".varnelo-trava"), os.O_WRONLY | os.O_CREAT, 0o644)
        try:
            fcntl.fcntl(fd, fcntl.F_OFD_SETLK, struct.pack("hh4xqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0))
            yield
        finally:
            os.close(fd)

    def cria_agenda(self):
        for letra in LETRAS:
            os.makedirs(os.path.join(self.pasta, "Dat", letra), exist_ok=True)
            for p in range(1, 11):
                self.grava_pagina(letra, p, [("", "")] * 5)

    def grava_pagina(self, letra, pagina, entradas):
        linhas = ["{ Página %d }" % pagina]
        for s, (n, t) in enumerate(entradas):
            k = 5 * (pagina - 1) + s
            linhas += ["Nome%d=%s" % (k, n), "Telefone%d=%s" % (k, t)]
        with open(os.path.join(self.pasta, "Dat", letra, "%d.dat" % pagina), "wb") as f:
            f.write(("\r\n".join(linhas) + "\r\n").encode("cp1252"))

    def pagina(self, letra, pagina):
        entradas = [["", ""] for _ in range(5)]
        with open(os.path.join(self.pasta, "Dat", letra, "%d.dat" % pagina), "rb") as f:
            for linha in f.read().decode("cp1252").split("\r\n"):
                if "=" not in linha:
                    continue
                chave, valor = [x.strip(" ") for x in linha.split("=", 1)]
                for prefixo, campo in (("Nome", 0), ("Telefone", 1)):
                    if chave.startswith(prefixo) and chave[len(prefixo):].isdigit():
                        k = int(chave[len(prefixo):]) - 5 * (pagina - 1)
                        if 0 <= k < 5:
                            entradas[k][campo] = valor
        return [tuple(e) for e in entradas]

    def entradas(self):
        """{(letter, page, slot 0..4): (name, phone)} of every slot that is not free"""
        saida = {}
        for letra in LETRAS:
            for p in range(1, 11):
                for s, e in enumerate(self.pagina(letra, p)):
                    if e != ("", ""):
                        saida[(letra, p, s)] = e
        return saida

    def poe(self, letra, pagina, posicao, nome, telefone):
        entradas = self.pagina(letra, pagina)
        entradas[posicao] = (nome, telefone)
        self.grava_pagina(letra, pagina, entradas)


class Vdirsyncer:
    """Another client on a book: vdirsyncer keeping a folder of cards (where khard reads) in step
    with it, with a state of its own."""

    def __init__(self, pasta, executavel, livro, usuario=USUARIO, senha=SENHA):
        self.executavel = executavel
        self.cartoes = os.path.join(pasta, "cartoes")
        os.makedirs(self.cartoes)
        self.config = os.path.join(pasta, "config")
        with open(self.config, "w") as f:
            f.write('[general]\nstatus_path = "%s/"\n\n'
                    '[pair livro]\na = "local"\nb = "servidor"\ncollections = null\n\n'
                    '[storage local]\ntype = "filesystem"\npath = "%s/"\nfileext = ".vcf"\n\n'
                    '[storage servidor]\ntype = "carddav"\nurl = "%s"\nusername = "%s"\npassword = "%s"\n'
                    % (os.path.join(pasta, "estado"), self.cartoes, livro, usuario, senha))
        self.env = dict(os.environ, HOME=pasta, LANG="C.UTF-8")
        status, saida = self.roda("discover")
        if status:
            raise RuntimeError("vdirsyncer discover: " + saida)

    def roda(self, acao="sync"):
        """vdirsyncer's run: (status, what it said)"""
        r = subprocess.run([self.executavel, "-c", self.config, acao], capture_output=True, env=self.env,
                           timeout=1200, input=b"")
        return r.returncode, (r.stdout + r.stderr).decode("utf-8", "replace")


class Chaveiro:
    """A session bus of its own with gnome-keyring's Secret Service, unlocked."""

    def __init__(self, pasta, dbus_daemon, gnome_keyring):
        self.pasta = pasta
        os.makedirs(os.path.join(pasta, "home"), exist_ok=True)
        runtime = os.path.join(pasta, "run")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = dict(os.environ, HOME=os.path.join(pasta, "home"),
                        XDG_DATA_HOME=os.path.join(pasta, "home", ".local", "share"),
                        XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(pasta, "home", ".config"))
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.bus = subprocess.Popen([dbus_daemon, "--session", "--nofork", "--print-address=1"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus.stdout.readline().decode().strip()
        self.chaveiro = subprocess.Popen([gnome_keyring, "--unlock", "--foreground", "--components=secrets"],
                                         stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, env=self.env)
        self.chaveiro.stdin.write(b"chave-do-teste")
        self.chaveiro.stdin.close()
        time.sleep(0.3)

    def sem_chaveiro(self):
        env = dict(self.env)
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.pasta, "nenhum-barramento")
        return env

    def para(self):
        for p in (self.chaveiro, self.bus):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


class Intermediario:
    """A server in front of Radicale that passes everything through, except what a test asks it
    to change: a server without sync-collection, truncated answers (507), weak ETags, a phone
    that writes between the sync's read and its write, hostile hrefs, a redirect elsewhere."""

    def __init__(self, servidor):
        import http.server
        import threading
        self.servidor = servidor
        self.sem_sync_collection = False
        self.truncar = False
        self.etag_fraca = False
        self.antes_de_alterar = None  # called once, with the path, before the first PUT with If-Match
        self.href_hostil = False
        self.redireciona_para = None
        self.gigante = False  # a sync-collection answer past the client's bound
        self.recusa_put = None  # a PUT whose body holds these bytes is answered 400
        self.mudo = False  # every request is taken and never answered
        self.recusa_tudo_depois = False  # every later request is answered 401
        self.fim = threading.Event()
        self.tokens_vistos = set()
        self.pedidos = []
        self.cabecalhos = []  # of each request, beside self.pedidos
        dono = self

        class Tratador(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def trata(self):
                tamanho = int(self.headers.get("Content-Length") or 0)
                corpo = self.rfile.read(tamanho) if tamanho else b""
                dono.pedidos.append((self.command, self.path, corpo))
                dono.cabecalhos.append(dict(self.headers))
                if dono.mudo:
                    dono.fim.wait(120)
                    self.close_connection = True
                    return
                status, cabecalhos, dados = dono.responde(self.command, self.path, dict(self.headers), corpo)
                self.send_response(status)
                for k, v in cabecalhos.items():
                    if k.lower() not in ("content-length", "transfer-encoding", "connection"):
                        self.send_header(k, v)
                self.send_header("Content-Length", str(len(dados)))
                self.end_headers()
                self.wfile.write(dados)

            do_GET = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = do_MKCOL = do_OPTIONS = trata

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Tratador)
        self.porta = self.http.server_address[1]
        self.fio = threading.Thread(target=self.http.serve_forever, daemon=True)
        self.fio.start()

    @property
    def livro(self):
        return "http://127.0.0.1:%d%s" % (self.porta, self.servidor.caminho_livro)

    def repassa(self, metodo, caminho, cabecalhos, corpo):
        c = http.client.HTTPConnection("127.0.0.1", self.servidor.porta, timeout=60)
        h = {k: v for k, v in cabecalhos.items()
             if k.lower() not in ("host", "content-length", "connection", "accept-encoding")}
        c.request(metodo, caminho, body=corpo, headers=h)
        r = c.getresponse()
        dados = r.read()
        c.close()
        return r.status, dict(r.getheaders()), dados

    def responde(self, metodo, caminho, cabecalhos, corpo):
        if self.recusa_tudo_depois:
            return 401, {"WWW-Authenticate": 'Basic realm="x"'}, b""
        if self.redireciona_para and (caminho == "/" or caminho.startswith("/.well-known/")):
            return 301, {"Location": self.redireciona_para}, b""
        if metodo == "REPORT" and b"sync-collection" in corpo:
            if self.gigante:
                return 207, {"Content-Type": "application/xml"}, (
                    b'<?xml version="1.0"?><multistatus xmlns="DAV:">' + b" " * (65 << 20) + b"</multistatus>")
            if self.sem_sync_collection:
                return 501, {}, b"not implemented"
            token = ET.fromstring(corpo).findtext("{DAV:}sync-token") or ""
            status, h, dados = self.repassa(metodo, caminho, cabecalhos, corpo)
            if self.truncar and status == 207 and token and token not in self.tokens_vistos:
                # Half of the answer, a 507 for the collection, and the same token back:
                # the client must ask again and merge.
                self.tokens_vistos.add(token)
                raiz = ET.fromstring(dados)
                respostas = raiz.findall("{DAV:}response")
                for r in respostas[len(respostas) // 2:]:
                    raiz.remove(r)
                r507 = ET.Element("{DAV:}response")
                ET.SubElement(r507, "{DAV:}href").text = caminho
                ET.SubElement(r507, "{DAV:}status").text = "HTTP/1.1 507 Insufficient Storage"
                raiz.insert(0, r507)
                raiz.find("{DAV:}sync-token").text = token
                dados = ET.tostring(raiz)
            return status, h, self.hostil(dados)
        if metodo == "PUT" and self.recusa_put and self.recusa_put in corpo:
            return 400, {}, b"refused"
        if metodo == "PUT" and self.antes_de_alterar and "If-Match" in cabecalhos:
            gancho, self.antes_de_alterar = self.antes_de_alterar, None
            gancho(caminho)
        status, h, dados = self.repassa(metodo, caminho, cabecalhos, corpo)
        if metodo == "PUT" and self.etag_fraca:
            h = {k: v for k, v in h.items() if k.lower() != "etag"}
            if self.etag_fraca == "fraca":
                h["ETag"] = 'W/"fraca"'
        if status == 207:
            dados = self.hostil(dados)
        return status, h, dados

    def hostil(self, dados):
        if not self.href_hostil:
            return dados
        try:
            raiz = ET.fromstring(dados)
        except ET.ParseError:
            return dados
        livro = self.servidor.caminho_livro
        for href in ("/bea/agenda/roubo.vcf", livro + "../bea/x.vcf", "http://localhost:%d%sy.vcf"
                     % (self.porta, livro), livro + "sub/z.vcf"):
            r = ET.SubElement(raiz, "{DAV:}response")
            ET.SubElement(r, "{DAV:}href").text = href
            ps = ET.SubElement(r, "{DAV:}propstat")
            p = ET.SubElement(ps, "{DAV:}prop")
            ET.SubElement(p, "{DAV:}getetag").text = '"hostil"'
            ET.SubElement(p, "{urn:ietf:params:xml:ns:carddav}address-data").text = (
                "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:hostil\r\nFN:Hostil Invasor\r\nEND:VCARD\r\n")
            ET.SubElement(ps, "{DAV:}status").text = "HTTP/1.1 200 OK"
        return ET.tostring(raiz)

    def para(self):
        self.fim.set()
        self.http.shutdown()
        self.http.server_close()
