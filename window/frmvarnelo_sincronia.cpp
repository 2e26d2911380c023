// The sync in the window's life. The window holds the store; the sync runs in varnelo-sincronia
// (which brings the network and the keyring, never loaded by the window) as a child that
// inherits the window's lock: its handle, without close-on-exec, and its number in
// VARNELO_TRAVA. The child adopts it instead of taking a lock of its own, so there is one hold
// and, since no row can open while it runs, one writer at a time.

#include "arquivo.h"
#include "frmvarnelo.h"
#include "historico_sincronia.h"
#include "pastas.h"
#include "plataforma.h"
#include "trava.h"

#include <QFileInfo>
#include <QShortcut>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#endif

namespace
{

constexpr int Espera_Painel_Ms = 30 * 1000;

std::optional<Relatorio_Sincronia> Ultimo_Relatorio()
{
    const QString relativo = u'\\' + Arquivo_Relatorios;
    QByteArray bytes;
    if (Le_Arquivo_Limitado(QFile::encodeName(Caminho_Completo(relativo)), relativo, qint64(16) << 20, bytes))
        return std::nullopt;
    const std::optional<QList<Relatorio_Sincronia>> relatorios = Interpreta_Relatorios(bytes);
    if (!relatorios || relatorios->isEmpty())
        return std::nullopt;
    return relatorios->constLast();
}

} // namespace

bool frmVarnelo::Sincronia_Configurada() const
{
    return !ajudante_sincronia.isEmpty()
        && QFileInfo::exists(Caminho_Completo(QStringLiteral("\\sincronia.json")));
}

bool frmVarnelo::Sincronizando() const
{
    return processo_sincronia && processo_sincronia->state() != QProcess::NotRunning;
}

void frmVarnelo::Define_Sincronia(const QString &ajudante, const QByteArray &programa)
{
    ajudante_sincronia = ajudante;
    programa_sincronia = programa;
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &frmVarnelo::Sincroniza_Agora);
    tmrSincronia = new QTimer(this);
    tmrSincronia->setSingleShot(true);
    connect(tmrSincronia, &QTimer::timeout, this, [this] { Inicia_Sincronia(false); });
    // Once the window is up: the start never waits for the network.
    if (Sincronia_Configurada())
        QTimer::singleShot(0, this, [this] { Inicia_Sincronia(false); });
}

void frmVarnelo::Sincroniza_Agora()
{
    if (!Sincronia_Configurada()) {
        Plataforma::Atual().Mostra_Mensagem(this,
            QStringLiteral("A sincronia não está configurada.\r\nConfigure-a num terminal com:\r\nvarnelo "
                           "--configurar-sincronia URL USUARIO"),
            Plataforma::Icone::Informacao);
        return;
    }
    Inicia_Sincronia(true);
}

void frmVarnelo::Inicia_Sincronia(bool pedida)
{
    if (Sincronizando() || !Sincronia_Configurada())
        return;
    // An open row is the user's: the sync waits until it closes.
    if (Painel_Aberto() >= 0 || !lblPesquisar->isEnabled()) {
        if (pedida)
            lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral("Feche a edição para sincronizar")));
        else if (tmrSincronia)
            tmrSincronia->start(Espera_Painel_Ms);
        return;
    }
    const int trava = Descritor_Trava();
    if (trava < 0)
        return;
    sincronia_pedida = pedida;
    if (tmrSincronia)
        tmrSincronia->stop();

    auto *processo = new QProcess(this);
    processo_sincronia = processo;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("VARNELO_PROGRAMA"), QFile::decodeName(programa_sincronia));
    ambiente.insert(QStringLiteral("VARNELO_TRAVA"), QString::number(trava));
    processo->setProcessEnvironment(ambiente);
#ifdef Q_OS_UNIX
    // The hold is handed down: the child sees the same open file, and so the same lock.
    processo->setChildProcessModifier([trava] { ::fcntl(trava, F_SETFD, 0); });
