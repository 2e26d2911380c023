#include "arquivo_contatos.h"

#include "arquivo.h"
#include "csv.h"
#include "nome_arquivo.h"
#include "vcard.h"

#include <QFileInfo>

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
    return Le_Arquivo_Limitado(Bytes_Do_Nome(arquivo), arquivo, Tamanho_Maximo_Contatos, bytes);
}

Resultado Grava_Arquivo_Contatos(const QString &arquivo, const QByteArray &bytes)
{
    // A link is never written through nor replaced, and a FIFO, a device or a folder is
    // someone else's.
    Substituicao substituicao;
    substituicao.nativo = Bytes_Do_Nome(arquivo);
    substituicao.nome = arquivo;
    substituicao.limite = Tamanho_Maximo_Contatos;
    substituicao.so_arquivo_comum = true;
    substituicao.sincroniza_pasta = false;
    return Substitui_Por_Temporario(substituicao, bytes);
}

Leitura_Contatos Le_Contatos(Formato_Contatos formato, QByteArrayView bytes)
{
    return formato == Formato_Contatos::Vcard ? Le_Vcard(bytes) : Le_Csv(bytes);
}

QByteArray Formata_Contatos(Formato_Contatos formato, const QList<Contato_Guardado> &contatos)
{
    return formato == Formato_Contatos::Vcard ? Formata_Vcard(contatos) : Formata_Csv(contatos);
}
