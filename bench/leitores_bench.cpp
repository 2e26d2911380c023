// The vCard and CSV readers over files from 1 MiB to 64 MiB, as phones and programs write
// them and in the shapes that once made them quadratic or unbounded, with the peak resident
// memory of each read (the file's own bytes included) and what the read added to it. The
// table at the end gives the medians, the contacts read (or that the file was refused, past
// Contatos_Maximos) and each shape's growth from the smallest size to the largest: a linear
// reader grows as the size does.
//
//   leitores_bench [--benchmark_repetitions=N] [Google Benchmark flags]

#include "csv.h"
#include "principal.h"
#include "vcard.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{

// The bytes of one line, repeated up to `tamanho`, between a head and a tail.
QByteArray Repete(QByteArrayView cabeca, QByteArrayView linha, QByteArrayView cauda, qsizetype tamanho)
{
    // Lines are added while one more still leaves room for the tail, so the result passes
    // `tamanho` only if head and tail alone do. For Vcard_Em_Branco at 1 MiB, 1,048,576 bytes less
    // 21 of head and 11 of tail hold 524,272 lines of 2 bytes. `linha` must not be empty, or the
    // loop would never end.
    QByteArray bytes;
    bytes.reserve(tamanho + linha.size() + cauda.size());
    bytes += cabeca;
    while (bytes.size() + linha.size() + cauda.size() <= tamanho)
        bytes += linha;
    bytes += cauda;
    return bytes;
}

// Alternates a 2.1 card with a quoted-printable name and a 3.0 card with a folded note, numbering
// each so that no two contacts are equal. The size is tested before a card is added, so the last
// card is whole and the result may pass `tamanho` by less than one card, which the extra 512 bytes
// reserved cover.
QByteArray Cartoes(qsizetype tamanho)
{
    QByteArray bytes;
    bytes.reserve(tamanho + 512);
    for (int i = 0; bytes.size() < tamanho; ++i) {
        const QByteArray numero = QByteArray::number(i);
        if (i % 2 == 0)
            bytes += "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Sim=C3=B5es;Jo="
                     "C3=A3o "
                + numero + "\r\nTEL;CELL;PREF:+55 11 98888-" + numero + "\r\nTEL;HOME:(11) 3333-" + numero
                + "\r\nEND:VCARD\r\n";
        else
            bytes += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Mariana Lopes Ferreira " + numero
                + "\r\nN:Ferreira;Mariana;Lopes;;\r\nTEL;TYPE=CELL,pref:(21) 99876-" + numero
                + "\r\nTEL;TYPE=WORK:(21) 2555-" + numero + "\r\nEMAIL:mariana" + numero
                + "@exemplo.invalid\r\nNOTE:uma nota que se dobra em duas linhas porque passa de setenta e "
                  "cinco\r\n "
                  "octetos\r\nEND:VCARD\r\n";
    }
    return bytes;
}

// Each added line starts with a space and ends in "=", so it can be taken as a continuation by
// folding or by a quoted-printable soft break, and a colon never comes. A reader that searched the
// joined line again from its start at every step would do quadratic work.
QByteArray Sem_Dois_Pontos(qsizetype tamanho)
{
    return Repete("BEGIN:VCARD\r\nFN:Ana\r\nX=\r\n", " =\r\n", "END:VCARD\r\n", tamanho);
}

// The quote opened in the parameter is not closed, so the colons in the folded lines count as
// quoted text and not as the start of the value.
QByteArray Aspas_No_Parametro(qsizetype tamanho)
{
    return Repete("BEGIN:VCARD\r\nFN:Ana\r\nX;P=\"\r\n", " :=\r\n", "END:VCARD\r\n", tamanho);
}

QByteArray Vcard_Em_Branco(qsizetype tamanho)
{
    return Repete("BEGIN:VCARD\r\nFN:Ana\r\n", "\r\n", "END:VCARD\r\n", tamanho);
}

QByteArray Sem_End(qsizetype tamanho)
{
    return Repete({}, "BEGIN:VCARD\r\nFN:Ana\r\n", {}, tamanho);
}

QByteArray Nome_Dobrado(qsizetype tamanho)
{
    return Repete("BEGIN:VCARD\r\nFN:Ana\r\n", " Maria Sousa Lima Barros Cunha Teixeira Andrade\r\n",
        "END:VCARD\r\n", tamanho);
}

QByteArray Parametros(qsizetype tamanho)
{
    return Repete("BEGIN:VCARD\r\nFN:Ana\r\nTEL", ";", ":1\r\nEND:VCARD\r\n", tamanho);
}

QByteArray Valores_De_Parametro(qsizetype tamanho)
{
    return Repete("BEGIN:VCARD\r\nFN:Ana\r\nTEL;TYPE=", ",", ":1\r\nEND:VCARD\r\n", tamanho);
}

QByteArray Partes_De_N(qsizetype tamanho)
{
    return Repete("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lima;", "Ana,", "\r\nEND:VCARD\r\n", tamanho);
}

QByteArray Componentes_De_N(qsizetype tamanho)
{
    return Repete("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lima;Ana", ";", "\r\nEND:VCARD\r\n", tamanho);
}

