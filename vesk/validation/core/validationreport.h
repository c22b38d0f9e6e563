// The texts of the validation result windows: the count words of the heading, the assembled
// report and its window height.
#pragma once

#include "serviceposition.h"

#include <QList>
#include <QString>
#include <QStringList>

// "<br>Eine Position", "<br>Zwei Positionen" ... "<br>Neun Positionen", "<br>n Positionen".
QString reportCountWords(int entries);

// The report of a metatariff checked as of `today` (dd.MM.yyyy): heading and the entries, each a
// paragraph of its own; empty when there are no entries.
QStringList metatariffReportParagraphs(const QStringList &entries, const QString &today);
// Window height of a metatariff report: 100 + 50 per entry.
int metatariffReportHeight(int entries);

// The report of a patient case: the year line when the positions are not all of one year, the
// rule-check heading and entries when there are any, the invoice-data report when the invoice
// data are not in order. height receives 100 (150 with the year line) + 50 per entry + 300 with
// the invoice-data report.
QStringList caseReportParagraphs(const QStringList &entries, bool sameYear, bool invoiceDataOk,
                                 const QString &invoiceReport, int *height);

// One position of the metatariff table for the rule check, from its cells by data column
// ("Anz.", "Pos.-Nr", "Text", "Bezug", "Preis ", "TP(AL)", "TP(TL)", "TPW ", "MwSt ",
// "Total SFr.", "Liste"), dated `today` (dd.MM.yyyy).
ServicePosition metatariffPosition(const QStringList &cells, const QString &today);

// Whether every date (stripped) ends in the same four characters as the first one.
bool datesOfSameYear(const QStringList &dates);

// What the service window's validation reads of a patient case: the birth date and sex for the
// rule check, and the six texts of the invoice data check (patient and case number, "TG"/"TP",
// law name, treatment reason, "JA"/"Nein" for a guardian). found is false when the practice
// database cannot be reached (connectDatabase has shown its notice then).
struct CaseValidationData
{
    bool found = false;
    QString birthDate;
    QString sex;
    QStringList invoiceCaseData;
};
CaseValidationData caseValidationData(const QString &patientNr, const QString &caseNr);
