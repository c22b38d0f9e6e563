// mainWindow: the one main window of the practice program, and the process-wide pointer to it.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class PWorkspace;
class MainMenus;
class ManualWindow;
class WorkspaceManager;
class QMenu;
class QCloseEvent;
class QMouseEvent;
class QResizeEvent;
class QLabel;
class QMovie;
class QWidget;
class QPoint;
class PatientsController;
class MasterDataController;
class TherapistRoleActions;
class MasterFileActions;
class AddressWindows;
class PatientFileActions;
class MediDataSending;
class ListDownloadHost;
class UpdateWindows;
class BackupActions;
class PFtp;
class PProgressBars;
class QTextEdit;
class PDataList;
class QLineEdit;

// The frame through which every module of vesk is reached. The constructor reads the settings
// files of the program folder into the process-wide values (see mainsettings.h), builds status
// line, menus, tool bars and workspace, sizes and shows the window, asks for a missing database
// file and arms the start-up timers. Menu slots hand over to the module that owns the action;
// slots of modules not built yet are not declared, so their menu entries stay disabled.
// Owns its widgets; lives until the application quits (quitMain()).
class mainWindow : public QMainWindow
{
    Q_OBJECT
public:
    mainWindow();
    ~mainWindow() override;

    PWorkspace *workspace() const { return m_workspace; }

    // Busy note in the status line: a non-empty text is shown bold in #CC5555 with the animation
    // running (animate) or paused on its first frame; an empty text hides the note.
    void showBusyMessage(const QString &text, bool animate);
    // "Bereit" in the status line, the busy note hidden, the topmost override cursor removed.
    void clearBusyMessage();
    // The size of a GIF file's logical screen, the size of its movie's frames; invalid for a
    // file that cannot be read or is no GIF.
    static QSize gifScreenSize(const QString &file);

    // Whether invoices print the practice logo ([Rechnung] Logo).
    bool logoOn() const { return m_logoOn; }
    void setLogoOn(bool on) { m_logoOn = on; }

    // True when the user declined to create the missing database file at construction; the
    // tool-bar settings, the automatic backup and the server messages were skipped then.
    bool databaseDeclined() const { return m_databaseDeclined; }
    // Set by doNotQuit(); read and cleared by childsClose() and quitMain().
    bool quitVetoed() const { return m_quitVeto; }

public slots:
    // Ends helper programs, removes temporary files, asks "Wollen Sie das Programm verlassen?"
    // and, on "Ja", closes all child windows and quits unless one of them refused.
    void quitMain();
    // Settles the unsaved work of every window and closes the workspace for quitting or the
    // program update; false when a window stays open (nothing further may happen then).
    bool closeForQuit();
    // "Beenden" of the program update: quits once every window is settled.
    void quitAfterUpdate();
    // Starts the medical-history program veskplus/vesk_kg on the practice database, unwaited.
    void kgVerlauf();

