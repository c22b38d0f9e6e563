// The attendance grid of the day clinic for one two-week period: one row per patient case, two
// half-day cells per weekday, saved as flat-rate services or as a presence list file.
#pragma once

#include "dayclinicservices.h"
#include "fileidentity.h"
#include "pworkbox.h"
#include "unsavedwork.h"

#include <QHash>

class PListEdit;

class DayClinicWindow : public PWorkBox, public UnsavedWork
{
    Q_OBJECT
public:
    // The close protocol: ticks changed or read from a file and not saved.
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override { return save().ok; }
    // "Nein": the grid shows the period as stored again, so that no later "Speichern" stores a
    // declined tick.
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    DayClinicWindow(const QDate &start, QWidget *parent = nullptr);

    PListEdit *list() const { return m_list; }
    const DayClinic::Period &period() const { return m_period; }
    // The grid filled from the database; false when it cannot be opened.
    bool fill();
    // "Neu laden": the grid read again from the database, after asking when ticks are not
    // saved (the close protocol; "Abbrechen" keeps them); false when not reloaded.
    bool reload();
    // The patient rows as the grid shows them (check states and the name, no other texts).
    QList<DayClinic::GridRow> rows() const;
    // The presence list file of the period.
    QString presenceFile() const;

public slots:
    // "Speichern": the flat rates into the unbilled services; the report is shown. Only the
    // days changed are written. When a row's "Arzt" was changed, the days of it left alone
    // that are stored with the other mark are named first: "Nur geänderte Tage speichern" (the
    // default) keeps them, "Auch diese Tage ändern" prices them again, "Abbrechen" saves
    // nothing. While the ticks come from a presence list, every flat rate the save would
    // replace, add or delete against what is stored now (with the list's "Arzt" also on the
    // days it leaves alone) is named instead, and changed only on "Ändern und speichern".
    DayClinic::SaveResult save();
    // "Speichern in Textdatei" / "Laden von Textdatei"; false when the file could not be
    // written or read (the user is told). A list changed on disk since this window filled the
    // period, read or wrote it is not written over: the user may read it instead («Neu laden»,
    // after the question about the ticks not saved). A list this window never read is replaced
    // only on "Ersetzen".
    bool saveToFile();
    bool loadFromFile();

private:
    void addHeaderRow();
    // Reads the presence list into the grid, without asking about ticks not saved.
    bool readPresenceFile();
    void addRow(const QStringList &values);
    // Shows the billed days of the row's case as billed: their marks as billed, coloured.
    void showBilled(int row);
    // Shows a day billed as stored at a save as billed, in the rows and in the grid.
    void markBilled(QList<DayClinic::GridRow> *rows, const DayClinic::SaveResult::BilledDay &day);
    // A click on a billed day's cell is taken back.
    void keepBilled(int row, int dc);

    DayClinic::Period m_period;
    // The rows as last filled or saved, with the deletions stamp of the filling: saving writes
    // only the days changed since, into cases not deleted since.
    DayClinic::Loaded m_loaded;
    // The cases with billed days as last filled, by patient | case number.
    QHash<QString, DayClinic::GridRow> m_billed;
    bool m_restoring = false;
    bool m_workDropped = false;
    // The grid's ticks were read from the presence list since the last filling or saving.
    bool m_ticksFromFile = false;
    // The presence list as it was when this window last filled the period, read or wrote it
    // (not valid when there was none).
    FileIdentity m_fileStamp;
    // This window read or wrote the presence list since it last filled the period.
    bool m_fileRead = false;
    PListEdit *m_list = nullptr;
};
