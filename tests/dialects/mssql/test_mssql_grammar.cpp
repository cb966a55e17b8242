// MS SQL Server grammar: what the server version gates, the trees that the
// printed text cannot show (precedence, the extenders' parts, token lists,
// name parts), the readings of the ambiguous forms, and the depth limit.
#include "MSSQLTree.h"

using namespace mssql_test;

namespace {

// The shape of an expression tree: binary operators bracketed.
QString Shape(TastNode *ANode)
{
    // Recurses into both operands, so the brackets show the grouping of the tree: a + b * c comes
    // out as (a + (b * c)). A missing operand is printed as nil.
    if (auto *bin = dynamic_cast<TSQLExpressionOperatorBinary *>(ANode))
        return QStringLiteral("(%1 %2 %3)")
            .arg(Shape(bin->LExpression.get()), bin->OperatorObj->OperatorName, Shape(bin->RExpression.get()));
    if (auto *prefix = dynamic_cast<TSQLExpressionOperatorPrefix *>(ANode))
        return QStringLiteral("(%1%2)").arg(prefix->OperatorObj->OperatorName, Shape(prefix->LExpression.get()));
    // Item 0 is the column's own name, so a qualifier before it does not show. Node kinds not
    // handled here fall through to their class name.
    if (auto *column = dynamic_cast<TSQLExpressionColumn *>(ANode))
        return column->Column->Items(0)->Token();
    return ANode ? ANode->ClassName() : QStringLiteral("nil");
}

// Gives null when the item at AIndex is not a plain SELECT block. The tests use the result without
// checking it, so they must pass a statement whose item is one.
TSQLSubQuerySelectExpression *Block(TSQLSubSelectStatement *AStatement, int AIndex = 0)
{
    return dynamic_cast<TSQLSubQuerySelectExpression *>(AStatement->Items(AIndex));
}

} // namespace

