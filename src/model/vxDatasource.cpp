/*
 * Models one entry of a FROM clause in the visual query builder: its alias, field list, box
 * geometry, caption and the columns selected from it. LoadFromAST ties a data source to its syntax
 * node and subscribes to the node's field list; later changes of that list come back through
 * FieldsListUpdated, which refreshes the box, the check marks and the references held by the
 * select list and links. Two subclasses feed that list from elsewhere, one from a common table
 * expression and one from a derived table's sub-query, so each keeps further subscriptions that
 * must be dropped before reloading or dying. Removal goes through Delete or Discard, both of which
 * call Detach to take the source out of its query block before the object is freed.
 */
#include "model/vxDatasource.h"

#include "core/vxASTClauses.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "core/vxXMLHelpers.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

#include <QHash>
#include <QVarLengthArray>

// The kind must match the node, because the LoadFromAST of the object and query subclasses asserts
// on the node type it is given. Functions, node lists and a null node pass both casts and end up
// as Plain.
TvxDatasourceKind DatasourceKindFor(TSQLFromSource *ANode)
{
    if (dynamic_cast<TSQLFromObject *>(ANode))
        return TvxDatasourceKind::Object;
    if (dynamic_cast<TSQLFromQuery *>(ANode))
        return TvxDatasourceKind::Query;
    return TvxDatasourceKind::Plain;
}

// Plain leaves the switch and shares the final return, so a value outside the enumeration also
// yields a basic data source, not an undefined result.
TvxDatasource *CreateDatasourceFor(TvxDatasourceKind AKind, TvxDatasourceGroup *AOwner,
                                   TvxQueryBuilderCore *AQueryBuilder, TvxDatasourceGroup *AUpdateParent)
{
    switch (AKind) {
    case TvxDatasourceKind::Object:
        return new TvxDataSourceObject(AOwner, AQueryBuilder, AUpdateParent);
    case TvxDatasourceKind::Query:
        return new TvxDatasourceQuery(AOwner, AQueryBuilder, AUpdateParent);
    case TvxDatasourceKind::Plain:
        break;
    }
    return new TvxDatasource(AOwner, AQueryBuilder, AUpdateParent);
}

// ---------------------------------------------------------------------------
// TvxDatasource

TvxDatasource::TvxDatasource(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                             TvxDatasourceGroup *AUpdateParent)
    : TvxDatasourceBase(AOwner, AQueryBuilder, AUpdateParent)
{
}

// The destructor also serves sources that are deleted without Delete or Discard; after either of
// those, Detach has already run and returns at once. An exception must not leave a destructor,
// since that would end the program, hence the catch-all.
TvxDatasource::~TvxDatasource()
{
    BeginDestruction();
    try {
        Detach();
    } catch (...) {
        // The data source goes in any case; what could not be tidied stays.
    }
    // The list may outlive this object, and a handler left on it would call into freed memory.
    if (fSubscribedFields)
        fSubscribedFields->OnUpdated()->RemoveHandler(vxMethod<&TvxDatasource::FieldsListUpdated>(this));
    fSubscribedFields = nullptr;
}

// Asks the application whether the source may go. A yes is remembered, so the question is not put
// twice for one removal; a no is not, so a later attempt asks again. The handler is skipped while
// the owner is being destroyed, as a refusal could not be honoured then.
bool TvxDatasource::DoBeforeDelete()
{
    if (fOnBeforeDeleteCalled)
        return true;
    bool allow = true;
    TvxQueryBuilderControlOwner *owner = Owner();
    if (owner && !owner->IsDestroying() && QueryBuilder() && QueryBuilder()->OnBeforeDeleteDatasource)
        QueryBuilder()->OnBeforeDeleteDatasource(QueryBuilder(), ParentUnionSubQuery(), this, allow);
    fOnBeforeDeleteCalled = allow;
    return allow;
}

// False means the handler refused and the source is unchanged. After true the object is freed, so
// the caller must drop its pointer.
bool TvxDatasource::Delete()
{
    if (!DoBeforeDelete())
        return false;
    Detach();
    delete this;
    return true;
}

// Removal without a veto: setting the flag first makes DoBeforeDelete answer yes without calling
// the handler. The object is gone when this returns.
void TvxDatasource::Discard()
{
    fOnBeforeDeleteCalled = true;
    Detach();
    delete this;
}

// Takes the source out of its query block once. The flag is set before any work, so a nested call
// or the later one from the destructor does nothing.
void TvxDatasource::Detach()
{
    if (fDetached)
        return;
    fDetached = true;
    TvxQueryBuilderCore *builder = QueryBuilder();
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    // When the builder, the query block or its FROM clause is missing or being torn down, there is
    // nothing left worth tidying: the source only leaves its group and touches no select list or
    // link.
    const bool quiet = !builder || builder->IsDestroying() || !member || member->IsDestroying() ||
                       !member->FromClause() || member->FromClause()->IsDestroying();
    if (quiet) {
        SetGroup(nullptr);
        return;
    }
    builder->BeginUpdate();
    // Ends the builder's update on every way out, also when a step below throws. Destructors are
    // noexcept by default, so noexcept(false) is needed to let an exception from EndUpdate reach
    // the caller instead of ending the program. Being declared before the member's scope, it is
    // destroyed after it, and the builder's update closes last.
    struct TEnd
    {
        TvxQueryBuilderCore *Builder;
        ~TEnd() noexcept(false) { Builder->EndUpdate(); }
    } end{builder};
    TvxModelUpdateScope update(member);
    // Selection, the start of a field link and the references are cleared while the source still
    // has its group; leaving the group comes last, because fGroup is needed for the reorder
    // request and the query block is reached through the owners.
    member->SelectDataSource(this, false);
    if (member->StartFieldLinkDataSource() == this)
        member->SetStartFieldLink(nullptr, nullptr);
    if (fGroup)
        fGroup->RequestReorder();
    member->RemoveDatasourceReferences(this);
    SetGroup(nullptr);
}

QString TvxDatasource::Alias() const
{
    TSQLAliasObjectAlias *alias = AliasAST();
    return alias && alias->Alias.get() ? alias->Alias.get()->Token() : QString();
}

TSQLAliasObjectAlias *TvxDatasource::AliasAST() const
{
    return astFromSource ? astFromSource->Alias.get() : nullptr;
}

