// PButton: the program's push button, with its extra click signals and the sideways drag.
#pragma once

#include <QPushButton>
#include <QStringList>

class PDataList;

// Dark-red text, red while focused or hovered, pointing-hand cursor. Besides clicked() it tells
// receivers which button and which text was clicked, and can carry the arguments with which a
// list reloads itself. setMovable lets the user drag it sideways with the right mouse button.
class PButton : public QPushButton
{
    Q_OBJECT
public:
    PButton(const QString &text, QWidget *parent = nullptr);
    PButton(const QIcon &icon, const QString &text, QWidget *parent = nullptr);
    // Fixed width / height only when > 0, tool tip only when not empty.
    PButton(QWidget *parent, const QString &text, const QPixmap &picture,
            Qt::FocusPolicy focusPolicy, int width, int height, const QString &toolTip);

    void setButtonColor(const QColor &colour);
    void setClickArguments(const QString &dbFile, PDataList *list, const QString &query,
                           const QString &fieldDefFile, const QStringList &columnNames,
                           int startSortColumn);

    void setMovable(bool movable);
    void setMinX(int minX);
    void setRightLimit(int rightLimit);

    static QColor textColour() { return QColor(80, 0, 0); }
    static QColor activeTextColour() { return QColor(255, 0, 0); }

signals:
    void clicked(QPushButton *button);
    void clicked(const QString &text);
    void clicked(const QString &dbFile, PDataList *list, const QString &query,
                 const QString &fieldDefFile, const QStringList &columnNames, int startSortColumn);
    void lostFocus();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void init();
    void updateTextColour();
    void emitClickSignals();

    bool m_hovered = false;
    bool m_movable = false;
    bool m_dragging = false;
    int m_pressOffset = 0;
    int m_minX = 0;
    int m_rightLimit = 0;

    QString m_dbFile;
    PDataList *m_list = nullptr;
    QString m_query;
    QString m_fieldDefFile;
    QStringList m_columnNames;
    int m_startSortColumn = 0;
};
