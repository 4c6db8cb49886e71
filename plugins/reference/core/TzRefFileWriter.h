// Writes a whole .Ref file in one pass, without windows: the header, the
// extra header and the references in order, each encoded by the record
// codec into a record of the chosen length. For tools and tests that need a
// reference file of their own (the benchmark generator, fixtures).
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "TzRefCore.h"

namespace tzref {

class RefFileWriter {
public:
    // Creates or replaces the file at a native path; false when it cannot.
    bool Open(const std::string& nativePath, uint32_t recordLength, int32_t firstRefNo = kFirstRefNo);
    // Appends one reference as it is (its stored number too); false when it
    // does not fit in a record or cannot be written.
    bool Add(const RefRecord& ref);
    // Writes the count into the header and closes; false on a write error.
    bool Close();
    uint32_t GetCount() const { return m_count; }

private:
    std::ofstream m_out;
    uint32_t m_recordLength = 0;
    uint32_t m_count = 0;
    RecordBuffer m_buffer{};
};

}  // namespace tzref
