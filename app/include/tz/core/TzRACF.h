// The access-control component "TzRacf": share-level questions about
// subjects and files, answered from the share levels that the path and
// subject table keeps per subject, and the security audit report.
//
// Share levels are signed bytes. Subjects of the share-exempt group (the
// setting "TzBase"/"ShareExemptGroup", default "HLS") pass every subject
// comparison. No operation shows a message; each answers false when a table
// it needs is missing. The component keeps no state between calls.
//
// The order of the virtual operations is an interface: never insert, remove
// or move one.
#pragma once

#include <cstdint>
#include <string>

#include "tz/platform/Object.h"

class CTzApp;

class CTzRACF : public CObject {
    TZ_DECLARE_DYNCREATE(CTzRACF)

public:
    CTzRACF();

    // Appends the share-level report of the path table and the text of the
    // pointer scan of the sleep-mode plug-in to `report`, and writes the whole
    // report as the node "SecurityAudit" of the work-area topic
    // "WorkArea.htx".
    virtual void SecurityAudit(std::string& report);
    // With a non-zero `exact`: true exactly when it equals `required`.
    // Otherwise true when `level` is at least `required`, as signed bytes.
    virtual bool LevelAllows(const uint8_t& level, const uint8_t& required, const uint8_t& exact);
    // May a user of the first directory's subject reach the second's
    // (1-based directory numbers of the path table)? True for a zero `check`;
    // false when either subject is unknown; true when either directory is of
    // the share-exempt group, when the first level is 1 or the second 127;
    // otherwise true unless the first level is above the second.
    virtual bool CanAccessSubject(uint8_t check, uint16_t first, uint16_t second);
    // The share level of the file's subject into `level`; false (and `level`
    // untouched) when the subject is unknown or a table is missing.
    virtual bool GetFileShareLevel(const std::string& file, uint8_t& level);

private:
    // The subject entry's share level of directory n and whether its group is
    // the share-exempt group; false when the subject has no entry.
    bool SubjectOfDir(uint16_t n, int8_t& level, bool& exempt);

    CTzApp* m_pApp;
};
