// The union navigation bar of a query page: its buttons, operator glyphs and
// brackets, dragging them onto each other, and the page control's menus.
// Real widgets on Qt's offscreen platform; the reordering is also run on the
// test servers' SQLite file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QUuid>

#include <memory>
#include <set>

#include "builder/vxQBPageControl.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "common/server_settings.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxMenuModel.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxQBGraphics.h"

using namespace vxplatform;

namespace {

// Fixture that gives a test a query builder on the SQLite dialect, with tables a to d in its
// catalogue. A test calls Show() first, since Bar(), Button() and the other helpers read the
// query, its page and the widgets made for the SQL. It then acts on the bar and compares SQL() for
// the model and BarText() for the widgets, so a change that reaches just one of the two is
// noticed.
class UnionNavBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The localizer is shut down before it is started, so a test begins with freshly loaded
        // strings whatever the state it finds. Menu captions such as "Rename CTE..." are compared
        // literally later on.
        ShutdownLocalizer();
        StartupLocalizer();
        Provider = std::make_unique<TvxSQLiteSyntaxProvider>();
        Builder = std::make_unique<TvxQueryBuilder>();
        Builder->Core()->SetSyntaxProvider(Provider.get());
        // Expected SQL in these tests is written with upper-case keywords, so both expression
        // builders are set to print them that way.
        Builder->Core()->SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
        Builder->Core()->SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
        // Errors reported by the builder are collected instead of ending the test at once. A test
        // that expects none checks at its end that the list is empty and prints the messages if it
        // is not.
        Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
        TvxMetadataContainer *catalog = Builder->Core()->MetadataContainer();
        for (const char *name : {"a", "b", "c", "d"})
            catalog->AddTable(name)->Fields()->AddField(QStringLiteral("id"))->SetFieldType(ftInteger);
    }
    void TearDown() override
    {
        // The builder goes before the provider, because its core was given the provider as a raw
        // pointer and must not be left pointing at a destroyed object.
        Builder.reset();
        Provider.reset();
        ShutdownLocalizer();
    }
    void Show(const QString &ASQL)
    {
        // The SQL is set before the window is shown, so the first layout already contains the
        // query's buttons. The wait for exposure comes before activation and focus, and Settle()
        // then lets the resulting events run.
        Builder->Core()->SetSQL(ASQL);
        Builder->resize(900, 560);
        Builder->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Builder.get()));
        QApplication::setActiveWindow(Builder.get());
        Builder->setFocus();
        Settle();
    }
    static void Settle()
    {
        // Handling one event can post others, such as layout requests and repaints, so a single
        // pass may stop too early. Four passes let such chains run out; a longer chain would need
        // more.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // simplified() turns line breaks and runs of spaces into single spaces, so expected texts can
    // be one-line literals however the builder formats its output.
    QString SQL() const { return Builder->Core()->SQL().simplified(); }
    TvxSubQuery *Query() const { return Builder->Core()->Query(); }
    TvxUnionNavBar *Bar() const
    {
        // Only the root query's page is looked at; the bar of a derived table or CTE has to be
        // fetched from its own page. The query must already have its page when this is called.
        return qobject_cast<TvxQueryTabSheet *>(Query()->QueryPage())->UnionNavBar();
    }
    // The member whose FROM names ATable.
    TvxUnionSubQuery *Member(const QString &ATable) const
    {
        // The match is a case-sensitive substring of the FROM text and the first member in list
        // order wins. It therefore suits one-letter lower-case tables; two members reading the
        // same table cannot be told apart here.
        for (TvxUnionSubQuery *member : Query()->GetUnionSubQueriesList())
            if (member->FromClauseString().contains(ATable))
                return member;
        return nullptr;
    }
    TvxUnionButton *Button(const QString &ATable) const
    {
        TvxUnionSubQuery *member = Member(ATable);
        // Null comes back both when no member reads the table and when its control is not a union
        // button, so tests can assert on one value.
        return member ? qobject_cast<TvxUnionButton *>(member->UnionButton()) : nullptr;
    }
    TvxUnionOperator *Operator(TvxQueryBase *AItem) const
    {
        // The parameter is the common base type because a bracketed group carries an operator just
        // as a single member does.
        return qobject_cast<TvxUnionOperator *>(AItem->UnionOperatorControl());
    }
    TvxUnionGroup *FirstGroup() const
    {
        // Only the direct items of the root query are searched. A group nested in another group is
        // not found, which is why the rule table test below collects its groups recursively.
        for (int i = 0; i < Query()->Count(); ++i)
            if (auto *group = qobject_cast<TvxUnionGroup *>(Query()->GetItems(i)))
                return group;
        return nullptr;
    }
    QWidget *Bracket(TvxUnionGroup *AGroup, bool AClosing) const
    {
        return qobject_cast<QWidget *>(AClosing ? AGroup->RightBracket() : AGroup->LeftBracket());
    }
    // The bar as text: buttons by their table, operators by caption.
    QString BarText() const
    {
        QStringList parts;
        // The text follows the order of DisplayControls(), so it checks the order on screen and
        // not that of the model. A control that matches none of the three casts adds nothing to
        // it.
        for (QWidget *control : Bar()->DisplayControls()) {
            // isVisibleTo() asks whether the control would show if the bar did, so the result does
            // not depend on the bar's own visibility. This drops the hidden operator of the first
            // member: "a u b", not "u a u b".
            if (!control->isVisibleTo(Bar()))
                continue;
            // The text after the last space of the FROM clause stands for the button, so "FROM a"
            // gives "a". The button's own caption would not do, as it is a plain "Q".
            if (auto *button = qobject_cast<TvxUnionButton *>(control))
                parts << button->UnionSubQuery()->FromClauseString().trimmed().section(' ', -1);
            else if (auto *op = qobject_cast<TvxUnionOperator *>(control))
                parts << op->Caption();
            else if (auto *bracket = qobject_cast<TvxBracket *>(control))
                parts << bracket->text();
        }
        return parts.join(' ');
    }

    // Declared before Builder, so that it is destroyed after it even without TearDown(). Keep this
    // order, as the builder's core holds the raw pointer.
    std::unique_ptr<TvxBaseSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    QStringList Errors;
};

