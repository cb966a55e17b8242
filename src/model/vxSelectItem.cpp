// One row of the select list: expression, output flag, alias, aggregate,
// grouping, criteria placement, sorting and criteria cells.

#include "model/vxSelectList.h"

#include <memory>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxConditionHelpers.h"
#include "core/vxLog.h"
#include "core/vxQBHelper.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxTakenItems_p.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "platform/Format.h"

namespace {
// The integer of a constant made of one number token; false otherwise.
bool IsIntegerConstant(TastNode *ANode, int &AValue)
{
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(ANode);
    if (!constant || constant->Count() != 1)
        return false;
    auto *number = dynamic_cast<TastTokenNumber *>(constant->Items(0));
    if (!number)
        return false;
    // A number token that does not fit an int, such as 1.5 or 99999999999, makes toInt() fail: the
    // function then returns false with AValue set to 0. The earlier returns leave AValue as it
    // was, so callers may use it only after true.
    bool ok = false;
    AValue = number->Token().toInt(&ok);
    return ok;
}

// Depth-first search that does not enter a sub-select, because an aggregate in there belongs to
// the nested query: SUM(a) + 1 gives true, (SELECT MAX(b) FROM t) gives false. A null node gives
// false, so an empty row can be asked too.
bool ContainsAggregate(TastNodeBase *ANode)
{
    if (!ANode)
        return false;
    if (dynamic_cast<TSQLExpressionAggregate *>(ANode))
        return true;
    if (dynamic_cast<TSQLSubSelectStatement *>(ANode))
        return false;
    TastNodesList children;
    ANode->GetMyChildren(children);
    for (TastNodeBase *child : children)
        if (ContainsAggregate(child))
            return true;
    return false;
}
} // namespace

TvxSelectItem::TvxSelectItem(TvxSelectList *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBuilderControlOwner(AOwner, AQueryBuilder, AOwner), fSelectList(AOwner)
{
}

TvxSelectItem::~TvxSelectItem()
{
    // The select list holds plain pointers to its rows in side lists for sorting, criteria order
    // and changed checks. A row that dies on its own therefore leaves the list first, while its
    // nodes still exist; when the list itself is being destroyed, this step is skipped.
    BeginDestruction();
    if (fSelectList && !fSelectList->IsDestroying()) {
        TvxModelUpdateScope update(fSelectList);
        fSelectList->RemoveFromLists(this);
        fSelectList->NotifySQLUpdated();
    }
    // The row owns these nodes, the criteria cells included. fExpressionDatasourceAST and
    // fExpressionColumnAST are borrowed pointers and are not deleted here.
    delete astExpression;
    delete astAlias;
    qDeleteAll(astConditions);
    delete astAggregate;
    delete astOrderByItem;
}

int TvxSelectItem::Index() const
{
    return fSelectList ? fSelectList->IndexOf(this) : -1;
}

// Null for an empty row and also for a row that holds a select item which is no expression, such
// as * or t.*. Much of this class tells the two kinds of row apart by this result.
TSQLExpressionItem *TvxSelectItem::ExpressionItem() const
{
    return dynamic_cast<TSQLExpressionItem *>(astExpression);
}

bool TvxSelectItem::IsUniversalExpressions() const
{
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    return provider && provider->IsUniversalExpressions();
}

void TvxSelectItem::LogUI(const char *ASetter, const QString &AArgument, const QString &AValue) const
{
    // The text is built only if the log is active. The three strings go in through one
    // multi-argument arg() call, so a %1 typed by the user in AValue is not taken for a place
    // marker.
    if (Log().IsActive())
        Log().Debug(QStringLiteral("TvxSelectItem(%1, %2).%3: %4 = \"%5\"")
                        .arg(Index())
                        .arg(quintptr(this), 0, 16)
                        .arg(QLatin1String(ASetter), AArgument, AValue));
}

// --- expression -------------------------------------------------------------

QString TvxSelectItem::ExpressionString() const
{
    return astExpression ? astExpression->SimpleSQL(SQLContext()->SQLBuilderExpression()) : QString();
}

TvxDatasource *TvxSelectItem::ExpressionDatasource() const
{
    return DatasourceOf(fExpressionDatasourceAST);
}

// A field already bound to the column node wins; otherwise the column is looked up by name in the
// datasource's field list. The result is null for a computed expression, for t.*, which has a
// datasource but no column, and for a name the list does not hold.
TvxMetadataField *TvxSelectItem::ExpressionField() const
{
    TvxDatasource *source = ExpressionDatasource();
    if (!source || !fExpressionColumnAST)
        return nullptr;
    if (TvxMetadataField *bound = fExpressionColumnAST->MetadataField())
        return bound;
    TvxMetadataFieldsList *fields = source->Fields();
    if (!fields)
        return nullptr;
    const int at = fields->FindFieldByName(fExpressionColumnAST);
    return at >= 0 ? fields->Items(at) : nullptr;
}

// Recomputes the two cached pointers from astExpression. It has to run after the expression is
// replaced, because fExpressionColumnAST points into that tree. Brackets are looked through, so
// (t.a) counts as the column t.a, while t.a + 1 leaves both pointers null and t.* sets only the
// datasource.
void TvxSelectItem::UpdateExpressionSource()
{
    fExpressionDatasourceAST = nullptr;
    fExpressionColumnAST = nullptr;
    if (auto *item = ExpressionItem()) {
        if (auto *column = dynamic_cast<TSQLExpressionColumn *>(UnwrapBrackets(item))) {
            fExpressionColumnAST = column->Column.get();
            fExpressionDatasourceAST = fExpressionColumnAST ? fExpressionColumnAST->Datasource : nullptr;
        }
    } else if (auto *all = dynamic_cast<TSQLSelectItemAllTableColumns *>(astExpression)) {
        fExpressionDatasourceAST = all->DatabaseObject.get() ? all->DatabaseObject.get()->Datasource : nullptr;
    }
    MarkChecksChanged();
}

// The flag keeps a row from being queued twice in fChecksChangedRows. Whoever empties that list
// has to reset the flag as well, otherwise later changes of the row would not be queued again.
void TvxSelectItem::MarkChecksChanged()
{
    if (fChecksChanged || !fSelectList)
        return;
    fChecksChanged = true;
    fSelectList->fChecksChangedRows.append(this);
}

// Works on the tree in place: it is simplified first, so that the fixup sees its final shape, and
// then prepared against the common table expressions and sources gathered for this row. The
// callers go on using their own pointer to ANode afterwards.
void TvxSelectItem::PrepareAndFixupExpression(TastNodeBase *ANode)
{
    if (!ANode)
        return;
    ANode->SimplifyTreeRecursive();
    TastNodesList cte, sources;
    GatherPrepareAndFixupContext(cte, sources, true);
    ANode->PrepareAndFixupRecursive(&cte, &sources, nullptr);
}

// Takes ownership of ANode and makes it the row's expression. Nodes that come as select items are
// used as they are; a bare expression first gets its column prefixes restored and is fixed up
// against the sources. A null ANode leaves the row without an expression.
void TvxSelectItem::LoadFromAST(TastNode *ANode, bool ADoFixup)
{
    Q_UNUSED(ADoFixup);
    TvxModelUpdateScope update(this);
    TastNode *expression = nullptr;
    // This type is tested first because it is itself a TSQLSelectItem. It serves only as a
    // wrapper: expression and alias are moved out and the shell is freed. The old alias goes even
    // if the new item has none, while the two other branches do not touch the alias.
    if (auto *selectItem = dynamic_cast<TSQLSelectItemExpression *>(ANode)) {
        expression = selectItem->Expression.Extract();
        delete astAlias;
        astAlias = selectItem->Alias.Extract();
        delete selectItem;
    } else if (dynamic_cast<TSQLSelectItem *>(ANode)) {
        expression = ANode;
    } else if (ANode) {
        expression = ANode;
        expression->RestoreColumnPrefixRecursive(true);
        PrepareAndFixupExpression(expression);
    }
    // The row's current expression may be passed in again: the comparison keeps it from being
    // deleted and then used.
    if (expression != astExpression) {
        delete astExpression;
        astExpression = expression;
    }
    UpdateExpressionSource();
    if (astExpression)
        MoveSubQueriesInProxies(astExpression);
    NotifySQLUpdated();
}

void TvxSelectItem::SetASTExpression(TastNode *AExpression)
{
    TvxModelUpdateScope update(this);
    LoadFromAST(AExpression);
}

// Turns typed text into nodes that the caller then owns. Empty text returns true with a null
// AExpression, which SetExpressionString() takes as a request to clear the row. False means that
// no parser accepted the text, and the caller then stores it as a string constant.
bool TvxSelectItem::ParseExpressionText(const QString &AText, TastNode *&AExpression, TSQLAliasExpression *&AAlias)
{
    AExpression = nullptr;
    AAlias = nullptr;
    if (AText.isEmpty())
        return true;
    TvxBaseSQLContext *context = SQLContext();
    TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
    // A bare identifier: a field of the block's sources, the last source first.
    if (SQLContext()->IsValidIdent(AText) && fSelectList && fSelectList->UnionSubQuery()) {
        QList<TvxDatasource *> sources =
            fSelectList->UnionSubQuery()->FromClause()->template ChildrenRecursive<TvxDatasource>(false);
        std::unique_ptr<TSQLObjectColumn> probe(TSQLObjectColumn::Create(context));
        probe->AddName(AText);
        // Going backwards gives the last source precedence: with sources t1(id, name) and t2(id),
        // the text id becomes t2.id and the text name becomes t1.name. Sources without a field
        // list or without a FROM node are passed over.
        for (int i = sources.size() - 1; i >= 0; --i) {
            TvxMetadataFieldsList *fields = sources.at(i)->Fields();
            if (!fields || !sources.at(i)->FromSource())
                continue;
            const int at = provider->FindFieldInFieldsList(probe.get(), fields);
            if (at < 0)
                continue;
            // The probe serves only for the lookup. The column that is kept takes its name from
            // the metadata field, not from the typed text, and is bound to source and field right
            // here, so ExpressionField() needs no second search.
            auto *column = TSQLObjectColumn::Create(context);
            column->AddName(fields->Items(at)->Name());
            column->Datasource = sources.at(i)->FromSource();
            column->SetMetadataField(fields->Items(at));
            AExpression = TSQLExpressionColumn::Create(context, column);
            return true;
        }
    }
    // The select item parser comes first because its result can carry an alias or be a *, which
    // the logical expression parser below does not deliver. A parser that throws is no error for
    // the caller: the exception is swallowed and the next attempt is made.
    try {
        std::unique_ptr<TSQLSelectItem> item(context->ParseSelectItem(AText));
        if (auto *expression = dynamic_cast<TSQLSelectItemExpression *>(item.get())) {
            AExpression = expression->Expression.Extract();
            AAlias = expression->Alias.Extract();
            return AExpression != nullptr;
        }
        if (item) {
            AExpression = item.release();
            return true;
        }
    } catch (const std::exception &) {
    }
    try {
        AExpression = context->ParseLogicalExpression(AText, true, false);
        return AExpression != nullptr;
    } catch (const std::exception &) {
    }
    return false;
}

// Replaces the expression by parsed text. The steps build on each other: parse, take over a typed
// alias, fix up names, check that the aggregate still fits, then refresh the cached pointers. Text
// equal to the printed current expression changes nothing, and calls made while the list is
// loading are ignored.
void TvxSelectItem::SetExpressionString(const QString &AValue)
{
    if (!SQLContext()->SyntaxProvider())
        throw vxplatform::Exception(VXQB_MSG("vxQBNoSyntaxProvider", "Syntax provider is not specified"));
    if (fSelectList && fSelectList->IsListLoading())
        return;
    const QString text = AValue.trimmed();
    if (text == ExpressionString())
        return;
    if (!QueryBuilder())
        throw vxplatform::Exception(VXQB_MSG("vxQBNoSyntaxProvider", "Syntax provider is not specified"));
    TvxModelUpdateScope update(this);
    // The old tree lives on until the method ends, because the cached column pointer refers into
    // it until UpdateExpressionSource() replaces that pointer. Meanwhile astExpression is null, so
    // that nothing below takes the old expression for the new one.
    std::unique_ptr<TastNode> old(astExpression);
    astExpression = nullptr;
    TastNode *expression = nullptr;
    TSQLAliasExpression *alias = nullptr;
    if (ParseExpressionText(text, expression, alias)) {
        // Empty text clears the whole row, with its alias, criteria, aggregate and sorting. The
        // old tree is handed back first so that Clear() frees it together with the rest.
        if (!expression) {
            astExpression = old.release();
            Clear();
            return;
        }
        astExpression = expression;
        // Only the text of the typed alias is kept: SetAliasString() builds a new identifier and
        // decides on quoting itself. It has to run after astExpression is set, since an alias is
        // accepted only if the new expression supports one.
        if (alias) {
            QString aliasText = alias->Alias.get() ? alias->Alias.get()->Token() : QString();
            if (auto *id = dynamic_cast<TastTokenIdentifier *>(alias->Alias.get()))
                aliasText = id->Token();
            delete alias;
            SetAliasString(aliasText);
        }
        if (dynamic_cast<TSQLExpressionItem *>(astExpression))
            PrepareAndFixupExpression(astExpression);
    } else {
        // Text that does not parse becomes a string constant instead of an error. Surrounding
        // quotes are removed, and so is a lone opening quote: 'New York and New York typed without
        // quotes both give the constant New York. The size check leaves a single quote character
        // as it is.
        QString literal = text;
        if (literal.size() > 1 && literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\'')))
            literal = UnquoteSQLString(literal);
        else if (literal.size() > 1 && literal.startsWith(QLatin1Char('\'')))
            literal = literal.mid(1);
        auto *constant = TSQLExpressionConstant::Create(SQLContext());
        constant->StringLiteral(literal);
        astExpression = constant;
    }
    // An aggregate stays only if it is offered for the new kind of expression. Typing * over a
    // column in a row with SUM drops SUM unless the provider lists it for *; a COUNT listed there
    // stays, but loses its Distinct unless it is also among the names that take a prefix.
    if (astAggregate) {
        QStringList star, one, prefixed;
        GetAggregateNameList(&star, &one, &prefixed);
        TvxBaseSQLContext *context = SQLContext();
        const QString name =
            astAggregate->Name.get() ? astAggregate->Name.get()->SimpleSQL(context->SQLBuilderExpressionNonQuoted()) : QString();
        auto contains = [&](const QStringList &AList) { return AList.contains(name, Qt::CaseInsensitive); };
        if (!contains(star) && !contains(one) && !contains(prefixed)) {
            delete astAggregate;
            astAggregate = nullptr;
        } else if (!contains(prefixed)) {
            astAggregate->Prefix = ppAll;
        }
    }
    UpdateExpressionSource();
    MoveSubQueriesInProxies(astExpression);
    NotifySQLUpdated();
}