// Sets, changes or, with an empty value, removes the alias. The uniqueness check runs before the
// node is touched, so a duplicate raises EvxQueryBuilderError and leaves the old alias in place.
// The node must already be loaded unless the value equals the current alias.
void TvxDatasource::SetAlias(const QString &AValue)
{
    if (AValue == Alias())
        return;
    VX_ASSERT(astFromSource != nullptr);
    // Two data sources of one SELECT under one name make every column
    // reference to either ambiguous.
    if (!AValue.isEmpty())
        if (TvxUnionSubQuery *member = ParentUnionSubQuery(); member && !member->IsUniqueAliasFor(AValue, this))
            throw EvxQueryBuilderError(
                VXQB_MSG("vxQBDuplicatedAlias", "Alias \"%s\" already exists").replace(QStringLiteral("%s"), AValue));
    if (TSQLAliasObjectAlias *alias = AliasAST()) {
        if (AValue.isEmpty()) {
            astFromSource->Alias.Set(nullptr);
        } else {
            // An alias node can exist without its name token, in which case Alias() reads as
            // empty; the token is created here before it is written to.
            if (!alias->Alias.get())
                alias->Alias.Set(TastTokenIdentifier::Create(SQLContext(), AValue));
            alias->Alias.get()->SetToken(AValue);
            alias->Alias.get()->SetCaseSensitive(false);
        }
    } else if (!AValue.isEmpty()) {
        auto *alias = TSQLAliasObjectAlias::Create(SQLContext());
        alias->Alias.Set(TastTokenIdentifier::Create(SQLContext(), AValue));
        astFromSource->Alias.Set(alias);
    }
    // The FROM clause is told before the update notices go out, so listeners that ask for the
    // source by name do not meet the old one.
    if (fGroup && fGroup->FromClause())
        fGroup->FromClause()->DatasourceAliasChanged(this);
    if (TvxUnionSubQuery *member = ParentUnionSubQuery())
        member->NotifySQLUpdatedRecursive();
    else
        NotifySQLUpdated();
}

// The name other parts of the query use for this source: the alias if there is one, else the
// catalog or CTE name from GetObjectNameText, else, for an object source, the name as written. For
// Orders aliased as o the answer is o, since SQL hides the table name behind the alias.
QString TvxDatasource::NameInQuery()
{
    if (TSQLAliasObjectAlias *alias = AliasAST())
        return alias->SimpleSQL(SQLContext()->SQLBuilderExpression()).trimmed();
    const QString text = GetObjectNameText();
    // An object the catalog does not know goes by the name written.
    if (text.isEmpty())
        if (auto *object = qobject_cast<TvxDataSourceObject *>(this))
            return object->ObjectName();
    return text;
}

TvxMetadataFieldsList *TvxDatasource::Fields() const
{
    return astFromSource ? astFromSource->FieldsList() : nullptr;
}

TvxMetadataObject *TvxDatasource::MetadataObject() const
{
    return astFromSource ? astFromSource->MetadataObject() : nullptr;
}

IvxDatasourceControl *TvxDatasource::IDSControl() const
{
    return dynamic_cast<IvxDatasourceControl *>(DSControl());
}

QObject *TvxDatasource::CreateControlInstance(int AIndex)
{
    return AIndex == 0 ? TvxDatasourceBase::CreateControlInstance(AIndex) : nullptr;
}

// While a box exists its geometry is the truth, because the user can move it. Each read also
// copies the value to the field, which then answers once the box is gone. Top, Width and Height
// work the same way.
int TvxDatasource::Left()
{
    if (IvxDatasourceControl *box = IDSControl())
        fLeft = box->Geometry().left();
    return fLeft;
}

int TvxDatasource::Top()
{
    if (IvxDatasourceControl *box = IDSControl())
        fTop = box->Geometry().top();
    return fTop;
}

int TvxDatasource::Width()
{
    if (IvxDatasourceControl *box = IDSControl())
        fWidth = box->Geometry().width();
    return fWidth;
}

int TvxDatasource::Height()
{
    if (IvxDatasourceControl *box = IDSControl())
        fHeight = box->Geometry().height();
    return fHeight;
}

namespace {
// Moves or sizes the box through AChange and stores what it then reports.
void ChangeGeometry(IvxDatasourceControl *ABox, const std::function<void(QRect &)> &AChange)
{
    QRect rect = ABox->Geometry();
    AChange(rect);
    ABox->SetGeometry(rect);
}
} // namespace

void TvxDatasource::SetLeft(int AValue)
{
    if (IvxDatasourceControl *box = IDSControl()) {
        // QRect::moveLeft shifts the whole rectangle and keeps its width, whereas setLeft would
        // move one edge and resize the box. SetTop relies on moveTop for the same reason.
        ChangeGeometry(box, [AValue](QRect &R) { R.moveLeft(AValue); });
        fLeft = box->Geometry().left();
    } else {
        fLeft = AValue;
    }
}

void TvxDatasource::SetTop(int AValue)
{
    if (IvxDatasourceControl *box = IDSControl()) {
        ChangeGeometry(box, [AValue](QRect &R) { R.moveTop(AValue); });
        fTop = box->Geometry().top();
    } else {
        fTop = AValue;
    }
}

void TvxDatasource::SetWidth(int AValue)
{
    if (IvxDatasourceControl *box = IDSControl()) {
        ChangeGeometry(box, [AValue](QRect &R) { R.setWidth(AValue); });
        fWidth = box->Geometry().width();
    } else {
        fWidth = AValue;
    }
}

void TvxDatasource::SetHeight(int AValue)
{
    if (IvxDatasourceControl *box = IDSControl()) {
        ChangeGeometry(box, [AValue](QRect &R) { R.setHeight(AValue); });
        fHeight = box->Geometry().height();
    } else {
        fHeight = AValue;
    }
}

// Without a builder the answer is -1, which UpdateIcon takes as leave the icon alone. Functions
// and sources of unknown type share the table image.
int TvxDatasource::IconIndex() const
{
    TvxQueryBuilderCore *builder = QueryBuilder();
    if (!builder)
        return -1;
    switch (fDatasourceType) {
    case dtView:
        return builder->ImageIndexViews;
    case dtStoredProc:
        return builder->ImageIndexProcs;
    case dtSubQuery:
        return builder->ImageIndexQueries;
    default:
        return builder->ImageIndexTables;
    }
}

// A box is required here, so callers check IDSControl first, as UpdateDatasourceType does.
void TvxDatasource::UpdateIcon()
{
    IvxDatasourceControl *box = IDSControl();
    VX_ASSERT(box != nullptr);
    if (IconIndex() != -1)
        box->SetIconIndex(IconIndex());
}

