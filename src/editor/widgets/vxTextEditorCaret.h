#pragma once
// The editor's visible caret: where the insertion point is drawn, whether it
// is shown, and its blinking.
//
// The caret model (line, column, offset) lives in the headless editor; the
// widget tells this object where the caret stands in client coordinates and
// whether it may show (the editor is focused, not updating, and the point lies
// in the text area), and paints it from its paint handler. Like a system
// caret it exists only while it may show, is drawn inverted, blinks at the
// platform's cursor flash time and starts visible after every move.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

class QPainter;
class QWidget;

class TvxTextEditorCaret : public QObject
{
    Q_OBJECT

public:
    // AView is the widget the caret is drawn on (repainted where it blinks).
    explicit TvxTextEditorCaret(QWidget *AView);

    // 2 pixels at 96 pixels per inch, scaled to the view's screen.
    int Width() const;
    // Font height - 1 (at least 1).
    int Height() const { return fHeight; }
    void SetFontHeight(int AFontHeight);

    // The left edge of the caret for a character edge at APoint: moved left by
    // half the caret width, so that it straddles the edge.
    QPoint ScreenPosition(const QPoint &APoint) const;

    // Places the caret at APoint (a character edge, client coordinates);
    // AAllowed: the editor has the focus and is not updating. Outside
    // ATextArea the caret is removed.
    void Place(const QPoint &APoint, bool AAllowed, const QRect &ATextArea);
    // Removes the caret (focus lost, editor updating).
    void Dispose();

    // The caret exists (it may show); Visible: in the shown phase of the blink.
    bool Created() const { return fCreated; }
    bool Visible() const { return fCreated && fPhaseOn; }
    // The last computed position (also while removed).
    QPoint CurrentPos() const { return fCurrentPos; }
    QRect Rect() const { return QRect(fCurrentPos, QSize(Width(), fHeight)); }

    // Draws the caret when visible, inverting what is under it.
    void Paint(QPainter &APainter) const;

private:
    void Invalidate();
    void Blink();

    QWidget *fView;
    QTimer fBlinkTimer;
    QPoint fCurrentPos;
    int fHeight = 1;
    bool fCreated = false;
    bool fPhaseOn = true;
};
