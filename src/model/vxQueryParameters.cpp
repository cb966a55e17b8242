// Query parameters: finding the occurrences, merging them into values and
// carrying the values over reloads.

#include "model/vxQueryParameters.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTLogical.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxParser.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxQueryBuilderCore.h"

#include <functional>

// ---------------------------------------------------------------------------
// The parameter-parent classes

namespace {

// ResolveParent stops at the nearest ancestor of one of these classes and takes it as the parent
// of a parameter. The list is a function-local static, filled at the first call, so it does not
// depend on the order in which static objects of other units are set up.
const QList<const TastNodeClass *> &ParameterParentClasses()
{
    static const QList<const TastNodeClass *> classes = {
        &TSQLExpressionLogicalCollection::StaticClass(),
        &TSQLExpressionNot::StaticClass(),
        &TSQLSelectItem::StaticClass(),
        &TSQLSubQueryTopPart::StaticClass(),
        &TSQLOrderByItem::StaticClass(),
        &TSQLResultOffsetClause::StaticClass(),
        &TSQLFetchFirstClause::StaticClass(),
        &TSQLLimit::StaticClass(),
        &TSQLOffset::StaticClass(),
    };
    return classes;
}

// A plain token gives its raw text. An identifier token, or a node that is no token, is written by
// the non-quoted builder, so names come out without quotes. A nil token gives an empty string,
// which is how a parameter without a name node ends up unnamed.
QString TokenText(TastNode *AToken)
{
    if (!AToken)
        return QString();
    if (auto *token = dynamic_cast<TastToken *>(AToken))
        if (!dynamic_cast<TastTokenIdentifier *>(token))
            return token->Token();
    return AToken->SimpleSQL(AToken->SQLContext()->SQLBuilderExpressionNonQuoted());
}

// The identifier that ends a qualified name, or nil.
bool SameFieldName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName1, TSQLQualifiedName *AName2)
{
    // A missing name on either side is no match. The context does the comparison, so its own rules
    // for identifiers apply rather than a plain string compare.
    return AName1 && AName2 && AContext->CompareQualifiedNames(AName1, AName2) == 0;
}

} // namespace

