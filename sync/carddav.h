#pragma once

#include "http.h"
#include "livro.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The CardDAV side of a sync (RFC 6352, RFC 6578, RFC 4918): finding the address book,
// reading what changed, fetching cards and writing them with preconditions. Every href a
// server answers is reduced to a member name of the address book's own collection; any
// other href is dropped, so a hostile answer cannot make us read or write elsewhere.

// One <D:response> of a multistatus: its href (decoded path) and, per property, what it held.
struct Propriedade_Dav {
    int status = 0;
    QString texto; // the element's own text (an ETag, a token, the card's text)
    QStringList filhos; // "namespace local-name" of its child elements (resourcetype)
    QStringList hrefs; // the hrefs inside it (current-user-principal, addressbook-home-set)
};
struct Resposta_Dav {
    QString href;
    int status = 0; // the response's own status, 0 when it gave propstats instead
    QMap<QString, Propriedade_Dav> propriedades; // by "namespace local-name"
};
struct Multistatus {
    QList<Resposta_Dav> respostas;
    QString sync_token;
    bool valido = false;
    QString erro;
};

inline const QString Ns_Dav = QStringLiteral("DAV:");
inline const QString Ns_Carddav = QStringLiteral("urn:ietf:params:xml:ns:carddav");
inline const QString Ns_Cs = QStringLiteral("http://calendarserver.org/ns/");
inline const QString Ns_Caldav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
inline QString Chave_Dav(const QString &ns, const QString &nome)
{
    return ns + u' ' + nome;
}

// Parses a 207 body with QXmlStreamReader; bounded in depth and in count of responses.
Multistatus Le_Multistatus(const QByteArray &xml);
// The precondition names of a <D:error> body ("valid-sync-token").
QStringList Le_Erro_Dav(const QByteArray &xml);

// The member name of `href` in the collection at path `colecao` ("/ana/agenda/"), or nothing
// when the href is not exactly one member of it (another collection, "..", the collection itself).
std::optional<QString> Membro_Da_Colecao(const QString &href, const QUrl &livro);

// An address book of the account, as the server lists it.
struct Livro_Listado {
    QUrl url;
    QString nome; // its displayname; empty when it has none
};

struct Livro_Encontrado {
    // What the URL given is: an address book, a calendar, a single resource (a card), or
    // anything else (the server's root, a principal, the account's home).
    enum class Tipo { Livro, Calendario, Recurso, Outro };
    Tipo tipo = Tipo::Outro;
    QUrl livro; // the URL given, when it is an address book itself
    QString nome; // and its displayname
    QList<Livro_Listado> livros; // every address book found from it (none when it is one)
    QString erro; // why nothing could be looked at or listed
    bool falhou = false; // a request on the way got no answer that could be read
    bool senha_recusada = false;
    bool tls = false;
};

class Cliente_Carddav : public Livro
{
public:
    Cliente_Carddav(Cliente_Http &http, const QUrl &livro);

    // What `url` is, and the address books it leads to (through current-user-principal and
    // addressbook-home-set, or /.well-known/carddav) when it is not one. Chooses nothing.
    static Livro_Encontrado Descobre_Livro(Cliente_Http &http, const QUrl &url);

    // Following truncated answers (507).
    Mudancas Le_Mudancas(const QString &token) override;
    std::optional<QString> Le_Ctag(QString &erro) override;
    // A Depth 1 PROPFIND.
    std::optional<Cartoes_Remotos> Lista_Etags(QString &erro) override;
    // addressbook-multiget in batches. A card a batch does not return, or every card of a batch
    // the server refuses whole (some answer 404 when one of them is gone), is fetched alone with
    // GET; only a request that gets no answer at all fails the fetch.
    Cartoes_Buscados Busca_Cartoes(const QStringList &membros) override;
    Resposta_Http Grava_Cartao(
        const QString &membro, const QByteArray &texto, const QString &etag_esperada) override;
    Resposta_Http Apaga_Cartao(const QString &membro, const QString &etag_esperada) override;

    QUrl Url_Membro(const QString &membro) const;
    static constexpr int Lote_Multiget = 200;

private:
    Cliente_Http &http;
    QUrl livro;
};

// A failure as the user reads it, from an answer that was not what was asked for.
QString Descreve_Falha(const Resposta_Http &resposta);
