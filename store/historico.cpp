/*
 * Turns page changes into checked, tab-separated lines, appends them to the history, and reads
 * them back from the end. On the way in, Mudancas_Da_Pagina yields the changed slots, Anota
 * formats and appends them, and Confirma syncs the same descriptor, so the two calls go to one
 * object in that order. On the way out, Percorre_Historico takes lines from Leitor_Reverso, parses
 * them with Interpreta_Registro and rewinds a Vagas_Historico copy of the pages to judge each one.
 * Compacta_Historico keeps one continuous run of lines, and Anota calls it before appending to an
 * oversized file.
 */
#include "historico.h"

#include "arquivo.h"
#include "pastas.h"
#include "sistema.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace
{

constexpr Falha::Operacao Gravar = Falha::Operacao::Gravar_Arquivo;
constexpr Falha::Operacao Ler = Falha::Operacao::Ler_Arquivo;
// The step of the reverse reader and of the compaction, whose one buffer has exactly this size: no
// read into it may ask for more.
constexpr qint64 Bloco = 64 * 1024;

thread_local QList<Mudanca> ultimas;

struct Codigo_Origem {
    Origem origem;
    const char *codigo;
};
// Codes as stored in the file, apart from the accented names Nome_Origem shows. Changing one makes
// the lines already written with it unreadable, and an origin missing here would be written as an
// empty field, which Interpreta_Registro refuses.
constexpr Codigo_Origem Codigos[] = { { Origem::Outra, "outra" }, { Origem::Janela, "janela" },
    { Origem::Desfazer, "desfazer" }, { Origem::Importacao, "importacao" },
    { Origem::Sincronia, "sincronia" }, { Origem::Restauracao, "restauracao" } };

// Keeps tabs and line ends out of a value, so that a raw tab always parts fields and a raw LF
// always ends a record. Working on bytes is enough: in UTF-8 no byte of a multi-byte character
// equals one of these four.
void Escapa(QByteArray &saida, const QString &valor)
{
    for (const char c : valor.toUtf8()) {
        switch (c) {
        case '\\':
            saida += "\\\\";
            break;
        case '\t':
            saida += "\\t";
            break;
        case '\n':
            saida += "\\n";
            break;
        case '\r':
            saida += "\\r";
            break;
        default:
            saida += c;
        }
    }
}

std::optional<QString> Desescapa(std::string_view campo)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(campo.size()));
    for (size_t i = 0; i < campo.size(); ++i) {
        if (campo[i] != '\\') {
            bytes += campo[i];
            continue;
        }
        // A backslash needs a partner: one at the end of the field, or before a character Escapa
        // never writes, refuses the whole field rather than guessing a value.
        if (++i == campo.size())
            return std::nullopt;
        switch (campo[i]) {
        case '\\':
            bytes += '\\';
            break;
        case 't':
            bytes += '\t';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return QString::fromUtf8(bytes);
}

quint16 Verificacao(QByteArrayView bytes)
{
    return qChecksum(bytes, Qt::ChecksumIso3309);
}

std::optional<qint64> Numero(std::string_view texto)
{
    qint64 numero = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), numero);
    // The whole text must be the number: "12x", an empty text and a value past qint64 all give
    // nothing.
    if (erro != std::errc() || fim != texto.data() + texto.size() || texto.empty())
        return std::nullopt;
    return numero;
}

QString Relativo()
{
    return Caminho_Historico_Relativo();
}

QByteArray Nativo()
{
    return QFile::encodeName(Caminho_Completo(Relativo()));
}

int Indice_Letra(QChar letra)
{
    const auto achada = std::find(Letras.begin(), Letras.end(), letra);
    return achada == Letras.end() ? -1 : int(achada - Letras.begin());
}

// pread until `tamanho` bytes are in or the file ends; -1 with errno on failure.
qint64 Le_Em(int fd, char *destino, qint64 tamanho, qint64 posicao)
{
    qint64 lidos = 0;
    while (lidos < tamanho) {
        const ssize_t n = ::pread(fd, destino + lidos, size_t(tamanho - lidos), off_t(posicao + lidos));
        // A signal interrupted the call before anything was read: the same range is asked for
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // The file ended early, so the count returned is short; callers compare it with what they
        // asked for.
        if (n == 0)
            break;
        lidos += n;
    }
    return lidos;
}

