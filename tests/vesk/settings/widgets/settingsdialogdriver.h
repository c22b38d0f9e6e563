// Answers the dialogs of the settings menu from a test while the code under test waits in exec().
#pragma once

#include "dialoginput.h"
#include "modalwatch.h"
#include "pbutton.h"
#include "pinputlines.h"
#include "programfolder.h"
#include "testsupport.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QtTest>

#include <functional>

namespace SettingsDriver {

// Fills the next input dialog and presses its "OK" (or its "Abbrechen").
inline void answerForm(const std::function<void(PInputLines *)> &fill, bool ok = true)
{
    onNextModal<dialogInput>([fill, ok](dialogInput *d) {
        if (fill)
            fill(d->inputLines);
        QTest::mouseClick(ok ? d->buttonOk : d->buttonCancel, Qt::LeftButton);
    });
}

// Chooses the item in the next item dialog; *shown receives the item it opened on.
inline void chooseItem(const QString &item, QString *shown = nullptr)
{
    onNextModal<QInputDialog>([item, shown](QInputDialog *d) {
        if (shown)
            *shown = d->textValue();
        d->setTextValue(item);
        d->accept();
    });
}

// Clicks the button with that text in the next message box.
inline void answerQuestion(const QString &buttonText)
{
    onNextModal<QMessageBox>([buttonText](QMessageBox *box) {
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == buttonText) {
                b->click();
                return;
            }
        }
        box->reject();
    });
}

// Types the text into the line as a user would, after emptying it.
inline void typeLine(QLineEdit *edit, const QString &text)
{
    edit->clear();
    QTest::keyClicks(edit, text);
}

// A temporary program folder made the program's folder for its lifetime.
struct SettingsFolder : TestSupport::TempProgramFolder
{
    SettingsFolder() { setProgramFolder(path()); }
    QByteArray ini() const { return read(QStringLiteral("vesk.ini")); }
};

} // namespace SettingsDriver
