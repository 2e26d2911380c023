#include "frmsplash.h"

#include "contatos_linha.h"
#include "criacao.h"
#include "frmvarnelo.h"
#include "historico.h"
#include "imagem_splash.h"
#include "letras.h"
#include "linha_comando.h"
#include "loja.h"
#include "nome_arquivo.h"
#include "pagina.h"
#include "pastas.h"
#include "plataforma.h"
#include "versao.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <array>
#include <bitset>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#endif

namespace
{
constexpr int Borda = 1;
constexpr QSize Cliente(404, 238);

using Paginas_Da_Letra = std::bitset<Paginas_Por_Letra>;

// The pages of a letter that one listing of its folder shows as regular files, by the names
// the store gives them. Anything else there (a link, an entry whose type the file system
// does not tell, a folder that cannot be listed) is left to Search and its test of a page
// file; the listing only spares that test for the pages that certainly pass it.
Paginas_Da_Letra Paginas_Comuns(QChar letra)
{
    Paginas_Da_Letra comuns;
#if defined(Q_OS_UNIX) && defined(DT_REG)
    static const std::array<QByteArray, Paginas_Por_Letra> nomes = [] {
        std::array<QByteArray, Paginas_Por_Letra> feitos;
        for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
            feitos[pagina - 1] = Caminho_Relativo(u'A', pagina).section(u'\\', -1).toLatin1();
        return feitos;
    }();
    DIR *pasta = ::opendir(QFile::encodeName(Caminho_Completo(Pasta_Letra_Relativa(letra))).constData());
    if (!pasta)
        return comuns;
    while (const dirent *entrada = ::readdir(pasta)) {
        if (entrada->d_type != DT_REG)
            continue;
        const auto nome = std::find(nomes.begin(), nomes.end(), entrada->d_name);
        if (nome != nomes.end())
            comuns.set(std::size_t(nome - nomes.begin()));
    }
    ::closedir(pasta);
#else
    Q_UNUSED(letra) // no listing that tells a file's type: Search looks at every page
#endif
    return comuns;
}
} // namespace

