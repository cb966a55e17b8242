// Rule builders of the Oracle grammar (the second pass). Rules that read as
// the ANSI rules of the same name take the shared builders of
// src/dialects/common; the others are built here.

#include <QHash>
#include <QSet>

#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiBuilders.h"
#include "dialects/common/vxQuantifiedCalls.h"
#include "dialects/oracle/ORACLENodes.h"
#include "dialects/oracle/ORACLEPars.h"

namespace {

using G = ORACLEGrammar::Choices;
using P = TvxGrammarParser;
using N = TvxConcreteNode;
using AnsiBuilders::kNewLine;

// --- token lists ---------------------------------------------------------------------

// The forms the shared tree has no nodes for (analytic calls, KEEP, LISTAGG,
// PIVOT, SEARCH, CYCLE, data types ...) are kept as token lists and written
// back as read: keywords in their fixed spelling, symbols, numbers, strings
// and the nodes of the names and expressions inside. A space goes between
// two items, except after "(" and "[" and before ")", "]" and ","; "("
// follows a function or type name directly. ORDER BY inside such a form
// writes its keywords before the clause node, which holds only the items.
class TTokenListWriter
{
public:
    // The list stays owned by the caller; the writer only adds to it. A new writer starts with no
    // last item, so it puts no space before its first item even when the list already holds some.
    // Whoever continues a filled list adds that space first, as the interval branch of
    // BuildExpressionTerm does.
    TTokenListWriter(P &AParser, TastNodeWithList *AList) : fParser(AParser), fList(AList) {}

    // The first keyword written becomes a built-in name ("ListAgg").
    TTokenListWriter &FirstBuiltin()
    {
        // The flag waits for the first keyword, not for the first item, and is cleared by Token
        // once that keyword is written. Keywords after it go in as plain keywords again.
        fFirstBuiltin = true;
        return *this;
    }

    // Goes through the rule's items in source order. Tokens are written here, flattened sub-rules
    // are walked with the same writer so that spacing carries across their border, and the
    // remaining sub-rules are built by their registered builder and added as one node. For example
    // LISTAGG(a, ',') gives the name, "(" directly after it, the node of a without a space, ","
    // without a space, then a space and the string, then ")".
    void Walk(const N &ANode)
    {
        for (const N::TItem &item : ANode.Items()) {
            if (item.IsToken()) {
                Token(fParser.GetScanner()->GetToken(item.TokenIndex));
                continue;
            }
            const QString rule = item.Node->RuleName();
            // These rules have to be caught before Build. Several of them, such as columnsList,
            // also have a builder in Register that answers a nested list; taken that way, their
            // words and brackets would be one opaque item here and the spacing and first-keyword
            // state would not see them.
            if (Flattened(rule)) {
                Walk(*item.Node);
                continue;
            }
            TvxOwned<TastNode> node = fParser.Build(*item.Node);
            if (auto *order = dynamic_cast<TSQLOrderByClause *>(node.get())) {
                Word(QStringLiteral("Order"), false);
                if (order->Siblings)
                    Word(QStringLiteral("Siblings"), false);
                Word(QStringLiteral("By"), false);
            }
            // Taken before the node is moved into the list, because the pointer is gone
            // afterwards. A name or a call counts as something "(" may follow directly: in a
            // conversion function the name arrives as a qualified name node, and its bracket has
            // to stick to it.
            const bool name = dynamic_cast<TSQLQualifiedName *>(node.get()) != nullptr ||
                              dynamic_cast<TSQLExpressionFunction *>(node.get()) != nullptr;
            Spacing(false);
            fList->AddNode(std::move(node), false, kNewLine);
            fLast = name ? kName : kOther;
        }
    }

private:
    // What was written last, as far as spacing cares. Spacing tests kNone, kOpen and kName; kWord
    // and kOther lead to the same result, a space before the next item.
    enum TLast { kNone, kOpen, kWord, kName, kOther };

    // The names have to match the grammar's rule names letter for letter. A rule that is not
    // listed is not an error: it is built as a node of its own, so a wrong name shows up only as a
    // changed tree or changed spacing.
    static bool Flattened(const QString &ARule)
    {
        static const QSet<QString> rules = {QStringLiteral("analyticExpression"),
                                            QStringLiteral("keepExpression"),
                                            QStringLiteral("queryPartitionClause"),
                                            QStringLiteral("windowingItem"),
                                            QStringLiteral("conversionFunctionDefaultClause"),
                                            QStringLiteral("columnsList"),
                                            QStringLiteral("columnsWithAliasesList"),
                                            QStringLiteral("unpivotLabel"),
                                            QStringLiteral("SQLFunctionsList"),
                                            QStringLiteral("expressionsWithAliasesList"),
                                            QStringLiteral("searchClauseItem"),
                                            QStringLiteral("startField"),
                                            QStringLiteral("endField"),
                                            QStringLiteral("singleDatetimeField"),
                                            QStringLiteral("intervalQualifier"),
                                            QStringLiteral("nonSecondDatetimeField"),
                                            QStringLiteral("datetimeField"),
                                            QStringLiteral("timeZoneField"),
                                            QStringLiteral("extractField")};
        return rules.contains(ARule);
    }
    // The words after which "(" follows directly.
    static bool CallWord(const QString &ALower)
    {
        // Entries are lower case, since Word lowers the spelling before it asks. A keyword that is
        // missing here gets a space before its bracket, which is what clause words want:
        // "ListAgg(" but "Over (" and "Within Group (".
        static const QSet<QString> words = {QStringLiteral("varchar2"),
                                            QStringLiteral("nvarchar2"),
                                            QStringLiteral("number"),
                                            QStringLiteral("raw"),
                                            QStringLiteral("urowid"),
                                            QStringLiteral("char"),
                                            QStringLiteral("nchar"),
                                            QStringLiteral("character"),
                                            QStringLiteral("varying"),
                                            QStringLiteral("varchar"),
                                            QStringLiteral("bit"),
                                            QStringLiteral("float"),
                                            QStringLiteral("decimal"),
                                            QStringLiteral("dec"),
                                            QStringLiteral("numeric"),
                                            QStringLiteral("time"),
                                            QStringLiteral("timestamp"),
                                            QStringLiteral("year"),
                                            QStringLiteral("month"),
                                            QStringLiteral("day"),
                                            QStringLiteral("hour"),
                                            QStringLiteral("minute"),
                                            QStringLiteral("second"),
                                            QStringLiteral("cursor"),
                                            QStringLiteral("multiset"),
                                            QStringLiteral("listagg"),
                                            QStringLiteral("xmlagg"),
                                            QStringLiteral("percentile_cont"),
                                            QStringLiteral("percentile_disc"),
                                            QStringLiteral("rank"),
                                            QStringLiteral("dense_rank"),
                                            QStringLiteral("percent_rank"),
                                            QStringLiteral("translate"),
                                            QStringLiteral("extract"),
                                            QStringLiteral("trim"),
                                            QStringLiteral("only")};
        return words.contains(ALower);
    }

    // Decides on the space before the item about to be written; AOpen says that this item is an
    // opening bracket. In TIMESTAMP(6) WITH the "(" follows a type name and gets none, the 6
    // follows "(" and gets none, and WITH follows ")" and gets one. Without a bracket, a type name
    // is followed by a space like other words.
    void Spacing(bool AOpen)
    {
        if (fLast == kNone || fLast == kOpen)
            return;
        if (AOpen && (fLast == kName))
            return;
        fList->AddSpace(kNewLine);
    }
    // Writes one keyword in the spelling given and remembers whether a bracket may stick to it.
    // The table is asked with the lowered spelling, so PERCENTILE_CONT, which is written in
    // capitals, is found as well.
    void Word(const QString &ASpelling, bool ABuiltin)
    {
        Spacing(false);
        if (ABuiltin)
            fList->AddBuiltin(ASpelling, false, kNewLine);
        else
            fList->AddKeyword(ASpelling, false, kNewLine);
        fLast = CallWord(ASpelling.toLower()) ? kName : kWord;
    }
    // Closing brackets and the comma skip Spacing and so stick to the item before them. They leave
    // kOther behind, which gives the next item its space: "(a, b) c". Other symbols, operators
    // among them, are set off by a space on the left, and the item after them adds the one on the
    // right.
    void Symbol(const QString &AText)
    {
        const bool open = AText == QLatin1String("(") || AText == QLatin1String("[") || AText == QLatin1String("{");
        const bool tight = AText == QLatin1String(")") || AText == QLatin1String("]") || AText == QLatin1String("}") ||
                           AText == QLatin1String(",");
        if (!tight)
            Spacing(open);
        fList->AddSymbol(AText, false, kNewLine);
        fLast = open ? kOpen : kOther;
    }
    // Sorts a token into keyword, number, string or symbol. Keywords lose the case they were typed
    // in and take their fixed spelling; numbers, strings and symbols go in with the text as read.
    void Token(const TvxToken *AToken)
    {
        const int kind = AToken->kind();
        const QString text = AToken->val();
        // Has to come before the switch, which knows the literal kinds and hands everything else
        // to Symbol: a keyword that got that far would be written as a symbol, in the case it was
        // typed in and without the bracket rule for type names.
        if (ORACLEScanner::IsKeywordKind(kind)) {
            Word(ORACLEBuilders::KeywordSpelling(text.toLower()), fFirstBuiltin);
            fFirstBuiltin = false;
            return;
        }
        switch (kind) {
        case otkInteger:
        case otkReal:
        case otkHexNumber:
            Spacing(false);
            fList->AddNumber(text, false, kNewLine);
            fLast = kOther;
            return;
        case otkString:
        case otkNString:
            Spacing(false);
            fList->AddString(text, false, kNewLine);
            fLast = kOther;
            return;
        default: Symbol(text); return;
        }
    }

