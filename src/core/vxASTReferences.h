#pragma once
// References to FROM sources: the name of a database object (a FROM object's
// or table function's name, the t of t.*) and a column reference.
//
// After column binding each reference is bound to the FROM source it names
// (Datasource) and the part of its name that named the source is gone; from
// then on the source decides how the reference is qualified in the output
// (its alias, its name, the alternate name, prefix skipping):
//
//   FROM Orders o ... o.ID   is held as ID bound to the source "Orders o"
//                            and written o.ID; renaming the alias to x makes
//                            it x.ID without touching the column.
//
// RestoreColumnPrefix puts the qualifying parts back (o.ID, db.dbo.T.c) and
// unbinds, so that the tree can be bound anew.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "core/vxQualifiedName.h"

class TSQLFromSource;
class TvxMetadataField;

// A look-up of column renames: true and the new name when AOldName (the
// column's text as the server knows it) is renamed.
using TvxFieldRenameLookup = std::function<bool(const QString &AOldName, QString &ANewName)>;
class TvxMetadataContainer;

// ---------------------------------------------------------------------------
// TSQLDatabaseObject

class TSQLDatabaseObject : public TSQLQualifiedName
{
    VX_AST_CLASS(TSQLDatabaseObject, TSQLQualifiedName)

public:
    ~TSQLDatabaseObject() override;

    // The FROM source this name is bound to, or nil (not owned).
    TSQLFromSource *Datasource = nullptr;

    // True when the name is its source's own name (a FROM object's FromObj,
    // a table function's Name).
    bool IsOwnNameOfDatasource() const;

    // The children's lists, then the bound source's object.
    int CalcStatistics() override;
    void RestoreColumnPrefix() override;
    void GetReferencedDatasources(TastNodesList &AList) override;
    bool ReplaceReferencesToDatasource(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                       TvxFieldRenames *AFieldRenames) override;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildQualifiedNameNames(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;
    void GetAllTokensToCompare(QList<TastToken *> &AList) override;

    // The object name with its database and schema prefixes, each skipped as
    // the builder's ObjectPrefixSkipping and the catalog's defaults say.
    void BuildQualifiedNameNamesFull(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    // Whether ADatabase / ASchema is a default of the catalog the builder
    // consults, so that prefix skipping may leave it out.
    bool IsDefaultDatabase(TSQLBuilder *Builder, TSQLQualifiedName *ADatabase);
    bool IsDefaultSchema(TSQLBuilder *Builder, TastToken *ASchema);
    // The catalog to consult: the context's, else the builder's, else the
    // bound object's.
    TvxMetadataContainer *Catalog(TSQLBuilder *Builder);

    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// ---------------------------------------------------------------------------
// TSQLObjectColumn

class TSQLObjectColumn : public TSQLQualifiedName
{
    VX_AST_CLASS(TSQLObjectColumn, TSQLQualifiedName)

protected:
    // Out of line: the catalog field the node owns is only declared here.
    explicit TSQLObjectColumn(TvxBaseSQLContext *ASQLContext);

public:
    ~TSQLObjectColumn() override;

    // The FROM source this column is bound to, or nil (not owned).
    TSQLFromSource *Datasource = nullptr;
    // The column carries the outer-join marker "(+)".
    bool OuterJoin = false;
    // Bound without a prefix although more than one source of its scope has
    // a column of that name (SELECT cid FROM orders a, orders b): the server
    // would refuse the reference. The column stays bound to the source the
    // search found, but is written and restored without a prefix, so that
    // the text keeps its meaning; the builder may warn about it. Binding
    // sets it, unbinding clears it.
    bool Ambiguous = false;

    // The node's own copy of the bound catalog field, or nil. Setting another
    // field copies it (the column never points into the catalog); nil frees
    // the copy. The copy is never changed once made: a copy of the column in
    // the same context shares it, and setting a field makes a new one while
    // another column shares the old. Treat the field as read-only.
    TvxMetadataField *MetadataField() const { return fMetadataField.get(); }
    void SetMetadataField(TvxMetadataField *AValue);

    // The children's lists, the bound source's object, then the column: the
    // statistics of the source's field of that name (so a column of a
    // derived table reports the base columns behind it), else the column
    // itself.
    int CalcStatistics() override;
    void RestoreColumnPrefix() override;
    void GetReferencedDatasources(TastNodesList &AList) override;
    void GetReferencedColumns(TastNodesList &AList) override;
    bool ReplaceReferencesToDatasource(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                       TvxFieldRenames *AFieldRenames) override;
    // Rebinds a column bound to fsFrom to fsTo; a one-part column whose name
    // ARenames renames gets the new name (case-sensitive when the dialect's
    // identifiers are). A column that still has a prefix keeps its name.
    // True when the column was bound to fsFrom.
    bool ReplaceReferencesToDatasourceRenaming(TastNodeBase *fsFrom, TastNodeBase *fsTo,
                                               const TvxFieldRenameLookup &ARenames);
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildQualifiedNameNames(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;
    void GetAllTokensToCompare(QList<TastToken *> &AList) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

private:
    // An expanded virtual field: its expression instead of the column.
    void BuildVirtualFieldExpression(TSQLFromSource *ASource, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

    std::shared_ptr<TvxMetadataField> fMetadataField;
};
