/*
 * Builds the XML text and the file name of a payment reminder from the text of the invoice file.
 * build drives the rest: withoutDetail shortens the text, attributeValue and element pick values
 * and whole elements out of it by text search, the amounts are recalculated in Rappen, and the
 * pieces are joined line by line. Values taken from the invoice stay in their written form, so
 * they go back in without being escaped again. Nothing is kept between calls, and what stops a
 * reminder is reported in fields of Result that the caller has to read before it uses the text.
 */
#include "reminderxml.h"
#include "sentrecord.h"

#include "xmlchars.h"
#include "xmltexthandlers.h"

#include "pxmlrequesthandler.h"

#include <QFileInfo>

namespace ReminderXml {

// build uses this twice, for the declaration of the invoice prefix and as the first half of the
// xsi:schemaLocation pair. Both have to be the same string, because a validator finds the schema
// by the namespace of the elements.
QString invoiceNamespace()
{
    return QStringLiteral("http://www.xmlData.ch/xmlInvoice/XSD");
}

QString schemaInstanceNamespace()
{
    return QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
}

// Written without a folder, so SchemaStateChecker::isValidAgainstOwnSchema takes it from the
// folder of the reminder file.
QString reminderSchemaName()
{
    return QStringLiteral("InvoiceReminderRequest_400.xsd");
}

QString requestSchemaName()
{
    return QStringLiteral("MDInvoiceRequest_400.xsd");
}

// Cuts from the start of the first detail tag to the end of its end tag and joins the two trimmed
// sides directly. A text without a detail part comes back unchanged.
QString withoutDetail(const QString &invoiceText)
{
    const int start = invoiceText.indexOf(QLatin1String("<invoice:detail"));
    if (start < 0)
        return invoiceText;
    const int end = invoiceText.indexOf(QLatin1String("</invoice:detail"), start);
    const QString before = invoiceText.left(start).trimmed();
    // The end tag's text up to its name has 16 characters, and the 17th is its ">". Without an end
    // tag everything from the detail on is dropped.
    const QString after = end < 0 ? QString() : invoiceText.mid(end + 17).trimmed();
    return before + after;
}

// Walks from one "<" to the next, steps over whatever is no start tag and compares the attribute
// names of the start tags. Since the first match in document order wins, the caller has to narrow
// the text first where a name occurs more than once. An attribute that is missing and one that is
// empty both give an empty string.
QString attributeValue(const QString &text, const QString &name)
{
    // Only start tags are read: a comment, CDATA section, processing instruction or document type
    // may hold text that looks like an attribute.
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const int lt = text.indexOf(QLatin1Char('<'), i);
        if (lt < 0 || lt + 1 >= n)
            return QString();
        // Position just behind the next end mark, or the end of the text when the mark is missing,
        // which then ends the outer loop.
        const auto skipTo = [&](const QLatin1String &end, int from) {
            const int at = text.indexOf(end, from);
            return at < 0 ? n : at + end.size();
        };
        if (text.midRef(lt, 4) == QLatin1String("<!--")) {
            i = skipTo(QLatin1String("-->"), lt + 4);
        } else if (text.midRef(lt, 9) == QLatin1String("<![CDATA[")) {
            i = skipTo(QLatin1String("]]>"), lt + 9);
        } else if (text.at(lt + 1) == QLatin1Char('?')) {
            i = skipTo(QLatin1String("?>"), lt + 2);
        } else if (text.at(lt + 1) == QLatin1Char('!')) {
            // A declaration such as a document type can hold further markup in brackets, so the
            // next ">" need not be its end. A negative result ends the search.
            i = xmlMarkupDeclarationEnd(text, lt);
            if (i < 0)
                return QString();
        } else if (text.at(lt + 1) == QLatin1Char('/')) {
            i = skipTo(QLatin1String(">"), lt + 2);
        } else {
            // A start tag: its name, then name="value" pairs up to ">" or "/>".
            int j = lt + 1;
            // Steps over the tag name, so that it is not taken for an attribute.
            while (j < n && !text.at(j).isSpace() && text.at(j) != QLatin1Char('>')
                   && text.at(j) != QLatin1Char('/'))
                ++j;
            for (;;) {
                while (j < n && text.at(j).isSpace())
                    ++j;
                if (j >= n || text.at(j) == QLatin1Char('>') || text.at(j) == QLatin1Char('/'))
                    break;
                const int nameStart = j;
                while (j < n && !text.at(j).isSpace() && text.at(j) != QLatin1Char('=')
                       && text.at(j) != QLatin1Char('>'))
                    ++j;
                const QStringRef attribute = text.midRef(nameStart, j - nameStart);
                while (j < n && text.at(j).isSpace())
                    ++j;
                if (j >= n || text.at(j) != QLatin1Char('='))
                    break; // no well-formed tag: the rest of it is not read
                ++j;
                while (j < n && text.at(j).isSpace())
                    ++j;
                if (j >= n || (text.at(j) != QLatin1Char('"') && text.at(j) != QLatin1Char('\'')))
                    break;
                // The value ends at the same kind of quote that opened it. The other kind, a ">"
                // or a "/" may therefore stand inside the value.
                const int close = text.indexOf(text.at(j), j + 1);
                if (close < 0)
                    return QString();
                // The whole name is compared, prefix included: a search for "amount" passes over
                // "amount_prepaid" and "amount_due".
                if (attribute == name)
                    return text.mid(j + 1, close - j - 1).trimmed();
                j = close + 1;
            }
            // The search for the tag's end starts at j, behind the values already read, so a ">"
            // inside one of them is not taken for the end.
            i = skipTo(QLatin1String(">"), j);
        }
    }
    return QString();
}

