// Search by name: the page view itself pages through the ten pages of the name's letter.

#include "frmvarnelo.h"
#include "letras.h"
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
    Pagina_Guardada = Pagina;
    Letra_Guardada = Letra_Atual();

    const QString digitado
        = Plataforma::Atual().Pede_Texto(this, QStringLiteral("Digite o nome a ser pesquisado:"), QString());
    // The stored names go through the same rule, so the comparison ignores case only.
    const QString chave = digitado.toUpper();

    if (!chave.isEmpty()) {
        // The letter by the save's own rule: "érica" is looked for where "Érica" was saved.
        if (const std::optional<QChar> letra = Letra_Da_Inicial(digitado)) {
            fra2->Define_Titulo(QString(*letra) + u':');
            for (int p = 1; p <= Paginas_Por_Letra; ++p) {
                Pagina = p;
                Mostra_Letra(*letra);
                for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
                    // The box holds the whole entry; the label only what its frame shows.
                    if (txtNome[s]->text().toUpper() != chave)
                        continue;
                    Habilita_Tudo2();
                    // start() restarts a running timer, so every hit keeps its frame two seconds.
                    Tmr_Mostra_Label->start();
                    Posicao_Achada = s;
                    lblNome[s]->Define_BorderStyle(1);
                    lblCopyright->Define_Texto(Status_Repouso());
                    lblNome[s]->setFocus(Qt::OtherFocusReason);
                    Anuncia(QStringLiteral("Encontrado na letra %1, página %2. %3")
                                .arg(*letra)
                                .arg(Pagina)
                                .arg(lblNome[s]->accessibleName()));
                    return;
                }
            }
        }
        Plataforma::Atual().Mostra_Mensagem(this,
            QStringLiteral("O nome ") + digitado + QStringLiteral(" não foi encontrado!"),
            Plataforma::Icone::Informacao);
    }

    fra2->Define_Titulo(QString(Letra_Guardada) + u':');
    Pagina = Pagina_Guardada;
    Mostra_Letra(Letra_Guardada);
    Habilita_Tudo2();
    lblCopyright->Define_Texto(Status_Repouso());
    if (foco && foco->isEnabled() && foco->isVisibleTo(this))
        foco->setFocus(Qt::OtherFocusReason);
    Anuncia_Pagina();
}

void frmVarnelo::Tmr_Mostra_Label_Timer()
{
    lblNome[Posicao_Achada]->Define_BorderStyle(0);
}
