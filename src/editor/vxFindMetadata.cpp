/*
 * Walks the objects of a catalog snapshot and turns those that fit the typed name into suggestion
 * items, together with their databases and schemas. FindMetadata prepares the typed parts once,
 * then points the F... fields at the texts of one entry after another and lets the virtual Match
 * methods judge them. Those methods take no entry as argument, so the fields must be set before
 * each call, and one finder can serve only one lookup at a time. The pointers lead into the
 * snapshot, which Catalog keeps alive.
 */
#include "editor/vxFindMetadata.h"

#include "core/vxLog.h"
#include "platform/Exception.h"

#include <algorithm>

std::unique_ptr<TvxFindMetada> TvxFindMetada::New(bool AExact)
{
    if (AExact)
        return std::make_unique<TvxFindMetadaExact>();
    return std::make_unique<TvxFindMetadaNotExact>();
}


// Kinds other than the four listed are refused, whatever AContent holds. A system object needs
// both its kind in AContent and the catalog's switch for that kind: a system view is dropped while
// ShowSystemViews is false, even if views are asked for.
static bool Offered(const TvxCompletionCatalogSnapshot &ACatalog, const TvxCompletionCatalogEntry &AEntry,
                    TvxSuggestionTypeSet AContent)
{
    bool showSystem = false;
    switch (AEntry.Kind) {
    case SqlTextEditorEnums::stTable:
        showSystem = ACatalog.ShowSystemTables;
        break;
    case SqlTextEditorEnums::stViews:
        showSystem = ACatalog.ShowSystemViews;
        break;
    case SqlTextEditorEnums::stProcedures:
        showSystem = ACatalog.ShowSystemProcedures;
        break;
    case SqlTextEditorEnums::stSynonyms:
        showSystem = ACatalog.ShowSystemSynonyms;
        break;
    default:
        return false;
    }
    if (AEntry.System && !showSystem)
        return false;
    return AContent.testFlag(AEntry.Kind);
}

