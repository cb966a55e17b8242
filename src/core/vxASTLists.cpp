/*
 * Implements AST nodes that own an ordered run of children, in two families: lists, which are
 * handed ready-made nodes, and collections, which create their items from a stored class. Both
 * keep raw pointers in fItems and free them when the node dies, so a pointer that leaves fItems
 * must be deleted, extracted, put in a proxy or passed to the garbage collector object. The fluent
 * and Add helpers build a token, optionally preceded by a space node, and end in Add or Insert;
 * the build methods later write the items in list order. Copying goes through DoConditionalAssign,
 * which prepares the new items completely before it touches the old ones. Collections need an item
 * class before the first insertion, and derived classes set it in AfterConstruction.
 */
#include "core/vxASTLists.h"

#include "core/vxIdentifiers.h"

#include "core/vxASTWriting.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"

using namespace vxplatform;

VX_AST_DEFINE_CLASS(TastNodeWithList)
VX_AST_DEFINE_CLASS(TastTokenList)
VX_AST_DEFINE_CLASS(TastIdentifiersList)
VX_AST_DEFINE_CLASS(TastNodeWithCollection)
VX_AST_DEFINE_CLASS(TSQLIdentifiersCollection)

namespace {

// Appends the non-nil registered slots of ANode, the items inserted right
// after the slots registered by the ancestors of the node's own class.
template <class TItems>
void ListChildren(TastNodeBase *ANode, const TItems &AItems, TastNodesList &AList)
{
    // A node without a slot list gives count 0, so neither slot loop runs and fields is not
    // dereferenced.
    TastFieldsList *fields = ANode->ASTFieldsList();
    const TastNodeClass *ownClass = &ANode->ClassType();
    const int count = fields ? fields->Count() : 0;
    int i = 0;
    // Stops at the first slot registered by the node's own class and leaves i there for the last
    // loop. With slots registered by Base, Base, Own it stops at i = 2, the items follow, and the
    // last loop goes on from slot 2. If the own class registered no slot, i reaches count and the
    // items come last.
    for (; i < count && fields->GetASTTypes(i) != ownClass; ++i)
        if (TastNodeBase *child = fields->GetASTFields(i)->Node())
            AList.append(child);
    for (TastNode *item : AItems)
        if (item)
            AList.append(item);
    for (; i < count; ++i)
        if (TastNodeBase *child = fields->GetASTFields(i)->Node())
            AList.append(child);
}

} // namespace

// ---------------------------------------------------------------------------
// TastNodeWithList

TastNodeWithList::~TastNodeWithList()
{
    vxFreeNodes(fItems);
}

// Going from 2 to 4 appends two null cells; going from 4 to 2 deletes the items at 3 and then 2.
// The build methods call each item without a null test, so new cells must be filled through
// SetItems before the list is written.
void TastNodeWithList::SetCount(int AValue)
{
    VX_ASSERT(AValue >= 0);
    while (Count() > AValue)
        delete fItems.takeLast();
    while (Count() < AValue)
        fItems.append(nullptr);
}

TastNode *TastNodeWithList::Items(int AIndex) const
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return fItems[AIndex];
}

// AValue may be null, which empties the cell without shortening the list. The list owns AValue
// from here on.
void TastNodeWithList::SetItems(int AIndex, TastNode *AValue)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    TastNode *old = fItems[AIndex];
    fItems[AIndex] = AValue;
    // Storing the pointer that is already there must not delete it, or the cell would be left
    // pointing to a freed node.
    if (old != AValue)
        delete old;
}

int TastNodeWithList::Add(TastNode *AItem)
{
    fItems.append(AItem);
    return Count() - 1;
}