TEST_F(MSSQLTreeTest, ServerVersionGatesTheGrammar)
{
    const struct
    {
        // A row with 10 and 11 pins a form that arrives with version 11. A row with 9 and 8 is the
        // reverse, a form that version 9 no longer takes. Just these two versions are tried for a
        // row.
        int Refused, Accepted; // versions
        const char *Text;
    } cases[] = {
        {10, 11, "select a from t order by a offset 5 rows"},
        {10, 11, "select a from t order by a offset 5 rows fetch first 1 row only"},
        {10, 11, "select parse('1' as int using 'en-US')"},
        {8, 9, "select a from t except select a from u"},
        {8, 9, "select a from t intersect select a from u"},
        {8, 9, "select a from t where a is true"},
        {8, 9, "select a from t where b is not unknown"},
        {9, 8, "select * from a, b where a.x *= b.x"},
        {9, 7, "select * from a, b where a.x * = b.x"},
        {9, 8, "select * from a, b where a.x =* b.x"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromLatin1(c.Text);
        // Outcome turns a syntax error into a text that begins with "error". The printed
        // statements begin with SELECT, so the prefix is enough to tell the two results apart.
        EXPECT_TRUE(Outcome(c.Refused, text).startsWith(QStringLiteral("error"))) << c.Text << " at " << c.Refused;
        EXPECT_FALSE(Outcome(c.Accepted, text).startsWith(QStringLiteral("error"))) << c.Text << " at " << c.Accepted;
    }
    // PARSE before 2012 is an ordinary function name, so the AS fails.
    EXPECT_TRUE(Outcome(10, QStringLiteral("select parse('1')")).startsWith(QStringLiteral("SELECT")));
    // The outer-join operators keep their spelling.
    auto st = ParseAt(8, QStringLiteral("select * from a, b where a.x * = b.x and a.y =* b.y"));
    // The blank inside "* =" is lost in the print: both spellings of the operator end up as "*=".
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT * FROM a, b WHERE a.x *= b.x AND a.y =* b.y"));
}

TEST_F(MSSQLTreeTest, IntoIsGatedByTheProvider)
{
    EXPECT_FALSE(Outcome(0, QStringLiteral("select a into x from t")).startsWith(QStringLiteral("error")));
    // The setting lives in the fixture's provider, and ParseAt changes nothing there but the
    // server version, so it still holds in the next call. The same text is accepted before it and
    // refused after it.
    Provider->SetDenyIntoClause(true);
    EXPECT_TRUE(Outcome(0, QStringLiteral("select a into x from t")).startsWith(QStringLiteral("error")));
}

TEST_F(MSSQLTreeTest, OperatorPrecedence)
{
    // The pairs differ in one point at a time. With & the left pair is grouped first, ((a & b) +
    // c), whereas | waits for the sum, (a | (b + c)). The prefix operators take just the operand
    // next to them, so -a * b negates a and not the product.
    const struct
    {
        const char *Text, *Shape;
    } cases[] = {
        {"a - b - c", "((a - b) - c)"},
        {"a + b * c", "(a + (b * c))"},
        {"a & b + c", "((a & b) + c)"},
        {"a | b + c", "(a | (b + c))"},
        {"a ^ b | c", "((a ^ b) | c)"},
        {"-a * b", "((-a) * b)"},
        {"~a % b", "((~a) % b)"},
    };
    for (const auto &c : cases) {
        auto e = Expr(QString::fromLatin1(c.Text));
        ASSERT_TRUE(e) << c.Text;
        EXPECT_EQ(Shape(e.get()), QString::fromLatin1(c.Shape)) << c.Text;
    }
    auto chain = Logical(QStringLiteral("a = 1 and b = 2 and c = 3"));
    ASSERT_TRUE(As<TSQLExpressionAnd>(chain.get()));
    // A chain of ANDs is one node with three items, not two nested pairs. Code that walks
    // conditions has to loop over the items.
    EXPECT_EQ(static_cast<TSQLExpressionAnd *>(chain.get())->Count(), 3);
    auto mixed = Logical(QStringLiteral("a = 1 or b = 2 and c = 3"));
    auto *orNode = As<TSQLExpressionOr>(mixed.get());
    ASSERT_TRUE(orNode);
    ASSERT_EQ(orNode->Count(), 2);
    // AND binds tighter than OR: the OR holds a = 1 and, as its second item, the AND of the other
    // two comparisons.
    EXPECT_TRUE(As<TSQLExpressionAnd>(orNode->Items(1)));
}

TEST_F(MSSQLTreeTest, NonStrictConditionsLeaveTheLeftOperandOut)
{
    // The false argument turns strict reading off. The comparison is then still a binary node, but
    // its left operand is null, so code that visits such trees must check for it.
    auto greater = Logical(QStringLiteral("> 5"), false);
    auto *bin = As<TSQLExpressionOperatorBinary>(greater.get());
    ASSERT_TRUE(bin);
    EXPECT_EQ(bin->LExpression.get(), nullptr);
    auto notIn = Logical(QStringLiteral("NOT IN (1, 2)"), false);
    auto *in = As<TSQLExpressionInSet>(notIn.get());
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->HaveNot);
    EXPECT_EQ(in->LExpression.get(), nullptr);
    // Here NOT is a node of its own around the comparison, unlike NOT IN above, where it is a flag
    // of the set node.
    auto notEqual = Logical(QStringLiteral("not = 5"), false);
    EXPECT_TRUE(As<TSQLExpressionNot>(notEqual.get()));
    // Strict: both fail at their first token.
    EXPECT_THROW(ParseAny(QStringLiteral("> 5"), TvxParseEntry::LogicalExpression, true), EvxSQLError);
    EXPECT_THROW(ParseAny(QStringLiteral("NOT IN (1, 2)"), TvxParseEntry::LogicalExpression, true), EvxSQLError);
}

