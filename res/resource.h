/*
 * Resource identifiers shared by mendkit.rc and the C++ sources.
 * Only #define lines, so both the resource compiler and C++ can include it.
 * IDOK (1) and IDCANCEL (2) come from <windows.h>.
 */
#ifndef MENDKIT_RESOURCE_H
#define MENDKIT_RESOURCE_H

/* Main dialog template */
#define IDD_MENDKIT_DIALOG 102

/* Application icon (also shown in the dialog's top-left corner) */
#define IDR_MAINFRAME 128

/* Dialog controls */
#define IDC_FOLDER_FIELD 1000  /* sunken text showing the chosen update folder */
#define IDC_BROWSE 1001        /* "Browse.." button next to the folder field */
#define IDC_TITLE_LINE 1002    /* title text beside the icon */
#define IDC_STATUS_LINE1 1003  /* first status line in the "Details" box */
#define IDC_STATUS_LINE2 1004  /* second status line in the "Details" box */

/* Id for controls the program never addresses (labels, group boxes, icon) */
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

#endif /* MENDKIT_RESOURCE_H */
