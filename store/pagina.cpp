#include "pagina.h"

#include "cp1252.h"
#include "historico.h"
#include "letras.h"
#include "pastas.h"
#include "sistema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

const QString Abrir = QStringLiteral("abrir o arquivo");
const QString Ler = QStringLiteral("ler o arquivo");
const QString Gravar = QStringLiteral("gravar o arquivo");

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

// Qt's file engine fails with the errno of the system call it made, which the caller cleared
// before the call: our words for it where it is known, Qt's otherwise.
QString Texto_Do_Arquivo(const QFileDevice &arquivo, int erro)
{
#ifdef Q_OS_UNIX
    if (erro != 0)
        return Texto_Erro(erro);
#else // Not compiled on these machines (no POSIX).
    Q_UNUSED(erro);
#endif
    return arquivo.errorString();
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

QString Muito_Grande()
{
    return QStringLiteral("O arquivo passa de %1 MiB, o máximo de uma página.")
        .arg(Tamanho_Maximo_Pagina / (1024 * 1024));
}

// Opens the page for reading. QFile would wait in open() for a writer on a FIFO: the file is
// opened without waiting, and what was opened is looked at before anything is read from it.
Resultado Abre_Para_Ler(const QString &relativo, QFile &arquivo, qint64 &tamanho)
{
#ifdef Q_OS_UNIX
    const QByteArray nativo = QFile::encodeName(Caminho_Completo(relativo));
    const int fd = Abre_Nativo(nativo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Falha { Abrir, relativo, Texto_Erro(errno) };
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int erro = errno;
        ::close(fd);
        return Falha { Abrir, relativo, Texto_Erro(erro) };
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Falha { Abrir, relativo,
            S_ISDIR(info.st_mode) ? Texto_Erro(EISDIR) : QStringLiteral("Não é um arquivo comum.") };
    }
    if (!arquivo.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Falha { Abrir, relativo, arquivo.errorString() };
    }
    tamanho = info.st_size;
#else // Not compiled on these machines (no POSIX).
    const QString completo = Caminho_Completo(relativo);
    const QFileInfo info(completo);
    if (info.isDir())
        return Falha { Abrir, relativo, Texto_Erro(EISDIR) };
    if (info.exists() && !info.isFile())
        return Falha { Abrir, relativo, QStringLiteral("Não é um arquivo comum.") };
    arquivo.setFileName(completo);
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Falha { Abrir, relativo, arquivo.errorString() };
    tamanho = arquivo.size();
#endif
    return std::nullopt;
}

// The whole file in one buffer of its own size (one byte more finds the end in the same pass).
Resultado Le_Arquivo(const QString &relativo, QByteArray &bytes)
{
    QFile arquivo;
    qint64 tamanho = 0;
    if (Resultado falha = Abre_Para_Ler(relativo, arquivo, tamanho))
        return falha;
    if (tamanho > Tamanho_Maximo_Pagina)
        return Falha { Ler, relativo, Muito_Grande() };
    bytes.resize(tamanho + 1);
    qint64 lidos = 0;
    for (;;) {
        if (lidos == bytes.size()) {
            // Grown since it was looked at, or a file whose size says nothing (/proc).
            if (lidos > Tamanho_Maximo_Pagina)
                return Falha { Ler, relativo, Muito_Grande() };
            bytes.resize(std::min(2 * lidos, Tamanho_Maximo_Pagina + 1));
        }
        errno = 0;
        const qint64 n = arquivo.read(bytes.data() + lidos, bytes.size() - lidos);
        if (n < 0)
            return Falha { Ler, relativo, Texto_Do_Arquivo(arquivo, errno) };
        if (n == 0)
            break;
        lidos += n;
    }
    bytes.truncate(lidos);
    return std::nullopt;
}

// A new, empty file beside the page (its full path in `nome`), with the page's permissions
// when the page is a file. The page's path itself is not followed.
Resultado Cria_Temporario(const QString &relativo, QFile &arquivo, QString &nome)
{
    const QString destino = Caminho_Completo(relativo);
    const qsizetype barra = destino.lastIndexOf(QDir::separator());
    const QString pasta = destino.left(barra + 1);
    const QStringView pagina = QStringView(destino).sliced(barra + 1);
    int erro = EEXIST;
    for (int tentativa = 0; tentativa < 100 && erro == EEXIST; ++tentativa) {
        nome = pasta + Nome_Temporario(pagina);
#ifdef Q_OS_UNIX
        const QByteArray nativo = QFile::encodeName(nome);
        const int fd = Abre_Nativo(nativo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            erro = errno;
            continue;
        }
        const auto desiste = [&](const QString &texto) -> Resultado {
            ::close(fd);
            ::unlink(nativo.constData());
            return Falha { Gravar, relativo, texto };
        };
        struct stat original;
        if (::lstat(QFile::encodeName(destino).constData(), &original) == 0 && S_ISREG(original.st_mode)
            && ::fchmod(fd, original.st_mode & 07777) != 0)
            return desiste(Texto_Erro(errno));
        // A QFile opened on a handle has no name of its own: the name is kept in `nome`.
        if (!arquivo.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
            return desiste(arquivo.errorString());
        return std::nullopt;
#else // Not compiled on these machines (no POSIX).
        arquivo.setFileName(nome);
        if (arquivo.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            const QFileInfo original(destino);
            if (original.isFile() && !original.isSymLink())
                arquivo.setPermissions(original.permissions());
            return std::nullopt;
        }
        erro = QFileInfo::exists(nome) ? EEXIST : 0;
        if (erro == 0)
            return Falha { Gravar, relativo, arquivo.errorString() };
#endif
    }
    return Falha { Gravar, relativo, Texto_Erro(erro) };
}

// All the bytes `produz` hands over, synced to the disk and the file closed.
Resultado Escreve_Temporario(const QString &relativo, QFile &arquivo, const Produz_Arquivo &produz)
{
    const auto escreve = [&](QByteArrayView bytes) -> Resultado {
        // A short write reports no error of its own: go on until all is written or one fails.
        qint64 escrito = 0;
        while (escrito < bytes.size()) {
            errno = 0;
            const qint64 n = arquivo.write(bytes.constData() + escrito, bytes.size() - escrito);
            if (n <= 0)
                return Falha { Gravar, relativo, Texto_Do_Arquivo(arquivo, errno) };
            escrito += n;
        }
        return std::nullopt;
    };
    if (Resultado falha = produz(escreve))
        return falha;
    if (const int erro = Sincroniza_Arquivo(arquivo.handle()))
        return Falha { Gravar, relativo, Texto_Erro(erro) };
    errno = 0;
    arquivo.close();
    if (arquivo.error() != QFileDevice::NoError)
        return Falha { Gravar, relativo, Texto_Do_Arquivo(arquivo, errno) };
    return std::nullopt;
}

// The rename is durable only once the folder that holds the names is synced.
Resultado Sincroniza_Pasta_Da_Pagina(const QString &relativo_arquivo)
{
    const QString pasta = relativo_arquivo.left(relativo_arquivo.lastIndexOf(u'\\'));
    if (const int erro = Sincroniza_Pasta(QFile::encodeName(Caminho_Completo(pasta)).constData())) {
        Falha falha { Gravar, relativo_arquivo, Texto_Erro(erro) };
        falha.pagina_gravada = true;
        return falha;
    }
    return std::nullopt;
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
Entradas Interpreta_Pagina(QByteArrayView bytes, int pagina)
{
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
        if (numero >= 0 && posicao >= 0 && posicao < Posicoes_Por_Pagina)
            valores[2 * posicao + campo] = Apara(linha.substr(igual + 1));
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

Resultado Le_Pagina(const QString &relativo, int pagina, Entradas &entradas)
{
    entradas = Entradas {};
    QByteArray bytes;
    if (Resultado falha = Le_Arquivo(relativo, bytes))
        return falha;
    Entradas lidas = Interpreta_Pagina(bytes, pagina);
    // A file within the bound whose page, written back whole (CR LF, every key), would not be.
    if (Tamanho_Pagina(pagina, lidas) > Tamanho_Maximo_Pagina)
        return Falha { Ler, relativo, Muito_Grande() };
    entradas = std::move(lidas);
    return std::nullopt;
}

Resultado Le_Pagina(QChar letra, int pagina, Entradas &entradas)
{
    return Le_Pagina(Caminho_Relativo(letra, pagina), pagina, entradas);
}

Resultado Grava_Pagina(QChar letra, int pagina, const Entradas &entradas)
{
    const QString relativo = Caminho_Relativo(letra, pagina);
    Recusa recusa;
    const std::optional<QByteArray> bytes = Formata_Pagina(pagina, entradas, &recusa);
    if (!bytes) {
        Falha falha { Gravar, relativo, Descreve_Recusa(recusa) };
        falha.recusada = true;
        return falha;
    }
    // The history's record goes first, and is on the disk before the rename (historico.h). A
    // page that cannot be read was empty to the history; its save goes on as it always did.
    Entradas antes;
    (void)Le_Pagina(relativo, pagina, antes);
    // The lines are appended after the page's temporary is written, so that both syncs that
    // follow go to the disk together where the file system journals them as one (ext4).
    const QList<Mudanca> mudancas = Mudancas_Da_Pagina(
        letra, pagina, antes, Interpreta_Pagina(*bytes, pagina), QDateTime::currentMSecsSinceEpoch());
    Anotacao anotacao;
    return Substitui_Arquivo(
        relativo,
        [&](const Escreve_Parte &escreve) {
            Resultado falha = escreve(*bytes);
            return falha ? falha : anotacao.Anota(mudancas);
        },
        [&] { return anotacao.Confirma(); });
}

Resultado Substitui_Arquivo(const QString &relativo, const QByteArray &bytes)
{
    return Substitui_Arquivo(relativo, [&](const Escreve_Parte &escreve) { return escreve(bytes); });
}

Resultado Substitui_Arquivo(const QString &relativo, const Produz_Arquivo &produz,
    const std::function<Resultado()> &antes_de_renomear)
{
    // Not QSaveFile: it resolves a symbolic link at the page's path and writes the file the
    // link points at, wherever that is.
    const QString destino = Caminho_Completo(relativo);
    if (QFileInfo(destino).isDir() && !QFileInfo(destino).isSymLink())
        return Falha { Gravar, relativo, Texto_Erro(EISDIR) };
    QFile temporario;
    QString nome_temporario;
    if (Resultado falha = Cria_Temporario(relativo, temporario, nome_temporario))
        return falha;
    Resultado falha = Escreve_Temporario(relativo, temporario, produz);
    if (!falha && antes_de_renomear)
        falha = antes_de_renomear();
    if (!falha) {
        std::error_code erro;
        std::filesystem::rename(Caminho_Sistema(nome_temporario), Caminho_Sistema(destino), erro);
        if (erro)
            falha = Falha { Gravar, relativo, Texto_Erro(erro) };
    }
    if (falha) {
        temporario.close();
        QFile::remove(nome_temporario);
        return falha;
    }
    return Sincroniza_Pasta_Da_Pagina(relativo);
}

Resultado Cria_Pagina(const QString &relativo, int pagina)
{
    const std::optional<QByteArray> bytes = Formata_Pagina(pagina, Entradas {});
    QFile arquivo(Caminho_Completo(relativo));
    errno = 0;
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Falha { QStringLiteral("criar o arquivo"), relativo, Texto_Do_Arquivo(arquivo, errno) };
    errno = 0;
    if (arquivo.write(*bytes) != bytes->size() || !arquivo.flush())
        return Falha { QStringLiteral("criar o arquivo"), relativo, Texto_Do_Arquivo(arquivo, errno) };
    errno = 0;
    arquivo.close();
    if (arquivo.error() != QFileDevice::NoError)
        return Falha { QStringLiteral("criar o arquivo"), relativo, Texto_Do_Arquivo(arquivo, errno) };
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
    return Falha { QStringLiteral("criar a pasta"), relativo, Texto_Erro(erro) };
}

bool Existe_Arquivo(const QString &relativo)
{
    return QFileInfo(Caminho_Completo(relativo)).isFile();
}
