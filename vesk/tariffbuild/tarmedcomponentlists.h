// The TARMED list files written from the Sumex TARMED component (its stand-in on this
// platform): the chapter lists of one language as a tree or flat, the chapter index, the
// cumulation probes, the full set of list files, and the developer's test listings.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a run tells its caller and asks it: a step per position or slave position visited (the
// progress window), and whether the user asked to stop (tested before every record).
struct TarmedRunHooks
{
    std::function<void(const QString &code)> step;
    std::function<bool()> cancelled;
};

enum class TarmedRunResult { Done, Cancelled, Failed };

// The message when the component is missing: " Der TarmedValidator 'Sumex' ist nicht
// installiert! ".
QString tarmedComponentMissingText();
// Whether the component can be bound here.
bool tarmedComponentInstalled();

// Language choice 0 German, 1 French, 2 Italian: its letter and the argument of Open.
QString tarmedComponentLetter(int language);

// Chapter lists as a tree (one file per top-level chapter, "NN.txt") in folder (with a final
// "/"), from the chapter index text of KPtarmed.txt, and their concatenation 00_99.txt (built as
// 00_99.copy.txt, renamed at the end). Cancelled: the files written so far stay. A file that
// cannot be written does not stop the run (00_99.txt still gets the chapter's text): the run
// ends Failed, naming such files in *error. So do the other runs below.
TarmedRunResult writeTarmedChapterTree(const QString &folder, int language,
                                       const QString &indexText, const TarmedRunHooks &hooks,
                                       QString *error = nullptr);

// The chapter index of the component's catalogue written as folder + "KPtarmed.txt", then flat
// chapter files (position and slave lines: code, name and the two values) and 00_99.txt.
TarmedRunResult writeTarmedCodeLists(const QString &folder, int language,
                                     const TarmedRunHooks &hooks, QString *error = nullptr);

// Flat chapter files as writeTarmedCodeLists, from the index text, and for every position and
// slave position the combination, descendant and inclusion probes: each hit appended as a line
// to probeFile.
TarmedRunResult writeTarmedCumulationProbes(const QString &folder, int language,
                                            const QString &indexText, const QString &probeFile,
                                            const TarmedRunHooks &hooks, QString *error = nullptr);

// The full set of list files (mast_sl.txt from the TARMED database tarmedDb, KPtarmed.txt,
// chapter.txt, tar_list/NN.txt, tarmedG.txt, tarmedPsy.txt, tarmedAll.txt, tar_code) into
// base + "/" + "german/", "french/" or "italian/". Cancelled: tarmedAll.txt and tar_code are
// not written. When the hierarchy cannot be read from tarmedDb, mast_sl.txt keeps its contents.
TarmedRunResult writeTarmedComponentFiles(const QString &base, int language,
                                          const QString &tarmedDb, const TarmedRunHooks &hooks,
                                          QString *error = nullptr);

// The developer's listings: the positions of chapter 02 (path), the chapter files of the
// German index text into folder, and the position list of chapters 00 to 38 (path).
// *documentation gets the component's description where the listing shows it.
bool writeTarmedChapter02Listing(const QString &path, QString *error = nullptr,
                                 QString *documentation = nullptr);
bool writeTarmedTestChapterFiles(const QString &folder, const QString &indexText,
                                 QString *error = nullptr);
bool writeTarmedPositionListing(const QString &path, QString *error = nullptr,
                                QString *documentation = nullptr);
