// PInputLines: construction, line building, text access and the whole-form texts.
#include "pinputlines.h"

#include "inputcolors.h"
#include "labeltriangle.h"
#include "pfieldwidgets.h"
#include "pinputlines_parts.h"
#include "ptitlestrip.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

namespace {

using PInputLinesParts::setBackground;

// Row boxes lay their children out edge to edge; the form sets the widths.
QHBoxLayout *tightLayout(QWidget *row)
{
    // A row keeps one layout: an existing QHBoxLayout is reused, because Qt does not accept a
    // second layout on a widget that already has one. A row with some other kind of layout does
    // not fit here.
    auto *layout = qobject_cast<QHBoxLayout *>(row->layout());
    if (!layout)
        layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Children stand from left to right in the order of the calls. One that is already in the layout
// keeps its place instead of being added a second time.
void addToRow(QWidget *row, QWidget *child)
{
    QLayout *layout = tightLayout(row);
    if (layout->indexOf(child) < 0)
        layout->addWidget(child);
}

// Spacing at the ends of a row is a widget of fixed width, since tightLayout() sets all margins to
// 0. It takes no focus, so the Tab key passes it by.
QLabel *distanceLabel(QWidget *row, int width)
{
    auto *l = new QLabel(row);
    l->setObjectName(QStringLiteral("distance"));
    l->setFixedWidth(width);
    l->setFocusPolicy(Qt::NoFocus);
    addToRow(row, l);
    return l;
}

} // namespace

// Creates the parts that exist once per form; the lines come later through addLine(). That method
// needs the contents widget as the parent of its rows and the triangle for its width, so both must
// exist before the first line is added.
PInputLines::PInputLines(QWidget *parent, const QString &name)
    : QScrollArea(parent)
{
    // The forms of a record this program deletes learn it at once.
    static const bool listening = [] {
        // The static initializer runs once per program, with the first form built. The listener is
        // a static method that serves all forms, so registering it in each constructor would call
        // it several times for one deletion.
        RecordDeletions::addListener(&PInputLines::invalidateRecordForms);
        return true;
    }();
    Q_UNUSED(listening)
    setObjectName(name.isEmpty() ? QStringLiteral("PInputLines")
                                 : QStringLiteral("PInputLines") + name);
    // The tests below look for parts of the full object name, so a caller can combine words in the
    // name. "PDataInput" is tested first and decides alone; "NoTitle" counts only when it is
    // absent.
    const QString n = objectName();
    if (n.contains(QLatin1String("PDataInput"))) {
        m_topMargin = 0;
        m_repeatTitle = false;
    } else {
        m_topMargin = n.contains(QLatin1String("NoTitle")) ? 0 : 22;
        // The margin and the repeated title go together here: with a margin of 0 the title is not
        // repeated.
        m_repeatTitle = m_topMargin != 0;
    }

    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("contents"));
    contents->resize(100, 100);
    // Qt does not pass mouse tracking on to children, so contents, scroll area and viewport each
    // switch it on. Without it a widget gets move events only while a button is pressed.
    contents->setMouseTracking(true);
    // The scroll area takes ownership of the contents widget and with it of every row created as
    // its child.
    setWidget(contents);
    // The scroll area must not size the contents itself: the form grows them as rows are added,
    // see placeRowProvisionally().
    setWidgetResizable(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setBackground(this, inputColors().colorBoxBG);
    setBackground(viewport(), inputColors().colorBoxBG);
    setBackground(contents, inputColors().colorBoxBG);

    // Strip and bottom box are children of the form and not of the contents, so they do not scroll
    // away with the lines.
    m_strip = new PTitleStrip(this);

    m_bottomBox = new QFrame(this);
    m_bottomBox->setObjectName(QStringLiteral("BottomHBox"));
    auto *bottomLayout = new QHBoxLayout(m_bottomBox);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    setBackground(m_bottomBox, PInputLinesParts::barColor());
    m_bottomBox->hide();

    m_triangle = new LabelTriangle(contents);
    // Decoration that is not in use is parked at negative coordinates outside the contents instead
    // of being hidden. The separators, fillers and end filler below start the same way.
    m_triangle->move(-1000, -1000);

    // A fixed stock of 30 separators, and of 30 fillers below, is created here. Code that places
    // them must stay within the size of these lists.
    for (int i = 0; i < 30; ++i) {
        auto *sep = new LabelHR(contents, QStringLiteral("VerticalLine"), -1);
        sep->setObjectName(QStringLiteral("VerticalLine"));
        sep->setVertical(true);
        sep->resize(3, viewport()->height());
        sep->move(-1000, 0);
        m_separators.append(sep);
    }
    for (int i = 0; i < 30; ++i) {
        auto *filler = new QWidget(contents);
        filler->setObjectName(QStringLiteral("decorWidget"));
        filler->setGeometry(-1000, -1000, 1, 1);
        m_fillers.append(filler);
    }
    m_endFiller = new LabelHR(contents, QStringLiteral("decorEndWidget"), -1);
    m_endFiller->setObjectName(QStringLiteral("decorEndWidget"));
    setBackground(m_endFiller, inputColors().colorBoxBG);
    m_endFiller->setFocusPolicy(Qt::NoFocus);
    m_endFiller->setFixedHeight(m_rowHeight + 1);
    m_endFiller->move(-1000, -1000);

    viewport()->installEventFilter(this);
    contents->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
    // The scroll area lays its bars out over the full height; they are fitted to the bottom bar
    // whenever it moves or resizes them.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()}) {
        // Qt keeps a scroll bar of a scroll area in a container widget and lays out that
        // container, so watching the bar alone would miss its moves. The form itself is left out,
        // since it would otherwise filter its own events.
        if (bar->parentWidget() && bar->parentWidget() != this)
            bar->parentWidget()->installEventFilter(this);
    }
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
            [this]() { viewport()->update(); m_strip->update(); });
    // Ctrl+P in a line prints the form.
    connect(this, &PInputLines::printRequested, this, &PInputLines::print);
    updateMargins();
}

