#include "mdlmain.h"

#include "criacao.h"
#include "frmsplash.h"
#include "letras.h"
#include "pagina.h"
#include "pastas.h"
#include "plataforma.h"
#include "trava.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace
{

void Verifica(const Resultado &resultado)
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
#ifdef Q_OS_UNIX
    // A write past the file size limit then fails like any other (EFBIG) and is reported,
    // instead of the default action of SIGXFSZ ending the program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (Pasta_Programa().isEmpty())
        Verifica(Localiza_Pasta_Programa());
    Verifica(Cria_Pasta_Agenda());
    Instala_Traducao();

    // Before anything of the store is looked at: a second program on it would write
    // over the first one's saves.
    Trava trava = Trava::Ocupada;
    Verifica(Trava_Dados(trava));
    if (trava == Trava::Ocupada) {
        Plataforma::Atual().Mostra_Mensagem(nullptr, Mensagem_Agenda_Aberta(), Plataforma::Icone::Erro);
        Plataforma::Atual().Encerra(1);
    }
    Remove_Sobras();

    if (Existe_Arquivo(Caminho_Relativo(u'A', 1)))
        frmSplash::Mostra();
    else
        Cria_Dados();
}

void Cria_Dados()
{
    Plataforma &plataforma = Plataforma::Atual();
    plataforma.Define_Ponteiro(Plataforma::Ponteiro::Ampulheta);

    // A Dat already there means a store exists in part, and creation stops before it
    // could empty any of its pages.
    Verifica(Cria_Armazenamento());

    plataforma.Define_Ponteiro(Plataforma::Ponteiro::Padrao);
    frmSplash::Mostra();
}
