/*
 * Turns a failed file operation into the Portuguese text a message shows. Callers put the result
 * of Texto_Erro into a Falha at the moment of failure, and Mensagem later joins it to the
 * operation and the path, which Caminho_Para_Mensagem words for the kind of copy. No state is kept
 * here, so an errno has to be handed over before another call can overwrite it.
 */
#include "falha.h"

#include "pastas.h"

#include <QDir>
#include <QLocale>
#include <cerrno>
#include <cstring>

QString Caminho_Para_Mensagem(const QString &relativo)
{
    // A path outside the store, such as "\sincronia.json", keeps its relative form even in an
    // installed copy.
    if (E_Copia_Instalada() && relativo.startsWith(QLatin1String("\\Dat")))
        return QDir::toNativeSeparators(Caminho_Completo(relativo));
    return relativo;
}

QString Falha::Mensagem() const
{
    // The exact operation text is what tells a new store from a saved page, so this test has to
    // come before the broader one below.
    if (pagina_gravada && operacao == u"criar a pasta")
        return QStringLiteral(
            "A agenda %1 foi criada, mas não foi possível confirmar que ela está no disco:\r\n%2")
            .arg(Caminho_Para_Mensagem(relativo), texto_sistema);
    if (pagina_gravada)
        return QStringLiteral(
            "A página %1 foi gravada, mas não foi possível confirmar que ela está no disco:\r\n%2")
            .arg(Caminho_Para_Mensagem(relativo), texto_sistema);
    // All three texts go in through one arg call, so a "%3" inside a path stays as it is instead
    // of being replaced.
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
    default:
        return QString::fromLocal8Bit(std::strerror(erro));
    }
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
    // A code with no generic equivalent keeps its own category, and its number must not be read as
    // an errno; its category's message is used instead.
    if (condicao.category() == std::generic_category())
        return Texto_Erro(condicao.value());
    return QString::fromLocal8Bit(erro.message());
}

QString Texto_Numero(qint64 numero)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(numero);
}
