// What the "Knowledge Item" dialog shows and resolves, without widgets: the
// group, subject and topic lists with their selections, the share-level tick,
// the warning line, and the topic file that a topic text stands for. The
// fields it works on are those of the dialog (tz/kb/TzItemDlg.h).
//
// A remote dialog lists only the preset group, subject and topic and keeps
// the preset topic file. Otherwise the lists come from the path table and the
// file table, sorted as the dialog's boxes are.
//
// Topic resolution (TakeTopic): the subject's file whose title equals the
// topic text; for a new topic whose text is a valid topic name, that name
// with ".htx"; otherwise empty. Callers refuse an empty topic file.
#pragma once

#include <string>
#include <vector>

class CTzD;
class CTzF;
class CTzItemDlg;

// One drop-down box: its items and the selected index (-1 none).
struct TzComboList {
    std::vector<std::string> items;
    int selected = -1;

    const std::string* Selected() const { return selected >= 0 ? &items[size_t(selected)] : nullptr; }
};

class TzItemDlgModel {
public:
    // `paths` and `files` may be null (tables not loaded).
    TzItemDlgModel(CTzItemDlg& fields, CTzD* paths, CTzF* files, bool remote);

    // Fills the three lists from the presets. False when there is no path
    // table (nothing is filled); the topic list stays empty without a file
    // table or entries.
    bool Fill();
    // The user chose a group: the subjects of that group, the preset subject
    // (or the first) selected, then ChooseSubject.
    void ChooseGroup(const std::string& group);
    // The user chose a subject: the topic list refilled (a new topic's text
    // first), the topic text (or the first) selected.
    void ChooseSubject(const std::string& subject);
    // The topic text becomes the topic; the topic file is resolved.
    void TakeTopic(const std::string& text);

    // The radio button ticked for a share level: 1, 2 or 127; the default
    // level stands in for 0; 0 when none is ticked.
    static int ShareTick(int level, int defaultLevel);
    // The warning line: empty while the tables are valid.
    static std::string WarningText(bool tablesValid);

    const TzComboList& Groups() const { return m_groups; }
    const TzComboList& Subjects() const { return m_subjects; }
    const TzComboList& Topics() const { return m_topics; }
    bool IsRemote() const { return m_remote; }

private:
    void FillSubjects(const std::string& group);
    void FillTopics(const std::string& subject);

    CTzItemDlg& m_fields;
    CTzD* m_paths;
    CTzF* m_files;
    bool m_remote;
    TzComboList m_groups;
    TzComboList m_subjects;
    TzComboList m_topics;
};
