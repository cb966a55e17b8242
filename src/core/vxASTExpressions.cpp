/*
 * Writes SQL expression nodes back as text and copies their contents. A node's BuildSQLDirect
 * sends words, symbols and spaces to the TSQLBuilder and lets its children write themselves
 * through BuildSQL, so the text comes out as the tree is walked. Children live in slots entered by
 * RegisterASTFields or, for list nodes, in fItems, while plain members such as HaveNot are carried
 * over in DoConditionalAssign. Several writers call the inherited one first and add their own
 * tail. AddIndent and EndIndent calls have to stay paired on every path through a writer.
 */
#include "core/vxASTExpressions.h"

#include "core/vxIdentifiers.h"

#include <memory>

#include "core/vxASTClauses.h"
#include "core/vxASTExprServices.h"
#include "core/vxASTReferences.h"
#include "core/vxASTWriting.h"
#include "core/vxConditionHelpers.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"

VX_AST_DEFINE_CLASS(TSQLExpressionItem)
VX_AST_DEFINE_CLASS(TSQLOperator)
VX_AST_DEFINE_CLASS(TSQLType)
VX_AST_DEFINE_CLASS(TSQLTypeStandard)
VX_AST_DEFINE_CLASS(TSQLTypeUser)
VX_AST_DEFINE_CLASS(TSQLCaseFunctionItem)
VX_AST_DEFINE_CLASS(TSQLExpressionsList)
VX_AST_DEFINE_CLASS(TSQLExpressionItemWithList)
VX_AST_DEFINE_CLASS(TSQLExpressionItemWithExpressionList)
VX_AST_DEFINE_CLASS(TSQLExpressionConstant)
VX_AST_DEFINE_CLASS(TSQLExpressionCaseFunction)
VX_AST_DEFINE_CLASS(TSQLExpressionColumn)
VX_AST_DEFINE_CLASS(TSQLExpressionTableRow)
VX_AST_DEFINE_CLASS(TSQLExpressionVariable)
VX_AST_DEFINE_CLASS(TSQLExpressionParameter)
VX_AST_DEFINE_CLASS(TSQLExpressionFunction)
VX_AST_DEFINE_CLASS(TSQLExpressionLogicalFunction)
VX_AST_DEFINE_CLASS(TSQLExpressionFunctionSubString)
VX_AST_DEFINE_CLASS(TSQLExpressionAggregate)
VX_AST_DEFINE_CLASS(TSQLExpressionSelect)
VX_AST_DEFINE_CLASS(TSQLExpressionIfExpression)
VX_AST_DEFINE_CLASS(TSQLExpressionExpressionsList)
VX_AST_DEFINE_CLASS(TSQLExpressionNodesList)
VX_AST_DEFINE_CLASS(TSQLExpressionFulltextSearchItem)
VX_AST_DEFINE_CLASS(TSQLExpressionExpressionItem)
VX_AST_DEFINE_CLASS(TSQLExpressionBrackets)
VX_AST_DEFINE_CLASS(TSQLExpressionNot)
VX_AST_DEFINE_CLASS(TSQLExpressionFieldSelection)
VX_AST_DEFINE_CLASS(TSQLExpressionMethodCall)
VX_AST_DEFINE_CLASS(TSQLExpressionOperation)
VX_AST_DEFINE_CLASS(TSQLExpressionLogicalOperation)
VX_AST_DEFINE_CLASS(TSQLExpressionOperationExpression)
VX_AST_DEFINE_CLASS(TSQLExpressionOperator)
VX_AST_DEFINE_CLASS(TSQLExpressionOperatorPrefix)
VX_AST_DEFINE_CLASS(TSQLExpressionOperatorPrefixWithSpace)
VX_AST_DEFINE_CLASS(TSQLExpressionOperatorPostfix)
VX_AST_DEFINE_CLASS(TSQLExpressionOperatorBinary)
VX_AST_DEFINE_CLASS(TSQLExpressionIsNullOp)
VX_AST_DEFINE_CLASS(TSQLExpressionNotNull)
VX_AST_DEFINE_CLASS(TSQLExpressionIs)
VX_AST_DEFINE_CLASS(TSQLExpressionIsNull)
VX_AST_DEFINE_CLASS(TSQLExpressionIsTrue)
VX_AST_DEFINE_CLASS(TSQLExpressionIsFalse)
VX_AST_DEFINE_CLASS(TSQLExpressionIsUnknown)
VX_AST_DEFINE_CLASS(TSQLExpressionIsNaN)
VX_AST_DEFINE_CLASS(TSQLExpressionIsEmpty)
VX_AST_DEFINE_CLASS(TSQLExpressionIsOfType)
VX_AST_DEFINE_CLASS(TSQLExpressionIsValue)
VX_AST_DEFINE_CLASS(TSQLExpressionIn)
VX_AST_DEFINE_CLASS(TSQLExpressionInSet)
VX_AST_DEFINE_CLASS(TSQLExpressionInSubQuery)
VX_AST_DEFINE_CLASS(TSQLExpressionBetween)
VX_AST_DEFINE_CLASS(TSQLExpressionOverlaps)
VX_AST_DEFINE_CLASS(TSQLExpressionLikeTemplate)
VX_AST_DEFINE_CLASS(TSQLExpressionIsDistinctFrom)
VX_AST_DEFINE_CLASS(TSQLExpressionTypeCast)
VX_AST_DEFINE_CLASS(TSQLExpressionCast)
VX_AST_DEFINE_CLASS(TSQLExpressionCastWithParams)
VX_AST_DEFINE_CLASS(TSQLExpressionCastOperator)
VX_AST_DEFINE_CLASS(TSQLExpressionConvert)
VX_AST_DEFINE_CLASS(TSQLExpressionConvertReverse)
VX_AST_DEFINE_CLASS(TSQLExpressionSubQueryOperation)
VX_AST_DEFINE_CLASS(TSQLExpressionExists)
VX_AST_DEFINE_CLASS(TSQLExpressionSingular)
VX_AST_DEFINE_CLASS(TSQLExpressionCompWithSet)
VX_AST_DEFINE_CLASS(TSQLExpressionCompWithSubQuery)
VX_AST_DEFINE_CLASS(TSQLExpressionCompWithSetExpression)
VX_AST_DEFINE_CLASS(TSQLExpressionCompWithSetSetOfExpressions)

namespace {

// The cast is unchecked, so this is meant for slots whose nodes derive from TastNode. An empty
// slot gives nullptr, which the callers use as their test for a missing child.
TastNode *AsNode(const TastChildBase &AChild)
{
    return static_cast<TastNode *>(AChild.Node());
}

// A child's BuildSQL (nothing when the slot is empty).
void Child(const TastChildBase &AChild, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (TastNode *node = AsNode(AChild))
        node->BuildSQL(Builder, Format);
}

// The expression a column operand is written as when ABuilder expands
// virtual fields and the column is bound to one; nil otherwise.
TSQLExpressionItem *ExpandedVirtualField(TastNode *AOperand, TSQLBuilder *ABuilder)
{
    // The cast also covers an empty operand, since dynamic_cast of a null pointer gives null.
    // Every later step relies on the one before it: the column object, its datasource, then the
    // field it is bound to.
    auto *column = dynamic_cast<TSQLExpressionColumn *>(AOperand);
    if (!column || !column->Column || !column->Column->Datasource || !ABuilder->ExpandVirtualFields())
        return nullptr;
    // The field is looked up after the cheap tests have passed, so builders that do not expand
    // virtual fields skip the lookup.
    TvxMetadataField *field = column->Column->MetadataField();
    if (!field || !field->IsVirtualCalculatedField())
        return nullptr;
    // Gives nullptr when the field has no parsed expression or when its tree is not an expression
    // item. The result stays the field's property and must not be freed or moved by the caller.
    return dynamic_cast<TSQLExpressionItem *>(field->ExpressionAST());
}

// An operand of AParent: a column that expands to an expression binding more
// loosely than AParent is written in brackets ("(Price - Qty) * 2").
void OperandChild(TSQLExpressionOperation *AParent, const TastChildBase &AChild, bool ARightSide,
                  TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TastNode *node = AsNode(AChild);
    if (!node)
        return;
    TSQLExpressionItem *expanded = ExpandedVirtualField(node, Builder);
    // Brackets are considered for expanded columns alone; any other operand is written as it
    // stands in the tree. ARightSide is passed on because the same operator can need brackets on
    // one side and not on the other, as "a - (b - c)" differs from "a - b - c".
    const bool brackets = expanded && NeedsBracketsAsOperandOf(AParent, expanded, ARightSide);
    if (brackets)
        Builder->WriteSymbol(QStringLiteral("("));
    // The column node writes itself here. The expression found above serves just to decide on the
    // brackets and is not written directly.
    node->BuildSQL(Builder, Format);
    if (brackets)
        Builder->WriteSymbol(QStringLiteral(")"));
}

// A child followed by a space of index 3, both only when the child exists.
void ChildSp(const TastChildBase &AChild, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TastExtender::BuildChildSQL(AsNode(AChild), Builder, true, Format);
}

} // namespace

