#pragma once

#include <QString>
#include <optional>

// The password lives only in the desktop's keyring (the Secret Service, through QtKeychain),
// never in a file: with no keyring running, these fail and say so.

bool Grava_Senha(const QString &chave, const QString &senha, QString &erro);
std::optional<QString> Le_Senha(const QString &chave, QString &erro);
void Apaga_Senha(const QString &chave);
