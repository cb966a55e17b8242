/*
 * Records which catalog objects and columns are in use, and keeps a list of qualified names as a
 * catalog item. Callers normally go through the add-if-missing methods, which search with
 * FindObject or FindColumn and append only on a miss; merging one list into another follows the
 * same path. AddObject and AddColumn append without searching, and the list copies rely on them.
 * Entries own clones of their names but hold plain pointers to catalog items. The names list wraps
 * an owned collection, and its editing methods, except SetItems and Assign, call NotifyUpdated
 * after the change.
 */
#include "metadata/vxMetadataStats.h"

#include <memory>

#include "core/vxASTLists.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"

using namespace vxplatform;

VX_METADATA_DEFINE_CLASS(TvxMetadataQualifiedNamesList)

// ---------------------------------------------------------------------------
// TvxStatsObject

TvxStatsObject::TvxStatsObject(TvxBaseSQLContext *ASQLContext, TvxMetadataObject *AMetadataObject,
                               TSQLQualifiedName *AName)
    : fSQLContext(ASQLContext), fMetadataObject(AMetadataObject)
{
    VX_ASSERT(AName != nullptr);
    fName.reset(vxCloneOrNull(AName, ASQLContext));
    fAliases = TastIdentifiersList::New(ASQLContext);
}

// Defined here because destroying the unique_ptr members needs the complete types behind them.
TvxStatsObject::~TvxStatsObject() = default;

// Copies into the name and alias list this entry already has, so pointers got earlier from Name()
// and Aliases() stay valid. The entry keeps its own SQL context.
void TvxStatsObject::Assign(const TvxStatsObject &ASource)
{
    if (&ASource == this)
        return;
    fMetadataObject = ASource.fMetadataObject;
    fName->Assign(ASource.fName.get());
    fAliases->Assign(ASource.fAliases.get());
}

// ---------------------------------------------------------------------------
// TvxStatsColumn

TvxStatsColumn::TvxStatsColumn(TvxBaseSQLContext *ASQLContext, TvxMetadataObject *AMetadataObject,
                               TSQLQualifiedName *AObjectName, TvxMetadataField *AMetadataField,
                               TSQLQualifiedName *AName)
    : fSQLContext(ASQLContext), fMetadataField(AMetadataField), fMetadataObject(AMetadataObject)
{
    VX_ASSERT(AObjectName != nullptr && AName != nullptr);
    fObjectName.reset(vxCloneOrNull(AObjectName, ASQLContext));
    fName.reset(vxCloneOrNull(AName, ASQLContext));
}

TvxStatsColumn::~TvxStatsColumn() = default;

// Both names are overwritten in place and the SQL context is left alone, as in
// TvxStatsObject::Assign.
void TvxStatsColumn::Assign(const TvxStatsColumn &ASource)
{
    if (&ASource == this)
        return;
    fMetadataObject = ASource.fMetadataObject;
    fObjectName->Assign(ASource.fObjectName.get());
    fMetadataField = ASource.fMetadataField;
    fName->Assign(ASource.fName.get());
}

// ---------------------------------------------------------------------------
// TvxStatsObjects

TvxStatsObjects::TvxStatsObjects(TvxBaseSQLContext *ASQLContext) : fSQLContext(ASQLContext) {}

TvxStatsObjects::~TvxStatsObjects() = default;

TvxStatsObject *TvxStatsObjects::GetItems(int AIndex) const
{
    // The check must come before the cast: a negative index would turn into a huge unsigned one.
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    return fItems[static_cast<size_t>(AIndex)].get();
}

// The list owns the returned entry. Its address survives later additions, since the vector moves
// only the unique_ptrs; Clear and Assign destroy it.
TvxStatsObject *TvxStatsObjects::AddObject(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AName)
{
    fItems.push_back(std::make_unique<TvxStatsObject>(fSQLContext, AMetadataObject, AName));
    return fItems.back().get();
}

