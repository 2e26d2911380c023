// Undo: each save of this window keeps what it changed, the last on top, for the session.
// Ctrl+Z (and the context menu's "Desfazer") takes the top one back, unless another writer has
// put something else in one of its slots since: that one is dropped with a message, and the
// one before it is next.

#include "frmvarnelo.h"
#include "historico.h"
#include "loja.h"
#include "plataforma.h"

#include <QDateTime>

namespace
{

// "Marta (333)", "Marta", "(333)".
QString Texto_Entrada(const Entrada &entrada)
{
    if (entrada.telefone.isEmpty())
        return entrada.nome;
    const QString fone = u'(' + entrada.telefone + u')';
    return entrada.nome.isEmpty() ? fone : entrada.nome + u' ' + fone;
}

// What the status line and a screen reader are told: what the slot went back to.
QString Texto_Desfeito(const QList<Mudanca> &mudancas)
{
    const Mudanca &m = mudancas.constFirst();
    const QString lugar = QStringLiteral("%1, página %2").arg(m.letra).arg(m.pagina);
    if (mudancas.size() > 1)
        return QStringLiteral("Desfeito: %1 posições de %2 voltaram ao que eram")
            .arg(mudancas.size())
            .arg(lugar);
    if (m.antes.nome.isEmpty() && m.antes.telefone.isEmpty())
        return QStringLiteral("Desfeito: a posição %1 de %2 voltou a ficar vazia")
            .arg(m.posicao + 1)
            .arg(lugar);
    return QStringLiteral("Desfeito: %1 voltou para %2").arg(Texto_Entrada(m.antes), lugar);
}

// A long name is cut in the list, which shows many at once.
QString Curto(QString texto)
{
    constexpr qsizetype Maximo = 60;
    if (texto.size() > Maximo)
        texto = texto.first(Maximo) + QStringLiteral("…");
    return texto;
}

QString Texto_Lista(const Entrada &entrada)
{
    return entrada == Entrada {} ? QStringLiteral("vazia") : Curto(Texto_Entrada(entrada));
}

} // namespace

void frmVarnelo::Guarda_Para_Desfazer()
{
    if (!Ultimas_Mudancas().isEmpty())
        Pilha_Desfazer.append(Ultimas_Mudancas());
}

bool frmVarnelo::Pode_Desfazer() const
{
    return !Pilha_Desfazer.isEmpty() && Painel_Aberto() < 0;
}

void frmVarnelo::Desfaz()
{
    if (Painel_Aberto() >= 0)
        return;
    if (Pilha_Desfazer.isEmpty()) {
        const QString texto = QStringLiteral("Nada a desfazer");
        lblCopyright->Define_Texto(Status_Ocupado(texto));
        Anuncia(texto);
        return;
    }
    const QList<Mudanca> mudancas = Pilha_Desfazer.takeLast();
    const QChar letra = mudancas.constFirst().letra;
    const int pagina = mudancas.constFirst().pagina;
    Entradas entradas;
    if (const Resultado falha = loja.Le_Pagina(letra, pagina, entradas))
        Encerra_Com_Falha(*falha);
    for (const Mudanca &m : mudancas)
        if (entradas[size_t(m.posicao)] != m.depois) {
            Plataforma::Atual().Mostra_Mensagem(this,
                QStringLiteral(
                    "Não foi possível desfazer: a posição %1 de %2, página %3, mudou depois que esta "
                    "janela a gravou (outro programa a gravou), e desfazer apagaria essa mudança.")
                    .arg(m.posicao + 1)
                    .arg(letra)
                    .arg(pagina),
                Plataforma::Icone::Erro);
            return;
        }
    for (const Mudanca &m : mudancas)
        entradas[size_t(m.posicao)] = m.antes;
    if (const Resultado falha = loja.Grava_Pagina(letra, pagina, entradas, Origem::Desfazer))
        Encerra_Com_Falha(*falha);
    Mostra_Letra(letra, pagina);
    const QString texto = Texto_Desfeito(mudancas);
    lblCopyright->Define_Texto(Status_Ocupado(texto));
    Anuncia(texto);
}

void frmVarnelo::Mostra_Historico()
{
    constexpr int Mostradas = 15;
    QStringList linhas;
    const Resultado falha = Percorre_Historico([&](const Mudanca &m) {
        linhas << QStringLiteral("%1 %2: %3, página %4, posição %5: %6 → %7%8")
                      .arg(QDateTime::fromMSecsSinceEpoch(m.momento).toString(QStringLiteral("dd/MM HH:mm")),
                          Nome_Origem(m.origem), QString(m.letra))
                      .arg(m.pagina)
                      .arg(m.posicao + 1)
                      .arg(Texto_Lista(m.antes), Texto_Lista(m.depois),
                          m.aplicada ? QString() : QStringLiteral(" (não gravada)"));
        return linhas.size() < Mostradas;
    });
    if (falha)
        Encerra_Com_Falha(*falha);
    const QString texto = linhas.isEmpty()
        ? QStringLiteral("Nenhuma mudança no histórico.")
        : QStringLiteral("Últimas mudanças (varnelo --historico lista todas):\r\n")
            + linhas.join(QStringLiteral("\r\n"));
    Plataforma::Atual().Mostra_Mensagem(this, texto, Plataforma::Icone::Informacao);
}
