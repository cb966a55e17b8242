// The grammar generator: named alternatives, the choices check that keeps
// builders and grammar in step, and the errors of a malformed grammar.
#include "common/test_paths.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <ostream>

namespace {

struct TGrammarRun
{
    // Stays -1 when the generator did not start, did not finish in time or crashed, so such a run
    // matches neither the expected 0 nor the expected 1.
    int ExitCode = -1;
    QString Errors;
    // Empty when the run left no header behind.
    QString Header;
};

// Lets assertions append a run with << run. The header is left out, as it would bury the error
// text.
std::ostream &operator<<(std::ostream &AOut, const TGrammarRun &ARun)
{
    return AOut << "exit " << ARun.ExitCode << ": " << ARun.Errors.toStdString();
}

// A file that cannot be opened reads as empty text, and the checks for an absent header build on
// that.
QString ReadText(const QString &APath)
{
    QFile f(APath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Returns void because ASSERT_TRUE needs a function without a return value. A failure there leaves
// this function only; its caller goes on.
void WriteText(const QString &APath, const QString &AText)
{
    QFile f(APath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << APath.toStdString();
    // The text reaches the disk at the latest when f is destroyed on return, so it is complete
    // before the generator starts.
    f.write(AText.toUtf8());
}

class GrammarGenerator : public ::testing::Test
{
protected:
    // Names a file in the test's own temporary directory, so tests do not see each other's files.
    QString Path(const QString &AName) const { return fDir.filePath(AName); }

    // Runs the generator on AGrammar against AChoices (the checked-in form of
    // the builders' reading); with AUpdate it writes the choices instead.
    TGrammarRun Run(const QString &AGrammar, const QString &AChoices, bool AUpdate = false)
    {
        // With AUpdate the choices argument is ignored and no choices file is written here; one
        // left by an earlier run in the same test stays in place until the generator replaces it.
        WriteText(Path(QStringLiteral("T.grammar")), AGrammar);
        if (!AUpdate)
            WriteText(Path(QStringLiteral("T.choices")), AChoices);
        // A test may run the generator several times. Without this, the header of an earlier
        // successful run would pass for the output of a failed one.
        QFile::remove(Path(QStringLiteral("TGrammar.h")));
        // The name T and the prefix tr show up in what the tests expect: the types TTRule and
        // TGrammar, and rule constants such as trselectStatement. The grammar's file name returns
        // in messages like T.grammar:2.
        QStringList args{QStringLiteral("--name"),    QStringLiteral("T"),
                         QStringLiteral("--rule-prefix"), QStringLiteral("tr"),
                         QStringLiteral("--grammar"), Path(QStringLiteral("T.grammar")),
                         QStringLiteral("--choices"), Path(QStringLiteral("T.choices")),
                         QStringLiteral("--output"),  Path(QStringLiteral("TGrammar.h"))};
        if (AUpdate)
            args << QStringLiteral("--update-choices");
        QProcess p;
        p.start(vxqbtest::GrammarGen(), args);
        TGrammarRun run;
        // False when the program could not be started as well as after 30 seconds; the run is then
        // returned with its defaults.
        if (!p.waitForFinished(30000))
            return run;
        // exitCode() has a meaning only after a normal exit, so a crash is reported as -1.
        run.ExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        run.Errors = QString::fromUtf8(p.readAllStandardError());
        run.Header = ReadText(Path(QStringLiteral("TGrammar.h")));
        return run;
    }

    // Lives as long as one test and deletes its files at the end. Between runs of the same test
    // they remain, which lets a later run use the choices that an earlier one wrote.
    QTemporaryDir fDir;
};

QString UniversalGrammar()
{
    return ReadText((vxqbtest::SourceDir() + QStringLiteral("/src/dialects/universal/UNIVERSAL.grammar")));
}

QString UniversalChoices()
{
    return ReadText((vxqbtest::SourceDir() + QStringLiteral("/src/dialects/universal/UNIVERSAL.choices")));
}

} // namespace

TEST_F(GrammarGenerator, UniversalGrammarMatchesItsBuilders)
{
    // Reads the real grammar and choices from the source tree, so this test fails when the two no
    // longer agree.
    const QString grammar = UniversalGrammar();
    ASSERT_FALSE(grammar.isEmpty());
    const TGrammarRun run = Run(grammar, UniversalChoices());
    // Fatal, because the checks below read the header.
    ASSERT_EQ(run.ExitCode, 0) << run;
    // Rules in text order, and the alternatives of selectItem by name.
    EXPECT_TRUE(run.Header.contains(QStringLiteral("enum TTRule : int {\n    trUNIVERSAL,\n    trselectStatement,")));
    const qsizetype at = run.Header.indexOf(QStringLiteral("struct selectItem {"));
    ASSERT_GE(at, 0);
    // Cuts out the text from the struct's opening up to the next "};", so that a constant of the
    // same name in another rule cannot satisfy the checks.
    const QString selectItem = run.Header.mid(at, run.Header.indexOf(QStringLiteral("};"), at) - at);
    // The alternatives are numbered from 0 in the order they have in the shape, which gives the
    // constants 0 to 3 checked next.
    EXPECT_TRUE(selectItem.contains(
        QStringLiteral("static constexpr const char *Shape = \"( kStar | kAliasExpression | kDbObject | kExpression [ [ ] ] )\";")));
    EXPECT_TRUE(selectItem.contains(QStringLiteral("static constexpr int kStar = 0;")));
    EXPECT_TRUE(selectItem.contains(QStringLiteral("static constexpr int kAliasExpression = 1;")));
    EXPECT_TRUE(selectItem.contains(QStringLiteral("static constexpr int kDbObject = 2;")));
    EXPECT_TRUE(selectItem.contains(QStringLiteral("static constexpr int kExpression = 3;")));
    // Builders shared by several grammars take every rule through one type.
    EXPECT_TRUE(run.Header.contains(QStringLiteral("struct Choices {\n    using UNIVERSAL = TGrammar::UNIVERSAL;\n")));
    EXPECT_TRUE(run.Header.contains(QStringLiteral("    using selectItem = TGrammar::selectItem;\n")));
}

// An edit of the grammar that shifts the decisions a builder reads fails the
// build, naming the rule, until the builders and their choices line follow.
TEST_F(GrammarGenerator, GrammarEditWithUnchangedBuildersFails)
{
    const QString grammar = UniversalGrammar();
    const struct
    {
        // Must occur literally in the universal grammar; the loop checks this before replacing it.
        const char *From;
        const char *To;
        const char *Rule;
    } edits[] = {
        // a new alternative in front of those the builder switches over
        {"`selectItem` = ( \"*\" |", "`selectItem` = ( \"*\" | `stringLiteral` \"=\" `expression` |", "selectItem"},
        // a new option between two that the builder reads in turn
        {"[ `fromClause` ] [ WHERE", "[ `fromClause` ] [ TOP *integer* ] [ WHERE", "querySpecification"},
        // two alternatives swapped: the count stays, the meaning does not
        {"( ASC | DESC )", "( DESC | ASC )", "orderByItem"},
    };
    for (const auto &e : edits) {
        QString edited = grammar;
        // If the text to replace were gone, replace() would do nothing and the unchanged grammar
        // would be run, so this stops with the text that was not found.
        ASSERT_TRUE(edited.contains(QString::fromUtf8(e.From))) << e.From;
        edited.replace(QString::fromUtf8(e.From), QString::fromUtf8(e.To));
        // Only the grammar is edited; the choices remain those of the source tree, which makes the
        // generator see the mismatch.
        const TGrammarRun run = Run(edited, UniversalChoices());
        EXPECT_EQ(run.ExitCode, 1) << e.Rule;
        EXPECT_TRUE(run.Errors.contains(QStringLiteral("rule '%1': its choices changed").arg(QLatin1String(e.Rule))))
            << run;
        // A rejected grammar must not leave a header that a build could pick up.
        EXPECT_TRUE(run.Header.isEmpty()) << e.Rule;
    }
    // After the builders are updated, rewriting the choices lets it build.
    QString edited = grammar;
    edited.replace(QString::fromUtf8(edits[0].From), QString::fromUtf8(edits[0].To));
    // Update mode writes T.choices from the edited grammar. The empty choices argument is not
    // used.
    ASSERT_EQ(Run(edited, QString(), true).ExitCode, 0);
    // Takes the choices written by the run before and checks the same grammar against them, this
    // time without updating.
    const TGrammarRun again = Run(edited, ReadText(Path(QStringLiteral("T.choices"))));
    EXPECT_EQ(again.ExitCode, 0) << again;
}

TEST_F(GrammarGenerator, NewAndRemovedRulesNeedTheirBuilders)
{
    // Only the option in r is a decision, so its choices line is "[ ]" and the keywords A and B do
    // not appear. Rule s stands on the second line and has no choices line, hence the position
    // T.grammar:2 in the message.
    TGrammarRun run = Run(QStringLiteral("r = A [ B ]\ns = ( C | D )\n"), QStringLiteral("r: [ ]\n"));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("T.grammar:2: error: rule 's': the rule is new"))) << run;
    // The opposite case: choices are recorded for a rule that the grammar does not define.
    run = Run(QStringLiteral("r = A [ B ]\n"), QStringLiteral("r: [ ]\ngone: ( kA | kB )\n"));
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Errors.contains(QStringLiteral("rule 'gone' is no longer in the grammar"))) << run;
}

