// tarifeDatWindow: the entry window of one own tariff ("Eingabe der Daten der neuen Position" or
// "Daten der Position (Nr ...) ändern") in the main window's workspace.
#pragma once

#include "pworkbox.h"

class PInputLines;

class tarifeDatWindow : public PWorkBox
{
    Q_OBJECT
public:
    // isNew: an empty window for a new own tariff; otherwise the one stored under number.
    tarifeDatWindow(QWidget *parent, bool isNew, const QString &number);

    void setTag(const QString &number) { m_tag = number; }
    QString tag() const { return m_tag; }
    PInputLines *inputLines() const { return m_lines; }

    static QString newCaption() { return QStringLiteral("Eingabe der Daten der neuen Position"); }
    static QString changeCaption(const QString &number)
    {
        return QStringLiteral("Daten der Position (Nr ") + number + QStringLiteral(") ändern");
    }

signals:
    void broken();

public slots:
    void newSave();
    void changeSave();
    void empty();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // True when the entry is stored; otherwise the lines keep the edits.
    bool save();
    void refreshTarifeList();

    PInputLines *m_lines = nullptr;
    QString m_tag;
    bool m_built = false;
};
