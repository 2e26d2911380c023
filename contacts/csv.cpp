#include "csv.h"

#include "cp1252.h"
#include "letras.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace
{

// The bytes the records are read from, and how a field's bytes become text. A byte-order mark
// says the encoding; without one, UTF-8 when the bytes are valid UTF-8, and otherwise
// Windows-1252, which Excel and Outlook write on a Windows set to Portuguese. The separators,
// quotes and line breaks are the same bytes in both, so the records are found in the bytes and
// only each field is decoded: the file is never held as text beside its bytes. UTF-16 is
// turned into UTF-8 first.
struct Texto_Csv {
    QByteArray utf16_como_utf8; // holds the bytes for a UTF-16 file
    QByteArrayView bytes;
    bool utf8 = true;

    // A U+FEFF that starts a field is the field's: only the file's first one is a mark.
    mutable QStringDecoder decodificador_utf8 { QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom };

    QString Decodifica(QByteArrayView campo) const
    {
        return utf8 ? QString(decodificador_utf8.decode(campo)) : Decodifica_1252(campo);
    }
};

Texto_Csv Prepara_Texto(QByteArrayView bytes)
{
    Texto_Csv texto;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        texto.bytes = bytes.sliced(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes[0] == '\xFF' ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
            QStringDecoder::Flag::Stateless);
        texto.utf16_como_utf8 = QString(utf16.decode(bytes.sliced(2))).toUtf8();
        texto.bytes = texto.utf16_como_utf8;
    } else {
        texto.bytes = bytes;
        texto.utf8 = bytes.isValidUtf8();
    }
    return texto;
}

bool Quebra(char c)
{
    return c == '\r' || c == '\n';
}

// The separator of the header line (up to its first line break outside quotes): the most
// frequent of ",", ";" and tab outside quotes, "," when none is more frequent.
char Separador_Do_Cabecalho(QByteArrayView texto)
{
    qsizetype virgulas = 0;
    qsizetype pontos_e_virgulas = 0;
    qsizetype tabulacoes = 0;
    bool aspas = false;
    for (const char c : texto) {
        if (c == '"')
            aspas = !aspas;
        else if (aspas)
            continue;
        else if (Quebra(c))
            break;
        else if (c == ',')
            ++virgulas;
        else if (c == ';')
            ++pontos_e_virgulas;
        else if (c == '\t')
            ++tabulacoes;
    }
    if (pontos_e_virgulas > virgulas && pontos_e_virgulas >= tabulacoes)
        return ';';
    if (tabulacoes > virgulas && tabulacoes > pontos_e_virgulas)
        return '\t';
    return ',';
}

// The records of the text, one at a time (RFC 4180 with any of the three separators, and CR
// LF, LF or a lone CR between records), so that memory holds one record, not the file's.
class Registros_Csv
{
public:
    Registros_Csv(const Texto_Csv &texto, QByteArrayView bytes, char separador)
        : decodificador(texto)
        , texto(bytes)
        , separador(separador)
    {
    }

