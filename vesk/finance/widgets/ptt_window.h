// The bookkeeping window: the statement lines of the practice's PostFinance account in one
// editable list, with the accounts assigned by the user, the list files, the filters and the
// transfer into the bookkeeping database.
#pragma once

#include "bookkeepingrow.h"
#include "pworkbox.h"
#include "unsavedwork.h"

#include <QPointer>

#include <functional>

class PButton;
class PListEdit;
class PPdfViewer;
class QPoint;
class XmlFileView;

// A workspace window; it owns its list and the row buffer of the context menu. The account
// report it opens is a window of its own that the user closes.
class PTT_Window : public PWorkBox, public UnsavedWork
{
    Q_OBJECT
public:
    PTT_Window(QWidget *parent = nullptr, const char *name = nullptr, Qt::WindowFlags flags = {});
    ~PTT_Window() override;

    PListEdit *list() const { return m_list; }
    // Every row's cell texts, hidden rows included, in list order.
    Bookkeeping::Rows listRows() const;
    // Replaces the list's rows (the import's result, a loaded list file).
    void setRows(const Bookkeeping::Rows &rows);
    // Loads a list file into the list; false (list unchanged) when it cannot be read or holds no
    // line feed.
    bool loadListFile(const QString &fileName);
    // The list file save() writes to: the one last loaded or saved, else
    // <program folder>finance/temp_kontoauszug_000.txt.
    QString listFileName() const;
    // Whether the current row has its document (advice, creditor receipt, statement receipt);
    // with show it is loaded into its viewer window. Document names come from the row's cells:
    // a name that would lead out of its folder counts as no document.
    bool loadAvis(bool show);
    bool loadKreditor(bool show);
    bool loadAbrechBeleg(bool show);
    QWidget *avisWindow() const { return m_avisWindow; }
    QWidget *kreditorWindow() const { return m_kreditorWindow; }
    QWidget *abrechWindow() const { return m_abrechWindow; }
    PButton *avisButton() const { return m_avisButton; }
    PButton *kreditorButton() const { return m_kreditorButton; }
    PButton *abrechButton() const { return m_abrechButton; }
    // The account report opened by the last "Nein, weiter ..." of extractKonten (null before).
    PListEdit *reportList() const { return m_report; }
    // Whether the user changed the list (cells, rows) since it was filled, loaded or saved.
    bool hasUnsavedChanges() const;
    // Whether the list came from an import and has no list file yet: saving asks for a name.
    bool hasNoListFile() const { return m_importedList; }

    // Asks for the name of a list file to save to, proposing one; empty: cancelled. The file
    // dialog by default; tests answer in its place.
    using FileNameAsker = std::function<QString(QWidget *parent, const QString &proposed)>;
    static void setFileNameAsker(FileNameAsker asker);

signals:
    // The user kept the window open with "Abbrechen": a running quit of the program stops.
    void closeRefused();

public slots:
    void dataImport();
    void dataImport(QString dirName);
    void dataImport(QString dirName, PListEdit *dList);
    void extractBuchungen();
    void extractKonten();
    void open();
    void saveTxt();
    bool saveTxt(QString fileName);
    void save();
    // Writes the list file. When fileName is the window's list file and another window or program
    // changed it since this window read or wrote it, the user is asked before it is overwritten
    // ("Nein" and Escape: false, the file stays). A failed write shows a message and gives false.
    bool save(QString fileName);
    void saveAs();
    void datefilter();
    // Hides the rows outside the period (yyyyMMdd bounds); false and a message when no row lies
    // within it.
    bool dateFilter(const QString &from, const QString &to);
    void search();
    // Hides the rows that hold the text nowhere (case ignored); false and a message when none does.
    bool searchText(const QString &text);
    void showAll();
    void listPopup(int row, int col, const QPoint &pos);
    void hideCurrentCol();
    void showAllCols();
    void showAllLines();
    void copyToEnd();
    void copyToNext();
    void copyRow_Selected();
    void cutRow_Selected();
    void insertRow_BeforeSelected();
    void insertEmptyRow_BeforeSelected();
    void deleteSelectedRows();
    void showAvis();
    void showKreditor();
    void showAbrechBeleg();
    void actualizeShow();

    // The close protocol (closing, "Alle schliessen", quitting): "Ja" saves into the list file
    // (an imported list asks for a name), "Nein" gives the changes up, "Abbrechen" keeps them.
    // An account still in its cell editor counts as typed.
    void commitPendingEdit() override;
    bool hasUnsavedWork() const override { return hasUnsavedChanges(); }
    bool saveUnsavedWork() override;
    void dropUnsavedWork() override { markSaved(); }
    QWidget *unsavedWorkWindow() override { return this; }
    int askUnsavedWork() override;

protected:
    // With unsaved changes: "Ja" saves (the window stays open when that fails), "Nein" drops
    // them, "Abbrechen" keeps the window open.
    void closeEvent(QCloseEvent *event) override;

private:
    // Asks about unsaved changes before they are closed or replaced; false: keep them.
    bool settleUnsaved();
    // Asks for a file name and saves there; a file other than the window's own is overwritten
    // only after a question. False when cancelled, refused or failed.
    bool saveUnderChosenName();
    void markSaved();
    void buildSearchRow(QWidget *row);
    QStringList rowTexts(int row) const;
    void refit();
    QString documentPath(const QString &folder, const QString &name) const;
    QString kreditorPath() const;
    void showViewer(QWidget *window, PPdfViewer *viewer, int width, int height);

    PListEdit *m_list = nullptr;
    QPointer<PListEdit> m_report; // deletes itself when the user closes it
    QStringList m_rowBuffer;
    bool m_rowsChanged = false; // rows inserted or removed by the user since the last save
    bool m_importedList = false; // rows of an import that were never saved to a list file
    QString m_listFile;
    // The content of m_listFile as this window last read or wrote it (a hash): a save finds out
    // whether another window or program wrote the file since.
    QByteArray m_listFileDigest;
    PButton *m_avisButton = nullptr;
    PButton *m_kreditorButton = nullptr;
    PButton *m_abrechButton = nullptr;
    // The viewer windows: top-level, hidden until a document is shown, closed with this window.
    QWidget *m_avisWindow = nullptr;
    QWidget *m_kreditorWindow = nullptr;
    QWidget *m_abrechWindow = nullptr;
    PPdfViewer *m_avisPdf = nullptr;
    XmlFileView *m_avisXml = nullptr;
    PPdfViewer *m_kreditorPdf = nullptr;
    PPdfViewer *m_abrechPdf = nullptr;
};
