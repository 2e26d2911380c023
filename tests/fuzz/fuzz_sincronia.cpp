// Any bytes as a server's answer: the first byte chooses a multistatus (even) or a card (odd).
// The XML reader must stay bounded and every href it lets through must be one member of the
// book; a card, read and patched or made anew, must come back as CR LF lines whose name, phones
// and UID read back as given.

#include "carddav.h"
#include "cartao.h"
#include "contato.h"
#include "pagina.h"
#include "vcard.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

void Exige(bool condicao, const char *o_que)
{
    if (!condicao) {
        std::fprintf(stderr, "falhou: %s\n", o_que);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *dados, size_t tamanho)
{
    if (tamanho == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(dados) + 1, qsizetype(tamanho - 1));
    if (dados[0] % 2 == 0) {
        const Multistatus ms = Le_Multistatus(bytes);
        Exige(ms.valido || !ms.erro.isEmpty(), "uma falha diz por quê");
        const QUrl livro(QStringLiteral("http://127.0.0.1:5232/ana/agenda/"));
        for (const Resposta_Dav &r : ms.respostas)
            if (const std::optional<QString> membro = Membro_Da_Colecao(r.href, livro)) {
                Exige(!membro->isEmpty() && !membro->contains(u'/'), "membro sem barra");
                Exige(*membro != QLatin1String("..") && *membro != QLatin1String("."), "membro sem subida");
            }
        Le_Erro_Dav(bytes);
        return 0;
    }
    const Dados_Cartao lido = Le_Cartao(bytes);
    const bool tem_cartao = !Le_Vcard(bytes).contatos.isEmpty();
    // A patch reads back as asked, whatever the card held, and so does a second one over it.
    const QDateTime agora(QDate(2027, 1, 3), QTime(12, 0), Qt::UTC);
    const QByteArray remendado
        = Remenda_Cartao(bytes, QStringLiteral("Zé Teste"), QStringLiteral("1 / 2"), agora);
    Exige(remendado.isEmpty() || remendado.endsWith("\r\n"), "termina em CR LF");
    Exige(remendado.count('\n') == remendado.count("\r\n"), "só CR LF");
    if (tem_cartao) {
        const Dados_Cartao relido = Le_Cartao(remendado);
        Exige(relido.nome == QStringLiteral("Zé Teste"), "o nome de um cartão remendado volta");
        Exige(relido.telefone == QStringLiteral("1 / 2"), "os telefones de um cartão remendado voltam");
        Exige(relido.uid == lido.uid && relido.grupo == lido.grupo, "um remendo mantém UID e tipo");
        const QByteArray de_novo
            = Remenda_Cartao(remendado, QStringLiteral("Ana"), QStringLiteral("2 / 3 / 1"), agora);
        const Dados_Cartao relido2 = Le_Cartao(de_novo);
        Exige(relido2.nome == QStringLiteral("Ana") && relido2.telefone == QStringLiteral("2 / 3 / 1"),
            "um segundo remendo volta");
    }
    // A phone that holds " / " itself is, here, two phones: it goes back as two TELs.
    const bool telefone_inteiro
        = Junta_Telefones(Telefones_Do_Cartao(lido.telefone, Uso_Cartao::Sincronia)) == lido.telefone;
    if (!lido.nome.isEmpty() && telefone_inteiro) {
        // The card's own values change nothing that reads.
        const Dados_Cartao igual = Le_Cartao(Remenda_Cartao(bytes, lido.nome, lido.telefone, agora));
        Exige(igual.nome == lido.nome && igual.telefone == lido.telefone, "um remendo sem mudança lê igual");
    }
    // Only what a page can hold is ever written to a server.
    Entradas entradas {};
    entradas[0] = { QStringLiteral("Zé Teste"), lido.telefone };
    if (Confere_Entradas(entradas))
        return 0;
    // The card's own phones the other way round, one of them changed: the kept lines, the
    // parameters kept in place and the preference moved must still read back as asked.
    QStringList invertidos = Telefones_Do_Cartao(lido.telefone, Uso_Cartao::Sincronia);
    std::reverse(invertidos.begin(), invertidos.end());
    if (!invertidos.isEmpty() && !invertidos.contains(QStringLiteral("9")))
        invertidos.last() = QStringLiteral("9");
    const QString pedido = Junta_Telefones(invertidos);
    if (!lido.nome.isEmpty() && Telefones_Do_Cartao(pedido, Uso_Cartao::Sincronia) == invertidos) {
        const Dados_Cartao virado = Le_Cartao(Remenda_Cartao(bytes, lido.nome, pedido, agora));
        Exige(virado.nome == lido.nome && virado.telefone == pedido,
            "os telefones de um remendo em outra ordem voltam");
    }
    const QByteArray novo = Cria_Cartao(lido.uid, QStringLiteral("Zé Teste"), lido.telefone);
    const Dados_Cartao relido = Le_Cartao(novo);
    Exige(relido.nome == QStringLiteral("Zé Teste"), "o nome de um cartão novo volta");
    Exige(relido.telefone == Junta_Telefones(Telefones_Do_Cartao(lido.telefone, Uso_Cartao::Sincronia)),
        "os telefones de um cartão novo voltam");
    Exige(relido.uid == lido.uid, "o UID de um cartão novo volta");
    Exige(!Motivo_Fora_Dos_Limites(novo), "um cartão pequeno cabe nos limites");
    return 0;
}
