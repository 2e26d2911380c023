/*
 * Sets the sync up and takes it away from the command line, with no window. Setup checks the
 * arguments, reads the certificate and then the password, takes the store's lock, asks the server
 * which address book is meant and tries the login on that book. Only then does it write: the
 * password to the keyring, the old state erased, the configuration last. Removal deletes the
 * password, stops the automatic sync, then erases the state and the configuration. A failure at
 * one of these steps is told on erros and ends the run there; success returns 0.
 */
#include "configuracao.h"

#include "armazenamento.h"
#include "automatica.h"
#include "carddav.h"
#include "chaveiro.h"
#include "estado.h"
#include "mensagens.h"
#include "nome_arquivo.h"
#include "pastas.h"
#include "terminal.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QTextStream>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace
{

// Counted in bytes before decoding: accented letters take two each in UTF-8, so such a password
// reaches the bound with fewer characters.
constexpr int Tamanho_Maximo_Senha = 4096;
// 1 << 20 is 1048576 bytes, the 1 MiB named in the error message.
constexpr qint64 Tamanho_Maximo_Certificado = qint64(1) << 20;

// A line too long also leaves texto unset, so whoever needs to tell it from the end of the input
// must look at longa first.
struct Linha_Lida {
    std::optional<QString> texto; // nothing at the end of the input
    bool longa = false; // no line end within the bound: the rest was not read
};

// One line of standard input, at most `limite` bytes: an input with no line end (a device, a
// file of zeros) stops there instead of being read for ever.
Linha_Lida Le_Linha_Entrada(int limite)
{
    Linha_Lida lida;
    QByteArray linha;
    // Stays true only when the very first read meets the end of the input. That is what tells "no
    // line at all" from an empty line, which comes back as an empty text.
    bool fim = true;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        fim = false;
        if (c == '\n')
            break;
        // Tested before the byte is added: with a bound of 64, a line of 64 bytes and its '\n' is
        // accepted, and a 65th byte before the '\n' stops the reading.
        if (linha.size() >= limite) {
            lida.longa = true;
            return lida;
        }
        linha.append(char(c));
    }
    // Input with Windows line ends leaves a '\r' before the '\n'; kept, it would become part of
    // the password.
    if (linha.endsWith('\r'))
        linha.chop(1);
    // A last line with no '\n' still counts: "abc" and then the end of the input gives "abc".
    if (!(fim && linha.isEmpty()))
        lida.texto = QString::fromUtf8(linha);
    return lida;
}

// Decides whether a question can be asked. Where the answer is false, an account with several
// books gets the list and a request for --livro instead of a prompt.
bool Entrada_E_Terminal()
{
#ifdef Q_OS_UNIX
    return ::isatty(STDIN_FILENO);
#else
    return false;
#endif
}

// The password: one line of standard input; from a terminal, without echo.
Linha_Lida Le_Senha_Entrada(QTextStream &erros)
{
#ifdef Q_OS_UNIX
    const bool terminal = Entrada_E_Terminal();
    // Declared outside the block because the same settings are put back after the read.
    termios antes {};
    if (terminal) {
        // Echo goes off before the prompt is shown, and nothing typed is thrown away: a
        // password typed right after the prompt (or pasted ahead of it) is read, not flushed.
        ::tcgetattr(STDIN_FILENO, &antes);
        // Starts from the current settings and clears ECHO alone, so line editing such as
        // backspace goes on working while the password is typed.
        termios sem_eco = antes;
        sem_eco.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &sem_eco);
        erros << "Senha: ";
        // The stream is buffered: without the flush the prompt could appear only after the
        // password was read.
        erros.flush();
    }
#endif
    Linha_Lida lida = Le_Linha_Entrada(Tamanho_Maximo_Senha);
#ifdef Q_OS_UNIX
    // Le_Linha_Entrada comes back here for a line, for the end of the input and for a line too
    // long, so echo is restored in all three cases.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &antes);
        // The Enter typed was not echoed, so the cursor is still on the prompt's line.
        erros << '\n';
        erros.flush();
    }
