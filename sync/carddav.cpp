/*
 * Talks to a CardDAV server through the Cliente_Http it is given and turns the XML answers into
 * plain structs of cards, ETags and tokens. Questions that expect a list go out as PROPFIND or
 * REPORT, come back as a 207 body, pass through Le_Multistatus and have their hrefs cut down by
 * Membro_Da_Colecao; Url_Membro does the reverse when a card is fetched or written. Discovery is
 * static and needs no client object. The client itself keeps just the HTTP object and the
 * collection's URL, so the token or ETag one call returns must be kept by the caller and handed to
 * the next.
 */
#include "carddav.h"

#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>

namespace
{

// Shared by both parsers, with different results: past this depth Le_Multistatus fails the whole
// answer, while Le_Erro_Dav returns the names it already has.
constexpr int Profundidade_Maxima = 64;
// Going over this fails the parse instead of cutting the list short, because a shortened list
// would look like cards missing from the server.
constexpr int Respostas_Maximas = 200000;
// Bounds the requests of one Le_Mudancas call when a server keeps answering that its list is
// truncated.
constexpr int Voltas_Maximas_507 = 1000;

const Cabecalhos Xml = { { "Content-Type", "application/xml; charset=utf-8" } };

Cabecalhos Com_Profundidade(const char *profundidade)
{
    // A copy, so that the Depth header is not added to the shared constant.
    Cabecalhos cabecalhos = Xml;
    cabecalhos.append(qMakePair(QByteArray("Depth"), QByteArray(profundidade)));
    return cabecalhos;
}

int Status_Da_Linha(const QString &linha)
{
    // "HTTP/1.1 404 Not Found"
    const QStringList partes = linha.trimmed().split(u' ', Qt::SkipEmptyParts);
    // The status is the second word, so the line above gives 404. A line with fewer than two
    // words, or with a second word that is not a number, gives 0, which no caller takes for a
    // success.
    return partes.size() >= 2 ? partes[1].toInt() : 0;
}

QString Escapa_Xml(const QString &texto)
{
    // Tokens and paths may hold "&" or "<", which would break the request body they are pasted
    // into: "a&b" goes out as "a&amp;b".
    return texto.toHtmlEscaped();
}

} // namespace

QString Descreve_Falha(const Resposta_Http &resposta)
{
    // Status 0 means there is no HTTP status to report, so the text comes from the HTTP layer's
    // own error.
    if (resposta.status == 0)
        return resposta.erro;
    if (resposta.status == 401)
        return QStringLiteral("o servidor recusou o usuário ou a senha (401)");
    if (resposta.status == 403)
        return QStringLiteral("o servidor recusou o acesso (403)");
    return QStringLiteral("o servidor respondeu %1").arg(resposta.status);
}

