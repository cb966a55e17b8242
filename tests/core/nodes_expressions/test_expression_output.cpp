// How every expression class writes itself, and the generic services
// (copy, clone, children, splitting off the left operand) on expressions.
#include "expr_fixture.h"

#include <QList>

#include <functional>
#include <vector>

#include "core/vxASTClauses.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "metadata/vxMetadataContainer.h"

using namespace vxplatform;

// TMaker below names this class before it is defined, and a reference parameter needs no more than
// this declaration. It has to stand outside the unnamed namespace: declared inside, it would be a
// different class from the fixture defined further down.
class ExprOutputTest;

namespace {

using TMaker = std::function<TSQLExpressionItem *(ExprOutputTest &)>;

// One row of the output table. It holds a recipe rather than a node: Make runs inside the test
// with that test's fixture, so the tree is built in a live context and the static table owns no
// nodes.
struct TOutputCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits only; GoogleTest refuses anything else.
    const char *Name;
    TMaker Make;
    const char *Plain; // the base builder with its default options
    // Needed only where the plain builder breaks lines, as it does for Case and If. In the other
    // rows both builders must give the same text.
    const char *Fast;  // the one-line builder; nullptr: same as Plain
};

// Records the new-line index of every space written.
class TSpaceRecordingBuilder : public TSQLBuilder
{
public:
    // Grows with every write and is never cleared, so a test that wants the spaces of one node
    // alone needs a fresh builder.
    QList<int> Spaces;

protected:
    // Records first and then passes the call on, so the text stays what the base builder would
    // write and a test can check text and indexes from one run.
    void WriteSpace(int ANewLineIndex) override
    {
        Spaces.append(ANewLineIndex);
        TSQLBuilder::WriteSpace(ANewLineIndex);
    }
};

} // namespace

// Fixture for the tests here and the argument of every maker. The using lines make the inherited
// helpers public, because the makers are lambdas outside the class and could not call them
// otherwise. The builders it adds return raw pointers that are meant to be hung into a tree; tests
// keep only the root in a smart pointer.
class ExprOutputTest : public ExprTest
{
public:
    using ExprTest::Cmp;
    using ExprTest::Id;
    using ExprTest::Num;
    using ExprTest::Str;
    using ExprTest::Kw;
    using ExprTest::Br;
    using ExprTest::Not;
    using ExprTest::And;
    using ExprTest::Or;
    using ExprTest::Ctx;

    // Parts are given in the order they are read: {"dbo", "calc"} comes out as dbo.calc. An empty
    // list would give a name object without parts, which is not the same as having no name;
    // AggregateNameParts shows the difference.
    TSQLQualifiedName *QName(std::initializer_list<const char *> AOuterFirst)
    {
        auto *name = TSQLQualifiedName::Create(Ctx());
        for (const char *part : AOuterFirst)
            name->AddName(QString::fromLatin1(part), false);
        return name;
    }
    // Takes any node, so function arguments and type names can both go through it. An empty list
    // still yields a list object: List({}) as Params gives "area()" in the MethodCall row.
    TastNodeWithList *List(std::initializer_list<TastNode *> AItems)
    {
        auto *list = TastNodeWithList::Create(Ctx());
        for (TastNode *item : AItems)
            list->Add(item);
        return list;
    }
    // The typed counterpart of List, for members that accept expressions only, such as an
    // aggregate's Params or the SetItems of an In.
    TSQLExpressionsList *ExprList(std::initializer_list<TSQLExpressionItem *> AItems)
    {
        auto *list = TSQLExpressionsList::Create(Ctx());
        for (TSQLExpressionItem *item : AItems)
            list->Add(item);
        return list;
    }
    // Builds a type from a single keyword token. Tokens starts out unset here, so the list has to
    // be put in place before the keyword can be added through it.
    TSQLTypeStandard *Type(const char *AName)
    {
        auto *type = TSQLTypeStandard::Create(Ctx());
        type->Tokens.Set(TastNodeWithList::Create(Ctx()));
        type->Tokens->AddKeyword(QString::fromLatin1(AName));
        return type;
    }
    // Shortcut for classes whose Create takes the context and a left operand. The caller names the
    // class and gets its exact type back, so its own fields can be filled in afterwards:
    // Single<TSQLExpressionIsTrue>(Id("a")) is already complete and writes "a Is True".
    template <class T>
    T *Single(TSQLExpressionItem *AOperand)
    {
        return T::Create(Ctx(), AOperand);
    }
};

