// Takes a store and creates it from a process of its own, for the tests that kill it on
// the way or hold the store while another process asks for it.
//
//   criador_armazenamento PASTA cria        takes the store, clears, prints "começa", creates
//                                           it; exits 0, 1 on a failure, 3 when the store is held
//   criador_armazenamento PASTA mata PASSO  the same, killed by SIGKILL right after that step
//   criador_armazenamento PASTA pausa PASSO the same, but prints "pausada" after that step and
//                                           waits forever, its creation under way
//   criador_armazenamento PASTA segura      opens the store as a program does (creating it
//                                           when there is none), prints "travada", waits forever

#include "armazenamento.h"
#include "criacao.h"
#include "letras.h"
#include "pastas.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{

int Uso()
{
    std::fputs("uso: criador_armazenamento PASTA cria|mata PASSO|pausa PASSO|segura\n", stderr);
    return 2;
}

void Diz(const QString &texto)
{
    std::fputs(texto.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void Espera()
{
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return Uso();
    Define_Pasta_Programa(QString::fromLocal8Bit(argv[1]));
    const bool segura = std::strcmp(argv[2], "segura") == 0;
    const bool mata = std::strcmp(argv[2], "mata") == 0;
    const bool pausa = std::strcmp(argv[2], "pausa") == 0;
    if (!segura && !mata && !pausa && std::strcmp(argv[2], "cria") != 0)
        return Uso();
    if ((mata || pausa) && argc < 4)
        return Uso();
    const int passo_marcado = mata || pausa ? std::atoi(argv[3]) : -1;

    Trava trava = Trava::Ocupada;
    if (segura) {
        if (const Resultado falha = Abre_Armazenamento(trava)) {
            Diz(falha->Mensagem());
            return 1;
        }
        if (trava == Trava::Ocupada) {
            Diz(Mensagem_Agenda_Aberta());
            return 3;
        }
        Diz(QStringLiteral("travada"));
        Espera();
    }

    if (const Resultado falha = Trava_Dados(trava)) {
        Diz(falha->Mensagem());
        return 1;
    }
    if (trava == Trava::Ocupada) {
        Diz(Mensagem_Agenda_Aberta());
        return 3;
    }
    Remove_Sobras();
    Diz(QStringLiteral("começa"));
    const Resultado falha = Cria_Armazenamento([&](int passo) {
        if (passo != passo_marcado)
            return;
        if (mata)
            std::raise(SIGKILL);
        Diz(QStringLiteral("pausada"));
        Espera();
    });
    if (falha) {
        Diz(falha->Mensagem());
        return 1;
    }
    return 0;
}
