// Saved filters and the filter list: the collection's rules (captions,
// insert, delete and move keep the active filter), saving, applying and
// removing filters through the tabs, the "more filters" menu, and dragging a
// tab by its dots.

#include "criteria/vxCriteriaBuilderFilterList.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "common/printers.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "transformer/vxQueryTransformations.h"

namespace {

QStringList Captions(const TvxCriteriaBuilderFilters &AFilters)
{
    QStringList captions;
    for (int i = 0; i < AFilters.Count(); ++i)
        captions << AFilters.GetItem(i)->Caption();
    return captions;
}

class FilterList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Builder.SetSyntaxProvider(&Syntax);
        TvxMetadataTable *table = Builder.MetadataContainer()->AddTable("t");
        table->Fields()->AddField("n")->SetFieldType(vxplatform::ftInteger);
        table->Fields()->AddField("s")->SetFieldType(vxplatform::ftString);
        Builder.SetSQL("SELECT t.n, t.s FROM t");
        Transformer.SetQueryBuilder(&Builder);
        List = std::make_unique<TvxCriteriaBuilderFilterList>();
        List->resize(800, 100);
        List->SetQueryTransformer(&Transformer);
        List->show();
    }
    void TearDown() override
    {
        List->SetQueryTransformer(nullptr);
        List.reset();
    }
    // A condition "n is equal to AValue" made by clicks.
    void AddCondition(const QString &AValue)
    {
        TvxJunctionItem *root = List->Root();
        QTest::mouseClick(List->PlusLabel(root), Qt::LeftButton);
        QComboBox *picker = List->ColumnPicker();
        picker->setCurrentIndex(picker->findText("n"));
        QTest::keyClick(picker, Qt::Key_Return);
        auto *item = qobject_cast<TvxConditionItem *>(root->Items()->GetItem(root->Items()->Count() - 1));
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(List->ValueLabel(item, 1), Qt::LeftButton);
        List->ValueEditor()->setText(AValue);
        QTest::keyClick(List->ValueEditor(), Qt::Key_Return);
        QApplication::processEvents();
    }
    void ClickTab(int ASlot)
    {
        ASSERT_LT(ASlot, List->VisualFilters().size());
        QWidget *button = List->VisualFilters().at(ASlot)->SelectButton();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() - 30, button->height() / 2));
        QApplication::processEvents();
    }

    TvxSQLiteSyntaxProvider Syntax;
    TvxQueryBuilderCore Builder;
    TvxQueryTransformer Transformer;
    std::unique_ptr<TvxCriteriaBuilderFilterList> List;
};

} // namespace

TEST(CriteriaFilters, CollectionKeepsTheActiveFilter)
{
    TvxCriteriaBuilderFilters filters;
    int updates = 0, activeChanges = 0;
    filters.OnUpdated = [&] { ++updates; };
    filters.OnActiveIndexChanged = [&] { ++activeChanges; };
    for (const char *caption : {"Filter 1", "Filter 3", "x", "y"})
        filters.Add()->SetCaption(caption);
    EXPECT_EQ(filters.NewFilterCaption(), "Filter 2");
    filters.Insert(0)->SetCaption("Filter 2");
    EXPECT_EQ(filters.NewFilterCaption(), "Filter 4");

    filters.SetActiveFilterIndex(2); // Filter 3
    // Inserting before it and deleting left of it keep the same filter active.
    filters.Insert(1)->SetCaption("z");
    EXPECT_EQ(filters.ActiveFilter()->Caption(), "Filter 3");
    filters.Delete(0);
    EXPECT_EQ(filters.ActiveFilterIndex(), 2);
    EXPECT_EQ(filters.ActiveFilter()->Caption(), "Filter 3");
    // Moving: the active filter stays active at its new place; one event per move.
    activeChanges = 0;
    filters.Move(2, 0);
    EXPECT_EQ(Captions(filters), (QStringList{"Filter 3", "z", "Filter 1", "x", "y"}));
    EXPECT_EQ(filters.ActiveFilterIndex(), 0);
    EXPECT_EQ(activeChanges, 1);
    filters.Move(4, 0); // another filter passes it
    EXPECT_EQ(filters.ActiveFilter()->Caption(), "Filter 3");
    EXPECT_EQ(filters.ActiveFilterIndex(), 1);
    filters.Move(0, 3);
    EXPECT_EQ(Captions(filters), (QStringList{"Filter 3", "z", "Filter 1", "y", "x"}));
    EXPECT_EQ(filters.ActiveFilterIndex(), 0);
    // Deleting the active one leaves none.
    filters.Delete(0);
    EXPECT_EQ(filters.ActiveFilterIndex(), -1);
    // A batch reports once.
    updates = 0;
    filters.BeginUpdate();
    filters.Add()->SetCaption("a");
    filters.GetItem(0)->SetStateFilter("<transformer/>");
    filters.EndUpdate();
    EXPECT_EQ(updates, 1);
    TvxCriteriaBuilderFilters copy;
    copy.Assign(&filters);
    EXPECT_EQ(Captions(copy), Captions(filters));
    filters.Clear();
    EXPECT_EQ(filters.Count(), 0);
}

