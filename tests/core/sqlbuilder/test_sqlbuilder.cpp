// The SQL text builders and their format options.
#include "core/vxSQLBuilder.h"

#include "platform/Exception.h"

#include "common/printers.h"

#include <gtest/gtest.h>

#include <QMetaProperty>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace vxplatform;

namespace {

using TWriter = std::function<void(TSQLBuilder &)>;

// Runs AWrite inside one build. The scope closes the build on return, after the return value has
// been made, so callers take the text from the builder and ignore what comes back from here.
QString Build(TSQLBuilder &ABuilder, const TWriter &AWrite)
{
    TSQLBuildScope build(&ABuilder);
    AWrite(ABuilder);
    return QString(); // the text is complete only after EndBuild
}

// By the time Result is read the scope inside Build is gone, so the text is finished and flushed.
QString BuildText(TSQLBuilder &ABuilder, const TWriter &AWrite)
{
    Build(ABuilder, AWrite);
    return ABuilder.Result();
}

// Remembers the new-line index of every space it writes.
class TSpaceRecordingBuilder : public TSQLBuilder
{
public:
    QList<int> Spaces;

protected:
    void WriteSpace(int ANewLineIndex) override
    {
        // The index is noted before the inherited method writes the space, so the text comes out
        // as with the plain builder and can be checked as well.
        Spaces.append(ANewLineIndex);
        TSQLBuilder::WriteSpace(ANewLineIndex);
    }
};

// Counts OnUpdated of an updatable object.
struct TUpdateCounter
{
    int Count = 0;
    void Updated(QObject *) { ++Count; }
    // The handler is bound to this very counter, so a copy of the counter would not see the
    // notices.
    void Watch(TvxUpdatablePersistent *AObject) { AObject->OnUpdated()->AddHandler(vxMethod<&TUpdateCounter::Updated>(this)); }
};

// Follows a dotted path of property names. Every part but the last must name a property that holds
// a QObject pointer; the last one is read as a plain value, so "MainQueryFormat.IndentInPart"
// reads IndentInPart from the object found under MainQueryFormat.
QVariant ReadPath(QObject *AObject, const QString &APath)
{
    const QStringList parts = APath.split(QLatin1Char('.'));
    QObject *object = AObject;
    for (int i = 0; i < parts.size() - 1; ++i)
        object = qvariant_cast<QObject *>(object->property(parts[i].toLatin1().constData()));
    return object->property(parts.last().toLatin1().constData());
}

void WritePath(QObject *AObject, const QString &APath, const QVariant &AValue)
{
    const QStringList parts = APath.split(QLatin1Char('.'));
    QObject *object = AObject;
    for (int i = 0; i < parts.size() - 1; ++i)
        object = qvariant_cast<QObject *>(object->property(parts[i].toLatin1().constData()));
    // setProperty returns false for a name the class does not declare, so a misspelt path is
    // reported here. The assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(object->setProperty(parts.last().toLatin1().constData(), AValue)) << APath.toStdString();
}

// The worked example: Select a, <ten letters> From t.
void WriteExample(TSQLBuilder &B)
{
    // The three spaces come at columns 6, 9 and 20, after "Select", "a," and the ten letters, with
    // the indexes 3, 2 and 0. The whole text is 27 characters long.
    B.WriteKeyword(QStringLiteral("Select"));
    B.Space(3);
    B.WriteIdentifier(QStringLiteral("a"));
    B.WriteSymbol(QStringLiteral(","));
    B.Space(2);
    B.WriteIdentifier(QStringLiteral("abcdefghij"));
    B.Space(0);
    B.WriteKeyword(QStringLiteral("From"));
    B.Space(3);
    B.WriteIdentifier(QStringLiteral("t"));
}

} // namespace

// --- spaces, line starts and letter case

TEST(SQLBuilder, SpacesAndLineBreaks)
{
    // One sequence of writes with the text expected from each of the three builders.
    struct TCase
    {
        const char *Name;
        TWriter Write;
        QString Plain;
        QString Piped;
        QString Fast;
    };
    const auto a = [](TSQLBuilder &B) { B.WriteIdentifier(QStringLiteral("a")); };
    const auto b = [](TSQLBuilder &B) { B.WriteIdentifier(QStringLiteral("b")); };
    const std::vector<TCase> cases = {
        {"two new lines give one break", [&](TSQLBuilder &B) { a(B); B.NewLine(); B.NewLine(); b(B); },
         "a\r\nb", "a\r\nb", "a b"},
        {"space after a new line is dropped", [&](TSQLBuilder &B) { a(B); B.NewLine(); B.Space(3); b(B); },
         "a\r\nb", "a\r\nb", "a b"},
        {"space at the very start is dropped", [&](TSQLBuilder &B) { B.Space(1); a(B); }, "a", "a", "a"},
        {"space before a new line", [&](TSQLBuilder &B) { a(B); B.Space(3); B.NewLine(); b(B); },
         "a \r\nb", "a\r\nb", "a b"},
        {"many space requests give one space", [&](TSQLBuilder &B) { a(B); B.Space(3); B.Space(1); B.Space(2); b(B); },
         "a b", "a b", "a b"},
        {"no space without a request", [&](TSQLBuilder &B) { a(B); B.WriteSymbol(QStringLiteral("(")); b(B); },
         "a(b", "a(b", "a(b"},
        {"indent at a line start",
         [&](TSQLBuilder &B) {
             // Indents add up: 2, then 2 + 3 = 5, then back to 2 and to 0 as they are ended. An
             // indent shows only at the next line start, so changing it never moves text that is
             // already on the line.
             a(B); B.AddIndent(2, -1); B.NewLine(); b(B); B.AddIndent(3, -1); B.NewLine(); a(B);
             B.EndIndent(); B.NewLine(); b(B); B.EndIndent(); B.NewLine(); a(B);
         },
         "a\r\n  b\r\n     a\r\n  b\r\na", "a\r\n  b\r\n     a\r\n  b\r\na", "a b a b a"},
        {"new line or space",
         [&](TSQLBuilder &B) { a(B); B.NewLineOrSpace(false, 1); b(B); B.NewLineOrSpace(true, 1); a(B); },
         "a b\r\na", "a b\r\na", "a b a"},
        {"keyword and space", [&](TSQLBuilder &B) { B.WriteKeywordAndSpace(QStringLiteral("Where"), 1); a(B); },
         "Where a", "Where a", "Where a"},
    };
    for (const TCase &c : cases) {
        TSQLBuilder plain;
        TSQLBuilderPiped piped;
        TSQLBuilderFast fast;
        // Plain and piped text differ in a single case: a space requested before a new line stays
        // at the line end in the plain builder, "a \r\nb", and disappears in the piped one. The
        // fast builder turns each break into one space.
        EXPECT_EQ(BuildText(plain, c.Write), c.Plain) << c.Name;
        EXPECT_EQ(BuildText(piped, c.Write), c.Piped) << c.Name;
        EXPECT_EQ(BuildText(fast, c.Write), c.Fast) << c.Name;
    }
}