frmSplash::frmSplash(QWidget *pai)
    : QWidget(pai, Qt::SplashScreen | Qt::FramelessWindowHint)
    , imgSplash(Imagem_Splash())
    , lblVersao(new QLabel(this))
    , tmrSplash(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAccessibleName(QStringLiteral("Varnelo"));
    setContentsMargins(Borda, Borda, Borda, Borda);
    setFixedSize(Cliente.grownBy(contentsMargins()));

    lblVersao->setObjectName(QStringLiteral("lblVersao"));
    lblVersao->setTextFormat(Qt::PlainText);
    lblVersao->setAutoFillBackground(false);
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPointSizeF(6.75);
    fonte.setBold(true);
    lblVersao->setFont(fonte);
    // The picture under it is white whatever the colour scheme: the text is the light
    // scheme's default black, or a dark scheme's light text would vanish.
    QPalette paleta = lblVersao->palette();
    paleta.setColor(QPalette::WindowText, Qt::black);
    lblVersao->setPalette(paleta);
    lblVersao->move(Borda + 24, Borda + 72);

    tmrSplash->setObjectName(QStringLiteral("tmrSplash"));
    tmrSplash->setInterval(1000);
    tmrSplash->setSingleShot(true);
    connect(tmrSplash, &QTimer::timeout, this, &frmSplash::tmrSplash_Timer);

    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

frmSplash *frmSplash::Mostra(bool remove_sobras)
{
    auto *splash = new frmSplash;
    splash->sobras_pendentes = remove_sobras;
    splash->Load();
    splash->show();
    return splash;
}

void frmSplash::Load()
{
    lblVersao->setText(QStringLiteral("Versão ") + QLatin1String(Versao_Texto));
    lblVersao->adjustSize();

    // One listing per letter folder instead of a look at each page; the pages are still
    // taken in the check's order, so the first one missing is the one named.
    std::array<Paginas_Da_Letra, Letras.size()> comuns;
    for (std::size_t i = 0; i < Letras.size(); ++i)
        comuns[i] = Paginas_Comuns(Letras[i]);
    for (int pagina = 1; pagina <= Paginas_Por_Letra; ++pagina)
        for (std::size_t i = 0; i < Letras.size(); ++i)
            if (!comuns[i].test(std::size_t(pagina - 1)))
                Search(Caminho_Relativo(Letras[i], pagina));
}

void frmSplash::Search(const QString &relativo)
{
    if (Existe_Arquivo(relativo))
        return;
    // The message box runs an event loop of its own: the tick must not open the
    // phone book behind it, even where the splash was already shown.
    tmrSplash->stop();
    relogio_iniciado = true;
    Plataforma::Atual().Mostra_Mensagem(nullptr,
        QStringLiteral("Arquivo não encontrado:\r\n%1\r\nO aplicativo será finalizado.").arg(relativo),
        Plataforma::Icone::Erro);
    Plataforma::Atual().Encerra(1);
}

void frmSplash::paintEvent(QPaintEvent *)
{
    QPainter pintor(this);
    const QRect cliente = contentsRect();
    pintor.fillRect(cliente, Qt::white);
    pintor.save();
    pintor.setClipRect(cliente);
    // Unscaled: the picture is two columns wider than the client area, which cuts them off.
    pintor.drawImage(cliente.topLeft(), imgSplash);
    pintor.restore();
    pintor.setPen(palette().color(QPalette::WindowText));
    pintor.drawRect(rect().adjusted(0, 0, -1, -1));

    // The hourglass and the clean-up come right after the first picture: the theme's wait
    // pointer is loaded when it is first set (Adwaita's is an animated file of 4 MB), and the
    // clean-up lists every letter folder, time that would otherwise keep the splash off the
    // screen. A picture taken of it before it is shown is no showing.
    if (tmrSplash->isActive() && !ampulheta_pedida) {
        ampulheta_pedida = true;
        QMetaObject::invokeMethod(this, &frmSplash::Apos_Primeira_Imagem, Qt::QueuedConnection);
    }
}

void frmSplash::Apos_Primeira_Imagem()
{
    // After the tick the default pointer is back for the phone book, and must stay.
    if (tmrSplash->isActive())
        Plataforma::Atual().Define_Ponteiro(Plataforma::Ponteiro::Ampulheta);
    Remove_Sobras_Pendentes();
}

void frmSplash::Remove_Sobras_Pendentes()
{
    if (!sobras_pendentes)
        return;
    sobras_pendentes = false;
    Remove_Sobras();
    // A compaction that fails leaves the history whole, as it was: the next start tries again.
    (void)Compacta_Historico(QDateTime::currentMSecsSinceEpoch());
}

void frmSplash::showEvent(QShowEvent *evento)
{
    QWidget::showEvent(evento);
    // Once: a window shown again after a minimise must not restart the second.
    if (!relogio_iniciado) {
        relogio_iniciado = true;
        tmrSplash->start();
    }
}

void frmSplash::tmrSplash_Timer()
{
    tmrSplash->stop();
    Remove_Sobras_Pendentes();
    Plataforma::Atual().Define_Ponteiro(Plataforma::Ponteiro::Padrao);
    close();
    // Owned by no one: it lives until the program ends.
    auto *principal = new frmVarnelo(Loja::Do_Programa());
    Liga_Contatos(*principal);
    principal->show();
    principal->Define_Sincronia(QFile::decodeName(Ajudante_Sincronia()), Executavel_Programa());
}

// The window's menu imports and exports as the command line does, on the store the window
// holds; a name from a file dialog is the file system's bytes, as a name on the command line is.
void Liga_Contatos(frmVarnelo &janela)
{
    const auto nome = [](const QString &caminho) { return Nome_De_Bytes(QFile::encodeName(caminho)); };
    janela.Define_Comandos_Contatos(
        [nome](const QString &arquivo, QTextStream &saida, QTextStream &erros) {
            return Importa_Contatos_Na_Agenda_Tomada(nome(arquivo), saida, erros, Leitor::Janela);
        },
        [nome](const QString &arquivo, QTextStream &saida, QTextStream &erros) {
            return Exporta_Contatos_Para(nome(arquivo), saida, erros, Leitor::Janela);
        });
}
