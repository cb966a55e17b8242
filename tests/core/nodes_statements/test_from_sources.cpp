// FROM sources, joins and the references bound to them.

#include "statements_fixture.h"

#include "metadata/vxMetadataObjects.h"

#include <QStringList>

using namespace vxplatform;

using FromSourcesTest = StatementsTest;

namespace {

// A column bound to ASource: held as its bare name.
TSQLExpressionColumn *BoundCol(TvxBaseSQLContext *AContext, TSQLFromSource *ASource, const char *AName)
{
    auto *column = TSQLObjectColumn::Create(AContext);
    column->AddName(QString::fromLatin1(AName), false);
    // The column stores no prefix. Writing it looks up the source through this pointer, so an
    // alias set or cleared later changes the text, as the checks for x.a and r.c show. The source
    // must still exist whenever the column is written.
    column->Datasource = ASource;
    return TSQLExpressionColumn::Create(AContext, column);
}

} // namespace

TEST_F(FromSourcesTest, CommaListLayout)
{
    struct Case
    {
        bool AfterDatasource, AfterJoin, BeforeComma;
        const char *Expected;
    };
    // A break before the comma wins over a break after the source: the last row sets both and
    // yields "a\n, b" with one break, not two. Neither source has a join kind, which is why a
    // comma separates them.
    const Case cases[] = {
        {false, false, false, "a, b"},
        {true, false, false, "a,\nb"},
        {false, true, false, "a,\nb"},
        {false, false, true, "a\n, b"},
        {true, false, true, "a\n, b"},
    };
    std::unique_ptr<TSQLFromClause> from(TSQLFromClause::Create(Ctx()));
    from->Add(Table({"a"}));
    from->Add(Table({"b"}));
    TSQLBuilderFromClauseFormat *fc = Lines->MainQueryFormat()->FromClauseFormat();
    for (const Case &c : cases) {
        // The format object is shared by all rows, so each row sets all three switches. Leaving
        // one out would let the previous row's value leak into this one.
        fc->SetNewLineAfterDatasource(c.AfterDatasource);
        fc->SetNewLineAfterJoin(c.AfterJoin);
        fc->SetNewLineBeforeComma(c.BeforeComma);
        EXPECT_EQ(SqlLines(from.get()), QString::fromLatin1(c.Expected))
            << c.AfterDatasource << c.AfterJoin << c.BeforeComma;
    }
}

TEST_F(FromSourcesTest, JoinWordsByKeywordMode)
{
    // Without a dialect every dialect answer counts as false.
    TvxBaseSQLContext bare;
    // Returns the base node type so that outer, inner, cross and apply kinds fit in one table. The
    // kind is created by the caller and only gets its flags here.
    auto outer = [](TSQLJoinKindOuter *AKind, bool AOuter, bool AException = false) -> TastNode * {
        AKind->Outer = AOuter;
        AKind->Exception = AException;
        return AKind;
    };
    auto inner = [&bare](bool AInner, bool ANatural = false) -> TastNode * {
        auto *kind = TSQLJoinKindInner::Create(&bare);
        kind->Inner = AInner;
        kind->Natural = ANatural;
        return kind;
    };
    auto cross = [&bare](bool AInner) -> TastNode * {
        auto *kind = TSQLJoinKindCross::Create(&bare);
        kind->Inner = AInner;
        return kind;
    };
    struct Case
    {
        TastNode *Kind;
        TvxSkipKeywordMode Mode;
        const char *Expected;
    };
    // With skDontCare the node's own flag decides, skPrintAlways writes the word even if the flag
    // is off, and skSkipIfPossible drops it even if the flag is on. EXCEPTION takes the place of
    // OUTER, also under skPrintAlways. A cross join with Inner set is written as INNER JOIN and
    // keeps that word under skSkipIfPossible, unlike a plain inner join.
    const Case cases[] = {
        {outer(TSQLJoinKindLeft::Create(&bare), false), skDontCare, "LEFT JOIN"},
        {outer(TSQLJoinKindLeft::Create(&bare), false), skPrintAlways, "LEFT OUTER JOIN"},
        {outer(TSQLJoinKindLeft::Create(&bare), true), skSkipIfPossible, "LEFT JOIN"},
        {outer(TSQLJoinKindLeft::Create(&bare), true), skDontCare, "LEFT OUTER JOIN"},
        {outer(TSQLJoinKindRight::Create(&bare), true, true), skPrintAlways, "RIGHT EXCEPTION JOIN"},
        {outer(TSQLJoinKindFull::Create(&bare), false), skDontCare, "FULL JOIN"},
        {TSQLJoinKindInner::Create(&bare), skDontCare, "INNER JOIN"},
        {TSQLJoinKindInner::Create(&bare), skSkipIfPossible, "JOIN"},
        {inner(false), skDontCare, "JOIN"},
        {inner(false), skPrintAlways, "INNER JOIN"},
        {inner(true, true), skDontCare, "INNER JOIN"}, // no natural joins in this dialect
        {cross(false), skDontCare, "CROSS JOIN"},
        {cross(true), skSkipIfPossible, "INNER JOIN"},
        {TSQLJoinKindCrossApply::Create(&bare), skDontCare, "CROSS APPLY"},
        {TSQLJoinKindOuterApply::Create(&bare), skDontCare, "OUTER APPLY"},
    };
    for (const Case &c : cases) {
        // Both modes get the row's value, so a row need not say which keyword family its kind
        // belongs to.
        Fast->SetOuterKeywordInLinks(c.Mode);
        Fast->SetInnerKeywordInLinks(c.Mode);
        EXPECT_EQ(Sql(c.Kind), QString::fromLatin1(c.Expected)) << c.Kind->ClassName().toStdString() << int(c.Mode);
        // The table holds raw pointers, so the loop frees each kind after its check. The message
        // above reads the kind too, so the delete has to come last. EXPECT_EQ carries on after a
        // mismatch, which means a failing row is freed as well.
        delete c.Kind;
    }
}

