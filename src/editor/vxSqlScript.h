#pragma once
// The SQL script splitter: cuts a script into statements with the tokens of
// a dialect's scanner, so separators inside strings, quoted names and
// comments do not count.
//
// Splitting is lazy: it goes only as far as a caller asks and resumes where
// it stopped. A statement is a slice of the assigned text (from its first
// token up to, not including, its separator or the end of the text) until
// its text is replaced; Text rebuilds the script with the replaced
// statements in place and everything between them kept character for
// character, so an unchanged script reads back exactly as assigned.
//
// Separators (";" and "GO" by default) and start keywords are whole tokens,
// compared without regard to letter case. A caller must not keep a statement
// across a change of Text or SyntaxProvider.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class TvxBaseScanner;
class TvxBaseSyntaxProvider;
class TvxSqlScript;

class TvxSqlStatement
{
public:
    TvxSqlScript *Script() const { return FScript; }
    // 0-based position in the script's current text (replaced statements
    // before it counted with their new lengths).
    int StartPos() const;
    // The first position after the statement.
    int EndPos() const { return StartPos() + TextLength(); }
    int TextLength() const { return FIsModified ? int(FModifiedText.size()) : FOriginalLength; }
    QString Text() const;
    // A text different from the stored replacement (initially empty)
    // replaces the statement's text.
    void SetText(const QString &AValue);
    bool IsModified() const { return FIsModified; }
    bool IsSelect() const { return FIsSelect; }
    void SetIsSelect(bool AValue) { FIsSelect = AValue; }
    // The separator that ended it, as written in the separator list; empty at the end of the text.
    const QString &Separator() const { return FSeparator; }
    // The start keyword that opened it, as written in the start-keyword list; empty for any other first token.
    const QString &StatementType() const { return fStatementType; }
    // Where the slice lies in the assigned text (0-based) and its length.
    int OriginalStart() const { return FOriginalStart; }
    int OriginalLength() const { return FOriginalLength; }
    // The scanner tokens of the split: its first token and the token that
    // ended it (separator or end of text); -1 for an added statement.
    int FirstTokenIndex() const { return fFirstToken; }
    int StopTokenIndex() const { return fStopToken; }

private:
    friend class TvxSqlScript;
    TvxSqlStatement(TvxSqlScript *AScript, int AOriginalStart, int AOriginalLength)
        : FScript(AScript), FOriginalStart(AOriginalStart), FOriginalLength(AOriginalLength)
    {
    }

    TvxSqlScript *FScript;
    QString FModifiedText;
    int FOriginalStart;
    int FOriginalLength;
    bool FIsModified = false;
    QString FSeparator;
    bool FIsSelect = false;
    QString fStatementType;
    int fIndex = 0;
    int fFirstToken = -1;
    int fStopToken = -1;
};

class TvxSqlScriptEnumerator
{
public:
    explicit TvxSqlScriptEnumerator(TvxSqlScript *AScript) : FScript(AScript) {}
    bool MoveNext();
    TvxSqlStatement *Current() const;

private:
    int FIndex = -1;
    TvxSqlScript *FScript;
};

class TvxSqlScript
{
public:
    TvxSqlScript();
    TvxSqlScript(const QString &AScript, TvxBaseSyntaxProvider *ASyntaxProvider);
    ~TvxSqlScript();
    TvxSqlScript(const TvxSqlScript &) = delete;
    TvxSqlScript &operator=(const TvxSqlScript &) = delete;

    TvxBaseSyntaxProvider *SyntaxProvider() const { return FSyntaxProvider; }
    // Makes the dialect's scanner (none for nil) and splits again, also for
    // the same provider.
    void SetSyntaxProvider(TvxBaseSyntaxProvider *AValue);
    // Splits with a scanner made beforehand (a background parse takes one on
    // the main thread and uses it alone); SyntaxProvider stays nil.
    void SetScanner(std::unique_ptr<TvxBaseScanner> AScanner);

