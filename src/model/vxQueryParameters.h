#pragma once
// Query parameters and their values.
//
// A query's parameters (":name", "?" and the dialect's other forms) are the
// parameter nodes of its result tree. TvxParametersList finds them in the tree
// of a query provider (the builder, a transformer), one TvxParameter record per
// occurrence, with the expression it belongs to (Parent) and the node that
// stands or falls with it when conditions are pruned (GroupParent). The value
// lists merge the occurrences into values a user fills in (one per name, one
// per unnamed occurrence) and carry the values over when the query reloads.
//
//   TvxParametersList params(builder);                 // follows the builder
//   TvxParameterValuesListWithParametersSource values(&params);
//   values.GetItemByName("p")->SetValue(5);
//
// Records hold pointers into the tree they were found in: the list drops them
// as soon as its source reports a change.

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

#include <memory>
#include <vector>

#include "core/vxUpdatable.h"
#include "platform/Exception.h"
#include "platform/FieldTypes.h"

class TastNode;
class TastNodeBase;
class TastNodeClass;
class TSQLBuilder;
class TSQLBuilderFast;
class TSQLExpressionParameter;
class TSQLSubSelectStatement;
class TvxMetadataField;
class TvxMetadataObject;
class TvxQueryBuilderCore;
class EvxSQLError;

// A source of a query tree: its SQL-changed notification and its current
// result tree (not a copy; owned by the provider).
class IvxQueryProvider
{
public:
    virtual ~IvxQueryProvider() = default;
    virtual TvxNotificationEvent *GetOnSQLUpdatedEvent() = 0;
    virtual TSQLSubSelectStatement *GetResultAst() = 0;
    // Fired when the provider is being destroyed, so that readers let go
    // of it; nil when the provider has none.
    virtual TvxNotificationEvent *GetOnProviderDestroyEvent() { return nullptr; }
};

// True when AClass is, or inherits from, one of the classes a parameter
// belongs to as a whole: an AND/OR list, NOT, a select item, TOP, an ORDER BY
// item, OFFSET, FETCH FIRST, LIMIT, OFFSET (as a clause of its own).
bool IsParameterParentClass(const TastNodeClass &AClass);

// Where a part of an expression lies in the expression's text.
struct TvxExpressionPartDescription
{
    QString Expression;
    // 1-based; PartEnd is the position after the part's last character.
    int PartStart = 0;
    int PartEnd = 0;
};

// Prints an expression and finds where one of its nodes lies in the text.
class TvxExpressionPartDescriptionBuilder
{
public:
    TvxExpressionPartDescriptionBuilder(TastNode *AExpression, TastNode *APart)
        : fExpression(AExpression), fPart(APart)
    {
    }
    // With ABuilder nil, the expression's SQL context's expression builder
    // (which must be a fast builder to give positions).
    TvxExpressionPartDescription GetResult(TSQLBuilderFast *ABuilder = nullptr);

private:
    TastNode *fExpression;
    TastNode *fPart;
};

// One occurrence of a parameter node.
class TvxParameter
{
public:
    // Asserts ANode.
    TvxParameter(TSQLExpressionParameter *ANode, int AOrder);

    const QString &Symbol() const { return fSymbol; }
    const QString &Name() const { return fName; }
    QString FullName() const { return fSymbol + fName; }
    vxplatform::TFieldType DataType() const { return fDataType; }
    void SetDataType(vxplatform::TFieldType AValue) { fDataType = AValue; }
    const QString &CompareOperator() const { return fCompareOperator; }
    const QString &ComparedField() const { return fComparedField; }
    const QString &ComparedObject() const { return fComparedObject; }
    TvxMetadataObject *MetadataObject() const { return fMetadataObject; }
    TvxMetadataField *MetadataField() const { return fMetadataField; }
    int Group() const { return fGroup; }
    int Order() const { return fOrder; }
    TastNode *Parent() const { return fParent; }
    TastNode *GroupParent() const { return fGroupParent; }
    TSQLExpressionParameter *AstNode() const { return fAstNode; }
    // Tells the trees the records were found in apart: two records with the
    // same serial come from the same, still living tree.
    quint64 TreeSerial() const { return fTreeSerial; }

