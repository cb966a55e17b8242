/*
 * Builds, edits, compares, prints and stores dotted SQL names, each held as a list of tokens, and
 * keeps lists of such names. A name stores its innermost part at index 0 and its outermost prefix
 * last, so a.b.c is held as c, b, a, and the code that adds, removes, prints or compares parts
 * relies on this order. A database link is itself a qualified name, kept beside the parts and not
 * among them. Text comes in through the parser of the SQL context and goes out through one of its
 * builders. Lists hold pointers, own them only when told to, and take names of their own context.
 */
#include "core/vxQualifiedName.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxNameSearch_p.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLContext.h"

#include <algorithm>

using namespace vxplatform;

VX_AST_DEFINE_CLASS(TSQLQualifiedName)

namespace {

// The text is looked up on each call, so it follows the language in use at that moment. Key and
// default must stay literals, because the English language file is generated by scanning the
// sources for them.
QString BadObjectNameMessage()
{
    return GlobalLocalizer()->ReadWideString(QStringLiteral("vxQBBadObjectName"), QStringLiteral("Invalid object name"));
}

} // namespace

void TSQLQualifiedName::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    // The link is a field of its own next to the inherited list of parts, so Count() does not
    // include it and code that walks the parts has to handle it separately.
    AList->Add(&DBLink, &StaticClass());
}

// ---------------------------------------------------------------------------
// Building a name

void TSQLQualifiedName::AddName(const QString &AName, bool ACaseSensitive)
{
    // Index 0 is the innermost place: adding c to a.b gives a.b.c, and the former name b becomes a
    // prefix.
    Insert(0, TastTokenIdentifier::Create(SQLContext(), AName, ACaseSensitive));
}

// Unlike the overload with ACaseSensitive, which makes the token straight from the text, this one
// parses AName and so needs a syntax provider. Text that does not parse as one identifier fails
// the assertion.
void TSQLQualifiedName::AddName(const QString &AName)
{
    VX_ASSERT(SQLContext()->SyntaxProvider() != nullptr);
    TastTokenIdentifier *parsed = SQLContext()->ParseIdentifierQuoteIfNeed(AName);
    VX_ASSERT_MSG(parsed != nullptr, QStringLiteral("Not an identifier: %1").arg(AName));
    Insert(0, parsed);
}

void TSQLQualifiedName::AddName(TastToken *AName)
{
    VX_ASSERT(AName != nullptr);
    Insert(0, AName);
}

namespace {

// Clones of all parts of AName in their order (AName may be the name itself).
QList<TastNode *> CloneParts(TSQLQualifiedName *AName, TvxBaseSQLContext *ASQLContext)
{
    QList<TastNode *> result;
    try {
        for (TastNode *part : AName->ItemsList())
            result.append(static_cast<TastNode *>(part->CloneInto(ASQLContext)));
    } catch (...) {
        // The clones have no other owner yet, so those made before the failure are freed here.
        qDeleteAll(result);
        throw;
    }
    return result;
}

} // namespace

// Puts all parts of AName inside this name: x with b.c added becomes x.b.c. Only the parts are
// taken; a link of AName is not.
void TSQLQualifiedName::AddName(TSQLQualifiedName *AName)
{
    VX_ASSERT(AName != nullptr);
    const QList<TastNode *> parts = CloneParts(AName, SQLContext());
    // Each insert at 0 pushes the earlier ones outwards, so the parts go in from the outermost to
    // the innermost to keep their order. For b.c the clones are c, b: b goes in first, then c
    // lands before it.
    for (qsizetype i = parts.size() - 1; i >= 0; --i)
        Insert(0, parts[i]);
}

void TSQLQualifiedName::AddPrefix(const QString &APrefix, bool ACaseSensitive)
{
    Add(TastTokenIdentifier::Create(SQLContext(), APrefix, ACaseSensitive));
}

void TSQLQualifiedName::AddPrefix(const QString &APrefix)
{
    VX_ASSERT(SQLContext()->SyntaxProvider() != nullptr);
    TastTokenIdentifier *parsed = SQLContext()->ParseIdentifierQuoteIfNeed(APrefix);
    VX_ASSERT_MSG(parsed != nullptr, QStringLiteral("Not an identifier: %1").arg(APrefix));
    Add(parsed);
}

void TSQLQualifiedName::AddPrefix(TastToken *APrefix)
{
    VX_ASSERT(APrefix != nullptr);
    Add(APrefix);
}

