#pragma once
// The text editor without painting: everything the editor control does to
// the text, the caret, the selection and the layout, computed headless. The
// widget derives from it, draws what it holds and forwards its input to it.
//
// It owns the document, the visual lines, the caret, the text areas and the
// option object, and reports to nobody but its events; the widget overrides
// the few hooks that need a window (scrolling into view, repainting, the
// clipboard, the find dialog, the colour spans of a colorizer).
//
// Selection: two document offsets, Start and End; End is the caret side.
// Caret: a visual location (visual line, column), see TvxInnerCaret.
//
// Folding: a folded region parks its visual lines in the region and leaves
// a placeholder word. An edit unfolds, for the time of the edit, only the
// folded regions whose lines it touches and folds them again after it; the
// others stay parked and only follow the shift of the text.

#include "editor/vxTextAreas.h"
#include "editor/vxTextDocument.h"
#include "editor/vxTextEditorOptions.h"
#include "editor/vxVisualLines.h"

#include <QPoint>
#include <QString>

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <vector>

class TvxTextEditorModel;
class TvxFindAndReplace;
class IvxFindAndReplaceView;

// Progress of a long search, 0 .. 100.
using TvxProgressNotification = std::function<void(int AProgressNumber)>;

// The editor's insertion point, held as a visual location.
class TvxInnerCaret
{
public:
    // Asserts the editor.
    explicit TvxInnerCaret(TvxTextEditorModel *AEditor);
    virtual ~TvxInnerCaret() = default;
    TvxInnerCaret(const TvxInnerCaret &) = delete;
    TvxInnerCaret &operator=(const TvxInnerCaret &) = delete;

    qint32 Line() const { return FLine; }
    void SetLine(qint32 AValue) { SetVisualPosition(TvxTextLocation(AValue, FColumn)); }
    qint32 Column() const { return FColumn; }
    void SetColumn(qint32 AValue) { SetVisualPosition(TvxTextLocation(FLine, AValue)); }
    TvxTextLocation VisualPosition() const { return TvxTextLocation(FLine, FColumn); }
    // Asserts line >= 0 and column >= 1; clamps into the visual lines; fires
    // OnPositionChanged when the clamped position differs.
    void SetVisualPosition(const TvxTextLocation &AValue);
    qint32 Offset() const;
    void SetOffset(qint32 AValue);
    TvxTextLocation TextPosition() const;
    void SetTextPosition(const TvxTextLocation &AValue);
    // Writes the clamped form of the position back (after text changes).
    void ValidateCaretPosition();

    std::function<void(TvxInnerCaret *ASender)> OnPositionChanged;

protected:
    // The widget places the system caret here.
    virtual void UpdateCaretPosition() {}
    TvxTextEditorModel *Editor() const { return FTextEditor; }

private:
    friend class TvxTextEditorModel;
    TvxTextLocation Clamped(const TvxTextLocation &AValue) const;
    void Store(const TvxTextLocation &AValue);

    TvxTextEditorModel *FTextEditor;
    qint32 FLine = 0;
    qint32 FColumn = 1;
};

// Where the text stands in the widget, for the point conversions.
struct TvxTextLayout
{
    qint32 GutterWidth = 0;
    qint32 LeftMargin = 0;
    qint32 TopMargin = 0;
    qint32 TextTop = 0;
    QPoint Origin;  // scroll position in pixels
};

using TvxDocumentFactory = std::function<std::unique_ptr<TvxTextDocument>(IvxTextDocumentEditor *AEditor)>;

class TvxTextEditorModel : public IvxTextDocumentEditor
{
public:
    // ADocumentFactory makes the document (a plain TvxTextDocument when empty).
    explicit TvxTextEditorModel(const TvxDocumentFactory &ADocumentFactory = {});
    ~TvxTextEditorModel() override;
    TvxTextEditorModel(const TvxTextEditorModel &) = delete;
    TvxTextEditorModel &operator=(const TvxTextEditorModel &) = delete;

    TvxTextDocument *Document() const { return FDocument.get(); }
    TvxInnerCaret *Caret() const { return FCaret.get(); }
    TvxTextEditorProperties *Options() const { return FOptions.get(); }
    QString Text() const { return FDocument->Text(); }
    void SetText(const QString &AValue) { FDocument->SetText(AValue); }

    // Update depth: while updating, OnDocumentChanged waits for the last EndUpdate.
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();
    bool IsUpdating() const { return FUpdating > 0; }

