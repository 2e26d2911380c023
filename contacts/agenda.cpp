/*
 * Turns the store's pages into a flat list of contacts, and merges a file's contacts back into
 * them. The merge has two steps: the plan works on in-memory copies of the pages and marks those
 * it changes, then the save writes only the marked ones. Whole pages are written from those
 * copies, so a change made to the store between the two steps would be overwritten. The plan's
 * letters are addressed by their index in Letras, its pages and slots from 1.
 */
#include "agenda.h"

#include <algorithm>

namespace
{

// A slot with a phone but no name is not free, so an import never overwrites that phone, though an
// export leaves the slot out.
bool Livre(const Entrada &entrada)
{
    return entrada.nome.isEmpty() && entrada.telefone.isEmpty();
}

// Where a contact goes in a letter: the first free slot, unless the same name and phone
// come first (pagina and posicao 0 when it is neither: the letter is full).
struct Lugar {
    bool repetido = false;
    int pagina = 0;
    int posicao = 0;
};

// The scan goes on after a free slot is found, because the same contact may sit further on: with
// slot 3 of page 1 free and a match on page 2, the answer is still repetido.
Lugar Procura_Lugar(const Letra_Planejada &letra, const Contato &contato)
{
    Lugar lugar;
    for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
        const Entradas &entradas = letra.paginas[pagina - 1];
        for (int posicao = 1; posicao <= Posicoes_Por_Pagina; ++posicao) {
            const Entrada &entrada = entradas[posicao - 1];
            if (entrada.nome == contato.nome && entrada.telefone == contato.telefone)
                return { true, 0, 0 };
            if (lugar.pagina == 0 && Livre(entrada)) {
                lugar.pagina = pagina;
                lugar.posicao = posicao;
            }
        }
    }
    return lugar;
}

} // namespace

Resultado Le_Contatos_Guardados(QList<Contato_Guardado> &contatos, const Loja &loja)
{
    // On a failure the list keeps what the earlier pages gave, so it is complete only when the
    // result is empty.
    contatos.clear();
    for (const QChar letra : Letras) {
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            Entradas entradas;
            if (Resultado falha = loja.Le_Pagina(letra, pagina, entradas))
                return falha;
            for (int posicao = 0; posicao < Posicoes_Por_Pagina; ++posicao)
                if (!entradas[posicao].nome.isEmpty())
                    contatos.append({ { entradas[posicao].nome, entradas[posicao].telefone }, letra, pagina,
                        posicao + 1 });
        }
    }
    return std::nullopt;
}

