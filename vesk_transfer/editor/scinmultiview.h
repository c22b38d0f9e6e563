// P5::ScinMultiView: a splitter of editor sheets that show one document.
#pragma once

#include "splitter.h"

#include <QComboBox>

namespace P5 {

class Scintilla;

// Holds the main sheet (index 0, owned) and any number of split sheets that share its document,
// its lexer and its bookmarks. Closing asks the main sheet's close question. The main sheet
// answers for the file: a split sheet saves, loads and takes drops through it (fileSheet).
class ScinMultiView : public Splitter
{
    Q_OBJECT
public:
    explicit ScinMultiView(QWidget *parent = nullptr);
    ~ScinMultiView() override;

    Scintilla *mainSheet() const { return m_mainSheet; }
    void setWindowTitle(const QString &title);
    void addSheet(Qt::Orientation orientation);
    // Gives every split sheet the main sheet's title (the file name) and colouring again: called
    // whenever the main sheet takes another file or name, so that no sheet of the view shows or
    // names a file the view no longer holds.
    void followMainSheet();

public slots:
    static ScinMultiView *newSheet();
    void splitVertical();
    void splitHorizontal();
    void unsplit();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Scintilla *m_mainSheet = nullptr;
};

// A combo box that reports the Return key (not the keypad's Enter).
class ComboBoxReturn : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBoxReturn(QWidget *parent = nullptr);

signals:
    void returnPressed(const QString &text);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
};

} // namespace P5