// Binds the source to a syntax node and may be called again with another one. The old subscription
// goes first, through the remembered pointer, because after the base call Fields() may return the
// new node's list.
bool TvxDatasource::LoadFromAST(TSQLFromSource *fs)
{
    TvxModelUpdateScope update(this);
    if (fSubscribedFields)
        fSubscribedFields->OnUpdated()->RemoveHandler(vxMethod<&TvxDatasource::FieldsListUpdated>(this));
    fSubscribedFields = nullptr;
    const bool result = TvxDatasourceBase::LoadFromAST(fs);
    // Sorting before subscribing keeps this first reordering from being handled as a field change
    // by FieldsListUpdated.
    SortFieldsList();
    if (TvxMetadataFieldsList *fields = Fields()) {
        fSubscribedFields = fields;
        fields->OnUpdated()->AddHandler(vxMethod<&TvxDatasource::FieldsListUpdated>(this));
    }
    MoveSubQueriesInProxies(astFromSource);
    // Runs before the alias is made up, and needs astFromSource as the base load has left it.
    UpdateDatasourceType();
    EnsureValuesAlias();
    return result;
}

// Finds out what the source is by asking the builder about its name. Table, view and procedure are
// tried in that order and the first match wins; a name that matches none stays dtOther. A function
// is dtFunction only when its name is known as a procedure.
void TvxDatasource::UpdateDatasourceType()
{
    TvxQueryBuilderCore *builder = QueryBuilder();
    fDatasourceType = dtOther;
    if (auto *object = dynamic_cast<TSQLFromObject *>(astFromSource)) {
        try {
            TSQLQualifiedName *name = object->FromObj.get();
            if (!builder || !name)
                fDatasourceType = dtOther;
            else if (builder->IsNameOfTable(name))
                fDatasourceType = dtTable;
            else if (builder->IsNameOfView(name))
                fDatasourceType = dtView;
            else if (builder->IsNameOfProcedure(name))
                fDatasourceType = dtStoredProc;
        } catch (...) {
            // The catalog lookup can fail, for instance on a lost connection; the source is then
            // shown as a table, so that loading the query goes on.
            fDatasourceType = dtTable;
        }
    } else if (dynamic_cast<TSQLFromQuery *>(astFromSource)) {
        fDatasourceType = dtSubQuery;
    } else if (auto *function = dynamic_cast<TSQLFromFunction *>(astFromSource)) {
        if (builder && function->Name.get() && builder->IsNameOfProcedure(function->Name.get()))
            fDatasourceType = dtFunction;
    }
    if (IDSControl())
        UpdateIcon();
}

// Gives an alias to a VALUES row set that has none, so that its columns can be referred to. The
// word is looked for as the first node, or as the second behind one leading node, and at least one
// more node must follow it. Other node lists are left as written.
void TvxDatasource::EnsureValuesAlias()
{
    auto *list = dynamic_cast<TSQLFromNodesList *>(astFromSource);
    if (!list || !Alias().isEmpty() || !list->Items.get())
        return;
    TastNodeWithList *items = list->Items.get();
    auto isValues = [items](int AIndex) {
        auto *token = AIndex < items->Count() ? dynamic_cast<TastToken *>(items->Items(AIndex)) : nullptr;
        return token && token->Token().compare(QStringLiteral("VALUES"), Qt::CaseInsensitive) == 0;
    };
    if ((items->Count() > 1 && isValues(0)) || (items->Count() > 2 && isValues(1)))
        if (TvxUnionSubQuery *member = ParentUnionSubQuery()) {
            // The query block hands over a newly made identifier, which this pointer frees.
            // SetAlias builds its own token from the text.
            std::unique_ptr<TastTokenIdentifier> alias(
                member->CreateUniqueAliasFor(TvxUnionSubQuery::GenerateShortAlias4Chars(QStringLiteral("Object")), this));
            SetAlias(alias->Token());
        }
}

// Orders the fields as the builder's options ask, then lets the application change the result.
// Nothing happens without a field list or builder. The order matters only for display; field
// lookups elsewhere in this code go by name.
void TvxDatasource::SortFieldsList()
{
    TvxMetadataFieldsList *fields = Fields();
    TvxQueryBuilderCore *builder = QueryBuilder();
    if (!fields || !builder)
        return;
    {
        TvxUpdateScope update(fields);
        const TvxFieldsListOptions &options = *builder->FieldsListOptions();
        switch (options.SortType()) {
        case flsNone:
            // No sorting means the catalog's own order: the list is arranged after the object's
            // fields, which also undoes an earlier sort by name. Without a catalog object the list
            // keeps its present order.
            if (TvxMetadataObject *object = MetadataObject())
                if (object->OwnFields())
                    fields->SortBySample(object->OwnFields());
            break;
        case flsName:
            // The alternative name, where there is one, is what gets compared, and the comparison
            // ignores case, so "amount" comes before "Date".
            fields->Sort([](TvxMetadataCollectionItemBase *A, TvxMetadataCollectionItemBase *B) {
                auto text = [](TvxMetadataCollectionItemBase *I) {
                    auto *field = static_cast<TvxMetadataField *>(I);
                    return field->AltName().isEmpty() ? field->NameStrNotQuoted() : field->AltName();
                };
                return text(A).compare(text(B), Qt::CaseInsensitive);
            });
            break;
        case flsDescription: {
            const bool longDescription = options.DescriptionColumnOptions()->ShowLongDescription();
            fields->Sort([longDescription](TvxMetadataCollectionItemBase *A, TvxMetadataCollectionItemBase *B) {
                const int byDescription = longDescription ? CompareMetadataFieldsByLongDescription(A, B)
                                                          : CompareMetadataFieldsByShortDescription(A, B);
                // Fields with equal descriptions, such as several without one, fall back to their
                // names, which keeps the order predictable.
                return byDescription != 0 ? byDescription : CompareMetadataFieldsByName(A, B);
            });
            break;
        }
        }
        // Done after the sort, since sorting later would scatter the keys again: with key Id, the
        // sorted list City, Id, Name becomes Id, City, Name.
        if (options.KeyFieldsFirst())
            fields->MovePrimaryKeysToBegin();
    }
    // The handler runs after the update scope has closed and after the sort, so whatever order it
    // sets is kept until the next sort.
    if (builder->OnCustomizeDatasourceFieldsList)
        builder->OnCustomizeDatasourceFieldsList(builder, this, fields);
}

// Resolves the node against the catalog again. Column prefixes are restored first, then the
// visible CTEs and sources are gathered, and only then is the node fixed up with them; sorting has
// to follow because the fixup may refill the fields. The update scope on the list joins these
// changes into one.
void TvxDatasource::RefreshMetadata()
{
    if (!astFromSource || !QueryBuilder() || IsDestroying() || !SQLContext()->SyntaxProvider())
        return;
    TvxMetadataFieldsList *fields = Fields();
    TvxUpdateScope update(fields);
    astFromSource->RestoreColumnPrefixRecursive(true);
    TastNodesList cte, sources;
    GatherPrepareAndFixupContext(cte, sources, true);
    astFromSource->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    SortFieldsList();
    NotifySQLUpdated();
}