namespace {

// The table is a local static, built on the first call, so it does not depend on the order in
// which globals are initialised. The makers capture nothing and take all they need from the
// fixture passed in, which is why they can outlive this call.
const std::vector<TOutputCase> &OutputCases()
{
    static const std::vector<TOutputCase> cases = {
        {"Constant", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // Keyword, Space and String_ hand back the constant itself, which allows the chain.
             // The string token carries its own quotes; nothing adds them when it is written.
             return TSQLExpressionConstant::Create(t.Ctx())->Keyword("Date")->Space(3)->String_("'2020-01-31'");
         }, "Date '2020-01-31'", nullptr},
        {"Column", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *col = TSQLObjectColumn::Create(t.Ctx());
             col->AddName(QStringLiteral("o"), false);
             col->AddName(QStringLiteral("price"), false);
             return TSQLExpressionColumn::Create(t.Ctx(), col);
         }, "o.price", nullptr},
        {"TableRow", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *row = TSQLExpressionTableRow::Create(t.Ctx());
             row->ObjectName.Set(TSQLDatabaseObject::Create(t.Ctx()));
             row->ObjectName->AddName(QStringLiteral("orders"), false);
             return row;
         }, "orders.*", nullptr},
        {"Variable", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // The token holds just "version". The "@@" and the space after it come from the
             // expression class.
             auto *v = TSQLExpressionVariable::Create(t.Ctx());
             v->Variable.Set(TastTokenIdentifier::Create(t.Ctx(), "version"));
             return v;
         }, "@@ version", nullptr},
        {"ParameterSymbolAndName", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *p = TSQLExpressionParameter::Create(t.Ctx(), TastTokenIdentifier::Create(t.Ctx(), "p1"));
             p->Symbol.Set(TastTokenSymbol::Create(t.Ctx(), ":"));
             return p;
         }, ":p1", nullptr},
        {"ParameterWithValue", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // Same parameter as in the row before, plus a value. The value replaces both symbol
             // and name, so ":p1" turns into "42".
             auto *p = TSQLExpressionParameter::Create(t.Ctx(), TastTokenIdentifier::Create(t.Ctx(), "p1"));
             p->Symbol.Set(TastTokenSymbol::Create(t.Ctx(), ":"));
             p->Value.Set(TastTokenNumber::Create(t.Ctx(), "42"));
             return p;
         }, "42", nullptr},
        {"Function", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *f = TSQLExpressionFunction::Create(t.Ctx());
             f->Name.Set(t.QName({"dbo", "calc"}));
             f->Params.Set(t.List({t.Id("a"), t.Num("2")}));
             return f;
         }, "dbo.calc(a, 2)", nullptr},
        {"FunctionWithoutName", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // With no Name set, the argument list is written alone, brackets included.
             auto *f = TSQLExpressionFunction::Create(t.Ctx());
             f->Params.Set(t.List({t.Num("1"), t.Num("2")}));
             return f;
         }, "(1, 2)", nullptr},
        {"LogicalFunction", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *f = TSQLExpressionLogicalFunction::Create(t.Ctx());
             f->Name.Set(t.QName({"contains"}));
             f->Params.Set(t.List({t.Id("a"), t.Str("'x'")}));
             return f;
         }, "contains(a, 'x')", nullptr},
        {"SubStringThreeArguments", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // The class supplies its own function name and puts From and For where commas would
             // stand. The space before the closing bracket is part of the expected text.
             auto *f = TSQLExpressionFunctionSubString::Create(t.Ctx());
             f->Params.Set(t.List({t.Id("a"), t.Num("2"), t.Num("3")}));
             return f;
         }, "SubString(a From 2 For 3 )", nullptr},
        {"SubStringOneArgumentStillWritesFrom", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // From is written even when no second argument follows, while For disappears along
             // with the third: one argument gives "a From " and nothing more inside the brackets.
             auto *f = TSQLExpressionFunctionSubString::Create(t.Ctx());
             f->Params.Set(t.List({t.Id("a")}));
             return f;
         }, "SubString(a From )", nullptr},
        {"AggregateStar", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // Params is never set, and an aggregate without arguments writes a star in their
             // place.
             auto *a = TSQLExpressionAggregate::Create(t.Ctx());
             a->Name.Set(t.QName({"COUNT"}));
             a->Prefix = ppDistinct; // dropped without arguments
             return a;
         }, "COUNT(*)", nullptr},
        {"AggregateDistinct", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *a = TSQLExpressionAggregate::Create(t.Ctx());
             a->Name.Set(t.QName({"sum"}));
             a->Params.Set(t.ExprList({t.Id("x")}));
             a->Prefix = ppDistinct;
             return a;
         }, "sum(Distinct x)", nullptr},
        {"AggregateAllWritesNoPrefix", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // ppAll leaves no word in the text, unlike ppDistinct and ppUnique. A reader of the
             // SQL cannot tell it from an aggregate without a prefix.
             auto *a = TSQLExpressionAggregate::Create(t.Ctx());
             a->Name.Set(t.QName({"Avg"}));
             a->Params.Set(t.ExprList({t.Id("x"), t.Id("y")}));
             a->Prefix = ppAll;
             return a;
         }, "Avg(x, y)", nullptr},
        {"AggregateUnique", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *a = TSQLExpressionAggregate::Create(t.Ctx());
             a->Name.Set(t.QName({"Max"}));
             a->Params.Set(t.ExprList({t.Id("x")}));
             a->Prefix = ppUnique;
             return a;
         }, "Max(Unique x)", nullptr},
        {"AggregateWithOrderBy", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // The ordering goes inside the brackets, after the last argument, parted from it by a
             // space and not a comma.
             auto *a = TSQLExpressionAggregate::Create(t.Ctx());
             a->Name.Set(t.QName({"string_agg"}));
             a->Params.Set(t.ExprList({t.Id("name"), t.Str("','")}));
             a->OrderBy.Set(TSQLOrderByClause::Create(t.Ctx()));
             a->OrderBy->Add(TSQLOrderByItem::Create(t.Ctx(), t.Id("name"), obDesc));
             return a;
         }, "string_agg(name, ',' Order By name Desc)", nullptr},
        {"AggregateCustomWithSchema", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *a = TSQLExpressionAggregate::Create(t.Ctx());
             a->Name.Set(t.QName({"db", "sales", "median"}));
             a->Params.Set(t.ExprList({t.Id("x")}));
             return a;
         }, "db.sales.median(x)", nullptr},
        {"Case", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // In the plain text only the lines before a When and before End finish with a space,
             // and the branches are indented by two. The one-line builder turns each break into a
             // single space, with none doubled.
             auto *c = TSQLExpressionCaseFunction::Create(t.Ctx());
             c->Value.Set(t.Id("x"));
             c->AddBranch(t.Num("1"), t.Str("'a'"));
             c->AddBranch(t.Num("2"), t.Str("'b'"));
             c->ElseExpression.Set(t.Str("'c'"));
             return c;
         }, // the plain builder writes a pending space before a line break
         "Case x \r\n  When 1\r\n  Then 'a' \r\n  When 2\r\n  Then 'b'\r\n  Else 'c' \r\nEnd",
         "Case x When 1 Then 'a' When 2 Then 'b' Else 'c' End"},
        {"CaseWithoutBranchesOrElse", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // With neither branches nor an Else the frame is still written, so an incomplete tree
             // gives text instead of failing.
             auto *c = TSQLExpressionCaseFunction::Create(t.Ctx());
             c->Value.Set(t.Id("x"));
             return c;
         }, "Case x \r\nEnd", "Case x End"},
        {"If", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // Unlike Case, the parts of If are not indented: Then, Else and EndIf all start at
             // the left edge.
             auto *i = TSQLExpressionIfExpression::Create(t.Ctx());
             i->Condition.Set(t.Cmp("a", ">", "1"));
             i->ThenExpression.Set(t.Num("1"));
             i->ElseExpression.Set(t.Num("2"));
             return i;
         }, "If a > 1 \r\nThen 1 \r\nElse 2 \r\nEndIf", "If a > 1 Then 1 Else 2 EndIf"},
        {"ExpressionsList", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *l = TSQLExpressionExpressionsList::Create(t.Ctx());
             l->Items.Set(t.ExprList({t.Id("a"), t.Id("b")}));
             return l;
         }, "(a, b)", nullptr},
        {"NodesList", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // The true passed for Collate and nocase asks for a space in front of the token. The
             // first token goes without, otherwise the text would begin with a space.
             auto *l = TSQLExpressionNodesList::Create(t.Ctx());
             l->Items.Set(TastNodeWithList::Create(t.Ctx()));
             l->Items->AddIdentifier("a");
             l->Items->AddKeyword("Collate", true);
             l->Items->AddIdentifier("nocase", true);
             return l;
         }, "a Collate nocase", nullptr},
        {"FulltextSearchWithoutColumn", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // With no column set a star takes its place, and the comma after it is written
             // without a space.
             auto *f = TSQLExpressionFulltextSearchItem::Create(t.Ctx());
             f->FunctionName.Set(TastTokenKeyword::Create(t.Ctx(), "Contains"));
             f->What.Set(TastTokenString::Create(t.Ctx(), "'word'"));
             return f;
         }, "Contains(*,'word')", nullptr},
        {"Brackets", [](ExprOutputTest &t) -> TSQLExpressionItem * { return t.Br(t.Cmp("a", "+", "1")); },
         "(a + 1)", nullptr},
        {"Not", [](ExprOutputTest &t) -> TSQLExpressionItem * { return t.Not(t.Id("flag")); }, "Not flag", nullptr},
        {"FieldSelection", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // FieldName decides the form: set, it gives "addr.city"; left out, as in the next
             // row, it gives a star after the dot.
             auto *f = t.Single<TSQLExpressionFieldSelection>(t.Id("addr"));
             f->FieldName.Set(TastTokenIdentifier::Create(t.Ctx(), "city"));
             return f;
         }, "addr.city", nullptr},
        {"FieldSelectionStar", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             return t.Single<TSQLExpressionFieldSelection>(t.Br(t.Id("r")));
         }, "(r).*", nullptr},
        {"MethodCall", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *m = t.Single<TSQLExpressionMethodCall>(t.Id("shape"));
             auto *f = TSQLExpressionFunction::Create(t.Ctx());
             f->Name.Set(t.QName({"area"}));
             f->Params.Set(t.List({}));
             m->MethodCall.Set(f);
             return m;
         }, "shape.area()", nullptr},
        {"OperationExpressionWritesOnlyLeft", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // Two operands go in and only the left one is written. The expected "a" records that,
             // so the right operand must not be looked for in the text.
             return TSQLExpressionOperationExpression::Create(t.Ctx(), t.Id("a"), t.Id("b"));
         }, "a", nullptr},
        {"OperatorPrefix", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // A sign sits directly against its operand. Words need the WithSpace class of the
             // next row, or "Prior" and "a" would run together as "Priora".
             return TSQLExpressionOperatorPrefix::Create(t.Ctx(), t.Id("a"), QStringLiteral("-"));
         }, "-a", nullptr},
        {"OperatorPrefixWithSpace", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             return TSQLExpressionOperatorPrefixWithSpace::Create(t.Ctx(), t.Id("a"), QStringLiteral("Prior"));
         }, "Prior a", nullptr},
        {"OperatorPostfix", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             return TSQLExpressionOperatorPostfix::Create(t.Ctx(), t.Num("5"), QStringLiteral("!"));
         }, "5!", nullptr},
        {"OperatorBinary", [](ExprOutputTest &t) -> TSQLExpressionItem * { return t.Cmp("a", "=", "1"); },
         "a = 1", nullptr},
        {"IsNullOperatorWord", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // Writes the one-word operator IsNull. The two-word "Is Null" belongs to
             // TSQLExpressionIsNull, and the two classes also answer IsLogical differently.
             return t.Single<TSQLExpressionIsNullOp>(t.Id("a"));
         }, "a IsNull", nullptr},
        {"NotNullOperatorWord", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             return t.Single<TSQLExpressionNotNull>(t.Id("a"));
         }, "a NotNull", nullptr},
        {"IsNotNull", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // The last argument sets the negation, here giving "Is Not Null".
             return TSQLExpressionIsNull::Create(t.Ctx(), t.Id("a"), true);
         }, "a Is Not Null", nullptr},
        {"IsTrue", [](ExprOutputTest &t) -> TSQLExpressionItem * { return t.Single<TSQLExpressionIsTrue>(t.Id("a")); },
         "a Is True", nullptr},
        {"IsFalse", [](ExprOutputTest &t) -> TSQLExpressionItem * { return t.Single<TSQLExpressionIsFalse>(t.Id("a")); },
         "a Is False", nullptr},
        {"IsUnknown", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             return TSQLExpressionIsUnknown::Create(t.Ctx(), t.Id("a"), true);
         }, "a Is Not Unknown", nullptr},
        {"IsNaN", [](ExprOutputTest &t) -> TSQLExpressionItem * { return t.Single<TSQLExpressionIsNaN>(t.Id("a")); },
         "a Is NaN", nullptr},
        {"IsEmpty", [](ExprOutputTest &t) -> TSQLExpressionItem * { return t.Single<TSQLExpressionIsEmpty>(t.Id("a")); },
         "a Is Empty", nullptr},
        {"IsOfType", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // HaveType only adds the word Type after Of. The row below leaves it off, and leaves
             // Types unset as well, yet the brackets are still written.
             auto *i = t.Single<TSQLExpressionIsOfType>(t.Id("a"));
             i->HaveType = true;
             i->Types.Set(t.List({t.Type("Integer"), t.Type("Date")}));
             return i;
         }, "a Is Of Type (Integer, Date)", nullptr},
        {"IsOfEmptyTypeList", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *i = t.Single<TSQLExpressionIsOfType>(t.Id("a"));
             i->HaveNot = true;
             return i;
         }, "a Is Not Of ()", nullptr},
        {"IsValue", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *i = t.Single<TSQLExpressionIsValue>(t.Id("doc"));
             i->Value.Set(TastTokenKeyword::Create(t.Ctx(), "Json"));
             return i;
         }, "doc Is Json", nullptr},
        {"InSet", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *i = t.Single<TSQLExpressionInSet>(t.Id("a"));
             i->HaveNot = true;
             i->SetItems.Set(t.ExprList({t.Num("1"), t.Num("2"), t.Num("3")}));
             return i;
         }, "a Not In (1, 2, 3)", nullptr},
        {"Between", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *b = t.Single<TSQLExpressionBetween>(t.Id("a"));
             b->Min.Set(t.Num("1"));
             b->Max.Set(t.Num("9"));
             return b;
         }, "a Between 1 And 9", nullptr},
        {"NotBetween", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *b = t.Single<TSQLExpressionBetween>(t.Id("a"));
             b->HaveNot = true;
             b->Min.Set(t.Num("1"));
             b->Max.Set(t.Num("9"));
             return b;
         }, "a Not Between 1 And 9", nullptr},
        {"OverlapsNeverWritesLeftOperand", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // The operand given to Single is there because the class takes one, but the text is
             // made from the four bounds alone: s1 and e1 in the first pair, s2 and e2 in the
             // second.
             auto *o = t.Single<TSQLExpressionOverlaps>(t.Id("ignored"));
             o->LeftBegin.Set(t.Id("s1"));
             o->LeftEnd.Set(t.Id("e1"));
             o->RightBegin.Set(t.Id("s2"));
             o->RightEnd.Set(t.Id("e2"));
             return o;
         }, "(s1,e1) Overlaps (s2,e2)", nullptr},
        {"NotLikeEscape", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // Not comes before the operator word, and Escape follows the pattern only when it is
             // set. The pattern text passes through unchanged, doubled percent sign included.
             auto *l = t.Single<TSQLExpressionLikeTemplate>(t.Id("name"));
             l->HaveNot = true;
             l->Like.Set(t.Str("'a!%%'"));
             l->Escape.Set(t.Str("'!'"));
             return l;
         }, "name Not Like 'a!%%' Escape '!'", nullptr},
        {"LikeOtherOperatorWord", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *l = t.Single<TSQLExpressionLikeTemplate>(t.Id("name"));
             l->LikeOperator = QStringLiteral("ILike");
             l->Like.Set(t.Str("'a%'"));
             return l;
         }, "name ILike 'a%'", nullptr},
        {"IsNotDistinctFrom", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *d = t.Single<TSQLExpressionIsDistinctFrom>(t.Id("a"));
             d->HaveNot = true;
             d->RExpression.Set(t.Id("b"));
             return d;
         }, "a Is Not Distinct From b", nullptr},
        {"Cast", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *c = t.Single<TSQLExpressionCast>(t.Id("a"));
             c->CastToType.Set(t.Type("Integer"));
             return c;
         }, "Cast(a As Integer)", nullptr},
        {"CastWithParams", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // FunctionName replaces the word Cast, and Params is written after the type inside
             // the same brackets. The true on "Format" supplies the space that separates it from
             // "Date".
             auto *c = t.Single<TSQLExpressionCastWithParams>(t.Id("a"));
             c->FunctionName.Set(TastTokenBuiltin::Create(t.Ctx(), "Try_Cast"));
             c->CastToType.Set(t.Type("Date"));
             c->Params.Set(TastNodeWithList::Create(t.Ctx()));
             c->Params->AddKeyword("Format", true);
             c->Params->AddSpace(3);
             c->Params->AddString("'YYYY'");
             return c;
         }, "Try_Cast(a As Date Format 'YYYY')", nullptr},
        {"CastOperator", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *c = t.Single<TSQLExpressionCastOperator>(t.Id("a"));
             auto *type = TSQLTypeUser::Create(t.Ctx());
             type->TypeName.Set(t.QName({"public", "money"}));
             c->CastToType.Set(type);
             return c;
         }, "a::public.money", nullptr},
        {"ConvertNoSpaceAfterCommas", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // The type comes first, then the expression, then the optional style, with bare
             // commas. TSQLExpressionConvertReverse below swaps type and expression and puts a
             // space after its comma.
             auto *c = t.Single<TSQLExpressionConvert>(t.Id("a"));
             c->CastToType.Set(t.Type("Varchar"));
             c->Style.Set(TastTokenNumber::Create(t.Ctx(), "104"));
             return c;
         }, "Convert(Varchar,a,104)", nullptr},
        {"ConvertReverseSpaceAfterComma", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *c = t.Single<TSQLExpressionConvertReverse>(t.Id("a"));
             c->CastToType.Set(t.Type("Char"));
             return c;
         }, "Convert(a, Char)", nullptr},
        {"CompWithSetOfExpressions", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // The set is no condition in itself; it serves as the right operand of a comparison,
             // and CompareType picks the word before the bracket, Some here and Any in the next
             // row.
             auto *s = TSQLExpressionCompWithSetSetOfExpressions::Create(t.Ctx());
             s->CompareType = cwsSome;
             s->Items.Set(t.ExprList({t.Num("1"), t.Num("2")}));
             return t.Cmp(t.Id("a"), ">", s);
         }, "a > Some(1, 2)", nullptr},
        {"CompWithSetExpression", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             auto *s = TSQLExpressionCompWithSetExpression::Create(t.Ctx());
             s->CompareType = cwsAny;
             s->LExpression.Set(t.Id("arr"));
             return t.Cmp(t.Id("a"), "=", s);
         }, "a = Any(arr)", nullptr},
        {"AndWrittenPlainly", [](ExprOutputTest &t) -> TSQLExpressionItem * {
             // The inner Or must come out in brackets. Without them And would bind first, and the
             // text would mean (a = 1 And b = 2) Or c = 3.
             return t.And({t.Cmp("a", "=", "1"), t.Or({t.Cmp("b", "=", "2"), t.Cmp("c", "=", "3")})});
         }, "a = 1 And (b = 2 Or c = 3)", nullptr},
    };
    return cases;
}

