// Holds its one argument (UTF-8, line breaks and all) on the X clipboard for as long as it
// runs, for the scenarios that paste what no key can type. Says "pronto" once it holds it.

#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication aplicacao(argc, argv);
    if (argc != 2) {
        std::fputs("usage: area_transferencia TEXT\n", stderr);
        return 2;
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(argv[1]));
    std::puts("pronto");
    std::fflush(stdout);
    return aplicacao.exec();
}
