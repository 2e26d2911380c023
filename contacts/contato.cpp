#include "contato.h"

#include "cp1252.h"
#include "falha.h"
#include "pagina.h"

#include <QSet>
#include <algorithm>

namespace
{

// A symbol with no byte in Windows-1252: a pictograph or any other of Unicode's symbols, an
// emoji's skin tone, or what only shapes or joins emoji (variation selectors, the zero-width
// joiner, the keycap's enclosing mark, the tags of a flag).
bool Simbolo_Sem_Lugar(char32_t c)
{
    if (Representavel_1252(c))
        return false;
    switch (QChar::category(c)) {
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        break;
    }
    return c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)
        || c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
}

// Each phone of the contact cleared as Limpa_Valor does, and joined again without those left
// empty or made the same as another. The readers give each phone once, trimmed and not empty:
// while cleaning changes none, the reader's own joined phone is the answer, with no copy.
QString Limpa_Telefones(const Contato_Lido &lido, Retirados &retirados)
{
    char32_t primeiro = 0;
    if (lido.telefones.isEmpty())
        return Limpa_Valor(lido.contato.telefone, retirados, primeiro);
    QStringList telefones;
    // A set beside the list: a card of many thousands of numbers is merged in linear time.
    QSet<QString> vistos;
    bool mudou = false;
    for (qsizetype i = 0; i < lido.telefones.size(); ++i) {
        const QString &telefone = lido.telefones[i];
        QString limpo = Limpa_Valor(telefone, retirados, primeiro);
        if (!mudou && limpo.size() == telefone.size())
            continue;
        if (!mudou) {
            mudou = true;
            telefones = lido.telefones.first(i);
            vistos = QSet<QString>(telefones.cbegin(), telefones.cend());
        }
        if (limpo.isEmpty() || vistos.contains(limpo))
            continue;
        vistos.insert(limpo);
        telefones << std::move(limpo);
    }
    return mudou ? Junta_Telefones(telefones) : lido.contato.telefone;
}

} // namespace

// The value without the C0 controls other than tab and line breaks (those refuse the contact)
// and without symbols the page cannot hold, trimmed again; the first character taken out, or 0.
QString Limpa_Valor(const QString &valor, Retirados &retirados, char32_t &primeiro)
{
    // Copied only from the first character taken out: a clean value of megabytes stays shared.
    QString limpo;
    bool mudou = false;
    primeiro = 0;
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const qsizetype inicio = i;
        char32_t c = valor[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < valor.size() && valor[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(valor[i].unicode(), valor[i + 1].unicode());
            ++i;
        }
        const bool controle = c < 0x20 && c != u'\t' && !E_Quebra_Linha(c);
        const bool simbolo = !controle && Simbolo_Sem_Lugar(c);
        if (!controle && !simbolo) {
            if (mudou)
                limpo.append(QStringView(valor).sliced(inicio, i + 1 - inicio));
            continue;
        }
        if (!mudou)
            limpo = valor.first(inicio);
        mudou = true;
        retirados.controles = retirados.controles || controle;
        retirados.simbolos = retirados.simbolos || simbolo;
        if (primeiro == 0)
            primeiro = c;
    }
    return mudou ? Apara_Valor(limpo) : valor;
}

QString Apara_Valor(QStringView texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    // Text of spaces only brings inicio up to fim, so the result is empty.
    while (inicio < fim && texto[inicio] == u' ')
        ++inicio;
    while (fim > inicio && texto[fim - 1] == u' ')
        --fim;
    return texto.sliced(inicio, fim - inicio).toString();
}

QString Apara_Valor(const QString &texto)
{
    if (!texto.startsWith(u' ') && !texto.endsWith(u' '))
        return texto;
    return Apara_Valor(QStringView(texto));
}

QString Junta_Telefones(const QStringList &telefones)
{
    return telefones.join(QLatin1String(" / "));
}

QStringList Divide_Telefone(const QString &telefone)
{
    QStringList partes;
    for (const QString &parte : telefone.split(QLatin1String(" / ")))
        if (const QString aparada = Apara_Valor(parte); !aparada.isEmpty())
            partes << aparada;
    return partes;
}

QString Texto_Contatos_Demais()
{
    return QStringLiteral("o arquivo tem mais de %1 contatos").arg(Texto_Numero(Contatos_Maximos));
}

Contato_Decidido Decide_Contato(const Contato_Lido &lido)
{
    Contato_Decidido decidido;
    decidido.contato.nome = Limpa_Valor(lido.contato.nome, decidido.retirados, decidido.primeiro_do_nome);
    decidido.contato.telefone = Limpa_Telefones(lido, decidido.retirados);
    return decidido;
}

std::optional<Lugar_Contato> Le_Lugar_Contato(QStringView letra, QStringView pagina, QStringView posicao)
{
    const QStringView l = letra.trimmed();
    if (l.size() != 1 || std::find(Letras.begin(), Letras.end(), l.front()) == Letras.end())
        return std::nullopt;
    bool ok_pagina = false, ok_posicao = false;
    const int p = pagina.trimmed().toInt(&ok_pagina);
    const int s = posicao.trimmed().toInt(&ok_posicao);
    if (!ok_pagina || !ok_posicao || p < 1 || p > Paginas_Por_Letra || s < 1 || s > Posicoes_Por_Pagina)
        return std::nullopt;
    return Lugar_Contato { l.front(), p, s };
}

QString Descreve_Retirados(const Retirados &retirados, const QString &nome, const QString &telefone)
{
    QStringList o_que;
    if (retirados.controles)
        o_que << QStringLiteral("os caracteres de controle");
    if (retirados.simbolos)
        o_que << QStringLiteral("os símbolos que a agenda não guarda");
    QString como = QStringLiteral("«%1»").arg(nome);
    if (!telefone.isEmpty())
        como += QStringLiteral(", telefone «%1»").arg(telefone);
    return QStringLiteral("importado sem %1, como %2").arg(o_que.join(QStringLiteral(" e ")), como);
}