// Copies the element as written, with its tags, so build can put it into the reminder unchanged.
// The result is empty when the end tag or its ">" is missing.
QString element(const QString &text, const QString &tag)
{
    const int start = text.indexOf(QLatin1Char('<') + tag);
    if (start < 0)
        return QString();
    // An empty element written as one tag ("<invoice:esr9 ... />") has no end tag.
    const int tagEnd = text.indexOf(QLatin1Char('>'), start);
    // The character before the first ">" decides: a "/" there means the element is complete in
    // this one tag, and looking for an end tag would run into later elements.
    if (tagEnd > start && text.at(tagEnd - 1) == QLatin1Char('/'))
        return text.mid(start, tagEnd - start + 1).trimmed();
    const int close = text.indexOf(QStringLiteral("</") + tag, start);
    if (close < 0)
        return QString();
    const int gt = text.indexOf(QLatin1Char('>'), close);
    if (gt < 0)
        return QString();
    return text.mid(start, gt - start + 1).trimmed();
}

// Level "2" and "3" have their own text, and any other level gets the first reminder's. The
// placeholders in angle brackets are filled by remark.
QString defaultRemark(const QString &level)
{
    if (level == QLatin1String("2"))
        return QStringLiteral("Trotz erfolgter Mahnung konnten wir keinen Zahlungseingang bezüglich der Rechnung Nr. <invoice_id> "
                              "vom <invoice_date> feststellen. Wir möchten Sie bitten, die Rechnung möglichst umgehend zu begleichen. Vielen Dank!");
    if (level == QLatin1String("3"))
        return QStringLiteral("Trotz zweimaliger Mahnung konnten wir bis heute keinen Zahlungseingang der Rechnung Nr. <invoice_id> "
                              "vom <invoice_date> feststellen. Ohne Ihren umgehenden Zahlungseingang auf unser Konto müssten wir den "
                              "Betrag leider auf dem Rechtsweg einfordern. Wir möchten Sie daher bitten, die Überweisung sogleich zu tätigen. Vielen Dank!");
    return QStringLiteral("Wir konnten bis heute keinen Zahlungseingang bezüglich der Rechnung Nr. <invoice_id> "
                          "vom <invoice_date> feststellen. Vielleicht haben Sie versäumt diese Rechnung zu begleichen. "
                          "Bitte benachrichtigen Sie uns, wenn Sie den Rechnungsbetrag doch schon überwiesen haben sollten. "
                          "Ansonsten danken wir für die baldige Zahlung.");
}

