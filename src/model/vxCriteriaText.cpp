#include "model/vxCriteriaText.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include "core/vxASTExprServices.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTReferences.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxConditionHelpers.h"
#include "core/vxQBHelper.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "core/vxStringLiterals.h"
#include "platform/FieldTypes.h"

using namespace vxplatform;

TvxCriteriaFieldClass CriteriaFieldClass(int AFieldType)
{
    switch (AFieldType) {
    case ftString:
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftOraClob:
    case ftFixedWideChar:
    case ftWideMemo:
        return cfcText;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
    case ftOraInterval:
    case ftTimeStampOffset:
        return cfcDateTime;
    default:
        return cfcOther;
    }
}

bool IsCriteriaNumberText(const QString &AText)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return number.match(AText).hasMatch();
}

namespace {

// Whether the leftmost operand of a chain of binary operations is missing:
// the row's expression goes there when the cell is stored, which it cannot
// do inside brackets.
bool LacksLeftmostOperand(TSQLExpressionItem *AItem)
{
    while (auto *binary = dynamic_cast<TSQLExpressionOperatorBinary *>(AItem)) {
        if (!binary->LExpression)
            return true;
        AItem = binary->LExpression.get();
    }
    return false;
}

// A comparison typed as an operand of another ("> > 5", "<> x <> 'y'")
// reads in the cell's grammar, but the row's expression is written in front
// of it and the writers print "L op R" as they stand: without brackets the
// text reads as another tree, or (PostgreSQL, where comparisons do not chain)
// not at all. Brackets go around every comparison that stands as an operand
// of a comparison, on either side, but for the chain whose
// leftmost operand the row's expression becomes ("< y < z" read from the
// left: its head stays bare).
void BracketComparisonOperands(TSQLExpressionItem *AItem)
{
    auto *binary = dynamic_cast<TSQLExpressionOperatorBinary *>(AItem);
    if (!binary)
        return;
    const int comparison = OperatorPrecedence(QStringLiteral("="));
    const bool isComparison = OperatorPrecedence(binary->OperatorName()) == comparison;
    for (TastChild<TSQLExpressionItem> *side : {&binary->LExpression, &binary->RExpression}) {
        TSQLExpressionItem *operand = side->get();
        if (!operand)
            continue;
        BracketComparisonOperands(operand);
        auto *inner = dynamic_cast<TSQLExpressionOperatorBinary *>(operand);
        const bool right = side == &binary->RExpression;
        if (!right && LacksLeftmostOperand(operand))
            continue;
        const bool comparisonUnderComparison =
            isComparison && inner && OperatorPrecedence(inner->OperatorName()) == comparison;
        if (comparisonUnderComparison || NeedsBracketsAsOperandOf(binary, operand, right)) {
            TSQLExpressionItem *taken = side->Extract();
            TSQLExpressionBrackets *brackets = TSQLExpressionBrackets::Create(taken->SQLContext());
            brackets->LExpression.Set(taken);
            side->Set(brackets);
        }
    }
}

} // namespace

namespace {

enum TDateOrder { doDMY, doMDY, doYMD };

bool IsDateUnder(const QString &AText, QChar ASeparator, TDateOrder AOrder, QDate *ADate = nullptr)
{
    const QStringList parts = AText.split(ASeparator);
    if (parts.size() != 3)
        return false;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const QString &p = parts[i];
        if (p.isEmpty() || p.size() > 4)
            return false;
        for (QChar c : p)
            if (!c.isDigit() || c.unicode() > 127)
                return false;
        values[i] = p.toInt();
    }
    int day = 0, month = 0, year = 0;
    QString yearText;
    switch (AOrder) {
    case doDMY:
        day = values[0], month = values[1], year = values[2], yearText = parts[2];
        break;
    case doMDY:
        month = values[0], day = values[1], year = values[2], yearText = parts[2];
        break;
    case doYMD:
        year = values[0], month = values[1], day = values[2], yearText = parts[0];
        break;
    }
    if (yearText.size() != 2 && yearText.size() != 4)
        return false;
    if (parts[AOrder == doYMD ? 1 : 0].size() > 2 || parts[AOrder == doYMD ? 2 : 1].size() > 2)
        return false;
    if (yearText.size() == 2)
        year += year < 50 ? 2000 : 1900;
    if (!QDate::isValid(year, month, day))
        return false;
    if (ADate)
        *ADate = QDate(year, month, day);
    return true;
}