// Resolved and unresolved uses are kept apart. If Orders was first recorded without a catalog
// object, a later search for Orders with its object returns null, so AddObjectIfNotExists appends
// a second entry.
TvxStatsObject *TvxStatsObjects::FindObject(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AName) const
{
    if (AMetadataObject) {
        // The name is not compared here: one object used under two spellings stays one entry, with
        // the spelling recorded first.
        for (const auto &item : fItems)
            if (item->MetadataObject() == AMetadataObject)
                return item.get();
        return nullptr;
    }
    VX_ASSERT(fSQLContext->SyntaxProvider() != nullptr);
    for (const auto &item : fItems)
        if (!item->MetadataObject() && fSQLContext->IsQualifiedNamesEqual(item->Name(), AName))
            return item.get();
    return nullptr;
}

int TvxStatsObjects::AddObjectIfNotExists(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AName,
                                          TastTokenIdentifier *AAlias)
{
    // The name is required even when the object is given, because a new entry stores a copy of it.
    VX_ASSERT(!IsQualifiedNameEmpty(AName));
    int result = 0;
    TvxStatsObject *entry = FindObject(AMetadataObject, AName);
    if (!entry) {
        entry = AddObject(AMetadataObject, AName);
        result = 1;
    }
    // This runs for found entries too, so a return of 0 can still mean a new alias. Orders with
    // alias a gives 1; the same object with alias b gives 0, and the entry then lists both.
    if (AAlias && !AAlias->IsEmpty() && entry->Aliases()->FindByIdToken(AAlias) < 0)
        entry->Aliases()->Add(vxCloneOrNull(AAlias, fSQLContext));
    return result;
}

int TvxStatsObjects::AddObjects(TvxStatsObjects *AStatsObjects)
{
    if (!AStatsObjects || AStatsObjects == this)
        return 0;
    int result = 0;
    for (const auto &source : AStatsObjects->fItems) {
        // The search also sees entries appended earlier in this loop, so duplicates inside the
        // source collapse into one. Merging B, C into A, B appends only C and returns 1.
        TvxStatsObject *entry = FindObject(source->MetadataObject(), source->Name());
        if (!entry) {
            entry = AddObject(source->MetadataObject(), source->Name());
            ++result;
        }
        TastIdentifiersList *aliases = source->Aliases();
        for (int i = 0; i < aliases->Count(); ++i) {
            TastTokenIdentifier *alias = aliases->Items(i);
            if (alias && entry->Aliases()->FindByIdToken(alias) < 0)
                entry->Aliases()->Add(vxCloneOrNull(alias, fSQLContext));
        }
    }
    return result;
}

void TvxStatsObjects::Assign(const TvxStatsObjects &ASource)
{
    // Without this test, Clear would empty the source before the loop reads it.
    if (&ASource == this)
        return;
    Clear();
    for (const auto &item : ASource.fItems)
        AddObject(item->MetadataObject(), item->Name());
}

void TvxStatsObjects::Clear()
{
    fItems.clear();
}

// ---------------------------------------------------------------------------
// TvxStatsColumns

TvxStatsColumns::TvxStatsColumns(TvxBaseSQLContext *ASQLContext) : fSQLContext(ASQLContext) {}

TvxStatsColumns::~TvxStatsColumns() = default;

TvxStatsColumn *TvxStatsColumns::GetItems(int AIndex) const
{
    VX_ASSERT(AIndex >= 0 && AIndex < Count());
    return fItems[static_cast<size_t>(AIndex)].get();
}

TvxStatsColumn *TvxStatsColumns::AddColumn(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AObjectName,
                                           TvxMetadataField *AMetadataField, TSQLQualifiedName *AName)
{
    fItems.push_back(std::make_unique<TvxStatsColumn>(fSQLContext, AMetadataObject, AObjectName, AMetadataField, AName));
    return fItems.back().get();
}

