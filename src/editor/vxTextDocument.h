#pragma once
// The text document: the model behind every editor control.
//
// One string holds the whole text; the line list tiles it (each line keeps
// its terminator: CR LF, a lone CR or a lone LF; the text after the last
// terminator, possibly empty, is the last line). Every edit, typed, pasted,
// undone or redone, goes through Replace, which records it for undo and keeps
// the lines, the text regions and the editor's view in step. SetText replaces
// the whole text without undo.
//
// The document reports to its editor through IvxTextDocumentEditor. Without
// an editor (the null-editor mode) it records no caret or area records and
// keeps no view; that is how hosts without a control and the tests use it.
//
// Large texts: a Replace costs the length of the lines it touches plus one
// offset shift over the later lines; locating an offset is a bisection;
// SetText builds the lines in one pass and tells the editor once that all
// lines went.

#include "editor/vxTextHelpers.h"
#include "editor/vxTextTypes.h"
#include "editor/vxUndoManager.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <vector>

class QThread;
class TvxTextDocument;
class TvxTextLine;
class TvxTextRegion;
class TvxTextAreaList;
class TvxKeywordsList;
class TvxTemplatesList;
class TvxVisualLine;

// --- the text as workers read it -------------------------------------------------

// A document's text for a worker: the worker takes its own copy when it
// starts, under a lock the document's edits also take. The live text is
// never shared with a worker, so an edit on the main thread changes it in
// place instead of first copying the whole text (tens of milliseconds, and
// far more on a loaded machine, for a 10 MB script). The copy is taken in
// slices, the lock held for one slice at a time, into memory made ready
// before: an edit waits for one slice at most and not for a whole copy (a
// worker preempted while holding the lock for a whole copy kept a keystroke
// waiting for a third of a second on a loaded machine). An edit announces
// itself before it takes the lock; the copy then steps aside at the next
// slice and starts again once the edit is done.
class TvxTextSource
{
public:
    // A copy of the text as it is now (empty once the document has gone);
    // safe on any thread.
    QString Copy() const;
    // The same, shared by the workers that copy before the next edit: the
    // colour and the region parse that follow a change hold one copy
    // between them, not two. Nil once the document has gone.
    std::shared_ptr<const QString> SharedCopy() const;
    // The length when the source was handed out.
    qint32 Length() const { return fLength; }
    // A worker that reads the text a part at a time (no whole copy) pins
    // the text first: AChanges and ALength get its change count and its
    // length now. False once the document has gone.
    bool Pin(quint64 &AChanges, qint32 &ALength) const;
    // Copies ALength characters from the 0-based AFrom into ATo, slice by
    // slice as Copy does, while the text is still the one pinned with
    // AChanges; false (ATo left empty) once it changed, an edit is waiting
    // or the document has gone.
    bool CopyRange(quint64 AChanges, qint32 AFrom, qint32 ALength, QString &ATo) const;

    // Held by the document while it changes the text.
    class TEditScope
    {
    public:
        explicit TEditScope(TvxTextSource &ASource);
        ~TEditScope();
        TEditScope(const TEditScope &) = delete;
        TEditScope &operator=(const TEditScope &) = delete;

    private:
        TvxTextSource &fSource;
    };

private:
    friend class TvxTextDocument;
    // The characters copied under one hold of the lock.
    static constexpr qint32 cSlice = 32 * 1024;
    // Copies slice by slice; AChanges gets the change count the copy is of.
    QString Copy(quint64 *AChanges) const;
    // Copies without letting go of the lock.
    QString CopyAtOnce(quint64 *AChanges) const;
    mutable std::mutex fLock;
    const QString *fText = nullptr;
    qint32 fLength = 0;
    // Counts the changes of the text, under the lock.
    quint64 fChanges = 0;
    // Edits waiting for the lock or holding it.
    std::atomic<int> fEditing{0};
    // The copy the workers share while the text stays as it is; every
    // change lets go of it (under the lock).
    mutable std::weak_ptr<const QString> fShared;
};

// --- words and lines ------------------------------------------------------------

