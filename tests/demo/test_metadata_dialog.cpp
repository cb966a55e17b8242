// The metadata properties dialog: the queued load and remove commands and
// their texts, the filter items edited in place, OK on an offline builder,
// and, on the SQLite test file, masks that load what they name and nothing
// more, a quote in a mask included.

#include <gtest/gtest.h>

#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "demo/fuZKDMetadata.h"
#include "demo_fixture.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataObjects.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// Names come back unquoted and sorted, so a test can compare the whole list without depending on
// the order in which the container holds its objects.
QStringList ObjectNames(TvxMetadataContainer *AContainer)
{
    QStringList names;
    for (int i = 0; i < AContainer->Count(); ++i)
        names << AContainer->GetItems(i)->NameStrNotQuoted();
    names.sort();
    return names;
}

// Row order is kept, unlike in ObjectNames, because the tests check which entry stands at which
// position.
QStringList Entries(QListWidget *AList)
{
    QStringList texts;
    for (int i = 0; i < AList->count(); ++i)
        texts << AList->item(i)->text();
    return texts;
}

// Each test drives one dialog over an offline builder holding three tables. The controls are used
// as a person would use them, and the result is read back from the builder's core rather than from
// the dialog alone.
class MetadataDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An offline builder, as over a metadata file.
        Window.Builder->Core()->SetWorkOffline(true);
        TvxMetadataContainer *catalog = Window.Builder->Core()->MetadataContainer();
        // The mask order% splits these names: it matches orders and order_lines and leaves
        // customers.
        for (const char *name : {"orders", "order_lines", "customers"})
            catalog->AddTable(name);
        Dialog.QueryBuilder = Window.Builder.get();
        // Messages are collected in a list, so a test can assert that a command reported nothing.
        Dialog.OnShowMessage = [this](const QString &AMessage) { Messages << AMessage; };
    }
    // Also called to reopen the dialog after OK or Cancel. A failed ASSERT here returns from this
    // helper only, so the calling test would go on.
    void Show()
    {
        Dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    }
    // The filter belongs to the builder's core, not to the dialog, so reading it shows what an
    // edit has really changed.
    TvxMetadataFilter *Filter() { return Window.Builder->Core()->MetadataFilter(); }

    // Declared before Dialog, which points at its builder: members are destroyed in reverse order,
    // so the dialog goes first.
    demotest::TBuilderWindow Window;
    TfmZKDMetadata Dialog;
    QStringList Messages;
};

