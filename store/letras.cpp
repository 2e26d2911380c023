#include "letras.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>

namespace
{

struct Pasta {
    QString texto;
    QByteArray nativa; // with '/' for every '\', encoded once for all the paths built on it
};

Pasta &pasta_programa()
{
    static Pasta pasta;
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
    if (pagina >= 0 && pagina < 100) {
        if (pagina >= 10)
            caminho.append(QChar(u'0' + pagina / 10));
        caminho.append(QChar(u'0' + pagina % 10));
    } else {
        caminho.append(QString::number(pagina));
    }
    return caminho.append(u".dat");
}

QString Pasta_Programa()
{
    return pasta_programa().texto;
}

void Define_Pasta_Programa(const QString &pasta)
{
    QString barras = pasta;
    barras.replace(u'\\', u'/');
    pasta_programa() = { pasta, QFile::encodeName(QDir::toNativeSeparators(barras)) };
}

QString Caminho_Completo(const QString &relativo)
{
    QString completo = pasta_programa().texto + relativo;
    completo.replace(u'\\', u'/');
    return QDir::toNativeSeparators(completo);
}

void Monta_Caminho_Nativo(const QString &relativo, Caminho_Nativo &caminho)
{
    const auto ascii = [](QChar c) { return c.unicode() < 0x80; };
    if (QDir::separator() != u'/' || !std::all_of(relativo.begin(), relativo.end(), ascii)) {
        // The codec and the platform's own rules for anything but the plain case.
        const QByteArray todo = QFile::encodeName(Caminho_Completo(relativo));
        caminho.resize(todo.size() + 1);
        std::memcpy(caminho.data(), todo.constData(), size_t(todo.size()) + 1);
        return;
    }
    const QByteArray &pasta = pasta_programa().nativa;
    caminho.resize(pasta.size() + relativo.size() + 1);
    char *destino = caminho.data();
    std::memcpy(destino, pasta.constData(), size_t(pasta.size()));
    destino += pasta.size();
    for (const QChar c : relativo)
        *destino++ = c == u'\\' ? '/' : char(c.unicode());
    *destino = '\0';
}
