#pragma once
// The description of one SQL dialect. Dialect providers derive from
// TvxBaseSyntaxProvider and override what differs; a base answer that a
// dialect does not override is part of the contract.
//
// The provider keeps the registry of syntax-tree extenders: a dialect's
// constructor registers, per node class, the extender class that writes that
// node the dialect's way (RegisterExtender); nodes find theirs with
// FindExtenderClass.
//
// Class references and virtual constructors
// -----------------------------------------
// A provider class is named by its QMetaObject (TvxSyntaxProviderClass):
// the class name is className(), the ancestry is walked with superClass()
// (the keyword list is looked up that way), and an instance is created with
// CreateComponent (platform/Properties.h) through the class's
//     Q_INVOKABLE explicit TvxMyDialectSyntaxProvider(QObject *AOwner = nullptr);
// constructor. Every dialect provider therefore declares Q_OBJECT and that
// Q_INVOKABLE constructor (moc does not see inherited constructors).
//
// Scanner and parser classes are factory functions (vxScannerClass<T>(),
// vxParserClass<T>() of vxScanner.h / vxParser.h).
//
// Property dialogs live in the widgets library: GetEditPropsFormClass names
// the dialog class by its class name (empty: none); the builder creates it.
// The icons of the set operators are bitmaps of the widgets library too:
// GetUnionOperatorIconName gives the resource name of the operator's icon.

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/vxAST.h"
#include "core/vxLog.h"
#include "core/vxParser.h"
#include "core/vxScanner.h"
#include "core/vxUpdatable.h"

class TastToken;
class TastTokenIdentifier;
class TSQLBuilder;
class TSQLBuilderSelectFormat;
class TSQLQualifiedName;
class TSQLQualifiedNamesList;
class TSQLIdentifiersCollection;
class TSQLObjectColumn;
class TSQLDatabaseObject;
class TSQLExpressionItem;
class TSQLSelectStatement;
class TSQLSubSelectStatement;
class TSQLSubQuerySelectExpression;
class TvxBaseSQLContext;
class TvxBaseMetadataProvider;
class TvxMetadataContainer;
class TvxMetadataFilter;
class TvxMetadataObject;
class TvxMetadataTable;
class TvxMetadataView;
class TvxMetadataProcedure;
class TvxMetadataSynonym;
class TvxMetadataFieldsList;

// How a dialect treats the letter case of identifiers.
enum TvxIdentCaseSensitivity {
    icsNonSensitive,
    icsSensitiveUpperCase,  // case-sensitive; unquoted names fold to upper case
    icsSensitiveLowerCase,  // case-sensitive; unquoted names fold to lower case
};

// A dialect's answer to "is this connected server yours?" (dialect detection).
enum TvxSyntaxSupportConectedServer { scsNotSupport, scsMaybeSupport, scsSupport, scsDontKnow };

// One registered extender: the node class and the extender class that writes it.
class TastClassToExtenderEntry
{
public:
    TastClassToExtenderEntry(const TastNodeClass *ANodeClass, const TastNodeClass *AExtenderClass)
        : NodeClass(ANodeClass), ExtenderClass(AExtenderClass)
    {
    }
    const TastNodeClass *NodeClass;
    const TastNodeClass *ExtenderClass;
};

class TvxBaseSyntaxProvider;

// The class reference of syntax providers: the class's meta-object.
using TvxSyntaxProviderClass = const QMetaObject *;

// ASender, AExpression, var AResult.
using TvxCalcExpressionTypeHandler =
    std::function<void(QObject *ASender, TSQLExpressionItem *AExpression, bool &AResult)>;

class TvxBaseSyntaxProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString QueryToLoadFieldsTemplate READ QueryToLoadFieldsTemplate WRITE SetQueryToLoadFieldsTemplate)
    Q_PROPERTY(bool DetectServerVersion READ DetectServerVersion WRITE SetDetectServerVersion)
    Q_PROPERTY(bool AppendLimitsForFieldsQuery READ AppendLimitsForFieldsQuery WRITE SetAppendLimitsForFieldsQuery)
    Q_CLASSINFO("default:AppendLimitsForFieldsQuery", "true")

