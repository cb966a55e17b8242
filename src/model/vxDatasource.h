#pragma once
// Data sources: the items of a FROM clause as the user sees them, a box on
// the design pane with a caption, an icon and the item's fields, each field
// with a check mark that returns the column from the query.
//
//   TvxDatasource          any FROM source (a table function, a VALUES list)
//     TvxDataSourceObject  a table, view, procedure, synonym or CTE reference
//     TvxDatasourceQuery   a derived table (a sub-query in FROM)
//
// The model keeps caption, marked fields, box geometry, alias, join kind and
// links whether or not the box exists; the box (IvxDatasourceControl) shows
// them and hands its geometry back before it goes.

#include <QList>
#include <QRect>
#include <QString>

#include <memory>

#include "model/vxDatasourceGroup.h"

class TvxDatasourceQuery;
class TvxLink;
class TvxMenuItem;
class TvxMetadataField;
class TvxMetadataFieldsList;
class TvxMetadataRelation;
class TvxPopupMenu;
class TvxSubQuery;
class TvxSelectList;
class TSQLAliasObjectAlias;
class TSQLDatabaseObject;

// The box of a data source.
class IvxDatasourceControl : public IvxControl
{
public:
    virtual void LoadFields(TvxBaseSQLContext *ASQLContext, TvxMetadataFieldsList *AFields) = 0;
    // The marked fields; a nil entry stands for "*".
    virtual void SetCheckedFields(const QList<TvxMetadataField *> &AFields) = 0;
    virtual QString GetCaption() = 0;
    virtual void SetCaption(const QString &ACaption) = 0;
    // The rectangle of the field's row (empty when it has none).
    virtual QRect GetFieldRect(const QString &AFieldName) = 0;
    virtual void UpdateHeight() = 0;
    virtual void TuneSize() = 0;
    // Geometry, in design-pane coordinates (scroll position included).
    virtual QRect Geometry() = 0;
    virtual void SetGeometry(const QRect &ARect) = 0;
    virtual bool Collapsed() = 0;
    virtual void Collapse() = 0;
    virtual void SetIconIndex(int AIndex) = 0;
    // Asks (through the event loop) for the data source's natural links to be
    // renewed.
    virtual void PostUpdateNaturalLinks() = 0;
};

// What the data-source menus read and toggle on a box: the state the box
// keeps for itself (filter row, unused fields hidden) and its focused field.
// A box without it has no toggles and no focused field.
class IvxDatasourceBoxState
{
public:
    virtual ~IvxDatasourceBoxState() = default;
    virtual bool FilterCollapsed() = 0;
    virtual void SetFilterCollapsed(bool AValue) = 0;
    virtual bool HideUnusedFields() = 0;
    virtual void SetHideUnusedFields(bool AValue) = 0;
    // The field of the focused row of the box's field list, or nil.
    virtual TvxMetadataField *GetFocusedField() = 0;
    // Brings the box forward and focuses its field list.
    virtual void SetFocus() = 0;
};

enum TvxDatasourceType { dtTable, dtView, dtStoredProc, dtFunction, dtSubQuery, dtOther };

class TvxDatasource : public TvxDatasourceBase
{
    Q_OBJECT

public:
    // AOwner: the top group; AUpdateParent: the group the data source joins.
    TvxDatasource(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder, TvxDatasourceGroup *AUpdateParent);
    ~TvxDatasource() override;

    // Asks OnBeforeDeleteDatasource (once); false when the application
    // refuses. Whoever deletes a data source asks this first: a refused
    // deletion must not reach the destructor.
    bool DoBeforeDelete();
    // Deletes the data source unless the application refuses; true when it
    // went.
    bool Delete();

    TvxDatasourceType DatasourceType() const { return fDatasourceType; }
    QString Caption() const { return fCaption; }
    // The alias, "" when there is none; writing "" removes it.
    QString Alias() const;
    virtual void SetAlias(const QString &AValue);
    TSQLAliasObjectAlias *AliasAST() const;
    // The alias as written, else the object's name.
    QString NameInQuery();
    TvxMetadataFieldsList *Fields() const;
    TSQLFromSource *DatasourceAST() const { return astFromSource; }
    TvxMetadataObject *MetadataObject() const;

