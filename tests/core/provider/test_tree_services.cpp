// Tree services of the provider (wrapping a query, output column names,
// expression types) and the orderings of catalog objects.

#include "provider_fixture.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxProviderTreeServices.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"

using namespace vxplatform;

namespace {

// The first FROM source of a block.
TSQLFromSource *FirstSource(TSQLSubQuerySelectExpression *ABlock)
{
    // Gives null both for a block without FROM and for an empty source list, so callers check the
    // pointer before use.
    return ABlock->From && ABlock->From->Count() > 0 ? ABlock->From->Items(0) : nullptr;
}

// Acts as a host handler that rejects each type. It changes only the result flag and leaves the
// expression alone, so a test can tell the two apart.
struct TTypeVeto
{
    int Calls = 0;
    void Veto(QObject *, TSQLExpressionItem *, bool &AResult)
    {
        ++Calls;
        AResult = false;
    }
};

} // namespace

TEST_F(ProviderTest, StarsExpandIntoUniquelyNamedColumns)
{
    // Six items chosen to collide: "a" twice, both kinds of star, an expression without a name,
    // and an explicit alias equal to the generated name Column1.
    std::unique_ptr<TSQLSubQuerySelectExpression> block(
        Ctx()->ParseUnionSubQuery(QStringLiteral("select a, a, *, x.*, a + 1, 2 as Column1 from t x")));
    ASSERT_NE(block, nullptr);
    TSQLFromSource *source = FirstSource(block.get());
    ASSERT_NE(source, nullptr);
    // The source's field list is what the stars expand to: each of them gives "a" and "b".
    source->FieldsList()->AddField(QStringLiteral("a"));
    source->FieldsList()->AddField(QStringLiteral("b"));
    // t.* is bound to its source; the binding pass does this in real use.
    auto *tableStar = dynamic_cast<TSQLSelectItemAllTableColumns *>(block->SelectItems->Items(3));
    ASSERT_NE(tableStar, nullptr);
    // Binds x.* to the same source as the plain star, so the two produce the same pair of names
    // and collide with each other too.
    tableStar->DatabaseObject->Datasource = source;

    // Six items give eight names: each star counts as two columns, and "a + 1" contributes an
    // empty name.
    const QStringList before = Provider->GetQueryColumnNames(block.get());
    EXPECT_EQ(before, (QStringList{"a", "a", "a", "b", "a", "b", "", "Column1"}));
    EXPECT_TRUE(Provider->IsQueryHaveDuplicatedColumnNames(block.get()));

    // A taken name gets the first free number. The expression items come first: a, a1, then
    // Column1 for "a + 1", which pushes the explicit alias Column1 to Column11. The stars follow
    // with a2, b, a3 and b1. The returned list is in select order, not in naming order.
    const QStringList names = Provider->ExpandQueryColumns(block.get());
    // Expression items are named first, then the expanded columns.
    EXPECT_EQ(names, (QStringList{"a", "a1", "a2", "b", "a3", "b1", "Column1", "Column11"}));
    // The query itself was rewritten, so reading its names again gives the same list, now without
    // duplicates.
    EXPECT_EQ(Provider->GetQueryColumnNames(block.get()), names);
    EXPECT_FALSE(Provider->IsQueryHaveDuplicatedColumnNames(block.get()));
    // Columns from a star are qualified with the source's alias x. Added aliases have no AS, while
    // the item written with AS keeps it.
    EXPECT_EQ(Sql(block->SelectItems.get()),
              QStringLiteral("a a, a a1, x.a a2, x.b b, x.a a3, x.b b1, a + 1 Column1, 2 AS Column11"));
    // The new columns are bound to the source and to its fields.
    auto *expanded = dynamic_cast<TSQLSelectItemExpression *>(block->SelectItems->Items(3));
    ASSERT_NE(expanded, nullptr);
    auto *column = dynamic_cast<TSQLExpressionColumn *>(expanded->Expression.get());
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->Column->Datasource, source);
    ASSERT_NE(column->Column->MetadataField(), nullptr);
}