TEST_F(MSSQLTreeTest, BooleanConstantsOnlyWhereAllowed)
{
    // Builds its own scanner and parser, because the switch for boolean constants has to be set on
    // the parser before it reads. The scanner is declared first and so outlives the parser that
    // was given a pointer to it. If the result is no binary node, the empty string makes the
    // comparison below fail.
    auto read = [this](bool AAllow) {
        std::unique_ptr<TvxBaseScanner> scanner = Provider->CreateScanner();
        scanner->Init(QStringLiteral("a = true"));
        std::unique_ptr<TvxBaseParser> parser = Provider->CreateParser(scanner.get(), Ctx());
        parser->SetStrictLogicalExpressions(false);
        parser->SetAllowBooleanConstants(AAllow);
        std::unique_ptr<TastNode> node = dynamic_cast<TvxGrammarParser *>(parser.get())->ParseNode(TvxParseEntry::LogicalExpression);
        auto *bin = dynamic_cast<TSQLExpressionOperatorBinary *>(node.get());
        return bin ? bin->RExpression->ClassName() : QString();
    };
    EXPECT_EQ(read(true), QStringLiteral("TSQLExpressionConstant"));
    EXPECT_EQ(read(false), QStringLiteral("TSQLExpressionColumn")); // a column named TRUE
}

TEST_F(MSSQLTreeTest, AmbiguousFormsReadAsTheServerDoes)
{
    // HASH before JOIN is a join hint (not kept), not the alias of a.
    auto hash = Parse<TSQLSelectStatement>(QStringLiteral("select * from a hash join b on p = 1"));
    ASSERT_TRUE(hash);
    TSQLFromGroup *group = Block(hash.get())->From.get();
    ASSERT_EQ(group->Count(), 2);
    // Two sources alone would not prove the reading. Had HASH been taken as an alias, it would be
    // stored here.
    EXPECT_EQ(group->Items(0)->Alias.get(), nullptr);
    // DISTINCT(a) is the DISTINCT mode over a bracketed item.
    auto distinct = Parse<TSQLSelectStatement>(QStringLiteral("select distinct(a) from t"));
    ASSERT_TRUE(distinct);
    EXPECT_TRUE(dynamic_cast<TSQLSubQuerySelectModeDistinct *>(Block(distinct.get())->SelectMode.get()));
    // t (READCOMMITTED) is a table function (READCOMMITTED may be a name); t (NOLOCK) a hint.
    auto single = Parse<TSQLSelectStatement>(QStringLiteral("select * from t (readcommitted)"));
    EXPECT_TRUE(dynamic_cast<TSQLFromFunction *>(Block(single.get())->From->Items(0)));
    auto nolock = Parse<TSQLSelectStatement>(QStringLiteral("select * from t (nolock)"));
    auto *object = dynamic_cast<TSQLFromObject *>(Block(nolock.get())->From->Items(0));
    ASSERT_TRUE(object);
    // The hint is not part of the common source node but of the extender that the dialect attaches
    // to it. Its token list prints the keyword in its fixed spelling, NoLock, whatever the case in
    // the source.
    auto *hints = MSSQLExtender<TMSSQLFromSourceExtender>(object);
    ASSERT_TRUE(hints && hints->ObjectJoinHint);
    EXPECT_EQ(TokensText(hints->ObjectJoinHint.get()), QStringLiteral("( NoLock )"));
    // @v = 1 is an assignment, a variable being no alias.
    auto assign = Parse<TSQLSelectStatement>(QStringLiteral("select @v += 1"));
    // The assignment is still an ordinary select item. What marks it is the expression inside,
    // which keeps the operator as a token, so += is not reduced to =.
    auto *item = dynamic_cast<TSQLSelectItemExpression *>(Block(assign.get())->SelectItems->Items(0));
    ASSERT_TRUE(item);
    auto *op = As<TSQLExpressionLocalVarOperation>(item->Expression.get());
    ASSERT_TRUE(op);
    EXPECT_EQ(op->Operation->Token(), QStringLiteral("+="));
}