// Writes the items with a comma between neighbours. A null list writes nothing, so callers can
// pass an empty slot as it is and still put their own brackets around the call.
void vxBuildCommaList(TastNodeWithList *AList, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!AList)
        return;
    for (int i = 0; i < AList->Count(); ++i) {
        // The comma depends on the position and not on whether the item exists, so a null item
        // keeps its place: a, null, b gives two commas.
        if (i > 0) {
            Builder->WriteSymbol(QStringLiteral(","));
            Builder->Space(2);
        }
        if (TastNode *item = AList->Items(i))
            item->BuildSQL(Builder, Format);
    }
}

// ---------------------------------------------------------------------------
// TSQLExpressionItem

void TSQLExpressionItem::RemoveLExpression(TSQLExpressionItem *e)
{
    // The base item has no left operand to take out, so this does nothing. The same holds for
    // RestoreLExpression below.
    Q_UNUSED(e);
}

void TSQLExpressionItem::RestoreLExpression(TSQLExpressionItem *e)
{
    Q_UNUSED(e);
}

// An item counts as a value unless its class says otherwise. Comparisons and brackets override
// this, and the NOT writer uses the answer to decide on its own brackets.
bool TSQLExpressionItem::IsLogical()
{
    return false;
}

// Wraps this item in a new comparison and returns that comparison, so "Active" becomes "Active =
// True". On return ei points at this item, now the left operand, possibly inside brackets. The
// caller receives ownership of the comparison and has to put it where the item stood.
TSQLExpressionItem *TSQLExpressionItem::FindExpressionItem(TSQLExpressionItem *&ei)
{
    // A bare value used as a condition stands for "value = True".
    TvxOwned<TSQLExpressionOperatorBinary> comparison = TSQLExpressionOperatorBinary::New(SQLContext());
    comparison->OperatorObj.Set(TSQLOperator::Create(SQLContext(), QStringLiteral("=")));
    // The right side is a constant node because a constant can hold any sequence of tokens; here
    // it holds the single truth token.
    comparison->RExpression.Set(TSQLExpressionConstant::Create(SQLContext()));
    // The static cast is valid because the slot was filled with a TSQLExpressionConstant on the
    // line before. Changing that class means changing this cast too.
    static_cast<TSQLExpressionConstant *>(comparison->RExpression.get())
        ->AddNode(TastTokenConditionTruth::Create(SQLContext(), QStringLiteral("True")), false, 2);
    // A condition that is not an operation ("a = Any (...)") keeps its
    // meaning only in brackets.
    comparison->LExpression.Set(BracketOperand(this, QStringLiteral("="), false));
    ei = this;
    // Until this point the local owner would free the half-built comparison if a step threw. The
    // release hands it over to the caller.
    return comparison.release();
}

// The plain item has no layout of its own for conditions, so the nesting level, the condition
// format and the bracket state are ignored and the normal writer runs.
void TSQLExpressionItem::BuildSQLCosmetic(TSQLBuilder *Builder, TSQLBuilderSelectFormat *SelectFormat,
                                          TSQLBuilderConditionFormat *Format, int Level, bool parenWritten)
{
    Q_UNUSED(Format);
    Q_UNUSED(Level);
    Q_UNUSED(parenWritten);
    BuildSQL(Builder, SelectFormat);
}

// Does nothing by default, as the base item holds no list from which fields could be removed.
void TSQLExpressionItem::RemoveFieldsReferencingDatasource(TastNodeBase *fs)
{
    Q_UNUSED(fs);
}

void TSQLExpressionItem::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                                             TastGarbage &AGarbage)
{
    // These two are plain members and not child slots, so they have to be copied by hand. A new
    // plain member must be added here as well, or a conditional copy would lose it. A source of
    // another class leaves them unchanged.
    if (auto *source = dynamic_cast<TSQLExpressionItem *>(ASource)) {
        DataType = source->DataType;
        DataTypeName = source->DataTypeName;
    }
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
}

// ---------------------------------------------------------------------------
// Auxiliary nodes

void TSQLOperator::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Q_UNUSED(Format);
    // The operator text goes out as it is held, with no spaces. Each operator node that contains
    // it decides on the spacing around it.
    Builder->WriteSymbol(OperatorName);
}

void TSQLOperator::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                       const TvxConditionalCloneMappingCallback &AMappingCallback,
                                       TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // The name is the operator's whole content, so without this line a conditional copy would keep
    // its former operator.
    if (auto *source = dynamic_cast<TSQLOperator *>(ASource))
        OperatorName = source->OperatorName;
}

void TSQLTypeStandard::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Child(Tokens, Builder, Format);
}

void TSQLTypeStandard::RegisterASTFields(TastFieldsList *AList)
{
    // The inherited slots are registered first, so they come before the ones added here. The class
    // passed with each slot marks which class added it; TSQLExpressionItemWithList::GetMyChildren
    // uses that mark to place the list items among the slots. The other RegisterASTFields methods
    // follow the same order.
    inherited::RegisterASTFields(AList);
    AList->Add(&Tokens, &StaticClass());
}

// The database part (none: nullptr), the owner (none: nullptr) and the
// object of a name, each part followed by the separator the dialect reads
// after it. Where the database separator is not a dot (Informix:
// db:owner.f, db@server:owner.f) it follows the outermost name of the
// database part, and an empty owner is left out (db:f).
static void vxWriteObjectName(TvxBaseSQLContext *AContext, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format,
                              TSQLQualifiedName *ADatabase, TastToken *AOwner, TastToken *AObject)
{
    TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider();
    // Without a provider the dot is assumed, which gives the usual db.owner.object form.
    const QString separator = provider ? provider->GetDatabaseNameSeparator() : QStringLiteral(".");
    const bool dotted = separator == QLatin1String(".");
    if (ADatabase && ADatabase->Count() > 0) {
        if (dotted) {
            ADatabase->BuildQualifiedNameNames(Builder, Format);
            Builder->WriteSymbol(QStringLiteral("."));
        } else {
            // Parts are held innermost first, so the last index is the outermost name. With n = 2
            // and the parts [x, y] and ":" as separator, y is written first, then ":", then x and
            // a dot, giving "y:x." before the owner. With n = 1 the loop below does not run and
            // the result is "y:".
            const int n = ADatabase->Count();
            ADatabase->Items(n - 1)->BuildSQL(Builder, Format);
            Builder->WriteSymbol(separator);
            for (int i = n - 2; i >= 0; --i) {
                ADatabase->Items(i)->BuildSQL(Builder, Format);
                Builder->WriteSymbol(QStringLiteral("."));
            }
        }
    }
    // A null owner means that there is no such part, while an empty token means that the part was
    // left blank. With dots the blank part still needs its dot, as in "db..f"; with another
    // separator it is dropped.
    if (AOwner && (dotted || !AOwner->Token().isEmpty())) {
        AOwner->BuildSQL(Builder, Format);
        Builder->WriteSymbol(QStringLiteral("."));
    }
    // The object is the one part that has to exist; the callers pass the innermost name here.
    AObject->BuildSQL(Builder, Format);
}

// A type's or routine's name with a database part where the dialect's
// database separator is not a dot (db:owner.f): written with that separator
// (answers true); other names are left to the caller (false).
static bool vxWriteNameWithDatabase(TvxBaseSQLContext *AContext, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format,
                                    TSQLQualifiedName *AName)
{
    TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider();
    // Two parts or fewer are at most owner and object, so there is no database part to separate. A
    // name with a link is also left to the caller, because vxWriteObjectName writes no link.
    // Without schema support the second part would not be an owner, so the split below would not
    // fit.
    if (!AName || AName->Count() <= 2 || !IsQualifiedNameEmpty(AName->DBLink) || !provider
        || provider->GetDatabaseNameSeparator() == QLatin1String(".") || !vxExprServices::IsSupportSchemas(AContext))
        return false;
    // The first two parts are taken off and the rest is the database. For db:owner.f the parts are
    // f, owner, db, so Items(0) is f, Items(1) is owner and the new name holds db. That name is a
    // separate object and is freed on return.
    std::unique_ptr<TSQLQualifiedName> db(AName->GetNameWithoutNames(2));
    vxWriteObjectName(AContext, Builder, Format, db.get(), AName->Items(1), AName->Items(0));
    return true;
}

