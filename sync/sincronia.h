#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// `--sincronizar`: one two-way sync with the configured address book.
int Sincroniza(const QString &, QTextStream &saida, QTextStream &erros);
