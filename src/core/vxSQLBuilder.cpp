/*
 * Turns a stream of keywords, names, symbols, numbers and strings into laid-out SQL text. Between
 * BeginBuild, which takes the lock and clears the state, and EndBuild, which flushes and releases
 * it, each Write method first calls BeforeWrite for the indent or space still owed and then an
 * Append method. The base builder appends straight to fResult and the fast one keeps everything on
 * one line. The piped one queues elements, and LayoutPass later picks the line breaks that suit
 * the right margin. The format classes hold the options and copy them through Assign.
 */
#include "core/vxSQLBuilder.h"

#include "platform/Exception.h"

#include <cmath>

using namespace vxplatform;

namespace {

// Cross-casts from the interface to the QObject side of the same object. The result is null when
// AParent is null or is no QObject. Constructors below pass this while creating nested formats;
// their base class is already constructed then, so the cast can work.
QObject *OwnerOf(IvxBatchUpdatable *AParent)
{
    return dynamic_cast<QObject *>(AParent);
}

} // namespace

// ---------------------------------------------------------------------------
// Format options

int vxCheckedIndent(int AValue, const char *AName)
{
    // Both ends are allowed: 0 and vxMaxIndent pass, while -1 and vxMaxIndent + 1 throw. The value
    // comes back unchanged, so the check can wrap an expression.
    if (AValue < 0 || AValue > vxMaxIndent)
        throw EInvalidArgument(QStringLiteral("%1: the indent %2 is outside 0..%3")
                                   .arg(QLatin1StringView(AName))
                                   .arg(AValue)
                                   .arg(vxMaxIndent));
    return AValue;
}

TSQLBuilderItemsListFormat::TSQLBuilderItemsListFormat(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent)
{
}

// A null source or one of another class fails the qobject_cast and is handed to the base class,
// which decides what happens. The other format classes follow the same pattern.
void TSQLBuilderItemsListFormat::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TSQLBuilderItemsListFormat *>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    // The scope object spans all the setters below it, so it has to be created before the first
    // one and live until the method returns.
    TvxUpdateScope update(this);
    SetNewLineAfterItem(source->NewLineAfterItem());
    SetNewLineBeforeComma(source->NewLineBeforeComma());
}

TSQLBuilderConditionFormat::TSQLBuilderConditionFormat(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent)
{
}

void TSQLBuilderConditionFormat::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TSQLBuilderConditionFormat *>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope update(this);
    SetNewLineBefore(source->NewLineBefore());
    SetNewLineAfter(source->NewLineAfter());
    SetIndentNestedConditions(source->IndentNestedConditions());
}

TSQLBuilderFromClauseFormat::TSQLBuilderFromClauseFormat(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent),
      fJoinConditionFormat(std::make_unique<TSQLBuilderConditionFormat>(this))
{
}

TSQLBuilderFromClauseFormat::~TSQLBuilderFromClauseFormat() = default;

void TSQLBuilderFromClauseFormat::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TSQLBuilderFromClauseFormat *>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope update(this);
    SetNewLineAfterDatasource(source->NewLineAfterDatasource());
    SetNewLineAfterJoin(source->NewLineAfterJoin());
    SetNewLineBeforeComma(source->NewLineBeforeComma());
    SetNewLineBeforeJoinExpression(source->NewLineBeforeJoinExpression());
    // The nested format is copied into the existing object instead of being replaced, so a pointer
    // to it obtained earlier stays valid.
    fJoinConditionFormat->Assign(source->JoinConditionFormat());
}

TSQLConditionalOperatorsFormat::TSQLConditionalOperatorsFormat(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent)
{
}

void TSQLConditionalOperatorsFormat::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TSQLConditionalOperatorsFormat *>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope update(this);
    SetNewLineBeforeWhen(source->NewLineBeforeWhen());
    SetNewLineAfterWhen(source->NewLineAfterWhen());
    SetNewLineBeforeThen(source->NewLineBeforeThen());
    SetNewLineAfterThen(source->NewLineAfterThen());
    SetIndentExpressions(source->IndentExpressions());
    SetIndentBranch(source->IndentBranch());
}

TSQLBuilderSelectFormat::TSQLBuilderSelectFormat(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent),
      fSelectListFormat(std::make_unique<TSQLBuilderItemsListFormat>(this)),
      fFromClauseFormat(std::make_unique<TSQLBuilderFromClauseFormat>(this)),
      fWhereFormat(std::make_unique<TSQLBuilderConditionFormat>(this)),
      fGroupByFormat(std::make_unique<TSQLBuilderItemsListFormat>(this)),
      fHavingFormat(std::make_unique<TSQLBuilderConditionFormat>(this)),
      fWindowFormat(std::make_unique<TSQLBuilderItemsListFormat>(this)),
      fOrderByFormat(std::make_unique<TSQLBuilderItemsListFormat>(this)),
      fConditionalOperatorsFormat(std::make_unique<TSQLConditionalOperatorsFormat>(this))
{
}

TSQLBuilderSelectFormat::~TSQLBuilderSelectFormat() = default;

