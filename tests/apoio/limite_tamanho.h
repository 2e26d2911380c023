#pragma once

#include <csignal>
#include <sys/resource.h>

// Holds every file this process writes to `bytes` for the life of the object: a write past
// the limit then fails with EFBIG instead of raising SIGXFSZ. Root is held to it too, which
// is why the tests that need a write to fail use it rather than permission bits.
class Limite_Tamanho
{
public:
    explicit Limite_Tamanho(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &anterior) != 0)
            return;
        sinal_anterior = std::signal(SIGXFSZ, SIG_IGN);
        rlimit novo = anterior;
        novo.rlim_cur = bytes;
        ativo = setrlimit(RLIMIT_FSIZE, &novo) == 0;
    }
    ~Limite_Tamanho()
    {
        if (!ativo)
            return;
        setrlimit(RLIMIT_FSIZE, &anterior);
        std::signal(SIGXFSZ, sinal_anterior);
    }
    Limite_Tamanho(const Limite_Tamanho &) = delete;
    Limite_Tamanho &operator=(const Limite_Tamanho &) = delete;

    bool Ativo() const { return ativo; }

private:
    rlimit anterior {};
    void (*sinal_anterior)(int) = SIG_DFL;
    bool ativo = false;
};
