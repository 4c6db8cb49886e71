// Record arithmetic scripts (".mat" in the type's folder below the DBD
// directory): a script picks keys from the record the user is on, walks the
// table's records keeping those whose fields match the keys and adds fields
// into four counters, then fills one result record from counters and keys.
//
// A script is a text table: only lines whose field 1 is "0" are statements;
// field 6 the phase ("MathBegin", "ForRecord", "MathEnd"), 7 the statement,
// 8 a record field number, 9 a variable ("Str01", "Str02", "Cnt01" to
// "Cnt04") or a text; names compare without regard to case.
//
//   MathBegin BuildRecord  -      text   type text of the result record
//   MathBegin AppendRecord -      -      the result goes into a new record
//   MathBegin SaveFld      field  StrNN  the key takes the starting field
//   ForRecord SelectOnFld  field  StrNN  a field differing from the key
//                                        skips the record's later statements
//   ForRecord SumFld       field  CntNN  adds the field's leading decimal
//                                        number (7.9 adds 7.9, "x" adds 0)
//   MathEnd   SetFld       field  name   a counter ("%3.2f") or a key; any
//                                        other name writes the previous text
//   MathEnd   SetFldValue  field  text   the text
//
// Other phases and statements are ignored.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tz/platform/Object.h"

class CTzApp;
class CTzString;

class CTzMath : public CObject {
    TZ_DECLARE_DYNCREATE(CTzMath)

public:
    explicit CTzMath(CTzApp* app = nullptr);

    // Reads "<DBD directory><type>\<name>.mat". The name must be a plain
    // name (no separator, "..", drive colon) without an extension of its
    // own; otherwise "KHE138 Script name '%s' refused." and false. A missing
    // script in an existing folder is created empty (no statements); a file
    // that cannot be read or that breaks the limits is reported and fails.
    bool Load(const std::string& dbType, const std::string& name);
    // Takes the statements of a script text; false (with `why`) when the
    // text breaks the dictionary limits.
    bool Parse(std::string_view text, std::string& why);

    // Each runs its phase's statements on the record's current line.
    bool MathBegin(CTzString& record);
    // False when a SelectOnFld rejected the record.
    bool ForRecord(CTzString& record);
    bool MathEnd(CTzString& record);

    const std::string& GetBuildText() const { return m_strBuild; }
    bool IsAppend() const { return m_bAppend; }
    int GetStatementCount() const { return static_cast<int>(m_statements.size()); }
    double GetCounter(int n) const { return n >= 1 && n <= 4 ? m_counters[static_cast<std::size_t>(n - 1)] : 0.0; }
    const std::string& GetKey(int n) const { return m_keys[n == 2 ? 1 : 0]; }

private:
    enum class Phase { begin, forRecord, end, other };
    struct Statement {
        Phase phase;
        std::string verb;
        int field;
        std::string name;
    };
    std::string* Key(const std::string& name);
    double* Counter(const std::string& name);

    std::vector<Statement> m_statements;
    std::array<std::string, 2> m_keys;
    std::array<double, 4> m_counters{};
    std::string m_strBuild;
    bool m_bAppend = true;
    CTzApp* m_app;
};

namespace tz::dbm {

// A leading decimal number: blanks, an optional sign, digits, an optional
// point and digits; 0 when the text does not start with one.
double LeadingNumber(std::string_view text);

// A number as "%3.2f".
std::string FormatSum(double value);

}  // namespace tz::dbm
