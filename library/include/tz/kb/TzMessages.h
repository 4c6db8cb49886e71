// Thread and window message numbers that the program and its plug-ins post
// to each other, with the commands they carry in wParam.
#pragma once

// To a task thread.
inline constexpr unsigned WM_TZ_TASK_COMMAND = 0x81A0;
inline constexpr unsigned TASK_CMD_STOP = 1;      // stop (close)
inline constexpr unsigned TASK_CMD_CONTINUE = 2;  // continue, or run again with new input
inline constexpr unsigned TASK_CMD_START = 4;     // start the worker
inline constexpr unsigned TASK_CMD_REFRESH = 8;   // refresh the status text

// To a server thread.
inline constexpr unsigned WM_TZ_SERVER_COMMAND = 0x819F;
inline constexpr unsigned SRV_CMD_STOP = 1;
inline constexpr unsigned SRV_CMD_CHECK_STATUS = 2;
inline constexpr unsigned SRV_CMD_CLEAR_DISCUSSION = 3;
inline constexpr unsigned SRV_CMD_WHO_AM_I = 4;
inline constexpr unsigned SRV_CMD_SESSION_REQUEST = 5;  // lParam: the message
inline constexpr unsigned SRV_CMD_ORDERLY_SHUTDOWN = 6;
inline constexpr unsigned SRV_CMD_RUN_TEST = 7;
inline constexpr unsigned SRV_CMD_TICK = 8;

// To the application thread.
inline constexpr unsigned WM_TZ_APP_COMMAND = 0x81A3;
inline constexpr unsigned APP_CMD_STOP_RAO_CLIENT = 1;
inline constexpr unsigned APP_CMD_TABLES_BUILT = 2;

// One network message (lParam) between a server thread, a node task and the
// application thread.
inline constexpr unsigned WM_TZ_NET_MESSAGE = 0x81AB;
// A node session's notice about its connection to the server thread (the
// session number in wParam, the notice in lParam).
inline constexpr unsigned WM_TZ_NET_CONNECTION = 0x81AC;
// To a node task: toggle these bits (wParam) of its session user's option
// word, in memory only.
inline constexpr unsigned WM_TZ_SESSION_USER_OPT = 0x81AD;

// Window messages to the main frame and the views.
inline constexpr unsigned WM_TZ_AFTER_STARTUP = 0x7D17;
inline constexpr unsigned WM_TZ_BUILD_TABLES = 0x80A1;
inline constexpr unsigned WM_TZ_BEGIN_RAO_SESSION = 0x81C0;
inline constexpr unsigned WM_TZ_CLOSE_RAO_VIEW = 0x81C3;
