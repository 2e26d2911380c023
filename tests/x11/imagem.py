"""Pictures of the screen as the X11 scenarios compare them: 8-bit RGB, read and written
through ImageMagick (import, convert), never decoded or encoded here."""

import os
import subprocess
import zlib


class Falha_Imagem(AssertionError):
    pass


class Imagem:
    def __init__(self, largura, altura, dados):
        self.largura, self.altura, self.dados = largura, altura, bytes(dados)
        if len(self.dados) != 3 * largura * altura:
            raise Falha_Imagem(f"{len(self.dados)} bytes for a picture of {largura}x{altura}")

    @staticmethod
    def da_tela(ambiente, largura, altura, limite=20.0):
        """The whole screen of the X server in ambiente (its DISPLAY), of the given size."""
        saida = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=ambiente,
                               capture_output=True, check=True, timeout=limite).stdout
        return Imagem(largura, altura, saida)

    @staticmethod
    def de_arquivo(caminho):
        """A picture file, flattened on white."""
        medidas = subprocess.run(["identify", "-format", "%w %h", caminho], capture_output=True, check=True,
                                 timeout=30).stdout.split()
        largura, altura = int(medidas[0]), int(medidas[1])
        saida = subprocess.run(["convert", caminho, "-background", "white", "-flatten", "-depth", "8", "rgb:-"],
                               capture_output=True, check=True, timeout=30).stdout
        return Imagem(largura, altura, saida)

    def pixel(self, x, y):
        i = 3 * (y * self.largura + x)
        return tuple(self.dados[i:i + 3])

    def recorte(self, x, y, largura, altura):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.largura, x + largura), min(self.altura, y + altura)
        linhas = [self.dados[3 * (yy * self.largura + x0):3 * (yy * self.largura + x1)] for yy in range(y0, y1)]
        return Imagem(max(0, x1 - x0), max(0, y1 - y0), b"".join(linhas))

    def __eq__(self, outra):
        return (isinstance(outra, Imagem) and (self.largura, self.altura) == (outra.largura, outra.altura)
                and self.dados == outra.dados)

    def __hash__(self):
        return hash((self.largura, self.altura, self.dados))

    def __repr__(self):
        return f"<imagem {self.largura}x{self.altura} {zlib.crc32(self.dados):08x}>"

    def pontos_diferentes(self, outra):
        if (self.largura, self.altura) != (outra.largura, outra.altura):
            raise Falha_Imagem("comparing images of different sizes")
        pontos = []
        for y in range(self.altura):
            base = 3 * y * self.largura
            a, b = self.dados[base:base + 3 * self.largura], outra.dados[base:base + 3 * self.largura]
            if a == b:
                continue
            for x in range(self.largura):
                if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3]:
                    pontos.append((x, y))
        return pontos

    def pontos(self, condicao):
        return [(x, y) for y in range(self.altura) for x in range(self.largura) if condicao(self.pixel(x, y))]

    def cores(self):
        return {self.pixel(x, y) for y in range(self.altura) for x in range(self.largura)}

    def salva_png(self, caminho):
        os.makedirs(os.path.dirname(caminho), exist_ok=True)
        temporario = caminho + ".tmp.png"
        subprocess.run(["convert", "-size", f"{self.largura}x{self.altura}", "-depth", "8", "rgb:-", temporario],
                       input=self.dados, check=True, capture_output=True, timeout=30)
        os.replace(temporario, caminho)


def tem_preto(imagem):
    """Black text: an enabled arrow (a disabled one is drawn grey)."""
    return any(max(imagem.dados[i:i + 3]) < 80 for i in range(0, len(imagem.dados), 3))


def tem_branco(imagem):
    """White text: an enabled command label of the bottom strip (greyed when disabled)."""
    return any(min(imagem.dados[i:i + 3]) > 245 for i in range(0, len(imagem.dados), 3))


def iguais_fora_do_cursor(a, b):
    """Equal but for one text cursor: the focused text box blinks, so a picture of an open
    panel may differ from an earlier one only in a column or two."""
    pontos = a.pontos_diferentes(b)
    return not pontos or max(x for x, _ in pontos) - min(x for x, _ in pontos) <= 2
