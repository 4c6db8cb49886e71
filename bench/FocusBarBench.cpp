// The focus bar's Topic box fill, with its "ratio" to a baseline taken in
// the same run: the file table's list of a subject's topics (ListDirFiles)
// put into the bar's box (sorted without regard to case, each item keeping
// its bytes, the edit text kept), against the same ListDirFiles, a sort of
// the names and QComboBox::addItems into a bare box. Subjects of 1,000,
// 2,000, 5,000 and 10,000 topics in the file table of a generated base (at
// most 1.5x, and linear in the subject's size). Offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <string>

#include "BenchKb.h"
#include "BenchMeasure.h"
#include "tz/core/TzF.h"
#include "tz/gui/ComboBox.h"
#include "tz/gui/Text.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzEntries.h"
#include "tz/kb/TzNetMsg.h"
#include "tz/ui/frame/TzFocusBar.h"

namespace {

QApplication* App() {
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "FocusBarBench";
        static char* argv[] = {arg0, nullptr};
        return new QApplication(argc, argv);
    }();
    return app;
}

// One directory id per size, so that each subject lists only its topics.
uint16_t DirOf(int topics) { return uint16_t(100 + topics / 1000); }

class FocusKb : public BenchKb {
public:
    FocusKb() : BenchKb("focusbarbench") {
        for (int topics : {1000, 2000, 5000, 10000}) AddTopics(topics);
    }
    // The application the base made is the program's application.
    CTzF& Files() { return *TzGetApp()->GetFileTable(); }

private:
    void AddTopics(int topics) {
        for (int n = 0; n < topics; ++n) {
            auto entry = std::make_unique<CTzFLE>();
            // Mixed case, so that the box's order is not the table's.
            entry->m_strName = std::string(n % 2 ? "t" : "T") + std::to_string(DirOf(topics)) + "_" +
                               std::to_string((n * 7919) % topics) + ".htx";
            entry->m_nDID = DirOf(topics);
            entry->m_cFlag = '3';
            Files().InsertEntry(entry);
        }
    }
};

FocusKb& Kb() {
    static FocusKb kb;
    return kb;
}

void FillTopicBox(benchmark::State& state) {
    App();
    const int topics = int(state.range(0));
    CTzF& files = Kb().Files();
    const uint32_t type = uint32_t(DirOf(topics)) << 16;
    CComboBox box;
    box.Create(nullptr, IDC_FOCUS_GROUP);
    QComboBox bare;
    bare.setEditable(true);
    box.GetComboBox()->setEditable(true);
    bench::MeasureRatio(
        state,
        [&] {
            CTzNetMsg msg;
            msg.m_nType = type;
            files.ListDirFiles(&msg);
            TzFillFocusBox(box, msg.m_List1);
        },
        [&] {
            CTzNetMsg msg;
            msg.m_nType = type;
            files.ListDirFiles(&msg);
            std::sort(msg.m_List1.begin(), msg.m_List1.end());
            QStringList names;
            names.reserve(qsizetype(msg.m_List1.size()));
            for (const std::string& name : msg.m_List1) names.append(TzToQString(name));
            bare.clear();
            bare.addItems(names);
        });
    state.counters["items"] = box.GetCount();
}

}  // namespace

BENCHMARK(FillTopicBox)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
