#pragma once

#include "contato.h"
#include "falha.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// A contacts file as a whole: its format, its bytes in and out, and its contacts.

enum class Formato_Contatos { Vcard, Csv };

// .vcf is vCard and .csv is CSV, in any letter case; any other name is neither.
std::optional<Formato_Contatos> Formato_Do_Arquivo(const QString &arquivo);

// An import reads the whole file at once; a phone's export with photos stays far below this.
inline constexpr qint64 Tamanho_Maximo_Contatos = qint64(256) << 20;

// The file's name is taken as Nome_De_Bytes gives it (nome_arquivo.h): its bytes name the file.

// The whole file, when it is a regular file (a FIFO or a device would make the read wait for
// ever) of at most Tamanho_Maximo_Contatos bytes. A Falha with operacao Ler_Arquivo,
// relativo the name as given, and why (the error number, or a case of ours).
Resultado Le_Arquivo_Contatos(const QString &arquivo, QByteArray &bytes);

// Makes a new file, or replaces a regular one, only by a complete new one: the bytes go to a
// temporary file beside it, synced, then renamed over the name. A symbolic link there is never
// written through nor replaced, and a FIFO, a device or a folder is never replaced: each is a
// Falha with operacao Gravar_Arquivo, relativo the name as given, and why.
Resultado Grava_Arquivo_Contatos(const QString &arquivo, const QByteArray &bytes);

// Le_Vcard or Le_Csv, Formata_Vcard or Formata_Csv, as the format says.
Leitura_Contatos Le_Contatos(Formato_Contatos formato, QByteArrayView bytes);
// The same, letting the file's bytes go as soon as the reader no longer needs them.
Leitura_Contatos Le_Contatos(Formato_Contatos formato, QByteArray &&bytes);
QByteArray Formata_Contatos(Formato_Contatos formato, const QList<Contato_Guardado> &contatos);
