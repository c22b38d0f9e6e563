// What tells settlements and bank statement lines apart when they come in again: a settlement
// by its payer, its date read as a date, its total and entries in Rappen; a statement line by
// the bank's identifier where the line carries one, otherwise by its date, amount and sign. The
// way a file writes them ("250.-" or "250.00", "5.10.2024" or "05.10.2024", capitals, another
// format of the same month) never makes a second record.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Platform {

class StatementIdentity
{
public:
    // A date as files write it: "5.10.2024", "05.10.2024", "20241005", "2024-10-05"; invalid
    // for anything else.
    static QDate dateOf(const QString &text);
    // The dates a text shows ("05.11.2024", "5.11.2024", "2024-11-05"), each once, in order.
    static QList<QDate> datesInText(const QString &text);
    // An amount in Rappen: "250.00", "250,00", "1'030.00", "1 030.00", "250.-", "-12.50"; false
    // for an empty text, one that is no number and one with parts of a Rappen.
    static bool rappenOf(const QString &text, qint64 *rappen);
    // A name as it compares: TextFold::folded ("ß" is "ss").
    static QString nameKey(const QString &name);

    // The identity of a settlement: head (payer, date, total, further fields) and entries
    // (invoice number, amount, further fields), the entries in any order, an invoice number as a
    // number ("007" is 7). A field that is no date or amount where one belongs counts as written.
    static QString settlementKey(const QStringList &head, const QList<QStringList> &entries);

    // A statement line as a file gives it: the bank's identifier ("" where the file gives none),
    // the date, the credit and debit cells and the text.
    struct Line
    {
        QString identifier;
        QString date;
        QString credit;
        QString debit;
        QString text;
    };
    // The bank's identifier as it compares: dots and blanks around it do not count.
    static QString identifierKey(const QString &identifier);
    // The content of a line that one format gives like another: date, sign and amount.
    static QString lineContent(const Line &line);

    // New: never taken. Same: taken before (the same identifier with the same date, amount and
    // sign, or without an identifier the same date, amount, sign and text). Alike: without anything
    // of the bank's to tell them apart, equal in date, amount and sign to a booking taken before
    // that no line of the file is the same as (never one the bank gave another identifier): the
    // user takes it by hand or leaves it. An identifier two lines of one file carry counts as none.
    enum Match { New, Same, Alike };
    // Matches the lines of one file with the bookings of the files taken before, then takes them.
    // The lines of one file are as many bookings, never the same or alike each other, whatever
    // they carry. A booking taken before pairs with one line of a later file at most, so the lines
    // listed, alike and the same add up to the same in any order of the files and of the lines.
    QVector<Match> takeFile(const QVector<Line> &lines);

    // The identity of an advice without an order number: its date and the amounts of its
    // payments (in any order), what the PDF and the XML advice of one order both give.
    static QString adviceContent(const QString &date, const QStringList &amounts);

private:
    // The lines of one date, amount and sign a file held: identifiers and texts (how often).
    struct File
    {
        QSet<QString> ids;
        QHash<QString, int> texts;
    };
    // The lines of one date, amount and sign the files taken so far held.
    struct Account
    {
        QSet<QString> ids;
        QHash<QString, int> most; // text of lines without identifier -> most one file held
        QSet<QString> idTexts;    // texts of lines with an identifier
        QSet<QString> looseTexts; // texts of lines without one
        QVector<File> files;
    };
    static int fewestBookings(const Account &account);
    QHash<QString, Account> m_accounts; // date, sign and amount -> lines taken
};

} // namespace Platform
