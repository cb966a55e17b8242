/*
 * Keeps the visual layout of a query model across a rebuild, in memory or as an XML document. In
 * memory, GetLayout copies the geometry below an object into a tree of plain values; SetLayout
 * pairs that tree level by level with the rebuilt objects, applies what fits and has the remaining
 * boxes placed. For the document, LayoutSQL writes the statement's text and the layout of the
 * sub-queries, while SetLayoutSQL checks the input, loads the SQL and only then hands the saved
 * elements to the new sub-queries. Both directions print SQL through LayoutSQLBuilder, because
 * sub-queries are located by searching for their exact text.
 */
#include "model/vxQueryLayout.h"

#include "model/vxDatasource.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace {

// Must stay below the score of any usable pair: MatchLayoutItems accepts a leftover only when its
// score is strictly greater than this.
constexpr int cMismatch = -1000;


// The pointers are borrowed, so the list is good only while AItem lives. Striking entries from it
// leaves the saved tree untouched.
QList<const TvxLayoutItem *> Children(const TvxLayoutItem *AItem)
{
    QList<const TvxLayoutItem *> result;
    for (const auto &child : AItem->Items())
        result << child.get();
    return result;
}

// A matching pass sets taken entries to null so that positions hold while it runs; this closes the
// gaps before the next pass.
void Compact(QList<const TvxLayoutItem *> &APool)
{
    APool.removeAll(nullptr);
}

} // namespace

// Sub-query is the fallback for whatever none of the casts recognise, so pass only objects that
// CollectLayoutChildren would return, or the root of a captured subtree.
TvxLayoutItemType TvxLayout::ItemTypeOf(TvxQueryBuilderControlOwner *AItem)
{
    if (qobject_cast<TvxDatasource *>(AItem))
        return vxliDatasource;
    if (qobject_cast<TvxUnionSubQuery *>(AItem))
        return vxliUnionSubQuery;
    if (qobject_cast<TvxSelectList *>(AItem))
        return vxliSelectList;
    return vxliSubQuery;
}

// The walk stops at the first layout object on each branch and leaves what lies below it to the
// caller's own recursion. Anything else is replaced by its contents: a group holding two union
// members contributes those two members, in child order.
QList<TvxQueryBuilderControlOwner *> TvxLayout::CollectLayoutChildren(TvxQueryBuilderControlOwner *AItem)
{
    QList<TvxQueryBuilderControlOwner *> result;
    for (int i = 0; i < AItem->ChildCount(); ++i) {
        TvxQueryBuilderControlOwner *child = AItem->GetChild(i);
        if (qobject_cast<TvxDatasource *>(child) || qobject_cast<TvxUnionSubQuery *>(child) ||
            qobject_cast<TvxSubQuery *>(child) || qobject_cast<TvxSelectList *>(child))
            result << child;
        else
            result << CollectLayoutChildren(child);
    }
    return result;
}

// Recursive: every object found by CollectLayoutChildren becomes a child item, in the same order.
// The order matters later, since matching tries equal positions first.
std::unique_ptr<TvxLayoutItem> TvxLayout::GetLayout(TvxQueryBuilderControlOwner *AItem)
{
    auto item = std::make_unique<TvxLayoutItem>(ItemTypeOf(AItem));
    switch (item->ItemType()) {
    case vxliDatasource: {
        auto *ds = static_cast<TvxDatasource *>(AItem);
        item->Top = ds->Top();
        item->Left = ds->Left();
        item->Height = ds->Height();
        item->Width = ds->Width();
        item->Name = ds->NameInQuery();
        break;
    }
    case vxliSelectList:
        if (IvxSelectListControl *grid = static_cast<TvxSelectList *>(AItem)->ISelectListControl()) {
            item->IntValues = grid->GetGeneralColumnsWidth();
            item->IntValues2 = grid->GetConditionsColumnsWidth();
        }
        break;
    case vxliUnionSubQuery:
        // Without a page there is no ratio to read. Height is then set to -1 as a marker, so that
        // ApplyLayoutItem does not take the default Ratio of 0.0 for a saved one.
        if (QObject *page = static_cast<TvxUnionSubQuery *>(AItem)->UnionPage())
            item->Ratio = page->property("ratio").toDouble();
        else
            item->Height = -1;
        break;
    case vxliSubQuery:
        break;
    }
    for (TvxQueryBuilderControlOwner *child : CollectLayoutChildren(AItem))
        item->Add(GetLayout(child));
    return item;
}

