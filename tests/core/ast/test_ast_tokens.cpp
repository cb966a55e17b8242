// Tokens, identifiers and their quoting, layout nodes, lists and collections.

#include "ast_fixture.h"

using namespace vxplatform;

namespace {

// Cuts the first nine characters, the length of "TastToken", from a token's class name, so a
// TastTokenKeyword holding SELECT reads "Keyword:SELECT". Spaces show their NewLineIndex and other
// nodes only their class name, which lets the tests below compare a list's structure rather than
// its written SQL.
QStringList Describe(TastNodeWithList *AList)
{
    QStringList result;
    for (TastNode *item : AList->ItemsList()) {
        if (auto *space = dynamic_cast<TastNodeSpace *>(item))
            result << QStringLiteral("space(%1)").arg(space->NewLineIndex);
        else if (auto *token = dynamic_cast<TastToken *>(item))
            result << token->ClassName().mid(9) + ":" + token->Token();
        else
            result << item->ClassName();
    }
    return result;
}

} // namespace

TEST_F(AstTest, TokensWriteThemselvesThroughTheBuilder)
{
    TSQLBuilder *builder = Context->SQLBuilderExpression();
    // The formats apply when the nodes are written, not when they are added: the list stores
    // "Select" and "Count", and the builder turns them into SELECT and COUNT.
    builder->SetKeywordFormat(akfUpperCase);
    builder->SetBuiltinFormat(abfUpperCase);
    std::unique_ptr<TastNodeWithList> list(TastNodeWithList::Create(Context.get()));
    list->AddKeyword(QStringLiteral("Select"));
    // The true flag asks for a space before the child. It separates COUNT from SELECT and 'x' from
    // the bracket, while the symbols and the number, added without it, stay attached.
    list->AddBuiltin(QStringLiteral("Count"), true);
    list->AddSymbol(QStringLiteral("("));
    list->AddNumber(QStringLiteral("1"));
    list->AddSymbol(QStringLiteral(")"));
    list->AddString(QStringLiteral("'x'"), true);
    EXPECT_EQ(Sql(list.get()), QStringLiteral("SELECT COUNT(1) 'x'"));

    // A Unicode string writes its escape only when it has one.
    std::unique_ptr<TastTokenUnicodeString> u(TastTokenUnicodeString::Create(Context.get(), "U&'a'"));
    EXPECT_EQ(Sql(u.get()), QStringLiteral("U&'a'"));
    u->UEscape.Set(TastTokenString::Create(Context.get(), "'!'"));
    EXPECT_EQ(Sql(u.get()), QStringLiteral("U&'a' UESCAPE '!'"));
    // Only the builder changes here, not the node. The second write of the same token must follow
    // the new format, so the case of UESCAPE cannot be fixed when the escape is set.
    builder->SetKeywordFormat(akfFirstUpper);
    EXPECT_EQ(Sql(u.get()), QStringLiteral("U&'a' UEscape '!'"));
    // The clone must carry the escape child along with the token text, otherwise only U&'a' would
    // be written.
    std::unique_ptr<TastTokenUnicodeString> copy(u->Clone(Context.get()));
    EXPECT_EQ(Sql(copy.get()), QStringLiteral("U&'a' UEscape '!'"));
}

TEST_F(AstTest, TokenCopyCarriesTextAndPosition)
{
    std::unique_ptr<TastTokenKeyword> k(TastTokenKeyword::Create(Context.get(), "From"));
    k->SetPosition(TvxPos{10, 3, 2});
    std::unique_ptr<TastTokenKeyword> copy(k->Clone(Context.get()));
    EXPECT_EQ(copy->Token(), QStringLiteral("From"));
    // The brackets around the TvxPos value are needed: the preprocessor does not treat braces as
    // grouping, so without them its commas would split the macro arguments. The QStringList
    // comparisons further down do the same.
    EXPECT_EQ(copy->Position(), (TvxPos{10, 3, 2}));
    EXPECT_FALSE(copy->IsEmpty());
    // A fractional indent would expose a copy that passes through an integer, and 2.5 is exact in
    // binary, so comparing with EXPECT_EQ is sound.
    std::unique_ptr<TastNodeAddIndent> indent(TastNodeAddIndent::Create(Context.get(), 2.5, 7));
    std::unique_ptr<TastNodeAddIndent> indentCopy(indent->Clone(Context.get()));
    EXPECT_EQ(indentCopy->Indent(), 2.5);
    EXPECT_EQ(indentCopy->Position(), 7);
    std::unique_ptr<TastNodeSpace> space(TastNodeSpace::Create(Context.get(), 0));
    std::unique_ptr<TastNodeSpace> spaceCopy(space->Clone(Context.get()));
    EXPECT_EQ(spaceCopy->NewLineIndex, 0);
}

