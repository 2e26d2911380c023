#include "sincronia.h"

#include "agenda_local.h"
#include "carddav.h"
#include "cartao.h"
#include "chaveiro.h"
#include "estado.h"
#include "historico.h"
#include "historico_linha.h"
#include "reconciliacao.h"
#include "terminal.h"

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

struct Totais {
    int recebidos = 0, enviados = 0, apagados_aqui = 0, apagados_no_servidor = 0, conflitos = 0,
        nao_colocados = 0, rodadas_aplicadas = 0;
    QStringList relato;
    void Soma(const Plano &p)
    {
        ++rodadas_aplicadas;
        recebidos += p.recebidos;
        enviados += p.enviados;
        apagados_aqui += p.apagados_aqui;
        apagados_no_servidor += p.apagados_no_servidor;
        conflitos += p.conflitos;
        nao_colocados += p.nao_colocados;
        relato += p.relato;
    }
};

Cartao_Visto Visto(const Cartao_Remoto &remoto)
{
    Cartao_Visto visto;
    visto.etag = remoto.etag;
    visto.lido = true;
    visto.texto = remoto.texto;
    const Dados_Cartao dados = Le_Cartao(remoto.texto);
    visto.uid = dados.uid;
    visto.nome = Apara(dados.nome);
    visto.telefone = Apara(dados.telefone);
    return visto;
}

bool Etag_Forte(const QByteArray &etag)
{
    return !etag.isEmpty() && !etag.startsWith("W/");
}