TEST_F(FilterList, SavedFiltersAreListedAppliedAndRemoved)
{
    AddCondition("1");
    ASSERT_TRUE(List->SaveAsNewFilterButton()->isVisible());
    EXPECT_FALSE(List->ClearLabel() && List->ClearLabel()->isVisible());
    QTest::mouseClick(List->SaveAsNewFilterButton(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(List->Filters()->Count(), 1);
    EXPECT_EQ(List->Filters()->GetItem(0)->Caption(), "Filter 1");
    EXPECT_EQ(List->Filters()->ActiveFilterIndex(), 0);
    EXPECT_FALSE(List->CanSaveCurrentFilter());
    ASSERT_EQ(List->VisualFilters().size(), 1);
    EXPECT_TRUE(List->VisualFilters().at(0)->Active());
    EXPECT_TRUE(List->FilterImage()->isVisible());
    const QString first = Transformer.Sql();
    EXPECT_TRUE(first.contains("= 1")) << first.toStdString();

    // A change of the criteria can be saved into the active filter.
    AddCondition("2");
    EXPECT_TRUE(List->CanSaveCurrentFilter());
    EXPECT_TRUE(List->SaveCurrentFilterButton()->isVisible());
    EXPECT_TRUE(List->SaveCurrentFilterButton()->isEnabled());
    const QString both = Transformer.Sql();
    // Saved as a second filter, in front, active.
    List->SaveAsNewFilter();
    QApplication::processEvents();
    EXPECT_EQ(Captions(*List->Filters()), (QStringList{"Filter 2", "Filter 1"}));
    EXPECT_EQ(List->Filters()->ActiveFilterIndex(), 0);
    vxSaveScreenshot(List.get(), QStringLiteral("criteria_filter_list"));

    // Clicking the tab of Filter 1 loads its criteria; clicking it again clears them.
    ClickTab(1);
    EXPECT_EQ(List->Filters()->ActiveFilterIndex(), 1);
    EXPECT_EQ(Transformer.Sql(), first);
    EXPECT_EQ(List->Root()->Items()->Count(), 1);
    ClickTab(1);
    EXPECT_EQ(List->Filters()->ActiveFilterIndex(), -1);
    EXPECT_EQ(List->Root()->Items()->Count(), 0);
    EXPECT_FALSE(Transformer.Sql().contains("WHERE", Qt::CaseInsensitive)) << Transformer.Sql().toStdString();
    ClickTab(0);
    EXPECT_EQ(Transformer.Sql(), both);

    // Rename through the operations menu.
    TvxVisualFilter *tab = List->VisualFilters().at(0);
    QMenu *menu = tab->ShowOperationsMenu(false);
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            entries << action->text() + (action->isEnabled() ? "" : " (off)");
    EXPECT_EQ(entries, (QStringList{"Rename", "Make first (off)", "Move to the left (off)", "Move to the right",
                                    "Make last", "Delete"}));
    menu->actions().at(0)->trigger();
    ASSERT_TRUE(tab->CaptionEditor()->isVisible());
    tab->CaptionEditor()->setText("Both");
    QTest::keyClick(tab->CaptionEditor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Captions(*List->Filters()), (QStringList{"Both", "Filter 1"}));
    // Move to the right keeps it active.
    tab = List->VisualFilters().at(0);
    tab->ShowOperationsMenu(false)->actions().at(4)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Captions(*List->Filters()), (QStringList{"Filter 1", "Both"}));
    EXPECT_EQ(List->Filters()->ActiveFilterIndex(), 1);
    // Delete the active one: no filter, no criteria.
    tab = List->VisualFilters().at(1);
    QList<QAction *> actions = tab->ShowOperationsMenu(false)->actions();
    actions.last()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Captions(*List->Filters()), QStringList{"Filter 1"});
    EXPECT_EQ(List->Filters()->ActiveFilterIndex(), -1);
    EXPECT_EQ(List->Root()->Items()->Count(), 0);
}

