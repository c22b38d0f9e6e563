// The TARMED list files written from the Sumex TARMED component.
#include "tarmedcomponentlists.h"

#include "buildfiles.h"
#include "comobject.h"
#include "ownerfiles.h"
#include "psqlitedatabase.h"
#include "tarmedlists.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QScopedPointer>
#include <QSet>

#include <algorithm>

namespace {

// Drives the TARMED component through COM calls and writes what its searches return as
// tab-separated text files. A writer starts a TarmedComponentRun, which opens the component in one
// language and makes numbered searches: 0 runs through the positions of a chapter, 1 through the
// dependents of the current position, and 2 to 4 serve the probes. start() must have succeeded
// before a search is used. The chapters come from an index text or from the component's catalogue,
// as entries of code, language letter and title. In the larger runs a list that cannot be written
// does not stop the walk: TarmedWriteFailures collects the reasons and makes the result of them at
// the end.
const char *const tarmedComponentClassId = "{BB668C4B-5BDF-11D5-B1AB-006097170BBA}";

// Indexed by the language number: 0 German, 1 French, 2 Italian. The folders in
// writeTarmedComponentFiles and the letters in tarmedComponentLetter follow the same numbering and
// must change together with it.
const char *const tarmedOpenArguments[] = {"enGerman", "enFrench", "enItalian"};

// Returns false in every case, so that a bool function can fail in one statement. Functions with a
// TarmedRunResult call it for the text alone and return Failed themselves.
bool tarmedRunFail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// The search must not be null. An empty text counts as "no value" for the callers:
// tarmedRecordFields derives hasPoints from it.
QString tarmedProperty(Platform::ComObject *search, const char *name)
{
    return search->property(name).toString();
}

// The component of one run with its searches; closed when the run ends, on every way out.
class TarmedComponentRun
{
public:
    // The body runs before the members are destroyed, so m_component can still take the call. When
    // setControl failed, m_open is still false and no close() is sent.
    ~TarmedComponentRun()
    {
        if (m_open)
            m_component.dynamicCall(QStringLiteral("close()"));
    }
    // Binds and opens the component in the language and makes `searches` search objects.
    bool start(int language, int searches, QString *error)
    {
        m_language = language;
        m_component.setObjectName(QStringLiteral("Tarmed"));
        if (!m_component.setControl(QLatin1String(tarmedComponentClassId)))
            return tarmedRunFail(error, tarmedComponentMissingText());
        // The bound keeps the index inside the array; callers are expected to pass 0, 1 or 2.
        QVariantList open{QLatin1String(tarmedOpenArguments[qBound(0, language, 2)])};
        // Not open, its searches find nothing: the lists would be written empty over the old.
        const bool opened
            = m_component.dynamicCall(QStringLiteral("Open(LanguageType)"), open).toBool();
        // Set before the answer is looked at, so that the destructor sends close() after a refused
        // Open as well.
        m_open = true;
        if (!opened)
            return tarmedRunFail(error, QStringLiteral(" Der TarmedValidator 'Sumex' lässt sich "
                                                       "nicht öffnen; es wurden keine Listen "
                                                       "geschrieben. "));
        // The order of creation gives the searches their numbers. The count a caller asks for
        // decides which numbers it may pass to search().
        for (int i = 0; i < searches; ++i) {
            Platform::ComObject *search
                = m_component.querySubObject(QStringLiteral("CreateSearch"));
            if (!search)
                return tarmedRunFail(error, QStringLiteral(" Der TarmedValidator 'Sumex' liefert "
                                                           "kein Suchobjekt. "));
            m_searches.append(search);
        }
        return true;
    }
    Platform::ComObject &component() { return m_component; }
    // A number beyond those made by start() gives a null pointer, because QList::value returns a
    // default instead of failing. The callers use the pointer without a test, so the count passed
    // to start() has to fit.
    Platform::ComObject *search(int i) const { return m_searches.value(i); }
    int language() const { return m_language; }

private:
    Platform::ComObject m_component;
    int m_language = 0;
    // Plain pointers that this class does not delete.
    QList<Platform::ComObject *> m_searches;
    bool m_open = false;
};

// The two values and the texts of the current record, cleaned for one line.
struct TarmedRecordFields
{
    QString code;
    // True when at least one of TP_MT and TP_TT has a text, even if that text is "0". It decides
    // whether name and values appear in a line at all.
    bool hasPoints = false;
    QString name;
    // Entries 0 and 1 become the fields A and B. They are read with value(), so a shorter list
    // gives empty fields.
    QStringList values;
    QString medical;
    QString technical;
};

// Reads the record the search stands on at this moment, so it has to be called before the next
// MoveNext. The result is a copy and stays valid after the move.
TarmedRecordFields tarmedRecordFields(Platform::ComObject *search)
{
    TarmedRecordFields f;
    f.code = tarmedProperty(search, "Code");
    const QString tpMedical = tarmedProperty(search, "TP_MT");
    const QString tpTechnical = tarmedProperty(search, "TP_TT");
    f.hasPoints = !tpMedical.isEmpty() || !tpTechnical.isEmpty();
    f.name = tarmedListText(tarmedProperty(search, "Name255"));
    f.values
        = tarmedServiceValues(tpMedical, tpTechnical, tarmedProperty(search, "InternalFactor_MT"),
                              tarmedProperty(search, "InternalFactor_TT"));
    f.medical = tarmedListText(tarmedProperty(search, "MedicalInfo"));
    f.technical = tarmedListText(tarmedProperty(search, "TechnicalInfo"));
    return f;
}

// Tree line fields: code TAB [name TAB A TAB B TAB] medical TAB technical TAB.
QString tarmedTreeFields(const TarmedRecordFields &f)
{
    // Gives six fields with points and three without, each followed by a tab. Indentation and line
    // break are left to the caller, which alone knows the depth and whether dependents follow.
    QString line = f.code + QLatin1Char('\t');
    if (f.hasPoints)
        line += f.name + QLatin1Char('\t') + f.values.value(0) + QLatin1Char('\t')
                + f.values.value(1) + QLatin1Char('\t');
    return line + f.medical + QLatin1Char('\t') + f.technical + QLatin1Char('\t');
}

// Flat line fields: code TAB name TAB A TAB B TAB, or nothing without tax points.
QString tarmedFlatFields(const TarmedRecordFields &f)
{
    // The caller still adds its line break, so in the flat lists a position without points leaves
    // an empty line.
    if (!f.hasPoints)
        return QString();
    return f.code + QLatin1Char('\t') + f.name + QLatin1Char('\t') + f.values.value(0)
           + QLatin1Char('\t') + f.values.value(1) + QLatin1Char('\t');
}

// The index lines of the language: code, letter and title (lines with fewer fields cannot make
// an entry and are passed over).
QList<QStringList> tarmedIndexEntries(const QString &indexText, const QString &letter)
{
    QList<QStringList> entries;
    for (QString line : nonEmptyLines(indexText)) {
        // An index with CR LF line ends would otherwise carry the CR into the title, the last
        // field.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Empty fields are dropped, so doubled tabs do not shift the columns. The other side of
        // it: an entry with an empty title has only two fields left and fails the size test below.
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.size() >= 3 && fields.at(1) == letter)
            entries.append(fields);
    }
    return entries;
}