// Adds GetParam to the fixture. The fixture already has a base class, so the parameter interface
// is mixed in beside it rather than inherited through TestWithParam.
class ExprOutputTable : public ExprOutputTest, public ::testing::WithParamInterface<TOutputCase>
{
};

// Writes one node twice, through two builders, so the second result also shows that the first
// writing left the node as it was.
TEST_P(ExprOutputTable, WritesItsTokens)
{
    const TOutputCase &c = GetParam();
    TSQLBuilder plain;
    TSQLBuilderFast fast;
    // Passing the running fixture ties the new nodes to this test's own context.
    std::unique_ptr<TSQLExpressionItem> node(c.Make(*this));
    EXPECT_EQ(node->SimpleSQL(&plain), QString::fromLatin1(c.Plain));
    EXPECT_EQ(node->SimpleSQL(&fast), QString::fromLatin1(c.Fast ? c.Fast : c.Plain));
}

// Turns each row into a test of its own, so a failure names the class concerned, for example
// EveryClass/ExprOutputTable.WritesItsTokens/Between.
INSTANTIATE_TEST_SUITE_P(EveryClass, ExprOutputTable, ::testing::ValuesIn(OutputCases()),
                         [](const ::testing::TestParamInfo<TOutputCase> &AInfo) { return std::string(AInfo.param.Name); });

} // namespace

