/*
 * Decides which letter a name belongs to and builds the relative paths of the letter folders and
 * page files. Letters are looked up in Letras, whose order gives the index; the path functions
 * take letter and page as given, without checking them.
 */
#include "letras.h"

#include <algorithm>

bool E_Letra(QChar c)
{
    return std::find(Letras.begin(), Letras.end(), c) != Letras.end();
}

std::optional<int> Indice_Da_Letra(QChar letra)
{
    const auto achada = std::find(Letras.begin(), Letras.end(), letra);
    if (achada == Letras.end())
        return std::nullopt;
    return int(achada - Letras.begin());
}

std::optional<QChar> Letra_Da_Inicial(QStringView nome)
{
    if (nome.isEmpty())
        return std::nullopt;
    // The whole first character, a surrogate pair included, so that an emoji is one
    // character with no letter rather than half of one.
    const qsizetype tamanho
        = nome.size() > 1 && nome[0].isHighSurrogate() && nome[1].isLowSurrogate() ? 2 : 1;
    const QString maiuscula = nome.left(tamanho).toString().toUpper();
    // Upper-casing can lengthen the text: "ß" becomes "SS", which fails the size test both here
    // and below, so it has no letter.
    if (maiuscula.size() == 1 && E_Letra(maiuscula.front()))
        return maiuscula.front();
    const QString base = Sem_Acentos(maiuscula);
    if (base.size() == 1 && E_Letra(base.front()))
        return base.front();
    return std::nullopt;
}

QString Sem_Acentos(QStringView texto)
{
    QString base = texto.toString().normalized(QString::NormalizationForm_D);
    base.removeIf([](QChar c) { return c.isMark(); });
    return base;
}

QString Pasta_Dados_Relativa()
{
    return QStringLiteral("\\Dat");
}

QString Pasta_Letra_Relativa(QChar letra)
{
    QString pasta;
    pasta.reserve(6);
    pasta.append(u"\\Dat\\").append(letra);
    return pasta;
}

QString Caminho_Relativo(QChar letra, int pagina)
{
    QString caminho;
    caminho.reserve(16);
    caminho.append(u"\\Dat\\").append(letra).append(u'\\');
    // Writes one or two digits directly, without a temporary string and without padding: 3 gives
    // "3.dat", 10 gives "10.dat".
    if (pagina >= 0 && pagina < 100) {
        if (pagina >= 10)
            caminho.append(QChar(u'0' + pagina / 10));
        caminho.append(QChar(u'0' + pagina % 10));
    } else {
        caminho.append(QString::number(pagina));
    }
    return caminho.append(u".dat");
}
