// TPW_Window: the dialog in which the practice keeps its tax-point values, one list per law.
#pragma once

#include "pworkbox.h"
#include "taxpointtable.h"
#include "unsavedwork.h"

#include <QDialog>
#include <QPointer>

class PListEdit;
class QComboBox;
class QPushButton;

class TPW_Window : public UnsavedWorkDialog
{
    Q_OBJECT
public:
    explicit TPW_Window(QWidget *parent = nullptr);

    QString law() const { return m_law; }
    PListEdit *table() const { return m_table; }
    QComboBox *lawChoice() const { return m_choice; }
    QPushButton *updateButton() const { return m_update; }

    // The rows the table shows now.
    QList<TaxPointRow> shownRows() const;
    // The same with the dates completed as every date cell completes them; what reads as no
    // date stays as typed.
    QList<TaxPointRow> rowsToStore() const;

    // The object that runs list downloads for this window: it has the slots
    // connectedToServer(QTextEdit*,PFtp*,PProgressBars*), unconnectedToServer(QTextEdit*),
    // notLoggedToServer(QTextEdit*), listUpdateCancel(), setDownloadWindow(QWidget*,QTextEdit*,
    // PProgressBars*) and the signals downloadOk() and downloadFailed(). Without one set, the main
    // window.
    static void setDownloadHost(QObject *host);

    // The update of the values: the law and canton chosen ("Schweiz" and the like as the dialog
    // shows them), then the query or the download with the answer shown.
    void setUpdateChoice(const QString &law, const QString &cantonChoice);
    void runUpdate();
    QString updateLaw() const { return m_updateLaw; }
    QString updateCanton() const { return m_updateCanton; }
    PWorkBox *downloadWindow() const { return m_downloadBox; }
    // The canton of the practice's provider, as proposed by the update dialog (empty: none).
    static QString proposedCanton();
    // The component's answer: empty when updateResult holds results, else the message.
    QString queryTarmedTpv();
    void downloadTpwList();

public slots:
    void setLaw(const QString &choice);
    void newTpw();
    void saveTpw();
    void deleteTpw();
    void popup(int row, int col, const QPoint &pos);
    void print();
    void actualizeTpw();
    bool updateTpwBegin();
    void updateTpwEnd();
    // A download that did not bring the list: the table stays, the download window with its
    // reasons stays open, and a message says the update failed.
    void updateTpwFailed();

    // The close protocol: closing, Escape and quitting ask about values typed or rows removed.
    void commitPendingEdit() override;
    bool hasUnsavedWork() const override { return hasUnsavedValues(); }
    bool saveUnsavedWork() override { return storeTpw(); }
    void dropUnsavedWork() override;
    int askUnsavedWork() override;

private slots:
    void watchDownloadCancel();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void loadTpw();
    bool hasUnsavedValues() const;
    // Saves the shown rows and tells the user how it went; the changed rows stay marked unless
    // the save succeeded.
    bool storeTpw();
    // 0 "Ja", 1 "Nein", 2 "Abbrechen".
    int askUnsaved();
    void setTitles();

    QString m_law = QStringLiteral("KVG");
    QString m_lawText = QStringLiteral("KVG");
    QComboBox *m_choice = nullptr;
    PListEdit *m_table = nullptr;
    QPushButton *m_update = nullptr;
    // The rows as last loaded or saved: a save writes only over these.
    QList<TaxPointRow> m_loaded;
    // A stored row was removed from the list and the list not saved since.
    bool m_rowsRemoved = false;

    void dropDownloadHandler();
    // This window's list download has started and not yet ended.
    bool ownDownloadRunning() const;

    QString m_updateLaw;
    QString m_updateCanton;
    QString m_updateResult;
    QPointer<PWorkBox> m_downloadBox;
    QMetaObject::Connection m_downloadOk;
    QMetaObject::Connection m_downloadFailed;
};
