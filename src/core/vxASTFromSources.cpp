/*
 * Writes the sources of a SQL FROM clause as text and works out which columns each source offers.
 * A source carries an optional join kind, ON condition, alias and column name list. It writes its
 * expression, alias and names itself, while the group that holds it adds the join operator and the
 * condition around that text. Subclasses mainly replace the expression step and the column
 * calculation, which draws on a CTE, a catalog object, a subquery or a query to the server.
 * Sources point at catalog objects without owning them, so the pointer is checked against the
 * container at each use. Copying runs the inherited assignment first and then corrects what must
 * not carry over to the copy.
 */
#include "core/vxASTFromSources.h"

#include <QStringList>

#include <memory>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTStatements.h"
#include "core/vxASTWriting.h"
#include "core/vxFromSourceFields.h"
#include "core/vxParser.h"
#include "core/vxSQLBuilder.h"

#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"

using namespace vxplatform;

namespace {

// The join words of OUTER-like keywords: written when the node asks for it
// and the builder does not skip it, when the dialect requires it, or always.
bool WriteOptionalKeyword(bool ANodeWantsIt, TvxSkipKeywordMode AMode, bool AMandatory)
{
    // With the node's flag set and skSkipIfPossible the word is dropped, but a mandatory word is
    // written whatever the mode. With the flag clear, only a mandatory word or skPrintAlways
    // brings it out.
    return (ANodeWantsIt && AMode != skSkipIfPossible) || AMandatory || AMode == skPrintAlways;
}

// The object's alternate name stands for it in the output.
bool UsesAltName(TvxMetadataObject *AObject, TSQLBuilder *Builder)
{
    // False for a null object, so callers pass the result of MetadataObject() unchecked and may
    // use the object once this returns true.
    return AObject && Builder->UseAltNames() && !AObject->AltName().isEmpty();
}

// A virtual object is written as its own FROM source.
bool ExpandsVirtualObject(TvxMetadataObject *AObject, TSQLBuilder *Builder)
{
    // Accepts null like UsesAltName; a true result also tells the caller that the object is there.
    return AObject && Builder->ExpandVirtualObjects() && AObject->IsVirtualCalculatedObject();
}

// Records in each field of AFieldsList that it comes from field i of
// AObject (or, without a catalog object, from the object named AName).
void AddSourceStatistics(TvxMetadataFieldsList *AFieldsList, TvxMetadataObject *AObject, TSQLQualifiedName *AName)
{
    // Fields are matched by position, so AFieldsList must stand in the same order as the object's
    // fields. With 3 fields here and 2 in the object, the third is still recorded under its name,
    // with a null object field.
    for (int i = 0; i < AFieldsList->Count(); ++i) {
        TvxMetadataField *field = AFieldsList->Items(i);
        field->PrepareStatsCollections();
        if (AObject) {
            TvxMetadataField *objectField =
                i < AObject->Fields()->Count() ? AObject->Fields()->Items(i) : nullptr;
            field->UsedDatabaseObjects()->AddObject(AObject, AObject->FullName());
            field->UsedDatabaseObjectColumns()->AddColumn(AObject, AObject->FullName(), objectField, field->Name());
        } else {
            field->UsedDatabaseObjects()->AddObject(nullptr, AName);
            field->UsedDatabaseObjectColumns()->AddColumn(nullptr, AName, nullptr, field->Name());
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Join kinds

VX_AST_DEFINE_CLASS(TSQLJoinKind)

void TSQLJoinKind::BuildNatural(TSQLBuilder *Builder)
{
    // A dialect without natural joins gets the join with no Natural in front; the flag stays set
    // in the node, so another dialect can still write it.
    if (Natural && TvxDialectAnswers::IsSupportNaturalJoin(SQLContext())) {
        Builder->WriteKeyword(QStringLiteral("Natural"));
        Builder->Space(3);
    }
}

void TSQLJoinKind::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                       const TvxConditionalCloneMappingCallback &AMappingCallback,
                                       TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // The source may be another kind of join: Natural carries over between all of them, while the
    // flags of a derived kind are copied only from a source that has them.
    if (auto *source = dynamic_cast<TSQLJoinKind *>(ASource))
        Natural = source->Natural;
}

VX_AST_DEFINE_CLASS(TSQLJoinKindInner)

void TSQLJoinKindInner::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                            const TvxConditionalCloneMappingCallback &AMappingCallback,
                                            TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // When the source is not an inner join, Inner keeps its present value, although the inherited
    // call has already taken Natural.
    if (auto *source = dynamic_cast<TSQLJoinKindInner *>(ASource))
        Inner = source->Inner;
}

void TSQLJoinKindInner::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    BuildNatural(Builder);
    // Unlike Natural, the word Inner is a matter of style in many dialects, so the node's flag,
    // the builder's mode and the dialect decide together. The result is "Join" or "Inner Join".
    if (WriteOptionalKeyword(Inner, Builder->InnerKeywordInLinks(),
                             TvxDialectAnswers::IsInnerKeywordInLinksMandatory(SQLContext()))) {
        Builder->WriteKeyword(QStringLiteral("Inner"));
        Builder->Space(3);
    }
    Builder->WriteKeyword(QStringLiteral("Join"));
}

VX_AST_DEFINE_CLASS(TSQLJoinKindCross)

void TSQLJoinKindCross::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                            const TvxConditionalCloneMappingCallback &AMappingCallback,
                                            TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLJoinKindCross *>(ASource))
        Inner = source->Inner;
    // Must follow the inherited call, which may just have copied true from a natural join.
    Natural = false;
}

