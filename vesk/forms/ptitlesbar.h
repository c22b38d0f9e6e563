// PTitlesBar: the bar of group titles above a form.
#pragma once

#include <QTabBar>

// One tab per group title. A click on a tab (signal selected(int)) takes the form to that group
// through PInputLines::gotoTitel(); setCurrentTab() marks a title current without doing so.
class PTitlesBar : public QTabBar
{
    Q_OBJECT
public:
    explicit PTitlesBar(QWidget *parent = nullptr, const QString &name = QString());

    // The form (a PInputLines) whose slot gotoTitel() receives selected(int).
    void setInputLines(QWidget *form);
    QWidget *inputLines() const { return m_form; }
    int currentTitle() const { return m_current; }
    int textHeight() const { return m_textHeight; }

public slots:
    void setCurrentTab(int index);

signals:
    // The user chose a tab (click or keyboard); not emitted by setCurrentTab().
    void selected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void connectForm();

    int m_textHeight;
    int m_current = 0;
    QWidget *m_form = nullptr;
    bool m_settingCurrent = false;
};
