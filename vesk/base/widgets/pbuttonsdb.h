// PButtonsDB: the record navigation bar (first, back, from, to, forward, last).
#pragma once

#include <QFrame>

class QPushButton;

// A row of the six navigation buttons. It knows no records; its user connects the buttons.
class PButtonsDB : public QFrame
{
    Q_OBJECT
public:
    explicit PButtonsDB(QWidget *parent = nullptr);

    QPushButton *first;
    QPushButton *back;
    QPushButton *from;
    QPushButton *to;
    QPushButton *forward;
    QPushButton *last;
};
