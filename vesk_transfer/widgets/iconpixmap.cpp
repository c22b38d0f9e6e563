/*
 * Supplies pictures by name, drawn in code and replaceable by image files. iconPixmap() has
 * builtIn() find the name in kKeys and paint it at the size listed there, lets a readable file of
 * that name take its place, and scales the result last. drawIcon() is a chain of name tests in
 * which the first match draws and returns, so the order of the tests matters where a prefix or an
 * ending covers several keys. The draw helpers share one painter per picture and leave their pen,
 * brush and font set. Nothing is cached: a call draws its picture anew.
 */
#include "iconpixmap.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace P5 {

namespace {

// A key and the size in pixels its picture is drawn at. Width stands before height here, while
// iconPixmap() takes the height first.
struct IconKey {
    const char *name;
    int width;
    int height;
};

// Table order; several keys share a picture (drawn from the same recipe).
const IconKey kKeys[] = {
    {"tuxgaz", 161, 160},
    {"money", 32, 32}, {"cursorChangeIt", 32, 32}, {"image0", 32, 32}, {"image1", 32, 32},
    {"image2", 32, 32}, {"image4", 32, 32}, {"image5", 32, 32}, {"finance", 32, 32},
    {"invalid30", 30, 30},
    {"tuxmin", 27, 32},
    {"pfeilLi", 25, 25}, {"pfeilRe", 25, 25}, {"image3", 25, 25},
    {"invalid24", 24, 24},
    {"word", 23, 22},
    {"clear", 22, 22}, {"centerWin", 22, 22}, {"extendWinVert", 22, 22}, {"extendWin", 22, 22},
    {"allMinWin", 22, 22}, {"cascadeWin", 22, 22}, {"horizontalWin", 22, 22}, {"horVisWin", 22, 22},
    {"tileWin", 22, 22}, {"verVisWin", 22, 22}, {"verticalWin", 22, 22}, {"colorInput", 22, 22},
    {"colorList", 22, 22}, {"redo", 22, 22}, {"undo", 22, 22}, {"trash", 22, 22},
    {"onlyOneColumn", 22, 22}, {"views", 22, 22}, {"multiGroup", 22, 22}, {"pdf", 22, 22},
    {"excel", 22, 22}, {"zoomIn", 22, 22}, {"zoomOut", 22, 22}, {"zoomStd", 22, 22},
    {"back", 22, 22}, {"forward", 22, 22}, {"home", 22, 22}, {"decrypt", 22, 22},
    {"cryptDir", 22, 22}, {"decryptDir", 22, 22}, {"crypt", 22, 22}, {"printAll", 22, 22},
    {"LEerfass", 22, 22}, {"ze", 22, 22}, {"transfer", 22, 22}, {"patNew", 22, 22},
    {"garNew", 22, 22}, {"therNew", 22, 22}, {"patList", 22, 22}, {"garList", 22, 22},
    {"therList", 22, 22}, {"metaList", 22, 22}, {"metaNew", 22, 22}, {"formNew", 22, 22},
    {"formOpen", 22, 22}, {"tarifList", 22, 22}, {"tarifNew", 22, 22}, {"search", 22, 22},
    {"findText", 22, 22}, {"findLine", 22, 22}, {"editCut", 22, 22}, {"editCopy", 22, 22},
    {"editPaste", 22, 22}, {"play", 22, 22}, {"image6", 22, 22}, {"dareriJustify", 22, 22},
    {"dareriLeft", 22, 22}, {"dareriCenter", 22, 22}, {"dareriRight", 22, 22},
    {"tarvinBold", 22, 22}, {"tarvinItalic", 22, 22}, {"tarvinUnderline", 22, 22},
    {"tarvinLeft", 22, 22}, {"tarvinCenter", 22, 22}, {"tarvinRight", 22, 22},
    {"tarvinJustify", 22, 22},
    {"print", 20, 22}, {"createXFiles", 20, 22},
    {"valid30", 29, 15},
    {"fileSaveAll", 18, 18}, {"bottomWin", 18, 18}, {"leftWin", 18, 18}, {"rightWin", 18, 18},
    {"helpPhp", 18, 18}, {"setMark", 18, 18}, {"markForward", 18, 18}, {"markBack", 18, 18},
    {"markCont", 18, 18}, {"markGlobal", 18, 18}, {"marksDelete", 18, 18}, {"findInFiles", 18, 18},
    {"firefox", 18, 18}, {"dareriBold", 18, 18}, {"dareriItalic", 18, 18}, {"dareriUnderline", 18, 18},
    {"list", 22, 14},
    {"pxAdjColumns", 24, 12}, {"multiLines", 24, 12}, {"pxAdjColumns32", 24, 12}, {"multiLines32", 24, 12},
    {"toToolBar", 11, 24},
    {"color", 16, 16}, {"root", 16, 16}, {"desktop", 16, 16}, {"computer", 16, 16},
    {"upPath", 16, 16}, {"reloadPath", 16, 16}, {"decrypt16", 16, 16}, {"encrypt16", 16, 16},
    {"exit", 16, 16}, {"tablesDb", 16, 16}, {"viewsDb", 16, 16}, {"firebird", 16, 16},
    {"role", 16, 16}, {"creatorForm", 16, 16},
    {"brushSolid", 32, 8}, {"brushDense1", 32, 8}, {"brushDense2", 32, 8}, {"brushDense3", 32, 8},
    {"brushDense4", 32, 8}, {"brushDense5", 32, 8}, {"brushDense6", 32, 8}, {"brushDense7", 32, 8},
    {"brushHor", 32, 8}, {"brushVer", 32, 8}, {"brushCross", 32, 8}, {"brushBDiag", 32, 8},
    {"brushFDiag", 32, 8}, {"brushDiagCross", 32, 8},
    {"mnuPbTar", 16, 15}, {"mnuPbPat", 16, 15}, {"mnuPbGar", 16, 15}, {"mnuPbThe", 16, 15},
    {"mnuPbWin", 16, 15}, {"trigger", 16, 15},
    {"fileNew", 15, 16},
    {"invalid15", 15, 15}, {"folder", 15, 15}, {"fileDb", 15, 15},
    {"", 16, 14}, {"vesk", 16, 14}, {"filePrint", 16, 14},
    {"viewDb", 14, 16},
    {"newfolder", 15, 14},
    {"file", 14, 15},
    {"fileOpen", 16, 13}, {"zumo_ide", 16, 13},
    {"generator", 13, 16}, {"generators", 13, 16},
    {"fileSave", 14, 14}, {"domain", 14, 14},
    {"cdtoparent", 15, 13},
    {"valid15", 15, 12},
    {"primaryKey", 16, 10},
    {"plus", 13, 12}, {"minus", 13, 12},
    {"procedures", 12, 12},
    {"tableDb", 11, 12},
    {"serverDb", 8, 16},
    {"path", 15, 8}, {"pathInput", 15, 8},
    {"up", 13, 7}, {"down", 13, 7},
    {"tree_close", 9, 9}, {"tree_open", 9, 9}, {"procedure", 9, 9}, {"listDb", 9, 9},
    {"empty", 1, 1},
};

// The shared palette. Outlines are mostly derived from these with darker(), so changing a colour
// here changes the fills and the borders of the pictures that use it.
const QColor kDarkRed(128, 0, 0);
const QColor kBlue(30, 70, 160);
const QColor kGreen(20, 140, 40);
const QColor kRed(210, 20, 20);
const QColor kGrey(120, 120, 120);
const QColor kPaper(255, 255, 250);
const QColor kFolder(230, 190, 70);

// Exact and case-sensitive: "fileSave" does not match "fileSaveAll", so keys that share a
// beginning can be tested in either order.
bool is(const QString &n, const char *key)
{
    return n == QLatin1String(key);
}

// Also case-sensitive. A prefix takes in longer keys too, so a key that needs its own picture must
// be tested before a prefix that covers it.
bool startsWith(const QString &n, const char *prefix)
{
    return n.startsWith(QLatin1String(prefix));
}

// A grey field with a line every 4 pixels: 16 x 14 gives lines at 0, 4, 8 and 12 both ways.
void drawGrid(QPainter &p, int w, int h)
{
    p.fillRect(0, 0, w, h, QColor(200, 200, 200));
    p.setPen(QColor(110, 110, 110));
    for (int x = 0; x < w; x += 4)
        p.drawLine(x, 0, x, h - 1);
    for (int y = 0; y < h; y += 4)
        p.drawLine(0, y, w - 1, y);
    // With a pen one pixel wide, drawRect() covers one pixel more than the size given, so w - 1
    // puts the frame on the last column. No brush has been set, so the frame does not paint over
    // the grid.
    p.drawRect(0, 0, w - 1, h - 1);
}

void drawTick(QPainter &p, int w, int h, const QColor &c)
{
    // The pen grows with the height but never falls below 2: a height of 15 gives 2.5 and a height
    // of 12 gives 2. The points are fractions of the canvas, so the tick fits different
    // proportions.
    p.setPen(QPen(c, qMax(2.0, h / 6.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(w * 0.12, h * 0.55), QPointF(w * 0.4, h * 0.85),
                              QPointF(w * 0.9, h * 0.15)}));
}

void drawBall(QPainter &p, int w, int h, const QColor &c)
{
    // The centre of the gradient lies up and left of the middle, which gives the ball its
    // highlight. At 30 x 30 it is at 10.5, 10.5 with a radius of 18.
    QRadialGradient g(QPointF(w * 0.35, h * 0.35), qMax(w, h) * 0.6);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c);
    p.setPen(c.darker(150));
    p.setBrush(g);
    // The half-pixel offset and the smaller size keep the outline inside the canvas: at 30 wide
    // the ellipse runs from 0.5 to 29, and half the pen adds 0.5.
    p.drawEllipse(QRectF(0.5, 0.5, w - 1.5, h - 1.5));
}