// Puts all parts of APrefix outside this name: x with the prefix a.b becomes a.b.x. The clones are
// already innermost first, so appending them in turn keeps their order. A link of APrefix is not
// taken.
void TSQLQualifiedName::AddPrefix(TSQLQualifiedName *APrefix)
{
    VX_ASSERT(APrefix != nullptr);
    for (TastNode *part : CloneParts(APrefix, SQLContext()))
        Add(part);
}

// Gives null for an empty name, where RemoveLastName asserts instead.
TastToken *TSQLQualifiedName::ExtractName()
{
    if (Count() == 0)
        return nullptr;
    return static_cast<TastToken *>(Extract(0));
}

// Takes the outermost part. With a single part left this is the object name itself, the same token
// ExtractName would give.
TastToken *TSQLQualifiedName::ExtractPrefix()
{
    if (Count() == 0)
        return nullptr;
    return static_cast<TastToken *>(Extract(Count() - 1));
}

void TSQLQualifiedName::RemoveLastName()
{
    VX_ASSERT(Count() > 0);
    Delete(0);
}

// Removes the leftmost part of the written name, which is the last in the list: a.b.c becomes b.c.
void TSQLQualifiedName::RemoveFirstPrefix()
{
    VX_ASSERT(Count() > 0);
    Delete(Count() - 1);
}

void TSQLQualifiedName::Clear()
{
    TastNodeWithList::Clear();
    // The inherited Clear empties the parts; the link needs its own reset, or a cleared name would
    // still print and compare with it.
    DBLink.Set(nullptr);
}

// Works on a clone, so this name stays as it is. Parts go from the inner end: a.b.c with SkipNames
// 2 gives a, and skipping all Count() parts leaves none.
TSQLQualifiedName *TSQLQualifiedName::GetNameWithoutNames(int SkipNames)
{
    VX_ASSERT(SkipNames <= Count());
    TSQLQualifiedName *result = Clone(SQLContext());
    for (int i = 0; i < SkipNames; ++i)
        result->RemoveLastName();
    return result;
}

// The counterpart of GetNameWithoutNames at the outer end: a.b.c with SkipPrefixes 1 gives b.c,
// again as a clone.
TSQLQualifiedName *TSQLQualifiedName::GetNameWithoutPrefixes(int SkipPrefixes)
{
    VX_ASSERT(SkipPrefixes <= Count());
    TSQLQualifiedName *result = Clone(SQLContext());
    for (int i = 0; i < SkipPrefixes; ++i)
        result->RemoveFirstPrefix();
    return result;
}

// Tells whether the outermost parts of this name are those of AName. An AName without parts
// matches any name, and links on either side are not looked at.
bool TSQLQualifiedName::StartsWith(TSQLQualifiedName *AName)
{
    VX_ASSERT(SQLContext()->SyntaxProvider() != nullptr);
    VX_ASSERT(AName != nullptr);
    if (Count() < AName->Count())
        return false;
    // Outermost parts first: AName's last part against this name's last part.
    for (int i = 0; i < AName->Count(); ++i) {
        // For a.b.c against a.b, i = 0 takes index 2 here and index 1 there, both a; i = 1 then
        // compares b with b.
        TastToken *mine = Items(Count() - 1 - i);
        TastToken *theirs = AName->Items(AName->Count() - 1 - i);
        if (!mine || !theirs || SQLContext()->CompareTokens(mine, theirs) != 0)
            return false;
    }
    return true;
}

// Appends to AList without clearing it: the tokens of the link first, then the parts from the
// outermost to the innermost. For a.b with the link c the list gets c, a, b.
void TSQLQualifiedName::GetTokensToCompare(QList<TastToken *> &AList)
{
    if (DBLink)
        DBLink->GetTokensToCompare(AList);
    for (int i = Count() - 1; i >= 0; --i)
        if (TastToken *token = Items(i))
            AList.append(token);
}

void TSQLQualifiedName::GetAllTokensToCompare(QList<TastToken *> &AList)
{
    GetTokensToCompare(AList);
}

// ---------------------------------------------------------------------------
// Text of a name

QString TSQLQualifiedName::SimpleSQLWith(TSQLBuilder *ABuilder)
{
    return SimpleSQL(ABuilder);
}

// This getter and the next three write the same name and differ only in the builder they take from
// the context.
QString TSQLQualifiedName::GetQualifiedName()
{
    return SimpleSQLWith(SQLContext()->SQLBuilderExpression());
}

