/*
 * Exports the phone book to a vCard or CSV file, and imports from such a file or from another
 * copy's folder, telling the outcome in Portuguese. An import keeps a fixed order: read the source
 * whole, open the store unless the caller holds it, plan the slots, write the plan, report. The
 * plan and the write results point at contacts by index into the Leitura_Contatos read first, so
 * that list must stay unchanged until the report is done. Failures go to erros, the report and its
 * counts to saida.
 */
#include "contatos_linha.h"

#include "agenda.h"
#include "armazenamento.h"
#include "arquivo_contatos.h"
#include "historico.h"
#include "historico_linha.h"
#include "letras.h"
#include "loja.h"
#include "outra_agenda.h"
#include "pagina.h"
#include "terminal.h"

#include <QDateTime>
#include <QTextStream>
#include <algorithm>

namespace
{

// Every refusal and failure of an export or an import is status 1: 2 is a command line not understood.
int Falha_Final(QTextStream &erros, Leitor leitor, const QString &mensagem)
{
    Escreve_Mensagem(erros, mensagem, leitor);
    return 1;
}

QString Mensagem_Extensao(const QString &arquivo)
{
    return QStringLiteral("O arquivo %1 deve ter a extensão .vcf (vCard) ou .csv.")
        .arg(Para_Terminal(arquivo));
}

// How the report names a contact of the file: by its name, or by where it is in the file.
QString Identifica_Contato(const Contato_Lido &lido, Formato_Contatos formato)
{
    if (!lido.contato.nome.isEmpty())
        return Resume_Para_Terminal(lido.contato.nome);
    // With no name to show, numero 3 gives "cartão 3" for a vCard and "linha 3" otherwise.
    return (formato == Formato_Contatos::Vcard ? QStringLiteral("cartão %1") : QStringLiteral("linha %1"))
        .arg(lido.numero);
}

// Why a page cannot hold the contact, in the user's words.
QString Texto_Recusa(const Recusa &recusa)
{
    const QString campo
        = recusa.campo == Recusa::Campo::Nome ? QStringLiteral("o nome") : QStringLiteral("o telefone");
    const char32_t c = recusa.caractere;
    if (recusa.motivo == Recusa::Motivo::Quebra_Linha)
        return campo + QStringLiteral(" tem uma quebra de linha");
    // Four hex digits are a minimum, padded with zeros: a tab gives U+0009, while U+1F600 keeps
    // its five.
    const QString codigo = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    // A character that cannot be printed is told by its code alone. The space after a printable
    // one is part of mostrado, so that none is left before the parenthesis when it is empty.
    const QString mostrado = QChar::isPrint(c) ? Para_Terminal(QString::fromUcs4(&c, 1)) + u' ' : QString();
    return campo + QStringLiteral(" tem o caractere %1(%2), que a agenda não guarda").arg(mostrado, codigo);
}

// The motivo decides which other fields of nao are read: the contact's own problem in leitura, the
// initial, the refusal, or the letter and page. A new motivo needs its case here, or the report
// gives the contact an empty reason.
QString Texto_Motivo(const Nao_Importado &nao, const Leitura_Contatos &leitura)
{
    switch (nao.motivo) {
    case Nao_Importado::Motivo::Leitura:
        return Para_Terminal(leitura.contatos[nao.indice].problema);
    case Nao_Importado::Motivo::Inicial:
        return QStringLiteral("a inicial %1 não é uma das letras da agenda").arg(Para_Terminal(nao.inicial));
    case Nao_Importado::Motivo::Recusa:
        return Texto_Recusa(nao.recusa);
    case Nao_Importado::Motivo::Pagina_Grande:
        return QStringLiteral("não cabe na página %1. %2")
            .arg(Caminho_Terminal(Caminho_Relativo(nao.letra, nao.pagina)), Descreve_Recusa(nao.recusa));
    case Nao_Importado::Motivo::Letra_Cheia:
        return QStringLiteral("a letra %1 está cheia (%2 contatos)")
            .arg(nao.letra)
            .arg(Paginas_Por_Letra * Posicoes_Por_Pagina);
    case Nao_Importado::Motivo::Gravacao:
        return QStringLiteral("a gravação da página falhou");
    }
    return {};
}

// What the import took out of a contact that went in, and what it went in as.
QString Texto_Retirados(const Colocacao &colocacao, const Contato_Lido &lido)
{
    // The phone is passed only when the one going in differs from the file's; an empty string
    // stands for a phone left as it was.
    return Descreve_Retirados(colocacao.retirados, Resume_Para_Terminal(colocacao.contato.nome),
        colocacao.contato.telefone != lido.contato.telefone ? Resume_Para_Terminal(colocacao.contato.telefone)
                                                            : QString());
}

// A slot the file named that the contact could not have, and where it went instead.
QString Texto_Pedido(const Colocacao &colocacao, const Leitura_Contatos &leitura)
{
    // The place is read without a test, so this may be called only for a contact that named one.
    // Relata_Importacao keeps to that by calling it for Ocupado and Outra_Letra alone.
    const Lugar_Contato &pedido = *leitura.contatos[colocacao.indice].lugar;
    const QString por_que = colocacao.pedido == Colocacao::Pedido::Ocupado
        ? QStringLiteral("está ocupada")
        : QStringLiteral("não é da letra do nome");
    return QStringLiteral("a posição %1 da página %2 da letra %3 %4; foi para a posição %5 da página %6")
        .arg(pedido.posicao)
        .arg(pedido.pagina)
        .arg(pedido.letra)
        .arg(por_que)
        .arg(colocacao.posicao)
        .arg(colocacao.pagina);
}

// One line about one contact of the file: the report lists them in the file's order.
struct Linha_Relato {
    // Position in leitura.contatos, the key the report is sorted by.
    qsizetype indice = 0;
    QString texto;
};

// Gathers lines in groups (cards without an end, slots refused, text taken out, contacts left
// out), then sorts them into the file's order. One contact can have several lines. Returns the
// exit status of the import.
int Relata_Importacao(const Leitura_Contatos &leitura, Formato_Contatos formato,
    const Plano_Importacao &plano, const Gravacao_Plano &gravacao, QTextStream &saida, QTextStream &erros,
    Leitor leitor)
{
    for (const Falha &aviso : gravacao.sem_confirmacao)
        Escreve_Mensagem(erros, Mensagem_Terminal(aviso), leitor);
    if (gravacao.falha)
        Escreve_Mensagem(erros, Mensagem_Terminal(*gravacao.falha), leitor);

    const auto identifica = [&](qsizetype indice) {
        return Identifica_Contato(leitura.contatos[indice], formato) + QStringLiteral(": ");
    };
    QList<Linha_Relato> linhas;
    for (qsizetype i = 0; i < leitura.contatos.size(); ++i)
        if (leitura.contatos[i].sem_fim)
            linhas.append({ i,
                identifica(i)
                    + QStringLiteral("o cartão não tem END:VCARD; foi lido até o cartão seguinte ou o fim do "
                                     "arquivo") });
    // Contacts that had a slot in the plan but whose write failed. The two loops below skip them,
    // since a line telling where a contact went would be untrue; they get the reason for the
    // failure instead.
    QList<qsizetype> nao_gravados;
    for (const Nao_Importado &nao : gravacao.nao_gravados)
        nao_gravados << nao.indice;
    for (const Colocacao &colocacao : plano.colocacoes)
        if ((colocacao.pedido == Colocacao::Pedido::Ocupado
                || colocacao.pedido == Colocacao::Pedido::Outra_Letra)
            && !nao_gravados.contains(colocacao.indice))
            linhas.append(
                { colocacao.indice, identifica(colocacao.indice) + Texto_Pedido(colocacao, leitura) });
    for (const Colocacao &colocacao : plano.colocacoes)
        if (colocacao.retirados.Algum() && !nao_gravados.contains(colocacao.indice))
            linhas.append({ colocacao.indice,
                identifica(colocacao.indice)
                    + Texto_Retirados(colocacao, leitura.contatos[colocacao.indice]) });
    // Contacts are left out at two stages, by the plan and by the write; joined here, both get a
    // line and both enter the final count.
    const QList<Nao_Importado> nao_importados = plano.nao_importados + gravacao.nao_gravados;
    for (const Nao_Importado &nao : nao_importados)
        linhas.append({ nao.indice, identifica(nao.indice) + Texto_Motivo(nao, leitura) });
    // The sort must be stable: lines of one contact keep the order they were gathered in. If
    // contact 4 has an unclosed card and a refused slot, the card comes first, and a line for
    // contact 2 gathered later still goes above both.
    std::stable_sort(linhas.begin(), linhas.end(),
        [](const Linha_Relato &a, const Linha_Relato &b) { return a.indice < b.indice; });

    for (const Linha_Relato &linha : linhas)
        saida << linha.texto << '\n';
    saida << Conta(gravacao.gravados, QStringLiteral("importado"), QStringLiteral("importados")) << ", "
          << Conta(plano.ja_existentes, QStringLiteral("já existente"), QStringLiteral("já existentes"))
          << ", "
          << Conta(nao_importados.size(), QStringLiteral("não importado"), QStringLiteral("não importados"))
          << '\n';
    saida.flush();
    // Contacts already in the phone book do not count against the import: 7 imported and 2 already
    // there is status 0, but one left out, or one write without confirmation, makes it 1.
    return nao_importados.isEmpty() && gravacao.sem_confirmacao.isEmpty() ? 0 : 1;
}

} // namespace