// The body runs while the form's members are still alive; Qt deletes the remaining child widgets
// only afterwards, in the base class destructors.
PInputLines::~PInputLines()
{
    // A destroyed form must not stay the shared tool bar's current form.
    bottomToToolBarOff();
}

// ---- building -------------------------------------------------------------------------------

QWidget *PInputLines::addTitle(const QString &text)
{
    // A title goes through the same adder as the lines but gets no index of its own, so adding one
    // does not shift the numbers by which lines are read and written.
    return addLine(LineTitle, text, QStringList(text), 0, -1, QString(), false, 2);
}

QWidget *PInputLines::addLine(const QString &label, const QString &value)
{
    // The short adders share these defaults: no maximum length (-1), no key, editable, 2 decimals.
    // A key can follow through setLineKey(), before the next line is added. The decimals matter to
    // price lines only.
    return addLine(LineText, label, value, -1, QString(), false, 2);
}

QWidget *PInputLines::addLine(const QString &label, int maxLength, const QString &value)
{
    return addLine(LineText, label, value, maxLength, QString(), false, 2);
}

QWidget *PInputLines::addNumberLine(const QString &label, const QString &value)
{
    return addLine(LineNumber, label, value, -1, QString(), false, 2);
}

QWidget *PInputLines::addNumberLine(const QString &label, int maxLength, const QString &value)
{
    return addLine(LineNumber, label, value, maxLength, QString(), false, 2);
}

QWidget *PInputLines::addPriceLine(const QString &label, const QString &value)
{
    return addLine(LinePrice, label, value, -1, QString(), false, 2);
}

QWidget *PInputLines::addPriceLine(const QString &label, int maxLength, const QString &value,
                                   int decimals)
{
    return addLine(LinePrice, label, value, maxLength, QString(), false, decimals);
}

QWidget *PInputLines::addDateLine(const QString &label, const QString &value)
{
    return addLine(LineDate, label, value, -1, QString(), false, 2);
}

QWidget *PInputLines::addDateLine(const QString &label, const QDate &date)
{
    // Comparing in lower case makes "Geburtsdatum" a birth date line, as it contains "geburt".
    // "geb." has to be the whole label, so "geb. am" gives an ordinary date line. An invalid date
    // turns into an empty text. Only this overload chooses the birth date kind; the one taking a
    // string does not.
    const QString l = label.toLower();
    const bool birth = l == QLatin1String("geb.") || l.contains(QLatin1String("geboren"))
        || l.contains(QLatin1String("geburt"));
    return addLine(birth ? LineBirthDate : LineDate, label,
                   date.toString(QStringLiteral("dd.MM.yyyy")), -1, QString(), false, 2);
}

QWidget *PInputLines::addTimeLine(const QString &label, const QString &value)
{
    return addLine(LineTime, label, value, -1, QString(), false, 2);
}

QWidget *PInputLines::addDirLine(const QString &label, const QString &value)
{
    return addLine(LineFolder, label, value, -1, QString(), false, 2);
}