void TSQLTypeUser::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The special form for a separator other than a dot is tried first. When it answers false it
    // has written nothing, so the name can be written normally; an empty TypeName also ends up
    // here and writes nothing.
    if (!vxWriteNameWithDatabase(SQLContext(), Builder, Format, TypeName))
        Child(TypeName, Builder, Format);
}

void TSQLTypeUser::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&TypeName, &StaticClass());
}

void TSQLCaseFunctionItem::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Test, &StaticClass());
    AList->Add(&Result, &StaticClass());
}

// Puts both expressions into the child slots of this branch. Pass nodes that no other parent
// holds.
void TSQLCaseFunctionItem::Init(TSQLExpressionItem *ATest, TSQLExpressionItem *AResult)
{
    Test.Set(ATest);
    Result.Set(AResult);
}

void TSQLCaseFunctionItem::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // Writes one "When test Then result" branch. The enclosing CASE node adds the spacing between
    // branches and has already opened the indent they stand in.
    TSQLConditionalOperatorsFormat *c = Format->ConditionalOperatorsFormat();
    if (c->NewLineBeforeWhen())
        Builder->NewLine();
    Builder->WriteKeyword(QStringLiteral("When"));
    // The indent is opened before the optional line break, so that a test placed on its own line
    // is already shifted. It is closed again before Then, which brings that word back to the level
    // of When.
    Builder->AddIndent(c->IndentExpressions(), -1);
    Builder->NewLineOrSpace(c->NewLineAfterWhen(), 1);
    Child(Test, Builder, Format);
    Builder->EndIndent();
    Builder->NewLineOrSpace(c->NewLineBeforeThen(), 1);
    Builder->WriteKeyword(QStringLiteral("Then"));
    // The result gets an indent of its own, set up in the same way as the one for the test.
    Builder->AddIndent(c->IndentExpressions(), -1);
    Builder->NewLineOrSpace(c->NewLineAfterThen(), 1);
    Child(Result, Builder, Format);
    Builder->EndIndent();
}

void TSQLExpressionsList::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    vxBuildCommaList(this, Builder, Format);
}

// ---------------------------------------------------------------------------
// TSQLExpressionItemWithList

TSQLExpressionItemWithList::~TSQLExpressionItemWithList()
{
    // The items are held as raw pointers in fItems and not in registered slots, so this node has
    // to free them itself.
    vxFreeNodes(fItems);
}

// Appends the item and returns its index, which is 0 for the first one. The list owns the item
// from here on and deletes it in Delete, Remove, Clear or the destructor.
int TSQLExpressionItemWithList::Add(TastNode *AItem)
{
    fItems.append(AItem);
    return Count() - 1;
}

void TSQLExpressionItemWithList::Insert(int AIndex, TastNode *AItem)
{
    // An index equal to Count() is allowed and appends. The methods that address an existing item
    // stop at Count() - 1.
    VX_ASSERT_MSG(AIndex >= 0 && AIndex <= Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    fItems.insert(AIndex, AItem);
}

// Takes the item out and destroys it, so pointers to it are dead afterwards. Use Extract to keep
// the node alive.
void TSQLExpressionItemWithList::Delete(int AIndex)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    delete fItems.takeAt(AIndex);
}

// Searches by pointer and not by content. Returns the index the item had, or a negative number
// when it is not in the list; in the first case the node has been destroyed, in the second it is
// left alone.
int TSQLExpressionItemWithList::Remove(TastNode *AItem)
{
    const int index = IndexOf(AItem);
    if (index >= 0)
        delete fItems.takeAt(index);
    return index;
}

// Removes the item without destroying it, and the caller becomes its owner. An item that is not in
// the list gives nullptr and leaves the list as it was.
TastNode *TSQLExpressionItemWithList::Extract(TastNode *AItem)
{
    const int index = IndexOf(AItem);
    return index >= 0 ? fItems.takeAt(index) : nullptr;
}

// The form by index requires a valid position, unlike the search by pointer above. It can still
// return nullptr, because a slot may be empty.
TastNode *TSQLExpressionItemWithList::Extract(int AIndex)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return fItems.takeAt(AIndex);
}

void TSQLExpressionItemWithList::Clear()
{
    vxFreeNodes(fItems);
}

TastNode *TSQLExpressionItemWithList::Items(int AIndex) const
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return fItems[AIndex];
}

// Replaces the item at an existing position and destroys the former one. Setting the pointer that
// is already there changes nothing.
void TSQLExpressionItemWithList::SetItems(int AIndex, TastNode *AValue)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    TastNode *old = fItems[AIndex];
    // The new pointer is stored before the old node is deleted, so the list does not hold a dead
    // pointer while the destructor runs.
    fItems[AIndex] = AValue;
    if (old != AValue)
        delete old;
}

// Shrinking destroys items from the end; growing adds empty slots. Going from 2 to 4 leaves two
// null items at indexes 2 and 3, which is why loops over the items test for null.
void TSQLExpressionItemWithList::SetCount(int AValue)
{
    VX_ASSERT(AValue >= 0);
    while (Count() > AValue)
        delete fItems.takeLast();
    while (Count() < AValue)
        fItems.append(nullptr);
}

void TSQLExpressionItemWithList::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The default form for a list is its items with commas. Descendants such as the constant and
    // the CASE node replace it with their own layout.
    for (int i = 0; i < Count(); ++i) {
        if (fItems[i])
            fItems[i]->BuildSQL(Builder, Format);
        // The comma follows every item but the last, empty slots included. With three slots it is
        // written after indexes 0 and 1.
        if (i < Count() - 1) {
            Builder->WriteSymbol(QStringLiteral(","));
            Builder->Space(3);
        }
    }
}

// Lists the children in three groups: slots registered by ancestor classes, then the items, then
// the slots of the node's own class. For a CASE node the branches therefore come before Value and
// ElseExpression, which is not the order in which they are written. Null slots and null items are
// left out.
void TSQLExpressionItemWithList::GetMyChildren(TastNodesList &AList)
{
    TastFieldsList *fields = ASTFieldsList();
    // This is the run-time class of the node. A class that registers no slot of its own finds no
    // match, so all slots come before the items.
    const TastNodeClass *ownClass = &ClassType();
    const int count = fields ? fields->Count() : 0;
    int i = 0;
    for (; i < count && fields->GetASTTypes(i) != ownClass; ++i)
        if (TastNodeBase *child = fields->GetASTFields(i)->Node())
            AList.append(child);
    for (TastNode *item : fItems)
        if (item)
            AList.append(item);
    // The index carries on from the first loop, so each slot is visited once and none is listed
    // twice.
    for (; i < count; ++i)
        if (TastNodeBase *child = fields->GetASTFields(i)->Node())
            AList.append(child);
}

// Replaces the items with copies of the source's items. ACallback may reject an item, and
// AMappingCallback is passed on to the deeper copies. A source of another class leaves the items
// as they are.
void TSQLExpressionItemWithList::DoConditionalAssign(TastNodeBase *ASource,
                                                     const TvxConditionalCloneCallback &ACallback,
                                                     const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                     TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    auto *source = dynamic_cast<TSQLExpressionItemWithList *>(ASource);
    if (!source)
        return;
    // New items first (the source may be inside this node), then the swap.
    TastItems<TastNode> fresh;
    try {
        for (TastNode *item : source->fItems) {
            // A rejected item is left out altogether, so the copy can be shorter than the source.
            // The callback is also asked about null items, so it must accept a null pointer.
            if (ACallback && !ACallback(item))
                continue;
            // An empty slot that was not rejected stays as an empty slot and keeps its position.
            if (!item)
                fresh.append(nullptr);
            else if (ACallback || AMappingCallback)
                fresh.append(static_cast<TastNode *>(item->ConditionalClone(SQLContext(), ACallback, AMappingCallback)));
            else
                fresh.append(static_cast<TastNode *>(item->CloneInto(SQLContext())));
        }
    } catch (...) {
        // The new list does not free its nodes by itself, so the copies made so far are released
        // before the error goes on. The existing items have not been touched at this point.
        vxFreeNodes(fresh);
        throw;
    }
    // The old items are handed to AGarbage and not deleted here, because the source may be one of
    // them or lie below one of them and may still be in use by the caller.
    for (TastNode *old : fItems)
        AGarbage.Add(old);
    // After the swap the local list holds the old pointers and lets go of them; AGarbage is now
    // responsible for those nodes.
    fItems.swap(fresh);
}

