#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

// One blocking HTTP(S) request at a time, for a program without a window. The answer of a
// server is hostile input: its body is cut off (and the request failed) past a bound, redirects
// are followed only to the same scheme, host and port, and certificates are checked against the
// system's store plus, for a home server, the ones the user named. There is no way to turn the
// check off.

struct Resposta_Http {
    int status = 0; // 0 when no HTTP answer came at all
    QByteArray corpo;
    QByteArray etag;
    QString erro; // why there was no answer (connection, TLS, timeout, size); empty otherwise
    bool tls = false; // the failure was the certificate check or the TLS handshake
    bool ilegivel = false; // an answer came, but its body could not be taken whole (status 0 then)
    bool Ok() const { return status >= 200 && status < 300; }
};

using Cabecalhos = QList<QPair<QByteArray, QByteArray>>;

// How long a request may take, from one place: silence this long fails a request, and so does
// any request that lasts longer than the whole bound, however slowly the server keeps it alive.
// A test of a server that never answers shortens the silence with VARNELO_PRAZO_SILENCIO_MS.
struct Prazos {
    int silencio_ms = 30000;
    int total_ms = 10 * 60 * 1000;
};
Prazos Prazos_Da_Sincronia();

class Cliente_Http
{
public:
    // Bigger answers fail: 1,250 cards with their photos stay far below it.
    static constexpr qint64 Tamanho_Maximo_Resposta = qint64(64) << 20;

    Cliente_Http(const QString &usuario, const QString &senha, const QList<QSslCertificate> &confiaveis);

    Resposta_Http Pede(const QByteArray &metodo, const QUrl &url, const QByteArray &corpo = {},
        const Cabecalhos &cabecalhos = {});

    int Pedidos() const { return pedidos; }

private:
    Resposta_Http Pede_Uma_Vez(const QByteArray &metodo, const QUrl &url, const QByteArray &corpo,
        const Cabecalhos &cabecalhos, QUrl &redirecao);

    QNetworkAccessManager rede;
    QByteArray autorizacao;
    QList<QSslCertificate> confiaveis;
    Prazos prazos = Prazos_Da_Sincronia();
    int pedidos = 0;
};

// Whether two URLs reach the same server (scheme, host and port).
bool Mesma_Origem(const QUrl &a, const QUrl &b);
