/*
 * Times the program's storage and window operations, and beside most of them a floor that does
 * comparable file work with bare system calls. Each benchmark first builds an Acervo, which points
 * the program's folder at a temporary directory; program calls and floors then reach the same
 * paths, the floors through Nativo. Preparation stays before the timed loop, and a failure seen
 * here marks the run through SkipWithError instead of giving a figure. The program folder and the
 * platform belong to the whole process, so a store has to exist before paths are resolved, and
 * Registra_Operacoes installs the platform before registering anything.
 */
#include "operacoes.h"

#include "frmsplash.h"
#include "frmvarnelo.h"
#include "letras.h"
#include "loja.h"
#include "pagina.h"
#include "pastas.h"
#include "plataforma.h"
#include "respostas.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Built on the first call and kept to the end of the process; its constructor installs it as the
// current platform. The reference lets a benchmark set the text that the next input box returns.
Respostas &Plataforma_Da_Bench()
{
    static Respostas plataforma;
    return plataforma;
}

Entradas Pagina_Cheia(int variante)
{
    Entradas e;
    const QString marca = variante ? QStringLiteral(" II") : QString();
    e[0] = { QStringLiteral("Mariana Albuquerque") + marca, QStringLiteral("(11) 3333-4444") };
    e[1] = { QStringLiteral("Márcio Simões") + marca, QStringLiteral("0800 123 456") };
    e[2] = { QStringLiteral("Maria da Conceição") + marca, QStringLiteral("21 98888-7777") };
    e[3] = { QStringLiteral("Mauro") + marca, QStringLiteral("31 2222-1111") };
    e[4] = { QStringLiteral("Melissa Nogueira") + marca, QStringLiteral("+55 41 5555 6666") };
    return e;
}

// Every benchmark works in a store of its own; the floors use the very same files.
class Acervo
{
public:
    explicit Acervo(bool completo = true)
    {
        // The folder comes first because Cria works on paths relative to it. With `completo` false
        // the store is left empty for benchmarks that time the creation itself.
        Define_Pasta_Programa(pasta.path());
        if (completo)
            Cria();
    }

    bool Cria() const
    {
        if (Cria_Pasta(Pasta_Dados_Relativa()))
            return false;
        for (const QChar letra : Letras)
            if (Cria_Pasta(Pasta_Letra_Relativa(letra)))
                return false;
        for (const QChar letra : Letras)
            for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
                if (Cria_Pagina(Caminho_Relativo(letra, pagina), pagina))
                    return false;
        return true;
    }

    // Pages with five entries, as a letter in use has.
    [[nodiscard]] static bool Preenche(QChar letra)
    {
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
            if (Grava_Pagina(letra, pagina, Pagina_Cheia(pagina % 2)))
                return false;
        return true;
    }

    // Only the data folder goes; the temporary directory stays, so Cria can run again in the next
    // iteration.
    void Apaga() const { std::filesystem::remove_all(Nativo(Pasta_Dados_Relativa())); }

    static std::string Nativo(const QString &relativo)
    {
        return QFile::encodeName(Caminho_Completo(relativo)).toStdString();
    }

private:
    QTemporaryDir pasta;
};

// Has to follow the failed call at once, since it reads errno. SkipWithError does not leave the
// benchmark, so the false returned here tells the caller to stop.
bool Erro(benchmark::State &estado, const char *o_que)
{
    estado.SkipWithError((std::string(o_que) + ": " + std::strerror(errno)).c_str());
    return false;
}

// The floors: what the same bytes cost with nothing but the system calls.
bool Escreve_Cru(benchmark::State &estado, const std::string &caminho, const QByteArray &bytes, int extra = 0)
{
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | extra, 0644);
    if (fd < 0)
        return Erro(estado, "open");
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        return Erro(estado, "write");
    // O_EXCL is also the sign that the caller is replacing a page: only then are the data forced
    // to disk. Criacao_Piso passes no extra flag, so its files are not synchronised.
    if (extra == O_EXCL && ::fdatasync(fd) != 0)
        return Erro(estado, "fdatasync");
    if (::close(fd) != 0)
        return Erro(estado, "close");
    return true;
}

bool Le_Cru(benchmark::State &estado, const std::string &caminho)
{
    char bytes[4096];
    const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Erro(estado, "open");
    const ssize_t lidos = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    // An end of file at once counts as a failure too, so an empty page cannot pass as a quick
    // read.
    if (lidos <= 0)
        return Erro(estado, "read");
    benchmark::DoNotOptimize(bytes);
    return true;
}

