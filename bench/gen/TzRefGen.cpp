#include "TzRefGen.h"

#include <array>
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
