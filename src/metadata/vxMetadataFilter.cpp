/*
 * Decides which catalog objects pass a list of include and exclude rules, either on an object at
 * hand or as SQL text for a catalog query. Both paths pick the rules whose kind flags fit and
 * treat an empty mask or "%" as no restriction. On the client, the object's class gives its kind
 * and its unquoted names are compared with the masks. For SQL, masks are first turned into LIKE
 * patterns, then quoted, then joined into one condition. The rules are read and not changed by
 * either path, so the collection is the sole shared state.
 */
#include "metadata/vxMetadataFilter.h"

#include "core/vxMasks.h"
#include "core/vxSQLContext.h"
#include "core/vxStringLiterals.h"
#include "metadata/vxMetadataContextBridge.h"
#include "metadata/vxMetadataObjects.h"
#include "platform/Exception.h"

using namespace vxplatform;

// ---------------------------------------------------------------------------
// TvxMetadataFilterItem

TvxMetadataFilterItem::TvxMetadataFilterItem(TvxUpdatableCollection *ACollection)
    : TvxUpdatableCollectionItem(ACollection)
{
}

void TvxMetadataFilterItem::Assign(QObject *ASource)
{
    // The cast yields null both for a nil source and for an object of another class. The throw
    // comes before the first field is written, so a failed assignment leaves this rule as it was.
    auto *source = qobject_cast<TvxMetadataFilterItem *>(ASource);
    if (!source)
        throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                            .arg(ASource ? QString::fromLatin1(ASource->metaObject()->className())
                                         : QStringLiteral("nil"),
                                 QString::fromLatin1(metaObject()->className())));
    fApplyFor = source->fApplyFor;
    fSchemaMask = source->fSchemaMask;
    fSchemaMaskCaseSensitive = source->fSchemaMaskCaseSensitive;
    fObjectMask = source->fObjectMask;
    fObjectMaskCaseSensitive = source->fObjectMaskCaseSensitive;
    fExclude = source->fExclude;
}

// ---------------------------------------------------------------------------
// TvxMetadataFilter

TvxMetadataFilter::TvxMetadataFilter(QObject *AOwner)
    : TvxUpdatableCollection(AOwner, TvxUpdatableCollection::ItemClassOf<TvxMetadataFilterItem>(), nullptr)
{
}

void TvxMetadataFilter::SetItem(int AIndex, TvxMetadataFilterItem *Value)
{
    // The item in the list stays the same object and takes over Value's properties; a nil Value
    // raises in the item's Assign.
    GetItem(AIndex)->Assign(Value);
}

void TvxMetadataFilter::Assign(const TvxMetadataFilter &ASource)
{
    // Without this test, assigning a filter to itself would clear the very items that are to be
    // copied.
    if (&ASource == this)
        return;
    // The scope opens before Clear so that emptying and refilling fall within one update.
    TvxUpdateScope scope(this);
    Clear();
    for (int i = 0; i < ASource.Count(); ++i)
        Add()->Assign(ASource.GetItem(i));
}

TvxMetadataFilterApplyForSet MetadataFilterKindOf(const TvxMetadataObject *AObject)
{
    if (!AObject)
        return {};
    // InheritsFrom also accepts classes derived from the four, and the first test that holds
    // decides the kind.
    const TvxMetadataClass &cls = AObject->ClassType();
    if (cls.InheritsFrom(TvxMetadataTable::StaticClass()))
        return mfTables;
    if (cls.InheritsFrom(TvxMetadataView::StaticClass()))
        return mfViews;
    if (cls.InheritsFrom(TvxMetadataProcedure::StaticClass()))
        return mfProcedures;
    if (cls.InheritsFrom(TvxMetadataSynonym::StaticClass()))
        return mfSynonyms;
    return {};
}

namespace {

bool MaskMatches(const QString &AMask, const QString &AName, bool ACaseSensitive)
{
    // New rules start with "%" in both masks, so a rule left at its defaults takes every name
    // without a wildcard comparison.
    if (AMask.isEmpty() || AMask == QLatin1String("%"))
        return true;
    return MatchesWildcardMask(AName, AMask, ACaseSensitive, QLatin1Char('_'), QLatin1Char('%'));
}

bool RuleMatches(const TvxMetadataFilterItem *AItem, const QString &ASchema, const QString &AName)
{
    return MaskMatches(AItem->SchemaMask(), ASchema, AItem->SchemaMaskCaseSensitive()) &&
           MaskMatches(AItem->ObjectMask(), AName, AItem->ObjectMaskCaseSensitive());
}

} // namespace