TEST_F(MetadataDialog, QueuedCommandsNameWhatTheyDo)
{
    Show();
    ASSERT_TRUE(Window.Builder->Core()->WorkOffline());
    EXPECT_EQ(Entries(Dialog.lbDatabases), QStringList{"(Default)"});
    EXPECT_EQ(Dialog.lbDatabases->currentRow(), 0);
    // Clicked while both masks are still empty, so the first command's text ends after the
    // database and has no "like" clauses.
    QTest::mouseClick(Dialog.bAddAction, Qt::LeftButton);
    // The blanks around the name are there to be trimmed: both the command's text and its
    // SchemaFilter hold just dbo.
    Dialog.edMetadataSchemaName->setText("  dbo ");
    Dialog.edMetadataObjectName->setText("order%");
    QTest::mouseClick(Dialog.bRemoveAction, Qt::LeftButton);
    EXPECT_EQ(Entries(Dialog.clbActions),
              (QStringList{"Add metadata from default database",
                           "Remove metadata from default database; schema name like 'dbo'; object name like 'order%'"}));
    EXPECT_EQ(Dialog.clbActions->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(Dialog.Action(1).SchemaFilter, "dbo");
    // The "(Default)" row is stored as an empty database name, which the text spells out as
    // "default database".
    EXPECT_TRUE(Dialog.Action(1).Database.isEmpty());
    // An item filled by hand covers a named database. Its schema filter stays empty, so that
    // clause is left out, while the object clause remains.
    TMetadataActionItem named;
    named.Database = "sales";
    named.ObjectFilter = "x";
    EXPECT_EQ(named.Text(), "Add metadata from sales database; object name like 'x'");
}

TEST_F(MetadataDialog, OkOnAnOfflineBuilderRunsTheTickedCommandsWithoutReloading)
{
    Show();
    Dialog.edMetadataObjectName->setText("order%");
    QTest::mouseClick(Dialog.bRemoveAction, Qt::LeftButton);
    // An add command, unticked: it does not run.
    Dialog.edMetadataObjectName->setText("customers");
    QTest::mouseClick(Dialog.bAddAction, Qt::LeftButton);
    Dialog.clbActions->item(1)->setCheckState(Qt::Unchecked);
    // A filter change, which an offline builder does not reload for.
    Dialog.PageControl->setCurrentWidget(Dialog.tsFilter);
    QTest::mouseClick(Dialog.bAddFilterItem, Qt::LeftButton);
    EXPECT_TRUE(Dialog.DBFilterChanged());
    QTest::mouseClick(Dialog.bOk, Qt::LeftButton);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
    EXPECT_FALSE(Dialog.isVisible());
    // The ticked remove command took orders and order_lines, which match order%, and left
    // customers.
    EXPECT_EQ(ObjectNames(Window.Builder->Core()->MetadataContainer()), QStringList{"customers"});
    // The queue stays; OK again runs the same ticked commands again.
    Window.Builder->Core()->MetadataContainer()->AddTable("orders");
    Show();
    // The same dialog object is shown again, so both commands are still queued, the second one
    // still unticked.
    EXPECT_EQ(Dialog.clbActions->count(), 2);
    // The earlier filter change no longer counts: after reopening, changes are measured from the
    // filter as it then stands.
    EXPECT_FALSE(Dialog.DBFilterChanged());
    QTest::mouseClick(Dialog.bOk, Qt::LeftButton);
    EXPECT_EQ(ObjectNames(Window.Builder->Core()->MetadataContainer()), QStringList{"customers"});
    // Cancel runs nothing.
    Window.Builder->Core()->MetadataContainer()->AddTable("orders");
    Show();
    QTest::mouseClick(Dialog.bCancel, Qt::LeftButton);
    EXPECT_EQ(ObjectNames(Window.Builder->Core()->MetadataContainer()), (QStringList{"customers", "orders"}));
}

TEST_F(MetadataDialog, FilterItemsAreEditedInPlace)
{
    Show();
    Dialog.PageControl->setCurrentWidget(Dialog.tsFilter);
    // With no filter item there is nothing to edit or remove, so these controls start disabled.
    EXPECT_FALSE(Dialog.gbFilterItem->isEnabled());
    EXPECT_FALSE(Dialog.bRemoveFilterItem->isEnabled());
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(Dialog.bAddFilterItem, Qt::LeftButton);
    ASSERT_EQ(Filter()->Count(), 3);
    EXPECT_EQ(Entries(Dialog.lbFilterItems), (QStringList{"Item 1", "Item 2", "Item 3"}));
    EXPECT_TRUE(Dialog.gbFilterItem->isEnabled());
    // Item 2: exclude views named v_% of schema s.
    Dialog.lbFilterItems->setCurrentRow(1);
    // Synonyms have no check box in the dialog, so the flag is cleared on the item itself.
    // Otherwise it would survive the unticking below, and ApplyFor would not come down to mfViews
    // alone.
    Filter()->GetItem(1)->SetApplyFor(Filter()->GetItem(1)->ApplyFor() & ~TvxMetadataFilterApplyForSet(mfSynonyms));
    // From here each change of a control goes straight into the item of the current row, without
    // waiting for OK.
    Dialog.rbFilterExclude->setChecked(true);
    Dialog.cbFilterTables->setChecked(false);
    Dialog.cbFilterProcedures->setChecked(false);
    Dialog.edFilterSchemaName->setText("s");
    Dialog.edFilterObjectName->setText("v_%");
    TvxMetadataFilterItem *second = Filter()->GetItem(1);
    EXPECT_TRUE(second->Exclude());
    EXPECT_EQ(second->ApplyFor(), TvxMetadataFilterApplyForSet(mfViews));
    EXPECT_EQ(second->SchemaMask(), "s");
    EXPECT_EQ(second->ObjectMask(), "v_%");
    // Removing the first leaves two entries named by position and shows the
    // item that is now first.
    Dialog.lbFilterItems->setCurrentRow(0);
    QTest::mouseClick(Dialog.bRemoveFilterItem, Qt::LeftButton);
    EXPECT_EQ(Entries(Dialog.lbFilterItems), (QStringList{"Item 1", "Item 2"}));
    EXPECT_EQ(Dialog.lbFilterItems->currentRow(), 0);
    // The controls now show the former Item 2, whose values were entered above.
    EXPECT_TRUE(Dialog.rbFilterExclude->isChecked());
    EXPECT_EQ(Dialog.edFilterObjectName->text(), "v_%");
    EXPECT_FALSE(Dialog.cbFilterTables->isChecked());
    EXPECT_TRUE(Dialog.cbFilterViews->isChecked());
    // Filling the controls for another item changes their state too. If that were written back,
    // this item's set could differ from mfViews.
    EXPECT_EQ(Filter()->GetItem(0)->ApplyFor(), TvxMetadataFilterApplyForSet(mfViews)) << "showing writes nothing";
    // The members without a control keep their value.
    Dialog.cbFilterTables->setChecked(true);
    EXPECT_EQ(Filter()->GetItem(0)->ApplyFor(), TvxMetadataFilterApplyForSet(mfTables | mfViews));
    // This is the third item added, never edited, so it still has the synonyms flag it was created
    // with.
    EXPECT_TRUE(Filter()->GetItem(1)->ApplyFor().testFlag(mfSynonyms));
    QTest::mouseClick(Dialog.bClearFilter, Qt::LeftButton);
    EXPECT_EQ(Filter()->Count(), 0);
    EXPECT_EQ(Dialog.lbFilterItems->count(), 0);
    EXPECT_FALSE(Dialog.gbFilterItem->isEnabled());
    EXPECT_TRUE(Dialog.edFilterObjectName->text().isEmpty());
    EXPECT_FALSE(Dialog.cbFilterViews->isChecked());
    // Cancel keeps the changes made to the filter.
    QTest::mouseClick(Dialog.bAddFilterItem, Qt::LeftButton);
    QTest::mouseClick(Dialog.bCancel, Qt::LeftButton);
    // The filter was cleared above, so the one item is the one added just before Cancel.
    EXPECT_EQ(Filter()->Count(), 1);
    Show();
    EXPECT_EQ(Entries(Dialog.lbFilterItems), QStringList{"Item 1"});
    EXPECT_FALSE(Dialog.DBFilterChanged());
}

TEST(MetadataDialogLook, TextsFitInEnglishAndRightToLeft)
{
    demotest::TBuilderWindow window;
    window.Builder->Core()->MetadataFilter()->Add();
    // Builds a fresh dialog on every call, with one add and one remove command queued under the
    // same mask. It refers to the window above, which therefore has to outlive the dialogs.
    const auto make = [&] {
        auto dialog = std::make_unique<TfmZKDMetadata>();
        dialog->QueryBuilder = window.Builder.get();
        dialog->edMetadataObjectName->setText("order%");
        dialog->QueueAction(true);
        dialog->QueueAction(false);
        return std::unique_ptr<QWidget>(dialog.release());
    };
    // The casts hold because make creates no other type of widget.
    const QList<std::function<void(QWidget *)>> pages{
        [](QWidget *w) { static_cast<TfmZKDMetadata *>(w)->PageControl->setCurrentIndex(0); },
        [](QWidget *w) { static_cast<TfmZKDMetadata *>(w)->PageControl->setCurrentIndex(1); }};
    vxExpectTextFits(QStringLiteral("demo_metadata"), make, pages);
    // In force from here to the end of the test, so only the second check runs right to left.
    demotest::TRightToLeft rtl;
    vxExpectTextFits(QStringLiteral("demo_metadata_rtl"), make, pages);
}

TEST(MetadataDialogLook, Scale2)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs as test_demo_scale2 (QT_SCALE_FACTOR=2)";
    demotest::TBuilderWindow window;
    window.Builder->Core()->MetadataFilter()->Add();
    TfmZKDMetadata dialog;
    dialog.QueryBuilder = window.Builder.get();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.QueueAction(true);
    for (int i = 0; i < 2; ++i) {
        dialog.PageControl->setCurrentIndex(i);
        // Lets the page switch be laid out and painted before the picture is taken.
        QApplication::processEvents();
        vxSaveScreenshot(&dialog, QStringLiteral("scale2/demo_metadata_%1").arg(i));
    }
}

