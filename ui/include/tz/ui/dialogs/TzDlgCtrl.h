// Dialogs keep the numeric ids of their templates and controls as object
// names, so that code and tests find a control by its id: dialog 231 is
// "dlg231", its edit control 1093 is "ctl1093", OK is "ctl1".
#pragma once

#include <QString>

inline QString TzDlgName(int templateId) { return QStringLiteral("dlg%1").arg(templateId); }
inline QString TzCtrlName(int controlId) { return QStringLiteral("ctl%1").arg(controlId); }
