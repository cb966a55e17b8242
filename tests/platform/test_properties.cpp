/*
 * Checks access to Qt properties by name: reading, writing, dotted paths, defaults, copying
 * between objects, creation by class and the text form of a component. The fixture classes supply
 * one property of each kind that matters, such as enumeration, flags, owned object, reference,
 * gadget, unstored and read-only. Tests set state through the ordinary setters and read it through
 * the property functions, or the other way round, so both sides must agree.
 */
#include "platform/Properties.h"
#include "test_properties_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vxplatform;

namespace {

// Keeps the order of the list, because the tests also check in which order properties are
// reported.
QStringList names(const QList<QMetaProperty> &AProps)
{
    QStringList result;
    for (const QMetaProperty &p : AProps)
        result << QString::fromLatin1(p.name());
    return result;
}

}  // namespace

TEST(Properties, ReadsEnumerationsAsOrdinalsAndBooleansAsBool)
{
    TTestBuilder b;
    EXPECT_EQ(GetPropValue(&b, "KeywordFormat"), QVariant(1));
    // The third argument asks for the name of the enumeration value instead of its ordinal.
    EXPECT_EQ(GetPropValue(&b, "KeywordFormat", true), QVariant(QStringLiteral("akfUpperCase")));
    // Compares the type as well, since a boolean must arrive as bool and not as the ordinal 0 or
    // 1.
    EXPECT_EQ(GetPropValue(&b, "QuoteIdentifiers").typeId(), QMetaType::Bool);
    EXPECT_EQ(GetEnumPropName(&b, "QuoteIdentifiers"), "False");
    b.SetOptions(TTestBuilder::TTestOptions(TTestBuilder::toFirst) | TTestBuilder::toThird);
    // Flags are read as their combined bits: toFirst is 1 and toThird is 4, which makes 5.
    EXPECT_EQ(GetPropValue(&b, "Options"), QVariant(5));
    // Names are found without regard to case, as published names are.
    EXPECT_EQ(GetPropValue(&b, "rightmargin"), QVariant(80));
}

TEST(Properties, WritesFromOrdinalsNamesAndTexts)
{
    // One write and the value that must be read back after it; value and expected often differ in
    // type, since the write converts to the type of the property.
    struct Case
    {
        const char *prop;
        QVariant value;
        QVariant expected;
    };
    // An enumeration takes an ordinal, an ordinal as text, or a name in any case. Flags take a bit
    // sum or a list of names, with or without brackets and separated by comma or bar:
    // [toFirst,toSecond] is 1 + 2 = 3, and toThird|toFirst is 4 + 1 = 5.
    const Case cases[] = {
        {"KeywordFormat", 2, int(TTestBuilder::akfLowerCase)},
        {"KeywordFormat", QStringLiteral("3"), int(TTestBuilder::akfFirstUpper)},
        {"KeywordFormat", QStringLiteral("akfAsIs"), int(TTestBuilder::akfAsIs)},
        {"KeywordFormat", QStringLiteral("AKFLOWERCASE"), int(TTestBuilder::akfLowerCase)},
        {"QuoteIdentifiers", QStringLiteral("1"), true},
        {"QuoteIdentifiers", 0, false},
        {"QuoteIdentifiers", QStringLiteral("true"), true},
        {"QuoteIdentifiers", QStringLiteral("False"), false},
        {"RightMargin", QStringLiteral("120"), 120},
        {"Ratio", QStringLiteral("0.25"), 0.25},
        {"Caption", 42, QStringLiteral("42")},
        {"Options", 6, 6},
        {"Options", QStringLiteral("[toFirst,toSecond]"), 3},
        {"Options", QStringLiteral("toThird|toFirst"), 5},
    };
    for (const Case &c : cases) {
        // A new builder for each row keeps the value of one row from passing as the result of the
        // next.
        TTestBuilder b;
        SetPropValue(&b, QString::fromLatin1(c.prop), c.value);
        EXPECT_EQ(GetPropValue(&b, QString::fromLatin1(c.prop)), c.expected) << c.prop << " <- " << c.value.toString().toStdString();
    }
}

