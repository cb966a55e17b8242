// The DB2 dialect beyond what cases/ shows as text: the scanner's token
// kinds, the trees of its own forms, the reading chosen where a text has two,
// the trailing clauses and their print, the naming conventions, cloning, and
// the keyword and function lists.
#include "DB2Tree.h"
#include "common/scanner_render.h"
#include "dialects/db2/DB2Nodes.h"
#include "dialects/db2/DB2Scan.h"
#include "dialects/interbase/vxIBSynProvider.h"
#include "platform/Resources.h"

using namespace db2_test;

namespace {

// --- scanner --------------------------------------------------------------------------

TEST(DB2Scanner, TokenKinds)
{
    struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        {"SELECT select Select1", "SELECT[SELECT] _ SELECT[select] _ identifier[Select1]"},
        {"#tmp $x _a a@b", "identifier[#tmp] _ identifier[$x] _ identifier[_a] _ identifier[a@b]"},
        {"X'0A' X'ab''cd' x1 x", "hex string[X'0A'] _ hex string[X'ab'] string['cd'] _ identifier[x1] _ identifier[x]"},
        {"UX'0041' N'abc' g'abc' GX'00' ux gxy",
         "unicode hex string[UX'0041'] _ graphic string[N'abc'] _ graphic string[g'abc'] _ graphic string[GX'00'] _ "
         "identifier[ux] _ identifier[gxy]"},
        {"1.e5 .5 1.e 1end", "real[1.e5] _ real[.5] _ real[1.e]! _ real[1e]! identifier[nd]"},
        {"a.* tab.col", "identifier[a] \".*\"[.*] _ identifier[tab] \".\"[.] identifier[col]"},
        {"/* x /* y */ z */ 1", "block comment[/* x /* y */ z */] _ integer[1]"},
        {"a--b", "identifier[a] line comment[--b]"},
        {":id ? ?x @v @ :\"a b\" ?=",
         "colon parameter[:id] _ question parameter[?] _ question parameter[?x] _ at parameter[@v] _ at parameter[@] _ "
         "colon parameter[:\"a b\"] _ \"?=\"[?=]"},
        {"END-EXEC end-exec END -1", "END-EXEC[END-EXEC] _ END-EXEC[end-exec] _ END[END] _ \"-\"[-] integer[1]"},
        {"END-1", "END-EXEC[END-]! integer[1]"},
        {"!x a ~ b [ \xc3\xa9t\xc3\xa9", "\"!=\"[!]! identifier[x] _ identifier[a] _ ~[~] _ B[b] _ unknown "
                                         "character[[] _ identifier[\xc3\xa9t\xc3\xa9]"},
        {"0x1F", "integer[0] identifier[x1F]"},
    };
    // Read as UTF-8 because one of the cases holds accented letters given as bytes.
    for (const auto &c : cases)
        EXPECT_EQ(RenderTokens<DB2Scanner>(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

// --- trees ------------------------------------------------------------------------------

class DB2Tree : public DB2TreeTest
{
protected:
    static TDB2SQLSelectStatementExtender *StatementExtender(TastNode *ANode)
    {
        return DB2Extender<TDB2SQLSelectStatementExtender>(ANode);
    }
    // Looks in the first query block of the statement only. The result is null when that item is
    // no query block or has no FROM, so callers assert it before use.
    static TSQLFromSource *Source(TSQLSelectStatement *AStatement, int AIndex)
    {
        auto *block = dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(0));
        return block && block->From ? dynamic_cast<TSQLFromSource *>(block->From->Items(AIndex)) : nullptr;
    }
    // Joins the parts in stored order, not in written order, which is what the tests want to see.
    // The cast is unchecked: the list may hold nothing but tokens.
    static QString NameParts(TastNodeWithList *AName)
    {
        QStringList parts;
        for (int i = 0; i < AName->Count(); ++i)
            parts << static_cast<TastToken *>(AName->Items(i))->Token();
        return parts.join(QLatin1Char('|'));
    }
};

// With the innermost part first, index 0 is the object's own name however many qualifiers follow.
// Slash and dot give the same storage: MYLIB/MYFILE becomes MYFILE|MYLIB, and A.B.C.D becomes
// D|C|B|A.
TEST_F(DB2Tree, SystemAndDottedObjectNamesAreStoredInnermostFirst)
{
    // The slash is accepted although the provider still has its default naming; the convention is
    // not needed to read it.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM MYLIB/MYFILE"));
    ASSERT_TRUE(st);
    auto *object = As<TSQLFromObject>(Source(st.get(), 0));
    ASSERT_TRUE(object);
    EXPECT_EQ(NameParts(object->FromObj.get()), QStringLiteral("MYFILE|MYLIB"));
    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM A.B.C.D"));
    ASSERT_TRUE(st);
    object = As<TSQLFromObject>(Source(st.get(), 0));
    ASSERT_TRUE(object);
    EXPECT_EQ(NameParts(object->FromObj.get()), QStringLiteral("D|C|B|A"));
}

// The first ON closes the nearest open join. So T2 JOIN T3 ON A = B forms a group, and ON C = D
// joins that group to T1; the source at index 1 is the group, not T2.
TEST_F(DB2Tree, JoinsBeforeTheirOnGroupWithTheJoinedSource)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM T1 JOIN T2 JOIN T3 ON A = B ON C = D"));
    ASSERT_TRUE(st);
    auto *group = As<TSQLFromGroup>(Source(st.get(), 1));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->Count(), 2);
    // A bare JOIN is stored as an inner join.
    EXPECT_TRUE(dynamic_cast<TSQLJoinKindInner *>(group->JoinKind.get()));
    EXPECT_EQ(Sql(group->JoinOn.get()), QStringLiteral("C = D"));
    auto *t3 = As<TSQLFromSource>(group->Items(1));
    ASSERT_TRUE(t3);
    EXPECT_EQ(Sql(t3->JoinOn.get()), QStringLiteral("A = B"));
}

