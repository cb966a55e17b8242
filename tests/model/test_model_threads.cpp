// Builders on different threads: each thread owns its own builder core and
// syntax provider and drives them as a host program would (load, edit, read
// the SQL back). Nothing is shared between the builders, so they must run side
// by side without touching each other's objects; the sanitizer builds (ASan,
// TSan) are what make a fault here visible.

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

#include "model_fixture.h"

namespace {

constexpr int kRounds = 300;

// One thread's work; returns the first failure, or "" when every round held.
std::string DriveBuilder(int AThread)
{
    TvxUniversalSyntaxProvider provider;
    auto builder = std::make_unique<TvxQueryBuilderCore>();
    builder->SetSyntaxProvider(&provider);
    builder->SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
    const QString t = QStringLiteral("t%1").arg(AThread);
    try {
        for (int round = 0; round < kRounds; ++round) {
            const QString sql = QStringLiteral("SELECT %1.a, u.b FROM %1 INNER JOIN u ON %1.a = u.a WHERE u.b > %2")
                                    .arg(t)
                                    .arg(round);
            builder->SetSQL(sql);
            if (builder->SQL() != sql)
                return "round " + std::to_string(round) + ": loaded as " + builder->SQL().toStdString();
            TvxUnionSubQuery *member = builder->Query()->FirstSelect();
            // Edits: a new data source with a link, a criteria cell, an
            // alias, a sort, then the new source goes again.
            TvxDataSourceObject *v = member->AddObject(QStringLiteral("v"));
            TvxDatasource *u = FindDatasourceNamed(member->FromClause(), QStringLiteral("u"));
            if (!v || !u)
                return "round " + std::to_string(round) + ": a data source is missing";
            member->AddLink(u, QStringLiteral("b"), v, QStringLiteral("b"));
            TvxSelectList *list = member->SelectList();
            list->Items(0)->SetConditionString(1, QString::number(round));
            list->Items(1)->SetAliasString(QStringLiteral("bb"));
            list->Items(1)->SetSortTypeString(QStringLiteral("Descending"));
            v->SetAlias(QStringLiteral("w"));
            if (!builder->SQL().contains(QStringLiteral(" w ")) && !builder->SQL().contains(QStringLiteral(" w\n")))
                return "round " + std::to_string(round) + ": no alias in " + builder->SQL().toStdString();
            v->Delete();
            if (builder->SQL().contains(QStringLiteral("w.")))
                return "round " + std::to_string(round) + ": deleted source left in " + builder->SQL().toStdString();
        }
    } catch (const vxplatform::Exception &e) {
        return "exception: " + e.Message().toStdString();
    }
    builder.reset();
    return std::string();
}

} // namespace

TEST(TvxModelThreads, BuildersOnThreeThreadsLoadAndEditSideBySide)
{
    std::vector<std::string> failures(3);
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([i, &failures] { failures[i] = DriveBuilder(i); });
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(failures[i], "") << "thread " << i;
}
