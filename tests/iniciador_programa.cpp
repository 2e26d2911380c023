// The program's start-up in a process of its own, run from a copy of this executable in
// the folder under test, as the real program would start from there; the desktop prints
// what it is asked instead of showing boxes, so a test can read the outcome.
//
//   iniciador_programa [espera] [limite BYTES] [grava]
//     espera  prints "pronto" and reads one line from the standard input before starting
//     limite  files may not grow past BYTES from the start-up on (RLIMIT_FSIZE); SIGXFSZ
//             is left as the program found it until the start sets it (Prepara_Processo)
//     grava   once started, saves a page of five long entries to \Dat\A\1.dat
//
// Prints "mensagem: TEXT" for each message box and "fim STATUS" where the program ends;
// after a start that went through, runs until the phone book is on screen, as the real
// start does, then prints "splash N" (the splash windows shown by the start-up) and exits 0.

#include "frmsplash.h"
#include "frmvarnelo.h"
#include "letras.h"
#include "linha_comando.h"
#include "mdlmain.h"
#include "pagina.h"
#include "plataforma.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace
{

void Diz(const QString &texto)
{
    std::fputs(texto.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Plataforma_Impressa final : public Plataforma
{
public:
    void Mostra_Mensagem(QWidget *, const QString &texto, Icone) override
    {
        Diz(QStringLiteral("mensagem: ") + texto);
    }
    QString Pede_Texto(QWidget *, const QString &, const QString &) override { return {}; }
    void Define_Ponteiro(Ponteiro) override { }
    QString Pede_Arquivo_Para_Abrir(QWidget *, const QString &, const QString &) override { return {}; }
    QString Pede_Arquivo_Para_Gravar(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    Movimento Move_Janela(QWidget *, QPoint) override { return Movimento::Sem_Gerenciador; }
    void Cancela_Movimento(QWidget *) override { }
    [[noreturn]] void Encerra(int status) override
    {
        Diz(QStringLiteral("fim %1").arg(status));
        std::_Exit(status);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    bool espera = false, grava = false;
    const char *limite = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "espera") == 0) {
            espera = true;
        } else if (std::strcmp(argv[i], "grava") == 0) {
            grava = true;
        } else if (std::strcmp(argv[i], "limite") == 0 && i + 1 < argc) {
            limite = argv[++i];
        } else {
            std::fputs("uso: iniciador_programa [espera] [limite BYTES] [grava]\n", stderr);
            return 2;
        }
    }
    QApplication aplicacao(argc, argv);
    Plataforma_Impressa plataforma;
    Plataforma::Define(&plataforma);

    if (espera) {
        Diz(QStringLiteral("pronto"));
        char linha[16];
        if (!std::fgets(linha, sizeof linha, stdin))
            return 2;
    }
    // Only from here: what the toolkit writes while it starts (font caches on a cold
    // machine) must not be what meets the limit.
    if (limite) {
        rlimit limites {};
        if (::getrlimit(RLIMIT_FSIZE, &limites) != 0)
            return 2;
        limites.rlim_cur = std::strtoull(limite, nullptr, 10);
        if (::setrlimit(RLIMIT_FSIZE, &limites) != 0)
            return 2;
    }
    Prepara_Processo();
    Main();
    int splashes = 0;
    for (QWidget *janela : QApplication::topLevelWidgets())
        splashes += qobject_cast<frmSplash *>(janela) && janela->isVisible();
    // The splash's second, as the real start has it: what it does on screen comes before
    // the phone book, and so before any save.
    QElapsedTimer relogio;
    relogio.start();
    const auto aberta = [] {
        const QWidgetList janelas = QApplication::topLevelWidgets();
        return std::any_of(janelas.begin(), janelas.end(),
            [](QWidget *janela) { return qobject_cast<frmVarnelo *>(janela) && janela->isVisible(); });
    };
    while (!aberta() && relogio.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!aberta()) {
        Diz(QStringLiteral("o catálogo não abriu"));
        return 3;
    }
    if (grava) {
        Entradas entradas;
        for (Entrada &entrada : entradas)
            entrada = { QString(200, u'a'), QStringLiteral("5551234") };
        if (const Resultado falha = Grava_Pagina(u'A', 1, entradas))
            Encerra_Com_Falha(*falha);
    }
    Diz(QStringLiteral("splash %1").arg(splashes));
    return 0;
}
