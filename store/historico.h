#pragma once

#include "falha.h"
#include "letras.h"
#include "pagina.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// The history of every change to an entry: one line a slot that a page write changes, appended
// to historico.tsv in the store's folder (beside sincronia.json) before the page is replaced.
// Grava_Pagina is its only writer, so whoever writes a page (the window, the import, the sync,
// a restore) is recorded.
//
// A save appends its lines, writes and syncs the page's temporary, syncs the history, and only
// then renames the page into place: the record is on the disk before the page can change. There
// is no second "applied" mark: it would cost one more sync a save, and a mark not itself synced
// could be lost while the rename survives. The page is the witness instead. A record lists only
// slots whose value changes, as the page reads them back, so its before and after differ, and a
// page is always whole old or whole new. Read from the newest record back, starting from what the
// pages hold now, a record was applied when its slot held its "after" just after it; then the slot
// held its "before" just before it. A record cut off by a kill between the record and the page
// finds its "before" still there and reads as not applied.
//
// Lines end with LF and carry their own check: a last line without its LF (a torn append) and a
// line whose check fails are skipped, and an append after a torn one starts on a line of its own.
// The file is only ever appended to, except by Compacta_Historico, which replaces it whole
// through a temporary.

// Who changed a page: Outra for a program of our own that is none of these (a test's helper).
enum class Origem { Outra, Janela, Desfazer, Importacao, Sincronia, Restauracao };

// What the window's list and --historico call each: "janela", "desfazer", "importação",
// "sincronia", "restauração", "outro programa".
QString Nome_Origem(Origem origem);

// The file beside Dat, as the store names it ("\\historico.tsv").
QString Caminho_Historico_Relativo();

// Older records go at the compaction of a start; and the newest of the file are kept within
// half of the size bound, which an append that finds the file past it also enforces.
inline constexpr int Dias_Historico = 90;
inline constexpr qint64 Tamanho_Maximo_Historico = 64 * 1024 * 1024;

struct Mudanca {
    qint64 momento = 0; // milliseconds since 1970, UTC
    Origem origem = Origem::Outra;
    QChar letra;
    int pagina = 1;
    int posicao = 0; // 0..4
    Entrada antes;
    Entrada depois;
    // As read back: whether the page took it (always true for a change about to be written).
    bool aplicada = true;
};

// The slots that differ between two versions of a page as the page reads them back, stamped
// with `momento` and `origem`.
QList<Mudanca> Mudancas_Da_Pagina(
    QChar letra, int pagina, const Entradas &antes, const Entradas &depois, qint64 momento, Origem origem);

// One record as a line of the file, its LF included; and back (nothing for a line that is not one).
QByteArray Formata_Registro(const Mudanca &mudanca);
std::optional<Mudanca> Interpreta_Registro(QByteArrayView linha);

// A page write's records on their way: appended but not yet synced. Grava_Pagina's part.
class Anotacao
{
public:
    Anotacao() = default;
    ~Anotacao();
    Anotacao(const Anotacao &) = delete;
    Anotacao &operator=(const Anotacao &) = delete;
    // Appends the lines (nothing for none), compacting first a file past the size bound.
    Resultado Anota(const QList<Mudanca> &mudancas);
    // The lines on the disk: called before the page is renamed into place.
    Resultado Confirma();

private:
    int fd = -1;
    bool nova = false;
};

// The current value of every slot the records read so far touched, walking back.
class Vagas_Historico
{
public:
    // What the slot holds now, or held just after the last record read of it.
    const Entrada &Valor(QChar letra, int pagina, int posicao);
    void Define(QChar letra, int pagina, int posicao, const Entrada &valor);
    // Whether a record has touched the slot.
    bool Tocada(int indice) const;
    // The pages as they are now and as the records read so far leave them.
    struct Pagina_Mudada {
        QChar letra;
        int pagina = 1;
        Entradas agora;
        Entradas entao;
    };
    QList<Pagina_Mudada> Paginas_Diferentes();

private:
    std::array<std::optional<Entradas>, Letras.size() * Paginas_Por_Letra> agora {};
    std::array<std::optional<Entradas>, Letras.size() * Paginas_Por_Letra> entao {};
    Entradas &Pagina(QChar letra, int pagina);
};

// Every record, newest first, each with whether it was applied; `visita` returns false to stop
// there. `vagas`, when given, is left with what each slot held just before the last record
// for which `visita` returned true.
Resultado Percorre_Historico(
    const std::function<bool(const Mudanca &)> &visita, Vagas_Historico *vagas = nullptr);

// Drops the records older than Dias_Historico days before `agora`, and the oldest past half the
// size bound, by writing what stays to a temporary and renaming it over the file. Looks at
// the first line only when there is nothing to drop. Under the store's lock.
Resultado Compacta_Historico(qint64 agora);

// The records the last page write of this thread made, once its page is in place (none when
// it changed nothing or failed before): what the window keeps to undo. Grava_Pagina sets them.
const QList<Mudanca> &Ultimas_Mudancas();
void Define_Ultimas_Mudancas(QList<Mudanca> mudancas);
