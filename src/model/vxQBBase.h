#pragma once
// The SQL builder component: prints a query builder's model as SQL text with
// formatting options of its own, tells its host when that text changes, hands
// SQL typed by the user back to the model, and keeps its options as a
// properties XML document.
//
//     TvxSQLBuilderPlainText sql;
//     sql.OnSQLUpdated = [&](QObject *) { editor->setPlainText(sql.Sql()); };
//     sql.SetQueryBuilder(core);
//
// Every formatting option lives in the owned text builder (SQLBuilder()); the
// component's option properties pass through to it. Option changes made
// between BeginUpdate and EndUpdate are reported once.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "core/vxSQLBuilder.h"
#include "model/vxQueryBuilderCore.h"

class TvxQueryBuilderCore;
class TastNode;
class TastNodeBase;

namespace vxplatform {
class IvxXMLDOMDocument;
class IvxXMLDOMElement;
} // namespace vxplatform


using TvxSQLBuilderNotifyEvent = std::function<void(QObject *ASender)>;
using TvxOnBeginBuildSQLForNode = std::function<void(QObject *ASender, TastNodeBase *ANode)>;
using TvxOnEndBuildSQLForNode = std::function<void(QObject *ASender, TastNodeBase *ANode)>;

class TvxBaseSQLBuilder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int RightMargin READ RightMargin WRITE SetRightMargin)
    Q_PROPERTY(SQLBuilderEnums::TvxKeywordFormat KeywordFormat READ KeywordFormat WRITE SetKeywordFormat)
    Q_PROPERTY(SQLBuilderEnums::TvxBuiltinFormat BuiltinFormat READ BuiltinFormat WRITE SetBuiltinFormat)
    Q_PROPERTY(bool QuoteAllIdentifiers READ QuoteAllIdentifiers WRITE SetQuoteAllIdentifiers)
    Q_PROPERTY(SQLBuilderEnums::TvxObjectPrefixSkipping ObjectPrefixSkipping READ ObjectPrefixSkipping WRITE
                   SetObjectPrefixSkipping)
    Q_PROPERTY(TSQLBuilderSelectFormat *MainQueryFormat READ MainQueryFormat WRITE SetMainQueryFormat)
    Q_PROPERTY(TSQLBuilderSelectFormat *ExpressionsSubQueryFormat READ ExpressionsSubQueryFormat WRITE
                   SetExpressionsSubQueryFormat)
    Q_PROPERTY(TSQLBuilderSelectFormat *FromSubQueryFormat READ FromSubQueryFormat WRITE SetFromSubQueryFormat)
    Q_PROPERTY(TSQLBuilderSelectFormat *CTESubQueryFormat READ CTESubQueryFormat WRITE SetCTESubQueryFormat)
    Q_PROPERTY(bool UseAltNames READ UseAltNames WRITE SetUseAltNames)
    Q_PROPERTY(bool ExpandVirtualFields READ ExpandVirtualFields WRITE SetExpandVirtualFields)
    Q_PROPERTY(bool ExpandVirtualObjects READ ExpandVirtualObjects WRITE SetExpandVirtualObjects)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode OuterKeywordInLinks READ OuterKeywordInLinks WRITE
                   SetOuterKeywordInLinks)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode InnerKeywordInLinks READ InnerKeywordInLinks WRITE
                   SetInnerKeywordInLinks)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode AsKeywordInExpressionAlias READ AsKeywordInExpressionAlias WRITE
                   SetAsKeywordInExpressionAlias)
    Q_PROPERTY(SQLBuilderEnums::TvxSkipKeywordMode AsKeywordInObjectAlias READ AsKeywordInObjectAlias WRITE
                   SetAsKeywordInObjectAlias)
    Q_PROPERTY(bool ParenthesizeANDGroups READ ParenthesizeANDGroups WRITE SetParenthesizeANDGroups)
    Q_PROPERTY(bool ParenthesizeSingleCriterion READ ParenthesizeSingleCriterion WRITE SetParenthesizeSingleCriterion)