TEST(SQLBuilder, SpaceRequestsKeepTheLowestIndex)
{
    TSpaceRecordingBuilder builder;
    // Several requests between two tokens end in one WriteSpace call with the smallest index: 3
    // and 1 give 1, 0 and 2 give 0, -1 and 3 give -1. The order of the requests does not matter,
    // as the first gap falls and the other two rise.
    Build(builder, [](TSQLBuilder &B) {
        B.WriteIdentifier(QStringLiteral("a"));
        B.Space(3);
        B.Space(1);
        B.WriteIdentifier(QStringLiteral("b"));
        B.Space(0);
        B.Space(2);
        B.WriteIdentifier(QStringLiteral("c"));
        B.Space(-1);
        B.Space(3);
        B.WriteIdentifier(QStringLiteral("d"));
    });
    EXPECT_EQ(builder.Spaces, (QList<int>{1, 0, -1}));
    EXPECT_EQ(builder.Result(), QStringLiteral("a b c d"));
}

TEST(SQLBuilder, LetterCaseOfKeywordsAndBuiltins)
{
    struct TCase
    {
        TvxKeywordFormat Keyword;
        TvxBuiltinFormat Builtin;
        QString Expected;
    };
    // akfFirstUpper leaves a keyword as it was passed, so "Select" and "select" both keep their
    // spelling; the other two formats change both. The last row mixes the formats to show that
    // keywords and builtins are cased independently.
    const std::vector<TCase> cases = {
        {akfFirstUpper, abfPascalCase, "Select select Count"},
        {akfUpperCase, abfUpperCase, "SELECT SELECT COUNT"},
        {akfLowerCase, abfLowerCase, "select select count"},
        {akfUpperCase, abfPascalCase, "SELECT SELECT Count"},
    };
    for (const TCase &c : cases) {
        TSQLBuilderFast builder;
        builder.SetKeywordFormat(c.Keyword);
        builder.SetBuiltinFormat(c.Builtin);
        const QString text = BuildText(builder, [](TSQLBuilder &B) {
            B.WriteKeyword(QStringLiteral("Select")); // as a node creates it
            B.Space(3);
            B.WriteKeyword(QStringLiteral("select")); // as parsed from source text
            B.Space(3);
            B.WriteBuiltin(QStringLiteral("Count"));
        });
        EXPECT_EQ(text, c.Expected) << int(c.Keyword) << int(c.Builtin);
    }
    // Identifiers, symbols, numbers and strings are never cased.
    TSQLBuilder builder;
    // Upper case is the telling choice here: a format applied to the wrong kind of token would
    // show up as "NAME", "'X'" or "1E5".
    builder.SetKeywordFormat(akfUpperCase);
    EXPECT_EQ(BuildText(builder,
                        [](TSQLBuilder &B) {
                            B.WriteIdentifier(QStringLiteral("Name"));
                            B.WriteSymbol(QStringLiteral("="));
                            B.WriteString(QStringLiteral("'x'"));
                            B.WriteNumber(QStringLiteral("1e5"));
                        }),
              QStringLiteral("Name='x'1e5"));
}

TEST(SQLBuilder, WritingOutsideABuildFailsAnAssertion)
{
    TSQLBuilder builder;
    EXPECT_THROW(builder.WriteKeyword(QStringLiteral("Select")), EAssertionFailed);
    // A build that has ended must refuse writes just like a builder that never started one, and
    // the refused symbol must not reach the stored text.
    BuildText(builder, [](TSQLBuilder &B) { B.WriteKeyword(QStringLiteral("Select")); });
    EXPECT_THROW(builder.WriteSymbol(QStringLiteral("*")), EAssertionFailed);
    // The last build's text stays until the next build starts.
    EXPECT_EQ(builder.Result(), QStringLiteral("Select"));
    EXPECT_FALSE(builder.BuildingInProgress());
}

TEST(SQLBuilder, FastBuilderWritesOneLineWithoutIndents)
{
    TSQLBuilderFast builder;
    // The margin is far below the 15 characters of the result, so any line breaking would show.
    builder.SetRightMargin(5);
    const QString text = BuildText(builder, [](TSQLBuilder &B) {
        B.AddIndent(4, -1);
        B.WriteKeyword(QStringLiteral("Select"));
        B.NewLine();
        B.WriteIdentifier(QStringLiteral("a"));
        B.AddIndent(2, -1);
        // Two new lines in a row still leave a single space before "From".
        B.NewLine();
        B.NewLine();
        B.WriteKeyword(QStringLiteral("From"));
        // A good place for a break is only an offer. The fast builder takes none, so the space
        // after "From" comes from the NewLine that follows.
        B.GoodNewLinePos(0);
        B.NewLine();
        B.WriteIdentifier(QStringLiteral("t"));
        B.EndIndent();
        B.EndIndent();
    });
    EXPECT_EQ(text, QStringLiteral("Select a From t"));
    EXPECT_EQ(builder.GetLength(), text.size());
    // The fast builder keeps no positions and answers -1, the same value that callers pass to
    // AddIndent when they have no saved position.
    EXPECT_EQ(builder.SavePosition(), -1);
}

