#include "pagina.h"

#include "cp1252.h"
#include "letras.h"

#include <QFile>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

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
        return Falha{Gravar, relativo_arquivo, QString::fromLocal8Bit(std::strerror(erro))};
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

std::optional<QByteArray> Formata_Pagina(int pagina, const Entradas &entradas, char32_t *invalido)
{
    QString texto = QStringLiteral("{ Página %1 }\r\n").arg(pagina);
    for (int s = 0; s < Posicoes_Por_Pagina; ++s) {
        const QString k = QString::number(Numero_Entrada(pagina, s));
        texto += QStringLiteral("Nome") + k + u'=' + entradas[s].nome + QStringLiteral("\r\n");
        texto += QStringLiteral("Telefone") + k + u'=' + entradas[s].telefone + QStringLiteral("\r\n");
    }
    return Codifica_1252(texto, invalido);
}

Registro Procura_Registro(QStringView texto, int entrada)
{
    const QString chave_nome = QStringLiteral("Nome") + QString::number(entrada);
    const QString chave_fone = QStringLiteral("Telefone") + QString::number(entrada);
    Registro registro;
    for (QStringView linha : Divide_Linhas(texto)) {
        const QString chave = Extrai_Chave(linha);
        if (chave == chave_nome)
            registro.Nome = Extrai_Valor(linha);
        else if (chave == chave_fone)
            registro.Telefone = Extrai_Valor(linha);
    }
    return registro;
}

Resultado Le_Registro(const QString &relativo, int entrada, Registro &registro)
{
    registro = Registro{};
    QFile arquivo(Caminho_Completo(relativo));
    if (!arquivo.open(QIODevice::ReadOnly))
        return Falha{QStringLiteral("abrir o arquivo"), relativo, arquivo.errorString()};
    const QByteArray bytes = arquivo.readAll();
    if (arquivo.error() != QFileDevice::NoError)
        return Falha{QStringLiteral("ler o arquivo"), relativo, arquivo.errorString()};
    registro = Procura_Registro(Decodifica_1252(bytes), entrada);
    return std::nullopt;
}

Resultado Grava_Pagina(const QString &relativo, int pagina, const Entradas &entradas)
{
    char32_t invalido = 0;
    const std::optional<QByteArray> bytes = Formata_Pagina(pagina, entradas, &invalido);
    if (!bytes)
        return Falha{Gravar, relativo,
                     QStringLiteral("o caractere U+%1 não cabe no arquivo")
                         .arg(uint(invalido), 4, 16, QLatin1Char('0'))
                         .toUpper()};

    // Unbuffered, so that a failing write shows in write()'s result: QSaveFile's commit()
    // ignores a failed flush of its buffer and would rename a truncated page into place.
    QSaveFile arquivo(Caminho_Completo(relativo));
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Falha{Gravar, relativo, arquivo.errorString()};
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
        return Falha{Gravar, relativo, erro};
    }
    if (!arquivo.commit())
        return Falha{Gravar, relativo, arquivo.errorString()};
    return Sincroniza_Pasta(relativo);
}

Resultado Cria_Pagina(const QString &relativo, int pagina)
{
    const std::optional<QByteArray> bytes = Formata_Pagina(pagina, Entradas{});
    QFile arquivo(Caminho_Completo(relativo));
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Falha{QStringLiteral("criar o arquivo"), relativo, arquivo.errorString()};
    if (arquivo.write(*bytes) != bytes->size() || !arquivo.flush())
        return Falha{QStringLiteral("criar o arquivo"), relativo, arquivo.errorString()};
    arquivo.close();
    if (arquivo.error() != QFileDevice::NoError)
        return Falha{QStringLiteral("criar o arquivo"), relativo, arquivo.errorString()};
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
    return Falha{QStringLiteral("criar a pasta"), relativo, QString::fromLocal8Bit(erro.message())};
}

bool Existe_Arquivo(const QString &relativo)
{
    std::error_code erro;
    return std::filesystem::is_regular_file(Caminho_Sistema(relativo), erro);
}