    // --- layout ------------------------------------------------------------------
    // Without word wrap and with no region folded, the visual line of a
    // whole text line is not made until something asks for it: its entry
    // here is nil (the list keeps no entry for it, see TvxOwnedList), its
    // width is kept by the text line, and visual line N is then text line N.
    // VisualLine makes it; folding a region first makes them all.
    const TvxVisualLines &VisualLines() const { return FVisualLines; }
    int VisualLineCount() const { return FVisualLines.Count(); }
    TvxVisualLine *VisualLine(int AIndex) const
    {
        TvxVisualLine *line = FVisualLines.Items(AIndex);
        return line ? line : MakeVisualLine(AIndex);
    }
    // The width of visual line AIndex, without making a line not made yet.
    qint32 VisualLineWidth(int AIndex) const;
    // Nil restores the fixed 4-pixel metrics of a model without a window.
    void SetMetrics(const IvxTextMetrics *AMetrics);
    const IvxTextMetrics *Metrics() const { return fMetrics; }
    TvxWordMeasure WordMeasure() const;
    // The width lines wrap at (the widget sets its text width; 400 by default).
    qint32 GetWrapWidth() const { return fWrapWidth; }
    // A different width lays every line out again when word wrap is on.
    void SetWrapWidth(qint32 AValue);
    // The word-wrap state last applied; SetWordWrap applies a new one.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool AValue);
    // Builds the visual lines of the text lines that have none.
    void UpdateVisualLines();
    // Drops every visual line and lays the whole text out again.
    void RecalculateLayout();

    int GetVisualLineIndexFromOffset(qint32 AOffset) const;
    TvxTextLocation OffsetToVisualLocation(qint32 AOffset) const;
    qint32 CalcOffsetFromVisualLocation(const TvxTextLocation &ALocation) const;
    qint32 VisualLocationToOffset(const TvxTextLocation &ALocation) const;
    TvxVisualWord *GetVisualWordFromOffset(qint32 AOffset) const;
    // Code units of the character (grapheme cluster) that ends just before
    // AOffset, or starts at it, within its visual line: 1 beside a folded
    // region, a terminator or a line start, so that a step never splits a
    // surrogate pair or takes a combining mark from its letter.
    qint32 CharLengthBefore(qint32 AOffset) const;
    // The line end Return inserts: that of the caret's text line, else the
    // first one in the text, else CR LF (an empty or one-line document).
    QString LineBreak() const;
    // Opens every folded region that holds a character of AStart .. AEnd - 1
    // (a found match is shown, never left hidden in a fold).
    void UnfoldRegionsHolding(qint32 AStart, qint32 AEnd);
    qint32 CharLengthAt(qint32 AOffset) const;
    // The first visual line of a text line (bisection), or -1.
    int FirstVisualLineOfTextLine(int ATextLine) const;

    // Points are client coordinates before scrolling (see TvxTextLayout).
    const TvxTextLayout &Layout() const { return fLayout; }
    void SetLayout(const TvxTextLayout &AValue) { fLayout = AValue; }
    QPoint VisualLocationToPoint(qint32 ALine, qint32 AColumn) const;
    QPoint OffsetToPoint(qint32 AOffset) const;
    TvxTextLocation GetCharLocationFromPoint(const QPoint &APoint) const;
    TvxVisualWord *GetVisualWordFromPoint(const QPoint &APoint) const;

    // The rows the widget shows (for paging); the model keeps the caret in view.
    qint32 FirstVisibleLine() const { return fFirstVisibleLine; }
    // The widget scrolls its view with it.
    virtual void SetFirstVisibleLine(qint32 AValue);
    qint32 VisibleLinesCount() const { return fVisibleLinesCount; }
    void SetVisibleLinesCount(qint32 AValue) { fVisibleLinesCount = std::max(AValue, 1); }

    // --- selection ---------------------------------------------------------------
    qint32 SelectionStart() override { return FSelectionStart; }
    qint32 SelectionEnd() override { return FSelectionEnd; }
    void SetSelectionStart(qint32 AValue);
    // Moves the caret too (the end is the caret side).
    void SetSelectionEnd(qint32 AValue);
    void SetSelection(qint32 AStart, qint32 AEnd);
    qint32 SelectionLow() const { return std::min(FSelectionStart, FSelectionEnd); }
    qint32 SelectionHigh() const { return std::max(FSelectionStart, FSelectionEnd); }
    qint32 SelectionLength() const { return SelectionHigh() - SelectionLow(); }
    bool HasSelection() const { return FSelectionStart != FSelectionEnd; }
    QString SelectedText() const;
    // Replaces the selection; the caret stands after the new text.
    void SetSelectedText(const QString &AValue);
    void ClearSelection();
    void SelectAll();

    // --- editing -----------------------------------------------------------------
    void InsertChar(QChar AChar);
    void InsertString(const QString &AString);
    void Delete();
    void Backspace();
    void MakeUpper();
    void MakeLower();
    QString GetIndentString() const;
    void IndentLine(int ALineIndex);
    void UnindentLine(int ALineIndex);
    void CommentLine(int ALineIndex);
    void UncommentLine(int ALineIndex);
    void IndentSelectedLines();
    void UnindentSelectedLines();
    void CommentSelectedLines();
    void UncommentSelectedLines();
    bool CanPaste() const;
    void ClipboardCopy();
    void ClipboardCut();
    void ClipboardPaste();

