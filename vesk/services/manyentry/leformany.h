// LEforMany: the window "Leistungserfassung Tarmed-Positionen", one editable grid of the open
// cases of many patients into which the user puts date, TARMED position and count, and saves all
// rows at once as open services.
#pragma once

#include "casedeletions.h"
#include "manyentrystore.h"
#include "pworkbox.h"
#include "unsavedwork.h"

#include <QHash>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>

class PCalendarDialog;
class PListEdit;
class QMenu;
class QTextBrowser;
class QWidget;

// The grid, the info panel below it and four button rows. The logic (loading, saving, the
// overview of a case, the catalogue) lives in ManyEntry; this class copies values between the
// grid and it and shows the messages.
class LEforMany : public PWorkBox, public UnsavedWork
{
    Q_OBJECT
public:
    // The close protocol: rows typed and not stored (never saved, changed since, or refused),
    // hidden rows included: they keep their typing.
    bool hasUnsavedWork() const override;
    // Shows the hidden rows that hold unsaved typing again, then saves.
    bool saveUnsavedWork() override;
    QString unsavedWorkQuestion() const override;
    // "Nein": each row with typing shows again what it stored last (nothing when it stored
    // none), so that no later "Speichern" stores a declined row.
    void dropUnsavedWork() override;
    // A value still in a cell editor goes into its row before any question is asked.
    void commitPendingEdit() override;
    QWidget *unsavedWorkWindow() override { return this; }
    // Data columns of the grid.
    enum Column { NrCol = 0, CaseCol, NameCol, FirstNameCol, BirthCol, DateCol, PositionCol, CountCol };

    explicit LEforMany(QWidget *parent = nullptr, const char *name = nullptr, Qt::WindowFlags flags = {});
    ~LEforMany() override;

    PListEdit *grid() const { return m_grid; }
    QTextBrowser *infoPanel() const { return m_info; }
    QDate definedDate() const { return m_definedDate; }
    QMenu *setPopupMenu(bool on);
    QString captionText() const;

public slots:
    void defineDate();
    void defineDatePlus();
    void defineDateMinus();
    void setDate();
    void setDate(int row);
    void setTarmedPos();
    void setNumber();
    void showTarmedText(const QString &text, int line);
    void save();
    void clearRowFields(int row);
    void clearRowFields();
    void clearAllFields();
    void hideSelRows();
    void hideUnselRows();
    void hideEmptyRows();
    void clearAllDates();
    void clearAllTarmedPos();
    void clearAllNumbers();
    void copyToClipboard();
    void pasteFromClipboard();
    void copyToClipboard(int row);
    void pasteFromClipboard(int row);
    void reloadLast();
    void reload();
    void kundeShowDat();
    void kundeShowDatQuick();
    void updateCurrentRow();
    void updateRow(int row);
    void selectAll();
    void help();
    void showPositions(int row, int column);
    void popup(int row, int column, const QPoint &pos);

private:
    void buildWindow();
    void fillGrid(const QList<QStringList> &rows);
    bool openPractice(class PSQLiteDatabase *db, bool quiet = false);
    QString entry(int row, int column) const;
    // The one writer of the entry cells (date, position, count) besides the user's typing in a
    // cell: a new date or position starts a new entry on the row, which adds a service at the
    // next save instead of correcting the one the row stored before.
    void setEntry(int row, int column, const QString &value);
    bool rowHoldsUnsavedWork(int row) const;
    void bulkSet(int column, const QString &value);
    void clearColumns(const QList<int> &columns);
    void hideRows(int which); // 0 selected, 1 not selected, 2 empty
    bool askInput(const QString &caption, const QString &title, const QString &key, const QString &proposal,
                  bool number, bool withText, QString *text);
    bool askDate(QDate *chosen);
    // The questions before a save (ManyEntry::saveQuestions), each answered "Ja" to store; false
    // when one was answered "Nein" (the cursor then stands on the first row it named) or the
    // rows could not be read (named).
    bool confirmSave(class PSQLiteDatabase &db, const QList<ManyEntry::EntryRow> &rows);
    void setCaptionText();
    void showPatientForm(bool quick);
    QString languageLetter() const;

    PListEdit *m_grid = nullptr;
    CaseDeletions::Stamp m_loadedAt; // the stamp of case deletions when the grid was filled
    // What each grid row stored last, by the row's running key: it follows the row when the grid
    // is sorted.
    QHash<QString, ManyEntry::WrittenRow> m_writtenRows;
    // The rows (by running key) whose date or position a setter, the clipboard or clearing set
    // anew since they stored: new entries, not corrections (ManyEntry::EntryRow::newEntry).
    QSet<QString> m_newEntries;
    // "Nein" to the question: the typed rows are given up (until the grid is filled again).
    bool m_workDropped = false;
    QWidget *m_infoBox = nullptr;
    QTextBrowser *m_info = nullptr;
    PCalendarDialog *m_calendar = nullptr;
    QDate m_definedDate;
    QPointer<QMenu> m_menu;
    int m_menuRow = -1;
    int m_menuCol = -1;
};
