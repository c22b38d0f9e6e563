// Normalisation and check of an insurance card number.
#pragma once

#include <QString>

// Result of checking a card number as the user or the practice program gave it: the normalised
// number and, when it is not usable, why.
struct CardNumberCheck {
    enum Problem { NoProblem, InvalidCharacters, WrongPrefix, WrongLength };

    QString number; // normalised: trimmed, cut to start at the first "80756", at most 20 characters
    Problem problem = NoProblem;

    bool ok() const { return problem == NoProblem; }
    // The German reason shown to the user (without the "FEHLER" head); empty when ok.
    QString message() const;
};

// Trims, drops everything before the first "80756", keeps at most 20 characters and checks that
// they are 20 digits beginning with "80756".
CardNumberCheck checkCardNumber(const QString &input);