// The rule depends on the arguments, not on the entry, so the order of recording matters. With an
// entry for object T, field F and name Id, a search for T and Id without a field finds it. With an
// entry for T and Id without a field, a search for T and F misses it, and AddColumnIfNotExists
// appends a second entry.
TvxStatsColumn *TvxStatsColumns::FindColumn(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AObjectName,
                                            TvxMetadataField *AMetadataField, TSQLQualifiedName *AName) const
{
    for (const auto &item : fItems) {
        bool match;
        if (AMetadataObject && AMetadataField)
            match = item->MetadataObject() == AMetadataObject && item->MetadataField() == AMetadataField;
        else if (AMetadataObject)
            match = item->MetadataObject() == AMetadataObject &&
                    fSQLContext->IsQualifiedNamesEqual(item->Name(), AName);
        else if (AMetadataField)
            match = fSQLContext->IsQualifiedNamesEqual(item->ObjectName(), AObjectName) &&
                    item->MetadataField() == AMetadataField;
        else
            match = fSQLContext->IsQualifiedNamesEqual(item->ObjectName(), AObjectName) &&
                    fSQLContext->IsQualifiedNamesEqual(item->Name(), AName);
        if (match)
            return item.get();
    }
    return nullptr;
}

int TvxStatsColumns::AddColumnIfNotExists(TvxMetadataObject *AMetadataObject, TSQLQualifiedName *AObjectName,
                                          TvxMetadataField *AMetadataField, TSQLQualifiedName *AName)
{
    if (FindColumn(AMetadataObject, AObjectName, AMetadataField, AName))
        return 0;
    AddColumn(AMetadataObject, AObjectName, AMetadataField, AName);
    return 1;
}

int TvxStatsColumns::AddColumns(TvxStatsColumns *AStatsColumns)
{
    if (!AStatsColumns || AStatsColumns == this)
        return 0;
    int result = 0;
    // Each call yields 0 or 1, so the sum is the number of entries appended.
    for (const auto &item : AStatsColumns->fItems)
        result += AddColumnIfNotExists(item->MetadataObject(), item->ObjectName(), item->MetadataField(), item->Name());
    return result;
}

void TvxStatsColumns::Assign(const TvxStatsColumns &ASource)
{
    // Protects the source from the Clear below, as in TvxStatsObjects::Assign.
    if (&ASource == this)
        return;
    Clear();
    for (const auto &item : ASource.fItems)
        AddColumn(item->MetadataObject(), item->ObjectName(), item->MetadataField(), item->Name());
}

void TvxStatsColumns::Clear()
{
    fItems.clear();
}

// ---------------------------------------------------------------------------
// TvxMetadataQualifiedNamesList

TvxMetadataQualifiedNamesList::TvxMetadataQualifiedNamesList(TvxMetadataBase *AParent,
                                                             TvxBaseSQLContext *ASQLContext)
    : TvxMetadataBase(AParent, ASQLContext), fItems(std::make_unique<TSQLQualifiedNamesList>(ASQLContext, true))
{
}

TvxMetadataQualifiedNamesList::~TvxMetadataQualifiedNamesList()
{
    // Runs while fItems is still set, since Count and Items dereference it without a test.
    BeforeDestruction();
    fItems.reset();
}

int TvxMetadataQualifiedNamesList::Count() const
{
    return fItems->Count();
}

TSQLQualifiedName *TvxMetadataQualifiedNamesList::Items(int AIndex) const
{
    return fItems->Items(AIndex);
}

void TvxMetadataQualifiedNamesList::SetItems(int AIndex, TSQLQualifiedName *Value)
{
    fItems->SetItems(AIndex, Value);
}

int TvxMetadataQualifiedNamesList::Add(TSQLQualifiedName *AItem)
{
    VX_ASSERT(AItem != nullptr);
    const int result = fItems->Add(vxCloneOrNull(AItem, SQLContext()));
    NotifyUpdated();
    return result;
}

int TvxMetadataQualifiedNamesList::Add(const QString &AName)
{
    VX_ASSERT_MSG(!AName.isEmpty(), QStringLiteral("AName must be non-empty string"));
    // The parsed name is only temporary: the overload called below stores a clone and reports the
    // change, and this one is freed on return. A failed parse throws before the list is touched.
    std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(AName));
    if (!name)
        throw EvxMetadataError(vxQBMsg::BadObjectName());
    return Add(name.get());
}

