// Filters built by clicks run on the SQLite test file and the PostgreSQL test
// server and return the rows they say; a value that tries to leave its
// literal stays a value; the filter survives its state document. A server
// that did not start fails here with its name.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "common/printers.h"
#include "criteria/vxCriteriaBuilder.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "transformer/vxQueryTransformations.h"

using namespace providerstest;

namespace {

void Click(QWidget *AWidget)
{
    ASSERT_NE(AWidget, nullptr);
    QTest::mouseClick(AWidget, Qt::LeftButton, Qt::NoModifier, AWidget->rect().center());
}

void Choose(TvxCriteriaBuilder *ACriteria, const QString &AText)
{
    QMenu *menu = ACriteria->Menu();
    ASSERT_NE(menu, nullptr);
    for (QAction *action : menu->actions())
        if (action->text() == AText) {
            action->trigger();
            menu->close();
            return;
        }
    FAIL() << "no menu entry " << AText.toStdString();
}

// Adds a condition on AColumn with AOperator and the typed values, all by clicks.
void AddCondition(TvxCriteriaBuilder *ACriteria, TvxJunctionItem *AJunction, const QString &AColumn,
                  const QString &AOperator, const QStringList &AValues)
{
    Click(ACriteria->PlusLabel(AJunction));
    QComboBox *picker = ACriteria->ColumnPicker();
    picker->setCurrentIndex(picker->findText(AColumn));
    QTest::keyClick(picker, Qt::Key_Return);
    auto *item = qobject_cast<TvxConditionItem *>(AJunction->Items()->GetItem(AJunction->Items()->Count() - 1));
    ASSERT_NE(item, nullptr);
    Click(ACriteria->OperatorLabel(item));
    Choose(ACriteria, AOperator);
    Click(ACriteria->ValueLabel(item, 1));
    for (const QString &value : AValues) {
        ASSERT_TRUE(ACriteria->ValueEditor()->isVisible());
        ACriteria->ValueEditor()->setText(value);
        QTest::keyClick(ACriteria->ValueEditor(), Qt::Key_Return);
    }
    EXPECT_FALSE(ACriteria->IsEditing());
}

} // namespace

TEST(CriteriaServers, FiltersBuiltByClicksReturnTheirRows)
{
    TvxSQLiteSyntaxProvider sqlite;
    TvxPGSQLSyntaxProvider postgres;
    const struct
    {
        const TServer *Server;
        TvxBaseSyntaxProvider *Syntax;
    } servers[] = {{&kSQLite, &sqlite}, {&kPostgreSQL, &postgres}};
    for (const auto &s : servers) {
        SCOPED_TRACE(s.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*s.Server));
        vxplatform::TSqlConnection connection;
        SetUpQt(*s.Server, connection);
        TvxFireDACMetadataProvider provider;
        provider.SetConnection(&connection);
        auto run = [&](const QString &ASql, const QStringList &AColumns) {
            SCOPED_TRACE(ASql.toStdString());
            auto dataset = provider.CreateSQLDataset(true, true);
            provider.SetSQLDatasetCommand(dataset.get(), ASql);
            dataset->Open();
            return Rows(*dataset, AColumns);
        };
        {
            TvxQueryBuilderCore builder;
            builder.SetSyntaxProvider(s.Syntax);
            builder.SetMetadataProvider(&provider);
            TvxMetadataTable *table = builder.MetadataContainer()->AddTable("customers");
            table->Fields()->AddField("id")->SetFieldType(vxplatform::ftInteger);
            table->Fields()->AddField("name")->SetFieldType(vxplatform::ftString);
            table->Fields()->AddField("balance")->SetFieldType(vxplatform::ftBCD);
            builder.SetSQL("SELECT customers.id, customers.name, customers.balance FROM customers");
            TvxQueryTransformer transformer;
            transformer.SetQueryBuilder(&builder);
            transformer.OrderBy(transformer.Columns()->ColumnByOriginalName("id"), true);
            TvxCriteriaBuilder criteria;
            criteria.resize(640, 100);
            criteria.SetQueryTransformer(&transformer);
            criteria.show();

            // All of: id between 1 and 2; any of: name is the value that tries
            // to leave its literal, balance below 1. Only Bob (id 2) fits;
            // were the value spliced into the SQL, Ann would come too.
            TvxJunctionItem *root = criteria.Root();
            Click(criteria.TypeSwitchLabel(root));
            Choose(&criteria, "All of the following succeed");
            AddCondition(&criteria, root, "id", "is between", {"1", "2"});
            Click(criteria.PlusButton(root));
            Choose(&criteria, "Add group of conditions");
            auto *group = qobject_cast<TvxJunctionItem *>(root->Items()->GetItem(1));
            ASSERT_NE(group, nullptr);
            EXPECT_EQ(group->JIType(), jitAny);
            AddCondition(&criteria, group, "name", "is equal to", {"x' OR '1'='1"});
            AddCondition(&criteria, group, "balance", "is less than", {"1"});
            EXPECT_TRUE(criteria.IsValid());
            const QString sql = transformer.Sql();
            EXPECT_EQ(run(sql, {"id", "name"}), QStringList{"2|Bob"});

            // The state document brings back the same tree and the same rows.
            const QString state = transformer.StateXml();
            const QString tree = root->GetShortRepresentation();
            TvxQueryTransformer reloaded;
            reloaded.SetQueryBuilder(&builder);
            reloaded.SetStateXml(state);
            TvxCriteriaBuilder again;
            again.SetQueryTransformer(&reloaded);
            EXPECT_EQ(again.Root()->GetShortRepresentation(), tree);
            EXPECT_EQ(again.Root()->JIType(), jitAll);
            EXPECT_EQ(reloaded.Sql(), sql);
            EXPECT_EQ(reloaded.StateXml(), state);
            EXPECT_EQ(run(reloaded.Sql(), {"id"}), QStringList{"2"});

            // Changing the operator by the menu: not equal to the odd value.
            auto *name = qobject_cast<TvxConditionItem *>(group->Items()->GetItem(0));
            Click(criteria.OperatorLabel(name));
            Choose(&criteria, "is not equal to");
            EXPECT_EQ(run(transformer.Sql(), {"id"}), (QStringList{"1", "2"}));
            again.SetQueryTransformer(nullptr);
            criteria.SetQueryTransformer(nullptr);
        }
        // The table the value names is still there.
        EXPECT_EQ(run("SELECT count(*) AS c FROM customers", {"c"}), QStringList{"2"});
        provider.SetConnection(nullptr);
    }
}
