#include "cartao.h"
#include "livro_memoria.h"
#include "rodada.h"

#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

// The round applied against an address book and a phone book in memory: a 412 mid-round, a
// refused card, a stop after each action of a round (then the next sync must converge), and
// the servers' ways that a sync must survive.

namespace
{

int Vaga(char letra, int pagina = 1, int posicao = 0)
{
    return Vaga_Da_Entrada(*Indice_Da_Letra(QLatin1Char(letra)), pagina, posicao);
}

using Lado = QList<QPair<QString, QString>>; // (name, phone), sorted

struct Sincronia {
    Relatorio relatorio;
    Fim_Rodada fim;
    QString Texto() const
    {
        QStringList linhas;
        for (const Nota &n : relatorio.notas)
            linhas << n.modelo + QStringLiteral(" [") + n.nomes.join(QStringLiteral(", ")).left(80) + u']';
        return linhas.join(u'\n');
    }
};

class Mundo
{
public:
    Livro_Memoria livro;
    Lado_Memoria local;
    Contador_Acoes acoes;
    int uids = 0;

    Mundo()
    {
        livro.acoes = &acoes;
        local.acoes = &acoes;
    }

    Sincronia Sincroniza()
    {
        Estado estado;
        estado.livro = QStringLiteral("memoria");
        if (!local.estado.isEmpty()) {
            QString erro;
            const std::optional<Estado> lido = Interpreta_Estado(local.estado, erro);
            if (lido)
                estado = *lido;
        }
        Sincronia s;
        s.fim.tipo = Fim_Rodada::Tipo::De_Novo;
        for (int rodada = 0; rodada < 3 && s.fim.tipo == Fim_Rodada::Tipo::De_Novo; ++rodada)
            s.fim = Faz_Rodada(
                livro, local, estado, s.relatorio, [this] { return QStringLiteral("u%1").arg(++uids); });
        return s;
    }

    Lado Servidor() const
    {
        Lado lado;
        for (const auto &c : livro.cartoes) {
            const Dados_Cartao d = Le_Cartao(c.texto);
            if (!d.grupo)
                lado.append({ d.nome, d.telefone });
        }
        std::sort(lado.begin(), lado.end());
        return lado;
    }

    Lado Aqui() const
    {
        Lado lado;
        for (const Valores &v : local.agenda)
            if (!v.nome.isEmpty())
                lado.append({ v.nome, v.telefone });
        std::sort(lado.begin(), lado.end());
        return lado;
    }

    QString Href(const QString &nome) const
    {
        for (auto i = livro.cartoes.cbegin(); i != livro.cartoes.cend(); ++i)
            if (Le_Cartao(i->texto).nome == nome)
                return i.key();
        return {};
    }

    // The phone edits a card's name and phone.
    void Telefone_Muda(const QString &nome, const QString &novo_nome, const QString &telefone)
    {
        const QString href = Href(nome);
        QVERIFY2(!href.isEmpty(), qPrintable(nome));
        livro.Poe(href, Remenda_Cartao(livro.cartoes[href].texto, novo_nome, telefone));
    }
};

#define VERIFICA_IGUAIS(m)                                                                                   \
    do {                                                                                                     \
        QCOMPARE((m).Servidor(), (m).Aqui());                                                                \
        const Lado aqui = (m).Aqui();                                                                        \
        QVERIFY2(std::adjacent_find(aqui.cbegin(), aqui.cend()) == aqui.cend(), "duplicates");               \
    } while (false)

// A sync after which nothing is left to do: the next one writes nothing on either side.
#define VERIFICA_ESTAVEL(m)                                                                                  \
    do {                                                                                                     \
        const int escritas = (m).livro.escritas;                                                             \
        const Agenda antes = (m).local.agenda;                                                               \
        const Sincronia s = (m).Sincroniza();                                                                \
        QCOMPARE(int(s.fim.tipo), int(Fim_Rodada::Tipo::Feita));                                             \
        QCOMPARE((m).livro.escritas, escritas);                                                              \
        QVERIFY((m).local.agenda == antes);                                                                  \
        QCOMPARE(s.relatorio.recebidos + s.relatorio.enviados + s.relatorio.apagados_aqui                    \
                + s.relatorio.apagados_no_servidor,                                                          \
            0);                                                                                              \
    } while (false)

// Both sides synced, then changed on both sides in every way a round handles: edits, deletions,
// a conflict, new entries and cards, a card that moves to another letter, and a card deleted on
// the phone whose slot a new card of the same letter takes in the same sync.
void Prepara(Mundo &m)
{
    m.local.agenda[Vaga('A')] = { "Ana", "1" };
    m.local.agenda[Vaga('B')] = { "Bruno", "2" };
    m.local.agenda[Vaga('C')] = { "Caio", "3" };
    m.local.agenda[Vaga('D')] = { "Davi", "4" };
    m.local.agenda[Vaga('E')] = { "Eva", "5" };
    m.livro.Poe("f.vcf", Cria_Cartao("f", "Fabio", "6"));
    m.Sincroniza();

    m.livro.Tira(m.Href("Bruno"));
    m.livro.Poe("beto.vcf", Cria_Cartao("beto", "Beto", "22"));
    m.local.agenda[Vaga('A')] = { "Ana", "11" };
    m.Telefone_Muda("Caio", "Caio", "33");
    m.local.agenda[Vaga('D')] = {};
    m.local.agenda[Vaga('E')] = { "Eva", "55" };
    m.Telefone_Muda("Eva", "Eva", "555");
    m.local.agenda[Vaga('G')] = { "Gil", "7" };
    m.livro.Poe("h.vcf", Cria_Cartao("h", "Hugo", "8"));
    m.Telefone_Muda("Fabio", "Gabriel", "6");
    m.acoes.feitas = 0;
    m.livro.escritas = 0;
}

} // namespace