TEST_F(FromSourcesTest, JoinKindSidesAndCopies)
{
    std::unique_ptr<TSQLJoinKind> left(TSQLJoinKindLeft::Create(Ctx()));
    std::unique_ptr<TSQLJoinKind> right(TSQLJoinKindRight::Create(Ctx()));
    std::unique_ptr<TSQLJoinKind> full(TSQLJoinKindFull::Create(Ctx()));
    std::unique_ptr<TSQLJoinKind> inner(TSQLJoinKindInner::Create(Ctx()));
    EXPECT_TRUE(left->IsLeftOuter() && !left->IsRightOuter());
    EXPECT_TRUE(!right->IsLeftOuter() && right->IsRightOuter());
    // A full join answers yes to both questions, so a test for a left outer join alone does not
    // tell LEFT from FULL.
    EXPECT_TRUE(full->IsLeftOuter() && full->IsRightOuter());
    EXPECT_TRUE(!inner->IsLeftOuter() && !inner->IsRightOuter());

    // A cross join never becomes natural, not even by copying a natural join.
    inner->Natural = true;
    std::unique_ptr<TSQLJoinKindCross> cross(TSQLJoinKindCross::Create(Ctx()));
    cross->Assign(inner.get());
    EXPECT_FALSE(cross->Natural);
    std::unique_ptr<TSQLJoinKindInner> copy(static_cast<TSQLJoinKindInner *>(inner->Clone(Ctx())));
    EXPECT_TRUE(copy->Natural);
    // Inner was not set in this test: a new inner join starts with it on, and the clone carries it
    // over along with Natural.
    EXPECT_TRUE(copy->Inner);

    // The base dialect makes INNER mandatory.
    Fast->SetInnerKeywordInLinks(skSkipIfPossible);
    // The mode asks to leave INNER out, but the dialect's demand is stronger. The same mode gives
    // a bare JOIN in the keyword table, where no dialect is present. Natural is still set on this
    // node, yet NATURAL is not written under the base dialect.
    EXPECT_EQ(Sql(inner.get()), QStringLiteral("INNER JOIN"));
}