// Copies the five options held here and then each nested format in place. A new option or nested
// format has to be added here as well, or assigning a builder's settings would leave it behind.
void TSQLBuilderSelectFormat::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TSQLBuilderSelectFormat *>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    TvxUpdateScope update(this);
    SetSubqueryTextFromNewLine(source->SubqueryTextFromNewLine());
    SetIndentGlobal(source->IndentGlobal());
    SetMainPartsFromNewLine(source->MainPartsFromNewLine());
    SetIndentInPart(source->IndentInPart());
    SetNewLineAfterPartKeywords(source->NewLineAfterPartKeywords());
    fSelectListFormat->Assign(source->SelectListFormat());
    fFromClauseFormat->Assign(source->FromClauseFormat());
    fWhereFormat->Assign(source->WhereFormat());
    fGroupByFormat->Assign(source->GroupByFormat());
    fHavingFormat->Assign(source->HavingFormat());
    fWindowFormat->Assign(source->WindowFormat());
    fOrderByFormat->Assign(source->OrderByFormat());
    fConditionalOperatorsFormat->Assign(source->ConditionalOperatorsFormat());
}

// ---------------------------------------------------------------------------
// TSQLBuilder

TSQLBuilder::TSQLBuilder(IvxBatchUpdatable *AParent)
    : TvxUpdatablePersistent(OwnerOf(AParent), AParent),
      fSubFmt(std::make_unique<TSQLBuilderSelectFormat>(this)),
      fMainFmt(std::make_unique<TSQLBuilderSelectFormat>(this)),
      fDerFmt(std::make_unique<TSQLBuilderSelectFormat>(this)),
      fCteFmt(std::make_unique<TSQLBuilderSelectFormat>(this))
{
    // Sub-queries inside expressions stay compact by default; set quietly,
    // these are creation defaults, not changes.
    fSubFmt->SetDoNotNotify(true);
    fSubFmt->SetMainPartsFromNewLine(false);
    // The nested from-clause format carries its own notification flag, so silencing fSubFmt alone
    // would not cover it. Both flags are switched back off once the defaults are in.
    fSubFmt->FromClauseFormat()->SetDoNotNotify(true);
    fSubFmt->FromClauseFormat()->SetNewLineAfterDatasource(false);
    fSubFmt->FromClauseFormat()->SetNewLineAfterJoin(false);
    fSubFmt->FromClauseFormat()->SetNewLineBeforeJoinExpression(false);
    fSubFmt->FromClauseFormat()->SetNewLineBeforeComma(false);
    fSubFmt->FromClauseFormat()->SetDoNotNotify(false);
    fSubFmt->SetDoNotNotify(false);
}

TSQLBuilder::~TSQLBuilder()
{
    // Runs in the destructor body, while the four formats and the other members still exist; they
    // are destroyed only after the body ends.
    NotifyDestroying();
}

bool TSQLBuilder::IsDynamicIndentsBuilder(const TSQLBuilder *ABuilder)
{
    // A null builder or one that is not piped gives a null cast and so false.
    const auto *piped = qobject_cast<const TSQLBuilderPiped *>(ABuilder);
    return piped && piped->DynamicIndents();
}

// Expects a non-null source; both Assign methods check that, and rule out self-assignment, before
// calling. Only settings are copied: the output, the indent stack and the node handlers of this
// builder stay as they are.
void TSQLBuilder::AssignSettings(const TSQLBuilder *ASource)
{
    SetRightMargin(ASource->RightMargin());
    SetKeywordFormat(ASource->KeywordFormat());
    SetBuiltinFormat(ASource->BuiltinFormat());
    SetQuoteIdentifiers(ASource->QuoteIdentifiers());
    fMainFmt->Assign(ASource->MainQueryFormat());
    fSubFmt->Assign(ASource->ExpressionsSubQueryFormat());
    fDerFmt->Assign(ASource->FromSubQueryFormat());
    fCteFmt->Assign(ASource->CTESubQueryFormat());
    SetObjectPrefixSkipping(ASource->ObjectPrefixSkipping());
    SetUseAltNames(ASource->UseAltNames());
    SetExpandVirtualFields(ASource->ExpandVirtualFields());
    SetExpandVirtualObjects(ASource->ExpandVirtualObjects());
    SetOuterKeywordInLinks(ASource->OuterKeywordInLinks());
    SetInnerKeywordInLinks(ASource->InnerKeywordInLinks());
    SetAsKeywordInExpressionAlias(ASource->AsKeywordInExpressionAlias());
    SetAsKeywordInObjectAlias(ASource->AsKeywordInObjectAlias());
    SetParenthesizeANDGroups(ASource->ParenthesizeANDGroups());
    SetParenthesizeSingleCriterion(ASource->ParenthesizeSingleCriterion());
}

void TSQLBuilder::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TSQLBuilder *>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    if (source == this)
        return;
    TvxUpdateScope update(this);
    AssignSettings(source);
}

void TSQLBuilder::SetRightMargin(int AValue)
{
    if (AValue == fRightMargin)
        return;
    vxOptionChanged();
    fRightMargin = AValue;
    // Layout compares widths with fRightWeight, not with fRightMargin. A margin of 80 becomes
    // 80.0, while 0 or a negative value becomes 2147483647.0, which in practice means that no line
    // overflows. fRightMargin keeps the value as given.
    fRightWeight = AValue <= 0 ? 2147483647.0 : static_cast<double>(AValue);
    NotifyUpdated();
}

