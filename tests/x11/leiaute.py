"""Where the controls of the main window are drawn, in twips of its client area (15 twips
a pixel), from the layout table that tst_janela checks (tests/apoio/leiaute.md): each
control's position in its container, its containers' added up; and the regions the
scenarios compare as pictures."""

import os

TWIPS_POR_PIXEL = 15

LEIAUTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "apoio", "leiaute.md")


def le_leiaute(caminho=LEIAUTE):
    """The layout table: control name -> its columns by name."""
    tabela = []
    with open(caminho, encoding="utf-8") as arquivo:
        for linha in arquivo:
            linha = linha.strip()
            if linha.startswith("|") and not linha.startswith("|-"):
                tabela.append([coluna.strip() for coluna in linha[1:-1].split("|")])
    cabecalho = tabela[0]
    return {linha[0]: dict(zip(cabecalho, linha)) for linha in tabela[1:]}


_LEIAUTE = le_leiaute()
LARGURA_JANELA, ALTURA_JANELA = (round(int(_LEIAUTE["frmVarnelo"][coluna]) / TWIPS_POR_PIXEL)
                                 for coluna in ("largura", "altura"))

# A label that sizes itself to its caption without a size in the table is pressed within
# this much of its start, which its caption covers.
_CAIXA_DE_TEXTO = (150, 135)

# Names the scenarios use, and the controls they stand for.
_COMANDOS = {"<<": "Primeiro", "<": "Anterior", ">": "Proximo", ">>": "Ultimo", "Pesquisar": "lblPesquisar",
             "Salvar": "lblIncluir", "Excluir": "lblExcluir", "Sobre": "lblSobre", "Sair": "lblSair",
             "status": "lblCopyright"}
_VOLTAR = (10, 0, 1, 3, 2)  # the cancel label's index, by slot

# Bare background: the form's bottom strip between "Sair" and the status line, the letter
# bar above its letters, the page view left of the arrows.
_FUNDOS = {"fundo:forma": (3750, 4320, 60, 60), "fundo:fra1": (4470, 90, 60, 60),
           "fundo:fra2": (870, 3720, 60, 60)}


def _nome_do_controle(nome):
    if nome in _COMANDOS:
        return _COMANDOS[nome]
    tipo, _, resto = nome.partition(":")
    if tipo == "letra":
        return {"X": "XA", "Y": "YA"}.get(resto, resto)
    posicao = int(resto)
    return {"linha": f"lblNome({posicao})", "painel": f"fraCampos{posicao + 1}", "nome": f"txtNome({posicao})",
            "fone": f"txtFone({posicao})", "voltar": f"lblVoltar({_VOLTAR[posicao]})"}[tipo]


def controle(nome):
    """Rectangle (left, top, width, height) in window twips of a named control or spot."""
    if nome in _FUNDOS:
        return _FUNDOS[nome]
    linha = _LEIAUTE[_nome_do_controle(nome)]
    largura, altura = ((int(linha["largura"]), int(linha["altura"])) if linha["largura"] != "-"
                       else _CAIXA_DE_TEXTO)
    esquerda = topo = 0
    while linha is not None:
        esquerda, topo = esquerda + int(linha["esquerda"]), topo + int(linha["topo"])
        linha = _LEIAUTE.get(linha["recipiente"]) if linha["recipiente"] != "frmVarnelo" else None
    return (esquerda, topo, largura, altura)


def centro_px(retangulo):
    esquerda, topo, largura, altura = retangulo
    return (round((esquerda + largura / 2) / TWIPS_POR_PIXEL), round((topo + altura / 2) / TWIPS_POR_PIXEL))


def retangulo_px(retangulo):
    esquerda, topo, largura, altura = (round(v / TWIPS_POR_PIXEL) for v in retangulo)
    return (esquerda, topo, largura, altura)


# Regions of the window compared as pictures, in pixels of the client area.
REGIOES = {
    "linhas": (2, 56, 404, 190),          # the five rows of the page view, above the arrows
    "legenda": (2, 36, 60, 18),           # fra2's caption: the current letter
    "indicador": (2, 252, 150, 18),       # "Página:" and the page number, left of the arrows
    "rodape": (1, 281, 407, 17),          # the command labels and the status line
}


def regiao_linha(posicao):
    return (2, 56 + 40 * posicao, 404, 30)


def regiao_controle(nome, margem=1):
    esquerda, topo, largura, altura = retangulo_px(controle(nome))
    return (esquerda - margem, topo - margem, largura + 2 * margem, altura + 2 * margem)
