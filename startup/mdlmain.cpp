#include "mdlmain.h"

#include "frmsplash.h"
#include "letras.h"
#include "pagina.h"
#include "plataforma.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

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
    if (Pasta_Programa().isEmpty())
        Define_Pasta_Programa(QCoreApplication::applicationDirPath());
    Instala_Traducao();

    if (Existe_Arquivo(Caminho_Relativo(u'A', 1)))
        frmSplash::Mostra();
    else
        Cria_Dados();
}

void Cria_Dados()
{
    Plataforma &plataforma = Plataforma::Atual();
    plataforma.Define_Ponteiro(Plataforma::Ponteiro::Ampulheta);

    // Made without looking first: a folder already there means a store exists in part,
    // and creation must stop before it could empty any of its pages.
    Verifica(Cria_Pasta(Pasta_Dados_Relativa()));
    for (char16_t letra : Letras)
        Verifica(Cria_Pasta(Pasta_Letra_Relativa(letra)));

    for (char16_t letra : Letras)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
            Verifica(Cria_Pagina(Caminho_Relativo(letra, pagina), pagina));

    plataforma.Define_Ponteiro(Plataforma::Ponteiro::Padrao);
    frmSplash::Mostra();
}
