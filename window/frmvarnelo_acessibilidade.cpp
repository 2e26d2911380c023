// What the window tells assistive tools beyond what its widgets already say: its name, the
// labels that act on a press, the names of the panels' boxes and which letter is current.

#include "acessibilidade.h"
#include "frmvarnelo.h"
#include "plataforma.h"

#include <QApplication>
#include <algorithm>

namespace
{

// Qt tells the bridge of every description set, a change or not; a screen reader would hear
// each one.
void Descreve(QWidget *controle, const QString &descricao)
{
    if (controle->accessibleDescription() != descricao)
        controle->setAccessibleDescription(descricao);
}

} // namespace

void frmVarnelo::Prepara_Acessibilidade()
{
    setAccessibleName(QString::fromUtf8(Titulo_Aplicacao));
    for (Rotulo *letra : Barra_Letras) {
        letra->Define_Acionavel(true);
        letra->Define_Marcado(false);
    }
    for (Rotulo *comando :
        { Primeiro, Anterior, Proximo, Ultimo, lblPesquisar, lblIncluir, lblExcluir, lblSobre, lblSair })
        comando->Define_Acionavel(true);
    // The captions inside the panels (5 to 9) do nothing on a press.
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        lblNome[s]->Define_Acionavel(true);
    for (const auto &[indice, voltar] : lblVoltar)
        voltar->Define_Acionavel(true);
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        txtNome[s]->setAccessibleName(QStringLiteral("Nome"));
        txtFone[s]->setAccessibleName(QStringLiteral("Fone"));
    }
    // The arrows by what they do; their glyphs stay on screen.
    Primeiro->setAccessibleName(QStringLiteral("Primeira página"));
    Anterior->setAccessibleName(QStringLiteral("Página anterior"));
    Proximo->setAccessibleName(QStringLiteral("Próxima página"));
    Ultimo->setAccessibleName(QStringLiteral("Última página"));
    // What a row shows is read as the row's name, and the page indicator as the page's: no
    // loose text of theirs is read when the focus enters the page.
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        for (Rotulo *dentro : { lblMostraNome[s], lblTelefone[s], lblMostraTelefone[s] })
            dentro->Define_Legenda_De(lblNome[s]);
    for (Rotulo *indicador : { lblPag, lblPagina, lblTot })
        indicador->Define_Legenda_De(fra2);
    connect(fra2, &Quadro::Titulo_Mudou, this, &frmVarnelo::Marca_Letra_Atual);
    // The arrows move the bar's one stop along with the focus; once the focus leaves the bar
    // the stop goes back to the current letter, so that Tab enters the bar on it, read as
    // the one selected, and not on a letter only passed over.
    foco_da_barra = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *antes, QWidget *depois) {
        const auto na_barra = [this](QWidget *controle) {
            return std::find(Barra_Letras.begin(), Barra_Letras.end(), controle) != Barra_Letras.end();
        };
        if (!na_barra(antes) || na_barra(depois))
            return;
        const QString atual = Letra_Atual();
        for (Rotulo *letra : Barra_Letras)
            if (letra->text() == atual)
                Define_Parada_Letras(letra);
    });
    anuncio = new Anuncio(this);
    anuncio->setObjectName(QStringLiteral("anuncio"));
}

void frmVarnelo::Marca_Letra_Atual()
{
    const QString atual = Letra_Atual();
    const bool foco_na_barra
        = std::find(Barra_Letras.begin(), Barra_Letras.end(), focusWidget()) != Barra_Letras.end();
    for (size_t i = 0; i < Barra_Letras.size(); ++i) {
        Rotulo *letra = Barra_Letras[i];
        const bool e_atual = letra->text() == atual;
        letra->Define_Marcado(e_atual);
        // Not every bridge passes the checked state on: the position and the choice are said too.
        Descreve(letra,
            QStringLiteral("%1 de %2%3")
                .arg(i + 1)
                .arg(Barra_Letras.size())
                .arg(e_atual ? QStringLiteral(", selecionada") : QString()));
        // Tab enters the bar on the current letter, and a focus along the bar follows it there.
        if (letra->text() == atual) {
            Define_Parada_Letras(letra);
            if (foco_na_barra)
                letra->setFocus(Qt::OtherFocusReason);
        }
    }
}

// A row reads as what it holds, not as its caption.
void frmVarnelo::Descreve_Linhas()
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const QString nome = lblMostraNome[s]->text(), fone = lblMostraTelefone[s]->text();
        const auto ou_vazio
            = [](const QString &texto) { return texto.isEmpty() ? QStringLiteral("vazio") : texto; };
        lblNome[s]->setAccessibleName(nome.isEmpty() && fone.isEmpty()
                ? QStringLiteral("Linha vazia")
                : QStringLiteral("Nome: %1, Fone: %2").arg(ou_vazio(nome), ou_vazio(fone)));
        // The tooltip speaks to the mouse; a screen reader's user has the keyboard.
        Descreve(lblNome[s],
            QStringLiteral("%1 de %2. Espaço ou Enter para editar").arg(s + 1).arg(Posicoes_Por_Pagina));
    }
    // Entering the page by Tab reads it once, then the row with the focus.
    fra2->Define_Nome_Acessivel(Texto_Pagina());
}

void frmVarnelo::Anuncia(const QString &texto)
{
    anuncio->Diz(texto);
}

QString frmVarnelo::Texto_Pagina() const
{
    return QStringLiteral("Letra %1, página %2").arg(Letra_Atual()).arg(modelo.Pagina());
}

void frmVarnelo::Anuncia_Pagina()
{
    Anuncia(Texto_Pagina());
}