// AIndex may equal Count(), which appends. Unlike Add and SetItems, this refuses a null item.
void TastNodeWithList::Insert(int AIndex, TastNode *AItem)
{
    VX_ASSERT(AItem != nullptr);
    VX_ASSERT_MSG(AIndex >= 0 && AIndex <= Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    fItems.insert(AIndex, AItem);
}

int TastNodeWithList::Remove(TastNode *AItem)
{
    const int index = IndexOf(AItem);
    // takeAt unlinks the item before it is deleted, so the list does not hold a dead pointer while
    // the destructor runs. An item that is not in the list is left alone and -1 is returned.
    if (index >= 0)
        delete fItems.takeAt(index);
    return index;
}

void TastNodeWithList::Delete(int AIndex)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    delete fItems.takeAt(AIndex);
}

// Ownership passes to the caller on success. When AItem is not in the list the result is null and
// the caller's ownership of AItem is unchanged.
TastNode *TastNodeWithList::Extract(TastNode *AItem)
{
    const int index = IndexOf(AItem);
    return index >= 0 ? fItems.takeAt(index) : nullptr;
}

TastNode *TastNodeWithList::Extract(int AIndex)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return fItems.takeAt(AIndex);
}

QList<TastNode *> TastNodeWithList::ExtractAll()
{
    // The pointers are copied out before the list is emptied, so the nodes survive and now belong
    // to the caller; Clear would free them.
    QList<TastNode *> result = fItems.toList();
    fItems.clear();
    return result;
}

void TastNodeWithList::Clear()
{
    vxFreeNodes(fItems);
}

int TastNodeWithList::IndexOf(TastNode *AItem) const
{
    return static_cast<int>(fItems.indexOf(AItem));
}

// Writes the items back to back. Gaps and line breaks appear only because space and new-line nodes
// are items of the list themselves.
void TastNodeWithList::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    for (TastNode *item : fItems)
        item->BuildSQL(Builder, Format);
}

// One separator node is written repeatedly, Count() - 1 times: three items give item, separator,
// item, separator, item. A null separator leaves the items adjacent, and the separator is neither
// stored nor freed here.
void TastNodeWithList::BuildList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format, TastNode *ASeparator)
{
    for (int i = 0; i < Count(); ++i) {
        if (i > 0 && ASeparator)
            ASeparator->BuildSQL(Builder, Format);
        fItems[i]->BuildSQL(Builder, Format);
    }
}

// Between two items the order is: optional line break, separator, then a line break or space.
// ListFormat is read only in such a gap, so it must not be null once the list has two items.
void TastNodeWithList::BuildSQLList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format,
                                    TSQLBuilderItemsListFormat *ListFormat, TastNode *ASeparator)
{
    for (int i = 0; i < Count(); ++i) {
        fItems[i]->BuildSQL(Builder, Format);
        // The last item ends the loop before any separator or trailing break is written.
        if (i == Count() - 1)
            break;
        if (ListFormat->NewLineBeforeComma())
            Builder->NewLine();
        if (ASeparator)
            ASeparator->BuildSQL(Builder, Format);
        Builder->NewLineOrSpace(ListFormat->NewLineAfterItem(), 1);
    }
}

