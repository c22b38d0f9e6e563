// The value store and the invoice request model.
#include "pinvoicereq.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs in a temporary current folder, where the dump lands.
class CurrentFolder
{
public:
    // The old path is read in the initialiser, before the body switches folders. A failing
    // QCOMPARE returns from the test function at once, so restoring in the destructor is what
    // keeps later tests out of this folder. The current folder belongs to the whole process, so
    // code running at the same time sees the switch too.
    CurrentFolder() : m_old(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    // The destructor body runs before the members are destroyed, so the process has left the
    // temporary folder by the time m_dir removes it.
    ~CurrentFolder() { QDir::setCurrent(m_old); }
    // Gives an empty string both for a missing file and for an empty one; hasDump() tells the two
    // apart. The file is read without text translation, so the line ends compared are those on
    // disk.
    QString dump() const
    {
        QFile f(m_dir.filePath(QStringLiteral("memoryContent.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
    bool hasDump() const { return QFile::exists(m_dir.filePath(QStringLiteral("memoryContent.txt"))); }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

// Keeps only the latest value of each callback; -1 remains where a callback was never made.
class Progress : public PXSDProgress
{
public:
    void setTotalSteps(int steps) override { total = steps; }
    void setProgress(int step) override { last = step; }
    int total = -1;
    int last = -1;
};

} // namespace

// Qt Test runs each private slot as a test function of its own, except that a slot ending in _data
// supplies the rows for the slot of the same name. Every test makes its own stores, so none
// depends on the order of the slots.
class TestValueStore : public QObject
{
    Q_OBJECT

private slots:
    void setNormalisesAndReplaces()
    {
        PXSDData d;
        d.Set(QStringLiteral("b"), QStringLiteral("first"), 0);
        // Setting b again must replace "first". Only the escaped angle brackets are decoded on the
        // way in; &amp; and &quot; stay as they are.
        d.Set(QStringLiteral("b"), QStringLiteral("&lt;tag&gt; &amp; &quot;"), 0);
        d.Set(QStringLiteral("a"), -12);
        QCOMPARE(d.Get(QStringLiteral("b")), QStringLiteral("<tag> &amp; &quot;"));
        QCOMPARE(d.Get(QStringLiteral("a")), QStringLiteral("-12"));
        // QCOMPARE treats a null and an empty QString as equal, so this shows that a missing key
        // reads as empty, not which of the two comes back.
        QCOMPARE(d.Get(QStringLiteral("missing")), QString());

        // Must exist before writeMemoryContent(), which writes into the folder that is current at
        // the time of the call.
        CurrentFolder folder;
        Progress progress;
        d.writeMemoryContent(&progress);
        // a was set last but is dumped first: lines follow key order, not the order of the Set
        // calls. The progress then ends at 2 of 2, one step for each entry.
        QCOMPARE(folder.dump(), QStringLiteral("a=\"-12\"\nb=\"<tag> &amp; &quot;\"\n"));
        QCOMPARE(progress.total, 2);
        QCOMPARE(progress.last, 2);
    }

    void dumpsInKeyOrderStoreAfterStore()
    {
        // Stores dumped one after the other: one whose keys were set in the same order as the
        // store before it, and ones whose keys differ in name or number, each in its own key order.
        const struct {
            // Keys sort as text, so 10.x comes before 2.x, and digits come before letters. The
            // last row repeats the first three keys of the row before it, so an order kept from
            // that store would fit the names but not the count.
            QStringList keys;
            QString dump;
        } stores[] = {
            {{"b", "a", "10.x", "2.x"}, "10.x=\"0\"\n2.x=\"0\"\na=\"0\"\nb=\"0\"\n"},
            {{"b", "a", "10.x", "2.x"}, "10.x=\"0\"\n2.x=\"0\"\na=\"0\"\nb=\"0\"\n"},
            {{"c", "d", "1.x", "3.x"}, "1.x=\"0\"\n3.x=\"0\"\nc=\"0\"\nd=\"0\"\n"},
            {{"c", "d", "1.x"}, "1.x=\"0\"\nc=\"0\"\nd=\"0\"\n"},
        };
        // One folder serves all the stores, so each dump has to replace the file; appended text
        // would fail the comparison from the second store on.
        CurrentFolder folder;
        for (const auto &store : stores) {
            PXSDData d;
            for (const QString &key : store.keys)
                d.Set(key, QStringLiteral("0"), 0);
            d.writeMemoryContent();
            QCOMPARE(folder.dump(), store.dump);
        }
    }

    void cancelledDumpWritesNothing()
    {
        PXSDData d;
        d.Set(QStringLiteral("a"), QStringLiteral("1"), 0);
        CurrentFolder folder;
        // The flag is passed by address and is already true when the dump starts. The test asks
        // for no file at all, not merely an empty one.
        const bool cancel = true;
        d.writeMemoryContent(nullptr, &cancel);
        QVERIFY(!folder.hasDump());
    }

    // A lookup drops names from the front of the path until a stored key with a non-empty value
    // matches. For .request.invoice.balance.amount the tail balance.amount is reached before
    // amount, so the longer key wins.
    void getValueByLongestTail_data()
    {
        QTest::addColumn<QStringList>("stored"); // key=value pairs
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("short tail") << QStringList{"balance.amount=12.50"}
                                    << ".request.invoice.balance.amount" << "12.50";
        QTest::newRow("longer tail wins")
            << QStringList{"amount=1", "balance.amount=2"} << ".request.invoice.balance.amount" << "2";
        QTest::newRow("final dot dropped") << QStringList{"x.y=5"} << "x.y." << "5";
        QTest::newRow("no dot, tried once") << QStringList{"amount=7"} << "amount" << "7";
        // x.y is stored but empty, so the search goes on to the shorter tail y and returns 5.
        QTest::newRow("empty value passed over") << QStringList{"x.y=", "y=5"} << "x.y" << "5";
        QTest::newRow("nothing") << QStringList{"a.b=1"} << ".c.d" << "";
        // The number is part of the tail: 1.record.code matches and 0.record.code does not, which
        // is how a path picks one record out of several.
        QTest::newRow("numbered choice") << QStringList{"0.record.code=A", "1.record.code=B"}
                                         << ".request.body.services.1.record.code" << "B";
        // The path is tried with its leading dot before any name is dropped, so the key .a.b is
        // found ahead of b.
        QTest::newRow("whole path") << QStringList{".a.b=9", "b=1"} << ".a.b" << "9";
        QTest::newRow("repeated names") << QStringList{"a.a=3"} << ".a.a.a.a" << "3";
        // x.balance.amount.mt has invoice in the place of x and is no tail of the path, and
        // amount.mt is empty but shorter anyway. The match is balance.amount.mt.
        QTest::newRow("keys of many depths")
            << QStringList{"mt=1", "amount.mt=", "balance.amount.mt=7", "x.balance.amount.mt=8"}
            << ".request.invoice.balance.amount.mt" << "7";
        // y.amount.mt ends like the path but is not itself a tail of it. A key has to match in
        // full, so only mt is left.
        QTest::newRow("only the last name") << QStringList{"mt=1", "y.amount.mt=9"} << ".a.b.amount.mt" << "1";
        // More dots than a writer path keeps hashes for: the store reads the text.
        QString deep;
        // Builds .n0.n1 and so on up to .n39; the two-name tail n38.n39 must still win over n39.
        for (int i = 0; i < 40; ++i)
            deep += QStringLiteral(".n%1").arg(i);
        QTest::newRow("deep path") << QStringList{"n38.n39=deep", "n39=short"} << deep << "deep";
    }

    void getValueByLongestTail()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        PXSDData d;
        // Splits at the first equals sign only; a pair such as "x.y=" stores an empty value.
        for (const QString &kv : stored)
            d.Set(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1), 0);
        QCOMPARE(d.GetValue(path), expected);
        // The last key is the path as it was asked, final dot included, not the stored key that
        // matched, and it is kept even when nothing was found.
        QCOMPARE(d.lastGetValueKey(), path);

        // The writer's form of the same path, built name by name, and the attribute forms (its
        // last name, or its last two names as one dotted name, asked of the path before them),
        // on fresh stores: the same value, the same last key and the same entries marked read.
        if (!path.startsWith(QLatin1Char('.')) || path.endsWith(QLatin1Char('.')))
            return;
        const QStringList names = path.mid(1).split(QLatin1Char('.'));
        PXSDPath parent;
        for (int i = 0; i + 1 < names.size(); ++i)
            parent = parent.child(names.at(i));
        const PXSDPath whole = parent.child(names.last());
        QCOMPARE(whole.text(), path);
        PXSDPath grandParent;
        for (int i = 0; i + 2 < names.size(); ++i)
            grandParent = grandParent.child(names.at(i));
        // For .c.d this gives c.d, and grandParent stays the empty path, so the whole path is then
        // carried by the attribute name.
        const QString lastTwo = names.mid(names.size() - 2).join(QLatin1Char('.'));
        for (int form = 0; form < 3; ++form) {
            if (form == 2 && names.size() < 2)
                break;
            PXSDData w;
            // Flag 1 makes unread entries appear in unwrittenEntries(). With the 0 used for the
            // first store, the comparison of read marks below would compare two empty texts.
            for (const QString &kv : stored)
                w.Set(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1), 1);
            const QString value = form == 0   ? w.GetValue(whole)
                                  : form == 1 ? w.GetValue(parent, names.last())
                                              : w.GetValue(grandParent, lastTwo);
            QCOMPARE(value, expected);
            QCOMPARE(w.lastGetValueKey(), path);
            // A store read by plain text serves as the reference. Comparing the reports catches a
            // form that finds the right value but marks other entries as read.
            PXSDData t;
            for (const QString &kv : stored)
                t.Set(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1), 1);
            t.GetValue(path);
            QCOMPARE(w.unwrittenEntries(), t.unwrittenEntries());
        }
    }

    // An attribute name with a dot of its own adds tails of its own; a last name that no key
    // ends with finds nothing and is still the last key asked.
    void attributeForms()
    {
        PXSDData d;
        d.Set(QStringLiteral("c.d"), QStringLiteral("1"), 0);
        const PXSDPath path = PXSDPath().child(QStringLiteral("a")).child(QStringLiteral("b"));
        QCOMPARE(d.GetValue(path, QStringLiteral("c.d")), QStringLiteral("1"));
        QCOMPARE(d.lastGetValueKey(), QStringLiteral(".a.b.c.d"));
        QCOMPARE(d.GetValue(path, QStringLiteral("e")), QString());
        QCOMPARE(d.lastGetValueKey(), QStringLiteral(".a.b.e"));
        // The path is now .a.b.d, whose tails are a.b.d, b.d and d. The stored c.d merely ends in
        // d, so nothing matches.
        QCOMPARE(d.GetValue(path.child(QStringLiteral("d"))), QString());
        QCOMPARE(d.lastGetValueKey(), QStringLiteral(".a.b.d"));
    }

    void setNextAndCounted()
    {
        PXSDData d;
        const QStringList keys{"detail.diagnosis[XXX]", "detail.diagnosis[XXX].code",
                               "detail.diagnosis[XXX].type"};
        // SetNext puts a number in place of [XXX] and judges by the first key whether an
        // occurrence is free. Here diagnosis0 gets an empty text and code A; the next call
        // overwrites both, and only the third moves on to diagnosis1.
        d.SetNext(keys, {QString(), QStringLiteral("A")});
        d.SetNext(keys, {QStringLiteral("Text"), QStringLiteral("B"), QStringLiteral("ICD10")});
        // the first occurrence was stored with an empty text, so it is taken again
        QCOMPARE(d.Get(QStringLiteral("detail.diagnosis0.code")), QStringLiteral("B"));
        d.SetNext(keys, {QStringLiteral("Zwei"), QStringLiteral("C")});
        QCOMPARE(d.Get(QStringLiteral("detail.diagnosis1")), QStringLiteral("Zwei"));
        // The third call passed two values for three keys, so the type of occurrence 1 has none,
        // and ICD10 from occurrence 0 must not show up here.
        QCOMPARE(d.Get(QStringLiteral("detail.diagnosis1.type")), QString());

        d.SetCounted(QStringLiteral("Position"), {"[XXX].a"}, {QStringLiteral("x")}, 0);
        // A call without values still uses up a number: this one takes 1, so the next Position
        // call writes 2.c. The counter belongs to the name, so Other starts at 0 again.
        d.SetCounted(QStringLiteral("Position"), {"[XXX].b"}, {}, 0);
        d.SetCounted(QStringLiteral("Position"), {"[XXX].c"}, {QStringLiteral("z")}, 0);
        d.SetCounted(QStringLiteral("Other"), {"[XXX].d"}, {QStringLiteral("w")}, 0);
        QCOMPARE(d.Get(QStringLiteral("0.a")), QStringLiteral("x"));
        QCOMPARE(d.Get(QStringLiteral("2.c")), QStringLiteral("z"));
        QCOMPARE(d.Get(QStringLiteral("0.d")), QStringLiteral("w"));
    }

    void listLengths()
    {
        PXSDData d;
        d.Set(QStringList{"a", "b", "c"}, QStringList{"1", "2"}, 0);
        QCOMPARE(d.values().size(), 2);
        // Has to stand before the call that logs. The text must match exactly, and the test fails
        // if the message never comes.
        QTest::ignoreMessage(QtDebugMsg,
                             "zuviele Werte in der Liste (PXSDData::Set, bzw. PInvoiceReq oder "
                             "PInvoiceRem haben falsche Parameter)");
        d.Set(QStringList{"x", "y"}, QStringList{"1", "2", "3"}, 0);
        // Two entries from the first call plus x and y: the surplus third value is reported and
        // dropped, while the keys that exist are still stored.
        QCOMPARE(d.values().size(), 4);
    }

    void unwrittenEntries()
    {
        PXSDData d;
        d.Set(QStringLiteral("0.record.code"), QStringLiteral("A"), 1);
        d.Set(QStringLiteral("1.record.code"), QStringLiteral("B"), 1);
        d.Set(QStringLiteral("plain"), QStringLiteral("C"), 0);
        QCOMPARE(d.GetValue(QStringLiteral(".request.x.0.record.code")), QStringLiteral("A"));
        // Record 0 was read through the tail of its path and plain carries flag 0, so only record
        // 1 is reported. Reporting also clears it, which is why the second call returns nothing.
        QCOMPARE(d.unwrittenEntries(), QStringLiteral("key: 1.record.code: B\n"));
        QCOMPARE(d.unwrittenEntries(), QString());
    }
};

class TestInvoiceReq : public QObject
{
    Q_OBJECT

private slots:
    void newModel()
    {
        PInvoiceReq m;
        const QMap<QString, QString> expected{
            {"prolog.generator.software", "PInvoiceReq"}, {"prolog.generator.software.id", "1"},
            {"prolog.generator.software.version", "101"}, {"prolog.package", "PInvoiceReq"},
            {"prolog.package.id", "1"},                   {"prolog.package.version", "101"},
            {"request.role", "production"}};
        // Compares the whole map, so an extra default key fails as surely as a wrong value.
        QCOMPARE(m.values(), expected);
        m.setTest();
        m.setTestRole();
        QCOMPARE(m.Get(QStringLiteral("request.role")), QStringLiteral("test"));
        m.setPackageVersion(2, 5);
        // The two numbers are joined as 2 * 100 + 5 = 205.
        QCOMPARE(m.Get(QStringLiteral("prolog.package.version")), QStringLiteral("205"));
        // Most of the defaults were never read, yet none is reported: they are stored without the
        // check flag.
        QCOMPARE(m.unwrittenEntries(), QString());
    }

