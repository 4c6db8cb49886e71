#include "TzTestView.h"

#include "tz/kb/TzPath.h"
#include "tz/platform/MessageBox.h"

TZ_IMPLEMENT_DYNCREATE(CTzTestView, CView)

TZ_BEGIN_MESSAGE_MAP(CTzTestView, CView)
    TZ_ON_COMMAND(ID_TZ_TEST_MESSAGE, OnDisplayTestMessage)
    TZ_ON_COMMAND(ID_TZ_TEST_PATH, OnTzPath)
TZ_END_MESSAGE_MAP()

std::string TzFilePathText(const std::string& path) {
    CTzPath p;
    p.SetFilePath(path);
    return "FilePath\t= " + p.m_path + "\n\n" + "Drive\t= " + p.m_drive + "\n" + "Directory\t= " + p.m_directory +
           "\n" + "File Name\t= " + p.m_fileName + "\n" + "Topic\t= " + p.GetTitle() + "\n" +
           "Extension\t= " + p.GetExtension() + "\n";
}

std::string TzKbPathText(const std::string& path) {
    CTzPath p;
    p.SetTzBPath(path);
    return "FilePath\t= " + p.m_path + "\n\n" + "Directory\t= " + p.m_directory + "\n" + "Drive\t\t= " + p.m_drive +
           "\n" + "m_TzBPrefix\t= " + p.m_prefix + "\n" + "m_TzBName\t= " + p.m_base + "\n" +
           "m_GroupName\t= " + p.m_group + "\n" + "m_FileType\t= " + p.m_htx + "\n" +
           "m_SubjectName\t= " + p.m_subject + "\n" + "File Name\t\t= " + p.m_fileName + "\n" +
           "Topic\t\t= " + p.GetTitle() + "\n" + "Extension\t\t= " + p.GetExtension() + "\n";
}

void CTzTestView::OnDisplayTestMessage() {
    TzMessageBox("TzBDLL50::OnDisplayTestMessage was run - test 1", MB_OK | MB_ICONINFORMATION);
}

void CTzTestView::OnTzPath() {
    TzMessageBox(TzFilePathText(kTzSamplePath), MB_OK | MB_ICONINFORMATION);
    TzMessageBox(TzKbPathText(kTzSamplePath), MB_OK | MB_ICONINFORMATION);
}