public:
    Q_INVOKABLE explicit TvxBaseSyntaxProvider(QObject *AOwner = nullptr);
    // Fires OnDestroyEvent (listeners drop their reference), then frees the
    // extender registry and the events.
    ~TvxBaseSyntaxProvider() override;

    // From another provider: IdentCaseSens, DenyIntoClause, the effective
    // DetectServerVersion and AppendLimitsForFieldsQuery.
    virtual void Assign(QObject *ASource);

    // --- properties
    bool PreventNotifications() const { return fPreventNotifications; }
    void SetPreventNotifications(bool AValue) { fPreventNotifications = AValue; }

    TvxIdentCaseSensitivity IdentCaseSens() const { return GetIdentCaseSens(); }
    void SetIdentCaseSens(TvxIdentCaseSensitivity AValue) { WriteIdentCaseSens(AValue); }
    QString QuoteBegin() const { return GetQuoteBegin(); }
    QString QuoteEnd() const { return GetQuoteEnd(); }
    // Every character that opens a quoted name in the dialect's text (the
    // writer's QuoteBegin among them): a name that starts with one is never
    // written bare.
    QString IdentifierQuoteChars() const { return GetIdentifierQuoteChars(); }

    bool DenyIntoClause() const { return fDenyIntoClause; }
    void SetDenyIntoClause(bool AValue) { fDenyIntoClause = AValue; }

    // The host's template, or the dialect's default when the host set none.
    QString QueryToLoadFieldsTemplate() const;
    // A value equal to the current one does nothing; the default clears the
    // host's template; anything else is stored.
    void SetQueryToLoadFieldsTemplate(const QString &AValue);
    // Saved only when the host set a template.
    bool IsQueryToLoadFieldsTemplateStored() const { return !fQueryToLoadFieldsTemplate.isEmpty(); }
    QString QueryToLoadFieldsTemplateDefault() const { return fQueryToLoadFieldsTemplateDefault; }

    // True only when the dialect can detect the version and it is switched on.
    bool DetectServerVersion() const { return CanDetectServerVersion() && fDetectServerVersion; }
    void SetDetectServerVersion(bool AValue) { WriteDetectServerVersion(AValue); }
    // Saved only when the dialect can detect the version.
    bool IsDetectServerVersionStored() const { return CanDetectServerVersion(); }
    // A dialect's ServerVersion property is saved only while not detected.
    bool IsServerVersionStored() const { return !DetectServerVersion(); }

    bool AppendLimitsForFieldsQuery() const { return fAppendLimitForFieldsQuery; }
    void SetAppendLimitsForFieldsQuery(bool AValue) { fAppendLimitForFieldsQuery = AValue; }

    TvxNotificationEvent *OnChangedEvent() const { return fOnChangedEvent.get(); }
    TvxNotificationEvent *OnDestroyEvent() const { return fOnDestroyEvent.get(); }

    TvxLogHelper &Log() { return fLog; }
    const TvxLogHelper &Log() const { return fLog; }
    const std::shared_ptr<IvxLogger> &Logger() const { return fLog.Logger(); }
    void SetLogger(std::shared_ptr<IvxLogger> AValue) { fLog.SetLogger(std::move(AValue)); }

    TvxCalcExpressionTypeHandler OnCalcExpressionType;

    // --- non-virtual operations
    // A new scanner of GetScannerClass, configured by SetScannerParams.
    std::unique_ptr<TvxBaseScanner> CreateScanner();
    // A new parser of GetParserClass over the scanner, configured by
    // SetParserParams. The caller owns scanner and parser.
    std::unique_ptr<TvxBaseParser> CreateParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext);

    // Fires OnChangedEvent unless PreventNotifications.
    void SendNotifications();

    // Registers the extender class for a node class (for dialect
    // constructors); a second registration for the same node class raises.
    void RegisterExtender(const TastNodeClass &ANodeClass, const TastNodeClass &AExtenderClass);
    const std::vector<TastClassToExtenderEntry> &ExtenderEntries() const { return fItems; }

    bool IsIdentifiersCaseSensitive() const;
    bool IsNonQuotedIdentifiersToUpperCase() const;
    // The text under which the server knows a token: an identifier that is not
    // case-sensitive folded as the dialect folds unquoted names.
    QString TokenToString(TastToken *AToken) const;

    // The entry of GetUnionOperatorsList equal to the operator ignoring case;
    // an operator not in the list is returned unchanged.
    QString NormalizeUnionOperator(const QString &unionOperator);
    // The resource name of the operator's icon (VXQB_UNION, VXQB_UNIONALL,
    // VXQB_EXCEPT, VXQB_EXCEPTALL, VXQB_INTERSECT, VXQB_INTERSECTALL; MINUS
    // shares EXCEPT's); empty for any other text.
    static QString GetUnionOperatorIconName(const QString &unionOperator);

    // The text of a date or time literal written as CAST('...' AS ATypeName)
    // or as AFunctionName('...'); empty for anything else.
    QString ExtractCastLiteral(TSQLExpressionItem *AExpr, const QString &ATypeName);
    QString ExtractFunctionLiteral(TSQLExpressionItem *AExpr, const QString &AFunctionName);

    // --- tree services (vxProviderTreeServices.cpp)
    // A new statement SELECT * FROM (AQuery) q that takes AQuery over; with
    // AExtractOrderBy the query's ORDER BY moves outside, rebound to q.
    TSQLSelectStatement *WrapQuery(TSQLSubSelectStatement *AQuery, bool AExtractOrderBy);
    // Gives every output column of the block an explicit unique alias (stars
    // expanded) and returns the output names in order.
    QStringList ExpandQueryColumns(TSQLSubQuerySelectExpression *AQuery);
    // The block's output column names, without changing it.
    QStringList GetQueryColumnNames(TSQLSubQuerySelectExpression *AQuery);
    // Two output names equal exactly (case-sensitive).
    bool IsQueryHaveDuplicatedColumnNames(TSQLSubQuerySelectExpression *AQuery);
    // Works out the expression's DataType and DataTypeName; whether it is known.
    bool CalcExpressionType(TSQLExpressionItem *AExpr);

    // --- virtual operations
    // Scanner and parser classes of the dialect. Every dialect names both;
    // the base names none (nil), and CreateScanner / CreateParser then raise
    // the abstract-method error. Contexts read names of a dialect without a
    // grammar with a plain name reader (see vxSQLContext.h).
    virtual TvxBaseScannerClass GetScannerClass() const;
    virtual TvxBaseParserClass GetParserClass() const;
    virtual void SetScannerParams(TvxBaseScanner *AScanner);
    virtual void SetParserParams(TvxBaseParser *AParser);

    // The token kinds of the dialect's string literals [abstract: raise].
    virtual std::vector<int> GetStringTokenIds() const;

    // The extender class registered for exactly ANodeClass; else, with
    // FromParent, the one of the nearest ancestor class; else nil.
    virtual const TastNodeClass *FindExtenderClass(const TastNodeClass *ANodeClass, bool FromParent) const;
    // FindExtenderClass (&ANodeClass, true), read from the answers this
    // provider keeps once it has answered for the class (an override of
    // FindExtenderClass that calls this class's one answers the same).
    const TastNodeClass *ExtenderClassFor(const TastNodeClass &ANodeClass) const
    {
        return ExtenderClassFor(ANodeClass, ANodeClass.Index());
    }
    // The same, with AIndex the class's Index() (the class record is read
    // only when the answer is not kept yet).
    const TastNodeClass *ExtenderClassFor(const TastNodeClass &ANodeClass, int AIndex) const
    {
        const int index = AIndex;
        if (index < kExtenderCacheSize)
            if (const TastNodeClass *known = fExtenderCache[index].load(std::memory_order_acquire))
                return known == &sNoExtender ? nullptr : known;
        return FindExtenderClass(&ANodeClass, true);
    }

    // Name lists: each clears the list first (the multi-parameter one leaves
    // it unchanged in the base).
    virtual void GetStarAggregateNames(QStringList &Names);
    virtual void Get1ParamAggregateNames(QStringList &Names);
    virtual void GetPrefixed1ParamAggregateNames(QStringList &Names);
    virtual void GetMultiParamAggregateNames(QStringList &ANames);
    virtual void GetBuiltinFunctionNames(QStringList &Names);
    virtual void GetComparisonOperators(QStringList &sl);
    virtual void GetUnionOperatorsList(QStringList &sl);

    // Index of the metadata field that the column names, or -1.
    virtual int FindFieldInFieldsList(TSQLObjectColumn *AField, TvxMetadataFieldsList *AFieldsList);
    // How many leading parts of the column name the object, or -1.
    virtual int IsColumnOfDBObject(TSQLObjectColumn *Column, TSQLDatabaseObject *DBObject);
    virtual void ConnectionChanged(TvxBaseMetadataProvider *AMetadataProvider);
    // The dialect's last word on whether an identifier may stand unquoted.
    virtual bool IsValidIdentInternal(const QString &AIdent) const;

    // The forty capability answers.
    virtual bool IsSupportANSIJoins() const { return true; }
    virtual bool IsForceBinaryANSIJoins() const { return false; }
    virtual bool IsBracketsInComplexJoinMandatory() const { return false; }
    virtual bool IsSupportOracleJoins() const { return false; }
    virtual bool IsSupportTransactSQLJoins() const { return false; }
    virtual bool IsSupportCrossJoin() const { return true; }
    virtual bool IsSupportLeftANSIJoin() const { return true; }
    virtual bool IsSupportRightANSIJoin() const { return true; }
    virtual bool IsSupportFullANSIJoin() const { return true; }
    virtual bool IsSupportCrossApply() const { return false; }
    virtual bool IsSupportOuterApply() const { return false; }
    virtual bool IsSupportNaturalJoin() const { return false; }
    virtual bool IsUniversalExpressions() const { return false; }
    virtual bool IsSupportAllTableFieldsSelection() const { return true; }
    virtual bool IsSupportOrderByAlias() const { return true; }
    virtual bool IsSupportViews() const { return true; }
    virtual bool IsSupportProcedures() const { return false; }
    virtual bool IsSupportSynonyms() const { return false; }
    virtual bool IsSupportUnions() const { return true; }
    virtual bool IsSupportBracketsInUnions() const { return true; }
    virtual bool IsSupportDerivedTables() const { return true; }
    virtual bool IsSupportCTE() const { return false; }
    virtual bool IsCTEColumnNamesMandatory() const { return false; }
    virtual bool IsSupportRecursiveCTE() const { return true; }
    virtual bool IsSupportNullOrdering() const { return false; }
    virtual bool IsSupportGroupByStar() const { return false; }
    virtual bool IsSupportGroupByAlias() const { return false; }
    virtual bool IsSupportSubQueryUnions() const { return true; }
    virtual bool IsSupportSubQueryBracketsInUnions() const { return true; }
    virtual bool IsSupportSubQueryDerivedTables() const { return true; }
    virtual bool IsSupportSubQueryCTE() const { return false; }
    virtual bool IsSupportDatabases() const { return true; }
    virtual bool IsSupportCrossDatabaseQueries() const { return true; }
    virtual bool IsSupportSchemas() const { return true; }
    virtual bool IsSupportEmptyBracketsInStoredProcs() const { return true; }
    virtual bool IsOuterKeywordInLinksMandatory() const { return false; }
    virtual bool IsInnerKeywordInLinksMandatory() const { return true; }
    virtual bool IsAsKeywordInExpressionAliasMandatory() const { return false; }
    virtual bool IsAsKeywordInObjectAliasMandatory() const { return false; }
    virtual bool IsFromClauseMandatory() const { return false; }

    virtual QString GetDatabaseNameSeparator() const;
    virtual QString GetObjectNameSeparator() const;
    virtual bool GetUseObjectNamesAsDefaultAliases() const { return false; }
    // A derived table usable where a FROM source is required.
    virtual QString GetSimpleEmptyFromSubquery() const;
    virtual QString GetUpperCaseFunctionName() const;
    // The class name of the property dialog for a query, data source or link
    // of the model; empty for none.
    virtual QString GetEditPropsFormClass(QObject *ForObj);
    // The one quoting answer: the literal the server reads back as AText,
    // quotes doubled and backslashes too when IsBackslashEscapeInStrings (the
    // only hook dialects answer; see vxStringLiterals.h for the reverse).
    virtual QString QuoteStringValue(const QString &AText) const;
    // The provider's class name in the base.
    virtual QString ServerName() const;
    virtual TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                                    QObject *AConnection);

    // Probe queries whose result set has an object's columns.
    virtual QString GetQueryToLoadFieldsForObject(const QString &AFieldName, const QString &AObjectExpression);
    virtual QString GetQueryToLoadFieldsForTable(const QString &AFieldName, const QString &ATableName);
    virtual QString GetQueryToLoadFieldsForView(const QString &AFieldName, const QString &AViewName);
    virtual QString GetQueryToLoadFieldsForProcedure(const QString &AFieldName, const QString &AProcedureExpression,
                                                     const QString &AParams);
    virtual QString GetQueryToLoadFieldsForSynonym(const QString &AFieldName, const QString &ASynonymName);

    // Catalog loading: the base forwards to the context's metadata provider.
    virtual void GetServersList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                TSQLQualifiedNamesList *AServersList);
    virtual void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer);
    virtual void GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                TSQLIdentifiersCollection *ASchemasList, TSQLQualifiedName *AFromDatabase);
    virtual void NotifyMetadataObjectsLoaded(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                             TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase);
    virtual void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                     TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                                     TSQLQualifiedName *ADatabase);
    virtual void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                                       TSQLQualifiedName *ADatabase);
    virtual void LoadMetadataCustomAggregateNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataContainer *AMetadataContainer,
                                                  TSQLQualifiedName *ADatabase);
    // The fields of every table and view of the catalog that is no system
    // object and whose fields are not loaded. The base loads them object by
    // object (LoadMetadataForTable, LoadMetadataForView); a dialect whose
    // catalog can be read set-wise loads them with a few queries. A lost
    // connection stops the load.
    virtual void LoadMetadataFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                              TvxMetadataContainer *AMetadataContainer,
                                              TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase);
    // One object's details: the server loader of the kind, then the driver's.
    virtual void LoadMetadataForTable(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                      TvxMetadataTable *AMetadataTable);
    virtual void LoadMetadataForView(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                     TvxMetadataView *AMetadataView);
    virtual void LoadMetadataForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataProcedure *AMetadataProcedure);
    virtual void LoadMetadataForSynonym(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                        TvxMetadataSynonym *AMetadataSynonym);
    // Fields of an arbitrary query (through the metadata provider's cache).
    virtual void LoadFieldsForQuery(TvxBaseSQLContext *ASQLContext, QObject *AConnection, const QString &AQuery,
                                    TvxMetadataFieldsList *AFieldsList);
    virtual void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                               TvxMetadataObject *AMetadataObject);
    virtual void LoadFieldsForTableFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                              TvxMetadataTable *AMetadataTable);
    virtual void LoadFieldsForViewFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                             TvxMetadataView *AMetadataView);
    virtual void LoadParamsForProcedureFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataProcedure *AMetadataProcedure);
    virtual void LoadFieldsForProcedureFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataProcedure *AMetadataProcedure);
    virtual void LoadFieldsForSynonymFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                TvxMetadataSynonym *AMetadataSynonym);
    // A new name the caller owns; raises when the dialect has no databases.
    virtual TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    // Raises when the dialect has no schemas.
    virtual void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TSQLIdentifiersCollection *ADefaultSchemaNames);
    // A new identifier "default" (not case-sensitive) the caller owns.
    virtual TastTokenIdentifier *GetEmptySchemaName(TvxBaseSQLContext *ASQLContext);

    // How a stored-procedure call is written as a FROM source.
    virtual QString CreateWrapperForStoredProc(const QString &AStoredProcCallExpression);
    virtual void BeginBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat);
    virtual void EndBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat);

    virtual bool IsVariablePrecisionType(const QString &ATypeName);
    virtual int GetDefaultTypePrecision(const QString &ATypeName);
    virtual int GetDefaultTypeScale(const QString &ATypeName);
    virtual bool IsFixedSizeType(const QString &ATypeName);

    virtual bool CanDetectServerVersion() const { return false; }
    // The base turns DetectServerVersion off; dialects probe the server.
    virtual void DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection);

    virtual bool IsQueryWithIntoClause(TSQLSelectStatement *AQuery);
    // In the server's string literals a backslash escapes the next character
    // (MySQL without NO_BACKSLASH_ESCAPES, PostgreSQL with
    // standard_conforming_strings off): values' literals double it.
    virtual bool IsBackslashEscapeInStrings() const { return false; }
    virtual bool IsQueryTransformable(TSQLSelectStatement *AQuery);
    virtual bool IsSupportLimitOffset() const { return false; }
    virtual bool IsSupportLimitCount() const { return false; }
    // Reads a paging clause out of a statement.
    virtual bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount);
    // A statement that pages AQuery in the dialect's syntax (a new tree the
    // caller owns); the base raises.
    virtual TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                         const QString &ALimitCount);

    // Date and time literals.
    virtual QString GetDateString(const QDate &ADate);
    virtual QString GetDate(TSQLExpressionItem *AParsedExpression);
    virtual bool TryParseDate(const QString &ADateString, QDate &ADate);
    virtual QString GetTimeString(const QTime &ATime);
    virtual QString GetTime(TSQLExpressionItem *AParsedExpression);
    virtual bool TryParseTime(const QString &ATimeString, QTime &ATime);
    virtual QString GetDateTimeString(const QDateTime &ADateTime);
    virtual QString GetDateTime(TSQLExpressionItem *AParsedExpression);
    virtual bool TryParseDateTime(const QString &ADateTimeString, QDateTime &ADateTime);
    // The text as a date literal; the base's is QuoteStringValue's.
    virtual QString QuoteDateLiteral(const QString &ADate);

    // The keyword list of the first class up the ancestry that has one
    // (resource KEYWORDS/<class name without its first three characters>
    // _KEYWORDS, upper case); empty when none has.
    virtual QStringList GetKeywords();

    // Result types of aggregates and scalar function calls.
    virtual bool CalcAggregateExpressionType(TSQLExpressionItem *AExpr);
    virtual bool CalcFunctionExpressionType(TSQLExpressionItem *AExpr);

    // The provider's class name (of the most derived class with Q_OBJECT).
    QString ClassName() const;