// Zero is the highest score, as a saved child can be matched at most once. With 3 saved children
// and 2 current ones of the same kind the result is -3 + 2 = -1. With 2 saved and 3 current it is
// -2 + 2 = 0, so objects added since the capture do not spoil a perfect match. A child matched
// imperfectly still counts as matched.
int TvxLayout::LayoutMatchScore(TvxQueryBuilderControlOwner *ACurrent, const TvxLayoutItem *ASaved)
{
    const TvxLayoutItemType type = ItemTypeOf(ACurrent);
    if (type != ASaved->ItemType())
        return cMismatch;
    int score = 0;
    if (type == vxliDatasource &&
        static_cast<TvxDatasource *>(ACurrent)->NameInQuery().compare(ASaved->Name, Qt::CaseInsensitive) != 0)
        score = -1;
    score -= static_cast<int>(ASaved->Items().size());
    const QList<TvxQueryBuilderControlOwner *> children = CollectLayoutChildren(ACurrent);
    if (!children.isEmpty())
        for (const TvxLayoutItem *match : MatchLayoutItems(children, Children(ASaved)))
            if (match)
                ++score;
    return score;
}

// Runs three passes from strict to loose, each working only on what the earlier ones left. The
// result runs parallel to ACurrent, with null where nothing fitted, and no saved item is given out
// twice.
QList<const TvxLayoutItem *> TvxLayout::MatchLayoutItems(const QList<TvxQueryBuilderControlOwner *> &ACurrent,
                                                         const QList<const TvxLayoutItem *> &ASaved)
{
    QList<const TvxLayoutItem *> result(ACurrent.size(), nullptr);
    QList<const TvxLayoutItem *> pool = ASaved;
    // Same position, perfect match.
    for (int i = 0; i < ACurrent.size() && i < pool.size(); ++i)
        if (LayoutMatchScore(ACurrent.at(i), pool.at(i)) == 0) {
            result[i] = pool.at(i);
            // Nulled rather than removed: removal would shift the later entries and break the
            // pairing by equal index.
            pool[i] = nullptr;
        }
    Compact(pool);
    // Any perfect match, the earliest first.
    for (int i = 0; i < ACurrent.size() && !pool.isEmpty(); ++i) {
        if (result.at(i))
            continue;
        // Entries taken during this pass stay in the pool as nulls, hence the test before scoring.
        for (int j = 0; j < pool.size(); ++j)
            if (pool.at(j) && LayoutMatchScore(ACurrent.at(i), pool.at(j)) == 0) {
                result[i] = pool.at(j);
                pool[j] = nullptr;
                break;
            }
    }
    Compact(pool);
    // The best of the rest, when the kinds agree.
    for (int i = 0; i < ACurrent.size() && !pool.isEmpty(); ++i) {
        if (result.at(i))
            continue;
        int best = -1;
        int bestScore = cMismatch;
        for (int j = 0; j < pool.size(); ++j) {
            const int score = LayoutMatchScore(ACurrent.at(i), pool.at(j));
            // The first candidate is taken whatever its score, and a later one must be strictly
            // better. Scores of -1, -1000 and -1 therefore pick the first entry; a lone -1000 is
            // picked too but is refused by the check after the loop.
            if (best < 0 || score > bestScore) {
                best = j;
                bestScore = score;
            }
        }
        if (bestScore > cMismatch) {
            // Positions no longer carry meaning here, so the entry can leave the pool at once.
            // That keeps the pool free of nulls, which LayoutMatchScore could not read.
            result[i] = pool.takeAt(best);
        }
    }
    return result;
}

