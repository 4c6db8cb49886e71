// Cancelling a user's session on the node server: the operator names the
// user in the dialog "Enter User ID" (template 279), and the running node
// server thread is told to cancel that user's session.
#pragma once

#include <string>

inline constexpr unsigned IDD_TZ_USER_ID = 279;
inline constexpr unsigned IDC_TZ_USER_ID = 1093;

// Asks for a user id, preset; true with the id when confirmed with OK.
// Without a user interface nobody answers: false.
bool TzAskUserId(std::string& userId);

// The export's work: 20 when the request was posted; -20 when the logged-on
// user is no system administrator, the dialog was cancelled or there is no
// network manager; -2 when no node server runs.
int TzCancelUser();
