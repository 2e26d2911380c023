#include "arquivo.h"

#include "sistema.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Descritor &Descritor::operator=(Descritor &&outro) noexcept
{
    if (this != &outro) {
        Fecha();
        fd = outro.Solta();
    }
    return *this;
}

int Descritor::Solta()
{
    const int numero = fd;
    fd = -1;
    return numero;
}

int Descritor::Fecha()
{
    if (fd < 0)
        return 0;
    // Linux closes the descriptor even when close reports EINTR: it is never tried again.
    const int erro = ::close(fd) == 0 ? 0 : errno;
    fd = -1;
    return erro == EINTR ? 0 : erro;
}

Descritor Abre_Arquivo(const QByteArray &nativo, int modo, unsigned permissoes)
{
    return Descritor(Abre_Nativo(nativo.constData(), modo | O_CLOEXEC, permissoes));
}

int Escreve_Tudo(int fd, QByteArrayView bytes)
{
    // A short write reports no error of its own: go on until all is written or one fails.
    qsizetype escrito = 0;
    while (escrito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + escrito, size_t(bytes.size() - escrito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        escrito += n;
    }
    return 0;
}

Resultado Le_Arquivo_Limitado(
    const QByteArray &nativo, const QString &nome, qint64 limite, QByteArray &bytes, Falha::Operacao ao_abrir)
{
    constexpr Falha::Operacao Ler = Falha::Operacao::Ler_Arquivo;
    const auto grande = [&] {
        Falha falha { Ler, nome, Falha::Causa::Arquivo_Grande };
        falha.limite = limite;
        return falha;
    };
    bytes.clear();
    const Descritor arquivo = Abre_Arquivo(nativo, O_RDONLY | O_NONBLOCK);
    if (!arquivo.Aberto())
        return Falha { ao_abrir, nome, errno };
    struct stat info;
    if (::fstat(arquivo.Numero(), &info) != 0)
        return Falha { ao_abrir, nome, errno };
    if (S_ISDIR(info.st_mode))
        return Falha { ao_abrir, nome, EISDIR };
    if (!S_ISREG(info.st_mode))
        return Falha { ao_abrir, nome, Falha::Causa::Nao_Comum };
    if (info.st_size > limite)
        return grande();
    // One byte more than its size finds the end in the same pass.
    QByteArray lidos(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        if (total == lidos.size()) {
            // Grown since it was looked at, or a file whose size says nothing (/proc).
            if (total > limite)
                return grande();
            lidos.resize(std::min<qsizetype>(2 * total, limite + 1));
        }
        const ssize_t n = ::read(arquivo.Numero(), lidos.data() + total, size_t(lidos.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Falha { Ler, nome, errno };
        if (n == 0)
            break;
        total += n;
    }
    lidos.truncate(total);
    bytes = std::move(lidos);
    return std::nullopt;
}

namespace
{

constexpr Falha::Operacao Gravar = Falha::Operacao::Gravar_Arquivo;

// What stands at the name now: `existe` and its lstat in `info`, or a Falha when the
// replacement may not go on.
Resultado Confere_Destino(const Substituicao &s, bool &existe, struct stat &info)
{
    existe = ::lstat(s.nativo.constData(), &info) == 0;
    if (!existe)
        return errno == ENOENT ? Resultado() : Falha { Gravar, s.nome, errno };
    if (S_ISDIR(info.st_mode))
        return Falha { Gravar, s.nome, EISDIR };
    if (s.so_arquivo_comum && S_ISLNK(info.st_mode))
        return Falha { Gravar, s.nome, Falha::Causa::Ligacao_Na_Exportacao };
    if (s.so_arquivo_comum && !S_ISREG(info.st_mode))
        return Falha { Gravar, s.nome, Falha::Causa::Exportacao_Nao_Comum };
    // A file the user took the write permission from stays as it is, though its folder
    // would let a rename replace it.
    if (S_ISREG(info.st_mode) && ::faccessat(AT_FDCWD, s.nativo.constData(), W_OK, AT_EACCESS) != 0
        && errno != ENOENT)
        return Falha { Gravar, s.nome, errno };
    return std::nullopt;
}

} // namespace

Resultado Confere_Substituicao(const Substituicao &substituicao)
{
    bool existe = false;
    struct stat info;
    return Confere_Destino(substituicao, existe, info);
}

Resultado Substitui_Por_Temporario(const Substituicao &s, QByteArrayView bytes)
{
    if (bytes.size() > s.limite) {
        Falha falha { Gravar, s.nome, Falha::Causa::Arquivo_Grande };
        falha.limite = s.limite;
        return falha;
    }
    bool existe = false;
    struct stat antigo;
    if (Resultado falha = Confere_Destino(s, existe, antigo))
        return falha;

    const qsizetype barra = s.nativo.lastIndexOf('/');
    const QByteArray pasta = barra < 0 ? QByteArray(".")
        : barra == 0                   ? QByteArray("/")
                                       : s.nativo.left(barra);
    const QByteArray base = s.nativo.sliced(barra + 1);
    QByteArray temporario;
    Descritor arquivo;
    int erro = EEXIST;
    for (int tentativa = 0; tentativa < 100 && erro == EEXIST; ++tentativa) {
        const QByteArray nome = s.nome_temporario
            ? s.nome_temporario(base)
            : QFile::encodeName(Nome_Temporario(QFile::decodeName(base)));
        temporario = (barra < 0 ? QByteArray() : s.nativo.left(barra + 1)) + nome;
        arquivo = Abre_Arquivo(temporario, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        erro = arquivo.Aberto() ? 0 : errno;
    }
    if (!arquivo.Aberto()) {
        if (existe && S_ISREG(antigo.st_mode) && (erro == EACCES || erro == EPERM)) {
            Falha falha { Gravar, s.nome, erro };
            falha.causa = Falha::Causa::Pasta_Sem_Temporario;
            return falha;
        }
        return Falha { Gravar, s.nome, erro };
    }

    const auto desiste = [&](Falha falha) -> Resultado {
        arquivo.Fecha();
        ::unlink(temporario.constData());
        return falha;
    };
    if (s.permissoes >= 0) {
        if (::fchmod(arquivo.Numero(), mode_t(s.permissoes)) != 0)
            return desiste(Falha { Gravar, s.nome, errno });
    } else if (existe && S_ISREG(antigo.st_mode)) {
        // The owner first: a change of owner clears the set-id bits that the mode then restores.
        // Another user's file can only be ours after a save; its group stays where we are in it.
        if (::fchown(arquivo.Numero(), antigo.st_uid, antigo.st_gid) != 0) [[maybe_unused]]
            const int so_o_grupo = ::fchown(arquivo.Numero(), uid_t(-1), antigo.st_gid);
        if (::fchmod(arquivo.Numero(), antigo.st_mode & 07777) != 0)
            return desiste(Falha { Gravar, s.nome, errno });
    }
    if (const int erro_escrita
        = s.produz ? s.produz(arquivo.Numero()) : Escreve_Tudo(arquivo.Numero(), bytes))
        return desiste(Falha { Gravar, s.nome, erro_escrita });
    if (s.apos_escrever)
        if (Resultado falha = s.apos_escrever())
            return desiste(*falha);
    if (const int erro_sincronia = Sincroniza_Arquivo(arquivo.Numero()))
        return desiste(Falha { Gravar, s.nome, erro_sincronia });
    if (s.antes_de_renomear)
        if (Resultado falha = s.antes_de_renomear())
            return desiste(*falha);
    if (const int erro_fecha = arquivo.Fecha())
        return desiste(Falha { Gravar, s.nome, erro_fecha });
    if (s.so_arquivo_comum)
        // Looked at again right before the rename, which replaces the name itself, never what a
        // link put there meanwhile points at.
        if (Resultado falha = Confere_Destino(s, existe, antigo))
            return desiste(*falha);
    if (::rename(temporario.constData(), s.nativo.constData()) != 0)
        return desiste(Falha { Gravar, s.nome, errno });
    if (s.sincroniza_pasta)
        if (const int erro_pasta = Sincroniza_Pasta(pasta.constData())) {
            Falha falha { Gravar, s.nome, erro_pasta };
            falha.pagina_gravada = true;
            return falha;
        }
    return std::nullopt;
}
