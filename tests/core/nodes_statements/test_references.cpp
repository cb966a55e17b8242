// Bound object and column references: writing, restoring prefixes,
// replacing and dropping references to a FROM source.

#include "statements_fixture.h"

#include <QStringList>

#include "core/vxDictionary.h"
#include "metadata/vxMetadataProvider.h"

namespace {

class ReferencesTest : public StatementsTest
{
protected:
    // SELECT o.NR, o.*, c.Title FROM Orders o, Customers c WHERE c.NR = o.CustomerNr,
    // bound as the column binding leaves it: references without their
    // qualifying parts, each bound to its source.
    void BuildBound()
    {
        Orders = Table({"db", "dbo", "Orders"}, "o");
        Customers = Table({"Customers"}, "c");
        Orders->FromObj->Datasource = Orders;
        Customers->FromObj->Datasource = Customers;
        Block_ = TSQLSubQuerySelectExpression::Create(Ctx());
        Block_->SelectItems.Set(TSQLSelectItems::Create(Ctx()));
        OrderId = Bound(Orders, "NR");
        Block_->SelectItems->Add(Item(TSQLExpressionColumn::Create(Ctx(), OrderId)));
        auto *all = TSQLSelectItemAllTableColumns::Create(Ctx());
        all->DatabaseObject.Set(TSQLDatabaseObject::Create(Ctx()));
        all->DatabaseObject->Datasource = Orders;
        AllOrders = all->DatabaseObject;
        Block_->SelectItems->Add(all);
        Block_->SelectItems->Add(Item(TSQLExpressionColumn::Create(Ctx(), Bound(Customers, "Title"))));
        Block_->From.Set(TSQLFromClause::Create(Ctx()));
        Block_->From->Add(Orders);
        Block_->From->Add(Customers);
        Block_->Where.Set(Eq(TSQLExpressionColumn::Create(Ctx(), Bound(Customers, "NR")),
                             TSQLExpressionColumn::Create(Ctx(), Bound(Orders, "CustomerNr"))));
        Fast->MainQueryFormat()->SelectListFormat()->SetNewLineAfterItem(false);
    }
    void TearDown() override
    {
        delete Block_;
        StatementsTest::TearDown();
    }

    TSQLObjectColumn *Bound(TSQLFromSource *ASource, const char *AName)
    {
        auto *column = TSQLObjectColumn::Create(Ctx());
        column->AddName(QString::fromLatin1(AName), false);
        column->Datasource = ASource;
        return column;
    }

    TSQLSubQuerySelectExpression *Block_ = nullptr;
    TSQLFromObject *Orders = nullptr;
    TSQLFromObject *Customers = nullptr;
    TSQLObjectColumn *OrderId = nullptr;
    TSQLDatabaseObject *AllOrders = nullptr;
};

QStringList Texts(const QList<TastToken *> &ATokens)
{
    QStringList result;
    for (TastToken *token : ATokens)
        result << token->Token();
    return result;
}

} // namespace

TEST_F(ReferencesTest, BoundReferencesAreQualifiedByTheirSource)
{
    BuildBound();
    EXPECT_EQ(Sql(Block_), QStringLiteral("SELECT o.NR, o.*, c.Title FROM db.dbo.Orders o, Customers c "
                                          "WHERE c.NR = o.CustomerNr"));
    // Renaming an alias renames every reference, without touching them.
    Orders->Alias->Alias->SetToken(QStringLiteral("x"));
    Customers->Alias.Set(nullptr);
    EXPECT_EQ(Sql(Block_), QStringLiteral("SELECT x.NR, x.*, Customers.Title FROM db.dbo.Orders x, Customers "
                                          "WHERE Customers.NR = x.CustomerNr"));
    // The outer-join marker follows bound and unbound columns.
    OrderId->OuterJoin = true;
    std::unique_ptr<TSQLObjectColumn> unbound(Name<TSQLObjectColumn>({"t", "a"}));
    unbound->OuterJoin = true;
    EXPECT_EQ(Sql(OrderId), QStringLiteral("x.NR(+)"));
    EXPECT_EQ(Sql(unbound.get()), QStringLiteral("t.a(+)"));
}

