// The creation of generalInvoiceRequest 4.40 files from stored invoices, without windows: the
// window layer hands in the dialog values and shows what the run reports through the callbacks.
#pragma once

#include "invoicevalues.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace Z5 {

struct CreationOutcome
{
    enum End { Written, InputError, NothingToWrite, Cancelled };
    End end = Written;
    QString errorText;        // HTML fragments, one part per invoice
    QString informationText;
    QString warningText;      // files written all the same, with what the user should check
    QString report;           // "<b>FEHLER</b>:..." + "<b>WARNUNG</b>:..." + "<b>INFORMATION</b>:...",
                              // empty when nothing to say
    QStringList writtenFiles; // absolute paths
    QStringList alreadySent;  // invoice numbers
    QList<int> numbers;       // the invoices that were gone through
};

class XmlCreation
{
public:
    explicit XmlCreation(const CreationContext &context);

    // A message box: title (may be empty), text with its leading tag, closing time in ms.
    std::function<void(const QString &title, const QString &text, int ms)> showMessage;
    // Progress: range, value and text; checkCancel() processes pending events and says whether
    // the user asked to stop.
    std::function<void(int minimum, int maximum)> setRange;
    std::function<void(int value)> setValue;
    std::function<void(const QString &text)> setText;
    std::function<bool()> cancelRequested;
    // Called before the first file is written (the window closes its dialog and pauses its
    // folder watchers) and after the last (the watchers resume), also when cancelled in between.
    std::function<void()> beforeWriting;
    std::function<void()> afterWriting;

    CreationOutcome run(const DialogValues &dialog);

    // Pieces of the run, also used on their own.
    // The invoice numbers of "2-5,7" (white space ignored); false when the text is not a list.
    // At most kMaxListedNumbers numbers are listed.
    static bool parseNumbers(const QString &text, QList<int> *numbers);
    // The parts of such a list as ranges from-to, each ascending (a single number n as n-n).
    static bool parseRanges(const QString &text, QList<QPair<int, int>> *ranges);
    // The ranges sorted, overlapping and adjoining ones joined.
    static QList<QPair<int, int>> mergedRanges(QList<QPair<int, int>> ranges);
    static constexpr int kMaxListedNumbers = 1000000;
    // "4-6, 9": ascending, runs of consecutive numbers joined by "-".
    static QString numberList(QList<int> numbers);
    static QString fileName(int number, const QString &prefixSetting, const QString &role, const QString &type);
    QString markerText(const DialogValues &dialog) const;
    // The GLNs of an invoice whose check digit is wrong, one warning each naming its field
    // ("GLN 7601000000001 (EAN Sender): Prüfziffer falsch"). A GLN that is not 13 digits is
    // left to the schema check, which refuses it.
    static QStringList glnWarnings(const XmlValueMap &map);
    // The names, addresses and contacts of an invoice longer than the schema allows, one line
    // each naming its field, its length and the limit ("Strasse des Patienten: 41 Zeichen,
    // höchstens 35 erlaubt (…)"); such an invoice is refused, never cut without a word.
    static QStringList overlongFields(const XmlValueMap &map);
    static QString commentLine(const QString &version, const QString &markers, const QString &path);

private:
    bool cancelled(int value);
    // The invoice's rows; *error (empty on entry) says why a read failed.
    InvoiceRows readRows(P5::Database *db, int number, QString *error);

    CreationContext m_context;
};

} // namespace Z5