TEST_F(DB2Tree, JoinKindFlags)
{
    // LEFT, RIGHT and EXCEPTION joins all use the outer join kind, so its class alone does not
    // tell them apart. The Outer flag only records whether the word was written: LEFT JOIN has it
    // false, LEFT OUTER JOIN true.
    struct
    {
        const char *Text;
        bool Left, Outer, Exception;
    } cases[] = {
        {"SELECT * FROM T1 LEFT EXCEPTION JOIN T2 ON T1.K = T2.K", true, false, true},
        {"SELECT * FROM T1 RIGHT EXCEPTION JOIN T2 ON T1.K = T2.K", false, false, true},
        {"SELECT * FROM T1 LEFT OUTER JOIN T2 ON T1.K = T2.K", true, true, false},
        {"SELECT * FROM T1 LEFT JOIN T2 ON T1.K = T2.K", true, false, false},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st) << c.Text;
        TSQLFromSource *t2 = Source(st.get(), 1);
        ASSERT_TRUE(t2) << c.Text;
        auto *kind = dynamic_cast<TSQLJoinKindOuter *>(t2->JoinKind.get());
        ASSERT_TRUE(kind) << c.Text;
        // The side is told by the class of the kind, not by a flag; a RIGHT join fails this cast.
        EXPECT_EQ(dynamic_cast<TSQLJoinKindLeft *>(kind) != nullptr, c.Left) << c.Text;
        EXPECT_EQ(kind->Outer, c.Outer) << c.Text;
        EXPECT_EQ(kind->Exception, c.Exception) << c.Text;
    }
}

// A name before "/" and a call after it could be a function of a library
// (system naming) or a division: it is always the division, so an aggregate
// divided by a column means what it says.
TEST_F(DB2Tree, SlashBeforeACallIsADivision)
{
    // The last text has an ordinary function instead of an aggregate, and no blanks: neither
    // changes the reading.
    for (const char *text : {"x / count(*)", "x/count(*)", "a/b(1)"}) {
        auto e = Expr(QString::fromLatin1(text));
        ASSERT_TRUE(e) << text;
        auto *division = As<TSQLExpressionOperatorBinary>(e.get());
        ASSERT_TRUE(division) << text;
        EXPECT_EQ(division->OperatorObj->OperatorName, QStringLiteral("/")) << text;
        // A library name would have become part of the call's name; here it is a column and the
        // left operand.
        EXPECT_TRUE(dynamic_cast<TSQLExpressionColumn *>(division->LExpression.get())) << text;
    }
    auto e = Expr(QStringLiteral("x / count(*)"));
    ASSERT_TRUE(e);
    EXPECT_TRUE(dynamic_cast<TSQLExpressionAggregate *>(As<TSQLExpressionOperatorBinary>(e.get())->RExpression.get()));
}

