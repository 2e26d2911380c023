#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringView>

// A file name from the command line is bytes, and any bytes, not only UTF-8, name a file. The
// name becomes a QString without loss: valid UTF-8 as its characters, and every other byte b as
// the lone surrogate U+DC00 + b, which no decoded text holds; the way back gives the very
// bytes again. Every file call on such a name takes Bytes_Do_Nome's bytes.

QString Nome_De_Bytes(QByteArrayView bytes);
QByteArray Bytes_Do_Nome(QStringView nome);

// The byte a lone surrogate of Nome_De_Bytes stands for (0x80 to 0xFF), or -1; the low half
// of a surrogate pair is a character's, not a byte's.
int Byte_Escapado(QChar c);
