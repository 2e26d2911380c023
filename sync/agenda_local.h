#pragma once

#include "falha.h"
#include "letras.h"
#include "loja.h"
#include "vcard_cartao.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// The sync's one door to the phone book on disk and to the import's rules: every other file of
// the sync works on these plain values. A slot ("vaga") is numbered as the grid numbers them
// (Vaga_Da_Entrada, letras.h).

inline constexpr int Total_Vagas = Total_Entradas;
inline constexpr int Vagas_Por_Letra = Entradas_Por_Letra;

struct Valores {
    QString nome;
    QString telefone;
    bool Vazia() const { return nome.isEmpty() && telefone.isEmpty(); }
    bool operator==(const Valores &) const = default;
};
using Agenda = std::vector<Valores>; // Total_Vagas entries

// The letter (0..24, in the letter bar's order) a name is filed under, as the import files it.
std::optional<int> Letra_Do_Nome(QStringView nome);
// The letter itself, from its number in the letter bar.
QChar Letra_Da_Barra(int indice);
// The longest name or phone a card may bring: a page of such values stays readable.
inline constexpr int Tamanho_Maximo_Valor = Tamanho_Maximo_Valor_Cartao;
// Why a page cannot hold these values (a line break, a character Windows-1252 lacks), or nothing.
std::optional<QString> Motivo_Recusa(const Valores &valores);
// "M, página 3, posição 2"
QString Descreve_Vaga(int vaga);
// Spaces trimmed as the store trims them.
QString Apara(QStringView texto);

// Takes the store as the import does (the lock, leftovers cleared, the store made if missing).
// `ocupada` when a window (or another sync) holds it: nothing is taken then.
[[nodiscard]] Resultado Toma_Agenda(bool &ocupada);
[[nodiscard]] Resultado Le_Agenda(Agenda &agenda, const Loja &loja = Loja::Do_Programa());
// Writes the page holding `vaga` with its five slots as `agenda` has them, through the store's
// atomic save.
[[nodiscard]] Resultado Grava_Pagina_Da_Vaga(
    int vaga, const Agenda &agenda, Loja &loja = Loja::Do_Programa());
// The first slot of each page whose slots differ, in the order to write them: pages that only
// fill free slots go first, so that a kill between two pages can leave a value twice, never lose one.
std::vector<int> Paginas_A_Gravar(const Agenda &antes, const Agenda &depois);
// The page holding `vaga` ("\Dat\B\2.dat") when its file has none of its ten keys: an empty
// file, or one that is no page at all. The store reads such a page as five free slots, but
// nobody emptied them.
std::optional<QString> Pagina_Sem_Chaves(int vaga);

// The sync's own files beside the store ("sincronia.json"), written as a page is.
inline constexpr qint64 Tamanho_Maximo_Arquivo_Sincronia = qint64(16) << 20;
// An empty array when there is no such file.
[[nodiscard]] Resultado Le_Arquivo_Sincronia(const QString &nome, QByteArray &bytes);
// Refused, before anything is written, past Tamanho_Maximo_Arquivo_Sincronia: what is written
// can always be read back.
[[nodiscard]] Resultado Grava_Arquivo_Sincronia(const QString &nome, const QByteArray &bytes);
// Succeeds also when there was no such file.
[[nodiscard]] Resultado Apaga_Arquivo_Sincronia(const QString &nome);