// A box with a minus, or a plus when asked. At 9 x 9 both strokes run from 2 to 6 through 4, the
// exact middle; an even size would put them off centre.
void drawExpander(QPainter &p, int w, int h, bool plus)
{
    p.setPen(kGrey);
    p.setBrush(Qt::white);
    p.drawRect(0, 0, w - 1, h - 1);
    p.setPen(Qt::black);
    p.drawLine(2, h / 2, w - 3, h / 2);
    if (plus)
        p.drawLine(w / 2, 2, w / 2, h - 3);
}

// Points the way of the sign of dx, or of dy when dx is 0; a non-zero dx makes dy count for
// nothing. Sideways arrows have a shaft, upright ones are plain triangles.
void drawArrow(QPainter &p, int w, int h, int dx, int dy, const QColor &c)
{
    p.setPen(c.darker(130));
    p.setBrush(c);
    QPolygonF shape;
    if (dx != 0) {
        const double tip = dx > 0 ? w - 1 : 0;
        const double base = dx > 0 ? w * 0.45 : w * 0.55;
        const double tail = dx > 0 ? 1 : w - 2;
        // Seven points, starting at the tip. At 25 x 25 pointing right, the tip is at 24, 12.5,
        // the head begins at 11.25, and the shaft runs back to 1 between the heights 7.5 and 17.5.
        shape << QPointF(tip, h / 2.0) << QPointF(base, 1) << QPointF(base, h * 0.3)
              << QPointF(tail, h * 0.3) << QPointF(tail, h * 0.7) << QPointF(base, h * 0.7)
              << QPointF(base, h - 2);
    } else {
        const double tip = dy > 0 ? h - 1 : 0;
        const double base = dy > 0 ? 0 : h - 1;
        // At 13 x 7 pointing up, the tip is at 6.5, 0 and the base lies at height 6 from 1 to 11.
        shape << QPointF(w / 2.0, tip) << QPointF(1, base) << QPointF(w - 2, base);
    }
    p.drawPolygon(shape);
}