int Exporta_Contatos(const QString &arquivo, QTextStream &saida, QTextStream &erros)
{
    return Exporta_Contatos_Para(arquivo, saida, erros, Leitor::Terminal);
}

int Exporta_Contatos_Para(const QString &arquivo, QTextStream &saida, QTextStream &erros, Leitor leitor)
{
    // The format comes from the file's name alone, so a wrong extension is refused before the
    // store is looked at.
    const std::optional<Formato_Contatos> formato = Formato_Do_Arquivo(arquivo);
    if (!formato)
        return Falha_Final(erros, leitor, Mensagem_Extensao(arquivo));
    if (!Existe_Armazenamento())
        return Falha_Final(erros, leitor,
            QStringLiteral("Não há agenda para exportar: o arquivo %1 não existe.")
                .arg(Caminho_Terminal(Caminho_Relativo(u'A', 1))));

    // The contacts are all read before the target is written: a failure to read the store returns
    // with the target file not yet touched.
    QList<Contato_Guardado> contatos;
    if (const Resultado falha = Le_Contatos_Guardados(contatos))
        return Falha_Final(erros, leitor, Mensagem_Terminal(*falha));
    if (const Resultado falha = Grava_Arquivo_Contatos(arquivo, Formata_Contatos(*formato, contatos)))
        return Falha_Final(erros, leitor, Mensagem_Terminal(*falha));

    const QString nome = Para_Terminal(arquivo);
    Escreve_Linhas(saida,
        QStringLiteral("%1 para %2.")
            .arg(Conta(contatos.size(), QStringLiteral("contato exportado"),
                     QStringLiteral("contatos exportados")),
                nome));
    return 0;
}

