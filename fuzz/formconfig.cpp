// An input form built from its configuration file and its field-definition file against a real
// SQLite file. The bytes before the first zero byte are the configuration, the bytes after it the
// field definitions (without a zero byte a small built-in definition is used). An input of odd
// length opens the form inside a workspace, as the main window does, one of even length as a
// window of its own.
#include "fuzztarget.h"

#include <QIcon>

#include "messagewindow.h"
#include "pdatainput.h"
#include "pinputlines.h"
#include "programfolder.h"

#include <QFile>
#include <QMdiArea>

namespace {
namespace formconfig {

const char kDefinition[]
    = "Name\tKey\tTyp\tGroesse\tGruppe\tLabel\tArt\tRO\tx\tDefault\tSuche\tListe\tItems\n"
      "nr\t1\tVARCHAR\t10\tPerson\tNummer\tNumber\t1\t\t\t\t1\t\n"
      "name\t\tCHAR\t40\tPerson\tName\tText\t\t\t\t1\t2\t\n"
      "geburt\t\tCHAR\t10\tPerson\tGeburt\tBirth\t\t\t\t\t\t\n"
      "kasse\t\tCHAR\t40\tAdresse\tKasse\tCombo\t\t\t\t\t\tKVG,UVG, IV ,;<text>\n"
      "zeit\t\tCHAR\t5\tAdresse\tZeit\tTime\t\t\t\t\t\t\n";

void run(const QByteArray &data)
{
    const QString folder = Fuzz::scratchFolder();
    if (programFolder() != folder + QLatin1Char('/'))
        setProgramFolder(folder);
    const int zero = data.indexOf('\0');
    const QByteArray config = zero < 0 ? data : data.left(zero);
    const QByteArray definition = zero < 0 ? QByteArray(kDefinition) : data.mid(zero + 1);
    const QString configPath = Fuzz::writeScratchFile(QStringLiteral("form.ini"), config);
    Fuzz::writeScratchFile(QStringLiteral("form.txt"), definition);
    // A fresh database each time, so that every input is judged on its own.
    const QString database = folder + QStringLiteral("/form.db");
    QFile::remove(database);

    MessageWindow::Recorder messages;
    PInputLines::setUnsavedChangesAsker([](const QString &) { return 1; });
    QMdiArea *workspace = nullptr;
    if (data.size() % 2 == 1) {
        workspace = new QMdiArea;
        workspace->resize(900, 700);
        workspace->show();
    }
    auto *form = new PDataInput(workspace, QStringLiteral("Fuzz"));
    if (form->setDatabase(QStringLiteral("SQLite"), database, QStringLiteral("localhost"), 0,
                          QString(), QString())) {
        form->loadConfig(configPath, QString(), nullptr, workspace, QStringList(), QStringList());
    }
    delete form;
    delete workspace;
    PInputLines::setUnsavedChangesAsker({});
}

QList<QByteArray> seeds()
{
    const QByteArray table("[table]\ndb_tablename=patienten_1_vesk\npath=form.txt\n");
    return {
        QByteArray("[default]\ncaption=Patient <name>\ncaption_for_new=Neuer Patient\n"
                   "print_title=Patient <nr>\nhistory=20\ntop_bar=1\nbottom_bar=1\n"
                   "initiate_new=1\n\n")
            + table + "\n[top_bar]\nsearch_fields=1\nsearch_sort_cols=1, 2,x\ntabbar=1\n\n"
                      "[bottom_bar]\nsave=1\nnew=1\nundo_redo=1\ncolumns=1\nswitch_views=1\n"
                      "goto=1\n",
        QByteArray("[default]\nrow_height=30\nrepeate_title=1\norientation=vertical\n"
                   "only_one_col=1\nshow=maximized\nhide_lines_enabled=1\n"
                   "conf_lines_path=rows.txt\nforbid_copy_paste=1\n")
            + table + "select_command=SELECT nr, name FROM patienten_1_vesk\n"
                      "\n[geometry_start]\nwidth=space-20\nheight=300\nx=center\ny=10\n",
        QByteArray("[default]\nshow=normal\n") + table
            + "\n[geometry_start]\nwidth=space+20\nheight=space - 40\nx=center\ny=5 \n",
        QByteArray("[default]\nhistory=0\nbottom_bar=1\ninitiate_newMax=5\n") + table
            + "\n[bottom_bar]\nnewMax=3\nprint=1\npdf=1\nexcel=1\nword=1\nbasket=1\n"
            + QByteArray(1, '\0') + kDefinition
            + "ort\t\tCHAR\t40\tAdresse\tOrt\tCombo\t\t\t\t\t\t<sql>;SELECT 'a', 'b'</sql><0> (<1>)\n"
              "# comment\tline\n\t\t\t\t\t\tText\n",
        QByteArray("[default]\n") + table,
    };
}

} // namespace formconfig
} // namespace

VESK_FUZZ_GUI_TARGET(formconfig, formconfig::run, formconfig::seeds)
