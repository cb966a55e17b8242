#pragma once
// Dialogs are sized by their layouts, so that no text is cut whatever the
// font, the language or the screen: the sizes a form is designed with
// (written for 96 pixels per inch) are kept as minimums only.
//
//     vxKeepMinimum(buttonPanel, QSize(101, 0));      // at least 101 wide
//     vxFitDialog(this, QSize(458, 112), QSize(458, 112));

#include <QSize>

class QWidget;

// Keeps AWidget at least AMinimum (scaled to the screen) and at least what
// its layout needs, now and whenever its contents ask for a new layout
// (a text, the font or the style changed).
void vxKeepMinimum(QWidget *AWidget, const QSize &AMinimum);

// Sizes a dialog to its layout: the minimum is the larger of the layout's
// minimum (a word-wrapped label counted at the height its width needs) and
// AMinimum; the size the larger of the layout's preferred size, APreferred
// and that minimum. Both sizes are written for 96 pixels per inch. Call it
// once the texts are set (again when they change).
void vxFitDialog(QWidget *ADialog, const QSize &AMinimum, const QSize &APreferred = QSize());
