#include "pagina.h"

#include "arquivo.h"
#include "cp1252.h"
#include "historico.h"
#include "letras.h"
#include "pastas.h"
#include "sistema.h"
#include "trava.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

constexpr Falha::Operacao Abrir = Falha::Operacao::Abrir_Arquivo;
constexpr Falha::Operacao Ler = Falha::Operacao::Ler_Arquivo;

std::string_view Apara(std::string_view texto)
{
    const size_t inicio = texto.find_first_not_of(' ');
    if (inicio == std::string_view::npos)
        return {};
    return texto.substr(inicio, texto.find_last_not_of(' ') - inicio + 1);
}

// The entry number of a key "Nome<k>" / "Telefone<k>", k in decimal as the writer puts it
// (no sign, no leading zero); -1 for any other key.
int Numero_Da_Chave(std::string_view chave, std::string_view prefixo)
{
    if (chave.size() <= prefixo.size() || chave.substr(0, prefixo.size()) != prefixo)
        return -1;
    const std::string_view digitos = chave.substr(prefixo.size());
    if (digitos[0] < '0' || digitos[0] > '9' || (digitos[0] == '0' && digitos.size() > 1))
        return -1;
    int numero = -1;
    const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), numero);
    return erro == std::errc() && fim == digitos.data() + digitos.size() ? numero : -1;
}

// The bytes of page `pagina` as written, for values that a page can hold (one byte a character).
qint64 Tamanho_Pagina(int pagina, const Entradas &entradas)
{
    const auto digitos = [](int n) { return n >= 10 ? 2 : 1; };
    qint64 tamanho = 13 + digitos(pagina); // "{ Página 1 }" CR LF
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        tamanho += 18 + 2 * digitos(Numero_Entrada(pagina, s)) + entradas[s].nome.size()
            + entradas[s].telefone.size();
    return tamanho;
}

} // namespace

bool E_Quebra_Linha(char32_t caractere)
{
    return caractere == U'\r' || caractere == U'\n' || caractere == 0x2028 || caractere == 0x2029;
}

QString Descreve_Recusa(const Recusa &recusa)
{
    if (recusa.motivo == Recusa::Motivo::Pagina_Grande)
        return QStringLiteral("A página ficaria com %1 bytes, e uma página pode ter no máximo %2 (%3 MiB).")
            .arg(Texto_Numero(recusa.tamanho), Texto_Numero(Tamanho_Maximo_Pagina))
            .arg(Tamanho_Maximo_Pagina / (1024 * 1024));
    QString qual = QStringLiteral("quebra de linha");
    if (recusa.motivo == Recusa::Motivo::Sem_Byte) {
        const char32_t c = recusa.caractere;
        qual = QStringLiteral("U+%1").arg(QString::number(uint(c), 16).toUpper().rightJustified(4, u'0'));
        if (QChar::isPrint(c))
            qual = QStringLiteral("\"%1\" (%2)").arg(QString::fromUcs4(&c, 1), qual);
    }
    return QStringLiteral("%1 da posição %2 contém um caractere que não pode ser gravado: %3.")
        .arg(recusa.campo == Recusa::Campo::Nome ? QStringLiteral("O nome") : QStringLiteral("O telefone"))
        .arg(recusa.posicao + 1)
        .arg(qual);
}

std::optional<Recusa> Confere_Entradas(const Entradas &entradas)
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const std::pair<Recusa::Campo, QStringView> campos[] = { { Recusa::Campo::Nome, entradas[s].nome },
            { Recusa::Campo::Telefone, entradas[s].telefone } };
        for (const auto &[campo, valor] : campos) {
            // A line break is told as one even where it also has no byte.
            const auto quebra = std::find_if(
                valor.begin(), valor.end(), [](QChar c) { return E_Quebra_Linha(c.unicode()); });
            if (quebra != valor.end())
                return Recusa { Recusa::Motivo::Quebra_Linha, s, campo, quebra->unicode(), 0 };
            char32_t sem_byte = 0;
            if (!Codifica_1252(valor, &sem_byte))
                return Recusa { Recusa::Motivo::Sem_Byte, s, campo, sem_byte, 0 };
        }
    }
    return std::nullopt;
}

