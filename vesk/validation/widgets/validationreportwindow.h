// The window that shows a validation report.
#pragma once

#include <QTextBrowser>

// A separate top-level window that stays on top: a read-only rich-text browser in the list font
// on a pale violet background, 600 pixels wide, its height limited to the screen height - 100,
// centred on the screen and scrolled to the top. Not modal; deletes itself when closed.
class ValidationReportWindow : public QTextBrowser
{
    Q_OBJECT
public:
    ValidationReportWindow(const QString &caption, const QStringList &paragraphs, int height);

    // Builds and shows the window; the caption is "VESK Validation der " + listCaption.
    static ValidationReportWindow *showReport(const QString &listCaption,
                                              const QStringList &paragraphs, int height);
};
