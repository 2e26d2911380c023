#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <system_error>

// A file or folder operation that failed: which one, on what, and the system's own words.
struct Falha {
    QString operacao; // "criar a pasta", "abrir o arquivo", "ler o arquivo", "gravar o arquivo"
    QString relativo; // "\Dat\B\3.dat"
    QString texto_sistema; // Texto_Erro of the failure, or a text of ours
    // Only the folder's sync after the rename failed: the new page is already in place.
    bool pagina_gravada = false;
    // Nothing was tried: the page refused its entries, and texto_sistema says why.
    bool recusada = false;

    // "Não foi possível gravar o arquivo \Dat\B\3.dat:" CR LF + the system's text; an installed
    // copy names a path of its store in full ("/home/ana/.local/share/varnelo/Dat/B/3.dat").
    QString Mensagem() const;
};

using Resultado = std::optional<Falha>; // empty when the operation succeeded

// What an error number (errno) means: our own Portuguese words for the common ones, whatever
// the locale, and the system's for the rest.
QString Texto_Erro(int erro);
QString Texto_Erro(const std::error_code &erro);

// A count as a reader of Portuguese writes it ("16.777.216"), whatever the locale.
QString Texto_Numero(qint64 numero);

// A store path ("\\Dat\\A\\1.dat") as a message names it: as it is for a portable copy, and
// as the full path in the user's data folder for an installed one.
QString Caminho_Para_Mensagem(const QString &relativo);
