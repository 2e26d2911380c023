#include "vcard_cartao.h"

#include "vcard.h"
#include "vcard_linhas.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <utility>

namespace
{

// A logical line of the text and where it stands. Only the properties a patch changes are kept
// whole, so that a hostile card of millions of lines costs a few words a line.
struct Linha_Modelo {
    qsizetype inicio = 0; // its bytes in the text, physical lines and their ends
    qsizetype fim = 0;
    qsizetype propriedade = -1; // in Modelo::propriedades: FN, N, TEL, REV and VERSION of the card
    bool do_cartao = false; // a property of the first card itself (not its agent's, not another's)
    bool versao_21 = false; // the card's version as the reader has it when it reaches this line
    // A quoted-printable value ending in "=" takes the next line into itself: nothing of ours
    // may follow it.
    bool termina_livre = true;
};

// The text as lines, and the first card among them: its lines from `comeco` (its BEGIN) to
// `fim_cartao` (its END, the BEGIN that closed it, or the end of the text).
struct Modelo {
    QByteArray de_utf16;
    QByteArrayView texto;
    QList<Linha_Modelo> linhas; // only when asked for: a reading needs none
    QList<Propriedade_Vcard> propriedades;
    qsizetype comeco = -1;
    qsizetype fim_cartao = -1;
    bool versao_21 = false; // as the reader has it when the card ends: FN and N are read with it
    bool versao_4 = false;
    QString uid; // the card's first UID
    bool grupo = false; // E_Cartao_De_Grupo

    bool Tem_Cartao() const { return comeco >= 0; }
    const Propriedade_Vcard &P(const Linha_Modelo &linha) const { return propriedades[linha.propriedade]; }
    bool E(qsizetype i, QByteArrayView nome) const
    {
        return linhas[i].do_cartao && linhas[i].propriedade >= 0 && P(linhas[i]).nome == nome;
    }
};

// A value of the card's own as text: decoded, unescaped, trimmed.
QString Texto_Do_Cartao(const Propriedade_Vcard &propriedade, bool versao_21)
{
    const Texto_Valor valor = Texto_Propriedade(propriedade);
    return Apara_Valor(Desfaz_Escapes(valor.texto, versao_21));
}

// A control character or a line separator would end a line for some reader: a space instead.
QString Sem_Controles(QString texto)
{
    for (QChar &c : texto)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x85 || c.unicode() == 0x2028
            || c.unicode() == 0x2029)
            c = u' ';
    return texto.trimmed();
}

Modelo Le_Modelo(const QByteArray &bytes, bool guarda_linhas)
{
    Modelo modelo;
    modelo.texto = Tira_Marca_De_Ordem(bytes, modelo.de_utf16);
    Linhas_Logicas logicas(modelo.texto);
    Estrutura_Vcard estrutura;
    enum class Parte { Antes, Dentro, Depois } parte = Parte::Antes;
    bool versao_21 = false;
    bool tem_uid = false;
    qsizetype indice = 0;
    for (QByteArray linha; logicas.Proxima(linha); ++indice) {
        Linha_Modelo modelo_linha;
        modelo_linha.inicio = logicas.Inicio();
        modelo_linha.fim = logicas.Fim();
        std::optional<Propriedade_Vcard> propriedade = Le_Propriedade(linha);
        modelo_linha.termina_livre
            = !propriedade || !linha.endsWith('=') || !E_Quoted_Printable(*propriedade);
        if (propriedade && parte != Parte::Depois) {
            const Estrutura_Vcard::Passo passo = estrutura.Le(*propriedade);
            if (parte == Parte::Dentro && (passo.fecha || passo.fecha_sem_fim)) {
                parte = Parte::Depois;
                modelo.fim_cartao = indice;
            } else if (parte == Parte::Antes && passo.abre) {
                parte = Parte::Dentro;
                modelo.comeco = indice;
            } else if (parte == Parte::Dentro && passo.do_cartao) {
                modelo_linha.do_cartao = true;
                const QByteArray &nome = propriedade->nome;
                if (nome == "VERSION") {
                    versao_21 = Versao_21(*propriedade);
                    modelo.versao_4 = QByteArrayView(propriedade->valor).trimmed().startsWith("4.");
                } else if (nome == "UID" && !std::exchange(tem_uid, true)) {
                    modelo.uid = Sem_Controles(Texto_Do_Cartao(*propriedade, versao_21));
                } else if (nome == "KIND" || nome == "X-ADDRESSBOOKSERVER-KIND") {
                    modelo.grupo = modelo.grupo
                        || Texto_Do_Cartao(*propriedade, versao_21)
                                .compare(QLatin1String("group"), Qt::CaseInsensitive)
                            == 0;
                }
                if (guarda_linhas
                    && (nome == "FN" || nome == "N" || nome == "TEL" || nome == "REV" || nome == "VERSION")) {
                    modelo_linha.propriedade = modelo.propriedades.size();
                    modelo.propriedades.append(std::move(*propriedade));
                }
            }
        }
        modelo_linha.versao_21 = versao_21;
        if (guarda_linhas)
            modelo.linhas.append(modelo_linha);
    }
    if (modelo.Tem_Cartao() && modelo.fim_cartao < 0)
        modelo.fim_cartao = indice;
    modelo.versao_21 = versao_21;
    return modelo;
}

