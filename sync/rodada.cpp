#include "rodada.h"

#include "agenda_local.h"
#include "carddav.h"
#include "cartao.h"

#include <QMap>
#include <algorithm>

namespace
{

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
    visto.grupo = dados.grupo;
    visto.retirados = dados.retirados;
    visto.nome_lido = dados.nome_lido;
    visto.telefone_lido = dados.telefone_lido;
    return visto;
}

Cartao_Visto Listado(const QString &etag)
{
    Cartao_Visto visto;
    visto.etag = etag;
    return visto;
}

bool Etag_Forte(const QByteArray &etag)
{
    return !etag.isEmpty() && !etag.startsWith("W/");
}

// What became of one write on the server.
enum class Desfecho { Feito, Mudou_La, Recusado, Sem_Resposta };

// Puts `registro` in the records, replacing whatever held its href or its slot.
void Instala(QList<Registro> &registros, const Registro &registro)
{
    registros.removeIf([&](const Registro &r) { return r.href == registro.href || r.vaga == registro.vaga; });
    registros.append(registro);
}

class Rodada
{
public:
    Rodada(Livro &livro, Lado_Local &local, Estado &estado, Relatorio &relatorio,
        const std::function<QString()> &novo_uid)
        : livro(livro)
        , local(local)
        , estado(estado)
        , relatorio(relatorio)
        , novo_uid(novo_uid)
    {
    }

    Fim_Rodada Faz()
    {
        if (Resultado falha = local.Le_Agenda(disco))
            return De_Arquivo(*falha);
        // What a round cut short between its state and its pages meant to write.
        agenda = disco;
        for (const Pendente &p : estado.pendentes)
            if (Mesmos_Valores(p.antes, disco[p.vaga]))
                agenda[p.vaga] = p.depois;
        Resolve_Resumos(estado, agenda);
        for (const Registro &r : estado.registros)
            if (agenda[r.vaga].Vazia())
                if (const std::optional<QString> pagina = local.Pagina_Sem_Chaves(r.vaga))
                    return Falhou(Fim_Rodada::Motivo::Pagina_Sem_Chaves, *pagina);
        if (std::optional<Fim_Rodada> fim = Le_Servidor())
            return *fim;
        plano = Reconcilia(estado.registros, agenda, visao, novo_uid);
        return Aplica();
    }

private:
    Fim_Rodada Falhou(Fim_Rodada::Motivo motivo, const QString &detalhe = {})
    {
        Fim_Rodada fim;
        fim.tipo = Fim_Rodada::Tipo::Falhou;
        fim.motivo = motivo;
        fim.detalhe = detalhe;
        return fim;
    }

    Fim_Rodada De_Arquivo(const Falha &falha)
    {
        Fim_Rodada fim = Falhou(Fim_Rodada::Motivo::Arquivo);
        fim.falha = falha;
        return fim;
    }

    void Ve_Registros()
    {
        for (const Registro &r : estado.registros)
            visao.insert(r.href, Listado(r.etag));
        // Cards with no place last time are tried again.
        for (auto i = estado.fora.cbegin(); i != estado.fora.cend(); ++i)
            visao.insert(i.key(), Listado(*i));
    }

