#include "TzRefFileWriter.h"

namespace tzref {

namespace {

void PutU32(std::ofstream& out, uint32_t value) {
    const char bytes[4] = {char(value & 0xFF), char((value >> 8) & 0xFF), char((value >> 16) & 0xFF),
                           char((value >> 24) & 0xFF)};
    out.write(bytes, 4);
}

}  // namespace

bool RefFileWriter::Open(const std::string& nativePath, uint32_t recordLength, int32_t firstRefNo) {
    if (recordLength < kMinRecordLength || recordLength > kMaxRecordLength) return false;
    m_out.open(nativePath, std::ios::binary | std::ios::trunc);
    if (!m_out) return false;
    m_recordLength = recordLength;
    m_count = 0;
    PutU32(m_out, 0);
    PutU32(m_out, recordLength);
    PutU32(m_out, kExtraHeaderLength);
    PutU32(m_out, kSignature);
    PutU32(m_out, 0);
    PutU32(m_out, uint32_t(firstRefNo));
    return bool(m_out);
}

bool RefFileWriter::Add(const RefRecord& ref) {
    if (!m_out.is_open()) return false;
    m_buffer.fill(0);
    if (!EncodeRef(ref, m_recordLength, m_buffer)) return false;
    m_out.write(m_buffer.data(), std::streamsize(m_recordLength));
    if (!m_out) return false;
    ++m_count;
    return true;
}

bool RefFileWriter::Close() {
    if (!m_out.is_open()) return false;
    m_out.seekp(0);
    PutU32(m_out, m_count);
    m_out.close();
    return !m_out.fail();
}

}  // namespace tzref
