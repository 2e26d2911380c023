// Whether memory stays flat in use: the real window, with the real dialogs on a real
// display, searches again and again for a name that is not there, and then turns pages.
// The dialogs are answered from within, as a person would: once each is on screen, drawn
// and active.
//
//   memoria [BUSCAS [VIRADAS]]     (400 and 1000 by default; needs a display)
//   prints: busca_kib=<growth per search> virada_kib=<growth per page turn> and the totals

#include "acervo.h"
#include "frmvarnelo.h"
#include "letras.h"
#include "loja.h"
#include "pastas.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{

long Rss_Kb()
{
    std::ifstream status("/proc/self/status");
    for (std::string linha; std::getline(status, linha);)
        if (linha.rfind("VmRSS:", 0) == 0)
            return std::strtol(linha.c_str() + 6, nullptr, 10);
    return -1;
}

// What the event loop leaves for later, deletions included, done now.
void Assenta()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication aplicacao(argc, argv);
    const int buscas = argc > 1 ? std::atoi(argv[1]) : 400;
    const int viradas = argc > 2 ? std::atoi(argv[2]) : 1000;

    QTemporaryDir pasta;
    Define_Pasta_Programa(pasta.path());
    const bool ok = Cria_Acervo();
    if (!ok) {
        std::fputs("memoria: não foi possível criar o acervo\n", stderr);
        return 1;
    }

    frmVarnelo janela(Loja::Do_Programa());
    janela.show();
    Assenta();

    int respondidas = 0;
    QTimer resposta;
    resposta.setInterval(0);
    QObject::connect(&resposta, &QTimer::timeout, &janela, [&respondidas] {
        QWidget *modal = QApplication::activeModalWidget();
        // As a person answers: once the box is on screen, drawn and focused.
        if (!modal || !modal->windowHandle() || !modal->windowHandle()->isExposed()
            || !modal->isActiveWindow())
            return;
        if (auto *entrada = qobject_cast<QInputDialog *>(modal)) {
            entrada->setTextValue(QStringLiteral("Marta Inexistente"));
            entrada->accept();
            ++respondidas;
        } else if (auto *caixa = qobject_cast<QMessageBox *>(modal)) {
            caixa->accept();
            ++respondidas;
        }
    });
    resposta.start();

    auto busca = [&janela] {
        janela.lblPesquisar_MouseDown(Qt::LeftButton);
        Assenta();
    };
    // The first searches build what any search needs once: the dialogs' classes, fonts and
    // styles, the accessibility bridge's objects. Counted apart.
    const long inicio = Rss_Kb();
    for (int i = 0; i < 20; ++i)
        busca();
    const long antes_buscas = Rss_Kb();
    for (int i = 0; i < buscas; ++i)
        busca();
    const long depois_buscas = Rss_Kb();

    for (int i = 0; i < 20; ++i) {
        janela.Proximo_MouseDown(Qt::LeftButton);
        janela.Anterior_MouseDown(Qt::LeftButton);
    }
    Assenta();
    const long antes_viradas = Rss_Kb();
    for (int i = 0; i < viradas; ++i) {
        if (i % 2)
            janela.Anterior_MouseDown(Qt::LeftButton);
        else
            janela.Proximo_MouseDown(Qt::LeftButton);
        Assenta();
    }
    const long depois_viradas = Rss_Kb();

    if (respondidas != 2 * (buscas + 20)) {
        std::fprintf(
            stderr, "memoria: %d diálogos respondidos, esperados %d\n", respondidas, 2 * (buscas + 20));
        return 1;
    }
    std::printf("primeiras_mib=%.2f ", double(antes_buscas - inicio) / 1024);
    std::printf("buscas=%d busca_kib=%.2f buscas_mib=%.2f viradas=%d virada_kib=%.3f viradas_mib=%.2f\n",
        buscas, double(depois_buscas - antes_buscas) / buscas, double(depois_buscas - antes_buscas) / 1024,
        viradas, double(depois_viradas - antes_viradas) / viradas,
        double(depois_viradas - antes_viradas) / 1024);
    Define_Pasta_Programa(QString());
    return 0;
}
