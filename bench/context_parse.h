#pragma once
// What the parser benchmarks of one dialect share: a SQL context over the
// dialect's provider, made on first use and freed by main (FreeContextParse)
// before the way-point pools of the thread go, and the run of a nested text
// with its choice points and its time per level.

#include "core/vxASTStatements.h"
#include "core/vxGrammarParser.h"
#include "core/vxParser.h"
#include "core/vxSQLContext.h"
#include "dialects/vxStartup.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>

template <typename TProvider>
class TContextParse
{
public:
    TContextParse()
    {
        StartupSyntaxCore();
        fProvider = std::make_unique<TProvider>();
        fContext.SetSyntaxProvider(fProvider.get());
    }
    ~TContextParse() { fContext.SetSyntaxProvider(nullptr); }

    std::unique_ptr<TSQLSelectStatement> Parse(const QString &AText)
    {
        return std::unique_ptr<TSQLSelectStatement>(fContext.ParseSelect(AText));
    }

    // Each iteration parses every text; the bytes are their UTF-8 sizes.
    void Run(benchmark::State &AState, const QStringList &ATexts)
    {
        int64_t bytes = 0;
        for (const QString &text : ATexts)
            bytes += text.toUtf8().size();
        for (auto _ : AState)
            for (const QString &text : ATexts) {
                std::unique_ptr<TSQLSelectStatement> tree = Parse(text);
                benchmark::DoNotOptimize(tree.get());
            }
        AState.SetBytesProcessed(AState.iterations() * bytes);
    }

private:
    std::unique_ptr<TProvider> fProvider;
    TvxBaseSQLContext fContext;
};

template <typename TProvider>
std::unique_ptr<TContextParse<TProvider>> &ContextParseHolder()
{
    static std::unique_ptr<TContextParse<TProvider>> holder;
    return holder;
}

template <typename TProvider>
TContextParse<TProvider> &ContextParse()
{
    std::unique_ptr<TContextParse<TProvider>> &holder = ContextParseHolder<TProvider>();
    if (!holder)
        holder = std::make_unique<TContextParse<TProvider>>();
    return *holder;
}

template <typename TProvider>
void FreeContextParse()
{
    ContextParseHolder<TProvider>().reset();
}

// Stops a benchmark with a message (kept: the library may read it later).
inline void SkipWithMessage(benchmark::State &AState, const QString &AMessage)
{
    static std::string message;
    message = AMessage.toStdString();
    AState.SkipWithError(message.c_str());
}

// Parses AText once to count its choice points ("choices"), then times its
// parses; "per_level" is the time per level of nesting, AState.range(0)
// levels. A text that does not parse stops the benchmark with the message.
template <typename TProvider>
void RunNested(benchmark::State &AState, const QString &AText)
{
    TContextParse<TProvider> &parse = ContextParse<TProvider>();
    try {
        TvxGrammarParser::TChoiceCounts &counts = TvxGrammarParser::ChoiceCounts();
        counts = {};
        parse.Parse(AText);
        AState.counters["choices"] = static_cast<double>(counts.Predicted + counts.Ambiguous + counts.SeveralWays);
    } catch (const EvxSQLError &e) {
        SkipWithMessage(AState, "does not parse: " + e.Message());
        return;
    }
    parse.Run(AState, {AText});
    AState.counters["per_level"] = benchmark::Counter(static_cast<double>(AState.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