// The date the text stands for under the first pattern that reads it (day
// first before month first, as the patterns are tried).
bool CriteriaDateValue(const QString &AText, QDate *ADate)
{
    static const struct
    {
        char Separator;
        TDateOrder Order;
    } patterns[] = {{'-', doDMY}, {'/', doDMY}, {'.', doDMY}, {'-', doMDY},
                    {'/', doMDY}, {'.', doMDY}, {'-', doYMD}};
    for (const auto &p : patterns)
        if (IsDateUnder(AText, QLatin1Char(p.Separator), p.Order, ADate))
            return true;
    return false;
}

} // namespace

bool IsCriteriaDateText(const QString &AText)
{
    return CriteriaDateValue(AText, nullptr);
}

bool HasCriteriaDateShape(const QString &AText)
{
    // Day and month of one or two digits around a year of two or four, with
    // one separator twice; or a year first, with "-".
    static const QRegularExpression dayFirst(QStringLiteral("^[0-9]{1,2}([-/.])[0-9]{1,2}\\1([0-9]{2}|[0-9]{4})$"));
    static const QRegularExpression yearFirst(QStringLiteral("^([0-9]{2}|[0-9]{4})-[0-9]{1,2}-[0-9]{1,2}$"));
    return dayFirst.match(AText).hasMatch() || yearFirst.match(AText).hasMatch();
}

namespace {

// "not in (...)" without its "not ", else the text itself.
QString WithoutNot(const QString &AText, bool *AHaveNot = nullptr)
{
    const bool haveNot = AText.size() >= 5 && StartsWithText(QStringLiteral("not "), AText);
    if (AHaveNot)
        *AHaveNot = haveNot;
    return haveNot ? AText.mid(4).trimmed() : AText;
}

} // namespace

bool IsCriteriaInListText(const QString &AText)
{
    const QString t = WithoutNot(AText);
    if (!StartsWithText(QStringLiteral("IN"), t))
        return false;
    const QString rest = t.mid(2).trimmed();
    return rest.startsWith(QLatin1Char('(')) && rest.endsWith(QLatin1Char(')'));
}

namespace {

class TCellReader
{
public:
    TCellReader(const TvxCriteriaCellInput &AInput) : fIn(AInput), fCtx(AInput.Context) {}

    TvxCriteriaCellResult Read(const QString &AValue);

private:
    const TvxCriteriaCellInput &fIn;
    TvxBaseSQLContext *fCtx;

    bool IsText() const { return fIn.FieldClass == cfcText; }
    // A date field's text shaped like a date that names no day (2024-02-30,
    // 2024-13-01, 0000-00-00) is refused, as the criteria items refuse it;
    // read as an expression it would be a subtraction no one means.
    void RefuseImpossibleDate(const QString &AText) const
    {
        if (fIn.FieldClass == cfcDateTime && HasCriteriaDateShape(AText) && !IsCriteriaDateText(AText))
            throw EvxQueryBuilderError(
                VXQB_TEXT("Criteria Builder", "strErrorValueForColumn", "The value \"%s\" does not fit the column's type.")
                    .replace(QStringLiteral("%s"), AText));
    }
    bool IsDateOrNone() const { return fIn.FieldClass == cfcNone || fIn.FieldClass == cfcDateTime; }
    bool NamesField(const QString &AName) const { return fIn.FindFieldSource && fIn.FindFieldSource(AName); }

