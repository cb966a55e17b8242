/*
 * Gives SQL dialects their common base: default answers that a dialect overrides, and fixed
 * procedures built on those answers. Scanners and parsers are made from a class the dialect names
 * and are then configured by it. Changes to case sensitivity or version detection fire the changed
 * event unless notifications are held back. Details of catalog objects load by one of two routes:
 * if the metadata provider can run SQL, a server step is followed by a driver step, otherwise the
 * metadata provider does the whole load. The rest matches columns to objects, converts date
 * literals both ways and finds keyword lists in the resources.
 */
#include "core/vxBaseSyntaxProvider.h"

#include "core/vxIdentifiers.h"

#include "core/vxASTExpressions.h"
#include "core/vxASTLists.h"
#include "core/vxASTReferences.h"
#include "core/vxASTTokens.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "core/vxStringLiterals.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Format.h"
#include "platform/Resources.h"

#include <QLocale>
#include <QMetaObject>

using namespace vxplatform;

namespace {

// FormatArgs puts the field list at %0:s and the object at %1:s. The condition 0<>0 holds for no
// row, so the query describes its columns without returning data.
const char *const DefaultFieldsTemplate = "select %0:s from %1:s a where 0<>0";

// Used in place of pure virtual methods: a dialect that lacks a required operation can still be
// created, and fails with its class and the operation's name once the operation is called.
[[noreturn]] void RaiseAbstract(const TvxBaseSyntaxProvider *AProvider, const char *AOperation)
{
    throw Exception(QStringLiteral("Abstract error: %1.%2 is not implemented")
                        .arg(AProvider->ClassName(), QString::fromLatin1(AOperation)));
}

// The expression with every bracket around it stripped.
TSQLExpressionItem *StripBrackets(TSQLExpressionItem *AExpr)
{
    // Handles nesting, so ((x)) gives x. A null argument, or brackets with nothing inside, ends
    // the loop with null, which the dynamic_cast in the callers turns into "no match".
    while (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(AExpr))
        AExpr = brackets->LExpression;
    return AExpr;
}

// A string literal's text without its quotes (doubled quotes collapsed), when
// AExpr is a constant consisting of one string token; else false.
bool SingleStringConstant(TSQLExpressionItem *AExpr, QString &AText)
{
    auto *constant = dynamic_cast<TSQLExpressionConstant *>(StripBrackets(AExpr));
    // A constant made of several tokens is not a plain literal, so it is refused and AText stays
    // as it was.
    if (!constant || constant->Count() != 1)
        return false;
    auto *str = dynamic_cast<TastTokenString *>(constant->Items(0));
    if (!str)
        return false;
    const QString text = str->Token();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.front() == QLatin1Char('\'') && text.back() == QLatin1Char('\'')) {
        AText = UnquoteStringValue(constant->SQLContext(), text);
        return true;
    }
    // A text that does not both start and end with a single quote, such as N'x', is handed over
    // whole, prefix and quotes included.
    AText = text;
    return true;
}

// The metadata provider's operations of the catalog layer that not every
// build offers yet: each forwards when the class has the operation.
template <class P>
void ForwardGetServersList(P *AProvider, TvxBaseSQLContext *AContext, QObject *AConnection,
                           TSQLQualifiedNamesList *AList)
{
    // The test is made at compile time on the static type P, so a method declared only in a class
    // derived from P is not found. It has to sit in a template: elsewhere the branch not taken
    // would still have to compile. Without the operation a given list is emptied, so that old
    // entries are not taken for the result.
    if constexpr (requires { AProvider->GetServersList(AContext, AConnection, AList); })
        AProvider->GetServersList(AContext, AConnection, AList);
    else if (AList)
        AList->Clear();
}

template <class P>
void ForwardGetDatabasesList(P *AProvider, TvxBaseSQLContext *AContext, QObject *AConnection,
                             TSQLQualifiedNamesList *AList, TSQLQualifiedName *AServer)
{
    if constexpr (requires { AProvider->GetDatabasesList(AContext, AConnection, AList, AServer); })
        AProvider->GetDatabasesList(AContext, AConnection, AList, AServer);
    else if (AList)
        AList->Clear();
}

template <class P>
void ForwardGetSchemasList(P *AProvider, TvxBaseSQLContext *AContext, QObject *AConnection,
                           TSQLIdentifiersCollection *AList, TSQLQualifiedName *AFromDatabase)
{
    if constexpr (requires { AProvider->GetSchemasList(AContext, AConnection, AList, AFromDatabase); })
        AProvider->GetSchemasList(AContext, AConnection, AList, AFromDatabase);
    else if (AList)
        AList->Clear();
}

template <class P>
void ForwardLoadMetadataObjects(P *AProvider, TvxBaseSQLContext *AContext, QObject *AConnection,
                                TvxMetadataContainer *AContainer, TvxMetadataFilter *AFilter,
                                TSQLQualifiedName *ADatabase)
{
    // Without the operation nothing happens: unlike the list loaders above, this one does not
    // clear the container.
    if constexpr (requires { AProvider->LoadMetadataObjects(AContext, AConnection, AContainer, AFilter, ADatabase); })
        AProvider->LoadMetadataObjects(AContext, AConnection, AContainer, AFilter, ADatabase);
}

template <class P>
void ForwardLoadMetadataRelations(P *AProvider, TvxBaseSQLContext *AContext, QObject *AConnection,
                                  TvxMetadataContainer *AContainer, TvxMetadataFilter *AFilter,
                                  TSQLQualifiedName *ADatabase)
{
    if constexpr (requires {
                      AProvider->LoadMetadataRelations(AContext, AConnection, AContainer, AFilter, ADatabase);
                  })
        AProvider->LoadMetadataRelations(AContext, AConnection, AContainer, AFilter, ADatabase);
}

template <class P>
TSQLQualifiedName *ForwardGetDefaultDatabaseName(P *AProvider, TvxBaseSQLContext *AContext, QObject *AConnection)
{
    // The result type is part of the test, so a method of this name that returns something else
    // counts as absent and the answer is null.
    if constexpr (requires {
                      { AProvider->GetDefaultDatabaseName(AContext, AConnection) }
                          -> std::convertible_to<TSQLQualifiedName *>;
                  })
        return AProvider->GetDefaultDatabaseName(AContext, AConnection);
    else
        return nullptr;
}

template <class P>
void ForwardGetDefaultSchemaNames(P *AProvider, TvxBaseSQLContext *AContext, QObject *AConnection,
                                  TSQLIdentifiersCollection *AList)
{
    if constexpr (requires { AProvider->GetDefaultSchemaNames(AContext, AConnection, AList); })
        AProvider->GetDefaultSchemaNames(AContext, AConnection, AList);
    else if (AList)
        AList->Clear();
}

// The cached query-fields loader of the metadata provider; the plain loader
// when there is no cache; nothing while the provider loads no query fields.
template <class P>
void ForwardLoadFieldsForQuery(P *AProvider, TvxBaseSQLContext *AContext, QObject *AConnection,
                               const QString &AQuery, TvxMetadataFieldsList *AFieldsList)
{
    // The choice is made at compile time. With neither loader present the list stays as it came
    // in; it is not cleared.
    if constexpr (requires { AProvider->LoadFieldsForQueryCache(AContext, AConnection, AQuery, AFieldsList); })
        AProvider->LoadFieldsForQueryCache(AContext, AConnection, AQuery, AFieldsList);
    else if constexpr (requires { AProvider->LoadFieldsForQuery(AContext, AConnection, AQuery, AFieldsList); })
        AProvider->LoadFieldsForQuery(AContext, AConnection, AQuery, AFieldsList);
}

