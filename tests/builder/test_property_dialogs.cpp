// The data-source and query properties dialogs on a real builder: what a
// data source's dialog shows for a table, a derived table, a CTE reference
// and a table function, the alias rules (a duplicate keeps the dialog open
// with the error, a derived table never loses its name), renaming a CTE,
// new function parameters and the CROSS APPLY join offer, the query
// dialog's select modes, and that every control gets the room it asks for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <memory>

#include "builder/vxDatasourcePropsForm.h"
#include "builder/vxLinkPropsForm.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryPropsForm.h"
#include "common/printers.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLContext.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {

// The fixture owns a dialect provider and a builder made for it, plus a small catalog that the
// queries read. A test sets a statement, opens a form on one of its objects, edits the form's
// controls and compares the statement the builder then prints. Messages reported to the builder's
// error handler pile up in Errors and fail the test at teardown, so errors a test expects have to
// come through CheckError or a message box.
class PropertyDialogs : public ::testing::Test
{
protected:
    // Tests start with the universal dialect; those that need another call UseProvider again,
    // which throws this builder away and makes a new one.
    void SetUp() override { UseProvider(std::make_unique<TvxUniversalSyntaxProvider>()); }
    // Has to run before SetSQL and before any pointer is taken from the builder, since the
    // statement, the data sources and the SQL context go with the old one. The catalog is filled
    // again for the new builder.
    void UseProvider(std::unique_ptr<TvxBaseSyntaxProvider> AProvider)
    {
        // The old builder was handed a raw pointer to the old provider, so it is destroyed before
        // the assignment below frees that provider.
        Builder.reset();
        Provider = std::move(AProvider);
        Builder = std::make_unique<TvxQueryBuilder>();
        // The builder gets a plain pointer; ownership stays with the fixture, which must keep the
        // provider alive for as long as the builder.
        Builder->Core()->SetSyntaxProvider(Provider.get());
        // No server: the columns of a table function are not asked for.
        Builder->Core()->SetWorkOffline(true);
        Builder->OnError = [this](QObject *, const QString &AMessage) {
            Errors << AMessage;
        };
        TvxMetadataContainer *catalog = Builder->Core()->MetadataContainer();
        for (const char *f : {"id", "name"})
            catalog->AddTable("customers")->Fields()->AddField(f);
        TvxMetadataTable *orders = catalog->AddTable("orders");
        for (const char *f : {"id", "cid"})
            orders->Fields()->AddField(f);
    }
    void TearDown() override
    {
        // Same order as in UseProvider: the builder first, then the provider it points to. Errors
        // is checked last, so a message raised while the builder is torn down counts too.
        Builder.reset();
        Provider.reset();
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    }
    void SetSQL(const QString &ASQL) { Builder->Core()->SetSQL(ASQL); }
    // Runs of white space and line breaks become single blanks, so the expected texts can be
    // written on one line whatever the formatter does with lines.
    QString SQL() const { return Builder->Core()->SQL().simplified(); }
    TvxUnionSubQuery *Member() const { return Builder->Query()->ActiveUnionSubquery(); }
    // Looks in the FROM clause of the active member for the name the query uses: "c" for
    // "customers c", "x" for a CTE read without an alias. The comparison is exact, including case,
    // and no match gives nullptr.
    TvxDatasource *Source(const QString &AName) const
    {
        for (TvxDatasource *ds : Member()->FromClause()->GetDatasources())
            if (ds->NameInQuery() == AName)
                return ds;
        return nullptr;
    }
    // The dialog on a data source, loaded but not shown.
    std::unique_ptr<TvxDatasourcePropsForm> Open(const QString &AName)
    {
        auto form = std::make_unique<TvxDatasourcePropsForm>();
        TvxDatasource *ds = Source(AName);
        // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a
        // value. A missing source therefore yields a form that was never loaded, and Edited is
        // nullptr.
        EXPECT_NE(ds, nullptr) << AName.toStdString() << " in " << SQL().toStdString();
        if (ds)
            form->BeginTest(ds, Builder->Core()->SQLContext());
        // Kept so that a test can still reach the object after its name has changed, or check that
        // it was found at all.
        Edited = ds;
        return form;
    }
    // Saves as a confirmed dialog does (EditProps: inside the object's update).
    void Save(TvxQBPropertiesForm *AForm)
    {
        auto *object = qobject_cast<TvxQueryBuilderControlOwner *>(AForm->Obj());
        // Lives until the end of the function, so both writing the form back and the notification
        // happen inside one update of the object.
        TvxModelUpdateScope scope(object);
        AForm->EndTest();
        object->NotifySQLUpdated();
    }
    // Turns the exception that refuses closing into its text; an empty string means the form may
    // close. It saves nothing, so a test can try several inputs on one form before it calls Save.
    static QString CheckError(TvxQBPropertiesForm *AForm)
    {
        try {
            AForm->CheckCanClose();
        } catch (const vxplatform::Exception &e) {
            return e.Message();
        }
        return QString();
    }

