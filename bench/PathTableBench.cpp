// Loading the path table "TzB.PTH" with its subject table "TzBSub.acf", as
// the program does at every start: a base of N subject folders in 10 groups,
// one active subject record a folder, plus a deleted record and a comment
// record every tenth folder. Prints the time per folder ("ns_per_folder") so
// that the growth from 550 to 2,200 folders shows at a glance: a linear load
// keeps it flat.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "tz/core/TzD.h"

namespace {

std::string Group(int n) { return "Group" + std::to_string(n % 10); }

std::string Subject(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "Subject%05d", n);
    return name;
}

std::string SubjectRecord(const char* state, int n, const std::string& kind) {
    char id[16];
    std::snprintf(id, sizeof id, "%03d", n);
    return std::string(state) + "<>0<>" + id + "<>05/01/24<>09:00:00<>" + kind + "<>" + Subject(n) + "<>Topics of " +
           Subject(n) + "<>" + Group(n) + "<>" + std::to_string(n % 4) + "<>\r\n";
}

// A base of `folders` subject folders: the path table and the subject table.
class PathTableBase {
public:
    explicit PathTableBase(int folders)
        : m_kb(std::filesystem::temp_directory_path() /
               ("PathTableBench-" + std::to_string(::getpid()) + "-" + std::to_string(folders))) {
        std::string paths = "; Path table of the bench\r\n";
        std::string subjects;
        for (int n = 1; n <= folders; ++n) {
            paths += m_kb.Base() + Group(n) + "\\HTX\\" + Subject(n) + "\\\r\n";
            subjects += SubjectRecord("0", n, "Subject");
            if (n % 10 == 0) {
                subjects += SubjectRecord("1", n, "Subject");  // a deleted record
                subjects += SubjectRecord("0", n, "Comment");  // not a subject record
            }
        }
        m_kb.Write("TzB.PTH", paths);
        m_kb.Write("TzBSub.acf", subjects);
    }

private:
    TzKbBuilder m_kb;
};

void BM_LoadPathTable(benchmark::State& state) {
    const int folders = static_cast<int>(state.range(0));
    PathTableBase base(folders);
    CTzKbTestApp app;
    {
        CTzD first;  // makes the subject folders once, outside the timing
        if (first.LoadPathTable() != 1 || first.GetDirCount() != folders) {
            state.SkipWithError("the path table did not load");
            return;
        }
    }
    for (auto _ : state) {
        CTzD paths;
        benchmark::DoNotOptimize(paths.LoadPathTable());
        if (paths.GetSubjectCount() != folders) state.SkipWithError("subjects missing");
    }
    state.counters["folders"] = folders;
    state.counters["ns_per_folder"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * folders * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_LoadPathTable)->Arg(550)->Arg(1100)->Arg(2200)->Unit(benchmark::kMillisecond);
