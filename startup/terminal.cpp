/*
 * Turns text from outside into something a terminal shows literally, and writes the commands'
 * output through a device that remembers why a write first failed. Para_Terminal does the
 * escaping; shortened names, store paths and the names in failure messages pass through it.
 * Escreve_Linhas and Escreve_Mensagem escape nothing, so they need text already escaped.
 */
#include "terminal.h"

#include "historico.h"
#include "letras.h"
#include "nome_arquivo.h"
#include "pastas.h"

#include <QDir>
#include <QTextStream>
#include <cerrno>

namespace
{

QString Hexadecimal(uint valor, int digitos)
{
    return QString::number(valor, 16).toUpper().rightJustified(digitos, u'0');
}

// The marks and overrides that reorder what follows them: a name could turn the rest of its
// line around and make it read as something else.
bool E_Controle_Direcao(char16_t u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

Saida_Padrao::Saida_Padrao(std::FILE *arquivo)
    : arquivo(arquivo)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 Saida_Padrao::writeData(const char *dados, qint64 tamanho)
{
    // Cleared so that a number left by an earlier call is not taken for this failure's; one that
    // sets none is kept as EIO.
    errno = 0;
    const bool escrito = std::fwrite(dados, 1, size_t(tamanho), arquivo) == size_t(tamanho);
    // Flushed at each write, so that a full disk fails here and not later, out of stdio's buffer.
    if (escrito && std::fflush(arquivo) == 0)
        return tamanho;
    if (primeiro_erro == 0)
        primeiro_erro = errno != 0 ? errno : EIO;
    return -1;
}

QString Resume_Para_Terminal(QStringView texto)
{
    constexpr qsizetype mostrados = 80;
    if (texto.size() <= 256)
        return Para_Terminal(texto);
    // When the 80th unit opens a surrogate pair the cut moves to 79, since half a pair would print
    // as an escape.
    qsizetype fim = mostrados;
    if (texto[fim - 1].isHighSurrogate())
        --fim;
    return Para_Terminal(texto.first(fim))
        + QStringLiteral("… (%1 caracteres)").arg(Texto_Numero(texto.size()));
}

QString Para_Terminal(QStringView texto)
{
    QString escrito;
    escrito.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            escrito.append(texto.sliced(i, 2));
            ++i;
            continue;
        }
        int byte = Byte_Escapado(c);
        // A control stands for its own value: 0x1B gives \x1B. Tab, CR and LF get a byte here too,
        // so their branches must come before the one for byte >= 0.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            byte = u;
        if (u == u'\t')
            escrito.append(u"\\t");
        else if (u == u'\r')
            escrito.append(u"\\r");
        else if (u == u'\n')
            escrito.append(u"\\n");
        else if (byte >= 0)
            escrito.append(u"\\x").append(Hexadecimal(uint(byte), 2));
        else if (u == 0x2028 || u == 0x2029 || c.isSurrogate() || E_Controle_Direcao(u))
            escrito.append(u"\\u").append(Hexadecimal(u, 4));
        else
            escrito.append(c);
    }
    return escrito;
}

void Escreve_Linhas(QTextStream &saida, QString texto)
{
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    saida << texto << '\n';
    saida.flush();
}

void Escreve_Mensagem(QTextStream &erros, const QString &texto, Leitor leitor)
{
    Escreve_Linhas(erros, leitor == Leitor::Terminal ? QStringLiteral("varnelo: ") + texto : texto);
}

QString Caminho_Terminal(const QString &relativo)
{
    return Para_Terminal(QDir::toNativeSeparators(Caminho_Completo(relativo)));
}

QString Mensagem_Terminal(Falha falha)
{
    // Every path the message names, the failure's and those of its reason, the same way.
    const auto nomeia = [](const QString &caminho) {
        if ((caminho.startsWith(Pasta_Dados_Relativa()) || caminho == Caminho_Historico_Relativo())
            && !Pasta_Agenda().isEmpty())
            return Caminho_Terminal(caminho);
        return Para_Terminal(caminho);
    };
    // A CR LF inside a name is already escaped by nomeia, so only the message's own line ends
    // change here.
    return falha.Mensagem(nomeia).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