    std::unique_ptr<TvxBaseSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    TvxDatasource *Edited = nullptr;
    QStringList Errors;
};

// Runs ABody while a modal box or dialog of type T is open (the next one
// that opens), then lets the body decide how it closes.
template <typename T>
void WhenModal(std::function<void(T *)> ABody)
{
    // Must be called before the code that opens the dialog, because that call blocks until the
    // dialog closes. The timer then fires in the dialog's own event loop. ABody is captured by
    // value, as this function has long returned by then.
    QTimer::singleShot(0, [ABody] {
        auto *widget = qobject_cast<T *>(QApplication::activeModalWidget());
        // A modal widget of another type also casts to nullptr and fails here, without running the
        // body.
        ASSERT_NE(widget, nullptr) << "no " << T::staticMetaObject.className() << " is open";
        ABody(widget);
    });
}

} // namespace

TEST_F(PropertyDialogs, ATableShowsItsNameReadOnlyAndNoParameters)
{
    SetSQL("SELECT c.name FROM customers c");
    auto form = Open("c");
    EXPECT_EQ(form->windowTitle(), "Datasource Properties");
    EXPECT_EQ(form->eObj->text(), "customers");
    EXPECT_TRUE(form->eObj->isReadOnly());
    EXPECT_EQ(form->eAlias->text(), "c");
    // isHidden can be asked before the form is shown; isVisible would be false for any control of
    // an unshown form.
    EXPECT_TRUE(form->pParams->isHidden());
    form->show();
    // The heights below are compared after the window is exposed, when the layout has been
    // applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The buttons and the data-source panel: 34 + 101 at 96 dots per inch.
    EXPECT_EQ(form->height(), 135);
    EXPECT_EQ(form->pDatasource->height(), 101);
    EXPECT_EQ(form->pButtons->height(), 34);
    vxSaveScreenshot(form.get(), "datasource_props_table");
    // Unchanged and confirmed: nothing changes.
    EXPECT_EQ(CheckError(form.get()), QString());
    Save(form.get());
    EXPECT_EQ(SQL(), "Select c.name From customers c");
}

TEST_F(PropertyDialogs, ClearingAnAliasRemovesItButADerivedTableGetsAFreshName)
{
    // The two blocks build on each other: the second one opens q in the statement the first one
    // saved.
    SetSQL("SELECT c.name, q.a FROM customers c, (SELECT id AS a FROM orders) q");
    {
        auto form = Open("c");
        form->eAlias->clear();
        EXPECT_EQ(CheckError(form.get()), QString());
        Save(form.get());
        // The column reference follows: without the alias, c.name has to be printed as
        // customers.name.
        EXPECT_EQ(SQL(), "Select customers.name, q.a From customers, (Select orders.id As a From orders) q");
    }
    {
        auto form = Open("q");
        EXPECT_TRUE(form->eObj->isReadOnly());
        // Held by pointer, because the alias it gets on saving isn't known in advance and
        // Source("q") would no longer find it.
        TvxDatasource *derived = Edited;
        ASSERT_TRUE(qobject_cast<TvxDatasourceQuery *>(derived));
        form->eAlias->clear();
        EXPECT_EQ(CheckError(form.get()), QString());
        Save(form.get());
        const QString alias = derived->Alias();
        EXPECT_FALSE(alias.isEmpty());
        EXPECT_NE(alias, "q");
        // The new alias has to show up in both places: after the closing parenthesis of the
        // derived table and as the prefix of the column that was q.a.
        EXPECT_TRUE(SQL().endsWith(") " + alias)) << SQL().toStdString();
        EXPECT_TRUE(SQL().contains(alias + ".a")) << SQL().toStdString();
    }
}

