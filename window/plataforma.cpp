#include "plataforma.h"

#include "falha.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <cstring>
#ifdef VARNELO_XCB
#include <QGuiApplication>
#include <xcb/xcb.h>
#endif
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>

namespace
{

#ifdef VARNELO_XCB
// The window manager's own message for a move (EWMH, _NET_WM_MOVERESIZE), which Qt's
// startSystemMove() sends too: sent here, the move can be cancelled when the release comes
// before the window manager has taken the pointer, and the button asked after first.
xcb_atom_t Atomo(xcb_connection_t *conexao, const char *nome)
{
    xcb_intern_atom_reply_t *resposta = xcb_intern_atom_reply(
        conexao, xcb_intern_atom(conexao, 0, uint16_t(std::strlen(nome)), nome), nullptr);
    const xcb_atom_t atomo = resposta ? resposta->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(resposta);
    return atomo;
}

// The window manager's _NET_WM_MOVERESIZE, where it says it takes it (under a bare X server
// nothing would answer): nullopt where it does not.
std::optional<xcb_atom_t> Atomo_Mover(xcb_connection_t *conexao)
{
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(conexao)).data->root;
    const xcb_atom_t suportados = Atomo(conexao, "_NET_SUPPORTED");
    const xcb_atom_t mover = Atomo(conexao, "_NET_WM_MOVERESIZE");
    if (suportados == XCB_ATOM_NONE || mover == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t *lista = xcb_get_property_reply(
        conexao, xcb_get_property(conexao, 0, raiz, suportados, XCB_ATOM_ATOM, 0, 4096), nullptr);
    bool suporta = false;
    if (lista && lista->format == 32) {
        const auto *atomos = static_cast<const xcb_atom_t *>(xcb_get_property_value(lista));
        suporta = std::find(atomos, atomos + xcb_get_property_value_length(lista) / 4, mover)
            != atomos + xcb_get_property_value_length(lista) / 4;
    }
    std::free(lista);
    return suporta ? std::optional(mover) : std::nullopt;
}

void Envia_Mover(xcb_connection_t *conexao, xcb_atom_t mover, QWindow *janela, QPoint ponto, uint32_t acao)
{
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(conexao)).data->root;
    xcb_client_message_event_t mensagem {};
    mensagem.response_type = XCB_CLIENT_MESSAGE;
    mensagem.format = 32;
    mensagem.window = xcb_window_t(janela->winId());
    mensagem.type = mover;
    mensagem.data.data32[0] = uint32_t(ponto.x());
    mensagem.data.data32[1] = uint32_t(ponto.y());
    mensagem.data.data32[2] = acao;
    mensagem.data.data32[3] = 1; // the left button
    mensagem.data.data32[4] = 1; // asked by an application
    xcb_send_event(conexao, 0, raiz,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&mensagem));
    xcb_flush(conexao);
}

constexpr uint32_t Mover_Mover = 8; // _NET_WM_MOVERESIZE_MOVE
constexpr uint32_t Mover_Cancela = 11; // _NET_WM_MOVERESIZE_CANCEL

Plataforma::Movimento Move_Janela_X11(
    xcb_connection_t *conexao, QWidget *widget, QWindow *janela, QPoint inicio)
{
    const std::optional<xcb_atom_t> mover = Atomo_Mover(conexao);
    if (!mover)
        return Plataforma::Movimento::Sem_Gerenciador;
    // The events the program sees may be long behind the server: a release already made there
    // would never reach the window manager, which would then carry the window with a pointer
    // whose button is up. Such a drag is the program's to finish.
    const xcb_window_t raiz = xcb_setup_roots_iterator(xcb_get_setup(conexao)).data->root;
    xcb_query_pointer_reply_t *ponteiro
        = xcb_query_pointer_reply(conexao, xcb_query_pointer(conexao, raiz), nullptr);
    if (!ponteiro)
        return Plataforma::Movimento::Sem_Gerenciador;
    const bool preso = ponteiro->mask & XCB_BUTTON_MASK_1;
    const QPoint agora(ponteiro->root_x, ponteiro->root_y);
    std::free(ponteiro);
    if (!preso)
        return Plataforma::Movimento::Ja_Solto;
    // The window manager moves the window only from where the pointer is when it takes the
    // move (a drag of one motion would not move at all): the window goes as far as the pointer
    // has gone so far first, and the window manager takes it on from there.
    const qreal escala = janela->devicePixelRatio();
    widget->window()->move(widget->window()->pos() + agora / escala - inicio);
    // The window manager takes the pointer from here on.
    xcb_ungrab_pointer(conexao, XCB_CURRENT_TIME);
    Envia_Mover(conexao, *mover, janela, agora, Mover_Mover);
    return Plataforma::Movimento::Gerenciador;
}

