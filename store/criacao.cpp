#include "criacao.h"

#include "letras.h"
#include "pagina.h"
#include "pastas.h"
#include "sistema.h"
#include "trava.h"

#include <QFile>
#include <QList>
#include <algorithm>

#ifndef Q_OS_UNIX
#error "Creation and clean-up are written for POSIX systems only."
#endif
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr Falha::Operacao Criar_Pasta = Falha::Operacao::Criar_Pasta;

QByteArray Nativo(const QString &relativo)
{
    return QFile::encodeName(Caminho_Completo(relativo));
}

// Anything at all by that name, a dangling link included, is in the way of Dat.
Resultado Confere_Dat_Livre()
{
    struct stat info;
    if (::lstat(Nativo(Pasta_Dados_Relativa()).constData(), &info) == 0)
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(), EEXIST };
    if (errno != ENOENT)
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(), errno };
    return std::nullopt;
}

// A new folder of our own in the store's folder, its lock file made and taken (in `trava`)
// before anything else is put in it. A clean-up elsewhere may remove the folder in the
// moment between the two: then another name is tried.
Resultado Cria_Pasta_Temporaria(QString &temporaria, int &trava)
{
    trava = -1;
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        temporaria = u'\\' + Nome_Temporario(Pasta_Dados_Relativa().mid(1));
        const QByteArray nativa = Nativo(temporaria);
        if (::mkdir(nativa.constData(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            return Falha { Criar_Pasta, Pasta_Dados_Relativa(), errno };
        }
        bool ocupada = false;
        const Resultado falha
            = Toma_Arquivo_Trava(Nativo(temporaria + u'\\' + Nome_Arquivo_Trava), true, trava, ocupada);
        struct stat info;
        if (falha && ::lstat(nativa.constData(), &info) == 0) {
            ::rmdir(nativa.constData());
            return falha;
        }
        if (falha || ocupada)
            continue;
        if (::fstat(trava, &info) == 0 && info.st_nlink > 0)
            return std::nullopt;
        ::close(trava);
        trava = -1;
    }
    return Falha { Criar_Pasta, Pasta_Dados_Relativa(), EEXIST };
}

// Makes everything written under the temporary folder durable before the rename shows it.
Resultado Sincroniza(const QString &temporaria)
{
    const int fd = Abre_Nativo(Nativo(temporaria).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef Q_OS_LINUX
    const bool sincronizada = fd >= 0 && ::syncfs(fd) == 0;
#else // Not compiled on these machines (a Unix other than Linux).
    ::sync();
    const bool sincronizada = fd >= 0;
#endif
    const int erro = errno;
    if (fd >= 0)
        ::close(fd);
    if (!sincronizada)
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(), erro };
    return std::nullopt;
}

Resultado Renomeia_Para_Dat(const QString &temporaria)
{
    const QByteArray de = Nativo(temporaria);
    const QByteArray para = Nativo(Pasta_Dados_Relativa());
    int r = -1;
#ifdef Q_OS_LINUX
    // A plain rename would replace an empty Dat that appeared meanwhile.
    r = ::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, para.constData(), RENAME_NOREPLACE);
    if (r != 0 && errno != EINVAL && errno != ENOSYS)
        return Falha { Criar_Pasta, Pasta_Dados_Relativa(), errno };
#endif
    if (r != 0) {
        if (Resultado falha = Confere_Dat_Livre())
            return falha;
        if (::rename(de.constData(), para.constData()) != 0)
            return Falha { Criar_Pasta, Pasta_Dados_Relativa(), errno };
    }
    // The new name made durable; as after a save, a failure here is told, the store in place.
    if (const int erro = Sincroniza_Pasta(Pasta_Agenda_Nativa().constData())) {
        Falha falha { Criar_Pasta, Pasta_Dados_Relativa(), erro };
        falha.pagina_gravada = true;
        return falha;
    }
    return std::nullopt;
}

// A failure inside the temporary folder, named as the user will know the path.
Falha Sob_Dat(Falha falha, const QString &temporaria)
{
    if (falha.relativo.startsWith(temporaria))
        falha.relativo = Pasta_Dados_Relativa() + falha.relativo.mid(temporaria.size());
    return falha;
}

