#include "frmvarnelo.h"

#include "acessibilidade.h"
#include "filtro_mouse.h"
#include "letras.h"
#include "plataforma.h"
#include "recursos.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <limits>

namespace
{

// Positions are kept in twips, as the window was designed; 15 twips make a pixel.
constexpr int Px(int twips)
{
    // Rounds to the nearest pixel: 100 twips give 215 / 30 = 7. Integer division cuts toward zero,
    // so negatives are mirrored to round the same way: -20 gives -(55 / 30) = -1.
    return twips >= 0 ? (2 * twips + 15) / 30 : -((-2 * twips + 15) / 30);
}

QRect Retangulo(int esquerda, int topo, int largura, int altura)
{
    return QRect(Px(esquerda), Px(topo), Px(largura), Px(altura));
}

const QColor Azul_Claro(128, 128, 255);
// Greyed text as the light colour scheme draws it. On the backgrounds the window fixes (the
// page view's white, the window's light blue) a dark scheme's own grey would all but vanish,
// so greyed text there keeps the contrast it has under the light scheme.
const QColor Cinza_Desabilitado(190, 190, 190);

QColor Cor_Janela_Sistema()
{
    return QGuiApplication::palette().color(QPalette::Base);
}

QColor Cor_Texto_Sistema()
{
    return QGuiApplication::palette().color(QPalette::Text);
}

QFont Arial(qreal pontos, bool negrito)
{
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPointSizeF(pontos);
    fonte.setBold(negrito);
    return fonte;
}

// The frame cuts a name or phone label off at 467 pixels, and a character is drawn at least
// a pixel wide (but for the few that draw nothing), so the first 2,048 fill it with room to
// spare. Qt lays out a label's whole text to size it and again to paint it: with a name of
// megabytes in the page that took seconds at every showing and every greying, and more
// than linearly so. The label holds what can be seen; the text box holds the whole entry.
QString Inicio_Visivel(const QString &texto)
{
    constexpr qsizetype Maximo = 2048;
    if (texto.size() <= Maximo)
        return texto;
    // The limit counts UTF-16 units. If the last one kept is the first half of a surrogate pair,
    // the cut falls one unit earlier, at 2,047, so that no half character is left.
    return texto.left(texto.at(Maximo - 1).isHighSurrogate() ? Maximo - 1 : Maximo);
}

// The one pointer image of every clickable label.
const QCursor &Ponteiro_Proprio()
{
    // Built at the first call and then shared. A QPixmap needs the application object, so this
    // cannot be a global made before main.
    static const QCursor ponteiro(
        QPixmap(QStringLiteral(":/ponteiro.png")), Ponteiro_Ponta_X, Ponteiro_Ponta_Y);
    return ponteiro;
}

// Filled by position, as in { fonte, cor, false, true } for a fixed size with the pointer, so the
// order of the fields matters to the callers.
struct Estilo {
    QFont fonte;
    QColor cor;
    bool auto_tamanho = true;
    bool ponteiro = false;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop;
};

// Creates a label owned by pai, with its position in twips.
Rotulo *Novo_Rotulo(QWidget *pai, const QString &texto, int esquerda, int topo, const Estilo &estilo)
{
    auto *rotulo = new Rotulo(texto, pai);
    rotulo->setFont(estilo.fonte);
    rotulo->Define_Cor(estilo.cor);
    rotulo->setAlignment(estilo.alinhamento);
    if (estilo.ponteiro)
        rotulo->setCursor(Ponteiro_Proprio());
    rotulo->move(Px(esquerda), Px(topo));
    // Comes after font and alignment, which the automatic size depends on.
    rotulo->Define_Auto_Tamanho(estilo.auto_tamanho);
    return rotulo;
}

QLineEdit *Nova_Caixa(QWidget *pai, int esquerda, int topo, const QColor &fundo, const QColor &texto)
{
    auto *caixa = new QLineEdit(pai);
    caixa->setFrame(false);
    // QLineEdit stops at 32,767 characters by default, and a longer entry would be cut when put in
    // the box.
    caixa->setMaxLength(std::numeric_limits<int>::max());
    caixa->setFont(Arial(8.25, false));
    QPalette paleta = caixa->palette();
    paleta.setColor(QPalette::Base, fundo);
    // The text colour is set for the active and inactive states alone, so a disabled box keeps the
    // palette's grey.
    paleta.setColor(QPalette::Active, QPalette::Text, texto);
    paleta.setColor(QPalette::Inactive, QPalette::Text, texto);
    caixa->setPalette(paleta);
    caixa->setGeometry(Retangulo(esquerda, topo, 5055, 285));
    return caixa;
}

// Left edges of the letter bar, in the order of Letras.
constexpr std::array<int, 25> Esquerda_Letras = { 120, 360, 600, 840, 1080, 1320, 1560, 1800, 2040, 2160,
    2400, 2640, 2880, 3120, 3360, 3600, 3840, 4080, 4320, 4560, 4800, 5040, 5280, 5520, 5880 };

// Object names as the controls have always been known: "lblNome(3)".
void Nomeia(QObject *controle, const char *nome, int indice)
{
    controle->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(nome)).arg(indice));
}

} // namespace