    QObject *DSControl() const { return GetControls(0); }
    IvxDatasourceControl *IDSControl() const;

    // Box geometry: the box's while it exists, the recorded values otherwise.
    int Left();
    int Top();
    int Width();
    int Height();
    void SetLeft(int AValue);
    void SetTop(int AValue);
    void SetWidth(int AValue);
    void SetHeight(int AValue);
    int IconIndex() const;

    virtual void RefreshMetadata();
    virtual bool IsQueryBased() const { return false; }
    virtual QString GetObjectNameText();

    bool LoadFromAST(TSQLFromSource *fs) override;
    void UpdateChecks() override;
    void GetDatasources(QList<TvxDatasource *> &AList) override;
    void SaveLayout(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMElement &AElement,
                    TSQLBuilder *ASQLBuilder) override;
    void LoadLayout(const vxplatform::IvxXMLDOMElement &AElement, TSQLBuilder *ASQLBuilder) override;
    void CollectVisibleDatasources(QList<TvxQueryBuilderControlOwner *> &ADatasourcesList) override;

    // --- marked fields
    bool IsFieldSelected(TvxMetadataField *AField) const;
    // The marked fields; a nil entry stands for "*".
    const QList<TvxMetadataField *> &CheckedFields() const { return fCheckedFields; }
    // Every field of the data source gets an output row in its union part's
    // select list (an existing row is reused), or loses it.
    void CheckAllFields();
    void UncheckAllFields();
    QRect CalcFieldRect(TSQLQualifiedName *Field);

    // Frees the data source without asking OnBeforeDeleteDatasource: for
    // taking back an adding that failed half-way.
    void Discard();

    // --- menus (vxDatasourceMenus.cpp)
    // The box's menu: the selection's when this data source is one of two
    // or more selected, else the data source's own.
    TvxPopupMenu *GetPopupMenu(QObject *AForControl) override;
    IvxDatasourceBoxState *IBoxState() const;
    TvxMetadataField *GetFocusedField() const;
    void AddLinkMenuItems();
    void FillLinkedObjectsPopupMenu(TvxMenuItem *AParentMenuItem);
    // The item's relation: finds the related object already linked on every
    // field pair (its box takes the focus) or adds it and links the pairs
    // not linked yet; answers the data source on the other side (nil when
    // the item has no relation or the adding was vetoed).
    TvxDatasource *AddLinkedObjectHandler(TvxMenuItem *ASender);
    bool CanAddLinks(TvxMetadataRelation *ARelation, TvxDatasource *AKeyDatasource, TvxDatasource *AChildDatasource);
    TvxDatasource *FindLinkedDatasource(const QList<TvxDatasource *> &ADatasources, TvxMetadataRelation *ARelation,
                                        TvxDatasource *AChildDatasource, TvxDatasource *AKeyDatasource);
    bool IsInSelectionMode() const;
    void CheckAllClick() { CheckAllFields(); }
    void UncheckAllClick() { UncheckAllFields(); }
    void StartLinkClick();
    TvxLink *CreateLinkClick();
    void DeleteSelectedObjectsClick();
    void HideUnusedFieldsOfSelectionClick();
    void ShowUnusedFieldsOfSelectionClick();
    void AutofitSelectionHeightClick();
    void AutofitHeightClick();
    TvxDatasourceQuery *WrapInDerivedTableClick();
    void FilterFieldsByNameClick();
    void ToggleHideUnusedFieldsClick();

