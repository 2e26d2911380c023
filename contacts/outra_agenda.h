#pragma once

#include "contato.h"
#include "falha.h"

#include <QString>

// Another copy's phone book (a portable copy's, say) as a file of contacts: `pasta` is its Dat
// folder, or the folder that holds it, named as Nome_De_Bytes gives a name. Every entry with a
// name, in that store's order, with the slot it has there (Contato_Lido::lugar), so that an
// import puts each in the same slot where that is free. Each page is read whole through the
// store's own reading of the format (Interpreta_Pagina); the first page that cannot be read
// fails the whole, and nothing is read then.
Resultado Le_Outra_Agenda(const QString &pasta, Leitura_Contatos &leitura);

// Whether `nome` is a folder (links followed), which an import takes as another copy's store.
bool E_Pasta_Agenda(const QString &nome);
