// How a PDataList paints its cells and which editor a cell gets.
#include "pdatalistdelegate.h"

#include "listcolors.h"
#include "listvalues.h"
#include "pcombotableitem.h"
#include "pdatalistmodel.h"
#include "pdateedit.h"
#include "plineedit.h"
#include "pnumberedit.h"

#include "basetext.h"

#include <QKeyEvent>

// Styles the list's cells and carries text between the model and the cell editors. For an edit,
// createEditor picks the widget from the column definition, setEditorData fills it from the model,
// and setModelData reads it back and passes changed text to m_commit, or to the model when no
// commit is set. Indexes arrive in table columns, so 2 is subtracted to reach the data column. The
// model pointer is used unchecked and must outlive the delegate.
PDataListDelegate::PDataListDelegate(PDataListModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

void PDataListDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base call comes first because it fills the option from the model's roles; the changes
    // below would otherwise be overwritten.
    QStyledItemDelegate::initStyleOption(option, index);
    const int dc = index.column() - 2;
    if (m_model->isDataCol(dc) && m_model->column(dc).wordBreak)
        option->features |= QStyleOptionViewItem::WrapText;
    else
        option->features &= ~QStyleOptionViewItem::WrapText;
    if (option->state & QStyle::State_Selected) {
        // Marked rows: own background, marked-text colour.
        option->state &= ~QStyle::State_Selected;
        option->palette.setColor(QPalette::Text, listColor(ListColorMarkedText));
        option->palette.setColor(QPalette::HighlightedText, listColor(ListColorMarkedText));
        // With the selected state removed the style paints no highlight, so a darkened row colour
        // marks the row instead: factor 112 turns an HSV value of 224 into about 200.
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.canConvert<QColor>())
            option->backgroundBrush = background.value<QColor>().darker(112);
    }
}

QWidget *PDataListDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    const int dc = index.column() - 2;
    if (!m_model->isDataCol(dc))
        return nullptr;
    const PDataListModel::Column &c = m_model->column(dc);
    if (!c.comboItems.isEmpty()) {
        auto *combo = new PComboTableItem(parent);
        combo->addItems(c.comboItems);
        return combo;
    }
    PLineEdit *edit = nullptr;
    // Choice items win over decimals, and decimals win over a date sort type.
    if (c.decimals >= 0)
        edit = new PNumberEdit(parent);
    else if (ListValues::isDateType(c.sortType))
        edit = new PDateEdit(parent);
    else
        edit = new PLineEdit(parent);
    edit->setMaxLength(c.maxLength);
    edit->setAlignment(alignFromQt3(c.cellAlign) & Qt::AlignHorizontal_Mask);
    return edit;
}

void PDataListDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = m_model->text(index.row(), index.column());
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int i = combo->findText(text);
        combo->setCurrentIndex(i >= 0 ? i : 0);
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(text);
        edit->selectAll();
    }
}

void PDataListDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    const int dc = index.column() - 2;
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The date editor is tested before QLineEdit because it is a line edit too and would match
        // that branch.
        text = combo->currentText();
    } else if (auto *date = qobject_cast<PDateEdit *>(editor)) {
        date->controlDate();
        text = date->text();
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        text = edit->text();
        const int decimals = m_model->column(dc).decimals;
        const auto reader = m_readers.constFind(dc);
        if (reader != m_readers.constEnd()) {
            text = reader.value()(text);
        } else if (decimals >= 0 && !text.trimmed().isEmpty()) {
            // With 2 decimals "3.14159" becomes "3.14"; text that does not read as a number is
            // kept as typed.
            bool ok = false;
            const double v = ListValues::numberValue(text, &ok);
            if (ok)
                text = QString::number(v, 'f', decimals);
        }
    } else {
        return;
    }
    // Unchanged text ends here, so opening and closing an editor commits nothing.
    if (text == m_model->text(index.row(), index.column()))
        return;
    if (m_commit)
        m_commit(index.row(), dc, text);
    else
        m_model->setText(index.row(), index.column(), text);
}

bool PDataListDelegate::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *date = qobject_cast<PDateEdit *>(object);
        // Shift is let through, so "h" and "H" both work; returning true keeps the letter out of
        // the field.
        if (date && key->key() == Qt::Key_H
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            date->setText(dateText(QDate::currentDate()));
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

#include "moc_pdatalistdelegate.cpp"
