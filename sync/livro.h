#pragma once

#include "http.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The address book as a sync sees it: list, fetch, put and delete, with ETags and a sync token.
// Cliente_Carddav speaks it to a server; the tests hold one in memory, so that a 412, a refused
// card or a break between two writes is tried without a server. Members are names inside the
// book ("<uid>.vcf"), never paths.

struct Cartao_Remoto {
    QString etag;
    QByteArray texto; // empty when only its ETag is known
};
using Cartoes_Remotos = QMap<QString, Cartao_Remoto>; // by member name

struct Mudancas {
    bool ok = false;
    bool token_invalido = false; // 403/409 valid-sync-token: a full listing is needed
    bool sem_sync_collection = false;
    QString erro;
    QString token;
    Cartoes_Remotos alterados; // ETag only
    QStringList removidos;
};

struct Cartoes_Buscados {
    bool ok = false; // false: the server could not be asked at all (erro says why)
    QString erro;
    Cartoes_Remotos cartoes; // those fetched; a member the server no longer has is in neither map
    QMap<QString, QString> falhos; // member -> why it could not be fetched, even alone
};

class Livro
{
public:
    virtual ~Livro() = default;

    // sync-collection from `token` (empty: everything).
    virtual Mudancas Le_Mudancas(const QString &token) = 0;
    // getctag of the collection; nothing on failure (erro says why).
    virtual std::optional<QString> Le_Ctag(QString &erro) = 0;
    // Every card's ETag; nothing on failure.
    virtual std::optional<Cartoes_Remotos> Lista_Etags(QString &erro) = 0;
    virtual Cartoes_Buscados Busca_Cartoes(const QStringList &membros) = 0;
    // PUT with If-None-Match: * (etag_esperada empty) or If-Match.
    virtual Resposta_Http Grava_Cartao(
        const QString &membro, const QByteArray &texto, const QString &etag_esperada)
        = 0;
    virtual Resposta_Http Apaga_Cartao(const QString &membro, const QString &etag_esperada) = 0;
};