class Tst_Rodada : public QObject
{
    Q_OBJECT

private slots:
    void aplica();
    void parada_depois_de_cada_acao();
    void conflito_durante_a_escrita();
    void cartao_recusado();
    void apagado_no_telefone_depois_do_envio_data();
    void apagado_no_telefone_depois_do_envio();
    void token_do_futuro();
    void mudado_para_o_que_nao_cabe();
    void estado_perdido_fora_da_letra();
    void cartao_que_nao_vem();
    void tamanhos();
    void grupos();
    void simbolos_retirados();
    void ao_acaso();
};

void Tst_Rodada::aplica()
{
    Mundo m;
    Prepara(m);
    const Sincronia s = m.Sincroniza();
    QCOMPARE(int(s.fim.tipo), int(Fim_Rodada::Tipo::Feita));
    VERIFICA_IGUAIS(m);
    const Lado esperado = { { "Ana", "11" }, { "Beto", "22" }, { "Caio", "33" }, { "Eva", "55" },
        { "Eva", "555" }, { "Gabriel", "6" }, { "Gil", "7" }, { "Hugo", "8" } };
    QCOMPARE(m.Aqui(), esperado);
    // Each count is what was done: Ana changed, Eva's copy and Gil new; Davi deleted there;
    // Beto, Caio, Hugo, Gabriel and Eva's server version here; Bruno deleted here.
    QCOMPARE(s.relatorio.enviados, 3);
    QCOMPARE(s.relatorio.apagados_no_servidor, 1);
    QCOMPARE(s.relatorio.recebidos, 5);
    QCOMPARE(s.relatorio.apagados_aqui, 1);
    QCOMPARE(s.relatorio.Conta(Nota::Tipo::Conflito), 1);
    VERIFICA_ESTAVEL(m);
}

// A kill after any one write of a round, on the server, a page or the state: the next sync
// converges to what an unbroken one gives, with no duplicate and no edit lost.
void Tst_Rodada::parada_depois_de_cada_acao()
{
    Mundo referencia;
    Prepara(referencia);
    referencia.Sincroniza();
    const int acoes = referencia.acoes.feitas;
    QVERIFY(acoes >= 8);
    for (int parada = 1; parada <= acoes; ++parada) {
        Mundo m;
        Prepara(m);
        m.acoes.parada = parada;
        bool parou = false;
        try {
            m.Sincroniza();
        } catch (const Parada &) {
            parou = true;
        }
        QVERIFY2(parou, qPrintable(QString::number(parada)));
        m.acoes.parada = -1;
        const Sincronia s = m.Sincroniza();
        QVERIFY2(s.fim.tipo == Fim_Rodada::Tipo::Feita, qPrintable(QString::number(parada)));
        if (m.Aqui() != referencia.Aqui())
            qWarning() << "parada" << parada << m.Aqui() << s.Texto();
        QCOMPARE(m.Aqui(), referencia.Aqui());
        VERIFICA_IGUAIS(m);
        VERIFICA_ESTAVEL(m);
    }
}

