#include "TzRefGen.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>

#include "TzRefFileWriter.h"

namespace {

// splitmix64: the same numbers on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to n - 1.
    size_t Below(size_t n) { return size_t(Next() % n); }
    template <size_t N>
    std::string_view Pick(const std::array<std::string_view, N>& words) {
        return words[Below(N)];
    }

private:
    uint64_t m_state;
};

constexpr std::array<std::string_view, 8> kTypes = {"Article", "Book", "Booklet", "Manual",
                                                    "Paper",   "TechRpt", "UnPub", "Other"};
constexpr std::array<std::string_view, 48> kTitleWords = {
    "soil",    "water",   "roots",    "orchard", "seeds",   "compost", "pruning", "bees",     "hedges",  "meadow",
    "winter",  "summer",  "harvest",  "fields",  "stone",   "walls",   "ponds",   "mulch",    "apples",  "pears",
    "grain",   "barley",  "clover",   "drains",  "fences",  "sheds",   "tools",   "weather",  "frost",   "rain",
    "light",   "shade",   "growth",   "care",    "methods", "notes",   "guide",   "practice", "history", "survey",
    "study",   "records", "patterns", "yields",  "plots",   "beds",    "paths",   "borders"};
constexpr std::array<std::string_view, 40> kSurnames = {
    "Hart",    "Lind",    "Okafor",  "Reyes",  "Ortiz",   "Moreau",  "Nakamura", "Berg",   "Costa",  "Dahl",
    "Ellis",   "Fischer", "Garcia",  "Haas",   "Ivanova", "Jensen",  "Kowalski", "Larsen", "Meyer",  "Novak",
    "Olsen",   "Petrov",  "Quinn",   "Rossi",  "Sato",    "Tanaka",  "Urban",    "Varga",  "Weber",  "Young",
    "Zimmer",  "Smith",   "Goldsmith", "Arden", "Blake",  "Carver",  "Doyle",    "Evans",  "Flores", "Grant"};
constexpr std::array<std::string_view, 24> kGiven = {"Ana",  "Erik", "Mary", "Lucia", "John", "Kim",  "Bo",  "Ines",
                                                     "Omar", "Rita", "Sven", "Tara",  "Uma",  "Vera", "Will", "Yuki",
                                                     "Zoe",  "Adam", "Beth", "Carl",  "Dina", "Emil", "Fay",  "Gus"};
constexpr std::array<std::string_view, 32> kKeywords = {
    "soil",      "orchard",  "pruning",  "bees",     "compost",  "water",   "seeds",  "vegetables",
    "fruit",     "trees",    "hedges",   "wildlife", "climate",  "drainage", "tools", "history",
    "beds",      "meadows",  "grain",    "pests",    "weeds",    "frost",   "light",  "shade",
    "fertility", "rotation", "mulching", "ponds",    "fencing",  "yields",  "paths",  "survey"};
constexpr std::array<std::string_view, 12> kPublishers = {
    "Northfield Books", "Green Press",   "Lakeside",        "Harrow Hill",   "Old Mill Press", "Stonebridge",
    "Meadow House",     "Riverbank",    "Larch Publishing", "Orchard Lane", "Field & Furrow", "Quarry Books"};
constexpr std::array<std::string_view, 8> kJournals = {"Soil Review",  "Orchard Notes",  "Garden Science",
                                                       "Field Studies", "Land Quarterly", "Growers Journal",
                                                       "Hedgerow",      "Plant Letters"};

std::string Capitalised(std::string_view word) {
    std::string text(word);
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

void MakeReference(Rng& rng, int refNo, RefRecord& ref) {
    ref = RefRecord{};
    ref.refNo = refNo;
    ref.selected = refNo % 50 == 0 ? 1 : 0;
    ref.deleted = refNo % 97 == 0 ? 1 : 0;
    const std::string_view type = rng.Pick(kTypes);
    ref.texts[0] = std::string(type);
    std::string title = Capitalised(rng.Pick(kTitleWords));
    const size_t words = 2 + rng.Below(5);
    for (size_t w = 0; w < words; ++w) {
        title += ' ';
        title += rng.Below(12) == 0 ? std::string_view(kTzRefGenTitleWord) : rng.Pick(kTitleWords);
    }
    ref.texts[2] = title;
    const size_t authors = 1 + rng.Below(3);
    std::string first;
    for (size_t a = 0; a < authors; ++a) {
        const std::string surname(rng.Pick(kSurnames));
        if (a == 0) first = surname;
        if (a > 0) ref.texts[3] += "; ";
        ref.texts[3] += surname + ", " + std::string(rng.Pick(kGiven));
    }
    const std::string year = std::to_string(1950 + rng.Below(75));
    ref.texts[4] = year;
    ref.texts[1] = first + ":" + year + char('a' + rng.Below(26));
    ref.texts[6] = "English";
    const size_t keywords = 1 + rng.Below(4);
    for (size_t k = 0; k < keywords; ++k) {
        if (k > 0) ref.texts[7] += ';';
        ref.texts[7] += std::string(rng.Pick(kKeywords));
    }
    ref.texts[13] = std::string(rng.Pick(kPublishers));
    if (type == "Article") ref.texts[15] = std::string(rng.Pick(kJournals));
}

}  // namespace

