#include "abre_janela.h"

#include "aplicativo.h"
#include "mdlmain.h"
#include "terminal.h"

#include <QApplication>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace
{

// What a start of QApplication that ended in qFatal says, in Portuguese: with no display to
// connect to, that there is none; with a platform plugin Qt does not have, which one; any
// other failure with Qt's own words, which say what happened.
QString Texto_Falha_Grafica(const QStringList &avisos, const QString &fatal)
{
    const QString inicio = QStringLiteral("varnelo: não foi possível abrir uma janela: ");
    for (const QString &aviso : avisos)
        if (aviso.startsWith(QLatin1String("could not connect to display"))
            || aviso.startsWith(QLatin1String("Failed to create wl_display")))
            return QStringLiteral(
                "varnelo: não há tela gráfica disponível: não foi possível abrir uma janela "
                "(sem servidor X11 ou Wayland acessível).");
    static const QRegularExpression sem_plugin(
        QStringLiteral("^Could not find the Qt platform plugin \"([^\"]*)\""));
    static const QRegularExpression disponiveis(QStringLiteral("Available platform plugins are: (.*)\\."));
    for (const QString &aviso : avisos)
        if (const auto achado = sem_plugin.match(aviso); achado.hasMatch()) {
            QString texto = inicio
                + QStringLiteral("o Qt não tem o plugin de plataforma «%1».")
                      .arg(Para_Terminal(achado.captured(1)));
            if (const auto lista = disponiveis.match(fatal); lista.hasMatch())
                texto += QStringLiteral(" Os que ele tem: %1.").arg(Para_Terminal(lista.captured(1)));
            return texto;
        }
    QString texto = inicio + QStringLiteral("o Qt parou ao iniciar a interface gráfica. O que ele disse:");
    for (const QString &aviso : avisos + QStringList { fatal.trimmed() })
        for (const QString &linha : aviso.split(u'\n', Qt::SkipEmptyParts))
            texto += QStringLiteral("\n  ") + Para_Terminal(linha);
    return texto;
}

// QApplication ends the program with qFatal (and abort) when no platform starts, as without a
// display. Its messages are held back while it is built: on a fatal one the program says what
// went wrong and ends with status 1; otherwise they go out as they would have.
class Guarda_Inicio_Grafico
{
public:
    Guarda_Inicio_Grafico() { anterior = qInstallMessageHandler(&Guarda_Inicio_Grafico::Recebe); }
    ~Guarda_Inicio_Grafico()
    {
        qInstallMessageHandler(anterior);
        for (const Retida &mensagem : retidas)
            anterior(mensagem.tipo, QMessageLogContext(), mensagem.texto);
        retidas.clear();
    }

private:
    struct Retida {
        QtMsgType tipo;
        QString texto;
    };

    static void Recebe(QtMsgType tipo, const QMessageLogContext &, const QString &texto)
    {
        if (tipo != QtFatalMsg) {
            retidas.push_back({ tipo, texto });
            return;
        }
        QStringList avisos;
        for (const Retida &mensagem : retidas)
            avisos << mensagem.texto;
        std::fputs((Texto_Falha_Grafica(avisos, texto) + u'\n').toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }

    static inline QtMessageHandler anterior = nullptr;
    static inline std::vector<Retida> retidas;
};

} // namespace

int Abre_Janela(int &argc, char **argv)
{
    std::optional<Guarda_Inicio_Grafico> guarda(std::in_place);
    QApplication aplicacao(argc, argv);
    guarda.reset();

    // Taskbars and window lists read the display name. The application name becomes the X11
    // window class (StartupWMClass) and the desktop file name the Wayland app id: both are the
    // application id that names the menu entry's file.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Varnelo"));
    QCoreApplication::setApplicationName(QLatin1String(Id_Aplicativo));
    QGuiApplication::setDesktopFileName(QLatin1String(Id_Aplicativo));
    Main();
    return aplicacao.exec();
}
