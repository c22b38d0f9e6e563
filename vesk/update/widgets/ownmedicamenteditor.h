// OwnMedicamentEditor: the window "Eigene Medikamente" over the own medicaments of tariffs.db.
#pragma once

#include "ownmedicaments.h"
#include "pworkbox.h"
#include "unsavedwork.h"

class PListEdit;

// The list holds the working copy; "In Datenbank speichern" replaces the stored own medicaments
// by the list's rows in one checked transaction. The window remembers what it loaded or saved:
// when the stored medicaments changed meanwhile (another window, "Löschen (alle)", an update),
// saving asks before it replaces them, and closing with unsaved changes asks first. The backup
// files lie in medi_backup/ of the program folder. The tariff database is never created by the
// editor.
class OwnMedicamentEditor : public PWorkBox, public UnsavedWork
{
    Q_OBJECT
public:
    // The close protocol: the list differs from what was loaded or saved. Its question offers
    // "Ja, schliessen" (the changes are given up) and "Nein, zurück" (the window stays).
    bool hasUnsavedWork() const override { return !m_closeConfirmed && hasUnsavedChanges(); }
    bool saveUnsavedWork() override;
    void dropUnsavedWork() override { m_closeConfirmed = true; }
    QWidget *unsavedWorkWindow() override { return this; }
    int askUnsavedWork() override;
    explicit OwnMedicamentEditor(QWidget *parent = nullptr);

    PListEdit *list() const { return m_list; }
    // The list's rows as values (dates as yyyyMMdd).
    QList<OwnMedicament> rows() const;
    // Appends the rows of a backup file; false (nothing added, the user told why) for a file of
    // another form or one that cannot be read.
    bool addRowsFromFile(const QString &path);
    // Appends one medicament of the federal list (name, substance, pharmacode, Swissmedic number,
    // price, maker) with empty dates.
    void addFederalMedicament(const QStringList &values);
    // Writes the backup file; its path, or "" when it could not be written.
    QString writeBackup();

    // "Löschen (alle)": asks, then removes every own medicament of tariffs.db.
    static void deleteAll(QWidget *parent);

public slots:
    void saveToDatabase();
    void saveToFile();
    void loadFromFile();
    void takeFromFederalList();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void load();
    // Fills the list with the rows as stored.
    void showStored();
    void appendRow(const QStringList &values);
    // The list differs from what was loaded or last saved.
    bool hasUnsavedChanges() const;

    PListEdit *m_list = nullptr;
    QList<OwnMedicament> m_stored; // as loaded or last saved
    bool m_closeConfirmed = false;
};
