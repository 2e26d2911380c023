#include "letras.h"

#include "sistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

struct Pasta {
    QString texto;
};

Pasta &pasta_programa()
{
    static Pasta pasta;
    return pasta;
}

} // namespace

bool E_Letra(QChar c)
{
    return std::find(Letras.begin(), Letras.end(), c) != Letras.end();
}

std::optional<QChar> Letra_Da_Inicial(QStringView nome)
{
    if (nome.isEmpty())
        return std::nullopt;
    // The whole first character, a surrogate pair included, so that an emoji is one
    // character with no letter rather than half of one.
    const qsizetype tamanho
        = nome.size() > 1 && nome[0].isHighSurrogate() && nome[1].isLowSurrogate() ? 2 : 1;
    const QString maiuscula = nome.left(tamanho).toString().toUpper();
    if (maiuscula.size() == 1 && E_Letra(maiuscula.front()))
        return maiuscula.front();
    QString base = maiuscula.normalized(QString::NormalizationForm_D);
    base.removeIf([](QChar c) { return c.isMark(); });
    if (base.size() == 1 && E_Letra(base.front()))
        return base.front();
    return std::nullopt;
}

QString Pasta_Dados_Relativa()
{
    return QStringLiteral("\\Dat");
}

QString Pasta_Letra_Relativa(QChar letra)
{
    QString pasta;
    pasta.reserve(6);
    pasta.append(u"\\Dat\\").append(letra);
    return pasta;
}

QString Caminho_Relativo(QChar letra, int pagina)
{
    QString caminho;
    caminho.reserve(16);
    caminho.append(u"\\Dat\\").append(letra).append(u'\\');
    if (pagina >= 0 && pagina < 100) {
        if (pagina >= 10)
            caminho.append(QChar(u'0' + pagina / 10));
        caminho.append(QChar(u'0' + pagina % 10));
    } else {
        caminho.append(QString::number(pagina));
    }
    return caminho.append(u".dat");
}

QString Pasta_Programa()
{
    return pasta_programa().texto;
}

QByteArray Pasta_Programa_Nativa()
{
    return QFile::encodeName(pasta_programa().texto);
}

void Define_Pasta_Programa(const QString &pasta)
{
    pasta_programa() = { pasta };
}

Resultado Localiza_Pasta_Programa()
{
    const auto falha = [](const QString &texto) {
        return Falha { QStringLiteral("localizar a pasta"), QStringLiteral("do programa"), texto };
    };
#ifdef Q_OS_LINUX
    // Qt's applicationDirPath() is empty for a name that is not UTF-8: ask the kernel for bytes.
    QByteArray executavel(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", executavel.data(), size_t(executavel.size()));
    if (n <= 0 || n >= executavel.size())
        return falha(n < 0 ? Texto_Erro(errno) : QStringLiteral("o caminho do programa é longo demais"));
    executavel.truncate(n);
    const qsizetype barra = executavel.lastIndexOf('/');
    if (barra < 0)
        return falha(QStringLiteral("o caminho do programa não é absoluto"));
    const QByteArray pasta = barra == 0 ? QByteArray("/") : executavel.left(barra);

    const QString texto = QFile::decodeName(pasta);
    if (QFile::encodeName(texto) == pasta) {
        Define_Pasta_Programa(texto);
        return std::nullopt;
    }
    // Never closed: every path of the store goes through it until the process ends.
    const int fd = Abre_Nativo(pasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return falha(Texto_Erro(errno));
    const QString pelo_descritor = QStringLiteral("/proc/self/fd/%1").arg(fd);
    struct stat info;
    if (::stat(QFile::encodeName(pelo_descritor).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        const int erro = errno;
        ::close(fd);
        return falha(Texto_Erro(erro));
    }
    Define_Pasta_Programa(pelo_descritor);
    return std::nullopt;
#else // Not compiled on these machines (not Linux).
    const QString pasta = QCoreApplication::applicationDirPath();
    if (pasta.isEmpty())
        return falha(QStringLiteral("o sistema não informou onde está o programa"));
    Define_Pasta_Programa(pasta);
    return std::nullopt;
#endif
}

QString Caminho_Completo(const QString &relativo)
{
    QString barras = relativo;
    barras.replace(u'\\', u'/');
    return pasta_programa().texto + QDir::toNativeSeparators(barras);
}
