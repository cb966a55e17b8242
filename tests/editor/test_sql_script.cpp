// The SQL script splitter with the universal dialect's scanner.

#include "editor/vxSqlScript.h"

#include "core/vxSQLContext.h"
#include "platform/Exception.h"
#include "sql_fixture.h"

#include <QBuffer>
#include <QTemporaryDir>

namespace {

// The scripts get a plain pointer to the base fixture's Provider, which the fixture goes on owning
// while they use it.
class TSqlScriptTest : public TSqlEditorTest
{
protected:
    // "text|separator|type|select" per statement.
    QStringList Describe(const QString &AText)
    {
        TvxSqlScript script(AText, Provider.get());
        QStringList result;
        for (TvxSqlStatement *statement : script)
            result << QStringLiteral("%1|%2|%3|%4")
                          .arg(statement->Text(), statement->Separator(), statement->StatementType())
                          .arg(statement->IsSelect() ? 1 : 0);
        // Read after the loop has visited every statement, so it also shows that splitting leaves
        // the text alone.
        EXPECT_EQ(script.Text(), AText) << "an unchanged script reads back as assigned";
        return result;
    }
};

struct TSplitCase
{
    const char *Name;
    const char *Text;
    // One entry per expected statement, in the form Describe gives; an empty list means the text
    // holds no statement at all.
    QStringList Statements;
};

TEST_F(TSqlScriptTest, SplitsScripts)
{
    // Blanks after a separator belong to no statement, so the second select starts at its S, while
    // blanks before a separator stay with the statement. GO is reported in capitals however it was
    // typed, and splits even in the middle of a line, but not as part of a longer name. The type
    // is the leading word when it is a statement's verb: "FROM t" has none, and "(SELECT 1)" has
    // none either although it counts as a select.
    const TSplitCase cases[] = {
        {"two selects", "SELECT 1; SELECT 2", {"SELECT 1|;|SELECT|1", "SELECT 2||SELECT|1"}},
        {"blank before the separator stays", "SELECT 1 ;", {"SELECT 1 |;|SELECT|1"}},
        {"last statement keeps its tail", "SELECT 1\r\n-- end\r\n", {"SELECT 1\r\n-- end\r\n||SELECT|1"}},
        {"extra separators", ";;SELECT 1;;;", {"SELECT 1|;|SELECT|1"}},
        {"separator in string and comment",
         "SELECT ';' /* ; */ FROM t -- ;\nWHERE a = 1;",
         {"SELECT ';' /* ; */ FROM t -- ;\nWHERE a = 1|;|SELECT|1"}},
        {"GO lines", "SELECT 1\nGO\nselect 2\ngo\n", {"SELECT 1\n|GO|SELECT|1", "select 2\n|GO|SELECT|1"}},
        {"bare go mid-line splits", "SELECT a go FROM t", {"SELECT a |GO|SELECT|1", "FROM t|||0"}},
        {"go inside a name does not", "SELECT gone, go_on FROM t", {"SELECT gone, go_on FROM t||SELECT|1"}},
        {"only comments", "  -- nothing\r\n/* here */ ", {}},
        {"update", "update t set a = 1", {"update t set a = 1||UPDATE|0"}},
        {"parenthesised select", "(SELECT 1)", {"(SELECT 1)|||1"}},
    };
    for (const TSplitCase &c : cases)
        EXPECT_EQ(Describe(QString::fromUtf8(c.Text)), c.Statements) << c.Name;
}

TEST_F(TSqlScriptTest, WithStatementIsASelectWhenItEndsInOne)
{
    // Both statements report WITH as their type, so IsSelect has to look past the parenthesised
    // query to the main verb: SELECT in the first, UPDATE in the second. The SELECT inside the
    // parentheses does not count.
    TvxSqlScript script(QStringLiteral("WITH c AS (SELECT 1 AS x) SELECT x FROM c;"
                                       "WITH c AS (SELECT 1) UPDATE t SET a = 1"),
                        Provider.get());
    ASSERT_EQ(script.Count(), 2);
    EXPECT_TRUE(script.Statements(0)->IsSelect());
    EXPECT_EQ(script.Statements(0)->StatementType(), QStringLiteral("WITH"));
    EXPECT_FALSE(script.Statements(1)->IsSelect());
}

TEST_F(TSqlScriptTest, PositionsAndReplacedStatements)
{
    const QString text = QStringLiteral("SELECT 1;\r\n\r\nSELECT 22 ; -- note\r\nSELECT 3");
    TvxSqlScript script(text, Provider.get());
    ASSERT_EQ(script.Count(), 3);
    TvxSqlStatement *second = script.Statements(1);
    TvxSqlStatement *third = script.Statements(2);
    // Offsets are zero-based. The first statement with its separator takes 0 to 8 and the two line
    // ends 9 to 12, so the second starts at 13. Its end, 23, is the offset of its semicolon, past
    // the blank that belongs to its text.
    EXPECT_EQ(second->StartPos(), 13);
    EXPECT_EQ(second->EndPos(), 23);
    const int thirdStart = third->StartPos();

    // The ten characters "SELECT 22 ", trailing blank included, give way to eleven, so the third
    // statement moves by one. The separator and the comment after it stay.
    second->SetText(QStringLiteral("SELECT 4444"));
    EXPECT_TRUE(second->IsModified());
    EXPECT_EQ(third->StartPos(), thirdStart + 1);
    EXPECT_EQ(script.Text(), QStringLiteral("SELECT 1;\r\n\r\nSELECT 4444; -- note\r\nSELECT 3"));

    // The same text again keeps the replacement; an empty text on an
    // untouched statement changes nothing.
    script.SetText(text);
    // Sameness is judged against the text as it was assigned, not against what Text() returns now,
    // which already holds SELECT 4444.
    EXPECT_TRUE(script.Statements(1)->IsModified());
    script.Statements(0)->SetText(QString());
    EXPECT_FALSE(script.Statements(0)->IsModified());
    EXPECT_EQ(script.Statements(0)->Text(), QStringLiteral("SELECT 1"));
}

TEST_F(TSqlScriptTest, AddAppendsAfterASeparator)
{
    TvxSqlScript script(QStringLiteral("SELECT 1"), Provider.get());
    // Add returns the index of the new statement.
    EXPECT_EQ(script.Add(QStringLiteral("SELECT 2")), 1);
    // The existing statement had no separator, so a line break and a semicolon go in first. Thanks
    // to the break, a "--" comment at the end of the old text could not swallow the semicolon.
    EXPECT_EQ(script.Text(), QStringLiteral("SELECT 1\r\n;SELECT 2"));
    EXPECT_TRUE(script.Statements(1)->IsSelect());

    // Here the text already ends in a separator, so the new statement follows it directly.
    TvxSqlScript separated(QStringLiteral("SELECT 1;"), Provider.get());
    separated.Add(QStringLiteral("DELETE FROM t"));
    EXPECT_EQ(separated.Text(), QStringLiteral("SELECT 1;DELETE FROM t"));
    EXPECT_FALSE(separated.Statements(1)->IsSelect());
}

TEST_F(TSqlScriptTest, SplitsOnlyAsFarAsAsked)
{
    // The questions reach further into the script one by one: the first select at index 1, then
    // index 3, then one past the end. The answers must not depend on how much has been split
    // before.
    TvxSqlScript script(QStringLiteral("UPDATE t SET a = 1; SELECT 2; SELECT 3; SELECT 4"), Provider.get());
    EXPECT_EQ(script.FirstSelectIndex(), 1);
    EXPECT_EQ(script.FirstSelect(), QStringLiteral("SELECT 2"));
    // An index out of range is a plain "no" here, while GetStatements below raises for it.
    EXPECT_FALSE(script.IsStatementExists(-1));
    EXPECT_TRUE(script.IsStatementExists(3));
    EXPECT_FALSE(script.IsStatementExists(4));
    // Replaces the statement at FirstSelectIndex; the UPDATE before it, the separators and the
    // blanks between statements are kept.
    script.SetFirstSelect(QStringLiteral("SELECT 20"));
    EXPECT_EQ(script.Text(), QStringLiteral("UPDATE t SET a = 1; SELECT 20; SELECT 3; SELECT 4"));
    EXPECT_THROW(script.GetStatements(4), vxplatform::Exception);

    int visited = 0;
    // The enumerator starts before the first statement, so MoveNext comes before each Current. It
    // hands out the same objects as Statements, the replaced one included.
    TvxSqlScriptEnumerator enumerator = script.GetEnumerator();
    while (enumerator.MoveNext()) {
        EXPECT_EQ(enumerator.Current(), script.Statements(visited));
        ++visited;
    }
    EXPECT_EQ(visited, 4);
}

TEST_F(TSqlScriptTest, WithoutADialect)
{
    // A script without a provider cannot be split: the assigned text does not read back, the
    // queries raise EvxQueryBuilderError, and Add fails an assertion instead.
    TvxSqlScript script;
    script.SetText(QStringLiteral("SELECT 1"));
    EXPECT_EQ(script.Text(), QString());
    EXPECT_THROW(script.Count(), EvxQueryBuilderError);
    EXPECT_THROW(script.FirstSelectIndex(), EvxQueryBuilderError);
    EXPECT_THROW(script.Add(QStringLiteral("SELECT 2")), vxplatform::EAssertionFailed);

    // An empty text with a provider is no error: there are no statements, and -1 says there is no
    // select.
    TvxSqlScript none(QString(), Provider.get());
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.FirstSelectIndex(), -1);
}

