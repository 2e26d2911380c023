// Any bytes as a server's answer: the first byte chooses a multistatus (even) or a card (odd).
// The XML reader must stay bounded and every href it lets through must be one member of the
// book; a card, read and patched, must come back as CR LF lines whose name and phone read back.

#include "carddav.h"
#include "cartao.h"
#include "contato.h"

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
    const QByteArray remendado = Remenda_Cartao(bytes, QStringLiteral("Zé Teste"), QStringLiteral("1 / 2"));
    Exige(remendado.isEmpty() || remendado.endsWith("\r\n"), "termina em CR LF");
    Exige(remendado.count('\n') == remendado.count("\r\n"), "só CR LF");
    const QByteArray novo = Cria_Cartao(lido.uid, QStringLiteral("Zé Teste"), lido.telefone);
    const Dados_Cartao relido = Le_Cartao(novo);
    Exige(relido.nome == QStringLiteral("Zé Teste"), "o nome de um cartão novo volta");
    Exige(Normaliza_Telefone(relido.telefone)
            == Normaliza_Telefone(Divide_Telefone(lido.telefone).join(QStringLiteral(" / "))),
        "os telefones de um cartão novo voltam");
    return 0;
}