// Answers each change of the field list. The check marks must be rebuilt because fCheckedFields
// holds pointers to field objects of the list. Only query-based sources then drop references to
// lost columns; for other sources the references stay as written.
void TvxDatasource::FieldsListUpdated(QObject *)
{
    if (IsDestroying())
        return;
    if (IvxDatasourceControl *box = IDSControl()) {
        box->LoadFields(SQLContext(), Fields());
        box->TuneSize();
        box->PostUpdateNaturalLinks();
    } else {
        // Without a box the stored height is reset to 0, the same value a layout uses for a
        // collapsed box.
        fHeight = 0;
    }
    UpdateChecks();
    TvxModelUpdateScope update(this);
    if (IsQueryBased())
        RemoveVanishedFieldReferences();
    NotifySQLUpdated();
}

namespace {
// The columns of a query-based source that only changed their name: the same
// number of columns, and at a position a name that is gone replaced by one
// that is new (the sub-query's column alias was renamed). Maps the old name
// to the new one.
QList<QPair<TSQLQualifiedName *, TSQLQualifiedName *>> RenamedFields(TvxBaseSQLContext *AContext,
                                                                   TvxMetadataFieldsList *AOld,
                                                                   TvxMetadataFieldsList *ANew)
{
    QList<QPair<TSQLQualifiedName *, TSQLQualifiedName *>> result;
    // Renames are recognised by position, so a column added or removed makes the pairing
    // unreliable and no rename is reported.
    if (AOld->Count() != ANew->Count())
        return result;
    for (int i = 0; i < AOld->Count(); ++i) {
        TSQLQualifiedName *before = AOld->Items(i)->Name();
        TSQLQualifiedName *after = ANew->Items(i)->Name();
        if (!before || !after || before->Count() != 1 || after->Count() != 1 ||
            AContext->CompareQualifiedNames(before, after) == 0)
            continue;
        // Both names must be exclusive to their list. From a, b to a, c the pair b and c is a
        // rename; from a, b to b, a nothing is, since both names still exist and only changed
        // places.
        if (ANew->FindFieldByName(before) >= 0 || AOld->FindFieldByName(after) >= 0)
            continue;
        result << qMakePair(before, after);
    }
    return result;
}
} // namespace

// Rewrites references in the whole query block after the sub-query's columns were renamed. The
// pairs point into the two lists, so neither list may change while this runs. Columns bound to
// another source are skipped even if they have the same name.
void TvxDatasource::RenameFieldReferences(TvxMetadataFieldsList *AOld, TvxMetadataFieldsList *ANew)
{
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    if (!member)
        return;
    const auto renames = RenamedFields(SQLContext(), AOld, ANew);
    if (renames.isEmpty())
        return;
    TvxBaseSQLContext *context = SQLContext();
    auto renamed = [&](TastToken *AName) -> TSQLQualifiedName * {
        for (const auto &rename : renames)
            if (AName && context->CompareTokens(AName, rename.first->Items(0)) == 0)
                return rename.second;
        return nullptr;
    };
    TvxModelUpdateScope update(member);
    QList<TvxQueryBuilderControlOwner *> objects =
        member->GetChildrenRecursive(&TvxQueryBuilderControlOwner::staticMetaObject, true);
    // The query block itself may hold columns too, and it is put in front of its children so that
    // it is visited as well.
    objects.prepend(member);
    for (TvxQueryBuilderControlOwner *object : std::as_const(objects)) {
        bool changed = false;
        const TastNodesList columns = object->GetReferencedColumns();
        for (TastNodeBase *node : columns) {
            auto *column = dynamic_cast<TSQLObjectColumn *>(node);
            if (!column || column->Datasource != astFromSource || column->Count() == 0)
                continue;
            if (TSQLQualifiedName *name = renamed(column->Items(column->Count() - 1))) {
                column->RemoveLastName();
                // The new name belongs to the field list, so every reference gets a clone of its
                // own.
                column->AddName(static_cast<TastToken *>(name->Items(0)->Clone(context)));
                changed = true;
            }
        }
        // The ends of a simple link name their fields.
        if (auto *link = qobject_cast<TvxLink *>(object); link && link->Simple()) {
            // Each end is tested separately, because one link can have this source on both sides.
            // Only one-part field names are handled, as RenamedFields reports no others.
            if (link->LeftDatasource() == this && link->LeftField() && link->LeftField()->Count() == 1)
                if (TSQLQualifiedName *name = renamed(link->LeftField()->Items(0))) {
                    link->SetLeftField(static_cast<TSQLQualifiedName *>(name->Clone(context)));
                    changed = true;
                }
            if (link->RightDatasource() == this && link->RightField() && link->RightField()->Count() == 1)
                if (TSQLQualifiedName *name = renamed(link->RightField()->Items(0))) {
                    link->SetRightField(static_cast<TSQLQualifiedName *>(name->Clone(context)));
                    changed = true;
                }
        }
        if (changed)
            object->NotifySQLUpdated();
    }
}

// Compares the fields with the copy kept from the last call. The first call has no copy and only
// makes one, so nothing is removed then. The closing Assign prepares the comparison for next time.
void TvxDatasource::RemoveVanishedFieldReferences()
{
    TvxMetadataFieldsList *fields = Fields();
    if (!fields)
        return;
    if (fOldFieldsList) {
        // A renamed column takes its references along; only columns that
        // really went take the rows that show them.
        RenameFieldReferences(fOldFieldsList.get(), fields);
        // After this loop the old list holds only names missing from the new one. It runs
        // backwards because Delete moves later items down. A renamed column is still among them,
        // but its references already carry the new name and so no longer match; that is why
        // renaming has to come first.
        for (int i = fOldFieldsList->Count() - 1; i >= 0; --i)
            if (fields->FindFieldByName(fOldFieldsList->Items(i)->Name()) >= 0)
                fOldFieldsList->Delete(i);
        TvxUnionSubQuery *member = ParentUnionSubQuery();
        if (fOldFieldsList->Count() > 0 && member && member->SelectList())
            RemoveReferencesToFields(member->SelectList(), fOldFieldsList.get());
    } else {
        fOldFieldsList = std::make_unique<TvxMetadataFieldsList>(nullptr, SQLContext());
    }
    fOldFieldsList->Assign(fields);
}

