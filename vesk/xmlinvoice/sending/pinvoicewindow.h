// PInvoice_Window: the XML invoice files waiting to be sent (left) and those sent (right), with
// sending, creating, schema ticks, reminders, removal, archive and the folders of MediData or
// the trust centre.
#pragma once

#include "pworkbox.h"

#include <QPointer>
#include <QStringList>

class PDataTree;
class QSplitter;
class QTreeWidgetItem;
class PButton;

class PInvoice_Window : public PWorkBox
{
    Q_OBJECT
public:
    // Empty folders mean the MediData defaults below the program folder.
    PInvoice_Window(QWidget *parent, bool trustCenterMode, const QString &createdFolder,
                    const QString &transmittedFolder);

    bool isTrustCenterMode() const { return m_trustCenterMode; }
    QString createdFolder() const { return m_createdFolder; }
    QString transmittedFolder() const { return m_transmittedFolder; }
    PDataTree *createdList() const { return m_createdList; }
    PDataTree *sentList() const { return m_sentList; }
    QList<PButton *> firstRowButtons() const { return m_firstRow; }
    QList<PButton *> trustXButtons() const { return m_trustXRow; }
    bool refreshOnActivate() const { return m_refreshOnActivate; }

    void loadFolder(const QString &folder);
    void fillList(PDataTree *list, const QStringList &paths);
    // The bytes the files of one list may hold together before the rest are listed unread
    // (32 MB).
    static void setListByteLimit(qint64 bytes);
    // Drops the rows whose file is gone and reloads the list when files came; false when the
    // window was closed while events were handled on the way.
    bool refreshList(bool left);
    void showSchemaState(PDataTree *list, const QString &folder);
    void showTrustXFolder(const QString &subFolder);
    void createReminderXml(const QString &level, bool fromSentList);
    // The context menu that listviewPopup / listviewSentPopup would pop up, built but not shown.
    QMenu *buildPopup(bool sentList, QTreeWidgetItem *row, int column);

    // Rows: an invoice row holds "Rechnung Nr" in column 0 and has a child; its file is the
    // list's folder + "/" + the base name after ", Name: " in the first child's column 1.
    static bool isInvoiceRow(const QTreeWidgetItem *row);
    static QString baseNameOfRow(const QTreeWidgetItem *row);
    // Where a sent file goes: its folder "transmitted" becomes "archive" beside it; "" when the
    // file does not lie in a folder named "transmitted" (no archive of its own).
    static QString archivePathFor(const QString &sentFile);
    // The web address named in the TrustX message.
    static QString trustXDownloadAddress();

signals:
    void signalTransfer();
    void signalSelectedTransfer(const QStringList &files);
    void signalCreateXML();

public slots:
    void fillData();
    void fillDataAfterProof();
    void listviewPopup(QTreeWidgetItem *row, const QPoint &pos, int column);
    void listviewSentPopup(QTreeWidgetItem *row, const QPoint &pos, int column);
    void openAll();
    void closeAll();
    void openAllChildren();
    void closeAllChildren();
    void listviewColsAdjust();
    void openAllSent();
    void openAllChildrenSent();
    void closeAllSent();
    void closeAllChildrenSent();
    void listviewColsAdjustSent();
    void validateCreatedXML();
    void validateSentXML();
    void createReminder1XMLfile();
    void createReminder2XMLfile();
    void createReminder3XMLfile();
    void createReminderTestXMLfile();
    void createReminder1transXMLfile();
    void createReminder2transXMLfile();
    void createReminder3transXMLfile();
    void createReminderTestTransXMLfile();
    void deleteXMLfile();
    void putXMLfileToArchive();
    void getXMLfileFromArchive();
    void showDocTrustX();
    void showDocXMLinvoice();
    void showDirectory();
    void showDirectorySent();
    void showDirectoryArchive();
    void showDirectoryInputTrustX();
    void showDirectoryValidTrustX();
    void showDirectoryOutputTrustX();
    void showDirectoryArchiveTrustX();
    void showDirectoryErrorTrustX();
    void showDirectoryLogTrustX();
    void sendSignalTransferList();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static qint64 s_listByteLimit;
    PDataTree *listOf(bool sent) const { return sent ? m_sentList : m_createdList; }
    QString folderOf(bool sent) const { return sent ? m_transmittedFolder : m_createdFolder; }
    // Selected invoice rows of the list whose files exist, with their paths.
    QList<QPair<QTreeWidgetItem *, QString>> selectedFiles(bool sent) const;
    bool ask(const QString &caption, const QString &text);
    void adjustColumns(const QList<PDataTree *> &lists);
    void validateSelected(bool sent);
    void openFolder(const QString &folder);
    QString trustXWorkDirectory();
    void colsAdjust(QTreeWidgetItem *row, int column);

    bool m_trustCenterMode;
    QString m_createdFolder;
    QString m_transmittedFolder;
    QSplitter *m_splitter = nullptr;
    PDataTree *m_createdList = nullptr;
    PDataTree *m_sentList = nullptr;
    QPointer<QWidget> m_dummy;
    QTreeWidgetItem *m_popupRow = nullptr;
    int m_popupColumn = 0;
    QTreeWidgetItem *m_sentPopupRow = nullptr;
    int m_sentPopupColumn = 0;
    bool m_refreshOnActivate = false;
    QList<PButton *> m_firstRow;
    QList<PButton *> m_trustXRow;
};
