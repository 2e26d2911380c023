/*
 * Checks the sync planner and the formats of its saved state and settings, with nothing on a
 * network or on disk. Each planning case gives Reconcilia three inputs: the records of the last
 * sync, the phone book and the server's cards. The plan that comes back is compared on its phone
 * book, its uploads and deletions, its counts and the records it would leave. Other tests check
 * which cards must be fetched before planning, what happens when a letter is full, and that the
 * state text is read back whole or refused whole. Qt Test runs each test once for each row of its
 * data function, where it has one.
 */
#include "estado.h"
#include "reconciliacao.h"

#include <QTest>

// The plan of a sync, rule by rule: each row is the last sync's records, the phone book and the
// server as they are now, and what the plan must do with them.

namespace
{

// Slots are numbered letter by letter, 50 to a letter and 5 to a page: A starts at 0, B at 50, and
// Vaga('D', 2, 3) is 150 + 5 + 3 = 158. Pages count from 1 and positions from 0.
int Vaga(char letra, int pagina = 1, int posicao = 0)
{
    // The index is dereferenced unchecked, so letra must be a letter that has one.
    return Vaga_Da_Entrada(*Indice_Da_Letra(QLatin1Char(letra)), pagina, posicao);
}

// A card whose content was fetched. The vCard text is the same stub for every card and holds no
// name or phone, so the expectations rest on the fields. It is non-empty because plano() requires
// a text to patch in each Altera.
Cartao_Visto Cartao(const QString &etag, const QString &uid, const QString &nome, const QString &telefone)
{
    return { etag, true, uid, nome, telefone, "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n", false, {}, {},
        {}, {} };
}

// A card only listed (its ETag), not fetched.
Cartao_Visto Listado(const QString &etag)
{
    // The false marks the content as not read; a row may use this only where the ETag alone is
    // enough to decide.
    return { etag, false, {}, {}, {}, {}, false, {}, {}, {}, {} };
}

// Rows fill this by position, so a field added or moved here shifts the values of every row below.
struct Caso {
    QList<Registro> registros;
    QMap<int, Valores> agenda;
    Visao visao;
    QMap<int, Valores> esperado; // every slot that is not free once the plan is done
    // Compared as a list, so the order of the uploads counts too.
    QStringList envios; // "Novo href", "Altera href If-Match", "Apaga href If-Match"
    int conflitos = 0;
    int nao_colocados = 0;
    QStringList registros_esperados; // "href etag vaga" of the new state; etag "" when an Envio fills it
};

} // namespace

// Lets a Caso travel through the QVariant-based test table. It has to come after the complete
// struct and outside the namespace.
Q_DECLARE_METATYPE(Caso)

class Tst_Reconciliacao : public QObject
{
    Q_OBJECT

private slots:
    void plano_data();
    void plano();
    void cartoes_a_ler();
    void letra_cheia();
    void estado_ida_e_volta();
    void estado_estranho_data();
    void estado_estranho();
};