QWidget *PInputLines::addFileLine(const QString &label, const QString &value)
{
    return addLine(LineFile, label, value, -1, QString(), false, 2);
}

QWidget *PInputLines::addComboLine(const QString &label, const QStringList &items)
{
    return addLine(LineChoice, label, items, 0, -1, QString(), false, 2);
}

QWidget *PInputLines::addComboLine(const QString &label, const QStringList &items,
                                   const QString &currentText)
{
    // indexOf() gives -1 for a text that is not among the items; qMax() turns that into 0, so the
    // line then shows its first item.
    return addLine(LineChoice, label, items, qMax(0, items.indexOf(currentText)), -1, QString(),
                   false, 2);
}

QWidget *PInputLines::addComboLine(const QString &label, const QStringList &items, int index)
{
    return addLine(LineChoice, label, items, index, -1, QString(), false, 2);
}

QWidget *PInputLines::addLine(int kind, const QString &label, const QString &value, int maxLength,
                              const QString &key, bool readOnly, int decimals)
{
    // A single value travels as a list of one element with index 0, so both generic adders share
    // one body. Called with the choice kind, this gives a choice with a single item.
    return addLine(kind, label, QStringList(value), 0, maxLength, key, readOnly, decimals);
}

// Stacks the rows below each other while the form is being built, with m_rowY as the top of the
// next one. The contents only ever grow here: with a row height of 22 the third row is put at 44
// and needs contents at least 66 high.
void PInputLines::placeRowProvisionally(QWidget *rowBox)
{
    rowBox->move(0, m_rowY);
    rowBox->resize(qMax(100, viewport()->width()), m_rowHeight);
    m_rowY += m_rowHeight;
    if (widget()->height() < m_rowY)
        widget()->resize(widget()->width(), m_rowY);
}

// Closes the group that ends where a new title begins. It must run before m_currentGroupText
// changes, because spacer and last line are recorded under the old group.
void PInputLines::addSpacerRow()
{
    QWidget *contents = widget();
    auto *spacerRow = new QFrame(contents);
    spacerRow->setObjectName(QStringLiteral("hbox"));
    setBackground(spacerRow, inputColors().colorBoxBG);
    spacerRow->setFixedHeight(m_rowHeight + 1);
    auto *spacer = new LabelHR(spacerRow, QStringLiteral("EmptyField"), m_inputCounter);
    spacer->setObjectName(QStringLiteral("EmptyField"));
    setBackground(spacer, inputColors().colorBoxBG);
    spacer->setFocusPolicy(Qt::NoFocus);
    addToRow(spacerRow, spacer);
    connect(spacer, SIGNAL(sendLine(int)), this, SLOT(setMouseLine(int)));
    // The list of rows holds the widget inside the row box and not the box itself. Titles and
    // input lines are entered in the same way.
    m_allRows.append(spacer);
    m_data.recordWidgetGroup(spacer, m_currentGroupText.isEmpty() ? QString() : m_currentGroupText);
    if (!m_currentGroupText.isEmpty()) {
        m_data.recordGroupSpacer(m_currentGroupText, spacerRow);
        m_data.recordGroupLastLine(m_currentGroupText, m_inputCounter);
    }
    placeRowProvisionally(spacerRow);
    spacerRow->show();
}

// addLine() casts the result back with static_cast according to the kind, so a change of class
// here has to be matched there. Both date kinds share one class, and the default serves text
// lines.
QWidget *PInputLines::createInputWidget(int kind, QWidget *row)
{
    switch (kind) {
    case LineNumber: return new PNumberIn(row);
    case LinePrice: return new PPriceIn(row);
    case LineDate:
    case LineBirthDate: return new PDateButtonIn(row);
    case LineTime: return new PTimeIn(row);
    case LineFolder: return new PDirIn(row);
    case LineFile: return new PFileIn(row);
    case LineChoice: return new PComboIn(row);
    default: return new PLineIn(row);
    }
}

// These names do not always follow the class: a PDateButtonIn is called "Input_PDateDiagIn" and a
// PLineIn "Input_LineEdit". Whoever looks up a field by object name or styles it needs the names
// given here.
static QString objectNameOfKind(int kind)
{
    switch (kind) {
    case LineNumber: return QStringLiteral("Input_PNumberIn");
    case LinePrice: return QStringLiteral("Input_PPriceIn");
    case LineDate:
    case LineBirthDate: return QStringLiteral("Input_PDateDiagIn");
    case LineTime: return QStringLiteral("Input_PTimeIn");
    case LineFolder: return QStringLiteral("Input_PDirIn");
    case LineFile: return QStringLiteral("Input_PFileIn");
    case LineChoice: return QStringLiteral("Input_PComboIn");
    default: return QStringLiteral("Input_LineEdit");
    }
}

