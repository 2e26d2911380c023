#pragma once

#include "falha.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The page file: a header line and, for each of the five entries, a name line and a
// phone line, in Windows-1252 with CR LF. Writing produces exactly that; reading is
// tolerant of whatever a hand edit may have left.

struct Entrada {
    QString nome;
    QString telefone;
};
using Entradas = std::array<Entrada, 5>;

// What one slot scan collects.
struct Registro {
    QString Nome;
    QString Telefone;
};

// Key and value of a line split at its first "=", spaces (only spaces) trimmed; "" without "=".
QString Extrai_Chave(QStringView linha);
QString Extrai_Valor(QStringView linha);

// Lines end at LF; a CR right before the LF is dropped, a lone CR stays in its line.
// A last line without LF still counts; nothing follows a final LF.
QList<QStringView> Divide_Linhas(QStringView texto);

// Why a page cannot hold some entries: the slot, the field and the first character it cannot hold
// (a line break is reported as the CR or LF, or U+2028/U+2029 found).
struct Recusa {
    enum class Campo { Nome, Telefone };
    int posicao = 0; // 0..4
    Campo campo = Campo::Nome;
    char32_t caractere = 0;
};
// The first entry value (slot 0 name, slot 0 phone, slot 1 name, ...) that a page file cannot hold.
std::optional<Recusa> Confere_Entradas(const Entradas &entradas);

// The eleven lines of page `pagina` (1..10) for these entries, as stored, or nothing
// when Confere_Entradas refuses them (*recusa then receives its answer).
std::optional<QByteArray> Formata_Pagina(int pagina, const Entradas &entradas, Recusa *recusa = nullptr);

// The slot scan over a page's text: the last line whose key is "Nome<k>" / "Telefone<k>" wins.
Registro Procura_Registro(QStringView texto, int entrada);

// Reads the page file anew and scans it for entry `entrada`.
Resultado Le_Registro(const QString &relativo, int entrada, Registro &registro);

// Replaces the page file in one step: the new page goes to a temporary file in the
// same folder, is synced, renamed over the old one, and the folder is synced. On any
// failure the old page is left exactly as it was.
Resultado Grava_Pagina(const QString &relativo, int pagina, const Entradas &entradas);

// Writes a new page file that did not exist (store creation): same bytes, no sync.
Resultado Cria_Pagina(const QString &relativo, int pagina);

// Makes one folder; a folder or file of that name already there is a failure.
Resultado Cria_Pasta(const QString &relativo);

// True when an ordinary file (not a folder) exists at the path.
bool Existe_Arquivo(const QString &relativo);
