// The demo in another language, switched at run time through its Languages
// menu. A pseudo-language answers every text with its English default in
// marks ("⟦Open⟧"), so a text that does not follow the language shows up
// unmarked: the main window, a query window on the sample database and
// every dialog are read and each unmarked text with letters is named,
// apart from data (object and column names, file and connection names) and
// product names.

#include "builder/vxQBUnitServices.h"
#include "builder/vxQBTreeViews.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "criteria/vxCriteriaBuilder.h"
#include "demo/fuQueryStats.h"
#include "demo/fuSQLBuilderOptions.h"
#include "demo/fuZKDConnect.h"
#include "demo/fuZKDEditConnection.h"
#include "demo/fuZKDEditODBCConnection.h"
#include "demo/fuZKDMetadata.h"
#include "demo/fuZKDOptions.h"
#include "demo/fuZKDParams.h"
#include "demo/uSyntaxParamsForm.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "languages_fixture.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryNodes.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "editor/vxFindAndReplace.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSQLBuilderPlainText.h"
#include "builder/vxQueryBuilder.h"

#include <QLibraryInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QMetaProperty>
#include <QTabWidget>
#include <QToolButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

using namespace languagestest;

namespace {

const QString kPseudo = QStringLiteral("Pseudo");

// The pseudo-language's brackets: marks no English text uses itself.
const QChar kOpen(0x27E6), kClose(0x27E7);

QString Wrap(const QString &AText)
{
    return AText.isEmpty() ? AText : kOpen + AText + kClose;
}

// The pseudo-language, registered for the life of the object.
class TPseudoLanguage
{
public:
    TPseudoLanguage()
    {
        fIndex = LanguageManager()->AddLanguageEventBased(
            kPseudo,
            [](const QString &, const QString &, const QByteArray &ADefault, QByteArray &AResult) {
                AResult = ADefault.isEmpty() ? ADefault : '[' + ADefault + ']';
            },
            [](const QString &, const QString &, const QString &ADefault, QString &AResult) { AResult = Wrap(ADefault); },
            [](const QString &, const QString &, const QStringList *ADefaults, QStringList &AResult) {
                AResult.clear();
                if (ADefaults)
                    for (const QString &item : *ADefaults)
                        AResult.append(Wrap(item));
            },
            false);
    }
    ~TPseudoLanguage()
    {
        TvxQBLanguageManager *manager = LanguageManager();
        const int index = manager->IndexOfLanguage(kPseudo);
        if (index >= 0)
            manager->DeleteLanguage(index);
    }

private:
    int fIndex = -1;
};

// Words that are data or names, not texts to translate.
const QString kQuerySql = QStringLiteral(
    "SELECT c.company_name, o.order_date FROM customers c INNER JOIN orders o ON o.customer_id = c.customer_id "
    "WHERE o.freight > 10 ORDER BY o.order_date");
const QString kParamsSql =
    QStringLiteral("SELECT o.order_id FROM orders o WHERE o.customer_id = :customer AND o.order_date > :since");

QSet<QString> DataWords(const QString &ADatabase, const QStringList &AMore)
{
    QStringList words{// products and data-access layers
                      "sql", "server", "oracle", "mysql", "mariadb", "postgresql", "interbase", "firebird", "informix",
                      "sqlite", "ansi", "sybase", "db2", "microsoft", "access", "mssql", "msaccess", "jet", "ms",
                      "ado", "firedac", "odbc", "xml", "zentiq", "ase", "asa",
                      // the first query window's name
                      "noname1"};
    for (int i = 0; i < LanguageManager()->LanguagesCount(); ++i)
        words.append(LanguageManager()->GetLanguage(i)->LanguageName());
    words.append(zkddemo::SampleConnectionName());
    words.append(QSqlDatabase::drivers());
    words.append(zkdconn::OdbcDrivers());
    words.append(zkdconn::OdbcDataSources());
    words.append(ADatabase);
    words.append(AMore);
    // The queries' text (aliases, parameters).
    words.append(kQuerySql);
    words.append(kParamsSql);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("languages_names"));
        db.setDatabaseName(ADatabase);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery objects(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view')"), db);
            QStringList names;
            while (objects.next())
                names.append(objects.value(0).toString());
            for (const QString &name : names) {
                words.append(name);
                QSqlQuery columns(QStringLiteral("PRAGMA table_info(\"%1\")").arg(name), db);
                while (columns.next())
                    words.append(columns.value(1).toString());
            }
            words.append(QStringLiteral("main"));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("languages_names"));
    QSet<QString> result;
    static const QRegularExpression word(QStringLiteral("\\w+"));
    for (const QString &w : words)
        for (auto it = word.globalMatch(w); it.hasNext();)
            result.insert(it.next().captured(0).toLower());
    return result;
}