// The two operators differ on purpose: after a reordering, "u" and "e" show which operator went to
// which member. With two UNIONs a wrong hand-over would print the same text.
const char *const kThree = "SELECT a.id FROM a UNION SELECT b.id FROM b EXCEPT SELECT c.id FROM c";

// The universal dialect with EXCEPT, which SQLite's lacks: bracketed union groups.
class TBracketsProvider : public TvxUniversalSyntaxProvider
{
public:
    void GetUnionOperatorsList(QStringList &sl) override
    {
        // The base class fills the list first and Except is appended to it, so the universal
        // dialect's own operators stay available.
        TvxUniversalSyntaxProvider::GetUnionOperatorsList(sl);
        sl << QStringLiteral("Except");
    }
};

// Rows of a query on the SQLite file, sorted (an error as its one row).
QStringList Rows(QSqlDatabase &ADatabase, const QString &ASql)
{
    QSqlQuery query(ADatabase);
    // A failed statement yields a row with the error text instead of an empty list, so it cannot
    // pass for a query without rows and the comparison prints the reason.
    if (!query.exec(ASql))
        return {QStringLiteral("error: ") + query.lastError().text()};
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join(QStringLiteral("|"));
    }
    // Sorting makes the result independent of the order in which SQLite returns rows. Removing
    // duplicates reduces it to a set, so these helpers cannot tell UNION from UNION ALL.
    rows.sort();
    rows.removeDuplicates();
    return rows;
}

} // namespace