TEST_F(PropertyDialogs, AnAliasMustBeFreeInItsSelectUnlessItIsTheSameName)
{
    SetSQL("SELECT c.name FROM customers c, orders o");
    auto form = Open("c");
    // Both spellings clash with orders o, so the comparison ignores case, while the message quotes
    // the alias as it was typed.
    for (const char *taken : {"o", "O"}) {
        form->eAlias->setText(taken);
        EXPECT_EQ(CheckError(form.get()), QStringLiteral("Alias \"%1\" already exists").arg(taken)) << taken;
    }
    // The current alias in other letters is the same identifier.
    form->eAlias->setText("C");
    EXPECT_EQ(CheckError(form.get()), QString());
    form->eAlias->setText("cu");
    EXPECT_EQ(CheckError(form.get()), QString());
    // The checks before this wrote nothing, so the statement goes straight from c to cu.
    Save(form.get());
    EXPECT_EQ(SQL(), "Select cu.name From customers cu, orders o");
}

TEST_F(PropertyDialogs, ADuplicateAliasKeepsTheDialogOpenWithTheErrorAndCancelChangesNothing)
{
    SetSQL("SELECT c.name FROM customers c, orders o");
    const QString before = SQL();
    QString error;
    bool reopened = false;
    // The steps nest: this body runs inside EditProps and arms the handler for the message box
    // before it clicks Ok, since that click doesn't return until the box is closed.
    WhenModal<TvxDatasourcePropsForm>([&](TvxDatasourcePropsForm *AForm) {
        AForm->eAlias->setText("o");
        // AForm is captured by value because it is a parameter of the outer lambda, which may have
        // returned when the innermost timer fires. The references point to locals of the test,
        // which outlive the blocking EditProps call.
        WhenModal<QMessageBox>([&, AForm](QMessageBox *ABox) {
            error = ABox->text();
            vxSaveScreenshot(ABox, "datasource_props_duplicate_alias");
            ABox->accept();
            // Checked one event loop pass later, so that the box has gone and the properties
            // dialog can be the active modal widget again. Cancel then ends EditProps.
            QTimer::singleShot(0, [&, AForm] {
                reopened = QApplication::activeModalWidget() == AForm;
                AForm->bCancel->click();
            });
        });
        AForm->bOk->click();
    });
    Source("c")->EditProps(poMainFormCenter);
    EXPECT_EQ(error, "Alias \"o\" already exists");
    EXPECT_TRUE(reopened);
    EXPECT_EQ(SQL(), before);
}

TEST_F(PropertyDialogs, OkThroughTheBuilderWritesTheAlias)
{
    SetSQL("SELECT c.name FROM customers c");
    // Unlike the tests using Open and Save, this goes the whole way through EditProps, with the
    // real Ok button doing the check and the write.
    WhenModal<TvxDatasourcePropsForm>([](TvxDatasourcePropsForm *AForm) {
        AForm->eAlias->setText("cust");
        AForm->bOk->click();
    });
    Source("c")->EditProps(poMainFormCenter);
    EXPECT_EQ(SQL(), "Select cust.name From customers cust");
}