    void countedKeysOfStoreAfterStore()
    {
        // Counted groups of stores made one after the other: templates of the same length but other
        // names, and the same templates at other indexes, each numbered as its own.
        const struct {
            // Every [XXX] in a template is replaced, so [XXX].b.[XXX] becomes 0.b.0. A template
            // without it, like a.x, names the same key on each call, so two calls leave three keys
            // instead of four.
            QStringList templates;
            int calls;
            QStringList keys;
        } stores[] = {
            {{"[XXX].a", "[XXX].a.x"}, 2, {"0.a", "0.a.x", "1.a", "1.a.x"}},
            {{"[XXX].b", "[XXX].b.[XXX]"}, 1, {"0.b", "0.b.0"}},
            {{"[XXX].a", "[XXX].a.x"}, 3, {"0.a", "0.a.x", "1.a", "1.a.x", "2.a", "2.a.x"}},
            {{"[XXX].a", "a.x"}, 2, {"0.a", "1.a", "a.x"}},
        };
        for (const auto &store : stores) {
            PXSDData d;
            for (int i = 0; i < store.calls; ++i)
                d.SetCounted(QStringLiteral("P"), store.templates, {QStringLiteral("v"), QStringLiteral("w")}, 0);
            QCOMPARE(d.values().keys(), store.keys);
        }
    }