// The files of one run that could not be written, and the characters its lists could not hold
// (written as "?"): the run goes on, and names them at its end.
class TarmedWriteFailures
{
public:
    // The notes are filled on success too, so a run can get true from here and still end as
    // Failed. The return value is for callers that must stop at once; for the others the reason is
    // already kept.
    bool write(const QString &path, const QString &text)
    {
        QString reason;
        if (writeAnsiFile(path, text, &reason, &m_notes))
            return true;
        m_reasons.append(reason);
        return false;
    }
    // shownAs: the name the file has when the run ends, for the notes.
    void append(const QString &path, const QString &text, const QString &shownAs = QString())
    {
        QFile file(path);
        // Lines already in the file (an earlier run's probes) count for the line numbers.
        if (!m_lines.contains(path)) {
            int lines = 0;
            if (file.open(QIODevice::ReadOnly)) {
                lines = file.readAll().count('\n');
                // Closed because the same QFile is opened again below, then for appending.
                file.close();
            }
            m_lines.insert(path, lines);
        }
        // Converts before the count is raised, since the notes need the line on which this text
        // begins. With shownAs they name the final file and not the working copy.
        const QByteArray bytes = ansiBytes(shownAs.isEmpty() ? path : shownAs, text, &m_notes,
                                           m_lines.value(path) + 1);
        // Breaks are counted, not texts: after a text without a final line break the next one
        // begins on the same line, and the number stays right.
        m_lines[path] += text.count(QLatin1Char('\n'));
        const QString reason
            = QStringLiteral("Die Datei %1 konnte nicht ergänzt werden.").arg(path);
        // Every byte checked up to the flush, where a full disk shows.
        bool appended = Platform::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size()
                        && file.flush();
        file.close();
        // Asked after close() because closing can fail too, when the last data goes out.
        appended = appended && file.error() == QFileDevice::NoError;
        // Appending happens once per chapter or probe line, so a full disk would repeat the same
        // sentence over and over; each reason is kept once.
        if (!appended && !m_reasons.contains(reason))
            m_reasons.append(reason);
    }
    // For reasons found outside write() and append(), such as a missing database or an empty
    // catalogue.
    void add(const QString &reason) { m_reasons.append(reason); }
    // Done, or Failed with the reasons in *error.
    TarmedRunResult result(QString *error) const
    {
        // Notes alone are enough for Failed: the files are then written but hold "?" in some
        // places. Failed therefore does not mean that nothing was written. The call changes
        // nothing, so it also serves for leaving early.
        if (m_reasons.isEmpty() && m_notes.isEmpty())
            return TarmedRunResult::Done;
        tarmedRunFail(error, QStringLiteral(" Die Listen sind unvollständig:\n")
                                 + (m_reasons + m_notes).join(QLatin1Char('\n'))
                                 + QLatin1Char(' '));
        return TarmedRunResult::Failed;
    }

private:
    QStringList m_reasons;
    QStringList m_notes;
    // Line breaks per path so far, so that a growing file is read only once in a run.
    QHash<QString, int> m_lines;
};

// The chapters of the catalogue, each once and by number. The first comes with
// GetFirstChapter: a walk that took only GetNextChapter's would lose it.
QList<QStringList> tarmedCatalogChapters(Platform::ComObject *catalog)
{
    QList<QStringList> chapters;
    // The call puts its results back into the argument list. Here the pattern stands at 0, so
    // number and title arrive at 1 and 2; GetNextChapter has no pattern and delivers them at 0 and
    // 1.
    QVariantList first{QStringLiteral("*"), QString(), QString()};
    if (catalog
            ->dynamicCall(QStringLiteral("GetFirstChapter(const QString&,QString&,QString&)"),
                          first)
            .toBool()
        && !first.at(1).toString().isEmpty())
        chapters.append({first.at(1).toString(), first.at(2).toString()});
    for (;;) {
        // A new list on each turn, so that texts of the previous chapter cannot be taken for those
        // of the next. The loop ends with the first call that answers false.
        QVariantList next{QString(), QString()};
        if (!catalog->dynamicCall(QStringLiteral("GetNextChapter(QString&,QString&)"), next)
                 .toBool())
            break;
        chapters.append({next.at(0).toString(), next.at(1).toString()});
    }
    // The order matters to the callers: the walk closes a chapter when the next top-level one
    // begins, and writeTarmedComponentFiles takes the highest number from the last entry.
    return tarmedChaptersInOrder(chapters);
}