    // Start = offset of "(", Length = offset of ")" - Start; (1, 0) for none.
    const TvxTextRange &MatchingParentheses() const { return FMatchingParentheses; }
    // True when the pair changed.
    bool UpdateMatchingParentheses();
    qint32 FindOpeningParenthesis(qint32 AOffset) const;
    qint32 FindClosingParenthesis(qint32 AOffset) const;

    TvxTextAreaList *TextAreaList() override { return &FTextAreaList; }
    // Makes the search range follow the selection (when it is Removable) or
    // drops it with an empty selection.
    void UpdateSelectionArea();
    // Swaps the selection ends when the end lies before the start.
    void NormalizeSelection();

    // --- search and replace ------------------------------------------------------
    // Offsets are 1-based. Case-insensitive comparison folds letter case;
    // a whole-word match is a run of word characters with none on either side.
    // The scans hand the application its pending events every
    // SearchYieldInterval milliseconds (0: at every check).

    // The offset in AText of the first match from AOffset, or -1.
    qint32 Find(const QString &AText, qint32 AOffset, const QString &ASearchString, bool AMatchCase,
                bool AMatchWholeWord, bool ASearchBackward, const TvxProgressNotification &AProgress = {});
    // Marks every match (overlapping ones too) with a found fragment; returns their number.
    int FindAll(const QString &ASearchString, bool AMatchCase, bool AMatchWholeWord,
                const TvxProgressNotification &AProgress = {});
    // Selects the next match; its offset or -1.
    qint32 FindNext(bool ATakeWordUnderCursor, const QString &ASearchString, bool ALookInSelectionOnly,
                    bool AMatchCase, bool AMatchWholeWord, bool ASearchBackward,
                    const TvxProgressNotification &AProgress = {});
    // Replaces the selected match and selects the next one.
    qint32 ReplaceNext(bool ALookInSelectionOnly, const QString &AReplaceString, const QString &ASearchString,
                       bool AMatchCase, bool AMatchWholeWord, bool ASearchBackward);
    // Replaces every match as one edit and one undo step.
    void ReplaceAll(bool ALookInSelectionOnly, const QString &AReplaceString, const QString &ASearchString,
                    bool AMatchCase, bool AMatchWholeWord, const TvxProgressNotification &AProgress = {});
    // The search range (the first look-in-selection-only area), or nil.
    TvxLookInSelectionOnlyTextArea *SearchRange() const;
    int SearchYieldInterval() const { return fSearchYieldInterval; }
    void SetSearchYieldInterval(int AValue) { fSearchYieldInterval = std::max(AValue, 0); }
    // The find and replace controller, made on first use.
    TvxFindAndReplace *FindAndReplace();
    bool ShowFindAndReplaceDialog() { return ShowFindDialog(true); }

    // --- folding -----------------------------------------------------------------
    // Moves the region's visual lines out (AFold) or back; used by SetIsFolded.
    void MoveLine(TvxTextRegion *ARegion, bool AFold);

    // --- hooks the widget fills in ---------------------------------------------
    // The text on the clipboard and setting it (the model keeps its own).
    virtual QString ClipboardText() const { return fClipboard; }
    virtual bool ClipboardHasText() const { return !fClipboard.isEmpty(); }
    virtual void CopyTextToClipboard(const QString &AText);
    // The global colour span at an offset; false when there is none (no colorizer).
    virtual bool GetColorSpan(qint32 AOffset, TvxColorKind &AKind, TvxTextRange &ASpan) const;
    // The find dialogs; false when the editor has none.
    virtual bool ShowFindDialog(bool AReplace);
    // The find controller: F3 is handled only once it exists.
    virtual bool FindControllerExists() const { return FFindAndReplace != nullptr; }
    // The text the controller searches for (Search again needs one).
    virtual QString FindSearchString() const;
    virtual void F3KeyPressed(bool AUp);
    // The controller's Find Next (the controller is made when there is none).
    virtual bool SearchAgain();
    // The find dialog of the controller; nil for an editor without one.
    virtual IvxFindAndReplaceView *CreateFindAndReplaceView() { return nullptr; }
    // Lets the application handle its pending events during a long search
    // (the default processes them when an application object exists).
    virtual void ProcessPendingMessages();
    // Repaints the control.
    virtual void Invalidate() {}
    // Scrolls so that the caret is visible (the model moves FirstVisibleLine).
    virtual void ScrollToCaret();

    // Events.
    std::function<void(TvxTextEditorModel *ASender)> OnDocumentChanged;
    std::function<void(TvxTextEditorModel *ASender)> OnCaretPositionChanged;

