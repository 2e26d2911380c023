/*
 * Stands in for the desktop: dialogs are answered from queues, and the program's requests are kept
 * in lists. Encerra has two ways out. Under Executa_Ate_O_Fim it throws, and the status is caught
 * there. Under Executa_Ate_Encerrar it runs in a forked child, sends the lists through a pipe and
 * leaves, while the parent reads them into its own object and checks them against the child's exit
 * status. The fields no_processo and relato tell Encerra which way applies.
 */
#include "plataforma_teste.h"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The child leaves with this when `corpo` came back without ending the program.
constexpr int Voltou_Sem_Encerrar = 125;

// What Encerra throws inside Executa_Ate_O_Fim, caught there only.
struct Fim_Do_Programa {
    int status;
};

// The stream carries no field names or types, so Le_Relato must read the same fields in the same
// order and widths; a change here needs its twin there. Each list that is not streamed by Qt
// itself goes as a count and then its items.
QByteArray Relato(const Plataforma_Teste &p)
{
    QByteArray bytes;
    QDataStream saida(&bytes, QIODevice::WriteOnly);
    saida << qint32(p.mensagens.size());
    for (const Plataforma_Teste::Mensagem &m : p.mensagens)
        saida << m.texto << qint32(m.icone);
    saida << qint32(p.perguntas.size());
    for (const Plataforma_Teste::Pergunta &q : p.perguntas)
        saida << q.pergunta << q.padrao;
    saida << qint32(p.ponteiros.size());
    for (Plataforma::Ponteiro ponteiro : p.ponteiros)
        saida << qint32(ponteiro);
    saida << p.encerramentos << p.notas << p.janelas_no_fim;
    return bytes;
}

// Reading past the end sets the stream's status, which stops the loops however large the count was
// and makes the result false. Empty input fails this way too. The lists are cleared as reading
// goes, so after a failure `p` may hold only part of the account.
bool Le_Relato(const QByteArray &bytes, Plataforma_Teste &p)
{
    QDataStream entrada(bytes);
    qint32 n = 0;
    entrada >> n;
    p.mensagens.clear();
    for (qint32 i = 0; i < n && entrada.status() == QDataStream::Ok; ++i) {
        Plataforma_Teste::Mensagem m;
        qint32 icone = 0;
        entrada >> m.texto >> icone;
        m.icone = Plataforma::Icone(icone);
        p.mensagens.append(m);
    }
    entrada >> n;
    p.perguntas.clear();
    for (qint32 i = 0; i < n && entrada.status() == QDataStream::Ok; ++i) {
        Plataforma_Teste::Pergunta q;
        entrada >> q.pergunta >> q.padrao;
        p.perguntas.append(q);
    }
    entrada >> n;
    p.ponteiros.clear();
    for (qint32 i = 0; i < n && entrada.status() == QDataStream::Ok; ++i) {
        qint32 ponteiro = 0;
        entrada >> ponteiro;
        p.ponteiros.append(Plataforma::Ponteiro(ponteiro));
    }
    entrada >> p.encerramentos >> p.notas >> p.janelas_no_fim;
    return entrada.status() == QDataStream::Ok;
}

