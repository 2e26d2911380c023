#pragma once

#include "plataforma.h"

#include <QList>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QWidget>
#include <functional>

// Thrown where the program would end, so a test can see that it ended and how.
struct Programa_Encerrado {
    int status;
};

// Answers dialogs from queues and records everything the program asked of the desktop.
// Installs itself on construction and restores the real platform on destruction.
class Plataforma_Teste final : public Plataforma
{
public:
    struct Mensagem {
        QString texto;
        Icone icone;
    };
    struct Pergunta {
        QString pergunta;
        QString padrao;
    };

    Plataforma_Teste();
    ~Plataforma_Teste() override;

    void Mostra_Mensagem(QWidget *dono, const QString &texto, Icone icone) override;
    QString Pede_Texto(QWidget *dono, const QString &pergunta, const QString &padrao) override;
    void Define_Ponteiro(Ponteiro ponteiro) override;
    bool Move_Janela(QWidget *janela) override;
    [[noreturn]] void Encerra(int status) override;

    // Answers for the input box, in order; an empty queue answers as Cancel does.
    QQueue<QString> respostas;
    // Whether the window manager "can" move windows.
    bool move_janela_aceito = false;
    // Runs while a message box would be open, to look at the window behind it.
    std::function<void(const Mensagem &)> ao_mostrar_mensagem;

    QList<Mensagem> mensagens;
    QList<Pergunta> perguntas;
    QList<Ponteiro> ponteiros;
    QList<QPointer<QWidget>> janelas_movidas;
    QList<int> encerramentos;
};