// Matched children agree in kind, but the pair SetLayout starts with is not checked. If those two
// differ, the object's own values are skipped and its children are still matched.
void TvxLayout::ApplyLayoutItem(TvxQueryBuilderControlOwner *ACurrent, const TvxLayoutItem *ASaved,
                                QList<TvxQueryBuilderControlOwner *> &AApplied)
{
    if (auto *ds = qobject_cast<TvxDatasource *>(ACurrent); ds && ASaved->ItemType() == vxliDatasource) {
        // A box saved at left or top 0 is placed anew.
        if (ASaved->Top != 0 && ASaved->Left != 0 && ASaved->Height != 0 && ASaved->Width != 0) {
            // Being listed in AApplied is what keeps a box out of the placement in SetLayout. A
            // box with a zero in any of the four values is not listed and so gets placed.
            AApplied << ds;
            ds->SetTop(ASaved->Top);
            ds->SetLeft(ASaved->Left);
            ds->SetHeight(ASaved->Height);
            ds->SetWidth(ASaved->Width);
        }
    } else if (auto *list = qobject_cast<TvxSelectList *>(ACurrent); list && ASaved->ItemType() == vxliSelectList) {
        if (IvxSelectListControl *grid = list->ISelectListControl()) {
            AApplied << list;
            // A saved list of another length comes from no grid of ours.
            if (ASaved->IntValues.size() == IvxSelectListControl::GeneralColumnsCount)
                grid->SetGeneralColumnsWidth(ASaved->IntValues);
            grid->SetConditionsColumnsWidth(ASaved->IntValues2);
        }
    } else if (auto *member = qobject_cast<TvxUnionSubQuery *>(ACurrent);
               member && ASaved->ItemType() == vxliUnionSubQuery) {
        // The marker GetLayout leaves for a member without a page; its Ratio was never read.
        if (ASaved->Height != -1)
            if (QObject *page = member->UnionPage()) {
                AApplied << member;
                page->setProperty("ratio", ASaved->Ratio);
            }
    }
    // Matching starts afresh at each level, among the children of this one pair only. A box that
    // moved to another union member therefore does not find its old place.
    const QList<TvxQueryBuilderControlOwner *> children = CollectLayoutChildren(ACurrent);
    const QList<const TvxLayoutItem *> matches = MatchLayoutItems(children, Children(ASaved));
    for (int i = 0; i < children.size(); ++i)
        if (matches.at(i))
            ApplyLayoutItem(children.at(i), matches.at(i), AApplied);
}

// With a null ALayout nothing is applied and all the boxes go through placement.
void TvxLayout::SetLayout(TvxQueryBuilderControlOwner *AItem, const TvxLayoutItem *ALayout)
{
    const QList<TvxDatasource *> all = AItem->ChildrenRecursive<TvxDatasource>(true);
    QList<TvxQueryBuilderControlOwner *> applied;
    if (ALayout)
        ApplyLayoutItem(AItem, ALayout, applied);
    const QSet<TvxQueryBuilderControlOwner *> placed(applied.constBegin(), applied.constEnd());
    // The boxes left are placed member by member, in their order: a member's
    // places depend on its own boxes only.
    QList<TvxUnionSubQuery *> members;
    // A hash has no dependable order, so the members list beside it records the order in which
    // members are first met.
    QHash<TvxUnionSubQuery *, QList<TvxDatasource *>> boxes;
    for (TvxDatasource *ds : all) {
        if (placed.contains(ds))
            continue;
        // A box outside any union member has nobody to place it and is passed over. The list is
        // empty only at the member's first box, which adds each member once.
        if (TvxUnionSubQuery *member = ds->ParentUnionSubQuery()) {
            QList<TvxDatasource *> &list = boxes[member];
            if (list.isEmpty())
                members << member;
            list << ds;
        }
    }
    for (TvxUnionSubQuery *member : members)
        member->PlaceBoxes(boxes.value(member));
}

// ---------------------------------------------------------------------------
// The layout document of the builder

#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "core/vxXMLHelpers.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/XmlDom.h"

using vxplatform::IvxXMLDOMDocument;
using vxplatform::IvxXMLDOMElement;