#endif
    return lida;
}

// The certificates of the file named (bytes, as the import takes names): only a regular file,
// never waiting on a FIFO or reading a device.
std::optional<QList<QSslCertificate>> Le_Certificados(const QString &nome, QString &erro)
{
    const QString mostrado = Para_Terminal(nome);
    QByteArray bytes;
#ifdef Q_OS_UNIX
    // O_NONBLOCK makes opening a FIFO with no writer return at once instead of waiting, and
    // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal.
    const int fd = ::open(Bytes_Do_Nome(nome).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        erro = QStringLiteral("Não foi possível ler o certificado %1: %2").arg(mostrado, Texto_Erro(errno));
        return std::nullopt;
    }
    struct stat info;
    // The type is asked of the open descriptor, not of the name, so what is checked is the same
    // file that is read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        erro = QStringLiteral("O certificado %1 não é um arquivo comum.").arg(mostrado);
        return std::nullopt;
    }
    // Room for one byte more than the bound, so that a file too big shows itself without being
    // read whole: 1048576 bytes pass, and the 1048577th makes the size test below refuse the file.
    bytes.resize(Tamanho_Maximo_Certificado + 1);
    qint64 lidos = 0;
    // read may return less than asked, so it is repeated until the buffer is full or the file
    // ends.
    while (lidos < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + lidos, size_t(bytes.size() - lidos));
        // A signal interrupted the read before any byte came: this is no failure, and the same
        // read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept before close, which may change errno.
            const int motivo = errno;
            ::close(fd);
            erro = QStringLiteral("Não foi possível ler o certificado %1: %2")
                       .arg(mostrado, Texto_Erro(motivo));
            return std::nullopt;
        }
        if (n == 0)
            break;
        lidos += n;
    }
    ::close(fd);
    // Cuts the part of the buffer that was never filled; the size test and the parsers must see
    // only the file's bytes.
    bytes.truncate(lidos);
#endif
    if (bytes.size() > Tamanho_Maximo_Certificado) {
        erro = QStringLiteral("O arquivo %1 passa de 1 MiB: não é um certificado.").arg(mostrado);
        return std::nullopt;
    }
    // PEM is tried first and DER only when it finds nothing, so the file's extension does not
    // matter. A PEM file may bring several certificates, and all those found are returned.
    QList<QSslCertificate> certificados = QSslCertificate::fromData(bytes, QSsl::Pem);
    if (certificados.isEmpty())
        certificados = QSslCertificate::fromData(bytes, QSsl::Der);
    if (certificados.isEmpty()) {
        erro = QStringLiteral("O arquivo %1 não tem um certificado (PEM ou DER).").arg(mostrado);
        return std::nullopt;
    }
    return certificados;
}