std::optional<Recusa> Confere_Pagina(int pagina, const Entradas &entradas)
{
    if (std::optional<Recusa> recusa = Confere_Entradas(entradas))
        return recusa;
    const qint64 tamanho = Tamanho_Pagina(pagina, entradas);
    if (tamanho > Tamanho_Maximo_Pagina)
        return Recusa { Recusa::Motivo::Pagina_Grande, 0, Recusa::Campo::Nome, 0, tamanho };
    return std::nullopt;
}

// The text is encoded once; only a page that is refused is looked at value by value.
std::optional<QByteArray> Formata_Pagina(int pagina, const Entradas &entradas, Recusa *recusa)
{
    const auto recusada = [&]() -> std::optional<QByteArray> {
        if (const std::optional<Recusa> achada = Confere_Pagina(pagina, entradas); achada && recusa)
            *recusa = *achada;
        return std::nullopt;
    };
    const qint64 tamanho = Tamanho_Pagina(pagina, entradas);
    if (tamanho > Tamanho_Maximo_Pagina)
        return recusada();
    for (const Entrada &entrada : entradas)
        for (const QString *valor : { &entrada.nome, &entrada.telefone })
            if (std::any_of(
                    valor->begin(), valor->end(), [](QChar c) { return E_Quebra_Linha(c.unicode()); }))
                return recusada();
    QString texto;
    texto.reserve(qsizetype(tamanho));
    texto.append(QStringLiteral("{ Página %1 }\r\n").arg(pagina));
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const QString k = QString::number(Numero_Entrada(pagina, s));
        texto.append(u"Nome").append(k).append(u'=').append(entradas[s].nome).append(u"\r\n");
        texto.append(u"Telefone").append(k).append(u'=').append(entradas[s].telefone).append(u"\r\n");
    }
    std::optional<QByteArray> bytes = Codifica_1252(texto);
    if (!bytes)
        return recusada();
    return bytes;
}

// Over the file's bytes: CR, LF, "=", space and the ASCII letters and digits of a key are
// those very bytes in Windows-1252, and no other byte is one of them (nor a line break: the
// other two have no byte). Only the ten values
// found are decoded, once each.
Entradas Interpreta_Pagina(QByteArrayView bytes, int pagina, bool *alguma_chave)
{
    if (alguma_chave)
        *alguma_chave = false;
    const int primeira = Numero_Entrada(pagina, 0);
    std::array<std::string_view, 2 * Posicoes_Por_Pagina> valores {};
    const std::string_view texto(bytes.data(), size_t(bytes.size()));
    // Of all bytes, only CR and LF decode to a character E_Quebra_Linha takes for a line
    // break. Each is looked for with memchr, and again only once a line has passed it.
    size_t cr = texto.find('\r');
    size_t lf = texto.find('\n');
    for (size_t inicio = 0; inicio < texto.size();) {
        if (cr != std::string_view::npos && cr < inicio)
            cr = texto.find('\r', inicio);
        if (lf != std::string_view::npos && lf < inicio)
            lf = texto.find('\n', inicio);
        const size_t fim = std::min({ cr, lf, texto.size() });
        const std::string_view linha = texto.substr(inicio, fim - inicio);
        inicio = fim + (fim == cr && fim + 1 == lf ? 2 : 1);
        const size_t igual = linha.find('=');
        if (igual == std::string_view::npos)
            continue;
        const std::string_view chave = Apara(linha.substr(0, igual));
        int campo = 0;
        int numero = Numero_Da_Chave(chave, "Nome");
        if (numero < 0) {
            campo = 1;
            numero = Numero_Da_Chave(chave, "Telefone");
        }
        const int posicao = numero - primeira;
        if (numero >= 0 && posicao >= 0 && posicao < Posicoes_Por_Pagina) {
            valores[2 * posicao + campo] = Apara(linha.substr(igual + 1));
            if (alguma_chave)
                *alguma_chave = true;
        }
    }
    Entradas entradas;
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const std::string_view nome = valores[2 * s];
        const std::string_view fone = valores[2 * s + 1];
        entradas[s].nome = Decodifica_1252(QByteArrayView(nome.data(), qsizetype(nome.size())));
        entradas[s].telefone = Decodifica_1252(QByteArrayView(fone.data(), qsizetype(fone.size())));
    }
    return entradas;
}

