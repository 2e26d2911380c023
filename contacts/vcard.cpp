/*
 * Turns vCard bytes into contacts and contacts back into vCard bytes. Reading is one pass: the
 * bytes are brought to a form without a byte-order mark, cut into logical lines and parsed into
 * properties, and Estrutura_Vcard tells for each whether it closes a card or belongs to one. A
 * single Cartao gathers the open card's properties and is emptied each time it yields a contact.
 * Writing splits a stored phone into TEL lines only where joining them again gives the same text.
 */
#include "vcard.h"

#include "vcard_linhas.h"

#include <QSet>
#include <QStringDecoder>
#include <array>
#include <optional>
#include <utility>

namespace
{

// Calls `faz` with each part of `texto` between the `separador`s no backslash escapes, until
// it returns false; no list of the parts is made, since a value may hold millions.
template <typename Faz> void Para_Cada_Parte(QStringView texto, QChar separador, Faz faz)
{
    // The character after a backslash is skipped unseen, so `a\;b;c` gives `a\;b` and `c`. The
    // parts keep their backslashes, and the caller undoes them.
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
    // The last part has no separator after it; an empty text still gives one empty part.
    faz(texto.sliced(inicio));
}

// N is family;given;additional;prefixes;suffixes; 3.0 and 4.0 list several values of a
// component with commas.
QString Nome_De_N(QStringView texto, bool versao_21)
{
    std::array<QStringView, 3> componentes; // family, given, additional
    qsizetype achados = 0;
    Para_Cada_Parte(texto, u';', [&](QStringView parte) {
        // Returning false at the third part keeps `achados` inside the array; prefixes and
        // suffixes are not read.
        componentes[achados++] = parte;
        return achados < qsizetype(componentes.size());
    });
    QString nome;
    const auto junta = [&](QStringView valor) {
        // Escapes are undone only after the splitting, or an escaped comma or semicolon would
        // divide a name.
        const QString limpo = Apara_Valor(Desfaz_Escapes(valor, versao_21));
        if (!limpo.isEmpty()) {
            if (!nome.isEmpty())
                nome += u' ';
            nome += limpo;
        }
        return true;
    };
    // Given, additional, then family: `Silva;Ana;Maria,Clara` becomes "Ana Maria Clara Silva". In
    // 2.1 a comma is plain text, so the component is taken whole.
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

// One card as its lines come. A phone is read as it comes, with the version given before it
// (VERSION comes right after BEGIN), so that a card of a million TEL lines holds a million
// phones, not a million properties.
class Cartao
{
public:
    // The first FN and the first N win. They are kept undecoded until Fecha, which uses the
    // version known by then, while a TEL uses the one known when it arrives.
    void Acrescenta(Propriedade_Vcard &&propriedade)
    {
        if (propriedade.nome == "VERSION")
            versao_21 = Versao_21(propriedade);
        else if (propriedade.nome == "FN" && !fn)
            fn = std::move(propriedade);
        else if (propriedade.nome == "N" && !n)
            n = std::move(propriedade);
        else if (propriedade.nome == "TEL")
            Acrescenta_Telefone(propriedade);
        else if (propriedade.nome == "X-VARNELO-POSICAO" && !lugar) {
            // Our own export's slot: letter, page and position.
            const Texto_Valor valor = Texto_Propriedade(propriedade);
            const QList<QStringView> partes = QStringView(valor.texto).split(u';');
            if (valor.problema.isEmpty() && partes.size() == 3)
                lugar = Le_Lugar_Contato(partes[0], partes[1], partes[2]);
        }
    }

    // Builds the contact from FN, or from N when FN is absent, empty or undecodable, then resets
    // the card so that nothing leaks into the next one.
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
        // A missing name outranks a phone problem. If N supplies the name, a charset problem in FN
        // is forgotten.
        if (lido.contato.nome.isEmpty())
            lido.problema = problema_nome.isEmpty() ? QStringLiteral("sem nome") : problema_nome;
        else
            lido.problema = problema_telefone;
        // 0 is already in front and -1 means none was marked. With phones a, b, c and `preferido`
        // 2 the order becomes c, a, b.
        if (preferido > 0)
            telefones.move(preferido, 0);
        lido.telefones = std::move(telefones);
        lido.contato.telefone = Junta_Telefones(lido.telefones);
        lido.lugar = lugar;
        *this = Cartao();
        return lido;
    }

private:
    void Acrescenta_Telefone(const Propriedade_Vcard &propriedade)
    {
        // After the first undecodable phone the later ones are ignored; those already read stay.
        if (!problema_telefone.isEmpty())
            return;
        const Texto_Valor valor = Texto_Propriedade(propriedade);
        if (!valor.problema.isEmpty()) {
            problema_telefone = QStringLiteral("telefone em ") + valor.problema;
            return;
        }
        QString telefone = Telefone_Do_Texto(propriedade, valor.texto, versao_21);
        if (telefone.isEmpty())
            return;
        const bool e_preferido = preferido < 0 && Preferido(propriedade);
        // A repeat is not added again, but its preference mark counts for the copy already held.
        // The linear search runs at most once a card, since `preferido` is set from then on.
        if (vistos.contains(telefone)) {
            if (e_preferido)
                preferido = telefones.indexOf(telefone);
            return;
        }
        // The size before the append is the index this phone is about to get.
        if (e_preferido)
            preferido = telefones.size();
        vistos.insert(telefone);
        telefones.append(std::move(telefone));
    }

    bool versao_21 = false;
    std::optional<Propriedade_Vcard> fn;
    std::optional<Propriedade_Vcard> n;
    QStringList telefones; // in the file's order, each once
    // The same phones as `telefones`, hashed, so that finding repeats stays quick in a card with
    // very many.
    QSet<QString> vistos;
    qsizetype preferido = -1; // in telefones: the first marked preferred
    QString problema_telefone;
    std::optional<Lugar_Contato> lugar;
};

} // namespace

