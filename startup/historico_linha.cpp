/*
 * Shows the history of changes, and puts the phone book back as it was at a given moment. Both
 * walk the history from the newest change backwards with Percorre_Historico, whose callback
 * returns false at the first change too old to matter. A restore opens the store, works out which
 * slots differ, lists them, asks, checks the pages and only then writes them. That write is
 * recorded with an origin of its own, and the command to undo it is offered at the end, as it is
 * after an import.
 */
#include "historico_linha.h"

#include "armazenamento.h"
#include "historico.h"
#include "loja.h"
#include "pagina.h"
#include "terminal.h"
#include "trava.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>
#include <limits>

namespace
{

// A name and a phone give "Ana (555)", a phone alone "(555)", a name alone "Ana", and neither
// "vazia".
QString Texto_Entrada(const Entrada &entrada)
{
    if (entrada.nome.isEmpty() && entrada.telefone.isEmpty())
        return QStringLiteral("vazia");
    if (entrada.telefone.isEmpty())
        return Resume_Para_Terminal(entrada.nome);
    const QString fone = u'(' + Resume_Para_Terminal(entrada.telefone) + u')';
    return entrada.nome.isEmpty() ? fone : Resume_Para_Terminal(entrada.nome) + u' ' + fone;
}

QString Texto_Vaga(QChar letra, int pagina, int posicao)
{
    // Slots count from 0 in the store and from 1 for the reader: posicao 0 is shown as "posição
    // 1".
    return QStringLiteral("%1, página %2, posição %3").arg(letra).arg(pagina).arg(posicao + 1);
}

QString Texto_Mudanca(const Entrada &de, const Entrada &para)
{
    return Texto_Entrada(de) + QStringLiteral(" → ") + Texto_Entrada(para);
}

// A local time as a reader and --restaurar take it. The system looks at its zone file again
// for each local time; the offset is asked once a quarter of an hour, the step every zone's
// changes keep to, so that a list of 100,000 changes does not stat it 100,000 times.
QString Texto_Momento(qint64 momento, const QString &formato = QStringLiteral("yyyy-MM-dd HH:mm:ss"))
{
    constexpr qint64 Quarto = 15 * 60 * 1000;
    // No moment divided by Quarto can give this value, so the first call always asks for the
    // offset.
    static qint64 quarto = std::numeric_limits<qint64>::min();
    static qint64 deslocamento = 0;
    if (momento / Quarto != quarto) {
        quarto = momento / Quarto;
        deslocamento = qint64(QDateTime::fromMSecsSinceEpoch(momento).offsetFromUtc()) * 1000;
    }
    // The offset is added by hand and the sum formatted as UTC, which gives local time without
    // asking the zone again: at three hours behind, 15:00 UTC becomes 12:00.
    return QDateTime::fromMSecsSinceEpoch(momento + deslocamento, Qt::UTC).toString(formato);
}

// Callers pass 2 for a value not understood and 1 for a failure in the work itself.
int Falha_Final(QTextStream &erros, const QString &mensagem, int status)
{
    Escreve_Mensagem(erros, mensagem);
    erros.flush();
    return status;
}

// Only "s" or "sim", in either case and with spaces around, is a yes. An empty line, any other
// answer or the end of the input is a no.
bool Confirma(QTextStream &saida)
{
    saida << QStringLiteral("Restaurar? [s/N] ");
    // The question has no line end, so without the flush it could stay in the buffer while the
    // program waits for the answer.
    saida.flush();
    char linha[64] = {};
    if (!std::fgets(linha, sizeof linha, stdin))
        return false;
    const QString resposta = QString::fromLocal8Bit(linha).trimmed().toLower();
    return resposta == u"s" || resposta == u"sim";
}

} // namespace