QByteArray Muitos_Tel(qsizetype tamanho)
{
    QByteArray bytes = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana\r\n";
    bytes.reserve(tamanho + 64);
    for (int i = 0; bytes.size() < tamanho; ++i)
        bytes += "TEL:" + QByteArray::number(i) + "\r\n";
    return bytes + "END:VCARD\r\n";
}

QByteArray Cabecalho_De_Palavras(qsizetype tamanho)
{
    return Repete("Nome,Telefone,", "a ", "\r\nAna,1\r\n", tamanho);
}

// The header has 10,000 columns in 60,000 bytes, and each 3-byte record fills only the first. At 1
// MiB that is 329,525 records, so a reader that visited every header column for each record would
// take some 3.3 billion steps.
QByteArray Colunas_De_Telefone(qsizetype tamanho)
{
    return Repete("Nome," + QByteArray("Phone,").repeated(9998) + "Phone\r\n", "a\r\n", {}, tamanho);
}

QByteArray Planilha(qsizetype tamanho)
{
    QByteArray bytes = "Name,Given Name,Additional Name,Family Name,Nickname,Notes,Group Membership,"
                       "E-mail 1 - Type,E-mail 1 - Value,Phone 1 - Type,Phone 1 - Value,Phone 2 - Type,"
                       "Phone 2 - Value\r\n";
    bytes.reserve(tamanho + 512);
    for (int i = 0; bytes.size() < tamanho; ++i) {
        const QByteArray numero = QByteArray::number(i);
        // The literals are split after \xB5 because a hexadecimal escape takes every hex digit
        // that follows: the "e" of "es" would become part of it. The quotes around the note keep
        // its comma inside one cell, and " ::: " puts two phones in one cell.
        bytes += "Jo\xC3\xA3o Sim\xC3\xB5"
                 "es "
            + numero + ",Jo\xC3\xA3o,,"
            + "Sim\xC3\xB5"
              "es "
            + numero + ",,\"nota, com v\xC3\xADrgula\",* myContacts,* Home,joao" + numero
            + "@exemplo.invalid,Mobile,+55 11 98888-" + numero + " ::: +55 11 97777-" + numero
            + ",Home,(11) 3333-" + numero + "\r\n";
    }
    return bytes;
}

QByteArray Csv_Em_Branco(qsizetype tamanho)
{
    return Repete("Nome,Telefone\r\n", "\n", "Ana,1\r\n", tamanho);
}

QByteArray Campo_Longo(qsizetype tamanho)
{
    return Repete("Nome,Telefone\r\n\"Ana", "\r\nmais uma linha do mesmo campo", "\",1\r\n", tamanho);
}

QByteArray Celulas_Vazias(qsizetype tamanho)
{
    return Repete("Nome,Telefone\r\nAna,1", ",", "\r\n", tamanho);
}

struct Forma {
    const char *nome;
    const char *descricao;
    QByteArray (*gera)(qsizetype);
    bool vcard;
};
// Each `nome` must be unique: it names the benchmark and starts the key under which Relator keeps
// its figures. The table follows this order.
constexpr Forma Formas[] = {
    { "vcard_cartoes", "vCard: cartões de celular e de iPhone", Cartoes, true },
    { "vcard_sem_dois_pontos", "vCard: linha sem \":\" terminada em \"=\" e dobrada", Sem_Dois_Pontos, true },
    { "vcard_aspas_no_parametro", "vCard: aspas abertas num parâmetro, linhas dobradas com \":\"",
        Aspas_No_Parametro, true },
    { "vcard_linhas_em_branco", "vCard: linhas em branco", Vcard_Em_Branco, true },
    { "vcard_sem_end", "vCard: BEGIN:VCARD sem END:VCARD", Sem_End, true },
    { "vcard_nome_dobrado", "vCard: um nome dobrado em muitas linhas", Nome_Dobrado, true },
    { "vcard_parametros", "vCard: um TEL com milhões de \";\"", Parametros, true },
    { "vcard_valores_de_parametro", "vCard: um TYPE com milhões de \",\"", Valores_De_Parametro, true },
    { "vcard_partes_de_n", "vCard: um N com milhões de nomes separados por \",\"", Partes_De_N, true },
    { "vcard_componentes_de_n", "vCard: um N com milhões de \";\"", Componentes_De_N, true },
    { "vcard_muitos_tel", "vCard: um cartão com milhões de TEL", Muitos_Tel, true },
    { "csv_google", "CSV: linhas do Google Contacts", Planilha, false },
    { "csv_linhas_em_branco", "CSV: linhas em branco", Csv_Em_Branco, false },
    { "csv_campo_longo", "CSV: um campo entre aspas em muitas linhas", Campo_Longo, false },
    { "csv_cabecalho_de_palavras", "CSV: uma coluna de cabeçalho com milhões de palavras",
        Cabecalho_De_Palavras, false },
    { "csv_colunas_de_telefone", "CSV: linhas curtas sob 10.000 colunas de telefone", Colunas_De_Telefone,
        false },
    { "csv_celulas_vazias", "CSV: uma linha de células vazias", Celulas_Vazias, false },
};

