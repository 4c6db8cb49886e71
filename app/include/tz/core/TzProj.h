// The project object: the active project and task of the project manager,
// the previous task and two current codes, and the project option word
// "Options"/"ProjOpt" kept as three parts (low 16 bits, third byte, top
// byte). Project, task and previous task are written to the profile section
// "Project" as they change; the codes live only in the object.
#pragma once

#include <cstdint>
#include <string>

#include "tz/platform/Object.h"

class CTzApp;

class CTzProj : public CObject {
    TZ_DECLARE_DYNCREATE(CTzProj)

public:
    // Reads "Options"/"ProjOpt" and the "Project" texts; both codes "00".
    CTzProj();

    // The first two characters of the task or of the project.
    virtual void GetTaskCode(std::string& text);
    virtual void GetProjectCode(std::string& text);
    virtual bool SetValue(int value);
    virtual int GetValue();
    // Project + " " + task.
    virtual void GetProjectTask(std::string& text);
    virtual std::string GetPrevTask();
    // Each stores the text and writes it at once to "Project"/"PMProj",
    // "PMTask" or "PMPTask". True.
    virtual bool SetProject(const std::string& text);
    virtual bool SetTask(const std::string& text);
    virtual bool SetPrevTask(const std::string& text);
    // The codes: stored whole, read back as their first two characters.
    virtual void SetCode1(const std::string& text);
    virtual void GetCode1(std::string& text);
    virtual void SetCode2(const std::string& text);
    virtual void GetCode2(std::string& text);
    // Both codes "00" (without regard to case): they become "01" and "04".
    virtual void DefaultCodes();
    // Writes the three parts joined back into "Options"/"ProjOpt"; the
    // result of that write.
    virtual bool SaveProjOpt();

    uint16_t GetProjOptLow() const { return m_projOptLow; }
    uint8_t GetProjOptByte3() const { return m_projOptByte3; }
    uint8_t GetProjOptByte4() const { return m_projOptByte4; }

private:
    bool Write(const char* key, std::string& member, const std::string& text);

    CTzApp* m_pApp;
    uint16_t m_projOptLow = 0;
    uint8_t m_projOptByte3 = 0;
    uint8_t m_projOptByte4 = 0;
    int m_value = 0;
    std::string m_prevTask;
    std::string m_project;
    std::string m_task;
    std::string m_code1 = "00";
    std::string m_code2 = "00";
};
