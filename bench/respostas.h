#pragma once

#include "plataforma.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

// The bench's desktop: answers the input box with `resposta` and lets every notice pass, for
// as long as it lives; a failure that would end the program ends the benchmark instead.
class Respostas final : public Plataforma
{
public:
    Respostas()
        : anterior(&Plataforma::Atual())
    {
        Plataforma::Define(this);
    }
    ~Respostas() override { Plataforma::Define(anterior); }
    void Mostra_Mensagem(QWidget *, const QString &texto, Icone icone) override
    {
        if (icone == Icone::Erro) {
            std::fprintf(stderr, "varnelo_bench: %s\n", qPrintable(texto));
            std::exit(1);
        }
    }
    QString Pede_Texto(QWidget *, const QString &, const QString &) override { return resposta; }
    void Define_Ponteiro(Ponteiro) override { }
    QString Pede_Arquivo_Para_Abrir(QWidget *, const QString &, const QString &) override { return {}; }
    QString Pede_Arquivo_Para_Gravar(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    Movimento Move_Janela(QWidget *, QPoint) override { return Movimento::Sem_Gerenciador; }
    void Cancela_Movimento(QWidget *) override { }
    [[noreturn]] void Encerra(int status) override { std::exit(status); }

    QString resposta;

private:
    Plataforma *anterior;
};
