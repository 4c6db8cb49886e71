// Registration of knowledge-base folders, groups, subjects and users: the
// work behind the exports TzBAddPath, TzBRemPath, TzBAddGroup,
// TzBAddSubject, BuildUGLFile and AddUserSelf. No widgets.
//
// A path request is a CTzNetMsg whose type word is the administration mode
// (1: the knowledge base's "TzB.pth", 4: the system's "TzBSys.pth") and whose
// first list holds drive, base id, group, subject and an optional prefix.
// Every part must keep the entry inside the knowledge base: the drive is a
// drive part ("C:"), base, group and subject are administration ids, and the
// prefix is empty or plain folder names joined by backslashes. A request
// that breaks this, or that is shorter than the export needs, is refused
// before any file is touched.
#pragma once

#include <string>

class CTzApp;
class CTzNetMsg;
class CTzSAdminObj;

// The entry a path request composes ("C:\KB1\ENG\HTX\ENG\", or
// "C:\Notes\KB1\ENG\HTX\ENG\" with the prefix "Notes"); empty when the
// request is short (fewer than `need` values) or a part is refused. On a
// portable device drive and prefix become "D:" and "Prefix".
std::string TzPathRequestEntry(const CTzNetMsg& request, std::size_t need, bool portable);

// 28 / -28: adds the entry to the path table of the request's mode.
int TzAddPathEntry(CTzApp* app, CTzSAdminObj* admin, CTzNetMsg* request);
// 29 / -29: turns the entry's line into a comment; each failure is logged as
// "LBX129 TzBRemPath exception '<reason>'".
int TzRemovePathEntry(CTzApp* app, CTzSAdminObj* admin, CTzNetMsg* request);
// 33 / -33 (group) or 34 / -34 (subject): logs the creation and registers
// the folder through TzBAddPath; an entry already registered is no failure.
int TzAddGroupOrSubject(CTzApp* app, CTzSAdminObj* admin, CTzNetMsg* request, bool group);
// 27 / -27: rewrites "Grp.pth" with the folders of the groups whose access
// files name the current user, unless a ";modify(update = manual)" line
// keeps the file by hand or the user belongs to no group.
int TzBuildGroupList(CTzApp* app, CTzSAdminObj* admin);
// True when a line of the text is ";modify(... = manual)" in any case.
bool TzIsManualGroupList(const std::string& bytes);
// 3 / -3: gives the user (list: id, name) a group, a subject and a personal
// topic, and with any type word but 8 a line and a pointer on the first page.
int TzAddUserSelf(CTzApp* app, CTzNetMsg* request);
