#pragma once

#include "estado.h"
#include "livro.h"
#include "rodada.h"

#include <QMap>
#include <QSet>
#include <functional>

// An address book and a phone book in memory, for the sync's round without a server or a store.
// Every write on either side is one action; `parada` stops the sync (a thrown Parada, as a kill
// would) right after the action that brings it to zero.

struct Parada {
};

struct Contador_Acoes {
    int feitas = 0;
    int parada = -1; // stop after this many actions; -1 never
    void Conta()
    {
        ++feitas;
        if (parada >= 0 && feitas >= parada)
            throw Parada {};
    }
};

class Livro_Memoria : public Livro
{
public:
    // How sync-collection answers: as Radicale (a card made and deleted since the token is
    // listed as removed) or as Xandikos (it is not listed at all).
    bool como_xandikos = false;
    // A token ahead of the server's counter (a server rebuilt at the same URL): answered as a
    // server that counts from 1 again does, with no change and its own token.
    bool token_do_futuro_aceito = false;
    std::function<void(const QString &membro)> antes_de_escrever; // the phone writes meanwhile
    std::function<bool(const QByteArray &texto)> recusa; // answered 400
    QSet<QString> multiget_nao_devolve; // fetched only alone
    QSet<QString> nunca_devolve; // answered 500 even alone
    Contador_Acoes *acoes = nullptr;
    int escritas = 0;

    struct Guardado {
        QString etag;
        QByteArray texto;
    };
    QMap<QString, Guardado> cartoes;

    // The phone's own writes.
    void Poe(const QString &membro, const QByteArray &texto) { Muda(membro, texto); }
    void Tira(const QString &membro)
    {
        if (cartoes.remove(membro))
            Registra(membro, false);
    }

    Mudancas Le_Mudancas(const QString &token) override
    {
        Mudancas m;
        m.ok = true;
        m.token = Token();
        if (token.isEmpty()) {
            for (auto i = cartoes.cbegin(); i != cartoes.cend(); ++i)
                m.alterados.insert(i.key(), { i->etag, {} });
            return m;
        }
        const int desde = token.mid(1).toInt();
        if (!token.startsWith(u't') || desde > versao) {
            if (token_do_futuro_aceito)
                return m;
            m.ok = false;
            m.token_invalido = true;
            return m;
        }
        QSet<QString> tocados;
        for (const Evento &e : eventos)
            if (e.versao > desde)
                tocados.insert(e.membro);
        for (const QString &membro : tocados) {
            if (cartoes.contains(membro))
                m.alterados.insert(membro, { cartoes[membro].etag, {} });
            else if (!como_xandikos || Existia(membro, desde))
                m.removidos << membro;
        }
        return m;
    }

    std::optional<QString> Le_Ctag(QString &) override { return Token(); }

    std::optional<Cartoes_Remotos> Lista_Etags(QString &) override
    {
        Cartoes_Remotos lista;
        for (auto i = cartoes.cbegin(); i != cartoes.cend(); ++i)
            lista.insert(i.key(), { i->etag, {} });
        return lista;
    }

    Cartoes_Buscados Busca_Cartoes(const QStringList &membros) override
    {
        Cartoes_Buscados busca;
        busca.ok = true;
        for (const QString &membro : membros) {
            if (nunca_devolve.contains(membro))
                busca.falhos.insert(membro, QStringLiteral("o servidor respondeu 500"));
            else if (cartoes.contains(membro))
                busca.cartoes.insert(membro, { cartoes[membro].etag, cartoes[membro].texto });
        }
        return busca;
    }

    Resposta_Http Grava_Cartao(
        const QString &membro, const QByteArray &texto, const QString &etag_esperada) override
    {
        if (antes_de_escrever)
            std::exchange(antes_de_escrever, nullptr)(membro);
        Resposta_Http resposta;
        if (recusa && recusa(texto)) {
            resposta.status = 400;
            return resposta;
        }
        const bool existe = cartoes.contains(membro);
        if (etag_esperada.isEmpty() ? existe : (!existe || cartoes[membro].etag != etag_esperada)) {
            resposta.status = 412;
            return resposta;
        }
        Muda(membro, texto);
        resposta.status = existe ? 204 : 201;
        resposta.etag = cartoes[membro].etag.toUtf8();
        Conta();
        return resposta;
    }

    Resposta_Http Apaga_Cartao(const QString &membro, const QString &etag_esperada) override
    {
        if (antes_de_escrever)
            std::exchange(antes_de_escrever, nullptr)(membro);
        Resposta_Http resposta;
        if (!cartoes.contains(membro)) {
            resposta.status = 404;
            return resposta;
        }
        if (cartoes[membro].etag != etag_esperada) {
            resposta.status = 412;
            return resposta;
        }
        Tira(membro);
        resposta.status = 204;
        Conta();
        return resposta;
    }

    // A server rebuilt at the same URL: the same cards or others, its counter from 1 again.
    void Reconstroi()
    {
        eventos.clear();
        versao = 0;
        for (auto i = cartoes.begin(); i != cartoes.end(); ++i)
            Registra(i.key(), true);
    }

private:
    struct Evento {
        int versao;
        QString membro;
        bool existe;
    };

    QString Token() const { return QStringLiteral("t%1").arg(versao); }

    void Conta()
    {
        ++escritas;
        if (acoes)
            acoes->Conta();
    }

    void Muda(const QString &membro, const QByteArray &texto)
    {
        Registra(membro, true);
        cartoes[membro] = { QStringLiteral("\"e%1\"").arg(versao), texto };
    }

    void Registra(const QString &membro, bool existe) { eventos.append({ ++versao, membro, existe }); }

    bool Existia(const QString &membro, int desde) const
    {
        bool existia = false;
        for (const Evento &e : eventos)
            if (e.versao <= desde && e.membro == membro)
                existia = e.existe;
        return existia;
    }

    QList<Evento> eventos;
    int versao = 0;
};

class Lado_Memoria : public Lado_Local
{
public:
    Agenda agenda = Agenda(Total_Vagas);
    QByteArray estado; // the state file; empty when there is none
    Contador_Acoes *acoes = nullptr;
    int paginas_gravadas = 0;

    Resultado Le_Agenda(Agenda &lida) override
    {
        lida = agenda;
        return std::nullopt;
    }
    Resultado Grava_Pagina(int vaga, const Agenda &nova) override
    {
        const int primeira = vaga - vaga % 5;
        for (int i = primeira; i < primeira + 5; ++i)
            agenda[i] = nova[i];
        ++paginas_gravadas;
        if (acoes)
            acoes->Conta();
        return std::nullopt;
    }
    Resultado Grava_Estado(const Estado &novo) override
    {
        const QByteArray bytes = Formata_Estado(novo);
        if (bytes.size() > Tamanho_Maximo_Arquivo_Sincronia)
            return Falha(Falha::Operacao::Gravar_Arquivo, QStringLiteral("\\sincronia-estado.json"),
                Falha::Causa::Arquivo_Grande);
        estado = bytes;
        if (acoes)
            acoes->Conta();
        return std::nullopt;
    }
    std::optional<QString> Pagina_Sem_Chaves(int) override { return std::nullopt; }
};
