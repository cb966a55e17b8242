#pragma once
// Visual lines: how the editor lays the document's text lines out on screen.
//
// Without word wrap there is one visual line per text line; with word wrap a
// text line is broken between its words into as many visual lines as the
// wrap width needs (words are never split). A folded region takes the lines
// it covers out of the list and leaves a one-column placeholder word in
// their place.
//
// A visual line keeps the column in its text line where it starts, not an
// absolute offset: its offset follows the text line's offset, so an edit
// shifts nothing here unless it adds or removes text lines.
//
// Large texts: a visual line that shows a whole text line (no wrap) is laid
// out with its width and length only; its words, and the parse of its text
// line they come from, are made the first time anything asks for them (a
// paint, a caret move, a fold). The width is measured from the line's
// characters, and only where that gives the sum of the words' widths: a line
// with a tab, a surrogate pair or a control or other space character gets its
// words at once. Every query answers as it would with the words made.
//
// Widths come from an IvxTextMetrics: the widget measures with its font, the
// headless model and the tests with TvxFixedTextMetrics.

#include "editor/vxTextHelpers.h"
#include "editor/vxTextTypes.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class TvxTextDocument;
class TvxTextLine;
class TvxTextWord;
class TvxTextRegion;
class TvxVisualLine;

// How wide text is drawn, in pixels.
class IvxTextMetrics
{
public:
    virtual ~IvxTextMetrics() = default;
    // Sum of the widths of the characters of AText.
    virtual qint32 TextWidth(QStringView AText) const = 0;
    virtual qint32 SpaceWidth() const = 0;
    // Width of an "x" (the column width of caret and point positions).
    virtual qint32 XWidth() const = 0;
    virtual qint32 FontHeight() const = 0;
};

// Every character equally wide: the metrics of a model without a window
// (4 pixels a character) and of the tests.
class TvxFixedTextMetrics : public IvxTextMetrics
{
public:
    explicit TvxFixedTextMetrics(qint32 ACharWidth = 4, qint32 AFontHeight = 16)
        : fCharWidth(ACharWidth), fFontHeight(AFontHeight)
    {
    }
    qint32 TextWidth(QStringView AText) const override { return qint32(AText.size()) * fCharWidth; }
    qint32 SpaceWidth() const override { return fCharWidth; }
    qint32 XWidth() const override { return fCharWidth; }
    qint32 FontHeight() const override { return fFontHeight; }
    void SetCharWidth(qint32 AValue) { fCharWidth = AValue; }

private:
    qint32 fCharWidth;
    qint32 fFontHeight;
};

// What a visual line needs to measure its words.
struct TvxWordMeasure
{
    const IvxTextMetrics *Metrics = nullptr;
    int TabSize = 4;
};

// One word of a visual line: a text word shown there, or a placeholder.
class TvxVisualWord
{
public:
    // Asserts the visual line.
    TvxVisualWord(TvxTextWord *ATextWord, TvxVisualLine *AVisualLine);
    virtual ~TvxVisualWord() = default;
    TvxVisualWord(const TvxVisualWord &) = delete;
    TvxVisualWord &operator=(const TvxVisualWord &) = delete;

    TvxTextWord *TextWord() const { return FTextWord; }
    TvxVisualLine *VisualLine() const { return fVisualLine; }
    void SetVisualLine(TvxVisualLine *AValue) { fVisualLine = AValue; }

    virtual TvxTextWordType TextWordType() const;
    virtual qint32 Length() const;
    virtual QString Text() const;
    // Document offset of its first character; asserts a text word.
    virtual qint32 Offset() const;
    // Its characters as a view into the document text (empty for a placeholder).
    virtual QStringView TextView() const;

    // 1-based column in its visual line (walks the words before it).
    qint32 Start() const;
    qint32 WordEnd() const { return Start() + Length(); }
    bool Contains(qint32 AColumn) const { return Start() <= AColumn && AColumn < WordEnd(); }
    qint32 Width(const TvxWordMeasure &AMeasure) const;

private:
    TvxTextWord *FTextWord;
    TvxVisualLine *fVisualLine;
};

// The placeholder of a folded region: one column, drawn as "...". Its offset
// is that of the first hidden word, kept relative to the region's begin so
// that it follows the region when the text before it changes.
class TvxVisualFoldedRegion : public TvxVisualWord
{
public:
    TvxVisualFoldedRegion(TvxTextRegion *ARegion, qint32 AOffset, TvxVisualLine *AVisualLine);
    TvxTextRegion *Region() const { return fRegion; }
    TvxTextWordType TextWordType() const override { return wtFoldedRegion; }
    qint32 Length() const override { return 1; }
    QString Text() const override { return QString(); }
    qint32 Offset() const override;
    QStringView TextView() const override { return {}; }

private:
    TvxTextRegion *fRegion;
    qint32 fDelta;
};