QString Telefone_Do_Texto(const Propriedade_Vcard &tel, QStringView texto, bool versao_21)
{
    QString telefone = Apara_Valor(Desfaz_Escapes(texto, versao_21));
    // The prefix goes only when the property declares itself a URI; 4 is the length of "tel:".
    if (Tem_Valor(tel, "VALUE", "URI") && telefone.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        telefone = Apara_Valor(QStringView(telefone).sliced(4));
    return telefone;
}

// The view returned points into `convertidos` for UTF-16 and into `bytes` otherwise, so both must
// outlive its use.
QByteArrayView Tira_Marca_De_Ordem(QByteArrayView bytes, QByteArray &convertidos)
{
    // Windows' Notepad and some address books save UTF-16; the rest of the reader is over bytes.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decodificador(bytes[0] == '\xFF' ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
            QStringDecoder::Flag::Stateless);
        convertidos = QString(decodificador.decode(bytes.sliced(2))).toUtf8();
        return convertidos;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return bytes.sliced(3);
    return bytes;
}

Leitura_Contatos Le_Vcard(QByteArrayView bytes)
{
    Leitura_Contatos leitura;
    QByteArray de_utf16;
    bytes = Tira_Marca_De_Ordem(bytes, de_utf16);
    Estrutura_Vcard estrutura;
    Cartao cartao;
    bool demais = false;
    const auto fecha = [&](bool sem_fim) {
        // Tested before adding: exactly Contatos_Maximos cards are accepted, and one more stops
        // the reading and discards them all.
        if (leitura.contatos.size() == Contatos_Maximos) {
            demais = true;
            return;
        }
        leitura.contatos.append(cartao.Fecha(int(leitura.contatos.size()) + 1));
        leitura.contatos.last().sem_fim = sem_fim;
    };
    Linhas_Logicas logicas(bytes);
    for (QByteArray linha; !demais && logicas.Proxima(linha);) {
        std::optional<Propriedade_Vcard> propriedade = Le_Propriedade(linha);
        if (!propriedade)
            continue;
        const Estrutura_Vcard::Passo passo = estrutura.Le(*propriedade);
        // Cards are closed before the line is added, so a line that ends an unfinished card cannot
        // put its content into it.
        if (passo.fecha_sem_fim)
            fecha(true);
        if (passo.fecha)
            fecha(false);
        if (passo.do_cartao)
            cartao.Acrescenta(std::move(*propriedade));
    }
    // The bytes ran out inside a card: what it had is kept, marked `sem_fim`.
    if (estrutura.Aberto() && !demais)
        fecha(true);
    if (demais) {
        leitura.contatos.clear();
        leitura.erro = Texto_Contatos_Demais();
    } else if (!estrutura.Achou())
        leitura.erro = QStringLiteral("não há nele nenhum cartão vCard (BEGIN:VCARD)");
    return leitura;
}

QByteArray Linha_Fn(const QString &nome, bool versao_21)
{
    return (QStringLiteral("FN:") + Escapa(nome, versao_21)).toUtf8();
}

QByteArray Linha_N(const QString &nome, bool versao_21)
{
    // The last word is taken as the family name: "Ana Maria Silva" gives `N:Silva;Ana Maria;;;`,
    // which Nome_De_N puts back in the same order. A single word goes in the given name, as in
    // `N:;Ana;;;`.
    const QString aparado = Apara_Valor(nome);
    const qsizetype espaco = aparado.lastIndexOf(u' ');
    const QString familia = espaco > 0 ? aparado.sliced(espaco + 1) : QString();
    const QString dados = espaco > 0 ? Apara_Valor(QStringView(aparado).first(espaco)) : aparado;
    return (QStringLiteral("N:") + Escapa(familia, versao_21) + u';' + Escapa(dados, versao_21)
        + QStringLiteral(";;;"))
        .toUtf8();
}

QStringList Telefones_Do_Cartao(const QString &telefone, Uso_Cartao uso)
{
    QStringList telefones = Divide_Telefone(telefone);
    const bool repetido = telefones.removeDuplicates() > 0;
    // For a file the stored text must survive the round trip. If a repeat was removed, or the
    // parts join into something else, the whole text goes out as one phone.
    if (uso == Uso_Cartao::Arquivo && (repetido || Junta_Telefones(telefones) != telefone))
        telefones = QStringList { telefone };
    return telefones;
}

QByteArray Formata_Vcard(const QList<Contato_Guardado> &contatos)
{
    QByteArray saida;
    for (const Contato_Guardado &guardado : contatos) {
        saida += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
        // `false` here and below means not 2.1, in step with the VERSION:3.0 just written; the
        // escaping must match the declared version.
        Acrescenta_Dobrada(saida, Linha_Fn(guardado.contato.nome, false));
        Acrescenta_Dobrada(saida, Linha_N(guardado.contato.nome, false));
        for (const QString &telefone : Telefones_Do_Cartao(guardado.contato.telefone, Uso_Cartao::Arquivo))
            Acrescenta_Dobrada(saida, (QStringLiteral("TEL:") + Escapa(telefone, false)).toUtf8());
        // Where it was kept, for an import back into a phone book of ours.
        saida += QStringLiteral("X-VARNELO-POSICAO:%1;%2;%3\r\n")
                     .arg(guardado.letra)
                     .arg(guardado.pagina)
                     .arg(guardado.posicao)
                     .toUtf8();
        saida += "END:VCARD\r\n";
    }
    return saida;
}
