// P5::ScinSearchDialog: find and replace in the editor sheet that opened it.
#pragma once

#include "searchdialog.h"

#include <QPointer>

namespace P5 {

class Scintilla;

// Every sheet owns one. It acts only on its own target, the sheet it was opened for (the first
// sheet of a view), never on whichever sheet has the focus now; it does nothing once its target
// is gone, and changes nothing in a read-only target.
class ScinSearchDialog : public SearchDialog
{
    Q_OBJECT
public:
    explicit ScinSearchDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QString searchText() const { return m_lastSearchText; }
    Scintilla *sheet() const;
    void setSheet(Scintilla *sheet);

public slots:
    void find() override;
    bool findTextRepeate() override;
    void replace() override;
    void replaceAll() override;

private:
    void focusBack();

    QPointer<Scintilla> m_sheet;
};

} // namespace P5
