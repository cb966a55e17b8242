// The query parameters dialog: one row per parameter, the editor of each
// type, "Apply" and the condition labels, expressions in place of a
// parameter, and the refusals at OK. On the SQLite test file and the
// PostgreSQL test server: an Integer value binds a number, a text typed as
// String binds one string, never SQL.

#include <gtest/gtest.h>

#include "common/vxScreenshots.h"
#include "common/vxTextFits.h"
#include "demo/fruParamValue.h"
#include "demo/fuZKDParams.h"
#include "demo_fixture.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxParametersTransformer.h"
#include "model/vxQueryBuilderCore.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <memory>

using namespace vxplatform;

namespace {

// Picks a type in a row's list as a person does.
void ChooseType(TfrParamValue *ARow, TFieldType AType)
{
    // Finds the row by the type kept as an int in the item data, so the helper does not depend on
    // the order of the list. A type the list lacks gives -1 and fails here; the failure ends only
    // this helper, and the calling test goes on.
    const int index = ARow->cbType->findData(int(AType));
    ASSERT_GE(index, 0);
    ARow->cbType->setCurrentIndex(index);
    // Setting the index from code does not send activated, which Qt keeps for a choice made by the
    // user, so the signal is sent by hand for the row to react as to a real choice.
    Q_EMIT ARow->cbType->activated(index);
}

// Replaces the text of an editor by key strokes, so validators and change signals work as for a
// person. The control is either a line edit itself or, like a spin box, a widget that holds one as
// a child.
void TypeInto(QWidget *AControl, const QString &AText)
{
    QLineEdit *edit = qobject_cast<QLineEdit *>(AControl);
    if (!edit)
        edit = AControl->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // With the old text selected, the first key replaces it: typing 5 over 5 leaves 5, not 55.
    edit->selectAll();
    QTest::keyClicks(edit, AText);
}

// The orders table of the test servers' fixture, in the builder's catalog.
void AddOrders(TvxQueryBuilderCore &ABuilder)
{
    // The field types matter as much as the names: the dialog picks the first type of a row from
    // the column its parameter is compared with.
    TvxMetadataTable *orders = ABuilder.MetadataContainer()->AddTable("orders");
    const std::pair<const char *, TFieldType> fields[] = {
        {"id", ftInteger}, {"customer_id", ftInteger}, {"ordered", ftDate}, {"amount", ftFloat}, {"paid", ftBoolean}};
    for (const auto &[name, type] : fields)
        orders->Fields()->AddField(name)->SetFieldType(type);
}

// Keeps one dialog open without a modal loop, so a test can work on its rows, press OK and read
// the result afterwards. The dialog points to the builder and the builder to the syntax provider,
// so they are declared in the order in which they must outlive each other.
class ParamsDialog : public ::testing::Test
{
protected:
    // May be called again within a test: it replaces the dialog, so rows taken from the earlier
    // one must be fetched anew. Messages is not cleared, and its size counts the refusals since
    // the test began.
    void Load(const QString &ASql)
    {
        Builder.SetSyntaxProvider(&Syntax);
        // The builder's catalog survives a second Load, so the orders table is added the first
        // time only.
        if (!OrdersAdded)
            AddOrders(Builder);
        OrdersAdded = true;
        Builder.SetSQL(ASql);
        // The dialog gets its rows from the query in the builder, so the SQL has to be set before
        // this.
        Dialog = std::make_unique<TfmZKDParams>(&Builder, nullptr);
        // Collects the refusals as texts that a test can compare, in the order in which they were
        // raised.
        Dialog->OnShowMessage = [this](const QString &AMessage) { Messages << AMessage; };
        Dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialog.get()));
    }
    // OK; true when the dialog closed.
    bool Ok()
    {
        // The dialog was opened with show() and has no modal result to return, so a refusal is
        // told by the window still being visible.
        QTest::mouseClick(Dialog->bOk, Qt::LeftButton);
        return !Dialog->isVisible();
    }
    // Destroys the dialog while the builder it points to is still alive.
    void TearDown() override { Dialog.reset(); }

    TvxUniversalSyntaxProvider Syntax;
    TvxQueryBuilderCore Builder;
    std::unique_ptr<TfmZKDParams> Dialog;
    QStringList Messages;
    bool OrdersAdded = false;
};

