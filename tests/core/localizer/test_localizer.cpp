/*
 * Exercises a process-wide language manager and the localizers that read their texts through it.
 * Apart from two plain tests, each test runs on a fixture that rebuilds this shared state, adds
 * languages from strings or callbacks where needed, makes one current by index and checks what the
 * localizers and the vxQBMsg functions then return. An index is a position in the manager's list,
 * and -1 means that no language is current, in which case the caller's default text is used.
 * Helper classes append to a QStringList owned by the test, so one comparison checks both the
 * order and the number of notifications.
 */
#include "core/vxQBLanguageFile.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace vxplatform;

namespace {

// Every test starts with a freshly started localizer: the built-in languages, none current.
class Localizer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shutting down first matters because StartupLocalizer() does nothing when already
        // started, so languages added earlier would otherwise stay in the list and upset the fixed
        // indexes and counts used below.
        ShutdownLocalizer();
        StartupLocalizer();
    }
    void TearDown() override { ShutdownLocalizer(); }

    // Fetches the pointer anew on each call and dereferences it unchecked, so call it only between
    // start-up and shutdown.
    static TvxQBLanguageManager &Manager() { return *LanguageManager(); }
};

// A localizer that records when it is applied.
class TRecordingLocalizer : public TvxQBLocalizerStandalone
{
public:
    // Keeps a reference to the log, so the list must outlive the localizer; the tests declare the
    // log first for that reason. The section is the one the global localizer uses, so a single
    // "[Zentiq]" text feeds both.
    TRecordingLocalizer(QStringList &ALog, const QString &AName) : TvxQBLocalizerStandalone(nullptr, "Zentiq"), fLog(ALog), fName(AName) {}

protected:
    void ApplyLanguage() override
    {
        // Reading a text here, instead of logging the name alone, shows that the new language is
        // already in effect when the localizer is applied. A language with vxQBBadObjectName=b
        // gives the entry "l:b".
        fLog.append(fName + ':' + ReadWideString("vxQBBadObjectName", "Invalid object name"));
    }

private:
    QStringList &fLog;
    QString fName;
};

TEST_F(Localizer, BuiltInLanguagesInOrderNoneCurrent)
{
    // The order is part of what is checked, because other tests select built-in languages by bare
    // numbers such as 0, 1 and 2.
    const QStringList expected{"English", "German",  "Spanish",   "Italian", "Chinese", "Czech",
                               "Portuguese(Brazil)", "Turkish",   "Japanese", "Russian", "Swedish",
                               "French",  "Bulgarian", "Greek",   "Farsi",   "Polish",  "Dutch"};
    QStringList names;
    for (int i = 0; i < Manager().LanguagesCount(); ++i)
        names.append(Manager().GetLanguage(i)->LanguageName());
    EXPECT_EQ(names, expected);
    // No current language is a state of its own, distinct from English at index 0. Reads then
    // return the default passed by the caller.
    EXPECT_EQ(Manager().CurrentLanguageIndex(), -1);
    EXPECT_EQ(Manager().CurrentLanguage(), nullptr);
    EXPECT_EQ(Manager().DefaultLanguage(), nullptr);
    EXPECT_EQ(GlobalLocalizer()->SectionName(), "Zentiq");
    EXPECT_EQ(GlobalLocalizer()->ReadWideString("vxQBBadObjectName", "Invalid object name"), "Invalid object name");
    EXPECT_EQ(vxQBMsg::BadObjectName(), "Invalid object name");
}