// Draws a sheet with a folded corner at the painter's origin; a caller that wants it elsewhere
// translates the painter first.
void drawPaper(QPainter &p, int w, int h, const QColor &fill = kPaper)
{
    // A quarter of the width, but at least 3 so the fold stays visible. At 22 wide the fold is 5
    // and its corner lies at 16, while the right edge is at 20.
    const int fold = qMax(3, w / 4);
    QPolygon page({QPoint(1, 0), QPoint(w - 1 - fold, 0), QPoint(w - 2, fold), QPoint(w - 2, h - 1),
                   QPoint(1, h - 1)});
    p.setPen(kGrey);
    p.setBrush(fill);
    p.drawPolygon(page);
    p.drawLine(w - 1 - fold, 0, w - 1 - fold, fold);
    p.drawLine(w - 1 - fold, fold, w - 2, fold);
}

// Draws lines from height y up to but not including y + h. The step must be above 0 or the loop
// would not end, so callers that compute it put a lower bound on it.
void drawTextLines(QPainter &p, int x, int y, int w, int h, const QColor &c, int step = 3)
{
    p.setPen(c);
    for (int yy = y; yy < y + h; yy += step)
        p.drawLine(x, yy, x + w, yy);
}

void drawFolder(QPainter &p, int w, int h)
{
    p.setPen(kFolder.darker(160));
    p.setBrush(kFolder);
    // The body starts a quarter down, and the tab drawn after it overlaps its top edge: at 15 x 15
    // the body begins at 3 and the tab reaches from 1 to 4.
    p.drawRect(0, h / 4, w - 1, h - 1 - h / 4);
    p.drawRect(0, 1, w / 2, h / 4);
}

void drawMagnifier(QPainter &p, int w, int h)
{
    const double r = qMin(w, h) * 0.3;
    p.setPen(QPen(kGrey.darker(150), qMax(1.5, w / 10.0)));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QPointF(w * 0.4, h * 0.4), r, r);
    // 0.7 is close to the cosine of 45 degrees, so the handle starts on the rim of the lens. At 22
    // x 22 the centre is 8.8, the radius 6.6, and the handle begins near 13.4.
    p.drawLine(QPointF(w * 0.4 + r * 0.7, h * 0.4 + r * 0.7), QPointF(w - 2, h - 2));
}

// Picks the arrangement by the beginning of the key; a name that matches none of them, such as
// extendWin, gets one large window.
void drawWindows(QPainter &p, int w, int h, const QString &n)
{
    p.setPen(kBlue.darker(130));
    p.setBrush(QColor(220, 230, 250));
    auto win = [&](int x, int y, int ww, int hh) {
        p.setBrush(QColor(220, 230, 250));
        p.drawRect(x, y, ww, hh);
        // The title bar is a fifth of the window's height but at least 2, as the windows of
        // allMinWin, 4 high, would otherwise get 4 / 5 = 0 and show none.
        p.fillRect(x + 1, y + 1, ww - 1, qMax(2, hh / 5), kBlue);
    };
    if (startsWith(n, "cascade")) {
        // The second window is drawn over the first. At 22 x 22 both are 14 wide and high, one at
        // 1, 1 and the other at 6, 6.
        win(1, 1, w * 2 / 3, h * 2 / 3);
        win(w / 3 - 1, h / 3 - 1, w * 2 / 3, h * 2 / 3);
    } else if (startsWith(n, "tile")) {
        // At 22 x 22 the four windows are 9 wide and high and start at 1 and 11, so their frames
        // meet without overlapping.
        win(1, 1, w / 2 - 2, h / 2 - 2);
        win(w / 2, 1, w / 2 - 2, h / 2 - 2);
        win(1, h / 2, w / 2 - 2, h / 2 - 2);
        win(w / 2, h / 2, w / 2 - 2, h / 2 - 2);
    } else if (startsWith(n, "horizontal") || startsWith(n, "horVis") || startsWith(n, "bottom")) {
        win(1, 1, w - 3, h / 2 - 2);
        win(1, h / 2, w - 3, h / 2 - 2);
    } else if (startsWith(n, "vertical") || startsWith(n, "verVis") || startsWith(n, "left")
               || startsWith(n, "right")) {
        win(1, 1, w / 2 - 2, h - 3);
        win(w / 2, 1, w / 2 - 2, h - 3);
    } else if (startsWith(n, "allMin")) {
        for (int i = 0; i < 3; ++i)
            win(1 + i * (w / 3), h - 6, w / 3 - 2, 4);
    } else {
        win(2, 2, w - 5, h - 5);
    }
}

