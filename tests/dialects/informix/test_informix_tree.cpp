// The Informix dialect beyond what cases/ shows as text: the scanner's token
// kinds, the trees of its own forms (database prefixes, SKIP and FIRST, the
// statement's LIMIT and FOR, postfix operators, constructors, literals),
// printing, cloning and the nesting limits.
#include "InformixTree.h"
#include "common/scanner_render.h"
#include "core/vxSQLBuilder.h"
#include "dialects/informix/INFORMIXNodes.h"
#include "dialects/informix/INFORMIXScan.h"
#include "dialects/vxStartup.h"
#include "platform/Exception.h"
#include "platform/Resources.h"

using namespace informix_test;

namespace {

// --- scanner --------------------------------------------------------------------------

TEST(InformixScanner, TokenKinds)
{
    // Each row gives an input and its rendered tokens: the kind, then the token's text in
    // brackets. A lone underscore stands for blank space, and an exclamation mark after the
    // bracket marks a token that is unfinished or malformed, as with "{ open", "1e", "0x" or a
    // single "|". Both comment forms nest, so "{ a { b } c }x" is one comment and then x.
    struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        {"SELECT {a comment} 1", "SELECT[SELECT] _ brace comment[{a comment}] _ integer[1]"},
        {"{ a { b } c }x", "brace comment[{ a { b } c }] identifier[x]"},
        {"SET{1,2}", "SET[SET] brace comment[{1,2}]"},
        {"{ open", "brace comment[{ open]!"},
        {"/* a /* b */ c */ a/b", "block comment[/* a /* b */ c */] _ identifier[a] \"/\"[/] identifier[b]"},
        {"--", "line comment[--]"},
        {"db1:customer", "database prefix[db1:] identifier[customer]"},
        {"col::int", "database prefix[col:] colon parameter[:int]"},
        {"db@srv:tab \"db\":tab \"db\"@srv:tab",
         "database prefix[db@srv:] identifier[tab] _ database prefix[\"db\":] identifier[tab] _ "
         "database prefix[\"db\"@srv:] identifier[tab]"},
        {"db@srv tab@ s:x \"x\"::int", "identifier[db] at parameter[@srv] _ identifier[tab] at parameter[@] _ "
                                   "database prefix[s:] identifier[x] _ double quoted string[\"x\"] \"::\"[::] INT[int]"},
        {"col ::int", "identifier[col] _ \"::\"[::] INT[int]"},
        {":30 : 30", "colon parameter[:30] _ \":\"[:] _ integer[30]"},
        {"1e 0x 0X1F 1. 1.5 1e3 1.5e-3",
         "real[1e]! _ hex number[0x]! _ hex number[0X1F] _ real[1.] _ real[1.5] _ real[1e3] _ real[1.5e-3]"},
        {"'it''s' 'abc", "string['it''s'] _ string['abc]!"},
        {"? ?1 ?name ?= @ @v", "question parameter[?] _ question parameter[?1] _ question parameter[?name] _ "
                               "\"?=\"[?=] _ at parameter[@] _ at parameter[@v]"},
        {"! | % & ^", "\"!=\"[!]! _ \"||\"[|]! _ unknown character[%] _ unknown character[&] _ unknown character[^]"},
        {"SeLeCt \"a b\" x[1,2] a#int .* e", "SELECT[SeLeCt] _ double quoted string[\"a b\"] _ identifier[x] \"[\"[[] "
                                            "integer[1] \",\"[,] integer[2] \"]\"[]] _ identifier[a] \"#\"[#] INT[int] _ "
                                            "\".*\"[.*] _ identifier[e]"},
    };
    // The whole token string is compared at once, so a change in one token's kind, text or blank
    // shows up. The rows pin how a colon is read: "col::int" becomes the prefix "col:" and the
    // parameter ":int", while a blank before the colons or a quoted name, as in "x"::int, leaves
    // "::" as an operator.
    for (const auto &c : cases)
        EXPECT_EQ(RenderTokens<INFORMIXScanner>(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

// --- trees ------------------------------------------------------------------------------

class InformixTree : public InformixTreeTest
{
protected:
    // Gives the query block at AIndex of the statement, the first one by default, or null when the
    // item there is of another class. Callers here use the result directly, so a wrong class would
    // crash the test instead of failing it.
    static TSQLSubQuerySelectExpression *Block(TSQLSubSelectStatement *AStatement, int AIndex = 0)
    {
        return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(AIndex));
    }
    // Looks at the first block only. In a UNION the later blocks have extenders of their own that
    // this helper does not reach.
    static TinfSQLSubQuerySelectExpressionExtender *BlockExtender(TSQLSubSelectStatement *AStatement)
    {
        return InformixExtender<TinfSQLSubQuerySelectExpressionExtender>(Block(AStatement));
    }
    // Joins the name's parts in stored order, which runs from the object outwards: db:owner.tab
    // gives "tab,owner,db". An empty part leaves two commas side by side, so db:tab gives
    // "tab,,db" and cannot be confused with owner.tab, which gives "tab,owner".
    static QString Parts(TSQLQualifiedName *AName)
    {
        QStringList parts;
        for (int i = 0; i < AName->Count(); ++i)
            parts << AName->Items(i)->Token();
        return parts.join(QLatin1Char(','));
    }
};

// Informix's names of database objects: database[@server]:[owner.]name, the
// owner quoted or not; a quoted database ("db":) reads too (Informix itself
// takes no quoted database name, but the printer quotes a name that needs
// it). Without an owner the owner is an empty part, so db:tab is never read
// or written as the owner db's table.
TEST_F(InformixTree, DatabasePrefixesGiveTheDatabaseAsOutermostPart)
{
    const struct
    {
        // Parts is in the order of the Parts helper, innermost first. Server is empty when none
        // was written. Printed differs from Text where quotes are dropped, and keeps them where
        // the name needs them, as in "d""b", whose doubled quote is stored as a single one.
        const char *Text, *Parts, *Server, *Printed;
    } cases[] = {
        // Names are quoted in print only where they must be.
        {"SELECT * FROM db:owner.tab", "tab,owner,db", "", "SELECT * FROM db:owner.tab"},
        {"SELECT * FROM db:tab", "tab,,db", "", "SELECT * FROM db:tab"},
        {"SELECT * FROM owner.tab", "tab,owner", "", "SELECT * FROM owner.tab"},
        {"SELECT * FROM db:ow.er.tab", "tab,er,ow,db", "", "SELECT * FROM db:ow.er.tab"},
        {"SELECT * FROM db:a.b.c.tab", "tab,c,b,a,db", "", "SELECT * FROM db:a.b.c.tab"},
        {"SELECT * FROM db:\"owner\".tab", "tab,owner,db", "", "SELECT * FROM db:owner.tab"},
        {"SELECT * FROM db:\"Owner\".\"Tab\" t", "Tab,Owner,db", "", "SELECT * FROM db:Owner.Tab t"},
        {"SELECT * FROM stores_demo@butler:informix.stock", "stock,informix,stores_demo", "butler",
         "SELECT * FROM stores_demo@butler:informix.stock"},
        {"SELECT * FROM db@srv:\"owner\".tab", "tab,owner,db", "srv", "SELECT * FROM db@srv:owner.tab"},
        {"SELECT * FROM db@srv:tab x", "tab,,db", "srv", "SELECT * FROM db@srv:tab x"},
        {"SELECT * FROM \"db\":\"owner\".\"tab\"", "tab,owner,db", "", "SELECT * FROM db:owner.tab"},
        {"SELECT * FROM \"Db\"@srv:tab", "tab,,Db", "srv", "SELECT * FROM Db@srv:tab"},
        {"SELECT * FROM \"d\"\"b\":tab", "tab,,d\"b", "", "SELECT * FROM \"d\"\"b\":tab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st);
        // Each statement has a single source, so the first item of the FROM clause holds the name
        // under test.
        auto *source = dynamic_cast<TSQLFromObject *>(Block(st.get())->From->Items(0));
        ASSERT_NE(source, nullptr);
        TSQLDatabaseObject *name = source->FromObj.get();
        EXPECT_EQ(Parts(name), QString::fromLatin1(c.Parts));
        // The outermost part is the last one, and it is the part that carries the server. The cast
        // gives null for a part of another class, for example the owner in owner.tab.
        auto *atServer = dynamic_cast<TinfDatabaseAtServer *>(name->Items(name->Count() - 1));
        // Both a part of another class and a database part without a server come out as an empty
        // string, so one comparison covers rows with and without a server.
        EXPECT_EQ(atServer && atServer->Server ? atServer->Server->Token() : QString(), QString::fromLatin1(c.Server));
        // Printed with the colon (and the server) where it was read, so it
        // reads back as the same tree.
        const QString printed = Sql(st.get());
        EXPECT_EQ(printed, QString::fromLatin1(c.Printed));
        auto again = Parse<TSQLSelectStatement>(printed);
        ASSERT_TRUE(again) << printed.toStdString();
        // Equal text would not prove an equal tree, since a part could move between database and
        // owner and still print alike. Comparing the shapes of both trees catches that.
        EXPECT_EQ(vxTreeShape(again.get()), vxTreeShape(st.get())) << printed.toStdString();
    }

    // Routines and types take the same prefixes and are written alike.
    const struct
    {
        const char *Text, *Parts, *Printed;
    } names[] = {
        {"stores:owner.f(1)", "f,owner,stores", "stores:owner.f(1)"},
        {"stores:f(1)", "f,,stores", "stores:f(1)"},
        {"stores@srv:owner.f(1)", "f,owner,stores", "stores@srv:owner.f(1)"},
        {"owner.f(1)", "f,owner", "owner.f(1)"},
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.Text);
        // Here the prefix belongs to the function's name, so the parts are read from the call's
        // Name and not from a FROM source. The checks are otherwise those of the tables above:
        // parts, printed text, then the shape after a second parse.
        auto function = Expr(QString::fromLatin1(c.Text));
        auto *call = dynamic_cast<TSQLExpressionFunction *>(function.get());
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(Parts(call->Name.get()), QString::fromLatin1(c.Parts));
        const QString printed = Sql(call);
        EXPECT_EQ(printed, QString::fromLatin1(c.Printed));
        auto again = Expr(printed);
        ASSERT_TRUE(again);
        EXPECT_EQ(vxTreeShape(again.get()), vxTreeShape(call));
    }
    // For type names only the text is checked. It has to come back unchanged, including the colon
    // and the server.
    for (const char *text : {"CAST(a AS db:owner.t)", "CAST(a AS db:t)", "CAST(a AS db@srv:owner.t)"}) {
        SCOPED_TRACE(text);
        auto cast = Expr(QString::fromLatin1(text));
        ASSERT_TRUE(cast);
        EXPECT_EQ(Sql(cast.get()), QString::fromLatin1(text));
    }

    // A blank ends the prefix: "db @srv:t" and "db@ srv:t" are no names.
    for (const char *text : {"SELECT * FROM db @srv:t", "SELECT * FROM db@ srv:t", "SELECT * FROM db@srv :t"})
        EXPECT_THROW(ParseAny(QString::fromLatin1(text)), EvxSQLError) << text;
}

// SKIP, FIRST and its variants are kept on the extender of the query block, not on the statement,
// so each block of a UNION can have its own. DISTINCT and UNIQUE stay in the block's ordinary
// SelectMode.
TEST_F(InformixTree, SkipAndFirstGoToTheBlockExtender)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT SKIP 10 FIRST 5 DISTINCT a FROM t"));
    ASSERT_TRUE(st);
    auto *extender = BlockExtender(st.get());
    ASSERT_NE(extender, nullptr);
    // The counts are kept as text, not as numbers, so they are compared with strings.
    EXPECT_EQ(extender->SkipCount, QStringLiteral("10"));
    ASSERT_TRUE(extender->SelectRowsType);
    // The token holds the keyword in the dialect's own spelling, "First", although the input had
    // it in upper case.
    EXPECT_EQ(extender->SelectRowsType->Token(), QStringLiteral("First"));
    EXPECT_EQ(extender->SelectCount, QStringLiteral("5"));
    EXPECT_TRUE(dynamic_cast<TSQLSubQuerySelectModeDistinct *>(Block(st.get())->SelectMode.get()));
    // FIRST, LIMIT and MIDDLE all fill the same SelectRowsType. The loop reuses st and extender on
    // purpose: the checks after it look at the last text, "middle 5 unique", so that text must
    // stay at the end of the list.
    for (const char *text : {"select first 5 a from t", "select limit 5 a from t", "select middle 5 unique a from t"}) {
        st = Parse<TSQLSelectStatement>(QString::fromLatin1(text));
        ASSERT_TRUE(st) << text;
        // The extender is part of the tree that st holds, so it has to be fetched again after
        // every parse. The pointer from the statement before must not be used any more.
        extender = BlockExtender(st.get());
        ASSERT_TRUE(extender && extender->SelectRowsType) << text;
        EXPECT_TRUE(extender->SkipCount.isEmpty()) << text;
    }
    EXPECT_EQ(extender->SelectRowsType->Token(), QStringLiteral("Middle"));
    EXPECT_TRUE(dynamic_cast<TSQLSubQuerySelectModeUnique *>(Block(st.get())->SelectMode.get()));
    // The counts are whole-number literals.
    EXPECT_THROW(ParseAny(QStringLiteral("SELECT FIRST ? a FROM t")), EvxSQLError);
}

// A LIMIT after ORDER BY and the FOR clause apply to the whole statement, so they sit on the
// statement's extender, unlike the row limits written right after SELECT, which belong to a block.
TEST_F(InformixTree, LimitAndForClausesGoToTheStatementExtender)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM t ORDER BY a LIMIT 10 FOR UPDATE OF a, b"));
    ASSERT_TRUE(st);
    // The extender is asked for on the statement itself. Going through BlockExtender would give
    // the one that holds SKIP and FIRST.
    auto *extender = InformixExtender<TinfSQLSelectStatementExtender>(st.get());
    ASSERT_NE(extender, nullptr);
    ASSERT_TRUE(extender->Limit);
    ASSERT_TRUE(extender->forClause);
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a FROM t ORDER BY a LIMIT 10 FOR UPDATE OF a, b"));
    // LIMIT before FOR, each on a line of its own when main parts start lines.
    TSQLBuilder builder;
    // A builder with default settings puts main parts on lines of their own and writes keywords
    // capitalised, unlike the one-line, upper-case text of Sql. CR LF pairs are turned into LF
    // first so that the expected ending can be written with plain line feeds.
    const QString lines = st->SimpleSQL(&builder).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(lines.endsWith(QStringLiteral("\nLimit 10\nFor Update Of a, b"))) << lines.toStdString();
    // A cloned statement keeps both, and SKIP and FIRST of its blocks.
    st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT SKIP 2 FIRST 3 a FROM t UNION SELECT FIRST 4 b FROM u LIMIT 5 FOR READ ONLY"));
    ASSERT_TRUE(st);
    // Clone returns a raw pointer that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<TSQLSubSelectStatement> clone(st->Clone(Ctx()));
    EXPECT_EQ(Sql(clone.get()), Sql(st.get()));
    // The comparison with the source alone would also pass if both texts had lost a clause. The
    // literal text proves that SKIP, both FIRST, LIMIT and FOR are really there.
    EXPECT_EQ(Sql(clone.get()),
              QStringLiteral("SELECT SKIP 2 FIRST 3 a FROM t UNION SELECT FIRST 4 b FROM u LIMIT 5 FOR READ ONLY"));
    // A sub-query keeps its own LIMIT.
    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM (SELECT a FROM t ORDER BY a LIMIT 5) d"));
    ASSERT_TRUE(st);
    // LIMIT 5 must be printed inside the brackets. Outside them it would limit the outer
    // statement.
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT * FROM (SELECT a FROM t ORDER BY a LIMIT 5) d"));
    // FOR UPDATE needs OF.
    EXPECT_THROW(ParseAny(QStringLiteral("SELECT a FROM t FOR UPDATE")), EvxSQLError);
}

