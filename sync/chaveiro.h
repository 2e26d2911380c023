#pragma once

#include "falha.h"

#include <QString>

// The password lives only in the desktop's keyring (the Secret Service, through QtKeychain),
// never in a file: with no keyring running, or a locked one, these fail and say why as data
// (Sem_Chaveiro, Chaveiro_Trancado, Senha_Ausente, Chaveiro_Falhou), the key as the failure's path.

Resultado Grava_Senha(const QString &chave, const QString &senha);
// Senha_Ausente only when the keyring answered and has no such item.
Resultado Le_Senha(const QString &chave, QString &senha);
// Nothing also when there was no such item.
Resultado Apaga_Senha(const QString &chave);