TEST_F(PropertyDialogs, ACTEReferenceRenamesTheCTEForEveryReader)
{
    UseProvider(std::make_unique<TvxMSSQLSyntaxProvider>());
    // The second CTE, z, is there to provide a name that is already taken.
    SetSQL("WITH x AS (SELECT id FROM customers), z AS (SELECT id FROM orders) "
           "SELECT x.id FROM x INNER JOIN z ON x.id = z.id");
    auto form = Open("x");
    // Open merely records a missing source, so the test stops here before it reads an unloaded
    // form.
    ASSERT_NE(Edited, nullptr);
    // For a CTE reference the object name can be edited, in contrast to a table, a derived table
    // or a table function.
    EXPECT_FALSE(form->eObj->isReadOnly());
    EXPECT_EQ(form->eObj->text(), "x");
    form->eObj->setText("z");
    EXPECT_EQ(CheckError(form.get()), "Name \"z\" already exists");
    form->eObj->setText("");
    EXPECT_FALSE(CheckError(form.get()).isEmpty());
    form->eObj->setText("y");
    EXPECT_EQ(CheckError(form.get()), QString());
    Save(form.get());
    const QString sql = SQL();
    // One rename has to reach the definition in the WITH list, the FROM clause and the join
    // condition; z stays as it was.
    EXPECT_TRUE(sql.startsWith("With y As (Select customers.id From customers)")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("From y Inner Join z On y.id = z.id")) << sql.toStdString();
}

TEST_F(PropertyDialogs, NewParametersOfATableFunctionAndTheJoinOffer)
{
    UseProvider(std::make_unique<TvxMSSQLSyntaxProvider>());
    SetSQL("SELECT c.name, f.x FROM customers c, dbo.fn(1) f");
    auto form = Open("f");
    EXPECT_FALSE(form->pParams->isHidden());
    EXPECT_EQ(form->eObj->text(), "dbo.fn");
    EXPECT_EQ(form->mParams->toPlainText(), "1");
    EXPECT_TRUE(form->eObj->isReadOnly());
    // Parameters that do not parse keep the dialog open.
    for (const char *bad : {"1,,2", "1) x (", "(1"}) {
        form->mParams->setPlainText(bad);
        EXPECT_FALSE(CheckError(form.get()).isEmpty()) << bad;
    }
    // Parameters that read another data source offer to join it; Cancel
    // keeps the parameters and adds no link.
    form->mParams->setPlainText("c.id,2");
    EXPECT_EQ(CheckError(form.get()), QString());
    QStringList asked;
    // The question comes up during Save, not during CheckError, so the handler is armed just
    // before Save. Collecting the texts also shows that the box did appear.
    WhenModal<QMessageBox>([&](QMessageBox *ABox) {
        asked << ABox->text();
        vxSaveScreenshot(ABox, "datasource_props_add_join");
        ABox->button(QMessageBox::Cancel)->click();
    });
    Save(form.get());
    EXPECT_EQ(asked, QStringList{"Add join?"});
    // The edited text "c.id,2" is parsed and printed anew, hence the blank after the comma.
    EXPECT_TRUE(SQL().contains("dbo.fn(c.id, 2) f")) << SQL().toStdString();
    EXPECT_TRUE(Member()->FromClause()->GetLinksRecursive().isEmpty());
    EXPECT_FALSE(SQL().contains("Apply", Qt::CaseInsensitive)) << SQL().toStdString();
}

TEST_F(PropertyDialogs, AnsweringYesJoinsByCrossApply)
{
    UseProvider(std::make_unique<TvxMSSQLSyntaxProvider>());
    SetSQL("SELECT c.name, f.x FROM customers c, dbo.fn(1) f");
    auto form = Open("f");
    form->mParams->setPlainText("c.id");
    // Two modal windows follow one another. The handler for the link dialog has to be armed before
    // Yes is clicked, because the dialog may already be running inside that click.
    WhenModal<QMessageBox>([](QMessageBox *ABox) {
        // The new link's dialog opens next: confirm it as it stands.
        WhenModal<TvxLinkPropsForm>([](TvxLinkPropsForm *ALink) { ALink->bOk->click(); });
        ABox->button(QMessageBox::Yes)->click();
    });
    Save(form.get());
    // The comma between customers and the function has given way to the join, with the new
    // parameter in place.
    EXPECT_TRUE(SQL().contains("Cross Apply dbo.fn(c.id) f", Qt::CaseInsensitive)) << SQL().toStdString();
}