// Does what the grid expects on top of SetExpressionString(): it may check the row for output,
// group it, turn a condition into a criterion and give it an alias. Since other rows can change
// too, the update scope is opened on the list when there is one.
void TvxSelectItem::SetExpressionStringUI(const QString &AValue)
{
    LogUI("SetExpressionStringUI", QStringLiteral("AExpression"), AValue);
    TvxModelUpdateScope update(fSelectList ? static_cast<TvxQueryBuilderControlOwner *>(fSelectList) : this);
    // Emptiness has to be read before the change. Only a row that was empty is put into the output
    // by itself; editing a row that the user had hidden leaves it hidden.
    const bool wasEmpty = IsEmpty();
    SetExpressionString(AValue);
    if (wasEmpty && IsCanSelect() && !IsLogicalExpression())
        SetSelect(true);
    if (fSelect && fSelectList->IsQueryWithGrouping() && !IsAggregatedExpression())
        SetGrouping(true);
    if (!fSelect && IsLogicalExpression()) {
        // A condition typed as an expression is a criterion on its own.
        bool any = false;
        // The cell =TRUE goes into each criteria column that already holds a row with this
        // placement. With such rows in columns 0 and 2, the condition is added to cells 0 and 2,
        // and column 1 stays as it is.
        const int columns = fSelectList->GetMaxConditionCount();
        for (int c = 0; c < columns; ++c) {
            QList<TvxSelectItem *> rows;
            fSelectList->GetSelectItemsWithConditionsOfTypeInColumn(c, {fConditionsType}, rows);
            if (!rows.isEmpty()) {
                SetConditionString(c, QStringLiteral("=TRUE"));
                any = true;
            }
        }
        // With no criteria column in the list yet, the condition starts the first one.
        if (!any && columns == 0)
            SetConditionString(0, QStringLiteral("=TRUE"));
    }
    if (fSelect && !IsEmpty() && !astAlias && IsColumnNamesConflict())
        ResolveNameConflict();
    if (fSelect && !IsEmpty() && QueryBuilder()->SelectListOptions()->CreateColumnAliasesForUnnamedColumns() &&
        IsSupportsAlias() && IsUnnamedColumn())
        CreateUniqueAlias();
}

// A row that can carry an alias simply gets a unique one. A row such as t.* cannot, so the names
// of other rows have to give way, if the option allows that; the user is told only if the clash
// remains. Without the option, the message is all that happens.
void TvxSelectItem::ResolveNameConflict()
{
    if (IsSupportsAlias()) {
        CreateUniqueAlias();
        return;
    }
    if (QueryBuilder()->SelectListOptions()->ResolveColumnNamingConflictsAutomatically()) {
        fSelectList->AssignAliasesToDuplicateColumnNames();
        if (IsColumnNamesConflict())
            QueryBuilder()->DoUserMessage(vxMsgSelectingExpressionCauseConflict);
    } else {
        QueryBuilder()->DoUserMessage(vxMsgSelectingExpressionCauseConflict);
    }
}

// Makes the row a single column of ADatasource or, with a null AFieldName, all of its columns.
// ADatasource may be null too: the node then has no source, and no metadata field is looked up.
void TvxSelectItem::SetFieldExpression(TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName)
{
    TvxModelUpdateScope update(this);
    TvxBaseSQLContext *context = SQLContext();
    TSQLFromSource *source = ADatasource ? ADatasource->FromSource() : nullptr;
    TSQLSelectItem *node = nullptr;
    if (AFieldName) {
        auto *column = TSQLObjectColumn::Create(context);
        column->AddName(AFieldName);
        column->Datasource = source;
        auto *item = TSQLSelectItemExpression::Create(context, TSQLExpressionColumn::Create(context, column));
        TvxMetadataFieldsList *fields = ADatasource ? ADatasource->Fields() : nullptr;
        TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
        const int at = fields && provider ? provider->FindFieldInFieldsList(column, fields) : -1;
        if (at >= 0) {
            TvxMetadataField *field = fields->Items(at);
            // The field was found, so the name as passed in is replaced by the name from the
            // metadata, and the column is bound to the field. The alias made from AltName depends
            // on this, since it exists only for a known field.
            column->Clear();
            column->AddName(field->Name());
            column->SetMetadataField(field);
            if (QueryBuilder() && QueryBuilder()->SelectListOptions()->CreateColumnAliasesFromAltNames() &&
                !field->AltName().isEmpty()) {
                auto *alias = TSQLAliasExpressionAlias::Create(context);
                alias->AsKeyword = true;
                alias->Alias.Set(fSelectList->CreateUniqueAlias(field->AltName(), 0));
                item->Alias.Set(alias);
            }
        }
        node = item;
    } else {
        auto *all = TSQLSelectItemAllTableColumns::Create(context);
        auto *object = TSQLDatabaseObject::Create(context);
        if (source) {
            if (TastTokenIdentifier *id = GetDatasourceIdentifier(source))
                object->AddName(static_cast<TastToken *>(id));
        }
        // The link to the source is set besides the printed name, because UpdateExpressionSource()
        // reads the datasource of a t.* row from this object.
        object->Datasource = source;
        all->DatabaseObject.Set(object);
        node = all;
    }
    // LoadFromAST() takes over the node. For a column the node is a wrapper with its own alias,
    // possibly none, so choosing a field also replaces the alias the row had before.
    LoadFromAST(node);
    NotifySQLUpdated();
}

// --- output and alias -------------------------------------------------------

void TvxSelectItem::SetSelect(bool AValue)
{
    if (AValue == fSelect)
        return;
    // Raised only when the output is switched on; hiding a row needs no check. SetSelectUI() takes
    // another way and does not raise.
    if (AValue && !IsCanSelect())
        throw vxplatform::Exception(VXQB_MSG("vxQBCantSelectExpression", "This expression is not selectable"));
    TvxModelUpdateScope update(this);
    fSelect = AValue;
    MarkChecksChanged();
    NotifySQLUpdated();
}

