// The export over a full store (1,250 entries) whose names make the page files 1 MiB to
// 64 MiB in all: the writers alone (Formata_Vcard, Formata_Csv) over the entries as read, and
// the whole --exportar (reading every page, writing the file, syncing it). The table at the
// end gives the medians and each step's growth from the smallest store to the largest: a
// linear export grows as the store does.
//
//   exportacao_bench [--benchmark_repetitions=N] [Google Benchmark flags]

#include "acervo.h"
#include "agenda.h"
#include "contatos_linha.h"
#include "csv.h"
#include "letras.h"
#include "pastas.h"
#include "principal.h"
#include "vcard.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int Tamanhos_Mib[] = { 1, 4, 16, 64 };

// Every slot filled, names with accents (two bytes each in UTF-8, one on the page) and a
// CSV-escaped start now and then, so the writers do all their work.
bool Enche_Acervo(int mib)
{
    const qsizetype entradas = qsizetype(Letras.size()) * Paginas_Por_Letra * Posicoes_Por_Pagina;
    const qsizetype por_nome = (qsizetype(mib) << 20) / entradas;
    int numero = 0;
    for (const QChar letra : Letras)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            Entradas conteudo;
            for (Entrada &entrada : conteudo) {
                QString nome
                    = QString(letra) + QStringLiteral("ana João Simões ") + QString::number(++numero);
                if (numero % 7 == 0)
                    nome.prepend(u'=');
                while (nome.size() < por_nome)
                    nome += QStringLiteral(" Conceição Ferreira");
                nome.truncate(por_nome);
                entrada = { nome, QStringLiteral("+55 (11) 3333-%1").arg(numero, 4, 10, QChar(u'0')) };
            }
            if (Grava_Pagina(letra, pagina, conteudo))
                return false;
        }
    return true;
}

qint64 Bytes_Das_Paginas(const QString &pasta)
{
    qint64 total = 0;
    for (QDirIterator i(pasta + QStringLiteral("/Dat"), { QStringLiteral("*.dat") }, QDir::Files,
             QDirIterator::Subdirectories);
         i.hasNext();)
        total += QFileInfo(i.next()).size();
    return total;
}

struct Acervo_Medido {
    QString pasta;
    qint64 bytes = 0;
    QList<Contato_Guardado> contatos;
};

void Formata(benchmark::State &estado, const Acervo_Medido *loja, bool vcard)
{
    qsizetype saida = 0;
    for (auto _ : estado) {
        const QByteArray bytes = vcard ? Formata_Vcard(loja->contatos) : Formata_Csv(loja->contatos);
        saida = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    estado.SetBytesProcessed(estado.iterations() * loja->bytes);
    estado.counters["saida_MiB"] = double(saida) / (1 << 20);
}

void Exporta(benchmark::State &estado, const Acervo_Medido *loja, const char *extensao)
{
    const QString arquivo = loja->pasta + QStringLiteral("/agenda.") + QLatin1String(extensao);
    for (auto _ : estado) {
        QString texto;
        QTextStream saida(&texto);
        QTextStream erros(&texto);
        if (Exporta_Contatos(arquivo, saida, erros) != 0)
            return void(estado.SkipWithError(qPrintable(texto)));
    }
    estado.SetBytesProcessed(estado.iterations() * loja->bytes);
    estado.counters["saida_MiB"] = double(QFileInfo(arquivo).size()) / (1 << 20);
}

class Relator : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &execucoes) override
    {
        ConsoleReporter::ReportRuns(execucoes);
        for (const Run &execucao : execucoes) {
            if (!Execucao_Da_Tabela(execucao))
                continue;
            medidas[execucao.run_name.function_name][std::stoi(execucao.run_name.args)]
                = execucao.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n| Passo |");
        for (const int mib : Tamanhos_Mib)
            std::printf(" %d MiB (ms) |", mib);
        std::printf(" crescimento (×%d) |\n|---|", Tamanhos_Mib[3] / Tamanhos_Mib[0]);
        for (std::size_t i = 0; i <= std::size(Tamanhos_Mib); ++i)
            std::printf("---:|");
        std::printf("\n");
        for (const auto &[passo, tempos] : medidas) {
            std::printf("| %s |", passo.c_str());
            for (const int mib : Tamanhos_Mib) {
                const auto achado = tempos.find(mib);
                std::printf(
                    achado == tempos.end() ? " |" : " %.1f |", achado == tempos.end() ? 0.0 : achado->second);
            }
            const auto menor = tempos.find(Tamanhos_Mib[0]);
            const auto maior = tempos.find(Tamanhos_Mib[3]);
            if (menor != tempos.end() && maior != tempos.end() && menor->second > 0)
                std::printf(" ×%.1f |\n", maior->second / menor->second);
            else
                std::printf(" |\n");
        }
    }

private:
    std::map<std::string, std::map<int, double>> medidas;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!Inicia_Benchmark(argc, argv, 5))
        return 2;

    // One store a size, each in a folder of its own, made before anything is timed.
    std::vector<std::unique_ptr<QTemporaryDir>> pastas;
    std::vector<std::unique_ptr<Acervo_Medido>> lojas;
    for (const int mib : Tamanhos_Mib) {
        pastas.push_back(std::make_unique<QTemporaryDir>());
        auto loja = std::make_unique<Acervo_Medido>();
        loja->pasta = pastas.back()->path();
        Define_Pasta_Programa(loja->pasta);
        if (!Cria_Acervo() || !Enche_Acervo(mib) || Le_Contatos_Guardados(loja->contatos)) {
            std::fprintf(stderr, "a agenda de %d MiB não pôde ser feita\n", mib);
            return 1;
        }
        loja->bytes = Bytes_Das_Paginas(loja->pasta);
        lojas.push_back(std::move(loja));
    }
    // Exporta_Contatos works on the store of the program folder set: each size's runs set theirs.
    for (std::size_t i = 0; i < lojas.size(); ++i) {
        const Acervo_Medido *loja = lojas[i].get();
        const auto registra = [&](const char *nome, auto &&funcao) {
            benchmark::RegisterBenchmark(nome, funcao)
                ->Arg(Tamanhos_Mib[i])
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1);
        };
        registra("formata_vcard", [loja](benchmark::State &e) { Formata(e, loja, true); });
        registra("formata_csv", [loja](benchmark::State &e) { Formata(e, loja, false); });
        registra("exportar_vcf", [loja](benchmark::State &e) {
            Define_Pasta_Programa(loja->pasta);
            Exporta(e, loja, "vcf");
        });
        registra("exportar_csv", [loja](benchmark::State &e) {
            Define_Pasta_Programa(loja->pasta);
            Exporta(e, loja, "csv");
        });
    }
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    Define_Pasta_Programa(QString());
    return 0;
}