// Builds one row from left to right: distance, label, space for the triangle, title or input
// widget, distance. An input line is also entered in m_data under the next index. The returned
// widget is the title label or the input widget, not the row box.
QWidget *PInputLines::addLine(int kind, const QString &label, const QStringList &values, int index,
                              int maxLength, const QString &key, bool readOnly, int decimals)
{
    // Unknown kinds become text lines. The test relies on the order of the enumeration: a new kind
    // has to lie between LineTitle and LineChoice to get through.
    if (kind < LineTitle || kind > LineChoice)
        kind = LineText;
    const bool title = kind == LineTitle;
    if (!title) {
        // The counter starts at -1, so the first input line gets index 0.
        ++m_inputCounter;
        // m_buffer lives on between calls. Kind, numbers and key are set anew for each input line,
        // while group and title row stay as the last title left them, which is how a line learns
        // its group.
        m_buffer.kind = kind;
        m_buffer.number = m_buffer.index = m_inputCounter;
        m_buffer.key = key;
    }
    // An index out of range is moved to the nearest item: with three items, 7 becomes 2 and -1
    // becomes 0. An empty list gives index 0 and an empty value.
    index = values.isEmpty() ? 0 : qBound(0, index, values.size() - 1);
    const QString value = values.isEmpty() ? QString() : values.at(index);
    const InputColors &colors = inputColors();

    if (title) {
        // Titles and spacers count as rows too. A title that is the first or second row of the
        // form gets no spacer above it.
        if (m_allRows.size() >= 2)
            addSpacerRow();
        m_currentGroupText = label;
    }
    // The line number of a title is the index the next input line will get.
    const int lineNo = title ? m_inputCounter + 1 : m_inputCounter;

    auto *row = new PInputHBox(widget(), QStringLiteral("hbox"), lineNo);
    row->setObjectName(QStringLiteral("hbox"));
    setBackground(row, colors.colorBoxBG);
    tightLayout(row);
    connect(row, SIGNAL(sendLine(int)), this, SLOT(setMouseLine(int)));
    distanceLabel(row, m_leftDistance);
    // The label of a title row stays empty but keeps its place, so that the title text, added
    // further down, begins where the input fields of the other rows begin.
    auto *labelField = new LabelField(title ? QString() : label, row,
                                      title ? QStringLiteral("TitelFieldLeft")
                                            : QStringLiteral("FieldName"),
                                      lineNo);
    labelField->setObjectName(title ? QStringLiteral("TitelFieldLeft") : QStringLiteral("FieldName"));
    setBackground(labelField, colors.colorBoxBG);
    labelField->setFocusPolicy(Qt::NoFocus);
    labelField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    addToRow(row, labelField);
    auto *triangleSpace = new QLabel(row);
    triangleSpace->setObjectName(QStringLiteral("triangle"));
    // As wide as the triangle itself, so the mark can stand between label and field without
    // covering either.
    triangleSpace->setFixedWidth(m_triangle->width());
    addToRow(row, triangleSpace);

    QWidget *result = nullptr;
    if (title) {
        m_buffer.titleRow = row;
        auto *titleLabel = new LabelField(label, row, QStringLiteral("TitelField"), lineNo);
        titleLabel->setObjectName(QStringLiteral("TitelField"));
        setBackground(titleLabel, colors.colorBoxBG);
        titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        titleLabel->setFocusPolicy(Qt::NoFocus);
        connect(titleLabel, SIGNAL(sendLine(int)), this, SLOT(setMouseLine(int)));
        m_allRows.append(titleLabel);
        m_data.recordWidgetGroup(titleLabel, label);
        m_currentGroupText = label;
        QPalette p = titleLabel->palette();
        // Only the active and inactive colours are set; a disabled title keeps the colour of its
        // palette.
        p.setColor(QPalette::Active, QPalette::WindowText, colors.colorTitelText);
        p.setColor(QPalette::Inactive, QPalette::WindowText, colors.colorTitelText);
        titleLabel->setPalette(p);
        QFont f = titleLabel->font();
        f.setWeight(75);
        titleLabel->setFont(f);
        titleLabel->setText(label);
        addToRow(row, titleLabel);
        m_buffer.group = label;
        m_buffer.kind = LineTitle;
        result = titleLabel;
    } else {
        m_buffer.label = labelField;
        connect(labelField, SIGNAL(sendLineHide(int)), this, SLOT(hideLine(int)));
        connect(labelField, SIGNAL(sendLineShow(int)), this, SLOT(showLine(int)));
        QWidget *w = createInputWidget(kind, row);
        w->setObjectName(objectNameOfKind(kind));
        addToRow(row, w);
        // Some input widgets wrap their line edit, others are the edit themselves. inner is set
        // only in the first case and stays null in the second, so the steps below do not treat one
        // widget twice.
        QLineEdit *inner = editWidget(w) != w ? qobject_cast<QLineEdit *>(editWidget(w)) : nullptr;

        if (kind == LineText) {
            // The text goes in before textChanged is connected, so the value a line starts with is
            // not reported to the form as an edit.
            static_cast<PLineIn *>(w)->setText(value);
            connect(w, SIGNAL(sendThis(QWidget*)), this, SLOT(setMouseWidget(QWidget*)));
            connect(w, SIGNAL(textChanged(QString)), this, SLOT(textChanged(QString)));
        } else if (kind == LineNumber || kind == LinePrice || kind == LineTime) {
            static_cast<QLineEdit *>(w)->setText(value);
        } else if (kind == LineDate || kind == LineBirthDate) {
            auto *date = static_cast<PDateButtonIn *>(w);
            if (kind == LineBirthDate)
                date->setBirthDate(true);
            QString v = value;
            // Eight characters without a dot are taken as yyyyMMdd and turned round: "20240315"
            // gives "15", "03" and "2024", hence "15.03.2024". Other text goes in as it is.
            if (v.length() == 8 && !v.contains(QLatin1Char('.')))
                v = v.mid(6, 2) + QLatin1Char('.') + v.mid(4, 2) + QLatin1Char('.') + v.left(4);
            date->setText(v);
        } else if (kind == LineFolder || kind == LineFile) {
            static_cast<PLineButtonIn *>(w)->setText(value);
        } else if (kind == LineChoice) {
            auto *combo = static_cast<PComboIn *>(w);
            combo->addItems(values);
            // For an empty list index is 0 while the count is 0, so nothing is selected here and
            // the next step sets -1 explicitly.
            if (index >= 0 && index < combo->count())
                combo->setCurrentIndex(index);
            if (values.isEmpty())
                combo->setCurrentIndex(-1);
            connect(w, SIGNAL(scrollEvent(QEvent*)), this, SLOT(scrollMe(QEvent*)));
        }

        m_allRows.append(w);
        // Lines added before the first title belong to no group and are not recorded under one.
        if (!m_currentGroupText.isEmpty())
            m_data.recordWidgetGroup(w, m_currentGroupText);

        // A text, folder or file line takes any length: the database keeps a value longer than
        // its column whole, and a writer that cannot carry it names the field. Only typing into a
        // number or an amount stops at the column's size; their setText() keeps a value whole.
        if (maxLength >= 0) {
            if (kind == LineNumber)
                static_cast<PNumberIn *>(w)->setMaxLength(maxLength);
            else if (kind == LinePrice)
                static_cast<PPriceIn *>(w)->setMaxLength(maxLength);
        }
        if (kind == LinePrice && decimals >= 0)
            static_cast<PPriceIn *>(w)->setDecimals(decimals);
        // A choice keeps its focus and ignores readOnly; setLineReadOnly() leaves choices alone as
        // well.
        if (kind == LineChoice) {
            w->setFocusPolicy(Qt::StrongFocus);
        } else if (readOnly) {
            w->setFocusPolicy(Qt::NoFocus);
            setBackground(w, colors.colorInputBG_ReadOnly);
            QPalette p = w->palette();
            p.setColor(QPalette::Base, colors.colorInputBG_ReadOnly);
            w->setPalette(p);
            // An inner edit has its own palette and focus policy. Without this step the field
            // could still be reached by keyboard or keep its editable colour.
            if (inner) {
                inner->setPalette(p);
                inner->setFocusPolicy(Qt::NoFocus);
            }
            if (kind == LineFolder || kind == LineFile)
                static_cast<PLineButtonIn *>(w)->setReadOnly(true);
            else
                static_cast<QLineEdit *>(w)->setReadOnly(true);
        }
        w->installEventFilter(this);
        // The loop below may meet inner again among the children. Qt then only moves the filter
        // that is already installed, so the form still sees each event once.
        if (inner)
            inner->installEventFilter(this);
        // Mouse events on the inner widgets of choices and date fields reach the form too.
        for (QWidget *child : w->findChildren<QWidget *>())
            child->installEventFilter(this);
        m_buffer.widget = w;
        result = w;
    }
    distanceLabel(row, m_rightDistance);
    // Appending comes after the widget and label were put into the buffer. A title is not
    // appended: it only leaves its group and row there for the lines that follow.
    if (!title)
        m_data.append(m_buffer);

    row->setFixedHeight(m_rowHeight);
    placeRowProvisionally(row);
    // Qt does not show a child that is added to an already visible parent by itself, so a line
    // added to an open form needs this call.
    row->show();
    return result;
}