// The file's lines from the last back, a torn last one left out. Holds one block and the line
// being read, never the file.
class Leitor_Reverso
{
public:
    explicit Leitor_Reverso(int fd_, qint64 tamanho)
        : fd(fd_)
        , inicio(tamanho)
    {
    }
    // The next line back, without its LF; false at the file's start or on a read failure (erro).
    bool Anterior(QByteArray &linha)
    {
        for (;;) {
            // The first LF found from the end closes the last complete line: anything after
            // it is a torn append.
            // Qt takes a negative start as counted from the end.
            const qsizetype lf = resto.size() >= 2 ? resto.lastIndexOf('\n', resto.size() - 2) : -1;
            // Runs until the file's last LF is found, reading further back if need be. From then
            // on resto always ends with an LF, which is why the search above starts at size - 2.
            // With "a\nb\nto", resto is cut to "a\nb\n"; the LF at 1 then gives "b" and leaves
            // "a\n".
            if (primeira_procura) {
                const qsizetype ultimo = resto.lastIndexOf('\n');
                if (ultimo >= 0) {
                    resto.truncate(ultimo + 1);
                    primeira_procura = false;
                    continue;
                }
            } else if (lf >= 0) {
                linha = resto.sliced(lf + 1, resto.size() - lf - 2);
                resto.truncate(lf + 1);
                return true;
            } else if (inicio == 0) {
                // No LF comes before the file's first line, so what is left is that line and its
                // own LF.
                if (resto.isEmpty())
                    return false;
                linha = resto.first(resto.size() - 1);
                resto.clear();
                return true;
            }
            // Reached only when the whole file has no LF: a lone torn line is not handed out.
            if (inicio == 0)
                return false;
            const qint64 tamanho = std::min(Bloco, inicio);
            QByteArray bloco(qsizetype(tamanho), Qt::Uninitialized);
            if (Le_Em(fd, bloco.data(), tamanho, inicio - tamanho) != tamanho) {
                erro = errno ? errno : EIO;
                return false;
            }
            inicio -= tamanho;
            resto.prepend(bloco);
        }
    }
    int erro = 0;

private:
    int fd;
    qint64 inicio;
    QByteArray resto;
    bool primeira_procura = true;
};

// The history opened for reading, and its size; not opened, and no failure, when there is none.
Resultado Abre_Para_Ler(Descritor &arquivo, qint64 &tamanho)
{
    // Without waiting: a FIFO in its place would wait for a writer.
    arquivo = Abre_Arquivo(Nativo(), O_RDONLY | O_NONBLOCK);
    // A missing file returns success with `arquivo` unopened, so callers must test Aberto() as
    // well as the result.
    if (!arquivo.Aberto())
        return errno == ENOENT ? std::nullopt : Resultado(Falha { Ler, Relativo(), errno });
    struct stat info;
    if (::fstat(arquivo.Numero(), &info) != 0)
        return Falha { Ler, Relativo(), errno };
    // The readers rely on a size and on reads at any offset, which a folder or a pipe does not
    // offer.
    if (!S_ISREG(info.st_mode))
        return Falha { Ler, Relativo(), Falha::Causa::Nao_Comum };
    // Readers stop at the size taken here; lines appended later are not seen through this call.
    tamanho = info.st_size;
    return std::nullopt;
}

} // namespace

QString Nome_Origem(Origem origem)
{
    switch (origem) {
    case Origem::Janela:
        return QStringLiteral("janela");
    case Origem::Desfazer:
        return QStringLiteral("desfazer");
    case Origem::Importacao:
        return QStringLiteral("importação");
    case Origem::Sincronia:
        return QStringLiteral("sincronia");
    case Origem::Restauracao:
        return QStringLiteral("restauração");
    case Origem::Outra:
        break;
    }
    return QStringLiteral("outro programa");
}

QString Caminho_Historico_Relativo()
{
    return QStringLiteral("\\historico.tsv");
}

