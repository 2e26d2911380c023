/*
 * Turns a list of sync reports into versioned JSON and back, and words one report as a single
 * status line in Portuguese. Interpreta_Relatorios reads the same keys that Formata_Relatorios
 * writes, so the two must change together, and both keep the order of the list. The bounds on
 * reports and lines are applied on reading; Formata_Relatorios writes the list as it gets it.
 */
#include "historico_sincronia.h"

#include "falha.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace
{

// Interpreta_Relatorios demands exactly this number, so raising it makes files written under the
// old one unreadable.
constexpr int Versao_Formato = 1;

// "2 recebidos, 1 enviado": only what happened, in the singular where it is one.
QString Contagens(const Relatorio_Sincronia &r)
{
    const auto conta = [](int n, const char *um, const char *varios) {
        return Conta(n, QString::fromUtf8(um), QString::fromUtf8(varios));
    };
    QStringList partes;
    if (r.recebidos)
        partes << conta(r.recebidos, "recebido", "recebidos");
    if (r.enviados)
        partes << conta(r.enviados, "enviado", "enviados");
    if (r.apagados_aqui)
        partes << conta(r.apagados_aqui, "apagado aqui", "apagados aqui");
    if (r.apagados_no_servidor)
        partes << conta(r.apagados_no_servidor, "apagado no servidor", "apagados no servidor");
    if (r.conflitos)
        partes << conta(r.conflitos, "conflito", "conflitos");
    if (r.nao_colocados)
        partes << conta(r.nao_colocados, "não colocado", "não colocados");
    return partes.isEmpty() ? QStringLiteral("nada mudou") : partes.join(QStringLiteral(", "));
}

} // namespace

QString Linha_Limitada(QString linha)
{
    // The ellipsis counts towards the bound: a line of 301 becomes its first 299 plus one, 300 in
    // all, and a second pass leaves it as it is.
    if (linha.size() > Maximo_Caracteres_Linha)
        linha = linha.left(Maximo_Caracteres_Linha - 1) + QChar(0x2026);
    return linha;
}

QByteArray Formata_Relatorios(const QList<Relatorio_Sincronia> &relatorios)
{
    QJsonArray lista;
    // ISODate has whole seconds only, so a time with milliseconds reads back without them.
    for (const Relatorio_Sincronia &r : relatorios)
        lista.append(QJsonObject { { QStringLiteral("quando"), r.quando.toUTC().toString(Qt::ISODate) },
            { QStringLiteral("status"), r.status }, { QStringLiteral("recebidos"), r.recebidos },
            { QStringLiteral("enviados"), r.enviados }, { QStringLiteral("apagados_aqui"), r.apagados_aqui },
            { QStringLiteral("apagados_no_servidor"), r.apagados_no_servidor },
            { QStringLiteral("conflitos"), r.conflitos },
            { QStringLiteral("nao_colocados"), r.nao_colocados },
            { QStringLiteral("linhas"), QJsonArray::fromStringList(r.linhas) } });
    return QJsonDocument(
        QJsonObject { { QStringLiteral("versao"), Versao_Formato }, { QStringLiteral("relatorios"), lista } })
        .toJson(QJsonDocument::Indented);
}

std::optional<QList<Relatorio_Sincronia>> Interpreta_Relatorios(const QByteArray &bytes)
{
    QList<Relatorio_Sincronia> relatorios;
    // No bytes means no reports yet, which is a valid empty list and not a damaged file.
    if (bytes.isEmpty())
        return relatorios;
    QJsonParseError falha;
    const QJsonDocument documento = QJsonDocument::fromJson(bytes, &falha);
    // A missing "versao" reads as 0, so it is refused like a wrong one.
    if (falha.error != QJsonParseError::NoError || !documento.isObject()
        || documento.object().value(QStringLiteral("versao")).toInt() != Versao_Formato)
        return std::nullopt;
    for (const QJsonValue &valor : documento.object().value(QStringLiteral("relatorios")).toArray()) {
        const QJsonObject o = valor.toObject();
        Relatorio_Sincronia r;
        r.quando = QDateTime::fromString(o.value(QStringLiteral("quando")).toString(), Qt::ISODate);
        r.status = o.value(QStringLiteral("status")).toInt();
        r.recebidos = o.value(QStringLiteral("recebidos")).toInt();
        r.enviados = o.value(QStringLiteral("enviados")).toInt();
        r.apagados_aqui = o.value(QStringLiteral("apagados_aqui")).toInt();
        r.apagados_no_servidor = o.value(QStringLiteral("apagados_no_servidor")).toInt();
        r.conflitos = o.value(QStringLiteral("conflitos")).toInt();
        r.nao_colocados = o.value(QStringLiteral("nao_colocados")).toInt();
        for (const QJsonValue &linha : o.value(QStringLiteral("linhas")).toArray())
            if (r.linhas.size() < Maximo_Linhas_Relatorio)
                r.linhas << Linha_Limitada(linha.toString());
        // A report whose time cannot be read is dropped alone; the others stay.
        if (r.quando.isValid())
            relatorios << r;
    }
    // The newest is last, so the excess goes from the front: of 23 reports, the first 3 are
    // dropped.
    while (relatorios.size() > Maximo_Relatorios)
        relatorios.removeFirst();
    return relatorios;
}

QString Resume_Relatorio(const Relatorio_Sincronia &relatorio)
{
    const QString hora = relatorio.quando.toLocalTime().toString(QStringLiteral("HH:mm"));
    if (relatorio.status == 0)
        return QStringLiteral("Sincronizado às %1: %2").arg(hora, Contagens(relatorio));
    // value(0) gives an empty text when the report has no lines, where indexing would fail.
    QString motivo = relatorio.linhas.value(0);
    // The prefix is 9 characters long with its space, hence mid(9).
    if (motivo.startsWith(QLatin1String("varnelo: ")))
        motivo = motivo.mid(9);
    return QStringLiteral("A sincronia falhou às %1: %2").arg(hora, motivo);
}
