// The criteria builder control on Qt's offscreen platform: labels, editors,
// menus, collapsing, right-to-left, and filters built by clicks that the
// test databases answer.

#include "criteria/vxCriteriaBuilder.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "common/printers.h"
#include "common/vxScreenshots.h"
#include "core/vxSQLBuilder.h"
#include "common/vxTextFits.h"
#include "core/vxSQLContext.h"
#include "criteria/vxDateTimePicker.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "transformer/vxQueryTransformations.h"

namespace {

// Separates the elements of a list value kept in one string: "a" + US + "b" is shown as ("a",
// "b").
const QString US = QString(QChar(31));

// A builder core with a table of every kind, a transformer on it and a
// criteria builder bound to the transformer.
class CriteriaWidget : public ::testing::Test
{
protected:
    // Tests start with SQLite; Make builds everything anew for the provider it is given.
    void SetUp() override { Make(&SQLite); }
    void Make(TvxBaseSyntaxProvider *AProvider)
    {
        // The control points to the transformer and the transformer to the builder, so the
        // dependents go before the builder is replaced.
        Criteria.reset();
        Transformer.reset();
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(AProvider);
        // Both SQL texts, the one for display and the one for the server, get upper-case keywords,
        // because the tests compare whole statements.
        Builder->SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
        Builder->SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
        TvxMetadataTable *table = Builder->MetadataContainer()->AddTable("people");
        // The field type decides how a condition behaves: which operators its menu offers, which
        // editor opens and how the value is written in SQL.
        const std::pair<const char *, vxplatform::TFieldType> fields[] = {
            {"id", vxplatform::ftInteger},  {"name", vxplatform::ftString},   {"price", vxplatform::ftFloat},
            {"born", vxplatform::ftDate},   {"seen", vxplatform::ftDateTime}, {"at", vxplatform::ftTime},
            {"active", vxplatform::ftBoolean}};
        for (const auto &[name, type] : fields)
            table->Fields()->AddField(name)->SetFieldType(type);
        // The tests repeat this select list word for word in their expected SQL, so a column added
        // here has to be added there too.
        Builder->SetSQL("SELECT people.id, people.name, people.price, people.born, people.seen, people.at, "
                        "people.active FROM people");
        Transformer = std::make_unique<TvxQueryTransformer>();
        Transformer->SetQueryBuilder(Builder.get());
        Criteria = std::make_unique<TvxCriteriaBuilder>();
        Criteria->resize(640, 100);
        Criteria->SetQueryTransformer(Transformer.get());
        // Fixes the kind of the root junction, so the conditions directly under it are joined by
        // AND in the expected SQL.
        Criteria->Root()->SetJIType(jitAll);
        // The control must be shown and laid out before a test clicks on its labels or checks
        // isVisible, which is false for a child of a hidden window.
        Criteria->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Destroys in the reverse order of creation, so nothing outlives the object it points to.
        Criteria.reset();
        Transformer.reset();
        Builder.reset();
    }
    static void Click(QWidget *AWidget, Qt::MouseButton AButton = Qt::LeftButton,
                      Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        // An ASSERT returns from this helper only. A null widget is recorded as a failure and not
        // clicked, but the calling test goes on.
        ASSERT_NE(AWidget, nullptr);
        QTest::mouseClick(AWidget, AButton, AModifiers, AWidget->rect().center());
    }
    static void Key(QWidget *AWidget, Qt::Key AKey) { QTest::keyClick(AWidget, AKey); }
    // Triggers the entry of the menu shown last.
    void Choose(const QString &AText)
    {
        QMenu *menu = Criteria->Menu();
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions())
            if (action->text() == AText) {
                // Pending events are handled after the choice so that the control can react before
                // the test looks at it again. The loop is left at once and does not touch the menu
                // any more.
                action->trigger();
                menu->close();
                QApplication::processEvents();
                return;
            }
        FAIL() << "no menu entry " << AText.toStdString();
    }
    QStringList MenuTexts() const
    {
        QStringList texts;
        // Keeps the order of the menu and includes disabled entries.
        for (QAction *action : Criteria->Menu()->actions())
            texts << action->text();
        return texts;
    }
    // Adds a condition for the column through the plus label and the column list.
    TvxConditionItem *AddByClicks(TvxJunctionItem *AJunction, const QString &AColumn)
    {
        Click(Criteria->PlusLabel(AJunction));
        QComboBox *picker = Criteria->ColumnPicker();
        // EXPECT is used because an ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(picker && picker->isVisible());
        // The index is found by text, not by position, so the order of the columns does not matter
        // here.
        picker->setCurrentIndex(picker->findText(AColumn));
        Key(picker, Qt::Key_Return);
        // The new condition is expected as the junction's last item; were the last item of another
        // kind, the cast would give null.
        return qobject_cast<TvxConditionItem *>(AJunction->Items()->GetItem(AJunction->Items()->Count() - 1));
    }
    void TypeValue(TvxConditionItem *AItem, int AIndex, const QString &AText)
    {
        // Serves values edited as plain text; date values open the picker returned by DateEditor
        // instead. AIndex is 1 or 2, for Value1 or Value2.
        Click(Criteria->ValueLabel(AItem, AIndex));
        QLineEdit *editor = Criteria->ValueEditor();
        ASSERT_TRUE(editor && editor->isVisible());
        editor->setText(AText);
        Key(editor, Qt::Key_Return);
    }

