#pragma once
// Dialect tests as data. A dialect's cases are the files cases/*.sql of its
// test folder; beside each, <name>.expected holds what the case gives: the
// text printed back on one line by the fast builder, or the error with its
// token and position ("error: unexpected "y" at line 1, pos 19").
//
// A case reads its whole file. Leading comment lines set its options (they
// are blanked before the parse, so positions are those of the file):
//   -- entry: expression   the entry rule (default: select); one of select,
//                          sub-query, object-name, expression, select-item,
//                          logical-expression, from-source, identifier,
//                          expressions-list
//   -- loose               logical expressions need no left operand
// A case that parses must also print the same text again after parsing its
// own print.
//
// VXQB_UPDATE_CASES=1 rewrites the expected files from what the cases give
// (review the difference before committing it).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "core/vxParser.h"

namespace dialect_cases {

struct TCase
{
    QString Name;    // file name without ".sql"
    QString SqlPath; // cases/<Name>.sql
    QString ExpectedPath;
};

inline void PrintTo(const TCase &ACase, std::ostream *AStream)
{
    *AStream << ACase.SqlPath.toStdString();
}

// The cases of a folder, by name.
inline std::vector<TCase> ListCases(const QString &AFolder)
{
    std::vector<TCase> result;
    const QDir dir(AFolder);
    for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        result.push_back({info.completeBaseName(), info.filePath(),
                          dir.filePath(info.completeBaseName() + QStringLiteral(".expected"))});
    return result;
}

// GoogleTest names the instance after the file ("a-b.c" becomes "a_b_c").
inline std::string CaseName(const ::testing::TestParamInfo<TCase> &AInfo)
{
    std::string name = AInfo.param.Name.toStdString();
    for (char &c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            c = '_';
    return name;
}

struct TCaseText
{
    QString Sql; // the statement, option lines blanked
    TvxParseEntry Entry = TvxParseEntry::Select;
    bool Strict = true;
    QString Error; // a bad option line, or empty
};

inline std::optional<TvxParseEntry> EntryByName(const QString &AName)
{
    static const std::pair<const char *, TvxParseEntry> entries[] = {
        {"select", TvxParseEntry::Select},
        {"sub-query", TvxParseEntry::SubQuery},
        {"object-name", TvxParseEntry::ObjectName},
        {"expression", TvxParseEntry::Expression},
        {"select-item", TvxParseEntry::SelectItem},
        {"logical-expression", TvxParseEntry::LogicalExpression},
        {"from-source", TvxParseEntry::FromSource},
        {"identifier", TvxParseEntry::Identifier},
        {"expressions-list", TvxParseEntry::ExpressionsList},
    };
    for (const auto &e : entries)
        if (AName == QLatin1String(e.first))
            return e.second;
    return std::nullopt;
}

inline TCaseText ReadCase(const TCase &ACase)
{
    TCaseText result;
    QFile file(ACase.SqlPath);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("cannot read ") + ACase.SqlPath;
        return result;
    }
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (QString &line : lines) {
        const QString option = line.trimmed();
        if (!option.startsWith(QStringLiteral("--")))
            break;
        const QString body = option.mid(2).trimmed();
        if (body.startsWith(QStringLiteral("entry:"))) {
            const QString name = body.mid(6).trimmed();
            if (const auto entry = EntryByName(name))
                result.Entry = *entry;
            else
                result.Error = QStringLiteral("unknown entry \"%1\"").arg(name);
        } else if (body == QStringLiteral("loose")) {
            result.Strict = false;
        } else {
            continue; // a plain comment belongs to the statement
        }
        line.clear();
    }
    result.Sql = lines.join(u'\n');
    while (!result.Sql.isEmpty() && result.Sql.back().isSpace())
        result.Sql.chop(1);
    return result;
}

inline QString ErrorText(const EvxSQLError &AError)
{
    return QStringLiteral("error: unexpected \"%1\" at line %2, pos %3")
        .arg(AError.ErrorTokenValue())
        .arg(AError.ErrorPos().line)
        .arg(AError.ErrorPos().col);
}

inline bool UpdateRequested()
{
    return qEnvironmentVariableIntValue("VXQB_UPDATE_CASES") == 1;
}

// Compares AActual with the case's expected file, or rewrites that file when
// an update was asked for.
inline void CheckOrUpdate(const TCase &ACase, const QString &AActual)
{
    const QString actual = AActual + u'\n';
    QFile file(ACase.ExpectedPath);
    const bool exists = file.open(QIODevice::ReadOnly);
    const QString expected = exists ? QString::fromUtf8(file.readAll()) : QString();
    file.close();
    if (UpdateRequested()) {
        if (!exists || expected != actual) {
            QSaveFile out(ACase.ExpectedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << ACase.ExpectedPath.toStdString();
            out.write(actual.toUtf8());
            ASSERT_TRUE(out.commit()) << ACase.ExpectedPath.toStdString();
        }
        return;
    }
    ASSERT_TRUE(exists) << ACase.ExpectedPath.toStdString()
                        << " is missing; VXQB_UPDATE_CASES=1 writes it from what the case gives";
    EXPECT_EQ(actual.toStdString(), expected.toStdString()) << ACase.SqlPath.toStdString();
}

// Runs one case: the node AParse(text, entry, strict) gives, printed by
// APrint(node), compared with the expected file (or the error); a print that
// parses must print the same again.
template <class TParse, class TPrint>
void RunCase(const TCase &ACase, TParse AParse, TPrint APrint)
{
    const TCaseText text = ReadCase(ACase);
    ASSERT_TRUE(text.Error.isEmpty()) << ACase.SqlPath.toStdString() << ": " << text.Error.toStdString();
    QString result;
    try {
        auto node = AParse(text.Sql, text.Entry, text.Strict);
        result = APrint(node.get());
    } catch (const EvxSQLError &e) {
        result = ErrorText(e);
    }
    CheckOrUpdate(ACase, result);
    if (result.startsWith(QStringLiteral("error:")))
        return;
    try {
        auto again = AParse(result, text.Entry, text.Strict);
        EXPECT_EQ(APrint(again.get()), result) << "round trip of " << ACase.SqlPath.toStdString();
    } catch (const EvxSQLError &e) {
        ADD_FAILURE() << ACase.SqlPath.toStdString() << ": the print does not parse: " << ErrorText(e).toStdString();
    }
}

} // namespace dialect_cases
