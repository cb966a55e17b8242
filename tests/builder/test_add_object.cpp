// The add-object dialog on a real builder: what its lists and its filter
// hold for a catalog (empty, with schemas, with system objects), that the
// options show and hide its tabs and keep its size, that "Add Object" adds
// the selection in list order to the active SELECT, and that every control
// gets the room it asks for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "builder/vxAddObject.h"
#include "builder/vxQueryBuilder.h"
#include "common/printers.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {

// A fixture with a real query builder over the universal dialect and the dialog set to open
// modeless. A test fills the catalog and sets options first, then calls Show() and reads the form
// it returns. Messages from the builder gather in Errors, and TearDown fails the test if there are
// any, so the tests need no check of their own.
class AddObjectDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Builder = std::make_unique<TvxQueryBuilder>();
        Builder->Core()->SetSyntaxProvider(&Provider);
        Builder->OnError = [this](QObject *, const QString &AMessage) {
            Errors << AMessage;
        };
        // Modal, the show call would return only once the dialog is closed, and the wait in Show()
        // would never be reached. ShownModallyByTheBuilder turns the option on again and plans for
        // that.
        Options()->SetShowAsModal(false);
    }
    void TearDown() override
    {
        // The builder goes before the check, so an error reported while it is destroyed still
        // counts. Errors is declared after Builder and would be destroyed before it, while the
        // handler writes to it; this explicit reset keeps the order right.
        Builder.reset();
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    }
    TvxMetadataContainer *Catalog() const { return Builder->Core()->MetadataContainer(); }
    TvxAddObjectFormOptions *Options() const { return Builder->Core()->AddObjectFormOptions(); }
    // Shows the dialog modeless, as the builder does without ShowAsModal.
    TvxAddObjectForm *Show()
    {
        Builder->ShowAddObjectForm();
        TvxAddObjectForm *form = Builder->AddObjectForm();
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The form may therefore come back null, and the callers assert on it
        // before they use it.
        EXPECT_NE(form, nullptr);
        if (form) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(form));
        }
        return form;
    }
    // Gives the captions in the order shown, so a comparison with a literal list checks the
    // sorting as well as the contents.
    static QStringList Captions(QTreeWidget *AList)
    {
        QStringList captions;
        for (int i = 0; i < AList->topLevelItemCount(); ++i)
            captions << AList->topLevelItem(i)->text(0);
        return captions;
    }
    static QStringList ComboItems(QComboBox *ACombo)
    {
        QStringList items;
        for (int i = 0; i < ACombo->count(); ++i)
            items << ACombo->itemText(i);
        return items;
    }
    // Adds to the selection and clears nothing, so repeated calls build up a multiple selection. A
    // caption that isn't in the list selects nothing and reports nothing; it must match the
    // current form, "sales.orders" unfiltered but "orders" under a schema filter.
    static void Select(QTreeWidget *AList, const QString &ACaption)
    {
        for (int i = 0; i < AList->topLevelItemCount(); ++i)
            if (AList->topLevelItem(i)->text(0) == ACaption)
                AList->topLevelItem(i)->setSelected(true);
    }
    // A catalog of two schemas with tables, views, a procedure and a synonym.
    void FillCatalog()
    {
        // The part before the dot becomes the schema. Tables are added out of alphabetical order
        // on purpose of the expectations: orders, customers, staff go in, and the list must show
        // hr.staff, sales.customers, sales.orders.
        Catalog()->AddTable("sales.orders")->Fields()->AddField("id");
        Catalog()->AddTable("sales.customers")->Fields()->AddField("id");
        Catalog()->AddTable("hr.staff")->Fields()->AddField("id");
        Catalog()->AddView("hr.v_staff")->Fields()->AddField("id");
        // The second argument marks a system view. Its schema "sys" gets into the schema box even
        // while the view itself is left out of the list.
        Catalog()->AddView("sys.tables", true)->Fields()->AddField("id");
        Catalog()->AddObject("sales.refresh", &TvxMetadataProcedure::StaticClass(), false);
        Catalog()->AddObject("hr.people", &TvxMetadataSynonym::StaticClass(), false);
    }

    // Declared before Builder, so it is destroyed after the builder that was given its address.
    TvxUniversalSyntaxProvider Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    QStringList Errors;
};

} // namespace

