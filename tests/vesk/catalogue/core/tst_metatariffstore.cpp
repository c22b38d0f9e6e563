// Metatariffs on a real SQLite file: bundle rows, their positions saved and read back, renaming
// and deleting with the positions, a position deleted among equal ones, saves and deletes refused
// over positions or a bundle changed meanwhile, and failing writes that leave the stored rows as
// they were.
#include "metatariffstore.h"
#include "psqlitedatabase.h"
#include "testregistry.h"

#include "testsupport.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

namespace {

QStringList cells(const QString &anz, const QString &nr, const QString &text, const QString &liste)
{
    return {anz, nr, text, QString(), QStringLiteral("12.50"), QString(), QString(), QStringLiteral("0.97"),
            QStringLiteral("7.7"), QStringLiteral("25.00"), liste};
}

} // namespace

// The statements of a source that write the bundle table, by the top-level function they stand
// in (the function's first line; "" outside any): INSERT, UPDATE, DELETE and REPLACE, also
// spread over several literals of one statement.
static QMultiMap<QString, QString> bundleTitleWrites(const QString &source, QMap<QString, QString> *bodies = nullptr)
{
    static const QRegularExpression write(
        QStringLiteral("\\b(INSERT(\\s+OR\\s+\\w+)?\\s+INTO|UPDATE(\\s+OR\\s+\\w+)?|DELETE\\s+FROM|REPLACE\\s+INTO)\\s+"
                       "[\"']?metatitel_vesk\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
    QMultiMap<QString, QString> found;
    QString function, body, sql;
    const auto flush = [&] {
        if (!function.isEmpty() && bodies)
            bodies->insert(function, body);
    };
    for (const QString &line : source.split(QLatin1Char('\n'))) {
        // A function begins at the left margin with its signature and ends with its brace there.
        if (!line.isEmpty() && !line.at(0).isSpace() && line.contains(QLatin1Char('('))
            && !line.startsWith(QLatin1String("//")) && !line.startsWith(QLatin1Char('#'))) {
            flush();
            function = line.trimmed();
            body.clear();
        }
        body += line + QLatin1Char('\n');
        // The literals of a line, joined to those of the lines before while a statement goes on.
        QRegularExpressionMatchIterator it = literal.globalMatch(line);
        while (it.hasNext())
            sql += it.next().captured(1);
        if (line.contains(QLatin1Char(';')) && !line.trimmed().endsWith(QLatin1Char('"'))) {
            if (write.match(sql).hasMatch())
                found.insert(function, sql);
            sql.clear();
        }
    }
    flush();
    return found;
}

class TstMetatariffStore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<PSQLiteDatabase> m_db;

    QStringList titles()
    {
        m_db->exec(QStringLiteral("SELECT nr,text FROM metatitel_vesk ORDER BY nr;"));
        QStringList rows;
        for (const QStringList &r : m_db->rows())
            rows << r.join(QLatin1Char('|'));
        return rows;
    }
    QStringList stored(const QString &bundle)
    {
        QList<QStringList> rows;
        if (!MetatariffStore::positions(m_db.get(), bundle, &rows))
            return {QStringLiteral("<error>")};
        QStringList out;
        for (const QStringList &r : rows)
            out << r.join(QLatin1Char('|'));
        return out;
    }
    void refuseInserts(const QString &table)
    {
        m_db->exec(QStringLiteral("CREATE TRIGGER refuse_") + table + QStringLiteral(" BEFORE INSERT ON ") + table
                   + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;"));
        QVERIFY(m_db->lastError().isEmpty());
    }

private slots:
    void init()
    {
        QFile::remove(m_dir.filePath(QStringLiteral("p.db")));
        m_db = std::make_unique<PSQLiteDatabase>(m_dir.filePath(QStringLiteral("p.db")));
        QVERIFY(m_db->open());
    }
    void cleanup() { m_db.reset(); }

    void titlesSaveRenameDelete()
    {
        // The first save creates both tables; a second bundle of the number (made meanwhile at
        // another workstation, say) is refused and the stored one stays.
        QCOMPARE(MetatariffStore::titleExists(m_db.get(), QStringLiteral("1")), 0);
        QVERIFY(MetatariffStore::saveTitle(m_db.get(), QStringLiteral("1"), QStringLiteral("Konsultation")));
        QVERIFY(m_db->tableExists(QStringLiteral("metatarife_2_vesk")));
        bool taken = false;
        QVERIFY(!MetatariffStore::saveTitle(m_db.get(), QStringLiteral(" 1"), QStringLiteral("Erstkonsultation"), &taken));
        QVERIFY(taken);
        QVERIFY(MetatariffStore::saveTitle(m_db.get(), QStringLiteral("2'a"), QStringLiteral("Arzt's Bündel")));
        QCOMPARE(titles(), (QStringList{"1|Konsultation", "2'a|Arzt's Bündel"}));
        QCOMPARE(MetatariffStore::titleExists(m_db.get(), QStringLiteral("2'a")), 1);

        QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("2'a"),
                                               {cells("1", "00.0010", "Konsultation", "TarM"),
                                                cells("2", "T'1", "Eigener Tarif", "Talt")}));
        // Renaming moves the positions along.
        QCOMPARE(MetatariffStore::renameTitle(m_db.get(), QStringLiteral("2'a"), QStringLiteral("Arzt's Bündel"),
                                              QStringLiteral("3"), QStringLiteral("Neu")),
                 MetatariffStore::TitleChange::Done);
        QCOMPARE(titles(), (QStringList{"1|Konsultation", "3|Neu"}));
        QCOMPARE(stored(QStringLiteral("2'a")), QStringList());
        QCOMPARE(stored(QStringLiteral("3")).size(), 2);

        // Deleting a bundle deletes its positions, the other bundle stays.
        QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("1"), {cells("1", "x", "y", "Lab")}));
        QCOMPARE(MetatariffStore::deleteTitle(m_db.get(), QStringLiteral("3"), QStringLiteral("Neu")),
                 MetatariffStore::TitleChange::Done);
        QCOMPARE(titles(), QStringList{"1|Konsultation"});
        QCOMPARE(stored(QStringLiteral("3")), QStringList());
        QCOMPARE(stored(QStringLiteral("1")).size(), 1);
    }

    // A bundle row changed by another workstation after the window listed it as "2 | Knie": a
    // rename or delete by the listed row changes nothing, says what is stored now, and leaves the
    // other bundle's positions where they are.
    void titleChangedSinceListedRefused_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QStringList>("titlesAfter");
        const QString corrected = QStringLiteral("UPDATE metatitel_vesk SET text = 'Knie arthroskopisch';");
        const QString remade = QStringLiteral("UPDATE metatitel_vesk SET text = 'Schulter';");
        const QString gone = QStringLiteral("DELETE FROM metatitel_vesk;");
        const QString taken = QStringLiteral("INSERT INTO metatitel_vesk (nr,text) VALUES ('9','Neun');");
        const int changed = int(MetatariffStore::TitleChange::ChangedMeanwhile);
        QTest::newRow("rename, name corrected") << true << corrected << changed << "Knie arthroskopisch"
                                                << QStringList{"2|Knie arthroskopisch"};
        QTest::newRow("rename, made anew") << true << remade << changed << "Schulter" << QStringList{"2|Schulter"};
        QTest::newRow("rename, deleted") << true << gone << changed << "" << QStringList();
        QTest::newRow("rename, new number taken")
            << true << taken << int(MetatariffStore::TitleChange::NumberTaken) << "Knie"
            << QStringList{"2|Knie", "9|Neun"};
        QTest::newRow("delete, name corrected") << false << corrected << changed << "Knie arthroskopisch"
                                                << QStringList{"2|Knie arthroskopisch"};
        QTest::newRow("delete, made anew") << false << remade << changed << "Schulter" << QStringList{"2|Schulter"};
        QTest::newRow("delete, deleted") << false << gone << changed << "" << QStringList();
        QTest::newRow("rename, unchanged") << true << QString() << int(MetatariffStore::TitleChange::Done) << "Knie"
                                           << QStringList{"9|Knie neu"};
        QTest::newRow("delete, unchanged") << false << QString() << int(MetatariffStore::TitleChange::Done) << "Knie"
                                           << QStringList();
    }
    void titleChangedSinceListedRefused()
    {
        QFETCH(bool, rename);
        QFETCH(QString, elsewhere);
        QFETCH(int, expected);
        QFETCH(QString, storedName);
        QFETCH(QStringList, titlesAfter);
        QVERIFY(MetatariffStore::saveTitle(m_db.get(), QStringLiteral("2"), QStringLiteral("Knie")));
        QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("2"), {cells("3", "T2", "Zwei", "Talt")}));
        if (!elsewhere.isEmpty()) {
            m_db->exec(elsewhere);
            QVERIFY(m_db->lastError().isEmpty());
        }
        const QStringList positionsBefore = stored(QStringLiteral("2"));
        QString name = QStringLiteral("<unset>");
        const MetatariffStore::TitleChange change =
            rename ? MetatariffStore::renameTitle(m_db.get(), QStringLiteral("2"), QStringLiteral(" Knie "),
                                                  QStringLiteral("9"), QStringLiteral("Knie neu"), &name)
                   : MetatariffStore::deleteTitle(m_db.get(), QStringLiteral("2"), QStringLiteral("Knie"), &name);
        QCOMPARE(int(change), expected);
        QCOMPARE(name, storedName);
        QCOMPARE(titles(), titlesAfter);
        if (expected != int(MetatariffStore::TitleChange::Done))
            QCOMPARE(stored(QStringLiteral("2")), positionsBefore);
        else if (rename)
            QCOMPARE(stored(QStringLiteral("9")).size(), 1);
        else
            QVERIFY(stored(QStringLiteral("2")).isEmpty());
    }

    // The bundle rows are written by this store alone (and by the master-data import, which is
    // refused while the catalogue browser is open), and each change or deletion there first
    // compares the row with the one listed, each addition first looks for the number: in the
    // same function, so inside its transaction.
    void onlyTheStoreWritesBundleRowsAndChecksThem()
    {
        const QString root = TestSupport::sourceDir() + QLatin1Char('/');
        QMap<QString, QStringList> writers;
        QMap<QString, QString> storeBodies;
        for (const QString &folder : {QStringLiteral("vesk"), QStringLiteral("vesk_transfer"),
                                      QStringLiteral("vesk_validator"), QStringLiteral("vesk_card"),
                                      QStringLiteral("vesk_print"), QStringLiteral("platform")}) {
            QDirIterator it(root + folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString relative = path.mid(root.size());
                QMap<QString, QString> bodies;
                const QMultiMap<QString, QString> writes = bundleTitleWrites(QString::fromUtf8(file.readAll()), &bodies);
                if (writes.isEmpty())
                    continue;
                writers[relative] = writes.values();
                if (relative == QLatin1String("vesk/catalogue/core/metatariffstore.cpp")) {
                    for (auto w = writes.cbegin(); w != writes.cend(); ++w) {
                        const QString body = bodies.value(w.key());
                        const bool adds = w.value().trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive);
                        const QString check = adds ? QStringLiteral("titleExists(") : QStringLiteral("titleAsListed(");
                        QVERIFY2(body.contains(check),
                                 qPrintable(w.key() + QStringLiteral(" writes '") + w.value() + QStringLiteral("' without ") + check));
                    }
                }
            }
        }
        QStringList files = writers.keys();
        QCOMPARE(files, (QStringList{QStringLiteral("vesk/catalogue/core/metatariffstore.cpp"),
                                     QStringLiteral("vesk/masterdata/core/masterfiles.cpp")}));
        // The import only adds.
        for (const QString &sql : writers.value(QStringLiteral("vesk/masterdata/core/masterfiles.cpp")))
            QVERIFY2(sql.trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive), qPrintable(sql));
        // The scanner itself: a write split over literals, and one without the check, are found.
        QMap<QString, QString> bodies;
        const QMultiMap<QString, QString> probe = bundleTitleWrites(
            QStringLiteral("bool sneaky(PSQLiteDatabase *db)\n{\n    db->exec(QStringLiteral(\"UPDATE \"\n"
                           "                            \"metatitel_vesk SET text = ?;\"), {x});\n}\n"),
            &bodies);
        QCOMPARE(probe.size(), 1);
        QVERIFY(!bodies.value(probe.firstKey()).contains(QLatin1String("titleAsListed(")));
    }

    void positionsSaveAndReload()
    {
        QVERIFY(MetatariffStore::saveTitle(m_db.get(), QStringLiteral("7"), QStringLiteral("B")));
        const QStringList first = cells("1", "00.0010", "Konsultation, erste 5 Min.", "TarM");
        const QStringList second = cells("1.5", "1234567", "Dafalgan 'forte'", "Medi");
        QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("7"), {first, second}));
        QCOMPARE(stored(QStringLiteral("7")), (QStringList{first.join('|'), second.join('|')}));
        // The TPW cell is written to both value columns.
        m_db->exec(QStringLiteral("SELECT tpw_al,tpw_tl FROM metatarife_2_vesk WHERE metaNr = '7' LIMIT 1;"));
        QCOMPARE(m_db->rows().value(0), (QStringList{"0.97", "0.97"}));

        // A save replaces the stored positions; an empty list writes nothing.
        QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("7"), {second}));
        QCOMPARE(stored(QStringLiteral("7")), QStringList{second.join('|')});
        QVERIFY(!MetatariffStore::savePositions(m_db.get(), QStringLiteral("7"), {}));
        QCOMPARE(stored(QStringLiteral("7")).size(), 1);
    }

    // A bundle edited on two workstations: the save checks the positions are still those the
    // window loaded. A position added, changed or removed meanwhile stays and nothing is written.
    void saveOverPositionsChangedMeanwhileRefused_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("position added") << "added";
        QTest::newRow("position changed") << "changed";
        QTest::newRow("position removed") << "removed";
    }

    void saveOverPositionsChangedMeanwhileRefused()
    {
        QFETCH(QString, meanwhile);
        const QStringList a = cells("1", "00.0010", "A", "TarM");
        const QStringList b = cells("1", "00.0020", "B", "TarM");
        QVERIFY(MetatariffStore::saveTitle(m_db.get(), QStringLiteral("5"), QStringLiteral("Bündel")));
        QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("5"), {a, b}));
        QList<QStringList> loaded;
        QVERIFY(MetatariffStore::positions(m_db.get(), QStringLiteral("5"), &loaded));

        // The other workstation.
        QList<QStringList> other = loaded;
        if (meanwhile == QLatin1String("added"))
            other << cells("2", "00.0030", "C", "TarM");
        else if (meanwhile == QLatin1String("changed"))
            other[1][0] = QStringLiteral("3");
        else if (meanwhile == QLatin1String("removed"))
            other.removeLast();
        if (!meanwhile.isEmpty())
            QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("5"), other));
        const QStringList before = stored(QStringLiteral("5"));

        // This window adds a position to what it loaded.
        bool changed = true;
        const QStringList d = cells("1", "00.0040", "D", "TarM");
        const bool saved = MetatariffStore::savePositions(m_db.get(), QStringLiteral("5"),
                                                          loaded + QList<QStringList>{d}, &loaded, &changed);
        QCOMPARE(saved, meanwhile.isEmpty());
        QCOMPARE(changed, !meanwhile.isEmpty());
        if (meanwhile.isEmpty())
            QCOMPARE(stored(QStringLiteral("5")), (QStringList{a.join('|'), b.join('|'), d.join('|')}));
        else
            QCOMPARE(stored(QStringLiteral("5")), before);
    }

    void failingWritesKeepStoredRows()
    {
        QVERIFY(MetatariffStore::saveTitle(m_db.get(), QStringLiteral("1"), QStringLiteral("Alt")));
        QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("1"),
                                               {cells("1", "a", "A", "TarM"), cells("1", "b", "B", "TarM")}));
        refuseInserts(QStringLiteral("metatarife_2_vesk"));
        QVERIFY(!MetatariffStore::savePositions(m_db.get(), QStringLiteral("1"), {cells("3", "c", "C", "Lab")}));
        QCOMPARE(stored(QStringLiteral("1")).size(), 2);

        refuseInserts(QStringLiteral("metatitel_vesk"));
        QVERIFY(!MetatariffStore::saveTitle(m_db.get(), QStringLiteral("1"), QStringLiteral("Neu")));
        QCOMPARE(titles(), QStringList{"1|Alt"});

        // A rename whose last step fails changes nothing at all.
        m_db->exec(QStringLiteral("CREATE TRIGGER refuseMove BEFORE UPDATE ON metatarife_2_vesk "
                                  "BEGIN SELECT RAISE(ABORT, 'abgelehnt'); END;"));
        QCOMPARE(MetatariffStore::renameTitle(m_db.get(), QStringLiteral("1"), QStringLiteral("Alt"),
                                              QStringLiteral("2"), QStringLiteral("Neu")),
                 MetatariffStore::TitleChange::Failed);
        QCOMPARE(titles(), QStringList{"1|Alt"});
        QCOMPARE(stored(QStringLiteral("1")).size(), 2);
    }

    // A position deleted in this window: only while the bundle is stored and its positions are
    // still those the window loaded, and the one at the shown place, also among equal rows.
    void deleteOverLoadedPositions_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("nothing") << "" << true;
        QTest::newRow("position added") << "added" << false;
        QTest::newRow("count changed") << "changed" << false;
        QTest::newRow("bundle deleted") << "bundle" << false;
    }

    void deleteOverLoadedPositions()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, deleted);
        QVERIFY(MetatariffStore::saveTitle(m_db.get(), QStringLiteral("1"), QStringLiteral("B")));
        QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("1"),
                                               {cells("1", "a", "erste", "TarM"), cells("2", "a", "andere", "TarM"),
                                                cells("1", "a", "zweite", "TarM")}));
        QList<QStringList> loaded;
        QVERIFY(MetatariffStore::positions(m_db.get(), QStringLiteral("1"), &loaded));
        if (meanwhile == QLatin1String("added"))
            QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("1"),
                                                   loaded + QList<QStringList>{cells("1", "b", "neu", "TarM")}));
        else if (meanwhile == QLatin1String("changed")) {
            QList<QStringList> other = loaded;
            other[2][0] = QStringLiteral("3");
            QVERIFY(MetatariffStore::savePositions(m_db.get(), QStringLiteral("1"), other));
        } else if (meanwhile == QLatin1String("bundle")) {
            m_db->exec(QStringLiteral("DELETE FROM metatitel_vesk;"));
        }
        const QStringList before = stored(QStringLiteral("1"));
        bool changed = false, gone = false;
        QCOMPARE(MetatariffStore::deleteLoadedPosition(m_db.get(), QStringLiteral("1"), 2, loaded, &changed, &gone),
                 deleted);
        QCOMPARE(changed, meanwhile == QLatin1String("added") || meanwhile == QLatin1String("changed"));
        QCOMPARE(gone, meanwhile == QLatin1String("bundle"));
        if (!deleted) {
            QCOMPARE(stored(QStringLiteral("1")), before);
            return;
        }
        // The third row, the second of the two equal ones.
        const QStringList left = stored(QStringLiteral("1"));
        QCOMPARE(left.size(), 2);
        QVERIFY(left.at(0).contains(QLatin1String("erste")));
        QVERIFY(left.at(1).contains(QLatin1String("andere")));
    }

    // Positions are never written under a bundle deleted meanwhile: a later bundle of the same
    // number would inherit them.
    void saveIntoBundleDeletedMeanwhileRefused()
    {
        QVERIFY(MetatariffStore::saveTitle(m_db.get(), QStringLiteral("2"), QStringLiteral("Neu")));
        const QList<QStringList> loaded;
        QCOMPARE(MetatariffStore::deleteTitle(m_db.get(), QStringLiteral("2"), QStringLiteral("Neu")),
                 MetatariffStore::TitleChange::Done);
        for (const QList<QStringList> *check : {&loaded, static_cast<const QList<QStringList> *>(nullptr)}) {
            bool changed = true, gone = false;
            QVERIFY(!MetatariffStore::savePositions(m_db.get(), QStringLiteral("2"), {cells("1", "a", "A", "TarM")},
                                                    check, &changed, &gone));
            QVERIFY(gone);
            QVERIFY(!changed);
        }
        m_db->exec(QStringLiteral("SELECT count(*) FROM metatarife_2_vesk;"));
        QCOMPARE(m_db->rows().value(0).value(0), QStringLiteral("0"));
    }
};

VESK_TEST(TstMetatariffStore)
#include "tst_metatariffstore.moc"
