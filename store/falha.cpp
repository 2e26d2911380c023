#include "falha.h"

#include "pastas.h"

#include <QDir>
#include <QLocale>
#include <cerrno>
#include <cstring>

QString Caminho_Para_Mensagem(const QString &relativo)
{
    if (E_Copia_Instalada() && relativo.startsWith(QLatin1String("\\Dat")))
        return QDir::toNativeSeparators(Caminho_Completo(relativo));
    return relativo;
}

QString Falha::Mensagem() const
{
    if (pagina_gravada && operacao == u"criar a pasta")
        return QStringLiteral(
            "A agenda %1 foi criada, mas não foi possível confirmar que ela está no disco:\r\n%2")
            .arg(Caminho_Para_Mensagem(relativo), texto_sistema);
    if (pagina_gravada)
        return QStringLiteral(
            "A página %1 foi gravada, mas não foi possível confirmar que ela está no disco:\r\n%2")
            .arg(Caminho_Para_Mensagem(relativo), texto_sistema);
    return QStringLiteral("Não foi possível %1 %2:\r\n%3")
        .arg(operacao, Caminho_Para_Mensagem(relativo), texto_sistema);
}

QString Texto_Erro(int erro)
{
    switch (erro) {
    case ENOSPC:
        return QStringLiteral("Não há espaço livre no disco.");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("A cota de disco do usuário acabou.");
#endif
    case EACCES:
    case EPERM:
        return QStringLiteral("Permissão negada.");
    case EROFS:
        return QStringLiteral("O disco só permite leitura.");
    case EEXIST:
        return QStringLiteral("O arquivo ou a pasta já existe.");
    case ENOENT:
        return QStringLiteral("O arquivo ou a pasta não foi encontrado.");
    case ENOTDIR:
        return QStringLiteral("Uma parte do caminho não é uma pasta.");
    case EISDIR:
        return QStringLiteral("Há uma pasta no lugar do arquivo.");
    case EFBIG:
        return QStringLiteral("O arquivo ficaria maior do que o sistema permite.");
    case EIO:
        return QStringLiteral("Erro de entrada e saída no disco.");
    case ENAMETOOLONG:
        return QStringLiteral("O nome do arquivo é longo demais.");
    case ELOOP:
        return QStringLiteral("Há ligações simbólicas demais no caminho.");
    case EMLINK:
        return QStringLiteral("Há ligações demais para o arquivo ou a pasta.");
    case EMFILE:
        return QStringLiteral("O programa já tem arquivos abertos demais.");
    case ENFILE:
        return QStringLiteral("O sistema já tem arquivos abertos demais.");
    case ENOEXEC:
        return QStringLiteral("O arquivo não é um programa que este sistema execute.");
    case ETXTBSY:
        return QStringLiteral("O arquivo é um programa em execução.");
    case ENOMEM:
        return QStringLiteral("Não há memória suficiente.");
    case EBUSY:
        return QStringLiteral("O arquivo ou a pasta está em uso.");
    case EAGAIN:
        return QStringLiteral("O recurso está ocupado no momento; tente de novo.");
    case EINTR:
        return QStringLiteral("A operação foi interrompida.");
    case EINVAL:
        return QStringLiteral("O sistema recusou a operação como inválida.");
    case EXDEV:
        return QStringLiteral("O arquivo e o destino estão em discos diferentes.");
    case ENOTEMPTY:
        return QStringLiteral("A pasta não está vazia.");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("O dispositivo não existe ou não está conectado.");
    case EBADF:
        return QStringLiteral("O arquivo não está aberto como a operação pede.");
    case EOVERFLOW:
        return QStringLiteral("O arquivo é grande demais para a operação.");
    case ESPIPE:
        return QStringLiteral("O arquivo não permite ir a outra posição.");
    case EPIPE:
        return QStringLiteral("O outro lado fechou a ligação.");
    case ENOSYS:
    case EOPNOTSUPP:
        return QStringLiteral("O sistema não oferece esta operação.");
    case ESTALE:
        return QStringLiteral("O arquivo deixou de existir no servidor de arquivos.");
    case ETIMEDOUT:
        return QStringLiteral("O tempo de espera acabou.");
    case ECONNREFUSED:
        return QStringLiteral("A conexão foi recusada.");
    case EHOSTUNREACH:
    case ENETUNREACH:
        return QStringLiteral("Não há caminho de rede até o destino.");
    case ECONNRESET:
        return QStringLiteral("A conexão foi desfeita pelo outro lado.");
    default:
        break;
    }
    // Any other in our words too, with the number and the system's name for it to look up.
#ifdef __GLIBC__
    if (const char *nome = ::strerrorname_np(erro))
        return QStringLiteral("Erro do sistema %1 (%2).").arg(erro).arg(QLatin1String(nome));
#endif
    return QStringLiteral("Erro do sistema %1.").arg(erro);
}

QString Texto_Erro(const std::error_code &erro)
{
#ifdef Q_OS_UNIX
    // The system's codes are the errno values; not all of them have a generic condition.
    if (erro.category() == std::system_category())
        return Texto_Erro(erro.value());
#endif
    // Elsewhere the standard library maps the system's codes to the errno values.
    const std::error_condition condicao = erro.default_error_condition();
    if (condicao.category() == std::generic_category())
        return Texto_Erro(condicao.value());
    return QString::fromLocal8Bit(erro.message());
}

QString Texto_Numero(qint64 numero)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(numero);
}