TEST_F(ReferencesTest, RestoringPrefixesGivesBackTheWrittenNames)
{
    BuildBound();
    Orders->Alias.Set(nullptr);
    Orders->FromObj->DBLink.Set(Name<TSQLQualifiedName>({"lnk"}));
    Block_->RestoreColumnPrefixRecursive(true);

    // Every reference is unbound and carries its qualifiers; a FROM object's
    // own name stays bound and is never prefixed by itself.
    EXPECT_EQ(OrderId->Datasource, nullptr);
    EXPECT_EQ(OrderId->Count(), 4);
    EXPECT_EQ(AllOrders->Datasource, nullptr);
    EXPECT_EQ(Orders->FromObj->Datasource, Orders);
    EXPECT_EQ(Orders->FromObj->Count(), 3);
    EXPECT_EQ(Sql(OrderId), QStringLiteral("db.dbo.Orders.NR@lnk"));
    EXPECT_EQ(Sql(Block_), QStringLiteral("SELECT db.dbo.Orders.NR@lnk, db.dbo.Orders@lnk.*, c.Title "
                                          "FROM db.dbo.Orders@lnk, Customers c WHERE c.NR = db.dbo.Orders.CustomerNr@lnk"));

    // A second pass changes nothing.
    Block_->RestoreColumnPrefixRecursive(true);
    EXPECT_EQ(OrderId->Count(), 4);
}

TEST_F(ReferencesTest, RestoringAPrefixFromAnAliasOrAFunction)
{
    BuildBound();
    OrderId->RestoreColumnPrefix();
    EXPECT_EQ(Sql(OrderId), QStringLiteral("o.NR"));

    // A function or derived table without alias adds nothing.
    std::unique_ptr<TSQLFromFunction> function(TSQLFromFunction::Create(Ctx()));
    function->Name.Set(Name<TSQLDatabaseObject>({"f"}));
    std::unique_ptr<TSQLObjectColumn> column(Bound(function.get(), "c"));
    column->RestoreColumnPrefix();
    EXPECT_EQ(column->Datasource, nullptr);
    EXPECT_EQ(Sql(column.get()), QStringLiteral("c"));
}

TEST_F(ReferencesTest, ComparisonTokens)
{
    BuildBound();
    QList<TastToken *> tokens;
    OrderId->GetAllTokensToCompare(tokens);
    EXPECT_EQ(Texts(tokens), QStringList({"o", "NR"}));
    tokens.clear();
    AllOrders->GetAllTokensToCompare(tokens);
    EXPECT_EQ(Texts(tokens), QStringList({"o"}));
    // The own name reports its own parts, never its source.
    tokens.clear();
    Orders->FromObj->GetAllTokensToCompare(tokens);
    EXPECT_EQ(Texts(tokens), QStringList({"db", "dbo", "Orders"}));
    // Without an alias the object's name stands for the source.
    Orders->Alias.Set(nullptr);
    tokens.clear();
    OrderId->GetAllTokensToCompare(tokens);
    EXPECT_EQ(Texts(tokens), QStringList({"db", "dbo", "Orders", "NR"}));
}

TEST_F(ReferencesTest, FindingReplacingAndDroppingReferences)
{
    BuildBound();
    TastNodesList sources, columns;
    Block_->Where->GetReferencedDatasourcesRecursive(sources);
    EXPECT_EQ(sources, TastNodesList({Customers, Orders}));
    Block_->SelectItems->GetReferencedColumnsRecursive(columns);
    EXPECT_EQ(columns.size(), 2);
    EXPECT_EQ(columns.first(), OrderId);

    // Everything bound to Orders now refers to Customers; the FROM object's
    // own name is not entered.
    EXPECT_TRUE(Block_->ReplaceReferencesToDatasourceRecursive(Orders, Customers, nullptr));
    EXPECT_EQ(Orders->FromObj->Datasource, Orders);
    EXPECT_EQ(Sql(Block_), QStringLiteral("SELECT c.NR, c.*, c.Title FROM db.dbo.Orders o, Customers c "
                                          "WHERE c.NR = c.CustomerNr"));
    EXPECT_FALSE(Block_->SelectItems->ReplaceReferencesToDatasourceRecursive(Orders, Customers, nullptr));

    // A select item that references a source is dropped with it.
    auto *item = static_cast<TSQLSelectItemExpression *>(Block_->SelectItems->Items(0));
    EXPECT_TRUE(item->RemoveReferencesToDatasource(Customers));
    EXPECT_EQ(item->Expression.get(), nullptr);
    EXPECT_TRUE(item->RemoveReferencesToDatasource(Orders));
}

