#include "pagina.h"

#include "cp1252.h"
#include "letras.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <type_traits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

const QString Gravar = QStringLiteral("gravar o arquivo");

QStringView Apara_Espacos(QStringView texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto[inicio] == u' ')
        ++inicio;
    while (fim > inicio && texto[fim - 1] == u' ')
        --fim;
    return texto.sliced(inicio, fim - inicio);
}

// "Nome12" or "Telefone12", in ASCII.
struct Chave {
    char unidades[24];
    qsizetype tamanho;
};

Chave Monta_Chave(const char *prefixo, int entrada)
{
    Chave chave {};
    const size_t prefixo_tamanho = std::strlen(prefixo);
    std::memcpy(chave.unidades, prefixo, prefixo_tamanho);
    chave.tamanho = std::to_chars(chave.unidades + prefixo_tamanho, std::end(chave.unidades), entrada).ptr
        - chave.unidades;
    return chave;
}

template <typename Unidade> struct Trecho {
    const Unidade *inicio = nullptr;
    qsizetype tamanho = 0;
};

template <typename Unidade> Trecho<Unidade> Apara(const Unidade *texto, qsizetype inicio, qsizetype fim)
{
    while (inicio < fim && texto[inicio] == Unidade(' '))
        ++inicio;
    while (fim > inicio && texto[fim - 1] == Unidade(' '))
        --fim;
    return { texto + inicio, fim - inicio };
}

template <typename Unidade> bool Mesma_Chave(Trecho<Unidade> trecho, const Chave &chave)
{
    if (trecho.tamanho != chave.tamanho)
        return false;
    for (qsizetype i = 0; i < trecho.tamanho; ++i)
        if (std::make_unsigned_t<Unidade>(trecho.inicio[i]) != static_cast<unsigned char>(chave.unidades[i]))
            return false;
    return true;
}

// The slot scan with the rules of Divide_Linhas, Extrai_Chave and Extrai_Valor, over units
// that hold one character each: the text, or the file's bytes, whose CR, LF, "=", space
// and ASCII letters and digits are those very characters in Windows-1252 and whose other
// bytes are none of them. No string is made but the two values found.
template <typename Unidade>
std::pair<Trecho<Unidade>, Trecho<Unidade>> Varre_Pagina(const Unidade *texto, qsizetype tamanho, int entrada)
{
    const Chave chave_nome = Monta_Chave("Nome", entrada);
    const Chave chave_fone = Monta_Chave("Telefone", entrada);
    Trecho<Unidade> nome, fone;
    qsizetype inicio = 0;
    while (inicio < tamanho) {
        qsizetype fim = inicio;
        while (fim < tamanho && texto[fim] != Unidade('\n'))
            ++fim;
        const qsizetype proximo = fim < tamanho ? fim + 1 : tamanho;
        if (fim < tamanho && fim > inicio && texto[fim - 1] == Unidade('\r'))
            --fim;
        qsizetype igual = inicio;
        while (igual < fim && texto[igual] != Unidade('='))
            ++igual;
        if (igual < fim) {
            const Trecho<Unidade> chave = Apara(texto, inicio, igual);
            if (Mesma_Chave(chave, chave_nome))
                nome = Apara(texto, igual + 1, fim);
            else if (Mesma_Chave(chave, chave_fone))
                fone = Apara(texto, igual + 1, fim);
        }
        inicio = proximo;
    }
    return { nome, fone };
}

QString Texto(Trecho<char16_t> trecho)
{
    return trecho.inicio ? QStringView(trecho.inicio, trecho.tamanho).toString() : QString();
}

QString Texto(Trecho<char> trecho)
{
    return trecho.inicio ? Decodifica_1252(QByteArrayView(trecho.inicio, trecho.tamanho)) : QString();
}

Registro Procura_Nos_Bytes(QByteArrayView bytes, int entrada)
{
    const auto [nome, fone] = Varre_Pagina(bytes.data(), bytes.size(), entrada);
    return { Texto(nome), Texto(fone) };
}

std::filesystem::path Caminho_Sistema(const QString &relativo)
{
    return std::filesystem::path(Caminho_Completo(relativo).toStdU16String());
}