// --- building

void TSQLBuilder::BeginBuild()
{
    // The lock stays held after this method returns, so a build belongs to one thread until its
    // EndBuild. Each successful call needs a matching EndBuild.
    fLock.lock();
    ++fLockDepth;
    fBuildingInProgress = true;
    // If resetting throws, the caller has no build to end, so the flag, the depth and the lock are
    // put back here.
    try {
        ResetOutput();
    } catch (...) {
        fBuildingInProgress = false;
        --fLockDepth;
        fLock.unlock();
        throw;
    }
    // -1 stands for an empty indent stack. Starting as if a line break had just been written makes
    // Space and NewLine do nothing before the first token, so the text gets no leading blank or
    // empty line.
    fIndentIndex = -1;
    fNewLineWasWritten = true;
    fSpaceWritten = false;
    fSpaceNewLineIndex = 2147483647;
    fLastChar = QChar();
    fLastWasNumber = false;
    fGlueNext = false;
}

void TSQLBuilder::EndBuild()
{
    // An EndBuild without BeginBuild on this thread must not release a lock
    // that another thread holds.
    if (fLockDepth <= 0 || !fLock.tryLock())
        return;
    // The successful tryLock added one level of locking, which is given back here. The level taken
    // by BeginBuild is still held and is released by TRelease.
    fLock.unlock();
    // A guard object, so that the lock is released even when FlushOutput throws. Its destructor
    // runs after the flush and changes the shared fields before it unlocks.
    struct TRelease
    {
        TSQLBuilder *Builder;
        ~TRelease()
        {
            // Depth 1 means the outermost build is ending; an inner EndBuild leaves the kept texts
            // in place for the build around it.
            if (Builder->fLockDepth == 1)
                Builder->fKeptTexts = nullptr;
            Builder->fBuildingInProgress = false;
            --Builder->fLockDepth;
            Builder->fLock.unlock();
        }
    } release{this};
    FlushOutput();
}

IvxKeptSQLTexts *TSQLBuilder::KeptTexts() const
{
    // Comparing the meta-object admits exactly TSQLBuilderFast, where qobject_cast would also
    // admit classes derived from it. Node handlers rule out kept texts because WriteKept appends
    // finished text without calling DoBeginBuildSQLForNode or DoEndBuildSQLForNode for the nodes
    // behind it.
    if (!fKeptTexts || !fBuildingInProgress || metaObject() != &TSQLBuilderFast::staticMetaObject ||
        OnBeginBuildSQLForNode || OnEndBuildSQLForNode)
        return nullptr;
    return fKeptTexts;
}

TSQLBuilderState TSQLBuilder::State() const
{
    // These five values decide what BeforeWrite puts in front of the next token; WriteKept
    // restores the same five from a text's exit state.
    return TSQLBuilderState{fNewLineWasWritten, fSpaceWritten, fSpaceNewLineIndex, fLastChar.unicode(), fLastWasNumber};
}

void TSQLBuilder::WriteKept(const TSQLKeptText &AText)
{
    VX_ASSERT_MSG(fBuildingInProgress, QStringLiteral("Assertion failure: output written outside BeginBuild/EndBuild"));
    // The text bypasses BeforeWrite, so no owed space or indent is written and no joining check is
    // made: whatever belongs between it and the preceding output must already be part of it.
    // Taking over its exit state lets the next token continue as if the text had been written
    // token by token.
    fResult.Append(AText.Text);
    fNewLineWasWritten = AText.Exit.NewLineWasWritten;
    fSpaceWritten = AText.Exit.SpaceWritten;
    fSpaceNewLineIndex = AText.Exit.SpaceNewLineIndex;
    fLastChar = QChar(AText.Exit.LastChar);
    fLastWasNumber = AText.Exit.LastWasNumber;
}

QString TSQLBuilder::GetResult() const
{
    // Holds only what has reached fResult. In the piped builder, queued elements are missing until
    // a layout pass or the flush in EndBuild writes them.
    return fResult.ToWideString();
}

// --- writing

namespace {

// Besides letters, digits and "_": "#", "$", "~", every character above 127,
// and U+0000 and U+007F, which several scanners take into names as well.
bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 128 || c.isLetterOrNumber() || u == u'_' || u == u'#' || u == u'$' || u == u'~' || u == 0 ||
           u == 0x7F;
}

// Characters that PostgreSQL reads into one operator however many stand
// together ("*" before the parameter "@p" would become the operator "*@"),
// as its user-defined operators may be any run of them. (Not the backquote,
// which quotes names in MySQL, where "@`v`" is one variable, nor "#" and "~",
// which begin names in several dialects and count as word characters.)
bool IsOperatorChar(char16_t u)
{
    switch (u) {
    case u'+': case u'-': case u'*': case u'/': case u'<': case u'>': case u'=': case u'!':
    case u'@': case u'%': case u'^': case u'&': case u'|': case u'?':
        return true;
    default:
        return false;
    }
}

} // namespace