// Tokens written one after the other get a space where some scanner would
// read them as one token: U+0000 and U+007F continue names, and "~" starts a
// name that "@" continues ("~ @a" printed as "~@a" read back as one name).
TEST(SQLBuilder, ASpaceSeparatesTokensThatWouldReadAsOne)
{
    // Not every pair of operator characters is split: "-" and "~a" stay together and "@" and
    // "@version" give "@@version", while "@" and "-1" become "@ -1". A change of the rule has to
    // keep both sides of this table.
    const struct
    {
        QString First, Second;
        QString Text;
    } cases[] = {
        {"~", "@a", "~ @a"},
        {"~", QString(QChar(0)) + "a", QString("~ ") + QChar(0) + "a"},
        {"~", QString(QChar(0x7F)), QString("~ ") + QChar(0x7F)},
        {"a", QString(QChar(0x7F)) + "b", QString("a ") + QChar(0x7F) + "b"},
        {QString(QChar(0)), "b", QString(QChar(0)) + " b"},
        {"~", "a", "~ a"},
        // a database link and a parameter prefix are written apart on purpose
        {"t", "@l", "t@l"},
        {":", "p", ":p"},
        // PostgreSQL reads any run of operator characters as one operator
        {"-", "@a", "- @a"},
        {"*", "@p", "* @p"},
        {"@", "-1", "@ -1"},
        {"+", "?", "+ ?"},
        {"|", "/", "| /"},
        {"-", "1", "-1"},
        {"(", "-", "(-"},
        {"@", "@version", "@@version"},
        {"@", "#t", "@#t"},
        {"-", "~a", "-~a"},
    };
    for (const auto &c : cases) {
        TSQLBuilderFast builder;
        const QString text = BuildText(builder, [&c](TSQLBuilder &B) {
            // Both parts go in as symbols and without a Space call, so a blank in the result can
            // come only from the builder's own look at the neighbouring characters.
            B.WriteSymbol(c.First);
            B.WriteSymbol(c.Second);
        });
        EXPECT_EQ(text, c.Text) << c.First.toStdString() << " " << c.Second.toStdString();
    }
}

// A number literal next to a dot or a name: only the kind of the token
// written tells "4" "." (the number "4.") from "t1" "." (a qualified name).
TEST(SQLBuilder, ASpaceKeepsANumberLiteralApartFromADotOrAName)
{
    // The kind decides which Write method is called. Joined, "1." and "e5" would read as one
    // number, "1" and ".5" as 1.5, and "-" and "-2" would start a comment; "4" and "::" or ")"
    // need no blank.
    enum TKind { kSymbol, kIdentifier, kNumber, kKeyword };
    const struct
    {
        TKind FirstKind;
        QString First;
        TKind SecondKind;
        QString Second;
        QString Text;
    } cases[] = {
        {kNumber, "4", kSymbol, ".", "4 ."},
        {kIdentifier, "t1", kSymbol, ".", "t1."},
        {kNumber, "0x1F", kSymbol, ".", "0x1F ."},
        {kNumber, "1.", kIdentifier, "e5", "1. e5"},
        {kNumber, "1.", kIdentifier, "f", "1. f"},
        {kNumber, "1.", kKeyword, "and", "1. and"},
        {kNumber, "1.", kNumber, ".2", "1. .2"},
        {kNumber, "1", kNumber, ".5", "1 .5"},
        {kIdentifier, "a", kNumber, ".5", "a .5"},
        {kKeyword, "and", kNumber, ".5", "and .5"},
        {kSymbol, ".", kNumber, ".5", ". .5"},
        {kSymbol, "(", kNumber, ".5", "(.5"},
        {kSymbol, "-", kNumber, "-2", "- -2"},
        {kSymbol, "-", kNumber, ".5", "-.5"},
        {kNumber, "4", kSymbol, ",", "4,"},
        {kNumber, "4", kSymbol, ")", "4)"},
        {kNumber, "1.", kSymbol, ")", "1.)"},
        {kNumber, "4", kSymbol, "::", "4::"},
    };
    const auto write = [](TSQLBuilder &B, TKind AKind, const QString &AText) {
        switch (AKind) {
        case kSymbol: B.WriteSymbol(AText); break;
        case kIdentifier: B.WriteIdentifier(AText); break;
        case kNumber: B.WriteNumber(AText); break;
        case kKeyword: B.WriteKeyword(AText); break;
        }
    };
    for (const auto &c : cases) {
        TSQLBuilderFast builder;
        const QString text = BuildText(builder, [&](TSQLBuilder &B) {
            write(B, c.FirstKind, c.First);
            write(B, c.SecondKind, c.Second);
        });
        EXPECT_EQ(text, c.Text) << c.First.toStdString() << " " << c.Second.toStdString();
    }
    // A space written already is the only one.
    TSQLBuilderFast builder;
    EXPECT_EQ(BuildText(builder,
                        [](TSQLBuilder &B) {
                            B.WriteNumber(QStringLiteral("4"));
                            // The requested space already separates the number from the dot, so
                            // the builder must not add its own on top of it.
                            B.Space(2);
                            B.WriteSymbol(QStringLiteral("."));
                        }),
              QStringLiteral("4 ."));
}

// --- the piped layout

TEST(SQLBuilderPiped, WorkedExampleBreaksAtTheBestScoredSpace)
{
    TSQLBuilderPiped builder;
    // The 27 characters do not fit into 20, so one of the three spaces has to become a break. The
    // last one has index 0 and the highest score, although it lies right at the margin.
    builder.SetRightMargin(20);
    EXPECT_EQ(BuildText(builder, WriteExample), QStringLiteral("Select a, abcdefghij\r\nFrom t"));

    // The scores of the three candidates: 58, 78, and 100 (room 0 damped to 10).
    TSQLBuilderElement space;
    space.ElementType = vxetSpace;
    space.NewLineIndex = 3;
    EXPECT_DOUBLE_EQ(TSQLBuilderPiped::BreakScore(space, 20, 6), 58);
    space.NewLineIndex = 2;
    EXPECT_DOUBLE_EQ(TSQLBuilderPiped::BreakScore(space, 20, 9), 78);
    space.NewLineIndex = 0;
    EXPECT_DOUBLE_EQ(TSQLBuilderPiped::BreakScore(space, 20, 20), 100);
}