void TSQLJoinKindCross::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    // One of the two words is written in every case, without asking the builder's keyword modes:
    // Inner set gives "Inner Join", clear gives "Cross Join".
    Builder->WriteKeyword(Inner ? QStringLiteral("Inner") : QStringLiteral("Cross"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Join"));
}

VX_AST_DEFINE_CLASS(TSQLJoinKindCrossApply)

void TSQLJoinKindCrossApply::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // Undoes what the inherited call may have copied, since an apply has no natural form and
    // BuildSQLDirect does not write one.
    Natural = false;
}

void TSQLJoinKindCrossApply::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteKeyword(QStringLiteral("Cross"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Apply"));
}

VX_AST_DEFINE_CLASS(TSQLJoinKindOuterApply)

void TSQLJoinKindOuterApply::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                                 const TvxConditionalCloneMappingCallback &AMappingCallback,
                                                 TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // Cleared after the inherited call for the same reason as in the cross apply.
    Natural = false;
}

void TSQLJoinKindOuterApply::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    Builder->WriteKeyword(QStringLiteral("Outer"));
    Builder->Space(3);
    Builder->WriteKeyword(QStringLiteral("Apply"));
}

VX_AST_DEFINE_CLASS(TSQLJoinKindOuter)

void TSQLJoinKindOuter::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                            const TvxConditionalCloneMappingCallback &AMappingCallback,
                                            TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    // The test is for the common outer class, so both flags survive when a left join is copied
    // onto a right or full one.
    if (auto *source = dynamic_cast<TSQLJoinKindOuter *>(ASource)) {
        Outer = source->Outer;
        Exception = source->Exception;
    }
}

// Shared by the left, right and full joins, which differ only in AWord. With AWord "Left" and no
// Natural it gives "Left Join", "Left Outer Join" or "Left Exception Join".
void TSQLJoinKindOuter::BuildOuterJoin(TSQLBuilder *Builder, const QString &AWord)
{
    BuildNatural(Builder);
    Builder->WriteKeyword(AWord);
    Builder->Space(3);
    // Exception takes the place of Outer and is tested first, so Outer is left out here even where
    // the dialect or the builder would otherwise force it.
    if (Exception) {
        Builder->WriteKeyword(QStringLiteral("Exception"));
        Builder->Space(3);
    } else if (WriteOptionalKeyword(Outer, Builder->OuterKeywordInLinks(),
                                    TvxDialectAnswers::IsOuterKeywordInLinksMandatory(SQLContext()))) {
        Builder->WriteKeyword(QStringLiteral("Outer"));
        Builder->Space(3);
    }
    Builder->WriteKeyword(QStringLiteral("Join"));
}

VX_AST_DEFINE_CLASS(TSQLJoinKindLeft)

void TSQLJoinKindLeft::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    BuildOuterJoin(Builder, QStringLiteral("Left"));
}

VX_AST_DEFINE_CLASS(TSQLJoinKindRight)

void TSQLJoinKindRight::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    BuildOuterJoin(Builder, QStringLiteral("Right"));
}

VX_AST_DEFINE_CLASS(TSQLJoinKindFull)

void TSQLJoinKindFull::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    BuildOuterJoin(Builder, QStringLiteral("Full"));
}

// ---------------------------------------------------------------------------
// TSQLAliasObjectAlias

VX_AST_DEFINE_CLASS(TSQLAliasObjectAlias)

void TSQLAliasObjectAlias::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    // The slot is registered together with the class that declares it;
    // TSQLFromGroup::GetMyChildren relies on such tags to tell inherited slots from a node's own.
    AList->Add(&Alias, &StaticClass());
}

void TSQLAliasObjectAlias::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                               const TvxConditionalCloneMappingCallback &AMappingCallback,
                                               TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLAliasObjectAlias *>(ASource))
        AsKeyword = source->AsKeyword;
}

void TSQLAliasObjectAlias::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    const TvxSkipKeywordMode mode = Builder->AsKeywordInObjectAlias();
    // The parsed AsKeyword counts only under skDontCare. A mandatory As is written even when the
    // builder asks to skip it.
    if (TvxDialectAnswers::IsAsKeywordInObjectAliasMandatory(SQLContext()) || mode == skPrintAlways
        || (mode == skDontCare && AsKeyword)) {
        Builder->WriteKeyword(QStringLiteral("As"));
        Builder->Space(3);
    }
    BuildAliasName(Builder, Format);
}

// Writes the name without As, so that column prefixes can use it as well as the alias itself.
void TSQLAliasObjectAlias::BuildAliasName(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TastExtender::BuildChildSQL(Alias, Builder, false, Format);
}

// ---------------------------------------------------------------------------
// TSQLFromSource

VX_AST_DEFINE_ABSTRACT_CLASS(TSQLFromSource)

TSQLFromSource::TSQLFromSource(TvxBaseSQLContext *ASQLContext) : inherited(ASQLContext) {}

TSQLFromSource::~TSQLFromSource()
{
    // The catalog object is only referenced, so it is not deleted here.
    fMetadataObject = nullptr;
}

void TSQLFromSource::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    // TSQLFromGroup::GetMyChildren walks the slots by index, so the order of registration is the
    // order in which these children are listed there.
    AList->Add(&JoinKind, &StaticClass());
    AList->Add(&JoinOn, &StaticClass());
    AList->Add(&Alias, &StaticClass());
    AList->Add(&ColumnNamesList, &StaticClass());
}