// An ORDER BY is stored on the statement, unless a FETCH FIRST follows it: then both belong to the
// query block. Code that looks for the sort order has to check both places.
TEST_F(DB2Tree, OrderByBelongsToTheBlockOnlyBeforeFetchFirst)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT A FROM T ORDER BY A"));
    ASSERT_TRUE(st);
    auto *block = As<TSQLSubQuerySelectExpression>(st->Items(0));
    EXPECT_TRUE(st->OrderBy);
    EXPECT_FALSE(block->OrderBy);
    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT A FROM T ORDER BY A FETCH FIRST 5 ROWS ONLY"));
    ASSERT_TRUE(st);
    block = As<TSQLSubQuerySelectExpression>(st->Items(0));
    EXPECT_FALSE(st->OrderBy);
    EXPECT_TRUE(block->OrderBy);
    ASSERT_TRUE(block->FetchFirst);
    EXPECT_EQ(Sql(block->FetchFirst->Count.get()), QStringLiteral("5"));
    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT A FROM T FETCH FIRST ROW ONLY"));
    ASSERT_TRUE(st);
    block = As<TSQLSubQuerySelectExpression>(st->Items(0));
    ASSERT_TRUE(block->FetchFirst);
    // FETCH FIRST ROW ONLY has the clause but no count, so FetchFirst tells whether there is a
    // limit and Count may be null beside it.
    EXPECT_FALSE(block->FetchFirst->Count);
}

// Each operator is kept on the query that follows it, so item 1 carries the first one and item 2
// the second. MINUS is stored as Except, and ALL is a flag of its own, not part of the operator
// name.
TEST_F(DB2Tree, UnionOperators)
{
    auto st =
        Parse<TSQLSelectStatement>(QStringLiteral("SELECT A FROM T MINUS SELECT A FROM U union all SELECT A FROM V"));
    ASSERT_TRUE(st);
    ASSERT_EQ(st->Count(), 3);
    EXPECT_EQ(st->Items(1)->UnionOperator(), QStringLiteral("Except"));
    EXPECT_FALSE(st->Items(1)->All());
    EXPECT_EQ(st->Items(2)->UnionOperator(), QStringLiteral("Union"));
    EXPECT_TRUE(st->Items(2)->All());
}

TEST_F(DB2Tree, TrailingClausesGoToTheirOwnFields)
{
    // OPTIMIZE FOR is written before FOR READ ONLY here; each clause still reaches its own field,
    // whatever its place in the text.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT A FROM T OPTIMIZE FOR 10 ROWS FOR READ ONLY WITH UR"));
    ASSERT_TRUE(st);
    TDB2SQLSelectStatementExtender *ext = StatementExtender(st.get());
    ASSERT_TRUE(ext);
    EXPECT_TRUE(dynamic_cast<TDB2SQLForReadOnlyClause *>(ext->ForClause.get()));
    ASSERT_TRUE(ext->OptimizeForClause);
    EXPECT_EQ(ext->OptimizeForClause->Count->Token(), QStringLiteral("10"));
    ASSERT_TRUE(ext->IsolationClause);
    EXPECT_EQ(ext->IsolationClause->IsolationType->Token(), QStringLiteral("UR"));
    // The lock type is optional, so it stays null for a plain WITH UR.
    EXPECT_FALSE(ext->IsolationClause->LockType);

    st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT A FROM T FOR FETCH ONLY with rs use and keep exclusive locks"));
    ASSERT_TRUE(st);
    ext = StatementExtender(st.get());
    ASSERT_TRUE(ext);
    EXPECT_TRUE(dynamic_cast<TDB2SQLForFetchOnlyClause *>(ext->ForClause.get()));
    // The two read-only spellings have classes of their own, and the FETCH form must not pass for
    // the READ form.
    EXPECT_FALSE(dynamic_cast<TDB2SQLForReadOnlyClause *>(ext->ForClause.get()));
    ASSERT_TRUE(ext->IsolationClause && ext->IsolationClause->LockType);
    // The words were typed in lower case; keyword tokens give back the dialect's spelling, RS and
    // Exclusive.
    EXPECT_EQ(ext->IsolationClause->IsolationType->Token(), QStringLiteral("RS"));
    EXPECT_EQ(ext->IsolationClause->LockType->Token(), QStringLiteral("Exclusive"));

    // A WITH in front is a common table expression, a WITH behind the query
    // the isolation clause.
    st = Parse<TSQLSelectStatement>(QStringLiteral("WITH X AS (SELECT A FROM T) SELECT A FROM X WITH CS"));
    ASSERT_TRUE(st);
    EXPECT_TRUE(st->WithClause);
    ext = StatementExtender(st.get());
    ASSERT_TRUE(ext && ext->IsolationClause);
    EXPECT_EQ(ext->IsolationClause->IsolationType->Token(), QStringLiteral("CS"));
}

