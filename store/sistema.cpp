/*
 * Gives the store thin wrappers over the system's file calls, with failures turned into an errno
 * number or a Falha that carries the reason. The Unix branches call the system directly, and the
 * others go through the C runtime or Qt. Nome_Temporario and Base_Do_Temporario are two halves of
 * one rule built on Marca and Digitos, so changing either constant also changes which leftovers
 * are recognised. No state is kept between calls.
 */
#include "sistema.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN // not compiled on these machines (Linux)
#include <cerrno>
#include <io.h>
#endif

namespace
{

constexpr QStringView Marca = u".varnelo-tmp-";
constexpr qsizetype Digitos = 16;

} // namespace

#ifdef Q_OS_UNIX
int Abre_Nativo(const char *caminho, int modo, unsigned permissoes)
{
    int fd;
    do
        fd = ::open(caminho, modo, mode_t(permissoes));
    while (fd < 0 && errno == EINTR);
    return fd;
}
#endif

std::filesystem::path Caminho_Sistema(const QString &completo)
{
#ifdef Q_OS_WIN // not compiled on these machines (Linux)
    return std::filesystem::path(completo.toStdU16String());
#else
    return std::filesystem::path(QFile::encodeName(completo).toStdString());
#endif
}

int Sincroniza_Arquivo(int fd)
{
#if defined(Q_OS_UNIX)
    return ::fsync(fd) == 0 ? 0 : errno;
#elif defined(Q_OS_WIN) // not compiled on these machines (Linux)
    return ::_commit(fd) == 0 ? 0 : errno;
#else
    Q_UNUSED(fd);
    return 0;
#endif
}

int Sincroniza_Pasta(const char *nativa)
{
#ifdef Q_OS_UNIX
    const int fd = Abre_Nativo(nativa, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // The error number is taken before close, which may set errno itself.
    const int erro = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return erro;
#else // not compiled on these machines (Linux): a folder cannot be opened to sync it
    Q_UNUSED(nativa);
    return 0;
#endif
}

Resultado Cria_Caminho(const QString &pasta, unsigned permissoes)
{
    constexpr Falha::Operacao operacao = Falha::Operacao::Criar_Pasta;
#ifdef Q_OS_UNIX
    const QByteArray nativa = QFile::encodeName(QDir::cleanPath(pasta));
    // For /a/b/c the cuts give /a, then /a/b, then the whole path once indexOf returns -1. The
    // search starts at 1 because a cut at the leading slash would give an empty name.
    for (qsizetype fim = nativa.indexOf('/', 1);; fim = nativa.indexOf('/', fim + 1)) {
        const QByteArray parte = fim < 0 ? nativa : nativa.left(fim);
        if (::mkdir(parte.constData(), mode_t(permissoes)) != 0 && errno != EEXIST)
            return Falha { operacao, pasta, errno };
        if (fim < 0)
            break;
    }
    // EEXIST says nothing of what is there: a file, or a link to nowhere.
    struct stat info;
    if (::stat(nativa.constData(), &info) != 0)
        return Falha { operacao, pasta, errno };
    if (!S_ISDIR(info.st_mode))
        return Falha { operacao, pasta, ENOTDIR };
#else // not compiled on these machines (Linux): other systems, through Qt, which gives no reason
    Q_UNUSED(permissoes);
    if (!QDir().mkpath(pasta))
        return Falha { operacao, pasta, Falha::Causa::Pasta_Nao_Criada };
#endif
    return std::nullopt;
}

QString Nome_Temporario(QStringView base)
{
    const quint64 sorteio = QRandomGenerator::global()->generate64();
    QString nome;
    nome.reserve(1 + base.size() + Marca.size() + Digitos);
    // A small draw is padded on the left: 2a becomes fourteen zeros and 2a, since the parser wants
    // exactly sixteen digits.
    nome.append(u'.').append(base).append(Marca).append(
        QString::number(sorteio, 16).rightJustified(Digitos, u'0'));
    return nome;
}

std::optional<QStringView> Base_Do_Temporario(QStringView nome)
{
    // The 2 is the leading dot plus a base of at least one character, so the shortest name
    // accepted has 2 + 13 + 16 = 31 characters.
    if (nome.size() < 2 + Marca.size() + Digitos || nome.front() != u'.')
        return std::nullopt;
    const QStringView sufixo = nome.last(Digitos);
    const bool hexadecimal = std::all_of(sufixo.begin(), sufixo.end(),
        [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
    const QStringView resto = nome.first(nome.size() - Digitos);
    if (!hexadecimal || !resto.endsWith(Marca))
        return std::nullopt;
    // The result is a view into the caller's text and is good only while that text lives.
    return resto.sliced(1, resto.size() - 1 - Marca.size());
}