void TSQLFromSource::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                         const TvxConditionalCloneMappingCallback &AMappingCallback,
                                         TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    auto *source = dynamic_cast<TSQLFromSource *>(ASource);
    if (!source)
        return;
    // A catalog object of one context is never referenced from another.
    // Two lists never made are both empty: nothing to copy.
    if (source->SQLContext() == SQLContext()) {
        // While such a guard lives, the columns are not copied and any old ones are dropped, but
        // the catalog object is still taken over below. IfMade keeps this from creating a list
        // just to clear it.
        if (TvxFromSourceFieldsLeftToFixup::Active()) {
            if (TvxMetadataFieldsList *own = fFieldsList.IfMade())
                own->Clear();
        } else if (source->fFieldsList.IfMade() || fFieldsList.IfMade()) {
            // One existing list is enough to need the copy: if only this node has one, assigning
            // the source's empty list clears out the stale columns.
            SetFieldsList(source->FieldsList());
        }
        // Copied raw, without a check that the object still lives; MetadataObject() makes that
        // check whenever the pointer is asked for.
        fMetadataObject = source->fMetadataObject;
    } else {
        if (TvxMetadataFieldsList *own = fFieldsList.IfMade())
            own->Clear();
        fMetadataObject = nullptr;
    }
}

namespace {
// A counter rather than a flag, so guards can nest: with two alive it is 2, and after the inner
// one ends it is 1 and still active. Being per thread, it does not affect copies made on other
// threads.
thread_local int tFieldsLeftToFixup = 0;
} // namespace

TvxFromSourceFieldsLeftToFixup::TvxFromSourceFieldsLeftToFixup()
{
    ++tFieldsLeftToFixup;
}

TvxFromSourceFieldsLeftToFixup::~TvxFromSourceFieldsLeftToFixup()
{
    --tFieldsLeftToFixup;
}

bool TvxFromSourceFieldsLeftToFixup::Active()
{
    return tFieldsLeftToFixup > 0;
}

TvxMetadataObject *TSQLFromSource::MetadataObject() const
{
    // Only while the catalog still holds the object: a dropped object is
    // never handed out (nor touched once freed).
    if (!fMetadataObject || !TvxMetadataBase::IsAssignedAndAlive(fMetadataObject))
        return nullptr;
    // The context's container has the say, and the object's own container is asked only when the
    // context has none. An object that lives but is not held by the chosen container yields null,
    // so callers must handle null even after a source was bound.
    TvxMetadataContainer *container = SQLContext()->MetadataContainer();
    if (!container)
        container = fMetadataObject->MetadataContainer();
    if (!container || !container->Contains(fMetadataObject))
        return nullptr;
    return fMetadataObject;
}

// Takes over the contents through Assign and does not store the pointer. Passing the source's own
// list does nothing, which spares the list from being assigned to itself.
void TSQLFromSource::SetFieldsList(TvxMetadataFieldsList *AValue)
{
    if (AValue != FieldsList())
        FieldsList()->Assign(AValue);
}

// The general way to find columns: write the source's expression as server text, let the syntax
// provider wrap it in a query and load the fields that query returns. The list is cleared first,
// so each early return leaves it empty rather than stale.
void TSQLFromSource::CalcFieldsList(TastNodesList *, TastNodesList *, QObject *AConnection)
{
    FieldsList()->Clear();
    TvxBaseSQLContext *context = SQLContext();
    TvxMetadataContainer *container = context->MetadataContainer();
    // A context without a container borrows the one of the bound object, but only after the
    // liveness check, because the raw pointer may outlive its object.
    if (!container && fMetadataObject && TvxMetadataBase::IsAssignedAndAlive(fMetadataObject))
        container = fMetadataObject->MetadataContainer();
    VX_ASSERT_MSG(container != nullptr, QStringLiteral("vxAST: no metadata container"));
    // Offline work must not reach the server, so the source simply has no columns.
    if (container->WorkOffline())
        return;
    VX_ASSERT_MSG(context->SyntaxProvider() != nullptr, QStringLiteral("vxAST: no syntax provider"));
    const QString expression = GetSimpleExpression(context->SQLBuilderExpressionForServer());
    if (expression.isEmpty())
        return;
    const QString query =
        context->SyntaxProvider()->GetQueryToLoadFieldsForObject(QString(), expression);
    context->LoadFieldsForQuery(AConnection, query, FieldsList());
}

bool TSQLFromSource::HasAlias() const
{
    // The alias node can exist without a name in it; both are needed before BuildAliasName can
    // stand in as a column prefix.
    return Alias && Alias->Alias;
}

// Writes the qualifier of a column and tells the caller whether there was one. Without an alias
// the whole expression serves; subclasses that have no usable name return false instead.
bool TSQLFromSource::BuildColumnPrefix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (HasAlias())
        Alias->BuildAliasName(Builder, Format);
    else
        BuildExpression(Builder, Format);
    return true;
}

void TSQLFromSource::BuildColumnSuffix(TSQLBuilder *, TSQLBuilderSelectFormat *) {}

void TSQLFromSource::BuildAlias(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (Alias) {
        Builder->Space(3);
        Alias->BuildSQL(Builder, Format);
    }
}

void TSQLFromSource::BuildJoinOperator(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // A source without a join kind is joined by a comma. The group calls this only for the second
    // source onwards, so the first one's join kind is not written.
    if (JoinKind)
        JoinKind->BuildSQL(Builder, Format);
    else
        Builder->WriteSymbol(QStringLiteral(","));
}

