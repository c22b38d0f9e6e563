// PLineIn: the plain text field of a form line, base of the number, price, date and time fields.
#pragma once

#include <QLineEdit>

class QContextMenuEvent;

// A line edit that reports Return, mouse presses and context-menu requests to the form instead of
// acting on them itself, keeps the line's default text and paints itself as selected or not in the
// shared form colours. It knows nothing else of the form.
class PLineIn : public QLineEdit
{
    Q_OBJECT
public:
    explicit PLineIn(QWidget *parent = nullptr, const QString &name = QString());
    PLineIn(const QString &text, QWidget *parent, const QString &name = QString());

    // The text the form puts into an empty field when Return is pressed in it.
    void setDefaultText(const QString &text) { m_defaultText = text; }
    QString defaultText() const { return m_defaultText; }

    // Selected: colorInputBG_Sel as base (and background when read-only), text selection removed.
    // Not selected: colorInputBG_ReadOnly for a read-only field, white otherwise.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    // Text as a field takes it from the user, typed, pasted or dropped: every Unicode space (the
    // no-break space of an e-mail, a narrow or ideographic space) becomes a plain space, the
    // invisible zero-width space and byte-order mark are left out, and letters are composed (NFC),
    // so that "Anna Maria" pasted from an e-mail is stored as the search types it.
    static QString enteredText(const QString &text);
    // A Unicode space of any width (category Zs), the plain space included.
    static bool isSpace(uint codePoint);

signals:
    void pressedReturnKey();
    // Instead of the line edit's own menu; the form shows its line menu.
    void popupSignal(QContextMenuEvent *event);
    // After every mouse press in the field, with the field itself.
    void sendThis(QWidget *field);
    // The field lost the keyboard focus.
    void lostFocus();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    static bool isReturn(const QKeyEvent *event);
    // One typed character, a digit 0 to 9.
    static bool isDigitText(const QString &text);
    // The cursor keys of the number and price fields: Shift with Left, Right, Home or End goes to
    // the line edit (it selects); without Shift these four move and Delete and Backspace delete,
    // none of them selecting. Returns whether the key was one of them; any other key comes back
    // accepted, for the field's own filter.
    bool handleCursorKey(QKeyEvent *event);
    // Places a typed digit or "." at the cursor, replacing nothing; the cursor moves behind it.
    void insertAtCursor(const QString &character);

private:
    // After every edit by the user: the text as enteredText() makes it, the cursor kept.
    void normaliseEdit();

    QString m_defaultText;
    bool m_selected = false;
};