frmVarnelo::frmVarnelo(Loja &loja, QWidget *pai)
    : QWidget(pai)
    , loja(loja)
    , modelo(loja)
{
    // Before anything can ask for an interface of one of its controls: Qt keeps the first
    // one it made, and with a screen reader on a label's first text already asks.
    Instala_Acessibilidade();
    Instala_Filtro_Mouse(this, true);
    setObjectName(QStringLiteral("frmVarnelo"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFixedSize(Px(6135), Px(4485));
    setWindowIcon(QIcon(QStringLiteral(":/icone.png")));
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Azul_Claro);
    setPalette(paleta);
    setAutoFillBackground(true);
    setMouseTracking(true);

    // Created in stacking order: what comes later lies above.
    Cria_Barra_Letras();
    Cria_Pagina();
    fraCampos2 = Cria_Painel(1, this, 120, 1440);
    fraCampos3 = Cria_Painel(2, this, 120, 2040);
    fraCampos = { fraCampos1, fraCampos2, fraCampos3, fraCampos4, fraCampos5 };
    Cria_Faixa_Comandos();

    // The frames run past both sides, so the window's line is drawn over everything.
    auto *borda = new QFrame(this);
    borda->setFrameStyle(QFrame::Box | QFrame::Plain);
    borda->setLineWidth(1);
    borda->setAttribute(Qt::WA_TransparentForMouseEvents);
    borda->setGeometry(rect());

    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->geometry().center() - rect().center());

    for (Rotulo *rotulo : findChildren<Rotulo *>())
        if (rotulo->parentWidget() == fra2 || rotulo->parentWidget() == this)
            rotulo->Define_Cor_Desabilitada(Cinza_Desabilitado);
    fra2->Define_Cor_Desabilitada(Cinza_Desabilitado);

    Liga_Eventos();
    Prepara_Acessibilidade();
    Prepara_Teclado();
    Form_Load();
}

frmVarnelo::~frmVarnelo()
{
    disconnect(foco_da_barra);
}

void frmVarnelo::Cria_Barra_Letras()
{
    fra1 = new Quadro(QStringLiteral("Selecione a letra:"), this);
    fra1->setFont(Arial(8.25, true));
    fra1->Define_Cores(Cor_Janela_Sistema(), Cor_Texto_Sistema());
    fra1->setGeometry(Retangulo(-20, 0, 6500, 855));
    fra1->setObjectName(QStringLiteral("fra1"));

    const Estilo letra { Arial(12, true), Azul_Claro, true, true };
    // Position i ties together the label, its letter in Letras and its left edge.
    for (size_t i = 0; i < Letras.size(); ++i)
        Barra_Letras[i] = Novo_Rotulo(fra1, QString(Letras[i]), Esquerda_Letras[i], 240, letra);
    // This list and nomes_objeto follow the order of Barra_Letras. An entry out of place would tie
    // a member or an object name to another letter's label.
    Rotulo **const nomes[] = { &A, &B, &C, &D, &E, &F, &G, &H, &I, &J, &L, &M, &N, &O, &P, &Q, &R, &S, &T, &U,
        &V, &XA, &Z, &W, &YA };
    for (size_t i = 0; i < Barra_Letras.size(); ++i)
        *nomes[i] = Barra_Letras[i];
    const char *const nomes_objeto[] = { "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "L", "M", "N", "O",
        "P", "Q", "R", "S", "T", "U", "V", "XA", "Z", "W", "YA" };
    for (size_t i = 0; i < Barra_Letras.size(); ++i)
        Barra_Letras[i]->setObjectName(QLatin1String(nomes_objeto[i]));

    Tmr_Mostra_Label = new QTimer(fra1);
    // Sets the interval, in milliseconds, without starting the timer.
    Tmr_Mostra_Label->setInterval(2000);
    Tmr_Mostra_Label->setObjectName(QStringLiteral("Tmr_Mostra_Label"));
}