class TvxTextWord
{
public:
    TvxTextWord(TvxTextLine *ALine, TvxTextWordType ATextType, qint32 AStart, qint32 ALength,
                TvxColorKind AColor = ckNormalText);

    TvxTextLine *Line() const { return FLine; }
    TvxTextWordType TextType() const { return FType; }
    // 1-based column of the first character within the line.
    qint32 Start() const { return FStart; }
    qint32 WordLength() const { return FLength; }
    qint32 Length() const { return FLength; }
    TvxColorKind SyntaxColor() const { return FSyntaxColor; }
    void SetSyntaxColor(TvxColorKind AValue) { FSyntaxColor = AValue; }
    qint32 Width() const { return FWidth; }
    void SetWidth(qint32 AValue) { FWidth = AValue; }
    QString Text() const;
    QString ToString() const { return Text(); }

private:
    // Packed into 24 bytes: word wrap gives every line its words.
    TvxTextLine *FLine;
    qint32 FStart;
    qint32 FLength;
    qint32 FWidth = 0;
    TvxTextWordType FType;
    TvxColorKind FSyntaxColor;
};

class TvxTextLine
{
public:
    // Asserts the document.
    TvxTextLine(TvxTextDocument *ADocument, qint32 AOffset, qint32 AFullLength);
    ~TvxTextLine();
    TvxTextLine(const TvxTextLine &) = delete;
    TvxTextLine &operator=(const TvxTextLine &) = delete;
    // Lines come from a slot pool (see TvxSlotPool): a large text has
    // hundreds of thousands of them.
    static void *operator new(size_t ASize);
    static void operator delete(void *APointer, size_t ASize);

    TvxTextDocument *Document() const
    {
        return (fOwner & cWordsBit) ? ParsedWords()->Document : reinterpret_cast<TvxTextDocument *>(fOwner & cAddressMask);
    }
    // The words, parsed on first demand. They are kept by value (a large
    // text has millions): a word's address holds until the words are
    // cleared or parsed again, as a visual word's reference needs.
    const TvxCompactList<TvxTextWord> &Words();
    // Word AIndex of the parsed words (no bounds check beyond the vector's).
    TvxTextWord *WordAt(size_t AIndex) { return &ParsedWords()->Words[AIndex]; }
    qint32 Offset() const { return FOffset; }
    void SetOffset(qint32 AValue) { FOffset = AValue; }
    qint32 FullLength() const { return qint32(FFullLength); }
    void SetFullLength(qint32 AValue) { FFullLength = quint32(AValue) & 0x7FFFFFFF; }
    // Characters without the terminator.
    qint32 Length() const { return FullLength() - TerminatorLength(); }
    // "\r\n", "\n", "\r" or empty.
    const QString &Terminator() const;
    // Only the three terminators are kept; any other text sets none.
    void SetTerminator(QStringView AValue);
    qint32 TerminatorLength() const
    {
        const TTerminatorKind kind = TerminatorKind();
        return kind == tkCrLf ? 2 : kind == tkNone ? 0 : 1;
    }
    // The full text, terminator included.
    QString Text() const;
    // The width the view measured for the whole line while it has no visual
    // line of its own; -1 when none is kept (a width of cNoWidth pixels or
    // more is not kept: the view measures such a line again when asked).
    qint32 Width() const
    {
        const qint32 width = qint32(fOwner >> cWidthShift);
        return width == cNoWidth ? -1 : width;
    }
    void SetWidth(qint32 AValue)
    {
        const quintptr width = quintptr(AValue >= 0 && AValue < cNoWidth ? AValue : cNoWidth);
        fOwner = (fOwner & ~(quintptr(cNoWidth) << cWidthShift)) | (width << cWidthShift);
    }
    static constexpr qint32 cNoWidth = 0xFFFF;
    bool IsParsed() const { return fIsParsed; }