Multistatus Le_Multistatus(const QByteArray &xml)
{
    // One pass over the stream, with the element's depth telling what it is: multistatus is 1,
    // response 2, its href, status and propstat 3, the propstat's status and prop 4, each property
    // 5. The early returns leave `valido` false, so a caller must check it before using the
    // responses gathered so far.
    Multistatus resultado;
    QXmlStreamReader leitor(xml);
    // Entities of a DTD are never expanded by QXmlStreamReader beyond the predefined ones.
    int profundidade = 0;
    // Points into the list of responses, which may move its items when it grows; it is set again
    // right after each append and cleared when the response closes.
    Resposta_Dav *resposta = nullptr;
    int status_propstat = 0;
    // Properties wait here until their propstat closes, because its status may come after the prop
    // element and applies to all of them.
    QList<QPair<QString, Propriedade_Dav>> props_do_propstat;
    bool em_prop = false;
    int profundidade_prop = 0;
    Propriedade_Dav *prop_atual = nullptr;
    QString chave_atual;
    bool raiz_vista = false;

    while (!leitor.atEnd()) {
        const auto tipo = leitor.readNext();
        if (tipo == QXmlStreamReader::StartElement) {
            if (++profundidade > Profundidade_Maxima) {
                resultado.erro = QStringLiteral("XML aninhado demais");
                return resultado;
            }
            const QString ns = leitor.namespaceUri().toString();
            const QString nome = leitor.name().toString();
            if (!raiz_vista) {
                raiz_vista = true;
                if (ns != Ns_Dav || nome != QLatin1String("multistatus")) {
                    resultado.erro = QStringLiteral("a resposta não é um multistatus");
                    return resultado;
                }
                continue;
            }
            // Inside prop nothing is read as structure, so an element named "response" or "status"
            // within a property's value cannot be mistaken for the multistatus's own.
            if (em_prop) {
                if (profundidade == profundidade_prop + 1) {
                    chave_atual = Chave_Dav(ns, nome);
                    props_do_propstat.append(qMakePair(chave_atual, Propriedade_Dav {}));
                    // The append may have moved the list, so the pointer is taken anew from the
                    // last item.
                    prop_atual = &props_do_propstat.last().second;
                } else if (prop_atual) {
                    // Only direct children count as `filhos`: for a resourcetype at depth 5 these
                    // are the elements at depth 6, such as "DAV: collection".
                    if (profundidade == profundidade_prop + 2)
                        prop_atual->filhos << Chave_Dav(ns, nome);
                    // An href is taken at any depth inside the property. Past 1000 of them the
                    // rest are walked over like other elements and not kept.
                    if (ns == Ns_Dav && nome == QLatin1String("href") && prop_atual->hrefs.size() < 1000) {
                        prop_atual->hrefs
                            << leitor.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                        // readElementText has already consumed the closing tag, so the EndElement
                        // branch will not see it and the depth must be lowered here. Without this
                        // each later element would seem one level too deep. The same holds for the
                        // other calls below.
                        --profundidade;
                    }
                }
                continue;
            }
            // Elements of other namespaces are ignored but stay counted in the depth, so what
            // follows them is still placed correctly.
            if (ns != Ns_Dav)
                continue;
            if (profundidade == 2 && nome == QLatin1String("response")) {
                if (resultado.respostas.size() >= Respostas_Maximas) {
                    resultado.erro = QStringLiteral("respostas demais");
                    return resultado;
                }
                resultado.respostas.append(Resposta_Dav {});
                resposta = &resultado.respostas.last();
            } else if (profundidade == 2 && nome == QLatin1String("sync-token")) {
                resultado.sync_token = leitor.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --profundidade;
            } else if (resposta && profundidade == 3 && nome == QLatin1String("href")) {
                resposta->href = leitor.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --profundidade;
            } else if (resposta && profundidade == 3 && nome == QLatin1String("status")) {
                resposta->status
                    = Status_Da_Linha(leitor.readElementText(QXmlStreamReader::SkipChildElements));
                --profundidade;
            } else if (resposta && profundidade == 3 && nome == QLatin1String("propstat")) {
                // A propstat without a status leaves its properties at 0, which the readers below
                // treat as not given, since they ask for 200.
                status_propstat = 0;
                props_do_propstat.clear();
            } else if (resposta && profundidade == 4 && nome == QLatin1String("status")) {
                status_propstat
                    = Status_Da_Linha(leitor.readElementText(QXmlStreamReader::SkipChildElements));
                --profundidade;
            } else if (resposta && profundidade == 4 && nome == QLatin1String("prop")) {
                em_prop = true;
                profundidade_prop = profundidade;
            }
        } else if (tipo == QXmlStreamReader::EndElement) {
            // These tests need the depth of the element that is closing, which is why the
            // decrement comes last in this branch.
            if (em_prop && profundidade == profundidade_prop + 1)
                prop_atual = nullptr;
            if (em_prop && profundidade == profundidade_prop)
                em_prop = false;
            if (resposta && profundidade == 3 && leitor.name() == QLatin1String("propstat")) {
                for (auto &[chave, prop] : props_do_propstat) {
                    // A property that appears in two propstats of one response keeps the later
                    // one, since the insert replaces the earlier value.
                    prop.status = status_propstat;
                    resposta->propriedades.insert(chave, prop);
                }
                props_do_propstat.clear();
            }
            if (profundidade == 2 && leitor.name() == QLatin1String("response"))
                resposta = nullptr;
            --profundidade;
        } else if (tipo == QXmlStreamReader::Characters && em_prop && prop_atual
            && profundidade == profundidade_prop + 1) {
            // The reader may deliver one text in several pieces, hence the append. Only text
            // directly inside the property is taken, not that of its children.
            prop_atual->texto += leitor.text();
        }
    }
    // The loop also ends on malformed or cut-off XML, so the error has to be looked at before the
    // result is called valid.
    if (leitor.hasError()) {
        resultado.erro = QStringLiteral("XML inválido (%1)").arg(leitor.errorString());
        return resultado;
    }
    if (!raiz_vista) {
        resultado.erro = QStringLiteral("a resposta está vazia");
        return resultado;
    }
    resultado.valido = true;
    return resultado;
}

