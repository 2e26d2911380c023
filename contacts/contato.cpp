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

QString Junta_Telefones(const QStringList &telefones)
{
    return telefones.join(QLatin1String(" / "));
}

QString Texto_Contatos_Demais()
{
    return QStringLiteral("o arquivo tem mais de %1 contatos").arg(Texto_Numero(Contatos_Maximos));
}
