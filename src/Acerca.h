#pragma once

#include "ui_Acerca.h"

#include <QDialog>

// The About window: the program's name, its maker, links and thanks.
class TForm2 : public QDialog, private Ui::TForm2
{
    Q_OBJECT

public:
    explicit TForm2(QWidget *parent = nullptr);
};

extern TForm2 *Form2;
