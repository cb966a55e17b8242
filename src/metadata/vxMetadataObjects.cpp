/*
 * Implements an in-memory database catalog: tables, views, procedures and synonyms with their
 * fields, relations and parameters. Class records let a collection create items of the right type,
 * and the same records drive cloning. Names are kept as separate database, schema and name parts;
 * joined names are derived from them and rebuilt by the setters, which for objects also rehash the
 * container's name index. Fields are fetched on demand: DoLoadFields does nothing once the list is
 * marked as loaded, and otherwise fills it from a parsed expression or through the metadata
 * bridge. Relations store the child's name rather than a pointer and look it up in the catalog at
 * query time. A process-wide set of live addresses, guarded by a mutex, lets a raw item pointer be
 * tested before it is used.
 */
#include "metadata/vxMetadataObjects.h"

#include "platform/DataSet.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <memory>

#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBHelper.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataContextBridge.h"
#include "metadata/vxMetadataStats.h"

using namespace vxplatform;

namespace {

const char *const sAlreadyFreed = "TvxMetadataBase descendant already freed!";

// The set of live catalog items: the aliveness test of a raw pointer is one
// look-up, whatever the size of the catalog. Items may be made on loader
// threads (private catalogs), hence the lock.
QMutex &AliveLock()
{
    // Allocated on the heap and not freed, so the lock still exists when items are destroyed
    // during static destruction at program exit. The set below is held the same way for the same
    // reason.
    static QMutex *sLock = new QMutex;
    return *sLock;
}

// The caller must hold AliveLock() for as long as it uses the returned reference, because QSet has
// no locking of its own.
QSet<const TvxMetadataBase *> &AliveSet()
{
    static auto *sSet = new QSet<const TvxMetadataBase *>;
    return *sSet;
}

// Copies AValue into ATarget (nil clears it); an identifier, a qualified
// name or a names list.
template <class T>
void CopyOrClear(T *ATarget, T *AValue)
{
    // Skipping self-assignment here lets the setters below pass an object's own part back to it
    // without clearing or copying it onto itself.
    if (ATarget == AValue)
        return;
    if (AValue)
        ATarget->Assign(AValue);
    else
        ATarget->Clear();
}

// Index of the first field of AList whose name satisfies AMatch; -1 when none.
template <class TMatch>
int IndexOfFieldName(const TvxMetadataFieldsList *AList, TMatch AMatch)
{
    for (int i = 0; i < AList->Count(); ++i)
        if (AMatch(AList->Items(i)->Name()))
            return i;
    return -1;
}

bool IsIdentifierEmpty(TastTokenIdentifier *AIdentifier)
{
    return !AIdentifier || AIdentifier->IsEmpty();
}

// Identifiers equal by the context's rules; nil counts as an empty identifier.
bool IdentifiersEqual(TvxBaseSQLContext *AContext, TastTokenIdentifier *A, TastTokenIdentifier *B)
{
    // A missing identifier and an empty one mean the same, so two nulls are equal and a single
    // null equals the other side when that is empty. For example null against an empty schema
    // gives true, null against "dbo" gives false. The context sees two non-null identifiers.
    if (!A || !B) {
        if (!A && !B)
            return true;
        return IsIdentifierEmpty(A ? A : B);
    }
    return AContext->IsIdentifiersEqual(A, B);
}

// Writes the node with the context's expression builder, so the text follows the settings of that
// builder. The NotQuoted getters read the raw token instead.
QString NodeSQL(TastNode *ANode, TvxBaseSQLContext *AContext)
{
    return ANode->SimpleSQL(AContext->SQLBuilderExpression());
}

// Marked as not returning, so callers can go on to use the parsed pointer right after their null
// test.
[[noreturn]] void RaiseBadObjectName()
{
    throw EvxMetadataError(vxQBMsg::BadObjectName());
}

// The DatabaseStr-style writer: unchanged text does nothing (false), empty
// clears, any other text is parsed (quoted if needed) or raises.
bool SetNameFromText(TvxBaseSQLContext *AContext, TSQLQualifiedName *ATarget, const QString &AValue)
{
    // The comparison is with the text that the name itself produces. Returning false tells the
    // caller to skip its rebuilds and notification.
    if (AValue == ATarget->QualifiedName())
        return false;
    if (AValue.isEmpty()) {
        ATarget->Clear();
        return true;
    }
    // Parsed into a temporary first: when the text is no valid name the exception leaves ATarget
    // with its old value.
    std::unique_ptr<TSQLQualifiedName> parsed(AContext->ParseQualifiedNameQuoteIfNeed(AValue));
    if (!parsed)
        RaiseBadObjectName();
    ATarget->Assign(parsed.get());
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Class records

bool TvxMetadataClass::InheritsFrom(const TvxMetadataClass *AClass) const
{
    // The walk starts at this record, so a class inherits from itself. A null AClass gives false,
    // since the loop ends before null is compared.
    for (const TvxMetadataClass *c = this; c; c = c->fParent)
        if (c == AClass)
            return true;
    return false;
}

// Makes an instance through the stored factory. The record must have one, and the caller receives
// a raw pointer that it has to take charge of, as DoInsert and Clone do with a unique_ptr.
TvxMetadataBase *TvxMetadataClass::Create(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext) const
{
    VX_ASSERT(fFactory != nullptr);
    return fFactory(AParent, ASQLContext);
}

// The root of the chain of class records, hence the null parent. It is a local static, so it is
// built at first use, and C++ makes that initialisation thread-safe, which matters as items may be
// made on loader threads.
const TvxMetadataClass &TvxMetadataBase::StaticClass()
{
    static const TvxMetadataClass sClass("TvxMetadataBase", nullptr,
                                         [](TvxMetadataBase *AParent,
                                            TvxBaseSQLContext *ASQLContext) -> TvxMetadataBase * {
                                             return new TvxMetadataBase(AParent, ASQLContext);
                                         });
    return sClass;
}

// The lists below hand the StaticClass() of their item type to the collection base, and DoInsert
// creates items through that record. A new kind of item or object needs its own entry here before
// a list or Clone can make it.
VX_METADATA_DEFINE_CLASS(TvxMetadataCollectionItemBase)
VX_METADATA_DEFINE_CLASS(TvxMetadataCollectionBase)
VX_METADATA_DEFINE_CLASS(TvxMetadataField)
VX_METADATA_DEFINE_CLASS(TvxMetadataFieldsList)
VX_METADATA_DEFINE_CLASS(TvxMetadataRelation)
VX_METADATA_DEFINE_CLASS(TvxMetadataRelationsList)
VX_METADATA_DEFINE_CLASS(TvxMetadataParameter)
VX_METADATA_DEFINE_CLASS(TvxMetadataParametersList)
VX_METADATA_DEFINE_CLASS(TvxMetadataObject)
VX_METADATA_DEFINE_CLASS(TvxMetadataTable)
VX_METADATA_DEFINE_CLASS(TvxMetadataView)
VX_METADATA_DEFINE_CLASS(TvxMetadataProcedure)
VX_METADATA_DEFINE_CLASS(TvxMetadataSynonym)

// ---------------------------------------------------------------------------
// TvxMetadataBase

TvxMetadataBase::TvxMetadataBase(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxUpdatablePersistent(AParent), fSQLContext(ASQLContext), fParent(AParent)
{
    // An item shares the SQL context of its parent, because names and trees are created for one
    // context and compared by its rules. Copying between contexts is done by Clone and Assign
    // instead.
    VX_ASSERT_MSG(!AParent || AParent->SQLContext() == ASQLContext,
                  QStringLiteral("A metadata item must belong to the SQL context of its parent"));
    QMutexLocker locker(&AliveLock());
    AliveSet().insert(this);
}

// By the time this runs the derived parts are gone. Derived destructors therefore call
// BeforeDestruction() themselves as their first step, and the call here covers classes without
// such a destructor.
TvxMetadataBase::~TvxMetadataBase()
{
    BeforeDestruction();
    fSQLContext = nullptr;
}

void TvxMetadataBase::BeforeDestruction()
{
    // Several destructors in one chain call this, so the flag makes the second and later calls do
    // nothing. The first one takes the address out of the live set before any member is torn down,
    // and from then on IsAssignedAndAlive() reports false for the item.
    if (fDestroying)
        return;
    fDestroying = true;
    QMutexLocker locker(&AliveLock());
    AliveSet().remove(this);
}

void TvxMetadataBase::ReParent(TvxMetadataBase *AParent)
{
    // Moving an item to a parent of another context is refused. A null parent detaches it.
    VX_ASSERT(!AParent || AParent->SQLContext() == fSQLContext);
    // The parent is held twice, here and in the base class, and both have to change together.
    fParent = AParent;
    SetParent(AParent);
}

bool TvxMetadataBase::IsAssignedAndAlive(const TvxMetadataBase *AItem)
{
    if (!AItem)
        return false;
    // The address is looked up before AItem is dereferenced, so a pointer to a freed item can be
    // passed in. The order of the two tests matters: IsAlive() reads the object and runs after the
    // set has confirmed the address. A newer item that was given the address of a freed one also
    // passes.
    QMutexLocker locker(&AliveLock());
    return AliveSet().contains(AItem) && AItem->IsAlive();
}

// For use on an object known to exist in memory. The static overload below takes a pointer that
// may already be stale, as it goes through the live set.
void TvxMetadataBase::CheckIsAlive() const
{
    VX_ASSERT_MSG(IsAlive() && !fDestroying, QString::fromLatin1(sAlreadyFreed));
}

void TvxMetadataBase::CheckIsAlive(const TvxMetadataBase *AItem)
{
    VX_ASSERT_MSG(IsAssignedAndAlive(AItem), QString::fromLatin1(sAlreadyFreed));
}

void TvxMetadataBase::Assign(QObject *ASource)
{
    auto *source = dynamic_cast<TvxMetadataBase *>(ASource);
    // A source outside the metadata hierarchy is left to the base class, which decides how to
    // treat it.
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    // A source that is already being destroyed is rejected before anything is copied from it.
    source->CheckIsAlive();
    TvxUpdateScope scope(this);
    Data = source->Data;
    NotifyUpdated();
}

TvxMetadataBase *TvxMetadataBase::Clone(TvxMetadataBase *ANewParent, TvxBaseSQLContext *ASQLContext) const
{
    CheckIsAlive();
    // ClassType() gives the record of the actual class, so the copy has the same type as this item
    // even when called through a base pointer. The virtual Assign then fills it. Until the release
    // the unique_ptr frees the copy if Assign throws.
    std::unique_ptr<TvxMetadataBase> result(ClassType().Create(ANewParent, ASQLContext));
    // The cast is needed because Assign takes a non-const source; this method means to leave the
    // original as it is.
    result->Assign(const_cast<TvxMetadataBase *>(this));
    return result.release();
}

// Creates an element that has just the tag name; it is returned to the caller without being put
// into the document tree.
IvxXMLDOMElement TvxMetadataBase::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName)
{
    return ADocument.createElement(ATagName);
}

// ---------------------------------------------------------------------------
// Collections

TvxMetadataCollectionItemBase::TvxMetadataCollectionItemBase(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataBase(AParent, ASQLContext), fCollection(dynamic_cast<TvxMetadataCollectionBase *>(AParent))
{
}

// Reads nothing by default; an item type with stored content supplies its own version.
void TvxMetadataCollectionItemBase::LoadFromXML(const IvxXMLDOMElement &) {}

TvxMetadataCollectionBase::TvxMetadataCollectionBase(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext,
                                                     TvxMetadataCollectionItemClass AItemClass)
    : TvxMetadataBase(AParent, ASQLContext), fItemClass(AItemClass)
{
    // The check is made once here so that DoInsert can rely on the factory giving collection
    // items.
    VX_ASSERT(AItemClass != nullptr && AItemClass->InheritsFrom(TvxMetadataCollectionItemBase::StaticClass()));
}

TvxMetadataCollectionBase::TvxMetadataCollectionBase(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataCollectionBase(AParent, ASQLContext, &TvxMetadataCollectionItemBase::StaticClass())
{
}

TvxMetadataCollectionBase::~TvxMetadataCollectionBase()
{
    // The list leaves the live set first, then deletes its items from last to first. The vector is
    // cleared afterwards so that no freed pointers remain in it while the base destructors run.
    BeforeDestruction();
    for (auto it = fItems.rbegin(); it != fItems.rend(); ++it)
        delete *it;
    fItems.clear();
}

// Reserves space and does not change Count(). Zero and negative values are ignored, which also
// keeps them from turning into a huge size_t.
void TvxMetadataCollectionBase::SetCapacity(int AValue)
{
    if (AValue > 0)
        fItems.reserve(static_cast<size_t>(AValue));
}

TvxMetadataCollectionItemBase *TvxMetadataCollectionBase::GetItems(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    return fItems[static_cast<size_t>(AIndex)];
}

// The one place where items are created for Add and Insert. AIndex may equal Count(), which
// appends.
TvxMetadataCollectionItemBase *TvxMetadataCollectionBase::DoInsert(int AIndex)
{
    VX_ASSERT(AIndex >= 0 && AIndex <= Count());
    // The unique_ptr owns the new item until the vector has taken it, so an exception from the
    // cast check or from growing the vector does not leak it. The release must come after the
    // insert.
    std::unique_ptr<TvxMetadataBase> made(fItemClass->Create(this, SQLContext()));
    auto *item = dynamic_cast<TvxMetadataCollectionItemBase *>(made.get());
    VX_ASSERT(item != nullptr);
    fItems.insert(fItems.begin() + AIndex, item);
    made.release();
    NotifyUpdated();
    return item;
}

TvxMetadataCollectionItemBase *TvxMetadataCollectionBase::Add()
{
    return DoInsert(Count());
}

TvxMetadataCollectionItemBase *TvxMetadataCollectionBase::Insert(int AIndex)
{
    return DoInsert(AIndex);
}

void TvxMetadataCollectionBase::Delete(int AIndex)
{
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    // The pointer leaves the vector before the item is deleted, so code that runs during the
    // item's destruction does not find it in the list.
    TvxMetadataCollectionItemBase *item = fItems[static_cast<size_t>(AIndex)];
    fItems.erase(fItems.begin() + AIndex);
    delete item;
    NotifyUpdated();
}

// Deletes the item as well as taking it out, so AItem must not be used after a result of zero or
// more. An item that is not in this list is left alone and gives -1.
int TvxMetadataCollectionBase::Remove(TvxMetadataCollectionItemBase *AItem)
{
    const int index = IndexOf(AItem);
    if (index >= 0)
        Delete(index);
    return index;
}

// Compares addresses without dereferencing AItem, so a null or foreign pointer just gives -1. The
// search is linear.
int TvxMetadataCollectionBase::IndexOf(const TvxMetadataCollectionItemBase *AItem) const
{
    const auto it = std::find(fItems.begin(), fItems.end(), AItem);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

// ANewIndex is the position the item has afterwards, counted with the item already taken out. In
// a, b, c, d the call Move(0, 2) first leaves b, c, d and then inserts at 2, giving b, c, a, d
// with a at index 2. That is why ANewIndex must be below Count().
void TvxMetadataCollectionBase::Move(int ACurIndex, int ANewIndex)
{
    VX_ASSERT(ACurIndex >= 0 && ACurIndex < Count() && ANewIndex >= 0 && ANewIndex < Count());
    if (ACurIndex == ANewIndex)
        return;
    TvxMetadataCollectionItemBase *item = fItems[static_cast<size_t>(ACurIndex)];
    fItems.erase(fItems.begin() + ACurIndex);
    fItems.insert(fItems.begin() + ANewIndex, item);
    NotifyUpdated();
}

void TvxMetadataCollectionBase::Clear()
{
    // Swapping the items out first makes Count() zero before the first destructor runs, so nobody
    // can reach a half-deleted list through this collection.
    std::vector<TvxMetadataCollectionItemBase *> items;
    items.swap(fItems);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        delete *it;
    NotifyUpdated();
}

void TvxMetadataCollectionBase::Sort(const TvxMetadataItemsCompare &ACompare)
{
    TvxUpdateScope scope(this);
    // A stable sort keeps items that compare equal in their previous order. ACompare returns a
    // negative, zero or positive number and must describe a consistent ordering, as
    // std::stable_sort requires.
    std::stable_sort(fItems.begin(), fItems.end(),
                     [&](TvxMetadataCollectionItemBase *A, TvxMetadataCollectionItemBase *B) {
                         return ACompare(A, B) < 0;
                     });
    NotifyUpdated();
}

void TvxMetadataCollectionBase::Assign(QObject *ASource)
{
    // Without this test a self-assignment would delete the items and then copy from an empty list.
    if (ASource == this)
        return;
    TvxUpdateScope scope(this);
    TvxMetadataBase::Assign(ASource);
    auto *source = dynamic_cast<TvxMetadataCollectionBase *>(ASource);
    // A source that is no collection has given its base part at this point, and the items here
    // stay as they were.
    if (!source)
        return;
    // The old items are deleted before the new ones are made, so pointers to former items are
    // invalid after an Assign, even when both lists have equal content.
    std::vector<TvxMetadataCollectionItemBase *> old;
    old.swap(fItems);
    for (auto it = old.rbegin(); it != old.rend(); ++it)
        delete *it;
    fItems.reserve(source->fItems.size());
    for (TvxMetadataCollectionItemBase *item : source->fItems) {
        // The copies get this list as parent and its SQL context, not those of the source, so a
        // list can be filled from a catalog with another context. Items are added straight to the
        // vector, bypassing Add and Insert; derived lists that track a loaded mark there must copy
        // it themselves.
        std::unique_ptr<TvxMetadataBase> copy(item->Clone(this, SQLContext()));
        fItems.push_back(static_cast<TvxMetadataCollectionItemBase *>(copy.release()));
    }
    NotifyUpdated();
}

QString TvxMetadataCollectionBase::GetItemXMLTagName() const
{
    return QStringLiteral("item");
}

// ---------------------------------------------------------------------------
// TvxMetadataField

TvxMetadataField::TvxMetadataField(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataCollectionItemBase(AParent, ASQLContext)
{
    // A field may be made without a parent, but any parent given must be a fields list.
    VX_ASSERT_MSG(!AParent || dynamic_cast<TvxMetadataFieldsList *>(AParent),
                  QStringLiteral("TvxMetadataField: the parent must be a fields list"));
    // fName exists from here on and is changed in place, which is why the methods below use it
    // without a null test.
    fName = TSQLQualifiedName::New(ASQLContext);
}

TvxMetadataField::~TvxMetadataField()
{
    BeforeDestruction();
}

TvxMetadataFieldsList *TvxMetadataField::FieldsList() const
{
    return dynamic_cast<TvxMetadataFieldsList *>(Collection());
}

// Copies the name, so the caller keeps its own object. Null is not allowed here; to empty the name
// pass empty text to SetNameStr.
void TvxMetadataField::SetName(TSQLQualifiedName *AName)
{
    VX_ASSERT(AName != nullptr);
    if (AName == fName.get())
        return;
    fName->Assign(AName);
    NotifyUpdated();
}

QString TvxMetadataField::NameStr() const
{
    return fName->QualifiedName();
}

void TvxMetadataField::SetNameStr(const QString &AName)
{
    if (SetNameFromText(SQLContext(), fName.get(), AName))
        NotifyUpdated();
}

void TvxMetadataField::SetNameToken(TastToken *AName)
{
    VX_ASSERT(AName != nullptr);
    fName->Clear();
    fName->AddName(vxCloneOrNull(AName, SQLContext()));
    NotifyUpdated();
}

// Joins the name parts without quotes, which suits display. Text meant for parsing should come
// from NameStr().
QString TvxMetadataField::NameStrNotQuoted() const
{
    return fName->QualifiedNameWithoutQuotes();
}

// Creates the identifier at the first request, even on a const field, so fields without an
// alternative name do not carry one. Code that just wants to look should test fAltNameId, as
// AltName() does.
TastTokenIdentifier *TvxMetadataField::AltNameId() const
{
    if (!fAltNameId)
        fAltNameId = TastTokenIdentifier::New(SQLContext());
    return fAltNameId.get();
}

QString TvxMetadataField::AltName() const
{
    return fAltNameId ? fAltNameId->Token() : QString();
}

void TvxMetadataField::SetAltName(const QString &AValue)
{
    // Setting an empty name on a field that has none must not create the identifier.
    if (!fAltNameId && AValue.isEmpty())
        return;
    AltNameId()->SetToken(AValue);
}

bool TvxMetadataField::AltNameCaseSensitive() const
{
    return fAltNameId && fAltNameId->CaseSensitive();
}

void TvxMetadataField::SetAltNameCaseSensitive(bool AValue)
{
    // False is the answer for a missing identifier already, so nothing is created for it.
    if (!fAltNameId && !AValue)
        return;
    AltNameId()->SetCaseSensitive(AValue);
}

void TvxMetadataField::SetExpression(const QString &AValue)
{
    if (AValue == fExpression)
        return;
    // Parsing comes before both members are changed: if it throws, the old text and the old tree
    // still belong together. Empty text means no tree.
    TastNode *tree = AValue.isEmpty() ? nullptr : vxMetadataBridge::ParseExpression(SQLContext(), AValue);
    fExpression = AValue;
    fExpressionAST.reset(tree);
}

// Copies the statistics into an object owned by the field, created on first need. Null drops that
// object, and passing the field's own object changes nothing.
void TvxMetadataField::SetUsedDatabaseObjects(TvxStatsObjects *AValue)
{
    if (AValue == fUsedDatabaseObjects.get())
        return;
    if (!AValue) {
        fUsedDatabaseObjects.reset();
        return;
    }
    if (!fUsedDatabaseObjects)
        fUsedDatabaseObjects = std::make_unique<TvxStatsObjects>(SQLContext());
    fUsedDatabaseObjects->Assign(*AValue);
}

void TvxMetadataField::SetUsedDatabaseObjectColumns(TvxStatsColumns *AValue)
{
    if (AValue == fUsedDatabaseObjectColumns.get())
        return;
    if (!AValue) {
        fUsedDatabaseObjectColumns.reset();
        return;
    }
    if (!fUsedDatabaseObjectColumns)
        fUsedDatabaseObjectColumns = std::make_unique<TvxStatsColumns>(SQLContext());
    fUsedDatabaseObjectColumns->Assign(*AValue);
}

// Makes sure that both collections exist, so that statistics can be written into them directly.
// Existing ones keep their content.
void TvxMetadataField::PrepareStatsCollections()
{
    if (!fUsedDatabaseObjects)
        fUsedDatabaseObjects = std::make_unique<TvxStatsObjects>(SQLContext());
    if (!fUsedDatabaseObjectColumns)
        fUsedDatabaseObjectColumns = std::make_unique<TvxStatsColumns>(SQLContext());
}

// Builds the type as written in SQL. If the provider reports variable precision for "numeric",
// precision 10 and scale 2 give "numeric(10,2)", and scale 0 gives "numeric(10)". Otherwise a size
// applies: "varchar" with size 50 gives "varchar(50)" unless the provider calls the type fixed in
// size.
QString TvxMetadataField::GetFieldTypeNameAndSize() const
{
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    QString result = fFieldTypeName;
    // Precision is tried before size. A type that has a precision but is not of variable precision
    // falls through to the size test, and a zero means the value is not set.
    if (fPrecision != 0 && vxMetadataBridge::IsVariablePrecisionType(provider, fFieldTypeName)) {
        if (fScale != 0)
            result += QStringLiteral("(%1,%2)").arg(fPrecision).arg(fScale);
        else
            result += QStringLiteral("(%1)").arg(fPrecision);
    } else if (fSize != 0 && !fFieldTypeName.isEmpty() &&
               !vxMetadataBridge::IsFixedSizeType(provider, fFieldTypeName)) {
        result += QStringLiteral("(%1)").arg(fSize);
    }
    return result;
}

// Returns the descriptive members to the state of a new field, with nullable as true. The usage
// statistics are not touched, and the alternative name is emptied in place if it exists.
void TvxMetadataField::ResetToDefaults()
{
    fName->Clear();
    fExpression.clear();
    fExpressionAST.reset();
    fFieldType = ftUnknown;
    fFieldTypeName.clear();
    fSize = fPrecision = fScale = 0;
    fPrimaryKey = false;
    fNullable = true;
    fReadOnly = false;
    fShortDescription.clear();
    fLongDescription.clear();
    if (fAltNameId)
        fAltNameId->Clear();
}

void TvxMetadataField::Assign(QObject *ASource)
{
    auto *source = dynamic_cast<TvxMetadataField *>(ASource);
    // Unlike the collections, a field takes nothing at all from a source of another class, not
    // even the base part.
    if (!source)
        return;
    TvxUpdateScope scope(this);
    TvxMetadataBase::Assign(source);
    // These setters copy into the field's own objects or drop them when the source has none, so
    // the two fields do not share statistics.
    SetUsedDatabaseObjects(source->fUsedDatabaseObjects.get());
    SetUsedDatabaseObjectColumns(source->fUsedDatabaseObjectColumns.get());
    fName->Assign(source->fName.get());
    fFieldTypeName = source->fFieldTypeName;
    fFieldType = source->fFieldType;
    fSize = source->fSize;
    fPrecision = source->fPrecision;
    fScale = source->fScale;
    fPrimaryKey = source->fPrimaryKey;
    fNullable = source->fNullable;
    fReadOnly = source->fReadOnly;
    fShortDescription = source->fShortDescription;
    fLongDescription = source->fLongDescription;
    // If the source has no alternative name, an existing one here is cleared rather than one being
    // created just to be empty.
    if (source->fAltNameId)
        AltNameId()->Assign(source->fAltNameId.get());
    else if (fAltNameId)
        fAltNameId->Clear();
    fExpression = source->fExpression;
    // The tree is cloned for this field's context instead of parsing the text again. It is made
    // before the reset so that the old tree stays in place if cloning throws.
    TastNode *tree = vxCloneOrNull(source->fExpressionAST.get(), SQLContext());
    fExpressionAST.reset(tree);
    NotifyUpdated();
}

// Shared by the two data set overloads below. The name is taken as one part, so a dot inside a
// column name does not split it into a qualified name.
void TvxMetadataField::AssignFromDataSet(const QString &AName, TFieldType AType, int ASize, int APrecision,
                                         bool AUsePrecision, bool ARequired, bool AReadOnly)
{
    TvxUpdateScope scope(this);
    TvxBaseSQLContext *context = SQLContext();
    // Without a syntax provider the identifier is treated as not case-sensitive.
    const bool caseSensitive = context->SyntaxProvider() && context->SyntaxProvider()->IsIdentifiersCaseSensitive();
    TvxOwned<TSQLQualifiedName> name = TSQLQualifiedName::New(context);
    name->AddName(AName, caseSensitive);
    fName->Assign(name.get());
    fFieldType = AType;
    fSize = ASize;
    // The TField overload passes false here, because it has no precision to offer, and the field
    // then keeps the precision it had.
    if (AUsePrecision)
        fPrecision = APrecision;
    // A data set describes whether a value is required, which is the opposite of nullable.
    fNullable = !ARequired;
    fReadOnly = AReadOnly;
    NotifyUpdated();
}

void TvxMetadataField::Assign(const vxplatform::TField &ASource)
{
    AssignFromDataSet(ASource.FieldName(), ASource.DataType(), ASource.Size(), 0, false, ASource.Required(),
                      ASource.ReadOnly());
}

void TvxMetadataField::Assign(const vxplatform::TFieldDef &ASource)
{
    AssignFromDataSet(ASource.Name(), ASource.DataType(), ASource.Size(), ASource.Precision(), true,
                      ASource.Required(), ASource.ReadOnly());
}

// ---------------------------------------------------------------------------
// TvxMetadataFieldsList

TvxMetadataFieldsList::TvxMetadataFieldsList(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataCollectionBase(AParent, ASQLContext, &TvxMetadataField::StaticClass())
{
    VX_ASSERT_MSG(!AParent || dynamic_cast<TvxMetadataObject *>(AParent),
                  QStringLiteral("TvxMetadataFieldsList: the parent must be a metadata object"));
}

TvxMetadataField *TvxMetadataFieldsList::Add()
{
    // Adding a field by hand counts as loading: DoLoadFields returns early for a loaded list, so
    // the server is not asked for the remaining fields afterwards.
    fLoaded = true;
    return static_cast<TvxMetadataField *>(TvxMetadataCollectionBase::Add());
}

TvxMetadataField *TvxMetadataFieldsList::Insert(int AIndex)
{
    fLoaded = true;
    return static_cast<TvxMetadataField *>(TvxMetadataCollectionBase::Insert(AIndex));
}

// Adds the field first and fills it through its setters, inside an update scope for the list and
// one for the field. The returned field belongs to the list.
TvxMetadataField *TvxMetadataFieldsList::AddField(TSQLQualifiedName *AFieldName, TFieldType AFieldType, int ASize,
                                                  bool ANullable, bool AReadOnly, const QString &AShortDescription,
                                                  const QString &ALongDescription, const QString &AAltName)
{
    TvxUpdateScope scope(this);
    TvxMetadataField *field = Add();
    TvxUpdateScope fieldScope(field);
    field->SetName(AFieldName);
    field->SetFieldType(AFieldType);
    field->SetSize(ASize);
    field->SetNullable(ANullable);
    field->SetReadOnly(AReadOnly);
    field->SetShortDescription(AShortDescription);
    field->SetLongDescription(ALongDescription);
    field->SetAltName(AAltName);
    return field;
}

TvxMetadataField *TvxMetadataFieldsList::AddField(const QString &AFieldName)
{
    // The name is parsed before a field is added, so invalid text raises and leaves the list,
    // including its loaded mark, unchanged.
    std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(AFieldName));
    if (!name)
        RaiseBadObjectName();
    return AddField(name.get(), ftUnknown, 0, true, false);
}

TvxMetadataField *TvxMetadataFieldsList::AddField(TastToken *AFieldName)
{
    VX_ASSERT(AFieldName != nullptr);
    TvxOwned<TSQLQualifiedName> name = TSQLQualifiedName::New(SQLContext());
    // The token kind decides how the name is read. An identifier is cloned with its own
    // properties, a string literal gives its unquoted content, and other tokens give their text as
    // it stands. The last two are added as not case-sensitive.
    if (auto *id = dynamic_cast<TastTokenIdentifier *>(AFieldName))
        name->AddName(vxCloneOrNull(id, SQLContext()));
    else if (dynamic_cast<TastTokenString *>(AFieldName))
        name->AddName(UnquoteSQLString(AFieldName->Token()), false);
    else
        name->AddName(AFieldName->Token(), false);
    return AddField(name.get(), ftUnknown, 0, true, false);
}

// Marks the list as loaded through Add, then takes the description from the data set field. The
// overload for a field definition differs in that it also brings the precision.
TvxMetadataField *TvxMetadataFieldsList::AddField(const vxplatform::TField &AField)
{
    TvxUpdateScope scope(this);
    TvxMetadataField *field = Add();
    field->Assign(AField);
    return field;
}

TvxMetadataField *TvxMetadataFieldsList::AddField(const vxplatform::TFieldDef &AFieldDef)
{
    TvxUpdateScope scope(this);
    TvxMetadataField *field = Add();
    field->Assign(AFieldDef);
    return field;
}

int TvxMetadataFieldsList::FindFieldByName(TastToken *AFieldName) const
{
    VX_ASSERT(AFieldName != nullptr);
    TvxBaseSQLContext *context = SQLContext();
    return IndexOfFieldName(this, [&](TSQLQualifiedName *AName) {
        // A token can match a name of exactly one part; fields with a qualified name are passed
        // over. The null test covers a missing part.
        return AName->Count() == 1 && AName->Items(0) && context->CompareTokens(AFieldName, AName->Items(0)) == 0;
    });
}

int TvxMetadataFieldsList::FindFieldByName(TastTokenIdentifier *AFieldName) const
{
    VX_ASSERT(AFieldName != nullptr);
    TvxBaseSQLContext *context = SQLContext();
    return IndexOfFieldName(this, [&](TSQLQualifiedName *AName) {
        if (AName->Count() != 1)
            return false;
        // The part must be an identifier to take part in a comparison by identifier rules. Other
        // token kinds count as no match here, whereas the TastToken overload leaves them to
        // CompareTokens.
        auto *part = dynamic_cast<TastTokenIdentifier *>(AName->Items(0));
        return part && context->IsIdentifiersEqual(AFieldName, part);
    });
}

// Compares whole names, so this is the overload that can find a field whose name has several
// parts.
int TvxMetadataFieldsList::FindFieldByName(TSQLQualifiedName *AFieldName) const
{
    VX_ASSERT(AFieldName != nullptr);
    TvxBaseSQLContext *context = SQLContext();
    return IndexOfFieldName(
        this, [&](TSQLQualifiedName *AName) { return context->IsQualifiedNamesEqual(AName, AFieldName); });
}

// The text must not be empty. With a syntax provider it is parsed and compared as a qualified
// name; text that does not parse gives -1 instead of an exception, in contrast to AddField.
int TvxMetadataFieldsList::FindFieldByName(const QString &AFieldName) const
{
    VX_ASSERT(!AFieldName.isEmpty());
    if (SQLContext()->SyntaxProvider()) {
        std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(AFieldName));
        if (!name)
            return -1;
        return FindFieldByName(name.get());
    }
    // Without a syntax provider nothing can be parsed, so the raw text is compared with
    // single-part names in upper case. Differences in case are ignored on this path.
    const QString upper = AFieldName.toUpper();
    return IndexOfFieldName(this, [&](TSQLQualifiedName *AName) {
        return AName->Count() == 1 && AName->Items(0) && AName->Items(0)->Token().toUpper() == upper;
    });
}

// Keeps the order among the keys and among the other fields. With b and d as keys, a, b, c, d
// becomes b, a, c, d after the first move and b, d, a, c after the second.
void TvxMetadataFieldsList::MovePrimaryKeysToBegin()
{
    TvxUpdateScope scope(this);
    int position = 0;
    for (int i = 0; i < Count(); ++i) {
        if (!Items(i)->PrimaryKey())
            continue;
        // The scan may go on with i + 1 after a move, because moving from i down to position
        // shifts just the fields between them, and those were already checked.
        if (i != position)
            Move(i, position);
        ++position;
    }
}

// Puts the fields named in the sample first, in its order; the rest follow in their previous
// order. With a, b, c, d and the sample c, x, a the result is c, a, b, d: c moves to 0, x is not
// found and skipped, and a already stands at 1. No field is added or removed.
void TvxMetadataFieldsList::SortBySample(TvxMetadataFieldsList *ASample)
{
    if (!ASample || ASample == this)
        return;
    TvxUpdateScope scope(this);
    int position = 0;
    for (int s = 0; s < ASample->Count() && position < Count(); ++s) {
        TSQLQualifiedName *sampleName = ASample->Items(s)->Name();
        int found = -1;
        // Searching from position on leaves placed fields alone, so a name repeated in the sample
        // matches the next field of that name, not the same one twice.
        for (int i = position; i < Count(); ++i)
            if (SQLContext()->IsQualifiedNamesEqual(Items(i)->Name(), sampleName)) {
                found = i;
                break;
            }
        if (found < 0)
            continue;
        if (found != position)
            Move(found, position);
        ++position;
    }
}

void TvxMetadataFieldsList::Assign(QObject *ASource)
{
    if (ASource == this)
        return;
    TvxUpdateScope scope(this);
    TvxMetadataCollectionBase::Assign(ASource);
    // The base copies the items without calling Add, so the loaded mark has to be taken over here.
    // Copying a list that was not loaded therefore leaves this one open to loading.
    if (auto *source = dynamic_cast<TvxMetadataFieldsList *>(ASource))
        fLoaded = source->fLoaded;
    NotifyUpdated();
}

namespace {

// The text by which fields are sorted: the alternative name where there is one, otherwise the name
// without quotes. The item must be a field, as the cast is not checked.
QString FieldDisplayText(TvxMetadataCollectionItemBase *AItem)
{
    auto *field = static_cast<TvxMetadataField *>(AItem);
    const QString alt = field->AltName();
    return alt.isEmpty() ? field->NameStrNotQuoted() : alt;
}

} // namespace

int CompareMetadataFieldsByName(TvxMetadataCollectionItemBase *AItem1, TvxMetadataCollectionItemBase *AItem2)
{
    return FieldDisplayText(AItem1).compare(FieldDisplayText(AItem2), Qt::CaseInsensitive);
}

int CompareMetadataFieldsByShortDescription(TvxMetadataCollectionItemBase *AItem1,
                                            TvxMetadataCollectionItemBase *AItem2)
{
    const int result = static_cast<TvxMetadataField *>(AItem1)->ShortDescription().compare(
        static_cast<TvxMetadataField *>(AItem2)->ShortDescription(), Qt::CaseInsensitive);
    // Equal descriptions, for example when both are empty, are ordered by name so that the result
    // does not depend on the previous order alone.
    return result != 0 ? result : CompareMetadataFieldsByName(AItem1, AItem2);
}

int CompareMetadataFieldsByLongDescription(TvxMetadataCollectionItemBase *AItem1,
                                           TvxMetadataCollectionItemBase *AItem2)
{
    const int result = static_cast<TvxMetadataField *>(AItem1)->LongDescription().compare(
        static_cast<TvxMetadataField *>(AItem2)->LongDescription(), Qt::CaseInsensitive);
    return result != 0 ? result : CompareMetadataFieldsByName(AItem1, AItem2);
}

// ---------------------------------------------------------------------------
// TvxMetadataRelation

TvxMetadataRelation::TvxMetadataRelation(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataCollectionItemBase(AParent, ASQLContext)
{
    VX_ASSERT_MSG(!AParent || dynamic_cast<TvxMetadataRelationsList *>(AParent),
                  QStringLiteral("TvxMetadataRelation: the parent must be a relations list"));
    // The names lists take this relation as parent. That already works inside the constructor,
    // since the base class has set the SQL context by then.
    fKeyFields = std::make_unique<TvxMetadataQualifiedNamesList>(this, ASQLContext);
    fChildDatabase = TSQLQualifiedName::New(ASQLContext);
    fChildSchema = TastTokenIdentifier::New(ASQLContext);
    fChildName = TastTokenIdentifier::New(ASQLContext);
    fChildTable = TSQLQualifiedName::New(ASQLContext);
    fChildFields = std::make_unique<TvxMetadataQualifiedNamesList>(this, ASQLContext);
    // Comes last, as it reads the database, schema and name parts made above. fChildTable is
    // derived from them and has to be rebuilt after a change to any of the three.
    RebuildChildTable();
}

TvxMetadataRelation::~TvxMetadataRelation()
{
    BeforeDestruction();
}

TvxMetadataRelationsList *TvxMetadataRelation::Relations() const
{
    return dynamic_cast<TvxMetadataRelationsList *>(Collection());
}

// The object that stores the relation, found as the parent of the list. It is null for a relation
// outside a list or a list without an owner.
TvxMetadataObject *TvxMetadataRelation::KeyMetadataObject() const
{
    TvxMetadataRelationsList *list = Relations();
    return list ? dynamic_cast<TvxMetadataObject *>(list->Parent()) : nullptr;
}

// A null list empties the key fields rather than being ignored; otherwise the content is copied
// and the caller keeps its list.
void TvxMetadataRelation::SetKeyFields(TvxMetadataQualifiedNamesList *AValue)
{
    if (AValue == fKeyFields.get())
        return;
    CopyOrClear(fKeyFields.get(), AValue);
    NotifyUpdated();
}

void TvxMetadataRelation::SetChildFields(TvxMetadataQualifiedNamesList *AValue)
{
    if (AValue == fChildFields.get())
        return;
    CopyOrClear(fChildFields.get(), AValue);
    NotifyUpdated();
}

void TvxMetadataRelation::SetKeyCardinality(TvxMetadataRelationCardinality AValue)
{
    if (AValue == fKeyCardinality)
        return;
    fKeyCardinality = AValue;
    NotifyUpdated();
}

void TvxMetadataRelation::SetChildCardinality(TvxMetadataRelationCardinality AValue)
{
    if (AValue == fChildCardinality)
        return;
    fChildCardinality = AValue;
    NotifyUpdated();
}

// Passing null clears the part, here and in the schema and name setters. The joined name is
// rebuilt before the notification, so listeners see parts and joined name in agreement.
void TvxMetadataRelation::SetChildDatabase(TSQLQualifiedName *AValue)
{
    CopyOrClear(fChildDatabase.get(), AValue);
    RebuildChildTable();
    NotifyUpdated();
}

void TvxMetadataRelation::SetChildSchema(TastTokenIdentifier *AValue)
{
    CopyOrClear(fChildSchema.get(), AValue);
    RebuildChildTable();
    NotifyUpdated();
}

void TvxMetadataRelation::SetChildName(TastTokenIdentifier *AValue)
{
    CopyOrClear(fChildName.get(), AValue);
    RebuildChildTable();
    NotifyUpdated();
}

// Joins database, schema and name in this order. Assign replaces the former content, so no
// separate clearing is needed. An empty schema is left out: database main and name orders give the
// two parts main and orders.
void TvxMetadataRelation::RebuildChildTable()
{
    fChildTable->Assign(fChildDatabase.get());
    if (!fChildSchema->IsEmpty())
        fChildTable->AddName(vxCloneOrNull(fChildSchema.get(), SQLContext()));
    fChildTable->AddName(vxCloneOrNull(fChildName.get(), SQLContext()));
}

void TvxMetadataRelation::SetChildTable(TSQLQualifiedName *AValue)
{
    // The joined name is derived from the parts, so assigning it to itself has nothing to change.
    if (AValue == fChildTable.get())
        return;
    // Split up front, because the setters below rebuild fChildTable after each part. The split
    // result is held in a local variable until the three calls are done.
    const vxMetadataBridge::TFullNameParts parts = vxMetadataBridge::SplitFullName(SQLContext(), AValue);
    TvxUpdateScope scope(this);
    SetChildDatabase(parts.Database.get());
    SetChildSchema(parts.Schema.get());
    SetChildName(parts.Name.get());
}

// Looks the child up by name at each call and stores no pointer, so the result follows objects
// being added, renamed or deleted. It is null when the relation has no catalog or the child is not
// in it.
TvxMetadataObject *TvxMetadataRelation::ChildMetadataObject() const
{
    TvxMetadataObject *key = KeyMetadataObject();
    if (!key || !key->MetadataContainer())
        return nullptr;
    TvxMetadataContainer *catalog = key->MetadataContainer();
    // By its parts first: the joined name reads back as other parts in a
    // dialect that qualifies names differently from the one the catalog was
    // loaded with (a database without a schema, "main.orders", reads as
    // schema and name).
    if (fChildName && !fChildName->IsEmpty())
        if (TvxMetadataObject *object = catalog->FindObjectByName(fChildName.get(), fChildSchema.get(),
                                                                  fChildDatabase.get()))
            return object;
    // The second attempt uses the joined name and is reached when there is no child name or the
    // look-up by parts found nothing.
    return IsQualifiedNameEmpty(fChildTable.get()) ? nullptr : catalog->FindObjectByFullName(fChildTable.get());
}

QString TvxMetadataRelation::ChildSchemaStr() const
{
    return NodeSQL(fChildSchema.get(), SQLContext());
}

void TvxMetadataRelation::SetChildSchemaStr(const QString &AValue)
{
    fChildSchema->SetTokenStr(AValue);
    RebuildChildTable();
    NotifyUpdated();
}

QString TvxMetadataRelation::ChildNameStr() const
{
    return NodeSQL(fChildName.get(), SQLContext());
}

void TvxMetadataRelation::SetChildNameStr(const QString &AValue)
{
    fChildName->SetTokenStr(AValue);
    RebuildChildTable();
    NotifyUpdated();
}

QString TvxMetadataRelation::ChildDatabaseStr() const
{
    return fChildDatabase->QualifiedName();
}

void TvxMetadataRelation::SetChildDatabaseStr(const QString &AValue)
{
    if (!SetNameFromText(SQLContext(), fChildDatabase.get(), AValue))
        return;
    RebuildChildTable();
    NotifyUpdated();
}

QString TvxMetadataRelation::ChildTableStr() const
{
    return fChildTable->QualifiedName();
}

// Empty text passes a null name on to SetChildTable. Text that does not parse raises before any
// part is changed.
void TvxMetadataRelation::SetChildTableStr(const QString &AValue)
{
    std::unique_ptr<TSQLQualifiedName> parsed;
    if (!AValue.isEmpty()) {
        parsed.reset(SQLContext()->ParseQualifiedNameQuoteIfNeed(AValue));
        if (!parsed)
            RaiseBadObjectName();
    }
    SetChildTable(parsed.get());
}

QString TvxMetadataRelation::ChildSchemaStrNotQuoted() const
{
    return fChildSchema->Token();
}

QString TvxMetadataRelation::ChildNameStrNotQuoted() const
{
    return fChildName->Token();
}

QString TvxMetadataRelation::ChildDatabaseStrNotQuoted() const
{
    return fChildDatabase->QualifiedNameWithoutQuotes();
}

QString TvxMetadataRelation::ChildTableStrNotQuoted() const
{
    return fChildTable->QualifiedNameWithoutQuotes();
}

void TvxMetadataRelation::Assign(QObject *ASource)
{
    TvxUpdateScope scope(this);
    // The base part is copied before the class is tested, so a source of another metadata class
    // still gives its Data.
    TvxMetadataBase::Assign(ASource);
    auto *source = dynamic_cast<TvxMetadataRelation *>(ASource);
    if (!source)
        return;
    fInverted = source->fInverted;
    fKeyFields->Assign(source->fKeyFields.get());
    fKeyCardinality = source->fKeyCardinality;
    fChildSchema->Assign(source->fChildSchema.get());
    fChildName->Assign(source->fChildName.get());
    fChildDatabase->Assign(source->fChildDatabase.get());
    // Needed once the three parts have been written directly, as no setter was called that would
    // have rebuilt the joined name.
    RebuildChildTable();
    fChildFields->Assign(source->fChildFields.get());
    fChildCardinality = source->fChildCardinality;
    NotifyUpdated();
}

// ---------------------------------------------------------------------------
// TvxMetadataRelationsList

TvxMetadataRelationsList::TvxMetadataRelationsList(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataCollectionBase(AParent, ASQLContext, &TvxMetadataRelation::StaticClass())
{
    VX_ASSERT_MSG(!AParent || dynamic_cast<TvxMetadataObject *>(AParent),
                  QStringLiteral("TvxMetadataRelationsList: the parent must be a metadata object"));
}

TvxMetadataRelation *TvxMetadataRelationsList::AddRelation(TvxMetadataQualifiedNamesList *AKeyFields,
                                                           TastTokenIdentifier *AChildSchema,
                                                           TastTokenIdentifier *AChildName,
                                                           TvxMetadataQualifiedNamesList *AChildFields,
                                                           TSQLQualifiedName *AChildDatabase)
{
    // Fills a fresh relation through its setters, so a null argument leaves the matching part
    // empty. There is no test for an equal relation; callers that want to avoid duplicates can ask
    // FindRelation first.
    TvxUpdateScope scope(this);
    TvxMetadataRelation *relation = Add();
    relation->SetKeyFields(AKeyFields);
    relation->SetChildDatabase(AChildDatabase);
    relation->SetChildSchema(AChildSchema);
    relation->SetChildName(AChildName);
    relation->SetChildFields(AChildFields);
    return relation;
}

// Returns the index of the first relation with the same child and the same fields, or -1. Fields
// are compared by position, so their order counts. Cardinalities and the inverted flag are not
// compared. A syntax provider is required.
int TvxMetadataRelationsList::FindRelation(TvxMetadataQualifiedNamesList *AKeyFields,
                                           TastTokenIdentifier *AChildSchema, TastTokenIdentifier *AChildName,
                                           TvxMetadataQualifiedNamesList *AChildFields,
                                           TSQLQualifiedName *AChildDatabase) const
{
    TvxBaseSQLContext *context = SQLContext();
    VX_ASSERT(context->SyntaxProvider() != nullptr);
    // A missing list counts as an empty one. The counts are compared before the fields, which also
    // keeps the index loops below within both lists.
    const int keyCount = AKeyFields ? AKeyFields->Count() : 0;
    const int childCount = AChildFields ? AChildFields->Count() : 0;
    for (int r = 0; r < Count(); ++r) {
        TvxMetadataRelation *relation = Items(r);
        if (relation->KeyFields()->Count() != keyCount || relation->ChildFields()->Count() != childCount)
            continue;
        if (!IdentifiersEqual(context, AChildName, relation->ChildName()) ||
            !IdentifiersEqual(context, AChildSchema, relation->ChildSchema()) ||
            !context->IsQualifiedNamesEqual(AChildDatabase, relation->ChildDatabase()))
            continue;
        bool same = true;
        for (int i = 0; same && i < keyCount; ++i)
            same = context->IsQualifiedNamesEqual(AKeyFields->Items(i), relation->KeyFields()->Items(i));
        for (int i = 0; same && i < childCount; ++i)
            same = context->IsQualifiedNamesEqual(AChildFields->Items(i), relation->ChildFields()->Items(i));
        if (same)
            return r;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Parameters

TvxMetadataParameter::TvxMetadataParameter(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataCollectionItemBase(AParent, ASQLContext)
{
    // Both identifiers are created at once here, unlike the alternative name of a field, so the
    // accessors below need no null test.
    fName = TastTokenIdentifier::New(ASQLContext);
    fAltNameId = TastTokenIdentifier::New(ASQLContext);
}

TvxMetadataParameter::~TvxMetadataParameter()
{
    BeforeDestruction();
}

void TvxMetadataParameter::SetName(TastTokenIdentifier *AValue)
{
    CopyOrClear(fName.get(), AValue);
    NotifyUpdated();
}

QString TvxMetadataParameter::AltName() const
{
    return fAltNameId->Token();
}

void TvxMetadataParameter::SetAltName(const QString &AValue)
{
    fAltNameId->SetToken(AValue);
}

bool TvxMetadataParameter::AltNameCaseSensitive() const
{
    return fAltNameId->CaseSensitive();
}

void TvxMetadataParameter::SetAltNameCaseSensitive(bool AValue)
{
    fAltNameId->SetCaseSensitive(AValue);
}

void TvxMetadataParameter::Assign(QObject *ASource)
{
    TvxUpdateScope scope(this);
    TvxMetadataBase::Assign(ASource);
    auto *source = dynamic_cast<TvxMetadataParameter *>(ASource);
    if (!source)
        return;
    fName->Assign(source->fName.get());
    fAltNameId->Assign(source->fAltNameId.get());
    fFieldType = source->fFieldType;
    fSize = source->fSize;
    fPrecision = source->fPrecision;
    fScale = source->fScale;
    fParamType = source->fParamType;
    fShortDescription = source->fShortDescription;
    fLongDescription = source->fLongDescription;
    NotifyUpdated();
}

TvxMetadataParametersList::TvxMetadataParametersList(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataCollectionBase(AParent, ASQLContext, &TvxMetadataParameter::StaticClass())
{
}

// Counts the parameters a caller has to supply. Output and result parameters are left out and
// other kinds count, so a list of two inputs, one output and one result gives 2.
int TvxMetadataParametersList::ArgumentCount() const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i) {
        const ::TParamType type = Items(i)->ParamType();
        if (type != ::ptOutput && type != ::ptResult)
            ++count;
    }
    return count;
}

TvxMetadataParameter *TvxMetadataParametersList::Add()
{
    // The mark tells GetQueryToLoadFields of the procedure that the parameters are known and can
    // be used to build the argument list.
    fLoaded = true;
    return static_cast<TvxMetadataParameter *>(TvxMetadataCollectionBase::Add());
}

TvxMetadataParameter *TvxMetadataParametersList::Insert(int AIndex)
{
    fLoaded = true;
    return static_cast<TvxMetadataParameter *>(TvxMetadataCollectionBase::Insert(AIndex));
}

void TvxMetadataParametersList::Assign(QObject *ASource)
{
    if (ASource == this)
        return;
    TvxUpdateScope scope(this);
    TvxMetadataCollectionBase::Assign(ASource);
    // As with fields, the base copies items without going through Add, so the mark is copied
    // separately.
    if (auto *source = dynamic_cast<TvxMetadataParametersList *>(ASource))
        fLoaded = source->fLoaded;
    NotifyUpdated();
}

// ---------------------------------------------------------------------------
// TvxMetadataObject

TvxMetadataObject::TvxMetadataObject(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataBase(AParent, ASQLContext)
{
    VX_ASSERT_MSG(!AParent || dynamic_cast<TvxMetadataContainer *>(AParent),
                  QStringLiteral("TvxMetadataObject: the parent must be a metadata container"));
    // Kept as a typed copy of the parent. It is null for an object outside a catalog, so the
    // methods below test it before they touch the names hash.
    fMetadataContainer = dynamic_cast<TvxMetadataContainer *>(AParent);
    fDBLink = TSQLQualifiedName::New(ASQLContext);
    fDatabase = TSQLQualifiedName::New(ASQLContext);
    fSchema = TastTokenIdentifier::New(ASQLContext);
    fName = TastTokenIdentifier::New(ASQLContext);
    fAltNameId = TastTokenIdentifier::New(ASQLContext);
    // The lists assert that their parent is a metadata object. The check holds here because in the
    // constructor body the object already has the dynamic type TvxMetadataObject. The joined names
    // are not made yet; they come at first request.
    fFields = std::make_unique<TvxMetadataFieldsList>(this, ASQLContext);
    fRelations = std::make_unique<TvxMetadataRelationsList>(this, ASQLContext);
}

TvxMetadataObject::~TvxMetadataObject()
{
    BeforeDestruction();
    // The buckets refer to this object by address. It has to leave them while they can still be
    // told which object goes, or a later look-up by name would reach freed memory.
    if (fMetadataContainerHashBucketName)
        fMetadataContainerHashBucketName->Remove(this);
    if (fMetadataContainerHashBucketAltName)
        fMetadataContainerHashBucketAltName->Remove(this);
}

// The object must not be in a container's list or in a hash bucket, since those places would keep
// pointing to it. The call changes the parent and the typed pointer together; entering the object
// into the new container's list and hash is not done here.
void TvxMetadataObject::MoveToContainer(TvxMetadataContainer *AContainer)
{
    VX_ASSERT(!fInContainerList && !fMetadataContainerHashBucketName && !fMetadataContainerHashBucketAltName);
    ReParent(AContainer);
    fMetadataContainer = AContainer;
}

void TvxMetadataObject::SetDBLink(TSQLQualifiedName *AValue)
{
    CopyOrClear(fDBLink.get(), AValue);
    // Has to follow the change of the part, because the joined names and the hash entry are worked
    // out from the new values. The same order holds in the other name setters.
    NamesChanged();
    NotifyUpdated();
}

void TvxMetadataObject::SetDatabase(TSQLQualifiedName *AValue)
{
    CopyOrClear(fDatabase.get(), AValue);
    NamesChanged();
    NotifyUpdated();
}

void TvxMetadataObject::SetSchema(TastTokenIdentifier *AValue)
{
    CopyOrClear(fSchema.get(), AValue);
    NamesChanged();
    NotifyUpdated();
}

void TvxMetadataObject::SetName(TastTokenIdentifier *AValue)
{
    CopyOrClear(fName.get(), AValue);
    NamesChanged();
    NotifyUpdated();
}

// Works on the existing object once there is one, so a pointer obtained from SchemedName() shows
// the new name after a setter. The name is added first and the schema, if there is one, put in
// front.
void TvxMetadataObject::RebuildSchemedName() const
{
    TvxBaseSQLContext *context = SQLContext();
    if (!fSchemedName)
        fSchemedName = TSQLQualifiedName::New(context);
    fSchemedName->Clear();
    fSchemedName->AddName(vxCloneOrNull(fName.get(), context));
    if (!fSchema->IsEmpty())
        fSchemedName->AddPrefix(vxCloneOrNull(fSchema.get(), context));
}

void TvxMetadataObject::RebuildFullName() const
{
    TvxBaseSQLContext *context = SQLContext();
    if (!fFullName)
        fFullName = TSQLQualifiedName::New(context);
    fFullName->Clear();
    fFullName->AddName(fDatabase.get());
    if (!fSchema->IsEmpty()) {
        fFullName->AddName(vxCloneOrNull(fSchema.get(), context));
    } else if (TvxBaseSyntaxProvider *provider = context->SyntaxProvider()) {
        // A database without a schema needs an empty part in between when the dialect has both
        // levels. For database db and table t the parts are db, empty, t; with just db and t the
        // first part could be taken for a schema. The count test leaves this out when there is no
        // database.
        if (fFullName->Count() > 0 && vxMetadataBridge::IsSupportSchemas(provider) &&
            vxMetadataBridge::IsSupportDatabases(provider))
            fFullName->AddName(TastTokenIdentifier::Create(context));
    }
    fFullName->AddName(vxCloneOrNull(fName.get(), context));
    if (fDBLink->Count() > 0)
        fFullName->DBLink.Set(vxCloneOrNull(fDBLink.get(), context));
}

// Built at first use and then kept. The object remains the owner of the result, and changes should
// go through the setters, as edits to the returned name do not reach the parts.
TSQLQualifiedName *TvxMetadataObject::SchemedName() const
{
    if (!fSchemedName)
        RebuildSchemedName();
    return fSchemedName.get();
}

TSQLQualifiedName *TvxMetadataObject::FullName() const
{
    if (!fFullName)
        RebuildFullName();
    return fFullName.get();
}

// Brings everything derived from the name parts up to date. Joined names that were not requested
// yet are left unbuilt. The hash entry is renewed in the container, without which the object would
// still be looked up under its old name.
void TvxMetadataObject::NamesChanged()
{
    if (fSchemedName)
        RebuildSchemedName();
    if (fFullName)
        RebuildFullName();
    if (fMetadataContainer) {
        fMetadataContainer->NamesHash()->ReHashByName(this);
        fMetadataContainer->SetObjectsUpdated();
    }
}

QString TvxMetadataObject::DBLinkStr() const
{
    return NodeSQL(fDBLink.get(), SQLContext());
}

// Unchanged text ends early, so no rehash takes place. Text that is no valid name raises and
// leaves the link as it was.
void TvxMetadataObject::SetDBLinkStr(const QString &AValue)
{
    if (AValue == fDBLink->QualifiedName())
        return;
    if (!SetNameFromText(SQLContext(), fDBLink.get(), AValue))
        return;
    NamesChanged();
    NotifyUpdated();
}

QString TvxMetadataObject::DatabaseStr() const
{
    return fDatabase->QualifiedName();
}

void TvxMetadataObject::SetDatabaseStr(const QString &AValue)
{
    if (!SetNameFromText(SQLContext(), fDatabase.get(), AValue))
        return;
    NamesChanged();
    NotifyUpdated();
}

QString TvxMetadataObject::SchemaStr() const
{
    return NodeSQL(fSchema.get(), SQLContext());
}

void TvxMetadataObject::SetSchemaStr(const QString &AValue)
{
    fSchema->SetTokenStr(AValue);
    NamesChanged();
    NotifyUpdated();
}

QString TvxMetadataObject::NameStr() const
{
    return NodeSQL(fName.get(), SQLContext());
}

void TvxMetadataObject::SetNameStr(const QString &AValue)
{
    fName->SetTokenStr(AValue);
    NamesChanged();
    NotifyUpdated();
}

QString TvxMetadataObject::SchemedNameStr() const
{
    return SchemedName()->QualifiedName();
}

QString TvxMetadataObject::FullNameStr() const
{
    return FullName()->QualifiedName();
}

QString TvxMetadataObject::DatabaseStrNotQuoted() const
{
    return fDatabase->QualifiedNameWithoutQuotes();
}

QString TvxMetadataObject::SchemaStrNotQuoted() const
{
    return fSchema->Token();
}

QString TvxMetadataObject::NameStrNotQuoted() const
{
    return fName->Token();
}

QString TvxMetadataObject::SchemedNameStrNotQuoted() const
{
    return SchemedName()->QualifiedNameWithoutQuotes();
}

QString TvxMetadataObject::FullNameStrNotQuoted() const
{
    return FullName()->QualifiedNameWithoutQuotes();
}

void TvxMetadataObject::SetExpression(const QString &AValue)
{
    if (AValue == fExpression)
        return;
    // Parsed as a data source, not as a column expression as in the field. As there, parsing comes
    // first so that a failure keeps the old text and tree together.
    TastNode *tree = AValue.isEmpty() ? nullptr : vxMetadataBridge::ParseDatasource(SQLContext(), AValue);
    fExpression = AValue;
    fExpressionAST.reset(tree);
}

QString TvxMetadataObject::AltName() const
{
    return fAltNameId->Token();
}

void TvxMetadataObject::SetAltName(const QString &AValue)
{
    // Avoids rehashing and notifying when nothing changes.
    if (AValue == fAltNameId->Token())
        return;
    fAltNameId->SetToken(AValue);
    AltNameChanged();
}

bool TvxMetadataObject::AltNameCaseSensitive() const
{
    return fAltNameId->CaseSensitive();
}

void TvxMetadataObject::SetAltNameCaseSensitive(bool AValue)
{
    if (AValue == fAltNameId->CaseSensitive())
        return;
    fAltNameId->SetCaseSensitive(AValue);
    AltNameChanged();
}

void TvxMetadataObject::AltNameChanged()
{
    if (!fMetadataContainer)
        return;
    // The alternative name has a hash index of its own, so the index by real name is not touched.
    fMetadataContainer->NamesHash()->ReHashByAltName(this);
    fMetadataContainer->SetObjectsUpdated();
    NotifyUpdated();
}

// Creates the list at first request, so calling it just to look also allocates. Assign tests the
// member directly to find out whether the source has one.
TastIdentifiersList *TvxMetadataObject::RecomendedAliases()
{
    if (!fRecomendedAliases)
        fRecomendedAliases = TastIdentifiersList::New(SQLContext());
    return fRecomendedAliases.get();
}

void TvxMetadataObject::SetRecomendedAliases(TastIdentifiersList *AValue)
{
    if (AValue == fRecomendedAliases.get())
        return;
    // Null removes the list altogether; the next call to RecomendedAliases() starts with a new
    // one.
    if (!AValue) {
        fRecomendedAliases.reset();
        return;
    }
    RecomendedAliases()->Assign(AValue);
}

TvxMetadataFieldsList *TvxMetadataObject::GetFields()
{
    return fFields.get();
}

// Copies into the object's own list. Null is ignored here and does not clear the fields, unlike
// the names lists of a relation, where null empties them.
void TvxMetadataObject::SetFields(TvxMetadataFieldsList *AValue)
{
    if (AValue && AValue != fFields.get())
        fFields->Assign(AValue);
}

TvxMetadataRelationsList *TvxMetadataObject::GetRelations()
{
    return fRelations.get();
}

void TvxMetadataObject::SetRelations(TvxMetadataRelationsList *AValue)
{
    if (AValue && AValue != fRelations.get())
        fRelations->Assign(AValue);
}

QString TvxMetadataObject::GetXMLTagName() const
{
    return QStringLiteral("object");
}

// An object of the general kind has nothing to ask the server for; tables, views, procedures and
// synonyms supply their own loading.
void TvxMetadataObject::LoadMetadataFromServer(QObject *) {}

// Requires a syntax provider. The name is written by the builder meant for the server with
// database, schema and name requested; that builder's prefix skipping may still leave out
// defaults.
QString TvxMetadataObject::GetQueryToLoadFields(const QString &AFieldName)
{
    TvxBaseSQLContext *context = SQLContext();
    VX_ASSERT(context->SyntaxProvider() != nullptr);
    return vxMetadataBridge::GetQueryToLoadFieldsForObject(
        context->SyntaxProvider(), AFieldName,
        GetNameAsString(true, true, true, context->SQLBuilderExpressionForServer()));
}

// Explicit request: loads even when the container is set to work offline. A list already marked as
// loaded is still not read again.
void TvxMetadataObject::LoadFields(QObject *AConnection)
{
    DoLoadFields(AConnection, true);
}

// Respects the offline setting of the container. An object outside a container has no such setting
// and is loaded.
void TvxMetadataObject::LoadFieldsIfOnline(QObject *AConnection)
{
    DoLoadFields(AConnection, false);
}

// Loads the fields at most until the list is marked as loaded. The mark is not set here but by
// adding fields or copying a loaded list, so an attempt that brings nothing can be repeated by a
// later call.
void TvxMetadataObject::DoLoadFields(QObject *AConnection, bool AForce)
{
    if (fFields->Loaded())
        return;
    TvxUpdateScope scope(this);
    TvxMetadataContainer *container = fMetadataContainer;
    if (container && container->OnObjectMetadataLoading)
        container->OnObjectMetadataLoading(container, this);
    if (IsVirtualCalculatedObject()) {
        // The columns of the defining FROM source, found by the column
        // binding pass; calculated columns are left out.
        TastNodesList commonTableExpressions, fromSources;
        fExpressionAST->PrepareAndFixupRecursive(&commonTableExpressions, &fromSources, AConnection);
        if (auto *source = dynamic_cast<TSQLFromSource *>(fExpressionAST.get()); source && source->FieldsList())
            SetFields(source->FieldsList());
        // Runs from the end because Delete shifts the following fields down; going upwards would
        // skip the neighbour of each deleted field.
        for (int i = fFields->Count() - 1; i >= 0; --i)
            if (fFields->Items(i)->IsVirtualCalculatedField())
                fFields->Delete(i);
    } else {
        TvxBaseSQLContext *context = SQLContext();
        TvxBaseMetadataProvider *metadataProvider = vxMetadataBridge::MetadataProvider(context);
        if (context->SyntaxProvider() && metadataProvider) {
            // The caller's connection comes first, the provider's own is the fallback when null is
            // passed.
            QObject *connection = AConnection ? AConnection : metadataProvider->Connection();
            if (!container || !container->WorkOffline() || AForce)
                LoadMetadataFromServer(connection);
        }
    }
    // This event also follows when loading was skipped, for example offline, so a handler should
    // not take it as proof that there are fields.
    if (container && container->OnObjectMetadataLoaded)
        container->OnObjectMetadataLoaded(container, this);
}

// Builds a new name from the requested parts, of which at least one must be set; the caller owns
// the result. Take db.dbo.t with db as default database, dbo among the default schemas and no
// link. opsSkipAll gives t, opsSkipDatabase gives dbo.t, and with neither the result is db.dbo.t.
// With another database, opsSkipAll keeps all three parts.
TSQLQualifiedName *TvxMetadataObject::GetNameAsObject(bool ADatabase, bool ASchema, bool AName,
                                                      TvxObjectPrefixSkipping APrefixSkipping) const
{
    VX_ASSERT(ADatabase || ASchema || AName);
    TvxBaseSQLContext *context = SQLContext();
    TvxOwned<TSQLQualifiedName> result = TSQLQualifiedName::New(context);
    const bool noDBLink = fDBLink->Count() == 0;

    // True means that the result has no database part, whether it was not requested, is empty or
    // was left out as the default.
    bool databaseOmitted = true;
    if (ADatabase && !IsQualifiedNameEmpty(fDatabase.get())) {
        // A default database can be dropped just without a link: defaults belong to this catalog's
        // connection, so they say nothing about names on the other side of a link.
        databaseOmitted = noDBLink &&
                          (APrefixSkipping == opsSkipAll || APrefixSkipping == opsSkipDatabase) &&
                          fMetadataContainer &&
                          context->IsQualifiedNamesEqual(fDatabase.get(), fMetadataContainer->DefaultDatabaseName());
        if (!databaseOmitted)
            result->AddName(fDatabase.get());
    }
    if (ASchema) {
        if (fSchema->IsEmpty()) {
            TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
            // An empty schema part is inserted when a database was written, for the same reason as
            // in RebuildFullName: the next part must not be read as the schema.
            if (provider && vxMetadataBridge::IsSupportSchemas(provider) &&
                vxMetadataBridge::IsSupportDatabases(provider) && result->Count() > 0)
                result->AddName(TastTokenIdentifier::Create(context));
        } else {
            // The schema may go when the database is absent too. If other.dbo.t lost its dbo, the
            // remaining other.t would read as schema and name.
            const bool skip = noDBLink && APrefixSkipping == opsSkipAll && databaseOmitted && fMetadataContainer &&
                              fMetadataContainer->DefaultSchemaNames()->ContainsSameId(fSchema.get());
            if (!skip)
                result->AddName(vxCloneOrNull(fSchema.get(), context));
        }
    }
    if (AName)
        result->AddName(vxCloneOrNull(fName.get(), context));
    // The link goes with the database part, so a name requested without the database does not
    // carry it.
    if (ADatabase && !noDBLink)
        result->DBLink.Set(vxCloneOrNull(fDBLink.get(), context));
    return result.release();
}

QString TvxMetadataObject::GetNameAsString(bool ADatabase, bool ASchema, bool AName, TSQLBuilder *ASQLBuilder) const
{
    VX_ASSERT(ASQLBuilder != nullptr);
    // GetNameAsObject hands over ownership, and the unique_ptr frees the name once the text is
    // made. The builder decides both which prefixes are dropped and how the parts are written.
    std::unique_ptr<TSQLQualifiedName> name(
        GetNameAsObject(ADatabase, ASchema, AName, ASQLBuilder->ObjectPrefixSkipping()));
    return name->SimpleSQL(ASQLBuilder);
}

// Compares all three parts, with a null name or schema standing for an empty one. A null ASchema
// thus matches an object without a schema and is no wildcard.
bool TvxMetadataObject::IsNameEqual(TastTokenIdentifier *AName, TastTokenIdentifier *ASchema,
                                    TSQLQualifiedName *ADatabase) const
{
    TvxBaseSQLContext *context = SQLContext();
    return IdentifiersEqual(context, AName, fName.get()) && IdentifiersEqual(context, ASchema, fSchema.get()) &&
           context->IsQualifiedNamesEqual(ADatabase, fDatabase.get());
}

bool TvxMetadataObject::IsFullNameEqual(TSQLQualifiedName *AFullName) const
{
    return SQLContext()->IsQualifiedNamesEqual(AFullName, FullName());
}

namespace {

enum class TRelationQuery { ReferencingRelations, ReferencedRelations, ReferencingObjects, ReferencedObjects };

// One walk over the catalog's relations. Each entry: the relation, its key
// object K (the object that stores it) and its child object C (found by name).
template <class TResult>
QList<TResult *> QueryRelations(TvxMetadataObject *ASelf, TRelationQuery AQuery)
{
    ASelf->CheckIsAlive();
    TvxMetadataContainer *container = ASelf->MetadataContainer();
    VX_ASSERT(container != nullptr);
    container->CheckIsAlive();
    QList<TResult *> result;
    for (TvxMetadataRelation *relation : container->GetRelations()) {
        TvxMetadataObject *key = relation->KeyMetadataObject();
        TvxMetadataObject *child = relation->ChildMetadataObject();
        // Normalised to "referencing references referenced".
        TvxMetadataObject *referencing = relation->Inverted() ? key : child;
        TvxMetadataObject *referenced = relation->Inverted() ? child : key;
        // A child that is not in the catalog cannot be reported, so its relation is left out of
        // all four queries.
        if (!child)
            continue;
        // Holds a relation or an object, depending on the query. The cast from void at the end is
        // valid just when TResult is that same type, so the wrappers below must pair TResult and
        // query correctly.
        void *item = nullptr;
        switch (AQuery) {
        case TRelationQuery::ReferencedRelations:
            if (referencing == ASelf)
                item = relation;
            break;
        case TRelationQuery::ReferencingRelations:
            if (referenced == ASelf)
                item = relation;
            break;
        case TRelationQuery::ReferencedObjects:
            // Two relations between the same tables add the same object twice; the list is not
            // made unique.
            if (referencing == ASelf)
                item = referenced;
            break;
        case TRelationQuery::ReferencingObjects:
            if (referenced == ASelf)
                item = referencing;
            break;
        }
        if (item)
            result.append(static_cast<TResult *>(item));
    }
    return result;
}

} // namespace

QList<TvxMetadataRelation *> TvxMetadataObject::GetReferencingRelations()
{
    return QueryRelations<TvxMetadataRelation>(this, TRelationQuery::ReferencingRelations);
}

QList<TvxMetadataRelation *> TvxMetadataObject::GetReferencedRelations()
{
    return QueryRelations<TvxMetadataRelation>(this, TRelationQuery::ReferencedRelations);
}

// Asked of customers in the example above, this gives orders, while GetReferencedObjects asked of
// orders gives customers. A table with a relation to itself is found in both directions.
QList<TvxMetadataObject *> TvxMetadataObject::GetReferencingObjects()
{
    return QueryRelations<TvxMetadataObject>(this, TRelationQuery::ReferencingObjects);
}

QList<TvxMetadataObject *> TvxMetadataObject::GetReferencedObjects()
{
    return QueryRelations<TvxMetadataObject>(this, TRelationQuery::ReferencedObjects);
}

void TvxMetadataObject::Assign(QObject *ASource)
{
    TvxUpdateScope scope(this);
    TvxMetadataBase::Assign(ASource);
    auto *source = dynamic_cast<TvxMetadataObject *>(ASource);
    if (!source)
        return;
    TvxBaseSQLContext *context = SQLContext();
    fDBLink->Assign(source->fDBLink.get());
    fDatabase->Assign(source->fDatabase.get());
    fSchema->Assign(source->fSchema.get());
    fName->Assign(source->fName.get());
    // The cached names are dropped rather than rebuilt, so NamesChanged below just renews the hash
    // entry and they are built again on request. A pointer taken from FullName() before this call
    // no longer follows the object.
    fSchemedName.reset();
    fFullName.reset();
    NamesChanged();
    fExpression = source->fExpression;
    // Cloned for this object's context, as the source may belong to another one.
    TastNode *tree = vxCloneOrNull(source->fExpressionAST.get(), context);
    fExpressionAST.reset(tree);
    fSystem = source->fSystem;
    fVisible = source->fVisible;
    fAltNameId->Assign(source->fAltNameId.get());
    // Rehashes directly instead of calling AltNameChanged(), since the notification at the end of
    // this method covers the whole copy.
    if (fMetadataContainer)
        fMetadataContainer->NamesHash()->ReHashByAltName(this);
    if (source->fRecomendedAliases) {
        RecomendedAliases()->Assign(source->fRecomendedAliases.get());
    } else {
        fRecomendedAliases.reset();
    }
    fShortDescription = source->fShortDescription;
    fLongDescription = source->fLongDescription;
    SetFields(source->fFields.get());
    SetRelations(source->GetRelations());
    NotifyUpdated();
}

// ---------------------------------------------------------------------------
// Kinds

void TvxMetadataTable::LoadMetadataFromServer(QObject *AConnection)
{
    vxMetadataBridge::LoadMetadataForTable(SQLContext(), AConnection, this);
}

QString TvxMetadataTable::GetQueryToLoadFields(const QString &AFieldName)
{
    return TvxMetadataObject::GetQueryToLoadFields(AFieldName);
}

void TvxMetadataView::LoadMetadataFromServer(QObject *AConnection)
{
    vxMetadataBridge::LoadMetadataForView(SQLContext(), AConnection, this);
}

QString TvxMetadataView::GetQueryToLoadFields(const QString &AFieldName)
{
    return TvxMetadataObject::GetQueryToLoadFields(AFieldName);
}

TvxMetadataProcedure::TvxMetadataProcedure(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataObject(AParent, ASQLContext)
{
    fParameters = std::make_unique<TvxMetadataParametersList>(this, ASQLContext);
}

TvxMetadataProcedure::~TvxMetadataProcedure()
{
    BeforeDestruction();
}

void TvxMetadataProcedure::SetParameters(TvxMetadataParametersList *AValue)
{
    if (AValue && AValue != fParameters.get())
        fParameters->Assign(AValue);
}

void TvxMetadataProcedure::LoadMetadataFromServer(QObject *AConnection)
{
    vxMetadataBridge::LoadMetadataForProcedure(SQLContext(), AConnection, this);
}

// Calling a procedure to learn its columns needs a value for each argument, so "null" is put in
// for them. Three arguments give "null,null,null". When the parameters are not loaded the argument
// text stays empty.
QString TvxMetadataProcedure::GetQueryToLoadFields(const QString &AFieldName)
{
    TvxBaseSQLContext *context = SQLContext();
    VX_ASSERT(context->SyntaxProvider() != nullptr);
    QStringList arguments;
    if (fParameters->Loaded())
        for (int i = 0; i < fParameters->ArgumentCount(); ++i)
            arguments.append(QStringLiteral("null"));
    return vxMetadataBridge::GetQueryToLoadFieldsForProcedure(context->SyntaxProvider(), AFieldName,
                                                              FullName()->QualifiedNameForServer(),
                                                              arguments.join(QLatin1Char(',')));
}

void TvxMetadataProcedure::Assign(QObject *ASource)
{
    TvxUpdateScope scope(this);
    TvxMetadataObject::Assign(ASource);
    // The common part has been copied by then. A source of another object kind leaves the
    // parameters unchanged.
    if (auto *source = dynamic_cast<TvxMetadataProcedure *>(ASource))
        SetParameters(source->fParameters.get());
}

TvxMetadataSynonym::TvxMetadataSynonym(TvxMetadataBase *AParent, TvxBaseSQLContext *ASQLContext)
    : TvxMetadataObject(AParent, ASQLContext)
{
    fReferencedDatabase = TSQLQualifiedName::New(ASQLContext);
    fReferencedSchema = TastTokenIdentifier::New(ASQLContext);
    fReferencedName = TastTokenIdentifier::New(ASQLContext);
    fReferencedSchemedName = TSQLQualifiedName::New(ASQLContext);
    fReferencedFullName = TSQLQualifiedName::New(ASQLContext);
    // Must follow the creation of all five names, since it reads three of them and writes the
    // other two.
    RebuildReferencedNames();
}

TvxMetadataSynonym::~TvxMetadataSynonym()
{
    BeforeDestruction();
}

// Derives both joined names from the three referenced parts. Whoever writes a part directly has to
// call this afterwards, as Assign does.
void TvxMetadataSynonym::RebuildReferencedNames()
{
    TvxBaseSQLContext *context = SQLContext();
    fReferencedSchemedName->Clear();
    fReferencedSchemedName->AddName(vxCloneOrNull(fReferencedName.get(), context));
    if (!fReferencedSchema->IsEmpty())
        fReferencedSchemedName->AddPrefix(vxCloneOrNull(fReferencedSchema.get(), context));
    fReferencedFullName->Clear();
    fReferencedFullName->AddName(fReferencedDatabase.get());
    if (!fReferencedSchema->IsEmpty())
        fReferencedFullName->AddName(vxCloneOrNull(fReferencedSchema.get(), context));
    fReferencedFullName->AddName(vxCloneOrNull(fReferencedName.get(), context));
}

void TvxMetadataSynonym::SetReferencedDatabase(TSQLQualifiedName *AValue)
{
    CopyOrClear(fReferencedDatabase.get(), AValue);
    RebuildReferencedNames();
    NotifyUpdated();
}

void TvxMetadataSynonym::SetReferencedSchema(TastTokenIdentifier *AValue)
{
    CopyOrClear(fReferencedSchema.get(), AValue);
    RebuildReferencedNames();
    NotifyUpdated();
}

void TvxMetadataSynonym::SetReferencedName(TastTokenIdentifier *AValue)
{
    CopyOrClear(fReferencedName.get(), AValue);
    RebuildReferencedNames();
    NotifyUpdated();
}

void TvxMetadataSynonym::SetReferencedFullName(TSQLQualifiedName *AValue)
{
    TvxUpdateScope scope(this);
    if (IsQualifiedNameEmpty(AValue)) {
        fReferencedName->Clear();
        fReferencedSchema->Clear();
        fReferencedDatabase->Clear();
    } else {
        // Split first: AValue may be this synonym's own referenced name.
        const vxMetadataBridge::TFullNameParts parts = vxMetadataBridge::SplitFullName(SQLContext(), AValue);
        // The parts are written directly and the joined names rebuilt once at the end; the setters
        // would rebuild them three times.
        CopyOrClear(fReferencedName.get(), parts.Name.get());
        CopyOrClear(fReferencedSchema.get(), parts.Schema.get());
        CopyOrClear(fReferencedDatabase.get(), parts.Database.get());
    }
    RebuildReferencedNames();
    NotifyUpdated();
}

// One step along the chain: the object named by this synonym, of whatever kind, or null when it is
// not in the catalog. A synonym that names itself also gives null.
TvxMetadataObject *TvxMetadataSynonym::ReferencedObject() const
{
    if (fReferencedName->IsEmpty() || !MetadataContainer())
        return nullptr;
    TvxMetadataObject *result = MetadataContainer()->FindObjectByNameOfClass(
        fReferencedName.get(), fReferencedSchema.get(), &TvxMetadataObject::StaticClass(), fReferencedDatabase.get());
    return result == this ? nullptr : result;
}

// Follows synonyms to the object that holds the fields. With A naming B and B naming table T the
// result is T. If B names something unknown the result is B, the last synonym that could be
// reached. If B names A again the result is null, as it is when A's own target is missing. Callers
// then use their own lists.
TvxMetadataObject *TvxMetadataSynonym::ResolveTarget() const
{
    // Starting with this synonym in the set means that the walk can never return it, which callers
    // rely on when they go on to the target.
    QSet<const TvxMetadataObject *> visited{this};
    TvxMetadataObject *current = ReferencedObject();
    while (current) {
        auto *synonym = dynamic_cast<TvxMetadataSynonym *>(current);
        if (!synonym)
            return current;
        if (visited.contains(synonym))
            return nullptr;
        visited.insert(synonym);
        TvxMetadataObject *next = synonym->ReferencedObject();
        if (!next)
            return synonym;
        current = next;
    }
    return nullptr;
}

TvxMetadataFieldsList *TvxMetadataSynonym::GetFields()
{
    TvxMetadataObject *target = ResolveTarget();
    // Reads the target's own list instead of calling its GetFields(), which for a synonym at the
    // end of a broken chain would resolve again.
    return target ? target->OwnFields() : OwnFields();
}

void TvxMetadataSynonym::SetFields(TvxMetadataFieldsList *AValue)
{
    TvxMetadataObject *target = ResolveTarget();
    if (target)
        target->TvxMetadataObject::SetFields(AValue);
    else
        TvxMetadataObject::SetFields(AValue);
}

TvxMetadataRelationsList *TvxMetadataSynonym::GetRelations()
{
    TvxMetadataObject *target = ResolveTarget();
    return target ? target->OwnRelations() : OwnRelations();
}

void TvxMetadataSynonym::SetRelations(TvxMetadataRelationsList *AValue)
{
    TvxMetadataObject *target = ResolveTarget();
    if (target)
        target->TvxMetadataObject::SetRelations(AValue);
    else
        TvxMetadataObject::SetRelations(AValue);
}

void TvxMetadataSynonym::LoadMetadataFromServer(QObject *AConnection)
{
    // With a target in the catalog there is no need to query the synonym itself. The target loads
    // first, over the provider's connection since null is passed, and does nothing if it is loaded
    // already. If the target is itself a synonym with an unknown reference, it resolves to null
    // and asks the server, so the recursion ends there.
    if (TvxMetadataObject *target = ResolveTarget()) {
        target->LoadFields(nullptr);
        // The copy includes the loaded mark. DoLoadFields tests the own list of this synonym, so
        // without the copy it would start loading again at the next call.
        OwnFields()->Assign(target->OwnFields());
        return;
    }
    vxMetadataBridge::LoadMetadataForSynonym(SQLContext(), AConnection, this);
}

QString TvxMetadataSynonym::GetQueryToLoadFields(const QString &AFieldName)
{
    return TvxMetadataObject::GetQueryToLoadFields(AFieldName);
}

void TvxMetadataSynonym::Assign(QObject *ASource)
{
    TvxUpdateScope scope(this);
    TvxMetadataObject::Assign(ASource);
    if (auto *source = dynamic_cast<TvxMetadataSynonym *>(ASource)) {
        fReferencedDatabase->Assign(source->fReferencedDatabase.get());
        fReferencedSchema->Assign(source->fReferencedSchema.get());
        fReferencedName->Assign(source->fReferencedName.get());
        // The three parts were written directly, so the joined referenced names would otherwise
        // still show the old target.
        RebuildReferencedNames();
    }
}
