/*
 * Times what a user does in the phone book window, by mouse and by keyboard, and also the loading
 * of the splash picture and the handling of very long pages. Each window benchmark builds a Cena,
 * which makes a new store in a temporary folder and opens the window on it, then presses real
 * widgets inside the timing loop. Steps that only prepare the next round run with the clock
 * paused. The window or the stored page is checked too, so that a press that did nothing shows as
 * an error and not as a fast time. The program folder is one shared setting, so two Cena objects
 * must not live at once.
 */
#include "comandos.h"

#include "acervo.h"
#include "frmlocalizar.h"
#include "frmvarnelo.h"
#include "imagem_splash.h"
#include "letras.h"
#include "loja.h"
#include "pagina.h"
#include "pastas.h"
#include "plataforma.h"
#include "respostas.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <string>

namespace
{

// A whole store of empty pages, letter M full on its ten pages, and the window on it,
// shown offscreen as the program shows it.
class Cena
{
public:
    Cena()
    {
        // The folder must be set first: Cria_Acervo and Grava_Pagina both work in the program
        // folder of the moment.
        Define_Pasta_Programa(pasta.path());
        bool ok = Cria_Acervo();
        // Pages count from 1. Grava_Pagina gives a true value on failure, hence the "!"; after a
        // first failure the && stops further writes.
        for (int p = 1; p <= Paginas_Por_Letra; ++p)
            ok = ok && !Grava_Pagina(u'M', p, Pagina_Cheia(p));
        if (!ok) {
            std::fprintf(stderr, "varnelo_bench: não foi possível criar o acervo\n");
            std::exit(1);
        }
    }
    // The members go after this body, last declared first: the window is destroyed, then the
    // temporary folder is removed.
    ~Cena() { Define_Pasta_Programa(QString()); }

    // The reference holds while the Cena lives and until Abre is called again, which replaces the
    // window. Answers and pages the window should find are best set before this call.
    frmVarnelo &Abre()
    {
        janela = std::make_unique<frmVarnelo>(Loja::Do_Programa());
        janela->show();
        QApplication::processEvents();
        return *janela;
    }

    // The page number ends each name, so a name tells its page: slot 3 of page 10 is "Mauro 10",
    // which Busca_Na_Pagina_10 looks for. The checks compare against these same values.
    static Entradas Pagina_Cheia(int pagina)
    {
        const QString n = QStringLiteral(" %1").arg(pagina);
        Entradas e;
        e[0] = { QStringLiteral("Mariana Albuquerque") + n, QStringLiteral("(11) 3333-4444") };
        e[1] = { QStringLiteral("Márcio Simões") + n, QStringLiteral("0800 123 456") };
        e[2] = { QStringLiteral("Maria da Conceição") + n, QStringLiteral("21 98888-7777") };
        e[3] = { QStringLiteral("Mauro") + n, QStringLiteral("31 2222-1111") };
        e[4] = { QStringLiteral("Melissa Nogueira") + n, QStringLiteral("+55 41 5555 6666") };
        return e;
    }