// The probes on the three rule searches, appended to the probe file.
void runTarmedProbes(const TarmedComponentRun &run, const QString &code, const QString &probeFile,
                     TarmedWriteFailures &failures)
{
    struct Probe
    {
        // The number for run.search(). With 2 to 4 in use, the run must have been started with
        // five searches. The probes stay off 0 and 1, on whose current record the walk depends.
        int search;
        bool inclusion;
        const char *label;
        const char *first;
        // Null for the probe that returns a single code; the second part of the line is then left
        // out.
        const char *second;
    };
    // The order of the rows is the order of the lines in the probe file for one position.
    static const Probe probes[] = {{2, false, "Combination: ", ": -- txxx1: ", " txxx2: "},
                                   {4, false, "Descendant: ", ": -- tDxx1: ", " tDxx2: "},
                                   {3, true, "Inclusion: ", ": -- tIxx: ", nullptr}};
    for (const Probe &p : probes) {
        Platform::ComObject *search = run.search(p.search);
        // Number and types of the arguments must match the signature called below: one code in and
        // one text out for an inclusion; one code in, two texts and an int out for a combination.
        // The int is not written.
        QVariantList args = p.inclusion ? QVariantList{code, QString()}
                                        : QVariantList{code, QString(), QString(), 0};
        const bool hit
            = search
                  ->dynamicCall(p.inclusion
                                    ? QStringLiteral("FindInclusion(const QString&,QString&)")
                                    : QStringLiteral(
                                        "FindCombination(const QString&,QString&,QString&,int&)"),
                                args)
                  .toBool();
        if (!hit)
            continue;
        // For code A with the results B and C, and a search standing on D, the first probe writes
        // "Combination: A: -- txxx1: B txxx2: C code: D".
        QString line
            = QLatin1String(p.label) + code + QLatin1String(p.first) + args.value(1).toString();
        if (p.second)
            line += QLatin1String(p.second) + args.value(2).toString();
        line += QStringLiteral(" code: ") + tarmedProperty(search, "Code");
        qDebug().noquote() << line;
        failures.append(probeFile, line + QLatin1Char('\n'));
    }
}

// Tree writes chapter titles and indents by depth. Flat writes neither, only the fields of
// positions with tax points.
enum class TarmedWalkForm { Tree, Flat };