QStringList Le_Erro_Dav(const QByteArray &xml)
{
    // The names come without their namespace, and only from the level right below the root. A body
    // that is not a DAV error gives an empty list; malformed XML gives what was read up to that
    // point.
    QStringList nomes;
    QXmlStreamReader leitor(xml);
    int profundidade = 0;
    while (!leitor.atEnd()) {
        const auto tipo = leitor.readNext();
        if (tipo == QXmlStreamReader::StartElement) {
            ++profundidade;
            if (profundidade == 1
                && (leitor.namespaceUri() != Ns_Dav || leitor.name() != QLatin1String("error")))
                return {};
            if (profundidade == 2 && nomes.size() < 100)
                nomes << leitor.name().toString();
            if (profundidade > Profundidade_Maxima)
                return nomes;
        } else if (tipo == QXmlStreamReader::EndElement) {
            --profundidade;
        }
    }
    return nomes;
}

std::optional<QString> Membro_Da_Colecao(const QString &href, const QUrl &livro)
{
    // Servers may answer with a full URL, an absolute path or a relative one; resolving first
    // makes them comparable. For a book at "/ana/agenda/", the href "/ana/agenda/a%20b.vcf" ends
    // up as the member "a b.vcf".
    const QUrl url = livro.resolved(QUrl(href));
    if (!url.isValid() || !Mesma_Origem(url, livro))
        return std::nullopt;
    // Both paths are compared decoded, since a server may escape characters differently from the
    // URL the user gave. An escaped slash in a name also becomes a real one here and is refused
    // below.
    QString caminho = url.path(QUrl::FullyDecoded);
    QString colecao = livro.path(QUrl::FullyDecoded);
    // Without the final slash, "/ana/agenda2/x.vcf" would pass as being inside "/ana/agenda".
    if (!colecao.endsWith(u'/'))
        colecao += u'/';
    if (!caminho.startsWith(colecao))
        return std::nullopt;
    const QString membro = caminho.mid(colecao.size());
    // An empty name is the collection itself, which a Depth 1 listing includes; a slash means a
    // subfolder or something within one.
    if (membro.isEmpty() || membro.contains(u'/') || membro == QLatin1String(".")
        || membro == QLatin1String("..") || membro.size() > 1024)
        return std::nullopt;
    for (const QChar c : membro)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    return membro;
}

// The HTTP object is held by reference and must outlive this client.
Cliente_Carddav::Cliente_Carddav(Cliente_Http &http, const QUrl &livro)
    : http(http)
    , livro(livro)
{
}

QUrl Cliente_Carddav::Url_Membro(const QString &membro) const
{
    QUrl url = livro;
    QString caminho = livro.path(QUrl::FullyDecoded);
    if (!caminho.endsWith(u'/'))
        caminho += u'/';
    // The member is a decoded name, so DecodedMode is needed: a "%" in it is then escaped as "%25"
    // and not read as the start of an escape.
    url.setPath(caminho + membro, QUrl::DecodedMode);
    return url;
}