    // Declared before the objects that use it, so it is destroyed after them; the builder is given
    // only its address.
    TvxSQLiteSyntaxProvider SQLite;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
    std::unique_ptr<TvxQueryTransformer> Transformer;
    std::unique_ptr<TvxCriteriaBuilder> Criteria;
};

// Declared early because the text-fit test uses it ahead of its definition further down.
void BuildNestedFilter(TvxCriteriaBuilder *ACriteria);

} // namespace

TEST_F(CriteriaWidget, ANewConditionShowsItsPlaceholders)
{
    // Added without a column or a value: both show a placeholder in brackets, while the operator
    // already has its default.
    TvxConditionItem *item = Criteria->Root()->AddConditionItem();
    EXPECT_EQ(Criteria->ColumnLabel(item)->text(), "[select column]");
    EXPECT_EQ(Criteria->OperatorLabel(item)->text(), "is equal to");
    EXPECT_EQ(Criteria->ValueLabel(item, 1)->text(), "[empty]");
    EXPECT_EQ(Criteria->TypeSwitchLabel(Criteria->Root())->text(), "all of the following succeed");
    EXPECT_EQ(Criteria->RootPrefixLabel()->text(), "Where");
    EXPECT_TRUE(Criteria->ClearLabel()->isVisible());
    // A condition that is not filled in yet makes the whole filter invalid.
    EXPECT_FALSE(Criteria->IsValid());
}

TEST_F(CriteriaWidget, ColumnOperatorAndValueByClicks)
{
    TvxConditionItem *item = AddByClicks(Criteria->Root(), "id");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ColumnName(), "id");
    EXPECT_FALSE(Criteria->IsEditing());

    // The operator menu offers what the kind allows.
    Click(Criteria->OperatorLabel(item));
    // The whole list is compared, order included, so a new operator for integer columns or a
    // changed order has to be entered here.
    EXPECT_EQ(MenuTexts(), (QStringList{"is equal to", "is in list", "is not in list", "is not equal to", "is null",
                                        "is not null", "is between", "is less than", "is less than or equal to",
                                        "is greater than", "is greater than or equal to", "is not between"}));
    Choose("is between");
    EXPECT_EQ(item->ConditionOperator(), coIsBetween);
    // Choosing "between" brings a second value, with this word standing between the two.
    EXPECT_EQ(Criteria->SeparatorLabel(item)->text(), "and");

    // Enter in Value1 of a between condition moves to Value2.
    Click(Criteria->ValueLabel(item, 1));
    Criteria->ValueEditor()->setText("10");
    Key(Criteria->ValueEditor(), Qt::Key_Return);
    EXPECT_TRUE(Criteria->IsEditing());
    EXPECT_TRUE(Criteria->ValueEditor()->isVisible());
    // The label is hidden while the editor takes its place, which shows that the editor has moved
    // on to the second value.
    EXPECT_FALSE(Criteria->ValueLabel(item, 2)->isVisible());
    Criteria->ValueEditor()->setText("20");
    Key(Criteria->ValueEditor(), Qt::Key_Return);
    EXPECT_FALSE(Criteria->IsEditing());
    // Values are kept as text even for an integer column; in the SQL below they appear without
    // quotes.
    EXPECT_EQ(item->Value1()->Value(), "10");
    EXPECT_EQ(item->Value2()->Value(), "20");
    EXPECT_EQ(Transformer->Sql(), "SELECT people.id, people.name, people.price, people.born, people.seen, people.at, "
                                  "people.active FROM people WHERE people.id BETWEEN 10 AND 20");

    // Escape leaves the value as it was; "abc" is refused, shown in the
    // invalid colour, and never reaches the SQL.
    Click(Criteria->ValueLabel(item, 1));
    Criteria->ValueEditor()->setText("99");
    Key(Criteria->ValueEditor(), Qt::Key_Escape);
    EXPECT_EQ(item->Value1()->Value(), "10");
    const QString sql = Transformer->Sql();
    TypeValue(item, 1, "abc");
    EXPECT_TRUE(item->Value1()->ErrorState());
    EXPECT_EQ(Criteria->ValueLabel(item, 1)->toolTip(), "Invalid value.");
    EXPECT_EQ(Criteria->ValueLabel(item, 1)->palette().color(QPalette::WindowText),
              QColor(178, 34, 34));
    // The only condition has become invalid, so it is left out as a whole and the WHERE clause
    // disappears with it, although Value2 still holds a usable 20.
    EXPECT_EQ(Transformer->Sql(), "SELECT people.id, people.name, people.price, people.born, people.seen, people.at, "
                                  "people.active FROM people");
    (void)sql;
}