    // The next record's first `guardados` fields and the line it starts on; false at the end,
    // or when a quoted field never closes (Aspas_Abertas() then says where it opens).
    bool Proximo(QStringList &campos, int &inicio, qsizetype guardados)
    {
        campos.clear();
        campos_lidos = 0;
        em_branco = true;
        const qsizetype n = texto.size();
        if (i >= n || aspas_abertas != 0)
            return false;
        inicio = linha;
        for (;;) {
            const qsizetype comeco = i;
            QByteArray citado;
            bool entre_aspas = false;
            if (i < n && texto[i] == '"') {
                entre_aspas = true;
                const int abertura = linha;
                ++i;
                for (;;) {
                    if (i >= n) {
                        aspas_abertas = abertura;
                        return false;
                    }
                    const char c = texto[i];
                    if (c == '"') {
                        if (i + 1 < n && texto[i + 1] == '"') {
                            citado.append('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    const qsizetype antes = i;
                    if (Quebra(c))
                        Pula_Quebra();
                    else
                        ++i;
                    citado.append(texto.sliced(antes, i - antes));
                }
            }
            // Unquoted text, or what a careless writer left after a closing quote, as it stands.
            const qsizetype resto = i;
            while (i < n && texto[i] != separador && !Quebra(texto[i]))
                ++i;
            const QByteArrayView fora = texto.sliced(resto, i - resto);
            const auto espacos = [](QByteArrayView parte) {
                return std::all_of(parte.begin(), parte.end(), [](char c) { return c == ' '; });
            };
            em_branco = em_branco && espacos(citado) && espacos(fora);
            ++campos_lidos;
            if (campos.size() < guardados) {
                if (!entre_aspas) {
                    campos.append(decodificador.Decodifica(texto.sliced(comeco, i - comeco)));
                } else {
                    citado.append(fora);
                    campos.append(decodificador.Decodifica(citado));
                }
            }
            if (i < n && texto[i] == separador) {
                ++i;
                continue;
            }
            break;
        }
        if (i < n)
            Pula_Quebra();
        return true;
    }

    int Aspas_Abertas() const { return aspas_abertas; }
    // Whether every field of the last record, kept or not, is empty or spaces.
    bool Em_Branco() const { return em_branco; }
    // The fields of the last record, kept or not.
    qsizetype Campos_Lidos() const { return campos_lidos; }

private:
    // CR LF, LF or a lone CR at i: skips it and counts the line.
    void Pula_Quebra()
    {
        if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n')
            ++i;
        ++i;
        ++linha;
    }

    const Texto_Csv &decodificador;
    QByteArrayView texto;
    char separador;
    qsizetype i = 0;
    int linha = 1;
    int aspas_abertas = 0;
    qsizetype campos_lidos = 0;
    bool em_branco = true;
};

// Columns past these are not read: Outlook writes 92 and Google about as many.
constexpr qsizetype Colunas_Lidas = 10000;

// What a spreadsheet takes for the start of a formula.
bool Comeca_Formula(QChar c)
{
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

bool E_Telefone(QStringView texto)
{
    bool digito = false;
    for (const QChar c : texto) {
        if (c >= u'0' && c <= u'9')
            digito = true;
        else if (!QStringView(u" +-()./").contains(c))
            return false;
    }
    return digito;
}

// Whether the cell, less any apostrophes it starts with, starts a formula. Marking such cells
// with one more apostrophe, and taking one off on reading, brings every cell back as it was.
bool Marcavel(QStringView texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == u'\'')
        ++i;
    return i < texto.size() && Comeca_Formula(texto[i]);
}

QString Neutraliza(const QString &texto)
{
    if (Marcavel(texto) && !E_Telefone(texto))
        return u'\'' + texto;
    return texto;
}

QString Desfaz_Marca(QString texto)
{
    if (texto.startsWith(u'\'') && Marcavel(QStringView(texto).sliced(1)))
        texto.remove(0, 1);
    return texto;
}

// The field as RFC 4180 writes it: quoted, its quotes doubled, when it holds a comma, a
// quote or a line break.
QString Cita_Campo(const QString &texto)
{
    if (!texto.contains(u',') && !texto.contains(u'"') && !texto.contains(u'\r') && !texto.contains(u'\n'))
        return texto;
    QString citado = texto;
    citado.replace(u'"', QLatin1String("\"\""));
    return u'"' + citado + u'"';
}

// A column's name as compared: spaces simplified, case folded, accents taken off.
QString Normaliza(const QString &nome)
{
    return Sem_Acentos(nome.simplified().toCaseFolded());
}

enum class Papel { Outro, Completo, Primeiro, Meio, Ultimo, Organizacao, Telefone, Rotulo };

bool Um_De(QStringView nome, std::initializer_list<const char *> nomes)
{
    return std::any_of(
        nomes.begin(), nomes.end(), [&](const char *n) { return nome.compare(QLatin1String(n)) == 0; });
}

// What a column holds, from its normalised name. Phone columns are found by their words, so
// that Outlook's "Business Phone 2" and Google's "Phone 3 - Value" count and "Phonetic
// First Name" does not; a column that names a phone's type or label is that label.
Papel Papel_Da_Coluna(const QString &nome)
{
    if (Um_De(nome,
            { "name", "full name", "display name", "formatted name", "nome", "nome completo",
                "nome de exibicao", "nome para exibicao", "nome a exibir" }))
        return Papel::Completo;
    if (Um_De(nome, { "first name", "given name", "primeiro nome", "nome proprio" }))
        return Papel::Primeiro;
    if (Um_De(nome, { "middle name", "additional name", "segundo nome", "nome do meio" }))
        return Papel::Meio;
    if (Um_De(nome, { "last name", "family name", "surname", "sobrenome", "ultimo nome" }))
        return Papel::Ultimo;
    if (Um_De(nome,
            { "company", "organization", "organisation", "organization name", "organization 1 - name",
                "empresa", "organizacao", "nome da empresa", "nome da organizacao" }))
        return Papel::Organizacao;
    // Words are the runs of letters, looked at in place: a name may have millions of them.
    bool telefone = false;
    bool rotulo = false;
    for (qsizetype i = 0; i < nome.size();) {
        if (!nome[i].isLetter()) {
            ++i;
            continue;
        }
        const qsizetype inicio = i;
        while (i < nome.size() && nome[i].isLetter())
            ++i;
        const QStringView palavra = QStringView(nome).sliced(inicio, i - inicio);
        telefone = telefone
            || Um_De(palavra,
                { "phone", "telephone", "tel", "mobile", "cell", "cellular", "fax", "pager", "telefone",
                    "fone", "celular", "telemovel" });
        rotulo = rotulo || Um_De(palavra, { "type", "label", "tipo", "rotulo", "etiqueta" });
    }
    if (telefone)
        return rotulo ? Papel::Rotulo : Papel::Telefone;
    return Papel::Outro;
}

// A phone column, with the column that labels it ("Phone 1 - Type" for "Phone 1 - Value")
// and whether it is the preferred phone (Outlook's "Primary Phone").
struct Coluna_Telefone {
    qsizetype indice = 0;
    qsizetype rotulo = -1;
    bool principal = false;
    bool fax = false; // a fax or a pager: after the numbers a person answers
};

struct Colunas {
    QList<qsizetype> completos, primeiros, meios, ultimos, organizacoes;
    QList<Coluna_Telefone> telefones;
    // Our own export's slot: Letra, Página and Posição, all three or none.
    qsizetype letra = -1, pagina = -1, posicao = -1;
    bool Tem_Lugar() const { return letra >= 0 && pagina >= 0 && posicao >= 0; }
    // How many of a row's fields the contact needs: the rest are not kept.
    qsizetype Usadas() const
    {
        qsizetype usadas = 0;
        for (const QList<qsizetype> *grupo : { &completos, &primeiros, &meios, &ultimos, &organizacoes })
            for (const qsizetype c : *grupo)
                usadas = std::max(usadas, c + 1);
        for (const Coluna_Telefone &telefone : telefones)
            usadas = std::max({ usadas, telefone.indice + 1, telefone.rotulo + 1 });
        if (Tem_Lugar())
            usadas = std::max({ usadas, letra + 1, pagina + 1, posicao + 1 });
        return usadas;
    }
    bool Tem_Nome() const
    {
        return !completos.isEmpty() || !primeiros.isEmpty() || !meios.isEmpty() || !ultimos.isEmpty()
            || !organizacoes.isEmpty();
    }
};

// What comes before " - " in a column's name: "phone 1" for "phone 1 - value".
QStringView Prefixo(const QString &nome)
{
    const qsizetype traco = nome.indexOf(QLatin1String(" - "));
    return traco < 0 ? QStringView() : QStringView(nome).first(traco);
}

Colunas Le_Cabecalho(const QStringList &cabecalho)
{
    QStringList nomes;
    for (const QString &campo : cabecalho)
        nomes.append(Normaliza(Desfaz_Marca(campo)));
    QList<Papel> papeis;
    for (const QString &nome : nomes)
        papeis.append(Papel_Da_Coluna(nome));
    // In Portuguese Outlook and Thunderbird, "Nome" beside "Sobrenome" is the first name.
    const bool partes = papeis.contains(Papel::Meio) || papeis.contains(Papel::Ultimo);
    QHash<QStringView, qsizetype> rotulos;
    for (qsizetype c = 0; c < nomes.size(); ++c)
        if (papeis[c] == Papel::Rotulo && !Prefixo(nomes[c]).isEmpty())
            rotulos.insert(Prefixo(nomes[c]), c);

    Colunas colunas;
    for (qsizetype c = 0; c < nomes.size(); ++c) {
        for (auto [nome, coluna] : { std::pair("letra", &colunas.letra), std::pair("pagina", &colunas.pagina),
                 std::pair("posicao", &colunas.posicao) })
            if (*coluna < 0 && nomes[c] == QLatin1String(nome))
                *coluna = c;
        switch (papeis[c]) {
        case Papel::Completo:
            (partes && nomes[c] == QLatin1String("nome") ? colunas.primeiros : colunas.completos).append(c);
            break;
        case Papel::Primeiro:
            colunas.primeiros.append(c);
            break;
        case Papel::Meio:
            colunas.meios.append(c);
            break;
        case Papel::Ultimo:
            colunas.ultimos.append(c);
            break;
        case Papel::Organizacao:
            colunas.organizacoes.append(c);
            break;
        case Papel::Telefone: {
            Coluna_Telefone telefone;
            telefone.indice = c;
            telefone.principal = Um_De(nomes[c], { "primary phone", "telefone principal" });
            telefone.fax
                = nomes[c].contains(QLatin1String("fax")) || nomes[c].contains(QLatin1String("pager"));
            if (const QStringView prefixo = Prefixo(nomes[c]); !prefixo.isEmpty())
                telefone.rotulo = rotulos.value(prefixo, -1);
            colunas.telefones.append(telefone);
            break;
        }
        case Papel::Rotulo:
        case Papel::Outro:
            break;
        }
    }
    return colunas;
}

// The columns a header that names no contact holds, for the message: the first ten, each
// cut short, so that a hostile header does not become a page of text.
QString Lista_Colunas(const QStringList &cabecalho, qsizetype colunas)
{
    constexpr qsizetype Colunas_Mostradas = 10;
    constexpr qsizetype Tamanho_Mostrado = 40;
    QStringList mostradas;
    for (qsizetype c = 0; c < cabecalho.size() && c < Colunas_Mostradas; ++c) {
        const QString nome = Apara_Valor(cabecalho[c]);
        mostradas.append(
            u'"' + (nome.size() > Tamanho_Mostrado ? nome.first(Tamanho_Mostrado) + u'…' : nome) + u'"');
    }
    if (colunas > Colunas_Mostradas)
        mostradas.append(QStringLiteral("e mais %1").arg(colunas - Colunas_Mostradas));
    return mostradas.join(QLatin1String(", "));
}

QString Campo(const QStringList &campos, qsizetype indice)
{
    return indice < campos.size() ? Apara_Valor(Desfaz_Marca(campos[indice])) : QString();
}

// The columns of each kind are in the header's order, and a short row stops the look at its
// last field: a row of a few bytes under a header of thousands of columns costs a few steps.
QString Primeiro_Preenchido(const QStringList &campos, const QList<qsizetype> &indices)
{
    for (qsizetype k = 0; k < indices.size() && indices[k] < campos.size(); ++k)
        if (QString valor = Campo(campos, indices[k]); !valor.isEmpty())
            return valor;
    return {};
}

QString Nome_Da_Linha(const QStringList &campos, const Colunas &colunas)
{
    if (QString completo = Primeiro_Preenchido(campos, colunas.completos); !completo.isEmpty())
        return completo;
    QStringList partes;
    for (const QList<qsizetype> *grupo : { &colunas.primeiros, &colunas.meios, &colunas.ultimos })
        for (qsizetype k = 0; k < grupo->size() && (*grupo)[k] < campos.size(); ++k)
            if (QString parte = Campo(campos, (*grupo)[k]); !parte.isEmpty())
                partes.append(std::move(parte));
    if (!partes.isEmpty())
        return partes.join(u' ');
    return Primeiro_Preenchido(campos, colunas.organizacoes);
}

// Every phone of the row: the preferred ones first (Outlook's primary phone, or a Google
// phone whose label starts with "*"), then the others in the order of their columns, faxes
// and pagers last, each cell split at Google's " ::: ", none empty and none twice.
QStringList Telefones_Da_Linha(const QStringList &campos, const Colunas &colunas)
{
    QList<QString> preferidos;
    QList<QString> outros;
    QList<QString> faxes;
    for (qsizetype k = 0; k < colunas.telefones.size() && colunas.telefones[k].indice < campos.size(); ++k) {
        const Coluna_Telefone &coluna = colunas.telefones[k];
        const QString celula = Campo(campos, coluna.indice);
        if (celula.isEmpty())
            continue;
        const bool preferido
            = coluna.principal || (coluna.rotulo >= 0 && Campo(campos, coluna.rotulo).startsWith(u'*'));
        (preferido ? preferidos : coluna.fax ? faxes : outros).append(celula);
    }
    QStringList telefones;
    QSet<QString> vistos;
    for (const QList<QString> *lista : { &preferidos, &outros, &faxes })
        for (const QString &celula : *lista)
            for (const QStringView parte : QStringView(celula).split(u":::")) {
                QString telefone = Apara_Valor(parte);
                if (!telefone.isEmpty() && !vistos.contains(telefone)) {
                    vistos.insert(telefone);
                    telefones.append(std::move(telefone));
                }
            }
    return telefones;
}

// The records of the text as contacts.
Leitura_Contatos Le_Texto_Csv(const Texto_Csv &texto)
{
    Leitura_Contatos leitura;

    // The header is the first line with text; blank lines before it are skipped like any other.
    const QByteArrayView bytes = texto.bytes;
    qsizetype inicio = 0;
    while (inicio < bytes.size() && (Quebra(bytes[inicio]) || bytes[inicio] == ' '))
        ++inicio;
    Registros_Csv registros(texto, bytes, Separador_Do_Cabecalho(bytes.sliced(inicio)));
    QStringList cabecalho;
    int linha = 0;
    bool tem_cabecalho = false;
    while (!tem_cabecalho && registros.Proximo(cabecalho, linha, Colunas_Lidas))
        tem_cabecalho = !registros.Em_Branco();
    if (registros.Aspas_Abertas() == 0 && !tem_cabecalho) {
        leitura.erro = QStringLiteral("o arquivo não tem linha de cabeçalho");
        return leitura;
    }
    const Colunas colunas = Le_Cabecalho(cabecalho);
    if (tem_cabecalho && !colunas.Tem_Nome()) {
        leitura.erro = QStringLiteral("a primeira linha não tem uma coluna de nome (tem %1); "
                                      "exporte os contatos do outro programa como vCard (.vcf)")
                           .arg(Lista_Colunas(cabecalho, registros.Campos_Lidos()));
        return leitura;
    }

    QStringList campos;
    const qsizetype usadas = colunas.Usadas();
    while (registros.Proximo(campos, linha, usadas)) {
        if (registros.Em_Branco())
            continue;
        if (leitura.contatos.size() == Contatos_Maximos) {
            leitura.contatos.clear();
            leitura.erro = Texto_Contatos_Demais();
            return leitura;
        }
        Contato_Lido lido;
        lido.numero = linha;
        lido.contato.nome = Nome_Da_Linha(campos, colunas);
        lido.telefones = Telefones_Da_Linha(campos, colunas);
        lido.contato.telefone = Junta_Telefones(lido.telefones);
        if (colunas.Tem_Lugar())
            lido.lugar = Le_Lugar_Contato(
                Campo(campos, colunas.letra), Campo(campos, colunas.pagina), Campo(campos, colunas.posicao));
        if (lido.contato.nome.isEmpty())
            lido.problema = QStringLiteral("sem nome");
        leitura.contatos.append(std::move(lido));
    }
    if (const int abertura = registros.Aspas_Abertas(); abertura != 0) {
        leitura.contatos.clear();
        leitura.erro = QStringLiteral("as aspas abertas na linha %1 não se fecham").arg(abertura);
    }
    return leitura;
}

} // namespace

Leitura_Contatos Le_Csv(QByteArrayView bytes)
{
    return Le_Texto_Csv(Prepara_Texto(bytes));
}

Leitura_Contatos Le_Csv(QByteArray &&bytes)
{
    Texto_Csv texto = Prepara_Texto(bytes);
    // A UTF-16 file is read from its UTF-8 copy; the bytes it came as can go.
    if (!texto.utf16_como_utf8.isNull())
        bytes = QByteArray();
    return Le_Texto_Csv(texto);
}

QByteArray Formata_Csv(const QList<Contato_Guardado> &contatos)
{
    QString texto = QStringLiteral("Nome,Telefone,Letra,Página,Posição\r\n");
    const auto campo = [](const QString &valor) { return Cita_Campo(Neutraliza(valor)); };
    for (const Contato_Guardado &guardado : contatos) {
        texto += campo(guardado.contato.nome) + u',' + campo(guardado.contato.telefone) + u','
            + campo(QString(guardado.letra)) + u',' + QString::number(guardado.pagina) + u','
            + QString::number(guardado.posicao) + QStringLiteral("\r\n");
    }
    // The mark tells spreadsheets the text is UTF-8; without it they take the accents for their own code
    // page.
    return QByteArray("\xEF\xBB\xBF") + texto.toUtf8();
}