void Criacao_Varnelo(benchmark::State &estado)
{
    Acervo acervo(false);
    for (auto _ : estado) {
        if (!acervo.Cria()) {
            estado.SkipWithError("criação falhou");
            break;
        }
        estado.PauseTiming();
        acervo.Apaga();
        estado.ResumeTiming();
    }
}

void Criacao_Piso(benchmark::State &estado)
{
    Acervo acervo(false);
    // Paths and page bytes are made ready here so that the timed part below holds only mkdir,
    // open, write and close. The data folder is first in `pastas`, the order Cria uses.
    std::vector<std::string> pastas { Acervo::Nativo(Pasta_Dados_Relativa()) };
    for (const QChar letra : Letras)
        pastas.push_back(Acervo::Nativo(Pasta_Letra_Relativa(letra)));
    std::vector<std::pair<std::string, QByteArray>> paginas;
    for (const QChar letra : Letras)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
            paginas.emplace_back(
                Acervo::Nativo(Caminho_Relativo(letra, pagina)), *Formata_Pagina(pagina, Entradas {}));
    for (auto _ : estado) {
        for (const std::string &pasta : pastas)
            if (::mkdir(pasta.c_str(), 0777) != 0)
                return void(Erro(estado, "mkdir"));
        for (const auto &[caminho, bytes] : paginas)
            if (!Escreve_Cru(estado, caminho, bytes))
                return;
        estado.PauseTiming();
        acervo.Apaga();
        estado.ResumeTiming();
    }
}

// The splash's own check (with its version label, set again to the same text); it ends the
// program on a missing page, which the platform below turns into a failed run.
void Verificacao_Varnelo(benchmark::State &estado)
{
    Acervo acervo;
    frmSplash splash;
    for (auto _ : estado)
        splash.Load();
}

