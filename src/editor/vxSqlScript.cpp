/*
 * Cuts an SQL script into statements on demand and joins it again, with file input and output
 * around that. Split walks the scanner's tokens from fTokenNum and appends statements until the
 * caller's index is covered; counting, indexing and enumeration go through it. A replaced
 * statement stores its new text and raises fModifiedCount, and Text and StartPosOf merge the
 * replacements with the original when asked. Restart frees the statements and rewinds the scanner
 * when text, provider or scanner changes.
 */
#include "editor/vxSqlScript.h"

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "core/vxScanner.h"
#include "platform/Exception.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

// --- statements -------------------------------------------------------------------

int TvxSqlStatement::StartPos() const
{
    return FScript->StartPosOf(this);
}

QString TvxSqlStatement::Text() const
{
    if (FIsModified)
        return FModifiedText;
    return FScript->FOriginalText.mid(FOriginalStart, FOriginalLength);
}

void TvxSqlStatement::SetText(const QString &AValue)
{
    if (AValue == FModifiedText)
        return;
    FModifiedText = AValue;
    // Counts the statement once, however often its text is replaced; Text and StartPosOf take
    // their short path while the count is zero.
    if (!FIsModified)
        ++FScript->fModifiedCount;
    FIsModified = true;
}

// --- enumerator -------------------------------------------------------------------

bool TvxSqlScriptEnumerator::MoveNext()
{
    // FIndex starts at -1, so the first call moves to statement 0, and Current is valid only after
    // a call that returned true.
    ++FIndex;
    if (FIndex >= int(FScript->fStatements.size()) && !FScript->fParsingCompleted)
        FScript->Split(FIndex);
    return FIndex < int(FScript->fStatements.size());
}

TvxSqlStatement *TvxSqlScriptEnumerator::Current() const
{
    return FScript->GetStatements(FIndex);
}

// --- script -----------------------------------------------------------------------

TvxSqlScript::TvxSqlScript()
    : FStatementStartTokens({QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                             QStringLiteral("DELETE"), QStringLiteral("CREATE"), QStringLiteral("ALTER"),
                             QStringLiteral("DROP"), QStringLiteral("GRANT"), QStringLiteral("REVOKE"),
                             QStringLiteral("DECLARE"), QStringLiteral("CALL"), QStringLiteral("COMMIT"),
                             QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("CONNECT"),
                             QStringLiteral("DISCONNECT"), QStringLiteral("SET"), QStringLiteral("USE"),
                             QStringLiteral("WITH")}),
      FStatementSeparators({QStringLiteral(";"), QStringLiteral("GO")})
{
}

// The provider goes first so that SetText's Restart finds a scanner to initialise. An empty
// AScript equals the initial text and SetText returns at once, but SetSyntaxProvider has already
// restarted.
TvxSqlScript::TvxSqlScript(const QString &AScript, TvxBaseSyntaxProvider *ASyntaxProvider) : TvxSqlScript()
{
    SetSyntaxProvider(ASyntaxProvider);
    SetText(AScript);
}

TvxSqlScript::~TvxSqlScript() = default;

void TvxSqlScript::SetSyntaxProvider(TvxBaseSyntaxProvider *AValue)
{
    FScanner.reset();
    FSyntaxProvider = AValue;
    if (FSyntaxProvider)
        FScanner = FSyntaxProvider->CreateScanner();
    Restart();
}

void TvxSqlScript::SetScanner(std::unique_ptr<TvxBaseScanner> AScanner)
{
    FSyntaxProvider = nullptr;
    FScanner = std::move(AScanner);
    Restart();
}

// Clearing the list destroys the statements together with their replaced texts. fParsingCompleted
// turns false even without a scanner, so the next split reaches RequireScanner and raises instead
// of reporting an empty script.
void TvxSqlScript::Restart()
{
    fStatements.clear();
    fModifiedCount = 0;
    fTokenNum = 0;
    fParsingCompleted = false;
    if (FScanner)
        FScanner->Init(FOriginalText);
}

void TvxSqlScript::RequireScanner() const
{
    if (!FScanner)
        throw EvxQueryBuilderError(
            VXQB_MSG("vxQBSqlScriptNoSyntaxProvider", "SyntaxProvider should be specified"));
}

void TvxSqlScript::SetText(const QString &AValue)
{
    if (AValue == FOriginalText)
        return;
    FOriginalText = AValue;
    Restart();
}