namespace
{

const QByteArray Propfind_Descoberta = R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">
<d:prop><d:resourcetype/><d:current-user-principal/><card:addressbook-home-set/><d:displayname/>
<d:getcontenttype/></d:prop>
</d:propfind>)";

// The resourcetype's children ("DAV: collection"), none when the server did not give it.
QStringList Tipos_De(const Resposta_Dav &resposta)
{
    // A server lists properties it does not have with a status such as 404, so being present in
    // the map is not enough; the same check recurs wherever a property is read.
    const auto tipo = resposta.propriedades.constFind(Chave_Dav(Ns_Dav, QStringLiteral("resourcetype")));
    if (tipo == resposta.propriedades.cend() || tipo->status != 200)
        return {};
    return tipo->filhos;
}

// A name to show, from the server: bounded, as every server text is.
QString Nome_Exibido(const Resposta_Dav &resposta)
{
    const auto nome = resposta.propriedades.constFind(Chave_Dav(Ns_Dav, QStringLiteral("displayname")));
    if (nome == resposta.propriedades.cend() || nome->status != 200)
        return {};
    return nome->texto.trimmed().left(200);
}

// A card or an event: some servers give their root no collection type (Xandikos's is a page
// of text/html), so only the content type tells a single entry from a place to look further.
bool E_Documento(const Resposta_Dav &resposta)
{
    const auto tipo = resposta.propriedades.constFind(Chave_Dav(Ns_Dav, QStringLiteral("getcontenttype")));
    if (tipo == resposta.propriedades.cend() || tipo->status != 200)
        return false;
    const QString texto = tipo->texto.trimmed().toLower();
    // Compared by prefix because the type often carries parameters, as in "text/vcard;
    // charset=utf-8".
    for (const char *documento : { "text/vcard", "text/x-vcard", "text/directory", "text/calendar" })
        if (texto.startsWith(QLatin1String(documento)))
            return true;
    return false;
}

bool E_Livro(const Resposta_Dav &resposta)
{
    return Tipos_De(resposta).contains(Chave_Dav(Ns_Carddav, QStringLiteral("addressbook")));
}

// The first href of a property, resolved against `base`, when it stays on the same server.
std::optional<QUrl> Href_De(const Resposta_Dav &resposta, const QString &chave, const QUrl &base)
{
    const auto prop = resposta.propriedades.constFind(chave);
    if (prop == resposta.propriedades.cend() || prop->status != 200 || prop->hrefs.isEmpty())
        return std::nullopt;
    const QUrl url = base.resolved(QUrl(prop->hrefs.first()));
    if (!url.isValid() || !Mesma_Origem(url, base))
        return std::nullopt;
    return url;
}

struct Propfind {
    Resposta_Http http;
    Multistatus ms;
    QString erro;
};

Propfind Faz_Propfind(Cliente_Http &http, const QUrl &url, const char *profundidade, const QByteArray &corpo)
{
    Propfind resultado;
    // `erro` is empty exactly when the answer was a 207 that parsed. The HTTP response is kept
    // beside it so that callers can tell a refused password (401) or no status (0) from other
    // failures.
    resultado.http = http.Pede("PROPFIND", url, corpo, Com_Profundidade(profundidade));
    if (resultado.http.status != 207) {
        resultado.erro = Descreve_Falha(resultado.http);
        return resultado;
    }
    resultado.ms = Le_Multistatus(resultado.http.corpo);
    if (!resultado.ms.valido)
        resultado.erro = resultado.ms.erro;
    return resultado;
}

QUrl Com_Barra(QUrl url)
{
    // Relative hrefs resolve against the last slash, so without it "x.vcf" under "/ana/agenda"
    // would become "/ana/x.vcf".
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

} // namespace