// A build starts after a line break, so ALast is never the empty character
// there: U+0000 is a character of a name like any other.
bool vxTokensWouldJoin(QChar ALast, QChar AFirst)
{
    // Two word characters would merge into one name or keyword: "a" followed by "b" would read as
    // "ab".
    if (IsWordChar(ALast) && IsWordChar(AFirst))
        return true;
    const char16_t a = ALast.unicode();
    const char16_t b = AFirst.unicode();
    // (Two at signs stay together: they begin a system variable's name in
    // several dialects, whose grammars write them as two symbols.)
    if (IsOperatorChar(a) && IsOperatorChar(b) && !(a == u'@' && b == u'@'))
        return true;
    // Pairs of operator characters other than two at signs have been answered above. What is left
    // to settle here is "~" before "@", a dot before "*" or a digit, and a closing quote before
    // the same quote.
    switch (a) {
    case u'~': return b == u'@'; // "~" starts a name that the at sign continues
    case u'-': return b == u'-';
    case u'/': return b == u'*';
    case u'*': return b == u'/';
    case u'<': return b == u'>' || b == u'=';
    case u'>': return b == u'=';
    case u'!': return b == u'=' || b == u'<' || b == u'>';
    case u'|': return b == u'|';
    case u'.': return b == u'*' || (b >= u'0' && b <= u'9');
    case u'?': return b == u'=';
    // A doubled quote reads as an escaped quote inside one literal or name: 'a' followed at once
    // by 'b' would become the single literal 'a''b'. The closing bracket below behaves the same
    // way.
    case u'\'':
    case u'"':
    case u'`':
        return b == a;
    case u']':
        return b == u']';
    default:
        return false;
    }
}

// A number literal written at once after the text ending in ALast, or
// ANext written at once after a number literal (ALastWasNumber), could
// read as another number: a number before a dot ("4" ".fn" is "4." "fn") or
// a word character after a number that ends in a dot ("1." "e5" is "1.e5",
// "1." "f" Oracle's "1.f"), and a number starting with a dot after a word
// character or a dot ("a" ".5" is "a.5"). A word character after one that
// ends in a digit is vxTokensWouldJoin's answer already ("1" "e5"). A digit
// before a dot alone says nothing: it also ends names ("t1.c").
bool vxNumberWouldJoin(QChar ALast, bool ALastWasNumber, const QString &ANext, bool ANextIsNumber)
{
    // front() needs at least one character, and an empty text cannot join anything.
    if (ANext.isEmpty())
        return false;
    const QChar first = ANext.front();
    if (ALastWasNumber && (first == u'.' || IsWordChar(first)))
        return true;
    return ANextIsNumber && first == u'.' && (ALast == u'.' || IsWordChar(ALast));
}

// Settles what is owed before ANext, in a fixed order: the indent of a new line, then a requested
// space, then a separating space if the two tokens would otherwise merge. An indent cancels the
// requested space, and either one sets fLastChar to a blank, so no second separator follows. For
// example, the name "a" followed by the number ".5" gets a space and comes out as "a .5".
void TSQLBuilder::BeforeWrite(const QString &ANext, bool ANumber)
{
    VX_ASSERT_MSG(fBuildingInProgress, QStringLiteral("Assertion failure: output written outside BeginBuild/EndBuild"));
    if (fNewLineWasWritten) {
        WriteIndent();
        fSpaceWritten = false;
        fNewLineWasWritten = false;
        fLastChar = QLatin1Char(' ');
        fLastWasNumber = false;
    }
    if (fSpaceWritten) {
        fSpaceWritten = false;
        WriteSpace(fSpaceNewLineIndex);
        fLastChar = QLatin1Char(' ');
        fLastWasNumber = false;
    }
    // An empty text still releases the owed indent or space, but leaves fLastChar and fGlueNext
    // for the next real token.
    if (ANext.isEmpty())
        return;
    // The request to glue covers a single token, so it is cleared as it is read. It suppresses
    // only the joining check; a space requested through Space has already been written above.
    const bool glue = std::exchange(fGlueNext, false);
    if (!glue && (vxTokensWouldJoin(fLastChar, ANext.front()) || vxNumberWouldJoin(fLastChar, fLastWasNumber, ANext, ANumber)))
        WriteSpace(3);
    fLastChar = ANext.back();
    fLastWasNumber = ANumber;
}

void TSQLBuilder::WriteKeyword(const QString &AKeyword)
{
    BeforeWrite(AKeyword);
    switch (fKeywordFormat) {
    case akfUpperCase:
        AppendKeyword(AKeyword.toUpper());
        break;
    case akfLowerCase:
        AppendKeyword(AKeyword.toLower());
        break;
    // No case is changed here, so the keyword has to arrive in the spelling wanted.
    case akfFirstUpper:
        AppendKeyword(AKeyword);
        break;
    }
    fNewLineWasWritten = false;
}

void TSQLBuilder::WriteBuiltin(const QString &ABuiltin)
{
    BeforeWrite(ABuiltin);
    switch (fBuiltinFormat) {
    case abfUpperCase:
        AppendKeyword(ABuiltin.toUpper());
        break;
    case abfLowerCase:
        AppendKeyword(ABuiltin.toLower());
        break;
    // The Pascal-case spelling is taken from the caller as it is, and goes to AppendBuiltin
    // instead of AppendKeyword.
    case abfPascalCase:
        AppendBuiltin(ABuiltin);
        break;
    }
    fNewLineWasWritten = false;
}