    void recordsShareOneCounter()
    {
        PInvoiceReq m;
        // Numbers run across all record types: Tarmed gets 0, Drug 1, Physio 2 and Lab 3. The
        // unknown name drug takes no number, whereas Physio takes one although it has no values.
        m.addRecord(QStringLiteral("Tarmed"), {QStringLiteral("T"), QStringLiteral("1.00")});
        m.addRecord(QStringLiteral("drug"), {QStringLiteral("ignored")}); // wrong case: nothing
        m.addRecord(QStringLiteral("Drug"), {QStringLiteral("D")});
        m.addRecord(QStringLiteral("Physio"), {});
        QStringList lab;
        for (int i = 0; i < 16; ++i)
            lab << QStringLiteral("v%1").arg(i);
        m.addRecord(QStringLiteral("Lab"), lab);
        QCOMPARE(m.Get(QStringLiteral("0.record_tarmed.amount")), QStringLiteral("1.00"));
        QCOMPARE(m.Get(QStringLiteral("1.record_drug")), QStringLiteral("D"));
        QCOMPARE(m.Get(QStringLiteral("3.record_lab.amount")), QStringLiteral("v1"));
        QCOMPARE(m.Get(QStringLiteral("3.record_lab.obligation")), QStringLiteral("v15"));
        // Looks in the map because Get() returns an empty text for a missing key as well. A short
        // list leaves the remaining keys out altogether.
        QVERIFY(!m.values().contains(QStringLiteral("1.record_drug.amount")));
        // Record values carry the check flag: the unread ones are reported.
        QVERIFY(m.unwrittenEntries().contains(QStringLiteral("key: 3.record_lab.code: v2\n")));
        // Values are matched to keys by position, so adding or dropping a key shifts the meaning
        // of every later value that callers pass.
        QCOMPARE(PInvoiceReq::recordKeys(QStringLiteral("Tarmed")).size(), 30);
        QCOMPARE(PInvoiceReq::recordKeys(QStringLiteral("Physio")).size(), 18);
        QCOMPARE(PInvoiceReq::recordKeys(QStringLiteral("Physio")).last(),
                 QStringLiteral("[XXX].record_physio.ean_responsible"));
    }

