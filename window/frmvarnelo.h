#pragma once

// The phone book window, a view over the page model (modelo_pagina.h): the letter, the page,
// the entries as read and the open slot are the model's; the handlers ask it to save,
// delete, search and move, then draw what it holds (Desenha). The window owns every control
// of the screen, named as the program has always named them; an open row's two boxes hold
// what the next save writes into its slot.
//
// Each label that serves as a button is a Rotulo; frames are Quadros; both, and the
// window itself, report MouseDown/MouseMove as signals (filtro_mouse.cpp makes them from
// the toolkit's events), and the constructor connects them to the handlers below (named
// control_Evento). Display modes are the nine
// methods that switch Visible/Enabled. What a command came to is told in one place
// (Relata): any store failure ends the program through the desktop seam (Encerra_Com_Falha),
// as do all dialogs.
//
// frmvarnelo.cpp builds the window and shows pages; frmvarnelo_edicao.cpp opens, cancels,
// saves and deletes an entry; frmvarnelo_desfazer.cpp takes the window's saves back.
// frmvarnelo_busca.cpp searches by name; frmvarnelo_eventos.cpp underlines labels under the
// pointer, drags the window, and shows About and ends the program; frmvarnelo_acessibilidade.cpp
// tells assistive tools what only the pictures show.
//
// frmvarnelo_teclado.cpp gives every command a key beside its label. The keyboard reaches
// a box only while its panel is open: whatever hides a box that has the focus hands the
// focus to the window itself, and a closed panel's row takes it back.

#include "frmlocalizar.h"
#include "historico.h"
#include "letras.h"
#include "localizar_agenda.h"
#include "loja.h"
#include "modelo_pagina.h"
#include "pagina.h"
#include "quadro.h"
#include "rotulo.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class Anuncio;
class Arraste_Janela;
class QTextStream;

class frmVarnelo : public QWidget
{
    Q_OBJECT
public:
    // The window over the store `loja`, which it reads and writes for as long as it lives.
    explicit frmVarnelo(Loja &loja, QWidget *pai = nullptr);
    ~frmVarnelo() override;

    // Display modes.
    void Inibe_Frames();
    void Mostra();
    void Inibe();
    void Reseta_Labels1();
    void Inibe_Controles();
    void Desabilita_Tudo();
    void Habilita_Tudo();
    void Desabilita_Tudo2();
    void Habilita_Tudo2();

    // Puts page `pagina` of `letra` on screen, read anew from its page file.
    void Mostra_Letra(QChar letra, int pagina);
    // Draws what the model holds: the letter, the page and its arrows, the five entries.
    void Desenha();

    // The page on screen.
    const Modelo_Pagina &Modelo() const { return modelo; }
    QChar Letra_Atual() const { return modelo.Letra(); }
    int Pagina() const { return modelo.Pagina(); }
    // 15 spaces and the text: the status line while a command runs.
    static QString Status_Ocupado(const QString &texto);
    // The status line at rest.
    static QString Status_Repouso();

    // Handlers. The button is ignored: every button acts.
    void Form_Load();
    void Letra_MouseDown(int indice, Qt::MouseButton botao);
    void Primeiro_MouseDown(Qt::MouseButton botao);
    void Anterior_MouseDown(Qt::MouseButton botao);
    void Proximo_MouseDown(Qt::MouseButton botao);
    void Ultimo_MouseDown(Qt::MouseButton botao);
    void lblNome_MouseDown(int indice, Qt::MouseButton botao);
    void lblVoltar_MouseDown(int indice, Qt::MouseButton botao);
    void lblIncluir_MouseDown(Qt::MouseButton botao);
    void lblExcluir_MouseDown(Qt::MouseButton botao);

    // Search by name (frmvarnelo_busca.cpp).
    void lblPesquisar_MouseDown(Qt::MouseButton botao);
    void Tmr_Mostra_Label_Timer();
    // The row of the last hit, whose frame the timer's tick clears.
    int Posicao_Encontrada() const { return Posicao_Achada; }

    // "Localizar" (frmvarnelo_localizar.cpp): Ctrl+L and the menu open its box; F3 shows the
    // next entry that holds the text last looked for (the box when there is none).
    void Abre_Localizar();
    void Localiza_Proximo();
    // The box while it is open.
    frmLocalizar *Caixa_Localizar() const { return localizar; }