// Writes the names in brackets after the alias, as in "(a, b)", and nothing at all when the source
// has no such list.
void TSQLFromSource::BuildColumnNamesList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (!ColumnNamesList)
        return;
    Builder->WriteSymbol(QStringLiteral("("));
    {
        // The indent covers only the names: its scope closes before the closing bracket is
        // written.
        TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
        for (int i = 0; i < ColumnNamesList->Count(); ++i) {
            if (i > 0) {
                Builder->WriteSymbol(QStringLiteral(","));
                Builder->Space(2);
            }
            TastExtender::BuildChildSQL(ColumnNamesList->Items(i), Builder, false, Format);
        }
    }
    Builder->WriteSymbol(QStringLiteral(")"));
}

// Only the expression is built, so alias, column names, join operator and condition stay out of
// the result. The build scope has to close before Result() is read, hence the inner block.
QString TSQLFromSource::GetSimpleExpression(TSQLBuilder *ASQLBuilder)
{
    {
        TSQLBuildScope build(ASQLBuilder);
        BuildExpression(ASQLBuilder, ASQLBuilder->MainQueryFormat());
    }
    return ASQLBuilder->Result();
}

// Join operator and ON condition are absent here on purpose of the split:
// TSQLFromGroup::BuildSQLDirect writes them, since it knows the position of the source in the
// list.
void TSQLFromSource::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildExpression(Builder, Format);
    BuildAlias(Builder, Format);
    BuildColumnNamesList(Builder, Format);
}

// ---------------------------------------------------------------------------
// TSQLFromObject

VX_AST_DEFINE_CLASS(TSQLFromObject)

void TSQLFromObject::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&FromObj, &StaticClass());
}

void TSQLFromObject::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                         const TvxConditionalCloneMappingCallback &AMappingCallback,
                                         TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (!dynamic_cast<TSQLFromSource *>(ASource))
        return;
    // A copy starts without a CTE binding. Until it is bound again, CalcFieldsList goes to the
    // catalog object or the server.
    fCTEObject = nullptr;
    // An existing back link must name this node and not the source it was copied from; a link that
    // is not set stays unset.
    if (FromObj && FromObj->Datasource)
        FromObj->Datasource = this;
}

// Tries three forms in order: the expression of an expanded virtual object, the alternate name,
// and last the qualified name followed by its database link.
void TSQLFromObject::BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    VX_ASSERT(FromObj);
    TvxMetadataObject *object = MetadataObject();
    if (ExpandsVirtualObject(object, Builder)) {
        // An expression that is not a FROM source falls through to the object's name. BuildAlias
        // repeats this test and the two must agree, or an expansion would lose its name or a plain
        // object would gain a needless alias.
        if (auto *expanded = dynamic_cast<TSQLFromSource *>(object->ExpressionAST())) {
            // Calls BuildExpression and not BuildSQL, so the alias of the inner source is not
            // written; BuildAlias supplies the outer one.
            expanded->BuildExpression(Builder, Format);
            return;
        }
    }
    if (UsesAltName(object, Builder)) {
        object->AltNameId()->BuildSQL(Builder, Format);
        return;
    }
    FromObj->BuildQualifiedNameNamesFull(Builder, Format);
    FromObj->BuildQualifiedNameDBLink(Builder, Format);
}

void TSQLFromObject::BuildAlias(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // An alias in the query wins over the name made up below for an expanded object.
    if (Alias) {
        inherited::BuildAlias(Builder, Format);
        return;
    }
    TvxMetadataObject *object = MetadataObject();
    if (!ExpandsVirtualObject(object, Builder) || !dynamic_cast<TSQLFromSource *>(object->ExpressionAST()))
        return;
    // The expanded expression keeps the object's name as its alias.
    TastTokenIdentifier *name = UsesAltName(object, Builder) ? object->AltNameId() : object->Name();
    if (!name)
        return;
    TvxOwned<TSQLAliasObjectAlias> alias = TSQLAliasObjectAlias::New(SQLContext());
    // The name belongs to the catalog object, so the temporary alias node gets a clone of it. The
    // node goes away at the end of the method and leaves the catalog untouched.
    alias->Alias.Set(static_cast<TastTokenIdentifier *>(name->Clone(SQLContext())));
    Builder->Space(3);
    alias->BuildSQL(Builder, Format);
}

// The first that applies is used: alias, alternate name, the first item of the name where the
// dialect treats object names as default aliases, else the full name. The database link is not
// part of the prefix; BuildColumnSuffix writes it.
bool TSQLFromObject::BuildColumnPrefix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    VX_ASSERT(FromObj);
    TvxMetadataObject *object = MetadataObject();
    if (HasAlias())
        Alias->BuildAliasName(Builder, Format);
    else if (UsesAltName(object, Builder))
        object->AltNameId()->BuildSQL(Builder, Format);
    else if (TvxDialectAnswers::GetUseObjectNamesAsDefaultAliases(SQLContext()) && FromObj->Count() > 0)
        TastExtender::BuildChildSQL(FromObj->Items(0), Builder, false, Format);
    else
        FromObj->BuildQualifiedNameNamesFull(Builder, Format);
    return true;
}