// A TEL's number as Le_Cartao takes it; empty when it holds none (or none the reader decodes).
QString Numero_Da_Linha(const Propriedade_Vcard &tel, bool versao_21)
{
    const Texto_Valor valor = Texto_Propriedade(tel);
    if (!valor.problema.isEmpty())
        return {};
    Retirados retirados;
    char32_t primeiro = 0;
    return Limpa_Valor(Telefone_Do_Texto(tel, valor.texto, versao_21), retirados, primeiro);
}

QByteArray Linha_Tel(const QString &numero, bool versao_21, bool versao_4)
{
    // A 4.0 TEL is a URI unless it says otherwise; ours are text.
    return (versao_4 ? "TEL;VALUE=text:" : "TEL:") + Escapa(numero, versao_21).toUtf8();
}

// The TEL's group, name and parameters without what says how its old value was written
// (ENCODING, CHARSET, VALUE; a bare 2.1 QUOTED-PRINTABLE or BASE64), and, when asked, without
// its preference: what stays is what the number is (TYPE, labels).
QByteArray Cabecalho_Tel(QByteArrayView logica, const Propriedade_Vcard &tel, bool sem_preferencia)
{
    qsizetype fim_nome = 0;
    while (fim_nome < logica.size() && logica[fim_nome] != ';' && logica[fim_nome] != ':')
        ++fim_nome;
    QByteArray cabecalho = logica.first(fim_nome).toByteArray().trimmed();
    for (const Parametro_Vcard &parametro : tel.parametros) {
        if (parametro.nome == "ENCODING" || parametro.nome == "CHARSET" || parametro.nome == "VALUE")
            continue;
        if (sem_preferencia && Parametro_Preferido(parametro)) {
            if (parametro.nome != "TYPE")
                continue;
            Parametro_Vcard sem_pref { parametro.nome, {} };
            for (const QByteArray &valor : parametro.valores)
                if (valor.compare("pref", Qt::CaseInsensitive) != 0)
                    sem_pref.valores << valor;
            if (sem_pref.valores.isEmpty())
                continue;
            cabecalho += ";TYPE=";
            cabecalho += sem_pref.valores.join(',');
            continue;
        }
        QByteArray valores;
        for (const QByteArray &valor : parametro.valores) {
            if (parametro.nome.isEmpty()
                && (valor.compare("QUOTED-PRINTABLE", Qt::CaseInsensitive) == 0
                    || valor.compare("BASE64", Qt::CaseInsensitive) == 0
                    || valor.compare("8BIT", Qt::CaseInsensitive) == 0))
                continue;
            if (!valores.isEmpty())
                valores += ',';
            // Quoted again where the value holds what would end it.
            const bool aspas = valor.contains(':') || valor.contains(';') || valor.contains(',');
            valores += aspas ? '"' + QByteArray(valor).replace('"', "") + '"' : valor;
        }
        if (parametro.nome.isEmpty() && valores.isEmpty())
            continue;
        cabecalho += ';';
        if (!parametro.nome.isEmpty())
            cabecalho += parametro.nome + '=';
        cabecalho += valores;
    }
    return cabecalho;
}

// What becomes of the TELs: each line of the result, in the order it reads.
struct Tel_Escrito {
    qsizetype origem = -1; // the old line kept, or whose parameters are kept; -1 for a new one
    bool mesmo_numero = false; // the old line is kept byte for byte
    QString numero;
};

