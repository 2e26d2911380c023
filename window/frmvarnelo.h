#pragma once

#include <QWidget>

// Placeholder for the phone book window; replaced by the real layout.
class frmVarnelo : public QWidget
{
    Q_OBJECT
public:
    explicit frmVarnelo(QWidget *pai = nullptr);
};
