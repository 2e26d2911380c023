// Rewrites one page file through the store, for the tests that must watch a write from
// outside: one that is killed in the middle of it, one that runs under a file size limit.
//
//   gravador_pagina PASTA LETRA PAGINA alterna NOMES_E_FONES...
//       rewrites the page forever, taking each group of ten values (five names, then
//       five phones) in turn; prints "pronto" once the first write is done.
//   gravador_pagina PASTA LETRA PAGINA uma LIMITE NOMES_E_FONES
//       one write under RLIMIT_FSIZE = LIMITE bytes ("-" for none) with SIGXFSZ
//       ignored; prints the failure's message and exits 1 when the write fails.

#include "letras.h"
#include "pagina.h"
#include "pastas.h"

#include <QList>
#include <QString>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace
{

int Uso()
{
    std::fputs("uso: gravador_pagina PASTA LETRA PAGINA alterna|uma [LIMITE] VALORES...\n", stderr);
    return 2;
}

bool Limita_Tamanho(const char *limite)
{
    if (std::strcmp(limite, "-") == 0)
        return true;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limites {};
    if (getrlimit(RLIMIT_FSIZE, &limites) != 0)
        return false;
    limites.rlim_cur = std::strtoull(limite, nullptr, 10);
    return setrlimit(RLIMIT_FSIZE, &limites) == 0;
}

int Falhou(const Falha &falha)
{
    std::fputs(falha.Mensagem().toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 5)
        return Uso();
    Define_Pasta_Programa(QString::fromLocal8Bit(argv[1]));
    const QString letra = QString::fromLocal8Bit(argv[2]);
    const int pagina = std::atoi(argv[3]);
    const bool alterna = std::strcmp(argv[4], "alterna") == 0;
    if (letra.size() != 1 || !E_Letra(letra[0]) || pagina < 1 || pagina > Paginas_Por_Letra
        || (!alterna && std::strcmp(argv[4], "uma") != 0))
        return Uso();

    int primeiro_valor = 5;
    if (!alterna) {
        if (argc < 6 || !Limita_Tamanho(argv[5]))
            return Uso();
        primeiro_valor = 6;
    }
    const int valores = argc - primeiro_valor;
    if (valores == 0 || valores % 10 != 0)
        return Uso();

    QList<Entradas> conteudos;
    for (int grupo = primeiro_valor; grupo < argc; grupo += 10) {
        Entradas entradas;
        for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
            entradas[s].nome = QString::fromUtf8(argv[grupo + s]);
            entradas[s].telefone = QString::fromUtf8(argv[grupo + 5 + s]);
        }
        conteudos.append(entradas);
    }

    if (!alterna) {
        const Resultado falha = Grava_Pagina(letra[0], pagina, conteudos.first());
        return falha ? Falhou(*falha) : 0;
    }

    for (qsizetype vez = 0;; ++vez) {
        if (const Resultado falha = Grava_Pagina(letra[0], pagina, conteudos[vez % conteudos.size()]))
            return Falhou(*falha);
        if (vez == 0) {
            std::fputs("pronto\n", stdout);
            std::fflush(stdout);
        }
    }
}
