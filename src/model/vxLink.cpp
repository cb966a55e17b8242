/*
 * Keeps one link of a join: an optional condition, the FROM member that owns it and carries the
 * join kind, and the two data sources at its ends. SetLinkParamsInternal is the main path: it
 * takes the condition, lists the sources it refers to, decides whether the link is simple, and
 * then sets ends, side types and cardinalities. A link that is not simple gets its ends from
 * CalcEndpoints, which ranks referenced sources, ends of the group's simple links and earlier
 * members. A FROM link keeps its outer sides in the owner's join kind, a WHERE link in the
 * condition itself, as "(+)" marks or starred operators. The group must be set before the
 * parameters, since it decides which source stands before the owner.
 */
#include "model/vxLink.h"

#include <QStringList>

#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxConditionHelpers.h"
#include "core/vxParser.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasource.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {
// The column references of ANode (all depths), in order.
TastNodesList ColumnsOf(TastNodeBase *ANode)
{
    TastNodesList list;
    if (ANode)
        ANode->GetReferencedColumnsRecursive(list);
    return list;
}

// The data source a column reference is bound to, or nil.
TvxDatasource *DatasourceOfColumn(TastNodeBase *AColumn)
{
    // A node of another class and a column bound to no source both give nullptr, so callers only
    // test the result.
    auto *column = dynamic_cast<TSQLObjectColumn *>(AColumn);
    return column && column->Datasource ? DatasourceOf(column->Datasource) : nullptr;
}

// The FROM sources ANode refers to, each once, in order.
TastNodesList FromSourcesOf(TastNodeBase *ANode)
{
    // The first occurrence keeps its place: sources listed as a, b, a come back as a, b.
    TastNodesList list;
    if (ANode)
        ANode->GetReferencedDatasourcesRecursive(list);
    TastNodesList result;
    for (TastNodeBase *node : list)
        if (!result.contains(node))
            result.append(node);
    return result;
}

// AOperand refers to exactly one FROM source, the one of ADatasource.
bool RefersOnlyTo(TastNodeBase *AOperand, TvxDatasource *ADatasource)
{
    if (!AOperand || !ADatasource)
        return false;
    // A constant refers to no source and "a.x + b.y" to two, so both fail, even when ADatasource
    // is one of the two.
    const TastNodesList sources = FromSourcesOf(AOperand);
    return sources.size() == 1 && sources.first() == ADatasource->FromSource();
}

// Weaker than RefersOnlyTo: the operand may refer to other sources as well.
bool RefersTo(TastNodeBase *AOperand, TvxDatasource *ADatasource)
{
    return AOperand && ADatasource && FromSourcesOf(AOperand).contains(ADatasource->FromSource());
}

// The data sources of AMember (all depths).
QList<TvxDatasource *> DatasourcesOf(TvxDatasourceBase *AMember)
{
    QList<TvxDatasource *> list;
    if (AMember)
        AMember->GetDatasources(list);
    return list;
}