// One round: read both sides, plan, write the server, the pages, then the state.
// Returns 0, 1 (failure, message written), or -1 when a 412 asks for another round.
int Faz_Rodada(Cliente_Carddav &dav, Estado &estado, Totais &totais, QTextStream &erros)
{
    QString erro;
    Agenda agenda;
    if (!Le_Agenda(agenda, erro))
        return Avisa_Falha(erros, erro);
    for (const Registro &r : estado.registros)
        if (agenda[r.vaga].Vazia())
            if (const std::optional<QString> pagina = Pagina_Sem_Chaves(r.vaga))
                return Avisa_Falha(erros,
                    QStringLiteral("O arquivo %1 não tem nenhuma das entradas da página (está vazio ou "
                                   "não é uma página): nada foi mudado. Restaure o arquivo, ou grave a "
                                   "página pelo Varnelo se os contatos dela foram mesmo apagados.")
                        .arg(Para_Terminal(*pagina)));
    const Estado lido = estado;

    Visao visao;
    QString token_novo;
    QString ctag_novo;
    Mudancas mudancas = dav.Le_Mudancas(estado.token);
    bool completa = estado.token.isEmpty();
    if (mudancas.token_invalido && !estado.token.isEmpty()) {
        mudancas = dav.Le_Mudancas(QString());
        completa = true;
    }
    if (mudancas.ok) {
        token_novo = mudancas.token;
        if (!completa) {
            for (const Registro &r : estado.registros)
                visao.insert(r.href, { r.etag, false, {}, {}, {}, {} });
            // Cards with no place last time are tried again.
            for (auto i = estado.fora.cbegin(); i != estado.fora.cend(); ++i)
                visao.insert(i.key(), { *i, false, {}, {}, {}, {} });
        }
        for (const QString &href : mudancas.removidos)
            visao.remove(href);
        for (auto i = mudancas.alterados.cbegin(); i != mudancas.alterados.cend(); ++i)
            visao.insert(i.key(), { i->etag, false, {}, {}, {}, {} });
    } else if (mudancas.sem_sync_collection) {
        const std::optional<QString> ctag = dav.Le_Ctag(erro);
        if (!ctag)
            return Avisa_Falha(erros,
                QStringLiteral("Não foi possível ler o catálogo: %1. Nada foi mudado.")
                    .arg(Para_Terminal(erro)));
        ctag_novo = *ctag;
        if (!ctag->isEmpty() && *ctag == estado.ctag && !estado.registros.isEmpty()) {
            for (const Registro &r : estado.registros)
                visao.insert(r.href, { r.etag, false, {}, {}, {}, {} });
            for (auto i = estado.fora.cbegin(); i != estado.fora.cend(); ++i)
                visao.insert(i.key(), { *i, false, {}, {}, {}, {} });
        } else {
            const std::optional<Cartoes_Remotos> lista = dav.Lista_Etags(erro);
            if (!lista)
                return Avisa_Falha(erros,
                    QStringLiteral("Não foi possível listar o catálogo: %1. Nada foi mudado.")
                        .arg(Para_Terminal(erro)));
            for (auto i = lista->cbegin(); i != lista->cend(); ++i)
                visao.insert(i.key(), { i->etag, false, {}, {}, {}, {} });
        }
    } else {
        return Avisa_Falha(erros,
            QStringLiteral("Não foi possível ler as mudanças do servidor: %1. Nada foi mudado.")
                .arg(Para_Terminal(mudancas.erro)));
    }
    // An empty listing is believed only when it would delete nothing here.
    const auto algo_a_apagar = [&] {
        for (const Registro &r : estado.registros)
            if (!agenda[r.vaga].Vazia())
                return true;
        return false;
    };
    if (visao.isEmpty() && algo_a_apagar())
        return Avisa_Falha(erros,
            QStringLiteral(
                "O servidor não lista nenhum cartão, mas a última sincronia deixou %1 lá: nada foi "
                "apagado aqui. Se o catálogo foi mesmo esvaziado, apague os contatos na agenda ou "
                "configure a sincronia de novo.")
                .arg(estado.registros.size()));

    const QStringList ler = Cartoes_A_Ler(estado.registros, agenda, visao);
    if (!ler.isEmpty()) {
        Cartoes_Remotos lidos;
        if (!dav.Busca_Cartoes(ler, lidos, erro))
            return Avisa_Falha(erros,
                QStringLiteral("Não foi possível ler os cartões: %1. Nada foi mudado.")
                    .arg(Para_Terminal(erro)));
        for (const QString &href : ler) {
            const auto lido = lidos.constFind(href);
            if (lido == lidos.cend())
                visao.remove(href); // gone since it was listed
            else
                visao.insert(href, Visto(*lido));
        }
    }
    if (visao.isEmpty() && algo_a_apagar())
        return Avisa_Falha(
            erros, QStringLiteral("O servidor não entregou nenhum cartão: nada foi apagado aqui."));

    const Plano plano = Reconcilia(
        estado.registros, agenda, visao, [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });

    QMap<QString, QString> etags;
    QStringList reler;
    QSet<QString> recusados; // 412: changed there since it was read
    QSet<QString> rejeitados; // refused by the server for what the card is
    QSet<QString> feitos;
    QString falha_rede;
    for (const Envio &envio : plano.envios) {
        Resposta_Http resposta;
        if (envio.tipo == Envio::Tipo::Apaga) {
            resposta = dav.Apaga_Cartao(envio.href, envio.etag);
            if (resposta.status == 404)
                resposta.status = 200;
        } else if (envio.tipo == Envio::Tipo::Novo) {
            resposta = dav.Grava_Cartao(envio.href, Cria_Cartao(envio.uid, envio.nome, envio.telefone), {});
        } else {
            resposta = dav.Grava_Cartao(
                envio.href, Remenda_Cartao(envio.base, envio.nome, envio.telefone), envio.etag);
        }
        if (resposta.Ok()) {
            feitos.insert(envio.href);
            if (envio.tipo != Envio::Tipo::Apaga) {
                // Radicale rewrites a card and still answers a strong ETag; a weak or missing one is read
                // again.
                if (Etag_Forte(resposta.etag))
                    etags.insert(envio.href, QString::fromUtf8(resposta.etag));
                else
                    reler << envio.href;
            }
        } else if (resposta.status == 412) {
            recusados.insert(envio.href);
        } else if (resposta.status >= 400 && resposta.status < 500 && resposta.status != 401) {
            // The server refuses this one card (a UID it has elsewhere, a card too big): the others go on.
            rejeitados.insert(envio.href);
            totais.relato << QStringLiteral(
                "%1: o servidor recusou o cartão (%2); tentado de novo na próxima sincronia")
                                 .arg(envio.nome.isEmpty() ? envio.href : envio.nome)
                                 .arg(resposta.status);
        } else {
            falha_rede = Descreve_Falha(resposta);
            break;
        }
    }
    if (!reler.isEmpty() && falha_rede.isEmpty()) {
        Cartoes_Remotos lidos;
        if (dav.Busca_Cartoes(reler, lidos, erro)) {
            for (auto i = lidos.cbegin(); i != lidos.cend(); ++i)
                etags.insert(i.key(), i->etag);
        }
    }

    QMap<QString, Registro> antigos;
    for (const Registro &r : estado.registros)
        antigos.insert(r.href, r);
    QMap<QString, Envio::Tipo> tipos;
    for (const Envio &envio : plano.envios)
        tipos.insert(envio.href, envio.tipo);

    if (!falha_rede.isEmpty()) {
        // Nothing is written here; the state learns only what was done there and needs no page.
        QMap<QString, Registro> parciais = antigos;
        for (const Registro &r : plano.registros)
            if (feitos.contains(r.href) && agenda[r.vaga] == Valores { r.nome, r.telefone }) {
                Registro feito = r;
                feito.etag = etags.value(r.href);
                parciais.insert(r.href, feito);
            }
        for (const Envio &envio : plano.envios)
            if (envio.tipo == Envio::Tipo::Apaga && feitos.contains(envio.href))
                parciais.remove(envio.href);
        estado.registros = parciais.values();
        // What was done there is said even when the state could not learn it.
        const bool estado_gravado = Grava_Estado(estado, erro);
        return Avisa_Falha(erros,
            QStringLiteral(
                "A sincronia parou: %1. Nada foi mudado na agenda%2; a próxima sincronia continua daqui.")
                    .arg(Para_Terminal(falha_rede), Ja_Feito(feitos.size(), plano.envios.size()))
                + (estado_gravado ? QString() : u'\n' + erro));
    }

    QList<Registro> finais;
    QSet<QString> ja;
    const QSet<QString> nao_feitos = recusados + rejeitados;
    for (const Registro &r : plano.registros) {
        if (nao_feitos.contains(r.href)) {
            if (antigos.contains(r.href) && !ja.contains(r.href))
                finais.append(antigos.value(r.href));
            ja.insert(r.href);
            continue;
        }
        Registro final = r;
        if (tipos.contains(r.href) && feitos.contains(r.href))
            final.etag = etags.value(r.href);
        finais.append(final);
        ja.insert(r.href);
    }
    for (const QString &href : nao_feitos)
        if (!ja.contains(href) && antigos.contains(href))
            finais.append(antigos.value(href));

    if (!Grava_Agenda(agenda, plano.agenda, erro))
        return Avisa_Falha(erros, erro);
    estado.registros = finais;
    estado.fora = plano.fora;
    if (recusados.isEmpty()) {
        if (!token_novo.isEmpty())
            estado.token = token_novo;
        // The ctag was read before our own writes, which change it: kept only when there were none.
        estado.ctag = plano.envios.isEmpty() ? ctag_novo : QString();
    }
    // A sync that found nothing to do leaves the file as it was.
    if (estado != lido && !Grava_Estado(estado, erro))
        return Avisa_Falha(erros, erro);
    totais.Soma(plano);
    return recusados.isEmpty() ? 0 : -1;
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

    QString erro;
    if (!Toma_Agenda(erro))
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
    if (!Toma_Agenda(erro))
        return Avisa_Falha(erros, erro);
    const qint64 inicio = QDateTime::currentMSecsSinceEpoch();
    const Escopo_Origem origem(Origem::Sincronia);
    QString aviso;
    std::optional<Estado> estado = Le_Estado(configuracao->livro, aviso, erro);
    if (!estado)
        return Avisa_Falha(erros, erro);

    // Only a certificate to trust brings in the TLS library before a request needs it.
    Cliente_Http http(configuracao->usuario, *senha,
        configuracao->certificado.isEmpty()
            ? QList<QSslCertificate>()
            : QSslCertificate::fromData(configuracao->certificado, QSsl::Pem));
    Cliente_Carddav dav(http, QUrl(configuracao->livro));
    Totais totais;
    if (!aviso.isEmpty())
        totais.relato << aviso;
    int status = -1;
    for (int rodada = 0; rodada < Rodadas_Maximas && status == -1; ++rodada)
        status = Faz_Rodada(dav, *estado, totais, erros);

    // Each line names what a server sent: one line each, whatever the name holds.
    for (const QString &linha : totais.relato)
        saida << Para_Terminal(linha) << '\n';
    if (status == -1) {
        saida << QStringLiteral("O servidor mudou cartões durante a sincronia: sincronize de novo.") << '\n';
        status = 0;
    }
    const QString resumo = QStringLiteral(
        "%1 recebidos, %2 enviados, %3 apagados aqui, %4 apagados no servidor, %5 conflitos, "
        "%6 não colocados")
                               .arg(totais.recebidos)
                               .arg(totais.enviados)
                               .arg(totais.apagados_aqui)
                               .arg(totais.apagados_no_servidor)
                               .arg(totais.conflitos)
                               .arg(totais.nao_colocados);
    // A failure's message stands alone; only rounds that were applied before it are told.
    if (status == 0)
        saida << resumo << '\n';
    else if (totais.rodadas_aplicadas > 0)
        saida << QStringLiteral("Antes da falha, a sincronia já tinha aplicado: %1.").arg(resumo) << '\n';
    if (const QString desfazer = Linha_Para_Desfazer(inicio); !desfazer.isEmpty())
        saida << desfazer << '\n';
    saida.flush();
    return status;
}
