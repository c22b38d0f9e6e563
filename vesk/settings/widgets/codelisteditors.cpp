// The code-list editors.
#include "codelisteditors.h"

#include "atomicwriter.h"
#include "codelists.h"
#include "dialoglist.h"
#include "messagewindow.h"
#include "pbutton.h"
#include "platformnames.h"
#include "plistedit.h"
#include "savefile.h"
#include "settingsfiles.h"
#include "settingshelp.h"
#include "unsavedwork.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QMenu>
#include <QTextBrowser>

#include <algorithm>
#include <functional>

namespace {

// Splits the named settings file into lines and each line into its tab-separated fields. Empty
// lines are skipped, but a line made only of tabs between two others still yields a record of
// empty fields, so rfeRows and reportingRows check field count and content themselves. No text
// gives an empty list.
QList<QStringList> codeListRecords(const char *name)
{
    QList<QStringList> records;
    const QString text = SettingsFiles::readText(QString::fromLatin1(name)).trimmed();
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The split is at LF alone, so a CR LF file leaves a CR on the end of the last field; it
        // has to go before the fields are cut and compared.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        records << line.split(QLatin1Char('\t'));
    }
    return records;
}

// Reads the table cell by cell, so each row has exactly columns fields even where cells are blank.
// The empty row added by finishCodeTable is included. CodeListDialog compares two such snapshots
// to find unsaved work, and the sort in editRfeCodes relies on field 0 being present.
QList<QStringList> codeTableRows(PListEdit *list, int columns)
{
    QList<QStringList> rows;
    for (int r = 0; r < list->numRows(); ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << list->cellValue(r, c);
        rows << row;
    }
    return rows;
}

// The table ready for editing: headers no longer sort, an empty row appended and selected,
// "Zeile entfernen" in the context menu.
void finishCodeTable(dialogList &dialog, int columns)
{
    dialog.list->setAutoAdjustCols();
    dialog.list->setNoSorting(true);
    QMenu *menu = dialog.setPopupMenu(true);
    QAction *remove = menu->addAction(QStringLiteral("Zeile entfernen"));
    // The list is the context object, so the connection ends with it; the lambda holds the dialog
    // by reference and is valid only as long as that dialog lives.
    QObject::connect(remove, &QAction::triggered, dialog.list,
                     [&dialog] { dialog.list->removeSelectedRows(); });
    // Builds a row of as many empty strings as there are columns, e.g. four for the code list and
    // two for the reporting list. It must come after the loaded rows have been added and sorted,
    // so that the empty row stays at the bottom.
    dialog.list->addLine(QStringList(QVector<QString>(columns).toList()));
    dialog.list->selectRow(dialog.list->numRows() - 1);
}

// Sets up caption, save button and columns before the rows are loaded. The number of titles
// decides how many columns are configured here, so it must agree with the column count given to
// CodeListDialog and finishCodeTable.
void prepareCodeTable(dialogList &dialog, const QString &caption, const QStringList &titles)
{
    dialog.setWindowTitle(caption);
    dialog.buttonOk->setText(QStringLiteral("Speichern"));
    PListEdit *list = dialog.list;
    list->setFont(QApplication::font());
    list->setColumnTitles(titles);
    list->setColAlignment(0, 4, 4);
    list->setColAlignment(1, 4, 1);
    list->setNewLinesAllowed(true);
    for (int c = 0; c < titles.size(); ++c)
        list->setColNotEditable(c, true);
    list->setAddLineOnDoubleClick(true);
}

// What the list's file holds now (Platform::fileDigest).
QByteArray fileDigest(const char *name)
{
    return Platform::fileDigest(SettingsFiles::inFolder(QString::fromLatin1(name)));
}

// A code list's dialog with the close protocol: Escape, "Abbrechen" and the window's close button
// ask about rows typed, changed or removed and not stored; "Ja" stores them as "Speichern" does.
class CodeListDialog : public UnsavedWorkWindow<dialogList>
{
public:
    CodeListDialog(QWidget *parent, int columns) : UnsavedWorkWindow<dialogList>(parent), m_columns(columns)
    {
    }

    // The rows as shown now: what closing compares with and what saving stores.
    QList<QStringList> rows() const { return codeTableRows(list, m_columns); }
    // The table as loaded, once it is ready for editing.
    void takeLoaded() { m_loaded = rows(); }
    // Writes the rows; true when written.
    std::function<bool(const QList<QStringList> &)> store;
    bool stored() const { return m_stored; }