TEST_F(FilterList, MoreFiltersThanFitGoToTheMenu)
{
    for (int i = 0; i < 6; ++i) {
        TvxCriteriaBuilderFilter *filter = List->Filters()->Add();
        filter->SetCaption(QStringLiteral("F%1").arg(i));
    }
    QApplication::processEvents();
    // 800 pixels hold four tabs of 160 and the "more" button.
    const int fit = List->CanShowFiltersCount();
    ASSERT_EQ(fit, (800 - 2 * List->ButtonSize() - 7) / (List->FilterWidth() + 3));
    ASSERT_LT(fit, 6);
    EXPECT_EQ(List->VisualFilters().size(), fit);
    ASSERT_NE(List->MoreFiltersButton(), nullptr);
    EXPECT_EQ(List->MoreFiltersMenu()->actions().size(), 6 - fit);
    // The active filter beyond the row shows in the last slot; the filter of that slot goes to the menu.
    List->Filters()->SetActiveFilterIndex(5);
    List->RebuildVisualFilters();
    EXPECT_EQ(List->VisualFilters().last()->Filter()->Caption(), "F5");
    QStringList menu;
    for (QAction *action : List->MoreFiltersMenu()->actions())
        menu << action->text();
    EXPECT_TRUE(menu.contains(QStringLiteral("F%1").arg(fit - 1))) << menu.join(',').toStdString();
    EXPECT_FALSE(menu.contains("F5"));
    vxSaveScreenshot(List.get(), QStringLiteral("criteria_filter_list_more"));
    // Choosing from the menu makes that filter active and moves it into the last slot.
    for (QAction *action : List->MoreFiltersMenu()->actions())
        if (action->text() == "F4")
            action->trigger();
    QApplication::processEvents();
    EXPECT_EQ(List->Filters()->ActiveFilter()->Caption(), "F4");
    EXPECT_EQ(List->Filters()->ActiveFilterIndex(), fit - 1);
    // Wide enough for all: no menu.
    List->resize(2000, 100);
    QApplication::processEvents();
    EXPECT_EQ(List->VisualFilters().size(), 6);
    EXPECT_EQ(List->MoreFiltersButton(), nullptr);
}

TEST_F(FilterList, DraggingATabByItsDots)
{
    for (const char *caption : {"A", "B", "C"})
        List->Filters()->Add()->SetCaption(caption);
    QApplication::processEvents();
    ASSERT_EQ(List->VisualFilters().size(), 3);
    const auto drag = [this](int ASlot, int ADx) {
        TvxVisualFilter *tab = List->VisualFilters().at(ASlot);
        QWidget *button = tab->SelectButton();
        const QPoint dots(tab->SelectButton()->ShevronWidth() / 2, button->height() / 2);
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, dots);
        QMouseEvent move(QEvent::MouseMove, QPointF(dots + QPoint(ADx, 0)),
                         button->mapToGlobal(QPointF(dots + QPoint(ADx, 0))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(button, &move);
        EXPECT_TRUE(tab->Moving());
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, dots + QPoint(ADx, 0));
        QApplication::processEvents();
    };
    // Released near its own slot: back in place, order unchanged.
    const int left = List->VisualFilters().at(0)->x();
    drag(0, 30);
    EXPECT_EQ(Captions(*List->Filters()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(List->VisualFilters().at(0)->x(), left);
    // Dragged over the third slot: moves there.
    drag(0, 2 * (List->FilterWidth() + 3));
    EXPECT_EQ(Captions(*List->Filters()), (QStringList{"B", "C", "A"}));
    // The slot arithmetic: a tab's own place maps to its own slot.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(List->SlotAt(List->SlotLeft(i)), i);
}

TEST_F(FilterList, TextsFit)
{
    vxExpectTextFits(QStringLiteral("criteria_filter_list"), [this] {
        auto list = std::make_unique<TvxCriteriaBuilderFilterList>();
        list->resize(800, 100);
        list->Filters()->Add()->SetCaption("Filter 1");
        return std::unique_ptr<QWidget>(std::move(list));
    });
}