// Builds the separator as a small list of layout nodes, so it can be passed as ASeparator and
// written many times. With both NewLineBeforeComma and NewLineAfterItem set, the list is: indent,
// new line, comma, space, end indent, new line.
TastNodeWithList *TastNodeWithList::MakeSeparator(TSQLBuilder *Builder, TSQLBuilderItemsListFormat *ListFormat,
                                                  TSQLBuilderSelectFormat *Format)
{
    // The handle frees the half-built list if a later step throws; release() then gives the
    // finished list to the caller.
    TvxOwned<TastNodeWithList> result = TastNodeWithList::New(SQLContext());
    if (!ListFormat) {
        result->AddSymbol(QStringLiteral(","));
        result->AddSpace(2);
        return result.release();
    }
    const bool dynamicIndents = TSQLBuilder::IsDynamicIndentsBuilder(Builder);
    if (ListFormat->NewLineBeforeComma()) {
        // A position is saved only for a builder with dynamic indents; for other builders -1 is
        // passed in its place.
        const int position = dynamicIndents ? Builder->SavePosition() : -1;
        const bool afterKeywords = vxNewLineAfterPartKeywords(Format);
        // The condition groups as (afterKeywords || !dynamicIndents). The indent is therefore -1.0
        // only for a dynamic-indents builder whose format has no new line after part keywords, and
        // -2.0 in the other three combinations.
        result->AddIndent(afterKeywords || !dynamicIndents ? -2.0 : -1.0, position);
        result->AddNewLine();
    }
    result->AddSymbol(QStringLiteral(","));
    result->AddSpace(2);
    // Must test the same flag as the block that called AddIndent, so that the indent is closed
    // exactly when it was opened.
    if (ListFormat->NewLineBeforeComma())
        result->AddEndIndent();
    if (ListFormat->NewLineAfterItem())
        result->AddNewLine();
    else if (!ListFormat->NewLineBeforeComma())
        result->AddSpace(2);
    return result.release();
}

void TastNodeWithList::GetMyChildren(TastNodesList &AList)
{
    ListChildren(this, fItems, AList);
}

// Inherited slots are handled first, then the items one by one, since a list can mix sub-queries
// with other nodes. AClass may be null as long as no item is a sub-select.
void TastNodeWithList::MoveSubQueryInProxy(void *AParam, const TastSubQueryProxyClass &AClass)
{
    inherited::MoveSubQueryInProxy(AParam, AClass);
    for (int i = 0; i < Count(); ++i) {
        TastNode *item = fItems[i];
        if (!vxIsSubSelectStatement(item))
            continue;
        VX_ASSERT(AClass != nullptr);
        // The proxy takes the item's place at the same index. The old item is not deleted, because
        // it has just been handed to the proxy.
        fItems[i] = AClass(SQLContext(), AParam, this, item);
    }
}

// Replaces the items by clones of the source items that ACallback accepts; without a callback all
// are taken. For source items a, b, c and a callback that rejects b, the result is the clones of a
// and c. A source that is not a list leaves the items as they are.
void TastNodeWithList::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                           const TvxConditionalCloneMappingCallback &AMappingCallback,
                                           TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    auto *source = dynamic_cast<TastNodeWithList *>(ASource);
    if (!source)
        return;
    // The clones gather in a separate list, so an exception while cloning leaves fItems untouched.
    TastItems<TastNode> fresh;
    try {
        for (TastNode *item : source->fItems) {
            if (ACallback && !ACallback(item))
                continue;
            // Null cells are kept as null cells, which preserves the positions. The callback also
            // sees them, so it must accept a null argument.
            fresh.append(item ? static_cast<TastNode *>(
                                    item->ConditionalClone(SQLContext(), ACallback, AMappingCallback))
                              : nullptr);
        }
    } catch (...) {
        // fresh holds bare pointers, so the clones made so far have to be freed by hand before the
        // exception goes on.
        vxFreeNodes(fresh);
        throw;
    }
    // The old items go to AGarbage instead of being deleted here. After the swap, fresh still
    // holds their pointers and simply drops them.
    for (TastNode *old : fItems)
        AGarbage.Add(old);
    fItems.swap(fresh);
}

// Builder helpers

TastNodeSpace *TastNodeWithList::AddSpace(int ANewLineIndex)
{
    TastNodeSpace *space = TastNodeSpace::Create(SQLContext(), ANewLineIndex);
    Add(space);
    return space;
}

TastNodeWithList *TastNodeWithList::Space(int ANewLineIndex)
{
    AddSpace(ANewLineIndex);
    return this;
}

// SpaceBefore is false because the space is itself the child; the final 0 is then not used.
TastNodeSpace *TastNodeWithList::InsertSpace(int AIndex, int ANewLineIndex)
{
    return InsertChild(AIndex, TastNodeSpace::Create(SQLContext(), ANewLineIndex), false, 0);
}