TEST(SQLBuilderPiped, BreakScoreDampsNearAndBeyondTheMargin)
{
    struct TCase
    {
        int Index;
        double Margin, Position, Score;
    };
    // Below a room of 10 the value used is 10 + room / 10, so 5 gives 10.5 and -10 gives 9. This
    // keeps a break close to the margin from scoring much better just because little room is left.
    // Index -1 goes above 100, but a high score alone does not make a space a place to break.
    const std::vector<TCase> cases = {
        {3, 80, 20, 100 - 3 * 60},          // plenty of room: not damped
        {1, 80, 70, 90},                    // room 10: not damped
        {1, 80, 75, 100 - (5.0 / 10 + 10)}, // room 5 -> 10.5
        {2, 80, 90, 100 - 2 * 9.0},         // beyond the margin: room -10 -> 9
        {0, 80, 200, 100},                  // index 0 always scores 100
        {-1, 80, 0, 180},
    };
    for (const TCase &c : cases) {
        TSQLBuilderElement element;
        element.ElementType = vxetSpace;
        element.NewLineIndex = c.Index;
        EXPECT_DOUBLE_EQ(TSQLBuilderPiped::BreakScore(element, c.Margin, c.Position), c.Score)
            << c.Index << " " << c.Position;
    }
}

TEST(SQLBuilderPiped, MarginsAndCandidates)
{
    // A line that fits is written unchanged.
    TSQLBuilderPiped fits;
    // The example needs 27 of the 80 columns, so even the space with index 0 stays a space.
    fits.SetRightMargin(80);
    EXPECT_EQ(BuildText(fits, WriteExample), QStringLiteral("Select a, abcdefghij From t"));

    // A margin of 0 or less never breaks.
    for (int margin : {0, -5}) {
        TSQLBuilderPiped builder;
        builder.SetRightMargin(margin);
        // A margin of 0 or less is turned into the largest int, a column that ordinary text does
        // not reach.
        EXPECT_EQ(builder.RightWeight(), 2147483647.0);
        const QString text = BuildText(builder, [](TSQLBuilder &B) {
            // Each space has index 0, the most willing kind to break, and the text grows past 4000
            // characters. It stays on one line only because of the margin.
            for (int i = 0; i < 500; ++i) {
                B.WriteIdentifier(QStringLiteral("column%1").arg(i));
                B.WriteSymbol(QStringLiteral(","));
                B.Space(0);
            }
        });
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << margin;
        EXPECT_GT(text.size(), 4000);
    }

    // Without any candidate an over-long line is written whole.
    TSQLBuilderPiped noCandidate;
    // The text needs 17 columns and the margin is 10, but its only space has index -1, which
    // forbids a break. Nothing is cut and no error is raised.
    noCandidate.SetRightMargin(10);
    EXPECT_EQ(BuildText(noCandidate,
                        [](TSQLBuilder &B) {
                            B.WriteIdentifier(QStringLiteral("aaaaaaaa"));
                            B.Space(-1);
                            B.WriteIdentifier(QStringLiteral("bbbbbbbb"));
                        }),
              QStringLiteral("aaaaaaaa bbbbbbbb"));

    // A new-line point is a candidate of width 0.
    TSQLBuilderPiped point;
    // Unbroken, the two parts would take 13 columns. The point itself prints nothing, so no blank
    // is left at the end of the first line.
    point.SetRightMargin(10);
    EXPECT_EQ(BuildText(point,
                        [](TSQLBuilder &B) {
                            B.WriteIdentifier(QStringLiteral("aaaaaa"));
                            B.GoodNewLinePos(1);
                            B.WriteSymbol(QStringLiteral("+bbbbbb"));
                        }),
              QStringLiteral("aaaaaa\r\n+bbbbbb"));
}

TEST(SQLBuilderPiped, ALineAfterABreakStartsAtTheCurrentIndent)
{
    TSQLBuilderPiped builder;
    builder.SetRightMargin(20);
    const QString text = BuildText(builder, [](TSQLBuilder &B) {
        B.WriteKeyword(QStringLiteral("Select"));
        B.AddIndent(4, -1);
        B.NewLine();
        // On the second wrapped line the choice goes the other way: after "second," the column is
        // 11 and the room 9, damped to 10.9, which scores 78.2. After "third," the column is 18
        // and the score 79.6, so the later space wins.
        for (const char *name : {"first", "second", "third", "fourth"}) {
            B.WriteIdentifier(QString::fromLatin1(name));
            B.WriteSymbol(QStringLiteral(","));
            B.Space(2);
        }
        B.WriteIdentifier(QStringLiteral("fifth"));
        // The indent must end before the new line is written, or "From" would start at column 4.
        B.EndIndent();
        B.NewLine();
        B.WriteKeyword(QStringLiteral("From"));
    });
    // Scores: after "first," room 10 -> 80; after "second," room 2, damped
    // to 10.2 -> 79.6, so the earlier space wins; and so on.
    EXPECT_EQ(text, QStringLiteral("Select\r\n    first,\r\n    second, third,\r\n    fourth, fifth\r\nFrom"));
    // The indent counts towards the margin too: the longest line here is "    second, third," with
    // 18 characters.
    for (const QString &line : text.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 20) << line.toStdString();
}

TEST(SQLBuilderPiped, DynamicIndentsAlignWrappedTextUnderTheBracket)
{
    TSQLBuilderPiped builder;
    builder.SetRightMargin(24);
    builder.SetDynamicIndents(true);
    EXPECT_TRUE(TSQLBuilder::IsDynamicIndentsBuilder(&builder));
    const QString text = BuildText(builder, [](TSQLBuilder &B) {
        B.WriteKeyword(QStringLiteral("Select"));
        B.Space(3);
        B.WriteIdentifier(QStringLiteral("f"));
        // The position has to be saved before the bracket is written. It marks column 8, right
        // after "Select f", and the indent of 0 added next starts exactly there.
        const int position = B.SavePosition();
        B.AddIndent(0, position);
        B.WriteSymbol(QStringLiteral("("));
        // One more than the saved column makes 9, the place just behind the bracket. The -1 says
        // that this indent builds on the one around it and has no saved position of its own.
        B.AddIndent(1.0, -1);
        for (const char *name : {"alpha", "beta", "gamma", "delta"}) {
            B.WriteIdentifier(QString::fromLatin1(name));
            B.WriteSymbol(QStringLiteral(","));
            B.Space(2);
        }
        B.WriteIdentifier(QStringLiteral("omega"));
        // The indents are closed in reverse order: first the one for the arguments, then, after
        // the closing bracket, the one tied to the saved position.
        B.EndIndent();
        B.WriteSymbol(QStringLiteral(")"));
        B.EndIndent();
    });
    // "Select f(" is 9 characters: the wrapped arguments line up under "alpha".
    EXPECT_EQ(text, QStringLiteral("Select f(alpha, beta,\r\n         gamma, delta,\r\n         omega)"));

    TSQLBuilderPiped fixed;
    // Dynamic indents are off by default, and the fast builder does not have them. A null builder
    // is a valid question and answers false.
    EXPECT_FALSE(TSQLBuilder::IsDynamicIndentsBuilder(&fixed));
    TSQLBuilderFast fast;
    EXPECT_FALSE(TSQLBuilder::IsDynamicIndentsBuilder(&fast));
    EXPECT_FALSE(TSQLBuilder::IsDynamicIndentsBuilder(nullptr));
}

