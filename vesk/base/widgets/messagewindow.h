// MessageWindow: the short, self-closing notice through which vesk tells the user something,
// with the sink that shows Messages::show notices and the recorder that tests put in its place.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// A small stay-on-top tool window with one text. It deletes itself when closed; the caller keeps
// no reference. showAt/showCentered either show it or, while a Recorder is installed, hand the
// notice to the recorder and delete the window unseen.
class MessageWindow : public QWidget
{
    Q_OBJECT
public:
    // Callers usually pass the desktop (or nullptr); the window is always a top-level window.
    explicit MessageWindow(const QString &text, QWidget *parent = nullptr);

    // Caption "  " + text; the window widens when the caption needs more room.
    void setCaption(const QString &text);
    // Alignment given as Qt 3 flags (65 = left + vertical centre); the window is refitted.
    void setAlignment(int qt3Flags);
    void removeCloseButton();

    QString text() const;

    // ms >= 1: closes itself after ms; 0: stays open until closed.
    void showAt(int ms, int x, int y);
    void showCentered(int ms);
    void showCentered(int ms, int dx, int dy);

    // The usual notice: a new window with text (and caption, when not empty) shown centred, dy
    // below the centre, for ms milliseconds. The window deletes itself.
    static void notice(const QString &text, int ms, const QString &caption = QString(), int dy = 0);

    // Makes Messages::show open a MessageWindow centred on the screen (the product's sink).
    static void installAsMessageSink();

    // What a shown notice carried; filled instead of showing while a Recorder is installed.
    struct Shown {
        QString text;
        QString caption;
        int ms = 0;
        bool centered = true;
        int x = 0, y = 0; // showAt position, or the shift of showCentered
        Qt::Alignment alignment;
    };

    // Installed for its lifetime: every MessageWindow that is about to be shown is recorded here
    // and deleted without showing. Recorders nest; the newest one records.
    class Recorder
    {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder &) = delete;
        Recorder &operator=(const Recorder &) = delete;

        QList<Shown> shown;
        QStringList texts() const;

    private:
        Recorder *m_previous;
    };

private:
    void fitToText();
    bool record(bool centered, int ms, int x, int y);
    void present(int ms);

    QLabel *m_label;
    int m_minCaptionWidth = 0;
};