// True if the expression uses at least one of the given fields of this very source. The bound
// source is compared before the name, so a column called id from another table does not count. A
// null node refers to nothing.
bool TvxDatasource::RefersToFields(TastNodeBase *ANode, TvxMetadataFieldsList *AFields) const
{
    if (!ANode)
        return false;
    TastNodesList columns;
    ANode->GetReferencedColumnsRecursive(columns);
    for (TastNodeBase *node : std::as_const(columns)) {
        auto *column = dynamic_cast<TSQLObjectColumn *>(node);
        if (!column || column->Datasource != astFromSource)
            continue;
        for (int i = 0; i < AFields->Count(); ++i)
            if (SQLContext()->CompareQualifiedNames(column, AFields->Items(i)->Name()) == 0)
                return true;
    }
    return false;
}

void TvxDatasource::RemoveReferencesToFields(TvxSelectList *AList, TvxMetadataFieldsList *AFields)
{
    // A row that shows a vanished column goes; a row that only compares
    // with one keeps its expression and loses that condition.
    TvxModelUpdateScope update(AList);
    // Rows are visited from the end because rows disappear on the way. The extra range check
    // covers the case where destroying one row takes others with it.
    for (int i = AList->Count() - 1; i >= 0; --i) {
        if (i >= AList->Count())
            continue;
        TvxSelectItem *item = AList->Items(i);
        if (RefersToFields(item->Expression(), AFields)) {
            item->DestroyObject();
            AList->NotifySQLUpdated();
            // The row has been destroyed, so its conditions must not be looked at any more.
            continue;
        }
        for (int c = 0; c < item->ConditionsCount(); ++c)
            if (RefersToFields(item->ConditionAST(c), AFields))
                item->SetConditionString(c, QString());
    }
}

// Makes a visible row for each field. A row that already shows the field is reused and only made
// visible, for example one kept hidden for a condition, so checking everything twice adds no
// duplicates.
void TvxDatasource::CheckAllFields()
{
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    TvxMetadataFieldsList *fields = Fields();
    if (!member || !member->SelectList() || !fields)
        return;
    TvxSelectList *list = member->SelectList();
    TvxModelUpdateScope update(list);
    for (int i = 0; i < fields->Count(); ++i) {
        TSQLQualifiedName *name = fields->Items(i)->Name();
        TvxSelectItem *item = list->FindField(this, name);
        if (!item)
            item = list->AddField(this, name);
        item->SetSelectUI(true);
    }
}

// Removes the rows field by field by name, including fields that were never selected.
void TvxDatasource::UncheckAllFields()
{
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    TvxMetadataFieldsList *fields = Fields();
    if (!member || !member->SelectList() || !fields)
        return;
    TvxSelectList *list = member->SelectList();
    TvxModelUpdateScope update(list);
    for (int i = 0; i < fields->Count(); ++i)
        list->RemoveFields(this, fields->Items(i)->Name());
}

namespace {

// The id string of a name's innermost part when it is an identifier, else a
// null string.
QString InnermostIdString(TSQLQualifiedName *AName)
{
    if (!AName || AName->Count() == 0)
        return QString();
    auto *id = dynamic_cast<TastTokenIdentifier *>(AName->Items(0));
    return id ? id->GetIdString() : QString();
}

} // namespace

// Works out anew which fields the select list shows and passes them to the box. The result is
// cleared first, so a source without a query block or select list ends up with nothing checked.
void TvxDatasource::UpdateChecks()
{
    if (!astFromSource)
        return;
    fCheckedFields.clear();
    TvxUnionSubQuery *member = ParentUnionSubQuery();
    if (member && member->SelectList()) {
        bool asterisk = false;
        const QHash<TSQLQualifiedName *, int> *columns = member->SelectList()->SelectedColumnsOf(astFromSource, asterisk);
        // A null entry stands for the asterisk row; UpdateCaption relies on this and leaves it out
        // of the count.
        if (asterisk && QueryBuilder() && QueryBuilder()->IsAsteriskItemVisible())
            fCheckedFields << nullptr;
        if (TvxMetadataFieldsList *fields = Fields(); fields && columns) {
            // Two names are equal only if their innermost identifiers have
            // the same id string: each field is compared only with the
            // columns of its id string and those without one.
            QHash<QString, QVarLengthArray<TSQLQualifiedName *, 1>> byId;
            QVarLengthArray<TSQLQualifiedName *, 4> others;
            for (auto column = columns->keyBegin(); column != columns->keyEnd(); ++column) {
                const QString id = InnermostIdString(*column);
                if (id.isNull())
                    others.append(*column);
                else
                    byId[id].append(*column);
            }
            auto matches = [this](TSQLQualifiedName *AColumn, TvxMetadataField *AField) {
                return SQLContext()->CompareQualifiedNames(AColumn, AField->Name()) == 0;
            };
            for (int i = 0; i < fields->Count(); ++i) {
                TvxMetadataField *field = fields->Items(i);
                const QString id = InnermostIdString(field->Name());
                bool checked = false;
                if (id.isNull()) {
                    // A field without an id string cannot be looked up in the map, so it is
                    // compared with all selected columns until one matches.
                    for (auto column = columns->keyBegin(); !checked && column != columns->keyEnd(); ++column)
                        checked = matches(*column, field);
                } else {
                    if (const auto found = byId.constFind(id); found != byId.constEnd())
                        for (TSQLQualifiedName *column : *found)
                            if ((checked = matches(column, field)))
                                break;
                    for (qsizetype c = 0; !checked && c < others.size(); ++c)
                        checked = matches(others[c], field);
                }
                if (checked)
                    fCheckedFields << field;
            }
        }
    }
    // The box gets the marks before the caption is rebuilt, since the caption may show how many
    // there are.
    if (IvxDatasourceControl *box = IDSControl()) {
        box->SetCheckedFields(fCheckedFields);
        UpdateCaption();
    }
}

// Fields are found by pointer, so AField must come from the current field list; an equal field of
// another list is reported as not selected.
bool TvxDatasource::IsFieldSelected(TvxMetadataField *AField) const
{
    return fCheckedFields.contains(AField);
}

// The box finds the field by its printed name. An empty rectangle means there is no box or no
// field.
QRect TvxDatasource::CalcFieldRect(TSQLQualifiedName *Field)
{
    IvxDatasourceControl *box = IDSControl();
    if (!box || !Field)
        return QRect(0, 0, 0, 0);
    return box->GetFieldRect(Field->SimpleSQL(SQLContext()->SQLBuilderExpression()));
}

