#include "reconciliacao.h"

#include "cartao.h"

#include <QSet>
#include <optional>

namespace
{

Valores Do_Registro(const Registro &registro)
{
    return { registro.nome, registro.telefone };
}

// The record once `valores` are on both sides, under `etag` (empty: the card is read again).
Registro Registro_Com(Registro registro, const Valores &valores, const QString &etag)
{
    registro.nome = valores.nome;
    registro.telefone = valores.telefone;
    registro.etag = etag;
    return registro;
}

// A slot with a phone and no name is not an entry, for the sync as for the export: no card is
// made of it, and a synced entry whose name was emptied counts as deleted.
Valores Entrada_Local(const Agenda &agenda, int vaga)
{
    return agenda[vaga].nome.isEmpty() ? Valores {} : agenda[vaga];
}

Valores Do_Cartao(const Cartao_Visto &cartao)
{
    return { cartao.nome, cartao.telefone };
}

QString Rotulo(const Valores &valores)
{
    QString texto = valores.nome;
    for (QChar &c : texto)
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    if (!valores.telefone.isEmpty())
        texto += QStringLiteral(" (%1)").arg(valores.telefone);
    return texto;
}

QString Letra_Rotulo(const QString &nome)
{
    const std::optional<int> letra = Letra_Do_Nome(nome);
    return letra ? QString(Letra_Da_Barra(*letra)) : nome.left(1);
}

// Why a card cannot have a slot, or nothing.
std::optional<QString> Sem_Lugar(const Valores &valores)
{
    if (valores.nome.isEmpty())
        return QStringLiteral("o cartão não tem nome");
    if (const std::optional<QString> motivo = Motivo_Recusa(valores))
        return *motivo;
    if (!Letra_Do_Nome(valores.nome))
        return QStringLiteral("a inicial %1 não é uma das letras da agenda").arg(valores.nome.left(1));
    return std::nullopt;
}

class Planejador
{
public:
    Planejador(const QList<Registro> &registros, const Agenda &agenda, const Visao &visao,
        const std::function<QString()> &novo_uid)
        : registros(registros)
        , agenda(agenda)
        , visao(visao)
        , novo_uid(novo_uid)
    {
        plano.agenda = agenda;
        registrada.assign(Total_Vagas, false);
        reservada.assign(Total_Vagas, false);
    }

    Plano Executa()
    {
        // A broken state (two records on one slot, one href twice, a slot out of range) keeps only
        // the first of each: the rest are matched again as if new.
        QSet<QString> hrefs;
        QList<Registro> validos;
        for (const Registro &r : registros) {
            if (r.vaga < 0 || r.vaga >= Total_Vagas || registrada[r.vaga] || r.href.isEmpty()
                || hrefs.contains(r.href))
                continue;
            registrada[r.vaga] = true;
            hrefs.insert(r.href);
            validos.append(r);
        }
        // A card the server moved to another href keeps its UID.
        QMap<QString, QString> por_uid; // uid -> new href
        for (auto i = visao.cbegin(); i != visao.cend(); ++i)
            if (!hrefs.contains(i.key()) && i->lido && !i->uid.isEmpty() && !por_uid.contains(i->uid))
                por_uid.insert(i->uid, i.key());
        for (Registro &r : validos)
            if (!visao.contains(r.href) && !r.uid.isEmpty() && por_uid.contains(r.uid)) {
                r.href = por_uid.take(r.uid);
                r.etag.clear(); // changed for sure: its text is compared below
                hrefs.insert(r.href);
            }
        for (const Registro &r : validos)
            Decide(r);
        for (const Adiado &a : copias)
            Coloca_Copia(a);
        for (const Adiado &a : mudancas)
            Coloca_Mudanca(a);
        for (auto i = visao.cbegin(); i != visao.cend(); ++i)
            if (!hrefs.contains(i.key()))
                Coloca_Novo(i.key(), *i);
        Envia_Novos();
        return plano;
    }

private:
    struct Adiado {
        Registro registro; // the record as it was
        Cartao_Visto cartao;
        QString href;
        Valores local;
    };

