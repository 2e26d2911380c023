/*
 * Sends blocking HTTP requests with Basic credentials and turns whatever happens into a
 * Resposta_Http. Pede follows redirects in a loop; each hop is one Pede_Uma_Vez, which starts the
 * request, runs a local event loop until the reply finishes, and then sorts the outcome. Failures
 * found there, such as a timeout, an oversized body or a broken connection, leave status 0 and a
 * Portuguese text in erro, while an HTTP refusal such as 404 keeps its status and body.
 */
#include "http.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>

namespace
{
constexpr int Redirecoes_Maximas = 5;

// Qt words these in English; the user reads Portuguese.
QString Texto_Erro_Tls(const QSslError &erro)
{
    switch (erro.error()) {
    case QSslError::SelfSignedCertificate:
        return QStringLiteral("o certificado do servidor é assinado por ele mesmo, e não é de confiança");
    case QSslError::SelfSignedCertificateInChain:
        return QStringLiteral(
            "a cadeia do certificado termina num certificado assinado por ele mesmo, que não é "
            "de confiança");
    case QSslError::CertificateExpired:
        return QStringLiteral("o certificado do servidor venceu");
    case QSslError::CertificateNotYetValid:
        return QStringLiteral("o certificado do servidor ainda não vale (confira a data do computador)");
    case QSslError::HostNameMismatch:
        return QStringLiteral("o certificado do servidor é de outro nome de servidor");
    // These three codes all mean that the chain could not be followed to a known authority, so
    // they share one text.
    case QSslError::UnableToGetLocalIssuerCertificate:
    case QSslError::UnableToGetIssuerCertificate:
    case QSslError::UnableToVerifyFirstCertificate:
        return QStringLiteral("o certificado do servidor é de uma autoridade desconhecida");
    case QSslError::CertificateUntrusted:
        return QStringLiteral("o certificado do servidor não é de confiança");
    case QSslError::CertificateRevoked:
        return QStringLiteral("o certificado do servidor foi revogado");
    case QSslError::CertificateSignatureFailed:
    case QSslError::InvalidNotBeforeField:
    case QSslError::InvalidNotAfterField:
    case QSslError::CertificateRejected:
        return QStringLiteral("o certificado do servidor é inválido");
    // Codes without a wording here keep Qt's own text in parentheses, so the cause is not lost.
    default:
        return QStringLiteral("o certificado do servidor foi recusado (%1)").arg(erro.errorString());
    }
}

// Pede_Uma_Vez handles cancellations and timeouts before it calls this, so they have no case here.
QString Texto_Erro_Rede(QNetworkReply::NetworkError codigo, const QString &texto_qt)
{
    switch (codigo) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("o servidor recusou a conexão (não há serviço nesse endereço e porta)");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("o servidor fechou a conexão antes de responder");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("o nome do servidor não foi encontrado");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("a negociação da conexão segura falhou");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("a rede não está disponível");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("o proxy da rede falhou");
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("o servidor respondeu algo que não é HTTP");
    default:
        return QStringLiteral("a conexão falhou (%1)").arg(texto_qt);
    }
}
} // namespace

Prazos Prazos_Da_Sincronia()
{
    Prazos prazos;
    bool ok = false;
    const int silencio = qEnvironmentVariableIntValue("VARNELO_PRAZO_SILENCIO_MS", &ok);
    // The variable can only shorten the limit: 5000 is taken, while 60000, 0 or a text that is no
    // number leaves the default of 30000.
    if (ok && silencio > 0 && silencio < prazos.silencio_ms)
        prazos.silencio_ms = silencio;
    return prazos;
}