TEST_F(DB2Tree, TrailingClausesPrintOnLinesOfTheirOwn)
{
    // The count is 1, so the plural "rows" of the input is printed as "ROW".
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t for update of a optimize for 1 rows with rs"));
    ASSERT_TRUE(st);
    TSQLBuilder lines;
    // Only keywords are put in upper case; the column name in the expected text stays "a".
    lines.SetKeywordFormat(akfUpperCase);
    // Line ends are reduced to a single newline, so the comparison does not depend on the
    // builder's line break.
    const QString text = st->SimpleSQL(&lines).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\nFOR UPDATE OF a\nOPTIMIZE FOR 1 ROW\nWITH RS"))) << text.toStdString();
}

TEST_F(DB2Tree, DerivedTableForms)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM TABLE RETURN DATA UNTIL FEDERATED SQLSTATE "
                                                        "VALUE '01000' SQLCODE 100, 200 WITHIN (SELECT A FROM U) X"));
    ASSERT_TRUE(st);
    // TABLE in front of a subquery is stored as its lateral word, and the whole RETURN DATA UNTIL
    // part as the continue handler. The result is still an ordinary derived table with an
    // extender.
    auto *query = As<TSQLFromQuery>(Source(st.get(), 0));
    ASSERT_TRUE(query);
    auto *ext = DB2Extender<TDB2SQLFromQueryExtender>(query);
    ASSERT_TRUE(ext && ext->Lateral && ext->ContinueHandler);
    EXPECT_EQ(ext->Lateral->Token(), QStringLiteral("Table"));
    // The "?" takes the place of the nested SQLSTATE list, which is not a plain token.
    EXPECT_EQ(TokensText(ext->ContinueHandler.get()), QStringLiteral("Return _ Data _ Until _ ?"));

    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM (VALUES 1, 2) AS V (N)"));
    ASSERT_TRUE(st);
    // VALUES in brackets is a source of its own kind, and keeps both the alias V and the column
    // list.
    auto *values = As<TSQLFromNodesList>(Source(st.get(), 0));
    ASSERT_TRUE(values && values->Alias && values->ColumnNamesList);

    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM TABLE (F(1, 2)) X"));
    ASSERT_TRUE(st);
    // TABLE around a call gives a function source and not a derived table; its two arguments are
    // the function's own parameters.
    auto *function = As<TSQLFromFunction>(Source(st.get(), 0));
    ASSERT_TRUE(function && function->Params);
    EXPECT_EQ(function->Params->Count(), 2);

    st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM T TABLESAMPLE SYSTEM (5) REPEATABLE (3)"));
    ASSERT_TRUE(st);
    // The sampling clause is held by the extender and not by the source node.
    auto *sample = DB2Extender<TDB2SQLFromObjectExtender>(Source(st.get(), 0));
    ASSERT_TRUE(sample && sample->TableSample);

    auto only = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM ONLY (T) X"));
    auto plain = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM T X"));
    ASSERT_TRUE(only && plain);
    EXPECT_EQ(Sql(only.get()), Sql(plain.get()));
}