TEST(SQLBuilderPiped, DynamicRightMarginCountsFromTheIndent)
{
    const auto write = [](TSQLBuilder &B) {
        B.WriteIdentifier(QStringLiteral("x"));
        B.AddIndent(10, -1);
        B.NewLine();
        B.WriteIdentifier(QStringLiteral("aaaa"));
        B.Space(3);
        B.WriteIdentifier(QStringLiteral("bbbb"));
        B.Space(3);
        B.WriteIdentifier(QStringLiteral("cccc"));
        B.EndIndent();
    };
    const QString indent(10, QLatin1Char(' '));
    TSQLBuilderPiped fixedMargin;
    // With an indent of 10, "aaaa" ends at column 14 and a second word would end at 19, past 16,
    // so each word gets its own line.
    fixedMargin.SetRightMargin(16);
    EXPECT_EQ(BuildText(fixedMargin, write),
              "x\r\n" + indent + "aaaa\r\n" + indent + "bbbb\r\n" + indent + "cccc");
    TSQLBuilderPiped dynamicMargin;
    dynamicMargin.SetRightMargin(16);
    // Now the 16 columns count from the indent, which allows text up to column 26. The three words
    // with their blanks take 14 columns and stay together.
    dynamicMargin.SetDynamicRightMargin(true);
    EXPECT_EQ(BuildText(dynamicMargin, write), "x\r\n" + indent + "aaaa bbbb cccc");
}

namespace {

// The piped builder with lines laid out only when the pipe is flushed.
class TFlushOnlyPipedBuilder : public TSQLBuilderPiped
{
public:
    // Set in the constructor, so the choice is in force before any build can start.
    TFlushOnlyPipedBuilder() { SetLayoutAhead(false); }
};

// A random mix of everything node classes write, with matched indents.
void WriteRandomStream(TSQLBuilder &B, unsigned ASeed)
{
    // The stream depends on the seed alone and never on the builder, so two builders given the
    // same seed receive the same calls in the same order. Without that the comparison of their
    // texts would mean nothing.
    std::mt19937 random(ASeed);
    const auto pick = [&random](int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(random); };
    int open = 0;
    std::vector<int> positions;
    for (int step = 0; step < 400; ++step) {
        switch (pick(0, 11)) {
        case 0:
        case 1:
        case 2:
            B.WriteIdentifier(QString(pick(1, 14), QLatin1Char('a' + pick(0, 25))));
            break;
        case 3:
            B.WriteKeyword(QStringLiteral("Select"));
            break;
        case 4:
            B.WriteSymbol(pick(0, 1) ? QStringLiteral(",") : QStringLiteral("("));
            break;
        case 5:
        case 6:
            // -1 is part of the range, so the stream also holds spaces where a break is forbidden.
            B.Space(pick(-1, 3));
            break;
        case 7:
            // Only one in six of these steps forces a new line, on average five or six in a stream
            // of 400 steps. Most lines therefore grow long enough for the margin to decide where
            // they break.
            if (pick(0, 5) == 0)
                B.NewLine();
            else
                B.GoodNewLinePos(pick(0, 3));
            break;
        case 8:
            // At most six indents are open at a time, which limits how far the text can move to
            // the right.
            if (open < 6) {
                ++open;
                // Half of the indents build on the surrounding one, the others hang on a position
                // saved at this moment. Both kinds must survive layout ahead of the flush.
                if (pick(0, 1))
                    B.AddIndent(pick(0, 4), -1);
                else
                    B.AddIndent(pick(0, 1), B.SavePosition());
            }
            break;
        case 9:
            // An end without an open indent would leave the calls unmatched, so this step does
            // nothing when none is open.
            if (open > 0) {
                --open;
                B.EndIndent();
            }
            break;
        case 10:
            B.WriteString(QStringLiteral("'%1'").arg(QString(pick(0, 30), QLatin1Char('x'))));
            break;
        default:
            B.WriteNumber(QString::number(pick(0, 100000)));
            break;
        }
    }
    // Closes whatever the random steps left open, so that each AddIndent has its EndIndent before
    // the build ends.
    while (open-- > 0)
        B.EndIndent();
}

} // namespace

TEST(SQLBuilderPiped, LayingOutAheadGivesTheSameTextAsTheFlush)
{
    int broken = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        // The two low bits switch dynamic indents and the dynamic right margin, so the four rounds
        // cover each combination. With 150 seeds that makes 600 pairs of texts.
        for (int options = 0; options < 4; ++options) {
            TSQLBuilderPiped ahead;
            TFlushOnlyPipedBuilder flushOnly;
            // Both builders go through the same loop so that their settings cannot drift apart.
            // The casts give the list one element type.
            for (TSQLBuilderPiped *builder : {static_cast<TSQLBuilderPiped *>(&ahead),
                                              static_cast<TSQLBuilderPiped *>(&flushOnly)}) {
                // The margins run from 10 to 79, from narrower than many single tokens to nearly
                // the default width.
                builder->SetRightMargin(static_cast<int>(10 + seed % 70));
                builder->SetDynamicIndents(options & 1);
                builder->SetDynamicRightMargin(options & 2);
            }
            const QString expected = BuildText(flushOnly, [seed](TSQLBuilder &B) { WriteRandomStream(B, seed); });
            const QString actual = BuildText(ahead, [seed](TSQLBuilder &B) { WriteRandomStream(B, seed); });
            EXPECT_EQ(actual, expected) << "seed " << seed << " options " << options;
            broken += expected.count(QStringLiteral("\r\n"));
        }
    }
    EXPECT_GT(broken, 500);  // the streams do exercise line breaking
}