    P &fParser;
    // Borrowed, not owned; it has to outlive the writer. TokenList keeps the owning pointer for
    // just that reason while the writer runs.
    TastNodeWithList *fList;
    TLast fLast = kNone;
    bool fFirstBuiltin = false;
};

// Walks the whole rule from its first item, independent of any reader the caller has opened on the
// same node. That lets BuildSQLType and BuildExpressionTerm read a decision first and then write
// the complete rule without rewinding anything.
TvxOwned<TastNodeWithList> TokenList(P &p, const N &n, bool AFirstBuiltin = false)
{
    TvxOwned<TastNodeWithList> list(TastNodeWithList::Create(p.SQLContext()));
    TTokenListWriter writer(p, list.get());
    if (AFirstBuiltin)
        writer.FirstBuiltin();
    writer.Walk(n);
    return list;
}

// The same in the signature Register asks for, with the first keyword kept as a keyword. Forms
// that begin with a function name go through BuildListExpression or BuildExtractExpression, which
// turn it into a built-in name.
TvxOwned<TastNode> BuildTokenList(P &p, const N &n)
{
    return TokenList(p, n);
}

// A form kept as a token list, as an expression of the given type.
TvxOwned<TSQLExpressionNodesList> NodesExpression(P &p, TvxOwned<TastNodeWithList> AList,
                                                  vxplatform::TFieldType AType = vxplatform::ftUnknown,
                                                  const QString &ATypeName = QString())
{
    // Wraps a bare list so that it can stand where callers ask for a TSQLExpressionItem. The type
    // is written in any case, so a form without a known one says ftUnknown and has an empty type
    // name.
    TvxOwned<TSQLExpressionNodesList> node(TSQLExpressionNodesList::Create(p.SQLContext()));
    node->Items.Set(std::move(AList));
    node->DataType = AType;
    node->DataTypeName = ATypeName;
    return node;
}

// A form kept as a token list: of no type, or (AString) a Varchar2.
template <bool AFirstBuiltin, bool AString>
TvxOwned<TastNode> BuildListExpression(P &p, const N &n)
{
    // Both switches are compile-time, so each combination is a plain function that Register can
    // take by address. The first decides whether the leading word is a built-in name, the second
    // whether the result counts as a string.
    if constexpr (AString)
        return NodesExpression(p, TokenList(p, n, AFirstBuiltin), vxplatform::ftString, QStringLiteral("Varchar2"));
    else
        return NodesExpression(p, TokenList(p, n, AFirstBuiltin));
}

// --- statements ----------------------------------------------------------------------

// The union parts of `queryExpression` into a statement or group.
void FillQueryExpression(P &p, const N &n, TSQLSubQueryExpressions *ATarget)
{
    // Reads one query and then operator and query in turns, keeping the source order. The operator
    // is stored on the part that follows it, so for "a UNION ALL b MINUS c" the parts are a
    // without an operator, b with Union and All set, and c with Minus and All cleared. The first
    // part's All is cleared outright.
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQueryExpression> first = r.Node<TSQLSubQueryExpression>();
    first->SetAll(false);
    ATarget->Add(std::move(first));
    while (r.Taken()) {
        QString op = QStringLiteral("Union");
        bool all = false;
        switch (r.Decision()) {
        case G::queryExpression::kUNION:
            r.Token();
            // Whether ALL follows is asked in this branch alone, because the grammar offers it
            // after UNION. The reader gives out decisions in the order they were made; one
            // question too many would take the answer meant for the loop and shift all that
            // follows.
            all = r.Taken();
            if (all)
                r.Token();
            break;
        case G::queryExpression::kINTERSECT:
            r.Token();
            op = QStringLiteral("Intersect");
            break;
        default:
            r.Token();
            op = QStringLiteral("Minus");
            break;
        }
        TvxOwned<TSQLSubQueryExpression> part = r.Node<TSQLSubQueryExpression>();
        part->SetUnionOperator(op);
        part->SetAll(all);
        ATarget->Add(std::move(part));
    }
}

// Reads the statement strictly in the order of the grammar: stray semicolons, WITH, the union
// parts, ORDER BY, OFFSET, FETCH, and then the two Oracle additions FOR UPDATE and the
// restriction. The calls on the reader must keep that order, since it has no way to look a clause
// up by name.
TvxOwned<TastNode> BuildSelectStatement(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSelectStatement> st = r.New<TSQLSelectStatement>();
    while (r.Taken())
        r.Token(); // ;
    if (r.Decision() == G::selectStatement::kWithClause)
        st->WithClause.Set(r.Node<TSQLWithClause>());
    // Sub hands over the rule's raw node instead of building it. The parts so become children of
    // the statement itself; building the rule would give a separate group around them, as the
    // builder registered for queryExpression does.
    FillQueryExpression(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    if (r.Decision() == G::selectStatement::kResultOffsetClause)
        st->ResultOffset.Set(r.Node<TSQLResultOffsetClause>());
    if (r.Decision() == G::selectStatement::kFetchFirstClause)
        st->FetchFirst.Set(r.Node<TSQLFetchFirstClause>());
    // The Oracle clauses live in an extender object hung on the shared node, and the lookup may
    // answer null. The clause is still read in that case, because the reader has to get past it;
    // the result is then dropped.
    auto *ext = OracleExtender<ToraSQLSelectStatementExtender>(st.get());
    if (r.Taken()) {
        TvxOwned<ToraSQLForUpdateClause> forUpdate = r.Node<ToraSQLForUpdateClause>();
        if (ext)
            ext->ForUpdate.Set(std::move(forUpdate));
    }
    if (r.Taken()) {
        TvxOwned<ToraSQLSubQueryRestrictionClause> restriction = r.Node<ToraSQLSubQueryRestrictionClause>();
        if (ext)
            ext->SubQueryRestriction.Set(std::move(restriction));
    }
    while (r.Taken()) {
        // Which of the two characters it was does not matter, but the choice was recorded and has
        // to be taken off before the next question, or the loop would read it as its own answer.
        r.Decision();
        r.Token(); // ; or /
    }
    return st;
}

// The nested form of BuildSelectStatement: the same clauses up to FETCH in the same order, but
// without semicolons, FOR UPDATE or a restriction. Where a restriction follows a subquery in FROM,
// BuildSubTableSourceSimple reads it.
TvxOwned<TastNode> BuildSubSelectStatement(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubSelectStatement> st = r.New<TSQLSubSelectStatement>();
    if (r.Decision() == G::subSelectStatement::kWithClause)
        st->WithClause.Set(r.Node<TSQLWithClause>());
    FillQueryExpression(p, r.Sub(), st.get());
    if (r.Taken())
        st->OrderBy.Set(r.Node<TSQLOrderByClause>());
    if (r.Decision() == G::subSelectStatement::kResultOffsetClause)
        st->ResultOffset.Set(r.Node<TSQLResultOffsetClause>());
    if (r.Decision() == G::subSelectStatement::kFetchFirstClause)
        st->FetchFirst.Set(r.Node<TSQLFetchFirstClause>());
    return st;
}

// The pattern of the comma lists here: one item is read without asking, since the grammar demands
// it, and before each further one Taken answers whether another comma comes. The commas themselves
// are not stored.
TvxOwned<TastNode> BuildWithClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClause> clause = r.New<TSQLWithClause>();
    r.Token(); // WITH
    clause->Add(r.Node<TSQLWithClauseItem>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLWithClauseItem>());
    }
    return clause;
}

TvxOwned<TastNode> BuildWithClauseItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLWithClauseItem> item = r.New<TSQLWithClauseItem>();
    item->Name.Set(r.Node<TastTokenIdentifier>());
    if (r.Taken()) {
        r.Token(); // (
        item->ColumnNamesList.Set(r.Node<TastAliasExpressionsList>());
        r.Token(); // )
    }
    r.Token(); // AS
    r.Token(); // (
    item->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    auto *ext = OracleExtender<ToraWithClauseItemExtender>(item.get());
    // SEARCH and CYCLE are both optional, in this order, and both are kept as token lists, so one
    // loop serves them. Without an extender the slots are null but the loop still runs twice: both
    // questions have to be asked and a clause that is there has to be read, or the reader would
    // stand in the wrong place for what follows.
    for (TastChild<TastNodeWithList> *slot : {ext ? &ext->SearchClause : nullptr, ext ? &ext->CycleClause : nullptr}) {
        if (!r.Taken())
            continue;
        TvxOwned<TastNodeWithList> clause = r.Node<TastNodeWithList>();
        if (slot)
            slot->Set(std::move(clause));
    }
    return item;
}

TvxOwned<TastNode> BuildAliasExpressionList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TastAliasExpressionsList> list = r.New<TastAliasExpressionsList>();
    list->Add(r.Node<TSQLAliasExpression>());
    while (r.Taken()) {
        r.Token(); // ,
        list->Add(r.Node<TSQLAliasExpression>());
    }
    return list;
}

// An alias standing alone, without an expression. AsKeyword is not touched here; ReadAlias sets it
// where an alias follows its expression and the word AS can occur.
TvxOwned<TastNode> BuildAliasExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLAliasExpressionAlias> alias = r.New<TSQLAliasExpressionAlias>();
    alias->Alias.Set(r.Node<TastToken>());
    return alias;
}

TvxOwned<TastNode> BuildOrderByClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLOrderByClause> clause = r.New<TSQLOrderByClause>();
    r.Token(); // ORDER
    // SIBLINGS is stored as a flag because the clause node keeps its items and no keywords.
    // TTokenListWriter reads the flag again when it has to write the words in front of such a
    // node.
    if (r.Taken()) {
        r.Token(); // SIBLINGS
        clause->Siblings = true;
    }
    r.Token(); // BY
    clause->Add(r.Node<TSQLOrderByItem>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<TSQLOrderByItem>());
    }
    return clause;
}

TvxOwned<TastNode> BuildResultOffsetClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // OFFSET
    TvxOwned<TSQLResultOffsetClause> clause = r.New<TSQLResultOffsetClause>();
    clause->Count.Set(r.Node<TSQLExpressionItem>());
    // ROW and ROWS mean the same, so the choice is read and dropped. The word the user wrote is
    // therefore not in the tree.
    r.Decision();
    r.Token(); // ROW or ROWS
    return clause;
}

// Keeps the count and two flags; FIRST or NEXT and ROW or ROWS are read past. "FETCH NEXT 5
// PERCENT ROWS WITH TIES" gives Count 5, Percent true and WithTies true, while the closing ONLY
// leaves WithTies as the new node has it.
TvxOwned<TastNode> BuildFetchFirstClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    r.Token(); // FETCH
    r.Decision();
    r.Token(); // FIRST or NEXT
    TvxOwned<TSQLFetchFirstClause> clause = r.New<TSQLFetchFirstClause>();
    clause->Count.Set(r.Node<TSQLExpressionItem>());
    if (r.Taken()) {
        r.Token(); // PERCENT
        clause->Percent = true;
    }
    r.Decision();
    r.Token(); // ROW or ROWS
    if (r.Decision() == G::fetchFirstClause::kONLY) {
        r.Token();
    } else {
        r.Token(); // WITH
        r.Token(); // TIES
        clause->WithTies = true;
    }
    return clause;
}

// The columns after OF are the clause's own children, so a clause without OF has none. Waiting is
// a second, separate option: with no word for it WaitMode stays as created, and "WAIT 5" gives
// owmWait with WaitTime 5, the number being stored as an int and not as a node.
TvxOwned<TastNode> BuildForUpdateClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLForUpdateClause> clause = r.New<ToraSQLForUpdateClause>();
    r.Token(); // FOR
    r.Token(); // UPDATE
    if (r.Taken()) {
        r.Token(); // OF
        clause->Add(r.Node<TSQLObjectColumn>());
        while (r.Taken()) {
            r.Token(); // ,
            clause->Add(r.Node<TSQLObjectColumn>());
        }
    }
    if (r.Taken()) {
        const int mode = r.Decision();
        if (mode == G::forUpdateClause::kNOWAIT) {
            r.Token();
            clause->WaitMode = owmNoWait;
        } else if (mode == G::forUpdateClause::kSkipLocked) {
            r.Token(); // SKIP
            r.Token(); // LOCKED
            clause->WaitMode = owmSkipLocked;
        } else {
            r.Token(); // WAIT
            clause->WaitMode = owmWait;
            clause->WaitTime = r.TokenText().toInt();
        }
    }
    return clause;
}

// Two forms that share the word WITH. READ ONLY returns early and leaves RestrictionType at the
// value a new node has; CHECK OPTION sets it and may go on with a constraint name, which the first
// form cannot have.
TvxOwned<TastNode> BuildSubQueryRestriction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLSubQueryRestrictionClause> clause = r.New<ToraSQLSubQueryRestrictionClause>();
    r.Token(); // WITH
    if (r.Decision() == G::subQueryRestriction::kREAD) {
        r.Token();
        r.Token(); // READ ONLY
        return clause;
    }
    clause->RestrictionType = osrWithCheckOption;
    r.Token();
    r.Token(); // CHECK OPTION
    if (r.Taken()) {
        r.Token(); // CONSTRAINT
        clause->Constraint.Set(r.Node<TSQLExpressionItem>());
    }
    return clause;
}

// A bare query block is handed on as the node it already is, without a wrapper; Register declares
// that alternative as handed on, so the two places belong together. Brackets make a group, even
// around a single query: "(a)" is a group of one part and "(a UNION b)" a group of two.
TvxOwned<TastNode> BuildSubQueryExpression(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::subQueryExpression::kQuerySpecification)
        return r.Node<TSQLSubQuerySelectExpression>();
    r.Token(); // (
    TvxOwned<TSQLSubQueryExpressions> group = r.New<TSQLSubQueryExpressions>();
    FillQueryExpression(p, r.Sub(), group.get());
    r.Token(); // )
    return group;
}

// Writes into a query node the caller made, so that BuildQuerySpecification can go on with FROM in
// the same node and BuildSelectClause can use it for a rule that ends after the items. Without a
// mode word SelectMode is left unset, which differs from a written ALL, for which a node is made.
void FillSelectClause(P &p, const N &n, TSQLSubQuerySelectExpression *ATarget)
{
    TvxRuleReader r(p, n);
    r.Token(); // SELECT
    switch (r.Decision()) {
    case G::selectClause::kALL:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeAll>());
        break;
    case G::selectClause::kDISTINCT:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeDistinct>());
        break;
    case G::selectClause::kUNIQUE:
        r.Token();
        ATarget->SelectMode.Set(r.New<TSQLSubQuerySelectModeUnique>());
        break;
    default: break;
    }
    ATarget->SelectItems.Set(r.Node<TSQLSelectItems>());
}

TvxOwned<TastNode> BuildQuerySpecification(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLSubQuerySelectExpression> q = r.New<TSQLSubQuerySelectExpression>();
    FillSelectClause(p, r.Sub(), q.get());
    if (r.Taken())
        q->From.Set(r.Node<TSQLFromClause>());
    if (r.Taken()) {
        r.Token(); // WHERE
        q->Where.Set(r.Node<TSQLExpressionItem>());
    }
    auto *ext = OracleExtender<ToraSQLSubQueryExtender>(q.get());
    // The connect clause is asked for between WHERE and GROUP BY, its place in the grammar. Both
    // node classes that BuildHierarchicalQueryClause can answer fit the type read here.
    if (r.Decision() == G::querySpecification::kHierarchicalQueryClause) {
        TvxOwned<ToraSQLHierarchicalQueryClause> clause = r.Node<ToraSQLHierarchicalQueryClause>();
        if (ext)
            ext->HierarchicalQueryClause.Set(std::move(clause));
    }
    if (r.Taken())
        q->GroupBy.Set(r.Node<TSQLGroupByList>());
    if (r.Taken()) {
        r.Token(); // HAVING
        q->Having.Set(r.Node<TSQLExpressionItem>());
    }
    if (r.Taken()) {
        TvxOwned<ToraSQLModelClause> model = r.Node<ToraSQLModelClause>();
        if (ext)
            ext->ModelClause.Set(std::move(model));
    }
    return q;
}

