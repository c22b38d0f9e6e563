// P5::SearchDialog: the search-and-replace dialog of the transfer program.
#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace P5 {

// Owns the controls (search and replacement texts with their histories, the three options, the
// four buttons) and their wiring; finding and replacing are left to a subclass that knows the
// document. Created once and shown again and again: "Abbrechen" and Escape only hide it, the
// window's close button hides it after adding the current texts to the histories.
class SearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SearchDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QComboBox *searchBox() const { return m_searchBox; }
    QComboBox *replaceBox() const { return m_replaceBox; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *findButton() const { return m_findButton; }
    QPushButton *replaceButton() const { return m_replaceButton; }
    QPushButton *replaceAllButton() const { return m_replaceAllButton; }
    QCheckBox *caseOption() const { return m_caseOption; }
    QCheckBox *wholeWordsOption() const { return m_wholeWordsOption; }
    QCheckBox *backwardsOption() const { return m_backwardsOption; }
    QStringList searchHistory() const { return m_searchHistory; }
    QStringList replaceHistory() const { return m_replaceHistory; }

public slots:
    virtual void find();
    virtual bool findTextRepeate();
    virtual void replace();
    virtual void replaceAll();
    void updateSearchList();
    void updateReplaceList();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    QString m_lastSearchText; // for subclasses: the text of their last search

private:
    QComboBox *m_searchBox;
    QComboBox *m_replaceBox;
    QPushButton *m_cancelButton;
    QPushButton *m_findButton;
    QPushButton *m_replaceButton;
    QPushButton *m_replaceAllButton;
    QCheckBox *m_caseOption;
    QCheckBox *m_wholeWordsOption;
    QCheckBox *m_backwardsOption;
    QStringList m_searchHistory;
    QStringList m_replaceHistory;
};

} // namespace P5