bool TzRefGenerate(const TzRefGenOptions& options, const std::string& nativePath) {
    tzref::RefFileWriter writer;
    if (!writer.Open(nativePath, options.recordLength)) return false;
    Rng rng(options.seed);
    RefRecord ref;
    for (int i = 0; i < options.records; ++i) {
        MakeReference(rng, tzref::kFirstRefNo + i, ref);
        if (!writer.Add(ref)) return false;
    }
    return writer.Close();
}

namespace {

constexpr std::array<std::string_view, 6> kAccented = {"M{\\\"u}ller", "Fran\\c{c}ois", "Jos{\\'e}",
                                                       "{\\O}stergaard", "Dvo\\v{r}ak", "Stra\\ss er"};

std::string MacroName(size_t journal) { return "j" + std::to_string(journal); }
std::string ProceedingsKey(size_t n) { return "proc" + std::to_string(n); }

std::string BibTitle(Rng& rng) {
    std::string title = Capitalised(rng.Pick(kTitleWords));
    const size_t words = 2 + rng.Below(5);
    for (size_t w = 0; w < words; ++w) title += " " + std::string(rng.Pick(kTitleWords));
    return title;
}

std::string BibAuthors(Rng& rng, bool accent) {
    std::string authors;
    const size_t count = 1 + rng.Below(3);
    for (size_t a = 0; a < count; ++a) {
        if (a > 0) authors += " and ";
        authors += a == 0 && accent ? std::string(rng.Pick(kAccented)) : std::string(rng.Pick(kSurnames));
        authors += ", " + std::string(rng.Pick(kGiven));
    }
    return authors;
}

std::string Abstract(Rng& rng) {
    std::string text;
    while (text.size() < 1500) {
        text += (text.empty() ? "" : text.size() > 700 && text.find('\n') == std::string::npos ? "\n    " : " ");
        text += rng.Pick(kTitleWords);
    }
    return text;
}

void WriteEntry(std::ofstream& out, Rng& rng, size_t n, size_t proceedings) {
    const size_t kind = rng.Below(20);
    const bool crossref = kind < 2;
    const bool macroJournal = !crossref && kind < 7;
    const std::string year = std::to_string(1950 + rng.Below(75));
    out << (crossref ? "@inproceedings{" : macroJournal ? "@article{" : "@book{") << "e" << n << ",\n";
    out << "  title = {" << BibTitle(rng) << "},\n";
    out << "  author = {" << BibAuthors(rng, rng.Below(5) == 0) << "},\n";
    if (crossref) out << "  crossref = {" << ProceedingsKey(rng.Below(proceedings)) << "},\n";
    else out << "  year = " << year << ",\n";
    if (macroJournal) out << "  journal = " << MacroName(rng.Below(kJournals.size())) << ",\n";
    else if (!crossref) out << "  publisher = {" << rng.Pick(kPublishers) << "},\n";
    out << "  keywords = {" << rng.Pick(kKeywords) << ", " << rng.Pick(kKeywords) << "},\n";
    if (rng.Below(4) == 0) out << "  abstract = {" << Abstract(rng) << "},\n";
    out << "}\n\n";
}

}  // namespace

bool TzRefGenerateBib(const TzBibGenOptions& options, const std::string& nativePath) {
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    Rng rng(options.seed);
    for (size_t j = 0; j < kJournals.size(); ++j)
        out << "@string{" << MacroName(j) << " = {" << kJournals[j] << "}}\n";
    out << "\n";
    const size_t total = size_t(std::max(options.entries, 0));
    const size_t proceedings = total == 0 ? 0 : std::max<size_t>(1, total / 50);
    for (size_t n = 0; n + proceedings < total; ++n) WriteEntry(out, rng, n, proceedings);
    for (size_t p = 0; p < proceedings; ++p) {
        out << "@proceedings{" << ProceedingsKey(p) << ",\n  title = {Proceedings of the " << BibTitle(rng)
            << " Meeting},\n  year = " << 1950 + rng.Below(75) << ",\n  publisher = {" << rng.Pick(kPublishers)
            << "},\n}\n\n";
    }
    return bool(out.flush());
}