    // The window's menu (frmvarnelo_menu.cpp), on the background's right button, Shift+F10
    // and the Menu key. Every entry is added in Monta_Menu.
    void Mostra_Menu(QPoint global);
    void Mostra_Menu_Do_Teclado();
    // The menu while it is open.
    QMenu *Menu() const { return menu; }
    // What the menu's import and export run: the command line's own (startup/contatos_linha.h),
    // which the start-up hands over; each writes its report and gives its exit status.
    using Comando_Contatos
        = std::function<int(const QString &arquivo, QTextStream &saida, QTextStream &erros)>;
    void Define_Comandos_Contatos(Comando_Contatos importa, Comando_Contatos exporta);
    void Importa_Pelo_Menu();
    void Exporta_Pelo_Menu();

    // The sync (frmvarnelo_sincronia.cpp). With a sync configured, the window runs `ajudante`
    // (varnelo-sincronia --sincronizar) as a child that writes under the window's own hold on the
    // store: once the window is up, every 15 minutes while no panel is open, on F5 and the menu's
    // "Sincronizar agora", and when it closes. While it runs no row opens; when it ends the page
    // on screen is read again and the status line says what it did. A failure the user asked
    // for is shown in a box, any other in the status line. `programa` is this executable.
    void Define_Sincronia(const QString &ajudante, const QByteArray &programa);
    void Sincroniza_Agora();
    bool Sincronizando() const;
    // Sair: with a sync configured, one more sync first; true when the window waits for it.
    bool Sincroniza_Ao_Sair();
    // What "Sobre" tells of the last sync (the record beside the store); empty when none.
    QString Texto_Sobre_Sincronia() const;
    static constexpr int Intervalo_Sincronia_Ms = 15 * 60 * 1000;

    // Pointer feedback, window drag, About and Exit (frmvarnelo_eventos.cpp).
    // Every clickable label lights itself alike: the letters, the arrows and the commands.
    void Rotulo_MouseMove(Rotulo *rotulo, Qt::MouseButtons botoes);
    void fra1_MouseMove(Qt::MouseButtons botoes);
    void fra2_MouseMove(Qt::MouseButtons botoes);
    void Form_MouseMove(Qt::MouseButtons botoes);
    // Only the left button drags; the position is the press's, in the sender's coordinates.
    void fra1_MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers shift, QPointF posicao);
    void fra2_MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers shift, QPointF posicao);
    void Form_MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers shift, QPointF posicao);
    void lblSobre_MouseDown(Qt::MouseButton botao);
    void lblSair_MouseDown(Qt::MouseButton botao);

    // Undo (frmvarnelo_desfazer.cpp): the changes this window saved, the last on top. Desfaz
    // takes the top one back and says so on the status line and to a screen reader; one whose
    // slot another writer changed since is refused with a message and dropped.
    bool Pode_Desfazer() const;
    void Desfaz();
    // The last changes of the history, newest first, in a message box (the menu's "Histórico").
    void Mostra_Historico();

    // The letter bar, in fra1.
    Quadro *fra1 = nullptr;
    Rotulo *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr, *E = nullptr, *F = nullptr, *G = nullptr,
           *H = nullptr, *I = nullptr, *J = nullptr, *L = nullptr, *M = nullptr, *N = nullptr, *O = nullptr,
           *P = nullptr, *Q = nullptr, *R = nullptr, *S = nullptr, *T = nullptr, *U = nullptr, *V = nullptr,
           *XA = nullptr, *Z = nullptr, *W = nullptr, *YA = nullptr;
    // The same 25 labels in the order of the bar, which is also the order of Letras.
    std::array<Rotulo *, Letras.size()> Barra_Letras {};
    QTimer *Tmr_Mostra_Label = nullptr;

    // The page view, in fra2.
    Quadro *fra2 = nullptr;
    // 0..4: the rows; 5..9: the captions inside the panel of slot index - 5.
    std::array<Rotulo *, 2 * Posicoes_Por_Pagina> lblNome {};
    std::array<Rotulo *, 2 * Posicoes_Por_Pagina> lblTelefone {};
    std::array<Rotulo *, Posicoes_Por_Pagina> lblMostraNome {};
    std::array<Rotulo *, Posicoes_Por_Pagina> lblMostraTelefone {};
    Rotulo *Primeiro = nullptr, *Anterior = nullptr, *Proximo = nullptr, *Ultimo = nullptr;
    Rotulo *lblPag = nullptr, *lblPagina = nullptr, *lblTot = nullptr;

    // The edit panels: fraCampos1, 4 and 5 lie in fra2, fraCampos2 and 3 on the window.
    Quadro *fraCampos1 = nullptr, *fraCampos2 = nullptr, *fraCampos3 = nullptr, *fraCampos4 = nullptr,
           *fraCampos5 = nullptr;
    std::array<Quadro *, Posicoes_Por_Pagina> fraCampos {}; // by slot
    std::array<QLineEdit *, Posicoes_Por_Pagina> txtNome {};
    std::array<QLineEdit *, Posicoes_Por_Pagina> txtFone {};
    // Keyed 10, 0, 1, 3, 2 for slots 0 to 4.
    std::map<int, Rotulo *> lblVoltar;
    static constexpr std::array<int, Posicoes_Por_Pagina> Indice_Voltar = { 10, 0, 1, 3, 2 };

    // The bottom strip, on the window.
    Rotulo *lblPesquisar = nullptr, *lblIncluir = nullptr, *lblExcluir = nullptr, *lblSobre = nullptr,
           *lblSair = nullptr, *lblCopyright = nullptr;