// "hh:nn:ss" with the current time separator.
QString TimeFormat()
{
    QString separator = QLocale().timeFormat(QLocale::ShortFormat);
    // The first character of the short format that is not a letter separates
    // the parts; ":" when the locale's format has none.
    QChar sep = QLatin1Char(':');
    // For the short format H:mm the H is skipped, the colon is taken and the search ends; for H.mm
    // the result is the dot.
    for (const QChar c : separator)
        if (!c.isLetter() && !c.isSpace()) {
            sep = c;
            break;
        }
    // In Qt, hh is the 24-hour form as long as the format has no AM/PM mark. A single arg call
    // fills both %1 places, so a dot gives hh.mm.ss.
    return QStringLiteral("hh%1mm%1ss").arg(sep);
}

} // namespace

// ---------------------------------------------------------------------------
// Life

TvxBaseSyntaxProvider::TvxBaseSyntaxProvider(QObject *AOwner)
    : QObject(AOwner),
      fExtenderCache(std::make_unique<std::atomic<const TastNodeClass *>[]>(kExtenderCacheSize)),
      fOnChangedEvent(std::make_unique<TvxNotificationEvent>()),
      fOnDestroyEvent(std::make_unique<TvxNotificationEvent>()),
      fQueryToLoadFieldsTemplateDefault(QString::fromLatin1(DefaultFieldsTemplate))
{
    // Inside a base constructor the virtual metaObject() still answers for this class, so the log
    // context is made with this class's name for derived dialects too.
    fLog.SetContext(TvxLogHelper::MakeContext(ClassName(), this));
    // On after creation wherever the dialect can detect the version (the
    // property reads it and-ed with CanDetectServerVersion, which a base
    // constructor cannot ask the dialect yet).
    fDetectServerVersion = true;
}

TvxBaseSyntaxProvider::~TvxBaseSyntaxProvider()
{
    // The derived dialect's part is already destroyed here, so a handler may use the pointer as
    // this base class but cannot count on the dialect's overrides.
    fOnDestroyEvent->Fire(this);
}

void TvxBaseSyntaxProvider::Assign(QObject *ASource)
{
    // A null source or one of another class fails the assertion. The fields query template and the
    // registered extenders are not copied; they stay the target's own.
    auto *source = qobject_cast<TvxBaseSyntaxProvider *>(ASource);
    VX_ASSERT_MSG(source != nullptr, QStringLiteral("Cannot assign to a syntax provider"));
    SetIdentCaseSens(source->IdentCaseSens());
    SetDenyIntoClause(source->DenyIntoClause());
    // This setter limits the value to what the target dialect can detect, so a true from the
    // source may arrive here as false.
    WriteDetectServerVersion(source->DetectServerVersion());
    SetAppendLimitsForFieldsQuery(source->AppendLimitsForFieldsQuery());
}

QString TvxBaseSyntaxProvider::ClassName() const
{
    // metaObject() is virtual, so a dialect with its own meta-object gets its own name without
    // overriding this method.
    return QString::fromLatin1(metaObject()->className());
}

// ---------------------------------------------------------------------------
// Properties

QString TvxBaseSyntaxProvider::QueryToLoadFieldsTemplate() const
{
    return fQueryToLoadFieldsTemplate.isEmpty() ? fQueryToLoadFieldsTemplateDefault : fQueryToLoadFieldsTemplate;
}

void TvxBaseSyntaxProvider::SetQueryToLoadFieldsTemplate(const QString &AValue)
{
    // Compares with the template in force, which may be the default. The default itself is stored
    // as an empty own value, so a default that changes later shows through, and passing an empty
    // text goes back to it.
    if (AValue == QueryToLoadFieldsTemplate())
        return;
    if (AValue == fQueryToLoadFieldsTemplateDefault)
        fQueryToLoadFieldsTemplate.clear();
    else
        fQueryToLoadFieldsTemplate = AValue;
}

void TvxBaseSyntaxProvider::WriteIdentCaseSens(TvxIdentCaseSensitivity AValue)
{
    if (AValue == fIdentCaseSens)
        return;
    // The value is stored before the event fires, so a listener that asks back already gets the
    // new rules. Setting the present value again fires nothing.
    fIdentCaseSens = AValue;
    SendNotifications();
}

QString TvxBaseSyntaxProvider::GetQuoteBegin() const
{
    return QStringLiteral("\"");
}

QString TvxBaseSyntaxProvider::GetIdentifierQuoteChars() const
{
    // Follows the dialect's opening quote: one that opens names with [ gets [ here without a
    // further override. Only the first character is taken.
    return GetQuoteBegin().left(1);
}

QString TvxBaseSyntaxProvider::GetQuoteEnd() const
{
    return QStringLiteral("\"");
}

void TvxBaseSyntaxProvider::WriteDetectServerVersion(bool AValue)
{
    // The comparison is between effective values, and the old one must be read before the store.
    // Asking for true where the dialect cannot detect a version gives false against false: no
    // event fires, yet the raw field, which the constructor set to true, is still brought down to
    // false.
    const bool value = AValue && CanDetectServerVersion();
    const bool changed = value != DetectServerVersion();
    fDetectServerVersion = value;
    if (!changed)
        return;
    SendNotifications();
}

// ---------------------------------------------------------------------------
// Non-virtual operations

std::unique_ptr<TvxBaseScanner> TvxBaseSyntaxProvider::CreateScanner()
{
    // The dialect names the class and then sets up the new object in SetScannerParams. A dialect
    // that names none gets an exception here rather than a null scanner; the caller owns the
    // result.
    TvxBaseScannerClass scannerClass = GetScannerClass();
    if (!scannerClass)
        RaiseAbstract(this, "GetScannerClass");
    std::unique_ptr<TvxBaseScanner> scanner = scannerClass();
    SetScannerParams(scanner.get());
    return scanner;
}

std::unique_ptr<TvxBaseParser> TvxBaseSyntaxProvider::CreateParser(TvxBaseScanner *AScanner,
                                                                  TvxBaseSQLContext *ASQLContext)
{
    // Works like CreateScanner but needs a scanner that already exists, so that one has to be
    // created first.
    TvxBaseParserClass parserClass = GetParserClass();
    if (!parserClass)
        RaiseAbstract(this, "GetParserClass");
    std::unique_ptr<TvxBaseParser> parser = parserClass(AScanner, ASQLContext);
    SetParserParams(parser.get());
    return parser;
}

void TvxBaseSyntaxProvider::SendNotifications()
{
    // An event held back by the flag is not queued. Whoever sets the flag must call this again
    // after clearing it if listeners have to know.
    if (!fPreventNotifications)
        fOnChangedEvent->Fire(this);
}

void TvxBaseSyntaxProvider::RegisterExtender(const TastNodeClass &ANodeClass, const TastNodeClass &AExtenderClass)
{
    // Passing false looks for an entry of exactly this class, so an extender on a base class does
    // not stop a derived class from getting its own.
    if (FindExtenderClass(&ANodeClass, false))
        throw Exception(QStringLiteral("Extender for \"%1\" already registered!").arg(ANodeClass.Name()));
    fItems.emplace_back(&ANodeClass, &AExtenderClass);
    // A new entry can change the answer for classes derived from ANodeClass too, cached "none"
    // answers among them, so the whole cache is emptied and not one cell. The entry list has no
    // lock: registration must not overlap with lookups in other threads.
    for (int i = 0; i < kExtenderCacheSize; ++i)
        fExtenderCache[i].store(nullptr, std::memory_order_relaxed);
}