void PInputLines::setLineKey(const QString &key)
{
    m_data.setLineKey(key);
}

// ---- text access ----------------------------------------------------------------------------

void PInputLines::setText(int index, const QString &text, bool asIndex)
{
    m_data.setText(index, text, asIndex);
}

// An unknown key changes nothing and is not reported; callers who need to know ask hasKey() first.
void PInputLines::setText(const QString &key, const QString &text, bool asIndex)
{
    const int i = m_data.lineOfKey(key);
    if (i >= 0)
        m_data.setText(i, text, asIndex);
}

QString PInputLines::text(int index, bool asIndex) const
{
    return m_data.text(index, asIndex);
}

QString PInputLines::text(const QString &key, bool asIndex) const
{
    const int i = m_data.lineOfKey(key);
    // An unknown key gives an empty string, the same as an empty line, so the result alone does
    // not tell the two apart.
    return i >= 0 ? m_data.text(i, asIndex) : QString(QLatin1String(""));
}

// Writes the amount with two decimals; lines of another kind are left alone. The short number form
// drops trailing zeros, which are put back: 12.5 becomes "12.50" and 3 becomes "3.00". For 1234567
// the short form is "1.23457e+06", so it is written anew as "1234567.00".
void PInputLines::setPrice(int index, double value)
{
    if (m_data.kind(index) != LinePrice)
        return;
    QString t = QString::number(value, 'g', 6);
    const int dot = t.indexOf(QLatin1Char('.'));
    if (t.count(QLatin1Char('.')) == 1 && dot == t.length() - 2)
        t += QLatin1Char('0');
    else if (t.endsWith(QLatin1Char('.')))
        t += QLatin1String("00");
    else if (dot < 0 && !t.contains(QLatin1Char('e')))
        t += QLatin1String(".00");
    // Six significant digits write a million and more in exponent form; show those with two
    // decimals instead so that a price field never holds an exponent.
    if (t.contains(QLatin1Char('e')))
        t = QString::number(value, 'f', 2);
    if (QLineEdit *edit = m_data.lineEdit(index))
        edit->setText(t);
}