bool Url_Http(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

// The advice depends on whether a certificate was given: with one, the file is the thing to check;
// without one, --certificado is what to try next.
QString Mensagem_Tls(const QString &erro, bool com_certificado)
{
    if (com_certificado)
        return QStringLiteral(
            "A conexão segura com o servidor falhou: %1. O certificado dado em --certificado "
            "não é o que o servidor apresenta (nem o da autoridade que o assinou): confira "
            "o arquivo.")
            .arg(Para_Terminal(erro));
    return QStringLiteral("A conexão segura com o servidor falhou: %1. Para um servidor com certificado "
                          "próprio, configure de novo com --certificado ARQUIVO.")
        .arg(Para_Terminal(erro));
}

// The name comes from the server, so it goes through Para_Terminal before being shown. A book with
// no name is shown by its URL alone.
QString Descreve_Livro(const Livro_Listado &livro)
{
    return livro.nome.isEmpty()
        ? Sem_Senha(livro.url)
        : QStringLiteral("«%1» (%2)").arg(Para_Terminal(livro.nome), Sem_Senha(livro.url));
}

// Each entry begins with its own line break, so the list can be joined straight to a sentence.
// Numbers start at 1, and the choice read in Configura_Sincronia depends on that.
QString Lista_Livros(const QList<Livro_Listado> &livros)
{
    QString texto;
    for (qsizetype i = 0; i < livros.size(); ++i)
        texto += QStringLiteral("\n  %1. %2").arg(i + 1).arg(Descreve_Livro(livros[i]));
    return texto;
}

// Made to follow an error message, hence the space at the start of both texts.
QString Catalogos_Da_Conta(const Livro_Encontrado &achado)
{
    if (achado.livros.isEmpty())
        return QStringLiteral(" Nenhum catálogo de endereços foi encontrado nesta conta.");
    return QStringLiteral(" Catálogos de endereços desta conta:") + Lista_Livros(achado.livros)
        + QStringLiteral("\nConfigure com a URL de um deles, ou acrescente --livro URL.");
}

// Takes the store's lock when there is a store, and makes only the folder that holds it: a
// configuration needs no Dat.
bool Toma_Sem_Criar(QString &erro)
{
    // Comes before the lock, which lives in this folder: on a first setup the folder may not exist
    // yet.
    if (Resultado falha = Cria_Pasta_Agenda()) {
        erro = Mensagem_Terminal(*falha);
        return false;
    }
    // Starts as taken, so the code goes on only if Trava_Dados says otherwise. A lock that failed
    // and a lock held by someone else are told apart: the first is a Falha, the second this value.
    Trava trava = Trava::Ocupada;
    if (Resultado falha = Trava_Dados(trava)) {
        erro = Mensagem_Terminal(*falha);
        return false;
    }
    if (trava == Trava::Ocupada) {
        erro = Mensagem_Agenda_Aberta() + QStringLiteral(" Feche a agenda e tente de novo: nada foi mudado.");
        return false;
    }
    return true;
}

} // namespace

bool E_Esta_Maquina(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress endereco(host);
    return !endereco.isNull() && endereco.isLoopback();
}