#endif
    processo->setStandardInputFile(QProcess::nullDevice());
    connect(processo, &QProcess::finished, this, [this](int status, QProcess::ExitStatus saida) {
        Termina_Sincronia(status, saida == QProcess::NormalExit);
    });
    connect(processo, &QProcess::errorOccurred, this, [this](QProcess::ProcessError erro) {
        if (erro == QProcess::FailedToStart)
            Termina_Sincronia(-1, false);
    });

    // No row opens and nothing else writes while the child does.
    desligados_na_sincronia.clear();
    for (QWidget *controle : { static_cast<QWidget *>(lblPesquisar), static_cast<QWidget *>(lblIncluir),
             static_cast<QWidget *>(lblExcluir) })
        if (controle->isEnabled()) {
            desligados_na_sincronia.emplace_back(controle);
            controle->setEnabled(false);
        }
    for (int i = 0; i < Posicoes_Por_Pagina; ++i)
        if (lblNome[i]->isEnabled()) {
            desligados_na_sincronia.emplace_back(lblNome[i]);
            lblNome[i]->setEnabled(false);
        }
    lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral(".:: Sincronizando")));
    processo->start(ajudante_sincronia, { QStringLiteral("--sincronizar") });
}

void frmVarnelo::Termina_Sincronia(int status, bool normal)
{
    QProcess *processo = processo_sincronia;
    if (!processo)
        return;
    processo_sincronia.clear();
    const QString saida = QString::fromUtf8(processo->readAllStandardOutput()).trimmed();
    const QString erros = QString::fromUtf8(processo->readAllStandardError()).trimmed();
    const QString falha_inicio
        = processo->error() == QProcess::FailedToStart ? processo->errorString() : QString();
    processo->deleteLater();
    if (sair_apos_sincronia)
        Plataforma::Atual().Encerra(0);

    for (const QPointer<QWidget> &controle : desligados_na_sincronia)
        if (controle)
            controle->setEnabled(true);
    desligados_na_sincronia.clear();
    // What the sync wrote is what the page now shows.
    Mostra_Letra(modelo.Letra(), modelo.Pagina());

    const bool ok = normal && status == 0;
    QString texto;
    const std::optional<Relatorio_Sincronia> relatorio = Ultimo_Relatorio();
    if (relatorio && relatorio->status == status && ok == (relatorio->status == 0))
        texto = Resume_Relatorio(*relatorio);
    else if (ok)
        texto = QStringLiteral("Sincronizado");
    else
        texto = QStringLiteral("A sincronia falhou: %1")
                    .arg(!falha_inicio.isEmpty()
                            ? falha_inicio
                            : erros.section(u'\n', 0, 0).remove(QStringLiteral("varnelo: ")));
    lblCopyright->Define_Texto(Status_Ocupado(texto));
    Anuncia(texto);
    if (!ok && sincronia_pedida) {
        QString relato = (erros + u'\n' + saida).trimmed();
        if (relato.isEmpty())
            relato = texto;
        Plataforma::Atual().Mostra_Mensagem(this,
            QStringLiteral("A sincronia falhou.\r\n") + relato.replace(u'\n', QStringLiteral("\r\n")),
            Plataforma::Icone::Erro);
    }
    sincronia_pedida = false;
    if (tmrSincronia)
        tmrSincronia->start(Intervalo_Sincronia_Ms);
}

bool frmVarnelo::Sincroniza_Ao_Sair()
{
    if (sair_apos_sincronia) {
        // Sair again while waiting: the sync is stopped (the next one converges) and the window goes.
        if (processo_sincronia)
            processo_sincronia->kill();
        return false;
    }
    if (!Sincronizando()) {
        if (!Sincronia_Configurada() || Painel_Aberto() >= 0 || !lblPesquisar->isEnabled())
            return false;
        Inicia_Sincronia(false);
        if (!Sincronizando())
            return false;
    }
    sair_apos_sincronia = true;
    lblCopyright->Define_Texto(Status_Ocupado(QStringLiteral(".:: Sincronizando antes de sair")));
    return true;
}

QString frmVarnelo::Texto_Sobre_Sincronia() const
{
    const std::optional<Relatorio_Sincronia> relatorio = Ultimo_Relatorio();
    if (!relatorio)
        return {};
    return QStringLiteral("Última sincronia: ") + Resume_Relatorio(*relatorio);
}
