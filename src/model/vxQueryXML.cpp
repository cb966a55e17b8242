// The query-structure XML.

#include "model/vxQueryXML.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryStatistics.h"

#include <QHash>
#include <QPair>

using vxplatform::IvxXMLDOMElement;

// Writes the syntax tree of a statement as an XML document. For a visited node CreateParam decides
// whether it becomes an element, becomes a text value or is passed through, and stores in the
// parameter the names its children are to be written under. A child looks its name up in its
// parent's parameter and attaches to the nearest ancestor that has an element. GetChildren uses
// the same parameter to stop below values, so the parameter has to exist before the children are
// listed. QueryStructureXML is the entry from the statistics: it brings them up to date first and
// then prints the result statement.
const char *const kQueryStructureSchemaLocation = "https://vxqb.invalid/schemas/query-structure.xsd";

namespace {

// What a visited node passes to its children: the element they attach to
// and the names it gave them.
class TvxQueryXMLCreatorParam : public TastNodeVisitorParam
{
public:
    // Meaningful only while HasNode is true; for a passed-through node it is the element of an
    // ancestor.
    IvxXMLDOMElement Node;
    bool HasNode = false;
    // A value node: its children are not written.
    bool SkipChildren = false;

    void AddNodeName(TastNodeBase *ANode, const QString &AName)
    {
        // Null is ignored, so callers can name optional clauses without testing for them.
        if (ANode)
            fNames.insert(ANode, AName);
    }
    // An empty result means the parent gave the node no name.
    QString GetNodeName(TastNodeBase *ANode) const { return fNames.value(ANode); }

private:
    // Keyed by node address. The names reach direct children only, since a new parameter starts
    // with an empty table.
    QHash<TastNodeBase *, QString> fNames;
};

// Element writes an element of its own, Pass writes nothing but lets its children attach further
// up, and Value writes text and ends the descent.
enum class TKind { Element, Pass, Value };

} // namespace

// Null, or a node that is not a TastNode, prints as an empty string.
QString TvxQueryXMLCreator::Print(TastNodeBase *ANode) const
{
    auto *node = dynamic_cast<TastNode *>(ANode);
    return node ? node->SimpleSQL(fSQLBuilder) : QString();
}

IvxXMLDOMElement TvxQueryXMLCreator::AppendElement(IvxXMLDOMElement *AParent, const QString &AName)
{
    IvxXMLDOMElement element = fDocument.createElement(AName);
    // Without a parent the element becomes the document's root and carries the schema attributes.
    if (AParent) {
        AParent->appendChild(element);
    } else {
        fDocument.appendChild(element);
        element.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
        element.setAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"),
                             QString::fromLatin1(kQueryStructureSchemaLocation));
    }
    return element;
}

void TvxQueryXMLCreator::WriteObjectNames(IvxXMLDOMElement &AElement, TvxMetadataObject *AObject)
{
    if (!AObject)
        return;
    // Empty parts get no element: an object with schema dbo, name Orders and no database writes
    // only schema and name.
    auto add = [&](const char *AName, const QString &AText) {
        if (AText.isEmpty())
            return;
        IvxXMLDOMElement element = fDocument.createElement(QString::fromLatin1(AName));
        element.setText(AText);
        AElement.appendChild(element);
    };
    // The parts are tested before printing, so an empty one is left out whatever the builder would
    // print for it.
    add("database", AObject->Database() && AObject->Database()->Count() > 0 ? Print(AObject->Database()) : QString());
    add("schema", AObject->Schema() && !AObject->Schema()->Token().isEmpty() ? Print(AObject->Schema()) : QString());
    add("name", AObject->Name() && !AObject->Name()->Token().isEmpty() ? Print(AObject->Name()) : QString());
}

