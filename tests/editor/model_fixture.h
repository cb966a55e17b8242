#pragma once
// A headless editor with fixed-width metrics (10 pixels a character) and
// helpers that describe its visual lines.

#include "editor/vxTextEditorModel.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>

class TModelTest : public ::testing::Test
{
protected:
    TModelTest() { Editor.SetMetrics(&Metrics); }

    // "text|" per visual line, placeholders as "...".
    QStringList Lines() const { return DescribeLines(Editor); }

    static QStringList DescribeLines(const TvxTextEditorModel &AEditor)
    {
        QStringList lines;
        for (int i = 0; i < AEditor.VisualLineCount(); ++i) {
            QString line;
            for (const auto &word : AEditor.VisualLine(i)->VisualWords())
                line += word->TextWordType() == wtFoldedRegion ? QStringLiteral("...")
                                                               : word->Text().replace(QLatin1String("\r\n"), QLatin1String("\\r\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
            lines << line;
        }
        return lines;
    }

    // Offset, text line index and text of every visual line, for comparing
    // an incrementally kept layout with a fresh one.
    static QStringList Signature(const TvxTextEditorModel &AEditor)
    {
        QStringList lines = DescribeLines(AEditor);
        for (int i = 0; i < AEditor.VisualLineCount(); ++i) {
            const TvxVisualLine *line = AEditor.VisualLine(i);
            lines[i] = QStringLiteral("%1 %2 %3 %4|")
                           .arg(line->Offset())
                           .arg(line->TextLineIndex())
                           .arg(line->Width())
                           .arg(line->FullLength())
                       + lines[i];
        }
        return lines;
    }

    // Sets the text and puts the caret on an offset.
    void Start(const QString &AText, qint32 ACaret = 1)
    {
        Editor.SetText(AText);
        Editor.SetSelection(ACaret, ACaret);
    }

    TvxFixedTextMetrics Metrics{10, 16};
    TvxTextEditorModel Editor;
};