void Cancela_Movimento_X11(xcb_connection_t *conexao, QWindow *janela)
{
    if (const std::optional<xcb_atom_t> mover = Atomo_Mover(conexao))
        Envia_Mover(conexao, *mover, janela, QPoint(), Mover_Cancela);
}
#endif

// QMessageBox sizes itself when shown: a word too long to wrap makes it as wide as the
// screen and its margins then push it past the edge, and it was placed for the size it had
// before. Once sized, it is kept within the screen's free area.
class Caixa_Mensagem final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    // Qt sizes the box anew when it is shown and when its screen changes; each time it is
    // kept within the screen afterwards.
    void showEvent(QShowEvent *evento) override
    {
        QMessageBox::showEvent(evento);
        Cabe_Na_Tela();
    }

    void resizeEvent(QResizeEvent *evento) override
    {
        QMessageBox::resizeEvent(evento);
        Cabe_Na_Tela();
    }

private:
    void Cabe_Na_Tela()
    {
        const QScreen *tela = screen();
        if (!tela || ajustando || !isVisible())
            return;
        ajustando = true;
        const QRect area = tela->availableGeometry();
        // The window manager's border may not be known yet: some room for it on either side.
        const int borda
            = std::max({ x() - frameGeometry().x(), frameGeometry().right() - geometry().right(), 8 });
        const int largura = area.width() - 2 * borda;
        if (width() > largura && layout())
            setFixedSize(largura, layout()->totalHeightForWidth(largura));
        const QRect dentro = frameGeometry();
        const QPoint canto(
            std::clamp(dentro.x(), area.left(), std::max(area.left(), area.right() + 1 - dentro.width())),
            std::clamp(dentro.y(), area.top(), std::max(area.top(), area.bottom() + 1 - dentro.height())));
        if (canto != dentro.topLeft())
            move(pos() + canto - dentro.topLeft());
        ajustando = false;
    }

    bool ajustando = false;
};

class Plataforma_Qt final : public Plataforma
{
public:
    void Mostra_Mensagem(QWidget *dono, const QString &texto, Icone icone) override
    {
        Caixa_Mensagem caixa(icone == Icone::Erro ? QMessageBox::Critical : QMessageBox::Information,
            QString::fromUtf8(Titulo_Aplicacao), texto, QMessageBox::Ok, dono);
        // The text may hold a name a user typed or a path: never let it be taken for markup.
        caixa.setTextFormat(Qt::PlainText);
        Cabe_Na_Tela(caixa, texto, dono);
        Compartilha_Icones(caixa);
        caixa.exec();
    }

    QString Pede_Texto(QWidget *dono, const QString &pergunta, const QString &padrao) override
    {
        QInputDialog caixa(dono);
        caixa.setWindowTitle(QString::fromUtf8(Titulo_Aplicacao));
        caixa.setLabelText(pergunta);
        caixa.setTextValue(padrao);
        caixa.sizeHint(); // builds the box's buttons now, before it is shown
        // A stored name can be longer than the 32,767 characters a line edit keeps by default:
        // a paste of it must arrive whole, or the search cannot find it.
        if (auto *linha = caixa.findChild<QLineEdit *>())
            linha->setMaxLength(std::numeric_limits<int>::max());
        Compartilha_Icones(caixa);
        return caixa.exec() == QDialog::Accepted ? caixa.textValue() : QString();
    }

    QString Pede_Arquivo_Para_Abrir(QWidget *dono, const QString &titulo, const QString &filtro) override
    {
        return QFileDialog::getOpenFileName(dono, titulo, QDir::homePath(), filtro);
    }

    QString Pede_Arquivo_Para_Gravar(
        QWidget *dono, const QString &titulo, const QString &sugerido, const QString &filtro) override
    {
        return QFileDialog::getSaveFileName(dono, titulo, QDir::home().filePath(sugerido), filtro);
    }

    void Define_Ponteiro(Ponteiro ponteiro) override
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        if (ponteiro == Ponteiro::Ampulheta)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    Movimento Move_Janela(QWidget *janela, QPoint inicio) override
    {
        QWindow *nativa = janela->window()->windowHandle();
        if (!nativa)
            return Movimento::Sem_Gerenciador;
#ifdef VARNELO_XCB
        if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            return Move_Janela_X11(x11->connection(), janela, nativa, inicio);
#endif
        // Elsewhere the window manager starts from where the pointer is: the window goes
        // what the pointer went before, and the window manager the rest.
        const QPoint antes = janela->window()->pos();
        janela->window()->move(antes + QCursor::pos() - inicio);
        if (nativa->startSystemMove())
            return Movimento::Gerenciador;
        janela->window()->move(antes);
        return Movimento::Sem_Gerenciador;
    }