TastNodeNewLine *TastNodeWithList::AddNewLine()
{
    return AddChild(TastNodeNewLine::Create(SQLContext()), false, 0);
}

TastNodeWithList *TastNodeWithList::NewLine()
{
    AddNewLine();
    return this;
}

TastNodeNewLine *TastNodeWithList::InsertNewLine(int AIndex)
{
    return InsertChild(AIndex, TastNodeNewLine::Create(SQLContext()), false, 0);
}

// The space, when asked for, is appended first, so ANode ends up last. The list takes ownership of
// ANode and the return value is the same pointer, for further setup.
TastNode *TastNodeWithList::AddNode(TastNode *ANode, bool SpaceBefore, int ANewLineIndex)
{
    return AddChild(ANode, SpaceBefore, ANewLineIndex);
}

TastNodeWithList *TastNodeWithList::Node(TastNode *ANode)
{
    // The 2 has no effect here or in the other fluent forms: AddChild reads the index only when
    // SpaceBefore is true.
    AddNode(ANode, false, 2);
    return this;
}

// InsertChild puts the node at AIndex first and then the space at the same index, which pushes the
// node one place on. Inserting n at 1 with a space into a, b gives a, space, n, b, so n stands at
// index 2. Callers that insert several nodes in a row must advance by two.
TastNode *TastNodeWithList::InsertNode(int AIndex, TastNode *ANode, bool SpaceBefore, int ANewLineIndex)
{
    return InsertChild(AIndex, ANode, SpaceBefore, ANewLineIndex);
}

// AddKeyword("From", true, 0) on a list holding Select gives Select, space, From, and returns the
// From token rather than the list.
TastTokenKeyword *TastNodeWithList::AddKeyword(const QString &AKeyword, bool SpaceBefore, int ANewLineIndex)
{
    return AddChild(TastTokenKeyword::Create(SQLContext(), AKeyword), SpaceBefore, ANewLineIndex);
}

TastNodeWithList *TastNodeWithList::Keyword(const QString &AKeyword)
{
    AddKeyword(AKeyword, false, 2);
    return this;
}

TastTokenKeyword *TastNodeWithList::InsertKeyword(int AIndex, const QString &AKeyword, bool SpaceBefore,
                                                  int ANewLineIndex)
{
    return InsertChild(AIndex, TastTokenKeyword::Create(SQLContext(), AKeyword), SpaceBefore, ANewLineIndex);
}

TastTokenBuiltin *TastNodeWithList::AddBuiltin(const QString &ABuiltin, bool SpaceBefore, int ANewLineIndex)
{
    return AddChild(TastTokenBuiltin::Create(SQLContext(), ABuiltin), SpaceBefore, ANewLineIndex);
}

TastNodeWithList *TastNodeWithList::Builtin(const QString &ABuiltin)
{
    AddBuiltin(ABuiltin, false, 2);
    return this;
}

TastTokenIdentifier *TastNodeWithList::AddIdentifier(const QString &AIdentifier, bool SpaceBefore,
                                                     int ANewLineIndex)
{
    return AddChild(TastTokenIdentifier::Create(SQLContext(), AIdentifier), SpaceBefore, ANewLineIndex);
}

TastNodeWithList *TastNodeWithList::Identifier(const QString &AIdentifier)
{
    AddIdentifier(AIdentifier, false, 2);
    return this;
}

TastTokenIdentifier *TastNodeWithList::InsertIdentifier(int AIndex, const QString &AIdentifier, bool SpaceBefore,
                                                        int ANewLineIndex)
{
    return InsertChild(AIndex, TastTokenIdentifier::Create(SQLContext(), AIdentifier), SpaceBefore,
                       ANewLineIndex);
}