// ---------------------------------------------------------------------------
// TSQLExpressionConstant

TastNodeSpace *TSQLExpressionConstant::AddSpace(int ANewLineIndex)
{
    auto *space = TastNodeSpace::Create(SQLContext(), ANewLineIndex);
    Add(space);
    return space;
}

// Appends a ready node, with a space node in front of it if asked for. The constant takes
// ownership, and the same pointer is returned so that the caller can go on working with it.
TastNode *TSQLExpressionConstant::AddNode(TastNode *ANode, bool SpaceBefore, int ANewLineIndex)
{
    if (SpaceBefore)
        AddSpace(ANewLineIndex);
    Add(ANode);
    return ANode;
}

// Generates one Add method per token class. Each creates the token in this node's context, gives
// it the text and appends it; returning the exact token class spares the caller a cast. With
// SpaceBefore set, two items are added, first the space and then the token.
#define VX_CONSTANT_ADD(AMethod, ATokenClass)                                                     \
    ATokenClass *TSQLExpressionConstant::AMethod(const QString &AText, bool SpaceBefore, int ANewLineIndex) \
    {                                                                                             \
        if (SpaceBefore)                                                                          \
            AddSpace(ANewLineIndex);                                                              \
        auto *token = ATokenClass::Create(SQLContext());                                          \
        token->SetToken(AText);                                                                   \
        Add(token);                                                                               \
        return token;                                                                             \
    }

VX_CONSTANT_ADD(AddKeyword, TastTokenKeyword)
VX_CONSTANT_ADD(AddBuiltin, TastTokenBuiltin)
VX_CONSTANT_ADD(AddIdentifier, TastTokenIdentifier)
VX_CONSTANT_ADD(AddSymbol, TastTokenSymbol)
VX_CONSTANT_ADD(AddNumber, TastTokenNumber)
VX_CONSTANT_ADD(AddString, TastTokenString)
#undef VX_CONSTANT_ADD

TSQLExpressionConstant *TSQLExpressionConstant::Space(int ANewLineIndex)
{
    // The short methods from here to StringLiteral return the constant itself and not the new
    // token, so that calls can be chained to build a sequence from left to right.
    AddSpace(ANewLineIndex);
    return this;
}

TSQLExpressionConstant *TSQLExpressionConstant::Node(TastNode *ANode)
{
    Add(ANode);
    return this;
}

TSQLExpressionConstant *TSQLExpressionConstant::Keyword(const QString &AText)
{
    // With SpaceBefore false no space node is made, so the index passed as 2 has no effect. The
    // same holds for the other short methods below; call Space where a gap is needed.
    AddKeyword(AText, false, 2);
    return this;
}

TSQLExpressionConstant *TSQLExpressionConstant::Builtin(const QString &AText)
{
    AddBuiltin(AText, false, 2);
    return this;
}

TSQLExpressionConstant *TSQLExpressionConstant::Identifier(const QString &AText)
{
    AddIdentifier(AText, false, 2);
    return this;
}

TSQLExpressionConstant *TSQLExpressionConstant::Symbol(const QString &AText)
{
    AddSymbol(AText, false, 2);
    return this;
}

TSQLExpressionConstant *TSQLExpressionConstant::Number(const QString &AText)
{
    AddNumber(AText, false, 2);
    return this;
}

TSQLExpressionConstant *TSQLExpressionConstant::String_(const QString &AText)
{
    // The text is taken as it is and must already carry its quotes. Use StringLiteral for a raw
    // value.
    AddString(AText, false, 2);
    return this;
}

TSQLExpressionConstant *TSQLExpressionConstant::StringLiteral(const QString &AText)
{
    // The dialect quotes the value when a provider is at hand. A node without a context or without
    // a provider falls back to the general quoting function.
    TvxBaseSyntaxProvider *provider = SQLContext() ? SQLContext()->SyntaxProvider() : nullptr;
    return String_(provider ? provider->QuoteStringValue(AText) : QuoteStringLiteral(AText));
}

void TSQLExpressionConstant::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The items are written one after the other with no comma or space, unlike in the base list.
    // Any gap has to be present as a space node, or must come from the tokens themselves.
    for (TastNode *item : fItems)
        if (item)
            item->BuildSQL(Builder, Format);
}

// ---------------------------------------------------------------------------
// CASE and IF

void TSQLExpressionCaseFunction::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Value, &StaticClass());
    AList->Add(&ElseExpression, &StaticClass());
}

// Wraps the raw pointers in owners and goes on to the overload below, so this call takes ownership
// of both nodes.
TSQLCaseFunctionItem *TSQLExpressionCaseFunction::AddBranch(TSQLExpressionItem *ATest, TSQLExpressionItem *AResult)
{
    return AddBranch(TvxOwned<TSQLExpressionItem>(ATest), TvxOwned<TSQLExpressionItem>(AResult));
}

TSQLCaseFunctionItem *TSQLExpressionCaseFunction::AddBranch(TvxOwned<TSQLExpressionItem> ATest,
                                                            TvxOwned<TSQLExpressionItem> AResult)
{
    TvxOwned<TSQLCaseFunctionItem> branch = TSQLCaseFunctionItem::New(SQLContext());
    branch->Test.Set(std::move(ATest));
    branch->Result.Set(std::move(AResult));
    // The pointer is read before the owner is moved into the list, because the moved owner must
    // not be used afterwards. The returned branch belongs to this node, so the caller must not
    // free it.
    TSQLCaseFunctionItem *result = branch.get();
    Add(std::move(branch));
    return result;
}

// Writes "Case value When ... Then ... Else ... End". Value may be missing, which gives the
// searched form, where each When holds a condition of its own.
void TSQLExpressionCaseFunction::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TSQLConditionalOperatorsFormat *c = Format->ConditionalOperatorsFormat();
    const bool dynamicIndents = TSQLBuilder::IsDynamicIndentsBuilder(Builder);
    // The position is taken before the first word is written. With a builder that supports dynamic
    // indents, the lines that follow are aligned with the word Case wherever it stands in the
    // line.
    const int pos = Builder->SavePosition();
    if (dynamicIndents)
        Builder->AddIndent(0, pos);
    Builder->WriteKeyword(QStringLiteral("Case"));
    Builder->Space(3);
    // This indent covers Value, all branches and the Else part. It is closed just before End, so
    // that End returns to the level of Case.
    Builder->AddIndent(c->IndentBranch(), -1);
    Child(Value, Builder, Format);
    for (TastNode *branch : fItems) {
        Builder->Space(0);
        if (branch)
            branch->BuildSQL(Builder, Format);
        // Marks a place after each branch where the builder may break the line; the same is done
        // after the Else part.
        Builder->GoodNewLinePos(0);
    }
    if (ElseExpression) {
        // Else starts a new line when either Then or When does, so that it does not trail behind a
        // branch that is spread over several lines.
        Builder->NewLineOrSpace(c->NewLineBeforeThen() || c->NewLineBeforeWhen(), 0);
        Builder->WriteKeyword(QStringLiteral("Else"));
        // The Else expression has an indent and a line break setting in common with the results
        // after Then, so both kinds of result look alike.
        Builder->AddIndent(c->IndentExpressions(), -1);
        Builder->NewLineOrSpace(c->NewLineAfterThen(), 1);
        Child(ElseExpression, Builder, Format);
        Builder->EndIndent();
        Builder->GoodNewLinePos(0);
    }
    Builder->Space(0);
    Builder->EndIndent();
    if (c->NewLineBeforeEnd())
        Builder->NewLine();
    Builder->WriteKeyword(QStringLiteral("End"));
    // Closes the outer indent opened at the top. The condition must be the same in both places, or
    // the builder's indents would be left unbalanced.
    if (dynamicIndents)
        Builder->EndIndent();
}

void TSQLExpressionIfExpression::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Condition, &StaticClass());
    AList->Add(&ThenExpression, &StaticClass());
    AList->Add(&ElseExpression, &StaticClass());
}

