/*
 * Writes, compares, counts and rebinds the names that refer to a FROM source: object names and
 * columns. A bound name points to its source through Datasource, and its prefix is taken from that
 * source whenever it is written or compared. RestoreColumnPrefix turns this around: it copies the
 * prefix into the name's own tokens and then unbinds it. ReplaceReferencesToDatasource moves a
 * binding to another source and can rename a column on the way. Full object names are split into
 * database, schema and object parts, and parts that equal the catalog's defaults may be left out,
 * depending on the builder's skipping option.
 */
#include "core/vxASTReferences.h"

#include <memory>

#include "core/vxASTClauses.h"
#include "core/vxDictionary.h"
#include "core/vxASTFromSources.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"

namespace {

// Compares node identity, not spelling: a second name written the same elsewhere in the query is
// not the source's own name. Sources that are neither objects nor functions give false.
bool IsOwnName(TSQLFromSource *ASource, TastNodeBase *AName)
{
    if (auto *object = dynamic_cast<TSQLFromObject *>(ASource))
        return object->FromObj.get() == AName;
    if (auto *function = dynamic_cast<TSQLFromFunction *>(ASource))
        return function->Name.get() == AName;
    return false;
}

// The comparison tokens of a reference bound to ASource: the alias token, or
// the tokens of a FROM object's name.
void SourceTokensToCompare(TSQLFromSource *ASource, QList<TastToken *> &AList)
{
    // An alias hides the name behind it: for "Orders o" only o is compared. An unaliased source
    // that is not a FROM object adds nothing.
    if (ASource->HasAlias()) {
        AList.append(ASource->Alias->Alias.get());
        return;
    }
    if (auto *object = dynamic_cast<TSQLFromObject *>(ASource))
        if (object->FromObj)
            object->FromObj->GetAllTokensToCompare(AList);
}

// Puts the qualifying parts of ASource back in front of AName: the alias,
// or (for a FROM object) every part of the object's name and its DB link.
void RestorePrefixFrom(TSQLQualifiedName *AName, TSQLFromSource *ASource)
{
    if (ASource->HasAlias()) {
        AName->AddPrefix(ASource->Alias->Alias->Clone(AName->SQLContext()));
        return;
    }
    auto *object = dynamic_cast<TSQLFromObject *>(ASource);
    if (!object || !object->FromObj)
        return;
    TSQLDatabaseObject *objectName = object->FromObj;
    // Index 0 is the innermost part, so prefixing in index order rebuilds the name outwards: for
    // db.own.tab and column c it gives tab.c, own.tab.c, then db.own.tab.c.
    for (int i = 0; i < objectName->Count(); ++i)
        if (TastToken *part = objectName->Items(i))
            AName->AddPrefix(part->Clone(AName->SQLContext()));
    if (!IsQualifiedNameEmpty(objectName->DBLink)) {
        // The name must not have a link of its own at this point, because the source's link would
        // replace it.
        VX_ASSERT(IsQualifiedNameEmpty(AName->DBLink));
        AName->DBLink.Set(objectName->DBLink->Clone(AName->SQLContext()));
    }
}

// The source's object entry in the used objects of ANode.
int AddSourceObject(TastNodeBase *ANode, TSQLFromSource *ASource)
{
    TvxStatsObjects *objects = ANode->UsedDatabaseObjects();
    TastTokenIdentifier *alias = ASource->HasAlias() ? ASource->Alias->Alias.get() : nullptr;
    if (auto *object = dynamic_cast<TSQLFromObject *>(ASource)) {
        // A CTE is not a database object itself, so the objects used inside it are counted
        // instead. This test must come before the lookup by metadata or by name.
        if (TSQLWithClauseItem *cte = object->CTEObject())
            return objects->AddObjects(cte->UsedDatabaseObjects());
        // A known object is entered under its full catalog name; without metadata the entry falls
        // back to the name as written.
        if (TvxMetadataObject *metadataObject = object->MetadataObject())
            return objects->AddObjectIfNotExists(metadataObject, metadataObject->FullName(), alias);
        if (object->FromObj)
            return objects->AddObjectIfNotExists(nullptr, object->FromObj, alias);
        return 0;
    }
    if (auto *function = dynamic_cast<TSQLFromFunction *>(ASource))
        if (function->Name)
            return objects->AddObjectIfNotExists(nullptr, function->Name, alias);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// TSQLDatabaseObject

VX_AST_DEFINE_CLASS(TSQLDatabaseObject)

TSQLDatabaseObject::~TSQLDatabaseObject()
{
    Datasource = nullptr;
}

bool TSQLDatabaseObject::IsOwnNameOfDatasource() const
{
    // The const_cast serves the pointer comparison only; nothing is changed through it.
    return Datasource && IsOwnName(Datasource, const_cast<TSQLDatabaseObject *>(this));
}

void TSQLDatabaseObject::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                                             TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // The copy is bound to the same source object as the original, not to a copy of that source.
    // Code that also copies the source has to repoint the name with ReplaceReferencesToDatasource.
    if (auto *source = dynamic_cast<TSQLDatabaseObject *>(ASource))
        Datasource = source->Datasource;
}

int TSQLDatabaseObject::CalcStatistics()
{
    int result = inherited::CalcStatistics();
    if (Datasource)
        result += AddSourceObject(this, Datasource);
    return result;
}

void TSQLDatabaseObject::RestoreColumnPrefix()
{
    // A source's own name is never prefixed with the source itself and stays
    // bound to it.
    if (!Datasource || IsOwnNameOfDatasource())
        return;
    // The parts are copied while the source is still known, then the binding is dropped so that
    // the name is written from its own tokens. A second call finds no source and does nothing.
    RestorePrefixFrom(this, Datasource);
    Datasource = nullptr;
}

void TSQLDatabaseObject::GetReferencedDatasources(TastNodesList &AList)
{
    inherited::GetReferencedDatasources(AList);
    // Several names can be bound to one source; the check keeps that source in the list once.
    if (Datasource && !AList.contains(Datasource))
        AList.append(Datasource);
}

bool TSQLDatabaseObject::ReplaceReferencesToDatasource(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                                       TvxFieldRenames *)
{
    if (!Datasource || Datasource != fsFrom)
        return false;
    // A null fsTo, or a node that is not a FROM source, leaves the name unbound. The result is
    // still true, because the reference to fsFrom was replaced. Field renames do not apply to
    // object names, so that parameter is unnamed.
    Datasource = dynamic_cast<TSQLFromSource *>(fsTo);
    return true;
}

void TSQLDatabaseObject::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (Datasource) {
        // A bound name is written entirely through its source; its own tokens are not used here.
        Datasource->BuildColumnPrefix(Builder, Format);
        Datasource->BuildColumnSuffix(Builder, Format);
    } else {
        inherited::BuildSQLDirect(Builder, Format);
    }
}