// Each contact ends as a placement, a refusal or a count in ja_existentes, unless a page cannot be
// read, which empties the whole plan.
Resultado Planeja_Importacao(const Leitura_Contatos &leitura, Plano_Importacao &plano, const Loja &loja)
{
    plano = {};
    for (qsizetype i = 0; i < leitura.contatos.size(); ++i) {
        const Contato_Lido &lido = leitura.contatos[i];
        Nao_Importado nao;
        nao.indice = i;
        if (!lido.problema.isEmpty()) {
            plano.nao_importados.append(nao);
            continue;
        }
        // Cleaned before the duplicate check, so that the comparison is with the values as they
        // would be stored.
        const Contato_Decidido decidido = Decide_Contato(lido);
        const Contato &contato = decidido.contato;
        if (contato.nome.isEmpty()) {
            // Nothing but what was taken out: refused for the first of it, as the page would.
            nao.motivo = Nao_Importado::Motivo::Recusa;
            nao.recusa.campo = Recusa::Campo::Nome;
            nao.recusa.caractere = decidido.primeiro_do_nome;
            plano.nao_importados.append(nao);
            continue;
        }
        const std::optional<QChar> letra_inicial = Letra_Da_Inicial(contato.nome);
        if (!letra_inicial) {
            nao.motivo = Nao_Importado::Motivo::Inicial;
            // A character outside the basic plane takes two QChars; cutting it after one would
            // leave half a surrogate pair.
            const qsizetype tamanho = contato.nome.size() > 1 && contato.nome[0].isHighSurrogate()
                    && contato.nome[1].isLowSurrogate()
                ? 2
                : 1;
            nao.inicial = contato.nome.left(tamanho).toUpper();
            plano.nao_importados.append(nao);
            continue;
        }
        // The page's own check, so that an import never plans what the save would refuse.
        Entradas sozinho {};
        sozinho[0] = { contato.nome, contato.telefone };
        if (const std::optional<Recusa> recusa = Confere_Entradas(sozinho)) {
            nao.motivo = Nao_Importado::Motivo::Recusa;
            nao.recusa = *recusa;
            plano.nao_importados.append(nao);
            continue;
        }

        const auto onde = std::find(Letras.begin(), Letras.end(), *letra_inicial);
        const int indice = int(onde - Letras.begin());
        Letra_Planejada &letra = plano.letras[indice];
        // Read once per letter: a second read would discard the contacts already placed in the
        // copy, and later duplicates would go unseen.
        if (!letra.lida) {
            for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
                if (Resultado falha = loja.Le_Pagina(*onde, pagina, letra.paginas[pagina - 1])) {
                    plano = {};
                    return falha;
                }
            letra.lida = true;
        }
        Lugar lugar = Procura_Lugar(letra, contato);
        if (lugar.repetido) {
            ++plano.ja_existentes;
            continue;
        }
        Colocacao::Pedido pedido = Colocacao::Pedido::Nenhum;
        // Procura_Lugar's first free slot stands unless the named one is free. Earlier contacts
        // count: if the first takes page 1 slot 1, a second that names it becomes Ocupado and gets
        // the next free slot.
        if (lido.lugar) {
            if (lido.lugar->letra != *onde)
                pedido = Colocacao::Pedido::Outra_Letra;
            else if (!Livre(letra.paginas[lido.lugar->pagina - 1][lido.lugar->posicao - 1]))
                pedido = Colocacao::Pedido::Ocupado;
            else {
                pedido = Colocacao::Pedido::Posto;
                lugar.pagina = lido.lugar->pagina;
                lugar.posicao = lido.lugar->posicao;
            }
        }
        if (lugar.pagina == 0) {
            nao.motivo = Nao_Importado::Motivo::Letra_Cheia;
            nao.letra = *onde;
            plano.nao_importados.append(nao);
            continue;
        }
        // Tried on a copy, so a refused contact leaves its slot free for a later one. No other
        // page is tried for it.
        Entradas pagina = letra.paginas[lugar.pagina - 1];
        pagina[lugar.posicao - 1] = { contato.nome, contato.telefone };
        // The save's own rule for the whole page, so that the store stays readable.
        if (const std::optional<Recusa> recusa = Confere_Pagina(lugar.pagina, pagina)) {
            nao.motivo = recusa->motivo == Recusa::Motivo::Pagina_Grande
                ? Nao_Importado::Motivo::Pagina_Grande
                : Nao_Importado::Motivo::Recusa;
            nao.recusa = *recusa;
            nao.letra = *onde;
            nao.pagina = lugar.pagina;
            plano.nao_importados.append(nao);
            continue;
        }
        letra.paginas[lugar.pagina - 1] = std::move(pagina);
        letra.mudou[lugar.pagina - 1] = true;
        plano.colocacoes.append(
            { i, indice, lugar.pagina, lugar.posicao, contato, decidido.retirados, pedido });
    }
    return std::nullopt;
}

Gravacao_Plano Grava_Plano(const Plano_Importacao &plano, Loja &loja)
{
    Gravacao_Plano gravacao;
    for (int indice = 0; indice < int(Letras.size()); ++indice) {
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            const Letra_Planejada &letra = plano.letras[indice];
            // Letters the plan never read have blank pages here; writing them would erase what the
            // store holds.
            if (!letra.mudou[pagina - 1])
                continue;
            gravacao.falha
                = loja.Grava_Pagina(Letras[indice], pagina, letra.paginas[pagina - 1], Origem::Importacao);
            // This page is in place, so its failure moves to the list and is cleared; left set, it
            // would stop the loop below.
            if (gravacao.falha && gravacao.falha->pagina_gravada) {
                gravacao.sem_confirmacao.append(*gravacao.falha);
                gravacao.falha = Resultado();
            }
            if (!gravacao.falha)
                continue;
            // What was meant for this page and the pages after it is not in the store.
            for (const Colocacao &colocacao : plano.colocacoes) {
                // Follows the order of the saves: a failure at index 2, page 3 counts pages 3 and
                // up of that letter and all of index 3 onwards, while pages 1 and 2 stay saved.
                if (colocacao.letra > indice || (colocacao.letra == indice && colocacao.pagina >= pagina)) {
                    Nao_Importado nao;
                    nao.indice = colocacao.indice;
                    nao.motivo = Nao_Importado::Motivo::Gravacao;
                    gravacao.nao_gravados.append(nao);
                }
            }
            gravacao.gravados = plano.colocacoes.size() - gravacao.nao_gravados.size();
            return gravacao;
        }
    }
    gravacao.gravados = plano.colocacoes.size();
    return gravacao;
}