QString PInputLines::dateText(int index, const QString &format) const
{
    if (m_data.kind(index) != LineDate)
        return QString();
    QLineEdit *edit = m_data.lineEdit(index);
    QString t = edit ? edit->text() : QString();
    static const struct { const char *name; const char *end; const char *repl; } months[] = {
        {"Januar", "r ", ".01."},  {"Februar", "r ", ".02."}, {"März", "z ", ".03."},
        {"April", "l ", ".04."},   {"Mai", "i ", ".05."},     {"Juni", "i ", ".06."},
        {"Juli", "i ", ".07."},    {"August", "t ", ".08."},  {"September", "r ", ".09."},
        {"Oktober", "r ", ".10."}, {"November", "r ", ".11."}, {"Dezember", "r ", ".12."}};
    // Traced for "3. März 2024": the name is found at 3, its end mark "z " at 6, so the year is
    // read from 8 on and the day is the "3" before the first dot. That gives "3.03.2024", and the
    // zero added after the loop makes it "03.03.2024". A name without its end mark leaves the text
    // as it is.
    for (const auto &m : months) {
        const QString name = QString::fromUtf8(m.name);
        const int at = t.indexOf(name);
        if (at < 0)
            continue;
        // The end mark is searched from the month name on, so that a day like "1. " cannot
        // match it first.
        const int end = t.indexOf(QLatin1String(m.end), at);
        if (end < 0)
            continue;
        const QString year = t.mid(end + 2, 4);
        const QString day = t.left(t.indexOf(QLatin1Char('.')));
        t = day + QLatin1String(m.repl) + year;
    }
    if (t.indexOf(QLatin1Char('.')) == 1)
        t.prepend(QLatin1Char('0'));
    if (format.isEmpty() || format == QLatin1String("dd.MM.yyyy"))
        return t;
    return QString();
}