    // Appends a word (what a colorizer's ParseLine does) and returns it.
    TvxTextWord *AddWord(TvxTextWordType ATextType, qint32 AStart, qint32 ALength, TvxColorKind AColor = ckNormalText);
    // Drops the words so that they are parsed again on the next demand.
    void ClearWords();
    void ReserveWords(size_t ACount) { MakeWords().reserve(ACount); }
    // Index of the word whose columns hold AColumn, 0 when none (does not parse).
    int GetWordIndexByColumn(qint32 AColumn) const;
    // The word holding AColumn, or nil (parses).
    TvxTextWord *GetWordByColumn(qint32 AColumn);
    // Asserts "This word is owned by other line." for a word of another line.
    QString GetWordText(const TvxTextWord *AWord) const;
    // Asserts "Invalid word index." for an index outside the list.
    QString GetWordText(int AWordIndex) const;

private:
    void EnsureParsed();
    // The words of a line that has them, with the document.
    struct TWords
    {
        TvxTextDocument *Document;
        TvxCompactList<TvxTextWord> Words;
    };
    TWords *ParsedWords() const
    {
        return (fOwner & cWordsBit) ? reinterpret_cast<TWords *>(fOwner & cAddressMask) : nullptr;
    }
    // The words' list, made (empty) when the line has none yet.
    TvxCompactList<TvxTextWord> &MakeWords();
    enum TTerminatorKind : quint8 { tkNone, tkCrLf, tkLf, tkCr };
    TTerminatorKind TerminatorKind() const { return TTerminatorKind((fOwner >> cTerminatorShift) & 3); }
    // Points fOwner at the document or the words (AWords), keeping the rest.
    void SetOwner(const void *AAddress, bool AWords);

    // A large text has millions of lines, most of them never shown: a line
    // packs into 16 bytes. fOwner holds the address of the document until
    // the line has words, then that of its TWords (which holds the
    // document), with the flag that tells them apart in bit 0, the
    // terminator's kind in bits 1 and 2 (both blocks are aligned to 8), and
    // the width in the 16 bits above the 48 of a user-space address.
    static constexpr quintptr cWordsBit = 1;
    static constexpr int cTerminatorShift = 1;
    static constexpr int cWidthShift = 48;
    static constexpr quintptr cAddressMask = ((quintptr(1) << cWidthShift) - 1) & ~quintptr(7);
    quintptr fOwner;
    qint32 FOffset;
    quint32 FFullLength : 31;
    quint32 fIsParsed : 1 = 0;
};

// Splits a line into words of text, runs of spaces, runs of tabs and its
// terminator, all in the normal colour (the parse of a document without a
// colorizer, and the base that colorizers colour).
void vxParsePlainLine(TvxTextLine *ALine);

// --- regions --------------------------------------------------------------------

// A foldable range of the document: RegionBegin .. RegionEnd (closed). While
// folded it keeps the visual lines it hides (the editor parks them there).
class TvxTextRegion
{
public:
    TvxTextRegion(TvxTextDocument *ADocument, IvxTextDocumentEditor *ATextEditor, qint32 ARegionBegin,
                  qint32 ALength, int ARegionType);
    ~TvxTextRegion();
    TvxTextRegion(const TvxTextRegion &) = delete;
    TvxTextRegion &operator=(const TvxTextRegion &) = delete;

    qintptr Tag() const { return FTag; }
    void SetTag(qintptr AValue) { FTag = AValue; }
    int RegionType() const { return FRegionType; }
    IvxTextDocumentEditor *TextEditor() const { return FTextEditor; }
    bool IsFolded() const { return FIsFolded; }
    // Folds or unfolds: the editor moves the region's visual lines (and keeps
    // or collapses the selection); then the document reports the change.
    void SetIsFolded(bool AValue);
    qint32 RegionBegin() const { return FRegionBegin; }
    void SetRegionBegin(qint32 AValue) { FRegionBegin = AValue; }
    qint32 Length() const { return FLength; }
    void SetLength(qint32 AValue) { FLength = AValue; }
    qint32 RegionEnd() const { return FRegionBegin + FLength - 1; }
    // Asserts AValue >= RegionBegin.
    void SetRegionEnd(qint32 AValue);
    bool Subregion() const { return fSubregion; }
    void SetSubregion(bool AValue) { fSubregion = AValue; }
    // The document text the region covers.
    QString Text() const;
    // The visual lines hidden while folded (owned).
    TvxOwnedList<TvxVisualLine> &VisualLines() { return FVisualLines; }
    int LinesCount() const { return FVisualLines.Count(); }
    // Child regions (owned).
    int Count() const { return int(FTextRegionsList.size()); }
    // Asserts the index.
    TvxTextRegion *Items(int AIndex) const;
    TvxTextRegion *AddChild(std::unique_ptr<TvxTextRegion> ARegion);

private:
    qintptr FTag = 0;
    std::vector<std::unique_ptr<TvxTextRegion>> FTextRegionsList;
    int FRegionType;
    TvxTextDocument *FDocument;
    IvxTextDocumentEditor *FTextEditor;
    bool FIsFolded = false;
    qint32 FRegionBegin;
    qint32 FLength;
    TvxOwnedList<TvxVisualLine> FVisualLines;
    bool fSubregion = false;
};

