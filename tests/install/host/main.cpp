// A host program of the installed pack: a query builder widget over the
// universal dialect takes a query and gives back its SQL (which needs the
// compiled-in grammar), then prints it.

#include "builder/vxQueryBuilder.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "model/vxQueryBuilderCore.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TvxUniversalSyntaxProvider syntax;
    int result = 1;
    {
        TvxQueryBuilder builder;
        builder.Core()->SetSyntaxProvider(&syntax);
        builder.Core()->SetSQL(QStringLiteral("select o.id, o.total from orders o where o.total > 10"));
        const QString sql = builder.Core()->SQL().simplified();
        std::printf("%s\n", sql.toUtf8().constData());
        result = sql.contains(QLatin1String("orders")) ? 0 : 1;
    }
    return result;
}