bool TvxBaseSyntaxProvider::IsIdentifiersCaseSensitive() const
{
    // Under other settings case does not count, not even for quoted names: GetIdString then folds
    // both kinds to upper case.
    const TvxIdentCaseSensitivity v = IdentCaseSens();
    return v == icsSensitiveUpperCase || v == icsSensitiveLowerCase;
}

bool TvxBaseSyntaxProvider::IsNonQuotedIdentifiersToUpperCase() const
{
    return IdentCaseSens() == icsSensitiveUpperCase;
}

QString TvxBaseSyntaxProvider::TokenToString(TastToken *AToken) const
{
    if (!AToken)
        return QString();
    // Folding concerns unquoted identifiers only; keywords, numbers and quoted names come back as
    // written.
    auto *identifier = dynamic_cast<TastTokenIdentifier *>(AToken);
    if (!identifier || identifier->CaseSensitive())
        return AToken->Token();
    switch (IdentCaseSens()) {
    case icsSensitiveUpperCase:
        return AToken->Token().toUpper();
    case icsSensitiveLowerCase:
        return AToken->Token().toLower();
    // Here the spelling is kept, so Abc stays Abc, whereas TastTokenIdentifier::GetIdString gives
    // ABC for comparison.
    default:
        return AToken->Token();
    }
}

QString TvxBaseSyntaxProvider::NormalizeUnionOperator(const QString &unionOperator)
{
    QStringList operators;
    GetUnionOperatorsList(operators);
    // Turns the operator into the dialect's own spelling: with the base list, "union all" gives
    // "Union All". An operator that is not in the list comes back unchanged.
    for (const QString &op : operators)
        if (op.compare(unionOperator, Qt::CaseInsensitive) == 0)
            return op;
    return unionOperator;
}

QString TvxBaseSyntaxProvider::GetUnionOperatorIconName(const QString &unionOperator)
{
    // Upper case makes the match independent of the spelling in GetUnionOperatorsList. Words must
    // be parted by a single space, and an unknown operator gives an empty name.
    const QString op = unionOperator.toUpper();
    if (op == QLatin1String("UNION"))
        return QStringLiteral("VXQB_UNION");
    if (op == QLatin1String("UNION ALL"))
        return QStringLiteral("VXQB_UNIONALL");
    if (op == QLatin1String("EXCEPT") || op == QLatin1String("MINUS"))
        return QStringLiteral("VXQB_EXCEPT");
    if (op == QLatin1String("EXCEPT ALL"))
        return QStringLiteral("VXQB_EXCEPTALL");
    if (op == QLatin1String("INTERSECT"))
        return QStringLiteral("VXQB_INTERSECT");
    if (op == QLatin1String("INTERSECT ALL"))
        return QStringLiteral("VXQB_INTERSECTALL");
    return QString();
}

QString TvxBaseSyntaxProvider::ExtractCastLiteral(TSQLExpressionItem *AExpr, const QString &ATypeName)
{
    // Reads the text back out of a form such as cast('x' as date), with or without brackets around
    // it. The result is empty when nothing matches, so an empty literal cannot be told from a
    // mismatch.
    auto *cast = dynamic_cast<TSQLExpressionCast *>(StripBrackets(AExpr));
    if (!cast || !cast->CastToType)
        return QString();
    bool typeMatches = false;
    // A type of one part may hold that part as a bare token or as a qualified name with a single
    // item, so both are tried, without regard to case.
    auto *standard = dynamic_cast<TSQLTypeStandard *>(cast->CastToType.get());
    if (standard && standard->Tokens && standard->Tokens->Count() == 1) {
        TastNode *part = standard->Tokens->Items(0);
        if (auto *token = dynamic_cast<TastToken *>(part))
            typeMatches = token->Token().compare(ATypeName, Qt::CaseInsensitive) == 0;
        else if (auto *name = dynamic_cast<TSQLQualifiedName *>(part))
            typeMatches = name->Count() == 1 && name->Items(0) &&
                          name->Items(0)->Token().compare(ATypeName, Qt::CaseInsensitive) == 0;
    } else if (TvxBaseSQLContext *context = cast->SQLContext()) {
        // Other shapes, a standard type of several parts among them, are compared by their whole
        // SQL text. A type that prints as "timestamp with time zone" therefore does not match
        // TimeStamp.
        typeMatches = cast->CastToType->SimpleSQL(context->SQLBuilderExpressionForServer())
                          .compare(ATypeName, Qt::CaseInsensitive) == 0;
    }
    if (!typeMatches)
        return QString();
    QString text;
    if (!SingleStringConstant(cast->LExpression, text))
        return QString();
    return text;
}

QString TvxBaseSyntaxProvider::ExtractFunctionLiteral(TSQLExpressionItem *AExpr, const QString &AFunctionName)
{
    // For the name to_date, the call to_date('x', 'f') gives x: only the first parameter is read
    // and later ones are ignored. A function name with more than one part does not match.
    auto *function = dynamic_cast<TSQLExpressionFunction *>(StripBrackets(AExpr));
    if (!function || !function->Name || function->Name->Count() != 1 || !function->Name->Items(0))
        return QString();
    if (function->Name->Items(0)->Token().compare(AFunctionName, Qt::CaseInsensitive) != 0)
        return QString();
    if (!function->Params || function->Params->Count() < 1)
        return QString();
    QString text;
    // The cast gives null for a parameter that is no expression, and SingleStringConstant answers
    // false to that.
    if (!SingleStringConstant(dynamic_cast<TSQLExpressionItem *>(function->Params->Items(0)), text))
        return QString();
    return text;
}

// ---------------------------------------------------------------------------
// Virtual operations

TvxBaseScannerClass TvxBaseSyntaxProvider::GetScannerClass() const
{
    // Null makes CreateScanner raise, so a dialect that scans text has to override this.
    return nullptr;
}

TvxBaseParserClass TvxBaseSyntaxProvider::GetParserClass() const
{
    // As with the scanner class, null makes CreateParser raise.
    return nullptr;
}

// CreateScanner calls this on each new scanner before handing it out; the base has nothing to set.
void TvxBaseSyntaxProvider::SetScannerParams(TvxBaseScanner *) {}

void TvxBaseSyntaxProvider::SetParserParams(TvxBaseParser *) {}

std::vector<int> TvxBaseSyntaxProvider::GetStringTokenIds() const
{
    RaiseAbstract(this, "GetStringTokenIds");
}

// Only the address of this object matters. In a cache cell it means "searched, none found", while
// null means "not searched yet"; without the difference, a class that has no extender would be
// searched for on every call.
const TastNodeClass TvxBaseSyntaxProvider::sNoExtender("", nullptr, nullptr);