// The setting decides whether "text" is a name or a string constant. The test switches it off and
// on again on one provider, and the order of the steps matters because each parse and each print
// uses the value set at that moment.
TEST_F(InformixTree, DoubleQuotesFollowTheQuotedIdentifiersSetting)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT \"a b\" FROM t"));
    ASSERT_TRUE(st);
    auto *item = dynamic_cast<TSQLSelectItemExpression *>(Block(st.get())->SelectItems->Items(0));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(dynamic_cast<TSQLExpressionColumn *>(item->Expression.get()));
    EXPECT_EQ(Provider->QuoteBegin(), QStringLiteral("\""));

    // Without quoted identifiers a name is written without quotes.
    Provider->SetSupportQuotedIdentifiers(false);
    // The tree was parsed while quoted names were on, and only the printing happens after the
    // switch. The quotes are thus decided when the text is written and are not stored in the tree.
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a b FROM t"));
    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT \"a b\" FROM t"));
    ASSERT_TRUE(st);
    item = dynamic_cast<TSQLSelectItemExpression *>(Block(st.get())->SelectItems->Items(0));
    ASSERT_NE(item, nullptr);
    // The same text now gives a constant in place of the column found before the switch.
    EXPECT_TRUE(dynamic_cast<TSQLExpressionConstant *>(item->Expression.get()));
    EXPECT_TRUE(Provider->QuoteBegin().isEmpty());
    // Where a name must stand, "text" is now no name.
    EXPECT_THROW(ParseAny(QStringLiteral("SELECT a FROM \"t\"")), EvxSQLError);
    // The SQL context keeps its scanner from one parse to the next.
    std::unique_ptr<TSQLSelectStatement> kept(Ctx()->ParseSelect(QStringLiteral("SELECT \"a\" FROM t")));
    ASSERT_TRUE(kept);
    item = dynamic_cast<TSQLSelectItemExpression *>(Block(kept.get())->SelectItems->Items(0));
    EXPECT_TRUE(item && dynamic_cast<TSQLExpressionConstant *>(item->Expression.get()));
    // The provider's list of string token kinds follows the setting too: three kinds while double
    // quotes mean text, and only ifxkString once quoted names are on again.
    EXPECT_EQ(Provider->GetStringTokenIds(),
              (std::vector<int>{ifxkString, ifxkQuotedIdentifier, ifxkDoubleQuotedText}));
    // This comes before the next parse so that the context, which has just read "a" as text, has
    // to take up the changed setting.
    Provider->SetSupportQuotedIdentifiers(true);
    // The scanner kept from the last parse reads "text" as a name again.
    kept.reset(Ctx()->ParseSelect(QStringLiteral("SELECT \"a\" FROM \"t\"")));
    ASSERT_TRUE(kept);
    item = dynamic_cast<TSQLSelectItemExpression *>(Block(kept.get())->SelectItems->Items(0));
    EXPECT_TRUE(item && dynamic_cast<TSQLExpressionColumn *>(item->Expression.get()));
    EXPECT_EQ(Provider->GetStringTokenIds(), (std::vector<int>{ifxkString}));
}