TastTokenSymbol *TastNodeWithList::AddSymbol(const QString &ASymbol, bool SpaceBefore, int ANewLineIndex)
{
    return AddChild(TastTokenSymbol::Create(SQLContext(), ASymbol), SpaceBefore, ANewLineIndex);
}

TastNodeWithList *TastNodeWithList::Symbol(const QString &ASymbol)
{
    AddSymbol(ASymbol, false, 2);
    return this;
}

TastTokenSymbol *TastNodeWithList::InsertSymbol(int AIndex, const QString &ASymbol, bool SpaceBefore,
                                                int ANewLineIndex)
{
    return InsertChild(AIndex, TastTokenSymbol::Create(SQLContext(), ASymbol), SpaceBefore, ANewLineIndex);
}

TastTokenNumber *TastNodeWithList::AddNumber(const QString &ANumber, bool SpaceBefore, int ANewLineIndex)
{
    return AddChild(TastTokenNumber::Create(SQLContext(), ANumber), SpaceBefore, ANewLineIndex);
}

TastNodeWithList *TastNodeWithList::Number(const QString &ANumber)
{
    AddNumber(ANumber, false, 2);
    return this;
}

TastTokenNumber *TastNodeWithList::InsertNumber(int AIndex, const QString &ANumber, bool SpaceBefore,
                                                int ANewLineIndex)
{
    return InsertChild(AIndex, TastTokenNumber::Create(SQLContext(), ANumber), SpaceBefore, ANewLineIndex);
}

TastTokenString *TastNodeWithList::AddString(const QString &AString, bool SpaceBefore, int ANewLineIndex)
{
    return AddChild(TastTokenString::Create(SQLContext(), AString), SpaceBefore, ANewLineIndex);
}

TastNodeWithList *TastNodeWithList::String_(const QString &AString)
{
    AddString(AString, false, 2);
    return this;
}

// Quoting follows the syntax provider of the context when there is one, and falls back to
// QuoteStringLiteral when the context or its provider is null. The text is quoted here exactly
// once, since String_ takes its argument as finished token text.
TastNodeWithList *TastNodeWithList::StringLiteral(const QString &AText)
{
    TvxBaseSyntaxProvider *provider = SQLContext() ? SQLContext()->SyntaxProvider() : nullptr;
    return String_(provider ? provider->QuoteStringValue(AText) : QuoteStringLiteral(AText));
}

TastTokenString *TastNodeWithList::InsertString(int AIndex, const QString &AString, bool SpaceBefore,
                                                int ANewLineIndex)
{
    return InsertChild(AIndex, TastTokenString::Create(SQLContext(), AString), SpaceBefore, ANewLineIndex);
}

// Each indent opened here needs a matching AddEndIndent later in the list, as in MakeSeparator.
TastNodeAddIndent *TastNodeWithList::AddIndent(double AIndent, int APosition)
{
    return AddChild(TastNodeAddIndent::Create(SQLContext(), AIndent, APosition), false, 0);
}

TastNodeEndIndent *TastNodeWithList::AddEndIndent()
{
    return AddChild(TastNodeEndIndent::Create(SQLContext()), false, 0);
}

// ---------------------------------------------------------------------------
// TastTokenList, TastIdentifiersList

void TastTokenList::AfterConstruction()
{
    inherited::AfterConstruction();
    fMinNodeClass = &TastNode::StaticClass();
}