// Answers a query node with the mode and the items and nothing else; FROM and the later clauses
// stay unset.
TvxOwned<TastNode> BuildSelectClause(P &p, const N &n)
{
    TvxOwned<TSQLSubQuerySelectExpression> q(TSQLSubQuerySelectExpression::Create(p.SQLContext()));
    FillSelectClause(p, n, q.get());
    return q;
}

// NOCYCLE of either form, read after its CONNECT BY.
void ReadConnectBy(TvxRuleReader &r, ToraSQLHierarchicalQueryClause *AClause)
{
    // Shared by the two orders of the clause, so it reads just the CONNECT BY half. The caller
    // reads START WITH itself, before or after this call, depending on which form it has.
    r.Token(); // CONNECT
    r.Token(); // BY
    if (r.Decision() == G::hierarchicalQueryClause::kNOCYCLE) {
        r.Token();
        AClause->NoCycle = true;
    }
    AClause->ConnectBy.Set(r.Node<TSQLExpressionItem>());
}

// The order in which the two halves were written is kept through the node's class. START WITH
// first, or CONNECT BY alone, gives the plain class; CONNECT BY followed by START WITH gives the
// derived one, in which START WITH is present by the form itself and so is read without asking.
TvxOwned<TastNode> BuildHierarchicalQueryClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    if (r.Decision() == G::hierarchicalQueryClause::kStartFirst) {
        TvxOwned<ToraSQLHierarchicalQueryClause> clause = r.New<ToraSQLHierarchicalQueryClause>();
        if (r.Taken()) {
            r.Token(); // START
            r.Token(); // WITH
            clause->StartWith.Set(r.Node<TSQLExpressionItem>());
        }
        ReadConnectBy(r, clause.get());
        return clause;
    }
    TvxOwned<ToraSQLHierarchicalQueryClause2> clause = r.New<ToraSQLHierarchicalQueryClause2>();
    ReadConnectBy(r, clause.get());
    r.Token(); // START
    r.Token(); // WITH
    clause->StartWith.Set(r.Node<TSQLExpressionItem>());
    return clause;
}

// --- MODEL ------------------------------------------------------------------------------

TvxOwned<TastNode> BuildModelClause(P &p, const N &n)
{
    // Options, returned rows and reference models may be missing; the main model may not and is
    // read without asking. The reference models become children of the clause, while the main one
    // has its own slot, so a loop over the children does not meet it.
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelClause> clause = r.New<ToraSQLModelClause>();
    r.Token(); // MODEL
    if (r.Taken())
        clause->CellReferenceOptions.Set(r.Node<ToraSQLModelCellReferenceOptions>());
    if (r.Taken())
        clause->ReturnRows.Set(r.Node<ToraSQLModelReturnRowsClause>());
    while (r.Taken())
        clause->Add(r.Node<ToraSQLModelReference>());
    clause->MainModel.Set(r.Node<ToraSQLModelMain>());
    return clause;
}

TvxOwned<TastNode> BuildModelCellReferenceOptions(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelCellReferenceOptions> options = r.New<ToraSQLModelCellReferenceOptions>();
    switch (r.Decision()) {
    case G::modelCellReferenceOptions::kIGNORE: options->NavType = ntIgnore; break;
    case G::modelCellReferenceOptions::kKEEP: options->NavType = ntKeep; break;
    default: break;
    }
    // The words are read here for both cases at once, and NavType tells whether there are any.
    // This depends on a new node starting at ntNone; another starting value would make the reader
    // swallow two tokens that belong to something else.
    if (options->NavType != ntNone) {
        r.Token();
        r.Token(); // NAV
    }
    // The second half is independent of the first, so either can stand alone. The number of tokens
    // differs by form: UNIQUE DIMENSION is two words, UNIQUE SINGLE REFERENCE three.
    switch (r.Decision()) {
    case G::modelCellReferenceOptions::kDimension:
        options->UniqueType = uqtDimension;
        r.Token();
        r.Token();
        break;
    case G::modelCellReferenceOptions::kSingle:
        options->UniqueType = uqtSingleReference;
        r.Token();
        r.Token();
        r.Token();
        break;
    default: break;
    }
    return options;
}

// Only UPDATED changes the node; the other word leaves ReturnRows at its starting value. The token
// after the decision is read for both.
TvxOwned<TastNode> BuildModelReturnRowsClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelReturnRowsClause> clause = r.New<ToraSQLModelReturnRowsClause>();
    r.Token(); // RETURN
    if (r.Decision() == G::modelReturnRowsClause::kUPDATED)
        clause->ReturnRows = rrUpdated;
    r.Token();
    r.Token(); // ROWS
    return clause;
}

TvxOwned<TastNode> BuildModelReference(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelReference> reference = r.New<ToraSQLModelReference>();
    r.Token(); // REFERENCE
    reference->Name.Set(r.Node<TastTokenIdentifier>());
    r.Token(); // ON
    r.Token(); // (
    reference->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
    r.Token(); // )
    reference->ColumnClauses.Set(r.Node<ToraSQLModelColumnClauses>());
    if (r.Taken())
        reference->CellReferenceOptions.Set(r.Node<ToraSQLModelCellReferenceOptions>());
    return reference;
}

// The name comes with the word MAIN, so the two are either both there or both missing. Columns and
// rules are required, and the cell options sit between them.
TvxOwned<TastNode> BuildModelMain(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelMain> main = r.New<ToraSQLModelMain>();
    if (r.Taken()) {
        r.Token(); // MAIN
        main->Name.Set(r.Node<TastTokenIdentifier>());
    }
    main->ColumnClauses.Set(r.Node<ToraSQLModelColumnClauses>());
    if (r.Taken())
        main->CellReferenceOptions.Set(r.Node<ToraSQLModelCellReferenceOptions>());
    main->RulesClause.Set(r.Node<ToraSQLModelRulesClause>());
    return main;
}

TvxOwned<TastNode> BuildModelColumnClauses(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelColumnClauses> clauses = r.New<ToraSQLModelColumnClauses>();
    if (r.Taken()) {
        // Partitioning, when present, has two forms. A listed one gives real column nodes in
        // PartitionColumns; the other is kept as a token list in Partition and may carry an alias,
        // so code that looks for the partition has to check both slots.
        if (r.Decision() == G::modelColumnClauses::kListed) {
            r.Token(); // PARTITION
            r.Token(); // BY
            r.Token(); // (
            clauses->PartitionColumns.Set(r.Node<ToraSQLModelColumnsList>());
            r.Token(); // )
        } else {
            clauses->Partition.Set(TokenList(p, r.Sub()));
            if (r.Taken())
                clauses->PartitionAlias.Set(r.Node<TastTokenIdentifier>());
        }
    }
    r.Token(); // DIMENSION
    r.Token(); // BY
    r.Token(); // (
    // Columns1 holds what follows DIMENSION BY and Columns2 what follows MEASURES. Both have the
    // same type, so the compiler would not notice if they were swapped.
    clauses->Columns1.Set(r.Node<ToraSQLModelColumnsList>());
    r.Token(); // )
    r.Token(); // MEASURES
    r.Token(); // (
    clauses->Columns2.Set(r.Node<ToraSQLModelColumnsList>());
    r.Token(); // )
    return clauses;
}

// ( ε | UPDATE | UPSERT [ ALL ] ) of the rules clause and of a rule.
template <class TChoices>
ToraSQLModelUpdateType ReadUpdateType(TvxRuleReader &r)
{
    // The choices are a template argument because the rules clause and a single rule number them
    // separately. The tokens are consumed here, so the caller goes on with whatever comes next:
    // "UPSERT ALL" answers utUpsertAll after two tokens, a missing word answers utNone after none.
    switch (r.Decision()) {
    case TChoices::kUPDATE: r.Token(); return utUpdate;
    case TChoices::kUPSERT:
        r.Token();
        if (r.Taken()) {
            r.Token(); // ALL
            return utUpsertAll;
        }
        return utUpsert;
    default: return utNone;
    }
}

// Update mode, order and iteration are independent options before the bracketed list of rules.
// "RULES UPSERT SEQUENTIAL ORDER ITERATE (10) UNTIL (x < 1) (...)" gives utUpsert, otSequental, a
// count of 10 and the condition, and the rules become the children.
TvxOwned<TastNode> BuildModelRulesClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelRulesClause> clause = r.New<ToraSQLModelRulesClause>();
    r.Token(); // RULES
    clause->UpdateType = ReadUpdateType<G::modelRulesClause>(r);
    if (r.Decision() == G::modelRulesClause::kOrder) {
        // A second decision, made only where an ORDER was written; it tells AUTOMATIC from
        // SEQUENTIAL. Asking it outside this branch would take an answer that belongs to ITERATE.
        clause->OrderType = r.Decision() == G::modelRulesClause::kAUTOMATIC ? otAutomatic : otSequental;
        r.Token();
        r.Token(); // ORDER
    }
    if (r.Taken()) {
        r.Token(); // ITERATE
        r.Token(); // (
        // The count is kept as a number token with its source text, not turned into an int, unlike
        // the WaitTime of FOR UPDATE. UNTIL is nested inside because it cannot occur without
        // ITERATE.
        clause->IterateCount.Set(r.New<TastTokenNumber>(r.TokenText()));
        r.Token(); // )
        if (r.Taken()) {
            r.Token(); // UNTIL
            r.Token(); // (
            clause->IterateUntil.Set(r.Node<TSQLExpressionItem>());
            r.Token(); // )
        }
    }
    r.Token(); // (
    clause->Add(r.Node<ToraSQLModelRuleItem>());
    while (r.Taken()) {
        r.Token(); // ,
        clause->Add(r.Node<ToraSQLModelRuleItem>());
    }
    r.Token(); // )
    return clause;
}

// One rule: an optional mode of its own, the cell on the left, an optional ORDER BY, then "=" and
// the value. The mode is stored on the rule and not merged with that of the clause, so utNone here
// means that the rule itself says nothing.
TvxOwned<TastNode> BuildModelRuleItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelRuleItem> item = r.New<ToraSQLModelRuleItem>();
    item->UpdateType = ReadUpdateType<G::modelRuleItem>(r);
    item->CellAssignment.Set(r.Node<ToraSQLModelCellAssignment>());
    if (r.Taken())
        item->OrderByClause.Set(r.Node<TSQLOrderByClause>());
    r.Token(); // =
    item->Expression.Set(r.Node<TSQLExpressionItem>());
    return item;
}

// "[" value { "," value } "]" of a cell reference, read on from r.
void ReadCellDimensions(TvxRuleReader &r, ToraSQLModelCellAssignment *ACell)
{
    // The values become the cell's children in their written order, at least one of them. It works
    // on the caller's reader, which has to stand right before "[": in an assignment that is after
    // the measure, in a column term it is the start of a reader opened on the cell reference.
    r.Token(); // [
    ACell->Add(r.Node<TSQLExpressionItem>());
    while (r.Taken()) {
        r.Token(); // ,
        ACell->Add(r.Node<TSQLExpressionItem>());
    }
    r.Token(); // ]
}

TvxOwned<TastNode> BuildModelCellAssignment(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelCellAssignment> cell = r.New<ToraSQLModelCellAssignment>();
    cell->MeasureColumn.Set(r.Node<TSQLObjectColumn>());
    ReadCellDimensions(r, cell.get());
    return cell;
}

TvxOwned<TastNode> BuildModelColumnsList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelColumnsList> list = r.New<ToraSQLModelColumnsList>();
    list->Add(r.Node<ToraSQLModelColumn>());
    while (r.Taken()) {
        r.Token(); // ,
        list->Add(r.Node<ToraSQLModelColumn>());
    }
    return list;
}

