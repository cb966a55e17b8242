// The SQL editor's options and the name helpers of completion.

#include "editor/vxSqlTextEditorOptions.h"

#include "core/vxScanner.h"
#include "dialects/universal/UNIVERSALScan.h"

#include <gtest/gtest.h>

using namespace vxplatform;

namespace {

// Counts the updated notifications of an options object.
struct TSqlOptionsUpdateCounter
{
    // The handler is bound to this very object, so a copy of the counter would not be the one
    // counted into; each test therefore makes its counter in place, after the options it listens
    // to.
    explicit TSqlOptionsUpdateCounter(TvxUpdatablePersistent *AObject)
    {
        AObject->OnUpdated()->AddHandler(vxMethod<&TSqlOptionsUpdateCounter::Updated>(this));
    }
    // The sender is ignored: tests compare how many reports came, not which property caused them.
    void Updated(QObject *) { ++Count; }
    int Count = 0;
};

TEST(SqlTextEditorProperties, Defaults)
{
    TvxSqlTextEditorProperties options;
    EXPECT_EQ(options.KeywordsCasing(), akcUppercase);
    EXPECT_EQ(options.CodeCompletion(), ccAutomatic);
    EXPECT_TRUE(options.UseAltNames());
    EXPECT_FALSE(options.ShowOnlyActualObjects());
    EXPECT_EQ(options.SuggestionDelay(), 300);
    // The expected flags are wrapped in the set type so that both sides of the comparison have the
    // same type.
    EXPECT_EQ(options.CompleteOnKeys(), TvxCompleteOnKeysSet(ckEnter | ckTab | ckContextKeys));
    EXPECT_EQ(options.FiltrationAlgorythms(), TvxFiltrationAlgorythmsSet(faInclusion | faCamelCase));
    EXPECT_EQ(options.ShowSuggestionAfterCharCount(), 1);
    EXPECT_EQ(options.SuggestionMetadataMaxLineCount(), 100);
    // The set is pinned by its numeric value, so renumbering the suggestion types shows up here as
    // well as a changed default.
    EXPECT_EQ(options.SuggestionsContent().toInt(), 254);
    EXPECT_FALSE(options.SyncSuggestionsLoading());
    const TvxSqlTextEditorColorProperties *colors = options.Colors();
    EXPECT_EQ(colors->CommentColor(), clGreen);
    EXPECT_EQ(colors->StringColor(), clFuchsia);
    EXPECT_EQ(colors->NumberColor(), clFuchsia);
    EXPECT_EQ(colors->KeywordColor(), clBlue);
    EXPECT_EQ(colors->FunctionColor(), clPurple);
}

TEST(SqlTextEditorProperties, ReportsChangesOnce)
{
    TvxSqlTextEditorProperties options;
    TSqlOptionsUpdateCounter counter(&options);
    // Both values are the defaults checked in the test above. If a default changes, these lines
    // must change with it, or they become real changes and are counted.
    options.SetSuggestionDelay(300);
    options.SetKeywordsCasing(akcUppercase);
    EXPECT_EQ(counter.Count, 0) << "an unchanged value reports nothing";
    options.Colors()->SetCommentColor(clRed);
    EXPECT_EQ(counter.Count, 1) << "a colour change is reported through the options";
    // This is a real change, since the default also holds faCamelCase, and still the count stays
    // at 1.
    options.SetFiltrationAlgorythms(faInclusion);
    EXPECT_EQ(counter.Count, 1) << "the filters are written without a report";
    // Two properties change inside one update block and are reported once, at its end: the count
    // goes from 1 to 2, where separate reports would make it 3.
    options.BeginUpdate();
    options.SetUseAltNames(false);
    options.SetSuggestionDelay(500);
    options.EndUpdate();
    EXPECT_EQ(counter.Count, 2);
}

TEST(SqlTextEditorProperties, SuggestionListContentMapsRowKinds)
{
    using namespace SqlTextEditorEnums;
    TvxSqlTextEditorProperties options;
    // One row kind can stand for several suggestion types: a metadata object expands to tables,
    // views, procedures and synonyms.
    options.SetSuggestionListContent(sotMetadataObject);
    EXPECT_EQ(options.SuggestionsContent(), TvxSuggestionTypeSet(stTable | stViews | stProcedures | stSynonyms));
    options.SetSuggestionListContent(TvxSuggestionObjectTypeSet(sotKeyword | sotAlias));
    // The second call replaces the content instead of adding to it: the four object types set
    // above are gone.
    EXPECT_EQ(options.SuggestionsContent(), TvxSuggestionTypeSet(stKeyword | stAlias));
}

TEST(SqlTextEditorProperties, AssignCopiesEverything)
{
    TvxSqlTextEditorProperties source;
    // The values set here differ from the defaults, so a property that Assign skipped would still
    // show its default in the target. A new option needs a line here and a check below.
    source.SetKeywordsCasing(akcCapitalized);
    source.SetCodeCompletion(ccManual);
    source.SetUseAltNames(false);
    source.SetShowOnlyActualObjects(true);
    source.SetSuggestionDelay(50);
    source.SetCompleteOnKeys(ckTab);
    source.SetFiltrationAlgorythms(faCamelCase);
    source.SetShowSuggestionAfterCharCount(3);
    source.SetSuggestionMetadataMaxLineCount(7);
    source.SetSuggestionsContent(SqlTextEditorEnums::stFunc);
    source.SetSyncSuggestionsLoading(true);
    source.Colors()->SetFunctionColor(clRed);

    TvxSqlTextEditorProperties target;
    TSqlOptionsUpdateCounter counter(&target);
    target.Assign(&source);
    // Many properties change, but the listener hears of them as one update.
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(target.KeywordsCasing(), akcCapitalized);
    EXPECT_EQ(target.CodeCompletion(), ccManual);
    EXPECT_FALSE(target.UseAltNames());
    EXPECT_TRUE(target.ShowOnlyActualObjects());
    EXPECT_EQ(target.SuggestionDelay(), 50);
    EXPECT_EQ(target.CompleteOnKeys(), TvxCompleteOnKeysSet(ckTab));
    EXPECT_EQ(target.FiltrationAlgorythms(), TvxFiltrationAlgorythmsSet(faCamelCase));
    EXPECT_EQ(target.ShowSuggestionAfterCharCount(), 3);
    EXPECT_EQ(target.SuggestionMetadataMaxLineCount(), 7);
    EXPECT_EQ(target.SuggestionsContent(), TvxSuggestionTypeSet(SqlTextEditorEnums::stFunc));
    EXPECT_TRUE(target.SyncSuggestionsLoading());
    EXPECT_EQ(target.Colors()->FunctionColor(), clRed);

    // Writing Colors copies; the options keep their own object.
    TvxSqlTextEditorColorProperties colors;
    colors.SetKeywordColor(clLime);
    // Taken before the write, so that the comparison below can tell a copy of the colours from a
    // swapped pointer to the local object.
    TvxSqlTextEditorColorProperties *own = target.Colors();
    target.SetColors(&colors);
    EXPECT_EQ(target.Colors(), own);
    EXPECT_EQ(own->KeywordColor(), clLime);
}

TEST(SqlTextEditorHelpers, CollectNameParts)
{
    // Parts run from the last name to the first, the order CollectQualifiedName returns. The
    // second argument skips that many from the front of the list: 0 gives a.b.c, 1 drops "c" and
    // gives a.b, and 3 leaves nothing.
    const QStringList parts({"c", "b", "a"});
    EXPECT_EQ(TvxSqlTextEditorHelpers::CollectNameParts(parts, 0), QStringLiteral("a.b.c"));
    EXPECT_EQ(TvxSqlTextEditorHelpers::CollectNameParts(parts, 1), QStringLiteral("a.b"));
    EXPECT_EQ(TvxSqlTextEditorHelpers::CollectNameParts(parts, 3), QString());
}

TEST(SqlTextEditorHelpers, CollectQualifiedName)
{
    struct TCase
    {
        const char *Text;
        QStringList Parts;
        // Zero-based offset where the last name starts, or the end of the text when no name has
        // been begun there.
        int LastNameStartPos;
    };
    // In "SELECT x.y." the dot at 10 opens a new, still empty name at 11, so the parts are "", y,
    // x. A blank after the dot, as in "SELECT a. ", breaks the chain and leaves one empty part.
    // Two dots in a row keep an empty part in the middle, and a line break counts as two
    // characters, which puts q at 8.
    const TCase cases[] = {
        {"SELECT a.b", {"b", "a"}, 9},
        {"SELECT x.y.", {"", "y", "x"}, 11},
        {"SELECT a. ", {""}, 10},
        {"SELECT count(", {""}, 13},
        {"", {""}, 0},
        {"abc", {"abc"}, 0},
        {"SELECT s..t", {"t", "", "s"}, 10},
        {"SELECT\r\nq", {"q"}, 8},
    };
    // One scanner serves all the cases; Init gives it the next text before each call.
    UNIVERSALScanner scanner;
    for (const TCase &c : cases) {
        scanner.Init(QString::fromUtf8(c.Text));
        // No case expects -1, so a call that leaves the position unwritten fails.
        int position = -1;
        EXPECT_EQ(TvxSqlTextEditorHelpers::CollectQualifiedName(&scanner, position), c.Parts) << c.Text;
        EXPECT_EQ(position, c.LastNameStartPos) << c.Text;
    }
}

TEST(SqlTextEditorHelpers, StopTokensAndCapitals)
{
    // Punctuation, a lone underscore and the empty token stop a name. The dot does not, because it
    // joins the parts of a qualified name.
    EXPECT_TRUE(TvxSqlTextEditorHelpers::IsStopToken(u"("));
    EXPECT_TRUE(TvxSqlTextEditorHelpers::IsStopToken(u"<>"));
    EXPECT_TRUE(TvxSqlTextEditorHelpers::IsStopToken(u"_"));
    EXPECT_TRUE(TvxSqlTextEditorHelpers::IsStopToken(u""));
    EXPECT_FALSE(TvxSqlTextEditorHelpers::IsStopToken(u"a_b"));
    EXPECT_FALSE(TvxSqlTextEditorHelpers::IsStopToken(u"."));

    // Only the first letter of each word is raised and the rest is left alone, so "ORDER by"
    // becomes "ORDER By" and not "Order By".
    EXPECT_EQ(TvxSqlTextEditorHelpers::Capitalized(QStringLiteral("left outer join")), QStringLiteral("Left Outer Join"));
    EXPECT_EQ(TvxSqlTextEditorHelpers::Capitalized(QStringLiteral("ORDER by")), QStringLiteral("ORDER By"));
    EXPECT_EQ(TvxSqlTextEditorHelpers::Capitalized(QString()), QString());
}

} // namespace