// Whether a text shown in the pseudo-language followed it: what is left
// after taking out the bracketed parts holds only data words.
bool FollowsTheLanguage(QString AText, const QSet<QString> &AData)
{
    AText.replace(QLatin1String("&&"), QLatin1String("\x01"));
    // An accelerator of its own in brackets, "(&H)" (and its hint "(H)"),
    // is a key, not a text.
    static const QRegularExpression accelerator(QStringLiteral("\\(&?\\w\\)"));
    AText.remove(accelerator);
    AText.remove(QLatin1Char('&'));
    static const QRegularExpression bracketed(QStringLiteral("\u27E6[^\u27E6\u27E7]*\u27E7"));
    for (QString before; before != AText;) {
        before = AText;
        AText.replace(bracketed, QStringLiteral(" "));
    }
    // Qualified names, web and mail addresses: a.b, a.b.c, name@host.
    static const QRegularExpression dotted(QStringLiteral("[\\w@-]+(\\.[\\w-]+)+"));
    AText.replace(dotted, QStringLiteral(" "));
    static const QRegularExpression word(QStringLiteral("\\w+"));
    static const QRegularExpression version(QStringLiteral("^\\d+[a-z]?$"));
    for (auto it = word.globalMatch(AText); it.hasNext();) {
        const QString w = it.next().captured(0).toLower();
        if (!w.contains(QRegularExpression(QStringLiteral("[^\\d_]"))) || version.match(w).hasMatch())
            continue;
        if (!AData.contains(w))
            return false;
    }
    return true;
}

class DemoLanguages : public TDemoFixture
{
protected:
    // Shows a window, reads it and hides it again.
    void ReadShown(QWidget *AWindow, const QString &AName)
    {
        AWindow->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(AWindow)) << AName.toStdString();
        Settle();
        Reader.ReadWindow(AWindow, AName);
        vxSaveScreenshot(AWindow, QStringLiteral("languages/pseudo-") + AName);
        AWindow->hide();
    }

    TTextReader Reader;
};