// `expression` [ [ AS ] `aliasExpression` ]: the alias, or nil.
TvxOwned<TSQLAliasExpressionAlias> ReadAlias(TvxRuleReader &r)
{
    // Two questions in a row: is there an alias at all, and does it begin with AS. "a b" gives an
    // alias with AsKeyword false, "a AS b" one with true, and a lone "a" a null that callers pass
    // straight into their Alias slot. AS has to be read before the name is built.
    if (!r.Taken())
        return nullptr;
    const bool as = r.Taken();
    if (as)
        r.Token();
    TvxOwned<TSQLAliasExpressionAlias> alias = r.Node<TSQLAliasExpressionAlias>();
    alias->AsKeyword = as;
    return alias;
}

TvxOwned<TastNode> BuildModelColumn(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLModelColumn> column = r.New<ToraSQLModelColumn>();
    column->Expression.Set(r.Node<TSQLExpressionItem>());
    column->Alias.Set(ReadAlias(r));
    return column;
}

// --- names ----------------------------------------------------------------------------------

// { `identifier` "." } part [ "@" `qualifiedName` ]: the parts inserted at 0
// as they are read, the link into DBLink.
template <class T>
TvxOwned<T> ReadDottedName(TvxRuleReader &r, bool AColumn)
{
    // The parts are `identifier` nodes, tokens as their builder makes them.
    TvxOwned<T> name = r.New<T>();
    // Taken answers true as long as a part with a dot after it follows. Because each part goes in
    // at index 0, the order ends up reversed: s.t.c is stored as c, t, s with the last part at 0.
    // BuildExpressionMethodCall counts on that when it looks at Items(0).
    while (r.Taken()) {
        name->Insert(0, r.Parser().Build(r.Sub()));
        r.Token(); // .
    }
    name->Insert(0, r.Parser().Build(r.Sub())); // `identifier` or `columnName`
    // A column stops here because its "@" belongs to a larger choice together with (+), which
    // ReadColumn reads. Going on to the question below would take that choice's answer for a plain
    // yes or no.
    if (AColumn)
        return name;
    if (r.Taken()) {
        r.Token(); // @
        name->DBLink.Set(r.Node<TSQLQualifiedName>());
    }
    return name;
}

// The column of `dbColumn` or `columnTerm` (C, whose choices of the ending
// have the same numbers): its parts, then ( ε | "@" link [ (+) ] ... |
// (+) ... | ... ); answers the choice of the ending, read on after (+).
template <class C>
TvxOwned<TSQLObjectColumn> ReadColumn(TvxRuleReader &r, int &AEnding)
{
    // Guards the assumption that both rules number their endings alike. If a grammar change moves
    // one of them, the build stops here instead of columns being read with the wrong ending.
    static_assert(C::kLink == G::dbColumn::kLink && C::kOuterJoin == G::dbColumn::kOuterJoin);
    TvxOwned<TSQLObjectColumn> column = ReadDottedName<TSQLObjectColumn>(r, true);
    AEnding = r.Decision();
    bool outer = AEnding == C::kOuterJoin;
    // The outer join mark can stand alone or after a link. Alone it is the ending itself; after a
    // link it is a further option, asked once the link's name is read. For a@lnk(+) the answer in
    // AEnding is therefore kLink, although OuterJoin is set.
    if (AEnding == C::kLink) {
        r.Token(); // @
        column->DBLink.Set(r.Node<TSQLQualifiedName>());
        outer = r.Taken();
    }
    if (outer) {
        r.Token(); // (
        r.Token(); // +
        r.Token(); // )
        column->OuterJoin = true;
    }
    return column;
}

// The last part of a column's name: a name as `identifier` reads it, or ROWNUM.
TvxOwned<TastNode> BuildColumnName(P &p, const N &n)
{
    using C = G::columnName;
    // The shared BuildIdentifier looks for its choices under the name identifier in the class it
    // is given. This struct offers the choices of columnName under that name, so one template
    // serves both rules.
    struct TNameChoices
    {
        using identifier [[maybe_unused]] = C;  // read by BuildIdentifier
    };
    // Looks at the alternative on the node itself, before any reader exists, so that
    // BuildIdentifier starts on an untouched rule. ROWNUM alone is made here, as a keyword and not
    // as a name.
    if (n.Alternative() != C::kROWNUM)
        return AnsiBuilders::BuildIdentifier<TNameChoices>(p, n);
    TvxRuleReader r(p, n);
    r.Decision();
    r.Token();
    return r.New<TastTokenKeyword>(QStringLiteral("RowNum"));
}

TvxOwned<TastNode> BuildDbColumn(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The ending is of no interest here: link and (+) are already in the column, and the cell
    // reference is handled in BuildColumnTerm.
    int ending = 0;
    return ReadColumn<G::dbColumn>(r, ending);
}

// A column as a value, or a MODEL cell reference (the measure and its
// dimension values).
TvxOwned<TastNode> BuildColumnTerm(P &p, const N &n)
{
    using C = G::columnTerm;
    TvxRuleReader r(p, n);
    int ending = C::kEmpty;
    TvxOwned<TSQLObjectColumn> name = ReadColumn<C>(r, ending);
    // The order of the tests matters. With a cell reference as the ending there is nothing more to
    // ask, and with an empty ending nothing more was recorded; only after a link or (+) does a
    // further question tell whether a reference follows. The short circuit keeps Taken from being
    // called in the first two cases.
    if (ending == C::kCellReference || (ending != C::kEmpty && r.Taken())) {
        TvxOwned<ToraSQLModelCellAssignment> cell = r.New<ToraSQLModelCellAssignment>();
        cell->MeasureColumn.Set(std::move(name));
        // The cell reference is registered with BuildNothing, so its raw node is read here with a
        // second reader. For s[2000] the result is a cell with the measure s and one child,
        // wrapped in a list so that it can be used as an expression.
        TvxRuleReader dimensions(p, r.Sub());
        ReadCellDimensions(dimensions, cell.get());
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        items->AddNode(std::move(cell), false, kNewLine);
        return NodesExpression(p, std::move(items));
    }
    TvxOwned<TSQLExpressionColumn> column = r.New<TSQLExpressionColumn>();
    column->Column.Set(std::move(name));
    return column;
}

TvxOwned<TastNode> BuildDbObject(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    return ReadDottedName<TSQLDatabaseObject>(r, false);
}

TvxOwned<TastNode> BuildQualifiedName(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    return ReadDottedName<TSQLQualifiedName>(r, false);
}

// --- select items and FROM --------------------------------------------------------------

TvxOwned<TastNode> BuildSelectItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::selectItem::kStar:
        r.Token(); // *
        return r.New<TSQLSelectItemAllColumns>();
    // Asterisk after a name: ".*" arrives as a single token, so one call gets past it. The name in
    // front is a full database object, so s.t.* keeps its schema.
    case G::selectItem::kDbObject: {
        TvxOwned<TSQLSelectItemAllTableColumns> item = r.New<TSQLSelectItemAllTableColumns>();
        item->DatabaseObject.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // .*
        return item;
    }
    default: {
        TvxOwned<TSQLSelectItemExpression> item = r.New<TSQLSelectItemExpression>();
        item->Expression.Set(r.Node<TSQLExpressionItem>());
        item->Alias.Set(ReadAlias(r));
        return item;
    }
    }
}

TvxOwned<TastNode> BuildSubTableSource(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLFromSource> source;
    if (r.Decision() == G::subTableSource::kSimple) {
        source = r.Node<TSQLFromSource>();
        if (r.Taken()) {
            r.Decision(); // PIVOT or UNPIVOT
            // PIVOT and UNPIVOT wrap the source: the source and the clause become the items of a
            // new node, which takes the source's place. This has to happen before the alias is
            // read, so that in "t PIVOT (...) p" the alias p lands on the pivoted result and not
            // on t.
            TvxOwned<TSQLFromNodesList> wrapped = r.New<TSQLFromNodesList>();
            TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
            items->AddNode(std::move(source), false, kNewLine);
            items->AddSpace(kNewLine);
            items->AddNode(r.Node<TastNodeWithList>(), false, kNewLine);
            wrapped->Items.Set(std::move(items));
            source = std::move(wrapped);
        }
        // The alias and the PARTITION BY of a partitioned outer join, in
        // either order; the tree is the same, and the extender writes the
        // alias first.
        const auto readPartition = [&] {
            // The lambda holds source by reference and so sees the wrapped node if there was a
            // pivot. The clause is turned into a list before the extender is looked up, which
            // keeps the reader in step when there is none.
            TvxOwned<TastNodeWithList> partition = TokenList(p, r.Sub());
            if (auto *ext = OracleExtender<ToraSQLFromSourceExtender>(source.get()))
                ext->QueryPartition.Set(std::move(partition));
        };
        // Whichever of the two comes first, the other may still follow, so each branch asks once
        // more. With neither, the choice itself was the last thing to read.
        switch (r.Decision()) {
        case G::subTableSource::kAlias:
            source->Alias.Set(r.Node<TSQLAliasObjectAlias>());
            if (r.Taken())
                readPartition();
            break;
        case G::subTableSource::kPartition:
            readPartition();
            if (r.Taken())
                source->Alias.Set(r.Node<TSQLAliasObjectAlias>());
            break;
        default: break;
        }
        return source;
    }
    r.Token(); // (
    // A bracketed table list, possibly with joins inside. The shared FillTableSource puts the
    // sources into the group straight from the raw node, and the alias after the bracket goes to
    // the group as a whole.
    TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
    AnsiBuilders::FillTableSource(p, r.Sub(), group.get());
    r.Token(); // )
    if (r.Taken())
        group->Alias.Set(r.Node<TSQLAliasObjectAlias>());
    return group;
}

// [ `partitionClause` ] [ `sampleClause` ] into the source's extender.
void ReadPartitionAndSample(TvxRuleReader &r, TSQLFromSource *ASource)
{
    // The extender is looked up only for a clause that is there.
    if (r.Taken()) {
        TvxOwned<ToraSQLPartitionClause> partition = r.Node<ToraSQLPartitionClause>();
        if (auto *ext = OracleExtender<ToraSQLFromSourceExtender>(ASource))
            ext->Partition.Set(std::move(partition));
    }
    if (r.Taken()) {
        TvxOwned<ToraSQLSampleClause> sample = r.Node<ToraSQLSampleClause>();
        if (auto *ext = OracleExtender<ToraSQLFromSourceExtender>(ASource))
            ext->Sample.Set(std::move(sample));
    }
}

// ( ε | ?since9 `flashbackQueryClause` ) into the source's extender.
void ReadFlashback(P &p, TvxRuleReader &r, TSQLFromSource *ASource)
{
    // The choice is read for an object in either case and the function leaves when it is empty.
    // ONLY (...) has no such choice in its rule, which is why that branch does not call this.
    if (r.Decision() != G::subTableSourceSimple::kFlashbackQueryClause)
        return;
    TvxOwned<TastNodeWithList> flashback = TokenList(p, r.Sub());
    if (auto *ext = OracleExtender<ToraSQLFromSourceExtender>(ASource))
        ext->Flashback.Set(std::move(flashback));
}

TvxOwned<TastNode> BuildSubTableSourceSimple(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case G::subTableSourceSimple::kONLY: {
        r.Token(); // ONLY
        r.Token(); // (
        TvxOwned<ToraSQLFromObjectOnly> object = r.New<ToraSQLFromObjectOnly>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        r.Token(); // )
        ReadPartitionAndSample(r, object.get());
        return object;
    }
    case G::subTableSourceSimple::kObject: {
        TvxOwned<TSQLFromObject> object = r.New<TSQLFromObject>();
        object->FromObj.Set(r.Node<TSQLDatabaseObject>());
        ReadPartitionAndSample(r, object.get());
        ReadFlashback(p, r, object.get());
        return object;
    }
    case G::subTableSourceSimple::kTABLE: {
        r.Token(); // TABLE
        r.Token(); // (
        // The name comes first in both forms of TABLE(...); whether an argument bracket follows
        // decides what it is. TABLE(c) stays a list of items, and TABLE(f(x)) becomes a function
        // source, where two closing brackets are read, one for the arguments and one for TABLE.
        TvxOwned<TSQLDatabaseObject> name = r.Node<TSQLDatabaseObject>();
        if (!r.Taken()) {
            // TABLE(collection): no call, so no brackets are added to it.
            r.Token(); // )
            TvxOwned<TSQLFromNodesList> collection = r.New<TSQLFromNodesList>();
            TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
            items->AddKeyword(QStringLiteral("Table"), false, kNewLine);
            items->AddSymbol(QStringLiteral("("), false, kNewLine);
            items->AddNode(std::move(name), false, kNewLine);
            items->AddSymbol(QStringLiteral(")"), false, kNewLine);
            collection->Items.Set(std::move(items));
            return collection;
        }
        TvxOwned<TSQLFromFunction> function = r.New<TSQLFromFunction>();
        function->Name.Set(std::move(name));
        r.Token(); // (
        function->Params.Set(r.Node<TSQLExpressionsList>());
        r.Token(); // )
        r.Token(); // )
        return function;
    }
    default: {
        TvxOwned<TSQLFromQuery> query = r.New<TSQLFromQuery>();
        const bool lateral = r.Taken();
        if (lateral)
            r.Token(); // LATERAL
        r.Token();     // (
        query->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        // LATERAL is stored on the subquery and not on the source that holds it. The word is read
        // before the subquery exists, so its answer waits in the local variable.
        query->SubQuery->Lateral = lateral;
        if (r.Taken()) {
            TvxOwned<ToraSQLSubQueryRestrictionClause> restriction = r.Node<ToraSQLSubQueryRestrictionClause>();
            if (auto *ext = OracleExtender<ToraSQLFromQueryExtender>(query.get()))
                ext->SubQueryRestriction.Set(std::move(restriction));
        }
        r.Token(); // )
        return query;
    }
    }
}