TEST_F(Localizer, BuiltInGeneralSettings)
{
    struct TCase
    {
        const char *Name;
        quint8 Charset;
        Qt::LayoutDirection Direction;
        quint32 CodePage;
    };
    // A sample of 9 of the 17 languages. The code page follows from the character set, but is not
    // always the Windows one: Czech gives 28592.
    const TCase cases[] = {
        {"English", ANSI_CHARSET, Qt::LeftToRight, 1250},      {"Chinese", GB2312_CHARSET, Qt::LeftToRight, 936},
        {"Czech", EASTEUROPE_CHARSET, Qt::LeftToRight, 28592}, {"Japanese", SHIFTJIS_CHARSET, Qt::LeftToRight, 932},
        {"Bulgarian", RUSSIAN_CHARSET, Qt::LeftToRight, 1251}, {"Greek", GREEK_CHARSET, Qt::LeftToRight, 1253},
        {"Farsi", ARABIC_CHARSET, Qt::RightToLeft, 1256},      {"Dutch", ANSI_CHARSET, Qt::LeftToRight, 1250},
        {"Turkish", TURKISH_CHARSET, Qt::LeftToRight, 1254},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const int index = Manager().IndexOfLanguage(c.Name);
        // A fatal assertion, since a name that isn't found must not reach GetLanguage() as a
        // negative index.
        ASSERT_GE(index, 0);
        TvxQBLanguageSourceBase *language = Manager().GetLanguage(index);
        EXPECT_EQ(language->Charset(), c.Charset);
        EXPECT_EQ(language->BiDiMode(), c.Direction);
        EXPECT_EQ(language->CodePage(), c.CodePage);
    }
}

// Needs no fixture, because each language source is built directly from its text and never added
// to a manager.
TEST(LocalizerSettings, GeneralSettingsRules)
{
    struct TCase
    {
        const char *Text;
        quint8 Charset;
        Qt::LayoutDirection Direction;
    };
    // Hebrew and Arabic character sets imply right to left unless BiDiMode is present, which then
    // decides alone. Only the exact spelling BiDiLeftToRight gives left to right; any other value
    // tried, even the same word in lower case, gives right to left. Character set names ignore
    // case, while the section name does not, so "[general settings]" is treated as absent and the
    // defaults apply.
    const TCase cases[] = {
        {"[General Settings]\nCharSet=HEBREW_CHARSET", HEBREW_CHARSET, Qt::RightToLeft},
        {"[General Settings]\nCharSet=arabic_charset", ARABIC_CHARSET, Qt::RightToLeft},
        {"[General Settings]\nCharSet=ARABIC_CHARSET\nBiDiMode=BiDiLeftToRight", ARABIC_CHARSET, Qt::LeftToRight},
        {"[General Settings]\nBiDiMode=bidilefttoright", DEFAULT_CHARSET, Qt::RightToLeft},
        {"[General Settings]\nBiDiMode=anything", DEFAULT_CHARSET, Qt::RightToLeft},
        {"[General Settings]\nCharSet=NO_SUCH_CHARSET", DEFAULT_CHARSET, Qt::LeftToRight},
        {"[general settings]\nCharSet=HEBREW_CHARSET", DEFAULT_CHARSET, Qt::LeftToRight},
        {"", DEFAULT_CHARSET, Qt::LeftToRight},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        TvxQBLanguageSourceString language("L", c.Text);
        EXPECT_EQ(language.Charset(), c.Charset);
        EXPECT_EQ(language.BiDiMode(), c.Direction);
    }
    EXPECT_EQ(vxCodePageFromCharset(ANSI_CHARSET), 1250u);
    EXPECT_EQ(vxCodePageFromCharset(OEM_CHARSET), 1250u);
    EXPECT_EQ(vxCodePageFromCharset(JOHAB_CHARSET), 1361u);
    EXPECT_EQ(vxCharsetFromName("DEFAULT_CHARSET"), DEFAULT_CHARSET);
}