namespace {

// One-line SQL of the server builder, virtual fields and objects as written.
std::unique_ptr<TSQLBuilder> LayoutSQLBuilder(TvxBaseSQLContext *AContext)
{
    // A separate builder takes over the context's settings, so switching off the expansion does
    // not alter the shared one.
    auto builder = std::make_unique<TSQLBuilderFast>();
    builder->Assign(AContext->SQLBuilderExpressionForServer());
    builder->SetExpandVirtualFields(false);
    builder->SetExpandVirtualObjects(false);
    return builder;
}

// The detail goes in by plain replacement, so a percent sign in quoted input stays as it is.
[[noreturn]] void RaiseBadLayout(const QString &ADetail)
{
    throw EvxQueryBuilderError(VXQB_MSG("vxQBBadLayoutDocument", "Invalid layout document: %s")
                                   .replace(QStringLiteral("%s"), ADetail));
}

// Blanks around the number are accepted, so " 12 " passes, while "12.5", an empty value or a
// number too large for int is refused.
void CheckIntAttribute(const IvxXMLDOMElement &AElement, const QString &AName)
{
    const QString text = AElement.getAttribute(AName);
    bool ok = false;
    text.trimmed().toInt(&ok);
    // A missing attribute also fails the conversion, so this test has to come first to give the
    // more exact message.
    if (text.isNull())
        RaiseBadLayout(QStringLiteral("element \"%1\" has no attribute \"%2\"").arg(AElement.tagName(), AName));
    if (!ok)
        RaiseBadLayout(QStringLiteral("attribute \"%1\" of element \"%2\" is not an integer: \"%3\"")
                           .arg(AName, AElement.tagName(), text));
}

// Asks for presence only; an empty value passes.
void CheckSQLAttribute(const IvxXMLDOMElement &AElement)
{
    if (!AElement.hasAttribute(QStringLiteral("SQL")))
        RaiseBadLayout(QStringLiteral("element \"%1\" has no attribute \"SQL\"").arg(AElement.tagName()));
}

// Every element a restore reads, before anything changes.
void CheckSubQueries(const IvxXMLDOMElement &ASubQueries)
{
    for (const IvxXMLDOMElement &subQuery : ASubQueries.childElements()) {
        if (subQuery.tagName() != QLatin1String("SubQuery"))
            continue;
        CheckSQLAttribute(subQuery);
        // The member's own tag name is not checked, only the data sources directly inside it.
        for (const IvxXMLDOMElement &member : subQuery.childElements())
            for (const IvxXMLDOMElement &ds : member.childElements()) {
                if (ds.tagName() != QLatin1String("DataSource"))
                    continue;
                CheckSQLAttribute(ds);
                for (const char *name : {"X", "Y", "Width", "Height"})
                    CheckIntAttribute(ds, QLatin1String(name));
            }
    }
}

// The sub-queries in the order their text stands in the statement's text
// AStatementSQL, the query itself first: the order they were made in is that
// of the text they were loaded from, and the model may write a condition
// elsewhere (a row's conditions together), so that the text written reads
// back in another order. A sub-query stands in brackets ("(...)",
// "Exists(...)", "In (...)", "As (...)"); one whose text is found nowhere
// goes last. Sub-queries of one text take its places in turn.
QList<TvxSubQuery *> InTextOrder(const QList<TvxSubQuery *> &ASubQueries, TvxSubQuery *AQuery,
                                 const QString &AStatementSQL, TSQLBuilder *ABuilder)
{
    // For each text, the position where the search for its next twin begins.
    QHash<QString, qsizetype> searchFrom;
    QList<std::pair<qsizetype, TvxSubQuery *>> placed;
    for (TvxSubQuery *subQuery : ASubQueries) {
        qsizetype at = -1;
        // The query itself keeps -1, which sorts before any real position.
        if (subQuery != AQuery) {
            const QString text = subQuery->GetResultSQL(ABuilder);
            qsizetype &from = searchFrom[text];
            at = text.isEmpty() ? -1 : AStatementSQL.indexOf(text, from);
            // A hit counts only with a bracket right on both sides. In "SELECT * FROM (SELECT 1)
            // x" the text "SELECT 1" is found at 15, with "(" at 14 and ")" at 23. The same text
            // as the mere beginning of a longer sub-query is followed by something else, and the
            // search moves on.
            while (at >= 0 && (at == 0 || AStatementSQL.at(at - 1) != u'(' ||
                               at + text.size() >= AStatementSQL.size() || AStatementSQL.at(at + text.size()) != u')'))
                at = AStatementSQL.indexOf(text, at + 1);
            // Starting one past this hit makes the next sub-query of the same text find the next
            // place. A text not found gets a position beyond the end of the statement.
            if (at >= 0)
                from = at + 1;
            else
                at = AStatementSQL.size() + 1;
        }
        placed.append({at, subQuery});
    }
    // The sort must be stable: sub-queries not found share one position and keep the order of the
    // incoming list.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &ALeft, const auto &ARight) { return ALeft.first < ARight.first; });
    QList<TvxSubQuery *> result;
    for (const auto &entry : placed)
        result.append(entry.second);
    return result;
}

} // namespace

