// The knowledge base the topic benches run on: a temporary folder mapped as
// drive C:, holding C:\KB1\ with one subject folder Garden\HTX\Roses\, and an
// application object with the path and file tables loaded and the user "ann".
// Kept for the whole run; a bench derives from it to write the topics it
// measures.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"

class BenchKb {
public:
    // The temporary folder is named after the bench and the process.
    explicit BenchKb(const std::string& name)
        : m_kb(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
          m_folder(m_kb.AddSubject("Garden", "Roses")) {
        m_app = std::make_unique<CTzKbUserApp>();
        m_app->WriteProfileString("StartUp", "AutoSave", "FALSE");
        m_app->LoadTables();
    }
    // The file table gained the topics the benches resolved: it is stored,
    // so that no table is left modified (and no question about saving it is
    // asked when the application goes).
    ~BenchKb() {
        if (m_app->m_files && m_app->m_files->IsModified()) m_app->m_files->StoreFileList();
        m_app.reset();
    }
    BenchKb(const BenchKb&) = delete;
    BenchKb& operator=(const BenchKb&) = delete;

protected:
    // Writes a topic into the subject folder; its path in the program's form.
    std::string WriteTopic(const std::string& name, const TzTopicText& text) const {
        return WriteTopicBytes(name, text.Bytes());
    }
    std::string WriteTopicBytes(const std::string& name, const std::string& bytes) const {
        return m_kb.WriteTopic(m_folder, name, bytes);
    }
    // Another subject folder, and a topic written into it.
    std::string AddSubject(const std::string& group, const std::string& subject) { return m_kb.AddSubject(group, subject); }
    std::string WriteTopicIn(const std::string& folder, const std::string& name, const std::string& bytes) const {
        return m_kb.WriteTopic(folder, name, bytes);
    }

private:
    TzKbBuilder m_kb;
    std::string m_folder;  // the subject folder, drive form
    std::unique_ptr<CTzKbUserApp> m_app;
};