// An ON closes the nearest join still open, so the text reads as t1 JOIN (t2 JOIN t3 ON c2 = 1) ON
// c1 = 1.
TEST_F(InformixTree, JoinsBeforeTheirOnGroupWithTheJoinedSource)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM t1 JOIN t2 JOIN t3 ON c2 = 1 ON c1 = 1"));
    ASSERT_TRUE(st);
    TSQLFromClause *from = Block(st.get())->From.get();
    // Two items, not three: t1 and the group that holds t2 and t3.
    ASSERT_EQ(from->Count(), 2);
    auto *group = dynamic_cast<TSQLFromGroup *>(from->Items(1));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(dynamic_cast<TSQLJoinKindInner *>(group->JoinKind.get()));
    // A join condition hangs on the item to the right of its JOIN. The outer condition is
    // therefore on the group, and the inner one on t3, the group's second item.
    EXPECT_EQ(Sql(group->JoinOn.get()), QStringLiteral("c1 = 1"));
    ASSERT_EQ(group->Count(), 2);
    EXPECT_EQ(Sql(group->Items(1)->JoinOn.get()), QStringLiteral("c2 = 1"));
}

TEST_F(InformixTree, PostfixOperators)
{
    auto cast = Expr(QStringLiteral("(x)::INTEGER"));
    ASSERT_TRUE(cast);
    EXPECT_TRUE(dynamic_cast<TSQLExpressionCastOperator *>(cast.get()));
    // The printer puts a blank before "::" even after a bracket, where the input had none and
    // needs none, so every cast is written the same way.
    EXPECT_EQ(Sql(cast.get()), QStringLiteral("(x) ::INTEGER"));
    cast = Expr(QStringLiteral("x ::integer"));
    ASSERT_TRUE(cast);
    // Written with the space: "x::" would read back as a database prefix.
    EXPECT_EQ(Sql(cast.get()), QStringLiteral("x ::INTEGER"));
    // The scanner takes "x:" as a database prefix and ":integer" as a parameter, which leaves no
    // expression to parse.
    EXPECT_THROW(ParseAny(QStringLiteral("x::integer"), TvxParseEntry::Expression), EvxSQLError);

    auto substring = Expr(QStringLiteral("col[1,3]"));
    auto *op = dynamic_cast<TinfSQLSubstringOperator *>(substring.get());
    ASSERT_NE(op, nullptr);
    // The bounds of a substring are kept as text, like the counts of SKIP and FIRST.
    EXPECT_EQ(op->First, QStringLiteral("1"));
    EXPECT_EQ(op->Last, QStringLiteral("3"));

    auto column = Expr(QStringLiteral("t.col.fld"));
    auto *c = dynamic_cast<TSQLExpressionColumn *>(column.get());
    ASSERT_NE(c, nullptr);
    // From the text alone a field of a column cannot be told from a column of an owner's table, so
    // the whole dotted name stays one column with three parts, innermost first.
    EXPECT_EQ(Parts(c->Column.get()), QStringLiteral("fld,col,t"));
    auto field = Expr(QStringLiteral("f(x).fld"));
    // After a function call the dot cannot belong to a name, so here the field becomes a node of
    // its own with the call as its left side.
    auto *selection = dynamic_cast<TSQLExpressionFieldSelection *>(field.get());
    ASSERT_NE(selection, nullptr);
    EXPECT_TRUE(dynamic_cast<TSQLExpressionFunction *>(selection->LExpression.get()));
    // One level for the five operators, from left to right.
    auto sum = Expr(QStringLiteral("a + b * c"));
    // The top operator is "*" and its left side is "a + b", so the tree means (a + b) * c. Usual
    // precedence would put "+" at the top with b * c on its right.
    auto *mul = dynamic_cast<TSQLExpressionOperatorBinary *>(sum.get());
    ASSERT_NE(mul, nullptr);
    EXPECT_EQ(mul->OperatorObj->OperatorName, QStringLiteral("*"));
    EXPECT_EQ(Sql(mul->LExpression.get()), QStringLiteral("a + b"));
}

