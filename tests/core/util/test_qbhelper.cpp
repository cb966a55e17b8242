/*
 * Checks the text, SQL quoting, field type, variant and cloning helpers against fixed results.
 * Where a helper has many small cases, a test loops over a table of inputs and expected outputs
 * and adds the input to the failure message, so the failing row can be told. The last two tests
 * clone fixture components and then compare the copy with its source, covering nested option
 * objects, ownership and the connection state.
 */
#include "core/vxQBHelper.h"
#include "platform/Properties.h"
#include "util_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vxplatform;

TEST(QBHelper, SplitsAndJoinsWideStrings)
{
    // Empty text gives one empty piece, not an empty list. A leading separator does split, so ",a"
    // starts with an empty piece, but a separator at the very end does not: "a,b,c," splits at its
    // first two commas only.
    const std::pair<const char *, QStringList> splits[] = {
        {"one,,two", {"one", "", "two"}},
        {"", {""}},
        {"word,", {"word,"}},  // a final separator is kept in the last piece
        {",", {","}},
        {",a", {"", "a"}},
        {"a,b,c,", {"a", "b", "c,"}},
    };
    for (const auto &[text, pieces] : splits)
        EXPECT_EQ(SplitWideString(QString::fromUtf8(text), ','), pieces) << text;

    // The results fit a separator that is written only once there is text before it. For the first
    // row "" adds nothing, "one" gets no comma, "" gives "one," and "two" gives "one,,two".
    // Joining is therefore not the inverse of splitting: ",a" splits into "" and "a", which join
    // to "a".
    const std::pair<QStringList, const char *> joins[] = {
        {{"", "one", "", "two"}, "one,,two"},  // no leading separator
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b"}, "a,b"},
        {{"", ""}, ""},
    };
    for (const auto &[items, text] : joins)
        EXPECT_EQ(JoinWideStrings(items, ','), QString::fromUtf8(text)) << text;

    TvxWideStringArray array{"a", "b", "a", "A", "a"};
    // The search begins after the given index and respects case: from 0 it reaches 2, and from 2
    // it passes the "A" at 3 to reach 4. An index past the end gives -1.
    EXPECT_EQ(FindNextEqualItem(array, 0), 2);
    EXPECT_EQ(FindNextEqualItem(array, 2), 4);
    EXPECT_EQ(FindNextEqualItem(array, 3), -1);
    EXPECT_EQ(FindNextEqualItem(array, 9), -1);
    DeleteArrayItem(array, 1);
    // Four items are left after the first deletion, so -1 and 4 both lie outside the array, and
    // both calls leave it as it is.
    DeleteArrayItem(array, -1);
    DeleteArrayItem(array, 4);
    EXPECT_EQ(array, QStringList({"a", "a", "A", "a"}));
    EXPECT_TRUE(IntInArray(3, {1, 2, 3}));
    EXPECT_FALSE(IntInArray(4, {}));
    EXPECT_EQ(CopyIntArray({5, 6}), TvxIntegerArray({5, 6}));
}

