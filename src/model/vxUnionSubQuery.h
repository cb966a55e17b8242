#pragma once
// One SELECT block of the query model: a member of a union group inside a
// query. It owns the block's FROM tree and select list, builds the block's
// syntax tree from them and loads a parsed SELECT back into them.

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>

#include "model/vxDatasourceGroup.h"
#include "model/vxQueryNodes.h"

class TvxDatasource;
class TvxDataSourceObject;
class TvxDatasourceQuery;
class TvxLink;
class TvxMetadataField;
class TvxMetadataObject;
class TvxMetadataRelation;
class TvxMenuItem;
class TvxPopupMenu;
class TvxSelectList;
class TSQLExpressionItem;
class TSQLExpressionOperatorBinary;
class TSQLFromSource;
class TSQLQualifiedName;
class TSQLSubQuerySelectExpression;
class TastTokenIdentifier;
class TSQLWithClauseItem;

// The page of a union member.
class IvxUnionSubQueryControl : public IvxControl
{
public:
    // The design pane that parents the boxes.
    virtual QObject *GetWorkArea() = 0;
    virtual void ScrollIntoView(QObject *AControl) = 0;
};

class TvxUnionSubQuery : public TvxQueryBase
{
    Q_OBJECT

public:
    // AOwner: the root query.
    TvxUnionSubQuery(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    ~TvxUnionSubQuery() override;

    TvxSelectList *SelectList() const { return fSelectList; }
    TvxDatasourceGroup *FromClause() const { return fFrom; }
    TSQLSubQuerySelectExpression *UnionSubQueryAST() const;
    // A new copy of the result SELECT (the caller frees it).
    TSQLSubQuerySelectExpression *ResultQueryAST();

    QObject *UnionPage() const { return GetControls(0); }
    IvxUnionSubQueryControl *IUnionPage() const;
    QObject *UnionButton() const { return GetControls(1); }
    IvxControl *IUnionButton() const;
    QObject *UnionOperatorControl() const override { return GetControls(2); }

    // The member's SELECT (its ORDER BY included); writing replaces it.
    QString SQL();
    void SetSQL(const QString &Value);
    QString SelectListString();
    QString FromClauseString();
    QString WhereClauseString();
    QString GroupByClauseString();
    QString HavingClauseString();
    QString OrderByClauseString();

    void LoadFromAST(TSQLSubQueryExpression *SubQuery) override;
    void Clear();

    // --- adding data sources
    // Each returns the new data source, or nil when the application vetoed
    // it. A position of (0, 0) asks for automatic placement.
    TvxDataSourceObject *AddObject(const QString &AName, const QString &AAlias = QString());
    TvxDataSourceObject *AddObjectAt(const QString &AName, QPoint APos, const QString &AAlias = QString());
    // The name and alias nodes stay the caller's.
    TvxDataSourceObject *AddObject(TSQLQualifiedName *AName, TastTokenIdentifier *AAlias);
    TvxDataSourceObject *AddObjectAt(TSQLQualifiedName *AName, QPoint APos, TastTokenIdentifier *AAlias);
    TvxDatasource *AddObject(TvxMetadataObject *AMetadataObject, TastTokenIdentifier *AAlias);
    TvxDatasource *AddObjectAt(TvxMetadataObject *AMetadataObject, QPoint APos, TastTokenIdentifier *AAlias);
    TvxDatasourceQuery *AddDerivedTable(const QString &AAlias = QString());
    TvxDatasourceQuery *AddDerivedTableAt(const QString &AAlias, QPoint APos);
    TvxDatasourceQuery *AddDerivedTable(const QString &AExpression, const QString &AAlias);
    TvxDatasourceQuery *AddDerivedTableAt(const QString &AExpression, const QString &AAlias, QPoint APos);
    TvxDatasource *AddFromExpression(const QString &AExpression, const QString &AAlias = QString());
    TvxDatasource *AddFromExpressionAt(const QString &AExpression, QPoint APos, const QString &AAlias = QString());
    // AFromSource is taken over; AAlias stays the caller's.
    TvxDatasource *AddFromExpression(TSQLFromSource *AFromSource, TastTokenIdentifier *AAlias);
    TvxDatasource *AddFromExpressionAt(TSQLFromSource *AFromSource, QPoint APos, TastTokenIdentifier *AAlias);
    TvxDatasource *AddStoredProc(const QString &AName, const QString &AAlias = QString());
    TvxDatasource *AddStoredProc(TSQLQualifiedName *AName, TastTokenIdentifier *AAlias);
    // The box goes to APos ((0, 0): placed automatically).
    TvxDatasource *AddStoredProcAt(const QString &AName, QPoint APos, const QString &AAlias = QString());
    TvxDatasource *AddStoredProcAt(TSQLQualifiedName *AName, QPoint APos, TastTokenIdentifier *AAlias);

    // --- adding with automatic links (vxAddObjects.cpp)
    // What the user's adding of a catalog object does (dropped from the
    // tree, chosen in the add-object dialog): adds it to the active member of
    // the active sub-query, whichever member the call is made on, then links
    // it by the catalog's foreign keys and by equal field names, ticks its
    // fields and gives it a short alias, each as the options say. A procedure
    // is added as a call, aliased by its name and "_". Nil when the adding
    // was vetoed. Nothing stays added when a step raises.
    TvxDatasource *AddObjectUI(TvxMetadataObject *AMetadataObject, QPoint APoint);
    // AddObject(At), then the foreign-key links always and the equal-name
    // links when LinkOptions asks for them.
    TvxDataSourceObject *AddObjectWithFK(const QString &AName, const QString &AAlias = QString());
    TvxDataSourceObject *AddObjectWithFKAt(const QString &AName, QPoint APos, const QString &AAlias = QString());
    TvxDataSourceObject *AddObjectWithFK(TSQLQualifiedName *AName, TastTokenIdentifier *AAlias);
    TvxDataSourceObject *AddObjectWithFKAt(TSQLQualifiedName *AName, QPoint APos, TastTokenIdentifier *AAlias);
    // Links ADatasource to the other catalog objects of this member by the
    // catalog's relations: first as the key side of a relation, then (with
    // the objects not already linked that way) as the child side. Answers
    // the matching relations plus the links made.
    int AddFKLinksForObject(TvxDataSourceObject *ADatasource);
    // The relations of AKey's catalog object whose child table is AOther's
    // object, each linked field pair by field pair (key left, child right).
    int AddFKLinksForPair(TvxDataSourceObject *AKey, TvxDataSourceObject *AOther);
    // The data sources of the FROM tree that can pair with ADatasource in a
    // foreign-key link, in FROM order, and which of them can stand as the
    // child (AAsKey) or as the key (AAsChild) of ADatasource. False when the
    // index cannot tell: then every data source has to be tried.
    bool FKLinkCandidates(TvxDataSourceObject *ADatasource, QList<TvxDataSourceObject *> &ACandidates,
                          QSet<TvxDatasourceBase *> &AAsKey, QSet<TvxDatasourceBase *> &AAsChild);
    // Links the fields of ADatasource to equally named fields of the other
    // catalog objects of this member (only where one of the two is a
    // primary key, unless OnLinkCreating allows it); the same catalog object
    // used twice is not joined on its own columns. Answers the links made.
    int AddIdenticalFieldsLinksForObject(TvxDataSourceObject *ADatasource);
    int AddIdenticalFieldsLinksForPair(TvxDataSourceObject *AOther, TvxDataSourceObject *ANew);
    // The data source's catalog object with synonyms followed (nil without one).
    static TvxMetadataObject *ResolveSynonymTarget(TvxDatasource *ADatasource);
    // The routine every adding path ends in: fixes the node up (taken over),
    // gives it a unique alias, asks OnBeforeAddDatasource, makes the data
    // source.
    TvxDatasource *AddDatasourceHelper(TSQLFromSource *AFromSource, QPoint APos);

    // --- links
    TvxLink *AddLink(TvxDatasource *ALeftDatasource, TSQLQualifiedName *ALeftField, TvxDatasource *ARightDatasource,
                     TSQLQualifiedName *ARightField);
    TvxLink *AddLink(TvxDatasource *ALeftDatasource, TSQLQualifiedName *ALeftField, TvxDatasource *ARightDatasource,
                     TSQLQualifiedName *ARightField, TvxQueryBuilderLinkPlace APlace);
    TvxLink *AddLink(TvxDatasource *ALeftDatasource, const QString &ALeftField, TvxDatasource *ARightDatasource,
                     const QString &ARightField);
    TvxLink *AddLink(TvxDatasource *ALeftDatasource, const QString &ALeftField, TvxDatasource *ARightDatasource,
                     const QString &ARightField, TvxQueryBuilderLinkPlace APlace);
    // A condition (taken over) between two data sources; the FROM group
    // derives the link's owner from it.
    TvxLink *AddLinkExpression(TSQLExpressionItem *AParsedExpression);
    TvxLink *AddLinkExpression(TSQLExpressionItem *AParsedExpression, TvxQueryBuilderLinkPlace APlace);
    TvxLink *AddLinkExpression(const QString &AExpression);
    TvxLink *AddLinkExpression(const QString &AExpression, TvxQueryBuilderLinkPlace APlace);
    // Splits a condition into links owned by the later of the two members.
    QList<TvxLink *> AddLinksFromExpression(TvxDatasource *ALeftDatasource, TvxDatasource *ARightDatasource,
                                            TSQLExpressionItem *AParsedExpression);
    QList<TvxLink *> AddLinksFromExpression(TvxDatasource *ALeftDatasource, TvxDatasource *ARightDatasource,
                                            const QString &AExpression);
    TvxLink *CreateFieldLink(TvxDatasource *ADataSource, TvxMetadataField *AField);
    // ARightDatasource joined by CROSS APPLY (the dialect must have it).
    TvxLink *AddCrossApplyLink(TvxDatasource *ALeftDatasource, TvxDatasource *ARightDatasource);
    // left.field = right.field, both columns bound to their sources.
    TSQLExpressionOperatorBinary *CreateExpressionOperator(TvxDatasource *ALeftDatasource, TSQLQualifiedName *ALeftField,
                                                           TvxDatasource *ARightDatasource,
                                                           TSQLQualifiedName *ARightField);
    bool HaveAnsiJoins() const;
    bool HaveWhereJoins() const;
    // Where a link made without an explicit place goes.
    bool UseANSIJoins() const;
    TvxLink *FindLink(TvxDatasource *Left, TSQLQualifiedName *LeftField, TvxDatasource *Right,
                      TSQLQualifiedName *RightField) const;
    void FindTablesByDBName(TSQLQualifiedName *AName, QList<TvxDatasource *> &ts);
    void UpdateLinks();

    // --- selection and link drawing
    const QList<TvxDatasource *> &DataSourcesSelection() const { return fDataSourcesSelection; }
    void SelectDataSource(TvxDatasource *ADataSource, bool ASelected);
    bool IsDataSourceSelected(TvxDatasource *ADataSource) const;
    void DeleteSelectionDataSources();
    TvxDatasource *StartFieldLinkDataSource() const { return fStartDataSource; }
    TvxMetadataField *StartFieldLinkField() const { return fStartField; }
    void SetStartFieldLink(TvxDatasource *ADataSource, TvxMetadataField *AField);
    // Every box of the tree redraws its selection frame.
    void UpdateDataSourcesSelectionUI();
    // The HideUnusedFields of every selected box takes the value.
    void SetSelectionHideUnusedFields(bool AValue);

    // --- derived tables from data sources already here (vxWrapInSubQuery.cpp)
    // The data sources (all of this member) can go into one derived table:
    // no CROSS or OUTER APPLY crosses the border of the set, and the joins
    // that cross it agree in kind and NATURAL flag.
    bool CanWrapInSubQuery(const QList<TvxDatasource *> &ADatasources);
    // Moves the data sources with the links among them into a new derived
    // table at APos (alias from AAliasBase) in the place of the first of
    // them; the rest of the query reads the derived table instead, through
    // exported columns (aliased where two of them share a name). On return
    // ADatasources holds only the derived table. Raises, changing nothing,
    // when CanWrapInSubQuery refuses.
    TvxDatasourceQuery *WrapInSubQuery(QList<TvxDatasource *> &ADatasources, const QString &AAliasBase, QPoint APos);
    // Replaces ADatasource (freed) by a derived table that selects from it.
    TvxDatasourceQuery *ConvertDatasourceToDerivedTable(TvxDatasource *ADatasource);

    // --- menus (vxUnionSubQueryMenus.cpp)
    // The menu of the member's button on the union bar.
    TvxPopupMenu *GetPopupMenu(QObject *AForControl) override;
    // The menu of the design pane's empty space.
    TvxPopupMenu *GetPopupMenuWA(QObject *AForControl);
    void AddUnionMenuItems(TvxMenuItem *AParent);
    void MoveLeftClick();
    void MoveRightClick();
    void EncloseInBracketsClick();
    void NewUnionSubQueryClick();
    void RemoveUnionSubQueryClick();
    // A new last member of the group with this member's SELECT and boxes.
    TvxUnionSubQuery *CopyUnionSubQueryClick();
    TvxDatasourceQuery *AddDerivedTableClick();
    TvxDataSourceObject *AddNewCteClick();
    TvxDataSourceObject *AddCteItemClick(TvxMenuItem *ASender);
    // The common table expressions this member may read, in WITH order.
    QList<TSQLWithClauseItem *> UsableCTEs() const;

    // --- layout XML
    void SaveLayout(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMElement &ASubQuery,
                    TSQLBuilder *ASQLBuilder);
    void LoadLayout(const vxplatform::IvxXMLDOMElement &AUnionSubQuery, TSQLBuilder *ASQLBuilder);

    // --- placement and short aliases (vxBoxPlacement.cpp, vxShortAliases.cpp)
    // The top-left corner of a free place for ADatasource's box among the
    // other boxes of this member.
    QPoint FindPos(TvxDatasource *ADatasource);
    // Places each of ADatasources (boxes of this member), in turn, where
    // FindPos finds room for it, each seeing the ones placed before it.
    void PlaceBoxes(const QList<TvxDatasource *> &ADatasources);
    // Gives ADatasource a short alias made from its name ("cus" for
    // Customers), unique in this member.
    void AssignShortAlias(TvxDatasource *ADatasource);
    static QString GenerateShortAlias1Char(const QString &AName);
    static QString GenerateShortAlias4Chars(const QString &AName);

    // Aliases: compared without letter case against the names the block's
    // FROM sources go by.
    bool IsUniqueAlias(TastTokenIdentifier *AAlias) const;
    bool IsUniqueAlias(const QString &AAlias) const;
    bool IsUniqueAliasFor(const QString &AAlias, TvxDatasource *ADataSource) const;
    // APrefix, APrefix1, APrefix2, ...: the first free one (the caller owns it).
    TastTokenIdentifier *CreateUniqueAlias(const QString &APrefix) const;
    TastTokenIdentifier *CreateUniqueAliasFor(const QString &APrefix, TvxDatasource *ADataSource) const;

    void GatherPrepareAndFixupContext(TastNodesList &ACTEList, TastNodesList &AFromSourcesList,
                                      bool AInclParentQueryFromSources) override;
    void CollectVisibleDatasources(QList<TvxQueryBuilderControlOwner *> &ADatasourcesList) override;

    // Binds ANode's references as if it stood in this block.
    void FixupNode(TastNodeBase *ANode, bool AInclParentQueryFromSources = true);
    // Binds the names of an ORDER BY of this block: to the common table
    // expressions it sees, never to a FROM source. Its names stay those of
    // the block's output columns or of its own sources (the select list
    // matches them); a source around a sub-query, the derived table itself
    // among them, is no scope of its ORDER BY.
    void FixupOrderBy(TastNodeBase *AOrderBy);

protected:
    TastNode *BuildResultAST() override;
    bool ReferencesDatasource(TvxQueryBuilderControlOwner *ADatasource) override;
    void ReplaceDatasource(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                           TvxFieldRenames *AFieldRenames) override;
    QObject *CreateControlInstance(int AIndex) override;
    bool IsControlVisible(int AIndex) override { return AIndex == 1 || (AIndex == 2 && IsUnionOperatorVisible()); }
    int GetControlsCount() const override { return 3; }

private:
    TSQLSubQuerySelectExpression *NewEmptySelect(bool AStar) const;
    // A clause of the cached result tree printed with the expression builder.
    QString CachedClauseString(TastNode *(*AClause)(TSQLSubQuerySelectExpression *));

    // Adds a catalog object's node and scrolls its box into view.
    TvxDatasource *AddObjectNode(TSQLFromSource *ANode, QPoint APos);
    // Makes the link for a settled condition and place.
    TvxLink *CreateLink(TSQLExpressionItem *ACondition, TvxQueryBuilderLinkPlace APlace);

    TvxSelectList *fSelectList = nullptr;
    TvxDatasourceGroup *fFrom = nullptr;
    QList<TvxDatasource *> fDataSourcesSelection;
    TvxDatasource *fStartDataSource = nullptr;
    TvxMetadataField *fStartField = nullptr;
};