void Tst_Reconciliacao::plano_data()
{
    QTest::addColumn<Caso>("caso");
    // The common ancestor of most rows. A side has changed when it differs from this record: the
    // phone book by name or phone, the server by an ETag other than e1.
    const Registro ana { "ana.vcf", "e1", "ana", "Ana Lima", "111", Vaga('A') };
    const Valores ana_local { "Ana Lima", "111" };

    QTest::newRow("nada mudou") << Caso { { ana }, { { Vaga('A'), ana_local } },
        { { "ana.vcf", Listado("e1") } }, { { Vaga('A'), ana_local } }, {}, 0, 0, { "ana.vcf e1 0" } };
    // The two spaces in "ana.vcf  0" enclose an empty ETag: the server gives the patched card a
    // new one, known only after the upload.
    QTest::newRow("mudou aqui: remenda o cartão com If-Match") << Caso { { ana },
        { { Vaga('A'), { "Ana Lima", "222" } } }, { { "ana.vcf", Cartao("e1", "ana", "Ana Lima", "111") } },
        { { Vaga('A'), { "Ana Lima", "222" } } }, { "Altera ana.vcf e1" }, 0, 0, { "ana.vcf  0" } };
    QTest::newRow("apagado aqui: apaga com If-Match")
        << Caso { { ana }, {}, { { "ana.vcf", Listado("e1") } }, {}, { "Apaga ana.vcf e1" }, 0, 0, {} };
    // The local values still equal the record, so the server's are taken without a conflict, and
    // slot 0 is kept because the letter is still A.
    QTest::newRow("mudou no servidor") << Caso { { ana }, { { Vaga('A'), ana_local } },
        { { "ana.vcf", Cartao("e2", "ana", "Ana Lima Souza", "333") } },
        { { Vaga('A'), { "Ana Lima Souza", "333" } } }, {}, 0, 0, { "ana.vcf e2 0" } };
    QTest::newRow("apagado no servidor")
        << Caso { { ana }, { { Vaga('A'), ana_local } }, {}, {}, {}, 0, 0, {} };
    // A slot belongs to a letter, so the entry cannot stay where it was: slot 0 is freed and the
    // record moves to 50, the first slot of B.
    QTest::newRow("mudou de letra no servidor") << Caso { { ana }, { { Vaga('A'), ana_local } },
        { { "ana.vcf", Cartao("e2", "ana", "Beatriz Lima", "111") } },
        { { Vaga('B'), { "Beatriz Lima", "111" } } }, {}, 0, 0, { "ana.vcf e2 50" } };
    // Both phones reduce to the digits 1111 and the names differ only by a leading space. The
    // local spelling stays, nothing is sent, and only the ETag advances to e2.
    QTest::newRow("mudou dos dois lados, igual normalizado")
        << Caso { { ana }, { { Vaga('A'), { "Ana Lima", "(11) 1-1" } } },
               { { "ana.vcf", Cartao("e2", "ana", " Ana Lima", "11 11") } },
               { { Vaga('A'), { "Ana Lima", "(11) 1-1" } } }, {}, 0, 0, { "ana.vcf e2 0" } };
    // The server's version keeps the href and slot 0; the local edit moves to slot 1, the next
    // free one, and goes up as a card of its own. Neither edit overwrites the other.
    QTest::newRow("conflito: as duas versões ficam") << Caso { { ana },
        { { Vaga('A'), { "Ana Lima", "222" } } }, { { "ana.vcf", Cartao("e2", "ana", "Ana Lima", "333") } },
        { { Vaga('A'), { "Ana Lima", "333" } }, { Vaga('A', 1, 1), { "Ana Lima", "222" } } },
        { "Novo u1.vcf" }, 1, 0, { "ana.vcf e2 0", "u1.vcf  1" } };
    // The server's version leaves for slot 50, so the local edit can stay in slot 0 and only needs
    // a new card.
    QTest::newRow("conflito: a versão do servidor é de outra letra") << Caso { { ana },
        { { Vaga('A'), { "Ana Lima", "222" } } }, { { "ana.vcf", Cartao("e2", "ana", "Bia Lima", "333") } },
        { { Vaga('A'), { "Ana Lima", "222" } }, { Vaga('B'), { "Bia Lima", "333" } } }, { "Novo u1.vcf" }, 1,
        0, { "ana.vcf e2 50", "u1.vcf  0" } };
    // An edit outlives a deletion on the other side. The card is created again under its old href,
    // with no ETag to match, and this is not counted as a conflict.
    QTest::newRow("apagado no servidor e mudado aqui: enviado de novo")
        << Caso { { ana }, { { Vaga('A'), { "Ana Lima", "222" } } }, {},
               { { Vaga('A'), { "Ana Lima", "222" } } }, { "Novo ana.vcf" }, 0, 0, { "ana.vcf  0" } };
    // The mirror case: the server's edit outlives the local deletion and returns to slot 0.
    QTest::newRow("apagado aqui e mudado no servidor: volta")
        << Caso { { ana }, {}, { { "ana.vcf", Cartao("e2", "ana", "Ana Lima", "333") } },
               { { Vaga('A'), { "Ana Lima", "333" } } }, {}, 0, 0, { "ana.vcf e2 0" } };
    QTest::newRow("apagado dos dois lados") << Caso { { ana }, {}, {}, {}, {}, 0, 0, {} };
    // Caio has no record but already holds slot 100, so Carla goes to 101. Expected records are
    // written in sorted order, because plano() sorts what it obtained.
    QTest::newRow("cartão novo no servidor: primeira vaga livre da letra") << Caso { {},
        { { Vaga('C'), { "Caio", "" } } }, { { "c.vcf", Cartao("e1", "c", "Carla Dias", "9") } },
        { { Vaga('C'), { "Caio", "" } }, { Vaga('C', 1, 1), { "Carla Dias", "9" } } }, { "Novo u1.vcf" }, 0,
        0, { "c.vcf e1 101", "u1.vcf  100" } };
    // A card that cannot be placed leaves no record, so its absence from the phone book is not
    // later taken for a local deletion.
    QTest::newRow("cartão com K fica no servidor")
        << Caso { {}, {}, { { "k.vcf", Cartao("e1", "k", "Karen", "") } }, {}, {}, 0, 1, {} };
    QTest::newRow("cartão sem nome fica no servidor")
        << Caso { {}, {}, { { "x.vcf", Cartao("e1", "x", "", "123") } }, {}, {}, 0, 1, {} };
    QTest::newRow("cartão com caractere que a página não guarda") << Caso { {}, {},
        { { "o.vcf", Cartao("e1", "o", QStringLiteral("Olga \u03a9"), "") } }, {}, {}, 0, 1, {} };
    // One character past the limit, the smallest length that must be refused.
    QTest::newRow("cartão com nome grande demais para uma página") << Caso { {}, {},
        { { "g.vcf", Cartao("e1", "g", QString(Tamanho_Maximo_Valor + 1, u'G'), "") } }, {}, {}, 0, 1, {} };
    QTest::newRow("vaga só com telefone não vira cartão")
        << Caso { {}, { { Vaga('D'), { "", "5" } } }, {}, { { Vaga('D'), { "", "5" } } }, {}, 0, 0, {} };
    // The name decides whether an entry exists for the sync. The card is deleted and the record
    // dropped, but the phone left in the slot is not touched.
    QTest::newRow("nome apagado aqui conta como exclusão")
        << Caso { { ana }, { { Vaga('A'), { "", "111" } } }, { { "ana.vcf", Listado("e1") } },
               { { Vaga('A'), { "", "111" } } }, { "Apaga ana.vcf e1" }, 0, 0, {} };
    QTest::newRow("entrada nova aqui: cartão novo") << Caso { {}, { { Vaga('D', 2, 3), { "Davi", "5" } } },
        {}, { { Vaga('D', 2, 3), { "Davi", "5" } } }, { "Novo u1.vcf" }, 0, 0, { "u1.vcf  158" } };
    // With no records, 12-34 and 1234 compare equal, so the card is linked to slot 200 instead of
    // being placed a second time and the entry uploaded again.
    QTest::newRow("estado perdido: iguais normalizados se juntam") << Caso { {},
        { { Vaga('E'), { "Elisa", "12-34" } } }, { { "e.vcf", Cartao("e1", "e", "Elisa", "1234") } },
        { { Vaga('E'), { "Elisa", "12-34" } } }, {}, 0, 0, { "e.vcf e1 200" } };
    // The record is found again by its UID and takes the new href and ETag; matching by href alone
    // would look like one deletion and one new card.
    QTest::newRow("o servidor mudou o href, o UID ficou") << Caso { { ana }, { { Vaga('A'), ana_local } },
        { { "outro.vcf", Cartao("e5", "ana", "Ana Lima", "111") } }, { { Vaga('A'), ana_local } }, {}, 0, 0,
        { "outro.vcf e5 0" } };
    // Slot 3 already holds the local edit, so it serves as the conflict copy and no third entry is
    // made. It still has to be uploaded, and its record points to slot 3.
    QTest::newRow("sincronia cortada: a cópia do conflito já existe aqui") << Caso { { ana },
        { { Vaga('A'), { "Ana Lima", "222" } }, { Vaga('A', 1, 3), { "Ana Lima", "222" } } },
        { { "ana.vcf", Cartao("e2", "ana", "Ana Lima", "333") } },
        { { Vaga('A'), { "Ana Lima", "333" } }, { Vaga('A', 1, 3), { "Ana Lima", "222" } } },
        { "Novo u1.vcf" }, 1, 0, { "ana.vcf e2 0", "u1.vcf  3" } };
    // Here the copy exists only on the server, as u0.vcf. It is brought into slot 1 and nothing is
    // sent; uploading the edit again would duplicate it.
    QTest::newRow("sincronia cortada: a cópia já foi enviada")
        << Caso { { ana }, { { Vaga('A'), { "Ana Lima", "222" } } },
               { { "ana.vcf", Cartao("e2", "ana", "Ana Lima", "333") },
                   { "u0.vcf", Cartao("e9", "u0", "Ana Lima", "222") } },
               { { Vaga('A'), { "Ana Lima", "333" } }, { Vaga('A', 1, 1), { "Ana Lima", "222" } } }, {}, 1, 0,
               { "ana.vcf e2 0", "u0.vcf e9 1" } };
    // The same rule as the state file's: records that cannot all be right are none (a slow sync).
    QTest::newRow("estado com dois registros numa vaga não vale")
        << Caso { { ana, { "dup.vcf", "e1", "dup", "Ana Lima", "111", Vaga('A') } },
               { { Vaga('A'), { "Ana Lima", "222" } } },
               { { "ana.vcf", Cartao("e1", "ana", "Ana Lima", "111") },
                   { "dup.vcf", Cartao("e1", "dup", "Ana Lima", "111") } },
               { { Vaga('A'), { "Ana Lima", "222" } }, { Vaga('A', 1, 1), ana_local },
                   { Vaga('A', 1, 2), ana_local } },
               { "Novo u1.vcf" }, 0, 0, { "ana.vcf e1 1", "dup.vcf e1 2", "u1.vcf  0" } };
}

