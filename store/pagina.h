#pragma once

#include "falha.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

// The page file: a header line and, for each of the five entries, a name line and a
// phone line, in Windows-1252 with CR LF. Writing produces exactly that; reading is
// tolerant of whatever a hand edit may have left.

struct Entrada {
    QString nome;
    QString telefone;
};
using Entradas = std::array<Entrada, 5>;

// Why a page cannot hold some entries: the slot, the field and the first character it cannot hold
// (a line break is reported as the CR or LF, or U+2028/U+2029 found).
struct Recusa {
    enum class Campo { Nome, Telefone };
    int posicao = 0; // 0..4
    Campo campo = Campo::Nome;
    char32_t caractere = 0;
};
// The first entry value (slot 0 name, slot 0 phone, slot 1 name, ...) that a page file cannot hold.
std::optional<Recusa> Confere_Entradas(const Entradas &entradas);

// The eleven lines of page `pagina` (1..10) for these entries, as stored, or nothing
// when Confere_Entradas refuses them (*recusa then receives its answer).
std::optional<QByteArray> Formata_Pagina(int pagina, const Entradas &entradas, Recusa *recusa = nullptr);

// The five slots of page `pagina` in a page file's bytes. Lines end at LF, less one CR
// right before it (a lone CR stays in its line); each is split at its first "=", key and
// value with spaces (only spaces) trimmed; a key is "Nome<k>" or "Telefone<k>" exactly,
// k in decimal; the last line of a key wins, and a key not found leaves its value empty.
Entradas Interpreta_Pagina(QByteArrayView bytes, int pagina);

// A page file above this size is not read: five entries of 100,000 characters take 1 MB,
// far more than anyone types, and anything bigger would only cost memory and time.
inline constexpr qint64 Tamanho_Maximo_Pagina = 16 * 1024 * 1024;

// Reads the page file once and fills the five slots from it. Only a regular file (or a link
// to one) of at most Tamanho_Maximo_Pagina bytes is read; anything else fails at once,
// without waiting on it. On failure every slot is left empty.
Resultado Le_Pagina(const QString &relativo, int pagina, Entradas &entradas);

// Replaces the page file in one step: the new page goes to a temporary file in the same
// folder ("3.dat.XXXXXX"), is synced, renamed over the page's own path, and the folder is
// synced. A page that is a symbolic link is replaced by the new file; what the link pointed
// at is never written. On any failure before the rename the old page is left exactly as
// it was; when only the folder's sync fails, the new page is in place (Falha::pagina_gravada).
// A write past the file size limit fails cleanly only where SIGXFSZ is ignored (the start-up
// ignores it); by default that signal ends the process.
Resultado Grava_Pagina(const QString &relativo, int pagina, const Entradas &entradas);

// The same one-step replacement for any file of ours at `relativo` ("\\sincronia.json"):
// temporary file beside it, synced, renamed over it, folder synced.
Resultado Substitui_Arquivo(const QString &relativo, const QByteArray &bytes);

// Writes a new page file that did not exist (store creation): same bytes, no sync.
Resultado Cria_Pagina(const QString &relativo, int pagina);

// Makes one folder; a folder or file of that name already there is a failure.
Resultado Cria_Pasta(const QString &relativo);

// True when an ordinary file (not a folder) exists at the path.
bool Existe_Arquivo(const QString &relativo);
