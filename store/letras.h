#pragma once

#include <QChar>
#include <QString>
#include <QVarLengthArray>
#include <array>

// The fixed grid of the phone book and where each page lives on disk.
// Paths are kept in the program's own relative form ("\Dat\B\3.dat"), which is
// also how messages name them; Caminho_Completo() turns one into a native path.

inline constexpr std::array<char16_t, 25> Letras = { u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I',
    u'J', u'L', u'M', u'N', u'O', u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'X', u'Z', u'W', u'Y' };
inline constexpr int Paginas_Por_Letra = 10;
inline constexpr int Posicoes_Por_Pagina = 5;

bool E_Letra(QChar c);
inline int Numero_Entrada(int pagina, int posicao)
{
    return Posicoes_Por_Pagina * (pagina - 1) + posicao;
}

// "\Dat" and "\Dat\B"
QString Pasta_Dados_Relativa();
QString Pasta_Letra_Relativa(QChar letra);
// "\Dat\B\3.dat"
QString Caminho_Relativo(QChar letra, int pagina);

// The folder that holds the executable; tests point it at a folder of their own.
QString Pasta_Programa();
void Define_Pasta_Programa(const QString &pasta);

// Program folder + relative path, with the platform's separators.
QString Caminho_Completo(const QString &relativo);

// Caminho_Completo(relativo) as the system's file calls take it (QFile::encodeName of it),
// NUL-terminated, without building the full path in UTF-16 first.
using Caminho_Nativo = QVarLengthArray<char, 256>;
void Monta_Caminho_Nativo(const QString &relativo, Caminho_Nativo &caminho);