// Include rules are tried first and exclude rules after them, so an exclusion wins over an
// inclusion whatever their order in the list. With tables included by "A%" and excluded by "AB%",
// "AX" passes, "ABC" is dropped by the second loop and "B" by the first test.
bool TvxMetadataFilter::FilterMetadataObject(TvxMetadataObject *AObject) const
{
    if (Count() == 0)
        return true;
    // An object of no known kind, nil included, has an empty set and passes; this return also
    // keeps nil from being dereferenced below.
    const TvxMetadataFilterApplyForSet kind = MetadataFilterKindOf(AObject);
    if (kind == TvxMetadataFilterApplyForSet())
        return true;
    const QString schema = AObject->SchemaStrNotQuoted();
    const QString name = AObject->NameStrNotQuoted();

    // Tells "no include rule for this kind" apart from "include rules exist but none matched". In
    // the first case the object passes unless excluded: a filter that includes just some tables
    // leaves views alone.
    bool hasInclude = false;
    bool included = false;
    // One matching include rule is enough, so the loop ends at the first.
    for (int i = 0; i < Count() && !included; ++i) {
        const TvxMetadataFilterItem *item = GetItem(i);
        if (item->Exclude() || !(item->ApplyFor() & kind))
            continue;
        hasInclude = true;
        included = RuleMatches(item, schema, name);
    }
    if (hasInclude && !included)
        return false;
    for (int i = 0; i < Count(); ++i) {
        const TvxMetadataFilterItem *item = GetItem(i);
        if (item->Exclude() && (item->ApplyFor() & kind) && RuleMatches(item, schema, name))
            return false;
    }
    return true;
}

QString MetadataFilterMaskToLikePattern(const QString &AMask, const QString &AStringWildCard,
                                        const QString &ACharWildCard)
{
    return MetadataFilterMaskToLikePattern(AMask, AStringWildCard, ACharWildCard, QString());
}

QString MetadataFilterMaskToLikePattern(const QString &AMask, const QString &AStringWildCard,
                                        const QString &ACharWildCard, const QString &AEscape)
{
    // With an escape character, literal runs keep their wildcard characters
    // literal and the escape character itself is doubled.
    auto literal = [&](QStringView AText, QString &AResult) {
        // Without an escape character a LIKE pattern cannot mark a wildcard as literal, so the run
        // is copied unchanged.
        if (AEscape.isEmpty()) {
            AResult += AText;
            return;
        }
        for (QChar c : AText) {
            if (c == QLatin1Char('%') || c == QLatin1Char('_') || AEscape == c)
                AResult += AEscape;
            AResult += c;
        }
    };
    // Example with escape "\" and the usual wildcards: the mask ab[c_d]% gives abc\_d%. The
    // bracketed "_" is escaped, while the "%" outside the brackets stays a wildcard.
    QString result;
    result.reserve(AMask.size());
    qsizetype i = 0;
    while (i < AMask.size()) {
        const QChar c = AMask.at(i);
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            // An opening bracket or quote without its partner makes the rest of the mask literal.
            // The index then ends one past the size, which still stops the loop.
            qsizetype end = AMask.indexOf(close, i + 1);
            if (end < 0)
                end = AMask.size();
            literal(QStringView(AMask).mid(i + 1, end - i - 1), result);
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('%'))
            result += AStringWildCard;
        else if (c == QLatin1Char('_'))
            result += ACharWildCard;
        else if (!AEscape.isEmpty() && AEscape == c)
            result += AEscape + c;
        else
            result += c;
        ++i;
    }
    return result;
}