// One row of the quoting table. Text and CaseSensitive make the identifier, Dialect goes to the
// provider and Quote to the builder, and Expected is the exact output including any quotes.
struct TQuoteCase
{
    const char *Text;
    bool CaseSensitive;
    TvxIdentCaseSensitivity Dialect;
    TvxIdentQuotation Quote;
    const char *Expected;
};

TEST_F(AstTest, IdentifiersAreQuotedAsTheQuotingModeAndTheDialectSay)
{
    // Text without the case-sensitive flag is folded before it is quoted: "a b" gives "A B" in the
    // upper-case dialect, but keeps its case when the flag is set. A quote inside the text is
    // doubled, so a"b is written as "a""b". With icsNonSensitive the case stays as typed even
    // under icAll.
    const TQuoteCase cases[] = {
        // icIfNeed: valid unquoted identifiers stay bare.
        {"abc", false, icsSensitiveUpperCase, icIfNeed, "abc"},
        // Invalid ones (reserved word, space inside, quote inside) are quoted.
        {"select", false, icsSensitiveUpperCase, icIfNeed, "\"SELECT\""},
        {"a b", false, icsSensitiveUpperCase, icIfNeed, "\"A B\""},
        {"a b", true, icsSensitiveUpperCase, icIfNeed, "\"a b\""},
        {"a\"b", true, icsSensitiveUpperCase, icIfNeed, "\"a\"\"b\""},
        // Case-sensitive: bare when the text is already in the folded case.
        {"ABC", true, icsSensitiveUpperCase, icIfNeed, "ABC"},
        {"Abc", true, icsSensitiveUpperCase, icIfNeed, "\"Abc\""},
        {"abc", true, icsSensitiveLowerCase, icIfNeed, "abc"},
        {"Abc", true, icsSensitiveLowerCase, icIfNeed, "\"Abc\""},
        // A dialect without case sensitivity never needs quotes for case.
        {"Abc", true, icsNonSensitive, icIfNeed, "Abc"},
        // icAll quotes everything, folding what is not case-sensitive.
        {"abc", false, icsSensitiveUpperCase, icAll, "\"ABC\""},
        {"abc", true, icsSensitiveUpperCase, icAll, "\"abc\""},
        {"abc", false, icsNonSensitive, icAll, "\"abc\""},
        // icNone never quotes.
        {"a b", true, icsSensitiveUpperCase, icNone, "a b"},
        // An empty identifier writes nothing, also with icAll.
        {"", false, icsSensitiveUpperCase, icAll, ""},
    };
    TvxBaseSyntaxProvider *provider = UseProvider();
    TSQLBuilder *builder = Context->SQLBuilderExpression();
    // Provider and builder are shared by all rows, and each pass sets both modes again before
    // writing. Rows therefore do not depend on their order and can be added anywhere, apart from
    // the mode the last one leaves behind.
    for (const TQuoteCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.Text).arg(c.CaseSensitive).arg(c.Dialect).arg(c.Quote).toStdString());
        provider->SetIdentCaseSens(c.Dialect);
        builder->SetQuoteIdentifiers(c.Quote);
        std::unique_ptr<TastTokenIdentifier> id(TastTokenIdentifier::Create(Context.get(), c.Text, c.CaseSensitive));
        EXPECT_EQ(Sql(id.get()), QString::fromUtf8(c.Expected));
    }
    // Without a provider nothing is quoted.
    Context->SetSyntaxProvider(nullptr);
    // The last row leaves the builder in icAll, so this identifier would be quoted if a provider
    // were present. Its absence overrides the quoting mode, and it also makes ValidIdentifier
    // answer false.
    std::unique_ptr<TastTokenIdentifier> id(TastTokenIdentifier::Create(Context.get(), "a b", true));
    EXPECT_FALSE(id->ValidIdentifier());
    EXPECT_EQ(Sql(id.get()), QStringLiteral("a b"));
}

