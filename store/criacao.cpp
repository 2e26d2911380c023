#include "criacao.h"

#include "letras.h"
#include "pagina.h"
#include "pastas.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

const QString Prefixo_Temporario = QStringLiteral(".Dat-novo-");
const QString Criar_Pasta = QStringLiteral("criar a pasta");

QString Sufixo_Aleatorio()
{
    static const char simbolos[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString sufixo;
    for (int i = 0; i < 6; ++i)
        sufixo += QLatin1Char(simbolos[QRandomGenerator::global()->bounded(int(sizeof simbolos) - 1)]);
    return sufixo;
}

QByteArray Nativo(const QString &relativo)
{
    return QFile::encodeName(Caminho_Completo(relativo));
}

// Anything at all by that name, a dangling link included, is in the way of Dat.
Resultado Verifica_Dat_Livre()
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::lstat(Nativo(Pasta_Dados_Relativa()).constData(), &info) == 0)
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(), Texto_Erro(EEXIST) };
    if (errno != ENOENT)
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(), Texto_Erro(errno) };
#else
    const QFileInfo info(Caminho_Completo(Pasta_Dados_Relativa()));
    if (info.exists() || info.isSymLink())
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(), Texto_Erro(EEXIST) };
#endif
    return std::nullopt;
}

// The relative name of a new, empty folder of our own in the store's folder.
Resultado Cria_Pasta_Temporaria(QString &temporaria)
{
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        temporaria = u'\\' + Prefixo_Temporario + Sufixo_Aleatorio();
#ifdef Q_OS_UNIX
        if (::mkdir(Nativo(temporaria).constData(), 0777) == 0)
            return std::nullopt;
        if (errno != EEXIST)
            return Falha { Criar_Pasta, Pasta_Dados_Relativa(), Texto_Erro(errno) };
#else
        if (!QFileInfo::exists(Caminho_Completo(temporaria))) {
            if (QDir().mkdir(Caminho_Completo(temporaria)))
                return std::nullopt;
            return Falha { Criar_Pasta, Pasta_Dados_Relativa(),
                QStringLiteral("a pasta não pôde ser criada") };
        }
#endif
    }
    return Falha { Criar_Pasta, Pasta_Dados_Relativa(), Texto_Erro(EEXIST) };
}

// Makes everything written under the temporary folder durable before the rename shows it.
Resultado Sincroniza(const QString &temporaria)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(Nativo(temporaria).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        const int erro = errno;
        if (fd >= 0)
            ::close(fd);
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(), Texto_Erro(erro) };
    }
    ::close(fd);
#elif defined(Q_OS_UNIX)
    ::sync();
#else
    Q_UNUSED(temporaria);
#endif
    return std::nullopt;
}

Resultado Renomeia_Para_Dat(const QString &temporaria)
{
#ifdef Q_OS_UNIX
    const QByteArray de = Nativo(temporaria);
    const QByteArray para = Nativo(Pasta_Dados_Relativa());
    int r = -1;
#ifdef Q_OS_LINUX
    // A plain rename would replace an empty Dat that appeared meanwhile.
    r = ::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, para.constData(), RENAME_NOREPLACE);
    if (r != 0 && errno != EINVAL && errno != ENOSYS)
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(), Texto_Erro(errno) };
#endif
    if (r != 0) {
        if (Resultado falha = Verifica_Dat_Livre())
            return falha;
        if (::rename(de.constData(), para.constData()) != 0)
            return Falha { Criar_Pasta, Pasta_Dados_Relativa(), Texto_Erro(errno) };
    }
    // The new name made durable. The store is in place whatever this says, and a failure
    // here would be reported for a creation that took place: it is left unreported.
    const int fd = ::open(Pasta_Agenda_Nativa().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    return std::nullopt;
#else
    if (!QDir().rename(Caminho_Completo(temporaria), Caminho_Completo(Pasta_Dados_Relativa())))
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(),
            QStringLiteral("a pasta não pôde ser renomeada") };
    return std::nullopt;