void TvxDatasource::UpdateCaption()
{
    QString text = DataSourceName();
    TvxQueryBuilderCore *builder = QueryBuilder();
    if (builder && builder->TableChecksCountInCaption && !fCheckedFields.isEmpty()) {
        // Examples for a source called Orders: three checked fields give "(3)Orders", the asterisk
        // alone gives "(*)Orders", and the asterisk with two fields has size 3 and gives
        // "(*2)Orders".
        const int n = fCheckedFields.size();
        QString prefix;
        if (!fCheckedFields.contains(nullptr))
            prefix = QStringLiteral("(%1)").arg(n);
        else if (n == 1)
            prefix = QStringLiteral("(*)");
        else
            prefix = QStringLiteral("(*%1)").arg(n - 1);
        text = prefix + text;
    }
    // The handler sees the text with the count already in front and may replace it as a whole.
    if (builder && builder->OnCustomizeDatasourceCaption)
        builder->OnCustomizeDatasourceCaption(builder, ParentUnionSubQuery(), this, text);
    SetCaption(text + QChar(0x200E));
}

void TvxDatasource::SetCaption(const QString &AValue)
{
    fCaption = AValue;
    if (IvxDatasourceControl *box = IDSControl())
        box->SetCaption(AValue);
}

// A natural join pairs columns by equal names, so its links depend on the field lists and are
// rebuilt from nothing. Both steps share one update of the group, which keeps the moment without
// links from being announced.
void TvxDatasource::UpdateNaturalLinks()
{
    if (!ControlsCreated() || !JoinKind() || !JoinKind()->Natural || !fGroup)
        return;
    TvxModelUpdateScope update(fGroup);
    RemoveNaturalLinks();
    AddNaturalLinks();
}

void TvxDatasource::DoAfterUpdated()
{
    // Whatever changed, the name the source goes by is read again when next
    // asked for.
    if (fGroup && fGroup->FromClause())
        fGroup->FromClause()->DatasourceAliasChanged(this);
    TvxDatasourceBase::DoAfterUpdated();
    UpdateCaption();
    // A derived table's page is captioned by this source's alias.
    for (TvxSubSelectStatementProxy *proxy : SubQueryProxies())
        if (proxy->SubQuery())
            proxy->SubQuery()->UpdateCaption();
}

QString TvxDatasource::GetDataSourceName()
{
    const QString alias = Alias();
    return alias.isEmpty() ? TvxDatasourceBase::GetDataSourceName() : alias;
}

// Prefers the alternative name if the builder uses those, then the full name, then the plain one.
// An empty result means the catalog does not know the object, which NameInQuery takes as the sign
// to use the name as written.
QString TvxDatasource::GetObjectNameText()
{
    TvxMetadataObject *object = MetadataObject();
    if (!object)
        return QString();
    TSQLBuilder *builder = SQLContext()->SQLBuilderExpression();
    if (builder->UseAltNames() && object->AltNameId() && !object->AltName().isEmpty())
        return object->AltNameId()->SimpleSQL(builder);
    // The full name is the object's own cache.
    TSQLQualifiedName *name = object->FullName();
    return name ? name->SimpleSQL(builder) : object->NameStr();
}

void TvxDatasource::DoSyntaxProviderChanged()
{
    RefreshMetadata();
    if (IvxDatasourceControl *box = IDSControl())
        box->TuneSize();
}

// The end of the recursion over groups: a single source contributes just itself.
void TvxDatasource::GetDatasources(QList<TvxDatasource *> &AList)
{
    AList << this;
}

// Lists the sources a name can refer to from here, nearest first. In FROM a, (b JOIN c), d the
// walk from d gives d, c, b, a: the source itself, then each earlier neighbour with its own
// sources reversed. It then climbs to the enclosing group and repeats, so sources written later
// are left out.
void TvxDatasource::CollectVisibleDatasources(QList<TvxQueryBuilderControlOwner *> &ADatasourcesList)
{
    ADatasourcesList << this;
    TvxDatasourceBase *member = this;
    for (TvxDatasourceGroup *group = fGroup; group; member = group, group = group->Group()) {
        const int index = group->IndexOf(member);
        for (int i = index - 1; i >= 0; --i) {
            QList<TvxDatasource *> before;
            group->Items(i)->GetDatasources(before);
            for (int j = before.size() - 1; j >= 0; --j)
                ADatasourcesList << before.at(j);
        }
    }
    // Goes on outside the enclosing sub-query, whose owner is the place where it is used. At the
    // outermost query there is no such owner and the search ends.
    TvxQueryBuilderControlOwner *walk = Owner();
    while (walk && !qobject_cast<TvxSubQuery *>(walk))
        walk = walk->Owner();
    if (!walk || !walk->Owner())
        return;
    TvxQueryBuilderControlOwner *outer = walk->Owner();
    if (auto *derived = qobject_cast<TvxDatasource *>(outer)) {
        derived->CollectVisibleDatasources(ADatasourcesList);
        // A derived table sees what its data source sees, but not that source itself, which its
        // own call has put in the list.
        ADatasourcesList.removeAll(derived);
    } else {
        outer->CollectVisibleDatasources(ADatasourcesList);
    }
}

// Stores the geometry under the source's SQL text, which is the key LoadLayout searches by. A
// collapsed box is written with height 0, because its real height would be restored as a fixed
// size.
void TvxDatasource::SaveLayout(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMElement &AElement,
                               TSQLBuilder *ASQLBuilder)
{
    vxplatform::IvxXMLDOMElement element = AppendChildElement(ADocument, AElement, QStringLiteral("DataSource"));
    element.setAttribute(QStringLiteral("SQL"), GetResultSQL(ASQLBuilder));
    element.setAttribute(QStringLiteral("X"), QString::number(Left()));
    element.setAttribute(QStringLiteral("Y"), QString::number(Top()));
    element.setAttribute(QStringLiteral("Width"), QString::number(Width()));
    IvxDatasourceControl *box = IDSControl();
    element.setAttribute(QStringLiteral("Height"), QString::number(box && box->Collapsed() ? 0 : Height()));
}

// Finds the saved entry by SQL text, so the builder must print the source just as it did when
// saving. Without a match the present geometry stays.
void TvxDatasource::LoadLayout(const vxplatform::IvxXMLDOMElement &AElement, TSQLBuilder *ASQLBuilder)
{
    vxplatform::IvxXMLDOMElement element = FindChildElementByAttribute(
        QStringLiteral("DataSource"), QStringLiteral("SQL"), GetResultSQL(ASQLBuilder), AElement);
    if (element.isNull())
        return;
    SetLeft(element.getAttribute(QStringLiteral("X")).toInt());
    SetTop(element.getAttribute(QStringLiteral("Y")).toInt());
    SetWidth(element.getAttribute(QStringLiteral("Width")).toInt());
    const int height = element.getAttribute(QStringLiteral("Height")).toInt();
    // Height 0 stands for collapsed: an existing box is collapsed, and without one the 0 is kept
    // in the field.
    if (height != 0)
        SetHeight(height);
    else if (IvxDatasourceControl *box = IDSControl())
        box->Collapse();
    else
        fHeight = 0;
}

