// Every text of the components in a language: the paths the form localizers
// list have their keys in the shipped English file; with a pseudo-language
// current, the builder, its panes, menus and every dialog show no text that
// did not come through the localizer; with texts 40 % longer every dialog
// still gives each text the room it asks for, at 96 and at 144 dots per inch;
// and a right-to-left language lays the builder out right to left.
#include "common/test_paths.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

#include <functional>
#include <memory>

#include "builder/vxAddObject.h"
#include "builder/vxDatasourcePropsForm.h"
#include "builder/vxLinkPropsForm.h"
#include "builder/vxQBADOMetadataConnectionEdit.h"
#include "builder/vxQBLinkControl.h"
#include "builder/vxQBMetadataContainerEditor.h"
#include "builder/vxQBMetadataContainerLoad.h"
#include "builder/vxQBSelectListControl.h"
#include "builder/vxQBTreeViews.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryPropsAc.h"
#include "builder/vxQueryPropsDb2.h"
#include "builder/vxQueryPropsFb.h"
#include "builder/vxQueryPropsForm.h"
#include "builder/vxQueryPropsIb.h"
#include "builder/vxQueryPropsMS.h"
#include "builder/vxQueryPropsMY.h"
#include "builder/vxQueryPropsOracle.h"
#include "builder/vxQueryPropsSQLite.h"
#include "builder/vxQueryPropsSb.h"
#include "common/printers.h"
#include "common/vxPseudoLanguage.h"
#include "common/vxScreenshots.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLContext.h"
#include "criteria/vxCriteriaBuilder.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "editor/widgets/vxExpressionEditorController.h"
#include "editor/widgets/vxExpressionEditorView.h"
#include "editor/widgets/vxFindAndReplaceView.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "transformer/vxQueryTransformations.h"
#include "widgets/vxQBLocalizerForm.h"
#include "widgets/vxQueryPropsPg.h"

namespace {

// The names of the query's objects and fields, and its SQL words: data, not texts.
const QStringList kData{QStringLiteral("customers"), QStringLiteral("orders"), QStringLiteral("name"),
                        QStringLiteral("id"),        QStringLiteral("cid"),    QStringLiteral("c"),
                        QStringLiteral("o"),         QStringLiteral("Select"), QStringLiteral("From"),
                        QStringLiteral("Where"),     QStringLiteral("Union"),  QStringLiteral("Inner"),
                        QStringLiteral("Join"),      QStringLiteral("On"),     QStringLiteral("And"),
                        QStringLiteral("union"),     QStringLiteral("all")};

// One statement with a join, a condition and a union, so that the builder has data sources, a
// link, a criterion and more than one member whose menus and dialogs can be checked.
const char *const kSQL = "SELECT c.name, o.id FROM customers c INNER JOIN orders o ON c.id = o.cid "
                         "WHERE c.name = 'x' UNION SELECT name, id FROM customers";

// A catalog with the two tables of the query.
void FillCatalog(TvxMetadataContainer *ACatalog)
{
    TvxMetadataTable *customers = ACatalog->AddTable("customers");
    for (const char *f : {"id", "name"})
        customers->Fields()->AddField(f);
    // The fields are put in by hand and no database stands behind them, so the list is marked as
    // loaded.
    customers->Fields()->SetLoaded(true);
    TvxMetadataTable *orders = ACatalog->AddTable("orders");
    for (const char *f : {"id", "cid"})
        orders->Fields()->AddField(f);
    orders->Fields()->SetLoaded(true);
}

// One line for every caption of a builder menu (with submenus) that did not
// come through the localizer.
void UnwrappedMenuItems(const QString &AWhere, TvxMenuItem *AItem, QStringList &AOut)
{
    for (int i = 0; i < AItem->Count(); ++i) {
        TvxMenuItem *item = AItem->Items(i);
        // Separators have no caption to check.
        if (item->IsSeparator())
            continue;
        if (!vxIsLocalizedText(item->Caption, kData))
            AOut << QStringLiteral("%1: menu item \"%2\"").arg(AWhere, item->Caption);
        // Goes down into the submenu and adds the caption to the path, so a finding reads like
        // "query > caption: menu item ...". An item without children ends the descent, as its
        // count is 0.
        UnwrappedMenuItems(AWhere + QStringLiteral(" > ") + item->Caption, item, AOut);
    }
}

// A null menu gives an empty list, so an object that offers no menu counts as having nothing to
// report.
QStringList UnwrappedMenu(const QString &AWhere, TvxPopupMenu *AMenu)
{
    QStringList out;
    if (AMenu)
        UnwrappedMenuItems(AWhere, AMenu->Items(), out);
    return out;
}

// Fixture with an offline builder that already holds the statement above. Besides a test's own
// checks, TearDown fails it if the builder reported an error. The language, font and palette the
// tests change belong to the whole application, so each test has to put them back itself.
class Languages : public ::testing::Test
{
protected:
    // Runs once for the suite and not before each test, because these registrations serve the
    // whole process.
    static void SetUpTestSuite()
    {
        StartupSyntaxCore();
        RegisterMetadataDialogs();
    }