QString remark(const QString &level, const QString &fileText, const QString &invoiceId,
               const QString &invoiceDate)
{
    QString text = fileText;
    // Covers a missing file as well as one that is empty or nearly so: seven characters after
    // trimming still give the default, eight are used as they are.
    if (text.isNull() || text.trimmed().size() < 8)
        text = defaultRemark(level);
    const QString date = requestDateParts(invoiceDate);
    // The placeholders contain angle brackets, so they have to be filled before the text is
    // escaped. Filling them before the cut makes the inserted number and date count towards
    // kRemarkLength.
    text.replace(QLatin1String("<invoice_id>"), invoiceId);
    text.replace(QLatin1String("<invoice_date>"), date);
    text = text.simplified();
    // Cut the text itself, not its escaped form: a cut inside "&amp;" would break the file.
    // Nor inside a surrogate pair: a character beyond the first plane goes whole.
    if (text.size() > kRemarkLength)
        text.truncate(text.at(kRemarkLength - 1).isHighSurrogate() ? kRemarkLength - 1
                                                                   : kRemarkLength);
    return escapeXmlValue(text);
}

namespace {

// Writes the value as it comes, without escaping. Values from attributeValue still carry their
// escapes, and a second pass would turn "&amp;" into "&amp;amp;".
QString attr(const QString &name, const QString &value)
{
    return name + QStringLiteral("=\"") + value + QLatin1Char('"');
}

} // namespace

// Without a "_" lastIndexOf gives -1, so the whole id is read. "12_00001234" gives "1234": the way
// through a number drops the leading zeros. Anything that is not a whole number above 0 gives an
// empty string.
QString invoiceNumber(const QString &invoiceId)
{
    const QString n = invoiceId.mid(invoiceId.lastIndexOf(QLatin1Char('_')) + 1).trimmed();
    bool ok = false;
    const qlonglong v = n.toLongLong(&ok);
    return ok && v > 0 ? QString::number(v) : QString();
}

