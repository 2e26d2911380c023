#pragma once

#include "contato.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// One server's card, as the sync reads, makes and patches it. Varnelo holds a name and a phone;
// a card holds much more (e-mails, photos, birthdays, its version), so a change from here
// patches FN, N, TEL and REV over the card's own lines and keeps every other line byte for
// byte. Reading is the import's: the first card of the text through Le_Vcard, made a contact of
// the phone book by Decide_Contato, so a card reads the same in a file and on a server. The
// sync itself keeps only what is its own (UID, href, ETag).
//
// For the sync engine:
//   Le_Cartao                    what the card is here (name, phone, UID; a group; a problem)
//   E_Cartao_De_Grupo            a group card, to be left on the server untouched
//   Cria_Cartao, Remenda_Cartao  the card to PUT, new or patched
//   Motivo_Fora_Dos_Limites      why a card we would PUT would not come back within the
//                                reader's bounds (then it must not be sent)

// The longest name or phone a card may bring or take: a page of ten such values stays readable.
// The import has no such bound of its own, and need not: it checks the very page a contact fills
// before it writes it. A synced card comes back at every sync and may go to any free slot of its
// letter, and what we send must read back here, so each of its values is bounded on its own.
inline constexpr int Tamanho_Maximo_Valor_Cartao = 1000000;

struct Dados_Cartao {
    QString uid;
    QString nome; // as the phone book takes it (Decide_Contato); empty when `problema` says why
    QString telefone; // every phone, the preferred first, joined with " / " (Junta_Telefones)
    Retirados retirados; // what Decide_Contato took out of the name and phones
    QString nome_lido, telefone_lido; // as the card gives them, before Decide_Contato
    QString problema; // the reader's: "sem nome", an unknown CHARSET, no card at all
    bool grupo = false; // E_Cartao_De_Grupo
};

Dados_Cartao Le_Cartao(const QByteArray &texto);

// KIND:group (vCard 4.0) or X-ADDRESSBOOKSERVER-KIND:group (Apple's, in 3.0): a group of
// contacts, not a contact.
bool E_Cartao_De_Grupo(const QByteArray &texto);

// A new card: vCard 3.0, UTF-8, CR LF, lines folded at 75 octets; UID, FN, N and one TEL for
// each of Telefones_Do_Cartao(Sincronia).
QByteArray Cria_Cartao(const QString &uid, const QString &nome, const QString &telefone);

// The server's card with FN and N set to `nome` (when the card does not read as it already),
// its TELs made Telefones_Do_Cartao(Sincronia) of `telefone` (likewise), and REV set to `agora`
// when anything changed; every other line, VERSION included, stays as it came. A TEL whose
// number is still there stays as it was; a phone that keeps its position and changes its number
// keeps the TEL's parameters (its TYPE). The result reads back (Le_Cartao) as `nome` and
// `telefone`: where the card's own order of TELs and its PREF would read otherwise, the TELs
// are written in the order given and the preference is left only on the first.
QByteArray Remenda_Cartao(const QByteArray &texto, const QString &nome, const QString &telefone,
    const QDateTime &agora = QDateTime::currentDateTimeUtc());

// Why values cannot travel in a card, by the bound the reader holds incoming cards to.
std::optional<QString> Motivo_Valores_Grandes(const QString &nome, const QString &telefone);
// Why `cartao`, about to be sent, would not read back within that bound, or nothing.
std::optional<QString> Motivo_Fora_Dos_Limites(const QByteArray &cartao);