bool Mesma_Origem(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

Cliente_Http::Cliente_Http(
    const QString &usuario, const QString &senha, const QList<QSslCertificate> &confiaveis)
    : autorizacao("Basic " + (usuario.toUtf8() + ':' + senha.toUtf8()).toBase64())
    , confiaveis(confiaveis)
{
    // With redirects left to Pede, the Authorization header is not sent on before the new address
    // has been compared with the first one.
    rede.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Pede_Uma_Vez deletes each reply itself, after reading its error and headers.
    rede.setAutoDeleteReplies(false);
}

Resposta_Http Cliente_Http::Pede(
    const QByteArray &metodo, const QUrl &url, const QByteArray &corpo, const Cabecalhos &cabecalhos)
{
    QUrl atual = url;
    // i counts the redirects already followed: five are followed and a sixth is refused, so one
    // call sends at most six requests.
    for (int i = 0;; ++i) {
        QUrl redirecao;
        Resposta_Http resposta = Pede_Uma_Vez(metodo, atual, corpo, cabecalhos, redirecao);
        // A 3xx answer without a Location also ends here and goes to the caller with its status.
        if (redirecao.isEmpty())
            return resposta;
        // Location may be relative, so it is resolved against the address that sent it, but the
        // origin check below uses the caller's url.
        const QUrl proxima = atual.resolved(redirecao);
        // The password goes only where it was meant to go.
        if (i >= Redirecoes_Maximas || !Mesma_Origem(proxima, url)) {
            resposta.erro = QStringLiteral("o servidor redirecionou para outro endereço (%1)")
                                .arg(proxima.toString(QUrl::RemoveUserInfo));
            resposta.status = 0;
            return resposta;
        }
        atual = proxima;
    }
}

Resposta_Http Cliente_Http::Pede_Uma_Vez(const QByteArray &metodo, const QUrl &url, const QByteArray &corpo,
    const Cabecalhos &cabecalhos, QUrl &redirecao)
{
    // Each redirect hop counts as a request of its own.
    ++pedidos;
    QNetworkRequest pedido(url);
    pedido.setRawHeader("Authorization", autorizacao);
    pedido.setRawHeader("User-Agent", "Varnelo");
    for (const auto &[nome, valor] : cabecalhos)
        pedido.setRawHeader(nome, valor);
    // This limit starts again whenever bytes move, so it catches silence only; the prazo timer
    // below bounds the whole request.
    pedido.setTransferTimeout(prazos.silencio_ms);
    if (url.scheme() == QLatin1String("https")) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // The named certificates are added to a copy of the default configuration, so they extend
        // the system's authorities for this request alone.
        if (!confiaveis.isEmpty())
            tls.addCaCertificates(confiaveis);
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        pedido.setSslConfiguration(tls);
    }

    // Qt reads the body from this buffer while it sends, so the buffer has to live until the reply
    // has finished.
    QBuffer envio;
    envio.setData(corpo);
    envio.open(QIODevice::ReadOnly);
    QNetworkReply *resposta = rede.sendCustomRequest(pedido, metodo, &envio);

    Resposta_Http resultado;
    QEventLoop laco;
    bool grande = false;
    QObject::connect(resposta, &QNetworkReply::finished, &laco, &QEventLoop::quit);
    QObject::connect(resposta, &QNetworkReply::readyRead, &laco, [&] {
        // The size is checked before the bytes are copied, so corpo never grows past the bound.
        // The abort finishes the reply, which ends the loop.
        if (resultado.corpo.size() + resposta->bytesAvailable() > Tamanho_Maximo_Resposta) {
            grande = true;
            resposta->abort();
            return;
        }
        resultado.corpo += resposta->readAll();
    });
    // Nothing here tells Qt to ignore the errors, so the handshake fails; this only keeps their
    // texts, which say more than the general network error that follows.
    QObject::connect(resposta, &QNetworkReply::sslErrors, &laco, [&](const QList<QSslError> &erros) {
        QStringList textos;
        for (const QSslError &erro : erros)
            textos << Texto_Erro_Tls(erro);
        resultado.erro = textos.join(QStringLiteral("; "));
        resultado.tls = true;
    });
    bool demorou = false;
    QTimer prazo;
    prazo.setSingleShot(true);
    QObject::connect(&prazo, &QTimer::timeout, &laco, [&] {
        demorou = true;
        resposta->abort();
    });
    prazo.start(prazos.total_ms);
    // A reply that has already finished may have no signal left to end the loop, so the loop is
    // then not entered.
    if (!resposta->isFinished())
        laco.exec();
    prazo.stop();
    // Bytes may remain that no readyRead delivered; they are taken under the same bound.
    if (!grande && resposta->bytesAvailable() > 0) {
        if (resultado.corpo.size() + resposta->bytesAvailable() > Tamanho_Maximo_Resposta)
            grande = true;
        else
            resultado.corpo += resposta->readAll();
    }

    const QVariant status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP answer the attribute is not set, and status stays 0.
    resultado.status = status.isValid() ? status.toInt() : 0;
    resultado.etag = resposta->rawHeader("ETag");
    // Our own aborts are tested first: the headers may already have given a status such as 200,
    // and Qt reports the abort as a cancellation, which would otherwise read as silence from the
    // server.
    if (demorou) {
        resultado.status = 0;
        resultado.corpo.clear();
        resultado.erro = QStringLiteral("o servidor levou mais de %1 minutos para responder")
                             .arg(prazos.total_ms / 60000);
    } else if (grande) {
        resultado.status = 0;
        resultado.corpo.clear();
        // The shift turns bytes into MiB: 67108864 >> 20 is 64.
        resultado.erro
            = QStringLiteral("a resposta do servidor passa de %1 MiB").arg(Tamanho_Maximo_Resposta >> 20);
    } else if (resultado.status == 0) {
        const auto codigo = resposta->error();
        // Only the transfer timeout cancels a request that we did not abort ourselves; Qt names it
        // "Operation canceled", in English.
        if (codigo == QNetworkReply::OperationCanceledError || codigo == QNetworkReply::TimeoutError)
            resultado.erro
                = QStringLiteral("o servidor não respondeu em %1 segundos").arg(prazos.silencio_ms / 1000);
        else if (resultado.erro.isEmpty())
            resultado.erro = Texto_Erro_Rede(codigo, resposta->errorString());
        // A handshake can fail without any certificate error, so the flag is set here as well.
        if (codigo == QNetworkReply::SslHandshakeFailedError)
            resultado.tls = true;
    } else if (resultado.Ok() && resposta->error() != QNetworkReply::NoError) {
        // A 2xx whose body Qt could not take whole (a decompression that failed, a cut-off
        // transfer): a failed request, never a document to parse.
        resultado.status = 0;
        resultado.ilegivel = true;
        resultado.corpo.clear();
        resultado.erro = QStringLiteral("a resposta do servidor não pôde ser lida inteira (erro %1 da rede)")
                             .arg(int(resposta->error()));
    } else if (resultado.status >= 300 && resultado.status < 400 && resultado.status != 304) {
        redirecao = QUrl::fromEncoded(resposta->rawHeader("Location"));
    }
    delete resposta;
    return resultado;
}