void TvxSelectItem::SetSelectUI(bool AValue)
{
    LogUI("SetSelectUI", QStringLiteral("AValue"), AValue ? QStringLiteral("True") : QStringLiteral("False"));
    TvxModelUpdateScope update(fSelectList);
    // The flag is written directly and not through SetSelect(), so a row that cannot be selected
    // raises no exception here; DoSQLUpdated() takes the flag back for such a row.
    if (AValue != fSelect) {
        fSelect = AValue;
        MarkChecksChanged();
        // A hidden row has no position of its own in the output. Without this reset,
        // GetOrderByItem() would go on printing the number once loaded from ORDER BY 2 for it
        // after a union.
        if (!AValue)
            fOrderExpressionIsIndex = false;
    }
    if (fSelect) {
        // In a query that groups or aggregates, an output row must be an aggregate or be grouped,
        // or the server refuses the statement.
        if ((fSelectList->IsQueryWithGrouping() || fSelectList->IsQueryWithAggregates()) && !IsAggregatedExpression())
            SetGrouping(true);
        // A virtual calculated field prints as its expression: inside a
        // sub-query the outer query needs a name to refer to it by.
        TvxUnionSubQuery *member = fSelectList->UnionSubQuery();
        TvxMetadataField *field = ExpressionField();
        if (member && member->RootQuery() && member->RootQuery()->IsSubQuery() && field &&
            field->IsVirtualCalculatedField() && !astAlias)
            CreateAliasFromFieldName(field);
        if (!IsEmpty() && !astAlias && IsColumnNamesConflict())
            ResolveNameConflict();
        if (!IsEmpty() && QueryBuilder()->SelectListOptions()->CreateColumnAliasesForUnnamedColumns() && IsSupportsAlias() &&
            IsUnnamedColumn())
            CreateUniqueAlias();
    }
    NotifySQLUpdated();
}

QString TvxSelectItem::AliasString() const
{
    return astAlias && astAlias->Alias.get() ? astAlias->Alias.get()->Token() : QString();
}

QString TvxSelectItem::AliasSql() const
{
    return astAlias && astAlias->Alias.get() ? astAlias->Alias.get()->SimpleSQL(SQLContext()->SQLBuilderExpression())
                                             : QString();
}

// Takes ownership of AIdentifier. A null identifier removes the alias, and so does a real one on a
// row that cannot carry an alias; the identifier is then freed. A new alias node is given the AS
// keyword, while an existing node only gets the new name and keeps its form.
void TvxSelectItem::SetAliasIdentifier(TastTokenIdentifier *AIdentifier)
{
    TvxModelUpdateScope update(this);
    std::unique_ptr<TastTokenIdentifier> id(AIdentifier);
    if (id && IsSupportsAlias()) {
        if (!astAlias) {
            auto *alias = TSQLAliasExpressionAlias::Create(SQLContext());
            alias->AsKeyword = true;
            astAlias = alias;
        }
        astAlias->Alias.Set(id.release());
    } else if (astAlias) {
        delete astAlias;
        astAlias = nullptr;
    }
    NotifySQLUpdated();
    RefreshSubQueryCaptions();
}

void TvxSelectItem::SetAliasString(const QString &AValue)
{
    if (fSelectList && fSelectList->IsListLoading())
        return;
    const QString text = AValue.trimmed();
    if (text == AliasString())
        return;
    TastTokenIdentifier *id = nullptr;
    if (!text.isEmpty()) {
        id = TastTokenIdentifier::Create(SQLContext());
        id->SetToken(text);
        // A name that is no plain identifier, such as Order Total, has to be quoted whatever the
        // option says. Other names are quoted only if the option asks for it; marking the
        // identifier case sensitive is how that is passed on.
        const bool quote = (QueryBuilder() && QueryBuilder()->SelectListOptions()->AlwaysQuoteColumnAliases()) ||
                           !SQLContext()->IsValidIdent(text);
        id->SetCaseSensitive(quote);
    }
    SetAliasIdentifier(id);
}

// Takes the alias as SQL text, so that quotes around it are read as syntax by the identifier
// parser. SetAliasString(), by contrast, stores its trimmed text as the name itself. The
// comparison is made with the printed alias for the same reason.
void TvxSelectItem::SetAliasSql(const QString &AValue)
{
    if (fSelectList && fSelectList->IsListLoading())
        return;
    const QString text = AValue.trimmed();
    if (text == AliasSql())
        return;
    SetAliasIdentifier(text.isEmpty() ? nullptr : SQLContext()->ParseIdentifierQuoteIfNeed(text));
}

void TvxSelectItem::SetAliasStringUI(const QString &AValue)
{
    LogUI("SetAliasStringUI", QStringLiteral("AAliasString"), AValue);
    const QString text = AValue.trimmed();
    std::unique_ptr<TastTokenIdentifier> parsed(text.isEmpty() ? nullptr : SQLContext()->ParseIdentifierQuoteIfNeed(text));
    TastToken *current = astAlias ? astAlias->Alias.get() : nullptr;
    if (!parsed && !current)
        return;
    // Both sides are compared as tokens, by the rules of the SQL context and not as text, so
    // another spelling of the same name counts as no change and produces no message.
    if (parsed && current && SQLContext()->CompareTokens(parsed.get(), current) == 0)
        return;
    TvxModelUpdateScope update(this);
    SetAliasString(AValue);
    // A clash does not stop the change: the alias is already set or removed, and the user is only
    // informed. Which message fits is seen from whether an alias is left.
    if (IsSupportsAlias() && IsColumnNamesConflict())
        QueryBuilder()->DoUserMessage(astAlias ? vxMsgColumnNameAlreadyUsed : vxMsgDeletingAliasCauseConflict);
}

// The sub-queries inside the expression are reached through their proxy nodes. A proxy may have no
// sub-query attached, so that is checked before its caption is updated.
void TvxSelectItem::RefreshSubQueryCaptions()
{
    if (!astExpression)
        return;
    QList<TvxSubSelectStatementProxy *> proxies;
    CollectSubQueryProxies(proxies, astExpression);
    for (TvxSubSelectStatementProxy *proxy : proxies)
        if (proxy->SubQuery())
            proxy->SubQuery()->UpdateCaption();
}

// --- column names -----------------------------------------------------------

bool TvxSelectItem::ForEachOccupiedColumnName(const std::function<bool(TastTokenIdentifier *)> &AVisit) const
{
    // Visits the names this row gives to the output until AVisit returns true, and returns whether
    // it did. The first source that applies decides: the alias, then the metadata field, then the
    // column's own name, then the fields behind a *. An aggregate or a computed expression without
    // an alias has no name and yields false.
    if (!astExpression)
        return false;
    // A name token that is no identifier is visited as a new identifier of
    // its text.
    auto visit = [&](TastToken *AToken) {
        if (!AToken)
            return false;
        if (auto *id = dynamic_cast<TastTokenIdentifier *>(AToken))
            return AVisit(id);
        // This identifier lives only during the call, so a visitor that wants to keep a name has
        // to clone it, as GetOccupiedColumnNames() does.
        std::unique_ptr<TastTokenIdentifier> id(TastTokenIdentifier::Create(SQLContext()));
        id->SetToken(AToken->Token());
        return AVisit(id.get());
    };
    if (astAlias) {
        if (auto *id = dynamic_cast<TastTokenIdentifier *>(astAlias->Alias.get()))
            return visit(id);
        return false;
    }
    TvxMetadataField *field = ExpressionField();
    if (field && !astAggregate) {
        // A field whose name has several parts occupies no single name and is not reduced to its
        // last part here.
        if (field->Name() && field->Name()->Count() == 1)
            return visit(field->Name()->Items(0));
        return false;
    }
    if (astAggregate)
        return false;
    // A column unknown to the metadata still has a name, the last part of what was written: t.a
    // occupies a.
    if (auto *column = dynamic_cast<TSQLExpressionColumn *>(ExpressionItem() ? UnwrapBrackets(ExpressionItem()) : nullptr)) {
        if (column->Column.get() && column->Column.get()->Count() > 0)
            return visit(column->Column.get()->Items(column->Column.get()->Count() - 1));
        return false;
    }
    // A * or t.* occupies the names of all fields its sources are known to have. A source without
    // a field list adds nothing, so an empty result for such a row can also mean that its columns
    // are unknown; GetUnionOrderByExpression() allows for that.
    QList<TvxDatasource *> sources;
    if (dynamic_cast<TSQLSelectItemAllTableColumns *>(astExpression)) {
        if (TvxDatasource *source = ExpressionDatasource())
            sources << source;
    } else if (dynamic_cast<TSQLSelectItemAllColumns *>(astExpression) && fSelectList && fSelectList->UnionSubQuery()) {
        sources = fSelectList->UnionSubQuery()->FromClause()->template ChildrenRecursive<TvxDatasource>(false);
    }
    for (TvxDatasource *source : sources)
        if (TvxMetadataFieldsList *fields = source->Fields())
            for (int i = 0; i < fields->Count(); ++i)
                if (fields->Items(i)->Name() && fields->Items(i)->Name()->Count() == 1)
                    if (visit(fields->Items(i)->Name()->Items(0)))
                        return true;
    return false;
}

// The names are clones and the caller has to delete them. The visitor returns false each time so
// that the walk does not stop at the first name.
QList<TastTokenIdentifier *> TvxSelectItem::GetOccupiedColumnNames() const
{
    QList<TastTokenIdentifier *> result;
    ForEachOccupiedColumnName([&](TastTokenIdentifier *AName) {
        result << static_cast<TastTokenIdentifier *>(AName->Clone(SQLContext()));
        return false;
    });
    return result;
}

bool TvxSelectItem::IsUnnamedColumn() const
{
    return !ForEachOccupiedColumnName([](TastTokenIdentifier *) { return true; });
}

// One clashing name is enough: for a t.* row the walk ends at the first field whose name another
// row has taken.
bool TvxSelectItem::IsColumnNamesConflict() const
{
    if (!fSelectList)
        return false;
    return ForEachOccupiedColumnName(
        [this](TastTokenIdentifier *AName) { return !fSelectList->IsUniqueColumnName(AName, this); });
}

// Proposes the text for a new alias, not yet made unique. A field Price gives Price, and with the
// aggregate SUM it gives SUM_Price. An expression that refers to one column takes that column's
// name, while a + b falls back on Column. The row must support an alias.
QString TvxSelectItem::GetAliasBaseName() const
{
    VX_ASSERT(IsSupportsAlias());
    if (!astExpression)
        return QString();
    QString base;
    TvxMetadataField *field = ExpressionField();
    if (!field || !field->Name() || field->Name()->Count() == 0 || astAggregate) {
        TastNodesList columns;
        astExpression->GetReferencedColumnsRecursive(columns);
        auto *column = columns.size() == 1 ? dynamic_cast<TSQLObjectColumn *>(columns.at(0)) : nullptr;
        if (column && column->Count() > 0)
            base = column->Items(column->Count() - 1)->Token();
        else
            base = QStringLiteral("Column");
    } else {
        base = field->Name()->Items(field->Name()->Count() - 1)->Token();
    }
    if (astAggregate && astAggregate->Name.get())
        base = astAggregate->Name.get()->SimpleSQL(SQLContext()->SQLBuilderExpressionNonQuoted()) + QLatin1Char('_') + base;
    return base;
}