TEST_F(PropertyDialogs, EmptyParametersClearTheList)
{
    UseProvider(std::make_unique<TvxMSSQLSyntaxProvider>());
    SetSQL("SELECT f.x FROM dbo.fn(1, 2) f");
    auto form = Open("f");
    // The dialog lists the parameters with a bare comma, although the statement was written with a
    // blank after it.
    EXPECT_EQ(form->mParams->toPlainText(), "1,2");
    // An empty text passes the check, unlike the empty parameter in "1,,2"; the function keeps its
    // parentheses and prints as dbo.fn().
    form->mParams->setPlainText("");
    EXPECT_EQ(CheckError(form.get()), QString());
    Save(form.get());
    EXPECT_TRUE(SQL().contains("dbo.fn() f")) << SQL().toStdString();
}

TEST_F(PropertyDialogs, TheQueryDialogSetsTheSelectMode)
{
    // A statement, the object name of the radio button that should be checked after loading, the
    // one to choose, and how the saved statement should start. The names are looked up with
    // findChild, so they must match the form's object names.
    struct TCase
    {
        const char *SQL;
        const char *Loaded;
        const char *Choose;
        const char *Starts;
    };
    // The first three rows move between the modes in a circle: Distinct to All, All to none, none
    // to Distinct. The last one confirms the mode already set and expects it to stay.
    const TCase cases[] = {
        {"SELECT DISTINCT name FROM customers", "rbDistinct", "rbAll", "Select All name"},
        {"SELECT ALL name FROM customers", "rbAll", "rbNone", "Select name"},
        {"SELECT name FROM customers", "rbNone", "rbDistinct", "Select Distinct name"},
        {"SELECT DISTINCT name FROM customers", "rbDistinct", "rbDistinct", "Select Distinct name"},
    };
    for (const TCase &c : cases) {
        SetSQL(c.SQL);
        TvxQueryPropsForm form;
        form.BeginTest(Member(), Builder->Core()->SQLContext());
        EXPECT_EQ(form.windowTitle(), "Query Properties");
        EXPECT_TRUE(form.findChild<QRadioButton *>(c.Loaded)->isChecked()) << c.SQL;
        // Checking one radio button unchecks the others in its group, so nothing else has to be
        // cleared.
        form.findChild<QRadioButton *>(c.Choose)->setChecked(true);
        Save(&form);
        EXPECT_TRUE(SQL().startsWith(c.Starts)) << c.SQL << " -> " << SQL().toStdString();
    }
}

TEST_F(PropertyDialogs, TheQueryDialogThroughTheBuilderAndItsCancel)
{
    SetSQL("SELECT name FROM customers");
    // Cancel comes first, so that the unchanged statement proves the choice was dropped; the same
    // choice with Ok then changes that very statement.
    WhenModal<TvxQueryPropsForm>([](TvxQueryPropsForm *AForm) {
        EXPECT_EQ(AForm->rbNone->text(), "Default");
        EXPECT_EQ(AForm->bOk->text(), "Ok");
        AForm->rbDistinct->setChecked(true);
        AForm->bCancel->click();
    });
    Member()->EditProps(poMainFormCenter);
    EXPECT_EQ(SQL(), "Select name From customers");
    WhenModal<TvxQueryPropsForm>([](TvxQueryPropsForm *AForm) {
        AForm->rbDistinct->setChecked(true);
        AForm->bOk->click();
    });
    Member()->EditProps(poMainFormCenter);
    EXPECT_EQ(SQL(), "Select Distinct name From customers");
}

