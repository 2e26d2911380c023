/*
 * Translates between the sync's flat list of slots and the store's pages, and looks after the
 * sync's own files beside the store. Toma_Agenda opens the store and reports whether someone else
 * holds it. Le_Agenda then fills an Agenda, Paginas_A_Gravar compares two of them, and each slot
 * it returns can be given to Grava_Pagina_Da_Vaga, which writes that slot's page. The sync's files
 * are named without a folder, and a backslash put in front makes the name a store path.
 */
#include "agenda_local.h"

#include "armazenamento.h"
#include "arquivo.h"
#include "letras.h"
#include "loja.h"
#include "pagina.h"
#include "pastas.h"
#include "sistema.h"
#include "trava.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace
{

// What an interrupted write of a sync file leaves: its temporary name, as the store makes
// them (".sincronia.json.varnelo-tmp-" and 16 hexadecimal digits), on a plain file.
void Remove_Sobras_Sincronia()
{
    const QDir pasta(Pasta_Agenda());
    // Hidden is needed because the temporary names begin with a dot.
    for (const QFileInfo &info : pasta.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Kept in a variable of its own because base, below, is a view into it.
        const QString nome = info.fileName();
        const std::optional<QStringView> base = Base_Do_Temporario(nome);
        if (!base
            || (*base != QLatin1String("sincronia.json") && *base != QLatin1String("sincronia-estado.json")
                && *base != QLatin1String("sincronia-relatorios.json"))
            || info.isSymLink() || !info.isFile())
            continue;
        QFile::remove(info.filePath());
    }
}

} // namespace

std::optional<int> Letra_Do_Nome(QStringView nome)
{
    const std::optional<QChar> letra = Letra_Da_Inicial(nome);
    if (!letra)
        return std::nullopt;
    return Indice_Da_Letra(*letra);
}

QChar Letra_Da_Barra(int indice)
{
    return Letras[indice];
}

std::optional<QString> Motivo_Recusa(const Valores &valores)
{
    // A page of ten such values (one byte a character) stays below what the store reads.
    static_assert(Posicoes_Por_Pagina * 2 * qint64(Tamanho_Maximo_Valor) < Tamanho_Maximo_Pagina);
    if (std::optional<QString> grandes = Motivo_Valores_Grandes(valores.nome, valores.telefone))
        return grandes;
    // The values are tried in the first slot of an otherwise empty page, so the page's own check
    // decides what is refused.
    Entradas entradas {};
    entradas[0] = { valores.nome, valores.telefone };
    const std::optional<Recusa> recusa = Confere_Entradas(entradas);
    if (!recusa)
        return std::nullopt;
    const QString campo
        = recusa->campo == Recusa::Campo::Nome ? QStringLiteral("o nome") : QStringLiteral("o telefone");
    const char32_t c = recusa->caractere;
    if (c == U'\r' || c == U'\n' || c == 0x2028 || c == 0x2029)
        return campo + QStringLiteral(" tem uma quebra de linha");
    // At least four digits are shown: 0x416 reads U+0416, while 0x1f600 keeps its five as U+1F600.
    return campo
        + QStringLiteral(" tem o caractere U+%1, que a agenda não guarda")
              .arg(QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper());
}

QString Descreve_Vaga(int vaga)
{
    // Positions count from 0 inside a slot number and are shown from 1; pages count from 1
    // already.
    return QStringLiteral("%1, página %2, posição %3")
        .arg(Letras[Letra_Da_Vaga(vaga)])
        .arg(Pagina_Da_Vaga(vaga))
        .arg(Posicao_Da_Vaga(vaga) + 1);
}

QString Apara(QStringView texto)
{
    return Apara_Valor(texto);
}

Resultado Toma_Agenda(bool &ocupada)
{
    Trava trava = Trava::Ocupada;
    if (Resultado falha = Loja::Do_Programa().Abre(trava))
        return falha;
    ocupada = trava == Trava::Ocupada;
    // Leftovers are cleared only when the store was not busy: with another process holding it, a
    // temporary file may be a write still under way.
    if (!ocupada)
        Remove_Sobras_Sincronia();
    return std::nullopt;
}