// The same keywords can start a list of values or a sub-query, and the two give different node
// classes: ROW(1, 'a') is a constructor with two items, MULTISET(SELECT ...) a collection with a
// SubQuery.
TEST_F(InformixTree, ConstructorsAndCollections)
{
    auto row = Expr(QStringLiteral("ROW(1, 'a')"));
    auto *constructor = dynamic_cast<TinfSQLConctructorExpression *>(row.get());
    ASSERT_NE(constructor, nullptr);
    EXPECT_EQ(constructor->Name, QStringLiteral("Row"));
    EXPECT_EQ(constructor->Count(), 2);
    auto multiset = Expr(QStringLiteral("MULTISET(SELECT a FROM t)"));
    auto *collection = dynamic_cast<TinfSQLCollectionSubquery *>(multiset.get());
    ASSERT_NE(collection, nullptr);
    EXPECT_TRUE(collection->SubQuery);
    // The braces make a comment, as the scanner test shows for "SET{1,2}", so the parser sees SET
    // with nothing after it.
    EXPECT_THROW(ParseAny(QStringLiteral("SET{1, 2}"), TvxParseEntry::Expression), EvxSQLError);
    // Keywords in upper case.
    TSQLBuilder upper;
    // The keyword format is a setting of the builder, so the same builder serves the expression
    // and the statement below. It must reach the dialect's own words, MULTISET, SKIP and FIRST, as
    // well as the common ones.
    upper.SetKeywordFormat(akfUpperCase);
    EXPECT_EQ(Expr(QStringLiteral("multiset(1, 2)"))->SimpleSQL(&upper), QStringLiteral("MULTISET(1, 2)"));
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select skip 10 first 20 a from t"));
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->SimpleSQL(&upper).startsWith(QStringLiteral("SELECT SKIP 10 FIRST 20")));
}

