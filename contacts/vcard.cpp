#include "vcard.h"

#include "cp1252.h"

#include <QSet>
#include <QStringDecoder>
#include <array>
#include <optional>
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

// The physical lines, one at a time: CR LF, LF and a lone CR each end one.
class Linhas_Fisicas
{
public:
    explicit Linhas_Fisicas(QByteArrayView bytes)
        : bytes(bytes)
    {
        Mede();
    }
    bool Acabou() const { return inicio >= bytes.size(); }
    QByteArrayView Atual() const { return bytes.sliced(inicio, fim - inicio); }
    void Avanca()
    {
        inicio = seguinte;
        Mede();
    }

private:
    void Mede()
    {
        const qsizetype n = bytes.size();
        fim = inicio;
        while (fim < n && bytes[fim] != '\n' && bytes[fim] != '\r')
            ++fim;
        seguinte = fim + 1 < n && bytes[fim] == '\r' && bytes[fim + 1] == '\n' ? fim + 2 : fim + 1;
    }

    QByteArrayView bytes;
    qsizetype inicio = 0;
    qsizetype fim = 0;
    qsizetype seguinte = 0;
};

struct Parametro {
    QByteArray nome; // upper case; empty for a bare 2.1 value ("TEL;CELL;PREF")
    QList<QByteArray> valores; // quotes removed, split at commas
};

struct Propriedade {
    QByteArray nome; // upper case, without its group ("item1.TEL" is TEL)
    QList<Parametro> parametros;
    QByteArray valor; // still encoded and escaped
};

// A property of a card has a handful of parameters, each with a value or two.
constexpr qsizetype Parametros_Lidos = 64;