void TSQLDatabaseObject::BuildQualifiedNameNames(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat)
{
    // The source's own name skips the prefix and is written in full. A name bound to another's
    // source falls back to the full form when that source writes no prefix.
    if (Datasource && !IsOwnNameOfDatasource() && Datasource->BuildColumnPrefix(ABuilder, AFormat))
        return;
    BuildQualifiedNameNamesFull(ABuilder, AFormat);
}

void TSQLDatabaseObject::GetAllTokensToCompare(QList<TastToken *> &AList)
{
    // The own-name test also ends a recursion: for an unaliased object SourceTokensToCompare calls
    // this method on FromObj, which would otherwise call back for the same source without end.
    if (Datasource && !IsOwnNameOfDatasource()) {
        SourceTokensToCompare(Datasource, AList);
        return;
    }
    inherited::GetAllTokensToCompare(AList);
}

void TSQLDatabaseObject::BuildQualifiedNameNamesFull(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Without a syntax provider nothing is written at all.
    TvxBaseSQLContext *context = SQLContext();
    if (!context->SyntaxProvider())
        return;

    // The catalog's name of the bound object, else the name as written.
    std::unique_ptr<TSQLQualifiedName> n;
    if (TvxMetadataObject *object = Datasource ? Datasource->MetadataObject() : nullptr)
        n.reset(object->GetNameAsObject(true, true, true, Builder->ObjectPrefixSkipping()));
    if (!n) {
        // Works on a copy, because the parts are pulled out of n one by one below and this name
        // must stay intact.
        n.reset(TSQLQualifiedName::Create(context));
        n->AddName(this);
        if (!IsQualifiedNameEmpty(DBLink))
            n->DBLink.Set(DBLink->Clone(context));
    }
    if (n->Count() == 0)
        return;

    // Parts come off from the innermost outwards: db.own.tab gives tab here, own as the schema
    // next, and leaves db in n. Where the dialect has no schemas, own stays in n as part of the
    // database name.
    std::unique_ptr<TastToken> objectName(n->ExtractName());
    if (n->Count() == 0 && IsQualifiedNameEmpty(n->DBLink)) {
        TastExtender::BuildChildSQL(objectName.get(), Builder, false, Format);
        return;
    }

    std::unique_ptr<TastToken> schema;
    if (TvxDialectAnswers::IsSupportSchemas(context) && n->Count() > 0)
        schema.reset(n->ExtractName());
    // What remains of n is the database part.
    n->DBLink.Set(nullptr);

    const TvxObjectPrefixSkipping skipping = Builder->ObjectPrefixSkipping();
    bool databaseWritten = false;
    // A database part left empty before a server name (srv..dbo.t) is
    // written too: dropping it would drop the server.
    bool anyDatabasePart = false;
    for (int i = 0; i < n->Count(); ++i)
        anyDatabasePart = anyDatabasePart || (n->Items(i) && !n->Items(i)->Token().isEmpty());
    const QString databaseSeparator = TvxDialectAnswers::GetDatabaseNameSeparator(context);
    // A database part of several names where the dialect's database
    // separator is not a dot (db:ow.er.tab, read as the database db and the
    // names ow, er, tab): the separator follows the outermost name, where it
    // was read, and the other names follow it dotted.
    bool databaseSplit = false;
    // The database is left out only if the option allows it and it equals the catalog's default; a
    // database that differs is written under each option.
    if (anyDatabasePart
        && !((skipping == opsSkipAll || skipping == opsSkipDatabase) && IsDefaultDatabase(Builder, n.get()))) {
        if (n->Count() > 1 && databaseSeparator != QLatin1String(".")) {
            // For db:ow.er.tab with schemas supported, n holds ow at index 0 and db at index 1.
            // This writes db, the separator and ow; the schema er then follows with a dot because
            // databaseSplit is set.
            n->Items(n->Count() - 1)->BuildSQL(Builder, Format);
            Builder->WriteSymbol(databaseSeparator);
            for (int i = n->Count() - 2; i >= 0; --i) {
                n->Items(i)->BuildSQL(Builder, Format);
                if (i > 0)
                    Builder->WriteSymbol(QStringLiteral("."));
            }
            databaseSplit = true;
        } else {
            n->BuildQualifiedNameNames(Builder, Format);
        }
        databaseWritten = true;
    }

    // An empty owner where the database separator is not a dot (Informix's
    // db:tab) is written as nothing: db:tab, not db:.tab, and tab alone
    // where the database is left out.
    if (schema && !databaseSplit && databaseSeparator != QLatin1String(".") && schema->Token().isEmpty()) {
        if (databaseWritten)
            Builder->WriteSymbol(databaseSeparator);
        objectName->BuildSQL(Builder, Format);
        return;
    }

    bool schemaWritten = false;
    if (schema) {
        // A default schema can be dropped only when no database stands before it: dbo.t may become
        // t, but db.dbo.t must keep dbo, or db would be read as the schema. opsSkipDatabase alone
        // keeps the schema.
        const bool skip = !databaseWritten && skipping == opsSkipAll && IsDefaultSchema(Builder, schema.get());
        if (!skip) {
            if (databaseWritten)
                Builder->WriteSymbol(databaseSplit ? QStringLiteral(".") : databaseSeparator);
            schema->BuildSQL(Builder, Format);
            schemaWritten = true;
        }
    }

    // The separator is written only if some part precedes it, so a name with both parts skipped
    // does not start with one.
    if (databaseWritten || schemaWritten)
        Builder->WriteSymbol(TvxDialectAnswers::GetObjectNameSeparator(context));
    objectName->BuildSQL(Builder, Format);
}