    Respostas respostas;

private:
    // Declared before janela so that the folder outlives the window that works in it.
    QTemporaryDir pasta;
    std::unique_ptr<frmVarnelo> janela;
};

// A press as the user makes it, delivered through the window, and then every event it left
// behind (layout, repaint) handled: the window's state settled.
void Pressiona(QWidget *controle)
{
    QTest::mouseClick(controle, Qt::LeftButton);
    QApplication::processEvents();
}

// For presses that only put the window back for the next round. Call it inside the timing loop
// with the clock running, since it ends by starting the clock again.
void Sem_Medir(benchmark::State &estado, QWidget *controle)
{
    estado.PauseTiming();
    Pressiona(controle);
    estado.ResumeTiming();
}

// Called after the loop, so the check costs no measured time. A failed check marks the whole run
// as an error.
void Confere(benchmark::State &estado, bool certo, const char *o_que)
{
    if (!certo)
        estado.SkipWithError(o_que);
}

// Even turns press M and odd turns press C, so from the second press on the letter changes each
// time. The number of turns is not fixed, so the check accepts either letter.
void Letra(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    int vez = 0;
    for (auto _ : estado)
        Pressiona(vez++ % 2 ? janela.C : janela.M);
    const QString titulo = janela.fra2->Titulo();
    Confere(
        estado, titulo == QStringLiteral("M:") || titulo == QStringLiteral("C:"), "a letra não foi mostrada");
}

// Starts on page 2 and swings between 2 and 3, so that each arrow always has a page to go to. An
// odd number of turns ends on 3, an even one on 2.
void Seta(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    Pressiona(janela.M);
    Pressiona(janela.Proximo);
    int vez = 0;
    for (auto _ : estado)
        Pressiona(vez++ % 2 ? janela.Anterior : janela.Proximo);
    Confere(estado, janela.Pagina() == 2 || janela.Pagina() == 3, "as setas não trocaram a página");
}

void Abre_Registro(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    Pressiona(janela.M);
    for (auto _ : estado) {
        Pressiona(janela.lblNome[1]);
        // The record has to be closed again, or the next round would press a row whose record is
        // already open.
        Sem_Medir(estado, janela.lblVoltar[0]);
    }
    // Read after the record was closed: the text box keeps the name it was given, slot 1 of page
    // 1.
    Confere(estado, janela.txtNome[1]->text() == Cena::Pagina_Cheia(1)[1].nome, "o registro não abriu");
}

void Gravacao(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    Pressiona(janela.M);
    // Two names taken in turn, so that each save puts a different name from the one before.
    const QString nomes[] = { QStringLiteral("Mário Quintana"), QStringLiteral("Mário Lago") };
    int vez = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        Pressiona(janela.lblNome[2]);
        janela.txtNome[2]->setText(nomes[vez++ % 2]);
        estado.ResumeTiming();
        Pressiona(janela.lblIncluir);
    }
    Entradas entradas;
    // The page is read back from the store, not from the window. vez is already one past the last
    // turn, and (vez + 1) % 2 has the parity of vez - 1: after 3 turns, names 0, 1, 0 were written
    // and (3 + 1) % 2 gives 0.
    Confere(estado, !Le_Pagina(u'M', 1, entradas) && entradas[2].nome == nomes[(vez + 1) % 2],
        "a gravação não chegou à página");
}

void Exclusao(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    Pressiona(janela.M);
    for (auto _ : estado) {
        estado.PauseTiming();
        // The deletion of the round before emptied slot 3, so the full page is written again,
        // untimed.
        if (Grava_Pagina(u'M', 1, Cena::Pagina_Cheia(1)))
            return void(estado.SkipWithError("a página não pôde ser regravada"));
        // The page changed in the store without the window taking part, so the window leaves M and
        // comes back before the record is opened.
        Pressiona(janela.C);
        Pressiona(janela.M);
        Pressiona(janela.lblNome[3]);
        estado.ResumeTiming();
        Pressiona(janela.lblExcluir);
    }
    Confere(estado, janela.lblMostraNome[3]->text().isEmpty(), "a exclusão não esvaziou o registro");
}

// The answer is set before the window opens. C is pressed once only, so each later search starts
// from where the one before left the window.
void Busca(benchmark::State &estado, const QString &nome, int pagina_final)
{
    Cena cena;
    cena.respostas.resposta = nome;
    frmVarnelo &janela = cena.Abre();
    Pressiona(janela.C);
    for (auto _ : estado)
        Pressiona(janela.lblPesquisar);
    Confere(estado, janela.Pagina() == pagina_final, "a busca não parou na página esperada");
}

void Busca_Sem_Resultado(benchmark::State &estado)
{
    // No stored name matches, so the window is expected on page 1, as it was before the search.
    Busca(estado, QStringLiteral("Marta Inexistente"), 1);
}

void Busca_Na_Pagina_10(benchmark::State &estado)
{
    Busca(estado, QStringLiteral("Mauro 10"), 10);
}

// A key as the keyboard sends it, through the window to its focus, and then every event it
// left behind handled.
void Tecla(frmVarnelo &janela, Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier,
    const QString &texto = QString())
{
    // Sent to the native window and not to a widget, so Qt itself picks the receiver, as with a
    // real keyboard. windowHandle() needs a window already shown, which Abre sees to.
    QTest::sendKeyEvent(QTest::Click, janela.windowHandle(), tecla, texto, modificadores);
    QApplication::processEvents();
}

void Tecla_Sem_Medir(benchmark::State &estado, frmVarnelo &janela, Qt::Key tecla)
{
    estado.PauseTiming();
    Tecla(janela, tecla);
    estado.ResumeTiming();
}

// Keys reach a focused widget only in an active window, so the wait comes before any key. Without
// activation the timings would mean nothing, and the program ends.
frmVarnelo &Abre_Ativa(Cena &cena)
{
    frmVarnelo &janela = cena.Abre();
    janela.activateWindow();
    if (!QTest::qWaitForWindowActive(&janela)) {
        std::fprintf(stderr, "varnelo_bench: a janela não ficou ativa para o teclado\n");
        std::exit(1);
    }
    return janela;
}

