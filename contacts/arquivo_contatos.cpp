#include "arquivo_contatos.h"

#include "csv.h"
#include "nome_arquivo.h"
#include "vcard.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QFile>
#include <QSaveFile>
#endif

namespace
{

template <typename Motivo> Falha Falha_Leitura(const QString &arquivo, Motivo motivo)
{
    return { Falha::Operacao::Ler_Arquivo, arquivo, motivo };
}

template <typename Motivo> Falha Falha_Gravacao(const QString &arquivo, Motivo motivo)
{
    return { Falha::Operacao::Gravar_Arquivo, arquivo, motivo };
}

Falha Falha_Grande_Demais(const QString &arquivo)
{
    Falha falha { Falha::Operacao::Ler_Arquivo, arquivo, Falha::Causa::Arquivo_Grande };
    falha.limite = Tamanho_Maximo_Contatos;
    return falha;
}

#ifdef Q_OS_UNIX
int Abre(const QByteArray &nativo, int modos, mode_t permissoes = 0)
{
    int fd;
    do
        fd = ::open(nativo.constData(), modos | O_CLOEXEC, permissoes);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// What an export may replace at its path: nothing (a new file) or a regular file that is not a
// link. A link is never written through nor replaced, and a FIFO, a device or a folder is
// someone else's. `modo` receives the old file's permissions, or 0 for a new file.
Resultado Confere_Destino(const QString &arquivo, const QByteArray &nativo, mode_t &modo)
{
    modo = 0;
    struct stat info;
    if (::lstat(nativo.constData(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return Falha_Gravacao(arquivo, errno);
    }
    if (S_ISLNK(info.st_mode))
        return Falha_Gravacao(arquivo, Falha::Causa::Ligacao_Na_Exportacao);
    if (S_ISDIR(info.st_mode))
        return Falha_Gravacao(arquivo, EISDIR);
    if (!S_ISREG(info.st_mode))
        return Falha_Gravacao(arquivo, Falha::Causa::Exportacao_Nao_Comum);
    modo = info.st_mode & 07777;
    return std::nullopt;
}

// A new file beside the target ("agenda.vcf.XXXXXX"), never one that was there.
int Cria_Temporario(const QByteArray &nativo, QByteArray &nome)
{
    static constexpr char Letras_Do_Nome[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        nome = nativo + '.';
        for (int i = 0; i < 6; ++i)
            nome += Letras_Do_Nome[QRandomGenerator::global()->bounded(int(sizeof Letras_Do_Nome) - 1)];
        const int fd = Abre(nome, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

Resultado Escreve_Tudo(const QString &arquivo, int fd, const QByteArray &bytes)
{
    qsizetype escrito = 0;
    while (escrito < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + escrito, size_t(bytes.size() - escrito));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Falha_Gravacao(arquivo, n < 0 ? errno : EIO);
        escrito += n;
    }
    if (::fsync(fd) != 0)
        return Falha_Gravacao(arquivo, errno);
    return std::nullopt;
}
#endif

} // namespace

std::optional<Formato_Contatos> Formato_Do_Arquivo(const QString &arquivo)
{
    const QString sufixo = QFileInfo(arquivo).suffix();
    if (sufixo.compare(QLatin1String("vcf"), Qt::CaseInsensitive) == 0)
        return Formato_Contatos::Vcard;
    if (sufixo.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return Formato_Contatos::Csv;
    return std::nullopt;
}

#ifdef Q_OS_UNIX
Resultado Le_Arquivo_Contatos(const QString &arquivo, QByteArray &bytes)
{
    bytes.clear();
    // Without waiting: a FIFO opened for reading would wait for a writer.
    const int fd = Abre(Bytes_Do_Nome(arquivo), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return Falha_Leitura(arquivo, errno);
    struct stat info;
    Resultado falha;
    if (::fstat(fd, &info) != 0)
        falha = Falha_Leitura(arquivo, errno);
    else if (S_ISDIR(info.st_mode))
        falha = Falha_Leitura(arquivo, EISDIR);
    else if (!S_ISREG(info.st_mode))
        falha = Falha_Leitura(arquivo, Falha::Causa::Nao_Comum);
    else if (info.st_size > Tamanho_Maximo_Contatos)
        falha = Falha_Grande_Demais(arquivo);
    QByteArray lidos;
    if (!falha) {
        lidos.resize(qsizetype(info.st_size) + 1);
        qsizetype total = 0;
        for (;;) {
            if (total == lidos.size()) {
                // Grown since it was looked at.
                if (total > Tamanho_Maximo_Contatos) {
                    falha = Falha_Grande_Demais(arquivo);
                    break;
                }
                lidos.resize(std::min<qsizetype>(2 * total, Tamanho_Maximo_Contatos + 1));
            }
            const ssize_t n = ::read(fd, lidos.data() + total, size_t(lidos.size() - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                falha = Falha_Leitura(arquivo, errno);
                break;
            }
            if (n == 0)
                break;
            total += n;
        }
        lidos.truncate(total);
    }
    ::close(fd);
    if (falha)
        return falha;
    bytes = std::move(lidos);
    return std::nullopt;
}

Resultado Grava_Arquivo_Contatos(const QString &arquivo, const QByteArray &bytes)
{
    const QByteArray nativo = Bytes_Do_Nome(arquivo);
    mode_t modo = 0;
    if (Resultado falha = Confere_Destino(arquivo, nativo, modo))
        return falha;
    QByteArray temporario;
    const int fd = Cria_Temporario(nativo, temporario);
    if (fd < 0)
        return Falha_Gravacao(arquivo, errno);
    Resultado falha = Escreve_Tudo(arquivo, fd, bytes);
    if (!falha && modo != 0 && ::fchmod(fd, modo) != 0)
        falha = Falha_Gravacao(arquivo, errno);
    if (::close(fd) != 0 && !falha)
        falha = Falha_Gravacao(arquivo, errno);
    // Looked at again right before the rename, which replaces the name itself, never what a
    // link there points at.
    if (!falha)
        falha = Confere_Destino(arquivo, nativo, modo);
    if (!falha && ::rename(temporario.constData(), nativo.constData()) != 0)
        falha = Falha_Gravacao(arquivo, errno);
    if (falha)
        ::unlink(temporario.constData());
    return falha;
}
#else
// Not built here: the same rules through Qt, with Qt's words for the system's errors.
Resultado Le_Arquivo_Contatos(const QString &arquivo, QByteArray &bytes)
{
    bytes.clear();
    const QFileInfo info(arquivo);
    if (!info.exists())
        return Falha_Leitura(arquivo, ENOENT);
    if (!info.isFile())
        return Falha_Leitura(arquivo, Falha::Causa::Nao_Comum);
    if (info.size() > Tamanho_Maximo_Contatos)
        return Falha_Grande_Demais(arquivo);
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        return Falha::Com_Texto(Falha::Operacao::Ler_Arquivo, arquivo, entrada.errorString());
    QByteArray lidos = entrada.read(Tamanho_Maximo_Contatos + 1);
    if (entrada.error() != QFileDevice::NoError)
        return Falha::Com_Texto(Falha::Operacao::Ler_Arquivo, arquivo, entrada.errorString());
    if (lidos.size() > Tamanho_Maximo_Contatos)
        return Falha_Grande_Demais(arquivo);
    bytes = std::move(lidos);
    return std::nullopt;
}

Resultado Grava_Arquivo_Contatos(const QString &arquivo, const QByteArray &bytes)
{
    const QFileInfo info(arquivo);
    if (info.isSymLink() || (info.exists() && !info.isFile()))
        return Falha_Gravacao(arquivo, Falha::Causa::Nao_Comum);
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Falha::Com_Texto(Falha::Operacao::Gravar_Arquivo, arquivo, saida.errorString());
    if (saida.write(bytes) != bytes.size()) {
        const QString erro = saida.errorString();
        saida.cancelWriting();
        return Falha::Com_Texto(Falha::Operacao::Gravar_Arquivo, arquivo, erro);
    }
    if (!saida.commit())
        return Falha::Com_Texto(Falha::Operacao::Gravar_Arquivo, arquivo, saida.errorString());
    return std::nullopt;
}
#endif

Leitura_Contatos Le_Contatos(Formato_Contatos formato, QByteArrayView bytes)
{
    return formato == Formato_Contatos::Vcard ? Le_Vcard(bytes) : Le_Csv(bytes);
}

QByteArray Formata_Contatos(Formato_Contatos formato, const QList<Contato_Guardado> &contatos)
{
    return formato == Formato_Contatos::Vcard ? Formata_Vcard(contatos) : Formata_Csv(contatos);
}