// The walk over the index entries, writing one file per top-level chapter and
// appending it to 00_99.copy.txt; 00_99.txt made at the end.
TarmedRunResult walkTarmedChapters(const TarmedComponentRun &run, const QString &folder,
                                   const QList<QStringList> &entries, TarmedWalkForm form,
                                   const QString &probeFile, const TarmedRunHooks &hooks,
                                   TarmedWriteFailures &failures, QString *error)
{
    // Without a chapter of the run's language there is nothing to write: the old lists stay.
    if (entries.isEmpty()) {
        tarmedRunFail(error, QStringLiteral(" Die Kapitelliste enthält kein Kapitel in der "
                                            "Sprache des Laufs (%1); die bisherigen Listen "
                                            "bleiben unverändert. ")
                                 .arg(tarmedComponentLetter(run.language())));
        return TarmedRunResult::Failed;
    }
    // Two searches are needed at the same time: while the second runs through the dependents, the
    // first has to keep its place in the chapter.
    Platform::ComObject *master = run.search(0);
    Platform::ComObject *slave = run.search(1);
    // The combined list grows under this name and gets its final one at the end, so a cancelled
    // run leaves the old 00_99.txt in place. The chapter files are replaced one by one during the
    // walk.
    const QString copy = folder + QStringLiteral("00_99.copy.txt");
    // append() adds to what it finds, so a copy left by a cancelled run would end up in front of
    // the new text.
    QFile::remove(copy);
    // Text gathered before the first top-level chapter has no file of its own. A chapter file
    // that cannot be written is named at the end; the combined list still gets its text.
    auto writeChapter = [&](const QString &top, const QString &text) {
        if (!top.isEmpty())
            failures.write(folder + top + QStringLiteral(".txt"), text);
        failures.append(copy, text, folder + QStringLiteral("00_99.txt"));
    };
    // Both hooks are optional; an empty one must not be called.
    auto cancelled = [&hooks]() { return hooks.cancelled && hooks.cancelled(); };
    // Runs before the check for a repeated dependent, so the step hook counts the records met and
    // not the lines written.
    auto visit = [&](const QString &code) {
        if (!probeFile.isEmpty())
            runTarmedProbes(run, code, probeFile, failures);
        if (hooks.step)
            hooks.step(code);
    };

    QString text;
    QString top;
    for (const QStringList &entry : tarmedChaptersInOrder(entries)) {
        const QString code = entry.at(0);
        QVariantList chapterArgs{code, QStringLiteral("enYes")};
        bool current = master
                           ->dynamicCall(QStringLiteral("SearchChapter(const QString&,YesNoType)"),
                                         chapterArgs)
                           .toBool();
        // A code of at most two characters starts a new top-level chapter. The text gathered so
        // far belongs to the one before and must be written before top changes: with the entries
        // 00, 00.01 and 01, the third one writes 00.txt with the text of the first two.
        if (code.size() <= 2) {
            if (!text.isEmpty())
                writeChapter(top, text);
            text.clear();
            top = code;
        }
        // The title is indented by depth tabs, its positions by one more and their dependents by
        // two more: at depth 1 that makes 1, 2 and 3 tabs.
        const int depth = tarmedChapterDepth(code);
        if (form == TarmedWalkForm::Tree)
            text += QString(depth, QLatin1Char('\t')) + code + QLatin1Char('\t') + entry.at(2)
                    + QLatin1Char('\n');
        // Code of the dependent written last. If the chapter search reaches the same code next,
        // the position already stands below its master and is passed over: after A with the
        // dependent B, a following B gives no second line. It starts empty in each chapter.
        QString lastSlave;
        while (current) {
            // Leaves at once: the text of the open chapter is dropped, and chapter files already
            // written stay as they are.
            if (cancelled())
                return TarmedRunResult::Cancelled;
            const QString positionCode = tarmedProperty(master, "Code");
            visit(positionCode);
            if (positionCode == lastSlave) {
                // The search must move on before the continue, or the loop would meet the same
                // record for ever.
                current = master->dynamicCall(QStringLiteral("MoveNext()")).toBool();
                continue;
            }
            const TarmedRecordFields f = tarmedRecordFields(master);
            text += form == TarmedWalkForm::Tree
                        ? QString(depth + 1, QLatin1Char('\t')) + tarmedTreeFields(f)
                        : tarmedFlatFields(f);
            QVariantList slaveArgs{positionCode, QStringLiteral("enNo")};
            bool slaveCurrent
                = slave
                      ->dynamicCall(QStringLiteral("SearchSlave(const QString&,YesNoType)"),
                                    slaveArgs)
                      .toBool();
            // Kept because slaveCurrent is false after the inner loop. The line of the position
            // gets exactly one break: here before its first dependent, or at the end of the turn
            // if it has none.
            const bool hadSlaves = slaveCurrent;
            if (hadSlaves)
                text += QLatin1Char('\n');
            while (slaveCurrent) {
                if (cancelled())
                    return TarmedRunResult::Cancelled;
                const QString slaveCode = tarmedProperty(slave, "Code");
                visit(slaveCode);
                const TarmedRecordFields s = tarmedRecordFields(slave);
                text += form == TarmedWalkForm::Tree
                            ? QString(depth + 2, QLatin1Char('\t')) + tarmedTreeFields(s)
                            : tarmedFlatFields(s);
                // Code and fields of the dependent have been read by now; after this call the
                // search stands on another record.
                slaveCurrent = slave->dynamicCall(QStringLiteral("MoveNext()")).toBool();
                text += QLatin1Char('\n');
                lastSlave = slaveCode;
            }
            current = master->dynamicCall(QStringLiteral("MoveNext()")).toBool();
            if (!hadSlaves)
                text += QLatin1Char('\n');
        }
    }
    // The loop writes a chapter only when the next one begins, so the last one is still waiting
    // here.
    if (!text.isEmpty())
        writeChapter(top, text);
    const QString combined = folder + QStringLiteral("00_99.txt");
    // The copy comes into being with the first append. Without it there is nothing to rename, and
    // removing 00_99.txt would leave no combined list at all.
    if (!QFile::exists(copy)) {
        failures.add(QStringLiteral("Der TarmedValidator liefert zu keinem Kapitel einen Text; "
                                    "%1 bleibt unverändert.")
                         .arg(combined));
        return failures.result(error);
    }
    // QFile::rename does not overwrite an existing file, so the old list has to go first. If the
    // rename then fails, the message names the copy, which still holds the text.
    QFile::remove(combined);
    if (!QFile::rename(copy, combined))
        failures.add(QStringLiteral("Die Datei %1 konnte nicht in %2 umbenannt werden.")
                         .arg(copy, combined));
    return failures.result(error);
}

// The paths are put together by plain joining, so the slash must be there. An empty folder would
// become "/", so callers have to pass a real one.
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

QString tarmedComponentMissingText()
{
    return QStringLiteral(" Der TarmedValidator 'Sumex' ist nicht installiert! ");
}

// Only binds the component and never opens it: true says that it can be created, not that Open
// will succeed in a language.
bool tarmedComponentInstalled()
{
    Platform::ComObject component;
    return component.setControl(QLatin1String(tarmedComponentClassId));
}

// Must give the letters used in the second field of the index, since tarmedIndexEntries compares
// them exactly. Numbers other than 1 and 2 give D.
QString tarmedComponentLetter(int language)
{
    return language == 1   ? QStringLiteral("F")
           : language == 2 ? QStringLiteral("I")
                           : QStringLiteral("D");
}

// Takes the chapters from the index text of the caller, not from the component. Two searches are
// enough, because the empty probe file name switches the probes off.
TarmedRunResult writeTarmedChapterTree(const QString &folder, int language,
                                       const QString &indexText, const TarmedRunHooks &hooks,
                                       QString *error)
{
    TarmedComponentRun run;
    if (!run.start(language, 2, error))
        return TarmedRunResult::Failed;
    TarmedWriteFailures failures;
    return walkTarmedChapters(run, withSlash(folder),
                              tarmedIndexEntries(indexText, tarmedComponentLetter(language)),
                              TarmedWalkForm::Tree, QString(), hooks, failures, error);
}

