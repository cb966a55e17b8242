/*
 * Tests the text layer of language files from the bottom up: the line splitter and key shortener,
 * the in-memory store of sections and entries, and the language sources built on that store. A
 * source gets its text from a string, a file or a resource, finds an entry by section and key, and
 * joins numbered entries such as K.0 and K.1 into one text with CR LF. Writes go the other way,
 * splitting a text into numbered entries in the store; a file changes only when the language is
 * saved. Many tests are tables of input and exact result.
 */
#include "core/vxQBLanguageFile.h"
#include "platform/Format.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

using namespace vxplatform;

namespace {

const QByteArray kBom("\xEF\xBB\xBF", 3);

// Lets the tables write "\n" where the language source returns CR LF. The input must hold no CR,
// since "\r\n" would come out as "\r\r\n".
QString Crlf(const char *AText)
{
    return QString::fromUtf8(AText).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

// --- line splitter and short keys ----------------------------------------------

TEST(LanguageFileText, SplitsAtEveryLineEnd)
{
    struct TCase
    {
        QString Text;
        QStringList Dropped; // empty lines dropped
        QStringList Kept;    // empty lines kept
    };
    // A line end closes a line and does not open another: the four line ends of "\n\nx\n\n" give
    // four kept lines, not five. Form feed and the Unicode line ends count like CR and LF.
    const TCase cases[] = {
        {"a\nb", {"a", "b"}, {"a", "b"}},                  // two one-character lines, no final line end
        {"a\r\nb\r\n", {"a", "b"}, {"a", "b"}},            // CR LF is one line end
        {"a\r\rb", {"a", "b"}, {"a", "", "b"}},            // CR alone
        {QStringLiteral("a\u2028b\u2029c\u0085d\fe"), {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}},
        {"\n\nx\n\n", {"x"}, {"", "", "x", ""}},
        {"", {}, {}},
        {QStringLiteral("\U0001F600\nz"), {QStringLiteral("\U0001F600"), "z"}, {QStringLiteral("\U0001F600"), "z"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        EXPECT_EQ(vxSplitLines(c.Text), c.Dropped);
        EXPECT_EQ(vxSplitLines(c.Text, true), c.Kept);
    }
}

TEST(LanguageFileText, ShortKeys)
{
    // The plain cases keep the last two components. A closing line number, an ItemN after Items
    // and an indexed Items[0] keep one more, so that the owner's name stays in the key. Dots
    // inside brackets do not separate components.
    const std::pair<const char *, const char *> cases[] = {
        {"pButtons.bOk.Caption", "bOk.Caption"},
        {"bOk.Caption", "bOk.Caption"},
        {"strAnd", "strAnd"},
        {"pcPages.tsWelcome.lWelcome.Caption.0", "lWelcome.Caption.0"},
        {"gbAppearance.cbBorderStyle.Items.Item3", "cbBorderStyle.Items.Item3"},
        {"fmMain.lvObjects.Columns.Items[0].Caption", "Columns.Items[0].Caption"},
        {"lvObjects.Columns.Items[0].Caption", "Columns.Items[0].Caption"},
        {"a.b.c[1.2.3]", "b.c[1.2.3]"},
        {"", ""},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(vxShortKey(key), QString::fromUtf8(expected)) << key;
}

// --- the in-memory store -----------------------------------------------------------

TEST(LanguageFileStore, LoadsWithOrWithoutMarkAndKeepsEntriesUntrimmed)
{
    // Covers what loading drops and what it keeps: comment lines and the entry before the first
    // section go, a header is found in spite of spaces around it, and the second [S] continues the
    // first, which is why later=1 ends up behind a=b=c.
    const QByteArray lf = "; comment\nbefore=dropped\n[General Settings]\nCharSet=GREEK_CHARSET\n"
                          "[S]\n  key = value \nplain\na=b=c\n  [S2]  \n;x=y\n[S]\nlater=1\n";
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    for (const QByteArray &data : {QByteArray(kBom + lf), crlf}) {
        TvxWideStringMemIniFile ini;
        ini.LoadFromBytes(data);
        EXPECT_EQ(ini.SectionNames(), (QStringList{"General Settings", "S", "S2"}));
        EXPECT_EQ(ini.ReadSection("S"), (QStringList{"  key = value ", "plain", "a=b=c", "later=1"}));
        EXPECT_EQ(ini.ReadString("S", "key", "d"), "d");
        // The name is the text before the first "=", spaces included, so "key" is not found above
        // but "  key " is.
        EXPECT_EQ(ini.ReadString("S", "  key ", "d"), " value ");
        EXPECT_EQ(ini.ReadString("S", "plain", "d"), "");
        EXPECT_EQ(ini.ReadString("S", "a", "d"), "b=c");
        EXPECT_TRUE(ini.IsSectionExists("S2"));
        EXPECT_TRUE(ini.ReadSection("S2").isEmpty());
    }
}

TEST(LanguageFileStore, SaveFormat)
{
    TvxWideStringMemIniFile ini;
    ini.LoadFromWideString("[A]\nx=1\ny=\u00E9\n[B]\n[C]\nz=3");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ini.SaveToStream(buffer);
    // Lines end in CR LF whatever the input had, two blank lines part the sections with none after
    // the last, and the empty section B keeps its header.
    EXPECT_EQ(buffer.data(), kBom + QByteArray("[A]\r\nx=1\r\ny=\xC3\xA9\r\n\r\n\r\n[B]\r\n\r\n\r\n[C]\r\nz=3\r\n"));
}

TEST(LanguageFileStore, StringStartsAndValues)
{
    TvxWideStringMemIniFile ini;
    ini.LoadFromWideString("[S]\nK=a\nK.0=b\nKey=c\nk=d\nnoeq\n");
    EXPECT_TRUE(ini.IsStringStartsExists("S", "Ke"));
    EXPECT_FALSE(ini.IsStringStartsExists("S", "x"));
    ini.WriteString("S", "noeq", "v"); // an entry read without "=" takes the value
    ini.WriteString("T", "n", "1");    // a missing section is created at the end
    EXPECT_EQ(ini.ReadSection("S"), (QStringList{"K=a", "K.0=b", "Key=c", "k=d", "noeq=v"}));
    EXPECT_EQ(ini.SectionNames(), (QStringList{"S", "T"}));
    // ClearValue takes K and its numbered line K.0 but not Key, which merely starts with the same
    // letter. The prefix removal two lines down takes Key as well, and leaves k because letter
    // case counts.
    ini.ClearValue("S", "K");
    EXPECT_EQ(ini.ReadSection("S"), (QStringList{"Key=c", "k=d", "noeq=v"}));
    ini.ClearStringStarts("S", "K");
    EXPECT_EQ(ini.ReadSection("S"), (QStringList{"k=d", "noeq=v"}));
    // A cleared section still exists, as an empty one; only the deletion removes its name.
    ini.ClearSection("S");
    EXPECT_TRUE(ini.IsSectionExists("S"));
    ini.DeleteSection("S");
    EXPECT_FALSE(ini.IsSectionExists("S"));
}

TEST(LanguageFileStore, WideStringsNamesValuesAndText)
{
    TvxWideStrings list;
    // CR LF and a lone CR both end a line and the blank line is dropped, which leaves three;
    // Text() joins them with CR and adds none at the end.
    list.SetText("b=2\r\n\r\na=1=x\rplain");
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Text(), "b=2\ra=1=x\rplain");
    EXPECT_EQ(list.Names(1), "a");
    EXPECT_EQ(list.ValueFromIndex(1), "1=x");
    EXPECT_EQ(list.Names(2), "plain");
    EXPECT_EQ(list.ValueFromIndex(2), "");
    EXPECT_EQ(list.IndexOfName("A"), -1);
    list.SetNames(1, "c");
    EXPECT_EQ(list.Strings(1), "c=1=x");
    list.SetValues("new", "v");
    EXPECT_EQ(list.Values("new"), "v");
    list.CustomSortNames([](const QString &A, const QString &B) { return A.compare(B); });
    EXPECT_EQ(list.List(), (QStringList{"b=2", "c=1=x", "new=v", "plain"}));
}

// --- look-ups of a language source ------------------------------------------------

struct TReadCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char *Name;
    const char *Section; // file text of section [F]
    const char *Key;
    const char *Expected; // "\n" stands for CR LF
};

class LanguageFileRead : public ::testing::TestWithParam<TReadCase>
{
};

TEST_P(LanguageFileRead, FindsTheText)
{
    const TReadCase &c = GetParam();
    TvxQBLanguageSourceString language("Test", QStringLiteral("[F]\n") + QString::fromUtf8(c.Section));
    EXPECT_EQ(language.ReadWideString("F", c.Key, "<default>"), Crlf(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageFileRead,
    ::testing::Values(
        TReadCase{"Plain", "vxQBBadObjectName=Ung\xC3\xBCltiger Objektname", "vxQBBadObjectName",
                  "Ung\xC3\xBCltiger Objektname"},
        TReadCase{"Missing", "other=x", "vxQBBadObjectName", "<default>"},
        TReadCase{"CaseCounts", "Caption=x", "caption", "<default>"},
        TReadCase{"UntrimmedKey", "  Caption = x", "Caption", "<default>"},
        TReadCase{"NumberedWithGap", "K.0=zero\nK.2=two", "K", "zero\n\ntwo"},
        TReadCase{"NumberedGaps", "pcPages.tsWelcome.lWelcome.Caption.5=five\npcPages.tsWelcome.lWelcome.Caption.0=zero\n"
                  "pcPages.tsWelcome.lWelcome.Caption.3=three",
                  "pcPages.tsWelcome.lWelcome.Caption", "zero\n\n\nthree\n\nfive"},
        TReadCase{"PlainKeyIsLineZero", "K=zero\nK.1=one", "K", "zero\none"},
        TReadCase{"OtherPrefixIgnored", "K.0=zero\nKX=no\nK.x=no", "K", "zero"},
        TReadCase{"DuplicateNumberFirstWins", "K.0=first\nK.0=second", "K", "first"},
        TReadCase{"NegativeOnly", "K.-1=neg", "K", ""},
        TReadCase{"NegativeIgnored", "K.-1=neg\nK.1=one", "K", "\none"},
        TReadCase{"HugeNumberIgnored", "K.999999=x", "K", "<default>"},
        TReadCase{"HugeNumberNextToText", "K.0=a\nK.99999=x", "K", "a"},
        TReadCase{"ShortKeyStored", "bOk.Caption=OK!", "pButtons.bOk.Caption", "OK!"},
        TReadCase{"OtherParentPanel", "pOther.bOk.Caption=OK!", "pButtons.bOk.Caption", "OK!"},
        TReadCase{"FullPathWinsOverShort", "bOk.Caption=short\npButtons.bOk.Caption=full", "pButtons.bOk.Caption",
                  "full"},
        TReadCase{"ShortKeyNumbered", "x.lWelcome.Caption.1=one\nlWelcome.Caption.0=zero",
                  "pcPages.tsWelcome.lWelcome.Caption", "zero\none"},
        TReadCase{"ShortKeyNeedsTwoComponents", "Caption=x", "pButtons.bOk.Caption", "<default>"}),
    [](const auto &AInfo) { return std::string(AInfo.param.Name); });

TEST(LanguageFileSource, AbsentSectionOrOtherCaseGivesDefault)
{
    TvxQBLanguageSourceString language("Test", "[general settings]\nCharSet=HEBREW_CHARSET\n[F]\nk=v");
    EXPECT_EQ(language.ReadWideString("f", "k", "d"), "d");
    EXPECT_EQ(language.ReadWideString("None", "k", "d"), "d");
    // "General Settings" in other letter case is another section: the settings keep their defaults
    EXPECT_EQ(language.Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(language.BiDiMode(), Qt::LeftToRight);
    EXPECT_THROW(language.ReadWideString("", "k", "d"), EAssertionFailed);
    EXPECT_THROW(language.ReadWideString("F", "", "d"), EAssertionFailed);
}

TEST(LanguageFileSource, ListItemsLandInTheirOwnSlots)
{
    // cbKind has items 0, 2 and 7 out of order. With three defaults the result is Null, one, Zwei:
    // the defaults set the length, so item 7 has no slot.
    TvxQBLanguageSourceString language(
        "Test", "[F]\n"
                "gbAppearance.cbBorderStyle.Items.Item1=Flach\n"
                "cbKind.Items.Item2=Zwei\ncbKind.Items.Item0=Null\ncbKind.Items.Item7=beyond\n"
                "pOther.cbMulti.Items.Item0.0=line a\npOther.cbMulti.Items.Item0.1=line b\n");
    struct TCase
    {
        const char *Name;
        QStringList Defaults;
        QStringList Expected;
    };
    const TCase cases[] = {
        // only item 1 translated: default 0, translated 1, default 2
        {"gbAppearance.cbBorderStyle.Items", {"3D style", "Flat", "None"}, {"3D style", "Flach", "None"}},
        // gaps do not close up; items beyond the defaults are ignored
        {"pX.cbKind.Items", {"zero", "one", "two"}, {"Null", "one", "Zwei"}},
        {"cbKind.Items", {"zero"}, {"Null"}},
        {"cbKind.Items", {}, {}},
        // a multi-line item, found by its short key
        {"pMain.cbMulti.Items", {"a", "b"}, {"line a\r\nline b", "b"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QStringList target{"stale"};
        language.ReadStrings("F", c.Name, target, &c.Defaults);
        EXPECT_EQ(target, c.Expected);
    }
    // Without defaults there are no slots, so the target ends empty even though cbKind has items
    // in the file.
    QStringList target{"stale"};
    language.ReadStrings("F", "cbKind.Items", target, nullptr);
    EXPECT_TRUE(target.isEmpty());
}

TEST(LanguageFileSource, WriteReplacesOnlyTheValueItself)
{
    TvxQBLanguageSourceString language("Test", "[F]\nK=old\nK.0=old0\nK.3=old3\nKey=keep\nK.Items.Item0=keep too\n");
    // The plain key and its numbered lines go first, K.3 included; a left-over line would reappear
    // in the new text. The new lines are added at the end of the section, and the empty middle
    // line is not stored: its gap in the numbers stands for it.
    language.WriteWideString("F", "K", "first\r\n\r\nthird");
    EXPECT_EQ(language.Language().ReadSection("F"),
              (QStringList{"Key=keep", "K.Items.Item0=keep too", "K.0=first", "K.2=third"}));
    EXPECT_EQ(language.ReadWideString("F", "K", "d"), "first\r\n\r\nthird");

    struct TCase
    {
        QString Value;
        QStringList Entries;
        QString ReadBack;
    };
    const TCase cases[] = {
        {"one line", {"W=one line"}, "one line"},
        {"", {"W="}, ""},
        {"a\nb", {"W.0=a", "W.1=b"}, "a\r\nb"},
        {"\nlead", {"W.1=lead"}, "\r\nlead"},
        {"trail\n", {"W=trail"}, "trail"},
        {"\r\nx", {"W.1=x"}, "\r\nx"},
        {"\n\n", {"W="}, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        TvxQBLanguageSourceString target("T", "[G]\nW.5=old\nWX=keep\n");
        target.WriteWideString("G", "W", c.Value);
        EXPECT_EQ(target.Language().ReadSection("G"), QStringList{"WX=keep"} + c.Entries);
        EXPECT_EQ(target.ReadWideString("G", "W", "d"), c.ReadBack);
    }
    language.WriteWideString("New", "n", "v");
    EXPECT_EQ(language.Language().SectionNames().last(), "New");

    language.ClearWideString("F", "K");
    EXPECT_EQ(language.Language().ReadSection("F"), (QStringList{"Key=keep", "K.Items.Item0=keep too"}));
}

TEST(LanguageFileSource, WriteStringsRoundTrip)
{
    // The old items 0, 9 and 1.0 must all go, or a shorter new list would keep old tail items.
    // ItemX has no number and ItemsX is another name, so both stay.
    TvxQBLanguageSourceString language(
        "Test", "[F]\nL.Items.Item0=old\nL.Items.Item9=old\nL.Items.Item1.0=old\nL.Items.ItemX=keep\nL.ItemsX=keep\n");
    const QStringList items{"one", "two\nlines", ""};
    language.WriteStrings("F", "L.Items", items);
    EXPECT_EQ(language.Language().ReadSection("F"),
              (QStringList{"L.Items.ItemX=keep", "L.ItemsX=keep", "L.Items.Item0=one", "L.Items.Item1.0=two",
                           "L.Items.Item1.1=lines", "L.Items.Item2="}));
    QStringList back;
    // The empty third item is stored as "L.Items.Item2=", so it reads back as empty and not as the
    // default "c"; the fourth slot has no entry and takes "d".
    const QStringList defaults{"a", "b", "c", "d"};
    language.ReadStrings("F", "L.Items", back, &defaults);
    EXPECT_EQ(back, (QStringList{"one", "two\r\nlines", "", "d"}));
    language.ClearStrings("F", "L.Items");
    EXPECT_EQ(language.Language().ReadSection("F"), (QStringList{"L.Items.ItemX=keep", "L.ItemsX=keep"}));
}

TEST(LanguageFileSource, FileSourceSavesAndReadsGeneralSettingsAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("test.lng");
    {
        // The inner block destroys the QFile, which flushes and closes it before the language
        // reads the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General Settings]\r\nCharSet=ANSI_CHARSET\r\n[Zentiq]\r\nvxQBBadObjectName=Bad\r\n");
    }
    TvxQBLanguageSourceFile language("Mine", path);
    EXPECT_EQ(language.Charset(), ANSI_CHARSET);
    EXPECT_EQ(language.ReadWideString("Zentiq", "vxQBBadObjectName", "d"), "Bad");
    language.WriteWideString("General Settings", "CharSet", "ARABIC_CHARSET");
    language.WriteWideString("Zentiq", "vxQBErrorExecQuery", "a\rb");
    EXPECT_EQ(language.Charset(), ANSI_CHARSET); // takes effect on save
    language.SaveLanguage();
    EXPECT_EQ(language.Charset(), ARABIC_CHARSET);
    // The file has no BiDiMode entry, so the direction here follows from the Arabic character set.
    EXPECT_EQ(language.BiDiMode(), Qt::RightToLeft);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kBom + QByteArray("[General Settings]\r\nCharSet=ARABIC_CHARSET\r\n\r\n\r\n[Zentiq]\r\n"
                                                "vxQBBadObjectName=Bad\r\nvxQBErrorExecQuery.0=a\r\n"
                                                "vxQBErrorExecQuery.1=b\r\n"));
    TvxQBLanguageSourceFile reread("Mine", path);
    EXPECT_EQ(reread.ReadWideString("Zentiq", "vxQBErrorExecQuery", "d"), "a\r\nb");
}

TEST(LanguageFileSource, MissingFileOrResourceRaises)
{
    EXPECT_THROW(TvxQBLanguageSourceFile("X", "/nonexistent-folder-for-test/x.lng"), EvxLanguageFileError);
    EXPECT_THROW(TvxQBLanguageSourceResource("X", "KLINGON.LNG", "LANGUAGE"), EResNotFound);

    // Only a file resource is a language, found whatever the letter case.
    const std::pair<const char *, const char *> missing[] = {
        {"LANGUAGE", ""},  {"LANGUAGE", "."},           {"LANGUAGE", ".."}, {"LANGUAGE", "../LANGUAGE/GERMAN.LNG"},
        {"", "LANGUAGE"},  {"LANGUAGE", "GERMAN.LNG/"}, {"GERMAN.LNG", "LANGUAGE"},
    };
    // The pairs hold type then name, while the constructor takes name then type. The exception
    // must come from the constructor, not from a later read.
    for (const auto &[type, name] : missing)
        EXPECT_THROW(TvxQBLanguageSourceResource("X", name, type), EResNotFound) << type << " " << name;
    const std::pair<const char *, const char *> found[] = {
        {"LANGUAGE", "GERMAN.LNG"}, {"language", "german.lng"}, {"Language", "German.Lng"}};
    for (const auto &[type, name] : found) {
        TvxQBLanguageSourceResource german("German", name, type);
        EXPECT_EQ(german.ReadWideString("Zentiq", "vxQBBadObjectName", "d"), QStringLiteral("Ung\u00FCltiger Objektname"))
            << type << " " << name;
    }
}

// A built-in language reads its text when first used. Whatever comes first
// (a write, a clear, a deletion, the settings, reads on several threads at
// once), it must end as a language that read its text when it was made.
TEST(LanguageFileSource, ResourceLanguageFirstUsedAnyWayEqualsOneReadAtOnce)
{
    QByteArray bytes = LoadResource("LANGUAGE", "FARSI.LNG");
    ASSERT_TRUE(bytes.startsWith(kBom));
    const QString text = QString::fromUtf8(bytes.mid(kBom.size()));

    using TFirstUse = std::function<void(TvxQBLanguageSourceBase &)>;
    // Each action is a first use that could go wrong when loading is put off: a late load might
    // overwrite a write, or bring back what was cleared or deleted.
    const std::pair<const char *, TFirstUse> cases[] = {
        {"write", [](TvxQBLanguageSourceBase &L) { L.WriteWideString("Zentiq", "vxQBBadObjectName", "mine\nmore"); }},
        {"write new section", [](TvxQBLanguageSourceBase &L) { L.WriteWideString("Mine", "k", "v"); }},
        {"clear", [](TvxQBLanguageSourceBase &L) { L.ClearWideString("Zentiq", "vxQBBadObjectName"); }},
        {"clear section", [](TvxQBLanguageSourceBase &L) { L.ClearSection("Zentiq"); }},
        {"delete section", [](TvxQBLanguageSourceBase &L) { L.DeleteSection("General Settings"); }},
        {"write list", [](TvxQBLanguageSourceBase &L) { L.WriteStrings("Zentiq", "L.Items", {"a", "b"}); }},
        {"clear list", [](TvxQBLanguageSourceBase &L) { L.ClearStrings("Zentiq", "L.Items"); }},
        {"settings", [](TvxQBLanguageSourceBase &L) { EXPECT_EQ(L.BiDiMode(), Qt::RightToLeft); }},
        {"code page", [](TvxQBLanguageSourceBase &L) { EXPECT_EQ(L.CodePage(), 1256u); }},
        {"eight-bit read", [](TvxQBLanguageSourceBase &L) { L.ReadAnsiString("Zentiq", "vxQBBadObjectName", "x"); }},
    };
    for (const auto &[name, firstUse] : cases) {
        SCOPED_TRACE(name);
        TvxQBLanguageSourceString atOnce("Farsi", text);
        TvxQBLanguageSourceResource onFirstUse("Farsi", "FARSI.LNG", "LANGUAGE");
        firstUse(atOnce);
        firstUse(onFirstUse);
        // Compared as saved bytes, so the order of entries counts too. atOnce is the measure, as
        // its text was there from the start.
        EXPECT_EQ(onFirstUse.Language().SaveToBytes(), atOnce.Language().SaveToBytes());
        EXPECT_EQ(onFirstUse.Charset(), atOnce.Charset());
        EXPECT_EQ(onFirstUse.BiDiMode(), atOnce.BiDiMode());
        EXPECT_EQ(onFirstUse.ReadWideString("Zentiq", "vxQBBadObjectName", "d"),
                  atOnce.ReadWideString("Zentiq", "vxQBBadObjectName", "d"));
    }

    // First used by several threads at once: each sees the whole text and settings.
    TvxQBLanguageSourceString atOnce("Farsi", text);
    const QString expected = atOnce.ReadWideString("Zentiq", "vxQBBadObjectName", "d");
    // If the key were not found, every thread would match the default and the checks below would
    // prove nothing.
    ASSERT_NE(expected, "d");
    TvxQBLanguageSourceResource shared("Farsi", "FARSI.LNG", "LANGUAGE");
    // Sized before the threads start, and each thread writes only its own slots, so no lock is
    // needed. LeftToRight is the wrong answer for Farsi, so a slot that was not filled shows up.
    std::vector<QString> seen(8);
    std::vector<Qt::LayoutDirection> directions(8, Qt::LeftToRight);
    std::vector<std::thread> readers;
    for (size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] {
            // Odd threads ask for the settings first and even ones for the text, so both ways of
            // starting the load meet.
            if (i % 2)
                directions[i] = shared.BiDiMode();
            seen[i] = shared.ReadWideString("Zentiq", "vxQBBadObjectName", "d");
            directions[i] = shared.BiDiMode();
        });
    for (std::thread &reader : readers)
        reader.join();
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], expected) << "thread " << i;
        EXPECT_EQ(directions[i], Qt::RightToLeft) << "thread " << i;
    }
}

TEST(LanguageFileSource, InvalidUtf8BecomesReplacementCharacters)
{
    TvxWideStringMemIniFile ini;
    // Each of the two stray bytes becomes one replacement character. The literal is split before b
    // because "\xFEb" would be read as one longer hex escape.
    ini.LoadFromBytes(QByteArray("[S]\nk=a\xFF\xFE" "b\n"));
    EXPECT_EQ(ini.ReadString("S", "k", "d"), QStringLiteral("a\uFFFD\uFFFDb"));
}

TEST(LanguageFileSource, BrokenPlaceholdersOfATranslationStayVisible)
{
    // A user's language file with placeholders that do not fit the arguments.
    TvxQBLanguageSourceString language(
        "Broken", "[Zentiq]\nvxQBUnexpectedTokenAt=Token \"%0:s\" Zeile %1:s Spalte %5:d %\n"
                  "vxQBNoConnectionObject=%d fehlt\n");
    // Argument 1 is the number 3, which %1:s prints as text. There is no argument 5 and the last
    // percent sign has no type letter, so both stay as written, and the rest of the message is
    // still filled in.
    const QString at = Format(language.ReadWideString("Zentiq", "vxQBUnexpectedTokenAt", "x"), {"FROM", 3, 14});
    EXPECT_EQ(at, "Token \"FROM\" Zeile 3 Spalte %5:d %");
    // A text argument does not fit %d, so the placeholder is left in place and nothing is raised.
    const QString conn = Format(language.ReadWideString("Zentiq", "vxQBNoConnectionObject", "x"), {"Connection"});
    EXPECT_EQ(conn, "%d fehlt");
}

} // namespace