TEST_F(AstTest, IdentifierNormalFormFollowsTheDialectAndIsDroppedOnChanges)
{
    // Both identifiers hold the same text and differ only in the case-sensitive flag, so a
    // difference between their normal forms comes from that flag.
    std::unique_ptr<TastTokenIdentifier> plain(TastTokenIdentifier::Create(Context.get(), "Abc", false));
    std::unique_ptr<TastTokenIdentifier> quoted(TastTokenIdentifier::Create(Context.get(), "Abc", true));
    // Without a provider: upper case unless case-sensitive.
    EXPECT_EQ(plain->GetIdString(), QStringLiteral("ABC"));
    EXPECT_EQ(quoted->GetIdString(), QStringLiteral("Abc"));
    EXPECT_FALSE(plain->ValidIdentifier());

    TvxBaseSyntaxProvider *provider = UseProvider(icsSensitiveLowerCase);
    // The same object answered false and ABC a moment ago. A stored result that outlived the
    // arrival of the provider would show up here as a wrong validity or as ABC instead of abc.
    EXPECT_TRUE(plain->ValidIdentifier());
    EXPECT_EQ(plain->GetIdString(), QStringLiteral("abc"));
    EXPECT_EQ(quoted->GetIdString(), QStringLiteral("Abc"));
    // The provider stays the same and only its mode changes, which must also discard the normal
    // form. Without case sensitivity even the flagged Abc folds to ABC, so that spellings
    // differing in case compare as equal.
    provider->SetIdentCaseSens(icsNonSensitive);
    EXPECT_EQ(quoted->GetIdString(), QStringLiteral("ABC"));
    // New text must reset the validity as well as the normal form: abc was a valid identifier,
    // while the reserved word select is not.
    plain->SetToken(QStringLiteral("select"));
    EXPECT_FALSE(plain->ValidIdentifier());
    EXPECT_EQ(plain->GetIdString(), QStringLiteral("SELECT"));

    // Assigned from another context: recomputed there.
    TvxBaseSQLContext other;
    std::unique_ptr<TastTokenIdentifier> copy(plain->Clone(&other));
    EXPECT_FALSE(copy->ValidIdentifier());
    EXPECT_EQ(copy->GetIdString(), QStringLiteral("SELECT"));

    // The provider is still in icsNonSensitive here, where GetIdString gives ABC for this token.
    // TokenToString keeps Abc, so the two results are not interchangeable.
    EXPECT_EQ(provider->TokenToString(quoted.get()), QStringLiteral("Abc"));
    provider->SetIdentCaseSens(icsSensitiveUpperCase);
    EXPECT_EQ(provider->TokenToString(plain.get()), QStringLiteral("SELECT"));
}