// Reads the chapters from the component's catalogue, writes them as the new index and walks over
// the same entries in flat form, so index and lists come from one source.
TarmedRunResult writeTarmedCodeLists(const QString &folder, int language,
                                     const TarmedRunHooks &hooks, QString *error)
{
    TarmedComponentRun run;
    if (!run.start(language, 2, error))
        return TarmedRunResult::Failed;
    Platform::ComObject *catalog = run.component().querySubObject(QStringLiteral("CreateCatalog"));
    if (!catalog) {
        tarmedRunFail(error,
                      QStringLiteral(" Der TarmedValidator 'Sumex' liefert keinen Katalog. "));
        return TarmedRunResult::Failed;
    }
    const QString letter = tarmedComponentLetter(language);
    QString index;
    QList<QStringList> entries;
    for (const QStringList &chapter : tarmedCatalogChapters(catalog)) {
        // The same three fields that tarmedIndexEntries would get from the file, so the walk can
        // use the entries without reading the index back.
        const QStringList entry{chapter.at(0), letter, chapter.at(1)};
        index += entry.join(QLatin1Char('\t')) + QLatin1Char('\n');
        // Matches the rule of tarmedIndexEntries, which passes over lines without a code or a
        // title. The index text still receives the line.
        if (!entry.at(0).isEmpty() && !entry.at(2).isEmpty())
            entries.append(entry);
    }
    if (entries.isEmpty()) {
        tarmedRunFail(error, QStringLiteral(" Der TarmedValidator 'Sumex' liefert keine Kapitel; "
                                            "KPtarmed.txt und die Listen bleiben unverändert. "));
        return TarmedRunResult::Failed;
    }
    TarmedWriteFailures failures;
    // Stops here so that no new lists are placed beside an old index. Characters replaced by "?"
    // do not stop the run; they are reported at its end.
    if (!failures.write(withSlash(folder) + QStringLiteral("KPtarmed.txt"), index))
        return failures.result(error);
    return walkTarmedChapters(run, withSlash(folder), entries, TarmedWalkForm::Flat, QString(),
                              hooks, failures, error);
}

// Runs the flat walk with probes on each position, so the chapter files and 00_99.txt in the
// folder are written as well. The probe file is only added to: lines from earlier runs stay in
// front.
TarmedRunResult writeTarmedCumulationProbes(const QString &folder, int language,
                                            const QString &indexText, const QString &probeFile,
                                            const TarmedRunHooks &hooks, QString *error)
{
    TarmedComponentRun run;
    // Five searches: 0 and 1 for the walk, 2 to 4 for the probes.
    if (!run.start(language, 5, error))
        return TarmedRunResult::Failed;
    TarmedWriteFailures failures;
    return walkTarmedChapters(run, withSlash(folder),
                              tarmedIndexEntries(indexText, tarmedComponentLetter(language)),
                              TarmedWalkForm::Flat, probeFile, hooks, failures, error);
}

