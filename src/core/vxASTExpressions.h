#pragma once
// Expression nodes: every value, operator, call and condition inside a
// statement is a TSQLExpressionItem.
//
// Families:
//   TSQLExpressionItemWithList        an owned run of items (constants, CASE,
//                                     the AND/OR groups of vxASTLogical.h)
//   TSQLExpressionExpressionItem      one operand in LExpression (brackets,
//                                     NOT, operations, operators, predicates,
//                                     casts)
//   the rest                          columns, parameters, functions,
//                                     aggregates, sub-queries, lists
//
// Building a condition by hand:
//   auto *cmp = TSQLExpressionOperatorBinary::Create(ctx, a, QStringLiteral("="), one);
//   auto *c = TSQLExpressionConstant::Create(ctx);  c->Keyword(QStringLiteral("Null"));
// Every node owns the nodes handed to it.

#include <QPointer>
#include <QString>

#include "core/vxAST.h"
#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"

#include "platform/FieldTypes.h"

class TSQLSubSelectStatement;
class TSQLObjectColumn;
class TSQLDatabaseObject;
class TSQLOrderByClause;
class TvxMetadataObject;
class TvxMetadataField;

enum TSQLAggregateParamPrefix { ppAll, ppDistinct, ppUnique };
enum TSQLCompareWithSet { cwsAll, cwsSome, cwsAny };

// ---------------------------------------------------------------------------
// Base

class TSQLExpressionItem : public TastNode
{
    VX_AST_CLASS(TSQLExpressionItem, TastNode)

public:
    // The result type; set by the dialect's type calculation or a parser.
    vxplatform::TFieldType DataType = vxplatform::ftUnknown;
    QString DataTypeName;

    // Frees, in every operation of the condition, the left operand that
    // writes the same SQL as e. The base does nothing.
    virtual void RemoveLExpression(TSQLExpressionItem *e);
    // Gives every operation of the condition that lacks its left operand its
    // own clone of e. The base does nothing.
    virtual void RestoreLExpression(TSQLExpressionItem *e);
    // Whether the node is a condition (a truth value).
    virtual bool IsLogical();
    // Splits a condition: returns the node that is to stand in the caller's
    // place of this node and reports the left operand in ei (nil when none).
    // The base wraps the node into "node = True". A NOT may free itself: go
    // on with the returned node.
    virtual TSQLExpressionItem *FindExpressionItem(TSQLExpressionItem *&ei);
    // Writes the node as a condition; the base writes BuildSQL.
    virtual void BuildSQLCosmetic(TSQLBuilder *Builder, TSQLBuilderSelectFormat *SelectFormat,
                                  TSQLBuilderConditionFormat *Format, int Level, bool parenWritten);