    // A typed number, with a digit on both sides of its point: "0." and
    // ".5" are numbers to the cell, but not to every dialect's scanner
    // (MS Access reads no "0."); the value is the same.
    TSQLExpressionConstant *Number(const QString &AText)
    {
        QString number = AText;
        const qsizetype start = number.startsWith(QLatin1Char('+')) || number.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (number.mid(start).startsWith(QLatin1Char('.')))
            number.insert(start, QLatin1Char('0'));
        if (const qsizetype point = number.indexOf(QLatin1Char('.'));
            point >= 0 && (point + 1 == number.size() || !number.at(point + 1).isDigit()))
            number.insert(point + 1, QLatin1Char('0'));
        auto *c = TSQLExpressionConstant::Create(fCtx);
        c->AddNumber(number);
        return c;
    }
    // AQuoted is already a complete SQL string literal.
    TSQLExpressionConstant *String(const QString &AQuoted)
    {
        auto *c = TSQLExpressionConstant::Create(fCtx);
        c->AddString(AQuoted);
        return c;
    }
    TvxOwned<TSQLExpressionItem> Compare(const QString &AOperator, TSQLExpressionItem *ARight)
    {
        return TvxOwned<TSQLExpressionItem>(TSQLExpressionOperatorBinary::Create(fCtx, nullptr, AOperator, ARight));
    }
    TvxOwned<TSQLExpressionItem> Like(const QString &AQuoted)
    {
        auto *like = TSQLExpressionLikeTemplate::Create(fCtx);
        like->LikeOperator = QStringLiteral("Like");
        like->Like.Set(String(AQuoted));
        return TvxOwned<TSQLExpressionItem>(like);
    }

