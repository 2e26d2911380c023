#pragma once

#include "plataforma.h"

#include <QList>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

// Answers dialogs from queues and records everything the program asked of the desktop.
// Installs itself on construction and restores the real platform on destruction.
// Ending the program is only possible inside Executa_Ate_O_Fim or Executa_Ate_Encerrar.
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
    QString Pede_Arquivo_Para_Abrir(QWidget *dono, const QString &titulo, const QString &filtro) override;
    QString Pede_Arquivo_Para_Gravar(
        QWidget *dono, const QString &titulo, const QString &sugerido, const QString &filtro) override;
    void Define_Ponteiro(Ponteiro ponteiro) override;
    Movimento Move_Janela(QWidget *janela, QPoint inicio) override;
    void Cancela_Movimento(QWidget *janela) override;
    [[noreturn]] void Encerra(int status) override;

    // Answers for the input box, in order; an empty queue answers as Cancel does.
    QQueue<QString> respostas;
    // Answers for the file dialogs, in order, the same way; and the titles they were shown with.
    QQueue<QString> arquivos;
    QStringList dialogos_arquivo;
    // Whether the window manager "can" move windows.
    bool move_janela_aceito = false;
    // Whether the desktop says the left button is already up when a move is asked for.
    bool botao_ja_solto = false;
    // Runs while a message box would be open, to look at the window behind it.
    std::function<void(const Mensagem &)> ao_mostrar_mensagem;

    QList<Mensagem> mensagens;
    QList<Pergunta> perguntas;
    QList<Ponteiro> ponteiros;
    QList<QPointer<QWidget>> janelas_movidas;
    QList<QPoint> inicios_dos_movimentos; // where each move asked for began: the press
    int movimentos_cancelados = 0;

    QList<int> encerramentos;
    // What a test notes while the program runs in a child process (from ao_mostrar_mensagem,
    // say): the child's memory is gone when it ends, these come back.
    QStringList notas;
    // Class names of the top-level widgets alive when the program ended.
    QStringList janelas_no_fim;

private:
    friend int Executa_Ate_Encerrar(Plataforma_Teste &, const std::function<void()> &);
    friend int Executa_Ate_O_Fim(Plataforma_Teste &, const std::function<void()> &);
    int relato = -1; // in the child: where Encerra sends what was recorded
    bool no_processo = false; // inside Executa_Ate_O_Fim
};

// Runs `corpo` in this process and records where the program would end: Encerra records the
// status and the windows alive, and unwinds back here. Only for a body that calls the
// program's own functions (a handler, a constructor), never one that ends the program from
// inside Qt's delivery of an event, a signal or a timer, which an unwinding must not cross, and
// never one whose end is the point (a lock or a limit that the process holds until it ends):
// those run in a child, with Executa_Ate_Encerrar.
// Gives the status passed to Encerra, or Nao_Encerrou when `corpo` came back without it.
int Executa_Ate_O_Fim(Plataforma_Teste &plataforma, const std::function<void()> &corpo);

// Runs `corpo` in a child process, where the program may end as it really does: the test
// platform's Encerra sends back what it recorded and leaves the child with the status, so
// nothing unwinds through Qt and no event the toolkit is delivering is left half done.
// The child's recordings, but for the windows it asked to move, then replace those of
// `plataforma`; the file system is shared.
// Gives the status passed to Encerra, or Nao_Encerrou when `corpo` came back without ending
// the program or the child died some other way (the reason goes to the test's log).
inline constexpr int Nao_Encerrou = -1;
int Executa_Ate_Encerrar(Plataforma_Teste &plataforma, const std::function<void()> &corpo);