    void SetUp() override
    {
        Builder = std::make_unique<TvxQueryBuilder>();
        Builder->Core()->SetSyntaxProvider(&Syntax);
        Builder->Core()->SetWorkOffline(true);
        Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
        // The catalog is filled before the statement is set, so that the tables and fields it
        // names can be found when it is read.
        FillCatalog(Builder->Core()->MetadataContainer());
        Builder->resize(900, 600);
        Builder->Core()->SetSQL(QString::fromLatin1(kSQL));
    }

    void TearDown() override
    {
        // Destroyed before the check, so that errors reported while the builder goes down are
        // still counted.
        Builder.reset();
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    }

    TvxUnionSubQuery *Member() const { return Builder->Query()->ActiveUnionSubquery(); }
    TvxBaseSQLContext *Context() const { return Builder->Core()->SQLContext(); }

    // Every dialog and frame of the components, made for the query (loaded, not shown).
    QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> Dialogs()
    {
        // Returns makers and not finished widgets. A caller can so create each dialog afresh after
        // it has set the language, palette or font to be tested. Several of the makers capture the
        // fixture, so they may be used only while it and its builder exist.
        QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> dialogs;
        auto add = [&](const char *AName, std::function<std::unique_ptr<QWidget>()> AMake) {
            dialogs.append({QString::fromLatin1(AName), std::move(AMake)});
        };
        // The name given here also serves as a key: other code in the document picks special steps
        // for "add_object" and "metadata_wizard" by it, and it becomes part of the screenshot
        // names.
        add("join_props", [this] {
            auto form = std::make_unique<TvxLinkPropsForm>();
            form->BeginTest(Member()->FromClause()->GetLinksRecursive().first(), Context());
            // Hands the form over to a pointer of the base type. QWidget has a virtual destructor,
            // so deleting through that pointer destroys the whole form.
            return std::unique_ptr<QWidget>(form.release());
        });
        add("datasource_props", [this] {
            auto form = std::make_unique<TvxDatasourcePropsForm>();
            form->BeginTest(Member()->FromClause()->GetDatasources().first(), Context());
            return std::unique_ptr<QWidget>(form.release());
        });
        add("add_object", [this] {
            return std::make_unique<TvxAddObjectForm>(Builder.get(), Builder->Core()->MetadataContainer());
        });
        // The query property forms are made without a query, so what gets checked is the state
        // their constructors give them.
        add("query_props", [] { return std::make_unique<TvxQueryPropsForm>(); });
        add("query_props_access", [] { return std::make_unique<TvxQueryPropsAccessForm>(); });
        add("query_props_db2", [] { return std::make_unique<TvxQueryPropsDb2Form>(); });
        add("query_props_firebird", [] { return std::make_unique<TvxQueryPropsFbForm>(); });
        add("query_props_interbase", [] { return std::make_unique<TvxQueryPropsIbForm>(); });
        add("query_props_mssql", [] { return std::make_unique<TvxQueryPropsMSForm>(); });
        add("query_props_mysql", [] { return std::make_unique<TvxQueryPropsMYForm>(); });
        add("query_props_oracle", [] { return std::make_unique<TvxQueryPropsOracleForm>(); });
        add("query_props_postgresql", [] { return std::make_unique<TvxQueryPropsPgForm>(); });
        add("query_props_sqlite", [] { return std::make_unique<TvxQueryPropsSQLiteForm>(); });
        add("query_props_sybase", [] { return std::make_unique<TvxQueryPropsSbForm>(); });
        add("metadata_editor", [this] {
            return std::make_unique<TfMetadataContainerEditor>(nullptr, false, Builder->Core()->MetadataContainer());
        });
        add("metadata_wizard", [this] {
            return std::make_unique<TfvxQBMetadataContainerLoad>(nullptr, true, Builder->Core()->MetadataContainer());
        });
        add("ado_connection_frame", [] { return std::make_unique<TfrVxQBADOConnectionEdit>(nullptr); });
        add("odbc_connection_string", [] { return std::make_unique<TfVxQBODBCConnectionStringForm>(); });
        add("find_and_replace", [] { return std::make_unique<TvxFindAndReplaceView>(nullptr); });
        return dialogs;
    }