// Sub-query forms: the keyword is followed directly by the sub-query's opening
// bracket; what the statement writes inside is the statement's own business.
TEST_F(ExprOutputTest, SubQueryFormsOpenTheirBracketWithoutSpace)
{
    struct TRow
    {
        TSQLExpressionItem *Node;
        QString Prefix;
    };
    // Makes a new statement on each call. Five nodes are filled below and each needs its own,
    // since every one of them is deleted separately.
    auto sub = [this] { return TSQLSubSelectStatement::Create(Ctx()); };
    auto *exists = TSQLExpressionExists::Create(Ctx());
    exists->SubQuery.Set(sub());
    auto *singular = TSQLExpressionSingular::Create(Ctx());
    singular->SubQuery.Set(sub());
    // CompareType is left at its default, which comes out as All.
    auto *all = TSQLExpressionCompWithSubQuery::Create(Ctx());
    all->SubQuery.Set(sub());
    auto *scalar = TSQLExpressionSelect::Create(Ctx());
    scalar->SubQuery.Set(sub());
    auto *in = TSQLExpressionInSubQuery::Create(Ctx(), Id("a"));
    in->SubQuery.Set(sub());
    // The All node is placed inside a comparison, so the row holds the whole tree and deleting the
    // comparison is enough. The prefixes end with the bracket, so a space before it would make the
    // check fail.
    std::vector<TRow> rows = {{exists, "Exists("},
                              {singular, "Singular("},
                              {Cmp(Id("a"), ">", all), "a > All("},
                              {scalar, "("},
                              {in, "a In ("}};
    TSQLBuilderFast fast;
    for (TRow &row : rows) {
        const QString text = row.Node->SimpleSQL(&fast);
        EXPECT_TRUE(text.startsWith(row.Prefix)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QLatin1Char(')'))) << text.toStdString();
        // Each form is a condition except the scalar sub-query, which yields a value. The "a >
        // All(" row is logical because of its comparison operator.
        EXPECT_TRUE(row.Node->IsLogical() == (row.Node != scalar)) << text.toStdString();
        // The rows hold bare pointers, so each is deleted by hand. The checks are EXPECT and not
        // ASSERT for that reason: an early return would skip this and every later row.
        delete row.Node;
    }
}

