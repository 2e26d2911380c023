#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// What the store asks of the operating system beyond Qt: opening a file by its native
// name, and the names of its own temporary files and folders.

#ifdef Q_OS_UNIX
// open(2), tried again when a signal interrupts it; -1 with errno set on failure.
int Abre_Nativo(const char *caminho, int modo, unsigned permissoes = 0);
#endif

// A new temporary name for `base` ("3.dat" or "Dat"), in the same folder:
// ".3.dat.varnelo-tmp-" and sixteen lower-case hexadecimal digits. No user names a file so,
// and the clean-up removes only names of exactly this form.
QString Nome_Temporario(QStringView base);

// The base of a temporary name of that form, or nothing when `nome` is anything else.
std::optional<QStringView> Base_Do_Temporario(QStringView nome);
