/*
 * Implements a scrollable code editor widget: QAbstractScrollArea supplies the viewport and bars,
 * TvxTextEditorModel the text, selection and caret. Options flow through LoadFrom into the
 * colorizer, gutter and model; SyncLayout then gives the model the gutter width, margins and
 * origin, and UpdateScrollBars fits the bars. FOrigin, in pixels, is the scroll position;
 * SetOrigin keeps the first visible line and the bars in step with it. Changes reach the screen
 * through Invalidate and CheckRows, which repaint rows whose hash keys differ, or through a whole
 * viewport update. fDestroying, FUpdating and fSyncingScrollBars hold work back during teardown,
 * batches and bar changes.
 */
#include "editor/widgets/vxTextEditor.h"
#include "editor/vxKeyboardActions.h"

#include "editor/widgets/vxFindAndReplaceView.h"

#include "core/vxQBTexts.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {
// How long the size must stay still before word wrap lays the text out again.
constexpr int cWrapDelayMs = 120;
// Gutter hover repaint delay.
constexpr int cHoverDelayMs = 100;

// Default document factory, used by the constructor that takes just a parent; the caller owns the
// document it returns.
std::unique_ptr<TvxTextDocument> PlainDocument(IvxTextDocumentEditor *AEditor)
{
    return std::make_unique<TvxTextDocument>(AEditor);
}
} // namespace

// Runs a handler body; an error goes to the editor's error event instead of
// through the event loop.
template <typename F>
static void Guarded(TvxTextEditor *AEditor, F ABody)
{
    // The body runs at once, and a failure ends just the body: statements after the Guarded call
    // still run. focusInEvent, for instance, repaints the viewport even if CreateCaret threw. The
    // second handler catches what does not derive from std::exception.
    try {
        ABody();
    } catch (const std::exception &E) {
        AEditor->HandleError(QString::fromUtf8(E.what()));
    } catch (...) {
        AEditor->HandleError(VXQB_MSG("vxQBUnknownError", "Unknown error"));
    }
}

// Passes a null colorizer on, so code that uses FDocumentColorizer or Colorizer() has to test it
// first, as GetColorSpan and LoadFrom do.
TvxTextEditor::TvxTextEditor(QWidget *AParent)
    : TvxTextEditor(AParent, nullptr, TvxDocumentFactory(&PlainDocument))
{
}

TvxTextEditor::TvxTextEditor(QWidget *AParent, std::unique_ptr<TvxTextColorizer> AColorizer,
                             const TvxDocumentFactory &ADocumentFactory)
    : QAbstractScrollArea(AParent), TvxTextEditorColorizerHolder(std::move(AColorizer)),
      TvxTextEditorModel(ADocumentFactory)
{
    Construct();
}

void TvxTextEditor::Construct()
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    // Qt does not erase the viewport before a paint event with this attribute, so the painting
    // code has to fill the whole area it is asked to repaint; otherwise old pixels stay on screen.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    // The code reads left to right in every layout: so does its bar.
    horizontalScrollBar()->setLayoutDirection(Qt::LeftToRight);
    // Both bars start hidden. UpdateScrollBars later switches the policies between AlwaysOn and
    // AlwaysOff, which is why ScrollToPosition can read the policy to learn whether the horizontal
    // bar is shown.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    FTextPainter = std::make_unique<TvxTextPainter>(this);
    FTextEditorGutter = std::make_unique<TvxTextEditorGutter>(this, Options()->GutterProperties()->Lanes());
    FTextEditorLineNumbers = std::make_unique<TvxTextEditorLineNumbers>(this);
    // The raw pointer is taken before ownership moves into the gutter. The gutter then owns the
    // region, so FTextEditorRegionFolding must not be deleted here and is valid just as long as
    // the gutter keeps the region.
    auto folding = std::make_unique<TvxTextEditorRegionFolding>(this);
    FTextEditorRegionFolding = folding.get();
    FTextEditorGutter->RegionAppend(std::move(folding));

    Options()->GetOnUpdated()->AddHandler(vxMethod<&TvxTextEditor::OptionsUpdated>(this));
    Options()->OnFontChange = [this] { FontChanged(); };

    if (FDocumentColorizer)
        FDocumentColorizer->OnSpansChanged = [this](TvxTextColorizer *) { Invalidate(); };
    // The scroll bars follow every change of the text; the model's own
    // handler runs first, and OnDocumentChanged stays free for the host.
    TvxDocumentChanged modelHandler = Document()->OnDocumentChanged;
    Document()->OnDocumentChanged = [this, modelHandler](TvxTextDocument *ASender, qint32 AOffset, qint32 ALength,
                                                         const QString &AOld, const QString &ANew) {
        if (modelHandler)
            modelHandler(ASender, AOffset, ALength, AOld, ANew);
        // Inside a batch the outermost EndUpdate refreshes the bars once, so edits between
        // BeginUpdate and EndUpdate skip it here.
        if (!fDestroying && FUpdating == 0)
            UpdateScrollBars();
    };
    Document()->OnTextRegionsChanged = [this](TvxTextDocument *) { Invalidate(); };

    fGutterInvalidateLineTimer.setSingleShot(true);
    fGutterInvalidateLineTimer.setInterval(cHoverDelayMs);
    connect(&fGutterInvalidateLineTimer, &QTimer::timeout, this, [this] { GutterHoverTimer(); });
    fWrapTimer.setSingleShot(true);
    fWrapTimer.setInterval(cWrapDelayMs);
    connect(&fWrapTimer, &QTimer::timeout, this, [this] { Guarded(this, [this] { WrapTimerFired(); }); });
    // The vertical bar counts visual lines and the horizontal one counts pixels, so the two
    // handlers convert differently. Both ignore changes made while fSyncingScrollBars is set:
    // those come from SetOrigin or UpdateScrollBars, and reacting to them would start another
    // round of scrolling from inside the first.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int AValue) {
        if (!fSyncingScrollBars)
            Guarded(this, [&] {
                SetFirstVisibleLine(AValue);
                UpdateHoverLine();
            });
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int AValue) {
        if (!fSyncingScrollBars)
            Guarded(this, [&] { SetOrigin(AValue, FOrigin.y()); });
    });

    // The painter measures the font first, since the model needs those metrics before LoadFrom
    // sets margins and wrapping, which divide by or compare with the font height and character
    // width.
    FTextPainter->OptionsChanged();
    SetMetrics(&FTextPainter->Metrics());
    LoadFrom(Options());
    resize(300, 200);
    SyncLayout();
}