    void Cancela_Movimento([[maybe_unused]] QWidget *janela) override
    {
#ifdef VARNELO_XCB
        QWindow *nativa = janela->window()->windowHandle();
        if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && nativa)
            Cancela_Movimento_X11(x11->connection(), nativa);
#endif
    }

    [[noreturn]] void Encerra(int status) override
    {
        std::fflush(nullptr);
        std::_Exit(status);
    }

private:
    // The box grows with its text, past the bottom of the screen for a long paste quoted in
    // it, with its OK button out of reach. Where it would, the middle of the text gives way
    // to "…", keeping as much of both ends as fits (the design's words are at the ends); the
    // box's accessible description keeps the whole text.
    static void Cabe_Na_Tela(QMessageBox &caixa, const QString &texto, const QWidget *dono)
    {
        const QScreen *tela = dono && dono->screen() ? dono->screen() : QGuiApplication::primaryScreen();
        auto *rotulo = caixa.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!tela || !rotulo || !caixa.layout())
            return;
        // QMessageBox makes itself at most half the screen (500 pixels) wide for a text with
        // spaces, and wraps anywhere up to the screen's width a word too long for that; the
        // text gets what the icon and the margins leave. Measured here as QMessageBox lays it
        // out, but with room to spare.
        const QRect area = tela->availableGeometry();
        const int largura = std::min(tela->geometry().width() / 2, 500) - Folga_Icone;
        const QFontMetrics medida(rotulo->font());
        // A word wider than that makes the box as wide as the screen, and wider with its
        // margins: such a word counts as too tall.
        const auto altura = [&](const QString &candidato) {
            for (const QStringView palavra : QStringView(candidato).split(u' ', Qt::SkipEmptyParts))
                if (medida.horizontalAdvance(palavra.toString()) > largura)
                    return std::numeric_limits<int>::max();
            const QRect maximo(0, 0, largura, std::numeric_limits<int>::max() / 2);
            return medida.boundingRect(maximo, Qt::TextWordWrap, candidato).height();
        };
        const int limite = area.height() - Folga_Decoracao - Folga_Botoes;
        if (altura(texto) <= limite)
            return;
        qsizetype cabe = 0, nao_cabe = texto.size() / 2;
        while (nao_cabe - cabe > 1) {
            const qsizetype meio = (cabe + nao_cabe) / 2;
            (altura(Sem_O_Meio(texto, meio)) <= limite ? cabe : nao_cabe) = meio;
        }
        caixa.setText(Sem_O_Meio(texto, cabe));
        caixa.setAccessibleDescription(texto);
    }

    // The first and the last `pontas` characters with "…" between them, never splitting a pair.
    static QString Sem_O_Meio(const QString &texto, qsizetype pontas)
    {
        qsizetype inicio = pontas, fim = texto.size() - pontas;
        if (inicio > 0 && texto.at(inicio - 1).isHighSurrogate())
            --inicio;
        if (fim < texto.size() && texto.at(fim).isLowSurrogate())
            ++fim;
        return texto.left(inicio) + QChar(0x2026) + texto.mid(fim);
    }

    // What the window manager's title bar and border may add around the box, what the
    // margins and the OK button take beside and below the text, and the icon beside it.
    static constexpr int Folga_Decoracao = 64;
    static constexpr int Folga_Botoes = 96;
    static constexpr int Folga_Icone = 120;

    // A box's standard buttons take new icons from the style, and Qt's pixmap cache keeps
    // what it draws of each icon under that icon's own key long after the box is gone: every
    // box grew the program by some KiB. All boxes show the same few icons instead.
    void Compartilha_Icones(QDialog &caixa)
    {
        for (QDialogButtonBox *botoes : caixa.findChildren<QDialogButtonBox *>())
            for (QAbstractButton *botao : botoes->buttons()) {
                if (botao->icon().isNull())
                    continue;
                const QDialogButtonBox::StandardButton qual = botoes->standardButton(botao);
                auto [icone, novo] = icones.try_emplace(qual);
                if (novo)
                    icone->second = botao->icon();
                botao->setIcon(icone->second);
            }
    }

    std::map<QDialogButtonBox::StandardButton, QIcon> icones;
};

Plataforma_Qt &Real()
{
    static Plataforma_Qt real;
    return real;
}

Plataforma *atual = nullptr;

} // namespace

Plataforma &Plataforma::Atual()
{
    return atual ? *atual : Real();
}

void Plataforma::Define(Plataforma *plataforma)
{
    atual = plataforma;
}

void Encerra_Com_Falha(const Falha &falha)
{
    Plataforma::Atual().Mostra_Mensagem(nullptr, falha.Mensagem(), Plataforma::Icone::Erro);
    Plataforma::Atual().Encerra(1);
    std::abort(); // Encerra never returns; this keeps that promise if one ever does
}