// A standard exception anywhere on the way yields a null string, so a caller gets a whole document
// or nothing.
QString TvxQueryBuilderCore::LayoutSQL()
{
    try {
        std::unique_ptr<TSQLBuilder> builder = LayoutSQLBuilder(fSQLContext.get());
        IvxXMLDOMDocument document;
        IvxXMLDOMElement root = document.createElement(QStringLiteral("ZentiqLayout"));
        document.setDocumentElement(root);
        TSQLSelectStatement *statement = ResultQueryAST();
        // The same text is stored and used to order the sub-queries. Without a statement it is
        // empty, and the document is still written.
        const QString sql = statement ? statement->SimpleSQL(builder.get()) : QString();
        AppendChildElement(document, root, QStringLiteral("SQL")).setText(sql);
        IvxXMLDOMElement subQueries = AppendChildElement(document, root, QStringLiteral("SubQueries"));
        for (TvxSubQuery *subQuery : InTextOrder(fSubQueries->GetList(), fQuery, sql, builder.get()))
            subQuery->SaveLayout(document, subQueries, builder.get());
        return document.xml();
    } catch (const std::exception &) {
        return QString();
    }
}

// Every check that raises an error for a bad document stands before SetSQL, so such a document is
// refused while the model is still unchanged.
void TvxQueryBuilderCore::SetLayoutSQL(const QString &Value)
{
    std::unique_ptr<TSQLBuilder> builder = LayoutSQLBuilder(fSQLContext.get());
    IvxXMLDOMDocument document;
    if (!document.loadXML(Value))
        RaiseBadLayout(document.parseError().reason);
    const IvxXMLDOMElement root = document.documentElement();
    const IvxXMLDOMElement sqlElement = FindChildElement(QStringLiteral("SQL"), root);
    if (sqlElement.isNull())
        RaiseBadLayout(QStringLiteral("no \"SQL\" element"));
    // An empty SQL is accepted and goes on to SetSQL; only a missing element is an error.
    const QString sql = sqlElement.text();
    // The document is outside input: it may only bring a query.
    if (!sql.trimmed().isEmpty() && !IsSelectStatement(sql))
        RaiseBadLayout(QStringLiteral("the SQL is not a SELECT statement"));
    const IvxXMLDOMElement subQueries = FindChildElement(QStringLiteral("SubQueries"), root);
    if (!subQueries.isNull())
        CheckSubQueries(subQueries);
    SetSQL(sql);
    if (subQueries.isNull() || fSleepMode)
        return;
    // Each sub-query takes the first element of its SQL no other one took,
    // in the order of the text: of two alike, the first takes the first.
    QList<IvxXMLDOMElement> candidates;
    // Document order is kept, as it decides which of several elements with equal SQL comes first.
    for (const IvxXMLDOMElement &element : subQueries.childElements())
        if (element.tagName() == QLatin1String("SubQuery"))
            candidates.append(element);
    TSQLSelectStatement *statement = ResultQueryAST();
    // The order is taken from the text the loaded model writes now, not from the document's,
    // because InTextOrder looks for sub-queries printed by this same builder.
    const QString written = statement ? statement->SimpleSQL(builder.get()) : QString();
    for (TvxSubQuery *subQuery : InTextOrder(fSubQueries->GetList(), fQuery, written, builder.get()))
        subQuery->LoadLayout(candidates, builder.get());
}
