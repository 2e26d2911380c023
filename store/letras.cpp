#include "letras.h"

#include <QDir>

#include <algorithm>

namespace {
QString &pasta_programa()
{
    static QString pasta;
    return pasta;
}
} // namespace

bool E_Letra(QChar c)
{
    return std::find(Letras.begin(), Letras.end(), c.unicode()) != Letras.end();
}

QString Pasta_Dados_Relativa()
{
    return QStringLiteral("\\Dat");
}

QString Pasta_Letra_Relativa(QChar letra)
{
    return Pasta_Dados_Relativa() + u'\\' + letra;
}

QString Caminho_Relativo(QChar letra, int pagina)
{
    return Pasta_Letra_Relativa(letra) + u'\\' + QString::number(pagina) + QStringLiteral(".dat");
}

QString Pasta_Programa()
{
    return pasta_programa();
}

void Define_Pasta_Programa(const QString &pasta)
{
    pasta_programa() = pasta;
}

QString Caminho_Completo(const QString &relativo)
{
    QString completo = pasta_programa() + relativo;
    completo.replace(u'\\', u'/');
    return QDir::toNativeSeparators(completo);
}
