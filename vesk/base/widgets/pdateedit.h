// PDateEdit: the date cell editor.
#pragma once

#include "plineedit.h"

#include <QDate>

// A PLineEdit for dates written dd.MM.yyyy. controlDate() completes short forms ("1.2.24",
// "010224", "1.2.") to the full form; a two-digit year gets its century by ShortYear::fullYear,
// as in the forms ("31.12.99" is 1999).
class PDateEdit : public PLineEdit
{
    Q_OBJECT
public:
    explicit PDateEdit(QWidget *parent = nullptr);

    // The date the text stands for; invalid when it stands for none.
    static QDate parse(const QString &text, const QDate &today = QDate::currentDate());

public slots:
    // Rewrites the text as dd.MM.yyyy when it reads as a date; false (text kept) otherwise.
    bool controlDate();

protected:
    bool acceptsCharacter(QChar c) const override;
};
