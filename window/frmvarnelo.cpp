#include "frmvarnelo.h"

frmVarnelo::frmVarnelo(QWidget *pai) : QWidget(pai)
{
    setFixedSize(409, 299);
}