void Tst_Reconciliacao::plano()
{
    QFETCH(Caso, caso);
    // Sized to all slots, so those a row does not mention are present and free.
    Agenda agenda(Total_Vagas);
    for (auto i = caso.agenda.cbegin(); i != caso.agenda.cend(); ++i)
        agenda[i.key()] = *i;
    // Starts again for each row, so the first card a plan creates is u1.vcf.
    int uids = 0;
    const Plano plano = Reconcilia(
        caso.registros, agenda, caso.visao, [&uids] { return QStringLiteral("u%1").arg(++uids); });

    QMap<int, Valores> obtido;
    for (int vaga = 0; vaga < Total_Vagas; ++vaga)
        if (!plano.agenda[vaga].Vazia())
            obtido.insert(vaga, plano.agenda[vaga]);
    // Checked slot by slot first, so that a failure names the slot and its values. An unexpected
    // slot fails here too, since value() gives empty values for a missing key; a slot that should
    // be filled but is not shows up only in the key comparison after this.
    for (auto i = obtido.cbegin(); i != obtido.cend(); ++i)
        QVERIFY2(caso.esperado.value(i.key()) == *i,
            qPrintable(QStringLiteral("vaga %1: %2 / %3").arg(i.key()).arg(i->nome, i->telefone)));
    QCOMPARE(obtido.keys(), caso.esperado.keys());

    QStringList envios;
    for (const Envio &e : plano.envios) {
        if (e.tipo == Envio::Tipo::Novo)
            envios << QStringLiteral("Novo ") + e.href;
        else
            envios << (e.tipo == Envio::Tipo::Altera ? QStringLiteral("Altera ") : QStringLiteral("Apaga "))
                    + e.href + u' ' + e.etag;
        if (e.tipo == Envio::Tipo::Altera)
            QVERIFY2(!e.base.isEmpty(), "a change patches the server's card");
    }
    QCOMPARE(envios, caso.envios);
    QCOMPARE(plano.conflitos, caso.conflitos);
    QCOMPARE(plano.nao_colocados, caso.nao_colocados);
    // The new state is in two parts: records that hold already, and those carried by an upload.
    // They are joined here to check the state as it would be once every upload succeeds.
    QList<Registro> todos = plano.registros;
    for (const Envio &e : plano.envios)
        if (e.registro)
            todos.append(*e.registro);
    QStringList registros;
    for (const Registro &r : todos) {
        registros << QStringLiteral("%1 %2 %3").arg(r.href, r.etag).arg(r.vaga);
        // A record must hold exactly what its slot holds, or the next sync would see a local edit
        // nobody made.
        QCOMPARE(plano.agenda[r.vaga], (Valores { r.nome, r.telefone }));
    }
    registros.sort();
    QCOMPARE(registros, caso.registros_esperados);
    QVERIFY(Registros_Coerentes(todos));
    // Every conflict and every unplaced card has to be told to the user; other notes may come on
    // top, so this is a lower bound.
    QCOMPARE(plano.notas.size() >= caso.conflitos + caso.nao_colocados, true);
}