int Configura_Sincronia(const QStringList &valores, QTextStream &saida, QTextStream &erros)
{
    const QUrl url = QUrl::fromUserInput(valores.value(0));
    const QString usuario = valores.value(1);
    const QString arquivo_certificado = valores.value(2);
    const QString livro_dado = valores.value(3);
    const bool sem_tls = !valores.value(4).isEmpty();
    if (!Url_Http(url))
        return Avisa_Falha(erros,
            QStringLiteral("O endereço %1 não é uma URL http ou https.")
                .arg(Para_Terminal(valores.value(0))));
    // The user has an argument of its own, from which the login, the configuration and the keyring
    // key are made; a second one inside the URL could disagree with it.
    if (!url.userInfo().isEmpty())
        return Avisa_Falha(erros, QStringLiteral("Dê o usuário à parte, não dentro da URL."));
    if (usuario.isEmpty())
        return Avisa_Falha(erros, QStringLiteral("Falta o usuário."));
    std::optional<QUrl> livro_pedido;
    if (!livro_dado.isEmpty()) {
        // --livro may be relative to the URL: with a URL whose path is /dav/, "casa/" becomes
        // /dav/casa/. A full URL stays as it is, which is why its origin is compared below.
        const QUrl livro = url.resolved(QUrl(livro_dado));
        if (!Url_Http(livro) || !livro.userInfo().isEmpty())
            return Avisa_Falha(erros,
                QStringLiteral("O endereço de --livro, %1, não é uma URL http ou https.")
                    .arg(Para_Terminal(livro_dado)));
        // The password was given for the server of the URL; a book elsewhere would have it sent to
        // another one.
        if (!Mesma_Origem(livro, url))
            return Avisa_Falha(erros,
                QStringLiteral(
                    "O catálogo de --livro (%1) está em outro servidor que %2: dê a URL do servidor "
                    "dele.")
                    .arg(Sem_Senha(livro), Sem_Senha(url)));
        livro_pedido = livro;
    }
    // The password goes with every request: over plain HTTP it can be read on the way.
    if (url.scheme() == QLatin1String("http") && !E_Esta_Maquina(url.host()) && !sem_tls)
        return Avisa_Falha(erros,
            QStringLiteral(
                "O endereço %1 usa http://, sem criptografia: a senha e os contatos passariam pela "
                "rede abertos, legíveis por qualquer um no caminho. Use https:// (com --certificado "
                "para um certificado próprio) ou, se a rede é só sua e é isso mesmo que você quer, "
                "acrescente --sem-tls. Nada foi guardado.")
                .arg(Sem_Senha(url)));

    QList<QSslCertificate> certificados;
    // The certificates are written again as PEM, one after another, so a DER file ends up stored
    // in the same form and the configuration does not need the file later.
    QByteArray pem;
    if (!arquivo_certificado.isEmpty()) {
        QString erro;
        const std::optional<QList<QSslCertificate>> lidos = Le_Certificados(arquivo_certificado, erro);
        if (!lidos)
            return Avisa_Falha(erros, erro);
        certificados = *lidos;
        for (const QSslCertificate &c : certificados)
            pem += c.toPem();
    }

    // Asked for only now, so that a wrong argument or certificate is reported before anyone types
    // a password.
    const Linha_Lida senha = Le_Senha_Entrada(erros);
    if (senha.longa)
        return Avisa_Falha(erros,
            QStringLiteral(
                "A senha lida da entrada padrão passa de %1 bytes sem fim de linha: nada foi guardado.")
                .arg(Tamanho_Maximo_Senha));
    // Only an input that ends at once stops here; an empty line is an empty password and goes on
    // to the server.
    if (!senha.texto)
        return Avisa_Falha(
            erros, QStringLiteral("Nenhuma senha foi lida da entrada padrão: nada foi guardado."));

    QString erro;
    if (!Toma_Sem_Criar(erro))
        return Avisa_Falha(erros, erro);
    // With no configuration stored this is a value whose livro is empty; with a damaged one it is
    // nothing. Neither stops the setup, since configuring again is how a damaged file is replaced.
    const std::optional<Configuracao> antiga = Le_Configuracao(erro);

    Cliente_Http http(usuario, *senha.texto, certificados);
    const QUrl procurado = livro_pedido.value_or(url);
    const Livro_Encontrado achado = Cliente_Carddav::Descobre_Livro(http, procurado);
    // The refused login and the TLS failure are tested before the general failure, so that each
    // keeps its own advice.
    if (achado.senha_recusada)
        return Avisa_Falha(
            erros, QStringLiteral("O servidor recusou o usuário ou a senha: nada foi guardado."));
    if (achado.tls)
        return Avisa_Falha(erros,
            Mensagem_Tls(achado.erro, !certificados.isEmpty()) + QStringLiteral(" Nada foi guardado."));

    if (achado.falhou)
        return Avisa_Falha(erros,
            QStringLiteral("Não foi possível achar o catálogo de endereços em %1: %2. Nada foi guardado.")
                .arg(Sem_Senha(procurado), Para_Terminal(achado.erro)));

    // The cases below go from the most explicit choice to the least: the address itself is a book,
    // the book configured before, the only one in the account, the one picked from the list.
    Livro_Listado escolhido;
    if (achado.tipo == Livro_Encontrado::Tipo::Livro) {
        escolhido = { achado.livro, achado.nome };
    } else if (livro_pedido || achado.tipo != Livro_Encontrado::Tipo::Outro) {
        // Reached when --livro names something that is not a book, or when the URL is itself a
        // calendar or a single resource. Neither falls through to another book: the user is shown
        // the account's books instead.
        const QString o_que = achado.tipo == Livro_Encontrado::Tipo::Calendario
            ? QStringLiteral("é um calendário")
            : achado.tipo == Livro_Encontrado::Tipo::Recurso
            ? QStringLiteral("é um recurso só (um cartão, um arquivo)")
            : QStringLiteral("não é um catálogo de endereços");
        return Avisa_Falha(erros,
            QStringLiteral("O endereço %1 %2, não um catálogo de endereços: nada foi guardado.")
                    .arg(Sem_Senha(procurado), o_que)
                + Catalogos_Da_Conta(achado));
    } else if (antiga && !antiga->livro.isEmpty() && antiga->usuario == usuario
        && Mesma_Origem(QUrl(antiga->livro), url)) {
        // Configuring again (a new password) never moves the phone book to another book.
        const Livro_Encontrado configurado = Cliente_Carddav::Descobre_Livro(http, QUrl(antiga->livro));
        // The old book is looked up again with the new login. If it is gone the setup stops, even
        // when the account has just one other book.
        if (configurado.tipo != Livro_Encontrado::Tipo::Livro)
            return Avisa_Falha(erros,
                QStringLiteral(
                    "O catálogo configurado, %1, não está mais no servidor (%2): nada foi guardado. Para "
                    "ligar a agenda a outro, diga qual com --livro URL.")
                        .arg(Sem_Senha(QUrl(antiga->livro)),
                            Para_Terminal(configurado.erro.isEmpty() ? QStringLiteral("não é um catálogo")
                                                                     : configurado.erro))
                    + Catalogos_Da_Conta(achado));
        escolhido.url = QUrl(antiga->livro);
        // The name serves only the final message; if the account's list lacks this URL, the
        // message shows the URL alone.
        for (const Livro_Listado &l : achado.livros)
            if (l.url == escolhido.url)
                escolhido.nome = l.nome;
    } else if (achado.livros.isEmpty()) {
        return Avisa_Falha(erros,
            QStringLiteral("Não foi possível achar o catálogo de endereços em %1: %2. Nada foi guardado.")
                .arg(Sem_Senha(url), Para_Terminal(achado.erro)));
    } else if (achado.livros.size() == 1) {
        escolhido = achado.livros.constFirst();
    } else if (Entrada_E_Terminal()) {
        // The question goes to erros, which leaves saida for the result.
        erros << QStringLiteral("Esta conta tem %1 catálogos de endereços:").arg(achado.livros.size())
              << Lista_Livros(achado.livros) << '\n'
              << QStringLiteral("Qual deles sincronizar com a agenda (1 a %1)? ").arg(achado.livros.size());
        erros.flush();
        const Linha_Lida resposta = Le_Linha_Entrada(64);
        bool numero = false;
        // A blank line, a word, a line too long and the end of the input all leave numero false
        // and are refused below.
        const int escolha = resposta.texto ? resposta.texto->trimmed().toInt(&numero) : 0;
        if (!numero || escolha < 1 || escolha > achado.livros.size())
            return Avisa_Falha(erros, QStringLiteral("Nenhum catálogo foi escolhido: nada foi guardado."));
        // The list shown counts from 1: with three books, answer 3 takes index 2, and 0 or 4 was
        // refused above.
        escolhido = achado.livros[escolha - 1];
    } else {
        return Avisa_Falha(erros,
            QStringLiteral("Esta conta tem %1 catálogos de endereços; diga qual sincronizar com --livro URL "
                           "(nada foi guardado):")
                    .arg(achado.livros.size())
                + Lista_Livros(achado.livros));
    }
    // Asked again because the book's URL may come from the server's list: an https address may
    // lead to a book listed under http, which the first test never saw.
    if (escolhido.url.scheme() == QLatin1String("http") && !E_Esta_Maquina(escolhido.url.host()) && !sem_tls)
        return Avisa_Falha(erros,
            QStringLiteral(
                "O catálogo %1 usa http://, sem criptografia: acrescente --sem-tls se é isso mesmo que "
                "você quer. Nada foi guardado.")
                .arg(Sem_Senha(escolhido.url)));

    // The login checked on the book itself: some servers show their root to anyone.
    Cliente_Carddav dav(http, escolhido.url);
    // The ctag itself is not used here; what matters is that the book answered this login before
    // anything is written.
    if (const std::optional<QString> ctag = dav.Le_Ctag(erro); !ctag)
        return Avisa_Falha(erros,
            QStringLiteral("O catálogo %1 não aceitou o acesso: %2. Nada foi guardado.")
                .arg(Sem_Senha(escolhido.url), Para_Terminal(erro)));

    Configuracao configuracao { escolhido.url.toString(), usuario, pem };
    // The keyring comes first: if it fails, state and configuration are still untouched. If a
    // later step fails this password is deleted again, unless the previous configuration has the
    // same key and so still reads that entry.
    if (const Resultado falha = Grava_Senha(Chave_Senha(configuracao), *senha.texto))
        return Avisa_Falha(erros, Mensagem_Sincronia(*falha) + QStringLiteral(" Nada foi guardado."));
    // A new configuration starts from a slow sync: what the last one saw may be of a book since
    // emptied or replaced, and keeping it would refuse every sync to come.
    if (!Apaga_Estado(erro) || !Grava_Configuracao(configuracao, erro)) {
        // What the user is told is why the configuration failed, whatever the keyring says after.
        if (!antiga || Chave_Senha(*antiga) != Chave_Senha(configuracao))
            (void)Apaga_Senha(Chave_Senha(configuracao));
        return Avisa_Falha(erros, erro);
    }
    // Another user or book gives another key. The old entry goes only once the new configuration
    // is written, since nothing stored names that key any more.
    if (antiga && !antiga->livro.isEmpty() && Chave_Senha(*antiga) != Chave_Senha(configuracao))
        (void)Apaga_Senha(Chave_Senha(*antiga));

    Escreve_Linhas(saida,
        QStringLiteral("Sincronia configurada com o catálogo %1 (usuário %2).")
            .arg(Descreve_Livro(escolhido), Para_Terminal(usuario)));
    return 0;
}