void TSQLBuilder::WriteIdentifier(const QString &AIdentifier)
{
    BeforeWrite(AIdentifier);
    AppendIdentifier(AIdentifier);
    fNewLineWasWritten = false;
}

void TSQLBuilder::WriteSymbol(const QString &ASymbol)
{
    BeforeWrite(ASymbol);
    AppendSymbol(ASymbol);
    fNewLineWasWritten = false;
}

void TSQLBuilder::WriteNumber(const QString &ANumber)
{
    // The flag makes BeforeWrite check for a number that would merge with its neighbour, and
    // remember that the last token was a number for the token after it.
    BeforeWrite(ANumber, true);
    AppendNumber(ANumber);
    fNewLineWasWritten = false;
}

void TSQLBuilder::WriteString(const QString &AString)
{
    BeforeWrite(AString);
    AppendString(AString);
    fNewLineWasWritten = false;
}

void TSQLBuilder::WriteKeywordAndSpace(const QString &AKeyword, int ANewLineIndex)
{
    WriteKeyword(AKeyword);
    Space(ANewLineIndex);
}

// Only notes that a space is owed; BeforeWrite writes it, so repeated calls give one space. The
// smallest index wins: Space(5) and then Space(2) leave one space with index 2, and a later
// Space(7) changes nothing. An index of -1, at which LayoutPass may not break, therefore beats the
// non-negative ones.
void TSQLBuilder::Space(int ANewLineIndex)
{
    if (fNewLineWasWritten)
        return; // the indent takes the place of a space at a line start
    if (!fSpaceWritten) {
        fSpaceWritten = true;
        fSpaceNewLineIndex = ANewLineIndex;
    } else if (ANewLineIndex < fSpaceNewLineIndex) {
        fSpaceNewLineIndex = ANewLineIndex;
    }
}

void TSQLBuilder::NewLine()
{
    if (!fNewLineWasWritten)
        WriteNewLine();
    // Set after WriteNewLine because the base version goes through WriteSymbol, which clears the
    // flag. With the flag set, a second NewLine in a row adds no empty line.
    fNewLineWasWritten = true;
    fSpaceWritten = false;
}

void TSQLBuilder::NewLineOrSpace(bool ANewLine, int ANewLineIndex)
{
    if (ANewLine)
        NewLine();
    else
        Space(ANewLineIndex);
}

void TSQLBuilder::GoodNewLinePos(int ANewLineIndex)
{
    // Marks a place where a line may break without a space standing there. The base builder
    // ignores it; the piped one queues a break point.
    DoGoodNewLinePos(ANewLineIndex);
}

void TSQLBuilder::AddIndent(double AIndent, int APosition)
{
    // The base builder does not use APosition: the indent is always relative to the current one.
    PushIndent(AIndent);
}

void TSQLBuilder::EndIndent()
{
    PopIndent();
}

int TSQLBuilder::SavePosition()
{
    // -1 means no saved position. The base builder tracks no columns.
    return -1;
}

void TSQLBuilder::WriteIndent()
{
    DoWriteIndent();
}

void TSQLBuilder::DoBeginBuildSQLForNode(TastNodeBase *ANode)
{
    if (OnBeginBuildSQLForNode)
        OnBeginBuildSQLForNode(this, ANode);
}

void TSQLBuilder::DoEndBuildSQLForNode(TastNodeBase *ANode)
{
    if (OnEndBuildSQLForNode)
        OnEndBuildSQLForNode(this, ANode);
}

double TSQLBuilder::GetTextWidth(const QString &AText) const
{
    // Counts UTF-16 units, so a character outside the basic plane counts as two columns. Right
    // margin and indents are compared in this same unit.
    return static_cast<double>(AText.size());
}

double TSQLBuilder::CurrentIndent() const
{
    return fIndentIndex >= 0 ? fIndents[static_cast<size_t>(fIndentIndex)] : 0.0;
}

// --- output slots

void TSQLBuilder::PushIndent(double AIndent)
{
    // The new entry goes to fIndentIndex + 1, so the vector must hold fIndentIndex + 2 entries. It
    // grows with some to spare: from an empty stack, at index -1, it becomes 10 long.
    if (fIndents.size() < static_cast<size_t>(fIndentIndex + 2))
        fIndents.resize(static_cast<size_t>(fIndentIndex + 11));
    // Read before the index moves, as CurrentIndent looks at the top entry. Entries are totals,
    // not steps: pushing 2 and then 4 stores 2 and 6, so popping restores the outer indent without
    // any arithmetic.
    const double base = CurrentIndent();
    ++fIndentIndex;
    fIndents[static_cast<size_t>(fIndentIndex)] = fIndentIndex == 0 ? AIndent : base + AIndent;
}

void TSQLBuilder::PopIndent()
{
    // An unpaired pop leaves the (empty) stack alone.
    if (fIndentIndex < 0)
        return;
    fIndents[static_cast<size_t>(fIndentIndex)] = 0.0;
    --fIndentIndex;
}

void TSQLBuilder::ResetOutput()
{
    fResult.Clear();
}