QDate PInputLines::date(int index) const
{
    if (m_data.kind(index) != LineDate)
        return QDate();
    const QString d = dateText(index).trimmed();
    // The length is tested first, so at(2) cannot reach past the end of a short text. "03.03.2024"
    // is read here, "20240303" by the last line. Parts that are not numbers become 0, so an empty
    // or unreadable text gives an invalid QDate.
    if (d.length() > 8 && d.at(2) == QLatin1Char('.'))
        return QDate(d.right(4).toInt(), d.mid(3, 2).toInt(), d.left(2).toInt());
    return QDate(d.left(4).toInt(), d.mid(4, 2).toInt(), d.right(2).toInt());
}

int PInputLines::comboIndex(int index) const
{
    return m_data.comboIndex(index);
}

// Lines without a key hold an empty one, so asking for an empty key gives true as soon as one such
// line exists.
bool PInputLines::hasKey(const QString &key) const
{
    for (const PInputLineRecord &r : m_data.lines()) {
        if (r.key == key)
            return true;
    }
    return false;
}

QLineEdit *PInputLines::lineEdit(int index) const
{
    return m_data.lineEdit(index);
}

void PInputLines::setLineReadOnly(int index, bool readOnly)
{
    // A choice or an index outside the form is ignored without notice.
    if (index < 0 || index >= m_data.lineCount() || m_data.isChoice(index))
        return;
    QWidget *w = m_data.widget(index);
    QWidget *part = editWidget(w);
    m_data.setReadOnly(index, readOnly);
    const QColor bg = readOnly ? inputColors().colorInputBG_ReadOnly : QColor(255, 255, 255);
    // For a widget that is its own edit both entries are the same, and the second pass merely
    // repeats the first.
    for (QWidget *x : {w, part}) {
        x->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
        QPalette p = x->palette();
        p.setColor(QPalette::Base, bg);
        p.setColor(QPalette::Window, bg);
        x->setPalette(p);
    }
}

// A choice goes back to its first item, or to none when it has no items. Text lines are emptied
// unless they are read-only; those keep their text.
void PInputLines::clearLines()
{
    for (int i = 0; i < m_data.lineCount(); ++i) {
        QWidget *w = m_data.widget(i);
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            m_data.dropKeptChoice(i);
            combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
            if (combo->isEditable())
                combo->setEditText(QString());
        } else if (QLineEdit *edit = m_data.lineEdit(i)) {
            if (!edit->isReadOnly())
                edit->setText(QString());
        }
    }
}

QWidget *PInputLines::ensureLineVisible(int index)
{
    QWidget *w = m_data.widget(index);
    if (!w)
        return nullptr;
    QWidget *row = w->parentWidget();
    const int x = row->x();
    const int y = row->y() + (row->height() - m_triangle->height()) / 2;
    // Scrolls twice, first to the left end of the row and then to its right end. The second
    // distance is limited to the visible width, so a row wider than the view does not lose its
    // beginning. The margin of one row height keeps the neighbouring rows in sight.
    ensureVisible(x, y, 0, m_rowHeight);
    ensureVisible(x + qMin(row->width(), visibleWidth()), y, 0, m_rowHeight);
    return w;
}

// ---- whole-form texts -----------------------------------------------------------------------

QString PInputLines::textsOfAllLines() const
{
    QString all;
    // A tab follows the last line too, so the number of tabs equals the number of lines.
    // Surrounding blanks are cut off, which means isModified() does not notice a change in them.
    for (int i = 0; i < m_data.lineCount(); ++i)
        all += m_data.text(i).trimmed() + QLatin1Char('\t');
    return all;
}

void PInputLines::setTextsFromTabs(const QString &text)
{
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(QLatin1Char('\t'));
    // A text from textsOfAllLines() ends in a tab and therefore splits into one part more than it
    // has lines; the second condition drops it. Lines beyond the last part keep their text.
    for (int i = 0; i < parts.size() && i < m_data.lineCount(); ++i)
        m_data.setText(i, parts.at(i));
}