TEST_F(ReferencesTest, CopiesKeepTheBindingInTheSameTree)
{
    BuildBound();
    std::unique_ptr<TSQLObjectColumn> copy(OrderId->Clone(Ctx()));
    EXPECT_EQ(copy->Datasource, Orders);
    EXPECT_TRUE(Orders->FromObj->IsOwnNameOfDatasource());
    EXPECT_FALSE(AllOrders->IsOwnNameOfDatasource());
}

TEST_F(ReferencesTest, ReplacingASourceRenamesItsColumns)
{
    BuildBound();
    std::unique_ptr<TSQLFromObject> wrapped(Table({"W"}, "w"));
    // Renames are looked up under the text the server knows: nr -> NR.
    const TvxFieldRenameLookup renames = [](const QString &AOldName, QString &ANewName) {
        if (AOldName != QStringLiteral("NR"))
            return false;
        ANewName = QStringLiteral("Orders_NR");
        return true;
    };
    std::unique_ptr<TSQLObjectColumn> lower(Bound(Orders, "nr"));
    std::unique_ptr<TSQLObjectColumn> prefixed(Name<TSQLObjectColumn>({"o", "NR"}));
    prefixed->Datasource = Orders;
    std::unique_ptr<TSQLObjectColumn> other(Bound(Customers, "NR"));

    EXPECT_TRUE(OrderId->ReplaceReferencesToDatasourceRenaming(Orders, wrapped.get(), renames));
    EXPECT_TRUE(lower->ReplaceReferencesToDatasourceRenaming(Orders, wrapped.get(), renames));
    EXPECT_TRUE(prefixed->ReplaceReferencesToDatasourceRenaming(Orders, wrapped.get(), renames));
    EXPECT_FALSE(other->ReplaceReferencesToDatasourceRenaming(Orders, wrapped.get(), renames));
    // The new name is case-sensitive in this case-sensitive dialect, so its
    // mixed case is kept by quoting.
    EXPECT_EQ(Sql(OrderId), QStringLiteral("w.\"Orders_NR\""));
    EXPECT_EQ(Sql(lower.get()), QStringLiteral("w.\"Orders_NR\""));
    // A column that still has its prefix is rebound but keeps its name.
    EXPECT_EQ(prefixed->Datasource, wrapped.get());
    EXPECT_EQ(prefixed->NonQualifiedNameNames(), QStringLiteral("o.NR"));
    EXPECT_EQ(Sql(other.get()), QStringLiteral("c.NR"));
}

namespace {

TEST_F(ReferencesTest, ReplacingASourceThroughTheTreeTakesRenamesFromTheDictionary)
{
    BuildBound();
    std::unique_ptr<TSQLFromObject> wrapped(Table({"W"}, "w"));
    // The dictionary owns its new names, as the query model builds it.
    TvxWideStringDictionary<TvxNewFieldName *> renames(true);
    renames.Add(QStringLiteral("NR"), new TvxNewFieldName(QStringLiteral("Orders_NR")));

    EXPECT_TRUE(Block_->ReplaceReferencesToDatasourceRecursive(Orders, wrapped.get(), &renames));
    EXPECT_EQ(OrderId->Datasource, wrapped.get());
    EXPECT_EQ(Sql(OrderId), QStringLiteral("w.\"Orders_NR\""));
    EXPECT_EQ(AllOrders->Datasource, wrapped.get());

    // Without a dictionary the columns are rebound under their own names.
    std::unique_ptr<TSQLObjectColumn> plain(Bound(Orders, "NR"));
    EXPECT_TRUE(plain->ReplaceReferencesToDatasourceRecursive(Orders, wrapped.get(), nullptr));
    EXPECT_EQ(Sql(plain.get()), QStringLiteral("w.NR"));
}

} // namespace
