// P5::ScinSearchDialog: find and replace in the current editor sheet.
#pragma once

#include "searchdialog.h"

namespace P5 {

// Every sheet owns one; whichever is used, it works on Scintilla::currentSheet() and does
// nothing while there is none.
class ScinSearchDialog : public SearchDialog
{
    Q_OBJECT
public:
    explicit ScinSearchDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QString searchText() const { return m_lastSearchText; }

public slots:
    void find() override;
    bool findTextRepeate() override;
    void replace() override;
    void replaceAll() override;

private:
    void focusBack();
};

} // namespace P5