// Writes "If condition Then a Else b EndIf". The layout comes from the same settings as for CASE,
// with the When settings applied to the condition.
void TSQLExpressionIfExpression::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TSQLConditionalOperatorsFormat *c = Format->ConditionalOperatorsFormat();
    const bool dynamicIndents = TSQLBuilder::IsDynamicIndentsBuilder(Builder);
    // True when Then stays on the line of the condition but its expression moves to the next line.
    // The expression is then indented from the word Then and not from the start of the line.
    const bool hanging = c->NewLineAfterThen() && !c->NewLineBeforeThen();
    const int pos = Builder->SavePosition();
    if (dynamicIndents)
        Builder->AddIndent(0, pos);

    Builder->WriteKeyword(QStringLiteral("If"));
    Builder->AddIndent(c->IndentExpressions(), -1);
    Builder->NewLineOrSpace(c->NewLineAfterWhen(), 1);
    // The condition is written with a space after it, so Then is kept apart from it even when no
    // line break follows. The two result expressions below do the same for Else and EndIf.
    ChildSp(Condition, Builder, Format);
    Builder->EndIndent();

    // Opens the indent for one branch and moves to where its expression starts. It does not close
    // the indent, so each call needs an EndIndent after the expression.
    auto branchIndent = [&](int AThenPos) {
        if (hanging && dynamicIndents)
            Builder->AddIndent(1.0, AThenPos);
        else
            Builder->AddIndent(c->IndentExpressions(), -1);
        Builder->NewLineOrSpace(c->NewLineAfterThen(), 1);
    };

    if (c->NewLineBeforeThen())
        Builder->NewLine();
    // Taken after the optional line break and before the word is written, so it is the column of
    // the T in Then.
    const int thenPos = Builder->SavePosition();
    Builder->WriteKeyword(QStringLiteral("Then"));
    branchIndent(thenPos);
    ChildSp(ThenExpression, Builder, Format);
    Builder->EndIndent();

    if (ElseExpression) {
        if (c->NewLineBeforeThen())
            Builder->NewLine();
        Builder->WriteKeyword(QStringLiteral("Else"));
        // The position of Then is used again, not that of Else, so both expressions start at the
        // same indent in the hanging layout.
        branchIndent(thenPos);
        ChildSp(ElseExpression, Builder, Format);
        Builder->EndIndent();
    }
    if (c->NewLineBeforeEnd())
        Builder->NewLine();
    Builder->WriteKeyword(QStringLiteral("EndIf"));
    if (dynamicIndents)
        Builder->EndIndent();
}

// ---------------------------------------------------------------------------
// Values, calls and lists

void TSQLExpressionColumn::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Column, &StaticClass());
}

void TSQLExpressionColumn::Init(TSQLObjectColumn *AColumn)
{
    // The expression is a thin wrapper: the column object it holds knows the name and writes it.
    Column.Set(AColumn);
}

void TSQLExpressionColumn::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Child(Column, Builder, Format);
}

void TSQLExpressionTableRow::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&ObjectName, &StaticClass());
}

// Writes all columns of one object, as in "t.*". The name comes from the slot, and the dot and
// star are added here as one symbol.
void TSQLExpressionTableRow::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Child(ObjectName, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(".*"));
}

void TSQLExpressionVariable::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Variable, &StaticClass());
}

void TSQLExpressionVariable::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // "@@" stands apart from the name, as it was read: written against it,
    // the two read back as one parameter token.
    Builder->WriteSymbol(QStringLiteral("@@"));
    Builder->Space(3);
    Child(Variable, Builder, Format);
}

void TSQLExpressionParameter::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Symbol, &StaticClass());
    AList->Add(&Name, &StaticClass());
    AList->Add(&Value, &StaticClass());
}

void TSQLExpressionParameter::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                  const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                  TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // None of these members is a child slot, so the inherited copy does not carry them over. They
    // describe what the parameter is compared with and have to stay in step with the class when
    // members are added.
    if (auto *source = dynamic_cast<TSQLExpressionParameter *>(ASource)) {
        CompareOperator = source->CompareOperator;
        ComparedField = source->ComparedField;
        ComparedObject = source->ComparedObject;
        MetadataObject = source->MetadataObject;
        MetadataField = source->MetadataField;
        Group = source->Group;
    }
}

void TSQLExpressionParameter::Init(TastToken *AName)
{
    Name.Set(AName);
}

void TSQLExpressionParameter::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // An assigned value takes the place of the parameter, so neither the symbol nor the name is
    // written. With Symbol ":", Name "id" and Value 5 the text is 5; without the value it is
    // ":id".
    if (Value) {
        Child(Value, Builder, Format);
        return;
    }
    Child(Symbol, Builder, Format);
    // The builder is told to join the next token to the symbol, so that the two are read back as
    // one parameter. This is needed only when both parts exist.
    if (Symbol && Name)
        Builder->GlueNext();
    Child(Name, Builder, Format);
}

void TSQLExpressionFunction::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Name, &StaticClass());
    AList->Add(&Params, &StaticClass());
}

void TSQLExpressionFunction::BuildFunctionName(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!Name)
        return;
    // Built-in functions are tested first, so they do not reach the handling of database
    // separators below.
    if (vxExprServices::IsBuiltinFunctionName(SQLContext(), Name)) {
        // Written in the spelling of the dialect's list.
        std::unique_ptr<TSQLQualifiedName> copy(Name->Clone(SQLContext()));
        // The spelling is changed on a copy, so writing the text does not alter the tree. The copy
        // is freed when the block ends.
        vxExprServices::BuiltinFunctionNormalize(SQLContext(), copy.get());
        copy->BuildSQL(Builder, Format);
        return;
    }
    // A name that needs the special database separator is written there; false means that nothing
    // was written yet.
    if (!vxWriteNameWithDatabase(SQLContext(), Builder, Format, Name))
        Name->BuildSQL(Builder, Format);
}

void TSQLExpressionFunction::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildFunctionName(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("("));
    // A missing parameter list writes nothing, so the call comes out as "f()". The brackets are
    // written in either case.
    vxBuildCommaList(Params, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

// Writes the keyword form in place of commas: the parameters Name, 2, 3 give "SubString(Name From
// 2 For 3)". The name held by the node is used if there is one, otherwise the standard word.
void TSQLExpressionFunctionSubString::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (Name)
        Name->BuildSQL(Builder, Format);
    else
        Builder->WriteBuiltin(QStringLiteral("SubString"));
    Builder->WriteSymbol(QStringLiteral("("));
    // A missing list counts as zero parameters, so the index tests below also protect the access
    // to Params.
    const int count = Params ? Params->Count() : 0;
    if (count > 0)
        TastExtender::BuildChildSQL(Params->Items(0), Builder, true, Format);
    Builder->WriteKeyword(QStringLiteral("From"));
    Builder->Space(3);
    if (count > 1)
        TastExtender::BuildChildSQL(Params->Items(1), Builder, false, Format);
    // The length is optional; with two parameters the text ends after the start position.
    if (count > 2) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("For"));
        Builder->Space(3);
        TastExtender::BuildChildSQL(Params->Items(2), Builder, true, Format);
    }
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionAggregate::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Name, &StaticClass());
    AList->Add(&Params, &StaticClass());
    AList->Add(&OrderBy, &StaticClass());
}

void TSQLExpressionAggregate::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                  const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                  TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // Prefix is a plain member, so it is copied here; otherwise a copy of "Count(Distinct a)"
    // could turn into "Count(a)" and mean something else.
    if (auto *source = dynamic_cast<TSQLExpressionAggregate *>(ASource))
        Prefix = source->Prefix;
}

