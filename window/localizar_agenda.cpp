/*
 * Searches the phone book in memory. Le copies the store's named entries into three parallel
 * lists, Localiza compares a folded text with the two lists of keys, and each index it returns
 * picks an entry that Descreve can turn into a line.
 */
#include "localizar_agenda.h"

QString Chave_Nome(QStringView texto)
{
    return Sem_Acentos(texto).toCaseFolded();
}

QString Chave_Fone(QStringView texto)
{
    QString chave = Chave_Nome(texto);
    // Punctuation goes after the folding, so "(11) 5555-0100" and "11 55550100" both give
    // "1155550100".
    chave.removeIf([](QChar c) { return !c.isLetterOrNumber(); });
    return chave;
}

Resultado Agenda_Localizavel::Le(const Loja &loja)
{
    entradas.clear();
    chaves_nome.clear();
    chaves_fone.clear();
    for (const QChar letra : Letras)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            Entradas lidas;
            if (Resultado falha = loja.Le_Pagina(letra, pagina, lidas)) {
                // All three lists are emptied together, so a failed read leaves no partial phone
                // book to search.
                entradas.clear();
                chaves_nome.clear();
                chaves_fone.clear();
                return falha;
            }
            for (int posicao = 0; posicao < Posicoes_Por_Pagina; ++posicao) {
                // A slot with a phone and no name is no entry, here as in the export.
                if (lidas[posicao].nome.isEmpty())
                    continue;
                // The three appends go together: Localiza relies on index i meaning the same entry
                // in each list.
                entradas.append({ letra, pagina, posicao, lidas[posicao] });
                chaves_nome.append(Chave_Nome(lidas[posicao].nome));
                chaves_fone.append(Chave_Fone(lidas[posicao].telefone));
            }
        }
    return std::nullopt;
}

QList<qsizetype> Agenda_Localizavel::Localiza(QStringView texto) const
{
    QList<qsizetype> achadas;
    const QString nome = Chave_Nome(texto.trimmed());
    if (nome.isEmpty())
        return achadas;
    const QString fone = Chave_Fone(texto);
    // A text such as "-" has an empty phone key, and every string contains the empty one: without
    // the check it would match every entry.
    for (qsizetype i = 0; i < entradas.size(); ++i)
        if (chaves_nome[i].contains(nome) || (!fone.isEmpty() && chaves_fone[i].contains(fone)))
            achadas.append(i);
    return achadas;
}

QString Agenda_Localizavel::Descreve(const Entrada_Localizada &entrada)
{
    const QString onde = QStringLiteral("(%1, página %2)").arg(entrada.letra).arg(entrada.pagina);
    if (entrada.entrada.telefone.isEmpty())
        return entrada.entrada.nome + u' ' + onde;
    return entrada.entrada.nome + QStringLiteral(" — ") + entrada.entrada.telefone + u' ' + onde;
}
