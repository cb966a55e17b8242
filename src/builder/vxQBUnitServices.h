#pragma once
// Small process-wide services of the query-builder widget: the nested wait
// cursor, rectangle and caption helpers, the glyph-strip splitter, the
// "is focus inside" test and the clipboard-text test used by drop targets.

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>

class QMimeData;
class QObject;
class QWidget;
class TSQLQualifiedName;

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

// The texts of the first tokens (the innermost parts) of two qualified names
// compared ordinally and case-sensitively: 1 when A's is greater, -1 when it
// is smaller, 0 when equal; a name without parts (or nil) counts as the empty
// text. A sort comparison.
int CompareFirstTokens(TSQLQualifiedName *A, TSQLQualifiedName *B);

// How ListAssign combines the destination with the source.
enum TvxListAssignOp {
    laCopy,      // the source's items (12345, 346 -> 346)
    laAnd,       // the destination's items also in the source (-> 34)
    laOr,        // the destination's items, then the source's it lacks (-> 123456)
    laXor,       // the items in exactly one of the two (-> 1256)
    laSrcUnique, // the destination's items not in the source (-> 125)
    laDestUnique // the source's items not in the destination (-> 6)
};

// The platform list's Assign: with AListB, ADest first becomes a copy of
// AListA and AListB is the source; without it AListA is the source and ADest
// is combined with it by AOperator. Items keep their order; AListA or
// AListB may be ADest itself.
template <typename T>
void ListAssign(QList<T> &ADest, const QList<T> &AListA, TvxListAssignOp AOperator, const QList<T> *AListB = nullptr)
{
    // Copies: either argument may alias ADest.
    const QList<T> source = AListB ? *AListB : AListA;
    if (AListB)
        ADest = AListA;
    switch (AOperator) {
    case laCopy: ADest = source; break;
    case laAnd:
        ADest.removeIf([&](const T &AItem) { return !source.contains(AItem); });
        break;
    case laOr:
        for (const T &item : source)
            if (!ADest.contains(item))
                ADest.append(item);
        break;
    case laXor: {
        QList<T> added;
        for (const T &item : source)
            if (!ADest.contains(item))
                added.append(item);
        ADest.removeIf([&](const T &AItem) { return source.contains(AItem); });
        // Appending an empty list hands a null pointer to a copy in Qt.
        if (!added.isEmpty())
            ADest.append(added);
        break;
    }
    case laSrcUnique:
        ADest.removeIf([&](const T &AItem) { return source.contains(AItem); });
        break;
    case laDestUnique: {
        QList<T> result;
        for (const T &item : source)
            if (!ADest.contains(item))
                result.append(item);
        ADest = result;
        break;
    }
    }
}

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
