// The lookup window over the SQLite test file: pages of 100 rows where each
// page reads only its own rows, the filter box (string keys only, "%" and "_"
// plain), distinct values, type-ahead, Escape, a failing first page, and
// resizing the borderless window by its edges. The tables are temporary
// tables of the test's connection, so the shared file is left as it was.

#include "criteria/vxCriteriaBuilderLookup.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QTest>

#include "common/printers.h"
#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "core/vxQBLocalizer.h"
#include "widgets/vxEventGuard.h"
#include "criteria/vxCriteriaBuilder.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "transformer/vxQueryTransformations.h"

#if defined(VXQB_TEST_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

using namespace providerstest;

namespace {

// Gives each test a connection with two small temporary tables, the same tables entered in the
// metadata by hand, and helpers that open lookup windows on them. Windows and Exec must share this
// connection, because no other one can see the temporary tables.
class LookupSQLite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside the helper only leaves the helper. This macro passes it on, so
        // SetUp stops here and Ready stays false.
        ASSERT_NO_FATAL_FAILURE(RequireServer(kSQLite));
        SetUpQt(kSQLite, Connection);
        Provider.SetConnection(&Connection);
        Exec("CREATE TEMP TABLE nums (id integer primary key, name varchar(20))");
        // 250 rows n001 .. n250, and three names with LIKE's wildcard characters.
        Exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 250) "
             "INSERT INTO nums SELECT i, 'n' || substr('00' || i, -3, 3) FROM s");
        // These six bring the table to 256 rows. The empty name, the NULL and the second n001 must
        // not show up in the distinct list, which leaves 253 names: 250 numbered ones and the
        // three with an "a" in front.
        Exec("INSERT INTO nums VALUES (251, 'a%b'), (252, 'a_b'), (253, 'axb'), (254, ''), (255, NULL), "
             "(256, 'n001')");
        Exec("CREATE TEMP TABLE words (w varchar(20))");
        // Inserted out of order, so that a sorted list in the window shows that the statement
        // sorts.
        Exec("INSERT INTO words VALUES ('dog'), ('car'), ('apple'), ('cab'), ('cart'), ('cat')");
        Builder.SetSyntaxProvider(&Syntax);
        Builder.SetMetadataProvider(&Provider);
        TvxMetadataTable *nums = Builder.MetadataContainer()->AddTable("nums");
        // The type of the key field steers the filter: an integer key gets no test for empty
        // strings, a string key does.
        nums->Fields()->AddField("id")->SetFieldType(vxplatform::ftInteger);
        nums->Fields()->AddField("name")->SetFieldType(vxplatform::ftString);
        TvxMetadataTable *words = Builder.MetadataContainer()->AddTable("words");
        words->Fields()->AddField("w")->SetFieldType(vxplatform::ftString);
        // Sizes are remembered per window kind across windows, so a size left by an earlier test
        // would change this one.
        TvxLookupForm::ForgetSizes();
        // Set last, so TearDown touches the database only when everything above went through.
        Ready = true;
    }
    void TearDown() override
    {
        if (!Ready)
            return;
        // The temp prefix limits the drop to the temporary table, even if the shared file had a
        // table of the same name.
        Exec("DROP TABLE IF EXISTS temp.nums");
        Exec("DROP TABLE IF EXISTS temp.words");
        Provider.SetConnection(nullptr);
    }
    // Runs the statement through the provider and so on the very connection the windows read from.
    void Exec(const QString &ASql)
    {
        auto dataset = Provider.CreateSQLDataset(true, false);
        Provider.SetSQLDatasetCommand(dataset.get(), ASql);
        dataset->ExecSQL();
    }
    // The window has no parent, so the caller owns the returned pointer. The callers also switch
    // off WA_DeleteOnClose, because the window must not delete itself under their unique_ptr.
    TvxLookupForm *Table(const QString &AKey, const QString &ATable)
    {
        return TvxLookupForm::CreateSelectorFromTable(nullptr, &Syntax, &Provider, Builder.MetadataContainer(),
                                                      lfkForeignKey, AKey, ATable);
    }
    // AKey names one column of the query. The window shows the different values of that column and
    // leaves the other columns out. Ownership is as for Table.
    TvxLookupForm *Distinct(const QString &AKey, const QString &ASql)
    {
        return TvxLookupForm::CreateSelectorFromQuery(nullptr, &Syntax, &Provider, Builder.MetadataContainer(),
                                                      lfkDistinct, AKey, ASql);
    }
    // Reads only the rows loaded so far, so with more than one page of data it gives the first
    // pages and not the whole result.
    static QStringList Column(TvxLookupForm *AForm, int AColumn)
    {
        QStringList values;
        for (int row = 0; row < AForm->Model()->rowCount(); ++row)
            values << AForm->Model()->DisplayText(row, AColumn);
        return values;
    }

    bool Ready = false;
    // Declared before the provider, so it is destroyed after it and the provider does not outlive
    // its connection.
    vxplatform::TSqlConnection Connection;
    TvxFireDACMetadataProvider Provider;
    TvxSQLiteSyntaxProvider Syntax;
    TvxQueryBuilderCore Builder;
};

} // namespace

