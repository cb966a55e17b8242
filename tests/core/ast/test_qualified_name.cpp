// Qualified names and lists of them.

#include "ast_fixture.h"

using namespace vxplatform;

namespace {

// d.s.x built part by part.
TSQLQualifiedName *MakeDSX(TvxBaseSQLContext *AContext)
{
    // AddName extends the dotted text on the right and AddPrefix on the left, so the name grows
    // from x to s.x to d.s.x. The caller owns the returned object.
    TSQLQualifiedName *name = TSQLQualifiedName::Create(AContext);
    name->AddName(QStringLiteral("x"), false);
    name->AddPrefix(QStringLiteral("s"), false);
    name->AddPrefix(QStringLiteral("d"), false);
    return name;
}

} // namespace

TEST_F(AstTest, QualifiedNameStoresPartsInnermostFirst)
{
    UseProvider();
    std::unique_ptr<TSQLQualifiedName> name(MakeDSX(Context.get()));
    // Storage runs against the reading order: index 0 is the rightmost part x and the highest
    // index is the outermost d.
    EXPECT_EQ(name->Items(0)->Token(), QStringLiteral("x"));
    EXPECT_EQ(name->Items(2)->Token(), QStringLiteral("d"));
    EXPECT_EQ(name->QualifiedName(), QStringLiteral("d.s.x"));
    // The new name goes to the right end of the text and so becomes the innermost part.
    name->AddName(QStringLiteral("n"), false);
    EXPECT_EQ(name->QualifiedName(), QStringLiteral("d.s.x.n"));
    EXPECT_EQ(name->QualifiedNameWithQuotes(), QStringLiteral("\"D\".\"S\".\"X\".\"N\""));
    EXPECT_EQ(name->NonQualifiedNameNames(), QStringLiteral("d.s.x.n"));

    // ExtractName takes the rightmost part and ExtractPrefix the leftmost, so d.s.x.n shrinks to
    // s.x. Both hand the token to the caller, who has to free it.
    std::unique_ptr<TastToken> n(name->ExtractName());
    std::unique_ptr<TastToken> d(name->ExtractPrefix());
    EXPECT_EQ(n->Token(), QStringLiteral("n"));
    EXPECT_EQ(d->Token(), QStringLiteral("d"));
    EXPECT_EQ(name->QualifiedName(), QStringLiteral("s.x"));
    name->RemoveLastName();
    name->RemoveFirstPrefix();
    EXPECT_EQ(name->Count(), 0);
    // Taking a part from an empty name is refused by an assertion rather than ignored, so callers
    // have to check Count first.
    EXPECT_THROW(name->RemoveLastName(), EAssertionFailed);
    EXPECT_THROW(name->AddName(static_cast<TastToken *>(nullptr)), EAssertionFailed);

    // Names and parsed texts as parts.
    std::unique_ptr<TSQLQualifiedName> other(MakeDSX(Context.get()));
    name->AddName(QStringLiteral("Order Details"));
    // The parts of the other name are copied, not moved: it is used again in the next line and
    // remains owned by the test.
    name->AddPrefix(other.get());
    name->AddName(other.get());
    EXPECT_EQ(name->QualifiedName(), QStringLiteral("d.s.x.\"Order Details\".d.s.x"));

    // A name may be extended by itself.
    std::unique_ptr<TSQLQualifiedName> twice(MakeDSX(Context.get()));
    // The parts to copy must be settled before the first is added, because source and target are
    // the same growing list. Three parts become six here, and the next call doubles them to
    // twelve.
    twice->AddName(twice.get());
    twice->AddPrefix(twice.get());
    EXPECT_EQ(twice->QualifiedName(), QStringLiteral("d.s.x.d.s.x.d.s.x.d.s.x"));
}

TEST_F(AstTest, QualifiedNameWritesItsDatabaseLinkAfterAnAtSign)
{
    UseProvider();
    std::unique_ptr<TSQLQualifiedName> name(MakeDSX(Context.get()));
    auto *link = TSQLQualifiedName::Create(Context.get());
    link->AddName(QStringLiteral("remote"), false);
    link->AddPrefix(QStringLiteral("net"), false);
    // The link is a qualified name of its own and is handed over to the slot, so the test does not
    // delete it.
    name->DBLink.Set(link);
    EXPECT_EQ(name->QualifiedName(), QStringLiteral("d.s.x@net.remote"));
    EXPECT_EQ(name->NonQualifiedNameNames(), QStringLiteral("d.s.x"));

    QList<TastToken *> tokens;
    // The tokens are borrowed from the name and must not be deleted. The link's parts come first,
    // and within each name the order is outermost to innermost, the reverse of storage.
    name->GetTokensToCompare(tokens);
    QStringList texts;
    for (TastToken *t : tokens)
        texts << t->Token();
    EXPECT_EQ(texts, (QStringList{"net", "remote", "d", "s", "x"}));

    // Setting an empty text clears the parts and the link.
    name->SetQualifiedName(QString());
    EXPECT_EQ(name->Count(), 0);
    EXPECT_EQ(name->DBLink.get(), nullptr);
    EXPECT_TRUE(IsQualifiedNameEmpty(name.get()));
}

