#include "sincronia.h"

#include "agenda_local.h"
#include "carddav.h"
#include "cartao.h"
#include "chaveiro.h"
#include "estado.h"
#include "historico.h"
#include "historico_linha.h"
#include "reconciliacao.h"
#include "rodada.h"
#include "terminal.h"
#include "trava.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QSslCertificate>
#include <QTextStream>
#include <QUuid>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace
{

constexpr int Rodadas_Maximas = 3;
constexpr int Tamanho_Maximo_Senha = 4096;

// A server's text (an href, a reason, a name) is escaped where it enters a message; this is the
// net under it, for what comes from the store's own messages, whose lines stay lines.
QString Linhas_Para_Terminal(QString texto)
{
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList linhas = texto.split(u'\n');
    for (QString &linha : linhas)
        linha = Para_Terminal(linha);
    return linhas.join(u'\n');
}

int Avisa_Falha(QTextStream &erros, const QString &mensagem)
{
    Escreve_Mensagem(erros, Linhas_Para_Terminal(mensagem));
    return 1;
}

// One line of standard input; from a terminal, without echo.
std::optional<QString> Le_Senha_Entrada(QTextStream &erros)
{
#ifdef Q_OS_UNIX
    const bool terminal = ::isatty(STDIN_FILENO);
    termios antes {};
    if (terminal) {
        // Echo goes off before the prompt is shown, and nothing typed is thrown away: a
        // password typed right after the prompt (or pasted ahead of it) is read, not flushed.
        ::tcgetattr(STDIN_FILENO, &antes);
        termios sem_eco = antes;
        sem_eco.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &sem_eco);
        erros << "Senha: ";
        erros.flush();
    }
#endif
    QByteArray linha;
    bool fim = true;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        fim = false;
        if (c == '\n')
            break;
        if (linha.size() < Tamanho_Maximo_Senha)
            linha.append(char(c));
    }
#ifdef Q_OS_UNIX
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &antes);
        erros << '\n';
        erros.flush();
    }
#endif
    if (linha.endsWith('\r'))
        linha.chop(1);
    if (fim && linha.isEmpty())
        return std::nullopt;
    return QString::fromUtf8(linha);
}

QString Sem_Senha(const QUrl &url)
{
    return Para_Terminal(url.toString(QUrl::RemoveUserInfo));
}

// What a failed round had already written on the server, which the next sync takes up.
QString Ja_Feito(qsizetype feitos, qsizetype envios)
{
    if (feitos == 0)
        return {};
    return QStringLiteral(" (no servidor, %1 de %2 mudanças já foram feitas)").arg(feitos).arg(envios);
}

QString Mensagem_Tls(const QString &erro)
{
    return QStringLiteral("A conexão segura com o servidor falhou: %1. Para um servidor com certificado "
                          "próprio, configure de novo com --certificado ARQUIVO.")
        .arg(Para_Terminal(erro));
}

// A report line: our words, and the names in it shortened and escaped as the import's are.
QString Formata_Nota(const Nota &nota)
{
    QString linha;
    const QString &modelo = nota.modelo;
    for (qsizetype i = 0; i < modelo.size(); ++i) {
        if (modelo[i] == u'%' && i + 1 < modelo.size() && modelo[i + 1].isDigit()) {
            const int n = modelo[i + 1].digitValue();
            linha += Resume_Para_Terminal(nota.nomes.value(n - 1));
            ++i;
        } else {
            linha += modelo[i];
        }
    }
    return linha;
}

QString Toma_Agenda_Texto()
{
    bool ocupada = false;
    if (const Resultado falha = Toma_Agenda(ocupada))
        return Mensagem_Terminal(*falha);
    if (ocupada)
        return Mensagem_Agenda_Aberta() + QStringLiteral(" Feche a agenda e tente de novo: nada foi mudado.");
    return {};
}

