#pragma once

// A complete store of empty pages (the folders of the 25 letters, ten page files each) in
// the program folder, made straight through the page store; false when any part fails.
bool Monta_Loja();

#include <QByteArray>
#include <QMap>
#include <QString>

// Names (relative, "/"-separated, folders ending in "/", links ending in "@") and bytes of
// everything under `raiz`, links not followed.
QMap<QString, QByteArray> Retrato(const QString &raiz);

// The store as creation leaves it, as Retrato names it with `prefixo` before each name:
// the Dat folder itself (unless the prefix is empty), the letter folders and the empty pages.
QMap<QString, QByteArray> Loja_Vazia(const QString &prefixo = QStringLiteral("Dat/"));

// Writes `bytes` as the whole file at `caminho` (a full path).
bool Escreve(const QString &caminho, const QByteArray &bytes);