bool IsParameterParentClass(const TastNodeClass &AClass)
{
    // Uses InheritsFrom, so a class derived from a listed one counts too.
    for (const TastNodeClass *parentClass : ParameterParentClasses())
        if (AClass.InheritsFrom(parentClass))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// TvxExpressionPartDescriptionBuilder

TvxExpressionPartDescription TvxExpressionPartDescriptionBuilder::GetResult(TSQLBuilderFast *ABuilder)
{
    TvxExpressionPartDescription result;
    if (!fExpression || !fPart)
        return result;
    // Without a builder from the caller, the expression builder of the node's own context is used.
    // Either one outlives this call, which is why its handlers have to be put back below.
    TSQLBuilder *builder = ABuilder ? ABuilder : fExpression->SQLContext()->SQLBuilderExpression();
    // Positions can be read only from a fast builder. With any other kind the handlers do nothing
    // and just the expression text is filled in.
    auto *fast = dynamic_cast<TSQLBuilderFast *>(builder);
    const TSQLBuilderNodeEvent savedBegin = builder->OnBeginBuildSQLForNode;
    const TSQLBuilderNodeEvent savedEnd = builder->OnEndBuildSQLForNode;
    // Positions are 1-based and PartEnd is the position just after the part. For "a = :p" with the
    // part ":p", the part begins at length 4, so PartStart is 5, and ends at length 6, so PartEnd
    // is 7; the difference, 2, is the length of the part.
    builder->OnBeginBuildSQLForNode = [&](TSQLBuilder *, TastNodeBase *ANode) {
        if (ANode == fPart && fast)
            result.PartStart = fast->GetLength() + 1;
    };
    builder->OnEndBuildSQLForNode = [&](TSQLBuilder *, TastNodeBase *ANode) {
        if (ANode == fPart && fast)
            result.PartEnd = fast->GetLength() + 1;
    };
    // The handlers capture locals of this call by reference. They must be taken off on the
    // exception path as well, or the builder's next run would call into a dead stack frame.
    try {
        result.Expression = fExpression->SimpleSQL(builder);
    } catch (...) {
        builder->OnBeginBuildSQLForNode = savedBegin;
        builder->OnEndBuildSQLForNode = savedEnd;
        throw;
    }
    builder->OnBeginBuildSQLForNode = savedBegin;
    builder->OnEndBuildSQLForNode = savedEnd;
    // A space before the part is written only when the part's own text
    // follows: the part starts after it.
    while (result.PartStart > 0 && result.PartStart < result.PartEnd &&
           result.Expression.at(result.PartStart - 1).isSpace())
        ++result.PartStart;
    return result;
}

// ---------------------------------------------------------------------------
// TvxParameter

TvxParameter::TvxParameter(TSQLExpressionParameter *ANode, int AOrder) : fOrder(AOrder), fAstNode(ANode)
{
    // The record copies the node's details but keeps a pointer to the node itself, so it may be
    // used only while the syntax tree is alive. The parent, group parent and tree serial are
    // filled in later by TvxParametersList.
    VX_ASSERT(ANode != nullptr);
    fSymbol = TokenText(ANode->Symbol.get());
    fName = TokenText(ANode->Name.get());
    fDataType = ANode->DataType;
    fCompareOperator = ANode->CompareOperator;
    fComparedField = ANode->ComparedField;
    fComparedObject = ANode->ComparedObject;
    fMetadataObject = ANode->MetadataObject.data();
    fMetadataField = ANode->MetadataField.data();
    fGroup = ANode->Group;
}

// Gives an empty string when no parent was found for the occurrence. A nil builder means the
// expression builder of the parent's context.
QString TvxParameter::GetParentExpression(TSQLBuilder *ABuilder) const
{
    if (!fParent)
        return QString();
    return fParent->SimpleSQL(ABuilder ? ABuilder : fParent->SQLContext()->SQLBuilderExpression());
}

bool TvxParameter::GetParentExpressionDescription(TvxExpressionPartDescription &ADescription,
                                                  TSQLBuilderFast *ABuilder) const
{
    // On false ADescription is left as the caller passed it.
    if (!fParent)
        return false;
    TvxExpressionPartDescriptionBuilder builder(fParent, fAstNode);
    ADescription = builder.GetResult(ABuilder);
    return true;
}

// ---------------------------------------------------------------------------
// TvxParametersList

TvxParametersList::TvxParametersList() = default;

TvxParametersList::TvxParametersList(IvxQueryProvider *AQueryProvider)
{
    SetQueryProvider(AQueryProvider);
}

TvxParametersList::TvxParametersList(TvxQueryBuilderCore *AQueryBuilder) : fQueryBuilder(AQueryBuilder)
{
    SetQueryProvider(AQueryBuilder);
}

TvxParametersList::~TvxParametersList()
{
    // The provider may outlive this list, so both handlers are removed here; otherwise a later
    // event would call a freed object. The destroy event is optional and may be nil.
    if (fQueryProvider) {
        fQueryProvider->GetOnSQLUpdatedEvent()->RemoveHandler(vxMethod<&TvxParametersList::SourceSQLUpdated>(this));
        if (TvxNotificationEvent *destroyEvent = fQueryProvider->GetOnProviderDestroyEvent())
            destroyEvent->RemoveHandler(vxMethod<&TvxParametersList::SourceDestroyed>(this));
    }
}

// Detaching through SetQueryProvider also drops the records and tells the listeners, so nobody
// goes on using nodes of the provider that is going away.
void TvxParametersList::SourceDestroyed(QObject *)
{
    SetQueryProvider(nullptr);
}

// Unhooks the old provider before the new one is stored, so setting the same provider twice does
// not leave two handlers behind.
void TvxParametersList::SetQueryProvider(IvxQueryProvider *AValue)
{
    if (fQueryProvider) {
        fQueryProvider->GetOnSQLUpdatedEvent()->RemoveHandler(vxMethod<&TvxParametersList::SourceSQLUpdated>(this));
        if (TvxNotificationEvent *destroyEvent = fQueryProvider->GetOnProviderDestroyEvent())
            destroyEvent->RemoveHandler(vxMethod<&TvxParametersList::SourceDestroyed>(this));
    }
    // Remembered before the assignment so that going from nil to nil fires no event.
    const bool hadProvider = fQueryProvider != nullptr;
    fQueryProvider = AValue;
    // Another provider means another tree, even if its root should sit at the address of the last
    // one; the next load therefore takes a new serial.
    fTreeReplaced = true;
    // The empty list is marked valid on purpose: Count() then returns 0 instead of calling
    // ReloadParameters, which asserts that there is a provider.
    if (!fQueryProvider && hadProvider) {
        // The records point into the tree of the provider that went.
        fParametersValid = true;
        ClearParameters();
        fOnParametersUpdated.Fire(nullptr);
    }
    if (fQueryProvider) {
        fQueryProvider->GetOnSQLUpdatedEvent()->AddHandler(vxMethod<&TvxParametersList::SourceSQLUpdated>(this));
        if (TvxNotificationEvent *destroyEvent = fQueryProvider->GetOnProviderDestroyEvent())
            destroyEvent->AddHandler(vxMethod<&TvxParametersList::SourceDestroyed>(this));
        // Nothing is loaded yet. The tree is asked for at the first Count() or GetItem().
        SetParametersInvalid();
    }
}

void TvxParametersList::SourceSQLUpdated(QObject *)
{
    // Set before the invalidation, because a listener of the event fired there may call Count() at
    // once, and that reload must already take a new serial.
    fTreeReplaced = true;
    SetParametersInvalid();
}

// The records are dropped immediately rather than at the next load, since they may point to nodes
// that are gone. The flag is cleared before the event, so a handler that reads the list gets a
// fresh load.
void TvxParametersList::SetParametersInvalid()
{
    fParametersValid = false;
    ClearParameters();
    fOnParametersUpdated.Fire(nullptr);
}

void TvxParametersList::ClearParameters()
{
    fItems.clear();
}

int TvxParametersList::Count()
{
    if (!fParametersValid)
        ReloadParameters();
    return static_cast<int>(fItems.size());
}

TvxParameter *TvxParametersList::GetItem(int AIndex)
{
    if (!fParametersValid)
        ReloadParameters();
    // The record stays owned by the list. The pointer is good only until the next invalidation or
    // reload.
    return fItems.at(static_cast<size_t>(AIndex)).get();
}

// Unlike Count() and GetItem(), this does not load anything: after an invalidation the list is
// empty and the result is -1.
int TvxParametersList::IndexOf(const TvxParameter *AItem) const
{
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i].get() == AItem)
            return static_cast<int>(i);
    return -1;
}

