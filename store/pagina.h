#pragma once

#include "falha.h"
#include "letras.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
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
    bool operator==(const Entrada &) const = default;
};
using Entradas = std::array<Entrada, Posicoes_Por_Pagina>;

// One rule for line ends, the reader's and the writer's: a line ends at CR LF, at a lone LF
// or at a lone CR, whichever comes first. A value therefore never holds a CR or an LF: a
// lone CR that another program left inside a value ends it there, and the rest of that
// line, having no "=", is ignored. The writer refuses a value with a line break: CR, LF,
// U+2028 or U+2029 (the last two have no byte, but a reader of the text takes them for one).
bool E_Quebra_Linha(char32_t caractere);

// "O nome da posição 2 contém um caractere que não pode ser gravado: quebra de linha."
QString Descreve_Recusa(const Recusa &recusa);

// The first entry value (slot 0 name, slot 0 phone, slot 1 name, ...) that a page file cannot
// hold: a line break, or a character Windows-1252 has no byte for.
std::optional<Recusa> Confere_Entradas(const Entradas &entradas);

// Confere_Entradas, then the size: a page of more than Tamanho_Maximo_Pagina bytes is refused,
// since the reader would refuse it.
std::optional<Recusa> Confere_Pagina(int pagina, const Entradas &entradas);

// The eleven lines of page `pagina` (1..10) for these entries, as stored, or nothing
// when Confere_Pagina refuses them (*recusa then receives its answer).
std::optional<QByteArray> Formata_Pagina(int pagina, const Entradas &entradas, Recusa *recusa = nullptr);

// The five slots of page `pagina` in a page file's bytes. Lines end as E_Quebra_Linha says;
// each is split at its first "=", key and value with spaces (only spaces) trimmed; a key is
// "Nome<k>" or "Telefone<k>" exactly, k in decimal; the last line of a key wins, and a key
// not found leaves its value empty.
// `alguma_chave`, when given, is whether any of the page's ten keys was there at all (a page left
// empty or overwritten by another program has none).
Entradas Interpreta_Pagina(QByteArrayView bytes, int pagina, bool *alguma_chave = nullptr);

// A page file above this size is not read: five entries of 100,000 characters take 1 MB,
// far more than anyone types, and anything bigger would only cost memory and time.
inline constexpr qint64 Tamanho_Maximo_Pagina = 16 * 1024 * 1024;

// Reads page `pagina` of `letra` once and fills the five slots from it. Only a regular file
// (or a link to one) of at most Tamanho_Maximo_Pagina bytes is read, and only when its
// entries, written back, fit in that bound too; anything else fails at once, without
// waiting on it. On failure every slot is left empty.
Resultado Le_Pagina(QChar letra, int pagina, Entradas &entradas);

// Replaces page `pagina` of `letra` in one step: the new page goes to a temporary file in
// the same folder (".3.dat.varnelo-tmp-" and 16 hexadecimal digits, with the page's mode and,
// where the system lets us, its owner), is synced, renamed over the page's own name, and the
// folder is synced (Substitui_Por_Temporario, arquivo.h). A page this user may not write (made
// read-only) is refused with the system's reason, and so is a save into a letter folder that
// lets no temporary file be made, naming the folder. Another hard link to the old page keeps
// the old text: the name gets a new file. A page
// that is a symbolic link is replaced by the new file; what the link pointed at is never
// written. Entries that Confere_Pagina refuses are refused before anything is written
// (Falha::recusada, the reason in its text). On any failure before the rename the old page
// is left exactly as it was; when only the folder's sync fails, the new page is in place
// (Falha::pagina_gravada). A write past the file size limit fails cleanly only where SIGXFSZ
// is ignored (the program ignores it from its start); by default that signal ends the process.
// The slots it changes are recorded in the history first (historico.h), as `origem`'s. The
// program's writers go through the store object (loja.h), which names theirs.
enum class Origem;
Resultado Grava_Pagina(QChar letra, int pagina, const Entradas &entradas);
Resultado Grava_Pagina(QChar letra, int pagina, const Entradas &entradas, Origem origem);

// Several pages, each as Grava_Pagina writes it, for a restore's many: the history's records of
// all of them are synced once before the first is renamed, and each letter folder once after
// its last page (give the pages in folder order); the folders are written side by side. A
// failure stops what had not begun, the pages already written stay in place (the history reads
// the others as not applied) and Ultimas_Mudancas (historico.h) holds the records of those
// alone; a folder whose sync alone failed is told (Falha::pagina_gravada) once all are written.
struct Pagina_Nova {
    QChar letra;
    int pagina = 1;
    Entradas entradas;
};
Resultado Grava_Paginas(const QList<Pagina_Nova> &paginas, Origem origem);
// What Grava_Pagina would refuse of each page's file as it stands (made read-only, a folder in
// its place), found before anything is written: a restore checks it first.
Resultado Confere_Paginas(const QList<Pagina_Nova> &paginas);

// The same one-step replacement for any file of ours at `relativo` ("\\sincronia.json"):
// a temporary file beside it (".sincronia.json.varnelo-tmp-" and 16 hexadecimal digits),
// synced, renamed over it, the folder synced; more than `limite` bytes are refused first.
Resultado Substitui_Arquivo(const QString &relativo, const QByteArray &bytes, qint64 limite);

// Writes the empty page `pagina` at `relativo`, creating the file or emptying one already
// there; not synced (creation writes into a folder of its own and syncs it whole).
Resultado Cria_Pagina(const QString &relativo, int pagina);

// Makes one folder; a folder or file of that name already there is a failure.
Resultado Cria_Pasta(const QString &relativo);

// True when an ordinary file (not a folder) exists at the path.
bool Existe_Arquivo(const QString &relativo);
