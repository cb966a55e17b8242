// The log helper, the text buffers and the integer list.
#include "core/vxLog.h"
#include "core/vxSQLBuilder.h"

#include "platform/Exception.h"

#include "common/printers.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QRegularExpression>

#include <climits>
#include <memory>

using namespace vxplatform;

namespace {

// Keeps every message in one list with a letter for its level, so a test can compare level, text
// and order of a whole log at once.
class TRecordingLogger : public IvxLogger
{
public:
    QStringList Lines;
    void Debug(const QString &AMessage) override { Lines.append(QStringLiteral("D ") + AMessage); }
    void Info(const QString &AMessage) override { Lines.append(QStringLiteral("I ") + AMessage); }
    void Warn(const QString &AMessage) override { Lines.append(QStringLiteral("W ") + AMessage); }
    void Error(const QString &AMessage) override { Lines.append(QStringLiteral("E ") + AMessage); }
    void Fatal(const QString &AMessage) override { Lines.append(QStringLiteral("F ") + AMessage); }
};

// A component that keeps credentials among its settings.
class TConnectionSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Server MEMBER fServer)
    Q_PROPERTY(QString Password MEMBER fPassword)
    Q_PROPERTY(QString DbPwd MEMBER fDbPwd)
    Q_PROPERTY(QString ConnectionString MEMBER fConnectionString)
    Q_PROPERTY(QString Params MEMBER fParams)
    Q_PROPERTY(int Port MEMBER fPort)

public:
    QString fServer = QStringLiteral("db.example");
    QString fPassword = QStringLiteral("hunter2");
    QString fDbPwd = QStringLiteral("hunter3");
    // The secret sits inside the value of a property whose own name does not give it away, so
    // hiding by property name alone would let it through.
    QString fConnectionString = QStringLiteral("Server=db;User=sa;Secret=hunter4");
    // Two spellings of a password inside one value: an upper-case key without spaces, and a key
    // with spaces around the equals sign and a quoted value. Harmless parts stand before, between
    // and after them.
    QString fParams = QStringLiteral("Server=db;PWD=hunter5;Password = 'hunter6';Port=5");
    int fPort = 5432;
};

} // namespace

TEST(LogHelper, WithoutALoggerNothingHappens)
{
    // No SetLogger call follows, so IsActive stays false for the whole test.
    TvxLogHelper log;
    EXPECT_FALSE(log.IsActive());
    // Nothing is formatted or raised, whatever the arguments.
    log.Debug(QStringLiteral("%s %d %z"), QVariantList{});
    // Three arguments for one placeholder: a mismatch must stay without effect as well while
    // nobody listens.
    log.DebugFmt(QStringLiteral("%s"), 1, 2, 3);
    log.Exception(QStringLiteral("Place"), std::runtime_error("x"));
    log.Component(nullptr);
    log.Persistent(nullptr);
}

TEST(LogHelper, EveryLevelCarriesTheContextPrefix)
{
    auto logger = std::make_shared<TRecordingLogger>();
    TvxLogHelper log;
    log.SetLogger(logger);
    // Only the address of this variable matters; MakeContext puts it in brackets after the class
    // name. The pattern below takes 8 to 16 hex digits, which covers 32-bit and 64-bit pointers.
    int object = 0;
    log.SetContext(TvxLogHelper::MakeContext(QStringLiteral("TvxBaseSQLContext"), &object));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TvxBaseSQLContext\\([0-9A-F]{8,16}\\)\\.$"))
                    .match(log.Context())
                    .hasMatch())
        << log.Context().toStdString();

    log.Debug(QStringLiteral("Parse"));
    log.Info(QStringLiteral("%s has %d rows"), QVariantList{QStringLiteral("Orders"), 3});
    // The indexes count from 0 and may come in any order: %1 takes "b" and %0 takes "a", which
    // gives "b-a".
    log.WarnFmt(QStringLiteral("%1:s-%0:s"), QStringLiteral("a"), QStringLiteral("b"));
    log.Error(QStringLiteral("e"));
    log.Fatal(QStringLiteral("f"));
    // The prefix holds an address that changes from run to run, so the expected lines are built
    // from the helper's own context.
    const QString c = log.Context();
    EXPECT_EQ(logger->Lines, (QStringList{"D " + c + "Parse", "I " + c + "Orders has 3 rows", "W " + c + "b-a",
                                          "E " + c + "e", "F " + c + "f"}));
}

