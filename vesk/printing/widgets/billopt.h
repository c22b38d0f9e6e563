// billOpt: the window in which the user places the fields of the ESR payment slip, previews them
// on a sample page, keeps them in "billopt" or in "*.cfg" files and draws test slips.
#pragma once

#include "unsavedwork.h"

#include <QSplitter>
#include <QString>

#include <functional>

class PInputLines;
class PPdfViewer;
class QFileDialog;

class billOpt : public QSplitter, public UnsavedWork
{
    Q_OBJECT
public:
    // The close protocol: settings changed and not written to billopt; dropping them shows
    // billopt as stored.
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override;
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    int askUnsavedWork() override;
    // Builds and shows the window; the form holds billopt of the program folder, or the initial
    // values when that file is missing.
    explicit billOpt(QWidget *parent = nullptr, const char *name = nullptr);
    ~billOpt() override;
    // Shows the window again (the menu entry): a hidden window first reads billopt anew.
    void reopen();

    // Draws a test slip with fresh data into the preview: "Bank" with the bank blocks, any other
    // kind without them.
    void showTestSlip(QString kind);

    PInputLines *form() const { return inputLines; }
    PPdfViewer *viewer() const { return pdfViewer; }
    bool isPortraitPage() const { return portraitPage; }
    QString referenceSample() const { return sampleReference; }
    QString codingLineSample() const { return sampleCodingLine; }
    QString participantSample() const { return sampleParticipantNumber; }
    QString accountSample() const { return sampleAccount; }

    // Take the place of the modal file dialog and of the overwrite question (tests). The runner
    // gets the prepared dialog and returns the chosen file name, empty when cancelled; the asker
    // gets the question's text and returns true for "Ja". Each returns the previous hook.
    using FileDialogRunner = std::function<QString(QFileDialog &dialog)>;
    static FileDialogRunner setFileDialogRunner(FileDialogRunner runner);
    using OverwriteAsker = std::function<bool(const QString &text)>;
    static OverwriteAsker setOverwriteAsker(OverwriteAsker asker);

signals:
    void broken();

private slots:
    void changeFormat();
    void save();
    void saveAs();
    void standard();
    void employ();
    void load();
    void newValueEZpost();
    void newValueEZbank();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void makeSampleValues();
    // The file dialog of save and load, in the program folder; empty when cancelled.
    QString chooseFile(bool saving);
    // Writes the form into path. Into billopt only while the file is still the one the window
    // loaded or last wrote: a file changed meanwhile is refused by name, the typing stays.
    bool writeForm(const QString &path);
    // The form from billopt as stored now (or the initial values), unmodified, with its digest.
    void readStored();
    void showPage(const QByteArray &pdf);

    QString sampleReference;
    QString sampleCodingLine;
    QString sampleParticipantNumber;
    QString sampleAccount;
    PInputLines *inputLines = nullptr;
    PPdfViewer *pdfViewer = nullptr;
    bool portraitPage = true;
    // The digest of billopt as loaded or last written by this window.
    QByteArray loadedDigest;
};
