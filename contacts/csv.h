#pragma once

#include "contato.h"

#include <QByteArray>
#include <QByteArrayView>

// RFC 4180 as Varnelo, Google Contacts, Outlook, Thunderbird and spreadsheets write it.
//
// Reading takes the encoding from a byte-order mark (UTF-8, UTF-16 LE or BE), or else UTF-8
// when the bytes are valid UTF-8 and Windows-1252 otherwise; the separator is the one of ",",
// ";" and tab the header line uses most; CR LF, LF or a lone CR end a record, quoted fields
// may span lines, and blank rows are skipped. The header is the first line with text, and its
// columns are found by name, English or Portuguese: the name is a full-name column, else the
// first, middle and last names, else the organisation; every phone column is read (see
// Telefones_Da_Linha in csv.cpp). A row's `numero` is the line it starts on. A quote left open,
// or a header with no name column (erro lists what it has), is not such a file. A cell that
// starts with an apostrophe before what a spreadsheet takes for a formula loses that one
// apostrophe, the export's mark.
Leitura_Contatos Le_Csv(QByteArrayView bytes);
// The same, letting the bytes go once they are text: the file is not held twice while read.
Leitura_Contatos Le_Csv(QByteArray &&bytes);

// UTF-8 with a byte-order mark, the header Nome,Telefone,Letra,Página,Posição and one row per
// contact, CR LF after each, a field quoted when it holds a comma, a quote or a line break. A
// cell a spreadsheet would evaluate (=, +, -, @, tab or CR first, after any apostrophes) gets
// an apostrophe before it, unless it is plainly a phone number (digits, spaces, + - ( ) . /).
QByteArray Formata_Csv(const QList<Contato_Guardado> &contatos);