TEST_F(ExprOutputTest, BinaryOperatorBreaksAfterTheOperatorRatherThanBefore)
{
    std::unique_ptr<TSQLExpressionItem> cmp(Cmp("a", "=", "1"));
    TSpaceRecordingBuilder builder;
    EXPECT_EQ(cmp->SimpleSQL(&builder), QStringLiteral("a = 1"));
    // Two spaces are written: the one before "=" carries index 3 and the one after it index 2.
    // Swapping the two would leave the text the same, so only the recorded indexes can show it.
    EXPECT_EQ(builder.Spaces, (QList<int>{3, 2}));

    std::unique_ptr<TSQLExpressionItem> notNode(Not(Id("a")));
    // A second builder keeps the lists apart; the first would report 3, 2, 4.
    TSpaceRecordingBuilder builder2;
    notNode->SimpleSQL(&builder2);
    EXPECT_EQ(builder2.Spaces, (QList<int>{4}));
}

TEST_F(ExprOutputTest, KeywordLetterCaseFollowsTheBuilder)
{
    std::unique_ptr<TSQLExpressionItem> node(TSQLExpressionIsNull::Create(Ctx(), Id("a"), true));
    TSQLBuilderFast fast;
    fast.SetKeywordFormat(akfUpperCase);
    // Only the keywords change case. The operand "a" stays as it was given.
    EXPECT_EQ(node->SimpleSQL(&fast), QStringLiteral("a IS NOT NULL"));
}