TEST(Properties, RejectsUnknownReadOnlyAndInvalidValues)
{
    TTestBuilder b;
    EXPECT_THROW(GetPropValue(&b, "NoSuchProperty"), EPropertyError);
    EXPECT_THROW(SetPropValue(&b, "NoSuchProperty", 1), EPropertyError);
    // Counter has a READ function but no WRITE function, so it can be read but not set.
    EXPECT_THROW(SetPropValue(&b, "Counter", 1), EPropertyError);
    EXPECT_THROW(SetPropValue(&b, "objectName", QStringLiteral("x")), EPropertyError);  // not published

    // The numbers lie just outside what each type knows: the enumeration ends at 3, a boolean has
    // 0 and 1, and the flags use bits 1, 2 and 4, so 8 matches none. In a list of flags one
    // unknown name is enough to refuse the whole text, even if the others are valid.
    const std::pair<const char *, QVariant> invalid[] = {
        {"KeywordFormat", QStringLiteral("akfShouting")},
        {"KeywordFormat", 9},
        {"KeywordFormat", QStringLiteral("-1")},
        {"QuoteIdentifiers", 2},
        {"QuoteIdentifiers", QStringLiteral("yes please")},
        {"RightMargin", QStringLiteral("wide")},
        {"Options", 8},
        {"Options", QStringLiteral("toFirst,toFourth")},
    };
    for (const auto &[prop, value] : invalid)
        EXPECT_THROW(SetPropValue(&b, QString::fromLatin1(prop), value), EPropertyError) << prop;
    // Nothing was changed by the failed writes.
    EXPECT_EQ(b.KeywordFormat(), TTestBuilder::akfUpperCase);
    // Still false, although 2 and a text were written to it; neither is taken as true.
    EXPECT_FALSE(b.QuoteIdentifiers());
    EXPECT_EQ(b.RightMargin(), 80);
}

TEST(Properties, PathsWalkOwnedObjectsAndGadgetValues)
{
    TTestBuilder b;
    // Two steps through owned objects, then the boolean itself. The path functions resolve each
    // part on the object that the part before it returned.
    const QString path = QStringLiteral("MainQueryFormat.FromClauseFormat.NewLineAfterJoin");
    EXPECT_TRUE(IsPublishedPropPath(&b, path));
    EXPECT_EQ(GetPropValueByPath(&b, path), QVariant(true));
    // Checked through the object's own getter, which proves that the write reached the nested
    // object itself.
    SetPropValueByPath(&b, path, QStringLiteral("0"));
    EXPECT_FALSE(b.MainQueryFormat()->FromClauseFormat()->NewLineAfterJoin());
    // Path parts are matched without regard to case, just like single names.
    SetPropValueByPath(&b, QStringLiteral("mainqueryformat.SelectListIndent"), 8);
    EXPECT_EQ(b.MainQueryFormat()->SelectListIndent(), 8);

    // A gadget value is read, changed and written back.
    SetPropValueByPath(&b, QStringLiteral("Margins.Width"), QStringLiteral("33"));
    // The Margins getter returns a copy, so changing only that copy would leave this at 10.
    EXPECT_EQ(b.Margins().Width, 33);
    EXPECT_EQ(GetPropValueByPath(&b, QStringLiteral("Margins.Width")), QVariant(33));

    EXPECT_TRUE(IsPublishedPropPath(&b, QStringLiteral("Margins.Visible")));
    EXPECT_FALSE(IsPublishedPropPath(&b, QStringLiteral("MainQueryFormat.Nothing")));
    EXPECT_FALSE(IsPublishedPropPath(&b, QStringLiteral("Connection.objectName")));  // nil sub-object
    // RightMargin is an int, so nothing can follow it in a path.
    EXPECT_FALSE(IsPublishedPropPath(&b, QStringLiteral("RightMargin.X")));
    EXPECT_THROW(GetPropValueByPath(&b, QStringLiteral("MainQueryFormat.Nothing")), EPropertyError);
    EXPECT_THROW(GetPropValueByPath(&b, QStringLiteral("Connection.Anything")), EPropertyError);
    // Two dots in a row leave an empty part, which names no property.
    EXPECT_THROW(SetPropValueByPath(&b, QStringLiteral("MainQueryFormat..X"), 1), EPropertyError);
}