TEST_F(DB2Tree, TermsOfTheirOwn)
{
    // Operators of equal rank group from the left: (CURRENT DATE + 1 YEAR) - 2 DAYS. The minus is
    // therefore the root and the plus its left operand.
    auto e = Expr(QStringLiteral("CURRENT DATE + 1 YEAR - 2 DAYS"));
    ASSERT_TRUE(e);
    auto *minus = As<TSQLExpressionOperatorBinary>(e.get());
    ASSERT_TRUE(minus);
    EXPECT_EQ(minus->OperatorObj->OperatorName, QStringLiteral("-"));
    // A number with its unit is a single term, a node list, so the minus takes "2 DAYS" as a
    // whole.
    auto *days = As<TSQLExpressionNodesList>(minus->RExpression.get());
    ASSERT_TRUE(days);
    EXPECT_EQ(TokensText(days->Items.get()), QStringLiteral("? _ Days"));
    auto *plus = As<TSQLExpressionOperatorBinary>(minus->LExpression.get());
    ASSERT_TRUE(plus);
    EXPECT_TRUE(dynamic_cast<TSQLExpressionConstant *>(plus->LExpression.get()));

    // A special register of several words is one constant, not a column followed by an alias.
    auto constant =
        Parse<TSQLExpressionConstant>(QStringLiteral("CURRENT DEFAULT TRANSFORM GROUP"), TvxParseEntry::Expression);
    ASSERT_TRUE(constant);
    EXPECT_EQ(TokensText(constant.get()), QStringLiteral("Current _ Default _ Transform _ Group"));
    constant = Parse<TSQLExpressionConstant>(QStringLiteral("DATE '2020-01-01'"), TvxParseEntry::Expression);
    ASSERT_TRUE(constant);
    EXPECT_EQ(TokensText(constant.get()), QStringLiteral("Date _ '2020-01-01'"));

    auto function = Parse<TSQLExpressionFunction>(QStringLiteral("MYSCHEMA.F(1, 2)"), TvxParseEntry::Expression);
    ASSERT_TRUE(function);
    // Function names are stored innermost first, like object names.
    EXPECT_EQ(NameParts(function->Name.get()), QStringLiteral("F|MYSCHEMA"));
    auto aggregate = Parse<TSQLExpressionAggregate>(QStringLiteral("SUM(DISTINCT A)"), TvxParseEntry::Expression);
    ASSERT_TRUE(aggregate);
    // DISTINCT is kept as a prefix of the aggregate and is not among its parameters.
    EXPECT_EQ(aggregate->Prefix, ppDistinct);
    auto star = Parse<TSQLExpressionAggregate>(QStringLiteral("COUNT(*)"), TvxParseEntry::Expression);
    ASSERT_TRUE(star);
    // COUNT(*) has no parameter list at all: code that walks the parameters has to allow for null.
    EXPECT_FALSE(star->Params);

    // The call and its WITHIN GROUP part are stored as a node list, so the string result type has
    // to be set on that node.
    auto listagg = Parse<TSQLExpressionNodesList>(QStringLiteral("LISTAGG(NAME, ', ') WITHIN GROUP (ORDER BY NAME)"),
                                                  TvxParseEntry::Expression);
    ASSERT_TRUE(listagg);
    EXPECT_EQ(listagg->DataType, vxplatform::ftString);
    EXPECT_EQ(listagg->DataTypeName, QStringLiteral("Varchar2"));

    // Brackets have three readings, chosen by what is inside: a comma makes a row of values, a
    // single expression stays a bracket node, and a SELECT becomes a subquery.
    auto row = Parse<TSQLExpressionNodesList>(QStringLiteral("(1, 2)"), TvxParseEntry::Expression);
    ASSERT_TRUE(row);
    EXPECT_TRUE(Parse<TSQLExpressionBrackets>(QStringLiteral("(1)"), TvxParseEntry::Expression));
    EXPECT_TRUE(
        Parse<TSQLExpressionSelect>(QStringLiteral("(SELECT 1 FROM SYSIBM.SYSDUMMY1)"), TvxParseEntry::Expression));
}