TEST_F(FromSourcesTest, JoinedSourcesWithConditionsAndNestedGroups)
{
    // The words now follow each node's own Outer flag, which is off in a newly created kind. That
    // is why the text below has LEFT JOIN and RIGHT JOIN without OUTER.
    Fast->SetOuterKeywordInLinks(skDontCare);
    std::unique_ptr<TSQLFromClause> from(TSQLFromClause::Create(Ctx()));
    auto *orders = Table({"Orders"}, "o");
    auto *customers = Table({"Customers"}, "c");
    auto *items = Table({"Items"});
    from->Add(orders);
    // The join kind and its condition belong to the right-hand source, not to a separate join
    // node. The first source, orders, therefore has neither, and removing customers later takes
    // its whole join along.
    customers->JoinKind.Set(TSQLJoinKindInner::Create(Ctx()));
    customers->JoinOn.Set(Eq(BoundCol(Ctx(), orders, "CustomerNr"), BoundCol(Ctx(), customers, "NR")));
    from->Add(customers);

    // A nested group in brackets, its own ON condition after the bracket.
    auto *group = TSQLFromGroup::Create(Ctx());
    auto *details = Table({"Details"}, "d");
    group->Add(items);
    details->JoinKind.Set(TSQLJoinKindLeft::Create(Ctx()));
    auto *both = TSQLExpressionAnd::Create(Ctx());
    both->Add(Eq(BoundCol(Ctx(), items, "NR"), BoundCol(Ctx(), details, "ItemNr")));
    both->Add(Eq(BoundCol(Ctx(), details, "Qty"), Num("1")));
    details->JoinOn.Set(both);
    group->Add(details);
    group->JoinKind.Set(TSQLJoinKindRight::Create(Ctx()));
    // The group's condition may name a source inside the brackets. Items has no alias, so its
    // column is written as Items.OrderNr, while the aliased orders gives o.NR.
    group->JoinOn.Set(Eq(BoundCol(Ctx(), orders, "NR"), BoundCol(Ctx(), items, "OrderNr")));
    from->Add(group);

    // The two comparisons joined by AND stand without brackets here, since the base dialect does
    // not ask for them. TJoinDialect further down does.
    EXPECT_EQ(Sql(from.get()), QStringLiteral("Orders o INNER JOIN Customers c ON o.CustomerNr = c.NR "
                                              "RIGHT JOIN (Items LEFT JOIN Details d ON Items.NR = d.ItemNr "
                                              "AND d.Qty = 1) ON o.NR = Items.OrderNr"));

    // The same with ON on lines of its own.
    TSQLBuilderFromClauseFormat *fc = Lines->MainQueryFormat()->FromClauseFormat();
    fc->SetNewLineAfterDatasource(true);
    fc->SetNewLineBeforeJoinExpression(true);
    // With the group's own condition gone, the only ON left is the one inside the brackets.
    group->JoinOn.Set(nullptr);
    // Index 1 is customers, so the group moves up from index 2 and directly follows Orders in the
    // text below.
    from->Delete(1);
    EXPECT_EQ(SqlLines(from.get()), QStringLiteral("Orders o\nRIGHT JOIN (Items\nLEFT JOIN Details d\n  ON Items.NR = "
                                                   "d.ItemNr AND d.Qty = 1)"));
}

TEST_F(FromSourcesTest, SourcesAliasesAndColumnPrefixes)
{
    // Object aliases by keyword mode.
    std::unique_ptr<TSQLFromObject> table(Table({"dbo", "Orders"}));
    table->Alias.Set(ObjAlias("o", true));
    Fast->SetAsKeywordInObjectAlias(skDontCare);
    // AS is written because the alias itself carries it. The next two checks go against that flag:
    // skSkipIfPossible drops AS while the flag is on, and skPrintAlways writes it after the flag
    // is turned off.
    EXPECT_EQ(Sql(table.get()), QStringLiteral("dbo.Orders AS o"));
    Fast->SetAsKeywordInObjectAlias(skSkipIfPossible);
    EXPECT_EQ(Sql(table.get()), QStringLiteral("dbo.Orders o"));
    table->Alias->AsKeyword = false;
    Fast->SetAsKeywordInObjectAlias(skPrintAlways);
    EXPECT_EQ(Sql(table.get()), QStringLiteral("dbo.Orders AS o"));
    // The simple expression is the object's name without its alias, although the alias is still
    // set.
    EXPECT_EQ(table->GetSimpleExpression(Fast.get()), QStringLiteral("dbo.Orders"));

    // A derived table: its columns carry the alias, or nothing without one.
    std::unique_ptr<TSQLFromQuery> derived(TSQLFromQuery::Create(Ctx()));
    derived->SubQuery.Set(Statement<TSQLSubSelectStatement>({Block({"a", "b"}, {"t"})}));
    // Bound while the source has no alias yet, and then written twice: the same node gives "a" now
    // and "x.a" once the alias exists.
    std::unique_ptr<TSQLExpressionColumn> column(BoundCol(Ctx(), derived.get(), "a"));
    EXPECT_EQ(Sql(derived.get()), QStringLiteral("(SELECT a, b FROM t)"));
    EXPECT_EQ(Sql(column.get()), QStringLiteral("a"));
    derived->Alias.Set(ObjAlias("x"));
    // The list has to exist before names can be added to it. It only extends the alias text to
    // x(p, q): the bound column below stays x.a and is not renamed to x.p.
    derived->ColumnNamesList.Set(TastAliasExpressionsList::Create(Ctx()));
    derived->ColumnNamesList->AddAlias(QStringLiteral("p"));
    derived->ColumnNamesList->AddAlias(QStringLiteral("q"));
    // AS appears because skPrintAlways is still in force from the table part above.
    EXPECT_EQ(Sql(derived.get()), QStringLiteral("(SELECT a, b FROM t) AS x(p, q)"));
    EXPECT_EQ(Sql(column.get()), QStringLiteral("x.a"));
}