// A failed round in the user's words.
QString Descreve_Fim(const Fim_Rodada &fim)
{
    using M = Fim_Rodada::Motivo;
    const QString detalhe = Para_Terminal(fim.detalhe);
    switch (fim.motivo) {
    case M::Pagina_Sem_Chaves:
        return QStringLiteral("O arquivo %1 não tem nenhuma das entradas da página (está vazio ou "
                              "não é uma página): nada foi mudado. Restaure o arquivo, ou grave a "
                              "página pelo Varnelo se os contatos dela foram mesmo apagados.")
            .arg(detalhe);
    case M::Mudancas:
        return QStringLiteral("Não foi possível ler as mudanças do servidor: %1. Nada foi mudado.")
            .arg(detalhe);
    case M::Ctag:
        return QStringLiteral("Não foi possível ler o catálogo: %1. Nada foi mudado.").arg(detalhe);
    case M::Listagem:
        return QStringLiteral("Não foi possível listar o catálogo: %1. Nada foi mudado.").arg(detalhe);
    case M::Servidor_Vazio:
        return QStringLiteral(
            "O servidor não lista nenhum cartão, mas a última sincronia deixou %1 lá: nada foi "
            "apagado aqui. Se o catálogo foi mesmo esvaziado, apague os contatos na agenda ou "
            "configure a sincronia de novo.")
            .arg(fim.registros);
    case M::Cartoes:
        return QStringLiteral("Não foi possível ler os cartões: %1. Nada foi mudado.").arg(detalhe);
    case M::Nada_Entregue:
        return QStringLiteral("O servidor não entregou nenhum cartão: nada foi apagado aqui.");
    case M::Escrita: {
        QString texto = QStringLiteral(
            "A sincronia parou: %1. Nada foi mudado na agenda%2; a próxima sincronia continua daqui.")
                            .arg(detalhe, Ja_Feito(fim.feitos, fim.envios));
        if (fim.falha)
            texto += u'\n' + Mensagem_Terminal(*fim.falha);
        return texto;
    }
    case M::Arquivo:
        return fim.falha ? Mensagem_Terminal(*fim.falha) : QString();
    case M::Nenhum:
        break;
    }
    return {};
}

} // namespace

int Configura_Sincronia(const QStringList &valores, QTextStream &saida, QTextStream &erros)
{
    const QUrl url = QUrl::fromUserInput(valores.value(0));
    const QString usuario = valores.value(1);
    const QString arquivo_certificado = valores.value(2);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty())
        return Avisa_Falha(erros,
            QStringLiteral("O endereço %1 não é uma URL http ou https.")
                .arg(Para_Terminal(valores.value(0))));
    if (!url.userInfo().isEmpty())
        return Avisa_Falha(erros, QStringLiteral("Dê o usuário à parte, não dentro da URL."));
    if (usuario.isEmpty())
        return Avisa_Falha(erros, QStringLiteral("Falta o usuário."));

    QList<QSslCertificate> certificados;
    QByteArray pem;
    if (!arquivo_certificado.isEmpty()) {
        QFile arquivo(arquivo_certificado);
        if (!arquivo.open(QIODevice::ReadOnly))
            return Avisa_Falha(erros,
                QStringLiteral("Não foi possível ler o certificado %1: %2")
                    .arg(Para_Terminal(arquivo_certificado), Texto_Erro(errno)));
        const QByteArray bytes = arquivo.read(1 << 20);
        certificados = QSslCertificate::fromData(bytes, QSsl::Pem);
        if (certificados.isEmpty())
            certificados = QSslCertificate::fromData(bytes, QSsl::Der);
        if (certificados.isEmpty())
            return Avisa_Falha(erros,
                QStringLiteral("O arquivo %1 não tem um certificado (PEM ou DER).")
                    .arg(Para_Terminal(arquivo_certificado)));
        for (const QSslCertificate &c : certificados)
            pem += c.toPem();
    }

    const std::optional<QString> senha = Le_Senha_Entrada(erros);
    if (!senha)
        return Avisa_Falha(
            erros, QStringLiteral("Nenhuma senha foi lida da entrada padrão: nada foi guardado."));

    QString erro = Toma_Agenda_Texto();
    if (!erro.isEmpty())
        return Avisa_Falha(erros, erro);

    Cliente_Http http(usuario, *senha, certificados);
    const Livro_Encontrado achado = Cliente_Carddav::Descobre_Livro(http, url);
    if (achado.senha_recusada)
        return Avisa_Falha(
            erros, QStringLiteral("O servidor recusou o usuário ou a senha: nada foi guardado."));
    if (achado.tls)
        return Avisa_Falha(erros, Mensagem_Tls(achado.erro) + QStringLiteral(" Nada foi guardado."));
    if (achado.livro.isEmpty())
        return Avisa_Falha(erros,
            QStringLiteral("Não foi possível achar o catálogo de endereços em %1: %2. Nada foi guardado.")
                .arg(Sem_Senha(url), Para_Terminal(achado.erro)));
    // The login checked on the book itself: some servers show their root to anyone.
    Cliente_Carddav dav(http, achado.livro);
    if (const std::optional<QString> ctag = dav.Le_Ctag(erro); !ctag)
        return Avisa_Falha(erros,
            QStringLiteral("O catálogo %1 não aceitou o acesso: %2. Nada foi guardado.")
                .arg(Sem_Senha(achado.livro), Para_Terminal(erro)));

    const std::optional<Configuracao> antiga = Le_Configuracao(erro);
    Configuracao configuracao { achado.livro.toString(), usuario, pem };
    if (!Grava_Senha(Chave_Senha(configuracao), *senha, erro))
        return Avisa_Falha(erros, erro + QStringLiteral(" Nada foi guardado."));
    // A new configuration starts from a slow sync: what the last one saw may be of a book since
    // emptied or replaced, and keeping it would refuse every sync to come.
    if (!Apaga_Estado(erro) || !Grava_Configuracao(configuracao, erro)) {
        if (!antiga || Chave_Senha(*antiga) != Chave_Senha(configuracao))
            Apaga_Senha(Chave_Senha(configuracao));
        return Avisa_Falha(erros, erro);
    }
    if (antiga && !antiga->livro.isEmpty() && Chave_Senha(*antiga) != Chave_Senha(configuracao))
        Apaga_Senha(Chave_Senha(*antiga));

    QString texto = QStringLiteral("Sincronia configurada com o catálogo %1 (usuário %2).")
                        .arg(Para_Terminal(configuracao.livro), Para_Terminal(usuario));
    if (!achado.outros.isEmpty()) {
        texto += u'\n' + QStringLiteral("Outros catálogos neste servidor (não usados):");
        for (const QUrl &outro : achado.outros)
            texto += QStringLiteral("\n  ") + Sem_Senha(outro);
    }
    Escreve_Linhas(saida, texto);
    return 0;
}