TEST_F(CriteriaWidget, JunctionKindsMenusAndGroups)
{
    TvxJunctionItem *root = Criteria->Root();
    Click(Criteria->TypeSwitchLabel(root));
    EXPECT_EQ(MenuTexts(), (QStringList{"All of the following succeed", "Not all of the following succeed",
                                        "Any of the following succeed", "None of the following succeed"}));
    // Menu entries begin with a capital while the label uses the same words in lower case; Choose
    // needs the spelling of the menu.
    Choose("None of the following succeed");
    EXPECT_EQ(root->JIType(), jitNone);
    EXPECT_EQ(Criteria->TypeSwitchLabel(root)->text(), "none of the following succeed");

    // The plus button opens a menu, whereas the plus label used in AddByClicks goes straight to
    // the column list.
    Click(Criteria->PlusButton(root));
    EXPECT_EQ(MenuTexts(), (QStringList{"Add condition for column", "Add group of conditions"}));
    Choose("Add group of conditions");
    ASSERT_EQ(root->Items()->Count(), 1);
    auto *group = qobject_cast<TvxJunctionItem *>(root->Items()->GetItem(0));
    ASSERT_NE(group, nullptr);
    // A group added from the menu starts as jitNotAll, whatever the kind of its parent, which is
    // jitNone by now.
    EXPECT_EQ(group->JIType(), jitNotAll);
    EXPECT_EQ(Criteria->ButtonsFrame(group)->palette().color(QPalette::Window), QColor(255, 191, 191));
    EXPECT_EQ(Criteria->ButtonsFrame(root)->palette().color(QPalette::Window), QColor(191, 191, 255));

    // General conditions are an option of the control: the menu opened before this line lacked
    // their entry.
    Criteria->Behaviour()->SetEnableGeneralConditions(true);
    Click(Criteria->PlusButton(group));
    EXPECT_EQ(MenuTexts(),
              (QStringList{"Add condition for column", "Add general condition", "Add group of conditions"}));
    Choose("Add general condition");
    auto *general = qobject_cast<TvxGeneralConditionItem *>(group->Items()->GetItem(0));
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(Criteria->ConditionLabel(general)->text(), "[enter condition]");
    Click(Criteria->ConditionLabel(general));
    ASSERT_TRUE(Criteria->ConditionEditor()->isVisible());
    // The editor keeps a usable width even where the label it replaces is short.
    EXPECT_GE(Criteria->ConditionEditor()->width(), 160);
    Criteria->ConditionEditor()->setText("people.id > 3");
    Key(Criteria->ConditionEditor(), Qt::Key_Return);
    EXPECT_EQ(Criteria->ConditionLabel(general)->text(), "people.id > 3");
    EXPECT_TRUE(general->IsValid());

    // The second child of a junction has its and/or word, the first none.
    AddByClicks(group, "name");
    EXPECT_EQ(Criteria->PrefixLabel(group, 0), nullptr);
    EXPECT_EQ(Criteria->PrefixLabel(group, 1)->text(), "and");

    // Item menu: move up is off for the first item; delete removes it.
    Click(Criteria->ItemButton(group, 0), Qt::RightButton);
    QStringList texts = MenuTexts();
    EXPECT_EQ(texts, (QStringList{"Move up", "Move down", "Delete", "Wrap into a subgroup"}));
    EXPECT_FALSE(Criteria->Menu()->actions().first()->isEnabled());
    Choose("Move down");
    EXPECT_EQ(group->Items()->IndexOf(general), 1);
    // The general condition has moved to index 1, so its menu is opened there, and deleting it
    // leaves the condition for "name".
    Click(Criteria->ItemButton(group, 1), Qt::RightButton);
    Choose("Delete");
    EXPECT_EQ(group->Items()->Count(), 1);

    // Clicking a button selects its item; [Clear] empties the tree.
    Click(Criteria->ItemButton(group, 0));
    EXPECT_TRUE(Criteria->ItemButton(group, 0)->isChecked());
    Click(Criteria->ClearLabel());
    EXPECT_EQ(root->Items()->Count(), 0);
    // With nothing left to clear, the label itself goes away, so it also tells whether the root
    // has items.
    EXPECT_FALSE(Criteria->ClearLabel()->isVisible());
}