#ifdef Q_OS_UNIX
// QSaveFile makes the new contents durable but not the rename that put them in place.
Resultado Sincroniza_Pasta(const QString &relativo_arquivo)
{
    const QString pasta = relativo_arquivo.left(relativo_arquivo.lastIndexOf(u'\\'));
    const QByteArray nativa = QFile::encodeName(Caminho_Completo(pasta));
    const int fd = ::open(nativa.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int erro = errno;
        if (fd >= 0)
            ::close(fd);
        return Falha { Gravar, relativo_arquivo, QString::fromLocal8Bit(std::strerror(erro)) };
    }
    ::close(fd);
    return std::nullopt;
}
#else
Resultado Sincroniza_Pasta(const QString &)
{
    return std::nullopt;
}
#endif

// A line break would end the value's line early and let the rest pass for a line of its own;
// U+2028 and U+2029 have no byte either, but they are line breaks to a reader of the text.
std::optional<char32_t> Primeiro_Recusado(QStringView valor)
{
    for (qsizetype i = 0; i < valor.size(); ++i) {
        char32_t c = valor[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < valor.size() && valor[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(valor[i].unicode(), valor[i + 1].unicode());
            ++i;
        }
        if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 || !Representavel_1252(c))
            return c;
    }
    return std::nullopt;
}

QString Descreve_Recusa(const Recusa &recusa)
{
    return QStringLiteral("o caractere U+%1 %2 da posição %3 não cabe no arquivo")
        .arg(QString::number(uint(recusa.caractere), 16).toUpper().rightJustified(4, u'0'),
            recusa.campo == Recusa::Campo::Nome ? QStringLiteral("do nome") : QStringLiteral("do telefone"))
        .arg(recusa.posicao);
}

} // namespace

QString Extrai_Chave(QStringView linha)
{
    const qsizetype igual = linha.indexOf(u'=');
    return igual < 0 ? QString() : Apara_Espacos(linha.first(igual)).toString();
}

QString Extrai_Valor(QStringView linha)
{
    const qsizetype igual = linha.indexOf(u'=');
    return igual < 0 ? QString() : Apara_Espacos(linha.sliced(igual + 1)).toString();
}

QList<QStringView> Divide_Linhas(QStringView texto)
{
    QList<QStringView> linhas;
    qsizetype inicio = 0;
    while (inicio < texto.size()) {
        qsizetype fim = texto.indexOf(u'\n', inicio);
        const qsizetype proximo = fim < 0 ? texto.size() : fim + 1;
        if (fim < 0)
            fim = texto.size();
        else if (fim > inicio && texto[fim - 1] == u'\r')
            --fim;
        linhas.append(texto.sliced(inicio, fim - inicio));
        inicio = proximo;
    }
    return linhas;
}

std::optional<Recusa> Confere_Entradas(const Entradas &entradas)
{
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const std::pair<Recusa::Campo, QStringView> campos[] = { { Recusa::Campo::Nome, entradas[s].nome },
            { Recusa::Campo::Telefone, entradas[s].telefone } };
        for (const auto &[campo, valor] : campos)
            if (const std::optional<char32_t> c = Primeiro_Recusado(valor))
                return Recusa { s, campo, *c };
    }
    return std::nullopt;
}

std::optional<QByteArray> Formata_Pagina(int pagina, const Entradas &entradas, Recusa *recusa)
{
    if (const std::optional<Recusa> recusada = Confere_Entradas(entradas)) {
        if (recusa)
            *recusa = *recusada;
        return std::nullopt;
    }
    QString texto = QStringLiteral("{ Página %1 }\r\n").arg(pagina);
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const QString k = QString::number(Numero_Entrada(pagina, s));
        texto += QStringLiteral("Nome") + k + u'=' + entradas[s].nome + QStringLiteral("\r\n");
        texto += QStringLiteral("Telefone") + k + u'=' + entradas[s].telefone + QStringLiteral("\r\n");
    }
    return Codifica_1252(texto);
}

Registro Procura_Registro(QStringView texto, int entrada)
{
    const auto [nome, fone] = Varre_Pagina(texto.utf16(), texto.size(), entrada);
    return { Texto(nome), Texto(fone) };
}

