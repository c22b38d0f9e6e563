// LEwindow: the catalogue tabs beside the grid: loading a tab, the TARMED chapter of a typed
// number.
#include "lewindow.h"

#include "mainsettings.h"
#include "pcombotableitem.h"
#include "pdatatree.h"
#include "pinputlines.h"
#include "ptabwidget.h"

void LEwindow::loadData(QWidget *page)
{
    metaTitelList = nullptr;
    METAwindow::loadData(page);
    if (tabWidget && page
        && tabWidget->tabText(tabWidget->indexOf(page)) == QLatin1String("Metatarife")
        && pdfButton) {
        if (metaTree && metaTree->isBreakButtonOn())
            metaTree->changeHeights();
        pdfButton->show();
        // Earlier connections go first: otherwise each load of this tab would add one more, and a
        // single click would run generatePDF several times.
        pdfButton->disconnect();
        connect(pdfButton, &QPushButton::clicked, metaTree, &PDataTree::generatePDF);
    }
}

void LEwindow::loadTarmedList(const QString &text)
{
    // Passes only two characters and a point: "00." gives chapter "00", while "00" and "00.0"
    // return here.
    if (text.size() != 3 || text.at(2) != QLatin1Char('.') || !cbTarList)
        return;
    const QString chapter = text.left(2);
    if (chapter == tarmedListSettings.chapter)
        return;
    // A current tree item starting with the same two characters also counts as the chapter shown.
    if (tarmedSpezTree && tarmedSpezTree->currentItem()
        && tarmedSpezTree->currentItem()->text(0).left(2) == chapter)
        return;
    // The first entry starting with the chapter wins; without a match nothing changes.
    for (int i = 0; i < cbTarList->count(); ++i) {
        if (cbTarList->itemText(i).startsWith(chapter, Qt::CaseInsensitive)) {
            cbTarList->setCurrentIndex(i);
            loadTarIntoWindow(cbTarList->itemText(i));
            return;
        }
    }
}