    void Mantem(const Registro &r)
    {
        plano.registros.append(r);
        reservada[r.vaga] = true;
    }

    void Decide(const Registro &r)
    {
        const Valores local = Entrada_Local(agenda, r.vaga);
        const bool mudou_local = local != Do_Registro(r);
        const bool apagado_local = local.Vazia();
        const auto cartao = visao.constFind(r.href);
        const bool apagado_servidor = cartao == visao.cend();
        const bool mudou_servidor = !apagado_servidor && cartao->etag != r.etag;

        if (!mudou_local && !mudou_servidor && !apagado_servidor) {
            Mantem(r);
            return;
        }
        if (!mudou_local && apagado_servidor) {
            if (!local.Vazia()) {
                plano.agenda[r.vaga] = {};
                ++plano.apagados_aqui;
            }
            return;
        }
        if (!mudou_local) {
            Recebe(r, *cartao);
            return;
        }
        if (!mudou_servidor && !apagado_servidor) {
            if (apagado_local) {
                plano.envios.append({ Envio::Tipo::Apaga, r.href, r.etag, r.uid, {}, {}, {}, r.vaga });
                ++plano.apagados_no_servidor;
                return;
            }
            plano.envios.append({ Envio::Tipo::Altera, r.href, r.etag, r.uid, local.nome, local.telefone,
                cartao->texto, r.vaga });
            Mantem(Registro_Com(r, local, QString()));
            ++plano.enviados;
            return;
        }
        if (apagado_servidor) {
            if (apagado_local)
                return;
            // A change here beats the deletion there: the card is made again.
            plano.envios.append(
                { Envio::Tipo::Novo, r.href, {}, r.uid, local.nome, local.telefone, {}, r.vaga });
            Mantem(Registro_Com(r, local, QString()));
            ++plano.enviados;
            plano.relato << QStringLiteral("%1: apagado no servidor e mudado aqui; enviado de novo")
                                .arg(Rotulo(local));
            return;
        }
        // Changed on both sides.
        if (apagado_local) {
            plano.relato << QStringLiteral(
                "%1: apagado aqui e mudado no servidor; a versão do servidor voltou")
                                .arg(Rotulo(Do_Cartao(*cartao)));
            Recebe(r, *cartao);
            return;
        }
        if (Iguais_Normalizados(local, Do_Cartao(*cartao))) {
            Mantem(Registro_Com(r, local, cartao->etag));
            return;
        }
        if (!cartao->lido || Sem_Lugar(Do_Cartao(*cartao))) {
            // The server's version cannot come here: ours stays, the card stays, and the conflict
            // is told every time until one side is changed.
            Mantem(r);
            ++plano.conflitos;
            plano.relato << QStringLiteral(
                "%1: conflito; a versão do servidor não cabe na agenda, nada mudou")
                                .arg(Rotulo(local));
            return;
        }
        ++plano.conflitos;
        const std::optional<int> letra_servidor = Letra_Do_Nome(cartao->nome);
        if (letra_servidor && *letra_servidor == r.vaga / Vagas_Por_Letra) {
            // The server's version takes the slot once ours has a slot of its own.
            copias.append({ r, *cartao, r.href, local });
            reservada[r.vaga] = true;
            return;
        }
        // The server's version belongs to another letter: ours stays in its slot as a new entry.
        plano.relato << QStringLiteral("conflito: %1 ficou aqui como novo contato; %2 veio do servidor")
                            .arg(Rotulo(local), Rotulo(Do_Cartao(*cartao)));
        registrada[r.vaga] = false;
        reservada[r.vaga] = true;
        mudancas.append({ r, *cartao, r.href, {} });
    }