TvxOwned<TSQLJoinKindOuter> NewOuterKind(TvxRuleReader &r, int ADecision)
{
    // ADecision is a choice of joinedTable that the caller has already read; no token is consumed
    // here. Callers still have to read the word itself and an optional OUTER. Anything other than
    // LEFT or RIGHT counts as FULL.
    switch (ADecision) {
    case G::joinedTable::kLEFT: return r.New<TSQLJoinKindLeft>();
    case G::joinedTable::kRIGHT: return r.New<TSQLJoinKindRight>();
    default: return r.New<TSQLJoinKindFull>();
    }
}

TvxOwned<TastNode> BuildJoinedTable(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    // A source after a comma gets no JoinKind, which is what tells it from the joins below.
    case G::joinedTable::kComma:
        r.Token(); // ,
        return r.Node<TSQLFromSource>();
    case G::joinedTable::kCrossJoin:
    case G::joinedTable::kCrossApply:
    case G::joinedTable::kOuterApply: {
        // The three forms share the code that reads their two words, so the decision made for the
        // switch is fetched again to pick the kind. It is saved at once, because building the
        // source comes in between.
        const int form = r.LastDecision();
        r.Token();
        r.Token(); // CROSS JOIN, CROSS APPLY, OUTER APPLY
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        if (form == G::joinedTable::kCrossJoin)
            source->JoinKind.Set(r.New<TSQLJoinKindCross>());
        else if (form == G::joinedTable::kCrossApply)
            source->JoinKind.Set(r.New<TSQLJoinKindCrossApply>());
        else
            source->JoinKind.Set(r.New<TSQLJoinKindOuterApply>());
        return source;
    }
    case G::joinedTable::kQualified: {
        TvxOwned<TSQLJoinKind> kind;
        switch (r.Decision()) {
        case G::joinedTable::kINNER:
            r.Token();
            kind = r.New<TSQLJoinKindInner>();
            break;
        case G::joinedTable::kOuter: {
            TvxOwned<TSQLJoinKindOuter> outer = NewOuterKind(r, r.Decision());
            r.Token();
            if (r.Taken()) {
                r.Token(); // OUTER
                outer->Outer = true;
            }
            kind = std::move(outer);
            break;
        }
        default:
            kind = r.New<TSQLJoinKindInner>(); // a plain JOIN
            break;
        }
        r.Token(); // JOIN
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        // Joins may nest without brackets: in "a JOIN b JOIN c ON x ON y" the source b is followed
        // by another join before the ON of the first. b and "JOIN c ON x" then form a group, and
        // that group is what a is joined to with y.
        if (r.Taken()) {
            TvxOwned<TSQLFromGroup> group = r.New<TSQLFromGroup>();
            group->Add(std::move(source));
            // The question that led into this block was the loop's first answer, so the body runs
            // once before asking again.
            do
                group->Add(r.Node<TSQLFromSource>());
            while (r.Taken());
            source = std::move(group);
        }
        // After the grouping on purpose: kind and condition describe the join to whatever stands
        // on the right, which is the group when there is one.
        source->JoinKind.Set(std::move(kind));
        r.Token(); // ON
        source->JoinOn.Set(r.Node<TSQLExpressionItem>());
        return source;
    }
    default: {
        r.Token(); // NATURAL
        TvxOwned<TSQLJoinKind> kind;
        if (r.Decision() == G::joinedTable::kNaturalInner) {
            // A second choice inside the inner form: NATURAL JOIN and NATURAL INNER JOIN differ by
            // one word, kept in the Inner flag. The outer forms keep theirs in Outer, as in the
            // qualified join above.
            const bool inner = r.Decision() == G::joinedTable::kInnerJoin;
            if (inner)
                r.Token(); // INNER
            r.Token();     // JOIN
            TvxOwned<TSQLJoinKindInner> innerKind = r.New<TSQLJoinKindInner>();
            innerKind->Inner = inner;
            kind = std::move(innerKind);
        } else {
            TvxOwned<TSQLJoinKindOuter> outer = NewOuterKind(r, r.Decision());
            r.Token();
            if (r.Taken()) {
                r.Token(); // OUTER
                outer->Outer = true;
            }
            r.Token(); // JOIN
            kind = std::move(outer);
        }
        // Set on the base class, so one line covers inner and outer kinds. A natural join has no
        // ON, so nothing is read after the source.
        kind->Natural = true;
        TvxOwned<TSQLFromSource> source = r.Node<TSQLFromSource>();
        source->JoinKind.Set(std::move(kind));
        return source;
    }
    }
}

// PARTITION leaves PartitionType as the new node has it; only SUBPARTITION sets it. The token read
// after the decision is the word itself in both cases.
TvxOwned<TastNode> BuildPartitionClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLPartitionClause> clause = r.New<ToraSQLPartitionClause>();
    if (r.Decision() == G::partitionClause::kSUBPARTITION)
        clause->PartitionType = opSubPartition;
    r.Token();
    r.Token(); // (
    clause->Partition.Set(r.Node<TastTokenIdentifier>());
    r.Token(); // )
    return clause;
}

// Percentage and seed are kept as the text of their tokens, so they are written back as typed.
// "SAMPLE BLOCK (10) SEED (1)" gives Block true, Percent "10" and Seed "1". The decisions before
// them merely say which kind of token stands there and are dropped.
TvxOwned<TastNode> BuildSampleClause(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<ToraSQLSampleClause> clause = r.New<ToraSQLSampleClause>();
    r.Token(); // SAMPLE
    if (r.Taken()) {
        r.Token(); // BLOCK
        clause->Block = true;
    }
    r.Token(); // (
    r.Decision();
    clause->Percent = r.TokenText();
    r.Token(); // )
    if (r.Decision() == G::sampleClause::kSeed) {
        r.Token(); // SEED
        r.Token(); // (
        r.Decision();
        clause->Seed = r.TokenText();
        r.Token(); // )
    }
    return clause;
}

// --- conditions ---------------------------------------------------------------------------

TvxOwned<TastNode> BuildExpressionLogicalTerm(P &p, const N &n)
{
    using T = G::expressionLogicalTerm;
    // The alternatives that are complete in themselves return from the first switch. Only a
    // predicate leaves it with break and goes on below, where the left operand is read once and
    // then moved into whichever node the second switch makes.
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case T::kLParen: {
        r.Token(); // (
        TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
        brackets->LExpression.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // )
        return brackets;
    }
    case T::kEXISTS: {
        r.Token(); // EXISTS
        r.Token(); // (
        TvxOwned<TSQLExpressionExists> exists = r.New<TSQLExpressionExists>();
        exists->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        return exists;
    }
    case T::kREGEXP_LIKE: {
        r.Token(); // REGEXP_LIKE
        r.Token(); // (
        TvxOwned<TSQLExpressionLogicalFunction> function = r.New<TSQLExpressionLogicalFunction>();
        // The function's name is a word of the grammar and not a name the user chose, so it is
        // made here as a built-in with its fixed spelling instead of being read as a node.
        TvxOwned<TSQLQualifiedName> name = r.New<TSQLQualifiedName>();
        name->AddBuiltin(QStringLiteral("RegExp_Like"), false, kNewLine);
        function->Name.Set(std::move(name));
        function->Params.Set(r.Node<TSQLExpressionsList>());
        r.Token(); // )
        return function;
    }
    case T::kPredicate: break;
    default: return r.Node<TSQLExpressionItem>();
    }
    // Stays null when the choice says that there is no left operand; the predicate nodes below
    // then get that null for their left side.
    TvxOwned<TSQLExpressionItem> left;
    if (r.Decision() == T::kLeftOperand)
        left = r.Node<TSQLExpressionItem>();
    // IS [ NOT ] ...: the node with its left operand and NOT.
    auto isNode = [&r, &left](auto ANode) {
        // Moves left away, so it serves for one call per predicate, and each IS case makes exactly
        // one. It stops after NOT; the words behind it, such as NULL, NAN or EMPTY, are read by
        // the case itself.
        r.Token(); // IS
        ANode->LExpression.Set(std::move(left));
        ANode->HaveNot = r.Taken();
        if (ANode->HaveNot)
            r.Token();
        return ANode;
    };
    switch (r.Decision()) {
    case T::kEqual: {
        r.Token(); // =
        // Comparison with TRUE or FALSE is an alternative of its own. The constant is made on the
        // spot, since BuildConstant has no case for these two words, and the result is an ordinary
        // binary operator with "=".
        const bool isTrue = r.Decision() == T::kTRUE;
        r.Token();
        TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
        constant->AddKeyword(isTrue ? QStringLiteral("True") : QStringLiteral("False"), false, kNewLine);
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(left));
        bin->OperatorObj.Set(r.New<TSQLOperator>(QStringLiteral("=")));
        bin->RExpression.Set(std::move(constant));
        return bin;
    }
    case T::kComparisonOperator: {
        TvxOwned<TSQLOperator> op = r.Node<TSQLOperator>();
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(left));
        bin->OperatorObj.Set(std::move(op));
        // The right side has more than one form, but each is built as an expression, so the choice
        // is taken off and not looked at.
        r.Decision();
        bin->RExpression.Set(r.Node<TSQLExpressionItem>());
        return bin;
    }
    case T::kIS: {
        TvxOwned<TSQLExpressionIsNull> node = isNode(r.New<TSQLExpressionIsNull>());
        r.Token(); // NULL
        return node;
    }
    case T::kIsNan: {
        TvxOwned<TSQLExpressionIsNaN> node = isNode(r.New<TSQLExpressionIsNaN>());
        r.Token(); // NAN
        return node;
    }
    case T::kIsEmpty: {
        TvxOwned<TSQLExpressionIsEmpty> node = isNode(r.New<TSQLExpressionIsEmpty>());
        r.Token(); // EMPTY
        return node;
    }
    case T::kIsOfType: {
        TvxOwned<TSQLExpressionIsOfType> node = isNode(r.New<TSQLExpressionIsOfType>());
        r.Token(); // OF
        if (r.Taken()) {
            r.Token(); // TYPE
            node->HaveType = true;
        }
        r.Token(); // (
        // The types are gathered in a list without commas. "IS OF TYPE (ONLY t1, t2)" gives
        // HaveType true and two entries, the first of which carries its ONLY inside, as
        // BuildIsOfTypeItem made it.
        TvxOwned<TastNodeWithList> types = r.New<TastNodeWithList>();
        types->Add(r.Node<TastNode>());
        while (r.Taken()) {
            r.Token(); // ,
            types->Add(r.Node<TastNode>());
        }
        r.Token(); // )
        node->Types.Set(std::move(types));
        return node;
    }
    case T::kLike: {
        // NOT stands before LIKE here and before BETWEEN and IN below, with no IS in front, so
        // these cases read it themselves instead of using the lambda.
        TvxOwned<TSQLExpressionLikeTemplate> like = r.New<TSQLExpressionLikeTemplate>();
        like->LExpression.Set(std::move(left));
        like->HaveNot = r.Taken();
        if (like->HaveNot)
            r.Token();
        r.Token(); // LIKE
        like->LikeOperator = QStringLiteral("Like");
        like->Like.Set(r.Node<TSQLExpressionItem>());
        if (r.Taken()) {
            r.Token(); // ESCAPE
            like->Escape.Set(r.Node<TSQLExpressionItem>());
        }
        return like;
    }
    case T::kBetween: {
        TvxOwned<TSQLExpressionBetween> between = r.New<TSQLExpressionBetween>();
        between->LExpression.Set(std::move(left));
        between->HaveNot = r.Taken();
        if (between->HaveNot)
            r.Token();
        r.Token(); // BETWEEN
        between->Min.Set(r.Node<TSQLExpressionItem>());
        r.Token(); // AND
        between->Max.Set(r.Node<TSQLExpressionItem>());
        return between;
    }
    default: { // IN
        const bool haveNot = r.Taken();
        if (haveNot)
            r.Token();
        r.Token(); // IN
        // The right side of IN is read as one ordinary expression and then sorted by its class,
        // which BuildExpressionTerm has chosen: a select gives a subquery, a list "(1, 2)" its
        // items, brackets "(1)" a set of one, and something without brackets, as in "x IN y", also
        // a set of one. A new node class for bracketed terms there has to be handled here too.
        TvxOwned<TSQLExpressionItem> value = r.Node<TSQLExpressionItem>();
        TvxOwned<TSQLExpressionIn> in;
        if (auto *select = dynamic_cast<TSQLExpressionSelect *>(value.get())) {
            TvxOwned<TSQLExpressionInSubQuery> sub = r.New<TSQLExpressionInSubQuery>();
            // ExtractNode takes the inner query out of its expression, which is then thrown away
            // together with value. Setting the plain pointer without it would leave two owners for
            // one node.
            sub->SubQuery.Set(static_cast<TSQLSubSelectStatement *>(select->SubQuery.ExtractNode()));
            in = std::move(sub);
        } else {
            TvxOwned<TSQLExpressionInSet> set = r.New<TSQLExpressionInSet>();
            if (auto *list = dynamic_cast<TSQLExpressionExpressionsList *>(value.get())) {
                set->SetItems.Set(static_cast<TSQLExpressionsList *>(list->Items.ExtractNode()));
            } else {
                TvxOwned<TSQLExpressionsList> items = r.New<TSQLExpressionsList>();
                // The brackets of a single value belong to the IN itself, so only what is inside
                // them goes into the set; keeping them would put a second pair around it.
                if (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(value.get()))
                    items->Add(TvxOwned<TSQLExpressionItem>(
                        static_cast<TSQLExpressionItem *>(brackets->LExpression.ExtractNode())));
                else
                    items->Add(std::move(value));
                set->SetItems.Set(std::move(items));
            }
            in = std::move(set);
        }
        in->LExpression.Set(std::move(left));
        in->HaveNot = haveNot;
        return in;
    }
    }
}