TEST(LogHelper, ExceptionsAreLoggedWithClassAndMessage)
{
    auto logger = std::make_shared<TRecordingLogger>();
    TvxLogHelper log;
    log.SetLogger(logger);
    // No context is set here, so the place follows the level letter directly.
    log.Exception(QStringLiteral("Loader.Load"), Exception(QStringLiteral("no table")));
    log.Exception(QStringLiteral("Loader.Load"), std::runtime_error("bad"));
    ASSERT_EQ(logger->Lines.size(), 2);
    EXPECT_EQ(logger->Lines[0], QStringLiteral("E Loader.Load: Exception: Exception; Message: no table"));
    EXPECT_EQ(logger->Lines[1], QStringLiteral("E Loader.Load: Exception: std::runtime_error; Message: bad"));
}

TEST(LogHelper, ComponentDumpsPublishedPropertiesWithNestedObjects)
{
    auto logger = std::make_shared<TRecordingLogger>();
    TvxLogHelper log;
    log.SetLogger(logger);
    TSQLBuilderPiped builder;
    builder.setObjectName(QStringLiteral("Formatter"));
    // This option is off by default. Switching it on makes the "True" in the dump proof that the
    // nested object was really read.
    builder.MainQueryFormat()->FromClauseFormat()->SetNewLineAfterJoin(true);
    log.Component(&builder);
    const QStringList &lines = logger->Lines;
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("I object Formatter: TSQLBuilderPiped"));
    EXPECT_EQ(lines.last(), QStringLiteral("I end"));
    EXPECT_TRUE(lines.contains(QStringLiteral("I   RightMargin = 80")));
    EXPECT_TRUE(lines.contains(QStringLiteral("I   KeywordFormat = akfFirstUpper")));
    EXPECT_TRUE(lines.contains(QStringLiteral("I   MainQueryFormat.FromClauseFormat.NewLineAfterJoin = True")));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("I   MainQueryFormat.FromClauseFormat.JoinConditionFormat.NewLineAfter = nlTopmostOr")));
    EXPECT_TRUE(lines.contains(QStringLiteral("I   DynamicIndents = False")));

    // The second dump must start from an empty list, or first() would still see the header of the
    // builder's dump.
    logger->Lines.clear();
    // A format object is dumped through a wrapper: its own class stands where a component's name
    // would, the wrapper's class follows, and the properties appear below SavedPersistent.
    log.Persistent(builder.MainQueryFormat());
    ASSERT_FALSE(logger->Lines.isEmpty());
    EXPECT_EQ(logger->Lines.first(), QStringLiteral("I object TSQLBuilderSelectFormat: TvxInternalPersistentSaver"));
    EXPECT_TRUE(logger->Lines.contains(QStringLiteral("I   SavedPersistent.IndentInPart = 2")));
}

