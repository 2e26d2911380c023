/*
 * Checks a reader in two rounds. Confere_Leitura tests what was read from the input and keeps the
 * contacts a page can hold; once the caller has written those and read them again,
 * Confere_Releitura compares the two lists. A condition that does not hold aborts the process
 * through Exige, which a fuzzer reports as a crash.
 */
#pragma once

// What the vCard and the CSV fuzzers both hold a reader to.

#include "contato.h"
#include "pagina.h"

#include <QSet>
#include <QStringDecoder>
#include <cstdio>
#include <cstdlib>

inline void Exige(bool condicao, const char *o_que)
{
    if (!condicao) {
        std::fprintf(stderr, "falhou: %s\n", o_que);
        std::abort();
    }
}

// Every contact numbered, trimmed, and named unless it says why not; returns those a page
// can hold, as an export would find them in the store.
inline QList<Contato_Guardado> Confere_Leitura(const Leitura_Contatos &leitura)
{
    QList<Contato_Guardado> guardaveis;
    // A refused file must carry no contacts, and the empty list returned lets the caller go on
    // with nothing to write.
    if (!leitura.erro.isEmpty()) {
        Exige(leitura.contatos.isEmpty(), "contatos de um arquivo recusado");
        return guardaveis;
    }
    int anterior = 0;
    for (const Contato_Lido &lido : leitura.contatos) {
        // Numbers must grow but may skip: 1, 3, 4 passes, while 1, 1 or a first number of 0 fails.
        Exige(lido.numero > anterior, "números em ordem");
        anterior = lido.numero;
        const Contato &contato = lido.contato;
        Exige(contato.nome == Apara_Valor(contato.nome), "nome aparado");
        Exige(contato.telefone == Apara_Valor(contato.telefone), "telefone aparado");
        Exige(contato.telefone == Junta_Telefones(lido.telefones), "telefone é a lista de telefones");
        QSet<QString> vistos;
        for (const QString &telefone : lido.telefones) {
            Exige(!telefone.isEmpty() && telefone == Apara_Valor(telefone),
                "cada telefone aparado e não vazio");
            Exige(!vistos.contains(telefone), "nenhum telefone duas vezes");
            vistos.insert(telefone);
        }
        // A contact with a problem has still passed the checks above; it is only kept out of the
        // result.
        if (!lido.problema.isEmpty())
            continue;
        Exige(!contato.nome.isEmpty(), "contato sem nome e sem problema");
        // The contact is tried alone in the first slot of an otherwise empty page, so no other
        // entry affects the answer. The place given to it below is the same for each contact.
        Entradas entradas {};
        entradas[0] = { contato.nome, contato.telefone };
        if (!Confere_Entradas(entradas))
            guardaveis.append({ contato, u'A', 1, 1 });
    }
    return guardaveis;
}

// What was written reads back as the very same contacts.
inline void Confere_Releitura(const QList<Contato_Guardado> &escritos, const Leitura_Contatos &relidos)
{
    Exige(relidos.erro.isEmpty(), "releitura sem erro");
    // Compared before the loop, which uses positions in escritos to index relidos.
    Exige(relidos.contatos.size() == escritos.size(), "releitura com o mesmo número de contatos");
    for (qsizetype i = 0; i < escritos.size(); ++i) {
        Exige(relidos.contatos[i].problema.isEmpty(), "releitura sem problema");
        Exige(!relidos.contatos[i].sem_fim, "releitura com cada cartão fechado");
        Exige(relidos.contatos[i].contato.nome == escritos[i].contato.nome, "releitura do nome");
        Exige(relidos.contatos[i].contato.telefone == escritos[i].contato.telefone, "releitura do telefone");
    }
}

inline bool E_Utf8(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(bytes);
    return !utf8.hasError();
}
