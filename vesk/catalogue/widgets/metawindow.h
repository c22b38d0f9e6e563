// METAwindow: the tariff catalogue browser "Metatarif erstellen" and base of the service window.
#pragma once

#include "unsavedwork.h"

#include <QPointer>
#include <QSplitter>
#include <QStringList>

class PButton;
class PDataList;
class PDataTree;
class PSQLiteDatabase;
class PTabWidget;
class QComboBox;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QTextEdit;
class QTreeWidgetItem;
class progressBar;

// One workspace window with the catalogues the practice bills from as tabs ("Metatarife",
// "Eigene Tarife", "Tarmed SpezL", "Tarmed GrL", "Medikamente", "MiGeL", "Labor", "Physio")
// and, beside them, the positions of one metatariff with their totals. Each catalogue is loaded
// when its tab is first shown; the TARMED language, date and chapter choice is program-wide and
// stored in vesk.ini. The service window derives from it and builds its own widgets into the same
// members (the base constructor builds nothing). The standalone window is also the editor of the
// metatariffs (metawindow_editor.cpp): every change is written to the practice database at once.
// Positions whose save was refused or failed stay in the window as typed; they are its unsaved
// work, asked about ("Ja" / "Nein" / "Abbrechen") when the window closes, the program quits or
// another metatariff is chosen. The service window answers the same questions for its own work.
class METAwindow : public QSplitter, public UnsavedWork
{
    Q_OBJECT
public:
    // The standalone window; metaNr names the metatariff being edited (may be empty).
    METAwindow(QWidget *parent, const QString &metaNr, const char *name);
    ~METAwindow() override;

    // The close protocol of the standalone window: the positions shown differ from those stored
    // by the window's last load or save. "Ja" saves them into the metatariff they were loaded
    // from; "Nein" shows the stored positions again.
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override;
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    int askUnsavedWork() override;

    // How the window reaches the main window's busy note (text, animate; an empty text clears it)
    // and status line; the main window installs them, without them the notes are left out.
    static void setBusyHooks(void (*showBusy)(const QString &, bool), void (*status)(const QString &));

    // For the main window's list action and the tests.
    PDataList *metaTitelListWidget() const { return metaTitelList; }
    PDataList *metaListWidget() const { return metaList; }
    PTabWidget *tabs() const { return tabWidget; }
    QString totalText() const;
    QString listTitleText() const;
    PDataTree *tree(const QString &tabLabel) const;
    QComboBox *combo(int which) const; // 0 language, 1 date, 2 list, 3 month, 4 chapter
    PDataList *tarifeListWidget() const { return tarifeList; }

    // The patient case the window records services for: none in the catalogue browser, the
    // window's own case in the service window. The lists that depend on a case (the medicaments
    // billed to the patient, the TARMED chapters of the case's law) take it from here, never
    // from the case chosen last anywhere in the program.
    virtual QString hostPatientNr() const { return QString(); }
    virtual QString hostCaseNr() const { return QString(); }

protected:
    // The base for the service window: the splitter only, no member set.
    METAwindow(QWidget *parent, const char *name);

public slots:
    void openAll();
    void openAllChildren();
    void closeAll();
    void closeAllChildren();
    void listviewColsAdjust();
    void listviewPopup(QTreeWidgetItem *item, const QPoint &pos, int column);
    void clearTotal();
    void calculateTotal();
    void calculateTotal(QString, QString *, QString *);
    void calculateZuschlaege();
    void fillPosition(int row, QStringList position);
    void validatorVesk();

    void loadData(QWidget *page);
    void loadTarLanguageList();
    void loadTarDatumList(const QString &language);
    void loadTarList(const QString &date);
    void loadTarIntoWindow(const QString &entry);
    void loadLaborPhysioMigel(const QString &ignored);
    void loadCBmediDatum();
    void loadCBmediTitel();
    void loadMediIntoWindow(const QString &ignored);
    void resetMediMessage();
    void resetLaborMessage();

    // The metatariff editor (metawindow_editor.cpp).
    // Shows the positions of the metatariff in row, as stored (what the window shows is dropped).
    void metaTitelshowItems(int row, int col);
    // The user chose the metatariff in row: positions not stored are asked about first, and
    // "Abbrechen" keeps the metatariff shown with them.
    void metaTitelChosen(int row, int col);
    void metaTitelNew();
    void metaTitelOpen(int row);
    void metaTitelOpen();
    bool metaTitelSave(QString nr, QString name);
    void metaTitelDelete();
    void metaTitelColsAdjust();
    void metaTitelPopup(int row, int col, const QPoint &pos);
    void moveTarif();
    void moveMedi(QTreeWidgetItem *item, QString text = QString());
    void moveLabor(QTreeWidgetItem *item, QString text = QString());
    void movePhysio(QTreeWidgetItem *item, QString text = QString());
    void moveMaterial(QTreeWidgetItem *item, QString text = QString());
    void moveTarmed(QTreeWidgetItem *item, QString text = QString());
    void METAopen(int row);
    void METAopen();
    void METAdelete();
    bool METAsave();
    void METAcolsAdjust();
    void METApopup(int row, int col, const QPoint &pos);
    void tarifePopup(int row, int col, const QPoint &pos);
    void tarifeColsAdjust();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Closing asks about positions not stored; "Abbrechen" or a save refused again keeps the
    // window open with them.
    void closeEvent(QCloseEvent *event) override;

protected:
    PDataList *tarifeList = nullptr;
    PDataList *metaTitelList = nullptr;
    PDataTree *mediTree = nullptr;
    PDataTree *tarmedSpezTree = nullptr;
    PDataTree *tarmedGrTree = nullptr;
    PDataTree *migelTree = nullptr;
    PDataTree *laborTree = nullptr;
    PDataTree *physioTree = nullptr;
    PDataList *metaList = nullptr;
    QComboBox *cbTarLanguage = nullptr;
    QComboBox *cbTarDatum = nullptr;
    QComboBox *cbTarList = nullptr;
    QComboBox *cbMediDatum = nullptr;
    QComboBox *cbMediTitel = nullptr;
    PTabWidget *tabWidget = nullptr;
    QLabel *positionsLabel = nullptr;
    QLabel *listTitleLabel = nullptr;
    QList<QWidget *> searchBoxes;
    PButton *pdfButton = nullptr;
    QWidget *positionsTitleBox = nullptr;
    QWidget *totalBox = nullptr;
    QTextEdit *totalEdit = nullptr;
    QTreeWidgetItem *popupItem = nullptr; // not owned; checked against its tree before use
    QPointer<PDataTree> popupTree;
    int popupColumn = 0;
    progressBar *progressBar_ = nullptr;
    QWidget *leftPane = nullptr;
    QWidget *mediPage = nullptr;
    QWidget *mediSearchRow = nullptr;
    QWidget *laborPage = nullptr;
    QWidget *laborSearchRow = nullptr;
    QWidget *physioPage = nullptr;
    QWidget *physioSearchRow = nullptr;