    // ---- menus, workspace and help -------------------------------------------------------------
    // Defined in mainwindow_menus.cpp, mainwindow_workspace.cpp and mainwindow_help.cpp.
public:
    // What MenuBuilder made for this window (kept menus, marked entries, tool bars, the
    // status-line menu box); null before the constructor built the menus.
    MainMenus *menus() const { return m_menus; }
    // [Symbolleiste] of vesk.ini: show or hide / store the five tool bars.
    void readToolbarSettings();
    void saveToolbarSettings();
    // The arrangements and close-all on the workspace; made at first use.
    WorkspaceManager *workspaceManager();

signals:
    // A mouse press on the main window, its close request, or listWindowsInMenu().
    void mouseClick();

public slots:
    void childsCascade();
    void childsTile();
    void childsMinimize();
    void childsSetV();
    void childsSetH();
    void childsActiveSetV();
    void childsActiveSetH();
    void childCenter();
    void childExtendInV();
    void childExtendInPlace();
    void childsClose();
    void doNotQuit();
    void listWindowsInMenu();
    void zoomIn();
    void zoomOut();
    void updateGarantList();
    void updateTherapeutList();
    void updateTarifeList();
    void startFuncWorkspaceButtons(int button);
    void financePlanImport();
    // Bookkeeping (mainwindow_finance.cpp): the PostFinance window, each slot only with
    // VESK_FINANCE.
    void financePostDataImport();
    void financePostXmlImport();
    void financePostHtmImport();
    void financePostHtmShow();
    void financePostShowKonaus();
    void financePostShowAvis();
    void financePostShowPdfAvis();
    void financePostXmlShowTree();
    void financePostXmlShowText();
    void financeFilesRename();
    // The catalogue browser "Metatarif erstellen" (mainwindow_catalogue.cpp).
    void metatarifeList();
    // The service window of a patient case (mainwindow_services.cpp).
    void LEnew();
    void LEnew(bool changeMode);
    void LElist();
    void LElist(bool changeMode);
    void LElist(bool changeMode, QString invoiceNr);
    // Open services to and from a services file (mainwindow_serviceexchange.cpp).
    void exportLEtoFile();
    void exportLEtoFile(QString patientNr, QString caseNr);
    void addLEfromFile();
    void addLEfromFile(QString patientNr, QString caseNr);
    // Invoice printing (mainwindow_printing.cpp): the search-and-print window (opened anew, shown,
    // forgotten), the reminder on paper of an invoice of the payments list (its "Re-Nr", "Mahn."
    // (empty counts as 1), "Einbezahlt" and "E Datum"), series by number printed or saved as files.
    void billSearchPrint();
    void billPrintShow();
    void setBillNull();
    void ZEbillRemind(const QString &number, const QString &level);
    void printBillsNr();
    void exportBillsNr();
    // The payment-slip layout window, a new one per call (mainwindow_printing.cpp).
    void optionPayment();
    // Tariff settings windows: the tax-point values (mainwindow_tariffs.cpp).
    void option_TPWerte();
    // Undoing the last invoices and deleting the last invoice (mainwindow_billing.cpp).
    void regenerateBills();
    void deleteBillDef();
    // The invoice generator "Noch nicht verrechnete Leistungen" (mainwindow_generator.cpp).
    void generateBills();

    void info();
    void tarmedHelp();
    void printTarmedHelp();
    void veskStartHelp();
    void printStartHelp();
    void veskHelp();
    void setSrcHelp(const QString &link);
    void printHelp();
    void zoomInHelp();
    void zoomOutHelp();
    void zoomStdHelp();
    void pageBackward();
    void pageForward();
    void openVESK0000();
    void browseVESK();
    void browseTarmedOnline();
    void releaseNotes();
    // Patients and cases: forms, lists, case menu, card intake, list exports (mainwindow_patients.cpp).
    void kundeNew();
    void kundeNewQuick();
    bool kundeExist();
    void kundeOpen();
    void kundeOpen(int row);
    void kundeOpen(int row, int col, int button, const QPoint &pos);
    void kundeOpenQuick();
    void kundeOpenQuick(int row);
    void kundeOpenQuick(int row, int col, int button, const QPoint &pos);
    void LE();
    void kundePopup(int row, int col, const QPoint &pos);
    void kundeTelLocal();
    void kundeOrtTelLocal();
    void kundeReEnter();
    void kundeOut();
    void kundeColsAdjust();
    void kundeDelete();
    void kundenListShow(const QString &mode, const QString &phone);
    void kundenListAllShow();
    void kundenListTreatShow();
    void kundenListOutShow();
    void kundenListTelShow();
    void kundeNewCard();
    void setExportList(QWidget *window);
    void exportListPopup(int row, int col, const QPoint &pos);
    void exportListColHide();
    void exportListEmptyColsHide();
    void exportListColsShow();
    void exportListRowHide();
    void exportListRowsShow();
    void exportListColAdjust();
    void exportListAllColsAdjust();
    void exportListColSortText();
    void exportListColSortNumber();
    void exportListColSortDate();
    void exportListColSortBirthday();
    void exportListToEditor();
    void exportListToHtml();
    void exportListToFile();
    void exportListPrint();
    // Many-patient TARMED entry, address and birthday lists, vCards, patient files (mainwindow_manyentry.cpp).
    void addTarmedforMany();
    void kundenAdresses();
    void exportListShowTherapyAdresses();
    void exportListShowAllAdresses();
    void exportListShowLeaveAdresses();
    void exportListShowReferrer();
    void kundenBirthdays();
    void copyReferrerToClipboard();
    void exportListToVCARD();
    void exportListRowToVCARD();
    void exportListRowToWebLocal();
    void exportListRowToTelSearch();
    void kundenExport();
    void kundenAddImport();
    void kundenImportExpert();
    void garantenImportExpert();
    void saveRowsforDialog();
    void kundenImportTabFile();
public:
    // The patient area's state and windows; made at first use.
    PatientsController *patients();
    AddressWindows *addressWindows();
    PatientFileActions *patientFiles();

