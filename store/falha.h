#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <system_error>
#include <utility>

// Why a page cannot be written. Nothing is written then (Descreve_Recusa, pagina.h, says why).
struct Recusa {
    enum class Motivo { Quebra_Linha, Sem_Byte, Pagina_Grande };
    enum class Campo { Nome, Telefone };
    Motivo motivo = Motivo::Sem_Byte;
    int posicao = 0; // the slot, 0..4; texts count it from 1, as the rows are seen
    Campo campo = Campo::Nome;
    char32_t caractere = 0; // the first character refused (not for Pagina_Grande)
    qint64 tamanho = 0; // the page's bytes as it would be written (Pagina_Grande)
};

// A store path ("\\Dat\\A\\1.dat") as a message names it: as it is for a portable copy, and
// as the full path in the user's data folder for an installed one.
QString Caminho_Para_Mensagem(const QString &relativo);

// A file or folder operation that failed, as data: which one, on what, and why (the system's
// error number, or a case of ours). Words are chosen only where a person reads them: the
// window's message boxes and the terminal, through Mensagem().
struct Falha {
    enum class Operacao {
        Abrir_Arquivo,
        Ler_Arquivo,
        Gravar_Arquivo,
        Criar_Arquivo,
        Remover_Arquivo,
        Criar_Pasta,
        Abrir_Pasta,
        Localizar_Pasta,
        Travar_Agenda,
        Abrir_Agenda,
        Ler_Recurso,
        Por_No_Menu,
        Substituir,
        // The sync's password in the desktop's keyring; `relativo` is the item's key.
        Guardar_Senha,
        Ler_Senha,
        Apagar_Senha,
    };
    enum class Causa {
        Sistema, // `erro` holds the error number
        Entradas_Recusadas, // `recusa` says which value
        Nao_Comum, // a FIFO, a device, a socket where a file was looked for
        Pagina_Grande, // a page file past Tamanho_Maximo_Pagina
        Arquivo_Grande, // a file past `limite` bytes (a contacts file)
        Ligacao_Na_Exportacao, // an export's target is a symbolic link
        Exportacao_Nao_Comum, // an export's target is a FIFO or a device
        Trava_Nao_Comum, // the lock file is not a regular file
        Sem_Travas_Arquivo, // the store's file system has no file locks
        Sem_Trava_Sistema, // the system has no open-file-description locks
        Caminho_Longo, // the program's own path
        Caminho_Nao_Absoluto,
        Nome_Nao_Utf8,
        Pasta_Desconhecida, // the system did not say where the program is
        Pasta_Nao_Criada, // a folder that could not be made, for no reason given
        Caminho_Sem_Menu, // the program's path has a character a menu entry cannot hold
        Recurso_Falta,
        Pasta_Sem_Temporario, // `erro` from making a temporary file in the file's folder
        Trava_Perdida, // the lock file held is no longer the store's
        Agenda_Trocada, // Dat is no longer the folder that was locked
        Nao_E_Agenda, // Dat holds no page of ours
        Texto, // words another library already chose (Qt's errorString): `texto` as it came
        Sem_Chaveiro, // no Secret Service on the session bus, or it refused us
        Chaveiro_Trancado,
        Senha_Ausente, // the keyring answered and has no such item
        Chaveiro_Falhou, // `texto`: the keyring library's words
    };

    Operacao operacao = Operacao::Gravar_Arquivo;
    QString relativo; // "\Dat\B\3.dat"
    Causa causa = Causa::Sistema;
    int erro = 0; // errno, for Causa::Sistema
    Recusa recusa {}; // for Causa::Entradas_Recusadas
    QString texto; // for Causa::Texto
    qint64 limite = 0; // for Causa::Arquivo_Grande
    // Only the folder's sync after the rename failed: the new page is already in place.
    bool pagina_gravada = false;
    // Nothing was tried: the page refused its entries (causa Entradas_Recusadas), or the store
    // is no longer the one held (Agenda_Trocada, Trava_Perdida).
    bool recusada = false;

    Falha() = default;
    Falha(Operacao operacao, QString relativo, int erro)
        : operacao(operacao)
        , relativo(std::move(relativo))
        , erro(erro)
    {
    }
    Falha(Operacao operacao, QString relativo, Causa causa)
        : operacao(operacao)
        , relativo(std::move(relativo))
        , causa(causa)
    {
    }
    Falha(Operacao operacao, QString relativo, const std::error_code &erro);
    static Falha Com_Texto(Operacao operacao, QString relativo, QString texto);
    static Falha Das_Entradas(QString relativo, const Recusa &recusa);

    // How an edge names a path: a store path ("\Dat\A\1.dat") as its reader knows it, any
    // other as it is fit to show. Caminho_Para_Mensagem is the window's.
    using Nomeia_Caminho = QString (*)(const QString &caminho);

    // The reason in words: Texto_Erro of the error number, or the sentence of our case (the
    // paths it names as `nomeia` names them).
    QString Texto_Motivo(Nomeia_Caminho nomeia = Caminho_Para_Mensagem) const;
    // "Não foi possível gravar o arquivo \Dat\B\3.dat:" CR LF + the reason; an installed
    // copy names a path of its store in full ("/home/ana/.local/share/varnelo/Dat/B/3.dat").
    QString Mensagem(Nomeia_Caminho nomeia = Caminho_Para_Mensagem) const;
};

// The outcome of an operation that can fail: false when it succeeded, true (and `*`, `->`
// reach the Falha) when it failed. Dropping one is a compiler warning.
class [[nodiscard]] Resultado
{
public:
    Resultado() = default;
    Resultado(std::nullopt_t) { }
    Resultado(Falha falha)
        : falha(std::move(falha))
    {
    }

    explicit operator bool() const { return falha.has_value(); }
    Falha &operator*() { return *falha; }
    const Falha &operator*() const { return *falha; }
    Falha *operator->() { return &*falha; }
    const Falha *operator->() const { return &*falha; }

private:
    std::optional<Falha> falha;
};

// The error number of a standard library error, or 0 when it has none.
int Numero_Erro(const std::error_code &erro);

// What an error number (errno) means: our own Portuguese words for the common ones, whatever
// the locale, and the system's for the rest.
QString Texto_Erro(int erro);
QString Texto_Erro(const std::error_code &erro);

// A count as a reader of Portuguese writes it ("16.777.216"), whatever the locale.
QString Texto_Numero(qint64 numero);

// "1 importado", "2 importados": a count and its words in the number it takes. Every count the
// program prints goes through here.
QString Conta(qsizetype numero, const QString &singular, const QString &plural);
