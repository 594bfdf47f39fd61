// The reference host's menu commands, resources and window names; the tests
// that drive the host use the same numbers.
#pragma once

#define IDR_HOST_MENU         100
#define IDR_HOST_ACCELERATORS 101
#define IDD_ADDINS            200
#define IDD_COMMAND_HELP      201

#define IDM_RUN_MACRO           40001
#define IDM_ADD_TO_TOOLBAR      40002
#define IDM_REMOVE_FROM_TOOLBAR 40003
#define IDM_EXIT                40004
#define IDM_VIEW_LARGE          40011
#define IDM_VIEW_COLOUR         40012
#define IDM_ADDINS              40021
#define IDM_HELP_COMMAND        40031
#define IDM_ABOUT               40032

// Toolbar button n (from 0) has the command IDM_FIRST_BUTTON + n.
#define IDM_FIRST_BUTTON 41000
#define IDM_LAST_BUTTON  41999

// The add-ins dialog.
#define IDC_ADDIN_LIST      1001
#define IDC_ADDIN_INSTALL   1002
#define IDC_ADDIN_UNINSTALL 1003

// The Command Help dialog: the toolbar's commands, in the toolbar's order.
#define IDC_HELP_COMMANDS 1101

// Child window ids of the main window.
#define IDC_TOOLBAR       2001
#define IDC_STATUS        2002
#define IDC_HOST_COMMANDS 2003

#define HOST_WINDOW_CLASS "QuenzelReferenceHost"