TvxOwned<TastNode> BuildExpressionCompWithSet(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // ANY is the starting value, so the switch names just the other two. The quantifier's word is
    // read afterwards, the same way for all three.
    TSQLCompareWithSet type = cwsAny;
    switch (r.Decision()) {
    case G::expressionCompWithSet::kALL: type = cwsAll; break;
    case G::expressionCompWithSet::kSOME: type = cwsSome; break;
    default: break;
    }
    r.Token(); // ALL, SOME or ANY
    r.Token(); // (
    TvxOwned<TSQLExpressionItem> result;
    if (r.Decision() == G::expressionCompWithSet::kSubSelectStatement) {
        TvxOwned<TSQLExpressionCompWithSubQuery> comp = r.New<TSQLExpressionCompWithSubQuery>();
        comp->CompareType = type;
        comp->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        result = std::move(comp);
    } else {
        TvxOwned<TSQLExpressionCompWithSetSetOfExpressions> comp = r.New<TSQLExpressionCompWithSetSetOfExpressions>();
        comp->CompareType = type;
        comp->Items.Set(r.Node<TSQLExpressionsList>());
        result = std::move(comp);
    }
    r.Token(); // )
    return result;
}

TvxOwned<TastNode> BuildIsOfTypeItem(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Answers a list even without ONLY, so that the entries of IS OF have one shape.
    TvxOwned<TastNodeWithList> item = r.New<TastNodeWithList>();
    if (r.Taken()) {
        r.Token(); // ONLY
        item->AddKeyword(QStringLiteral("Only"), false, kNewLine);
        item->AddSpace(kNewLine);
    }
    item->AddNode(r.Node<TastNode>(), false, kNewLine);
    return item;
}

// One argument: the expression, or for a named one "name => expression".
TvxOwned<TSQLExpressionItem> ReadParameter(TvxRuleReader &r)
{
    if (!r.Taken())
        return r.Node<TSQLExpressionItem>();
    // Name, arrow and value are kept as items of a list with their spaces written out, "a => 1",
    // and wrapped as an expression so that named and plain arguments can share one parameter list.
    TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
    items->AddNode(r.Node<TastNode>(), false, kNewLine);
    r.Token(); // =>
    items->AddSpace(kNewLine);
    items->AddSymbol(QStringLiteral("=>"), false, kNewLine);
    items->AddSpace(kNewLine);
    items->AddNode(r.Node<TastNode>(), false, kNewLine);
    TvxOwned<TSQLExpressionNodesList> named = r.New<TSQLExpressionNodesList>();
    named->Items.Set(std::move(items));
    return named;
}

TvxOwned<TastNode> BuildFunctionParametersList(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // Empty brackets answer null and not an empty list, so whoever takes this node has to expect
    // null.
    if (!r.Taken())
        return nullptr;
    TvxOwned<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
    list->Add(ReadParameter(r));
    while (r.Taken()) {
        r.Token(); // ,
        list->Add(ReadParameter(r));
    }
    return list;
}

TvxOwned<TastNode> BuildExpressionParameter(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    const int alternative = r.Decision();
    const QString symbol = alternative == G::expressionParameter::kColonParameter       ? QStringLiteral(":")
                           : alternative == G::expressionParameter::kAmpersandParameter ? QStringLiteral("&")
                                                                                        : QStringLiteral("?");
    const QString text = r.TokenText();
    TvxOwned<TSQLExpressionParameter> param = r.New<TSQLExpressionParameter>();
    param->Symbol.Set(r.New<TastTokenSymbol>(symbol));
    // Symbol and name arrive as one token. ":id" is split into ":" and "id"; a lone "?" is one
    // character long and gets no name. The symbol itself comes from the alternative, not from the
    // text.
    if (text.size() > 1)
        param->Name.Set(r.New<TastToken>(text.mid(1)));
    return param;
}

// --- value expressions ------------------------------------------------------------------

// Operands joined by "+", "-" and "||" from the left, then AT.
TvxOwned<TastNode> BuildExpressionDatetime(P &p, const N &n)
{
    // Builds the chain from the left: in "a - b || c" the first round makes (a - b), which then
    // becomes the left side of "||". The three operators have one rank here. With no operator and
    // no AT the operand is returned untouched.
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionItem> operand = r.Node<TSQLExpressionItem>();
    while (r.Taken()) {
        r.Decision(); // which operator
        TvxOwned<TSQLOperator> op = r.New<TSQLOperator>(AnsiBuilders::OperatorText(r.Token()));
        TvxOwned<TSQLExpressionOperatorBinary> bin = r.New<TSQLExpressionOperatorBinary>();
        bin->LExpression.Set(std::move(operand));
        bin->OperatorObj.Set(std::move(op));
        bin->RExpression.Set(r.Node<TSQLExpressionItem>());
        operand = std::move(bin);
    }
    if (!r.Taken())
        return operand;
    // AT is read after the loop and so applies to the whole chain, not to its last operand. There
    // is no node for it, so value and words become a list; "x AT TIME ZONE DBTIMEZONE" is written
    // as x, At, Time, Zone and DbTimeZone with spaces between. A zone other than the two named
    // ones is built as a node.
    TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
    items->AddNode(std::move(operand), false, kNewLine);
    items->AddSpace(kNewLine);
    r.Token(); // AT
    items->AddKeyword(QStringLiteral("At"), false, kNewLine);
    items->AddSpace(kNewLine);
    if (r.Decision() == G::expression::kLOCAL) {
        r.Token();
        items->AddKeyword(QStringLiteral("Local"), false, kNewLine);
    } else {
        r.Token(); // TIME
        r.Token(); // ZONE
        items->AddKeyword(QStringLiteral("Time"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddKeyword(QStringLiteral("Zone"), false, kNewLine);
        items->AddSpace(kNewLine);
        switch (r.Decision()) {
        case G::expression::kDBTIMEZONE:
            r.Token();
            items->AddKeyword(QStringLiteral("DbTimeZone"), false, kNewLine);
            break;
        case G::expression::kSESSIONTIMEZONE:
            r.Token();
            items->AddKeyword(QStringLiteral("SessionTimeZone"), false, kNewLine);
            break;
        default: items->AddNode(r.Node<TastNode>(), false, kNewLine); break;
        }
    }
    return NodesExpression(p, std::move(items));
}

TvxOwned<TastNode> BuildExpressionMethodCall(P &p, TvxRuleReader &r);

// ( "-" | "+" ) `expressionUnary`, or a term with its method calls.
TvxOwned<TastNode> BuildExpressionUnary(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The method call rule is read on with the same reader, because its decision has already been
    // taken off. Making a second reader on the node would bring that decision up again.
    if (r.Decision() == G::expressionUnary::kExpressionMethodCall)
        return BuildExpressionMethodCall(p, r);
    r.Decision(); // which sign
    TvxOwned<TSQLExpressionOperatorPrefix> prefix =
        r.New<TSQLExpressionOperatorPrefix>(AnsiBuilders::OperatorText(r.Token()));
    prefix->LExpression.Set(r.Node<TSQLExpressionItem>());
    return prefix;
}

// `expressionTerm` { "." `SQLFunction` }, read on from r.
TvxOwned<TastNode> BuildExpressionMethodCall(P &p, TvxRuleReader &r)
{
    // Folds the calls from the left. In a.f(x).g(y) the first round joins column a and call f into
    // one call named a.f; in the second the value is a call and no longer a column, so g becomes a
    // method call on it.
    TvxOwned<TSQLExpressionItem> value = r.Node<TSQLExpressionItem>();
    while (r.Taken()) {
        r.Token(); // .
        TvxOwned<TSQLExpressionItem> call = r.Node<TSQLExpressionItem>();
        auto *column = dynamic_cast<TSQLExpressionColumn *>(value.get());
        auto *function = dynamic_cast<TSQLExpressionFunction *>(call.get());
        // What looks like a column before a dot and a call is the front of the function's name.
        // The two inner checks make sure that both names are really there before one is put in
        // front of the other.
        if (column && function && column->Column && function->Name) {
            // A package- or schema-qualified function: one call node.
            TSQLQualifiedName *name = function->Name;
            name->AddPrefix(static_cast<TSQLQualifiedName *>(column->Column.get()));
            // Index 0 is the function's own part, as names are stored from the last part to the
            // first. A word known as a built-in is no longer one when it is qualified, so it is
            // replaced by an identifier with the same text. The text is copied before Delete,
            // which removes the token it comes from.
            if (name->Count() > 0 && !dynamic_cast<TastTokenIdentifier *>(name->Items(0))) {
                const QString text = name->Items(0)->Token();
                TvxOwned<TastTokenIdentifier> id = r.New<TastTokenIdentifier>(text, false);
                name->Delete(0);
                name->Insert(0, std::move(id));
            }
            value = std::move(call);
            continue;
        }
        TvxOwned<TSQLExpressionMethodCall> method = r.New<TSQLExpressionMethodCall>();
        method->LExpression.Set(std::move(value));
        method->MethodCall.Set(std::move(call));
        value = std::move(method);
    }
    return value;
}

// --- terms ---------------------------------------------------------------------------------

TvxOwned<TastNode> BuildExpressionTerm(P &p, const N &n)
{
    using T = G::expressionTerm;
    // Brackets can mean four things, told apart while reading: a subquery, an interval "(a - b)
    // DAY TO SECOND", a single expression or a list of several. Each gets its own node class, and
    // the IN case of BuildExpressionLogicalTerm relies on that distinction.
    TvxRuleReader r(p, n);
    switch (r.Decision()) {
    case T::kBrackets: {
        r.Token(); // (
        if (r.Decision() == T::kSubSelectStatement) {
            TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
            select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
            r.Token(); // )
            return select;
        }
        TvxOwned<TSQLExpressionItem> first = r.Node<TSQLExpressionItem>();
        // Here the grammar itself reads the "-" and the second value, so the brackets have to be
        // written into the list by hand. The two fields after them are walked by fresh writers,
        // which put no space in front; hence the AddSpace calls before them.
        if (r.Decision() == T::kInterval) {
            TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
            items->AddSymbol(QStringLiteral("("), false, kNewLine);
            items->AddNode(std::move(first), false, kNewLine);
            items->AddSpace(kNewLine);
            r.Token(); // -
            items->AddSymbol(QStringLiteral("-"), false, kNewLine);
            items->AddSpace(kNewLine);
            items->AddNode(r.Node<TastNode>(), false, kNewLine);
            r.Token(); // )
            items->AddSymbol(QStringLiteral(")"), false, kNewLine);
            items->AddSpace(kNewLine);
            TTokenListWriter(p, items.get()).Walk(r.Sub());
            r.Token(); // TO
            items->AddSpace(kNewLine);
            items->AddKeyword(QStringLiteral("To"), false, kNewLine);
            items->AddSpace(kNewLine);
            TTokenListWriter(p, items.get()).Walk(r.Sub());
            return NodesExpression(p, std::move(items), vxplatform::ftDateTime, QStringLiteral("Interval"));
        }
        if (!r.Taken()) {
            r.Token(); // )
            TvxOwned<TSQLExpressionBrackets> brackets = r.New<TSQLExpressionBrackets>();
            brackets->LExpression.Set(std::move(first));
            return brackets;
        }
        TvxOwned<TSQLExpressionsList> list = r.New<TSQLExpressionsList>();
        list->Add(std::move(first));
        // The question above has already found the first comma, so the loop starts by reading it.
        do {
            r.Token(); // ,
            list->Add(r.Node<TSQLExpressionItem>());
        } while (r.Taken());
        r.Token(); // )
        TvxOwned<TSQLExpressionExpressionsList> node = r.New<TSQLExpressionExpressionsList>();
        node->Items.Set(std::move(list));
        return node;
    }
    // The reader has served its purpose with the decision; TokenList walks n from its beginning,
    // so the call itself is included and not just the clause behind it.
    case T::kSQLFunction:
    case T::kXmlAgg:
    case T::kListAgg:
    case T::kPercentileCont:
    case T::kPercentileDisc:
        // Handed on without OVER or KEEP; with it, the call and its clause
        // as read.
        return NodesExpression(p, TokenList(p, n));
    case T::kPRIOR:
    case T::kCONNECT_BY_ROOT: {
        // Both operators have the same shape, one word and its operand, so the case is shared and
        // the decision is asked for again to choose the word.
        const bool prior = r.LastDecision() == T::kPRIOR;
        r.Token();
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        items->AddBuiltin(prior ? QStringLiteral("Prior") : QStringLiteral("Connect_By_Root"), false, kNewLine);
        items->AddSpace(kNewLine);
        items->AddNode(r.Node<TastNode>(), false, kNewLine);
        return NodesExpression(p, std::move(items));
    }
    default: return r.Node<TSQLExpressionItem>();
    }
}

TvxOwned<TastNode> BuildSQLFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLQualifiedName> name;
    // The two sources of the name differ in shape: the built-in rule already answers a complete
    // qualified name, while another name is a single token that has to be put into a new one at
    // index 0.
    if (r.Decision() == G::SQLFunction::kBuiltInFunctionName) {
        name = r.Node<TSQLQualifiedName>();
    } else {
        name = r.New<TSQLQualifiedName>();
        name->Insert(0, r.Node<TastToken>());
    }
    r.Token(); // (
    TvxOwned<TastNode> result;
    if (r.Decision() == G::SQLFunction::kStar) {
        r.Token(); // *
        // For f(*) just the name is set; the asterisk is read and leaves no parameter behind.
        TvxOwned<TSQLExpressionAggregate> aggregate = r.New<TSQLExpressionAggregate>();
        aggregate->Name.Set(std::move(name));
        result = std::move(aggregate);
    } else {
        int quantifier = 0; // none, ALL, DISTINCT
        if (r.Taken()) {
            // Passed on as a number: COUNT(a) gives 0, COUNT(ALL a) 1 and COUNT(DISTINCT a) 2.
            quantifier = r.Decision() == G::SQLFunction::kDISTINCT ? 2 : 1;
            r.Token();
        }
        TvxOwned<TSQLExpressionsList> params = r.Node<TSQLExpressionsList>();
        // Has to run while name still owns the node, as the next statement moves it away. Asking
        // within that call's arguments would depend on the order in which they are evaluated.
        const bool aggregate = AnsiBuilders::NormalizeIfAggregateName(p.SQLContext(), name.get());
        // ALL and DISTINCT are kept for any function (f(DISTINCT a) is not f(a)).
        result = vxBuildQuantifiedCall(p.SQLContext(), std::move(name), std::move(params), aggregate, quantifier);
    }
    r.Token(); // )
    return result;
}

TvxOwned<TastNode> BuildCastFunction(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionCastWithParams> cast = r.New<TSQLExpressionCastWithParams>();
    // CAST leaves FunctionName unset; only the other function with the same shape writes its name
    // there.
    if (r.Decision() == G::castFunction::kVALIDATE_CONVERSION)
        cast->FunctionName.Set(r.New<TastTokenBuiltin>(QStringLiteral("Validate_Conversion")));
    r.Token();
    r.Token(); // (
    if (r.Decision() == G::castFunction::kExpression) {
        cast->LExpression.Set(r.Node<TSQLExpressionItem>());
    } else {
        r.Token(); // MULTISET
        TvxOwned<TastNodeWithList> items = r.New<TastNodeWithList>();
        items->AddKeyword(QStringLiteral("Multiset"), false, kNewLine);
        r.Token(); // (
        // The brackets around the subquery are read past and not stored, since this is the same
        // node that BuildExpressionTerm makes for a bracketed subquery.
        TvxOwned<TSQLExpressionSelect> select = r.New<TSQLExpressionSelect>();
        select->SubQuery.Set(r.Node<TSQLSubSelectStatement>());
        r.Token(); // )
        items->AddNode(std::move(select), false, kNewLine);
        cast->LExpression.Set(NodesExpression(p, std::move(items)));
    }
    r.Token(); // AS
    cast->CastToType.Set(r.Node<TSQLType>());
    // What follows the type is kept with its commas, each in front of its value, so the list can
    // be written straight after the type. It is set even when it is empty.
    TvxOwned<TastNodeWithList> params = r.New<TastNodeWithList>();
    while (r.Taken()) {
        r.Token(); // ,
        params->AddSymbol(QStringLiteral(","), false, kNewLine);
        params->AddSpace(kNewLine);
        params->AddNode(r.Node<TastNode>(), false, kNewLine);
    }
    cast->Params.Set(std::move(params));
    r.Token(); // )
    return cast;
}

TvxOwned<TastNode> BuildConversionFunctionName(P &p, const N &n)
{
    // The 8 is the number of names and is passed by hand: a name added here needs the count
    // changed with it, and likewise the 13 in BuildBuiltInFunctionName.
    static const char *const names[] = {"To_Binary_Double", "To_Binary_Float", "To_Date",         "To_DSInterval",
                                        "To_Number",        "To_Timestamp",    "To_Timestamp_Tz", "To_YMInterval"};
    return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, 8);
}