// The number from which CreateUniqueAlias() starts: 0 if the base name comes from a field or a
// single referenced column, 1 if GetAliasBaseName() had to use the word Column. The conditions
// have to be kept in step with that method.
int TvxSelectItem::GetAliasStartIndex() const
{
    VX_ASSERT(IsSupportsAlias());
    if (!astExpression)
        return 0;
    TvxMetadataField *field = ExpressionField();
    if (field && field->Name() && field->Name()->Count() > 0 && !astAggregate)
        return 0;
    TastNodesList columns;
    astExpression->GetReferencedColumnsRecursive(columns);
    return columns.size() == 1 ? 0 : 1;
}

void TvxSelectItem::CreateAliasFromFieldName(TvxMetadataField *AField)
{
    // Only the text of the generated identifier is passed on, so SetAliasString() settles the
    // quoting by its usual rule, and the temporary identifier is freed here.
    std::unique_ptr<TastTokenIdentifier> id(fSelectList->CreateUniqueAlias(AField->NameStrNotQuoted(), 0, this));
    SetAliasString(id->Token());
}

void TvxSelectItem::CreateUniqueAlias()
{
    std::unique_ptr<TastTokenIdentifier> id(fSelectList->CreateUniqueAlias(GetAliasBaseName(), GetAliasStartIndex()));
    SetAliasString(id->Token());
}

// --- predicates -------------------------------------------------------------

bool TvxSelectItem::IsLogicalExpression() const
{
    TSQLExpressionItem *item = ExpressionItem();
    return item && item->IsLogical();
}

// A logical expression such as a > 1 can be output only if the provider treats conditions as
// ordinary expressions. The last line admits * and t.*, and it gives false for an empty row, as
// the cast of a null pointer is null.
bool TvxSelectItem::IsCanSelect() const
{
    if (ExpressionItem())
        return IsUniversalExpressions() || !IsLogicalExpression();
    return dynamic_cast<TSQLSelectItem *>(astExpression) != nullptr;
}

// Differs from IsCanSelect() in rows that hold a * or t.*: they can be sorted, or named by an
// alias, only under an aggregate, as in COUNT(*), because without one they stand for several
// columns.
bool TvxSelectItem::IsCanSort() const
{
    if (ExpressionItem())
        return IsUniversalExpressions() || !IsLogicalExpression();
    return dynamic_cast<TSQLSelectItem *>(astExpression) && astAggregate;
}

bool TvxSelectItem::IsSupportsAlias() const
{
    return IsCanSort();
}

// Unlike IsCanSort(), this accepts a logical expression whatever the provider supports.
// SetExpressionStringUI() needs that, since it gives a condition typed as an expression a =TRUE
// cell, which DoSQLUpdated() would delete otherwise.
bool TvxSelectItem::IsSupportConditions() const
{
    return ExpressionItem() || (dynamic_cast<TSQLSelectItem *>(astExpression) && astAggregate);
}

bool TvxSelectItem::IsCanGrouping() const
{
    TSQLExpressionItem *item = ExpressionItem();
    if (!item)
        return false;
    // An integer constant is accepted without looking for columns, so GROUP BY 1 is possible,
    // while a constant such as 'x' refers to no column and is refused. This decides what the popup
    // menu offers; it does not remove a grouping that is already set.
    int value = 0;
    if (IsIntegerConstant(item, value))
        return true;
    TastNodesList columns;
    item->GetReferencedColumnsRecursive(columns);
    if (!columns.isEmpty())
        return true;
    std::unique_ptr<TastNode> copy(static_cast<TastNode *>(item->Clone(SQLContext())));
    TastNodesList copyColumns;
    copy->GetReferencedColumnsRecursive(copyColumns);
    return !copyColumns.isEmpty();
}

// True both for an aggregate chosen for the row and for one written inside its expression, as in
// SUM(a) + 1. The second kind leaves astAggregate null, so testing that pointer alone is not
// enough to decide on grouping.
bool TvxSelectItem::IsAggregatedExpression() const
{
    return astAggregate || ContainsAggregate(astExpression);
}

bool TvxSelectItem::IsExpressionOnly()
{
    // Trailing empty cells are removed first, after which a list that is not empty ends with a
    // real criterion. That is why this question changes the row and is not const.
    TrimConditions();
    return astConditions.isEmpty();
}

// --- cells ------------------------------------------------------------------

TSQLExpressionItem *TvxSelectItem::ConditionAST(int AIndex) const
{
    return AIndex >= 0 && AIndex < astConditions.size() ? astConditions.at(AIndex) : nullptr;
}

QString TvxSelectItem::ConditionString(int AIndex) const
{
    TSQLExpressionItem *cell = ConditionAST(AIndex);
    return cell ? cell->SimpleSQL(SQLContext()->SQLBuilderExpression()).trimmed() : QString();
}

// Takes ownership of AItem and frees it if AIndex is negative. The list grows with null cells as
// needed: setting cell 3 of a row with one cell gives four entries, with 1 and 2 null. A null
// AItem empties the cell, and trailing empty cells are then cut off.
void TvxSelectItem::SetCondition(int AIndex, TSQLExpressionItem *AItem)
{
    if (AIndex < 0) {
        delete AItem;
        return;
    }
    TvxModelUpdateScope update(this);
    if (AItem) {
        while (astConditions.size() <= AIndex)
            astConditions.append(nullptr);
        if (astConditions.at(AIndex) != AItem) {
            delete astConditions.at(AIndex);
            astConditions[AIndex] = AItem;
        }
    } else if (AIndex < astConditions.size()) {
        delete astConditions.at(AIndex);
        astConditions[AIndex] = nullptr;
        TrimConditions();
    }
    NotifySQLUpdated();
}

void TvxSelectItem::TrimConditions()
{
    while (!astConditions.isEmpty() && !astConditions.last())
        astConditions.removeLast();
}

// Joins ACond to the cell with AND or OR and takes ownership of it. AIndex must not be negative,
// since it is not checked here as it is in SetCondition(). A null ACond changes nothing.
void TvxSelectItem::AddCondition(int AIndex, TSQLExpressionItem *ACond, bool AAsOr)
{
    if (!ACond)
        return;
    TvxBaseSQLContext *context = SQLContext();
    // A cell is read with the row's expression as its subject, so that subject is taken off the
    // condition: in a row for a, the condition a > 5 goes into the cell as > 5.
    if (TSQLExpressionItem *expression = ExpressionItem())
        ACond->RemoveLExpression(expression);
    while (astConditions.size() <= AIndex)
        astConditions.append(nullptr);
    // A logical group placed inside another one gets brackets, so that > 1 OR < 9 keeps its
    // meaning when it is joined by AND with something else.
    auto bracketed = [&](TSQLExpressionItem *AItem) -> TSQLExpressionItem * {
        if (dynamic_cast<TSQLExpressionLogicalCollection *>(AItem))
            return TSQLExpressionBrackets::Create(context, AItem);
        return AItem;
    };
    TSQLExpressionItem *cell = astConditions.at(AIndex);
    bool moved = false;
    if (!cell) {
        astConditions[AIndex] = ACond;
    } else if (auto *group = dynamic_cast<TSQLExpressionLogicalCollection *>(cell);
               group && ((!AAsOr && dynamic_cast<TSQLExpressionAnd *>(cell)) ||
                         (AAsOr && dynamic_cast<TSQLExpressionOr *>(cell)))) {
        // Both sides are groups of the same kind, so the items move over one by one and the
        // emptied group is freed; an AND inside an AND would only add brackets. ACond no longer
        // exists after this, which is why sub-queries are handled item by item and the call below
        // is skipped.
        if (&group->ClassType() == &ACond->ClassType()) {
            auto *source = static_cast<TSQLExpressionLogicalCollection *>(ACond);
            for (TvxTakenItems<TSQLExpressionItem> items(source); !items.AtEnd();) {
                TSQLExpressionItem *item = items.Next();
                MoveSubQueriesInProxies(item);
                group->Add(item);
            }
            delete source;
            moved = true;
        } else {
            group->Add(bracketed(ACond));
        }
    } else {
        // The cell is a single condition or a group of the other kind, so a new group takes both.
        // The cell > 1 with < 9 added by AND becomes an AND of the two; adding = 20 by OR then
        // puts that AND in brackets next to = 20.
        TSQLExpressionLogicalCollection *fresh = AAsOr ? static_cast<TSQLExpressionLogicalCollection *>(
                                                             TSQLExpressionOr::Create(context))
                                                       : TSQLExpressionAnd::Create(context);
        fresh->Add(bracketed(cell));
        fresh->Add(bracketed(ACond));
        astConditions[AIndex] = fresh;
    }
    if (!moved)
        MoveSubQueriesInProxies(ACond);
    NotifySQLUpdated();
}

// --- result nodes -------------------------------------------------------------

TSQLExpressionItem *TvxSelectItem::GetExpression(bool AApplyAggregate) const
{
    // Builds a new tree that the caller owns. Without an aggregate, or if AApplyAggregate is
    // false, it is a copy of the expression, which is null for * and t.*. Otherwise the copied
    // aggregate gets the copied expression as its one parameter. For a * the parameter list stays
    // null, the form in which FinalizeLoading() recognises COUNT(*).
    if (!astExpression)
        return nullptr;
    TSQLExpressionItem *item = ExpressionItem();
    if (!astAggregate || !AApplyAggregate)
        return item ? static_cast<TSQLExpressionItem *>(item->Clone(SQLContext())) : nullptr;
    auto *aggregate = static_cast<TSQLExpressionAggregate *>(astAggregate->Clone(SQLContext()));
    if (item) {
        auto *params = TSQLExpressionsList::Create(SQLContext());
        params->Add(item->Clone(SQLContext()));
        aggregate->Params.Set(params);
    } else {
        aggregate->Params.Set(nullptr);
    }
    return aggregate;
}

TSQLSelectItem *TvxSelectItem::GetSelectItem() const
{
    if (!astExpression)
        return nullptr;
    TSQLSelectItem *result = nullptr;
    // An aggregate over * already arrives here as an expression and gets its alias. The other
    // branch is left with a plain * or t.*, which is copied without one.
    if (TSQLExpressionItem *expression = GetExpression(true)) {
        auto *item = TSQLSelectItemExpression::Create(SQLContext(), expression);
        item->Alias.Set(vxCloneOrNull(astAlias, SQLContext()));
        result = item;
    } else if (auto *selectItem = dynamic_cast<TSQLSelectItem *>(astExpression)) {
        result = static_cast<TSQLSelectItem *>(selectItem->Clone(SQLContext()));
    }
    // The new node points back to this row without owning it, so that a node of the built
    // statement can be traced to the row it came from. The pointer is valid only as long as the
    // row lives.
    if (result)
        result->Data = const_cast<TvxSelectItem *>(this);
    return result;
}

