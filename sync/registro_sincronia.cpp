/*
 * Keeps a bounded history of sync reports in one file and prints it. Recording reads the whole
 * list, appends the new report with its lines cut to limits, drops the oldest and rewrites the
 * file. Printing reads the same file but changes nothing, so a damaged one is reported there,
 * while recording replaces it.
 */
#include "agenda_local.h"
#include "historico_sincronia.h"
#include "mensagens.h"
#include "terminal.h"

#include <QTextStream>

Resultado Registra_Relatorio(Relatorio_Sincronia relatorio)
{
    QByteArray bytes;
    if (Resultado falha = Le_Arquivo_Sincronia(Arquivo_Relatorios, bytes))
        return falha;
    // A damaged record starts again: it is a history, nothing depends on it.
    QList<Relatorio_Sincronia> relatorios
        = Interpreta_Relatorios(bytes).value_or(QList<Relatorio_Sincronia> {});
    QStringList linhas;
    for (const QString &linha : relatorio.linhas) {
        // The last place goes to the count only when lines overflow: with a limit of 10, 12 lines
        // give nine and "3 more", while exactly 10 all stay.
        if (linhas.size() == Maximo_Linhas_Relatorio - 1
            && relatorio.linhas.size() > Maximo_Linhas_Relatorio) {
            linhas << QStringLiteral("(e mais %1)")
                          .arg(Conta(relatorio.linhas.size() - linhas.size(), QStringLiteral("linha"),
                              QStringLiteral("linhas")));
            break;
        }
        linhas << Linha_Limitada(linha);
    }
    relatorio.linhas = linhas;
    relatorios << relatorio;
    // New reports go at the end, so the first is the oldest; a loop, since the file read may
    // already exceed the limit.
    while (relatorios.size() > Maximo_Relatorios)
        relatorios.removeFirst();
    return Grava_Arquivo_Sincronia(Arquivo_Relatorios, Formata_Relatorios(relatorios));
}

int Mostra_Relatorios(const QString &, QTextStream &saida, QTextStream &erros)
{
    QByteArray bytes;
    if (const Resultado falha = Le_Arquivo_Sincronia(Arquivo_Relatorios, bytes))
        return Avisa_Falha(erros, falha->Mensagem());
    const std::optional<QList<Relatorio_Sincronia>> relatorios = Interpreta_Relatorios(bytes);
    if (!relatorios)
        return Avisa_Falha(erros, QStringLiteral("O arquivo \\%1 está danificado.").arg(Arquivo_Relatorios));
    // No history yet is a success, not a failure.
    if (relatorios->isEmpty()) {
        Escreve_Linhas(saida, QStringLiteral("Nenhuma sincronia foi feita ainda."));
        return 0;
    }
    for (const Relatorio_Sincronia &r : *relatorios) {
        saida << r.quando.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << "  "
              << Para_Terminal(Resume_Relatorio(r)) << '\n';
        for (const QString &linha : r.linhas)
            saida << "    " << Para_Terminal(linha) << '\n';
    }
    saida.flush();
    return 0;
}