void TSQLExpressionAggregate::BuildFunctionName(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!Name)
        return;
    const int parts = Name->Count();
    // A one-part name without a link that the dialect knows as an aggregate is written as a
    // built-in word. Anything else is treated as a user's aggregate and goes through the qualified
    // form below.
    if (parts == 1 && IsQualifiedNameEmpty(Name->DBLink) && Name->Items(0) &&
        vxExprServices::IsAggregateName(SQLContext(), Name)) {
        Builder->WriteBuiltin(Name->Items(0)->Token());
        return;
    }
    // Parts are held innermost first: object, schema, then the database parts.
    VX_ASSERT(parts > 0 && Name->Items(0) != nullptr);
    const bool schemas = vxExprServices::IsSupportSchemas(SQLContext());
    TastToken *obj = Name->Items(0);
    // Without schemas the second part already belongs to the database. For the parts [f, x], a
    // dialect with schemas takes x as the schema and skips 2, leaving no database; one without
    // them skips 1 and leaves x as the database.
    TastToken *schema = schemas && parts > 1 ? Name->Items(1) : nullptr;
    const int skip = schema ? 2 : 1;
    // Creates a separate name with the remaining outer parts, freed on return. The tokens used for
    // the schema and the object still belong to Name.
    std::unique_ptr<TSQLQualifiedName> db(Name->GetNameWithoutNames(skip));
    bool writeDb = !IsQualifiedNameEmpty(db.get());
    // When the builder skips no prefixes, the database is written even if it is the default one.
    if (writeDb && Builder->ObjectPrefixSkipping() != opsSkipNone) {
        // Skipped when it is the catalog's default database.
        TSQLQualifiedName *defaultDb = vxExprServices::DefaultDatabaseName(Builder->MetadataContainer());
        // Without a known default there is nothing to compare with, so the database is written. It
        // is left out only when the two names are fully equal.
        writeDb = !(defaultDb && SQLContext()->IsQualifiedNamesFullEqual(db.get(), defaultDb));
    }
    vxWriteObjectName(SQLContext(), Builder, Format, writeDb ? db.get() : nullptr, schema, obj);
    // The link stands after the object name, so it cannot be written together with the database
    // part in front. It is left out when the database part is.
    if (writeDb)
        db->BuildQualifiedNameDBLink(Builder, Format);
}

void TSQLExpressionAggregate::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildFunctionName(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("("));
    // A missing list and an empty one differ: no Params means the star form, as in "Count(*)",
    // where the prefix is not written, while an empty list gives "()".
    if (Params) {
        if (Prefix == ppDistinct) {
            Builder->WriteKeyword(QStringLiteral("Distinct"));
            Builder->Space(3);
        } else if (Prefix == ppUnique) {
            Builder->WriteKeyword(QStringLiteral("Unique"));
            Builder->Space(3);
        }
        // The prefix stands once before the whole list and applies to all parameters, as in
        // "Count(Distinct a, b)".
        vxBuildCommaList(Params, Builder, Format);
        if (TastNode *orderBy = AsNode(OrderBy)) {
            Builder->Space(3);
            // The ordering stays inside the brackets of the call. Its keywords and its items are
            // written in two separate steps, with the items coming from BuildSQLDirect.
            OrderBy->BuildOrderByKeywords(Builder, Format);
            Builder->Space(3);
            orderBy->BuildSQLDirect(Builder, Format);
        }
    } else {
        Builder->WriteSymbol(QStringLiteral("*"));
    }
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionSelect::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SubQuery, &StaticClass());
}

// The layout of the sub-query follows the builder's settings for sub-queries in expressions, not
// the settings of the enclosing query. No bracket is written by this method itself.
void TSQLExpressionSelect::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (TastNode *sq = AsNode(SubQuery))
        BuildSQLSubQuery(sq, Builder, Builder->ExpressionsSubQueryFormat(), Format);
}

void TSQLExpressionExpressionsList::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Items, &StaticClass());
}

void TSQLExpressionExpressionsList::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The brackets are written here even when the list is missing or empty. The list node has none
    // of its own, because it is also used for function parameters.
    Builder->WriteSymbol(QStringLiteral("("));
    vxBuildCommaList(Items, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionNodesList::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Items, &StaticClass());
}

void TSQLExpressionNodesList::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The node list writes itself, and this wrapper adds no bracket or separator around it.
    Child(Items, Builder, Format);
}

void TSQLExpressionNodesList::Assign(TastNodeBase *ASource)
{
    TastNodeBase::Assign(ASource);
    // Logical is not a slot, so both ways of copying, this one and CloneInto, have to carry it
    // over. A further plain member would need a line in each.
    if (auto *source = dynamic_cast<TSQLExpressionNodesList *>(ASource))
        Logical = source->Logical;
}

TastNodeBase *TSQLExpressionNodesList::CloneInto(TvxBaseSQLContext *ASQLContext)
{
    // The static cast relies on a clone having the same class as the node it was made from.
    auto *result = static_cast<TSQLExpressionNodesList *>(inherited::CloneInto(ASQLContext));
    result->Logical = Logical;
    return result;
}

void TSQLExpressionFulltextSearchItem::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&FunctionName, &StaticClass());
    AList->Add(&Column, &StaticClass());
    AList->Add(&What, &StaticClass());
}

void TSQLExpressionFulltextSearchItem::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Child(FunctionName, Builder, Format);
    Builder->WriteSymbol(QStringLiteral("("));
    // Without a column the search covers everything and is written with a star, so the first
    // argument is not left blank.
    if (Column.IsAssigned())
        Child(Column, Builder, Format);
    else
        Builder->WriteSymbol(QStringLiteral("*"));
    Builder->WriteSymbol(QStringLiteral(","));
    Child(What, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

// ---------------------------------------------------------------------------
// Single-operand nodes

void TSQLExpressionExpressionItem::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&LExpression, &StaticClass());
}

void TSQLExpressionExpressionItem::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
}

// Writes the left operand. Only nodes that are operations are passed to OperandChild, because the
// bracket test needs an operator to compare with; the others write the child directly. The flag
// false marks the left side.
void TSQLExpressionExpressionItem::BuildSQLExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (auto *operation = dynamic_cast<TSQLExpressionOperation *>(this))
        OperandChild(operation, LExpression, false, Builder, Format);
    else
        Child(LExpression, Builder, Format);
}

bool TSQLExpressionBrackets::IsLogical()
{
    // Brackets do not change the kind of their content: "(a = b)" is logical, "(a + b)" is not.
    // Empty brackets count as not logical.
    return LExpression && LExpression->IsLogical();
}

void TSQLExpressionBrackets::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteSymbol(QStringLiteral("("));
    BuildSQLExpression(Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionNot::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Not"));
    Builder->Space(4);
    // A bare AND/OR group is bracketed: NOT binds tighter than both.
    const bool group = dynamic_cast<TSQLExpressionItemWithExpressionList *>(LExpression.get()) != nullptr &&
                       LExpression->IsLogical();
    // The flag is true only for a list of expressions that is logical as a whole. "a = 1 Or b = 2"
    // becomes "Not (a = 1 Or b = 2)", as without brackets NOT would cover just the first
    // comparison. A lone comparison is not such a list and gets no brackets here.
    if (group)
        Builder->WriteSymbol(QStringLiteral("("));
    BuildSQLExpression(Builder, Format);
    if (group)
        Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionFieldSelection::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&FieldName, &StaticClass());
}

// Writes "expr.field" when a field name is held and "expr.*" when there is none, so an empty slot
// stands for all fields.
void TSQLExpressionFieldSelection::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    if (FieldName) {
        Builder->WriteSymbol(QStringLiteral("."));
        Child(FieldName, Builder, Format);
    } else {
        Builder->WriteSymbol(QStringLiteral(".*"));
    }
}

void TSQLExpressionMethodCall::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&MethodCall, &StaticClass());
}

// The method call is a node of its own and writes its name and parameters; only the dot is added
// here, without spaces.
void TSQLExpressionMethodCall::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("."));
    Child(MethodCall, Builder, Format);
}

// ---------------------------------------------------------------------------
// Operations and operators

void TSQLExpressionOperationExpression::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&RExpression, &StaticClass());
}

// Fills both operand slots, which then hold the nodes. Descendants that add an operator have their
// own Init.
void TSQLExpressionOperationExpression::Init(TSQLExpressionItem *ALExpression, TSQLExpressionItem *ARExpression)
{
    LExpression.Set(ALExpression);
    RExpression.Set(ARExpression);
}

void TSQLExpressionOperator::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&OperatorObj, &StaticClass());
}

void TSQLExpressionOperator::Init(const QString &AOperatorName)
{
    // The operator object is created in the context of this node, so node and operator agree on
    // the dialect. The left operand is left unset and has to be supplied separately.
    OperatorObj.Set(TSQLOperator::Create(SQLContext(), AOperatorName));
}

void TSQLExpressionOperator::Init(TSQLExpressionItem *ALExpression, const QString &AOperatorName)
{
    LExpression.Set(ALExpression);
    OperatorObj.Set(TSQLOperator::Create(SQLContext(), AOperatorName));
}