// ---------------------------------------------------------------------------
// TvxDataSourceObject

TvxDataSourceObject::TvxDataSourceObject(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                                         TvxDatasourceGroup *AUpdateParent)
    : TvxDatasource(AOwner, AQueryBuilder, AUpdateParent)
{
}

// The CTE handlers are methods of this class and have to be removed here, before the base
// destructor runs and this part of the object no longer exists.
TvxDataSourceObject::~TvxDataSourceObject()
{
    BeginDestruction();
    UnsubscribeCTE();
}

// The unchecked cast relies on LoadFromAST, which asserts that the node is a TSQLFromObject.
// Before loading the result is null, and DatabaseObject and ObjectName allow for that.
TSQLFromObject *TvxDataSourceObject::DatasourceAST() const
{
    return static_cast<TSQLFromObject *>(astFromSource);
}

TSQLDatabaseObject *TvxDataSourceObject::DatabaseObject() const
{
    return DatasourceAST() ? DatasourceAST()->FromObj.get() : nullptr;
}

QString TvxDataSourceObject::ObjectName() const
{
    TSQLDatabaseObject *name = DatabaseObject();
    return name ? name->SimpleSQL(SQLContext()->SQLBuilderExpression()) : QString();
}

bool TvxDataSourceObject::LoadFromAST(TSQLFromSource *fs)
{
    VX_ASSERT(dynamic_cast<TSQLFromObject *>(fs) != nullptr);
    UnsubscribeCTE();
    const bool result = TvxDatasource::LoadFromAST(fs);
    VX_ASSERT(dynamic_cast<TSQLFromObject *>(astFromSource) != nullptr);
    fSubQueryCTE = nullptr;
    // Makes the next DoAfterUpdated call FinalizeLoading, even if the new node names no CTE.
    fLoadingCompleted = false;
    return result;
}

void TvxDataSourceObject::DoAfterUpdated()
{
    // Bound once after loading, and again when the node names another CTE
    // than before (a binding made after the CTE was added).
    TSQLWithClauseItem *bound = fSubQueryCTE ? fSubQueryCTE->SubQueryCTEItemAST() : nullptr;
    TSQLWithClauseItem *named = DatasourceAST() ? DatasourceAST()->CTEObject() : nullptr;
    if (!fLoadingCompleted || bound != named) {
        fLoadingCompleted = true;
        FinalizeLoading();
    }
    TvxDatasource::DoAfterUpdated();
}

// Connects the source to the sub-query that defines its CTE. The CTE's statement must already sit
// in a proxy with a sub-query, which is why this waits for DoAfterUpdated and does not run inside
// LoadFromAST.
void TvxDataSourceObject::FinalizeLoading()
{
    TSQLWithClauseItem *cte = DatasourceAST() ? DatasourceAST()->CTEObject() : nullptr;
    if (!cte) {
        fSubQueryCTE = nullptr;
        return;
    }
    auto *proxy = dynamic_cast<TvxSubSelectStatementProxy *>(cte->SubQuery.get());
    VX_ASSERT(proxy && proxy->SubQuery() && proxy->SubQuery()->SubQueryCTEItemAST());
    // Handlers of an earlier binding are removed first, so that one change of fields is not
    // answered twice.
    UnsubscribeCTE();
    fSubQueryCTE = proxy->SubQuery();
    fCTEFields = cte->FieldsList();
    if (fCTEFields) {
        fCTEFields->OnUpdated()->AddHandler(vxMethod<&TvxDataSourceObject::CTEFieldsUpdated>(this));
        fCTEFields->OnDestroyEvent()->AddHandler(vxMethod<&TvxDataSourceObject::CTEDestroyed>(this));
    }
    // The field list and the sub-query are both watched, as either can be destroyed first.
    // CTEDestroyed unsubscribes from both, so the second event finds no handler.
    fSubQueryCTE->OnDestroyEvent()->AddHandler(vxMethod<&TvxDataSourceObject::CTEDestroyed>(this));
}

void TvxDataSourceObject::UnsubscribeCTE()
{
    if (fCTEFields) {
        fCTEFields->OnUpdated()->RemoveHandler(vxMethod<&TvxDataSourceObject::CTEFieldsUpdated>(this));
        fCTEFields->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxDataSourceObject::CTEDestroyed>(this));
        fCTEFields = nullptr;
    }
    // The sub-query may already be gone when this runs, so it is touched only if still alive. The
    // field list needs no such test because its destroy event clears the pointer.
    if (fSubQueryCTE && IsAlive(fSubQueryCTE))
        fSubQueryCTE->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxDataSourceObject::CTEDestroyed>(this));
    fSubQueryCTE = nullptr;
}

// Cuts the tie but keeps the source, unlike CTEDestroyed. The node's reference is cleared as well;
// otherwise DoAfterUpdated would see a difference and bind the CTE again.
void TvxDataSourceObject::ForgetCTE()
{
    UnsubscribeCTE();
    if (TSQLFromObject *node = DatasourceAST())
        node->SetCTEObject(nullptr);
    NotifySQLUpdated();
}

// Copies the CTE's columns into this source's own list. Sorting follows the copy, since Assign
// brings the order of the CTE.
void TvxDataSourceObject::CTEFieldsUpdated(QObject *)
{
    TvxMetadataFieldsList *fields = Fields();
    if (!fields || !fCTEFields || IsDestroying())
        return;
    {
        TvxUpdateScope update(fields);
        fields->Assign(fCTEFields);
    }
    SortFieldsList();
}

void TvxDataSourceObject::CTEDestroyed(QObject *)
{
    // A data source that reads a common table expression goes with it.
    UnsubscribeCTE();
    if (IsDestroying())
        return;
    // This may free the object, so nothing may follow it here. The application can still refuse,
    // and then the source stays without its CTE subscriptions.
    Delete();
}

// The CTE's name is read from its WITH item each time, so a renamed CTE shows its new name at
// once.
QString TvxDataSourceObject::GetObjectNameText()
{
    if (fSubQueryCTE && fSubQueryCTE->SubQueryCTEItemAST() && fSubQueryCTE->SubQueryCTEItemAST()->Name.get())
        return fSubQueryCTE->SubQueryCTEItemAST()->Name.get()->SimpleSQL(SQLContext()->SQLBuilderExpression());
    return TvxDatasource::GetObjectNameText();
}