TEST_F(PropertyDialogs, EveryControlGetsTheRoomItAsksFor)
{
    UseProvider(std::make_unique<TvxMSSQLSyntaxProvider>());
    SetSQL("SELECT c.name, f.x FROM customers c, dbo.fn(1) f");
    // Taken after UseProvider, since the context belongs to the builder that was just created.
    TvxBaseSQLContext *context = Builder->Core()->SQLContext();
    // The factory loads the table c, and the first setup leaves it so. The second loads the
    // function f into the form, which brings up the parameters panel as well, so both layouts are
    // measured.
    vxExpectTextFits(QStringLiteral("datasource_props"),
                     [&] {
                         auto form = std::make_unique<TvxDatasourcePropsForm>();
                         form->BeginTest(Source("c"), context);
                         return form;
                     },
                     {[](QWidget *) {},
                      [&](QWidget *AForm) {
                          static_cast<TvxDatasourcePropsForm *>(AForm)->BeginTest(Source("f"), context);
                      }});
    vxExpectTextFits(QStringLiteral("query_props"), [&] {
        auto form = std::make_unique<TvxQueryPropsForm>();
        form->BeginTest(Member(), context);
        return form;
    });
}

TEST_F(PropertyDialogs, Scale2Screenshots)
{
    // Skipping leaves the test body at once; SetUp and TearDown still run.
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_builder_scale2 (QT_SCALE_FACTOR=2)";
    UseProvider(std::make_unique<TvxMSSQLSyntaxProvider>());
    SetSQL("SELECT c.name, f.x FROM customers c, dbo.fn(1) f");
    // The table function is used because its dialog shows the parameters panel too.
    auto form = Open("f");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    vxSaveScreenshot(form.get(), "scale2/datasource_props");
    TvxQueryPropsForm query;
    query.BeginTest(Member(), Builder->Core()->SQLContext());
    query.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&query));
    vxSaveScreenshot(&query, "scale2/query_props");
}

TEST_F(PropertyDialogs, TextsComeFromTheDialogsSectionOfTheLanguage)
{
    // Restarted so that the test begins with a newly started localizer; the manager is fetched
    // after that.
    ShutdownLocalizer();
    StartupLocalizer();
    TvxQBLanguageManager *manager = LanguageManager();
    ASSERT_NE(manager, nullptr);
    // The form's own section holds its caption, a label addressed by its path and the duplicate
    // alias message; the other section holds the texts of the query dialog. AddLanguageFromString
    // returns the index used to select and later delete the language.
    const int german = manager->AddLanguageFromString(QStringLiteral("Test German"), QStringLiteral(R"([General Settings]
CharSet=DEFAULT_CHARSET
[TvxDatasourcePropsForm]
Caption=Datenquelle
pDatasource.lAlias.Caption=Aliasname
vxQBDuplicatedAlias=Der Aliasname "%s" ist vergeben
[Zentiq]
vxQBQueryPropsCaption=Abfrage
vxQBButtonOk=Übernehmen
)"));
    manager->SetCurrentLanguageIndex(german);
    SetSQL("SELECT c.name FROM customers c, orders o");
    {
        auto form = Open("c");
        EXPECT_EQ(form->windowTitle(), "Datenquelle");
        EXPECT_EQ(form->lAlias->text(), "Aliasname");
        // The language has no entry for this label, so the built-in text remains.
        EXPECT_EQ(form->lObject->text(), "Object");
        form->eAlias->setText("o");
        // The alias replaces the %s of the translated message.
        EXPECT_EQ(CheckError(form.get()), "Der Aliasname \"o\" ist vergeben");
        TvxQueryPropsForm query;
        EXPECT_EQ(query.windowTitle(), "Abfrage");
        EXPECT_EQ(query.bOk->text(), "Übernehmen");
        // Back to the built-in texts while the dialogs are open.
        manager->SetCurrentLanguageIndex(-1);
        // The texts change in forms that are already open, without loading them again.
        EXPECT_EQ(form->windowTitle(), "Datasource Properties");
        EXPECT_EQ(query.bOk->text(), "Ok");
    }
    // By now the current index is -1 and both dialogs are destroyed, so the language being deleted
    // is no longer in use.
    manager->DeleteLanguage(german);
    ShutdownLocalizer();
}
