// The editor sheet's files: open, load, save, the close question, closing, dropping, focus.
#include "scintilla.h"

#include "htmlentities.h"
#include "scinmultiview.h"
#include "scinsearchdialog.h"
#include "textfile.h"
#include "unsavedwork.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDebug>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace P5 {

namespace {

TextFileRead readWithWaitCursor(const QString &fileName, bool utf8, QWidget *parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TextFileRead r = readTextFile(fileName, utf8);
    QApplication::restoreOverrideCursor();
    if (!r.ok)
        QMessageBox::warning(parent, QStringLiteral("Laden"),
                             QStringLiteral("Kann Datei nicht lesen:\n") + fileName
                                 + QStringLiteral("\n\n") + r.error);
    return r;
}

} // namespace

Scintilla *Scintilla::fileSheet()
{
    return m_multiView && m_multiView->mainSheet() ? m_multiView->mainSheet() : this;
}

const Scintilla *Scintilla::fileSheet() const
{
    return m_multiView && m_multiView->mainSheet() ? m_multiView->mainSheet() : this;
}

void Scintilla::putText(const QString &text, const QString &title, LexerKind kind, bool zumomod)
{
    setWindowTitle(title);
    setLexerKind(kind, true);
    setText(zumomod ? applyTable(text, replacementTable(HtmlTable::DecodeSpecial)) : text);
    setModified(false);
    fitLineNumberMargin();
    fillCommentCombo(this);
    // The split sheets show the new text: they take its title and colouring as well.
    if (m_multiView && m_multiView->mainSheet() == this)
        m_multiView->followMainSheet();
}

Scintilla *Scintilla::open()
{
    const QString file = QFileDialog::getOpenFileName(nullptr);
    if (file.isEmpty())
        return nullptr;
    return openFile(file, false);
}

Scintilla *Scintilla::openFile(const QString &fileName, bool utf8)
{
    // Taken before reading: a file changed while it is read no longer matches it.
    const DiskStamp stamp = DiskStamp::of(fileName);
    const TextFileRead r = readWithWaitCursor(fileName, utf8, nullptr);
    if (!r.ok)
        return nullptr;
    Scintilla *sheet = openText(r.text, fileName, r.encoding);
    if (sheet)
        sheet->rememberDiskFile(fileName, stamp);
    return sheet;
}

Scintilla *Scintilla::openText(const QString &text, const QString &fileName, bool utf8, bool bom)
{
    return openText(text, fileName,
                    utf8 ? TextCoding::Encoding::utf8(bom) : TextCoding::Encoding::ansi());
}

Scintilla *Scintilla::openText(const QString &text, const QString &fileName,
                               const TextCoding::Encoding &encoding)
{
    Scintilla *sheet = newSheet();
    if (!sheet)
        return nullptr;
    // The sheet keeps the encoding the file was read with, so that saving writes it back as it was.
    sheet->m_encoding = encoding;
    const LexerKind kind = lexerBySuffix(fileName);
    sheet->putText(text, fileName, kind, QFileInfo(fileName).suffix().toLower() == QLatin1String("zumomod"));
    return sheet;
}

Scintilla *Scintilla::loadFile(const QString &fileName, bool utf8, bool *loaded)
{
    // The document is the main sheet's: it loads, after its own question about unsaved typing.
    if (fileSheet() != this)
        return fileSheet()->loadFile(fileName, utf8, loaded);
    if (loaded)
        *loaded = false;
    const DiskStamp stamp = DiskStamp::of(fileName);
    const TextFileRead r = readWithWaitCursor(fileName, utf8, this);
    if (!r.ok)
        return this;
    if (!closeQuestion())
        return this;
    m_encoding = r.encoding;
    putText(r.text, QFileInfo(fileName).absoluteFilePath(), lexerByEnding(fileName),
            fileName.toLower().endsWith(QLatin1String(".zumomod")));
    rememberDiskFile(fileName, stamp);
    if (loaded)
        *loaded = true;
    return this;
}

void Scintilla::rememberDiskFile(const QString &fileName, const DiskStamp &stamp)
{
    m_diskFile = QFileInfo(fileName).absoluteFilePath();
    m_diskStamp = stamp;
}

bool Scintilla::mayWriteOver(const QString &fileName)
{
    if (fileSheet() != this)
        return fileSheet()->mayWriteOver(fileName);
    const QString path = QFileInfo(fileName).absoluteFilePath();
    if (m_diskFile.isEmpty() || path != m_diskFile)
        return true;
    if (DiskStamp::of(path) == m_diskStamp)
        return true;
    if (!QFileInfo::exists(path)) {
        QMessageBox::warning(this, QStringLiteral("Speichern"),
                             QStringLiteral("Die Datei ist nicht mehr an ihrem Platz:\n") + path
                                 + QStringLiteral("\n\nSie wurde seit dem Laden verschoben oder gelöscht "
                                                  "und wird nicht neu angelegt. Der Text ist nicht "
                                                  "gespeichert; mit «Speichern unter» lässt er sich "
                                                  "in eine andere Datei schreiben."));
        return false;
    }
    if (askReloadOfChangedFile(this, path))
        reloadFromDisk();
    return false;
}

