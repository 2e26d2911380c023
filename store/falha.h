#pragma once

#include <QString>
#include <optional>

// A file or folder operation that failed: which one, on what, and the system's own words.
struct Falha {
    QString operacao; // "criar a pasta", "abrir o arquivo", "ler o arquivo", "gravar o arquivo"
    QString relativo; // "\Dat\B\3.dat"
    QString texto_sistema; // as the system reports it

    // "Não foi possível gravar o arquivo \Dat\B\3.dat:" CR LF + the system's text
    QString Mensagem() const;
};

using Resultado = std::optional<Falha>; // empty when the operation succeeded
