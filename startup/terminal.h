#pragma once

#include "falha.h"

#include <QIODevice>
#include <QString>
#include <QStringView>
#include <cstdio>

class QTextStream;

// Standard output or error as the commands write to it. A write that fails keeps its errno: the
// text stream in front flushes large outputs part-way, and by the last flush the reason of the
// first failure would be gone.
class Saida_Padrao : public QIODevice
{
public:
    explicit Saida_Padrao(std::FILE *arquivo);
    int Primeiro_Erro() const { return primeiro_erro; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *dados, qint64 tamanho) override;

private:
    std::FILE *arquivo;
    int primeiro_erro = 0;
};

// What the command line prints goes to a terminal, which takes control characters as commands:
// a name from a file could clear a line and write a forged one. Every text that came from
// outside (names, file names, a reader's reasons) is escaped before it is printed.

// C0 and C1 controls and DEL as \xHH (tab, CR and LF as \t, \r and \n), the line and paragraph
// separators and the bidirectional controls as \uXXXX, and a byte of a file name that is not UTF-8 as the
// byte it stands for, \xHH (nome_arquivo.h).
QString Para_Terminal(QStringView texto);

// The same for a name in a report line: a long one is cut after its start and says how long it
// is, so that one contact of megabytes does not fill the terminal.
QString Resume_Para_Terminal(QStringView texto);

// A text of ours, whose lines may be joined with CR LF as the window's boxes take them, written
// with LF line ends and a final LF.
void Escreve_Linhas(QTextStream &saida, QString texto);

// Who reads a message: the terminal's user, or a box of the window, whose title already
// names the program.
enum class Leitor { Terminal, Janela };

// A message for the user on standard error. On the terminal every one starts with the
// program's name, as a terminal's tools write theirs ("varnelo: não foi possível ..."); its
// other lines follow as they are. The text is ours: what came from outside in it is escaped
// already.
void Escreve_Mensagem(QTextStream &erros, const QString &texto, Leitor leitor = Leitor::Terminal);

// A store path ("\\Dat\\B\\3.dat") as the terminal names it: in full, for every copy.
QString Caminho_Terminal(const QString &relativo);

// The store's message for a failure, with LF line ends and the name it is about escaped; a
// path of the store in full, as the terminal's user finds it, for a portable copy too.
QString Mensagem_Terminal(Falha falha);
