// The output columns of a query: * and t.* expanded to the fields of their
// sources, each column linked to its select-list row, data source and
// catalog object.

#include <gtest/gtest.h>

#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryStatistics.h"
#include "model/vxSelectList.h"
#include "model_fixture.h"

namespace {

class TvxOutputColumnsTest : public TvxModelTest
{
protected:
    void SetUp() override
    {
        TvxModelTest::SetUp();
        TvxMetadataContainer *catalog = Builder->MetadataContainer();
        TvxMetadataTable *orders = catalog->AddTable("orders");
        for (const char *field : {"id", "cid"})
            orders->Fields()->AddField(field);
        TvxMetadataTable *customers = catalog->AddTable("customers");
        for (const char *field : {"id", "name"})
            customers->Fields()->AddField(field);
    }

    // One line per column: expression | column name in query | object name
    // in query | expression alias.
    QStringList Columns()
    {
        TvxStatisticsOutputColumnsList list(Ctx());
        list.LoadFromQuery(Root());
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i) {
            TvxStatisticsOutputColumn *c = list.Items(i);
            lines << QStringList{c->Expression(), c->ColumnNameInQuery(), c->ObjectNameInQuery(), c->ExpressionAlias()}
                         .join(" | ");
        }
        return lines;
    }
};

} // namespace

TEST_F(TvxOutputColumnsTest, StarsExpandToTheFieldsOfTheirSources)
{
    Builder->SetSQL("SELECT o.id AS k, c.* FROM orders o INNER JOIN customers c ON o.cid = c.id");
    EXPECT_EQ(Columns(), (QStringList{"o.id | k | o | k", "c.id | id | c | ", "c.name | name | c | "}));

    Builder->SetSQL("SELECT * FROM orders, customers");
    EXPECT_EQ(Columns(), (QStringList{"orders.id | id | orders | ", "orders.cid | cid | orders | ",
                                      "customers.id | id | customers | ", "customers.name | name | customers | "}));

    // A source the catalog does not know adds no columns; an expression is
    // one column without a source.
    Builder->SetSQL("SELECT x.*, 1 + 2 AS three FROM x");
    EXPECT_EQ(Columns(), (QStringList{"1 + 2 | three |  | three"}));
}

TEST_F(TvxOutputColumnsTest, ColumnsLeadToRowsDataSourcesAndTheCatalog)
{
    Builder->SetSQL("SELECT o.id, o.* FROM orders o UNION SELECT 1, 2, 3 FROM customers");
    TvxStatisticsOutputColumnsList list(Ctx());
    list.LoadFromQuery(Root());
    // Only the first block of a union counts.
    ASSERT_EQ(list.Count(), 3);
    TvxSelectList *rows = Root()->FirstSelect()->SelectList();
    TvxStatisticsOutputColumn *id = list.Items(0);
    EXPECT_EQ(id->SelectItem(), rows->Items(0));
    EXPECT_EQ(id->Datasource(), FindDatasourceNamed(Root()->FirstSelect()->FromClause(), "o"));
    ASSERT_TRUE(id->MetadataField());
    EXPECT_EQ(id->MetadataField()->NameStr(), "id");
    TvxStatisticsOutputColumn *cid = list.Items(2);
    EXPECT_EQ(cid->SelectItem(), rows->Items(1));
    EXPECT_EQ(cid->ColumnName(), "cid");
    TvxMetadataObject *orders = Builder->MetadataContainer()->Items(0);
    EXPECT_EQ(cid->MetadataObject(), orders);
    EXPECT_EQ(cid->ObjectName(), "orders");
    // A catalog object that has left the catalog reads nil.
    Builder->MetadataContainer()->Clear();
    EXPECT_EQ(cid->MetadataObject(), nullptr);
    EXPECT_EQ(cid->MetadataField(), nullptr);
    EXPECT_EQ(cid->FieldType(), vxplatform::ftUnknown);
}
