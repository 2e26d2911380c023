#include "agenda.h"

#include <algorithm>

namespace
{

// Every read of the store goes through here: the five slots of one page.
Resultado Le_Entradas(QChar letra, int pagina, Entradas &entradas)
{
    return Le_Pagina(Caminho_Relativo(letra, pagina), pagina, entradas);
}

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

Resultado Le_Contatos_Guardados(QList<Contato_Guardado> &contatos)
{
    contatos.clear();
    for (const QChar letra : Letras) {
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            Entradas entradas;
            if (Resultado falha = Le_Entradas(letra, pagina, entradas))
                return falha;
            for (int posicao = 0; posicao < Posicoes_Por_Pagina; ++posicao)
                if (!entradas[posicao].nome.isEmpty())
                    contatos.append({ { entradas[posicao].nome, entradas[posicao].telefone }, letra, pagina,
                        posicao + 1 });
        }
    }
    return std::nullopt;
}

Resultado Planeja_Importacao(const Leitura_Contatos &leitura, Plano_Importacao &plano)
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
        const Contato &contato = lido.contato;
        // The window's save rule, to the letter.
        const QString inicial = contato.nome.left(1).toUpper();
        const auto onde
            = inicial.size() == 1 ? std::find(Letras.begin(), Letras.end(), inicial.front()) : Letras.end();
        if (onde == Letras.end()) {
            nao.motivo = Nao_Importado::Motivo::Inicial;
            nao.inicial = inicial;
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

        const int indice = int(onde - Letras.begin());
        Letra_Planejada &letra = plano.letras[indice];
        if (!letra.lida) {
            for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
                if (Resultado falha = Le_Entradas(*onde, pagina, letra.paginas[pagina - 1])) {
                    plano = {};
                    return falha;
                }
            letra.lida = true;
        }
        const Lugar lugar = Procura_Lugar(letra, contato);
        if (lugar.repetido) {
            ++plano.ja_existentes;
            continue;
        }
        if (lugar.pagina == 0) {
            nao.motivo = Nao_Importado::Motivo::Letra_Cheia;
            nao.letra = *onde;
            plano.nao_importados.append(nao);
            continue;
        }
        letra.paginas[lugar.pagina - 1][lugar.posicao - 1] = { contato.nome, contato.telefone };
        letra.mudou[lugar.pagina - 1] = true;
        plano.colocacoes.append({ i, indice, lugar.pagina, lugar.posicao });
    }
    return std::nullopt;
}

Gravacao_Plano Grava_Plano(const Plano_Importacao &plano)
{
    Gravacao_Plano gravacao;
    for (int indice = 0; indice < int(Letras.size()); ++indice) {
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            const Letra_Planejada &letra = plano.letras[indice];
            if (!letra.mudou[pagina - 1])
                continue;
            gravacao.falha
                = Grava_Pagina(Caminho_Relativo(Letras[indice], pagina), pagina, letra.paginas[pagina - 1]);
            if (!gravacao.falha)
                continue;
            // What was meant for this page and the pages after it is not in the store.
            for (const Colocacao &colocacao : plano.colocacoes) {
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
