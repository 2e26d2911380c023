/*
 * Turns the sync's configuration and its state into JSON and back, and keeps them in two files. A
 * state value that is too long may be stored as a digest: it can still be compared, and
 * Resolve_Resumos puts the full text back when the phone book still has it. A file that does not
 * hold together is refused whole; for the configuration that is an error, for the state a warning
 * and an empty start. The names under which passwords are kept in the keyring are made here as
 * well.
 */
#include "estado.h"

#include "agenda_local.h"
#include "pastas.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace
{

// Shared by both files. Raising it makes the files already written unreadable: the state then
// starts empty, and the sync must be configured again.
constexpr int Versao_Formato = 1;
const QString Arquivo_Configuracao = QStringLiteral("sincronia.json");
const QString Arquivo_Estado = QStringLiteral("sincronia-estado.json");

std::optional<QJsonObject> Objeto(const QByteArray &bytes, QString &erro)
{
    QJsonParseError falha;
    const QJsonDocument documento = QJsonDocument::fromJson(bytes, &falha);
    if (falha.error != QJsonParseError::NoError || !documento.isObject()) {
        erro = QStringLiteral("não é JSON válido");
        return std::nullopt;
    }
    // A missing or non-numeric version reads as 0 and is refused like any other wrong one.
    if (documento.object().value(QStringLiteral("versao")).toInt() != Versao_Formato) {
        erro = QStringLiteral("versão desconhecida");
        return std::nullopt;
    }
    return documento.object();
}

// This prefix alone marks a stored text as a digest; the line break at its start sets it apart
// from ordinary one-line values.
const QString Marca_Resumo = QStringLiteral("\nsha256:");

// Fixed length whatever the input: 8 characters of mark and 64 hexadecimal digits, 72 in all.
QString Resumo(const QString &valor)
{
    return Marca_Resumo
        + QString::fromLatin1(QCryptographicHash::hash(valor.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// A value of exactly Tamanho_Maximo_Gravado characters is still written whole; one more and only
// the digest is kept. Mesmo_Valor must use the same bound.
QString Gravado(const QString &valor)
{
    return valor.size() > Tamanho_Maximo_Gravado ? Resumo(valor) : valor;
}

// The order of the arguments matters: the first is the stored form, the second the full text. The
// size test spares hashing short values, which Gravado never turns into a digest.
bool Mesmo_Valor(const QString &gravado, const QString &valor)
{
    return gravado.startsWith(Marca_Resumo)
        ? valor.size() > Tamanho_Maximo_Gravado && Resumo(valor) == gravado
        : gravado == valor;
}

QJsonArray Par(const Valores &valores)
{
    return { valores.nome, valores.telefone };
}

// The order is that of Par: name, then phone. Anything that is not an array, or is too short,
// gives empty strings instead of an error.
Valores De_Par(const QJsonValue &valor)
{
    const QJsonArray par = valor.toArray();
    return { par.at(0).toString(), par.at(1).toString() };
}

} // namespace

bool Mesmos_Valores(const Valores &gravados, const Valores &valores)
{
    return Mesmo_Valor(gravados.nome, valores.nome) && Mesmo_Valor(gravados.telefone, valores.telefone);
}

// A digest that matches the phone book's present value is replaced by that value. One that does
// not match stays a digest, and so still differs from the present value when compared.
void Resolve_Resumos(Estado &estado, const Agenda &agenda)
{
    for (Registro &r : estado.registros) {
        // The slot is used as an index with no test, so the records must have been checked before.
        const Valores &local = agenda[r.vaga];
        if (Mesmo_Valor(r.nome, local.nome))
            r.nome = local.nome;
        if (Mesmo_Valor(r.telefone, local.telefone))
            r.telefone = local.telefone;
    }
}

QByteArray Formata_Configuracao(const Configuracao &configuracao)
{
    // PEM is plain ASCII, so the certificate passes through Latin-1 and back without loss.
    const QJsonObject raiz { { QStringLiteral("versao"), Versao_Formato },
        { QStringLiteral("livro"), configuracao.livro }, { QStringLiteral("usuario"), configuracao.usuario },
        { QStringLiteral("certificado"), QString::fromLatin1(configuracao.certificado) } };
    return QJsonDocument(raiz).toJson(QJsonDocument::Indented);
}

std::optional<Configuracao> Interpreta_Configuracao(const QByteArray &bytes, QString &erro)
{
    const std::optional<QJsonObject> raiz = Objeto(bytes, erro);
    if (!raiz)
        return std::nullopt;
    // Missing fields become empty strings, and an empty livro is what callers take as "not
    // configured".
    return Configuracao { raiz->value(QStringLiteral("livro")).toString(),
        raiz->value(QStringLiteral("usuario")).toString(),
        raiz->value(QStringLiteral("certificado")).toString().toLatin1() };
}

QByteArray Formata_Estado(const Estado &estado)
{
    QJsonArray registros;
    // The href is written whole because it identifies the card and is checked when read; etag,
    // uid, name and phone only need comparing, so a digest will do.
    for (const Registro &r : estado.registros)
        registros.append(
            QJsonObject { { QStringLiteral("href"), r.href }, { QStringLiteral("etag"), Gravado(r.etag) },
                { QStringLiteral("uid"), Gravado(r.uid) }, { QStringLiteral("nome"), Gravado(r.nome) },
                { QStringLiteral("telefone"), Gravado(r.telefone) }, { QStringLiteral("vaga"), r.vaga } });
    // Past the bound, the rest are seen again at the next full listing.
    QJsonArray fora;
    for (auto i = estado.fora.cbegin(); i != estado.fora.cend() && fora.size() < Fora_Maximos; ++i)
        fora.append(
            QJsonObject { { QStringLiteral("href"), i.key() }, { QStringLiteral("etag"), Gravado(*i) } });
    QJsonArray pendentes;
    // The values before may be digests, but those after are written whole: a digest cannot be
    // turned back into text.
    for (const Pendente &p : estado.pendentes)
        pendentes.append(QJsonObject { { QStringLiteral("vaga"), p.vaga },
            { QStringLiteral("antes"), Par({ Gravado(p.antes.nome), Gravado(p.antes.telefone) }) },
            { QStringLiteral("depois"), Par(p.depois) } });
    QJsonObject raiz { { QStringLiteral("versao"), Versao_Formato },
        { QStringLiteral("livro"), estado.livro }, { QStringLiteral("token"), estado.token },
        { QStringLiteral("ctag"), estado.ctag }, { QStringLiteral("registros"), registros },
        { QStringLiteral("fora"), fora } };
    // Left out when empty; the reader takes a missing list as an empty one.
    if (!pendentes.isEmpty())
        raiz.insert(QStringLiteral("pendentes"), pendentes);
    return QJsonDocument(raiz).toJson(QJsonDocument::Indented);
}

std::optional<Estado> Interpreta_Estado(const QByteArray &bytes, QString &erro)
{
    const std::optional<QJsonObject> raiz = Objeto(bytes, erro);
    if (!raiz)
        return std::nullopt;
    Estado estado;
    estado.livro = raiz->value(QStringLiteral("livro")).toString();
    estado.token = raiz->value(QStringLiteral("token")).toString();
    estado.ctag = raiz->value(QStringLiteral("ctag")).toString();
    // A record dropped while the token is kept would hide its card from every later sync, and a
    // slot or card claimed twice would be placed twice: either way the file is not believed.
    const auto incoerente = [&erro] {
        erro = QStringLiteral("registros incoerentes");
        return std::nullopt;
    };
    for (const QJsonValue &valor : raiz->value(QStringLiteral("registros")).toArray()) {
        const QJsonObject o = valor.toObject();
        if (!valor.isObject())
            return incoerente();
        // A missing slot becomes -1 and not 0, which would be a real slot.
        estado.registros.append(
            { o.value(QStringLiteral("href")).toString(), o.value(QStringLiteral("etag")).toString(),
                o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("nome")).toString(),
                o.value(QStringLiteral("telefone")).toString(), o.value(QStringLiteral("vaga")).toInt(-1) });
    }
    if (!Registros_Coerentes(estado.registros))
        return incoerente();
    QSet<QString> hrefs;
    for (const Registro &r : estado.registros)
        hrefs.insert(r.href);
    for (const QJsonValue &valor : raiz->value(QStringLiteral("fora")).toArray()) {
        const QString href = valor.toObject().value(QStringLiteral("href")).toString();
        // An href here is a single name, with no '/', and a card cannot be both in the records and
        // outside them.
        if (href.isEmpty() || href.contains(u'/') || hrefs.contains(href))
            return incoerente();
        estado.fora.insert(href, valor.toObject().value(QStringLiteral("etag")).toString());
    }
    QSet<int> vagas;
    for (const QJsonValue &valor : raiz->value(QStringLiteral("pendentes")).toArray()) {
        const QJsonObject o = valor.toObject();
        const Pendente p { o.value(QStringLiteral("vaga")).toInt(-1),
            De_Par(o.value(QStringLiteral("antes"))), De_Par(o.value(QStringLiteral("depois"))) };
        // Slots run from 0 to Total_Vagas - 1, with at most one pending change for each.
        if (p.vaga < 0 || p.vaga >= Total_Vagas || vagas.contains(p.vaga))
            return incoerente();
        vagas.insert(p.vaga);
        estado.pendentes.append(p);
    }
    return estado;
}

std::optional<Configuracao> Le_Configuracao(QString &erro)
{
    QByteArray bytes;
    if (const Resultado falha = Le_Arquivo_Sincronia(Arquivo_Configuracao, bytes)) {
        erro = falha->Mensagem();
        return std::nullopt;
    }
    // Nothing in the file means the sync is not configured: a success with an empty livro, unlike
    // damaged content, which gives nothing and fills erro.
    if (bytes.isEmpty())
        return Configuracao {};
    QString motivo;
    std::optional<Configuracao> configuracao = Interpreta_Configuracao(bytes, motivo);
    if (!configuracao)
        erro = QStringLiteral("O arquivo \\%1 está danificado (%2): configure a sincronia de novo.")
                   .arg(Arquivo_Configuracao, motivo);
    return configuracao;
}

bool Grava_Configuracao(const Configuracao &configuracao, QString &erro)
{
    if (const Resultado falha
        = Grava_Arquivo_Sincronia(Arquivo_Configuracao, Formata_Configuracao(configuracao))) {
        erro = falha->Mensagem();
        return false;
    }
    return true;
}

bool Apaga_Configuracao(QString &erro)
{
    if (const Resultado falha = Apaga_Arquivo_Sincronia(Arquivo_Configuracao)) {
        erro = falha->Mensagem();
        return false;
    }
    return true;
}

Resultado Le_Estado(const QString &livro, Estado &estado, QString &aviso)
{
    // Set before anything can fail, so every way out leaves a usable empty state for this book.
    // Only a failed read is returned as a failure; a damaged file just fills aviso.
    estado = Estado {};
    estado.livro = livro;
    QByteArray bytes;
    if (Resultado falha = Le_Arquivo_Sincronia(Arquivo_Estado, bytes))
        return falha;
    if (bytes.isEmpty())
        return std::nullopt;
    QString motivo;
    const std::optional<Estado> lido = Interpreta_Estado(bytes, motivo);
    if (!lido)
        aviso = QStringLiteral("O arquivo \\%1 estava danificado (%2): a sincronia comparou tudo de novo.")
                    .arg(Arquivo_Estado, motivo);
    else if (lido->livro == livro)
        estado = *lido;
    // A state saved for another book is dropped without a warning: its hrefs and token mean
    // nothing in this one.
    return std::nullopt;
}

Resultado Grava_Estado(const Estado &estado)
{
    return Grava_Arquivo_Sincronia(Arquivo_Estado, Formata_Estado(estado));
}

bool Apaga_Estado(QString &erro)
{
    if (const Resultado falha = Apaga_Arquivo_Sincronia(Arquivo_Estado)) {
        erro = falha->Mensagem();
        return false;
    }
    return true;
}

// The user, "@" and the book's URL. The key changes with either of them, which is how
// Configura_Sincronia knows that an old password has to go.
QString Chave_Senha_Sem_Agenda(const Configuracao &configuracao)
{
    return configuracao.usuario + u'@' + configuracao.livro;
}

QString Chave_Senha(const Configuracao &configuracao)
{
    // The folder as the system resolves it, so that two paths to one store give one key.
    const QString agenda = QFileInfo(Pasta_Agenda()).canonicalFilePath();
    // canonicalFilePath is empty when the folder does not exist; the path as given is then used.
    // Changing this text in any way would make the passwords already stored impossible to find.
    return Chave_Senha_Sem_Agenda(configuracao) + QStringLiteral(" (agenda em ")
        + (agenda.isEmpty() ? Pasta_Agenda() : agenda) + u')';
}
