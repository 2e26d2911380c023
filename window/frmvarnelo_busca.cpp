// Search by name: the model reads the ten pages of the name's letter, the window shows where it stopped.

#include "frmvarnelo.h"
#include "plataforma.h"

#include <QPointer>

void frmVarnelo::Liga_Pesquisa()
{
    connect(lblPesquisar, &Rotulo::MouseDown, this, &frmVarnelo::lblPesquisar_MouseDown);
    connect(Tmr_Mostra_Label, &QTimer::timeout, this, &frmVarnelo::Tmr_Mostra_Label_Timer);
}

void frmVarnelo::lblPesquisar_MouseDown(Qt::MouseButton)
{
    // Greying takes the focus from its label: it comes back after the search, or goes to
    // the row found, which a screen reader then reads.
    const QPointer<QWidget> foco = focusWidget();
    Desabilita_Tudo2();
    lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral(".:: Pesquisar")));
    // The tick clears only the row in Posicao_Achada: clear an earlier hit's frame before
    // forgetting its row, or it would stay for good.
    lblNome[Posicao_Achada]->Define_BorderStyle(0);
    Posicao_Achada = 0;

    const QString digitado
        = Plataforma::Atual().Pede_Texto(this, QStringLiteral("Digite o nome a ser pesquisado:"), QString());
    const Desfecho desfecho = modelo.Busca(digitado);
    // Behind a message the window shows the last page the search read.
    Desenha();
    if (desfecho.Feito() && desfecho.posicao >= 0) {
        Habilita_Tudo2();
        lblCopyright->Define_Texto(Status_Repouso());
        Marca_Achado(desfecho.posicao);
        return;
    }
    Relata(desfecho);

    Mostra_Letra(modelo.Letra_Guardada(), modelo.Pagina_Guardada());
    Habilita_Tudo2();
    lblCopyright->Define_Texto(Status_Repouso());
    if (foco && foco->isEnabled() && foco->isVisibleTo(this))
        foco->setFocus(Qt::OtherFocusReason);
    Anuncia_Pagina();
}

void frmVarnelo::Marca_Achado(int posicao)
{
    // start() restarts a running timer, so every hit keeps its frame two seconds.
    Tmr_Mostra_Label->start();
    Posicao_Achada = posicao;
    lblNome[posicao]->Define_BorderStyle(1);
    lblNome[posicao]->setFocus(Qt::OtherFocusReason);
    Anuncia(QStringLiteral("Encontrado na letra %1, página %2. %3")
                .arg(modelo.Letra())
                .arg(modelo.Pagina())
                .arg(lblNome[posicao]->accessibleName()));
}

void frmVarnelo::Tmr_Mostra_Label_Timer()
{
    lblNome[Posicao_Achada]->Define_BorderStyle(0);
}
