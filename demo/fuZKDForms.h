#pragma once
// What the demo's dialogs share: their button row, explanatory notes and
// the reading direction of the current language.

#include <QList>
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

} // namespace zkddemo
