// The split editor of the validator window ("Fenster teilen"), driven through the transfer window
// as the user reaches it ("XML-Dokument anzeigen" on a list row): every pane saves the file the
// window holds now, under the window's disk stamp, write checks and encoding, follows the window
// to another file, and a file dropped on a pane asks about unsaved typing first.
#include "button.h"
#include "scinmultiview.h"
#include "scintilla.h"
#include "testregistry.h"
#include "testsupport.h"
#include "xmlvalidator.h"
#include "transferfixture.h"

#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <QtTest>

#include <memory>

using namespace TransferTest;
using P5::InvoiceTransfer_Window;
using P5::Scintilla;
using P5::XmlValidator;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool replaceBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Answers the next modal message box with the button; what it showed lands in seen. Stops with
// the object, so that a box that never came cannot be answered by a later one of another case.
class NextBox
{
public:
    NextBox(const QString &button, QString *seen)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, button, seen]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            *seen = box->windowTitle() + QLatin1Char('|') + box->text();
            m_timer.stop();
            for (QAbstractButton *b : box->buttons())
                if (b->text() == button) {
                    b->click();
                    break;
                }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// Chooses the file in the next file dialog (the window's "Öffnen").
void chooseInNextFileDialog(const QString &file)
{
    QTimer::singleShot(0, [file] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

QAction *findAction(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction *inner = findAction(a->menu(), text))
                return inner;
    }
    return nullptr;
}