Livro_Encontrado Cliente_Carddav::Descobre_Livro(Cliente_Http &http, const QUrl &url)
{
    Livro_Encontrado achado;
    const auto falha = [&achado](const Propfind &p) {
        achado.erro = p.erro;
        achado.falhou = true;
        achado.senha_recusada = p.http.status == 401;
        achado.tls = p.http.tls;
        return achado;
    };

    Propfind inicio = Faz_Propfind(http, url, "0", Propfind_Descoberta);
    // Only these two end the search at once. After another failure, such as a 404 or 405 at this
    // address, the well-known path may still lead to the address books.
    if (inicio.http.status == 401 || inicio.http.status == 0)
        return falha(inicio);
    std::optional<QUrl> principal;
    std::optional<QUrl> casa;
    if (inicio.erro.isEmpty()) {
        for (const Resposta_Dav &r : inicio.ms.respostas) {
            if (E_Livro(r)) {
                // The answer's href is used, not `url`, because the server may name the collection
                // by another path; it is accepted only on the same origin.
                const QUrl livro = Com_Barra(url.resolved(QUrl(r.href)));
                if (Mesma_Origem(livro, url)) {
                    achado.tipo = Livro_Encontrado::Tipo::Livro;
                    achado.livro = livro;
                    achado.nome = Nome_Exibido(r);
                    return achado;
                }
            }
            const QStringList tipo = Tipos_De(r);
            // Neither type stops the search: a calendar's or a card's URL can still lead to the
            // account's address books, and `tipo` lets the caller say what was given.
            if (tipo.contains(Chave_Dav(Ns_Caldav, QStringLiteral("calendar"))))
                achado.tipo = Livro_Encontrado::Tipo::Calendario;
            else if (!tipo.contains(Chave_Dav(Ns_Dav, QStringLiteral("collection"))) && E_Documento(r))
                achado.tipo = Livro_Encontrado::Tipo::Recurso;
            // The first usable home and principal win; later responses and later requests only
            // fill in what is absent.
            if (!casa)
                casa = Href_De(r, Chave_Dav(Ns_Carddav, QStringLiteral("addressbook-home-set")), url);
            if (!principal)
                principal = Href_De(r, Chave_Dav(Ns_Dav, QStringLiteral("current-user-principal")), url);
        }
    }
    if (!casa && !principal) {
        QUrl conhecido = url;
        conhecido.setPath(QStringLiteral("/.well-known/carddav"));
        // The query belonged to the address given and has no meaning on this path.
        conhecido.setQuery(QString());
        const Propfind p = Faz_Propfind(http, conhecido, "0", Propfind_Descoberta);
        if (p.http.status == 401 || p.http.status == 0)
            return falha(p);
        if (p.erro.isEmpty())
            for (const Resposta_Dav &r : p.ms.respostas) {
                if (!casa)
                    casa = Href_De(r, Chave_Dav(Ns_Carddav, QStringLiteral("addressbook-home-set")), url);
                if (!principal)
                    principal = Href_De(r, Chave_Dav(Ns_Dav, QStringLiteral("current-user-principal")), url);
            }
    }
    // The principal matters only as a way to the home, so this request is skipped when a home is
    // already known.
    if (!casa && principal) {
        const Propfind p = Faz_Propfind(http, *principal, "0", Propfind_Descoberta);
        if (p.http.status == 401 || p.http.status == 0)
            return falha(p);
        if (p.erro.isEmpty())
            for (const Resposta_Dav &r : p.ms.respostas)
                if (!casa)
                    casa = Href_De(
                        r, Chave_Dav(Ns_Carddav, QStringLiteral("addressbook-home-set")), *principal);
    }
    if (!casa) {
        // When the first request failed, its reason says more than the general message does.
        achado.erro = inicio.erro.isEmpty()
            ? QStringLiteral("o servidor não indicou nenhum catálogo de endereços a partir deste endereço")
            : inicio.erro;
        return achado;
    }
    const QUrl pasta = Com_Barra(*casa);
    const Propfind lista = Faz_Propfind(http, pasta, "1", Propfind_Descoberta);
    if (!lista.erro.isEmpty())
        return falha(lista);
    // Only what says it is an address book: the home itself, calendars and other folders are not.
    for (const Resposta_Dav &r : lista.ms.respostas) {
        if (!E_Livro(r))
            continue;
        const QUrl livro = Com_Barra(pasta.resolved(QUrl(r.href)));
        // Kept only when strictly below the home: for a home "/ana/", "/ana/agenda/" stays while
        // "/ana/" and "/bia/agenda/" are dropped.
        if (!Mesma_Origem(livro, pasta) || !livro.path().startsWith(pasta.path())
            || livro.path() == pasta.path())
            continue;
        const Livro_Listado listado { livro, Nome_Exibido(r) };
        // A server may list the same book twice, and the user should see it once.
        if (std::none_of(achado.livros.cbegin(), achado.livros.cend(),
                [&](const Livro_Listado &l) { return l.url == livro; }))
            achado.livros << listado;
    }
    if (achado.livros.isEmpty())
        achado.erro = QStringLiteral("não há nenhum catálogo de endereços em %1").arg(pasta.toString());
    return achado;
}

