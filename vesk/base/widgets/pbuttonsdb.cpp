// PButtonsDB: the six buttons in a row.
#include "pbuttonsdb.h"

#include "pbutton.h"

#include <QHBoxLayout>

PButtonsDB::PButtonsDB(QWidget *parent)
    : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Each call appends to the row, so the order of the assignments below is the order on screen.
    auto make = [&](const QString &text) {
        auto *b = new PButton(text, this);
        row->addWidget(b);
        return b;
    };
    first = make(QStringLiteral("|<< Anfang"));
    back = make(QStringLiteral("<< rückwärts"));
    from = make(QStringLiteral(" Von:"));
    to = make(QStringLiteral(" Bis:"));
    forward = make(QStringLiteral("vorwärts >>"));
    last = make(QStringLiteral("Ende >>|"));
    // Takes up the spare width, which keeps the buttons together at the left when the frame is
    // wider than they need.
    row->addStretch(1);
}

#include "moc_pbuttonsdb.cpp"
