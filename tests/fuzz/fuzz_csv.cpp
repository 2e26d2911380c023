// Any bytes as a CSV file: the reader must not crash, must hand back trimmed contacts that
// are named or say why not, and what a page can hold of them must come back the same
// through the writer.

#include "csv.h"
#include "fuzz_contatos.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    const QList<Contato_Guardado> guardaveis = Confere_Leitura(Le_Csv(bytes));

    const QByteArray escrito = Formata_Csv(guardaveis);
    Exige(escrito.startsWith("\xEF\xBB\xBF"), "começa com a marca de UTF-8");
    Exige(E_Utf8(escrito), "UTF-8");
    Confere_Releitura(guardaveis, Le_Csv(escrito));
    return 0;
}
