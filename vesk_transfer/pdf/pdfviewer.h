// P5::PdfViewer: the window of the transfer program that shows one PDF document.
#pragma once

#include "hbox.h"

class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;
class QTreeWidgetItem;

namespace P5 {

class Button;
class PdfView;
class ToolButtonRep;
class TreeWidget;

// A tool-bar row (open, pages, fit, colour, extraction, print, search), the page view and a row
// of two print buttons. The widgets belong to the window through the Qt parent chain; the window
// deletes itself when closed. Document, navigation, printing and extraction live in the view.
class PdfViewer : public VBox
{
    Q_OBJECT
public:
    explicit PdfViewer(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PdfViewer() override;

    PdfView *pdfView() const { return m_view; }
    // Switches the view's own title off and sets this one unchanged.
    void setTitle(const QString &title);
    bool load(const QByteArray *bytes, const QString &password = QString());
    bool load(const QString &fileName, const QString &password = QString());
    TreeWidget *createBookmarkTree();
    QSplitter *setBookmarkMaxWidth(int width);
    void setAcceptDrops(bool on);
    bool hasBookmarks() const;
    void hideControls();
    void showToolBar(bool on);
    void showPrintBar(bool on);

    QLineEdit *pageField() const { return m_pageField; }
    QLineEdit *searchField() const { return m_searchField; }
    QLabel *pageCountLabel() const { return m_pageCountLabel; }
    TreeWidget *bookmarkTree() const { return m_bookmarkTree; }
    QToolButton *colorButton() const { return m_colorButton; }

public slots:
    void open();
    void browse(QTreeWidgetItem *item);
    void loadBookmarks();
    void setColor();
    void gotoPage();
    void setPageText(int page);
    void gotoNextText();
    void gotoPrevText();
    void findAll();

protected:
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QString searchText() const;
    void notFound();
    QToolButton *toolButton(QWidget *parent, const QString &icon, const QString &tip, int width = 30);

    TreeWidget *m_bookmarkTree = nullptr;
    PdfView *m_view = nullptr;
    HBox *m_toolBarRow = nullptr;
    QSplitter *m_splitter = nullptr;
    HBox *m_printBarRow = nullptr;
    int m_bookmarkMaxWidth = 0;
    QToolButton *m_openButton = nullptr;
    QLabel *m_pageCountLabel = nullptr;
    ToolButtonRep *m_prevPageButton = nullptr;
    ToolButtonRep *m_nextPageButton = nullptr;
    QLineEdit *m_pageField = nullptr;
    QToolButton *m_fitWidthButton = nullptr;
    QToolButton *m_fitSizeButton = nullptr;
    QToolButton *m_colorButton = nullptr;
    QToolButton *m_extractFontsButton = nullptr;
    QToolButton *m_extractImagesButton = nullptr;
    QToolButton *m_printButton = nullptr;
    QLabel *m_searchLabel = nullptr;
    QLineEdit *m_searchField = nullptr;
    ToolButtonRep *m_searchPrevButton = nullptr;
    ToolButtonRep *m_searchNextButton = nullptr;
    QToolButton *m_clearMarksButton = nullptr;
    QToolButton *m_findAllButton = nullptr;
    Button *m_printDialogButton = nullptr;
    Button *m_printPageButton = nullptr;
};

} // namespace P5
