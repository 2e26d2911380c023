// What the start-up is measured against: the least a Qt program does to put a window of
// the splash's size on screen. With --texto the window also shows one line of text in the
// splash's font, so it pays for the font database as any Qt program that shows text does.
//
//   janela_nua [--texto]

#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool com_texto = argc > 1 && std::strcmp(argv[1], "--texto") == 0;
    QApplication aplicacao(argc, argv);
    QWidget janela(nullptr, Qt::Window | Qt::FramelessWindowHint);
    janela.setFixedSize(406, 240);
    if (com_texto) {
        auto *linha = new QLabel(&janela);
        QFont fonte(QStringLiteral("Arial"));
        fonte.setPointSizeF(6.75);
        fonte.setBold(true);
        linha->setFont(fonte);
        linha->move(25, 73);
        linha->setText(QStringLiteral("Versão 1.0.4"));
        linha->adjustSize();
    }
    janela.show();
    return aplicacao.exec();
}