// Positions are kept from 0 here and written from 1 in the file. Equal pages give an empty list,
// for which Anota does not even open the file.
QList<Mudanca> Mudancas_Da_Pagina(
    QChar letra, int pagina, const Entradas &antes, const Entradas &depois, qint64 momento, Origem origem)
{
    QList<Mudanca> mudancas;
    for (int s = 0; s < Posicoes_Por_Pagina; ++s)
        if (antes[s] != depois[s])
            mudancas.append({ momento, origem, letra, pagina, s, antes[s], depois[s], true });
    return mudancas;
}

// Fields in order: instant, origin code, slot, name and phone before, name and phone after, check.
// Letter B, page 3, position 1 is written "B3.2". Interpreta_Registro reads the same order, so the
// two change together.
QByteArray Formata_Registro(const Mudanca &m)
{
    QByteArray linha = QByteArray::number(m.momento);
    linha += '\t';
    for (const Codigo_Origem &codigo : Codigos)
        if (codigo.origem == m.origem)
            linha += codigo.codigo;
    linha += '\t';
    linha += QString(m.letra).toLatin1() + QByteArray::number(m.pagina) + '.'
        + QByteArray::number(m.posicao + 1);
    for (const QString *valor : { &m.antes.nome, &m.antes.telefone, &m.depois.nome, &m.depois.telefone }) {
        linha += '\t';
        Escapa(linha, *valor);
    }
    linha += '\t';
    // The check covers everything before it, the last tab included, and is padded to four digits
    // (0x2f as "002f") because the reader expects that width.
    linha += QByteArray::number(Verificacao(linha), 16).rightJustified(4, '0');
    linha += '\n';
    return linha;
}

std::optional<Mudanca> Interpreta_Registro(QByteArrayView bytes)
{
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    const std::string_view linha(bytes.data(), size_t(bytes.size()));
    const size_t ultima = linha.rfind('\t');
    // The last tab and four hexadecimal digits make 5 bytes; any other length is refused before
    // the check is computed.
    if (ultima == std::string_view::npos || linha.size() - ultima != 5)
        return std::nullopt;
    const auto verificacao = [&]() -> std::optional<quint16> {
        quint16 valor = 0;
        const std::string_view hex = linha.substr(ultima + 1);
        const auto [fim, erro] = std::from_chars(hex.data(), hex.data() + hex.size(), valor, 16);
        if (erro != std::errc() || fim != hex.data() + hex.size())
            return std::nullopt;
        return valor;
    }();
    // Computed over the same bytes as in Formata_Registro, up to and including the last tab. It
    // comes before the fields are split, so damaged text is dropped early.
    if (!verificacao || *verificacao != Verificacao(bytes.first(qsizetype(ultima + 1))))
        return std::nullopt;

    std::array<std::string_view, 7> campos;
    size_t inicio = 0;
    for (size_t c = 0; c < campos.size(); ++c) {
        const size_t fim = c + 1 < campos.size() ? linha.find('\t', inicio) : ultima;
        if (fim == std::string_view::npos || fim > ultima)
            return std::nullopt;
        campos[c] = linha.substr(inicio, fim - inicio);
        inicio = fim + 1;
    }
    if (inicio != ultima + 1)
        return std::nullopt;

    Mudanca m;
    const std::optional<qint64> momento = Numero(campos[0]);
    if (!momento)
        return std::nullopt;
    m.momento = *momento;
    const auto codigo = std::find_if(std::begin(Codigos), std::end(Codigos),
        [&](const Codigo_Origem &c) { return campos[1] == c.codigo; });
    if (codigo == std::end(Codigos))
        return std::nullopt;
    m.origem = codigo->origem;
    const std::string_view vaga = campos[2];
    const size_t ponto = vaga.find('.');
    // The shortest slot is "A1.1", four characters. A letter outside Letras must stop here, since
    // Vagas_Historico turns it into an array index without checking.
    if (vaga.size() < 4 || ponto == std::string_view::npos || !E_Letra(QChar(vaga[0])))
        return std::nullopt;
    m.letra = QChar(vaga[0]);
    const std::optional<qint64> pagina = Numero(vaga.substr(1, ponto - 1));
    const std::optional<qint64> posicao = Numero(vaga.substr(ponto + 1));
    // These bounds protect the same index. "B3.2" passes and becomes page 3, position 1; "B11.1"
    // and "B3.0" are refused.
    if (!pagina || !posicao || *pagina < 1 || *pagina > Paginas_Por_Letra || *posicao < 1
        || *posicao > Posicoes_Por_Pagina)
        return std::nullopt;
    m.pagina = int(*pagina);
    m.posicao = int(*posicao) - 1;
    QString *valores[] = { &m.antes.nome, &m.antes.telefone, &m.depois.nome, &m.depois.telefone };
    for (int v = 0; v < 4; ++v) {
        std::optional<QString> valor = Desescapa(campos[size_t(3 + v)]);
        if (!valor)
            return std::nullopt;
        *valores[v] = std::move(*valor);
    }
    return m;
}