void TSQLExpressionOperator::Init(TSQLExpressionItem *ALExpression, TSQLOperator *AOperatorObj)
{
    // This form takes a ready operator object and keeps it, unlike the one above, which makes a
    // new object from the text.
    LExpression.Set(ALExpression);
    OperatorObj.Set(AOperatorObj);
}

void TSQLExpressionOperatorPrefix::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (OperatorObj) {
        // The space in front keeps nested operators apart: two minus signs come out as "- -a",
        // while "--" would start a comment in SQL.
        Builder->Space(3);
        OperatorObj->BuildSQL(Builder, Format);
        // "@ a" written as "@a" reads back as a parameter or variable.
        if (OperatorObj->OperatorName.endsWith(u'@'))
            Builder->Space(3);
    }
    BuildSQLExpression(Builder, Format);
}

void TSQLExpressionOperatorPrefixWithSpace::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (OperatorObj) {
        Builder->Space(3);
        OperatorObj->BuildSQL(Builder, Format);
        // The space after the operator is written in all cases, for operators that would run
        // together with the operand if they stood right before it.
        Builder->Space(3);
    }
    BuildSQLExpression(Builder, Format);
}

void TSQLExpressionOperatorPostfix::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The operand comes first and the operator follows with no space between them.
    BuildSQLExpression(Builder, Format);
    Child(OperatorObj, Builder, Format);
}

void TSQLExpressionOperatorBinary::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&RExpression, &StaticClass());
}

void TSQLExpressionOperatorBinary::Init(TSQLExpressionItem *ALExpression, TSQLOperator *AOperatorObj,
                                        TSQLExpressionItem *ARExpression)
{
    LExpression.Set(ALExpression);
    OperatorObj.Set(AOperatorObj);
    RExpression.Set(ARExpression);
}

// Same as the Init above, but the operator is given as text. The operator object is made here in
// the node's own context.
void TSQLExpressionOperatorBinary::Init(TSQLExpressionItem *ALExpression, const QString &AOperatorName,
                                        TSQLExpressionItem *ARExpression)
{
    LExpression.Set(ALExpression);
    OperatorObj.Set(TSQLOperator::Create(SQLContext(), AOperatorName));
    RExpression.Set(ARExpression);
}

// The operator decides: "a >= b" is a condition, "a + b" is a value. Without an operator object
// the answer is false.
bool TSQLExpressionOperatorBinary::IsLogical()
{
    return OperatorObj && vxExprServices::IsComparisonOperator(SQLContext(), OperatorObj->OperatorName);
}

// Writes left operand, operator and right operand. Both operands pass through the bracket test for
// expanded virtual fields, the left one by way of BuildSQLExpression.
void TSQLExpressionOperatorBinary::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    Builder->Space(3);
    Child(OperatorObj, Builder, Format);
    Builder->Space(2);
    // The flag true marks the right side. This matters for operators that group from the left,
    // where the right operand may need brackets that the left one does not.
    OperandChild(this, RExpression, true, Builder, Format);
}

void TSQLExpressionIsNullOp::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    Builder->Space(3);
    // This is the one-word form "a IsNull". The two-word form "a Is Null" belongs to
    // TSQLExpressionIsNull, so the text keeps the form that the node stands for.
    Builder->WriteKeyword(QStringLiteral("IsNull"));
}

void TSQLExpressionNotNull::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("NotNull"));
}

// ---------------------------------------------------------------------------
// Predicates

void TSQLExpressionIs::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                           const TvxConditionalCloneMappingCallback &AMappingCallback,
                                           TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // Losing HaveNot in a copy would turn "Is Not Null" into "Is Null" and reverse the condition,
    // so it is copied here.
    if (auto *source = dynamic_cast<TSQLExpressionIs *>(ASource))
        HaveNot = source->HaveNot;
}

// Writes the common start, "a Is" or "a Is Not", with no space at the end. Descendants call this
// first, then write a space and their own word.
void TSQLExpressionIs::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Is"));
    if (HaveNot) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Not"));
    }
}

// Generates the writer of each fixed predicate. The inherited call supplies the operand, Is and
// the optional Not, so TSQLExpressionIsNull with HaveNot set gives "a Is Not Null".
#define VX_DEFINE_IS_WRITER(AClass, AWord)                                              \
    void AClass::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) \
    {                                                                                  \
        inherited::BuildSQLDirect(Builder, Format);                                    \
        Builder->Space(3);                                                             \
        Builder->WriteKeyword(QStringLiteral(AWord));                                  \
    }

VX_DEFINE_IS_WRITER(TSQLExpressionIsNull, "Null")
VX_DEFINE_IS_WRITER(TSQLExpressionIsTrue, "True")
VX_DEFINE_IS_WRITER(TSQLExpressionIsFalse, "False")
VX_DEFINE_IS_WRITER(TSQLExpressionIsUnknown, "Unknown")
VX_DEFINE_IS_WRITER(TSQLExpressionIsNaN, "NaN")
VX_DEFINE_IS_WRITER(TSQLExpressionIsEmpty, "Empty")
#undef VX_DEFINE_IS_WRITER

void TSQLExpressionIsOfType::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Types, &StaticClass());
}

void TSQLExpressionIsOfType::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // HaveType records whether the optional word Type is written, so a copy needs it to give the
    // same text.
    if (auto *source = dynamic_cast<TSQLExpressionIsOfType *>(ASource))
        HaveType = source->HaveType;
}

void TSQLExpressionIsOfType::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // With HaveType set and two types the result is "a Is Of Type (t1, t2)"; without it the word
    // Type is left out. The brackets are written even when there are no types.
    inherited::BuildSQLDirect(Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Of"));
    Builder->Space(3);
    if (HaveType) {
        Builder->WriteKeyword(QStringLiteral("Type"));
        Builder->Space(3);
    }
    Builder->WriteSymbol(QStringLiteral("("));
    if (Types && Types->Count() > 0)
        vxBuildCommaList(Types, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionIsValue::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Value, &StaticClass());
}

void TSQLExpressionIsValue::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    inherited::BuildSQLDirect(Builder, Format);
    // The value is a free expression after Is. The space is written together with it, so that no
    // gap is left at the end when the slot is empty.
    if (Value) {
        Builder->Space(3);
        Value->BuildSQL(Builder, Format);
    }
}

void TSQLExpressionIn::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                           const TvxConditionalCloneMappingCallback &AMappingCallback,
                                           TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLExpressionIn *>(ASource))
        HaveNot = source->HaveNot;
}

// Writes "a In" or "a Not In" and stops there. The descendants add what is searched: a bracketed
// list or a sub-query.
void TSQLExpressionIn::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    if (HaveNot) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Not"));
    }
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("In"));
}

void TSQLExpressionInSet::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SetItems, &StaticClass());
}

void TSQLExpressionInSet::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    inherited::BuildSQLDirect(Builder, Format);
    Builder->Space(3);
    // The brackets belong to this node, and SetItems writes just what stands between them.
    Builder->WriteSymbol(QStringLiteral("("));
    Child(SetItems, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionInSubQuery::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SubQuery, &StaticClass());
}

void TSQLExpressionInSubQuery::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    inherited::BuildSQLDirect(Builder, Format);
    Builder->Space(3);
    // Unlike the set form, no brackets are written here; the sub-query is written by
    // BuildSQLSubQuery with the settings for expressions.
    if (TastNode *sq = AsNode(SubQuery))
        BuildSQLSubQuery(sq, Builder, Builder->ExpressionsSubQueryFormat(), Format);
}

void TSQLExpressionBetween::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Min, &StaticClass());
    AList->Add(&Max, &StaticClass());
}

void TSQLExpressionBetween::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // HaveNot is held separately by this class, since the predicate is not built on
    // TSQLExpressionIs or TSQLExpressionIn.
    if (auto *source = dynamic_cast<TSQLExpressionBetween *>(ASource))
        HaveNot = source->HaveNot;
}

// Writes both limits with the word And between them, as in "a Not Between 1 And 5". This And is
// part of the predicate and is not a logical operation in the tree.
void TSQLExpressionBetween::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    if (HaveNot) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Not"));
    }
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Between"));
    Builder->Space(3);
    Child(Min, Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("And"));
    Builder->Space(3);
    Child(Max, Builder, Format);
}

void TSQLExpressionOverlaps::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&LeftBegin, &StaticClass());
    AList->Add(&LeftEnd, &StaticClass());
    AList->Add(&RightBegin, &StaticClass());
    AList->Add(&RightEnd, &StaticClass());
}