TEST_F(AstTest, SetTokenStrParsesAndQuotesIfNeeded)
{
    UseProvider();
    std::unique_ptr<TastTokenIdentifier> id(TastTokenIdentifier::Create(Context.get(), "abc"));
    EXPECT_EQ(id->Token(), QStringLiteral("abc"));
    EXPECT_FALSE(id->CaseSensitive());
    // Text that is no valid identifier is kept whole and marked case-sensitive, which makes it
    // quoted on output. Text already in quotes, as in the next step, loses the quotes and gets the
    // same mark.
    id->SetTokenStr(QStringLiteral("a b"));
    EXPECT_EQ(id->Token(), QStringLiteral("a b"));
    EXPECT_TRUE(id->CaseSensitive());
    id->SetTokenStr(QStringLiteral("\"Quoted\""));
    EXPECT_EQ(id->Token(), QStringLiteral("Quoted"));
    EXPECT_TRUE(id->CaseSensitive());
    // The flag is still set from the quoted text before, so this step shows that an empty string
    // clears both the text and the flag.
    id->SetTokenStr(QString());
    EXPECT_TRUE(id->IsEmpty());
    EXPECT_FALSE(id->CaseSensitive());

    // Without a provider the text is taken as written.
    Context->SetSyntaxProvider(nullptr);
    // The same "a b" that was marked case-sensitive above stays unmarked here, because there is no
    // provider to judge it.
    std::unique_ptr<TastTokenIdentifier> bare(TastTokenIdentifier::Create(Context.get(), "a b"));
    EXPECT_EQ(bare->Token(), QStringLiteral("a b"));
    EXPECT_FALSE(bare->CaseSensitive());
}

TEST_F(AstTest, ListHelpersChainInsertAndPlaceSpacesBeforeTheirChild)
{
    std::unique_ptr<TastNodeWithList> list(TastNodeWithList::Create(Context.get()));
    // The short helpers return the list, so calls can be chained. The Add methods return the new
    // child instead, as ListOperationsOwnTheirItems relies on when it keeps the keywords it added.
    list->Keyword(QStringLiteral("SELECT"))->Space(3)->Identifier(QStringLiteral("a"));
    EXPECT_EQ(Describe(list.get()), (QStringList{"Keyword:SELECT", "space(3)", "Identifier:a"}));

    std::unique_ptr<TastNodeWithList> x(TastNodeWithList::Create(Context.get()));
    x->AddIdentifier(QStringLiteral("x"));
    // One call inserts two items: the requested space takes index 0 and the keyword follows it,
    // pushing x to index 2. The last argument becomes the NewLineIndex of that space.
    x->InsertKeyword(0, QStringLiteral("ALL"), true, 3);
    EXPECT_EQ(Describe(x.get()), (QStringList{"space(3)", "Keyword:ALL", "Identifier:x"}));

    std::unique_ptr<TastNodeWithList> y(TastNodeWithList::Create(Context.get()));
    y->AK(QStringLiteral("From"), true, 0);
    y->ASy(QStringLiteral("*"));
    // Spaces count as items when an index is given. The list holds space(0), From and * at this
    // point, so index 1 lies between the space and From, not after the keyword.
    y->InsertNumber(1, QStringLiteral("1"));
    y->ANL();
    y->AddIndent(2.0, -1);
    y->AddEndIndent();
    EXPECT_EQ(Describe(y.get()), (QStringList{"space(0)", "Number:1", "Keyword:From", "Symbol:*", "TastNodeNewLine",
                                              "TastNodeAddIndent", "TastNodeEndIndent"}));

    EXPECT_THROW(y->Insert(0, nullptr), EAssertionFailed);
}

TEST_F(AstTest, ListOperationsOwnTheirItems)
{
    std::unique_ptr<TastTokenList> list(TastTokenList::Create(Context.get()));
    EXPECT_EQ(list->MinNodeClass(), &TastNode::StaticClass());
    TastTokenKeyword *a = list->AddKeyword(QStringLiteral("a"));
    TastTokenKeyword *b = list->AddKeyword(QStringLiteral("B"));
    list->AddKeyword(QStringLiteral("c"));
    // Four nodes are the list itself plus its three keywords, so the context counts containers as
    // well as tokens.
    EXPECT_EQ(Context->AstNodesCount(), 4);
    // The search ignores case: "b" finds the item stored as "B". A text that is not in the list
    // gives -1.
    EXPECT_EQ(list->FindByString(QStringLiteral("b")), 1);
    EXPECT_EQ(list->FindByString(QStringLiteral("z")), -1);
    // Remove returns the index the item had and destroys it, while Extract below hands the item
    // over alive. The node count further down confirms the difference.
    EXPECT_EQ(list->Remove(b), 1);
    EXPECT_EQ(list->Remove(b), -1);
    std::unique_ptr<TastNode> extracted(list->Extract(a));
    EXPECT_EQ(list->Count(), 1);
    list->SetCount(0);
    // What remains is the list and the extracted keyword a. The removed B and the c dropped by
    // SetCount(0) are gone from the context.
    EXPECT_EQ(Context->AstNodesCount(), 2);
    // Adding passes ownership back to the list, hence release() and not get(); otherwise both the
    // list and the unique_ptr would delete the node.
    list->Add(extracted.release());
    QList<TastNode *> all = list->ExtractAll();
    EXPECT_EQ(list->Count(), 0);
    // ExtractAll empties the list without deleting anything, so the caller has to free the nodes.
    qDeleteAll(all);
}

