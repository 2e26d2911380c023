/*
 * Turns the bytes of vCards into properties and text, and text back into folded lines.
 * Linhas_Logicas joins the physical lines that Linhas_Fisicas finds, and each joined line is in
 * the form Le_Propriedade splits. Texto_Propriedade must run before Desfaz_Escapes, because a
 * backslash may itself be encoded, as "=5C" in quoted-printable. On the way out Escapa comes
 * before Acrescenta_Dobrada, or the line breaks of the folds would be escaped too. The line
 * readers and Estrutura_Vcard keep state between calls, so a file has to pass through them in
 * order.
 */
#include "vcard_linhas.h"

#include "cp1252.h"

#include <QStringDecoder>
#include <algorithm>
#include <utility>

namespace
{

bool Branco(char c)
{
    return c == ' ' || c == '\t';
}

bool Iguais(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A property of a card has a handful of parameters, each with a value or two.
constexpr qsizetype Parametros_Lidos = 64;

// `nome` is compared exactly and so must be upper case, as Le_Propriedade stores names. A missing
// parameter and an empty first value give the same empty result.
QByteArray Primeiro_Valor(const Propriedade_Vcard &propriedade, QByteArrayView nome)
{
    for (const Parametro_Vcard &parametro : propriedade.parametros)
        if (parametro.nome == nome && !parametro.valores.isEmpty())
            return parametro.valores.first();
    return {};
}

bool E_Base64(const Propriedade_Vcard &propriedade)
{
    return Tem_Valor(propriedade, "ENCODING", "B") || Tem_Valor(propriedade, "ENCODING", "BASE64")
        || Tem_Valor(propriedade, "", "BASE64");
}

int Hexa(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Soft line breaks are joined before this; an "=" that starts no hex pair stays as it is.
QByteArray Decodifica_Quoted_Printable(QByteArrayView valor)
{
    // "=C3" becomes 12 * 16 + 3 = 195, one byte for three characters. The output is never longer
    // than the input, so the space reserved is enough.
    QByteArray bytes;
    bytes.reserve(valor.size());
    for (qsizetype i = 0; i < valor.size(); ++i) {
        if (valor[i] == '=' && i + 2 < valor.size()) {
            const int alto = Hexa(valor[i + 1]);
            const int baixo = Hexa(valor[i + 2]);
            if (alto >= 0 && baixo >= 0) {
                bytes.append(char(alto * 16 + baixo));
                i += 2;
                continue;
            }
        }
        bytes.append(valor[i]);
    }
    return bytes;
}

std::optional<QString> Utf8_Estrito(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of a state kept
    // for a next call.
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be QString, not auto: decode() converts only when its result becomes a string,
    // and hasError() means nothing before that.
    QString texto = decodificador.decode(bytes);
    if (decodificador.hasError())
        return std::nullopt;
    return texto;
}

// Whether a growing line already holds the ":" that ends its name and parameters, by the
// rule of Le_Propriedade (quotes count only in a parameter's value). Each byte is looked at
// once however often the line grows.
class Fim_Cabecalho
{
public:
    bool Achou(QByteArrayView linha)
    {
        // In TEL;X="a:b":1 the first ":" is inside quotes and is passed over; the second one ends
        // the header.
        for (; !achou && olhado < linha.size(); ++olhado) {
            const char c = linha[olhado];
            if (parte == Parte::Valor && c == '"')
                aspas = !aspas;
            else if (parte == Parte::Valor && aspas)
                continue;
            else if (c == ':')
                achou = true;
            else if (c == ';')
                parte = Parte::Parametro;
            else if (c == '=' && parte == Parte::Parametro)
                parte = Parte::Valor;
        }
        return achou;
    }

private:
    enum class Parte { Nome, Parametro, Valor };
    Parte parte = Parte::Nome;
    bool aspas = false;
    bool achou = false;
    // Bytes before this position are not looked at again, so until the ":" is found the line may
    // only grow. Proxima takes its "=" off only after Achou has said yes, when the position no
    // longer matters.
    qsizetype olhado = 0;
};

} // namespace

std::optional<Propriedade_Vcard> Le_Propriedade(QByteArrayView linha)
{
    const qsizetype n = linha.size();
    qsizetype i = 0;
    while (i < n && linha[i] != ';' && linha[i] != ':')
        ++i;
    if (i == n)
        return std::nullopt;
    Propriedade_Vcard propriedade;
    QByteArrayView nome = linha.first(i).trimmed();
    if (const qsizetype ponto = nome.lastIndexOf('.'); ponto >= 0)
        nome = nome.sliced(ponto + 1);
    propriedade.nome = nome.toByteArray().toUpper();

    // Each pass starts on a ";" and stops on the next ";", on the ":" or at the end of the line.
    // Parameters that are not kept are still walked through, since the ":" has to be found after
    // them.
    while (i < n && linha[i] == ';') {
        const qsizetype inicio = ++i;
        while (i < n && linha[i] != '=' && linha[i] != ';' && linha[i] != ':')
            ++i;
        // Past the first few, parameters and their values are passed over, not kept: a line of
        // megabytes of ";" or "," would otherwise become millions of lists.
        const bool guarda = propriedade.parametros.size() < Parametros_Lidos;
        const QByteArrayView nome_parametro = linha.sliced(inicio, i - inicio).trimmed();
        Parametro_Vcard parametro;
        if (i < n && linha[i] == '=') {
            if (guarda)
                parametro.nome = nome_parametro.toByteArray().toUpper();
            ++i;
            QByteArray valor;
            bool aspas = false;
            const auto acrescenta = [&] {
                if (guarda && parametro.valores.size() < Parametros_Lidos)
                    parametro.valores.append(valor.trimmed());
                valor.clear();
            };
            // Quotes shield ";" and ":" but not ",": TYPE="cell,voice" gives two values, cell and
            // voice. A quote left open runs to the end of the line, which then counts as having no
            // ":".
            for (; i < n; ++i) {
                const char c = linha[i];
                if (c == '"')
                    aspas = !aspas;
                else if (!aspas && (c == ';' || c == ':'))
                    break;
                else if (c == ',')
                    acrescenta();
                else if (guarda)
                    valor.append(c);
            }
            // The last value has no comma after it. This also gives "PREF=" one empty value, which
            // Parametro_Preferido accepts.
            acrescenta();
        } else if (guarda) {
            parametro.valores.append(nome_parametro.toByteArray());
        }
        if (guarda)
            propriedade.parametros.append(std::move(parametro));
    }
    if (i >= n || linha[i] != ':')
        return std::nullopt;
    propriedade.valor = linha.sliced(i + 1).toByteArray();
    return propriedade;
}

bool Tem_Valor(const Propriedade_Vcard &propriedade, QByteArrayView nome, QByteArrayView valor)
{
    for (const Parametro_Vcard &parametro : propriedade.parametros)
        if (parametro.nome == nome)
            for (const QByteArray &v : parametro.valores)
                if (Iguais(v, valor))
                    return true;
    return false;
}

bool E_Quoted_Printable(const Propriedade_Vcard &propriedade)
{
    return Tem_Valor(propriedade, "ENCODING", "QUOTED-PRINTABLE")
        || Tem_Valor(propriedade, "", "QUOTED-PRINTABLE");
}

// PREF=1 is the top of 4.0's 1 to 100 scale; a PREF of 2 or more only ranks a number among
// the others.
bool Parametro_Preferido(const Parametro_Vcard &parametro)
{
    // A bare ";PREF" does not come here: Le_Propriedade stores it as a value under an empty name,
    // which the other branch handles.
    if (parametro.nome == "PREF") {
        for (const QByteArray &v : parametro.valores)
            if (v.trimmed() == "1" || v.trimmed().isEmpty())
                return true;
    } else if (parametro.nome == "TYPE" || parametro.nome.isEmpty()) {
        for (const QByteArray &v : parametro.valores)
            if (Iguais(v, "PREF"))
                return true;
    }
    return false;
}

bool Preferido(const Propriedade_Vcard &propriedade)
{
    for (const Parametro_Vcard &parametro : propriedade.parametros)
        if (Parametro_Preferido(parametro))
            return true;
    return false;
}

bool Valor_E(const Propriedade_Vcard &propriedade, QByteArrayView valor)
{
    return Iguais(QByteArrayView(propriedade.valor).trimmed(), valor);
}

Texto_Valor Texto_Propriedade(const Propriedade_Vcard &propriedade)
{
    QByteArray bytes = propriedade.valor;
    // If a property claims both encodings, quoted-printable wins and base64 is not tried.
    if (E_Quoted_Printable(propriedade))
        bytes = Decodifica_Quoted_Printable(bytes);
    else if (E_Base64(propriedade))
        bytes = QByteArray::fromBase64(bytes);

    const QByteArray conjunto = Primeiro_Valor(propriedade, "CHARSET").toUpper();
    if (conjunto.isEmpty() || conjunto == "US-ASCII" || conjunto == "ASCII") {
        // Old phones wrote 2.1 cards in their own code page without saying so.
        if (std::optional<QString> texto = Utf8_Estrito(bytes))
            return { *texto, {} };
        return { Decodifica_1252(bytes), {} };
    }
    // A declared UTF-8 is taken at its word: malformed bytes become replacement characters, with
    // no second try as 1252.
    if (conjunto == "UTF-8" || conjunto == "UTF8")
        return { QString::fromUtf8(bytes), {} };
    if (conjunto == "ISO-8859-1" || conjunto == "ISO8859-1" || conjunto == "ISO_8859-1"
        || conjunto == "LATIN1" || conjunto == "ISO-LATIN-1")
        return { QString::fromLatin1(bytes), {} };
    if (conjunto == "WINDOWS-1252" || conjunto == "CP1252" || conjunto == "X-CP1252"
        || conjunto == "WIN-1252")
        return { Decodifica_1252(bytes), {} };
    return { {},
        QStringLiteral("conjunto de caracteres desconhecido (%1)").arg(QString::fromLatin1(conjunto)) };
}

bool Versao_21(const Propriedade_Vcard &versao)
{
    return QByteArrayView(versao.valor).trimmed().startsWith("2.");
}

QString Desfaz_Escapes(QStringView texto, bool versao_21)
{
    QString limpo;
    limpo.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        // Both characters of an escape are consumed together, so a doubled backslash followed by
        // "n" gives a backslash and an "n", not a line break. A lone backslash at the end is kept.
        if (c == u'\\' && i + 1 < texto.size()) {
            const QChar d = texto[i + 1];
            if (d == u'\\' || d == u';') {
                limpo.append(d);
                ++i;
                continue;
            }
            if (!versao_21) {
                if (d == u',' || d == u':') {
                    limpo.append(d);
                    ++i;
                    continue;
                }
                if (d == u'n' || d == u'N') {
                    limpo.append(u'\n');
                    ++i;
                    continue;
                }
            }
        }
        limpo.append(c);
    }
    return limpo;
}

QString Escapa(QStringView texto, bool versao_21)
{
    QString escapado;
    escapado.reserve(texto.size() + 8);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == u'\\' || c == u';' || (c == u',' && !versao_21)) {
            escapado.append(u'\\').append(c);
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is one line break and must give one \n, not two.
            if (c == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n')
                ++i;
            escapado.append(QLatin1String("\\n"));
        } else {
            escapado.append(c);
        }
    }
    return escapado;
}

