#pragma once
// The SQL context: what every syntax-tree node needs to know. It links the
// syntax provider (the dialect), the metadata provider (the connection) and
// the catalog; owns the six SQL text builders used to print expressions and
// names in different styles; keeps the registry of live nodes and, when the
// dialect changes, tells every live node so. It is the one place where SQL
// text becomes a tree: the parse entry points run the dialect's scanner and
// parser (CreateScanner / CreateParser of the provider) through the engine's
// protocol and turn failures into EvxSQLError (statement level), a message
// in a list (expression level) or nil (name level).
//
// A dialect that names no scanner and parser (the bare TvxBaseSyntaxProvider,
// test dialects) reads names with a plain reader: parts separated by ".",
// each either quoted in the dialect's quotes or a word of letters, digits,
// "_", "$" and "#" that the dialect accepts (IsValidIdentInternal). Its other
// parse entry points raise the abstract-method error.
//
// Every node belongs to exactly one context and is registered in it while it
// lives; nodes must not outlive their context. The context's own name lists
// hold nodes too; AstNodesCount does not count them.

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/vxASTRegistry.h"
#include "core/vxIdentifiers.h"
#include "core/vxLog.h"
#include "core/vxScanner.h"
#include "core/vxUpdatable.h"
#include "platform/Exception.h"

class TastNodeBase;
class TastNode;
class TastToken;
class TastTokenIdentifier;
class TSQLQualifiedName;
class TSQLBuilder;
class TvxBaseSyntaxProvider;
class TvxBaseMetadataProvider;
class TvxMetadataContainer;
class TvxMetadataFilter;
class TvxMetadataObject;
class TvxMetadataTable;
class TvxMetadataView;
class TvxMetadataProcedure;
class TvxMetadataSynonym;
class TvxMetadataFieldsList;
class TvxBaseScanner;
class TvxBaseParser;
class TvxToken;
class TSQLDatabaseObject;
class TSQLSelectStatement;
class TSQLSubSelectStatement;
class TSQLSubQuerySelectExpression;
class TSQLFromSource;
class TSQLFromObject;
class TSQLExpressionItem;
class TSQLExpressionsList;
class TSQLSelectItem;
class TSQLQualifiedNamesList;
enum class TvxParseEntry;

// An error of the component's own operations.
class EvxQueryBuilderError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxQueryBuilderError"); }
};