TEST_F(GrammarGenerator, AlternativesAreNamedByLabelOrFirstItem)
{
    // Each alternative of r begins with a different kind of item. The last one starts with "("
    // like the first, so without its label both would be kLParen. In s the label names an
    // alternative that begins with a group and therefore has no first item to take a name from.
    const QString grammar = QStringLiteral(
        "# symbols, classes, rules, keywords, ε and labels\n"
        "- `r` = ( \"(\" `s` \")\" | *quoted identifier* | `s` | SELECT | ?pred ε | twice: \"(\" \"*\" \")\" )\n"
        "- `s` = { ( \"<>\" | \"||\" ) } [ ( group: ( A | B ) C | D ) ]\n"
        "@set any = A B\n");
    const TGrammarRun run = Run(grammar, QString(), true);
    ASSERT_EQ(run.ExitCode, 0) << run;
    // Numbering starts again at 0 for every choice, so kLessGreater, kGroup and kA are all 0
    // within s.
    const char *expected[] = {
        "static constexpr int kLParen = 0;",   "static constexpr int kQuotedIdentifier = 1;",
        "static constexpr int kS = 2;",        "static constexpr int kSELECT = 3;",
        "static constexpr int kEmpty = 4;",    "static constexpr int kTwice = 5;",
        "static constexpr int kLessGreater = 0;", "static constexpr int kBarBar = 1;",
        "static constexpr int kGroup = 0;",    "static constexpr int kD = 1;",
        "static constexpr int kA = 0;",        "static constexpr int kB = 1;",
    };
    for (const char *line : expected)
        EXPECT_TRUE(run.Header.contains(QString::fromUtf8(line))) << line << "\n" << run.Header.toStdString();
    // The file ends with a line break, so the last section is empty; sections -3 to -2 are the
    // final two lines, one for each rule.
    EXPECT_EQ(ReadText(Path(QStringLiteral("T.choices"))).section(QLatin1Char('\n'), -3, -2),
              QStringLiteral("r: ( kLParen | kQuotedIdentifier | kS | kSELECT | kEmpty | kTwice )\n"
                             "s: { ( kLessGreater | kBarBar ) } [ ( kGroup ( kA | kB ) | kD ) ]"));
}