    // rows() reads cell values, so text still being typed in an open cell editor has to be
    // committed before the rows are compared or stored.
    void commitPendingEdit() override { list->commitOpenEditor(); }
    // Compares the whole table, order included, with the last loaded or stored snapshot. Typing
    // something and changing it back therefore counts as no change.
    bool hasUnsavedWork() const override { return rows() != m_loaded; }
    bool saveUnsavedWork() override
    {
        // One snapshot serves both the writing and the new m_loaded, so the two cannot differ.
        // When store fails, m_loaded and m_stored stay as they are and the rows still count as
        // unsaved.
        const QList<QStringList> now = rows();
        if (!store(now))
            return false;
        m_loaded = now;
        m_stored = true;
        return true;
    }
    // Declares the present rows to be the loaded state: the table keeps its content, but
    // hasUnsavedWork turns false and closing has nothing left to ask about.
    void dropUnsavedWork() override { m_loaded = rows(); }

    void reject() override
    {
        // The dialog closes only when the unsaved rows are settled; otherwise it stays open with
        // its content. If settling stored the rows, m_stored is already true and run() reports
        // success although exec() returns a rejection.
        if (settleUnsavedWork())
            dialogList::reject();
    }

    // Shows the dialog until the list is stored ("Speichern", or "Ja" when closing) or given up;
    // a list that is not written comes back with everything typed. True when stored.
    bool run()
    {
        // Taken here, after the caller has added the empty last row, so that this row alone does
        // not count as unsaved work.
        takeLoaded();
        // store must be set before this loop starts, because saveUnsavedWork calls it. A failed
        // save leaves m_stored false, so the same dialog is shown again; a rejection ends the
        // loop.
        while (!m_stored && exec() == QDialog::Accepted)
            saveUnsavedWork();
        return m_stored;
    }

private:
    int m_columns;
    QList<QStringList> m_loaded;
    bool m_stored = false;
};

// Writes the list over its file, but only while the file is still the one the dialog loaded
// (loadedDigest): a list changed meanwhile by another window, workstation or program is not
// overwritten.
bool writeCodeList(const char *name, const QList<QStringList> &rows, QByteArray *loadedDigest)
{
    // The comparison covers the file's whole content. loadedDigest stays unchanged on a mismatch,
    // so further attempts from this dialog are refused too until the list is opened anew or the
    // file has its loaded content again.
    if (fileDigest(name) != *loadedDigest) {
        MessageWindow::notice(QStringLiteral(" Die Datei '") + QString::fromLatin1(name)
                                  + QStringLiteral("' wurde inzwischen geändert (in einem anderen "
                                                   "Fenster oder Programm). \n\n"
                                                   " Die Liste wurde nicht gespeichert; Ihre "
                                                   "Eingaben bleiben im Fenster. Um die geänderte "
                                                   "Datei zu sehen, schliessen Sie die Liste und "
                                                   "öffnen Sie sie neu. "),
                              8000, QStringLiteral("Fehler"));
        return false;
    }
    // The file is 8-bit: a character the code page lacks would come back as "?".
    QStringList lines;
    for (const QStringList &row : rows)
        lines << row.join(QLatin1Char('\t'));
    // All rows are checked in one text before anything is written, so one unsuitable character
    // leaves the file as it was.
    const QString problem = Platform::nonAnsiMessage(lines.join(QLatin1Char('\n')));
    if (!problem.isEmpty()) {
        MessageWindow::notice(QLatin1Char(' ') + problem
                                  + QStringLiteral(" \n\n Die Liste wurde nicht gespeichert. "),
                              6000, QStringLiteral("Fehler"));
        return false;
    }
    const QByteArray text = CodeListEditors::fileText(rows);
    // After a successful write the digest of the new bytes replaces the loaded one; otherwise the
    // next comparison would take the program's own write for a change made elsewhere.
    if (writeWholeFile(SettingsFiles::inFolder(QString::fromLatin1(name)), text)) {
        *loadedDigest = QCryptographicHash::hash(text, QCryptographicHash::Sha256);
        return true;
    }
    MessageWindow::notice(QStringLiteral(" Die Datei '") + QString::fromLatin1(name)
                              + QStringLiteral("' kann nicht geschrieben werden. \n\n"
                                               " Die Liste wurde nicht gespeichert. "),
                          4000, QStringLiteral("Fehler"));
    return false;
}

} // namespace

