// What the "Locate Node" dialog asks and remembers, without widgets: the
// criteria fields, the caption mode chosen by which texts the caller filled,
// the group, subject and topic lists, the scope and security level kept in
// the user's focus list, and the reference topic kept in the profile
// ("Locate"/"Reference").
//
// Topic check: the topic file becomes the selected subject's file whose title
// equals the topic text, or empty when none does.
//
// The reference topic names a topic of the user's hub: it must be a place
// name (tz/kb/TzItemNames.h). An invalid one is never stored, and one read
// from the profile that is invalid is not used.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tz/ui/dialogs/models/TzItemDlgModel.h"

class CTzApp;
class CTzUser;

// Security levels and scopes of the locate criteria.
inline constexpr uint8_t TZLOC_LEVEL_PRIVATE = 1;
inline constexpr uint8_t TZLOC_LEVEL_SHARE = 2;
inline constexpr uint8_t TZLOC_LEVEL_PUBLIC = 127;
inline constexpr int TZLOC_SCOPE_TZB = 1;
inline constexpr int TZLOC_SCOPE_GROUP = 2;
inline constexpr int TZLOC_SCOPE_SUBJECT = 3;
inline constexpr int TZLOC_SCOPE_TOPIC = 4;

// The members of the dialog, in their order.
struct TzLocateFields {
    uint8_t m_nSecLevel = TZLOC_LEVEL_PRIVATE;
    int32_t m_nScope = TZLOC_SCOPE_TZB;
    std::string m_strTopicFile;
    std::string m_strFind;
    std::string m_strTopic;
    std::string m_strGroup;
    std::string m_strSubject;
    std::string m_strRef;
};

enum class TzLocateMode { Think, Filter, Locate };

class TzLocateModel {
public:
    // `app` may be null. The reference gets its default.
    TzLocateModel(TzLocateFields& fields, CTzApp* app);

    // The first three characters of the user id and "Hub"; "HLSHub" without
    // a user (or when that would be no place name).
    static std::string DefaultReference(CTzUser* user);
    static const char* Caption(TzLocateMode mode);
    static const char* HelpText();

    // The opening. `groups`: the active node document's group list, when
    // there is one (else the path table's). False when the user, the path
    // table or the file table is missing: nothing is filled or set.
    bool Open(const std::optional<std::vector<std::string>>& groups);
    // The user's choices.
    void ChooseGroup(const std::string& group);
    void ChooseSubject(const std::string& subject);
    void CheckTopic(const std::string& text);
    // The reference edit was left: a non-empty valid reference is written to
    // the profile. False (nothing stored) for an invalid one.
    bool LeaveReference();
    // OK: scope and level into the user's focus list (when there is one).
    void StoreChoices();

    TzLocateMode Mode() const { return m_mode; }
    bool FindEnabled() const { return m_findEnabled; }
    bool RefEnabled() const { return m_refEnabled; }
    bool IsFilled() const { return m_filled; }
    const TzComboList& Groups() const { return m_groups; }
    const TzComboList& Subjects() const { return m_subjects; }
    const TzComboList& Topics() const { return m_topics; }

private:
    void FillTopics(const std::string& subject);

    TzLocateFields& m_f;
    CTzApp* m_app;
    bool m_filled = false;
    TzLocateMode m_mode = TzLocateMode::Think;
    bool m_findEnabled = true;
    bool m_refEnabled = true;
    TzComboList m_groups;
    TzComboList m_subjects;
    TzComboList m_topics;
};
