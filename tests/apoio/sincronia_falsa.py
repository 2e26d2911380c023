#!/usr/bin/env python3
"""A varnelo-sincronia for the window's tests: it checks that the window lent it its hold on the
store (VARNELO_TRAVA: an open file whose lock is held through it, and that nobody else can take),
then does what FALSA_MODO says: "recebe" writes the page FALSA_PAGINA with the bytes of
FALSA_BYTES and puts FALSA_RELATORIO in place as the record, "falha" does the record and fails,
"espera" waits to be killed."""
import errno
import fcntl
import os
import shutil
import struct
import sys
import time

loja = os.environ["FALSA_LOJA"]
fd = int(os.environ.get("VARNELO_TRAVA", "-1"))
trava = struct.pack("hh4xqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
caminho_trava = os.path.join(loja, "Dat", ".varnelo-trava")
try:
    if os.fstat(fd).st_ino != os.stat(caminho_trava).st_ino:
        sys.exit("the handle is not the store's lock file")
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, trava)
except OSError as e:
    sys.exit("no hold lent: %s" % e)
outro = os.open(caminho_trava, os.O_WRONLY)
try:
    fcntl.fcntl(outro, fcntl.F_OFD_SETLK, trava)
    sys.exit("the store was not held")
except OSError as e:
    if e.errno not in (errno.EAGAIN, errno.EACCES):
        raise
finally:
    os.close(outro)
with open(os.path.join(loja, "chamadas"), "a") as f:
    f.write(" ".join(sys.argv[1:]) + "\n")

modo = os.environ.get("FALSA_MODO", "recebe")
if modo == "espera":
    time.sleep(120)
if os.environ.get("FALSA_RELATORIO"):
    shutil.copyfile(os.environ["FALSA_RELATORIO"], os.path.join(loja, "sincronia-relatorios.json"))
if modo == "recebe":
    with open(os.path.join(loja, os.environ["FALSA_PAGINA"]), "wb") as f:
        f.write(open(os.environ["FALSA_BYTES"], "rb").read())
    print("1 recebido, 0 enviados, 0 apagados aqui, 0 apagados no servidor, 0 conflitos, 0 não colocados")
    sys.exit(0)
print("varnelo: Não foi possível ler as mudanças do servidor: o servidor recusou a conexão.", file=sys.stderr)
sys.exit(1)
