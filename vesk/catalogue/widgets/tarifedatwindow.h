// tarifeDatWindow: the entry window of one own tariff ("Eingabe der Daten der neuen Position" or
// "Daten der Position (Nr ...) ändern") in the main window's workspace.
#pragma once

#include "owntariffs.h"
#include "pworkbox.h"
#include "unsavedwork.h"

#include <optional>

class PInputLines;

class tarifeDatWindow : public PWorkBox, public UnsavedWork
{
    Q_OBJECT
public:
    // isNew: an empty window for a new own tariff; otherwise the one stored under number.
    tarifeDatWindow(QWidget *parent, bool isNew, const QString &number);

    // An empty number makes the window one for a new entry.
    void setTag(const QString &number)
    {
        m_tag = number;
        if (number.trimmed().isEmpty())
            m_loaded.reset();
    }
    QString tag() const { return m_tag; }
    PInputLines *inputLines() const { return m_lines; }

    static QString newCaption() { return QStringLiteral("Eingabe der Daten der neuen Position"); }
    static QString changeCaption(const QString &number)
    {
        return QStringLiteral("Daten der Position (Nr ") + number + QStringLiteral(") ändern");
    }

    // The close protocol: typing not saved is asked about when the window or the program closes.
    bool hasUnsavedWork() const override;
    bool saveUnsavedWork() override;
    void dropUnsavedWork() override;
    QWidget *unsavedWorkWindow() override { return this; }
    int askUnsavedWork() override;

signals:
    void broken();

public slots:
    void newSave();
    void changeSave();
    void empty();

private:
    // True when the entry is stored; otherwise the lines keep the edits.
    bool save();
    void refreshTarifeList();

    PInputLines *m_lines = nullptr;
    QString m_tag;
    // The entry under m_tag as last read or saved: a save writes only over this one.
    std::optional<OwnTariff> m_loaded;
    bool m_built = false;
};