void Tecla_Letra(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = Abre_Ativa(cena);
    int vez = 0;
    for (auto _ : estado) {
        const bool m = vez++ % 2 == 0;
        // The text goes along with the key code, lower case as typed without Shift.
        Tecla(
            janela, m ? Qt::Key_M : Qt::Key_C, Qt::NoModifier, m ? QStringLiteral("m") : QStringLiteral("c"));
    }
    const QString titulo = janela.fra2->Titulo();
    Confere(estado, titulo == QStringLiteral("M:") || titulo == QStringLiteral("C:"),
        "a tecla não mostrou a letra");
}

void Tecla_Pagina(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = Abre_Ativa(cena);
    Pressiona(janela.M);
    // Moves to page 2 first, so that both keys always have a page to turn to, as in Seta.
    Tecla(janela, Qt::Key_PageDown);
    int vez = 0;
    for (auto _ : estado)
        Tecla(janela, vez++ % 2 ? Qt::Key_PageUp : Qt::Key_PageDown);
    Confere(
        estado, janela.Pagina() == 2 || janela.Pagina() == 3, "Page Up e Page Down não trocaram a página");
}

void Tecla_Ultima(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = Abre_Ativa(cena);
    Pressiona(janela.M);
    int vez = 0;
    // Ctrl+End comes first, from page 1 to page 10, then Ctrl+Home goes back, so each press
    // crosses the whole letter.
    for (auto _ : estado)
        Tecla(janela, vez++ % 2 ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
    Confere(
        estado, janela.Pagina() == 1 || janela.Pagina() == 10, "Ctrl+Home e Ctrl+End não trocaram a página");
}

void Tecla_Tab(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = Abre_Ativa(cena);
    Pressiona(janela.M);
    for (auto _ : estado)
        Tecla(janela, Qt::Key_Tab);
    // The focus moves on from one round to the next, so the final widget depends on the number of
    // turns. The check asks only that some widget inside the window holds it.
    Confere(estado, janela.focusWidget() != nullptr && janela.focusWidget() != &janela,
        "o Tab não achou onde parar");
}

// Space on the focused row opens it; Escape, not timed, closes it again.
void Tecla_Abrir(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = Abre_Ativa(cena);
    Pressiona(janela.M);
    // Focus is set once. Each later Space relies on Escape having given it back to this row, which
    // the final check confirms.
    janela.lblNome[1]->setFocus(Qt::TabFocusReason);
    for (auto _ : estado) {
        Tecla(janela, Qt::Key_Space);
        Tecla_Sem_Medir(estado, janela, Qt::Key_Escape);
    }
    Confere(estado, janela.focusWidget() == janela.lblNome[1], "o registro não abriu e fechou pelo teclado");
}

void Tecla_Voltar(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = Abre_Ativa(cena);
    Pressiona(janela.M);
    janela.lblNome[1]->setFocus(Qt::TabFocusReason);
    for (auto _ : estado) {
        // The mirror of Tecla_Abrir: here opening is the untimed step and closing the timed one.
        Tecla_Sem_Medir(estado, janela, Qt::Key_Space);
        Tecla(janela, Qt::Key_Escape);
    }
    Confere(estado, janela.focusWidget() == janela.lblNome[1], "o Escape não fechou o registro");
}

// Return in the open panel saves, its two syncs included.
void Tecla_Gravar(benchmark::State &estado)
{
    Cena cena;
    frmVarnelo &janela = Abre_Ativa(cena);
    Pressiona(janela.M);
    // Set once as well: the Space of each round needs the focus back on this row after the save.
    janela.lblNome[2]->setFocus(Qt::TabFocusReason);
    const QString nomes[] = { QStringLiteral("Mário Quintana"), QStringLiteral("Mário Lago") };
    int vez = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        Tecla(janela, Qt::Key_Space);
        janela.txtNome[2]->setText(nomes[vez++ % 2]);
        estado.ResumeTiming();
        Tecla(janela, Qt::Key_Return);
    }
    Entradas entradas;
    Confere(estado, !Le_Pagina(u'M', 1, entradas) && entradas[2].nome == nomes[(vez + 1) % 2],
        "o Return não gravou a página");
}