TEST_F(Localizer, ChangingTheLanguageRelocalizesEachLocalizerOnceInCreationOrder)
{
    QStringList log;
    const int german = Manager().AddLanguageFromString("Test German", "[Zentiq]\nvxQBBadObjectName=Ung\u00FCltig\n");
    auto first = std::make_unique<TRecordingLocalizer>(log, "first");
    auto second = std::make_unique<TRecordingLocalizer>(log, "second");
    auto third = std::make_unique<TRecordingLocalizer>(log, "third");
    // Frees one from the middle, so the expected log shows both that a destroyed localizer is no
    // longer called and that the others keep their creation order.
    second.reset();
    auto fourth = std::make_unique<TRecordingLocalizer>(log, "fourth");

    Manager().SetCurrentLanguageIndex(german);
    EXPECT_EQ(log, (QStringList{"first:Ung\u00FCltig", "third:Ung\u00FCltig", "fourth:Ung\u00FCltig"}));
    EXPECT_EQ(Manager().CurrentLanguage()->LanguageName(), "Test German");
    EXPECT_EQ(vxQBMsg::BadObjectName(), "Ung\u00FCltig");

    log.clear();
    Manager().SetCurrentLanguageIndex(german); // already current: nothing
    // Selecting by pointer must be as quiet as selecting by index when the language is already
    // current.
    Manager().SetCurrentLanguage(Manager().GetLanguage(german));
    EXPECT_TRUE(log.isEmpty());

    Manager().SetCurrentLanguageIndex(-1); // back to the English defaults
    EXPECT_EQ(log, (QStringList{"first:Invalid object name", "third:Invalid object name", "fourth:Invalid object name"}));
    EXPECT_EQ(vxQBMsg::BadObjectName(), "Invalid object name");

    // Missing keys in a built-in language fall back to the caller's English text.
    Manager().SetCurrentLanguageIndex(Manager().IndexOfLanguage("Dutch"));
    EXPECT_EQ(GlobalLocalizer()->ReadWideString("vxQBNoSuchKeyAnywhere", "English text"), "English text");
}

TEST_F(Localizer, AHandlerMayFreeALaterLocalizer)
{
    QStringList log;
    auto first = std::make_unique<TRecordingLocalizer>(log, "first");
    auto second = std::make_unique<TRecordingLocalizer>(log, "second");
    // Runs while the manager is still going through its localizers, so that pass must cope with an
    // entry vanishing before its turn. The missing "second" entry in the log shows that the freed
    // object is skipped.
    first->OnLocalize = [&](QObject *) { second.reset(); };
    // Going from -1 to 0 counts as a change and notifies, even though the English text equals the
    // default.
    Manager().SetCurrentLanguageIndex(0);
    EXPECT_EQ(log, (QStringList{"first:Invalid object name"}));
}

TEST_F(Localizer, DeletingLanguages)
{
    QStringList log;
    auto localizer = std::make_unique<TRecordingLocalizer>(log, "l");
    // The last argument makes A the default language. That is separate from being current, and
    // deleting A later leaves no default instead of choosing another.
    const int a = Manager().AddLanguageFromString("A", "[Zentiq]\nvxQBBadObjectName=a", true);
    const int b = Manager().AddLanguageFromString("B", "[Zentiq]\nvxQBBadObjectName=b");
    EXPECT_EQ(Manager().DefaultLanguage()->LanguageName(), "A");

    Manager().SetCurrentLanguageIndex(b);
    log.clear();
    // deleting an entry before the current one: the index follows its language
    Manager().DeleteLanguage(a);
    EXPECT_EQ(Manager().DefaultLanguage(), nullptr);
    // If B stood at 18, removing A before it moves it to 17. The language itself hasn't changed,
    // so the log stays empty.
    EXPECT_EQ(Manager().CurrentLanguageIndex(), b - 1);
    EXPECT_EQ(Manager().GetLanguage(Manager().CurrentLanguageIndex()), Manager().CurrentLanguage());
    EXPECT_TRUE(log.isEmpty());

    // deleting the current language makes none current first, which re-localizes
    Manager().DeleteLanguage(b - 1);
    EXPECT_EQ(log, (QStringList{"l:Invalid object name"}));
    EXPECT_EQ(Manager().CurrentLanguageIndex(), -1);
    EXPECT_EQ(Manager().LanguagesCount(), 17);
}

TEST_F(Localizer, ProgrammingErrorsAreAssertions)
{
    // The valid range is -1 to count - 1. With 17 languages, 17 and -2 are the nearest values
    // outside it.
    EXPECT_THROW(Manager().SetCurrentLanguageIndex(17), EAssertionFailed);
    EXPECT_THROW(Manager().SetCurrentLanguageIndex(-2), EAssertionFailed);
    // Never added to the manager, so it has no index and can't become current.
    TvxQBLanguageSourceString stranger("Stranger", "");
    EXPECT_THROW(Manager().SetCurrentLanguage(&stranger), EAssertionFailed);
    // The global localizer is already registered, and registering it twice is refused.
    EXPECT_THROW(Manager().AddLocalizer(GlobalLocalizer()), EAssertionFailed);
    EXPECT_THROW(GlobalLocalizer()->ReadWideString("", "x"), EAssertionFailed);
    EXPECT_THROW(GlobalLocalizer()->WriteWideString("k", "v"), EAssertionFailed); // no current language
    EXPECT_THROW(Manager().AddLanguageFromResource("X", "KLINGON.LNG"), Exception);
    // The failed resource load must not leave a half-added entry behind.
    EXPECT_EQ(Manager().LanguagesCount(), 17);
}

