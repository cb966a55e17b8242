// The form localizer on a real dialog: designed texts recorded once, the
// language applied at run time, no language restoring the designed texts.
#include "widgets/vxQBLocalizerForm.h"

#include "common/vxScreenshots.h"
#include "widgets_fixtures.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

// Two gaps are deliberate: there is no text for bCancel, and Columns has only Item0, so the second
// header has to keep its designed text.
const char *const GermanText = R"([General Settings]
CharSet=DEFAULT_CHARSET
[TfmTestOptions]
windowTitle=Optionen
gbAppearance.title=Darstellung
gbAppearance.cbBorderStyle.Items.Item0=Keiner
gbAppearance.cbBorderStyle.Items.Item1=Einfach
pButtons.bOk.text=Übernehmen
lUnlisted.text=Erscheint nicht
pcMain.tsGeneral.Caption=Allgemein
actRefresh.text=Aktualisieren
pcMain.tsGeneral.tvFields.Columns.Item0=Feldname
)";

// One text is enough here, because this language mainly serves the layout direction test. Its
// CharSet differs from the German block, which has to stay left to right.
const char *const HebrewText = R"([General Settings]
CharSet=HEBREW_CHARSET
[TfmTestOptions]
pButtons.bOk.text=אישור
)";

// A dialog with its localizer, and two languages added for the test (removed afterwards).
struct FormLocalizerFixture : ::testing::Test
{
    TfmTestOptions form;
    TvxQBLocalizerForm *localizer = nullptr;
    int german = -1;
    int hebrew = -1;

    void SetUp() override
    {
        // Loaded is not called here, so each test decides when the designed texts are recorded.
        // The list leaves out lUnlisted.text on purpose, although the German block has a text for
        // it.
        localizer = new TvxQBLocalizerForm(&form);
        localizer->SetProperties({
            QStringLiteral("windowTitle"),
            QStringLiteral("gbAppearance.title"),
            QStringLiteral("gbAppearance.cbBorderStyle.Items"),
            QStringLiteral("PBUTTONS.BOK.TEXT"),  // compared without regard to case
            QStringLiteral("pButtons.bCancel.text"),
            QStringLiteral("pcMain.tsGeneral.Caption"),
            QStringLiteral("actRefresh.text"),
            QStringLiteral("pcMain.tsGeneral.tvFields.Columns"),
        });
        TvxQBLanguageManager *manager = LanguageManager();
        german = manager->AddLanguageFromString(QStringLiteral("Test German"), QString::fromUtf8(GermanText));
        hebrew = manager->AddLanguageFromString(QStringLiteral("Test Hebrew"), QString::fromUtf8(HebrewText));
    }

    void TearDown() override
    {
        TvxQBLanguageManager *manager = LanguageManager();
        // Both languages are deselected before they are deleted, as the manager is shared and
        // outlives the fixture. The one added last goes first, so the index in german still holds
        // even if a deletion moves later entries down.
        manager->SetCurrentLanguageIndex(-1);
        manager->DeleteLanguage(hebrew);
        manager->DeleteLanguage(german);
    }

    void Use(int AIndex) { LanguageManager()->SetCurrentLanguageIndex(AIndex); }

    // The order here must match DesignedTexts and the German list in the test, since the lists are
    // compared position by position.
    QStringList Texts() const
    {
        return {form.windowTitle(),
                form.gbAppearance->title(),
                form.cbBorderStyle->itemText(0),
                form.cbBorderStyle->itemText(1),
                form.bOk->text(),
                form.bCancel->text(),
                form.lUnlisted->text(),
                form.pcMain->tabText(0),
                form.actRefresh->text(),
                form.tvFields->headerItem()->text(0),
                form.tvFields->headerItem()->text(1)};
    }
};

const QStringList DesignedTexts = {
    QStringLiteral("Options"), QStringLiteral("Appearance"), QStringLiteral("None"),    QStringLiteral("Single"),
    QStringLiteral("OK"),      QStringLiteral("Cancel"),     QStringLiteral("Not listed"), QStringLiteral("General"),
    QStringLiteral("Refresh"), QStringLiteral("Name"),       QStringLiteral("Type"),
};

} // namespace