// The phone writes a card between the sync's read and its write: the 412 ends the round, the
// next round reads it again, and both versions stay.
void Tst_Rodada::conflito_durante_a_escrita()
{
    Mundo m;
    m.livro.Poe("f.vcf", Cria_Cartao("f", "Fabio", "1"));
    m.Sincroniza();
    m.local.agenda[Vaga('F')] = { "Fabio", "2" };
    m.livro.antes_de_escrever = [&m](const QString &) { m.Telefone_Muda("Fabio", "Fabio", "3"); };
    const Sincronia s = m.Sincroniza();
    QCOMPARE(int(s.fim.tipo), int(Fim_Rodada::Tipo::Feita));
    QCOMPARE(s.relatorio.rodadas_aplicadas, 2);
    QCOMPARE(m.Aqui(), (Lado { { "Fabio", "2" }, { "Fabio", "3" } }));
    VERIFICA_IGUAIS(m);
    QCOMPARE(s.relatorio.enviados, 1); // the copy; the refused patch is not counted
    QCOMPARE(s.relatorio.Conta(Nota::Tipo::Conflito), 1);
    VERIFICA_ESTAVEL(m);
}

void Tst_Rodada::cartao_recusado()
{
    Mundo m;
    m.local.agenda[Vaga('P')] = { "Paulo", "1" };
    m.local.agenda[Vaga('Q')] = { "Quitéria", "2" };
    m.livro.recusa = [](const QByteArray &texto) { return texto.contains("Paulo"); };
    Sincronia s = m.Sincroniza();
    QCOMPARE(m.Servidor(), (Lado { { "Quitéria", "2" } }));
    QCOMPARE(s.relatorio.enviados, 1);
    QCOMPARE(s.relatorio.notas.size(), 1);
    QCOMPARE(s.relatorio.notas[0].nomes.value(0), QStringLiteral("Paulo"));
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.notas.size(), 1); // told again: it is tried again
    m.livro.recusa = nullptr;
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.enviados, 1);
    VERIFICA_IGUAIS(m);
    VERIFICA_ESTAVEL(m);
}

void Tst_Rodada::apagado_no_telefone_depois_do_envio_data()
{
    QTest::addColumn<bool>("xandikos");
    QTest::newRow("Radicale") << false;
    QTest::newRow("Xandikos") << true;
}

// The token kept covers our own writes: a card we made and the phone deleted is seen as deleted.
void Tst_Rodada::apagado_no_telefone_depois_do_envio()
{
    QFETCH(bool, xandikos);
    Mundo m;
    m.livro.como_xandikos = xandikos;
    m.local.agenda[Vaga('A')] = { "Ana", "1" };
    m.local.agenda[Vaga('B')] = { "Bia", "2" };
    m.local.agenda[Vaga('C')] = { "Caio", "3" };
    m.Sincroniza();
    m.livro.Tira(m.Href("Bia"));
    const Sincronia s = m.Sincroniza();
    QCOMPARE(s.relatorio.apagados_aqui, 1);
    QCOMPARE(m.Aqui(), (Lado { { "Ana", "1" }, { "Caio", "3" } }));
    VERIFICA_IGUAIS(m);
    VERIFICA_ESTAVEL(m);
}

// A server rebuilt at the same URL answers the old token with no change: the sync lists it all.
void Tst_Rodada::token_do_futuro()
{
    Mundo m;
    m.livro.token_do_futuro_aceito = true;
    for (int i = 0; i < 5; ++i)
        m.local.agenda[Vaga('L') + i] = { QStringLiteral("Lia %1").arg(i), QString::number(i) };
    m.Sincroniza();
    m.Sincroniza();
    m.livro.cartoes.clear();
    m.livro.Poe("x.vcf", Cria_Cartao("x", "Xavier", "8"));
    m.livro.Poe("z.vcf", Cria_Cartao("z", "Zeca", "9"));
    m.livro.Reconstroi();
    m.Sincroniza();
    VERIFICA_IGUAIS(m);
    QCOMPARE(m.Aqui(), (Lado { { "Xavier", "8" }, { "Zeca", "9" } }));
    VERIFICA_ESTAVEL(m);
}