TEST_F(MSSQLTreeTest, ClausesLandInTheExtenders)
{
    // One statement carries clauses for three extenders: TOP and INTO belong to the SELECT block,
    // ALL and WITH ROLLUP to the GROUP BY list, and COMPUTE, FOR and OPTION to the whole
    // statement.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral(
        "select top 10 percent with ties a into dbo.x from t group by all a with rollup "
        "order by a compute sum(a) by a for xml path('r'), elements xsinil option (parametrization simple, maxdop 2)"));
    ASSERT_TRUE(st);
    TSQLSubQuerySelectExpression *q = Block(st.get());
    auto *block = MSSQLExtender<TMSSQLSubQuerySelectExpressionExtender>(q);
    ASSERT_TRUE(block);
    auto *top = As<TSQLSubQueryTopPercent>(block->Top.get());
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->WithTies);
    ASSERT_TRUE(block->Into);
    // The target dbo.x is a name of two parts, which is why the count is 2 for a single table.
    EXPECT_EQ(block->Into->Count(), 2);
    auto *group = MSSQLExtender<TMSSQLGroupByListExtender>(q->GroupBy.get());
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->All);
    EXPECT_EQ(group->GroupWith, TMSSQLGroupByListExtender::gwRollup);
    auto *statement = MSSQLExtender<TMSSQLSelectStatementExtender>(st.get());
    ASSERT_TRUE(statement && statement->Compute && statement->ForClause && statement->Option);
    // COMPUTE counts its aggregates, here sum(a). The column after BY is held apart in ByPart and
    // does not add to the count.
    EXPECT_EQ(statement->Compute->Count(), 1);
    EXPECT_TRUE(statement->Compute->ByPart);
    EXPECT_EQ(TokensText(statement->Option.get()),
              QStringLiteral("Option ( Parametrization _ Simple , _ MaxDOP _ 2 )"));
    EXPECT_EQ(TokensText(statement->ForClause.get()),
              QStringLiteral("For _ Xml _ Path ( 'r' ) , _ Elements _ XsiNil"));
    // A clone keeps ALL and ROLLUP (plain data of the extender).
    std::unique_ptr<TSQLSelectStatement> clone(st->Clone(Ctx()));
    auto *cloned = MSSQLExtender<TMSSQLGroupByListExtender>(Block(clone.get())->GroupBy.get());
    ASSERT_TRUE(cloned);
    EXPECT_TRUE(cloned->All);
    EXPECT_EQ(cloned->GroupWith, TMSSQLGroupByListExtender::gwRollup);
    EXPECT_EQ(Sql(clone.get()), Sql(st.get()));
}

TEST_F(MSSQLTreeTest, NamePartsKeepEmptyParts)
{
    // Parts are stored from right to left, so index 0 is the object's own name however many
    // qualifiers precede it. For db..t the omitted schema stays as an empty part at index 1, which
    // keeps db at index 2.
    const struct
    {
        const char *Text;
        const char *Parts; // index 0 first
    } cases[] = {
        {"select * from db..t", "t||db"},
        {"select * from srv.db.s.t", "t|s|db|srv"},
        {"select * from @tv", "@tv"},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st) << c.Text;
        auto *object = As<TSQLFromObject>(Block(st.get())->From->Items(0));
        ASSERT_TRUE(object) << c.Text;
        QStringList parts;
        for (int i = 0; i < object->FromObj->Count(); ++i)
            parts << object->FromObj->Items(i)->Token();
        EXPECT_EQ(parts.join(QLatin1Char('|')), QString::fromLatin1(c.Parts)) << c.Text;
    }
    auto column = Expr(QStringLiteral("srv.db.dbo.t.c"));
    auto *c5 = As<TSQLExpressionColumn>(column.get());
    ASSERT_TRUE(c5);
    EXPECT_EQ(c5->Column->Count(), 5);
    EXPECT_EQ(c5->Column->Items(0)->Token(), QStringLiteral("c"));
    EXPECT_EQ(c5->Column->Items(4)->Token(), QStringLiteral("srv"));
    auto empty = Expr(QStringLiteral("db..t.c"));
    auto *c4 = As<TSQLExpressionColumn>(empty.get());
    ASSERT_TRUE(c4);
    EXPECT_EQ(c4->Column->Count(), 4);
    // From right to left the parts are c, t, the empty schema and db, so the gap is at index 2.
    EXPECT_EQ(c4->Column->Items(2)->Token(), QString());
}

