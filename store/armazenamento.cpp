#include "armazenamento.h"

#include "criacao.h"
#include "letras.h"
#include "pagina.h"
#include "pastas.h"

#include <QFileInfo>

bool Existe_Armazenamento()
{
    return Existe_Arquivo(Caminho_Relativo(u'A', 1));
}

Resultado Abre_Armazenamento(Trava &estado, const Abertura &abertura)
{
    // An installed copy's store folder is made by the first writer only: a reader (the export,
    // the help) finds nothing and makes nothing.
    if (Resultado falha = Cria_Pasta_Agenda())
        return falha;
    if (Resultado falha = Trava_Dados(estado))
        return falha;
    if (estado == Trava::Ocupada)
        return std::nullopt;
    if (abertura.remove_sobras)
        Remove_Sobras();
    if (Existe_Armazenamento())
        return std::nullopt;

    const QFileInfo dat(Caminho_Completo(Pasta_Dados_Relativa()));
    const bool havia_dat = dat.exists() || dat.isSymLink();
    if (abertura.antes_da_criacao)
        abertura.antes_da_criacao();
    const Resultado falha = Cria_Armazenamento();
    // Another first start renamed its store to Dat first: that one holds it now.
    if (falha && !falha->pagina_gravada && !havia_dat && !Segura_Dados()) {
        if (Resultado outra = Trava_Dados(estado))
            return outra;
        if (estado == Trava::Ocupada || Existe_Armazenamento())
            return std::nullopt;
    }
    return falha;
}
