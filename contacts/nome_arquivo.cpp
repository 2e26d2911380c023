#include "nome_arquivo.h"

#include <QFile>

namespace
{

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0.
qsizetype Sequencia_Utf8(QByteArrayView bytes)
{
    const auto b = [&bytes](qsizetype i) { return uchar(bytes[i]); };
    const uchar primeiro = b(0);
    if (primeiro < 0x80)
        return 1;
    qsizetype tamanho = 0;
    char32_t minimo = 0;
    char32_t c = 0;
    if (primeiro >= 0xC2 && primeiro <= 0xDF) {
        tamanho = 2, minimo = 0x80, c = primeiro & 0x1F;
    } else if (primeiro >= 0xE0 && primeiro <= 0xEF) {
        tamanho = 3, minimo = 0x800, c = primeiro & 0x0F;
    } else if (primeiro >= 0xF0 && primeiro <= 0xF4) {
        tamanho = 4, minimo = 0x10000, c = primeiro & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < tamanho)
        return 0;
    for (qsizetype i = 1; i < tamanho; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (b(i) & 0x3F);
    }
    // Overlong forms, surrogates and what lies past U+10FFFF are not UTF-8.
    if (c < minimo || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return 0;
    return tamanho;
}

} // namespace

QString Nome_De_Bytes(QByteArrayView bytes)
{
#ifdef Q_OS_UNIX
    // Qt 6 takes the local 8-bit encoding of a Unix system to be UTF-8.
    QString nome;
    nome.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const qsizetype n = Sequencia_Utf8(bytes.sliced(i));
        if (n == 0) {
            nome.append(QChar(char16_t(0xDC00 + uchar(bytes[i]))));
            ++i;
            continue;
        }
        nome.append(QString::fromUtf8(bytes.sliced(i, n)));
        i += n;
    }
    return nome;
#else
    // Not built here: elsewhere the local 8-bit encoding is the system's code page.
    return QString::fromLocal8Bit(bytes);
#endif
}

QByteArray Bytes_Do_Nome(QStringView nome)
{
#ifdef Q_OS_UNIX
    QByteArray bytes;
    bytes.reserve(nome.size());
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < nome.size(); ++i) {
        if (nome[i].isHighSurrogate() && i + 1 < nome.size() && nome[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const int byte = Byte_Escapado(nome[i]);
        if (byte < 0)
            continue;
        bytes.append(nome.sliced(inicio, i - inicio).toUtf8());
        bytes.append(char(byte));
        inicio = i + 1;
    }
    bytes.append(nome.sliced(inicio).toUtf8());
    return bytes;
#else
    return QFile::encodeName(nome.toString());
#endif
}

int Byte_Escapado(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0xDC80 && u <= 0xDCFF ? int(u - 0xDC00) : -1;
}
