// PWorkBox: the box window of the main window's workspace, base of most workspace windows.
#pragma once

#include <QFrame>

class QVBoxLayout;

// A numbered vertical box. Escape closes it. Closing can be announced (setEmitClosed: closed()
// and closed(QWidget*) on every close request) and refused (forbidClose) independently; a box
// marked as workspace child closes through its sub-window so no empty frame stays behind.
class PWorkBox : public QFrame
{
    Q_OBJECT
public:
    explicit PWorkBox(QWidget *parent = nullptr);
    PWorkBox(QWidget *parent, const char *name);
    PWorkBox(QWidget *parent, const char *name, Qt::WindowFlags flags);
    ~PWorkBox() override;

    int number() const { return m_number; }
    QVBoxLayout *boxLayout() const { return m_layout; }

    void setCaption(const QString &caption) { setWindowTitle(caption); }
    void setMargin(int margin);
    void setSpacing(int spacing);
    void setIcon(const QPixmap &icon) { setWindowIcon(QIcon(icon)); }
    void setBackgroundColor(const QColor &colour);

    void setEmitClosed(bool on) { m_emitClosed = on; }
    void forbidClose() { m_closeForbidden = true; }
    void allowClose() { m_closeForbidden = false; }
    bool isCloseForbidden() const { return m_closeForbidden; }
    void setInWorkspace() { m_inWorkspace = true; }
    void setModalDialog();

    // A box shows or edits records of the practice database unless it says otherwise (a
    // calendar, a progress or message box): the database connection never changes under one.
    bool holdsRecords() const { return m_holdsRecords; }
    void setHoldsNoRecords() { m_holdsRecords = false; }

    // Number of boxes created in this process so far.
    static int createdCount();

signals:
    void closed();
    void closed(QWidget *box);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Widgets added as children take their place in the box's column.
    void childEvent(QChildEvent *event) override;

private:
    void init(const char *name);

    QVBoxLayout *m_layout = nullptr;
    int m_number = 0;
    bool m_emitClosed = false;
    bool m_closeForbidden = false;
    bool m_inWorkspace = false;
    bool m_holdsRecords = true;
    bool m_closingThroughParent = false;
    bool m_frameClosing = false; // the sub-window's own close is asking the box
};