// Builds fra2 with its five rows, the arrows and the page indicator, then the three panels that
// live inside it.
void frmVarnelo::Cria_Pagina()
{
    fra2 = new Quadro(QStringLiteral("XXX:"), this);
    fra2->setFont(Arial(8.25, true));
    fra2->Define_Cores(Qt::white, Qt::black);
    // Starts at 600 twips, above the lower edge of the letter frame at 855, and covers that strip
    // because it is created later.
    fra2->setGeometry(Retangulo(-20, 600, 7000, 3600));
    fra2->setObjectName(QStringLiteral("fra2"));

    const Estilo legenda { Arial(8.25, true), Azul_Claro };
    const Estilo valor { Arial(8.25, false), Qt::black };
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        // The tops are 240, 840, 1440, 2040 and 2640, matching the panels that open over the rows.
        const int topo = 240 + 600 * s;
        // The caption also serves as the press area of the row. Its automatic size is off so that
        // the 395 by 30 pixels set below last, covering name and phone.
        lblNome[s] = Novo_Rotulo(
            fra2, QStringLiteral("Nome:"), 120, topo, { legenda.fonte, Azul_Claro, false, true });
        lblNome[s]->resize(Px(5925), Px(450));
        lblNome[s]->setToolTip(QStringLiteral("Clique para editar..."));
        // The placeholder text is replaced when Mostra_Letra fills the page.
        lblMostraNome[s] = Novo_Rotulo(fra2, QStringLiteral("XXX"), 840, topo, valor);
        lblTelefone[s] = Novo_Rotulo(fra2, QStringLiteral("Fone:"), 120, topo + 240, legenda);
        lblMostraTelefone[s] = Novo_Rotulo(fra2, QStringLiteral("XXX"), 840, topo + 240, valor);
        // These lie inside the row's area: a press on them is a press on the row.
        Nomeia(lblNome[s], "lblNome", s);
        Nomeia(lblMostraNome[s], "lblMostraNome", s);
        Nomeia(lblTelefone[s], "lblTelefone", s);
        Nomeia(lblMostraTelefone[s], "lblMostraTelefone", s);
        for (Rotulo *dentro : { lblMostraNome[s], lblTelefone[s], lblMostraTelefone[s] })
            dentro->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    const Estilo seta { Arial(12, true), Qt::black, true, true };
    Primeiro = Novo_Rotulo(fra2, QStringLiteral("<<"), 2520, 3120, seta);
    Primeiro->setToolTip(QStringLiteral("Primeira página"));
    Anterior = Novo_Rotulo(fra2, QStringLiteral("<"), 2880, 3120, seta);
    Anterior->setToolTip(QStringLiteral("Pagina anterior"));
    Proximo = Novo_Rotulo(fra2, QStringLiteral(">"), 3120, 3120, seta);
    Proximo->setToolTip(QStringLiteral("Próxima página"));
    Ultimo = Novo_Rotulo(fra2, QStringLiteral(">>"), 3360, 3120, seta);
    Ultimo->setToolTip(QStringLiteral("Última página"));

    const Estilo indicador { Arial(8.25, true), Qt::black };
    lblPag = Novo_Rotulo(fra2, QStringLiteral("Página:"), 120, 3240, indicador);
    // Hidden until Mostra_Letra shows the indicator along with the page number.
    lblPag->hide();
    lblPagina = Novo_Rotulo(fra2, QString(), 750, 3240, indicador);
    lblTot = Novo_Rotulo(fra2, QStringLiteral("Total: 10 páginas"), 4680, 3240, indicador);
    lblTot->hide();

    Primeiro->setObjectName(QStringLiteral("Primeiro"));
    Anterior->setObjectName(QStringLiteral("Anterior"));
    Proximo->setObjectName(QStringLiteral("Proximo"));
    Ultimo->setObjectName(QStringLiteral("Ultimo"));
    lblPag->setObjectName(QStringLiteral("lblPag"));
    lblPagina->setObjectName(QStringLiteral("lblPagina"));
    lblTot->setObjectName(QStringLiteral("lblTot"));

    // Created after the rows and arrows so that an open panel lies over them.
    fraCampos1 = Cria_Painel(0, fra2, 120, 240);
    fraCampos4 = Cria_Painel(3, fra2, 120, 2040);
    fraCampos5 = Cria_Painel(4, fra2, 120, 2640);
}