TEST_F(InformixTree, LiteralsAndTypes)
{
    // Printed is the normal form of Text: keywords and type names in upper case, and no blank
    // between DATETIME or INTERVAL and its bracket.
    const struct
    {
        const char *Text, *Printed;
    } cases[] = {
        {"DATETIME (2007-12-06 10: 30: 00.000) YEAR TO FRACTION(3)", "DATETIME(2007-12-06 10: 30: 00.000) YEAR TO FRACTION(3)"},
        {"INTERVAL (-5) DAY TO DAY", "INTERVAL(-5) DAY TO DAY"},
        {"INTERVAL (3 10: 15) DAY(2) TO MINUTE", "INTERVAL(3 10: 15) DAY(2) TO MINUTE"},
        {"CURRENT YEAR TO SECOND", "CURRENT YEAR TO SECOND"},
        {"current hour to fraction(5)", "CURRENT HOUR TO FRACTION(5)"},
        {"TODAY", "TODAY"},
        {"5 UNITS DAY", "5 UNITS DAY"},
        {"myseq.NEXTVAL", "myseq.NEXTVAL"},
        {"owner.seq.curval", "owner.seq.CURVAL"},
        {"owner.seq.currval", "owner.seq.currval"}, // CURRVAL is no keyword here: a column
        {"CAST(a AS DECIMAL(10,2))", "CAST(a AS DECIMAL(10,2))"},
        {"(a)::varchar(20)", "(a) ::VARCHAR(20)"},
        {"CAST(a AS DATETIME YEAR TO SECOND)", "CAST(a AS DATETIME YEAR TO SECOND)"},
        {"CAST(a AS INTERVAL DAY(3) TO DAY)", "CAST(a AS INTERVAL DAY( 3) TO DAY)"},
        {"CAST(a AS ROW(x int, y char(2)))", "CAST(a AS ROW(x INT, y CHAR(2)))"},
        {"CAST(a AS SET(int))", "CAST(a AS SET(INT))"},
        {"CAST(a AS double precision)", "CAST(a AS DOUBLE PRECISION)"},
        {"CAST(a AS character varying(10,2))", "CAST(a AS CHARACTER VARYING(10,2))"},
        {"a # int", "a # INT"},
    };
    for (const auto &c : cases) {
        auto e = Expr(QString::fromLatin1(c.Text));
        ASSERT_TRUE(e) << c.Text;
        const QString printed = Sql(e.get());
        EXPECT_EQ(printed, QString::fromLatin1(c.Printed)) << c.Text;
        auto again = Expr(printed);
        ASSERT_TRUE(again) << printed.toStdString();
        // Printing has to be stable: the normal form, parsed and printed once more, must give the
        // same text.
        EXPECT_EQ(Sql(again.get()), printed);
    }
    auto interval = Expr(QStringLiteral("INTERVAL (-5) DAY TO DAY"));
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(interval.get());
    ASSERT_NE(constant, nullptr);
    // The constant keeps its literal as a list of tokens, with an underscore for each blank to
    // print. The minus sign and the 5 are separate tokens, and the blank typed after INTERVAL is
    // not kept.
    EXPECT_EQ(TokensText(constant), QStringLiteral("Interval ( - 5 ) _ Day _ To _ Day"));
    // Inside the literal's brackets "10:30" is 10, the colon and 30; a colon
    // before a name is a parameter there too, and one after a name is the
    // name's database prefix.
    auto time = Expr(QStringLiteral("DATETIME (10:30) HOUR TO MINUTE"));
    ASSERT_TRUE(time);
    // The scanner by itself would read ":30" as a colon parameter. In the literal it is split into
    // a colon and the number, with a blank between them, so that the printed text reads back the
    // same way.
    EXPECT_EQ(TokensText(dynamic_cast<TSQLExpressionConstant *>(time.get())),
              QStringLiteral("DateTime ( 10 : _ 30 ) _ Hour _ To _ Minute"));
    EXPECT_THROW(ParseAny(QStringLiteral("DATETIME (10:p) HOUR TO MINUTE"), TvxParseEntry::Expression), EvxSQLError);
    EXPECT_THROW(ParseAny(QStringLiteral("DATETIME (x:30) HOUR TO MINUTE"), TvxParseEntry::Expression), EvxSQLError);
}