TvxOwned<TastNode> BuildBuiltInFunctionName(P &p, const N &n)
{
    static const char *const names[] = {"All",
                                        "Set",
                                        "Unique",
                                        "Extract",
                                        "Date",
                                        "To_Binary_Double",
                                        "To_Binary_Float",
                                        "To_Date",
                                        "To_DSInterval",
                                        "To_Number",
                                        "To_Timestamp",
                                        "To_Timestamp_Tz",
                                        "To_YMInterval"};
    return AnsiBuilders::BuildBuiltInFunctionName(p, n, names, 13);
}

// --- types and literals ----------------------------------------------------------------------

TvxOwned<TastNode> BuildSQLType(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // A user's type is a name with a node of its own and is handed on, as declared in Register. A
    // standard type is written from the whole rule, words and sizes together: varchar2(10) becomes
    // VarChar2(10), with the bracket sticking to the name.
    if (r.Decision() == G::SQLType::kSQLTypeUser)
        return r.Node<TastNode>();
    TvxOwned<TSQLTypeStandard> type = r.New<TSQLTypeStandard>();
    type->Tokens.Set(TokenList(p, n));
    return type;
}

// A row of the table in BuildConstant, for constants that consist of one word: how it is written,
// the type and type name it gives, and whether it goes in as a built-in name instead of a keyword.
struct TConstantWord
{
    const char *Spelling;
    vxplatform::TFieldType Type;
    const char *TypeName;
    bool Builtin;
};

TvxOwned<TastNode> BuildConstant(P &p, const N &n)
{
    using C = G::constant;
    using namespace vxplatform;
    TvxRuleReader r(p, n);
    TvxOwned<TSQLExpressionConstant> constant = r.New<TSQLExpressionConstant>();
    // Constants with content of their own are handled in the switch and return from it. What is
    // left are the one-word constants, which differ in spelling and type alone and are taken from
    // a table by their number.
    const int alternative = r.Decision();
    auto typed = [&constant](TFieldType AType, const QString &AName) {
        constant->DataType = AType;
        constant->DataTypeName = AName;
    };
    switch (alternative) {
    case C::kInteger:
        constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine);
        typed(ftInteger, QStringLiteral("Integer"));
        return constant;
    case C::kReal:
        constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine);
        typed(ftFloat, QStringLiteral("Decimal"));
        return constant;
    case C::kHexNumber:
        constant->AddNumber(AnsiBuilders::SharedTokenText(r.Token()), false, kNewLine);
        typed(ftVarBytes, QStringLiteral("VarBinary"));
        return constant;
    // typed is not called, so NULL keeps the type that a new constant has.
    case C::kNULL:
        r.Token();
        constant->AddKeyword(QStringLiteral("Null"), false, kNewLine);
        return constant;
    case C::kStringLiteral:
        constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
        typed(ftString, QStringLiteral("VarChar2"));
        return constant;
    case C::kDATE:
    case C::kTIME:
    case C::kTIMESTAMP: {
        static const char *const words[] = {"Date", "Time", "Timestamp"};
        static const TFieldType types[] = {ftDate, ftTime, ftTimeStamp};
        // Relies on the three alternatives being numbered one after the other in the order of both
        // arrays: for TIME the difference is 1, which gives "Time" and ftTime.
        const int i = alternative - C::kDATE;
        r.Token();
        constant->AddKeyword(QString::fromLatin1(words[i]), false, kNewLine);
        constant->AddSpace(kNewLine);
        constant->AddNode(r.Node<TastTokenString>(), false, kNewLine);
        typed(types[i], QString::fromLatin1(words[i]));
        return constant;
    }
    case C::kIntervalLiteral: {
        // The literal is read here from its raw node, so that its parts land in this constant and
        // not in a list within it. A sign is written directly before the string, as in Interval
        // -'5' Day, and the decision says whether there is one to read.
        TvxRuleReader interval(p, r.Sub());
        interval.Token(); // INTERVAL
        constant->AddKeyword(QStringLiteral("Interval"), false, kNewLine);
        constant->AddSpace(kNewLine);
        const int sign = interval.Decision();
        if (sign != G::intervalLiteral::kEmpty)
            constant->AddSymbol(interval.TokenText(), false, kNewLine);
        constant->AddNode(interval.Node<TastTokenString>(), false, kNewLine);
        constant->AddSpace(kNewLine);
        constant->AddNode(TokenList(p, interval.Sub()), false, kNewLine);
        typed(ftOraInterval, QStringLiteral("Interval"));
        return constant;
    }
    default: break;
    }
    static const TConstantWord words[] = {
        {"SysDate", ftDate, "Date", false},
        {"Current_Date", ftDate, "Date", false},
        {"SysTimestamp", ftTimeStamp, "Timestamp", false},
        {"Current_Timestamp", ftDateTime, "Timestamp", false},
        {"DbTimeZone", ftTime, "Time", false},
        {"LocalTimestamp", ftDateTime, "Timestamp", false},
        {"SessionTimeZone", ftTime, "Time", false},
        {"UId", ftInteger, "Integer", false},
        {"User", ftString, "VarChar2", false},
        {"RowId", ftVarBytes, "RowId", false},
        {"Level", ftInteger, "Integer", true},
    };
    // Checks the number of rows, eleven from kSYSDATE to kLEVEL, but not their order. The rows
    // have to follow the grammar's numbering: kSYSDATE picks row 0 and kLEVEL row 10. A swapped
    // pair would compile and give the wrong word.
    static_assert(C::kLEVEL - C::kSYSDATE + 1 == std::size(words));
    const TConstantWord &word = words[qBound(0, alternative - int(C::kSYSDATE), int(std::size(words)) - 1)];
    r.Token();
    if (word.Builtin)
        constant->AddBuiltin(QString::fromLatin1(word.Spelling), false, kNewLine);
    else
        constant->AddKeyword(QString::fromLatin1(word.Spelling), false, kNewLine);
    typed(word.Type, word.TypeName);
    return constant;
}

TvxOwned<TastNode> BuildStringLiteral(P &p, const N &n)
{
    TvxRuleReader r(p, n);
    // The kind of string is taken off and not stored; the literal goes in with its token's text.
    r.Decision();
    return r.New<TastTokenString>(AnsiBuilders::SharedTokenText(r.Token()));
}

