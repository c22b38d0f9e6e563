// TPW_Window: the dialog in which the practice keeps its tax-point values, one list per law.
#pragma once

#include "taxpointtable.h"

#include <QDialog>
#include <functional>

class PListEdit;
class QComboBox;
class QPushButton;

class TPW_Window : public QDialog
{
    Q_OBJECT
public:
    explicit TPW_Window(QWidget *parent = nullptr);

    // Answers questions instead of a message box (tests): returns the index of the chosen
    // button among buttons. Returns the hook it replaces.
    using Asker = std::function<int(const QString &title, const QString &text, const QStringList &buttons)>;
    static Asker setAsker(Asker asker);

    QString law() const { return m_law; }
    PListEdit *table() const { return m_table; }
    QComboBox *lawChoice() const { return m_choice; }
    QPushButton *updateButton() const { return m_update; }

    // The rows the table shows now.
    QList<TaxPointRow> shownRows() const;

public slots:
    void setLaw(const QString &choice);
    void newTpw();
    void saveTpw();
    void deleteTpw();
    void popup(int row, int col, const QPoint &pos);
    void print();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadTpw();
    bool hasUnsavedValues() const;
    // 0 "Ja", 1 "Nein", 2 "Abbrechen".
    int askUnsaved();
    void setTitles();

    QString m_law = QStringLiteral("KVG");
    QString m_lawText = QStringLiteral("KVG");
    QComboBox *m_choice = nullptr;
    PListEdit *m_table = nullptr;
    QPushButton *m_update = nullptr;
};