    // The server as it is now, in `visao`; a failure ends the round before anything is written.
    std::optional<Fim_Rodada> Le_Servidor()
    {
        Mudancas mudancas = livro.Le_Mudancas(estado.token);
        bool completa = estado.token.isEmpty();
        // An expired token, or one the server does not take as its own (a server rebuilt at the
        // same URL answers a token ahead of its counter with no change and a token of its own):
        // a full listing, compared with the state.
        const bool estranho = mudancas.ok && !completa && mudancas.alterados.isEmpty()
            && mudancas.removidos.isEmpty() && mudancas.token != estado.token;
        if ((mudancas.token_invalido || estranho) && !completa) {
            mudancas = livro.Le_Mudancas(QString());
            completa = true;
        }
        if (mudancas.ok) {
            token_lido = mudancas.token;
            if (!completa)
                Ve_Registros();
            for (const QString &href : mudancas.removidos)
                visao.remove(href);
            for (auto i = mudancas.alterados.cbegin(); i != mudancas.alterados.cend(); ++i)
                visao.insert(i.key(), Listado(i->etag));
        } else if (mudancas.sem_sync_collection) {
            QString erro;
            const std::optional<QString> ctag = livro.Le_Ctag(erro);
            if (!ctag)
                return Falhou(Fim_Rodada::Motivo::Ctag, erro);
            ctag_lido = *ctag;
            if (!ctag->isEmpty() && *ctag == estado.ctag && !estado.registros.isEmpty()) {
                Ve_Registros();
            } else {
                const std::optional<Cartoes_Remotos> lista = livro.Lista_Etags(erro);
                if (!lista)
                    return Falhou(Fim_Rodada::Motivo::Listagem, erro);
                for (auto i = lista->cbegin(); i != lista->cend(); ++i)
                    visao.insert(i.key(), Listado(i->etag));
            }
        } else {
            return Falhou(Fim_Rodada::Motivo::Mudancas, mudancas.erro);
        }
        // An empty listing is believed only when it would delete nothing here.
        const auto algo_a_apagar = [&] {
            for (const Registro &r : estado.registros)
                if (!agenda[r.vaga].Vazia())
                    return true;
            return false;
        };
        if (visao.isEmpty() && algo_a_apagar()) {
            Fim_Rodada fim = Falhou(Fim_Rodada::Motivo::Servidor_Vazio);
            fim.registros = estado.registros.size();
            return fim;
        }
        const QStringList ler = Cartoes_A_Ler(estado.registros, agenda, visao);
        if (!ler.isEmpty()) {
            const Cartoes_Buscados busca = livro.Busca_Cartoes(ler);
            if (!busca.ok)
                return Falhou(Fim_Rodada::Motivo::Cartoes, busca.erro);
            for (const QString &href : ler) {
                if (const auto lido = busca.cartoes.constFind(href); lido != busca.cartoes.cend())
                    visao.insert(href, Visto(*lido));
                else if (const auto falho = busca.falhos.constFind(href); falho != busca.falhos.cend())
                    visao[href].falha = *falho;
                else
                    visao.remove(href); // gone since it was listed
            }
        }
        if (visao.isEmpty() && algo_a_apagar())
            return Falhou(Fim_Rodada::Motivo::Nada_Entregue);
        return std::nullopt;
    }

    Desfecho Escreve(const Envio &envio, QString &etag, int &status, QString &motivo)
    {
        Resposta_Http resposta;
        if (envio.tipo == Envio::Tipo::Apaga) {
            resposta = livro.Apaga_Cartao(envio.href, envio.etag);
            if (resposta.status == 404)
                resposta.status = 200; // gone already: what was asked for
        } else {
            const QByteArray texto = envio.tipo == Envio::Tipo::Novo
                ? Cria_Cartao(envio.uid, envio.nome, envio.telefone)
                : Remenda_Cartao(envio.base, envio.nome, envio.telefone);
            // What we upload passes the bounds of what we accept back.
            if (const std::optional<QString> fora = Motivo_Fora_Dos_Limites(texto)) {
                motivo = *fora;
                return Desfecho::Recusado;
            }
            resposta = livro.Grava_Cartao(
                envio.href, texto, envio.tipo == Envio::Tipo::Novo ? QString() : envio.etag);
        }
        status = resposta.status;
        if (resposta.Ok()) {
            // Radicale rewrites a card and still answers a strong ETag; a weak or missing one is
            // read again.
            if (Etag_Forte(resposta.etag))
                etag = QString::fromUtf8(resposta.etag);
            return Desfecho::Feito;
        }
        if (resposta.status == 412)
            return Desfecho::Mudou_La;
        // The server refuses this one card (a UID it has elsewhere, a card too big): the others go on.
        if (resposta.status >= 400 && resposta.status < 500 && resposta.status != 401)
            return Desfecho::Recusado;
        erro_escrita = Descreve_Falha(resposta);
        return Desfecho::Sem_Resposta;
    }