TEST_F(AstTest, QualifiedNameComparesAndCutsByParts)
{
    UseProvider();
    std::unique_ptr<TSQLQualifiedName> dsx(MakeDSX(Context.get()));
    // The argument is the number of parts to drop: this method cuts from the right,
    // GetNameWithoutPrefixes from the left, and 0 gives a full copy. Each result is a new name for
    // the caller to free.
    std::unique_ptr<TSQLQualifiedName> ds(dsx->GetNameWithoutNames(1));
    EXPECT_EQ(ds->QualifiedName(), QStringLiteral("d.s"));
    std::unique_ptr<TSQLQualifiedName> sx(dsx->GetNameWithoutPrefixes(1));
    EXPECT_EQ(sx->QualifiedName(), QStringLiteral("s.x"));
    std::unique_ptr<TSQLQualifiedName> same(dsx->GetNameWithoutPrefixes(0));
    EXPECT_EQ(same->QualifiedName(), QStringLiteral("d.s.x"));
    std::unique_ptr<TSQLQualifiedName> empty(TSQLQualifiedName::Create(Context.get()));

    // Comparison begins at the outermost part: d.s starts d.s.x, but s.x does not, because s meets
    // d. An empty name starts every name, and a longer one never starts a shorter one.
    EXPECT_TRUE(dsx->StartsWith(ds.get()));
    EXPECT_TRUE(dsx->StartsWith(empty.get()));
    EXPECT_FALSE(ds->StartsWith(dsx.get()));
    EXPECT_FALSE(dsx->StartsWith(sx.get()));

    EXPECT_TRUE(Context->IsQualifiedNamesEqual(dsx.get(), same.get()));
    EXPECT_FALSE(Context->IsQualifiedNamesEqual(dsx.get(), ds.get()));
    // A null pointer counts as an empty name here, so callers need not tell the two apart.
    EXPECT_TRUE(Context->IsQualifiedNamesEqual(nullptr, empty.get()));
    EXPECT_LT(Context->CompareQualifiedNames(ds.get(), dsx.get()), 0);

    dsx->SetQualifiedName(QStringLiteral("a.\"B c\""));
    EXPECT_EQ(dsx->Count(), 2);
    EXPECT_TRUE(static_cast<TastTokenIdentifier *>(dsx->Items(0))->CaseSensitive());
    EXPECT_EQ(dsx->QualifiedName(), QStringLiteral("a.\"B c\""));
    try {
        dsx->SetQualifiedName(QStringLiteral("a\"b"));
        // FAIL records the failure and returns from the test; by default it throws nothing, so the
        // handler below cannot swallow it.
        FAIL() << "no exception";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Invalid object name"));
    }
    // A text that cannot be parsed must leave the old parts untouched, not half replaced.
    EXPECT_EQ(dsx->QualifiedName(), QStringLiteral("a.\"B c\""));
}

TEST_F(AstTest, QualifiedNameXmlRoundTripKeepsOrderCaseFlagsAndLink)
{
    UseProvider();
    std::unique_ptr<TSQLQualifiedName> name(MakeDSX(Context.get()));
    // Only the middle part is flagged. Lower-case s then differs from its folded form in this
    // dialect, so it has to be quoted after loading, as in d."s".x.
    static_cast<TastTokenIdentifier *>(name->Items(1))->SetCaseSensitive(true);
    auto *link = TSQLQualifiedName::Create(Context.get());
    link->AddName(QStringLiteral("lnk"), false);
    name->DBLink.Set(link);

    IvxXMLDOMDocument document;
    IvxXMLDOMElement element = name->SaveToXML(document, QStringLiteral("name"), QStringLiteral("item"));
    std::vector<IvxXMLDOMElement> children = element.childElements();
    ASSERT_EQ(children.size(), 4u);
    // The link is written ahead of the parts, and the parts follow in storage order with the
    // innermost first.
    EXPECT_EQ(children[0].nodeName(), QStringLiteral("dblink"));
    EXPECT_EQ(children[1].getAttribute(QStringLiteral("name")), QStringLiteral("x"));
    EXPECT_EQ(children[2].getAttribute(QStringLiteral("name")), QStringLiteral("s"));
    EXPECT_EQ(children[3].getAttribute(QStringLiteral("name")), QStringLiteral("d"));

    // A bad part is skipped, the walk goes on.
    IvxXMLDOMElement bad = document.createElement(QStringLiteral("item"));
    bad.setAttribute(QStringLiteral("name"), QStringLiteral("bad"));
    // The value "maybe" is no valid flag, which makes this part unreadable. It stands before x, so
    // stopping at it would lose all three real parts.
    bad.setAttribute(QStringLiteral("case_sens"), QStringLiteral("maybe"));
    element.insertBefore(bad, children[1]);

    std::unique_ptr<TSQLQualifiedName> loaded(TSQLQualifiedName::Create(Context.get()));
    loaded->AddName(QStringLiteral("old"), false);
    loaded->LoadFromXML(element, QStringLiteral("item"));
    EXPECT_EQ(loaded->QualifiedName(), QStringLiteral("d.\"s\".x@lnk"));
    EXPECT_TRUE(static_cast<TastTokenIdentifier *>(loaded->Items(1))->CaseSensitive());
    EXPECT_FALSE(static_cast<TastTokenIdentifier *>(loaded->Items(0))->CaseSensitive());

    // An empty link is not written.
    loaded->DBLink.Set(TSQLQualifiedName::Create(Context.get()));
    IvxXMLDOMElement again = loaded->SaveToXML(document, QStringLiteral("name"), QStringLiteral("item"));
    EXPECT_EQ(again.childElements().size(), 3u);
}

