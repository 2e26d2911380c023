#include "plataforma.h"

#include "falha.h"

#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace
{

class Plataforma_Qt final : public Plataforma
{
public:
    void Mostra_Mensagem(QWidget *dono, const QString &texto, Icone icone) override
    {
        QMessageBox caixa(icone == Icone::Erro ? QMessageBox::Critical : QMessageBox::Information,
            QString::fromUtf8(Titulo_Aplicacao), texto, QMessageBox::Ok, dono);
        // The text may hold a name a user typed or a path: never let it be taken for markup.
        caixa.setTextFormat(Qt::PlainText);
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