// "[group.]name *(;param[=value *(,value)]) : value"; nothing when the line has no ":"
// outside the quotes of a parameter value.
std::optional<Propriedade> Le_Propriedade(QByteArrayView linha)
{
    const qsizetype n = linha.size();
    qsizetype i = 0;
    while (i < n && linha[i] != ';' && linha[i] != ':')
        ++i;
    if (i == n)
        return std::nullopt;
    Propriedade propriedade;
    QByteArrayView nome = linha.first(i).trimmed();
    if (const qsizetype ponto = nome.lastIndexOf('.'); ponto >= 0)
        nome = nome.sliced(ponto + 1);
    propriedade.nome = nome.toByteArray().toUpper();

    while (i < n && linha[i] == ';') {
        const qsizetype inicio = ++i;
        while (i < n && linha[i] != '=' && linha[i] != ';' && linha[i] != ':')
            ++i;
        // Past the first few, parameters and their values are passed over, not kept: a line of
        // megabytes of ";" or "," would otherwise become millions of lists.
        const bool guarda = propriedade.parametros.size() < Parametros_Lidos;
        const QByteArrayView nome_parametro = linha.sliced(inicio, i - inicio).trimmed();
        Parametro parametro;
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

// Whether a parameter `nome` (empty: a bare 2.1 value) holds `valor`.
bool Tem_Valor(const Propriedade &propriedade, QByteArrayView nome, QByteArrayView valor)
{
    for (const Parametro &parametro : propriedade.parametros)
        if (parametro.nome == nome)
            for (const QByteArray &v : parametro.valores)
                if (Iguais(v, valor))
                    return true;
    return false;
}

QByteArray Primeiro_Valor(const Propriedade &propriedade, QByteArrayView nome)
{
    for (const Parametro &parametro : propriedade.parametros)
        if (parametro.nome == nome && !parametro.valores.isEmpty())
            return parametro.valores.first();
    return {};
}

bool E_Quoted_Printable(const Propriedade &propriedade)
{
    return Tem_Valor(propriedade, "ENCODING", "QUOTED-PRINTABLE")
        || Tem_Valor(propriedade, "", "QUOTED-PRINTABLE");
}

bool E_Base64(const Propriedade &propriedade)
{
    return Tem_Valor(propriedade, "ENCODING", "B") || Tem_Valor(propriedade, "ENCODING", "BASE64")
        || Tem_Valor(propriedade, "", "BASE64");
}

// Marked preferred: a bare 2.1 PREF, TYPE=pref (3.0), or PREF=1 (4.0, where 1 is the top
// of the 1 to 100 scale and a PREF of 2 or more only ranks a number among the others).
bool Preferido(const Propriedade &propriedade)
{
    for (const Parametro &parametro : propriedade.parametros) {
        if (parametro.nome == "PREF") {
            for (const QByteArray &v : parametro.valores)
                if (v.trimmed() == "1" || v.trimmed().isEmpty())
                    return true;
        } else if (parametro.nome == "TYPE" || parametro.nome.isEmpty()) {
            for (const QByteArray &v : parametro.valores)
                if (Iguais(v, "PREF"))
                    return true;
        }
    }
    return false;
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
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = decodificador.decode(bytes);
    if (decodificador.hasError())
        return std::nullopt;
    return texto;
}

// A property's value as text, escapes still in it, or why it has none.
struct Texto_Valor {
    QString texto;
    QString problema; // not empty: a CHARSET we do not know, and which
};

Texto_Valor Texto_Propriedade(const Propriedade &propriedade)
{
    QByteArray bytes = propriedade.valor;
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

// 3.0 and 4.0: \\ \, \; \n \N (and \: that some writers add); 2.1 knows only \; and \\.
// Any other backslash stays as written.
QString Desfaz_Escapes(QStringView texto, bool versao_21)
{
    QString limpo;
    limpo.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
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

// Calls `faz` with each part of `texto` between the `separador`s no backslash escapes, until
// it returns false; no list of the parts is made, since a value may hold millions.
template <typename Faz> void Para_Cada_Parte(QStringView texto, QChar separador, Faz faz)
{
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == u'\\') {
            ++i;
        } else if (texto[i] == separador) {
            if (!faz(texto.sliced(inicio, i - inicio)))
                return;
            inicio = i + 1;
        }
    }
    faz(texto.sliced(inicio));
}

// N is family;given;additional;prefixes;suffixes; 3.0 and 4.0 list several values of a
// component with commas.
QString Nome_De_N(QStringView texto, bool versao_21)
{
    std::array<QStringView, 3> componentes; // family, given, additional
    qsizetype achados = 0;
    Para_Cada_Parte(texto, u';', [&](QStringView parte) {
        componentes[achados++] = parte;
        return achados < qsizetype(componentes.size());
    });
    QString nome;
    const auto junta = [&](QStringView valor) {
        const QString limpo = Apara_Valor(Desfaz_Escapes(valor, versao_21));
        if (!limpo.isEmpty()) {
            if (!nome.isEmpty())
                nome += u' ';
            nome += limpo;
        }
        return true;
    };
    for (const qsizetype indice : { 1, 2, 0 }) {
        if (indice >= achados)
            continue;
        if (versao_21)
            junta(componentes[indice]);
        else
            Para_Cada_Parte(componentes[indice], u',', junta);
    }
    return nome;
}

QString Telefone_De(const Propriedade &propriedade, QStringView texto, bool versao_21)
{
    QString telefone = Apara_Valor(Desfaz_Escapes(texto, versao_21));
    if (Tem_Valor(propriedade, "VALUE", "URI")
        && telefone.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        telefone = Apara_Valor(QStringView(telefone).sliced(4));
    return telefone;
}

// One card as its lines come. A phone is read as it comes, with the version given before it
// (VERSION comes right after BEGIN), so that a card of a million TEL lines holds a million
// phones, not a million properties.
class Cartao
{
public:
    void Acrescenta(Propriedade &&propriedade)
    {
        if (propriedade.nome == "VERSION")
            versao_21 = propriedade.valor.trimmed().startsWith("2.");
        else if (propriedade.nome == "FN" && !fn)
            fn = std::move(propriedade);
        else if (propriedade.nome == "N" && !n)
            n = std::move(propriedade);
        else if (propriedade.nome == "TEL")
            Acrescenta_Telefone(propriedade);
    }

    Contato_Lido Fecha(int numero)
    {
        Contato_Lido lido;
        lido.numero = numero;
        // The last charset problem met on the way to a name says why there is none.
        QString problema_nome;
        if (fn) {
            const Texto_Valor valor = Texto_Propriedade(*fn);
            if (valor.problema.isEmpty())
                lido.contato.nome = Apara_Valor(Desfaz_Escapes(valor.texto, versao_21));
            else
                problema_nome = valor.problema;
        }
        if (lido.contato.nome.isEmpty() && n) {
            const Texto_Valor valor = Texto_Propriedade(*n);
            if (valor.problema.isEmpty())
                lido.contato.nome = Nome_De_N(valor.texto, versao_21);
            else
                problema_nome = valor.problema;
        }
        if (lido.contato.nome.isEmpty()) {
            lido.problema = problema_nome.isEmpty() ? QStringLiteral("sem nome") : problema_nome;
        } else {
            lido.problema = problema_telefone;
            if (preferido > 0)
                telefones.move(preferido, 0);
            lido.telefones = std::move(telefones);
            lido.contato.telefone = Junta_Telefones(lido.telefones);
        }
        *this = Cartao();
        return lido;
    }

private:
    void Acrescenta_Telefone(const Propriedade &propriedade)
    {
        if (!problema_telefone.isEmpty())
            return;
        const Texto_Valor valor = Texto_Propriedade(propriedade);
        if (!valor.problema.isEmpty()) {
            problema_telefone = QStringLiteral("telefone em ") + valor.problema;
            return;
        }
        QString telefone = Telefone_De(propriedade, valor.texto, versao_21);
        if (telefone.isEmpty())
            return;
        const bool e_preferido = preferido < 0 && Preferido(propriedade);
        if (vistos.contains(telefone)) {
            if (e_preferido)
                preferido = telefones.indexOf(telefone);
            return;
        }
        if (e_preferido)
            preferido = telefones.size();
        vistos.insert(telefone);
        telefones.append(std::move(telefone));
    }

    bool versao_21 = false;
    std::optional<Propriedade> fn;
    std::optional<Propriedade> n;
    QStringList telefones; // in the file's order, each once
    QSet<QString> vistos;
    qsizetype preferido = -1; // in telefones: the first marked preferred
    QString problema_telefone;
};

// Whether a growing line already holds the ":" that ends its name and parameters, by the
// rule of Le_Propriedade (quotes count only in a parameter's value). Each byte is looked at
// once however often the line grows.
class Fim_Cabecalho
{
public:
    bool Achou(QByteArrayView linha)
    {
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
    qsizetype olhado = 0;
};

// Logical lines, one at a time: folded lines unfolded (a line break and the one space or tab
// after it removed), and the soft line breaks of a quoted-printable value joined. A soft
// break comes first: after "=" at the end of a line, a space that starts the next one is text.
class Linhas_Logicas
{
public:
    explicit Linhas_Logicas(QByteArrayView bytes)
        : fisicas(bytes)
    {
    }

    bool Proxima(QByteArray &linha)
    {
        if (fisicas.Acabou())
            return false;
        linha = fisicas.Atual().toByteArray();
        fisicas.Avanca();
        Fim_Cabecalho cabecalho;
        std::optional<bool> quoted_printable; // known once the line holds its ":"
        const auto e_quoted_printable = [&] {
            if (!quoted_printable && cabecalho.Achou(linha)) {
                const std::optional<Propriedade> propriedade = Le_Propriedade(linha);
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
            fisicas.Avanca();
        }
        return true;
    }

private:
    Linhas_Fisicas fisicas;
};

QString Escapa(QStringView texto)
{
    QString escapado;
    escapado.reserve(texto.size() + 8);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == u'\\' || c == u',' || c == u';') {
            escapado.append(u'\\').append(c);
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n')
                ++i;
            escapado.append(QLatin1String("\\n"));
        } else {
            escapado.append(c);
        }
    }
    return escapado;
}

// At most 75 octets a line, the leading space of a continuation included, and never
// inside a UTF-8 sequence.
void Acrescenta_Dobrada(QByteArray &saida, QByteArrayView linha)
{
    constexpr qsizetype Limite = 75;
    qsizetype inicio = 0;
    bool primeira = true;
    for (;;) {
        const qsizetype cabe = primeira ? Limite : Limite - 1;
        if (!primeira)
            saida += ' ';
        if (linha.size() - inicio <= cabe) {
            saida += linha.sliced(inicio);
            saida += "\r\n";
            return;
        }
        qsizetype corte = inicio + cabe;
        while (corte > inicio && (static_cast<unsigned char>(linha[corte]) & 0xC0) == 0x80)
            --corte;
        if (corte == inicio)
            corte = inicio + cabe;
        saida += linha.sliced(inicio, corte - inicio);
        saida += "\r\n";
        inicio = corte;
        primeira = false;
    }
}

} // namespace

Leitura_Contatos Le_Vcard(QByteArrayView bytes)
{
    Leitura_Contatos leitura;
    // Windows' Notepad and some address books save UTF-16; the rest of the reader is over bytes.
    QByteArray de_utf16;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decodificador(bytes[0] == '\xFF' ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
            QStringDecoder::Flag::Stateless);
        de_utf16 = QString(decodificador.decode(bytes.sliced(2))).toUtf8();
        bytes = de_utf16;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes = bytes.sliced(3);
    }
    bool achou = false;
    int profundidade = 0;
    bool depois_de_agente = false;
    Cartao cartao;
    bool demais = false;
    const auto fecha = [&](bool sem_fim) {
        if (leitura.contatos.size() == Contatos_Maximos) {
            demais = true;
            return;
        }
        leitura.contatos.append(cartao.Fecha(int(leitura.contatos.size()) + 1));
        leitura.contatos.last().sem_fim = sem_fim;
    };
    Linhas_Logicas logicas(bytes);
    for (QByteArray linha; !demais && logicas.Proxima(linha);) {
        std::optional<Propriedade> propriedade = Le_Propriedade(linha);
        if (!propriedade)
            continue;
        const bool aninhado = std::exchange(depois_de_agente, false);
        const bool vcard = Iguais(propriedade->valor.trimmed(), "VCARD");
        if (propriedade->nome == "BEGIN" && vcard) {
            // Only a 2.1 AGENT holds a whole card of its own, on the lines right after it: any
            // other BEGIN in a card means that card never ended, and a new one starts.
            if (profundidade > 0 && !aninhado) {
                fecha(true);
                profundidade = 0;
            }
            ++profundidade;
            achou = true;
            continue;
        }
        if (propriedade->nome == "END" && vcard) {
            if (profundidade == 1)
                fecha(false);
            if (profundidade > 0)
                --profundidade;
            continue;
        }
        if (propriedade->nome == "AGENT" && propriedade->valor.trimmed().isEmpty())
            depois_de_agente = true;
        else if (profundidade == 1)
            cartao.Acrescenta(std::move(*propriedade));
    }
    if (profundidade >= 1 && !demais)
        fecha(true);
    if (demais) {
        leitura.contatos.clear();
        leitura.erro = Texto_Contatos_Demais();
    } else if (!achou)
        leitura.erro = QStringLiteral("não há nele nenhum cartão vCard (BEGIN:VCARD)");
    return leitura;
}

QByteArray Formata_Vcard(const QList<Contato_Guardado> &contatos)
{
    QByteArray saida;
    for (const Contato_Guardado &guardado : contatos) {
        const QString &nome = guardado.contato.nome;
        const qsizetype espaco = nome.lastIndexOf(u' ');
        const QString familia = espaco > 0 ? nome.sliced(espaco + 1) : QString();
        const QString dados = espaco > 0 ? Apara_Valor(QStringView(nome).first(espaco)) : nome;

        saida += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        Acrescenta_Dobrada(saida, (QStringLiteral("FN:") + Escapa(nome)).toUtf8());
        Acrescenta_Dobrada(saida,
            (QStringLiteral("N:") + Escapa(familia) + u';' + Escapa(dados) + QStringLiteral(";;;")).toUtf8());
        // One TEL a number, as the import joined them, so that a phone reads each as its own;
        // a phone that would not join back the same (a number twice, odd spacing around " / ")
        // stays one TEL, so the file still brings it back exactly.
        const QString &inteiro = guardado.contato.telefone;
        QStringList telefones = Divide_Telefone(inteiro);
        if (Junta_Telefones(telefones) != inteiro || telefones.removeDuplicates() > 0)
            telefones = QStringList { inteiro };
        for (const QString &telefone : std::as_const(telefones))
            Acrescenta_Dobrada(saida, (QStringLiteral("TEL:") + Escapa(telefone)).toUtf8());
        saida += "END:VCARD\r\n";
    }
    return saida;
}
