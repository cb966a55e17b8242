// The data-set layer on its in-memory backend: values, fields, parameters,
// dataset navigation and connections.

#include <gtest/gtest.h>

#include "platform/DataSet.h"

#include <memory>

using namespace vxplatform;

namespace {

// Exercises the in-memory data-set layer from single variant values up to connections. Tests of
// fields and navigation hand rows straight to a data set with SetData and need no connection. The
// MemDatabaseTest cases register results under their SQL text in a named database, and a data set
// reaches them through Conn and its command text. Defs gives both groups the same two columns, a
// required text column and an integer one, so expectations about names, types and the column count
// of 2 all rest on it.
TFieldDefs Defs()
{
    TFieldDefs defs;
    defs.Add(TFieldDef(QStringLiteral("Database"), ftWideString, 30, faRequired));
    defs.Add(TFieldDef(QStringLiteral("Size"), ftInteger));
    return defs;
}

} // namespace

TEST(DataSetValues, EmptyNullAndValueAreThreeStates)
{
    EXPECT_TRUE(VarIsEmpty(VarEmpty()));
    EXPECT_FALSE(VarIsNull(VarEmpty()));
    EXPECT_TRUE(VarIsNull(VarNull()));
    EXPECT_FALSE(VarIsEmpty(VarNull()));
    // A null string is a value, not NULL.
    EXPECT_FALSE(VarIsNull(QVariant(QString())));
    // Zero is an ordinary value, so a test for empty or NULL must not be confused with a test for
    // falsehood.
    EXPECT_FALSE(VarIsEmptyOrNull(QVariant(0)));
    EXPECT_TRUE(VarIsArray(VarArrayOf({1, 2})));
    EXPECT_EQ(VarToStr(VarNull()), QString());
    EXPECT_EQ(VarToStr(QVariant(42)), QStringLiteral("42"));
}

TEST(DataSetFields, LookUpIgnoresCaseAndAMissingNameIsNamedInTheError)
{
    TMemDataSet ds;
    ds.SetData(Defs(), {{QStringLiteral("main"), 5}, {VarNull(), VarNull()}});
    ds.Open();
    ASSERT_NE(ds.FindField(QStringLiteral("DATABASE")), nullptr);
    EXPECT_EQ(ds.FindField(QStringLiteral("DATABASE"))->FieldName(), QStringLiteral("Database"));
    // The lookup differs from the definition only in letter case, and the faRequired flag set in
    // Defs has to arrive at the field.
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("database")).Required());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("size")).AsInteger(), 5);
    EXPECT_EQ(ds.FindField(QStringLiteral("nothing")), nullptr);
    try {
        ds.FieldByName(QStringLiteral("Missing_Col"));
        FAIL() << "no error";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Missing_Col"))) << e.what();
    }
    // The second row holds NULL in both columns. AsInteger turns that into 0, so only IsNull can
    // tell a stored zero from NULL.
    ds.Next();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("Database")).IsNull());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Size")).AsInteger(), 0);
    // This steps past the last of the two rows. The field can still be looked up there, but
    // reading its value raises because no current row backs it.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_THROW(ds.FieldByName(QStringLiteral("Size")).Value(), EDatabaseError);
}

TEST(DataSetNavigation, FirstRewindsUnlessUniDirectional)
{
    TMemDataSet ds;
    ds.SetData(Defs(), {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}});
    ds.Open();
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("Database")).AsString(), QStringLiteral("a"));

    ds.SetUniDirectional(true);  // closes
    EXPECT_FALSE(ds.Active());
    ds.Open();
    ds.First();  // still on the first row: allowed
    // On row 2, First would have to move backwards, which a uni-directional data set refuses with
    // an exception.
    ds.Next();
    EXPECT_THROW(ds.First(), EDatabaseError);

    TMemDataSet empty;
    empty.SetData(Defs(), {});
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.FieldCount(), 2);  // columns without rows
}