TEST_F(LookupSQLite, PagesReadOnlyTheirOwnRows)
{
    std::unique_ptr<TvxLookupForm> form(Table("id", "nums"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->ShowAt(QPoint(10, 10));
    // The first page is read while ShowAt runs, so the rows are there without waiting.
    ASSERT_EQ(form->Model()->rowCount(), 100);
    EXPECT_EQ(form->Model()->DisplayText(0, 0), "1");
    EXPECT_EQ(form->Model()->DisplayText(99, 0), "100");
    EXPECT_TRUE(form->LoadMoreButton()->isEnabled());
    EXPECT_TRUE(form->LoadAllButton()->isEnabled());
    vxSaveScreenshot(form.get(), QStringLiteral("criteria_lookup_table"));

    // "100 more": the statement skips the rows shown and asks for 100.
    QTest::mouseClick(form->LoadMoreButton(), Qt::LeftButton);
    ASSERT_EQ(form->Model()->rowCount(), 200);
    EXPECT_EQ(form->Model()->DisplayText(100, 0), "101");
    // The form keeps the statements it has run in order, here the first page and the one after it.
    ASSERT_EQ(form->ExecutedSql().size(), 2);
    EXPECT_TRUE(form->ExecutedSql().at(0).contains("LIMIT 100", Qt::CaseInsensitive)) << form->ExecutedSql().at(0).toStdString();
    // The first page starts at the top and needs no offset; the second skips exactly the 100 rows
    // already shown.
    EXPECT_FALSE(form->ExecutedSql().at(0).contains("OFFSET", Qt::CaseInsensitive)) << form->ExecutedSql().at(0).toStdString();
    EXPECT_TRUE(form->ExecutedSql().at(1).contains("OFFSET 100", Qt::CaseInsensitive)) << form->ExecutedSql().at(1).toStdString();
    // Paging by offset needs a fixed order. Without one the database may return rows in another
    // order for the next page, and rows could be repeated or missed.
    EXPECT_TRUE(form->ExecutedSql().at(1).contains("ORDER BY", Qt::CaseInsensitive)) << form->ExecutedSql().at(1).toStdString();
    // The third page has 56 rows: both buttons go off.
    EXPECT_EQ(form->FetchData(100), 56);
    // 200 rows plus 56. A page shorter than the 100 asked for proves that the end is reached,
    // which is what turns the buttons off.
    EXPECT_EQ(form->Model()->rowCount(), 256);
    EXPECT_EQ(form->Model()->DisplayText(255, 0), "256");
    EXPECT_FALSE(form->LoadMoreButton()->isEnabled());
    EXPECT_FALSE(form->LoadAllButton()->isEnabled());
    // The key is an integer: no empty-string test in the filter.
    EXPECT_FALSE(form->ExecutedSql().at(0).contains("''")) << form->ExecutedSql().at(0).toStdString();

    // "Load all" on a fresh window: everything after the first page, no limit.
    std::unique_ptr<TvxLookupForm> all(Table("id", "nums"));
    all->setAttribute(Qt::WA_DeleteOnClose, false);
    all->ShowAt(QPoint(10, 10));
    // Loads what follows the first page, 156 rows, and does not read the first 100 again.
    QTest::mouseClick(all->LoadAllButton(), Qt::LeftButton);
    EXPECT_EQ(all->Model()->rowCount(), 256);
    // Looks for the page limit and not for the word LIMIT alone, since SQLite accepts OFFSET only
    // after a LIMIT clause.
    EXPECT_FALSE(all->ExecutedSql().last().contains("LIMIT 100", Qt::CaseInsensitive))
        << all->ExecutedSql().last().toStdString();
    EXPECT_TRUE(all->ExecutedSql().last().contains("OFFSET 100", Qt::CaseInsensitive))
        << all->ExecutedSql().last().toStdString();
    EXPECT_FALSE(all->LoadMoreButton()->isEnabled());
    EXPECT_FALSE(all->LoadAllButton()->isEnabled());
}

TEST_F(LookupSQLite, ExactlyOneFullPageLeavesMoreOnUntilAnEmptyPage)
{
    // Leaves ids 1 to 100, exactly one page.
    Exec("DELETE FROM nums WHERE id > 100");
    std::unique_ptr<TvxLookupForm> form(Table("id", "nums"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->ShowAt(QPoint(10, 10));
    EXPECT_EQ(form->Model()->rowCount(), 100);
    // 100 rows were asked for and 100 came, so the window cannot tell yet whether more follow.
    // Only the empty page below settles it and turns both buttons off.
    EXPECT_TRUE(form->LoadMoreButton()->isEnabled());
    EXPECT_EQ(form->FetchData(100), 0);
    EXPECT_EQ(form->Model()->rowCount(), 100);
    EXPECT_FALSE(form->LoadMoreButton()->isEnabled());
    EXPECT_FALSE(form->LoadAllButton()->isEnabled());
}

TEST_F(LookupSQLite, DistinctTextValuesFilteredAsPlainText)
{
    // The query also returns the id, which would make each row different; the window has to take
    // the distinct values of the name alone.
    std::unique_ptr<TvxLookupForm> form(Distinct("name", "SELECT nums.id, nums.name FROM nums"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->ShowAt(QPoint(10, 10));
    // Distinct names, no NULL, no empty string, one column without a title row.
    ASSERT_EQ(form->Model()->columnCount(), 1);
    EXPECT_FALSE(form->Grid()->horizontalHeader()->isVisible());
    // The first page of the 253 names that are left.
    EXPECT_EQ(form->Model()->rowCount(), 100);
    // Sorted by character code: after the "a" the percent sign comes before the underscore and
    // that before "x", and the names with "n" follow.
    EXPECT_EQ(Column(form.get(), 0).mid(0, 4), (QStringList{"a%b", "a_b", "axb", "n001"}));
    // The name is stored with id 1 and again with id 256.
    EXPECT_EQ(Column(form.get(), 0).count("n001"), 1);
    vxSaveScreenshot(form.get(), QStringLiteral("criteria_lookup_distinct"));

    // The filter finds its text anywhere in the value: "x" finds axb, where it stands in the
    // middle. The quote matches nothing and must not break the statement either.
    const struct
    {
        const char *Filter;
        QStringList Rows;
    } cases[] = {
        {"%", {"a%b"}},           // the percent sign is a character, not "anything"
        {"_", {"a_b"}},           // so is the underscore
        {"x", {"axb"}},
        {"n24", {"n240", "n241", "n242", "n243", "n244", "n245", "n246", "n247", "n248", "n249"}},
        {"'", {}},                // a quote stays inside the literal
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Filter);
        form->FilterEdit()->setText(QString::fromUtf8(c.Filter));
        // A changed text turns Apply on. Once applied, Apply goes off until the next change and
        // Clear comes on.
        EXPECT_TRUE(form->ApplyFilterButton()->isEnabled());
        QTest::mouseClick(form->ApplyFilterButton(), Qt::LeftButton);
        EXPECT_EQ(Column(form.get(), 0), c.Rows);
        EXPECT_TRUE(form->ClearFilterButton()->isEnabled());
        EXPECT_FALSE(form->ApplyFilterButton()->isEnabled());
        // The filtered results here have ten rows or fewer, less than a page, so there is nothing
        // more to load.
        EXPECT_FALSE(form->LoadMoreButton()->isEnabled());
    }
    QTest::mouseClick(form->ClearFilterButton(), Qt::LeftButton);
    // Clearing reads the first page again without the filter, so the count is back at 100.
    EXPECT_EQ(form->Model()->rowCount(), 100);
    EXPECT_TRUE(form->FilterEdit()->text().isEmpty());
    EXPECT_FALSE(form->ClearFilterButton()->isEnabled());

    // Enter in the filter box applies it.
    form->FilterEdit()->setFocus();
    form->FilterEdit()->setText("a_");
    QTest::keyClick(form->FilterEdit(), Qt::Key_Return);
    // As a LIKE wildcard the underscore would also have let a%b and axb through.
    EXPECT_EQ(Column(form.get(), 0), QStringList{"a_b"});
}

TEST_F(LookupSQLite, TypeAheadMovesToTheNextRowWithThePrefix)
{
    std::unique_ptr<TvxLookupForm> form(Distinct("w", "SELECT words.w FROM words"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    QString chosen;
    int selected = 0;
    // Runs when the current row changes, while the second callback waits for an explicit choice.
    // Both are set before ShowAt, so nothing that happens during opening is missed.
    form->OnCurrentValueChanged = [&] { chosen = form->CurrentValue().toString(); };
    form->OnSelectCurrentValue = [&] { ++selected; };
    form->ShowAt(QPoint(10, 10));
    ASSERT_EQ(Column(form.get(), 0), (QStringList{"apple", "cab", "car", "cart", "cat", "dog"}));
    QTableView *grid = form->Grid();
    grid->setFocus();
    const auto row = [grid] { return grid->currentIndex().row(); };
    QTest::keyClick(grid, 'c');
    // The rows are apple, cab, car, cart, cat, dog with indexes 0 to 5, so "c" lands on cab.
    EXPECT_EQ(row(), 1);
    QTest::keyClick(grid, 'a');
    // "ca" still fits cab. The search starts with the current row, not below it, or a longer
    // prefix would skip a row that matches.
    EXPECT_EQ(row(), 1);
    QTest::keyClick(grid, 'R'); // letter case does not matter
    EXPECT_EQ(row(), 2);
    // The search text keeps the letters as typed; only the comparison ignores their case.
    EXPECT_EQ(form->SearchController()->SearchString(), "caR");
    EXPECT_EQ(chosen, "car");
    vxSaveScreenshot(form.get(), QStringLiteral("criteria_lookup_typeahead"));
    QTest::keyClick(grid, 't');
    // "caRt" no longer fits car in row 2, so the search moves on to cart.
    EXPECT_EQ(row(), 3);
    // Backspace takes a character back without moving.
    QTest::keyClick(grid, Qt::Key_Backspace);
    EXPECT_EQ(form->SearchController()->SearchString(), "caR");
    // Row 3, cart, also begins with the shorter text, so there is no reason to move.
    EXPECT_EQ(row(), 3);
    // A character that matches nothing clears the text and leaves the row.
    QTest::keyClick(grid, 'z');
    EXPECT_EQ(form->SearchController()->SearchString(), "");
    EXPECT_EQ(row(), 3);
    // A new first character searches from the top again.
    QTest::keyClick(grid, 'a');
    // apple lies above row 3, so a search that only went downwards would not find it.
    EXPECT_EQ(row(), 0);
    // Enter picks the row.
    QTest::keyClick(grid, Qt::Key_Return);
    // Enter reports the choice once; the moves before it had only changed the current value.
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(form->CurrentValue().toString(), "apple");
    // The controller accepts a grid and not just any widget: the form itself is refused with an
    // exception.
    EXPECT_THROW(TvxIncrementalGridSearchController::CreateFromGrid(form.get()), vxplatform::Exception);
}

TEST_F(LookupSQLite, CurrentValueIsLocatedAndEscapeHidesRememberingTheSize)
{
    std::unique_ptr<TvxLookupForm> form(Table("id", "nums"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // Set before the window opens, so that the row can be found when the first page arrives. Ids
    // start at 1 and rows at 0, so id 42 is row 41.
    form->SetCurrentValue(QVariant(qint64(42)));
    int done = 0;
    form->OnDone = [&] { ++done; };
    form->ShowAt(QPoint(10, 10));
    EXPECT_EQ(form->Grid()->currentIndex().row(), 41);
    // A size that differs from the default, so that the later checks cannot pass by accident.
    form->resize(400, 330);
    QTest::keyClick(form->Grid(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(TvxLookupForm::RememberedSize(lfkForeignKey), QSize(400, 330));
    // Sizes are kept apart by window kind. SetUp cleared them, so the kind that was not resized
    // still has none.
    EXPECT_FALSE(TvxLookupForm::RememberedSize(lfkDistinct).isValid());
    // The next window of the kind opens at that size.
    std::unique_ptr<TvxLookupForm> next(Table("id", "nums"));
    next->setAttribute(Qt::WA_DeleteOnClose, false);
    next->ShowAt(QPoint(10, 10));
    // The second window is a new object, so the size can only have come from the remembered one.
    EXPECT_EQ(next->size(), QSize(400, 330));
}

TEST_F(LookupSQLite, FailingFirstPageHidesTheWindowSilently)
{
    // Creating the window does not fail on an unknown table; the error comes with the first page,
    // when the statement runs.
    std::unique_ptr<TvxLookupForm> form(Table("id", "no_such_table"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    int done = 0;
    form->OnDone = [&] { ++done; };
    QStringList errors;
    // The handler is global and captures a local list, so the old one has to be put back before
    // the test returns.
    const TvxApplicationErrorHandler old =
        SetApplicationErrorHandler([&](const QString &AMessage) { errors << AMessage; });
    form->ShowAt(QPoint(10, 10));
    // The window may hide only after ShowAt has returned, so the check waits for it.
    QTRY_VERIFY(!form->isVisible());
    EXPECT_EQ(done, 1);
    // The failure reaches the caller through OnDone alone, with no message for the user.
    EXPECT_TRUE(errors.isEmpty());
    SetApplicationErrorHandler(old);
}

TEST_F(LookupSQLite, EdgesResizeTheBorderlessWindow)
{
    const QSize s(300, 300);
    // Points in a window of 300 by 300. 2 or 3 pixels from a border count as the edge and 6 pixels
    // do not. Near two borders at once both edges are reported, which is a corner; inside, the
    // result is empty.
    const struct
    {
        QPoint At;
        Qt::Edges Edges;
    } cases[] = {
        {{2, 2}, Qt::LeftEdge | Qt::TopEdge},      {{2, 150}, Qt::LeftEdge},
        {{2, 297}, Qt::LeftEdge | Qt::BottomEdge}, {{150, 3}, Qt::TopEdge},
        {{297, 2}, Qt::RightEdge | Qt::TopEdge},   {{297, 150}, Qt::RightEdge},
        {{150, 297}, Qt::BottomEdge},              {{297, 297}, Qt::RightEdge | Qt::BottomEdge},
        {{150, 150}, {}},                          {{6, 6}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TvxEdgeResizer::HitTest(c.At, s), c.Edges) << c.At.x() << "," << c.At.y();

    std::unique_ptr<TvxLookupForm> form(Table("id", "nums"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->ShowAt(QPoint(10, 10));
    const QSize before = form->size();
    // 2 pixels from the right border and halfway down, so only the right edge is caught and the
    // height must not change.
    const QPoint grip(form->width() - 2, form->height() / 2);
    QTest::mousePress(form.get(), Qt::LeftButton, Qt::NoModifier, grip);
    // A move during a drag has no button as its cause, but the left one among those held down. The
    // event is built by hand to carry just that state.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(40, 0)), form->mapToGlobal(QPointF(grip + QPoint(40, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &move);
    QTest::mouseRelease(form.get(), Qt::LeftButton, Qt::NoModifier, grip + QPoint(40, 0));
    // The border follows the mouse: 40 pixels to the right make the window 40 pixels wider.
    EXPECT_EQ(form->size(), QSize(before.width() + 40, before.height()));
    // Dragging stores the new size at once; it does not take Escape or closing to keep it.
    EXPECT_EQ(TvxLookupForm::RememberedSize(lfkForeignKey), form->size());
}

TEST_F(LookupSQLite, TextsFit)
{
    // The lambda needs this because Table belongs to the fixture. It builds the window without
    // showing it and passes it on as a QWidget that the receiver owns.
    vxExpectTextFits(QStringLiteral("criteria_lookup"), [this] {
        std::unique_ptr<TvxLookupForm> form(Table("id", "nums"));
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return std::unique_ptr<QWidget>(std::move(form));
    });
}

// --- what the window manager reads -------------------------------------------------

namespace {

#if defined(VXQB_TEST_XCB)
// The words of _MOTIF_WM_HINTS on an X11 window (flags, functions,
// decorations, input mode, status); empty without the property.
QList<quint32> MotifHints(WId AWindow)
{
    QList<quint32> words;
    // Null when the program does not run on the xcb platform; the empty list then reads as "no
    // property".
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return words;
    xcb_connection_t *connection = x11->connection();
    const QByteArray name("_MOTIF_WM_HINTS");
    // The 1 asks the server for an existing atom only, so looking for the name does not create it.
    // The call waits for the server's reply.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
    if (!atom)
        return words;
    // Reads from offset 0 up to five 32-bit units, the size of the whole property, and accepts any
    // property type.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, xcb_window_t(AWindow), atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 5),
        nullptr);
    // A window without the property still gets a reply, but with format 0, so the words are read
    // only when the format is 32.
    if (reply && reply->format == 32) {
        const auto *values = static_cast<const quint32 *>(xcb_get_property_value(reply));
        // The length is given in bytes and a word has four: 20 bytes make five words.
        for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
            words << values[i];
    }
    // xcb replies are allocated with malloc and belong to the caller. free accepts null, so a
    // missing reply needs no test of its own.
    free(reply);
    free(atom);
    return words;
}
#endif

// Starts a virtual X server of its own; answers its display (":N"), or
// an empty text when none starts.
QString StartXServer(QProcess &AServer)
{
    // -displayfd: the server picks a free display and writes its number.
    AServer.setProgram(QStringLiteral("Xvfb"));
    // Descriptor 1 is standard output, so the display number arrives where this process can read
    // it. Without TCP the server can be reached only from this machine.
    AServer.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")});
    // Keeps the server's messages on standard error away from the number read below.
    AServer.setProcessChannelMode(QProcess::SeparateChannels);
    AServer.start();
    if (!AServer.waitForStarted(5000))
        return QString();
    QByteArray number;
    // The number may arrive in pieces, so reading goes on until the line break. It gives up after
    // 100 rounds of at most 100 ms, about ten seconds, or as soon as the server has ended.
    for (int i = 0; i < 100 && !number.contains('\n') && AServer.state() == QProcess::Running; ++i) {
        AServer.waitForReadyRead(100);
        number += AServer.readAllStandardOutput();
    }
    // "99" with a line break becomes ":99", while a server that wrote nothing gives an empty text.
    number = number.trimmed();
    return number.isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number);
}

} // namespace

// The lookup window is borderless for the window manager too: on X11 its
// _MOTIF_WM_HINTS, which window managers read when the window is mapped,
// ask for no decorations (no title bar that would read "lookupForm"), also
// when it is opened for the criteria builder and shown a second time. Runs
// on the xcb platform in a virtual X server the test starts, in a second
// run of this program.
TEST_F(LookupSQLite, WindowManagerIsToldToDrawNoFrame)
{
    // On another platform the test starts a server and runs itself again there. In that second run
    // the platform is xcb, so this branch is not taken and the run does not start a third one.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QProcess server;
        const QString display = StartXServer(server);
        if (display.isEmpty())
            GTEST_SKIP() << "no X server could be started (Xvfb): " << server.errorString().toStdString();
        // Declared after the server, so it runs before the QProcess is destroyed, also when an
        // ASSERT leaves the test early. A server that ignores terminate for five seconds is
        // killed.
        const auto stop = qScopeGuard([&server] {
            server.terminate();
            if (!server.waitForFinished(5000))
                server.kill();
            server.waitForFinished(5000);
        });
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), display);
        // A scale factor taken from the caller's environment would change sizes in the second run.
        environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
        // On xcb Qt loads the desktop's D-Bus library, whose caches the leak
        // checker reports; this run looks at window properties only.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        // Options already set are kept: "a=1" becomes "a=1:detect_leaks=0", and without any only
        // the last part is passed.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=LookupSQLite.WindowManagerIsToldToDrawNoFrame")});
        ASSERT_TRUE(run.waitForFinished(120000)) << "the run on X11 did not end";
        const QString output = QString::fromLocal8Bit(run.readAll());
        // The exit code alone is not enough: a run that skips its test, or finds none with that
        // name, also ends with 0. The two checks below demand one passed test and no skipped one.
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
        return;
    }
#if !defined(VXQB_TEST_XCB)
    // Fails instead of skipping, so that a build without xcb cannot pass for one that has checked
    // the window.
    GTEST_FAIL() << "built without the X11 client library (xcb): the window's properties cannot be read";
#else
    // The assertions return from this lambda only, so one window that fails does not keep the
    // others from being checked.
    const auto expectNoDecorations = [](QWidget *AWindow, const char *AWhen) {
        SCOPED_TRACE(AWhen);
        // Only a top-level window is decorated by the window manager; for an embedded child the
        // property would say nothing.
        ASSERT_TRUE(AWindow->isWindow());
        EXPECT_TRUE(AWindow->windowFlags() & Qt::FramelessWindowHint);
        const QList<quint32> hints = MotifHints(AWindow->winId());
        ASSERT_GE(hints.size(), 3) << "no _MOTIF_WM_HINTS";
        // The first word says which of the others are valid, and its bit 2 stands for the
        // decorations word at index 2. A 0 there asks for no frame only when that bit is set.
        EXPECT_TRUE(hints.at(0) & 2u) << "the decorations word counts (MWM_HINTS_DECORATIONS)";
        EXPECT_EQ(hints.at(2), 0u) << "no decorations";
    };
    // Opened by the criteria builder's lookup button, under the value editor.
    Builder.SetSQL("SELECT words.w FROM words");
    TvxQueryTransformer transformer;
    transformer.SetQueryBuilder(&Builder);
    TvxCriteriaBuilder criteria;
    criteria.resize(640, 100);
    criteria.SetQueryTransformer(&transformer);
    // The transformer is detached before criteria is destroyed, on early returns too, because the
    // guard is declared after both.
    const auto detach = qScopeGuard([&criteria] { criteria.SetQueryTransformer(nullptr); });
    criteria.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&criteria));
    TvxJunctionItem *root = criteria.Root();
    QTest::mouseClick(criteria.PlusLabel(root), Qt::LeftButton);
    QComboBox *picker = criteria.ColumnPicker();
    picker->setCurrentIndex(picker->findText("w"));
    QTest::keyClick(picker, Qt::Key_Return);
    auto *item = qobject_cast<TvxConditionItem *>(root->Items()->GetItem(0));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(criteria.ValueLabel(item, 1), Qt::LeftButton);
    ASSERT_TRUE(criteria.LookupButton() && criteria.LookupButton()->isVisible());
    QTest::mouseClick(criteria.LookupButton(), Qt::LeftButton);
    // The window belongs to the criteria builder and may be deleted while events run. The QPointer
    // turns null in that case, which is why it is tested again after each wait.
    QPointer<TvxLookupForm> opened = criteria.findChild<TvxLookupForm *>();
    ASSERT_NE(opened, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(opened.data()));
    // Gives the window manager and the platform plugin time to change the property after the
    // window is mapped, so that the final state is read.
    QTest::qWait(100);
    if (opened)
        expectNoDecorations(opened.data(), "opened by the criteria builder");
    if (opened)
        QTest::keyClick(opened->Grid(), Qt::Key_Escape);

    // Hidden and shown again.
    std::unique_ptr<TvxLookupForm> form(Table("id", "nums"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->ShowAt(QPoint(20, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(100);
    expectNoDecorations(form.get(), "first shown");
    // Hiding unmaps the window and the next ShowAt maps it again. The window manager reads the
    // hints anew each time, so they must still be there.
    form->hide();
    QTest::qWait(50);
    form->ShowAt(QPoint(30, 50));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(100);
    expectNoDecorations(form.get(), "shown again");
    form.reset();
#endif
}

// The criteria builder's lookup button opens the window under the value
// editor; a double click puts the row's key into the condition.
TEST_F(LookupSQLite, CriteriaBuilderTakesTheChosenValue)
{
    Builder.SetSQL("SELECT words.w FROM words");
    TvxQueryTransformer transformer;
    transformer.SetQueryBuilder(&Builder);
    TvxCriteriaBuilder criteria;
    criteria.resize(640, 100);
    // The builder takes its columns from this transformer, so the picker can offer "w" only after
    // this call.
    criteria.SetQueryTransformer(&transformer);
    criteria.show();
    TvxJunctionItem *root = criteria.Root();
    QTest::mouseClick(criteria.PlusLabel(root), Qt::LeftButton);
    QComboBox *picker = criteria.ColumnPicker();
    picker->setCurrentIndex(picker->findText("w"));
    QTest::keyClick(picker, Qt::Key_Return);
    auto *item = qobject_cast<TvxConditionItem *>(root->Items()->GetItem(0));
    ASSERT_NE(item, nullptr);
    QTest::mouseClick(criteria.ValueLabel(item, 1), Qt::LeftButton);
    ASSERT_TRUE(criteria.LookupButton() && criteria.LookupButton()->isVisible());
    QTest::mouseClick(criteria.LookupButton(), Qt::LeftButton);
    auto *form = criteria.findChild<TvxLookupForm *>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isVisible());
    // Row 4 of apple, cab, car, cart, cat, dog.
    const QModelIndex cat = form->Model()->index(4, 0);
    ASSERT_EQ(cat.data().toString(), "cat");
    form->Grid()->setCurrentIndex(cat);
    // Moving to a row already copies its value into the editor, but the condition itself changes
    // only with the double click.
    EXPECT_EQ(criteria.ValueEditor()->text(), "cat");
    const QPoint at = form->Grid()->visualRect(cat).center();
    // A real double click begins with a single one, so both are sent, to the viewport to which the
    // coordinates belong.
    QTest::mouseClick(form->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(form->Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(criteria.IsEditing());
    EXPECT_EQ(item->Value1()->Value(), "cat");
    // The field is a string, so the value stands in the SQL as a quoted literal.
    EXPECT_TRUE(transformer.Sql().contains("'cat'")) << transformer.Sql().toStdString();
    criteria.SetQueryTransformer(nullptr);
}

// --- PostgreSQL: a million rows ------------------------------------------------------

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "dialects/postgresql/vxPGSQLSynProvider.h"

namespace {

// A table of 1,000,000 rows in a schema of the test's own, dropped afterwards.
// It is made in the server's scratch database: tests running at the same time
// read the fixture database's whole catalog and compare it with what they
// expect.
class LookupPostgreSQL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
        SetUpQt(kPostgreSQL, Connection);
        const QString scratch = Setting(kPostgreSQL, "SCRATCH_DATABASE");
        ASSERT_FALSE(scratch.isEmpty()) << "the PostgreSQL test server has no scratch database (no "
                                           "VXQB_PG_SCRATCH_DATABASE): start it with scripts/test-servers start";
        // Has to come before the first Exec, which would otherwise run in the fixture database.
        Connection.SetDatabaseName(scratch);
        Provider.SetConnection(&Connection);
        // The process id keeps the schemas of test programs running at the same time apart. Ids
        // are used again, so the next statement removes what an earlier run may have left.
        Schema = QStringLiteral("lookup65_%1").arg(QCoreApplication::applicationPid());
        Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
        Exec("CREATE SCHEMA " + Schema);
        // Set as soon as the schema exists, not at the end: if filling the table fails, TearDown
        // still drops it.
        Ready = true;
        // Holds for this session only and lets the unqualified name "big" be found, both by the
        // statements here and by those the window writes.
        Exec("SET search_path TO " + Schema);
        Exec("CREATE TABLE big (id integer PRIMARY KEY, name varchar(20))");
        Exec("INSERT INTO big SELECT i, 'n' || i FROM generate_series(1, 1000000) AS i");
        Exec("INSERT INTO big VALUES (1000001, 'a%b'), (1000002, 'a_b'), (1000003, 'axb')");
        // Gives the planner current statistics after the bulk insert, so that its plans fit a
        // table of this size.
        Exec("ANALYZE big");
        Builder.SetSyntaxProvider(&Syntax);
        Builder.SetMetadataProvider(&Provider);
        TvxMetadataTable *big = Builder.MetadataContainer()->AddTable("big");
        big->Fields()->AddField("id")->SetFieldType(vxplatform::ftInteger);
        big->Fields()->AddField("name")->SetFieldType(vxplatform::ftString);
        TvxLookupForm::ForgetSizes();
    }
    void TearDown() override
    {
        if (Ready)
            Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
        Provider.SetConnection(nullptr);
    }
    void Exec(const QString &ASql)
    {
        auto dataset = Provider.CreateSQLDataset(true, false);
        Provider.SetSQLDatasetCommand(dataset.get(), ASql);
        dataset->ExecSQL();
    }
    // The rows the server's plan returned for a statement, as it ran it.
    int RowsReturned(const QString &ASql)
    {
        // The second argument is true here and false in Exec: this statement returns a result that
        // is opened and read.
        auto dataset = Provider.CreateSQLDataset(true, true);
        // With ANALYZE the server really runs the statement and reports measured counts, not
        // estimates.
        Provider.SetSQLDatasetCommand(dataset.get(), "EXPLAIN (ANALYZE, FORMAT JSON) " + ASql);
        dataset->Open();
        const QJsonDocument plan = QJsonDocument::fromJson(dataset->Fields().Fields(0).AsString().toUtf8());
        // The answer is an array with one object, whose "Plan" is the top node, and its "Actual
        // Rows" are the rows the statement returned. If any part is missing the result is -1,
        // which matches no expected count.
        return plan.array().at(0).toObject().value("Plan").toObject().value("Actual Rows").toInt(-1);
    }

    bool Ready = false;
    QString Schema;
    vxplatform::TSqlConnection Connection;
    TvxFireDACMetadataProvider Provider;
    TvxPGSQLSyntaxProvider Syntax;
    TvxQueryBuilderCore Builder;
};

} // namespace

TEST_F(LookupPostgreSQL, AMillionRowsPageWithoutRereadingEarlierPages)
{
    std::unique_ptr<TvxLookupForm> form(TvxLookupForm::CreateSelectorFromTable(
        nullptr, &Syntax, &Provider, Builder.MetadataContainer(), lfkForeignKey, "id", "big"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->ShowAt(QPoint(10, 10));
    ASSERT_EQ(form->Model()->rowCount(), 100);
    // Three more pages after the one ShowAt has read, so 400 rows and four statements.
    for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(form->FetchData(100), 100);
    ASSERT_EQ(form->Model()->rowCount(), 400);
    EXPECT_EQ(form->Model()->DisplayText(399, 0), "400");
    // Page k asks for page k only, and the server hands back 100 rows for it.
    ASSERT_EQ(form->ExecutedSql().size(), 4);
    for (int page = 0; page < 4; ++page) {
        const QString sql = form->ExecutedSql().at(page);
        SCOPED_TRACE(sql.toStdString());
        EXPECT_TRUE(sql.contains("LIMIT 100", Qt::CaseInsensitive));
        // Pages 1 to 3 must carry OFFSET 100, 200 and 300. For page 0 the comparison demands that
        // "OFFSET 0" is absent.
        EXPECT_EQ(sql.contains(QStringLiteral("OFFSET %1").arg(page * 100), Qt::CaseInsensitive), page > 0);
        // A statement that fetched the earlier pages again would return 200 rows or more from page
        // 1 on.
        EXPECT_EQ(RowsReturned(sql), 100);
    }
    EXPECT_TRUE(form->LoadMoreButton()->isEnabled());
    vxSaveScreenshot(form.get(), QStringLiteral("criteria_lookup_million"));
}

TEST_F(LookupPostgreSQL, DistinctFilterQuotesAndEscapesByTheDialect)
{
    std::unique_ptr<TvxLookupForm> form(TvxLookupForm::CreateSelectorFromQuery(
        nullptr, &Syntax, &Provider, Builder.MetadataContainer(), lfkDistinct, "name",
        "SELECT big.id, big.name FROM big"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->ShowAt(QPoint(10, 10));
    ASSERT_EQ(form->Model()->columnCount(), 1);
    EXPECT_EQ(form->Model()->rowCount(), 100);
    // n12345 matches itself and n123450 to n123459, 11 rows in all. The backslash and the quote
    // find nothing, and they must not break the statement, although a backslash is the default
    // escape character of LIKE in PostgreSQL.
    const struct
    {
        const char *Filter;
        int Rows;
        const char *First;
    } cases[] = {{"%", 1, "a%b"}, {"_", 1, "a_b"}, {"n12345", 11, "n12345"}, {"\\", 0, ""}, {"'", 0, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Filter);
        form->FilterEdit()->setText(QString::fromUtf8(c.Filter));
        // Calls the button's handler directly, so this test is about the statement and not about
        // the button's state.
        form->ApplyFilterClick();
        EXPECT_EQ(form->Model()->rowCount(), c.Rows);
        // Without rows there is no cell 0, 0 to compare, so the empty expectations are not read.
        if (c.Rows > 0)
            EXPECT_EQ(form->Model()->DisplayText(0, 0), c.First);
    }
}

// While open the window follows a change of language; hidden, it no longer
// listens, and shows the current language when it opens again.
TEST_F(LookupSQLite, OpenWindowFollowsTheLanguage)
{
    TvxQBLanguageManager *languages = LanguageManager();
    const auto restore = qScopeGuard([languages] { languages->SetCurrentLanguageIndex(-1); });
    const int german = languages->IndexOfLanguage(QStringLiteral("German"));
    ASSERT_GE(german, 0);
    std::unique_ptr<TvxLookupForm> form(Table("id", "nums"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    // Counted after the form is created and before it is shown. The difference of one below shows
    // that the window registers when it opens and not when it is built.
    const int listening = GlobalLocalizer()->LocalizeNotificationsCount();
    form->ShowAt(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(GlobalLocalizer()->LocalizeNotificationsCount(), listening + 1);
    EXPECT_EQ(form->LoadAllButton()->text(), "Load all");
    // Kept to prove that the caption stays the same after the switch.
    const QString firstColumn = form->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();

    languages->SetCurrentLanguageIndex(german);
    QApplication::processEvents();
    EXPECT_EQ(form->LoadAllButton()->text(), "Alle laden");
    EXPECT_NE(form->LoadMoreButton()->text(), "100 more");
    EXPECT_NE(form->LoadAllButton()->toolTip(), "Load all records (may take a long time)");
    // The column captions are the result's column names, in any language.
    EXPECT_EQ(form->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), firstColumn);
    // The German captions have other lengths than the English ones; a button narrower than its
    // size hint would cut the text off.
    for (QPushButton *b : {form->LoadMoreButton(), form->LoadAllButton()})
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    vxSaveScreenshot(form.get(), QStringLiteral("criteria_lookup_german"));

    form->hide();
    EXPECT_EQ(GlobalLocalizer()->LocalizeNotificationsCount(), listening);
    languages->SetCurrentLanguageIndex(-1);
    // The language is already back to the default here, but the hidden window was not told, so it
    // keeps its German caption until ShowAt applies the current language.
    EXPECT_EQ(form->LoadAllButton()->text(), "Alle laden");
    form->ShowAt(QPoint(0, 0));
    EXPECT_EQ(form->LoadAllButton()->text(), "Load all");
    // Destroyed while still open this time, which has to remove its entry just as hide() did.
    form.reset();
    EXPECT_EQ(GlobalLocalizer()->LocalizeNotificationsCount(), listening);
    // One more change with the form gone: an entry left behind would now call a destroyed window.
    languages->SetCurrentLanguageIndex(german);
}
