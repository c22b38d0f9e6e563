/*
 * Builds the form of one own tariff and writes it back to the database. The constructor reads the
 * entry and sets up four rows; the save buttons and saveUnsavedWork() all end in save(), which
 * passes on the typed entry together with m_tag, the number it is stored under, and m_loaded, the
 * entry as last read. The outcome decides whether the rows keep the typing or take over stored
 * values. A constructor that finds no database stops early and leaves m_built false, which turns
 * saving and the unsaved-work check off.
 */
#include "tarifedatwindow.h"

#include "listboxes.h"
#include "listfont.h"
#include "messagesink.h"
#include "owntariffs.h"
#include "pbutton.h"
#include "pbuttondblclick.h"
#include "pinputlines.h"
#include "practicedatabase.h"
#include "psqlitedatabase.h"
#include "windowgrey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// Starts at the parent of w, so w itself is not tested; a null w or a widget outside a workspace
// gives null.
QMdiArea *workspaceOf(QWidget *w)
{
    for (QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget()) {
        if (auto *area = qobject_cast<QMdiArea *>(p))
            return area;
    }
    return nullptr;
}

} // namespace

tarifeDatWindow::tarifeDatWindow(QWidget *parent, bool isNew, const QString &number)
    : PWorkBox(parent, "child")
{
    setFrameStyle(33);
    setMargin(0);
    m_tag = number;
    setBackgroundColor(WindowGrey::kColour);
    m_lines = new PInputLines(this);
    m_lines->setFont(listFont());

    PSQLiteDatabase db;
    if (!connectDatabase(&db)) {
        m_lines->setUnmodified();
        return;
    }
    OwnTariff entry;
    if (!isNew && OwnTariffs::find(&db, number, &entry))
        m_loaded = entry;
    db.close();
    m_lines->addTitle(QStringLiteral("Position"));
    // The order of the rows is a contract with save(): index 0 is the number, 1 the text, 2 TP, 3
    // the price, and the title takes no index. A row moved here shifts the indices there.
    m_lines->addLine(QStringLiteral("Nummer"), 20, entry.nr);
    m_lines->setLineKey(QStringLiteral("Nummer"));
    m_lines->addLine(QStringLiteral("Text"), 80, entry.text);
    m_lines->setLineKey(QStringLiteral("Text"));
    // Ten characters: seven digits, the point and two decimals; an amount from 10,000 up is
    // typed whole.
    m_lines->addPriceLine(QStringLiteral("TP"), 10, entry.tp, 2);
    m_lines->setLineKey(QStringLiteral("TP"));
    m_lines->addPriceLine(QStringLiteral("Preis(SFr.)"), 10, entry.sfr, 2);
    m_lines->setLineKey(QStringLiteral("Preis(SFr.)"));

    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    auto *saveButton = new PButton(QStringLiteral("Speichern"), buttons);
    saveButton->setFixedHeight(32);
    row->addWidget(saveButton);
    if (isNew) {
        connect(saveButton, &QPushButton::clicked, this, &tarifeDatWindow::newSave);
        auto *newButton = new PButton(QStringLiteral("Neu"), buttons);
        newButton->setFixedHeight(32);
        row->addWidget(newButton);
        connect(newButton, &QPushButton::clicked, this, &tarifeDatWindow::empty);
    } else {
        connect(saveButton, &QPushButton::clicked, this, &tarifeDatWindow::changeSave);
    }
    auto *cancel = new PButton(QStringLiteral("Abbrechen"), buttons);
    cancel->setFixedHeight(32);
    row->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    if (isNew) {
        row->addWidget(m_lines->makeEraseButton(buttons));
        connect(m_lines, &PInputLines::pressedEscapeKey, this, &QWidget::close);
    }
    connect(m_lines, &PInputLines::signalLastRowReturn, saveButton, qOverload<>(&QWidget::setFocus));
    setWindowTitle(isNew ? newCaption() : changeCaption(entry.nr));
    m_lines->arrangeLines(true);
    m_lines->setFocusLine(isNew ? 0 : 1);
    // Filling the rows is not typing: with the mark cleared last, isModified() speaks for the
    // user's input.
    m_lines->setUnmodified();
    m_built = true;
}

void tarifeDatWindow::empty()
{
    m_lines->viewport()->hide();
    m_lines->clearLines();
    m_lines->viewport()->show();
    m_lines->setFocusLine(0);
}

