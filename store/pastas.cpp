#include "pastas.h"

#include "estado_loja.h"
#include "sistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

Pastas &pastas()
{
    return Pastas_Atuais();
}

// Anything at all by that name, a dangling link included, is a Dat; a folder that cannot
// be looked into is taken to have one, so that the copy stays where it always was.
bool Tem_Dat(const QByteArray &pasta)
{
    const QByteArray dat = pasta + "/Dat";
#ifdef Q_OS_UNIX
    struct stat info;
    return ::lstat(dat.constData(), &info) == 0 || errno != ENOENT;
#else // not compiled on these machines (Linux): other systems, through Qt
    const QFileInfo info(QFile::decodeName(dat));
    return info.exists() || info.isSymLink();
#endif
}

// The rule of where the store lives, on the executable's folder as the system names it.
bool Instalada(QByteArray pasta)
{
    while (pasta.size() > 1 && pasta.endsWith('/'))
        pasta.chop(1);
    return pasta.mid(pasta.lastIndexOf('/') + 1) == "bin" && !Tem_Dat(pasta);
}

void Define_Pastas(const QString &programa, bool instalada)
{
    pastas()
        = { programa, instalada ? Pasta_Dados_Usuario() + QStringLiteral("/varnelo") : programa, instalada };
}

} // namespace

QString Pasta_Programa()
{
    return pastas().programa;
}

void Define_Pasta_Programa(const QString &pasta)
{
    if (pasta.isEmpty())
        pastas() = {};
    else
        Define_Pastas(pasta, Instalada(QFile::encodeName(pasta)));
}

QString Pasta_Agenda()
{
    return pastas().agenda;
}

QByteArray Pasta_Agenda_Nativa()
{
    return QFile::encodeName(pastas().agenda);
}

bool E_Copia_Instalada()
{
    return pastas().instalada;
}

QString Pasta_Dados_Usuario()
{
    // A relative $XDG_DATA_HOME does not count: the XDG base directory rules take only an absolute one.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    QString casa = qEnvironmentVariable("HOME");
#ifdef Q_OS_UNIX
    // Without an absolute HOME Qt answers "/", and a relative one would change with the working
    // folder: the system's record of the user says where the home is, as GLib asks it.
    if (!QDir::isAbsolutePath(casa))
        if (const passwd *usuario = ::getpwuid(::getuid()); usuario && usuario->pw_dir)
            casa = QFile::decodeName(usuario->pw_dir);
#endif
    if (!QDir::isAbsolutePath(casa))
        casa = QDir::homePath();
    return QDir::cleanPath(casa) + QStringLiteral("/.local/share");
}

Resultado Localiza_Pasta_Programa()
{
    const auto falha = [](auto motivo) {
        return Falha { Falha::Operacao::Localizar_Pasta, QStringLiteral("do programa"), motivo };
    };
#ifdef Q_OS_LINUX
    // Qt's applicationDirPath() is empty for a name that is not UTF-8: ask the kernel for bytes.
    QByteArray executavel(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", executavel.data(), size_t(executavel.size()));
    if (n <= 0 || n >= executavel.size())
        return n < 0 ? falha(errno) : falha(Falha::Causa::Caminho_Longo);
    executavel.truncate(n);
    return Localiza_Pasta_Programa_De(executavel);
#else // not compiled on these machines (Linux): other systems, through Qt
    const QString pasta = QCoreApplication::applicationDirPath();
    if (pasta.isEmpty())
        return falha(Falha::Causa::Pasta_Desconhecida);
    Define_Pasta_Programa(pasta);
    return std::nullopt;
#endif
}

Resultado Localiza_Pasta_Programa_De(const QByteArray &executavel)
{
    const auto falha = [](auto motivo) {
        return Falha { Falha::Operacao::Localizar_Pasta, QStringLiteral("do programa"), motivo };
    };
#ifdef Q_OS_UNIX
    const qsizetype barra = executavel.lastIndexOf('/');
    if (barra < 0)
        return falha(Falha::Causa::Caminho_Nao_Absoluto);
    const QByteArray pasta = barra == 0 ? QByteArray("/") : executavel.left(barra);
    const bool instalada = Instalada(pasta);
    if (instalada && Pasta_Dados_Usuario().contains(QChar::ReplacementCharacter))
        return Falha { Falha::Operacao::Localizar_Pasta, QStringLiteral("de dados do usuário"),
            Falha::Causa::Nome_Nao_Utf8 };

    const QString texto = QFile::decodeName(pasta);
    if (QFile::encodeName(texto) == pasta) {
        Define_Pastas(texto, instalada);
        return std::nullopt;
    }
    // Never closed: every path of the store goes through it until the process ends.
    const int fd = Abre_Nativo(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return falha(errno);
    const QString pelo_descritor = QStringLiteral("/proc/self/fd/%1").arg(fd);
    struct stat info;
    if (::stat(QFile::encodeName(pelo_descritor).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        const int erro = errno;
        ::close(fd);
        return falha(erro);
    }
    Define_Pastas(pelo_descritor, instalada);
    return std::nullopt;
#else // not compiled on these machines (Linux): other systems, through Qt
    Define_Pasta_Programa(QFileInfo(QFile::decodeName(executavel)).absolutePath());
    return std::nullopt;
#endif
}

Resultado Cria_Pasta_Agenda()
{
    if (!pastas().instalada)
        return std::nullopt;
    const QString agenda = pastas().agenda;
    // Each missing folder on the way, as the XDG rules make $XDG_DATA_HOME itself.
    return Cria_Caminho(agenda, 0700);
}

QString Caminho_Completo(const QString &relativo)
{
    QString barras = relativo;
    barras.replace(u'\\', u'/');
    return pastas().agenda + QDir::toNativeSeparators(barras);
}