// "1.dat" to "10.dat": a page's number as the paths write it, no sign, no leading zero.
bool E_Nome_Pagina(QStringView nome)
{
    if (!nome.endsWith(u".dat"))
        return false;
    const QStringView numero = nome.chopped(4);
    if (numero.isEmpty() || numero.size() > 9 || numero[0] == u'0'
        || !std::all_of(numero.begin(), numero.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    return numero.toInt() <= Paginas_Por_Letra;
}

bool E_Temporario_De_Pagina(QStringView nome)
{
    const std::optional<QStringView> base = Base_Do_Temporario(nome);
    return base && E_Nome_Pagina(*base);
}

struct Item {
    QByteArray nome;
    mode_t tipo; // S_IFREG, S_IFDIR, ... of the name itself, a link not followed
};

// The names in a folder opened as `pasta`, or nothing when it cannot be read whole.
std::optional<QList<QByteArray>> Nomes(int pasta)
{
    const int copia = ::fcntl(pasta, F_DUPFD_CLOEXEC, 0);
    DIR *d = copia >= 0 ? ::fdopendir(copia) : nullptr;
    if (!d) {
        if (copia >= 0)
            ::close(copia);
        return std::nullopt;
    }
    QList<QByteArray> nomes;
    errno = 0;
    while (const dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            nomes.append(QByteArray(e->d_name));
    const bool inteira = errno == 0;
    ::closedir(d);
    if (!inteira)
        return std::nullopt;
    return nomes;
}

// What a folder opened as `pasta` holds, or nothing when it cannot be read whole.
std::optional<QList<Item>> Itens(int pasta)
{
    const std::optional<QList<QByteArray>> nomes = Nomes(pasta);
    if (!nomes)
        return std::nullopt;
    QList<Item> itens;
    for (const QByteArray &nome : *nomes) {
        struct stat info;
        if (::fstatat(pasta, nome.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        itens.append({ nome, mode_t(info.st_mode & S_IFMT) });
    }
    return itens;
}

bool E_Arquivo_Da_Letra(const Item &item)
{
    const QString nome = QFile::decodeName(item.nome);
    return item.tipo == S_IFREG && (E_Nome_Pagina(nome) || E_Temporario_De_Pagina(nome));
}

// Removes the creation folder `nome` of the store's folder `programa` when everything in it is
// what creation makes; its lock is held by the caller. Nothing is removed before all is seen.
void Remove_Se_Da_Criacao(int programa, const QByteArray &nome)
{
    const int pasta = ::openat(programa, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pasta < 0)
        return;
    struct Letra {
        QByteArray nome;
        int fd;
        QList<Item> itens;
    };
    QList<Letra> letras;
    const auto fecha = [&] {
        for (const Letra &letra : letras)
            ::close(letra.fd);
        ::close(pasta);
    };
    const std::optional<QList<Item>> itens = Itens(pasta);
    if (!itens)
        return fecha();
    const QByteArray trava = Nome_Arquivo_Trava.toLatin1();
    for (const Item &item : *itens) {
        if (item.nome == trava && item.tipo == S_IFREG)
            continue;
        const bool letra
            = item.nome.size() == 1 && E_Letra(QChar::fromLatin1(item.nome[0])) && item.tipo == S_IFDIR;
        const int fd = letra
            ? ::openat(pasta, item.nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
            : -1;
        if (fd < 0)
            return fecha();
        letras.append({ item.nome, fd, {} });
        const std::optional<QList<Item>> dentro = Itens(fd);
        if (!dentro || !std::all_of(dentro->begin(), dentro->end(), E_Arquivo_Da_Letra))
            return fecha();
        letras.last().itens = *dentro;
    }
    for (const Letra &letra : letras) {
        for (const Item &item : letra.itens)
            ::unlinkat(letra.fd, item.nome.constData(), 0);
        ::unlinkat(pasta, letra.nome.constData(), AT_REMOVEDIR);
    }
    ::unlinkat(pasta, trava.constData(), 0);
    ::unlinkat(programa, nome.constData(), AT_REMOVEDIR);
    fecha();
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

    if (Resultado falha = Confere_Dat_Livre())
        return falha;
    QString temporaria;
    int trava = -1;
    if (Resultado falha = Cria_Pasta_Temporaria(temporaria, trava))
        return falha;
    avanca();

    const auto desfaz = [&](const Falha &falha) -> Resultado {
        const int programa
            = Abre_Nativo(Pasta_Agenda_Nativa().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (programa >= 0) {
            Remove_Se_Da_Criacao(programa, QFile::encodeName(temporaria.mid(1)));
            ::close(programa);
        }
        ::close(trava);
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
    Resultado falha = Renomeia_Para_Dat(temporaria);
    if (falha && !falha->pagina_gravada)
        return desfaz(*falha);
    Adota_Trava(trava);
    avanca();
    return falha;
}

// Names are matched by hand: a pattern (QRegularExpression, or QDir's name filters, which
// become one) would compile PCRE2 on every start for a few hundred names.
void Remove_Sobras()
{
    if (Segura_Dados())
        for (const QChar letra : Letras) {
            // The letter folders may be links (a store moved to another disk); the leftovers may not.
            const int pasta = Abre_Nativo(
                Nativo(Pasta_Letra_Relativa(letra)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (pasta < 0)
                continue;
            // The name first: only one of ours is looked at, and never followed.
            if (const std::optional<QList<QByteArray>> nomes = Nomes(pasta))
                for (const QByteArray &nome : *nomes) {
                    struct stat info;
                    if (E_Temporario_De_Pagina(QFile::decodeName(nome))
                        && ::fstatat(pasta, nome.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                        && S_ISREG(info.st_mode))
                        ::unlinkat(pasta, nome.constData(), 0);
                }
            ::close(pasta);
        }

    const int programa = Abre_Nativo(Pasta_Agenda_Nativa().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (programa < 0)
        return;
    const std::optional<QList<Item>> itens = Itens(programa);
    for (const Item &item : itens.value_or(QList<Item> {})) {
        const QString nome = QFile::decodeName(item.nome);
        const std::optional<QStringView> base = Base_Do_Temporario(nome);
        if (item.tipo != S_IFDIR || !base || *base != Pasta_Dados_Relativa().mid(1))
            continue;
        // The maker of a creation under way holds its lock; one that died holds nothing.
        int trava = -1;
        bool ocupada = false;
        const QByteArray caminho
            = Pasta_Agenda_Nativa() + '/' + item.nome + '/' + Nome_Arquivo_Trava.toLatin1();
        if (Toma_Arquivo_Trava(caminho, false, trava, ocupada) || ocupada)
            continue;
        if (trava < 0) {
            ::unlinkat(programa, item.nome.constData(), AT_REMOVEDIR); // only if empty
            continue;
        }
        Remove_Se_Da_Criacao(programa, item.nome);
        ::close(trava);
    }
    ::close(programa);
}
