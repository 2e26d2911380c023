// Takes a store and creates it from a process of its own, for the tests that kill it on
// the way or hold the store while another process asks for it.
//
//   criador_armazenamento PASTA cria       takes the store, prints "começa", creates it;
//                                          exits 0, 1 on a failure, 3 when the store is held
//   criador_armazenamento PASTA mata PASSO the same, killed by SIGKILL right after that step
//   criador_armazenamento PASTA segura     takes the store, prints "travada", waits forever

#include "criacao.h"
#include "letras.h"
#include "pastas.h"
#include "trava.h"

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
    std::fputs("uso: criador_armazenamento PASTA cria|mata PASSO|segura\n", stderr);
    return 2;
}

void Diz(const QString &texto)
{
    std::fputs(texto.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return Uso();
    Define_Pasta_Programa(QString::fromLocal8Bit(argv[1]));
    const bool segura = std::strcmp(argv[2], "segura") == 0;
    const bool mata = std::strcmp(argv[2], "mata") == 0;
    if (!segura && !mata && std::strcmp(argv[2], "cria") != 0)
        return Uso();
    if (mata && argc < 4)
        return Uso();
    const int passo_fatal = mata ? std::atoi(argv[3]) : -1;

    Trava trava = Trava::Ocupada;
    if (const Resultado falha = Trava_Dados(trava)) {
        Diz(falha->Mensagem());
        return 1;
    }
    if (trava == Trava::Ocupada) {
        Diz(Mensagem_Agenda_Aberta());
        return 3;
    }
    if (segura) {
        Diz(QStringLiteral("travada"));
        for (;;)
            ::pause();
    }

    Diz(QStringLiteral("começa"));
    const Resultado falha = Cria_Armazenamento([&](int passo) {
        if (passo == passo_fatal)
            std::raise(SIGKILL);
    });
    if (falha) {
        Diz(falha->Mensagem());
        return 1;
    }
    return 0;
}
