// LabelField: the label of a form line and the title of a group.
#pragma once

#include <QLabel>

// Named "FieldName" for line labels, "TitelField" for group titles and "TitelFieldLeft" for
// titles placed left. A marked label shows a dotted line at its bottom edge (a hidden line
// follows). A double click asks the form to hide (Shift) or show lines; a press on a left title
// reports its line.
class LabelField : public QLabel
{
    Q_OBJECT
public:
    LabelField(const QString &text, QWidget *parent, const QString &name, int line);

    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }
    // The construction text without surrounding white space.
    QString strippedText() const { return m_text; }

    // Repaints only when the flag changes.
    void setMarked(bool marked);
    bool isMarked() const { return m_marked; }

signals:
    void sendLineHide(int line);
    void sendLineShow(int line);
    void sendLine(int line);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_line;
    QWidget *m_form;
    QString m_text;
    bool m_marked = false;
};