// The REV of now, in the form of the card's version.
QByteArray Linha_Rev(const QDateTime &agora, bool versao_4)
{
    const QDateTime utc = agora.toUTC();
    return "REV:"
        + utc.toString(versao_4 ? QStringLiteral("yyyyMMdd'T'HHmmss'Z'")
                                : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"))
              .toLatin1();
}

// A line as it came, each of its physical lines ended with CR LF; a blank line that is not
// part of a value is dropped.
void Acrescenta_Original(QByteArray &saida, QByteArrayView texto, const Linha_Modelo &linha)
{
    Linhas_Fisicas fisicas(texto.sliced(linha.inicio, linha.fim - linha.inicio));
    if (!fisicas.Acabou() && fisicas.Atual().isEmpty() && fisicas.Seguinte() >= linha.fim - linha.inicio)
        return;
    for (; !fisicas.Acabou(); fisicas.Avanca()) {
        saida += fisicas.Atual();
        saida += "\r\n";
    }
}

enum class Arranjo {
    No_Lugar, // kept TELs where they are, new ones after the last of them
    Em_Ordem, // every TEL where the first one was, in the order given, the preference on the first only
    Novos, // every TEL written anew where the card's own lines start
};

class Remendo
{
public:
    Remendo(const Modelo &modelo, const QString &nome, const QStringList &telefones, bool muda_nome,
        bool muda_telefone, const QDateTime &agora)
        : modelo(modelo)
        , nome(nome)
        , telefones(telefones)
        , muda_nome(muda_nome)
        , muda_telefone(muda_telefone)
        , agora(agora)
    {
        for (qsizetype i = modelo.comeco + 1; i < modelo.fim_cartao; ++i)
            if (modelo.E(i, "TEL"))
                tels.append(i);
        Planeja_Tels();
    }

    QByteArray Escreve(Arranjo arranjo) const
    {
        const QList<Linha_Modelo> &linhas = modelo.linhas;
        // Where what the card lacks goes: after BEGIN, or after a VERSION right behind it.
        qsizetype apos = modelo.comeco;
        if (apos + 1 < modelo.fim_cartao && modelo.E(apos + 1, "VERSION") && Termina_Livre(apos + 1))
            apos = apos + 1;
        // Where the TELs go, and after which line the new ones go in the arrangement in place.
        qsizetype lugar_tels = apos;
        if (arranjo == Arranjo::Em_Ordem && !tels.isEmpty() && Termina_Livre(tels.first() - 1))
            lugar_tels = tels.first() - 1;
        qsizetype ultimo_mantido = -1;
        for (const Tel_Escrito &t : escritos)
            if (t.origem >= 0)
                ultimo_mantido = std::max(ultimo_mantido, t.origem);
        if (arranjo == Arranjo::No_Lugar)
            lugar_tels = ultimo_mantido >= 0 && Termina_Livre(ultimo_mantido) ? ultimo_mantido : apos;

        // Which phone, if any, each old TEL became: no TEL can take more than one.
        QList<qsizetype> escrito_da_linha(linhas.size(), -1);
        for (qsizetype j = 0; j < escritos.size(); ++j)
            if (escritos[j].origem >= 0)
                escrito_da_linha[escritos[j].origem] = j;

        QByteArray saida;
        bool fn_feito = false, n_feito = false;
        const auto acrescenta = [&](const QByteArray &logica) { Acrescenta_Dobrada(saida, logica); };
        const auto depois_de = [&](qsizetype i) {
            if (i == apos) {
                if (muda_nome && !Tem("FN"))
                    acrescenta(Linha_Fn(nome, modelo.versao_21));
                if (muda_nome && !Tem("N"))
                    acrescenta(Linha_N(nome, modelo.versao_21));
                if (!Tem("REV"))
                    acrescenta(Linha_Rev(agora, modelo.versao_4));
            }
            if (muda_telefone && i == lugar_tels)
                for (const Tel_Escrito &t : escritos)
                    if (arranjo != Arranjo::No_Lugar || t.origem < 0)
                        Escreve_Tel(saida, t, arranjo, i, &t == &escritos.first());
        };
        for (qsizetype i = 0; i < linhas.size(); ++i) {
            const Linha_Modelo &linha = linhas[i];
            if (muda_nome && modelo.E(i, "FN")) {
                if (!std::exchange(fn_feito, true))
                    acrescenta(Linha_Fn(nome, modelo.versao_21));
            } else if (muda_nome && modelo.E(i, "N")) {
                if (!std::exchange(n_feito, true))
                    acrescenta(Linha_N(nome, modelo.versao_21));
            } else if (modelo.E(i, "REV")) {
                acrescenta(Linha_Rev(agora, modelo.versao_4));
            } else if (muda_telefone && modelo.E(i, "TEL")) {
                if (arranjo == Arranjo::No_Lugar && escrito_da_linha[i] >= 0)
                    Escreve_Tel(saida, escritos[escrito_da_linha[i]], arranjo, i, false);
            } else {
                Acrescenta_Original(saida, modelo.texto, linha);
            }
            if (modelo.Tem_Cartao())
                depois_de(i);
        }
        return saida;
    }

private:
    bool Tem(QByteArrayView nome_propriedade) const
    {
        for (qsizetype i = modelo.comeco + 1; i < modelo.fim_cartao; ++i)
            if (modelo.E(i, nome_propriedade))
                return true;
        return false;
    }

    // Whether a line can be followed by one of ours: a quoted-printable value ending in "="
    // would take the next line into itself.
    bool Termina_Livre(qsizetype i) const { return modelo.linhas[i].termina_livre; }

    // Each phone given takes the old TEL of the same number, else the old TEL at its position
    // whose number is gone (its parameters kept), else a new line.
    void Planeja_Tels()
    {
        QList<QString> numeros;
        for (const qsizetype i : tels)
            numeros << Numero_Da_Linha(modelo.P(modelo.linhas[i]), modelo.linhas[i].versao_21);
        // The order the reader gives them: the first preferred first, each number once.
        // Hashed by number throughout: a card of thousands of TELs is planned in linear time.
        QList<qsizetype> lidos;
        QHash<QString, qsizetype> vistos; // number -> its place in lidos
        qsizetype preferido = -1;
        for (qsizetype k = 0; k < tels.size(); ++k) {
            if (numeros[k].isEmpty())
                continue;
            const bool e_preferido = preferido < 0 && Preferido(modelo.P(modelo.linhas[tels[k]]));
            if (const auto visto = vistos.constFind(numeros[k]); visto != vistos.cend()) {
                if (e_preferido)
                    preferido = *visto;
                continue;
            }
            if (e_preferido)
                preferido = lidos.size();
            vistos.insert(numeros[k], lidos.size());
            lidos << k;
        }
        if (preferido > 0)
            lidos.move(preferido, 0);

        // Each number's TELs in the card's order, taken from the front as the phones ask for them.
        struct Fila {
            QList<qsizetype> tels;
            qsizetype proximo = 0;
        };
        QHash<QString, Fila> por_numero;
        for (qsizetype k = 0; k < tels.size(); ++k)
            por_numero[numeros[k]].tels << k;
        QList<bool> usado(tels.size(), false);
        for (const QString &numero : telefones) {
            Tel_Escrito t;
            t.numero = numero;
            if (const auto fila = por_numero.find(numero);
                fila != por_numero.end() && fila->proximo < fila->tels.size()) {
                const qsizetype k = fila->tels[fila->proximo++];
                usado[k] = true;
                t.origem = tels[k];
                t.mesmo_numero = true;
            }
            escritos << t;
        }
        const QSet<QString> dados(telefones.cbegin(), telefones.cend());
        for (qsizetype j = 0; j < escritos.size(); ++j) {
            if (escritos[j].origem >= 0 || j >= lidos.size())
                continue;
            const qsizetype k = lidos[j];
            if (!usado[k] && !dados.contains(numeros[k])) {
                usado[k] = true;
                escritos[j].origem = tels[k];
            }
        }
    }

    void Escreve_Tel(
        QByteArray &saida, const Tel_Escrito &t, Arranjo arranjo, qsizetype onde, bool primeiro) const
    {
        const bool versao_21 = modelo.linhas[onde].versao_21;
        if (t.origem < 0 || arranjo == Arranjo::Novos) {
            Acrescenta_Dobrada(saida, Linha_Tel(t.numero, versao_21, modelo.versao_4));
            return;
        }
        const Linha_Modelo &linha = modelo.linhas[t.origem];
        const bool tira_preferencia = arranjo == Arranjo::Em_Ordem && !primeiro && Preferido(modelo.P(linha));
        if (t.mesmo_numero && !tira_preferencia) {
            Acrescenta_Original(saida, modelo.texto, linha);
            return;
        }
        QByteArray logica;
        Linhas_Logicas(modelo.texto.sliced(linha.inicio, linha.fim - linha.inicio)).Proxima(logica);
        QByteArray cabecalho = Cabecalho_Tel(logica, modelo.P(linha), tira_preferencia);
        if (modelo.versao_4)
            cabecalho += ";VALUE=text";
        Acrescenta_Dobrada(saida, cabecalho + ':' + Escapa(t.numero, versao_21).toUtf8());
    }

    const Modelo &modelo;
    const QString &nome;
    const QStringList &telefones;
    const bool muda_nome;
    const bool muda_telefone;
    const QDateTime &agora;
    QList<qsizetype> tels; // the card's own TEL lines, in its order
    QList<Tel_Escrito> escritos; // in the order given
};

} // namespace