TEST(LogHelper, DumpsNeverShowSecrets)
{
    TConnectionSettings settings;
    // The lines are joined so that one search per secret covers the whole dump.
    const QString text = TvxLogHelper::ComponentText(&settings).join(QLatin1Char('\n'));
    for (const char *secret : {"hunter2", "hunter3", "hunter4", "hunter5", "hunter6"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Server = 'db.example'")));
    EXPECT_TRUE(text.contains(QStringLiteral("Port = 5432")));
    // The property name stays visible and six asterisks replace the seven characters of the value,
    // so the mask does not give the real length away.
    EXPECT_TRUE(text.contains(QStringLiteral("Password = '******'")));
}

TEST(SimpleStringBuilder, JoinsPartsOnce)
{
    TvxSimpleStringBuilder builder;
    EXPECT_EQ(builder.ToWideString(), QString());
    // An empty string is not stored as a part, so Count stays 0.
    builder.Append(QString());
    EXPECT_EQ(builder.Count(), 0);
    EXPECT_EQ(builder.GetLength(), 0);
    builder.Append(QStringLiteral("a"));
    EXPECT_EQ(builder.ToWideString(), QStringLiteral("a"));
    // Appending goes on after the text has been read once. With the "a" from before there are
    // three parts and four characters, because the empty one in the middle is not counted.
    builder.Append(QStringLiteral("bc")).Append(QString()).Append(QStringLiteral("d"));
    EXPECT_EQ(builder.Count(), 3);
    EXPECT_EQ(builder.GetLength(), 4);
    EXPECT_EQ(builder.ToWideString(), QStringLiteral("abcd"));
    builder.AppendLine(QStringLiteral("e"));
    EXPECT_EQ(builder.ToWideString(), QStringLiteral("abcde\r\n"));

    builder.Clear();
    EXPECT_EQ(builder.GetLength(), 0);
    QString expected;
    // The numbers 0 to 999 give 10 + 180 + 2700 = 2890 characters in 1000 small parts, enough to
    // show a part lost or written twice.
    for (int i = 0; i < 1000; ++i) {
        builder.Append(QString::number(i));
        expected += QString::number(i);
    }
    EXPECT_EQ(builder.ToWideString(), expected);
    EXPECT_EQ(builder.GetLength(), expected.size());
}

TEST(SimpleCharBuffer, GrowsByDoublingAndShrinksOnClear)
{
    TvxSimpleCharBuffer buffer;
    EXPECT_EQ(buffer.Capacity(), 64);
    // Exactly 64 characters fill the first block without growth; only the 65th doubles it to 128.
    // The last letter has index 63, and 63 % 26 = 11 gives "l", which the check of the last two
    // characters relies on.
    for (int i = 0; i < 64; ++i)
        buffer.Append(QChar(u'a' + i % 26));
    EXPECT_EQ(buffer.Capacity(), 64);
    buffer.Append(QChar(u'!'));
    EXPECT_EQ(buffer.Capacity(), 128);
    EXPECT_EQ(buffer.Count(), 65);
    EXPECT_EQ(buffer.ToWideString().size(), 65);
    EXPECT_EQ(buffer.ToWideString().right(2), QStringLiteral("l!"));
    buffer.Clear();
    EXPECT_EQ(buffer.Capacity(), 64);
    EXPECT_EQ(buffer.ToWideString(), QString());
    // The buffer is used again after Clear, with a whole string and a single character in one
    // chain.
    buffer.Append(QStringLiteral("select")).Append(QChar(u'*'));
    EXPECT_EQ(buffer.ToWideString(), QStringLiteral("select*"));
}

TEST(IntegerList, SortsNumericallyAndChecksIndexes)
{
    TvxIntegerList list;
    // Both ends of the int range are included because a comparison by subtraction would overflow
    // on them and sort wrongly.
    for (int value : {3, -1, 2, INT_MAX, INT_MIN, 0})
        list.Add(value);
    list.Sort();
    EXPECT_EQ(list.ToArray(), (QList<int>{INT_MIN, -1, 0, 2, 3, INT_MAX}));
    // Put replaces the value in place and does not sort again. Add then returns the index of the
    // new item: six values were there, so 9 lands at 6 and index 7 is the first one out of range.
    list.Put(0, 7);
    EXPECT_EQ(list.Get(0), 7);
    EXPECT_EQ(list.Add(9), 6);
    EXPECT_THROW(list.Get(7), Exception);
    EXPECT_THROW(list.Put(-1, 0), Exception);
}

#include "test_log.moc"