// --- what the document asks of others -------------------------------------------

// The colouring side a document drives (the colorizer of the editor).
class IvxTextColorizer
{
public:
    virtual ~IvxTextColorizer() = default;
    // Fills the line's words (AddWord), in order, terminator last.
    virtual void ParseLine(TvxTextDocument *ADocument, TvxTextLine *ALine) = 0;
    // Drops the global spans that share a character with the ALength
    // characters removed at AOffset.
    virtual void InvalidateGlobalColorSpansFrom(qint32 AOffset, qint32 ALength) = 0;
    // Drops every global span that does not end before AOffset.
    virtual void InvalidateGlobalColorSpansFrom(qint32 AOffset) = 0;
    // After an edit at AOffset: spans reaching AOffset grow by ADelta, later
    // spans move by it.
    virtual void ShiftGlobalColorSpans(qint32 AOffset, qint32 ADelta) = 0;
    // Schedules a new span parse (cancelling a running one).
    virtual void RestartParse() = 0;
    // The global span holding AOffset (its end included); false when none.
    virtual bool GetSpan(qint32 AOffset, TvxColorSpan &ASpan)
    {
        Q_UNUSED(AOffset);
        Q_UNUSED(ASpan);
        return false;
    }
};

// The editor a document reports to.
class IvxTextDocumentEditor
{
public:
    virtual ~IvxTextDocumentEditor() = default;

    // The editor's colorizer, or nil.
    virtual IvxTextColorizer *DocumentColorizer() = 0;
    // SetText: the text lines AFirstLine .. AFirstLine + ACount - 1 (all of
    // them) are about to be freed.
    virtual void TextLinesInvalidating(qint32 AFirstLine, qint32 ACount) = 0;
    // SetText: the new text's ACount lines are built (the view is made anew).
    virtual void TextLinesBuilt(qint32 ACount) = 0;
    // Replace: the text lines AFirstLine .. AFirstLine + ACount - 1 are about
    // to be deleted (their view goes with them).
    virtual void TextLinesDeleting(qint32 AFirstLine, qint32 ACount) = 0;
    // Replace: new text lines were inserted there (each needs its view).
    virtual void TextLinesInserted(qint32 AFirstLine, qint32 ACount) = 0;
    // Replace: the lines from AFirstLine on moved by AOffsetDelta characters
    // and ALineDelta lines.
    virtual void TextLinesShifted(qint32 AFirstLine, qint32 AOffsetDelta, qint32 ALineDelta) = 0;
    // Puts the lines of the folded regions back into the view (true) or takes
    // them out again (false).
    virtual void SetRegionLinesVisible(bool AVisible) = 0;
    // Unfolds a region (its lines come back into the view).
    virtual void UnfoldRegion(TvxTextRegion *ARegion) = 0;
    // A region is being folded or unfolded (SetIsFolded): the editor moves its
    // lines. An editor without a view does nothing.
    virtual void SetRegionFolded(TvxTextRegion *ARegion, bool AFolded)
    {
        Q_UNUSED(ARegion);
        Q_UNUSED(AFolded);
    }
    // A region is being freed: the editor takes back the lines it parked there.
    virtual void TextRegionDestroying(TvxTextRegion *ARegion) { Q_UNUSED(ARegion); }
    // The offsets, in ascending order, at which word wrap starts a visual line
    // inside a text line (folded lines included); empty without word wrap.
    virtual std::vector<qint32> WrapOffsets() const { return {}; }

