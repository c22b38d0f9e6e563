// PIconFactory: every built-in picture is drawn with QPainter from a small description.
#include "piconfactory.h"

#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace {

enum class Shape {
    Document, List, Person, Group, Doctor, Window, Cascade, Tile, Minimise, Vertical, Horizontal,
    VisVertical, VisHorizontal, Centre, ExtendVertical, Extend, Lock, Unlock, Folder, Palette,
    ZoomIn, ZoomOut, Zoom, Printer, Trash, Letter, Undo, Redo, Arrow, Columns, Search, Exit, Program,
    Money
};

struct Icon {
    Shape shape;
    QColor colour;
    QString mark; // one to three letters drawn on the picture, or "+" for "new"
};

const QHash<QString, Icon> &icons()
{
    static const QHash<QString, Icon> table = {
        {QStringLiteral("tarifNew"), {Shape::Document, QColor(40, 110, 180), QStringLiteral("+")}},
        {QStringLiteral("tarifList"), {Shape::List, QColor(40, 110, 180), QString()}},
        {QStringLiteral("metaNew"), {Shape::Document, QColor(120, 70, 160), QStringLiteral("+")}},
        {QStringLiteral("metaList"), {Shape::List, QColor(120, 70, 160), QString()}},
        {QStringLiteral("patNew"), {Shape::Person, QColor(30, 140, 70), QStringLiteral("+")}},
        {QStringLiteral("patList"), {Shape::Group, QColor(30, 140, 70), QString()}},
        {QStringLiteral("garNew"), {Shape::Document, QColor(190, 120, 20), QStringLiteral("+")}},
        {QStringLiteral("garList"), {Shape::List, QColor(190, 120, 20), QString()}},
        {QStringLiteral("therNew"), {Shape::Doctor, QColor(160, 40, 40), QStringLiteral("+")}},
        {QStringLiteral("therList"), {Shape::List, QColor(160, 40, 40), QString()}},
        {QStringLiteral("LEerfass"), {Shape::Document, QColor(20, 120, 130), QStringLiteral("LE")}},
        {QStringLiteral("printAll"), {Shape::Printer, QColor(70, 70, 90), QStringLiteral("*")}},
        {QStringLiteral("ze"), {Shape::Money, QColor(30, 130, 60), QString()}},
        {QStringLiteral("createXFiles"), {Shape::Document, QColor(200, 90, 20), QStringLiteral("X")}},
        {QStringLiteral("transfer"), {Shape::Arrow, QColor(30, 100, 170), QString()}},
        {QStringLiteral("cascadeWin"), {Shape::Cascade, QColor(60, 90, 140), QString()}},
        {QStringLiteral("tileWin"), {Shape::Tile, QColor(60, 90, 140), QString()}},
        {QStringLiteral("allMinWin"), {Shape::Minimise, QColor(60, 90, 140), QString()}},
        {QStringLiteral("verticalWin"), {Shape::Vertical, QColor(60, 90, 140), QString()}},
        {QStringLiteral("horizontalWin"), {Shape::Horizontal, QColor(60, 90, 140), QString()}},
        {QStringLiteral("verVisWin"), {Shape::VisVertical, QColor(60, 90, 140), QString()}},
        {QStringLiteral("horVisWin"), {Shape::VisHorizontal, QColor(60, 90, 140), QString()}},
        {QStringLiteral("centerWin"), {Shape::Centre, QColor(60, 90, 140), QString()}},
        {QStringLiteral("extendWinVert"), {Shape::ExtendVertical, QColor(60, 90, 140), QString()}},
        {QStringLiteral("extendWin"), {Shape::Extend, QColor(60, 90, 140), QString()}},
        {QStringLiteral("crypt"), {Shape::Lock, QColor(170, 130, 20), QString()}},
        {QStringLiteral("decrypt"), {Shape::Unlock, QColor(170, 130, 20), QString()}},
        {QStringLiteral("cryptDir"), {Shape::Folder, QColor(170, 130, 20), QStringLiteral("L")}},
        {QStringLiteral("decryptDir"), {Shape::Folder, QColor(170, 130, 20), QStringLiteral("U")}},
        {QStringLiteral("colorList"), {Shape::Palette, QColor(200, 60, 60), QStringLiteral("L")}},
        {QStringLiteral("colorInput"), {Shape::Palette, QColor(60, 60, 200), QStringLiteral("F")}},
        {QStringLiteral("zoomIn"), {Shape::ZoomIn, QColor(50, 50, 60), QString()}},
        {QStringLiteral("zoomOut"), {Shape::ZoomOut, QColor(50, 50, 60), QString()}},
        {QStringLiteral("zoomStd"), {Shape::Zoom, QColor(50, 50, 60), QString()}},
        {QStringLiteral("mnuPbTar"), {Shape::List, QColor(40, 110, 180), QStringLiteral("T")}},
        {QStringLiteral("mnuPbPat"), {Shape::Person, QColor(30, 140, 70), QString()}},
        {QStringLiteral("mnuPbGar"), {Shape::Document, QColor(190, 120, 20), QStringLiteral("G")}},
        {QStringLiteral("mnuPbThe"), {Shape::Doctor, QColor(160, 40, 40), QString()}},
        {QStringLiteral("mnuPbWin"), {Shape::Window, QColor(60, 90, 140), QString()}},
        {QStringLiteral("exit"), {Shape::Exit, QColor(180, 30, 30), QString()}},
        {QStringLiteral("vesk"), {Shape::Program, QColor(140, 0, 0), QString()}},
        {QStringLiteral("print"), {Shape::Printer, QColor(70, 70, 90), QString()}},
        {QStringLiteral("trash"), {Shape::Trash, QColor(90, 90, 90), QString()}},
        {QStringLiteral("word"), {Shape::Letter, QColor(40, 80, 170), QStringLiteral("W")}},
        {QStringLiteral("excel"), {Shape::Letter, QColor(30, 120, 60), QStringLiteral("X")}},
        {QStringLiteral("pdf"), {Shape::Letter, QColor(190, 30, 30), QStringLiteral("PDF")}},
        {QStringLiteral("undo"), {Shape::Undo, QColor(40, 90, 160), QString()}},
        {QStringLiteral("redo"), {Shape::Redo, QColor(40, 90, 160), QString()}},
        {QStringLiteral("toToolBar"), {Shape::Arrow, QColor(120, 90, 30), QStringLiteral("T")}},
        {QStringLiteral("views"), {Shape::Tile, QColor(90, 60, 120), QString()}},
        {QStringLiteral("onlyOneColumn"), {Shape::Columns, QColor(90, 60, 120), QStringLiteral("1")}},
        {QStringLiteral("multiGroup"), {Shape::Columns, QColor(90, 60, 120), QString()}},
        {QStringLiteral("search"), {Shape::Search, QColor(50, 50, 60), QString()}},
    };
    return table;
}

