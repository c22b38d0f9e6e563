// The splash screen.
#include "splashscreen.h"

#include "basetext.h"
#include "mainwidget.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <qdrawutil.h>

SplashScreen::SplashScreen(const QPixmap &pixmap)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_pixmap(pixmap)
    , m_background(m_pixmap)
{
    // The picture covers the whole window: no background to fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(m_pixmap.size());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), m_pixmap.size());
        r.moveCenter(screen->geometry().center());
        move(r.topLeft());
    }
    show();
    // Showing a splash screen lets the events run, which usually paints it already.
    if (!m_painted)
        repaint();
}

void SplashScreen::message(const QString &text, int qt3Alignment, const QColor &colour)
{
    const QColor paper(255, 255, 215);
    // The text covers the whole picture: a new canvas of its size, not a copy of its pixels.
    QPixmap canvas(m_pixmap.size());
    canvas.setDevicePixelRatio(m_pixmap.devicePixelRatio());
    canvas.fill(paper);
    {
        QPainter p(&canvas);
        p.setFont(font());
        p.setPen(colour);
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(paper);
        const QRect all(QPoint(), canvas.size());
        p.drawText(all.adjusted(10, 10, -10, -10), int(alignFromQt3(qt3Alignment)), text);
        qDrawWinButton(&p, all, palette(), false);
    }
    m_background = canvas;
    repaint();
}

void SplashScreen::finish()
{
    QWidget *main = applicationMainWidget();
    if (!main)
        return;
    close();
    main->repaint();
    deleteLater();
}

void SplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);
    m_painted = true;
}

#include "moc_splashscreen.cpp"