namespace CodeListEditors {

// Takes the valid records of the file and turns to the built-in codes only when not one is left.
// The two sources are never mixed: a file with a single valid record gives a list of one row.
QList<QStringList> rfeRows()
{
    QList<QStringList> rows;
    for (const QStringList &r : codeListRecords("_rfecode.txt")) {
        if (r.size() == 4 && !r.at(0).trimmed().isEmpty())
            rows << r;
    }
    if (!rows.isEmpty())
        return rows;
    const QStringList german = builtInRfeCodes(QStringLiteral("deutsch"));
    const QStringList french = builtInRfeCodes(QStringLiteral("français"));
    const QStringList italian = builtInRfeCodes(QStringLiteral("italiano"));
    // The built-in lists alternate code and text: with i = 2 the code is german[2] and the texts
    // are entry 3 of each language. This needs the same order in all three lists. The bound i + 1
    // skips a code without text, and value() gives an empty text where a French or Italian list is
    // shorter.
    for (int i = 0; i + 1 < german.size(); i += 2) {
        QString fr = french.value(i + 1);
        // The editor has always written this text with the blank after the comma.
        fr.replace(QStringLiteral("l'autorité,l'employeur"),
                   QStringLiteral("l'autorité, l'employeur"));
        rows << QStringList{german.at(i), german.at(i + 1), fr, italian.value(i + 1)};
    }
    return rows;
}

// One filled field is enough here, unlike in rfeRows, so a row with only a number or only
// positions survives. There are no built-in rows to fall back on: the result may be empty.
QList<QStringList> reportingRows()
{
    QList<QStringList> rows;
    for (const QStringList &r : codeListRecords("_reporting.txt")) {
        if (r.size() == 2 && (!r.at(0).trimmed().isEmpty() || !r.at(1).trimmed().isEmpty()))
            rows << r;
    }
    return rows;
}

// The rows {1, a} and {2, b} become "1", tab, "a", CR LF, "2", tab, "b". The conversion to the
// 8-bit code page comes last; writeCodeList checks the characters beforehand.
QByteArray fileText(const QList<QStringList> &rows)
{
    QStringList lines;
    for (const QStringList &row : rows)
        lines << row.join(QLatin1Char('\t'));
    return Platform::toAnsi(lines.join(QStringLiteral("\r\n")));
}

bool editRfeCodes(QWidget *parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CodeListDialog dialog(parent, 4);
    // Taken before the rows are read: a file changed meanwhile no longer matches it.
    QByteArray loadedDigest = fileDigest("_rfecode.txt");
    prepareCodeTable(dialog, QStringLiteral("medkey RFE-Code Liste"),
                     {QStringLiteral("Code "), QStringLiteral("Text D       "),
                      QStringLiteral("Text F       "), QStringLiteral("Text I       ")});
    dialog.list->setColSortNumber(0);
    for (const QStringList &row : rfeRows())
        dialog.list->addLine(row);
    // Sorted before finishCodeTable, which turns sorting off and appends the empty row; sorting
    // later could move that row away from the end.
    dialog.list->sortColumn(0 + 2, true, true);
    finishCodeTable(dialog, 4);
    dialog.adjustToList();
    dialog.setMinimumHeight(dialog.list->height() + 140);
    QApplication::restoreOverrideCursor();
    // The rows arrive by value, so sorting changes only what is written; the table and m_loaded
    // keep the order on screen. The digest is held by reference and must outlive dialog.run().
    dialog.store = [&loadedDigest](QList<QStringList> rows) {
        std::stable_sort(rows.begin(), rows.end(), [](const QStringList &a, const QStringList &b) {
            const QString ca = a.at(0).trimmed(), cb = b.at(0).trimmed();
            // When just one code is blank, the row that has a code comes first. Two blank codes go
            // on to the comparison below, count as equal and keep their table order through the
            // stable sort.
            if (ca.isEmpty() != cb.isEmpty())
                return cb.isEmpty();
            // Padding on the left to 30 characters makes text comparison follow the size of whole
            // numbers: "9" sorts before "10", because a blank is compared with "1" at the tens
            // place. Without it "10" would come first.
            return ca.rightJustified(30) < cb.rightJustified(30);
        });
        if (!writeCodeList("_rfecode.txt", rows, &loadedDigest))
            return false;
        // Reloaded only after a successful write, so that the running program does not pick up a
        // list that was refused.
        readRfeCodes();
        return true;
    };
    return dialog.run();
}

bool editReportingList(QWidget *parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CodeListDialog dialog(parent, 2);
    // Must be read before reportingRows(). Taken afterwards, it could describe a change made
    // between the two reads, and saving would then overwrite that change unnoticed.
    QByteArray loadedDigest = fileDigest("_reporting.txt");
    prepareCodeTable(dialog, QStringLiteral("Meldungen Berichterstattung Liste"),
                     {QStringLiteral("Anzahl"), QStringLiteral("Tarmed-Positionen   ")});
    for (const QStringList &row : reportingRows())
        dialog.list->addLine(row);
    dialog.moreText = QStringLiteral("Hilfe >>>");
    dialog.buttonMore->setText(dialog.moreText);
    QTextBrowser *help = settingsHelpBrowser(
        QStringLiteral(
            "<hr><b>Hilfe:</b><br><br>"
            "Mit diesem Dialog können die Einstellungen der Meldungen für Berichterstattungen "
            "festgelegt werden. Die Krankenversicherer fordern z.B. nach einer bestimmten Anzahl "
            "von "
            "Konsultationen eine Berichterstattung an den Vertrauensarzt. VESK kann Sie daran "
            "erinnern.  VESK zeigt eine Meldung an, wenn eine von Ihnen bestimmte Anzahl von "
            "Tarmedpositionen für einen Patientenfall erreicht worden ist."
            "<p><font color=#005555><b>Ein- bzw. Ausschalten der Meldungen:</b></font><br>"
            "Im Menü \"Einstellungen\" schaltet das Untermenü \"Meldungen Berichterstattung\" die "
            "Meldungen ein und aus."
            "<p><font color=#005555><b>Eintrag in die Spalte 'Anzahl':</b></font><br>"
            "Eine einzelne Zahl N: die Meldung erscheint nur, wenn die Summe der Anzahl der "
            "eingetragenen Positionen im Patientenfall genau N beträgt (darunter oder darüber "
            "keine "
            "Meldung). Ein Bereich A-B, z.B. <font color=#550000>45-48</font>: die Meldung "
            "erscheint "
            "ab der A-ten bis zur B-ten Position, ab B+1 nicht mehr. Mehrere Einträge werden mit "
            "Kommas getrennt, z.B. <font color=#550000>20,45-48,78-79,101</font>."
            "<p><font color=#005555><b>Eintrag in die Spalte 'Tarmed Positionen':</b></font><br>"
            "Eine Position, z.B. <font color=#550000>02.0020</font>, oder mehrere mit Kommas "
            "getrennt, z.B. <font color=#550000>02.0010,02.0020,02.0080</font>. VESK berechnet die "
            "Summe der Anzahl aller eingetragenen Positionen für die Meldungen: der noch nicht "
            "verrechneten und der verrechneten Leistungen des Falls; Leistungen einer "
            "stornierten Rechnung zählen nicht."
            "<p><font color=#005555><b>Texteingabe in die Tabelle:</b></font><br>"
            "Mit einem Doppelklick in eine Zelle schreiben Sie in die Tabelle; ein Doppelklick in "
            "den "
            "leeren Bereich unter der Tabelle ergibt eine neue Zeile."
            "<p><font color=#005555><b>Speichern der Daten:</b></font><br>"
            "Klicken Sie auf \"Speichern\", um die Daten zu speichern."),
        QApplication::font());
    dialog.addExtension(help);
    finishCodeTable(dialog, 2);
    dialog.adjustToList();
    // Both minimum sizes build on the list's own size, so they have to follow adjustToList().
    dialog.setMinimumHeight(dialog.list->height() + 140);
    dialog.setMinimumWidth(dialog.list->width() + 340);
    QApplication::restoreOverrideCursor();
    // Unlike the code list, these rows are written unsorted, in the order the user gave them.
    dialog.store = [&loadedDigest](const QList<QStringList> &rows) {
        if (!writeCodeList("_reporting.txt", rows, &loadedDigest))
            return false;
        loadReportingFile();
        return true;
    };
    return dialog.run();
}

} // namespace CodeListEditors
