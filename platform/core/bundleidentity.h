// Which stored bundle (metatariff) a bundle of an outside file is. A file's bundle number is the
// number its installation gave it: here it may belong to another bundle, and the same bundle may
// stand here under another number. So a bundle is known by its title and all its positions
// (every field of each, in any order, a code as often as it stands), compared after Unicode
// composition and case folding, under whatever number either side gives it. Every importer of
// bundles asks decide() before it stores one.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Platform {

class BundleIdentity
{
public:
    struct Bundle
    {
        QString number;
        QString title;
        QVector<QStringList> positions; // each position's fields, in one column order
    };

    enum Verdict {
        New,   // nothing stored is like it
        Same,  // a stored bundle has its title and all its positions: nothing to store
        Alike  // a stored bundle has its title but other positions, or all its positions under
               // another title: another bundle, stored whole beside it and named
    };

    struct Decision
    {
        Verdict verdict = New;
        QString number; // the stored bundle it is (Same) or is like (Alike)
        QString title;
        bool sameTitle = false; // Alike: the title is the same (and the positions are not)
    };

    // The names of the positions' columns (the position table's, without metaNr), as the
    // fields of every position taken and decided are ordered. A TARMED position ("liste" TarM)
    // is then its code and the fields the practice chose: its text and tax points are the
    // catalogue's, which "Aktualisieren der Positionswerte" rewrites, so a bundle exported
    // before that update is the same bundle. Without names every field counts.
    void setPositionColumns(const QStringList &columns);
    // Stored, or stored by the running import.
    void take(const Bundle &bundle);
    // A stored bundle of that number, the first one taken under it.
    bool contains(const QString &number) const { return m_titleOf.contains(number); }
    QString titleOf(const QString &number) const { return m_titleOf.value(number); }

    // Same where one is; otherwise Alike by the title, then by the positions; a stored bundle
    // of the given number first, then the lowest number.
    Decision decide(const Bundle &bundle) const;

    // The text as it is compared: TextFold::folded ("ß" is "ss").
    static QString folded(const QString &text);

    // A code of this installation's own list (an own tariff) as a position gives it, or as the
    // list stores it: billing prices such a position by its code, with the text and price the
    // code has here, not the ones the bundle gives. The price is the unit: francs, else tax
    // points (a position's tax points where it gives them, else its price; the list's francs
    // where it gives them, else its tax points).
    struct OwnCode
    {
        QString code;
        QString text;
        QString price;
    };
    // The own list as stored here.
    void takeOwnCode(const OwnCode &stored);
    // The given positions whose code stands here for another text or another price, each as a
    // German text naming both; empty when none. A code the list does not hold here is billed
    // at the position's own price, and a price either side leaves blank tells nothing.
    QStringList foreignOwnCodes(const QVector<OwnCode> &given) const;

private:
    QHash<QString, OwnCode> m_ownCodes; // code -> as stored
    QString positionsKey(const QVector<QStringList> &positions) const;
    QVector<int> m_catalogueFields; // fields of a catalogue position that do not count
    int m_listField = -1;            // the "liste" field, -1 where unknown
    QString pick(const QStringList &numbers, const QString &preferred) const;
    QHash<QString, QString> m_titleOf;               // number -> title as given
    QMultiHash<QString, QString> m_byTitle;          // folded title -> numbers
    QMultiHash<QString, QString> m_byPositions;      // positions key -> numbers
    QMultiHash<QString, QString> m_byWhole;          // title and positions -> numbers
};

} // namespace Platform
