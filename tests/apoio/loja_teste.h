#pragma once

#include <QByteArray>
#include <QChar>
#include <QMap>
#include <QString>

// A complete store of empty pages (the folders of the 25 letters, ten page files each, and
// the empty lock file) in the program folder, made straight through the page store; false
// when any part fails.
bool Monta_Loja();

// The bytes of an empty page `pagina` as the format gives them, put together here by hand
// and not by the store's writer, so that the writer and creation can be held to it.
QByteArray Pagina_Vazia(int pagina);

// Names (relative, "/"-separated, folders ending in "/", links ending in "@", FIFOs and
// devices in "|") and bytes of everything under `raiz`, links not followed.
QMap<QString, QByteArray> Retrato(const QString &raiz);

// The store as creation leaves it, as Retrato names it with `prefixo` before each name:
// the Dat folder itself (unless the prefix is empty), its lock file, the letter folders and
// the empty pages.
QMap<QString, QByteArray> Loja_Vazia(const QString &prefixo = QStringLiteral("Dat/"));

// Puts a folder where page `pagina` of `letra` was, so that opening it fails; false when that fails.
bool Troca_Pagina_Por_Pasta(QChar letra, int pagina);

// Writes `bytes` as the whole file at `caminho` (a full path).
bool Escreve(const QString &caminho, const QByteArray &bytes);