const TastNodeClass *TvxBaseSyntaxProvider::FindExtenderClass(const TastNodeClass *ANodeClass,
                                                              bool FromParent) const
{
    const int index = ANodeClass->Index();
    // The cache keeps answers of the search that includes parent classes. Exact lookups, and
    // classes whose index lies past the end of the cache, take the linear search each time.
    if (!FromParent || index >= kExtenderCacheSize)
        return SearchExtenderClass(ANodeClass, FromParent);
    std::atomic<const TastNodeClass *> &cell = fExtenderCache[index];
    // Acquire here pairs with the release below. Two threads may both find the cell empty and
    // search; they reach the same entry, so the second store changes nothing.
    const TastNodeClass *known = cell.load(std::memory_order_acquire);
    if (!known) {
        const TastNodeClass *found = SearchExtenderClass(ANodeClass, true);
        known = found ? found : &sNoExtender;
        cell.store(known, std::memory_order_release);
    }
    return known == &sNoExtender ? nullptr : known;
}

const TastNodeClass *TvxBaseSyntaxProvider::SearchExtenderClass(const TastNodeClass *ANodeClass,
                                                                bool FromParent) const
{
    const TastNodeClass *candidate = nullptr;
    int candidateDistance = -1;
    // An entry for the class itself wins at once, wherever it stands in the list. Otherwise the
    // nearest ancestor is kept: with entries at distance 3 and then 1, the second replaces the
    // first, while at equal distance the earlier entry stays.
    for (const TastClassToExtenderEntry &entry : fItems) {
        if (entry.NodeClass == ANodeClass)
            return entry.ExtenderClass;
        if (!FromParent)
            continue;
        const int distance = ANodeClass->DistanceTo(entry.NodeClass);
        if (distance > 0 && (candidate == nullptr || distance < candidateDistance)) {
            candidate = entry.ExtenderClass;
            candidateDistance = distance;
        }
    }
    return FromParent ? candidate : nullptr;
}

void TvxBaseSyntaxProvider::GetStarAggregateNames(QStringList &Names)
{
    Names.clear();
    // Count is also listed among the prefixed aggregates, because it takes a star as well as an
    // argument.
    Names << QStringLiteral("Count");
}

void TvxBaseSyntaxProvider::Get1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
}

void TvxBaseSyntaxProvider::GetPrefixed1ParamAggregateNames(QStringList &Names)
{
    Names.clear();
    Names << QStringLiteral("Avg") << QStringLiteral("Count") << QStringLiteral("Max") << QStringLiteral("Min")
          << QStringLiteral("Sum");
}

// Leaves Names untouched, where the neighbouring defaults clear the list first.
void TvxBaseSyntaxProvider::GetMultiParamAggregateNames(QStringList &) {}

void TvxBaseSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    Names.clear();
}

void TvxBaseSyntaxProvider::GetComparisonOperators(QStringList &sl)
{
    sl.clear();
    sl << QStringLiteral("=") << QStringLiteral(">") << QStringLiteral(">=") << QStringLiteral("<")
       << QStringLiteral("<=") << QStringLiteral("<>");
}

void TvxBaseSyntaxProvider::GetUnionOperatorsList(QStringList &sl)
{
    sl.clear();
    // This spelling is what NormalizeUnionOperator hands back. A dialect with further operators
    // overrides the list.
    sl << QStringLiteral("Union") << QStringLiteral("Union All");
}

int TvxBaseSyntaxProvider::FindFieldInFieldsList(TSQLObjectColumn *AField, TvxMetadataFieldsList *AFieldsList)
{
    VX_ASSERT(AField != nullptr && AFieldsList != nullptr);
    TvxBaseSQLContext *context = AField->SQLContext();
    // The first pass compares whole names over the full list, so a field's real name wins over an
    // alternative name that stands earlier in the list.
    for (int i = 0; i < AFieldsList->Count(); ++i)
        if (context->IsQualifiedNamesEqual(AFieldsList->Items(i)->Name(), AField))
            return i;
    // An alternative name is a single identifier, so only a column of one part can match it in the
    // second pass.
    if (AField->Count() != 1 || !AField->Items(0))
        return -1;
    for (int i = 0; i < AFieldsList->Count(); ++i) {
        TvxMetadataField *field = AFieldsList->Items(i);
        if (field->AltName().isEmpty())
            continue;
        if (TastTokenIdentifier *alt = field->AltNameId())
            if (context->CompareTokens(alt, AField->Items(0)) == 0)
                return i;
    }
    return -1;
}

namespace {

// Whether APrefix is a strict prefix of AList, token by token.
bool IsStrictTokenPrefix(TvxBaseSQLContext *AContext, const QList<TastToken *> &APrefix,
                         const QList<TastToken *> &AList)
{
    // An empty prefix is refused, since it would match every column. Equal length is refused too,
    // because a token must be left over for the column itself.
    if (APrefix.isEmpty() || APrefix.size() >= AList.size())
        return false;
    for (qsizetype i = 0; i < APrefix.size(); ++i)
        if (AContext->CompareTokens(APrefix[i], AList[i]) != 0)
            return false;
    return true;
}

} // namespace

int TvxBaseSyntaxProvider::IsColumnOfDBObject(TSQLObjectColumn *Column, TSQLDatabaseObject *DBObject)
{
    VX_ASSERT(Column != nullptr && DBObject != nullptr);
    // Returns how many leading parts of the column name the object, or -1 if it is not a column of
    // it. A name of one part has no qualifier, so there is nothing to compare.
    if (Column->Count() < 2)
        return -1;
    TvxBaseSQLContext *context = Column->SQLContext();
    QList<TastToken *> objectTokens;
    QList<TastToken *> columnTokens;
    DBObject->GetAllTokensToCompare(objectTokens);
    Column->GetAllTokensToCompare(columnTokens);
    if (IsStrictTokenPrefix(context, objectTokens, columnTokens))
        return static_cast<int>(objectTokens.size());

    // The column may leave out the default database or schema, and those defaults are known only
    // to the catalog; without it, the direct match above was the only chance.
    TvxMetadataContainer *catalog = context->MetadataContainer();
    if (!catalog)
        return -1;
    TSQLQualifiedName *database = catalog->DefaultDatabaseName();
    QList<TastToken *> databaseTokens;
    if (database)
        database->GetTokensToCompare(databaseTokens);
    const int databaseCount = static_cast<int>(databaseTokens.size());

    // With object tokens db, s, t, column tokens s, t, c and the default database db, the joined
    // list db, s, t, c starts with the object. The added database is taken off again, 3 - 1 = 2,
    // because the caller counts parts of the column as written.
    QList<TastToken *> prefixed = databaseTokens + columnTokens;
    if (IsStrictTokenPrefix(context, objectTokens, prefixed))
        return static_cast<int>(objectTokens.size()) - databaseCount;

    if (TSQLIdentifiersCollection *schemas = catalog->DefaultSchemaNames()) {
        for (int i = 0; i < schemas->Count(); ++i) {
            auto *schema = dynamic_cast<TastToken *>(schemas->Items(i));
            if (!schema)
                continue;
            // The list is built afresh for each default schema, and the first match ends the
            // search. For the object db, s, t and the column t, c, adding db and s gives a match,
            // and 3 - 1 - 1 = 1 part of the column names the object.
            QList<TastToken *> withSchema = databaseTokens;
            withSchema.append(schema);
            withSchema += columnTokens;
            if (IsStrictTokenPrefix(context, objectTokens, withSchema))
                return static_cast<int>(objectTokens.size()) - databaseCount - 1;
        }
    }
    return -1;
}

void TvxBaseSyntaxProvider::ConnectionChanged(TvxBaseMetadataProvider *) {}