void TvxFindMetada::FindMetadata(const QStringList &ANameParts, TSuggestionObjectList &AList, bool AUseAltNames,
                                 const std::function<bool()> &AIsTerminated)
{
    if (!Catalog || !Catalog->Valid)
        return;
    // Typing "Sales.Ord" arrives as "Ord", "Sales" and is kept in lower case as "ord", "sales";
    // FFilter turns the order round again to "sales.ord". The name tests compare with lower-case
    // texts, so the lowering here is required.
    FNamePart.clear();
    for (const QString &part : ANameParts)
        FNamePart.append(part.toLower());
    QStringList outermostFirst;
    for (qsizetype i = FNamePart.size() - 1; i >= 0; --i)
        outermostFirst.append(FNamePart[i]);
    FFilter = outermostFirst.join(QLatin1Char('.'));
    // One entry for each distinct set of character forms, so a letter typed twice is tested once
    // per object.
    FFilterForms.clear();
    for (QChar c : FFilter) {
        const quint64 forms = vxCompletionCharForms(c);
        if (std::find(FFilterForms.begin(), FFilterForms.end(), forms) == FFilterForms.end())
            FFilterForms.push_back(forms);
    }
    // These sets keep a database or schema from being listed once per object in it; they hold for
    // one lookup only.
    FdbList.clear();
    FschList.clear();
    if (!(SuggestionListContent & (SqlTextEditorEnums::stTable | SqlTextEditorEnums::stViews |
                                   SqlTextEditorEnums::stProcedures | SqlTextEditorEnums::stSynonyms)))
        return;

    const TvxCompletionCatalogSnapshot &catalog = *Catalog;
    int added = 0;
    for (const TvxCompletionCatalogEntry &entry : catalog.Objects) {
        // Tested before an object, not after each item: with the limit at 100 and 100 items added,
        // one more object is still examined and can bring the total to 103.
        if (added > SuggestionMetadataMaxLineCount)
            break;
        // Items added before the stop remain in AList.
        if (AIsTerminated && AIsTerminated())
            return;
        if (!Offered(catalog, entry, SuggestionListContent))
            continue;
        FEntry = &entry;

        // The database texts are set even when no database item results, because the schema key,
        // the object match and the inserted name below use them. A catalog without databases
        // leaves the empty texts and the default flag in place.
        if (catalog.SupportsDatabases) {
            const TvxCompletionNamespace &database = catalog.Databases[size_t(entry.Database)];
            FisDbDefault = database.IsDefault;
            FdbStr = &database.Str;
            FdbStrQu = &database.StrQu;
            FdbLower = &database.Lower;
            FdbQuLower = &database.QuLower;
            // Tested before the object itself, so a database can be offered although none of its
            // objects matches.
            if (!FdbStr->isEmpty() && MatchDatabase() && !FdbList.contains(*FdbStr)) {
                AList.Add(std::make_shared<TvxNamespaceSuggestionObject>(*FdbLower, QStringLiteral("database"),
                                                                         *FdbStr, *FdbStrQu, mtDatabase,
                                                                         entry.Object, FisDbDefault));
                FdbList.insert(*FdbStr);
                FdbList.insert(*FdbStrQu);
                ++added;
            }
        }
        if (catalog.SupportsSchemas) {
            const TvxCompletionNamespace &schema = catalog.Schemas[size_t(entry.Schema)];
            FisSchDefault = schema.IsDefault;
            FschemaStr = &schema.Str;
            FschemaStrQu = &schema.StrQu;
            FschemaLower = &schema.Lower;
            FschemaQuLower = &schema.QuLower;
            if (!FschemaStr->isEmpty() && MatchSchema()) {
                // The key includes the database, so schemas of the same name in two databases,
                // "a.main" and "b.main", count as two.
                const QString key = *FdbStr + QLatin1Char('.') + *FschemaStr;
                if (!FschList.contains(key)) {
                    AList.Add(std::make_shared<TvxNamespaceSuggestionObject>(*FschemaLower, QStringLiteral("schema"),
                                                                             *FschemaStr, *FschemaStrQu, mtSchema,
                                                                             entry.Object, FisSchDefault));
                    FschList.insert(key);
                    FschList.insert(*FdbStrQu + QLatin1Char('.') + *FschemaStrQu);
                    ++added;
                }
            }
        }

        // Texts and mask switch together: a mask of one name used with the text of the other would
        // let the quick test in MatchObject reject real matches.
        const bool alt = AUseAltNames && !entry.AltName.isEmpty();
        FdisplayString = alt ? &entry.AltName : &entry.NameStr;
        FstringToInsert = alt ? &entry.AltNameQu : &entry.NameStrQu;
        FdisplayLower = alt ? &entry.AltLower : &entry.NameLower;
        FinsertLower = alt ? &entry.AltQuLower : &entry.NameQuLower;
        FNameMask = alt ? entry.AltMask : entry.NameMask;

        int priority = 0;
        // Cleared for each object, since the spans are copied into its item and must not carry
        // over from the one before.
        FColorSpanDynArray.clear();
        if (!MatchObject(priority))
            continue;
        QString display = *FdisplayString;
        QString insert = *FstringToInsert;
        // The schema is added when either the database or the schema is not the default, unless
        // the user typed it, quoted or not.
        if (catalog.SupportsSchemas && !FschemaStr->isEmpty() && (!FisDbDefault || !FisSchDefault) &&
            !FNamePart.contains(*FschemaLower) && !FNamePart.contains(*FschemaQuLower)) {
            display += QStringLiteral(" (") + *FschemaStr + QLatin1Char(')');
            insert = *FschemaStrQu + QLatin1Char('.') + insert;
        }
        // Must follow the schema step, as each step puts its text in front: "Orders" becomes
        // "sales.Orders" and then "crm.sales.Orders". The display text does not show the database.
        if (catalog.SupportsDatabases && !FdbStr->isEmpty() && !FisDbDefault && !FNamePart.contains(*FdbLower) &&
            !FNamePart.contains(*FdbQuLower))
            insert = *FdbStrQu + QLatin1Char('.') + insert;
        auto item = std::make_shared<TvxMetadataSuggestionObject>(*FdisplayLower, display, insert, entry.Object,
                                                                  entry.Image, entry.Tooltip,
                                                                  FisDbDefault && FisSchDefault, nullptr);
        item->Priority = priority;
        item->ColorSpan = FColorSpanDynArray;
        AList.Add(std::move(item));
        ++added;
    }
}

bool TvxFindMetada::MatchesDatabase(const QString &APart) const
{
    return APart == *FdbLower || APart == *FdbQuLower;
}

bool TvxFindMetada::MatchesSchema(const QString &APart) const
{
    return APart == *FschemaLower || APart == *FschemaQuLower;
}

// The part before an object name means the database in a catalog that has only databases,
// otherwise the schema.
bool TvxFindMetada::MatchesNamespace(const QString &APart) const
{
    return Catalog->DatabaseOnly() ? MatchesDatabase(APart) : MatchesSchema(APart);
}

bool TvxFindMetada::MatchesObject(const QString &APart) const
{
    return APart == *FdisplayLower || APart == *FinsertLower;
}

// An empty part fits every name, so "sales." with nothing after the dot brings the whole schema.
bool TvxFindMetada::StartsWith(const QString &APart) const
{
    return FdisplayLower->startsWith(APart) || FinsertLower->startsWith(APart);
}

bool TvxFindMetada::DbDefaultOrDatabaseOnly() const
{
    return FisDbDefault || Catalog->DatabaseOnly();
}