// Short lists keep their items in the node, longer ones on the heap: order
// and ownership must hold across growth, removal and copies both ways.
TEST_F(AstTest, ListsKeepOrderAcrossGrowthAndCopies)
{
    auto texts = [](TastTokenList *AList) {
        QStringList result;
        for (int i = 0; i < AList->Count(); ++i)
            result << AList->Items(i)->Token();
        return result;
    };
    for (const int size : {0, 1, 4, 5, 9}) {
        SCOPED_TRACE(size);
        std::unique_ptr<TastTokenList> list(TastTokenList::Create(Context.get()));
        QStringList expected;
        // Alternately appended and put in front: inserts move the items.
        for (int i = 0; i < size; ++i) {
            // Even numbers go to the end and odd ones to the front. For size 4 the list grows as
            // 0, then 1 0, then 1 0 2, and ends as 3 1 0 2.
            const QString text = QString::number(i);
            if (i % 2 == 0) {
                list->AddKeyword(text);
                expected.append(text);
            } else {
                list->InsertKeyword(0, text);
                expected.prepend(text);
            }
        }
        EXPECT_EQ(texts(list.get()), expected);

        // Copies into a shorter and into a longer list.
        for (const int other : {2, 7}) {
            std::unique_ptr<TastTokenList> copy(TastTokenList::Create(Context.get()));
            for (int i = 0; i < other; ++i)
                copy->AddKeyword(QStringLiteral("x"));
            // Assign replaces the old content completely. With size 4, the target of two items has
            // to grow and the one of seven has to lose its surplus; with size 0 no x may be left.
            copy->Assign(list.get());
            EXPECT_EQ(texts(copy.get()), expected);
            // And back again: the source's items are replaced by copies.
            list->Assign(copy.get());
            EXPECT_EQ(texts(list.get()), expected);
        }

        // The guard keeps both indexes valid: with one item, index 1 would not exist and size / 2
        // - 1 would be -1.
        if (size > 2) {
            list->Delete(1);
            expected.removeAt(1);
            // The index applies to the list after the deletion. For size 4 the items 3 1 0 2
            // become 3 0 2, then index 1 takes out the 0 and leaves 3 2. The unique_ptr owns the
            // extracted node.
            std::unique_ptr<TastNode> middle(list->Extract(size / 2 - 1));
            expected.removeAt(size / 2 - 1);
            EXPECT_EQ(texts(list.get()), expected);
        }
        QList<TastNode *> all = list->ExtractAll();
        EXPECT_EQ(all.size(), expected.size());
        EXPECT_EQ(list->Count(), 0);
        qDeleteAll(all);
        // An emptied list must remain usable, including one that had grown to nine items.
        list->AddKeyword(QStringLiteral("again"));
        EXPECT_EQ(texts(list.get()), QStringList{QStringLiteral("again")});
    }
}

