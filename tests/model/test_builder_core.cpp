// The builder's non-visual core: SQL in and out with sleep mode, errors,
// events, unique names, user messages, the update log and deferred work.

#include <gtest/gtest.h>

#include <QStringList>

#include "core/vxASTTokens.h"
#include "core/vxParser.h"
#include "model_fixture.h"
#include "platform/Exception.h"


// Feeds SQL text to a query builder and checks what comes back: the regenerated text, the model
// objects and the events raised. SetSQL is the usual way in and SQL() the usual way out, with
// Root() and its members read in between to see whether the model was rebuilt. Handlers are
// lambdas that capture local counters by reference, so a handler stays active for the later steps
// of its test until it is replaced or cleared. Deferred work runs when ProcessDeferredCalls is
// called, which lets a test look at the state before and after it.
TEST_F(TvxModelTest, NewBuilderIsEmptyWithOneUnionMember)
{
    EXPECT_EQ(Builder->SQL(), "");
    EXPECT_EQ(Root()->Count(), 1);
    EXPECT_EQ(Builder->ActiveSubQuery(), Root());
    EXPECT_EQ(Root()->ActiveUnionSubquery(), Root()->FirstSelect());
    EXPECT_FALSE(Builder->IsControlsCreated());
}

TEST_F(TvxModelTest, SettingTheSameTextChangesNothing)
{
    Builder->SetSQL("SELECT a FROM t");
    TvxUnionSubQuery *member = Root()->FirstSelect();
    int updates = 0;
    Builder->OnSQLUpdated = [&](QObject *) { ++updates; };
    // Differs from the loaded text just in keyword case and spacing, so it counts as the same
    // query. The model is not rebuilt, and the member pointer taken earlier stays valid.
    Builder->SetSQL("select  a from t");
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(Root()->FirstSelect(), member);
    Builder->SetSQL("SELECT b FROM t");
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Builder->SQL(), "SELECT b FROM t");
}

TEST_F(TvxModelTest, SleepModeKeepsNonSelectTextByteForByte)
{
    int sleeps = 0, wakes = 0;
    Builder->OnSleep = [&](QObject *) { ++sleeps; };
    Builder->OnWake = [&](QObject *) { ++wakes; };
    // The outer blanks, the comment, the CRLF and the semicolon would not survive regeneration
    // from a parse tree, so equality shows that the text itself is kept.
    const QString update = "  UPDATE t SET a = 1 -- keep me\r\n  WHERE b = 2;  ";
    Builder->SetSQL(update);
    EXPECT_TRUE(Builder->SleepMode());
    EXPECT_EQ(Builder->SQL(), update);
    // There is no tree while the builder sleeps, so callers of GetSqlAst have to expect null.
    EXPECT_EQ(Builder->GetSqlAst(Ctx()), nullptr);
    const QString other = "DELETE FROM t";
    Builder->SetSQL(other);
    EXPECT_EQ(Builder->SQL(), other);
    // The second non-SELECT text replaced the kept one while the builder was already asleep, so no
    // second sleep event was raised.
    EXPECT_EQ(sleeps, 1);

    Builder->SetSQL("SELECT a FROM t");
    EXPECT_FALSE(Builder->SleepMode());
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t");
}

TEST_F(TvxModelTest, BlankTextIsTheEmptyQuery)
{
    Builder->SetSQL("SELECT a FROM t");
    // Whitespace is no SELECT either, but it clears the query instead of putting the builder to
    // sleep.
    Builder->SetSQL(" \t\r\n ");
    EXPECT_FALSE(Builder->SleepMode());
    EXPECT_EQ(Builder->SQL(), "");
}

TEST_F(TvxModelTest, SyntaxErrorReachesTheErrorEventWithTokenAndPosition)
{
    Builder->SetSQL("SELECT a FROM t");
    QString error, token;
    TvxPos position{};
    int calls = 0;
    Builder->OnSQLError = [&](QObject *, const QString &, const QString &AError, const QString &AToken,
                              const TvxPos &APos) {
        ++calls;
        error = AError;
        token = AToken;
        position = APos;
    };
    // The condition after WHERE is absent, so parsing fails at the end of the input and the
    // reported token is "EOF" instead of a piece of the text.
    Builder->SetSQL("SELECT a FROM t WHERE");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(token, "EOF");
    EXPECT_EQ(position.line, 1);
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t"); // unchanged

    // With a handler installed the error was reported and SetSQL returned normally. Without one
    // the same kind of failure leaves SetSQL as an exception.
    Builder->OnSQLError = nullptr;
    EXPECT_THROW(Builder->SetSQL("SELECT FROM FROM"), EvxSQLError);
}