// The base builder writes directly to fResult and holds nothing back.
void TSQLBuilder::FlushOutput() {}

void TSQLBuilder::WriteSpace(int ANewLineIndex)
{
    // Uses AppendSymbol, not WriteSymbol: BeforeWrite calls this method, and WriteSymbol would
    // enter BeforeWrite again.
    AppendSymbol(QStringLiteral(" "));
}

void TSQLBuilder::WriteNewLine()
{
    WriteSymbol(fNewLine);
}

void TSQLBuilder::WriteIndentSpaces()
{
    // Indents may be fractional or negative. They are rounded down, so 2.7 gives two spaces, and a
    // result of zero or less writes nothing.
    const double indent = std::floor(CurrentIndent());
    if (indent > 0)
        fResult.Append(QString(static_cast<qsizetype>(indent), QLatin1Char(' ')));
}

void TSQLBuilder::DoWriteIndent()
{
    WriteIndentSpaces();
}

void TSQLBuilder::DoGoodNewLinePos(int ANewLineIndex) {}

void TSQLBuilder::AppendKeyword(const QString &AText)
{
    fResult.Append(AText);
}

void TSQLBuilder::AppendBuiltin(const QString &AText)
{
    fResult.Append(AText);
}

void TSQLBuilder::AppendIdentifier(const QString &AText)
{
    fResult.Append(AText);
}

void TSQLBuilder::AppendSymbol(const QString &AText)
{
    fResult.Append(AText);
}

void TSQLBuilder::AppendNumber(const QString &AText)
{
    fResult.Append(AText);
}

void TSQLBuilder::AppendString(const QString &AText)
{
    fResult.Append(AText);
}

// ---------------------------------------------------------------------------
// TSQLBuilderFast

TSQLBuilderFast::TSQLBuilderFast(IvxBatchUpdatable *AParent) : TSQLBuilder(AParent)
{
    fNewLine = QStringLiteral(" ");
}

void TSQLBuilderFast::NewLine()
{
    // A line break becomes an ordinary owed space, which merges with other requested spaces and is
    // dropped at the very start of the text.
    Space(3);
}

int TSQLBuilderFast::GetLength() const
{
    return static_cast<int>(fResult.GetLength());
}

// With nothing ever pushed, CurrentIndent stays 0 and the indent written at the start of the text
// is empty.
void TSQLBuilderFast::PushIndent(double AIndent) {}

void TSQLBuilderFast::PopIndent() {}

// ---------------------------------------------------------------------------
// TSQLBuilderPiped

TSQLBuilderPiped::TSQLBuilderPiped(IvxBatchUpdatable *AParent) : TSQLBuilder(AParent) {}

TSQLBuilderPiped::~TSQLBuilderPiped() = default;

// Takes settings from any kind of builder. The two dynamic options exist only in piped builders,
// so with another source this builder keeps its own.
void TSQLBuilderPiped::Assign(QObject *ASource)
{
    const auto *source = qobject_cast<const TSQLBuilder *>(ASource);
    if (!source) {
        TvxUpdatablePersistent::Assign(ASource);
        return;
    }
    if (source == this)
        return;
    TvxUpdateScope update(this);
    AssignSettings(source);
    if (const auto *piped = qobject_cast<const TSQLBuilderPiped *>(source)) {
        SetDynamicIndents(piped->DynamicIndents());
        SetDynamicRightMargin(piped->DynamicRightMargin());
    }
}

// The higher score wins. A low NewLineIndex marks a better place to break, and less room left on
// the line raises the score. With a margin of 80 and position 60 the room is 20, so index 1 scores
// 80 and index 3 scores 40; index 0 scores 100 at any position. Room below 10 is flattened to a
// tenth plus 10, so a room of 0 counts as 10.
double TSQLBuilderPiped::BreakScore(const TSQLBuilderElement &AElement, double AMargin, double APosition)
{
    double room = AMargin - APosition;
    if (room < 10 || std::isnan(room))
        room = room / 10 + 10;
    return 100 - AElement.NewLineIndex * room;
}

void TSQLBuilderPiped::QueueText(const QString &AText)
{
    TSQLBuilderElement element;
    element.ElementType = vxetString;
    element.Width = GetTextWidth(AText);
    element.Val = AText;
    element.ValToWrite = AText;
    // fPipeWidth is the total width of the elements not yet laid out. LayoutAhead uses it to
    // notice an overflow without adding up the queue, so whatever adds or consumes an element with
    // a width must adjust it.
    fPipeWidth += element.Width;
    fBuf.push_back(std::move(element));
    LayoutAhead();
}

// Layout marks take no room on the line, so fPipeWidth stays unchanged and there is no need to try
// a layout pass.
void TSQLBuilderPiped::QueueLayout(TSQLBuilderElementType AType, int ANewLineIndex, double AAddIndent,
                                   int ASavedPositionIdx)
{
    TSQLBuilderElement element;
    element.ElementType = AType;
    element.NewLineIndex = ANewLineIndex;
    element.AddIndent = AAddIndent;
    element.SavedPositionIdx = ASavedPositionIdx;
    fBuf.push_back(std::move(element));
}

