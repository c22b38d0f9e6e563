// PPdfViewer: the PDF viewer window, a button row above a PPdfView.
#pragma once

#include <QFrame>

class QComboBox;
class QLabel;
class QToolButton;
class PPdfView;

// Viewer window around one PPdfView: open, save, page back and forward, fit width, fit size,
// colour or grey, text extraction, picture of the shown page, print, a zoom choice and the page
// number. Without parent it is a top-level window that stays open until the user closes it.
class PPdfViewer : public QFrame
{
    Q_OBJECT
public:
    explicit PPdfViewer(QWidget *parent = nullptr, const char *name = nullptr,
                        Qt::WindowFlags flags = Qt::WindowFlags());

    PPdfView *pdfView() const { return view; }
    // Hides the button row, the zoom choice and the page number; the pages stay.
    void hideControls();

    QToolButton *button(const QString &objectName) const;

    PPdfView *const view;

public slots:
    // Toggles colour / grey scale and reloads the view's data.
    void setColor();
    void openFile();
    void saveFile();
    void extractTextToFile();
    void savePagePicture();

private:
    QToolButton *addButton(const QString &name, const QString &text, const QString &tip);
    void zoomChosen(int index);
    void showZoom();

    QFrame *m_buttonRow;
    QComboBox *m_zoom;
    QLabel *m_pageLabel;
    QToolButton *m_colourButton;
    bool m_colour = true;
};