Resultado Le_Agenda(Agenda &agenda, const Loja &loja)
{
    // Every slot starts free, so nothing of the caller's old list survives. When a page fails, the
    // list holds only the pages read before it and must not be taken for the whole store.
    agenda.assign(Total_Vagas, {});
    for (int letra = 0; letra < int(Letras.size()); ++letra)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            Entradas entradas;
            if (Resultado falha = loja.Le_Pagina(Letras[letra], pagina, entradas))
                return falha;
            for (int posicao = 0; posicao < Posicoes_Por_Pagina; ++posicao)
                agenda[Vaga_Da_Entrada(letra, pagina, posicao)]
                    = { entradas[posicao].nome, entradas[posicao].telefone };
        }
    return std::nullopt;
}
// Goes back to the page's bytes, because in an Agenda a slot that was emptied and a key that was
// missing look the same. Nothing is also the answer for a file that cannot be read, so it does not
// prove that the page has keys.
std::optional<QString> Pagina_Sem_Chaves(int vaga)
{
    const int letra = Letra_Da_Vaga(vaga);
    const int pagina = Pagina_Da_Vaga(vaga);
    const QString relativo = Caminho_Relativo(Letras[letra], pagina);
    QByteArray bytes;
    if (Le_Arquivo_Limitado(
            QFile::encodeName(Caminho_Completo(relativo)), relativo, Tamanho_Maximo_Pagina, bytes))
        return std::nullopt; // the read of the store has already said why
    bool alguma_chave = false;
    (void)Interpreta_Pagina(bytes, pagina, &alguma_chave);
    if (alguma_chave)
        return std::nullopt;
    return relativo;
}

std::vector<int> Paginas_A_Gravar(const Agenda &antes, const Agenda &depois)
{
    std::vector<int> primeiras;
    std::vector<int> depois_das_livres;
    for (int letra = 0; letra < int(Letras.size()); ++letra)
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            const int primeira = Vaga_Da_Entrada(letra, pagina, 0);
            bool muda = false;
            bool so_livres = true;
            for (int vaga = primeira; vaga < primeira + Posicoes_Por_Pagina; ++vaga)
                if (antes[vaga] != depois[vaga]) {
                    muda = true;
                    // One changed slot that held something, whether it is now replaced or emptied,
                    // puts the page in the second group; unchanged slots have no say. If a value
                    // moves from page 1 to a free slot of page 2, page 2 is written first and page
                    // 1, which loses it, afterwards.
                    so_livres = so_livres && antes[vaga].Vazia();
                }
            if (muda)
                (so_livres ? primeiras : depois_das_livres).push_back(primeira);
        }
    primeiras.insert(primeiras.end(), depois_das_livres.begin(), depois_das_livres.end());
    return primeiras;
}

Resultado Grava_Pagina_Da_Vaga(int vaga, const Agenda &agenda, Loja &loja)
{
    const int letra = Letra_Da_Vaga(vaga);
    const int pagina = Pagina_Da_Vaga(vaga);
    // The whole page is written, so the list must be right for all its slots and not just for the
    // one asked; any slot of a page leads to the same write.
    const int primeira = Vaga_Da_Entrada(letra, pagina, 0);
    Entradas entradas;
    for (int posicao = 0; posicao < Posicoes_Por_Pagina; ++posicao)
        entradas[posicao] = { agenda[primeira + posicao].nome, agenda[primeira + posicao].telefone };
    return loja.Grava_Pagina(Letras[letra], pagina, entradas, Origem::Sincronia);
}

Resultado Le_Arquivo_Sincronia(const QString &nome, QByteArray &bytes)
{
    bytes.clear();
    const QString relativo = u'\\' + nome;
    const Resultado falha = Le_Arquivo_Limitado(
        QFile::encodeName(Caminho_Completo(relativo)), relativo, Tamanho_Maximo_Arquivo_Sincronia, bytes);
    // A missing file counts as success, so the caller cannot tell it from a file with no bytes.
    if (falha && falha->causa == Falha::Causa::Sistema && falha->erro == ENOENT) {
        bytes.clear();
        return std::nullopt;
    }
    // A folder under this name is reported as something other than an ordinary file, not with the
    // system's number.
    if (falha && falha->causa == Falha::Causa::Sistema && falha->erro == EISDIR)
        return Falha(Falha::Operacao::Ler_Arquivo, relativo, Falha::Causa::Nao_Comum);
    // Bytes read before the failure are not handed on.
    if (falha)
        bytes.clear();
    return falha;
}

Resultado Grava_Arquivo_Sincronia(const QString &nome, const QByteArray &bytes)
{
    return Substitui_Arquivo(u'\\' + nome, bytes, Tamanho_Maximo_Arquivo_Sincronia);
}

Resultado Apaga_Arquivo_Sincronia(const QString &nome)
{
    const QString relativo = u'\\' + nome;
    QFile arquivo(Caminho_Completo(relativo));
    // QFile::remove fails on a missing file, so absence is tested first.
    if (!QFileInfo::exists(arquivo.fileName()) || arquivo.remove())
        return std::nullopt;
    return Falha(Falha::Operacao::Remover_Arquivo, relativo, errno);
}