TEST_F(DemoLanguages, PseudoLanguageReachesEveryTextOfTheProgram)
{
    TPseudoLanguage pseudo;
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    // Switched at run time, with a query window open, as a person does.
    ASSERT_TRUE(ChooseLanguage(Main, kPseudo));
    ASSERT_EQ(LanguageManager()->CurrentLanguage()->LanguageName(), kPseudo);
    Main->BuildLanguagesMenu();

    // The builder with a query, its query tree shown; then the query run.
    w->QueryBuilder->Core()->SetSQL(kQuerySql);
    if (!w->sbShowQueryTree->isChecked())
        w->sbShowQueryTree->click();
    Settle();
    Reader.ReadWindow(Main, QStringLiteral("TMainForm"));
    demotest::SaveShot(Main, QStringLiteral("languages/pseudo-main"));
    Main->QueryRun();
    Settle();
    EXPECT_TRUE(w->IsRun()) << Messages.join(QLatin1Char('\n')).toStdString();
    // A condition in the criteria builder, with its placeholders.
    w->vxCriteriaBuilder1->Root()->AddConditionItem();
    Settle();
    Reader.ReadWindow(Main, QStringLiteral("TMainForm(run)"));
    demotest::SaveShot(Main, QStringLiteral("languages/pseudo-main-run"));
    Main->QueryBuild();
    Settle();

    // The statistics of the query.
    Main->QueryStats();
    Settle();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *stats = qobject_cast<TfmQueryStats *>(top)) {
            Reader.Texts.append({QStringLiteral("TfmQueryStats/MemoStats text"), stats->MemoStats->toPlainText()});
            ReadShown(stats, QStringLiteral("statistics"));
            stats->close();
        }

    // The dialogs that live until exit, given the window's objects.
    TfmZKDOptions *options = zkddemo::OptionsDialog();
    options->QueryBuilder = w->QueryBuilder;
    options->SQLBuilder = w->vxSQLBuilderPlainText;
    ReadShown(options, QStringLiteral("options"));
    TfmSQLBuilderOptions *format = zkddemo::SQLFormatDialog();
    format->SelectFormat = options->MainSelectFormat();
    ReadShown(format, QStringLiteral("sql-format"));
    TfmZKDMetadata *metadata = zkddemo::MetadataDialog();
    metadata->QueryBuilder = w->QueryBuilder;
    ReadShown(metadata, QStringLiteral("metadata"));

    // The dialogs made for one use, made in the language now current.
    {
        TfmZKDConnect connect;
        ReadShown(&connect, QStringLiteral("connect"));
    }
    for (const TvxConnectionType type : {ctFireDAC, ctADO}) {
        TfmZKDEditConnection edit(nullptr, type);
        edit.editName->setText(QStringLiteral("Noname1"));
        ReadShown(&edit, QStringLiteral("edit-connection-%1").arg(int(type)));
        TfmZKDConnectionStringEditor editor(nullptr, type, QString());
        ReadShown(&editor, QStringLiteral("connection-string-%1").arg(int(type)));
    }
    {
        TfmZKDEditODBCConnection odbc(nullptr);
        ReadShown(&odbc, QStringLiteral("odbc-connection"));
        TfmZKDLogin login(nullptr, zkddemo::SampleConnectionName());
        ReadShown(&login, QStringLiteral("login"));
    }
    {
        TvxUniversalSyntaxProvider provider;
        TfSyntaxParamsForm syntax(&provider);
        ReadShown(&syntax, QStringLiteral("syntax-params"));
    }
    {
        w->QueryBuilder->Core()->SetSQL(kParamsSql);
        Settle();
        TfmZKDParams params(w->QueryBuilder->Core(), nullptr);
        ASSERT_GT(params.Count(), 0);
        ReadShown(&params, QStringLiteral("parameters"));
    }
    {
        TfVxQBAboutForm about(Main);
        ReadShown(&about, QStringLiteral("about"));
    }

    // The captions of the tree nodes (query parts, metadata folders) are
    // options of the builder, set by the host or typed into the options
    // dialog (options.ini), with English defaults: settings, not texts that
    // follow the language.
    TvxQueryBuilderCore *core = w->QueryBuilder->Core();
    QStringList captions;
    for (const QObject *options : {static_cast<const QObject *>(core->TreeOptions()),
                                   static_cast<const QObject *>(core->TreeOptionsMetadata())}) {
        const QMetaObject *meta = options->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QString name = QString::fromLatin1(meta->property(i).name());
            if (name.endsWith(QLatin1String("NodeText")) || name.endsWith(QLatin1String("NodeName")))
                captions.append(meta->property(i).read(options).toString());
        }
    }
    const QSet<QString> data = DataWords(Database, captions);
    QStringList demo, components;
    for (const TShownText &t : Reader.Texts)
        if (!FollowsTheLanguage(t.Text, data))
            (t.Component ? components : demo).append(t.Where + QStringLiteral(": \"") + t.Text + QLatin1Char('"'));
    demo.removeDuplicates();
    components.removeDuplicates();
    EXPECT_GT(Reader.Texts.size(), 300);
    EXPECT_TRUE(demo.isEmpty()) << demo.size() << " texts of the demo do not follow the language:\n  "
                                << demo.join(QStringLiteral("\n  ")).toStdString();
    EXPECT_TRUE(components.isEmpty()) << components.size()
                                      << " texts of the components do not follow the language:\n  "
                                      << components.join(QStringLiteral("\n  ")).toStdString();
}

// The rule the pseudo-language test reads texts by.
TEST(DemoLanguagesRule, BracketedTextsAndDataFollowTheLanguage)
{
    const QSet<QString> data{"customers", "company_name", "sqlite"};
    // Braces stand for the pseudo-language's marks here.
    struct TCase
    {
        const char *Text;
        bool Follows;
    };
    const TCase cases[] = {
        {"{&Open}", true},
        {"{Add metadata from customers database}", true},
        {"customers.company_name", true},
        {"SQLite", true},
        {"{Cached metadata is found.}\n{Load it?}", true},
        {"12 345", true},
        {"Oracle 11g", false},
        {"Open", false},
        {"{Used Objects: }\r\ncustomers\r\n\r\nUsed Columns: ", false},
        {"{Add} Object", false},
        {"{{nested} texts}", true},
        {"[select column]", false},
        {"main.customers.company_name", true},
        {"support@zentiq.dev", true},
        {"Farsi(&H)", false},
        {"{Default}(&H)", true},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(FollowsTheLanguage(QString::fromUtf8(c.Text).replace(u'{', kOpen).replace(u'}', kClose), data),
                  c.Follows)
            << c.Text;
}

} // namespace