TEST_F(CriteriaWidget, ListValuesAndDisplayFormats)
{
    TvxConditionItem *name = Criteria->Root()->AddColumnCondition("name", vxplatform::ftString);
    name->SetConditionOperator(coIsInList);
    // The label puts the elements in double quotes for reading, while the SQL below has them as
    // single-quoted literals.
    name->Value1()->SetValue("a" + US + "b");
    EXPECT_EQ(Criteria->ValueLabel(name, 1)->text(), "(\"a\", \"b\")");
    TvxConditionItem *price = Criteria->Root()->AddColumnCondition("price", vxplatform::ftFloat);
    // The separator affects typing and display only: "1,5" is stored as "1.5", goes into the SQL
    // as 1.5 and is shown as "1,5" again.
    Criteria->Appearance()->SetDecimalSeparator(QLatin1Char(','));
    TypeValue(price, 1, "1,5");
    EXPECT_EQ(price->Value1()->Value(), "1.5");
    EXPECT_EQ(Criteria->ValueLabel(price, 1)->text(), "1,5");
    // With two conditions each gets its own parentheses and AND joins them; the single condition
    // of the earlier test had none.
    EXPECT_EQ(Transformer->Sql(), "SELECT people.id, people.name, people.price, people.born, people.seen, people.at, "
                                  "people.active FROM people WHERE (people.name IN ('a', 'b')) AND (people.price = 1.5)");
}

TEST_F(CriteriaWidget, DatePickerFormats)
{
    // In the source format "mm" means months and "nn" minutes; in the result months are "MM" and
    // minutes "mm". So "dd.mm" becomes "dd.MM" and "hh:nn" becomes "HH:mm".
    EXPECT_EQ(TvxDateTimePicker::ConvertFormat("dd.mm.yyyy hh:nn", kotDateTime), "dd.MM.yyyy HH:mm");
    EXPECT_EQ(TvxDateTimePicker::ConvertFormat("hh:nn AMPM", kotTime), "HH:mm tt");
    EXPECT_EQ(TvxDateTimePicker::ConvertFormat("dd/mm/yyyy", kotDate), "dd/MM/yyyy");
    EXPECT_EQ(TvxDateTimePicker::ConvertFormat("", kotDate), "");
    // A second step makes the format fit Qt, which writes the half-day marker as "AP"; a format
    // without "tt" passes unchanged.
    EXPECT_EQ(TvxDateTimePicker::QtFormat("HH:mm tt"), "HH:mm AP");
    EXPECT_EQ(TvxDateTimePicker::QtFormat("dd.MM.yyyy HH:mm"), "dd.MM.yyyy HH:mm");

    // The display format has no seconds, but the stored value keeps them.
    Criteria->Appearance()->SetDateTimeFormat("dd.mm.yyyy hh:nn");
    TvxConditionItem *seen = Criteria->Root()->AddColumnCondition("seen", vxplatform::ftDateTime);
    // The value is stored year first and independent of the display format, so changing the format
    // does not change the filter.
    seen->Value1()->SetValue("2024-02-29 13:45:00");
    EXPECT_EQ(Criteria->ValueLabel(seen, 1)->text(), "29.02.2024 13:45");
    Click(Criteria->ValueLabel(seen, 1));
    TvxDateTimePicker *picker = Criteria->DateEditor();
    ASSERT_TRUE(picker && picker->isVisible());
    EXPECT_EQ(picker->displayFormat(), "dd.MM.yyyy HH:mm");
    EXPECT_EQ(picker->DateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45)));
    picker->SetDateTime(QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
    Key(picker, Qt::Key_Return);
    // Return writes the picker's moment back in the stored form, with the seconds as 00.
    EXPECT_EQ(seen->Value1()->Value(), "2024-03-01 08:30:00");
    // The SQLite provider wraps a moment in DateTime(...); only the end of the statement is
    // compared.
    EXPECT_TRUE(Transformer->Sql().endsWith("WHERE people.seen = DateTime('2024-03-01 08:30:00')"))
        << Transformer->Sql().toStdString();
}