void Acrescenta_Dobrada(QByteArray &saida, QByteArrayView linha)
{
    constexpr qsizetype Limite = 75;
    qsizetype inicio = 0;
    bool primeira = true;
    for (;;) {
        // The leading space takes one octet of a continuation. 160 ASCII bytes are cut into 75, 74
        // and 11, written as lines of 75, 75 and 12.
        const qsizetype cabe = primeira ? Limite : Limite - 1;
        if (!primeira)
            saida += ' ';
        if (linha.size() - inicio <= cabe) {
            saida += linha.sliced(inicio);
            saida += "\r\n";
            return;
        }
        // `corte` is the first byte of the next piece. While that is a UTF-8 continuation byte
        // (10xxxxxx), the cut moves back to the start of its character.
        qsizetype corte = inicio + cabe;
        while (corte > inicio && (static_cast<unsigned char>(linha[corte]) & 0xC0) == 0x80)
            --corte;
        // Only malformed text has so many continuation bytes in a row. Cutting at full width keeps
        // the loop moving; an empty piece would repeat forever.
        if (corte == inicio)
            corte = inicio + cabe;
        saida += linha.sliced(inicio, corte - inicio);
        saida += "\r\n";
        inicio = corte;
        primeira = false;
    }
}

void Linhas_Fisicas::Mede()
{
    const qsizetype n = bytes.size();
    // For "A\r\nB" this gives fim 1 and seguinte 3; for "A\rB", 1 and 2. Before the end, seguinte
    // is always past inicio, so Avanca makes progress.
    fim = inicio;
    while (fim < n && bytes[fim] != '\n' && bytes[fim] != '\r')
        ++fim;
    // The last line may have no line end: the next one then starts at the end of the bytes.
    seguinte = fim + 1 < n && bytes[fim] == '\r' && bytes[fim + 1] == '\n' ? fim + 2 : std::min(fim + 1, n);
}