void Tst_Reconciliacao::cartoes_a_ler()
{
    const QList<Registro> registros = { { "a.vcf", "e1", "a", "Ana", "1", Vaga('A') },
        { "b.vcf", "e1", "b", "Bia", "2", Vaga('B') }, { "c.vcf", "e1", "c", "Caio", "3", Vaga('C') },
        { "d.vcf", "e1", "d", "Davi", "4", Vaga('D') } };
    Agenda agenda(Total_Vagas);
    agenda[Vaga('A')] = { "Ana", "1" }; // unchanged on both sides
    agenda[Vaga('B')] = { "Bia", "2" }; // changed on the server
    agenda[Vaga('C')] = { "Caio", "33" }; // changed here: its card is patched
    // D emptied here: read, since a group card is not deleted
    const Visao visao = { { "a.vcf", Listado("e1") }, { "b.vcf", Listado("e2") }, { "c.vcf", Listado("e1") },
        { "d.vcf", Listado("e1") }, { "novo.vcf", Listado("e1") } };
    // Only a.vcf is left out: its ETag and its slot both match the record, so its content could
    // change nothing.
    QCOMPARE(
        Cartoes_A_Ler(registros, agenda, visao), (QStringList { "b.vcf", "c.vcf", "d.vcf", "novo.vcf" }));
}