TEST(Properties, GadgetsAreReadAndWrittenDirectly)
{
    TTestMargins m;
    // Refers to m itself and does not copy it, as the direct check of m.Visible shows, so m must
    // outlive g.
    const TPublishedObject g = TPublishedObject::Gadget(m);
    SetPropValue(g, "Visible", QStringLiteral("1"));
    SetPropValue(g, "Width", 5);
    EXPECT_TRUE(m.Visible);
    EXPECT_EQ(GetPropValue(g, "Width"), QVariant(5));
    EXPECT_EQ(names(GetPublishedProperties(&TTestMargins::staticMetaObject)), QStringList({"Width", "Visible"}));
}

TEST(Properties, ListsAncestorsFirstWithStoredFlagsAndDefaults)
{
    // Listing starts with the properties of the base class and goes on to those of the derived
    // one, each in order of declaration. That is why KeywordFormat comes first and Extra last.
    const QStringList list = names(GetPublishedProperties(&TTestDerivedBuilder::staticMetaObject));
    ASSERT_FALSE(list.contains("objectName"));
    EXPECT_EQ(list.first(), "KeywordFormat");
    EXPECT_EQ(list.last(), "Extra");

    TTestDerivedBuilder d;
    EXPECT_TRUE(IsStoredProp(&d, "RightMargin"));
    // Transient is declared with STORED false in the base class, and the derived object still
    // honours it.
    EXPECT_FALSE(IsStoredProp(&d, "Transient"));

    EXPECT_EQ(GetPropDefault(&TTestBuilder::staticMetaObject, "KeywordFormat"), QVariant(1));
    EXPECT_EQ(GetPropDefault(&TTestBuilder::staticMetaObject, "RightMargin"), QVariant(80));
    // Both classes declare a default for RightMargin, and the one nearest to the class asked for
    // wins: 100 here, 80 for the base.
    EXPECT_EQ(GetPropDefault(&TTestDerivedBuilder::staticMetaObject, "RightMargin"), QVariant(100));
    EXPECT_EQ(GetPropDefault(&TTestFromFormat::staticMetaObject, "NewLineAfterJoin"), QVariant(true));
    // Without a declared default there is no value at all, which differs from an empty text as
    // default.
    EXPECT_FALSE(GetPropDefault(&TTestBuilder::staticMetaObject, "Caption").has_value());

    TTestBuilder b;
    EXPECT_TRUE(IsDefaultPropValue(&b, "RightMargin"));
    EXPECT_TRUE(IsDefaultPropValue(&b, "KeywordFormat"));
    b.SetKeywordFormat(TTestBuilder::akfAsIs);
    // Being default means equal to the declared value, so the first enumeration value is not a
    // default just because it is 0.
    EXPECT_FALSE(IsDefaultPropValue(&b, "KeywordFormat"));
    EXPECT_FALSE(IsDefaultPropValue(&d, "RightMargin"));  // 80, while the derived default is 100
}

TEST(Properties, AssignCopiesValuesOwnedObjectsAndReferences)
{
    QObject connection;
    TTestBuilder source;
    source.SetKeywordFormat(TTestBuilder::akfFirstUpper);
    source.SetCaption(QStringLiteral("Zentiq €"));
    source.SetRatio(0.75);
    source.SetOptions(TTestBuilder::toSecond);
    source.SetConnection(&connection);
    source.SetTransient(9);
    source.MainQueryFormat()->SetSelectListIndent(6);
    source.MainQueryFormat()->FromClauseFormat()->SetNewLineAfterJoin(false);
    source.SetMargins(TTestMargins{3, true});

    TTestBuilder dest;
    // Remembered before the copy, to tell afterwards whether the nested object was filled in place
    // or replaced.
    TTestFromFormat *ownFrom = dest.MainQueryFormat()->FromClauseFormat();
    QStringList seen;
    // The callback gets the full dotted path of a property, the property and a changeable value.
    // Only the paths are recorded here.
    AssignPublishedProperties(&source, &dest, [&](const QString &APath, const QMetaProperty &, QVariant &) { seen << APath; });

    EXPECT_EQ(dest.KeywordFormat(), TTestBuilder::akfFirstUpper);
    EXPECT_EQ(dest.Caption(), QStringLiteral("Zentiq €"));
    EXPECT_EQ(dest.Ratio(), 0.75);
    EXPECT_EQ(dest.Options(), TTestBuilder::TTestOptions(TTestBuilder::toSecond));
    EXPECT_EQ(dest.Connection(), &connection);            // a reference stays a reference
    EXPECT_EQ(dest.Transient(), 0);                       // not stored, not copied
    EXPECT_EQ(dest.MainQueryFormat()->FromClauseFormat(), ownFrom);  // owned objects keep their identity
    EXPECT_FALSE(ownFrom->NewLineAfterJoin());
    EXPECT_EQ(dest.MainQueryFormat()->SelectListIndent(), 6);
    EXPECT_EQ(dest.Margins(), (TTestMargins{3, true}));
    EXPECT_TRUE(seen.contains("MainQueryFormat.FromClauseFormat.NewLineAfterJoin"));

    // A plain QObject has none of the source's published properties, so copying to it has to throw
    // instead of skipping them silently.
    QObject plain;
    EXPECT_THROW(AssignPublishedProperties(&source, &plain), EPropertyError);
}

