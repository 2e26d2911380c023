#include "trava.h"

#include "estado_loja.h"
#include "letras.h"
#include "pastas.h"
#include "sistema.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

Falha Falha_Trava(int erro)
{
    return Falha { Falha::Operacao::Travar_Agenda, Pasta_Dados_Relativa(), erro };
}

Falha Falha_Trava(Falha::Causa causa)
{
    return Falha { Falha::Operacao::Travar_Agenda, Pasta_Dados_Relativa(), causa };
}

} // namespace

#ifdef Q_OS_LINUX

namespace
{

Posse &posse()
{
    return Posse_Atual();
}

QByteArray Caminho_Trava()
{
    return QFile::encodeName(Caminho_Completo(Pasta_Dados_Relativa() + u'\\' + Nome_Arquivo_Trava));
}

// The write lock on the whole file through `fd`: 0, or -1 with errno set.
int Trava_Arquivo(int fd)
{
    struct flock trava {
    };
    trava.l_type = F_WRLCK;
    trava.l_whence = SEEK_SET;
    int r;
    do
        r = ::fcntl(fd, F_OFD_SETLK, &trava);
    while (r != 0 && errno == EINTR);
    return r;
}

QByteArray Caminho_Marca_Sincronia()
{
    return QFile::encodeName(
        Caminho_Completo(Pasta_Dados_Relativa() + QStringLiteral("\\.varnelo-trava-sincronia")));
}

// Whether a sync holds its mark now; the test's own try is let go at once.
bool Sincronia_Marcada()
{
    const int fd
        = Abre_Nativo(Caminho_Marca_Sincronia().constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct flock trava {
    };
    trava.l_type = F_WRLCK;
    trava.l_whence = SEEK_SET;
    const bool marcada = ::fcntl(fd, F_OFD_GETLK, &trava) == 0 && trava.l_type != F_UNLCK;
    ::close(fd);
    return marcada;
}

// A Dat that holds no page of ours is someone's folder (Dat a link to it, or made by hand):
// nothing of ours goes into it, not even the lock file. The first page answers at once for
// any store; the others are looked for only when it is missing, for a store that exists in part.
bool Tem_Pagina()
{
    struct stat info;
    for (const QChar letra : Letras)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
            if (::stat(
                    QFile::encodeName(Caminho_Completo(Caminho_Relativo(letra, pagina))).constData(), &info)
                    == 0
                && S_ISREG(info.st_mode))
                return true;
    return false;
}

} // namespace

Resultado Toma_Arquivo_Trava(const QByteArray &caminho, bool cria, int &fd, bool &ocupada)
{
    ocupada = false;
    // Not followed through a link, and never waiting on a FIFO put in its place.
    fd = Abre_Nativo(
        caminho.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (cria ? O_CREAT : 0), 0666);
    if (fd < 0) {
        if (!cria && errno == ENOENT)
            return std::nullopt;
        return Falha_Trava(errno);
    }
    struct stat info;
    const bool visto = ::fstat(fd, &info) == 0;
    if (!visto || !S_ISREG(info.st_mode)) {
        const Falha falha = visto ? Falha_Trava(Falha::Causa::Trava_Nao_Comum) : Falha_Trava(errno);
        ::close(fd);
        fd = -1;
        return falha;
    }
    const int r = Trava_Arquivo(fd);
    if (r == 0)
        return std::nullopt;
    const int erro = errno;
    ::close(fd);
    fd = -1;
    if (erro == EAGAIN || erro == EACCES) {
        ocupada = true;
        return std::nullopt;
    }
    if (erro == ENOLCK || erro == EINVAL || erro == EOPNOTSUPP)
        return Falha_Trava(Falha::Causa::Sem_Travas_Arquivo);
    return Falha_Trava(erro);
}

void Adota_Trava(int fd)
{
    Posse &atual = posse();
    atual.Solta();
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return;
    }
    struct stat dat {
    };
    ::stat(QFile::encodeName(Caminho_Completo(Pasta_Dados_Relativa())).constData(), &dat);
    atual = { fd, info.st_dev, info.st_ino, dat.st_dev, dat.st_ino, Pasta_Agenda(), false };
}