    // ---- XML invoices to send and their responses (mainwindow_xml.cpp) -------------------------
signals:
    // Emitted after XML invoice files were created or reported as sent; the open windows of XML
    // invoices reload.
    void xmlFileSend();

public slots:
    void showFilesForTransferMediData();
    void medidataResponseList();

    // ---- Sending through MediData, sent list, client logs, vesk_transfer, TrustX (mainwindow_sending.cpp)
public slots:
    void transferMediData();
    void transferMediData(QStringList files);
    void medidataGetInvoiceSentList();
    void showFilesForTransferMediData440();
    void createXMLforTransferMediData440();
    void showFilesForTransferMediData440(QString mode);
    void showTransferProtocols(QString path);
    void mediDataInfoLog();
    void mediDataWarningLog();
    void mediDataErrorLog();
    void mediDataDebugLog();
    void mediDataSummaryLog();
    void mediDataVeskTransferLog();
    void showFilesForTransferTrustCenter();
    void transferTrustCenter();
public:
    // The client runs and their windows; made at first use.
    MediDataSending *mediDataSending();
private:
    MediDataSending *m_medidataClient = nullptr;
public:

    // ---- XML 4.0 batch: the creation dialog and its Stop (mainwindow_xmlbatch.cpp) -------------
public slots:
    void createXMLforTransferMediData();
    void createXMLforTransferTrustCenter();
    void createXMLforTransfer(const QString &destination);
    void transferCancel();
private:
    bool xmlCancel = false;
public:
    // ---- tools on stored invoices (mainwindow_xmltools.cpp) ------------------------------------
public slots:
    void validateBillBasicData();
    void changeBillBasicDataGarant();
    void changeBillBasicDataTherapeut();
    void changeBillBasicDataKunde();
    void changeBillOld();
    void billNumbersPerYearLE();
    void showCreateXMLProtocols();
public:
    // ---- busy note of the service window's add-position dialogs (mainwindow_addpos.cpp) ----
public slots:
    void showServiceBusy(const QString &text, bool animate);
    void clearServiceBusy();

    // ---- payments received and reminders (mainwindow_payments.cpp) ----------------------------
public slots:
    // The window "Zahlungseingänge / Mahnungen", built anew and filled with the open invoices.
    void ZElist();
    // "Alle Rech. auf 'Verschickt' setzen".
    void allBillsSended();
    // The reminder texts of the levels 1 to 3 ("Mahnungstexte").
    void optionRemind(int level);
    void optionRemind_1();
    void optionRemind_2();
    void optionRemind_3();
    // Series of stored invoices by period and not yet sent, printed or saved as files.
    void printBillsDate();
    void exportBillsDate();
    void printBillsNotSended();
    void exportBillsNotSended();
    // The date and number of new invoices and the start date of the tariff lists, each with its
    // pair of check marks in the menu.
    void setBillDate();
    void setBillDateAuto();
    void setBillNumber();
    void setBillNumberAuto();
    void setTariffsToToday();
    void setTariffsToOwnDate();
    // "Kopieren aus Rechnung": the services of a stored invoice to the clipboard.
    void copyLEfromBill();
    // "Alte Rechnung neu erstellen": the choice of the patient whose invoice shall be changed.
    void recreateBill();
    // "Kontodaten": the bank and payment-slip data of "pkonto".
    void optionKonto();
    // Day-clinic services: a new grid for a chosen period (the flag has no effect), and the
    // saving, file saving and file loading of the grid opened last.
    void TK_LEnew();
    void TK_LEnew(bool changeMode);
    void TK_LEsave();
    void TK_LEsaveToFile();
    void TK_LEloadFromFile();