TEST_F(ExprOutputTest, AggregateNameParts)
{
    // Without a catalog there is no default database to skip.
    std::unique_ptr<TSQLExpressionAggregate> agg(TSQLExpressionAggregate::Create(Ctx()));
    // The same aggregate is written under each setting that follows, so every difference in the
    // text comes from the builder or the catalog.
    agg->Name.Set(QName({"db", "sales", "median"}));
    agg->Params.Set(ExprList({Id("x")}));
    TSQLBuilderFast fast;
    EXPECT_EQ(agg->SimpleSQL(&fast), QStringLiteral("db.sales.median(x)"));
    fast.SetObjectPrefixSkipping(opsSkipNone);
    EXPECT_EQ(agg->SimpleSQL(&fast), QStringLiteral("db.sales.median(x)"));

    // With a catalog, its default database is skipped unless the builder
    // writes every prefix; another database is always written.
    TvxMetadataContainer catalog(nullptr, Ctx());
    // Matches the first part of the name, so "db" is now a prefix that may be left out.
    catalog.SetDefaultDatabaseNameStr(QStringLiteral("db"));
    fast.SetMetadataContainer(&catalog);
    // The builder still has opsSkipNone from above, so the default database is written in spite of
    // the catalog.
    EXPECT_EQ(agg->SimpleSQL(&fast), QStringLiteral("db.sales.median(x)"));
    fast.SetObjectPrefixSkipping(opsSkipDatabase);
    // Only the database is dropped; the schema "sales" stays.
    EXPECT_EQ(agg->SimpleSQL(&fast), QStringLiteral("sales.median(x)"));
    // The builder keeps its pointer to the catalog, and the new default takes effect at the next
    // write without any call on the builder. As "db" is no longer the default, it is written
    // again.
    catalog.SetDefaultDatabaseNameStr(QStringLiteral("other"));
    EXPECT_EQ(agg->SimpleSQL(&fast), QStringLiteral("db.sales.median(x)"));
    // The builder is used further and the catalog, declared after it, is destroyed first.
    // Detaching also lets the remaining checks run without a catalog.
    fast.SetMetadataContainer(nullptr);

    // A one-part name the dialect knows is written as a built-in word.
    std::unique_ptr<TSQLExpressionAggregate> count(TSQLExpressionAggregate::Create(Ctx()));
    count->Name.Set(QName({"count"}));
    // Affects only names known as built-in words: "count" becomes "COUNT", while "median" below
    // keeps its own letters under the same setting.
    fast.SetBuiltinFormat(abfUpperCase);
    EXPECT_EQ(count->SimpleSQL(&fast), QStringLiteral("COUNT(*)"));
    std::unique_ptr<TSQLExpressionAggregate> custom(TSQLExpressionAggregate::Create(Ctx()));
    custom->Name.Set(QName({"median"}));
    EXPECT_EQ(custom->SimpleSQL(&fast), QStringLiteral("median(*)"));

    // A name without parts cannot be written.
    std::unique_ptr<TSQLExpressionAggregate> broken(TSQLExpressionAggregate::Create(Ctx()));
    // A name object that is present but empty raises an assertion. Clearing the name altogether is
    // allowed, and the star still stands for the absent arguments.
    broken->Name.Set(TSQLQualifiedName::Create(Ctx()));
    EXPECT_THROW(broken->SimpleSQL(&fast), EAssertionFailed);
    // Without a name only the arguments are written.
    broken->Name.Set(nullptr);
    EXPECT_EQ(broken->SimpleSQL(&fast), QStringLiteral("(*)"));
}

