#include "cartao.h"

#include "agenda_local.h"
#include "contato.h"

#include <QList>

namespace
{

struct Linha {
    QList<QByteArray> fisicas; // as they came, without their line ends
    QByteArray logica; // unfolded
    QByteArray nome; // upper case, without its group
};

// CR LF, LF and a lone CR each end a line, as the import's reader takes them.
QList<Linha> Divide_Linhas(const QByteArray &texto)
{
    QList<Linha> linhas;
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    while (inicio < n) {
        qsizetype fim = inicio;
        while (fim < n && texto[fim] != '\n' && texto[fim] != '\r')
            ++fim;
        const QByteArray fisica = texto.mid(inicio, fim - inicio);
        inicio = (fim + 1 < n && texto[fim] == '\r' && texto[fim + 1] == '\n') ? fim + 2 : fim + 1;
        if ((fisica.startsWith(' ') || fisica.startsWith('\t')) && !linhas.isEmpty()) {
            linhas.last().fisicas.append(fisica);
            linhas.last().logica += fisica.mid(1);
            continue;
        }
        if (fisica.isEmpty())
            continue;
        linhas.append({ { fisica }, fisica, {} });
    }
    for (Linha &linha : linhas) {
        qsizetype i = 0;
        while (i < linha.logica.size() && linha.logica[i] != ';' && linha.logica[i] != ':')
            ++i;
        QByteArray nome = linha.logica.left(i).trimmed().toUpper();
        if (const qsizetype ponto = nome.lastIndexOf('.'); ponto >= 0)
            nome = nome.mid(ponto + 1);
        linha.nome = nome;
    }
    return linhas;
}

// The value of a property line: what follows the first ":" outside a quoted parameter.
QByteArray Valor(const QByteArray &logica)
{
    bool aspas = false;
    for (qsizetype i = 0; i < logica.size(); ++i) {
        if (logica[i] == '"')
            aspas = !aspas;
        else if (logica[i] == ':' && !aspas)
            return logica.mid(i + 1);
    }
    return {};
}

QString Desescapa(const QByteArray &valor)
{
    const QString texto = QString::fromUtf8(valor);
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == u'\\' && i + 1 < texto.size()) {
            const QChar c = texto[++i];
            saida += (c == u'n' || c == u'N') ? QChar(u' ') : c;
        } else {
            saida += texto[i];
        }
    }
    return saida;
}

// A control character or a line separator would end the line for some reader: a space instead.
QString Sem_Controles(const QString &texto)
{
    QString saida = texto;
    for (QChar &c : saida)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.unicode() == 0x85 || c.unicode() == 0x2028
            || c.unicode() == 0x2029)
            c = u' ';
    return saida;
}

QString Escapa(const QString &texto)
{
    QString saida;
    for (const QChar c : Sem_Controles(texto)) {
        if (c == u'\\' || c == u',' || c == u';')
            saida += u'\\';
        saida += c;
    }
    return saida;
}

// One logical line as physical lines of at most 75 octets, cut between UTF-8 sequences.
QList<QByteArray> Dobra(const QByteArray &logica)
{
    QList<QByteArray> fisicas;
    qsizetype inicio = 0;
    int limite = 75;
    while (logica.size() - inicio > limite) {
        qsizetype fim = inicio + limite;
        while (fim > inicio && (uchar(logica[fim]) & 0xC0) == 0x80)
            --fim;
        fisicas.append(
            (fisicas.isEmpty() ? QByteArray() : QByteArray(" ")) + logica.mid(inicio, fim - inicio));
        inicio = fim;
        limite = 74;
    }
    fisicas.append((fisicas.isEmpty() ? QByteArray() : QByteArray(" ")) + logica.mid(inicio));
    return fisicas;
}

Linha Nova_Linha(const QByteArray &nome, const QByteArray &logica)
{
    return { Dobra(logica), logica, nome };
}

QByteArray Linha_Fn(const QString &nome)
{
    return "FN:" + Escapa(nome).toUtf8();
}

// The last word is the family name, the rest the given names, as the export writes N.
QByteArray Linha_N(const QString &nome)
{
    const QString aparado = nome.trimmed();
    const qsizetype espaco = aparado.lastIndexOf(u' ');
    const QString familia = espaco < 0 ? aparado : aparado.mid(espaco + 1);
    const QString dados = espaco < 0 ? QString() : aparado.left(espaco).trimmed();
    return "N:" + Escapa(familia).toUtf8() + ';' + Escapa(dados).toUtf8() + ";;;";
}

QString Numero_Do_Tel(const QByteArray &logica)
{
    QString numero = Sem_Controles(Desescapa(Valor(logica))).trimmed();
    if (numero.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        numero = numero.mid(4);
    return numero;
}

} // namespace

QString Normaliza_Telefone(const QString &telefone)
{
    QString saida;
    for (const QChar c : telefone)
        if (!c.isSpace() && !c.isPunct())
            saida += c;
    return saida;
}

