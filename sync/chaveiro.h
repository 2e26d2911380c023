#pragma once

#include <QString>
#include <optional>

// The password lives only in the desktop's keyring (the Secret Service, through QtKeychain),
// never in a file: with no keyring running, or a locked one, these fail and say so.

bool Grava_Senha(const QString &chave, const QString &senha, QString &erro);
// `ausente` (when given) is set when the keyring answered and has no such item.
std::optional<QString> Le_Senha(const QString &chave, QString &erro, bool *ausente = nullptr);
// True also when there was no such item.
bool Apaga_Senha(const QString &chave, QString &erro);
