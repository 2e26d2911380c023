#include "automatica.h"

#include "arquivo.h"
#include "mensagens.h"
#include "nome_arquivo.h"
#include "pastas.h"
#include "terminal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace
{

QByteArray &programa_automatica()
{
    static QByteArray programa;
    return programa;
}

// Every unit of ours says so, and a file without the mark is never replaced or removed.
const QByteArray Marca = "X-Varnelo-Sincronia=true";
// A unit of ours is a few hundred bytes; a bigger file there is someone else's.
constexpr qint64 Maximo_Unidade = 1 << 16;

// $XDG_CONFIG_HOME/systemd/user, or ~/.config/systemd/user, as systemd looks for a user's units.
QString Pasta_Unidades()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg) + QStringLiteral("/systemd/user");
    const QString casa = qEnvironmentVariable("HOME");
    return QDir::cleanPath(QDir::isAbsolutePath(casa) ? casa : QDir::homePath())
        + QStringLiteral("/.config/systemd/user");
}

QString Caminho_Unidade(const QString &sufixo)
{
    return Pasta_Unidades() + u'/' + Nome_Unidade_Automatica() + sufixo;
}

// A path as a systemd command line takes it: quoted, with its backslashes, quotes and
// specifiers escaped; nothing when it holds what no unit line can (a line break, a control).
std::optional<QByteArray> Para_Systemd(const QByteArray &caminho)
{
    QByteArray saida = "\"";
    for (const char c : caminho) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return std::nullopt;
        if (c == '\\' || c == '"')
            saida += '\\';
        if (c == '%')
            saida += '%';
        saida += c;
    }
    return saida + '"';
}

// Ours, or nothing there at all: only then is the file written or removed.
bool Nossa_Ou_Ausente(const QString &caminho)
{
    const QFileInfo info(caminho);
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isSymLink() || !info.isFile())
        return false;
    QByteArray bytes;
    return !Le_Arquivo_Limitado(QFile::encodeName(caminho), caminho, Maximo_Unidade, bytes)
        && bytes.contains(Marca);
}

// systemctl --user, its output kept for a message.
bool Systemctl(const QStringList &argumentos, QString &erro)
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(QStringLiteral("systemctl"), QStringList { QStringLiteral("--user") } + argumentos);
    if (!processo.waitForStarted(10000)) {
        erro = QStringLiteral("o systemctl não pôde ser executado");
        return false;
    }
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

void Define_Programa_Automatica(const QByteArray &executavel)
{
    programa_automatica() = executavel;
}