// Walks through what decides the answer. A binary operator depends on its operator text and
// brackets on what they enclose, while Not and And say yes whatever they hold, even an empty And.
// Several rows are created without operands, so IsLogical must also cope with children that are
// not set.
TEST_F(ExprOutputTest, IsLogicalAnswers)
{
    struct TRow
    {
        TSQLExpressionItem *Node;
        bool Logical;
        // Printed on failure, because the loop gives every row the same source position.
        const char *What;
    };
    // Built ahead of the table because the flag has to be set on the node first. The table also
    // holds a nodes list without the flag, which must answer false.
    auto *nodes = TSQLExpressionNodesList::Create(Ctx());
    nodes->Logical = true;
    std::vector<TRow> rows = {
        {Cmp("a", "=", "1"), true, "comparison"},
        {Cmp("a", "<>", "1"), true, "not equal"},
        {Cmp("a", "+", "1"), false, "arithmetic"},
        {TSQLExpressionOperatorBinary::Create(Ctx()), false, "binary without operator"},
        {Br(Cmp("a", "<", "1")), true, "brackets around a comparison"},
        {Br(Id("a")), false, "brackets around a column"},
        {TSQLExpressionBrackets::Create(Ctx()), false, "empty brackets"},
        {Not(Id("a")), true, "NOT over a column"},
        {Single<TSQLExpressionIsNullOp>(Id("a")), false, "IsNull operator word"},
        {Single<TSQLExpressionNotNull>(Id("a")), false, "NotNull operator word"},
        {Single<TSQLExpressionIsNull>(Id("a")), true, "IS NULL"},
        {Single<TSQLExpressionInSet>(Id("a")), true, "IN"},
        {TSQLExpressionCompWithSetExpression::Create(Ctx()), false, "comparison with a set"},
        {Single<TSQLExpressionCast>(Id("a")), false, "cast"},
        {TSQLExpressionLogicalFunction::Create(Ctx()), true, "logical function"},
        {TSQLExpressionFunction::Create(Ctx()), false, "function"},
        {nodes, true, "nodes list marked logical"},
        {TSQLExpressionNodesList::Create(Ctx()), false, "nodes list"},
        {And({}), true, "AND"},
        {Id("a"), false, "constant"},
    };
    // As the nodes are deleted by hand, the check must not leave the loop early.
    for (TRow &row : rows) {
        EXPECT_EQ(row.Node->IsLogical(), row.Logical) << row.What;
        delete row.Node;
    }
}

TEST_F(ExprOutputTest, CopiesKeepTypesAndPlainFields)
{
    std::unique_ptr<TSQLExpressionLikeTemplate> like(Single<TSQLExpressionLikeTemplate>(Id("a")));
    // The data type fields are compared directly because they do not appear in the SQL; the
    // negation, operator word and pattern are all covered by the one text check below.
    like->DataType = ftBoolean;
    like->DataTypeName = QStringLiteral("bool");
    like->HaveNot = true;
    like->LikeOperator = QStringLiteral("ILike");
    like->Like.Set(Str("'x'"));
    std::unique_ptr<TSQLExpressionLikeTemplate> clone(like->Clone(Ctx()));
    EXPECT_EQ(clone->DataType, ftBoolean);
    EXPECT_EQ(clone->DataTypeName, QStringLiteral("bool"));
    EXPECT_EQ(Sql(clone.get()), QStringLiteral("a Not ILike 'x'"));
    // The clone must have a left operand of its own. Sharing it would have both trees delete the
    // same node.
    EXPECT_NE(clone->LExpression.get(), like->LExpression.get());

    std::unique_ptr<TSQLExpressionParameter> param(TSQLExpressionParameter::Create(Ctx()));
    param->CompareOperator = QStringLiteral("=");
    param->ComparedField = QStringLiteral("id");
    param->Group = 3;
    std::unique_ptr<TSQLExpressionParameter> paramClone(param->Clone(Ctx()));
    EXPECT_EQ(paramClone->CompareOperator, QStringLiteral("="));
    EXPECT_EQ(paramClone->ComparedField, QStringLiteral("id"));
    EXPECT_EQ(paramClone->Group, 3);

    std::unique_ptr<TSQLExpressionAggregate> agg(TSQLExpressionAggregate::Create(Ctx()));
    // This aggregate has no arguments, so its prefix is never written and the text could not show
    // whether it was copied. The field itself has to be compared.
    agg->Prefix = ppUnique;
    std::unique_ptr<TSQLExpressionAggregate> aggClone(agg->Clone(Ctx()));
    EXPECT_EQ(aggClone->Prefix, ppUnique);

    // A clone of a nodes list keeps Logical; a filtered clone does not.
    std::unique_ptr<TSQLExpressionNodesList> nodes(TSQLExpressionNodesList::Create(Ctx()));
    nodes->Logical = true;
    std::unique_ptr<TSQLExpressionNodesList> nodesClone(nodes->Clone(Ctx()));
    EXPECT_TRUE(nodesClone->Logical);
    std::unique_ptr<TastNodeBase> filtered(
        nodes->ConditionalClone(Ctx(), [](TastNodeBase *) { return true; }, TvxConditionalCloneMappingCallback()));
    // The filter accepts every node, so the flag is not lost through filtering; a conditional
    // clone simply does not carry it over. The cast is needed because the result comes back as the
    // base type.
    EXPECT_FALSE(static_cast<TSQLExpressionNodesList *>(filtered.get())->Logical);
}