void PInputLines::setTextsFromString(const QString &text, bool force)
{
    if (text.isEmpty())
        return;
    QStringList parts = text.split(QLatin1Char('\t'));
    // Commas separate the parts only when there is no tab, so texts that contain commas need the
    // form with tabs.
    if (parts.size() <= 1)
        parts = text.split(QLatin1Char(','));
    if (parts.size() < 2)
        return;
    const int a = parts.at(0).trimmed().toInt();
    const int b = parts.at(1).trimmed().toInt();
    // The two line numbers may come in either order. A number that cannot be read counts as 0.
    const int from = qMax(0, qMin(a, b));
    const int to = qMax(a, b);
    for (int j = from; j <= to && j < m_data.lineCount(); ++j) {
        const int part = 2 + (j - qMin(a, b));
        if (part >= parts.size())
            break;
        const QString t = parts.at(part);
        if (m_data.isChoice(j)) {
            m_data.setText(j, t);
        } else if (QLineEdit *edit = m_data.lineEdit(j)) {
            // force reaches read-only text lines only; choices are set in either case.
            if (!edit->isReadOnly() || force)
                edit->setText(t);
        }
    }
}

static const QString &recordSeparator()
{
    static const QString sep = QLatin1String("\n") + QString(3, QChar(0xA3)) + QLatin1String("\n");
    return sep;
}

// A choice is written as its index with the type "cI", any other line as its text with the type
// "T". pasteText() reads the records back and depends on this order of fields and on the same
// separator.
QString PInputLines::linesAsText() const
{
    QStringList records;
    for (int i = 0; i < m_data.lineCount(); ++i) {
        const bool choice = m_data.isChoice(i);
        records << m_data.keyOfLine(i) + QLatin1Char('\t')
                       + (choice ? QStringLiteral("cI") : QStringLiteral("T")) + QLatin1Char('\t')
                       + m_data.text(i, choice);
    }
    return records.join(recordSeparator());
}

void PInputLines::pasteText(const QString &text)
{
    if (text.isEmpty())
        return;
    const QStringList records = text.split(recordSeparator());
    // Text without the separator makes a single record and is ignored, so ordinary text leaves the
    // form unchanged.
    if (records.size() < 2)
        return;
    for (const QString &record : records) {
        const QStringList fields = record.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        // Fields are key, type, value; a record without a value empties its line.
        const QString key = fields.at(0);
        if (!hasKey(key))
            continue;
        // The type field is not looked at. Passing true for every line is enough, as it concerns
        // choices only and they were written as an index.
        setText(key, fields.value(2), true);
    }
}

bool PInputLines::isModified() const
{
    // Until a snapshot is taken it is empty, while each line adds at least a tab. A form with
    // lines therefore counts as modified until setUnmodified() or a load sets the snapshot.
    return m_snapshot != textsOfAllLines();
}

void PInputLines::setUnmodified()
{
    m_snapshot = textsOfAllLines();
    m_snapshotTaken = true;
}

// Copies the template from left to right and replaces each placeholder once. Text put in from a
// line is not searched again, so a "<" in a value does no harm. Without both brackets the trimmed
// template comes back as it is.
QString PInputLines::expandKeys(const QString &templateText) const
{
    const QString t = templateText.trimmed();
    if (!t.contains(QLatin1Char('<')) || !t.contains(QLatin1Char('>')))
        return t;
    QString out;
    int pos = 0;
    while (pos < t.length()) {
        const int open = t.indexOf(QLatin1Char('<'), pos);
        // The closing bracket is looked for only behind the opening one, so a ">" earlier in the
        // text stays ordinary text. An opening bracket without a closing one ends the search, and
        // the rest is copied unchanged.
        const int close = open < 0 ? -1 : t.indexOf(QLatin1Char('>'), open + 1);
        if (open < 0 || close < 0) {
            out += t.mid(pos);
            break;
        }
        out += t.mid(pos, open - pos);
        const QString placeholder = t.mid(open + 1, close - open - 1);
        if (!placeholder.contains(QLatin1Char('|'))) {
            const int line = m_data.lineOfKey(placeholder);
            // A single key takes what the field shows, the item text for a choice, and does not
            // trim it. The alternatives below use text() and trim the result.
            if (auto *combo = qobject_cast<QComboBox *>(m_data.widget(line)))
                out += combo->currentText();
            else if (QLineEdit *edit = m_data.lineEdit(line))
                out += edit->text();
        } else {
            // The first alternative with a text wins. For "<a|b|none>" with lines a and b empty
            // and no line called "none", the result is the word "none" itself, since the last
            // alternative also serves as the literal fallback.
            const QStringList alternatives = placeholder.split(QLatin1Char('|'));
            QString found;
            for (const QString &key : alternatives) {
                found = text(key).trimmed();
                if (!found.isEmpty())
                    break;
            }
            out += found.isEmpty() ? alternatives.last() : found;
        }
        pos = close + 1;
    }
    return out;
}

#include "moc_pinputlines.cpp"