void Tecla_Busca(benchmark::State &estado)
{
    Cena cena;
    cena.respostas.resposta = QStringLiteral("Marta Inexistente");
    frmVarnelo &janela = Abre_Ativa(cena);
    Pressiona(janela.C);
    for (auto _ : estado)
        Tecla(janela, Qt::Key_F, Qt::ControlModifier);
    // The letter is checked along with the page, since page 1 alone could belong to another
    // letter.
    Confere(estado, janela.Pagina() == 1 && janela.Letra_Atual() == u'C', "o Ctrl+F não voltou à página");
}

// Peak resident memory from the last reset on: the kernel's own high-water mark. What
// earlier benchmarks freed goes back to the system first, so that it is not counted.
void Zera_Pico_Rss()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    // Writing 5 to this file makes Linux lower the peak to the present resident size. The
    // temporary stream closes at the end of the statement, so the reset is done on return. If the
    // file can't be opened, the old peak stays.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Pico_Rss_MiB()
{
    std::ifstream status("/proc/self/status");
    // The line reads like "VmHWM:   204800 kB". Skipping its 6-character label leaves strtod the
    // number, which stops before the unit; 204800 / 1024 gives 200 MiB. The result is 0 if no such
    // line is found.
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind("VmHWM:", 0) == 0)
            return std::strtod(linha.c_str() + 6, nullptr) / 1024;
    return 0;
}

// Page 1 of M holds one name of about `bytes` bytes, and nothing else.
void Grava_Pagina_Longa(int bytes)
{
    Entradas e;
    // The name is 1 + (bytes - 30) characters long, 995 for 1024 bytes. bytes must be at least 30,
    // or the repeat count would be negative.
    e[0] = { QStringLiteral("M") + QString(bytes - 30, u'x'), QStringLiteral("1234") };
    if (Grava_Pagina(u'M', 1, e)) {
        std::fprintf(stderr, "varnelo_bench: não foi possível gravar a página longa\n");
        std::exit(1);
    }
}

enum class Passo { Mostrar, Abrir, Gravar };

// The three series share one loop, and passo picks the press that is timed; the others only lead
// up to it or undo it.
void Pagina_Longa(benchmark::State &estado, Passo passo)
{
    Cena cena;
    frmVarnelo &janela = cena.Abre();
    Grava_Pagina_Longa(int(estado.range(0)));
    Pressiona(janela.C);
    // Reset last, once the window is open and the long page written, so that the peak covers the
    // loop. Untimed presses still count towards it.
    Zera_Pico_Rss();
    for (auto _ : estado) {
        switch (passo) {
        case Passo::Mostrar:
            Pressiona(janela.M);
            // Leaves the long page, so that the next press on M has to show it again.
            Sem_Medir(estado, janela.C);
            break;
        case Passo::Abrir:
            Sem_Medir(estado, janela.M);
            Pressiona(janela.lblNome[0]);
            Sem_Medir(estado, janela.lblVoltar[10]);
            break;
        case Passo::Gravar:
            Sem_Medir(estado, janela.M);
            Sem_Medir(estado, janela.lblNome[0]);
            Pressiona(janela.lblIncluir);
            break;
        }
    }
    // Read before the press on M below, which serves only the check.
    estado.counters["pico_MiB"] = Pico_Rss_MiB();
    Pressiona(janela.M);
    // The same length as Grava_Pagina_Longa wrote: 1024 - 29 = 995 characters for the smallest
    // size.
    Confere(estado, janela.txtNome[0]->text().size() == estado.range(0) - 29, "a página longa não foi lida");
}

void Mostra_Longa(benchmark::State &estado)
{
    Pagina_Longa(estado, Passo::Mostrar);
}

void Abre_Longa(benchmark::State &estado)
{
    Pagina_Longa(estado, Passo::Abrir);
}

void Grava_Longa(benchmark::State &estado)
{
    Pagina_Longa(estado, Passo::Gravar);
}

// The splash's picture: the PNG decoded, as the splash did before the build compiled its
// pixels in (for information), and the image the splash takes now.
void Imagem_Decodifica(benchmark::State &estado)
{
    for (auto _ : estado) {
        QImageReader leitor(QStringLiteral(VARNELO_SPLASH_PNG), "png");
        // With detection off, the reader uses the PNG format named above and does not try others.
        leitor.setAutoDetectImageFormat(false);
        QImage imagem = leitor.read();
        // Keeps the compiler from dropping a picture that nothing else uses.
        benchmark::DoNotOptimize(imagem);
    }
}

