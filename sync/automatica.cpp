/*
 * Turns the periodic sync on and off through the user's systemd. An installed copy only enables or
 * disables its timer, while a portable copy first puts its two templates in the user's unit folder
 * and has systemd reload. The timer's name is derived from the store's folder, so turning off
 * finds the timer only while that folder resolves to the same path as when it was turned on. The
 * portable templates are shared by the user's portable stores, which is why they stay while
 * another store's timer is enabled.
 */
#include "automatica.h"

#include "arquivo.h"
#include "mensagens.h"
#include "pastas.h"
#include "terminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <algorithm>

namespace
{

// Every unit of ours says so, and a file without the mark is never replaced or removed.
const QByteArray Marca = "X-Varnelo-Sincronia=true";
// A unit of ours is a few hundred bytes; a bigger file there is someone else's.
constexpr qint64 Maximo_Unidade = 1 << 16;

// $XDG_CONFIG_HOME/systemd/user, or ~/.config/systemd/user, as systemd looks for a user's units.
QString Pasta_Unidades()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG rules ask.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg) + QStringLiteral("/systemd/user");
    const QString casa = qEnvironmentVariable("HOME");
    return QDir::cleanPath(QDir::isAbsolutePath(casa) ? casa : QDir::homePath())
        + QStringLiteral("/.config/systemd/user");
}

// The portable copy's template, beside its program; the package's is in systemd's own folder.
const QString Modelo_Portatil = QStringLiteral("varnelo-portatil@");
const QString Modelo_Instalado = QStringLiteral("varnelo-sincronia@");

QString Modelo()
{
    // Both names end in the @ that marks a systemd template; what follows it in a full unit name
    // is the instance, here the store's escaped path.
    return E_Copia_Instalada() ? Modelo_Instalado : Modelo_Portatil;
}

// What `systemctl enable` links, where a user's enabled timers are.
QString Ligacao_Timer()
{
    return Pasta_Unidades() + QStringLiteral("/timers.target.wants/") + Nome_Unidade_Automatica()
        + QStringLiteral(".timer");
}

// Another portable store's timer still uses the copied template.
bool Outro_Portatil_Ativo()
{
    const QDir ligacoes(Pasta_Unidades() + QStringLiteral("/timers.target.wants"));
    const QString nosso = Nome_Unidade_Automatica() + QStringLiteral(".timer");
    // System is asked for too because Files alone leaves out links whose target is gone, and such
    // a link still stands for an enabled timer.
    const QStringList nomes
        = ligacoes.entryList({ Modelo_Portatil + u'*' }, QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    // Our own link does not count, even if disabling failed and left it there. For a store in
    // /mnt/a, varnelo-portatil@mnt-a.timer is skipped and varnelo-portatil@mnt-b.timer gives true.
    return std::any_of(nomes.begin(), nomes.end(), [&](const QString &nome) { return nome != nosso; });
}

// Ours, or nothing there at all: only then is the file written or removed.
bool Nossa_Ou_Ausente(const QString &caminho)
{
    const QFileInfo info(caminho);
    // exists() follows links, so a link to nowhere looks absent unless isSymLink is asked as well.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link is refused even when it leads to a file with the mark.
    if (info.isSymLink() || !info.isFile())
        return false;
    QByteArray bytes;
    // A file that cannot be read counts as not ours, and is therefore left alone.
    return !Le_Arquivo_Limitado(QFile::encodeName(caminho), caminho, Maximo_Unidade, bytes)
        && bytes.contains(Marca);
}

// systemctl --user, its output kept for a message.
bool Systemctl(const QStringList &argumentos, QString &erro)
{
    QProcess processo;
    // Errors and ordinary output come through one channel, so the single readAll below gets both.
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(QStringLiteral("systemctl"), QStringList { QStringLiteral("--user") } + argumentos);
    if (!processo.waitForStarted(10000)) {
        erro = QStringLiteral("o systemctl não pôde ser executado");
        return false;
    }
    // A wait that runs out after a minute is a failure too; the process is then killed when
    // QProcess is destroyed. Whatever it had printed becomes the message.
    if (!processo.waitForFinished(60000) || processo.exitStatus() != QProcess::NormalExit
        || processo.exitCode() != 0) {
        erro = QString::fromLocal8Bit(processo.readAll()).trimmed();
        if (erro.isEmpty())
            erro = QStringLiteral("o systemctl terminou com status %1").arg(processo.exitCode());
        return false;
    }
    return true;
}

} // namespace