// Works in stages: first mast_sl.txt from the database, then index, service list and chapter lists
// from the component. The database stage stands alone: its failure is noted and the rest goes on,
// and a later refusal leaves a new mast_sl.txt in place.
TarmedRunResult writeTarmedComponentFiles(const QString &base, int language,
                                          const QString &tarmedDb, const TarmedRunHooks &hooks,
                                          QString *error)
{
    static const char *const folders[] = {"german/", "french/", "italian/"};
    const QString out = withSlash(base) + QLatin1String(folders[qBound(0, language, 2)]);
    const QString letter = tarmedComponentLetter(language);
    TarmedComponentRun run;
    if (!run.start(language, 2, error))
        return TarmedRunResult::Failed;
    // Creates the language folder along with tar_list, since mkpath makes every missing level.
    if (!QDir().mkpath(out + QStringLiteral("tar_list"))) {
        tarmedRunFail(error,
                      QStringLiteral(" Der Ordner %1 kann nicht angelegt werden. ").arg(out));
        return TarmedRunResult::Failed;
    }
    qDebug().noquote() << QStringLiteral("Verzeichnis erstellt: ") + out;
    // A fixed date, whatever the day of the run, set before the first search. None of the other
    // writers sets one.
    QVariantList date{QDateTime(QDate(2010, 1, 1), QTime(0, 0))};
    run.component().dynamicCall(QStringLiteral("SetDate(const QDateTime&)"), date);
    Platform::ComObject *master = run.search(0);
    Platform::ComObject *slave = run.search(1);
    auto cancelled = [&hooks]() { return hooks.cancelled && hooks.cancelled(); };
    auto step = [&hooks](const QString &code) {
        if (hooks.step)
            hooks.step(code);
    };

    TarmedWriteFailures failures;

    // The hierarchy from the TARMED database, without a date condition. A query that fails (the
    // table missing, the database locked) keeps the old file.
    if (!QFile::exists(tarmedDb)) {
        failures.add(QStringLiteral("Die TARMED-Datenbank %1 fehlt; mast_sl.txt wurde nicht "
                                    "erstellt.")
                         .arg(tarmedDb));
    } else {
        // Reached only when the file exists: opening a missing path would create an empty
        // database, which is what createTariffDatabase uses open() for.
        PSQLiteDatabase db(tarmedDb);
        if (!db.open()) {
            failures.add(QStringLiteral("Die TARMED-Datenbank %1 lässt sich nicht öffnen; "
                                        "mast_sl.txt bleibt unverändert.")
                             .arg(tarmedDb));
        } else {
            QString text;
            db.exec(QStringLiteral("SELECT LNR_SLAVE,LNR_MASTER FROM LEISTUNG_HIERARCHIE;"));
            // Copied before the rows are read and the database is closed. It separates the two
            // cases of an empty text: a table without rows and a query that failed.
            const QString queryError = db.lastError();
            // The dependent comes first in the line and its master second, as in the SELECT.
            for (const QStringList &row : db.rows())
                text += row.value(0) + QLatin1Char('\t') + row.value(1) + QLatin1Char('\n');
            db.close();
            if (queryError.isEmpty() && text.isEmpty())
                failures.add(QStringLiteral("Die Hierarchie (LEISTUNG_HIERARCHIE) in %1 ist leer; "
                                            "mast_sl.txt bleibt unverändert.")
                                 .arg(tarmedDb));
            else if (queryError.isEmpty())
                failures.write(out + QStringLiteral("mast_sl.txt"), text);
            else
                failures.add(QStringLiteral("Die Hierarchie (LEISTUNG_HIERARCHIE) lässt sich aus "
                                            "%1 nicht lesen (%2); mast_sl.txt bleibt unverändert.")
                                 .arg(tarmedDb, queryError));
        }
    }

    // The chapter index from the catalogue.
    Platform::ComObject *catalog = run.component().querySubObject(QStringLiteral("CreateCatalog"));
    if (!catalog) {
        tarmedRunFail(error,
                      QStringLiteral(" Der TarmedValidator 'Sumex' liefert keinen Katalog. "));
        return TarmedRunResult::Failed;
    }
    QString index;
    QString lastTop;
    for (const QStringList &chapter : tarmedCatalogChapters(catalog)) {
        // The layout that tarmedIndexEntries takes apart again further down: code, letter, title.
        index += chapter.at(0) + QLatin1Char('\t') + letter + QLatin1Char('\t') + chapter.at(1)
                 + QLatin1Char('\n');
        // Overwritten on each turn; as the chapters come in order, the last one stays: 39.02
        // leaves "39".
        lastTop = chapter.at(0).left(2);
    }
    // Without chapters every list below would be written empty over the old one.
    if (index.isEmpty()) {
        failures.add(QStringLiteral("Der TarmedValidator 'Sumex' liefert keine Kapitel; "
                                    "KPtarmed.txt und die Listen bleiben unverändert."));
        return failures.result(error);
    }
    qDebug().noquote() << QStringLiteral("Letzte Kapitel-Nummer: ") + lastTop;

    // The service list, chapter pattern by chapter pattern.
    QString services;
    QSet<int> chaptersWithPositions;
    // A text that is not a number gives 0, and then only the pattern 00* is searched.
    const int lastNumber = lastTop.toInt();
    // Goes through all numbers up to the last, also those without a chapter, where the search just
    // finds nothing. With lastTop "39" these are the 40 patterns 00* to 39*.
    for (int i = 0; i <= lastNumber; ++i) {
        // Padded to two digits, because the chapter codes are: 7 becomes "07*", while "7*" would
        // ask for other codes.
        QVariantList pattern{QStringLiteral("%1*").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("enYes")};
        // The answer is not used; MoveFirst decides whether there is a record to read.
        master->dynamicCall(QStringLiteral("SearchChapter(const QString&,YesNoType)"), pattern);
        bool current = master->dynamicCall(QStringLiteral("MoveFirst()")).toBool();
        while (current) {
            QStringList fields;
            for (const char *p : {"Code", "Chapter", "SideRequired", "InternalFactor_MT",
                                  "InternalFactor_TT", "TreatmentType"})
                fields.append(tarmedListText(tarmedProperty(master, p)));
            services += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
            // Stores the plain number, so the check below has to convert the code first: "07" is
            // looked up as 7.
            chaptersWithPositions.insert(i);
            current = master->dynamicCall(QStringLiteral("MoveNext()")).toBool();
        }
    }
    // Chapters without a single position in the run's language: every list would be emptied.
    if (services.isEmpty()) {
        failures.add(QStringLiteral("Der TarmedValidator 'Sumex' liefert Kapitel, aber keine "
                                    "Position in der Sprache %1; KPtarmed.txt und die Listen "
                                    "bleiben unverändert.")
                         .arg(letter));
        return failures.result(error);
    }
    // A chapter without a position in the run's language would empty its list (and tarmedG.txt
    // or tarmedPsy.txt): the run is refused before anything is written.
    QStringList emptyChapters;
    // The same selection of entries as in the chapter walk below, so the check covers just the
    // chapters that will be walked.
    for (const QStringList &entry : tarmedIndexEntries(index, letter)) {
        const QString number = entry.at(0);
        bool isNumber = false;
        const int n = number.toInt(&isNumber);
        // Only top-level chapters with a numeric code are checked. A subchapter such as 00.01 may
        // well have no position of its own, as its lines go into the list of chapter 00.
        if (number.size() <= 2 && isNumber && !chaptersWithPositions.contains(n))
            emptyChapters.append(number);
    }
    if (!emptyChapters.isEmpty()) {
        failures.add(QStringLiteral("Der TarmedValidator 'Sumex' liefert zum Kapitel %1 keine "
                                    "Position in der Sprache %2; KPtarmed.txt und die Listen "
                                    "bleiben unverändert.")
                         .arg(emptyChapters.join(QStringLiteral(", ")), letter));
        return failures.result(error);
    }
    // From here on the old lists are replaced; all the checks that refuse the run come before this
    // line.
    failures.write(out + QStringLiteral("KPtarmed.txt"), index);
    failures.write(out + QStringLiteral("chapter.txt"), services);

    // The chapter walk.
    QString listText;
    // Grows by one finished chapter at a time, while listText holds only the open one. codeList
    // runs across all chapters and has no titles and no indentation.
    QString allLists;
    QString codeList;
    QString top;
    // Must run before top changes, as the file name comes from it. Chapters 00 and 02 are written
    // a second time under a name of their own. Clearing the text at the end keeps a chapter from
    // appearing again in the next file.
    auto finishList = [&]() {
        if (!top.isEmpty())
            failures.write(out + QStringLiteral("tar_list/") + top + QStringLiteral(".txt"),
                           listText);
        if (top == QLatin1String("00"))
            failures.write(out + QStringLiteral("tarmedG.txt"), listText);
        if (top == QLatin1String("02"))
            failures.write(out + QStringLiteral("tarmedPsy.txt"), listText);
        allLists += listText;
        listText.clear();
    };
    // Unlike tarmedFlatFields, a position without tax points still gives its code here, so each
    // position written to the lists has a line in tar_code.
    auto codeLine = [](const TarmedRecordFields &f) -> QString {
        if (!f.hasPoints)
            return f.code + QLatin1Char('\t');
        return f.code + QLatin1Char('\t') + f.name + QLatin1Char('\t') + f.values.value(0)
               + QLatin1Char('\t') + f.values.value(1) + QLatin1Char('\t');
    };
    for (const QStringList &entry : tarmedIndexEntries(index, letter)) {
        const QString number = entry.at(0);
        QVariantList chapterArgs{number, QStringLiteral("enYes")};
        bool current = master
                           ->dynamicCall(QStringLiteral("SearchChapter(const QString&,YesNoType)"),
                                         chapterArgs)
                           .toBool();
        // The same rule as in walkTarmedChapters: two characters at most start a new list, and the
        // previous one is written first.
        if (number.size() <= 2) {
            if (!listText.isEmpty())
                finishList();
            top = number;
        }
        const int depth = tarmedChapterDepth(number);
        listText += QString(depth, QLatin1Char('\t')) + number + QLatin1Char('\t') + entry.at(2)
                    + QLatin1Char('\n');
        // Code of the last dependent written, as in walkTarmedChapters: the same code coming next
        // from the chapter search is not listed again.
        QString lastSlave;
        while (current) {
            // A cancelled run keeps the chapter lists finished so far, while tarmedAll.txt and
            // tar_code are still the old ones, as they are written after the walk.
            if (cancelled())
                return TarmedRunResult::Cancelled;
            const QString code = tarmedProperty(master, "Code");
            step(code);
            if (code == lastSlave) {
                current = master->dynamicCall(QStringLiteral("MoveNext()")).toBool();
                continue;
            }
            const TarmedRecordFields f = tarmedRecordFields(master);
            // Each line brings its own break here, so there is no need to remember whether the
            // position had dependents.
            listText
                += QString(depth + 1, QLatin1Char('\t')) + tarmedTreeFields(f) + QLatin1Char('\n');
            codeList += codeLine(f) + QLatin1Char('\n');
            QVariantList slaveArgs{code, QStringLiteral("enNo")};
            bool slaveCurrent
                = slave
                      ->dynamicCall(QStringLiteral("SearchSlave(const QString&,YesNoType)"),
                                    slaveArgs)
                      .toBool();
            while (slaveCurrent) {
                if (cancelled())
                    return TarmedRunResult::Cancelled;
                const QString slaveCode = tarmedProperty(slave, "Code");
                step(slaveCode);
                const TarmedRecordFields s = tarmedRecordFields(slave);
                listText += QString(depth + 2, QLatin1Char('\t')) + tarmedTreeFields(s)
                            + QLatin1Char('\n');
                codeList += codeLine(s) + QLatin1Char('\n');
                lastSlave = slaveCode;
                slaveCurrent = slave->dynamicCall(QStringLiteral("MoveNext()")).toBool();
            }
            current = master->dynamicCall(QStringLiteral("MoveNext()")).toBool();
        }
    }
    // codeList is asked and not listText, because listText holds the chapter titles even when not
    // one position was found.
    if (!codeList.isEmpty()) {
        // The last chapter like every other: its own list, and tarmedG.txt or tarmedPsy.txt
        // when it is chapter 00 or 02.
        finishList();
        failures.write(out + QStringLiteral("tarmedAll.txt"), allLists);
        failures.write(out + QStringLiteral("tar_code"), codeList);
    } else {
        failures.add(QStringLiteral("Unter den Kapiteln des Verzeichnisses steht keine Position "
                                    "in der Sprache %1; tarmedAll.txt und tar_code bleiben "
                                    "unverändert.")
                         .arg(letter));
    }
    qDebug().noquote() << QStringLiteral("******************** ENDE ************************");
    // Done needs a run without a single reason or note, so the closing message appears only when
    // every file was written in full.
    const TarmedRunResult result = failures.result(error);
    if (result == TarmedRunResult::Done)
        qDebug().noquote() << QStringLiteral("Datenbank geschlossen. Alle Dateien sind erstellt.");
    return result;
}