    // A value as the dialect's string literal: the one quoting answer, which
    // knows whether the server reads backslashes as escapes.
    QString Quote(const QString &AValue) const { return QuoteStringValue(fCtx, AValue); }
    // The text as typed made a literal: a text in single quotes (blanks
    // around them aside) is taken as the user's own literal (unquoted, then
    // quoted again, so every inner quote ends doubled), a lone leading quote
    // is dropped; any other text keeps its blanks.
    QString Requote(const QString &V) const
    {
        QString s = V;
        const QString t = V.trimmed();
        if (t.size() > 1 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\'')))
            s = UnquoteSQLString(t);
        else if (t.size() > 1 && t.startsWith(QLatin1Char('\'')))
            s = t.mid(1);
        return Quote(s);
    }

    TvxOwned<TSQLExpressionItem> MakeText(const QString &V)
    {
        if (!V.contains(QLatin1Char('%')))
            return Compare(QStringLiteral("="), String(Requote(V)));
        // A pattern typed in quotes keeps them; anything else is quoted. Both
        // are re-quoted so that a stray quote inside cannot end the literal.
        return Like(Requote(V));
    }
    TvxOwned<TSQLExpressionItem> MakeDate(const QString &V)
    {
        return Compare(QStringLiteral("="), DateValue(V.trimmed()));
    }
    QString DateLiteral(const QString &V)
    {
        // The dialect's form of a date literal; a dialect that writes its own
        // form (a keyword or a function around the quoted text) is trusted to
        // quote the value, the base form is a plain quoted string.
        TvxBaseSyntaxProvider *provider = fCtx->SyntaxProvider();
        return provider ? provider->QuoteDateLiteral(V) : Quote(V);
    }
    // The date literal of the dialect, written from the date the text was
    // recognised as: the server then reads the day and month the user meant
    // whatever its own date format (01.06.2020 is the first of June).
    QString DateExpressionText(const QDate &ADate) const
    {
        TvxBaseSyntaxProvider *provider = fCtx->SyntaxProvider();
        return provider ? provider->GetDateString(ADate) : Quote(ADate.toString(QStringLiteral("yyyy-MM-dd")));
    }
    // A recognised date as the dialect's literal; any other text as the
    // string literal a date column compares with.
    TSQLExpressionItem *DateValue(const QString &AText)
    {
        QDate date;
        if (!CriteriaDateValue(AText, &date))
            return String(DateLiteral(AText));
        if (TSQLExpressionItem *literal = fCtx->ParseExpression(DateExpressionText(date)))
            return literal;
        return String(Quote(date.toString(QStringLiteral("yyyy-MM-dd"))));
    }
    // The text with every unquoted date (as the cell recognises dates)
    // written as the dialect's date literal, so that a condition the parser
    // reads (BETWEEN, IN, ...) does not take 2020-01-31 for a subtraction.
    QString WithDateLiterals(const QString &AText) const
    {
        static const QRegularExpression date(QStringLiteral("\\d{1,4}[-/.]\\d{1,2}[-/.]\\d{1,4}"));
        auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'); };
        QString result;
        QChar quote;
        for (int i = 0; i < AText.size();) {
            const QChar c = AText.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                result += c;
                ++i;
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[') ) {
                quote = c == QLatin1Char('[') ? QLatin1Char(']') : c;
                result += c;
                ++i;
                continue;
            }
            if (c.isDigit() && (i == 0 || !isWordChar(AText.at(i - 1)))) {
                const QRegularExpressionMatch m =
                    date.match(AText, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
                QDate value;
                const int end = m.hasMatch() ? m.capturedEnd() : -1;
                if (m.hasMatch() && (end >= AText.size() || !isWordChar(AText.at(end))) &&
                    CriteriaDateValue(m.captured(), &value)) {
                    result += DateExpressionText(value);
                    i = end;
                    continue;
                }
            }
            result += c;
            ++i;
        }
        return result;
    }
    TvxOwned<TSQLExpressionItem> MakeLike(const QString &t)
    {
        QString rest = t.mid(4).trimmed();
        return Like(Requote(rest));
    }
    TvxOwned<TSQLExpressionItem> MakeComparison(const QString &AOp, const QString &t)
    {
        const QString rest = t.mid(AOp.size()).trimmed();
        if (IsCriteriaNumberText(rest))
            return Compare(AOp, Number(rest));
        return Compare(AOp, String(Requote(rest)));
    }
    TvxOwned<TSQLExpressionItem> MakeDateComparison(const QString &AOp, const QString &t)
    {
        QString rest = t.mid(AOp.size()).trimmed();
        if (rest.size() > 1 && rest.startsWith(QLatin1Char('\'')) && rest.endsWith(QLatin1Char('\'')))
            rest = UnquoteSQLString(rest);
        else if (rest.size() > 1 && rest.startsWith(QLatin1Char('\'')))
            rest = rest.mid(1);
        return Compare(AOp, DateValue(rest));
    }
    TvxOwned<TSQLExpressionItem> MakeInList(const QString &t);
    // The dialect's comparison operator that t begins with, tried from the
    // last listed (longer operators follow their prefixes); empty when none.
    QString LeadingOperator(const QString &t) const
    {
        const QStringList *operators = fCtx->ComparisonOperators();
        for (int i = operators ? operators->size() - 1 : -1; i >= 0; --i)
            if (StartsWithText(operators->at(i), t))
                return operators->at(i);
        return QString();
    }
    TvxOwned<TSQLExpressionItem> ParseAsCondition(const QString &t, bool AAllowBooleans)
    {
        return TvxOwned<TSQLExpressionItem>(fCtx->ParseLogicalExpression(t, false, AAllowBooleans));
    }
    // A bare name that is no field of the block: the user meant a text.
    bool IsBareNonFieldName(TSQLExpressionItem *AItem) const
    {
        auto *col = dynamic_cast<TSQLExpressionColumn *>(AItem);
        if (!col || !col->Column || col->Column->Count() != 1 || col->Column->DBLink)
            return false;
        auto *id = dynamic_cast<TastTokenIdentifier *>(col->Column->Items(0));
        return id && !id->CaseSensitive() && !NamesField(id->Token());
    }
    QString IdentifierText(TSQLExpressionItem *AItem) const
    {
        return static_cast<TSQLExpressionColumn *>(AItem)->Column->Items(0)->Token();
    }
};

