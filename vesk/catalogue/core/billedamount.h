// The amount a service position bills: the one rule the invoice documents, reminders, coding
// lines and electronic invoices share (Platform::positionAmount).
#pragma once

#include "positionamount.h"

#include <QString>

class ServicePosition;

// A position's VAT is computed once, when the position is priced: its total carries the VAT at
// the position's rate (totalWithVat) and is stored with the rate. Everything billed afterwards
// takes the stored total and rate; only a position without a stored total is computed from its
// numbers, the same way.
using BilledAmount = Platform::PositionAmount;

// A scale factor (is_al, is_tl) of a TARMED position (Platform::scaleFactor: a blank one
// counts 1).
double scaleFactorOf(const QString &text);

// The numbers of a stored position that its billed amount depends on.
Platform::PositionNumbers positionNumbersOf(const ServicePosition &p);

// What the position bills (Platform::positionAmount of its numbers).
BilledAmount billedAmountOf(const ServicePosition &p);

// The rate as the documents and electronic invoices write it: "0", "2.5", "7.7", "8.1".
QString vatRateText(double rate);