TvxOwned<TastNode> BuildExtractExpression(P &p, const N &n)
{
    // Separate from BuildListExpression because the result is a number. EXTRACT(YEAR FROM d) is
    // written as Extract(Year From d), with the leading word as a built-in name.
    return NodesExpression(p, TokenList(p, n, true), vxplatform::ftInteger, QStringLiteral("Integer"));
}

TvxOwned<TastNode> BuildKeyword(P &p, const N &n)
{
    // For datetime fields that another builder asks for as a node. Within a token list these rules
    // are flattened, so the writer spells the word itself, through the same KeywordSpelling.
    TvxRuleReader r(p, n);
    r.Decision();
    return r.New<TastTokenKeyword>(ORACLEBuilders::KeywordSpelling(r.TokenText().toLower()));
}

} // namespace

// The spellings that a capital letter at the start and after "_" does not give.
QString ORACLEBuilders::KeywordSpelling(const QString &AWord)
{
    // Expects the word in lower case: the keys are lower case, and the general rule below raises
    // letters but lowers none. The table is built on the first call and kept.
    static const QHash<QString, QString> spellings = [] {
        QHash<QString, QString> s;
        const char *const words[] = {"VarChar2",
                                     "NVarChar2",
                                     "Long_Raw",
                                     "RowId",
                                     "URowId",
                                     "CLOB",
                                     "NCLOB",
                                     "BLOB",
                                     "BFile",
                                     "SmallInt",
                                     "VarChar",
                                     "TimeStamp",
                                     "XML",
                                     "NoWait",
                                     "NoCycle",
                                     "DbTimeZone",
                                     "SessionTimeZone",
                                     "SysDate",
                                     "SysTimestamp",
                                     "LocalTimestamp",
                                     "TimeZone_Hour",
                                     "TimeZone_Minute",
                                     "ListAgg",
                                     "XmlAgg",
                                     "PERCENTILE_CONT",
                                     "PERCENTILE_DISC",
                                     "SubPartition",
                                     "UId",
                                     "RowNum",
                                     "To_DSInterval",
                                     "To_YMInterval",
                                     "NChar",
                                     "GUID"};
        // The key is derived from the spelling, so a new exception needs only its written form in
        // the list above.
        for (const char *w : words)
            s.insert(QString::fromLatin1(w).toLower(), QString::fromLatin1(w));
        return s;
    }();
    const auto found = spellings.constFind(AWord);
    if (found != spellings.constEnd())
        return *found;
    // The general rule, on a copy: the first letter and each letter after "_" are raised, so
    // dense_rank becomes Dense_Rank and connect_by_root becomes Connect_By_Root. An empty word
    // comes back empty.
    QString result = AWord;
    bool start = true;
    for (QChar &c : result) {
        if (start)
            c = c.toUpper();
        start = c == QLatin1Char('_');
    }
    return result;
}

void ORACLEBuilders::Register(TvxRuleBuilders &ABuilders)
{
    using namespace AnsiBuilders;
    using namespace vxplatform;
    // The last argument says for which alternatives a builder hands on the node of a sub-rule
    // instead of making one; left out, there are none. It has to agree with what the builder does.
    // "::" picks the builder of this file where the shared namespace opened above could have one
    // of the same name.
    auto reg = [&ABuilders](const char *ARule, TvxRuleBuilderFunction ABuilder, uint64_t AHandsOn = 0) {
        ABuilders.Register(QString::fromLatin1(ARule), ABuilder, AHandsOn);
    };
    // Statements and query blocks.
    reg("ORACLE", BuildStartRule);
    reg("selectStatement", ::BuildSelectStatement);
    reg("withClause", ::BuildWithClause);
    // For places that want the union as a node of its own. The statements and the bracketed form
    // do not come through here; they call FillQueryExpression on their own node.
    reg("queryExpression", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxOwned<TSQLSubQueryExpressions> group(TSQLSubQueryExpressions::Create(p.SQLContext()));
        FillQueryExpression(p, n, group.get());
        return group;
    });
    reg("orderByClause", ::BuildOrderByClause);
    reg("resultOffsetClause", ::BuildResultOffsetClause);
    reg("fetchFirstClause", ::BuildFetchFirstClause);
    reg("forUpdateClause", ::BuildForUpdateClause);
    reg("subQueryRestriction", ::BuildSubQueryRestriction);
    reg("subSelectStatement", ::BuildSubSelectStatement);
    // A lone operand without AT is handed on as it is.
    reg("expression", ::BuildExpressionDatetime, kHandsOn);
    reg("aliasExpressionList", ::BuildAliasExpressionList);
    reg("aliasExpression", ::BuildAliasExpression);
    reg("withClauseItem", ::BuildWithClauseItem);
    reg("identifier", BuildIdentifier<G>);
    reg("searchClause", ::BuildTokenList);
    reg("cycleClause", ::BuildTokenList);
    reg("searchClauseItem", ::BuildTokenList);
    reg("orderByItem", BuildOrderByItem<G>);
    reg("subQueryExpression", ::BuildSubQueryExpression, Alternatives({G::subQueryExpression::kQuerySpecification}));
    reg("querySpecification", ::BuildQuerySpecification);
    reg("selectClause", ::BuildSelectClause);
    reg("fromClause", BuildFromClause);
    reg("expressionLogical", BuildLogicalChain<TSQLExpressionOr>, kHandsOn);
    reg("hierarchicalQueryClause", ::BuildHierarchicalQueryClause);
    reg("groupByList", BuildGroupByList);
    // MODEL.
    reg("modelClause", ::BuildModelClause);
    reg("modelCellReferenceOptions", ::BuildModelCellReferenceOptions);
    reg("modelReturnRowsClause", ::BuildModelReturnRowsClause);
    reg("modelReference", ::BuildModelReference);
    reg("modelMain", ::BuildModelMain);
    reg("modelColumnClauses", ::BuildModelColumnClauses);
    reg("modelRulesClause", ::BuildModelRulesClause);
    reg("modelRuleItem", ::BuildModelRuleItem);
    reg("modelCellAssignment", ::BuildModelCellAssignment);
    // Each alternative is one sub-rule whose node is already what is wanted, so the choice is
    // taken off and the node passed on.
    reg("modelCellAssignmentItem", [](P &p, const N &n) -> TvxOwned<TastNode> {
        TvxRuleReader r(p, n);
        r.Decision();
        return r.Node<TastNode>();
    });
    reg("modelColumnsList", ::BuildModelColumnsList);
    reg("modelColumn", ::BuildModelColumn);
    reg("dbColumn", ::BuildDbColumn);
    reg("columnTerm", ::BuildColumnTerm);
    reg("columnName", ::BuildColumnName);
    // Nothing is made for it on its own, because BuildColumnTerm reads its raw node and puts the
    // values into the cell.
    reg("cellReference", BuildNothing);
    reg("queryPartitionClause", ::BuildTokenList);
    // Select items, FROM and names.
    reg("selectList", BuildSelectList);
    reg("selectItem", ::BuildSelectItem);
    reg("dbObject", ::BuildDbObject);
    reg("tableSource", BuildTableSource);
    reg("subTableSource", ::BuildSubTableSource);
    reg("joinedTable", ::BuildJoinedTable);
    reg("subTableSourceSimple", ::BuildSubTableSourceSimple);
    // Both have to answer a token list, since BuildSubTableSource reads either one as such and
    // places it after the source.
    reg("pivotClause", ::BuildTokenList);
    reg("unpivotClause", ::BuildTokenList);
    reg("aliasObject", BuildAliasObject);
    reg("partitionClause", ::BuildPartitionClause);
    reg("sampleClause", ::BuildSampleClause);
    reg("columnsList", ::BuildTokenList);
    reg("columnsWithAliasesList", ::BuildTokenList);
    reg("SQLFunctionsList", ::BuildTokenList);
    reg("expressionsWithAliasesList", ::BuildTokenList);
    // Conditions and value expressions.
    reg("expressionsList", BuildExpressionsList);
    reg("expressionAnd", BuildLogicalChain<TSQLExpressionAnd>, kHandsOn);
    reg("expressionNot", BuildExpressionNot<G>, Alternatives({G::expressionNot::kExpressionLogicalTerm}));
    reg("expressionLogicalTerm", ::BuildExpressionLogicalTerm,
        Alternatives({G::expressionLogicalTerm::kExpressionParameter}));
    reg("comparisonOperator", BuildComparisonOperator);
    reg("expressionCompWithSet", ::BuildExpressionCompWithSet);
    reg("isOfTypeItem", ::BuildIsOfTypeItem);
    reg("functionParametersList", ::BuildFunctionParametersList);
    reg("expressionParameter", ::BuildExpressionParameter);
    reg("expressionFactor", BuildBinaryChain, kHandsOn);
    // A term without method calls is handed on as it is.
    reg("expressionUnary", ::BuildExpressionUnary, Alternatives({G::expressionUnary::kExpressionMethodCall}));
    // Terms and functions.
    // The terms that are one sub-rule's node as it stands.
    {
        using T = G::expressionTerm;
        // The list has to stay in step with BuildExpressionTerm. Brackets, PRIOR and
        // CONNECT_BY_ROOT are missing because they make nodes of their own there; the function
        // alternatives are in it for the case without OVER or KEEP.
        reg("expressionTerm", ::BuildExpressionTerm,
            Alternatives({T::kConstant, T::kColumnTerm, T::kSQLFunction, T::kCaseFunction,
                          T::kCastFunction, T::kSubstringFunction, T::kTranslateFunction, T::kTrimFunction,
                          T::kOdbcDateTime, T::kOdbcGuid, T::kOdbcStoredProcCall, T::kOdbcFunCall,
                          T::kExpressionParameter, T::kExtractExpression, T::kCursorExpression, T::kXmlAgg,
                          T::kListAgg, T::kPercentileCont, T::kPercentileDisc, T::kRankAgg,
                          T::kConversionFunctionWithDefault}));
    }
    reg("SQLFunction", ::BuildSQLFunction);
    reg("caseFunction", BuildCaseFunction<G>);
    reg("castFunction", ::BuildCastFunction);
    reg("substringFunction", BuildSubstringFunction);
    // With <true, true> the leading word is a built-in name and the result a Varchar2; <false,
    // false>, used for the cursor and for conversions with a default, leaves the word a keyword
    // and the type unknown.
    reg("translateFunction", BuildListExpression<true, true>);
    reg("trimFunction", BuildTrimFunction<G>);
    reg("odbcDateTime", BuildOdbcDateTime<G>);
    reg("odbcGuid", BuildOdbcGuid);
    reg("odbcStoredProcCall", BuildOdbcStoredProcCall<G>);
    reg("odbcFunCall", BuildOdbcFunCall);
    reg("extractExpression", ::BuildExtractExpression);
    reg("cursorExpression", BuildListExpression<false, false>);
    reg("xmlAgg", BuildListExpression<true, true>);
    reg("listAgg", BuildListExpression<true, true>);
    reg("percentileCont", BuildListExpression<true, true>);
    reg("percentileDisc", BuildListExpression<true, true>);
    reg("rankAgg", BuildListExpression<true, true>);
    reg("conversionFunctionWithDefault", BuildListExpression<false, false>);
    reg("conversionFunctionDefaultClause", ::BuildTokenList);
    reg("conversionFunctionName", ::BuildConversionFunctionName);
    reg("windowingItem", ::BuildTokenList);
    reg("builtInFunctionName", ::BuildBuiltInFunctionName);
    // Literals, data types and datetime fields.
    reg("SQLType", ::BuildSQLType, Alternatives({G::SQLType::kSQLTypeUser}));
    reg("stringLiteral", ::BuildStringLiteral);
    reg("startField", ::BuildTokenList);
    reg("endField", ::BuildTokenList);
    reg("constant", ::BuildConstant);
    reg("extractField", ::BuildTokenList);
    reg("datetimeField", ::BuildKeyword);
    reg("timeZoneField", ::BuildKeyword);
    reg("nonSecondDatetimeField", BuildNonSecondDatetimeField<G>);
    reg("SQLTypeUser", BuildSQLTypeUser);
    reg("qualifiedName", ::BuildQualifiedName);
    reg("singleDatetimeField", ::BuildTokenList);
    // Used when the literal is built as a node by itself; inside a constant, BuildConstant reads
    // its parts directly.
    reg("intervalLiteral", ::BuildTokenList);
    reg("intervalQualifier", ::BuildTokenList);
    reg("keywordAsIdentifier", BuildNothing);
}
