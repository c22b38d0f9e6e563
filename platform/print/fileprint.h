// A printer that writes a file (a PDF saved from a viewer or editor, the print dialog's "print to
// file") never paints into the target itself: a full disk or stick would leave a cut file in its
// place. FilePrint points the printer at a temporary file instead; finish() then checks that a
// whole PDF came out and puts it in place through the shared writer, so that on any failure the
// old target stays whole and the error names it. A printer without an output file is untouched.
#pragma once

#include <QString>

#include <memory>

class QPrinter;
class QTemporaryDir;

namespace Platform {

class FilePrint
{
public:
    // Takes over the file the printer would write (set by the caller or the print dialog), if any.
    explicit FilePrint(QPrinter &printer);
    // Makes the printer a PDF writer for target; a FilePrint made after it takes the file over.
    static void setPdfTarget(QPrinter &printer, const QString &target);
    ~FilePrint(); // the temporary file goes; the printer names the target again (for a next job)
    FilePrint(const FilePrint &) = delete;
    FilePrint &operator=(const FilePrint &) = delete;

    // Whether the printer writes a file.
    bool toFile() const { return !m_target.isEmpty(); }
    QString target() const { return m_target; }

    // Call after the painting ended. True when the printer writes no file, or when the whole
    // PDF replaced the target; otherwise false with the German reason naming the target in
    // *error (if given), and the target as it was.
    [[nodiscard]] bool finish(QString *error = nullptr);

private:
    void redirect(QPrinter &printer);

    QPrinter &m_printer;
    QString m_target;
    QString m_temp;
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace Platform