// The context's own container wins, then the builder's, then that of the bound object. With none
// found, the default checks answer false and no part counts as a default.
TvxMetadataContainer *TSQLDatabaseObject::Catalog(TSQLBuilder *Builder)
{
    if (TvxMetadataContainer *container = SQLContext()->MetadataContainer())
        return container;
    if (TvxMetadataContainer *container = Builder->MetadataContainer())
        return container;
    if (TvxMetadataObject *object = Datasource ? Datasource->MetadataObject() : nullptr)
        return object->MetadataContainer();
    return nullptr;
}

bool TSQLDatabaseObject::IsDefaultDatabase(TSQLBuilder *Builder, TSQLQualifiedName *ADatabase)
{
    TvxMetadataContainer *container = Catalog(Builder);
    // A catalog without a default database name never matches, so the database part is kept.
    return container && !IsQualifiedNameEmpty(container->DefaultDatabaseName())
           && SQLContext()->IsQualifiedNamesEqual(container->DefaultDatabaseName(), ADatabase);
}

bool TSQLDatabaseObject::IsDefaultSchema(TSQLBuilder *Builder, TastToken *ASchema)
{
    TvxMetadataContainer *container = Catalog(Builder);
    if (!container || !container->DefaultSchemaNames())
        return false;
    // Identifiers are compared as identifiers, other tokens by their text.
    if (auto *identifier = dynamic_cast<TastTokenIdentifier *>(ASchema))
        return container->DefaultSchemaNames()->ContainsSameId(identifier);
    return container->DefaultSchemaNames()->ContainsSameIdStr(ASchema->Token());
}

