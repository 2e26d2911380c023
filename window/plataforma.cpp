#include "plataforma.h"

#include "falha.h"

#include <QApplication>
#include <QCursor>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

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
        caixa.exec();
    }

    QString Pede_Texto(QWidget *dono, const QString &pergunta, const QString &padrao) override
    {
        bool ok = false;
        const QString texto = QInputDialog::getText(
            dono, QString::fromUtf8(Titulo_Aplicacao), pergunta, QLineEdit::Normal, padrao, &ok);
        return ok ? texto : QString();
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
