#include "cp1252.h"

#include <array>

namespace
{

// 0x80..0x9F; the undefined bytes keep their own value as a C1 control.
constexpr std::array<char16_t, 32> Faixa_80 = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
    0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

constexpr char16_t Caractere(unsigned char byte)
{
    return (byte >= 0x80 && byte <= 0x9F) ? Faixa_80[byte - 0x80] : char16_t(byte);
}

// -1 when the character has no byte.
int Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    for (int i = 0; i < int(Faixa_80.size()); ++i)
        if (Faixa_80[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

QString Decodifica_1252(QByteArrayView bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar *destino = texto.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        destino[i] = QChar(Caractere(static_cast<unsigned char>(bytes[i])));
    return texto;
}

bool Representavel_1252(char32_t caractere)
{
    return Byte(caractere) >= 0;
}

std::optional<QByteArray> Codifica_1252(QStringView texto, char32_t *invalido)
{
    // Never more bytes than UTF-16 units: the buffer is sized once and cut to what was written.
    QByteArray bytes(texto.size(), Qt::Uninitialized);
    char *destino = bytes.data();
    for (qsizetype i = 0; i < texto.size(); ++i) {
        char32_t c = texto[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(texto[i].unicode(), texto[i + 1].unicode());
            ++i;
        }
        const int b = Byte(c);
        if (b < 0) {
            if (invalido)
                *invalido = c;
            return std::nullopt;
        }
        *destino++ = char(b);
    }
    bytes.truncate(destino - bytes.constData());
    return bytes;
}