// The phone makes a synced name one the phone book cannot hold: told once, the entry stays
// linked, an edit here goes up and a deletion here deletes the card.
void Tst_Rodada::mudado_para_o_que_nao_cabe()
{
    Mundo m;
    m.local.agenda[Vaga('O')] = { "Olga", "1" };
    m.Sincroniza();
    // A letter a page has no byte for (an emoji is left out, as the import leaves it out).
    m.Telefone_Muda("Olga", QStringLiteral("Olga \u0141"), "1");
    Sincronia s = m.Sincroniza();
    QCOMPARE(s.relatorio.Conta(Nota::Tipo::Nao_Colocado), 1);
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.notas.size(), 0);
    QCOMPARE(s.relatorio.Conta(Nota::Tipo::Nao_Colocado), 0);
    m.local.agenda[Vaga('O')] = { "Olga", "99" };
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.enviados, 1);
    QVERIFY(m.Servidor().contains(qMakePair(QStringLiteral("Olga"), QStringLiteral("99"))));
    m.local.agenda[Vaga('O')] = {};
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.apagados_no_servidor, 1);
    QVERIFY(m.livro.cartoes.isEmpty());

    // Renamed there and deleted here before a sync: the card stays there, said once.
    m.local.agenda[Vaga('O')] = { "Otto", "2" };
    m.Sincroniza();
    m.Telefone_Muda("Otto", QStringLiteral("Otto \u0141"), "2");
    m.local.agenda[Vaga('O')] = {};
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.apagados_no_servidor, 0);
    QCOMPARE(s.relatorio.Conta(Nota::Tipo::Nao_Colocado), 1);
    QCOMPARE(m.livro.cartoes.size(), 1);
}

// An entry another program wrote under another letter is matched to its card after a lost
// state, not sent and placed again.
void Tst_Rodada::estado_perdido_fora_da_letra()
{
    Mundo m;
    m.local.agenda[Vaga('M', 2, 1)] = { "Paula", "5" };
    m.local.agenda[Vaga('J')] = { "Karen", "6" };
    m.Sincroniza();
    QCOMPARE(m.livro.cartoes.size(), 2);
    m.local.estado.clear();
    const Sincronia s = m.Sincroniza();
    QCOMPARE(s.relatorio.enviados, 0);
    QCOMPARE(s.relatorio.recebidos, 0);
    QCOMPARE(m.livro.cartoes.size(), 2);
    QCOMPARE(m.Aqui(), (Lado { { "Karen", "6" }, { "Paula", "5" } }));
    VERIFICA_ESTAVEL(m);
}

// A card the server cannot return is named and skipped; the rest of the sync goes on, and the
// card is tried again.
void Tst_Rodada::cartao_que_nao_vem()
{
    Mundo m;
    m.livro.Poe("a.vcf", Cria_Cartao("a", "Ana", "1"));
    m.livro.Poe("x.vcf", Cria_Cartao("x", "Xavier", "2"));
    m.livro.nunca_devolve.insert("x.vcf");
    m.local.agenda[Vaga('B')] = { "Bia", "3" };
    Sincronia s = m.Sincroniza();
    QCOMPARE(int(s.fim.tipo), int(Fim_Rodada::Tipo::Feita));
    QCOMPARE(m.Aqui(), (Lado { { "Ana", "1" }, { "Bia", "3" } }));
    QCOMPARE(s.relatorio.Conta(Nota::Tipo::Nao_Colocado), 1);
    QCOMPARE(s.relatorio.notas[0].nomes.value(0), QStringLiteral("x.vcf"));
    m.livro.nunca_devolve.clear();
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.recebidos, 1);
    VERIFICA_IGUAIS(m);
}

