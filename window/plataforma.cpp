#include "plataforma.h"

#include "falha.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>

namespace
{

// QMessageBox sizes itself when shown: a word too long to wrap makes it as wide as the
// screen and its margins then push it past the edge, and it was placed for the size it had
// before. Once sized, it is kept within the screen's free area.
class Caixa_Mensagem final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *evento) override
    {
        QMessageBox::showEvent(evento);
        const QScreen *tela = screen();
        if (!tela)
            return;
        const QRect area = tela->availableGeometry();
        // The window manager's border may not be known yet: some room for it on either side.
        const int borda
            = std::max({ x() - frameGeometry().x(), frameGeometry().right() - geometry().right(), 8 });
        const int largura = area.width() - 2 * borda;
        if (width() > largura && layout())
            setFixedSize(largura, layout()->totalHeightForWidth(largura));
        const QRect dentro = frameGeometry();
        move(pos()
            + QPoint(
                std::clamp(dentro.x(), area.left(), std::max(area.left(), area.right() + 1 - dentro.width()))
                    - dentro.x(),
                std::clamp(dentro.y(), area.top(), std::max(area.top(), area.bottom() + 1 - dentro.height()))
                    - dentro.y()));
    }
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
        Compartilha_Icones(caixa);
        return caixa.exec() == QDialog::Accepted ? caixa.textValue() : QString();
    }

    void Define_Ponteiro(Ponteiro ponteiro) override
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        if (ponteiro == Ponteiro::Ampulheta)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }

    bool Move_Janela(QWidget *janela) override
    {
        QWindow *nativa = janela->window()->windowHandle();
        return nativa && nativa->startSystemMove();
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
        const auto altura = [&](const QString &candidato) {
            const QRect maximo(0, 0, largura, std::numeric_limits<int>::max() / 2);
            return std::max(medida.boundingRect(maximo, Qt::TextWordWrap, candidato).height(),
                medida.boundingRect(maximo, Qt::TextWrapAnywhere, candidato).height());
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
