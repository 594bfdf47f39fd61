// String and dialog IDs of quenzel.drx, shared by the resource script and the code.
#pragma once

#define IDS_CAPTION              1  // message-box caption, open-file title, default tooltip
#define IDS_FILTER_MACROS        2  // label of the macro-server filter
#define IDS_FILTER_ALL           3  // label of the all-files filter
#define IDS_INSPECTION_FAILED    4  // %1: the HRESULT
#define IDS_CLASS_NOT_REGISTERED 11
#define IDS_REGISTRATION_PENDING 12
#define IDS_BAD_CLASS_STRING     13  // %1: the ProgID
#define IDS_SYSTEM_ERROR_SUFFIX  15  // %1: the error code
#define IDS_DEFAULT_STATUS       17

#define IDD_CHOOSE_COMMAND 101
#define IDC_COMMAND_LIST   1008