signals:
    // Presses and moves on the window's own background, not over any control.
    void MouseDown(Qt::MouseButton botao, Qt::KeyboardModifiers shift, QPointF posicao);
    void MouseMove(Qt::MouseButtons botoes, Qt::KeyboardModifiers shift, QPointF posicao);

protected:
    void keyPressEvent(QKeyEvent *evento) override;
    bool focusNextPrevChild(bool proximo) override;
    void closeEvent(QCloseEvent *evento) override;

private:
    void Define_Visivel_Pagina(bool visivel);
    void Define_Navegacao(bool ligado);
    void Define_Setas_Pela_Pagina();
    void Cria_Barra_Letras();
    void Cria_Pagina();
    Quadro *Cria_Painel(int posicao, QWidget *pai, int esquerda, int topo);
    void Cria_Faixa_Comandos();
    void Liga_Eventos();

    Loja &loja;
    Modelo_Pagina modelo;
    int Posicao_Achada = 0;
    // What the open row's boxes hold: what a save writes into its slot.
    Entrada Edicao_Aberta() const;
    // Back to viewing mode after a save or a delete, the page shown as stored.
    void Termina_Gravacao(const Desfecho &desfecho, int aberto, const Entrada &na_tela);
    // The one place that tells the user what a command came to; false when it did not succeed.
    bool Relata(const Desfecho &desfecho);
    // What each save of this window changed, the last on top, for Desfaz.
    QList<QList<Mudanca>> Pilha_Desfazer;
    // Keeps what the save just made changed (Ultimas_Mudancas).
    void Guarda_Para_Desfazer();
    // A box hidden with the focus would keep it: the window takes it instead.
    void Recolhe_Foco();

    void Prepara_Acessibilidade();
    void Marca_Letra_Atual();
    // What a screen reader is told of a row, and says when a page or a hit comes.
    void Descreve_Linhas();
    void Anuncia(const QString &texto);
    void Anuncia_Pagina();
    // "Letra M, página 3": what the page is called and announced as.
    QString Texto_Pagina() const;

    // The keyboard (frmvarnelo_teclado.cpp).
    void Prepara_Teclado();
    void Define_Parada_Letras(Rotulo *parada);
    bool Anda_Na_Barra(int tecla, Qt::KeyboardModifiers modificadores);
    void Mostra_Foco_Do_Teclado();
    // The slot whose panel is open, or -1.
    int Painel_Aberto() const;
    std::array<QWidget *, 8> Ordem_Do_Painel(int posicao) const;
    void Devolve_Foco(int posicao);
    // Qt sends focusChanged while ~QWidget deletes the children, when this is no longer a
    // frmVarnelo: the destructor cuts it first.
    QMetaObject::Connection foco_da_barra;
    Anuncio *anuncio = nullptr;

    // Frames row `posicao` for two seconds, gives it the focus and tells where it is: a hit.
    void Marca_Achado(int posicao);
    void Mostra_Localizada(const Entrada_Localizada &entrada);
    Agenda_Localizavel agenda_localizavel;
    QPointer<frmLocalizar> localizar;
    QString texto_localizado;
    std::optional<Entrada_Localizada> localizada;

    void Monta_Menu(QMenu &menu);
    void Roda_Comando_Contatos(const Comando_Contatos &comando, const QString &arquivo);
    QPointer<QMenu> menu;
    Comando_Contatos importa_contatos, exporta_contatos;

    void Inicia_Sincronia(bool pedida);
    void Termina_Sincronia(int status, bool normal);
    bool Sincronia_Configurada() const;
    QPointer<QProcess> processo_sincronia;
    QTimer *tmrSincronia = nullptr;
    QString ajudante_sincronia;
    QByteArray programa_sincronia;
    bool sincronia_pedida = false;
    bool sair_apos_sincronia = false;
    std::vector<QPointer<QWidget>> desligados_na_sincronia;

    // Search, feedback and drag: their connections, and the drag of the window.
    void Liga_Pesquisa();
    void Liga_Realce_E_Arraste();
    Arraste_Janela *arraste = nullptr;
};