void TvxParametersList::ReloadParameters()
{
    VX_ASSERT(fQueryProvider != nullptr);
    TSQLSubSelectStatement *tree = fQueryProvider->GetResultAst();
    VX_ASSERT(tree != nullptr);
    ReloadParametersListFromAST(tree);
}

void TvxParametersList::ReloadParametersListFromAST(TastNodeBase *ATree)
{
    ClearParameters();
    // Shared by all parameter lists, so two lists never give the same serial to their loads.
    static quint64 sSerial = 0;
    // The serial stands for one state of one tree. Loading tree A may give serial 1, and loading
    // it again without a change keeps 1; after SourceSQLUpdated the next load gives a higher
    // number even if the root has the same address. LoadValues relies on this to recognise unnamed
    // parameters.
    if (fTreeReplaced || ATree != fLastTree)
        fTreeSerial = ++sSerial;
    fTreeReplaced = false;
    fLastTree = ATree;
    fItems = GetParametersFromAST(ATree);
    for (const auto &item : fItems)
        item->fTreeSerial = fTreeSerial;
    // Must come before the event: a handler that calls Count() would otherwise start another
    // reload from inside this one.
    SetParametersValid();
    fOnParametersUpdated.Fire(nullptr);
}

namespace {

// The parent and group parent of the occurrence at the end of APath.
void ResolveParent(TvxParameter *AParameter, TastNodeBase *ANode, const QList<TastNodeBase *> &APath,
                   TastNode *&AParent, TastNode *&AGroupParent)
{
    // Climbs from the innermost ancestor to the root and stops at the first one that matches.
    // previous is the node one step below the current ancestor on the way to the parameter. If
    // nothing matches, both outputs keep the values they came with.
    TastNodeBase *previous = ANode;
    for (qsizetype i = APath.size() - 1; i >= 0; --i) {
        TastNodeBase *ancestor = APath[i];
        if (dynamic_cast<TSQLExpressionInSet *>(ancestor)) {
            // APath[i + 1] is the child of the IN node and APath[i + 2] the node below that. If
            // the latter is still an ancestor, the parameter sits inside a larger element, as in
            // "x in (:a + 1, 2)", and that element is the parent.
            if (i + 2 < APath.size()) {
                AParent = AGroupParent = dynamic_cast<TastNode *>(APath[i + 2]);
            } else {
                // The parameter stands in the IN node with no element around it, as :a and :b in
                // "x in (:a, :b)". The IN node is the parent, while each parameter is its own
                // group parent. TvxParameterValue::Add tests for exactly this pair.
                AParent = static_cast<TastNode *>(ancestor);
                AGroupParent = AParameter->AstNode();
            }
            return;
        }
        // For a condition list or GROUP BY list the parent is the member that holds the parameter,
        // not the whole list: in "a = :p and b = 1" it is "a = :p". If the member is no TastNode,
        // a logical collection is still caught by the class test below.
        if ((dynamic_cast<TSQLExpressionLogicalCollection *>(ancestor) ||
             dynamic_cast<TSQLGroupByList *>(ancestor)) &&
            dynamic_cast<TastNode *>(previous)) {
            AParent = AGroupParent = static_cast<TastNode *>(previous);
            return;
        }
        if (IsParameterParentClass(ancestor->ClassType())) {
            AParent = AGroupParent = dynamic_cast<TastNode *>(ancestor);
            return;
        }
        previous = ancestor;
    }
}

} // namespace