// ---------------------------------------------------------------------------
// TSQLObjectColumn

VX_AST_DEFINE_CLASS(TSQLObjectColumn)

TSQLObjectColumn::TSQLObjectColumn(TvxBaseSQLContext *ASQLContext) : inherited(ASQLContext) {}

TSQLObjectColumn::~TSQLObjectColumn()
{
    Datasource = nullptr;
    SetMetadataField(nullptr);
}

// Passing null drops this column's hold on the field; columns that share it keep theirs.
void TSQLObjectColumn::SetMetadataField(TvxMetadataField *AValue)
{
    // Handing the column its own field back is a no-op and must not start a new copy.
    if (AValue == fMetadataField.get())
        return;
    if (!AValue) {
        fMetadataField.reset();
        return;
    }
    // The column keeps a copy of its own: it never points into the catalog.
    // A copy another column shares stays as it is.
    if (!fMetadataField || fMetadataField.use_count() > 1)
        fMetadataField = std::make_shared<TvxMetadataField>(nullptr, SQLContext());
    // The field is unshared by now: if two columns held it, this one has just been given a fresh
    // one and the other keeps the old values. Changing a field in place without that step would
    // alter each column that shares it.
    fMetadataField->Assign(AValue);
}

void TSQLObjectColumn::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                           const TvxConditionalCloneMappingCallback &AMappingCallback,
                                           TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // The binding and the Ambiguous flag are copied together because writing and restoring read
    // them as a pair. A source node of another type leaves these members untouched.
    if (auto *source = dynamic_cast<TSQLObjectColumn *>(ASource)) {
        Datasource = source->Datasource;
        OuterJoin = source->OuterJoin;
        Ambiguous = source->Ambiguous;
        // Result trees are copied level by level on every rebuild: a copy in
        // the same context shares the source's field instead of copying it
        // (with its name, type and usage lists) at every level.
        if (source->SQLContext() == SQLContext())
            fMetadataField = source->fMetadataField;
        else
            SetMetadataField(source->fMetadataField.get());
    }
}

