#pragma once

#include "falha.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

// The one file layer: an open file that closes itself, one bounded read and one
// replacement by a temporary file. The pages, the contacts files, the menu entry and the
// sync's files all go through it. Paths are native (the bytes the system takes); `nome` is
// how a Falha names the file.

// An open file descriptor, closed when its owner goes.
class Descritor
{
public:
    Descritor() = default;
    explicit Descritor(int fd)
        : fd(fd)
    {
    }
    ~Descritor() { Fecha(); }
    Descritor(Descritor &&outro) noexcept
        : fd(outro.Solta())
    {
    }
    Descritor &operator=(Descritor &&outro) noexcept;
    Descritor(const Descritor &) = delete;
    Descritor &operator=(const Descritor &) = delete;

    int Numero() const { return fd; }
    bool Aberto() const { return fd >= 0; }
    // The number, no longer owned.
    int Solta();
    // close(2): 0, or the error number (the last chance a write reports a failure).
    int Fecha();

private:
    int fd = -1;
};

// open(2) of a native path, tried again when a signal interrupts it, with O_CLOEXEC.
Descritor Abre_Arquivo(const QByteArray &nativo, int modo, unsigned permissoes = 0);

// All the bytes to the open file: 0, or the error number.
int Escreve_Tudo(int fd, QByteArrayView bytes);

// The whole file at `nativo`, when it is a regular file (or a link to one) of at most
// `limite` bytes, read in one pass. It is opened without waiting (a FIFO would wait for a
// writer) and looked at before anything is read. A failure to open has operacao `ao_abrir`
// (a missing file: Sistema, ENOENT); the rest Ler_Arquivo; a file past the bound is
// Causa::Arquivo_Grande with `limite`. `bytes` is left empty on failure.
Resultado Le_Arquivo_Limitado(const QByteArray &nativo, const QString &nome, qint64 limite, QByteArray &bytes,
    Falha::Operacao ao_abrir = Falha::Operacao::Ler_Arquivo);

// How a file is replaced.
struct Substituicao {
    QByteArray nativo; // the file's path
    QString nome; // how a Falha names it
    // The most its reader takes: more bytes are refused before anything is written.
    qint64 limite = 0;
    // Only a regular file (or nothing) is replaced: a link, a FIFO, a device is refused and
    // looked for again just before the rename. Otherwise a link there is itself replaced.
    bool so_arquivo_comum = false;
    // The folder synced after the rename, so that the new name is on the disk; a failure then
    // is Falha::pagina_gravada (the new file is in place).
    bool sincroniza_pasta = true;
    // A fixed mode for the new file; otherwise the old file's mode (and, where the system lets
    // us, its owner), or 0666 less the umask for a new one.
    int permissoes = -1;
    // The temporary's name beside the file, from the file's own name; Nome_Temporario
    // (sistema.h) when empty, a name the store's clean-up recognises.
    std::function<QByteArray(const QByteArray &base)> nome_temporario;
    // Writes the content to the temporary's descriptor itself, piece by piece, instead of
    // `bytes`, for a file that is not to lie whole in memory (the history's compaction): 0, or
    // the error number. It keeps within `limite` itself.
    std::function<int(int fd)> produz;
    // Run once the content is in the temporary, before it is synced, and once it is synced,
    // before the rename; a failure of either leaves the old file as it was. The history's record
    // of a page (historico.h) is appended, then synced, there.
    std::function<Resultado()> apos_escrever;
    std::function<Resultado()> antes_de_renomear;
};

// Replaces the file in one step: the bytes go to a new temporary file in the same folder,
// synced, renamed over the name. An existing regular file that this user may not write is
// refused with the system's reason, as a write to it would be, before anything is made. A
// folder that lets the file be written but no temporary be made beside it is refused naming
// the folder (Causa::Pasta_Sem_Temporario): the file is never written in place, where a crash
// would leave it half old, half new. On any failure before the rename the old file is as it
// was and the temporary is gone.
Resultado Substitui_Por_Temporario(const Substituicao &substituicao, QByteArrayView bytes);

// The refusals Substitui_Por_Temporario makes of what stands at the name, before it makes
// anything: for a caller that replaces many files and must know first that none is refused.
Resultado Confere_Substituicao(const Substituicao &substituicao);