// Walks the tree depth first, in the order GetMyChildren lists the children, and makes one record
// per occurrence; equal names are merged only later, in LoadValues. A nil root gives no records.
TvxParameterRecords TvxParametersList::GetParametersFromAST(TastNodeBase *ARoot)
{
    TvxParameterRecords result;
    if (!ARoot)
        return result;
    QList<TastNodeBase *> path;
    std::function<void(TastNodeBase *)> walk = [&](TastNodeBase *ANode) {
        if (auto *node = dynamic_cast<TSQLExpressionParameter *>(ANode)) {
            // The order number is the size before the record is added, so it runs 0, 1, 2 and
            // equals the record's index in the result.
            auto record = std::make_unique<TvxParameter>(node, static_cast<int>(result.size()));
            ResolveParent(record.get(), node, path, record->fParent, record->fGroupParent);
            result.push_back(std::move(record));
        }
        TastNodesList children;
        ANode->GetMyChildren(children);
        // Appended only after the node's own record was made, so the path given to ResolveParent
        // holds ancestors only. The removal after the loop must stay paired with this.
        path.append(ANode);
        for (TastNodeBase *child : children)
            if (child)
                walk(child);
        path.removeLast();
    };
    walk(ARoot);
    return result;
}

// ---------------------------------------------------------------------------
// TvxParameterValue

EvxInvalidParameterValueExpression::EvxInvalidParameterValueExpression(TvxParameterValue *AParameterValue,
                                                                       const QString &AExpression,
                                                                       const QString &ASQLError)
    : vxplatform::Exception(VXQB_MSG("vxQBInvalidParameterValueExpression",
                                     "Invalid expression value for parameter %1: %2.")
                                .arg(AParameterValue ? AParameterValue->Name() : QString(), AExpression)),
      ParameterValue(AParameterValue), Expression(AExpression), SQLError(ASQLError)
{
}

TvxParameterValue::TvxParameterValue(TvxParameter *AParameter, bool AOwnsItems) : fOwnsItems(AOwnsItems)
{
    VX_ASSERT(AParameter != nullptr);
    fName = AParameter->Name();
    fIsUnnamed = fName.isEmpty();
    fDataType = AParameter->DataType();
    // The node and the tree serial together identify an unnamed value, which has no name to be
    // found by when the values are rebuilt.
    fFirstNode = AParameter->AstNode();
    fFirstTreeSerial = AParameter->TreeSerial();
    Add(AParameter);
}

TvxParameterValue::~TvxParameterValue()
{
    // Occurrences are deleted only when the value was created as their owner. Values built by
    // ReloadValues are not, because their records belong to the TvxParametersList.
    if (fOwnsItems)
        for (TvxParameter *item : fItems)
            delete item;
}