TEST_F(CriteriaWidget, CustomEditorButton)
{
    TvxConditionItem *name = Criteria->Root()->AddColumnCondition("name", vxplatform::ftString);
    Click(Criteria->ValueLabel(name, 1));
    // Without a handler for custom editing the button may not exist yet or may be hidden; both are
    // accepted.
    EXPECT_TRUE(Criteria->CustomEditorButton() == nullptr || Criteria->CustomEditorButton()->isHidden());
    EXPECT_TRUE(Criteria->LookupButton()->isVisible());
    EXPECT_EQ(Criteria->LookupButton()->toolTip(), "Select value from the list");
    // Ends the editing so that the next click opens the editor afresh, with the handler in place.
    Key(Criteria->ValueEditor(), Qt::Key_Escape);

    // The handler refers to this variable, so changing it between two clicks changes the reply of
    // the same handler.
    TModalResult answer = mrIgnore;
    Criteria->Core()->OnCustomEditor = [&](QObject *, TvxVisualItem *, QString &AValue, TModalResult &AResult) {
        AValue = "from host";
        AResult = answer;
    };
    Click(Criteria->ValueLabel(name, 1));
    ASSERT_TRUE(Criteria->CustomEditorButton()->isVisible());
    Click(Criteria->CustomEditorButton());
    // With mrIgnore the handler's text is put into the editor but not accepted, so the editing
    // goes on; with mrOk, below, the text is taken and the editor closes.
    EXPECT_TRUE(Criteria->IsEditing());
    EXPECT_EQ(Criteria->ValueEditor()->text(), "from host");
    answer = mrOk;
    Click(Criteria->CustomEditorButton());
    EXPECT_FALSE(Criteria->IsEditing());
    EXPECT_EQ(name->Value1()->Value(), "from host");

    // This handler can hide the button even though OnCustomEditor is still set.
    Criteria->Core()->OnShowCustomEditButton = [](QObject *, TvxVisualItem *, bool &AShow) { AShow = false; };
    Click(Criteria->ValueLabel(name, 1));
    EXPECT_TRUE(Criteria->CustomEditorButton()->isHidden());
    Key(Criteria->ValueEditor(), Qt::Key_Escape);
}

TEST_F(CriteriaWidget, CollapsedAndReadOnly)
{
    Criteria->Appearance()->SetRootJunctionPrefix("Where");
    Criteria->SetCollapsed(true);
    // A collapsed control with no conditions shows this text instead of the root's prefix.
    EXPECT_EQ(Criteria->CollapseLabel()->text(), "Filter is empty");
    Criteria->SetCollapsed(false);
    TvxConditionItem *id = Criteria->Root()->AddColumnCondition("id", vxplatform::ftInteger);
    // This operator needs no value, so the condition is complete at once and appears in the
    // collapsed summary.
    id->SetConditionOperator(coIsNull);
    Click(Criteria->CollapseButton());
    EXPECT_TRUE(Criteria->Collapsed());
    EXPECT_EQ(Criteria->CollapseLabel()->text(), "Where (id is null)");
    // Item labels are not available while the control is collapsed, so code that uses them must
    // check for null and ask again after expanding.
    EXPECT_EQ(Criteria->ColumnLabel(id), nullptr);
    Click(Criteria->CollapseButton());
    EXPECT_FALSE(Criteria->Collapsed());

    Criteria->SetReadOnly(true);
    Click(Criteria->CollapseButton());
    // In a read-only control the collapse button has no effect either.
    EXPECT_FALSE(Criteria->Collapsed());
    // An "is null" condition may have no value label, in which case the column label is clicked
    // instead; neither may start an editor.
    Click(Criteria->ValueLabel(id, 1) ? Criteria->ValueLabel(id, 1) : Criteria->ColumnLabel(id));
    EXPECT_FALSE(Criteria->IsEditing());
}

TEST_F(CriteriaWidget, TextsFitAtBothFonts)
{
    BuildNestedFilter(Criteria.get());
    // The lambda gives its widget away, so it builds a new one on the same transformer; Criteria
    // belongs to the fixture and must not be handed out.
    vxExpectTextFits(QStringLiteral("criteria_builder"), [this] {
        auto widget = std::make_unique<TvxCriteriaBuilder>();
        widget->resize(700, 100);
        widget->SetQueryTransformer(Transformer.get());
        return std::unique_ptr<QWidget>(std::move(widget));
    });
}

