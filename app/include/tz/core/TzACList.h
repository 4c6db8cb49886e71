// A small sorted list of names with a 32-bit value each, in which the user
// object keeps its answers about group membership. Names are kept in
// ascending order without regard to case, each at most once.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tz/platform/Object.h"

class CTzACE : public CObject {
public:
    CTzACE() = default;
    CTzACE(std::string name, uint32_t value) : m_nValue(value), m_strName(std::move(name)) {}

    uint32_t m_nValue = 0;
    std::string m_strName;
};

class CTzACList : public CObject {
    TZ_DECLARE_DYNCREATE(CTzACList)

public:
    CTzACList() = default;
    ~CTzACList() override = default;
    CTzACList(const CTzACList&) = delete;
    CTzACList& operator=(const CTzACList&) = delete;

    // The value stored under the name (compared without regard to case, not
    // trimmed): true and `value` set, or false and `value` unchanged.
    virtual bool Lookup(const std::string& name, uint32_t& value) const;
    // Adds the trimmed name with the value. False for an empty name; a name
    // already present keeps its old value and the answer is true.
    virtual bool AddName(const std::string& name, uint32_t value);

    std::size_t GetCount() const { return m_entries.size(); }
    // The i-th entry (from 0) in name order.
    const CTzACE& GetAt(std::size_t i) const { return *m_entries[i]; }

private:
    using Entries = std::vector<std::unique_ptr<CTzACE>>;
    Entries::const_iterator LowerBound(const std::string& name) const;

    Entries m_entries;
};