    // The server's version for a record whose slot is not changed here.
    void Recebe(const Registro &r, const Cartao_Visto &cartao)
    {
        const Valores servidor = Do_Cartao(cartao);
        if (!cartao.lido || Sem_Lugar(servidor)) {
            Mantem(r);
            ++plano.nao_colocados;
            plano.relato << QStringLiteral("%1: mudado no servidor, fica só lá: %2")
                                .arg(Rotulo(servidor),
                                    cartao.lido ? *Sem_Lugar(servidor) : QStringLiteral("não lido"));
            return;
        }
        if (*Letra_Do_Nome(servidor.nome) == r.vaga / Vagas_Por_Letra) {
            if (plano.agenda[r.vaga] != servidor)
                ++plano.recebidos;
            plano.agenda[r.vaga] = servidor;
            Registro novo = Registro_Com(r, servidor, cartao.etag);
            novo.uid = cartao.uid.isEmpty() ? r.uid : cartao.uid;
            Mantem(novo);
            return;
        }
        // Another initial: the entry moves to its letter once it has a place there.
        reservada[r.vaga] = true;
        mudancas.append({ r, cartao, r.href, {} });
    }

    bool Livre(int vaga) const { return plano.agenda[vaga].Vazia() && !reservada[vaga]; }

    // A slot for these values in their letter: an entry not yet synced that already holds them
    // (left by a sync that was cut short), or the first free slot.
    std::optional<int> Lugar(const Valores &valores, bool *achou_igual = nullptr)
    {
        const std::optional<int> letra = Letra_Do_Nome(valores.nome);
        if (!letra)
            return std::nullopt;
        const int primeira = *letra * Vagas_Por_Letra;
        for (int vaga = primeira; vaga < primeira + Vagas_Por_Letra; ++vaga)
            if (!registrada[vaga] && !reservada[vaga] && !plano.agenda[vaga].Vazia()
                && Iguais_Normalizados(plano.agenda[vaga], valores)) {
                if (achou_igual)
                    *achou_igual = true;
                return vaga;
            }
        for (int vaga = primeira; vaga < primeira + Vagas_Por_Letra; ++vaga)
            if (Livre(vaga))
                return vaga;
        return std::nullopt;
    }

    void Coloca_Copia(const Adiado &a)
    {
        const std::optional<int> vaga = Lugar(a.local);
        if (!vaga) {
            Mantem(a.registro);
            plano.relato << QStringLiteral(
                "%1: conflito; não há lugar livre na letra para guardar as duas versões, "
                "nada mudou")
                                .arg(Rotulo(a.local));
            return;
        }
        // Ours, in its own slot, is sent as a new card with the new entries; the server's takes the old slot.
        plano.agenda[*vaga] = a.local;
        const Valores servidor = Do_Cartao(a.cartao);
        plano.agenda[a.registro.vaga] = servidor;
        Registro novo = Registro_Com(a.registro, servidor, a.cartao.etag);
        novo.href = a.href;
        novo.uid = a.cartao.uid.isEmpty() ? a.registro.uid : a.cartao.uid;
        Mantem(novo);
        ++plano.recebidos;
        plano.relato << QStringLiteral(
            "conflito: %1 ficou em %2 (versão do servidor); %3 foi para %4 (versão daqui)")
                            .arg(Rotulo(servidor), Descreve_Vaga(a.registro.vaga), Rotulo(a.local),
                                Descreve_Vaga(*vaga));
    }

    void Coloca_Mudanca(const Adiado &a)
    {
        const Valores servidor = Do_Cartao(a.cartao);
        const std::optional<int> vaga = Lugar(servidor);
        if (!vaga) {
            // Nowhere to go: the record stays, and the slot keeps what it has.
            Mantem(a.registro);
            ++plano.nao_colocados;
            plano.relato << QStringLiteral("%1: mudado no servidor, fica só lá: a letra %2 está cheia")
                                .arg(Rotulo(servidor), Letra_Rotulo(servidor.nome));
            return;
        }
        if (registrada[a.registro.vaga]) {
            // Not a conflict: the old slot is emptied, its content now lives in its letter.
            plano.agenda[a.registro.vaga] = {};
            reservada[a.registro.vaga] = false;
        }
        plano.agenda[*vaga] = servidor;
        Registro novo = Registro_Com(a.registro, servidor, a.cartao.etag);
        novo.href = a.href;
        novo.uid = a.cartao.uid.isEmpty() ? a.registro.uid : a.cartao.uid;
        novo.vaga = *vaga;
        Mantem(novo);
        ++plano.recebidos;
    }

