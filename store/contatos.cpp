/*
 * Moves contacts between the store and a vCard or CSV file, in either direction, and returns an
 * exit status. The export reads every page into one list, formats it and replaces the file. The
 * import parses its file before it opens the store, then plans in memory: each contact is refused,
 * found already there or given the first free slot of its letter. Only then are the changed pages
 * written, in the store's order, and a report says what was left out and why.
 */
#include "contatos.h"

#include "armazenamento.h"
#include "csv.h"
#include "letras.h"
#include "pagina.h"
#include "vcard.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>

namespace
{

enum class Formato { Vcard, Csv };

// An import reads the whole file at once; a phone's export with photos stays far below this.
constexpr qint64 Tamanho_Maximo = qint64(256) << 20;

// Goes by what follows the last dot, in either case, and never by the content: lista.VCF is a
// vCard, lista.vcf.txt is refused.
std::optional<Formato> Formato_Do_Arquivo(const QString &arquivo)
{
    const QString sufixo = QFileInfo(arquivo).suffix();
    if (sufixo.compare(QLatin1String("vcf"), Qt::CaseInsensitive) == 0)
        return Formato::Vcard;
    if (sufixo.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return Formato::Csv;
    return std::nullopt;
}

QString Mensagem_Extensao(const QString &arquivo)
{
    return QStringLiteral("O arquivo %1 deve ter a extensão .vcf (vCard) ou .csv.").arg(arquivo);
}

// Every read of the store goes through here: the five slots of one page.
Resultado Le_Entradas(QChar letra, int pagina, Entradas &entradas)
{
    return Le_Pagina(Caminho_Relativo(letra, pagina), pagina, entradas);
}

// Both fields must be empty: an entry with a telephone and no name is still taken, and the import
// does not write over it.
bool Livre(const Entrada &entrada)
{
    return entrada.nome.isEmpty() && entrada.telefone.isEmpty();
}

// Why a page cannot hold the contact, in the user's words, or nothing: the page's own check,
// so that an import never plans what the save would refuse.
std::optional<QString> Motivo_Recusa(const Contato &contato)
{
    Entradas entradas {};
    entradas[0] = { contato.nome, contato.telefone };
    const std::optional<Recusa> recusa = Confere_Entradas(entradas);
    if (!recusa)
        return std::nullopt;
    const QString campo
        = recusa->campo == Recusa::Campo::Nome ? QStringLiteral("o nome") : QStringLiteral("o telefone");
    const char32_t c = recusa->caractere;
    if (c == U'\r' || c == U'\n' || c == 0x2028 || c == 0x2029)
        return campo + QStringLiteral(" tem uma quebra de linha");
    // The code has at least four hexadecimal digits. A printable character goes before it, as in Ж
    // U+0416; for U+0007 the code stands alone.
    const QString codigo = QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
    const QString mostrado = QChar::isPrint(c) ? QString::fromUcs4(&c, 1) + u' ' : QString();
    return campo + QStringLiteral(" tem o caractere %1(%2), que a agenda não guarda").arg(mostrado, codigo);
}

// A name as a report line shows it: on one line.
QString Para_Relato(QString texto)
{
    // The pair goes first: taken one by one, CR LF would show as two breaks.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    for (const char16_t quebra : { u'\r', u'\n', u'\x2028', u'\x2029' })
        texto.replace(QChar(quebra), QLatin1String("\\n"));
    return texto;
}

QString Rotulo(const Contato_Lido &lido, Formato formato)
{
    if (!lido.contato.nome.isEmpty())
        return Para_Relato(lido.contato.nome);
    return (formato == Formato::Vcard ? QStringLiteral("cartão %1") : QStringLiteral("linha %1"))
        .arg(lido.numero);
}

// On failure nothing is returned and `erro` has the reason; an empty file is no failure and gives
// empty bytes.
std::optional<QByteArray> Le_Arquivo(const QString &arquivo, QString &erro)
{
    const QFileInfo info(arquivo);
    if (!info.exists()) {
        erro = QStringLiteral("o arquivo não existe");
        return std::nullopt;
    }
    // A FIFO or a device would make the read wait for ever.
    if (!info.isFile()) {
        erro = QStringLiteral("não é um arquivo comum");
        return std::nullopt;
    }
    if (info.size() > Tamanho_Maximo) {
        erro = QStringLiteral("o arquivo passa de %1 MiB").arg(Tamanho_Maximo >> 20);
        return std::nullopt;
    }
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly)) {
        erro = entrada.errorString();
        return std::nullopt;
    }
    // One byte over the limit is asked for, so that a file that grew after the size check is
    // refused, not cut short: 268435457 bytes read are one too many.
    QByteArray bytes = entrada.read(Tamanho_Maximo + 1);
    if (entrada.error() != QFileDevice::NoError) {
        erro = entrada.errorString();
        return std::nullopt;
    }
    if (bytes.size() > Tamanho_Maximo) {
        erro = QStringLiteral("o arquivo passa de %1 MiB").arg(Tamanho_Maximo >> 20);
        return std::nullopt;
    }
    return bytes;
}