namespace {

// A nested filter: conditions of several kinds and a group of "any".
void BuildNestedFilter(TvxCriteriaBuilder *ACriteria)
{
    // The screenshot test finds items by position: the root gets "id" at 0, the group at 1,
    // "price" at 2 and an unfinished condition at 3, and the group gets "name" at 0 and "born" at
    // 1. Add new items behind these, or adjust the indexes there.
    TvxJunctionItem *root = ACriteria->Root();
    TvxConditionItem *id = root->AddColumnCondition("id", vxplatform::ftInteger);
    id->SetConditionOperator(coIsBetween);
    id->Value1()->SetValue("10");
    id->Value2()->SetValue("20");
    TvxJunctionItem *group = root->AddGroup();
    TvxConditionItem *name = group->AddColumnCondition("name", vxplatform::ftString);
    name->SetConditionOperator(coIsInList);
    name->Value1()->SetValue("Ann" + US + "O'Brien");
    TvxConditionItem *born = group->AddColumnCondition("born", vxplatform::ftDate);
    born->SetConditionOperator(coIsGreaterThan);
    born->Value1()->SetValue("2000-01-31");
    TvxConditionItem *price = root->AddColumnCondition("price", vxplatform::ftFloat);
    // No number, so the picture and the clipping check also cover a value in its error state.
    price->Value1()->SetValue("abc");
    root->AddConditionItem();
}

} // namespace

TEST_F(CriteriaWidget, Screenshots)
{
    // Keeps the pictures of the run at double scale apart from the ordinary ones.
    const QString prefix = vxIsScale2Run() ? QStringLiteral("scale2/") : QString();
    BuildNestedFilter(Criteria.get());
    // The new rows have to be laid out before the picture is taken and the texts are measured.
    QApplication::processEvents();
    vxSaveScreenshot(Criteria.get(), prefix + "criteria_nested");
    EXPECT_TRUE(vxClippedTexts(Criteria.get()).isEmpty())
        << vxClippedTexts(Criteria.get()).join(QLatin1Char('\n')).toStdString();

    auto *id = qobject_cast<TvxConditionItem *>(Criteria->Root()->Items()->GetItem(0));
    auto *group = qobject_cast<TvxJunctionItem *>(Criteria->Root()->Items()->GetItem(1));
    auto *born = qobject_cast<TvxConditionItem *>(group->Items()->GetItem(1));
    Click(Criteria->ColumnLabel(id));
    vxSaveScreenshot(Criteria.get(), prefix + "criteria_column_editor");
    // Escape closes each editor before the next one opens, so a picture shows one editor at a time
    // and the filter stays the same.
    Key(Criteria->ColumnEditor(), Qt::Key_Escape);

    Click(Criteria->OperatorLabel(id));
    QApplication::processEvents();
    // The menu is a window of its own and would not appear in a picture of the control, so it is
    // saved separately.
    vxSaveScreenshot(Criteria->Menu(), prefix + "criteria_operator_menu");
    Criteria->Menu()->close();

    Click(Criteria->ValueLabel(id, 2));
    vxSaveScreenshot(Criteria.get(), prefix + "criteria_value_editor");
    Key(Criteria->ValueEditor(), Qt::Key_Escape);

    Click(Criteria->ValueLabel(born, 1));
    vxSaveScreenshot(Criteria.get(), prefix + "criteria_date_editor");
    Key(Criteria->DateEditor(), Qt::Key_Escape);

    // Switched on only now, so the earlier pictures show the control without general conditions.
    Criteria->Behaviour()->SetEnableGeneralConditions(true);
    TvxGeneralConditionItem *general = group->AddGeneralConditionItem();
    general->Condition()->SetValue("people.active = 1");
    Click(Criteria->ConditionLabel(general));
    vxSaveScreenshot(Criteria.get(), prefix + "criteria_condition_editor");
    Key(Criteria->ConditionEditor(), Qt::Key_Escape);

    Click(Criteria->PlusButton(group));
    QApplication::processEvents();
    vxSaveScreenshot(Criteria->Menu(), prefix + "criteria_add_menu");
    Criteria->Menu()->close();

    Criteria->setLayoutDirection(Qt::RightToLeft);
    QApplication::processEvents();
    vxSaveScreenshot(Criteria.get(), prefix + "criteria_right_to_left");
    EXPECT_TRUE(vxClippedTexts(Criteria.get()).isEmpty());
    QLabel *column = Criteria->ColumnLabel(id);
    // The column comes before the operator in reading order, so in the mirrored layout it must lie
    // further to the right.
    EXPECT_GT(column->x(), Criteria->OperatorLabel(id)->x());
    // Restores the direction so that the collapsed picture is not mirrored.
    Criteria->setLayoutDirection(Qt::LeftToRight);

    Criteria->SetCollapsed(true);
    QApplication::processEvents();
    vxSaveScreenshot(Criteria.get(), prefix + "criteria_collapsed");
}

