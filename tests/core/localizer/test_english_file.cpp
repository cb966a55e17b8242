/*
 * Keeps the English language file in step with the texts written in the C++ sources. The sources
 * are scanned for text uses, the uses are built into file bytes, and those bytes are compared with
 * the compiled-in resource, read back through a language source and used as the measure for the
 * placeholders of the built-in languages. The scanner and the builder are also run on a small
 * temporary tree whose line numbers, order and conflicts are known. With an environment variable
 * set, the first test writes the shipped file instead of checking it.
 */
#include "common/test_paths.h"
#include "core/vxQBLanguageFile.h"
#include "core/vxQBTexts.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

using namespace vxplatform;

namespace {

// Brings a text to the form in which a language source returns it: lines joined by CR LF, inner
// empty lines kept, a final line end dropped. "a\n\nb\n" becomes "a\r\n\r\nb".
QString JoinLines(const QString &AText)
{
    return vxSplitLines(AText, true).join(QStringLiteral("\r\n"));
}

// The texts used in the sources, the English file built from them, and any problems.
struct TEnglish
{
    QList<TvxQBTextUse> Uses;
    QByteArray File;
    QStringList Errors;
};

TEnglish BuildEnglish()
{
    TEnglish result;
    // The scan must come first, since the builder works on its result; both are given the same
    // error list.
    result.Uses = vxQBCollectTextUses(vxqbtest::SourceDir(), vxQBTextSourceFolders(), &result.Errors);
    result.File = vxQBBuildEnglishLanguageFile(result.Uses, &result.Errors);
    return result;
}

TEST(EnglishLanguageFile, ShippedFileMatchesTheTextsInTheSources)
{
    const TEnglish english = BuildEnglish();
    EXPECT_TRUE(english.Errors.isEmpty()) << english.Errors.join('\n').toStdString();

    if (qEnvironmentVariableIsSet("VXQB_UPDATE_ENGLISH")) {
        // QSaveFile replaces the old file only in commit(), so a failed write leaves it untouched.
        // The test then stops, because the resource compiled into this program still holds the old
        // bytes.
        QSaveFile file((vxqbtest::SourceDir() + QStringLiteral("/resources/LANGUAGE/ENGLISH.LNG")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(english.File);
        ASSERT_TRUE(file.commit());
        GTEST_SKIP() << "ENGLISH.LNG written; rebuild to compile it in";
    }
    const QByteArray shipped = LoadResource("LANGUAGE", "ENGLISH.LNG");
    EXPECT_EQ(shipped.toStdString(), english.File.toStdString())
        << "ENGLISH.LNG and the texts in the sources disagree: run test_core_localizer with VXQB_UPDATE_ENGLISH=1";
}

TEST(EnglishLanguageFile, EveryTextReadsBackAsItsEnglishDefault)
{
    const TEnglish english = BuildEnglish();
    ASSERT_FALSE(english.Uses.isEmpty());
    TvxQBLanguageSourceString language(QStringLiteral("English"), QString::fromUtf8(english.File));
    EXPECT_EQ(language.Charset(), ANSI_CHARSET);
    EXPECT_EQ(language.BiDiMode(), Qt::LeftToRight);
    // "<missing>" as the default keeps a lost key from passing unnoticed, which it would if the
    // expected text itself were the default.
    for (const TvxQBTextUse &use : english.Uses)
        EXPECT_EQ(language.ReadWideString(use.Section, use.Key, QStringLiteral("<missing>")), JoinLines(use.Default))
            << use.FileName.toStdString() << ":" << use.Line;
}

TEST(EnglishLanguageFile, SyntaxCoreMessagesAreKnown)
{
    const TEnglish english = BuildEnglish();
    TvxQBLanguageSourceString language(QStringLiteral("English"), QString::fromUtf8(english.File));
    const std::pair<const char *, const char *> messages[] = {
        {"vxQBUnexpectedTokenAt", " Unexpected token \"%0:s\" at line %1:d, pos %2:d"},
        {"vxQBBadObjectName", "Invalid object name"},
        {"vxQBNoSyntaxProvider", "Syntax provider is not specified"},
        {"vxQBErrorExecQuery", "Error executing query:\r\n%0:s\r\nSQL:\r\n%1:s"},
    };
    for (const auto &[key, text] : messages)
        EXPECT_EQ(language.ReadWideString("Zentiq", key, "<missing>"), QString::fromUtf8(text)) << key;
    EXPECT_TRUE(english.File.contains("\nvxQBErrorExecQuery.3=%1:s\n"));
}

// The scanner and the generator on a small tree of their own.
TEST(EnglishLanguageFile, GeneratorReadsLiteralsAndReportsConflicts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("src/x");
    QFile source(dir.filePath("src/x/a.cpp"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(R"cpp(
// VXQB_MSG("commented", "out")
/* VXQB_MSG("also", "out") */
#define MY(x) VXQB_MSG(x, "no")
const char *s = "VXQB_MSG(\"in a string\", \"no\")";
QString a() { return VXQB_MSG("kEscapes", "Tab\there \"quoted\" \\ \x41\u00e9 end"); }
QString b() { return VXQB_TEXT("Criteria Builder", "strAnd", "and"); }
QString c() { return VXQB_MSG("kLines", "one\r" "two\n\nfour"); }
QString d() { return VXQB_TEXT(u"TextEditor", u8"kRaw", R"x(raw "text")x"); }
QString e() { return VXQB_MSG("kEscapes", "Tab\there \"quoted\" \\ A\u00e9 end"); }
QString f() { return VXQB_MSG("kLines", "different"); }
QString g() { return VXQB_MSG(someVariable, "x"); }
QString h() { return VXQB_TEXT("Bad]Section", "k", "x"); }
QString i() { return GlobalLocalizer()->ReadWideString(QStringLiteral("kDirect"), QStringLiteral("direct")); }
QString j() { return GlobalLocalizer()->ReadWideString("Criteria Builder", "strOr", QStringLiteral("or")); }
QString k() { return GlobalLocalizer()->FormatWideString(u"kFormat", u"at %d", {ALine}); }
QString l() { return GlobalLocalizer()->ReadWideString(AKey, QStringLiteral("made at run time")); }
)cpp");
    source.close();

    QStringList errors;
    const QList<TvxQBTextUse> uses = vxQBCollectTextUses(dir.path(), {"src"}, &errors);
    ASSERT_EQ(uses.size(), 10);
    EXPECT_EQ(uses[0].Key, "kEscapes");
    // \x41 is the letter A, so the texts of a() and e() are equal and their shared key is no
    // conflict.
    EXPECT_EQ(uses[0].Default, QStringLiteral("Tab\there \"quoted\" \\ A\u00e9 end"));
    EXPECT_EQ(uses[0].Line, 6);
    EXPECT_EQ(uses[0].FileName, "src/x/a.cpp");
    EXPECT_EQ(uses[1].Section, "Criteria Builder");
    EXPECT_EQ(uses[3].Default, "raw \"text\"");
    EXPECT_EQ(uses[7].Key, "kDirect");
    EXPECT_EQ(uses[7].Section, "Zentiq");
    EXPECT_EQ(uses[7].Default, "direct");
    EXPECT_EQ(uses[8].Section, "Criteria Builder");
    EXPECT_EQ(uses[8].Key, "strOr");
    EXPECT_EQ(uses[8].Default, "or");
    EXPECT_EQ(uses[9].Key, "kFormat");
    EXPECT_EQ(uses[9].Default, "at %d");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("src/x/a.cpp:12:")) << errors[0].toStdString();

    errors.clear();
    const QByteArray file = vxQBBuildEnglishLanguageFile(uses, &errors);
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains("kLines")); // same key, another text
    EXPECT_TRUE(errors[1].contains("Bad]Section"));
    const QString text = QString::fromUtf8(file);
    const qsizetype zentiq = text.indexOf("\n[Zentiq]\n");
    const qsizetype criteria = text.indexOf("\n[Criteria Builder]\n");
    const qsizetype editor = text.indexOf("\n[TextEditor]\n");
    EXPECT_TRUE(text.indexOf("[General Settings]") < zentiq && zentiq < criteria && criteria < editor);
    EXPECT_TRUE(text.contains("\nkLines.0=one\nkLines.1=two\nkLines.3=four\n"));
    EXPECT_TRUE(file.startsWith("\xEF\xBB\xBF"));
}

// Placeholders of a built-in translation must be those of the English text.
TEST(EnglishLanguageFile, TranslationsKeepThePlaceholders)
{
    const TEnglish english = BuildEnglish();
    TvxQBLanguageSourceString englishLanguage(QStringLiteral("English"), QString::fromUtf8(english.File));
    // Matches an optional argument index, minus sign, width and precision before a type letter, as
    // in "%0:s" or "%-5.2f", or a doubled percent sign.
    static const QRegularExpression placeholder(QStringLiteral("%(\\d+:)?-?\\d*(\\.\\d+)?[dusxefgnmp]|%%"),
                                                QRegularExpression::CaseInsensitiveOption);
    auto placeholders = [](const QString &AText) {
        QStringList found;
        for (auto it = placeholder.globalMatch(AText); it.hasNext();)
            found.append(it.next().captured(0).toLower());
        // Sorted so that a translation may change the order of its placeholders: "%1:s %0:s"
        // equals "%0:s %1:s", but losing or doubling one is seen.
        found.sort();
        return found;
    };
    for (const QString &name : ResourceNames("LANGUAGE")) {
        TvxQBLanguageSourceResource language(name, name, "LANGUAGE");
        for (const TvxQBTextUse &use : english.Uses) {
            // An absent key reads as the empty default and is skipped here too.
            const QString translated = language.ReadWideString(use.Section, use.Key, QString());
            if (translated.isEmpty())
                continue;
            EXPECT_EQ(placeholders(translated), placeholders(use.Default))
                << name.toStdString() << " [" << use.Section.toStdString() << "] " << use.Key.toStdString();
        }
    }
}

} // namespace
