// The correction dialog of a stored invoice.
#include "storedinvoicecorrectiondialog.h"

#include "storedinvoicecorrection.h"
#include "xmltoolsui.h"

#include "dialoginput.h"
#include "listboxes.h"
#include "messagesink.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "unsavedwork.h"

#include <QApplication>
#include <QLabel>

#include <memory>

namespace {

// The dialog with the close protocol: closing it (Escape, "Abbrechen", the close button) after a
// line was changed asks first. "Ja" takes the corrections as "OK, korrigieren" does, "Nein"
// closes without them, "Abbrechen" keeps the dialog open with them.
class CorrectionInput : public UnsavedWorkWindow<dialogInput>
{
public:
    using UnsavedWorkWindow<dialogInput>::UnsavedWorkWindow;

    // The texts the lines show before the user changes anything.
    void rememberShown() { m_shown = texts(); }

    bool hasUnsavedWork() const override { return !m_taken && texts() != m_shown; }
    bool saveUnsavedWork() override
    {
        m_taken = true;
        QDialog::accept();
        return true;
    }
    void dropUnsavedWork() override { m_shown = texts(); }
    int askUnsavedWork() override
    {
        const int answer = ListBoxes::ask(ListBoxes::question(
            this, windowTitle(), unsavedWorkQuestion(),
            {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}));
        return answer == 0 ? Save : answer == 1 ? Drop : Cancel;
    }
    void reject() override
    {
        if (settleUnsavedWork() && !m_taken)
            QDialog::reject();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        m_taken = false;
        UnsavedWorkWindow<dialogInput>::showEvent(event);
    }

private:
    QStringList texts() const
    {
        QStringList all;
        for (int i = 0; i < inputLines->lineCount(); ++i)
            all << inputLines->text(i);
        return all;
    }

    QStringList m_shown;
    bool m_taken = false;
};

} // namespace