// Function names the dialect knows are printed in its own spelling, so "sum" becomes "Sum" and
// "UPPER" becomes "Upper", while an unknown name such as myagg stays as typed.
TEST_F(InformixTree, FunctionsAndAggregates)
{
    auto count = Expr(QStringLiteral("COUNT(DISTINCT a)"));
    auto *aggregate = dynamic_cast<TSQLExpressionAggregate *>(count.get());
    ASSERT_NE(aggregate, nullptr);
    EXPECT_EQ(aggregate->Prefix, ppDistinct);
    // The expression is a temporary that lives until the end of this statement, so the cast result
    // may be tested here but must not be kept.
    EXPECT_TRUE(dynamic_cast<TSQLExpressionAggregate *>(Expr(QStringLiteral("COUNT(*)")).get()));
    // A quantifier is kept for any function.
    EXPECT_EQ(Sql(Expr(QStringLiteral("UPPER(DISTINCT a)")).get()), QStringLiteral("Upper(DISTINCT a)"));
    EXPECT_EQ(Sql(Expr(QStringLiteral("myagg(ALL a)")).get()), QStringLiteral("myagg(ALL a)"));
    EXPECT_EQ(Sql(Expr(QStringLiteral("sum(all a)")).get()), QStringLiteral("Sum(ALL a)"));
    // LEFT and RIGHT are also join keywords. Followed by a bracket in an expression they must
    // still read as functions.
    EXPECT_EQ(Sql(Expr(QStringLiteral("left(a, 2) || right(b, 1)")).get()), QStringLiteral("Left(a, 2) || Right(b, 1)"));
}

