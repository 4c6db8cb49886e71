// The path test: a sample path split as an ordinary file path and as a
// knowledge-base path, each part shown in an information box. The test view
// carries it as command 32776 ("Tz&Path"); it draws nothing and is never
// shown in a frame by the plug-in.
#pragma once

#include <string>

#include "tz/gui/View.h"

inline constexpr const char* kTzSamplePath = "D:\\Prefix\\TzB\\Group\\htx\\Subj\\File.Ext";
inline constexpr unsigned ID_TZ_TEST_MESSAGE = 32781;
inline constexpr unsigned ID_TZ_TEST_PATH = 32776;

// The texts of the two boxes for a path: as a file path, then as a
// knowledge-base path.
std::string TzFilePathText(const std::string& path);
std::string TzKbPathText(const std::string& path);

class CTzTestView : public CView {
    TZ_DECLARE_DYNCREATE(CTzTestView)

public:
    CTzTestView() = default;

    void OnDisplayTestMessage();
    // Shows the two boxes for the sample path.
    void OnTzPath();

    TZ_DECLARE_MESSAGE_MAP()
};