Dados_Cartao Le_Cartao(const QByteArray &texto)
{
    Dados_Cartao dados;
    dados.nome = Nome_Do_Cartao(texto);
    QStringList telefones;
    int profundidade = 0;
    for (const Linha &linha : Divide_Linhas(texto)) {
        const QByteArray valor = Valor(linha.logica).trimmed().toUpper();
        if (linha.nome == "BEGIN" && valor == "VCARD") {
            ++profundidade;
            continue;
        }
        if (linha.nome == "END" && valor == "VCARD") {
            if (--profundidade <= 0)
                break;
            continue;
        }
        if (profundidade != 1)
            continue;
        if ((linha.nome == "KIND" || linha.nome == "X-ADDRESSBOOKSERVER-KIND") && valor == "GROUP")
            dados.grupo = true;
        else if (linha.nome == "UID" && dados.uid.isEmpty())
            dados.uid = Sem_Controles(Desescapa(Valor(linha.logica))).trimmed();
        else if (linha.nome == "TEL")
            if (const QString numero = Numero_Do_Tel(linha.logica); !numero.isEmpty())
                telefones << numero;
    }
    dados.telefone = telefones.join(QStringLiteral(" / "));
    return dados;
}

QByteArray Cria_Cartao(const QString &uid, const QString &nome, const QString &telefone)
{
    QList<QByteArray> logicas
        = { "BEGIN:VCARD", "VERSION:3.0", "UID:" + Escapa(uid).toUtf8(), Linha_Fn(nome), Linha_N(nome) };
    for (const QString &parte : Divide_Telefone(telefone))
        logicas.append("TEL:" + Escapa(parte).toUtf8());
    logicas.append("END:VCARD");
    QByteArray saida;
    for (const QByteArray &logica : logicas)
        for (const QByteArray &fisica : Dobra(logica))
            saida += fisica + "\r\n";
    return saida;
}

QByteArray Remenda_Cartao(const QByteArray &texto, const QString &nome, const QString &telefone)
{
    const QList<Linha> linhas = Divide_Linhas(texto);
    const Dados_Cartao atual = Le_Cartao(texto);
    const bool muda_nome = atual.nome != nome;
    const bool muda_telefone = atual.telefone != telefone;
    QStringList pendentes = Divide_Telefone(telefone); // parts not yet held by a TEL kept as it was
    bool versao4 = false;

    QList<Linha> saida;
    int profundidade = 0;
    bool fn_feito = false;
    bool n_feito = false;
    qsizetype lugar_tel = -1;
    for (const Linha &linha : linhas) {
        const QByteArray valor = Valor(linha.logica).trimmed().toUpper();
        if (linha.nome == "BEGIN" && valor == "VCARD")
            ++profundidade;
        if (profundidade == 1 && linha.nome == "VERSION" && valor == "4.0")
            versao4 = true;
        if (profundidade == 1 && linha.nome == "END" && valor == "VCARD") {
            if (muda_nome && !fn_feito)
                saida.append(Nova_Linha("FN", Linha_Fn(nome)));
            if (muda_nome && !n_feito)
                saida.append(Nova_Linha("N", Linha_N(nome)));
            if (lugar_tel < 0)
                lugar_tel = saida.size();
            --profundidade;
            saida.append(linha);
            continue;
        }
        if (linha.nome == "END" && valor == "VCARD")
            --profundidade;
        if (profundidade != 1) {
            saida.append(linha);
            continue;
        }
        if (muda_nome && linha.nome == "FN") {
            if (!fn_feito)
                saida.append(Nova_Linha("FN", Linha_Fn(nome)));
            fn_feito = true;
            continue;
        }
        if (muda_nome && linha.nome == "N") {
            if (!n_feito)
                saida.append(Nova_Linha("N", Linha_N(nome)));
            n_feito = true;
            continue;
        }
        if (muda_telefone && linha.nome == "TEL") {
            if (lugar_tel < 0)
                lugar_tel = saida.size();
            const QString numero = Numero_Do_Tel(linha.logica);
            bool mantido = false;
            for (qsizetype i = 0; i < pendentes.size(); ++i)
                if (Normaliza_Telefone(pendentes[i]) == Normaliza_Telefone(numero)
                    && pendentes[i] == numero) {
                    pendentes.removeAt(i);
                    mantido = true;
                    break;
                }
            if (mantido) {
                saida.append(linha);
                lugar_tel = saida.size();
            }
            continue;
        }
        saida.append(linha);
    }
    if (muda_telefone && lugar_tel >= 0) {
        QList<Linha> tels;
        for (const QString &parte : pendentes)
            tels.append(Nova_Linha("TEL", (versao4 ? "TEL;VALUE=text:" : "TEL:") + Escapa(parte).toUtf8()));
        for (qsizetype i = 0; i < tels.size(); ++i)
            saida.insert(lugar_tel + i, tels[i]);
    }

    QByteArray bytes;
    for (const Linha &linha : saida)
        for (const QByteArray &fisica : linha.fisicas)
            bytes += fisica + "\r\n";
    return bytes;
}