    // Declared before Builder, which is handed its address, so it is destroyed after the builder.
    TvxUniversalSyntaxProvider Syntax;
    std::unique_ptr<TvxQueryBuilder> Builder;
    QStringList Errors;
};

} // namespace

TEST_F(Languages, EveryPathAFormLocalizerListsIsReachedAndHasItsKeyInTheEnglishFile)
{
    TvxQBLanguageManager *manager = LanguageManager();
    // The file is added as a further language but not made current. It serves only to look keys
    // up, and the forms below keep the language they had.
    const int english = manager->AddLanguageFromFile(
        QStringLiteral("Shipped English"), (vxqbtest::SourceDir() + QStringLiteral("/resources/LANGUAGE/ENGLISH.LNG")));
    TvxQBLanguageSourceBase *file = manager->GetLanguage(english);
    // Returned by the lookup when a key is absent. It begins with a control character that no real
    // text would start with, so an absent key can be told from one whose text is empty.
    const QString missing = QStringLiteral("\x01missing");
    int checked = 0;
    for (const auto &[name, make] : Dialogs()) {
        std::unique_ptr<QWidget> form = make();
        for (QObject *child : form->findChildren<QObject *>()) {
            auto *localizer = dynamic_cast<TvxQBLocalizerForm *>(child);
            // A form may contain frames that bring localizers of their own. Their paths are
            // relative to the frame, so only the localizer made for this form is compared with its
            // paths.
            if (!localizer || localizer->Form() != form.get())
                continue;
            const QStringList available = localizer->AvailablePaths();
            for (const QString &path : localizer->Properties()) {
                ++checked;
                // An available entry may carry more after the path, separated by a space, so only
                // its first word is compared: "a.b more" counts as "a.b". Upper and lower case are
                // treated as the same.
                const bool reached = std::any_of(available.begin(), available.end(), [&](const QString &AEntry) {
                    return AEntry.section(QLatin1Char(' '), 0, 0).compare(path, Qt::CaseInsensitive) == 0;
                });
                EXPECT_TRUE(reached) << name.toStdString() << ": " << path.toStdString()
                                     << " is not a path of the form";
                EXPECT_NE(file->ReadWideString(localizer->SectionName(), path, missing), missing)
                    << name.toStdString() << ": [" << localizer->SectionName().toStdString() << "] "
                    << path.toStdString() << " is not in ENGLISH.LNG";
            }
        }
    }
    // Guards against an empty success: if no localizer were found, the loops would check nothing
    // and the test would still pass.
    EXPECT_GT(checked, 50);
    // The manager is shared by the whole process, and other tests walk through all its languages,
    // so the added one must not remain.
    manager->DeleteLanguage(english);
}

