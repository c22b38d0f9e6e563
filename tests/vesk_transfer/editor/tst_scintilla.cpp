// The editor sheet: files in their encodings, the close question, keys, bookmarks, comments,
// conversions, hyphenation, views and tool-bar commands, find dialog and context menu.
#include "boxanswer.h"
#include "filesizelimit.h"
#include "scinmultiview.h"
#include "scinsearchdialog.h"
#include "scintilla.h"
#include "testregistry.h"

#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QTextCodec>
#include <QToolBar>

using namespace P5;
using namespace EditorTest;

namespace {

// Drives the editor sheet through its methods, keys, menus, drops and dialogs, then compares its
// text, its modified flag and the bytes on disk. Files are prepared and read back as raw bytes, so
// no codec of the test can hide a change of encoding. A message box halts the call that opens it,
// so answerNextBox is armed before that call, and BoxSeen is looked at after it. Sheets and
// folders belong to the single test, but the current sheet and the tool bars are static in
// Scintilla and outlive it.
QByteArray readBytes(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// WriteOnly empties an existing file first, and the file is closed on return, so a sheet can load
// it straight after the call.
void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// Separators become "-", so that a test can compare the grouping of a menu along with its order.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

} // namespace

class TstScintilla : public QObject
{
    Q_OBJECT
private slots:
    // The second column is the first with an é added in the same encoding; line ends, CRLF in one
    // row and LF in the other, must survive too.
    void filesAreSavedInTheEncodingTheyWereReadWith_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");
        // The e of Grüezi is written \x65 because a hex escape swallows all hex digits after it:
        // "\xFCe" would be read as one escape, \xFCE. The é at the end is the single byte E9.
        QTest::newRow("latin-1") << QByteArray("Gr\xFC\x65zi\r\nM\xE4rz\r\n") << QByteArray("Gr\xFC\x65zi\r\nM\xE4rz\r\n\xE9");
        // The same text in UTF-8, where ü, ä and é take two bytes each; the appended é is C3 A9.
        QTest::newRow("utf-8") << QByteArray("Gr\xC3\xBC\x65zi\nM\xC3\xA4rz\n") << QByteArray("Gr\xC3\xBC\x65zi\nM\xC3\xA4rz\n\xC3\xA9");
    }
    // Each row goes through both ways of opening, so one of the two asks for the wrong encoding.
    // The contents have to win over the request, or the saved bytes would differ.
    void filesAreSavedInTheEncodingTheyWereReadWith()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("brief.txt"));
        writeBytes(file, bytes);
        // Opened as through the file dialog (asking for the 8-bit code page) and loaded as UTF-8.
        for (bool viaOpen : {true, false}) {
            // The pass before saved its é into the file, so the starting bytes are put back.
            writeBytes(file, bytes);
            // The sheet from openFile is deleted by hand at the end of the pass, while one made
            // here is freed by own; sheet merely points at whichever is in use.
            QScopedPointer<Scintilla> own;
            Scintilla *sheet = nullptr;
            if (viaOpen) {
                sheet = Scintilla::openFile(file, false);
            } else {
                own.reset(new Scintilla);
                sheet = own.data();
                sheet->loadFile(file, true);
            }
            QVERIFY(sheet);
            // Loading must not count as editing, or an untouched file would raise the question
            // about saving.
            QVERIFY(!sheet->isModified());
            QVERIFY(sheet->text().contains(QStringLiteral("Grüezi")));
            sheet->append(QStringLiteral("é"));
            QVERIFY(sheet->isModified());
            QVERIFY(sheet->save());
            QCOMPARE(readBytes(file), saved);
            QVERIFY(!sheet->isModified());
            if (viaOpen)
                delete sheet;
        }
    }

    // Both failures have to leave the user's work alone: a failed load keeps the old text, and a
    // failed save keeps the modified flag.
    void unreadableFileAndFailedSave()
    {
        QTemporaryDir dir;
        Scintilla sheet;
        sheet.setText(QStringLiteral("alt"));
        BoxSeen seen;
        answerNextBox(QStringLiteral("OK"), &seen);
        sheet.loadFile(dir.filePath(QStringLiteral("fehlt.txt")), true);
        QCOMPARE(seen.title, QStringLiteral("Laden"));
        QVERIFY(seen.text.startsWith(QStringLiteral("Kann Datei nicht lesen:\n")));
        QCOMPARE(sheet.text(), QStringLiteral("alt"));

        // Set by hand so that there is a flag to lose; if the failed write cleared it, the text
        // could later be dropped without a question.
        sheet.setModified(true);
        answerNextBox(QStringLiteral("OK"), &seen);
        QVERIFY(!sheet.writeFile(dir.path(), true)); // a folder cannot be written over
        QCOMPARE(seen.title, QStringLiteral("Speichern"));
        QVERIFY(sheet.isModified());
    }

    // A file in UTF-16 or UTF-32 (known by its byte-order mark) shows its text and, after a
    // character typed, is saved whole in its own encoding with its mark.
    void unicodeFilesKeepTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("codec");
        QTest::addColumn<QByteArray>("mark");
        // The length is given because these arrays are raw bytes and not text; for the UTF-32 mark
        // below it is indispensable.
        QTest::newRow("utf-16le") << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE", 2);
        QTest::newRow("utf-16be") << QByteArray("UTF-16BE") << QByteArray("\xFE\xFF", 2);
        // Without the 4 the array would end at the first NUL and hold FF FE, which is the mark of
        // UTF-16LE.
        QTest::newRow("utf-32le") << QByteArray("UTF-32LE") << QByteArray("\xFF\xFE\0\0", 4);
    }
    // Builds the file from a known text, types one character at its start and expects exactly the
    // bytes the same text would have had with that character in front.
    void unicodeFilesKeepTheirEncoding()
    {
        QFETCH(QByteArray, codec);
        QFETCH(QByteArray, mark);
        const auto bytesOf = [&](const QString &text) -> QByteArray {
            // IgnoreHeader stops the codec from writing a byte-order mark itself; mark already
            // stands in front and would otherwise appear twice.
            QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
            return mark
                   + QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(),
                                                                  &state);
        };
        const QString text = QStringLiteral("Grüezi mitenand €\r\nZeile zwei\r\n");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("u.txt"));
        writeBytes(file, bytesOf(text));

        // The sheet is placed in a view that is shown, so that it can take the focus and be typed
        // into like a real window.
        ScinMultiView view;
        view.resize(500, 300);
        view.show();
        Scintilla *sheet = view.mainSheet();
        sheet->loadFile(file, false);
        QCOMPARE(sheet->text(), text);
        sheet->setFocus();
        sheet->setCursorPosition(0, 0);
        // The character travels as the text of the key event, since no key code stands for Ω. This
        // takes the path of typing, which insertAt would bypass.
        QTest::sendKeyEvent(QTest::Click, sheet, Qt::Key_unknown, QStringLiteral("Ω"),
                            Qt::NoModifier);
        QVERIFY(sheet->save());
        // The mark stays first and the Ω comes after it, although the cursor stood at the very
        // start of the text.
        QCOMPARE(readBytes(file), bytesOf(QStringLiteral("Ω") + text));
    }

    // A file whose text the editor would not hold whole is not opened: not one with a NUL (the
    // editor's text would end there and a save cut the file off), nor one cut inside its last
    // character. A box says why; the sheet keeps what it had, and the file is never written.
    void filesThatWouldBeCutAreNotOpened_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // 16 counts the NUL and everything behind it; without a length the array would stop after
        // "abc" and hold no NUL at all.
        QTest::newRow("nul in ansi")
            << QByteArray("abc\0def\xE4\r\nzwei\r\n", 16) << "Null-Zeichen";
        const QString t = QStringLiteral("Grüezi\r\n");
        // utf16 gives the units in the machine's byte order, little-endian here. The 8 characters
        // make 16 bytes, and a Latin letter has a zero as its second byte: G is 47 00.
        const QByteArray le(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        QTest::newRow("utf-16 without mark") << le << "Null-Zeichen";
        // One byte is taken off the end, so after the mark 15 bytes remain: seven whole units and
        // half of the eighth.
        QTest::newRow("utf-16 cut")
            << QByteArray("\xFF\xFE", 2) + le.left(le.size() - 1) << "mitten in einem Zeichen";
        // C3 announces a two-byte character, but the file ends there. The UTF-8 mark in front
        // settles the encoding, so the lone byte cannot pass for an 8-bit letter.
        QTest::newRow("utf-8 cut") << QByteArray("\xEF\xBB\xBFGr\xC3") << "mitten in einem Zeichen";
        QTest::newRow("nul in xml")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>\0</a>", 50)
            << "Null-Zeichen";
    }
    void filesThatWouldBeCutAreNotOpened()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("n.txt"));
        writeBytes(file, bytes);
        Scintilla sheet;
        sheet.setText(QStringLiteral("alt"));
        // Clears the flag so that the armed answer goes to the box about loading and not to a
        // question about unsaved text.
        sheet.setModified(false);
        BoxSeen seen;
        answerNextBox(QStringLiteral("OK"), &seen);
        sheet.loadFile(file, false);
        QCOMPARE(seen.title, QStringLiteral("Laden"));
        QVERIFY2(seen.text.contains(reason) && seen.text.contains(QStringLiteral("nicht geöffnet")),
                 qPrintable(seen.text));
        QCOMPARE(sheet.text(), QStringLiteral("alt"));
        // The title carries the name of the file a sheet holds. It has to stay empty here, or a
        // later save could write "alt" over the refused file.
        QCOMPARE(sheet.windowTitle(), QString());

        answerNextBox(QStringLiteral("OK"));
        // openFile makes a sheet of its own, and returns null when the file is refused instead of
        // an empty sheet bearing its name.
        QVERIFY(!Scintilla::openFile(file, false));
        QCOMPARE(readBytes(file), bytes);
    }

    // An XML file is read and saved in the encoding its declaration names: the € of ISO-8859-15
    // is byte A4. A character the declared encoding lacks stops the saving with a box that
    // names it (a reader of the declaration would not find it in the file); once the
    // declaration says UTF-8, the text is saved in UTF-8.
    void xmlKeepsTheEncodingOfItsDeclaration()
    {
        // Three stages on one sheet: a file whose encoding has the typed €, a file whose encoding
        // lacks it, and the same text again after its declaration was changed.
        QTemporaryDir dir;
        const QString latin9 = dir.filePath(QStringLiteral("l9.xml"));
        const QByteArray head9("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>\n");
        writeBytes(latin9, head9 + "<a>5 \xA4</a>\n");
        ScinMultiView view;
        view.resize(500, 300);
        view.show();
        Scintilla *sheet = view.mainSheet();
        sheet->loadFile(latin9, false);
        QCOMPARE(sheet->text(), QString::fromLatin1(head9) + QStringLiteral("<a>5 €</a>\n"));
        sheet->setFocus();
        // Lines and columns count from 0, so this is the second line, right behind "<a>".
        sheet->setCursorPosition(1, 3);
        QTest::sendKeyEvent(QTest::Click, sheet, Qt::Key_unknown, QStringLiteral("€"),
                            Qt::NoModifier);
        QVERIFY(sheet->save());
        // The literal is split because the digit 5 would otherwise join the escape and make it
        // \xA45.
        QCOMPARE(readBytes(latin9), head9
                                        + "<a>\xA4"
                                          "5 \xA4</a>\n");

        const QString latin1 = dir.filePath(QStringLiteral("l1.xml"));
        const QByteArray bytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a>M\xE4rz</a>\n");
        writeBytes(latin1, bytes);
        // The save above cleared the modified flag, so the sheet can be reused for the next file
        // without a question in between.
        sheet->loadFile(latin1, false);
        QVERIFY(sheet->text().contains(QStringLiteral("März")));
        sheet->setCursorPosition(1, 3);
        QTest::sendKeyEvent(QTest::Click, sheet, Qt::Key_unknown, QStringLiteral("€"),
                            Qt::NoModifier);
        BoxSeen seen;
        answerNextBox(QStringLiteral("OK"), &seen);
        // The refusal comes before anything is written: the flag stays set and the file keeps its
        // old bytes, as the checks below show.
        QVERIFY(!sheet->save());
        QCOMPARE(seen.title, QStringLiteral("Speichern"));
        QVERIFY2(seen.text.contains(QStringLiteral("„€“"))
                     && seen.text.contains(QStringLiteral("ISO-8859-1")),
                 qPrintable(seen.text));
        QVERIFY(sheet->isModified());
        QCOMPARE(readBytes(latin1), bytes);

        // The declaration changed by hand to UTF-8.
        sheet->setSelection(0, 30, 0, 40);
        // Makes sure of the range before typing over it: the text up to and including the quote
        // after encoding= is 30 characters long, and ISO-8859-1 adds 10.
        QCOMPARE(sheet->selectedText(), QStringLiteral("ISO-8859-1"));
        QTest::keyClicks(sheet, QStringLiteral("UTF-8"));
        // The encoding follows the declaration as it stands in the text now, not as it was when
        // the file was loaded. No coding command is called in between.
        QVERIFY(sheet->save());
        QCOMPARE(readBytes(latin1),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\xE2\x82\xAC"
                            "M\xC3\xA4rz</a>\n"));
    }

    // ANSI is Windows-1252: € and ‰ read, show, insert, type and save as themselves, and every
    // byte of an 8-bit file comes back as it was. A character the page lacks stops the saving.
    void ansiFilesKeepEuroPerMilleAndEveryByte()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("preise.txt"));
        QByteArray bytes("Preis 0.50 \x80, Zins 5\x89, M\xE4rz \x84gr\xFCn\x93\r\n");
        // Adds every byte from 80 to FF, among them those Windows-1252 assigns no character, such
        // as 81 and 8D. They too must come back unchanged.
        for (int b = 0x80; b < 0x100; ++b)
            bytes.append(char(b));
        bytes.append("\r\n");
        writeBytes(file, bytes);

        ScinMultiView view;
        view.resize(500, 300);
        view.show();
        Scintilla *sheet = view.mainSheet();
        sheet->loadFile(file, false);
        QVERIFY(!sheet->isUtf8());
        // Bytes 80 and 89 have to show as € and ‰, and 84 and 93 as the German quotation marks.
        // Read as ISO-8859-1 they would be control characters.
        QVERIFY(sheet->text().startsWith(QStringLiteral("Preis 0.50 €, Zins 5‰, März „grün“")));
        QVERIFY(sheet->save());
        QCOMPARE(readBytes(file), bytes);

        // "Zeichen einsetzen" of the context menu, and the characters typed.
        sheet->setCursorPosition(0, 0);
        // The point lies to the right of the margins, where the text menu opens; over a margin the
        // menu is about bookmarks. The pointer frees the menu, which the caller owns.
        QScopedPointer<QMenu> menu(sheet->buildContextMenu(QPoint(200, 5)));
        QMenu *characters = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("Zeichen einsetzen"))
                characters = a->menu();
        QVERIFY(characters);
        // Triggered in menu order, € before ‰, each leaving the cursor behind what it inserted.
        // That order shows in the text expected below.
        for (QAction *a : characters->actions())
            if (a->text() == QStringLiteral("€") || a->text() == QStringLiteral("‰"))
                a->trigger();
        sheet->setFocus();
        // Typed one after the other behind the two inserted signs, so the line begins with
        // "€‰ä€‰Preis".
        for (const QChar c : QStringLiteral("ä€‰"))
            QTest::sendKeyEvent(QTest::Click, sheet, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QVERIFY2(sheet->text().startsWith(QStringLiteral("€‰ä€‰Preis")),
                 qPrintable(sheet->text().left(20)));
        QVERIFY(sheet->save());
        // One byte for each of the five new characters, with the whole old file unchanged behind
        // them.
        QCOMPARE(readBytes(file), QByteArray("\x80\x89\xE4\x80\x89") + bytes);

        // Ω has no byte in the page: a box names it, the file stays as it was.
        sheet->insertAt(QStringLiteral("Ω"), 0, 0);
        BoxSeen seen;
        answerNextBox(QStringLiteral("OK"), &seen);
        // As with XML, an unsuitable character stops the save as a whole; the box names it and
        // points to UTF-8 as the way out.
        QVERIFY(!sheet->save());
        QCOMPARE(seen.title, QStringLiteral("Speichern"));
        QVERIFY2(seen.text.contains(QStringLiteral("„Ω“"))
                     && seen.text.contains(QStringLiteral("UTF-8")),
                 qPrintable(seen.text));
        QVERIFY(sheet->isModified());
        QCOMPARE(readBytes(file), QByteArray("\x80\x89\xE4\x80\x89") + bytes);
        // Switched to UTF-8, the same text is saved.
        sheet->setCoding_UTF8();
        QVERIFY(sheet->save());
        // CE A9 is Ω and E2 82 AC is €. As the file begins directly with the Ω, no byte-order mark
        // was put in front.
        QVERIFY(readBytes(file).startsWith("\xCE\xA9\xE2\x82\xAC"));
        sheet->setModified(false);
    }

    // Goes through two of the answers: "Abbrechen" must leave the changed text in place, and "Ja"
    // must save it to the old file before the new one is loaded.
    void closeQuestionGuardsUnsavedText()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        const QString b = dir.filePath(QStringLiteral("b.txt"));
        writeBytes(a, "eins\n");
        writeBytes(b, "zwei\n");
        Scintilla sheet;
        sheet.loadFile(a, true);
        // Replacing the text of a loaded file counts as a change, which is what makes the next
        // loadFile ask.
        sheet.setText(QStringLiteral("geändert\n"));
        QVERIFY(sheet.isModified());

        BoxSeen seen;
        answerNextBox(QStringLiteral("Abbrechen"), &seen);
        sheet.loadFile(b, true);
        QCOMPARE(seen.title, QStringLiteral("Datei schliessen"));
        QCOMPARE(seen.text, QStringLiteral("Das Dokument:\n") + QFileInfo(a).absoluteFilePath()
                                + QStringLiteral("\nwurde verändert.\n\nWollen Sie es speichern?"));
        // After cancelling, the sheet still holds the changed text, so the load was given up and
        // not merely put off.
        QCOMPARE(sheet.text(), QStringLiteral("geändert\n"));

        answerNextBox(QStringLiteral("Ja"));
        sheet.loadFile(b, true);
        // The text was written to a.txt, the file it came from, and not to the b.txt being opened.
        QCOMPARE(readBytes(a), QByteArray("ge\xC3\xA4ndert\n"));
        QCOMPARE(sheet.text(), QStringLiteral("zwei\n"));
        QCOMPARE(sheet.windowTitle(), QFileInfo(b).absoluteFilePath());
    }

    // Entities are resolved twice over: "&amp;quot;" becomes "&quot;" and then a quotation mark.
    // Saving writes the text as it is shown and does not escape it again, so the file changes even
    // without an edit.
    void zumomodFilesAreUnescapedOnLoad()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.zumomod"));
        writeBytes(file, "a &amp;quot; &lt;b&gt;");
        Scintilla sheet;
        sheet.loadFile(file, true);
        QCOMPARE(sheet.text(), QStringLiteral("a \" <b>"));
        QCOMPARE(int(sheet.lexerKind()), int(LexerKind::HTML));
        QVERIFY(sheet.save());
        QCOMPARE(readBytes(file), QByteArray("a \" <b>"));
    }

    // A file dropped on the sheet must be loaded, give the sheet its title and be reported by
    // exactly one signal.
    void droppedLocalFileIsLoaded()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("drop.xml"));
        writeBytes(file, "<r/>");
        Scintilla sheet;
        QSignalSpy dropped(&sheet, &Scintilla::dropped);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        // As the system delivers it: the drag enters the sheet, then the data is dropped.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The events go to the viewport, the inner widget of a scroll area that receives drags and
        // drops, and not to the sheet itself.
        QCoreApplication::sendEvent(sheet.viewport(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(sheet.viewport(), &drop);
        QCOMPARE(sheet.text(), QStringLiteral("<r/>"));
        QCOMPARE(sheet.windowTitle(), file);
        QCOMPARE(dropped.count(), 1);
    }

    // Ctrl+G turns mixed case into capitals and capitals into small letters, so "Abc" goes to
    // "ABC" and then to "abc". The selection has to survive, or a second press would have nothing
    // to work on.
    void caseToggleAndUnindentKeys()
    {
        Scintilla sheet;
        sheet.setText(QStringLiteral("Abc"));
        sheet.setSelection(0, 0, 0, 3);
        QTest::keyClick(&sheet, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(sheet.text(), QStringLiteral("ABC"));
        QTest::keyClick(&sheet, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(sheet.text(), QStringLiteral("abc"));
        QCOMPARE(sheet.selectedText(), QStringLiteral("abc"));
        // One undo takes back one toggle, not both.
        sheet.undo();
        QCOMPARE(sheet.text(), QStringLiteral("ABC"));

        sheet.setText(QStringLiteral("\ta\n  b\n\tc\n"));
        sheet.setSelection(0, 0, 2, 0); // ends at column 0: line 2 stays
        QTest::keyClick(&sheet, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(sheet.text(), QStringLiteral("a\n  b\n\tc\n"));
    }

    // Bookmarks are set out of order on purpose: the list has to come back sorted, and each
    // setMark has to announce it once.
    void bookmarksJumpAndFollowTheText()
    {
        Scintilla sheet;
        sheet.setText(QStringLiteral("0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"));
        QSignalSpy sent(&sheet, &Scintilla::sendMarkList);
        sheet.setMark(9);
        sheet.setMark(3);
        QCOMPARE(sheet.markList(), (QList<int>{3, 9}));
        QCOMPARE(sent.count(), 2);
        sheet.setCursorPosition(9, 0);
        sheet.gotoMarkForward();
        int line, index;
        sheet.getCursorPosition(&line, &index);
        QCOMPARE(line, 9);
        sheet.gotoMarkCont();
        sheet.getCursorPosition(&line, &index);
        QCOMPARE(line, 3);
        sheet.setCursorPosition(9, 0);
        // From a line that is itself bookmarked, going back must reach the one before it and not
        // stop where it is.
        sheet.gotoMarkBack();
        sheet.getCursorPosition(&line, &index);
        QCOMPARE(line, 3);

        // Deleting a line above the bookmark on line 9 moves it up with its text.
        sheet.setSelection(0, 0, 1, 0);
        sheet.removeSelectedText();
        QCOMPARE(sheet.markList(), (QList<int>{2, 8}));
        sheet.deleteAllMarks();
        QVERIFY(sheet.markList().isEmpty());
        // The list and the symbols in the margin are separate things; the mask of zero shows that
        // the symbol has gone as well.
        QCOMPARE(sheet.markersAtLine(8), 0u);
    }

    // The margin has to grow when line numbers need a second digit and shrink again when they no
    // longer do.
    void lineNumberMarginFollowsTheLineCount()
    {
        Scintilla sheet;
        sheet.setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        const int two = sheet.marginWidth(0);
        sheet.append(QStringLiteral("\n10"));
        QVERIFY(sheet.marginWidth(0) > two);
        // Starts behind the "9" on the ninth line and ends behind "10", so the line break goes too
        // and nine lines are left.
        sheet.setSelection(8, 1, 9, 2); // the tenth line goes again
        sheet.removeSelectedText();
        QCOMPARE(sheet.lines(), 9);
        QCOMPARE(sheet.marginWidth(0), two);
    }

    // The signal comes when Return is released and carries the text of the box; the Enter key of
    // the number pad does not raise it.
    void comboBoxReportsReturnOnly()
    {
        ComboBoxReturn combo;
        combo.setEditable(true);
        combo.setEditText(QStringLiteral("abc"));
        QSignalSpy spy(&combo, &ComboBoxReturn::returnPressed);
        QTest::keyRelease(&combo, Qt::Key_Enter);
        QCOMPARE(spy.count(), 0);
        QTest::keyRelease(&combo, Qt::Key_Return);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), QStringLiteral("abc"));
    }

    // Covers the list of comments, the toggling of comment signs and the jumps between comment
    // blocks.
    void commentListAndCommenting()
    {
        const QStringList lines = {QStringLiteral("// Kopf\n"), QStringLiteral("// weiter\n"),
                                   QStringLiteral("code\n"), QStringLiteral("//\n"),
                                   QStringLiteral("////\n"), QStringLiteral("//Ende //\n")};
        QCOMPARE(Scintilla::commentEntries(lines, QStringLiteral("//")),
                 (QStringList{QStringLiteral("1: Kopf"), QStringLiteral("6: Ende")}));

        Scintilla sheet;
        sheet.setText(QStringLiteral("a\n//b\nc\nd\n"));
        sheet.setSelection(0, 0, 2, 1);
        // Not all three lines are commented yet, so all of them get a "//", even the one that has
        // one already. That makes the next call an exact reversal: it takes one "//" from each
        // line and b keeps its own.
        sheet.commentUncommentLines();
        QCOMPARE(sheet.text(), QStringLiteral("//a\n////b\n//c\nd\n"));
        sheet.setSelection(0, 0, 2, 1);
        sheet.commentUncommentLines();
        QCOMPARE(sheet.text(), QStringLiteral("a\n//b\nc\nd\n"));

        // Only the two slashes are taken out: the three spaces before them and the one behind make
        // the four expected. Without a selection the line of the cursor is used.
        sheet.setText(QStringLiteral("   // x\n"));
        sheet.setCursorPosition(0, 0);
        sheet.commentUncommentLines();
        QCOMPARE(sheet.text(), QStringLiteral("    x\n"));

        sheet.setText(QStringLiteral("// a\n// b\ncode\n// c\n"));
        sheet.setCursorPosition(2, 0);
        sheet.commentBack();
        int line, index;
        sheet.getCursorPosition(&line, &index);
        QCOMPARE(line, 0);
        sheet.commentForward();
        sheet.getCursorPosition(&line, &index);
        QCOMPARE(line, 3);
    }

    // These commands rewrite text in place, so they have to mark it as changed and be undone in a
    // single step.
    void conversionsKeepUndoAndTheUnsavedState()
    {
        Scintilla sheet;
        sheet.setText(QStringLiteral("Müller & Söhne"));
        sheet.setModified(false);
        sheet.convertUmlauteToHtmlCode(); // nothing selected: the whole text
        // The plain & stays as it is: umlauts are converted, but the text is not escaped as a
        // whole.
        QCOMPARE(sheet.text(), QStringLiteral("M&uuml;ller & S&ouml;hne"));
        QVERIFY(sheet.isModified());
        sheet.undo();
        QCOMPARE(sheet.text(), QStringLiteral("Müller & Söhne"));

        sheet.setText(QStringLiteral("Müller x"));
        sheet.setSelection(0, 0, 0, 6);
        sheet.convertUmlauteToHtmlCode();
        QCOMPARE(sheet.text(), QStringLiteral("M&uuml;ller x"));
        // The selection keeps its six columns while the text under it grows from 6 to 11
        // characters, so it now ends before the semicolon.
        QCOMPARE(sheet.selectedText(), QStringLiteral("M&uuml"));

        sheet.setText(QStringLiteral("Silbe"));
        sheet.setCursorPosition(0, 3);
        sheet.insertTrennstrich();
        QCOMPARE(sheet.text(), QStringLiteral("Sil&shy;be"));
        int line, index;
        sheet.getCursorPosition(&line, &index);
        // The cursor stood at 3 and "&shy;" has 5 characters, so it ends up at 8, behind the
        // hyphen and ready for more typing.
        QCOMPARE(index, 8);
        // Covers the whole line: 3 letters, the 5 characters of "&shy;" and 2 more letters.
        sheet.setSelection(0, 0, 0, 10);
        sheet.removeHyphens();
        QCOMPARE(sheet.text(), QStringLiteral("Silbe"));

        sheet.setText(QString());
        sheet.insertZ013();
        QCOMPARE(sheet.text(), QStringLiteral("€"));
    }

    void hyphensIntoTheSelection()
    {
        // Hyphenation needs its dictionary in the folder of the test program; where it is absent
        // the test is skipped and does not count as failed.
        if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/hyph_de_DE.dic")))
            QSKIP("no German dictionary beside the test program");
        Scintilla sheet;
        sheet.setText(QStringLiteral("Die Silbentrennung."));
        // Column 4 is the S of the long word and 19 the end of the line, so the full stop is
        // selected as well and must come through unharmed.
        sheet.setSelection(0, 4, 0, 19);
        sheet.setHyphens();
        // Only the edges of the result and the presence of a hyphen are fixed, because the places
        // of the breaks come from the dictionary.
        QVERIFY(sheet.text().startsWith(QStringLiteral("Die Sil")));
        QVERIFY(sheet.text().contains(QStringLiteral("&shy;")));
        QVERIFY(sheet.text().endsWith(QStringLiteral("nung.")));
        // However many hyphens were inserted, one undo removes them all.
        sheet.undo();
        QCOMPARE(sheet.text(), QStringLiteral("Die Silbentrennung."));
    }

    // The split sheets are views of one document: a bookmark or a character set in one has to
    // appear in the others.
    void viewsShareDocumentAndBookmarks()
    {
        ScinMultiView view;
        Scintilla *main = view.mainSheet();
        main->setText(QStringLiteral("a\nb\nc\nd\n"));
        view.splitHorizontal();
        QCOMPARE(view.count(), 2);
        QCOMPARE(view.orientation(), Qt::Horizontal);
        // With two sheets a split in the other direction changes just the orientation; a further
        // one in the same direction adds the third sheet.
        view.splitVertical(); // only turns the two sheets
        QCOMPARE(view.count(), 2);
        QCOMPARE(view.orientation(), Qt::Vertical);
        view.splitVertical();
        QCOMPARE(view.count(), 3);
        auto *second = qobject_cast<Scintilla *>(view.widget(1));
        auto *third = qobject_cast<Scintilla *>(view.widget(2));
        second->setMark(2);
        QVERIFY(main->hasMark(2));
        QVERIFY(third->hasMark(2));
        third->insertAt(QStringLiteral("x"), 0, 0);
        QCOMPARE(main->text(), QStringLiteral("xa\nb\nc\nd\n"));
        // Takes away one sheet at a time, so three become two and not one.
        view.unsplit();
        QCOMPARE(view.count(), 2);

        Scintilla alone;
        alone.splitVertical(); // nothing for a sheet without view
        QVERIFY(!alone.multiView());
    }

    // A split sheet is no file of its own: every way it writes, loads or chooses an encoding is
    // its main sheet's, with the main sheet's file, stamp, write check and encoding, and it names
    // the file the main sheet holds now.
    void splitSheetsWorkThroughTheMainSheet_data()
    {
        // Each row is one way to write the file from a pane; the test body expects the same
        // outcome from all of them.
        QTest::addColumn<QString>("path");
        for (const char *p : {"save", "Ctrl+S", "writeFile", "saveAs"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    // The pane is split off while the main sheet holds a.txt, and b.txt is loaded afterwards. A
    // pane that remembered its first file would write to the wrong one.
    void splitSheetsWorkThroughTheMainSheet()
    {
        QFETCH(QString, path);
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a.txt"));
        const QString second = dir.filePath(QStringLiteral("b.txt"));
        writeBytes(first, "erste\n");
        writeBytes(second, "Z\xFCrich\n"); // Windows-1252
        ScinMultiView view;
        Scintilla *main = view.mainSheet();
        QStringList checked;
        // Installed on the main sheet alone, it notes the name of each file about to be written;
        // returning true lets the writing go ahead.
        main->setWriteCheck([&checked](const QString &file, const QString &) {
            checked << QFileInfo(file).fileName();
            return true;
        });
        bool loaded = false;
        main->loadFile(first, true, &loaded);
        QVERIFY(loaded);
        view.splitVertical();
        auto *pane = qobject_cast<Scintilla *>(view.widget(1));
        QVERIFY(pane);
        QCOMPARE(pane->fileSheet(), main);
        QCOMPARE(pane->windowTitle(), first);
        main->loadFile(second, true, &loaded);
        QVERIFY(loaded);
        QCOMPARE(pane->windowTitle(), second);
        QCOMPARE(pane->diskFile(), second);
        // The load asked for UTF-8, but the byte FC cannot occur in UTF-8, so the file was taken
        // as 8-bit and the pane has to say the same.
        QVERIFY(!pane->isUtf8());
        // Typed into the pane, yet it changes the shared document, so it is the main sheet that
        // becomes modified.
        pane->insertAt(QStringLiteral("\u00E4"), 0, 0);

        bool ok = false;
        QString written = second;
        if (path == QLatin1String("save")) {
            ok = pane->save();
        } else if (path == QLatin1String("Ctrl+S")) {
            // A key press returns nothing, so success is read from the main sheet's cleared flag.
            QTest::keyClick(pane, Qt::Key_S, Qt::ControlModifier);
            ok = !main->isModified();
        } else if (path == QLatin1String("writeFile")) {
            ok = pane->writeFile(second, pane->isUtf8());
        } else if (path == QLatin1String("saveAs")) {
            written = dir.filePath(QStringLiteral("c.txt"));
            // saveAs blocks while its dialog is open, so the answer is queued beforehand and runs
            // inside the dialog's event loop. It waits until the file dialog is the active window
            // before it touches it.
            QTimer::singleShot(0, [written] {
                QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                dialog->selectFile(written);
                // accept is not public in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(dialog, "accept");
            });
            ok = pane->saveAs();
            QCOMPARE(pane->windowTitle(), written);
        }
        QVERIFY(ok);
        // Exactly one entry: the pane neither gets round the main sheet's write check nor runs it
        // twice.
        QCOMPARE(checked, QStringList{QFileInfo(written).fileName()});
        // The ä is the single byte E4, so the pane wrote in the encoding of the file and not in
        // UTF-8.
        QCOMPARE(readBytes(written), QByteArray("\xE4Z\xFCrich\n"));
        // The file that was open when the pane was split off has not been touched.
        QCOMPARE(readBytes(first), QByteArray("erste\n"));
        QVERIFY(!main->isModified());

        // The encoding chosen in a pane is the file's.
        pane->setCoding_UTF8();
        QVERIFY(main->isUtf8());
    }

    // Another program's change on disk is never written over from a pane, and a file dropped on a
    // pane with unsaved typing is asked about by the main sheet.
    void splitSheetKeepsTheMainSheetsStampAndQuestion()
    {
        // Two dangers in one go: overwriting a file that has changed on disk, and losing unsaved
        // typing to a dropped file. In both cases the answer is "Abbrechen", and nothing may
        // change.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.txt"));
        const QString other = dir.filePath(QStringLiteral("b.txt"));
        writeBytes(file, "eins\n");
        writeBytes(other, "zwei\n");
        ScinMultiView view;
        Scintilla *main = view.mainSheet();
        main->loadFile(file, true);
        view.splitVertical();
        auto *pane = qobject_cast<Scintilla *>(view.widget(1));
        QVERIFY(pane);
        pane->insertAt(QStringLiteral("x"), 0, 0);
        // Stands in for another program that writes the file after the sheet has loaded it.
        writeBytes(file, "anders\n");
        BoxSeen seen;
        answerNextBox(QStringLiteral("Abbrechen"), &seen);
        QVERIFY(!pane->save());
        QCOMPARE(seen.title, QStringLiteral("Speichern"));
        // The other program's text is still on disk, and the typed text is still marked as
        // unsaved, so neither side has lost anything.
        QCOMPARE(readBytes(file), QByteArray("anders\n"));
        QVERIFY(main->isModified());

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(other)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane->viewport(), &enter);
        // Armed before the drop, because the question opens while sendEvent is still running.
        answerNextBox(QStringLiteral("Abbrechen"), &seen);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane->viewport(), &drop);
        QCOMPARE(seen.title, QStringLiteral("Datei schliessen"));
        // The typed x is still there, so the drop did not replace the document, and the pane's
        // title still names the first file.
        QCOMPARE(main->text(), QStringLiteral("xeins\n"));
        QCOMPARE(pane->windowTitle(), file);
        main->setModified(false);
    }

    // Tool-bar commands are shared by all sheets and act on the current one, so the tests look at
    // the other sheet as well.
    void toolBarCommandsReachTheCurrentSheetOnly()
    {
        Scintilla *a = Scintilla::newSheet();
        Scintilla *b = Scintilla::newSheet();
        QToolBar *bar = Scintilla::toolBar(QStringLiteral("edit"));
        QVERIFY(bar);
        // A null result both for a tool bar that exists already and for a name that is unknown.
        QVERIFY(!Scintilla::createToolBar(QStringLiteral("edit"), nullptr));
        QVERIFY(!Scintilla::createToolBar(QStringLiteral("other"), nullptr));
        // Fixes the number of commands, so that one added or lost is noticed here.
        QCOMPARE(Scintilla::cmdActions().size(), 16);
        CmdAction *setMark = nullptr;
        for (CmdAction *c : Scintilla::cmdActions()) {
            // The action is found by its command word and not by its place in the list, which may
            // change.
            if (c->commandWord() == QLatin1String("setMark"))
                setMark = c;
            if (c->commandWord() == QLatin1String("saveAs"))
                QVERIFY(c->objectName().isEmpty());
        }
        QVERIFY(setMark);
        a->setText(QStringLiteral("1\n2\n"));
        b->setText(QStringLiteral("1\n2\n"));
        Scintilla::setCurrentSheet(b);
        setMark->trigger();
        QVERIFY(b->hasMark(0));
        QVERIFY(!a->hasMark(0));

        // A destroyed sheet is no longer the current one: commands and the find dialog stop.
        a->setModified(false);
        b->setModified(false);
        delete b;
        // Deleting the current sheet leaves none; a does not take its place, and the command
        // triggered next has to do nothing rather than reach a deleted object.
        QCOMPARE(Scintilla::currentSheet(), nullptr);
        setMark->trigger();
        QVERIFY(!a->hasMark(0));
        delete a;
    }

    // Walks through the matches first, then replaces one by one, and at the end all at once.
    void findAndReplace()
    {
        Scintilla sheet;
        sheet.setText(QStringLiteral("ab Ab ab"));
        sheet.setCursorPosition(0, 0);
        sheet.search();
        ScinSearchDialog *dialog = sheet.searchDialog();
        dialog->searchBox()->setEditText(QStringLiteral("ab"));
        QList<int> starts;
        // Each find goes on behind the match before it. With case ignored, "ab Ab ab" gives the
        // columns 0, 3 and 6.
        for (int i = 0; i < 3; ++i) {
            dialog->find();
            int lf, xf, lt, xt;
            sheet.getSelection(&lf, &xf, &lt, &xt);
            starts << xf;
        }
        QCOMPARE(starts, (QList<int>{0, 3, 6}));
        // After the last match the search reports false and does not start again at the top; the
        // last match stays selected.
        QVERIFY(!dialog->findTextRepeate());
        QCOMPARE(sheet.selectedText(), QStringLiteral("ab"));

        // "Ab" selected by a case-insensitive search: "Ersetzen" does not replace it.
        sheet.setCursorPosition(0, 2);
        dialog->find();
        QCOMPARE(sheet.selectedText(), QStringLiteral("Ab"));
        dialog->replaceBox()->setEditText(QStringLiteral("X"));
        // Since "Ab" is not exactly the searched text, this call just moves on to the "ab" at
        // column 6. The second call finds an exact match selected and replaces it.
        dialog->replace();
        QCOMPARE(sheet.text(), QStringLiteral("ab Ab ab"));
        QCOMPARE(sheet.selectedText(), QStringLiteral("ab"));
        dialog->replace();
        QCOMPARE(sheet.text(), QStringLiteral("ab Ab X"));

        dialog->searchBox()->setEditText(QStringLiteral("a"));
        dialog->replaceBox()->setEditText(QStringLiteral("b"));
        // Unlike the single replacement, this one follows the case option alone, so the a of "ab"
        // and the A of "Ab" both become b. One undo takes back both.
        dialog->replaceAll();
        QCOMPARE(sheet.text(), QStringLiteral("bb bb X"));
        sheet.undo();
        QCOMPARE(sheet.text(), QStringLiteral("ab Ab X"));
        dialog->hide();
    }

    // Each window's find dialog works on its own sheet, whichever sheet had the focus since.
    void findDialogActsOnItsOwnSheet()
    {
        // Two sheets with the same text: a dialog working on the wrong one would find its match
        // there and change it unnoticed.
        Scintilla *a = Scintilla::newSheet();
        Scintilla *b = Scintilla::newSheet();
        a->setText(QStringLiteral("<amount>100.00</amount>"));
        b->setText(QStringLiteral("<amount>100.00</amount>"));
        // Cleared so that the flag, looked at further down, would give away any change made to b.
        b->setModified(false);
        a->search();
        ScinSearchDialog *dialog = a->searchDialog();
        dialog->searchBox()->setEditText(QStringLiteral("100.00"));
        dialog->replaceBox()->setEditText(QStringLiteral("80.00"));

        // A click into B makes it the current sheet of the tool bars.
        Scintilla::setCurrentSheet(b);
        a->setReadOnly(true); // a sent invoice
        // On a read-only sheet both ways of replacing must leave the text alone, while find still
        // selects its match.
        dialog->replaceAll();
        a->setCursorPosition(0, 0);
        dialog->find();
        dialog->replace();
        QCOMPARE(a->text(), QStringLiteral("<amount>100.00</amount>"));
        QCOMPARE(a->selectedText(), QStringLiteral("100.00"));
        // The refused replacement must not be diverted to the current sheet either.
        QCOMPARE(b->text(), QStringLiteral("<amount>100.00</amount>"));
        QVERIFY(!b->isModified());

        a->setReadOnly(false);
        // The sheet can be written again and b is still the current one; the change has to arrive
        // in a.
        dialog->replaceAll();
        QCOMPARE(a->text(), QStringLiteral("<amount>80.00</amount>"));
        QCOMPARE(b->text(), QStringLiteral("<amount>100.00</amount>"));

        // B closed meanwhile: A's dialog still works on A.
        b->setModified(false);
        // Leaves no current sheet behind, so the dialog can work on only if it keeps its own
        // sheet.
        delete b;
        dialog->searchBox()->setEditText(QStringLiteral("80.00"));
        dialog->replaceBox()->setEditText(QStringLiteral("75.00"));
        dialog->replaceAll();
        QCOMPARE(a->text(), QStringLiteral("<amount>75.00</amount>"));
        dialog->hide();
        a->setModified(false);
        delete a;
    }

    // "Alle ersetzen" with "Nur ganze Wörter" changes the whole words only, as the search and
    // "Ersetzen" find them: no digits inside a reference or an amount, no part of a street.
    void replaceAllKeepsToWholeWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<bool>("caseSensitive");
        QTest::addColumn<QString>("expected");
        // 8000 also occurs in "800012345678" and "18000.00", but with digits beside it, so neither
        // is a whole word. Quotation marks and angle brackets do end a word.
        QTest::newRow("zip code, not the reference nor the amount")
            << QStringLiteral("<zip>8000</zip>\n<esr ref=\"800012345678\" amount=\"18000.00\"/>\n<city zip=\"8000\">")
            << QStringLiteral("8000") << QStringLiteral("8001") << true
            << QStringLiteral("<zip>8001</zip>\n<esr ref=\"800012345678\" amount=\"18000.00\"/>\n<city zip=\"8001\">");
        // Case is ignored here, so the "bern" at the end is replaced as well and takes the
        // spelling of the replacement. "Bernstrasse" and "Berner" go on with letters and stay.
        QTest::newRow("town, not the street nor the bank")
            << QStringLiteral("<city>Bern</city><street>Bernstrasse 3</street><bank>Berner Kantonalbank</bank> bern")
            << QStringLiteral("Bern") << QStringLiteral("Biel") << false
            << QStringLiteral("<city>Biel</city><street>Bernstrasse 3</street><bank>Berner Kantonalbank</bank> Biel");
        // Two matches become four numbers and no more: text just inserted must not be searched
        // again, or the replacing would never come to an end.
        QTest::newRow("replacement holding the searched word")
            << QStringLiteral("a 8000 b 8000") << QStringLiteral("8000") << QStringLiteral("8000 8000") << true
            << QStringLiteral("a 8000 8000 b 8000 8000");
    }

    void replaceAllKeepsToWholeWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, search);
        QFETCH(QString, replacement);
        QFETCH(bool, caseSensitive);
        QFETCH(QString, expected);
        Scintilla sheet;
        sheet.setText(text);
        // In the first row this is the last line, with a match above it, so replaceAll has to
        // cover the text before the cursor as well.
        sheet.setCursorPosition(1, 3);
        sheet.search();
        ScinSearchDialog *dialog = sheet.searchDialog();
        dialog->wholeWordsOption()->setChecked(true);
        dialog->caseOption()->setChecked(caseSensitive);
        dialog->searchBox()->setEditText(search);
        dialog->replaceBox()->setEditText(replacement);
        dialog->replaceAll();
        QCOMPARE(sheet.text(), expected);
        // The search agrees: no whole word is left to find.
        if (!replacement.contains(search))
            QVERIFY(!sheet.findFirst(search, false, caseSensitive, true, false, true, 0, 0, false));
        // One undo step takes all of it back.
        sheet.undo();
        // The whole replacement is a single undo step, however many matches it had.
        QCOMPARE(sheet.text(), text);
        dialog->hide();
        sheet.setModified(false);
    }

    // The menu depends on where the click falls, on the title of the sheet, on its view and on
    // whether it may be edited.
    void contextMenus()
    {
        ScinMultiView view;
        view.resize(400, 300);
        view.show();
        Scintilla *sheet = view.mainSheet();
        sheet->setText(QStringLiteral("x &amp; y;\nz\n"));
        sheet->setWindowTitle(QStringLiteral("C:/daten/Brief.TXT"));
        // The widths of the three margins together give the x where the text begins; 20 more lies
        // clearly inside it.
        const int margin = sheet->marginWidth(0) + sheet->marginWidth(1) + sheet->marginWidth(2);
        QScopedPointer<QMenu> menu(sheet->buildContextMenu(QPoint(margin + 20, 5)));
        const QStringList texts = menuTexts(menu.data());
        QVERIFY(texts.contains(QStringLiteral("Konvertieren")));
        QVERIFY(texts.contains(QStringLiteral("Fenster teilen(vertikal)")));
        // There is no split to undo yet, and for a .TXT file, in capitals here, commenting is not
        // offered.
        QVERIFY(!texts.contains(QStringLiteral("Fensterteilung aufheben")));
        QVERIFY(!texts.contains(QStringLiteral("Aus-/Entkommentieren")));

        sheet->setMark(0);
        // An x of 2 falls into the first margin, where the menu is about the bookmark of the line
        // clicked.
        QScopedPointer<QMenu> marginMenu(sheet->buildContextMenu(QPoint(2, 5)));
        QCOMPARE(menuTexts(marginMenu.data()),
                 (QStringList{QStringLiteral("Lesezeichen löschen"), QStringLiteral("-"),
                              QStringLiteral("Alle Lesezeichen löschen")}));
        marginMenu->actions().first()->trigger();
        QVERIFY(!sheet->hasMark(0));

        Scintilla readOnly;
        readOnly.setReadOnly(true);
        QScopedPointer<QMenu> ro(readOnly.buildContextMenu(QPoint(200, 5)));
        const QStringList roTexts = menuTexts(ro.data());
        QCOMPARE(roTexts.mid(0, 3), (QStringList{QStringLiteral("Kopieren"), QStringLiteral("-"),
                                                 QStringLiteral("Alle auswählen")}));
        // Copying stays in the menu without a selection, but is greyed out. This sheet stands in
        // no view, so it has no split entries either.
        QVERIFY(!ro->actions().first()->isEnabled());
        QVERIFY(!roTexts.contains(QStringLiteral("Konvertieren")));
        QVERIFY(!roTexts.contains(QStringLiteral("Fenster teilen(vertikal)")));
        view.mainSheet()->setModified(false);
    }

    void pdfBesideTheFile()
    {
        QTemporaryDir dir;
        Scintilla sheet;
        sheet.setText(QStringLiteral("<r>Inhalt</r>\n"));
        // The PDF takes its folder and name from the title, so a title is enough and a.xml itself
        // need not exist.
        sheet.setWindowTitle(dir.filePath(QStringLiteral("a.xml")));
        sheet.toPdf();
        const QByteArray pdf = readBytes(dir.filePath(QStringLiteral("a.xml_000.pdf")));
        QVERIFY(pdf.startsWith("%PDF"));
        // A second run replaces the PDF under the same name instead of counting up to a new one,
        // as the folder listing at the end confirms.
        QVERIFY(sheet.toPdf());

        // On a full disk the PDF made before stays whole, and toPdf says it failed.
        bool made = true;
        {
            // The limit holds while this object lives. The inner block ends it before the results
            // are looked at, so that nothing else in the test runs under it.
            const TestSupport::FileSizeLimit full(2048);
            QVERIFY(full.isSet());
            made = sheet.toPdf();
        }
        QVERIFY(!made);
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("a.xml_000.pdf"))), pdf);
        // The folder holds the old PDF and nothing else, so the failed attempt left no partial
        // file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.xml_000.pdf")});
    }
};

VESK_TEST(TstScintilla)
#include "tst_scintilla.moc"