    // Caret and selection, saved and restored by undo.
    virtual TvxTextLocation CaretVisualPosition() = 0;
    virtual qint32 SelectionStart() = 0;
    virtual qint32 SelectionEnd() = 0;
    virtual void RestoreCaretAndSelection(const TvxTextLocation &APos, qint32 ASelectionStart,
                                          qint32 ASelectionEnd) = 0;
    // Puts the caret on AOffset with an empty selection.
    virtual void PlaceCaretAfterRedo(qint32 AOffset) = 0;
    // The editor's text areas.
    virtual TvxTextAreaList *TextAreaList() = 0;
};

// --- the document ---------------------------------------------------------------

using TvxDocumentNotifyEvent = std::function<void(TvxTextDocument *ASender)>;
using TvxDocumentChanged = std::function<void(TvxTextDocument *ASender, qint32 AOffset, qint32 ALength,
                                              const QString &AOldText, const QString &ANewText)>;
using TvxLineNotification = std::function<void(TvxTextDocument *ASender, qint32 ALineNumber)>;
using TvxExecuteThreadEvent = std::function<void(TvxTextDocument *ASender, QThread *AThread)>;

// The region type that SetParseTextRegions(false) clears.
constexpr int cvxParsedRegionType = 2;

class TvxTextDocument
{
public:
    // ATextEditor and AColorizer may be nil; neither is owned.
    explicit TvxTextDocument(IvxTextDocumentEditor *ATextEditor = nullptr, IvxTextColorizer *AColorizer = nullptr);
    virtual ~TvxTextDocument();
    TvxTextDocument(const TvxTextDocument &) = delete;
    TvxTextDocument &operator=(const TvxTextDocument &) = delete;

    // Text
    const QString &Text() const { return FText; }
    // The text for a worker (see TvxTextSource); never shares the live text.
    std::shared_ptr<const TvxTextSource> TextSource() const;
    void SetText(const QString &AValue);
    qint32 TextLength() const { return qint32(FText.size()); }
    // Counts the changes of the text (SetText and every Replace): a result
    // computed from the text of one revision is stale under another.
    quint64 Revision() const { return fRevision; }
    // Replaces ALength characters at AOffset by AText. The caller keeps
    // AOffset within 1 .. TextLength + 1 and the range within the text.
    void Replace(qint32 AOffset, qint32 ALength, const QString &AText);
    void Insert(qint32 AOffset, const QString &AText) { Replace(AOffset, 0, AText); }
    void Remove(qint32 AOffset, qint32 ALength) { Replace(AOffset, ALength, QString()); }

    // Lines
    int LineCount() const { return int(FLines.size()); }
    TvxTextLine *Lines(int AIndex) const { return FLines.at(size_t(AIndex)).get(); }
    // Index of the line holding AOffset (clamped into the lines).
    int LineIndexOfOffset(qint32 AOffset) const;
    TvxTextLocation OffsetToLocation(qint32 AOffset) const;
    qint32 LocationToOffset(const TvxTextLocation &ALocation) const;
    // Scans AText from AStart (1-based) for the first terminator: AEnd is its
    // last character and the result false; without one AEnd is the text's
    // length and the result true (the last line).
    static bool FindLineEnd(QStringView AText, qint32 AStart, qint32 &AEnd);

    // Undo
    TvxUndoManager *UndoManager() { return FUndoManager.get(); }
    void Undo();
    void Redo();
    bool CanUndo() const { return FUndoManager->CanUndo(); }
    bool CanRedo() const { return FUndoManager->CanRedo(); }
    bool UndoActionInProgress() const { return FUndoActionInProgress; }
    void SetUndoActionInProgress(bool AValue) { FUndoActionInProgress = AValue; }

    // Update depth (kept here; the editor reads its own).
    void BeginUpdate() { ++FUpdating; }
    // Asserts "TvxTextDocument.EndUpdate, Updating <= 0" at depth 0.
    void EndUpdate();
    bool IsUpdating() const { return FUpdating > 0; }

    // Drops the global spans, rebuilds the line list (parsed lines stay) and
    // schedules a new span parse.
    void Reparse();

