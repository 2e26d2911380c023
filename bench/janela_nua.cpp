// What the start-up is measured against: the least a Qt program does to put a window of
// the splash's size on screen.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication aplicacao(argc, argv);
    QWidget janela(nullptr, Qt::Window | Qt::FramelessWindowHint);
    janela.setFixedSize(404, 238);
    janela.show();
    return aplicacao.exec();
}
