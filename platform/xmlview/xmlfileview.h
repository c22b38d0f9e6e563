// XmlFileView: shows a local XML file read-only with XML colouring; it takes the place of the web
// browser control that displays advices on Windows.
#pragma once

#include <QString>
#include <QWidget>

class QsciScintilla;

class XmlFileView : public QWidget
{
    Q_OBJECT
public:
    explicit XmlFileView(QWidget *parent = nullptr);

    // The path shown last ("" before the first navigate or after one that failed).
    QString path() const { return m_path; }
    // The text shown.
    QString text() const;

public slots:
    // Reads the file (in the encoding its XML declaration names, else UTF-8) and shows it; false
    // and an empty view when it cannot be read.
    bool navigate(const QString &path);

private:
    QsciScintilla *m_editor;
    QString m_path;
};