TEST_F(MSSQLTreeTest, IdentifiersKeepTheirFlagAndPosition)
{
    // The stored name has lost its quotes, and a doubled closing bracket is a single one again:
    // [a]]b] becomes a]b. Quoting is remembered by the flag instead. Unquoted words keep the case
    // of the source.
    const struct
    {
        const char *Text, *Name;
        bool CaseSensitive;
    } cases[] = {
        {"[Order Details]", "Order Details", true},
        {"[a]]b]", "a]b", true},
        {"\"my col\"", "my col", true},
        {"year", "year", false},
        {"Max", "Max", false},
    };
    for (const auto &c : cases) {
        auto id = Parse<TastTokenIdentifier>(QString::fromLatin1(c.Text), TvxParseEntry::Identifier);
        ASSERT_TRUE(id) << c.Text;
        EXPECT_EQ(id->Token(), QString::fromLatin1(c.Name)) << c.Text;
        EXPECT_EQ(id->CaseSensitive(), c.CaseSensitive) << c.Text;
    }
    for (const char *reserved : {"select", "json", "cast"})
        EXPECT_THROW(ParseAny(QString::fromLatin1(reserved), TvxParseEntry::Identifier), EvxSQLError) << reserved;
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select\n  year from t"));
    auto *item = dynamic_cast<TSQLSelectItemExpression *>(Block(st.get())->SelectItems->Items(0));
    auto *column = As<TSQLExpressionColumn>(item->Expression.get());
    ASSERT_TRUE(column);
    // The column is counted from 1 and starts again on a new line: two blanks come before year, so
    // it stands at 3.
    EXPECT_EQ(column->Column->Items(0)->Position().col, 3);
}

TEST_F(MSSQLTreeTest, FunctionNodes)
{
    auto star = Expr(QStringLiteral("COUNT(*)"));
    auto *count = As<TSQLExpressionAggregate>(star.get());
    ASSERT_TRUE(count);
    // The star is not kept as a parameter, and Params is null as it is for the empty brackets of
    // f() below. The node class tells the two apart.
    EXPECT_EQ(count->Params.get(), nullptr);
    // DISTINCT makes even dbo.f an aggregate node, whereas f() without a prefix gives a plain
    // function node.
    auto distinct = Expr(QStringLiteral("dbo.f(DISTINCT a)"));
    auto *kept = As<TSQLExpressionAggregate>(distinct.get());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Prefix, ppDistinct);
    // ALL stays on an aggregate too, which stays an aggregate.
    auto all = Expr(QStringLiteral("SUM(ALL a)"));
    auto *sum = As<TSQLExpressionAggregate>(all.get());
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->Prefix, ppAll);
    EXPECT_EQ(Sql(sum), QStringLiteral("Sum(ALL a)"));
    auto plain = Expr(QStringLiteral("f()"));
    auto *function = As<TSQLExpressionFunction>(plain.get());
    ASSERT_TRUE(function);
    EXPECT_EQ(function->Params.get(), nullptr);
    auto convert = Expr(QStringLiteral("CONVERT(varchar(10), d, 120)"));
    auto *conv = As<TSQLExpressionConvert>(convert.get());
    ASSERT_TRUE(conv && conv->Style);
    // The style is a token of its own, separate from the length 10 that belongs to the type.
    EXPECT_EQ(conv->Style->Token(), QStringLiteral("120"));
    auto tryCast = Expr(QStringLiteral("TRY_CAST(x AS int)"));
    auto *cast = As<TSQLExpressionCast>(tryCast.get());
    ASSERT_TRUE(cast && cast->FunctionName);
    EXPECT_EQ(cast->FunctionName->Token(), QStringLiteral("Try_Cast"));
    auto dateAdd = Expr(QStringLiteral("DATEADD(dd, 1, d)"));
    auto *add = As<TSQLExpressionFunction>(dateAdd.get());
    ASSERT_TRUE(add && add->Params);
    EXPECT_EQ(add->Params->Count(), 3);
    // The date part dd sits in the parameter list with the values, but as a builtin token and not
    // as a column. Code that goes through Params can't assume that the items are expressions.
    EXPECT_TRUE(dynamic_cast<TastTokenBuiltin *>(add->Params->Items(0)));
    auto collate = Expr(QStringLiteral("x COLLATE Latin1_General_CI_AS"));
    // COLLATE is found through the extender of the expression node.
    auto *ext = MSSQLExtender<TMSSQLExpressionItemExtender>(collate.get());
    ASSERT_TRUE(ext && ext->Collate);
    EXPECT_EQ(ext->Collate->Collation->Token(), QStringLiteral("Latin1_General_CI_AS"));
}

