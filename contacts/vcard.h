#pragma once

#include "contato.h"

#include <QByteArray>
#include <QByteArrayView>

// vCard 2.1, 3.0 and 4.0 in; 3.0 out.
//
// Reading takes UTF-16 with its byte-order mark as a whole, unfolds lines (CR LF, LF or a lone
// CR end one), joins quoted-printable soft line breaks, decodes QUOTED-PRINTABLE and BASE64,
// honours CHARSET (UTF-8, ISO-8859-1, Windows-1252; without one, UTF-8 when the bytes are valid
// UTF-8 and Windows-1252 otherwise), undoes the escapes of the card's version and skips every
// property it does not use. A BEGIN:VCARD right after an empty AGENT opens the agent's card,
// which is skipped; any other BEGIN:VCARD in an open card closes that card as one with no
// END:VCARD (sem_fim), as the file's end does. The name is FN, or without it N as given and
// additional names followed by the family name; the phones are every TEL, the first marked
// preferred (PREF, TYPE=pref or PREF=1) first. Bytes with no BEGIN:VCARD at all are not a
// vCard file. Time and memory are linear in the size of the bytes.
Leitura_Contatos Le_Vcard(QByteArrayView bytes);

// One card per contact: FN, N (the last word as family name), and TEL when the phone is
// not empty; UTF-8, CR LF, text escaped, lines folded at 75 octets between UTF-8 sequences.
QByteArray Formata_Vcard(const QList<Contato_Guardado> &contatos);