bool TvxBaseSyntaxProvider::IsValidIdentInternal(const QString &) const
{
    // The base puts no limit of its own on names; a dialect narrows this down.
    return true;
}

QString TvxBaseSyntaxProvider::GetDatabaseNameSeparator() const
{
    return QStringLiteral(".");
}

QString TvxBaseSyntaxProvider::GetObjectNameSeparator() const
{
    return QStringLiteral(".");
}

QString TvxBaseSyntaxProvider::GetSimpleEmptyFromSubquery() const
{
    return QStringLiteral("(SELECT NULL)");
}

QString TvxBaseSyntaxProvider::GetUpperCaseFunctionName() const
{
    return QStringLiteral("upper");
}

QString TvxBaseSyntaxProvider::GetEditPropsFormClass(QObject *)
{
    return QString();
}

QString TvxBaseSyntaxProvider::QuoteStringValue(const QString &AText) const
{
    // In a dialect where a backslash starts an escape inside strings, quoting must follow a
    // different rule, so the dialect's answer is passed along.
    return QuoteStringLiteral(AText, IsBackslashEscapeInStrings());
}

QString TvxBaseSyntaxProvider::ServerName() const
{
    return ClassName();
}

TvxSyntaxSupportConectedServer TvxBaseSyntaxProvider::IsSupportConnectedServer(TvxBaseMetadataProvider *, QObject *)
{
    // The base neither claims nor denies support, as it has no means to examine the server.
    return scsDontKnow;
}

// ---------------------------------------------------------------------------
// Probe queries

QString TvxBaseSyntaxProvider::GetQueryToLoadFieldsForObject(const QString &AFieldName,
                                                             const QString &AObjectExpression)
{
    // An empty field name asks for all columns.
    const QString fields = AFieldName.isEmpty() ? QStringLiteral("*") : AFieldName;
    // Without the limits the query has no condition that holds rows back: for the object T it
    // reads "select * from T a".
    if (!AppendLimitsForFieldsQuery())
        return QStringLiteral("select ") + fields + QStringLiteral(" from ") + AObjectExpression +
               QStringLiteral(" a");
    QString templ = QueryToLoadFieldsTemplate();
    // The markers {0} and {1} are accepted as a second spelling and changed into the form
    // FormatArgs reads. With the default template, T gives "select * from T a where 0<>0".
    templ.replace(QStringLiteral("{0}"), QStringLiteral("%0:s"));
    templ.replace(QStringLiteral("{1}"), QStringLiteral("%1:s"));
    return FormatArgs(templ, fields, AObjectExpression);
}

QString TvxBaseSyntaxProvider::GetQueryToLoadFieldsForTable(const QString &AFieldName, const QString &ATableName)
{
    // Tables, views and synonyms share one query here; the separate methods let a dialect change
    // it for one kind alone.
    return GetQueryToLoadFieldsForObject(AFieldName, ATableName);
}

QString TvxBaseSyntaxProvider::GetQueryToLoadFieldsForView(const QString &AFieldName, const QString &AViewName)
{
    return GetQueryToLoadFieldsForObject(AFieldName, AViewName);
}

QString TvxBaseSyntaxProvider::GetQueryToLoadFieldsForProcedure(const QString &AFieldName,
                                                                const QString &AProcedureExpression,
                                                                const QString &AParams)
{
    // For P with the parameters "1, 2" the call is P(1, 2). Without parameters it is P() or plain
    // P, as the dialect allows. The wrapper is applied to the finished call, brackets included,
    // and its result takes the place of the object in the query.
    QString call = AProcedureExpression;
    if (!AParams.isEmpty() || IsSupportEmptyBracketsInStoredProcs())
        call += QLatin1Char('(') + AParams + QLatin1Char(')');
    return GetQueryToLoadFieldsForObject(AFieldName, CreateWrapperForStoredProc(call));
}

QString TvxBaseSyntaxProvider::GetQueryToLoadFieldsForSynonym(const QString &AFieldName,
                                                              const QString &ASynonymName)
{
    return GetQueryToLoadFieldsForObject(AFieldName, ASynonymName);
}

// ---------------------------------------------------------------------------
// Catalog loading

TvxBaseMetadataProvider *TvxBaseSyntaxProvider::RequireMetadataProvider(TvxBaseSQLContext *ASQLContext,
                                                                        const QString &AOperation)
{
    VX_ASSERT(ASQLContext != nullptr);
    TvxBaseMetadataProvider *provider = ASQLContext->MetadataProvider();
    // Callers use the result unchecked, so a missing provider has to end in an exception. The
    // operation's name goes into the log, as the message of the exception is not given it.
    if (!provider) {
        fLog.Error(QStringLiteral("SyntaxProvider.%1: no metadata provider").arg(AOperation));
        throw Exception(vxQBMsg::NoMetadataProvider());
    }
    return provider;
}

void TvxBaseSyntaxProvider::GetServersList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                           TSQLQualifiedNamesList *AServersList)
{
    // In these catalog methods a missing metadata provider is a broken precondition and fails an
    // assertion, unlike in RequireMetadataProvider, which raises an ordinary exception.
    VX_ASSERT(ASQLContext != nullptr && ASQLContext->MetadataProvider() != nullptr);
    fLog.Debug(QStringLiteral("SyntaxProvider.GetServersList: fallback to MetadataProvider.GetServersList"));
    ForwardGetServersList(ASQLContext->MetadataProvider(), ASQLContext, AConnection, AServersList);
}

void TvxBaseSyntaxProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                             TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer)
{
    VX_ASSERT(ASQLContext != nullptr && ASQLContext->MetadataProvider() != nullptr);
    fLog.Debug(QStringLiteral("SyntaxProvider.GetDatabasesList: fallback to MetadataProvider.GetDatabasesList"));
    ForwardGetDatabasesList(ASQLContext->MetadataProvider(), ASQLContext, AConnection, ADatabasesList, AServer);
}

void TvxBaseSyntaxProvider::GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                           TSQLIdentifiersCollection *ASchemasList, TSQLQualifiedName *AFromDatabase)
{
    VX_ASSERT(ASQLContext != nullptr && ASQLContext->MetadataProvider() != nullptr);
    fLog.Debug(QStringLiteral("SyntaxProvider.GetSchemasList: fallback to MetadataProvider.GetSchemasList"));
    ForwardGetSchemasList(ASQLContext->MetadataProvider(), ASQLContext, AConnection, ASchemasList, AFromDatabase);
}

void TvxBaseSyntaxProvider::NotifyMetadataObjectsLoaded(QObject *, TvxMetadataContainer *, TvxMetadataFilter *,
                                                        TSQLQualifiedName *)
{
}

void TvxBaseSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                TvxMetadataContainer *AMetadataContainer,
                                                TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    VX_ASSERT(ASQLContext != nullptr && ASQLContext->MetadataProvider() != nullptr);
    fLog.Debug(
        QStringLiteral("SyntaxProvider.LoadMetadataObjects: fallback to MetadataProvider.LoadMetadataObjects"));
    // If the metadata provider's class has no such operation, the container keeps what it held and
    // no error is raised.
    ForwardLoadMetadataObjects(ASQLContext->MetadataProvider(), ASQLContext, AConnection, AMetadataContainer,
                               AMetadataFilter, ADatabase);
}

void TvxBaseSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataContainer *AMetadataContainer,
                                                  TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    VX_ASSERT(ASQLContext != nullptr && ASQLContext->MetadataProvider() != nullptr);
    fLog.Debug(
        QStringLiteral("SyntaxProvider.LoadMetadataRelations: fallback to MetadataProvider.LoadMetadataRelations"));
    ForwardLoadMetadataRelations(ASQLContext->MetadataProvider(), ASQLContext, AConnection, AMetadataContainer,
                                 AMetadataFilter, ADatabase);
}

void TvxBaseSyntaxProvider::LoadMetadataFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                         TvxMetadataContainer *AMetadataContainer,
                                                         TvxMetadataFilter *, TSQLQualifiedName *)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataContainer != nullptr);
    // Covers tables and views; system objects and other kinds, such as procedures and synonyms,
    // are passed over. The filter and the database do not narrow the loop, which runs over
    // whatever the container holds.
    for (int i = 0; i < AMetadataContainer->Count(); ++i) {
        TvxMetadataObject *object = AMetadataContainer->Items(i);
        if (object->System())
            continue;
        if (auto *table = dynamic_cast<TvxMetadataTable *>(object))
            LoadMetadataForTable(ASQLContext, AConnection, table);
        else if (auto *view = dynamic_cast<TvxMetadataView *>(object))
            LoadMetadataForView(ASQLContext, AConnection, view);
    }
}

void TvxBaseSyntaxProvider::LoadMetadataCustomAggregateNames(TvxBaseSQLContext *, QObject *,
                                                             TvxMetadataContainer *, TSQLQualifiedName *)
{
}

void TvxBaseSyntaxProvider::LoadObjectDetails(const QString &AOperation, TvxBaseSQLContext *ASQLContext,
                                              TvxMetadataObject *AObject, const std::function<void()> &AFromServer,
                                              const std::function<void()> &AFromDriver)
{
    const QString fullName = AObject->FullNameStr();
    fLog.Debug(QStringLiteral("SyntaxProvider.%1: loading FIELDS from SERVER: %2").arg(AOperation, fullName));
    // A lost connection ends the load: the next query cannot run either.
    try {
        // A failed server step is logged and the driver step still gets its turn, so one bad
        // catalog query does not leave the object without details.
        AFromServer();
    } catch (const Exception &e) {
        RethrowIfConnectionLost(e);
        fLog.Exception(QStringLiteral("SyntaxProvider.%1 (server)").arg(AOperation), e);
    }
    fLog.Debug(QStringLiteral("SyntaxProvider.%1: loading FIELDS from DRIVER: %2").arg(AOperation, fullName));
    try {
        // This step runs after a successful server step as well. If it should only fill a gap, the
        // caller's function has to test for that itself, as the ones for tables and views do.
        AFromDriver();
    } catch (const Exception &e) {
        RethrowIfConnectionLost(e);
        fLog.Exception(QStringLiteral("SyntaxProvider.%1 (driver)").arg(AOperation), e);
    }
    (void)ASQLContext;
}

namespace {

// Clears a list inside its own update and fills it with the loaders, unless
// it is loaded already.
template <class TList, class F>
void ReloadList(TList *AList, F AFill)
{
    // A loaded list is left alone, so asking again for the same object costs no query. To force a
    // new load, the list's loaded state has to be reset first.
    if (!AList || AList->Loaded())
        return;
    {
        // The braces end the list's update right after the clearing, before AFill starts to add
        // items.
        TvxUpdateScope scope(AList);
        AList->Clear();
    }
    AFill();
}

} // namespace

void TvxBaseSyntaxProvider::LoadMetadataForTable(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 TvxMetadataTable *AMetadataTable)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataTable != nullptr);
    const QString op = QStringLiteral("LoadMetadataForTable");
    TvxBaseMetadataProvider *provider = RequireMetadataProvider(ASQLContext, op);
    // A provider that cannot run SQL does the whole load by itself, so this route skips the server
    // step, the separate driver step and the update scope below.
    if (!provider->CanExecSQL()) {
        fLog.Debug(QStringLiteral("SyntaxProvider.%1: fallback to MetadataProvider.%1").arg(op));
        provider->LoadMetadataForTable(ASQLContext, AConnection, AMetadataTable);
        return;
    }
    // The scope spans the whole load, and its destructor also runs when a lost connection sends an
    // exception through here.
    TvxUpdateScope scope(AMetadataTable);
    // The functions capture by reference. That holds because ReloadList and LoadObjectDetails call
    // them at once and keep none of them past this method.
    ReloadList(AMetadataTable->OwnFields(), [&] {
        LoadObjectDetails(
            op, ASQLContext, AMetadataTable,
            [&] { LoadFieldsForTableFromServer(ASQLContext, AConnection, AMetadataTable); },
            [&] {
                // The driver describes only what the catalog query did not.
                if (AMetadataTable->OwnFields()->Count() == 0)
                    provider->LoadFieldsForTableFromDriver(ASQLContext, AConnection, AMetadataTable);
            });
    });
}

void TvxBaseSyntaxProvider::LoadMetadataForView(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                TvxMetadataView *AMetadataView)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataView != nullptr);
    const QString op = QStringLiteral("LoadMetadataForView");
    TvxBaseMetadataProvider *provider = RequireMetadataProvider(ASQLContext, op);
    if (!provider->CanExecSQL()) {
        fLog.Debug(QStringLiteral("SyntaxProvider.%1: fallback to MetadataProvider.%1").arg(op));
        provider->LoadMetadataForView(ASQLContext, AConnection, AMetadataView);
        return;
    }
    TvxUpdateScope scope(AMetadataView);
    ReloadList(AMetadataView->OwnFields(), [&] {
        LoadObjectDetails(
            op, ASQLContext, AMetadataView,
            [&] { LoadFieldsForViewFromServer(ASQLContext, AConnection, AMetadataView); },
            [&] {
                // As for tables, the driver is asked only when the server step added nothing, so
                // no column is listed twice.
                if (AMetadataView->OwnFields()->Count() == 0)
                    provider->LoadFieldsForViewFromDriver(ASQLContext, AConnection, AMetadataView);
            });
    });
}

void TvxBaseSyntaxProvider::LoadMetadataForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                     TvxMetadataProcedure *AMetadataProcedure)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataProcedure != nullptr);
    const QString op = QStringLiteral("LoadMetadataForProcedure");
    TvxBaseMetadataProvider *provider = RequireMetadataProvider(ASQLContext, op);
    if (!provider->CanExecSQL()) {
        fLog.Debug(QStringLiteral("SyntaxProvider.%1: fallback to MetadataProvider.%1").arg(op));
        provider->LoadMetadataForProcedure(ASQLContext, AConnection, AMetadataProcedure);
        return;
    }
    TvxUpdateScope scope(AMetadataProcedure);
    // Parameters come before the fields, so they are already there if the field step needs them to
    // form a call. Each list has its own loaded state: one may be filled while the other is kept.
    ReloadList(AMetadataProcedure->Parameters(), [&] {
        LoadObjectDetails(
            op, ASQLContext, AMetadataProcedure,
            [&] { LoadParamsForProcedureFromServer(ASQLContext, AConnection, AMetadataProcedure); },
            [&] { provider->LoadParamsForProcedureFromDriver(ASQLContext, AConnection, AMetadataProcedure); });
    });
    // There is no count test here, unlike for tables and views: the driver step runs even when the
    // server step has filled the list.
    ReloadList(AMetadataProcedure->OwnFields(), [&] {
        LoadObjectDetails(
            op, ASQLContext, AMetadataProcedure,
            [&] { LoadFieldsForProcedureFromServer(ASQLContext, AConnection, AMetadataProcedure); },
            [&] { provider->LoadFieldsForProcedureFromDriver(ASQLContext, AConnection, AMetadataProcedure); });
    });
}