namespace StoredInvoiceCorrectionDialog {

using namespace StoredInvoiceCorrection;

dialogInput *build(QWidget *parent, int invoiceNumber, const QMap<QString, QStringList> &checkEntries,
                   const QString &missingEntries, const QString &missingDataText)
{
    auto *dialog = new CorrectionInput(parent);
    dialog->setWindowTitle(QStringLiteral("Rechnung Nr ") + QString::number(invoiceNumber)
                           + QStringLiteral(" korrigieren"));
    const QString table = missingEntries.isEmpty() ? QString() : missingDataTable(invoiceNumber, missingEntries);
    if (!table.isEmpty() || !missingDataText.isEmpty()) {
        auto *label = new QLabel;
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setText(table + missingDataText);
        label->setAutoFillBackground(true);
        label->setBackgroundRole(QPalette::Window);
        dialog->addExtension(label);
        dialog->showExtens(true);
    }
    dialog->buttonOk->setText(QStringLiteral("OK, korrigieren"));
    PInputLines *lines = dialog->inputLines;
    for (const Line &line : dialogLines(checkEntries)) {
        switch (line.kind) {
        case LineKind::Title:
            lines->addTitle(line.label);
            continue;
        case LineKind::Text:
            lines->addLine(line.label, line.value);
            break;
        case LineKind::Number:
            lines->addNumberLine(line.label, line.value);
            break;
        case LineKind::Date:
            lines->addDateLine(line.label, line.value);
            break;
        case LineKind::Choice:
            lines->addComboLine(line.label, line.items, line.value);
            break;
        }
        lines->setLineKey(line.key);
    }
    lines->setFocusFirstLine();
    dialog->resize(460, 420);
    dialog->rememberShown();
    return dialog;
}

namespace {

void showError(const QString &text)
{
    Messages::Notice notice;
    notice.text = text;
    notice.ms = 10000;
    notice.caption = QStringLiteral("Fehler");
    Messages::show(notice);
}

// Why nothing was written, for the user; empty when it was written. labels names the dialog's
// lines by field number.
QString notWrittenText(int invoiceNumber, const Result &result, const QMap<QString, QString> &labels)
{
    const QString invoice = QStringLiteral(" Die Rechnung Nr ") + QString::number(invoiceNumber);
    const QString kept = QStringLiteral("<br>Ihre Eingaben bleiben im Fenster. ");
    switch (result.outcome) {
    case Outcome::Written:
    case Outcome::NoDatabase:
        return QString();
    case Outcome::Freed:
        return invoice
               + QStringLiteral(" wurde inzwischen zurückgeneriert oder gelöscht; ihre Nummer kann schon einer "
                                "anderen Rechnung gehören.<br>Die Korrekturen wurden nicht gespeichert, es wurde "
                                "nichts geändert.")
               + kept;
    case Outcome::NotFound:
        return invoice
               + QStringLiteral(" gibt es nicht mehr (inzwischen zurückgeneriert oder gelöscht).<br>Die "
                                "Korrekturen wurden nicht gespeichert.")
               + kept;
    case Outcome::Changed: {
        QStringList changed;
        for (const QString &field : result.changedFields)
            changed << labels.value(field, QStringLiteral("Feld ") + field).toHtmlEscaped();
        return invoice + QStringLiteral(" wurde inzwischen an anderer Stelle geändert")
               + (changed.isEmpty() ? QString() : QStringLiteral(" (") + changed.join(QStringLiteral(", ")) + QLatin1Char(')'))
               + QStringLiteral(".<br>Die Korrekturen wurden nicht gespeichert, es wurde nichts geändert; bitte die "
                                "Rechnung neu prüfen.")
               + kept
               + QStringLiteral("Mit \"OK, korrigieren\" werden nur Ihre geänderten Zeilen gespeichert, die "
                                "übrigen Änderungen bleiben erhalten. ");
    }
    case Outcome::Refused:
        return QLatin1Char(' ') + result.error.toHtmlEscaped()
               + QStringLiteral("<br>Die Korrekturen wurden nicht gespeichert, es wurde nichts geändert.") + kept;
    case Outcome::Failed:
        break;
    }
    return QStringLiteral(" Die Korrekturen der Rechnung Nr ") + QString::number(invoiceNumber)
           + QStringLiteral(" konnten nicht gespeichert werden;<br>es wurde nichts geändert.<br><br>")
           + result.error.toHtmlEscaped() + kept;
}

} // namespace

bool run(QWidget *parent, int invoiceNumber, const QMap<QString, QStringList> &checkEntries,
         const QString &missingEntries, const QString &missingDataText, bool *noDatabase)
{
    if (noDatabase)
        *noDatabase = false;
    // What the invoice holds as the dialog shows it: the write goes into this invoice only.
    bool unreadable = false;
    ReadInvoice shownInvoice = read(invoiceNumber, &unreadable);
    if (unreadable) {
        if (noDatabase)
            *noDatabase = true;
        return false;
    }
    std::unique_ptr<dialogInput> dialog(build(parent, invoiceNumber, checkEntries, missingEntries, missingDataText));
    // The texts as the dialog shows them before the user touches anything. A shown value may
    // come from elsewhere than the archive (the sender from the settings, a derived choice), so
    // only a line the user changed is written back.
    QMap<QString, QString> shown;
    QMap<QString, QString> labels;
    for (const Line &line : dialogLines(checkEntries)) {
        if (line.kind != LineKind::Title && dialog->inputLines->hasKey(line.key)) {
            shown.insert(line.key, dialog->inputLines->text(line.key));
            labels.insert(line.key, line.label);
        }
    }
    // A write that fails or is refused leaves the dialog open with the typing, until it is
    // written or the user closes the dialog.
    for (;;) {
        if (XmlToolsUi::exec(dialog.get()) != 1)
            return false;

        QMap<QString, QString> values;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            const QString text = dialog->inputLines->text(it.key());
            if (text != it.value())
                values.insert(it.key(), text);
        }
        const QString refused = withoutSettingsValues(checkEntries, &values);
        if (!refused.isEmpty()) {
            Messages::Notice notice;
            notice.text = QLatin1Char(' ') + refused.toHtmlEscaped() + QLatin1Char(' ');
            notice.ms = 8000;
            notice.caption = QStringLiteral("Rechnung korrigieren");
            Messages::show(notice);
        }

        QApplication::setOverrideCursor(Qt::WaitCursor);
        QCoreApplication::processEvents();
        const Result result = write(invoiceNumber, values, shownInvoice);
        QApplication::restoreOverrideCursor();
        if (result.outcome == Outcome::Written)
            return true;
        if (noDatabase)
            *noDatabase = result.outcome == Outcome::NoDatabase;
        // Changed elsewhere: what is stored now becomes the base, so that the next OK writes the
        // typed lines over it (the stamp of the first read still guards the number).
        if (result.outcome == Outcome::Changed)
            shownInvoice = result.stored;
        const QString text = notWrittenText(invoiceNumber, result, labels);
        if (!text.isEmpty())
            showError(text);
    }
}

} // namespace StoredInvoiceCorrectionDialog
