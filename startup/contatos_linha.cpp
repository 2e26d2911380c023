#include "contatos_linha.h"

#include "agenda.h"
#include "armazenamento.h"
#include "arquivo_contatos.h"
#include "letras.h"
#include "pagina.h"

#include <QTextStream>

namespace
{

int Falha_Final(QTextStream &erros, const QString &mensagem, int status)
{
    erros << mensagem << '\n';
    erros.flush();
    return status;
}

QString Mensagem_Extensao(const QString &arquivo)
{
    return QStringLiteral("O arquivo %1 deve ter a extensão .vcf (vCard) ou .csv.").arg(arquivo);
}

// A name as a report line shows it: on one line.
QString Em_Uma_Linha(QString texto)
{
    texto.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    for (const char16_t quebra : { u'\r', u'\n', u'\x2028', u'\x2029' })
        texto.replace(QChar(quebra), QLatin1String("\\n"));
    return texto;
}

// How the report names a contact of the file: by its name, or by where it is in the file.
QString Identifica_Contato(const Contato_Lido &lido, Formato_Contatos formato)
{
    if (!lido.contato.nome.isEmpty())
        return Em_Uma_Linha(lido.contato.nome);
    return (formato == Formato_Contatos::Vcard ? QStringLiteral("cartão %1") : QStringLiteral("linha %1"))
        .arg(lido.numero);
}

// Why a page cannot hold the contact, in the user's words.
QString Texto_Recusa(const Recusa &recusa)
{
    const QString campo
        = recusa.campo == Recusa::Campo::Nome ? QStringLiteral("o nome") : QStringLiteral("o telefone");
    const char32_t c = recusa.caractere;
    if (c == U'\r' || c == U'\n' || c == 0x2028 || c == 0x2029)
        return campo + QStringLiteral(" tem uma quebra de linha");
    const QString codigo = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    const QString mostrado = QChar::isPrint(c) ? QString::fromUcs4(&c, 1) + u' ' : QString();
    return campo + QStringLiteral(" tem o caractere %1(%2), que a agenda não guarda").arg(mostrado, codigo);
}

QString Texto_Motivo(const Nao_Importado &nao, const Leitura_Contatos &leitura)
{
    switch (nao.motivo) {
    case Nao_Importado::Motivo::Leitura:
        return leitura.contatos[nao.indice].problema;
    case Nao_Importado::Motivo::Inicial:
        return QStringLiteral("a inicial %1 não é uma das letras da agenda").arg(Em_Uma_Linha(nao.inicial));
    case Nao_Importado::Motivo::Recusa:
        return Texto_Recusa(nao.recusa);
    case Nao_Importado::Motivo::Letra_Cheia:
        return QStringLiteral("a letra %1 está cheia (%2 contatos)")
            .arg(nao.letra)
            .arg(Paginas_Por_Letra * Posicoes_Por_Pagina);
    case Nao_Importado::Motivo::Gravacao:
        return QStringLiteral("a gravação da página falhou");
    }
    return {};
}

int Relata_Importacao(const Leitura_Contatos &leitura, Formato_Contatos formato,
    const Plano_Importacao &plano, const Gravacao_Plano &gravacao, QTextStream &saida, QTextStream &erros)
{
    if (gravacao.falha) {
        erros << gravacao.falha->Mensagem() << '\n';
        erros.flush();
    }
    const QList<Nao_Importado> nao_importados = plano.nao_importados + gravacao.nao_gravados;
    for (const Nao_Importado &nao : nao_importados)
        saida << Identifica_Contato(leitura.contatos[nao.indice], formato) << ": "
              << Texto_Motivo(nao, leitura) << '\n';
    saida << QStringLiteral("%1 importados, %2 já existentes, %3 não importados")
                 .arg(gravacao.gravados)
                 .arg(plano.ja_existentes)
                 .arg(nao_importados.size())
          << '\n';
    saida.flush();
    return nao_importados.isEmpty() ? 0 : 1;
}

} // namespace

int Exporta_Contatos(const QString &arquivo, QTextStream &saida, QTextStream &erros)
{
    const std::optional<Formato_Contatos> formato = Formato_Do_Arquivo(arquivo);
    if (!formato)
        return Falha_Final(erros, Mensagem_Extensao(arquivo), 2);
    if (!Existe_Armazenamento())
        return Falha_Final(erros,
            QStringLiteral("Não há agenda para exportar: o arquivo %1 não existe.")
                .arg(Caminho_Relativo(u'A', 1)),
            1);

    QList<Contato_Guardado> contatos;
    if (const Resultado falha = Le_Contatos_Guardados(contatos))
        return Falha_Final(erros, falha->Mensagem(), 1);
    if (const Resultado falha = Grava_Arquivo_Contatos(arquivo, Formata_Contatos(*formato, contatos)))
        return Falha_Final(erros,
            QStringLiteral("Não foi possível %1 %2:\n%3")
                .arg(falha->operacao, falha->relativo, falha->texto_sistema),
            1);

    saida << (contatos.size() == 1 ? QStringLiteral("1 contato exportado para %2.")
                                   : QStringLiteral("%1 contatos exportados para %2."))
                 .arg(contatos.size())
                 .arg(arquivo)
          << '\n';
    saida.flush();
    return 0;
}

int Importa_Contatos(const QString &arquivo, QTextStream &saida, QTextStream &erros)
{
    const std::optional<Formato_Contatos> formato = Formato_Do_Arquivo(arquivo);
    if (!formato)
        return Falha_Final(erros, Mensagem_Extensao(arquivo), 2);
    QByteArray bytes;
    if (const Resultado falha = Le_Arquivo_Contatos(arquivo, bytes))
        return Falha_Final(erros,
            QStringLiteral("Não foi possível %1 %2: %3.")
                .arg(falha->operacao, falha->relativo, falha->texto_sistema),
            2);
    const Leitura_Contatos leitura = Le_Contatos(*formato, bytes);
    if (!leitura.erro.isEmpty()) {
        const QString tipo
            = *formato == Formato_Contatos::Vcard ? QStringLiteral("vCard") : QStringLiteral("CSV");
        return Falha_Final(erros,
            QStringLiteral("O arquivo %1 não é um arquivo %2: %3.").arg(arquivo, tipo, leitura.erro), 2);
    }

    Trava trava = Trava::Ocupada;
    if (const Resultado falha = Abre_Armazenamento(trava))
        return Falha_Final(erros, falha->Mensagem(), 1);
    if (trava == Trava::Ocupada)
        return Falha_Final(erros,
            Mensagem_Agenda_Aberta()
                + QStringLiteral(" Feche a agenda e importe de novo: nada foi importado."),
            1);

    Plano_Importacao plano;
    if (const Resultado falha = Planeja_Importacao(leitura, plano))
        return Falha_Final(erros, falha->Mensagem(), 1);
    const Gravacao_Plano gravacao = Grava_Plano(plano);
    return Relata_Importacao(leitura, *formato, plano, gravacao, saida, erros);
}