void TvxBaseSyntaxProvider::LoadMetadataForSynonym(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TvxMetadataSynonym *AMetadataSynonym)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataSynonym != nullptr);
    const QString op = QStringLiteral("LoadMetadataForSynonym");
    TvxBaseMetadataProvider *provider = RequireMetadataProvider(ASQLContext, op);
    if (!provider->CanExecSQL()) {
        fLog.Debug(QStringLiteral("SyntaxProvider.%1: fallback to MetadataProvider.%1").arg(op));
        provider->LoadMetadataForSynonym(ASQLContext, AConnection, AMetadataSynonym);
        return;
    }
    TvxUpdateScope scope(AMetadataSynonym);
    // Follows the procedure's pattern for fields: the server step, then the driver step without a
    // count test.
    ReloadList(AMetadataSynonym->OwnFields(), [&] {
        LoadObjectDetails(
            op, ASQLContext, AMetadataSynonym,
            [&] { LoadFieldsForSynonymFromServer(ASQLContext, AConnection, AMetadataSynonym); },
            [&] { provider->LoadFieldsForSynonymFromDriver(ASQLContext, AConnection, AMetadataSynonym); });
    });
}

void TvxBaseSyntaxProvider::LoadFieldsForQuery(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                               const QString &AQuery, TvxMetadataFieldsList *AFieldsList)
{
    VX_ASSERT(ASQLContext != nullptr && AFieldsList != nullptr);
    // An empty query is a caller's mistake and not a query without fields, so it fails the
    // assertion.
    VX_ASSERT(!AQuery.isEmpty());
    TvxBaseMetadataProvider *provider = RequireMetadataProvider(ASQLContext, QStringLiteral("LoadFieldsForQuery"));
    fLog.Debug(QStringLiteral("SyntaxProvider.LoadFieldsForQuery: call to MetadataProvider.LoadFieldsForQuery: %1")
                   .arg(AQuery));
    // The list is not cleared on this side; a caller that reuses one should empty it first unless
    // it wants to add to it.
    ForwardLoadFieldsForQuery(provider, ASQLContext, AConnection, AQuery, AFieldsList);
}

// The common point for columns: by default the server steps of tables, views, procedures and
// synonyms all end here, so a dialect with a single catalog query for columns needs to override
// just this method.
void TvxBaseSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *, QObject *, TvxMetadataObject *) {}

void TvxBaseSyntaxProvider::LoadFieldsForTableFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                         TvxMetadataTable *AMetadataTable)
{
    LoadFieldsForObjectFromServer(ASQLContext, AConnection, AMetadataTable);
}

void TvxBaseSyntaxProvider::LoadFieldsForViewFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                        TvxMetadataView *AMetadataView)
{
    LoadFieldsForObjectFromServer(ASQLContext, AConnection, AMetadataView);
}

// Parameters are not columns, so this step is not passed on to LoadFieldsForObjectFromServer; a
// dialect has to supply it separately.
void TvxBaseSyntaxProvider::LoadParamsForProcedureFromServer(TvxBaseSQLContext *, QObject *, TvxMetadataProcedure *)
{
}

void TvxBaseSyntaxProvider::LoadFieldsForProcedureFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                             TvxMetadataProcedure *AMetadataProcedure)
{
    LoadFieldsForObjectFromServer(ASQLContext, AConnection, AMetadataProcedure);
}

void TvxBaseSyntaxProvider::LoadFieldsForSynonymFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                           TvxMetadataSynonym *AMetadataSynonym)
{
    LoadFieldsForObjectFromServer(ASQLContext, AConnection, AMetadataSynonym);
}

TSQLQualifiedName *TvxBaseSyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext,
                                                                 QObject *AConnection)
{
    // Callers should ask IsSupportDatabases first, because a dialect without databases answers
    // with an exception and not with null. Null means that the metadata provider's class has no
    // such operation.
    if (!IsSupportDatabases())
        throw Exception(QStringLiteral("The server doesn't support queries with objects from different databases."));
    VX_ASSERT(ASQLContext != nullptr && ASQLContext->MetadataProvider() != nullptr);
    fLog.Debug(QStringLiteral(
        "SyntaxProvider.GetDefaultDatabaseName: fallback to MetadataProvider.GetDefaultDatabaseName"));
    return ForwardGetDefaultDatabaseName(ASQLContext->MetadataProvider(), ASQLContext, AConnection);
}

void TvxBaseSyntaxProvider::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TSQLIdentifiersCollection *ADefaultSchemaNames)
{
    // The same rule as for databases: check IsSupportSchemas before calling. If the provider's
    // class cannot tell the schemas, a given list comes back empty.
    if (!IsSupportSchemas())
        throw Exception(QStringLiteral("The server doesn't support schemas."));
    VX_ASSERT(ASQLContext != nullptr && ASQLContext->MetadataProvider() != nullptr);
    fLog.Debug(
        QStringLiteral("SyntaxProvider.ADefaultSchemaNames: fallback to MetadataProvider.ADefaultSchemaNames"));
    ForwardGetDefaultSchemaNames(ASQLContext->MetadataProvider(), ASQLContext, AConnection, ADefaultSchemaNames);
}

TastTokenIdentifier *TvxBaseSyntaxProvider::GetEmptySchemaName(TvxBaseSQLContext *ASQLContext)
{
    // The form with a case flag takes the text as it is. Nothing is parsed, so it does not matter
    // whether the dialect treats this word as a keyword.
    return TastTokenIdentifier::Create(ASQLContext, QStringLiteral("default"), false);
}

QString TvxBaseSyntaxProvider::CreateWrapperForStoredProc(const QString &AStoredProcCallExpression)
{
    // GetQueryToLoadFieldsForProcedure places the result after "from", so a dialect that cannot
    // select from a bare call wraps it here.
    return AStoredProcCallExpression;
}

// Empty hooks that form a pair: what a dialect opens in the first it has to close in the second.
void TvxBaseSyntaxProvider::BeginBuildWrapperForStoredProc(TSQLBuilder *, TSQLBuilderSelectFormat *) {}

void TvxBaseSyntaxProvider::EndBuildWrapperForStoredProc(TSQLBuilder *, TSQLBuilderSelectFormat *) {}

bool TvxBaseSyntaxProvider::IsVariablePrecisionType(const QString &ATypeName)
{
    // The whole string is compared, without regard to case, so the caller must pass the bare type
    // name: "DECIMAL" matches, "decimal(10,2)" does not.
    return ATypeName.compare(QLatin1String("decimal"), Qt::CaseInsensitive) == 0 ||
           ATypeName.compare(QLatin1String("numeric"), Qt::CaseInsensitive) == 0;
}

int TvxBaseSyntaxProvider::GetDefaultTypePrecision(const QString &)
{
    return 0;
}

int TvxBaseSyntaxProvider::GetDefaultTypeScale(const QString &)
{
    return 0;
}

bool TvxBaseSyntaxProvider::IsFixedSizeType(const QString &)
{
    return true;
}

