#include "contato.h"

#include "falha.h"

QString Apara_Valor(QStringView texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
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
        if (const QString aparada = parte.trimmed(); !aparada.isEmpty())
            partes << aparada;
    return partes;
}

QString Texto_Contatos_Demais()
{
    return QStringLiteral("o arquivo tem mais de %1 contatos").arg(Texto_Numero(Contatos_Maximos));
}