TEST_F(ParamsDialog, IntegerBindsANumberAndStringBindsOneString)
{
    // The same query is answered twice, first as Integer and then as String, to show that the
    // chosen type decides what is bound while the SQL keeps its :cid.
    Load("SELECT * FROM orders WHERE customer_id = :cid");
    ASSERT_EQ(Dialog->Count(), 1);
    TfrParamValue *row = Dialog->GetItem(0);
    EXPECT_EQ(row->lbName->text(), "cid");
    EXPECT_TRUE(row->cbApply->isChecked());
    EXPECT_EQ(row->cbType->itemText(4), "Expression");
    ChooseType(row, ftInteger);
    ASSERT_NE(dynamic_cast<TIntParamEditor *>(row->Editor()), nullptr);
    TypeInto(row->Editor()->Control(), "5");
    // The spin box refuses what is no whole number, typed or pasted.
    QTest::keyClicks(row->Editor()->Control()->findChild<QLineEdit *>(), " OR 1=1");
    // Only the letters are looked for, since the digits among those keys are valid input for a
    // spin box. The field is therefore typed afresh before the paste.
    EXPECT_FALSE(row->Editor()->Control()->findChild<QLineEdit *>()->text().contains("OR"));
    TypeInto(row->Editor()->Control(), "5");
    QApplication::clipboard()->setText("5 OR 1=1");
    QLineEdit *spinEdit = row->Editor()->Control()->findChild<QLineEdit *>();
    // The paste would replace the selected 5. As the pasted text is refused as a whole, the 5
    // stays, and no valid part of the new text is taken.
    spinEdit->selectAll();
    spinEdit->paste();
    EXPECT_EQ(spinEdit->text(), "5");
    ASSERT_TRUE(Ok());
    QString sql;
    TParams params;
    Dialog->GetSqlAndParams(sql, params);
    EXPECT_TRUE(sql.contains(":cid")) << sql.toStdString();
    // The query has no digit of its own, so a 5 in the text could only be the value written into
    // it.
    EXPECT_FALSE(sql.contains("5")) << sql.toStdString();
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params[0].Value(), QVariant(5));
    // QVariant compares numbers of different types by value, so a 64-bit 5 would pass the line
    // above; the type id pins it to int.
    EXPECT_EQ(params[0].Value().typeId(), QMetaType::Int);

    // A fresh dialog over the same query, so nothing of the Integer answer is left in the row.
    Load("SELECT * FROM orders WHERE customer_id = :cid");
    row = Dialog->GetItem(0);
    ChooseType(row, ftString);
    EXPECT_NE(dynamic_cast<TStringParamEditor *>(row->Editor()), nullptr);
    TypeInto(row->Editor()->Control(), "5 OR 1=1");
    ASSERT_TRUE(Ok());
    Dialog->GetSqlAndParams(sql, params);
    EXPECT_FALSE(sql.contains("OR")) << sql.toStdString();
    ASSERT_EQ(params.Count(), 1);
    // The whole text arrives as one value, with its spaces and its OR, and none of it is found in
    // the SQL.
    EXPECT_EQ(params[0].Value(), QVariant(QStringLiteral("5 OR 1=1")));
}

TEST_F(ParamsDialog, AnIntegerTextThatIsNoNumberIsRefusedAtOk)
{
    Load("SELECT * FROM orders WHERE customer_id = :cid");
    TfrParamValue *row = Dialog->GetItem(0);
    ChooseType(row, ftInteger);
    // A text that reached the spin box's edit by other means than typing.
    row->Editor()->Control()->findChild<QLineEdit *>()->setText("5 OR 1=1");
    // QLineEdit::setText does not refuse what the validator rejects, so the bad text stays in the
    // field and the check at OK has to catch it. The message names the parameter, as the dialog
    // may have several rows.
    EXPECT_FALSE(Ok());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], "The value for cid is not a whole number.");
}

