// Opening, cancelling, saving and deleting the entry of one row.

#include "cp1252.h"
#include "frmvarnelo.h"
#include "letras.h"
#include "plataforma.h"

namespace
{

// The panel's own Visible, as the window need not be on screen.
bool Visivel(const QWidget *controle)
{
    return controle->isVisibleTo(controle->parentWidget());
}

QString Codigo(char32_t caractere)
{
    return QStringLiteral("U+%1").arg(QString::number(uint(caractere), 16).toUpper().rightJustified(4, u'0'));
}

} // namespace

void frmVarnelo::lblNome_MouseDown(int indice, Qt::MouseButton)
{
    // 5 to 9 are the "Nome:" captions inside the panels.
    if (indice < 0 || indice > 4)
        return;
    Desabilita_Tudo();
    fraCampos[indice]->setVisible(true);
    Nome_Antigo = txtNome[indice]->text();
    Fone_Antigo = txtFone[indice]->text();
}

void frmVarnelo::lblVoltar_MouseDown(int indice, Qt::MouseButton)
{
    for (int s = 0; s < 5; ++s) {
        if (Indice_Voltar[s] != indice)
            continue;
        txtNome[s]->setText(Nome_Antigo);
        txtFone[s]->setText(Fone_Antigo);
        Habilita_Tudo();
        fraCampos[s]->setVisible(false);
        Recolhe_Foco();
    }
}

void frmVarnelo::lblIncluir_MouseDown(Qt::MouseButton)
{
    QString inicial;
    int aberta = -1;
    for (int s = 0; s < 5; ++s)
        if (Visivel(fraCampos[s])) {
            inicial = txtNome[s]->text().left(1);
            aberta = s;
        }
    if (inicial.toUpper() != Letra_Atual()) {
        Plataforma::Atual().Mostra_Mensagem(
            this, QStringLiteral("Nome diferente da letra da varnelo!"), Plataforma::Icone::Erro);
        return;
    }
    if (!Aceita_Caracteres(aberta))
        return;

    Desabilita_Tudo2();
    Pagina_Guardada = Pagina;
    lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral(".:: Salvando")));
    Salva(Caminho_Relativo(Letra_Atual().front(), Pagina));
}

void frmVarnelo::lblExcluir_MouseDown(Qt::MouseButton)
{
    for (int s = 0; s < 5; ++s) {
        if (!Visivel(fraCampos[s]))
            continue;
        txtNome[s]->setText(QString());
        txtFone[s]->setText(QString());
        Desabilita_Tudo2();
        Pagina_Guardada = Pagina;
        lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral(".:: Excluindo")));
        Salva(Caminho_Relativo(Letra_Atual().front(), Pagina));
    }
}

void frmVarnelo::Salva(const QString &caminho)
{
    Entradas entradas;
    for (int s = 0; s < 5; ++s)
        entradas[s] = { txtNome[s]->text(), txtFone[s]->text() };
    if (const Resultado falha = Grava_Pagina(caminho, Pagina, entradas))
        Encerra_Com_Falha(*falha);

    Inibe_Frames();
    Habilita_Tudo2();
    lblCopyright->Define_Texto(Status_Repouso());
    Pagina = Pagina_Guardada;
    Mostra_Letra(Letra_Atual());
}

// A page file holds one line per value in Windows-1252: a line break would split the
// entry and shift every line after it, and a character outside the code page has no byte.
bool frmVarnelo::Aceita_Caracteres(int posicao)
{
    if (posicao < 0)
        return true;
    const std::pair<QString, const QLineEdit *> campos[] = {
        { QStringLiteral("O nome"), txtNome[posicao] },
        { QStringLiteral("O telefone"), txtFone[posicao] },
    };
    for (const auto &[campo, caixa] : campos) {
        const QString texto = caixa->text();
        QString qual;
        char32_t invalido = 0;
        if (texto.contains(u'\r') || texto.contains(u'\n'))
            qual = QStringLiteral("quebra de linha");
        else if (!Codifica_1252(texto, &invalido))
            qual = QStringLiteral("\"%1\" (%2)").arg(QString::fromUcs4(&invalido, 1), Codigo(invalido));
        if (qual.isEmpty())
            continue;
        Plataforma::Atual().Mostra_Mensagem(this,
            QStringLiteral("%1 contém um caractere que não pode ser gravado: %2.").arg(campo, qual),
            Plataforma::Icone::Erro);
        return false;
    }
    return true;
}

void frmVarnelo::Recolhe_Foco()
{
    QWidget *foco = focusWidget();
    if (foco && foco != this && !foco->isVisibleTo(this))
        setFocus(Qt::OtherFocusReason);
}