    // ---- list downloads from the update server: the tax-point list (mainwindow_tpwupdate.cpp) ----
signals:
    // A list download has put the new list in place, or has ended without it.
    void downloadOk();
    void downloadFailed();
public slots:
    void setDownloadWindow(QWidget *window, QTextEdit *log, PProgressBars *bars);
    void connectedToServer(QTextEdit *log, PFtp *ftp, PProgressBars *bars);
    void unconnectedToServer(QTextEdit *log);
    void notLoggedToServer(QTextEdit *log);
    void listUpdateCancel();
private:
    ListDownloadHost *listDownloads();
    ListDownloadHost *m_listDownloads = nullptr;
public:
    // ---- online updates: tariff and list downloads, own medicaments, the medicament list, server
    //      messages and the program update (mainwindow_update.cpp) ----
public slots:
    void tariffsUpdate();
    void labListUpdate();
    void physioListUpdate();
    void migelUpdate();
    void mediOwnImport();
    void mediOwnDelete();
    void mediListUpdate();
    void createMediTablefromXml();
    void showServerMessages();
    void showServerInfoMessages();
    void showServerInfoUserMessages();
    void showServerMediDataMessages();
    void showServerMessagesImmediate();
    void veskUpdateProof();

private:
    UpdateWindows *updateWindows();
    UpdateWindows *m_updateWindows = nullptr;

public:
    // ---- own tariffs and new metatariffs (mainwindow_owntariffs.cpp) ----
public slots:
    void metatarifNew();
    void tarifeListShow();
    void tarifNew();
    void tarifOpen(int row);
    void tarifOpen(int row, int col, int button, const QPoint &pos);
private:
    QPointer<QWidget> m_tarifeList; // the own-tariffs list built last
public:
    // ---- encryption menu, backups, backup log and restore (mainwindow_backup.cpp) ----
public slots:
    void encryptFile();
    void decryptFile();
    void encryptDir();
    void decryptDir();
    void setBackupOptions();
    void backupDatOpt();
    void backup0000();
    void backupOwn();
    void setBackupAuto();
    void backupAuto();
    void backupExec();
    void backupShowLog();
    void deleteProtocol();
    void restore();
    void backupVESK0000();
    // ---- settings menu: connection, password, SQL console, evaluations, options
    // (mainwindow_settings.cpp)
public slots:
    void optionConnectDB();
    void optionAlterPassword();
    void sqlToList();
    void sqlHelp();
    void setColSearch(int column);
    void optionMWSt();
    void option_validator();
    void optionBillPreviewSign();
    void optionBillCopySign();
    void optionNachforderungTL();
    void optionBillAdress();
    void optionBillPostfach();
    void optionBillTitle();
    void optionBillESR();
    void loadIconForBill();
    void setOffIconForBill();
    void optionBillKalendarium();
    void optionBillPaytime();
    void optionStdDiagnose();
    void optionBillPrint();
    void switchDavUzodoFAKTOR();
    void switchMediEAN();
    void switchLaborSuffix();
    void switchRFEcode();
    void switchReporting();
    void analyseTarifs();
    void diagnosenToList();
    void diagnosesStatistics(const QString &year, const QString &separators);
    void alarmBirthdays();
    void optionsServerMessages();
    void optionMenusLanguage();
    void optionPDFviewer();
    void optionPathWordExcel();
    void optionESRfiles();
    void optionFont();
    void optionFontStd();
    void optionBirthdays();
    void calendarShow();
    void setAtomTime();
    void optionListColors();
    void optionInputColors();
    void setRFEcodelist();
    void setReportingList();
    void optionDataKunde();

public:
    // The caption: version, database and the current service provider; also at construction.
    void rebuildCaption();

private:
    QStringList m_queryHistory; // the SQL console's statements, oldest first; read at first use
    QPointer<PDataList> m_sqlList;
    QPointer<QLineEdit> m_sqlSearch;

public:
    // Marks the switch's sub-menu entry and names its switching entry after the new state.
    void showBillingSwitch(int submenuMark, int switchMark, bool on);

public:
    // ---- end of settings menu ----