namespace {

// The condition of one mask on one column; empty when the mask takes every name.
QString MaskCondition(TvxBaseSQLContext *AContext, const QString &AMask, bool ACaseSensitive,
                      const QString &AFieldName, bool AExclude, const QString &AUpper, const QString &AStringWildCard,
                      const QString &ACharWildCard, const QString &AEscape)
{
    // An empty result tells the caller to leave this column out of the rule.
    if (AMask.isEmpty() || AMask == QLatin1String("%"))
        return QString();
    // The pattern stands in an SQL string literal of the dialect (its one
    // quoting answer), so that no mask can end the literal.
    const QString pattern =
        QuoteStringValue(AContext, MetadataFilterMaskToLikePattern(AMask, AStringWildCard, ACharWildCard, AEscape));
    QString escape;
    if (!AEscape.isEmpty())
        escape = QLatin1String(" escape ") + QuoteStringValue(AContext, AEscape);
    // The negation is put into each LIKE, so the caller has to join the conditions of an exclude
    // rule with "or" instead of "and".
    const QString like = AExclude ? QStringLiteral("not like") : QStringLiteral("like");
    if (ACaseSensitive)
        return QLatin1Char('(') + AFieldName + QLatin1Char(' ') + like + QLatin1Char(' ') + pattern + escape +
               QLatin1Char(')');
    // Column and pattern both pass through the server's upper-case function, so the server's own
    // case rules apply to the two sides alike.
    return QLatin1Char('(') + AUpper + QLatin1Char('(') + AFieldName + QLatin1String(") ") + like + QLatin1Char(' ') +
           AUpper + QLatin1Char('(') + pattern + QLatin1Char(')') + escape + QLatin1Char(')');
}

} // namespace

QString TvxMetadataFilter::CreatePrefilterCondition(TvxBaseSQLContext *ASQLContext, const QString &ASchemaFieldName,
                                                    const QString &AObjectFieldName,
                                                    TvxMetadataFilterApplyFor AForObjects,
                                                    const QString &AStringWildCard,
                                                    const QString &ACharWildCard, const QString &AEscape) const
{
    // The context is needed for quoting and its syntax provider for the name of the upper-case
    // function, so both must be set even for a filter without rules.
    VX_ASSERT(ASQLContext != nullptr && ASQLContext->SyntaxProvider() != nullptr);
    const QString upper = vxMetadataBridge::GetUpperCaseFunctionName(ASQLContext->SyntaxProvider());

    // Builds the condition of either the include or the exclude rules that apply to AForObjects;
    // empty when they add no restriction.
    auto part = [&](bool AExclude) {
        QString result;
        for (int i = 0; i < Count(); ++i) {
            const TvxMetadataFilterItem *item = GetItem(i);
            if (item->Exclude() != AExclude || !(item->ApplyFor() & AForObjects))
                continue;
            const QString schema = MaskCondition(ASQLContext, item->SchemaMask(), item->SchemaMaskCaseSensitive(),
                                                 ASchemaFieldName, AExclude, upper, AStringWildCard, ACharWildCard, AEscape);
            const QString object = MaskCondition(ASQLContext, item->ObjectMask(), item->ObjectMaskCaseSensitive(),
                                                 AObjectFieldName, AExclude, upper, AStringWildCard, ACharWildCard, AEscape);
            QString rule;
            // An exclude rule hits when schema and object both match, so its negation is "schema
            // differs or object differs". For masks "dbo" and "T%" on columns s and o, including
            // gives ((s like 'dbo') and (o like 'T%')) and excluding gives ((s not like 'dbo') or
            // (o not like 'T%')), with plain single-quote literals.
            if (!schema.isEmpty() && !object.isEmpty())
                rule = QLatin1Char('(') + schema + (AExclude ? QLatin1String(" or ") : QLatin1String(" and ")) +
                       object + QLatin1Char(')');
            else
                rule = schema.isEmpty() ? object : schema;
            if (rule.isEmpty())
                continue;
            // An object needs one include rule but must escape every exclude rule, hence "or"
            // against "and". No spaces are needed, since each rule begins and ends with a
            // parenthesis.
            if (!result.isEmpty())
                result += AExclude ? QLatin1String("and") : QLatin1String("or");
            result += rule;
        }
        return result;
    };

    const QString include = part(false);
    const QString exclude = part(true);
    // The include part may be a chain of "or", which binds weaker than "and", so both parts are
    // wrapped before they are joined. A part returned alone has no outer parentheses, and a caller
    // that adds more conditions has to supply them.
    if (!include.isEmpty() && !exclude.isEmpty())
        return QLatin1Char('(') + include + QLatin1String(")and(") + exclude + QLatin1Char(')');
    return include.isEmpty() ? exclude : include;
}