// CASE, WHEN and THEN may all be names: a column named CASE stays a column
// where no CASE expression can end, and the operand and results read like
// any expression.
TEST_F(DB2Tree, CaseOperandsAndResults)
{
    // There is only one END, so the second "case" cannot open an expression and is read as a
    // column, the result of the first WHEN. The following WHEN then belongs to the outer CASE,
    // which ends up with two branches and the ELSE.
    auto e = Expr(QStringLiteral("CASE WHEN A = 1 THEN case WHEN B = 2 THEN C + 1 DAYS ELSE -D END"));
    auto *outer = As<TSQLExpressionCaseFunction>(e.get());
    ASSERT_TRUE(outer);
    // Null because WHEN follows CASE directly: this is the form with conditions and without an
    // operand.
    EXPECT_FALSE(outer->Value);
    ASSERT_EQ(outer->Count(), 2);
    EXPECT_EQ(Sql(outer->Items(0)->Result.get()), QStringLiteral("case"));
    EXPECT_TRUE(As<TSQLExpressionColumn>(outer->Items(0)->Result.get()));
    EXPECT_TRUE(As<TSQLExpressionOperatorBinary>(outer->Items(1)->Result.get()));
    EXPECT_TRUE(As<TSQLExpressionOperatorPrefix>(outer->ElseExpression.get()));

    // The "case" behind CASE is the operand, a column. The one behind THEN has its own END, so
    // here it is a real nested expression.
    e = Expr(QStringLiteral("CASE case WHEN 1 THEN CASE WHEN X = 1 THEN 2 END END"));
    outer = As<TSQLExpressionCaseFunction>(e.get());
    ASSERT_TRUE(outer);
    EXPECT_TRUE(As<TSQLExpressionColumn>(outer->Value.get()));
    ASSERT_EQ(outer->Count(), 1);
    EXPECT_TRUE(As<TSQLExpressionCaseFunction>(outer->Items(0)->Result.get()));
}

TEST_F(DB2Tree, CastTypes)
{
    // Expected texts use the stored spelling of a type, not the typed one: NUM comes back as
    // Numeric. Suffixes such as FOR BIT DATA and the fields of an interval are kept as part of the
    // type.
    const TTypeCase cases[] = {
        {"CAST(A AS VARCHAR(20) FOR BIT DATA)", "varchar ( 20 ) _ For _ Bit _ Data"},
        {"CAST(A AS GRAPHIC(4))", "graphic ( 4 )"},
        {"CAST(A AS FLOAT(53))", "Float ( 53 )"},
        {"CAST(A AS NUM(5,2))", "Numeric ( 5 , 2 )"},
        {"CAST(A AS INTERVAL DAY(2) TO SECOND(3))", "Interval _ Day ( 2 ) _ To _ Second ( 3 )"},
        {"CAST(A AS INTERVAL SECOND(2, 6))", "Interval _ Second ( 2 , 6 )"},
        {"CAST(A AS TIMESTAMP WITH TIME ZONE)", "TimeStamp _ With _ Time _ Zone"},
    };
    ExpectStandardTypes(cases);
    // Without a length or precision these two names are stored as user type nodes, so a check for
    // a standard type does not find them.
    for (const char *text : {"CAST(A AS INTEGER)", "CAST(A AS CHAR)"}) {
        auto cast = Parse<TSQLExpressionCast>(QString::fromLatin1(text), TvxParseEntry::Expression);
        ASSERT_TRUE(cast) << text;
        EXPECT_TRUE(dynamic_cast<TSQLTypeUser *>(cast->CastToType.get())) << text;
    }
}

TEST_F(DB2Tree, CloningKeepsTheTrailingClausesAndAnotherProviderDropsThem)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT A FROM T FOR UPDATE OF A OPTIMIZE FOR 5 ROWS WITH RR"));
    ASSERT_TRUE(st);
    // The copy is a tree of its own that the caller has to free. Clone returns a more general
    // type, hence the cast.
    std::unique_ptr<TSQLSelectStatement> copy(static_cast<TSQLSelectStatement *>(st->Clone(Ctx())));
    EXPECT_EQ(Sql(copy.get()), QStringLiteral("SELECT A FROM T FOR UPDATE OF A OPTIMIZE FOR 5 ROWS WITH RR"));
    TvxIBSyntaxProvider other;
    Context->SetSyntaxProvider(&other);
    // The trailing clauses are printed only while the context has the DB2 provider. The tree is
    // the same one that printed them just above.
    EXPECT_EQ(Sql(copy.get()), QStringLiteral("SELECT A FROM T"));
    // The local provider is destroyed before the trees declared ahead of it, so the context must
    // be given back its own provider first.
    Context->SetSyntaxProvider(Provider.get());
}