void Imagem_Compilada(benchmark::State &estado)
{
    for (auto _ : estado) {
        QImage imagem = Imagem_Splash();
        benchmark::DoNotOptimize(imagem);
    }
}

// "Localizar" on a full phone book, 1,250 entries that all hold "ria sou": one key typed
// into its box (the list of every match rebuilt and drawn), then taken back untimed.
void Localizar_Tecla(benchmark::State &estado)
{
    Cena cena;
    // Replaces every page Cena made, M included, before the window opens. Slot 2 of page 3 of M
    // becomes "Mária Souza 3-2".
    for (const QChar letra : Letras)
        for (int p = 1; p <= Paginas_Por_Letra; ++p) {
            Entradas entradas;
            for (int s = 0; s < Posicoes_Por_Pagina; ++s)
                entradas[s] = { QStringLiteral("%1ária Souza %2-%3").arg(letra).arg(p).arg(s),
                    QStringLiteral("(11) 9%1-00%2").arg(p).arg(s) };
            if (Grava_Pagina(letra, p, entradas)) {
                estado.SkipWithError("the store could not be filled");
                return;
            }
        }
    frmVarnelo &janela = cena.Abre();
    janela.Abre_Localizar();
    frmLocalizar *caixa = janela.Caixa_Localizar();
    QApplication::processEvents();
    // Typed before the loop, so that each round times only the "u" that completes "ria sou". The
    // names hold "Sou", so the match has to ignore case.
    QTest::keyClicks(caixa->txtLocalizar, QStringLiteral("ria so"));
    QApplication::processEvents();
    for (auto _ : estado) {
        QTest::keyClick(caixa->txtLocalizar, 'u');
        QApplication::processEvents();
        // repaint() draws at once, which keeps the drawing of the list inside the timed part.
        caixa->lstAchados->viewport()->repaint();
        estado.PauseTiming();
        // Checked each round with the clock stopped: a list missing entries would make the time
        // too good.
        if (caixa->lstAchados->count() != Total_Entradas) {
            estado.SkipWithError("not every entry listed");
            break;
        }
        // Brings the box back to "ria so" for the next round.
        QTest::keyClick(caixa->txtLocalizar, Qt::Key_Backspace);
        QApplication::processEvents();
        estado.ResumeTiming();
    }
    // Closes the box while the window that opened it still exists.
    caixa->reject();
    QApplication::processEvents();
}

void Registra(const char *nome, void (*funcao)(benchmark::State &))
{
    // Real time, not processor time, decides the result, so waiting on the disk during a save
    // counts.
    benchmark::RegisterBenchmark(nome, funcao)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void Registra_Tamanhos(const char *nome, void (*funcao)(benchmark::State &))
{
    // Four sizes in bytes, 1 KiB, 100 KiB, 1 MiB and 10 MiB, which reach the function as
    // estado.range(0). Each is run three times.
    benchmark::RegisterBenchmark(nome, funcao)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(3)
        ->Arg(1 << 10)
        ->Arg(100 << 10)
        ->Arg(1 << 20)
        ->Arg(10 << 20);
}

} // namespace

void Registra_Comandos()
{
    Registra("comando/letra", Letra);
    Registra("comando/seta", Seta);
    Registra("comando/abrir", Abre_Registro);
    Registra("comando/gravar", Gravacao);
    Registra("comando/excluir", Exclusao);
    Registra("comando/busca_sem_resultado", Busca_Sem_Resultado);
    Registra("comando/busca_pagina_10", Busca_Na_Pagina_10);
    Registra("comando/tecla_letra", Tecla_Letra);
    Registra("comando/tecla_pagina", Tecla_Pagina);
    Registra("comando/tecla_ultima", Tecla_Ultima);
    Registra("comando/tecla_tab", Tecla_Tab);
    Registra("comando/tecla_abrir", Tecla_Abrir);
    Registra("comando/tecla_voltar", Tecla_Voltar);
    Registra("comando/tecla_gravar", Tecla_Gravar);
    Registra("comando/tecla_busca", Tecla_Busca);
    Registra("comando/localizar_tecla", Localizar_Tecla);
    // Registered directly because Registra fixes the unit at milliseconds, and these two report in
    // microseconds.
    benchmark::RegisterBenchmark("imagem/decodificar", Imagem_Decodifica)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("imagem/compilada", Imagem_Compilada)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    Registra_Tamanhos("tamanho/mostrar", Mostra_Longa);
    Registra_Tamanhos("tamanho/abrir", Abre_Longa);
    Registra_Tamanhos("tamanho/gravar", Grava_Longa);
}
