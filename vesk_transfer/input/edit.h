// P5::Edit: the typed line editor that the form view lays over its current line.
#pragma once

#include <QDate>
#include <QLineEdit>

namespace P5 {

class Tip;

// The kind (field type number), line index and price decimals are set by the form view for each
// line it serves. Navigation keys become signals and never move the focus; number and price
// lines filter what is typed; date lines complete, step and spell out dates; Space or Ctrl+Space
// opens the chooser of the kind. The editor hides itself whenever it loses the keyboard focus.
// Password lines (kind 16) show their text masked. Owns its date tip window.
class Edit : public QLineEdit
{
    Q_OBJECT
public:
    explicit Edit(QWidget *parent = nullptr);
    ~Edit() override;

    void setInputType(int kind);
    int inputType() const { return m_kind; }
    void setLine(int line) { m_line = line; }
    int line() const { return m_line; }
    // Negative: -1; 0 and 1: 2; anything else unchanged.
    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }

    static QString formatPrice(const QString &text, int decimals, bool *ok = nullptr);
    static QString plainDateText(const QDate &date);
    // Completion of a typed date against today's date (FormValues::normalizeDate).
    static QString normalizeDate(QString text, int kind);

    // Opens the chooser of the kind; nothing for kinds without one.
    void openChooser(int kind);

    // Sets the tool tip to the date's long form and returns "dd.MM.yyyy"; "" for an invalid date.
    QString dateText(const QDate &date);
    void setDate(const QDate &date);
    void clearDate() { setText(QString()); }
    QDate referenceDate() const { return m_referenceDate; }
    QString referenceDateText() const { return m_referenceDate.toString(QStringLiteral("yyyyMMdd")); }
    Tip *dateTip() const { return m_dateTip; }

signals:
    void pressedEscapeKey();
    void pressedTabKey();
    void pressedPageUp();
    void pressedPageDown();
    void pressedShiftTabKey();
    void pressedCtrlUpKey();
    void pressedCtrlDownKey();
    void popupSignal(QContextMenuEvent *event);
    // A price line's text is no number; the text is left as typed.
    void invalidPrice(const QString &text);
    // Text pasted into a price line that would make it no price; nothing was inserted.
    void pasteRefused(const QString &text);

public slots:
    void controlPrice();
    void controlDate();
    void setInputDate();
    void setInputFile();
    void setInputDir();
    void setInputFileRel();
    void setInputDirRel();
    void setInputColor();
    void setInputFont();
    void setInputTextLayout();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool cursorKey(QKeyEvent *event);
    void numberKey(QKeyEvent *event);
    void priceKey(QKeyEvent *event);
    // Ctrl+V on a price line: the clipboard's text goes in only when the line stays a price.
    void pastePrice();
    void dateKey(QKeyEvent *event);
    void insertTyped(const QString &typed);
    void showFocused();
    void chooseRelative(bool isFile);

    int m_kind = 0;
    int m_line = -1;
    int m_decimals = 2;
    QDate m_referenceDate;
    Tip *m_dateTip = nullptr;
};

} // namespace P5
