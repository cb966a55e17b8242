#pragma once
// Small process-wide services of the query-builder widget: the nested wait
// cursor, rectangle and caption helpers, the glyph-strip splitter, the
// "is focus inside" test and the clipboard-text test used by drop targets.

#include <QDialog>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class QMimeData;
class QObject;
class QWidget;

// The first call saves the application's cursor state and shows the
// hourglass; calls nest, and the last matching EndWaitCursor restores what
// the first one saved. An EndWaitCursor without a Begin does nothing.
void BeginWaitCursor();
void EndWaitCursor();
// The current nesting depth (0 when no wait cursor is shown).
int WaitCursorDepth();

// Shows the wait cursor for the life of a scope.
class TvxWaitCursor
{
public:
    TvxWaitCursor() { BeginWaitCursor(); }
    ~TvxWaitCursor() { EndWaitCursor(); }
    TvxWaitCursor(const TvxWaitCursor &) = delete;
    TvxWaitCursor &operator=(const TvxWaitCursor &) = delete;
};

// The rectangle moved by +APoint and by -APoint.
QRect ClientToScreenRect(const QRect &ARect, const QPoint &APoint);
QRect ScreenToClientRect(const QRect &ARect, const QPoint &APoint);

// A new strip ACount x ACellWidth wide and ACellHeight high: the source strip
// cut into ACount glyphs of equal width, each fitted into its cell keeping
// its proportions, centred, on a transparent ground. Empty for ACount < 1.
QPixmap SplitGlyphStrip(const QPixmap &ASource, int ACount, int ACellWidth, int ACellHeight);

// True when the focus widget of AControl's outermost window is AControl or
// lies inside it.
bool IsActiveControlWithin(const QWidget *AControl);

// Removes the pending posted events of type AEventType for AReceiver.
// Quitting the application is not a posted event here, so a pending quit is
// never taken by this.
void RemovePendingMessage(QObject *AReceiver, int AEventType);

// The dragged or pasted data offers plain (Unicode) text.
bool HasUnicodeText(const QMimeData *AData);

// The about box: the pack's name, its version, the maker's web address and
// the support address as links (a click opens them with the desktop's
// handler), and a Close button; laid out, so every text shows whole.
class TfVxQBAboutForm : public QDialog
{
public:
    explicit TfVxQBAboutForm(QWidget *AParent = nullptr);
};

// Opens the about box modally.
void ShowAboutBox(QWidget *AParent = nullptr);
