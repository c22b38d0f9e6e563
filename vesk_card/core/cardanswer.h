// The card service's answer: its status and the twelve values the practice program reads.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads the answer of the card-validation service. The answer is XML, but it is deliberately not
// parsed: it is taken as text in the encoding it declares (UTF-8, or else Latin-1 byte for byte)
// and values are cut out by plain substring search (first occurrence, case-sensitive). Each value
// cut out has its XML escapes decoded once ("&amp;" gives "&", "&#x10D;" gives "č").
class CardAnswer
{
public:
    enum Status {
        UnknownInsured, // statut="60"
        ApplicationProblem, // statut="67" without "gesperrt"
        CardBlocked, // statut="67" with "gesperrt"
        NotFound, // "error" and "not found" in any case
        Found, // statut="0"
        NoStatus, // none of these: nothing is shown or written
        Incomplete // statut="0" in an answer cut short (no "</covercard>" after it)
    };

    using Values = QList<QPair<QString, QString>>; // key text, value

    // The body up to its first zero byte: UTF-8 when it begins with the UTF-8 byte-order mark
    // (dropped), or when the reply's content type (its charset) or, without one, the XML
    // declaration says so; otherwise every byte one Latin-1 character.
    static QString textFromBody(const QByteArray &body, const QString &contentType = QString());

    // The first status test that applies, in the order of the enumeration; an answer of status 0
    // without the end of its document is Incomplete rather than Found: the data of a cut answer
    // would read as a person without name, address or number.
    static Status status(const QString &answer);
    // The German message of an error status (without the "FEHLER" head); empty for Found/NoStatus.
    static QString statusMessage(Status status);

    // The twelve data values of a found person, always all of them and in output order. A value
    // whose element or attribute is missing from the answer is empty.
    static Values extract(const QString &answer);
};