namespace {

const char *const kBuiltInLanguages[] = {"English",  "German",  "Spanish",   "Italian", "Chinese", "Czech",
                                         "Portuguese(Brazil)",  "Turkish", "Japanese",  "Russian", "Swedish",
                                         "French",   "Bulgarian", "Greek",   "Farsi",     "Polish",  "Dutch"};

// The dialogs whose look is kept per language: the builder options (every
// page), the connection dialog and the metadata dialog. Saves each under
// AFolder/<language>-<dialog>.png and fails for every text smaller than it asks.
void CheckDialogs(TfmZKDBuilder *AWindow, const QString &AFolder, const QString &ALanguage)
{
    const auto check = [&](QWidget *ADialog, const QString &AName) {
        for (const QString &line : vxClippedTexts(ADialog))
            ADD_FAILURE() << ALanguage.toStdString() << ", " << AName.toStdString() << ": " << line.toStdString();
    };
    const auto show = [](QWidget *ADialog) {
        ADialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ADialog));
        Settle();
    };
    const QString prefix = AFolder + QLatin1Char('/') + ALanguage + QLatin1Char('-');

    TfmZKDOptions *options = zkddemo::OptionsDialog();
    options->QueryBuilder = AWindow->QueryBuilder;
    options->SQLBuilder = AWindow->vxSQLBuilderPlainText;
    show(options);
    for (int page = options->PageControl->count() - 1; page >= 0; --page) {
        options->PageControl->setCurrentIndex(page);
        Settle();
        check(options, QStringLiteral("options page %1").arg(page));
    }
    vxSaveScreenshot(options, prefix + QStringLiteral("options"));
    options->hide();

    {
        TfmZKDConnect connect;
        show(&connect);
        check(&connect, QStringLiteral("connect"));
        vxSaveScreenshot(&connect, prefix + QStringLiteral("connect"));
        // The dialogs the connection dialog opens.
        TfmZKDEditConnection edit(&connect, ctFireDAC);
        show(&edit);
        check(&edit, QStringLiteral("edit connection"));
        vxSaveScreenshot(&edit, prefix + QStringLiteral("edit-connection"));
        TfmZKDConnectionStringEditor editor(&edit, ctFireDAC, QStringLiteral("DriverID=QPSQL;Server=localhost"));
        show(&editor);
        check(&editor, QStringLiteral("connection string"));
        vxSaveScreenshot(&editor, prefix + QStringLiteral("connection-string"));
        TfmZKDLogin login(&connect, QStringLiteral("Sample"));
        show(&login);
        check(&login, QStringLiteral("login"));
        TfmZKDEditODBCConnection odbc(&connect);
        show(&odbc);
        check(&odbc, QStringLiteral("ODBC connection"));
        vxSaveScreenshot(&odbc, prefix + QStringLiteral("odbc-connection"));
    }
    if (TfmSQLBuilderOptions *format = zkddemo::SQLFormatDialog()) {
        show(format);
        check(format, QStringLiteral("SQL format"));
        vxSaveScreenshot(format, prefix + QStringLiteral("sql-format"));
        format->hide();
    }
    // The main window's own labels and buttons (the query window's tools).
    check(AWindow->window(), QStringLiteral("main window"));

    TfmZKDMetadata *metadata = zkddemo::MetadataDialog();
    metadata->QueryBuilder = AWindow->QueryBuilder;
    show(metadata);
    for (int page = metadata->PageControl->count() - 1; page >= 0; --page) {
        metadata->PageControl->setCurrentIndex(page);
        Settle();
        check(metadata, QStringLiteral("metadata page %1").arg(page));
    }
    vxSaveScreenshot(metadata, prefix + QStringLiteral("metadata"));
    metadata->hide();
}