// Paints from back to front: the black body and head, the white belly and eyes, the yellow beak
// and feet. The shapes are fractions of the canvas, so 161 x 160 and 27 x 32 share one recipe.
void drawPenguin(QPainter &p, int w, int h, bool newspaper)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(w * 0.2, h * 0.25, w * 0.6, h * 0.7);
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawEllipse(body);
    p.drawEllipse(QRectF(w * 0.3, h * 0.05, w * 0.4, h * 0.35));
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(w * 0.3, h * 0.38, w * 0.4, h * 0.52));
    p.drawEllipse(QRectF(w * 0.38, h * 0.13, w * 0.09, h * 0.1));
    p.drawEllipse(QRectF(w * 0.53, h * 0.13, w * 0.09, h * 0.1));
    p.setBrush(QColor(240, 180, 20));
    p.drawPolygon(QPolygonF({QPointF(w * 0.42, h * 0.26), QPointF(w * 0.58, h * 0.26),
                             QPointF(w * 0.5, h * 0.33)}));
    p.drawEllipse(QRectF(w * 0.22, h * 0.88, w * 0.22, h * 0.1));
    p.drawEllipse(QRectF(w * 0.56, h * 0.88, w * 0.22, h * 0.1));
    // Drawn last, as the sheet has to cover the belly.
    if (newspaper) {
        p.setPen(kGrey);
        p.setBrush(kPaper);
        const QRectF paper(w * 0.18, h * 0.45, w * 0.64, h * 0.38);
        p.drawRect(paper);
        p.setPen(Qt::black);
        QFont f = p.font();
        f.setPixelSize(qMax(6, h / 14));
        f.setBold(true);
        p.setFont(f);
        p.drawText(paper.adjusted(2, 1, -2, 0), Qt::AlignTop | Qt::AlignHCenter, QStringLiteral("NEWS"));
        // The lines start below the heading and stop above the edge of the sheet. At 161 x 160 the
        // step is 160 / 30 = 5, which gives eight lines from 91 to 126.
        drawTextLines(p, int(paper.left() + 4), int(paper.top() + h * 0.12), int(paper.width() - 8),
                      int(paper.height() * 0.6), kGrey, qMax(3, h / 30));
    }
}

// Looks the key up in two parallel arrays. A new pattern needs an entry at the same place in both
// and a higher loop bound; a name that is not listed leaves the canvas transparent.
void drawBrush(QPainter &p, int w, int h, const QString &n)
{
    static const char *names[] = {"brushSolid", "brushDense1", "brushDense2", "brushDense3",
                                  "brushDense4", "brushDense5", "brushDense6", "brushDense7",
                                  "brushHor", "brushVer", "brushCross", "brushBDiag",
                                  "brushFDiag", "brushDiagCross"};
    static const Qt::BrushStyle styles[] = {
        Qt::SolidPattern, Qt::Dense1Pattern, Qt::Dense2Pattern, Qt::Dense3Pattern,
        Qt::Dense4Pattern, Qt::Dense5Pattern, Qt::Dense6Pattern, Qt::Dense7Pattern,
        Qt::HorPattern, Qt::VerPattern, Qt::CrossPattern, Qt::BDiagPattern,
        Qt::FDiagPattern, Qt::DiagCrossPattern};
    for (int i = 0; i < 14; ++i) {
        if (n == QLatin1String(names[i])) {
            // A pattern brush leaves its gaps untouched, so without the white ground they would
            // stay transparent.
            p.fillRect(0, 0, w, h, Qt::white);
            p.fillRect(0, 0, w, h, QBrush(Qt::black, styles[i]));
            p.setPen(kGrey);
            p.drawRect(0, 0, w - 1, h - 1);
        }
    }
}

// Centres bold letters on the area from the origin to w, h. Without a valid bg no badge is
// painted, which lets callers set letters over a finished picture; a smaller w and h moves them up
// and left.
void drawLetters(QPainter &p, int w, int h, const QString &letters, const QColor &fg,
                 const QColor &bg = QColor())
{
    if (bg.isValid()) {
        p.setPen(bg.darker(140));
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1.0, h - 1.0), 3, 3);
    }
    QFont f = p.font();
    // A single letter takes three quarters of the shorter side, several letters half of it, and
    // never less than 6 pixels. On 22 x 22, "PDF" gets 11 pixels; on 23 x 22, "W" gets 16.
    f.setPixelSize(qMax(6, int(qMin(w, h) * (letters.size() > 1 ? 0.5 : 0.75))));
    f.setBold(true);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, letters);
}

void drawPersonCard(QPainter &p, int w, int h, const QColor &c, bool isNew, bool isList)
{
    // The sheet goes first so that the person is painted over it.
    if (isList) {
        drawPaper(p, w - 3, h);
        drawTextLines(p, 4, 6, w - 12, h - 8, kGrey);
    }
    p.setPen(c.darker(140));
    p.setBrush(c);
    p.drawEllipse(QRectF(w * 0.45, h * 0.15, w * 0.3, h * 0.3));
    // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse. The
    // rectangle runs past the lower edge, but the half drawn ends at 0.9 of the height: 11 to 19.8
    // at 22 high.
    p.drawPie(QRectF(w * 0.3, h * 0.5, w * 0.6, h * 0.8), 0, 180 * 16);
    if (isNew) {
        p.setPen(QPen(kGreen, 2));
        // A plus with its centre at 7, 7 and arms of 4 pixels. The coordinates are fixed and do
        // not follow the canvas size.
        p.drawLine(3, 7, 11, 7);
        p.drawLine(7, 3, 7, 11);
    }
}