TEST_F(Languages, WithAPseudoLanguageEveryTextOfTheBuilderComesThroughTheLocalizer)
{
    // Shown before the pseudo-language becomes current, so this covers texts replaced in an open
    // window. The dialog test covers the other case, in which the language is there first.
    Builder->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Builder.get()));
    // Switched while the builder is open: what it shows follows.
    TvxPseudoLanguage pseudo;
    // Lets updates that were queued by the switch take effect before the texts are collected.
    QApplication::processEvents();
    QStringList out = vxUnwrappedTexts(Builder.get(), kData);
    // The grid's header is painted.
    for (auto *grid : Builder->findChildren<TvxQueryBuilderSelectListControl *>())
        for (int col = 0; col < grid->ColCount(); ++col)
            if (!vxIsLocalizedText(grid->HeaderText(col), kData))
                out << QStringLiteral("grid header %1: \"%2\"").arg(col).arg(grid->HeaderText(col));
    // The context menus of the query, its members, data sources, links and columns.
    out << UnwrappedMenu(QStringLiteral("query"), Builder->Query()->GetPopupMenu(Builder.get()));
    out << UnwrappedMenu(QStringLiteral("union member"), Member()->GetPopupMenu(Builder.get()));
    out << UnwrappedMenu(QStringLiteral("design pane"), Member()->GetPopupMenuWA(Builder.get()));
    for (TvxDatasource *ds : Member()->FromClause()->GetDatasources())
        out << UnwrappedMenu(QStringLiteral("data source ") + ds->NameInQuery(), ds->GetPopupMenu(Builder.get()));
    // Only links that have a line control in the design pane are asked. The cast gives null for
    // the others, and they are passed over.
    for (TvxLink *link : Member()->FromClause()->GetLinksRecursive())
        if (auto *line = qobject_cast<TvxQueryBuilderLinkControl *>(link->LinkControl()))
            out << UnwrappedMenu(QStringLiteral("link"), line->GetPopupMenu());
    for (int i = 0; i < Member()->SelectList()->Count(); ++i)
        out << UnwrappedMenu(QStringLiteral("column %1").arg(i),
                             Member()->SelectList()->Items(i)->GetPopupMenu(Builder.get()));
    // The findings are collected and reported together, so one run names all the missing texts and
    // not just the first.
    EXPECT_TRUE(out.isEmpty()) << out.join(QLatin1Char('\n')).toStdString();
    vxSaveScreenshot(Builder.get(), QStringLiteral("languages/pseudo_builder"));
}