// A store never configured still goes through the steps below, so a leftover state or automatic
// sync is removed too. Repeating the command after a failure half way is fine for the password:
// Apaga_Senha takes a missing item as success.
int Remove_Sincronia(const QString &, QTextStream &saida, QTextStream &erros)
{
    QString erro;
    const std::optional<Configuracao> configuracao = Le_Configuracao(erro);
    Trava trava = Trava::Ocupada;
    if (Resultado falha = Trava_Dados(trava))
        return Avisa_Falha(erros, Mensagem_Terminal(*falha));
    if (trava == Trava::Ocupada)
        return Avisa_Falha(erros,
            Mensagem_Agenda_Aberta() + QStringLiteral(" Feche a agenda e tente de novo: nada foi mudado."));

    // The password first: a keyring that cannot be asked leaves everything as it was, to be
    // tried again, rather than a password nobody would ever remove.
    if (configuracao && !configuracao->livro.isEmpty())
        if (const Resultado falha = Apaga_Senha(Chave_Senha(*configuracao)))
            return Avisa_Falha(erros, Mensagem_Sincronia(*falha) + QStringLiteral(" Nada foi removido."));
    bool automatica = false;
    // Stopped before the files go, so that no automatic run is left behind with its configuration
    // gone.
    if (!Desativa_Sincronia_Automatica(automatica, erro))
        return Avisa_Falha(erros, erro);
    // The configuration is erased last, and not at all if the state could not be: it holds the
    // book and user that a new attempt needs.
    if (!Apaga_Estado(erro) || !Apaga_Configuracao(erro))
        return Avisa_Falha(erros, erro);
    if (!configuracao || configuracao->livro.isEmpty())
        Escreve_Linhas(saida, QStringLiteral("A sincronia não estava configurada; nada ficou dela."));
    else
        Escreve_Linhas(saida,
            QStringLiteral("A sincronia com %1 foi removida: a configuração, o estado e a senha no chaveiro. "
                           "Os contatos da agenda e os do servidor ficam como estão.")
                .arg(Sem_Senha(QUrl(configuracao->livro))));
    return 0;
}