Quadro *frmVarnelo::Cria_Painel(int posicao, QWidget *pai, int esquerda, int topo)
{
    auto *painel = new Quadro(QString(), pai);
    painel->Define_Cores(Cor_Janela_Sistema(), Cor_Texto_Sistema());
    painel->setGeometry(Retangulo(esquerda, topo, 6135, 735));
    painel->setObjectName(QStringLiteral("fraCampos%1").arg(posicao + 1));

    const Estilo legenda { Arial(8.25, true), Azul_Claro };
    lblNome[Posicoes_Por_Pagina + posicao] = Novo_Rotulo(painel, QStringLiteral("Nome:"), 120, 120, legenda);
    txtNome[posicao] = Nova_Caixa(painel, 720, 120, Qt::white, Qt::black);
    lblTelefone[Posicoes_Por_Pagina + posicao]
        = Novo_Rotulo(painel, QStringLiteral("Fone:"), 120, 360, legenda);
    // On the scheme's own background, so in the scheme's own text colour: black would vanish on a dark one.
    txtFone[posicao] = Nova_Caixa(painel, 720, 360, Cor_Janela_Sistema(), Cor_Texto_Sistema());

    Nomeia(lblNome[Posicoes_Por_Pagina + posicao], "lblNome", Posicoes_Por_Pagina + posicao);
    Nomeia(txtNome[posicao], "txtNome", posicao);
    Nomeia(lblTelefone[Posicoes_Por_Pagina + posicao], "lblTelefone", Posicoes_Por_Pagina + posicao);
    Nomeia(txtFone[posicao], "txtFone", posicao);

    const int indice = Indice_Voltar[posicao];
    // Two pixels above the design's 580 and 600: there its text sat on the panel's bottom line,
    // and ran into it at 1.5 and 2 times the size.
    lblVoltar[indice] = Novo_Rotulo(painel, QStringLiteral("Voltar..."), 120, posicao == 0 ? 550 : 570,
        { Arial(6, true), Azul_Claro, true, true });
    Nomeia(lblVoltar[indice], "lblVoltar", indice);
    painel->hide();
    return painel;
}

void frmVarnelo::Cria_Faixa_Comandos()
{
    const Estilo faixa { Arial(8.25, true), Qt::white, true, true, Qt::AlignHCenter | Qt::AlignTop };
    lblPesquisar = Novo_Rotulo(this, QStringLiteral("Pesquisar"), 120, 4245, faixa);
    lblIncluir = Novo_Rotulo(this, QStringLiteral("Salvar"), 1040, 4245, faixa);
    // Saving and deleting start disabled, since no row is open for editing yet; Desabilita_Tudo
    // turns them on.
    lblIncluir->setEnabled(false);
    lblExcluir = Novo_Rotulo(this, QStringLiteral("Excluir"), 1680, 4245, faixa);
    lblExcluir->setEnabled(false);
    lblSobre = Novo_Rotulo(this, QStringLiteral("Sobre"), 2340, 4245, faixa);
    lblSair = Novo_Rotulo(this, QStringLiteral("Sair"), 3000, 4245, faixa);
    // The status text shares the look of the commands but not their pointer.
    Estilo status = faixa;
    status.ponteiro = false;
    lblCopyright = Novo_Rotulo(this, Status_Repouso(), 4320, 4245, status);
    lblPesquisar->setObjectName(QStringLiteral("lblPesquisar"));
    lblIncluir->setObjectName(QStringLiteral("lblIncluir"));
    lblExcluir->setObjectName(QStringLiteral("lblExcluir"));
    lblSobre->setObjectName(QStringLiteral("lblSobre"));
    lblSair->setObjectName(QStringLiteral("lblSair"));
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
}