    void UpdateCaption();
    void SetCaption(const QString &AValue);
    void UpdateIcon();
    void SortFieldsList();
    void UpdateNaturalLinks();

protected:
    void AddSingleMenuTail(bool AWithLinkedObjects);
    void BuildSelectionMenu();
    QObject *CreateControlInstance(int AIndex) override;
    int GetControlsCount() const override { return 1; }
    void DoAfterUpdated() override;
    QString GetDataSourceName() override;
    void DoSyntaxProviderChanged() override;
    void UpdateDatasourceType();
    void EnsureValuesAlias();
    void FieldsListUpdated(QObject *ASender);
    void RemoveVanishedFieldReferences();
    // References to columns that were renamed between AOld and ANew take the
    // new names.
    void RenameFieldReferences(TvxMetadataFieldsList *AOld, TvxMetadataFieldsList *ANew);
    // Whether the subtree reads one of the fields from this data source.
    bool RefersToFields(TastNodeBase *ANode, TvxMetadataFieldsList *AFields) const;
    void RemoveReferencesToFields(TvxSelectList *AList, TvxMetadataFieldsList *AFields);
    // Takes the data source out of its union member before it goes.
    void Detach();

    TvxDatasourceType fDatasourceType = dtOther;
    QString fCaption;
    QList<TvxMetadataField *> fCheckedFields;
    int fLeft = 0;
    int fTop = 0;
    int fWidth = 0;
    int fHeight = 0;
    bool fOnBeforeDeleteCalled = false;
    bool fDetached = false;
    std::unique_ptr<TvxMetadataFieldsList> fOldFieldsList;
    TvxMetadataFieldsList *fSubscribedFields = nullptr;
};

class TvxDataSourceObject : public TvxDatasource
{
    Q_OBJECT

public:
    TvxDataSourceObject(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                        TvxDatasourceGroup *AUpdateParent);
    ~TvxDataSourceObject() override;

    TSQLFromObject *DatasourceAST() const;
    TSQLDatabaseObject *DatabaseObject() const;
    QString ObjectName() const;
    // The query of the common table expression the object names, or nil.
    TvxSubQuery *SubQueryCTE() const { return fSubQueryCTE; }

    bool LoadFromAST(TSQLFromSource *fs) override;
    QString GetObjectNameText() override;
    bool IsQueryBased() const override { return fSubQueryCTE != nullptr; }
    TvxPopupMenu *GetPopupMenu(QObject *AForControl) override;
    // Binds a CTE reference (run once, after the first update).
    void FinalizeLoading();
    // The common table expression read is deleted while this object stays:
    // it lets go of it and then names an object of that name.
    void ForgetCTE();

protected:
    void DoAfterUpdated() override;
    QString GetDataSourceName() override;

private:
    void CTEFieldsUpdated(QObject *ASender);
    void CTEDestroyed(QObject *ASender);
    void UnsubscribeCTE();

    TvxSubQuery *fSubQueryCTE = nullptr;
    TvxMetadataFieldsList *fCTEFields = nullptr;
    bool fLoadingCompleted = false;
};

class TvxDatasourceQuery : public TvxDatasource
{
    Q_OBJECT

public:
    TvxDatasourceQuery(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                       TvxDatasourceGroup *AUpdateParent);
    ~TvxDatasourceQuery() override;

    // The derived table's query.
    TvxSubQuery *Query() const { return fQuery; }
    bool LoadFromAST(TSQLFromSource *fs) override;
    void RefreshMetadata() override;
    bool IsQueryBased() const override { return true; }
    void SwitchToSubqueryTab();
    void SwitchToDerivedTableClick() { SwitchToSubqueryTab(); }
    TvxPopupMenu *GetPopupMenu(QObject *AForControl) override;

private:
    void QueryFieldsUpdated(QObject *ASender);
    void SyncFieldsFromQuery();
    void UnsubscribeQuery();

    TvxSubQuery *fQuery = nullptr;
};

// The class of data source that a FROM-source node becomes.
enum class TvxDatasourceKind { Plain, Object, Query };
TvxDatasourceKind DatasourceKindFor(TSQLFromSource *ANode);
// Makes the data source for ANode (not loaded yet).
TvxDatasource *CreateDatasourceFor(TvxDatasourceKind AKind, TvxDatasourceGroup *AOwner,
                                   TvxQueryBuilderCore *AQueryBuilder, TvxDatasourceGroup *AUpdateParent);