QString Nome_Unidade_Automatica()
{
    // Links are resolved so that two paths to one store give one timer. The canonical path is
    // empty when the folder does not exist, and the path is then used as it stands.
    const QString agenda = QFileInfo(Pasta_Agenda()).canonicalFilePath();
    return Modelo()
        + QString::fromLatin1(
            Escapa_Caminho_Systemd(QFile::encodeName(agenda.isEmpty() ? Pasta_Agenda() : agenda)));
}

QByteArray Escapa_Caminho_Systemd(const QByteArray &caminho)
{
    // As systemd-escape --path: the path simplified, its slashes dashes, anything else but
    // letters, digits, ':', '_' and a '.' not leading written as \xNN.
    const QList<QByteArray> partes = caminho.split('/');
    QByteArray limpo;
    // Empty parts come from leading, doubled and trailing slashes: //mnt/./a/ becomes mnt/a. A
    // part of two dots is kept.
    for (const QByteArray &parte : partes)
        if (!parte.isEmpty() && parte != ".")
            limpo += (limpo.isEmpty() ? "" : "/") + parte;
    // Only the root, or a path with no real part, gets here.
    if (limpo.isEmpty())
        return "-";
    QByteArray saida;
    for (qsizetype i = 0; i < limpo.size(); ++i) {
        // A dash in the path is escaped, so it cannot be mistaken for a slash: /mnt/a-b gives
        // mnt-a\x2db. A dot is escaped only at the very start, so /.x gives \x2ex but /a/.x gives
        // a-.x. Bytes are made unsigned before conversion because a negative char would yield more
        // than two digits; an é in UTF-8 becomes \xc3\xa9.
        const char c = limpo[i];
        const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == '/')
            saida += '-';
        else if (letra || c == ':' || c == '_' || (c == '.' && i > 0))
            saida += c;
        else
            saida += "\\x" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
    }
    return saida;
}

int Ativa_Sincronia_Automatica(const QString &, QTextStream &saida, QTextStream &erros)
{
    const QString nome = Nome_Unidade_Automatica() + QStringLiteral(".timer");
    // systemd's bound on a unit's name.
    if (nome.size() > 255)
        return Avisa_Falha(erros,
            QStringLiteral("O caminho da agenda, %1, é longo demais para um nome de unidade do systemd.")
                .arg(Para_Terminal(Pasta_Agenda())));
    QString erro;
    if (!E_Copia_Instalada()) {
        // systemd knows nothing of a portable folder: its template goes where a user's units are.
        for (const QString &tipo : { QStringLiteral(".service"), QStringLiteral(".timer") }) {
            const QString origem = Pasta_Programa() + QStringLiteral("/systemd/") + Modelo_Portatil + tipo;
            const QString destino = Pasta_Unidades() + u'/' + Modelo_Portatil + tipo;
            QByteArray texto;
            if (const Resultado falha
                = Le_Arquivo_Limitado(QFile::encodeName(origem), origem, Maximo_Unidade, texto))
                return Avisa_Falha(erros,
                    QStringLiteral("Não foi possível ler %1: %2")
                        .arg(Para_Terminal(origem), falha->Texto_Motivo()));
            // Asked before the folder is made or the file replaced, so a stranger's unit under the
            // same name is kept.
            if (!Nossa_Ou_Ausente(destino))
                return Avisa_Falha(erros,
                    QStringLiteral("O arquivo %1 existe e não é do Varnelo: nada foi mudado.")
                        .arg(Para_Terminal(destino)));
            // mkpath also succeeds when the folder exists, as it does on the second pass.
            if (!QDir().mkpath(Pasta_Unidades()))
                return Avisa_Falha(erros,
                    QStringLiteral("Não foi possível criar a pasta %1.")
                        .arg(Para_Terminal(Pasta_Unidades())));
            Substituicao substituicao;
            substituicao.nativo = QFile::encodeName(destino);
            substituicao.nome = destino;
            substituicao.limite = Maximo_Unidade;
            if (const Resultado falha = Substitui_Por_Temporario(substituicao, texto))
                return Avisa_Falha(erros,
                    QStringLiteral("Não foi possível gravar %1: %2")
                        .arg(Para_Terminal(destino), falha->Texto_Motivo()));
        }
        // systemd has to reread its unit folders before it can be relied on to know the new
        // templates, so this goes before enable. If it fails the copies stay, and the message
        // gives the command that finishes the work by hand.
        if (!Systemctl({ QStringLiteral("daemon-reload") }, erro))
            return Avisa_Falha(erros,
                QStringLiteral("As unidades foram copiadas para %1, mas o systemd do usuário não as ativou "
                               "(%2). Numa sessão com systemd, ative com: systemctl --user enable --now %3")
                    .arg(Para_Terminal(Pasta_Unidades()), Para_Terminal(erro), nome));
    }
    // enable alone makes the link that counts from the next start of the user's systemd; --now
    // starts the timer at once as well.
    if (!Systemctl({ QStringLiteral("enable"), QStringLiteral("--now"), nome }, erro))
        return Avisa_Falha(erros,
            QStringLiteral("O systemd do usuário não ativou o timer %1 (%2). Numa sessão com systemd, "
                           "ative com: systemctl --user enable --now %1")
                .arg(nome, Para_Terminal(erro)));
    Escreve_Linhas(saida,
        QStringLiteral("Sincronia automática ativada: a cada 15 minutos, enquanto a agenda estiver fechada "
                       "(timer %1 do systemd do usuário). Tire com --desativar-sincronia-automatica.")
            .arg(nome));
    return 0;
}