Mudancas Cliente_Carddav::Le_Mudancas(const QString &token)
{
    // Each round sends the token the previous one returned and adds to the same lists. `ok` and
    // `token` are set only after a round that was not truncated, so on an error the lists may be
    // partial and the old token must be kept.
    Mudancas mudancas;
    QString atual = token;
    for (int volta = 0; volta < Voltas_Maximas_507; ++volta) {
        const QByteArray corpo = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<d:sync-collection xmlns:d="DAV:"><d:sync-token>%1</d:sync-token><d:sync-level>1</d:sync-level>
<d:prop><d:getetag/></d:prop></d:sync-collection>)")
                                     .arg(Escapa_Xml(atual))
                                     .toUtf8();
        const Resposta_Http resposta = http.Pede("REPORT", livro, corpo, Com_Profundidade("0"));
        if (resposta.status == 403 || resposta.status == 409) {
            // This refusal concerns the token alone, so it is told apart from a server that lacks
            // the report. A 403 or 409 without that name goes on to the general test below.
            if (Le_Erro_Dav(resposta.corpo).contains(QStringLiteral("valid-sync-token"))) {
                mudancas.token_invalido = true;
                mudancas.erro = QStringLiteral("o servidor recusou o sync-token");
                return mudancas;
            }
        }
        if (resposta.status == 0 || resposta.status == 401) {
            mudancas.erro = Descreve_Falha(resposta);
            return mudancas;
        }
        if (resposta.status != 207) {
            // 400, 403, 405, 501...: a server that does not know the report.
            mudancas.sem_sync_collection = true;
            mudancas.erro = Descreve_Falha(resposta);
            return mudancas;
        }
        const Multistatus ms = Le_Multistatus(resposta.corpo);
        if (!ms.valido) {
            mudancas.erro = ms.erro;
            return mudancas;
        }
        bool truncada = false;
        for (const Resposta_Dav &r : ms.respostas) {
            const std::optional<QString> membro = Membro_Da_Colecao(r.href, livro);
            // A truncated answer carries a 507 on the collection's own href, which is not a
            // member, so it shows up here: "/ana/agenda/" with 507 asks for another round.
            if (!membro) {
                if (r.status == 507)
                    truncada = true;
                continue;
            }
            if (r.status == 404) {
                // Later rounds override earlier ones, and a member is never in both lists. A card
                // changed in round one and deleted in round two ends only in `removidos`; one
                // deleted and then created again ends only in `alterados`.
                mudancas.alterados.remove(*membro);
                if (!mudancas.removidos.contains(*membro))
                    mudancas.removidos << *membro;
                continue;
            }
            const auto etag = r.propriedades.constFind(Chave_Dav(Ns_Dav, QStringLiteral("getetag")));
            if (etag == r.propriedades.cend() || etag->status != 200)
                continue;
            mudancas.removidos.removeAll(*membro);
            mudancas.alterados.insert(*membro, { etag->texto.trimmed(), {} });
        }
        // Without a usable token neither the next round nor the next sync could go on from here,
        // so the whole read fails even though its changes were understood.
        if (ms.sync_token.isEmpty() || ms.sync_token.size() > 4096) {
            mudancas.erro = QStringLiteral("o servidor não deu um sync-token válido");
            return mudancas;
        }
        atual = ms.sync_token;
        if (!truncada) {
            mudancas.ok = true;
            mudancas.token = atual;
            return mudancas;
        }
    }
    // Reached only when every round was truncated.
    mudancas.erro = QStringLiteral("a lista de mudanças não terminou");
    return mudancas;
}