// Closes the file when Confirma was not reached, without a sync. Lines already appended stay in
// the file.
Anotacao::~Anotacao()
{
    if (fd >= 0)
        ::close(fd);
}

// An empty list leaves fd at -1, which Confirma takes as nothing to sync. On success the
// descriptor stays open for Confirma, so call this once before each Confirma.
Resultado Anotacao::Anota(const QList<Mudanca> &mudancas)
{
    if (mudancas.isEmpty())
        return std::nullopt;
    QByteArray linhas;
    for (const Mudanca &m : mudancas)
        linhas += Formata_Registro(m);
    const QByteArray nativo = Nativo();
    // The second turn exists only for the compaction, which puts another file under the name: the
    // descriptor opened before it would still lead to the old one. The size is not tested again on
    // that turn, so one append compacts at most once.
    for (int vez = 0; vez < 2; ++vez) {
        // Never through a link: the record would land in whatever file it names.
        fd = Abre_Arquivo(nativo, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666).Solta();
        if (fd < 0)
            return errno == ELOOP ? Falha { Gravar, Relativo(), Falha::Causa::Nao_Comum }
                                  : Falha { Gravar, Relativo(), errno };
        struct stat info;
        if (::fstat(fd, &info) != 0)
            return Falha { Gravar, Relativo(), errno };
        if (!S_ISREG(info.st_mode))
            return Falha { Gravar, Relativo(), Falha::Causa::Nao_Comum };
        if (info.st_size > Tamanho_Maximo_Historico && vez == 0) {
            ::close(fd);
            // Cleared so that the destructor does not close the same number again if the
            // compaction fails.
            fd = -1;
            if (Resultado falha = Compacta_Historico(QDateTime::currentMSecsSinceEpoch()))
                return falha;
            continue;
        }
        char ultimo = '\n';
        if (info.st_size > 0 && Le_Em(fd, &ultimo, 1, info.st_size - 1) != 1)
            return Falha { Gravar, Relativo(), errno };
        // A torn append stays a line of its own, which its check then refuses.
        if (ultimo != '\n')
            linhas.prepend('\n');
        // Empty covers both a file O_CREAT has just made and one that already held nothing; either
        // way Confirma also syncs the folder.
        if (info.st_size == 0)
            nova = true;
        break;
    }
    // All records go out as one buffer, and O_APPEND puts them at the end wherever the earlier
    // read was. A failure may leave part of a line, which the next Anota closes with its leading
    // LF.
    if (const int erro = Escreve_Tudo(fd, linhas))
        return Falha { Gravar, Relativo(), erro };
    return std::nullopt;
}

Resultado Anotacao::Confirma()
{
    if (fd < 0)
        return std::nullopt;
    const int erro = Sincroniza_Arquivo(fd);
    ::close(fd);
    // Closed and cleared before the error is looked at, so both outcomes leave nothing for the
    // destructor.
    fd = -1;
    if (erro)
        return Falha { Gravar, Relativo(), erro };
    // A file just made is on the disk only once its name is. A folder that cannot be synced
    // is not a reason to refuse the save: the lines are on the disk, and the page's own folder
    // sync, which follows, tells the user.
    if (nova)
        (void)Sincroniza_Pasta(Pasta_Agenda_Nativa().constData());
    return std::nullopt;
}