void TvxBaseSyntaxProvider::DoDetectServerVersion(TvxBaseMetadataProvider *, QObject *)
{
    // The base has no way to find a version, so it switches the setting off. The changed event
    // fires if the setting was in effect until now.
    WriteDetectServerVersion(false);
}

bool TvxBaseSyntaxProvider::IsQueryWithIntoClause(TSQLSelectStatement *)
{
    return false;
}

bool TvxBaseSyntaxProvider::IsQueryTransformable(TSQLSelectStatement *AQuery)
{
    // An INTO clause rules a query out. Since the base finds no such clause in any query,
    // everything counts as transformable until a dialect overrides that check.
    return !IsQueryWithIntoClause(AQuery);
}

bool TvxBaseSyntaxProvider::GetQueryLimits(TSQLSelectStatement *, QString &ALimitOffset, QString &ALimitCount)
{
    // The outputs are emptied although the answer is false, so a caller that reuses its strings
    // sees no limits from an earlier query.
    ALimitOffset.clear();
    ALimitCount.clear();
    return false;
}

TSQLSubSelectStatement *TvxBaseSyntaxProvider::TransformQueryLimits(TSQLSelectStatement *, const QString &,
                                                                   const QString &)
{
    // Raising keeps a caller from going on with a null statement as if the limits had been
    // applied.
    throw Exception(QStringLiteral("This syntax does not support TransformQueryLimits"));
}

// ---------------------------------------------------------------------------
// Date and time literals

QString TvxBaseSyntaxProvider::GetDateString(const QDate &ADate)
{
    // The order year, month, day is fixed and does not follow the locale. Both values go into one
    // arg call, which fills the places in a single pass, so a percent sign inside a value is not
    // taken for another place.
    return QStringLiteral("cast('%1' as %2)").arg(ADate.toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("date"));
}

QString TvxBaseSyntaxProvider::GetDate(TSQLExpressionItem *AParsedExpression)
{
    return ExtractCastLiteral(AParsedExpression, QStringLiteral("Date"));
}

bool TvxBaseSyntaxProvider::TryParseDate(const QString &ADateString, QDate &ADate)
{
    const QString text = ADateString.trimmed();
    // The fixed form comes first, so a date in the layout of GetDateString reads the same under
    // every locale; M and d accept one digit or two. The short and long forms of the locale
    // follow.
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
    if (!date.isValid())
        date = QLocale().toDate(text, QLocale::ShortFormat);
    if (!date.isValid())
        date = QLocale().toDate(text, QLocale::LongFormat);
    if (!date.isValid())
        return false;
    // The output is written only on success; after a false the caller's date is unchanged.
    ADate = date;
    return true;
}

QString TvxBaseSyntaxProvider::GetTimeString(const QTime &ATime)
{
    return QStringLiteral("cast('%1' as %2)").arg(ATime.toString(TimeFormat()), QStringLiteral("time"));
}

QString TvxBaseSyntaxProvider::GetTime(TSQLExpressionItem *AParsedExpression)
{
    return ExtractCastLiteral(AParsedExpression, QStringLiteral("Time"));
}

bool TvxBaseSyntaxProvider::TryParseTime(const QString &ATimeString, QTime &ATime)
{
    const QString text = ATimeString.trimmed();
    // H, m and s accept one digit or two, parted by colons. TimeFormat comes next, so that text in
    // the layout of GetTimeString is also read where the separator is not a colon.
    QTime time = QTime::fromString(text, QStringLiteral("H:m:s"));
    if (!time.isValid())
        time = QTime::fromString(text, TimeFormat());
    if (!time.isValid())
        time = QLocale().toTime(text, QLocale::ShortFormat);
    if (!time.isValid())
        time = QLocale().toTime(text, QLocale::LongFormat);
    if (!time.isValid())
        return false;
    ATime = time;
    return true;
}

QString TvxBaseSyntaxProvider::GetDateTimeString(const QDateTime &ADateTime)
{
    // Exact midnight is written as a plain date cast, so a date and time value can come out in two
    // forms, and GetDateTime has to recognise both.
    if (ADateTime.time() == QTime(0, 0))
        return GetDateString(ADateTime.date());
    return QStringLiteral("cast('%1' as %2)")
        .arg(ADateTime.toString(QStringLiteral("yyyy-MM-dd ") + TimeFormat()), QStringLiteral("timestamp"));
}

QString TvxBaseSyntaxProvider::GetDateTime(TSQLExpressionItem *AParsedExpression)
{
    // The date form, which stands for midnight, is tried first and the timestamp form second.
    // ExtractCastLiteral compares type names without regard to case, so the lower-case names
    // written above match.
    QString result = ExtractCastLiteral(AParsedExpression, QStringLiteral("Date"));
    if (result.isEmpty())
        result = ExtractCastLiteral(AParsedExpression, QStringLiteral("TimeStamp"));
    return result;
}

bool TvxBaseSyntaxProvider::TryParseDateTime(const QString &ADateTimeString, QDateTime &ADateTime)
{
    const QString text = ADateTimeString.trimmed();
    // The order goes from strict to loose: the fixed full form, the fixed date alone, then the
    // locale's short and long forms. A text with only a date stands for midnight of that day.
    QDateTime value = QDateTime::fromString(text, QStringLiteral("yyyy-M-d H:m:s"));
    if (!value.isValid()) {
        QDate date = QDate::fromString(text, QStringLiteral("yyyy-M-d"));
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    if (!value.isValid())
        value = QLocale().toDateTime(text, QLocale::ShortFormat);
    if (!value.isValid())
        value = QLocale().toDateTime(text, QLocale::LongFormat);
    if (!value.isValid()) {
        // The last try takes in dates written the locale's way without a time. It goes through the
        // virtual TryParseDate, so date forms that a dialect adds there work here too.
        QDate date;
        if (TryParseDate(text, date))
            value = QDateTime(date, QTime(0, 0));
    }
    if (!value.isValid())
        return false;
    ADateTime = value;
    return true;
}

QString TvxBaseSyntaxProvider::QuoteDateLiteral(const QString &ADate)
{
    return QuoteStringValue(ADate);
}

// ---------------------------------------------------------------------------
// Keywords

QStringList TvxBaseSyntaxProvider::GetKeywords()
{
    // Climbs from the dialect's own class up to this base and stops at the first class that has a
    // resource. Lists are not merged, so a derived dialect with its own list must repeat the words
    // it shares with its parent.
    for (const QMetaObject *meta = metaObject(); meta && meta->inherits(&TvxBaseSyntaxProvider::staticMetaObject);
         meta = meta->superClass()) {
        const QString className = QString::fromLatin1(meta->className());
        // The first three characters of the class name are dropped, so TvxBaseSyntaxProvider looks
        // for BASESYNTAXPROVIDER_KEYWORDS. A new dialect class must keep a prefix of that length
        // for its resource to be found.
        const QString name = (className.mid(3) + QStringLiteral("_Keywords")).toUpper();
        if (!ResourceExists(QStringLiteral("KEYWORDS"), name))
            continue;
        const QString text = QString::fromUtf8(LoadResource(QStringLiteral("KEYWORDS"), name));
        QStringList result;
        for (QString line : text.split(QLatin1Char('\n'))) {
            // Splitting at the line feed leaves a carriage return behind in text with Windows line
            // ends; left in place, it would become part of the keyword. Blank lines are dropped.
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.isEmpty())
                result.append(line);
        }
        return result;
    }
    // No class up to the base has a resource: the answer is an empty list, not an error.
    return QStringList();
}