bool Linhas_Logicas::Proxima(QByteArray &linha)
{
    if (fisicas.Acabou())
        return false;
    inicio = fisicas.Inicio();
    linha = fisicas.Atual().toByteArray();
    fim = fisicas.Seguinte();
    fisicas.Avanca();
    Fim_Cabecalho cabecalho;
    // Parsed at most once per logical line: a long value may have thousands of soft breaks, and
    // parsing the grown line at each would take quadratic time.
    std::optional<bool> quoted_printable; // known once the line holds its ":"
    const auto e_quoted_printable = [&] {
        // The header itself may be folded. Until its ":" arrives the answer is no, but it is not
        // stored, so the question is asked again.
        if (!quoted_printable && cabecalho.Achou(linha)) {
            const std::optional<Propriedade_Vcard> propriedade = Le_Propriedade(linha);
            quoted_printable = propriedade && E_Quoted_Printable(*propriedade);
        }
        return quoted_printable.value_or(false);
    };
    while (!fisicas.Acabou()) {
        const QByteArrayView seguinte = fisicas.Atual();
        // Some writers end a value with a stray "=": the card's end is never part of it.
        if (linha.endsWith('=') && e_quoted_printable() && !Iguais(seguinte.trimmed(), "END:VCARD")) {
            linha.chop(1);
            linha += seguinte;
        } else if (!seguinte.isEmpty() && Branco(seguinte[0])) {
            linha += seguinte.sliced(1);
        } else {
            break;
        }
        fim = fisicas.Seguinte();
        fisicas.Avanca();
    }
    return true;
}