TEST(SQLBuilderPiped, SavedPositionsStartAfreshWithEveryBuild)
{
    TSQLBuilderPiped builder;
    for (int build = 0; build < 3; ++build) {
        TSQLBuildScope scope(&builder);
        // The result is a running number within the build, not a column: two calls at the same
        // place give 0 and 1. A number saved in one build therefore means nothing in the next.
        EXPECT_EQ(builder.SavePosition(), 0);
        EXPECT_EQ(builder.SavePosition(), 1);
    }
}

// --- options and notices

TEST(SQLBuilderOptions, DefaultsAsPublished)
{
    TSQLBuilderPiped builder;
    // The paths are those of the published properties, so this table also fixes their names.
    // Subqueries inside expressions differ from the main query: by default their main parts and
    // data sources do not start new lines.
    const std::vector<std::pair<const char *, QVariant>> defaults = {
        {"RightMargin", 80},
        {"KeywordFormat", QVariant::fromValue(akfFirstUpper)},
        {"BuiltinFormat", QVariant::fromValue(abfPascalCase)},
        {"QuoteIdentifiers", QVariant::fromValue(icIfNeed)},
        {"ObjectPrefixSkipping", QVariant::fromValue(opsSkipAll)},
        {"UseAltNames", true},
        {"ExpandVirtualFields", false},
        {"ExpandVirtualObjects", false},
        {"OuterKeywordInLinks", QVariant::fromValue(skDontCare)},
        {"AsKeywordInObjectAlias", QVariant::fromValue(skDontCare)},
        {"ParenthesizeANDGroups", true},
        {"ParenthesizeSingleCriterion", false},
        {"DynamicIndents", false},
        {"DynamicRightMargin", false},
        {"MainQueryFormat.SubqueryTextFromNewLine", false},
        {"MainQueryFormat.IndentGlobal", 0},
        {"MainQueryFormat.MainPartsFromNewLine", true},
        {"MainQueryFormat.IndentInPart", 2},
        {"MainQueryFormat.NewLineAfterPartKeywords", false},
        {"MainQueryFormat.SelectListFormat.NewLineAfterItem", true},
        {"MainQueryFormat.OrderByFormat.NewLineBeforeComma", false},
        {"MainQueryFormat.FromClauseFormat.NewLineAfterDatasource", true},
        {"MainQueryFormat.FromClauseFormat.NewLineAfterJoin", false},
        {"MainQueryFormat.FromClauseFormat.JoinConditionFormat.NewLineAfter", QVariant::fromValue(nlTopmostOr)},
        {"MainQueryFormat.WhereFormat.NewLineBefore", QVariant::fromValue(nlNone)},
        {"MainQueryFormat.HavingFormat.IndentNestedConditions", 2},
        {"MainQueryFormat.ConditionalOperatorsFormat.NewLineBeforeWhen", true},
        {"MainQueryFormat.ConditionalOperatorsFormat.NewLineAfterThen", false},
        {"MainQueryFormat.ConditionalOperatorsFormat.IndentBranch", 2},
        {"ExpressionsSubQueryFormat.MainPartsFromNewLine", false},
        {"ExpressionsSubQueryFormat.FromClauseFormat.NewLineAfterDatasource", false},
        {"ExpressionsSubQueryFormat.FromClauseFormat.NewLineBeforeJoinExpression", false},
        {"FromSubQueryFormat.MainPartsFromNewLine", true},
        {"CTESubQueryFormat.FromClauseFormat.NewLineAfterDatasource", true},
    };
    for (const auto &[path, expected] : defaults)
        EXPECT_EQ(ReadPath(&builder, QString::fromLatin1(path)), expected) << path;
    // NewLineBeforeEnd follows from the other options. It is true while NewLineBeforeWhen has its
    // default, and false once the breaks before When and Then are both off.
    EXPECT_TRUE(builder.MainQueryFormat()->ConditionalOperatorsFormat()->NewLineBeforeEnd());
    builder.MainQueryFormat()->ConditionalOperatorsFormat()->SetNewLineBeforeWhen(false);
    builder.MainQueryFormat()->ConditionalOperatorsFormat()->SetNewLineBeforeThen(false);
    EXPECT_FALSE(builder.MainQueryFormat()->ConditionalOperatorsFormat()->NewLineBeforeEnd());
}

TEST(SQLBuilderOptions, ANestedChangeReachesTheBuildersOwnerOnce)
{
    TvxUpdatablePersistent owner;
    // Passing the owner makes the builder report its changes upwards, so a setting deep in a
    // format is noticed by the object that holds the builder.
    TSQLBuilderPiped builder(&owner);
    EXPECT_EQ(builder.GetOwner(), &owner);
    TUpdateCounter ownerCount, builderCount;
    ownerCount.Watch(&owner);
    builderCount.Watch(&builder);

    // The change is made two formats below the builder. It must arrive as one notice at the
    // builder and one at the owner, not as one for every level it passes.
    WritePath(&builder, QStringLiteral("MainQueryFormat.FromClauseFormat.NewLineAfterJoin"), true);
    EXPECT_TRUE(builder.MainQueryFormat()->FromClauseFormat()->NewLineAfterJoin());
    EXPECT_EQ(builderCount.Count, 1);
    EXPECT_EQ(ownerCount.Count, 1);

    // Storing the same value is no change.
    builder.MainQueryFormat()->FromClauseFormat()->SetNewLineAfterJoin(true);
    // 80 and akfFirstUpper are the defaults, so neither call changes anything.
    builder.SetRightMargin(80);
    builder.SetKeywordFormat(akfFirstUpper);
    EXPECT_EQ(ownerCount.Count, 1);

    // A batch of changes is one notice.
    owner.BeginUpdate();
    builder.SetRightMargin(100);
    builder.SetDynamicIndents(true);
    builder.CTESubQueryFormat()->WhereFormat()->SetIndentNestedConditions(4);
    owner.EndUpdate();
    EXPECT_EQ(ownerCount.Count, 2);
}