// Draws the picture of key n on a transparent w x h canvas.
void drawIcon(QPainter &p, const QString &n, int w, int h)
{
    // Small pictures stay sharp: both sides must exceed 12, so 15 x 15 is smoothed while 13 x 12
    // and 11 x 24 are not. Some recipes below switch it off again.
    p.setRenderHint(QPainter::Antialiasing, w > 12 && h > 12);
    if (n.isEmpty() || is(n, "vesk"))
        return drawGrid(p, w, h);
    // Leaves the canvas transparent. The pixmap is still a valid one, 1 x 1, and can be scaled to
    // a blank of the size wanted.
    if (is(n, "empty"))
        return;
    if (is(n, "tuxgaz"))
        return drawPenguin(p, w, h, true);
    if (is(n, "tuxmin"))
        return drawPenguin(p, w, h, false);
    // "invalid30" does not begin with "valid", so this test does not take the keys of the next
    // one.
    if (startsWith(n, "valid"))
        return drawTick(p, w, h, kGreen);
    if (startsWith(n, "invalid"))
        return drawBall(p, w, h, kRed);
    if (is(n, "tree_close") || is(n, "tree_open"))
        return drawExpander(p, w, h, is(n, "tree_close"));
    if (is(n, "plus") || is(n, "minus")) {
        p.setPen(QPen(kDarkRed, 2));
        p.drawLine(2, h / 2, w - 3, h / 2);
        if (is(n, "plus"))
            p.drawLine(w / 2, 2, w / 2, h - 3);
        return;
    }
    // Has to come before the "pat" prefix further down, which would draw these two keys as a
    // person.
    if (is(n, "path") || is(n, "pathInput")) {
        p.setRenderHint(QPainter::Antialiasing, false);
        // Three dots, 3 wide and 2 high, starting at 1, 6 and 11; this fills the 15 pixels of the
        // key's width.
        for (int i = 0; i < 3; ++i)
            p.fillRect(1 + i * 5, h / 2 - 1, 3, 2, kDarkRed);
        return;
    }
    if (is(n, "transfer")) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 200, 0));
        // The coordinates are fixed for the 22 x 22 of the table: the bolt ends at height 15,
        // above the dashed lines at 18 and 21.
        p.drawPolygon(QPolygonF({QPointF(12, 0), QPointF(5, 9), QPointF(10, 9), QPointF(7, 15),
                                 QPointF(16, 6), QPointF(11, 6), QPointF(15, 0)}));
        p.setPen(QPen(kBlue, 1, Qt::DashLine));
        p.drawLine(1, 18, w - 2, 18);
        p.drawLine(1, 21, w - 2, 21);
        return;
    }
    if (is(n, "cursorChangeIt")) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 2));
        // Four arms that leave the middle open. At 32 x 32 the upper one ends at 11 and the lower
        // one starts at 21.
        p.drawLine(w / 2, 1, w / 2, h / 2 - 5);
        p.drawLine(w / 2, h / 2 + 5, w / 2, h - 2);
        p.drawLine(1, h / 2, w / 2 - 5, h / 2);
        p.drawLine(w / 2 + 5, h / 2, w - 2, h / 2);
        return;
    }
    if (startsWith(n, "brush"))
        return drawBrush(p, w, h, n);
    // The mark keys share the arrow with the navigation keys and differ in colour alone.
    if (is(n, "pfeilLi") || is(n, "back") || is(n, "markBack"))
        return drawArrow(p, w, h, -1, 0, is(n, "markBack") ? kBlue : kGreen);
    if (is(n, "pfeilRe") || is(n, "forward") || is(n, "markForward") || is(n, "play"))
        return drawArrow(p, w, h, 1, 0, is(n, "markForward") ? kBlue : kGreen);
    if (is(n, "up") || is(n, "upPath") || is(n, "cdtoparent"))
        return drawArrow(p, w, h, 0, -1, kDarkRed);
    if (is(n, "down") || is(n, "toToolBar"))
        return drawArrow(p, w, h, 0, 1, kDarkRed);
    // Goes by the ending, so it also takes mnuPbWin, which gets the single window before the mnuPb
    // test is reached.
    if (n.endsWith(QLatin1String("Win")))
        return drawWindows(p, w, h, n);
    if (is(n, "folder") || is(n, "newfolder") || is(n, "cryptDir") || is(n, "decryptDir")
        || is(n, "root") || is(n, "formOpen") || is(n, "fileOpen")) {
        drawFolder(p, w, h);
        if (is(n, "newfolder"))
            drawLetters(p, w, h, QStringLiteral("+"), kGreen);
        // Both folders look alike but for the letter, C or D, painted over them.
        if (is(n, "cryptDir") || is(n, "decryptDir"))
            drawLetters(p, w, h, is(n, "cryptDir") ? QStringLiteral("C") : QStringLiteral("D"), kDarkRed);
        return;
    }
    if (startsWith(n, "zoom") || is(n, "search") || startsWith(n, "find")) {
        drawMagnifier(p, w, h);
        if (is(n, "zoomIn"))
            drawLetters(p, int(w * 0.8), int(h * 0.8), QStringLiteral("+"), Qt::black);
        else if (is(n, "zoomOut"))
            drawLetters(p, int(w * 0.8), int(h * 0.8), QStringLiteral("-"), Qt::black);
        return;
    }
    if (startsWith(n, "dareri") || startsWith(n, "tarvin")) {
        // The text-format pictures of the editors (the data sheet's cell editor draws the
        // "tarvin" set, the others the "dareri" set): the same recipe by the key's tail.
        const QString kind = n.mid(6);
        if (kind == QLatin1String("Bold"))
            return drawLetters(p, w, h, QStringLiteral("B"), Qt::black);
        if (kind == QLatin1String("Italic"))
            return drawLetters(p, w, h, QStringLiteral("I"), Qt::black);
        if (kind == QLatin1String("Underline"))
            return drawLetters(p, w, h, QStringLiteral("U"), Qt::black);
        p.setPen(QPen(Qt::black, 2));
        for (int i = 0; i < 4; ++i) {
            // Long and short lines alternate, 18 and 12 pixels at a width of 22, and their placing
            // shows the alignment. The short ones start at 2 for Left, 8 for Right and 5 for
            // Center.
            const int lineW = (i % 2) ? w - 10 : w - 4;
            int x = 2;
            if (kind == QLatin1String("Right"))
                x = w - 2 - lineW;
            else if (kind == QLatin1String("Center"))
                x = (w - lineW) / 2;
            // Justify ignores the short length and draws all four lines w - 4 long from 2.
            p.drawLine(x, 4 + i * 4, x + (kind == QLatin1String("Justify") ? w - 4 : lineW),
                       4 + i * 4);
        }
        return;
    }
    // The prefix picks the colour and the ending picks the extras: patNew is a blue person with a
    // plus, therList a dark red one before a sheet.
    if (startsWith(n, "pat") || startsWith(n, "gar") || startsWith(n, "ther"))
        return drawPersonCard(p, w, h, startsWith(n, "pat") ? kBlue : startsWith(n, "gar") ? kGreen : kDarkRed,
                              n.endsWith(QLatin1String("New")), n.endsWith(QLatin1String("List")));
    if (is(n, "file") || is(n, "fileNew") || is(n, "formNew") || is(n, "fileDb") || is(n, "creatorForm")
        || is(n, "metaNew") || is(n, "tarifNew") || is(n, "LEerfass")) {
        drawPaper(p, w, h);
        drawTextLines(p, 3, 4, w - 8, h - 6, kGrey);
        if (n.endsWith(QLatin1String("New")))
            drawLetters(p, w / 2 + 2, h / 2 + 2, QStringLiteral("+"), kGreen);
        return;
    }
    if (is(n, "list") || is(n, "metaList") || is(n, "tarifList") || is(n, "findLine")
        || is(n, "multiLines") || is(n, "multiLines32") || is(n, "procedures") || is(n, "listDb")) {
        p.fillRect(0, 0, w, h, kPaper);
        // A quarter of the height, but at least 2: listDb, 9 high, gets lines at 1, 3, 5 and 7.
        // Without the bound a height below 4 would give a step of 0.
        drawTextLines(p, 1, 1, w - 3, h - 2, kBlue, qMax(2, h / 4));
        return;
    }
    if (is(n, "pxAdjColumns") || is(n, "pxAdjColumns32") || is(n, "onlyOneColumn")
        || is(n, "tablesDb") || is(n, "tableDb") || is(n, "views") || is(n, "viewsDb")
        || is(n, "viewDb") || is(n, "multiGroup") || is(n, "excel")) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(0, 0, w, h, Qt::white);
        p.setPen(is(n, "excel") ? kGreen : kBlue);
        p.drawRect(0, 0, w - 1, h - 1);
        const int cols = is(n, "onlyOneColumn") ? 1 : 3;
        // Draws the lines between columns, so three columns take two and a single column none.
        // Multiplying before dividing spreads the rounding: 11 wide gives 3 and 7.
        for (int i = 1; i < cols; ++i)
            p.drawLine(i * w / cols, 0, i * w / cols, h - 1);
        // The step is a third of the height, so a key drawn here must be at least 3 high or the
        // loop would not end. At 22 high the lines lie at 7 and 14.
        for (int y = h / 3; y < h - 1; y += h / 3)
            p.drawLine(0, y, w - 1, y);
        // Painted over the finished grid, which would otherwise cut through the arrow.
        if (startsWith(n, "pxAdj"))
            drawArrow(p, w, h, 1, 0, kDarkRed);
        return;
    }
    if (is(n, "print") || is(n, "printAll") || is(n, "filePrint") || is(n, "createXFiles")) {
        p.setPen(kGrey.darker(140));
        p.setBrush(QColor(210, 210, 210));
        // The body takes the middle third and the sheets stand out above and below it. At 22 high
        // the body runs from 7 to 14, the upper sheet from 1 to 7 and the lower from 14 to 19.
        p.drawRect(1, h / 3, w - 3, h / 3);
        p.setBrush(kPaper);
        p.drawRect(w / 4, 1, w / 2, h / 3 - 1);
        p.drawRect(w / 4, h * 2 / 3, w / 2, h / 3 - 2);
        if (is(n, "createXFiles"))
            drawLetters(p, w, h, QStringLiteral("X"), kDarkRed);
        return;
    }
    if (is(n, "fileSave") || is(n, "fileSaveAll")) {
        p.setPen(kBlue.darker(140));
        p.setBrush(kBlue);
        p.drawRect(0, 0, w - 1, h - 1);
        // These two areas lie on top of the blue square, so it has to be painted before them.
        p.fillRect(3, 1, w - 6, h / 3, Qt::white);
        p.fillRect(4, h * 2 / 3, w - 8, h / 3 - 1, QColor(190, 190, 190));
        return;
    }
    if (is(n, "undo") || is(n, "redo") || is(n, "reloadPath")) {
        p.setPen(QPen(kBlue, 2));
        p.setBrush(Qt::NoBrush);
        const QRectF arc(4, 5, w - 8, h - 9);
        // In sixteenths of a degree, counted counter-clockwise from three o'clock: the arc starts
        // at 30 degrees and sweeps 240, over the top and the left side to the bottom, and leaves
        // the lower right open.
        p.drawArc(arc, 30 * 16, 240 * 16);
        // The arc is the same for the three keys; the arrowhead sits on the left for undo and on
        // the right for redo and reloadPath.
        const bool left = is(n, "undo");
        p.setBrush(kBlue);
        const double x = left ? 4 : w - 4;
        p.drawPolygon(QPolygonF({QPointF(x, 3), QPointF(x + (left ? 5 : -5), 8), QPointF(x, 11)}));
        return;
    }
    if (is(n, "trash") || is(n, "clear") || is(n, "marksDelete") || is(n, "exit")) {
        p.setPen(QPen(kRed, qMax(2, w / 8)));
        p.drawLine(3, 3, w - 4, h - 4);
        p.drawLine(w - 4, 3, 3, h - 4);
        return;
    }
    if (is(n, "setMark") || is(n, "markCont") || is(n, "markGlobal")) {
        p.setPen(kBlue.darker(130));
        p.setBrush(is(n, "markGlobal") ? kGreen : kBlue);
        // A ribbon with a notch 4 pixels deep: at 18 x 18 the lower corners lie at height 16 and
        // the middle point at 12.
        p.drawPolygon(QPolygonF({QPointF(4, 1), QPointF(w - 4, 1), QPointF(w - 4, h - 2),
                                 QPointF(w / 2.0, h - 6), QPointF(4, h - 2)}));
        return;
    }
    if (is(n, "editCut") || is(n, "editCopy") || is(n, "editPaste")) {
        if (is(n, "editCut")) {
            p.setPen(QPen(Qt::black, 1.5));
            p.drawLine(6, 2, 14, 14);
            p.drawLine(16, 2, 8, 14);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, 14, 6, 6));
            p.drawEllipse(QRectF(13, 14, 6, 6));
        } else if (is(n, "editCopy")) {
            drawPaper(p, w - 6, h - 6);
            // Moves the origin so that the same call draws a second sheet 6 pixels further right
            // and down, over the first. The shift is not taken back, so anything drawn later would
            // be moved too.
            p.translate(6, 6);
            drawPaper(p, w - 6, h - 6);
        } else {
            p.setPen(kDarkRed.darker(120));
            p.setBrush(QColor(180, 120, 60));
            p.drawRect(2, 3, w - 6, h - 5);
            p.translate(8, 8);
            // After the shift by 8 the sheet has to be smaller to stay on the canvas: at 22 wide
            // it is 13 wide and ends within 21.
            drawPaper(p, w - 9, h - 9);
        }
        return;
    }
    if (is(n, "home")) {
        p.setPen(kDarkRed);
        p.setBrush(QColor(240, 230, 200));
        // Roof and walls in one outline. At 22 x 22 the top is at 11, 2, the eaves reach from 2 to
        // 20 at height 11, and the walls stand 2 pixels further in.
        p.drawPolygon(QPolygonF({QPointF(w / 2.0, 2), QPointF(w - 2, h / 2.0), QPointF(w - 4, h / 2.0),
                                 QPointF(w - 4, h - 2), QPointF(4, h - 2), QPointF(4, h / 2.0),
                                 QPointF(2, h / 2.0)}));
        return;
    }
    if (is(n, "crypt") || is(n, "decrypt") || is(n, "encrypt16") || is(n, "decrypt16") || is(n, "primaryKey")
        || is(n, "role")) {
        // A key: ring and bit; the open form (decrypt) gets a gap.
        p.setPen(QPen(QColor(180, 140, 20), qMax(1.5, h / 8.0)));
        p.setBrush(Qt::NoBrush);
        const double r = qMin(w, h) * 0.22;
        p.drawEllipse(QPointF(r + 2, h / 2.0), r, r);
        // Starts at the right edge of the ring, whose centre lies r + 2 from the left. At 16 x 10
        // the radius is 2.2, so the shaft runs from 6.4 to 14.
        p.drawLine(QPointF(2 * r + 2, h / 2.0), QPointF(w - 2, h / 2.0));
        p.drawLine(QPointF(w - 3, h / 2.0), QPointF(w - 3, h / 2.0 + r));
        // Adds a second tooth 4 pixels inward from the first for decrypt and decrypt16; decryptDir
        // has already been drawn as a folder.
        if (startsWith(n, "decrypt"))
            p.drawLine(QPointF(w - 7, h / 2.0), QPointF(w - 7, h / 2.0 + r));
        return;
    }
    if (is(n, "money") || is(n, "finance")) {
        drawBall(p, w, h, QColor(220, 180, 40));
        return drawLetters(p, w, h, QStringLiteral("Fr"), kDarkRed);
    }
    if (is(n, "color") || is(n, "colorInput") || is(n, "colorList")) {
        const QColor colors[] = {kRed, kGreen, kBlue, QColor(250, 200, 0)};
        for (int i = 0; i < 4; ++i)
            p.fillRect((i % 2) * w / 2, (i / 2) * h / 2, w / 2, h / 2, colors[i]);
        return;
    }
    if (is(n, "computer") || is(n, "desktop") || is(n, "serverDb") || is(n, "domain")) {
        p.setPen(kGrey.darker(150));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(1, 1, w - 3, h * 2 / 3);
        // The screen is painted inside the frame and the foot after it. At 16 x 16 the frame runs
        // from 1 to 11 and the foot starts at 12.
        p.fillRect(3, 3, w - 6, h * 2 / 3 - 4, kBlue);
        p.drawRect(w / 4, h * 2 / 3 + 2, w / 2, h / 3 - 3);
        return;
    }
    if (is(n, "pdf"))
        return drawLetters(p, w, h, QStringLiteral("PDF"), Qt::white, kRed);
    if (is(n, "word"))
        return drawLetters(p, w, h, QStringLiteral("W"), Qt::white, kBlue);
    if (is(n, "helpPhp"))
        return drawLetters(p, w, h, QStringLiteral("?"), Qt::white, kBlue);
    if (is(n, "firefox"))
        return drawBall(p, w, h, QColor(240, 120, 30));
    if (is(n, "firebird"))
        return drawBall(p, w, h, QColor(200, 60, 20));
    if (is(n, "ze"))
        return drawLetters(p, w, h, QStringLiteral("ZE"), kDarkRed);
    // Takes the first character after the five of the prefix: mnuPbGar shows a G.
    if (startsWith(n, "mnuPb"))
        return drawLetters(p, w, h, n.mid(5, 1), Qt::white, kDarkRed);
    if (is(n, "trigger") || is(n, "generator") || is(n, "generators") || is(n, "procedure")) {
        p.setPen(kDarkRed);
        p.setBrush(QColor(250, 200, 0));
        p.drawEllipse(QRectF(1, 1, w - 3, h - 3));
        return;
    }
    if (is(n, "zumo_ide"))
        return drawLetters(p, w, h, QStringLiteral("</>"), Qt::white, kBlue);
    // The numbers behind "image" make no difference here; the pictures differ in size alone.
    if (startsWith(n, "image")) {
        // Generic pictures: a small landscape.
        p.fillRect(0, 0, w, h, QColor(170, 210, 250));
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPolygon(QPolygonF({QPointF(0, h - 1), QPointF(w * 0.35, h * 0.45), QPointF(w * 0.6, h * 0.75),
                                 QPointF(w * 0.8, h * 0.55), QPointF(w - 1, h - 1)}));
        p.setBrush(QColor(250, 220, 0));
        p.drawEllipse(QPointF(w * 0.75, h * 0.25), w / 8.0, h / 8.0);
        return;
    }
    // A listed key that no test above matches gets its first letter in upper case on a dark red
    // badge, so a new row in the table shows something before it has a recipe.
    drawLetters(p, w, h, n.left(1).toUpper(), Qt::white, kDarkRed);
}

