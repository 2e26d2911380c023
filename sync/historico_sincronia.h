#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;
class Resultado; // falha.h, which the format alone (Qt Core only) does not need

// What the last syncs did, kept beside the store in "sincronia-relatorios.json" (JSON in UTF-8,
// replaced whole as a page is): the newest Maximo_Relatorios, each with its time, its status,
// its counts and its report's lines, each line shortened and the lines bounded, so that the
// file stays small whatever a server sends. The window reads the newest for its status line
// and its "Sobre"; --relatorio-sincronia prints them all.

struct Relatorio_Sincronia {
    QDateTime quando; // UTC
    int status = 0; // the sync's exit status
    int recebidos = 0, enviados = 0, apagados_aqui = 0, apagados_no_servidor = 0, conflitos = 0,
        nao_colocados = 0;
    QStringList linhas; // the report and the failure, as the terminal showed them
    bool operator==(const Relatorio_Sincronia &) const = default;
};

inline constexpr int Maximo_Relatorios = 20;
inline constexpr int Maximo_Linhas_Relatorio = 40;
inline constexpr int Maximo_Caracteres_Linha = 300;

inline const QString Arquivo_Relatorios = QStringLiteral("sincronia-relatorios.json");

// A line as the record keeps it: at most Maximo_Caracteres_Linha characters.
QString Linha_Limitada(QString linha);
QByteArray Formata_Relatorios(const QList<Relatorio_Sincronia> &relatorios);
// Nothing when the bytes are not such a file; a list (empty for none) otherwise.
std::optional<QList<Relatorio_Sincronia>> Interpreta_Relatorios(const QByteArray &bytes);

// The file's reading and writing, and the option, are the sync's (registro_sincronia.cpp); the
// window links only the format.

// Adds `relatorio` as the newest, dropping the oldest past the bound; the lines are bounded here.
Resultado Registra_Relatorio(Relatorio_Sincronia relatorio);

// "Sincronizado às 10:42: 2 recebidos, 1 enviado", or the failure's first line: one line for a
// status line, local time.
QString Resume_Relatorio(const Relatorio_Sincronia &relatorio);

// `--relatorio-sincronia`: every kept report, the newest last.
int Mostra_Relatorios(const QString &, QTextStream &saida, QTextStream &erros);