bool Scintilla::reloadFromDisk()
{
    if (fileSheet() != this)
        return fileSheet()->reloadFromDisk();
    if (m_diskFile.isEmpty())
        return false;
    const QString path = m_diskFile;
    const DiskStamp stamp = DiskStamp::of(path);
    const TextFileRead r = readWithWaitCursor(path, isUtf8(), this);
    if (!r.ok)
        return false;
    m_encoding = r.encoding;
    putText(r.text, path, lexerByEnding(path), path.toLower().endsWith(QLatin1String(".zumomod")));
    rememberDiskFile(path, stamp);
    emit reloaded();
    return true;
}

bool Scintilla::writeFile(const QString &fileName, bool utf8)
{
    // A split sheet's text is its main sheet's document: written with the main sheet's check,
    // encoding and stamp.
    if (fileSheet() != this)
        return fileSheet()->writeFile(fileName, utf8);
    const QString content = text();
    if (m_writeCheck && !m_writeCheck(fileName, content))
        return false;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TextCoding::Encoding chosen
        = utf8 == isUtf8()
              ? m_encoding
              : (utf8 ? TextCoding::Encoding::utf8(m_encoding.bom) : TextCoding::Encoding::ansi());
    const TextCoding::Encoding encoding = savingEncoding(content, chosen);
    const bool ok = writeTextFile(fileName, content, encoding, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        QMessageBox::warning(this, QStringLiteral("Speichern"),
                             QStringLiteral("Kann Datei nicht speichern:\n") + fileName
                                 + QStringLiteral("\n\n") + error);
        return false;
    }
    m_encoding = encoding;
    rememberDiskFile(fileName, DiskStamp::of(fileName));
    setWindowTitle(fileName);
    setModified(false);
    return true;
}

bool Scintilla::save()
{
    // A split sheet saves its view's file: the one the main sheet holds now, under the main
    // sheet's checks (Ctrl+S in a lower pane included).
    if (fileSheet() != this)
        return fileSheet()->save();
    // A read-only sheet shows a file that is kept as it is (a sent invoice, say): a change made
    // by a command is never written over it.
    if (isReadOnly())
        return false;
    if (windowTitle().isEmpty())
        return saveAs();
    if (!mayWriteOver(windowTitle()))
        return false;
    return writeFile(windowTitle(), isUtf8());
}

bool Scintilla::saveAs()
{
    if (fileSheet() != this)
        return fileSheet()->saveAs();
    const QString file = QFileDialog::getSaveFileName(this);
    if (file.isEmpty())
        return false;
    return writeFile(file, isUtf8());
}

bool Scintilla::hasUnsavedWork() const
{
    // A read-only sheet cannot be saved: nothing to ask.
    if (!isModified() || isReadOnly())
        return false;
    return !m_multiView || m_multiView->mainSheet() == this;
}

void Scintilla::dropUnsavedWork()
{
    setModified(false);
    if (m_multiView) {
        for (int i = 0; i < m_multiView->count(); ++i)
            if (auto *sheet = qobject_cast<Scintilla *>(m_multiView->widget(i)))
                sheet->setModified(false);
    }
}

QString Scintilla::unsavedWorkQuestion() const
{
    return QStringLiteral("Das Dokument:\n") + windowTitle()
           + QStringLiteral("\nwurde verändert.\n\nWollen Sie es speichern?");
}

int Scintilla::askUnsavedWork()
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Datei schliessen"), unsavedWorkQuestion(),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    const int answer = box.exec();
    return answer == QMessageBox::Yes ? Save : answer == QMessageBox::No ? Drop : Cancel;
}

bool Scintilla::closeQuestion()
{
    return settleUnsavedWork();
}

bool Scintilla::closeMe(QCloseEvent *event)
{
    if (!closeQuestion())
        return false;
    emit closing();
    m_searchDialog->close();
    QsciScintilla::closeEvent(event);
    return true;
}

void Scintilla::closeEvent(QCloseEvent *event)
{
    if (!closeMe(event))
        event->ignore();
}

void Scintilla::dropEvent(QDropEvent *event)
{
    qDebug() << "dropEvent";
    const QMimeData *data = event->mimeData();
    if (data->hasUrls()) {
        qDebug() << "drop";
        const QList<QUrl> urls = data->urls();
        // This platform's file paths begin with the slash that a drive path would drop.
        const QString path = urls.isEmpty() ? QString() : urls.first().toLocalFile();
        // A file dropped on a split sheet goes where the view's document comes from: the main
        // sheet, or the window holding it, loads it and asks about unsaved typing first.
        Scintilla *owner = fileSheet();
        if (!path.isEmpty() && !owner->m_dropsLoadFiles) {
            // The window holding the sheet loads it, with its own checks.
            event->acceptProposedAction();
            emit owner->fileDropped(path);
            return;
        }
        if (!path.isEmpty())
            owner->loadFile(path, false);
        emit owner->dropped();
    } else if (data->hasHtml() || data->hasText()) {
        int line, index;
        getCursorPosition(&line, &index);
        insertAt(data->text(), line, index);
    }
    event->acceptProposedAction();
}

void Scintilla::focusInEvent(QFocusEvent *event)
{
    QsciScintilla::focusInEvent(event);
    if (QComboBox *combo = commentCombo())
        disconnect(combo, &QComboBox::textActivated, nullptr, nullptr);
    setCurrentSheet(m_multiView ? m_multiView->mainSheet() : this);
    fitLineNumberMargin();
    fillCommentCombo(this);
}

void Scintilla::hideEvent(QHideEvent *event)
{
    emit hiding();
    QsciScintilla::hideEvent(event);
}

} // namespace P5