    // Parent printed with ABuilder (nil: the context's expression builder);
    // empty without a parent.
    QString GetParentExpression(TSQLBuilder *ABuilder = nullptr) const;
    // Where the parameter lies in its parent's text; false (ADescription
    // untouched) without a parent.
    bool GetParentExpressionDescription(TvxExpressionPartDescription &ADescription,
                                        TSQLBuilderFast *ABuilder = nullptr) const;

private:
    friend class TvxParametersList;

    QString fSymbol;
    QString fName;
    vxplatform::TFieldType fDataType = vxplatform::ftUnknown;
    QString fCompareOperator;
    QString fComparedField;
    QString fComparedObject;
    TvxMetadataObject *fMetadataObject = nullptr;
    TvxMetadataField *fMetadataField = nullptr;
    int fGroup = 0;
    int fOrder = 0;
    TastNode *fParent = nullptr;
    TastNode *fGroupParent = nullptr;
    TSQLExpressionParameter *fAstNode = nullptr;
    quint64 fTreeSerial = 0;
};

using TvxParameterRecords = std::vector<std::unique_ptr<TvxParameter>>;

// The parameter occurrences of a provider's tree, found anew after every
// change of the source.
class TvxParametersList
{
public:
    // Empty, valid, without a source.
    TvxParametersList();
    explicit TvxParametersList(IvxQueryProvider *AQueryProvider);
    // Follows the builder's query.
    explicit TvxParametersList(TvxQueryBuilderCore *AQueryBuilder);
    virtual ~TvxParametersList();
    TvxParametersList(const TvxParametersList &) = delete;
    TvxParametersList &operator=(const TvxParametersList &) = delete;

    IvxQueryProvider *QueryProvider() const { return fQueryProvider; }
    // Subscribes to the new source and marks the list stale.
    void SetQueryProvider(IvxQueryProvider *AValue);
    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }
    // Fired (sender nil) when the list turns stale and when it reloads.
    TvxNotificationEvent *OnParametersUpdated() { return &fOnParametersUpdated; }
    bool ParametersValid() const { return fParametersValid; }

    // Reload first when stale.
    int Count();
    TvxParameter *GetItem(int AIndex);
    int IndexOf(const TvxParameter *AItem) const;

    // From the source's current tree (which must exist).
    void ReloadParameters();
    void ReloadParametersListFromAST(TastNodeBase *ATree);
    void SetParametersInvalid();
    void SetParametersValid() { fParametersValid = true; }

    // Every parameter occurrence under ARoot, sub-queries included, in
    // pre-order, with its parent and group parent.
    static TvxParameterRecords GetParametersFromAST(TastNodeBase *ARoot);

protected:
    virtual void ClearParameters();

private:
    void SourceSQLUpdated(QObject *ASender);
    void SourceDestroyed(QObject *ASender);

    IvxQueryProvider *fQueryProvider = nullptr;
    // A new serial is taken when the tree may have been replaced.
    quint64 fTreeSerial = 0;
    bool fTreeReplaced = true;
    const TastNodeBase *fLastTree = nullptr;
    TvxNotificationEvent fOnParametersUpdated;
    TvxParameterRecords fItems;
    TvxQueryBuilderCore *fQueryBuilder = nullptr;
    bool fParametersValid = true;
};

class TvxParameterValue;

// A value text that is not an SQL expression.
class EvxInvalidParameterValueExpression : public vxplatform::Exception
{
public:
    EvxInvalidParameterValueExpression(TvxParameterValue *AParameterValue, const QString &AExpression,
                                       const QString &ASQLError);
    QString ClassName() const override { return QStringLiteral("EvxInvalidParameterValueExpression"); }

    TvxParameterValue *ParameterValue = nullptr;
    QString Expression;
    // The parse error's message, empty when there was none.
    QString SQLError;
};

class EvxParameterNotFound : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxParameterNotFound"); }
};

// The value of all occurrences of one name, or of one unnamed occurrence.
class TvxParameterValue
{
public:
    // The value starts with AParameter as its one occurrence.
    TvxParameterValue(TvxParameter *AParameter, bool AOwnsItems);
    ~TvxParameterValue();
    TvxParameterValue(const TvxParameterValue &) = delete;
    TvxParameterValue &operator=(const TvxParameterValue &) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    TvxParameter *GetItem(int AIndex) const { return fItems.at(static_cast<size_t>(AIndex)); }
    void Add(TvxParameter *AParameter);
    bool Contains(const TvxParameter *AParameter) const;