int Sincroniza(const QString &, QTextStream &saida, QTextStream &erros)
{
    QString erro;
    const std::optional<Configuracao> configuracao = Le_Configuracao(erro);
    if (!configuracao)
        return Avisa_Falha(erros, erro);
    if (configuracao->livro.isEmpty())
        return Avisa_Falha(erros,
            QStringLiteral("A sincronia não está configurada: use --configurar-sincronia URL USUARIO."));
    const std::optional<QString> senha = Le_Senha(Chave_Senha(*configuracao), erro);
    if (!senha)
        return Avisa_Falha(erros, erro);
    erro = Toma_Agenda_Texto();
    if (!erro.isEmpty())
        return Avisa_Falha(erros, erro);
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
    const Escopo_Origem origem(Origem::Sincronia);
    QString aviso;
    Estado estado;
    if (const Resultado falha = Le_Estado(configuracao->livro, estado, aviso))
        return Avisa_Falha(erros, Mensagem_Terminal(*falha));

    // Only a certificate to trust brings in the TLS library before a request needs it.
    Cliente_Http http(configuracao->usuario, *senha,
        configuracao->certificado.isEmpty()
            ? QList<QSslCertificate>()
            : QSslCertificate::fromData(configuracao->certificado, QSsl::Pem));
    Cliente_Carddav dav(http, QUrl(configuracao->livro));
    Lado_Armazenamento local;
    Relatorio relatorio;
    if (!aviso.isEmpty())
        relatorio.Anota({ Nota::Tipo::Aviso, {}, aviso, {} });
    Fim_Rodada fim;
    fim.tipo = Fim_Rodada::Tipo::De_Novo;
    for (int rodada = 0; rodada < Rodadas_Maximas && fim.tipo == Fim_Rodada::Tipo::De_Novo; ++rodada)
        fim = Faz_Rodada(
            dav, local, estado, relatorio, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
    int status = 0;
    if (fim.tipo == Fim_Rodada::Tipo::Falhou)
        status = Avisa_Falha(erros, Descreve_Fim(fim));

    // Each line names what a server sent: one line each, whatever the name holds.
    for (const Nota &nota : relatorio.notas)
        saida << Formata_Nota(nota) << '\n';
    if (fim.tipo == Fim_Rodada::Tipo::De_Novo)
        saida << QStringLiteral("O servidor mudou cartões durante a sincronia: sincronize de novo.") << '\n';
    const QString resumo = QStringLiteral(
        "%1 recebidos, %2 enviados, %3 apagados aqui, %4 apagados no servidor, %5 conflitos, "
        "%6 não colocados")
                               .arg(relatorio.recebidos)
                               .arg(relatorio.enviados)
                               .arg(relatorio.apagados_aqui)
                               .arg(relatorio.apagados_no_servidor)
                               .arg(relatorio.Conta(Nota::Tipo::Conflito))
                               .arg(relatorio.Conta(Nota::Tipo::Nao_Colocado));
    // A failure's message stands alone; only rounds that were applied before it are told.
    if (status == 0)
        saida << resumo << '\n';
    else if (relatorio.rodadas_aplicadas > 0)
        saida << QStringLiteral("Antes da falha, a sincronia já tinha aplicado: %1.").arg(resumo) << '\n';
    if (const QString desfazer = Linha_Para_Desfazer(inicio); !desfazer.isEmpty())
        saida << desfazer << '\n';
    saida.flush();
    return status;
}
