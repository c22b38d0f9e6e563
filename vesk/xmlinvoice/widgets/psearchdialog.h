// PSearchDialog: the floating dialog that asks for a search text, its options and direction.
#pragma once

#include <QFrame>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;

// The texts found in any editor of the program, newest first; offered by every new dialog.
extern QStringList searchHistory;

class PSearchDialog : public QFrame
{
    Q_OBJECT
public:
    explicit PSearchDialog(QWidget *parent = nullptr, const char *name = nullptr);

    QComboBox *comboBox() const { return m_combo; }
    QCheckBox *wholeWords() const { return m_words; }
    QCheckBox *caseSensitive() const { return m_case; }
    QCheckBox *regularExpression() const { return m_regex; }
    QButtonGroup *direction() const { return m_direction; }

public slots:
    void search();
    void setDirection(int id);

signals:
    // text, regular expression, case sensitive, whole words, forward
    void doSearch(const QString &text, bool regularExpression, bool caseSensitive, bool wholeWords,
                  bool forward);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QComboBox *m_combo;
    QCheckBox *m_words;
    QCheckBox *m_case;
    QCheckBox *m_regex;
    QButtonGroup *m_direction;
    int m_directionId = 0;
};