    void Coloca_Novo(const QString &href, const Cartao_Visto &cartao)
    {
        const Valores servidor = Do_Cartao(cartao);
        if (!cartao.lido) {
            ++plano.nao_colocados;
            plano.fora.insert(href, cartao.etag);
            plano.relato << QStringLiteral("%1: não foi lido do servidor").arg(href);
            return;
        }
        if (const std::optional<QString> motivo = Sem_Lugar(servidor)) {
            ++plano.nao_colocados;
            plano.fora.insert(href, cartao.etag);
            plano.relato << QStringLiteral("%1: fica só no servidor: %2")
                                .arg(servidor.nome.isEmpty() ? href : Rotulo(servidor), *motivo);
            return;
        }
        bool igual = false;
        const std::optional<int> vaga = Lugar(servidor, &igual);
        if (!vaga) {
            ++plano.nao_colocados;
            plano.fora.insert(href, cartao.etag);
            plano.relato << QStringLiteral("%1: fica só no servidor: a letra %2 está cheia (%3 contatos)")
                                .arg(Rotulo(servidor), Letra_Rotulo(servidor.nome))
                                .arg(Vagas_Por_Letra);
            return;
        }
        const Valores local = plano.agenda[*vaga];
        if (!igual) {
            plano.agenda[*vaga] = servidor;
            ++plano.recebidos;
        }
        Registro novo { href, cartao.etag, cartao.uid, igual ? local.nome : servidor.nome,
            igual ? local.telefone : servidor.telefone, *vaga };
        registrada[*vaga] = true;
        Mantem(novo);
    }

    // Every entry with no record left becomes a new card.
    void Envia_Novos()
    {
        std::vector<bool> com_registro(Total_Vagas, false);
        for (const Registro &r : plano.registros)
            com_registro[r.vaga] = true;
        for (int vaga = 0; vaga < Total_Vagas; ++vaga) {
            const Valores valores = Entrada_Local(plano.agenda, vaga);
            if (valores.Vazia() || com_registro[vaga])
                continue;
            const QString uid = novo_uid();
            const QString href = uid + QStringLiteral(".vcf");
            plano.envios.append(
                { Envio::Tipo::Novo, href, {}, uid, valores.nome, valores.telefone, {}, vaga });
            plano.registros.append({ href, {}, uid, valores.nome, valores.telefone, vaga });
            ++plano.enviados;
        }
    }

    const QList<Registro> &registros;
    const Agenda &agenda;
    const Visao &visao;
    const std::function<QString()> &novo_uid;
    Plano plano;
    std::vector<bool> registrada; // the slot has a record of the last sync
    std::vector<bool> reservada; // the slot's content is decided
    QList<Adiado> copias;
    QList<Adiado> mudancas;
};

} // namespace

bool Iguais_Normalizados(const Valores &a, const Valores &b)
{
    return a.nome.trimmed() == b.nome.trimmed()
        && Normaliza_Telefone(a.telefone) == Normaliza_Telefone(b.telefone);
}

QStringList Cartoes_A_Ler(const QList<Registro> &registros, const Agenda &agenda, const Visao &visao)
{
    QMap<QString, const Registro *> por_href;
    for (const Registro &r : registros)
        por_href.insert(r.href, &r);
    QStringList hrefs;
    for (auto i = visao.cbegin(); i != visao.cend(); ++i) {
        if (i->lido)
            continue;
        const Registro *r = por_href.value(i.key());
        if (!r || r->etag != i->etag)
            hrefs << i.key();
        else if (r->vaga >= 0 && r->vaga < Total_Vagas && Entrada_Local(agenda, r->vaga) != Do_Registro(*r)
            && !Entrada_Local(agenda, r->vaga).Vazia())
            hrefs << i.key();
    }
    return hrefs;
}

Plano Reconcilia(const QList<Registro> &registros, const Agenda &agenda, const Visao &visao,
    const std::function<QString()> &novo_uid)
{
    return Planejador(registros, agenda, visao, novo_uid).Executa();
}