// fDestroying goes up first, so that callbacks still arriving during teardown return early. The
// handlers that capture this are then detached from the options, the colorizer and the document's
// region event; the OnDocumentChanged handler stays in place but skips the scroll bars once the
// flag is set.
TvxTextEditor::~TvxTextEditor()
{
    fDestroying = true;
    fGutterInvalidateLineTimer.stop();
    fWrapTimer.stop();
    Options()->GetOnUpdated()->RemoveHandler(vxMethod<&TvxTextEditor::OptionsUpdated>(this));
    Options()->OnFontChange = nullptr;
    if (FDocumentColorizer)
        FDocumentColorizer->OnSpansChanged = nullptr;
    Document()->OnTextRegionsChanged = nullptr;
    // The folding marks point at text regions that the model's document frees.
    if (FTextEditorRegionFolding)
        FTextEditorRegionFolding->ClearMarks();
    FTextEditorRegionFolding = nullptr;
}

void TvxTextEditor::HandleError(const QString &AMessage)
{
    if (OnError)
        OnError(this, AMessage);
    else
        qWarning("TvxTextEditor: %s", qUtf8Printable(AMessage));
}

// --- text and updates -------------------------------------------------------------

void TvxTextEditor::SetText(const QString &AValue)
{
    // Qt keeps override cursors on a stack, so this push needs exactly one restore on the normal
    // path and one on the throwing path. Without the one in the catch block the wait cursor would
    // stay for the whole application.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        TvxTextEditorModel::SetText(AValue);
        SetSelection(1, 1);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    // The new text may have the same number of visual lines as the old one, and then WidestLine
    // would keep the old width. Dropping the cached value forces a new scan before the bars are
    // fitted.
    InvalidateWidestLine();
    SetOrigin(0, 0);
    UpdateScrollBars();
    viewport()->update();
}

// Batches nest by counting: the first call clears FNeedPaint, and paint requests that arrive while
// FUpdating is above 0 set it again. Each call also opens a batch in the model, so it must be
// matched by one EndUpdate, also when an exception passes, as LoadFrom does.
void TvxTextEditor::BeginUpdate()
{
    if (FUpdating == 0)
        FNeedPaint = false;
    ++FUpdating;
    TvxTextEditorModel::BeginUpdate();
}

void TvxTextEditor::EndUpdate()
{
    VX_ASSERT_MSG(FUpdating > 0, QStringLiteral("TvxTextEditor.EndUpdate, Updating <= 0"));
    // The counter drops before the closing work because ScrollToCaret returns early while
    // FUpdating is above 0. With two nested batches, the inner call takes it from 2 to 1 and does
    // nothing to the view; the outer one takes it to 0, repaints if needed, fits the bars and
    // scrolls.
    --FUpdating;
    if (FUpdating == 0) {
        if (FNeedPaint)
            viewport()->update();
        UpdateScrollBars();
        ScrollToCaret();
    }
    TvxTextEditorModel::EndUpdate();
}

// Emits EditStateChanged on every call but queues a single CheckRows for a burst: three calls
// within one event give three signals and one row check, run once control returns to the event
// loop. fRowCheckQueued is cleared before the check, so a change made during it can queue the next
// one.
void TvxTextEditor::Invalidate()
{
    if (fDestroying)
        return;
    Q_EMIT EditStateChanged();
    if (fRowCheckQueued)
        return;
    fRowCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            fRowCheckQueued = false;
            Guarded(this, [this] { CheckRows(); });
        },
        Qt::QueuedConnection);
}

void TvxTextEditor::InvalidateAll()
{
    if (!fDestroying)
        viewport()->update();
}

// Hashes what affects the picture as a whole, such as scroll position, sizes, font, colors, focus
// and layout direction. When this key changes, CheckRows repaints everything instead of comparing
// rows. A new setting that changes the look of the whole view has to be added here, or CheckRows
// will not notice it.
quint64 TvxTextEditor::ViewKey() const
{
    const TvxTextEditorProperties *options = Options();
    const TvxTextEditorColorProperties *colors = options->Colors();
    size_t key = qHashMulti(0, FirstVisibleLine(), VisibleLinesCount(), FOrigin.x(), FOrigin.y(), viewport()->width(),
                            viewport()->height(), FTextEditorGutter->Width(), FLeftMargin, FTopMargin);
    key = qHashMulti(key, FontHeight(), XWidth(), FTextPainter->Metrics().Font().key(), options->TabSize(), hasFocus(),
                     int(layoutDirection()), palette().cacheKey(), viewport()->devicePixelRatio());
    key = qHashMulti(key, colors->BackColor(), colors->TextColor(), FTextEditorGutter->BackColor(),
                     FTextEditorGutter->BorderColor(), options->LineNumbersProperties()->TextColor(),
                     int(options->HighlightMatchingParentheses()), colors->HighlightedParenthesesBackColor(),
                     colors->HighlightedParenthesesTextColor());
    return quint64(key);
}