#endif
}

// A failure inside the temporary folder, named as the user will know the path.
Falha Sob_Dat(Falha falha, const QString &temporaria)
{
    if (falha.relativo.startsWith(temporaria))
        falha.relativo = Pasta_Dados_Relativa() + falha.relativo.mid(temporaria.size());
    return falha;
}

void Remove_Pasta(const QString &relativo)
{
    // removeRecursively() deletes links, never what they point at.
    QDir(Caminho_Completo(relativo)).removeRecursively();
}

} // namespace

Resultado Cria_Armazenamento()
{
    return Cria_Armazenamento({});
}

Resultado Cria_Armazenamento(const std::function<void(int)> &apos_passo)
{
    int passo = 0;
    const auto avanca = [&] {
        if (apos_passo)
            apos_passo(passo);
        ++passo;
    };

    Remove_Sobras();
    if (Resultado falha = Verifica_Dat_Livre())
        return falha;

    QString temporaria;
    if (Resultado falha = Cria_Pasta_Temporaria(temporaria))
        return falha;
    avanca();

    const auto desfaz = [&](const Falha &falha) -> Resultado {
        Remove_Pasta(temporaria);
        return Sob_Dat(falha, temporaria);
    };
    const QString dat = Pasta_Dados_Relativa();
    for (const QChar letra : Letras) {
        if (Resultado falha = Cria_Pasta(temporaria + Pasta_Letra_Relativa(letra).mid(dat.size())))
            return desfaz(*falha);
        avanca();
    }
    for (const QChar letra : Letras)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            const QString relativo = temporaria + Caminho_Relativo(letra, pagina).mid(dat.size());
            if (Resultado falha = Cria_Pagina(relativo, pagina))
                return desfaz(*falha);
            avanca();
        }
    if (Resultado falha = Sincroniza(temporaria))
        return desfaz(*falha);
    avanca();
    if (Resultado falha = Renomeia_Para_Dat(temporaria))
        return desfaz(*falha);
    avanca();
    return std::nullopt;
}

namespace
{

// Six letters or digits and nothing after them: what mkstemp and our own creation put in.
bool Fim_Aleatorio(QStringView resto)
{
    const auto alfanumerico = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    return resto.size() == 6 && std::all_of(resto.begin(), resto.end(), alfanumerico);
}

bool Sobra_De_Criacao(QStringView nome)
{
    return nome.startsWith(Prefixo_Temporario) && Fim_Aleatorio(nome.sliced(Prefixo_Temporario.size()));
}

// "1.dat.XXXXXX" to "10.dat.XXXXXX", a save's temporary file.
bool Sobra_De_Gravacao(QStringView nome)
{
    const qsizetype ponto = nome.indexOf(u".dat.");
    const QStringView numero = nome.first(std::max<qsizetype>(ponto, 0));
    const bool pagina = numero == u"10" || (numero.size() == 1 && numero[0] >= u'1' && numero[0] <= u'9');
    return pagina && Fim_Aleatorio(nome.sliced(ponto + 5));
}

} // namespace

// Names are matched by hand: a pattern (QRegularExpression, or QDir's name filters, which
// become one) would compile PCRE2 on every start for a few hundred names.
void Remove_Sobras()
{
    const QDir::Filters pastas
        = QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot;
    for (QDirIterator it(Pasta_Agenda(), pastas); it.hasNext();)
        if (Sobra_De_Criacao(it.nextFileInfo().fileName()))
            Remove_Pasta(u'\\' + it.fileName());

    // The letter folders may be links (a store moved to another disk); the leftovers may not.
    const QDir::Filters arquivos = QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks;
    for (const QChar letra : Letras)
        for (QDirIterator it(Caminho_Completo(Pasta_Letra_Relativa(letra)), arquivos); it.hasNext();)
            if (Sobra_De_Gravacao(it.nextFileInfo().fileName()))
                QFile::remove(it.filePath());
}
