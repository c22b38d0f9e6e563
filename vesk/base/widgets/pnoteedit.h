// PNoteEdit: the plain-text note editor with a length limit.
#pragma once

#include <QPlainTextEdit>

// Refuses typed or pasted text beyond maxLength characters (0 = no limit); pasted text is cut to
// what still fits. Text set by the program is not cut.
class PNoteEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit PNoteEdit(QWidget *parent = nullptr);

    void setMaxLength(int n);
    int maxLength() const { return m_max; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    int room() const; // characters that may still be added, -1 without limit

    int m_max = 0;
};