    IvxTextDocumentEditor *TextEditor() const { return FTextEditor; }
    IvxTextColorizer *Colorizer() { return GetColorizer(); }
    TvxKeywordsList *SimpleKeywords() const { return FSimpleKeywords; }
    void SetSimpleKeywords(TvxKeywordsList *AValue) { FSimpleKeywords = AValue; }
    TvxTemplatesList *AdvancedKeywords() const { return FAdvancedKeywords; }
    void SetAdvancedKeywords(TvxTemplatesList *AValue) { FAdvancedKeywords = AValue; }
    bool IsModified() const { return fIsModified; }
    void SetIsModified(bool AValue) { fIsModified = AValue; }
    bool Replacing() const { return fReplacing; }

    // Regions
    // The region list; a list handed over by a background parse is taken over first.
    const std::vector<TvxTextRegion *> &TextRegions();
    bool CheckRegion(qint32 ARegionBegin, qint32 AFinish, int ARegionType, int &AStart) const;
    void ClearRegion(qint32 ARegionBegin, qint32 AFinish, int ARegionType);
    TvxTextRegion *AppendRegion(qint32 ARegionBegin, qint32 AFinish, int ARegionType);
    bool ParseTextRegions() const { return FParseTextRegions; }
    void SetParseTextRegions(bool AValue);
    void DoExecuteThread(QThread *AThread);
    void DoTextRegionsChanged();

    // Events
    TvxDocumentNotifyEvent OnTextChanged;
    TvxDocumentChanged OnDocumentChanging;
    TvxDocumentChanged OnDocumentChanged;
    // Fired for each line SetText frees (the editor is told once for all).
    TvxLineNotification OnLineInvalidating;
    TvxDocumentNotifyEvent OnTextRegionsChanged;
    TvxExecuteThreadEvent OnExecuteThread;

protected:
    virtual IvxTextColorizer *GetColorizer();
    // Regions must be found again: the base clears the region list.
    virtual void RefreshTextRegions();

    // A background region parse hands its list over (regions shared with the
    // current list stay the same objects); taken over on the next TextRegions read.
    void HandOverParsedRegions(std::vector<TvxTextRegion *> ARegions);
    // Puts a parsed list in place at once: ARegions becomes the region list
    // (regions taken over from the current list stay the same objects) and
    // ADropped, current regions left out of it, are freed.
    void ReplaceTextRegions(std::vector<TvxTextRegion *> ARegions, const std::vector<TvxTextRegion *> &ADropped);
    bool TextRegionsParsing() const { return fTextRegionsParsing; }
    void SetTextRegionsParsing(bool AValue) { fTextRegionsParsing = AValue; }

private:
    friend class TvxTextLine;
    void BuildLines(int AFromLine);
    void UpdateRegionsAfterReplace(qint32 AOffset, qint32 ALength, const QString &AOldText, const QString &ANewText);
    void UnfoldTouchedRegions(qint32 AOffset, qint32 ALength, const QString &AOldText, const QString &AText);
    void FreeRegion(TvxTextRegion *ARegion);
    // Frees the regions only a pending, never taken over list holds (those
    // of ANext stay) and forgets that list.
    void DropPendingRegions(const std::vector<TvxTextRegion *> &ANext);

    QString FText;
    std::shared_ptr<TvxTextSource> fTextSource;
    quint64 fRevision = 0;
    TvxLargeVector<std::unique_ptr<TvxTextLine>> FLines;
    IvxTextColorizer *FColorizer;
    std::unique_ptr<TvxUndoManager> FUndoManager;
    bool FUndoActionInProgress = false;
    TvxKeywordsList *FSimpleKeywords = nullptr;
    TvxTemplatesList *FAdvancedKeywords = nullptr;
    bool fIsModified = false;
    bool fReplacing = false;
    IvxTextDocumentEditor *FTextEditor;
    int FUpdating = 0;
    bool FParseTextRegions = false;
    std::vector<TvxTextRegion *> FTextRegionsList;  // owned
    std::unique_ptr<std::vector<TvxTextRegion *>> fParsedRegions;
    bool fUpdateRegions = false;
    bool fTextRegionsParsing = false;
};