Estrutura_Vcard::Passo Estrutura_Vcard::Le(const Propriedade_Vcard &propriedade)
{
    Passo passo;
    // The mark lasts for one property only: anything between the AGENT and the BEGIN:VCARD makes
    // that BEGIN start a new card.
    const bool aninhado = std::exchange(depois_de_agente, false);
    const bool vcard = Valor_E(propriedade, "VCARD");
    if (propriedade.nome == "BEGIN" && vcard) {
        if (profundidade > 0 && !aninhado) {
            // The same step then also sets `abre`: the old card has to be closed before the new
            // one is opened.
            passo.fecha_sem_fim = true;
            profundidade = 0;
        }
        // An agent's card takes the depth from 1 to 2, so `abre` stays false, its properties are
        // not `do_cartao`, and its END returns to 1 without `fecha`.
        passo.abre = profundidade == 0;
        ++profundidade;
        achou = true;
    } else if (propriedade.nome == "END" && vcard) {
        passo.fecha = profundidade == 1;
        // An END:VCARD outside any card changes nothing; a negative depth would make the next card
        // look nested.
        if (profundidade > 0)
            --profundidade;
    } else if (propriedade.nome == "AGENT" && QByteArrayView(propriedade.valor).trimmed().isEmpty()) {
        depois_de_agente = true;
    } else {
        passo.do_cartao = profundidade == 1;
    }
    return passo;
}