// Fixed to German and a single search: the positions under 02* are listed as they come, without
// looking up dependents.
bool writeTarmedChapter02Listing(const QString &path, QString *error, QString *documentation)
{
    TarmedComponentRun run;
    if (!run.start(0, 1, error))
        return false;
    // Optional, and filled before the search, so the caller has it even if writing the list fails
    // later.
    if (documentation)
        *documentation = run.component().generateDocumentation();
    Platform::ComObject *search = run.search(0);
    QVariantList pattern{QStringLiteral("02*"), QStringLiteral("enYes")};
    search->dynamicCall(QStringLiteral("SearchChapter(const QString&,YesNoType)"), pattern);
    bool current = search->dynamicCall(QStringLiteral("MoveFirst()")).toBool();
    qDebug().noquote() << QStringLiteral("res: %1").arg(current ? 1 : 0);
    QString text;
    while (current) {
        QStringList fields;
        for (const char *p :
             {"Chapter", "Code", "Name255", "TP_MT", "TP_TT", "MedicalInfo", "TechnicalInfo"})
            fields.append(tarmedListText(tarmedProperty(search, p)));
        // Seven fields joined by tabs, so there is no tab at the end of the line, unlike in the
        // tree lists. An empty property still keeps its column.
        text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
        current = search->dynamicCall(QStringLiteral("MoveNext()")).toBool();
    }
    QStringList notes;
    if (!writeAnsiFile(path, text, error, &notes))
        return false;
    qDebug().noquote() << QStringLiteral("tarmedliste erstellt in c:/tarmedTEST.xls");
    // With notes the file exists but some characters were replaced by "?"; the function then
    // returns false with the notes as the text.
    return notes.isEmpty() || tarmedRunFail(error, notes.join(QLatin1Char('\n')));
}

