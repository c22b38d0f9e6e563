// The context menus of the editor sheet: bookmarks in the margins, editing in the text.
#include "scintilla.h"

#include "scinmultiview.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QContextMenuEvent>
#include <QMenu>

namespace P5 {

namespace {

// Builds the context menu afresh for each right click and shows it at the mouse. A click in the
// margins gives a short bookmark menu; a click in the text gives the long one, whose entries
// depend on the read-only state, the selection, the window title, the text and the split view.
// contextMenuEvent passes the local point to buildContextMenu, which wires the entries to slots
// that run after it has returned. standardKey looks up the editor's current key binding and gives
// an empty sequence if the command is missing or has no key.
QKeySequence standardKey(QsciScintilla *editor, QsciCommand::Command command)
{
    QsciCommand *c = editor->standardCommands()->find(command);
    return c && c->key() ? QKeySequence(c->key()) : QKeySequence();
}

} // namespace

// The enabled states are a snapshot taken here, so a menu must be built for each click and not
// kept. The caller has to show it: only closing deletes it before the editor itself goes.
QMenu *Scintilla::buildContextMenu(const QPoint &pos)
{
    auto *menu = new QMenu(this);
    // Without this each click would leave one more menu as a child of the editor.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const int w = marginWidth(0) + marginWidth(1) + marginWidth(2);
    // The probe point lies 10 pixels right of the margins at the clicked height, so that a click
    // in a margin still finds the text line beside it.
    const int line = lineAt(QPoint(w + 10, pos.y()));

    if (pos.x() <= w) {
        // The slots take no line number, so the clicked line has to be stored before the menu is
        // shown.
        m_rightClickedLine = line;
        // Both wordings run the same slot; the mark list only decides which one the user reads.
        if (m_markList.contains(line)) {
            menu->addAction(QStringLiteral("Lesezeichen löschen"), this, &Scintilla::setMarkRightClicked);
            menu->addSeparator();
            menu->addAction(QStringLiteral("Alle Lesezeichen löschen"), this, &Scintilla::deleteAllMarks);
        } else {
            menu->addAction(QStringLiteral("Lesezeichen setzen"), this, &Scintilla::setMarkRightClicked);
            menu->addSeparator();
            menu->addAction(QStringLiteral("Alle Kommentare als Lesezeichen setzen"), this,
                            &Scintilla::setAllCommentsAsMarks);
            menu->addSeparator();
            menu->addAction(QStringLiteral("Alle Lesezeichen löschen"), this, &Scintilla::deleteAllMarks);
        }
        return menu;
    }

    const bool readOnly = isReadOnly();
    const bool selected = hasSelectedText();
    // In a read-only sheet these entries are left out, not greyed; copying stays available in both
    // cases.
    if (!readOnly) {
        QAction *a = menu->addAction(tr("&Rückgängig"), this, &QsciScintilla::undo);
        a->setShortcut(standardKey(this, QsciCommand::Undo));
        a->setEnabled(isUndoAvailable());
        a = menu->addAction(tr("&Wiederherstellen"), this, &QsciScintilla::redo);
        a->setShortcut(standardKey(this, QsciCommand::Redo));
        a->setEnabled(isRedoAvailable());
        menu->addSeparator();
        a = menu->addAction(tr("Ausschneiden"), this, &QsciScintilla::cut);
        a->setShortcut(standardKey(this, QsciCommand::SelectionCut));
        a->setEnabled(selected);
    }
    QAction *copyAction = menu->addAction(tr("Kopieren"), this, &QsciScintilla::copy);
    copyAction->setShortcut(standardKey(this, QsciCommand::SelectionCopy));
    copyAction->setEnabled(selected);
    if (!readOnly) {
        QAction *a = menu->addAction(tr("Einfügen"), this, &QsciScintilla::paste);
        a->setShortcut(standardKey(this, QsciCommand::Paste));
        // Scintilla itself answers whether a paste is possible now; any nonzero result enables the
        // entry.
        a->setEnabled(SendScintilla(SCI_CANPASTE) != 0);
        a = menu->addAction(tr("Löschen"), this, &QsciScintilla::removeSelectedText);
        a->setEnabled(selected);
    }
    menu->addSeparator();
    // The lambda is needed: triggered(bool) connected straight to selectAll(bool) would pass
    // false, which clears the selection.
    QAction *all = menu->addAction(tr("Alle auswählen"), this, [this] { selectAll(true); });
    all->setShortcut(standardKey(this, QsciCommand::SelectAll));
    all->setEnabled(length() > 0);
    if (selected) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Aus-/Entkommentieren"), this, &Scintilla::commentUncommentLines);
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Suchen/Ersetzen"), this, &Scintilla::search);
    if (selected) {
        menu->addSeparator();
        QMenu *hyphens = menu->addMenu(QStringLiteral("Bedingte Trennzeichen"));
        hyphens->addAction(QStringLiteral("Automatisch einfügen"), this, &Scintilla::setHyphens);
        hyphens->addSeparator();
        // A doubled ampersand shows as one in a menu, so the user reads '&shy;'; a single one
        // would be taken as the mark of a shortcut letter.
        hyphens->addAction(QStringLiteral("Alle '&&shy;' entfernen"), this, &Scintilla::removeHyphens);
    }
    menu->addSeparator();
    QMenu *coding = menu->addMenu(QStringLiteral("Codierung"));
    coding->addAction(QStringLiteral("ANSI"), this, &Scintilla::setCoding_ANSI);
    coding->addSeparator();
    coding->addAction(QStringLiteral("UTF-8"), this, &Scintilla::setCoding_UTF8);
    // QMenu by default hides trailing separators and merges neighbouring ones, so this one and the
    // next do not show as extra lines.
    coding->addSeparator();
    menu->addSeparator();

    QMenu *language = menu->addMenu(QStringLiteral("Sprache"));
    language->addAction(QStringLiteral("Keine"), this, &Scintilla::setLex_NULL);
    language->addSeparator();
    // Label and slot sit in one row, and the rows appear in the menu in this order. A further
    // language needs only a row here and a slot without arguments.
    const QList<QPair<const char *, void (Scintilla::*)()>> lexers = {
        {"Bash", &Scintilla::setLex_Bash},
        {"Batch", &Scintilla::setLex_Batch},
        {"CPP", &Scintilla::setLex_CPP},
        {"CSharp", &Scintilla::setLex_CSharp},
        {"CSS", &Scintilla::setLex_CSS},
        {"HTML / PHP", &Scintilla::setLex_HTML},
        {"Java", &Scintilla::setLex_Java},
        {"JavaScript", &Scintilla::setLex_JavaScript},
        {"Makefile", &Scintilla::setLex_Makefile},
        {"PostScript", &Scintilla::setLex_PostScript},
        {"Properties", &Scintilla::setLex_Properties},
        {"SQL", &Scintilla::setLex_SQL},
        {"TCL", &Scintilla::setLex_TCL},
        {"TeX", &Scintilla::setLex_TeX},
        {"XML", &Scintilla::setLex_XML},
    };
    for (const auto &l : lexers)
        language->addAction(QString::fromUtf8(l.first), this, l.second);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Umbruch ändern"), this, &Scintilla::changeWrapMode);
    menu->addSeparator();

    QMenu *characters = menu->addMenu(QStringLiteral("Zeichen einsetzen"));
    characters->addAction(QStringLiteral("Bedingter Trennstrich"), this, &Scintilla::insertTrennstrich);
    // The order must match the glyphs below, since one index picks both: i = 3 pairs insertZ004
    // with the label "°".
    const QList<void (Scintilla::*)()> inserts = {
        &Scintilla::insertZ001, &Scintilla::insertZ002, &Scintilla::insertZ003, &Scintilla::insertZ004,
        &Scintilla::insertZ005, &Scintilla::insertZ006, &Scintilla::insertZ007, &Scintilla::insertZ008,
        &Scintilla::insertZ009, &Scintilla::insertZ010, &Scintilla::insertZ011, &Scintilla::insertZ012,
        &Scintilla::insertZ013, &Scintilla::insertZ014, &Scintilla::insertZ015, &Scintilla::insertZ016,
        &Scintilla::insertZ017, &Scintilla::insertZ018, &Scintilla::insertZ019};
    // 19 characters for 19 slots, each a single UTF-16 unit, so that at(i) gives a whole
    // character. A slot added without its glyph would read past the end.
    const QString glyphs = QStringLiteral("¼½¾°¹²³×÷±øØ€ßµ‰¶©®");
    // Indexes that get a separator in front: 0 sets the glyphs off from the soft hyphen, 3 starts
    // at "°", 7 at "×", 12 at "€" and 17 at "©".
    const QList<int> groupStarts = {0, 3, 7, 12, 17};
    for (int i = 0; i < inserts.size(); ++i) {
        if (groupStarts.contains(i))
            characters->addSeparator();
        characters->addAction(QString(glyphs.at(i)), this, inserts.at(i));
    }
    menu->addSeparator();

    // Lower case lets "A.HTML" match too. The extension must be the very end of the title;
    // anything after it hides the encoding entries.
    const QString title = windowTitle().toLower();
    // Stays null for other titles, which tells the decoding part below that it has to create the
    // submenu itself.
    QMenu *convert = nullptr;
    if (title.endsWith(QLatin1String(".txt")) || title.endsWith(QLatin1String(".php"))
        || title.endsWith(QLatin1String(".htm")) || title.endsWith(QLatin1String(".html"))) {
        convert = menu->addMenu(QStringLiteral("Konvertieren"));
        QMenu *toHtml = convert->addMenu(QStringLiteral("In HTML-Code"));
        toHtml->addAction(QStringLiteral("Umlaute"), this, &Scintilla::convertUmlauteToHtmlCode);
        toHtml->addSeparator();
        toHtml->addAction(QStringLiteral("&&><\""), this, &Scintilla::convertSonderzeichenToHtmlCode);
        toHtml->addSeparator();
        toHtml->addAction(QStringLiteral("çèéêàáâòóôùúûìíî"), this, &Scintilla::convertFrenchToHtmlCode);
        toHtml->addAction(QStringLiteral("¼½¾°¹²³×÷±øØ€ßµ‰¶©®"), this, &Scintilla::convertToHtmlCode);
    }
    const QString all_ = text();
    // A cheap hint that the text may hold entities, not a proof: "a && b;" passes as well.
    if (all_.contains(QLatin1Char(';')) && all_.contains(QLatin1Char('&'))) {
        menu->addSeparator();
        // A .txt file containing "&amp;" gets encoding and decoding in one submenu; an .xml file
        // with the same text gets a submenu with decoding alone.
        if (!convert)
            convert = menu->addMenu(QStringLiteral("Konvertieren"));
        QMenu *decode = convert->addMenu(QStringLiteral("HtmlSpecialChars dekodieren"));
        decode->addAction(QStringLiteral("Umlaute"), this, &Scintilla::decodeHtmlUmlaute);
        decode->addSeparator();
        decode->addAction(QStringLiteral("Sonderzeichen: && > < \""), this, &Scintilla::decodeHtmlSpecialChars);
        decode->addSeparator();
        decode->addAction(QStringLiteral("Sonderzeichen: && > < \" '"), this,
                          &Scintilla::decodeHtmlSpecialCharsQuotes);
        decode->addAction(QStringLiteral("Sonderzeichen: && > <"), this,
                          &Scintilla::decodeHtmlSpecialCharsNoQuotes);
    }
    // The pointer is tested first because count() is called on it below. The object name is
    // compared literally, so a sheet named otherwise gets no split entries.
    if (m_multiView && objectName() == QLatin1String("P5ScinMultiView")) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Fenster teilen(vertikal)"), this, &Scintilla::splitVertical);
        menu->addAction(QStringLiteral("Fenster teilen(horizontal)"), this, &Scintilla::splitHorizontal);
        if (m_multiView->count() > 1) {
            menu->addSeparator();
            menu->addAction(QStringLiteral("Fensterteilung aufheben"), this, &Scintilla::unsplit);
        }
    }
    return menu;
}

void Scintilla::contextMenuEvent(QContextMenuEvent *event)
{
    // The local position decides between margin and text, while popup needs screen coordinates.
    // popup returns at once, so the menu must outlive this call and cannot be a local object.
    QMenu *menu = buildContextMenu(event->pos());
    menu->popup(event->globalPos());
}

} // namespace P5