TEST_F(AstTest, FindByTokenFollowsTheDialectsIdentifierRules)
{
    TvxBaseSyntaxProvider *provider = UseProvider(icsSensitiveUpperCase);
    std::unique_ptr<TastIdentifiersList> list(TastIdentifiersList::Create(Context.get()));
    list->Add(TastTokenIdentifier::Create(Context.get(), "abc", false));
    list->Add(TastTokenIdentifier::Create(Context.get(), "Abc", true));
    std::unique_ptr<TastTokenIdentifier> upper(TastTokenIdentifier::Create(Context.get(), "ABC", true));
    std::unique_ptr<TastTokenIdentifier> mixed(TastTokenIdentifier::Create(Context.get(), "Abc", true));
    // Unquoted abc folds to ABC, which equals the quoted "ABC".
    EXPECT_EQ(list->FindByToken(upper.get()), 0);
    EXPECT_EQ(list->FindByIdToken(mixed.get()), 1);
    provider->SetIdentCaseSens(icsNonSensitive);
    // With case ignored, the unquoted abc at index 0 already equals Abc. The first match wins, so
    // the exact spelling at index 1 is no longer reached.
    EXPECT_EQ(list->FindByIdToken(mixed.get()), 0);
    // A keyword compares by text ignoring case.
    std::unique_ptr<TastTokenKeyword> keyword(TastTokenKeyword::Create(Context.get(), "ABC"));
    EXPECT_EQ(list->FindByToken(keyword.get()), 0);
}

TEST_F(AstTest, FilteredListCloneSkipsRejectedItems)
{
    std::unique_ptr<TastNodeWithList> list(TastNodeWithList::Create(Context.get()));
    list->AddKeyword(QStringLiteral("Select"));
    list->AddSpace(3);
    list->AddIdentifier(QStringLiteral("a"));
    int mapped = 0;
    // The first function decides which nodes are copied and the second is called for nodes that
    // were cloned. The rejected space therefore never reaches the counter.
    std::unique_ptr<TastNodeBase> copy(list->ConditionalClone(
        Context.get(), [](TastNodeBase *ANode) { return !dynamic_cast<TastNodeSpace *>(ANode); },
        [&](TastNodeBase *, TastNodeBase *) { ++mapped; }));
    auto *clone = static_cast<TastNodeWithList *>(copy.get());
    EXPECT_EQ(Describe(clone), (QStringList{"Keyword:Select", "Identifier:a"}));
    EXPECT_EQ(mapped, 3);  // two items and the list

    // The extender comes first among the children, the items follow.
    std::unique_ptr<TSQLQualifiedName> name(TSQLQualifiedName::Create(Context.get()));
    name->AddName(QStringLiteral("x"), false);
    name->DBLink.Set(TSQLQualifiedName::Create(Context.get()));
    TastNodesList children;
    name->GetMyChildren(children);
    ASSERT_EQ(children.size(), 2);
    // The part is child 0 and the link is child 1, so in this result the list's own items come
    // before the extender.
    EXPECT_EQ(children[0], name->Items(0));
    EXPECT_EQ(children[1], name->DBLink.get());
}

TEST_F(AstTest, SeparatorsFollowTheListFormat)
{
    TSQLBuilder *builder = Context->SQLBuilderExpression();
    std::unique_ptr<TastNodeWithList> list(TastNodeWithList::Create(Context.get()));
    list->AddIdentifier(QStringLiteral("a"));
    list->AddIdentifier(QStringLiteral("b"));
    list->AddIdentifier(QStringLiteral("c"));

    // Without a format the separator is just a comma and a space, which BuildList reuses at the
    // end of this test.
    std::unique_ptr<TastNodeWithList> plain(list->MakeSeparator(builder, nullptr, nullptr));
    EXPECT_EQ(Describe(plain.get()), (QStringList{"Symbol:,", "space(2)"}));

    TSQLBuilderItemsListFormat format;
    format.SetNewLineAfterItem(false);
    std::unique_ptr<TastNodeWithList> spaced(list->MakeSeparator(builder, &format, builder->MainQueryFormat()));
    EXPECT_EQ(Describe(spaced.get()), (QStringList{"Symbol:,", "space(2)", "space(2)"}));
    // The same format object is changed, so NewLineAfterItem is still off. The line break now
    // stands before the comma, inside an indent of -2, which is as wide as a comma and a space.
    format.SetNewLineBeforeComma(true);
    std::unique_ptr<TastNodeWithList> before(list->MakeSeparator(builder, &format, builder->MainQueryFormat()));
    EXPECT_EQ(Describe(before.get()), (QStringList{"TastNodeAddIndent", "TastNodeNewLine", "Symbol:,", "space(2)",
                                                   "TastNodeEndIndent"}));
    EXPECT_EQ(static_cast<TastNodeAddIndent *>(before->Items(0))->Indent(), -2.0);

    {
        TSQLBuildScope build(builder);
        // The ready-made separator is written between items only: three identifiers need it twice,
        // and nothing follows c.
        list->BuildList(builder, builder->MainQueryFormat(), plain.get());
    }
    EXPECT_EQ(builder->Result(), QStringLiteral("a, b, c"));
}