TEST_F(ProviderTest, OutputNamesWithoutAliases)
{
    const struct
    {
        const char *Sql;
        // An alias wins over the column's own name, and a qualified column such as t.a counts by
        // its last part.
        QStringList Names;
        // Two unnamed expressions count as duplicates, because both names are empty; a single one
        // does not.
        bool Duplicated;
    } cases[] = {
        {"select a + 1 from t", {""}, false},
        {"select a + 1, b * 2 from t", {"", ""}, true},
        {"select a, A from t", {"a", "A"}, false}, // exact comparison
        {"select t.a, b as a from t", {"a", "a"}, true},
        {"select * from t", {}, false},            // no field list: no columns
    };
    for (const auto &c : cases) {
        std::unique_ptr<TSQLSubQuerySelectExpression> block(Ctx()->ParseUnionSubQuery(QString::fromLatin1(c.Sql)));
        ASSERT_NE(block, nullptr) << c.Sql;
        EXPECT_EQ(Provider->GetQueryColumnNames(block.get()), c.Names) << c.Sql;
        EXPECT_EQ(Provider->IsQueryHaveDuplicatedColumnNames(block.get()), c.Duplicated) << c.Sql;
    }
}

TEST_F(ProviderTest, WrappedQueryReadsFromADerivedTable)
{
    std::unique_ptr<TSQLSubSelectStatement> query(Ctx()->ParseSubQuery(QStringLiteral("select t.a from t order by t.a")));
    ASSERT_NE(query, nullptr);
    // release() hands the query over, so only the wrapper is owned here. With true the ORDER BY
    // moves to the outer query, and t.a becomes q.a because t is not visible outside the derived
    // table.
    std::unique_ptr<TSQLSelectStatement> wrapped(Provider->WrapQuery(query.release(), true));
    EXPECT_EQ(Sql(wrapped.get()), QStringLiteral("SELECT * FROM (SELECT t.a FROM t) q ORDER BY q.a"));

    std::unique_ptr<TSQLSubSelectStatement> kept(Ctx()->ParseSubQuery(QStringLiteral("select a from t order by a")));
    // With false the ORDER BY stays inside the derived table and the outer query has none.
    std::unique_ptr<TSQLSelectStatement> plain(Provider->WrapQuery(kept.release(), false));
    EXPECT_EQ(Sql(plain.get()), QStringLiteral("SELECT * FROM (SELECT a FROM t ORDER BY a) q"));

    EXPECT_THROW(Provider->WrapQuery(nullptr, true), EAssertionFailed);
}

TEST_F(ProviderTest, ExpressionTypes)
{
    auto parse = [&](const char *AText) {
        std::unique_ptr<TSQLExpressionItem> e(Ctx()->ParseExpression(QString::fromLatin1(AText)));
        EXPECT_NE(e, nullptr) << AText;
        return e;
    };
    std::unique_ptr<TSQLExpressionItem> comparison(
        Ctx()->ParseLogicalExpression(QStringLiteral("a = 1"), true, false));
    ASSERT_NE(comparison, nullptr);
    // The return value tells whether a type was found. The type itself is written into the
    // expression's DataType and DataTypeName.
    EXPECT_TRUE(Provider->CalcExpressionType(comparison.get()));
    EXPECT_EQ(comparison->DataType, ftBoolean);
    EXPECT_EQ(comparison->DataTypeName, QStringLiteral("BOOLEAN"));

    auto count = parse("count(*)");
    EXPECT_TRUE(Provider->CalcExpressionType(count.get()));
    EXPECT_EQ(count->DataType, ftInteger);
    EXPECT_EQ(count->DataTypeName, QStringLiteral("Integer"));

    // The column is not bound to a field here, so the type of avg comes from the function and not
    // from its argument.
    auto average = parse("avg(c)");
    EXPECT_TRUE(Provider->CalcExpressionType(average.get()));
    EXPECT_EQ(average->DataType, ftFloat);
    EXPECT_EQ(average->DataTypeName, QStringLiteral("Number"));

    // max(c) over a column bound to a float field takes the field's type;
    // so does (c) + 1 through its brackets and left operand.
    TvxMetadataFieldsList fields(nullptr, Ctx());
    TvxMetadataField *field = fields.AddField(QStringLiteral("c"));
    field->SetFieldType(ftFloat);
    field->SetFieldTypeName(QStringLiteral("double"));
    // Binds each column reference in the expression, at any depth, to the float field. The
    // static_cast relies on the collected nodes being TSQLObjectColumn objects.
    auto bindColumns = [&](TSQLExpressionItem *AExpr) {
        TastNodesList columns;
        AExpr->GetReferencedColumnsRecursive(columns);
        for (TastNodeBase *node : columns)
            static_cast<TSQLObjectColumn *>(node)->SetMetadataField(field);
    };
    auto maximum = parse("max(c)");
    bindColumns(maximum.get());
    EXPECT_TRUE(Provider->CalcExpressionType(maximum.get()));
    EXPECT_EQ(maximum->DataType, ftFloat);
    EXPECT_EQ(maximum->DataTypeName, QStringLiteral("double"));
    auto sum = parse("1 + (c)");
    bindColumns(sum.get());
    EXPECT_TRUE(Provider->CalcExpressionType(sum.get())); // the constant is unknown: the right operand decides
    EXPECT_EQ(sum->DataType, ftFloat);

    // The type of f is not known and is not taken from its argument: the call returns false and
    // DataType is ftUnknown.
    auto unknown = parse("f(c)");
    EXPECT_FALSE(Provider->CalcExpressionType(unknown.get()));
    EXPECT_EQ(unknown->DataType, ftUnknown);

    // The host's handler has the last word; the type written stays.
    TTypeVeto veto;
    // The handler is called after the type has been worked out and can overrule the result through
    // the reference.
    Provider->OnCalcExpressionType = [&](QObject *ASender, TSQLExpressionItem *AExpr, bool &AResult) {
        veto.Veto(ASender, AExpr, AResult);
    };
    auto column = parse("c");
    bindColumns(column.get());
    // The false comes from the handler alone, since ftFloat had already been written to the
    // expression.
    EXPECT_FALSE(Provider->CalcExpressionType(column.get()));
    EXPECT_EQ(column->DataType, ftFloat);
    EXPECT_EQ(veto.Calls, 1);
    // The lambda holds a reference to the local veto, so it is removed before veto goes out of
    // scope.
    Provider->OnCalcExpressionType = nullptr;
    EXPECT_TRUE(Provider->CalcExpressionType(column.get())); // already typed
}