QString TSQLQualifiedName::GetQualifiedNameForServer()
{
    return SimpleSQLWith(SQLContext()->SQLBuilderExpressionForServer());
}

QString TSQLQualifiedName::GetQualifiedNameWithoutQuotes()
{
    return SimpleSQLWith(SQLContext()->SQLBuilderExpressionNonQuoted());
}

QString TSQLQualifiedName::GetQualifiedNameWithQuotes()
{
    return SimpleSQLWith(SQLContext()->SQLBuilderExpressionQuoted());
}

QString TSQLQualifiedName::NonQualifiedNameNames()
{
    TSQLBuilder *builder = SQLContext()->SQLBuilderExpression();
    {
        // The scope covers only the writing and ends with this block, before the text is read from
        // the builder. The link is left out of this text.
        TSQLBuildScope build(builder);
        BuildNonQualifiedNameNames(builder, builder->MainQueryFormat());
    }
    return builder->Result();
}

void TSQLQualifiedName::SetQualifiedName(const QString &AValue)
{
    VX_ASSERT(SQLContext()->SyntaxProvider() != nullptr);
    // Empty text is a valid value that clears the name; it never reaches the parser.
    if (AValue.isEmpty()) {
        Clear();
        return;
    }
    // Parsing comes before Clear, so text that is not a name throws while the old value is still
    // in place.
    std::unique_ptr<TSQLQualifiedName> parsed(SQLContext()->ParseQualifiedNameQuoteIfNeed(AValue));
    if (!parsed)
        throw Exception(BadObjectNameMessage());
    Clear();
    Assign(parsed.get());
}

// Walks the list backwards to write the outermost part first. For c, b, a it writes a and a dot, b
// and a dot, then c without one, as i is 0 there.
void TSQLQualifiedName::BuildNonQualifiedNameNames(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat)
{
    for (int i = Count() - 1; i >= 0; --i) {
        TastNodeWithList::Items(i)->BuildSQL(ABuilder, AFormat);
        if (i > 0)
            ABuilder->WriteSymbol(QStringLiteral("."));
    }
}

void TSQLQualifiedName::BuildQualifiedNameNames(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat)
{
    BuildNonQualifiedNameNames(ABuilder, AFormat);
}

void TSQLQualifiedName::BuildQualifiedNameDBLink(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!DBLink)
        return;
    Builder->WriteSymbol(QStringLiteral("@"));
    DBLink->BuildSQL(Builder, Format);
}

void TSQLQualifiedName::BuildQualifiedName(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildQualifiedNameNames(Builder, Format);
    BuildQualifiedNameDBLink(Builder, Format);
}

void TSQLQualifiedName::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildQualifiedName(Builder, Format);
}

// ---------------------------------------------------------------------------
// XML of a name

IvxXMLDOMElement TSQLQualifiedName::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName,
                                              const QString &AItemTagName)
{
    IvxXMLDOMElement element = ADocument.createElement(ATagName);
    // A link without any content is not saved, so it comes back from the XML as no link at all.
    if (!IsQualifiedNameEmpty(DBLink))
        element.appendChild(DBLink->SaveToXML(ADocument, QStringLiteral("dblink"), AItemTagName));
    // Parts are saved in list order, innermost first, and loading appends them in document order,
    // so the two loops must keep the same direction.
    for (int i = 0; i < Count(); ++i) {
        auto *part = dynamic_cast<TastTokenIdentifier *>(TastNodeWithList::Items(i));
        VX_ASSERT_MSG(part != nullptr, QStringLiteral("A part of a saved name must be an identifier"));
        element.appendChild(SaveIdentifierToXML(part, ADocument, AItemTagName));
    }
    return element;
}

void TSQLQualifiedName::LoadFromXML(const IvxXMLDOMElement &AElement, const QString &AItemTagName)
{
    LoadFromXMLAtDepth(AElement, AItemTagName, 0);
}