// One write may take just part of the bytes, so the loop goes on from where the last one stopped,
// and repeats a call that a signal interrupted.
bool Escreve_Tudo(int fd, const QByteArray &bytes)
{
    for (qsizetype feito = 0; feito < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + feito, size_t(bytes.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        feito += n;
    }
    return true;
}

// Sends what was recorded and leaves, running nothing more of this process: no destructor,
// no exit handler, no leak check of memory the toolkit still holds.
[[noreturn]] void Sai_Do_Filho(Plataforma_Teste &p, int fd, int status)
{
    if (!Escreve_Tudo(fd, Relato(p)))
        status = 126;
    // _exit does not flush stdio, so buffered output of the child would be lost without this.
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace

Plataforma_Teste::Plataforma_Teste()
{
    Plataforma::Define(this);
}

Plataforma_Teste::~Plataforma_Teste()
{
    Plataforma::Define(nullptr);
}

void Plataforma_Teste::Mostra_Mensagem(QWidget *, const QString &texto, Icone icone)
{
    mensagens.append({ texto, icone });
    // The message is recorded first, so the callback already finds it in the list.
    if (ao_mostrar_mensagem)
        ao_mostrar_mensagem(mensagens.last());
}

QString Plataforma_Teste::Pede_Texto(QWidget *, const QString &pergunta, const QString &padrao)
{
    perguntas.append({ pergunta, padrao });
    return respostas.isEmpty() ? QString() : respostas.dequeue();
}

QString Plataforma_Teste::Pede_Arquivo_Para_Abrir(QWidget *, const QString &titulo, const QString &)
{
    dialogos_arquivo.append(titulo);
    return arquivos.isEmpty() ? QString() : arquivos.dequeue();
}

QString Plataforma_Teste::Pede_Arquivo_Para_Gravar(
    QWidget *, const QString &titulo, const QString &, const QString &)
{
    dialogos_arquivo.append(titulo);
    return arquivos.isEmpty() ? QString() : arquivos.dequeue();
}

void Plataforma_Teste::Define_Ponteiro(Ponteiro ponteiro)
{
    ponteiros.append(ponteiro);
}

Plataforma::Movimento Plataforma_Teste::Move_Janela(QWidget *janela, QPoint inicio)
{
    janelas_movidas.append(janela);
    inicios_dos_movimentos.append(inicio);
    // A released button takes precedence over move_janela_aceito.
    if (botao_ja_solto)
        return Movimento::Ja_Solto;
    return move_janela_aceito ? Movimento::Gerenciador : Movimento::Sem_Gerenciador;
}

void Plataforma_Teste::Cancela_Movimento(QWidget *)
{
    ++movimentos_cancelados;
}

void Plataforma_Teste::Encerra(int status)
{
    // With neither runner active there is nowhere to return to, and this function may not return,
    // so the test aborts.
    if (relato < 0 && !no_processo) {
        std::fprintf(stderr,
            "the program ended (status %d) outside Executa_Ate_O_Fim and Executa_Ate_Encerrar\n", status);
        std::fflush(nullptr);
        std::abort();
    }
    // Status and window names are recorded before leaving: the report must contain them, and the
    // unwinding would destroy windows that `corpo` holds on its stack.
    encerramentos.append(status);
    for (const QWidget *janela : QApplication::topLevelWidgets())
        janelas_no_fim.append(QString::fromLatin1(janela->metaObject()->className()));
    if (no_processo)
        throw Fim_Do_Programa { status };
    Sai_Do_Filho(*this, relato, status);
}

int Executa_Ate_O_Fim(Plataforma_Teste &plataforma, const std::function<void()> &corpo)
{
    plataforma.no_processo = true;
    try {
        corpo();
    } catch (const Fim_Do_Programa &fim) {
        plataforma.no_processo = false;
        return fim.status;
    }
    plataforma.no_processo = false;
    qWarning("the program did not end");
    return Nao_Encerrou;
}

int Executa_Ate_Encerrar(Plataforma_Teste &plataforma, const std::function<void()> &corpo)
{
    int tubo[2];
    if (::pipe(tubo) != 0) {
        qWarning("no pipe for the child: %s", std::strerror(errno));
        return Nao_Encerrou;
    }
    // What this process has buffered must not be written a second time by the child.
    std::fflush(nullptr);
    const pid_t filho = ::fork();
    if (filho < 0) {
        qWarning("no child process: %s", std::strerror(errno));
        ::close(tubo[0]);
        ::close(tubo[1]);
        return Nao_Encerrou;
    }
    // The child never gets past this block: either Encerra leaves from within `corpo`, or the call
    // after it exits with 125.
    if (filho == 0) {
        ::close(tubo[0]);
        plataforma.relato = tubo[1];
        corpo();
        Sai_Do_Filho(plataforma, tubo[1], Voltou_Sem_Encerrar);
    }

    ::close(tubo[1]);
    QByteArray relato;
    char bloco[4096];
    // The pipe is drained before waitpid, because a report larger than the pipe's buffer would
    // block the child in write while the parent waited for it to exit. The read ends at zero
    // bytes, which needs the parent's own copy of the write end closed first.
    for (;;) {
        const ssize_t n = ::read(tubo[0], bloco, sizeof bloco);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        relato.append(bloco, n);
    }
    ::close(tubo[0]);
    int estado = 0;
    while (::waitpid(filho, &estado, 0) < 0 && errno == EINTR) { }

    // Checked before the report, since WEXITSTATUS has meaning only for a child that exited
    // normally.
    if (WIFSIGNALED(estado)) {
        qWarning("the child process died of signal %d", WTERMSIG(estado));
        return Nao_Encerrou;
    }
    if (!Le_Relato(relato, plataforma)) {
        qWarning("the child process sent no whole account (exit status %d)", WEXITSTATUS(estado));
        return Nao_Encerrou;
    }
    if (plataforma.encerramentos.isEmpty()) {
        qWarning("the child process came back without ending the program");
        return Nao_Encerrou;
    }
    const int status = WEXITSTATUS(estado);
    // An exit status keeps only the low eight bits, so Encerra(256) arrives as 0 and is turned
    // down here. The child also inherits endings recorded before the fork: if the last was 0 and
    // `corpo` merely came back, the list is not empty, but 125 differs from 0.
    if (status != plataforma.encerramentos.last()) {
        qWarning("the child process left with %d, not the %d it was ended with", status,
            plataforma.encerramentos.last());
        return Nao_Encerrou;
    }
    return status;
}