Dados_Cartao Le_Cartao(const QByteArray &texto)
{
    Dados_Cartao dados;
    const Leitura_Contatos leitura = Le_Vcard(texto);
    if (leitura.contatos.isEmpty()) {
        dados.problema = leitura.erro.isEmpty() ? QStringLiteral("sem nome") : leitura.erro;
        return dados;
    }
    const Contato_Lido &lido = leitura.contatos.first();
    const Contato_Decidido decidido = Decide_Contato(lido);
    dados.problema = lido.problema;
    if (dados.problema.isEmpty())
        dados.nome = decidido.contato.nome;
    dados.telefone = decidido.contato.telefone;
    dados.retirados = decidido.retirados;
    dados.nome_lido = lido.contato.nome;
    dados.telefone_lido = lido.contato.telefone;

    const Modelo modelo = Le_Modelo(texto, false);
    dados.uid = modelo.uid;
    dados.grupo = modelo.grupo;
    return dados;
}

bool E_Cartao_De_Grupo(const QByteArray &texto)
{
    return Le_Modelo(texto, false).grupo;
}

QByteArray Cria_Cartao(const QString &uid, const QString &nome, const QString &telefone)
{
    QByteArray saida = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    Acrescenta_Dobrada(saida, "UID:" + Escapa(Sem_Controles(uid), false).toUtf8());
    Acrescenta_Dobrada(saida, Linha_Fn(nome, false));
    Acrescenta_Dobrada(saida, Linha_N(nome, false));
    for (const QString &parte : Telefones_Do_Cartao(telefone, Uso_Cartao::Sincronia))
        Acrescenta_Dobrada(saida, Linha_Tel(parte, false, false));
    saida += "END:VCARD\r\n";
    return saida;
}