TEST_F(TvxModelTest, RefusedWakeIsUndoneByTheDeferredCall)
{
    Builder->SetSQL("DROP TABLE t");
    ASSERT_TRUE(Builder->SleepMode());
    // Empties the queue first, so that the counts of 1 below concern the refused wake alone.
    Builder->ProcessDeferredCalls();
    int posted = 0;
    Builder->OnDeferredCallPosted = [&] { ++posted; };
    Builder->OnWakeQuery = [](TvxQueryBuilderCore *, bool &AAllow) { AAllow = false; };
    // Setting text on a member instead of on the builder also tries to wake it. The handler
    // refuses, and the new text is not undone here but by a posted call.
    Root()->FirstSelect()->SetSQL("SELECT a FROM t");
    EXPECT_TRUE(Builder->SleepMode());
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(Builder->ProcessDeferredCalls(), 1);
    EXPECT_TRUE(Builder->SleepMode());
    EXPECT_EQ(Builder->SQL(), "DROP TABLE t");
    // The member is back to its bare text, so the refused "SELECT a FROM t" has not lingered
    // behind the sleeping statement.
    EXPECT_EQ(Root()->FirstSelect()->SQL(), "SELECT *");
}

TEST_F(TvxModelTest, UniqueQueryNamesSkipAliasesInUse)
{
    Builder->SetSQL("SELECT * FROM t Query1");
    // The caller owns the returned token, hence the unique_ptr.
    std::unique_ptr<TastTokenIdentifier> name(Builder->CreateUniqueQueryName());
    EXPECT_EQ(name->Token(), "Query2");
    // Query1 is an alias in the query and Query2 was just handed out, so the next free name is
    // Query3 although no sub-query carries Query2 yet.
    EXPECT_EQ(Builder->CreateUniqueQueryNameStr(), "Query3");
    Builder->SetSQL("SELECT * FROM u");
    // Loading another query starts the search afresh: Query1 is free again, even though the
    // earlier token still exists.
    EXPECT_EQ(Builder->CreateUniqueQueryNameStr(), "Query1");
}

TEST_F(TvxModelTest, UserMessagesGoToTheHandler)
{
    QString text;
    // Starts at a value that the handler would overwrite, so a handler that was not called shows
    // up.
    int id = -1;
    Builder->OnUserMessage = [&](TvxQueryBuilderCore *, TvxUserMessageParams *AParams) {
        text = AParams->Text;
        id = AParams->MessageId;
    };
    Builder->DoUserMessage(vxMsgDeletingAliasCauseConflict);
    EXPECT_EQ(id, vxMsgDeletingAliasCauseConflict);
    EXPECT_EQ(text, "Deleting an alias has led to duplicated column names in the current sub-query.");
    // An unknown ID raises an exception even though a handler is installed.
    EXPECT_EQ(Message([&] { Builder->DoUserMessage(3); }), "Unknown user message ID: 3");
}

TEST_F(TvxModelTest, ActiveSubQueryEventsCarryThePreviousOneAndCanBeVetoed)
{
    LoadCteQuery();
    TvxSubQuery *cte = Root()->SubQueries()->GetItem(0);
    TvxSubQuery *changedWith = nullptr;
    Builder->OnActiveSubQueryChanged = [&](QObject *, TvxSubQuery *ASubQuery) { changedWith = ASubQuery; };
    Builder->SetActiveSubQuery(cte);
    EXPECT_EQ(Builder->ActiveSubQuery(), cte);
    // The event passes the sub-query being left. The new one has to be read from ActiveSubQuery(),
    // which is already updated.
    EXPECT_EQ(changedWith, Root());

    Builder->OnActiveSubQueryChanging = [](QObject *, TvxSubQuery *, bool &AAllow) { AAllow = false; };
    // A veto is silent: nothing is thrown, and the caller learns of it by reading ActiveSubQuery()
    // again.
    Builder->SetActiveSubQuery(Root());
    EXPECT_EQ(Builder->ActiveSubQuery(), cte);
    // Loading ignores the veto: the root becomes active again.
    Builder->SetSQL("SELECT a FROM t");
    EXPECT_EQ(Builder->ActiveSubQuery(), Root());
}