TEST(Properties, CreatesComponentsByClass)
{
    QObject owner;
    // The class has an invokable constructor that takes an owner, so it can be created without
    // being registered. The owner deletes the object.
    QObject *made = CreateComponent(&TTestDerivedBuilder::staticMetaObject, &owner);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->metaObject(), &TTestDerivedBuilder::staticMetaObject);
    EXPECT_EQ(made->parent(), &owner);

    // Has to run before the registration below, since it needs the class to have no factory yet.
    EXPECT_THROW(CreateComponent(&TTestFactoryOnly::staticMetaObject, nullptr), EComponentError);
    RegisterComponentClass(&TTestFactoryOnly::staticMetaObject,
                           [](QObject *AOwner) -> QObject * { return new TTestFactoryOnly(11, AOwner); });
    // Created without an owner, so the test has to delete it.
    std::unique_ptr<QObject> byFactory(CreateComponent(&TTestFactoryOnly::staticMetaObject, nullptr));
    // The value 11 is passed only in the lambda, so it proves that the factory was used.
    EXPECT_EQ(static_cast<TTestFactoryOnly *>(byFactory.get())->Value(), 11);
}

TEST(Properties, WritesTheTextFormOfAComponent)
{
    QObject connection;
    // The text refers to a connected object by its name, so the name must be set for the
    // Connection line to appear as expected.
    connection.setObjectName("SalesConnection");
    TTestBuilder b;
    b.setObjectName("Builder1");
    b.SetRightMargin(80);  // the default: left out
    b.SetKeywordFormat(TTestBuilder::akfLowerCase);
    b.SetCaption(QStringLiteral("it's\r\ntwo"));
    b.SetOptions(TTestBuilder::TTestOptions(TTestBuilder::toFirst) | TTestBuilder::toThird);
    b.SetConnection(&connection);
    b.SetTransient(5);  // not stored: left out, as is the read-only Counter
    b.MainQueryFormat()->FromClauseFormat()->SetNewLineAfterJoin(false);
    // Only properties equal to a declared default are left out. Ratio, JoinIndent and the margins
    // still have their initial values but declare no default, so they are written. In texts a
    // quote is doubled and control characters stand outside the quotes as # and their number.
    // Owned objects and gadgets are written as dotted paths at the place where their property was
    // declared.
    EXPECT_EQ(ComponentToText(&b).toStdString(),
              "object Builder1: TTestBuilder\n"
              "  KeywordFormat = akfLowerCase\n"
              "  QuoteIdentifiers = False\n"
              "  Caption = 'it''s'#13#10'two'\n"
              "  Ratio = 1.5\n"
              "  Options = [toFirst, toThird]\n"
              "  MainQueryFormat.FromClauseFormat.NewLineAfterJoin = False\n"
              "  MainQueryFormat.FromClauseFormat.JoinIndent = 2\n"
              "  MainQueryFormat.SelectListIndent = 4\n"
              "  Connection = SalesConnection\n"
              "  Margins.Width = 10\n"
              "  Margins.Visible = False\n"
              "end");
}