// Items that are not tokens come back as null from Items and are skipped, yet they still count in
// the index. In a list of Select, space, From, searching for "from" returns 2.
int TastTokenList::FindByString(const QString &AToken) const
{
    for (int i = 0; i < Count(); ++i) {
        TastToken *token = Items(i);
        if (token && token->Token().compare(AToken, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Equality is decided by the SQL context, so the list needs one as soon as it holds a token.
// FindByString compares plain text and works without it.
int TastTokenList::FindByToken(TastToken *AToken) const
{
    for (int i = 0; i < Count(); ++i) {
        TastToken *token = Items(i);
        if (token && SQLContext()->CompareTokens(AToken, token) == 0)
            return i;
    }
    return -1;
}

void TastIdentifiersList::AfterConstruction()
{
    inherited::AfterConstruction();
    // Has to follow the inherited call, which records TastNode; in the opposite order that wider
    // class would overwrite this one.
    fMinNodeClass = &TastTokenIdentifier::StaticClass();
}

int TastIdentifiersList::FindByIdToken(TastTokenIdentifier *AToken) const
{
    for (int i = 0; i < Count(); ++i) {
        TastTokenIdentifier *item = Items(i);
        if (item && SQLContext()->CompareIdentifiers(AToken, item) == 0)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// TastNodeWithCollection

TastNodeWithCollection::~TastNodeWithCollection()
{
    vxFreeNodes(fItems);
}

// Only records the class. Items already present are not converted; SetItemClass does that.
void TastNodeWithCollection::Init(const TastNodeClass *AItemClass)
{
    VX_ASSERT(AItemClass != nullptr);
    fItemClass = AItemClass;
}

// Positions and count stay the same, but the old nodes are deleted, so pointers to items obtained
// earlier become invalid. Setting the current class again returns early and keeps them.
void TastNodeWithCollection::SetItemClass(const TastNodeClass *AValue)
{
    if (AValue == fItemClass)
        return;
    fItemClass = AValue;
    for (int i = 0; i < Count(); ++i) {
        // The handle owns the new item until it has been filled; if Assign throws, the new item is
        // freed and the old one is still in its cell.
        TvxOwned<TastNode> fresh = vxOwnedCast<TastNode>(fItemClass->New(SQLContext()));
        fresh->Assign(fItems[i]);
        delete fItems[i];
        fItems[i] = fresh.release();
    }
}

TastNode *TastNodeWithCollection::Add()
{
    return Insert(Count());
}

// The item class must be set beforehand. AIndex may equal Count(), which Add relies on. The
// collection owns the returned item, so the caller fills it but must not free it.
TastNode *TastNodeWithCollection::Insert(int AIndex)
{
    VX_ASSERT(fItemClass != nullptr);
    VX_ASSERT_MSG(AIndex >= 0 && AIndex <= Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    auto *item = static_cast<TastNode *>(fItemClass->Create(SQLContext()));
    fItems.insert(AIndex, item);
    return item;
}

void TastNodeWithCollection::Delete(int AIndex)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    delete fItems.takeAt(AIndex);
}

void TastNodeWithCollection::Clear()
{
    vxFreeNodes(fItems);
}

int TastNodeWithCollection::IndexOf(TastNode *AItem) const
{
    return static_cast<int>(fItems.indexOf(AItem));
}

TastNode *TastNodeWithCollection::Items(int AIndex) const
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return fItems[AIndex];
}

void TastNodeWithCollection::GetMyChildren(TastNodesList &AList)
{
    ListChildren(this, fItems, AList);
}

// Decides once by the item class, where TastNodeWithList tests each item: either all items are
// wrapped or none. AClass is required even when nothing will be wrapped.
void TastNodeWithCollection::MoveSubQueryInProxy(void *AParam, const TastSubQueryProxyClass &AClass)
{
    inherited::MoveSubQueryInProxy(AParam, AClass);
    VX_ASSERT(AClass != nullptr);
    if (!fItemClass || !fItemClass->InheritsFrom("TSQLSubSelectStatement"))
        return;
    for (int i = 0; i < Count(); ++i) {
        TastNode *item = fItems[i];
        fItems[i] = AClass(SQLContext(), AParam, this, item);
    }
}

// Copies are created from this collection's own item class and then assigned from the source
// items, so the source may use another item class. TastNodeWithList clones instead, which keeps
// each item's class.
void TastNodeWithCollection::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    auto *source = dynamic_cast<TastNodeWithCollection *>(ASource);
    if (!source)
        return;
    VX_ASSERT(fItemClass != nullptr);
    // Owning handles free the finished copies if a later assignment throws, and fItems has not
    // been changed by then.
    std::vector<TvxOwned<TastNode>> copies;
    for (TastNode *item : source->fItems) {
        if (ACallback && !ACallback(item))
            continue;
        copies.push_back(vxOwnedCast<TastNode>(fItemClass->New(SQLContext())));
        copies.back()->ConditionalAssign(item, ACallback, AMappingCallback);
    }
    QList<TastNode *> fresh;
    // Reserving the room up front means the appends below need no allocation, so no copy can be
    // lost between release() and its place in the list.
    fresh.reserve(static_cast<qsizetype>(copies.size()));
    for (TvxOwned<TastNode> &copy : copies)
        fresh.append(copy.release());
    for (TastNode *old : fItems)
        AGarbage.Add(old);
    fItems.swap(fresh);
}

// ---------------------------------------------------------------------------
// TSQLIdentifiersCollection

void TSQLIdentifiersCollection::AfterConstruction()
{
    inherited::AfterConstruction();
    // Makes Add and Insert usable at once, without a call to Init. The casts to
    // TastTokenIdentifier in this class depend on this item class.
    fItemClass = &TastTokenIdentifier::StaticClass();
}

TastTokenIdentifier *TSQLIdentifiersCollection::AddIdentifier(const QString &AIdentifier)
{
    return InsertIdentifier(Count(), AIdentifier);
}

TastTokenIdentifier *TSQLIdentifiersCollection::InsertIdentifier(int AIndex, const QString &AIdentifier)
{
    TastTokenIdentifier *item = Insert(AIndex);
    try {
        item->SetTokenStr(AIdentifier);
    } catch (...) {
        // The empty item was inserted before its text was set. If setting the text throws,
        // removing it at the same index restores the former contents, and the caller still gets
        // the exception.
        Delete(AIndex);
        throw;
    }
    return item;
}

bool TSQLIdentifiersCollection::ContainsSameId(TastTokenIdentifier *AIdentifier)
{
    VX_ASSERT(SQLContext()->SyntaxProvider() != nullptr);
    for (int i = 0; i < Count(); ++i)
        if (SQLContext()->IsIdentifiersEqual(Items(i), AIdentifier))
            return true;
    return false;
}

// The text is turned into a temporary identifier token, so it is compared by the same context
// rules as ContainsSameId. Text that yields no token counts as not contained.
bool TSQLIdentifiersCollection::ContainsSameIdStr(const QString &AIdentifier)
{
    VX_ASSERT(SQLContext()->SyntaxProvider() != nullptr);
    std::unique_ptr<TastTokenIdentifier> parsed(SQLContext()->ParseIdentifierQuoteIfNeed(AIdentifier));
    if (!parsed)
        return false;
    return ContainsSameId(parsed.get());
}

// The element is returned without being attached to the document tree; the caller places it. Items
// are written in order, and an empty collection gives an element with no children.
IvxXMLDOMElement TSQLIdentifiersCollection::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName,
                                                      const QString &AItemTagName)
{
    IvxXMLDOMElement element = ADocument.createElement(ATagName);
    for (int i = 0; i < Count(); ++i)
        element.appendChild(SaveIdentifierToXML(Items(i), ADocument, AItemTagName));
    return element;
}

// Replaces the present contents instead of adding to them. Only direct children named AItemTagName
// are read and others are skipped, so the name must match the one given to SaveToXML.
void TSQLIdentifiersCollection::LoadFromXML(const IvxXMLDOMElement &AElement, const QString &AItemTagName)
{
    Clear();
    for (const IvxXMLDOMElement &child : AElement.childElements())
        if (child.nodeName() == AItemTagName)
            Add()->LoadFromXML(child);
}
