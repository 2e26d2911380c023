#include "sincronia.h"

#include "agenda_local.h"
#include "carddav.h"
#include "cartao.h"
#include "chaveiro.h"
#include "estado.h"
#include "mensagens.h"
#include "reconciliacao.h"
#include "terminal.h"
#include "trava.h"

#include <QSet>
#include <QSslCertificate>
#include <QTextStream>
#include <QUuid>

namespace
{

constexpr int Rodadas_Maximas = 3;

// What a failed round had already written on the server, which the next sync takes up.
QString Ja_Feito(qsizetype feitos, qsizetype envios)
{
    if (feitos == 0)
        return {};
    return QStringLiteral(" (no servidor, %1 de %2 mudanças já foram feitas)").arg(feitos).arg(envios);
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

int Sincroniza(const QString &, QTextStream &saida, QTextStream &erros)
{
    QString erro;
    const std::optional<Configuracao> configuracao = Le_Configuracao(erro);
    if (!configuracao)
        return Avisa_Falha(erros, erro);
    if (configuracao->livro.isEmpty())
        return Avisa_Falha(erros,
            QStringLiteral("A sincronia não está configurada: use --configurar-sincronia URL USUARIO."));
    bool ausente = false;
    std::optional<QString> senha = Le_Senha(Chave_Senha(*configuracao), erro, &ausente);
    // A configuration of an earlier version keeps its password under its old key; it moves to
    // this store's own key, and the old item stays for any other store that still reads it.
    if (!senha && ausente)
        if (QString sem_erro; (senha = Le_Senha(Chave_Senha_Sem_Agenda(*configuracao), sem_erro)))
            Grava_Senha(Chave_Senha(*configuracao), *senha, sem_erro);
    if (!senha)
        return Avisa_Falha(erros, erro);
    if (!Toma_Agenda(erro))
        return Avisa_Falha(erros, erro);
    Marca_Sincronia();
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
    saida.flush();
    return status;
}