// The position of NOT decides the tree: in front of the condition it wraps it in a
// TSQLExpressionNot, before LIKE it only sets HaveNot on the LIKE node.
TEST_F(InformixTree, ConditionsAndParameters)
{
    auto notLike = Logical(QStringLiteral("NOT a LIKE 'x%'"));
    EXPECT_TRUE(dynamic_cast<TSQLExpressionNot *>(notLike.get()));
    auto like = Logical(QStringLiteral("a NOT LIKE 'x%'"));
    auto *template_ = dynamic_cast<TSQLExpressionLikeTemplate *>(like.get());
    ASSERT_NE(template_, nullptr);
    EXPECT_TRUE(template_->HaveNot);
    // These conditions lack their left operand. They parse only when the last argument turns
    // strict reading off, and with strict reading the same texts must throw.
    for (const char *text : {"LIKE 'a%'", "IS NULL", "= TRUE"}) {
        EXPECT_TRUE(Logical(QString::fromLatin1(text), false)) << text;
        EXPECT_THROW(ParseAny(QString::fromLatin1(text), TvxParseEntry::LogicalExpression, true), EvxSQLError) << text;
    }
    auto any = Logical(QStringLiteral("a = ANY (SELECT b FROM t)"));
    auto *cmp = dynamic_cast<TSQLExpressionOperatorBinary *>(any.get());
    ASSERT_NE(cmp, nullptr);
    // ANY does not replace the comparison. The "=" stays an ordinary binary operator, and its
    // right side is the node that holds the kind of comparison and the sub-query.
    auto *set = dynamic_cast<TSQLExpressionCompWithSubQuery *>(cmp->RExpression.get());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->CompareType, cwsAny);
    const struct
    {
        // A parameter is split into its sign and its name. A plain "?" has no name, and the check
        // below treats a missing Name as an empty one.
        const char *Text, *Symbol, *Name;
    } params[] = {{"?", "?", ""}, {":name", ":", "name"}, {"@v", "@", "v"}};
    for (const auto &c : params) {
        auto e = Expr(QString::fromLatin1(c.Text));
        auto *p = dynamic_cast<TSQLExpressionParameter *>(e.get());
        ASSERT_NE(p, nullptr) << c.Text;
        EXPECT_EQ(p->Symbol->Token(), QString::fromLatin1(c.Symbol));
        EXPECT_EQ(p->Name ? p->Name->Token() : QString(), QString::fromLatin1(c.Name));
    }
}