// ADepth counts the links above this name, 0 for the outer one. The limit bounds the recursion
// that a document with links inside links can cause.
void TSQLQualifiedName::LoadFromXMLAtDepth(const IvxXMLDOMElement &AElement, const QString &AItemTagName, int ADepth)
{
    Clear();
    if (ADepth > MaxXMLDBLinkDepth)
        throw EvxNestingTooDeep(
            QStringLiteral("database links nested deeper than %1 levels").arg(MaxXMLDBLinkDepth));
    for (const IvxXMLDOMElement &child : AElement.childElements()) {
        const QString tag = child.nodeName();
        // The link tag is tested before the item tag, so AItemTagName must not be "dblink", or
        // parts would be read as links. If several link elements are present, the last one stays.
        if (tag == QLatin1String("dblink")) {
            TvxOwned<TSQLQualifiedName> link = TSQLQualifiedName::New(SQLContext());
            link->LoadFromXMLAtDepth(child, AItemTagName, ADepth + 1);
            DBLink.Set(std::move(link));
        } else if (tag == AItemTagName) {
            TvxOwned<TastTokenIdentifier> part = TastTokenIdentifier::New(SQLContext());
            try {
                part->LoadFromXML(child);
            } catch (const Exception &) {
                // A part that cannot be read is left out and the reading goes on; the owner frees
                // the unfinished token. Errors from a nested link are outside this try and reach
                // the caller.
                continue;
            }
            Add(std::move(part));
        }
    }
}

// Accepts null. A name without parts still counts as filled when its link, checked the same way
// down the chain, has parts.
bool IsQualifiedNameEmpty(TSQLQualifiedName *AName)
{
    return AName == nullptr || (AName->Count() == 0 && IsQualifiedNameEmpty(AName->DBLink));
}

QString QualifiedNameTextWithoutQuotes(TSQLQualifiedName *AName)
{
    return IsQualifiedNameEmpty(AName) ? QString() : AName->QualifiedNameWithoutQuotes();
}

// ---------------------------------------------------------------------------
// TSQLQualifiedNamesList

TSQLQualifiedNamesList::TSQLQualifiedNamesList(TvxBaseSQLContext *ASQLContext, bool AOwnsObjects)
    : fSQLContext(ASQLContext), fOwnsObjects(AOwnsObjects)
{
}

// Frees the names only if the list owns them, since the decision is made in Clear.
TSQLQualifiedNamesList::~TSQLQualifiedNamesList()
{
    Clear();
}

TSQLQualifiedName *TSQLQualifiedNamesList::Items(int AIndex) const
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return fItems[AIndex];
}

// The old name is deleted only when the list owns it and the new pointer differs; storing the same
// pointer again must not destroy the item just stored.
void TSQLQualifiedNamesList::SetItems(int AIndex, TSQLQualifiedName *AValue)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    TSQLQualifiedName *old = fItems[AIndex];
    fItems[AIndex] = AValue;
    if (fOwnsObjects && old != AValue)
        delete old;
}

// An owning list takes over AObject from here on. The name must be non-null and made in the same
// context as the list. Returns the index of the new item.
int TSQLQualifiedNamesList::Add(TSQLQualifiedName *AObject)
{
    VX_ASSERT(AObject != nullptr && AObject->SQLContext() == fSQLContext);
    fItems.append(AObject);
    return Count() - 1;
}

// Text that does not parse as a name throws and adds nothing.
int TSQLQualifiedNamesList::Add(const QString &AName)
{
    VX_ASSERT(fSQLContext->SyntaxProvider() != nullptr);
    // An object name is a qualified name as far as this list goes.
    TSQLQualifiedName *parsed = fSQLContext->ParseQualifiedNameQuoteIfNeed(AName);
    if (!parsed)
        throw Exception(BadObjectNameMessage());
    return Add(parsed);
}

int TSQLQualifiedNamesList::AddIdentifier(const QString &AName, bool ACaseSensitive)
{
    TSQLQualifiedName *name = TSQLQualifiedName::Create(fSQLContext);
    name->AddName(AName, ACaseSensitive);
    return Add(name);
}

int TSQLQualifiedNamesList::AddBuiltin(const QString &AName)
{
    TSQLQualifiedName *name = TSQLQualifiedName::Create(fSQLContext);
    name->AddBuiltin(AName, false, 2);
    return Add(name);
}

// AIndex may equal Count(), which appends; the other indexed methods accept only existing items.
void TSQLQualifiedNamesList::Insert(int AIndex, TSQLQualifiedName *AObject)
{
    VX_ASSERT(AObject != nullptr && AObject->SQLContext() == fSQLContext);
    VX_ASSERT_MSG(AIndex >= 0 && AIndex <= Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    fItems.insert(AIndex, AObject);
}

// Hands the name back without deleting it, even from an owning list. Null means it was not in the
// list.
TSQLQualifiedName *TSQLQualifiedNamesList::Extract(TSQLQualifiedName *AItem)
{
    const int index = IndexOf(AItem);
    return index >= 0 ? fItems.takeAt(index) : nullptr;
}

// Returns the index the name had before removal, or a negative one if it was not found. In an
// owning list AObject is deleted and must not be used afterwards.
int TSQLQualifiedNamesList::Remove(TSQLQualifiedName *AObject)
{
    const int index = IndexOf(AObject);
    if (index >= 0)
        Delete(index);
    return index;
}

void TSQLQualifiedNamesList::Delete(int AIndex)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    TSQLQualifiedName *item = fItems.takeAt(AIndex);
    if (fOwnsObjects)
        delete item;
}

