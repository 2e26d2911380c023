// The window's menu, on its background (the right button, Shift+F10, the Menu key): the
// commands that have no label of their own. It is built anew each time in Monta_Menu, the one
// place where a command joins it; it lays nothing over the window's fixed layout.

#include "frmvarnelo.h"
#include "plataforma.h"

#include <QMenu>
#include <QTextStream>

namespace
{

const QString Filtro_Contatos = QStringLiteral("Contatos (*.vcf *.csv);;vCard (*.vcf);;CSV (*.csv)");

} // namespace

void frmVarnelo::Define_Comandos_Contatos(Comando_Contatos importa, Comando_Contatos exporta)
{
    importa_contatos = std::move(importa);
    exporta_contatos = std::move(exporta);
}

void frmVarnelo::Monta_Menu(QMenu &menu)
{
    // What changes or looks for entries waits while a row is open, as "Pesquisar" does.
    const bool visualizando = lblPesquisar->isEnabled();
    QAction *acao = menu.addAction(QStringLiteral("Localizar..."), this, &frmVarnelo::Abre_Localizar);
    acao->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    acao->setEnabled(visualizando);
    menu.addSeparator();
    acao = menu.addAction(QStringLiteral("Importar contatos..."), this, &frmVarnelo::Importa_Pelo_Menu);
    acao->setEnabled(visualizando && bool(importa_contatos));
    acao = menu.addAction(QStringLiteral("Exportar contatos..."), this, &frmVarnelo::Exporta_Pelo_Menu);
    acao->setEnabled(visualizando && bool(exporta_contatos));
    menu.addSeparator();
    acao = menu.addAction(QStringLiteral("Desfazer"), this, &frmVarnelo::Desfaz);
    acao->setShortcut(QKeySequence::Undo);
    acao->setEnabled(visualizando && Pode_Desfazer());
    acao = menu.addAction(QStringLiteral("Histórico..."), this, &frmVarnelo::Mostra_Historico);
    acao->setEnabled(visualizando);
    menu.addSeparator();
    acao = menu.addAction(QStringLiteral("Sincronizar agora"), this, &frmVarnelo::Sincroniza_Agora);
    acao->setShortcut(QKeySequence(Qt::Key_F5));
    acao->setEnabled(visualizando && !Sincronizando());
}

void frmVarnelo::Mostra_Menu(QPoint global)
{
    if (menu)
        menu->close();
    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuVarnelo"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    Monta_Menu(*menu);
    menu->popup(global);
}

// A press of the right button on the background, or the menu's keys with the focus anywhere:
// where the pointer is, or over what has the focus.
void frmVarnelo::Mostra_Menu_Do_Teclado()
{
    const QWidget *foco = focusWidget() && isAncestorOf(focusWidget()) ? focusWidget() : this;
    Mostra_Menu(foco->mapToGlobal(foco->rect().center()));
    // Opened by a key, it opens on its first entry that can be chosen: a screen reader says
    // where the keyboard is at once, not only after a Down.
    // After the popup's own window events, or the reader goes back to the window behind it.
    QMetaObject::invokeMethod(
        menu,
        [aberto = menu.data()] {
            for (QAction *acao : aberto->actions())
                if (!acao->isSeparator() && acao->isEnabled()) {
                    aberto->setActiveAction(acao);
                    break;
                }
        },
        Qt::QueuedConnection);
}

void frmVarnelo::Importa_Pelo_Menu()
{
    if (!importa_contatos || !lblPesquisar->isEnabled())
        return;
    const QString arquivo = Plataforma::Atual().Pede_Arquivo_Para_Abrir(
        this, QStringLiteral("Importar contatos"), Filtro_Contatos);
    if (arquivo.isEmpty())
        return;
    Roda_Comando_Contatos(importa_contatos, arquivo);
    // The page on screen as the import left it.
    Mostra_Letra(modelo.Letra(), modelo.Pagina());
}

void frmVarnelo::Exporta_Pelo_Menu()
{
    if (!exporta_contatos || !lblPesquisar->isEnabled())
        return;
    const QString arquivo = Plataforma::Atual().Pede_Arquivo_Para_Gravar(
        this, QStringLiteral("Exportar contatos"), QStringLiteral("agenda.vcf"), Filtro_Contatos);
    if (!arquivo.isEmpty())
        Roda_Comando_Contatos(exporta_contatos, arquivo);
}

// The command line's own report, in a box: what it printed, and what it printed as errors.
void frmVarnelo::Roda_Comando_Contatos(const Comando_Contatos &comando, const QString &arquivo)
{
    QString saida, erros;
    QTextStream fluxo_saida(&saida), fluxo_erros(&erros);
    Plataforma::Atual().Define_Ponteiro(Plataforma::Ponteiro::Ampulheta);
    const int status = comando(arquivo, fluxo_saida, fluxo_erros);
    Plataforma::Atual().Define_Ponteiro(Plataforma::Ponteiro::Padrao);
    fluxo_saida.flush();
    fluxo_erros.flush();
    const QString relato
        = (erros.trimmed() + u'\n' + saida.trimmed()).trimmed().replace(u'\n', QStringLiteral("\r\n"));
    Plataforma::Atual().Mostra_Mensagem(
        this, relato, status == 0 ? Plataforma::Icone::Informacao : Plataforma::Icone::Erro);
}
