// A program folder for the transfer window: medidata440 with the three XML folders, the published
// schemas as the program's own (medidata440/xsd_files, set as the transfer program's start sets
// it) and copied into the created and the transmitted folder, the client's stand-in installed as
// medidata440/mediPortAppl_v2, and the window over it.
#pragma once

#include "invoicetransferwindow.h"
#include "message.h"
#include "programschema.h"
#include "sendjournal.h"
#include "tableview.h"
#include "testsupport.h"
#include "threadvalidate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>

namespace TransferTest {

inline QString sharedDir()
{
    return TestSupport::sharedDir();
}

inline QString sampleFile(const QString &name)
{
    return sharedDir() + QStringLiteral("/samples/xml/") + name;
}

inline QStringList sampleNames()
{
    return QDir(sharedDir() + QStringLiteral("/samples/xml")).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
}

struct Folder
{
    TestSupport::TempProgramFolder program;
    QString base;
    QString created, transmitted, archive;
    QString schemas; // the program's own

    // `sub`: the program folder lies in that folder of the temporary one (a name of the user's).
    explicit Folder(bool withSchemas = true, const QString &sub = QString())
    {
        base = QDir(program.path() + sub).absolutePath();
        created = base + QStringLiteral("/medidata440/XMLinvoices/created");
        transmitted = base + QStringLiteral("/medidata440/XMLinvoices/transmitted");
        archive = base + QStringLiteral("/medidata440/XMLinvoices/archive");
        schemas = base + QStringLiteral("/medidata440/xsd_files");
        for (const QString &f : {created, transmitted, archive, schemas})
            QDir().mkpath(f);
        if (withSchemas) {
            const QStringList names = QDir(sharedDir() + QStringLiteral("/xsd")).entryList({QStringLiteral("*.xsd")}, QDir::Files);
            for (const QString &name : names)
                for (const QString &f : {created, transmitted, schemas})
                    QFile::copy(sharedDir() + QStringLiteral("/xsd/") + name, f + QLatin1Char('/') + name);
        }
        P5::ProgramSchema::setFolder(schemas);
        const QString client = base + QStringLiteral("/medidata440/mediPortAppl_v2");
        QFile::copy(QStringLiteral(FAKE_MEDIPORT), client);
        QFile(client).setPermissions(QFile(client).permissions() | QFileDevice::ExeOwner);
        TestSupport::writeFile(file(QStringLiteral("vesk.ini")), "[XML-Dateien]\nTimeOut=30\n");
        // A practice database (one table): the record of sendings lives in it.
        {
            sqlite3 *db = nullptr;
            if (sqlite3_open(QFile::encodeName(file(QStringLiteral("praxis.db"))).constData(), &db)
                == SQLITE_OK)
                sqlite3_exec(db,
                             "CREATE TABLE patienten_1_vesk (nr INTEGER);"
                             "CREATE TABLE r_vesk (nr INT4, esr CHAR(60), storno CHAR(1), protect CHAR(1), "
                             "release CHAR(8), mahnung CHAR(1), ref INT8, datum_uhr CHAR(22), art CHAR(3), "
                             "kopie CHAR(1), vergart CHAR(2), pat_nr INT4, pat_fallnr INT4, gesamt_betrag CHAR(10), "
                             "anz_betrag CHAR(10), anz_datum CHAR(10), bezahlt_betrag CHAR(10), "
                             "bezahlt_datum CHAR(10), bezahlt_ok CHAR(1));",
                             nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
    }

    // A file of the program folder.
    QString file(const QString &relative) const { return base + QLatin1Char('/') + relative; }
    QByteArray read(const QString &relative) const { return TestSupport::readFile(file(relative)); }

    // A statement on the practice database with bound values; false on an error.
    bool exec(const char *sql, const QStringList &values = {}) const
    {
        sqlite3 *db = nullptr;
        bool ok = sqlite3_open(QFile::encodeName(file(QStringLiteral("praxis.db"))).constData(), &db) == SQLITE_OK;
        sqlite3_stmt *st = nullptr;
        ok = ok && sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK;
        QList<QByteArray> texts;
        for (int i = 0; ok && i < values.size(); ++i) {
            texts << values.at(i).toUtf8();
            ok = sqlite3_bind_text(st, i + 1, texts.last().constData(), texts.last().size(), SQLITE_TRANSIENT) == SQLITE_OK;
        }
        ok = ok && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return ok;
    }

    // The invoice of a file in the practice database as the file says it is (number and amount):
    // an invoice that may be sent.
    bool registerInvoice(const QString &path) const
    {
        const SentRecord::FileInvoice invoice
            = SentRecord::readFileInvoice(QFileInfo(path).fileName(), TestSupport::readFile(path));
        if (!invoice.readable)
            return false;
        const QString number = QString::number(invoice.number);
        return exec("DELETE FROM r_vesk WHERE nr = ?;", {number})
               && exec("INSERT INTO r_vesk (nr, storno, mahnung, gesamt_betrag) VALUES (?, '0', '0', ?);",
                       {number, invoice.amount});
    }

    // A sample copied into the folder; one copied into the created folder has its invoice in the
    // practice database, as the creation leaves it.
    QString copySample(const QString &sample, const QString &folder, const QString &name = QString()) const
    {
        const QString target = folder + QLatin1Char('/') + (name.isEmpty() ? sample : name);
        QFile::remove(target);
        QFile::copy(sampleFile(sample), target);
        QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
        if (folder == created)
            registerInvoice(target);
        return target;
    }

    // The client's scenario (one command per line, see the stand-in).
    void scenario(const QString &lines) const
    {
        TestSupport::writeFile(file(QStringLiteral("medidata440/fake_scenario.txt")), lines.toUtf8());
    }
};

inline P5::InvoiceTransfer_Window *openWindow(const Folder &f, const QString &target = QStringLiteral("MediData"))
{
    auto *w = new P5::InvoiceTransfer_Window(nullptr, QApplication::font(), target, QStringLiteral("de"), f.base,
                                             f.created, f.transmitted, f.archive, QStringLiteral("9.9"));
    w->setDatabaseFile(f.base + QStringLiteral("/praxis.db"));
    w->setIniFile(f.base + QStringLiteral("/vesk.ini"));
    w->resize(1200, 900);
    w->show();
    w->balanceSplitter();
    return w;
}

// Waits until neither list validates any more and the results have reached the rows.
inline bool settle(P5::InvoiceTransfer_Window *w, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!w->createdThread()->isRunning() && !w->transmittedThread()->isRunning() && !w->isFilling()) {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

// File name -> the row's texts.
inline QMap<QString, QStringList> rowsByName(P5::TableView *list)
{
    QMap<QString, QStringList> rows;
    for (int r = 0; r < list->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < 7; ++c)
            row << list->cellText(r, c);
        rows.insert(QFileInfo(row.at(4)).fileName(), row);
    }
    return rows;
}

inline QStringList column(P5::TableView *list, int col)
{
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r)
        texts << list->cellText(r, col);
    return texts;
}

// Clicks the button with the text on the next modal message box; its text lands in *seen.
inline void answerNextBox(const QString &button, QString *seen = nullptr)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, button, seen]() {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (seen)
            *seen = box->windowTitle() + QLatin1Char('|') + box->text();
        for (QAbstractButton *b : box->buttons())
            if (b->text() == button) {
                b->click();
                break;
            }
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// The texts of the information messages shown; they are closed.
inline QStringList takeMessages()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *m = qobject_cast<P5::Message *>(w)) {
            if (m->isVisible()) {
                texts << m->text();
                m->close();
            }
        }
    }
    QCoreApplication::processEvents();
    return texts;
}

// Marks rows of the list by Control-clicks.
inline void markRows(P5::TableView *list, const QList<int> &rows)
{
    list->clearSelection();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    for (int row : rows) {
        const QVector<int> tops = list->rowTops();
        const int k = row - list->firstRow();
        const QPoint p(20, (k < tops.size() ? tops.at(k) : tops.value(tops.size() - 1)) + 3);
        QMouseEvent move(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        QMouseEvent down(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(list, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(list, &up);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(list, &release);
}

} // namespace TransferTest