void TvxQueryXMLCreator::WriteUses(IvxXMLDOMElement &AElement, TastNodeBase *ANode)
{
    // Both containers are written even when nothing is used, so readers find them in any element
    // that reports uses. The element stays linked after appendChild, which lets the loop fill it
    // afterwards.
    IvxXMLDOMElement objects = fDocument.createElement(QStringLiteral("used_objects"));
    AElement.appendChild(objects);
    if (TvxStatsObjects *stats = ANode->UsedDatabaseObjects()) {
        for (int i = 0; i < stats->Count(); ++i) {
            TvxStatsObject *entry = stats->Items(i);
            IvxXMLDOMElement used = fDocument.createElement(QStringLiteral("used_object"));
            objects.appendChild(used);
            TvxMetadataObject *object = entry->MetadataObject();
            // An object the catalog does not know is reported under its name from the query, and
            // WriteObjectNames then adds nothing.
            used.setAttribute(QStringLiteral("object_name"), object ? Print(object->FullName()) : Print(entry->Name()));
            WriteObjectNames(used, object);
        }
    }
    IvxXMLDOMElement columns = fDocument.createElement(QStringLiteral("used_columns"));
    AElement.appendChild(columns);
    if (TvxStatsColumns *stats = ANode->UsedDatabaseObjectColumns()) {
        for (int i = 0; i < stats->Count(); ++i) {
            TvxStatsColumn *entry = stats->Items(i);
            IvxXMLDOMElement used = fDocument.createElement(QStringLiteral("used_column"));
            columns.appendChild(used);
            TvxMetadataObject *object = entry->MetadataObject();
            TvxMetadataField *field = entry->MetadataField();
            // Same fallback as for objects, applied separately to the object and to the column
            // name below.
            used.setAttribute(QStringLiteral("object_name"),
                              object ? Print(object->FullName()) : Print(entry->ObjectName()));
            WriteObjectNames(used, object);
            used.setAttribute(QStringLiteral("column_name"), field ? Print(field->Name()) : Print(entry->Name()));
            // The column element completes the database, schema and name elements, so it is
            // written only when the field is known and the object has a name.
            if (field && object && object->Name() && !object->Name()->Token().isEmpty()) {
                IvxXMLDOMElement column = fDocument.createElement(QStringLiteral("column"));
                column.setText(Print(field->Name()));
                used.appendChild(column);
            }
        }
    }
}

TastNodesList *TvxQueryXMLCreator::GetChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *,
                                               TastNodeVisitorParam *)
{
    auto *list = new TastNodesList;
    auto *param = static_cast<TvxQueryXMLCreatorParam *>(AParam);
    // An empty list ends the descent; the text of a value node is already written.
    if (param && param->SkipChildren)
        return list;
    ANode->GetMyChildren(*list);
    // Absent optional parts can show up as null entries, which must not be visited.
    list->removeAll(nullptr);
    if (auto *statement = dynamic_cast<TSQLSubSelectStatement *>(ANode)) {
        // Elements appear in visiting order, so the statement's ORDER BY is moved behind its other
        // children: order by, with, block becomes with, block, order by.
        if (TastNodeBase *orderBy = statement->OrderBy.get()) {
            list->removeAll(orderBy);
            list->append(orderBy);
        }
    }
    return list;
}

