// The SQL context's builders and links.

#include "ast_fixture.h"

// Checks how a SQL context owns its text builders, how it links to a syntax provider, and how it
// quotes and parses names. The context hands out builders that it owns, reports their option
// changes through its own event, and copies settings in when one is written. Identifier handling
// depends on the linked provider, so the last test first works with one linked and then unlinks
// it.
TEST_F(AstTest, ContextOwnsSixFastBuildersWithTheirStyles)
{
    struct TCase
    {
        const char *Name;
        TSQLBuilder *Builder;
        TvxIdentQuotation Quote;
        bool UseAltNames;
        bool Expand;
    } cases[] = {
        {"expression", Context->SQLBuilderExpression(), icIfNeed, true, false},
        {"quoted", Context->SQLBuilderExpressionQuoted(), icAll, true, false},
        {"non-quoted", Context->SQLBuilderExpressionNonQuoted(), icNone, true, false},
        {"server", Context->SQLBuilderExpressionForServer(), icIfNeed, false, true},
        {"server without quotes", Context->SQLBuilderExpressionForServerWithoutQuotes(), icNone, false, true},
        {"metadata", Context->SQLBuilderMetadata(), icNone, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A null builder also fails here, since qobject_cast returns nullptr for nullptr, and the
        // assertion ends the test before the pointer is used below.
        ASSERT_NE(qobject_cast<TSQLBuilderFast *>(c.Builder), nullptr);
        EXPECT_EQ(c.Builder->QuoteIdentifiers(), c.Quote);
        EXPECT_EQ(c.Builder->UseAltNames(), c.UseAltNames);
        EXPECT_EQ(c.Builder->ExpandVirtualFields(), c.Expand);
        EXPECT_EQ(c.Builder->ExpandVirtualObjects(), c.Expand);
        EXPECT_FALSE(c.Builder->ParenthesizeANDGroups());
        EXPECT_FALSE(c.Builder->ParenthesizeSingleCriterion());
    }

    // An option change of an owned builder is reported by the context;
    // writing a builder copies its settings into the owned one.
    struct TListener
    {
        int Updated = 0;
        void OnUpdated(QObject *) { ++Updated; }
    } listener;
    Context->OnUpdated()->AddHandler(vxMethod<&TListener::OnUpdated>(&listener));
    Context->SQLBuilderMetadata()->SetKeywordFormat(akfUpperCase);
    EXPECT_EQ(listener.Updated, 1);

    TSQLBuilderFast other;
    // The table above expects icIfNeed for this builder, so reading icAll back shows that the
    // setting was copied.
    other.SetQuoteIdentifiers(icAll);
    other.SetRightMargin(40);
    Context->SetSQLBuilderExpression(&other);
    EXPECT_EQ(Context->SQLBuilderExpression()->QuoteIdentifiers(), icAll);
    EXPECT_EQ(Context->SQLBuilderExpression()->RightMargin(), 40);
    // The context keeps its own object, so the local builder can go out of scope without leaving a
    // dangling pointer.
    EXPECT_NE(Context->SQLBuilderExpression(), &other);
    // One update was counted before the write, so this asks for at least one more without fixing
    // how many a copy raises.
    EXPECT_GE(listener.Updated, 2);
}

TEST_F(AstTest, ContextAssignTakesTheProviderAndTheBuilderSettings)
{
    TvxBaseSyntaxProvider *provider = UseProvider();
    Context->SQLBuilderExpressionQuoted()->SetRightMargin(33);
    TvxBaseSQLContext copy;
    copy.Assign(Context.get());
    EXPECT_EQ(copy.SyntaxProvider(), provider);
    EXPECT_EQ(copy.SQLBuilderExpressionQuoted()->RightMargin(), 33);
    // icAll is what this builder starts with anyway; the margin of 33 is what proves the copying.
    EXPECT_EQ(copy.SQLBuilderExpressionQuoted()->QuoteIdentifiers(), icAll);
    // Freeing the provider unlinks it from both contexts.
    Provider.reset();
    EXPECT_EQ(copy.SyntaxProvider(), nullptr);
    EXPECT_EQ(Context->SyntaxProvider(), nullptr);
}

TEST_F(AstTest, QuotingAndValidityOfIdentifierTexts)
{
    TvxBaseSyntaxProvider *provider = UseProvider(icsSensitiveUpperCase);
    EXPECT_EQ(Context->QuoteIdentifier(QStringLiteral("abc"), false), QStringLiteral("\"ABC\""));
    // With true the text keeps its case; with false it is folded to the provider's case, so abc
    // became ABC above.
    EXPECT_EQ(Context->QuoteIdentifier(QStringLiteral("abc"), true), QStringLiteral("\"abc\""));
    EXPECT_EQ(Context->QuoteIdentifier(QStringLiteral("a\"b"), true), QStringLiteral("\"a\"\"b\""));
    // The linked provider is changed in place, and the next call already folds to lower case
    // without linking it again.
    provider->SetIdentCaseSens(icsSensitiveLowerCase);
    EXPECT_EQ(Context->QuoteIdentifier(QStringLiteral("ABC"), false), QStringLiteral("\"abc\""));

    EXPECT_TRUE(Context->IsValidIdent(QStringLiteral("abc_1")));
    EXPECT_FALSE(Context->IsValidIdent(QString()));
    EXPECT_FALSE(Context->IsValidIdent(QStringLiteral("a b")));
    EXPECT_FALSE(Context->IsValidIdent(QStringLiteral("\"abc\"")));
    // A keyword is made of valid characters but still cannot stand as an unquoted name.
    EXPECT_FALSE(Context->IsValidIdent(QStringLiteral("select")));

    // Name-level parsing: nil for what is not a name; quoted if needed.
    std::unique_ptr<TastTokenIdentifier> spaced(Context->ParseIdentifier(QStringLiteral("a b")));
    EXPECT_EQ(spaced, nullptr);
    std::unique_ptr<TastTokenIdentifier> quoted(Context->ParseIdentifierQuoteIfNeed(QStringLiteral("a b")));
    ASSERT_NE(quoted, nullptr);
    EXPECT_EQ(quoted->Token(), QStringLiteral("a b"));
    EXPECT_TRUE(quoted->CaseSensitive());
    std::unique_ptr<TastTokenIdentifier> withQuote(Context->ParseIdentifierQuoteIfNeed(QStringLiteral("a\"b")));
    ASSERT_NE(withQuote, nullptr);
    // The token holds the bare text with its single quote mark; doubling belongs to the written
    // form.
    EXPECT_EQ(withQuote->Token(), QStringLiteral("a\"b"));
    EXPECT_EQ(Context->ParseQualifiedName(QString()), nullptr);
    std::unique_ptr<TSQLQualifiedName> name(Context->ParseQualifiedNameQuoteIfNeed(QStringLiteral("db.\"x.y\"")));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->Count(), 2);
    // Parts are indexed from the right, so item 0 is the last one, and the dot inside the quotes
    // does not split it.
    EXPECT_EQ(name->Items(0)->Token(), QStringLiteral("x.y"));

    // Without a provider the text is one part as written.
    Context->SetSyntaxProvider(nullptr);
    std::unique_ptr<TSQLQualifiedName> plain(Context->ParseQualifiedName(QStringLiteral("a.b c")));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Count(), 1);
    EXPECT_EQ(plain->Items(0)->Token(), QStringLiteral("a.b c"));
}