void frmVarnelo::Liga_Eventos()
{
    // The index is captured by value, so each letter keeps its own after the loop ends.
    for (size_t i = 0; i < Barra_Letras.size(); ++i)
        connect(Barra_Letras[i], &Rotulo::MouseDown, this,
            [this, i](Qt::MouseButton botao) { Letra_MouseDown(int(i), botao); });
    // The handlers take the button alone; Qt drops the further arguments of the signal.
    connect(Primeiro, &Rotulo::MouseDown, this, &frmVarnelo::Primeiro_MouseDown);
    connect(Anterior, &Rotulo::MouseDown, this, &frmVarnelo::Anterior_MouseDown);
    connect(Proximo, &Rotulo::MouseDown, this, &frmVarnelo::Proximo_MouseDown);
    connect(Ultimo, &Rotulo::MouseDown, this, &frmVarnelo::Ultimo_MouseDown);
    // Covers the panel captions as well as the rows, so lblNome_MouseDown also receives indexes 5
    // to 9.
    for (size_t i = 0; i < lblNome.size(); ++i)
        connect(lblNome[i], &Rotulo::MouseDown, this,
            [this, i](Qt::MouseButton botao) { lblNome_MouseDown(int(i), botao); });
    // The capture copies the index into a variable of its own, as C++17 lambdas cannot capture a
    // structured binding directly.
    for (const auto &[indice, rotulo] : lblVoltar)
        connect(rotulo, &Rotulo::MouseDown, this,
            [this, indice = indice](Qt::MouseButton botao) { lblVoltar_MouseDown(indice, botao); });
    connect(lblIncluir, &Rotulo::MouseDown, this, &frmVarnelo::lblIncluir_MouseDown);
    connect(lblExcluir, &Rotulo::MouseDown, this, &frmVarnelo::lblExcluir_MouseDown);

    Liga_Pesquisa();
    Liga_Realce_E_Arraste();
}

QString frmVarnelo::Status_Ocupado(const QString &texto)
{
    return QString(15, u' ') + texto;
}

QString frmVarnelo::Status_Repouso()
{
    return QStringLiteral(".:: Varnelo");
}

// Closes the editing panels, then calls Recolhe_Foco once they are hidden.
void frmVarnelo::Inibe_Frames()
{
    fraCampos1->setVisible(false);
    fraCampos2->setVisible(false);
    fraCampos3->setVisible(false);
    fraCampos4->setVisible(false);
    fraCampos5->setVisible(false);
    Recolhe_Foco();
}

void frmVarnelo::Mostra()
{
    Define_Visivel_Pagina(true);
}

void frmVarnelo::Inibe()
{
    Define_Visivel_Pagina(false);
}

// Mostra and Inibe are twins over the same controls in the same order.
void frmVarnelo::Define_Visivel_Pagina(bool visivel)
{
    Ultimo->setVisible(visivel);
    Anterior->setVisible(visivel);
    Proximo->setVisible(visivel);
    Primeiro->setVisible(visivel);
    // Touches the captions and the boxes but not lblMostraNome or lblMostraTelefone, so the values
    // stay on show. A box made visible here still does not appear while its panel is hidden.
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        lblNome[s]->setVisible(visivel);
        lblTelefone[s]->setVisible(visivel);
        txtNome[s]->setVisible(visivel);
        txtFone[s]->setVisible(visivel);
    }
    Recolhe_Foco();
}

// Removes the underline from the five commands; Inibe_Controles does the same for the arrows.
void frmVarnelo::Reseta_Labels1()
{
    lblSair->Define_FontUnderline(false);
    lblSobre->Define_FontUnderline(false);
    lblPesquisar->Define_FontUnderline(false);
    lblIncluir->Define_FontUnderline(false);
    lblExcluir->Define_FontUnderline(false);
}

void frmVarnelo::Inibe_Controles()
{
    Anterior->Define_FontUnderline(false);
    Proximo->Define_FontUnderline(false);
    Ultimo->Define_FontUnderline(false);
    Primeiro->Define_FontUnderline(false);
}

// The state for editing a row: navigation is off, saving and deleting are on. fra2 stays enabled
// because three of the panels are its children and would be disabled with it.
void frmVarnelo::Desabilita_Tudo()
{
    fra1->setEnabled(false);
    Define_Navegacao(false);
    lblIncluir->setEnabled(true);
    lblExcluir->setEnabled(true);
    Recolhe_Foco();
}

// Back to browsing, undoing Desabilita_Tudo in the same order.
void frmVarnelo::Habilita_Tudo()
{
    fra1->setEnabled(true);
    Define_Navegacao(true);
    lblIncluir->setEnabled(false);
    lblExcluir->setEnabled(false);
    Recolhe_Foco();
}

// Blocks the whole window, "Sobre" and "Sair" included, which Desabilita_Tudo leaves alone.
void frmVarnelo::Desabilita_Tudo2()
{
    fra1->setEnabled(false);
    fra2->setEnabled(false);
    Define_Navegacao(false);
    lblIncluir->setEnabled(false);
    lblExcluir->setEnabled(false);
    lblSobre->setEnabled(false);
    lblSair->setEnabled(false);
    Recolhe_Foco();
}