// Brackets around the column do not matter, but anything computed from it does: "(a.x)" passes,
// "a.x + 1" does not.
bool IsColumnExpression(TSQLExpressionItem *AItem)
{
    return dynamic_cast<TSQLExpressionColumn *>(UnwrapBrackets(AItem)) != nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Creation and wiring

TvxLink::TvxLink(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBuilderControlOwner(AOwner->FromClause(), AQueryBuilder, AOwner)
{
    // Goes through the setter so that the group's link list and the update parent are set along
    // with the field.
    SetDatasourceGroup(AOwner);
}

TvxLink::~TvxLink()
{
    BeginDestruction();
    if (fDatasourceGroup && TvxQueryBuilderControlOwner::IsAlive(fDatasourceGroup)) {
        TvxDatasourceGroup *group = fDatasourceGroup;
        group->BeginUpdate();
        try {
            // A link that stands for a NATURAL, CROSS or APPLY join takes that join with it. This
            // needs the owner's join kind and the group's link list, so it comes before the link
            // leaves the group, and it is skipped when the group or the owner is going too.
            if (!group->IsDestroying() && fDatasourceOwner && IsAlive(fDatasourceOwner) &&
                !fDatasourceOwner->IsDestroying() && IsUnSupportExpression()) {
                if (fNaturalUI) {
                    // Other FROM conditions keep the join; without them the
                    // owner is no longer joined NATURAL at all.
                    if (!GetFullExpression().isEmpty())
                        SetNatural(false);
                    else
                        SetJoinKindClass(nullptr);
                    // The natural display links of one owner stand for the same join, so the
                    // siblings go with this one.
                    RemoveOtherNaturalUILinks();
                } else {
                    SetJoinKindClass(nullptr);
                }
            }
            // Detaches the link from the group's list and clears fDatasourceGroup; the local copy
            // stays for the closing EndUpdate.
            SetDatasourceGroup(nullptr);
        } catch (...) {
            // A destructor reports nothing: the link goes in any case.
            if (fDatasourceGroup) {
                // The field is still set when the failure came before the setter cleared it;
                // without this the group would keep a pointer to a deleted link.
                fDatasourceGroup->DetachLink(this);
                fDatasourceGroup = nullptr;
            }
        }
        // The group may have died during the steps above, so it is asked again before its update
        // is closed.
        if (IsAlive(group))
            group->EndUpdate();
    }
    // The handlers name this object. A data source that outlives the link would otherwise call
    // into freed memory when its own turn comes.
    WatchEnd(fLeftDatasource, nullptr);
    WatchEnd(fRightDatasource, nullptr);
    fLeftDatasource = nullptr;
    fRightDatasource = nullptr;
    fReferencedDatasources.clear();
    fDatasources.clear();
    // The link owns both field names and the condition. The names are clones, not parts of the
    // condition's tree, so deleting all three frees nothing twice.
    delete fLeftField;
    fLeftField = nullptr;
    delete fRightField;
    fRightField = nullptr;
    delete astLinkExpression;
    astLinkExpression = nullptr;
}

// Moves the link inside an update of both groups, so that neither closes its update before the
// link lists, fDatasourceGroup and the update parent agree. Null only detaches, which is how the
// destructor uses it.
void TvxLink::SetDatasourceGroup(TvxDatasourceGroup *Value)
{
    if (Value == fDatasourceGroup)
        return;
    TvxDatasourceGroup *old = fDatasourceGroup;
    if (old)
        old->BeginUpdate();
    if (Value)
        Value->BeginUpdate();
    if (old) {
        old->DetachLink(this);
        if (!old->IsDestroying())
            old->RequestReorder();
    }
    fDatasourceGroup = Value;
    if (Value) {
        Value->AttachLink(this);
        if (!Value->IsDestroying())
            Value->RequestReorder();
    }
    SetUpdateParent(Value);
    if (Value)
        Value->EndUpdate();
    if (old)
        old->EndUpdate();
}

// Takes ownership of AExpression and analyses the link from scratch. ADatasourceOwner must not be
// null; a null AExpression makes a link without a condition.
void TvxLink::SetLinkParamsInternal(TvxDatasourceBase *ADatasourceOwner, TSQLExpressionItem *AExpression, bool ANewFlag,
                                   TvxQueryBuilderLinkPlace APlace)
{
    Changing();
    VX_ASSERT_MSG(ADatasourceOwner != nullptr,
                  QStringLiteral("TvxLink.SetLinkParamsInternal:bad param:ADatasourceOwner is nil"));
    fNewFlag = ANewFlag;
    fPlace = APlace;
    // Passing the expression the link already has repeats the analysis without deleting it; any
    // other pointer frees the old tree, and with it every node taken from it.
    if (astLinkExpression != AExpression) {
        delete astLinkExpression;
        astLinkExpression = AExpression;
    }
    // Cleared before the lists are loaded: CalcEndpoints does nothing for a simple link, and
    // UpdateDatasources would assert two members on the strength of the old flag.
    fSimple = false;
    fDatasourceOwner = ADatasourceOwner;
    LoadDatasourcesList(ADatasourceOwner);
    // LoadDatasourcesList has already chosen the ends through CalcEndpoints, and there is no
    // condition to read columns from. Side types and cardinalities keep their values.
    if (!astLinkExpression && IsUnSupportExpression())
        return; // natural display, CROSS and APPLY links
    // A condition over three or more members cannot be simple; CalcEndpoints below picks its ends.
    if (fDatasources.size() == 1 || fDatasources.size() == 2) {
        TastNodesList columns;
        GetDistinctReferencedColumns(astLinkExpression, columns);
        bool simple = false;
        // Columns count once however often they occur: "a.id = b.aid AND a.id > 0" has two and may
        // be simple, "a.id = b.aid AND a.k = b.k" has four and is not.
        if (columns.size() == 2) {
            TastNodeBase *first = columns[0];
            TastNodeBase *second = columns[1];
            TvxDatasource *ds1 = DatasourceOfColumn(first);
            TvxDatasource *ds2 = DatasourceOfColumn(second);
            if (ds1 && ds2 && ds1 != ds2 && fDatasourceGroup) {
                // The left end is the source before the owner, the right end the one inside it,
                // whatever the order in the text. With members a, b, owner b and "b.aid = a.id",
                // the first column belongs to b, so the pair is swapped and a.id becomes the left
                // field.
                if (fDatasourceGroup->IsDatasourceBefore(ds2, ADatasourceOwner) &&
                    ADatasourceOwner->ContainsDatasource(ds1, true)) {
                    std::swap(first, second);
                    std::swap(ds1, ds2);
                    simple = true;
                } else {
                    simple = fDatasourceGroup->IsDatasourceBefore(ds1, ADatasourceOwner) &&
                             ADatasourceOwner->ContainsDatasource(ds2, true);
                }
            }
            if (simple) {
                fSimple = true;
                SetLeftDatasource(ds1);
                // Cloned because the field setters delete what they hold, while the originals
                // belong to the condition's tree.
                SetLeftField(static_cast<TSQLQualifiedName *>(first->Clone(SQLContext())));
                SetRightDatasource(ds2);
                SetRightField(static_cast<TSQLQualifiedName *>(second->Clone(SQLContext())));
                // In FROM the join kind alone says which side is outer, so marks are taken out of
                // the condition: "a.id *= b.aid" becomes "a.id = b.aid".
                if (fPlace == lpFrom) {
                    SetOuterJoinMarks(ds1, false);
                    SetOuterJoinMarks(ds2, false);
                    SetTransactSQLOuterMarker(ltInner, ds1);
                    SetTransactSQLOuterMarker(ltInner, ds2);
                }
            }
        }
        if (!simple) {
            SetLeftDatasource(nullptr);
            SetRightDatasource(nullptr);
            SetLeftField(nullptr);
            SetRightField(nullptr);
        }
    }
    // For a WHERE link the types depend on the ends as well as on the condition, so they come
    // after the ends of a simple link are set.
    CalcLeftType();
    CalcRightType();
    if (astLinkExpression)
        MoveSubQueriesInProxies(astLinkExpression);
    // Cardinalities need exactly one field on each side, which only a simple link is sure to have;
    // any other gets unknown ones and ends chosen for the line.
    if (fSimple) {
        UpdateCardinalities();
    } else {
        ClearCardinalities();
        CalcEndpoints();
    }
}

// Sets up a link without a condition. The ends must be set after the call to
// SetLinkParamsInternal, which picks ends of its own that the caller's then replace.
void TvxLink::SetLinkParams(TvxDatasourceBase *ADatasourceOwner, TvxDatasource *ALeftDatasource, bool ANewFlag,
                            TvxQueryBuilderLinkPlace APlace, TvxDatasource *ARightDatasource)
{
    SetLinkParamsInternal(ADatasourceOwner, nullptr, ANewFlag, APlace);
    SetLeftDatasource(ALeftDatasource);
    SetRightDatasource(ARightDatasource);
}

// Either argument may be null. The old source's event is touched only while that source is alive.
void TvxLink::WatchEnd(TvxDatasource *AOld, TvxDatasource *ANew)
{
    if (AOld && AOld != ANew && IsAlive(AOld))
        AOld->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxLink::EndDestroyed>(this));
    if (ANew && ANew != AOld)
        ANew->OnDestroyEvent()->AddHandler(vxMethod<&TvxLink::EndDestroyed>(this));
}

// AEnd is a reference to one of the two end fields, AOther the value of the opposite one. With
// both ends on a, setting the left end to b leaves the handler on a, which is still the right end,
// and adds one on b.
void TvxLink::SetEnd(TvxDatasource *&AEnd, TvxDatasource *AOther, TvxDatasource *AValue)
{
    Changing();
    if (AValue == AEnd)
        return;
    TvxDatasource *old = AEnd;
    AEnd = AValue;
    // One subscription per data source, whichever ends it is.
    if (old != AOther)
        WatchEnd(old, nullptr);
    if (AValue && AValue != AOther)
        WatchEnd(nullptr, AValue);
}

void TvxLink::SetLeftDatasource(TvxDatasource *AValue)
{
    SetEnd(fLeftDatasource, fRightDatasource, AValue);
}

void TvxLink::SetRightDatasource(TvxDatasource *AValue)
{
    SetEnd(fRightDatasource, fLeftDatasource, AValue);
}

namespace {
// Takes ownership of AValue and frees the old name. The early return matters: setting the same
// pointer again would otherwise leave AField pointing at a deleted name.
void ReplaceOwnedName(TSQLQualifiedName *&AField, TSQLQualifiedName *AValue)
{
    if (AValue == AField)
        return;
    delete AField;
    AField = AValue;
}
} // namespace

void TvxLink::SetLeftField(TSQLQualifiedName *AValue)
{
    ReplaceOwnedName(fLeftField, AValue);
}

void TvxLink::SetRightField(TSQLQualifiedName *AValue)
{
    ReplaceOwnedName(fRightField, AValue);
}

// Runs while an end is being destroyed. Both ends may be the same data source, so each is tested
// on its own.
void TvxLink::EndDestroyed(QObject *ADatasource)
{
    if (IsDestroying())
        return;
    Changing();
    auto *going = static_cast<TvxQueryBuilderControlOwner *>(ADatasource);
    if (going != fLeftDatasource && going != fRightDatasource)
        return;
    // Forget the going end at once: a simple link would otherwise keep a
    // reference to a freed data source.
    const bool left = going == fLeftDatasource;
    const bool right = going == fRightDatasource;
    going->OnDestroyEvent()->RemoveHandler(vxMethod<&TvxLink::EndDestroyed>(this));
    if (left)
        fLeftDatasource = nullptr;
    if (right)
        fRightDatasource = nullptr;
    // The lists hold plain pointers, so the source has to leave them before anything walks them
    // again.
    fReferencedDatasources.removeAll(static_cast<TvxDatasource *>(going));
    fDatasources.removeAll(static_cast<TvxDatasourceBase *>(going));
    if (IvxLinkControl *control = ILinkControl())
        control->Invalidate();
    // The condition and the group may still lead to the source that is going. While this is set,
    // CalcEndpoints and LoadDatasourcesList pass it over; it is reset on an exception too, or that
    // address would stay barred from later searches.
    fGoingDatasource = going;
    try {
        // A simple link returns from this at once and keeps the null end; any other link looks for
        // a replacement.
        CalcEndpoints();
    } catch (...) {
        fGoingDatasource = nullptr;
        throw;
    }
    fGoingDatasource = nullptr;
    UpdateControlLine();
}

void TvxLink::UpdateControlLine()
{
    if (IvxLinkControl *control = ILinkControl())
        control->UpdateLine();
}

// Null when there is no control and also when the control lacks the interface, so callers test the
// result.
IvxLinkControl *TvxLink::ILinkControl() const
{
    return dynamic_cast<IvxLinkControl *>(LinkControl());
}

// ---------------------------------------------------------------------------
// Data-source lists

void TvxLink::LoadDatasourcesList(TvxDatasourceBase *AOwner)
{
    // With a condition the referenced sources are read from it. Without one they come from the
    // right end's FROM source, which is why CalcEndpoints has to run first.
    TastNodesList sources;
    if (astLinkExpression) {
        VX_ASSERT(astLinkExpression->IsAlive());
        sources = FromSourcesOf(astLinkExpression);
    } else {
        CalcEndpoints();
        if (fRightDatasource && fRightDatasource->FromSource())
            sources = FromSourcesOf(fRightDatasource->FromSource());
    }
    fReferencedDatasources.clear();
    for (TastNodeBase *node : std::as_const(sources)) {
        VX_ASSERT_MSG(dynamic_cast<TSQLFromSource *>(node) != nullptr,
                      QStringLiteral("GetReferencedDatasourcesRecursive return not a TSQLFromSource object"));
        VX_ASSERT(node->IsAlive());
        // A FROM source without a model object is passed over, while one whose object is not a
        // data source is an error and throws.
        TvxQueryBuilderControlOwner *object = ModelObjectOf(node);
        if (!object)
            continue;
        auto *ds = qobject_cast<TvxDatasource *>(object);
        if (!ds)
            throw vxplatform::Exception(
                QStringLiteral("TvxLink.LoadDatasourcesList exception EInvalidCast: cannot cast TSQLFromSource.Data to "
                               "TvxDatasource, TSQLFromSource.Data.ClassName: %1")
                    .arg(QString::fromLatin1(object->metaObject()->className())));
        if (ds != fGoingDatasource && !fReferencedDatasources.contains(ds))
            fReferencedDatasources.append(ds);
    }
    UpdateDatasources(AOwner);
}

void TvxLink::UpdateDatasources(TvxDatasourceBase *AOwner)
{
    // Turns referenced data sources into members of the group: a source that is a member stands
    // for itself, one inside a nested group is listed as that group. With members a and (b, c),
    // owner a and "a.x = c.y", the list becomes a, (b, c). The owner comes first.
    Changing();
    QList<TvxDatasource *> rest = fReferencedDatasources;
    fDatasources.clear();
    if (AOwner) {
        fDatasources.append(AOwner);
        // The owner may be a nested join group, which no entry of the list is.
        if (auto *owner = qobject_cast<TvxDatasource *>(AOwner))
            rest.removeAll(owner);
    }
    TvxDatasourceGroup *group = fDatasourceGroup;
    if (group) {
        // Walked from the end because entries are removed on the way; going up, each removal would
        // skip the next entry.
        for (int i = rest.size() - 1; i >= 0; --i) {
            TvxDatasource *ds = rest[i];
            if (group->IndexOf(ds) >= 0) {
                if (!fDatasources.contains(ds))
                    fDatasources.append(ds);
                rest.removeAt(i);
            }
        }
        for (int m = 0; m < group->Count() && !rest.isEmpty(); ++m) {
            auto *nested = qobject_cast<TvxDatasourceGroup *>(group->Items(m));
            if (!nested)
                continue;
            // One hit settles this nested group: it is listed once, however many of the sources it
            // holds.
            for (int i = rest.size() - 1; i >= 0; --i)
                if (nested->ContainsDatasource(rest[i], true)) {
                    if (!fDatasources.contains(nested))
                        fDatasources.append(nested);
                    rest.removeAt(i);
                    break;
                }
        }
    }
    // SetLinkParamsInternal gets here with the flag off, so this guards calls made on a link
    // already found to be simple.
    if (fSimple)
        VX_ASSERT(fDatasources.size() == 2);
}

void TvxLink::ReplaceDatasourceInList(TvxDatasourceBase *AOld, TvxDatasourceBase *ANew)
{
    Changing();
    // Changes only the member list and the owner, not the condition or the ends, which
    // ReplaceDatasource deals with. When ANew is listed already, AOld just drops out, so no member
    // appears twice.
    const int index = fDatasources.indexOf(AOld);
    if (index >= 0) {
        if (fDatasources.contains(ANew))
            fDatasources.removeAt(index);
        else
            fDatasources[index] = ANew;
    }
    if (fDatasourceOwner == AOld)
        fDatasourceOwner = ANew;
    if (fSimple)
        VX_ASSERT(fDatasources.size() == 2);
}

void TvxLink::SwapSides()
{
    Changing();
    // Only a simple link has a field, a type and a cardinality for each side that can be exchanged
    // as pairs.
    VX_ASSERT(fSimple);
    TvxDatasource *oldLeft = fLeftDatasource;
    TvxDatasource *oldRight = fRightDatasource;
    // Exchange the ends without touching the subscriptions: the same two
    // data sources stay watched.
    fLeftDatasource = oldRight;
    fRightDatasource = oldLeft;
    std::swap(fLeftType, fRightType);
    std::swap(fLeftCardinality, fRightCardinality);
    std::swap(fLeftField, fRightField);
    // The owner moves with the sides, as it has to hold the right end: with left a, right b and
    // owner b, the result is left b, right a and owner a.
    if (fDatasourceOwner == oldRight)
        fDatasourceOwner = oldLeft;
    else
        fDatasourceOwner = oldRight;
}

// ---------------------------------------------------------------------------
// Ends of a link that is not simple

void TvxLink::CalcEndpoints()
{
    // A simple link has its ends from its two columns, and without an owner there is no side to
    // start from; in both cases the present ends stay.
    if (fSimple || !fDatasourceOwner)
        return;
    auto usable = [this](TvxDatasource *ADatasource) { return ADatasource && ADatasource != fGoingDatasource; };
    // Right candidates lie inside the owner, left candidates are the other referenced sources. For
    // an owner (b, c) and "a.x + c.y > 0" these are c and a. ownerSide takes every usable source
    // of an owning group, referenced or not.
    QList<TvxDatasource *> rightCandidates;
    QList<TvxDatasource *> leftCandidates;
    QList<TvxDatasource *> ownerSide;
    if (auto *ownerGroup = qobject_cast<TvxDatasourceGroup *>(fDatasourceOwner)) {
        for (TvxDatasource *ds : DatasourcesOf(ownerGroup))
            if (usable(ds))
                ownerSide.append(ds);
        for (TvxDatasource *ds : std::as_const(fReferencedDatasources)) {
            if (!usable(ds))
                continue;
            (ownerSide.contains(ds) ? rightCandidates : leftCandidates).append(ds);
        }
    } else {
        // An owner that is a plain data source is the right candidate even when the condition does
        // not mention it.
        auto *owner = qobject_cast<TvxDatasource *>(fDatasourceOwner);
        if (usable(owner))
            rightCandidates.append(owner);
        for (TvxDatasource *ds : std::as_const(fReferencedDatasources))
            if (usable(ds) && ds != owner)
                leftCandidates.append(ds);
    }

    QList<TvxDatasource *> beforeSide;
    TvxDatasourceGroup *group = fDatasourceGroup;
    // An owner that is first in the group, or not in it (-1), leaves beforeSide empty, since the
    // loop does not run.
    const int ownerIndex = group ? group->IndexOf(fDatasourceOwner) : -1;
    if (group)
        for (int i = 0; i < ownerIndex; ++i)
            for (TvxDatasource *ds : DatasourcesOf(group->Items(i)))
                if (usable(ds))
                    beforeSide.append(ds);

    // Ends of the group's simple links that join the same two sides, whichever way round each link
    // has them. Entries at one index belong to one link.
    QList<TvxDatasource *> ownerEnds;
    QList<TvxDatasource *> beforeEnds;
    if (group)
        for (int i = 0; i < group->LinksCount(); ++i) {
            TvxLink *link = group->Links(i);
            if (link == this || !link->Simple())
                continue;
            TvxDatasource *l = link->LeftDatasource();
            TvxDatasource *r = link->RightDatasource();
            if (ownerSide.contains(l) && beforeSide.contains(r)) {
                ownerEnds << l;
                beforeEnds << r;
            } else if (ownerSide.contains(r) && beforeSide.contains(l)) {
                ownerEnds << r;
                beforeEnds << l;
            }
        }

    // The order of ACandidates decides, not that of AEnds.
    auto firstIn = [](const QList<TvxDatasource *> &ACandidates, const QList<TvxDatasource *> &AEnds) {
        for (TvxDatasource *ds : ACandidates)
            if (AEnds.contains(ds))
                return ds;
        // The cast gives both returns the same type; a bare nullptr would not match the pointer
        // the loop returns, and the lambda would not compile.
        return static_cast<TvxDatasource *>(nullptr);
    };
    auto first = [](const QList<TvxDatasource *> &AList) { return AList.isEmpty() ? nullptr : AList.first(); };

    // From the closest match to the loosest: a referenced source where a simple link also ends, a
    // referenced source, the end of a simple link, then the first source of an owning group. For
    // an owner (b, c) with no condition here and a simple link from a to c, the right end is c,
    // not b.
    TvxDatasource *right = firstIn(rightCandidates, ownerEnds);
    if (!right)
        right = first(rightCandidates);
    if (!right)
        right = first(ownerEnds);
    if (!right)
        right = first(ownerSide);

    // The same ranking for the left end; in that example there is no left candidate, so it falls
    // to a, the other end of the simple link.
    TvxDatasource *left = firstIn(leftCandidates, beforeEnds);
    if (!left)
        left = first(leftCandidates);
    if (!left)
        left = first(beforeEnds);
    if (!left && group) {
        // The nearest earlier member: the latest member the link joins other
        // than its owner, else the one just before the owner.
        TvxDatasourceBase *nearest = nullptr;
        // Starting at -1 keeps out a member that IndexOf does not find in the group.
        int best = -1;
        for (TvxDatasourceBase *member : std::as_const(fDatasources)) {
            if (member == fDatasourceOwner || member == fGoingDatasource)
                continue;
            const int index = group->IndexOf(member);
            if (index > best) {
                best = index;
                nearest = member;
            }
        }
        // Only the first leaf of the nearest member is tried; when it is the one going, the walk
        // back from the owner below takes over.
        if (nearest) {
            left = nearest->FirstLeafDatasource();
            if (!usable(left))
                left = nullptr;
        }
        // The member just before the owner; one that is going is passed over.
        for (int i = ownerIndex - 1; !left && i >= 0; --i) {
            TvxDatasourceBase *member = group->Items(i);
            if (member == fGoingDatasource)
                continue;
            TvxDatasource *leaf = member->FirstLeafDatasource();
            if (usable(leaf))
                left = leaf;
        }
    }
    // Either may be null when nothing was found. The setters move the destroy handlers along with
    // the ends.
    SetLeftDatasource(left);
    SetRightDatasource(right);
}

// ---------------------------------------------------------------------------
// Condition

void TvxLink::SetLinkExpression(TSQLExpressionItem *Value)
{
    // The link takes over Value. The old condition is deleted on the way, so pointers into it are
    // dead afterwards.
    if (Value == astLinkExpression)
        return;
    TvxModelUpdateScope update(this);
    // Owner and place stay; whether the link is simple, its ends and its types are all worked out
    // again from the new condition.
    SetLinkParamsInternal(fDatasourceOwner, Value, false, fPlace);
    NotifySQLUpdated();
    if (fDatasourceGroup)
        fDatasourceGroup->RequestReorder();
    if (ControlsCreated()) {
        UpdateControlLine();
        if (IvxLinkControl *control = ILinkControl())
            control->Invalidate();
    }
}

QString TvxLink::LinkExpressionString()
{
    return astLinkExpression ? astLinkExpression->SimpleSQL(SQLContext()->SQLBuilderExpression()) : QString();
}

void TvxLink::SetLinkExpressionString(const QString &AValue)
{
    // The text is parsed before the link is touched: a bad expression throws and leaves the old
    // condition in place.
    QStringList errors;
    std::unique_ptr<TSQLExpressionItem> expression(SQLContext()->ParseLogicalExpression(AValue, false, true, &errors));
    if (!expression)
        throw EvxSQLError(errors.isEmpty() ? QStringLiteral("Invalid expression: %1").arg(AValue) : errors.join('\n'),
                          AValue);
    // Comes before SetLinkExpression, whose analysis reads the data sources that the columns are
    // bound to.
    if (fDatasourceGroup && fDatasourceGroup->ParentUnionSubQuery())
        fDatasourceGroup->ParentUnionSubQuery()->FixupNode(expression.get(), true);
    // Until this release the smart pointer frees the expression if the fix-up throws; from here
    // the link owns it.
    SetLinkExpression(expression.release());
}

QString TvxLink::GetFullExpression()
{
    // A WHERE link answers with its own condition. For a FROM link the result joins the conditions
    // of every FROM link with the same owner: "a.id = b.aid" and "a.k = b.k" on owner b come out
    // as one AND.
    if (fPlace == lpWhere)
        return LinkExpressionString();
    if (!fDatasourceOwner || !fDatasourceOwner->Group())
        return QString();
    TvxDatasourceGroup *group = fDatasourceOwner->Group();
    if (group->LinksCount() == 0)
        return QString();
    std::unique_ptr<TSQLExpressionAnd> conjunction(TSQLExpressionAnd::Create(SQLContext()));
    for (int i = 0; i < group->LinksCount(); ++i) {
        TvxLink *link = group->Links(i);
        // Clones go into the conjunction because the links keep and own their conditions.
        if (link->Place() == lpFrom && link->DatasourceOwner() == fDatasourceOwner && link->LinkExpression())
            conjunction->Add(link->LinkExpression()->Clone(SQLContext()));
    }
    if (conjunction->Count() == 0)
        return QString();
    // The conjunction is handed over, and the result, which may be null, is owned here.
    std::unique_ptr<TSQLExpressionItem> normalized(NormalizeLogicalExpression(conjunction.release()));
    return normalized ? normalized->SimpleSQL(SQLContext()->SQLBuilderExpression()) : QString();
}

bool TvxLink::IsUnSupportExpression() const
{
    // True for links whose join is expressed by the owner's join kind rather than a condition:
    // natural display links, CROSS and both forms of APPLY. The destructor and ReplaceDatasource
    // rely on it to know when that join kind has to be cleared or carried over.
    if (fNaturalUI)
        return true;
    if (!fDatasourceOwner)
        return false;
    const TSQLJoinKindClass cls = fDatasourceOwner->JoinKindClass();
    return cls == &TSQLJoinKindOuterApply::StaticClass() || cls == &TSQLJoinKindCrossApply::StaticClass() ||
           cls == &TSQLJoinKindCross::StaticClass();
}

// ---------------------------------------------------------------------------
// Join kind and side types

TvxQueryBuilderLinkSideType TvxLink::CalcLeftType()
{
    Changing();
    fLeftType = CalcSideType(true);
    return fLeftType;
}

TvxQueryBuilderLinkSideType TvxLink::CalcRightType()
{
    Changing();
    fRightType = CalcSideType(false);
    return fRightType;
}

TvxQueryBuilderLinkSideType TvxLink::CalcSideType(bool ALeft)
{
    if (fPlace == lpWhere)
        return CalcWhereSideType(ALeft);
    // In FROM both sides read the owner's join kind: a left outer join makes the left side ltOuter
    // and leaves the right ltInner. Without an owner or a join kind both are ltInner.
    TSQLJoinKind *kind = fDatasourceOwner ? fDatasourceOwner->JoinKind() : nullptr;
    return kind && (ALeft ? kind->IsLeftOuter() : kind->IsRightOuter()) ? ltOuter : ltInner;
}

TvxQueryBuilderLinkSideType TvxLink::CalcWhereSideType(bool ALeft)
{
    if (!astLinkExpression)
        return ltInner;
    // Oracle: the columns of the other side carry "(+)". The owner is the
    // right side's member, so a marked column inside the owner keeps every
    // row of the left side.
    for (TastNodeBase *node : ColumnsOf(astLinkExpression)) {
        auto *column = dynamic_cast<TSQLObjectColumn *>(node);
        TvxDatasource *ds = DatasourceOfColumn(node);
        if (!column || !ds || !column->OuterJoin)
            continue;
        // For "a.id = b.aid(+)" with owner b the marked column is inside the owner, so the left
        // side is ltOuter, and the same column makes nothing of the right side.
        const bool inOwner = fDatasourceOwner && fDatasourceOwner->ContainsDatasource(ds, true);
        if (inOwner == ALeft)
            return ltOuter;
    }
    // Transact-SQL: "*=" keeps the rows of the left operand's table, "=*"
    // those of the right operand's.
    TvxDatasource *side = ALeft ? fLeftDatasource : fRightDatasource;
    // For "a.id *= b.aid" with ends a and b, the left operand refers only to a: the left side is
    // ltOuter, the right ltInner. An operand that mixes sources gives ltInner.
    if (TSQLExpressionOperatorBinary *op = UnwrapBinaryOperator(astLinkExpression)) {
        const QString name = op->OperatorName();
        if (name == QLatin1String("*=") && op->LExpression)
            return RefersOnlyTo(op->LExpression.get(), side) ? ltOuter : ltInner;
        if (name == QLatin1String("=*") && op->RExpression)
            return RefersOnlyTo(op->RExpression.get(), side) ? ltOuter : ltInner;
    }
    return ltInner;
}

void TvxLink::SetJoinKindClass(TSQLJoinKindClass AJoinKindClass)
{
    Changing();
    if (fPlace == lpFrom) {
        // A FROM link stores nothing in its condition; the kind goes to the owner and so applies
        // to every link that shares it.
        if (fDatasourceOwner)
            fDatasourceOwner->SetJoinKindClass(AJoinKindClass);
        // Asked after the owner has the new kind, since the answer depends on it. A CROSS or APPLY
        // join without a condition has no columns to name; natural display links keep their
        // fields.
        if (IsUnSupportExpression() && !astLinkExpression && !fNaturalUI) {
            SetLeftField(nullptr);
            SetRightField(nullptr);
        }
        return;
    }
    // In WHERE the kind has to be written into the condition by source, which takes the two known
    // ends of a simple link.
    if (!fSimple)
        return;
    // The join kind is created only to ask which sides it keeps, and freed on return. A null class
    // means inner on both sides.
    std::unique_ptr<TastNodeBase> node(AJoinKindClass ? AJoinKindClass->Create(SQLContext()) : nullptr);
    auto *kind = dynamic_cast<TSQLJoinKind *>(node.get());
    const bool leftOuter = kind && kind->IsLeftOuter();
    const bool rightOuter = kind && kind->IsRightOuter();
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    TvxModelUpdateScope update(this);
    if (provider && provider->IsSupportOracleJoins()) {
        const TvxQueryBuilderLinkSideType left = leftOuter && LeftTypeSupportOuter() ? ltOuter : ltInner;
        fLeftType = left;
        if (rightOuter && RightTypeSupportOuter()) {
            fRightType = ltOuter;
            // The mark goes on the side opposite to the one that keeps its rows: a right outer
            // join marks the columns of the left source, a left outer join those of the right, as
            // in "a.id = b.aid(+)".
            SetOuterJoinMarks(fLeftDatasource, true);
        } else {
            fRightType = ltInner;
            SetOuterJoinMarks(fLeftDatasource, false);
        }
        SetOuterJoinMarks(fRightDatasource, left == ltOuter);
    } else if (provider && provider->IsSupportTransactSQLJoins()) {
        fLeftType = leftOuter && LeftTypeSupportOuter() ? ltOuter : ltInner;
        // Here the star stands next to the side that keeps its rows, so each type is applied to
        // its own source, not to the opposite one as with "(+)".
        SetTransactSQLOuterMarker(fLeftType, fLeftDatasource);
        fRightType = rightOuter && RightTypeSupportOuter() ? ltOuter : ltInner;
        SetTransactSQLOuterMarker(fRightType, fRightDatasource);
    } else {
        // With neither notation at hand both sides fall back to inner, and any star or "(+)" still
        // in the condition is removed.
        fLeftType = ltInner;
        fRightType = ltInner;
        SetTransactSQLOuterMarker(ltInner, fLeftDatasource);
        SetTransactSQLOuterMarker(ltInner, fRightDatasource);
        SetOuterJoinMarks(fLeftDatasource, false);
        SetOuterJoinMarks(fRightDatasource, false);
    }
    NotifySQLUpdated();
}

void TvxLink::SetLeftType(TvxQueryBuilderLinkSideType Value)
{
    // A join kind covers both sides, so the other side's present type is passed along and only
    // this one changes.
    SetJoinKindClass(JoinKindClassForSides(Value, fRightType));
}

void TvxLink::SetRightType(TvxQueryBuilderLinkSideType Value)
{
    SetJoinKindClass(JoinKindClassForSides(fLeftType, Value));
}

void TvxLink::SetDefaultLinkType(TvxQueryBuilderDefaultLinkType ALinkType)
{
    // dltLeft keeps every row of the right side: the link is drawn from the
    // box that is to keep its rows.
    switch (ALinkType) {
    case dltLeft:
        SetLeftType(ltInner);
        SetRightType(ltOuter);
        break;
    case dltRight:
        SetLeftType(ltOuter);
        SetRightType(ltInner);
        break;
    case dltInner:
        SetLeftType(ltInner);
        SetRightType(ltInner);
        break;
    case dltFull:
        SetLeftType(ltOuter);
        SetRightType(ltOuter);
        break;
    }
}

bool TvxLink::Natural() const
{
    // This flag sits on the owner's join kind, so links with the same owner share it. fNaturalUI
    // is separate and belongs to this link alone.
    TSQLJoinKind *kind = fDatasourceOwner ? fDatasourceOwner->JoinKind() : nullptr;
    return kind && kind->Natural;
}

void TvxLink::SetNatural(bool AValue)
{
    TSQLJoinKind *kind = fDatasourceOwner ? fDatasourceOwner->JoinKind() : nullptr;
    if (!kind || kind->Natural == AValue)
        return;
    kind->Natural = AValue;
    // The flag was written straight to the join kind, past any setter of the owner, so the owner's
    // result tree is dropped and the change reported here.
    fDatasourceOwner->FreeResultAST();
    fDatasourceOwner->NotifySQLUpdated();
}

bool TvxLink::IsSupportOuterJoins()
{
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (!provider)
        return false;
    if (provider->IsSupportANSIJoins() || provider->IsSupportOracleJoins())
        return true;
    if (provider->IsSupportTransactSQLJoins()) {
        // The star is part of the operator, so the condition must be one binary operator of the
        // "=" family. A conjunction such as "a.id = b.aid AND a.k = b.k" does not qualify.
        TSQLExpressionOperatorBinary *op = UnwrapBinaryOperator(astLinkExpression);
        if (!op)
            return false;
        const QString name = op->OperatorName();
        return name == QLatin1String("=") || name == QLatin1String("*=") || name == QLatin1String("=*");
    }
    return false;
}

void TvxLink::SetOuterJoinMarks(TvxDatasource *ADatasource, bool AValue)
{
    if (!ADatasource || !astLinkExpression)
        return;
    // Every column of the source gets the same mark, so a condition that names several of its
    // columns does not end up half marked.
    for (TastNodeBase *node : ColumnsOf(astLinkExpression))
        if (auto *column = dynamic_cast<TSQLObjectColumn *>(node))
            if (DatasourceOfColumn(column) == ADatasource)
                column->OuterJoin = AValue;
}

void TvxLink::SetTransactSQLOuterMarker(TvxQueryBuilderLinkSideType AOuter, TvxDatasource *ADatasource)
{
    TSQLExpressionOperatorBinary *op = UnwrapBinaryOperator(astLinkExpression);
    if (!op || !op->LExpression || !op->OperatorObj || !ADatasource)
        return;
    // A reference into the tree: editing the name changes the condition itself.
    QString &name = op->OperatorObj->OperatorName;
    const bool outer = AOuter == ltOuter;
    // The star follows the operand, not the side of the link. With left end a and "b.aid = a.id",
    // making a outer gives "b.aid =* a.id". An existing star is tested for first, so repeated
    // calls do not pile them up.
    if (RefersTo(op->LExpression.get(), ADatasource)) {
        if (outer && !name.isEmpty() && !name.startsWith('*'))
            name.prepend('*');
        else if (!outer && name.startsWith('*'))
            name.remove(0, 1);
    }
    if (RefersTo(op->RExpression.get(), ADatasource)) {
        if (outer && !name.isEmpty() && !name.endsWith('*'))
            name.append('*');
        else if (!outer && name.endsWith('*'))
            name.chop(1);
    }
}

// ---------------------------------------------------------------------------
// Catalog relation and cardinality

TvxMetadataRelation *TvxLink::MetadataRelation()
{
    // Both ends and both field names are needed, as the relation is looked up by objects and by
    // columns.
    if (!fLeftDatasource || !fRightDatasource || !fLeftField || !fRightField)
        return nullptr;
    TvxMetadataObject *left = fLeftDatasource->MetadataObject();
    TvxMetadataObject *right = fRightDatasource->MetadataObject();
    if (!left || !right)
        return nullptr;
    // The left end is tried as the key side first, then the right; the first relation found wins.
    if (TvxMetadataRelation *relation = FindRelation(left, right, fRightField, fLeftField))
        return relation;
    return FindRelation(right, left, fLeftField, fRightField);
}

TvxMetadataRelation *TvxLink::FindRelation(TvxMetadataObject *AKeyObject, TvxMetadataObject *AChildObject,
                                           TSQLQualifiedName *AChildField, TSQLQualifiedName *AKeyField)
{
    if (!AKeyObject || !AChildObject || !AChildField || !AKeyField)
        return nullptr;
    // A column reference may carry its source's prefix: its own name is the
    // innermost part, and it must be an identifier.
    auto *keyName = dynamic_cast<TastTokenIdentifier *>(AKeyField->Count() > 0 ? AKeyField->Items(0) : nullptr);
    auto *childName = dynamic_cast<TastTokenIdentifier *>(AChildField->Count() > 0 ? AChildField->Items(0) : nullptr);
    if (!keyName || !childName)
        return nullptr;
    TvxBaseSQLContext *context = SQLContext();
    // The catalog field matches the name: the same one-part name, or its
    // alternate name.
    auto matches = [context](TvxMetadataField *AField, TastTokenIdentifier *AName) {
        TSQLQualifiedName *fieldName = AField->Name();
        if (fieldName && fieldName->Count() == 1 && context->CompareTokens(fieldName->Items(0), AName) == 0)
            return true;
        return !AField->AltName().isEmpty() && context->CompareTokens(AField->AltNameId(), AName) == 0;
    };
    TvxMetadataRelationsList *relations = AKeyObject->Relations();
    TvxMetadataFieldsList *keyFields = AKeyObject->Fields();
    TvxMetadataFieldsList *childFields = AChildObject->Fields();
    if (!relations || !keyFields || !childFields)
        return nullptr;
    for (int r = 0; r < relations->Count(); ++r) {
        TvxMetadataRelation *relation = relations->Items(r);
        if (relation->ChildMetadataObject() != AChildObject)
            continue;
        TvxMetadataQualifiedNamesList *keys = relation->KeyFields();
        TvxMetadataQualifiedNamesList *children = relation->ChildFields();
        if (!keys || !children || keys->Count() == 0 || children->Count() == 0)
            continue;
        // Key and child fields are paired by position, and one matching pair is enough. For keys
        // (k1, k2) and children (c1, c2), k2 with c2 finds the relation, k1 with c2 does not. The
        // shorter list sets the limit.
        for (int i = 0; i < keys->Count() && i < children->Count(); ++i) {
            const int keyIndex = keyFields->FindFieldByName(keys->Items(i));
            const int childIndex = childFields->FindFieldByName(children->Items(i));
            if (keyIndex >= 0 && childIndex >= 0 && matches(keyFields->Items(keyIndex), keyName) &&
                matches(childFields->Items(childIndex), childName))
                return relation;
        }
    }
    return nullptr;
}

void TvxLink::UpdateCardinalities()
{
    TvxMetadataRelation *relation = MetadataRelation();
    if (!relation) {
        ClearCardinalities();
        return;
    }
    bool rightIsKey = false;
    auto *rightName = fRightField && fRightField->Count() > 0 ? fRightField->Items(0) : nullptr;
    // Both the object and the field are compared: when a table refers to itself, the object is the
    // same on both ends and only the field tells them apart.
    if (fRightDatasource && fRightDatasource->MetadataObject() == relation->KeyMetadataObject() && rightName)
        if (TvxMetadataQualifiedNamesList *keys = relation->KeyFields())
            for (int i = 0; i < keys->Count() && !rightIsKey; ++i) {
                TSQLQualifiedName *key = keys->Items(i);
                rightIsKey = key && key->Count() == 1 && SQLContext()->CompareTokens(key->Items(0), rightName) == 0;
            }
    // With orders.customer_id on the left and the key customers.id on the right, the right side is
    // one and the left many. When the right field is not the key, it is the other way round.
    fRightCardinality = rightIsKey ? qblcOne : qblcMany;
    fLeftCardinality = rightIsKey ? qblcMany : qblcOne;
    if (relation->Inverted())
        std::swap(fLeftCardinality, fRightCardinality);
}

void TvxLink::ClearCardinalities()
{
    fLeftCardinality = qblcUnknown;
    fRightCardinality = qblcUnknown;
}

// ---------------------------------------------------------------------------
// Siblings and natural display links

QList<TvxLink *> TvxLink::SiblingFromLinks() const
{
    // Returns a list of its own rather than a walk over the group, because callers destroy the
    // links in it and that changes the group's list. The group is the owner's, which must be set.
    QList<TvxLink *> result;
    TvxDatasourceGroup *group = fDatasourceOwner ? fDatasourceOwner->Group() : nullptr;
    if (!group)
        return result;
    for (int i = group->LinksCount() - 1; i >= 0; --i) {
        TvxLink *link = group->Links(i);
        if (link != this && link->DatasourceOwner() == fDatasourceOwner && link->Place() == lpFrom)
            result.append(link);
    }
    return result;
}

void TvxLink::RemoveOtherLinks()
{
    for (TvxLink *link : SiblingFromLinks()) {
        // Destroying one link can take others with it, so each pointer of the list is checked
        // before use.
        if (!IsAlive(link))
            continue;
        // Turned off first: with the flag set, the sibling's destructor would take its natural
        // branch, change the owner's join kind and start removing siblings itself.
        link->SetNaturalUI(false);
        link->DestroyObject();
    }
}

void TvxLink::RemoveOtherLinksWithExpression()
{
    // Siblings without a condition stay, natural display links among them.
    for (TvxLink *link : SiblingFromLinks())
        if (IsAlive(link) && link->LinkExpression())
            link->DestroyObject();
}

void TvxLink::RemoveOtherNaturalUILinks()
{
    // Unlike RemoveOtherLinks this leaves ordinary conditions alone, so the owner can remain
    // joined through them.
    for (TvxLink *link : SiblingFromLinks())
        if (IsAlive(link) && link->NaturalUI()) {
            link->SetNaturalUI(false);
            link->DestroyObject();
        }
}

void TvxLink::AssignNaturalUILink(TvxLink *ALink)
{
    // Copies only the field names, as clones because each link deletes its own; a missing name
    // clears the one held here. Both links must be natural display links.
    VX_ASSERT(ALink && ALink->NaturalUI() && fNaturalUI);
    SetLeftField(ALink->LeftField() ? static_cast<TSQLQualifiedName *>(ALink->LeftField()->Clone(SQLContext()))
                                    : nullptr);
    SetRightField(ALink->RightField() ? static_cast<TSQLQualifiedName *>(ALink->RightField()->Clone(SQLContext()))
                                      : nullptr);
}

// ---------------------------------------------------------------------------
// Class routines

void TvxLink::GetDistinctReferencedColumns(TSQLExpressionItem *ACondition, TastNodesList &AList)
{
    if (!ACondition)
        return;
    // Columns are compared by their quoted text, so two nodes that both read as a.id count once
    // and the first is kept. AList is added to, not cleared, and its nodes still belong to the
    // condition.
    TSQLBuilder *builder = ACondition->SQLContext()->SQLBuilderExpressionQuoted();
    QStringList seen;
    for (TastNodeBase *column : ColumnsOf(ACondition)) {
        const QString text = static_cast<TastNode *>(column)->SimpleSQL(builder);
        if (seen.contains(text))
            continue;
        seen.append(text);
        AList.append(column);
    }
}

bool TvxLink::IsSimpleJoinCondition(TvxDatasourceBase *AOwner, TSQLExpressionItem *ACondition)
{
    if (!ACondition || !AOwner || !AOwner->Group())
        return false;
    TastNodesList columns;
    GetDistinctReferencedColumns(ACondition, columns);
    if (columns.size() != 2)
        return false;
    TvxDatasource *ds1 = DatasourceOfColumn(columns[0]);
    TvxDatasource *ds2 = DatasourceOfColumn(columns[1]);
    if (!ds1 || !ds2 || ds1 == ds2)
        return false;
    TvxDatasourceGroup *group = AOwner->Group();
    // The same column and position test as in SetLinkParamsInternal, in either order, but without
    // changing any link. A change to what counts as simple has to be made in both.
    return (group->IsDatasourceBefore(ds1, AOwner) && AOwner->ContainsDatasource(ds2, true)) ||
           (group->IsDatasourceBefore(ds2, AOwner) && AOwner->ContainsDatasource(ds1, true));
}

bool TvxLink::IsWhereJoinCondition(TvxDatasourceGroup *AGroup, TSQLExpressionItem *ACondition)
{
    if (!AGroup || !ACondition)
        return false;
    // Narrower than IsSimpleJoinCondition: one equality between two bare columns. "a.id = b.aid"
    // passes; "a.id = b.aid + 1" and "a.id *= b.aid" do not.
    TSQLExpressionOperatorBinary *op = UnwrapBinaryOperator(ACondition);
    if (!op)
        return false;
    const QString name = op->OperatorName();
    if (name != QLatin1String("=") && name != QLatin1String("=="))
        return false;
    if (!IsColumnExpression(op->LExpression.get()) || !IsColumnExpression(op->RExpression.get()))
        return false;
    TastNodesList columns;
    GetDistinctReferencedColumns(ACondition, columns);
    if (columns.size() != 2)
        return false;
    TvxDatasource *ds1 = DatasourceOfColumn(columns[0]);
    TvxDatasource *ds2 = DatasourceOfColumn(columns[1]);
    if (!ds1 || !ds2 || ds1 == ds2 || ds1->FromSource() == ds2->FromSource())
        return false;
    TvxUnionSubQuery *query = AGroup->ParentUnionSubQuery();
    // Both sources must belong to the group's own union member, so a comparison with a column of
    // an enclosing query is not taken for a join.
    return ds1->ParentUnionSubQuery() == query && ds2->ParentUnionSubQuery() == query;
}

// ---------------------------------------------------------------------------
// Overrides

QObject *TvxLink::CreateControlInstance(int AIndex)
{
    // A link has a single control, the line at index 0.
    if (AIndex != 0)
        return nullptr;
    // The factory parents the line on its union member's design pane and
    // sends it to the back.
    return TvxQueryBuilderControlOwner::CreateControlInstance(AIndex);
}

void TvxLink::DoSQLUpdated()
{
    TvxQueryBuilderControlOwner::DoSQLUpdated();
    // A change of the link counts as a change of its owner too, unless the owner is already on its
    // way out.
    if (fDatasourceOwner && IsAlive(fDatasourceOwner) && !fDatasourceOwner->IsDestroying())
        fDatasourceOwner->NotifySQLUpdated();
}

bool TvxLink::ReferencesDatasource(TvxQueryBuilderControlOwner *ADatasource)
{
    bool result = false;
    if (astLinkExpression) {
        for (TastNodeBase *node : FromSourcesOf(astLinkExpression))
            if (ModelObjectOf(node) == ADatasource) {
                result = true;
                break;
            }
    }
    // From here on the link may depend on a source its condition does not name: its owner, when
    // the link is not simple, or its neighbour by position in the group.
    if (!result && !fSimple && ADatasource == fDatasourceOwner)
        result = true;
    TvxDatasourceGroup *group = fDatasourceGroup;
    // In a group of two members a link can only concern those two.
    if (!result && group && group->Count() == 2 &&
        (group->Items(0) == ADatasource || group->Items(1) == ADatasource))
        result = true;
    if (!result && group && group->Count() >= 2 && group->Items(0) == ADatasource &&
        group->Items(1) == fDatasourceOwner)
        result = true;
    // Links without a condition of their own have nothing but their left end to show the
    // dependence.
    if (!result && IsUnSupportExpression() && ADatasource == fLeftDatasource)
        result = true;
    // This question has a side effect: a yes ends the natural display, after which
    // IsUnSupportExpression goes by the owner's join kind class alone. Do not call it just to
    // look.
    if (result && fNaturalUI)
        fNaturalUI = false;
    return result;
}

void TvxLink::ReplaceDatasource(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                                TvxFieldRenames *AFieldRenames)
{
    // AOld and ANew may be data sources or join groups. The casts give null where one does not
    // fit, and each step below runs only for the kinds it applies to.
    Changing();
    auto *oldDs = qobject_cast<TvxDatasource *>(AOld);
    auto *newDs = qobject_cast<TvxDatasource *>(ANew);
    auto *oldBase = qobject_cast<TvxDatasourceBase *>(AOld);
    auto *newBase = qobject_cast<TvxDatasourceBase *>(ANew);
    if (oldDs) {
        const int index = fReferencedDatasources.indexOf(oldDs);
        if (index >= 0) {
            // When the new source is listed already, the old entry is only removed, so that
            // nothing is listed twice.
            if (newDs && !fReferencedDatasources.contains(newDs))
                fReferencedDatasources[index] = newDs;
            else
                fReferencedDatasources.removeAt(index);
        }
    }
    if (oldBase) {
        const int index = fDatasources.indexOf(oldBase);
        if (index >= 0) {
            if (newBase && !fDatasources.contains(newBase))
                fDatasources[index] = newBase;
            else
                fDatasources.removeAt(index);
        }
    }
    // The condition is pointed at the new FROM source in place, and AFieldRenames is passed on for
    // its columns.
    if (astLinkExpression && oldBase && newBase && oldBase->FromSource() && newBase->FromSource())
        astLinkExpression->ReplaceReferencesToDatasourceRecursive(oldBase->FromSource(), newBase->FromSource(),
                                                                  AFieldRenames);
    // Through the setter, so the destroy handler moves too. When ANew is not a data source, the
    // end becomes null.
    if (oldDs && fLeftDatasource == oldDs)
        SetLeftDatasource(newDs);
    if (oldDs && fRightDatasource == oldDs)
        SetRightDatasource(newDs);
    if (oldBase && fDatasourceOwner == oldBase && newBase) {
        // NATURAL, CROSS and APPLY exist only in the old owner's join kind, so it is copied to the
        // new owner. This has to happen while fDatasourceOwner is still the old one, which
        // IsUnSupportExpression reads. Natural is copied separately, as the class does not carry
        // it.
        if (IsUnSupportExpression()) {
            TSQLJoinKind *oldKind = oldBase->JoinKind();
            const bool natural = oldKind && oldKind->Natural;
            newBase->SetJoinKindClass(oldBase->JoinKindClass());
            if (natural && newBase->JoinKind())
                newBase->JoinKind()->Natural = true;
        }
        fDatasourceOwner = newBase;
    }
    TvxQueryBuilderControlOwner::ReplaceDatasource(AOld, ANew, AFieldRenames);
}

void TvxLink::GetASTChildren(TastNodesList &AList)
{
    TvxQueryBuilderControlOwner::GetASTChildren(AList);
    // fLeftField and fRightField are copies outside the condition's tree and are not listed.
    if (astLinkExpression)
        AList.append(astLinkExpression);
}