void TvxParameterValue::Add(TvxParameter *AParameter)
{
    // One more occurrence may refer to another field, so a reference found earlier no longer
    // holds.
    fIsReferenceInfoCalculated = false;
    fItems.push_back(AParameter);
    // The pair that ResolveParent sets for a parameter standing alone in an IN list.
    const bool inList = dynamic_cast<TSQLExpressionInSet *>(AParameter->Parent()) &&
                        AParameter->GroupParent() == AParameter->AstNode();
    // A single occurrence outside an IN list turns this off, and later ones cannot turn it on
    // again, since one expression has to fit all the places where the parameter is used.
    fCanUseListExpression = fCanUseListExpression && inList;
    // The first occurrence sets the type and a different one makes it ftUnknown. This sticks:
    // after an integer and a string, another integer differs from ftUnknown and leaves it unknown.
    if (fItems.size() == 1)
        fDataType = AParameter->DataType();
    else if (AParameter->DataType() != fDataType)
        fDataType = vxplatform::ftUnknown;
}

bool TvxParameterValue::Contains(const TvxParameter *AParameter) const
{
    for (TvxParameter *item : fItems)
        if (item == AParameter)
            return true;
    return false;
}

void TvxParameterValue::ClearValue()
{
    fValue = QVariant();
    fValueExpression.clear();
}

// Tries the forms a value may have, one after the other, and returns the first tree it gets, which
// the caller owns. The text is read in the SQL context of the first occurrence, so a value without
// occurrences gives nil.
TastNode *TvxParameterValue::ParseValueExpression(const QString &AText) const
{
    if (fItems.empty())
        return nullptr;
    TvxBaseSQLContext *context = fItems.front()->AstNode()->SQLContext();
    if (TastNode *expression = context->ParseExpression(AText))
        return expression;
    if (TastNode *list = context->ParseExpressionsList(AText))
        return list;
    // A condition is tried as a separate form only when the provider does not have universal
    // expressions.
    TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
    if (provider && !provider->IsUniversalExpressions())
        if (TastNode *condition = context->ParseLogicalExpression(AText, false, true))
            return condition;
    return context->ParseSubQuery(AText);
}

// The text is stored only after it has parsed. When EvxInvalidParameterValueExpression is raised,
// the previous expression is still in place.
void TvxParameterValue::SetValueExpression(const QString &AValue)
{
    if (AValue == fValueExpression)
        return;
    // Blank text is stored without parsing, as it would be no expression; this is how an
    // expression is taken away.
    if (AValue.trimmed().isEmpty()) {
        fValueExpression = AValue;
        return;
    }
    // The tree serves only as proof that the text parses and is freed on return; just the text is
    // kept.
    std::unique_ptr<TastNode> tree;
    try {
        tree.reset(ParseValueExpression(AValue));
    } catch (const EvxSQLError &e) {
        // The parser's message travels along in SQLError. For other exceptions, and for a parse
        // that gives no tree, SQLError is empty.
        throw EvxInvalidParameterValueExpression(this, AValue, e.Message());
    } catch (const std::exception &) {
        throw EvxInvalidParameterValueExpression(this, AValue, QString());
    }
    if (!tree)
        throw EvxInvalidParameterValueExpression(this, AValue, QString());
    fValueExpression = AValue;
}

TvxMetadataField *TvxParameterValue::MetadataField() const
{
    if (fItems.empty())
        return nullptr;
    TvxMetadataField *field = fItems.front()->MetadataField();
    // A field is returned only if every occurrence has that same one; a single occurrence without
    // a field gives nil.
    for (TvxParameter *item : fItems)
        if (!item->MetadataField() || item->MetadataField() != field)
            return nullptr;
    return field;
}

TvxMetadataObject *TvxParameterValue::MetadataObject() const
{
    TvxMetadataObject *found = nullptr;
    for (TvxParameter *item : fItems) {
        if (!item->MetadataObject())
            return found;
        if (found && found != item->MetadataObject())
            return nullptr;
        found = item->MetadataObject();
    }
    return found;
}