// Works in two steps. The chain of type tests only collects the name, the kind, the attributes and
// the names for the children; the part after it writes to the document. An exception in the chain
// therefore leaves no half-written element for this node.
TastNodeVisitorParam *TvxQueryXMLCreator::CreateParam(TastNodeBase *ANode, TastNodeBase *AParent,
                                                      TastNodeVisitorParam *AParentParam)
{
    auto *parentParam = static_cast<TvxQueryXMLCreatorParam *>(AParentParam);
    auto param = std::make_unique<TvxQueryXMLCreatorParam>();
    QString name = parentParam ? parentParam->GetNodeName(ANode) : QString();
    // A name given by the parent wins over the default: a subquery inside a FROM source becomes
    // derived_table, not subquery.
    auto setDefault = [&](const char *ADefault) {
        if (name.isEmpty())
            name = QString::fromLatin1(ADefault);
    };
    // Node classes without a branch below are passed through, so their children still reach the
    // output.
    TKind kind = TKind::Pass;
    bool withUses = false, withSql = false;
    QString valueText;
    // Attributes and child names are applied once the element exists.
    QList<QPair<QString, QString>> attributes;
    // Set only for a FROM source that is a database object; null makes WriteObjectNames do
    // nothing.
    TvxMetadataObject *nameObject = nullptr;

    // The first part of a union has no operator in the text: none is written.
    auto unionOperator = [&](TSQLSubQueryExpression *AExpression) {
        auto *tree = dynamic_cast<TSQLSubQueryExpressions *>(AParent);
        if (!tree || tree->Count() == 0 || tree->Items(0) == AExpression)
            return;
        const QString op = AExpression->GetSimpleUnionOperator(fSQLBuilder).trimmed();
        // Both texts must be present, so an operator printed for a part that holds none itself is
        // not written. In A UNION ALL B only B gets the attribute.
        if (!op.isEmpty() && !AExpression->UnionOperator().isEmpty())
            attributes.append({QStringLiteral("union_operator"), op});
    };

    // The order of the tests matters: a statement is itself a TSQLSubQueryExpression, so it is
    // tested before groups and blocks.
    if (auto *select = dynamic_cast<TSQLSubSelectStatement *>(ANode)) {
        setDefault(dynamic_cast<TSQLSelectStatement *>(ANode) ? "statement" : "subquery");
        kind = TKind::Element;
        withUses = withSql = true;
        param->AddNodeName(select->OrderBy.get(), QStringLiteral("order_by_clause"));
    } else if (auto *group = dynamic_cast<TSQLSubQueryExpressions *>(ANode)) {
        setDefault("union_group");
        kind = TKind::Element;
        withUses = true;
        unionOperator(group);
    } else if (auto *block = dynamic_cast<TSQLSubQuerySelectExpression *>(ANode)) {
        setDefault("union_subquery");
        kind = TKind::Element;
        withUses = withSql = true;
        unionOperator(block);
        param->AddNodeName(block->SelectItems.get(), QStringLiteral("select_clause"));
        param->AddNodeName(block->From.get(), QStringLiteral("from_clause"));
        param->AddNodeName(block->Where.get(), QStringLiteral("where_clause"));
        param->AddNodeName(block->GroupBy.get(), QStringLiteral("group_by_clause"));
        param->AddNodeName(block->Having.get(), QStringLiteral("having_clause"));
        param->AddNodeName(block->OrderBy.get(), QStringLiteral("order_by_clause"));
    } else if (dynamic_cast<TSQLSelectItems *>(ANode)) {
        // Without a name no element is made, and withUses has no effect then. The same holds for
        // the other branches that choose between Pass and Element.
        kind = name.isEmpty() ? TKind::Pass : TKind::Element;
        withUses = true;
    } else if (auto *item = dynamic_cast<TSQLSelectItem *>(ANode)) {
        setDefault("select_item");
        kind = TKind::Element;
        withUses = withSql = true;
        // An item that is neither an expression nor all columns of one table is reported as
        // all_columns.
        if (auto *expression = dynamic_cast<TSQLSelectItemExpression *>(item)) {
            attributes.append({QStringLiteral("type"), QStringLiteral("expression")});
            param->AddNodeName(expression->Expression.get(), QStringLiteral("expression"));
            param->AddNodeName(expression->Alias.get(), QStringLiteral("expression_alias"));
        } else if (dynamic_cast<TSQLSelectItemAllTableColumns *>(item)) {
            attributes.append({QStringLiteral("type"), QStringLiteral("all_object_columns")});
        } else {
            attributes.append({QStringLiteral("type"), QStringLiteral("all_columns")});
        }
    } else if (dynamic_cast<TSQLExpressionItem *>(ANode)) {
        // Expressions are written only where a parent named them. Unnamed inner parts show up just
        // in the sql attribute of the element around them, though a subquery inside still gets its
        // own element through its default name.
        kind = name.isEmpty() ? TKind::Pass : TKind::Element;
        withUses = withSql = true;
        if (auto *collection = dynamic_cast<TSQLExpressionLogicalCollection *>(ANode)) {
            const QString memberName = dynamic_cast<TSQLExpressionAnd *>(collection)  ? QStringLiteral("and")
                                       : dynamic_cast<TSQLExpressionOr *>(collection) ? QStringLiteral("or")
                                                                                      : QString();
            // Members of any other collection stay unnamed. An AND collection named where_clause
            // with two members gives two elements called and below where_clause.
            if (!memberName.isEmpty())
                for (int i = 0; i < collection->Count(); ++i)
                    param->AddNodeName(collection->Items(i), memberName);
        } else if (auto *negation = dynamic_cast<TSQLExpressionNot *>(ANode)) {
            param->AddNodeName(negation->LExpression.get(), QStringLiteral("not"));
        } else if (auto *parameter = dynamic_cast<TSQLExpressionParameter *>(ANode)) {
            param->AddNodeName(parameter->Symbol.get(), QStringLiteral("param_symbol"));
            param->AddNodeName(parameter->Name.get(), QStringLiteral("param_name"));
        }
    } else if (auto *alias = dynamic_cast<TSQLAliasExpression *>(ANode)) {
        // The text is the token itself, not printed through the builder; a missing alias gives
        // empty text.
        kind = TKind::Value;
        valueText = alias->Alias.get() ? alias->Alias.get()->Token() : QString();
    } else if (auto *objectAlias = dynamic_cast<TSQLAliasObjectAlias *>(ANode)) {
        kind = TKind::Value;
        valueText = objectAlias->Alias.get() ? objectAlias->Alias.get()->Token() : QString();
    } else if (dynamic_cast<TSQLFromClause *>(ANode)) {
        kind = name.isEmpty() ? TKind::Pass : TKind::Element;
    } else if (auto *fromGroup = dynamic_cast<TSQLFromGroup *>(ANode)) {
        setDefault("from_group");
        kind = TKind::Element;
        // Groups and single sources alike can carry a join, so both branches name the join kind
        // and the condition.
        param->AddNodeName(fromGroup->JoinKind.get(), QStringLiteral("join_kind"));
        param->AddNodeName(fromGroup->JoinOn.get(), QStringLiteral("join_expression"));
    } else if (dynamic_cast<TSQLJoinKind *>(ANode)) {
        // A join class without a case here raises an exception instead of writing an empty value,
        // so a new join kind needs its own case. The unique_ptr frees the parameter on the way
        // out.
        kind = TKind::Value;
        if (dynamic_cast<TSQLJoinKindCross *>(ANode))
            valueText = QStringLiteral("cross");
        else if (dynamic_cast<TSQLJoinKindInner *>(ANode))
            valueText = QStringLiteral("inner");
        else if (dynamic_cast<TSQLJoinKindLeft *>(ANode))
            valueText = QStringLiteral("left");
        else if (dynamic_cast<TSQLJoinKindRight *>(ANode))
            valueText = QStringLiteral("right");
        else if (dynamic_cast<TSQLJoinKindFull *>(ANode))
            valueText = QStringLiteral("full");
        else
            throw vxplatform::Exception(QStringLiteral("Don't know how to write join class: ") + ANode->ClassName());
    } else if (auto *source = dynamic_cast<TSQLFromSource *>(ANode)) {
        // The type attribute tells objects, derived tables and functions apart; a source of
        // another class gets none.
        setDefault("from_item");
        kind = TKind::Element;
        withUses = withSql = true;
        param->AddNodeName(source->JoinKind.get(), QStringLiteral("join_kind"));
        param->AddNodeName(source->JoinOn.get(), QStringLiteral("join_expression"));
        param->AddNodeName(source->Alias.get(), QStringLiteral("object_alias"));
        if (dynamic_cast<TSQLFromObject *>(source)) {
            attributes.append({QStringLiteral("type"), QStringLiteral("object")});
            nameObject = source->MetadataObject();
        } else if (auto *derived = dynamic_cast<TSQLFromQuery *>(source)) {
            attributes.append({QStringLiteral("type"), QStringLiteral("derived_table")});
            param->AddNodeName(derived->SubQuery.get(), QStringLiteral("derived_table"));
        } else if (dynamic_cast<TSQLFromFunction *>(source)) {
            attributes.append({QStringLiteral("type"), QStringLiteral("function")});
        }
    } else if (auto *groupBy = dynamic_cast<TSQLGroupByList *>(ANode)) {
        kind = name.isEmpty() ? TKind::Pass : TKind::Element;
        withUses = withSql = true;
        // The items have no default name, so without this they would be passed through and not
        // written.
        for (int i = 0; i < groupBy->Count(); ++i)
            param->AddNodeName(groupBy->Items(i), QStringLiteral("group_by_item"));
    } else if (auto *orderBy = dynamic_cast<TSQLOrderByClause *>(ANode)) {
        kind = name.isEmpty() ? TKind::Pass : TKind::Element;
        withUses = withSql = true;
        for (int i = 0; i < orderBy->Count(); ++i)
            param->AddNodeName(orderBy->Items(i), QStringLiteral("order_by_item"));
    } else if (auto *orderItem = dynamic_cast<TSQLOrderByItem *>(ANode)) {
        kind = name.isEmpty() ? TKind::Pass : TKind::Element;
        withUses = withSql = true;
        param->AddNodeName(orderItem->Expression.get(), QStringLiteral("expression"));
        // Only descending order is marked; an item without sort_type is not descending.
        if (orderItem->Sort == obDesc)
            attributes.append({QStringLiteral("sort_type"), QStringLiteral("desc")});
    } else if (dynamic_cast<TSQLWithClause *>(ANode)) {
        // The clause serves as a container only and carries neither uses nor SQL text; its items
        // do.
        setDefault("with_clause");
        kind = TKind::Element;
    } else if (auto *withItem = dynamic_cast<TSQLWithClauseItem *>(ANode)) {
        setDefault("with_item");
        kind = TKind::Element;
        withUses = withSql = true;
        param->AddNodeName(withItem->Name.get(), QStringLiteral("with_name"));
        param->AddNodeName(withItem->SubQuery.get(), QStringLiteral("with_subquery"));
    } else if (auto *token = dynamic_cast<TastToken *>(ANode)) {
        // A token is written only if its parent named it, as with param_name or with_name.
        kind = TKind::Value;
        valueText = token->Token();
    }

    // Null until some ancestor has an element; the first element written then becomes the root.
    IvxXMLDOMElement *parentElement = parentParam && parentParam->HasNode ? &parentParam->Node : nullptr;
    if (kind == TKind::Value) {
        // An unnamed value writes nothing but still ends the descent.
        if (!name.isEmpty()) {
            IvxXMLDOMElement element = AppendElement(parentElement, name);
            element.setText(valueText);
        }
        param->SkipChildren = true;
        return param.release();
    }
    if (kind == TKind::Element && !name.isEmpty()) {
        IvxXMLDOMElement element = AppendElement(parentElement, name);
        // The order of calls fixes the order of child elements: used_objects and used_columns
        // first, then the object's names, then whatever the visited children append.
        if (withUses)
            WriteUses(element, ANode);
        if (withSql)
            element.setAttribute(QStringLiteral("sql"), Print(ANode));
        for (const auto &attribute : attributes)
            element.setAttribute(attribute.first, attribute.second);
        WriteObjectNames(element, nameObject);
        param->Node = element;
        param->HasNode = true;
    } else if (parentElement) {
        // Hands the ancestor's element on, so children of a passed-through node attach there and
        // not at the document level.
        param->Node = *parentElement;
        param->HasNode = true;
    }
    return param.release();
}

void QueryToXML(TastNodeBase *AStatement, TSQLBuilder *ASQLBuilder, vxplatform::IvxXMLDOMDocument &ADocument)
{
    // A null statement leaves the document empty.
    if (!AStatement)
        return;
    TvxQueryXMLCreator creator(ADocument, ASQLBuilder);
    creator.Visit(AStatement, nullptr);
}

QString TvxQueryStatistics::QueryStructureXML()
{
    vxplatform::IvxXMLDOMDocument document;
    // Has to come before fResultQueryAST is read: the pointer is null while the statistics are
    // invalid, and a reload may set a new one.
    EnsureCurrent();
    TSQLBuilderFast builder;
    // The settings are copied into a local builder, so the two switches below do not change the
    // context's own builder.
    builder.Assign(fSQLContext->SQLBuilderExpressionForServer());
    // With expansion off, virtual fields and objects are printed by name and not as the
    // expressions behind them.
    builder.SetExpandVirtualFields(false);
    builder.SetExpandVirtualObjects(false);
    QueryToXML(fResultQueryAST, &builder, document);
    return document.xml();
}
