#include "mdlmain.h"

#include "armazenamento.h"
#include "criacao.h"
#include "frmsplash.h"
#include "loja.h"
#include "pastas.h"
#include "plataforma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace
{

void Encerra_Se_Falhou(const Resultado &resultado)
{
    if (resultado)
        Encerra_Com_Falha(*resultado);
}

// Qt's own dialogs ("Cancelar" in the input box) in Portuguese.
void Instala_Traducao()
{
    static QTranslator *traducao = nullptr;
    if (traducao)
        return;
    traducao = new QTranslator(QCoreApplication::instance());
    if (traducao->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traducao);
}

} // namespace

void Main()
{
    if (Pasta_Programa().isEmpty())
        Encerra_Se_Falhou(Localiza_Pasta_Programa());
    Instala_Traducao();

    // The store is taken before anything of it is looked at: a second program on it would
    // write over the first one's saves. A Dat already there without its first page means a
    // store that exists in part, and creation stops before it could empty any of its pages.
    // The clean-up waits for the splash to be on screen, unless a creation, which writes,
    // comes first.
    Plataforma &plataforma = Plataforma::Atual();
    bool criou = false;
    Abertura abertura;
    abertura.remove_sobras = false;
    abertura.antes_da_criacao = [&] {
        criou = true;
        Remove_Sobras();
        plataforma.Define_Ponteiro(Plataforma::Ponteiro::Ampulheta);
    };
    Trava trava = Trava::Ocupada;
    Encerra_Se_Falhou(Loja::Do_Programa().Abre(trava, abertura));
    if (trava == Trava::Ocupada) {
        plataforma.Mostra_Mensagem(nullptr, Mensagem_Agenda_Aberta(), Plataforma::Icone::Erro);
        plataforma.Encerra(1);
    }
    if (criou)
        plataforma.Define_Ponteiro(Plataforma::Ponteiro::Padrao);
    frmSplash::Mostra(!criou);
}