// feito says whether there was anything to turn off, not whether it went well: it can be true when
// the result is false, and erro then holds the reason.
bool Desativa_Sincronia_Automatica(bool &feito, QString &erro)
{
    const QString nome = Nome_Unidade_Automatica() + QStringLiteral(".timer");
    const QString copias[] = { Pasta_Unidades() + u'/' + Modelo_Portatil + QStringLiteral(".service"),
        Pasta_Unidades() + u'/' + Modelo_Portatil + QStringLiteral(".timer") };
    const QFileInfo ligacao(Ligacao_Timer());
    // The link counts even when the template it points to is gone, so a half-removed set-up can
    // still be turned off.
    feito = ligacao.exists() || ligacao.isSymLink();
    // For a portable copy, templates left without a link are also something to clear.
    if (!E_Copia_Instalada())
        for (const QString &caminho : copias)
            feito = feito || QFileInfo::exists(caminho);
    if (!feito)
        return true;
    // A systemd that cannot be asked has nothing running to stop: the copies still go.
    QString ignorado;
    // Done while the templates are still in place, so that systemd can find the unit it is to
    // stop.
    Systemctl({ QStringLiteral("disable"), QStringLiteral("--now"), nome }, ignorado);
    // An installed copy put no templates in the user's folder, so it has none to remove.
    if (E_Copia_Instalada() || Outro_Portatil_Ativo())
        return true;
    for (const QString &caminho : copias) {
        if (!Nossa_Ou_Ausente(caminho)) {
            erro = QStringLiteral("O arquivo %1 não é do Varnelo: ficou como estava.")
                       .arg(Para_Terminal(caminho));
            return false;
        }
        // An absent file passes the check above, and remove would fail on it, so existence is
        // tested again.
        if (QFileInfo::exists(caminho) && !QFile::remove(caminho)) {
            erro = QStringLiteral("Não foi possível apagar %1.").arg(Para_Terminal(caminho));
            return false;
        }
    }
    // Makes systemd drop the templates just deleted; a failure here changes nothing in the result.
    Systemctl({ QStringLiteral("daemon-reload") }, ignorado);
    return true;
}

int Desativa_Sincronia_Automatica_Pedida(const QString &, QTextStream &saida, QTextStream &erros)
{
    bool feito = false;
    QString erro;
    if (!Desativa_Sincronia_Automatica(feito, erro))
        return Avisa_Falha(erros, erro);
    // Having nothing to turn off is a success too, with status 0 and only a different message.
    Escreve_Linhas(saida,
        feito ? QStringLiteral("Sincronia automática desativada.")
              : QStringLiteral("A sincronia automática não estava ativada."));
    return 0;
}