TEST_F(FormLocalizerFixture, SwitchingTheLanguageRetranslatesAndNoLanguageRestoresTheDesign)
{
    EXPECT_EQ(localizer->GetSectionName(), QStringLiteral("TfmTestOptions"));

    // Nothing is applied before the designed texts are recorded.
    Use(german);
    EXPECT_FALSE(localizer->DefaultsStored());
    EXPECT_EQ(Texts(), DesignedTexts);
    // Back to no language, so that Loaded below runs on the untouched design and its first pass
    // has nothing to translate.
    Use(-1);

    int localized = 0;
    localizer->OnLocalize = [&](QObject *) { ++localized; };
    localizer->Loaded();
    EXPECT_TRUE(localizer->DefaultsStored());
    // Loaded makes one localizing pass even with no current language, which counts as 1 but
    // changes no text. Switching to German then brings the count to 2.
    EXPECT_EQ(localized, 1);
    EXPECT_EQ(Texts(), DesignedTexts);

    Use(german);
    EXPECT_EQ(localized, 2);
    EXPECT_EQ(Texts(), (QStringList{
        QStringLiteral("Optionen"), QStringLiteral("Darstellung"), QStringLiteral("Keiner"), QStringLiteral("Einfach"),
        QString::fromUtf8("Übernehmen"),
        QStringLiteral("Cancel"),      // listed, but the language has no text for it
        QStringLiteral("Not listed"),  // the language has a text, but the path is not listed
        QStringLiteral("Allgemein"), QStringLiteral("Aktualisieren"), QStringLiteral("Feldname"),
        QStringLiteral("Type"),
    }));
    form.resize(360, 320);
    form.show();
    // An assertion rather than an expectation, because the screenshot and the colour count mean
    // little for a window that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    vxSaveScreenshot(&form, QStringLiteral("form_localizer_german"));
    // A blank or barely painted form would show only a few colours, so more than 8 indicates that
    // the controls were really drawn.
    EXPECT_GT(vxDistinctColors(form.grab().toImage()), 8);

    Use(-1);
    EXPECT_EQ(Texts(), DesignedTexts);
    vxSaveScreenshot(&form, QStringLiteral("form_localizer_designed"));
}

TEST_F(FormLocalizerFixture, ARightToLeftLanguageTurnsTheControlsAround)
{
    // Without this call the language would not be applied at all, as the previous test shows.
    localizer->Loaded();
    Use(hebrew);
    EXPECT_EQ(form.bOk->text(), QString::fromUtf8("אישור"));
    EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
    // The combo box and the tree are checked as well as the form, so a direction that stops at the
    // top level is noticed.
    EXPECT_EQ(form.cbBorderStyle->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form.tvFields->layoutDirection(), Qt::RightToLeft);
    // Going straight from one language to the other, without -1 between them, must replace the
    // text and also undo the right-to-left layout.
    Use(german);
    EXPECT_EQ(form.bOk->text(), QString::fromUtf8("Übernehmen"));
    EXPECT_EQ(form.tvFields->layoutDirection(), Qt::LeftToRight);
}

TEST_F(FormLocalizerFixture, OffersThePathsItCanTranslateAndCopiesItsList)
{
    // Neither Loaded nor a language is needed for this. Each entry is a path followed by its kind
    // in brackets: "list" for Items and Columns, "wide" for the single texts checked here.
    const QStringList paths = localizer->AvailablePaths();
    for (const char *expected : {"windowTitle (wide)", "gbAppearance.cbBorderStyle.Items (list)",
                                 "pButtons.bOk.text (wide)", "pcMain.tsGeneral.Caption (wide)",
                                 "pcMain.tsGeneral.tvFields.Columns (list)", "actRefresh.text (wide)"})
        EXPECT_TRUE(paths.contains(QString::fromLatin1(expected))) << expected;
    // Qt's own parts of a widget add no segment.
    for (const QString &path : paths)
        EXPECT_FALSE(path.contains(QStringLiteral("qt_"))) << path.toStdString();

    // A second localizer on the same form starts without the fixture's list and must get it from
    // Assign. It is never loaded, so only the lists are compared.
    TvxQBLocalizerForm copy(&form);
    copy.Assign(*localizer);
    EXPECT_EQ(copy.Properties(), localizer->Properties());
}
