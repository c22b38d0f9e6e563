// The position row that every price lookup returns, and the small text rules the lookups share.
#pragma once

#include <QString>
#include <QStringList>

// 34 texts, item i for data column i of the service grid; an empty list means that the position
// cannot be priced.
using PositionRow = QStringList;

// Items of a position row (named after the rechpos_1_vesk columns they feed).
namespace PositionItem {
enum : int {
    Date = 3, // "dd.MM.yyyy" (dateToDisplay of the stored date)
    Quantity = 4,
    Number = 5,
    Text = 6,
    Price = 7,       // unit price in francs
    TaxPointsAl = 8, // tax points (medical part for TARMED)
    TaxPointsTl = 9,
    TaxPointValue = 10,
    TaxPointValueTl = 11,
    Total = 12,
    List = 13,
    Vat = 18,
    TariffType = 21,
    Reference = 22,
    FactorAl = 29,
    FactorTl = 31,
    Count = 34
};
}

// A row of 34 empty texts.
PositionRow emptyPositionRow();

// The price form of catalogue prices: "," becomes "."; without "." ".00" is appended; one
// decimal gains a "0"; more than two decimals are cut to two (no rounding); ".00" alone
// becomes "0.00".
QString normalizePrice(const QString &price);

// A number as the user or a catalogue wrote it, "," read as "."; "" and non-numbers read 0.
double amountOf(const QString &text);

// True when the text, stripped, is empty or reads as 0.
bool isEmptyOrZero(const QString &text);

// The base amount rounded to the Rappen, plus rate percent VAT on that rounded amount rounded
// half up to the Rappen (Platform::vatOf), with two decimals.
QString totalWithVat(double baseAmount, const QString &vatRate);