TEST(QBHelper, QuotesAndUnquotesSQLStrings)
{
    EXPECT_EQ(QuoteSQLString("it's"), "'it''s'");
    EXPECT_EQ(QuoteSQLString(""), "''");
    // The outer quotes go only as a pair, then each doubled quote inside becomes one. Six quotes
    // lose the outer two, and the remaining four become two.
    const std::pair<const char *, const char *> unquotes[] = {
        {"'it''s'", "it's"},
        {"'", "'"},         // a single quote character comes back unchanged
        {"''", ""},
        {"'a'b'", "a'b"},   // a lone quote inside stays
        {"'''", "'"},
        {"abc", "abc"},
        {"'abc", "'abc"},
        {"''''''", "''"},
    };
    for (const auto &[text, expected] : unquotes)
        EXPECT_EQ(UnquoteSQLString(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
    // The text is quoted as 'a''''b''', so quotes that are already doubled or stand at the end
    // must survive the way back.
    EXPECT_EQ(UnquoteSQLString(QuoteSQLString("a''b'")), "a''b'");
}

TEST(QBHelper, ComparesAndReplacesText)
{
    EXPECT_TRUE(StartsWithText("", "anything"));
    EXPECT_TRUE(StartsWithText("SEL", "select *"));
    EXPECT_TRUE(StartsWithText(QStringLiteral("ÄB"), QStringLiteral("äbc")));
    // The prefix is the first argument and the text the second; swapped, the same words no longer
    // match.
    EXPECT_FALSE(StartsWithText("select *", "sel"));
    EXPECT_TRUE(EndsWithText("", ""));
    EXPECT_TRUE(EndsWithText("_ID", "order_id"));
    EXPECT_FALSE(EndsWithText("order_id", "id"));

    EXPECT_EQ(WideReplace("a-b-A", "a", "x", 0), "x-b-A");
    EXPECT_EQ(WideReplace("a-b-A", "a", "x", rfReplaceAll), "x-b-A");
    // With case ignored the first match is the "A", so that one is replaced and the later "a"
    // stays.
    EXPECT_EQ(WideReplace("A-b-a", "a", "x", rfIgnoreCase), "x-b-a");
    EXPECT_EQ(WideReplace("A-b-a", "a", "x", rfReplaceAll | rfIgnoreCase), "x-b-x");
    // An empty search text matches nowhere, so the source comes back unchanged.
    EXPECT_EQ(WideReplace("abc", "", "x", rfReplaceAll), "abc");

    EXPECT_TRUE(IsLetterChar(QChar(0x00E9)));
    EXPECT_FALSE(IsLetterChar('1'));
    EXPECT_TRUE(IsUpperCaseChar(QChar(0x00C9)));
    EXPECT_FALSE(IsUpperCaseChar('e'));
    EXPECT_TRUE(IsDigitChar(QChar(0x0663)));  // ARABIC-INDIC DIGIT THREE
    EXPECT_TRUE(IsLetterOrDigitChar('7'));
    EXPECT_FALSE(IsLetterOrDigitChar('_'));
}

TEST(QBHelper, ConvertsFieldTypeCodes)
{
    // Names are found whatever their case; an unknown or empty name gives ftUnknown instead of an
    // error.
    const std::pair<const char *, int> dbTypes[] = {
        {"guid", ftGuid},        {"Int64", ftLargeint}, {"INT32", ftInteger},  {"AnsiStringFixedLength", ftFixedChar},
        {"String", ftWideString}, {"binary", ftBlob},   {"Object", ftUnknown}, {"Xml", ftUnknown}, {"", ftUnknown},
    };
    for (const auto &[name, type] : dbTypes)
        EXPECT_EQ(FieldTypeByDbTypeName(QString::fromUtf8(name)), type) << name;

    // Several codes share one field type, for example 1, 12 and -1 all give ftString, so a code
    // cannot be recovered from the type.
    const std::pair<int, int> jdbc[] = {
        {1, ftString},   {12, ftString},     {-1, ftString},   {2, ftFloat},      {8, ftFloat},     {3, ftBCD},
        {4, ftInteger},  {5, ftSmallint},    {16, ftBoolean},  {70, ftDataSet},   {91, ftDate},     {92, ftTime},
        {93, ftTimeStamp}, {1111, ftObject}, {2000, ftObject}, {2003, ftArray},   {2004, ftBlob},   {2005, ftOraClob},
        {2011, ftOraClob}, {2006, ftReference}, {-16, ftWideString}, {-15, ftWideString}, {-9, ftWideString},
        {-6, ftByte},    {-5, ftLargeint},   {-4, ftVarBytes}, {-3, ftVarBytes},  {-2, ftBytes},    {-7, ftUnknown},
        {0, ftUnknown},  {99999, ftUnknown},
    };
    for (const auto &[code, type] : jdbc)
        EXPECT_EQ(FieldTypeByJdbcType(code), type) << code;

    EXPECT_EQ(FieldTypeName(ftUnknown), "");
    EXPECT_EQ(FieldTypeName(ftDateTime), "Datetime");
    EXPECT_EQ(FieldTypeName(ftADT), "ATD");
    EXPECT_EQ(FieldTypeName(ftOraBlob), "Blob");
    EXPECT_EQ(FieldTypeName(ftFMTBcd), "FmtBcd");
    EXPECT_EQ(FieldTypeName(ftFixedWideChar), "");
    EXPECT_EQ(FieldTypeName(-1), "");
    EXPECT_EQ(FieldTypeIdentifier(ftTimeStampOffset), "ftTimeStampOffset");
    // The identifier is looked up without regard to case.
    EXPECT_EQ(FieldTypeFromIdentifier("FTSINGLE"), ftSingle);

    EXPECT_EQ(VarToIntDef(QVariant(), 7), 7);
    EXPECT_EQ(VarToIntDef(QStringLiteral(" 12 "), 7), 12);
    EXPECT_EQ(VarToIntDef(QStringLiteral("twelve"), 7), 7);
    EXPECT_EQ(VarToIntDef(QVariant(42LL), 7), 42);
    // The default covers an empty variant and text that is no number; a value of an unsuitable
    // type, such as a list, raises instead.
    EXPECT_THROW(VarToIntDef(QVariant(QStringList{"x"}), 7), EVariantTypeCastError);

    EXPECT_EQ(VarToFieldTypeCode(QVariant()), ftUnknown);
    // Text that reads as a number is taken as the type code itself; other text is looked up as a
    // database type name.
    EXPECT_EQ(VarToFieldTypeCode(QStringLiteral("24")), ftWideString);
    EXPECT_EQ(VarToFieldTypeCode(QStringLiteral("Int32")), ftInteger);
    EXPECT_EQ(VarToFieldTypeCode(QStringLiteral("nonsense")), ftUnknown);
    EXPECT_EQ(VarToFieldTypeCode(QVariant(9)), ftDate);
}

TEST(QBHelper, MatchesVariantsAndTruncatesTimes)
{
    EXPECT_TRUE(VarMatches(3, 3.0));
    EXPECT_TRUE(VarMatches(3, QStringLiteral("3")));
    EXPECT_FALSE(VarMatches(QStringLiteral("a"), QStringLiteral("A")));
    EXPECT_FALSE(VarMatches(3, QVariant()));  // an empty candidate matches nothing
    // A list as the candidate matches when one of its elements does, so an empty list matches
    // nothing. A list as the value to be matched breaks the precondition and asserts.
    EXPECT_TRUE(VarMatches(QStringLiteral("b"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(VarMatches(5, QVariantList{1, 2}));
    EXPECT_FALSE(VarMatches(5, QVariantList{}));
    EXPECT_THROW(VarMatches(QVariantList{1}, 1), EAssertionFailed);

    const QDateTime t(QDate(2026, 12, 14), QTime(9, 41, 37, 250));
    // Seconds and milliseconds are cut off, not rounded: 9:41:37.250 gives 9:41, not 9:42.
    EXPECT_EQ(TruncateToMinutes(t), QDateTime(QDate(2026, 12, 14), QTime(9, 41)));
    // The corners may come in any order: here the x values 10 and 3 are swapped while the y values
    // stay.
    EXPECT_EQ(RectFromPoints(QPoint(10, 2), QPoint(3, 8)), QRect(QPoint(3, 2), QPoint(10, 8)));
}

TEST(QBHelper, ClonesComponentsWithTheirPublishedProperties)
{
    QObject owner;
    TTestBuilderOptions source;
    source.SetKeywordFormat(TTestBuilderOptions::akfLowerCase);
    source.SetCaption("copy me");
    source.FromClauseFormat()->SetNewLineAfterJoin(false);
    TTestBuilderOptions *copy = CloneComponent(&source, &owner);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), &owner);
    EXPECT_EQ(copy->KeywordFormat(), TTestBuilderOptions::akfLowerCase);
    EXPECT_EQ(copy->Caption(), "copy me");
    // The copy must have its own nested object. Sharing the source's would leave a dangling
    // pointer once the source is gone.
    EXPECT_NE(copy->FromClauseFormat(), source.FromClauseFormat());
    EXPECT_FALSE(copy->FromClauseFormat()->NewLineAfterJoin());

    // A class that cannot be created is reported, not half-copied.
    TTestConnectionParams noConstructor;
    // This class inherits its constructors without marking one Q_INVOKABLE, so Qt's meta-object
    // system cannot create it.
    EXPECT_THROW(CloneComponent(&noConstructor, &owner), EComponentError);
    // The single child is the earlier copy; the failed clone left nothing under the owner.
    EXPECT_EQ(owner.children().size(), 1);
}

TEST(QBHelper, ClonesConnectionsClosedAndWithoutLoginPrompt)
{
    TTestConnection source;
    source.SetDatabaseName("sales.db");
    source.SetConnected(true);
    source.SetLoginPrompt(true);
    source.SetReadOnly(true);
    source.Params()->SetIsConnected(true);
    source.Params()->SetServer("127.0.0.1");

    // Without an owner the caller must delete the copy, hence the smart pointer.
    std::unique_ptr<TTestConnection> copy(CloneConnectionComponent(&source, nullptr));
    EXPECT_EQ(copy->parent(), nullptr);
    EXPECT_EQ(copy->DatabaseName(), "sales.db");
    EXPECT_FALSE(copy->Connected());
    EXPECT_FALSE(copy->EverOpened());  // never opened on the way
    EXPECT_FALSE(copy->LoginPrompt());
    EXPECT_TRUE(copy->ReadOnly());     // other Booleans are copied as they are
    // The flag in the nested Params object is cleared as well, while the server name next to it is
    // kept.
    EXPECT_FALSE(copy->Params()->IsConnected());
    EXPECT_EQ(copy->Params()->Server(), "127.0.0.1");
    EXPECT_TRUE(source.Connected());   // the original is untouched

    std::unique_ptr<TTestConnection> plainCopy(CloneComponent(&source, nullptr));
    // The plain clone takes over the open state, so leaving a connection closed is the work of
    // CloneConnectionComponent alone.
    EXPECT_TRUE(plainCopy->Connected());
}