// Always German: the component is opened with language 0, and only index lines with the letter D
// are used. Text standing before the first top-level chapter has no name for its file, so the
// index should begin with one.
bool writeTarmedTestChapterFiles(const QString &folder, const QString &indexText, QString *error)
{
    TarmedComponentRun run;
    if (!run.start(0, 2, error))
        return false;
    Platform::ComObject *positions = run.search(0);
    Platform::ComObject *dependents = run.search(1);
    // Always six fields, each followed by a tab, with the tax points as the component gives them.
    // Tree lines, in contrast, drop fields for positions without points and pass the values
    // through tarmedServiceValues.
    auto six = [](Platform::ComObject *s) -> QString {
        QString line;
        for (const char *p : {"Code", "Name255", "TP_MT", "TP_TT", "MedicalInfo", "TechnicalInfo"})
            line += tarmedListText(tarmedProperty(s, p)) + QLatin1Char('\t');
        return line;
    };
    QString text;
    QString top;
    // Receives both the reasons of failed writes and the notes on replaced characters; either
    // makes the function return false at the end.
    QStringList failures;
    // Writes the open chapter under the current top, so it has to be called before top changes. At
    // the first chapter the text is still empty and nothing is written.
    auto close = [&]() {
        if (text.isEmpty())
            return;
        qDebug().noquote() << QStringLiteral("Liste fertig: ") + top;
        QString writeError;
        if (!writeAnsiFile(withSlash(folder) + top + QStringLiteral(".txt"), text, &writeError,
                           &failures))
            failures.append(writeError);
        text.clear();
    };
    for (const QStringList &entry : tarmedIndexEntries(indexText, QStringLiteral("D"))) {
        const QString number = entry.at(0);
        const int depth = tarmedChapterDepth(number);
        if (depth == 0) {
            close();
            top = number;
        }
        text += QString(depth, QLatin1Char('\t')) + number + QLatin1Char('\t') + entry.at(2)
                + QLatin1Char('\n');
        QVariantList chapterArgs{number, QStringLiteral("enYes")};
        bool current = positions
                           ->dynamicCall(QStringLiteral("SearchChapter(const QString&,YesNoType)"),
                                         chapterArgs)
                           .toBool();
        qDebug().noquote() << QStringLiteral("res: %1").arg(current ? 1 : 0);
        // As in the other walks, the dependent written last is not listed again when the chapter
        // search reaches it next.
        QString lastDependent;
        while (current) {
            const QString code = tarmedProperty(positions, "Code");
            if (code == lastDependent) {
                current = positions->dynamicCall(QStringLiteral("MoveNext()")).toBool();
                continue;
            }
            text += QString(depth + 1, QLatin1Char('\t')) + six(positions);
            QVariantList slaveArgs{code, QStringLiteral("enNo")};
            bool dependent
                = dependents
                      ->dynamicCall(QStringLiteral("SearchSlave(const QString&,YesNoType)"),
                                    slaveArgs)
                      .toBool();
            // Remembers whether there were dependents, since dependent is false after the loop. It
            // decides where the one line break of the position is added.
            const bool any = dependent;
            if (any) {
                text += QLatin1Char('\n');
                qDebug().noquote() << QStringLiteral("--res2CreateSearchSlave");
            }
            while (dependent) {
                text += QString(depth + 2, QLatin1Char('\t')) + six(dependents) + QLatin1Char('\n');
                // Read before MoveNext, which puts the search on another record.
                lastDependent = tarmedProperty(dependents, "Code");
                dependent = dependents->dynamicCall(QStringLiteral("MoveNext()")).toBool();
            }
            current = positions->dynamicCall(QStringLiteral("MoveNext()")).toBool();
            if (!any)
                text += QLatin1Char('\n');
        }
    }
    // The last chapter has no successor in the loop that would write it.
    close();
    if (!failures.isEmpty())
        return tarmedRunFail(error, failures.join(QLatin1Char('\n')));
    return true;
}

// Collects the same six fields per position as the service list in writeTarmedComponentFiles, but
// sets no date on the component and searches a fixed range of chapters.
bool writeTarmedPositionListing(const QString &path, QString *error, QString *documentation)
{
    TarmedComponentRun run;
    if (!run.start(0, 1, error))
        return false;
    if (documentation)
        *documentation = run.component().generateDocumentation();
    Platform::ComObject *search = run.search(0);
    QString text;
    int count = 0;
    // 39 patterns, 00* to 38*, independent of what the catalogue holds. A number without positions
    // adds no line.
    for (int i = 0; i <= 38; ++i) {
        const QString pattern = QStringLiteral("%1*").arg(i, 2, 10, QLatin1Char('0'));
        QVariantList args{pattern, QStringLiteral("enYes")};
        search->dynamicCall(QStringLiteral("SearchChapter(const QString&,YesNoType)"), args);
        bool current = search->dynamicCall(QStringLiteral("MoveFirst()")).toBool();
        qDebug().noquote() << pattern + QStringLiteral(": ")
                                  + (current ? QLatin1Char('1') : QLatin1Char('0'));
        while (current) {
            QStringList fields;
            for (const char *p : {"Code", "Chapter", "SideRequired", "InternalFactor_MT",
                                  "InternalFactor_TT", "TreatmentType"})
                fields.append(tarmedListText(tarmedProperty(search, p)));
            text += fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
            // Goes up with each line added, so the logged number can be compared with the lines of
            // the file.
            ++count;
            current = search->dynamicCall(QStringLiteral("MoveNext()")).toBool();
        }
    }
    qDebug().noquote() << QStringLiteral("Anzahl Zeilen: %1").arg(count);
    QStringList notes;
    if (!writeAnsiFile(path, text, error, &notes))
        return false;
    qDebug().noquote() << QStringLiteral("tarmedTEST.txt im Ordner vesk0000 erstellt: in "
                                         "'chapter.txt' umbenennen.");
    // The file is complete at this point; false with the notes tells the caller that some
    // characters became "?".
    return notes.isEmpty() || tarmedRunFail(error, notes.join(QLatin1Char('\n')));
}