// Loads a page on first use into two copies: `agora` stays as read, while `entao` is the one
// returned and rewound. B page 3 has index 1 * 10 + 3 - 1 = 12. The letter must be in Letras and
// the page from 1 to Paginas_Por_Letra.
Entradas &Vagas_Historico::Pagina(QChar letra, int pagina)
{
    const size_t indice = size_t(Indice_Letra(letra) * Paginas_Por_Letra + pagina - 1);
    if (!agora[indice]) {
        Entradas lidas;
        // An unreadable page holds nothing the history could compare.
        (void)Le_Pagina(letra, pagina, lidas);
        agora[indice] = lidas;
        entao[indice] = std::move(lidas);
    }
    return *entao[indice];
}

const Entrada &Vagas_Historico::Valor(QChar letra, int pagina, int posicao)
{
    return Pagina(letra, pagina)[size_t(posicao)];
}

void Vagas_Historico::Define(QChar letra, int pagina, int posicao, const Entrada &valor)
{
    Pagina(letra, pagina)[size_t(posicao)] = valor;
}

QList<Vagas_Historico::Pagina_Mudada> Vagas_Historico::Paginas_Diferentes()
{
    QList<Pagina_Mudada> paginas;
    for (size_t i = 0; i < agora.size(); ++i) {
        // Never loaded, so no record read so far concerned this page.
        if (!agora[i])
            continue;
        bool difere = false;
        for (int s = 0; s < Posicoes_Por_Pagina; ++s)
            difere = difere || (*agora[i])[size_t(s)] != (*entao[i])[size_t(s)];
        // Undoes the index of Pagina: 12 gives Letras[1], B, and page 12 % 10 + 1 = 3. Pages whose
        // records were not applied, or cancel out, compare equal and are left out.
        if (difere)
            paginas.append(
                { Letras[i / Paginas_Por_Letra], int(i % Paginas_Por_Letra) + 1, *agora[i], *entao[i] });
    }
    return paginas;
}

// Say a slot holds C and its records, newest first, are B to C, B to X, A to B. The first matches
// C and rewinds the slot to B; the second does not match, so it is not applied and rewinds
// nothing; the third matches B and leaves A. Rewinding on an unapplied record would misjudge every
// older one of that slot. A `vagas` that already holds pages goes on from its rewound values, not
// from the disk.
Resultado Percorre_Historico(const std::function<bool(const Mudanca &)> &visita, Vagas_Historico *vagas)
{
    Descritor guarda;
    qint64 tamanho = 0;
    if (Resultado falha = Abre_Para_Ler(guarda, tamanho); falha || !guarda.Aberto())
        return falha;
    const int fd = guarda.Numero();
    Vagas_Historico proprias;
    Vagas_Historico &estado = vagas ? *vagas : proprias;
    Leitor_Reverso leitor(fd, tamanho);
    QByteArray linha;
    while (leitor.Anterior(linha)) {
        std::optional<Mudanca> m = Interpreta_Registro(linha);
        if (!m)
            continue;
        m->aplicada = estado.Valor(m->letra, m->pagina, m->posicao) == m->depois;
        // Asked before the rewind, so stopping at a record leaves its slot as it was just after
        // that record.
        if (!visita(*m))
            return std::nullopt;
        if (m->aplicada)
            estado.Define(m->letra, m->pagina, m->posicao, m->antes);
    }
    // Anterior returns false both at the start of the file and on a failure; only `erro` tells
    // them apart. Records visited before the failure have already been delivered.
    if (leitor.erro)
        return Falha { Ler, Relativo(), leitor.erro };
    return std::nullopt;
}