void TSQLQualifiedNamesList::Clear()
{
    while (!fItems.isEmpty()) {
        // The pointer leaves the list before its name is deleted, so the list does not hold a dead
        // item at any step.
        TSQLQualifiedName *item = fItems.takeLast();
        if (fOwnsObjects)
            delete item;
    }
}

void TSQLQualifiedNamesList::Assign(const TSQLQualifiedNamesList &ASource)
{
    // Without this test Clear would empty the source before it is copied.
    if (&ASource == this)
        return;
    Clear();
    // The copies are made in the context of this list, which may differ from that of the source;
    // Add asserts that they match.
    for (TSQLQualifiedName *name : ASource.fItems)
        Add(name->Clone(fSQLContext));
}

namespace {

// The first part of a name as an identifier (nil when it is another token),
// read from the class records: names are searched in lists of names many times
// per parse, where a run-time type cast costs several times as much.
TastTokenIdentifier *FirstIdentifier(TSQLQualifiedName *AName)
{
    if (AName->Count() == 0)
        return nullptr;
    // The base class accessor gives the plain node, whose class record is then checked directly.
    TastNodeBase *first = AName->TastNodeWithList::Items(0);
    return first && first->ClassType().InheritsFrom(&TastTokenIdentifier::StaticClass())
               ? static_cast<TastTokenIdentifier *>(first)
               : nullptr;
}

} // namespace

namespace {

// One searched name against the items of a list: two names of as many parts,
// neither with a link, are told apart by IsQualifiedNamesEqual first by their
// first tokens, case-blind, which never matches texts of two lengths: such
// items are passed over here. Each item's first part and its class are read
// once.
class TNameProbe
{
public:
    // Keeps plain pointers to AObject and its first token, so the name must stay alive and
    // unchanged while the probe is used.
    explicit TNameProbe(TSQLQualifiedName *AObject)
        : fObject(AObject), fObjectId(FirstIdentifier(AObject)),
          fObjectFirst(AObject->Count() > 0 && !AObject->DBLink ? AObject->Items(0) : nullptr)
    {
    }

    // The two tests before the full comparison are shortcuts and may reject only pairs that
    // IsQualifiedNamesEqual would reject too. Searching Orders, an item Customers fails on length,
    // 6 against 9; Amount has length 6 and fails on its text; ORDERS passes both and is settled by
    // the full comparison.
    bool Matches(TvxBaseSQLContext *AContext, TSQLQualifiedName *AItem) const
    {
        TastNode *first = AItem->Count() > 0 ? AItem->TastNodeWithList::Items(0) : nullptr;
        const TastNodeClass *firstClass = first ? &first->ClassType() : nullptr;
        if (fObjectFirst && firstClass && AItem != fObject && !AItem->DBLink && AItem->Count() == fObject->Count() &&
            firstClass->InheritsFrom(fTokenClass) &&
            static_cast<const TastToken *>(first)->Token().size() != fObjectFirst->Token().size())
            return false;
        TastTokenIdentifier *itemId = firstClass && firstClass->InheritsFrom(fIdentifierClass)
                                          ? static_cast<TastTokenIdentifier *>(first)
                                          : nullptr;
        // This test also applies to names with links or different numbers of parts, since it looks
        // only at the innermost identifier.
        if (fObjectId && itemId && fObjectId->GetIdString().compare(itemId->GetIdString(), Qt::CaseInsensitive) != 0)
            return false;
        return AContext->IsQualifiedNamesEqual(fObject, AItem);
    }

private:
    TSQLQualifiedName *fObject;
    TastTokenIdentifier *fObjectId;
    // Null when the searched name has no parts or has a link, which turns the length test off.
    const TastToken *fObjectFirst;
    const TastNodeClass *fTokenClass = &TastToken::StaticClass();
    const TastNodeClass *fIdentifierClass = &TastTokenIdentifier::StaticClass();
};

} // namespace

