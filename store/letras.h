#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <optional>

// The fixed grid of the phone book and where each page lives on disk: every count of letters,
// pages and slots, and every slot's arithmetic, derives from the three numbers here.
// Paths are kept in the program's own relative form ("\Dat\B\3.dat"), which is
// also how messages name them; Caminho_Completo() (pastas.h) turns one into a native path.

inline constexpr std::array<QChar, 25> Letras = { u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J',
    u'L', u'M', u'N', u'O', u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'X', u'Z', u'W', u'Y' };
inline constexpr int Paginas_Por_Letra = 10;
inline constexpr int Posicoes_Por_Pagina = 5;

bool E_Letra(QChar c);

// The letter a name is filed under, or nothing when it has none (K, a digit, a symbol, an
// empty name). Its first character, upper-cased, decides it as it is; failing that, the
// same character without its accents (its canonical decomposition less the combining
// marks), so "Érica" is filed under E and "Ñ" under N, while Ø, Æ and Œ, which have no
// decomposition, stay without a letter. The save check, the search and the import all
// ask this one function.
std::optional<QChar> Letra_Da_Inicial(QStringView nome);
// A text without its accents, by that same rule: its canonical decomposition less the
// combining marks ("Érica" as "Erica"). What compares names with accents aside asks this.
QString Sem_Acentos(QStringView texto);
inline constexpr int Entradas_Por_Letra = Paginas_Por_Letra * Posicoes_Por_Pagina;
inline constexpr int Total_Paginas = int(Letras.size()) * Paginas_Por_Letra;
inline constexpr int Total_Entradas = int(Letras.size()) * Entradas_Por_Letra;

// The entry's number within its letter, as the page file's keys have it ("Nome7" is page 2,
// slot 2): 0 to Entradas_Por_Letra - 1.
inline constexpr int Numero_Entrada(int pagina, int posicao)
{
    return Posicoes_Por_Pagina * (pagina - 1) + posicao;
}

// The letter's place in the letter bar (0..24), or nothing for a character that is none.
std::optional<int> Indice_Da_Letra(QChar letra);

// A slot ("vaga") of the whole phone book, 0 to Total_Entradas - 1 in the store's order: letter
// by letter as the letter bar has them (by index), page by page, top to bottom; and back.
inline constexpr int Vaga_Da_Entrada(int letra, int pagina, int posicao)
{
    return letra * Entradas_Por_Letra + Numero_Entrada(pagina, posicao);
}
inline constexpr int Letra_Da_Vaga(int vaga)
{
    return vaga / Entradas_Por_Letra;
}
inline constexpr int Pagina_Da_Vaga(int vaga)
{
    return vaga % Entradas_Por_Letra / Posicoes_Por_Pagina + 1;
}
inline constexpr int Posicao_Da_Vaga(int vaga)
{
    return vaga % Posicoes_Por_Pagina;
}

// "\Dat" and "\Dat\B"
QString Pasta_Dados_Relativa();
QString Pasta_Letra_Relativa(QChar letra);
// "\Dat\B\3.dat"
QString Caminho_Relativo(QChar letra, int pagina);