Resultado Compacta_Historico(qint64 agora)
{
    Descritor guarda;
    qint64 tamanho = 0;
    if (Resultado falha = Abre_Para_Ler(guarda, tamanho); falha || !guarda.Aberto())
        return falha;
    const int fd = guarda.Numero();
    // The cast comes first because 90 days are 7,776,000,000 ms, more than a 32-bit int holds.
    const qint64 corte = agora - qint64(Dias_Historico) * 24 * 3600 * 1000;
    // Lines starting before this offset go. A 70 MiB file gives 38 MiB, so about the last 32 MiB
    // stay; for a file under 32 MiB it is negative and drops nothing.
    const qint64 primeiro_mantido = tamanho - Tamanho_Maximo_Historico / 2;

    // The first line that stays: young enough and within the bound. Only its start is looked at.
    qint64 inicio = -1;
    qint64 fim = 0; // after the last LF: a torn append goes with the compaction
    QByteArray bloco(qsizetype(Bloco), Qt::Uninitialized);
    QByteArray cabeca;
    bool no_inicio_de_linha = true;
    qint64 inicio_linha = 0;
    for (qint64 posicao = 0; posicao < tamanho;) {
        const qint64 lidos = Le_Em(fd, bloco.data(), std::min(Bloco, tamanho - posicao), posicao);
        if (lidos <= 0)
            return Falha { Ler, Relativo(), lidos < 0 ? errno : EIO };
        for (qint64 i = 0; i < lidos; ++i) {
            const char c = bloco[qsizetype(i)];
            if (no_inicio_de_linha && inicio < 0) {
                // The instant ends at the first tab. This must run before the LF handling below,
                // which clears `cabeca` and moves `inicio_linha` on to the next line.
                if (c == '\t' || c == '\n') {
                    no_inicio_de_linha = false;
                    const std::optional<qint64> momento
                        = Numero(std::string_view(cabeca.constData(), size_t(cabeca.size())));
                    // Only the first line to pass matters: everything after it stays, even a line
                    // with an older instant or one that cannot be parsed. A line without a
                    // readable instant cannot be the first.
                    if (momento && *momento >= corte && inicio_linha >= primeiro_mantido)
                        inicio = inicio_linha;
                } else if (cabeca.size() < 20) {
                    // Twenty characters hold any qint64, sign included; a longer start is no
                    // instant, and the line is passed over.
                    cabeca += c;
                } else {
                    no_inicio_de_linha = false;
                }
            }
            if (c == '\n') {
                fim = posicao + i + 1;
                no_inicio_de_linha = true;
                cabeca.clear();
                inicio_linha = fim;
            }
        }
        posicao += lidos;
        // Every line from the one that stays on is kept whole: only the end is still needed.
        if (inicio >= 0 && posicao < tamanho) {
            // The last LF, looked for from the end.
            for (qint64 ate = tamanho; ate > posicao;) {
                // Goes back only to `posicao`, since the forward pass has already covered what
                // lies before. If no LF turns up, `fim` keeps the last one that pass found.
                const qint64 de = std::max(posicao, ate - Bloco);
                if (Le_Em(fd, bloco.data(), ate - de, de) != ate - de)
                    return Falha { Ler, Relativo(), errno ? errno : EIO };
                const qsizetype lf = QByteArrayView(bloco.constData(), ate - de).lastIndexOf('\n');
                if (lf >= 0) {
                    fim = de + lf + 1;
                    break;
                }
                ate = de;
            }
            break;
        }
    }
    // The first line stays and the file ends with an LF: there is nothing to rewrite.
    if (inicio == 0 && fim == tamanho)
        return std::nullopt;
    // No line is young enough and within the bound: an empty range makes the new file empty.
    if (inicio < 0)
        inicio = fim;
    Substituicao substituicao;
    substituicao.nativo = Nativo();
    substituicao.nome = Relativo();
    substituicao.limite = Tamanho_Maximo_Historico;
    substituicao.so_arquivo_comum = true;
    // Copies the range from `inicio` to `fim` out of the old file, which `guarda` keeps open until
    // the function returns. A line appended after the size was taken would not be copied, hence
    // the need for the lock. Returns 0 or an errno value.
    substituicao.produz = [&](int destino) {
        for (qint64 posicao = inicio; posicao < fim;) {
            const qint64 lidos = Le_Em(fd, bloco.data(), std::min(Bloco, fim - posicao), posicao);
            if (lidos <= 0)
                return lidos < 0 ? errno : EIO;
            if (const int erro = Escreve_Tudo(destino, QByteArrayView(bloco.constData(), lidos)))
                return erro;
            posicao += lidos;
        }
        return 0;
    };
    return Substitui_Por_Temporario(substituicao, {});
}

// The reference is to the calling thread's own list, and the next Define_Ultimas_Mudancas on that
// thread replaces its contents; copy it to keep it longer.
const QList<Mudanca> &Ultimas_Mudancas()
{
    return ultimas;
}

void Define_Ultimas_Mudancas(QList<Mudanca> mudancas)
{
    ultimas = std::move(mudancas);
}