// What is uploaded passes the bounds of what is read back; long values keep the state file
// small and still compare.
void Tst_Rodada::tamanhos()
{
    Mundo m;
    m.local.agenda[Vaga('G')] = { QString(Tamanho_Maximo_Valor + 1, u'G'), "1" };
    for (int i = 0; i < 30; ++i)
        m.local.agenda[Vaga('L') + i] = { QStringLiteral("L%1").arg(i) + QString(600000, u'l'), "2" };
    Sincronia s = m.Sincroniza();
    QCOMPARE(s.relatorio.enviados, 30);
    QCOMPARE(s.relatorio.notas.size(), 1);
    QVERIFY(m.local.estado.size() < (1 << 20));
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.enviados, 0);
    QCOMPARE(s.relatorio.notas.size(), 1);
    m.local.agenda[Vaga('L') + 3].telefone = "3";
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.enviados, 1);
    QCOMPARE(m.livro.cartoes.size(), 30);

    // Cards whose slots, named in the state before the pages, would pass its bound.
    Mundo grandes;
    for (int i = 0; i < 20; ++i)
        grandes.livro.Poe(QStringLiteral("m%1.vcf").arg(i),
            Cria_Cartao(
                QStringLiteral("m%1").arg(i), QStringLiteral("M%1").arg(i) + QString(900000, u'm'), "1"));
    s = grandes.Sincroniza();
    QCOMPARE(int(s.fim.tipo), int(Fim_Rodada::Tipo::Feita));
    QCOMPARE(s.relatorio.recebidos, 20);
    VERIFICA_IGUAIS(grandes);
    VERIFICA_ESTAVEL(grandes);
}

void Tst_Rodada::grupos()
{
    Mundo m;
    m.livro.Poe("g.vcf", "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:g\r\nKIND:group\r\nFN:Trabalho\r\nEND:VCARD\r\n");
    m.livro.Poe("h.vcf",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:h\r\nX-ADDRESSBOOKSERVER-KIND:group\r\nFN:Grupo "
        "Amigos\r\nEND:VCARD\r\n");
    m.livro.Poe("a.vcf", Cria_Cartao("a", "Ana", "1"));
    const QByteArray grupo = m.livro.cartoes["g.vcf"].texto;
    Sincronia s = m.Sincroniza();
    QCOMPARE(m.Aqui(), (Lado { { "Ana", "1" } }));
    QCOMPARE(s.relatorio.Conta(Nota::Tipo::Grupo), 2);
    QCOMPARE(s.relatorio.Conta(Nota::Tipo::Nao_Colocado), 0);
    QCOMPARE(m.livro.cartoes["g.vcf"].texto, grupo);
    VERIFICA_ESTAVEL(m);

    // A group an earlier version took for an entry: clearing that entry here leaves the group.
    Mundo antigo;
    antigo.livro.Poe("t.vcf", Cria_Cartao("t", "Trabalho", ""));
    antigo.Sincroniza();
    antigo.livro.cartoes["t.vcf"].texto = grupo;
    antigo.local.agenda[Vaga('T')] = {};
    s = antigo.Sincroniza();
    QCOMPARE(s.relatorio.apagados_no_servidor, 0);
    QCOMPARE(s.relatorio.Conta(Nota::Tipo::Grupo), 1);
    QCOMPARE(antigo.livro.cartoes["t.vcf"].texto, grupo);
    VERIFICA_ESTAVEL(antigo);
}

// Both sides changed at random, each sync stopped at random after some action or let run; after
// every sync that runs whole, both sides hold the same entries, none twice, and the next sync
// has nothing to do (vdirsyncer's state machine, with a fixed seed).
// A server's card taken in without the symbols the phone book cannot hold is told once, with
// what it became; a card taken whole, or one left as it was, is not told.
void Tst_Rodada::simbolos_retirados()
{
    Mundo m;
    m.livro.Poe(QStringLiteral("ana.vcf"),
        QStringLiteral(
            "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:ana\r\nFN:Ana 😀\r\nTEL:1 ❤️\r\nEND:VCARD\r\n")
            .toUtf8());
    m.livro.Poe(QStringLiteral("bia.vcf"),
        Cria_Cartao(QStringLiteral("bia"), QStringLiteral("Bia"), QStringLiteral("2")));
    Sincronia s = m.Sincroniza();
    QCOMPARE(s.relatorio.recebidos, 2);
    QCOMPARE(s.relatorio.limpos.size(), 1);
    const Relatorio::Limpo &limpo = s.relatorio.limpos.first();
    QCOMPARE(limpo.href, QStringLiteral("ana.vcf"));
    QCOMPARE(limpo.nome_lido, QStringLiteral("Ana 😀"));
    QCOMPARE(limpo.nome, QStringLiteral("Ana"));
    QCOMPARE(limpo.telefone_lido, QStringLiteral("1 ❤️"));
    QCOMPARE(limpo.telefone, QStringLiteral("1"));
    QVERIFY(limpo.retirados.simbolos && !limpo.retirados.controles);
    QCOMPARE(Descreve_Retirados(limpo.retirados, limpo.nome, {}),
        QStringLiteral("importado sem os símbolos que a agenda não guarda, como «Ana»"));
    s = m.Sincroniza();
    QVERIFY(s.relatorio.limpos.isEmpty());
    // Changed on the server again, still with its symbol: told again.
    m.Telefone_Muda(QStringLiteral("Ana"), QStringLiteral("Ana Dias 😀"), QStringLiteral("1"));
    s = m.Sincroniza();
    QCOMPARE(s.relatorio.limpos.size(), 1);
    QCOMPARE(s.relatorio.limpos.first().nome, QStringLiteral("Ana Dias"));
}