namespace
{

// Page `pagina` of the store in use, at `relativo`, which must be that page's own.
Resultado Le_Pagina_Em(const QString &relativo, int pagina, Entradas &entradas)
{
    entradas = Entradas {};
    QByteArray bytes;
    if (Resultado falha = Le_Arquivo_Limitado(
            QFile::encodeName(Caminho_Completo(relativo)), relativo, Tamanho_Maximo_Pagina, bytes, Abrir)) {
        if (falha->causa == Falha::Causa::Arquivo_Grande)
            falha->causa = Falha::Causa::Pagina_Grande;
        return falha;
    }
    Entradas lidas = Interpreta_Pagina(bytes, pagina);
    // A file within the bound whose page, written back whole (CR LF, every key), would not be.
    if (Tamanho_Pagina(pagina, lidas) > Tamanho_Maximo_Pagina)
        return Falha { Ler, relativo, Falha::Causa::Pagina_Grande };
    entradas = std::move(lidas);
    return std::nullopt;
}

} // namespace

Resultado Le_Pagina(QChar letra, int pagina, Entradas &entradas)
{
    return Le_Pagina_Em(Caminho_Relativo(letra, pagina), pagina, entradas);
}

Resultado Grava_Pagina(QChar letra, int pagina, const Entradas &entradas)
{
    return Grava_Paginas({ { letra, pagina, entradas } }, Origem::Outra);
}

Resultado Grava_Pagina(QChar letra, int pagina, const Entradas &entradas, Origem origem)
{
    return Grava_Paginas({ { letra, pagina, entradas } }, origem);
}

Resultado Confere_Paginas(const QList<Pagina_Nova> &paginas)
{
    for (const Pagina_Nova &nova : paginas) {
        Substituicao substituicao;
        substituicao.nome = Caminho_Relativo(nova.letra, nova.pagina);
        substituicao.nativo = QFile::encodeName(Caminho_Completo(substituicao.nome));
        if (Resultado falha = Confere_Substituicao(substituicao))
            return falha;
    }
    return std::nullopt;
}

