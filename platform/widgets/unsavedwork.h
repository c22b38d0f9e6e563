// The close protocol of every window that edits records or files: the window says whether it
// holds work not stored yet and settles it with the user's answer. All such windows are known to
// one registry, so that quitting, the program update and the transfer program ask each in turn.
#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

class UnsavedWork
{
public:
    // The answers of the question, in the order of its buttons.
    enum Answer { Save = 0, Drop = 1, Cancel = 2 };
    // Shows the question over the window and gives the answer; tests set their own.
    using Asker = std::function<int(QWidget *window, const QString &question)>;

    UnsavedWork();
    virtual ~UnsavedWork();
    UnsavedWork(const UnsavedWork &) = delete;
    UnsavedWork &operator=(const UnsavedWork &) = delete;

    // Takes over what is still in an open cell editor into the window's data, so that it counts
    // as unsaved work and is saved or dropped with the rest. Called before every question, also
    // when quitting walks the windows; a window with cell editors overrides it (the default has
    // none to commit).
    virtual void commitPendingEdit();
    // True while the window holds typing, edits or removals that are not stored.
    virtual bool hasUnsavedWork() const = 0;
    // Stores the work; false when the save failed or was refused, the work then stays as it is.
    virtual bool saveUnsavedWork() = 0;
    // "Nein": the work is given up, the window may close without it. Called only once the close
    // or the quit goes on, never while a later window may still cancel it.
    virtual void dropUnsavedWork() = 0;
    // The window the question is shown over.
    virtual QWidget *unsavedWorkWindow() = 0;
    virtual QString unsavedWorkQuestion() const;
    // Shows the question and gives the answer (Save, Drop or Cancel); a window with a question
    // box of its own module overrides it.
    virtual int askUnsavedWork();

    // What the question left: the work is stored or there was none (Settled), the user gave it up
    // with "Nein" and it is still held until it is dropped (Declined), or the window stays with
    // its work ("Abbrechen", a failed save).
    enum Outcome { Settled = 0, Declined = 1, Stays = 2 };

    // The first step of settling, which gives nothing up: commits an open editor
    // (commitPendingEdit); without unsaved work Settled at once; else asks "Ja" / "Nein" /
    // "Abbrechen" and saves on "Ja". "Nein" only answers Declined: the work stays whole until the
    // caller drops it (dropUnsavedWork), so a question that is cancelled later loses nothing.
    int answerUnsavedWork();
    // Both steps for one window: true when the work was stored ("Ja" and the save went through)
    // or given up ("Nein", dropped at once); false on "Abbrechen" and on a failed save, and
    // everything stays.
    bool settleUnsavedWork();
    // For closeEvent: settles, and ignores the event when the window must stay open.
    bool settleOnClose(QCloseEvent *event);

    // Quitting: every window with unsaved work is asked first (answerUnsavedWork), the windows of
    // a library loaded at run time first, then ours oldest first. "Ja" is saved when given; the
    // first window that stays ends the questions with false, and every window keeps its work as
    // it was, still unsaved, also those answered "Nein". Only when every window has answered are
    // the "Nein" windows dropped, and the result is true.
    // Windows of a library keep a registry of their own: they are found among the top-level
    // windows by the property kForeignProperty and asked through their slots
    // "int answerUnsavedWork()" (an Outcome) and "void dropDeclinedWork()".
    static bool settleAll();
    static constexpr const char *kForeignProperty = "settlesUnsavedWork";
    static constexpr const char *kForeignAnswerSlot = "answerUnsavedWork";
    static constexpr const char *kForeignDropSlot = "dropDeclinedWork";
    // The windows that hold unsaved work now, oldest first.
    static QList<UnsavedWork *> withUnsavedWork();
    static Asker setAsker(Asker asker);
};

// Asked when a window would save over a file that changed on disk since it loaded it: the text is
// not saved over it; true when the user chose «Neu laden» (the window's changes are then dropped).
bool askReloadOfChangedFile(QWidget *parent, const QString &path);

// A top-level window or dialog with the close protocol: closing it asks about its unsaved work.
template <class Base>
class UnsavedWorkWindow : public Base, public UnsavedWork
{
public:
    using Base::Base;
    QWidget *unsavedWorkWindow() override { return this; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (settleOnClose(event))
            Base::closeEvent(event);
    }
};

// A dialog with the close protocol: Escape and every other reject() ask as closing does, and
// "Abbrechen" keeps the dialog open with its work.
class UnsavedWorkDialog : public UnsavedWorkWindow<QDialog>
{
public:
    using UnsavedWorkWindow<QDialog>::UnsavedWorkWindow;

    void reject() override
    {
        if (settleUnsavedWork())
            QDialog::reject();
    }
};