protected:
    virtual TvxIdentCaseSensitivity GetIdentCaseSens() const { return fIdentCaseSens; }
    // Stores a changed value and sends notifications.
    virtual void WriteIdentCaseSens(TvxIdentCaseSensitivity AValue);
    virtual QString GetQuoteBegin() const;
    virtual QString GetQuoteEnd() const;
    // The base: the first character of QuoteBegin.
    virtual QString GetIdentifierQuoteChars() const;
    // Stores the value and-ed with CanDetectServerVersion; notifies a change.
    virtual void WriteDetectServerVersion(bool AValue);

    // For dialect constructors.
    void SetQueryToLoadFieldsTemplateDefault(const QString &AValue) { fQueryToLoadFieldsTemplateDefault = AValue; }

private:
    // Loads one kind of list of one object: the server step, then the driver
    // step, each logged and guarded.
    void LoadObjectDetails(const QString &AOperation, TvxBaseSQLContext *ASQLContext, TvxMetadataObject *AObject,
                           const std::function<void()> &AFromServer, const std::function<void()> &AFromDriver);
    TvxBaseMetadataProvider *RequireMetadataProvider(TvxBaseSQLContext *ASQLContext, const QString &AOperation);

    // FindExtenderClass (class, true) from the registrations alone.
    const TastNodeClass *SearchExtenderClass(const TastNodeClass *ANodeClass, bool FromParent) const;

    std::vector<TastClassToExtenderEntry> fItems;
    // The answers of FindExtenderClass (class, true) by class index, filled as
    // nodes ask (from any thread): nil until asked, the "none" mark when the
    // class has no extender. RegisterExtender clears it.
    static constexpr int kExtenderCacheSize = 1024;
    // Marks a node class without an extender among the answers kept.
    static const TastNodeClass sNoExtender;
    std::unique_ptr<std::atomic<const TastNodeClass *>[]> fExtenderCache;
    bool fPreventNotifications = false;
    TvxIdentCaseSensitivity fIdentCaseSens = icsSensitiveUpperCase;
    std::unique_ptr<TvxNotificationEvent> fOnChangedEvent;
    std::unique_ptr<TvxNotificationEvent> fOnDestroyEvent;
    QString fQueryToLoadFieldsTemplateDefault;
    QString fQueryToLoadFieldsTemplate;
    bool fDetectServerVersion = false;
    bool fDenyIntoClause = false;
    bool fAppendLimitForFieldsQuery = true;
    TvxLogHelper fLog;
};
