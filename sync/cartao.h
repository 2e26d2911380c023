#pragma once

#include "vcard_cartao.h"

#include <QString>

// The sync's side of a card: the card itself (reading, making, patching, what a group is, the
// bounds) is contacts/vcard_cartao.h, the import's own reader; what is the sync's alone is here.

// A phone as compared: without spaces and punctuation.
QString Normaliza_Telefone(const QString &telefone);