void TSQLFromObject::BuildColumnSuffix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // An alias or alternate name already identifies the source, so the link belongs only to a
    // prefix made from the object's real name. These conditions must match the first two choices
    // in BuildColumnPrefix.
    if (HasAlias() || UsesAltName(MetadataObject(), Builder))
        return;
    VX_ASSERT(FromObj);
    FromObj->BuildQualifiedNameDBLink(Builder, Format);
}

void TSQLFromObject::CalcFieldsList(TastNodesList *ACTEList, TastNodesList *AFromSourcesList, QObject *AConnection)
{
    // A CTE comes before the catalog, so a bound one hides a catalog object. Its columns are taken
    // as they stand and no statistics are added here.
    if (fCTEObject) {
        SetFieldsList(fCTEObject->FieldsList());
        return;
    }
    if (TvxMetadataObject *object = MetadataObject()) {
        VX_ASSERT_MSG(object->MetadataContainer() != nullptr, QStringLiteral("vxAST: no metadata container"));
        if (!object->Fields()->Loaded())
            object->LoadFieldsIfOnline(AConnection);
        SetFieldsList(object->Fields());
        // Has to come after SetFieldsList: the statistics go into this source's own fields, whose
        // positions now match those of the object.
        AddSourceStatistics(FieldsList(), object, nullptr);
        return;
    }
    // An unbound object: whatever fails leaves it without columns.
    try {
        // Asks the server by the written name. The statistics then carry only that name, as there
        // is no catalog object to refer to.
        inherited::CalcFieldsList(ACTEList, AFromSourcesList, AConnection);
        if (FromObj)
            AddSourceStatistics(FieldsList(), nullptr, FromObj);
    } catch (...) {
        // A failure halfway through loading could leave some fields behind, so the list is emptied
        // and the error goes no further.
        FieldsList()->Clear();
    }
}

// ---------------------------------------------------------------------------
// TSQLFromQuery

VX_AST_DEFINE_CLASS(TSQLFromQuery)

void TSQLFromQuery::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&SubQuery, &StaticClass());
}

bool TSQLFromQuery::BuildColumnPrefix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // A subquery without an alias has no name to qualify its columns with, so nothing is written
    // and the caller learns it from the result.
    if (!HasAlias())
        return false;
    Alias->BuildAliasName(Builder, Format);
    return true;
}

void TSQLFromQuery::BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildSQLSubQuery(SubQuery, Builder, Builder->FromSubQueryFormat(), Format);
}

void TSQLFromQuery::CalcFieldsList(TastNodesList *, TastNodesList *, QObject *)
{
    FieldsList()->Clear();
    if (!SubQuery)
        return;
    // The columns of a union are named by its first select: "select a ... union select b ..."
    // offers a. That select's own list must be calculated before this call, because it is only
    // copied here.
    if (TSQLSubQuerySelectExpression *first = SubQuery->FirstUnionSubQuery())
        SetFieldsList(first->FieldsList());
}

// ---------------------------------------------------------------------------
// TSQLFromFunction

VX_AST_DEFINE_CLASS(TSQLFromFunction)

void TSQLFromFunction::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Name, &StaticClass());
    AList->Add(&Params, &StaticClass());
}

void TSQLFromFunction::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                           const TvxConditionalCloneMappingCallback &AMappingCallback,
                                           TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    if (auto *source = dynamic_cast<TSQLFromFunction *>(ASource)) {
        // The function's name must lead back to this copy; here the link is set whether or not the
        // copied name had one.
        if (Name)
            Name->Datasource = this;
        Lateral = source->Lateral;
    }
}

bool TSQLFromFunction::BuildColumnPrefix(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    if (HasAlias()) {
        Alias->BuildAliasName(Builder, Format);
        return true;
    }
    TvxMetadataObject *object = MetadataObject();
    // Without alias and catalog object there is no prefix. Falling back to the expression, as the
    // base class does, would put the call with its arguments before the column.
    if (!object)
        return false;
    if (TvxDialectAnswers::GetUseObjectNamesAsDefaultAliases(SQLContext())) {
        TastExtender::BuildChildSQL(object->Name(), Builder, false, Format);
    } else {
        // GetNameAsObject hands over a node that the caller must free, which the unique_ptr does
        // even if writing throws.
        std::unique_ptr<TSQLQualifiedName> name(
            object->GetNameAsObject(true, true, true, Builder->ObjectPrefixSkipping()));
        TastExtender::BuildChildSQL(name.get(), Builder, false, Format);
    }
    return true;
}