// Builds the text for the caption. With an alias it reads "o (Orders)"; otherwise the object name
// comes first and its database or schema follows in brackets, as in "Orders (dbo)". Catalog data
// is preferred, and the name as written serves when it gives no prefix.
QString TvxDataSourceObject::GetDataSourceName()
{
    TSQLDatabaseObject *name = DatabaseObject();
    if (!name)
        return TvxDatasource::GetDataSourceName();
    TSQLBuilder *expression = SQLContext()->SQLBuilderExpression();
    TSQLBuilder *nonQuoted = SQLContext()->SQLBuilderExpressionNonQuoted();
    const QString alias = Alias();
    if (!alias.isEmpty())
        return alias + QStringLiteral(" (") + astFromSource->GetSimpleExpression(expression) + QStringLiteral(")");
    if (TvxMetadataObject *object = MetadataObject()) {
        const QString first = expression->UseAltNames() && !object->AltName().isEmpty()
                                  ? astFromSource->GetSimpleExpression(expression)
                                  : object->NameStrNotQuoted();
        // The object's database and schema as the builder writes them: a
        // default database or schema the builder leaves out is no prefix.
        std::unique_ptr<TSQLQualifiedName> prefix(
            object->GetNameAsObject(true, true, false, expression->ObjectPrefixSkipping()));
        const QString text = prefix && prefix->Count() > 0 ? prefix->SimpleSQL(nonQuoted) : QString();
        if (!text.isEmpty())
            return first + QStringLiteral(" (") + text + QStringLiteral(")");
    }
    // The name as written, printed by its own parts: a copy still bound to
    // this source would print the bound object's name in place of any part.
    std::unique_ptr<TSQLDatabaseObject> copy(name->Clone(SQLContext()));
    copy->Datasource = nullptr;
    const QString whole = copy->SimpleSQL(nonQuoted);
    if (copy->Count() < 2)
        return whole;
    // Part 0 is the object's own name, and extracting it leaves only the qualifiers in the copy.
    // The extracted node belongs to this function, hence the owning pointer.
    std::unique_ptr<TastNode> last(static_cast<TastNode *>(copy->Extract(0)));
    const QString objectName = last->SimpleSQL(nonQuoted);
    // The prefix as the builder writes it before the name: nothing when it
    // leaves out a default database or schema.
    QString prefix;
    // For dbo.Orders the whole text is "dbo.Orders" and the object name "Orders", so "dbo."
    // remains; the separator is cut off below and the result is "Orders (dbo)". If the builder
    // prints just "Orders", the prefix is empty and the name stands alone.
    if (whole.endsWith(objectName))
        prefix = whole.left(whole.size() - objectName.size());
    else
        prefix = copy->SimpleSQL(nonQuoted);
    const QString separator = TvxDialectAnswers::GetObjectNameSeparator(SQLContext());
    if (!separator.isEmpty() && prefix.endsWith(separator))
        prefix.chop(separator.size());
    if (prefix.isEmpty())
        return objectName;
    return objectName + QStringLiteral(" (") + prefix + QStringLiteral(")");
}

// ---------------------------------------------------------------------------
// TvxDatasourceQuery

TvxDatasourceQuery::TvxDatasourceQuery(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                                       TvxDatasourceGroup *AUpdateParent)
    : TvxDatasource(AOwner, AQueryBuilder, AUpdateParent)
{
}

TvxDatasourceQuery::~TvxDatasourceQuery()
{
    BeginDestruction();
    UnsubscribeQuery();
}

// The sub-query can be destroyed before this source, so it is checked for life before its field
// list is reached.
void TvxDatasourceQuery::UnsubscribeQuery()
{
    if (fQuery && IsAlive(fQuery) && fQuery->Fields())
        fQuery->Fields()->OnUpdated()->RemoveHandler(vxMethod<&TvxDatasourceQuery::QueryFieldsUpdated>(this));
    fQuery = nullptr;
}

// The base load must come first, because it moves the sub-query into the proxy that is looked up
// afterwards. The update scope stays open until the new subscription is in place.
bool TvxDatasourceQuery::LoadFromAST(TSQLFromSource *fs)
{
    TvxModelUpdateScope update(this);
    UnsubscribeQuery();
    const bool result = TvxDatasource::LoadFromAST(fs);
    auto *node = dynamic_cast<TSQLFromQuery *>(astFromSource);
    auto *proxy = node ? dynamic_cast<TvxSubSelectStatementProxy *>(node->SubQuery.get()) : nullptr;
    VX_ASSERT(proxy != nullptr);
    fQuery = proxy->SubQuery();
    if (fQuery && fQuery->Fields())
        fQuery->Fields()->OnUpdated()->AddHandler(vxMethod<&TvxDatasourceQuery::QueryFieldsUpdated>(this));
    return result;
}

// A derived table has no catalog entry of its own, so its fields are copied from the sub-query and
// the base lookup is skipped.
void TvxDatasourceQuery::RefreshMetadata()
{
    SyncFieldsFromQuery();
}

void TvxDatasourceQuery::QueryFieldsUpdated(QObject *)
{
    if (!IsDestroying())
        SyncFieldsFromQuery();
}

// Makes the field list mirror the sub-query's columns and keeps an explicit column list, as in AS
// t (x, y), at the same length. Without such a list the names of the sub-query are used unchanged.
void TvxDatasourceQuery::SyncFieldsFromQuery()
{
    TvxMetadataFieldsList *fields = Fields();
    if (!fields || !fQuery || !fQuery->Fields())
        return;
    {
        TvxUpdateScope update(fields);
        fields->Assign(fQuery->Fields());
        if (TastAliasExpressionsList *names = astFromSource->ColumnNamesList.get()) {
            for (int i = 0; i < fields->Count(); ++i) {
                TvxMetadataField *field = fields->Items(i);
                // Names pair with fields by position. With names x, y and sub-query columns id,
                // name, total, the first two fields become x and y, and total is added as a third
                // name. If only id is left, the loop below deletes y.
                if (i < names->Count()) {
                    TSQLAliasExpression *alias = names->Items(i);
                    if (alias && alias->Alias.get())
                        field->SetNameStr(alias->Alias.get()->Token());
                } else {
                    auto *alias = TSQLAliasExpressionAlias::Create(SQLContext());
                    TSQLQualifiedName *name = field->Name();
                    QString text = name && name->Count() > 0 ? name->Items(0)->SimpleSQL(SQLContext()->SQLBuilderExpression())
                                                             : QString();
                    alias->Alias.Set(TastTokenIdentifier::Create(SQLContext(), text));
                    names->Add(alias);
                }
            }
            while (names->Count() > fields->Count())
                names->Delete(names->Count() - 1);
        }
    }
    // Sorting must wait until the names are paired, since it changes the positions the pairing
    // depends on.
    SortFieldsList();
}

// Does nothing if the source has no builder or no loaded sub-query.
void TvxDatasourceQuery::SwitchToSubqueryTab()
{
    if (QueryBuilder() && fQuery)
        QueryBuilder()->SetActiveSubQuery(fQuery);
}