TEST_F(AstTest, CollectionsCreateTheirItemsAndCopyThemByAssignment)
{
    UseProvider();
    std::unique_ptr<TSQLIdentifiersCollection> ids(TSQLIdentifiersCollection::Create(Context.get()));
    EXPECT_EQ(ids->ItemClass(), &TastTokenIdentifier::StaticClass());
    ids->AddIdentifier(QStringLiteral("a"));
    ids->AddIdentifier(QStringLiteral("Order Details"));
    ids->InsertIdentifier(0, QStringLiteral("z"));
    // The search text follows the identifier rules, so A finds the unquoted a. Order Details was
    // stored case-sensitive, so its lower-case spelling fails and the quoted exact one succeeds.
    EXPECT_TRUE(ids->ContainsSameIdStr(QStringLiteral("A")));
    EXPECT_FALSE(ids->ContainsSameIdStr(QStringLiteral("order details")));
    EXPECT_TRUE(ids->ContainsSameIdStr(QStringLiteral("\"Order Details\"")));

    // Setting the class it already has changes nothing.
    TastNode *first = ids->Items(0);
    ids->SetItemClass(&TastTokenIdentifier::StaticClass());
    EXPECT_EQ(ids->Items(0), first);

    int mapped = 0;
    std::unique_ptr<TastNodeBase> copy(ids->ConditionalClone(
        Context.get(),
        [](TastNodeBase *ANode) {
            auto *id = dynamic_cast<TastTokenIdentifier *>(ANode);
            // The check for null comes first because the cast fails for a node that is not an
            // identifier. Such a node passes the filter, and only an identifier with the text z is
            // turned away.
            return !id || id->Token() != QStringLiteral("z");
        },
        [&](TastNodeBase *, TastNodeBase *) { ++mapped; }));
    auto *clone = static_cast<TSQLIdentifiersCollection *>(copy.get());
    ASSERT_EQ(clone->Count(), 2);
    EXPECT_EQ(clone->Items(1)->Token(), QStringLiteral("Order Details"));
    EXPECT_TRUE(clone->Items(1)->CaseSensitive());
    EXPECT_EQ(mapped, 1);  // items are copied by assignment, not cloned

    IvxXMLDOMDocument document;
    IvxXMLDOMElement element = ids->SaveToXML(document, QStringLiteral("ids"), QStringLiteral("id"));
    // Neither the comment node nor the element named "other" matches the item name "id". Loading
    // has to pass over both, which the count of three confirms.
    element.appendChild(document.createComment(QStringLiteral("skipped")));
    element.appendChild(document.createElement(QStringLiteral("other")));
    std::unique_ptr<TSQLIdentifiersCollection> loaded(TSQLIdentifiersCollection::Create(Context.get()));
    // Loading replaces the content: if this item survived, the count would be four.
    loaded->AddIdentifier(QStringLiteral("gone"));
    loaded->LoadFromXML(element, QStringLiteral("id"));
    ASSERT_EQ(loaded->Count(), 3);
    EXPECT_EQ(loaded->Items(2)->Token(), QStringLiteral("Order Details"));
    EXPECT_TRUE(loaded->Items(2)->CaseSensitive());
    EXPECT_FALSE(loaded->Items(1)->CaseSensitive());

    // A generic collection of another item class.
    std::unique_ptr<TastNodeWithCollection> generic(
        TastNodeWithCollection::Create(Context.get(), &TastTokenKeyword::StaticClass()));
    static_cast<TastToken *>(generic->Add())->SetToken(QStringLiteral("k"));
    // Changing to a different class rebuilds the existing items: the keyword k becomes a symbol,
    // and its text is carried over.
    generic->SetItemClass(&TastTokenSymbol::StaticClass());
    ASSERT_EQ(generic->Count(), 1);
    EXPECT_EQ(&generic->Items(0)->ClassType(), &TastTokenSymbol::StaticClass());
    EXPECT_EQ(static_cast<TastToken *>(generic->Items(0))->Token(), QStringLiteral("k"));
    EXPECT_THROW(TastNodeWithCollection::Create(Context.get(), static_cast<const TastNodeClass *>(nullptr)),
                 EAssertionFailed);
}