TvxOwned<TSQLExpressionItem> TCellReader::MakeInList(const QString &AText)
{
    bool haveNot = false;
    const QString t = WithoutNot(AText, &haveNot);
    auto *in = TSQLExpressionInSet::Create(fCtx);
    TvxOwned<TSQLExpressionItem> result(in);
    in->HaveNot = haveNot;
    auto *items = TSQLExpressionsList::Create(fCtx);
    in->SetItems.Set(items);
    QString body = t.mid(2).trimmed();
    body = body.mid(1, body.size() - 2);

    // Split at commas outside double quotes (the quotes are dropped) and
    // outside single quotes (kept: they mark the user's own literal).
    QStringList elements;
    QString current;
    bool inDouble = false, inSingle = false;
    for (QChar c : body) {
        if (c == QLatin1Char('"') && !inSingle) {
            inDouble = !inDouble;
            continue;
        }
        if (c == QLatin1Char('\'') && !inDouble)
            inSingle = !inSingle;
        if (c == QLatin1Char(',') && !inDouble && !inSingle) {
            elements << current;
            current.clear();
            continue;
        }
        current += c;
    }
    elements << current;

    for (const QString &raw : elements) {
        const QString e = raw.trimmed();
        TSQLExpressionItem *item;
        if (IsCriteriaNumberText(e) && !IsText())
            item = Number(e);
        else if (IsCriteriaDateText(e) && IsDateOrNone())
            item = DateValue(e);
        else
            item = String(Quote(e.size() > 1 && e.startsWith(QLatin1Char('\'')) && e.endsWith(QLatin1Char('\''))
                                    ? UnquoteSQLString(e)
                                    : e));
        items->Add(item);
    }
    return result;
}