TEST_F(TSqlScriptTest, LoadsAndSavesLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.sql"));
    {
        // The inner block closes the file, so that its bytes are on disk before the script loads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT 'é';\nSELECT 2");
    }
    TvxSqlScript script;
    // The provider goes in before the text, because a text assigned without one does not read
    // back.
    script.SetSyntaxProvider(Provider.get());
    // The file has no line end after its last line; loading adds one, in the style the file
    // already uses.
    script.LoadFromFile(path);
    // The file's own line end is kept (an LF file gets no CR LF).
    EXPECT_EQ(script.Text(), QStringLiteral("SELECT 'é';\nSELECT 2\n"));
    EXPECT_EQ(script.Count(), 2);

    // The replacement has no line end of its own, yet the saved text still finishes with one.
    script.Statements(1)->SetText(QStringLiteral("SELECT 3"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    script.SaveToStream(&buffer);
    EXPECT_EQ(QString::fromUtf8(buffer.data()), QStringLiteral("SELECT 'é';\nSELECT 3\n"));
    EXPECT_THROW(script.LoadFromFile(dir.filePath(QStringLiteral("missing.sql"))), vxplatform::Exception);
}

TEST_F(TSqlScriptTest, SavesTheBytesItLoaded)
{
    // A file comes back byte for byte: its encoding (a file that is not
    // UTF-8 is read as Latin-1, never with U+FFFD in place of its bytes), its
    // byte-order mark and its line ends.
    struct TCase
    {
        // Bytes is the file as stored, Text what it must decode to, without the byte-order mark,
        // and Encoding what loading must detect and saving must use again.
        const char *Name;
        QByteArray Bytes;
        QString Text;
        TvxSqlScript::TEncoding Encoding;
    };
    // The UTF-16 cases pass their length, since a QByteArray made from a plain literal ends at the
    // first zero byte: 2 bytes of mark plus 10 characters of 2 bytes make 22, and with 9
    // characters 20. Their literals are broken before the digit 1 because "\01" would be read as
    // one octal escape. In the Latin-1 case, E9 followed by a quote is not valid UTF-8, which
    // rules that encoding out.
    const TCase cases[] = {
        {"UTF-8, LF", QByteArray("SELECT '\xC3\xA9';\nSELECT 2\n"), QStringLiteral("SELECT 'é';\nSELECT 2\n"),
         TvxSqlScript::enUtf8},
        {"UTF-8, CR LF", QByteArray("SELECT 1;\r\nSELECT 2\r\n"), QStringLiteral("SELECT 1;\r\nSELECT 2\r\n"),
         TvxSqlScript::enUtf8},
        {"UTF-8, CR", QByteArray("SELECT 1;\rSELECT 2\r"), QStringLiteral("SELECT 1;\rSELECT 2\r"),
         TvxSqlScript::enUtf8},
        {"UTF-8 with a byte-order mark", QByteArray("\xEF\xBB\xBFSELECT '\xC3\xA9'\r\n"),
         QStringLiteral("SELECT 'é'\r\n"), TvxSqlScript::enUtf8Bom},
        {"Latin-1", QByteArray("SELECT 'caf\xE9', '\xFF\x80';\nSELECT 2\n"),
         QStringLiteral("SELECT 'caf\u00E9', '\u00FF\u0080';\nSELECT 2\n"), TvxSqlScript::enLatin1},
        {"UTF-16 little-endian", QByteArray("\xFF\xFE" "S\0E\0L\0E\0C\0T\0 \0" "1\0\r\0\n\0", 22),
         QStringLiteral("SELECT 1\r\n"), TvxSqlScript::enUtf16LE},
        {"UTF-16 big-endian", QByteArray("\xFE\xFF\0S\0E\0L\0E\0C\0T\0 \0" "1\0\n", 20),
         QStringLiteral("SELECT 1\n"), TvxSqlScript::enUtf16BE},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.sql"));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.Bytes);
        }
        // A new script for each case, so that no encoding is carried over from the file before.
        TvxSqlScript script;
        script.SetSyntaxProvider(Provider.get());
        script.LoadFromFile(path);
        EXPECT_EQ(script.Text(), c.Text);
        EXPECT_EQ(script.Encoding(), c.Encoding);
        // A decoder that forced such bytes into UTF-8 would leave this character behind, and the
        // original bytes could not be written back.
        EXPECT_FALSE(script.Text().contains(QChar(QChar::ReplacementCharacter)));
        script.SaveToFile(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.Bytes);
    }
}

TEST_F(TSqlScriptTest, ALatin1ScriptRefusesACharacterItCannotHold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.sql"));
    // E9 before a quote is not valid UTF-8, so the file loads as Latin-1.
    const QByteArray bytes("SELECT 'caf\xE9';\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TvxSqlScript script;
    script.SetSyntaxProvider(Provider.get());
    script.LoadFromFile(path);
    // A new text does not change the encoding taken from the file. The euro sign, U+20AC, lies
    // above U+00FF, the last character Latin-1 has.
    script.SetText(QStringLiteral("SELECT '\u20AC';\n"));
    try {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        script.SaveToStream(&buffer);
        // Reached only when the save did not raise. The exception is caught by hand because its
        // message is checked: it must name both the encoding and the character.
        ADD_FAILURE() << "saved a character Latin-1 cannot hold";
    } catch (const vxplatform::Exception &AError) {
        EXPECT_TRUE(AError.Message().contains(QStringLiteral("Latin-1"))) << AError.Message().toStdString();
        EXPECT_TRUE(AError.Message().contains(QStringLiteral("\u20AC")));
    }
    // Saved as UTF-8 once the person chooses so.
    script.SetEncoding(TvxSqlScript::enUtf8);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    script.SaveToStream(&buffer);
    // The same text now saves, with the euro sign as the three bytes E2 82 AC and the line end
    // unchanged.
    EXPECT_EQ(buffer.data(), QByteArray("SELECT '\xE2\x82\xAC';\n"));
}

} // namespace

TEST_F(TSqlScriptTest, AFailedSaveKeepsTheOldFileWhole)
{
    // The file is replaced only by a complete save: a script the file's
    // encoding cannot hold raises and leaves the old text as it was.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("script.sql"));
    const QByteArray bytes("SELECT 'caf\xE9';\n");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TvxSqlScript script;
    script.SetSyntaxProvider(Provider.get());
    script.LoadFromFile(path);
    script.SetText(QStringLiteral("SELECT '\u20AC';\n"));
    // The path is the one the script was loaded from, so a save that opened it for writing before
    // converting the text would already have emptied it.
    EXPECT_THROW(script.SaveToFile(path), vxplatform::Exception);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();
    // The directory must hold nothing else: a temporary file used for the save may not stay behind
    // when the save fails.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("script.sql")});
}
