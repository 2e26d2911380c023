/*
 * Holds one page of the phone book and carries edits, deletions and searches between it and the
 * store. Abre picks a slot and Confere tests an edit; Salva and Exclui change a copy of the page,
 * which Grava writes whole. The held entries are replaced only once the store has succeeded.
 */
#include "modelo_pagina.h"

#include "historico.h"

namespace
{

Desfecho De(Desfecho::Tipo tipo)
{
    Desfecho desfecho;
    desfecho.tipo = tipo;
    return desfecho;
}

Desfecho Da_Falha(Falha falha)
{
    Desfecho desfecho = De(Desfecho::Tipo::Falhou);
    desfecho.falha = std::move(falha);
    return desfecho;
}

} // namespace

Resultado Modelo_Pagina::Mostra(QChar nova_letra, int nova_pagina)
{
    letra = nova_letra;
    pagina = nova_pagina;
    Entradas entradas;
    // Read into a local first, so a failure part of the way cannot disturb lidas.
    if (Resultado falha = loja->Le_Pagina(letra, pagina, entradas))
        return falha;
    lidas = std::move(entradas);
    return std::nullopt;
}

void Modelo_Pagina::Abre(int posicao)
{
    if (posicao < 0 || posicao >= Posicoes_Por_Pagina)
        return;
    aberta = posicao;
    antes = lidas[posicao];
}

void Modelo_Pagina::Fecha()
{
    aberta = -1;
}

void Modelo_Pagina::Guarda()
{
    pagina_guardada = pagina;
    letra_guardada = letra;
}

Desfecho Modelo_Pagina::Confere(const Entrada &editada) const
{
    // When the name gives no letter, the empty optional differs from letra, so it is turned down
    // here too.
    if (aberta < 0 || Letra_Da_Inicial(editada.nome) != letra)
        return De(Desfecho::Tipo::Letra_Diferente);
    // Every slot the save writes, the closed ones as read too, and the page's size.
    Entradas entradas = lidas;
    entradas[aberta] = editada;
    if (std::optional<Recusa> recusa = Confere_Pagina(pagina, entradas)) {
        Desfecho recusado = De(Desfecho::Tipo::Recusado);
        recusado.recusa = recusa;
        return recusado;
    }
    return {};
}

Desfecho Modelo_Pagina::Salva(const Entrada &editada)
{
    if (aberta < 0)
        return De(Desfecho::Tipo::Letra_Diferente);
    Entradas entradas = lidas;
    entradas[aberta] = editada;
    return Grava(entradas);
}

Desfecho Modelo_Pagina::Exclui()
{
    // With no slot open there is nothing to delete: this answers Feito without writing, where
    // Salva answers Letra_Diferente.
    if (aberta < 0)
        return {};
    Entradas entradas = lidas;
    entradas[aberta] = {};
    return Grava(entradas);
}

Desfecho Modelo_Pagina::Grava(const Entradas &entradas)
{
    Guarda();
    // On a failure the function leaves before lidas and aberta change, so the slot is still open
    // over the old entries.
    if (Resultado falha = loja->Grava_Pagina(letra, pagina, entradas, Origem::Janela))
        return Da_Falha(std::move(*falha));
    lidas = entradas;
    aberta = -1;
    return {};
}

Desfecho Modelo_Pagina::Busca(const QString &digitado)
{
    // Must precede the loop, where Mostra overwrites letra and pagina: a search begun on B, page
    // 3, that hits on E, page 7, still has B and 3 to go back to.
    Guarda();
    // The stored names go through the same rule, so the comparison ignores case only.
    const QString chave = digitado.toUpper();
    if (chave.isEmpty())
        return {};
    // The letter by the save's own rule: "érica" is looked for where "Érica" was saved.
    if (const std::optional<QChar> inicial = Letra_Da_Inicial(digitado))
        for (int p = 1; p <= Paginas_Por_Letra; ++p) {
            if (Resultado falha = Mostra(*inicial, p))
                return Da_Falha(std::move(*falha));
            for (int s = 0; s < Posicoes_Por_Pagina; ++s)
                if (lidas[s].nome.toUpper() == chave) {
                    Desfecho achado;
                    achado.posicao = s;
                    return achado;
                }
        }
    Desfecho ausente = De(Desfecho::Tipo::Nao_Encontrado);
    ausente.digitado = digitado;
    return ausente;
}