// Writes two pairs, "(a,b) Overlaps (c,d)". There is no common left operand, so the four ends of
// the two ranges have a slot each and the brackets are written here.
void TSQLExpressionOverlaps::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteSymbol(QStringLiteral("("));
    Child(LeftBegin, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(","));
    Child(LeftEnd, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Overlaps"));
    Builder->Space(3);
    Builder->WriteSymbol(QStringLiteral("("));
    Child(RightBegin, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(","));
    Child(RightEnd, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionLikeTemplate::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Like, &StaticClass());
    AList->Add(&Escape, &StaticClass());
}

void TSQLExpressionLikeTemplate::DoConditionalAssign(TastNodeBase *ASource,
                                                     const TvxConditionalCloneCallback &ACallback,
                                                     const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                     TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLExpressionLikeTemplate *>(ASource)) {
        // Both members are plain ones. Without LikeOperator a copy would have no word to write
        // between its operands.
        LikeOperator = source->LikeOperator;
        HaveNot = source->HaveNot;
    }
}

void TSQLExpressionLikeTemplate::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    Builder->Space(3);
    if (HaveNot) {
        Builder->WriteKeyword(QStringLiteral("Not"));
        Builder->Space(3);
    }
    // The word comes from the node and is not fixed, so one class serves several operators of the
    // same shape. A full example is "a Not Like 'x!%' Escape '!'".
    Builder->WriteKeyword(LikeOperator);
    Builder->Space(3);
    Child(Like, Builder, Format);
    // The Escape part is optional, and its leading space is written with it, so nothing trails
    // after the pattern when it is missing.
    if (Escape) {
        Builder->Space(3);
        Builder->WriteKeyword(QStringLiteral("Escape"));
        Builder->Space(3);
        Child(Escape, Builder, Format);
    }
}

void TSQLExpressionIsDistinctFrom::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&RExpression, &StaticClass());
}

void TSQLExpressionIsDistinctFrom::DoConditionalAssign(TastNodeBase *ASource,
                                                       const TvxConditionalCloneCallback &ACallback,
                                                       const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                       TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLExpressionIsDistinctFrom *>(ASource))
        HaveNot = source->HaveNot;
}

// Writes "a Is Distinct From b", or "a Is Not Distinct From b" with HaveNot set. Not stands after
// Is here, whereas In, Between and Like have it before their word.
void TSQLExpressionIsDistinctFrom::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Is"));
    Builder->Space(3);
    if (HaveNot) {
        Builder->WriteKeyword(QStringLiteral("Not"));
        Builder->Space(3);
    }
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Distinct"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("From"));
    Builder->Space(3);
    Child(RExpression, Builder, Format);
}

// ---------------------------------------------------------------------------
// Casts

void TSQLExpressionTypeCast::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&CastToType, &StaticClass());
}

void TSQLExpressionCast::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&FunctionName, &StaticClass());
}

// A hook for descendants: it is called after the type and before the closing bracket. The plain
// cast adds nothing there.
void TSQLExpressionCast::BuildAfterType(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Q_UNUSED(Builder);
    Q_UNUSED(Format);
}

void TSQLExpressionCast::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // A name held by the node is kept as it was given; the standard word is used when there is
    // none.
    if (FunctionName)
        FunctionName->BuildSQL(Builder, Format);
    else
        Builder->WriteKeyword(QStringLiteral("Cast"));
    Builder->WriteSymbol(QStringLiteral("("));
    BuildSQLExpression(Builder, Format);
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("As"));
    Builder->Space(3);
    Child(CastToType, Builder, Format);
    // This has to come before the closing bracket, because the extra parameters of
    // TSQLExpressionCastWithParams belong inside it.
    BuildAfterType(Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionCastWithParams::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Params, &StaticClass());
}

void TSQLExpressionCastWithParams::BuildAfterType(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The parameters write themselves, including any separator from the type; nothing is added
    // here, and an empty slot writes nothing.
    Child(Params, Builder, Format);
}

void TSQLExpressionCastOperator::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLExpression(Builder, Format);
    // The operator stands between value and type without spaces, as in "a::Integer".
    Builder->WriteSymbol(QStringLiteral("::"));
    Child(CastToType, Builder, Format);
}

void TSQLExpressionConvert::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&FunctionName, &StaticClass());
    AList->Add(&Style, &StaticClass());
}

// Writes the type first and the expression second, with the style as an optional third argument:
// "Convert(Integer,a)" or "Convert(Integer,a,1)".
void TSQLExpressionConvert::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (FunctionName)
        FunctionName->BuildSQL(Builder, Format);
    else
        Builder->WriteKeyword(QStringLiteral("Convert"));
    Builder->WriteSymbol(QStringLiteral("("));
    Child(CastToType, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(","));
    BuildSQLExpression(Builder, Format);
    if (Style) {
        Builder->WriteSymbol(QStringLiteral(","));
        Style->BuildSQL(Builder, Format);
    }
    Builder->WriteSymbol(QStringLiteral(")"));
}

// The same function word with the arguments the other way round, the expression before the type:
// "Convert(a, Integer)". The order depends on the node class, so the two classes cannot replace
// each other.
void TSQLExpressionConvertReverse::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Convert"));
    Builder->WriteSymbol(QStringLiteral("("));
    BuildSQLExpression(Builder, Format);
    Builder->WriteSymbol(QStringLiteral(","));
    Builder->Space(3);
    Child(CastToType, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

// ---------------------------------------------------------------------------
// Sub-query operations and comparisons with a set

void TSQLExpressionSubQueryOperation::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SubQuery, &StaticClass());
}

void TSQLExpressionExists::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // There is no left operand; the keyword is followed straight by the sub-query, whose layout
    // uses the settings for expressions. TSQLExpressionSingular below works the same way.
    Builder->WriteKeyword(QStringLiteral("Exists"));
    if (TastNode *sq = AsNode(SubQuery))
        BuildSQLSubQuery(sq, Builder, Builder->ExpressionsSubQueryFormat(), Format);
}

void TSQLExpressionSingular::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->WriteKeyword(QStringLiteral("Singular"));
    if (TastNode *sq = AsNode(SubQuery))
        BuildSQLSubQuery(sq, Builder, Builder->ExpressionsSubQueryFormat(), Format);
}

void TSQLExpressionCompWithSet::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                    const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                    TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLExpressionCompWithSet *>(ASource))
        CompareType = source->CompareType;
}

// Writes just the word that says how the set is compared. The descendants call this first and then
// add the set as a sub-query, one expression or a list. Any value before the word and its
// comparison operator are not written by this class.
void TSQLExpressionCompWithSet::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Q_UNUSED(Format);
    // A new value of the enumeration needs a case here; without one no word is written.
    switch (CompareType) {
    case cwsAll:
        Builder->WriteKeyword(QStringLiteral("All"));
        break;
    case cwsSome:
        Builder->WriteKeyword(QStringLiteral("Some"));
        break;
    case cwsAny:
        Builder->WriteKeyword(QStringLiteral("Any"));
        break;
    }
}

void TSQLExpressionCompWithSubQuery::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SubQuery, &StaticClass());
}

void TSQLExpressionCompWithSubQuery::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The word comes first and the sub-query follows in the expression layout, with no symbol
    // added between them here.
    inherited::BuildSQLDirect(Builder, Format);
    if (TastNode *sq = AsNode(SubQuery))
        BuildSQLSubQuery(sq, Builder, Builder->ExpressionsSubQueryFormat(), Format);
}

void TSQLExpressionCompWithSetExpression::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&LExpression, &StaticClass());
}

void TSQLExpressionCompWithSetExpression::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    inherited::BuildSQLDirect(Builder, Format);
    // The single expression stands for the whole set, as in "Any(a)". The brackets are part of
    // this form and are written even if the slot is empty.
    Builder->WriteSymbol(QStringLiteral("("));
    Child(LExpression, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}

void TSQLExpressionCompWithSetSetOfExpressions::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Items, &StaticClass());
}

void TSQLExpressionCompWithSetSetOfExpressions::BuildSQLDirect(TSQLBuilder *Builder,
                                                               TSQLBuilderSelectFormat *Format)
{
    inherited::BuildSQLDirect(Builder, Format);
    Builder->WriteSymbol(QStringLiteral("("));
    // The set is given as separate expressions, so commas are needed between them: All with the
    // items 1 and 2 gives "All(1, 2)".
    vxBuildCommaList(Items, Builder, Format);
    Builder->WriteSymbol(QStringLiteral(")"));
}