std::optional<QString> Cliente_Carddav::Le_Ctag(QString &erro)
{
    // Three outcomes: nullopt with `erro` when the request failed, an empty string when the server
    // has no getctag, and otherwise the value to compare with the one seen before.
    const Propfind p = Faz_Propfind(http, livro, "0", R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:" xmlns:cs="http://calendarserver.org/ns/"><d:prop><cs:getctag/></d:prop></d:propfind>)");
    if (!p.erro.isEmpty()) {
        erro = p.erro;
        return std::nullopt;
    }
    for (const Resposta_Dav &r : p.ms.respostas) {
        const auto ctag = r.propriedades.constFind(Chave_Dav(Ns_Cs, QStringLiteral("getctag")));
        if (ctag != r.propriedades.cend() && ctag->status == 200)
            return ctag->texto.trimmed();
    }
    return QString();
}

std::optional<Cartoes_Remotos> Cliente_Carddav::Lista_Etags(QString &erro)
{
    const Propfind p = Faz_Propfind(http, livro, "1", R"(<?xml version="1.0" encoding="utf-8"?>
<d:propfind xmlns:d="DAV:"><d:prop><d:getetag/><d:resourcetype/></d:prop></d:propfind>)");
    if (!p.erro.isEmpty()) {
        erro = p.erro;
        return std::nullopt;
    }
    Cartoes_Remotos cartoes;
    for (const Resposta_Dav &r : p.ms.respostas) {
        // Depth 1 also returns the collection itself and any subfolders; their hrefs are not
        // members, so they drop out here.
        const std::optional<QString> membro = Membro_Da_Colecao(r.href, livro);
        if (!membro)
            continue;
        const auto etag = r.propriedades.constFind(Chave_Dav(Ns_Dav, QStringLiteral("getetag")));
        if (etag != r.propriedades.cend() && etag->status == 200)
            cartoes.insert(*membro, { etag->texto.trimmed(), {} });
    }
    return cartoes;
}

Cartoes_Buscados Cliente_Carddav::Busca_Cartoes(const QStringList &membros)
{
    Cartoes_Buscados busca;
    QStringList sozinhos; // what no batch returned, fetched one by one
    // With batches of 200, 450 members make three requests of 200, 200 and 50.
    for (qsizetype inicio = 0; inicio < membros.size(); inicio += Lote_Multiget) {
        QByteArray corpo = R"(<?xml version="1.0" encoding="utf-8"?>
<card:addressbook-multiget xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav">
<d:prop><d:getetag/><card:address-data/></d:prop>)";
        const QStringList lote = membros.mid(inicio, Lote_Multiget);
        for (const QString &membro : lote)
            corpo += "<d:href>" + Escapa_Xml(Url_Membro(membro).path(QUrl::FullyEncoded)).toUtf8()
                + "</d:href>\n";
        corpo += "</card:addressbook-multiget>";
        const Resposta_Http resposta = http.Pede("REPORT", livro, corpo, Com_Profundidade("0"));
        // Status 0 with `ilegivel` set does not stop the fetch: the batch then counts as unusable
        // and its cards are tried one by one.
        if ((resposta.status == 0 && !resposta.ilegivel) || resposta.status == 401) {
            busca.erro = Descreve_Falha(resposta);
            return busca;
        }
        const Multistatus ms = resposta.status == 207 ? Le_Multistatus(resposta.corpo) : Multistatus {};
        if (!ms.valido) {
            sozinhos += lote;
            continue;
        }
        QSet<QString> vistos;
        for (const Resposta_Dav &r : ms.respostas) {
            const std::optional<QString> membro = Membro_Da_Colecao(r.href, livro);
            // A card that was not asked for in this batch is ignored, so an answer cannot add
            // members the caller did not name.
            if (!membro || !lote.contains(*membro))
                continue;
            const auto etag = r.propriedades.constFind(Chave_Dav(Ns_Dav, QStringLiteral("getetag")));
            const auto dados
                = r.propriedades.constFind(Chave_Dav(Ns_Carddav, QStringLiteral("address-data")));
            // Both parts are required; a card lacking either stays out of `vistos` and gets its
            // own GET.
            if (etag == r.propriedades.cend() || dados == r.propriedades.cend() || etag->status != 200
                || dados->status != 200)
                continue;
            // XML parsing turns CRLF into LF, so this text may differ in line endings from the raw
            // body that a GET gives for the same card.
            busca.cartoes.insert(*membro, { etag->texto.trimmed(), dados->texto.toUtf8() });
            vistos.insert(*membro);
        }
        for (const QString &membro : lote)
            if (!vistos.contains(membro))
                sozinhos << membro;
    }
    for (const QString &membro : sozinhos) {
        const Resposta_Http resposta = http.Pede("GET", Url_Membro(membro));
        if ((resposta.status == 0 && !resposta.ilegivel) || resposta.status == 401) {
            busca.erro = Descreve_Falha(resposta);
            return busca;
        }
        // The card ends up in neither `cartoes` nor `falhos`, which is how the caller can tell it
        // vanished.
        if (resposta.status == 404 || resposta.status == 410)
            continue; // gone since it was listed
        // A card without an ETag counts as failed even with its text in hand: Grava_Cartao takes
        // an empty ETag to mean a new card, so a later update would be sent as a creation.
        if (resposta.status != 200 || resposta.etag.isEmpty())
            busca.falhos.insert(membro,
                resposta.status == 200 ? QStringLiteral("o servidor não deu a ETag do cartão")
                                       : Descreve_Falha(resposta));
        else
            busca.cartoes.insert(membro, { QString::fromUtf8(resposta.etag), resposta.corpo });
    }
    // True even when some cards are in `falhos`; one bad card does not discard the others.
    busca.ok = true;
    return busca;
}

Resposta_Http Cliente_Carddav::Grava_Cartao(
    const QString &membro, const QByteArray &texto, const QString &etag_esperada)
{
    Cabecalhos cabecalhos = { { "Content-Type", "text/vcard; charset=utf-8" } };
    // An empty ETag means the card must not exist yet, and "If-None-Match: *" makes the server
    // refuse if it does. Otherwise If-Match lets the write through only while the server still has
    // the version the caller last saw. A mismatch is normally answered with 412, which is returned
    // to the caller as it is.
    if (etag_esperada.isEmpty())
        cabecalhos.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        cabecalhos.append(qMakePair(QByteArray("If-Match"), etag_esperada.toUtf8()));
    return http.Pede("PUT", Url_Membro(membro), texto, cabecalhos);
}

Resposta_Http Cliente_Carddav::Apaga_Cartao(const QString &membro, const QString &etag_esperada)
{
    // There is no special case for an empty ETag here, unlike in Grava_Cartao: a delete needs the
    // ETag last seen, so that a card changed meanwhile on the server is not lost.
    return http.Pede("DELETE", Url_Membro(membro), {}, { { "If-Match", etag_esperada.toUtf8() } });
}