TEST_F(ParamsDialog, ChangingTheTypeStartsFromTheNewEditorsValue)
{
    Load("SELECT * FROM orders WHERE customer_id = :cid");
    TfrParamValue *row = Dialog->GetItem(0);
    ChooseType(row, ftInteger);
    TypeInto(row->Editor()->Control(), "7");
    // The parameter follows each key stroke; OK is not needed for the value to reach it.
    EXPECT_EQ(row->Param()->Value(), QVariant(7));
    EXPECT_EQ(row->Param()->DataType(), ftInteger);
    ChooseType(row, ftString);
    // The 7 is not converted to a text: the new editor starts empty, and its value and type
    // replace those of the parameter at once.
    EXPECT_EQ(row->Param()->Value(), QVariant(QString()));
    EXPECT_EQ(row->Param()->DataType(), ftString);
    ChooseType(row, ftBoolean);
    EXPECT_NE(dynamic_cast<TBoolParamEditor *>(row->Editor()), nullptr);
    static_cast<QCheckBox *>(row->Editor()->Control())->click();
    EXPECT_EQ(row->Param()->Value(), QVariant(true));
    ChooseType(row, ftDateTime);
    EXPECT_NE(dynamic_cast<TDateParamEditor *>(row->Editor()), nullptr);
    // A new date editor starts from this fixed date and not from today, so the value after a
    // change of type is the same on each run.
    EXPECT_EQ(row->Param()->Value().toDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST_F(ParamsDialog, ExpressionStandsInPlaceOfTheParameter)
{
    Load("SELECT * FROM orders WHERE customer_id = :cid AND paid = :paid");
    ASSERT_EQ(Dialog->Count(), 2);
    TfrParamValue *cid = Dialog->GetItem(0);
    // ftUnknown is the list entry whose text is put into the SQL in place of the parameter. It
    // reads "Expression" here and "Values list" for a parameter of an IN list.
    ChooseType(cid, ftUnknown);
    TypeInto(cid->Editor()->Control(), "1 + 1");
    TfrParamValue *paid = Dialog->GetItem(1);
    ChooseType(paid, ftString);
    TypeInto(paid->Editor()->Control(), "yes");
    ASSERT_TRUE(Ok());
    QString sql;
    TParams params;
    Dialog->GetSqlAndParams(sql, params);
    EXPECT_TRUE(sql.contains("customer_id = 1 + 1")) << sql.toStdString();
    // With :cid replaced by 1 + 1 nothing is left to bind for it, so paid, the second row of the
    // dialog, is the first and only parameter returned.
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params[0].Name(), "paid");
}

TEST_F(ParamsDialog, AnInvalidExpressionKeepsTheDialogOpenAndFocusesItsRow)
{
    Load("SELECT * FROM orders WHERE customer_id = :cid AND paid = :paid");
    // The bad expression goes into the second row, so that the focus check below cannot pass just
    // because the dialog focuses its first row.
    TfrParamValue *paid = Dialog->GetItem(1);
    ChooseType(paid, ftUnknown);
    TypeInto(paid->Editor()->Control(), "1 +* FROM");
    EXPECT_FALSE(Ok());
    ASSERT_EQ(Messages.size(), 1);
    // Only the start of the message is compared; what follows it is left open.
    EXPECT_TRUE(Messages[0].startsWith("SQL expression for paid is invalid.")) << Messages[0].toStdString();
    EXPECT_TRUE(paid->Editor()->Control()->hasFocus());
    // Mended, it closes.
    TypeInto(paid->Editor()->Control(), "1");
    EXPECT_TRUE(Ok());
}

TEST_F(ParamsDialog, TheFirstTypeFollowsTheColumn)
{
    // Each parameter stands beside a column of another kind, except :free, which is compared with
    // a constant and so has no column to take a type from.
    Load("SELECT * FROM orders WHERE customer_id = :cid AND amount > :a AND paid = :p AND ordered < :d AND id = :x "
         "AND :free = 1");
    ASSERT_EQ(Dialog->Count(), 6);
    // In the order of the query: the column types do not map one to one. The float amount gives
    // Integer, the date ordered gives ftDateTime, and :free without a column falls back to String.
    const TFieldType expected[] = {ftInteger, ftInteger, ftBoolean, ftDateTime, ftInteger, ftString};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Dialog->GetItem(i)->GetType(), expected[i]) << Dialog->GetItem(i)->lbName->text().toStdString();
    // A float column gets the integer spin editor.
    EXPECT_NE(dynamic_cast<TIntParamEditor *>(Dialog->GetItem(1)->Editor()), nullptr);
    // None of the six stands in an IN list, so the fifth entry reads "Expression" in all rows.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Dialog->GetItem(i)->cbType->itemText(4), "Expression");
}