TEST_F(FromSourcesTest, TableFunctions)
{
    std::unique_ptr<TSQLFromFunction> function(TSQLFromFunction::Create(Ctx()));
    function->Name.Set(Name<TSQLDatabaseObject>({"dbo", "f"}));
    // Binds the name to the function it belongs to. Such an own name is written as it stands, so
    // it stays dbo.f even after the alias r is set.
    function->Name->Datasource = function.get();
    // The base dialect wants empty brackets.
    EXPECT_EQ(Sql(function.get()), QStringLiteral("dbo.f()"));
    function->Params.Set(TSQLExpressionsList::Create(Ctx()));
    function->Params->Add(Num("1"));
    function->Params->Add(Col({"x"}));
    function->Lateral = true;
    function->Alias.Set(ObjAlias("r"));
    EXPECT_EQ(Sql(function.get()), QStringLiteral("LATERAL dbo.f(1, x) r"));
    // Gives the name alone, without LATERAL, parameters or alias.
    EXPECT_EQ(function->GetFunctionNameExpression(Fast.get()), QStringLiteral("dbo.f"));

    // A copy is bound to itself and keeps LATERAL.
    std::unique_ptr<TSQLFromFunction> copy(function->Clone(Ctx()));
    // If the copied name still pointed at the original function, it would be left dangling once
    // that function is destroyed.
    EXPECT_EQ(copy->Name->Datasource, copy.get());
    EXPECT_TRUE(copy->Lateral);
    std::unique_ptr<TSQLExpressionColumn> column(BoundCol(Ctx(), copy.get(), "c"));
    EXPECT_EQ(Sql(column.get()), QStringLiteral("r.c"));
    // Without an alias the column falls back to its bare name. The function's name is not used as
    // a prefix, whereas a table without an alias does lend its name, as in Items.NR.
    copy->Alias.Set(nullptr);
    EXPECT_EQ(Sql(column.get()), QStringLiteral("c"));

    // Without parameters and without a dialect: the name alone (no dialect
    // writes no object name at all).
    TvxBaseSQLContext bare;
    std::unique_ptr<TSQLFromFunction> plain(TSQLFromFunction::Create(&bare));
    plain->Name.Set(TSQLDatabaseObject::Create(&bare));
    plain->Name->AddName(QStringLiteral("f"), false);
    EXPECT_EQ(Sql(plain.get()), QString());
}

TEST_F(FromSourcesTest, GroupListOperationsAndFilteredCopy)
{
    std::unique_ptr<TSQLFromClause> from(TSQLFromClause::Create(Ctx()));
    auto *a = Table({"a"});
    auto *b = Table({"b"});
    auto *c = Table({"c"});
    from->Add(a);
    from->Add(b);
    from->Add(c);
    // Binds the object to its own source so that the copy below has a pointer to redirect.
    a->FromObj->Datasource = a;
    // A node for which the predicate returns false is left out of the copy. Only b is refused, so
    // three sources become two and a single comma remains between a and c.
    std::unique_ptr<TSQLFromClause> copy(static_cast<TSQLFromClause *>(
        from->ConditionalClone(Ctx(), [b](TastNodeBase *ANode) { return ANode != b; }, nullptr)));
    ASSERT_EQ(copy->Count(), 2);
    Lines->MainQueryFormat()->FromClauseFormat()->SetNewLineAfterDatasource(false);
    EXPECT_EQ(SqlLines(copy.get()), QStringLiteral("a, c"));
    // A copied FROM object is bound to the copy, never to the original.
    EXPECT_EQ(static_cast<TSQLFromObject *>(copy->Items(0))->FromObj->Datasource, copy->Items(0));

    // The filtered copy left the original alone: c is still third.
    EXPECT_EQ(from->IndexOf(c), 2);
    // Extract takes the node out without destroying it, so the caller must delete it. A node that
    // is not in the list gives a null pointer instead of an assertion.
    EXPECT_EQ(from->Extract(b), b);
    EXPECT_EQ(from->Extract(b), nullptr);
    delete b;
    from->Delete(0);
    EXPECT_EQ(from->Count(), 1);
    // Only c is left, so index 5 is out of range and raises an assertion. The list is unchanged
    // afterwards, as the children read next confirm.
    EXPECT_THROW(from->Delete(5), EAssertionFailed);

    TastNodesList children;
    from->GetMyChildren(children);
    EXPECT_EQ(children, TastNodesList({c}));
    from->Clear();
    EXPECT_EQ(from->Count(), 0);
}