    void markedGroups()
    {
        PInvoiceReq m;
        QStringList tg{QStringLiteral("P30D"), QStringLiteral("1970-01-01T00:00:00"),
                       QStringLiteral("male")};
        // The call changes the caller's list: three values are filled up with empty ones to five
        // and the marker 2 is put sixth. Thus guarantor.unique_id exists as an empty entry rather
        // than being absent.
        m.setTiersGarant(tg);
        QCOMPARE(tg.size(), 6);
        QCOMPARE(m.Get(QStringLiteral("tiers_garant.patient.unique_id")), QString());
        QVERIFY(m.values().contains(QStringLiteral("tiers_garant.guarantor.unique_id")));
        QCOMPARE(m.Get(QStringLiteral("[tiers_garant]")), QStringLiteral("2"));
        QStringList six{"a", "b", "c", "d", "e", "f"};
        m.setTiersGarant(six);
        // With six values given, the marker replaces the caller's last one: f is lost and 2 stands
        // in its place.
        QCOMPARE(six.last(), QStringLiteral("2"));

        QStringList esr{"c", "p", "r", "t"};
        m.setEsr(QStringLiteral("esr9"), esr);
        QCOMPARE(m.Get(QStringLiteral("esr9.type")), QStringLiteral("t"));
        QCOMPARE(m.Get(QStringLiteral("[esr9]")), QStringLiteral("2"));
    }