TEST_F(ParamsDialog, AListParameterStartsAsAValuesList)
{
    // One parameter can bind only one value, so a parameter inside IN (...) starts with the type
    // that writes its text into the SQL.
    Load("SELECT * FROM orders WHERE customer_id IN (:ids)");
    TfrParamValue *row = Dialog->GetItem(0);
    EXPECT_EQ(row->GetType(), ftUnknown);
    EXPECT_EQ(row->cbType->currentText(), "Values list");
    // The list is typed as plain text, so the editor is the one for strings although nothing will
    // be bound as a string.
    EXPECT_NE(dynamic_cast<TStringParamEditor *>(row->Editor()), nullptr);
    TypeInto(row->Editor()->Control(), "1, 2, 3");
    ASSERT_TRUE(Ok());
    QString sql;
    TParams params;
    Dialog->GetSqlAndParams(sql, params);
    // The builder writes the SQL anew, so the test does not rely on the case of the IN keyword.
    EXPECT_TRUE(sql.contains("IN (1, 2, 3)", Qt::CaseInsensitive)) << sql.toStdString();
    EXPECT_EQ(params.Count(), 0);
}

TEST_F(ParamsDialog, UntickingApplyRemovesTheConditionsAndGreysTheirLabels)
{
    // Two conditions joined by AND: either can be left out and the other still makes a valid WHERE
    // clause, so the rows have groups to switch off.
    Load("SELECT * FROM orders WHERE customer_id = :cid AND paid = :paid");
    TfrParamValue *cid = Dialog->GetItem(0);
    // value(0) gives a null pointer for an empty list, so a missing group is reported by the next
    // line instead of reading past the end.
    TvxParametersGroup *group = cid->Groups().value(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(cid->GroupLabel(group)->text(), group->Expression());
    EXPECT_TRUE(group->Expression().contains("customer_id = :cid")) << group->Expression().toStdString();
    ChooseType(cid, ftString);
    TypeInto(cid->Editor()->Control(), "1");
    EXPECT_TRUE(cid->GroupLabel(group)->isEnabled());
    cid->cbApply->click();
    EXPECT_FALSE(cid->cbApply->isChecked());
    // Unticking empties the parameter and the editor together, so the 1 typed before does not come
    // back when the box is ticked again.
    EXPECT_TRUE(cid->Param()->IsEmpty());
    EXPECT_EQ(cid->Editor()->Value(), QVariant(QString()));
    EXPECT_FALSE(cid->GroupLabel(group)->isEnabled());
    // Typing into the editor ticks Apply again.
    TypeInto(cid->Editor()->Control(), "2");
    EXPECT_TRUE(cid->cbApply->isChecked());
    EXPECT_TRUE(cid->GroupLabel(group)->isEnabled());
    // Typing the 2 had ticked Apply, so it is unticked once more to press OK with the condition
    // left out.
    cid->cbApply->click();
    ChooseType(Dialog->GetItem(1), ftString);
    TypeInto(Dialog->GetItem(1)->Editor()->Control(), "1");
    ASSERT_TRUE(Ok());
    QString sql;
    TParams params;
    Dialog->GetSqlAndParams(sql, params);
    // The whole condition goes, column name included, and its parameter is not returned either; a
    // parameter without its place in the SQL would have nothing to bind to.
    EXPECT_FALSE(sql.contains("customer_id")) << sql.toStdString();
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params[0].Name(), "paid");
}