    // An expression never drops one of its children: the clause drops it whole.
    void RemoveFieldsReferencingDatasource(TastNodeBase *fs) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// ---------------------------------------------------------------------------
// Auxiliary nodes

class TSQLOperator : public TastNode
{
    VX_AST_CLASS(TSQLOperator, TastNode)

public:
    QString OperatorName;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    void Init(const QString &AOperatorName) { OperatorName = AOperatorName; }
};

// A data type in a cast; the base writes nothing.
class TSQLType : public TastNode
{
    VX_AST_CLASS(TSQLType, TastNode)
};

class TSQLTypeStandard : public TSQLType
{
    VX_AST_CLASS(TSQLTypeStandard, TSQLType)

public:
    // The type as written (name, length, precision ...).
    TastChild<TastNodeWithList> Tokens;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLTypeUser : public TSQLType
{
    VX_AST_CLASS(TSQLTypeUser, TSQLType)

public:
    TastChild<TSQLQualifiedName> TypeName;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// One WHEN branch of a CASE.
class TSQLCaseFunctionItem : public TastNode
{
    VX_AST_CLASS(TSQLCaseFunctionItem, TastNode)

public:
    TastChild<TSQLExpressionItem> Test;
    TastChild<TSQLExpressionItem> Result;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void Init(TSQLExpressionItem *ATest, TSQLExpressionItem *AResult);
};

// A comma list of expressions.
class TSQLExpressionsList : public TastNodeWithList
{
    VX_AST_CLASS(TSQLExpressionsList, TastNodeWithList)

public:
    TSQLExpressionItem *Items(int AIndex) const
    {
        return static_cast<TSQLExpressionItem *>(TastNodeWithList::Items(AIndex));
    }
    void SetItems(int AIndex, TSQLExpressionItem *AValue) { TastNodeWithList::SetItems(AIndex, AValue); }
    // Items separated by "," and a space of new-line index 2.
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// Items of ANode separated by "," and a space of new-line index 2.
void vxBuildCommaList(TastNodeWithList *AList, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

// ---------------------------------------------------------------------------
// List nodes

class TSQLExpressionItemWithList : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionItemWithList, TSQLExpressionItem)

public:
    ~TSQLExpressionItemWithList() override;

    int Add(TastNode *AItem);
    void Insert(int AIndex, TastNode *AItem);
    // The same with a handle, which lets go of the node once the list holds it.
    int Add(TvxOwned<TastNode> AItem)
    {
        const int index = Add(AItem.get());
        AItem.release();
        return index;
    }
    void Insert(int AIndex, TvxOwned<TastNode> AItem)
    {
        Insert(AIndex, AItem.get());
        AItem.release();
    }
    // Frees the item.
    void Delete(int AIndex);
    // Frees the item; returns the index it had, or -1.
    int Remove(TastNode *AItem);
    // Take an item out without freeing it.
    TastNode *Extract(TastNode *AItem);
    TastNode *Extract(int AIndex);
    void Clear();
    int IndexOf(TastNode *AItem) const { return static_cast<int>(fItems.indexOf(AItem)); }
    TastNode *Items(int AIndex) const;
    // Replaces the item (the old one is freed).
    void SetItems(int AIndex, TastNode *AValue);
    int Count() const { return static_cast<int>(fItems.size()); }
    // Growing appends empty slots (fill them before writing or walking);
    // shrinking frees the items cut off.
    void SetCount(int AValue);

    // Every item, each but the last followed by "," and a space.
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // Registered children with the items between those of the ancestors of
    // the node's own class and those of the class itself.
    void GetMyChildren(TastNodesList &AList) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

    TastItems<TastNode> fItems;
};

class TSQLExpressionItemWithExpressionList : public TSQLExpressionItemWithList
{
    VX_AST_CLASS(TSQLExpressionItemWithExpressionList, TSQLExpressionItemWithList)

public:
    int Add(TSQLExpressionItem *AItem) { return TSQLExpressionItemWithList::Add(AItem); }
    int Add(TvxOwned<TSQLExpressionItem> AItem) { return TSQLExpressionItemWithList::Add(std::move(AItem)); }
    void Insert(int AIndex, TSQLExpressionItem *AItem) { TSQLExpressionItemWithList::Insert(AIndex, AItem); }
    void Insert(int AIndex, TvxOwned<TSQLExpressionItem> AItem)
    {
        TSQLExpressionItemWithList::Insert(AIndex, std::move(AItem));
    }
    TSQLExpressionItem *Extract(TSQLExpressionItem *AItem)
    {
        return static_cast<TSQLExpressionItem *>(TSQLExpressionItemWithList::Extract(AItem));
    }
    TSQLExpressionItem *Extract(int AIndex)
    {
        return static_cast<TSQLExpressionItem *>(TSQLExpressionItemWithList::Extract(AIndex));
    }
    TSQLExpressionItem *Items(int AIndex) const
    {
        return static_cast<TSQLExpressionItem *>(TSQLExpressionItemWithList::Items(AIndex));
    }
    void SetItems(int AIndex, TSQLExpressionItem *AValue) { TSQLExpressionItemWithList::SetItems(AIndex, AValue); }
};

// A run of tokens, spaces and other nodes written one after another: literals,
// keywords such as NULL or DEFAULT, and constructs that need no structure.
class TSQLExpressionConstant : public TSQLExpressionItemWithList
{
    VX_AST_CLASS(TSQLExpressionConstant, TSQLExpressionItemWithList)

public:
    TastNodeSpace *AddSpace(int ANewLineIndex);
    TastNode *AddNode(TastNode *ANode, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastNode *AddNode(TvxOwned<TastNode> ANode, bool SpaceBefore = false, int ANewLineIndex = 3)
    {
        TastNode *node = AddNode(ANode.get(), SpaceBefore, ANewLineIndex);
        ANode.release();
        return node;
    }
    TastTokenKeyword *AddKeyword(const QString &AKeyword, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenBuiltin *AddBuiltin(const QString &ABuiltin, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenIdentifier *AddIdentifier(const QString &AIdentifier, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenSymbol *AddSymbol(const QString &ASymbol, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenNumber *AddNumber(const QString &ANumber, bool SpaceBefore = false, int ANewLineIndex = 3);
    TastTokenString *AddString(const QString &AString, bool SpaceBefore = false, int ANewLineIndex = 3);

    // Chaining forms (no space before, new-line index 2); each returns the constant.
    TSQLExpressionConstant *Space(int ANewLineIndex);
    TSQLExpressionConstant *Node(TastNode *ANode);
    TSQLExpressionConstant *Keyword(const QString &AText);
    TSQLExpressionConstant *Builtin(const QString &AText);
    TSQLExpressionConstant *Identifier(const QString &AText);
    TSQLExpressionConstant *Symbol(const QString &AText);
    TSQLExpressionConstant *Number(const QString &AText);
    // AText is the token text of a string literal, quotes included (as read).
    TSQLExpressionConstant *String_(const QString &AText);
    // The literal of any text, such as one a user typed: quoted, inner
    // quotes doubled (QuoteStringLiteral).
    TSQLExpressionConstant *StringLiteral(const QString &AText);

    // Every item in order, nothing between them.
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLExpressionCaseFunction : public TSQLExpressionItemWithList
{
    VX_AST_CLASS(TSQLExpressionCaseFunction, TSQLExpressionItemWithList)

public:
    TastChild<TSQLExpressionItem> Value;
    TastChild<TSQLExpressionItem> ElseExpression;

    TSQLCaseFunctionItem *Items(int AIndex) const
    {
        return static_cast<TSQLCaseFunctionItem *>(TSQLExpressionItemWithList::Items(AIndex));
    }
    // A new branch WHEN ATest THEN AResult, appended.
    TSQLCaseFunctionItem *AddBranch(TSQLExpressionItem *ATest, TSQLExpressionItem *AResult);
    TSQLCaseFunctionItem *AddBranch(TvxOwned<TSQLExpressionItem> ATest, TvxOwned<TSQLExpressionItem> AResult);

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// ---------------------------------------------------------------------------
// Values, calls and lists

class TSQLExpressionColumn : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionColumn, TSQLExpressionItem)

public:
    TastChild<TSQLObjectColumn> Column;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void Init(TSQLObjectColumn *AColumn);
};

class TSQLExpressionTableRow : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionTableRow, TSQLExpressionItem)

public:
    TastChild<TSQLDatabaseObject> ObjectName;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionVariable : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionVariable, TSQLExpressionItem)

public:
    TastChild<TastToken> Variable;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionParameter : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionParameter, TSQLExpressionItem)

public:
    // Annotations of the binding pass (plain data; catalog objects not owned).
    // The field is usually the bound column's own copy, which may go before
    // the parameter (or stay behind with the original of a cloned tree): both
    // references are weak and read as null once their object is gone.
    QString CompareOperator;
    QString ComparedField;
    QString ComparedObject;
    QPointer<TvxMetadataObject> MetadataObject;
    QPointer<TvxMetadataField> MetadataField;
    int Group = 0;

    TastChild<TastTokenSymbol> Symbol;
    TastChild<TastToken> Name;
    TastChild<TastNode> Value;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    void Init(TastToken *AName);
};

class TSQLExpressionFunction : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionFunction, TSQLExpressionItem)

public:
    TastChild<TSQLQualifiedName> Name;
    TastChild<TastNodeWithList> Params;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // The name: a built-in name in the dialect's spelling, any other as is.
    void BuildFunctionName(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionLogicalFunction : public TSQLExpressionFunction
{
    VX_AST_CLASS(TSQLExpressionLogicalFunction, TSQLExpressionFunction)

public:
    bool IsLogical() override { return true; }
};

// SUBSTRING (x FROM y FOR z).
class TSQLExpressionFunctionSubString : public TSQLExpressionFunction
{
    VX_AST_CLASS(TSQLExpressionFunctionSubString, TSQLExpressionFunction)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLExpressionAggregate : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionAggregate, TSQLExpressionItem)

public:
    TastChild<TSQLQualifiedName> Name;
    // Nil writes "*".
    TastChild<TSQLExpressionsList> Params;
    TastChild<TSQLOrderByClause> OrderBy;
    TSQLAggregateParamPrefix Prefix = ppAll;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildFunctionName(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// A scalar sub-query.
class TSQLExpressionSelect : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionSelect, TSQLExpressionItem)

public:
    TastChild<TSQLSubSelectStatement> SubQuery;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionIfExpression : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionIfExpression, TSQLExpressionItem)

public:
    TastChild<TSQLExpressionItem> Condition;
    TastChild<TSQLExpressionItem> ThenExpression;
    TastChild<TSQLExpressionItem> ElseExpression;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// A bracketed list of expressions (a row value).
class TSQLExpressionExpressionsList : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionExpressionsList, TSQLExpressionItem)

public:
    TastChild<TSQLExpressionsList> Items;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// Nodes written one after another; Logical says whether they form a condition.
class TSQLExpressionNodesList : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionNodesList, TSQLExpressionItem)

public:
    TastChild<TastNodeWithList> Items;
    bool Logical = false;