// Leaves saving and deleting as they are, so after Desabilita_Tudo2 they stay disabled and the
// window returns to browsing, not to editing.
void frmVarnelo::Habilita_Tudo2()
{
    fra1->setEnabled(true);
    fra2->setEnabled(true);
    Define_Navegacao(true);
    lblSobre->setEnabled(true);
    lblSair->setEnabled(true);
    Recolhe_Foco();
}

// The rows the four enable methods share: the letters, the arrows, the five rows, the
// page indicator and "Pesquisar". Disabling takes the arrows in the order <, >, >>, <<.
void frmVarnelo::Define_Navegacao(bool ligado)
{
    // A child disabled by its own call stays so when its parent is enabled again, so the letters
    // must be switched here as well as through fra1.
    for (Rotulo *letra : Barra_Letras)
        letra->setEnabled(ligado);
    if (ligado) {
        // The arrows cannot simply be turned on, as page 1 and the last page each keep two of them
        // off.
        Define_Setas_Pela_Pagina();
    } else {
        Anterior->setEnabled(false);
        Proximo->setEnabled(false);
        Ultimo->setEnabled(false);
        Primeiro->setEnabled(false);
    }
    // Stops at the five rows; the captions inside the panels keep their state.
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        lblNome[s]->setEnabled(ligado);
        lblTelefone[s]->setEnabled(ligado);
        lblMostraNome[s]->setEnabled(ligado);
        lblMostraTelefone[s]->setEnabled(ligado);
    }
    lblPag->setEnabled(ligado);
    lblPagina->setEnabled(ligado);
    lblPesquisar->setEnabled(ligado);
    lblTot->setEnabled(ligado);
}

// On page 1 "<<" and "<" are off, on page 10 ">" and ">>", elsewhere all four are on.
void frmVarnelo::Define_Setas_Pela_Pagina()
{
    const int pagina = modelo.Pagina();
    Primeiro->setEnabled(pagina != 1);
    Anterior->setEnabled(pagina != 1);
    Proximo->setEnabled(pagina != Paginas_Por_Letra);
    Ultimo->setEnabled(pagina != Paginas_Por_Letra);
}

void frmVarnelo::Mostra_Letra(QChar letra, int pagina)
{
    const Resultado falha = modelo.Mostra(letra, pagina);
    Desenha();
    if (falha)
        Encerra_Com_Falha(*falha);
}

void frmVarnelo::Desenha()
{
    Mostra();
    Define_Setas_Pela_Pagina();
    lblTot->setVisible(true);
    lblPag->setVisible(true);
    lblPagina->setVisible(true);
    lblPagina->Define_Texto(QString::number(modelo.Pagina()));
    fra2->Define_Titulo(QString(modelo.Letra()) + u':');

    const Entradas &entradas = modelo.Lidas();
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        txtNome[s]->setText(entradas[s].nome);
        txtFone[s]->setText(entradas[s].telefone);
        lblMostraNome[s]->Define_Texto(Inicio_Visivel(entradas[s].nome));
        lblMostraTelefone[s]->Define_Texto(Inicio_Visivel(entradas[s].telefone));
    }
    Descreve_Linhas();
}

void frmVarnelo::Form_Load()
{
    Mostra_Letra(Letras[0], 1);
}

void frmVarnelo::Letra_MouseDown(int indice, Qt::MouseButton)
{
    Mostra_Letra(Letras[indice], 1);
    Anuncia_Pagina();
}

void frmVarnelo::Primeiro_MouseDown(Qt::MouseButton)
{
    Mostra_Letra(modelo.Letra(), 1);
    Anuncia_Pagina();
}

void frmVarnelo::Anterior_MouseDown(Qt::MouseButton)
{
    Mostra_Letra(modelo.Letra(), modelo.Pagina() - 1);
    Anuncia_Pagina();
}

void frmVarnelo::Proximo_MouseDown(Qt::MouseButton)
{
    Mostra_Letra(modelo.Letra(), modelo.Pagina() + 1);
    Anuncia_Pagina();
}

void frmVarnelo::Ultimo_MouseDown(Qt::MouseButton)
{
    Mostra_Letra(modelo.Letra(), Paginas_Por_Letra);
    Anuncia_Pagina();
}