TEST_F(ParamsDialog, AConditionThatCannotBeLeftOutNeedsItsValue)
{
    // A lone condition is the whole WHERE clause: without a value it would
    // be run with an empty parameter, so OK asks for one.
    Load("SELECT * FROM orders WHERE customer_id = :cid");
    TfrParamValue *cid = Dialog->GetItem(0);
    // With two conditions under AND the same parameter has a group; here there is nothing to leave
    // behind, so the list is empty and unticking Apply cannot remove anything.
    EXPECT_TRUE(cid->Groups().isEmpty());
    cid->cbApply->click();
    EXPECT_FALSE(Ok());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], "The condition that uses cid cannot be left out: enter a value for it.");
    EXPECT_TRUE(cid->Editor()->Control()->hasFocus());
    // Typing ticks Apply again by itself, and that together with the value is enough for the next
    // OK to pass.
    TypeInto(cid->Editor()->Control(), "3");
    EXPECT_TRUE(cid->cbApply->isChecked());
    EXPECT_TRUE(Ok());
}

TEST_F(ParamsDialog, AskParameterValuesReturnsOnlyOnOk)
{
    // Load is not used, as AskParameterValues makes its own dialog and shows it modally.
    Builder.SetSyntaxProvider(&Syntax);
    AddOrders(Builder);
    OrdersAdded = true;
    Builder.SetSQL("SELECT * FROM orders WHERE customer_id = :cid");
    // Has to be called before AskParameterValues, which does not return until its dialog closes.
    // The zero timer waits for an event loop, so it fires inside the modal one, when the dialog is
    // up.
    const auto answer = [](bool AOk) {
        QTimer::singleShot(0, [AOk] {
            auto *dialog = qobject_cast<TfmZKDParams *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            ChooseType(dialog->GetItem(0), ftString);
            TypeInto(dialog->GetItem(0)->Editor()->Control(), "x");
            QTest::mouseClick(AOk ? dialog->bOk : dialog->bCancel, Qt::LeftButton);
        });
    };
    // The old text shows that Cancel empties the caller's SQL rather than leaving it: a caller
    // that overlooks the false result has no stale query to run.
    QString sql = "old";
    TParams params;
    answer(false);
    EXPECT_FALSE(AskParameterValues(&Builder, nullptr, sql, params));
    EXPECT_TRUE(sql.isEmpty());
    answer(true);
    EXPECT_TRUE(AskParameterValues(&Builder, nullptr, sql, params));
    EXPECT_TRUE(sql.contains(":cid"));
    ASSERT_EQ(params.Count(), 1);
    EXPECT_EQ(params[0].Value(), QVariant(QStringLiteral("x")));
}

TEST(ParamsDialogLook, TextsFitInEnglishAndRightToLeft)
{
    TvxUniversalSyntaxProvider syntax;
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(&syntax);
    AddOrders(builder);
    // Brings different rows together: a parameter used in two conditions, one of them inside a
    // nested OR, and a parameter of an IN list.
    builder.SetSQL("SELECT * FROM orders WHERE customer_id = :cid AND (paid = :paid OR amount > :cid) "
                   "AND ordered IN (:days)");
    // Builds a new dialog on each call, so the second check gets one made after the layout
    // direction was turned round.
    const auto make = [&] {
        auto dialog = std::make_unique<TfmZKDParams>(&builder, nullptr);
        ChooseType(dialog->GetItem(1), ftBoolean);
        return std::unique_ptr<QWidget>(dialog.release());
    };
    vxExpectTextFits(QStringLiteral("demo_params"), make);
    // Lives until the end of the test, so it must come after the English check.
    demotest::TRightToLeft rtl;
    vxExpectTextFits(QStringLiteral("demo_params_rtl"), make);
}

TEST(ParamsDialogLook, Scale2)
{
    if (!vxIsScale2Run())
        GTEST_SKIP() << "runs as test_demo_scale2 (QT_SCALE_FACTOR=2)";
    TvxUniversalSyntaxProvider syntax;
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(&syntax);
    AddOrders(builder);
    builder.SetSQL("SELECT * FROM orders WHERE customer_id = :cid AND paid = :paid");
    TfmZKDParams dialog(&builder, nullptr);
    ChooseType(dialog.GetItem(0), ftInteger);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    vxSaveScreenshot(&dialog, QStringLiteral("scale2/demo_params"));
}

