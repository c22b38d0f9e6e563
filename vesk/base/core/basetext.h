// Small conversions the practice program uses everywhere: date display and Qt 3 alignment flags.
#pragma once

#include <QDate>
#include <QString>
#include <Qt>

// "dd.MM.yyyy"; "" for an invalid date.
QString dateText(const QDate &date);

// Stored and passed alignment numbers are Qt 3 flags: 1 left, 2 right, 4 horizontal centre,
// 8 justify, 16 top, 32 bottom, 64 vertical centre (68 centred, 65 left + vertical centre).
Qt::Alignment alignFromQt3(int qt3Flags);