    // The script with replaced statements in place; empty without a dialect.
    QString Text();
    // A different text is stored and split again; the same text keeps
    // replaced statements.
    void SetText(const QString &AValue);

    // Each of these splits as far as it needs; without a dialect they raise
    // EvxQueryBuilderError "SyntaxProvider should be specified".
    int Count();
    // Raises "List index out of bounds" beyond the last statement.
    TvxSqlStatement *GetStatements(int AIndex);
    TvxSqlStatement *Statements(int AIndex) { return GetStatements(AIndex); }
    bool IsStatementExists(int AIndex);
    int FirstSelectIndex();
    QString FirstSelect();
    void SetFirstSelect(const QString &AValue);
    // Appends a statement after the script (a last statement without a
    // separator gets CR LF and the first separator); returns its index.
    int Add(const QString &AStatementSql);

    // Lines joined by the file's own line end (its first one; CR LF for a
    // file without one) with a line break after the last one. The file is
    // read as UTF-8, as UTF-16 or UTF-8 after a byte-order mark, and as
    // Latin-1 when it is not valid UTF-8, so that every byte is kept; it is
    // written back in the encoding it was read in, byte-order mark included,
    // with the text's own line end. Saving a character a Latin-1 file cannot
    // hold raises an error and writes nothing.
    enum TEncoding { enUtf8, enUtf8Bom, enUtf16LE, enUtf16BE, enLatin1 };
    TEncoding Encoding() const { return fEncoding; }
    void SetEncoding(TEncoding AValue) { fEncoding = AValue; }
    void LoadFromFile(const QString &AFileName);
    void LoadFromStream(QIODevice *AStream);
    void SaveToFile(const QString &AFileName);
    void SaveToStream(QIODevice *AStream);

    TvxSqlScriptEnumerator GetEnumerator() { return TvxSqlScriptEnumerator(this); }
    // The scanner the split reads (its tokens are those of the assigned text
    // until Add); nil without a dialect.
    TvxBaseScanner *Scanner() const { return FScanner.get(); }

    QStringList &StatementSeparators() { return FStatementSeparators; }
    QStringList &StatementStartTokens() { return FStatementStartTokens; }

    // Range-for over the statements (splitting as it goes).
    class iterator
    {
    public:
        iterator(TvxSqlScript *AScript, int AIndex) : fScript(AScript), fIndex(AIndex) { Settle(); }
        TvxSqlStatement *operator*() const { return fScript->GetStatements(fIndex); }
        iterator &operator++()
        {
            ++fIndex;
            Settle();
            return *this;
        }
        bool operator!=(const iterator &AOther) const { return fIndex != AOther.fIndex; }

    private:
        void Settle()
        {
            if (fScript && !fScript->IsStatementExists(fIndex))
                fIndex = -1;
        }
        TvxSqlScript *fScript;
        int fIndex;
    };
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(nullptr, -1); }

private:
    friend class TvxSqlStatement;
    friend class TvxSqlScriptEnumerator;
    void Restart();
    void RequireScanner() const;
    // Splits until more than AIndex statements exist or the text ends.
    void Split(int AIndex);
    // The list entry equal to the token text ignoring case, or -1.
    static int IndexOfToken(const QStringList &AList, QStringView AText);
    int StartPosOf(const TvxSqlStatement *AStatement) const;

    QString FOriginalText;
    TEncoding fEncoding = enUtf8;
    std::unique_ptr<TvxBaseScanner> FScanner;
    bool fParsingCompleted = true;
    int fTokenNum = 0;
    std::vector<std::unique_ptr<TvxSqlStatement>> fStatements;
    TvxBaseSyntaxProvider *FSyntaxProvider = nullptr;
    QStringList FStatementStartTokens;
    QStringList FStatementSeparators;
    int fModifiedCount = 0;
};
