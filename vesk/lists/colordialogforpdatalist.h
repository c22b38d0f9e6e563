// colorDialogForPDataList: the dialog for the seven program-wide list colours.
#pragma once

#include "listcolors.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class PColorEdit;
class PColorLuminancePicker;
class PColorPicker;

// Edits listColors() in place: every change applies to the program-wide colours at once, so an
// open list shows it on its next repaint. "Standard" restores the colours given at construction;
// "Abbrechen" (and Escape) puts back the colours from before the dialog. It saves nothing: the
// caller stores the colours after the dialog and copies them to the trees.
class colorDialogForPDataList : public QDialog
{
    Q_OBJECT
public:
    explicit colorDialogForPDataList(const ListColorSet &standardColours,
                                     QWidget *parent = nullptr);

    QListWidget *itemList() const { return m_items; }
    PColorPicker *picker() const { return m_picker; }
    PColorLuminancePicker *luminancePicker() const { return m_luminance; }
    PColorEdit *redEdit() const { return m_red; }
    PColorEdit *greenEdit() const { return m_green; }
    PColorEdit *blueEdit() const { return m_blue; }
    QPushButton *standardButton() const { return m_standardButton; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public slots:
    void restoreStandard();
    void reject() override;

private:
    void showCurrent();
    void showColour(const QColor &colour, bool withEdits);
    void setCurrentColour(const QColor &colour, bool fromEdits);
    void hsvChosen(int hue, int saturation, int value);
    void rgbTyped();
    void refreshSwatches();

    ListColorSet m_standard;
    ListColorSet m_before;
    QListWidget *m_items;
    PColorPicker *m_picker;
    PColorLuminancePicker *m_luminance;
    PColorEdit *m_red;
    PColorEdit *m_green;
    PColorEdit *m_blue;
    QLabel *m_preview;
    QPushButton *m_standardButton;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    bool m_updating = false;
};
