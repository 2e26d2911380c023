#pragma once

#include "falha.h"
#include "terminal.h"
#include "trava.h"

class QString;
class QTextStream;

// --exportar and --importar: the contacts library does the work, and these say in Portuguese
// what it did and end with the exit status (0; 1 on a failure or when some contacts were left
// out; 2 when the file's name or bytes are not a contacts file). Both take the program folder
// as set for a normal start.
int Exporta_Contatos(const QString &arquivo, QTextStream &saida, QTextStream &erros);
int Importa_Contatos(const QString &arquivo, QTextStream &saida, QTextStream &erros);
// The same, into a store the caller (the window) already holds, with the messages worded for
// the one who reads them.
int Importa_Contatos_Na_Agenda_Tomada(
    const QString &arquivo, QTextStream &saida, QTextStream &erros, Leitor leitor);
int Exporta_Contatos_Para(const QString &arquivo, QTextStream &saida, QTextStream &erros, Leitor leitor);
