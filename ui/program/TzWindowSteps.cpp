#include "TzWindowSteps.h"

#include <filesystem>
#include <system_error>

#include "tz/kb/TzApp.h"
#include "tz/platform/PathMap.h"

namespace fs = std::filesystem;

std::string TzProgramFileOf(const std::string& nativeProgram) {
    std::string drive = tz::DrivePath(nativeProgram);
    if (drive.size() > 2 && drive[1] == ':') return drive;
    return "C:\\WinVLO\\" + fs::path(nativeProgram).filename().string();
}

bool TzInstallSampleBase(const std::string& sampleFolder, const std::string& baseFolder) {
    std::string target = tz::NativePath(baseFolder);
    std::error_code ec;
    if (target.empty() || fs::exists(target, ec) || !fs::is_directory(sampleFolder, ec)) return false;
    fs::create_directories(target, ec);
    if (!ec) fs::copy(sampleFolder, target, fs::copy_options::recursive, ec);
    if (ec) {
        TzLog("TZE155 Unable to copy the sample knowledge base to " + baseFolder + ": " + ec.message(), 2);
        return false;
    }
    TzLog("TZS155 Sample knowledge base copied to " + baseFolder, 3);
    return true;
}

bool TzInstallSampleDatabases(const std::string& sampleFolder, CTzApp& app) {
    const std::string dbd = app.GetDbdDir();
    const std::string target = tz::NativePath(dbd);
    std::error_code ec;
    if (target.empty() || fs::exists(target, ec) || !fs::is_directory(sampleFolder, ec)) return false;
    fs::create_directories(target, ec);
    if (!ec) fs::copy(sampleFolder, target, fs::copy_options::recursive, ec);
    if (ec) {
        TzLog("TZE156 Unable to copy the sample databases to " + dbd + ": " + ec.message(), 2);
        return false;
    }
    TzLog("TZS156 Sample databases copied to " + dbd, 3);
    const auto pointAt = [&app](const std::string& key, const std::string& path) {
        if (app.GetProfileString("DBF", key, "").empty()) app.WriteProfileString("DBF", key, path);
    };
    pointAt("DBDFile", dbd + "Food\\Food.DBD");
    for (const char* table : {"Food", "Meals", "Recipe"}) pointAt(table, dbd + "Food\\" + table + ".flr");
    return true;
}