namespace {

// An amount of the database or the file in Rappen; 0 for none.
qint64 rappen(const QString &amount)
{
    return Platform::storedRappen(amount);
}

// The sign is set apart because the division loses it for amounts under one franc: -50 gives
// "-0.50", and 1205 gives "12.05".
QString francs(qint64 rappen)
{
    const QString sign = rappen < 0 ? QStringLiteral("-") : QString();
    const qint64 a = qAbs(rappen);
    return sign + QString::number(a / 100) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// Settles role and level first, then the amounts, and only then the text, since the amounts decide
// whether there is anything to remind of. The file name comes last, from the same invoice id and
// level.
Result build(const Input &input)
{
    Result r;
    // Cut before any value is read: attributeValue and element take the first match, and matches
    // inside the detail part must not compete with those of the invoice itself.
    const QString text = withoutDetail(input.invoiceText);
    QString level = input.level;
    // A reminder of a test invoice stays a test, whatever its level.
    const bool testInvoice = attributeValue(text, QStringLiteral("role")).toLower() == QLatin1String("test");
    // "test" is no level of the file: it sets the role and goes on as level "1", which then shows
    // in the reminder id, the remark and the file name.
    if (level.toLower() == QLatin1String("test")) {
        r.role = QStringLiteral("test");
        level = QStringLiteral("1");
    } else {
        r.role = testInvoice ? QStringLiteral("test") : QStringLiteral("production");
    }
    r.level = level;

    const QString invoiceId = attributeValue(text, QStringLiteral("invoice_id"));
    const QString invoiceDate = attributeValue(text, QStringLiteral("invoice_date"));
    const QString invoiceTimestamp = attributeValue(text, QStringLiteral("invoice_timestamp"));
    const QString amount = attributeValue(text, QStringLiteral("amount"));
    QString amountPrepaid = attributeValue(text, QStringLiteral("amount_prepaid"));
    QString amountDue = attributeValue(text, QStringLiteral("amount_due"));
    // What has been paid since the invoice counts as paid before the reminder.
    const qint64 paid = rappen(input.amountPaid);
    // The invoice's amount due keeps its rounding to 5 Rappen.
    const qint64 fileDue = amountDue.trimmed().isEmpty() ? rappen(amount) - rappen(amountPrepaid) : rappen(amountDue);
    const qint64 stored = rappen(input.invoicePrepaid);
    // The larger of the stored amount and its rounded value is the limit, so rounding alone does
    // not look like a payment. With 20.03 stored and rounded to 20.05, a file saying 20.05 does
    // not count as holding payments.
    if (!input.invoicePrepaid.isNull() && rappen(amountPrepaid) > qMax(stored, Platform::roundedTo5Rappen(stored))) {
        // The file is itself a reminder (or a correction made of one) whose prepaid amount
        // already holds payments: what it asks in all, prepaid and due, is what the invoice
        // asked, of which the invoice's own prepaid amount is the database's.
        const qint64 own = Platform::roundedTo5Rappen(stored);
        Platform::ReminderState state;
        state.paid = input.amountPaid;
        // The second argument is the file's whole demand less the invoice's own prepaid amount.
        // With 50.00 prepaid and 100.00 due in the file and 20.00 of its own, that is 130.00, to
        // which the payments are then applied once instead of on top of those already in the
        // 50.00.
        const Platform::ReminderAmounts asked
            = Platform::reminderAmounts(own, rappen(amountPrepaid) + fileDue - own, state);
        // Amounts that have not changed keep the file's own spelling.
        if (asked.prepaid != rappen(amountPrepaid) || asked.due != fileDue) {
            amountPrepaid = francs(asked.prepaid);
            amountDue = francs(asked.due);
        }
    } else if (paid != 0) {
        // The file's prepaid amount holds no payments yet, so they are applied to its figures
        // directly. With nothing paid, neither branch runs and the amounts stay as written.
        Platform::ReminderState state;
        state.paid = input.amountPaid;
        const Platform::ReminderAmounts asked = Platform::reminderAmounts(rappen(amountPrepaid), fileDue, state);
        amountPrepaid = francs(asked.prepaid);
        amountDue = francs(asked.due);
    }
    r.invoiceId = invoiceId;
    // A deposit and the payments may leave nothing due: there is nothing to remind of.
    const qint64 dueNow = amountDue.trimmed().isEmpty() ? rappen(amount) - rappen(amountPrepaid) : rappen(amountDue);
    // An early return: role, level and invoice id are already set, while text and file name stay
    // empty.
    if (!Platform::anythingDue(dueNow)) {
        r.nothingDue = Platform::reminderNothingDue(invoiceNumber(invoiceId));
        return r;
    }
    // Level "2" and invoice "12_00001234" give "R2_12_00001234".
    const QString reminderId = QLatin1Char('R') + level + QLatin1Char('_') + invoiceId;
    const QString reminderTimestamp = QString::number(input.now.toSecsSinceEpoch());
    const QString reminderDate = input.now.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    // The remark of level "test" is the one of level "1".
    const QString remarkText = remark(level, input.remarkFileText, invoiceId, invoiceDate);
    // A bad character does not stop the build. Text and file name are still filled, so the caller
    // has to look at invalidCharacter.
    const int bad = firstInvalidXmlCharacter(remarkText);
    if (bad >= 0)
        r.invalidCharacter = invalidXmlCharacterMessage(
            QStringLiteral("invoice:reminder/invoice:remark (Datei reminder/remind_") + level
                + QStringLiteral(".txt)"),
            remarkText, bad);

    // The slip asks what is still due after the payments.
    QString esr9 = element(text, QStringLiteral("invoice:esr9"));
    // fileDue is what the invoice file asks and dueNow what is left after the payments. When they
    // are equal, the slip is carried over untouched.
    if (dueNow != fileDue) {
        const QString written = attributeValue(esr9, QStringLiteral("coding_line"));
        QString line = written;
        // The coding line is handled with plain ">" characters, but the file may write them as
        // "&gt;". The written form is kept beside it, because the replacement below has to find
        // exactly that in the element, and the new line is escaped again.
        line.replace(QLatin1String("&gt;"), QLatin1String(">"));
        const QString asked = Platform::codingLineWithAmount(line, dueNow);
        if (!written.isEmpty() && asked != line)
            esr9.replace(QStringLiteral("coding_line=\"") + written + QLatin1Char('"'),
                         QStringLiteral("coding_line=\"") + QString(asked).replace(QLatin1Char('>'), QLatin1String("&gt;"))
                             + QLatin1Char('"'));
    }

    // The pieces are joined with line breaks, and inside the start tag of the request such a break
    // is the white space XML demands between attributes, as after role.
    QStringList lines;
    lines << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>")
          << QStringLiteral("<!-- generated by VESK v") + input.version + QStringLiteral(" (") + input.webAddress
                 + QStringLiteral(") ") + input.now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QStringLiteral(" -->")
          << QStringLiteral("<invoice:request ")
          << attr(QStringLiteral("role"), r.role)
          << attr(QStringLiteral("xmlns:invoice"), invoiceNamespace()) + QLatin1Char(' ')
          << attr(QStringLiteral("xmlns:xsi"), schemaInstanceNamespace()) + QLatin1Char(' ')
          << attr(QStringLiteral("xsi:schemaLocation"), invoiceNamespace() + QLatin1Char(' ') + reminderSchemaName()) + QLatin1Char('>')
          << element(text, QStringLiteral("invoice:header"))
          << QStringLiteral("<invoice:prolog><invoice:package version=\"100\" id=\"0\">VESK</invoice:package>")
          << QStringLiteral("<invoice:generator><invoice:software version=\"100\" id=\"0\">VESK</invoice:software>")
          << QStringLiteral("</invoice:generator></invoice:prolog>")
          << QStringLiteral("<invoice:reminder ") + attr(QStringLiteral("invoice_timestamp"), invoiceTimestamp) + QLatin1Char(' ')
          << attr(QStringLiteral("invoice_id"), invoiceId) + QLatin1Char(' ')
          << attr(QStringLiteral("invoice_date"), invoiceDate) + QLatin1Char(' ')
          << attr(QStringLiteral("reminder_id"), reminderId) + QLatin1Char(' ')
          << attr(QStringLiteral("reminder_timestamp"), reminderTimestamp) + QLatin1Char(' ')
          << attr(QStringLiteral("reminder_date"), reminderDate) + QLatin1Char(' ')
          << attr(QStringLiteral("reminder_level"), level) + QLatin1Char(' ')
          << attr(QStringLiteral("resend"), QStringLiteral("false")) + QLatin1Char('>')
          << QStringLiteral("<invoice:remark>") + remarkText + QStringLiteral("</invoice:remark>")
          << QStringLiteral("<invoice:balance ") + attr(QStringLiteral("currency"), QStringLiteral("CHF")) + QLatin1Char(' ')
                 + attr(QStringLiteral("amount"), amount) + QLatin1Char(' ')
                 + attr(QStringLiteral("amount_prepaid"), amountPrepaid) + QLatin1Char(' ')
                 + attr(QStringLiteral("amount_due"), amountDue) + QStringLiteral("></invoice:balance>")
          << esr9;
    // The kind of billing follows from the name occurring in the invoice text, and without it the
    // reminder is written as tiers_payant. Only the tiers_garant form carries the guarantor over.
    if (text.contains(QLatin1String("invoice:tiers_garant"))) {
        lines << QStringLiteral("<invoice:tiers_garant>") << element(text, QStringLiteral("invoice:biller"))
              << element(text, QStringLiteral("invoice:insurance")) << element(text, QStringLiteral("invoice:guarantor"))
              << QStringLiteral("</invoice:tiers_garant>");
    } else {
        lines << QStringLiteral("<invoice:tiers_payant>") << element(text, QStringLiteral("invoice:biller"))
              << element(text, QStringLiteral("invoice:insurance")) << QStringLiteral("</invoice:tiers_payant>");
    }
    lines << QStringLiteral("</invoice:reminder></invoice:request>");
    r.text = lines.join(QLatin1Char('\n'));

    // Name: the invoice's number, eight digits with leading zeros (a nine-digit number whole), as
    // the invoice's own file names it: read from the invoice's id, else from the file's name as
    // both lists name files (SentRecord::sentInvoiceNumber: a copy of the MediData road carries
    // its id after the number, a file the TrustCenter sent none, and an id may hold "_").
    qint64 number = invoiceNumber(invoiceId).toLongLong();
    if (number <= 0)
        number = SentRecord::sentInvoiceNumber(input.invoicePath);
    if (number <= 0)
        number = SentRecord::invoiceNumberOfBaseName(QFileInfo(input.invoicePath).completeBaseName());
    const QString eight = QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
    // The prefix ends at the first "_", while the number is read behind the last one.
    // "12_00001234" at level "2" in a test gives "TEST_12_Reminder2_Orig_00001234.xml".
    const int idUs = invoiceId.indexOf(QLatin1Char('_'));
    const QString prefix = idUs < 0 ? QString() : invoiceId.left(idUs + 1);
    r.fileName = (r.role == QLatin1String("test") ? QStringLiteral("TEST_") : QString()) + prefix
                 + QStringLiteral("Reminder") + level + QStringLiteral("_Orig_") + eight + QStringLiteral(".xml");
    return r;
}

} // namespace ReminderXml
