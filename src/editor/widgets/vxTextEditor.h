#pragma once
// The text editor control: a custom-painted scroll area over the headless
// editor model. The model holds the text, the selection, the layout, the
// folding and the commands; the control measures with its font, paints the
// rows that show, keeps the scroll bars and forwards its input.
//
// Scrolling is by whole rows vertically (Origin.y = FirstVisibleLine x font
// height) and by pixels horizontally. The gutter stands at the left of the
// viewport and the text right of it scrolls; in a right-to-left layout the
// gutter stands at the right edge and the text area left of it (the text
// itself still reads left to right). Inside, every part measures as in the
// left-to-right layout (gutter from x = 0, text right of it): the painting,
// the caret and the mouse map through LogicalToClient / ClientToLogical.
//
// With word wrap on, a resize rewraps the text once the size stops changing
// (a short timer), so dragging a window edge over a large script stays
// smooth.
//
// Repainting: a change of the text, the selection, the colours or the
// marks (Invalidate) repaints only the rows that look different. On the next
// turn of the event loop each visible row's text part and gutter part is
// summed up in a key (what it shows, not how it got there) and compared
// with the key of what is on screen; only the parts whose key changed are
// repainted. Scrolling, a resize and a change of the options or the focus
// repaint the whole viewport (InvalidateAll).

#include "editor/vxTextColorizer.h"
#include "editor/vxTextEditorModel.h"
#include "editor/widgets/vxTextEditorGutter.h"
#include "editor/widgets/vxTextEditorCaret.h"
#include "editor/widgets/vxTextEditorMouse.h"
#include "editor/widgets/vxTextPainter.h"
#include "widgets/vxEditCommands.h"

#include <QAbstractScrollArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class QMenu;
class TvxTextEditor;

using TvxGetGutterLanePaintParamsProc =
    std::function<void(TvxTextEditor *ASender, TvxGutterLanePaintParams &AParams)>;
using TvxGutterLaneMouseProc = std::function<void(TvxTextEditor *ASender, TvxGutterLaneMouseProcParams &AParams)>;

// Holds the colorizer so that it is made before the model's document and
// freed after it (the document reports to it until it goes).
struct TvxTextEditorColorizerHolder
{
    explicit TvxTextEditorColorizerHolder(std::unique_ptr<TvxTextColorizer> AColorizer)
        : FDocumentColorizer(std::move(AColorizer))
    {
    }
    std::unique_ptr<TvxTextColorizer> FDocumentColorizer;
};

