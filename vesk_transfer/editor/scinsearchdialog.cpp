// The find dialog's search steps.
#include "scinsearchdialog.h"

#include "scinmultiview.h"
#include "scintilla.h"

#include <QCheckBox>
#include <QComboBox>

namespace P5 {

ScinSearchDialog::ScinSearchDialog(QWidget *parent, Qt::WindowFlags flags) : SearchDialog(parent, flags)
{
    setObjectName(QStringLiteral("P5ScinSearchDialog"));
}

Scintilla *ScinSearchDialog::sheet() const
{
    return m_sheet;
}

void ScinSearchDialog::setSheet(Scintilla *sheet)
{
    // Held as a QPointer, so the target reads as null after the sheet is deleted, and the search
    // and replace steps test for that.
    m_sheet = sheet;
}

void ScinSearchDialog::focusBack()
{
    if (Scintilla *sheet = m_sheet)
        sheet->setFocus(Qt::OtherFocusReason);
    // The dialog takes the focus last, so the user can go on working in it after each step.
    setFocus(Qt::OtherFocusReason);
}

void ScinSearchDialog::find()
{
    if (!m_sheet)
        return;
    // The text is stored because findTextRepeate searches for this member and does not read the
    // box itself.
    m_lastSearchText = searchBox()->currentText();
    findTextRepeate();
    focusBack();
}

bool ScinSearchDialog::findTextRepeate()
{
    Scintilla *sheet = m_sheet;
    if (!sheet || m_lastSearchText.isEmpty())
        return false;
    const bool caseSensitive = caseOption()->isChecked();
    const bool backward = backwardsOption()->isChecked();
    int line, index;
    sheet->getCursorPosition(&line, &index);
    // Scintilla positions count bytes of UTF-8, while QString counts characters. With the cursor
    // behind "äb" the position is 3, and this gives 2.
    const int p = int(sheet->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, 0L,
                                           sheet->positionFromLineIndex(line, index)));
    const QString all = sheet->text();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A quick test on the plain text, so that a hopeless search leaves the cursor and selection as
    // they are. Backwards needs p > 0, because lastIndexOf takes -1 as the last character and
    // would search from the end.
    const bool present = backward ? (p > 0 && all.lastIndexOf(m_lastSearchText, p - 1, cs) >= 0)
                                  : all.indexOf(m_lastSearchText, p, cs) >= 0;
    if (!present)
        return false;
    // One step back keeps a backward search from finding the match that ends at the cursor. In
    // "abc abc" with the cursor at 7 the search starts at 6, where the second "abc" no longer
    // fits, and finds the first.
    const int start = backward ? qMax(0, index - 1) : index;
    sheet->setCursorPosition(line, 0);
    sheet->ensureCursorVisible();
    const bool found = sheet->findFirst(m_lastSearchText, false, caseSensitive,
                                        wholeWordsOption()->isChecked(), true, !backward, line, start,
                                        true, false);
    if (found) {
        sheet->ensureCursorVisible();
        return true;
    }
    // The quick test ignores the whole-words option, so the search can still fail here, for
    // example for "cat" when the text has only "catalog". The cursor then goes back to where it
    // was.
    sheet->setCursorPosition(line, index);
    return false;
}

void ScinSearchDialog::replace()
{
    Scintilla *sheet = m_sheet;
    if (!sheet)
        return;
    m_lastSearchText = searchBox()->currentText();
    // Replaces only when the selection is exactly the searched text, and then moves on to the next
    // match. Otherwise the first call just finds and selects a match, and a second call replaces
    // it.
    if (sheet->selectedText() == m_lastSearchText && !sheet->isReadOnly()) {
        sheet->replace(replaceBox()->currentText());
        findTextRepeate();
        focusBack();
    } else {
        findTextRepeate();
    }
}

void ScinSearchDialog::replaceAll()
{
    Scintilla *sheet = m_sheet;
    if (!sheet || sheet->isReadOnly())
        return;
    const QString s = searchBox()->currentText();
    if (s.isEmpty()) {
        focusBack();
        return;
    }
    // The sheet's own search finds each place, with the options the search and "Ersetzen" use:
    // case and whole words. Each replacement goes on after the text it put in, so a replacement
    // that holds the searched text is not replaced again. One undo step for all of them.
    int line, index;
    sheet->getCursorPosition(&line, &index);
    // Starts at the top and does not wrap round. With wrapping, replacing "a" by "aa" would meet
    // its own results again and the loop would not end.
    bool found = sheet->findFirst(s, false, caseOption()->isChecked(), wholeWordsOption()->isChecked(),
                                  false, true, 0, 0, false, false, false);
    if (found) {
        // The undo group is opened only after a first match and closed after the loop, so a search
        // without a match leaves no group behind.
        sheet->beginUndoAction();
        while (found) {
            sheet->replace(replaceBox()->currentText());
            found = sheet->findNext();
        }
        sheet->endUndoAction();
        sheet->setCursorPosition(qMin(line, qMax(0, sheet->lines() - 1)), 0);
    }
    focusBack();
}

void Scintilla::search()
{
    // In a view the search runs in the sheet at index 0, the main sheet, even if it was started
    // from a split sheet.
    Scintilla *target = m_multiView ? qobject_cast<Scintilla *>(m_multiView->widget(0)) : this;
    // The tool bars follow the sheet searched in; the dialog keeps its own target.
    setCurrentSheet(target);
    // The dialog is this sheet's own, while its target may be the main sheet, so the target is set
    // anew on each call.
    m_searchDialog->setSheet(target);
    if (target) {
        QComboBox *box = m_searchDialog->searchBox();
        // The current selection becomes the first entry and the proposed search text; older
        // entries move down.
        box->insertItem(0, target->selectedText());
        box->setCurrentIndex(0);
    }
    m_searchDialog->show();
}

} // namespace P5

#include "moc_scinsearchdialog.cpp"