QByteArray Remenda_Cartao(
    const QByteArray &texto, const QString &nome, const QString &telefone, const QDateTime &agora)
{
    const Dados_Cartao atual = Le_Cartao(texto);
    const QStringList telefones = Telefones_Do_Cartao(telefone, Uso_Cartao::Sincronia);
    const QString pedido = Junta_Telefones(telefones);
    const bool muda_nome = atual.nome != Apara_Valor(nome);
    const bool muda_telefone = atual.telefone != pedido;
    const Modelo modelo = Le_Modelo(texto, true);
    if (!modelo.Tem_Cartao() || (!muda_nome && !muda_telefone)) {
        QByteArray saida;
        for (const Linha_Modelo &linha : modelo.linhas)
            Acrescenta_Original(saida, modelo.texto, linha);
        return saida;
    }
    const Remendo remendo(modelo, nome, telefones, muda_nome, muda_telefone, agora);
    const QString nome_pedido = muda_nome ? Apara_Valor(nome) : atual.nome;
    QByteArray saida;
    // The plainest arrangement that reads back as asked.
    for (const Arranjo arranjo : { Arranjo::No_Lugar, Arranjo::Em_Ordem, Arranjo::Novos }) {
        saida = remendo.Escreve(arranjo);
        const Dados_Cartao relido = Le_Cartao(saida);
        if (relido.telefone == pedido && relido.nome == nome_pedido)
            break;
    }
    return saida;
}

std::optional<QString> Motivo_Valores_Grandes(const QString &nome, const QString &telefone)
{
    if (nome.size() > Tamanho_Maximo_Valor_Cartao)
        return QStringLiteral("o nome passa de %1 caracteres").arg(Tamanho_Maximo_Valor_Cartao);
    if (telefone.size() > Tamanho_Maximo_Valor_Cartao)
        return QStringLiteral("o telefone passa de %1 caracteres").arg(Tamanho_Maximo_Valor_Cartao);
    return std::nullopt;
}

std::optional<QString> Motivo_Fora_Dos_Limites(const QByteArray &cartao)
{
    const Dados_Cartao lido = Le_Cartao(cartao);
    return Motivo_Valores_Grandes(lido.nome, lido.telefone);
}