TEST_F(AstTest, NamesListFindsSortsAndStoresNames)
{
    UseProvider(icsSensitiveUpperCase);
    TSQLQualifiedNamesList list(Context.get());
    list.Add(QStringLiteral("dbo.Orders"));
    // Add parses its text, whereas AddIdentifier takes the text as a single part together with an
    // explicit case flag.
    list.AddIdentifier(QStringLiteral("Zeta"), false);
    list.Add(QStringLiteral("a.\"Mixed\""));
    list.AddBuiltin(QStringLiteral("Count"));
    // Search text is folded like an unquoted name, so DBO.ORDERS finds dbo.Orders. For the same
    // reason a.mixed misses the quoted "Mixed", which needs its exact spelling in quotes.
    EXPECT_EQ(list.FindByName(QStringLiteral("DBO.ORDERS")), 0);
    EXPECT_EQ(list.FindByName(QStringLiteral("zeta")), 1);
    EXPECT_EQ(list.FindByName(QStringLiteral("a.mixed")), -1);
    EXPECT_EQ(list.FindByName(QStringLiteral("a.\"Mixed\"")), 2);
    EXPECT_EQ(list.FindByName(QStringLiteral("count")), 3);
    // First parts one unit longer or shorter than an item's never match it.
    EXPECT_EQ(list.FindByName(QStringLiteral("zetas")), -1);
    EXPECT_EQ(list.FindByName(QStringLiteral("zet")), -1);
    EXPECT_EQ(list.FindByName(QStringLiteral("counts")), -1);
    EXPECT_EQ(list.FindByName(QStringLiteral("dbo.order")), -1);
    try {
        list.Add(QStringLiteral("a\"b"));
        FAIL() << "no exception";
    } catch (const Exception &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Invalid object name"));
    }

    // The failed Add left no entry behind: Count is still at index 3, and three names remain after
    // it is deleted.
    list.Delete(3);
    list.SortByNames();
    QStringList sorted;
    for (int i = 0; i < list.Count(); ++i)
        sorted << list.Items(i)->QualifiedName();
    // Zeta stands ahead of a and dbo, so the order is not plainly alphabetical with case ignored.
    EXPECT_EQ(sorted, (QStringList{"Zeta", "a.\"Mixed\"", "dbo.Orders"}));

    const QString xml = list.GetXML(QStringLiteral("names"), QStringLiteral("name"));
    TSQLQualifiedNamesList copy(Context.get());
    copy.AddIdentifier(QStringLiteral("gone"), false);
    // The arguments differ from GetXML: the item name comes first, and the root element's name is
    // not passed. Loading replaces the item "gone" and keeps the sorted order.
    copy.SetXML(QStringLiteral("name"), xml);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Items(1)->QualifiedName(), QStringLiteral("a.\"Mixed\""));

    TSQLQualifiedNamesList assigned(Context.get());
    assigned.Assign(list);
    EXPECT_EQ(assigned.Count(), 3);
    // This compares pointers: Assign has to make its own copies, since both lists own their items.
    EXPECT_NE(assigned.First(), list.First());

    try {
        // The inner element is never closed. The message must hold more than the fixed prefix, so
        // the parser's own detail has to be included.
        copy.SetXML(QStringLiteral("name"), QStringLiteral("<names><name></names>"));
        FAIL() << "no exception";
    } catch (const Exception &E) {
        EXPECT_TRUE(E.Message().startsWith(QStringLiteral("Error parsing XML: "))) << E.Message().toStdString();
        EXPECT_GT(E.Message().size(), QStringLiteral("Error parsing XML: ").size());
    }

    // A name of another context is refused.
    TvxBaseSQLContext other;
    std::unique_ptr<TSQLQualifiedName> foreign(TSQLQualifiedName::Create(&other));
    // The pointer is passed with get() because a refused name is not taken over: the unique_ptr
    // still frees it, before its context goes.
    EXPECT_THROW(list.Add(foreign.get()), EAssertionFailed);
}