// Finds the name in the table and paints it at the listed size. A name that is not there gives a
// null pixmap and leaves found false.
QPixmap builtIn(const QString &name, bool *found)
{
    QPixmap result;
    *found = false;
    // Every key is compared on every call; the keys are distinct.
    for (const IconKey &key : kKeys) {
        if (name == QLatin1String(key.name)) {
            QImage image(key.width, key.height, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined content; without the fill, stray pixels would show
            // wherever a recipe does not paint.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            drawIcon(painter, name, key.width, key.height);
            // Ends the painting before the image is converted. The conversion to QPixmap needs a
            // running QGuiApplication, so icons cannot be made in static initialisers.
            painter.end();
            result = QPixmap::fromImage(image);
            *found = true;
        }
    }
    return result;
}

QPixmap loadFile(const QString &path)
{
    QImageReader reader(path); // format taken from the file's content
    // Makes the reader ignore the suffix, so a PNG named x.bmp still loads.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    // A file that cannot be decoded gives a null pixmap, which tells iconPixmap() to keep what it
    // has.
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

// The names come in table order, which is not alphabetical; a caller that shows them sorted has to
// sort them.
QStringList iconKeys()
{
    QStringList keys;
    for (const IconKey &key : kKeys)
        keys.append(QLatin1String(key.name));
    return keys;
}

// Order of preference: a readable image at the path given by the name, then one in the icons
// folder, then the drawn picture. Relative paths count from the current directory. A size of 0 or
// below counts as not given.
QPixmap iconPixmap(QString name, int height, int width)
{
    name = name.trimmed();
    bool found = false;
    QPixmap result = builtIn(name, &found);

    // An empty name is kept from the file tests, where "icons/" + name would mean the folder
    // itself.
    if (!name.isEmpty()) {
        // exists() is true for folders too. When the name exists but is no readable image, the
        // icons folder is not tried and the drawn picture stays.
        if (QFileInfo::exists(name)) {
            const QPixmap file = loadFile(name);
            if (!file.isNull())
                result = file;
        } else if (QFileInfo::exists(QStringLiteral("icons/") + name)) {
            const QPixmap file = loadFile(QStringLiteral("icons/") + name);
            if (!file.isNull())
                result = file;
        }
    }
    // Neither a key nor a readable file: the caller gets a null pixmap and has to check for it.
    if (result.isNull())
        return result;

    // With both sizes given the picture is stretched to them and its proportions are not kept. The
    // fast transformation copies pixels without blending, so hard edges stay hard.
    if (height > 0 && width > 0)
        return result.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // With one size given the other follows in proportion: "list", 22 x 14, asked for at height 28
    // comes out 44 x 28.
    if (height > 0)
        return result.scaledToHeight(height, Qt::FastTransformation);
    if (width > 0)
        return result.scaledToWidth(width, Qt::FastTransformation);
    return result;
}

} // namespace P5