// A letter with no free slot: a new card stays on the server, and a conflict changes nothing.
void Tst_Reconciliacao::letra_cheia()
{
    Agenda agenda(Total_Vagas);
    // Fills every slot of Z, which leaves no room for a conflict copy or a new card.
    for (int i = 0; i < Vagas_Por_Letra; ++i)
        agenda[Vaga('Z') + i] = { QStringLiteral("Zeca %1").arg(i), "" };
    const Registro zeca { "z.vcf", "e1", "z", "Zeca 0", "", Vaga('Z') };
    // The record has no phone, this side now has 9 and the server 8, so Zeca 0 is in conflict.
    agenda[Vaga('Z')] = { "Zeca 0", "9" };
    QList<Registro> registros = { zeca };
    // The other entries match their records and ETags, so none of them frees a slot. Their UIDs
    // are empty, which does not count as repeated.
    for (int i = 1; i < Vagas_Por_Letra; ++i)
        registros.append({ QStringLiteral("z%1.vcf").arg(i), "e1", {}, QStringLiteral("Zeca %1").arg(i), "",
            Vaga('Z') + i });
    Visao visao
        = { { "z.vcf", Cartao("e2", "z", "Zeca 0", "8") }, { "novo.vcf", Cartao("e1", "n", "Zilda", "") } };
    for (int i = 1; i < Vagas_Por_Letra; ++i)
        visao.insert(QStringLiteral("z%1.vcf").arg(i), Listado("e1"));
    const Plano plano = Reconcilia(registros, agenda, visao, [] { return QStringLiteral("u"); });
    // Neither version wins by default: the server's 8 is not written over the local 9, and nothing
    // is sent.
    QCOMPARE(plano.agenda, agenda);
    QVERIFY(plano.envios.isEmpty());
    // Zilda alone is counted; the postponed conflict is not an unplaced card.
    QCOMPARE(plano.nao_colocados, 1);
    QVERIFY(plano.registros.contains(zeca)); // the old record, so the conflict is seen again
    QVERIFY(std::any_of(plano.notas.cbegin(), plano.notas.cend(),
        [](const Nota &n) { return n.nomes.join(u' ').contains(QStringLiteral("Zilda")); }));
}