P5::Button *buttonWithText(QWidget *window, const QString &text)
{
    for (P5::Button *b : window->findChildren<P5::Button *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// "Fenster teilen(vertikal)" from the editor's context menu: the lower pane.
Scintilla *splitEditor(XmlValidator *validator)
{
    Scintilla *editor = validator->editor();
    const int margins = editor->marginWidth(0) + editor->marginWidth(1) + editor->marginWidth(2);
    std::unique_ptr<QMenu> menu(editor->buildContextMenu(QPoint(margins + 20, 5)));
    QAction *split = findAction(menu.get(), QStringLiteral("Fenster teilen(vertikal)"));
    if (!split)
        return nullptr;
    split->trigger();
    P5::ScinMultiView *view = validator->editor()->multiView();
    return view && view->count() == 2 ? qobject_cast<Scintilla *>(view->widget(1)) : nullptr;
}

// Types into the pane at the start of its second line (below the XML declaration).
void typeInto(Scintilla *pane, const QString &text)
{
    pane->setFocus();
    pane->setCursorPosition(1, 0);
    QTest::keyClicks(pane, text);
}

void pressCtrlS(Scintilla *pane)
{
    QTest::keyClick(pane, Qt::Key_S, Qt::ControlModifier);
}

// The created file of invoice 123, and 124 told apart by a comment of its own.
struct Files {
    Folder f;
    QString invoice123, invoice124, sent123;

    Files()
    {
        invoice123 = f.copySample(QStringLiteral("existing44_2.xml"), f.created, QStringLiteral("Rechnung_00000123.xml"));
        invoice124 = f.copySample(QStringLiteral("existing44_2.xml"), f.created, QStringLiteral("Rechnung_00000124.xml"));
        QByteArray bytes = bytesOf(invoice124);
        bytes.insert(bytes.indexOf('\n') + 1, "<!-- Rechnung 124 -->\n");
        replaceBytes(invoice124, bytes);
        f.registerInvoice(invoice124);
        sent123 = f.copySample(QStringLiteral("existing44_2.xml"), f.transmitted,
                               QStringLiteral("Rechnung_00000123_4711.xml"));
    }
};

// "XML-Dokument anzeigen" on the row of the file in its list.
XmlValidator *showDocument(InvoiceTransfer_Window *w, const QString &file)
{
    const bool sent = file.contains(QStringLiteral("/transmitted/"));
    P5::TableView *list = sent ? w->transmittedList() : w->createdList();
    const int row = column(list, 4).indexOf(file);
    if (row < 0)
        return nullptr;
    list->setCurrentRow(row);
    if (sent)
        w->validateTransmittedXML();
    else
        w->validateCreatedXML();
    return XmlValidator::windowFor(file);
}

// Closes the window without keeping what a case left unsaved.
void closeValidator(InvoiceTransfer_Window *w, QPointer<XmlValidator> validator)
{
    if (validator)
        validator->editor()->dropUnsavedWork();
    emit w->appExit();
    QTRY_VERIFY(validator.isNull());
}

} // namespace

class TestValidatorPanes : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { takeMessages(); }

    // Split, "Öffnen" of invoice 124, typing in the lower pane and Ctrl+S there: 124 takes the
    // typing, the file shown when the window was split keeps its bytes, whether it was created
    // or a sent record, and the pane names the window's file.
    void paneSavesTheFileTheWindowHoldsNow_data()
    {
        QTest::addColumn<bool>("sentFirst");
        QTest::newRow("a created invoice shown first") << false;
        QTest::newRow("a sent record shown first") << true;
    }

    void paneSavesTheFileTheWindowHoldsNow()
    {
        QFETCH(bool, sentFirst);
        Files files;
        const QString first = sentFirst ? files.sent123 : files.invoice123;
        const QByteArray firstBytes = bytesOf(first);
        QPointer<InvoiceTransfer_Window> w = openWindow(files.f);
        w->fillData();
        QVERIFY(settle(w));
        QPointer<XmlValidator> validator = showDocument(w, first);
        QVERIFY(validator);
        QCOMPARE(validator->isReadOnly(), sentFirst);
        Scintilla *pane = splitEditor(validator);
        QVERIFY(pane);

        chooseInNextFileDialog(files.invoice124);
        buttonWithText(validator, QStringLiteral("  Öffnen"))->click();
        QCOMPARE(validator->xmlFile(), files.invoice124);
        QVERIFY(!validator->isReadOnly());

        typeInto(pane, QStringLiteral("<!-- unten -->"));
        QVERIFY(validator->editor()->isModified());
        pressCtrlS(pane);
        QCOMPARE(bytesOf(first), firstBytes);
        const QByteArray saved = bytesOf(files.invoice124);
        QVERIFY(saved.contains("<!-- unten -->"));
        QVERIFY(saved.contains("<!-- Rechnung 124 -->"));
        QVERIFY(!validator->editor()->isModified());
        QCOMPARE(pane->windowTitle(), files.invoice124);
        closeValidator(w, validator);
        QCOMPARE(bytesOf(first), firstBytes);
        delete w;
    }

    // The window's own checks hold for a save from the pane: a file another program changed
    // since it was loaded is not written over ("Abbrechen" keeps both the file and the typing),
    // an emptied text is refused with a message, and a Windows-1252 file stays Windows-1252.
    void paneSavesUnderTheWindowsChecks_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("changed by another program") << "changed";
        QTest::newRow("emptied") << "emptied";
        QTest::newRow("Windows-1252") << "1252";
    }

    void paneSavesUnderTheWindowsChecks()
    {
        QFETCH(QString, kind);
        Files files;
        const QString file = files.invoice123;
        if (kind == QLatin1String("1252")) {
            // No encoding named, one character outside ASCII in the 8-bit code page.
            QByteArray bytes = bytesOf(file);
            bytes.replace(" encoding=\"UTF-8\"", "");
            bytes.insert(bytes.indexOf('\n') + 1, "<!-- Z\xFCrich -->\n");
            QVERIFY(replaceBytes(file, bytes));
        }
        QPointer<InvoiceTransfer_Window> w = openWindow(files.f);
        w->fillData();
        QVERIFY(settle(w));
        QPointer<XmlValidator> validator = showDocument(w, file);
        QVERIFY(validator);
        Scintilla *pane = splitEditor(validator);
        QVERIFY(pane);

        QString seen;
        if (kind == QLatin1String("changed")) {
            typeInto(pane, QStringLiteral("<!-- unten -->"));
            const QByteArray other = bytesOf(file).replace("<invoice:request", "<!-- anderes Programm --><invoice:request");
            QVERIFY(replaceBytes(file, other));
            {
                NextBox box(QStringLiteral("Abbrechen"), &seen);
                pressCtrlS(pane);
            }
            QVERIFY2(seen.startsWith(QStringLiteral("Speichern|Die Datei wurde seit dem Laden")), qPrintable(seen));
            QCOMPARE(bytesOf(file), other);
            QVERIFY(validator->editor()->isModified());
            QVERIFY(validator->editor()->text().contains(QStringLiteral("<!-- unten -->")));
        } else if (kind == QLatin1String("emptied")) {
            const QByteArray before = bytesOf(file);
            pane->setFocus();
            pane->selectAll(true);
            QTest::keyClick(pane, Qt::Key_Delete);
            QVERIFY(validator->editor()->text().isEmpty());
            {
                NextBox box(QStringLiteral("OK"), &seen);
                pressCtrlS(pane);
            }
            QVERIFY2(seen.startsWith(QStringLiteral("Speichern|Der Text ist leer und wird nicht gespeichert")),
                     qPrintable(seen));
            QCOMPARE(bytesOf(file), before);
        } else {
            typeInto(pane, QStringLiteral("<!-- Gruesse -->"));
            pressCtrlS(pane);
            const QByteArray saved = bytesOf(file);
            QVERIFY(saved.contains("<!-- Gruesse -->"));
            QVERIFY(saved.contains("<!-- Z\xFCrich -->"));
            QVERIFY(!saved.contains("\xC3\xBC"));
        }
        closeValidator(w, validator);
        delete w;
    }

    // A file dropped on the lower pane while it holds unsaved typing is asked about as a drop on
    // the window is: "Abbrechen" keeps the typing and the window on its file.
    void dropOnThePaneAsksAboutTyping()
    {
        Files files;
        QPointer<InvoiceTransfer_Window> w = openWindow(files.f);
        w->fillData();
        QVERIFY(settle(w));
        QPointer<XmlValidator> validator = showDocument(w, files.invoice123);
        QVERIFY(validator);
        Scintilla *pane = splitEditor(validator);
        QVERIFY(pane);
        typeInto(pane, QStringLiteral("<!-- unten -->"));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(files.invoice124)});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pane->viewport(), &enter);
        QString seen;
        {
            NextBox box(QStringLiteral("Abbrechen"), &seen);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(pane->viewport(), &drop);
        }
        QVERIFY2(seen.startsWith(QStringLiteral("Datei schliessen|Das Dokument:\n") + files.invoice123), qPrintable(seen));
        QCOMPARE(validator->xmlFile(), files.invoice123);
        QCOMPARE(pane->windowTitle(), files.invoice123);
        QVERIFY(validator->editor()->isModified());
        QVERIFY(validator->editor()->text().contains(QStringLiteral("<!-- unten -->")));
        QVERIFY(!validator->editor()->text().contains(QStringLiteral("Rechnung 124")));
        closeValidator(w, validator);
        delete w;
    }
};

VESK_TEST(TestValidatorPanes)
#include "tst_validatorpanes.moc"