class TvxBaseSQLContext : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    explicit TvxBaseSQLContext(IvxBatchUpdatable *AParent = nullptr);
    ~TvxBaseSQLContext() override;

    // From another context, inside one update: its syntax provider, its
    // metadata provider and the settings of its six builders (not its catalog).
    void Assign(QObject *ASource) override;

    // --- links
    TvxBaseSyntaxProvider *SyntaxProvider() const { return fSyntaxProvider; }
    // Moves the context's handlers to the new provider and runs the
    // dialect-change steps, all inside one update; the end of that update
    // fires OnSyntaxProviderChangedEvent.
    void SetSyntaxProvider(TvxBaseSyntaxProvider *AValue);
    bool SyntaxProviderChangedFlag() const { return fSyntaxProviderChangedFlag; }
    // Goes up with every change of the syntax provider or of its options.
    quint64 SyntaxGeneration() const { return fScannerGeneration.load(std::memory_order_acquire); }
    // Not owned; cleared when the provider is destroyed.
    TvxBaseMetadataProvider *MetadataProvider() const;
    void SetMetadataProvider(TvxBaseMetadataProvider *AValue);
    // The catalog; not owned, cleared when it is destroyed.
    TvxMetadataContainer *MetadataContainer() const;
    void SetMetadataContainer(TvxMetadataContainer *AValue);
    TvxNotificationEvent *OnSyntaxProviderChangedEvent() const { return fOnSyntaxProviderChangedEvent.get(); }

    // --- the six builders (owned; each a TSQLBuilderFast). Writing one
    // copies the given builder's settings into the owned one.
    TSQLBuilder *SQLBuilderExpression() const { return fSQLBuilderExpression.get(); }
    void SetSQLBuilderExpression(TSQLBuilder *AValue);
    // Quotes every identifier.
    TSQLBuilder *SQLBuilderExpressionQuoted() const { return fSQLBuilderExpressionQuoted.get(); }
    void SetSQLBuilderExpressionQuoted(TSQLBuilder *AValue);
    // Never quotes.
    TSQLBuilder *SQLBuilderExpressionNonQuoted() const { return fSQLBuilderExpressionNonQuoted.get(); }
    void SetSQLBuilderExpressionNonQuoted(TSQLBuilder *AValue);
    // For the server: no alternate names, virtual fields and objects expanded.
    TSQLBuilder *SQLBuilderExpressionForServer() const { return fSQLBuilderExpressionForServer.get(); }
    void SetSQLBuilderExpressionForServer(TSQLBuilder *AValue);
    TSQLBuilder *SQLBuilderExpressionForServerWithoutQuotes() const
    {
        return fSQLBuilderExpressionForServerWithoutQuotes.get();
    }
    void SetSQLBuilderExpressionForServerWithoutQuotes(TSQLBuilder *AValue);
    // Never quotes.
    TSQLBuilder *SQLBuilderMetadata() const { return fSQLBuilderMetadata.get(); }
    void SetSQLBuilderMetadata(TSQLBuilder *AValue);

    // --- registry of live nodes (see core/vxASTRegistry.h)
    // Takes the calling thread's most recently freed cell, or a new one;
    // returns the cell.
    TastNodeCell *RegisterAstNode(TastNode *ANode) { return fAstNodes.Register(ANode); }
    // Empties the cell and keeps it for reuse.
    void UnregisterAstNode(TastNodeCell *ACell) { fAstNodes.Unregister(ACell); }
    // Number of live nodes, not counting those of the context's own name
    // lists.
    int AstNodesCount() const;

    // --- identifier comparison, quoting and name lookup
    // Normal forms compared exactly.
    int CompareIdentifiers(TastTokenIdentifier *Id1, TastTokenIdentifier *Id2) const;
    bool IsIdentifiersEqual(TastTokenIdentifier *Id1, TastTokenIdentifier *Id2) const;
    // Identifiers by normal form; other tokens by text ignoring letter case.
    int CompareTokens(TastToken *t1, TastToken *t2) const;
    // Fewer tokens first; then token by token from the object name outward.
    int CompareQualifiedNames(TSQLQualifiedName *AName1, TSQLQualifiedName *AName2) const;
    int CompareQualifiedNamesFull(TSQLQualifiedName *AName1, TSQLQualifiedName *AName2) const;
    bool IsQualifiedNamesEqual(TSQLQualifiedName *Name1, TSQLQualifiedName *Name2) const;
    bool IsQualifiedNamesFullEqual(TSQLQualifiedName *Name1, TSQLQualifiedName *Name2) const;

    // The identifier quoted in the dialect (a text that is not
    // case-sensitive is first folded as the dialect folds unquoted names;
    // end quotes inside are doubled).
    QString QuoteIdentifier(const QString &AIdent, bool ACaseSensitive) const;
    // Whether the text can stand as an identifier without quotes: the
    // dialect's identifier rule must read the whole text, then the provider
    // has the last word. A provider that names no scanner and parser is
    // answered by the plain-word rule (a letter or "_", then letters, digits,
    // "_", "$" and "#").
    bool IsValidIdent(const QString &AIdent) const;

    // Name parts (new nodes the caller owns; nil when absent).
    TastToken *ExtractNameFromFullName(TSQLQualifiedName *AName);
    // Raises "Syntax provider is not specified" without a provider.
    TastToken *ExtractSchemaFromFullName(TSQLQualifiedName *AName);
    TSQLQualifiedName *ExtractDatabaseFromFullName(TSQLQualifiedName *AName);
    // The same from text: empty when there is nothing to extract or the text
    // is not a name.
    QString ExtractNameFromFullName(const QString &AName);
    QString ExtractSchemaFromFullName(const QString &AName);
    QString ExtractDatabaseFromFullName(const QString &AName);

    // Aggregates and built-in functions of the dialect (lists cached per
    // dialect).
    bool IsNameOfAggregate(TSQLQualifiedName *AName);
    bool IsNameOfPrefixedAggregate(TSQLQualifiedName *AName);
    bool IsNameOfStarAggregate(TSQLQualifiedName *AName);
    bool IsNameOfMultiparamAggregate(TSQLQualifiedName *AName);
    bool IsNameOfBuiltinFunction(TSQLQualifiedName *AName);
    // Whether a candidate of the name is a custom aggregate of the catalog.
    bool IsNameOfCustomAggregate(TSQLQualifiedName *AName);
    // AName takes the spelling of the list entry it matches.
    void AggregateNormalize(TSQLQualifiedName *AName);
    // The aggregate lists a call's name may be looked for in.
    enum TAggregateList : unsigned {
        alPrefixed = 1,   // IsNameOfPrefixedAggregate's
        alOneParam = 2,   // IsNameOfAggregate's
        alStar = 4,       // IsNameOfStarAggregate's
        alMultiParam = 8, // IsNameOfMultiparamAggregate's
    };
    // Whether AName is in one of the lists of ALists (alPrefixed...) or is a
    // custom aggregate (IsNameOfCustomAggregate); when it is, it has taken
    // the spelling AggregateNormalize gives it. Each list is searched once.
    bool NormalizeIfAggregate(TSQLQualifiedName *AName, unsigned ALists);
    void BuiltinFunctionNormalize(TSQLQualifiedName *AName);

    // The dialect's comparison operators (filled on first use).
    const QStringList *ComparisonOperators();

    // --- parse entry points (new trees the caller owns)
    // Statement level: raise EvxSQLError.
    TSQLSelectStatement *ParseSelect(const QString &SQL);
    TSQLSubSelectStatement *ParseSubQuery(const QString &SQL);
    // One SELECT block (it takes the statement's ORDER BY when it has none).
    TSQLSubQuerySelectExpression *ParseUnionSubQuery(const QString &SQL);
    TSQLFromSource *ParseDatasource(const QString &ADatasourceExpression);
    // Expression level: nil on failure, the unexpected-token line added to
    // AErrors when given.
    TSQLExpressionItem *ParseExpression(const QString &SQL, QStringList *AErrors = nullptr);
    TSQLExpressionsList *ParseExpressionsList(const QString &AExpressionsList, QStringList *AErrors = nullptr);
    TSQLExpressionItem *ParseLogicalExpression(const QString &SQL, bool AStrict, bool AAllowBooleanConstants,
                                               QStringList *AErrors = nullptr);
    // Name level: nil on failure.
    TSQLSelectItem *ParseSelectItem(const QString &SQL);
    // Without a syntax provider: the text as written (not case-sensitive).
    TastTokenIdentifier *ParseIdentifier(const QString &AIdentifier);
    // The text; failing that, the text in the dialect's quotes; failing that,
    // the text quoted with its end quotes doubled.
    TastTokenIdentifier *ParseIdentifierQuoteIfNeed(const QString &AIdentifier);
    // Without a syntax provider: one part holding the text.
    TSQLDatabaseObject *ParseObjectName(const QString &AObjectName);
    TSQLDatabaseObject *ParseObjectNameQuoteIfNeed(const QString &AObjectName);
    TSQLQualifiedName *ParseQualifiedName(const QString &AQualifiedName);
    // The text; failing that, the text in the dialect's quotes.
    TSQLQualifiedName *ParseQualifiedNameQuoteIfNeed(const QString &AQualifiedName);

    // Whether the tokens from AStartToken to AStopToken (-1: the last) start
    // a SELECT (leading brackets, comments and blanks stepped over; WITH
    // counts when AIsSupportCTE unless INSERT or UPDATE follows). AErrorToken
    // is the offending token, or nil.
    static bool IsSelectStatement(TvxBaseScanner *AScanner, int AStartToken, int AStopToken,
                                  const TvxToken *&AErrorToken, bool AIsSupportCTE);
    static bool IsSelectStatement(TvxBaseScanner *AScanner, const TvxToken *&AErrorToken, bool AIsSupportCTE);
    bool IsSelectStatement(const QString &ASQL);

    // --- building FROM sources
    // Raises EvxQueryBuilderError "Invalid object name" for a text that is not a name.
    TSQLFromObject *CreateSQLFromObject(const QString &AObjectName, const QString &AAlias);
    TSQLFromObject *CreateSQLFromObject(TSQLQualifiedName *AObjectName, TastTokenIdentifier *AAlias);
    // A function source for a procedure (one NULL per parameter), an object
    // source for anything else; bound to the object.
    TSQLFromSource *CreateSQLFromObject(TvxMetadataObject *AMetadataObject, TastTokenIdentifier *AAlias);

    // --- metadata entry points (through the syntax provider)
    void GetServersList(QObject *AConnection, TSQLQualifiedNamesList *AServersList);
    void GetDatabasesList(QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer);
    void LoadMetadataObjects(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                             TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase);
    void LoadMetadataRelations(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                               TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase);
    void LoadMetadataCustomAggregateNames(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                          TSQLQualifiedName *ADatabase);
    // The fields of every user table and view of the catalog not loaded yet.
    void LoadMetadataFieldsForObjects(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                      TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase);
    void LoadMetadataForTable(QObject *AConnection, TvxMetadataTable *AMetadataTable);
    void LoadMetadataForView(QObject *AConnection, TvxMetadataView *AMetadataView);
    void LoadMetadataForProcedure(QObject *AConnection, TvxMetadataProcedure *AMetadataProcedure);
    void LoadMetadataForSynonym(QObject *AConnection, TvxMetadataSynonym *AMetadataSynonym);
    void LoadFieldsForQuery(QObject *AConnection, const QString &AQuery, TvxMetadataFieldsList *AFieldsList);
    // Whether the dialect's fields probe of the table opens. The name is parsed
    // (quoted if needed) and written back in the server's quoting; false when
    // the provider cannot run SQL or anything fails.
    bool IsTableExists(QObject *AConnection, const QString &ATableName);

    TvxLogHelper &Log() { return fLog; }
    const std::shared_ptr<IvxLogger> &Logger() const { return fLog.Logger(); }
    void SetLogger(std::shared_ptr<IvxLogger> AValue) { fLog.SetLogger(std::move(AValue)); }