namespace
{

// What an import reads: a contacts file, or another copy's Dat folder, slot by slot.
int Le_Para_Importar(const QString &arquivo, Leitura_Contatos &leitura,
    std::optional<Formato_Contatos> &formato, QTextStream &erros, Leitor leitor)
{
    // A folder named as a contacts file is a mistake for that file, and said so as before.
    if (!Formato_Do_Arquivo(arquivo) && E_Pasta_Agenda(arquivo)) {
        // Its entries all have names: the report names them so, as a CSV's rows.
        formato = Formato_Contatos::Csv;
        // Fills the same Leitura_Contatos a contacts file would, so the plan and the report need
        // no case for a folder.
        if (const Resultado falha = Le_Outra_Agenda(arquivo, leitura))
            return Falha_Final(erros, leitor, Mensagem_Terminal(*falha));
        return 0;
    }
    formato = Formato_Do_Arquivo(arquivo);
    if (!formato)
        return Falha_Final(erros, leitor, Mensagem_Extensao(arquivo));
    QByteArray bytes;
    if (const Resultado falha = Le_Arquivo_Contatos(arquivo, bytes))
        return Falha_Final(erros, leitor, Mensagem_Terminal(*falha));
    // The bytes are handed over to the reader and must not be used after this.
    leitura = Le_Contatos(*formato, std::move(bytes));
    return 0;
}

// With agenda_tomada the caller already holds the store, and opening it is skipped; otherwise this
// call opens it and gives up if another holds it. The contacts are read before that, so an
// unreadable source never gets as far as the store.
int Importa(const QString &arquivo, QTextStream &saida, QTextStream &erros, Leitor leitor, bool agenda_tomada)
{
    Leitura_Contatos leitura;
    std::optional<Formato_Contatos> formato;
    // Status 0 also means formato has been set, which is what lets it be dereferenced below
    // without a test.
    if (const int status = Le_Para_Importar(arquivo, leitura, formato, erros, leitor))
        return status;
    // An erro condemns the whole source and ends the import here. A problem with a single contact
    // is kept in that contact and only leaves that one out.
    if (!leitura.erro.isEmpty()) {
        const QString tipo
            = *formato == Formato_Contatos::Vcard ? QStringLiteral("vCard") : QStringLiteral("CSV");
        // The three texts go in with a single arg call, so a file named "50%2.csv" keeps its name;
        // with chained calls the type would be put in place of its "%2".
        return Falha_Final(erros, leitor,
            QStringLiteral("O arquivo %1 não é um arquivo %2: %3.")
                .arg(Para_Terminal(arquivo), tipo, Para_Terminal(leitura.erro)));
    }

    // Starts as Ocupada, so only an opening that says otherwise lets the import go on.
    Trava trava = Trava::Ocupada;
    if (!agenda_tomada)
        if (const Resultado falha = Loja::Do_Programa().Abre(trava))
            return Falha_Final(erros, leitor, Mensagem_Terminal(*falha));
    if (!agenda_tomada && trava == Trava::Ocupada)
        return Falha_Final(erros, leitor,
            Mensagem_Agenda_Aberta()
                + QStringLiteral(" Feche a agenda e importe de novo: nada foi importado."));

    // Planned only once the store is held, here or by the caller, because the plan picks slots by
    // what the store contains.
    Plano_Importacao plano;
    if (const Resultado falha = Planeja_Importacao(leitura, plano))
        return Falha_Final(erros, leitor, Mensagem_Terminal(*falha));
    // Taken just before the write: Linha_Para_Desfazer counts the changes from this moment on as
    // the import's own.
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
    const Gravacao_Plano gravacao = Grava_Plano(plano);
    const int status = Relata_Importacao(leitura, *formato, plano, gravacao, saida, erros, leitor);
    // The line is empty, and not printed, unless an applied change since inicio replaced a slot
    // that held something; an import that only filled empty slots prints none.
    if (const QString desfazer = Linha_Para_Desfazer(inicio); !desfazer.isEmpty())
        saida << desfazer << '\n';
    saida.flush();
    return status;
}

} // namespace

int Importa_Contatos(const QString &arquivo, QTextStream &saida, QTextStream &erros)
{
    return Importa(arquivo, saida, erros, Leitor::Terminal, false);
}

int Importa_Contatos_Na_Agenda_Tomada(
    const QString &arquivo, QTextStream &saida, QTextStream &erros, Leitor leitor)
{
    // The window's store is already open, so the import must not try to open it again.
    return Importa(arquivo, saida, erros, leitor, true);
}
