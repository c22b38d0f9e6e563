// Helpers of the tools tests.
#include "toolsfixture.h"

#include "dialoginput.h"
#include "pinputlines.h"
#include "psqlitedatabase.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMessageBox>
#include <QtTest>

// Supports the tools tests in two ways: by comparing archive rows before and after a change, and
// by answering dialogs without a user. archiveCells() flattens the rows of an invoice into a map,
// and changedCells() turns two such maps into a sorted list of differences. DialogScript replaces
// the global dialog runner while it lives and hands each dialog to its next step; the functions at
// the end build such steps. A step returns the dialog's result, with 0 standing for cancel.
QMap<QString, QString> archiveCells(PSQLiteDatabase *db, int invoiceNumber)
{
    QMap<QString, QString> cells;
    const struct { const char *table; const char *key; } tables[] = {
        {"r_vesk", "nr"}, {"r_patienten_1_vesk", "r_nr"}, {"r_therapeuten_1_vesk", "r_nr"},
        {"r_zahler_1_vesk", "r_nr"}};
    for (const auto &t : tables) {
        const QString table = QLatin1String(t.table);
        db->exec(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + QLatin1String(t.key)
                     + QStringLiteral(" = ?;"),
                 QVariantList{invoiceNumber});
        const QStringList names = db->columnNames();
        const QList<QStringList> rows = db->rows();
        for (const QStringList &row : rows) {
            // Tables without a tel2P column get an empty role, as in "r_vesk().vergart". The role
            // keeps several therapist rows apart, which would otherwise overwrite each other in
            // the map.
            const int role = names.indexOf(QStringLiteral("tel2P"));
            const QString label = table + QLatin1Char('(') + (role >= 0 ? row.value(role) : QString()) + QLatin1Char(')');
            for (int c = 0; c < names.size(); ++c) {
                if (names.at(c) == QLatin1String("pdf"))
                    continue;
                cells.insert(label + QLatin1Char('.') + names.at(c), row.value(c));
            }
        }
    }
    return cells;
}

QStringList changedCells(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // contains() is asked first because value() returns an empty string for a missing key, so
        // a new cell with an empty value would otherwise go unnoticed.
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changed << it.key() + QLatin1Char('=') + it.value();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed << it.key() + QStringLiteral(" removed");
    }
    changed.sort();
    return changed;
}

DialogScript::DialogScript(QList<Step> steps)
    : m_steps(std::move(steps))
{
    // The runner captures this, so the script must outlive the dialogs it answers. The runner it
    // replaces is kept for the destructor to put back.
    m_previous = XmlToolsUi::setRunner([this](QDialog *dialog) {
        captions << dialog->windowTitle();
        if (m_steps.isEmpty()) {
            ++unexpected;
            return 0;
        }
        // The step leaves the list before it runs, so a dialog opened from within a step gets the
        // following one.
        return m_steps.takeFirst()(dialog);
    });
}

DialogScript::~DialogScript()
{
    XmlToolsUi::setRunner(m_previous);
}

DialogScript::Step fillAndAccept(const QList<QPair<QString, QString>> &texts)
{
    // The texts are captured by value, because the step runs long after the caller's list is gone.
    return [texts](QDialog *w) {
        auto *d = qobject_cast<dialogInput *>(w);
        if (!d) {
            qWarning() << "an input dialog was expected, got" << w->windowTitle();
            return 0;
        }
        for (const auto &t : texts) {
            if (!d->inputLines->hasKey(t.first))
                qWarning() << "no line" << t.first;
            d->inputLines->setText(t.first, t.second);
        }
        return 1;
    };
}

DialogScript::Step cancelDialog()
{
    return [](QDialog *) { return 0; };
}

DialogScript::Step pressButton(const QString &text)
{
    return [text](QDialog *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            qWarning() << "a message box was expected, got" << w->windowTitle();
            return 0;
        }
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == text) {
                // A real click closes the box through its own handling, so the result read next is
                // the one a user's click would give.
                b->click();
                return box->result();
            }
        }
        qWarning() << "no button" << text;
        return 0;
    };
}
