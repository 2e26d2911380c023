// Any bytes as the history file: a line read as a record is written back to the same line's
// record, the walk back over the file visits exactly the lines that are records (a last one
// without its LF left out), and a compaction keeps a whole-line end of the file.

#include "historico.h"
#include "loja_teste.h"
#include "pastas.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

void Exige(bool condicao, const char *o_que)
{
    if (!condicao) {
        std::fprintf(stderr, "falhou: %s\n", o_que);
        std::abort();
    }
}

bool Iguais(const Mudanca &a, const Mudanca &b)
{
    return a.momento == b.momento && a.origem == b.origem && a.letra == b.letra && a.pagina == b.pagina
        && a.posicao == b.posicao && a.antes == b.antes && a.depois == b.depois;
}

bool Grava(const QString &caminho, const QByteArray &bytes)
{
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) && arquivo.write(bytes) == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char *>(dados), qsizetype(tamanho));
    QList<Mudanca> registros;
    const qsizetype fim = bytes.lastIndexOf('\n') + 1;
    for (const QByteArray &linha : bytes.first(fim).split('\n')) {
        const std::optional<Mudanca> m = Interpreta_Registro(linha);
        if (!m)
            continue;
        const QByteArray escrita = Formata_Registro(*m);
        const std::optional<Mudanca> de_novo = Interpreta_Registro(escrita);
        Exige(de_novo && Iguais(*m, *de_novo), "um registro escrito de novo volta outro");
        registros.prepend(*m);
    }

    // The store is "." inside a folder of a random name: that name, compared and copied along every
    // path, would make libFuzzer learn differently from run to run (every path given to the fuzzer
    // is absolute, so the change of folder loses none of them).
    static QTemporaryDir pasta;
    static const bool dentro = QDir::setCurrent(pasta.path());
    Exige(dentro, "a pasta de teste");
    Define_Pasta_Programa(QStringLiteral("."));
    static const bool montada = Monta_Loja();
    Exige(montada, "a agenda de teste");
    const QString historico = Caminho_Completo(Caminho_Historico_Relativo());
    Exige(Grava(historico, bytes), "o histórico de teste");
    QList<Mudanca> vistos;
    Exige(!Percorre_Historico([&](const Mudanca &m) {
        vistos.append(m);
        return true;
    }),
        "a leitura do histórico");
    Exige(vistos.size() == registros.size(), "a leitura não vê as linhas que são registros");
    for (qsizetype i = 0; i < vistos.size(); ++i)
        Exige(Iguais(vistos[i], registros[i]), "a leitura vê outro registro");

    Exige(!Compacta_Historico(0), "a compactação");
    QFile arquivo(historico);
    Exige(arquivo.open(QIODevice::ReadOnly), "o histórico compactado");
    const QByteArray compactado = arquivo.readAll();
    Exige(bytes.first(fim).endsWith(compactado), "a compactação não guarda um fim do arquivo");
    Exige(compactado.isEmpty() || bytes.first(fim).at(fim - compactado.size() - 1) == '\n'
            || compactado.size() == fim,
        "a compactação corta uma linha");
    return 0;
}
