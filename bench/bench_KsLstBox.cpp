// SPDX-License-Identifier: GPL-3.0-or-later
// Painting the event list: the cost must not grow with the number of events it holds.
#include "core/Struct.h"
#include "ui/KsLstBox.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// One application for the whole run, on the offscreen platform unless told otherwise.
void EnsureApplication()
{
    static int Argc = 1;
    static char Name[] = "bench_KsLstBox";
    static char *Argv[] = {Name, nullptr};
    if (QApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: tearing Qt down in static destruction gains nothing.
    new QApplication(Argc, Argv);
}

// The main window's own setting: 77 x 105 pixels, 8-point rows, the time of each event as its text.
void BM_Paint(benchmark::State &State)
{
    EnsureApplication();
    const int N = static_cast<int>(State.range(0));
    const bool Middle = State.range(1) != 0;

    std::vector<TAlarm> Events(static_cast<size_t>(N));
    auto *List = new TAlarmList(CompareAlarmTimes);
    for (int I = 0; I < N; ++I) {
        Events[size_t(I)].Time = double(I) / N;
        List->Add(&Events[size_t(I)]);
    }
    QWidget Host;
    auto *View = new TKsListView(&Host);
    View->setGeometry(0, 0, 77, 105);
    View->SetItemList(List);
    int64_t Asked = 0;
    View->OnGetItemText = [&Asked](TAlarmList *AList, int32_t Index) {
        ++Asked;
        if (!AList || Index < 0 || Index >= AList->Count())
            return QString();
        return AList->Get(Index)->GetTimeText();
    };
    View->TopIndex = Middle ? N / 2 : 0;
    View->FocusIndex = View->TopIndex + 2;

    QImage Image(View->size(), QImage::Format_ARGB32_Premultiplied);
    View->render(&Image); // the first paint creates the window and fixes the page
    Asked = 0;
    int64_t Paints = 0;
    for (auto _ : State) {
        View->render(&Image);
        benchmark::DoNotOptimize(Image.constBits());
        ++Paints;
    }
    State.counters["texts/paint"] = double(Asked) / double(Paints);
    State.counters["limit"] = View->VisibleRows() + 1;
    if (double(Asked) / double(Paints) > View->VisibleRows() + 1)
        State.SkipWithError("a paint asked for more texts than the rows it draws");
}
BENCHMARK(BM_Paint)
    ->ArgNames({"events", "middle"})
    ->Args({10, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
