// In-process timings of Velkaris's operations on a real Form1: one timer tick,
// one box's change of the running total, "ALL", "Reset", and building the
// window itself. Runs on any Qt platform; scripts/bench uses the offscreen one.
#include "bulk_commands.h"
#include "command_line.h"
#include "main_window.h"
#include "power_table.h"
#include "widget_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

template <typename Control>
Control *Find(const QWidget &window, const char *name)
{
    auto *control = window.findChild<Control *>(QString::fromLatin1(name));
    if (control == nullptr) {
        std::fprintf(stderr, "operations: Form1 has no control named %s\n", name);
        std::exit(2);
    }
    return control;
}

// A shown Form1 and the controls the operations take, found by name as a
// reader of the window would. Its own timer is stopped so that nothing but
// the measured calls touches the controls.
struct ShownForm
{
    Form1 window;
    QLabel *prefix = Find<QLabel>(window, "Label2");
    QLabel *total = Find<QLabel>(window, "Label3");
    QLabel *quote = Find<QLabel>(window, "Label4");
    QLabel *separator = Find<QLabel>(window, "Label5");
    QLineEdit *field = Find<QLineEdit>(window, "Text1");
    std::array<QAbstractButton *, PowerCount> boxes{};

    ShownForm()
    {
        Find<QTimer>(window, "Timer1")->stop();
        for (const ForcePower &power : PowerTable)
            boxes[power.bit] = Find<QAbstractButton>(window, power.box);
        window.show();
        QApplication::processEvents();
    }

    void refresh()
    {
        RefreshCommandLine(WidgetText(*prefix), WidgetText(*separator), WidgetText(*quote),
                           WidgetText(*total), WidgetText(*field));
    }
};

// A benchmark whose operation did not do its job measured nothing.
void Expect(benchmark::State &state, const QString &actual, const char *expected)
{
    if (actual != QLatin1String(expected))
        state.SkipWithError(qPrintable(QStringLiteral("expected \"%1\", got \"%2\"")
                                           .arg(QLatin1String(expected), actual)));
}

// The timer's usual tick: nothing was ticked since the last one, so the
// command is built and compared but the field is left alone.
void TickUnchanged(benchmark::State &state)
{
    ShownForm form;
    form.total->setText(QStringLiteral("4096"));
    form.refresh();
    for (auto _ : state)
        form.refresh();
    Expect(state, form.field->text(), "set g_forcePowerDisable \"4096\"");
}

// The tick after a change of the total: the field is rewritten. Alternates
// between two totals so that every tick finds a different one.
void TickChanged(benchmark::State &state)
{
    ShownForm form;
    const std::array<QString, 2> totals{QStringLiteral("4096"), QStringLiteral("4097")};
    std::size_t next = 0;
    for (auto _ : state) {
        form.total->setText(totals[next]);
        form.refresh();
        next ^= 1;
    }
    Expect(state, form.field->text(),
           next == 0 ? "set g_forcePowerDisable \"4097\"" : "set g_forcePowerDisable \"4096\"");
}

// One box's change of the running total on Form1's own label, alternating
// between a ticked and an unticked box so the total goes up and back down.
void Toggle(benchmark::State &state)
{
    ShownForm form;
    const ForcePower &power = PowerTable[12];
    QCheckBox ticked;
    ticked.setChecked(true);
    QCheckBox unticked;
    const std::array<const QAbstractButton *, 2> boxes{&ticked, &unticked};
    std::size_t next = 0;
    for (auto _ : state) {
        TogglePower(power, *boxes[next], WidgetText(*form.total));
        next ^= 1;
    }
    Expect(state, form.total->text(), next == 0 ? "0" : "4096");
}

// "ALL" with nothing ticked: 18 boxes change, each adding its weight.
void SelectAll(benchmark::State &state)
{
    ShownForm form;
    for (auto _ : state) {
        state.PauseTiming();
        ResetPowers(std::span<QAbstractButton *const>(form.boxes), WidgetText(*form.total));
        state.ResumeTiming();
        SelectAllPowers(std::span<QAbstractButton *const>(form.boxes));
    }
    Expect(state, form.total->text(), "262143");
}

// "Reset" with everything ticked: 18 boxes change, each taking its weight off.
void Reset(benchmark::State &state)
{
    ShownForm form;
    for (auto _ : state) {
        state.PauseTiming();
        SelectAllPowers(std::span<QAbstractButton *const>(form.boxes));
        state.ResumeTiming();
        ResetPowers(std::span<QAbstractButton *const>(form.boxes), WidgetText(*form.total));
    }
    Expect(state, form.total->text(), "0");
}

// Most of what start-up costs beyond a bare window, with fonts, style and
// icon already loaded by earlier rounds; closing the window is not timed.
void BuildAndShow(benchmark::State &state)
{
    std::optional<Form1> window;
    for (auto _ : state) {
        window.emplace();
        window->show();
        state.PauseTiming();
        window.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// The median alone hides a noisy run; min and max show its spread.
void WithSpread(benchmark::internal::Benchmark *b)
{
    b->ComputeStatistics("min", [](const std::vector<double> &v) {
        return *std::min_element(v.begin(), v.end());
    });
    b->ComputeStatistics("max", [](const std::vector<double> &v) {
        return *std::max_element(v.begin(), v.end());
    });
    b->Unit(benchmark::kNanosecond);
    b->MinTime(0.2);
}

} // namespace

BENCHMARK(TickUnchanged)->Apply(WithSpread);
BENCHMARK(TickChanged)->Apply(WithSpread);
BENCHMARK(Toggle)->Apply(WithSpread);
BENCHMARK(SelectAll)->Apply(WithSpread);
BENCHMARK(Reset)->Apply(WithSpread);
BENCHMARK(BuildAndShow)->Apply(WithSpread);

int main(int argc, char *argv[])
{
    // Without a platform chosen, no display means no QApplication.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