// What the state file holds comes back whole; a record that cannot be one makes the file damaged.
void Tst_Reconciliacao::estado_ida_e_volta()
{
    Estado estado;
    estado.livro = QStringLiteral("https://127.0.0.1:5232/ana/agenda/");
    estado.token = QStringLiteral("http://radicale.org/ns/sync/abc");
    estado.ctag = QStringLiteral("\"c1\"");
    // Picks values a text format could spoil: quotes, accents, a weak ETag, empty fields, and the
    // first and last slots.
    estado.registros = { { "a.vcf", "\"e1\"", "a", QStringLiteral("Ána \"Lima\""), "1 / 2", 0 },
        { QStringLiteral("José.vcf"), "W/\"e2\"", "", "", "", Total_Vagas - 1 } };
    estado.fora = { { "k.vcf", "\"e3\"" } };
    QString erro;
    const std::optional<Estado> lido = Interpreta_Estado(Formata_Estado(estado), erro);
    // Has to come before the dereference below: on failure it prints the reason and leaves the
    // test.
    QVERIFY2(lido, qPrintable(erro));
    QCOMPARE(*lido, estado);
    // The certificate's line breaks must survive the round trip as well.
    const Configuracao configuracao { estado.livro, "ana",
        "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n" };
    QCOMPARE(Interpreta_Configuracao(Formata_Configuracao(configuracao), erro), configuracao);
}

void Tst_Reconciliacao::estado_estranho_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("registros"); // -1: not a state file at all
    QTest::newRow("vazio") << QByteArray() << -1;
    QTest::newRow("não é JSON") << QByteArray("{ nada") << -1;
    QTest::newRow("outra versão") << QByteArray(R"({"versao": 2, "registros": []})") << -1;
    QTest::newRow("lista") << QByteArray("[1, 2]") << -1;
    // An absent UID and an empty one are both accepted, and two records without a UID do not
    // clash.
    QTest::newRow("registros bons") << QByteArray(
        R"({"versao": 1, "registros": [{"href": "a.vcf", "vaga": 3, "uid": "u"},
            {"href": "b.vcf", "vaga": 4, "uid": ""}, {"href": "c.vcf", "vaga": 5}],
            "fora": [{"href": "k.vcf", "etag": "\"1\""}]})")
                                    << 3;
    // Goes before each bad record below, so a refusal shows that one bad record spoils the whole
    // file. The repeated href, slot and UID clash with the values here.
    const QByteArray bom = R"({"href": "a.vcf", "vaga": 3, "uid": "u"})";
    for (const auto &[nome, ruim] : std::initializer_list<std::pair<const char *, QByteArray>> {
             { "href vazio", R"({"href": "", "vaga": 1})" },
             { "href com barra", R"({"href": "../b.vcf", "vaga": 2})" },
             { "vaga além do fim", R"({"href": "c.vcf", "vaga": 1250})" },
             { "sem vaga", R"({"href": "d.vcf"})" }, { "vaga negativa", R"({"href": "e.vcf", "vaga": -1})" },
             { "não é objeto", "7" }, { "href repetido", R"({"href": "a.vcf", "vaga": 4})" },
             { "vaga repetida", R"({"href": "f.vcf", "vaga": 3})" },
             { "uid repetido", R"({"href": "g.vcf", "vaga": 5, "uid": "u"})" } })
        QTest::newRow(nome) << QByteArray(R"({"versao": 1, "registros": [)" + bom + ", " + ruim + "]}") << -1;
    QTest::newRow("fora com barra") << QByteArray(R"({"versao": 1, "fora": [{"href": "/x.vcf"}]})") << -1;
    // A card is either linked to a slot or left out, so one href in both lists is refused.
    QTest::newRow("fora e registro") << QByteArray(
        R"({"versao": 1, "registros": [)" + bom + R"(], "fora": [{"href": "a.vcf"}]})")
                                     << -1;
}

void Tst_Reconciliacao::estado_estranho()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, registros);
    QString erro;
    const std::optional<Estado> lido = Interpreta_Estado(bytes, erro);
    // Zero would still mean a readable file with no records; only -1 expects a refusal, which must
    // then come with a reason.
    QCOMPARE(lido.has_value(), registros >= 0);
    if (lido)
        QCOMPARE(lido->registros.size(), registros);
    else
        QVERIFY(!erro.isEmpty());
}

QTEST_GUILESS_MAIN(Tst_Reconciliacao)
#include "tst_reconciliacao.moc"
