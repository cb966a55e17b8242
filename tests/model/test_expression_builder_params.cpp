// What a host's own expression builder gets for a cell of the columns grid,
// and writing its text back.

#include <gtest/gtest.h>

#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxExpressionBuilderParams.h"
#include "model/vxSelectList.h"
#include "common/printers.h"
#include "model_fixture.h"

namespace {

// Runs each test on one two-column query: row 0 shows t.a and also carries the condition > 1, row
// 1 shows t.b without a condition.
class TvxExpressionBuilderParamsTest : public TvxModelTest
{
protected:
    void SetUp() override
    {
        TvxModelTest::SetUp();
        // The catalog gets t and its fields before the SQL is loaded, so t.a has a metadata field
        // and object to resolve to.
        TvxMetadataTable *t = Builder->MetadataContainer()->AddTable("t");
        for (const char *field : {"a", "b"})
            t->Fields()->AddField(field)->SetFieldType(vxplatform::ftInteger);
        Builder->SetSQL("SELECT t.a, t.b FROM t WHERE t.a > 1");
    }

    // Looks the row up on each call, because loading new SQL replaces the rows.
    TvxSelectItem *Row(int AIndex) { return Root()->FirstSelect()->SelectList()->Items(AIndex); }

    // AIndex is -1 for the expression cell and counts from 0 for criteria cells; AText is handed
    // over as the cell's text, not read from the row.
    std::shared_ptr<IvxExpressionBuilderParams> Params(int ARow, int AIndex, const QString &AText,
                                                       const QStringList &ACompletion = {})
    {
        return std::make_shared<TvxExpressionBuilderParams>(Builder.get(), Row(ARow), AIndex, 10, 20, 300, 40, AText,
                                                            ACompletion);
    }
};

} // namespace

TEST_F(TvxExpressionBuilderParamsTest, TheExpressionCellIsReadAndWritten)
{
    QStringList completion{"t.a", "t.b"};
    auto params = Params(0, -1, "t.a", completion);
    // Changing the caller's list afterwards must not show: the completion list read back below
    // still has two entries.
    completion << "changed";
    int index = 0, left = 0, height = 0;
    // Starts at a value other than the expected ctNone, so a getter that writes nothing is
    // noticed.
    TvxConditionsType type = ctWhere;
    EXPECT_TRUE(params->GetExpressionIndex(index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(params->GetConditionsType(type));
    EXPECT_EQ(type, ctNone);
    params->GetLeft(left);
    params->GetHeight(height);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(height, 40);
    const QStringList *list = nullptr;
    params->GetCompletionList(list);
    EXPECT_EQ(*list, (QStringList{"t.a", "t.b"}));
    TvxMetadataField *field = nullptr;
    TvxMetadataObject *object = nullptr;
    ASSERT_TRUE(params->GetExpressionField(field));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->NameStr(), "a");
    params->GetExpressionObject(object);
    EXPECT_EQ(object, Builder->MetadataContainer()->Items(0));

    EXPECT_TRUE(params->SetNewExpression("t.b + 1"));
    QString text;
    params->GetOldExpression(text);
    EXPECT_EQ(text, "t.a");
    params->GetExpression(text);
    EXPECT_EQ(text, "t.b + 1");
    // Row 0 is both shown and filtered, so one write replaces t.a in the select list and in WHERE,
    // while the condition > 1 stays.
    EXPECT_EQ(Builder->SQL().toStdString(), "SELECT t.b + 1 AS b1, t.b FROM t WHERE t.b + 1 > 1");
}

TEST_F(TvxExpressionBuilderParamsTest, ACriteriaCellIsWritten)
{
    Row(1)->SetConditionsType(ctHaving);
    auto params = Params(1, 1, "");
    TvxConditionsType type = ctNone;
    int index = 0;
    params->GetConditionsType(type);
    params->GetExpressionIndex(index);
    EXPECT_EQ(type, ctHaving);
    EXPECT_EQ(index, 1);

    // Index 0 is a criteria cell: writing "< 5" replaces only the condition and keeps t.a as the
    // expression.
    auto where = Params(0, 0, "> 1");
    EXPECT_TRUE(where->SetNewExpression("< 5"));
    EXPECT_EQ(Builder->SQL().toStdString(), "SELECT t.a, t.b FROM t WHERE t.a < 5");
}

TEST_F(TvxExpressionBuilderParamsTest, TheRowGoesWhileTheHostHoldsTheObject)
{
    auto params = Params(0, -1, "t.a");
    // The reload destroys the row behind params, while the shared pointer keeps params itself
    // alive.
    Builder->SetSQL("SELECT t.b FROM t");
    bool valid = true;
    // Begins as the new row 0, so the nullptr checked below must come from GetOwner.
    TvxSelectItem *owner = Row(0);
    params->GetIsValid(valid);
    params->GetOwner(owner);
    EXPECT_FALSE(valid);
    EXPECT_EQ(owner, nullptr);
    // Writing through the stale object fails with a status, and the newly loaded query stays as it
    // was.
    const TvxCallStatus status = params->SetNewExpression("t.a");
    EXPECT_FALSE(status.Ok);
    EXPECT_EQ(status.Error, "This TvxExpressionBuilderParams object is not valid.");
    QString text;
    EXPECT_FALSE(params->GetExpression(text));
    EXPECT_EQ(Builder->SQL().toStdString(), "SELECT t.b FROM t");
}