public:
    explicit TvxBaseSQLBuilder(QObject *AOwner = nullptr);
    ~TvxBaseSQLBuilder() override;

    // Copies the target part and every formatting option of another SQL
    // builder component (not its binding or events).
    virtual void Assign(QObject *ASource);
    // Call once after the component's properties were streamed in: the text
    // is reported once (nothing is reported while loading).
    void BeginLoading() { fLoading = true; }
    virtual void Loaded();
    bool IsLoading() const { return fLoading; }

    void BeginUpdate() { fBuilder->BeginUpdate(); }
    void EndUpdate() { fBuilder->EndUpdate(); }
    bool IsUpdating() const { return fBuilder->GetIsUpdating(); }

    TSQLBuilder *SQLBuilder() const { return fBuilder.get(); }

    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }
    void SetQueryBuilder(TvxQueryBuilderCore *AValue) { DoSetQueryBuilder(AValue); }

    // The printed text of the target part (empty when unbound or empty).
    QString Sql() { return GetSql(); }
    // Raises when unbound; otherwise the model parses and loads the text.
    void SetSql(const QString &AValue) { SetSqlText(AValue); }

    // Prints one node with the component's options (empty for nil).
    QString BuildSQLText(TastNode *ANode);

    // The options as a "properties" document; writing reads the keys found
    // below the document element (ill-formed text is ignored).
    QString PropertiesXML() { return GetPropertiesXMLByXPath(QString(), QString()); }
    void SetPropertiesXML(const QString &AValue);
    // Only the nodes AIncludeXPath selects (with ancestors and descendants),
    // then without those AExcludeXPath selects; empty expressions do nothing.
    QString GetPropertiesXMLByXPath(const QString &AIncludeXPath, const QString &AExcludeXPath);
    void GetPropertiesXMLNodes(vxplatform::IvxXMLDOMDocument &ADoc, const vxplatform::IvxXMLDOMElement &ARootElement);
    void SetPropertiesXMLNodes(vxplatform::IvxXMLDOMDocument &ADoc, const vxplatform::IvxXMLDOMElement &ARootElement);

    // --- published options
    // What is printed: the whole query (vxqpQuery), the sub-query on the
    // builder's active page, or the active union member of that sub-query.
    TvxQueryPart TargetQueryPart() const { return fTargetQueryPart; }
    void SetTargetQueryPart(TvxQueryPart AValue);
    int RightMargin() const { return fBuilder->RightMargin(); }
    void SetRightMargin(int AValue) { fBuilder->SetRightMargin(AValue); }
    TvxKeywordFormat KeywordFormat() const { return fBuilder->KeywordFormat(); }
    void SetKeywordFormat(TvxKeywordFormat AValue) { fBuilder->SetKeywordFormat(AValue); }
    TvxBuiltinFormat BuiltinFormat() const { return fBuilder->BuiltinFormat(); }
    void SetBuiltinFormat(TvxBuiltinFormat AValue) { fBuilder->SetBuiltinFormat(AValue); }
    bool QuoteAllIdentifiers() const { return fBuilder->QuoteIdentifiers() == icAll; }
    void SetQuoteAllIdentifiers(bool AValue) { fBuilder->SetQuoteIdentifiers(AValue ? icAll : icIfNeed); }
    TvxObjectPrefixSkipping ObjectPrefixSkipping() const { return fBuilder->ObjectPrefixSkipping(); }
    void SetObjectPrefixSkipping(TvxObjectPrefixSkipping AValue) { fBuilder->SetObjectPrefixSkipping(AValue); }
    TSQLBuilderSelectFormat *MainQueryFormat() const { return fBuilder->MainQueryFormat(); }
    void SetMainQueryFormat(TSQLBuilderSelectFormat *AValue) { fBuilder->SetMainQueryFormat(AValue); }
    TSQLBuilderSelectFormat *ExpressionsSubQueryFormat() const { return fBuilder->ExpressionsSubQueryFormat(); }
    void SetExpressionsSubQueryFormat(TSQLBuilderSelectFormat *AValue) { fBuilder->SetExpressionsSubQueryFormat(AValue); }
    TSQLBuilderSelectFormat *FromSubQueryFormat() const { return fBuilder->FromSubQueryFormat(); }
    void SetFromSubQueryFormat(TSQLBuilderSelectFormat *AValue) { fBuilder->SetFromSubQueryFormat(AValue); }
    TSQLBuilderSelectFormat *CTESubQueryFormat() const { return fBuilder->CTESubQueryFormat(); }
    void SetCTESubQueryFormat(TSQLBuilderSelectFormat *AValue) { fBuilder->SetCTESubQueryFormat(AValue); }
    bool UseAltNames() const { return fBuilder->UseAltNames(); }
    void SetUseAltNames(bool AValue) { fBuilder->SetUseAltNames(AValue); }
    bool ExpandVirtualFields() const { return fBuilder->ExpandVirtualFields(); }
    void SetExpandVirtualFields(bool AValue) { fBuilder->SetExpandVirtualFields(AValue); }
    bool ExpandVirtualObjects() const { return fBuilder->ExpandVirtualObjects(); }
    void SetExpandVirtualObjects(bool AValue) { fBuilder->SetExpandVirtualObjects(AValue); }
    TvxSkipKeywordMode OuterKeywordInLinks() const { return fBuilder->OuterKeywordInLinks(); }
    void SetOuterKeywordInLinks(TvxSkipKeywordMode AValue) { fBuilder->SetOuterKeywordInLinks(AValue); }
    TvxSkipKeywordMode InnerKeywordInLinks() const { return fBuilder->InnerKeywordInLinks(); }
    void SetInnerKeywordInLinks(TvxSkipKeywordMode AValue) { fBuilder->SetInnerKeywordInLinks(AValue); }
    TvxSkipKeywordMode AsKeywordInExpressionAlias() const { return fBuilder->AsKeywordInExpressionAlias(); }
    void SetAsKeywordInExpressionAlias(TvxSkipKeywordMode AValue) { fBuilder->SetAsKeywordInExpressionAlias(AValue); }
    TvxSkipKeywordMode AsKeywordInObjectAlias() const { return fBuilder->AsKeywordInObjectAlias(); }
    void SetAsKeywordInObjectAlias(TvxSkipKeywordMode AValue) { fBuilder->SetAsKeywordInObjectAlias(AValue); }
    bool ParenthesizeANDGroups() const { return fBuilder->ParenthesizeANDGroups(); }
    void SetParenthesizeANDGroups(bool AValue) { fBuilder->SetParenthesizeANDGroups(AValue); }
    bool ParenthesizeSingleCriterion() const { return fBuilder->ParenthesizeSingleCriterion(); }
    void SetParenthesizeSingleCriterion(bool AValue) { fBuilder->SetParenthesizeSingleCriterion(AValue); }

    // --- events (sender: the component)
    TvxSQLBuilderNotifyEvent OnQueryPartChanging;
    TvxSQLBuilderNotifyEvent OnSQLUpdated;
    TvxSQLBuilderNotifyEvent OnQueryPartChanged;
    TvxOnBeginBuildSQLForNode OnBeginBuildSQLForNode;
    TvxOnEndBuildSQLForNode OnEndBuildSQLForNode;