void Tst_Rodada::ao_acaso()
{
    QRandomGenerator acaso(20270103);
    Mundo m;
    int nomes = 0;
    const auto novo_nome = [&] {
        return QString(Letra_Da_Barra(int(acaso.bounded(Total_Vagas / Vagas_Por_Letra))))
            + QStringLiteral("nome %1").arg(++nomes);
    };
    const auto telefone = [&] { return QString::number(acaso.bounded(1000, 9999)); };
    for (int passo = 0; passo < 60; ++passo) {
        for (int n = int(acaso.bounded(1, 5)); n > 0; --n) {
            const QStringList hrefs = m.livro.cartoes.keys();
            switch (acaso.bounded(8)) {
            case 0: {
                const QString uid = QStringLiteral("p%1").arg(passo * 10 + n);
                m.livro.Poe(uid + QStringLiteral(".vcf"), Cria_Cartao(uid, novo_nome(), telefone()));
                break;
            }
            case 1:
                if (!hrefs.isEmpty()) {
                    const QString href = hrefs[int(acaso.bounded(hrefs.size()))];
                    const Dados_Cartao d = Le_Cartao(m.livro.cartoes[href].texto);
                    m.livro.Poe(href, Remenda_Cartao(m.livro.cartoes[href].texto, d.nome, telefone()));
                }
                break;
            case 2: // never the last card: an emptied book is refused on purpose (servidor_vazio)
                if (hrefs.size() > 1)
                    m.livro.Tira(hrefs[int(acaso.bounded(hrefs.size()))]);
                break;
            case 3:
            case 4:
            case 5: {
                const QString nome = novo_nome();
                const int primeira = Vaga(nome[0].toLatin1());
                for (int vaga = primeira; vaga < primeira + Vagas_Por_Letra; ++vaga)
                    if (m.local.agenda[vaga].Vazia()) {
                        m.local.agenda[vaga] = { nome, telefone() };
                        break;
                    }
                break;
            }
            default: {
                const int vaga = int(acaso.bounded(Total_Vagas));
                for (int i = 0; i < Total_Vagas; ++i) {
                    Valores &v = m.local.agenda[(vaga + i) % Total_Vagas];
                    if (!v.nome.isEmpty()) {
                        if (acaso.bounded(2))
                            v.telefone = telefone();
                        else
                            v = {};
                        break;
                    }
                }
            }
            }
        }
        if (acaso.bounded(2)) {
            m.acoes.feitas = 0;
            m.acoes.parada = int(acaso.bounded(1, 8));
            try {
                m.Sincroniza();
            } catch (const Parada &) {
            }
            m.acoes.parada = -1;
        }
        const Sincronia s = m.Sincroniza();
        QVERIFY2(s.fim.tipo == Fim_Rodada::Tipo::Feita,
            qPrintable(QStringLiteral("passo %1: %2 %3 %4")
                           .arg(passo)
                           .arg(int(s.fim.tipo))
                           .arg(int(s.fim.motivo))
                           .arg(s.fim.detalhe)));
        VERIFICA_IGUAIS(m);
        VERIFICA_ESTAVEL(m);
    }
    QVERIFY(m.livro.cartoes.size() > 5);
}

QTEST_GUILESS_MAIN(Tst_Rodada)
#include "tst_rodada.moc"