// The columns a source exposes are made on first use: a copy carries them
// when the original has some, and a source nobody asked still answers an
// empty list.
TEST_F(FromSourcesTest, SourceColumnsTravelWithCopies)
{
    std::unique_ptr<TSQLFromObject> bound(Table({"a"}));
    bound->FieldsList()->AddField(QStringLiteral("x"));
    // Its column list is deliberately not asked for before the clone, since asking would create it
    // and the case of a source without columns would be lost.
    std::unique_ptr<TSQLFromObject> untouched(Table({"b"}));

    std::unique_ptr<TSQLFromObject> copy(bound->Clone(Ctx()));
    ASSERT_EQ(copy->FieldsList()->Count(), 1);
    EXPECT_TRUE(copy->FieldsList()->Loaded());
    // The copy has a list of its own, so changing or destroying one source does not affect the
    // other's columns.
    EXPECT_NE(copy->FieldsList(), bound->FieldsList());

    std::unique_ptr<TSQLFromObject> plain(untouched->Clone(Ctx()));
    ASSERT_NE(plain->FieldsList(), nullptr);
    EXPECT_EQ(plain->FieldsList()->Count(), 0);
    // Loaded tells a list that was never filled from one that was: here it is false, while the
    // copy holding x reports true.
    EXPECT_FALSE(plain->FieldsList()->Loaded());

    // Assigning a source without columns over one with columns empties them.
    copy->Assign(untouched.get());
    EXPECT_EQ(copy->FieldsList()->Count(), 0);
}

TEST_F(FromSourcesTest, NodesListSource)
{
    std::unique_ptr<TSQLFromNodesList> source(TSQLFromNodesList::Create(Ctx()));
    source->Items.Set(TastNodeWithList::Create(Ctx()));
    // The text is added as a keyword, so it follows the keyword case and comes out as DUAL, while
    // the alias d keeps its case.
    source->Items->AddKeyword(QStringLiteral("Dual"));
    source->Alias.Set(ObjAlias("d"));
    EXPECT_EQ(Sql(source.get()), QStringLiteral("DUAL d"));
}

namespace {

// A dialect with natural joins, bracketed complex join conditions, optional
// INNER, mandatory OUTER and AS, no schemas, "@" before database names and
// object names as default aliases.
class TJoinDialect : public TStatementsTestProvider
{
public:
    using TStatementsTestProvider::TStatementsTestProvider;
    bool IsSupportNaturalJoin() const override { return true; }
    bool IsBracketsInComplexJoinMandatory() const override { return true; }
    bool IsInnerKeywordInLinksMandatory() const override { return false; }
    bool IsOuterKeywordInLinksMandatory() const override { return true; }
    bool IsAsKeywordInObjectAliasMandatory() const override { return true; }
    bool IsAsKeywordInExpressionAliasMandatory() const override { return true; }
    bool IsSupportEmptyBracketsInStoredProcs() const override { return false; }
    bool IsSupportSchemas() const override { return false; }
    bool GetUseObjectNamesAsDefaultAliases() const override { return true; }
    QString GetDatabaseNameSeparator() const override { return QStringLiteral(":"); }
};

} // namespace

