#include "reconciliacao.h"

#include "cartao.h"

#include <QHash>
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

// The key under which values compare equal (Iguais_Normalizados).
QString Chave_Valores(const Valores &valores)
{
    return valores.nome.trimmed() + QChar(0) + Normaliza_Telefone(valores.telefone);
}

// Why these values cannot become a card that reads back as them, or nothing: what we upload
// passes the bounds of what we accept.
std::optional<QString> Nao_Envia(const Valores &valores)
{
    return Motivo_Recusa(valores);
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
        nao_enviada.assign(Total_Vagas, false);
        for (int vaga = 0; vaga < Total_Vagas; ++vaga)
            if (!agenda[vaga].Vazia())
                Indexa(vaga);
    }

    Plano Executa()
    {
        QList<Registro> validos = Registros_Coerentes(registros) ? registros : QList<Registro>();
        QSet<QString> hrefs;
        for (const Registro &r : validos) {
            registrada[r.vaga] = true;
            hrefs.insert(r.href);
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

    void Anota(Nota::Tipo tipo, const QString &chave, const QString &modelo, const QStringList &nomes = {})
    {
        plano.notas.append({ tipo, chave, modelo, nomes });
        if (tipo == Nota::Tipo::Conflito)
            ++plano.conflitos;
        else if (tipo == Nota::Tipo::Nao_Colocado)
            ++plano.nao_colocados;
    }

    void Indexa(int vaga) { indice[Chave_Valores(plano.agenda[vaga])].append(vaga); }

    void Mantem(const Registro &r)
    {
        plano.registros.append(r);
        reservada[r.vaga] = true;
    }

    void Envia(Envio envio)
    {
        if (envio.registro)
            reservada[envio.registro->vaga] = true;
        plano.envios.append(envio);
    }

    // A group card is no entry: it stays on the server as it is, and so does its record's slot
    // when the user changed it (it then becomes a card of its own).
    void Deixa_Grupo(const QString &href, const Cartao_Visto &cartao, const Registro *r)
    {
        plano.fora.insert(href, cartao.etag);
        Anota(Nota::Tipo::Grupo, href, QStringLiteral("%1: é um grupo de contatos; fica só no servidor"),
            { cartao.nome.isEmpty() ? href : cartao.nome });
        if (r) {
            registrada[r->vaga] = false;
            if (Entrada_Local(agenda, r->vaga) == Do_Registro(*r) && !agenda[r->vaga].Vazia()) {
                plano.agenda[r->vaga] = {};
                ++plano.apagados_aqui;
                reservada[r->vaga] = true;
            }
        }
    }

    void Decide(const Registro &r)
    {
        const Valores local = Entrada_Local(agenda, r.vaga);
        const bool mudou_local = local != Do_Registro(r);
        const bool apagado_local = local.Vazia();
        const auto cartao = visao.constFind(r.href);
        const bool apagado_servidor = cartao == visao.cend();
        const bool mudou_servidor = !apagado_servidor && cartao->etag != r.etag;

        if (!apagado_servidor && cartao->lido && cartao->grupo) {
            Deixa_Grupo(r.href, *cartao, &r);
            return;
        }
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
                // The slot is free at once; should the server refuse (412), the card comes back
                // as a change beats a deletion.
                Envia({ Envio::Tipo::Apaga, r.href, r.etag, r.uid, {}, {}, {}, r.vaga, std::nullopt });
                return;
            }
            Altera(r, local, *cartao, r.etag);
            return;
        }
        if (apagado_servidor) {
            if (apagado_local)
                return;
            if (const std::optional<QString> motivo = Nao_Envia(local)) {
                Nao_Enviado(r.vaga, local, *motivo);
                return;
            }
            // A change here beats the deletion there: the card is made again.
            Envia({ Envio::Tipo::Novo, r.href, {}, r.uid, local.nome, local.telefone, {}, r.vaga,
                Registro_Com(r, local, QString()) });
            Anota(Nota::Tipo::Aviso, r.href,
                QStringLiteral("%1: apagado no servidor e mudado aqui; enviado de novo"), { Rotulo(local) });
            return;
        }
        // Changed on both sides.
        if (!cartao->lido) {
            Mantem(r);
            Nao_Lido(r.href, *cartao);
            return;
        }
        const std::optional<QString> sem_lugar = Sem_Lugar(Do_Cartao(*cartao));
        if (apagado_local) {
            if (sem_lugar) {
                // The server's version cannot come back here, and its change is not ours to
                // delete: the card stays there, unlinked, and is told.
                plano.fora.insert(r.href, cartao->etag);
                Anota(Nota::Tipo::Nao_Colocado, r.href,
                    QStringLiteral("%1: apagado aqui, mas mudado no servidor para uma versão que não cabe na "
                                   "agenda (%2); o cartão ficou só no servidor"),
                    { Rotulo(Do_Cartao(*cartao)), *sem_lugar });
                reservada[r.vaga] = true;
                return;
            }
            Anota(Nota::Tipo::Aviso, r.href,
                QStringLiteral("%1: apagado aqui e mudado no servidor; a versão do servidor voltou"),
                { Rotulo(Do_Cartao(*cartao)) });
            Recebe(r, *cartao);
            return;
        }
        if (Iguais_Normalizados(local, Do_Cartao(*cartao))) {
            Mantem(Registro_Com(r, local, cartao->etag));
            return;
        }
        if (sem_lugar) {
            // The server's version cannot come here: ours goes up over it, and that is told.
            Anota(Nota::Tipo::Conflito, r.href,
                QStringLiteral("%1: conflito; a versão do servidor (%2) não cabe na agenda (%3); a daqui foi "
                               "enviada no lugar dela"),
                { Rotulo(local), Rotulo(Do_Cartao(*cartao)), *sem_lugar });
            Altera(r, local, *cartao, cartao->etag);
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
        plano.notas.append({ Nota::Tipo::Conflito, r.href,
            QStringLiteral("conflito: %1 ficou aqui como novo contato; %2 veio do servidor"),
            { Rotulo(local), Rotulo(Do_Cartao(*cartao)) } });
        registrada[r.vaga] = false;
        reservada[r.vaga] = true;
        mudancas.append({ r, *cartao, r.href, {} });
    }

    // Ours patched into the server's card, under the ETag it has there.
    void Altera(const Registro &r, const Valores &local, const Cartao_Visto &cartao, const QString &etag)
    {
        if (const std::optional<QString> motivo = Nao_Envia(local)) {
            Mantem(r);
            Nao_Enviado(r.vaga, local, *motivo);
            return;
        }
        Envia({ Envio::Tipo::Altera, r.href, etag, r.uid, local.nome, local.telefone, cartao.texto, r.vaga,
            Registro_Com(r, local, QString()) });
    }

    void Nao_Enviado(int vaga, const Valores &local, const QString &motivo)
    {
        reservada[vaga] = true;
        nao_enviada[vaga] = true;
        Anota(Nota::Tipo::Aviso, QString::number(vaga),
            QStringLiteral("%1: não foi enviado ao servidor: %2, e a agenda não leria o cartão de volta"),
            { Rotulo(local), motivo });
    }

    void Nao_Lido(const QString &href, const Cartao_Visto &cartao)
    {
        Anota(Nota::Tipo::Nao_Colocado, href,
            QStringLiteral("%1: não foi lido do servidor (%2); tentado de novo na próxima sincronia"),
            { href, cartao.falha.isEmpty() ? QStringLiteral("sem resposta") : cartao.falha });
    }

    // The server's version for a record whose slot is not changed here.
    void Recebe(const Registro &r, const Cartao_Visto &cartao)
    {
        const Valores servidor = Do_Cartao(cartao);
        if (!cartao.lido) {
            Mantem(r);
            Nao_Lido(r.href, cartao);
            return;
        }
        if (const std::optional<QString> motivo = Sem_Lugar(servidor)) {
            // Still linked, under the server's ETag: told once, and a change here goes up.
            Mantem(Registro_Com(r, Do_Registro(r), cartao.etag));
            Anota(Nota::Tipo::Nao_Colocado, r.href, QStringLiteral("%1: mudado no servidor, fica só lá: %2"),
                { Rotulo(servidor), *motivo });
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

    // An entry not yet synced that already holds these values, wherever it is (left by a sync
    // that was cut short, or a page another program wrote under another letter): the first of
    // their own letter, or else the first of all.
    std::optional<int> Igual_Sem_Registro(const Valores &valores)
    {
        const auto candidatas = indice.constFind(Chave_Valores(valores));
        if (candidatas == indice.cend())
            return std::nullopt;
        const std::optional<int> letra = Letra_Do_Nome(valores.nome);
        std::optional<int> achada;
        for (const int vaga : *candidatas) {
            if (registrada[vaga] || reservada[vaga] || plano.agenda[vaga].Vazia()
                || !Iguais_Normalizados(plano.agenda[vaga], valores))
                continue;
            if (letra && vaga / Vagas_Por_Letra == *letra && (!achada || *achada / Vagas_Por_Letra != *letra))
                achada = vaga;
            else if (!achada)
                achada = vaga;
        }
        return achada;
    }

    // A slot for these values: an entry not yet synced that holds them, or the first free slot
    // of their letter.
    std::optional<int> Lugar(const Valores &valores, bool *achou_igual = nullptr)
    {
        if (const std::optional<int> igual = Igual_Sem_Registro(valores)) {
            if (achou_igual)
                *achou_igual = true;
            return igual;
        }
        const std::optional<int> letra = Letra_Do_Nome(valores.nome);
        if (!letra)
            return std::nullopt;
        const int primeira = *letra * Vagas_Por_Letra;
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
            plano.notas.append({ Nota::Tipo::Conflito, a.href,
                QStringLiteral("%1: conflito; não há lugar livre na letra para guardar as duas versões, "
                               "nada mudou"),
                { Rotulo(a.local) } });
            return;
        }
        // Ours, in its own slot, is sent as a new card with the new entries; the server's takes the old slot.
        plano.agenda[*vaga] = a.local;
        Indexa(*vaga);
        const Valores servidor = Do_Cartao(a.cartao);
        plano.agenda[a.registro.vaga] = servidor;
        Registro novo = Registro_Com(a.registro, servidor, a.cartao.etag);
        novo.href = a.href;
        novo.uid = a.cartao.uid.isEmpty() ? a.registro.uid : a.cartao.uid;
        Mantem(novo);
        ++plano.recebidos;
        plano.notas.append({ Nota::Tipo::Conflito, a.href,
            QStringLiteral("conflito: %1 ficou em %2 (versão do servidor); %3 foi para %4 (versão daqui)")
                .arg(QStringLiteral("%1"), Descreve_Vaga(a.registro.vaga), QStringLiteral("%2"),
                    Descreve_Vaga(*vaga)),
            { Rotulo(servidor), Rotulo(a.local) } });
    }

    void Coloca_Mudanca(const Adiado &a)
    {
        const Valores servidor = Do_Cartao(a.cartao);
        const std::optional<int> vaga = Lugar(servidor);
        if (!vaga) {
            // Nowhere to go: the record stays, linked under the server's ETag, and the slot
            // keeps what it has.
            Mantem(Registro_Com(a.registro, Do_Registro(a.registro), a.cartao.etag));
            Anota(Nota::Tipo::Nao_Colocado, a.href,
                QStringLiteral("%1: mudado no servidor, fica só lá: a letra %2 está cheia"),
                { Rotulo(servidor), Letra_Rotulo(servidor.nome) });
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
        registrada[*vaga] = true;
        Mantem(novo);
        ++plano.recebidos;
    }

    void Coloca_Novo(const QString &href, const Cartao_Visto &cartao)
    {
        const Valores servidor = Do_Cartao(cartao);
        if (!cartao.lido) {
            plano.fora.insert(href, cartao.etag);
            Nao_Lido(href, cartao);
            return;
        }
        if (cartao.grupo) {
            Deixa_Grupo(href, cartao, nullptr);
            return;
        }
        bool igual = false;
        const std::optional<QString> motivo = Sem_Lugar(servidor);
        const std::optional<int> vaga = motivo ? Igual_Sem_Registro(servidor) : Lugar(servidor, &igual);
        if (motivo && vaga)
            igual = true;
        if (!vaga) {
            plano.fora.insert(href, cartao.etag);
            if (motivo)
                Anota(Nota::Tipo::Nao_Colocado, href, QStringLiteral("%1: fica só no servidor: %2"),
                    { servidor.nome.isEmpty() ? href : Rotulo(servidor), *motivo });
            else
                Anota(Nota::Tipo::Nao_Colocado, href,
                    QStringLiteral("%1: fica só no servidor: a letra %2 está cheia (")
                        + QString::number(Vagas_Por_Letra) + QStringLiteral(" contatos)"),
                    { Rotulo(servidor), Letra_Rotulo(servidor.nome) });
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
        for (const Envio &e : plano.envios)
            if (e.registro)
                com_registro[e.registro->vaga] = true;
        for (int vaga = 0; vaga < Total_Vagas; ++vaga) {
            const Valores valores = Entrada_Local(plano.agenda, vaga);
            if (valores.Vazia() || com_registro[vaga] || nao_enviada[vaga])
                continue;
            if (const std::optional<QString> motivo = Nao_Envia(valores)) {
                Nao_Enviado(vaga, valores, *motivo);
                continue;
            }
            const QString uid = novo_uid();
            const QString href = uid + QStringLiteral(".vcf");
            Envia({ Envio::Tipo::Novo, href, {}, uid, valores.nome, valores.telefone, {}, vaga,
                Registro { href, {}, uid, valores.nome, valores.telefone, vaga } });
        }
    }

    const QList<Registro> &registros;
    const Agenda &agenda;
    const Visao &visao;
    const std::function<QString()> &novo_uid;
    Plano plano;
    std::vector<bool> registrada; // the slot has a record of the last sync
    std::vector<bool> reservada; // the slot's content is decided
    std::vector<bool> nao_enviada; // its entry cannot become a card, and that is told
    QHash<QString, QList<int>> indice; // slots by Chave_Valores, as they were filled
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
        else if (r->vaga >= 0 && r->vaga < Total_Vagas && Entrada_Local(agenda, r->vaga) != Do_Registro(*r))
            hrefs << i.key();
    }
    return hrefs;
}

bool Registros_Coerentes(const QList<Registro> &registros)
{
    QSet<QString> hrefs;
    QSet<QString> uids;
    std::vector<bool> vagas(Total_Vagas, false);
    for (const Registro &r : registros) {
        if (r.href.isEmpty() || r.href.contains(u'/') || r.vaga < 0 || r.vaga >= Total_Vagas || vagas[r.vaga]
            || hrefs.contains(r.href) || (!r.uid.isEmpty() && uids.contains(r.uid)))
            return false;
        vagas[r.vaga] = true;
        hrefs.insert(r.href);
        if (!r.uid.isEmpty())
            uids.insert(r.uid);
    }
    return true;
}

Plano Reconcilia(const QList<Registro> &registros, const Agenda &agenda, const Visao &visao,
    const std::function<QString()> &novo_uid)
{
    return Planejador(registros, agenda, visao, novo_uid).Executa();
}