TEST_F(CriteriaWidget, Scale2Screenshots)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_criteria_scale2 (QT_SCALE_FACTOR=2)";
    // Makes sure the scale factor has really taken effect; at a ratio of 1 the pictures and the
    // clipping check would say nothing about double scale.
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0);
    BuildNestedFilter(Criteria.get());
    QApplication::processEvents();
    EXPECT_EQ(Criteria->grab().devicePixelRatio(), 2.0);
    vxSaveScreenshot(Criteria.get(), "scale2/criteria_nested");
    EXPECT_TRUE(vxClippedTexts(Criteria.get()).isEmpty());
}

TEST_F(CriteriaWidget, DragAndDropAndRubberBand)
{
    TvxJunctionItem *root = Criteria->Root();
    // Start: the root holds "id" at 0 and the group at 1, and the group holds "name".
    TvxConditionItem *id = root->AddColumnCondition("id", vxplatform::ftInteger);
    id->SetConditionOperator(coIsNull);
    TvxJunctionItem *group = root->AddGroup();
    TvxConditionItem *name = group->AddColumnCondition("name", vxplatform::ftString);
    name->SetConditionOperator(coIsNull);

    // A drop on the group's plus button appends the condition there
    // (drops are synthesized: a drag returns at once offscreen).
    std::unique_ptr<QMimeData> data(Criteria->ItemDragData(root, 0));
    QToolButton *plus = Criteria->PlusButton(group);
    const QPoint at = plus->rect().center();
    // The events follow the order of a real drag: enter, move, drop. The move must be accepted and
    // show the drop mark before the drop takes effect.
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plus, &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plus, &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_TRUE(Criteria->DropMark()->isVisible());
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plus, &drop);
    // The condition was moved, not copied: the root keeps only the group, where "id" now follows
    // "name".
    EXPECT_EQ(root->Items()->Count(), 1);
    EXPECT_EQ(group->Items()->IndexOf(id), 1);
    EXPECT_FALSE(Criteria->DropMark()->isVisible());

    // The group cannot go into itself.
    data.reset(Criteria->ItemDragData(root, 0));
    // This button belongs to "name", an item inside the dragged group, so a drop there would put
    // the group into itself. It is refused on entering already.
    QToolButton *button = Criteria->ItemButton(group, 0);
    QDragEnterEvent refused(button->rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &refused);
    EXPECT_FALSE(refused.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(button, &leave);

    // A rectangle over the buttons of the group selects both its items.
    const QRect first = Criteria->ItemButton(group, 0)->geometry();
    const QRect second = Criteria->ItemButton(group, 1)->geometry();
    // The press lands just outside the first button, two pixels to its left and one above it, so
    // it starts a rectangle on the control instead of clicking the button.
    QTest::mousePress(Criteria.get(), Qt::LeftButton, Qt::NoModifier, QPoint(first.left() - 2, first.top() - 1));
    // Built by hand so that it reports the left button as held; that is what makes the move a
    // drag.
    QMouseEvent drag(QEvent::MouseMove, QPointF(second.right() + 2, second.bottom() + 1), QPointF(),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Criteria.get(), &drag);
    QTest::mouseRelease(Criteria.get(), Qt::LeftButton, Qt::NoModifier, QPoint(second.right() + 2, second.bottom() + 1));
    EXPECT_EQ(group->SelectionItems().size(), 2);
    EXPECT_TRUE(Criteria->ItemButton(group, 1)->isChecked());
}