TEST(DataSetParams, ParserFindsOnlyRealParameters)
{
    // Names lists each parameter once, ignoring case and keeping the first spelling, while
    // Positional has one question mark per occurrence. For ":p, :P, :q" that gives the names p and
    // q but three marks. Colons inside literals, quoted names, brackets, comments and "::" casts
    // stay untouched.
    struct Case
    {
        const char *Sql;
        QStringList Names;
        const char *Positional;
    };
    const Case cases[] = {
        {"select * from t where a = :a and b = :B", {"a", "B"}, "select * from t where a = ? and b = ?"},
        {"select ':x' from t where s = 'it''s :y' and c = :c", {"c"}, "select ':x' from t where s = 'it''s :y' and c = ?"},
        {"select \"col:x\", [a:b], `m:n` from t where d = :d", {"d"}, "select \"col:x\", [a:b], `m:n` from t where d = ?"},
        {"select a::int, b :: text from t where e = :e", {"e"}, "select a::int, b :: text from t where e = ?"},
        {"select 1 -- :comment\nfrom t /* :block */ where f = :f", {"f"}, "select 1 -- :comment\nfrom t /* :block */ where f = ?"},
        {"select :p, :P, :q", {"p", "q"}, "select ?, ?, ?"},
        {"select :\"odd name\" from t", {"odd name"}, "select ? from t"},
        {"select 'unterminated :z", {}, "select 'unterminated :z"},
        {"select a : b", {}, "select a : b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Sql);
        const TParsedSQL parsed = ParseSQLParams(QString::fromUtf8(c.Sql));
        EXPECT_EQ(parsed.Names, c.Names);
        EXPECT_EQ(parsed.PositionalText, QString::fromUtf8(c.Positional));
    }
    // Occurrences, unlike Names, keeps the repeat and its own spelling, so it has one entry for
    // each question mark in the positional text.
    EXPECT_EQ(ParseSQLParams(QStringLiteral("select :p, :P")).Occurrences, QStringList({"p", "P"}));
}

TEST(DataSetParams, ANewCommandTextKeepsTheValuesOfParametersThatStay)
{
    TMemDataSet ds;
    ds.SetCommandText(QStringLiteral("select * from t where a = :a and b = :b"));
    ASSERT_EQ(ds.Params().Count(), 2);
    // The name is found regardless of case, and assigning the integer 7 also sets the data type,
    // which is checked after the text changes.
    ds.Params().ParamByName(QStringLiteral("A")).SetValue(7);
    ds.SetCommandText(QStringLiteral("select * from t where a = :a"));
    ASSERT_EQ(ds.Params().Count(), 1);
    EXPECT_EQ(ds.Params()[0].Value(), QVariant(7));
    EXPECT_EQ(ds.Params()[0].DataType(), ftInteger);
    EXPECT_THROW(ds.Params().ParamByName(QStringLiteral("b")), EDatabaseError);

    ds.SetParamCheck(false);
    ds.SetCommandText(QStringLiteral("select :zz"));
    EXPECT_EQ(ds.Params().Count(), 1) << "without ParamCheck the list is left alone";
}

class MemDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database is registered by name, and Conn finds it through that same name, so the two
        // strings must agree.
        Db = TMemDatabase::Create(QStringLiteral("layer-db"));
        TMemResult r;
        r.Defs = Defs();
        r.Rows = {{QStringLiteral("x"), 1}};
        Db->SetResult(QStringLiteral("select x"), r);
        TMemResult bad;
        bad.Error = QStringLiteral("no such table: t");
        Db->SetResult(QStringLiteral("select bad"), bad);
        Conn.SetDatabaseName(QStringLiteral("layer-db"));
    }

    std::shared_ptr<TMemDatabase> Db;
    TMemConnection Conn;
};

TEST_F(MemDatabaseTest, OpeningConnectsAndAFailureLeavesTheDatasetClosed)
{
    TMemDataSet ds;
    ds.SetConnection(&Conn);
    ds.SetCommandText(QStringLiteral("select x"));
    // Conn was never opened by the test; opening the data set does it.
    ds.Open();
    EXPECT_TRUE(Conn.Connected());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("database")).AsString(), QStringLiteral("x"));

    // The data set is still open on "select x" here. The new text has to end that state, or the
    // next Open would not run the failing query.
    ds.SetCommandText(QStringLiteral("select bad"));
    try {
        ds.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("no such table: t"));
    }
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 0);
    // A count of 1 shows that the failing text did reach the database and was not tried again.
    EXPECT_EQ(Db->RunCount(QStringLiteral("select bad")), 1);

    ds.SetCommandText(QStringLiteral("select x"));
    ds.Open();
    Conn.Close();
    EXPECT_FALSE(ds.Active()) << "closing the connection closes its datasets";
}

TEST_F(MemDatabaseTest, DescribingColumnsFetchesNoRow)
{
    TMemDataSet ds;
    ds.SetConnection(&Conn);
    ds.SetCommandText(QStringLiteral("select x"));
    // Only the column definitions are wanted, so the data set must still be inactive afterwards.
    ds.UpdateFieldDefs();
    EXPECT_FALSE(ds.Active());
    ASSERT_EQ(ds.FieldDefs().Count(), 2);
    EXPECT_EQ(ds.FieldDefs()[0], TFieldDef(QStringLiteral("Database"), ftWideString, 30, faRequired));
}

TEST_F(MemDatabaseTest, ACloneIsClosedWithoutLoginPromptAndReachesTheSameDatabase)
{
    Conn.SetLoginPrompt(true);
    Conn.Open();
    // The caller owns the clone. Its source is open and has the login prompt on, so both
    // differences below come from cloning.
    std::unique_ptr<TCustomConnection> copy(Conn.CloneClosed());
    // This assertion also guards the static_cast further down.
    ASSERT_NE(qobject_cast<TMemConnection *>(copy.get()), nullptr);
    EXPECT_FALSE(copy->Connected());
    EXPECT_FALSE(copy->LoginPrompt());
    EXPECT_EQ(static_cast<TMemConnection *>(copy.get())->DatabaseName(), QStringLiteral("layer-db"));
    copy->Open();
    EXPECT_TRUE(copy->Connected());

    // An unregistered name fails only at Open, not when it is set, and leaves the connection
    // closed.
    TMemConnection unknown;
    unknown.SetDatabaseName(QStringLiteral("no-such-db"));
    EXPECT_THROW(unknown.Open(), EDatabaseError);
    EXPECT_FALSE(unknown.Connected());
}
