#include "trava.h"

#include "letras.h"
#include "pastas.h"

#include <QByteArray>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#else
#include <QLockFile>
#include <memory>
#endif

namespace
{

struct Posse {
    QByteArray pasta; // the store's folder it was taken on
#ifdef Q_OS_UNIX
    int fd = -1;
    bool Ativa() const
    {
        return fd >= 0;
    }
    void Solta()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
#else
    std::unique_ptr<QLockFile> arquivo;
    bool Ativa() const
    {
        return arquivo != nullptr;
    }
    void Solta()
    {
        arquivo.reset();
    }
#endif
};

Posse &posse()
{
    static Posse atual;
    return atual;
}

Falha Falha_Pasta(const QString &operacao, const QString &texto)
{
    return Falha { operacao, QStringLiteral("do programa"), texto };
}

} // namespace

Resultado Trava_Dados(Trava &estado)
{
    estado = Trava::Ocupada;
    if (Pasta_Programa().isEmpty())
        if (Resultado falha = Localiza_Pasta_Programa())
            return falha;
    const QByteArray pasta = Pasta_Agenda_Nativa();
    Posse &atual = posse();
    if (atual.Ativa() && atual.pasta == pasta) {
        estado = Trava::Obtida;
        return std::nullopt;
    }
    // Tests move the store's folder from one store to the next.
    atual.Solta();

#ifdef Q_OS_UNIX
    int fd;
    do
        fd = ::open(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Falha_Pasta(QStringLiteral("abrir a pasta"), Texto_Erro(errno));
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int erro = errno;
        ::close(fd);
        if (erro == EWOULDBLOCK)
            return std::nullopt;
        return Falha_Pasta(QStringLiteral("travar a pasta"), Texto_Erro(erro));
    }
    atual.fd = fd;
#else
    // Without flock, a lock file that Qt clears when its holder is gone.
    auto arquivo = std::make_unique<QLockFile>(Caminho_Completo(QStringLiteral("\\Dat.trava")));
    arquivo->setStaleLockTime(0);
    if (!arquivo->tryLock(0)) {
        if (arquivo->error() == QLockFile::LockFailedError)
            return std::nullopt;
        return Falha_Pasta(
            QStringLiteral("travar a pasta"), QStringLiteral("o arquivo de trava não pôde ser criado"));
    }
    atual.arquivo = std::move(arquivo);
#endif
    atual.pasta = pasta;
    estado = Trava::Obtida;
    return std::nullopt;
}

QString Mensagem_Agenda_Aberta()
{
    return QStringLiteral("O Varnelo já está aberto com esta agenda.");
}
