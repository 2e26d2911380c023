#pragma once

#include "contato.h"

#include <QByteArray>
#include <QByteArrayView>

// RFC 4180 in UTF-8, with the columns the export writes: Nome,Telefone,Letra,Página,Posição.
//
// Reading accepts a UTF-8 byte-order mark, CR LF, LF or a lone CR between records, quoted
// fields over several lines, and blank lines, which it skips. The first record must start
// with the columns Nome and Telefone (in any letter case); the others are not read, since
// an import places every contact by its name. A row's `numero` is the line it starts on.
// Bytes that are not UTF-8, a wrong header or a quote left open are not such a file.
Leitura_Contatos Le_Csv(QByteArrayView bytes);

// The header and one row per contact, CR LF after each, a field quoted when it holds a
// comma, a quote or a line break.
QByteArray Formata_Csv(const QList<Contato_Guardado> &contatos);