int TvxSqlScript::IndexOfToken(const QStringList &AList, QStringView AText)
{
    for (int i = 0; i < AList.size(); ++i)
        if (AText.compare(AList[i], Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TvxSqlScript::Split(int AIndex)
{
    if (fParsingCompleted)
        return;
    RequireScanner();
    int startIndex = -1;
    const TvxToken *startToken = nullptr;
    QString statementType;
    // fTokenNum follows the loop, so after an early return it names the separator that ended the
    // last statement. For "SELECT 1; SELECT 2", Split(0) makes one statement at offset 0 with
    // length 8 and stops on the ";"; the next call skips that separator and starts the second
    // statement at offset 10.
    for (int i = fTokenNum;; ++i) {
        fTokenNum = i;
        const TvxToken *token = FScanner->GetToken(i);
        // Skipped tokens neither open nor end a statement, so a comment ahead of the first real
        // token stays outside the slice, while one further in is part of it.
        if (token->IsIgnored() || token->isComment() || token->IsEol())
            continue;
        const QStringView text = token->view();
        int separator = -1;
        if (!startToken) {
            if (IndexOfToken(FStatementSeparators, text) >= 0)
                continue;  // before a statement, or repeated
            if (token->IsEof()) {
                fParsingCompleted = true;
                return;
            }
            startToken = token;
            startIndex = i;
            const int type = IndexOfToken(FStatementStartTokens, text);
            statementType = type >= 0 ? FStatementStartTokens[type] : QString();
            continue;
        }
        if (!token->IsEof()) {
            separator = IndexOfToken(FStatementSeparators, text);
            if (separator < 0)
                continue;
        }
        // The statement ends before this token.
        std::unique_ptr<TvxSqlStatement> statement(
            new TvxSqlStatement(this, startToken->offset(), token->offset() - startToken->offset()));
        statement->fStatementType = statementType;
        // An empty separator marks a statement closed by the end of the text; Add relies on this
        // to know that it must append one.
        statement->FSeparator = separator >= 0 ? FStatementSeparators[separator] : QString();
        const TvxToken *errorToken = nullptr;
        statement->FIsSelect = TvxBaseSQLContext::IsSelectStatement(FScanner.get(), startIndex, i - 1, errorToken,
                                                                     true);
        statement->fIndex = int(fStatements.size());
        statement->fFirstToken = startIndex;
        statement->fStopToken = i;
        fStatements.push_back(std::move(statement));
        if (token->IsEof()) {
            fParsingCompleted = true;
            return;
        }
        if (int(fStatements.size()) > AIndex)
            return;  // resumes at the separator, which is skipped
        startToken = nullptr;
        startIndex = -1;
    }
}

int TvxSqlScript::Count()
{
    if (!fParsingCompleted)
        Split(INT_MAX - 1);
    return int(fStatements.size());
}

TvxSqlStatement *TvxSqlScript::GetStatements(int AIndex)
{
    // Looks at least one statement past those already found, so reading an index that exists may
    // still move the split forward: with one statement found and AIndex 0, Split(1) runs until a
    // second exists or the text ends.
    if (!fParsingCompleted)
        Split(std::max(AIndex, int(fStatements.size())));
    if (AIndex < 0 || AIndex >= int(fStatements.size()))
        throw vxplatform::Exception(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return fStatements[size_t(AIndex)].get();
}

bool TvxSqlScript::IsStatementExists(int AIndex)
{
    if (AIndex < 0)
        return false;
    if (AIndex >= int(fStatements.size()) && !fParsingCompleted)
        Split(AIndex);
    return AIndex < int(fStatements.size());
}

int TvxSqlScript::FirstSelectIndex()
{
    for (int i = 0; IsStatementExists(i); ++i)
        if (fStatements[size_t(i)]->IsSelect())
            return i;
    return -1;
}

QString TvxSqlScript::FirstSelect()
{
    const int index = FirstSelectIndex();
    return index >= 0 ? fStatements[size_t(index)]->Text() : QString();
}

void TvxSqlScript::SetFirstSelect(const QString &AValue)
{
    const int index = FirstSelectIndex();
    if (index >= 0)
        fStatements[size_t(index)]->SetText(AValue);
}

int TvxSqlScript::StartPosOf(const TvxSqlStatement *AStatement) const
{
    VX_ASSERT_MSG(AStatement->fIndex >= 0 && AStatement->fIndex < int(fStatements.size())
                      && fStatements[size_t(AStatement->fIndex)].get() == AStatement,
                  QStringLiteral("The statement is not in its script."));
    // Each replaced statement ahead shifts the start by its change in length. In "SELECT 1; SELECT
    // 2" the second starts at 10; with the first replaced by "SELECT 100", 10 characters instead
    // of 8, it starts at 12.
    int position = AStatement->FOriginalStart;
    if (fModifiedCount == 0)
        return position;
    for (int i = 0; i < AStatement->fIndex; ++i) {
        const TvxSqlStatement *before = fStatements[size_t(i)].get();
        if (before->FIsModified)
            position += before->TextLength() - before->FOriginalLength;
    }
    return position;
}

QString TvxSqlScript::Text()
{
    if (!FScanner)
        return QString();
    Count();
    if (fModifiedCount == 0)
        return FOriginalText;
    QString result;
    result.reserve(FOriginalText.size());
    int position = 0;
    // Copies the gap before each statement, then its current text, and moves position past the
    // original slice. With the second statement of "SELECT 1; SELECT 2" replaced by "X", this
    // gives "SELECT 1", the gap "; " and "X".
    for (const std::unique_ptr<TvxSqlStatement> &statement : fStatements) {
        if (position < statement->FOriginalStart)
            result += QStringView(FOriginalText).mid(position, statement->FOriginalStart - position);
        result += statement->Text();
        position = std::max(position, statement->FOriginalStart + statement->FOriginalLength);
    }
    if (position < FOriginalText.size())
        result += QStringView(FOriginalText).mid(position);
    return result;
}

int TvxSqlScript::Add(const QString &AStatementSql)
{
    VX_ASSERT_MSG(FScanner != nullptr,
                  VXQB_MSG("vxQBSqlScriptNoSyntaxProvider", "SyntaxProvider should be specified"));
    // The split has to be finished before the scanner is given another text below, since it could
    // not resume on the old tokens afterwards.
    Count();
    if (!fStatements.empty() && fStatements.back()->Separator().isEmpty()) {
        // An unterminated last statement would run into the new one, so the separator becomes part
        // of its replaced text: "SELECT 1" turns into "SELECT 1", CR LF and ";".
        TvxSqlStatement *last = fStatements.back().get();
        last->SetText(last->Text() + QStringLiteral("\r\n") + FStatementSeparators.value(0));
    }
    // An empty slice at the end of the original text makes Text copy everything still left of the
    // original before it appends the new statement.
    std::unique_ptr<TvxSqlStatement> statement(new TvxSqlStatement(this, int(FOriginalText.size()), 0));
    statement->SetText(AStatementSql);
    FScanner->Init(AStatementSql);
    const TvxToken *errorToken = nullptr;
    statement->FIsSelect = TvxBaseSQLContext::IsSelectStatement(FScanner.get(), errorToken, true);
    statement->fIndex = int(fStatements.size());
    fStatements.push_back(std::move(statement));
    return int(fStatements.size()) - 1;
}

// --- files ------------------------------------------------------------------------

namespace {

QString DecodeScript(const QByteArray &ABytes, TvxSqlScript::TEncoding &AEncoding)
{
    // The marks are cut off so they do not become the first character of the text. FF and FE never
    // occur in valid UTF-8, so testing for UTF-16 first cannot take a UTF-8 file.
    if (ABytes.startsWith("\xFF\xFE")) {
        AEncoding = TvxSqlScript::enUtf16LE;
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder(ABytes.mid(2));
    }
    if (ABytes.startsWith("\xFE\xFF")) {
        AEncoding = TvxSqlScript::enUtf16BE;
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder(ABytes.mid(2));
    }
    const bool bom = ABytes.startsWith("\xEF\xBB\xBF");
    // Stateless makes an incomplete sequence at the end count as an error, so a file that breaks
    // off inside a character falls through to Latin-1.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bom ? ABytes.mid(3) : ABytes);
    if (!decoder.hasError()) {
        AEncoding = bom ? TvxSqlScript::enUtf8Bom : TvxSqlScript::enUtf8;
        return text;
    }
    // Not UTF-8: every byte is one character, so the file comes back byte
    // for byte (U+FFFD in place of the bytes would change it on save).
    AEncoding = TvxSqlScript::enLatin1;
    return QString::fromLatin1(ABytes);
}

// The first line end of a text; CR LF when it has none.
QString FirstLineEnd(QStringView AText)
{
    qsizetype i = 0;
    while (i < AText.size() && AText[i] != QLatin1Char('\r') && AText[i] != QLatin1Char('\n'))
        ++i;
    if (i == AText.size())
        return QStringLiteral("\r\n");
    if (AText[i] == QLatin1Char('\r'))
        return i + 1 < AText.size() && AText[i + 1] == QLatin1Char('\n') ? QStringLiteral("\r\n") : QStringLiteral("\r");
    return QStringLiteral("\n");
}

// The lines of a text as a string list holds them, joined by ALineEnd with
// a line break after the last one.
QString AsStringListText(const QString &AText, const QString &ALineEnd)
{
    if (AText.isEmpty())
        return QString();
    QString result;
    result.reserve(AText.size() + 2);
    qsizetype i = 0;
    // Each round takes one line, and CR LF, CR and LF each count as one break. With LF as
    // ALineEnd, "a\r\nb" becomes "a\nb\n"; "a\n" stays as it is because no empty line is added
    // after a final break.
    while (i < AText.size()) {
        qsizetype end = i;
        while (end < AText.size() && AText[end] != QLatin1Char('\r') && AText[end] != QLatin1Char('\n'))
            ++end;
        result += QStringView(AText).mid(i, end - i);
        result += ALineEnd;
        if (end < AText.size() && AText[end] == QLatin1Char('\r') && end + 1 < AText.size()
            && AText[end + 1] == QLatin1Char('\n'))
            ++end;
        i = end + 1;
    }
    return result;
}

QByteArray EncodeScript(const QString &AText, TvxSqlScript::TEncoding AEncoding)
{
    switch (AEncoding) {
    case TvxSqlScript::enLatin1: {
        // Checked before the conversion, which would lose such characters without an error. A
        // surrogate pair is quoted as two code units so the message shows the whole character.
        for (qsizetype i = 0; i < AText.size(); ++i)
            if (AText[i].unicode() > 0xFF)
                throw vxplatform::Exception(
                    VXQB_MSG("vxQBSqlScriptNotLatin1",
                             "The script was read as Latin-1 and cannot hold the character \"%1\" (line %2); "
                             "nothing was written.")
                        .arg(AText.mid(i, AText[i].isHighSurrogate() ? 2 : 1))
                        .arg(AText.left(i).count(QLatin1Char('\n')) + 1));
        return AText.toLatin1();
    }
    case TvxSqlScript::enUtf16LE:
    case TvxSqlScript::enUtf16BE: {
        QStringEncoder encoder(AEncoding == TvxSqlScript::enUtf16LE ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::WriteBom);
        return encoder(AText);
    }
    case TvxSqlScript::enUtf8Bom:
        return QByteArray("\xEF\xBB\xBF") + AText.toUtf8();
    case TvxSqlScript::enUtf8:
        break;
    }
    return AText.toUtf8();
}

} // namespace

void TvxSqlScript::LoadFromStream(QIODevice *AStream)
{
    VX_ASSERT(AStream != nullptr);
    TEncoding encoding = enUtf8;
    const QString text = DecodeScript(AStream->readAll(), encoding);
    // Set apart from SetText, which returns early when the loaded text equals the current one
    // although the encoding may differ.
    fEncoding = encoding;
    SetText(AsStringListText(text, FirstLineEnd(text)));
}

void TvxSqlScript::LoadFromFile(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw vxplatform::Exception(
            QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    LoadFromStream(&file);
}

void TvxSqlScript::SaveToStream(QIODevice *AStream)
{
    VX_ASSERT(AStream != nullptr);
    const QString text = Text();
    // The whole script is encoded before the first write, so a character that cannot be encoded
    // raises while the stream is still untouched.
    const QByteArray bytes = EncodeScript(AsStringListText(text, FirstLineEnd(text)), fEncoding);
    if (AStream->write(bytes) != bytes.size())
        throw vxplatform::Exception(QStringLiteral("Stream write error: %1").arg(AStream->errorString()));
}

void TvxSqlScript::SaveToFile(const QString &AFileName)
{
    // Written beside the target and renamed over it only when complete: a
    // save that fails or is cut off keeps the old file whole.
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw vxplatform::Exception(
            QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
    // An exception here skips commit, and the QSaveFile destructor then discards what was written.
    SaveToStream(&file);
    if (!file.commit())
        throw vxplatform::Exception(
            QStringLiteral("Cannot write file \"%1\". %2").arg(AFileName, file.errorString()));
}