int TvxMetadataQualifiedNamesList::Add(TastTokenIdentifier *AIdentifier)
{
    VX_ASSERT_MSG(AIdentifier != nullptr, QStringLiteral("AName parameter cannot be nil"));
    VX_ASSERT_MSG(!AIdentifier->IsEmpty(), QStringLiteral("AName.Token must be non-empty string"));
    TSQLQualifiedName *name = TSQLQualifiedName::Create(SQLContext());
    name->AddName(vxCloneOrNull(AIdentifier, SQLContext()));
    // The name was built here, so it goes to the list directly, without a second clone.
    const int result = fItems->Add(name);
    NotifyUpdated();
    return result;
}

void TvxMetadataQualifiedNamesList::Insert(int AIndex, TSQLQualifiedName *AItem)
{
    // Unlike Add, this stores the pointer itself, so AItem must not have another owner.
    fItems->Insert(AIndex, AItem);
    NotifyUpdated();
}

void TvxMetadataQualifiedNamesList::Delete(int AIndex)
{
    fItems->Delete(AIndex);
    NotifyUpdated();
}

int TvxMetadataQualifiedNamesList::Remove(TSQLQualifiedName *AItem)
{
    const int result = fItems->Remove(AItem);
    // Reported whatever Remove returned, even if nothing was taken out.
    NotifyUpdated();
    return result;
}

void TvxMetadataQualifiedNamesList::Move(int ACurIndex, int ANewIndex)
{
    VX_ASSERT(ACurIndex >= 0 && ACurIndex < Count() && ANewIndex >= 0 && ANewIndex < Count());
    if (ACurIndex == ANewIndex)
        return;
    // Extract detaches the name without freeing it. ANewIndex then applies to the shortened list
    // and is also the final position: moving 0 to 2 in A, B, C, D leaves B, C, D, and inserting at
    // 2 gives B, C, A, D. Working on fItems directly keeps it to one change report.
    TSQLQualifiedName *item = fItems->Extract(fItems->Items(ACurIndex));
    fItems->Insert(ANewIndex, item);
    NotifyUpdated();
}

void TvxMetadataQualifiedNamesList::Clear()
{
    fItems->Clear();
    NotifyUpdated();
}

int TvxMetadataQualifiedNamesList::IndexOf(TSQLQualifiedName *AItem) const
{
    return fItems->IndexOf(AItem);
}

int TvxMetadataQualifiedNamesList::FindByName(TSQLQualifiedName *AName) const
{
    return fItems->FindByName(AName);
}

int TvxMetadataQualifiedNamesList::FindByName(const QString &AName) const
{
    return fItems->FindByName(AName);
}

void TvxMetadataQualifiedNamesList::Assign(QObject *ASource)
{
    if (ASource == this)
        return;
    TvxMetadataBase::Assign(ASource);
    // A source of another class gets only the base copy; the names here stay as they were.
    if (auto *source = dynamic_cast<TvxMetadataQualifiedNamesList *>(ASource))
        fItems->Assign(*source->fItems);
}

IvxXMLDOMElement TvxMetadataQualifiedNamesList::SaveToXML(IvxXMLDOMDocument &ADocument, const QString &ATagName,
                                                          const QString &AItemTagName) const
{
    // The literal passed to each name's SaveToXML must match the one in LoadFromXML, or saved
    // names will not read back.
    IvxXMLDOMElement element = ADocument.createElement(ATagName);
    for (int i = 0; i < Count(); ++i)
        element.appendChild(Items(i)->SaveToXML(ADocument, AItemTagName, QStringLiteral("item")));
    return element;
}

void TvxMetadataQualifiedNamesList::LoadFromXML(const IvxXMLDOMElement &AElement, const QString &AItemTagName)
{
    // Replaces the current names, so an element without matching children leaves the list empty.
    // The change is reported once, after the whole load.
    fItems->Clear();
    for (const IvxXMLDOMElement &child : AElement.childElements()) {
        if (child.tagName() != AItemTagName)
            continue;
        TSQLQualifiedName *name = TSQLQualifiedName::Create(SQLContext());
        // Added before it is filled, so the list already owns the name if loading it throws.
        fItems->Add(name);
        name->LoadFromXML(child, QStringLiteral("item"));
    }
    NotifyUpdated();
}
