#pragma once

#include "pagina.h"

#include <QChar>

// The bench's only calls into the store outside the timed operations of operacoes.cpp.

// A whole store of empty pages in the program folder already set.
bool Cria_Acervo();
