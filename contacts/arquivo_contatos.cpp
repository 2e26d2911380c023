#include "arquivo_contatos.h"

#include "csv.h"
#include "vcard.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace
{

Falha Falha_Leitura(const QString &arquivo, const QString &motivo)
{
    return { QStringLiteral("ler o arquivo"), arquivo, motivo };
}

QString Texto_Grande_Demais()
{
    return QStringLiteral("o arquivo passa de %1 MiB").arg(Tamanho_Maximo_Contatos >> 20);
}

} // namespace

std::optional<Formato_Contatos> Formato_Do_Arquivo(const QString &arquivo)
{
    const QString sufixo = QFileInfo(arquivo).suffix();
    if (sufixo.compare(QLatin1String("vcf"), Qt::CaseInsensitive) == 0)
        return Formato_Contatos::Vcard;
    if (sufixo.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return Formato_Contatos::Csv;
    return std::nullopt;
}

Resultado Le_Arquivo_Contatos(const QString &arquivo, QByteArray &bytes)
{
    bytes.clear();
    const QFileInfo info(arquivo);
    if (!info.exists())
        return Falha_Leitura(arquivo, QStringLiteral("o arquivo não existe"));
    if (!info.isFile())
        return Falha_Leitura(arquivo, QStringLiteral("não é um arquivo comum"));
    if (info.size() > Tamanho_Maximo_Contatos)
        return Falha_Leitura(arquivo, Texto_Grande_Demais());
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        return Falha_Leitura(arquivo, entrada.errorString());
    QByteArray lidos = entrada.read(Tamanho_Maximo_Contatos + 1);
    if (entrada.error() != QFileDevice::NoError)
        return Falha_Leitura(arquivo, entrada.errorString());
    if (lidos.size() > Tamanho_Maximo_Contatos)
        return Falha_Leitura(arquivo, Texto_Grande_Demais());
    bytes = std::move(lidos);
    return std::nullopt;
}

Resultado Grava_Arquivo_Contatos(const QString &arquivo, const QByteArray &bytes)
{
    const auto falha = [&arquivo](const QString &texto) {
        return Falha { QStringLiteral("gravar o arquivo"), arquivo, texto };
    };
    // Unbuffered, so that a failing write shows in write()'s result and is never committed.
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return falha(saida.errorString());
    qint64 escrito = 0;
    while (escrito < bytes.size()) {
        const qint64 n = saida.write(bytes.constData() + escrito, bytes.size() - escrito);
        if (n <= 0)
            break;
        escrito += n;
    }
    if (escrito != bytes.size()) {
        const QString erro = saida.errorString();
        saida.cancelWriting();
        return falha(erro);
    }
    if (!saida.commit())
        return falha(saida.errorString());
    return std::nullopt;
}

Leitura_Contatos Le_Contatos(Formato_Contatos formato, QByteArrayView bytes)
{
    return formato == Formato_Contatos::Vcard ? Le_Vcard(bytes) : Le_Csv(bytes);
}

QByteArray Formata_Contatos(Formato_Contatos formato, const QList<Contato_Guardado> &contatos)
{
    return formato == Formato_Contatos::Vcard ? Formata_Vcard(contatos) : Formata_Csv(contatos);
}