TEST_F(Localizer, RightToLeftLanguageGivesRightToLeftLayout)
{
    EXPECT_EQ(GlobalLocalizer()->LayoutDirection(), Qt::LeftToRight);
    Manager().SetCurrentLanguageIndex(Manager().IndexOfLanguage("Farsi"));
    EXPECT_EQ(GlobalLocalizer()->LayoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(Manager().LayoutDirection(), Qt::RightToLeft);
    Manager().SetCurrentLanguageIndex(-1);
    EXPECT_EQ(Manager().LayoutDirection(), Qt::LeftToRight);
}

// Has two methods with the same signature, so that removing one of them shows the match is made on
// object and method together.
class TListener
{
public:
    explicit TListener(QStringList &ALog, const QString &AName) : fLog(ALog), fName(AName) {}
    void Relocalized(QObject *) { fLog.append(fName + ".Relocalized"); }
    void Other(QObject *) { fLog.append(fName + ".Other"); }

private:
    QStringList &fLog;
    QString fName;
};

TEST_F(Localizer, NotificationsInRegistrationOrderAndRemovedByObjectAndMethod)
{
    QStringList log;
    // Declared before the localizer and therefore destroyed after it, so the registered pointers
    // stay valid for as long as it exists.
    TListener a(log, "a"), b(log, "b");
    TvxQBLocalizerStandalone localizer(nullptr, "S");
    localizer.RegisterLocalizeNotification(&a, &TListener::Relocalized);
    localizer.RegisterLocalizeNotification(&b, &TListener::Relocalized);
    localizer.RegisterLocalizeNotification(&a, &TListener::Other);
    localizer.OnLocalize = [&](QObject *ASender) { log.append(ASender == &localizer ? "OnLocalize" : "?"); };

    Manager().SetCurrentLanguageIndex(1);
    // Listeners run in the order they were registered, not grouped by object, which is why a.Other
    // comes after b.Relocalized. OnLocalize comes last.
    EXPECT_EQ(log, (QStringList{"a.Relocalized", "b.Relocalized", "a.Other", "OnLocalize"}));

    log.clear();
    localizer.UnregisterLocalizeNotification(&a, &TListener::Relocalized);
    localizer.UnregisterLocalizeNotification(&a, &TListener::Relocalized); // none left: nothing
    Manager().SetCurrentLanguageIndex(-1);
    EXPECT_EQ(log, (QStringList{"b.Relocalized", "a.Other", "OnLocalize"}));
    // Three were registered and one removed. OnLocalize is not counted.
    EXPECT_EQ(localizer.LocalizeNotificationsCount(), 2);
}

// A localizer that needs its defaults before it may apply a language.
class TDefaultsLocalizer : public TvxQBLocalizerStandalone
{
public:
    int Applied = 0;

protected:
    // Returning true holds back ApplyLanguage() until the defaults are stored.
    bool NeedsDefaults() const override { return true; }
    void ApplyLanguage() override { ++Applied; }
};

TEST_F(Localizer, LocalizingWaitsForStoredDefaultsWhereNeeded)
{
    TDefaultsLocalizer localizer;
    localizer.SetSectionName("S");
    Manager().SetCurrentLanguageIndex(2);
    // The language has changed, but applying it now would overwrite texts that haven't yet been
    // saved as defaults.
    EXPECT_EQ(localizer.Applied, 0);
    EXPECT_FALSE(localizer.DefaultsStored());
    // Stores the defaults and then applies the language, so the switch made earlier isn't lost; it
    // is applied once.
    localizer.Loaded();
    EXPECT_TRUE(localizer.DefaultsStored());
    EXPECT_EQ(localizer.Applied, 1);
}

TEST_F(Localizer, ListsAndWritesThroughTheLocalizer)
{
    TvxQBLocalizerStandalone localizer(nullptr, "Form");
    const QStringList defaults{"3D style", "Flat"};
    // Starts non-empty to show that reading replaces the contents of the list instead of adding to
    // them.
    QStringList items{"stale"};
    localizer.ReadStrings("cbBorderStyle.Items", items, &defaults);
    EXPECT_EQ(items, defaults); // no language: a copy of the defaults
    localizer.ReadStrings("cbBorderStyle.Items", items, nullptr);
    EXPECT_TRUE(items.isEmpty());

    // The section matches the localizer's name but holds no keys, so everything read below comes
    // from the writes. A current language is required before writing.
    const int index = Manager().AddLanguageFromString("Mine", "[Form]\n");
    Manager().SetCurrentLanguageIndex(index);
    // Written under a longer key than the one read below, yet both reach the same list: the
    // leading "gb." makes no difference.
    localizer.WriteStrings("gb.cbBorderStyle.Items", {"3D", "Flach"});
    localizer.WriteWideString("Caption", "Titel");
    localizer.ReadStrings("cbBorderStyle.Items", items, &defaults);
    EXPECT_EQ(items, (QStringList{"3D", "Flach"}));
    EXPECT_EQ(localizer.ReadWideString("Caption", "Title"), "Titel");
    // Removes the entry instead of storing an empty text, so the next read returns the caller's
    // default again.
    localizer.ClearString("Caption");
    EXPECT_EQ(localizer.ReadWideString("Caption", "Title"), "Title");
}

TEST_F(Localizer, EventBasedLanguage)
{
    // The first handler, for eight-bit texts, is left null. A wide-string handler that doesn't
    // touch AResult leaves the default standing, as the NoSyntaxProvider check shows.
    const int index = Manager().AddLanguageEventBased(
        "Events", nullptr,
        [](const QString &ASection, const QString &AKey, const QString &, QString &AResult) {
            if (AKey == "vxQBBadObjectName")
                AResult = ASection + "/" + AKey;
        },
        [](const QString &, const QString &, const QStringList *, QStringList &AResult) { AResult.append("extra"); });
    Manager().SetCurrentLanguageIndex(index);
    EXPECT_EQ(vxQBMsg::BadObjectName(), "Zentiq/vxQBBadObjectName");
    EXPECT_EQ(vxQBMsg::NoSyntaxProvider(), "Syntax provider is not specified");
    QStringList items;
    const QStringList defaults{"a"};
    GlobalLocalizer()->ReadStrings("L", items, &defaults);
    // The list handler receives AResult already filled with the defaults, so its append gives "a"
    // followed by "extra".
    EXPECT_EQ(items, (QStringList{"a", "extra"}));
    GlobalLocalizer()->WriteWideString("vxQBBadObjectName", "ignored"); // writes do nothing
    EXPECT_EQ(vxQBMsg::BadObjectName(), "Zentiq/vxQBBadObjectName");
    // eight-bit reads fall back to the wide-string handler through the code page
    EXPECT_EQ(GlobalLocalizer()->ReadString("vxQBBadObjectName", "x"), QByteArray("Zentiq/vxQBBadObjectName"));
}

TEST_F(Localizer, EightBitTextsUseTheCodePage)
{
    const int index = Manager().AddLanguageFromString(
        "Russian test", "[General Settings]\nCharSet=RUSSIAN_CHARSET\n[Zentiq]\nk=\u0414\u0430\n");
    Manager().SetCurrentLanguageIndex(index);
    EXPECT_EQ(GlobalLocalizer()->ReadString("k", "x"), QByteArray("\xC4\xE0")); // windows-1251
    // The default for eight-bit reads is already in bytes and comes back unchanged.
    EXPECT_EQ(GlobalLocalizer()->ReadString("missing", "\xC4"), QByteArray("\xC4"));
    // Writing decodes through the same code page: byte E0 becomes U+0430, which the wide read then
    // returns.
    GlobalLocalizer()->WriteString("w", QByteArray("\xE0"));
    EXPECT_EQ(GlobalLocalizer()->ReadWideString("w", "x"), QStringLiteral("\u0430"));

    // a code page without a converter here is an error, not a guess
    const int johab = Manager().AddLanguageFromString("Johab", "[General Settings]\nCharSet=JOHAB_CHARSET\n");
    Manager().SetCurrentLanguageIndex(johab);
    EXPECT_EQ(Manager().CurrentLanguage()->CodePage(), 1361u);
    // Only eight-bit access needs the converter, so selecting this language and reading wide texts
    // still work.
    EXPECT_THROW(GlobalLocalizer()->ReadString("k", "x"), EvxCodePageError);
    EXPECT_EQ(GlobalLocalizer()->ReadWideString("k", "wide texts still work"), "wide texts still work");
}

TEST_F(Localizer, FormattedTextWithABrokenTranslationNeverThrows)
{
    // Broken in two ways: %0:d is given a string, and %9 points past the three arguments.
    const int index = Manager().AddLanguageFromString(
        "Broken", "[Zentiq]\nvxQBUnexpectedTokenAt=Jeton %0:d ligne %9:d\n");
    const QVariantList args{"FROM", 3, 14};
    EXPECT_EQ(GlobalLocalizer()->FormatWideString("vxQBUnexpectedTokenAt", vxQBMsg::UnexpectedTokenAt(), args),
              " Unexpected token \"FROM\" at line 3, pos 14");
    Manager().SetCurrentLanguageIndex(index);
    // When formatting fails, the translation is returned with its placeholders unfilled. The
    // default "unused" doesn't appear, because the key exists.
    EXPECT_EQ(GlobalLocalizer()->FormatWideString("vxQBUnexpectedTokenAt", "unused", args), "Jeton %0:d ligne %9:d");
}

TEST_F(Localizer, BuiltInTranslationsOfTheSyntaxCoreMessages)
{
    Manager().SetCurrentLanguageIndex(Manager().IndexOfLanguage("German"));
    EXPECT_EQ(vxQBMsg::BadObjectName(), QStringLiteral("Ung\u00FCltiger Objektname"));
    // Read without formatting, so the placeholders and the CR LF line breaks must survive as they
    // are.
    EXPECT_EQ(vxQBMsg::ErrorExecQuery(), QStringLiteral("Fehler beim Ausf\u00FChren der Abfrage:\r\n%0:s\r\nSQL:\r\n%1:s"));
    // every built-in language fills the parse error position completely
    for (int i = 0; i < Manager().LanguagesCount(); ++i) {
        Manager().SetCurrentLanguageIndex(i);
        // The two numbers share no digit, so finding "14" can't hide a missing 3.
        const QString text = GlobalLocalizer()->FormatWideString("vxQBUnexpectedTokenAt", vxQBMsg::UnexpectedTokenAt(),
                                                                 {"SELEC", 3, 14});
        SCOPED_TRACE(Manager().CurrentLanguage()->LanguageName().toStdString() + ": " + text.toStdString());
        EXPECT_TRUE(text.contains("\"SELEC\"") && text.contains('3') && text.contains("14"));
        // A leftover percent sign would mean an unfilled placeholder, or the raw text returned
        // after failed formatting.
        EXPECT_FALSE(text.contains('%'));
    }
}

// Manages start-up and shutdown itself instead of using the fixture, since those calls are what it
// tests.
TEST(LocalizerLifetime, StartupIsIdempotentAndLocalizersMayOutliveShutdown)
{
    ShutdownLocalizer();
    StartupLocalizer();
    TvxQBLocalizerStandalone *global = GlobalLocalizer();
    StartupLocalizer();
    // The same pointer shows that the second start kept the running objects, so pointers held by
    // callers stay valid.
    EXPECT_EQ(GlobalLocalizer(), global);
    EXPECT_EQ(LanguageManager()->LanguagesCount(), 17);

    // Created while the manager runs, so it is attached to it when shutdown comes.
    auto late = std::make_unique<TvxQBLocalizerStandalone>(nullptr, "S");
    ShutdownLocalizer();
    // Shutdown detaches surviving localizers instead of leaving them a dangling pointer; their
    // reads then return the caller's default.
    EXPECT_EQ(late->LanguageManager(), nullptr);
    EXPECT_EQ(late->ReadWideString("k", "default"), "default");
    // Destroyed explicitly here to check that the destructor also works with no manager to
    // unregister from.
    late.reset();
}

} // namespace