// The history's records are on the disk before the first rename (historico.h). A page that
// cannot be read was empty to the history; its save goes on as it always did. For one page the
// lines are appended once the page's temporary is written, so that both syncs that follow reach
// the disk together where the file system journals them as one (ext4); for several, all the
// lines go first, synced once, and each letter folder is synced once after its last page.
Resultado Grava_Paginas(const QList<Pagina_Nova> &paginas, Origem origem)
{
    struct Preparada {
        QString relativo;
        QByteArray bytes;
        QList<Mudanca> mudancas;
    };
    Define_Ultimas_Mudancas({});
    QList<Preparada> preparadas;
    QList<Mudanca> todas;
    for (const Pagina_Nova &nova : paginas) {
        Preparada preparada { Caminho_Relativo(nova.letra, nova.pagina), {}, {} };
        Recusa recusa;
        std::optional<QByteArray> bytes = Formata_Pagina(nova.pagina, nova.entradas, &recusa);
        if (!bytes)
            return Falha::Das_Entradas(preparada.relativo, recusa);
        Entradas antes;
        (void)Le_Pagina_Em(preparada.relativo, nova.pagina, antes);
        preparada.mudancas = Mudancas_Da_Pagina(nova.letra, nova.pagina, antes,
            Interpreta_Pagina(*bytes, nova.pagina), QDateTime::currentMSecsSinceEpoch(), origem);
        preparada.bytes = std::move(*bytes);
        todas += preparada.mudancas;
        preparadas.append(std::move(preparada));
    }
    // The window, the import and the sync all write here: none writes a store it no longer holds.
    if (const std::optional<Falha::Causa> perda = Perda_Da_Posse()) {
        Falha falha { Falha::Operacao::Gravar_Arquivo, preparadas.value(0).relativo, *perda };
        falha.recusada = true;
        return falha;
    }
    const bool uma = preparadas.size() == 1;
    Anotacao anotacao;
    if (!uma) {
        if (Resultado falha = anotacao.Anota(todas))
            return falha;
        if (Resultado falha = anotacao.Confirma())
            return falha;
    }
    // Each letter folder's pages in a row and its folder synced after the last; the folders side
    // by side, so that the disk takes their syncs together: a restore may write all 250 pages.
    std::vector<std::pair<qsizetype, qsizetype>> pastas; // each folder's run, [first, end)
    for (qsizetype i = 0; i < preparadas.size(); ++i) {
        const QStringView pasta
            = QStringView(preparadas[i].relativo).first(preparadas[i].relativo.lastIndexOf(u'\\'));
        if (pastas.empty()
            || QStringView(preparadas[i - 1].relativo).first(preparadas[i - 1].relativo.lastIndexOf(u'\\'))
                != pasta)
            pastas.push_back({ i, i });
        pastas.back().second = i + 1;
    }
    std::vector<QByteArray> nativos;
    for (const Preparada &preparada : preparadas)
        nativos.push_back(QFile::encodeName(Caminho_Completo(preparada.relativo)));
    // Which pages are in place, each set by the one thread that writes it.
    std::vector<char> gravadas(size_t(preparadas.size()), 0);
    std::atomic<size_t> proxima { 0 };
    std::atomic<bool> parou { false };
    std::mutex trava_resultado;
    Resultado parada;
    Resultado aviso;
    const auto grava_pastas = [&] {
        for (size_t p = proxima++; p < pastas.size() && !parou; p = proxima++)
            for (qsizetype i = pastas[p].first; i < pastas[p].second; ++i) {
                const Preparada &preparada = preparadas[i];
                Substituicao substituicao;
                substituicao.nativo = nativos[size_t(i)];
                substituicao.nome = preparada.relativo;
                substituicao.limite = Tamanho_Maximo_Pagina;
                substituicao.sincroniza_pasta = i + 1 == pastas[p].second;
                if (uma) {
                    substituicao.apos_escrever = [&] { return anotacao.Anota(preparada.mudancas); };
                    substituicao.antes_de_renomear = [&] { return anotacao.Confirma(); };
                }
                Resultado falha = Substitui_Por_Temporario(substituicao, preparada.bytes);
                if (!falha || falha->pagina_gravada)
                    gravadas[size_t(i)] = 1;
                if (!falha)
                    continue;
                const std::lock_guard<std::mutex> guarda(trava_resultado);
                if (falha->pagina_gravada) {
                    aviso = std::move(falha);
                    continue;
                }
                if (!parada)
                    parada = std::move(falha);
                parou = true;
                break;
            }
    };
    std::vector<std::thread> ajudantes;
    for (size_t n = 1; n < std::min<size_t>(pastas.size(), 8); ++n)
        ajudantes.emplace_back(grava_pastas);
    grava_pastas();
    for (std::thread &ajudante : ajudantes)
        ajudante.join();
    if (parada) {
        // What did change is told all the same: the pages written before the stop are in place.
        QList<Mudanca> feitas;
        for (qsizetype i = 0; i < preparadas.size(); ++i)
            if (gravadas[size_t(i)])
                feitas += preparadas[i].mudancas;
        Define_Ultimas_Mudancas(std::move(feitas));
        return parada;
    }
    Define_Ultimas_Mudancas(std::move(todas));
    return aviso;
}

Resultado Substitui_Arquivo(const QString &relativo, const QByteArray &bytes, qint64 limite)
{
    // Not QSaveFile: it resolves a symbolic link at the page's path and writes the file the
    // link points at, wherever that is.
    Substituicao substituicao;
    substituicao.nativo = QFile::encodeName(Caminho_Completo(relativo));
    substituicao.nome = relativo;
    substituicao.limite = limite;
    return Substitui_Por_Temporario(substituicao, bytes);
}

Resultado Cria_Pagina(const QString &relativo, int pagina)
{
    constexpr Falha::Operacao Criar = Falha::Operacao::Criar_Arquivo;
    const std::optional<QByteArray> bytes = Formata_Pagina(pagina, Entradas {});
    Descritor arquivo
        = Abre_Arquivo(QFile::encodeName(Caminho_Completo(relativo)), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!arquivo.Aberto())
        return Falha { Criar, relativo, errno };
    if (const int erro = Escreve_Tudo(arquivo.Numero(), *bytes))
        return Falha { Criar, relativo, erro };
    if (const int erro = arquivo.Fecha())
        return Falha { Criar, relativo, erro };
    return std::nullopt;
}

Resultado Cria_Pasta(const QString &relativo)
{
    std::error_code erro;
    if (std::filesystem::create_directory(Caminho_Sistema(Caminho_Completo(relativo)), erro))
        return std::nullopt;
    // A folder already there is no error to the standard library, but it is to us.
    if (!erro)
        erro = std::make_error_code(std::errc::file_exists);
    return Falha { Falha::Operacao::Criar_Pasta, relativo, erro };
}

bool Existe_Arquivo(const QString &relativo)
{
    return QFileInfo(Caminho_Completo(relativo)).isFile();
}