void TvxTextEditor::RowKeys(std::vector<TRowKey> &AKeys)
{
    // The rows Paint draws: the visible ones and the partial one below.
    const int first = FirstVisibleLine();
    const int rows = VisibleLinesCount() + 2;
    // The matching parentheses are drawn over the rows from the one to the
    // other.
    int pairFirst = -1;
    // With -1 and -2 the range is empty, so no row can satisfy both comparisons below when there
    // is no pair to draw.
    int pairLast = -2;
    const TvxTextRange &pair = MatchingParentheses();
    if (pair.Length > 0 && Options()->HighlightMatchingParentheses() != phNoHighlight) {
        pairFirst = OffsetToVisualLocation(pair.Start).Line;
        pairLast = OffsetToVisualLocation(pair.Start + pair.Length).Line;
    }
    AKeys.resize(size_t(std::max(rows, 0)));
    for (int i = 0; i < rows; ++i) {
        const int line = first + i;
        TRowKey &key = AKeys[size_t(i)];
        key.Text = FTextPainter->RowKey(line);
        // Rows between the parentheses get the pair mixed into their key. If the pair spans rows 5
        // to 8, the keys of those four rows change when the pair appears, moves or goes away, and
        // the rows are repainted even though their text stayed the same.
        if (line >= pairFirst && line <= pairLast)
            key.Text = quint64(qHashMulti(size_t(key.Text), pair.Start, pair.Length));
        key.Gutter = FTextEditorGutter->LineKey(line);
    }
}

// Compares the keys of the rows as they should look now with those saved earlier, and asks for a
// repaint of just the text or gutter part that differs. The saved keys come from the last check or
// the last whole paint.
void TvxTextEditor::CheckRows()
{
    if (fDestroying)
        return;
    if (FUpdating > 0) {
        // Painting waits for the outermost EndUpdate, which repaints whole.
        FNeedPaint = true;
        // Dropping the saved keys makes the next check repaint the whole viewport rather than
        // compare with rows from before the batch.
        fRowKeysValid = false;
        return;
    }
    if (!viewport()->isVisible()) {
        // Shown again, it paints whole.
        fRowKeysValid = false;
        return;
    }
    const quint64 view = ViewKey();
    std::vector<TRowKey> keys;
    RowKeys(keys);
    if (!fRowKeysValid || view != fViewKey || keys.size() != fRowKeys.size()) {
        viewport()->update();
    } else {
        // Text and gutter parts are requested as separate rectangles because LogicalToClient moves
        // a rectangle by its top left corner alone. One that crossed the gutter's edge would land
        // in the wrong place when the gutter stands on the right.
        const int gutter = FTextEditorGutter->Width();
        const int width = viewport()->width();
        for (size_t i = 0; i < keys.size(); ++i) {
            const QRect row = FTextPainter->GetVisibleLineRect(int(i));
            if (keys[i].Text != fRowKeys[i].Text && width > gutter)
                viewport()->update(LogicalToClient(QRect(gutter, row.top(), width - gutter, row.height())));
            if (keys[i].Gutter != fRowKeys[i].Gutter && gutter > 0)
                viewport()->update(LogicalToClient(QRect(0, row.top(), gutter, row.height())));
        }
    }
    // The caret is placed where it is painted: its old and new places are
    // repainted when it moved.
    const QRect caret = CaretRect().adjusted(-2, 0, 2, 0);
    if (caret != fCheckedCaretRect) {
        viewport()->update(fCheckedCaretRect);
        viewport()->update(caret);
        fCheckedCaretRect = caret;
    }
    fRowKeys = std::move(keys);
    fViewKey = view;
    fRowKeysValid = true;
}

// --- options ----------------------------------------------------------------------

void TvxTextEditor::SetTextEditorOptions(TvxTextEditorProperties *AValue)
{
    // Values are copied into the editor's own options and the pointer is not stored here. Null and
    // the editor's own options object are ignored.
    if (AValue && AValue != Options())
        Options()->Assign(AValue);
}

// EditStateChanged is emitted here too because CanEditCommand depends on the ReadOnly option, so
// listeners may have to enable or disable commands.
void TvxTextEditor::OptionsUpdated(QObject *ASender)
{
    Q_UNUSED(ASender);
    if (fDestroying)
        return;
    Guarded(this, [this] {
        LoadFrom(Options());
        UpdateAppearance();
    });
    Q_EMIT EditStateChanged();
}

// ReadOnly blocks Cut and Paste but leaves Copy and SelectAll available. The final return covers
// values outside the enumeration.
bool TvxTextEditor::CanEditCommand(TvxEditCommand ACommand) const
{
    const bool readOnly = Options()->ReadOnly();
    switch (ACommand) {
    case TvxEditCommand::Cut:
        return HasSelection() && !readOnly;
    case TvxEditCommand::Copy:
        return HasSelection();
    case TvxEditCommand::Paste:
        return !readOnly && CanPaste();
    case TvxEditCommand::SelectAll:
        return Document()->TextLength() > 0;
    }
    return false;
}

void TvxTextEditor::RunEditCommand(TvxEditCommand ACommand)
{
    Guarded(this, [&] {
        switch (ACommand) {
        // The same as the keys of the key map.
        case TvxEditCommand::Cut:
            TvxKeyboardActions::Cut(this);
            break;
        case TvxEditCommand::Copy:
            TvxKeyboardActions::Copy(this);
            break;
        case TvxEditCommand::Paste:
            TvxKeyboardActions::Paste(this);
            break;
        case TvxEditCommand::SelectAll:
            TvxKeyboardActions::SelectAll(this);
            break;
        }
    });
    Q_EMIT EditStateChanged();
}

// The connection ends by itself when AContext is destroyed, as Qt does for a functor with a
// context object; the returned handle lets a caller break it sooner.
QMetaObject::Connection TvxTextEditor::ConnectEditStateChanged(QObject *AContext, std::function<void()> AHandler)
{
    return connect(this, &TvxTextEditor::EditStateChanged, AContext, std::move(AHandler));
}

