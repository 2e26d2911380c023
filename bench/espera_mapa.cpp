// Starts a program and times it as a user sees it: from the exec to the moment the X
// server maps its first window. Then reads the program's peak resident memory so far
// and ends it.
//
//   espera_mapa COMANDO [ARGUMENTOS...]
//   prints: ms=<milliseconds to the map> rss_kb=<peak RSS in KiB>

#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{

double Agora_Ms()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long Pico_Rss_Kb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind("VmHWM:", 0) == 0)
            return std::strtol(linha.c_str() + 6, nullptr, 10);
    return -1;
}

void Encerra_Filho(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fputs("uso: espera_mapa COMANDO [ARGUMENTOS...]\n", stderr);
        return 2;
    }
    // On a machine shared with other servers and their clients a connection is now and then
    // refused for a moment; the clock starts only once this one is made.
    Display *tela = nullptr;
    for (int tentativa = 0; !tela && tentativa < 40; ++tentativa) {
        if (tentativa > 0) {
            std::fprintf(stderr, "espera_mapa: o servidor X recusou a conexão; nova tentativa\n");
            usleep(50000);
        }
        tela = XOpenDisplay(nullptr);
    }
    if (!tela) {
        std::fputs("espera_mapa: sem servidor X (DISPLAY)\n", stderr);
        return 2;
    }
    // Every window mapped on the root from now on is reported to us.
    XSelectInput(tela, DefaultRootWindow(tela), SubstructureNotifyMask);
    XSync(tela, True);

    pid_t filho = 0;
    const double inicio = Agora_Ms();
    if (const int erro = posix_spawnp(&filho, argv[1], nullptr, nullptr, argv + 1, environ)) {
        std::fprintf(stderr, "espera_mapa: %s: %s\n", argv[1], std::strerror(erro));
        return 2;
    }

    const double limite = inicio + 30000;
    pollfd espera { ConnectionNumber(tela), POLLIN, 0 };
    for (;;) {
        while (XPending(tela)) {
            XEvent evento;
            XNextEvent(tela, &evento);
            if (evento.type != MapNotify)
                continue;
            const double mapeado = Agora_Ms();
            const long rss = Pico_Rss_Kb(filho);
            Encerra_Filho(filho);
            std::printf("ms=%.2f rss_kb=%ld\n", mapeado - inicio, rss);
            XCloseDisplay(tela);
            return 0;
        }
        int estado = 0;
        if (waitpid(filho, &estado, WNOHANG) == filho) {
            std::fprintf(
                stderr, "espera_mapa: %s terminou (status %d) sem mostrar janela\n", argv[1], estado);
            return 1;
        }
        if (Agora_Ms() > limite) {
            Encerra_Filho(filho);
            std::fprintf(stderr, "espera_mapa: %s não mostrou janela em 30 s\n", argv[1]);
            return 1;
        }
        poll(&espera, 1, 10);
    }
}
