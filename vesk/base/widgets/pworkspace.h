// PWorkspace: the main window's MDI area with its painted start screen.
#pragma once

#include <QMdiArea>
#include <QPointer>

class QMenu;

// Paints the start screen (logo, program text and, when the program-type switch BUTTONSWORKSPACE
// is ON at construction, ten start buttons in four groups) behind the windows. A click on a start
// button emits clicked(0..9). The context menu is the one set with setPopupMenu (not owned).
class PWorkspace : public QMdiArea
{
    Q_OBJECT
public:
    explicit PWorkspace(QWidget *parent = nullptr);

    void setPopupMenu(QMenu *menu) { m_menu = menu; }
    QMenu *popupMenu() const { return m_menu; }

    bool hasStartButtons() const { return m_buttons; }
    bool isTextShown() const { return m_textShown; }
    // Where start button n (0..9) lies on the viewport; empty without start buttons.
    QRect startButtonRect(int n) const;
    // The two text lines of start button n.
    static QStringList startButtonText(int n);

    static constexpr int kButtonCount = 10;

public slots:
    void hideText();

signals:
    void windowActivated(QWidget *window);
    void clicked(int button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int buttonAt(const QPoint &pos) const;

    QPointer<QMenu> m_menu;
    bool m_buttons = false;
    bool m_textShown = true;
    int m_pressed = -1;
    int m_hovered = -1;
};
