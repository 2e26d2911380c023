// Any bytes as a vCard file: the reader must not crash, must hand back trimmed contacts
// that are named or say why not, and what a page can hold of them must come back the same
// through the writer, whose lines stay within 75 octets without splitting a character.

#include "fuzz_contatos.h"
#include "vcard.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    const QList<Contato_Guardado> guardaveis = Confere_Leitura(Le_Vcard(bytes));

    const QByteArray escrito = Formata_Vcard(guardaveis);
    Exige(escrito.isEmpty() || escrito.endsWith("\r\n"), "termina em CR LF");
    for (QByteArrayView resto = escrito; !resto.isEmpty();) {
        const qsizetype fim = resto.indexOf("\r\n");
        Exige(fim >= 0, "cada linha termina em CR LF");
        const QByteArrayView linha = resto.first(fim);
        Exige(linha.size() <= 75, "linha de até 75 octetos");
        Exige(!linha.contains('\r') && !linha.contains('\n'), "quebra solta dentro de uma linha");
        Exige(E_Utf8(linha), "linha em UTF-8 inteiro");
        resto = resto.sliced(fim + 2);
    }
    if (!guardaveis.isEmpty())
        Confere_Releitura(guardaveis, Le_Vcard(escrito));
    return 0;
}
