#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// `--sincronizar [--se-livre]`: one two-way sync with the configured address book, kept in the
// record of syncs (historico_sincronia.h). valores = the option's (empty) value, then "1" when
// --se-livre was given: a store held by another program, or no sync configured, is then no
// failure (status 0, nothing said), for the automatic sync.
int Sincroniza(const QStringList &valores, QTextStream &saida, QTextStream &erros);
