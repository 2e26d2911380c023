#pragma once

#include <QByteArray>
#include <QStringList>

class QString;
class QTextStream;

// The program's command line. An option that needs no window runs under a
// QCoreApplication at most, so it works with no display and creates no store; without
// such an option the window opens as it always has. Qt's own options (-platform,
// -style, -display ...) pass through to QApplication.
//
// An option's action receives its value (empty for an option without one) and the
// program's output and error streams, and returns the exit status.
using Acao_Opcao = int (*)(const QString &valor, QTextStream &saida, QTextStream &erros);
// An option with more than one value receives them all, in the order its help gives them.
using Acao_Varios = int (*)(const QStringList &valores, QTextStream &saida, QTextStream &erros);

// The sync's options, run by the program of their own beside this one (varnelo-sincronia),
// so that no start of the window loads the network and keyring libraries they need.
struct Acoes_Sincronia {
    Acao_Varios configura;
    Acao_Varios sincroniza;
    Acao_Opcao remove;
    Acao_Opcao relatorio;
    Acao_Opcao ativa_automatica;
    Acao_Opcao desativa_automatica;
};

// Opens the window and runs it to its end; returns the exit status. Handed to the command line
// by the program that has a window (abre_janela.h), so that the command line itself needs no
// Qt Widgets, and the sync's program, which links it, loads none.
using Acao_Janela = int (*)(int &argc, char **argv);

// The whole program: parses the command line, then runs an option or, with none, `janela`.
// Returns the exit status: 0, 1 on a failure, 2 on a wrong command line. Without `sincronia`
// a sync option replaces this process with varnelo-sincronia from this executable's own
// folder, with the same arguments; with it, only the sync options run.
int Executa(int argc, char *argv[], Acao_Janela janela, const Acoes_Sincronia *sincronia = nullptr);

// What holds for the whole process, set first thing, before any option or the window: a
// write past the file size limit fails like any other (EFBIG) and is reported, instead of
// SIGXFSZ ending the program without a word.
void Prepara_Processo();

// This program's executable, its real native path (links resolved); empty, errno set, when
// the system does not say.
QByteArray Executavel_Programa();
// The sync's helper of this program: beside this executable's real file in a portable folder
// (and a build), in the prefix's libexec/varnelo in the installed layout. Native path.
QByteArray Ajudante_Sincronia();

// The long name of every option of the program, as the help lists them ("--version").
QStringList Nomes_Opcoes();
