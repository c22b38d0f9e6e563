// A program folder with the shipped master-data forms and an empty practice database, a main
// window with a workspace, and the master-data windows on it. Boxes and notices are recorded.
#pragma once

#include "listboxes.h"
#include "masterdatacontroller.h"
#include "messagewindow.h"
#include "practicefolder.h"

#include <QMainWindow>
#include <QMdiArea>

class MasterDataFixture
{
public:
    MasterDataFixture();
    ~MasterDataFixture();
    bool isValid() const { return m_valid; }

    QString database() const { return folder.database(); }
    QList<QStringList> query(const QString &sql, const QVariantList &params = {}) const
    {
        return folder.query(sql, params);
    }
    bool exec(const QString &sql, const QVariantList &params = {}) const
    {
        return folder.exec(sql, params);
    }

    TestSupport::PracticeFolder folder;
    QMainWindow window;
    QMdiArea *workspace = nullptr;
    MasterDataController *masterData = nullptr;
    MessageWindow::Recorder notices;
    QList<ListBoxes::Box> boxes; // every box asked, in order
    QList<int> answers;          // answers to the boxes in order; none left: the last button

private:
    ListBoxes::Asker m_previousAsker;
    bool m_valid = false;
};