    Fim_Rodada Aplica()
    {
        // The state as the writes leave it, record by record, over the last one: what a round
        // that stops here records, since its pages are not written.
        QList<Registro> parciais = estado.registros;
        QMap<QString, QString> etags; // href -> ETag of each write done, empty when unknown
        QStringList apagados;
        QSet<QString> nao_feitos;
        bool mudou_la = false;
        qsizetype feitos = 0;
        for (const Envio &envio : plano.envios) {
            QString etag;
            int status = 0;
            QString motivo;
            const Desfecho desfecho = Escreve(envio, etag, status, motivo);
            if (desfecho == Desfecho::Sem_Resposta) {
                estado.registros = parciais;
                Fim_Rodada fim = Falhou(Fim_Rodada::Motivo::Escrita, erro_escrita);
                fim.feitos = feitos;
                fim.envios = plano.envios.size();
                if (Resultado falha = local.Grava_Estado(estado))
                    fim.falha = *falha;
                return fim;
            }
            if (desfecho != Desfecho::Feito) {
                nao_feitos.insert(envio.href);
                mudou_la = mudou_la || desfecho == Desfecho::Mudou_La;
                const QString nome = envio.nome.isEmpty() ? envio.href : envio.nome;
                if (desfecho == Desfecho::Recusado && !motivo.isEmpty())
                    notas_da_rodada.append({ Nota::Tipo::Aviso, envio.href,
                        QStringLiteral("%1: não foi enviado ao servidor: %2"), { nome, motivo } });
                else if (desfecho == Desfecho::Recusado)
                    notas_da_rodada.append({ Nota::Tipo::Aviso, envio.href,
                        QStringLiteral(
                            "%1: o servidor recusou o cartão (%2); tentado de novo na próxima sincronia"),
                        { nome, QString::number(status) } });
                continue;
            }
            ++feitos;
            if (envio.tipo == Envio::Tipo::Apaga) {
                apagados << envio.href;
                ++apagados_la;
                parciais.removeIf([&](const Registro &r) { return r.href == envio.href; });
                continue;
            }
            ++enviados;
            etags.insert(envio.href, etag);
            Registro feito = *envio.registro;
            feito.etag = etag;
            if (agenda[feito.vaga] == Valores { feito.nome, feito.telefone })
                Instala(parciais, feito);
        }
        Le_Etags_Depois(etags, apagados, mudou_la);

        // Every record of the plan, and each write's own: done, its record; not done, the last
        // sync's record of that card, while its slot is free of others.
        QList<Registro> finais = plano.registros;
        QMap<QString, Registro> antigos;
        for (const Registro &r : estado.registros)
            antigos.insert(r.href, r);
        QList<Registro> restaurados;
        for (const Envio &envio : plano.envios) {
            if (nao_feitos.contains(envio.href)) {
                if (antigos.contains(envio.href))
                    restaurados.append(antigos.value(envio.href));
            } else if (envio.registro) {
                Registro feito = *envio.registro;
                feito.etag = etags.value(envio.href);
                finais.append(feito);
            }
        }
        for (const Registro &r : restaurados)
            if (std::none_of(finais.cbegin(), finais.cend(),
                    [&](const Registro &f) { return f.href == r.href || f.vaga == r.vaga; }))
                finais.append(r);

        bool paginas_gravadas = false;
        Estado novo = estado;
        novo.registros = finais;
        novo.fora = plano.fora;
        novo.pendentes.clear();
        if (!mudou_la) {
            novo.token = token_depois.value_or(token_lido);
            // The ctag was read before our own writes, which change it: kept only when there were none.
            novo.ctag = feitos == 0 ? ctag_lido : QString();
        }
        if (const std::vector<int> paginas = Paginas_A_Gravar(disco, plano.agenda); !paginas.empty()) {
            qint64 tamanho = 0;
            for (int vaga = 0; vaga < Total_Vagas; ++vaga)
                if (disco[vaga] != plano.agenda[vaga]) {
                    novo.pendentes.append({ vaga, disco[vaga], plano.agenda[vaga] });
                    tamanho += plano.agenda[vaga].nome.size() + plano.agenda[vaga].telefone.size();
                }
            // Slots of values so long that naming them would pass the state file's bound are
            // written without it, as pages that only fill free slots first.
            if (3 * tamanho > Tamanho_Maximo_Arquivo_Sincronia / 2)
                novo.pendentes.clear();
            else if (Resultado falha = local.Grava_Estado(novo))
                return De_Arquivo(*falha);
            else
                estado = novo;
            paginas_gravadas = true;
            for (const int vaga : paginas)
                if (Resultado falha = local.Grava_Pagina(vaga, plano.agenda))
                    return De_Arquivo(*falha);
            novo.pendentes.clear();
        }
        // A sync that found nothing to do leaves the file as it was.
        if (paginas_gravadas || novo != estado || !estado.pendentes.isEmpty()) {
            if (Resultado falha = local.Grava_Estado(novo))
                return De_Arquivo(*falha);
        }
        estado = novo;

        ++relatorio.rodadas_aplicadas;
        relatorio.recebidos += plano.recebidos;
        relatorio.apagados_aqui += plano.apagados_aqui;
        relatorio.enviados += enviados;
        relatorio.apagados_no_servidor += apagados_la;
        for (const Nota &nota : plano.notas)
            relatorio.Anota(nota);
        for (const Nota &nota : notas_da_rodada)
            relatorio.Anota(nota);
        // A card read this round whose values, without what the phone book cannot hold, are now a slot's.
        for (const Registro &r : estado.registros) {
            const auto visto = visao.constFind(r.href);
            if (visto != visao.cend() && visto->lido && visto->retirados.Algum()
                && plano.agenda[r.vaga] == Valores { visto->nome, visto->telefone })
                relatorio.Anota_Limpo({ r.href, visto->nome_lido, visto->telefone_lido, visto->nome,
                    visto->telefone, visto->retirados });
        }
        Fim_Rodada fim;
        fim.tipo = mudou_la ? Fim_Rodada::Tipo::De_Novo : Fim_Rodada::Tipo::Feita;
        return fim;
    }