// --- on the test servers ---------------------------------------------------------

using namespace providerstest;

TEST(ParamsDialogServers, ValuesAreBoundNeverSpliced)
{
    // The dialect goes with the server, since the same query is built and run on both.
    const struct {
        const TServer *Server;
        TvxUniversalSyntaxServerType Type;
    } servers[] = {{&kSQLite, ustSQLite}, {&kPostgreSQL, ustPostgreSQL}};
    for (const auto &s : servers) {
        SCOPED_TRACE(s.Server->Name);
        // A fatal failure inside a helper ends only that helper; this wrapper ends the test too,
        // before it goes on without a server.
        ASSERT_NO_FATAL_FAILURE(RequireServer(*s.Server));
        TSqlConnection connection;
        SetUpQt(*s.Server, connection);
        TvxFireDACMetadataProvider provider;
        provider.SetConnection(&connection);
        TvxUniversalSyntaxProvider syntax;
        // Detection is switched off and the dialect named outright, so the SQL is written for the
        // server of this round.
        syntax.SetAutoDetectServer(false);
        syntax.SetPreferredServer(s.Type);
        syntax.SetUsedServer(s.Type);
        // Held by pointer so that it can be destroyed at the end of the round, before the provider
        // it uses loses its connection.
        auto builder = std::make_unique<TvxQueryBuilderCore>();
        builder->SetSyntaxProvider(&syntax);
        builder->SetMetadataProvider(&provider);
        builder->SetSQL("SELECT * FROM orders WHERE customer_id = :cid");

        // Fills the one row, then runs what OK gives; the ids of the rows,
        // or the server's error.
        const auto run = [&](TFieldType AType, const QString &AText, QString *AError = nullptr) {
            // Each run gets its own dialog over the same builder and query; this time the provider
            // is passed as well.
            TfmZKDParams dialog(builder.get(), &provider);
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            EXPECT_EQ(dialog.Count(), 1);
            TfrParamValue *row = dialog.GetItem(0);
            EXPECT_EQ(row->lbName->text(), "cid");
            ChooseType(row, AType);
            TypeInto(row->Editor()->Control(), AText);
            QTest::mouseClick(dialog.bOk, Qt::LeftButton);
            EXPECT_FALSE(dialog.isVisible());
            QString sql;
            TParams params;
            dialog.GetSqlAndParams(sql, params);
            // The value must not be in the query text whatever its type; it may travel only in
            // params.
            EXPECT_FALSE(sql.contains(AText)) << sql.toStdString();
            EXPECT_EQ(params.Count(), 1);
            auto dataset = provider.CreateSQLDataset(true, true);
            provider.SetSQLDatasetCommand(dataset.get(), sql);
            // The dataset is given the address of params, which is declared before it and so
            // outlives it.
            provider.SetSQLDatasetParams(dataset.get(), &params);
            try {
                // A refusal by the server surfaces here. It is turned into a marker row, so that
                // it cannot be taken for an empty result.
                dataset->Open();
            } catch (const vxplatform::Exception &e) {
                if (AError)
                    *AError = e.Message();
                return QStringList{QStringLiteral("<error>")};
            }
            return Rows(*dataset, {"id"});
        };
        // No order belongs to customer 5, while customer 1 has the order with id 1. The second run
        // shows that the first was empty because of its value and not because binding failed.
        EXPECT_EQ(run(ftInteger, "5"), QStringList());
        EXPECT_EQ(run(ftInteger, "1"), QStringList{"1"});
        // One string: no row on SQLite; PostgreSQL refuses it as a number,
        // naming the whole text it was given.
        QString error;
        // Written into the SQL, this text would make the condition true for each order and return
        // them all; bound as one string it can match none.
        const QStringList rows = run(ftString, "5 OR 1=1", &error);
        if (s.Type == ustSQLite) {
            EXPECT_EQ(rows, QStringList());
        } else {
            EXPECT_TRUE(rows == QStringList() || error.contains("5 OR 1=1")) << error.toStdString();
        }
        // The builder goes first, then the provider lets go of the connection, which is a local of
        // this round.
        builder.reset();
        provider.SetConnection(nullptr);
    }
}

} // namespace
