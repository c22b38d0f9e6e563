// The pieces the generic dialogs share: Escape handling and the fold-out extension.
#pragma once

class PButton;
class QKeyEvent;
class QString;
class QWidget;

namespace DialogParts {

// Only Escape (keypad or not, no other modifier) has a meaning in the generic dialogs; it closes
// the dialog. Returns whether the key was taken; Return must not press a default button.
bool closeOnEscape(QWidget *dialog, QKeyEvent *event);

// Puts w into mainBox (below the buttons), folded, and shows buttonMore as its toggle, calling
// it moreText from now on.
void addExtension(QWidget *mainBox, QWidget *w, PButton *buttonMore, QString &moreText);

// Unfolds (show) or folds the extension below body: unfolded, body keeps its height and the
// dialog grows by the extension's; folded, body may stretch again and the dialog shrinks back.
void showExtension(QWidget *dialog, QWidget *body, QWidget *extension, PButton *buttonMore,
                   QString &moreText, bool &extensionShown, bool show);

} // namespace DialogParts
