#!/usr/bin/env python3
"""Draws Varnelo's artwork: the splash picture, the window icon and the pointer of
the clickable labels. Standard library only; run it from anywhere and it rewrites
splash.png, icone.png, ponteiro.png and recursos.h (the pointer's hot spot) beside itself,
and the desktop icons in icones/: PNG from 48 to 256 pixels and an SVG of the same shapes.

Shapes are signed distance functions (negative inside, in pixels), so every edge is
anti-aliased from one evaluation per pixel and the strokes of a letter join without
seams (a union is the minimum of the distances)."""

import math
import os
import struct
import zlib

AZUL = (128, 128, 255)
BRANCO = (255, 255, 255)
PRETO = (0, 0, 0)
# A tint of the same blue, for the page lines that must stay in the background.
AZUL_CLARO = (214, 214, 255)

LETRAS = "ABCDEFGHIJLMNOPQRSTUVXZWY"  # the letter bar's order; there is no K


# ---------------------------------------------------------------- the canvas

class Tela:
    def __init__(self, largura, altura, fundo=None):
        self.largura = largura
        self.altura = altura
        # Straight (not premultiplied) RGBA in floats 0..1; alpha 0 where nothing is drawn.
        cor = (0.0, 0.0, 0.0, 0.0) if fundo is None else tuple(c / 255 for c in fundo) + (1.0,)
        self.px = [list(cor) for _ in range(largura * altura)]

    def pinta(self, forma, cor, caixa, opacidade=1.0):
        """Paints `forma` (x, y -> distance) in `cor` over the pixels of `caixa` (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = caixa
        x0, y0 = max(0, int(math.floor(x0)) - 1), max(0, int(math.floor(y0)) - 1)
        x1, y1 = min(self.largura, int(math.ceil(x1)) + 1), min(self.altura, int(math.ceil(y1)) + 1)
        c = tuple(v / 255 for v in cor)
        for y in range(y0, y1):
            for x in range(x0, x1):
                d = forma(x + 0.5, y + 0.5)
                a = min(1.0, max(0.0, 0.5 - d)) * opacidade
                if a > 0:
                    self._mistura(x, y, c, a)

    def pixel(self, x, y, cor):
        if 0 <= x < self.largura and 0 <= y < self.altura:
            self._mistura(x, y, tuple(v / 255 for v in cor), 1.0)

    def _mistura(self, x, y, c, a):
        p = self.px[y * self.largura + x]
        fa = a + p[3] * (1 - a)
        if fa <= 0:
            return
        for i in range(3):
            p[i] = (c[i] * a + p[i] * p[3] * (1 - a)) / fa
        p[3] = fa

    def grava_png(self, caminho, com_alfa):
        linhas = bytearray()
        for y in range(self.altura):
            linhas.append(0)  # filter: none
            for x in range(self.largura):
                p = self.px[y * self.largura + x]
                rgb = [int(round(v * 255)) for v in p[:3]]
                if com_alfa:
                    linhas += bytes(rgb + [int(round(p[3] * 255))])
                else:
                    linhas += bytes(rgb)

        def bloco(tipo, dados):
            corpo = tipo + dados
            return struct.pack(">I", len(dados)) + corpo + struct.pack(">I", zlib.crc32(corpo) & 0xFFFFFFFF)

        cabecalho = struct.pack(">IIBBBBB", self.largura, self.altura, 8, 6 if com_alfa else 2, 0, 0, 0)
        with open(caminho, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(bloco(b"IHDR", cabecalho))
            f.write(bloco(b"IDAT", zlib.compress(bytes(linhas), 9)))
            f.write(bloco(b"IEND", b""))


# ---------------------------------------------------------------- shapes

def circulo(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def segmento(ax, ay, bx, by, r):
    """A stroke from a to b with round ends, half-width r."""
    dx, dy = bx - ax, by - ay
    comprimento2 = dx * dx + dy * dy or 1e-9

    def d(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / comprimento2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - r
    return d


def arco(cx, cy, raio, de, ate, r, passos=24):
    """A stroke along a circle, angles in degrees counter-clockwise with y up."""
    pontos = []
    for i in range(passos + 1):
        t = math.radians(de + (ate - de) * i / passos)
        pontos.append((cx + raio * math.cos(t), cy - raio * math.sin(t)))
    return uniao(*[segmento(*pontos[i], *pontos[i + 1], r) for i in range(passos)])


def retangulo(x0, y0, x1, y1, raio=0.0):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - raio, (y1 - y0) / 2 - raio

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        fora = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return fora + min(max(qx, qy), 0.0) - raio
    return d


def uniao(*formas):
    return lambda x, y: min(f(x, y) for f in formas)


def menos(forma, buraco):
    return lambda x, y: max(forma(x, y), -buraco(x, y))


def contorno(forma, r):
    """The outline of a shape, half-width r."""
    return lambda x, y: abs(forma(x, y)) - r


# ---------------------------------------------------------------- the word "Varnelo"

def palavra_varnelo(x, base, altura_x, altura_v, meia_largura):
    """Strokes of the word in a geometric hand of our own; returns (shape, right edge)."""
    r = altura_x / 2
    tracos = []
    espaco = altura_x * 0.36

    # V
    largura_v = altura_v * 0.78
    tracos += [segmento(x, base - altura_v, x + largura_v / 2, base, meia_largura),
               segmento(x + largura_v / 2, base, x + largura_v, base - altura_v, meia_largura)]
    x += largura_v + espaco
    # a: bowl and stem
    tracos += [arco(x + r, base - r, r, 0, 360, meia_largura, 40),
               segmento(x + 2 * r, base - altura_x, x + 2 * r, base, meia_largura)]
    x += 2 * r + espaco
    # r: stem and shoulder
    tracos += [segmento(x, base - altura_x, x, base, meia_largura),
               arco(x + r, base - altura_x + r, r, 180, 60, meia_largura)]
    x += r * 1.5 + espaco
    # n: stem, arch, stem
    tracos += [segmento(x, base - altura_x, x, base, meia_largura),
               arco(x + r, base - altura_x + r, r, 180, 0, meia_largura),
               segmento(x + 2 * r, base - altura_x + r, x + 2 * r, base, meia_largura)]
    x += 2 * r + espaco
    # e: bar and a ring open at the lower right
    tracos += [segmento(x, base - r, x + 2 * r, base - r, meia_largura),
               arco(x + r, base - r, r, 0, 320, meia_largura, 36)]
    x += 2 * r + espaco
    # l
    tracos += [segmento(x, base - altura_v, x, base, meia_largura)]
    x += espaco
    # o
    tracos += [arco(x + r, base - r, r, 0, 360, meia_largura, 40)]
    x += 2 * r
    return uniao(*tracos), x + meia_largura


# ---------------------------------------------------------------- a 5 x 7 pixel alphabet of our own

FONTE = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01111", "10000", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
}


def escreve(tela, texto, x, y, cor, escala=1):
    for letra in texto:
        for linha, bits in enumerate(FONTE[letra]):
            for coluna, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(escala):
                        for dx in range(escala):
                            tela.pixel(x + coluna * escala + dx, y + linha * escala + dy, cor)
        x += 6 * escala


# ---------------------------------------------------------------- the pictures

def splash():
    # 406 x 238; the window shows the left 404 columns, so nothing of note in the last two.
    tela = Tela(406, 238, BRANCO)
    w, h = tela.largura, tela.altura

    # Title band with the name in white.
    tela.pinta(retangulo(0, 0, w, 58), AZUL, (0, 0, w, 58))
    nome, _ = palavra_varnelo(26, 47, 22, 33, 2.6)
    tela.pinta(nome, BRANCO, (20, 8, 230, 52))
    # A rule running on from the version label, which the window puts at 24, 72.
    tela.pinta(retangulo(100, 76, 236, 78, 1), AZUL, (100, 76, 236, 78))

    # A page of the phone book: five entries, each a name line and a phone line with a dotted leader.
    for i in range(5):
        y = 106 + i * 24
        tela.pinta(circulo(30, y, 3.2), AZUL, (26, y - 4, 34, y + 4))
        tela.pinta(retangulo(40, y - 3, 40 + 66 + (i * 23) % 40, y + 3, 3), AZUL_CLARO, (40, y - 4, 150, y + 4))
        for px in range(156, 196, 5):
            tela.pinta(circulo(px, y + 2, 1.1), AZUL, (px - 2, y, px + 2, y + 4))
        tela.pinta(retangulo(200, y - 3, 232, y + 3, 3), AZUL_CLARO, (200, y - 4, 232, y + 4))

    # The book itself, on the right: a cover with index tabs and a ring binding.
    capa = retangulo(262, 74, 372, 214, 8)
    tela.pinta(capa, AZUL, (262, 74, 372, 214))
    tela.pinta(retangulo(276, 90, 360, 198, 4), BRANCO, (276, 90, 360, 198))
    for i in range(6):
        y = 88 + i * 22
        tela.pinta(circulo(262, y + 6, 4.2), BRANCO, (256, y, 268, y + 12))
        tela.pinta(contorno(circulo(262, y + 6, 4.2), 1.3), AZUL, (255, y - 1, 269, y + 13))
    abas = "ABCDEF"
    for i, letra in enumerate(abas):
        y = 80 + i * 22
        tela.pinta(retangulo(368, y, 388, y + 18, 4), AZUL, (368, y, 388, y + 18))
        escreve(tela, letra, 376, y + 6, BRANCO)
    # A handset on the cover.
    fone = uniao(arco(318, 172, 34, 140, 40, 5.5, 30),
                 circulo(292, 150, 9), circulo(344, 150, 9))
    tela.pinta(fone, AZUL, (278, 134, 358, 166))
    # The cover's own label.
    escreve(tela, "AZ", 306, 112, AZUL, 2)
    tela.pinta(retangulo(300, 104, 336, 106), AZUL, (300, 104, 336, 106))
    tela.pinta(retangulo(300, 130, 336, 132), AZUL, (300, 130, 336, 132))

    # The letter bar along the bottom edge.
    tela.pinta(retangulo(0, 224, w, h), AZUL, (0, 224, w, h))
    passo = 404 / len(LETRAS)
    for i, letra in enumerate(LETRAS):
        escreve(tela, letra, int(round(i * passo + (passo - 5) / 2)), 228, BRANCO)
    return tela


def icone(lado):
    s = lado / 64
    tela = Tela(lado, lado)
    tela.pinta(retangulo(4 * s, 2 * s, 56 * s, 62 * s, 9 * s), AZUL, (0, 0, lado, lado))
    tela.pinta(retangulo(15 * s, 9 * s, 50 * s, 55 * s, 4 * s), BRANCO, (0, 0, lado, lado))
    for i in range(5):
        y = (13 + i * 9.5) * s
        tela.pinta(contorno(circulo(9 * s, y, 3 * s), 1.1 * s), BRANCO, (0, 0, 20 * s, lado))
    for i in range(3):
        y = (8 + i * 17) * s
        tela.pinta(retangulo(54 * s, y, 62 * s, y + 13 * s, 3 * s), AZUL, (50 * s, 0, lado, lado))
    v = uniao(segmento(22 * s, 18 * s, 32.5 * s, 46 * s, 3.4 * s), segmento(32.5 * s, 46 * s, 43 * s, 18 * s, 3.4 * s))
    tela.pinta(v, AZUL, (0, 0, lado, lado))
    return tela


# The icon's sizes for the desktop's hicolor theme.
LADOS_ICONE = (48, 64, 128, 256)


def icone_svg():
    """The same shapes as icone(), on a 64 x 64 grid."""
    azul = "#%02x%02x%02x" % AZUL
    partes = ['<rect x="4" y="2" width="52" height="60" rx="9" fill="%s"/>' % azul,
              '<rect x="15" y="9" width="35" height="46" rx="4" fill="#ffffff"/>']
    for i in range(5):
        partes.append('<circle cx="9" cy="%g" r="3" fill="none" stroke="#ffffff" stroke-width="2.2"/>'
                      % (13 + i * 9.5))
    for i in range(3):
        partes.append('<rect x="54" y="%d" width="8" height="13" rx="3" fill="%s"/>' % (8 + i * 17, azul))
    partes.append('<polyline points="22,18 32.5,46 43,18" fill="none" stroke="%s" stroke-width="6.8" '
                  'stroke-linecap="round" stroke-linejoin="round"/>' % azul)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">\n'
            + "".join("  %s\n" % p for p in partes) + "</svg>\n")


# Hot spot of the pointer: the tip of the index finger; written to recursos.h for the program.
PONTEIRO_PONTA = (11, 1)


def ponteiro():
    tela = Tela(32, 32)
    # A hand pointing up: index finger, three folded fingers, palm and thumb.
    dedos = [segmento(11.5, 4.5, 11.5, 17, 2.6),
             segmento(16.5, 12.5, 16.5, 18, 2.5),
             segmento(21, 13.5, 21, 19, 2.4),
             segmento(25, 15, 25, 20, 2.2)]
    palma = retangulo(9, 16, 27.2, 29, 4)
    polegar = segmento(4.5, 16, 9.5, 23, 2.5)
    mao = uniao(*dedos, palma, polegar)
    inteira = (0, 0, 32, 32)
    tela.pinta(lambda x, y: mao(x, y) - 1.3, PRETO, inteira)
    tela.pinta(mao, BRANCO, inteira)
    # Lines between the folded fingers.
    for x in (14.5, 18.5, 23.5):
        tela.pinta(segmento(x, 13.5, x, 18.5, 0.5), PRETO, inteira)
    return tela


def grava_ponta(caminho):
    x, y = PONTEIRO_PONTA
    with open(caminho, "w", newline="\n") as f:
        f.write("#pragma once\n\n"
                "// Written by make_artwork.py with ponteiro.png.\n"
                "// Hot spot of the hand over clickable labels: the tip of its index finger. Load it as\n"
                "// QCursor(QPixmap(\":/ponteiro.png\"), Ponteiro_Ponta_X, Ponteiro_Ponta_Y).\n"
                f"inline constexpr int Ponteiro_Ponta_X = {x};\n"
                f"inline constexpr int Ponteiro_Ponta_Y = {y};\n")


def main():
    pasta = os.path.dirname(os.path.abspath(__file__))
    splash().grava_png(os.path.join(pasta, "splash.png"), com_alfa=False)
    icone(64).grava_png(os.path.join(pasta, "icone.png"), com_alfa=True)
    mao = ponteiro()
    x, y = PONTEIRO_PONTA
    assert mao.px[y * mao.largura + x][3] > 0.99, "the hot spot is off the hand"
    mao.grava_png(os.path.join(pasta, "ponteiro.png"), com_alfa=True)
    grava_ponta(os.path.join(pasta, "recursos.h"))
    icones = os.path.join(pasta, "icones")
    os.makedirs(icones, exist_ok=True)
    for lado in LADOS_ICONE:
        icone(lado).grava_png(os.path.join(icones, "varnelo-%d.png" % lado), com_alfa=True)
    with open(os.path.join(icones, "varnelo.svg"), "w", newline="\n") as f:
        f.write(icone_svg())


if __name__ == "__main__":
    main()
