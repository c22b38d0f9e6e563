// The test window's looks into the component: its catalogues as text lists and the documentation
// of its interfaces.
#include "comobject.h"
#include "tarmedvalidator.h"

#include <QDebug>
#include <QTabWidget>
#include <QTextBrowser>

namespace Z5 {

// Takes the count apart from the lines because showAllServices() passes the component's record
// count, while the other listings pass the number of lines they built.
void TarmedValidator::showListing(const QStringList &lines, int count, const QString &heading,
                                  int width, int height)
{
    auto *browser = new QTextBrowser;
    // The window has no parent, so nothing else would free it: closing it deletes it, and several
    // listings can stand open side by side.
    browser->setAttribute(Qt::WA_DeleteOnClose);
    browser->setObjectName(QStringLiteral("validatorListing"));
    browser->setFont(QFont(QStringLiteral("Helvetica"), 10));
    browser->resize(width, height);
    browser->move(1000, 20);
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    // The heading ends in an open bracket that is closed here: "Liste aller Dignitäten (" with a
    // count of 3 becomes "Liste aller Dignitäten (3 Stück)".
    browser->setWindowTitle(heading + QString::number(count) + QStringLiteral(" Stück)"));
    // The entries are plain text: a "<" in a name stays a "<".
    browser->setPlainText(text);
    browser->show();
}

void TarmedValidator::showAllDignities()
{
    QStringList lines;
    QString code, name;
    int flag1 = 0, flag2 = 0;
    catalogGetFirstQualitativeDignity(QStringLiteral("*"), code, name, flag1, flag2);
    lines << code + QStringLiteral("  ") + name;
    // Each call overwrites the same variables, so an entry has to be added to the list before the
    // next one is fetched; the first false result ends the walk.
    while (catalogGetNextQualitativeDignity(code, name, flag1, flag2))
        lines << code + QStringLiteral("  ") + name;
    showListing(lines, lines.size(), QStringLiteral("Liste aller Dignitäten ("), 800, 1000);
}

void TarmedValidator::showAllSections()
{
    QStringList lines;
    QString code, name;
    int ean = 0;
    // Captures by reference, so each call formats the values that the latest catalogue call left
    // in code, name and ean. The closing mark appears only when ean is not 0.
    auto line = [&]() -> QString {
        return QStringLiteral("Code:  ") + code + QStringLiteral("     ") + name
               + QStringLiteral("  ") + (ean != 0 ? QStringLiteral("(EAN zwingend)") : QString());
    };
    catalogGetFirstSection(QStringLiteral("*"), 0, code, name, ean);
    lines << line();
    while (catalogGetNextSection(code, name, ean))
        lines << line();
    showListing(lines, lines.size(), QStringLiteral("Liste mit allen Sparten ("), 800, 1000);
}

// Serves the catalogue pairs that have no typed wrapper of their own. Both signatures must fit the
// argument lists built here: a filter and two out-values for the first call, two out-values for
// the next ones. Without a catalogue the list stays empty and the caller's window shows a count of
// 0.
QStringList TarmedValidator::walkPair(const char *first, const char *next)
{
    QStringList lines;
    if (!m_catalog)
        return lines;
    QVariantList args{QString(), QString(), QString()};
    m_catalog->dynamicCall(QLatin1String(first), args);
    // Item 0 is the filter, so the out-values stand at 1 and 2; the next calls take no filter and
    // have theirs at 0 and 1.
    lines << args.value(1).toString() + QStringLiteral("  ") + args.value(2).toString();
    // Each further call receives the out-values of the call before it.
    QVariantList nextArgs{QString(), QString()};
    while (m_catalog->dynamicCall(QLatin1String(next), nextArgs).toBool())
        lines << nextArgs.value(0).toString() + QStringLiteral("  ") + nextArgs.value(1).toString();
    return lines;
}

void TarmedValidator::showAllMechanicCodes()
{
    const QStringList lines = walkPair("GetFirstMechanicCode(QString, QString&, QString&)",
                                       "GetNextMechanicCode(QString&, QString&)");
    showListing(lines, lines.size(), QStringLiteral("Liste aller 'Mechanic-Codes' ("), 800, 1000);
}

void TarmedValidator::showAllServiceBlocks()
{
    const QStringList lines = walkPair("GetFirstServiceBlock(QString, QString&, QString&)",
                                       "GetNextServiceBlock(QString&, QString&)");
    showListing(lines, lines.size(), QStringLiteral("Liste aller 'Leistungsblöcke' ("), 800, 400);
}

void TarmedValidator::showAllServiceGroups()
{
    const QStringList lines = walkPair("GetFirstServiceGroup(QString, QString&, QString&)",
                                       "GetNextServiceGroup(QString&, QString&)");
    showListing(lines, lines.size(), QStringLiteral("Liste aller 'Leistungsgruppen' ("), 800, 800);
}

// Runs a search over the names and then reads the hits one at a time as properties of the search
// object, which stands on one record at a time.
void TarmedValidator::showAllServices()
{
    QStringList lines;
    searchSearchName255(QStringLiteral("*"), 0);
    const int count = searchGetRecordCount();
    // The count is taken once before the loop and bounds it; m_search is tested because the body
    // reads its properties directly, without a wrapper.
    for (int i = 0; i < count && m_search; ++i) {
        lines << m_search->property("Code").toString() + QStringLiteral("   ")
                     + m_search->property("Name255").toString();
        // Moves on only after the current record has been read; moving first would skip the first
        // hit.
        searchMoveNext();
    }
    showListing(lines, count, QStringLiteral("Liste aller Tarmed Positionen ("), 800, 1000);
}

void TarmedValidator::showTarmedAPI()
{
    // Must stay ahead of the calls on m_validator below, which do not test the pointer themselves.
    if (!m_installed) {
        qDebug() << "Der TarmedValidator 'Sumex' ist nicht installiert! ";
        return;
    }
    auto *tabs = new QTabWidget;
    tabs->setAttribute(Qt::WA_DeleteOnClose);
    tabs->setObjectName(QStringLiteral("validatorDocumentation"));
    tabs->setWindowTitle(QStringLiteral("Dokumentation aller Interfaces"));
    tabs->resize(900, 800);
    tabs->show();
    auto addTab = [tabs](const QString &title, const QString &html) {
        auto *view = new QTextBrowser;
        view->setHtml(html);
        // The tab widget becomes the parent of the view, so closing the window frees all pages
        // with it.
        tabs->addTab(view, title);
    };
    addTab(QStringLiteral("Dokumentation ITarmedValidator"), m_validator->generateDocumentation());
    // Tab title and the operation that yields the object to document; the tabs follow in this
    // order after the validator's own.
    const QList<QPair<QString, QString>> objects = {
        {QStringLiteral("Dokumentation ICatalog"), QStringLiteral("CreateCatalog")},
        {QStringLiteral("Dokumentation ISearch"), QStringLiteral("CreateSearch")},
        {QStringLiteral("Dokumentation ITarmedInput"), QStringLiteral("CreateTarmedInput")},
        {QStringLiteral("Dokumentation IUtility"), QStringLiteral("CreateUtility")},
        {QStringLiteral("Dokumentation IValidate"), QStringLiteral("CreateValidate")},
    };
    for (const auto &o : objects) {
        Platform::ComObject *sub = m_validator->querySubObject(o.second);
        // An object that could not be obtained still gets its tab, with an empty page.
        addTab(o.first, sub ? sub->generateDocumentation() : QString());
        delete sub; // only its documentation is needed
    }
}

} // namespace Z5
