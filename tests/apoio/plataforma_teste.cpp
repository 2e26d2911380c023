#include "plataforma_teste.h"

Plataforma_Teste::Plataforma_Teste()
{
    Plataforma::Define(this);
}

Plataforma_Teste::~Plataforma_Teste()
{
    Plataforma::Define(nullptr);
}

void Plataforma_Teste::Mostra_Mensagem(QWidget *, const QString &texto, Icone icone)
{
    mensagens.append({ texto, icone });
    if (ao_mostrar_mensagem)
        ao_mostrar_mensagem(mensagens.last());
}

QString Plataforma_Teste::Pede_Texto(QWidget *, const QString &pergunta, const QString &padrao)
{
    perguntas.append({ pergunta, padrao });
    return respostas.isEmpty() ? QString() : respostas.dequeue();
}

void Plataforma_Teste::Define_Ponteiro(Ponteiro ponteiro)
{
    ponteiros.append(ponteiro);
}

bool Plataforma_Teste::Move_Janela(QWidget *janela)
{
    janelas_movidas.append(janela);
    return move_janela_aceito;
}

void Plataforma_Teste::Encerra(int status)
{
    encerramentos.append(status);
    throw Programa_Encerrado { status };
}