void TSQLBuilderPiped::AppendKeyword(const QString &AText)
{
    QueueText(AText);
}

void TSQLBuilderPiped::AppendBuiltin(const QString &AText)
{
    QueueText(AText);
}

void TSQLBuilderPiped::AppendIdentifier(const QString &AText)
{
    QueueText(AText);
}

void TSQLBuilderPiped::AppendSymbol(const QString &AText)
{
    QueueText(AText);
}

void TSQLBuilderPiped::AppendNumber(const QString &AText)
{
    QueueText(AText);
}

void TSQLBuilderPiped::AppendString(const QString &AText)
{
    QueueText(AText);
}

void TSQLBuilderPiped::WriteSpace(int ANewLineIndex)
{
    // The space is queued with its index because a layout pass may replace it with a line break.
    TSQLBuilderElement element;
    element.ElementType = vxetSpace;
    element.NewLineIndex = ANewLineIndex;
    element.Width = 1.0;
    element.Val = QStringLiteral(" ");
    element.ValToWrite = element.Val;
    fPipeWidth += element.Width;
    fBuf.push_back(std::move(element));
    LayoutAhead();
}

void TSQLBuilderPiped::DoGoodNewLinePos(int ANewLineIndex)
{
    QueueLayout(vxetNewLinePoint, ANewLineIndex);
}

void TSQLBuilderPiped::DoWriteIndent()
{
    // Only a mark is queued. The indent is worked out when LayoutPass reaches it, after the indent
    // changes queued ahead of it have been applied.
    QueueLayout(vxetIndent);
}

void TSQLBuilderPiped::AddIndent(double AIndent, int APosition)
{
    // Must not touch the indent stack yet: text queued earlier still has to be laid out with the
    // old indent. LayoutPass pushes the indent when it gets to this mark, and EndIndent works the
    // same way.
    QueueLayout(vxetAddIndent, 0, AIndent, APosition);
}

void TSQLBuilderPiped::EndIndent()
{
    QueueLayout(vxetEndIndent);
}

int TSQLBuilderPiped::SavePosition()
{
    // The number is handed out at once, counting from 0 in each build, but the column behind it is
    // known only when LayoutPass reaches the mark. It can be passed to AddIndent as APosition.
    ++fSavedPositionIdx;
    QueueLayout(vxetSavePosition, 0, 0.0, fSavedPositionIdx);
    return fSavedPositionIdx;
}

void TSQLBuilderPiped::WriteNewLine()
{
    // The finished line has to be laid out before the break is added. The break goes straight to
    // fResult, so it is never measured as text or moved by a layout pass.
    FlushOutput();
    fResult.Append(fNewLine);
}

void TSQLBuilderPiped::ResetOutput()
{
    // Anything left in the pipe is dropped unwritten. The indent stack is not reset here;
    // BeginBuild does that right after this call.
    TSQLBuilder::ResetOutput();
    fBuf.clear();
    fBufHead = 0;
    fPipeWidth = 0.0;
    fPendingIndent = false;
    fEagerBlocked = false;
    // Saved positions are only valid within one build: start afresh so the
    // table does not grow with every build over the builder's life.
    fSavedPositions.clear();
    fSavedPositionIdx = -1;
}