class TvxVisualLine
{
public:
    // AStartColumn: the column of its text line where it starts.
    TvxVisualLine(TvxTextLine *ATextLine, qint32 AStartColumn, qint32 ATextLineIndex);
    ~TvxVisualLine();
    TvxVisualLine(const TvxVisualLine &) = delete;
    TvxVisualLine &operator=(const TvxVisualLine &) = delete;
    // Lines come from a slot pool (see TvxSlotPool): a large text has
    // hundreds of thousands of them.
    static void *operator new(size_t ASize);
    static void operator delete(void *APointer, size_t ASize);

    TvxTextLine *TextLine() const { return FTextLine; }
    qint32 TextLineIndex() const { return FTextLineIndex; }
    void SetTextLineIndex(qint32 AValue) { FTextLineIndex = AValue; }
    qint32 StartColumn() const { return fStartColumn; }
    void SetStartColumn(qint32 AValue) { fStartColumn = AValue; }
    const TvxCompactList<std::unique_ptr<TvxVisualWord>> &VisualWords() const
    {
        EnsureWords();
        return FVisualWords;
    }
    int WordCount() const { return int(VisualWords().size()); }
    TvxVisualWord *Words(int AIndex) const { return VisualWords().at(size_t(AIndex)).get(); }

    // Document offset of its first character.
    qint32 Offset() const;
    qint32 Width() const { return FWidth; }
    // Columns without the terminator.
    qint32 Length() const;
    // Sum of its words' lengths, terminator included.
    qint32 FullLength() const { return fFullLength; }
    qint32 LineEnd() const { return Offset() + Length(); }
    // The words' texts joined (placeholders add nothing).
    QString Text() const;
    TvxVisualFoldedRegion *FirstVisualFoldedRegion() const;
    bool IsComputed() const { return fWordsPending || !FVisualWords.empty(); }
    bool IsStartVisualFoldedRegion(qint32 AColumn) const;
    bool EndsWithTerminator() const;
    // True while its words wait to be made (see the note at the top).
    bool WordsPending() const { return fWordsPending; }
    // Lays the whole text line out with its width and length only, the words
    // made on first demand; false (nothing changed) where the width from the
    // characters could differ from the words' widths.
    bool LayOutPending(const TvxWordMeasure &AMeasure);
    // The width a new visual line of the whole of ATextLine would have laid
    // out pending (LayOutPending), or -1 where it would not be.
    static qint32 PendingWidth(const TvxTextLine *ATextLine, const TvxWordMeasure &AMeasure);

    // Word operations keep the width and the full length.
    void AddWord(std::unique_ptr<TvxVisualWord> AWord, const TvxWordMeasure &AMeasure);
    void InsertWord(int AIndex, std::unique_ptr<TvxVisualWord> AWord, const TvxWordMeasure &AMeasure);
    // Adds before the terminator word when the line ends with one.
    void AddWordBeforeTerminator(std::unique_ptr<TvxVisualWord> AWord, const TvxWordMeasure &AMeasure);
    std::unique_ptr<TvxVisualWord> ExtractWord(int AIndex, const TvxWordMeasure &AMeasure);
    void RemoveWord(int AIndex, const TvxWordMeasure &AMeasure) { ExtractWord(AIndex, AMeasure); }
    int IndexOfWord(const TvxVisualWord *AWord) const;
    // Measures every word again (after a font or tab size change).
    void Remeasure(const TvxWordMeasure &AMeasure);
    void ReserveWords(size_t ACount) { FVisualWords.reserve(ACount); }

private:
    // Makes the words of a pending line from its text line's words.
    void EnsureWords() const
    {
        if (fWordsPending)
            MakeWords();
    }
    void MakeWords() const;

    // Packed so that a line takes the smallest heap block that holds it.
    TvxTextLine *FTextLine;
    qint32 fStartColumn;
    qint32 FWidth = 0;
    qint32 fFullLength = 0;
    // With the flag beside it, a line takes 32 bytes.
    qint32 FTextLineIndex : 31;
    mutable bool fWordsPending : 1 = false;
    mutable TvxCompactList<std::unique_ptr<TvxVisualWord>> FVisualWords;
};

using TvxVisualLines = TvxOwnedList<TvxVisualLine>;

// The width of one visual line of the whole of ATextLine laid out with its
// words (the sum of their widths); parses the line.
qint32 vxTextLineWidth(TvxTextLine *ATextLine, const TvxWordMeasure &AMeasure);

// Lays a text line out as visual lines: one for the whole line without a
// wrap width (AWrapWidth <= 0), else broken before a word that would make the
// line wider than AWrapWidth (never before the first word of a line or a
// terminator).
// The visual lines are appended to ALines.
void vxLayoutTextLine(TvxTextLine *ATextLine, qint32 ATextLineIndex, qint32 AWrapWidth, const TvxWordMeasure &AMeasure,
                      TvxLargeVector<TvxVisualLine *> &ALines);
