// Billing a metatariff (a bundle of positions) or one of its positions in the service window:
// the rows and check positions of the bundle, the report of the rule check and its switch.
#pragma once

#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

struct MetatariffBundle
{
    QList<QStringList> rows;            // 34 texts each; text and amounts come from the row pricing
    QList<ServicePosition> positions;   // for the rule check
};

// The rows of bundle bundleNr (metatarife_2_vesk, in stored order), or only its position
// positionNr when that is not empty, with the dialog's count in place of the stored one. Date
// yyyyMMdd; session as stored ("1" for 0). Empty when the query fails or finds nothing.
MetatariffBundle metatariffBundle(PSQLiteDatabase &db, const QString &bundleNr, const QString &positionNr,
                                  const QString &dialogCount, const QString &date, const QString &session,
                                  const QString &patientNr, const QString &caseNr);

// True when a report line contains "fehler" in any case.
bool reportHasError(const QStringList &lines);

// The report window's paragraphs: the heading for the number of lines and the bundle, then every
// line as a paragraph of its own.
QStringList metatariffReportParagraphs(const QString &bundleNr, const QStringList &lines);

// [Validatoren] VESK of vesk.ini: false (no blocking) for "aus" and "off" in any case and for "0";
// true otherwise, also when the file is missing or unreadable.
bool metatariffCheckBlocks();
