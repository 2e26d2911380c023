#include "estado.h"

#include "agenda_local.h"
#include "pastas.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace
{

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
    if (documento.object().value(QStringLiteral("versao")).toInt() != Versao_Formato) {
        erro = QStringLiteral("versão desconhecida");
        return std::nullopt;
    }
    return documento.object();
}

} // namespace

QByteArray Formata_Configuracao(const Configuracao &configuracao)
{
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
    return Configuracao { raiz->value(QStringLiteral("livro")).toString(),
        raiz->value(QStringLiteral("usuario")).toString(),
        raiz->value(QStringLiteral("certificado")).toString().toLatin1() };
}

QByteArray Formata_Estado(const Estado &estado)
{
    QJsonArray registros;
    for (const Registro &r : estado.registros)
        registros.append(QJsonObject { { QStringLiteral("href"), r.href }, { QStringLiteral("etag"), r.etag },
            { QStringLiteral("uid"), r.uid }, { QStringLiteral("nome"), r.nome },
            { QStringLiteral("telefone"), r.telefone }, { QStringLiteral("vaga"), r.vaga } });
    QJsonArray fora;
    for (auto i = estado.fora.cbegin(); i != estado.fora.cend(); ++i)
        fora.append(QJsonObject { { QStringLiteral("href"), i.key() }, { QStringLiteral("etag"), *i } });
    const QJsonObject raiz { { QStringLiteral("versao"), Versao_Formato },
        { QStringLiteral("livro"), estado.livro }, { QStringLiteral("token"), estado.token },
        { QStringLiteral("ctag"), estado.ctag }, { QStringLiteral("registros"), registros },
        { QStringLiteral("fora"), fora } };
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
    QSet<QString> hrefs;
    QSet<QString> uids;
    QSet<int> vagas;
    for (const QJsonValue &valor : raiz->value(QStringLiteral("registros")).toArray()) {
        const QJsonObject o = valor.toObject();
        Registro r { o.value(QStringLiteral("href")).toString(), o.value(QStringLiteral("etag")).toString(),
            o.value(QStringLiteral("uid")).toString(), o.value(QStringLiteral("nome")).toString(),
            o.value(QStringLiteral("telefone")).toString(), o.value(QStringLiteral("vaga")).toInt(-1) };
        if (r.href.isEmpty() || r.href.contains(u'/') || r.vaga < 0 || r.vaga >= Total_Vagas
            || hrefs.contains(r.href) || vagas.contains(r.vaga) || (!r.uid.isEmpty() && uids.contains(r.uid)))
            return incoerente();
        hrefs.insert(r.href);
        vagas.insert(r.vaga);
        if (!r.uid.isEmpty())
            uids.insert(r.uid);
        estado.registros.append(r);
    }
    for (const QJsonValue &valor : raiz->value(QStringLiteral("fora")).toArray()) {
        const QString href = valor.toObject().value(QStringLiteral("href")).toString();
        if (href.isEmpty() || href.contains(u'/') || hrefs.contains(href))
            return incoerente();
        estado.fora.insert(href, valor.toObject().value(QStringLiteral("etag")).toString());
    }
    return estado;
}

std::optional<Configuracao> Le_Configuracao(QString &erro)
{
    const std::optional<QByteArray> bytes = Le_Arquivo_Sincronia(Arquivo_Configuracao, erro);
    if (!bytes)
        return std::nullopt;
    if (bytes->isEmpty())
        return Configuracao {};
    QString motivo;
    std::optional<Configuracao> configuracao = Interpreta_Configuracao(*bytes, motivo);
    if (!configuracao)
        erro = QStringLiteral("O arquivo \\%1 está danificado (%2): configure a sincronia de novo.")
                   .arg(Arquivo_Configuracao, motivo);
    return configuracao;
}

bool Grava_Configuracao(const Configuracao &configuracao, QString &erro)
{
    return Grava_Arquivo_Sincronia(Arquivo_Configuracao, Formata_Configuracao(configuracao), erro);
}

bool Apaga_Configuracao(QString &erro)
{
    return Apaga_Arquivo_Sincronia(Arquivo_Configuracao, erro);
}

std::optional<Estado> Le_Estado(const QString &livro, QString &aviso, QString &erro)
{
    const std::optional<QByteArray> bytes = Le_Arquivo_Sincronia(Arquivo_Estado, erro);
    if (!bytes)
        return std::nullopt;
    Estado vazio;
    vazio.livro = livro;
    if (bytes->isEmpty())
        return vazio;
    QString motivo;
    const std::optional<Estado> estado = Interpreta_Estado(*bytes, motivo);
    if (!estado) {
        aviso = QStringLiteral("O arquivo \\%1 estava danificado (%2): a sincronia comparou tudo de novo.")
                    .arg(Arquivo_Estado, motivo);
        return vazio;
    }
    if (estado->livro != livro)
        return vazio;
    return estado;
}

bool Grava_Estado(const Estado &estado, QString &erro)
{
    return Grava_Arquivo_Sincronia(Arquivo_Estado, Formata_Estado(estado), erro);
}

bool Apaga_Estado(QString &erro)
{
    return Apaga_Arquivo_Sincronia(Arquivo_Estado, erro);
}

QString Chave_Senha_Sem_Agenda(const Configuracao &configuracao)
{
    return configuracao.usuario + u'@' + configuracao.livro;
}

QString Chave_Senha(const Configuracao &configuracao)
{
    // The folder as the system resolves it, so that two paths to one store give one key.
    const QString agenda = QFileInfo(Pasta_Agenda()).canonicalFilePath();
    return Chave_Senha_Sem_Agenda(configuracao) + QStringLiteral(" (agenda em ")
        + (agenda.isEmpty() ? Pasta_Agenda() : agenda) + u')';
}