// The dialogs the program's commands open on a query window, each checked
// while it is open, as a person sees it: the query's properties (the
// dialect's own dialog), a table's and a link's properties, the
// metadata container editor, the About box, the add-object dialog, the
// statistics, the SQL editor's find dialog, the parameters asked before a
// run, the universal dialect's parameters and the ADO connection editor.
// Saves each under AFolder/<language>-<dialog>.png and fails for every text
// smaller than it asks.
void CheckCommandDialogs(TMainForm *AMain, TfmZKDBuilder *AWindow, const QString &AFolder, const QString &ALanguage)
{
    const QString prefix = AFolder + QLatin1Char('/') + ALanguage + QLatin1Char('-');
    const auto check = [&](QWidget *ADialog, const QString &AName) {
        for (const QString &line : vxClippedTexts(ADialog))
            ADD_FAILURE() << ALanguage.toStdString() << ", " << AName.toStdString() << ": " << line.toStdString();
        vxSaveScreenshot(ADialog, prefix + AName);
    };
    const auto modal = [&](const QString &AName, const std::function<void()> &AOpen) {
        EXPECT_TRUE(WhileModal(AOpen, [&](QDialog *ADialog) { check(ADialog, AName); }))
            << ALanguage.toStdString() << ": no dialog for " << AName.toStdString();
    };
    const auto show = [](QWidget *ADialog) {
        ADialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(ADialog));
        Settle();
    };
    TvxQueryBuilderCore *core = AWindow->QueryBuilder->Core();
    TvxUnionSubQuery *member = core->Query()->ActiveUnionSubquery();
    ASSERT_NE(member, nullptr);
    const QList<TvxDatasource *> sources = member->FromClause()->GetDatasources();
    const QList<TvxLink *> links = member->FromClause()->GetLinksRecursive();
    ASSERT_FALSE(sources.isEmpty());
    ASSERT_FALSE(links.isEmpty());

    modal(QStringLiteral("query-properties"), [&] { AWindow->sbQueryProperties->click(); });
    modal(QStringLiteral("table-properties"), [&] { sources.first()->EditProps(poMainFormCenter); });
    modal(QStringLiteral("link-properties"), [&] { links.first()->EditProps(poMainFormCenter); });
    modal(QStringLiteral("metadata-editor"), [&] { AWindow->sbEditMetadataContainer->click(); });
    modal(QStringLiteral("about"), [&] { AMain->acHelpAbout->trigger(); });
    modal(QStringLiteral("add-object"), [&] { AWindow->QueryBuilder->ShowAddObjectForm(); });

    // The statistics (a window of its own here) and the find dialog.
    AMain->QueryStats();
    Settle();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *stats = qobject_cast<TfmQueryStats *>(top); stats && stats->isVisible()) {
            check(stats, QStringLiteral("statistics"));
            stats->close();
        }
    Settle();
    AWindow->sqlEditor->ShowFindAndReplaceDialog();
    Settle();
    auto *find = dynamic_cast<QWidget *>(AWindow->sqlEditor->FindAndReplace()->View());
    EXPECT_TRUE(find && find->isVisible()) << ALanguage.toStdString() << ": no find dialog";
    if (find && find->isVisible()) {
        check(find, QStringLiteral("find"));
        find->close();
        Settle();
    }

    // The parameters of a query, asked before it runs.
    const QString sql = core->SQL();
    core->SetSQL(kParamsSql);
    Settle();
    {
        TfmZKDParams params(core, nullptr);
        EXPECT_GT(params.Count(), 0);
        show(&params);
        check(&params, QStringLiteral("parameters"));
    }
    core->SetSQL(sql);
    Settle();
    {
        TvxUniversalSyntaxProvider provider;
        TfSyntaxParamsForm syntax(&provider);
        show(&syntax);
        check(&syntax, QStringLiteral("syntax-params"));
    }
    {
        TfmZKDEditConnection ado(nullptr, ctADO);
        show(&ado);
        check(&ado, QStringLiteral("edit-connection-ado"));
    }
}

// Every dialog in every built-in language, under the fonts and palette in
// force: the main window, the settings dialogs and those of the commands.
void CheckEveryLanguage(TMainForm *AMain, TfmZKDBuilder *AWindow, const QString &AFolder)
{
    for (const char *name : kBuiltInLanguages) {
        const QString language = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        ASSERT_TRUE(ChooseLanguage(AMain, language));
        demotest::SaveShot(AMain, AFolder + QLatin1Char('/') + language + QStringLiteral("-main"));
        CheckDialogs(AWindow, AFolder, language);
        CheckCommandDialogs(AMain, AWindow, AFolder, language);
    }
    AMain->miDefault->trigger();
    Settle();
}

// The same at an 11-point font on a dark palette, into languages/11pt-dark/.
TEST_F(DemoLanguages, EveryDialogAtElevenPointsOnADarkPalette)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    w->QueryBuilder->Core()->SetSQL(kQuerySql);
    Settle();
    TFontScope font(11);
    TPaletteScope dark(DarkPalette());
    CheckEveryLanguage(Main, w, QStringLiteral("languages/11pt-dark"));
}