// Under system naming an object is written LIB/T and a column of it, without
// an alias, with the object's own name.
TEST_F(DB2Tree, NamingConventions)
{
    const QString text = QStringLiteral("SELECT LIB.T.C FROM LIB.T");
    auto st = Parse<TSQLSelectStatement>(text);
    ASSERT_TRUE(st);
    // Ties the column's qualifier to the object in FROM. Afterwards the qualifier is printed from
    // that object by the current convention, not copied from the text.
    st->PrepareAndFixupRecursive();
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT LIB.T.C FROM LIB.T"));
    Provider->SetNamingConvention(db2ncSystem);
    EXPECT_EQ(Provider->GetObjectNameSeparator(), QStringLiteral("/"));
    EXPECT_TRUE(Provider->GetUseObjectNamesAsDefaultAliases());
    auto st2 = Parse<TSQLSelectStatement>(QStringLiteral("SELECT T.C FROM LIB/T"));
    ASSERT_TRUE(st2);
    st2->PrepareAndFixupRecursive();
    EXPECT_EQ(Sql(st2.get()), QStringLiteral("SELECT T.C FROM LIB/T"));
    // The first statement was parsed under SQL naming and not parsed again: switching the provider
    // is enough to turn LIB.T.C into T.C and LIB.T into LIB/T.
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT T.C FROM LIB/T"));
    Provider->SetNamingConvention(db2ncSql);
}

// --- lists --------------------------------------------------------------------------

TEST(DB2Resources, KeywordAndFunctionLists)
{
    const QStringList keywords =
        QString::fromUtf8(
            vxplatform::LoadResource(QStringLiteral("KEYWORDS"), QStringLiteral("DB2SYNTAXPROVIDER_KEYWORDS")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The keyword resource and the scanner's table are different lists with different sizes, so a
    // new keyword can require a change in both counts.
    EXPECT_EQ(keywords.size(), 535);
    EXPECT_TRUE(keywords.contains(QStringLiteral("fetch")));
    EXPECT_EQ(DB2Scanner::Keywords().size(), 557u);
    EXPECT_EQ(DB2Scanner::KeywordKind(u"avg"), 16);

    const QString text = QString::fromUtf8(
        vxplatform::LoadResource(QStringLiteral("FUNCTIONS"), QStringLiteral("DB2SYNTAXPROVIDER_FUNCTIONS")));
    // Function entries are four lines each, with CRLF line ends. The file must end with a line
    // break, because the empty last piece of the split is removed below without a look at it.
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    // A lost or extra line would shift every later entry, so this is checked before the groups are
    // read.
    ASSERT_EQ(lines.size() % 4, 0);
    EXPECT_EQ(lines.size() / 4, 193);
    for (int i = 0; i < lines.size(); i += 4) {
        SCOPED_TRACE(lines[i].toStdString());
        EXPECT_EQ(lines[i], lines[i].toLower());
        // The third line of a group is the text to insert, with %CURSOR% where the caret goes,
        // between the brackets. Entries starting with "***" and generate_unique are exempt.
        if (!lines[i].startsWith(QStringLiteral("***")) && lines[i] != QStringLiteral("generate_unique"))
            EXPECT_TRUE(lines[i + 2].endsWith(QStringLiteral("(%CURSOR%)")));
    }
    EXPECT_TRUE(lines.contains(QStringLiteral("INNER JOIN %CURSOR% ON")));
}

} // namespace

namespace {

// 200 nested brackets parse, in an expression and in a condition; 3,000
// give the engine's clean "too complex" error; a long list parses.
TEST_F(DB2Tree, DeepBracketsAndLongLists)
{
    // Wraps the inner text in the given number of bracket pairs: two levels around "a + 1" give
    // "((a + 1))" between the two outer parts.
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
        EXPECT_NE(ParseAny(text(200, c.Before, c.Inner, c.After)), nullptr) << c.Before << c.Inner;
        // Caught by hand instead of with a throw macro, because the beginning of the message has
        // to be compared too. A parse that succeeds is reported by the line after it.
        try {
            ParseAny(text(3000, c.Before, c.Inner, c.After));
            ADD_FAILURE() << "3,000 brackets parsed: " << c.Before << c.Inner;
        } catch (const EvxSQLError &E) {
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The statement is too complex to parse.")))
                << E.Message().toStdString();
        }
    }
    QStringList items;
    // Builds a0 + 1 to a1999 + 1. The list is long but not nested, so it must not run into the
    // limit that stops deep brackets.
    for (int i = 0; i < 2000; ++i)
        items << QStringLiteral("a%1 + 1").arg(i);
    EXPECT_TRUE(Parse<TSQLSelectStatement>(QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) +
                                           QStringLiteral(" FROM t")));
}

} // namespace
