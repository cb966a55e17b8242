#pragma once
// A dialect's corpus as data: a file of SELECT statements, one a line (lines
// starting with "#" and empty lines left out, a final ";" dropped). Every
// statement parses, its print parses back to a tree of the same shape (names
// in any letter case) and prints the same text again.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

#include "core/vxASTTokens.h"
#include "platform/Exception.h"

namespace dialect_corpus {

// Runs the statements of APath through AParse and APrint; answers how many
// there were.
inline int CheckCorpusFile(const QString &APath, const std::function<std::unique_ptr<TastNode>(const QString &)> &AParse,
                           const std::function<QString(TastNode *)> &APrint)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << APath.toStdString();
        return 0;
    }
    int statements = 0;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        QString text = line.trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        ++statements;
        try {
            std::unique_ptr<TastNode> tree = AParse(text);
            if (!tree) {
                ADD_FAILURE() << text.toStdString();
                continue;
            }
            const QString printed = APrint(tree.get());
            std::unique_ptr<TastNode> again = AParse(printed);
            if (!again) {
                ADD_FAILURE() << printed.toStdString();
                continue;
            }
            // A function's name may come back in the printer's spelling.
            EXPECT_EQ(vxTreeShape(again.get()).toLower(), vxTreeShape(tree.get()).toLower()) << text.toStdString();
            EXPECT_EQ(APrint(again.get()), printed) << text.toStdString();
        } catch (const vxplatform::Exception &E) {
            ADD_FAILURE() << text.toStdString() << ": " << E.Message().toStdString();
        }
    }
    return statements;
}

} // namespace dialect_corpus