TvxCriteriaCellResult TCellReader::Read(const QString &AValue)
{
    TvxCriteriaCellResult r;
    QString t = AValue.trimmed();
    if (t.isEmpty())
        return r;
    auto done = [&r](TvxOwned<TSQLExpressionItem> ACondition, TvxCriteriaStoreMode AMode) {
        r.Condition = std::move(ACondition);
        r.Mode = AMode;
        return std::move(r);
    };

    if (IsCriteriaNumberText(t)) {
        if (!IsText())
            return done(Compare(QStringLiteral("="), Number(t)), csmDirect);
        return done(MakeText(AValue), csmDirect);
    }
    if (IsDateOrNone() && IsCriteriaDateText(t))
        return done(MakeDate(AValue), csmDirect);
    RefuseImpossibleDate(t);

    if (IsCriteriaInListText(t)) {
        TvxOwned<TSQLExpressionItem> parsed = ParseAsCondition(IsDateOrNone() ? WithDateLiterals(t) : t, false);
        if (auto *set = dynamic_cast<TSQLExpressionInSet *>(parsed.get()); set && !set->LExpression) {
            if (TSQLExpressionsList *items = set->SetItems) {
                for (int i = 0; i < items->Count(); ++i) {
                    TSQLExpressionItem *e = items->Items(i);
                    if (IsBareNonFieldName(e))
                        items->SetItems(i, String(Quote(IdentifierText(e))));
                    else if (IsText()) {
                        auto *c = dynamic_cast<TSQLExpressionConstant *>(e);
                        if (c && c->Count() == 1 && dynamic_cast<TastTokenNumber *>(c->Items(0)))
                            items->SetItems(i, String(Quote(static_cast<TastToken *>(c->Items(0))->Token())));
                    }
                }
            }
            return done(std::move(parsed), csmFull);
        }
        if (auto *sub = dynamic_cast<TSQLExpressionInSubQuery *>(parsed.get()); sub && !sub->LExpression)
            return done(std::move(parsed), csmSubQuery);
        return done(MakeInList(t), csmDirect);
    }

    if (fCtx->IsValidIdent(t)) {
        if (TSQLFromSource *source = fIn.FindFieldSource ? fIn.FindFieldSource(t) : nullptr) {
            auto *column = TSQLObjectColumn::Create(fCtx);
            column->AddName(t);
            column->Datasource = source;
            return done(Compare(QStringLiteral("="), TSQLExpressionColumn::Create(fCtx, column)), csmFull);
        }
        return done(MakeText(AValue), csmFull);
    }

    static const QStringList isNull = {QStringLiteral("Null"), QStringLiteral("=Null"), QStringLiteral("= Null")};
    static const QStringList isNotNull = {QStringLiteral("Not Null"), QStringLiteral("<>Null"),
                                          QStringLiteral("<> Null"), QStringLiteral("!=Null"),
                                          QStringLiteral("!= Null")};
    for (const QString &w : isNull)
        if (t.compare(w, Qt::CaseInsensitive) == 0)
            t = QStringLiteral("Is Null");
    for (const QString &w : isNotNull)
        if (t.compare(w, Qt::CaseInsensitive) == 0)
            t = QStringLiteral("Is Not Null");

    // An operator and a date: the parser would read 2020-02-01 as a
    // subtraction, which no one typing it into a date column means.
    if (IsDateOrNone())
        if (const QString op = LeadingOperator(t); !op.isEmpty()) {
            const QString rest = t.mid(op.size()).trimmed();
            if (IsCriteriaDateText(rest))
                return done(MakeDateComparison(op, t), csmFull);
            RefuseImpossibleDate(rest);
        }

    if (TvxOwned<TSQLExpressionItem> parsed =
            ParseAsCondition(IsDateOrNone() ? WithDateLiterals(t) : t, fIn.RowIsCondition)) {
        TSQLExpressionItem *node = NormalizeLogicalExpression(parsed.release());
        if (node) {
            // Free the empty bracket shells around the condition.
            TSQLExpressionItem *inner = ExtractFromBrackets(node);
            if (inner != node)
                delete node;
            node = inner;
        }
        // A chain read from the left whose head has no operand ("< y < z"
        // read as "(< y) < z"): the row's expression goes only in front of
        // the whole condition, never inside it, so this reading is left for
        // the first word's below.
        if (auto *chain = dynamic_cast<TSQLExpressionOperatorBinary *>(node);
            chain && chain->LExpression && LacksLeftmostOperand(chain->LExpression.get())) {
            delete node;
            node = nullptr;
        }
        BracketComparisonOperands(node);
        TvxOwned<TSQLExpressionItem> cond(node);
        auto *cmp = dynamic_cast<TSQLExpressionOperatorBinary *>(node);
        const bool comparison = cmp && cmp->RExpression;
        // A complete comparison is a value only in the cell of a Boolean row;
        // elsewhere it is the condition typed ("Price > 10"), and the row's own
        // expression as its left operand is taken off when it is stored.
        if (cond && (!cond->IsLogical() || (comparison && cmp->LExpression && fIn.RowIsCondition))) {
            // Brackets keep "= (Price > 10)" from reading as "(row = Price) > 10".
            TSQLExpressionItem *operand = BracketOperand(cond.release(), QStringLiteral("="), true);
            return done(Compare(QStringLiteral("="), operand), csmFull);
        }
        if (comparison && !cmp->LExpression && IsBareNonFieldName(cmp->RExpression))
            cmp->RExpression.Set(String(Quote(IdentifierText(cmp->RExpression))));
        if (cond)
            return done(std::move(cond), csmFull);
    }

    // The parser refused the text: read it by its first word.
    if (t.size() > 4 && StartsWithText(QStringLiteral("Like"), t) && t.at(4).isSpace())
        return done(MakeLike(t), csmFull);
    if (const QString op = LeadingOperator(t); !op.isEmpty()) {
        if (IsDateOrNone())
            return done(MakeDateComparison(op, t), csmFull);
        return done(MakeComparison(op, t), csmFull);
    }
    if (!vxExprServices::IsUniversalExpressions(fCtx)) {
        QStringList names;
        if (TvxBaseSyntaxProvider *provider = fCtx->SyntaxProvider())
            provider->GetBuiltinFunctionNames(names);
        for (const QString &name : names) {
            const QString after = t.mid(name.size()).trimmed();
            if (!StartsWithText(name, t) || !after.startsWith(QLatin1Char('(')))
                continue;
            if (TSQLExpressionItem *e = fCtx->ParseExpression(t))
                return done(Compare(QStringLiteral("="), e), csmFull);
            break;
        }
    }
    return done(MakeText(AValue), csmFull);
}

} // namespace

TvxCriteriaCellResult ParseCriteriaCellText(const QString &AValue, const TvxCriteriaCellInput &AInput)
{
    VX_ASSERT(AInput.Context);
    return TCellReader(AInput).Read(AValue);
}