TEST_F(AddObjectDialog, AnEmptyCatalogGivesEmptyListsAndADisabledFilterAndButton)
{
    TvxAddObjectForm *form = Show();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Add new object");
    // Runs over the kinds by number, so a kind added to the form's enum is covered without a
    // change here.
    for (int kind = 0; kind < TvxAddObjectForm::kKindCount; ++kind)
        EXPECT_EQ(form->List(TvxAddObjectForm::TKind(kind))->topLevelItemCount(), 0);
    // The box is never quite empty: the entry for all objects stays, and the box is disabled
    // because there is nothing else to choose.
    EXPECT_EQ(ComboItems(form->cbSchemas), QStringList{"(All objects)"});
    EXPECT_FALSE(form->cbSchemas->isEnabled());
    EXPECT_FALSE(form->bAdd->isEnabled());
    EXPECT_EQ(form->bAdd->text(), "&Add Object");
    // The default options: 294 by 342 under a minimum of 430 by 430.
    EXPECT_EQ(form->size(), QSize(430, 430));
    vxSaveScreenshot(form, "add_object_empty");
}

TEST_F(AddObjectDialog, ListsByKindAndFiltersBySchema)
{
    FillCatalog();
    TvxAddObjectForm *form = Show();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ComboItems(form->cbSchemas), (QStringList{"(All objects)", "hr", "sales", "sys"}));
    EXPECT_TRUE(form->cbSchemas->isEnabled());
    EXPECT_EQ(Captions(form->lTables), (QStringList{"hr.staff", "sales.customers", "sales.orders"}));
    // A system view only when the metadata tree shows system views.
    EXPECT_EQ(Captions(form->lViews), QStringList{"hr.v_staff"});
    EXPECT_EQ(Captions(form->lProcedures), QStringList{"sales.refresh"});
    EXPECT_EQ(Captions(form->lSynonyms), QStringList{"hr.people"});
    // Entry 2 is "sales", after "(All objects)" and "hr". Under a schema filter the captions lose
    // their prefix, so "sales.orders" is listed as "orders".
    form->cbSchemas->setCurrentIndex(2);
    EXPECT_EQ(Captions(form->lTables), (QStringList{"customers", "orders"}));
    EXPECT_TRUE(Captions(form->lViews).isEmpty());
    vxSaveScreenshot(form, "add_object_sales");

    // The chosen entry survives a new showing; the tree's options count.
    form->hide();
    Builder->Core()->TreeOptionsMetadata()->SetShowSystemViews(true);
    form = Show();
    EXPECT_EQ(form->cbSchemas->currentText(), "sales");
    // Entry 3 is "sys". Its one view, "sys.tables", now appears as "tables" because system views
    // were switched on before the second showing.
    form->cbSchemas->setCurrentIndex(3);
    EXPECT_EQ(Captions(form->lViews), QStringList{"tables"});
}

TEST_F(AddObjectDialog, AddsTheSelectedTablesInListOrder)
{
    FillCatalog();
    TvxAddObjectForm *form = Show();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->bAdd->isEnabled());
    // Selected from the bottom up; added from the top down.
    Select(form->lTables, "sales.orders");
    Select(form->lTables, "hr.staff");
    Select(form->lTables, "sales.customers");
    EXPECT_TRUE(form->bAdd->isEnabled());
    form->bAdd->click();
    EXPECT_TRUE(form->isVisible()); // the dialog stays open
    QStringList added;
    for (TvxDatasource *ds : Builder->Query()->ActiveUnionSubquery()->FromClause()->GetDatasources())
        added << ds->MetadataObject()->NameStr();
    // NameStr() is the name without its schema. The selection was made as orders, staff,
    // customers, so this result can come only from walking the list from the top.
    EXPECT_EQ(added, (QStringList{"staff", "customers", "orders"}));
    // Another tab without a selection: nothing to add.
    form->pcObjects->setCurrentWidget(form->tsViews);
    EXPECT_FALSE(form->bAdd->isEnabled());
    // A double click adds the item clicked.
    QTreeWidget *views = form->lViews;
    // The rectangle is in the viewport's coordinates, which is why the clicks go to the viewport
    // and not to the tree. The Views tab has to be current by now for the row to be laid out.
    const QRect row = views->visualItemRect(views->topLevelItem(0));
    QTest::mouseClick(views->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(views->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    const QList<TvxDatasource *> sources = Builder->Query()->ActiveUnionSubquery()->FromClause()->GetDatasources();
    // Three from the button and one from the double click; a fifth would mean that the single
    // click before it had added the view too.
    ASSERT_EQ(sources.size(), 4);
    EXPECT_EQ(sources.last()->MetadataObject()->NameStr(), "v_staff");
}

TEST_F(AddObjectDialog, OptionsHideTabsAndDriveTheListStyle)
{
    FillCatalog();
    Options()->SetTablesVisible(false);
    TvxAddObjectForm *form = Show();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->pcObjects->isTabVisible(form->pcObjects->indexOf(form->tsTables)));
    // The catalog holds three tables, yet the list of a hidden tab stays empty. The one view below
    // is hr.v_staff, since the system view isn't shown.
    EXPECT_EQ(form->lTables->topLevelItemCount(), 0);
    EXPECT_EQ(form->lViews->topLevelItemCount(), 1);
    EXPECT_TRUE(form->lViews->isHeaderHidden());
    // Changed while the dialog is open: the header has to appear without a new showing, as does
    // the tab further down.
    Options()->SetListViewStyle(vsReport);
    EXPECT_FALSE(form->lViews->isHeaderHidden());
    EXPECT_EQ(form->lViews->headerItem()->text(0), "Name");
    EXPECT_EQ(form->lViews->headerItem()->text(1), "Description");
    Options()->SetTablesVisible(true);
    EXPECT_TRUE(form->pcObjects->isTabVisible(form->pcObjects->indexOf(form->tsTables)));
}