void Verificacao_Piso(benchmark::State &estado)
{
    Acervo acervo;
    std::vector<std::string> paginas;
    for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
        for (const QChar letra : Letras)
            paginas.push_back(Acervo::Nativo(Caminho_Relativo(letra, pagina)));
    for (auto _ : estado) {
        for (const std::string &caminho : paginas) {
            struct stat info;
            if (::stat(caminho.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                return void(Erro(estado, "stat"));
        }
    }
}

void Leitura_Varnelo(benchmark::State &estado)
{
    Acervo acervo;
    if (Grava_Pagina(u'M', 3, Pagina_Cheia(0)))
        return void(estado.SkipWithError("a página não pôde ser gravada"));
    for (auto _ : estado) {
        // A new object each time, so every read starts from blank entries instead of the last
        // result; making and destroying it is part of the time.
        Entradas entradas;
        if (Le_Pagina(u'M', 3, entradas))
            return void(estado.SkipWithError("leitura falhou"));
        benchmark::DoNotOptimize(entradas);
    }
}

void Leitura_Piso(benchmark::State &estado)
{
    Acervo acervo;
    const QString relativo = Caminho_Relativo(u'M', 3);
    if (Grava_Pagina(u'M', 3, Pagina_Cheia(0)))
        return void(estado.SkipWithError("a página não pôde ser gravada"));
    const std::string caminho = Acervo::Nativo(relativo);
    for (auto _ : estado)
        if (!Le_Cru(estado, caminho))
            return;
}

void Gravacao_Varnelo(benchmark::State &estado)
{
    Acervo acervo;
    // Two contents in turn, 0, 1, 0, 1, so each save changes the bytes that the one before left.
    const Entradas conteudos[] = { Pagina_Cheia(0), Pagina_Cheia(1) };
    int vez = 0;
    for (auto _ : estado)
        if (Grava_Pagina(u'M', 3, conteudos[vez++ % 2]))
            return void(estado.SkipWithError("gravação falhou"));
}

// The same page write through the same replacement, without the history's record: what a
// save cost before the history (it may cost at most 1.2 times this with it).
void Gravacao_Sem_Historico(benchmark::State &estado)
{
    Acervo acervo;
    const QString relativo = Caminho_Relativo(u'M', 3);
    const QByteArray conteudos[]
        = { *Formata_Pagina(3, Pagina_Cheia(0)), *Formata_Pagina(3, Pagina_Cheia(1)) };
    int vez = 0;
    for (auto _ : estado)
        if (Substitui_Arquivo(relativo, conteudos[vez++ % 2], Tamanho_Maximo_Pagina))
            return void(estado.SkipWithError("gravação falhou"));
}

void Gravacao_Piso(benchmark::State &estado)
{
    Acervo acervo;
    const QString relativo = Caminho_Relativo(u'M', 3);
    const std::string caminho = Acervo::Nativo(relativo);
    const std::string temporario = caminho + ".tmp";
    const std::string pasta = Acervo::Nativo(Pasta_Letra_Relativa(u'M'));
    const QByteArray conteudos[]
        = { *Formata_Pagina(3, Pagina_Cheia(0)), *Formata_Pagina(3, Pagina_Cheia(1)) };
    int vez = 0;
    for (auto _ : estado) {
        // The new bytes go to a temporary file and are synchronised before the rename, so the
        // page's name never points at half-written data. O_EXCL refuses a file already there; the
        // rename of each round frees the name for the next.
        if (!Escreve_Cru(estado, temporario, conteudos[vez++ % 2], O_EXCL))
            return;
        if (::rename(temporario.c_str(), caminho.c_str()) != 0)
            return void(Erro(estado, "rename"));
        // A rename is a change to the folder, so the folder itself is synchronised to make it
        // last.
        const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            return void(Erro(estado, "fsync da pasta"));
        ::close(fd);
    }
}

// The window's own search, from letter C page 4, for a name that no page of M holds.
void Busca_Varnelo(benchmark::State &estado)
{
    Acervo acervo;
    if (!Acervo::Preenche(u'M'))
        return void(estado.SkipWithError("a letra M não pôde ser preenchida"));
    Plataforma_Da_Bench().resposta = QStringLiteral("Marta Inexistente");
    frmVarnelo janela(Loja::Do_Programa());
    // Shown before the loop, with its pending events handled, so the window's first appearance is
    // not charged to the search.
    janela.show();
    QApplication::processEvents();
    janela.Letra_MouseDown(2, Qt::LeftButton);
    janela.Mostra_Letra(u'C', 4);
    // Respostas answers the input box and lets the notices pass without a dialog, so no time is
    // spent waiting for a person.
    for (auto _ : estado)
        janela.lblPesquisar_MouseDown(Qt::LeftButton);
    // A search that finds nothing is expected to return to where it began; ending elsewhere would
    // mean that iterations started from different places, so the run is marked as failed.
    if (janela.Letra_Atual() != u'C' || janela.Pagina() != 4)
        estado.SkipWithError("a busca não voltou a C, página 4");
}

void Busca_Piso(benchmark::State &estado)
{
    Acervo acervo;
    if (!Acervo::Preenche(u'M'))
        return void(estado.SkipWithError("a letra M não pôde ser preenchida"));
    std::vector<std::string> leituras;
    // Each page read once, as the program reads it.
    for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
        leituras.push_back(Acervo::Nativo(Caminho_Relativo(u'M', pagina)));
    // One more read for the page to which the search goes back, making Paginas_Por_Letra + 1 in
    // all.
    leituras.push_back(Acervo::Nativo(Caminho_Relativo(u'C', 4)));
    for (auto _ : estado)
        for (const std::string &caminho : leituras)
            if (!Le_Cru(estado, caminho))
                return;
}

void Janela_Varnelo(benchmark::State &estado)
{
    Acervo acervo;
    if (!Acervo::Preenche(u'A'))
        return void(estado.SkipWithError("a letra A não pôde ser preenchida"));
    for (auto _ : estado) {
        auto janela = std::make_unique<frmVarnelo>(Loja::Do_Programa());
        janela->show();
        QApplication::processEvents();
        estado.PauseTiming();
        // Destruction and the events it leaves are kept off the clock, which covers only building,
        // showing and the first events.
        janela.reset();
        QApplication::processEvents();
        estado.ResumeTiming();
    }
}

void Registra(const char *nome, void (*funcao)(benchmark::State &))
{
    // Wall time is used because operations that wait on the disk would look cheaper in processor
    // time, which leaves those waits out.
    benchmark::RegisterBenchmark(nome, funcao)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

} // namespace

void Registra_Operacoes()
{
    Plataforma_Da_Bench();
    Registra("criacao/varnelo", Criacao_Varnelo);
    Registra("criacao/piso", Criacao_Piso);
    Registra("verificacao/varnelo", Verificacao_Varnelo);
    Registra("verificacao/piso", Verificacao_Piso);
    Registra("leitura/varnelo", Leitura_Varnelo);
    Registra("leitura/piso", Leitura_Piso);
    Registra("gravacao/varnelo", Gravacao_Varnelo);
    Registra("gravacao/sem_historico", Gravacao_Sem_Historico);
    Registra("gravacao/piso", Gravacao_Piso);
    Registra("busca/varnelo", Busca_Varnelo);
    Registra("busca/piso", Busca_Piso);
    Registra("janela/varnelo", Janela_Varnelo);
}