TEST_F(Languages, WithAPseudoLanguageEveryDialogShowsOnlyLocalizedTexts)
{
    // In force before the first dialog is made and until the end of the test, so the constructors
    // already take their texts from it.
    TvxPseudoLanguage pseudo;
    for (const auto &[name, make] : Dialogs()) {
        std::unique_ptr<QWidget> dialog = make();
        const QStringList out = vxUnwrappedTexts(dialog.get(), kData);
        EXPECT_TRUE(out.isEmpty()) << name.toStdString() << ":\n" << out.join(QLatin1Char('\n')).toStdString();
    }
    // The SQL editor and its context menu.
    {
        TvxSqlTextEditor editor;
        editor.SetText(QString::fromLatin1(kSQL));
        EXPECT_TRUE(vxUnwrappedTexts(&editor, kData).isEmpty()) << vxUnwrappedTexts(&editor, kData).join(QLatin1Char('\n')).toStdString();
        if (QMenu *menu = editor.GetPopupMenu())
            EXPECT_TRUE(vxUnwrappedMenuTexts(menu, kData).isEmpty()) << vxUnwrappedMenuTexts(menu, kData).join(QLatin1Char('\n')).toStdString();
    }
    // The expression editor.
    {
        TvxExpressionEditor expression;
        expression.Controller()->SetQueryBuilder(Builder->Core());
        // The expression editor gets its context in two steps, first the query and then the member
        // whose columns it works on. Both precede the check, which then sees the view with its
        // contents.
        expression.Controller()->SetActiveUnionSubquery(Member());
        EXPECT_TRUE(vxUnwrappedTexts(expression.Controller()->View(), kData).isEmpty()) << vxUnwrappedTexts(expression.Controller()->View(), kData).join(QLatin1Char('\n')).toStdString();
    }
    // The criteria builder with a condition.
    {
        // Declared before the criteria builder, which is given a pointer to it, so that it is
        // destroyed after it.
        TvxQueryTransformer transformer;
        transformer.SetQueryBuilder(Builder->Core());
        TvxCriteriaBuilder criteria;
        criteria.resize(640, 100);
        criteria.SetQueryTransformer(&transformer);
        // Shown and given an event pass first, so that the rows of the condition exist when their
        // texts are read.
        criteria.show();
        QApplication::processEvents();
        EXPECT_TRUE(vxUnwrappedTexts(&criteria, kData).isEmpty()) << vxUnwrappedTexts(&criteria, kData).join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(Languages, WithTextsFortyPercentLongerEveryDialogGivesEachTextItsRoom)
{
    for (const auto &[name, make] : Dialogs()) {
        // The wizard shows one page at a time, so a single look would measure only the first. Each
        // function in the list brings up one page, and the check is given all eight. The other
        // dialogs are measured as they are made.
        if (name == QLatin1String("metadata_wizard")) {
            QList<std::function<void(QWidget *)>> pages;
            for (int page = 0; page < 8; ++page)
                pages.append([page](QWidget *AWidget) {
                    // The cast is unchecked and relies on the name: the entry called
                    // "metadata_wizard" in Dialogs has to go on making this class.
                    auto *wizard = static_cast<TfvxQBMetadataContainerLoad *>(AWidget);
                    wizard->pcPages->setCurrentIndex(page);
                });
            vxExpectLongTextsFit(name, make, pages);
        } else {
            vxExpectLongTextsFit(name, make);
        }
    }
}

namespace {

// The states each dialog is checked in: the add-object dialog with its
// lists and schema filter filled, each page of the wizard.
QList<std::function<void(QWidget *)>> LanguageCheckStates(const QString &AName)
{
    // Left empty for the other dialogs, which are then checked just as they were made.
    QList<std::function<void(QWidget *)>> states;
    if (AName == QLatin1String("add_object")) {
        states.append([](QWidget *AWidget) {
            // As with the wizard, the name alone vouches for the type, so the name here and the
            // one in Dialogs have to change together.
            auto *form = static_cast<TvxAddObjectForm *>(AWidget);
            form->FillSchemas();
            form->FillLists();
        });
    } else if (AName == QLatin1String("metadata_wizard")) {
        for (int page = 0; page < 8; ++page)
            states.append([page](QWidget *AWidget) {
                static_cast<TfvxQBMetadataContainerLoad *>(AWidget)->pcPages->setCurrentIndex(page);
            });
    }
    return states;
}

QPalette LanguagesDarkPalette()
{
    // The palette is first derived from this one colour for buttons and windows, then the roles
    // that matter for reading are set one by one. setColor without a group applies to all of them,
    // so disabled texts get the same light colour.
    const QColor window(0x35, 0x35, 0x35);
    QPalette p(window, window);
    p.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
    p.setColor(QPalette::AlternateBase, QColor(0x2d, 0x2d, 0x2d));
    p.setColor(QPalette::Button, window);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, QColor(0xe8, 0xe8, 0xe8));
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

} // namespace

// Every dialog of the components, and the builder with a query, in every
// built-in language: each text (labels, buttons, group titles, the combo
// boxes' current texts, tab captions, header captions, spin boxes' texts,
// placeholders) gets the room it asks for, at the default font and at 11
// points, on a light and on a dark palette. At twice the pixel ratio the
// same runs as test_builder_scale2.
static void CheckDialogsInEveryLanguage(TvxQueryBuilder *ABuilder,
                        const QList<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> &ADialogs,
                        const QString &AFolder)
{
    TvxQBLanguageManager *manager = LanguageManager();
    // Remembered so that it can serve as the light half of each round and be restored at the end.
    const QPalette light = QApplication::palette();
    for (int i = 0; i < manager->LanguagesCount(); ++i) {
        const QString language = manager->GetLanguage(i)->LanguageName();
        // Adds the language to failures reported inside the helpers, whose own messages need not
        // mention it.
        SCOPED_TRACE(language.toStdString());
        // Chosen before the makers run, so each dialog is built in this language.
        manager->SetCurrentLanguageIndex(i);
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? LanguagesDarkPalette() : light);
            // With the folder "languages", the dark palette and the language Farsi this gives
            // "languages/dark/Farsi-", and the dialog's name follows. Each combination thus has a
            // file of its own.
            const QString prefix = AFolder + (dark ? QStringLiteral("/dark/") : QStringLiteral("/")) + language +
                                   QLatin1Char('-');
            for (const auto &[name, make] : ADialogs)
                vxExpectTextFits(prefix + name, make, LanguageCheckStates(name));
            // The builder itself, with its query, at both fonts.
            const QFont original = QApplication::font();
            // 0 stands for the default size, which is left alone, and 11 is set as the point size.
            // Each pass starts from the original font, so sizes do not carry over.
            for (const int points : {0, 11}) {
                QFont font = original;
                if (points > 0)
                    font.setPointSize(points);
                QApplication::setFont(font);
                ABuilder->show();
                QTest::qWaitForWindowExposed(ABuilder);
                QApplication::processEvents();
                // Reported without stopping, so the remaining languages are still checked and the
                // font, palette and language are restored below.
                for (const QString &line : vxClippedTexts(ABuilder))
                    ADD_FAILURE() << language.toStdString() << (dark ? ", dark" : ", light") << ", " << points
                                  << " points, builder: " << line.toStdString();
                // One picture of the builder for each language and palette is kept, the one at the
                // larger font.
                if (points > 0)
                    vxSaveScreenshot(ABuilder, prefix + QStringLiteral("builder_11pt"));
                // Hidden so that the next pass shows it anew, with a layout made for that font and
                // palette.
                ABuilder->hide();
            }
            // Put back before the next palette, whose dialogs have to start from the default font
            // again.
            QApplication::setFont(original);
        }
    }
    QApplication::setPalette(light);
    // -1 selects none of the listed languages and so returns to the default texts for the tests
    // that follow.
    manager->SetCurrentLanguageIndex(-1);
}

