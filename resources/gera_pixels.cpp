// Build step: turns a picture of ours into its pixels as C++, so that the program shows it
// without decoding anything, and no image plugin is looked for at start-up. The PNG stays
// the source; this file is written again whenever the PNG changes.
//
//   gera_pixels ENTRADA.png SAIDA.cpp CABECALHO.h FUNCAO
//   SAIDA.cpp defines QImage FUNCAO(), declared in CABECALHO.h: the picture in QImage::Format_RGB32 over
//   pixels compiled into the program (shared, never copied, read-only).

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fputs("uso: gera_pixels ENTRADA.png SAIDA.cpp CABECALHO.h FUNCAO\n", stderr);
        return 2;
    }
    QImageReader leitor(QFile::decodeName(argv[1]));
    const QImage imagem = leitor.read().convertToFormat(QImage::Format_RGB32);
    if (imagem.isNull()) {
        std::fprintf(stderr, "gera_pixels: %s: %s\n", argv[1], qPrintable(leitor.errorString()));
        return 1;
    }

    // 32-bit words, not bytes: a pixel of RGB32 is 0xffRRGGBB in the machine's own order.
    QByteArray texto;
    texto.reserve(imagem.width() * imagem.height() * 12 + 1024);
    texto += "// Written by gera_pixels from ";
    texto += QFile::decodeName(argv[1]).section(u'/', -1).toUtf8();
    texto += "; do not edit.\n#include \"";
    texto += argv[3];
    texto += "\"\n\n#include <QImage>\n\nnamespace\n{\nalignas(16) const quint32 pixels[] = {\n";
    for (int y = 0; y < imagem.height(); ++y) {
        const auto *linha = reinterpret_cast<const quint32 *>(imagem.constScanLine(y));
        for (int x = 0; x < imagem.width(); ++x) {
            char palavra[16];
            std::snprintf(palavra, sizeof palavra, "0x%08x,", unsigned(linha[x]));
            texto += palavra;
            texto += (x % 8 == 7 || x + 1 == imagem.width()) ? '\n' : ' ';
        }
    }
    texto += "};\n} // namespace\n\nQImage ";
    texto += argv[4];
    texto += "()\n{\n    return QImage(reinterpret_cast<const uchar *>(pixels), ";
    texto += QByteArray::number(imagem.width()) + ", " + QByteArray::number(imagem.height()) + ", "
        + QByteArray::number(imagem.width() * 4) + ", QImage::Format_RGB32);\n}\n";

    QSaveFile saida(QFile::decodeName(argv[2]));
    if (!saida.open(QIODevice::WriteOnly) || saida.write(texto) != texto.size() || !saida.commit()) {
        std::fprintf(stderr, "gera_pixels: %s: %s\n", argv[2], qPrintable(saida.errorString()));
        return 1;
    }
    return 0;
}