TEST_F(ExprOutputTest, ListNodesCopyFilterAndListChildren)
{
    // CASE: extender, branches, Value, ElseExpression.
    std::unique_ptr<TSQLExpressionCaseFunction> c(TSQLExpressionCaseFunction::Create(Ctx()));
    // Kept as bare pointers so that the children can be compared by identity. The CASE takes them
    // over when they are set.
    TSQLExpressionItem *value = Id("x");
    TSQLExpressionItem *other = Num("0");
    c->Value.Set(value);
    TSQLCaseFunctionItem *b1 = c->AddBranch(Num("1"), Str("'a'"));
    c->ElseExpression.Set(other);
    TastNodesList children;
    c->GetMyChildren(children);
    // The order differs from the written one, where Value comes before the branches. A branch is
    // listed as one item, without its When and Then parts, and the unset extender adds no entry.
    EXPECT_EQ(children, (TastNodesList{b1, value, other}));

    // A filtered copy drops the items the filter refuses.
    std::unique_ptr<TSQLExpressionAnd> group(And({Cmp("a", "=", "1"), Cmp("b", "=", "2"), Cmp("c", "=", "3")}));
    // Items counts from zero, so this is "b = 2". The filter compares addresses, which works
    // because it is asked about nodes of the source and not about their copies.
    TastNodeBase *refused = group->Items(1);
    std::unique_ptr<TastNodeBase> copy(group->ConditionalClone(
        Ctx(), [refused](TastNodeBase *ANode) { return ANode != refused; }, TvxConditionalCloneMappingCallback()));
    // No second And is left where the middle item was, since the separators follow from the items
    // that remain.
    EXPECT_EQ(Sql(static_cast<TastNode *>(copy.get())), QStringLiteral("a = 1 And c = 3"));

    // A group may be assigned from a node of its own subtree.
    std::unique_ptr<TSQLExpressionOr> outer(Or({Cmp("x", "=", "1"), Or({Cmp("y", "=", "2"), Cmp("z", "=", "3")})}));
    // The source is one of the items being replaced, so Assign has to take over its content before
    // letting go of the old items. The comparison on x is gone afterwards and the inner pair moves
    // up.
    outer->Assign(outer->Items(1));
    EXPECT_EQ(Sql(outer.get()), QStringLiteral("y = 2 Or z = 3"));

    // Shrinking frees what is cut off; Remove reports the old index.
    std::unique_ptr<TSQLExpressionConstant> k(TSQLExpressionConstant::Create(Ctx()));
    k->Keyword("A")->Space(3)->Keyword("B")->Space(3)->Keyword("C");
    // The chain added five items: A, space, B, space, C. Keeping three leaves A, space, B, with no
    // space trailing behind.
    k->SetCount(3);
    EXPECT_EQ(Sql(k.get()), QStringLiteral("A B"));
    TastNode *b = k->Items(2);
    // B stands at index 2, after A and the space. Asking again with the same pointer finds nothing
    // and gives -1 rather than an error.
    EXPECT_EQ(k->Remove(b), 2);
    EXPECT_EQ(k->Remove(b), -1);
    // Two items are left, so index 5 is out of range. Reading there raises an assertion, where
    // Remove reports a missing node by its return value.
    EXPECT_THROW(k->Items(5), EAssertionFailed);
}

// With dynamic indents the CASE lines up with the column where it starts, and
// every indent opened is closed again.
TEST_F(ExprOutputTest, CaseWithDynamicIndents)
{
    TSQLBuilderPiped piped;
    piped.SetDynamicIndents(true);
    // The comparison is made with no right operand, and the CASE is hung in once it is complete.
    // That puts text in front of the CASE, so it starts at a column other than zero.
    std::unique_ptr<TSQLExpressionItem> sum(Cmp(Id("total"), "+", nullptr));
    auto *c = TSQLExpressionCaseFunction::Create(Ctx());
    c->AddBranch(Cmp("a", ">", "1"), Num("1"));
    c->ElseExpression.Set(Num("0"));
    // Needs the cast because the pointer is held as the base class. From here on the CASE belongs
    // to the sum and is freed with it.
    static_cast<TSQLExpressionOperatorBinary *>(sum.get())->RExpression.Set(c);
    const QString text = sum->SimpleSQL(&piped);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Case, When, Then, Else and End take a line each. This is an ASSERT because the checks below
    // index up to lines[4].
    ASSERT_EQ(lines.size(), 5) << text.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("total + Case")));
    // "End" stands under "Case"; the branches one indent step further in.
    const int caseColumn = static_cast<int>(lines[0].indexOf(QStringLiteral("Case")));
    EXPECT_EQ(lines[4].indexOf(QStringLiteral("End")), caseColumn) << text.toStdString();
    const int branchColumn = static_cast<int>(lines[1].indexOf(QStringLiteral("When")));
    // Only asks for some indent, not its width, so a different indent step in the builder would
    // not break the test.
    EXPECT_GT(branchColumn, caseColumn) << text.toStdString();
    EXPECT_EQ(lines[2].indexOf(QStringLiteral("Then")), branchColumn) << text.toStdString();
    EXPECT_EQ(lines[3].indexOf(QStringLiteral("Else")), branchColumn) << text.toStdString();
    // An indent left open would shift everything written later with the same builder.
    EXPECT_EQ(piped.IndentLevel(), 0);
}