protected:
    void DoUpdated() override;

private:
    void SyntaxProviderDestroying(QObject *ASender);
    void SyntaxProviderOptionsChanged(QObject *ASender);
    // Runs only inside an update: marks the change and tells every live node.
    void DoSyntaxProviderChanged();
    void CopyBuilder(TSQLBuilder *ATarget, TSQLBuilder *ASource);
    TvxBaseSyntaxProvider *RequireSyntaxProvider() const;
    // Frees the name lists (their nodes are of this context).
    void FreeNameLists();
    // The aggregate lists with their index, made on first use (under a lock:
    // parses on several threads may share the context) and read-only after.
    struct TAggregateNames;
    const TAggregateNames &AggregateNames();
    // The last name candidate of AName that is a custom aggregate of the
    // catalog, or nil.
    TSQLQualifiedName *FindCustomAggregate(TSQLQualifiedName *AName);
    // The built-in functions list, made on first use (any thread).
    const TSQLQualifiedNamesList &BuiltinFunctions();
    // The dialect names a scanner and a parser.
    bool HasGrammar() const;

    // One parse through the dialect's scanner and parser. On success the new
    // node; on failure nil with the bad token's text and position.
    struct TParseFailure
    {
        QString Token;
        TvxPos Position;
    };
    TastNodeBase *RunParse(TvxParseEntry AEntry, const QString &AText, TParseFailure &AFailure,
                           const std::function<void(TvxBaseScanner *)> &AScannerSetup = {},
                           const std::function<void(TvxBaseParser *)> &AParserSetup = {});
    // The same over a scanner already given the text.
    TastNodeBase *RunParseOn(TvxParseEntry AEntry, TvxBaseScanner *AScanner, TParseFailure &AFailure,
                             const std::function<void(TvxBaseParser *)> &AParserSetup);

    // A scanner of the dialect for one parse. The context keeps the scanner of
    // the last parse and hands it to the next one when no other parse holds it
    // (a parse started inside a parse, or on another thread, gets a new one),
    // so the next statement reuses its token blocks and buffers.
    struct TParseScanner
    {
        std::unique_ptr<TvxBaseScanner> Scanner;
        TvxBaseSyntaxProvider *Provider = nullptr;
        TvxBaseScannerClass Class = nullptr; // the provider's scanner class when it was made
        uint64_t Generation = 0;
    };
    std::unique_ptr<TParseScanner> TakeScanner(TvxBaseSyntaxProvider *AProvider);
    // Keeps a scanner that is configured as the provider makes it.
    void KeepScanner(std::unique_ptr<TParseScanner> AScanner);
    void DropKeptScanner();
    // Expression-level parse: nil on failure with the message added to AErrors.
    TastNodeBase *RunExpressionParse(TvxParseEntry AEntry, const QString &AText, QStringList *AErrors,
                                     const std::function<void(TvxBaseParser *)> &AParserSetup = {});
    // Name-level parse of a text by the dialect's grammar (nil on failure).
    TastNodeBase *RunNameParse(TvxParseEntry AEntry, const QString &AText);

    TvxBaseSyntaxProvider *fSyntaxProvider = nullptr;
    QPointer<QObject> fMetadataProvider;
    QPointer<QObject> fMetadataContainer;

    std::unique_ptr<TSQLBuilder> fSQLBuilderExpression;
    std::unique_ptr<TSQLBuilder> fSQLBuilderExpressionQuoted;
    std::unique_ptr<TSQLBuilder> fSQLBuilderExpressionNonQuoted;
    std::unique_ptr<TSQLBuilder> fSQLBuilderExpressionForServer;
    std::unique_ptr<TSQLBuilder> fSQLBuilderExpressionForServerWithoutQuotes;
    std::unique_ptr<TSQLBuilder> fSQLBuilderMetadata;

    std::atomic<TParseScanner *> fKeptScanner{nullptr};
    // Raised when the dialect or its options change: older scanners are not kept.
    std::atomic<uint64_t> fScannerGeneration{0};

    TastNodeRegistry fAstNodes;

    std::unique_ptr<TvxBaseScanner> fIdentifiersScanner;
    std::unique_ptr<TvxBaseParser> fIdentifiersParser;
    // What the identifiers parser answered per text (until it is reset).
    mutable TvxTextAnswers fIdentifierChecks;
    mutable QMutex fIdentifiersLock;
    std::unique_ptr<QStringList> fComparisonOperators;
    std::unique_ptr<TAggregateNames> fAggregateNames;
    // fAggregateNames once made (read without the lock).
    std::atomic<const TAggregateNames *> fAggregatesReady{nullptr};
    QMutex fAggregatesLock;
    std::unique_ptr<TSQLQualifiedNamesList> fBuiltinFunctionsCache;
    // fBuiltinFunctionsCache once made (read without the lock).
    std::atomic<const TSQLQualifiedNamesList *> fBuiltinFunctionsReady{nullptr};
    // Nodes held by the name lists (not counted by AstNodesCount); read
    // without the lists' locks while other threads parse.
    std::atomic<int> fNameListNodes{0};

    bool fSyntaxProviderChangedFlag = false;
    std::unique_ptr<TvxNotificationEvent> fOnSyntaxProviderChangedEvent;
    TvxLogHelper fLog;
};