std::optional<Falha::Causa> Perda_Da_Posse()
{
    const Posse &atual = posse();
    if (atual.fd < 0 || atual.pasta_agenda != Pasta_Agenda())
        return std::nullopt;
    struct stat dat;
    if (::stat(QFile::encodeName(Caminho_Completo(Pasta_Dados_Relativa())).constData(), &dat) != 0
        || dat.st_dev != atual.dispositivo_dat || dat.st_ino != atual.inode_dat)
        return Falha::Causa::Agenda_Trocada;
    struct stat trava;
    if (::stat(Caminho_Trava().constData(), &trava) != 0 || trava.st_dev != atual.dispositivo
        || trava.st_ino != atual.inode)
        return Falha::Causa::Trava_Perdida;
    return std::nullopt;
}

int Descritor_Trava()
{
    return Segura_Dados() ? posse().fd : -1;
}

bool Herda_Trava(int fd)
{
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    struct stat trava_arquivo;
    if (::stat(Caminho_Trava().constData(), &trava_arquivo) != 0 || trava_arquivo.st_dev != info.st_dev
        || trava_arquivo.st_ino != info.st_ino)
        return false;
    // The lock belongs to the open file, which this handle shares: taking it again through the
    // handle succeeds only when it is held through it already (or nobody holds it at all).
    if (Trava_Arquivo(fd) != 0)
        return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    Adota_Trava(fd);
    posse().herdada = true;
    return true;
}

bool Segura_Dados()
{
    return posse().fd >= 0 && posse().pasta_agenda == Pasta_Agenda() && !Perda_Da_Posse();
}

Resultado Trava_Dados(Trava &estado)
{
    estado = Trava::Ocupada;
    if (Pasta_Programa().isEmpty())
        if (Resultado falha = Localiza_Pasta_Programa())
            return falha;
    const int programa = Abre_Nativo(Pasta_Agenda_Nativa().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (programa < 0)
        return Falha { Falha::Operacao::Abrir_Pasta, QStringLiteral("do programa"), errno };
    ::close(programa);

    if (Segura_Dados()) {
        estado = Trava::Obtida;
        return std::nullopt;
    }
    // Tests move the store's folder from one store to the next.
    posse().Solta();
    struct stat dat;
    if (::stat(QFile::encodeName(Caminho_Completo(Pasta_Dados_Relativa())).constData(), &dat) != 0
        || !S_ISDIR(dat.st_mode)) {
        estado = Trava::Obtida;
        return std::nullopt;
    }
    if (!Tem_Pagina())
        return Falha { Falha::Operacao::Abrir_Agenda, Pasta_Dados_Relativa(), Falha::Causa::Nao_E_Agenda };
    int fd = -1;
    bool ocupada = false;
    if (Resultado falha = Toma_Arquivo_Trava(Caminho_Trava(), true, fd, ocupada))
        return falha;
    if (ocupada)
        return std::nullopt;
    Adota_Trava(fd);
    estado = Trava::Obtida;
    return std::nullopt;
}

void Marca_Sincronia()
{
    if (!Segura_Dados() || posse().herdada)
        return;
    int fd = -1;
    bool ocupada = false;
    // Never closed: the mark lasts as long as the process.
    if (Toma_Arquivo_Trava(Caminho_Marca_Sincronia(), true, fd, ocupada))
        return;
}

#else
// Not compiled on these machines: without open-file-description locks the store is refused.
Resultado Toma_Arquivo_Trava(const QByteArray &, bool, int &fd, bool &ocupada)
{
    fd = -1;
    ocupada = false;
    return Falha_Trava(Falha::Causa::Sem_Trava_Sistema);
}
void Adota_Trava(int) { }
int Descritor_Trava()
{
    return -1;
}
bool Herda_Trava(int)
{
    return false;
}
void Marca_Sincronia() { }
bool Sincronia_Marcada()
{
    return false;
}

std::optional<Falha::Causa> Perda_Da_Posse()
{
    return std::nullopt;
}
bool Segura_Dados()
{
    return false;
}
Resultado Trava_Dados(Trava &estado)
{
    estado = Trava::Ocupada;
    return Falha_Trava(Falha::Causa::Sem_Trava_Sistema);
}
#endif

QString Mensagem_Agenda_Aberta()
{
    if (Sincronia_Marcada())
        return QStringLiteral(
            "Uma sincronia com o catálogo de endereços está usando a agenda agora; ela termina "
            "sozinha em instantes. Tente de novo daqui a pouco.");
    return QStringLiteral("O Varnelo já está aberto com esta agenda.");
}
