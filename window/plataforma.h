#pragma once

#include <QPoint>
#include <QString>

class QWidget;
struct Falha;

// Everything the program asks of the desktop that a test must be able to answer or
// observe: message boxes, the input box, the application-wide pointer, asking the
// window manager to move a window, and ending the program. The program uses the real
// dialogs; tests install their own Plataforma that answers from a queue and records.
class Plataforma
{
public:
    enum class Icone { Informacao, Erro };
    enum class Ponteiro { Padrao, Ampulheta };

    virtual ~Plataforma() = default;

    // Modal; OK only; title "Varnelo"; the text is shown as plain text.
    virtual void Mostra_Mensagem(QWidget *dono, const QString &texto, Icone icone) = 0;
    // Modal one-line input box titled "Varnelo"; the empty text on Cancel.
    virtual QString Pede_Texto(QWidget *dono, const QString &pergunta, const QString &padrao) = 0;
    // Modal file dialogs titled `titulo`, `filtro` as Qt's ("Contatos (*.vcf *.csv)"); the empty
    // text on Cancel. Qt's own, which go through the desktop's portal where there is one.
    virtual QString Pede_Arquivo_Para_Abrir(QWidget *dono, const QString &titulo, const QString &filtro) = 0;
    virtual QString Pede_Arquivo_Para_Gravar(
        QWidget *dono, const QString &titulo, const QString &sugerido, const QString &filtro)
        = 0;
    virtual void Define_Ponteiro(Ponteiro ponteiro) = 0;
    // What became of a move asked for: the window manager has it; the desktop says the left
    // button is no longer held (the release is on its way to the program), and nothing was
    // asked; or no window manager can move windows here. In the last two the caller moves the
    // window itself.
    enum class Movimento { Gerenciador, Ja_Solto, Sem_Gerenciador };
    // Asks the window manager for an interactive move of `janela`, as if its title bar had
    // been pressed at `inicio` (global) and the pointer had gone on from there to where it is
    // now, the left button held.
    virtual Movimento Move_Janela(QWidget *janela, QPoint inicio) = 0;
    // The release came before the window manager took the pointer for the move asked for:
    // it is told that the move is over, or it would go on waiting for a release.
    virtual void Cancela_Movimento(QWidget *janela) = 0;
    // Ends the program at once: no further code of the program runs.
    [[noreturn]] virtual void Encerra(int status) = 0;

    static Plataforma &Atual();
    // Installs another implementation; nullptr brings back the real one.
    static void Define(Plataforma *plataforma);
};

inline constexpr auto Titulo_Aplicacao = "Varnelo";

// The system's message for a failed file operation, stop icon, then the end of the program.
[[noreturn]] void Encerra_Com_Falha(const Falha &falha);
