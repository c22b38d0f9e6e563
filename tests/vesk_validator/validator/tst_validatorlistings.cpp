// The test window's catalogue listings and the documentation of the component's interfaces.
#include "sumexfixture.h"
#include "tarmedvalidator.h"
#include "testregistry.h"

#include <QApplication>
#include <QTabWidget>
#include <QTextBrowser>
#include <QtTest>

using namespace Z5;

namespace {

// Finds windows that the slots open without handing back a pointer: visible top-level widgets of
// type T with the given object name. Qt promises no order for topLevelWidgets(), so a caller can
// rely on a position in the result only where the windows are alike, as in listings().
template <class T> QList<T *> topLevelNamed(const QString &name)
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && t->objectName() == name && t->isVisible())
            found << t;
    }
    return found;
}

} // namespace

class TstValidatorListings : public QObject
{
    Q_OBJECT

    TestSupport::SumexFixture m_fixture;

private slots:
    // Set before the first window is built, since a TarmedValidator looks for its component in
    // this folder on construction.
    void initTestCase() { qputenv("VESK_COMPONENTS", m_fixture.componentsFolder().toLocal8Bit()); }

    // Runs after each data row. Listings left open would be found again by the next row, which
    // expects exactly two and would then count 2 + 2 = 4. The common name prefix covers the
    // listing and the documentation windows alike.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName().startsWith(QLatin1String("validator")))
                delete w;
        }
    }

    // Each row names a slot and the exact window it must open. The number in the title has to
    // agree with the lines of the text: four services give four lines and "(4 Stück)".
    void listings_data()
    {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        QTest::newRow("dignities")
            << "showAllDignities"
            << "Liste aller Dignitäten (3 Stück)"
            << "0500  Allgemeine Innere Medizin\n1100  Kardiologie\n3000  Praktischer Arzt\n"
            << QSize(800, 1000);
        QTest::newRow("sections")
            << "showAllSections"
            << "Liste mit allen Sparten (2 Stück)"
            << "Code:  0001     Praxis  (EAN zwingend)\nCode:  0002     Labor  \n"
            << QSize(800, 1000);
        QTest::newRow("mechanic codes") << "showAllMechanicCodes"
                                        << "Liste aller 'Mechanic-Codes' (1 Stück)"
                                        << "A  Arztleistung\n"
                                        << QSize(800, 1000);
        // Even without blocks a line appears: the two blanks that separate code and name remain,
        // and the title counts that line as one.
        QTest::newRow("empty blocks: one empty line") << "showAllServiceBlocks"
                                                      << "Liste aller 'Leistungsblöcke' (1 Stück)"
                                                      << "  \n"
                                                      << QSize(800, 400);
        QTest::newRow("groups") << "showAllServiceGroups"
                                << "Liste aller 'Leistungsgruppen' (2 Stück)"
                                << "G1  Gruppe eins\nG2  Gruppe zwei\n"
                                << QSize(800, 800);
        QTest::newRow("services")
            << "showAllServices"
            << "Liste aller Tarmed Positionen (4 Stück)"
            << "00.0010   Konsultation, erste 5 Min.\n00.0015   Zuschlag Hausarzt\n"
               "00.0020   Konsultation, jede weitere 5 Min.\n"
               "00.0030   Konsultation, letzte 5 Min.\n"
            << QSize(800, 1000);
    }

    // Each click opens a window of its own; the title counts the lines shown.
    void listings()
    {
        QFETCH(QString, slot);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QSize, size);
        TarmedValidator window(false);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // The slot is looked up by name at run time, so a misspelt name in the data makes
        // invokeMethod return false and fails here, before the windows are counted.
        QVERIFY(QMetaObject::invokeMethod(&window, slot.toLatin1().constData()));
        QVERIFY(QMetaObject::invokeMethod(&window, slot.toLatin1().constData()));
        const QList<QTextBrowser *> shown
            = topLevelNamed<QTextBrowser>(QStringLiteral("validatorListing"));
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0]->windowTitle(), title);
        QCOMPARE(shown[0]->toPlainText(), text);
        QCOMPARE(shown[0]->size(), size);
        QCOMPARE(shown[1]->toPlainText(), text);
    }

    void documentation()
    {
        TarmedValidator window(false);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        QVERIFY(QMetaObject::invokeMethod(&window, "showTarmedAPI"));
        const QList<QTabWidget *> shown
            = topLevelNamed<QTabWidget>(QStringLiteral("validatorDocumentation"));
        QCOMPARE(shown.size(), 1);
        QStringList titles;
        for (int i = 0; i < shown[0]->count(); ++i)
            titles << shown[0]->tabText(i);
        QCOMPARE(titles, QStringList({"Dokumentation ITarmedValidator", "Dokumentation ICatalog",
                                      "Dokumentation ISearch", "Dokumentation ITarmedInput",
                                      "Dokumentation IUtility", "Dokumentation IValidate"}));
        // Index 5 is the last of the six titles just compared, so a change in the order of the
        // tabs has to be followed here too.
        auto *validate = qobject_cast<QTextBrowser *>(shown[0]->widget(5));
        QVERIFY(validate->toPlainText().contains(QStringLiteral("AddService(IDispatch*")));
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc code is included below, after the class it
// refers to.
VESK_TEST(TstValidatorListings)
#include "tst_validatorlistings.moc"