// Uses the columns of the catalog object if they are loaded or can be loaded, otherwise asks the
// server by calling the function, and stores what it learns in the object. The statistics come
// last, once it is settled whether object or name stands as the origin.
void TSQLFromFunction::CalcFieldsList(TastNodesList *, TastNodesList *, QObject *AConnection)
{
    TvxMetadataObject *object = MetadataObject();
    if (object && !object->Fields()->Loaded())
        object->LoadFieldsIfOnline(AConnection);
    if (object && object->Fields()->Loaded()) {
        SetFieldsList(object->Fields());
    } else {
        FieldsList()->Clear();
        TvxBaseSQLContext *context = SQLContext();
        TvxMetadataContainer *container = context->MetadataContainer();
        if (!container && object)
            container = object->MetadataContainer();
        // No container at all counts as online here, whereas the base class asserts on it.
        if (!container || !container->WorkOffline()) {
            QStringList nulls;
            // Each argument is replaced by null, so f(t.x, 5) is asked with "null,null". Real
            // arguments may refer to other sources of the query, which do not exist in a query of
            // its own; only their number matters.
            for (int i = 0; Params && i < Params->Count(); ++i)
                nulls << QStringLiteral("null");
            VX_ASSERT_MSG(context->SyntaxProvider() != nullptr, QStringLiteral("vxAST: no syntax provider"));
            const QString query = context->SyntaxProvider()->GetQueryToLoadFieldsForProcedure(
                QString(), GetFunctionNameExpression(context->SQLBuilderExpressionForServer()),
                nulls.join(QLatin1Char(',')));
            context->LoadFieldsForQuery(AConnection, query, FieldsList());
            // An empty answer is not stored, so the object is not given an empty set of columns by
            // a query that returned nothing.
            if (FieldsList()->Count() > 0 && object) {
                object->SetFields(FieldsList());
                // The call told how many parameters the procedure takes.
                auto *procedure = dynamic_cast<TvxMetadataProcedure *>(object);
                if (procedure && Params && procedure->Parameters()) {
                    for (int i = 0; i < Params->Count(); ++i)
                        procedure->Parameters()->Add();
                    procedure->Parameters()->SetLoaded(true);
                }
            }
        }
    }
    // Tested anew because SetFields above may have changed the object. If so, its fields are
    // copied back, so that positions agree for the statistics; otherwise the columns are recorded
    // under the function's name.
    if (object && object->Fields()->Loaded()) {
        SetFieldsList(object->Fields());
        AddSourceStatistics(FieldsList(), object, nullptr);
    } else if (Name) {
        AddSourceStatistics(FieldsList(), nullptr, Name);
    }
}

// Replaces the arguments by parsing the text. Blank text removes them; text that does not parse
// raises EvxSQLError with one message per line and leaves the present arguments alone.
void TSQLFromFunction::SetParamsExpression(const QString &AValue)
{
    if (AValue.trimmed().isEmpty()) {
        Params.Set(nullptr);
        return;
    }
    // A text that does not parse must not wipe the parameters the user has.
    QStringList errors;
    TSQLExpressionsList *parsed = SQLContext()->ParseExpressionsList(AValue, &errors);
    if (!parsed)
        throw EvxSQLError(errors.join(QLatin1Char('\n')), QString());
    Params.Set(parsed);
}

QString TSQLFromFunction::ParamsExpression()
{
    if (!Params)
        return QString();
    // A builder of its own takes over the settings of the context's expression builder, so reading
    // the arguments does not disturb that shared builder.
    std::unique_ptr<TSQLBuilderFast> builder(new TSQLBuilderFast());
    builder->Assign(SQLContext()->SQLBuilderExpression());
    return Params->SimpleSQL(builder.get());
}

// The wrapper calls enclose name and arguments and must stay paired around them. Lateral goes
// before the wrapper, and the alias follows later from BuildSQLDirect.
void TSQLFromFunction::BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    BuildLateral(Builder, Format);
    TvxDialectAnswers::BeginBuildWrapperForStoredProc(SQLContext(), Builder, Format);
    BuildFunctionNameExpression(Builder, Format);
    BuildParamsExpression(Builder, Format);
    TvxDialectAnswers::EndBuildWrapperForStoredProc(SQLContext(), Builder, Format);
}

void TSQLFromFunction::BuildLateral(TSQLBuilder *Builder, TSQLBuilderSelectFormat *)
{
    if (Lateral) {
        Builder->WriteKeyword(QStringLiteral("Lateral"));
        Builder->Space(3);
    }
}

// Kept apart from the arguments so that GetFunctionNameExpression can write the name alone. An
// alternate name replaces both the qualified name and its database link.
void TSQLFromFunction::BuildFunctionNameExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    VX_ASSERT(Name);
    TvxMetadataObject *object = MetadataObject();
    if (UsesAltName(object, Builder)) {
        object->AltNameId()->BuildSQL(Builder, Format);
        return;
    }
    Name->BuildQualifiedNameNamesFull(Builder, Format);
    Name->BuildQualifiedNameDBLink(Builder, Format);
}

void TSQLFromFunction::BuildParamsExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    const bool empty = !Params || Params->Count() == 0;
    // A missing list and an empty one are treated alike: a dialect that supports empty brackets
    // gets "f()", another one just "f".
    if (empty && !TvxDialectAnswers::IsSupportEmptyBracketsInStoredProcs(SQLContext()))
        return;
    Builder->WriteSymbol(QStringLiteral("("));
    if (!empty) {
        for (int i = 0; i < Params->Count(); ++i) {
            if (i > 0) {
                Builder->WriteSymbol(QStringLiteral(","));
                Builder->Space(2);
            }
            TastExtender::BuildChildSQL(Params->Items(i), Builder, false, Format);
        }
    }
    Builder->WriteSymbol(QStringLiteral(")"));
}

// Like GetSimpleExpression but for the name only: Lateral, wrapper and arguments would not fit the
// query that CalcFieldsList has the syntax provider make.
QString TSQLFromFunction::GetFunctionNameExpression(TSQLBuilder *ASQLBuilder)
{
    {
        TSQLBuildScope build(ASQLBuilder);
        BuildFunctionNameExpression(ASQLBuilder, ASQLBuilder->MainQueryFormat());
    }
    return ASQLBuilder->Result();
}

VX_AST_DEFINE_CLASS(TSQLFromBuiltInFunction)