void tarifeDatWindow::newSave()
{
    save();
}

void tarifeDatWindow::changeSave()
{
    save();
}

// Both saves end here: the entry under the stored number (none for a new entry) is replaced, and
// a number that belongs to another entry is overwritten only after asking. One transaction, so a
// failing write loses nothing; the two saves no longer hand over to each other.
bool tarifeDatWindow::save()
{
    if (!m_built)
        return false;
    PSQLiteDatabase db;
    if (!connectDatabase(&db))
        return false;
    // Takes the texts as typed, before the price rows are rewritten in the form priceText() gives;
    // a blank price stays blank.
    const OwnTariff entry{m_lines->text(0), m_lines->text(1), m_lines->text(2), m_lines->text(3)};
    if (!entry.tp.trimmed().isEmpty())
        m_lines->setText(2, OwnTariffs::priceText(entry.tp));
    if (!entry.sfr.trimmed().isEmpty())
        m_lines->setText(3, OwnTariffs::priceText(entry.sfr));
    OwnTariff existing;
    // Looked up before the save, because after a successful one the number is stored in any case;
    // the caption below depends on the difference.
    const bool numberStored = OwnTariffs::find(&db, entry.nr, &existing);
    const OwnTariffs::SaveResult result = OwnTariffs::save(
        &db, m_tag, entry,
        [this] {
            return ListBoxes::ask(ListBoxes::question(
                       this, QStringLiteral("Achtung!"),
                       QStringLiteral(
                           "Sie haben zu einer Position gewechselt,\ndie bereits existiert!\n\n"
                           "Wollen Sie diese überschreiben?"),
                       {QStringLiteral("Ja"), QStringLiteral("Nein, abbrechen")}))
                   == 0;
        },
        m_loaded ? &*m_loaded : nullptr);
    OwnTariff now;
    // m_tag is still the old number here. The branch for a change made elsewhere needs the entry
    // as it is now, read while the connection is open.
    const bool nowStored = !m_tag.trimmed().isEmpty() && OwnTariffs::find(&db, m_tag, &now);
    db.close();
    switch (result.outcome) {
    case OwnTariffs::Outcome::MissingNumber:
        Messages::show(QStringLiteral(" Es fehlt noch der Eintrag der Nummer! "), 6000);
        return false;
    case OwnTariffs::Outcome::Cancelled:
        // Nothing was stored: the typing stays unsaved.
        return false;
    case OwnTariffs::Outcome::Gone:
        // The entry was deleted meanwhile: the typing stays; a next "Speichern" adds it anew.
        Messages::show(QStringLiteral(" Die Position (Nr ") + m_tag
                           + QStringLiteral(") wurde inzwischen gelöscht. Die Eingaben wurden nicht "
                                            "gespeichert und bleiben im Fenster; mit «Speichern» "
                                            "wird die Position neu angelegt. "),
                       8000, QStringLiteral("Achtung"));
        // Comes after the message, which still needs the old number. The empty tag also resets
        // m_loaded, so the next save has no earlier entry to compare with.
        setTag(QString());
        return false;
    case OwnTariffs::Outcome::ChangedUnderneath:
        // Reloading clears the modified mark, so the merge below is skipped; it runs for typing
        // that was kept.
        if (nowStored
            && ListBoxes::ask(ListBoxes::question(
                   this, windowTitle(),
                   QStringLiteral("Die Position (Nr ") + m_tag
                       + QStringLiteral(") wurde inzwischen an anderer Stelle geändert. Ihre "
                                        "Eingaben wurden nicht gespeichert und bleiben im "
                                        "Fenster.\n\nDie gespeicherten Daten neu laden? Ihre "
                                        "Eingaben gehen dabei verloren."),
                   {QStringLiteral("Neu laden"), QStringLiteral("Behalten")}))
                   == 0) {
            for (int i = 0; i < 4; ++i)
                m_lines->setText(i, QStringList{now.nr, now.text, now.tp, now.sfr}.at(i));
            m_lines->setUnmodified();
        }
        // Kept: the fields typed here stay, the others show the entry as it is now, so the next
        // "Speichern" writes only the typing over the entry as it is now, knowingly.
        if (nowStored && m_lines->isModified()) {
            const QStringList loaded = m_loaded ? QStringList{m_loaded->nr, m_loaded->text, m_loaded->tp, m_loaded->sfr}
                                                : QStringList{QString(), QString(), QString(), QString()};
            const QStringList current{now.nr, now.text, now.tp, now.sfr};
            // Prices are compared in the form priceText() gives, so two spellings with the same
            // result count as equal.
            const auto same = [](int i, const QString &a, const QString &b) {
                return i < 2 ? a.trimmed() == b.trimmed()
                             : OwnTariffs::priceText(a) == OwnTariffs::priceText(b);
            };
            for (int i = 0; i < 4; ++i) {
                // A row still equal to its loaded value was not typed in and follows the database.
                // With TP loaded as 10.00 and now stored as 12.00, an untouched row changes to
                // 12.00, while a typed 11.00 stays.
                if (same(i, m_lines->text(i), loaded.at(i)) && !same(i, m_lines->text(i), current.at(i)))
                    m_lines->setText(i, current.at(i));
            }
        }
        if (nowStored)
            m_loaded = now;
        // False even after reloading, since nothing typed here was stored.
        return false;
    case OwnTariffs::Outcome::Failed:
        Messages::show(QStringLiteral(" Speichern war nicht erfolgreich! \n\n"
                                      " Die Änderungen bleiben im Fenster erhalten. "),
                       6000);
        return false;
    case OwnTariffs::Outcome::Saved:
        break;
    }
    // Read before the caption can change. In a new window, saving number 5 for the first time
    // keeps the caption; saving 5 again finds it stored and switches to the caption for changing
    // Nr 5.
    const bool wasNewWindow = windowTitle() == newCaption();
    m_tag = result.storedNumber;
    if (!wasNewWindow || numberStored) {
        setWindowTitle(changeCaption(m_tag));
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->setWindowTitle(windowTitle());
    }
    {
        // Reads the entry back so that m_loaded holds what the database returns, not the typing.
        // db is closed by now, hence the second connection, which ends with this block.
        PSQLiteDatabase reread;
        OwnTariff stored;
        if (connectDatabase(&reread) && OwnTariffs::find(&reread, m_tag, &stored))
            m_loaded = stored;
    }
    m_lines->setUnmodified();
    refreshTarifeList();
    Messages::show({QStringLiteral(" Speichern war erfolgreich. "), 1600, QStringLiteral("Speichern"), 0, 0, 0});
    return true;
}