QSize sizeOf(const QString &name)
{
    if (name == QLatin1String("exit"))
        return QSize(16, 16);
    if (name == QLatin1String("vesk"))
        return QSize(16, 14);
    return QSize(22, 22);
}

void drawMark(QPainter &p, const QRectF &r, const QString &mark, const QColor &colour)
{
    if (mark.isEmpty())
        return;
    if (mark == QLatin1String("+")) {
        const QRectF badge(r.right() - 9, r.bottom() - 9, 9, 9);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 150, 20));
        p.drawEllipse(badge);
        p.setPen(QPen(Qt::white, 1.6));
        p.drawLine(QPointF(badge.center().x(), badge.top() + 2),
                   QPointF(badge.center().x(), badge.bottom() - 2));
        p.drawLine(QPointF(badge.left() + 2, badge.center().y()),
                   QPointF(badge.right() - 2, badge.center().y()));
        return;
    }
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(mark.size() > 2 ? 6 : (mark.size() > 1 ? 7 : 9));
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r.adjusted(2, 4, -2, -1), Qt::AlignCenter, mark);
}

void drawWindow(QPainter &p, const QRectF &r, const QColor &c)
{
    p.setPen(QPen(c.darker(130), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(QRectF(r.left(), r.top(), r.width(), qMin(3.0, r.height() / 3)), c);
}

void drawPerson(QPainter &p, QPointF at, double scale, const QColor &c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(at.x(), at.y() - 5 * scale), 3.2 * scale, 3.2 * scale);
    QPainterPath body;
    body.moveTo(at.x() - 6 * scale, at.y() + 7 * scale);
    body.quadTo(at.x() - 6 * scale, at.y() - 1 * scale, at.x(), at.y() - 1 * scale);
    body.quadTo(at.x() + 6 * scale, at.y() - 1 * scale, at.x() + 6 * scale, at.y() + 7 * scale);
    body.closeSubpath();
    p.drawPath(body);
}

void drawShape(QPainter &p, const QSize &size, const Icon &icon)
{
    const QRectF r(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    const QColor c = icon.colour;
    const QPointF mid = r.center();
    switch (icon.shape) {
    case Shape::Document:
    case Shape::Letter: {
        QPainterPath page;
        page.moveTo(r.left() + 3, r.top() + 1);
        page.lineTo(r.right() - 7, r.top() + 1);
        page.lineTo(r.right() - 3, r.top() + 5);
        page.lineTo(r.right() - 3, r.bottom() - 1);
        page.lineTo(r.left() + 3, r.bottom() - 1);
        page.closeSubpath();
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(Qt::white);
        p.drawPath(page);
        if (icon.shape == Shape::Document) {
            p.setPen(QPen(c, 1));
            for (int i = 0; i < 4; ++i)
                p.drawLine(QPointF(r.left() + 6, r.top() + 7 + 3 * i),
                           QPointF(r.right() - 6, r.top() + 7 + 3 * i));
        } else {
            p.fillRect(QRectF(r.left() + 3, mid.y() - 4, r.width() - 6, 9), c);
            drawMark(p, QRectF(r.left() + 3, mid.y() - 6, r.width() - 6, 9), icon.mark, Qt::white);
            return;
        }
        break;
    }
    case Shape::List:
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(Qt::white);
        p.drawRect(r.adjusted(1, 1, -1, -1));
        for (int i = 0; i < 5; ++i) {
            const double y = r.top() + 4 + 3.5 * i;
            p.fillRect(QRectF(r.left() + 3, y, 3, 2), c);
            p.fillRect(QRectF(r.left() + 8, y, r.width() - 11, 2), c.lighter(150));
        }
        break;
    case Shape::Person:
        drawPerson(p, QPointF(mid.x(), mid.y() + 1), 1.3, c);
        break;
    case Shape::Group:
        drawPerson(p, QPointF(mid.x() - 4, mid.y() + 2), 0.95, c.lighter(140));
        drawPerson(p, QPointF(mid.x() + 4, mid.y() + 2), 0.95, c.lighter(120));
        drawPerson(p, QPointF(mid.x(), mid.y() + 3), 1.1, c);
        break;
    case Shape::Doctor:
        drawPerson(p, QPointF(mid.x(), mid.y() + 1), 1.3, c);
        p.setPen(QPen(Qt::white, 1.5));
        p.drawLine(QPointF(mid.x(), mid.y() + 3), QPointF(mid.x(), mid.y() + 8));
        p.drawLine(QPointF(mid.x() - 2.5, mid.y() + 5.5), QPointF(mid.x() + 2.5, mid.y() + 5.5));
        break;
    case Shape::Window:
        drawWindow(p, r.adjusted(2, 3, -2, -3), c);
        break;
    case Shape::Cascade:
        for (int i = 0; i < 3; ++i)
            drawWindow(p, QRectF(r.left() + 1 + 4 * i, r.top() + 1 + 4 * i, 12, 10), c);
        break;
    case Shape::Tile:
        for (int i = 0; i < 4; ++i)
            drawWindow(p, QRectF(r.left() + 1 + (i % 2) * 10, r.top() + 1 + (i / 2) * 10, 9, 9), c);
        break;
    case Shape::Minimise:
        for (int i = 0; i < 3; ++i)
            drawWindow(p, QRectF(r.left() + 1 + 7 * i, r.bottom() - 5, 6, 4), c);
        break;
    case Shape::Vertical:
        for (int i = 0; i < 3; ++i)
            drawWindow(p, QRectF(r.left() + 1 + 7 * i, r.top() + 2, 6, r.height() - 4), c);
        break;
    case Shape::Horizontal:
        for (int i = 0; i < 3; ++i)
            drawWindow(p, QRectF(r.left() + 2, r.top() + 1 + 7 * i, r.width() - 4, 6), c);
        break;
    case Shape::VisVertical:
        for (int i = 0; i < 2; ++i)
            drawWindow(p, QRectF(r.left() + 1 + 10 * i, r.top() + 2, 9, r.height() - 4), c);
        break;
    case Shape::VisHorizontal:
        for (int i = 0; i < 2; ++i)
            drawWindow(p, QRectF(r.left() + 2, r.top() + 1 + 10 * i, r.width() - 4, 9), c);
        break;
    case Shape::Centre:
        p.setPen(QPen(c.lighter(160), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(1, 1, -1, -1));
        drawWindow(p, QRectF(mid.x() - 6, mid.y() - 5, 12, 10), c);
        break;
    case Shape::ExtendVertical:
    case Shape::Extend: {
        drawWindow(p, r.adjusted(4, 4, -4, -4), c);
        p.setPen(QPen(c.darker(150), 1.5));
        p.drawLine(QPointF(mid.x(), r.top() + 1), QPointF(mid.x(), r.top() + 4));
        p.drawLine(QPointF(mid.x(), r.bottom() - 1), QPointF(mid.x(), r.bottom() - 4));
        if (icon.shape == Shape::Extend) {
            p.drawLine(QPointF(r.left() + 1, mid.y()), QPointF(r.left() + 4, mid.y()));
            p.drawLine(QPointF(r.right() - 1, mid.y()), QPointF(r.right() - 4, mid.y()));
        }
        break;
    }
    case Shape::Lock:
    case Shape::Unlock: {
        p.setPen(QPen(QColor(90, 90, 100), 2));
        p.setBrush(Qt::NoBrush);
        const QRectF shackle(mid.x() - 5, r.top() + 2, 10, 12);
        if (icon.shape == Shape::Lock)
            p.drawArc(shackle, 0, 180 * 16);
        else
            p.drawArc(shackle.translated(4, -1), 20 * 16, 160 * 16);
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(mid.x() - 7, mid.y() - 1, 14, 10), 2, 2);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(mid.x(), mid.y() + 3), 1.5, 1.5);
        break;
    }
    case Shape::Folder:
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(c.lighter(130));
        p.drawRect(QRectF(r.left() + 1, r.top() + 5, r.width() - 2, r.height() - 8));
        p.drawRect(QRectF(r.left() + 1, r.top() + 3, 8, 3));
        drawMark(p, QRectF(r.left() + 1, r.top() + 4, r.width() - 2, r.height() - 8), icon.mark,
                 Qt::white);
        return;
    case Shape::Palette: {
        p.setPen(QPen(QColor(120, 90, 40), 1));
        p.setBrush(QColor(235, 215, 170));
        p.drawEllipse(r.adjusted(1, 2, -1, -2));
        const QColor dots[] = {Qt::red, Qt::blue, QColor(0, 160, 0), Qt::yellow};
        for (int i = 0; i < 4; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(dots[i]);
            p.drawEllipse(QPointF(r.left() + 6 + 4 * i, mid.y() - 2 + (i % 2) * 3), 1.8, 1.8);
        }
        drawMark(p, QRectF(mid.x() - 2, mid.y(), 12, 9), icon.mark, c);
        return;
    }
    case Shape::ZoomIn:
    case Shape::ZoomOut:
    case Shape::Zoom:
    case Shape::Search: {
        const QPointF lens(mid.x() - 2, mid.y() - 2);
        p.setPen(QPen(c, 2));
        p.setBrush(QColor(220, 235, 250));
        p.drawEllipse(lens, 6, 6);
        p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(lens.x() + 4.5, lens.y() + 4.5), QPointF(r.right() - 2, r.bottom() - 2));
        p.setPen(QPen(c, 1.5));
        if (icon.shape != Shape::Search && icon.shape != Shape::Zoom)
            p.drawLine(QPointF(lens.x() - 3, lens.y()), QPointF(lens.x() + 3, lens.y()));
        if (icon.shape == Shape::ZoomIn)
            p.drawLine(QPointF(lens.x(), lens.y() - 3), QPointF(lens.x(), lens.y() + 3));
        if (icon.shape == Shape::Zoom) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(7);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(lens.x() - 6, lens.y() - 6, 12, 12), Qt::AlignCenter,
                       QStringLiteral("1"));
        }
        break;
    }
    case Shape::Printer:
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(mid.x() - 5, r.top() + 2, 10, 7));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(r.left() + 2, mid.y() - 3, r.width() - 4, 8), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(mid.x() - 5, mid.y() + 3, 10, 6));
        drawMark(p, QRectF(r.right() - 8, r.top(), 8, 8), icon.mark, QColor(200, 30, 30));
        return;
    case Shape::Trash:
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(c.lighter(160));
        p.drawRect(QRectF(mid.x() - 6, r.top() + 6, 12, r.height() - 8));
        p.drawRect(QRectF(mid.x() - 8, r.top() + 3, 16, 3));
        p.drawRect(QRectF(mid.x() - 2, r.top() + 1, 4, 2));
        for (int i = -1; i <= 1; ++i)
            p.drawLine(QPointF(mid.x() + 3.5 * i, r.top() + 9), QPointF(mid.x() + 3.5 * i, r.bottom() - 3));
        break;
    case Shape::Undo:
    case Shape::Redo: {
        const bool undo = icon.shape == Shape::Undo;
        p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        QPainterPath arc;
        arc.moveTo(undo ? r.left() + 5 : r.right() - 5, mid.y() - 3);
        arc.cubicTo(undo ? r.right() + 1 : r.left() - 1, mid.y() - 6,
                    undo ? r.right() - 1 : r.left() + 1, mid.y() + 9, mid.x(), r.bottom() - 3);
        p.drawPath(arc);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPolygonF head;
        const double x = undo ? r.left() + 2 : r.right() - 2;
        const double d = undo ? 6 : -6;
        head << QPointF(x, mid.y() - 3) << QPointF(x + d, mid.y() - 8) << QPointF(x + d, mid.y() + 2);
        p.drawPolygon(head);
        break;
    }
    case Shape::Arrow: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPolygonF arrow;
        arrow << QPointF(r.left() + 2, mid.y() - 3) << QPointF(mid.x() + 2, mid.y() - 3)
              << QPointF(mid.x() + 2, r.top() + 3) << QPointF(r.right() - 1, mid.y())
              << QPointF(mid.x() + 2, r.bottom() - 3) << QPointF(mid.x() + 2, mid.y() + 3)
              << QPointF(r.left() + 2, mid.y() + 3);
        p.drawPolygon(arrow);
        drawMark(p, QRectF(r.left(), r.top() - 3, 10, 10), icon.mark, c.darker(150));
        return;
    }
    case Shape::Columns: {
        const int n = icon.mark.isEmpty() ? 3 : 1;
        const double w = (r.width() - 4) / n;
        for (int i = 0; i < n; ++i) {
            p.setPen(QPen(c.darker(130), 1));
            p.setBrush(Qt::white);
            const QRectF col(r.left() + 2 + w * i, r.top() + 2, w - 1, r.height() - 4);
            p.drawRect(col);
            for (int k = 0; k < 4; ++k)
                p.fillRect(QRectF(col.left() + 1.5, col.top() + 3 + 4 * k, col.width() - 3, 1.5), c);
        }
        break;
    }
    case Shape::Exit:
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 2, 2);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(r.left() + 4.5, r.top() + 4.5), QPointF(r.right() - 4.5, r.bottom() - 4.5));
        p.drawLine(QPointF(r.right() - 4.5, r.top() + 4.5), QPointF(r.left() + 4.5, r.bottom() - 4.5));
        break;
    case Shape::Program: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(r, 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(mid.x() - 1.5, r.top() + 2.5, 3, r.height() - 5));
        p.drawRect(QRectF(mid.x() - 5, mid.y() - 1.5, 10, 3));
        break;
    }
    case Shape::Money:
        p.setPen(QPen(c.darker(140), 1));
        p.setBrush(QColor(230, 200, 60));
        p.drawEllipse(QPointF(mid.x() - 3, mid.y() + 2), 6, 6);
        p.setBrush(QColor(240, 215, 80));
        p.drawEllipse(QPointF(mid.x() + 3, mid.y() - 2), 6, 6);
        {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(8);
            f.setBold(true);
            p.setFont(f);
            p.setPen(c.darker(150));
            p.drawText(QRectF(mid.x() - 3, mid.y() - 8, 12, 12), Qt::AlignCenter,
                       QStringLiteral("F"));
        }
        break;
    }
    drawMark(p, r, icon.mark, c.darker(150));
}