void TSQLFromBuiltInFunction::BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    const TastToken *first = Name && Name->Count() > 0 ? Name->Items(0) : nullptr;
    // A function whose name starts with a keyword token is written as it is; any other name gets
    // the "@@" in front. The class is tested with its descendants, so special keyword tokens count
    // too.
    const bool namedByKeyword = first && first->ClassType().InheritsFrom(&TastTokenKeyword::StaticClass());
    if (!namedByKeyword) {
        // "@@" stands as a token of its own: written against the name it
        // would read back as one variable.
        Builder->WriteSymbol(QStringLiteral("@@"));
        Builder->Space(3);
    }
    TSQLFromFunction::BuildExpression(Builder, Format);
}

// ---------------------------------------------------------------------------
// TSQLFromNodesList

VX_AST_DEFINE_CLASS(TSQLFromNodesList)

void TSQLFromNodesList::RegisterASTFields(TastFieldsList *AList)
{
    inherited::RegisterASTFields(AList);
    AList->Add(&Items, &StaticClass());
}

void TSQLFromNodesList::BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TastExtender::BuildChildSQL(Items, Builder, false, Format);
}

// ---------------------------------------------------------------------------
// TSQLFromGroup

VX_AST_DEFINE_CLASS(TSQLFromGroup)

TSQLFromGroup::~TSQLFromGroup()
{
    // The group owns its sources and frees them here, so a source that should outlive the group
    // must be taken out with Extract first.
    vxFreeNodes(fItems);
}

// From here on the group owns Joined. The result is its index, 0 for the first source added.
int TSQLFromGroup::Add(TSQLFromSource *Joined)
{
    fItems.append(Joined);
    return Count() - 1;
}

void TSQLFromGroup::Delete(int AIndex)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    // The source leaves the list before it is destroyed, so the list does not hold a dangling
    // pointer while the destructor runs.
    delete fItems.takeAt(AIndex);
}

// Hands the source back to the caller, who then has to free it. A source that is not in the group
// gives null, while the overload by index asserts on a bad index.
TSQLFromSource *TSQLFromGroup::Extract(TSQLFromSource *AItem)
{
    const int index = IndexOf(AItem);
    return index >= 0 ? fItems.takeAt(index) : nullptr;
}

TSQLFromSource *TSQLFromGroup::Extract(int AIndex)
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return fItems.takeAt(AIndex);
}

void TSQLFromGroup::Clear()
{
    vxFreeNodes(fItems);
}

void TSQLFromGroup::GetMyChildren(TastNodesList &AList)
{
    // The sources stand right after the slots registered by the ancestors of
    // the node's own class.
    TastFieldsList *fields = ASTFieldsList();
    // This is the class of the actual node, so in a subclass the sources come before the slots
    // that the subclass registers itself.
    const TastNodeClass *ownClass = &ClassType();
    const int count = fields ? fields->Count() : 0;
    int i = 0;
    // Stops at the first slot tagged with the node's own class, and the last loop goes on from the
    // same index, so no slot is listed twice. With two inherited and two own slots, i stops at 2.
    // If no slot has that tag, the sources come last. Empty slots are skipped.
    for (; i < count && fields->GetASTTypes(i) != ownClass; ++i)
        if (TastNodeBase *child = fields->GetASTFields(i)->Node())
            AList.append(child);
    for (TSQLFromSource *item : fItems)
        AList.append(item);
    for (; i < count; ++i)
        if (TastNodeBase *child = fields->GetASTFields(i)->Node())
            AList.append(child);
}

void TSQLFromGroup::DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                                        const TvxConditionalCloneMappingCallback &AMappingCallback,
                                        TastGarbage &AGarbage)
{
    inherited::DoConditionalAssign(ASource, ACallback, AMappingCallback, AGarbage);
    auto *source = dynamic_cast<TSQLFromGroup *>(ASource);
    if (!source)
        return;
    // The clones are collected aside, so this group's own list stays whole while cloning can still
    // throw.
    TastItems<TSQLFromSource> fresh;
    try {
        for (TSQLFromSource *item : source->fItems) {
            // A callback that refuses a source leaves it out, so the copy may hold fewer sources
            // than the original.
            if (ACallback && !ACallback(item))
                continue;
            fresh.append(static_cast<TSQLFromSource *>(item->ConditionalClone(SQLContext(), ACallback, AMappingCallback)));
        }
    } catch (...) {
        // The clones made so far belong to nobody yet and would leak; the list of sources stays as
        // it was before the call.
        vxFreeNodes(fresh);
        throw;
    }
    // The old sources go only when the copy is complete: the source group may
    // live among them.
    for (TSQLFromSource *old : fItems)
        AGarbage.Add(old);
    // After the swap fresh holds the old pointers, which are now in the garbage list's care. They
    // must not be freed here as well.
    fItems.swap(fresh);
}

void TSQLFromGroup::CalcFieldsList(TastNodesList *, TastNodesList *, QObject *)
{
    // A group has no columns of its own; they belong to the sources inside it.
    FieldsList()->Clear();
}

void TSQLFromGroup::BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    // The qualified call binds to this class's version, so an override of BuildSQLDirect in a
    // subclass is not entered from here.
    TSQLFromGroup::BuildSQLDirect(Builder, Format);
}