    // ---- master data: insurers, therapists, roles, files (mainwindow_masterdata.cpp) ----
public slots:
    void garantListShow();
    void loadGarantListTyp(const QString &text);
    void garantNew();
    void garantOpen(int row);
    void garantOpen(int row, int col, int button, const QPoint &pos);
    void garantPopup(int row, int col, const QPoint &pos);
    void garantColsAdjust();
    void garantDelete();
    bool garantExist();
    void therapeutListShow();
    void therapeutNew();
    void therapeutOpen(int row);
    void therapeutOpen(int row, int col, int button, const QPoint &pos);
    void therapeutPopup(int row, int col, const QPoint &pos);
    void therapeutColsAdjust();
    void therapeutDelete();
    bool therapeutExist();
    void medidataGarantList();
    QString chooseTherapeut(QString role);
    void chooseTherapeutForAll();
    void chooseTherapeutRechnung();
    void chooseTherapeutLeistung();
    void chooseTherapeutLeistung(QString nr);
    void chooseTherapeutKopie();
    void chooseTherapeutLeistungKopie();
    void chooseTherapeutEZ();
    void tarifeExport();
    void tarifeImport();
    void tarifeAddImport();
    void metatarifeExport();
    void metatarifeImport();
    void metatarifeAddImport();
    void garantenExport();
    void garantenImport();
    void garantenActualizeImport();
    void garantenAddImport();
    void therapeutenExport();
    void therapeutenImport();
    void tarifPopup(int row, int col, const QPoint &pos);
    void tarifeListColsAdjust();
    void tarifDelete();
    void metatarifeActualize();

public:
    // The master-data windows; made at first use.
    MasterDataController *masterData();
    TherapistRoleActions *therapistRoles();
    MasterFileActions *masterFiles();

private:
    QString m_tarifNrSelected; // the own-tariff position of the last context menu
    QStringList m_tarifRowSelected; // that position's row as the list shows it, every column
public:
    // The backup actions behind these slots; made at first use.
    BackupActions *backupActions();

private:
    BackupActions *m_backupActions = nullptr;

    // ---- tariff database tools of the developer menu (mainwindow_tariffbuild.cpp) -------------
public slots:
    void add_medidata_to_zahler_2_vesk();
    void create_tarmed_DB();
    void create_tarmed_DB_files();
    void create_Unicode_files();
    void create_plz();
    void create_update_tariffs();
    void create_medidata_superliste();
    void create_medidata_liste();
    void create_allCodes();
    void create_medi();
    void create_medi_fillSMNR();
    void create_medi_setDateToMax();
    void create_medi_sort();
    void create_medi_old();
    void export_homeopathie();
    void import_homeopathie();
    void create_index_tariffs();
    void test2();
    void test3();
    void create_migel();
    void create_labor();
    void create_physio();
    void create_labor_tpwerte();
    void create_physio_tpwerte();
    void create_tpwerte();
    void test();
    void createTarmedLists();
    void cancelCreatingTarmedLists();
    void create_tarcode_kptarmed();
    void test7();
    void create_tarmed_files();
    void create_tarmed();
    void test4();
    void test5();

public:
protected:
    // Emit mouseClick(); the close request also goes to quitMain() and is never accepted here.
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The status-line menu box follows the width.
    void resizeEvent(QResizeEvent *event) override;

private:
    MainMenus *m_menus = nullptr;
    WorkspaceManager *m_workspaceManager = nullptr;
    ManualWindow *m_manual = nullptr; // the manual window opened last; null once it is gone
public:
    // ---- end of menus, workspace and help ------------------------------------------------------

private:
    void buildStatusLine();
    // The movie of the busy box on its label, at its first frame (once).
    void showAnimation();
    void placeOnScreen();
    bool askForMissingDatabase();
    // Titles of the open windows that show or edit records of the database in use.
    QStringList openRecordWindows() const;
    void armServerMessages();
    // Calls a slot of a later module when this window has it (queued after ms when ms >= 0).
    bool invokeIfPresent(const char *slotName, int ms = -1);

    PWorkspace *m_workspace = nullptr;

    QWidget *m_busyBox = nullptr;
    QLabel *m_animationLabel = nullptr;
    QLabel *m_busyLabel = nullptr;
    QMovie *m_animation = nullptr;
    // Whether the label shows the movie yet (see buildStatusLine).
    bool m_animationShown = false;

    bool m_logoOn = true;
    bool m_databaseDeclined = false;

    bool m_quitVeto = false;
    bool m_windowListMark = false;
    bool m_arrangeHorizontal = false;
    QString m_serverMessageNote;

    bool m_tariffToolsCancel = false;
    bool m_backupBusy = false;
    bool m_invoiceBatchBusy = false;
    bool m_mediDataSending = true;
};

// The main window once its constructor has started; null before and after it lives.
extern mainWindow *mainWindowInstance;
