#pragma once

#include "contato.h"
#include "falha.h"
#include "letras.h"
#include "loja.h"
#include "pagina.h"

#include <QList>
#include <array>

// The store as contacts: what an export takes out of it, and where an import puts what a
// file brought. An import is planned whole before its first page is written, so that what
// the plan refuses is refused before anything changes.

// Every entry with a name, in the store's order: letters as on the bar, pages 1 to 10,
// slots 1 to 5. A slot with a phone and no name is not an entry. The first page that cannot
// be read fails the whole.
Resultado Le_Contatos_Guardados(QList<Contato_Guardado> &contatos, const Loja &loja = Loja::Do_Programa());

// Why one contact of the file stays out of the store.
struct Nao_Importado {
    enum class Motivo {
        Leitura, // the reader's own problema (no name, an unknown charset)
        Inicial, // its initial, in `inicial`, is not one of the bar's letters
        Recusa, // a page cannot hold it: `recusa` says where and which character
        Pagina_Grande, // page `pagina` of `letra` would pass Tamanho_Maximo_Pagina with it (`recusa`)
        Letra_Cheia, // every slot of `letra` is taken
        Gravacao, // planned, but its page's save failed
    };
    qsizetype indice = 0; // in Leitura_Contatos::contatos
    Motivo motivo = Motivo::Leitura;
    QString inicial; // the first character upper-cased, as the save rule takes it ("SS" for ß)
    Recusa recusa;
    QChar letra;
    int pagina = 0;
};

// One contact given a free slot.
struct Colocacao {
    qsizetype indice = 0; // in Leitura_Contatos::contatos
    int letra = 0; // index in Letras
    int pagina = 0; // 1..10
    int posicao = 0; // 1..5
    Contato contato; // as stored
    Retirados retirados;
    // The slot the file named for it (Contato_Lido::lugar): taken, or why not, when the first
    // free slot was taken instead.
    enum class Pedido { Nenhum, Posto, Ocupado, Outra_Letra };
    Pedido pedido = Pedido::Nenhum;
};

// The pages of one letter as the import leaves them; only letters a contact went to are read.
struct Letra_Planejada {
    std::array<Entradas, Paginas_Por_Letra> paginas {};
    std::array<bool, Paginas_Por_Letra> mudou {};
    bool lida = false;
};

struct Plano_Importacao {
    std::array<Letra_Planejada, Letras.size()> letras;
    QList<Colocacao> colocacoes; // in the file's order
    QList<Nao_Importado> nao_importados; // in the file's order
    int ja_existentes = 0; // the same name and phone already stored, or earlier in the file
};

// Places each contact in the slot its file names for it when that slot is free and in the letter
// its initial is filed under (Letra_Da_Inicial), else in the first free slot (no name and no
// phone) of that letter, its values as Decide_Contato leaves them, reading the
// store as it goes. A contact that would make its page one the reader refuses stays out. The
// caller holds the store. A Falha when a page cannot be read: nothing is planned then.
Resultado Planeja_Importacao(
    const Leitura_Contatos &leitura, Plano_Importacao &plano, const Loja &loja = Loja::Do_Programa());

struct Gravacao_Plano {
    Resultado falha; // the first save that failed; no page after it was written
    QList<Nao_Importado> nao_gravados; // Motivo::Gravacao, for that page and every later one
    qsizetype gravados = 0; // contacts now in the store
    // Pages saved whose folder the system could not sync (Falha::pagina_gravada).
    QList<Falha> sem_confirmacao;
};

// Saves the changed pages in the store's order, each through the store's atomic save, and
// stops at the first that fails. A page in place whose folder's sync failed is saved, and the
// import goes on.
Gravacao_Plano Grava_Plano(const Plano_Importacao &plano, Loja &loja = Loja::Do_Programa());