    // Building blocks the service window builds its own catalogue tabs with.
    QWidget *addPage(const QString &label, int searchRow);
    QHBoxLayout *searchRow(int index) const;
    PDataTree *makeTree(QWidget *page, const char *name);
    // The totals row in parent's layout: totalBox with the read-only totalEdit; its layout takes
    // what stands beside the totals.
    QHBoxLayout *addTotalRow(QWidget *parent);
    bool connectIfPresent(QObject *sender, const char *signal, const char *slot);
    // The hidden PDF button and the catalogue choices of a button row; the choices are filled
    // when the TARMED list folder exists, otherwise a notice with noticeTitle says so.
    void addCatalogueChoices(QWidget *row, QBoxLayout *buttons, const QString &pdfWidthText,
                             const QString &noticeTitle);

private:
    // The parts of the constructor, in the order it builds them.
    void buildLeftPane();
    void buildMetaTitlePage();
    void loadMetaTitles(PSQLiteDatabase &db);
    void buildOwnTariffPage(PSQLiteDatabase &db);
    void buildTarmedPages();
    void buildMedicamentPage();
    void buildMigelPage();
    void buildLaborAndPhysioPages();
    void buildPositionsPane(const QString &metaNr);

    void setTarmedHeading();
    void printWith(QObject *list);
    QString currentTabLabel() const;
    QString languageInitial() const;
    void loadTarmedTree(PDataTree *tree, const QString &file, QString *search, bool chapterTest);
    void loadMedicamentTree();
    void loadFlatTree(PDataTree *tree, const QString &sql, int columns, bool withProgress,
                      const QString &busy, const QString &progressCaption);
    void showBusy(const QString &text, bool animate);
    void showStatus(const QString &text);
    QTreeWidgetItem *livePopupItem() const;
    // The editor's common end of adding a row: totals, widths, save, selection.
    void finishAddedRow(bool totalAfterSave);
    // The add dialog of a catalogue entry: the line "Anzahl" (two decimals when decimalCount, else
    // a whole number) and the entry's details below it when given. Asked again, with a hint in the
    // status line, until the count is not empty and not 0. False when the user cancels.
    bool askAddCount(const QString &title, int width, bool decimalCount, const QString &details, QString *count);
    // An entry already in the list: the notice with text and the row found marked.
    void showAlreadyListed(int row, const QString &text);
    // Appends a catalogue row and ends the adding.
    void addCatalogueRow(const QStringList &row);
    QString openBundleNumber() const;
    void setBundleHeading(const QString &number);
    // Reads again what is stored of the bundle as the positions the window loaded.
    void rememberStoredPositions(PSQLiteDatabase &db, const QString &number);
    // Saves the shown positions as those of the metatariff number, over the positions the window
    // loaded when it is that one; true when they are stored, otherwise the message says why.
    bool storePositions(const QString &number);
    // The shown positions, as a save writes them.
    QList<QStringList> shownPositions() const;
    // The row of the metatariff list that holds the loaded metatariff, or -1.
    int loadedBundleRow() const;
    // Chooses the row of the bundle whose positions are shown, without loading anything.
    void keepUnsavedBundleChosen();
    // The refusal of a rename or delete of a bundle no longer stored as listed, by its number and
    // name; the listed row then shows what is stored (or goes when the bundle is gone).
    void showTitleChangedMeanwhile(int row, const QString &number, const QString &listedName,
                                   const QString &storedName, const QString &what);
    // Says why a save or delete over the loaded positions wrote nothing (what: what was not done).
    void showRefusal(const QString &number, bool changedMeanwhile, bool bundleGone, const QString &what,
                     const QString &failed);

    // The bundle whose positions the list shows and its positions as stored when they were
    // loaded or last saved: a save goes over them only while they are still stored so.
    QString m_loadedBundle;
    QList<QStringList> m_loadedPositions;
    bool m_positionsLoaded = false;
    // The shown positions as they were when the window last loaded or stored them.
    QList<QStringList> m_shownStored;
    // Counts the loads of positions, so that a step knows whether a question reloaded them.
    int m_loads = 0;
};