#ifdef Q_OS_LINUX
// A plain open, reads to the end and close, with the texts QFile gives for the same failures.
Resultado Le_Registro(const QString &relativo, int entrada, Registro &registro)
{
    registro = Registro {};
    Caminho_Nativo caminho;
    Monta_Caminho_Nativo(relativo, caminho);
    int fd;
    do
        fd = ::open(caminho.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return Falha { QStringLiteral("abrir o arquivo"), relativo, qt_error_string(errno) };

    char pilha[4096];
    QByteArray maior; // only for a page that outgrows the stack
    char *bytes = pilha;
    qsizetype capacidade = sizeof pilha;
    qsizetype lidos = 0;
    for (;;) {
        if (lidos == capacidade) {
            capacidade *= 2;
            if (maior.isEmpty()) {
                maior.resize(capacidade);
                std::memcpy(maior.data(), pilha, size_t(lidos));
            } else {
                maior.resize(capacidade);
            }
            bytes = maior.data();
        }
        const ssize_t n = ::read(fd, bytes + lidos, size_t(capacidade - lidos));
        if (n > 0) {
            lidos += n;
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        const int erro = errno;
        ::close(fd);
        // QFile refuses a folder when it opens it; here only the read finds it out.
        if (erro == EISDIR)
            return Falha { QStringLiteral("abrir o arquivo"), relativo,
                QCoreApplication::translate("QIODevice", "file to open is a directory") };
        return Falha { QStringLiteral("ler o arquivo"), relativo, qt_error_string(erro) };
    }
    ::close(fd);
    registro = Procura_Nos_Bytes(QByteArrayView(bytes, lidos), entrada);
    return std::nullopt;
}
#else
Resultado Le_Registro(const QString &relativo, int entrada, Registro &registro)
{
    registro = Registro {};
    QFile arquivo(Caminho_Completo(relativo));
    if (!arquivo.open(QIODevice::ReadOnly))
        return Falha { QStringLiteral("abrir o arquivo"), relativo, arquivo.errorString() };
    const QByteArray bytes = arquivo.readAll();
    if (arquivo.error() != QFileDevice::NoError)
        return Falha { QStringLiteral("ler o arquivo"), relativo, arquivo.errorString() };
    registro = Procura_Nos_Bytes(bytes, entrada);
    return std::nullopt;
}
#endif

Resultado Grava_Pagina(const QString &relativo, int pagina, const Entradas &entradas)
{
    Recusa recusa;
    const std::optional<QByteArray> bytes = Formata_Pagina(pagina, entradas, &recusa);
    if (!bytes)
        return Falha { Gravar, relativo, Descreve_Recusa(recusa) };

    // Unbuffered, so that a failing write shows in write()'s result: QSaveFile's commit()
    // ignores a failed flush of its buffer and would rename a truncated page into place.
    QSaveFile arquivo(Caminho_Completo(relativo));
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Falha { Gravar, relativo, arquivo.errorString() };
    // A short write reports no error of its own: go on until all is written or one fails.
    qint64 escrito = 0;
    while (escrito < bytes->size()) {
        const qint64 n = arquivo.write(bytes->constData() + escrito, bytes->size() - escrito);
        if (n <= 0)
            break;
        escrito += n;
    }
    if (escrito != bytes->size()) {
        const QString erro = arquivo.errorString();
        arquivo.cancelWriting();
        return Falha { Gravar, relativo, erro };
    }
    if (!arquivo.commit())
        return Falha { Gravar, relativo, arquivo.errorString() };
    return Sincroniza_Pasta(relativo);
}

Resultado Cria_Pagina(const QString &relativo, int pagina)
{
    const std::optional<QByteArray> bytes = Formata_Pagina(pagina, Entradas {});
    QFile arquivo(Caminho_Completo(relativo));
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Falha { QStringLiteral("criar o arquivo"), relativo, arquivo.errorString() };
    if (arquivo.write(*bytes) != bytes->size() || !arquivo.flush())
        return Falha { QStringLiteral("criar o arquivo"), relativo, arquivo.errorString() };
    arquivo.close();
    if (arquivo.error() != QFileDevice::NoError)
        return Falha { QStringLiteral("criar o arquivo"), relativo, arquivo.errorString() };
    return std::nullopt;
}

Resultado Cria_Pasta(const QString &relativo)
{
    std::error_code erro;
    if (std::filesystem::create_directory(Caminho_Sistema(relativo), erro))
        return std::nullopt;
    // A folder already there is no error to the standard library, but it is to us.
    if (!erro)
        erro = std::make_error_code(std::errc::file_exists);
    return Falha { QStringLiteral("criar a pasta"), relativo, QString::fromLocal8Bit(erro.message()) };
}

bool Existe_Arquivo(const QString &relativo)
{
#ifdef Q_OS_UNIX
    Caminho_Nativo caminho;
    Monta_Caminho_Nativo(relativo, caminho);
    struct stat info;
    return ::stat(caminho.constData(), &info) == 0 && S_ISREG(info.st_mode);
#else
    std::error_code erro;
    return std::filesystem::is_regular_file(Caminho_Sistema(relativo), erro);
#endif
}
