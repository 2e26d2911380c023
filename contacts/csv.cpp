#include "csv.h"

#include <QStringDecoder>

namespace
{

struct Registro_Csv {
    QStringList campos;
    int linha = 0;
};

bool Quebra(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// CR LF, LF or a lone CR at `i`: skips it and counts the line.
void Pula_Quebra(QStringView texto, qsizetype &i, int &linha)
{
    if (texto[i] == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n')
        ++i;
    ++i;
    ++linha;
}

struct Registros_Csv {
    QList<Registro_Csv> registros;
    int aspas_abertas = 0; // not 0: the line where a quoted field opens and never closes
};

Registros_Csv Divide_Registros(QStringView texto)
{
    QList<Registro_Csv> registros;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    int linha = 1;
    while (i < n) {
        Registro_Csv registro;
        registro.linha = linha;
        for (;;) {
            QString campo;
            if (i < n && texto[i] == u'"') {
                const int abertura = linha;
                ++i;
                for (;;) {
                    if (i >= n)
                        return { {}, abertura };
                    const QChar c = texto[i];
                    if (c == u'"') {
                        if (i + 1 < n && texto[i + 1] == u'"') {
                            campo.append(u'"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (Quebra(c)) {
                        const qsizetype antes = i;
                        Pula_Quebra(texto, i, linha);
                        campo.append(texto.sliced(antes, i - antes));
                        continue;
                    }
                    campo.append(c);
                    ++i;
                }
            }
            // Unquoted text, or what a careless writer left after a closing quote, as it stands.
            const qsizetype inicio = i;
            while (i < n && texto[i] != u',' && !Quebra(texto[i]))
                ++i;
            campo.append(texto.sliced(inicio, i - inicio));
            registro.campos.append(campo);
            if (i < n && texto[i] == u',') {
                ++i;
                continue;
            }
            break;
        }
        if (i < n)
            Pula_Quebra(texto, i, linha);
        registros.append(std::move(registro));
    }
    return { std::move(registros), 0 };
}

bool Em_Branco(const Registro_Csv &registro)
{
    return registro.campos.size() == 1 && registro.campos.first().isEmpty();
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

} // namespace

Leitura_Contatos Le_Csv(QByteArrayView bytes)
{
    Leitura_Contatos leitura;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = decodificador.decode(bytes);
    if (decodificador.hasError()) {
        leitura.erro = QStringLiteral("o texto não está em UTF-8");
        return leitura;
    }

    const Registros_Csv divisao = Divide_Registros(texto);
    if (divisao.aspas_abertas != 0) {
        leitura.erro
            = QStringLiteral("as aspas abertas na linha %1 não se fecham").arg(divisao.aspas_abertas);
        return leitura;
    }
    const QList<Registro_Csv> &registros = divisao.registros;
    const auto coluna = [](const Registro_Csv &registro, int indice, QLatin1String nome) {
        return indice < registro.campos.size()
            && Apara_Valor(registro.campos[indice]).compare(nome, Qt::CaseInsensitive) == 0;
    };
    if (registros.isEmpty() || !coluna(registros.first(), 0, QLatin1String("Nome"))
        || !coluna(registros.first(), 1, QLatin1String("Telefone"))) {
        leitura.erro
            = QStringLiteral("a primeira linha não é o cabeçalho Nome,Telefone,Letra,Página,Posição");
        return leitura;
    }
    for (qsizetype r = 1; r < registros.size(); ++r) {
        const Registro_Csv &registro = registros[r];
        if (Em_Branco(registro))
            continue;
        Contato_Lido lido;
        lido.numero = registro.linha;
        lido.contato.nome = Apara_Valor(registro.campos[0]);
        if (registro.campos.size() > 1)
            lido.contato.telefone = Apara_Valor(registro.campos[1]);
        if (lido.contato.nome.isEmpty())
            lido.problema = QStringLiteral("sem nome");
        leitura.contatos.append(std::move(lido));
    }
    return leitura;
}

QByteArray Formata_Csv(const QList<Contato_Guardado> &contatos)
{
    QString texto = QStringLiteral("Nome,Telefone,Letra,Página,Posição\r\n");
    for (const Contato_Guardado &guardado : contatos) {
        texto += Cita_Campo(guardado.contato.nome) + u',' + Cita_Campo(guardado.contato.telefone) + u','
            + Cita_Campo(QString(guardado.letra)) + u',' + QString::number(guardado.pagina) + u','
            + QString::number(guardado.posicao) + QStringLiteral("\r\n");
    }
    return texto.toUtf8();
}
