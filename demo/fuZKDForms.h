#pragma once
// What the demo's dialogs share: their button row, explanatory notes and
// the reading direction of the current language.

#include <QList>
#include <QSize>
#include <QString>

class QBoxLayout;

class QLabel;
class QPushButton;
class QWidget;
class TvxQBLocalizerBase;

namespace zkddemo {

// A push button with an object name (the form localizer's path segment).
QPushButton *NewButton(QWidget *AParent, const QString &AName);
// A word-wrapped explanatory label.
QLabel *NewNote(QWidget *AParent, const QString &AName);
// A row of buttons: ALeading at the start, ATrailing at the end.
QWidget *NewButtonRow(QWidget *AParent, const QString &AName, const QList<QPushButton *> &ALeading,
                      const QList<QPushButton *> &ATrailing);
// The form reads in the direction of the current language.
void ApplyReadingDirection(QWidget *AForm, const TvxQBLocalizerBase *ALocalizer);
// Sizes a dialog to its texts (vxFitDialog) after laying out again every
// part of it, the pages that are not shown included: called whenever its
// texts change (a new language), so that no text keeps the room of the last one.
void FitDialogToTexts(QWidget *ADialog, const QSize &AMinimum, const QSize &APreferred = QSize());
// The width a window's title bar needs to show ATitle whole: the title in a
// bold application font with room for the window's icon and buttons.
int TitleBarWidth(const QString &ATitle);

// Every top-level window and dialog of the program, when it is first shown,
// fits the available area of its screen: a larger one is made smaller (its
// minimum too) and moved inside. Installed by CreateProcessForms.
void InstallScreenFit();
void RemoveScreenFit();
// Fits one window to the available area of its screen now.
void FitToScreen(QWidget *AWindow);

// The check boxes of every window (the dialogs', the item views') get the
// readable outline the builder's own check boxes have: the text colour toned
// towards the base, which stands out on a light and on a dark palette,
// where a style's outline (a shade of the window colour) hardly shows on a
// dark one. Puts a style over the application's style, for the rest of the
// program's life; installed by CreateProcessForms (again: nothing changes).
void InstallReadableCheckBoxes();

} // namespace zkddemo
