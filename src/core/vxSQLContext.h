#pragma once
// The SQL context: what every syntax-tree node needs to know. It links the
// syntax provider (the dialect), owns the six SQL text builders used to print
// expressions and names in different styles, keeps the registry of live nodes
// and, when the dialect changes, tells every live node so.
//
// Every node belongs to exactly one context and is registered in it while it
// lives; nodes must not outlive their context.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "core/vxLog.h"
#include "core/vxUpdatable.h"

class TastNode;
class TastToken;
class TastTokenIdentifier;
class TSQLQualifiedName;
class TSQLBuilder;
class TvxBaseSyntaxProvider;
class TvxBaseMetadataProvider;
class TvxMetadataContainer;

class TvxBaseSQLContext : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    explicit TvxBaseSQLContext(IvxBatchUpdatable *AParent = nullptr);
    ~TvxBaseSQLContext() override;

    // From another context, inside one update: its syntax provider and the
    // settings of its six builders.
    void Assign(QObject *ASource) override;

    // --- links
    TvxBaseSyntaxProvider *SyntaxProvider() const { return fSyntaxProvider; }
    // Moves the context's handlers to the new provider and runs the
    // dialect-change steps, all inside one update; the end of that update
    // fires OnSyntaxProviderChangedEvent.
    void SetSyntaxProvider(TvxBaseSyntaxProvider *AValue);
    bool SyntaxProviderChangedFlag() const { return fSyntaxProviderChangedFlag; }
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

    // --- registry of live nodes
    // Takes the most recently freed cell, or appends; returns the index.
    int RegisterAstNode(TastNode *ANode);
    // Empties the cell and keeps its index for reuse.
    void UnregisterAstNode(TastNode *ANode, int ARegisterIndex);
    // Number of live nodes.
    int AstNodesCount() const;

    // --- identifier services used by the nodes
    // The identifier quoted in the dialect (a text that is not
    // case-sensitive is first folded as the dialect folds unquoted names;
    // end quotes inside are doubled).
    QString QuoteIdentifier(const QString &AIdent, bool ACaseSensitive) const;
    // Whether the text can stand as an identifier without quotes.
    bool IsValidIdent(const QString &AIdent) const;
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

    // --- name-level parsing (nil when the text is not a name; the caller owns
    // the result)
    TastTokenIdentifier *ParseIdentifier(const QString &AIdentifier);
    // The text; failing that, the text in the dialect's quotes; failing that,
    // the text quoted with its end quotes doubled.
    TastTokenIdentifier *ParseIdentifierQuoteIfNeed(const QString &AIdentifier);
    TSQLQualifiedName *ParseQualifiedName(const QString &AQualifiedName);
    // The text; failing that, the text in the dialect's quotes.
    TSQLQualifiedName *ParseQualifiedNameQuoteIfNeed(const QString &AQualifiedName);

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

    TvxBaseSyntaxProvider *fSyntaxProvider = nullptr;
    QPointer<QObject> fMetadataProvider;
    QPointer<QObject> fMetadataContainer;

    std::unique_ptr<TSQLBuilder> fSQLBuilderExpression;
    std::unique_ptr<TSQLBuilder> fSQLBuilderExpressionQuoted;
    std::unique_ptr<TSQLBuilder> fSQLBuilderExpressionNonQuoted;
    std::unique_ptr<TSQLBuilder> fSQLBuilderExpressionForServer;
    std::unique_ptr<TSQLBuilder> fSQLBuilderExpressionForServerWithoutQuotes;
    std::unique_ptr<TSQLBuilder> fSQLBuilderMetadata;

    mutable QMutex fAstNodesListLock;
    QList<TastNode *> fAstNodesList;
    QList<int> fAstNodesListEmptyCells;

    bool fSyntaxProviderChangedFlag = false;
    std::unique_ptr<TvxNotificationEvent> fOnSyntaxProviderChangedEvent;
    TvxLogHelper fLog;
};
