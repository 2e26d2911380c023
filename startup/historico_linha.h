#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

class QTextStream;

// The history on the command line: --historico lists it, --restaurar takes the phone book back to
// a moment, and the import and the sync end their reports with how to take their changes back.

// --historico [DIAS]: the changes of the last DIAS days (7 without it), newest first, one a line.
int Mostra_Historico(const QStringList &valores, QTextStream &saida, QTextStream &erros);

// --restaurar MOMENTO [--sim]: every slot back to what it held at MOMENTO, after showing what
// changes and asking (unless --sim), under the store's lock.
int Restaura_Historico(const QStringList &valores, QTextStream &saida, QTextStream &erros);

// MOMENTO in milliseconds since 1970: an ISO 8601 date (its midnight) or date and time (local
// time unless it names its zone), or a span back from `agora`: 30min, 2h, 1d, 7d.
std::optional<qint64> Interpreta_Momento(const QString &texto, qint64 agora);

// "Para desfazer: varnelo --restaurar 2027-01-03T22:10:05" when an entry was changed or deleted
// here since `inicio` (filling a free slot takes nothing away), empty otherwise. The moment names the second
// `inicio` is in, or its millisecond when an earlier change falls in that second too.
QString Linha_Para_Desfazer(qint64 inicio);