// Finalize takes entry 0 as the smallest size and entry 3 as the largest, so a change here has to
// keep the order and the index in step.
constexpr int Tamanhos_Mib[] = { 1, 4, 16, 64 };

void Le(benchmark::State &estado, const Forma &forma)
{
    // Built before the loop, so making the file is not timed; `<< 20` turns MiB into bytes, 64
    // giving 67,108,864. The bytes are already resident when the peak is reset, so they count in
    // `pico` but not in `acrescimo`.
    const QByteArray bytes = forma.gera(qsizetype(estado.range(0)) << 20);
    double pico = 0;
    double acrescimo = 0;
    qsizetype contatos = 0;
    bool recusado = false;
    for (auto _ : estado) {
        estado.PauseTiming();
        const double antes = Recomeca_Pico();
        estado.ResumeTiming();
        const Leitura_Contatos leitura = forma.vcard ? Le_Vcard(bytes) : Le_Csv(bytes);
        estado.PauseTiming();
        // The peak is read while `leitura` still exists. If 70 MiB were resident before the read
        // and the peak is 95, the read added 25.
        pico = Campo_Status_Mib("VmHWM:");
        acrescimo = pico - antes;
        contatos = leitura.contatos.size();
        recusado = !leitura.erro.isEmpty();
        // `leitura` is destroyed at the end of the loop body, after the clock restarts, so freeing
        // the contacts is part of the time.
        estado.ResumeTiming();
    }
    estado.SetBytesProcessed(estado.iterations() * bytes.size());
    estado.counters["pico_MiB"] = pico;
    estado.counters["leitura_MiB"] = acrescimo;
    estado.counters["contatos"] = double(contatos);
    estado.counters["recusado"] = recusado;
}

// The console output as usual, and the medians kept for the table.
class Relator : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &execucoes) override
    {
        ConsoleReporter::ReportRuns(execucoes);
        for (const Run &execucao : execucoes) {
            if (!Execucao_Da_Tabela(execucao))
                continue;
            // The key is the shape's name and its argument, such as "vcard_cartoes/1", the same
            // text Finalize builds. When single runs are reported as well as aggregates, the
            // median comes later and replaces them.
            Medida &medida = medidas[execucao.run_name.function_name + "/" + execucao.run_name.args];
            medida.ms = execucao.GetAdjustedRealTime();
            medida.pico = execucao.counters.at("pico_MiB").value;
            medida.leitura = execucao.counters.at("leitura_MiB").value;
            medida.contatos = execucao.counters.at("contatos").value;
            medida.recusado = execucao.counters.at("recusado").value > 0;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf(
            "\n| Forma | MiB | ms (mediana) | MiB/s | pico RSS (MiB) | da leitura (MiB) | contatos |\n"
            "|---|---:|---:|---:|---:|---:|---:|\n");
        for (const Forma &forma : Formas) {
            for (const int mib : Tamanhos_Mib) {
                const auto achada = medidas.find(std::string(forma.nome) + "/" + std::to_string(mib));
                if (achada == medidas.end())
                    continue;
                const Medida &m = achada->second;
                const std::string contatos = m.recusado ? "recusado" : std::to_string(qint64(m.contatos));
                std::printf("| %s | %d | %.1f | %.0f | %.1f | %.1f | %s |\n", forma.descricao, mib, m.ms,
                    m.ms > 0 ? mib / (m.ms / 1000) : 0.0, m.pico, m.leitura, contatos.c_str());
            }
            const auto menor = medidas.find(std::string(forma.nome) + "/" + std::to_string(Tamanhos_Mib[0]));
            const auto maior = medidas.find(std::string(forma.nome) + "/" + std::to_string(Tamanhos_Mib[3]));
            // From 1 to 64 MiB the size grows 64 times: a linear reader shows about ×64, a
            // quadratic one about ×4096. A zero time for the smallest size cannot be a divisor, so
            // it prints no growth row.
            if (menor != medidas.end() && maior != medidas.end() && menor->second.ms > 0)
                std::printf("| %s | crescimento de %d a %d MiB (×%d) | ×%.1f | | | | |\n", forma.descricao,
                    Tamanhos_Mib[0], Tamanhos_Mib[3], Tamanhos_Mib[3] / Tamanhos_Mib[0],
                    maior->second.ms / menor->second.ms);
        }
    }

private:
    // The median is taken for each figure apart, so `pico` and `leitura` may come from different
    // repetitions.
    struct Medida {
        double ms = 0;
        double pico = 0;
        double leitura = 0;
        double contatos = 0;
        bool recusado = false;
    };
    std::map<std::string, Medida> medidas;
};

} // namespace

int main(int argc, char *argv[])
{
    if (!Inicia_Benchmark(argc, argv, 3))
        return 2;
    Registra_Series(Formas, Tamanhos_Mib, Le);
    Relator relator;
    // The table is printed from inside this call, which ends by calling Finalize on the reporter.
    benchmark::RunSpecifiedBenchmarks(&relator);
    benchmark::Shutdown();
    return 0;
}
