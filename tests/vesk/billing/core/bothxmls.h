// The XML files of a stored invoice as both writers make them: the 4.0 batch and the transfer
// program's 4.40 run, each checked with xmllint against its published schema.
#pragma once

#include "billingfixture.h"
#include "xmlbatchui.h"

#include <QString>
#include <QStringList>

// No windows: every question of the XML 4.0 batch gets its first answer and is kept.
class QuietBatchUi : public XmlBatchUi
{
public:
    QStringList asked, errors;
    int ask(const QString &caption, const QString &text, const QStringList &) override
    {
        asked << caption + QStringLiteral(": ") + text;
        return caption.startsWith(QLatin1String("Fehler in Rechnung")) ? 1 : 0; // "Nein, weiter"
    }
    void showWriteError(const QString &, const QString &html) override { errors << html; }
};

// xmllint against the published schema of the shared folder: "" when valid, else its messages.
QString xmllint(const QString &file, const QString &schema);

// The insurance data both XML standards require, as the patient form stores them.
extern const char *const kInsuranceData;

// Invoice 1 of the fixture (in the program folder `folder`) written as XML 4.0 by the batch and
// as XML 4.40 by the transfer program's run, each valid against its schema: the two texts.
void writeBothXmls(BillingFixture &f, const QString &folder, QString *text40, QString *text440);