TEST_F(UnionNavBar, AQueryWithoutUnionsShowsOneButtonAndTheAddButton)
{
    Show("SELECT a.id FROM a");
    TvxUnionNavBar *bar = Bar();
    TvxUnionButton *button = Button("a");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Q");
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(BarText(), "a");
    EXPECT_TRUE(bar->AddUnionButton()->isEnabled());
    const int add = bar->AddUnionButton()->width();
    // The expected width is a 3 pixel left part, the button, 1 pixel and the add button. The first
    // member's hidden operator takes no room, so it does not appear in the sum.
    EXPECT_EQ(bar->CalcWidth(), 3 + button->width() + 1 + add);
    EXPECT_EQ(bar->width(), bar->CalcWidth());
    EXPECT_GE(button->width(), button->sizeHint().width());
    EXPECT_GE(button->height(), button->sizeHint().height());
    EXPECT_EQ(TvxUnionButton::FontSizeForDPI(96), 11);
    EXPECT_EQ(TvxUnionButton::FontSizeForDPI(120), 8);

    // The add button appends a member and makes it the active one.
    QTest::mouseClick(bar->AddUnionButton(), Qt::LeftButton);
    Settle();
    ASSERT_EQ(Query()->GetUnionSubQueriesList().size(), 2);
    TvxUnionSubQuery *added = Query()->GetUnionSubQueriesList().last();
    EXPECT_EQ(Query()->ActiveUnionSubquery(), added);
    auto *addedButton = qobject_cast<TvxUnionButton *>(added->UnionButton());
    ASSERT_NE(addedButton, nullptr);
    EXPECT_TRUE(addedButton->isChecked());
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(Operator(added)->Caption(), "u");
    // One more member adds one button and one operator glyph. The old button's width is counted
    // twice, so both "Q" buttons have to be equally wide.
    EXPECT_EQ(bar->CalcWidth(), 3 + 2 * button->width() + Operator(added)->width() + 1 + add);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// The add button's "+" is drawn as a person can see it: its green cross is
// at least 10 pixels across at 96 dots per inch (scaled with the screen),
// about the height of a union button's "Q", and the button fits in the bar.
TEST_F(UnionNavBar, TheAddButtonsCrossIsAsLargeAsAButtonsLetter)
{
    Show("SELECT a.id FROM a");
    QToolButton *add = Bar()->AddUnionButton();
    const QImage image = add->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = image.devicePixelRatio();
    // The box starts inside out, so the first green pixel sets all four sides. If none is found,
    // right stays at -1, which the assertion after the loop catches.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor(image.pixel(x, y));
            // Green has to be over 100 and lead both red and blue by more than 40. A pixel of (0,
            // 128, 0) counts, while a grey one of (200, 200, 200) does not, so background and
            // borders stay out of the box.
            if (c.green() > 100 && c.green() > c.red() + 40 && c.green() > c.blue() + 40) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(right, 0) << "no green cross drawn";
    // Both edges are inclusive, hence the 1. The image is measured in device pixels and the limit
    // in logical ones, so at a ratio of 2 a cross 20 pixels across counts as 10.
    EXPECT_GE((right - left + 1) / ratio, ScaleByDPI(10));
    EXPECT_GE((bottom - top + 1) / ratio, ScaleByDPI(10));
    EXPECT_LE(add->height(), Bar()->height());
    vxSaveScreenshot(Bar(), QStringLiteral("union_nav_bar_add"));
}

// On a derived table's page the bar shows its add button whole, inside the
// bar and the page.
TEST_F(UnionNavBar, ADerivedTablesPageShowsItsBarWhole)
{
    Show("SELECT q.id FROM (SELECT a.id FROM a) q");
    const QList<TvxQueryTabSheet *> pages = Builder->findChildren<TvxQueryTabSheet *>();
    // The outer query and the derived table each have a page, so fewer than two would mean that
    // the derived table's page was not made and the loop would prove nothing about it.
    ASSERT_GE(pages.size(), 2);
    for (TvxQueryTabSheet *page : pages) {
        // The page's query is made active first, so that its sheet comes to the front and is laid
        // out before the geometry is read.
        Builder->Core()->SetActiveSubQuery(page->Query());
        Settle();
        TvxUnionNavBar *bar = page->UnionNavBar();
        ASSERT_NE(bar, nullptr);
        if (!bar->isVisible())
            continue;
        QToolButton *add = bar->AddUnionButton();
        EXPECT_TRUE(bar->rect().contains(add->geometry()))
            << "add button at " << add->y() << ", " << add->height() << " high, in a bar " << bar->height() << " high";
        EXPECT_TRUE(page->rect().contains(bar->geometry()));
        vxSaveScreenshot(page, QStringLiteral("union_nav_bar_page_%1").arg(pages.indexOf(page)));
    }
}

// Boxes the builder places keep clear of the bar in the pane's top-right
// corner, whatever the pane's width (at twice the pixel ratio the pane is
// half as wide and the third box of a row used to lie under it).
TEST_F(UnionNavBar, NoBoxIsPlacedUnderTheBar)
{
    Show("SELECT a.id FROM a");
    QStringList under;
    // Seventeen widths, from 420 to 1060 in steps of 40, let the end of a row of boxes fall at
    // different distances from the bar.
    for (int width = 420; width <= 1060; width += 40) {
        Builder->resize(width, 560);
        // Emptying the SQL drops the boxes of the previous width, so that the four tables are
        // placed anew for the present one. Without it, boxes could keep positions chosen for
        // another width.
        Builder->Core()->SetSQL(QString());
        Settle();
        Builder->Core()->SetSQL("SELECT a.id FROM a, b, c, d");
        Settle();
        ASSERT_TRUE(Bar()->isVisible());
        // The bar and the boxes have different parents, so both rectangles are turned into global
        // coordinates before they are compared.
        const QRect bar(Bar()->mapToGlobal(QPoint(0, 0)), Bar()->size());
        TvxUnionSubQuery *member = Query()->ActiveUnionSubquery();
        ASSERT_NE(member, nullptr);
        for (TvxDatasource *ds : member->FromClause()->GetDatasources()) {
            auto *box = dynamic_cast<QWidget *>(ds->DSControl());
            ASSERT_NE(box, nullptr);
            const QRect r(box->mapToGlobal(QPoint(0, 0)), box->size());
            // Overlaps are collected, not asserted one by one, so a failure lists the boxes and
            // widths concerned in a single message.
            if (r.intersects(bar))
                under << QStringLiteral("%1 at width %2").arg(ds->Caption()).arg(width);
        }
    }
    EXPECT_TRUE(under.isEmpty()) << under.join(QStringLiteral("; ")).toStdString();
    vxSaveScreenshot(Builder.get(), vxIsScale2Run() ? QStringLiteral("scale2/union_bar_boxes")
                                                    : QStringLiteral("union_bar_boxes"));
}

TEST_F(UnionNavBar, OperatorGlyphsCaptionsHintsAndTheirMenu)
{
    Show("SELECT a.id FROM a UNION ALL SELECT b.id FROM b INTERSECT SELECT c.id FROM c");
    TvxUnionOperator *all = Operator(Member("b"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->Caption(), "ua");
    EXPECT_EQ(all->toolTip(), "union all");
    EXPECT_EQ(Operator(Member("c"))->Caption(), "i");
    EXPECT_FALSE(Operator(Member("a"))->isVisibleTo(Bar())) << "the first member has no operator";
    EXPECT_EQ(BarText(), "a ua b i c");
    // The glyph is square: the font's height less one.
    EXPECT_EQ(all->width(), all->height());
    // A click opens the dialect's operators, the one in use checked.
    QTest::mouseClick(all, Qt::LeftButton);
    Settle();
    TvxMenuItem *items = Builder->Core()->PopupMenu()->Items();
    QStringList captions, checked;
    for (int i = 0; i < items->Count(); ++i) {
        captions << items->Items(i)->Caption;
        if (items->Items(i)->Checked)
            checked << items->Items(i)->Caption;
    }
    // Only the first four captions are compared, so the menu may carry further items after the
    // operators. The order matters, as the next click picks its item by index.
    EXPECT_EQ(captions.mid(0, 4), QStringList({"UNION", "UNION ALL", "EXCEPT", "INTERSECT"}));
    EXPECT_EQ(checked, QStringList({"UNION ALL"}));
    // Item 2 is EXCEPT in the list just checked. The model's item is clicked and not the QMenu, so
    // the popup stays open and has to be closed below.
    items->Items(2)->Click();
    Settle();
    EXPECT_EQ(SQL(), "SELECT a.id FROM a EXCEPT SELECT b.id FROM b INTERSECT SELECT c.id FROM c");
    EXPECT_EQ(all->Caption(), "e");
    EXPECT_EQ(all->toolTip(), "except");
    // The popup is a top-level window, so it is looked up through the application and closed here;
    // otherwise it would still be open after the test's checks.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QMenu"))
            w->close();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(UnionNavBar, DraggingTheLastButtonOntoTheFirstReordersAndHandsOperatorsOver)
{
    Show(kThree);
    EXPECT_EQ(BarText(), "a u b e c");
    TvxUnionNavBar *bar = Bar();
    TvxUnionButton *a = Button("a"), *c = Button("c");
    EXPECT_TRUE(bar->AcceptsDrop(a, c));
    // The target comes first and the dragged control second. C moves left and lands before A; as
    // the first member shows no operator, its EXCEPT passes to A, while B keeps its UNION: "a u b
    // e c" becomes "c e a u b".
    bar->DropOn(a, c);
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.id FROM c EXCEPT SELECT a.id FROM a UNION SELECT b.id FROM b");
    EXPECT_EQ(BarText(), "c e a u b") << "C, now first, shows no operator";
    // The first member's button onto the last one's: it goes to the end with
    // the operator of the member that followed it.
    bar->DropOn(Button("b"), Button("c"));
    Settle();
    EXPECT_EQ(SQL(), "SELECT a.id FROM a UNION SELECT b.id FROM b EXCEPT SELECT c.id FROM c");
    EXPECT_EQ(BarText(), "a u b e c");
    // A button dropped on itself changes nothing.
    bar->DropOn(a, a);
    // The pointer a was fetched before both earlier drops, so this also relies on the buttons
    // outliving a reordering instead of being made again.
    EXPECT_EQ(SQL(), "SELECT a.id FROM a UNION SELECT b.id FROM b EXCEPT SELECT c.id FROM c");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(UnionNavBar, ReorderingMeansWhatThePrintedTextReturnsOnSQLite)
{
    const QString file = vxqbtest::ServerSetting(QStringLiteral("VXQB_SQLITE_DATABASE"));
    ASSERT_FALSE(file.isEmpty()) << "SQLite test server is not running: start it with scripts/test-servers start "
                                    "(no VXQB_SQLITE_DATABASE)";
    TvxMetadataContainer *catalog = Builder->Core()->MetadataContainer();
    // The two tables join the catalogue before Show() parses the SQL, so that customers.balance
    // and both ids are known fields by then.
    for (const char *name : {"customers", "orders"}) {
        TvxMetadataTable *table = catalog->AddTable(name);
        for (const char *field : {"id", "balance"})
            table->Fields()->AddField(QString::fromLatin1(field))->SetFieldType(ftInteger);
    }
    // A = {1, 2}, B = {1}, C = {1}: (A UNION B) EXCEPT C = {2}; (C EXCEPT A) UNION B = {1}.
    const QString a = "SELECT customers.id FROM customers";
    const QString b = "SELECT orders.id FROM orders";
    const QString c = "SELECT customers.id FROM customers WHERE customers.balance > 5";
    Show(a + " UNION " + b + " EXCEPT " + c);
    // A unique connection name keeps this connection apart from any other in Qt's process-wide
    // list, the default one included.
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        const auto set = [&](const QString &ASql) {
            const QStringList rows = Rows(db, ASql);
            return std::set<QString>(rows.begin(), rows.end());
        };
        const std::set<QString> ra = set(a), rb = set(b), rc = set(c);
        // The later results depend on this fixture data. If A were not {1, 2}, both orders might
        // return the same rows and the test would say nothing about reordering.
        ASSERT_EQ(ra, std::set<QString>({"1", "2"}));
        const auto unite = [](std::set<QString> x, const std::set<QString> &y) {
            x.insert(y.begin(), y.end());
            return x;
        };
        const auto subtract = [](std::set<QString> x, const std::set<QString> &y) {
            for (const QString &v : y)
                x.erase(v);
            return x;
        };
        const QString before = Builder->Core()->SQL();
        // SQLite evaluates compound operators from left to right with equal precedence, so the
        // expected value is built in the same way: {1, 2} with {1} is {1, 2}, less {1} leaves {2}.
        EXPECT_EQ(set(before), subtract(unite(ra, rb), rc)) << before.toStdString();

        // The members are taken by position, because the first and the third both read customers
        // and Button("customers") would return the first for either.
        TvxUnionSubQuery *third = Query()->GetUnionSubQueriesList().at(2);
        TvxUnionSubQuery *first = Query()->GetUnionSubQueriesList().at(0);
        Bar()->DropOn(qobject_cast<QWidget *>(first->UnionButton()), qobject_cast<QWidget *>(third->UnionButton()));
        Settle();
        const QString after = Builder->Core()->SQL();
        EXPECT_EQ(after.simplified(), c + " EXCEPT " + a + " UNION " + b);
        // With C in front the sets are {1} less {1, 2}, which is empty, and then united with {1},
        // which gives {1}. Before the drop the result was {2}.
        EXPECT_EQ(set(after), unite(subtract(rc, ra), rb)) << after.toStdString();
        EXPECT_NE(set(after), set(before)) << "the fixture tells the two orders apart";
        db.close();
    }
    // Qt wants no QSqlDatabase or query object on a connection when it is removed. The block above
    // ends their lifetime first; moving this line into it would make Qt warn that the connection
    // is still in use.
    QSqlDatabase::removeDatabase(name);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(UnionNavBar, BracketsMoveTheirBoundsAndAnEmptiedGroupDisappears)
{
    // The old builder has to go first, since the assignment on the next line destroys the provider
    // it points to. The new builder then needs its settings, error handler and tables once more.
    Builder.reset();
    Provider = std::make_unique<TBracketsProvider>();
    Builder = std::make_unique<TvxQueryBuilder>();
    Builder->Core()->SetSyntaxProvider(Provider.get());
    Builder->Core()->SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
    Builder->Core()->SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
    Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
    for (const char *name : {"a", "b", "c"})
        Builder->Core()->MetadataContainer()->AddTable(name)->Fields()->AddField(QStringLiteral("id"))->SetFieldType(
            ftInteger);
    Show("(SELECT a.id FROM a UNION SELECT b.id FROM b) EXCEPT SELECT c.id FROM c");
    TvxUnionGroup *group = FirstGroup();
    ASSERT_NE(group, nullptr) << SQL().toStdString();
    EXPECT_EQ(BarText(), "( a u b ) e c");
    TvxUnionNavBar *bar = Bar();
    QWidget *open = Bracket(group, false), *close = Bracket(group, true);
    // The drag rules: which drops are taken.
    struct TCase
    {
        const char *What;
        QWidget *Target;
        QWidget *Source;
        // A bracket may not pass its own partner: "(" is refused on C, which lies behind the
        // group, while ")" may go out to C or in to B. Dropping a control on itself is accepted.
        bool Accepted;
    } cases[] = {
        {"')' onto C after the group", Button("c"), close, true},
        {"')' onto B inside", Button("b"), close, true},
        {"'(' onto C after the group", Button("c"), open, false},
        {"'(' onto A inside", Button("a"), open, true},
        {"')' onto its own '(' (the group does not lie in itself)", open, close, false},
        {"a bracket onto itself", close, close, true},
        {"a button onto '('", open, Button("c"), true},
        {"the add button", bar->AddUnionButton(), Button("c"), false},
    };
    // The cases are all asked on the starting layout "( a u b ) e c", before the first drop below
    // changes it.
    for (const TCase &c : cases)
        EXPECT_EQ(bar->AcceptsDrop(c.Target, c.Source), c.Accepted) << c.What;

    // C lies to the right of ")", so the bracket lands behind it and the group takes C in. The
    // operators keep their places.
    bar->DropOn(Button("c"), close);
    Settle();
    EXPECT_EQ(SQL(), "(SELECT a.id FROM a UNION SELECT b.id FROM b EXCEPT SELECT c.id FROM c)");
    EXPECT_EQ(BarText(), "( a u b e c )");
    vxSaveScreenshot(Builder.get(), QStringLiteral("union_bar_brackets"));
    vxSaveScreenshot(bar, QStringLiteral("union_bar_brackets_close"));
    // This time ")" travels left and lands in front of B. B and C both leave the group, and A
    // alone remains between the brackets.
    bar->DropOn(Button("b"), close);
    Settle();
    EXPECT_EQ(SQL(), "(SELECT a.id FROM a) UNION SELECT b.id FROM b EXCEPT SELECT c.id FROM c");
    EXPECT_EQ(BarText(), "( a ) u b e c");
    // A's button dropped after B: the group is left empty and goes with its brackets.
    QPointer<QWidget> left = Bracket(group, false);
    bar->DropOn(Button("b"), Button("a"));
    Settle();
    // A travelled right and landed behind B, outside the brackets. B is now first, so its UNION
    // went to A, and the group without members is gone from the query.
    EXPECT_EQ(FirstGroup(), nullptr);
    EXPECT_EQ(BarText(), "b u a e c");
    // The QPointer turns null when the widget is deleted, so the check holds whether the bracket
    // is already destroyed or merely hidden.
    EXPECT_TRUE(!left || !left->isVisible());
    EXPECT_EQ(SQL(), "SELECT b.id FROM b UNION SELECT a.id FROM a EXCEPT SELECT c.id FROM c");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(UnionNavBar, AVetoedSwitchPutsTheActiveButtonDownAgain)
{
    Show(kThree);
    TvxUnionButton *a = Button("a"), *b = Button("b");
    ASSERT_EQ(Query()->ActiveUnionSubquery(), Member("a"));
    bool veto = true;
    // The handler captures veto by reference, so clearing the variable further down lifts the veto
    // without installing another handler.
    Builder->Core()->OnActiveUnionSubQueryChanging = [&](QObject *, TvxUnionSubQuery *, bool &AAllow) {
        AAllow = !veto;
    };
    QTest::mouseClick(b, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Query()->ActiveUnionSubquery(), Member("a"));
    // Clicking a checkable button changes its state before the model has its say. After a refusal
    // the check mark has to return to A, or the bar would show another member than the active one.
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(b->isChecked());
    veto = false;
    QTest::mouseClick(b, Qt::LeftButton);
    Settle();
    EXPECT_EQ(Query()->ActiveUnionSubquery(), Member("b"));
    EXPECT_TRUE(b->isChecked());
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(UnionNavBar, ADragInProgressFramesItsTargetAndDropsThroughTheEvents)
{
    Show(kThree);
    TvxUnionNavBar *bar = Bar();
    TvxUnionButton *a = Button("a"), *c = Button("c");
    // A press and a move past the threshold start the drag (QDrag returns at
    // once offscreen); its data then enters A's button and is dropped there.
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(5, 5));
    // The move is sent straight to C's button with the left button held. A move event has no
    // button of its own, hence NoButton beside LeftButton in the list of pressed ones.
    const auto move = [c](QPoint APos) {
        QMouseEvent event(QEvent::MouseMove, APos, c->mapToGlobal(APos), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(c, &event);
    };
    std::unique_ptr<QMimeData> data(bar->CreateDragData());
    move(QPoint(9, 5)); // 4 pixels across, 0 down: not yet
    // Data made while no drag is running names no source, even though the bar itself created it.
    EXPECT_EQ(bar->DragSourceOf(data.get()), nullptr);
    move(QPoint(5, 10)); // 5 pixels down: the drag starts
    // The data is made again because the first object dates from before the drag began. This one
    // belongs to the running drag and leads back to C.
    data.reset(bar->CreateDragData());
    EXPECT_EQ(bar->DragSourceOf(data.get()), c);
    QMimeData forged;
    // The bar's own MIME type is not enough to be taken as a source; the content has to belong to
    // the drag in progress as well.
    forged.setData(TvxUnionNavBar::DragMimeType(), QByteArray("1:1"));
    EXPECT_EQ(bar->DragSourceOf(&forged), nullptr) << "the data of another drag is refused";

    // The event only borrows the mime data, so the unique_ptr has to keep it alive until the drop
    // event further down has been handled.
    QDragEnterEvent enter(QPoint(4, 4), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(a, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(bar->DropTarget(), a);
    Settle();
    vxSaveScreenshot(bar, QStringLiteral("union_bar_drag_in_progress"));
    QDropEvent drop(QPointF(4, 4), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(a, &drop);
    Settle();
    EXPECT_EQ(SQL(), "SELECT c.id FROM c EXCEPT SELECT a.id FROM a UNION SELECT b.id FROM b");
    // The drop has to clear the target, otherwise A would keep its drag frame afterwards.
    EXPECT_EQ(bar->DropTarget(), nullptr);
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(UnionNavBar, ARightClickBesideTheTabsShowsNoMenu)
{
    Show("WITH x AS (SELECT b.id FROM b) SELECT x.id FROM x");
    TvxQueryBuilderPageControl *pages = Builder->findChild<TvxQueryBuilderPageControl *>();
    ASSERT_NE(pages, nullptr);
    ASSERT_GE(pages->count(), 2);
    QTabBar *tabs = pages->tabBar();
    // The menu is emptied first, so a count of 0 after both clicks shows that neither of them
    // filled it.
    Builder->Core()->ClearPopupMenu();
    // Beside the last tab: on the page control, and a release the tab bar
    // gets outside its tabs.
    const QPoint beside = tabs->mapTo(pages, QPoint(tabs->tabRect(pages->count() - 1).right() + 30, tabs->height() / 2));
    QTest::mouseClick(pages, Qt::RightButton, {}, beside);
    // This is the same kind of spot in the tab bar's own coordinates, 30 pixels right of the last
    // tab. QTest delivers to the widget it is given, so page control and tab bar need a click
    // each.
    const QPoint outside(tabs->tabRect(pages->count() - 1).right() + 30, tabs->height() / 2);
    ASSERT_EQ(tabs->tabAt(outside), -1);
    QTest::mouseClick(tabs, Qt::RightButton, {}, outside);
    EXPECT_EQ(Builder->Core()->PopupMenu()->Items()->Count(), 0);
    // On the CTE's tab: its menu.
    int cte = -1;
    // The CTE's page is found by the kind of its query, so the test does not depend on the order
    // of the tabs.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->Page(i)->Query()->IsSubQueryCTE())
            cte = i;
    ASSERT_GE(cte, 0);
    QTest::mouseClick(tabs, Qt::RightButton, {}, tabs->tabRect(cte).center());
    ASSERT_GT(Builder->Core()->PopupMenu()->Items()->Count(), 0);
    EXPECT_EQ(Builder->Core()->PopupMenu()->Items()->Items(0)->Caption, "Rename CTE...");
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QMenu"))
            w->close();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// The bar's buttons and brackets are never smaller than they ask to be, at
// the default font and at 11 points.
TEST_F(UnionNavBar, ButtonsAndBracketsPassTheSizeCheck)
{
    Builder.reset();
    Provider = std::make_unique<TBracketsProvider>();
    // The check receives a factory and a list of steps to run on the widget. The fixture's own
    // Builder stays empty here; the provider remains in the fixture, as the widgets made by the
    // factory point to it.
    vxExpectTextFits(
        QStringLiteral("union_bar"),
        [this]() -> std::unique_ptr<QWidget> {
            auto builder = std::make_unique<TvxQueryBuilder>();
            builder->Core()->SetSyntaxProvider(Provider.get());
            for (const char *name : {"a", "b", "c"})
                builder->Core()->MetadataContainer()->AddTable(name)->Fields()->AddField(QStringLiteral("id"));
            builder->Core()->SetSQL(kThree);
            builder->resize(700, 400);
            return builder;
        },
        {[](QWidget *AWidget) {
            // The cast holds because the factory above returns a TvxQueryBuilder and nothing else.
            auto *builder = static_cast<TvxQueryBuilder *>(AWidget);
            TvxUnionSubQuery *second = builder->Core()->Query()->GetUnionSubQueriesList().at(1);
            // kThree has no brackets, so B is enclosed to get a pair onto the bar: "a u ( b ) e
            // c". That accounts for the two TvxBracket children expected below.
            second->EncloseInBracketsClick();
            QApplication::processEvents();
            auto *bar = AWidget->findChild<TvxUnionNavBar *>();
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->findChildren<TvxBracket *>().size(), 2);
            for (auto *button : bar->findChildren<QToolButton *>()) {
                // Hidden buttons are left out, because the layout need not give them their full
                // size. The add button is left out of this size comparison too, but not of the
                // containment check that follows.
                if (!button->isVisibleTo(bar) || button == bar->AddUnionButton())
                    continue;
                EXPECT_GE(button->width(), button->sizeHint().width());
                EXPECT_GE(button->height(), button->sizeHint().height());
            }
            // Every control of the bar lies inside it.
            for (QWidget *control : bar->DisplayControls())
                if (control->isVisibleTo(bar))
                    EXPECT_TRUE(bar->rect().contains(control->geometry())) << control->objectName().toStdString();
        }});
}

namespace {
// Clicks the item of the builder's popup menu with that caption.
bool ClickMenuItem(TvxQueryBuilder *ABuilder, const QString &ACaption)
{
    // The caption has to match exactly, so "Remove" does not hit "Remove Brackets", and disabled
    // items are passed over. Only the top level of the menu is searched; false means that nothing
    // was clicked.
    TvxMenuItem *items = ABuilder->Core()->PopupMenu()->Items();
    for (int i = 0; i < items->Count(); ++i)
        if (items->Items(i)->Caption == ACaption && items->Items(i)->Enabled) {
            // The function returns right after the click, so the item list is not read again once
            // the command has run and may have changed it.
            items->Items(i)->Click();
            return true;
        }
    return false;
}

void CloseMenus()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QMenu"))
            w->close();
}
} // namespace

// The menus of buttons and brackets run the union commands of the model.
TEST_F(UnionNavBar, TheMenusOfButtonsAndBracketsRunTheUnionCommands)
{
    Builder.reset();
    Provider = std::make_unique<TBracketsProvider>();
    Builder = std::make_unique<TvxQueryBuilder>();
    Builder->Core()->SetSyntaxProvider(Provider.get());
    Builder->Core()->SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
    Builder->Core()->SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
    Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
    for (const char *name : {"a", "b", "c"})
        Builder->Core()->MetadataContainer()->AddTable(name)->Fields()->AddField(QStringLiteral("id"));
    Show(kThree);
    // The context menu event is sent directly to the control, which fills the core's popup menu
    // for ClickMenuItem() to search. Settle() is static, so the lambda needs no capture.
    const auto menuOf = [](QWidget *AControl) {
        const QPoint at(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, AControl->mapToGlobal(at));
        QApplication::sendEvent(AControl, &event);
        Settle();
    };
    menuOf(Button("b"));
    ASSERT_TRUE(ClickMenuItem(Builder.get(), "Enclose In Brackets"));
    Settle();
    EXPECT_EQ(BarText(), "a u ( b ) e c");
    EXPECT_EQ(SQL(), "SELECT a.id FROM a UNION (SELECT b.id FROM b) EXCEPT SELECT c.id FROM c");
    // The ")" menu moves the bracket right, then removes the brackets.
    TvxUnionGroup *group = FirstGroup();
    ASSERT_NE(group, nullptr);
    menuOf(Bracket(group, true));
    ASSERT_TRUE(ClickMenuItem(Builder.get(), "Move Right"));
    Settle();
    EXPECT_EQ(BarText(), "a u ( b e c )");
    // The group pointer from before the move is used again: "Move Right" widens the same group
    // from "( b )" to "( b e c )" and does not replace it.
    menuOf(Bracket(group, false));
    ASSERT_TRUE(ClickMenuItem(Builder.get(), "Remove Brackets"));
    Settle();
    EXPECT_EQ(FirstGroup(), nullptr);
    EXPECT_EQ(BarText(), "a u b e c");
    EXPECT_EQ(SQL(), "SELECT a.id FROM a UNION SELECT b.id FROM b EXCEPT SELECT c.id FROM c");
    // A member's Remove takes its button off the bar.
    menuOf(Button("c"));
    ASSERT_TRUE(ClickMenuItem(Builder.get(), "Remove"));
    Settle();
    EXPECT_EQ(BarText(), "a u b");
    // With C and its operator gone, the bar has to shrink to the width calculated for the controls
    // that are left.
    EXPECT_EQ(Bar()->width(), Bar()->CalcWidth());
    CloseMenus();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// Drops onto brackets move members and bracket bounds; operators stay.
TEST_F(UnionNavBar, DropsOntoBracketsFollowTheRuleTable)
{
    Builder.reset();
    Provider = std::make_unique<TBracketsProvider>();
    // A lambda cannot name itself, so it is handed itself as the last argument. A group is listed
    // before the groups inside it, which numbers them in the order of their opening brackets.
    const auto groupsOf = [](TvxUnionGroup *AGroup, QList<TvxUnionGroup *> &AList, const auto &ASelf) -> void {
        for (int i = 0; i < AGroup->Count(); ++i)
            if (auto *group = qobject_cast<TvxUnionGroup *>(AGroup->GetItems(i))) {
                AList << group;
                ASelf(group, AList, ASelf);
            }
    };
    struct TCase
    {
        const char *SQL;
        // The target and source: "a".."d" a member's button, "(0" / ")1" the
        // brackets of the n-th group in display order.
        const char *Target;
        const char *Source;
        // The bar text expected after the drop. What moves left lands just before its target and
        // what moves right just behind it: D onto "(" stays outside the group, A onto "(" becomes
        // its first member, and A onto ")" ends up after the group.
        const char *Bar;
    } cases[] = {
        {"SELECT a.id FROM a UNION (SELECT b.id FROM b EXCEPT SELECT c.id FROM c) UNION SELECT d.id FROM d", "(0",
         "d", "a u d u ( b e c )"},
        {"SELECT a.id FROM a UNION (SELECT b.id FROM b EXCEPT SELECT c.id FROM c) UNION SELECT d.id FROM d", "(0",
         "a", "( a u b e c ) u d"},
        {"SELECT a.id FROM a UNION (SELECT b.id FROM b EXCEPT SELECT c.id FROM c) UNION SELECT d.id FROM d", ")0",
         "d", "a u ( b e c u d )"},
        {"SELECT a.id FROM a UNION (SELECT b.id FROM b EXCEPT SELECT c.id FROM c) UNION SELECT d.id FROM d", ")0",
         "a", "( b e c ) u a u d"},
        {"(SELECT a.id FROM a UNION SELECT b.id FROM b) UNION (SELECT c.id FROM c EXCEPT SELECT d.id FROM d)", "(0",
         "(1", "( ( a u b ) u c e d )"},
        {"(SELECT a.id FROM a UNION SELECT b.id FROM b) UNION (SELECT c.id FROM c EXCEPT SELECT d.id FROM d)", ")1",
         ")0", "( a u b u ( c e d ) )"},
        {"SELECT a.id FROM a UNION (SELECT b.id FROM b EXCEPT SELECT c.id FROM c) UNION SELECT d.id FROM d", "(0",
         "(0", "a u ( b e c ) u d"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.SQL) + " / " + c.Source + " onto " + c.Target);
        Builder = std::make_unique<TvxQueryBuilder>();
        Builder->Core()->SetSyntaxProvider(Provider.get());
        // The keyword format is not set here, since the cases compare the bar's text and not the
        // SQL.
        Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
        for (const char *name : {"a", "b", "c", "d"})
            Builder->Core()->MetadataContainer()->AddTable(name)->Fields()->AddField(QStringLiteral("id"));
        Show(c.SQL);
        QList<TvxUnionGroup *> groups;
        // The root query is itself passed as a group but is not added to the list, so "(0" means
        // the first bracketed group and not the whole query.
        groupsOf(Query(), groups, groupsOf);
        const auto control = [&](const QString &AName) -> QWidget * {
            if (AName.size() == 1)
                return Button(AName);
            // A name such as ")1" splits into the bracket's side and the group's number. A number
            // beyond the list gives null, which the assertion below turns into a failure instead
            // of a read past the end.
            const int n = AName.mid(1).toInt();
            return n < groups.size() ? Bracket(groups[n], AName.startsWith(')')) : nullptr;
        };
        QWidget *target = control(c.Target), *source = control(c.Source);
        ASSERT_TRUE(target && source);
        EXPECT_TRUE(Bar()->AcceptsDrop(target, source));
        Bar()->DropOn(target, source);
        Settle();
        EXPECT_EQ(BarText(), c.Bar);
        // The builder is taken down before the next case makes its own, so no two windows exist at
        // once. The provider is shared by the cases and stays.
        Builder.reset();
    }
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// At twice the pixel ratio the operator glyphs are drawn for it, not magnified.
TEST_F(UnionNavBar, Scale2Screenshots)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs in test_builder_scale2 (QT_SCALE_FACTOR=2)";
    Show(kThree);
    vxSaveScreenshot(Bar(), QStringLiteral("scale2/union_bar"));
    TvxUnionOperator *op = Operator(Member("c"));
    const QImage image = op->grab().toImage();
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    // An image magnified from single scale consists of uniform 2 by 2 blocks. The loop steps from
    // block to block and stops at the first pixel that differs from its right or lower neighbour,
    // which proves detail finer than that.
    bool fine = false;
    for (int y = 0; y + 1 < image.height() && !fine; y += 2)
        for (int x = 0; x + 1 < image.width() && !fine; x += 2)
            fine = image.pixel(x, y) != image.pixel(x + 1, y) || image.pixel(x, y) != image.pixel(x, y + 1);
    EXPECT_TRUE(fine);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}
