// The colour dialog of the input forms and the command that runs it.
#pragma once

#include "inputcolors.h"

#include <QDialog>

class QButtonGroup;
class QFrame;
class QPushButton;
class PColorEdit;
class PColorLuminancePicker;
class PColorPicker;
class PInputLines;

// Edits the eleven shared form colours (inputColors()) in place, so that the preview form shows
// every change at once. "OK" keeps the colours; "Abbrechen" puts back those the dialog started
// with; Escape and the close button keep the edited colours but report 0, so the caller neither
// saves nor spreads them. It saves nothing itself. Objects 0 to 4 have hidden buttons: object 0
// is the one selected at the start.
class colorDialogForPInputLines : public QDialog
{
    Q_OBJECT
public:
    // result receives 1 after "OK" and 0 after "Abbrechen"; the caller sets it to 0 beforehand.
    colorDialogForPInputLines(QWidget *parent, const InputColors &standardColors, int *result);

    static QString objectText(int index);

    QButtonGroup *objectButtons = nullptr;
    PColorPicker *picker = nullptr;
    PColorLuminancePicker *luminancePicker = nullptr;
    QFrame *swatch = nullptr;
    PColorEdit *editRed = nullptr;
    PColorEdit *editGreen = nullptr;
    PColorEdit *editBlue = nullptr;
    PInputLines *preview = nullptr;
    QPushButton *buttonBack = nullptr;
    QPushButton *buttonBackAll = nullptr;
    QPushButton *buttonStandard = nullptr;
    QPushButton *buttonStandardAll = nullptr;
    QPushButton *buttonSunken = nullptr;
    QPushButton *buttonOk = nullptr;
    QPushButton *buttonCancel = nullptr;
    int currentObject() const { return m_currentObject; }

public slots:
    void setPicker(int index);
    void setColHS(int hue, int saturation);
    void setColHSV(int hue, int saturation, int value);
    void setRGB(int hue, int saturation);
    void setRGB(int hue, int saturation, int value);
    void setColRGB();
    void backObj();
    void backAll();
    void standardObj();
    void standardAll();
    void sunken();
    void okay();
    void cancel();

private:
    void connectPickers();
    void disconnectPickers();
    void connectEdits();
    void disconnectEdits();
    void restored();

    InputColors m_standardColors;
    InputColors m_startColors;
    int *m_result;
    int m_currentObject = 0;
};

// Runs the colour dialog modally with the factory defaults for "Standard"; 1 when the user left
// with "OK". The caller saves the colours and re-applies them to the open forms.
int showInputColorsDialog(const InputColors &standardColors, QWidget *parent = nullptr);
