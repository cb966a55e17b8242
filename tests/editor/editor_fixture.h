#pragma once
// A headless editor for document tests: it keeps a caret, a selection, a
// text-area list and a view of one entry per text line (its offset) that it
// maintains only from what the document reports, so a test can check that
// the reports describe the document's lines exactly.

#include "editor/vxTextAreas.h"
#include "editor/vxTextDocument.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <vector>

class TTestEditor : public IvxTextDocumentEditor
{
public:
    TTestEditor() : Areas(this) {}

    // Binds a document and builds the view of its lines.
    void Attach(TvxTextDocument *ADocument)
    {
        Document = ADocument;
        View.clear();
        for (int i = 0; i < ADocument->LineCount(); ++i)
            View.push_back(ADocument->Lines(i)->Offset());
    }

    IvxTextColorizer *DocumentColorizer() override { return Colorizer; }
    void TextLinesInvalidating(qint32 AFirstLine, qint32 ACount) override
    {
        Calls << QStringLiteral("invalidate %1 %2").arg(AFirstLine).arg(ACount);
        ASSERT_EQ(AFirstLine, 0);
        ASSERT_EQ(size_t(ACount), View.size());
        View.clear();
    }
    void TextLinesBuilt(qint32 ACount) override
    {
        Calls << QStringLiteral("built %1").arg(ACount);
        Attach(Document);
    }
    void TextLinesDeleting(qint32 AFirstLine, qint32 ACount) override
    {
        Calls << QStringLiteral("delete %1 %2").arg(AFirstLine).arg(ACount);
        ASSERT_GE(AFirstLine, 0);
        ASSERT_LE(size_t(AFirstLine + ACount), View.size());
        View.erase(View.begin() + AFirstLine, View.begin() + AFirstLine + ACount);
    }
    void TextLinesInserted(qint32 AFirstLine, qint32 ACount) override
    {
        Calls << QStringLiteral("insert %1 %2").arg(AFirstLine).arg(ACount);
        ASSERT_LE(size_t(AFirstLine), View.size());
        std::vector<qint32> added;
        for (int i = 0; i < ACount; ++i)
            added.push_back(Document->Lines(AFirstLine + i)->Offset());
        View.insert(View.begin() + AFirstLine, added.begin(), added.end());
    }
    void TextLinesShifted(qint32 AFirstLine, qint32 AOffsetDelta, qint32 ALineDelta) override
    {
        Calls << QStringLiteral("shift %1 %2 %3").arg(AFirstLine).arg(AOffsetDelta).arg(ALineDelta);
        for (size_t i = size_t(AFirstLine); i < View.size(); ++i)
            View[i] += AOffsetDelta;
    }
    void SetRegionLinesVisible(bool AVisible) override
    {
        Calls << (AVisible ? QStringLiteral("regions shown") : QStringLiteral("regions hidden"));
    }
    void UnfoldRegion(TvxTextRegion *ARegion) override
    {
        Calls << QStringLiteral("unfold %1").arg(ARegion->RegionBegin());
    }

    TvxTextLocation CaretVisualPosition() override { return Document->OffsetToLocation(Caret); }
    qint32 SelectionStart() override { return SelStart; }
    qint32 SelectionEnd() override { return SelEnd; }
    void RestoreCaretAndSelection(const TvxTextLocation &APos, qint32 ASelectionStart, qint32 ASelectionEnd) override
    {
        EXPECT_TRUE(Document->UndoActionInProgress());
        Caret = Document->LocationToOffset(APos);
        SelStart = ASelectionStart;
        SelEnd = ASelectionEnd;
    }
    void PlaceCaretAfterRedo(qint32 AOffset) override
    {
        EXPECT_TRUE(Document->UndoActionInProgress());
        Caret = AOffset;
        SelStart = SelEnd = AOffset;
    }
    TvxTextAreaList *TextAreaList() override { return &Areas; }

    // Types text at the caret as the editor's typing command does: replaces
    // the selection, then moves the caret after the new text.
    void Type(const QString &AText)
    {
        const qint32 start = std::min(SelStart, SelEnd);
        const qint32 length = std::abs(SelEnd - SelStart);
        Document->Replace(length > 0 ? start : Caret, length, AText);
        Caret = (length > 0 ? start : Caret) + qint32(AText.size());
        SelStart = SelEnd = Caret;
    }

    // The view's offsets equal the document's line offsets.
    void ExpectViewMatches() const
    {
        std::vector<qint32> offsets;
        for (int i = 0; i < Document->LineCount(); ++i)
            offsets.push_back(Document->Lines(i)->Offset());
        EXPECT_EQ(View, offsets);
    }

    TvxTextDocument *Document = nullptr;
    IvxTextColorizer *Colorizer = nullptr;
    TvxTextAreaList Areas;
    qint32 Caret = 1;
    qint32 SelStart = 1;
    qint32 SelEnd = 1;
    std::vector<qint32> View;
    QStringList Calls;
};

// The document's lines as their full texts.
inline QStringList LineTexts(const TvxTextDocument &ADocument)
{
    QStringList lines;
    for (int i = 0; i < ADocument.LineCount(); ++i)
        lines << ADocument.Lines(i)->Text();
    return lines;
}

// Checks that the lines tile the text: consecutive offsets, lengths adding up
// to the text, terminators where the text has them.
inline void ExpectLinesTileText(const TvxTextDocument &ADocument)
{
    qint32 offset = 1;
    for (int i = 0; i < ADocument.LineCount(); ++i) {
        const TvxTextLine *line = ADocument.Lines(i);
        EXPECT_EQ(line->Offset(), offset) << "line " << i;
        EXPECT_EQ(line->Text().right(line->TerminatorLength()), line->Terminator()) << "line " << i;
        offset += line->FullLength();
    }
    EXPECT_EQ(offset, ADocument.TextLength() + 1);
}