// Takes a time counted back from agora, as "2h" (agora less 7,200,000 ms), or an ISO 8601 date
// with or without a time; anything else gives nullopt. A text without Z or an offset is local
// time.
std::optional<qint64> Interpreta_Momento(const QString &texto, qint64 agora)
{
    // Six digits at most keep the product far inside 64 bits, even for 999999d.
    static const QRegularExpression periodo(QStringLiteral("^([0-9]{1,6})(min|h|d)$"));
    if (const QRegularExpressionMatch achado = periodo.match(texto); achado.hasMatch()) {
        const qint64 quantos = achado.captured(1).toLongLong();
        const QString unidade = achado.captured(2);
        const qint64 minuto = 60 * 1000;
        const qint64 passo = unidade == u"min" ? minuto : unidade == u"h" ? 60 * minuto : 24 * 60 * minuto;
        return agora - quantos * passo;
    }
    // Qt reads "2027-01-03 22:10" as well; only ISO 8601's own forms are taken.
    static const QRegularExpression iso(
        QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}(T[0-9]{2}:[0-9]{2}(:[0-9]{2}(\\.[0-9]{1,3})?)?(Z|[+-][0-"
                       "9]{2}:?[0-9]{2})?)?$"));
    if (!iso.match(texto).hasMatch())
        return std::nullopt;
    const QDateTime momento = QDateTime::fromString(texto, Qt::ISODateWithMs);
    // The pattern checks only the shape: 2027-02-30 passes it and is refused here.
    if (!momento.isValid())
        return std::nullopt;
    return momento.toMSecsSinceEpoch();
}

// Builds the command that takes back what was written since inicio, or returns an empty string
// when no applied change since then replaced a slot that held something. A failed reading of the
// history is not reported; the answer rests on the changes seen up to it.
QString Linha_Para_Desfazer(qint64 inicio)
{
    bool mudou = false;
    qint64 anterior = 0;
    (void)Percorre_Historico([&](const Mudanca &m) {
        if (m.momento < inicio) {
            // The newest change before inicio, which the command must not take back as well.
            anterior = m.momento;
            return false;
        }
        mudou = mudou || (m.aplicada && !(m.antes.nome.isEmpty() && m.antes.telefone.isEmpty()));
        return true;
    });
    if (!mudou)
        return {};
    // Whole seconds are shorter to type, but would reach too far if an older change fell in the
    // same second. With inicio at 10,500 ms the second starts at 10,000: an older change at 9,800
    // allows the short form, one at 10,200 calls for inicio with its milliseconds.
    const qint64 segundo = inicio - inicio % 1000;
    const QString momento = Texto_Momento(anterior >= segundo ? inicio : segundo,
        anterior >= segundo ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                            : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return QStringLiteral("Para desfazer: varnelo --restaurar %1").arg(momento);
}

int Mostra_Historico(const QStringList &valores, QTextStream &saida, QTextStream &erros)
{
    int dias = 7;
    if (valores.size() > 1 && !valores[1].isEmpty()) {
        static const QRegularExpression numero(QStringLiteral("^[0-9]{1,5}$"));
        // Five digits always fit an int; "0" passes the pattern and is refused by the second test.
        if (!numero.match(valores[1]).hasMatch() || valores[1].toInt() < 1)
            return Falha_Final(erros,
                QStringLiteral("--historico leva um número de dias (1 ou mais), não «%1».")
                    .arg(Para_Terminal(valores[1])),
                2);
        dias = valores[1].toInt();
    }
    // Days are spans of 24 hours back from now, not calendar days. The product needs 64 bits: 25
    // days in milliseconds already exceed an int.
    const qint64 desde = QDateTime::currentMSecsSinceEpoch() - qint64(dias) * 24 * 3600 * 1000;
    qsizetype linhas = 0;
    // Lines are printed during the walk, so those written before a failure stay on the output.
    const Resultado falha = Percorre_Historico([&](const Mudanca &m) {
        if (m.momento < desde)
            return false;
        saida << Texto_Momento(m.momento) << u' ' << Nome_Origem(m.origem) << QStringLiteral(": ")
              << Texto_Vaga(m.letra, m.pagina, m.posicao) << QStringLiteral(": ")
              << Texto_Mudanca(m.antes, m.depois);
        if (!m.aplicada)
            saida << QStringLiteral(" (não gravada: o programa parou antes de gravar a página)");
        saida << u'\n';
        ++linhas;
        return true;
    });
    if (falha)
        return Falha_Final(erros, Mensagem_Terminal(*falha), 1);
    if (linhas == 0)
        saida << (dias == 1 ? QStringLiteral("Nenhuma mudança no último dia.")
                            : QStringLiteral("Nenhuma mudança nos últimos %1 dias.").arg(dias))
              << u'\n';
    saida.flush();
    return 0;
}

int Restaura_Historico(const QStringList &valores, QTextStream &saida, QTextStream &erros)
{
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    // With no value at all this is an empty string, which is not a moment and ends in status 2.
    const QString texto = valores.value(0);
    const std::optional<qint64> momento = Interpreta_Momento(texto, agora);
    if (!momento)
        return Falha_Final(erros,
            QStringLiteral("«%1» não é um momento: use uma data ou data e hora ISO 8601 "
                           "(2027-01-03, 2027-01-03T22:10:05) ou um tempo para trás (30min, 2h, 1d, 7d).")
                .arg(Para_Terminal(texto)),
            2);
    // Any second value that is not empty stands for a yes and skips the question.
    const bool sim = valores.size() > 1 && !valores[1].isEmpty();
    if (!Existe_Armazenamento())
        return Falha_Final(erros, QStringLiteral("Não há agenda para restaurar."), 1);
    Trava trava = Trava::Ocupada;
    if (const Resultado falha = Abre_Armazenamento(trava))
        return Falha_Final(erros, Mensagem_Terminal(*falha), 1);
    if (trava == Trava::Ocupada)
        return Falha_Final(erros,
            Mensagem_Agenda_Aberta() + QStringLiteral(" Feche a agenda e restaure de novo: nada mudou."), 1);

    // The walk goes on while changes are at or after the moment, so a change made exactly then is
    // undone too. For each page that differs, vagas then gives its entries now and at that moment.
    Vagas_Historico vagas;
    if (const Resultado falha
        = Percorre_Historico([&](const Mudanca &m) { return m.momento >= *momento; }, &vagas))
        return Falha_Final(erros, Mensagem_Terminal(*falha), 1);
    const QList<Vagas_Historico::Pagina_Mudada> paginas = vagas.Paginas_Diferentes();
    const QString quando = Texto_Momento(*momento);
    if (paginas.isEmpty()) {
        Escreve_Linhas(saida, QStringLiteral("Nada a restaurar: a agenda já está como em %1.").arg(quando));
        return 0;
    }
    int posicoes = 0;
    saida << QStringLiteral("Para voltar a agenda ao que era em %1:").arg(quando) << u'\n';
    for (const Vagas_Historico::Pagina_Mudada &pagina : paginas)
        for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
            const Entrada &de = pagina.agora[size_t(s)];
            const Entrada &para = pagina.entao[size_t(s)];
            if (de == para)
                continue;
            saida << QStringLiteral("  ") << Texto_Vaga(pagina.letra, pagina.pagina, s)
                  << QStringLiteral(": ") << Texto_Mudanca(de, para) << u'\n';
            ++posicoes;
        }
    saida << Conta(posicoes, QStringLiteral("posição muda."), QStringLiteral("posições mudam.")) << u'\n';
    if (!sim && !Confirma(saida)) {
        saida << QStringLiteral("Nada mudou.") << u'\n';
        saida.flush();
        return 1;
    }

    // Taken after the answer, however long it took, so that the undo line covers this restore and
    // not what came before.
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
    QList<Pagina_Nova> novas;
    for (const Vagas_Historico::Pagina_Mudada &pagina : paginas)
        novas.append({ pagina.letra, pagina.pagina, pagina.entao });
    // All the pages are checked before the first is written, which is why the message can say that
    // nothing changed.
    if (const Resultado falha = Confere_Paginas(novas))
        return Falha_Final(erros, Mensagem_Terminal(*falha) + QStringLiteral(" Nada mudou."), 1);
    if (const Resultado falha = Loja::Do_Programa().Grava_Paginas(novas, Origem::Restauracao)) {
        // A failure with pagina_gravada set came after the page was written: it is told as a
        // warning, and the restore still ends with its count and status 0.
        if (!falha->pagina_gravada)
            return Falha_Final(erros, Mensagem_Terminal(*falha), 1);
        Escreve_Mensagem(erros, Mensagem_Terminal(*falha));
    }
    saida << Conta(posicoes, QStringLiteral("posição restaurada."), QStringLiteral("posições restauradas."))
          << u'\n';
    if (const QString desfazer = Linha_Para_Desfazer(inicio); !desfazer.isEmpty())
        saida << desfazer << u'\n';
    saida.flush();
    return 0;
}