    // --- what the document reports -----------------------------------------------
    IvxTextColorizer *DocumentColorizer() override { return nullptr; }
    void TextLinesInvalidating(qint32 AFirstLine, qint32 ACount) override;
    void TextLinesBuilt(qint32 ACount) override;
    void TextLinesDeleting(qint32 AFirstLine, qint32 ACount) override;
    void TextLinesInserted(qint32 AFirstLine, qint32 ACount) override;
    void TextLinesShifted(qint32 AFirstLine, qint32 AOffsetDelta, qint32 ALineDelta) override;
    void SetRegionLinesVisible(bool AVisible) override;
    void UnfoldRegion(TvxTextRegion *ARegion) override;
    void SetRegionFolded(TvxTextRegion *ARegion, bool AFolded) override;
    void TextRegionDestroying(TvxTextRegion *ARegion) override;
    std::vector<qint32> WrapOffsets() const override;
    TvxTextLocation CaretVisualPosition() override { return FCaret->VisualPosition(); }
    void RestoreCaretAndSelection(const TvxTextLocation &APos, qint32 ASelectionStart,
                                  qint32 ASelectionEnd) override;
    void PlaceCaretAfterRedo(qint32 AOffset) override;

protected:
    // The caret reports a move.
    virtual void DoCaretPositionChanged();
    void DocumentChanging(qint32 AOffset, qint32 ALength);
    void DocumentChanged(qint32 AOffset, qint32 ALength, const QString &AOldText, const QString &ANewText);
    void DocumentTextChanged();

private:
    // Runs a command as one undo group inside one update.
    template <typename F>
    void Command(F AAction);
    void ForEachSelectedLine(void (TvxTextEditorModel::*AOperation)(int));
    // The visual lines of text lines AFirst .. ALast, with the folded regions
    // among them unfolded for the time of an edit.
    void UnfoldLinesForEdit(int AFirst, int ALast);
    void FoldAll(bool AFold);
    void DropParkedLines();
    int VisualLinesBefore(int ATextLine) const;
    // The width of the visual line of the whole of ATextLine, from its
    // words (freed again unless it had them before).
    qint32 MeasureByWords(TvxTextLine *ATextLine, const TvxWordMeasure &AMeasure) const;
    // Makes the visual line of a nil entry (text line AIndex).
    TvxVisualLine *MakeVisualLine(int AIndex) const;
    // Makes every visual line not made yet.
    void MakeAllVisualLines();
    // Offset and text line of visual line AIndex, without making it.
    qint32 VisualLineOffset(int AIndex) const;
    int VisualLineTextLine(int AIndex) const;
    qint32 WrapWidthInEffect() const { return FWordWrap ? fWrapWidth : 0; }

    std::unique_ptr<TvxTextEditorProperties> FOptions;
    TvxTextAreaList FTextAreaList;
    // Entries are made on demand (see VisualLine).
    mutable TvxVisualLines FVisualLines;
    std::unique_ptr<TvxTextDocument> FDocument;
    std::unique_ptr<TvxInnerCaret> FCaret;
    TvxFixedTextMetrics fDefaultMetrics;
    const IvxTextMetrics *fMetrics;
    TvxTextLayout fLayout;
    qint32 fWrapWidth = 400;
    bool FWordWrap = false;
    int FUpdating = 0;
    bool FDocumentUpdatedFlag = false;
    qint32 FSelectionStart = 1;
    qint32 FSelectionEnd = 1;
    qint32 FOldSelectionStart = 1;
    qint32 FOldSelectionEnd = 1;
    TvxTextRange FMatchingParentheses;
    qint32 fFirstVisibleLine = 0;
    qint32 fVisibleLinesCount = 20;
    QString fClipboard;
    // Folded regions unfolded for the edit in progress, folded again after it.
    std::vector<TvxTextRegion *> fRefold;
    // Folded regions with parked lines, for the shift of their line indexes.
    std::vector<TvxTextRegion *> fParked;
    int fInsertAt = 0;
    bool fFoldingAll = false;
    bool fDestroying = false;
    bool fSettingSelection = false;

    // Search: the scan over [ALow, AHigh] of AText, see Find.
    qint32 SearchText(const QString &AText, qint32 ALow, qint32 AHigh, qint32 AFrom, const QString &ASearchString,
                      bool AMatchCase, bool AMatchWholeWord, bool ASearchBackward,
                      const TvxProgressNotification &AProgress);
    // Sets the selection with the search range kept where it is.
    void SetSelectionKeepingRange(qint32 AStart, qint32 AEnd);
    bool FindDialogVisible() const;
    std::unique_ptr<TvxFindAndReplace> FFindAndReplace;
    QElapsedTimer fYieldClock;
    int fSearchYieldInterval = 50;
    int fReportedProgress = 0;
};