TEST(SQLBuilderOptions, AssignCopiesEverySettingInOneNotice)
{
    TSQLBuilderPiped source;
    // The options whose defaults are listed in DefaultsAsPublished all get another value here. A
    // setting that Assign forgets would then keep its default in the target and show up in the
    // comparison.
    source.SetRightMargin(60);
    source.SetKeywordFormat(akfUpperCase);
    source.SetBuiltinFormat(abfLowerCase);
    source.SetQuoteIdentifiers(icAll);
    source.SetObjectPrefixSkipping(opsSkipNone);
    source.SetUseAltNames(false);
    source.SetExpandVirtualFields(true);
    source.SetExpandVirtualObjects(true);
    source.SetOuterKeywordInLinks(skPrintAlways);
    source.SetInnerKeywordInLinks(skSkipIfPossible);
    source.SetAsKeywordInExpressionAlias(skPrintAlways);
    source.SetAsKeywordInObjectAlias(skSkipIfPossible);
    source.SetParenthesizeANDGroups(false);
    source.SetParenthesizeSingleCriterion(true);
    source.SetDynamicIndents(true);
    source.SetDynamicRightMargin(true);
    // Each of the four query formats gets at least one change, some of them in formats nested
    // further down, so copying only the top level would not be enough.
    source.MainQueryFormat()->SetIndentGlobal(3);
    source.MainQueryFormat()->FromClauseFormat()->JoinConditionFormat()->SetNewLineBefore(nlAllLogical);
    source.ExpressionsSubQueryFormat()->SetSubqueryTextFromNewLine(true);
    source.FromSubQueryFormat()->GroupByFormat()->SetNewLineBeforeComma(true);
    source.CTESubQueryFormat()->ConditionalOperatorsFormat()->SetIndentExpressions(7);
    source.CTESubQueryFormat()->WindowFormat()->SetNewLineAfterItem(false);

    TvxUpdatablePersistent owner;
    TSQLBuilderPiped target(&owner);
    TUpdateCounter ownerCount;
    // The counter is attached after the target has been built, so it sees only what Assign causes.
    ownerCount.Watch(&owner);
    target.Assign(&source);
    EXPECT_EQ(ownerCount.Count, 1);

    // Every published property, nested ones included, now reads the same.
    std::function<void(QObject *, QObject *, const QString &)> compare = [&](QObject *A, QObject *B,
                                                                             const QString &APrefix) {
        const QMetaObject *meta = A->metaObject();
        // Property 0 is objectName, inherited from QObject. It names the object and is not a
        // setting, so the walk starts at 1.
        for (int i = 1; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QVariant a = property.read(A);
            const QVariant b = property.read(B);
            const QString name = APrefix + QString::fromLatin1(property.name());
            // Each builder owns its own format objects, so their pointers always differ. The walk
            // goes into them and compares the values inside.
            if (a.metaType().flags() & QMetaType::PointerToQObject)
                compare(qvariant_cast<QObject *>(a), qvariant_cast<QObject *>(b), name + QLatin1Char('.'));
            else
                EXPECT_EQ(a, b) << name.toStdString();
        }
    };
    compare(&source, &target, QString());

    // Assigning the same settings again is no change.
    target.Assign(&source);
    EXPECT_EQ(ownerCount.Count, 1);

    // A plain builder takes the common settings from a piped one.
    TSQLBuilderFast fast;
    // The source has options the fast builder lacks, such as dynamic indents. The shared ones are
    // taken over all the same.
    fast.Assign(&source);
    EXPECT_EQ(fast.RightMargin(), 60);
    EXPECT_EQ(fast.BuiltinFormat(), abfLowerCase);

    // Other sources are refused.
    EXPECT_THROW(target.Assign(source.MainQueryFormat()), Exception);
    EXPECT_THROW(source.MainQueryFormat()->Assign(&target), Exception);
}

TEST(SQLBuilderOptions, FormatSettersCopyIntoTheOwnedFormat)
{
    TSQLBuilderPiped builder;
    TSQLBuilderSelectFormat format;
    format.SetIndentInPart(6);
    format.WhereFormat()->SetNewLineAfter(nlAllLogical);
    // The pointer is kept from before the call to show that the setter fills the existing object
    // and does not swap it.
    TSQLBuilderSelectFormat *owned = builder.MainQueryFormat();
    builder.SetMainQueryFormat(&format);
    EXPECT_EQ(builder.MainQueryFormat(), owned);
    EXPECT_EQ(owned->IndentInPart(), 6);
    EXPECT_EQ(owned->WhereFormat()->NewLineAfter(), nlAllLogical);
    // A later change of the passed format must not reach the builder, since the two share nothing
    // after the copy. The caller may therefore let its format go out of scope.
    format.SetIndentInPart(1);
    EXPECT_EQ(owned->IndentInPart(), 6);
}