// The file is replaced only by a complete new one.
std::optional<QString> Grava_Arquivo(const QString &arquivo, const QByteArray &bytes)
{
    // Unbuffered, so that a failing write shows in write()'s result and is never committed.
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return saida.errorString();
    qint64 escrito = 0;
    while (escrito < bytes.size()) {
        const qint64 n = saida.write(bytes.constData() + escrito, bytes.size() - escrito);
        if (n <= 0)
            break;
        escrito += n;
    }
    if (escrito != bytes.size()) {
        const QString erro = saida.errorString();
        saida.cancelWriting();
        return erro;
    }
    if (!saida.commit())
        return saida.errorString();
    return std::nullopt;
}

// The pages of one letter as they will be after the import, page n at index n - 1. `lida` tells
// that the store's content was loaded, `mudou` which pages have to be written.
struct Letra_Planejada {
    std::array<Entradas, Paginas_Por_Letra> paginas {};
    std::array<bool, Paginas_Por_Letra> mudou {};
    bool lida = false;
};

// Where an accepted contact was put, kept so that a failed save can tell whose pages were not
// reached.
struct Colocacao {
    QString rotulo;
    int letra = 0; // index in Letras
    int pagina = 0; // 1..10
};

struct Nao_Importado {
    QString rotulo;
    QString motivo;
};

} // namespace

// Trims U+0020 only: tabs and no-break spaces stay. In a text of nothing but spaces `inicio`
// reaches `fim`, and the result is empty.
QString Apara_Valor(QStringView texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto[inicio] == u' ')
        ++inicio;
    while (fim > inicio && texto[fim - 1] == u' ')
        --fim;
    return texto.sliced(inicio, fim - inicio).toString();
}

// Returns 0 when the file was written, 2 for an extension it does not know and 1 for the other
// failures. It never creates a store: without the first page of A it stops.
int Exporta_Contatos(const QString &arquivo, QTextStream &saida, QTextStream &erros)
{
    const std::optional<Formato> formato = Formato_Do_Arquivo(arquivo);
    if (!formato) {
        erros << Mensagem_Extensao(arquivo) << '\n';
        erros.flush();
        return 2;
    }
    if (!Existe_Armazenamento()) {
        erros << QStringLiteral("Não há agenda para exportar: o arquivo %1 não existe.")
                     .arg(Caminho_Relativo(u'A', 1))
              << '\n';
        erros.flush();
        return 1;
    }

    // All pages are read before the file is touched, so one that cannot be read leaves an earlier
    // export as it was.
    QList<Contato_Guardado> contatos;
    for (const QChar letra : Letras) {
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina) {
            Entradas entradas;
            if (Resultado falha = Le_Entradas(letra, pagina, entradas)) {
                erros << falha->Mensagem() << '\n';
                erros.flush();
                return 1;
            }
            for (int posicao = 0; posicao < Posicoes_Por_Pagina; ++posicao)
                if (!entradas[posicao].nome.isEmpty())
                    contatos.append({ { entradas[posicao].nome, entradas[posicao].telefone }, letra, pagina,
                        posicao + 1 });
        }
    }

    const QByteArray bytes = *formato == Formato::Vcard ? Formata_Vcard(contatos) : Formata_Csv(contatos);
    if (const std::optional<QString> erro = Grava_Arquivo(arquivo, bytes)) {
        erros << QStringLiteral("Não foi possível gravar o arquivo %1:\n%2").arg(arquivo, *erro) << '\n';
        erros.flush();
        return 1;
    }
    saida << (contatos.size() == 1 ? QStringLiteral("1 contato exportado para %2.")
                                   : QStringLiteral("%1 contatos exportados para %2."))
                 .arg(contatos.size())
                 .arg(arquivo)
          << '\n';
    saida.flush();
    return 0;
}