TEST_F(TvxModelTest, ContextMenuOfABracketGroup)
{
    Builder->SetSQL("SELECT a FROM t UNION (SELECT b FROM u)");
    auto *group = qobject_cast<TvxUnionGroup *>(Root()->GetItems(1));
    ASSERT_TRUE(group);
    TvxPopupMenu *menu = group->LeftBracketPopupMenu(nullptr);
    EXPECT_EQ(menu->Captions(), QStringList({"Move Left", "Move Right", "-", "Remove Brackets", "-", "About Zentiq..."}));
    // The group is the second of two members, so it can move left.
    EXPECT_TRUE(menu->Item(0)->Enabled);
    menu = group->RightBracketPopupMenu(nullptr);
    EXPECT_FALSE(menu->Item(1)->Enabled); // the group is the last member
    // Separators count as items, which puts "Remove Brackets" at index 3.
    menu->Item(3)->Click();
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT b FROM u");
}

TEST_F(TvxModelTest, UpdateLogLinesAndExpiry)
{
    EXPECT_TRUE(Builder->IsUpdateLogExpired());
    // While logging is off, a hint takes the place of the log.
    EXPECT_EQ(Builder->GetUpdateLogText(), "Turn on IsWriteUpdateLog to get the log");
    Builder->SetWriteExtendedUpdateLogToException(true);
    Root()->BeginUpdate("outer");
    Root()->EndUpdate("outer");
    // The number is the nesting depth after the call: BeginUpdate raises it to 1 and EndUpdate
    // brings it back to 0. Lines are joined by CRLF with none at the end.
    EXPECT_EQ(Builder->GetUpdateLogText(), "+TvxQuery(1): outer\r\n-TvxQuery(0): outer");
    EXPECT_FALSE(Builder->IsUpdateLogExpired());
    Builder->ClearUpdateLog();
    // Logging is still on after clearing, so the text is empty instead of being the hint.
    EXPECT_EQ(Builder->GetUpdateLogText(), "");
}

TEST_F(TvxModelTest, PropertiesDialogAskedFirstAndMarksTheObjectWhenConfirmed)
{
    Builder->SetSQL("SELECT a FROM t");
    TvxUnionSubQuery *member = Root()->FirstSelect();
    QStringList calls;
    bool confirm = true;
    // Stands in for the real dialog; its result plays the part of the user's OK or Cancel.
    Builder->PropertiesDialogRunner = [&](const QString &AClass, TvxQueryBuilderControlOwner *AObject,
                                          TvxBaseSQLContext *, TvxDialogPosition APosition) {
        calls << AClass;
        EXPECT_EQ(AObject, member);
        EXPECT_EQ(APosition, poMainFormCenter);
        return confirm;
    };
    bool allow = false;
    Builder->OnBeforePropertiesDialog = [&](TvxQueryBuilderCore *, TvxQueryBuilderControlOwner *, bool &AAllow) {
        AAllow = allow;
    };
    int after = 0, updates = 0;
    Builder->OnAfterPropertiesDialog = [&](TvxQueryBuilderCore *, TvxQueryBuilderControlOwner *) { ++after; };
    Builder->OnSQLUpdated = [&](QObject *) { ++updates; };

    member->ShowPropertiesDialog();
    EXPECT_TRUE(calls.isEmpty()); // vetoed
    allow = true;
    member->ShowPropertiesDialog();
    EXPECT_EQ(calls, QStringList({"TvxQueryPropsForm"}));
    // One in total after two calls: the vetoed attempt raised no after event.
    EXPECT_EQ(after, 1);
    EXPECT_EQ(updates, 1);
    confirm = false;
    member->ShowPropertiesDialog();
    // The after event also follows a cancelled dialog, but the SQL update does not.
    EXPECT_EQ(after, 2);
    EXPECT_EQ(updates, 1);
    Root()->ShowPropertiesDialog(); // the dialect has no dialog for a query
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(TvxModelTest, CteMenuListsUsagesAndDeletes)
{
    LoadCteQuery();
    TvxSubQuery *cte = Root()->SubQueries()->GetItem(0);
    TvxPopupMenu *menu = cte->GetPopupMenu(nullptr);
    EXPECT_EQ(menu->Captions(), QStringList({"Rename CTE...", "Usages...", "-", "Delete CTE", "Add to current subquery", "-",
                                              "About Zentiq..."}));
    TvxMenuItem *usages = menu->Item(1);
    // The main query reads c twice, yet it is listed once, since usages are listed by query and
    // not by reference.
    ASSERT_EQ(usages->Count(), 1);
    EXPECT_EQ(usages->Items(0)->Caption, "Main");
    usages->Items(0)->Click();
    EXPECT_EQ(Builder->ActiveSubQuery(), Root());
    menu->Item(3)->Click();
    // Deleting removes the definition and leaves the references to c in place.
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM c, c AS y");

    // A dialect without CTEs offers no usages.
    Builder->SetSyntaxProvider(Provider.get());
    Builder->SetSQL("SELECT * FROM t");
    UseCteDialect();
    Root()->AddNewCTE("SELECT 1 AS x", "c");
    // The CTE was added under the CTE dialect. Going back to the plain provider leaves a CTE in a
    // dialect that has none, which is the case to check.
    Builder->SetSyntaxProvider(Provider.get());
    menu = Root()->SubQueries()->GetItem(0)->GetPopupMenu(nullptr);
    EXPECT_EQ(menu->Captions(), QStringList({"Rename CTE...", "-", "Delete CTE", "Add to current subquery", "-", "About Zentiq..."}));
}

TEST_F(TvxModelTest, QuotingAllIdentifiersRegeneratesTheSql)
{
    Builder->SetSQL("SELECT a FROM t");
    int updates = 0;
    Builder->OnSQLUpdated = [&](QObject *) { ++updates; };
    Builder->SetQuoteAllIdentifiers(false); // the current value: nothing
    EXPECT_EQ(updates, 0);
    // The new quoting applies to the query already loaded, without setting the text again.
    Builder->SetQuoteAllIdentifiers(true);
    EXPECT_TRUE(Builder->QuoteAllIdentifiers());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Builder->SQL(), "SELECT [a] FROM [t]"); // the universal dialect's quotes
}