    void prefixedGroupsAndLaws()
    {
        PInvoiceReq m;
        m.setPerson(QStringLiteral("biller"), {QStringLiteral("Dr."), QStringLiteral("Muster")});
        QCOMPARE(m.Get(QStringLiteral("biller.person.familyname")), QStringLiteral("Muster"));
        QVERIFY(!m.values().contains(QStringLiteral("biller.person.givenname0")));
        QStringList nine;
        for (int i = 0; i < 10; ++i) // one more than the group: ignored
            nine << QStringLiteral("g%1").arg(i);
        m.setPerson(QStringLiteral("guarantor"), nine);
        QCOMPARE(m.Get(QStringLiteral("guarantor.person.givenname0")), QStringLiteral("g2"));
        // g8 is the ninth and last value of the group; g9 has no key to go to.
        QCOMPARE(m.Get(QStringLiteral("guarantor.person.postal.city")), QStringLiteral("g8"));
        m.setCompany(QStringLiteral("insurance"), {QStringLiteral("KK"), QStringLiteral("Abt.")});
        QCOMPARE(m.Get(QStringLiteral("insurance.company.department0")), QStringLiteral("Abt."));

        m.setLaw(QStringLiteral("ivg"), {"d", "c", "r", "ssn", "nif"});
        QCOMPARE(m.Get(QStringLiteral("ivg.ssn")), QStringLiteral("ssn"));
        QCOMPARE(m.Get(QStringLiteral("ivg.nif")), QStringLiteral("nif"));
        const int before = m.values().size();
        // Law names are matched by case, so KVG stores nothing; the unchanged entry count shows
        // that no key was added under any name.
        m.setLaw(QStringLiteral("KVG"), {"x"});
        QCOMPARE(m.values().size(), before);

        QStringList balance;
        // Each value is its own position in the list, so the checks below read as positions:
        // amount is at 1 and amount_obligations at 15.
        for (int i = 0; i < 16; ++i)
            balance << QString::number(i);
        m.setBalance(balance);
        QCOMPARE(m.Get(QStringLiteral("balance.amount")), QStringLiteral("1"));
        QCOMPARE(m.Get(QStringLiteral("balance.amount_obligations")), QStringLiteral("15"));
    }

    void vatRates()
    {
        PInvoiceReq m;
        m.addVatRate({QStringLiteral("1"), QString(), QStringLiteral("0.5"), QStringLiteral("2.5"),
                      QStringLiteral("20")});
        // addVat continues the numbering that addVatRate began, so its rate lands in vat_rate1. In
        // both lists the rate is the fourth value.
        m.addVat({QStringLiteral("2"), QString(), QStringLiteral("1.5"), QStringLiteral("7.7"),
                  QStringLiteral("30")});
        QCOMPARE(m.Get(QStringLiteral("balance.vat.vat_rate0.vat_rate")), QStringLiteral("2.5"));
        QCOMPARE(m.Get(QStringLiteral("balance.vat.vat_rate1.vat_rate")), QStringLiteral("7.7"));
        QCOMPARE(m.Get(QStringLiteral("balance.vat.vat")), QStringLiteral("2"));
    }
};

// The Q_OBJECT classes are defined in a source file, so the moc output is included at the end,
// after the definitions it needs.
VESK_TEST(TestValueStore)
VESK_TEST(TestInvoiceReq)
#include "tst_pxsddata.moc"