// Returns 2 when the file itself cannot be used, 1 when the store fails or is held or some contact
// was left out, and 0 otherwise, even if contacts were already there.
int Importa_Contatos(const QString &arquivo, QTextStream &saida, QTextStream &erros)
{
    const auto falha_final = [&erros](const QString &mensagem, int status) {
        erros << mensagem << '\n';
        erros.flush();
        return status;
    };

    const std::optional<Formato> formato = Formato_Do_Arquivo(arquivo);
    if (!formato)
        return falha_final(Mensagem_Extensao(arquivo), 2);
    QString erro;
    const std::optional<QByteArray> bytes = Le_Arquivo(arquivo, erro);
    if (!bytes)
        return falha_final(QStringLiteral("Não foi possível ler o arquivo %1: %2.").arg(arquivo, erro), 2);
    // Parsed before the store is opened, so a file that cannot be parsed neither takes the lock
    // nor causes a store to be created.
    const Leitura_Contatos leitura = *formato == Formato::Vcard ? Le_Vcard(*bytes) : Le_Csv(*bytes);
    if (!leitura.erro.isEmpty()) {
        const QString tipo = *formato == Formato::Vcard ? QStringLiteral("vCard") : QStringLiteral("CSV");
        return falha_final(
            QStringLiteral("O arquivo %1 não é um arquivo %2: %3.").arg(arquivo, tipo, leitura.erro), 2);
    }

    // As a window's start: the store taken, cleared and made whole if there is none.
    Trava trava = Trava::Ocupada;
    if (Resultado falha = Abre_Armazenamento(trava))
        return falha_final(falha->Mensagem(), 1);
    // Abre_Armazenamento reports no failure when another process holds the store; only `trava`
    // tells.
    if (trava == Trava::Ocupada)
        return falha_final(Mensagem_Agenda_Aberta()
                + QStringLiteral(" Feche a agenda e importe de novo: nada foi importado."),
            1);

    // Every placement is worked out before the first page is written.
    std::array<Letra_Planejada, Letras.size()> letras;
    QList<Colocacao> colocacoes;
    QList<Nao_Importado> nao_importados;
    int ja_existentes = 0;
    for (const Contato_Lido &lido : leitura.contatos) {
        const QString rotulo = Rotulo(lido, *formato);
        if (!lido.problema.isEmpty()) {
            nao_importados.append({ rotulo, lido.problema });
            continue;
        }
        const Contato &contato = lido.contato;
        // The window's save rule, to the letter.
        const QString inicial = contato.nome.left(1).toUpper();
        // toUpper() can change the length: ß becomes SS, two units, and an empty name gives none.
        // Neither is looked up in Letras, and both are refused.
        const auto onde
            = inicial.size() == 1 ? std::find(Letras.begin(), Letras.end(), inicial.front()) : Letras.end();
        if (onde == Letras.end()) {
            nao_importados.append({ rotulo,
                QStringLiteral("a inicial %1 não é uma das letras da agenda").arg(Para_Relato(inicial)) });
            continue;
        }
        if (const std::optional<QString> motivo = Motivo_Recusa(contato)) {
            nao_importados.append({ rotulo, *motivo });
            continue;
        }

        const int indice = int(onde - Letras.begin());
        Letra_Planejada &letra = letras[indice];
        // Loaded at the letter's first contact and kept: a second read would lose what was already
        // planned. A failure here comes before any imported contact is saved.
        if (!letra.lida) {
            for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
                if (Resultado falha = Le_Entradas(*onde, pagina, letra.paginas[pagina - 1]))
                    return falha_final(falha->Mensagem(), 1);
            letra.lida = true;
        }
        bool repetido = false;
        Entrada *livre = nullptr;
        int pagina_livre = 0;
        // The search goes on past a free slot, since the same contact may lie further on: with a
        // gap on page 2 and the contact on page 7, it counts as existing. The planned pages are
        // searched, so a contact that is twice in the file is placed once. The same name with
        // another telephone takes a slot of its own.
        for (int pagina = 1; pagina <= Paginas_Por_Letra && !repetido; ++pagina) {
            for (Entrada &entrada : letra.paginas[pagina - 1]) {
                if (entrada.nome == contato.nome && entrada.telefone == contato.telefone) {
                    repetido = true;
                    break;
                }
                if (!livre && Livre(entrada)) {
                    livre = &entrada;
                    pagina_livre = pagina;
                }
            }
        }
        if (repetido) {
            ++ja_existentes;
            continue;
        }
        // With 10 pages of 5 slots, the 51st different contact of a letter ends here.
        if (!livre) {
            nao_importados.append({ rotulo,
                QStringLiteral("a letra %1 está cheia (%2 contatos)")
                    .arg(QChar(*onde))
                    .arg(Paginas_Por_Letra * Posicoes_Por_Pagina) });
            continue;
        }
        *livre = { contato.nome, contato.telefone };
        letra.mudou[pagina_livre - 1] = true;
        colocacoes.append({ rotulo, indice, pagina_livre });
    }

    // Pages in the store's order; after a failed save, what was meant for that page and the
    // pages after it is not in the store.
    qsizetype importados = colocacoes.size();
    std::optional<Falha> falha_gravacao;
    for (int indice = 0; indice < int(Letras.size()) && !falha_gravacao; ++indice) {
        for (int pagina = 1; pagina <= Paginas_Por_Letra && !falha_gravacao; ++pagina) {
            if (!letras[indice].mudou[pagina - 1])
                continue;
            falha_gravacao = Grava_Pagina(
                Caminho_Relativo(Letras[indice], pagina), pagina, letras[indice].paginas[pagina - 1]);
            if (!falha_gravacao)
                continue;
            // The list follows the order of the file, not of the store, so all of it is checked.
            // If page 3 of the letter at index 2 fails, index 1 and pages 1 and 2 of index 2 stay
            // counted, while the rest of index 2 and the later letters become not imported.
            for (const Colocacao &colocacao : colocacoes)
                if (colocacao.letra > indice || (colocacao.letra == indice && colocacao.pagina >= pagina)) {
                    nao_importados.append(
                        { colocacao.rotulo, QStringLiteral("a gravação da página falhou") });
                    --importados;
                }
        }
    }

    // No early return: the report below still has to tell which contacts were left out.
    if (falha_gravacao) {
        erros << falha_gravacao->Mensagem() << '\n';
        erros.flush();
    }
    for (const Nao_Importado &nao : nao_importados)
        saida << nao.rotulo << ": " << nao.motivo << '\n';
    saida << QStringLiteral("%1 importados, %2 já existentes, %3 não importados")
                 .arg(importados)
                 .arg(ja_existentes)
                 .arg(nao_importados.size())
          << '\n';
    saida.flush();
    // A failed save ends in 1 as well: only pages with a placement are marked, so at least one
    // contact was added to the list.
    return nao_importados.isEmpty() ? 0 : 1;
}
