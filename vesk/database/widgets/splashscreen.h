// SplashScreen: the start-up and about window of the practice program.
#pragma once

#include <QPixmap>
#include <QWidget>

// A borderless, stay-on-top window showing a picture, centred on the screen. message() paints a
// text on a pale yellow background inside a raised frame. finish() closes and deletes it once the
// main window exists; the caller does not delete it afterwards.
class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    // Takes a copy of the picture and its size; shows itself and paints at once.
    explicit SplashScreen(const QPixmap &pixmap);

    // Replaces the picture by the text on (255, 255, 215), 10 px inside the window's edges, in
    // the widget's font and the given colour; qt3Alignment as stored alignment numbers (68
    // centred, see alignFromQt3). Paints at once.
    void message(const QString &text, int qt3Alignment, const QColor &colour);

    // What the window shows now.
    QPixmap background() const { return m_background; }

public slots:
    // Closes, repaints the main window and deletes the splash screen; before the main window
    // exists (applicationMainWidget()) it does nothing.
    void finish();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
    QPixmap m_background;
    bool m_painted = false;
};