QPixmap defaultIcon()
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 110), 1));
    p.setBrush(QColor(235, 235, 245));
    p.drawRoundedRect(QRectF(2.5, 2.5, 17, 17), 3, 3);
    p.setBrush(QColor(140, 0, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(11, 11), 3, 3);
    return pm;
}

} // namespace

QPixmap PIconFactory(const QString &name)
{
    const QString key = name.trimmed();
    if (key.isEmpty())
        return defaultIcon();
    const auto it = icons().constFind(key);
    if (it != icons().constEnd()) {
        // A built-in picture never changes: drawn once per run.
        static QHash<QString, QPixmap> drawn;
        QPixmap &pm = drawn[key];
        if (pm.isNull()) {
            const QSize size = sizeOf(key);
            pm = QPixmap(size);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            drawShape(p, size, it.value());
        }
        return pm;
    }
    if (QFileInfo(key).isFile()) {
        QImageReader reader(key);
        const QImage image = reader.read();
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    return defaultIcon();
}

namespace {

// Hands every call to the icon the maker returns, made at the first call.
class LazyIconEngine : public QIconEngine
{
public:
    explicit LazyIconEngine(std::function<QIcon()> make)
        : m_make(std::move(make))
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) const override
    {
        return icon().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addFile(fileName, size, mode, state);
    }
    QString key() const override { return QStringLiteral("LazyIcon"); }
    QIconEngine *clone() const override { return new LazyIconEngine(*this); }

private:
    QIcon &icon() const
    {
        if (!m_made) {
            m_icon = m_make();
            m_made = true;
        }
        return m_icon;
    }

    std::function<QIcon()> m_make;
    mutable QIcon m_icon;
    mutable bool m_made = false;
};

} // namespace

QIcon lazyIcon(std::function<QIcon()> make)
{
    return QIcon(new LazyIconEngine(std::move(make)));
}

QIcon PIconFactoryIcon(const QString &name)
{
    return lazyIcon([name] { return QIcon(PIconFactory(name)); });
}

QStringList builtInIconNames()
{
    QStringList names = icons().keys();
    names.sort();
    return names;
}
