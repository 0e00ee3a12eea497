// Reading a mask out of long pasted or dropped text: a server configuration
// with a long ban list and the setting on its last line, at growing sizes,
// beside a plain scan of the same text (copying it and counting its line
// breaks) as the baseline that no reader can beat by much.
#include "pasted_mask.h"
#include "widget_text.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

// About `bytes` of configuration, as administrators keep them: one ban per
// line, then the setting.
QString Configuration(qsizetype bytes)
{
    QString text = QStringLiteral("// Duel server\nseta sv_hostname \"Velkaris duel\"\n");
    for (int ban = 0; text.size() < bytes - 64; ++ban) {
        text += QStringLiteral("addip %1.%2.%3.%4 // banned for spamming\n")
                        .arg(ban >> 24 & 255).arg(ban >> 16 & 255).arg(ban >> 8 & 255).arg(ban & 255);
    }
    text += QStringLiteral("seta g_forcePowerDisable \"8256\"\n");
    return text;
}

// All on one line, commands chained with ';': the longest single command scan.
QString OneLine(qsizetype bytes)
{
    QString text;
    while (text.size() < bytes - 64)
        text += QStringLiteral("set sv_fps 20;");
    text += QStringLiteral("set g_forcePowerDisable 8256");
    return text;
}

void ReadMask(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        if (MaskFromText(StdView(text)) != 8256)
            state.SkipWithError("the text's mask was not read");
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void ReadConfiguration(benchmark::State &state)
{
    ReadMask(state, Configuration(state.range(0)));
}

void ReadOneLine(benchmark::State &state)
{
    ReadMask(state, OneLine(state.range(0)));
}

void ScanBaseline(benchmark::State &state)
{
    const QString text = Configuration(state.range(0));
    for (auto _ : state) {
        QString copy = text;
        copy.detach();
        benchmark::DoNotOptimize(copy.count(u'\n'));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void Sizes(benchmark::internal::Benchmark *b)
{
    for (const qsizetype kib : {66, 1024, 4096}) // 4096: the longest read
        b->Arg(kib * 1024);
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(ScanBaseline)->Apply(Sizes);
BENCHMARK(ReadConfiguration)->Apply(Sizes);
BENCHMARK(ReadOneLine)->Apply(Sizes);
BENCHMARK_MAIN();