TEST_F(AstTest, ListsAndSubQueriesAreLaidOutAsTheFormatsSay)
{
    TSQLBuilder builder;  // explicit line breaks and indents
    std::unique_ptr<TastNodeWithList> list(TastNodeWithList::Create(Context.get()));
    list->AddIdentifier(QStringLiteral("a"));
    list->AddIdentifier(QStringLiteral("b"));
    // The test owns the comma, and BuildSQLList only borrows it for each gap. Unlike BuildList, it
    // gets the bare symbol and takes the line breaks and blanks around it from the format.
    std::unique_ptr<TastTokenSymbol> comma(TastTokenSymbol::Create(Context.get(), ","));

    struct TCase
    {
        bool NewLineAfterItem;
        bool NewLineBeforeComma;
        const char *Expected;
    } cases[] = {
        {true, false, "a,\r\nb"},
        {false, false, "a, b"},
        {false, true, "a\r\n, b"},
    };
    for (const TCase &c : cases) {
        // A fresh format for each case keeps a setting of one row from leaking into the next.
        TSQLBuilderItemsListFormat format;
        format.SetNewLineAfterItem(c.NewLineAfterItem);
        format.SetNewLineBeforeComma(c.NewLineBeforeComma);
        {
            TSQLBuildScope build(&builder);
            list->BuildSQLList(&builder, builder.MainQueryFormat(), &format, comma.get());
        }
        EXPECT_EQ(builder.Result(), QString::fromUtf8(c.Expected)) << c.NewLineAfterItem << c.NewLineBeforeComma;
    }

    // A bracketed sub-query: its text on its own lines, indented by the
    // sub-query format; the extenders' bracket pair writes the same.
    TSQLBuilderSelectFormat *sub = builder.ExpressionsSubQueryFormat();
    // This format belongs to the builder and is changed in place, so both builds below use it. The
    // first setting puts the text and the closing bracket on lines of their own, the second gives
    // the two blanks before Select.
    sub->SetSubqueryTextFromNewLine(true);
    sub->SetIndentGlobal(2);
    std::unique_ptr<TastNodeWithList> query(TastNodeWithList::Create(Context.get()));
    query->AddKeyword(QStringLiteral("Select"));
    query->AddNumber(QStringLiteral("1"), true);
    {
        TSQLBuildScope build(&builder);
        builder.WriteKeyword(QStringLiteral("Exists"));
        // The list is only the object the method is called on. Its items a and b do not appear in
        // the result; the text between the brackets comes from the query argument.
        list->BuildSQLSubQuery(query.get(), &builder, sub, builder.MainQueryFormat());
    }
    EXPECT_EQ(builder.Result(), QStringLiteral("Exists(\r\n  Select 1\r\n)"));
    {
        // A new scope starts the result afresh. The expected text is again a single Exists(...),
        // not one appended to the first.
        TSQLBuildScope build(&builder);
        builder.WriteKeyword(QStringLiteral("Exists"));
        TastExtender::BuildOpenSubQueryBracket(&builder, builder.MainQueryFormat(), sub);
        TastExtender::BuildChildSQL(query.get(), &builder, false, sub);
        TastExtender::BuildCloseSubQueryBracket(&builder, sub);
    }
    EXPECT_EQ(builder.Result(), QStringLiteral("Exists(\r\n  Select 1\r\n)"));
}