int TSQLObjectColumn::CalcStatistics()
{
    int result = inherited::CalcStatistics();
    TSQLFromSource *source = Datasource;
    // An unbound column has no source to attribute its use to, so only the inherited count is
    // returned.
    if (!source)
        return result;
    result += AddSourceObject(this, source);
    const int index = source->FieldsList()->FindFieldByName(static_cast<TSQLQualifiedName *>(this));
    // The source knows the field, so the column stands for whatever lies behind it: the objects
    // and columns recorded for that field are added, and the column's own name is not entered.
    if (index >= 0) {
        TvxMetadataField *field = source->FieldsList()->Items(index);
        result += UsedDatabaseObjects()->AddObjects(field->UsedDatabaseObjects());
        result += UsedDatabaseObjectColumns()->AddColumns(field->UsedDatabaseObjectColumns());
        return result;
    }
    TSQLQualifiedName *objectName = nullptr;
    if (auto *object = dynamic_cast<TSQLFromObject *>(source))
        objectName = object->FromObj;
    else if (auto *function = dynamic_cast<TSQLFromFunction *>(source))
        objectName = function->Name;
    std::unique_ptr<TSQLQualifiedName> empty;
    // A source that is neither an object nor a function has no name of its own, so the column is
    // entered under an empty name instead of a null one.
    if (!objectName) {
        empty.reset(TSQLQualifiedName::Create(SQLContext()));
        objectName = empty.get();
    }
    return result + UsedDatabaseObjectColumns()->AddColumnIfNotExists(nullptr, objectName, nullptr, this);
}

void TSQLObjectColumn::RestoreColumnPrefix()
{
    if (!Datasource)
        return;
    // An ambiguous column had no prefix and gets none.
    if (!Ambiguous)
        RestorePrefixFrom(this, Datasource);
    // The binding has to go once the prefix is in the name: a column left bound would have o put
    // in front of o.Id again when written. Ambiguous only matters while bound and is cleared with
    // it.
    Datasource = nullptr;
    Ambiguous = false;
}

void TSQLObjectColumn::GetReferencedDatasources(TastNodesList &AList)
{
    inherited::GetReferencedDatasources(AList);
    if (Datasource && !AList.contains(Datasource))
        AList.append(Datasource);
}

void TSQLObjectColumn::GetReferencedColumns(TastNodesList &AList)
{
    inherited::GetReferencedColumns(AList);
    // The list holds nodes, not names: two uses of the same column appear as two entries.
    if (!AList.contains(this))
        AList.append(this);
}

bool TSQLObjectColumn::ReplaceReferencesToDatasource(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                                     TvxFieldRenames *AFieldRenames)
{
    // Without a rename map only the binding changes.
    if (!AFieldRenames)
        return ReplaceReferencesToDatasourceRenaming(fsFrom, fsTo, nullptr);
    return ReplaceReferencesToDatasourceRenaming(
        fsFrom, fsTo, [AFieldRenames](const QString &AOldName, QString &ANewName) {
            TvxNewFieldName *renamed = nullptr;
            // A name that is missing from the map, or mapped to null, keeps its spelling.
            if (!AFieldRenames->TryGetValue(AOldName, renamed) || !renamed)
                return false;
            ANewName = renamed->NewFieldName();
            return true;
        });
}