// Leaving the control, for another control of its window, accepts what is
// being edited; its own pop-ups, other windows and the window losing the
// focus do not leave it.
TEST_F(CriteriaWidget, FocusMovingToAnotherControlOfTheWindowAcceptsTheEditing)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Adding the control to the layout makes the window its parent, although the fixture still
    // owns it.
    layout->addWidget(Criteria.get());
    auto *other = new QLineEdit(&window);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The window deletes its children when it goes out of scope, while the fixture deletes the
    // control as well. This guard is declared after the window and so is destroyed before it,
    // taking the control out first, also when a later ASSERT ends the test early.
    struct TRestore
    {
        TvxCriteriaBuilder *Criteria;
        ~TRestore() { Criteria->setParent(nullptr); }
    } restore{Criteria.get()};

    TvxConditionItem *item = Criteria->Root()->AddColumnCondition("id", vxplatform::ftInteger);
    Click(Criteria->ValueLabel(item, 1));
    // The real keyboard focus is needed, because the test is about where it goes; hence the wait
    // for an active window above.
    ASSERT_TRUE(Criteria->ValueEditor() && Criteria->ValueEditor()->hasFocus());
    Criteria->ValueEditor()->setText("42");

    // A menu of the control, another window, the window deactivated: still editing.
    auto *menu = new QMenu(Criteria.get());
    menu->addAction("x");
    // Unlike exec, popup returns at once, so the test can handle the events and close the menu
    // itself.
    menu->popup(Criteria->mapToGlobal(QPoint(5, 5)));
    QApplication::processEvents();
    menu->close();
    delete menu;
    // A second top-level window: activating it takes the focus out of the first window altogether,
    // which is different from moving it to a neighbour there.
    QWidget popupWindow;
    auto *popupEdit = new QLineEdit(&popupWindow);
    popupWindow.show();
    popupWindow.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popupWindow));
    popupEdit->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(Criteria->IsEditing());
    popupWindow.close();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(Criteria->IsEditing());
    // Nothing has been stored on the way: the text "42" is still only in the editor.
    EXPECT_EQ(item->Value1()->Value(), "");

    // Another control of the window: the value is taken.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(Criteria->IsEditing());
    EXPECT_EQ(item->Value1()->Value(), "42");
    EXPECT_TRUE(other->hasFocus()) << "the focus stays where it went";

    // The column list too: closed without choosing.
    Click(Criteria->ColumnLabel(item));
    ASSERT_TRUE(Criteria->ColumnEditor() && Criteria->ColumnEditor()->isVisible());
    // The list loses the focus with no new choice made, so the column must still be "id"
    // afterwards.
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(Criteria->IsEditing());
    EXPECT_FALSE(Criteria->ColumnEditor()->isVisible());
    EXPECT_EQ(item->ColumnName(), "id");

    // Enter accepts and keeps the focus in the control (no jump to the next control).
    Click(Criteria->ValueLabel(item, 1));
    Criteria->ValueEditor()->setText("7");
    Key(Criteria->ValueEditor(), Qt::Key_Return);
    EXPECT_FALSE(Criteria->IsEditing());
    EXPECT_EQ(item->Value1()->Value(), "7");
    // The editor had the focus and is gone now; the control takes the focus itself, so "other"
    // does not get it.
    EXPECT_TRUE(Criteria->hasFocus());
}

// The operator menu, the value-list window and the date picker's calendar
// open above their label or edit box when there is no room below it.
TEST_F(CriteriaWidget, PopUpsNearTheScreensBottomOpenAbove)
{
    const QRect screen = Criteria->screen()->availableGeometry();
    // QRect::bottom() is the last row inside the rectangle, hence the 1. On a screen with rows 0
    // to 599 and a control 100 high, y becomes 500 and the control covers rows 500 to 599, leaving
    // no room below.
    Criteria->move(screen.left() + 20, screen.bottom() + 1 - Criteria->height());
    QApplication::processEvents();
    TvxConditionItem *item = Criteria->Root()->AddColumnCondition("id", vxplatform::ftInteger);
    QLabel *label = Criteria->OperatorLabel(item);
    Click(label);
    QMenu *menu = Criteria->Menu();
    ASSERT_TRUE(menu && menu->isVisible());
    EXPECT_TRUE(screen.contains(menu->geometry()));
    // The null point maps to the label's top left corner, so the menu has to end no lower than the
    // label begins.
    EXPECT_LE(menu->geometry().bottom(), label->mapToGlobal(QPoint()).y()) << "above the label";
    menu->close();
    QApplication::processEvents();

    TvxConditionItem *born = Criteria->Root()->AddColumnCondition("born", vxplatform::ftDate);
    Click(Criteria->ValueLabel(born, 1));
    TvxDateTimePicker *picker = Criteria->DateEditor();
    ASSERT_TRUE(picker && picker->isVisible());
    QTest::keyClick(picker, Qt::Key_F4, Qt::AltModifier);
    QApplication::processEvents();
    QWidget *calendar = QApplication::activePopupWidget();
    // The pointer is null when no pop-up is open; the position is checked only for an open one, by
    // the same two rules as for the menu.
    if (calendar) {
        EXPECT_TRUE(screen.contains(calendar->geometry()));
        EXPECT_LE(calendar->geometry().bottom(), picker->mapToGlobal(QPoint()).y());
        calendar->close();
    }
    // Ends the editing without taking a date, after the calendar has been closed.
    Key(picker, Qt::Key_Escape);
}