// Pushes settings into the parts that use them. With the editor's own options as source, as in
// Construct and OptionsUpdated, the copying block is skipped and just the colorizer, model, gutter
// and regions are set. Everything happens in one batch, so the viewport and bars are refreshed
// when it closes; the catch block closes it as well, since an unbalanced FUpdating would stop
// painting.
void TvxTextEditor::LoadFrom(TvxTextEditorProperties *ASource)
{
    if (!ASource)
        return;
    BeginUpdate();
    try {
        TvxTextEditorProperties *own = Options();
        if (ASource != own) {
            own->BeginUpdate();
            own->SetScrollBarsAlwaysVisible(ASource->ScrollBarsAlwaysVisible());
            own->SetShowConfirmationOnSearchEOF(ASource->ShowConfirmationOnSearchEOF());
            own->SetHighlightAllFoundFragments(ASource->HighlightAllFoundFragments());
            own->SetAutoClearSelection(ASource->AutoClearSelection());
            own->SetWordWrap(ASource->WordWrap());
            own->SetFont(ASource->Font());
            own->SetHighlightMatchingParentheses(ASource->HighlightMatchingParentheses());
            own->SetTabSize(ASource->TabSize());
            own->SetAutoIndent(ASource->AutoIndent());
            own->SetAcceptTabs(ASource->AcceptTabs());
            own->SetAutoInsertPairs(ASource->AutoInsertPairs());
            own->SetReadOnly(ASource->ReadOnly());
            own->SetLeftMargin(ASource->LeftMargin());
            own->SetTopMargin(ASource->TopMargin());
            own->SetParseTextRegions(ASource->ParseTextRegions());
            own->SetLineNumbersProperties(ASource->LineNumbersProperties());
            own->SetParentFont(ASource->ParentFont());
            own->SetColors(ASource->Colors());
            own->EndUpdate();
        }
        const TvxTextEditorColorProperties *colors = ASource->Colors();
        if (TvxTextColorizer *colorizer = Colorizer()) {
            colorizer->SetBackColor(colors->BackColor());
            colorizer->SetTextColor(colors->TextColor());
            colorizer->SetSelectionBackColor(colors->SelectionBackColor());
            colorizer->SetSelectionTextColor(colors->SelectionTextColor());
            colorizer->SetInactiveSelectionBackColor(colors->InactiveSelectionBackColor());
            colorizer->SetSearchRangeBackColor(colors->SearchRangeBackColor());
            colorizer->SetFoundFragmentsBackColor(colors->FoundFragmentsBackColor());
        }
        if (ASource->WordWrap() && !WordWrap()) {
            // Lay out once, at the width the text has now.
            SyncLayout();
            SetWrapWidth(std::max(GetTextAreaWidth(), XWidth()));
        }
        SetWordWrap(ASource->WordWrap());
        SetLeftMarginInternal(ASource->LeftMargin());
        SetTopMarginInternal(ASource->TopMargin());
        const TvxGutterProperties *gutter = ASource->GutterProperties();
        FTextEditorGutter->SetVisible(gutter->Visible());
        FTextEditorGutter->SetMinimumWidth(gutter->MinimumWidth());
        FTextEditorGutter->SetBackColor(gutter->BackColor());
        FTextEditorGutter->SetBorderColor(gutter->BorderColor());
        const TvxLineNumbersProperties *numbers = ASource->LineNumbersProperties();
        FTextEditorLineNumbers->SetStyle(numbers->Style());
        // With lnsNone just the style is applied and the region's visibility and margins are left
        // alone. SaveTo has the matching case: it tests Region() for null before reading them.
        if (numbers->Style() != lnsNone) {
            FTextEditorLineNumbers->SetVisible(numbers->Visible());
            FTextEditorLineNumbers->SetRightMargin(numbers->RightMargin());
            FTextEditorLineNumbers->SetLeftMargin(numbers->LeftMargin());
        }
        const TvxFoldingProperties *folding = ASource->FoldingProperties();
        FTextEditorRegionFolding->SetActiveColor(folding->ActiveColor());
        FTextEditorRegionFolding->SetInactiveColor(folding->InactiveColor());
        FTextEditorRegionFolding->SetRightMargin(folding->RightMargin());
        FTextEditorRegionFolding->SetLeftMargin(folding->LeftMargin());
        FTextEditorRegionFolding->SetVisible(folding->Visible());
        Document()->SetParseTextRegions(ASource->ParseTextRegions());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// The reverse of LoadFrom: reads the live state of the colorizer, gutter, line numbers and folding
// back into ADst. When ADst is the editor's own options, the plain option values are already there
// and are not copied. Without a colorizer, the colors come from the editor's options.
void TvxTextEditor::SaveTo(TvxTextEditorProperties *ADst) const
{
    if (!ADst)
        return;
    ADst->BeginUpdate();
    TvxTextEditorColorProperties *colors = ADst->Colors();
    if (const TvxTextColorizer *colorizer = Colorizer()) {
        colors->SetBackColor(colorizer->BackColor());
        colors->SetTextColor(colorizer->TextColor());
        colors->SetSelectionBackColor(colorizer->SelectionBackColor());
        colors->SetSelectionTextColor(colorizer->SelectionTextColor());
        colors->SetInactiveSelectionBackColor(colorizer->InactiveSelectionBackColor());
        colors->SetSearchRangeBackColor(colorizer->SearchRangeBackColor());
        colors->SetFoundFragmentsBackColor(colorizer->FoundFragmentsBackColor());
    } else if (ADst != Options()) {
        colors->Assign(Options()->Colors());
    }
    const TvxTextEditorProperties *own = Options();
    if (ADst != own) {
        ADst->SetScrollBarsAlwaysVisible(own->ScrollBarsAlwaysVisible());
        ADst->SetShowConfirmationOnSearchEOF(own->ShowConfirmationOnSearchEOF());
        ADst->SetHighlightAllFoundFragments(own->HighlightAllFoundFragments());
        ADst->SetAutoClearSelection(own->AutoClearSelection());
        ADst->SetWordWrap(own->WordWrap());
        ADst->SetFont(own->Font());
        ADst->SetHighlightMatchingParentheses(own->HighlightMatchingParentheses());
        ADst->SetTabSize(own->TabSize());
        ADst->SetAutoIndent(own->AutoIndent());
        ADst->SetAcceptTabs(own->AcceptTabs());
        ADst->SetAutoInsertPairs(own->AutoInsertPairs());
        ADst->SetReadOnly(own->ReadOnly());
        ADst->LineNumbersProperties()->SetTextColor(own->LineNumbersProperties()->TextColor());
        ADst->SetParentFont(own->ParentFont());
    }
    TvxGutterProperties *gutter = ADst->GutterProperties();
    gutter->SetVisible(FTextEditorGutter->Visible());
    gutter->SetMinimumWidth(FTextEditorGutter->MinimumWidth());
    gutter->SetBackColor(FTextEditorGutter->BackColor());
    gutter->SetBorderColor(FTextEditorGutter->BorderColor());
    TvxLineNumbersProperties *numbers = ADst->LineNumbersProperties();
    numbers->SetStyle(FTextEditorLineNumbers->Style());
    if (const TvxTextEditorRegion *region = FTextEditorLineNumbers->Region()) {
        numbers->SetVisible(region->Visible());
        numbers->SetRightMargin(region->RightMargin());
        numbers->SetLeftMargin(region->LeftMargin());
    }
    TvxFoldingProperties *folding = ADst->FoldingProperties();
    folding->SetVisible(FTextEditorRegionFolding->Visible());
    folding->SetActiveColor(FTextEditorRegionFolding->ActiveColor());
    folding->SetInactiveColor(FTextEditorRegionFolding->InactiveColor());
    folding->SetRightMargin(FTextEditorRegionFolding->RightMargin());
    folding->SetLeftMargin(FTextEditorRegionFolding->LeftMargin());
    ADst->EndUpdate();
}

void TvxTextEditor::SetLeftMarginInternal(qint32 AValue)
{
    if (FLeftMargin == AValue)
        return;
    FLeftMargin = AValue;
    SyncLayout();
    UpdateScrollBars();
    viewport()->update();
}

void TvxTextEditor::SetTopMarginInternal(qint32 AValue)
{
    if (FTopMargin == AValue)
        return;
    FTopMargin = AValue;
    SyncLayout();
    UpdateScrollBars();
    viewport()->update();
}

// Runs after an options update. The cached widest line is dropped because a new font or tab size
// changes line widths without changing the line count, and the gutter is measured before
// SyncLayout because the layout includes its width.
void TvxTextEditor::UpdateAppearance()
{
    FTextPainter->OptionsChanged();
    SetMetrics(&FTextPainter->Metrics());
    InvalidateWidestLine();
    FTextEditorGutter->UpdateGutterWidth();
    SyncLayout();
    UpdateScrollBars();
    viewport()->update();
}

// An explicit font change turns ParentFont off before the text is measured again.
void TvxTextEditor::FontChanged()
{
    if (fDestroying)
        return;
    Guarded(this, [this] {
        Options()->SetParentFont(false);
        RecalculateLayout();
    });
}

// The gutter is measured and SyncLayout called before SetMetrics, so that the full new layout
// already works with the gutter width of the new font. The widest line is measured after that,
// when UpdateScrollBars asks for it.
void TvxTextEditor::RecalculateLayout()
{
    FTextPainter->OptionsChanged();
    FTextEditorGutter->UpdateGutterWidth();
    SyncLayout();
    // SetMetrics lays the whole text out again with the new widths.
    SetMetrics(&FTextPainter->Metrics());
    InvalidateWidestLine();
    UpdateScrollBars();
    viewport()->update();
}

void TvxTextEditor::GutterRegionWidthChanged()
{
    FTextEditorGutter->UpdateGutterWidth();
    SyncLayout();
    viewport()->update();
}

// --- geometry ---------------------------------------------------------------------

void TvxTextEditor::UpdateTextRect()
{
    FTextRect = QRect(QPoint(0, 0), viewport()->size());
}

// FTextRect spans the whole viewport, gutter included, so the gutter and the left margin come off.
// A 500 pixel viewport with a 40 pixel gutter and a margin of 4 leaves 456. The result can be
// negative in a very narrow window, so callers put a lower bound on it.
qint32 TvxTextEditor::GetTextAreaWidth() const
{
    return FTextRect.width() - FTextEditorGutter->Width() - FLeftMargin;
}

qint32 TvxTextEditor::VisibleColumnCount() const
{
    return std::max((FTextRect.width() - FTextEditorGutter->Width()) / std::max(XWidth(), 1), 0);
}

// Has to run after a change of the origin, margins, gutter width, font height or viewport size,
// since the model computes positions from the layout passed here. The line count takes in just
// rows that fit whole: a height of 300 with a top margin of 4 and rows of 16 gives 18. RowKeys
// adds two rows to reach the partly visible ones.
void TvxTextEditor::SyncLayout()
{
    UpdateTextRect();
    TvxTextLayout layout;
    layout.GutterWidth = FTextEditorGutter ? FTextEditorGutter->Width() : 0;
    layout.LeftMargin = FLeftMargin;
    layout.TopMargin = FTopMargin;
    layout.TextTop = 0;
    layout.Origin = FOrigin;
    SetLayout(layout);
    SetVisibleLinesCount((FTextRect.height() - FTopMargin) / std::max(FontHeight(), 1));
}

// Logical coordinates have the gutter on the left. When it stands on the right, its part moves
// right and the text moves left. With a width of 500 and a gutter of 40, logical x 10 becomes 470
// and logical x 40 becomes 0.
QPoint TvxTextEditor::LogicalToClient(const QPoint &APoint) const
{
    if (!GutterOnRight())
        return APoint;
    const qint32 gutter = FTextEditorGutter ? FTextEditorGutter->Width() : 0;
    const qint32 width = viewport()->width();
    return APoint.x() < gutter ? QPoint(APoint.x() + width - gutter, APoint.y()) : QPoint(APoint.x() - gutter, APoint.y());
}

QRect TvxTextEditor::LogicalToClient(const QRect &ARect) const
{
    return ARect.translated(LogicalToClient(ARect.topLeft()) - ARect.topLeft());
}

// Inverse of LogicalToClient. With a width of 500 and a gutter of 40 the text takes client x 0 to
// 459, so 470 turns back into logical 10 and 0 into logical 40.
QPoint TvxTextEditor::ClientToLogical(const QPoint &APoint) const
{
    if (!GutterOnRight())
        return APoint;
    const qint32 gutter = FTextEditorGutter ? FTextEditorGutter->Width() : 0;
    const qint32 textWidth = viewport()->width() - gutter;
    return APoint.x() >= textWidth ? QPoint(APoint.x() - textWidth, APoint.y()) : QPoint(APoint.x() + gutter, APoint.y());
}

QRect TvxTextEditor::ClientGutterRect() const
{
    const qint32 gutter = FTextEditorGutter ? FTextEditorGutter->Width() : 0;
    const QRect view = viewport()->rect();
    // QRect::right() is the last pixel inside, hence the + 1: for a width of 500 and a gutter of
    // 40 the gutter starts at 499 + 1 - 40 = 460.
    return GutterOnRight() ? QRect(view.right() + 1 - gutter, 0, gutter, view.height())
                           : QRect(0, 0, gutter, view.height());
}

QRect TvxTextEditor::ClientTextRect() const
{
    const qint32 gutter = FTextEditorGutter ? FTextEditorGutter->Width() : 0;
    const QRect view = viewport()->rect();
    return GutterOnRight() ? QRect(0, 0, std::max(view.width() - gutter, 0), view.height())
                           : QRect(gutter, 0, std::max(view.width() - gutter, 0), view.height());
}

void TvxTextEditor::SetOrigin(qint32 AX, qint32 AY)
{
    const qint32 height = std::max(FontHeight(), 1);
    AY = std::clamp(AY, 0, (VisualLineCount() + 1) * height);
    AX = std::max(AX, 0);
    if (AX != FOrigin.x() || AY != FOrigin.y()) {
        FOrigin = QPoint(AX, AY);
        TvxTextEditorModel::SetFirstVisibleLine(AY / height);
        fSyncingScrollBars = true;
        verticalScrollBar()->setValue(FirstVisibleLine());
        horizontalScrollBar()->setValue(AX);
        fSyncingScrollBars = false;
        SyncLayout();
        viewport()->update();
    }
}

void TvxTextEditor::SetFirstVisibleLine(qint32 AValue)
{
    AValue = std::clamp(AValue, 0, std::max(VisualLineCount() - 1, 0));
    SetOrigin(FOrigin.x(), AValue * std::max(FontHeight(), 1));
}

void TvxTextEditor::ScrollToLine(qint32 ALine)
{
    const qint32 line = std::clamp(ALine, 0, std::max(VisualLineCount() - 1, 0));
    const qint32 first = FirstVisibleLine();
    const qint32 visible = VisibleLinesCount();
    if (line < first)
        SetFirstVisibleLine(line);
    else if (first + visible >= line + 2 || (line < first + visible && visible <= 1 && line == first))
        return;
    else if (visible <= 1)
        SetFirstVisibleLine(std::max(line - 4, 0));
    else
        SetFirstVisibleLine(line - visible + 1);
}

void TvxTextEditor::ScrollToPosition(qint32 ALine, qint32 AColumn)
{
    ScrollToLine(ALine);
    const qint32 x = VisualLocationToPoint(ALine, AColumn).x();
    const qint32 gutter = FTextEditorGutter->Width();
    // The caret is kept two characters away from either side, and a scroll goes 60 pixels further
    // so that typing does not scroll at each character. With a character width of 8, a text
    // rectangle of 500 and origin 0, x = 490 passes the limit of 484, so the origin becomes 50 if
    // the bar's range allows it.
    const qint32 step = 2 * std::max(XWidth(), 1);
    qint32 origin = FOrigin.x();
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        origin = 0;
    else if (x - gutter < origin + step)
        origin = std::max(x - gutter - 60, 0);
    else if (x > origin + FTextRect.width() - step)
        // Never past the bar's end: the row's end stays at the right edge.
        origin = std::max(std::min(x + 60 - FTextRect.width(), horizontalScrollBar()->maximum()), 0);
    if (origin != FOrigin.x())
        SetOrigin(origin, FOrigin.y());
}

void TvxTextEditor::ScrollToCaret()
{
    if (FUpdating > 0 || fDestroying)
        return;
    ScrollToPosition(Caret()->Line(), Caret()->Column());
}

// Decides which bars are needed, then sets their ranges from the text size. fSyncingScrollBars
// stays set throughout: a policy change can resize the viewport and reach resizeEvent, and range
// changes can fire valueChanged, both of which would otherwise come back here or scroll. The flag
// is cleared on an exception too, since later calls would return at once if it stayed set.
void TvxTextEditor::UpdateScrollBars()
{
    if (fSyncingScrollBars || fDestroying)
        return;
    fSyncingScrollBars = true;
    try {
        const qint32 height = std::max(FontHeight(), 1);
        const qint32 widest = WidestLine();
        const qint32 w = std::max(widest + XWidth(), XWidth());
        const qint32 h = VisualLineCount() * height + FTopMargin;
        const QSize client = contentsRect().size();
        const qint32 bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const qint32 a = client.width() - FTextEditorGutter->Width() - FLeftMargin;
        bool showH = true;
        bool showV = true;
        if (!Options()->ScrollBarsAlwaysVisible()) {
            // One bar takes room from the other direction, so the cases are joined. Take a = 460,
            // a bar of 16 and a client height of 300. Text of 400 by 200 needs neither bar; 400 by
            // 800 just the vertical one, as 444 still exceeds 400; 600 by 200 just the horizontal
            // one. Text of 450 by 800 gets both, because the vertical bar leaves 444.
            if (a > w && client.height() > h)
                showH = showV = false;
            else if (a - bar > w && client.height() <= h)
                showH = false;
            else if (a < w && h < client.height() - bar)
                showV = false;
        }
        // Set only when they change: setting a policy lays the scroll
        // area's children out again.
        const Qt::ScrollBarPolicy vertical = showV ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        const Qt::ScrollBarPolicy horizontal = showH ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (verticalScrollBarPolicy() != vertical)
            setVerticalScrollBarPolicy(vertical);
        if (horizontalScrollBarPolicy() != horizontal)
            setHorizontalScrollBarPolicy(horizontal);
        SyncLayout();
        QScrollBar *vbar = verticalScrollBar();
        vbar->setRange(0, std::max(VisualLineCount() - 1, 0));
        vbar->setPageStep(std::max(VisibleLinesCount(), 1));
        vbar->setSingleStep(1);
        vbar->setValue(showV ? FirstVisibleLine() : 0);
        QScrollBar *hbar = horizontalScrollBar();
        const qint32 textWidth = std::max(GetTextAreaWidth(), 1);
        hbar->setRange(0, std::max(w - textWidth, 0));
        hbar->setPageStep(textWidth);
        hbar->setSingleStep(std::max(XWidth(), 1));
        // A hidden bar gives the user no way to scroll back, so the origin returns to 0 on that
        // axis. It is set directly because the bars' handlers are switched off at this point.
        if (!showH && FOrigin.x() != 0) {
            FOrigin.setX(0);
            SyncLayout();
        }
        hbar->setValue(FOrigin.x());
        if (!showV && FirstVisibleLine() != 0) {
            FOrigin.setY(0);
            TvxTextEditorModel::SetFirstVisibleLine(0);
            SyncLayout();
        }
    } catch (...) {
        fSyncingScrollBars = false;
        throw;
    }
    fSyncingScrollBars = false;
    UpdateHoverLine();
}

// Returns the width in pixels of the widest visual line, cached in fWidestLine, where a negative
// value means unknown. Between full scans the value can grow but not shrink, so removing the
// longest line's end keeps the old width until the line count changes or InvalidateWidestLine is
// called.
qint32 TvxTextEditor::WidestLine()
{
    const int count = VisualLineCount();
    if (fWidestLine < 0 || fWidestLineCount != count) {
        // A whole scan after a new layout only; an edit keeps the value and
        // adds what the lines around the caret and on screen measure.
        fWidestLine = 0;
        for (int i = 0; i < count; ++i)
            fWidestLine = std::max(fWidestLine, VisualLineWidth(i));
        fWidestLineCount = count;
        return fWidestLine;
    }
    const int caret = Caret()->Line();
    for (int i = std::max(caret - 2, 0); i < std::min(caret + 3, count); ++i)
        fWidestLine = std::max(fWidestLine, VisualLineWidth(i));
    const int first = FirstVisibleLine();
    for (int i = first; i < std::min(first + VisibleLinesCount() + 2, count); ++i)
        fWidestLine = std::max(fWidestLine, VisualLineWidth(i));
    return fWidestLine;
}

void TvxTextEditor::InvalidateWidestLine()
{
    fWidestLine = -1;
}

// --- hover ------------------------------------------------------------------------

void TvxTextEditor::UpdateHoverLine()
{
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    int line = -1;
    if (underMouse() && viewport()->rect().contains(pos)) {
        line = FTextPainter->GetVisibleLineIndex(pos) + FirstVisibleLine();
        if (line < FirstVisibleLine() || line > FirstVisibleLine() + VisibleLinesCount() + 1)
            line = -1;
    }
    SetHoverLine(line);
}

void TvxTextEditor::SetHoverLine(int AValue)
{
    if (AValue == FHoverVisualLineIndex)
        return;
    FHoverVisualLineIndex = AValue;
    // Starting a running timer restarts it, so a quick move across many lines repaints the gutter
    // once, after the hover line has held still for the delay.
    fGutterInvalidateLineTimer.start();
}

// fPaintedHoverLineIndex remembers which line was last drawn as hovered and may lag behind
// FHoverVisualLineIndex. Both lines are invalidated, the old one to lose its hover look and the
// new one to gain it.
void TvxTextEditor::GutterHoverTimer()
{
    fGutterInvalidateLineTimer.stop();
    if (fPaintedHoverLineIndex != -1)
        FTextEditorGutter->InvalidateLine(fPaintedHoverLineIndex);
    if (FHoverVisualLineIndex != -1)
        FTextEditorGutter->InvalidateLine(FHoverVisualLineIndex);
    fPaintedHoverLineIndex = FHoverVisualLineIndex;
}

void TvxTextEditor::DoGetGutterLanePaintParams(TvxGutterLanePaintParams &AParams)
{
    if (OnGetGutterLanePaintParams)
        OnGetGutterLanePaintParams(this, AParams);
}

void TvxTextEditor::DoGutterLaneMouseDown(TvxGutterLaneMouseProcParams &AParams)
{
    if (OnGutterLaneMouseDown)
        OnGutterLaneMouseDown(this, AParams);
}

// --- model hooks ------------------------------------------------------------------

bool TvxTextEditor::GetColorSpan(qint32 AOffset, TvxColorKind &AKind, TvxTextRange &ASpan) const
{
    if (!FDocumentColorizer)
        return false;
    TvxColorSpan span;
    if (!FDocumentColorizer->FindSpan(AOffset, span))
        return false;
    AKind = span.Color;
    ASpan = TvxTextRange(std::max(span.Start, 1), span.Length);
    return true;
}

QString TvxTextEditor::ClipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

bool TvxTextEditor::ClipboardHasText() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    // mimeData can be null, and a clipboard that offers text may still hold an empty string; both
    // count as having no text, which keeps Paste disabled.
    return data && data->hasText() && !data->text().isEmpty();
}

void TvxTextEditor::CopyTextToClipboard(const QString &AText)
{
    QGuiApplication::clipboard()->setText(AText);
}

void TvxTextEditor::DoCaretPositionChanged()
{
    TvxTextEditorModel::DoCaretPositionChanged();
    Invalidate();
    if (!fDestroying)
        Q_EMIT EditStateChanged();
}

// The folding marks hold pointers to regions, so they are removed before the model goes on with
// the region's destruction. The pointer test covers the time after the destructor has cleared the
// field.
void TvxTextEditor::TextRegionDestroying(TvxTextRegion *ARegion)
{
    if (FTextEditorRegionFolding)
        FTextEditorRegionFolding->RemoveMarksOf(ARegion);
    TvxTextEditorModel::TextRegionDestroying(ARegion);
}

// --- painting and Qt events -------------------------------------------------------

void TvxTextEditor::paintEvent(QPaintEvent *AEvent)
{
    if (FUpdating > 0) {
        FNeedPaint = true;
        return;
    }
    bool adjust = false;
    Guarded(this, [&] {
        UpdateTextRect();
        QPainter painter(viewport());
        // Code reads left to right in every layout: a painter that took the
        // widget's right-to-left direction would mirror a ">" drawn alone into "<".
        painter.setLayoutDirection(Qt::LeftToRight);
        if (GutterOnRight()) {
            // Each part is painted in its own measures, moved to where it stands:
            // the text left by the gutter's width, the gutter to the right edge.
            const int gutter = Gutter()->Width();
            const QRect textPart = ClientTextRect();
            // With a width of 500 and a gutter of 40, the text part is client x 0 to 459 with
            // offset -40, and the gutter part 460 to 499 with offset 460. Translating the repaint
            // area by the opposite offset gives Paint logical x 40 to 499 and 0 to 39. The clip
            // keeps either part from drawing over the other.
            const std::pair<QRect, QPoint> parts[] = {{textPart, QPoint(-gutter, 0)},
                                                      {ClientGutterRect(), QPoint(textPart.width(), 0)}};
            for (const auto &[part, offset] : parts) {
                const QRect repaint = part & AEvent->rect();
                if (repaint.isEmpty())
                    continue;
                painter.save();
                painter.setClipRect(repaint);
                painter.translate(offset);
                FTextPainter->Paint(painter, repaint.translated(-offset));
                painter.restore();
            }
        } else {
            FTextPainter->Paint(painter, AEvent->rect());
        }
        PaintCaret(painter);
        adjust = FTextPainter->NeedToAdjustScrollbars();
        // A whole paint shows every row as it is now: the keys to compare
        // the next changes with.
        const QRegion &region = AEvent->region();
        // A partial paint says nothing about the other rows, so the saved keys are replaced only
        // when a single rectangle covers the whole viewport.
        if (region.rectCount() == 1 && region.boundingRect().contains(viewport()->rect())) {
            RowKeys(fRowKeys);
            fViewKey = ViewKey();
            fCheckedCaretRect = CaretRect().adjusted(-2, 0, 2, 0);
            fRowKeysValid = true;
        }
    });
    // Fitting the bars can resize the viewport, which must not happen while it is being painted,
    // so the call is queued until the paint event has ended.
    if (adjust)
        QMetaObject::invokeMethod(
            this, [this] { Guarded(this, [this] { UpdateScrollBars(); }); }, Qt::QueuedConnection);
}

void TvxTextEditor::resizeEvent(QResizeEvent *AEvent)
{
    QAbstractScrollArea::resizeEvent(AEvent);
    Guarded(this, [this] {
        SyncLayout();
        // Each resize restarts the timer, so dragging a window edge does not wrap a long text
        // again at every step: resizes at 0, 50 and 100 ms lead to one new layout at about 220 ms.
        if (WordWrap())
            fWrapTimer.start();
        // A resize caused by UpdateScrollBars itself arrives with the flag set; the call already
        // running finishes the work.
        if (!fSyncingScrollBars)
            UpdateScrollBars();
        viewport()->update();
    });
}

void TvxTextEditor::WrapTimerFired()
{
    ApplyWrapWidth();
}

void TvxTextEditor::ApplyWrapWidth()
{
    if (!WordWrap())
        return;
    const qint32 width = std::max(GetTextAreaWidth(), XWidth());
    // A change of height alone leaves the width as it was and needs no new layout. The width is at
    // least one character, so a window narrower than the gutter still gives a usable wrap width.
    if (width == GetWrapWidth())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        SetWrapWidth(width);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    InvalidateWidestLine();
    UpdateScrollBars();
    viewport()->update();
}

// For callers that need the wrapped layout at the current width now instead of after the delay.
// Stopping the timer avoids a second run; without a pending timer the width is still checked, and
// nothing happens when it already matches.
void TvxTextEditor::FlushPendingWrap()
{
    if (fWrapTimer.isActive()) {
        fWrapTimer.stop();
        ApplyWrapWidth();
    } else if (WordWrap()) {
        ApplyWrapWidth();
    }
}

void TvxTextEditor::scrollContentsBy(int ADx, int ADy)
{
    Q_UNUSED(ADx);
    Q_UNUSED(ADy);
    // The bars' change handlers move the origin; the viewport repaints whole.
}

void TvxTextEditor::changeEvent(QEvent *AEvent)
{
    QAbstractScrollArea::changeEvent(AEvent);
    // These changes need not alter the text or caret, so no row check would follow from them, and
    // the whole viewport is repainted directly.
    if (AEvent->type() == QEvent::PaletteChange || AEvent->type() == QEvent::StyleChange
        || AEvent->type() == QEvent::LayoutDirectionChange)
        viewport()->update();
}

void TvxTextEditor::focusInEvent(QFocusEvent *AEvent)
{
    QAbstractScrollArea::focusInEvent(AEvent);
    Guarded(this, [this] { CreateCaret(); });
    viewport()->update();
}

void TvxTextEditor::focusOutEvent(QFocusEvent *AEvent)
{
    Guarded(this, [this] { DestroyCaret(); });
    QAbstractScrollArea::focusOutEvent(AEvent);
    viewport()->update();
}

bool TvxTextEditor::focusNextPrevChild(bool ANext)
{
    // Tab and Backtab belong to the editor: they never move the focus away.
    Q_UNUSED(ANext);
    return false;
}

bool TvxTextEditor::event(QEvent *AEvent)
{
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the
    // key arrive as an ordinary key press, so Tab and Backtab reach the editor even if a window
    // action uses them.
    if (AEvent->type() == QEvent::ShortcutOverride) {
        // Keys the editor handles itself are not taken as window shortcuts.
        auto *key = static_cast<QKeyEvent *>(AEvent);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            AEvent->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(AEvent);
}

bool TvxTextEditor::viewportEvent(QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        // Entering or leaving changes the hover line without a mouse move inside the viewport, so
        // it is worked out here. The event then goes on to the base class, which still has to
        // handle it.
        Guarded(this, [this] { UpdateHoverLine(); });
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(AEvent);
}

// Returns a new view bound to this editor; no pointer to it is kept here.
IvxFindAndReplaceView *TvxTextEditor::CreateFindAndReplaceView()
{
    return new TvxFindAndReplaceView(this);
}
