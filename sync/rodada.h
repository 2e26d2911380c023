#pragma once

#include "estado.h"
#include "falha.h"
#include "livro.h"
#include "loja.h"
#include "reconciliacao.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

// One round of a sync, in three steps: read both sides (what changed on the server since the
// token, the cards it needs), plan (Reconcilia, a pure function), and apply the plan as a list
// of actions. Each write on the server updates its own record in the state as it succeeds;
// then the state is recorded with the slots about to change (Pendente), the pages are written,
// and the state is recorded again without them. A round cut short anywhere leaves a state that
// describes the server's writes it holds and pages that the next round can finish, so that the
// next sync converges.

// The phone book's side, as a round uses it: the store's pages and the state file.
class Lado_Local
{
public:
    virtual ~Lado_Local() = default;
    [[nodiscard]] virtual Resultado Le_Agenda(Agenda &agenda) = 0;
    // The page holding `vaga`, its five slots as `agenda` has them.
    [[nodiscard]] virtual Resultado Grava_Pagina(int vaga, const Agenda &agenda) = 0;
    [[nodiscard]] virtual Resultado Grava_Estado(const Estado &estado) = 0;
    virtual std::optional<QString> Pagina_Sem_Chaves(int vaga) = 0;
};

// The store beside this program.
class Lado_Armazenamento : public Lado_Local
{
public:
    explicit Lado_Armazenamento(Loja &loja = Loja::Do_Programa())
        : loja(loja)
    {
    }
    Resultado Le_Agenda(Agenda &agenda) override;
    Resultado Grava_Pagina(int vaga, const Agenda &agenda) override;
    Resultado Grava_Estado(const Estado &estado) override;
    std::optional<QString> Pagina_Sem_Chaves(int vaga) override;

private:
    Loja &loja;
};

// What the rounds of one sync did, each fact once.
struct Relatorio {
    int recebidos = 0; // slots written from the server
    int enviados = 0; // cards the server took (new or changed)
    int apagados_aqui = 0;
    int apagados_no_servidor = 0; // deletions the server took
    int rodadas_aplicadas = 0;
    QList<Nota> notas; // in the order first seen
    // A server's card the phone book took without what Retirados lists, each card once.
    struct Limpo {
        QString href;
        QString nome_lido, telefone_lido; // as the card gave them
        QString nome, telefone; // as the slot holds them
        Retirados retirados;
    };
    QList<Limpo> limpos;
    int Conta(Nota::Tipo tipo) const;
    void Anota(const Nota &nota);
    void Anota_Limpo(const Limpo &limpo);

private:
    QSet<QString> vistas;
    QSet<QString> hrefs_limpos;
};

struct Fim_Rodada {
    enum class Tipo {
        Feita,
        De_Novo, // a 412: the server changed a card since it was read; another round reads it again
        Falhou,
    };
    // What failed, for the words at the edge.
    enum class Motivo {
        Nenhum,
        Pagina_Sem_Chaves, // detalhe: the page
        Mudancas, // the changes could not be read; detalhe: why
        Ctag,
        Listagem,
        Servidor_Vazio, // the server lists no card, the state holds `registros`
        Cartoes, // the cards could not be fetched
        Nada_Entregue, // the server gave none of the cards it listed
        Escrita, // a write on the server got no answer; `feitos` of `envios` were done
        Arquivo, // `falha`
    };
    Tipo tipo = Tipo::Feita;
    Motivo motivo = Motivo::Nenhum;
    QString detalhe;
    std::optional<Falha> falha;
    qsizetype registros = 0;
    qsizetype feitos = 0;
    qsizetype envios = 0;
};

// `estado` is the state as recorded; it is updated as the round records it. `novo_uid` makes
// the UID of each new card.
Fim_Rodada Faz_Rodada(Livro &livro, Lado_Local &local, Estado &estado, Relatorio &relatorio,
    const std::function<QString()> &novo_uid);