// Writes each source in turn: line break or space, join operator, the source, then its condition,
// as in "a Join b On ..., c". Unlike the base version it writes neither alias nor column names for
// the group itself. Without a format all the line break options are off and spaces are used.
void TSQLFromGroup::BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    TSQLBuilderFromClauseFormat *fc = Format ? Format->FromClauseFormat() : nullptr;
    const bool nlAfterDatasource = fc && fc->NewLineAfterDatasource();
    const bool nlAfterJoin = fc && fc->NewLineAfterJoin();
    const bool nlBeforeComma = fc && fc->NewLineBeforeComma();
    const bool nlBeforeJoinExpression = fc && fc->NewLineBeforeJoinExpression();
    const bool dynamicIndents = TSQLBuilder::IsDynamicIndentsBuilder(Builder);
    const int start = Builder->SavePosition();
    // A member's text (with its join operator and condition) kept from an
    // earlier build is written again where it stands in the same place.
    IvxKeptSQLTexts *kept = Builder->KeptTexts();

    for (int i = 0; i < Count(); ++i) {
        TSQLFromSource *source = fItems.at(i);
        TSQLBuilderState entry;
        int mark = 0;
        if (kept) {
            // The state is taken before anything of this source is written, because it is part of
            // what decides whether a kept text fits.
            entry = Builder->State();
            const TSQLKeptText *text = kept->FindKeptText(source);
            // Kept text includes the join operator, so it fits only where the source is again
            // first or again not first. A source moved from index 1 to 0 must be built anew, or
            // its leading comma would come along. Format and builder state must be equal too, as
            // line breaks and indents depend on them.
            if (text && text->Format == Format && text->First == (i == 0) && text->Entry == entry) {
                Builder->WriteKept(*text);
                continue;
            }
            // Set ahead of the join operator so that the text kept at the end of the loop includes
            // it.
            mark = Builder->OutputMark();
        }
        const bool joined = source->JoinKind != nullptr;
        if (i > 0) {
            bool commaIndent = false;
            if (joined) {
                Builder->NewLineOrSpace(nlAfterDatasource, 1);
            } else if (nlBeforeComma) {
                if (dynamicIndents) {
                    // The shifted indent is measured from the start of the list and applies to the
                    // comma alone; it ends before the source is written, so the sources keep their
                    // normal indent.
                    Builder->AddIndent(-2.0, start);
                    commaIndent = true;
                }
                Builder->NewLine();
            }
            source->BuildJoinOperator(Builder, Format);
            if (commaIndent)
                Builder->EndIndent();
            // A comma gets its line break on one side only. With nlBeforeComma off and
            // nlAfterDatasource on, the break follows the comma; with nlBeforeComma on, it has
            // already been written and a space follows.
            const bool newLine = joined ? nlAfterJoin : (!nlBeforeComma && (nlAfterJoin || nlAfterDatasource));
            Builder->NewLineOrSpace(newLine, 1);
        }

        // Taken after the join operator, so the ON part of a dynamic builder lines up with the
        // source and not with the join word.
        const int p = Builder->SavePosition();
        if (auto *group = dynamic_cast<TSQLFromGroup *>(source)) {
            // A nested group writes its bare list, so the brackets that keep its joins together
            // have to come from here.
            Builder->WriteSymbol(QStringLiteral("("));
            group->BuildSQL(Builder, Format);
            Builder->WriteSymbol(QStringLiteral(")"));
            // A group's alias (where the dialect gives one) follows its brackets.
            group->BuildAlias(Builder, Format);
        } else {
            source->BuildSQL(Builder, Format);
        }

        if (TSQLExpressionItem *condition = source->JoinOn) {
            double indent;
            int position;
            // Dynamic builders measure the indent from the source's position: -2 when On starts a
            // new line and no break followed the join word, 0 for other breaks around On, 2 when
            // there is none. Other builders take the format's ordinary indent and no position.
            if (dynamicIndents) {
                if (nlBeforeJoinExpression && nlAfterDatasource && !nlAfterJoin)
                    indent = -2.0;
                else if (nlBeforeJoinExpression)
                    indent = 0;
                else
                    indent = 2.0;
                position = p;
            } else {
                indent = vxIndentInPart(Format);
                position = -1;
            }
            TSQLIndentScope onIndent(Builder, indent, position);
            // At most one of the two breaks around On happens. With nlBeforeJoinExpression set,
            // nlAfterDatasource puts it before On and its absence puts it after; without that
            // option there are spaces on both sides.
            Builder->NewLineOrSpace(nlBeforeJoinExpression && nlAfterDatasource, 1);
            Builder->WriteKeyword(QStringLiteral("On"));
            Builder->NewLineOrSpace(nlBeforeJoinExpression && !nlAfterDatasource, 1);
            // Brackets are added only for a compound condition in a dialect that demands them; a
            // condition of any other class is written bare.
            const bool brackets = TvxDialectAnswers::IsBracketsInComplexJoinMandatory(SQLContext())
                                  && condition->ClassType().InheritsFrom("TSQLExpressionLogicalCollection");
            if (brackets)
                Builder->WriteSymbol(QStringLiteral("("));
            {
                TSQLIndentScope conditionIndent(Builder, vxIndentInPart(Format), -1);
                condition->BuildSQLCosmetic(Builder, Format, fc ? fc->JoinConditionFormat() : nullptr, 0, false);
            }
            if (brackets)
                Builder->WriteSymbol(QStringLiteral(")"));
        }
        // Done last so that the text covers operator, source and condition. The state after
        // writing is stored beside the entry state, since a reused text skips all the steps that
        // would have led to it.
        if (kept)
            kept->KeepText(source, TSQLKeptText{Format, i == 0, entry, Builder->State(), Builder->OutputSince(mark)});
    }
}

VX_AST_DEFINE_CLASS(TSQLFromClause)