// 200 nested brackets parse, in an expression and in a condition; 3,000
// give the engine's clean "too complex" error; a long list parses.
TEST_F(InformixTree, DeepBracketsAndLongLists)
{
    // Puts ALevels opening brackets before the inner text and as many closing ones after it, so
    // the text is balanced at any depth and a failure can only come from the nesting.
    auto text = [](int ALevels, const char *ABefore, const char *AInner, const char *AAfter) -> QString {
        return QString::fromLatin1(ABefore) + QString(ALevels, QLatin1Char('(')) + QString::fromLatin1(AInner) +
               QString(ALevels, QLatin1Char(')')) + QString::fromLatin1(AAfter);
    };
    const struct
    {
        const char *Before, *Inner, *After;
    } cases[] = {
        {"SELECT ", "a + 1", " FROM t"},
        {"SELECT a FROM t WHERE ", "a = 1", ""},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(Parse<TSQLSelectStatement>(text(200, c.Before, c.Inner, c.After))) << c.Before << c.Inner;
        try {
            ParseAny(text(3000, c.Before, c.Inner, c.After));
            // Reached only if the parse returns without an error. An exception of another class is
            // not caught below and fails the test as well.
            ADD_FAILURE() << "3,000 brackets parsed: " << c.Before << c.Inner;
        } catch (const EvxSQLError &E) {
            // Only the start of the message is compared, so further text may follow it.
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The statement is too complex to parse.")))
                << E.Message().toStdString();
        }
    }
    QStringList items;
    // The 2,000 items stand side by side, not inside one another, so their number must not count
    // towards the nesting limit.
    for (int i = 0; i < 2000; ++i)
        items << QStringLiteral("a%1 + 1").arg(i);
    EXPECT_TRUE(Parse<TSQLSelectStatement>(QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) +
                                           QStringLiteral(" FROM t")));
}

TEST(InformixResources, KeywordAndFunctionLists)
{
    // The resource holds one keyword per line. Empty parts are skipped, so a line feed at the end
    // of the text adds no entry to the count.
    const QStringList keywords =
        QString::fromUtf8(vxplatform::LoadResource(QStringLiteral("KEYWORDS"),
                                                   QStringLiteral("INFORMIXSYNTAXPROVIDER_KEYWORDS")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(keywords.size(), 688);
    EXPECT_EQ(keywords.first(), QStringLiteral("aao"));
    EXPECT_EQ(keywords.last(), QStringLiteral("xunload"));
    // The scanner's table is separate from the resource list and much shorter, 152 words against
    // 688, so a word added to one does not appear in the other.
    EXPECT_EQ(INFORMIXScanner::Keywords().size(), 152u);
    // Lookup ignores case: "avg" and "SELECT" are both found. The fixed numbers catch a shift of
    // the token kinds, for example when a keyword is inserted before these two.
    EXPECT_EQ(INFORMIXScanner::KeywordKind(u"avg"), 13);
    EXPECT_EQ(INFORMIXScanner::KeywordKind(u"SELECT"), 40);

    const QString text = QString::fromUtf8(
        vxplatform::LoadResource(QStringLiteral("FUNCTIONS"), QStringLiteral("INFORMIXSYNTAXPROVIDER_FUNCTIONS")));
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // Empty lines are kept here, unlike in the keyword list. The lines are read in groups of four,
    // so dropping an empty one would shift every group after it.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // The text ends with a line break, so the split leaves an empty string at the end that belongs
    // to no group. The check of the ending above makes sure that this removes nothing else.
    lines.removeLast();
    ASSERT_EQ(lines.size() % 4, 0);
    // Four lines describe one function, so 73 functions are 292 lines. The first group starts with
    // "abs", "ABS" and "ABS(%CURSOR%)".
    EXPECT_EQ(lines.size() / 4, 73);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("abs"), QStringLiteral("ABS"), QStringLiteral("ABS(%CURSOR%)")}));
    EXPECT_TRUE(lines.contains(QStringLiteral("CASE %CURSOR% WHEN THEN END CASE")));
    EXPECT_TRUE(lines.contains(QStringLiteral("in (%CURSOR%)")));
}

} // namespace
