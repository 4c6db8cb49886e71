// The knowledge base the table fuzz targets load their inputs into, made once
// per process: a private temporary folder (mkdtemp) mapped as drive C:, the
// knowledge base C:\KB1\ with two subject folders, the application folder
// C:\App\ with its "Prp" folder, and a test application object with the
// state record, path, file and link tables that the readers need, the user
// "U01" and a fixed clock. Each input writes a stored file, loads it through
// the real reader and, where the form allows, checks the round trip: the
// loaded table stored, loaded again and stored again gives the same bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "TzKbBuilder.h"
#include "TzKbTestApp.h"
#include "tz/core/TzUser.h"
#include "tz/platform/Clock.h"

// Stops the run with a finding when the condition does not hold.
#define TZ_FUZZ_CHECK(cond)                                                              \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// Stops the run with a finding when two stored forms differ, showing both.
inline void TzFuzzSame(const std::string& first, const std::string& second, const char* what) {
    if (first == second) return;
    auto show = [](const std::string& bytes) {
        std::string text;
        for (unsigned char c : bytes) {
            char hex[8];
            std::snprintf(hex, sizeof hex, c >= 32 && c < 127 && c != '\\' ? "%c" : "\\x%02x", c);
            text += hex;
        }
        return text;
    };
    std::fprintf(stderr, "%s stored differently the second time:\n  %s\n  %s\n", what, show(first).c_str(),
                 show(second).c_str());
    std::abort();
}

class TzFuzzKb {
public:
    static TzFuzzKb& Get() {
        static TzFuzzKb kb;
        return kb;
    }

    // A file below the knowledge base's folder ('/' between the parts).
    void Write(const std::string& rel, const std::string& bytes) { m_kb->Write(rel, bytes); }
    std::string Read(const std::string& rel) { return m_kb->Read(rel); }
    // A file of the application folder's "Prp" folder.
    void WritePrp(const std::string& name, const std::string& bytes) {
        m_kb->Write("../App/Prp/" + name, bytes);
    }
    std::string ReadPrp(const std::string& name) { return m_kb->Read("../App/Prp/" + name); }

    CTzKbTestApp& App() { return *m_app; }

    // Forgets what the previous input left in the application object.
    void Reset() {
        m_app->ClearLines();
        m_app->m_validCalls.clear();
    }

private:
    TzFuzzKb() {
        tz::SetClock([] { return std::time_t(1303482600); });
        // Saves sync their files and folders: on a memory file system that
        // costs nothing, so inputs run many times faster there.
        const std::filesystem::path shm = "/dev/shm";
        const bool inMemory = ::access(shm.c_str(), W_OK) == 0;
        std::string tmpl = ((inMemory ? shm : std::filesystem::temp_directory_path()) / "tzfuzz-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        m_kb = std::make_unique<TzKbBuilder>(tmpl);
        m_kb->AddSubject("Garden", "Roses");
        m_kb->AddSubject("Garden", "Herbs");
        std::filesystem::create_directories(m_kb->Root() / "App" / "Prp");
        m_app = std::make_unique<CTzKbTestApp>();
        m_app->m_appFolder = "C:\\App\\";
        TZ_FUZZ_CHECK(m_app->LoadTables() == 1);
        m_app->MakeLinkTable();
        m_user.SetUserID("U01");
        m_app->m_user = &m_user;
        std::filesystem::create_directories(m_kb->Kb("USR/U01"));
    }
    ~TzFuzzKb() {
        m_app->m_user = nullptr;
        m_app.reset();
    }

    std::unique_ptr<TzKbBuilder> m_kb;
    CTzUser m_user;
    std::unique_ptr<CTzKbTestApp> m_app;
};