// Looks for the key field that the parameter's field refers to, going through the relations of
// each object in the catalog. All occurrences must lead to the same object and field; the results
// are cleared first, so each early return leaves "no reference".
void TvxParameterValue::CalcReferenceInfo()
{
    fReferencedObject = nullptr;
    fReferencedField = nullptr;
    fReferencedFieldName.clear();
    if (fItems.empty())
        return;
    TvxMetadataObject *referenced = nullptr;
    QString referencedField;
    for (TvxParameter *item : fItems) {
        TvxMetadataObject *object = item->MetadataObject();
        TvxMetadataField *field = item->MetadataField();
        if (!object || !field || !object->MetadataContainer())
            return;
        TvxBaseSQLContext *context = object->SQLContext();
        TvxMetadataContainer *catalog = object->MetadataContainer();
        TvxMetadataObject *foundObject = nullptr;
        TSQLQualifiedName *foundField = nullptr;
        for (int o = 0; o < catalog->Count() && !foundObject; ++o) {
            TvxMetadataRelationsList *relations = catalog->Items(o)->Relations();
            for (int r = 0; relations && r < relations->Count() && !foundObject; ++r) {
                TvxMetadataRelation *relation = relations->Items(r);
                // A value can stand for one key field only, so relations with a composite key are
                // skipped. The child field count is tested because item 0 is read below.
                if (relation->KeyFields()->Count() != 1 || relation->ChildFields()->Count() < 1)
                    continue;
                // The referring side is the child side of a normal relation and the key side of an
                // inverted one. With orders.customer_id as the field, a normal relation has it as
                // child field and customers.id as key field; an inverted one has them the other
                // way round, so the target is read from the child side.
                if (!relation->Inverted()) {
                    if (relation->ChildMetadataObject() == object &&
                        SameFieldName(context, relation->ChildFields()->Items(0), field->Name())) {
                        foundObject = relation->KeyMetadataObject();
                        foundField = relation->KeyFields()->Items(0);
                    }
                } else if (relation->KeyMetadataObject() == object &&
                           SameFieldName(context, relation->KeyFields()->Items(0), field->Name())) {
                    foundObject = relation->ChildMetadataObject();
                    foundField = relation->ChildFields()->Items(0);
                }
            }
        }
        if (!foundObject || !foundField)
            return;
        const QString fieldName = foundField->QualifiedNameWithoutQuotes();
        // The second and later occurrences must confirm the first target. Field names are compared
        // without regard to case.
        if (referenced && (referenced != foundObject || fieldName.compare(referencedField, Qt::CaseInsensitive) != 0))
            return;
        referenced = foundObject;
        referencedField = fieldName;
    }
    fReferencedObject = referenced;
    fReferencedFieldName = referencedField;
    // referenced is not nil here, as each pass of the loop has either set it or returned. The
    // field itself may still be missing from the object's field list; then the object and the
    // field name are set and fReferencedField is nil.
    if (TvxMetadataFieldsList *fields = referenced->Fields()) {
        const int at = fields->FindFieldByName(referencedField);
        fReferencedField = at >= 0 ? fields->Items(at) : nullptr;
    }
    fIsReferenceInfoCalculated = true;
}

bool TvxParameterValue::IsForeignKey()
{
    return ReferencedObject() != nullptr;
}

TvxMetadataObject *TvxParameterValue::ReferencedObject()
{
    if (!fIsReferenceInfoCalculated)
        CalcReferenceInfo();
    return fReferencedObject;
}

TvxMetadataField *TvxParameterValue::ReferencedField()
{
    if (!fIsReferenceInfoCalculated)
        CalcReferenceInfo();
    return fReferencedField;
}

// ---------------------------------------------------------------------------
// Value lists

int TvxParameterValuesListBase::FindItemByName(const QString &AName)
{
    // The comparison is case-sensitive, as it is in LoadValues, so "ID" and "id" are two
    // parameters. The first match wins.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name() == AName)
            return i;
    return -1;
}

TvxParameterValue *TvxParameterValuesListBase::GetItemByName(const QString &AName)
{
    const int index = FindItemByName(AName);
    // For callers that expect the parameter to exist; FindItemByName gives -1 instead of raising.
    if (index < 0)
        throw EvxParameterNotFound(VXQB_MSG("vxQBParameterNotFound", "Parameter not found."));
    return GetItem(index);
}

// Finds the value that holds this very record, by address and not by name; nil if there is none.
TvxParameterValue *TvxParameterValuesListBase::FindValueByParameter(const TvxParameter *AParameter)
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Contains(AParameter))
            return GetItem(i);
    return nullptr;
}

int TvxParameterValuesLazyList::GetCount()
{
    if (!fParamsValid)
        ReloadValues();
    return static_cast<int>(fItems.size());
}

TvxParameterValue *TvxParameterValuesLazyList::GetItem(int AIndex)
{
    if (!fParamsValid)
        ReloadValues();
    // An index outside the list, a negative one included, makes at() throw std::out_of_range.
    return fItems.at(static_cast<size_t>(AIndex)).get();
}

