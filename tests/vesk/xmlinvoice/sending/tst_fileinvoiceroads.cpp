// The windows that list invoice files (the practice program's windows of XML files and of
// responses, the transfer program's window) read the practice database's invoice for a file only
// after asking whose invoice the file holds (SentRecord::whoseInvoice): a function of theirs that
// opens the database asks it first, or is named below with the reason it reads no invoice of a
// file. A new road that looks an invoice up by a file's number alone fails here.
#include "cppsource.h"
#include "testregistry.h"

#include <QtTest>

namespace {

using CppSource::Token;

bool isText(const Token &t, const char *text)
{
    return t.kind == Token::Operator && t.text == QLatin1String(text);
}

// The qualified name of the function whose body opens at the "{" at `brace` ("" for any other
// block): the word before the parameter list a ")" (perhaps followed by const, override,
// noexcept) closes right before the brace; a constructor's initializers are passed over.
QString definedFunction(const QList<Token> &all, int brace)
{
    static const QStringList trailing{QStringLiteral("const"), QStringLiteral("override"), QStringLiteral("noexcept")};
    static const QStringList control{QStringLiteral("if"), QStringLiteral("for"), QStringLiteral("while"),
                                     QStringLiteral("switch"), QStringLiteral("catch")};
    int i = brace - 1;
    while (i >= 0 && all.at(i).kind == Token::Word && trailing.contains(all.at(i).text))
        --i;
    for (;;) {
        if (i < 0 || !isText(all.at(i), ")"))
            return QString();
        int depth = 0;
        int open = i;
        for (; open >= 0; --open) {
            if (isText(all.at(open), ")"))
                ++depth;
            else if (isText(all.at(open), "(") && --depth == 0)
                break;
        }
        if (open < 1 || all.at(open - 1).kind != Token::Word || control.contains(all.at(open - 1).text))
            return QString();
        // A member initializer "m(x)" after ":" or ",": back to the constructor's own list.
        if (open >= 2 && (isText(all.at(open - 2), ",") || isText(all.at(open - 2), ":"))
            && !isText(all.at(open - 2), "::")) {
            i = open - 3;
            while (i >= 0 && !isText(all.at(i), ")"))
                --i;
            continue;
        }
        QString name = all.at(open - 1).text;
        for (int k = open - 2; k >= 1 && isText(all.at(k), "::") && all.at(k - 1).kind == Token::Word; k -= 2)
            name = all.at(k - 1).text + QStringLiteral("::") + name;
        return name;
    }
}

struct Use
{
    QString function;
    int line;
    bool asked; // whoseInvoice called in the function before this use
};

// Each opening of the practice database in a source, with the function it stands in.
QList<Use> databaseOpenings(const QString &source)
{
    static const QStringList openers{QStringLiteral("connectDatabase"), QStringLiteral("PSQLiteDatabase"),
                                     QStringLiteral("createDatabase"), QStringLiteral("openReadOnly")};
    const QList<Token> all = CppSource::tokens(source);
    QList<Use> uses;
    QStringList stack; // the function of each open brace ("" for other blocks)
    QString function;
    bool asked = false;
    for (int i = 0; i < all.size(); ++i) {
        const Token &t = all.at(i);
        if (isText(t, "{")) {
            const QString name = definedFunction(all, i);
            if (function.isEmpty() && !name.isEmpty()) {
                function = name;
                asked = false;
                stack << QStringLiteral("\x01") + name;
            } else {
                stack << QString();
            }
        } else if (isText(t, "}") && !stack.isEmpty()) {
            if (stack.takeLast().startsWith(QLatin1Char('\x01')))
                function.clear();
        } else if (t.kind == Token::Word && t.text == QLatin1String("whoseInvoice")) {
            asked = true;
        } else if (t.kind == Token::Word && openers.contains(t.text) && !function.isEmpty()) {
            uses << Use{function, t.line, asked};
        }
    }
    return uses;
}

} // namespace

class TestFileInvoiceRoads : public QObject
{
    Q_OBJECT

private slots:
    // The scan finds a function that opens the database without asking, and passes one that
    // asks first.
    void scanTellsTheRoads()
    {
        const QString source = QStringLiteral(
            "void W::a() { const auto o = SentRecord::whoseInvoice(p, d); PSQLiteDatabase db; }\n"
            "W::W(int x) : m(x), n(0) { PSQLiteDatabase db; if (x) { connectDatabase(&db); } }\n"
            "void W::b() { auto f = [&]() { return 1; }; Database *db = createDatabase(s, f); "
            "SentRecord::whoseInvoice(p, d); }\n");
        const QList<Use> uses = databaseOpenings(source);
        QCOMPARE(uses.size(), 4);
        QCOMPARE(uses.at(0).function, QStringLiteral("W::a"));
        QVERIFY(uses.at(0).asked);
        QCOMPARE(uses.at(1).function, QStringLiteral("W::W"));
        QVERIFY(!uses.at(1).asked && !uses.at(2).asked);
        QCOMPARE(uses.at(3).function, QStringLiteral("W::b"));
        QVERIFY(!uses.at(3).asked);
    }

    void everyWindowAsksWhoseInvoiceAFileHolds()
    {
        // Functions that open the database for something other than the invoice of a file.
        const QMap<QString, QString> apart{
            {QStringLiteral("PInvoiceResponse_Window::PInvoiceResponse_Window"),
             QStringLiteral("reads the therapists' names to offer the download that deletes on the server")},
        };
        const QStringList windows{QStringLiteral("vesk/xmlinvoice/sending/pinvoicewindow.cpp"),
                                  QStringLiteral("vesk/xmlinvoice/sending/pinvoiceresponsewindow.cpp"),
                                  QStringLiteral("vesk_transfer/transfer/invoicetransferwindow.cpp"),
                                  QStringLiteral("vesk_transfer/transfer/sideactions.cpp"),
                                  QStringLiteral("vesk_transfer/transfer/sending.cpp"),
                                  QStringLiteral("vesk_transfer/transfer/startup.cpp")};
        QStringList bypasses;
        QSet<QString> asking;
        int scanned = 0;
        for (const CppSource::File &file : CppSource::files({QStringLiteral("vesk/xmlinvoice/sending"),
                                                            QStringLiteral("vesk_transfer/transfer")})) {
            if (!windows.contains(file.name))
                continue;
            ++scanned;
            for (const Use &use : databaseOpenings(CppSource::read(file))) {
                if (use.asked)
                    asking << use.function;
                else if (!apart.contains(use.function))
                    bypasses << QStringLiteral("%1:%2 %3").arg(file.name).arg(use.line).arg(use.function);
            }
        }
        QCOMPARE(scanned, windows.size());
        QVERIFY2(bypasses.isEmpty(), qPrintable(bypasses.join(QLatin1Char('\n'))));
        // The roads known today ask it.
        for (const char *road : {"PInvoice_Window::createReminderXml", "InvoiceTransfer_Window::showPdf"})
            QVERIFY2(asking.contains(QLatin1String(road)), road);
    }
};

VESK_TEST(TestFileInvoiceRoads)
#include "tst_fileinvoiceroads.moc"