    bool IsLogical() override { return Logical; }
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // Copies Logical too (a filtered clone does not).
    void Assign(TastNodeBase *ASource);
    TastNodeBase *CloneInto(TvxBaseSQLContext *ASQLContext) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionFulltextSearchItem : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionFulltextSearchItem, TSQLExpressionItem)

public:
    TastChild<TastToken> FunctionName;
    TastChild<TSQLObjectColumn> Column;
    TastChild<TastToken> What;

    bool IsLogical() override { return true; }
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// ---------------------------------------------------------------------------
// Single-operand nodes

class TSQLExpressionExpressionItem : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionExpressionItem, TSQLExpressionItem)

public:
    TastChild<TSQLExpressionItem> LExpression;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // Writes LExpression alone (nothing when nil).
    void BuildSQLExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void Init(TSQLExpressionItem *ALExpression) { LExpression.Set(ALExpression); }
};

class TSQLExpressionBrackets : public TSQLExpressionExpressionItem
{
    VX_AST_CLASS(TSQLExpressionBrackets, TSQLExpressionExpressionItem)

public:
    bool IsLogical() override;
    void RemoveLExpression(TSQLExpressionItem *e) override;
    void RestoreLExpression(TSQLExpressionItem *e) override;
    TSQLExpressionItem *FindExpressionItem(TSQLExpressionItem *&ei) override;
    void BuildSQLCosmetic(TSQLBuilder *Builder, TSQLBuilderSelectFormat *SelectFormat,
                          TSQLBuilderConditionFormat *Format, int Level, bool parenWritten) override;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLExpressionNot : public TSQLExpressionExpressionItem
{
    VX_AST_CLASS(TSQLExpressionNot, TSQLExpressionExpressionItem)

public:
    bool IsLogical() override { return true; }
    void RemoveLExpression(TSQLExpressionItem *e) override;
    void RestoreLExpression(TSQLExpressionItem *e) override;
    TSQLExpressionItem *FindExpressionItem(TSQLExpressionItem *&ei) override;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// x.field, or x.* without a field name.
class TSQLExpressionFieldSelection : public TSQLExpressionExpressionItem
{
    VX_AST_CLASS(TSQLExpressionFieldSelection, TSQLExpressionExpressionItem)

public:
    TastChild<TastToken> FieldName;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionMethodCall : public TSQLExpressionExpressionItem
{
    VX_AST_CLASS(TSQLExpressionMethodCall, TSQLExpressionExpressionItem)

public:
    TastChild<TSQLExpressionItem> MethodCall;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// ---------------------------------------------------------------------------
// Operations: LExpression is the left operand of a condition.

class TSQLExpressionOperation : public TSQLExpressionExpressionItem
{
    VX_AST_CLASS(TSQLExpressionOperation, TSQLExpressionExpressionItem)

public:
    void RemoveLExpression(TSQLExpressionItem *e) override;
    void RestoreLExpression(TSQLExpressionItem *e) override;
    TSQLExpressionItem *FindExpressionItem(TSQLExpressionItem *&ei) override;
};

class TSQLExpressionLogicalOperation : public TSQLExpressionOperation
{
    VX_AST_CLASS(TSQLExpressionLogicalOperation, TSQLExpressionOperation)

public:
    bool IsLogical() override { return true; }
};

// A dialect operation with a right operand; writes only the left one here.
class TSQLExpressionOperationExpression : public TSQLExpressionOperation
{
    VX_AST_CLASS(TSQLExpressionOperationExpression, TSQLExpressionOperation)

public:
    TastChild<TSQLExpressionItem> RExpression;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    using inherited::Init;
    void Init(TSQLExpressionItem *ALExpression, TSQLExpressionItem *ARExpression);
};

class TSQLExpressionOperator : public TSQLExpressionOperation
{
    VX_AST_CLASS(TSQLExpressionOperator, TSQLExpressionOperation)

public:
    TastChild<TSQLOperator> OperatorObj;
    // The operator's text, or empty without an operator object.
    QString OperatorName() const { return OperatorObj ? OperatorObj->OperatorName : QString(); }

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    using inherited::Init;
    void Init(const QString &AOperatorName);
    void Init(TSQLExpressionItem *ALExpression, const QString &AOperatorName);
    void Init(TSQLExpressionItem *ALExpression, TSQLOperator *AOperatorObj);
};

// -x
class TSQLExpressionOperatorPrefix : public TSQLExpressionOperator
{
    VX_AST_CLASS(TSQLExpressionOperatorPrefix, TSQLExpressionOperator)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// PRIOR x
class TSQLExpressionOperatorPrefixWithSpace : public TSQLExpressionOperator
{
    VX_AST_CLASS(TSQLExpressionOperatorPrefixWithSpace, TSQLExpressionOperator)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLExpressionOperatorPostfix : public TSQLExpressionOperator
{
    VX_AST_CLASS(TSQLExpressionOperatorPostfix, TSQLExpressionOperator)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// x op y; a comparison when the operator is one of the dialect's comparison operators.
class TSQLExpressionOperatorBinary : public TSQLExpressionOperator
{
    VX_AST_CLASS(TSQLExpressionOperatorBinary, TSQLExpressionOperator)

public:
    TastChild<TSQLExpressionItem> RExpression;

    bool IsLogical() override;
    void RestoreLExpression(TSQLExpressionItem *e) override;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    using inherited::Init;
    void Init(TSQLExpressionItem *ALExpression, TSQLOperator *AOperatorObj, TSQLExpressionItem *ARExpression);
    void Init(TSQLExpressionItem *ALExpression, const QString &AOperatorName, TSQLExpressionItem *ARExpression);
};

// x IsNull (the operator word; not a predicate)
class TSQLExpressionIsNullOp : public TSQLExpressionOperation
{
    VX_AST_CLASS(TSQLExpressionIsNullOp, TSQLExpressionOperation)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLExpressionNotNull : public TSQLExpressionOperation
{
    VX_AST_CLASS(TSQLExpressionNotNull, TSQLExpressionOperation)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// ---------------------------------------------------------------------------
// Predicates

class TSQLExpressionIs : public TSQLExpressionLogicalOperation
{
    VX_AST_CLASS(TSQLExpressionIs, TSQLExpressionLogicalOperation)

public:
    bool HaveNot = false;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    using inherited::Init;
    void Init(TSQLExpressionItem *ALExpression, bool AHaveNot)
    {
        LExpression.Set(ALExpression);
        HaveNot = AHaveNot;
    }
};

#define VX_DECLARE_IS_CLASS(AClass)                                                          \
    class AClass : public TSQLExpressionIs                                                   \
    {                                                                                        \
        VX_AST_CLASS(AClass, TSQLExpressionIs)                                               \
                                                                                             \
    public:                                                                                  \
        void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override; \
    };

VX_DECLARE_IS_CLASS(TSQLExpressionIsNull)
VX_DECLARE_IS_CLASS(TSQLExpressionIsTrue)
VX_DECLARE_IS_CLASS(TSQLExpressionIsFalse)
VX_DECLARE_IS_CLASS(TSQLExpressionIsUnknown)
VX_DECLARE_IS_CLASS(TSQLExpressionIsNaN)
VX_DECLARE_IS_CLASS(TSQLExpressionIsEmpty)
#undef VX_DECLARE_IS_CLASS

class TSQLExpressionIsOfType : public TSQLExpressionIs
{
    VX_AST_CLASS(TSQLExpressionIsOfType, TSQLExpressionIs)

public:
    TastChild<TastNodeWithList> Types;
    bool HaveType = false;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TSQLExpressionIsValue : public TSQLExpressionIs
{
    VX_AST_CLASS(TSQLExpressionIsValue, TSQLExpressionIs)

public:
    TastChild<TastNode> Value;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionIn : public TSQLExpressionLogicalOperation
{
    VX_AST_CLASS(TSQLExpressionIn, TSQLExpressionLogicalOperation)

public:
    bool HaveNot = false;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TSQLExpressionInSet : public TSQLExpressionIn
{
    VX_AST_CLASS(TSQLExpressionInSet, TSQLExpressionIn)

public:
    TastChild<TSQLExpressionsList> SetItems;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionInSubQuery : public TSQLExpressionIn
{
    VX_AST_CLASS(TSQLExpressionInSubQuery, TSQLExpressionIn)

public:
    TastChild<TSQLSubSelectStatement> SubQuery;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionBetween : public TSQLExpressionLogicalOperation
{
    VX_AST_CLASS(TSQLExpressionBetween, TSQLExpressionLogicalOperation)

public:
    TastChild<TSQLExpressionItem> Min;
    TastChild<TSQLExpressionItem> Max;
    bool HaveNot = false;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// (a, b) OVERLAPS (c, d); LExpression is not written.
class TSQLExpressionOverlaps : public TSQLExpressionLogicalOperation
{
    VX_AST_CLASS(TSQLExpressionOverlaps, TSQLExpressionLogicalOperation)

public:
    TastChild<TSQLExpressionItem> LeftBegin;
    TastChild<TSQLExpressionItem> LeftEnd;
    TastChild<TSQLExpressionItem> RightBegin;
    TastChild<TSQLExpressionItem> RightEnd;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionLikeTemplate : public TSQLExpressionLogicalOperation
{
    VX_AST_CLASS(TSQLExpressionLikeTemplate, TSQLExpressionLogicalOperation)

public:
    TastChild<TSQLExpressionItem> Like;
    TastChild<TSQLExpressionItem> Escape;
    // The operator word, such as "Like".
    QString LikeOperator = QStringLiteral("Like");
    bool HaveNot = false;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TSQLExpressionIsDistinctFrom : public TSQLExpressionLogicalOperation
{
    VX_AST_CLASS(TSQLExpressionIsDistinctFrom, TSQLExpressionLogicalOperation)

public:
    TastChild<TSQLExpressionItem> RExpression;
    bool HaveNot = false;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// ---------------------------------------------------------------------------
// Casts

class TSQLExpressionTypeCast : public TSQLExpressionOperation
{
    VX_AST_CLASS(TSQLExpressionTypeCast, TSQLExpressionOperation)

public:
    TastChild<TSQLType> CastToType;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// CAST (x AS type)
class TSQLExpressionCast : public TSQLExpressionTypeCast
{
    VX_AST_CLASS(TSQLExpressionCast, TSQLExpressionTypeCast)

public:
    TastChild<TastTokenBuiltin> FunctionName;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    virtual void BuildAfterType(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
};

class TSQLExpressionCastWithParams : public TSQLExpressionCast
{
    VX_AST_CLASS(TSQLExpressionCastWithParams, TSQLExpressionCast)

public:
    TastChild<TastNodeWithList> Params;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void BuildAfterType(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// x::type
class TSQLExpressionCastOperator : public TSQLExpressionTypeCast
{
    VX_AST_CLASS(TSQLExpressionCastOperator, TSQLExpressionTypeCast)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// CONVERT(type,x[,style])
class TSQLExpressionConvert : public TSQLExpressionTypeCast
{
    VX_AST_CLASS(TSQLExpressionConvert, TSQLExpressionTypeCast)

public:
    TastChild<TastTokenBuiltin> FunctionName;
    TastChild<TastTokenNumber> Style;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// CONVERT(x, type)
class TSQLExpressionConvertReverse : public TSQLExpressionTypeCast
{
    VX_AST_CLASS(TSQLExpressionConvertReverse, TSQLExpressionTypeCast)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// ---------------------------------------------------------------------------
// Sub-query operations and comparisons with a set

class TSQLExpressionSubQueryOperation : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionSubQueryOperation, TSQLExpressionItem)

public:
    TastChild<TSQLSubSelectStatement> SubQuery;
    bool IsLogical() override { return true; }

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionExists : public TSQLExpressionSubQueryOperation
{
    VX_AST_CLASS(TSQLExpressionExists, TSQLExpressionSubQueryOperation)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLExpressionSingular : public TSQLExpressionSubQueryOperation
{
    VX_AST_CLASS(TSQLExpressionSingular, TSQLExpressionSubQueryOperation)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// The quantified right operand of a comparison: ALL / SOME / ANY ...
class TSQLExpressionCompWithSet : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionCompWithSet, TSQLExpressionItem)

public:
    TSQLCompareWithSet CompareType = cwsAll;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

class TSQLExpressionCompWithSubQuery : public TSQLExpressionCompWithSet
{
    VX_AST_CLASS(TSQLExpressionCompWithSubQuery, TSQLExpressionCompWithSet)

public:
    TastChild<TSQLSubSelectStatement> SubQuery;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionCompWithSetExpression : public TSQLExpressionCompWithSet
{
    VX_AST_CLASS(TSQLExpressionCompWithSetExpression, TSQLExpressionCompWithSet)

public:
    TastChild<TSQLExpressionItem> LExpression;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLExpressionCompWithSetSetOfExpressions : public TSQLExpressionCompWithSet
{
    VX_AST_CLASS(TSQLExpressionCompWithSetSetOfExpressions, TSQLExpressionCompWithSet)

public:
    TastChild<TSQLExpressionsList> Items;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};