bool TSQLObjectColumn::ReplaceReferencesToDatasourceRenaming(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                                             const TvxFieldRenameLookup &ARenames)
{
    // The result tells whether this column was bound to fsFrom, not whether its name changed.
    if (!Datasource || Datasource != fsFrom)
        return false;
    Datasource = dynamic_cast<TSQLFromSource *>(fsTo);
    // A column without a source cannot be ambiguous between sources.
    if (!Datasource)
        Ambiguous = false;
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    // Only a column written as a single name is renamed; one with several parts is rebound but
    // keeps its spelling.
    if (!ARenames || Count() != 1 || !Items(0) || !provider)
        return true;
    QString newName;
    // With ID mapped to OrderID, the only token is removed and a new identifier OrderID takes its
    // place.
    if (ARenames(provider->TokenToString(Items(0)), newName)) {
        RemoveLastName();
        AddName(TastTokenIdentifier::Create(SQLContext(), newName, provider->IsIdentifiersCaseSensitive()));
    }
    return true;
}

void TSQLObjectColumn::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TSQLFromSource *source = Datasource;
    // Tested first, so an expanded virtual field is replaced by its expression even if the column
    // is ambiguous.
    if (source && fMetadataField && fMetadataField->IsVirtualCalculatedField() && Builder->ExpandVirtualFields()) {
        BuildVirtualFieldExpression(source, Builder, Format);
    } else if (source && Ambiguous) {
        // A prefix would pick one of the sources the text leaves open.
        BuildQualifiedNameNames(Builder, Format);
    } else if (source) {
        // The dot depends on the source having written something: prefix o and column Id give
        // o.Id, no prefix gives plain Id.
        if (source->BuildColumnPrefix(Builder, Format))
            Builder->WriteSymbol(QStringLiteral("."));
        BuildQualifiedNameNames(Builder, Format);
        source->BuildColumnSuffix(Builder, Format);
    } else {
        inherited::BuildSQLDirect(Builder, Format);
    }
    // Oracle's outer join mark comes after the column whichever branch wrote it.
    if (OuterJoin)
        Builder->WriteSymbol(QStringLiteral("(+)"));
}

void TSQLObjectColumn::BuildVirtualFieldExpression(TSQLFromSource *ASource, TSQLBuilder *Builder,
                                                   TSQLBuilderSelectFormat *Format)
{
    // The field's expression, bound against the column's source alone, so
    // that its columns are qualified through that source.
    std::unique_ptr<TastNode> expression(static_cast<TastNode *>(fMetadataField->ExpressionAST()->Clone(SQLContext())));
    {
        // The source's alias is set aside while binding: the expression
        // names the source's columns without it.
        TSQLAliasObjectAlias *alias = ASource->Alias.Extract();
        // Puts the alias back when the inner block ends, including when binding throws; until then
        // the source does not own it.
        struct TRestoreAlias
        {
            TSQLFromSource *Source;
            TSQLAliasObjectAlias *Alias;
            ~TRestoreAlias() { Source->Alias.Set(Alias); }
        } restore{ASource, alias};
        // Empty CTE list and a single FROM item: names in the expression can bind to this source
        // only, not to others in the query that have a field of the same name.
        TastNodesList cteItems;
        TastNodesList fromItems{ASource};
        expression->PrepareAndFixupRecursive(&cteItems, &fromItems, nullptr);
    }
    // Written after the block on purpose: the alias is back on the source, so the prefixes that
    // the expression's columns take from it can use that alias.
    expression->BuildSQL(Builder, Format);
}

void TSQLObjectColumn::BuildQualifiedNameNames(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat)
{
    // The alternative name replaces the column's own names, but only for a bound column that has a
    // name and whose field defines a non-empty one.
    if (Datasource && Count() > 0 && fMetadataField && ABuilder->UseAltNames()
        && !fMetadataField->AltName().isEmpty()) {
        fMetadataField->AltNameId()->BuildSQL(ABuilder, AFormat);
        return;
    }
    inherited::BuildQualifiedNameNames(ABuilder, AFormat);
}

void TSQLObjectColumn::GetAllTokensToCompare(QList<TastToken *> &AList)
{
    // The prefix of a bound column is held by its source, so the source's tokens are added ahead
    // of the column's own. Without them, Id of one source would compare equal to Id of another.
    if (Datasource)
        SourceTokensToCompare(Datasource, AList);
    inherited::GetAllTokensToCompare(AList);
}