// Lays out at most one line: finds the best break, writes the elements before it and replaces the
// break element with a new line. When no break is chosen, it writes the whole queue. It returns
// false only for an eager pass that cannot decide yet, and then nothing has been consumed.
bool TSQLBuilderPiped::LayoutPass(bool AEager)
{
    {
        // 1. Scan for the best break of the line.
        const size_t head = fBufHead;
        const size_t end = fBuf.size();
        double width = 0.0;
        size_t best = end; // none
        double bestScore = 0.0;
        size_t i = head;
        // The indent in force at the head of the queue is used for the whole scan; indent marks
        // further along take effect only while writing.
        const double indent = CurrentIndent();
        while (i < end) {
            const TSQLBuilderElement &e = fBuf[i];
            if (e.ElementType == vxetNewLinePoint || (e.ElementType == vxetSpace && e.NewLineIndex != -1)) {
                // With a dynamic right margin the limit applies to the text alone, counted from
                // the indent, so deeply indented lines may reach further right.
                const double position = fDynamicRightMargin ? width : width + indent;
                const double score = BreakScore(e, fRightWeight, position);
                // On equal scores the later break wins, which fills the line: of two spaces with
                // index 0, both scoring 100, the second is taken.
                if (best == end || score >= bestScore) {
                    best = i;
                    bestScore = score;
                }
            }
            // Tested after scoring, so a space that would itself cross the margin can still be
            // chosen, as the break replaces it. With margin 10 and no indent, "abcde", a space and
            // "fghij" reach width 11 at the last element; the scan stops there and the line breaks
            // at the space.
            if (fDynamicRightMargin ? fRightWeight < width + e.Width : fRightWeight < indent + width + e.Width)
                break;
            width += e.Width;
            ++i;
        }
        // 2. Everything fits: no break.
        if (i >= end)
            best = end;
        // Ahead of a flush a pass may run only when what is queued settles
        // it: the line overflows and has a break. Without a break the flush
        // writes the whole pipe, including what is still to come.
        if (AEager && best == end)
            return false;

        // 3. Write up to the break.
        double column = CurrentIndent();
        while (fBufHead < best) {
            TSQLBuilderElement &e = fBuf[fBufHead++];
            fPipeWidth -= e.Width;
            switch (e.ElementType) {
            case vxetString:
                // The indent after a chosen break is held back until the next text, so that indent
                // marks standing between the two are applied first.
                if (fPendingIndent) {
                    WriteIndentSpaces();
                    fPendingIndent = false;
                }
                fResult.Append(e.ValToWrite);
                column += e.Width;
                break;
            case vxetSpace:
                fResult.Append(e.ValToWrite);
                column += e.Width;
                break;
            case vxetNewLinePoint:
            case vxetClearPosition:
                break;
            case vxetAddIndent:
                if (!fDynamicIndents) {
                    PushIndent(e.AddIndent);
                } else {
                    // A dynamic indent aims at an absolute column: the current one when no
                    // position was saved, otherwise the saved column plus AddIndent. A saved
                    // number without a stored column counts as column 0.
                    double target = column;
                    if (e.SavedPositionIdx != -1) {
                        const bool known = e.SavedPositionIdx >= 0
                                           && static_cast<size_t>(e.SavedPositionIdx) < fSavedPositions.size();
                        target = (known ? fSavedPositions[static_cast<size_t>(e.SavedPositionIdx)] : 0) + e.AddIndent;
                    }
                    // PushIndent adds to the current indent, so only the difference is pushed: for
                    // target 12 under an indent of 4 it is 8.
                    double value = target - CurrentIndent();
                    // Looks past marks that take no room to what comes next; fBufHead already
                    // points behind this element. A space there moves the indent one column on, so
                    // later lines align with the text after it. For example, "WHERE" at column 0
                    // ends at 5, and with the space following it the indent becomes 6.
                    for (size_t next = fBufHead; next < end; ++next) {
                        const TSQLBuilderElementType type = fBuf[next].ElementType;
                        if (type == vxetNewLinePoint || type == vxetAddIndent || type == vxetEndIndent)
                            continue;
                        if (type == vxetSpace)
                            value += 1.0;
                        break;
                    }
                    PushIndent(value);
                }
                break;
            case vxetEndIndent:
                PopIndent();
                break;
            case vxetIndent:
                // column is left alone, since it started from the current indent.
                WriteIndentSpaces();
                break;
            case vxetSavePosition:
                if (e.SavedPositionIdx >= 0) {
                    // The table grows with a few spare entries, and the column is stored rounded
                    // down to a whole number.
                    if (static_cast<size_t>(e.SavedPositionIdx) >= fSavedPositions.size())
                        fSavedPositions.resize(static_cast<size_t>(e.SavedPositionIdx) + 10);
                    fSavedPositions[static_cast<size_t>(e.SavedPositionIdx)] = static_cast<int>(std::floor(column));
                }
                break;
            }
            // Consumed elements stay in fBuf until it is compacted or cleared, so their strings
            // are released now.
            e.Val = QString();
            e.ValToWrite = QString();
        }

        // 4. The break: a new line in place of the chosen element.
        if (best != end) {
            // The loop stopped exactly at the chosen element. Its width leaves the pipe total but
            // its text is not written, so a space used as a break leaves no trailing blank.
            fPipeWidth -= fBuf[fBufHead].Width;
            fBuf[fBufHead] = TSQLBuilderElement();
            ++fBufHead;
            fResult.Append(fNewLine);
            fPendingIndent = true;
        }
    }
    return true;
}

void TSQLBuilderPiped::FlushOutput()
{
    // Each pass consumes at least one element, either by breaking at one or by writing to the end
    // of the queue, so the loop ends.
    while (fBufHead < fBuf.size())
        LayoutPass(false);
    // Only the queue and its flags are cleared. The indent stack and the saved positions stay,
    // because a flush also happens at each explicit line break in the middle of a build.
    fBuf.clear();
    fBufHead = 0;
    fPipeWidth = 0.0;
    fPendingIndent = false;
    fEagerBlocked = false;
}

void TSQLBuilderPiped::LayoutAhead()
{
    // Lines that already overflow are laid out as soon as they do, with the
    // same passes the flush would run, so the pipe stays about one line long.
    if (!fLayoutAhead)
        return;
    // The width test mirrors the one in LayoutPass. Once an eager pass finds no break before the
    // overflow, text added behind it cannot supply one, so fEagerBlocked stops further scans until
    // the next flush or reset.
    while (!fEagerBlocked && fBufHead < fBuf.size()
           && fPipeWidth + (fDynamicRightMargin ? 0.0 : CurrentIndent()) > fRightWeight) {
        if (!LayoutPass(true))
            fEagerBlocked = true;
    }
    // Erasing the consumed front moves the remaining elements, so it waits until at least 256 are
    // consumed and they make up half of the vector or more. With 300 consumed of 500 it erases and
    // moves 200; with 300 of 700 it waits.
    if (fBufHead >= 256 && fBufHead * 2 >= fBuf.size()) {
        fBuf.erase(fBuf.begin(), fBuf.begin() + static_cast<std::ptrdiff_t>(fBufHead));
        fBufHead = 0;
    }
}