    const QString &Name() const { return fName; }
    bool IsUnnamed() const { return fIsUnnamed; }
    const QVariant &Value() const { return fValue; }
    void SetValue(const QVariant &AValue) { fValue = AValue; }
    const QString &ValueExpression() const { return fValueExpression; }
    // A text that is not blank must parse as an expression, a list, a
    // condition or a sub-query, else EvxInvalidParameterValueExpression and
    // nothing changes.
    void SetValueExpression(const QString &AValue);
    vxplatform::TFieldType DataType() const { return fDataType; }
    void SetDataType(vxplatform::TFieldType AValue) { fDataType = AValue; }
    bool CanUseListExpression() const { return fCanUseListExpression; }

    // Neither a value nor an expression.
    bool IsEmpty() const { return !fValue.isValid() && fValueExpression.isEmpty(); }
    void ClearValue();
    // AText parsed in the context of the first occurrence (the caller owns
    // the tree); nil without occurrences. Raises when nothing parses.
    TastNode *ParseValueExpression(const QString &AText) const;

    // The catalog column shared by all occurrences, else nil.
    TvxMetadataField *MetadataField() const;
    TvxMetadataObject *MetadataObject() const;
    // Where the occurrences' column points through a one-column foreign key.
    bool IsForeignKey();
    TvxMetadataObject *ReferencedObject();
    TvxMetadataField *ReferencedField();

    // The node of the first occurrence when the value was made (compared
    // only, never read: it lets an unnamed value find its successor).
    const void *FirstNode() const { return fFirstNode; }
    quint64 FirstTreeSerial() const { return fFirstTreeSerial; }

private:
    void CalcReferenceInfo();

    std::vector<TvxParameter *> fItems;
    bool fOwnsItems;
    QString fName;
    bool fIsUnnamed = false;
    QVariant fValue;
    QString fValueExpression;
    vxplatform::TFieldType fDataType = vxplatform::ftUnknown;
    bool fCanUseListExpression = true;
    bool fIsReferenceInfoCalculated = false;
    QString fReferencedFieldName;
    TvxMetadataObject *fReferencedObject = nullptr;
    TvxMetadataField *fReferencedField = nullptr;
    const void *fFirstNode = nullptr;
    quint64 fFirstTreeSerial = 0;
};

// A list of values.
class TvxParameterValuesListBase
{
public:
    virtual ~TvxParameterValuesListBase() = default;

    virtual int GetCount() = 0;
    int Count() { return GetCount(); }
    virtual TvxParameterValue *GetItem(int AIndex) = 0;
    virtual void SetParameters(TvxParametersList *) {}

    // Exact (case-sensitive) name; -1 when none.
    int FindItemByName(const QString &AName);
    // Raises EvxParameterNotFound.
    TvxParameterValue *GetItemByName(const QString &AName);
    TvxParameterValue *FindValueByParameter(const TvxParameter *AParameter);

    // Fired after the values were rebuilt from their parameters.
    std::function<void(TvxParameterValuesListBase *ASender)> OnParametersReloaded;
};

// Values built on first use after they turned stale.
class TvxParameterValuesLazyList : public TvxParameterValuesListBase
{
public:
    int GetCount() override;
    TvxParameterValue *GetItem(int AIndex) override;

    // Builds the values from the records in order; values of the same names
    // (and of the same unnamed nodes) in the previous list carry over.
    void LoadValues(const QList<TvxParameter *> &AParameters, bool AOwnsItems);
    void SetParametersValid() { fParamsValid = true; }
    void SetParametersInvalid() { fParamsValid = false; }
    bool IsParametersValid() const { return fParamsValid; }

protected:
    virtual void ReloadValues() = 0;
    void FreeValues() { fItems.clear(); }

private:
    std::vector<std::unique_ptr<TvxParameterValue>> fItems;
    bool fParamsValid = false;
};

// The values of a parameters list, rebuilt after every change of it.
class TvxParameterValuesListWithParametersSource : public TvxParameterValuesLazyList
{
public:
    explicit TvxParameterValuesListWithParametersSource(TvxParametersList *AParameters);
    ~TvxParameterValuesListWithParametersSource() override;

    TvxParametersList *Parameters() const { return fParameters; }
    void SetParameters(TvxParametersList *AValue) override;

protected:
    void ReloadValues() override;

private:
    void ParametersUpdated(QObject *ASender);

    TvxParametersList *fParameters = nullptr;
};
