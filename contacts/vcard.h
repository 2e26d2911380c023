#pragma once

#include "contato.h"
#include "vcard_linhas.h"

#include <QByteArray>
#include <QByteArrayView>

// vCard 2.1, 3.0 and 4.0 in; 3.0 out. The one reader of cards: an import reads a file with it,
// and the sync reads each server's card with it (vcard_cartao.h), so both take a card the same.
//
// Reading takes UTF-16 with its byte-order mark as a whole, then goes over the line model
// (vcard_linhas.h: unfolded lines, QUOTED-PRINTABLE and BASE64, CHARSET, the version's escapes)
// and skips every property it does not use. A BEGIN:VCARD right after an empty AGENT opens the
// agent's card, which is skipped; any other BEGIN:VCARD in an open card closes that card as one
// with no END:VCARD (sem_fim), as the file's end does. The name is FN, or without it N as given
// and additional names followed by the family name; the phones are every TEL, the first marked
// preferred (PREF, TYPE=pref or PREF=1) first. A `tel:` is taken off only where the TEL says
// VALUE=uri: without it a TEL's value is text (vCard 4.0 says so of its default; 3.0 has no
// URI phones), and so "tel:123" written here as text comes back as it was. Bytes with no
// BEGIN:VCARD at all are not a vCard file. Time and memory are linear in the size of the bytes.
// What a card then becomes in the phone book is Decide_Contato's (contato.h).
Leitura_Contatos Le_Vcard(QByteArrayView bytes);

// The bytes without a UTF-8 byte-order mark, or UTF-16 with its mark as UTF-8 in `convertidos`.
QByteArrayView Tira_Marca_De_Ordem(QByteArrayView bytes, QByteArray &convertidos);

// A TEL's number from its decoded text, as Le_Vcard reads it in a card of that version.
QString Telefone_Do_Texto(const Propriedade_Vcard &tel, QStringView texto, bool versao_21);

// The writers' lines, one form for the export and the sync: FN, and N with the last word as
// the family name and the rest as given names; a name of one word is a given name
// ("Marta": N:;Marta;;;), as phones file it.
QByteArray Linha_Fn(const QString &nome, bool versao_21);
QByteArray Linha_N(const QString &nome, bool versao_21);

// Where writing a file and writing for the sync differ, and why. A card holds one TEL a part
// of the entry's phone split at " / " (as the import joined them). A file must bring the entry
// back exactly, being a copy of the phone book: so a phone that two TELs would not join back
// the same (a number twice, odd spacing around " / ") stays one TEL there. The sync compares
// phones without spaces and punctuation, and a phone on the server should dial each number, so
// it always splits, each number once (as the reader keeps it).
enum class Uso_Cartao { Arquivo, Sincronia };
QStringList Telefones_Do_Cartao(const QString &telefone, Uso_Cartao uso);

// One card per contact: FN, N, and a TEL for each of Telefones_Do_Cartao(Arquivo); UTF-8,
// CR LF, text escaped, lines folded at 75 octets between UTF-8 sequences.
QByteArray Formata_Vcard(const QList<Contato_Guardado> &contatos);