    // After our own writes: the token that covers them, read again, so that no server's
    // sync-collection can hide a later change to a card we wrote (Xandikos does not list a card
    // made and deleted after the token asked from). When its answer holds anything but our own
    // writes, the next sync lists everything instead. ETags the writes did not answer are read.
    void Le_Etags_Depois(QMap<QString, QString> &etags, const QStringList &apagados, bool mudou_la)
    {
        if (!mudou_la && !token_lido.isEmpty() && (!etags.isEmpty() || !apagados.isEmpty())) {
            const Mudancas depois = livro.Le_Mudancas(token_lido);
            bool so_nossas = depois.ok && depois.alterados.size() == etags.size();
            for (auto i = etags.begin(); so_nossas && i != etags.end(); ++i) {
                const auto visto = depois.alterados.constFind(i.key());
                so_nossas = visto != depois.alterados.cend() && (i->isEmpty() || *i == visto->etag);
                if (so_nossas && i->isEmpty() && Etag_Forte(visto->etag.toUtf8()))
                    *i = visto->etag;
            }
            so_nossas = so_nossas
                && QSet<QString>(depois.removidos.cbegin(), depois.removidos.cend())
                    == QSet<QString>(apagados.cbegin(), apagados.cend());
            token_depois = so_nossas ? depois.token : QString();
        }
        QStringList reler;
        for (auto i = etags.cbegin(); i != etags.cend(); ++i)
            if (i->isEmpty())
                reler << i.key();
        if (!reler.isEmpty()) {
            const Cartoes_Buscados lidos = livro.Busca_Cartoes(reler);
            for (auto i = lidos.cartoes.cbegin(); i != lidos.cartoes.cend(); ++i)
                etags.insert(i.key(), i->etag);
        }
    }

    Livro &livro;
    Lado_Local &local;
    Estado &estado;
    Relatorio &relatorio;
    const std::function<QString()> &novo_uid;
    Agenda disco; // the pages as read
    Agenda agenda; // the pages once what the last round meant to write is there
    Visao visao;
    Plano plano;
    QString token_lido;
    std::optional<QString> token_depois; // read again after our writes; empty: list everything next time
    QString ctag_lido;
    QString erro_escrita;
    QList<Nota> notas_da_rodada;
    int enviados = 0;
    int apagados_la = 0;
};

} // namespace

int Relatorio::Conta(Nota::Tipo tipo) const
{
    return int(std::count_if(notas.cbegin(), notas.cend(), [tipo](const Nota &n) { return n.tipo == tipo; }));
}

void Relatorio::Anota_Limpo(const Limpo &limpo)
{
    if (hrefs_limpos.contains(limpo.href))
        return;
    hrefs_limpos.insert(limpo.href);
    limpos.append(limpo);
}

void Relatorio::Anota(const Nota &nota)
{
    const QString chave = QString::number(int(nota.tipo)) + QChar(0) + nota.chave + QChar(0) + nota.modelo;
    if (vistas.contains(chave))
        return;
    vistas.insert(chave);
    notas.append(nota);
}

Resultado Lado_Armazenamento::Le_Agenda(Agenda &agenda)
{
    return ::Le_Agenda(agenda, loja);
}

Resultado Lado_Armazenamento::Grava_Pagina(int vaga, const Agenda &agenda)
{
    return Grava_Pagina_Da_Vaga(vaga, agenda, loja);
}

Resultado Lado_Armazenamento::Grava_Estado(const Estado &estado)
{
    return ::Grava_Estado(estado);
}

std::optional<QString> Lado_Armazenamento::Pagina_Sem_Chaves(int vaga)
{
    return ::Pagina_Sem_Chaves(vaga);
}

Fim_Rodada Faz_Rodada(Livro &livro, Lado_Local &local, Estado &estado, Relatorio &relatorio,
    const std::function<QString()> &novo_uid)
{
    return Rodada(livro, local, estado, relatorio, novo_uid).Faz();
}
