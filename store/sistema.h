#pragma once

#include "falha.h"

#include <QString>
#include <QStringView>
#include <filesystem>
#include <optional>

// What the program asks of the operating system beyond Qt: opening a file by its native
// name, syncing a file or a folder to the disk, a path for the standard library, making a
// folder path with the system's reason when it cannot, and the names of its own temporary
// files and folders.

#ifdef Q_OS_UNIX
// open(2), tried again when a signal interrupts it; -1 with errno set on failure.
int Abre_Nativo(const char *caminho, int modo, unsigned permissoes = 0);
#endif

// A full path as the standard library's file system functions take it.
std::filesystem::path Caminho_Sistema(const QString &completo);

// fsync(2) of an open file: its bytes on the disk. 0, or the error number.
int Sincroniza_Arquivo(int fd);

// fsync(2) of the folder `nativa` (its native name): the names in it, a rename's
// included, on the disk. 0, or the error number; always 0 where folders cannot be synced.
int Sincroniza_Pasta(const char *nativa);

// Makes `pasta` (an absolute path) and each missing folder on the way, with `permissoes`
// (less the umask); the folders already there are left as they are. A failure names the
// folder as asked and says why in the system's words (a file in the way, no permission).
Resultado Cria_Caminho(const QString &pasta, unsigned permissoes = 0777);

// A new temporary name for `base` ("3.dat" or "Dat"), in the same folder:
// ".3.dat.varnelo-tmp-" and sixteen lower-case hexadecimal digits. No user names a file so,
// and the clean-up removes only names of exactly this form.
QString Nome_Temporario(QStringView base);

// The base of a temporary name of that form, or nothing when `nome` is anything else.
std::optional<QStringView> Base_Do_Temporario(QStringView nome);