// Returns the index of the first match in list order, or -1 when there is none or AObject is null.
int TSQLQualifiedNamesList::FindByName(TSQLQualifiedName *AObject) const
{
    VX_ASSERT(fSQLContext->SyntaxProvider() != nullptr);
    if (!AObject)
        return -1;
    const TNameProbe probe(AObject);
    for (int i = 0; i < Count(); ++i)
        if (probe.Matches(fSQLContext, fItems[i]))
            return i;
    return -1;
}

// Searches only the items listed in AIndexes, in that order, and returns the index in AList, not
// the position in AIndexes. With AIndexes 7, 3 and a match at item 3, the result is 3. Each index
// must be valid for AList.
int vxFindNameAmong(const TSQLQualifiedNamesList &AList, TSQLQualifiedName *AObject, const int *AIndexes,
                    qsizetype ACount)
{
    VX_ASSERT(AList.SQLContext()->SyntaxProvider() != nullptr);
    if (!AObject)
        return -1;
    const TNameProbe probe(AObject);
    for (qsizetype i = 0; i < ACount; ++i)
        if (probe.Matches(AList.SQLContext(), AList.Items(AIndexes[i])))
            return AIndexes[i];
    return -1;
}

int TSQLQualifiedNamesList::FindByName(const QString &AName) const
{
    std::unique_ptr<TSQLQualifiedName> parsed(fSQLContext->ParseQualifiedNameQuoteIfNeed(AName));
    // Text that is not a name is simply not found here, whereas Add throws for it.
    if (!parsed)
        return -1;
    return FindByName(parsed.get());
}

int CompareQualifiedNameItems(TSQLQualifiedName *A, TSQLQualifiedName *B)
{
    VX_ASSERT(A != nullptr && B != nullptr && A->SQLContext() == B->SQLContext());
    return A->SQLContext()->CompareQualifiedNames(A, B);
}

void TSQLQualifiedNamesList::SortByNames()
{
    VX_ASSERT(fSQLContext->SyntaxProvider() != nullptr);
    // std::sort does not keep the order of names that compare equal, and it needs
    // CompareQualifiedNames to be a consistent ordering. Only pointers move, but indexes taken
    // earlier no longer hold.
    std::sort(fItems.begin(), fItems.end(), [](TSQLQualifiedName *A, TSQLQualifiedName *B) {
        return CompareQualifiedNameItems(A, B) < 0;
    });
}

IvxXMLDOMElement TSQLQualifiedNamesList::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ARootElement,
                                                   const QString &AItemsName) const
{
    IvxXMLDOMElement element = ADocument.createElement(ARootElement);
    // The part tag "item" is fixed here and must match the one in LoadFromXML.
    for (TSQLQualifiedName *name : fItems)
        element.appendChild(name->SaveToXML(ADocument, AItemsName, QStringLiteral("item")));
    return element;
}

// Replaces the content of the list. Children with other tags are ignored, and a name whose loading
// throws an Exception is dropped while the rest are still read.
void TSQLQualifiedNamesList::LoadFromXML(const IvxXMLDOMElement &AElement, const QString &AItemsName)
{
    Clear();
    for (const IvxXMLDOMElement &child : AElement.childElements()) {
        if (child.nodeName() != AItemsName)
            continue;
        TvxOwned<TSQLQualifiedName> name = TSQLQualifiedName::New(fSQLContext);
        try {
            name->LoadFromXML(child, QStringLiteral("item"));
        } catch (const Exception &) {
            continue;
        }
        // The owner gives up the name only now, once it is loaded; on the skipped path it frees
        // it.
        Add(name.release());
    }
}

QString TSQLQualifiedNamesList::GetXML(const QString &ARootElement, const QString &AItemsName) const
{
    IvxXMLDOMDocument document;
    document.appendChild(SaveToXML(document, ARootElement, AItemsName));
    return document.xml();
}

void TSQLQualifiedNamesList::SetXML(const QString &AItemsName, const QString &AXML)
{
    IvxXMLDOMDocument document;
    // The text is parsed completely before the list is touched, so malformed XML throws and leaves
    // the old names in place.
    if (!document.loadXML(AXML)) {
        const QString reason = document.parseError().failed() && !document.parseError().reason.isEmpty()
                                   ? document.parseError().reason
                                   : QStringLiteral("Unknown error");
        throw Exception(QStringLiteral("Error parsing XML: %1").arg(reason));
    }
    IvxXMLDOMElement root = document.documentElement();
    // The tag of the root is not checked; only its children named AItemsName matter. Without a
    // root element the list stays unchanged.
    if (!root.isNull())
        LoadFromXML(root, AItemsName);
}