TEST(SQLBuilderOptions, IndentsOutsideTheDialogsRangeAreRefused)
{
    // Each indent setter with its getter, on the formats a piped builder owns.
    TSQLBuilderPiped builder;
    TSQLBuilderSelectFormat *main = builder.MainQueryFormat();
    // These formats belong to a different subquery format than main, so the limits are checked on
    // more than one branch of the builder.
    TSQLConditionalOperatorsFormat *cases = builder.CTESubQueryFormat()->ConditionalOperatorsFormat();
    // Setter and getter as a pair, so that one loop can put every indent through the same values.
    struct TIndent
    {
        const char *Name;
        std::function<void(int)> Set;
        std::function<int()> Get;
    };
    const std::vector<TIndent> indents = {
        {"IndentGlobal", [&](int v) { main->SetIndentGlobal(v); }, [&] { return main->IndentGlobal(); }},
        {"IndentInPart", [&](int v) { main->SetIndentInPart(v); }, [&] { return main->IndentInPart(); }},
        {"WhereFormat.IndentNestedConditions", [&](int v) { main->WhereFormat()->SetIndentNestedConditions(v); },
         [&] { return main->WhereFormat()->IndentNestedConditions(); }},
        {"JoinConditionFormat.IndentNestedConditions",
         [&](int v) { main->FromClauseFormat()->JoinConditionFormat()->SetIndentNestedConditions(v); },
         [&] { return main->FromClauseFormat()->JoinConditionFormat()->IndentNestedConditions(); }},
        {"IndentExpressions", [&](int v) { cases->SetIndentExpressions(v); }, [&] { return cases->IndentExpressions(); }},
        {"IndentBranch", [&](int v) { cases->SetIndentBranch(v); }, [&] { return cases->IndentBranch(); }},
    };
    for (const TIndent &indent : indents) {
        SCOPED_TRACE(indent.Name);
        indent.Set(0);
        EXPECT_EQ(indent.Get(), 0);
        // Both ends of the range are allowed: 0 and vxMaxIndent, which is 100. This also leaves
        // 100 in place as the value that the refused calls below must not disturb.
        indent.Set(vxMaxIndent);
        EXPECT_EQ(indent.Get(), 100);
        // -1 and 101 lie directly outside the range and catch a limit that is off by one; the
        // others are far away, down to the smallest int.
        for (int bad : {-1, 101, 100000000, 2000000000, std::numeric_limits<int>::min()}) {
            try {
                // Written with try instead of EXPECT_THROW because the message is checked too: it
                // has to name the refused value. Reaching the line after the call means that the
                // value was accepted.
                indent.Set(bad);
                ADD_FAILURE() << bad << " was taken";
            } catch (const EInvalidArgument &e) {
                EXPECT_TRUE(e.Message().contains(QString::number(bad))) << e.Message().toStdString();
            }
            // The check comes before the store, so a refused value leaves the old one untouched.
            EXPECT_EQ(indent.Get(), 100) << bad;
        }
    }
    // Through the published property too, as the properties XML sets it.
    EXPECT_THROW(main->setProperty("IndentInPart", 100000000), EInvalidArgument);
    EXPECT_EQ(main->IndentInPart(), 100);
}

// --- node events and the build lock

TEST(SQLBuilder, NodeEventsAreCalledWhenAssigned)
{
    TSQLBuilderFast builder;
    builder.DoBeginBuildSQLForNode(nullptr); // nothing assigned: nothing happens
    QStringList calls;
    // The handlers are plain assignable functions, and the builder passes itself as sender. The
    // node is handed on without being touched, which is why null will do here.
    builder.OnBeginBuildSQLForNode = [&](TSQLBuilder *ASender, TastNodeBase *) {
        EXPECT_EQ(ASender, &builder);
        calls.append(QStringLiteral("begin"));
    };
    builder.OnEndBuildSQLForNode = [&](TSQLBuilder *, TastNodeBase *) { calls.append(QStringLiteral("end")); };
    builder.DoBeginBuildSQLForNode(nullptr);
    builder.DoEndBuildSQLForNode(nullptr);
    EXPECT_EQ(calls, (QStringList{"begin", "end"}));
}

namespace {

// One word for each thread: the builder reads it in FlushOutput and so sees the word of whichever
// thread is running the build.
thread_local QString ThreadWord;

// Checks, while the lock is still held, that a build's text holds nothing
// but the building thread's own word.
class TCheckingBuilder : public TSQLBuilderPiped
{
public:
    // Both worker threads add to these counters and the test's own thread reads them at the end.
    std::atomic<int> Mixed{0};
    std::atomic<int> Builds{0};

protected:
    void FlushOutput() override
    {
        // The inherited flush has to run first, because the text is not complete before it. The
        // check happens here and not after the build, when the other thread might already have
        // started the next one.
        TSQLBuilderPiped::FlushOutput();
        ++Builds;
        const QString text = GetResult();
        // Line breaks and blanks both separate words. Empty parts are skipped because a blank may
        // also stand at the end of the text.
        for (const QString &line : text.split(QStringLiteral("\r\n")))
            for (const QString &token : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (token != ThreadWord)
                    ++Mixed;
        // The loop above finds foreign words, this count finds missing ones. It is exact because
        // neither "w1" nor "w2" occurs inside the other.
        if (text.count(ThreadWord) != 20)
            ++Mixed;
    }
};

} // namespace

TEST(SQLBuilder, OneBuildAtATimePerBuilder)
{
    TCheckingBuilder builder;
    // Twenty words of two letters with their blanks need about 60 columns, so every build also
    // breaks lines while the other thread waits.
    builder.SetRightMargin(30);
    const auto worker = [&builder](int AThread) {
        ThreadWord = QStringLiteral("w%1").arg(AThread);
        for (int build = 0; build < 100; ++build) {
            // The scope holds the builder from the first word to the last. The second thread waits
            // here until the current build has been flushed and closed.
            TSQLBuildScope scope(&builder);
            for (int i = 0; i < 20; ++i) {
                builder.WriteIdentifier(ThreadWord);
                builder.Space(2);
                // Gives way after the words 0, 7 and 14, in the middle of a build, where a missing
                // lock would let the other thread's words in.
                if (i % 7 == 0)
                    std::this_thread::yield();
            }
        }
    };
    auto first = std::async(std::launch::async, worker, 1);
    auto second = std::async(std::launch::async, worker, 2);
    // get waits for the worker and also rethrows an exception it ended with, so a failed build
    // cannot pass unnoticed.
    first.get();
    second.get();
    // Two threads with 100 builds each.
    EXPECT_EQ(builder.Builds.load(), 200);
    EXPECT_EQ(builder.Mixed.load(), 0);
}

TEST(SQLBuilder, AFailedBuildReleasesTheLock)
{
    TSQLBuilderPiped builder;
    try {
        TSQLBuildScope scope(&builder);
        builder.WriteKeyword(QStringLiteral("Select"));
        // Leaving the block destroys the scope before the handler runs, and that has to end the
        // build although the text was never finished.
        throw Exception(QStringLiteral("node failed"));
    } catch (const Exception &) {
    }
    EXPECT_FALSE(builder.BuildingInProgress());
    // The second build runs on another thread, which can get in only if the first one really gave
    // up the lock.
    auto other = std::async(std::launch::async, [&builder] {
        return BuildText(builder, [](TSQLBuilder &B) { B.WriteKeyword(QStringLiteral("From")); });
    });
    // The limit of 30 seconds turns a lock that is still held into a failed assertion with a
    // message.
    ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the builder stayed locked";
    // The "Select" of the failed build must not appear in front of "From"; a new build starts with
    // empty text.
    EXPECT_EQ(other.get(), QStringLiteral("From"));
}