TEST_F(AddObjectDialog, TheDialogKeepsItsSizeAndHidingWritesItBack)
{
    Builder->show();
    TvxAddObjectForm *form = Show();
    ASSERT_NE(form, nullptr);
    const int width = form->width();
    // While the dialog exists its real width wins: the 600 neither resizes it nor is reported back
    // by the options.
    Options()->SetWidth(600);
    EXPECT_EQ(form->width(), width);
    EXPECT_EQ(Options()->Width(), width);
    // Both numbers lie above the 430 by 430 minimum, so the resize isn't clamped and hiding must
    // store exactly 520 and 480.
    form->resize(520, 480);
    form->hide();
    EXPECT_EQ(Options()->Width(), 520);
    EXPECT_EQ(Options()->Height(), 480);
    // Without the dialog the stored values answer.
    Builder->DestroyControls();
    EXPECT_EQ(Builder->AddObjectForm(), nullptr);
    EXPECT_EQ(Options()->Width(), 520);
    EXPECT_EQ(Options()->Height(), 480);
}

TEST_F(AddObjectDialog, ShownModallyByTheBuilder)
{
    FillCatalog();
    Options()->SetShowAsModal(true);
    QStringList tables;
    // Queued before the modal call, because that call doesn't return until the dialog closes. The
    // timer fires in the dialog's own event loop, and the click on bClose at its end lets the test
    // go on.
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<TvxAddObjectForm *>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        // Copied out while the form is open, as the count is compared only after the dialog has
        // closed.
        tables = Captions(form->lTables);
        Select(form->lTables, "hr.staff");
        form->bAdd->click();
        form->bClose->click();
    });
    Builder->Core()->ShowAddObjectForm();
    EXPECT_EQ(tables.size(), 3);
    EXPECT_EQ(Builder->Query()->ActiveUnionSubquery()->FromClause()->GetDatasources().size(), 1);
}

TEST_F(AddObjectDialog, EveryControlGetsTheRoomItAsksFor)
{
    FillCatalog();
    Options()->SetListViewStyle(vsReport);
    vxExpectTextFits(QStringLiteral("add_object"), [&] {
        // Built by hand and not through the builder's show call, so the schema box and the lists
        // have to be filled here before the texts are measured. The report style set above brings
        // the header captions into the check.
        auto form = std::make_unique<TvxAddObjectForm>(Builder.get(), Catalog());
        form->FillSchemas();
        form->FillLists();
        return form;
    });
}

TEST_F(AddObjectDialog, Scale2Screenshots)
{
    // Needs a process started with a scale factor of 2; in an ordinary run the test is skipped,
    // not failed.
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_builder_scale2 (QT_SCALE_FACTOR=2)";
    FillCatalog();
    Options()->SetListViewStyle(vsReport);
    TvxAddObjectForm *form = Show();
    ASSERT_NE(form, nullptr);
    vxSaveScreenshot(form, "scale2/add_object");
}
