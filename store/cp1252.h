#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Windows-1252 both ways, from a table of our own: Qt only has this codec where it
// was built with ICU. Every byte decodes to one character (the five undefined bytes
// to the C1 controls of the same value), so any file reads back and rewrites byte for byte.

QString Decodifica_1252(QByteArrayView bytes);

bool Representavel_1252(char32_t caractere);

// The bytes, or nothing when a character has no byte in Windows-1252; then *invalido,
// when given, receives the first such character (a whole code point, not half a surrogate pair).
std::optional<QByteArray> Codifica_1252(QStringView texto, char32_t *invalido = nullptr);
