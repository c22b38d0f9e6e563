// Adding a TARMED position to a case: the catalogue rows the dialogs are built from, the checks
// of sex and age at the moment of adding, and the service row. Logic only.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

class PSQLiteDatabase;

// A position whose only type over all its versions is "H" needs no date: its newest GUELTIG_VON.
// Empty for every other position.
QString plainMainPositionDate(PSQLiteDatabase &db, const QString &number);

// The catalogue row of a position at a date (yyyyMMdd), type "M" left out.
struct TarmedVersion
{
    bool found = false;
    QString type;
    QString side;
    QString sex;
    QString tpAl;
    QString tpTl;
    QString fAl;
    QString fTl;
    bool factorsOne() const { return fAl == QLatin1String("1") && fTl == QLatin1String("1"); }
    bool pointsZero() const;
};
TarmedVersion tarmedVersionAt(PSQLiteDatabase &db, const QString &number, const QString &date);

// The master positions a surcharge refers to at the date.
QStringList tarmedMasters(PSQLiteDatabase &db, const QString &number, const QString &date);

// The dialog's information panel: text, medical and technical interpretation in the language.
QString tarmedPanelHtml(PSQLiteDatabase &db, const QString &number, const QString &language,
                        const QString &date);

// The re-asked date's message for a position without a version at the date (yyyyMMdd).
QString tarmedMissingText(const QString &number, const QString &date);
// The busy note for the same case.
QString tarmedMissingBusyText(const QString &number, const QString &date);
// The busy note for a version without type.
QString tarmedNoTypeText(const QString &number, const QString &date);

// The patient's birth date (yyyyMMdd) and sex of the case, trimmed; empty when not known.
struct PatientSexAge
{
    QString birthDate;
    QString sex;
};
PatientSexAge patientSexAge(const QString &patientNr, const QString &caseNr);

// The message of the sex check, empty when the position may be billed. catalogueSex "1" women
// only, "0" men only; patientSex "1" woman, "2" man, anything else unknown.
QString tarmedSexMessage(const QString &number, const QString &catalogueSex, const QString &patientSex);

// The age rule of LEISTUNG_ALTER at the date; all values whole numbers (text not a number: 0).
struct TarmedAgeRule
{
    bool found = false;
    int fromAge = 0;
    int toAge = 0;
    int fromTolerance = 0; // days
    int toTolerance = 0;   // days
    int unit = 0;          // 21 days, 22 weeks, 23 months, 26 years
};
TarmedAgeRule tarmedAgeRule(PSQLiteDatabase &db, const QString &number, const QString &date);

// The message of the age check, empty when the age fits. The limits are counted back from the
// reference date (the service date); a birth date that is no date counts as earlier than any.
QString tarmedAgeMessage(const QString &number, const TarmedAgeRule &rule, const QString &birthDate,
                         const QString &patientSex, const QDate &reference);

// The question shown with a sex or age message.
QString tarmedCheckQuestion(const QString &message);

// Tax points of an agreed price: the amount divided by the tax-point value with 6 significant
// digits; "0.00" for an empty or zero amount.
QString agreedTaxPoints(const QString &amount, double taxPointValue);

// What the main dialog gave, and what the row is built from.
struct TarmedEntry
{
    QString number;
    QString date;      // yyyyMMdd
    QString count;     // "1" for 0
    QString session;   // "1" for 0
    QString side;      // "R", "L" or ""
    QString reference;
    QString tpAl;
    QString tpTl;
};

// The tax-point value of the date and law (1 for any other law) with 6 significant digits. Null,
// with *refusal (German) when given, when the law's value for that date is not known: never 0.
QString tarmedTaxPointValueText(const QString &date, const QString &law, QString *refusal = nullptr);

// The service row (34 texts): the price lookup of the entry with the tax-point value of
// tarmedTaxPointValueText; what the lookup does not deliver stays empty. Empty, with *refusal
// (German) when given, when the tax-point value or the VAT rate of services is not known.
QStringList tarmedServiceRow(const TarmedEntry &entry, const QString &language, const QString &law,
                             QString *refusal = nullptr);