TEST_F(FromSourcesTest, DialectAnswersShapeTheOutput)
{
    TJoinDialect dialect;
    Context->SetSyntaxProvider(&dialect);
    // All four modes ask to leave the optional words out. Any OUTER or AS in the expected text
    // therefore comes from the dialect's demands, and INNER disappears because this dialect does
    // not insist on it.
    Fast->SetInnerKeywordInLinks(skSkipIfPossible);
    Fast->SetOuterKeywordInLinks(skSkipIfPossible);
    Fast->SetAsKeywordInObjectAlias(skSkipIfPossible);
    Fast->SetAsKeywordInExpressionAlias(skSkipIfPossible);
    {
        std::unique_ptr<TSQLFromClause> from(TSQLFromClause::Create(Ctx()));
        auto *a = Table({"db", "A"}, "x");
        auto *b = Table({"B"});
        auto *c = Table({"C"});
        from->Add(a);
        auto *natural = TSQLJoinKindInner::Create(Ctx());
        natural->Natural = true;
        b->JoinKind.Set(natural);
        from->Add(b);
        c->JoinKind.Set(TSQLJoinKindLeft::Create(Ctx()));
        auto *both = TSQLExpressionAnd::Create(Ctx());
        both->Add(Eq(BoundCol(Ctx(), a, "i"), BoundCol(Ctx(), c, "i")));
        both->Add(Eq(BoundCol(Ctx(), c, "j"), Num("2")));
        c->JoinOn.Set(both);
        from->Add(c);
        // A single comparison is not bracketed.
        auto *d = Table({"D"});
        d->JoinKind.Set(TSQLJoinKindCross::Create(Ctx()));
        d->JoinOn.Set(Eq(BoundCol(Ctx(), d, "k"), Num("3")));
        from->Add(d);
        // Two comparisons under AND get brackets, the single one on D does not. B and C have no
        // alias, so C's columns are prefixed with the table name. The cross join keeps its ON
        // condition.
        EXPECT_EQ(Sql(from.get()), QStringLiteral("db.A AS x NATURAL JOIN B LEFT OUTER JOIN C ON (x.i = C.i AND "
                                                  "C.j = 2) CROSS JOIN D ON D.k = 3"));
        // Without schemas the database precedes the name with the
        // database separator skipped (no schema follows it).
        std::unique_ptr<TSQLSelectItemExpression> item(Item(Col({"a"}), "y"));
        EXPECT_EQ(Sql(item.get()), QStringLiteral("a AS y"));
        // A function without parameters writes its name alone.
        std::unique_ptr<TSQLFromFunction> function(TSQLFromFunction::Create(Ctx()));
        function->Name.Set(Name<TSQLDatabaseObject>({"f"}));
        // The base dialect writes empty brackets in the same situation, as in dbo.f() above.
        EXPECT_EQ(Sql(function.get()), QStringLiteral("f"));
    }
    {
        // Object names as default aliases: only the innermost part qualifies.
        std::unique_ptr<TSQLFromObject> table(Table({"db", "dbo", "T"}));
        std::unique_ptr<TSQLExpressionColumn> column(BoundCol(Ctx(), table.get(), "c"));
        EXPECT_EQ(Sql(column.get()), QStringLiteral("T.c"));
    }
    // The dialect is a local variable and the context belongs to the fixture, so the pointer has
    // to be put back before the test returns.
    Context->SetSyntaxProvider(Provider.get());
}

TEST_F(FromSourcesTest, SeparatorsOfDatabaseAndSchema)
{
    class TSeparatorDialect : public TStatementsTestProvider
    {
    public:
        QString GetDatabaseNameSeparator() const override { return QStringLiteral(":"); }
        QString GetObjectNameSeparator() const override { return QStringLiteral("/"); }
    } dialect;
    Context->SetSyntaxProvider(&dialect);
    // Keeps every part of the name, since a skipped prefix would also hide the separator being
    // checked.
    Fast->SetObjectPrefixSkipping(opsSkipNone);
    {
        std::unique_ptr<TSQLFromObject> full(Table({"db", "dbo", "T"}));
        std::unique_ptr<TSQLFromObject> schemed(Table({"dbo", "T"}));
        // The database separator stands between db and dbo, the object separator between dbo and
        // T. With only two parts, the first one is taken as the schema, so the next check expects
        // a slash and no colon.
        EXPECT_EQ(Sql(full.get()), QStringLiteral("db:dbo/T"));
        EXPECT_EQ(Sql(schemed.get()), QStringLiteral("dbo/T"));
    }
    // As above, the context must stop pointing at the local dialect before it goes out of scope.
    Context->SetSyntaxProvider(Provider.get());
}