TEST_F(Languages, EveryDialogInEveryBuiltInLanguageGivesEachTextItsRoom)
{
    // This test and the next are compiled into the same source but exclude each other: the scale
    // of the run decides which one does the work and which one is skipped.
    if (vxIsScale2Run())
        GTEST_SKIP() << "the scale-2 run has its own test";
    CheckDialogsInEveryLanguage(Builder.get(), Dialogs(), QStringLiteral("languages"));
}

TEST_F(Languages, Scale2EveryDialogInEveryBuiltInLanguage)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_builder_scale2 (QT_SCALE_FACTOR=2)";
    // Same check with a different folder, so the pictures at twice the scale do not replace those
    // of the normal run.
    CheckDialogsInEveryLanguage(Builder.get(), Dialogs(), QStringLiteral("scale2/languages"));
}

TEST_F(Languages, FarsiLaysTheBuilderAndItsDialogsOutRightToLeftAndBackAgain)
{
    TvxQBLanguageManager *manager = LanguageManager();
    const int farsi = manager->IndexOfLanguage(QStringLiteral("Farsi"));
    ASSERT_GE(farsi, 0) << "the built-in languages are registered";
    ASSERT_EQ(manager->GetLanguage(farsi)->BiDiMode(), Qt::RightToLeft);
    Builder->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Builder.get()));
    // The two trees may have different parents, so their own x positions cannot be compared.
    // Mapping both to the builder gives them a common origin.
    auto left = [this](QWidget *AWidget) { return AWidget->mapTo(Builder.get(), QPoint(0, 0)).x(); };
    // States the normal order first. Without it the reversed order found below would not prove
    // that anything had changed.
    ASSERT_LT(left(Builder->StructureTree()), left(Builder->MetadataTree()));

    manager->SetCurrentLanguageIndex(farsi);
    QApplication::processEvents();
    EXPECT_TRUE(Builder->isRightToLeft());
    // The sides change places: the query's structure on the right, the catalog on the left.
    EXPECT_GT(left(Builder->StructureTree()), left(Builder->MetadataTree()));
    EXPECT_TRUE(Builder->StructureTree()->isRightToLeft());
    for (auto *grid : Builder->findChildren<TvxQueryBuilderSelectListControl *>())
        EXPECT_TRUE(grid->isRightToLeft());
    vxSaveScreenshot(Builder.get(), QStringLiteral("languages/farsi_builder"));
    {
        // Made while Farsi is current, so the direction has to come from construction. The block
        // ends before the language is switched back, so these two dialogs do not see that change.
        TvxQueryPropsForm query;
        EXPECT_TRUE(query.isRightToLeft());
        TfMetadataContainerEditor editor(nullptr, false, Builder->Core()->MetadataContainer());
        // Asks a button inside the dialog and not the dialog itself, to show that the direction
        // reaches its child widgets.
        EXPECT_TRUE(editor.bOk->isRightToLeft());
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        vxSaveScreenshot(&editor, QStringLiteral("languages/farsi_metadata_editor"));
    }

    manager->SetCurrentLanguageIndex(-1);
    QApplication::processEvents();
    EXPECT_FALSE(Builder->isRightToLeft());
    EXPECT_LT(left(Builder->StructureTree()), left(Builder->MetadataTree()));
    // A new form after the switch back, to show that the direction is taken from the current
    // language each time and that nothing of the Farsi layout remains.
    TvxQueryPropsForm query;
    EXPECT_FALSE(query.isRightToLeft());
}