// Turns occurrences into values. Those with the same name share one value, each unnamed one gets
// its own: the names a, none, a, none give three values, the first with two occurrences. What the
// user entered is carried over from the old list, which therefore has to stay whole until the new
// one is complete.
void TvxParameterValuesLazyList::LoadValues(const QList<TvxParameter *> &AParameters, bool AOwnsItems)
{
    std::vector<std::unique_ptr<TvxParameterValue>> fresh;
    auto findByName = [](const std::vector<std::unique_ptr<TvxParameterValue>> &AList,
                         const QString &AName) -> TvxParameterValue * {
        for (const auto &value : AList)
            if (!value->IsUnnamed() && value->Name() == AName)
                return value.get();
        return nullptr;
    };
    auto carryOver = [](TvxParameterValue *AFrom, TvxParameterValue *ATo) {
        if (!AFrom)
            return;
        ATo->SetValue(AFrom->Value());
        // Goes through the setter, so the text is parsed again in the context of the new
        // occurrence and can raise there.
        ATo->SetValueExpression(AFrom->ValueExpression());
    };
    for (TvxParameter *parameter : AParameters) {
        if (!parameter->Name().isEmpty()) {
            if (TvxParameterValue *existing = findByName(fresh, parameter->Name())) {
                existing->Add(parameter);
                continue;
            }
            auto value = std::make_unique<TvxParameterValue>(parameter, AOwnsItems);
            // Named values are matched by name alone, so they survive a change of the SQL text as
            // long as the name is still used.
            carryOver(findByName(fItems, parameter->Name()), value.get());
            fresh.push_back(std::move(value));
        } else {
            auto value = std::make_unique<TvxParameterValue>(parameter, AOwnsItems);
            // The node's address is not enough, since a new tree may have a node where an old one
            // was freed. Only with an equal serial is it the same occurrence of the same tree.
            for (const auto &previous : fItems)
                if (previous->IsUnnamed() && previous->FirstNode() == parameter->AstNode() &&
                    previous->FirstTreeSerial() == parameter->TreeSerial()) {
                    carryOver(previous.get(), value.get());
                    break;
                }
            fresh.push_back(std::move(value));
        }
    }
    // Replaced last: if carrying a value over raises, the old values are still there and the list
    // is not marked valid.
    fItems = std::move(fresh);
    fParamsValid = true;
}

TvxParameterValuesListWithParametersSource::TvxParameterValuesListWithParametersSource(
    TvxParametersList *AParameters)
{
    SetParameters(AParameters);
}

TvxParameterValuesListWithParametersSource::~TvxParameterValuesListWithParametersSource()
{
    if (fParameters)
        fParameters->OnParametersUpdated()->RemoveHandler(
            vxMethod<&TvxParameterValuesListWithParametersSource::ParametersUpdated>(this));
    FreeValues();
}

void TvxParameterValuesListWithParametersSource::SetParameters(TvxParametersList *AValue)
{
    if (fParameters)
        fParameters->OnParametersUpdated()->RemoveHandler(
            vxMethod<&TvxParameterValuesListWithParametersSource::ParametersUpdated>(this));
    fParameters = AValue;
    if (fParameters)
        fParameters->OnParametersUpdated()->AddHandler(
            vxMethod<&TvxParameterValuesListWithParametersSource::ParametersUpdated>(this));
    // The values belong to the former source, so they are rebuilt from the new one at the next
    // access.
    SetParametersInvalid();
}

void TvxParameterValuesListWithParametersSource::ParametersUpdated(QObject *)
{
    SetParametersInvalid();
}

void TvxParameterValuesListWithParametersSource::ReloadValues()
{
    // Without a source the list is empty but valid, so the getters do not try to reload it at each
    // call.
    if (!fParameters) {
        FreeValues();
        SetParametersValid();
        return;
    }
    QList<TvxParameter *> records;
    // Count() may itself reload the parameters and fire their update event, which comes back into
    // ParametersUpdated during this call. It is therefore called before any record is collected,
    // and LoadValues sets the valid flag afterwards.
    const int count = fParameters->Count();
    for (int i = 0; i < count; ++i)
        records.append(fParameters->GetItem(i));
    LoadValues(records, false);
    // Called once the new values are in place, so the handler can read them without starting
    // another reload.
    if (OnParametersReloaded)
        OnParametersReloaded(this);
}