TastNode *TvxSelectItem::BuildResultAST()
{
    return GetSelectItem();
}

TSQLExpressionItem *TvxSelectItem::GetGroupByItem() const
{
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    // The alias can stand in for the expression only if the row is in the output: the alias of a
    // hidden row is not printed anywhere, and the server would not know it.
    if (provider && provider->IsSupportGroupByAlias() && fSelect && astAlias && astAlias->Alias.get()) {
        auto *column = TSQLObjectColumn::Create(SQLContext());
        column->AddName(static_cast<TastToken *>(astAlias->Alias.get()->Clone(SQLContext())));
        return TSQLExpressionColumn::Create(SQLContext(), column);
    }
    return GetExpression(true);
}

TSQLOrderByItem *TvxSelectItem::GetOrderByItem() const
{
    TvxBaseSQLContext *context = SQLContext();
    // The stored item is copied so that whatever else was loaded with it is kept. Its expression,
    // direction and null ordering are set from the row at the end.
    auto *item = astOrderByItem ? static_cast<TSQLOrderByItem *>(astOrderByItem->Clone(context))
                                : TSQLOrderByItem::Create(context, nullptr);
    TvxBaseSyntaxProvider *provider = context->SyntaxProvider();
    TvxSubQuery *root = fSelectList && fSelectList->UnionSubQuery() ? fSelectList->UnionSubQuery()->RootQuery() : nullptr;
    TSQLExpressionItem *expression = nullptr;
    auto columnRef = [&](TastToken *AName) {
        auto *column = TSQLObjectColumn::Create(context);
        column->AddName(static_cast<TastToken *>(AName->Clone(context)));
        return TSQLExpressionColumn::Create(context, column);
    };
    // An alias that another output column has too names no one column: the
    // server refuses ORDER BY with it as ambiguous (SELECT a AS x, b AS x
    // ... ORDER BY 2), so such a row is named by its position instead.
    auto aliasShared = [&] {
        const QString name = astAlias->Alias->Token();
        for (int i = 0; fSelectList && i < fSelectList->Count(); ++i) {
            TvxSelectItem *row = fSelectList->Items(i);
            if (row != this && row->Select() && row->astAlias && row->astAlias->Alias.get() &&
                row->astAlias->Alias->Token().compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // Chooses how the sort names its column. An output row of a union has rules of its own.
    // Otherwise an alias that no other output row shares comes first where the provider allows it,
    // then the number or the expression. The order of the tests matters, since the later ones rely
    // on the earlier ones having failed.
    if (fSelect && root && root->IsQueryWithUnions()) {
        expression = GetUnionOrderByExpression();
    } else if (provider && provider->IsSupportOrderByAlias() && fSelect && astAlias && astAlias->Alias.get() &&
               !aliasShared()) {
        expression = columnRef(astAlias->Alias.get());
    } else if (!fSelect && fOrderExpressionIsIndex && root && root->IsQueryWithUnions()) {
        // A hidden row stands for a column of *: after a union only the
        // number names that column.
        auto *constant = TSQLExpressionConstant::Create(context);
        constant->Number(QString::number(fOrderExpressionIndex));
        expression = constant;
    } else if ((!fSelect && fSelectList->SelectedItemsCount() > 0) || !fOrderExpressionIsIndex) {
        expression = GetExpression(true);
    } else {
        // A position is counted anew from the current rows, so a sort loaded as ORDER BY 3 still
        // follows its column: if that row is moved to the top, it prints 1. With no output row at
        // all there is nothing to count, and the loaded number is kept.
        int position = fOrderExpressionIndex;
        // A * or t.* above the row stands for an unknown number of columns:
        // the row is then named by its expression, not counted.
        bool counted = true;
        if (fSelectList->SelectedItemsCount() > 0) {
            position = 0;
            for (int i = 0; i < fSelectList->Count(); ++i) {
                TvxSelectItem *row = fSelectList->Items(i);
                if (row->Select()) {
                    ++position;
                    if (!row->ExpressionItem() && !row->Aggregate())
                        counted = false;
                }
                if (row == this)
                    break;
            }
        }
        if (counted) {
            auto *constant = TSQLExpressionConstant::Create(context);
            constant->Number(QString::number(position));
            expression = constant;
        } else {
            expression = GetExpression(true);
        }
    }
    // The row's own state is written last and overrides what the copied item carried. Any sort
    // type other than stDesc gives ascending order.
    item->Expression.Set(expression);
    item->Sort = fSortType == stDesc ? obDesc : obAsc;
    item->NullOrdering = fSortNullOrdering;
    return item;
}

TSQLExpressionItem *TvxSelectItem::GetUnionOrderByExpression() const
{
    // After a union only an output column of the union can be sorted on, by
    // its number or by a name that exactly one column has (the first
    // SELECT's names are the union's). A number loaded stays a number.
    TvxBaseSQLContext *context = SQLContext();
    auto columnRef = [context](TastToken *AName) {
        auto *column = TSQLObjectColumn::Create(context);
        column->AddName(static_cast<TastToken *>(AName->Clone(context)));
        return static_cast<TSQLExpressionItem *>(TSQLExpressionColumn::Create(context, column));
    };
    auto number = [context](int AValue) {
        auto *constant = TSQLExpressionConstant::Create(context);
        constant->Number(QString::number(AValue));
        return static_cast<TSQLExpressionItem *>(constant);
    };
    // The row's number among the output columns of its SELECT; a * or t.*
    // above it stands for an unknown number of columns.
    int position = 0;
    bool counted = true;
    for (int i = 0; i < fSelectList->Count(); ++i) {
        TvxSelectItem *row = fSelectList->Items(i);
        if (row->Select()) {
            ++position;
            if (!row->ExpressionItem() && !row->Aggregate() && row != this)
                counted = false;
        }
        if (row == this)
            break;
    }
    QList<TastTokenIdentifier *> names = GetOccupiedColumnNames();
    TvxSubQuery *root = fSelectList->UnionSubQuery()->RootQuery();
    // The name is usable only if the row has exactly one and belongs to the first SELECT. The loop
    // then compares it, by the identifier rules of the context, with the names of the other output
    // rows and gives it up at the first match.
    bool unique = names.size() == 1 && root->FirstSelect() == fSelectList->UnionSubQuery();
    for (int i = 0; unique && i < fSelectList->Count(); ++i) {
        TvxSelectItem *row = fSelectList->Items(i);
        if (row == this || !row->Select())
            continue;
        QList<TastTokenIdentifier *> other = row->GetOccupiedColumnNames();
        // A * whose columns are unknown may hold the name too.
        if (other.isEmpty() && !row->ExpressionItem() && !row->Aggregate())
            unique = false;
        for (TastTokenIdentifier *name : std::as_const(other))
            if (context->CompareIdentifiers(name, names.at(0)) == 0)
                unique = false;
        qDeleteAll(other);
    }
    TSQLExpressionItem *result;
    // A sort loaded as a number stays one, recounted if possible. Any other sort prefers the
    // unique name: with outputs a and b, sorting on b prints ORDER BY b, but if another row is
    // called b too it prints ORDER BY 2. Below a * no position is known, so the last branches use
    // the loaded number, the single name or, at the very end, the expression.
    if (fOrderExpressionIsIndex && counted)
        result = number(position);
    else if (unique)
        result = columnRef(names.at(0));
    else if (counted)
        result = number(position);
    else if (fOrderExpressionIsIndex)
        result = number(fOrderExpressionIndex);
    else
        result = names.size() == 1 ? columnRef(names.at(0)) : GetExpression(true);
    // The names are clones made for this method. columnRef() cloned the name once more, so the
    // result does not depend on them.
    qDeleteAll(names);
    return result;
}

// Takes ownership of AOrderByItem, which must not be null. Its expression is thrown away:
// GetOrderByItem() builds one from the row each time, and of ORDER BY 2 only the number 2 is
// remembered. The row's place in fOrderByItems is not set here, unlike in SetSortType().
void TvxSelectItem::LoadOrderByItemFromAST(TSQLOrderByItem *AOrderByItem)
{
    TvxModelUpdateScope update(this);
    int value = 0;
    fOrderExpressionIsIndex = IsIntegerConstant(AOrderByItem->Expression.get(), value);
    fOrderExpressionIndex = fOrderExpressionIsIndex ? value : 0;
    fSortType = AOrderByItem->Sort == obDesc ? stDesc : stAsc;
    fSortNullOrdering = AOrderByItem->NullOrdering;
    delete AOrderByItem->Expression.Extract();
    if (astOrderByItem != AOrderByItem) {
        delete astOrderByItem;
        astOrderByItem = AOrderByItem;
    }
    NotifySQLUpdated();
}

// --- aggregates ---------------------------------------------------------------

void TvxSelectItem::GetAggregateNameList(QStringList *AStarAggregates, QStringList *A1ParamAggregates,
                                         QStringList *APrefixed1ParamAggregates) const
{
    // Each list pointer may be null if the caller does not want it. The lists are cleared before
    // the early returns, so they are empty, not stale, for an empty row or without a provider. An
    // expression fills the last two lists, a * or t.* only the first.
    for (QStringList *list : {AStarAggregates, A1ParamAggregates, APrefixed1ParamAggregates})
        if (list)
            list->clear();
    if (!astExpression)
        return;
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (!provider)
        return;
    if (ExpressionItem()) {
        // A condition cannot be the argument of an aggregate unless the provider treats conditions
        // as ordinary expressions, so no names are offered for it.
        if (IsLogicalExpression() && !provider->IsUniversalExpressions())
            return;
        if (A1ParamAggregates)
            provider->Get1ParamAggregateNames(*A1ParamAggregates);
        if (APrefixed1ParamAggregates) {
            provider->GetPrefixed1ParamAggregateNames(*APrefixed1ParamAggregates);
            TvxMetadataContainer *container = QueryBuilder() ? QueryBuilder()->MetadataContainer() : nullptr;
            // The catalog's own aggregates are listed among those that take a prefix, so Distinct
            // is offered for them as well.
            if (TvxMetadataQualifiedNamesList *custom = container ? container->CustomAggregateFunctions() : nullptr)
                for (int i = 0; i < custom->Count(); ++i)
                    *APrefixed1ParamAggregates
                        << custom->Items(i)->SimpleSQL(SQLContext()->SQLBuilderExpressionNonQuoted());
        }
    } else if (AStarAggregates) {
        provider->GetStarAggregateNames(*AStarAggregates);
    }
}

namespace {
QString DisplayName(TvxBaseSQLContext *AContext, const QString &AName)
{
    // The probe owns the name node, so the text has to be taken before the probe is destroyed.
    // SetAggregateString() compares with this printed form, because it is what the lists show to
    // the user.
    std::unique_ptr<TSQLExpressionAggregate> probe(TSQLExpressionAggregate::Create(AContext));
    auto *name = TSQLQualifiedName::Create(AContext);
    name->AddName(AName, false);
    probe->Name.Set(name);
    return name->SimpleSQL(AContext->SQLBuilderExpressionNonQuoted());
}
} // namespace

TSQLQualifiedName *TvxSelectItem::NewAggregateName(const QString &AName) const
{
    // A custom aggregate of the catalog may have several parts (schema.name):
    // its own name node is copied, so that each part is quoted on its own.
    TvxMetadataContainer *container = QueryBuilder() ? QueryBuilder()->MetadataContainer() : nullptr;
    if (TvxMetadataQualifiedNamesList *custom = container ? container->CustomAggregateFunctions() : nullptr)
        for (int i = 0; i < custom->Count(); ++i)
            if (custom->Items(i)->SimpleSQL(SQLContext()->SQLBuilderExpressionNonQuoted()) == AName)
                return static_cast<TSQLQualifiedName *>(custom->Items(i)->Clone(SQLContext()));
    auto *name = TSQLQualifiedName::Create(SQLContext());
    name->AddName(AName, false);
    return name;
}

TSQLQualifiedName *TvxSelectItem::AggregateName() const
{
    return astAggregate ? astAggregate->Name.get() : nullptr;
}

// A row without an aggregate reports ppAll, so the caller cannot tell the two cases apart by the
// prefix alone.
TSQLAggregateParamPrefix TvxSelectItem::AggregatePrefix() const
{
    return astAggregate ? astAggregate->Prefix : ppAll;
}

void TvxSelectItem::SetAggregatePrefix(TSQLAggregateParamPrefix AValue)
{
    if (!astAggregate || astAggregate->Prefix == AValue)
        return;
    TvxModelUpdateScope update(this);
    astAggregate->Prefix = AValue;
    NotifySQLUpdated();
}

QString TvxSelectItem::AggregateString() const
{
    if (!astAggregate || !astAggregate->Name.get())
        return QString();
    QString text = astAggregate->Name.get()->SimpleSQL(SQLContext()->SQLBuilderExpressionNonQuoted());
    if (astAggregate->Prefix == ppDistinct)
        text += QStringLiteral(" Distinct");
    else if (astAggregate->Prefix == ppUnique)
        text += QStringLiteral(" Unique");
    return text;
}

void TvxSelectItem::GetAggregateStringList(QStringList &AList) const
{
    QStringList star, one, prefixed;
    GetAggregateNameList(&star, &one, &prefixed);
    QStringList all = star + one + prefixed;
    all.removeDuplicates();
    all.sort(Qt::CaseInsensitive);
    AList.clear();
    // The blank first entry stands for no aggregate: SetAggregateString() removes the aggregate
    // when it gets it. GetGroupingTypeStringList() relies on it being first.
    AList << QString();
    for (const QString &name : all) {
        const QString display = DisplayName(SQLContext(), name);
        AList << display;
        if (prefixed.contains(name))
            AList << display + QStringLiteral(" Distinct");
    }
}

// Stores a copy, so the caller keeps AValue. The copy loses its parameters, because
// GetExpression() supplies the row's expression instead. An aggregated row is not grouped and its
// criteria go to HAVING, since WHERE cannot test an aggregate; removing the aggregate moves them
// back to WHERE. Null on a row without an aggregate returns at once and leaves the placement
// alone.
void TvxSelectItem::SetAggregate(TSQLExpressionAggregate *AValue)
{
    if (AValue == astAggregate)
        return;
    TvxModelUpdateScope update(this);
    delete astAggregate;
    astAggregate = AValue ? static_cast<TSQLExpressionAggregate *>(AValue->Clone(SQLContext())) : nullptr;
    if (astAggregate) {
        delete astAggregate->Params.Extract();
        SetGrouping(false);
        SetConditionsType(ctHaving);
    } else {
        SetConditionsType(ctWhere);
    }
    UpdateExpressionSource();
    NotifySQLUpdated();
}

// A name that is not offered for the current expression is ignored without an error. An existing
// aggregate keeps its prefix if the new name can take one; otherwise the prefix goes back to
// ppAll. A first aggregate is set through SetAggregate(), which also settles grouping and
// placement.
void TvxSelectItem::SetAggregateName(TSQLQualifiedName *AValue)
{
    if (!AValue)
        return;
    QStringList star, one, prefixed;
    GetAggregateNameList(&star, &one, &prefixed);
    const QString name = AValue->SimpleSQL(SQLContext()->SQLBuilderExpressionNonQuoted());
    const bool inPrefixed = prefixed.contains(name, Qt::CaseInsensitive);
    if (!inPrefixed && !one.contains(name, Qt::CaseInsensitive) && !star.contains(name, Qt::CaseInsensitive))
        return;
    TvxModelUpdateScope update(this);
    if (astAggregate) {
        astAggregate->Name.Set(static_cast<TSQLQualifiedName *>(AValue->Clone(SQLContext())));
        if (!inPrefixed)
            astAggregate->Prefix = ppAll;
        NotifySQLUpdated();
    } else {
        std::unique_ptr<TSQLExpressionAggregate> aggregate(TSQLExpressionAggregate::Create(SQLContext()));
        aggregate->Name.Set(static_cast<TSQLQualifiedName *>(AValue->Clone(SQLContext())));
        SetAggregate(aggregate.get());
    }
}

void TvxSelectItem::SetAggregateString(const QString &AValue)
{
    QString text = AValue.trimmed().toUpper();
    if (text.isEmpty()) {
        SetAggregate(nullptr);
        return;
    }
    TSQLAggregateParamPrefix prefix = ppAll;
    // Each size test asks for at least one character before the suffix. For count distinct the
    // upper-case text has 14 characters, 9 are cut off, and COUNT is left with the prefix
    // ppDistinct. The word All is accepted too and means the default.
    if (text.size() >= 10 && text.endsWith(QStringLiteral(" DISTINCT"))) {
        prefix = ppDistinct;
        text.chop(9);
    } else if (text.size() >= 5 && text.endsWith(QStringLiteral(" ALL"))) {
        text.chop(4);
    } else if (text.size() >= 8 && text.endsWith(QStringLiteral(" UNIQUE"))) {
        prefix = ppUnique;
        text.chop(7);
    }
    text = text.trimmed();
    QStringList star, one, prefixed;
    GetAggregateNameList(&star, &one, &prefixed);
    QString found;
    auto match = [&](const QStringList &AList) {
        for (const QString &name : AList)
            if (DisplayName(SQLContext(), name).compare(text, Qt::CaseInsensitive) == 0) {
                found = name;
                return true;
            }
        return false;
    };
    // With a prefix only the names that take one are searched; without a prefix all three lists
    // are. If nothing matches, the row stays as it was.
    if (!match(prefixed)) {
        if (prefix != ppAll || (!match(one) && !match(star)))
            return;
    }
    std::unique_ptr<TSQLExpressionAggregate> aggregate(TSQLExpressionAggregate::Create(SQLContext()));
    aggregate->Name.Set(NewAggregateName(found));
    aggregate->Prefix = prefix;
    // Choosing the aggregate the row already has ends here, before SetAggregate() would replace
    // the node and reset grouping and placement.
    if (astAggregate && astAggregate->Prefix == prefix && astAggregate->Name.get() &&
        astAggregate->Name.get()->SimpleSQL(SQLContext()->SQLBuilderExpressionNonQuoted())
                .compare(DisplayName(SQLContext(), found), Qt::CaseInsensitive) == 0)
        return;
    SetAggregate(aggregate.get());
}

void TvxSelectItem::SetAggregateStringUI(const QString &AValue)
{
    LogUI("SetAggregateStringUI", QStringLiteral("AAggregateString"), AValue);
    TvxModelUpdateScope update(fSelectList);
    SetAggregateString(AValue);
    // Keeps the whole list valid after the change. The first aggregate in a list without grouping
    // makes the other output rows grouped; an output row that lost its aggregate in a grouped list
    // has to be grouped itself.
    if (IsAggregatedExpression() && !fSelectList->IsQueryWithGrouping()) {
        GroupOutputRowsForAggregate();
    } else if (!IsAggregatedExpression() && fSelectList->IsQueryWithGrouping() && fSelect) {
        SetGrouping(true);
    }
    if (fSelect && !IsEmpty() && QueryBuilder()->SelectListOptions()->CreateColumnAliasesForUnnamedColumns() &&
        IsSupportsAlias() && IsUnnamedColumn())
        CreateUniqueAlias();
}

// --- grouping and placement ---------------------------------------------------

void TvxSelectItem::SetGrouping(bool AValue)
{
    if (AValue == fGrouping)
        return;
    TvxModelUpdateScope update(this);
    fGrouping = AValue;
    NotifySQLUpdated();
}

void TvxSelectItem::SetConditionsType(TvxConditionsType AValue)
{
    if (AValue == fConditionsType)
        return;
    TvxModelUpdateScope update(this);
    fConditionsType = AValue;
    // The remembered places in the WHERE and HAVING order belong to the old placement, so the row
    // leaves both lists.
    if (fSelectList) {
        fSelectList->fWhereItemsOrder.removeAll(this);
        fSelectList->fHavingItemsOrder.removeAll(this);
    }
    NotifySQLUpdated();
}

void TvxSelectItem::SetConditionsTypeUI(TvxConditionsType AValue)
{
    // Indexed by the enum value, so the order of the names has to match the declaration of
    // TvxConditionsType.
    static const char *const names[] = {"ctNone", "ctWhere", "ctHaving"};
    LogUI("SetConditionsTypeUI", QStringLiteral("AConditionsType"), QLatin1String(names[AValue]));
    if (AValue == fConditionsType)
        return;
    TvxModelUpdateScope update(this);
    fConditionsType = AValue;
    // A plain expression whose placement is chosen in the grid becomes grouped, for WHERE as well
    // as for HAVING. SetGroupingTypeString() counts on this and ungroups the row again when Where
    // was chosen.
    if (!IsAggregatedExpression())
        SetGrouping(true);
    NotifySQLUpdated();
}

void TvxSelectItem::SetGroupingUI(bool AValue)
{
    LogUI("SetGroupingUI", QStringLiteral("AValue"), AValue ? QStringLiteral("True") : QStringLiteral("False"));
    if (AValue == fGrouping)
        return;
    TvxModelUpdateScope update(fSelectList);
    // Has to be read before the flag changes: afterwards this row alone would make the list count
    // as grouped, and the rows below would not be adjusted.
    const bool listHadGrouping = fSelectList->IsQueryWithGrouping();
    fGrouping = AValue;
    NotifySQLUpdated();
    if (AValue) {
        SetAggregate(nullptr);
        SetConditionsType(ctWhere);
        // The first grouped row turns the query into a grouped one, so the other output and sorted
        // rows that are no aggregates must be grouped as well. The option decides whether their
        // criteria go to HAVING or stay in WHERE. This row is visited too, which can change the
        // placement set just above.
        if (!listHadGrouping) {
            const bool msStyle = QueryBuilder()->SelectListOptions()->UseMSStyleGrouping();
            for (int i = 0; i < fSelectList->Count(); ++i) {
                TvxSelectItem *row = fSelectList->Items(i);
                if ((row->Select() || row->SortType() != stNone) && !row->IsAggregatedExpression()) {
                    row->SetGrouping(true);
                    row->SetConditionsType(msStyle ? ctHaving : ctWhere);
                }
            }
        }
    } else {
        SetConditionsType(IsAggregatedExpression() ? ctHaving : ctWhere);
        // In a query that was grouped, a plain expression that is no longer grouped cannot be
        // output or sorted on, so the row is kept for its criteria only.
        if (listHadGrouping && !IsAggregatedExpression()) {
            SetSelect(false);
            SetSortType(stNone);
        }
    }
}

// The label follows from aggregate, grouping and placement together. Grouped with criteria in
// HAVING is Group By, while grouped with criteria in WHERE has no label and gives an empty text.
// An aggregate is shown only if the row is not grouped and its criteria are in HAVING, the state
// SetAggregate() produces.
QString TvxSelectItem::GroupingTypeString() const
{
    if (!astExpression)
        return QString();
    if (!astAggregate) {
        if (!fGrouping && fConditionsType == ctWhere)
            return QStringLiteral("Where");
        if (fGrouping && fConditionsType == ctHaving)
            return QStringLiteral("Group By");
        if (!fGrouping && fConditionsType == ctHaving)
            return QStringLiteral("Having");
        return QString();
    }
    return !fGrouping && fConditionsType == ctHaving ? AggregateString() : QString();
}

void TvxSelectItem::GetGroupingTypeStringList(QStringList &AList) const
{
    GetAggregateStringList(AList);
    // The blank entry is dropped because SetGroupingTypeString() ignores empty text. The result
    // starts with Where, Group By and Having, followed by the aggregates; a row that cannot have
    // criteria gets only Group By before them.
    if (!AList.isEmpty())
        AList.removeFirst();
    int at = 0;
    if (IsSupportConditions())
        AList.insert(at++, QStringLiteral("Where"));
    AList.insert(at++, QStringLiteral("Group By"));
    if (IsSupportConditions())
        AList.insert(at, QStringLiteral("Having"));
}

void TvxSelectItem::SetGroupingTypeString(const QString &AValue)
{
    const QString text = AValue.trimmed();
    if (text.isEmpty())
        return;
    TvxModelUpdateScope update(fSelectList);
    const QString upper = text.toUpper();
    if (upper == QStringLiteral("WHERE")) {
        // The order matters for a plain expression: a change of placement groups the row, and
        // SetGroupingUI(false) then ungroups it, which can also take it out of output and sorting.
        SetConditionsTypeUI(ctWhere);
        SetAggregate(nullptr);
        SetGroupingUI(false);
    } else if (upper == QStringLiteral("GROUP BY")) {
        // The placement comes last because SetGroupingUI() and SetAggregate() can both set
        // ctWhere, and GroupingTypeString() reports Group By only for ctHaving.
        SetGroupingUI(true);
        SetAggregate(nullptr);
        SetConditionsTypeUI(ctHaving);
    } else if (upper == QStringLiteral("HAVING")) {
        SetAggregate(nullptr);
        // With the chosen aggregate gone, this is still true for an expression that contains one,
        // such as SUM(a) + 1. Such a row must not be grouped; the other output rows are grouped
        // instead.
        if (IsAggregatedExpression()) {
            SetGroupingUI(false);
            SetConditionsType(ctHaving);
            GroupOutputRowsForAggregate();
        } else {
            // A criterion in HAVING on a plain expression needs that
            // expression grouped (and the other output rows with it), as
            // choosing the placement in the grid does.
            SetGroupingUI(true);
            SetConditionsType(ctHaving);
        }
    } else {
        SetGrouping(false);
        SetConditionsType(ctHaving);
        SetAggregateString(text);
        GroupOutputRowsForAggregate();
    }
}

void TvxSelectItem::GroupOutputRowsForAggregate()
{
    // An aggregated row in a list without grouping: every other output row
    // that is no aggregate is grouped, as choosing the aggregate in the grid
    // does; otherwise no server takes the query.
    if (!IsAggregatedExpression() || fSelectList->IsQueryWithGrouping())
        return;
    TvxModelUpdateScope update(fSelectList);
    for (int i = 0; i < fSelectList->Count(); ++i) {
        TvxSelectItem *row = fSelectList->Items(i);
        row->SetGrouping(row->Select() && !row->IsAggregatedExpression());
    }
}

// --- sorting ------------------------------------------------------------------

void TvxSelectItem::SetSortType(TvxQueryBuilderItemSortType AValue)
{
    if (AValue == fSortType)
        return;
    TvxModelUpdateScope update(this);
    fSortType = AValue;
    delete astOrderByItem;
    astOrderByItem = nullptr;
    // A row that was not sorted joins the end of the sort order, while one that only changes
    // direction keeps its place. The stored order item is replaced by a fresh one in both cases,
    // so nothing else from a loaded item is carried over.
    if (AValue != stNone) {
        if (!fSelectList->fOrderByItems.contains(this))
            fSelectList->fOrderByItems.append(this);
        astOrderByItem = TSQLOrderByItem::Create(SQLContext(), nullptr);
    } else {
        fSelectList->fOrderByItems.removeAll(this);
    }
    NotifySQLUpdated();
}

void TvxSelectItem::SetSortNullOrdering(TSQLOrderByNullOrdering AValue)
{
    if (AValue == fSortNullOrdering)
        return;
    TvxModelUpdateScope update(this);
    fSortNullOrdering = AValue;
    NotifySQLUpdated();
}

int TvxSelectItem::SortOrder() const
{
    return fSelectList ? static_cast<int>(fSelectList->fOrderByItems.indexOf(const_cast<TvxSelectItem *>(this))) : -1;
}

// AValue counts from 0 and is brought into range. An unsorted row is first sorted ascending,
// because only that puts it into fOrderByItems. With a, b and c sorted, the value 9 on a is cut to
// 2 and gives b, c, a.
void TvxSelectItem::SetSortOrder(int AValue)
{
    TvxModelUpdateScope update(this);
    if (fSortType == stNone)
        SetSortType(stAsc);
    const int current = SortOrder();
    VX_ASSERT(current >= 0);
    const int target = qBound(0, AValue, fSelectList->OrderByItemsCount() - 1);
    if (target != current) {
        fSelectList->fOrderByItems.move(current, target);
        NotifySQLUpdated();
    }
}

QString TvxSelectItem::SortOrderString() const
{
    const int order = SortOrder();
    return order >= 0 ? QString::number(order + 1) : QString();
}

void TvxSelectItem::SetSortOrderString(const QString &AValue)
{
    if (fSelectList && fSelectList->IsListLoading())
        return;
    const QString text = AValue.trimmed();
    TvxModelUpdateScope update(this);
    if (text.isEmpty()) {
        SetSortType(stNone);
        return;
    }
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    // Where the provider can sort by alias, a nameless expression gets one first, so that the sort
    // can refer to the output column by name.
    if (IsUnnamedColumn() && provider && provider->IsSupportOrderByAlias() && !astAlias && IsSupportsAlias())
        CreateUniqueAlias();
    if (fSortType == stNone)
        SetSortType(stAsc);
    bool ok = false;
    const int n = text.toInt(&ok);
    // The text counts from 1 and the list from 0: typing 2 asks for index 1, 0 or less gives the
    // first place, and a number that is too large gives the last. Text that is no number only
    // switches the sorting on.
    if (ok && text != SortOrderString())
        SetSortOrder(qMax(0, qMin(n, fSelectList->OrderByItemsCount()) - 1));
}

QString TvxSelectItem::GetSortTypeName(TvxQueryBuilderItemSortType AType)
{
    switch (AType) {
    case stAsc:
        return VXQB_MSG("vxQBSortTypeAscending", "Ascending");
    case stDesc:
        return VXQB_MSG("vxQBSortTypeDescending", "Descending");
    default:
        return QString();
    }
}

QString TvxSelectItem::SortTypeString() const
{
    if (fSortType == stNone)
        return QString();
    QString text = GetSortTypeName(fSortType);
    if (fSortNullOrdering == obnNullsFirst)
        text += QStringLiteral(" Nulls First");
    else if (fSortNullOrdering == obnNullsLast)
        text += QStringLiteral(" Nulls Last");
    return text;
}

// Accepts a sort direction, shortened or in full, with an optional null ordering behind it. Empty
// text removes the sorting and the null ordering together.
void TvxSelectItem::SetSortTypeString(const QString &AValue)
{
    if (fSelectList && fSelectList->IsListLoading())
        return;
    const QString text = AValue.trimmed().toUpper();
    TvxModelUpdateScope update(this);
    if (text.isEmpty()) {
        SetSortType(stNone);
        SetSortNullOrdering(obnDefault);
        return;
    }
    for (TvxQueryBuilderItemSortType type : {stAsc, stDesc}) {
        const QString name = GetSortTypeName(type).toUpper();
        // The first word has to be the beginning of a direction name, so with English names D,
        // Desc and Descending all mean stDesc. For DESC NULLS LAST the name is cut to the length
        // of that word, 4, before comparing. If no name fits, the sort type stays as it is.
        if (name.startsWith(text) || text.startsWith(name) ||
            text.startsWith(name.left(qMin(name.size(), text.indexOf(QLatin1Char(' ')) < 0 ? text.size() : text.indexOf(QLatin1Char(' ')))))) {
            const QString word = text.section(QLatin1Char(' '), 0, 0);
            if (!name.startsWith(word))
                continue;
            SetSortType(type);
            // In a grouped query a plain expression can be sorted on only if it is grouped.
            if (!IsAggregatedExpression() && !fGrouping && fSelectList->IsQueryWithGrouping())
                SetGrouping(true);
            break;
        }
    }
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (provider && provider->IsSupportNullOrdering()) {
        // The null ordering is set anew each time: typing Desc on a row that had Descending Nulls
        // Last goes back to the default. Where the provider has no null ordering, the stored value
        // is not touched.
        if (text.contains(QStringLiteral("FIRST")))
            SetSortNullOrdering(obnNullsFirst);
        else if (text.contains(QStringLiteral("LAST")))
            SetSortNullOrdering(obnNullsLast);
        else
            SetSortNullOrdering(obnDefault);
    }
}

// --- grid commands --------------------------------------------------------------

bool TvxSelectItem::CanAcceptInsertEvent() const
{
    // The last row of the list takes no insert, move or remove command from the grid: with 4 rows,
    // indexes 0 to 2 pass. Moving up also excludes index 0.
    return Index() < fSelectList->Count() - 1;
}

bool TvxSelectItem::CanAcceptMoveUpEvent() const
{
    const int index = Index();
    return index > 0 && index < fSelectList->Count() - 1;
}

bool TvxSelectItem::CanAcceptMoveDownEvent() const
{
    return CanAcceptInsertEvent();
}

bool TvxSelectItem::CanAcceptRemoveEvent() const
{
    return CanAcceptInsertEvent();
}

void TvxSelectItem::MoveUp()
{
    const int index = Index();
    if (index <= 0)
        return;
    IvxSelectListControl *grid = fSelectList->ISelectListControl();
    // Read before the move, since the index means another row afterwards. The grid's current row
    // follows the item only if the user was on it.
    const bool follow = grid && grid->GetCurrentRow() == index;
    fSelectList->Move(index, index - 1);
    if (follow)
        grid->SetCurrentRow(index - 1);
}

void TvxSelectItem::MoveDown()
{
    const int index = Index();
    if (index < 0 || index >= fSelectList->Count() - 1)
        return;
    IvxSelectListControl *grid = fSelectList->ISelectListControl();
    const bool follow = grid && grid->GetCurrentRow() == index;
    fSelectList->Move(index, index + 1);
    if (follow)
        grid->SetCurrentRow(index + 1);
}

// The new row goes in at this row's own index.
TvxSelectItem *TvxSelectItem::InsertEmptyItem()
{
    return fSelectList->InsertEmptyItem(Index());
}

void TvxSelectItem::ToggleGrouping()
{
    SetGrouping(!fGrouping);
}

// Passing the present count puts the row last: with two sorted rows the value is 2, SetSortOrder()
// adds this row as the third, and 2 is its index. Switching off goes through the text setter with
// empty text.
void TvxSelectItem::ToggleOrderBy()
{
    if (fSortType != stNone)
        SetSortOrderString(QString());
    else
        SetSortOrder(fSelectList->OrderByItemsCount());
}

// The menu belongs to the query builder and is emptied and refilled on each call; without a
// builder the result is null. The actions hold a plain pointer to this row, so they must not run
// after it is gone.
TvxPopupMenu *TvxSelectItem::GetPopupMenu(QObject *AForControl)
{
    TvxQueryBuilderCore *builder = QueryBuilder();
    if (!builder)
        return nullptr;
    builder->ClearPopupMenu();
    auto add = [&](const QString &ACaption, bool AEnabled, std::function<void()> AAction) {
        builder->AddPopupMenuItem(nullptr, ACaption, this, AEnabled, false, false,
                                  [AAction](TvxMenuItem *) { AAction(); });
    };
    add(VXQB_MSG("vxQBMoveUp", "Move Up"), CanAcceptMoveUpEvent(), [this] { MoveUp(); });
    add(VXQB_MSG("vxQBMoveDown", "Move Down"), CanAcceptMoveDownEvent(), [this] { MoveDown(); });
    builder->AddPopupMenuItem(nullptr, QStringLiteral("-"), nullptr, true, false, false, {});
    add(VXQB_MSG("vxQBRemoveItem", "Delete Item"), CanAcceptRemoveEvent(), [this] { DestroyObject(); });
    add(VXQB_MSG("vxQBInsertEmtyItem", "Insert Empty Item"), CanAcceptInsertEvent(), [this] { InsertEmptyItem(); });
    add(VXQB_MSG("vxQBGroupByItem", "Group by"), IsCanGrouping(), [this] { ToggleGrouping(); });
    add(VXQB_MSG("vxQBOrderByItem", "Order by"), IsCanSort(), [this] { ToggleOrderBy(); });
    builder->FinishPopupMenu(this, AForControl);
    return builder->PopupMenu();
}

// --- life -----------------------------------------------------------------------

void TvxSelectItem::Clear()
{
    // Empties the row but leaves it in the select list. It has to leave the sorting and criteria
    // order too, or a row without an expression would still be listed there. The output flag is
    // not reset here: DoSQLUpdated() drops it for a row that cannot be selected.
    TvxModelUpdateScope update(this);
    delete astExpression;
    astExpression = nullptr;
    delete astAggregate;
    astAggregate = nullptr;
    delete astAlias;
    astAlias = nullptr;
    qDeleteAll(astConditions);
    astConditions.clear();
    delete astOrderByItem;
    astOrderByItem = nullptr;
    fExpressionDatasourceAST = nullptr;
    fExpressionColumnAST = nullptr;
    MarkChecksChanged();
    fConditionsType = ctWhere;
    fSortType = stNone;
    fGrouping = false;
    if (fSelectList) {
        fSelectList->fOrderByItems.removeAll(this);
        fSelectList->fWhereItemsOrder.removeAll(this);
        fSelectList->fHavingItemsOrder.removeAll(this);
    }
    NotifySQLUpdated();
}

void TvxSelectItem::StartConditionsLoading()
{
    // Marks the placement as not known yet. FinalizeLoading() decides it if loading has not set it
    // by then.
    fConditionsType = ctNone;
}

// Splits a loaded aggregate call into aggregate and argument: SUM(a) becomes SUM over the
// expression a, and a call without parameters becomes an aggregate over *. Grouped rows, calls
// with several parameters and rows whose criteria are not in HAVING keep the call whole. SUM(a) +
// 1 is no call at the top and stays as it is.
void TvxSelectItem::FinalizeLoading()
{
    auto *call = dynamic_cast<TSQLExpressionAggregate *>(astExpression);
    if (call && !fGrouping &&
        ((astConditions.isEmpty() && (fConditionsType == ctNone || fConditionsType == ctWhere)) ||
         fConditionsType == ctHaving) &&
        (!call->Params.get() || call->Params.get()->Count() == 1)) {
        TastNode *expression = nullptr;
        if (TSQLExpressionsList *params = call->Params.get())
            expression = params->Extract(0);
        else
            expression = TSQLSelectItemAllColumns::Create(SQLContext());
        // The emptied parameter list is removed, since GetExpression() makes a new one when
        // printing. The call node then moves from astExpression to astAggregate, so each node
        // still has one owner.
        delete call->Params.Extract();
        astAggregate = call;
        astExpression = expression;
        UpdateExpressionSource();
        // The cells were stored without the aggregate call as their subject:
        // the call now stands as expression plus aggregate, which prints the same.
    }
    if (fConditionsType == ctNone)
        fConditionsType = IsAggregatedExpression() ? ctHaving : ctWhere;
}

void TvxSelectItem::DoSQLUpdated()
{
    // Drops what the current expression no longer supports: output flag, alias, sorting, grouping
    // and criteria. The fields are changed directly, because the setters would send a new
    // notification from inside this one.
    TvxQueryBuilderControlOwner::DoSQLUpdated();
    MarkChecksChanged();
    if (!IsCanSelect() && fSelect)
        fSelect = false;
    if (!IsSupportsAlias() && astAlias) {
        delete astAlias;
        astAlias = nullptr;
    }
    if (!IsCanSort() && fSortType != stNone) {
        fSelectList->fOrderByItems.removeAll(this);
        fSortType = stNone;
    }
    // Only a row without an expression drops its grouping: a grouped
    // constant (GROUP BY 'x') that was loaded stays, though the grid offers
    // grouping only for expressions of columns, since dropping it changes
    // what the query returns on an empty table.
    if (fGrouping && !ExpressionItem())
        fGrouping = false;
    if (!IsSupportConditions() && !astConditions.isEmpty()) {
        qDeleteAll(astConditions);
        astConditions.clear();
    }
}

// True if the expression itself uses the datasource, in which case nothing is changed. If only
// criteria refer to it, those cells are deleted and the result is false, so the row can stay
// without them. The call can therefore modify the row, despite its name.
bool TvxSelectItem::ReferencesDatasource(TvxQueryBuilderControlOwner *ADatasource)
{
    auto *source = qobject_cast<TvxDatasourceBase *>(ADatasource);
    TSQLFromSource *node = source ? source->FromSource() : nullptr;
    if (!node)
        return false;
    auto refers = [node](TastNodeBase *ANode) {
        if (!ANode)
            return false;
        TastNodesList sources;
        ANode->GetReferencedDatasourcesRecursive(sources);
        return sources.contains(node);
    };
    if (fExpressionDatasourceAST == node || refers(astExpression))
        return true;
    bool changed = false;
    TvxModelUpdateScope update(this);
    for (int i = 0; i < astConditions.size(); ++i)
        if (refers(astConditions.at(i))) {
            delete astConditions.at(i);
            astConditions[i] = nullptr;
            changed = true;
        }
    if (changed) {
        // Emptied cells in the middle stay as null entries so that the others keep their column;
        // only those at the end are cut off.
        TrimConditions();
        NotifySQLUpdated();
    }
    return false;
}

void TvxSelectItem::ReplaceDatasource(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                                      TvxFieldRenames *AFieldRenames)
{
    if (!astExpression)
        return;
    auto *oldSource = qobject_cast<TvxDatasourceBase *>(AOld);
    auto *newSource = qobject_cast<TvxDatasourceBase *>(ANew);
    if (!oldSource || !newSource || !oldSource->FromSource() || !newSource->FromSource())
        return;
    // The cached pointer has to be switched by hand, since the replacement below works on the
    // trees and does not reach this field. Otherwise ExpressionDatasource() would still give the
    // old source.
    if (fExpressionDatasourceAST == oldSource->FromSource())
        fExpressionDatasourceAST = newSource->FromSource();
    MarkChecksChanged();
    astExpression->ReplaceReferencesToDatasourceRecursive(oldSource->FromSource(), newSource->FromSource(),
                                                         AFieldRenames);
    for (int i = astConditions.size() - 1; i >= 0; --i)
        if (astConditions.at(i))
            astConditions.at(i)->ReplaceReferencesToDatasourceRecursive(oldSource->FromSource(),
                                                                       newSource->FromSource(), AFieldRenames);
}

void TvxSelectItem::GetASTChildren(TastNodesList &AList)
{
    // The aggregate and the order item are left out: neither keeps an expression of its own, as
    // the argument is in astExpression and the sort expression is built when needed. Empty cells
    // are skipped, so the list holds no null from this class.
    TvxQueryBuilderControlOwner::GetASTChildren(AList);
    if (astExpression)
        AList.append(astExpression);
    if (astAlias)
        AList.append(astAlias);
    for (TSQLExpressionItem *cell : astConditions)
        if (cell)
            AList.append(cell);
}
