#include "TzWizFeaturePage.h"

#include "TzWizDriver.h"
#include "tz/core/TzFeatures.h"
#include "tz/core/TzMFrame.h"
#include "tz/core/TzSettingsLabels.h"
#include "tz/kb/TzApp.h"
#include "tz/kb/TzOptions.h"

namespace {
struct Feature {
    int control;
    const char* caption;
    uint32_t bit;
    bool editable;
};

const Feature kFeatures[] = {
    {1433, "Voice support", TZOPT_VOICE, false},
    {1459, "TzB Documents", TZOPT_KBASE, false},
    {1009, "Group support", TZOPT_SYSTEM, false},
    {1465, "Lab support", TZOPT_LAB, false},
    {1049, "Network support", TZOPT_NET, false},
    {1460, "Data Base Manager", TZOPT_DBM, true},
    {1005, "Data Base File", TZOPT_DBFILE, true},
    {1012, "Remote Sharing Option", TZOPT_WIZARD_LOCAL, false},
    {1011, "Group Discussion Feature", TZOPT_CHAT_CLIENT, false},
    {1457, "GDF Server support", TZOPT_CHAT_SERVER, false},
    {1075, "Join System support", TZOPT_WIZARD_SINGLE, false},
    {1458, "RSO Server support", TZOPT_PUBLISH, false},
    {1013, "Remote Modification", TZOPT_RAO_SESSION, false},
    {1464, "Support Chat", TZOPT_SUPPORT_CHAT, false},
    {1462, "File Edit", TZOPT_FILEEDIT, false},
    {1461, "Node Edit", TZOPT_EDITNODE, false},
    {1467, "Production version", TZOPT_PRODUCTION, false},
    {1000, tz::labels::kReferenceFeature, TZOPT_REFERENCE, true},
    {1463, "Project Tracking", TZOPT_PROJECT, false},
    {1466, "Allow email", TZOPT_MAIL, false},
};

// The switches the user can change on this page.
uint32_t EditableBits() {
    uint32_t bits = 0;
    for (const Feature& f : kFeatures)
        if (f.editable) bits |= f.bit;
    return bits;
}
}  // namespace

TzWizFeaturePage::TzWizFeaturePage()
    : TzWizPage(TZWIZ_FEATURE, tz::labels::kFeaturePage, 0, TZWIZ_CHOOSER) {
    Add(0, TzWizKind::Group, "TzSystem Features:");
    for (const Feature& f : kFeatures) Add(f.control, f.editable ? TzWizKind::Check : TzWizKind::Status, f.caption);
}

bool TzWizFeaturePage::SetFeatures(uint32_t clear, uint32_t set) {
    m_features = set | (m_features & ~clear);
    return true;
}

// The application's switches are or-ed in at every showing.
void TzWizFeaturePage::OnEveryShow(TzWizRun& run) {
    CTzApp* app = run.App();
    uint32_t word = 0;
    for (const Feature& f : kFeatures)
        if (app && app->IsOpt(f.bit)) word |= f.bit;
    SetFeatures(0, word);
    for (const Feature& f : kFeatures) Tick(f.control, TestFeatures(f.bit));
}

void TzWizFeaturePage::OnClick(int id) {
    for (const Feature& f : kFeatures)
        if (f.control == id && f.editable) SetFeatures(f.bit, Checked(id) ? f.bit : 0);
}

bool TzWizFeaturePage::OnNext(TzWizRun& run) {
    if (!TzWizPage::OnNext(run)) return false;
    CTzApp* app = run.App();
    if (!app) return true;
    app->SetOpt(TZWIZ_FEATURE_MASK, m_features & TZWIZ_FEATURE_MASK);
    // What the user chose here holds at every later start too.
    TzStoreFeatureChoice(*app, EditableBits(), m_features & EditableBits());
    if (CTzMFrame* frame = app->GetMainFrame()) frame->CloseAllDocuments();
    return true;
}

std::string TzWizFeaturePage::HelpText() const {
    return "LAS138 This application can be configured to support \n"
           "different requirements based upon intended use. \n"
           "\n"
           "The features chosen here are kept for the later starts of the program.";
}
