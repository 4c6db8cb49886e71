// The labels of the settings boxes that messages elsewhere send the user to.
// The settings pages show these very texts and the messages quote them, so a
// message always names a box as the page calls it.
#pragma once

#include <string>

namespace tz::labels {

// "Tools > Settings": the sheet with the "Net" page of the NetOpt boxes.
inline constexpr const char* kSettingsMenu = "Tools > Settings";
inline constexpr const char* kNetPage = "Net";
inline constexpr const char* kNetChatServing = "Allow Network Chat Serving";
inline constexpr const char* kNetTzBServing = "Allow Network TzB Serving";
inline constexpr const char* kNetPublicAccess = "Allow Universal Public Access";
inline constexpr const char* kNetCheckUser = "Control Access by User ID";
// The box of the first of the servers' ports: the discussion server listens
// on it, the node, remote-administration and maintenance servers on the next
// three.
inline constexpr const char* kNetChatPort = "Chat Server Port";

// "Tools > System Definition": the sheet with the "Functions" page that names
// the outside programs ("Function"/"WebBrowser", "Function"/"TextEditor").
inline constexpr const char* kSystemDefinitionMenu = "Tools > System Definition";
inline constexpr const char* kFunctionsPage = "Functions";
inline constexpr const char* kWebBrowser = "Web browser";
inline constexpr const char* kTextEditor = "Text editor";

// "Tools > Run Wizard": the chooser's "System Feature Wizard" leads to the
// page of the feature switches, "Reference function" among them.
inline constexpr const char* kRunWizardMenu = "Tools > Run Wizard";
inline constexpr const char* kFeatureChoice = "System Feature Wizard";
inline constexpr const char* kFeaturePage = "Knowledge System Feature Wizard";
inline constexpr const char* kReferenceFeature = "Reference function";

// The menu command that opens a reference file.
inline constexpr const char* kOpenReferenceMenu = "View > Open Reference";

// A label as a message quotes it: between double quotes.
inline std::string Quoted(const char* label) { return std::string("\"") + label + "\""; }

// "on the "<page>" page of <menu>", the end of advice to tick or fill a box.
inline std::string OnPage(const char* page, const char* menu) {
    return std::string("on the ") + Quoted(page) + " page of " + menu;
}

// "on the "<page>" page of Tools > Run Wizard, "System Feature Wizard"", the
// end of advice to switch a feature on.
inline std::string OnFeaturePage() {
    return std::string("on the ") + Quoted(kFeaturePage) + " page of " + kRunWizardMenu + ", " + Quoted(kFeatureChoice);
}

}  // namespace tz::labels
