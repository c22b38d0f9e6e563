// Names of the XML 4.0 request files: practice prefix, kind of document, role, invoice number and
// the correction numbers of invoices already sent through MediData.
#pragma once

#include <QString>
#include <QStringList>

class XmlBatchUi;

namespace XmlFileNaming {

// The prefix of [XML-Dateien] Prefix cleaned: separators and quotes removed, umlauts written out,
// white space simplified, "_" stripped at both ends, cut to six characters. No "_" appended.
QString cleanPrefix(const QString &prefix);
// [XML-Dateien] Prefix of programFolder() + "vesk.ini" cleaned; "" when the file is unreadable.
QString storedPrefix();

// The number as eight digits (longer numbers unchanged).
QString numberDigits(int number);

// The file name by the kind of document ("Original", "Kopie vom Original", "1. Mahnung" ...,
// "Annulation") and the role ("test" puts "TEST_" before every name). practicePrefix is
// the cleaned prefix (with or without its "_").
QString fileName(int number, const QString &documentKind, const QString &role,
                 const QString &practicePrefix);

// Whether a sent name (a path or a name; the folders of sent files hold "<base>_<MediData id>.xml",
// the record of sendings the name as sent) is the file fileName: the names compared whole and
// case-sensitive but for the practice prefix (a prefix changed since does not hide a sending), so
// a test transmission ("TEST_...") is never the sending of the production file.
bool isSentName(const QString &sentName, const QString &fileName);

// True when one of the sent names is the file (isSentName).
bool alreadySent(const QString &fileName, const QStringList &transmitted);

// The first correction name "<prefix>CorrNNN_Orig_<digits>.xml" that is none of the sent names;
// in the test role (as fileName) "TEST_" before it, so that a correction made in a test run is
// never sent or counted as a production correction, and is numbered among the test sendings.
QString correctionName(int number, const QString &practicePrefix, const QStringList &transmitted,
                       const QString &role = QString());

// True when nameForInvoice asks the user (the invoice was already sent as original through
// MediData and may be sent again as a correction).
bool nameAsks(int number, const QString &documentKind, const QStringList &settings, const QStringList &transmitted,
              const QString &prefix);

// Why the document is not made again ("" when it may be): a reminder or an annulment whose name
// was already sent through MediData. Only a repeated original becomes a correction; a repeated
// copy is a further copy under its name.
QString resendRefusal(int number, const QString &documentKind, const QStringList &settings,
                      const QStringList &transmitted, const QString &prefix);

// The whole naming of one invoice for the batch: the name, or "" when the invoice was already
// sent and the user does not want it sent as a correction, or when resendRefusal refuses it. The already-sent test runs only for
// the destination "MediData" with a non-empty transmitted list. prefix is storedPrefix(), which a
// run reads once.
QString nameForInvoice(int number, const QString &documentKind, const QStringList &settings,
                       const QStringList &transmitted, XmlBatchUi *ui, const QString &prefix);

} // namespace XmlFileNaming