protected:
    // Must be called by the most derived constructor (it calls CreateSQLBuilder).
    void Initialize();
    virtual QString GetSql();
    virtual void SetSqlText(const QString &AValue);
    virtual void DoSetQueryBuilder(TvxQueryBuilderCore *AValue);
    // The text builder to own, with every option at its default.
    virtual TSQLBuilder *CreateSQLBuilder() = 0;
    // The bound builder's dialect changed; nothing to do here.
    virtual void SyntaxProviderChanged() {}

    void DoSQLUpdated();

private:
    void BuilderOptionsUpdated(QObject *ASender);
    void QueryBuilderSqlUpdated(QObject *ASender);
    void QueryBuilderDestroying(QObject *ASender);
    void ActiveSubQueryChanging(QObject *ASender);
    void ActiveSubQueryChanged(QObject *ASender);
    void ActiveUnionSubQueryChanging(QObject *ASender);
    void ActiveUnionSubQueryChanged(QObject *ASender);
    void ContextSyntaxProviderChanged(QObject *ASender);
    void Unsubscribe();

    std::unique_ptr<TSQLBuilder> fBuilder;
    TvxQueryBuilderCore *fQueryBuilder = nullptr;
    TvxQueryPart fTargetQueryPart = vxqpQuery;
    bool fLoading = false;
};