void tarifeDatWindow::refreshTarifeList()
{
    QMdiArea *area = workspaceOf(this);
    if (!area)
        return;
    for (QMdiSubWindow *sub : area->subWindowList()) {
        if (sub->windowTitle() != QLatin1String("Tarifliste"))
            continue;
        QWidget *owner = area->parentWidget();
        // The main window is recognised by its class name and called by method name, so its header
        // is not needed here. tarifeListShow must stay a slot or invokable, and the main window
        // the direct parent of the area.
        if (owner && QString::fromLatin1(owner->metaObject()->className()).toLower().contains(QLatin1String("mainwindow")))
            QMetaObject::invokeMethod(owner, "tarifeListShow");
        setFocus();
        return;
    }
}

bool tarifeDatWindow::hasUnsavedWork() const
{
    return m_built && m_lines->isModified();
}

bool tarifeDatWindow::saveUnsavedWork()
{
    // broken() follows every save that stored nothing, a declined overwrite as well as a failed
    // write.
    if (save())
        return true;
    emit broken();
    return false;
}

void tarifeDatWindow::dropUnsavedWork()
{
    m_lines->setUnmodified();
}

int tarifeDatWindow::askUnsavedWork()
{
    const int answer = ListBoxes::ask(ListBoxes::question(
        this, windowTitle(),
        QStringLiteral("Sie haben Daten geändert und noch nicht gespeichert!\n\n"
                       "Sollen diese jetzt gespeichert werden?"),
        {QStringLiteral("Ja"), QStringLiteral("Nein"), QStringLiteral("Abbrechen")}));
    // The answer is the index of the button: 0 saves, 1 drops; 2 and any other value count as
    // Cancel and emit broken().
    if (answer != 1 && answer != 0)
        emit broken();
    return answer == 0 ? Save : answer == 1 ? Drop : Cancel;
}

#include "moc_tarifedatwindow.cpp"