QString Nome_Unidade_Automatica()
{
    const QString agenda = QFileInfo(Pasta_Agenda()).canonicalFilePath();
    const QByteArray resumo = QCryptographicHash::hash(
        QFile::encodeName(agenda.isEmpty() ? Pasta_Agenda() : agenda), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(12);
    return QStringLiteral("varnelo-sincronia-") + QString::fromLatin1(resumo);
}

QByteArray Texto_Servico(const QByteArray &programa)
{
    return "[Unit]\n"
           "Description=Varnelo: sincronia da agenda com o catálogo de endereços\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart="
        + Para_Systemd(programa).value_or(QByteArray())
        + " --sincronizar --se-livre\n"
          "Nice=10\n"
          "\n"
          "[X-Varnelo]\n"
        + Marca + '\n';
}

QByteArray Texto_Timer()
{
    return "[Unit]\n"
           "Description=Varnelo: sincronia da agenda a cada 15 minutos\n"
           "\n"
           "[Timer]\n"
           "OnActiveSec=2min\n"
           "OnUnitActiveSec=15min\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n"
           "\n"
           "[X-Varnelo]\n"
        + Marca + '\n';
}

int Ativa_Sincronia_Automatica(const QString &, QTextStream &saida, QTextStream &erros)
{
    const QByteArray programa = programa_automatica();
    if (programa.isEmpty() || !Para_Systemd(programa))
        return Avisa_Falha(erros,
            QStringLiteral("O caminho do programa, %1, não cabe numa unidade do systemd.")
                .arg(Para_Terminal(Nome_De_Bytes(programa))));
    const QString servico = Caminho_Unidade(QStringLiteral(".service"));
    const QString timer = Caminho_Unidade(QStringLiteral(".timer"));
    for (const QString &caminho : { servico, timer })
        if (!Nossa_Ou_Ausente(caminho))
            return Avisa_Falha(erros,
                QStringLiteral("O arquivo %1 existe e não é do Varnelo: nada foi mudado.")
                    .arg(Para_Terminal(caminho)));
    if (!QDir().mkpath(Pasta_Unidades()))
        return Avisa_Falha(
            erros, QStringLiteral("Não foi possível criar a pasta %1.").arg(Para_Terminal(Pasta_Unidades())));
    const std::pair<QString, QByteArray> unidades[]
        = { { servico, Texto_Servico(programa) }, { timer, Texto_Timer() } };
    for (const auto &[caminho, texto] : unidades) {
        Substituicao substituicao;
        substituicao.nativo = QFile::encodeName(caminho);
        substituicao.nome = caminho;
        substituicao.limite = Maximo_Unidade;
        if (const Resultado falha = Substitui_Por_Temporario(substituicao, texto))
            return Avisa_Falha(erros,
                QStringLiteral("Não foi possível gravar %1: %2")
                    .arg(Para_Terminal(caminho), falha->Texto_Motivo()));
    }
    const QString nome = Nome_Unidade_Automatica() + QStringLiteral(".timer");
    QString erro;
    if (!Systemctl({ QStringLiteral("daemon-reload") }, erro)
        || !Systemctl({ QStringLiteral("enable"), QStringLiteral("--now"), nome }, erro))
        return Avisa_Falha(erros,
            QStringLiteral(
                "As unidades foram gravadas em %1, mas o systemd do usuário não as ativou (%2). Numa "
                "sessão com systemd, ative com: systemctl --user enable --now %3")
                .arg(Para_Terminal(Pasta_Unidades()), Para_Terminal(erro), nome));
    Escreve_Linhas(saida,
        QStringLiteral("Sincronia automática ativada: a cada 15 minutos, enquanto a agenda estiver fechada "
                       "(timer %1 do systemd do usuário). Tire com --desativar-sincronia-automatica.")
            .arg(nome));
    return 0;
}

bool Desativa_Sincronia_Automatica(bool &feito, QString &erro)
{
    feito = false;
    const QString servico = Caminho_Unidade(QStringLiteral(".service"));
    const QString timer = Caminho_Unidade(QStringLiteral(".timer"));
    if (!QFileInfo::exists(timer) && !QFileInfo::exists(servico))
        return true;
    for (const QString &caminho : { servico, timer })
        if (!Nossa_Ou_Ausente(caminho)) {
            erro = QStringLiteral("O arquivo %1 não é do Varnelo: ficou como estava.")
                       .arg(Para_Terminal(caminho));
            return false;
        }
    // A systemd that cannot be asked has nothing running to stop: the files still go.
    QString ignorado;
    Systemctl({ QStringLiteral("disable"), QStringLiteral("--now"),
                  Nome_Unidade_Automatica() + QStringLiteral(".timer") },
        ignorado);
    for (const QString &caminho : { timer, servico })
        if (QFileInfo::exists(caminho) && !QFile::remove(caminho)) {
            erro = QStringLiteral("Não foi possível apagar %1.").arg(Para_Terminal(caminho));
            return false;
        }
    Systemctl({ QStringLiteral("daemon-reload") }, ignorado);
    feito = true;
    return true;
}

int Desativa_Sincronia_Automatica_Pedida(const QString &, QTextStream &saida, QTextStream &erros)
{
    bool feito = false;
    QString erro;
    if (!Desativa_Sincronia_Automatica(feito, erro))
        return Avisa_Falha(erros, erro);
    Escreve_Linhas(saida,
        feito ? QStringLiteral("Sincronia automática desativada.")
              : QStringLiteral("A sincronia automática não estava ativada."));
    return 0;
}
