#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The vCard line model under every reader and writer of cards: the import of a file (vcard.h),
// the export, and the sync's cards (vcard_cartao.h). A file is physical lines (CR LF, LF or a
// lone CR ends one); a property is a logical line (folds unfolded, quoted-printable soft breaks
// joined); its value is decoded (QUOTED-PRINTABLE, BASE64, CHARSET), then unescaped by the
// card's version. Writing is the other way: escaped by the version, folded at 75 octets.
// Each rule is written here once, so that what one path reads another cannot read otherwise.

struct Parametro_Vcard {
    QByteArray nome; // upper case; empty for a bare 2.1 value ("TEL;CELL;PREF")
    QList<QByteArray> valores; // quotes removed, split at commas
};

struct Propriedade_Vcard {
    QByteArray nome; // upper case, without its group ("item1.TEL" is TEL)
    QList<Parametro_Vcard> parametros;
    QByteArray valor; // still encoded and escaped
};

// "[group.]name *(;param[=value *(,value)]) : value"; nothing when the line has no ":" outside
// the quotes of a parameter value. Past the first 64 parameters (and values of one), the rest
// are passed over.
std::optional<Propriedade_Vcard> Le_Propriedade(QByteArrayView linha);

// Whether a parameter `nome` (empty: a bare 2.1 value) holds `valor`, in any letter case.
bool Tem_Valor(const Propriedade_Vcard &propriedade, QByteArrayView nome, QByteArrayView valor);
bool E_Quoted_Printable(const Propriedade_Vcard &propriedade);
// Marked preferred: a bare 2.1 PREF, TYPE=pref (3.0), or PREF=1 (4.0).
bool Preferido(const Propriedade_Vcard &propriedade);
// The same, for a parameter alone: what a writer takes off to move the preference elsewhere.
bool Parametro_Preferido(const Parametro_Vcard &parametro);
// The value, `valor`, is a bare word ("VCARD", "group"), spaces around it aside.
bool Valor_E(const Propriedade_Vcard &propriedade, QByteArrayView valor);

// A property's value as text, escapes still in it, or why it has none.
struct Texto_Valor {
    QString texto;
    QString problema; // not empty: a CHARSET we do not know, and which
};
Texto_Valor Texto_Propriedade(const Propriedade_Vcard &propriedade);

// Whether a VERSION property's value makes the card a 2.1 one, whose escapes are fewer.
bool Versao_21(const Propriedade_Vcard &versao);
// 3.0 and 4.0: \\ \, \; \n \N (and \: that some writers add); 2.1 knows only \; and \\.
// Any other backslash stays as written.
QString Desfaz_Escapes(QStringView texto, bool versao_21);
// The other way, so that Desfaz_Escapes gives `texto` back: a line break becomes \n, which a
// 2.1 card cannot say (such a value is for a 3.0 card or none).
QString Escapa(QStringView texto, bool versao_21);

// One logical line written as physical lines of at most 75 octets, the leading space of a
// continuation included, never cut inside a UTF-8 sequence, each ended with CR LF.
void Acrescenta_Dobrada(QByteArray &saida, QByteArrayView linha);

// The physical lines, one at a time, without their line ends.
class Linhas_Fisicas
{
public:
    explicit Linhas_Fisicas(QByteArrayView bytes)
        : bytes(bytes)
    {
        Mede();
    }
    bool Acabou() const { return inicio >= bytes.size(); }
    QByteArrayView Atual() const { return bytes.sliced(inicio, fim - inicio); }
    // Where the current line starts, and where the next one does.
    qsizetype Inicio() const { return inicio; }
    qsizetype Seguinte() const { return seguinte; }
    void Avanca()
    {
        inicio = seguinte;
        Mede();
    }

private:
    void Mede();

    QByteArrayView bytes;
    qsizetype inicio = 0;
    qsizetype fim = 0;
    qsizetype seguinte = 0;
};

// Logical lines, one at a time: folded lines unfolded (a line break and the one space or tab
// after it removed), and the soft line breaks of a quoted-printable value joined. A soft break
// comes first: after "=" at the end of a line, a space that starts the next one is text.
// Each line also tells which bytes of the input it came from, so that a writer can keep it.
class Linhas_Logicas
{
public:
    explicit Linhas_Logicas(QByteArrayView bytes)
        : fisicas(bytes)
    {
    }
    bool Proxima(QByteArray &linha);
    // The bytes of the last line given, its physical lines and their line ends.
    qsizetype Inicio() const { return inicio; }
    qsizetype Fim() const { return fim; }

private:
    Linhas_Fisicas fisicas;
    qsizetype inicio = 0;
    qsizetype fim = 0;
};

// Which card a property belongs to, line by line. Only a 2.1 AGENT holds a whole card of its
// own, on the lines right after it (skipped); any other BEGIN:VCARD inside a card means that
// card never ended, and a new one starts. A card still open at the end of the bytes is closed
// the same way, by the caller (Aberto).
class Estrutura_Vcard
{
public:
    struct Passo {
        bool fecha_sem_fim = false; // the open card ends here, with no END:VCARD
        bool abre = false; // a card (or an agent's card) starts
        bool fecha = false; // the card ends with its END:VCARD
        bool do_cartao = false; // a property of the open card itself
    };
    Passo Le(const Propriedade_Vcard &propriedade);
    bool Aberto() const { return profundidade > 0; }
    bool Achou() const { return achou; }

private:
    int profundidade = 0;
    bool depois_de_agente = false;
    bool achou = false;
};