TEST_F(TvxModelTest, UnknownObjectsFailWhenTheBuilderAsksForThem)
{
    Builder->ParsingErrorOnUnknownObjects = true;
    QString error, token;
    TvxPos position{};
    Builder->OnSQLError = [&](QObject *, const QString &, const QString &AError, const QString &AToken,
                              const TvxPos &APos) {
        error = AError;
        token = AToken;
        position = APos;
    };
    Builder->SetSQL("SELECT a\nFROM  nosuch");
    EXPECT_TRUE(error.startsWith("Unknown object name: \"nosuch\"")) << qPrintable(error);
    EXPECT_EQ(token, "nosuch");
    EXPECT_EQ(position.line, 2);
    EXPECT_EQ(Builder->SQL(), "");
}

TEST_F(TvxModelTest, LoadingAStatementChecksItsContext)
{
    EXPECT_EQ(Message([&] { Builder->SetSqlAst(nullptr); }), "TvxQueryBuilder.SetSqlAst: cannot load null AST tree");
    TvxBaseSQLContext other;
    // Both contexts use the same provider, so the refusal below rests on the context and not on
    // the dialect.
    other.SetSyntaxProvider(Provider.get());
    std::unique_ptr<TSQLSelectStatement> foreign(other.ParseSelect("SELECT a FROM t"));
    // A tree refused for its context stays with the caller, which is why the unique_ptr keeps it
    // and frees it afterwards.
    EXPECT_EQ(Message([&] { Builder->SetSqlAst(foreign.get()); }),
              "TvxQueryBuilder.SetSqlAst: cannot load AST tree referencing different SQLContext");
    foreign.reset();
    other.SetSyntaxProvider(nullptr);

    // A statement that fails while it is prepared is freed (the leak checker
    // of the sanitizer build sees it otherwise) and leaves the query as it was.
    Builder->SetSqlAst(Ctx()->ParseSelect("SELECT b FROM u"));
    // Here the context matches, so the builder has taken over the tree and must free it even
    // though loading fails.
    EXPECT_NE(Message([&] { Builder->SetSqlAst(Ctx()->ParseSelect("SELECT * FROM f(1) x")); }), "<no exception>");
    EXPECT_EQ(Builder->SQL(), "SELECT b FROM u");
    // GetSqlAst returns a separate tree owned by the caller, so freeing it leaves the builder's
    // own tree alone.
    std::unique_ptr<TSQLSelectStatement> copy(Builder->GetSqlAst(Ctx()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), Builder->ResultQueryAST());
}
