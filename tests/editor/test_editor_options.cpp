// The editor's option objects: defaults, published properties, Assign and
// change notification.
#include "editor/vxTextEditorOptions.h"

#include "platform/Properties.h"

#include <gtest/gtest.h>

using namespace vxplatform;

namespace {

// Counts the updated notifications of an object.
struct TUpdateCounter
{
    // The object is only pointed to, not owned, and the destructor still uses it. It must outlive
    // the counter, so tests declare the options first and the counter after them.
    explicit TUpdateCounter(TvxUpdatablePersistent *AObject) : Object(AObject)
    {
        Object->OnUpdated()->AddHandler(vxMethod<&TUpdateCounter::Updated>(this));
    }
    // The handler is built from the same method and instance as in the constructor, so that the
    // event can find the one to remove. Left in place, it would point to a destroyed counter.
    ~TUpdateCounter() { Object->OnUpdated()->RemoveHandler(vxMethod<&TUpdateCounter::Updated>(this)); }
    void Updated(QObject *) { ++Count; }
    TvxUpdatablePersistent *Object;
    // A running total that is not reset between the steps of a test, so each expectation includes
    // the notifications counted before it.
    int Count = 0;
};

TEST(EditorOptions, NewOptionsHoldTheDefaults)
{
    TvxTextEditorProperties options;
    const struct
    {
        // A dot leads into a sub-object: "Font.Size" is the Size of the Font property.
        const char *Path;
        QVariant Value;
    } cases[] = {
        {"ScrollBarsAlwaysVisible", false},
        {"ShowConfirmationOnSearchEOF", true},
        {"HighlightAllFoundFragments", true},
        {"AutoClearSelection", false},
        {"ParseTextRegions", true},
        {"WordWrap", false},
        {"HighlightMatchingParentheses", int(phHighlightWithColor)},
        {"TabSize", 4},
        {"AutoIndent", true},
        {"AcceptTabs", true},
        {"AutoInsertPairs", true},
        {"UseTabCharacter", false},
        {"ReadOnly", false},
        {"LeftMargin", 1},
        {"TopMargin", 1},
        {"ParentFont", false},
        {"Font.Name", QStringLiteral("Courier New")},
        {"Font.Size", 10},
        {"Colors.BackColor", clWindow},
        {"Colors.TextColor", clWindowText},
        {"Colors.SelectionBackColor", clHighlight},
        {"Colors.SelectionTextColor", clHighlightText},
        {"Colors.InactiveSelectionBackColor", clInactiveBorder},
        {"Colors.SearchRangeBackColor", clSkyBlue},
        {"Colors.FoundFragmentsBackColor", clYellow},
        {"Colors.HighlightedParenthesesBackColor", clMoneyGreen},
        {"Colors.HighlightedParenthesesTextColor", clBlack},
        {"GutterProperties.Visible", true},
        {"GutterProperties.MinimumWidth", 15},
        {"GutterProperties.BackColor", clBtnShadow},
        {"GutterProperties.BorderColor", clGrayText},
        {"LineNumbersProperties.Visible", true},
        {"LineNumbersProperties.TextColor", clBlack},
        {"LineNumbersProperties.RightMargin", 3},
        {"LineNumbersProperties.LeftMargin", 0},
        {"LineNumbersProperties.Style", int(lnsNumber)},
        {"FoldingProperties.Visible", false},
        {"FoldingProperties.ActiveColor", clActiveCaption},
        {"FoldingProperties.InactiveColor", clInactiveCaption},
        {"FoldingProperties.RightMargin", 0},
        {"FoldingProperties.LeftMargin", 0},
        {"FindAndReplaceProperties.MatchCase", false},
        {"FindAndReplaceProperties.MatchWholeWord", false},
        {"FindAndReplaceProperties.SearchUp", false},
        {"FindAndReplaceProperties.LookInSelectionOnly", false},
        {"FindAndReplaceProperties.MoveToStart", false},
    };
    for (const auto &c : cases) {
        const QVariant value = GetPropValueByPath(&options, QString::fromLatin1(c.Path));
        // Booleans and strings are compared as variants. The rest are colours, enumerations and
        // numbers, whose variants may hold different types for the same number, so they are
        // compared as integers.
        if (c.Value.typeId() == QMetaType::Bool || c.Value.typeId() == QMetaType::QString)
            EXPECT_EQ(value, c.Value) << c.Path;
        else
            EXPECT_EQ(value.toInt(), c.Value.toInt()) << c.Path;
    }
    // The lanes and the search text have no row in the table and are read through their getters
    // instead.
    EXPECT_EQ(options.GutterProperties()->Lanes()->Count(), 0);
    EXPECT_TRUE(options.FindAndReplaceProperties()->SearchString().isEmpty());
    // The gutter properties point back to the options object that owns them.
    EXPECT_EQ(options.GutterProperties()->ParentOptions(), &options);
}

// The declared defaults (what stored forms leave out) agree with the values
// the constructors set, for every published property of the tree.
TEST(EditorOptions, DeclaredDefaultsMatchTheConstructedValues)
{
    TvxTextEditorProperties options;
    // The loop asks each object for its own class's properties and does not descend into
    // sub-objects. A new sub-object has to be added here for its defaults to be checked.
    const QList<QObject *> objects = {&options,
                                      options.Colors(),
                                      options.GutterProperties(),
                                      options.LineNumbersProperties(),
                                      options.FoldingProperties(),
                                      options.FindAndReplaceProperties()};
    int checked = 0;
    for (QObject *object : objects)
        for (const QMetaProperty &prop : GetPublishedProperties(object->metaObject())) {
            const std::optional<QVariant> def = GetPropDefault(object->metaObject(), QString::fromLatin1(prop.name()));
            // A property may have no declared default. There is then nothing to compare, and it is
            // not counted.
            if (!def)
                continue;
            ++checked;
            // Compares the live value of the freshly built object with the declared default. If
            // the two drifted apart, a stored form would leave out a value that the constructor
            // does not bring back on loading.
            EXPECT_TRUE(IsDefaultPropValue(object, QString::fromLatin1(prop.name())))
                << object->metaObject()->className() << "." << prop.name();
        }
    // Without this the test would also pass if the loops found no property with a default at all.
    EXPECT_GT(checked, 0);
}

TEST(EditorOptions, StoredFormsLeaveOutTheFindSettingsAndTheFoldingColour)
{
    TvxTextEditorProperties options;
    EXPECT_FALSE(IsStoredProp(&options, QStringLiteral("FindAndReplaceProperties")));
    EXPECT_FALSE(IsStoredProp(options.FoldingProperties(), QStringLiteral("Color")));
    // A stored form that carries the folding colour still loads.
    EXPECT_NO_THROW(SetPropValueByPath(&options, QStringLiteral("FoldingProperties.Color"), int(clRed)));
    // MatchCase is moved off its default on purpose. Its absence from the text below then comes
    // from the property not being stored, not from an unchanged value.
    options.FindAndReplaceProperties()->SetMatchCase(true);
    // 8 differs from the default of 4, so this one has to appear and shows that the text holds
    // changed values.
    options.SetTabSize(8);
    const QString text = ComponentToText(&options);
    EXPECT_TRUE(text.contains(QStringLiteral("TabSize = 8"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("MatchCase"))) << text.toStdString();
    // The space after the name ends it, so a longer property name that merely begins with Color
    // would not match.
    EXPECT_FALSE(text.contains(QStringLiteral("FoldingProperties.Color "))) << text.toStdString();
}

TEST(EditorOptions, OneNotificationPerChangeOrBatchAndNoneForTheSameValue)
{
    TvxTextEditorProperties options;
    TUpdateCounter counter(&options);
    // These three calls pass the values a new object already holds: tab size 4, Courier New in
    // size 10 and clWindow. The setters must compare before they notify, also in a sub-object.
    options.SetTabSize(4);
    options.SetFont(TFont(QStringLiteral("Courier New"), 10));
    options.Colors()->SetBackColor(clWindow);
    EXPECT_EQ(counter.Count, 0);

    options.SetTabSize(2);
    EXPECT_EQ(counter.Count, 1);
    options.GutterProperties()->SetMinimumWidth(20);  // a sub-object's change reaches the options
    EXPECT_EQ(counter.Count, 2);

    int fontChanges = 0;
    // The font has a callback of its own beside the general notification. One of the five changes
    // below sets the font, so it is expected to run once.
    options.OnFontChange = [&] { ++fontChanges; };
    // Changes between BeginUpdate and EndUpdate are gathered, including those made in sub-objects.
    // Five setters run here, yet the count goes from 2 to 3. Each BeginUpdate needs its EndUpdate
    // for the notification to come out.
    options.BeginUpdate();
    options.SetWordWrap(true);
    options.SetReadOnly(true);
    options.Colors()->SetTextColor(clRed);
    options.LineNumbersProperties()->SetStyle(lnsRulerNumber);
    options.SetFont(TFont(QStringLiteral("Mono"), 12));
    options.EndUpdate();
    EXPECT_EQ(counter.Count, 3);
    EXPECT_EQ(fontChanges, 1);
    EXPECT_EQ(options.Font().Name(), QStringLiteral("Mono"));

    // Lanes are part of the tree too.
    options.GutterProperties()->Lanes()->Add()->SetWidth(16);
    // Adding a lane and setting its width are two changes outside a batch, so the test asks for
    // more than 3 and does not fix the number of notifications.
    EXPECT_GT(counter.Count, 3);
}

TEST(EditorOptions, AssignCopiesAllButTheMarginsAndParentFontInOneNotification)
{
    TvxTextEditorProperties source;
    // The source gets values that differ from the defaults, so that a copied value can be told
    // from one the target had already: 8 against 4 for the tab size, 14 against 10 for the font.
    source.SetTabSize(8);
    source.SetWordWrap(true);
    source.SetHighlightMatchingParentheses(phHighlightWithOutline);
    source.SetLeftMargin(9);
    source.SetTopMargin(7);
    source.SetParentFont(true);
    source.SetFont(TFont(QStringLiteral("Mono"), 14));
    source.Colors()->SetFoundFragmentsBackColor(clLime);
    source.GutterProperties()->SetVisible(false);
    source.GutterProperties()->Lanes()->Add()->SetWidth(12);
    source.LineNumbersProperties()->SetLeftMargin(5);
    source.FoldingProperties()->SetVisible(true);
    source.FoldingProperties()->SetColor(clRed);
    source.FindAndReplaceProperties()->SetSearchString(QStringLiteral("from"));
    source.FindAndReplaceProperties()->SetMatchWholeWord(true);

    TvxTextEditorProperties target;
    // Attached before Assign and after the target is built, so the count covers the assignment
    // alone.
    TUpdateCounter counter(&target);
    target.Assign(&source);
    // Assign changes the options and their sub-objects, and still reports it all as one update.
    EXPECT_EQ(counter.Count, 1);
    EXPECT_EQ(target.TabSize(), 8);
    EXPECT_TRUE(target.WordWrap());
    EXPECT_EQ(target.HighlightMatchingParentheses(), phHighlightWithOutline);
    EXPECT_EQ(target.Font().Size(), 14);
    EXPECT_EQ(target.Colors()->FoundFragmentsBackColor(), clLime);
    EXPECT_FALSE(target.GutterProperties()->Visible());
    // The assertion stops the test when the lane is missing, before Items(0) is read on the next
    // line.
    ASSERT_EQ(target.GutterProperties()->Lanes()->Count(), 1);
    EXPECT_EQ(target.GutterProperties()->Lanes()->Items(0)->Width(), 12);
    EXPECT_EQ(target.LineNumbersProperties()->LeftMargin(), 5);
    EXPECT_TRUE(target.FoldingProperties()->Visible());
    // The folding colour is an exception: the source was given clRed, yet the target reads clNone
    // after the assignment.
    EXPECT_EQ(target.FoldingProperties()->Color(), clNone);
    EXPECT_EQ(target.FindAndReplaceProperties()->SearchString(), QStringLiteral("from"));
    EXPECT_TRUE(target.FindAndReplaceProperties()->MatchWholeWord());
    // Kept as they were.
    EXPECT_EQ(target.LeftMargin(), 1);
    // The source had margins of 9 and 7 and ParentFont on; the target still shows its defaults of
    // 1, 1 and off.
    EXPECT_EQ(target.TopMargin(), 1);
    EXPECT_FALSE(target.ParentFont());

    // Assigning the same values again changes nothing and says nothing.
    target.Assign(&source);
    // The total stays at 1 because the second Assign finds equal values throughout, the lanes
    // included. A lane list that was cleared and refilled with a notification would show up here.
    EXPECT_EQ(counter.Count, 1);
    // Another class is ignored.
    target.Assign(source.Colors());
    EXPECT_EQ(target.TabSize(), 8);
}

TEST(EditorOptions, SettingASubObjectCopiesItsValuesAndKeepsTheOwnedOne)
{
    TvxTextEditorProperties options;
    // Kept to prove identity: whoever holds this pointer must still see the current colours after
    // SetColors.
    TvxTextEditorColorProperties *own = options.Colors();
    TvxTextEditorColorProperties other;
    other.SetBackColor(clBlack);
    // The setter copies the values into the owned object and does not take over the one passed in.
    // The caller keeps "other", here a local variable.
    options.SetColors(&other);
    EXPECT_EQ(options.Colors(), own);
    EXPECT_EQ(own->BackColor(), clBlack);
    // Null leaves the owned object in place, so Colors() can still be used afterwards.
    options.SetColors(nullptr);
    EXPECT_EQ(options.Colors(), own);

    // A lane list built with null for both arguments stands on its own and can serve as a source
    // to copy from.
    TvxTextEditorLanes lanes(nullptr, nullptr);
    lanes.Add()->SetWidth(3);
    lanes.Add()->SetWidth(4);
    // The same rule as for the colours: the two lanes are copied into the gutter's own list, which
    // stays a different object from the local one.
    options.GutterProperties()->SetLanes(&lanes);
    ASSERT_EQ(options.GutterProperties()->Lanes()->Count(), 2);
    EXPECT_NE(options.GutterProperties()->Lanes(), &lanes);
    // Items counts from 0, so index 1 is the second lane, and its width of 4 shows that the order
    // is kept.
    EXPECT_EQ(options.GutterProperties()->Lanes()->Items(1)->Width(), 4);
}

TEST(EditorOptions, ColoursReadAndWriteByName)
{
    EXPECT_EQ(ColorToString(clWindow), QStringLiteral("clWindow"));
    EXPECT_EQ(ColorToString(clSkyBlue), QStringLiteral("clSkyBlue"));
    // A colour without a name is written as a dollar sign and eight hexadecimal digits, padded
    // with zeros.
    EXPECT_EQ(ColorToString(0x123456), QStringLiteral("$00123456"));
    // Names are read without regard to case, though they are written in mixed case.
    EXPECT_EQ(StringToColor(QStringLiteral("clmoneygreen")), clMoneyGreen);
    EXPECT_EQ(StringToColor(QStringLiteral("$00F0CAA6")), clSkyBlue);
    // Plain decimal numbers are read too, negative ones included. As a 32-bit pattern -16777211 is
    // FF000005, the value of clWindow.
    EXPECT_EQ(StringToColor(QStringLiteral("-16777211")), clWindow);
    // Unknown text gives an empty optional, so a caller can tell a failed reading from a real
    // colour.
    EXPECT_EQ(StringToColor(QStringLiteral("nocolour")), std::nullopt);
    EXPECT_TRUE(vxIsSystemColor(clBtnShadow));
    EXPECT_FALSE(vxIsSystemColor(clNone));
}

} // namespace