TEST_F(GrammarGenerator, MalformedGrammarsAreRejectedNamingTheRule)
{
    // Each message is searched for as part of the error text, so a case pins the line number only
    // where it spells it out. In "( A | B ) ( B | A )" the name kB would have to be 1 for the
    // first choice and 0 for the second, which one constant per rule cannot express.
    const struct
    {
        const char *Grammar;
        const char *Message;
    } cases[] = {
        {"r = A\nq = ( A | B", "T.grammar:2: error: rule 'q': unbalanced brackets"},
        {"r = A ]", "rule 'r': unbalanced brackets"},
        {"r = { } A", "rule 'r': a repetition of nothing"},
        {"r = [ ε ] A", "rule 'r': an option of nothing"},
        {"r A B", "\"=\" expected after the rule name"},
        {"r = A\nr = B", "T.grammar:2: error: rule 'r': rule defined twice"},
        {"r = \"(", "rule 'r': unterminated symbol"},
        {"r = `s", "rule 'r': unterminated rule name"},
        {"r = *identifier", "rule 'r': unterminated token class"},
        {"r = ", "rule 'r': empty rule"},
        {"r = ( A | A B )", "rule 'r': two alternatives of one choice are both named kA"},
        {"r = ( [ A ] B | C )", "rule 'r': alternative 0 of a choice begins with a group"},
        {"r = ( A | B ) ( B | A )", "rule 'r': kB names alternative 1 of one choice and 0 of another"},
        {"r = ( A x: B | C )", "rule 'r': label 'x:' is not at the start of an alternative"},
        {"r = A ~?p", "misplaced"},
        {"`a b` = A", "rule name 'a b' is no identifier"},
        {"# nothing", "the grammar has no rules"},
    };
    for (const auto &c : cases) {
        // Update mode compares nothing with recorded choices, so a failure has to come from the
        // grammar itself.
        const TGrammarRun run = Run(QString::fromUtf8(c.Grammar), QString(), true);
        EXPECT_EQ(run.ExitCode, 1) << c.Grammar;
        EXPECT_TRUE(run.Errors.contains(QString::fromUtf8(c.Message))) << c.Grammar << " -> " << run;
    }
}
