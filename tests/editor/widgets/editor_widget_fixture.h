#pragma once
// Editors for the widget tests: a plain one and an SQL one (universal
// dialect, a few keywords, colour spans and regions parsed on a manual
// clock), both with fixed RGB colours so that pixels can be checked.

#include "common/test_paths.h"
#include "core/vxBaseSyntaxProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "editor/vxBackgroundJob.h"
#include "editor/vxKeywordLists.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/vxSqlTextDocument.h"
#include "editor/widgets/vxTextEditor.h"
#include "widgets/vxQBGraphics.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>

#include <memory>

namespace editortest {

constexpr vxplatform::TColor cBack = 0xFFFFFF;        // white
constexpr vxplatform::TColor cText = 0x000000;        // black
constexpr vxplatform::TColor cSelection = 0x804000;   // RGB(0, 64, 128)
constexpr vxplatform::TColor cInactive = 0xC0C0C0;    // silver
constexpr vxplatform::TColor cFound = 0x00FFFF;       // yellow
// Two statements over ten lines: a comment, keywords, strings, a blank line.
inline const QString cScript = QStringLiteral(
    "-- monthly revenue per region\n"
    "SELECT r.name AS region, SUM(o.amount) AS revenue\n"
    "  FROM orders o\n"
    "  JOIN regions r ON r.id = o.region_id\n"
    " WHERE o.created >= DATE '2024-01-01' AND o.status <> 'void'\n"
    " GROUP BY r.name\n"
    " ORDER BY revenue DESC;\n"
    "\n"
    "SELECT COUNT(*) FROM regions;\n");

// What a test image starts as: a colour the editor never paints with.
const QColor cUnpainted(1, 2, 3);

inline QColor Rgb(vxplatform::TColor AColor)
{
    return vxColor(AColor);
}

// Fixed colours and a font that exists here.
inline void UseTestLook(TvxTextEditor &AEditor)
{
    TvxTextEditorProperties *options = AEditor.Options();
    options->BeginUpdate();
    options->Colors()->SetBackColor(cBack);
    options->Colors()->SetTextColor(cText);
    options->Colors()->SetSelectionBackColor(cSelection);
    options->Colors()->SetSelectionTextColor(0xFFFFFF);
    options->Colors()->SetInactiveSelectionBackColor(cInactive);
    options->Colors()->SetFoundFragmentsBackColor(cFound);
    options->SetFont(vxplatform::TFont(QStringLiteral("DejaVu Sans Mono"), 10));
    options->EndUpdate();
}

// Paints the whole viewport into an image the size of the viewport.
inline QImage PaintViewport(TvxTextEditor &AEditor)
{
    QImage image(AEditor.viewport()->size(), QImage::Format_RGB32);
    image.fill(cUnpainted);
    QPainter painter(&image);
    AEditor.TextPainter()->Paint(painter, image.rect());
    return image;
}

// Pixels of a colour (RGB, whatever the colour's spec) inside a rectangle.
inline int CountColor(const QImage &AImage, const QRect &ARect, const QColor &AColor)
{
    int count = 0;
    const QRect rect = ARect & AImage.rect();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if ((AImage.pixel(x, y) & 0xFFFFFF) == (AColor.rgb() & 0xFFFFFF))
                ++count;
    return count;
}

class TEditorWidgetTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartupSyntaxCore(); }

    TEditorWidgetTest()
    {
        Scheduler.SetRunWorkAtOnce(true);
        for (const char *word : {"select", "from", "where", "and", "or", "group", "by", "order", "as", "on", "join",
                                 "in", "not", "exists", "between", "case", "when", "then", "else", "end", "having",
                                 "interval", "date", "like", "sum", "count", "avg", "min", "max", "create", "view",
                                 "drop", "with", "desc", "asc", "limit", "union", "all", "distinct", "extract", "year"})
            Keywords.Add(QString::fromLatin1(word));
    }

    // An SQL editor with coloured spans and statement regions; with the
    // test look (fixed colours, a monospaced font) or the default one.
    std::unique_ptr<TvxTextEditor> MakeSqlEditor(bool ATestLook = true)
    {
        auto colorizer = std::make_unique<TvxSqlTextColorizer>(nullptr, &Scheduler);
        TvxSqlTextColorizer *raw = colorizer.get();
        raw->SetSyntaxProvider(Provider.get());
        TvxManualJobScheduler *scheduler = &Scheduler;
        auto editor = std::make_unique<TvxTextEditor>(
            nullptr, std::move(colorizer), [raw, scheduler](IvxTextDocumentEditor *AEditor) {
                auto document = std::make_unique<TvxSqlTextDocument>(AEditor, raw, scheduler);
                return std::unique_ptr<TvxTextDocument>(std::move(document));
            });
        editor->Document()->SetSimpleKeywords(&Keywords);
        if (ATestLook)
            UseTestLook(*editor);
        return editor;
    }

    std::unique_ptr<TvxTextEditor> MakePlainEditor()
    {
        auto editor = std::make_unique<TvxTextEditor>();
        UseTestLook(*editor);
        return editor;
    }

    // Lets the background parses (spans, regions) land.
    void Settle()
    {
        Scheduler.Advance(400);
        Scheduler.RunPendingWork();
    }

    static QString CorpusFile(const QString &AName)
    {
        QFile file((vxqbtest::CorpusDir() + QStringLiteral("/")) + AName);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(file.readAll());
    }

    TvxManualJobScheduler Scheduler;
    std::unique_ptr<TvxBaseSyntaxProvider> Provider = std::make_unique<TvxUniversalSyntaxProvider>();
    TvxKeywordsList Keywords;
};

} // namespace editortest