// ---------------------------------------------------------------------------

bool TvxFindMetadaNotExact::MatchObject(int &APriority)
{
    const int parts = PartCount();
    if (parts > 3)
        return false;
    VX_ASSERT_MSG(bool(FilterCheck), QStringLiteral("SqlTextEditor: the completion lookup has no filter check"));
    // Nothing typed: every offered object matches, with priority 0 and no coloured spans.
    if (FFilter.isEmpty())
        return true;
    bool mayMatch = true;
    // A typed character none of whose forms is in the name's mask rules out the filter check. The
    // comparison by parts below still runs, as a typed qualifier need not occur in the object
    // name.
    if (FilterNeedsAllCharacters)
        for (quint64 forms : FFilterForms)
            if ((forms & FNameMask) == 0) {
                mayMatch = false;
                break;
            }
    if (mayMatch) {
        int p1 = 0;
        if (FilterCheck(FFilter, *FdisplayString, p1, FColorSpanDynArray)) {
            APriority += p1;
            return true;
        }
        int p2 = 0;
        // The text to insert is tried only when it differs from the displayed one, for example
        // through quoting.
        if (*FdisplayString != *FstringToInsert && FilterCheck(FFilter, *FstringToInsert, p2, FColorSpanDynArray)) {
            APriority += p2;
            return true;
        }
    }
    // Spans left by a failed check must not reach an item that matches by its parts.
    FColorSpanDynArray.clear();
    const QStringList &p = FNamePart;
    // For "sales.ord" the qualifier must be equal in full while the object name need only begin
    // with "ord".
    const bool q2 = parts == 2 && MatchesNamespace(p[1]) && StartsWith(p[0]);
    const bool q3 = parts == 3 && MatchesDatabase(p[2]) && MatchesSchema(p[1]) && StartsWith(p[0]);
    // Two parts do not name a database, so they count only in the default one or where databases
    // are the only qualifier. Three parts name it and count anywhere.
    return DbDefaultOrDatabaseOnly() ? (q2 || q3) : q3;
}

bool TvxFindMetadaNotExact::MatchDatabase()
{
    const QStringList &p = FNamePart;
    // A database already typed in full is not offered again.
    if (PartCount() > 0 && MatchesDatabase(p[0]))
        return false;
    return FFilter.isEmpty() || FdbLower->startsWith(FFilter) || FdbQuLower->startsWith(FFilter);
}

bool TvxFindMetadaNotExact::MatchSchema()
{
    const QStringList &p = FNamePart;
    const int parts = PartCount();
    if (parts > 2 || (parts > 0 && MatchesSchema(p[0])))
        return false;
    // Schemas of the default database can be typed without a qualifier; those of other databases
    // are reached only through the two-part form below.
    if (FisDbDefault) {
        if (FFilter.isEmpty())
            return true;
        if (parts == 1 && (FschemaLower->startsWith(FFilter) || FschemaQuLower->startsWith(FFilter)))
            return true;
    }
    // "crm.sa" offers the schemas of crm that begin with "sa", and "crm." offers all of them,
    // since the part after the dot is empty.
    if (parts == 2 && MatchesDatabase(p[1]))
        return FschemaLower->startsWith(p[0]) || FschemaQuLower->startsWith(p[0]);
    return false;
}

// The number of parts decides what each one must be, and an empty innermost part stands for a dot
// typed after a complete name. The priority stays as the caller set it.
bool TvxFindMetadaExact::MatchObject(int &APriority)
{
    Q_UNUSED(APriority);
    const QStringList &p = FNamePart;
    const bool bothDefault = FisDbDefault && FisSchDefault;
    switch (p.size()) {
    case 1:
        // A bare name denotes only an object in the default database and schema.
        return bothDefault && MatchesObject(p[0]);
    case 2:
        // Either "sales.orders", or "orders." with the dot after an object that needs no
        // qualifier.
        return (DbDefaultOrDatabaseOnly() && MatchesNamespace(p[1]) && MatchesObject(p[0])) ||
               (bothDefault && MatchesObject(p[1]) && p[0].isEmpty());
    case 3:
        // Either "crm.sales.orders", or "sales.orders." with the closing dot.
        return (MatchesDatabase(p[2]) && MatchesSchema(p[1]) && MatchesObject(p[0])) ||
               (DbDefaultOrDatabaseOnly() && MatchesNamespace(p[2]) && MatchesObject(p[1]) && p[0].isEmpty());
    case 4:
        // Four parts make sense only as a fully qualified name with a closing dot,
        // "crm.sales.orders.".
        return MatchesDatabase(p[3]) && MatchesSchema(p[2]) && MatchesObject(p[1]) && p[0].isEmpty();
    default:
        return false;
    }
}
