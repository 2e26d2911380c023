/*
 * Gathers another phone book's contacts by visiting its page files in a fixed order, one file per
 * letter and page. The folder name becomes native bytes once and each path is built from those, so
 * a name that is not UTF-8 still opens. The QString form goes along with each read beside the
 * bytes.
 */
#include "outra_agenda.h"

#include "arquivo.h"
#include "letras.h"
#include "nome_arquivo.h"
#include "pagina.h"

#include <sys/stat.h>

namespace
{

bool E_Pasta(const QByteArray &nativo)
{
    struct stat info;
    return ::stat(nativo.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool E_Pasta_Agenda(const QString &nome)
{
    return E_Pasta(Bytes_Do_Nome(nome));
}

Resultado Le_Outra_Agenda(const QString &pasta, Leitura_Contatos &leitura)
{
    leitura = {};
    QByteArray raiz = Bytes_Do_Nome(pasta);
    // The folder that holds Dat (a portable copy's own) does as well as Dat itself.
    if (E_Pasta(raiz + "/Dat"))
        raiz += "/Dat";
    for (const QChar letra : Letras)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            // Letter B, page 3 gives raiz/B/3.dat; the letter is narrowed to one byte.
            const QByteArray nativo = raiz + '/' + QByteArray(1, char(letra.unicode())) + '/'
                + QByteArray::number(pagina) + ".dat";
            QByteArray bytes;
            if (Resultado falha
                = Le_Arquivo_Limitado(nativo, Nome_De_Bytes(nativo), Tamanho_Maximo_Pagina, bytes)) {
                // Drops what earlier pages gave, so a failure never leaves half a phone book in
                // `leitura`.
                leitura = {};
                return falha;
            }
            const Entradas entradas = Interpreta_Pagina(bytes, pagina);
            for (int posicao = 0; posicao < Posicoes_Por_Pagina; ++posicao) {
                const Entrada &entrada = entradas[posicao];
                if (entrada.nome.isEmpty())
                    continue;
                Contato_Lido lido;
                // A running count from 1 over named entries; empty slots do not use up a number.
                lido.numero = int(leitura.contatos.size()) + 1;
                lido.contato = { entrada.nome, entrada.telefone };
                // The phone as it was kept, whole: not split at " / " and joined again.
                if (!entrada.telefone.isEmpty())
                    lido.telefones = QStringList { entrada.telefone };
                // Slots count positions from 1, the array from 0.
                lido.lugar = Lugar_Contato { letra, pagina, posicao + 1 };
                leitura.contatos.append(std::move(lido));
            }
        }
    return std::nullopt;
}