TEST_F(ProviderTest, CatalogObjectsSortByKindSchemaAndName)
{
    TvxMetadataContainer catalog(nullptr, Ctx());
    // Kinds, schemas and letter case are mixed on purpose. The checks at the end use the
    // positions: 0 is a view, 1, 2 and 4 are tables.
    QList<TvxMetadataObject *> objects{
        catalog.AddView(QStringLiteral("s.beta")),  catalog.AddTable(QStringLiteral("s.Zeta")),
        catalog.AddTable(QStringLiteral("r.alpha")), catalog.AddView(QStringLiteral("r.Alpha2")),
        catalog.AddTable(QStringLiteral("s.alpha")),
    };
    auto names = [](const QList<TvxMetadataObject *> &AList) {
        QStringList result;
        for (TvxMetadataObject *o : AList)
            result << o->SchemedNameStr();
        return result;
    };
    QList<TvxMetadataObject *> list = objects;
    SortMetadataObjects(list, ostTypeName);
    // Tables come before views, then schema and name decide. Case is ignored, otherwise "s.Zeta"
    // would come before "s.alpha".
    EXPECT_EQ(names(list), (QStringList{"r.alpha", "s.alpha", "s.Zeta", "r.Alpha2", "s.beta"}));
    SortMetadataObjects(list, ostName);
    // The kind no longer matters, but the schema still comes before the name: both objects of "r"
    // precede those of "s".
    EXPECT_EQ(names(list), (QStringList{"r.alpha", "r.Alpha2", "s.alpha", "s.beta", "s.Zeta"}));
    SortMetadataObjects(list, ostSchemaTypeName);
    // Within "s" the table Zeta comes before the view beta, because here the kind is compared
    // before the name.
    EXPECT_EQ(names(list), (QStringList{"r.alpha", "r.Alpha2", "s.alpha", "s.Zeta", "s.beta"}));
    QList<TvxMetadataObject *> untouched = objects;
    SortMetadataObjects(untouched, ostNone);
    EXPECT_EQ(untouched, objects);
    EXPECT_EQ(CompareObjectKinds(objects[1], objects[2]), 0);
    // The view compared with the table gives 1, which places tables first.
    EXPECT_EQ(CompareObjectKinds(objects[0], objects[1]), 1);

    // With alternate names in use, the alternate name is the key.
    objects[1]->SetAltName(QStringLiteral("aaa"));
    Ctx()->SQLBuilderMetadata()->SetUseAltNames(true);
    // By its real name "Zeta" would sort after "alpha". The negative result shows that "aaa" was
    // used instead.
    EXPECT_LT(CompareObjectsByName(objects[1], objects[4]), 0);
}