using namespace providerstest;

// Runs real loads through the provider. Connection, provider and syntax are declared outside the
// inner block, so they outlive the builder and the dialog that use them.
TEST(MetadataDialogServers, MasksLoadWhatTheyNameAndNothingMore)
{
    // An ASSERT failing inside RequireServer would leave only that function; the wrapper stops
    // this test as well.
    ASSERT_NO_FATAL_FAILURE(RequireServer(kSQLite));
    vxplatform::TSqlConnection connection;
    SetUpQt(kSQLite, connection);
    TvxFireDACMetadataProvider provider;
    provider.SetConnection(&connection);
    TvxUniversalSyntaxProvider syntax;
    syntax.SetAutoDetectServer(false);
    syntax.SetPreferredServer(ustSQLite);
    syntax.SetUsedServer(ustSQLite);
    {
        demotest::TBuilderWindow window;
        TvxQueryBuilderCore *core = window.Builder->Core();
        core->SetSyntaxProvider(&syntax);
        core->SetMetadataProvider(&provider);
        // The builder has to be online here, since the commands below are to load from the
        // database.
        ASSERT_FALSE(core->WorkOffline());
        // Starting empty means that each name found later was loaded by a command of this test.
        core->MetadataContainer()->Clear();
        TfmZKDMetadata dialog;
        dialog.QueryBuilder = window.Builder.get();
        QStringList messages;
        dialog.OnShowMessage = [&](const QString &AMessage) { messages << AMessage; };
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.lbDatabases->item(0)->text(), "(Default)");
        // A quote in a mask stays inside its literal: it matches no name.
        dialog.edMetadataObjectName->setText("x' OR '1'='1");
        // Put unescaped between quotes, this mask would read like 'x' OR '1'='1', a condition true
        // for every row, and the container would fill up. The empty list below shows that it was
        // compared as one plain string.
        dialog.QueueAction(true);
        QTest::mouseClick(dialog.bOk, Qt::LeftButton);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(ObjectNames(core->MetadataContainer()), QStringList());
        // The table named a'b is found by its own name.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The first command is still in the queue, so it is unticked and the second OK runs only
        // the two added next.
        dialog.clbActions->item(0)->setCheckState(Qt::Unchecked);
        dialog.edMetadataObjectName->setText("a'b");
        dialog.QueueAction(true);
        dialog.edMetadataObjectName->setText("orders");
        dialog.QueueAction(true);
        QTest::mouseClick(dialog.bOk, Qt::LeftButton);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        // The comparison covers the whole list, so one extra table loaded by either mask would
        // fail it.
        EXPECT_EQ(ObjectNames(core->MetadataContainer()), (QStringList{"a'b", "orders"}));
        // The core lets go of the provider before the window is destroyed, and the provider of its
        // connection after that, undoing the setup in reverse.
        core->SetMetadataProvider(nullptr);
    }
    provider.SetConnection(nullptr);
}

} // namespace