// 200 nested brackets parse; 3,000 fail with the clean "too complex" error.
TEST_F(MSSQLTreeTest, NestedBracketsUpToTheDepthLimit)
{
    // With two levels and the first row below, this gives SELECT ((a + 1)). Opening and closing
    // brackets get the same count, so depth is the sole reason for a failure.
    auto text = [](int ALevels, const char *ABefore, const char *AInner, const char *AAfter) -> QString {
        return QString::fromLatin1(ABefore) + QString(ALevels, QLatin1Char('(')) + QString::fromLatin1(AInner) +
               QString(ALevels, QLatin1Char(')')) + QString::fromLatin1(AAfter);
    };
    // The rows nest a value in the select list, a whole condition, and a value that is the left
    // side of a comparison. The last two open alike after WHERE, and only what follows shows which
    // one it is.
    const struct
    {
        const char *Before, *Inner, *After;
    } cases[] = {
        {"SELECT ", "a + 1", ""},
        {"SELECT a FROM t WHERE ", "a = 1", ""},
        {"SELECT a FROM t WHERE ", "a + 1", " = 2"},
    };
    for (const auto &c : cases) {
        EXPECT_NE(ParseAny(text(200, c.Before, c.Inner, c.After)), nullptr) << c.Before << c.Inner;
        try {
            ParseAny(text(3000, c.Before, c.Inner, c.After));
            ADD_FAILURE() << "3,000 brackets parsed: " << c.Before << c.Inner;
        } catch (const EvxSQLError &E) {
            // Just the start of the message is compared, so more text may follow it.
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The statement is too complex to parse.")))
                << E.Message().toStdString();
        }
    }
}

TEST_F(MSSQLTreeTest, TheMaxLengthOfATypeIsAKeywordWhenEveryNameIsQuoted)
{
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("select cast(x as varchar(max)), convert(nvarchar(max), y), cast(z as decimal(10, 2)) from t"));
    ASSERT_TRUE(st);
    // A separate builder quotes the names, while the Sql helper is used for the comparison at the
    // end.
    TSQLBuilderFast quoted;
    quoted.SetQuoteIdentifiers(icAll);
    const QString text = st->SimpleSQL(&quoted);
    // Type names are quoted like columns, but Max and the numbers are not. The text must then
    // parse again, and its tree must print the same as the one from the unquoted source.
    EXPECT_EQ(text, QStringLiteral("Select Cast([x] As [varchar](Max)), Convert([nvarchar](Max),[y]), "
                                   "Cast([z] As [decimal](10, 2)) From [t]"));
    auto again = Parse<TSQLSelectStatement>(text);
    ASSERT_TRUE(again) << text.toStdString();
    EXPECT_EQ(Sql(again.get()), Sql(st.get()));
}