class TvxTextEditor : public QAbstractScrollArea,
                      private TvxTextEditorColorizerHolder,
                      public TvxTextEditorModel,
                      public IvxEditCommandTarget
{
    Q_OBJECT

public:
    // A plain text editor: no colorizer, a plain document.
    explicit TvxTextEditor(QWidget *AParent = nullptr);
    // AColorizer (owned, may be nil) colours the text; ADocumentFactory makes
    // the document (it may hand AColorizer to it).
    TvxTextEditor(QWidget *AParent, std::unique_ptr<TvxTextColorizer> AColorizer,
                  const TvxDocumentFactory &ADocumentFactory);
    ~TvxTextEditor() override;

    // --- parts -------------------------------------------------------------------
    TvxTextEditorModel *Model() { return this; }
    TvxTextColorizer *Colorizer() const { return FDocumentColorizer.get(); }
    TvxTextPainter *TextPainter() const { return FTextPainter.get(); }
    TvxTextEditorGutter *Gutter() const { return FTextEditorGutter.get(); }
    TvxTextEditorLineNumbers *LineNumbers() const { return FTextEditorLineNumbers.get(); }
    TvxTextEditorRegionFolding *RegionFolding() const { return FTextEditorRegionFolding; }

    // --- text ----------------------------------------------------------------------
    // Sets the text (with the wait cursor); caret at the start, no selection.
    void SetText(const QString &AValue);
    qint32 TextLength() const { return Document()->TextLength(); }

    // Update depth: painting waits for the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    // --- options -------------------------------------------------------------------
    TvxTextEditorProperties *TextEditorOptions() const { return Options(); }
    // Copies AValue's settings into the own options (which then apply).
    void SetTextEditorOptions(TvxTextEditorProperties *AValue);
    // Applies an option object to the editor's parts (the own one when
    // ASource is it; another is first copied into the own).
    void LoadFrom(TvxTextEditorProperties *ASource);
    // Writes the parts' settings into ADst.
    void SaveTo(TvxTextEditorProperties *ADst) const;
    // Internal margins (written by LoadFrom from the options' margins).
    void SetLeftMarginInternal(qint32 AValue);
    void SetTopMarginInternal(qint32 AValue);

    // --- geometry and scrolling ---------------------------------------------------
    // Font metrics in effect (the painter's).
    qint32 FontHeight() const { return FTextPainter->FontHeight(); }
    qint32 XWidth() const { return FTextPainter->XWidth(); }
    // The viewport less nothing: the rectangle text and gutter are drawn in.
    QRect TextRect() const { return FTextRect; }
    // Width of the text part: text rectangle - gutter - left margin.
    qint32 GetTextAreaWidth() const;
    QPoint Origin() const { return FOrigin; }
    // True in a right-to-left layout: the gutter stands at the right edge.
    bool GutterOnRight() const { return layoutDirection() == Qt::RightToLeft; }
    // Between the left-to-right measures of the parts and the viewport's own
    // coordinates; a rectangle lies inside one part (gutter or text).
    QPoint LogicalToClient(const QPoint &APoint) const;
    QRect LogicalToClient(const QRect &ARect) const;
    QPoint ClientToLogical(const QPoint &APoint) const;
    // The gutter's and the text area's rectangles in viewport coordinates.
    QRect ClientGutterRect() const;
    QRect ClientTextRect() const;
    void SetOrigin(qint32 AX, qint32 AY);
    // Scrolls so that visual line AValue is the first row.
    void SetFirstVisibleLine(qint32 AValue);
    qint32 VisibleColumnCount() const;
    void ScrollToLine(qint32 ALine);
    void ScrollToPosition(qint32 ALine, qint32 AColumn);
    void ScrollToCaret() override;
    // Shows or hides the bars and sets their ranges.
    void UpdateScrollBars();
    // Measures the font again and lays the whole text out.
    void RecalculateLayout();
    // The widest visual line (for the horizontal bar); measured whole after a
    // new layout, then kept up by the lines that edits touch.
    qint32 WidestLine();
    void InvalidateWidestLine();
    // The gutter's width changed (a region grew or hid).
    void GutterRegionWidthChanged();

    // --- hover (for the gutter) ----------------------------------------------------
    int HoverVisualLineIndex() const { return FHoverVisualLineIndex; }
    void UpdateHoverLine();

    // --- events --------------------------------------------------------------------
    TvxGetGutterLanePaintParamsProc OnGetGutterLanePaintParams;
    TvxGutterLaneMouseProc OnGutterLaneMouseDown;
    virtual void DoGetGutterLanePaintParams(TvxGutterLanePaintParams &AParams);
    virtual void DoGutterLaneMouseDown(TvxGutterLaneMouseProcParams &AParams);

    // --- input, caret, menu (vxTextEditorInput.cpp) ---------------------------------
    // The context menu: the host's when set, else the editor's own, built on
    // first demand by CreatePopupMenu.
    QMenu *PopupMenu() const { return fHostPopupMenu; }
    void SetPopupMenu(QMenu *AValue) { fHostPopupMenu = AValue; }
    QMenu *GetPopupMenu();
    virtual QMenu *CreatePopupMenu();
    // True when a drag started from ASource may drop here (another editor).
    virtual bool CanAcceptDragSource(const QObject *ASource) const;
    // Whether the caret shows (focus, not updating) and where: client pixels.
    bool CaretVisible() const { return fCaretVisible; }
    QRect CaretRect() const;
    // The caret as drawn (blinking) and the mouse and drop handling.
    TvxTextEditorCaret *CaretView();
    TvxTextEditorMouse *Mouse();

    // Lays the text out for the current width at once when a resize left a
    // rewrap pending (word wrap waits for the size to settle).
    void FlushPendingWrap();
    bool IsWrapPending() const { return fWrapTimer.isActive(); }

    // --- repainting and errors -----------------------------------------------------
    // Repaints the rows (text and gutter apart) that changed since they were
    // painted, on the next turn of the event loop.
    void Invalidate() override;
    // Repaints the whole viewport.
    void InvalidateAll();
    // An error inside an event handler: OnError, else a warning on the log.
    void HandleError(const QString &AMessage);
    std::function<void(TvxTextEditor *ASender, const QString &AMessage)> OnError;

    // --- the standard edit commands (cut, copy, paste, select all) -------------------
    bool CanEditCommand(TvxEditCommand ACommand) const override;
    void RunEditCommand(TvxEditCommand ACommand) override;
    QMetaObject::Connection ConnectEditStateChanged(QObject *AContext, std::function<void()> AHandler) override;

Q_SIGNALS:
    // The text, the selection or the read-only state may have changed.
    void EditStateChanged();

protected:
    // --- painting and layout -------------------------------------------------------
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;
    void changeEvent(QEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
    bool focusNextPrevChild(bool ANext) override;
    bool event(QEvent *AEvent) override;
    bool viewportEvent(QEvent *AEvent) override;

    // --- input (vxTextEditorInput.cpp) -----------------------------------------------
    void keyPressEvent(QKeyEvent *AEvent) override;
    void inputMethodEvent(QInputMethodEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dragLeaveEvent(QDragLeaveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
    // Draws the caret over a painted viewport.
    virtual void PaintCaret(QPainter &APainter);
    // The caret shows (focus in) or hides (focus out, updating).
    virtual void CreateCaret();
    virtual void DestroyCaret();

    // --- model hooks ----------------------------------------------------------------
    IvxTextColorizer *DocumentColorizer() override { return FDocumentColorizer.get(); }
    bool GetColorSpan(qint32 AOffset, TvxColorKind &AKind, TvxTextRange &ASpan) const override;
    QString ClipboardText() const override;
    bool ClipboardHasText() const override;
    void CopyTextToClipboard(const QString &AText) override;
    void DoCaretPositionChanged() override;
    void TextRegionDestroying(TvxTextRegion *ARegion) override;
    // The find and replace dialog, owned by the editor's controller.
    IvxFindAndReplaceView *CreateFindAndReplaceView() override;

    // Applies the option object: colours, margins, gutter, word wrap, font.
    virtual void OptionsUpdated(QObject *ASender);
    void UpdateAppearance();

    bool fCaretVisible = false;

private:
    friend class TvxTextPainter;
    void Construct();
    void UpdateTextRect();
    void FontChanged();
    void WrapTimerFired();
    void ApplyWrapWidth();
    void SyncLayout();
    void SetHoverLine(int AValue);
    void GutterHoverTimer();
    // What the whole viewport depends on besides its rows.
    quint64 ViewKey() const;
    struct TRowKey
    {
        quint64 Text = 0;
        quint64 Gutter = 0;
    };
    void RowKeys(std::vector<TRowKey> &AKeys);
    void CheckRows();

    std::unique_ptr<TvxTextPainter> FTextPainter;
    std::unique_ptr<TvxTextEditorGutter> FTextEditorGutter;
    std::unique_ptr<TvxTextEditorLineNumbers> FTextEditorLineNumbers;
    TvxTextEditorRegionFolding *FTextEditorRegionFolding = nullptr;  // owned by the gutter
    QRect FTextRect;
    QPoint FOrigin;
    qint32 FLeftMargin = 1;
    qint32 FTopMargin = 1;
    int FUpdating = 0;
    bool FNeedPaint = false;
    int FHoverVisualLineIndex = -1;
    int fPaintedHoverLineIndex = -1;
    QTimer fGutterInvalidateLineTimer;
    QTimer fWrapTimer;
    QPointer<QMenu> fHostPopupMenu;
    QMenu *fPopupMenu = nullptr;  // child of the editor
    TvxTextEditorCaret *fCaretView = nullptr;  // child of the viewport
    std::unique_ptr<TvxTextEditorMouse> fMouse;
    bool fSyncingScrollBars = false;
    // The keys of what the rows show on screen (valid after a whole paint or
    // a check), and whether a check is queued.
    std::vector<TRowKey> fRowKeys;
    quint64 fViewKey = 0;
    bool fRowKeysValid = false;
    bool fRowCheckQueued = false;
    QRect fCheckedCaretRect;
    qint32 fWidestLine = -1;
    int fWidestLineCount = -1;
    bool fDestroying = false;
};