// And at twice the pixel ratio, light and dark, into scale2/languages/.
// Runs as test_demo_scale2 (QT_SCALE_FACTOR=2).
TEST_F(DemoLanguages, Scale2EveryDialog)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs as test_demo_scale2 (QT_SCALE_FACTOR=2)";
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    w->QueryBuilder->Core()->SetSQL(kQuerySql);
    Settle();
    CheckEveryLanguage(Main, w, QStringLiteral("scale2/languages"));
    TPaletteScope dark(DarkPalette());
    CheckEveryLanguage(Main, w, QStringLiteral("scale2/languages/dark"));
}

// Every built-in language, chosen at run time: the main window with a query
// window, and the dialogs, to build/screenshots/languages/.
TEST_F(DemoLanguages, ScreenshotsInEveryBuiltInLanguage)
{
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    w->QueryBuilder->Core()->SetSQL(kQuerySql);
    Settle();
    for (const char *name : kBuiltInLanguages) {
        const QString language = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        ASSERT_TRUE(ChooseLanguage(Main, language));
        ASSERT_EQ(LanguageManager()->CurrentLanguage()->LanguageName(), language);
        const Qt::LayoutDirection direction = LanguageManager()->CurrentLanguage()->BiDiMode();
        // The frame, its menus and the query window read in the language's direction.
        EXPECT_EQ(Main->layoutDirection(), direction);
        EXPECT_EQ(Main->MdiArea()->layoutDirection(), direction);
        EXPECT_EQ(Main->menuBar()->layoutDirection(), direction);
        EXPECT_EQ(Main->miFile->layoutDirection(), direction);
        EXPECT_EQ(w->layoutDirection(), direction);
        EXPECT_EQ(w->QueryBuilder->layoutDirection(), direction);
        demotest::SaveShot(Main, QStringLiteral("languages/") + language + QStringLiteral("-main"));
        CheckDialogs(w, QStringLiteral("languages"), language);
        CheckCommandDialogs(Main, w, QStringLiteral("languages"), language);
    }
    // Right to left, the menus open mirrored.
    ASSERT_TRUE(ChooseLanguage(Main, QStringLiteral("Farsi")));
    Main->miFile->popup(Main->mapToGlobal(QPoint(Main->width() - 20, 30)));
    Settle();
    EXPECT_EQ(Main->miFile->layoutDirection(), Qt::RightToLeft);
    vxSaveScreenshot(Main->miFile, QStringLiteral("languages/Farsi-file-menu"));
    Main->miFile->hide();
}

// The Chinese and Japanese dialogs at 144 dots per inch (a pixel ratio of
// 1.5): no text clipped. Runs as test_demo_languages_dpi144.
TEST_F(DemoLanguages, Dpi144)
{
    if (qEnvironmentVariable("QT_SCALE_FACTOR") != QLatin1String("1.5"))
        GTEST_SKIP() << "runs as test_demo_languages_dpi144 (QT_SCALE_FACTOR=1.5)";
    TfmZKDBuilder *w = Open();
    ASSERT_NE(w, nullptr);
    for (const QString &language : {QStringLiteral("Japanese"), QStringLiteral("Chinese")}) {
        ASSERT_TRUE(ChooseLanguage(Main, language));
        demotest::SaveShot(Main, QStringLiteral("languages/dpi144/") + language + QStringLiteral("-main"));
        CheckDialogs(w, QStringLiteral("languages/dpi144"), language);
    }
}

} // namespace

namespace {

// Qt's own texts (the standard buttons of a message box, the file dialogs)
// follow the language chosen, through the translations Qt ships.
TEST_F(DemoLanguages, QtOwnTextsFollowTheLanguage)
{
    ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
        << "Qt's translations are not installed: run scripts/setup (qt6-translations-l10n)";
    const auto yes = [] {
        QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
        return box.button(QMessageBox::Yes)->text();
    };
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
    ASSERT_TRUE(ChooseLanguage(Main, QStringLiteral("German")));
    EXPECT_EQ(yes(), QStringLiteral("&Ja"));
    Main->miDefault->trigger();
    Settle();
    EXPECT_EQ(LanguageManager()->CurrentLanguageIndex(), -1);
    EXPECT_EQ(yes(), QStringLiteral("&Yes"));
}

} // namespace
