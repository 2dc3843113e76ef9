// Identifiers of the viewer's resources and commands: its own (the main
// window's and the document type's strings, the model selector, the display
// and page commands) and the standard numbers of the common commands, the
// status bar's indicators and the strings the shell loads.
#pragma once

// The program's own resources.
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_ZORVELTYPE = 129;
constexpr int IDC_MODEL = 1000;
constexpr int IDC_CONTEXTFILTER = 1001;
// Title of File > New's request for the definition file a new document shows.
constexpr int IDS_NEWFROMFILE = 130;

// The program's own commands.
constexpr int ID_EDIT_INVERTCOLORS = 32771;
constexpr int ID_VIEW_STRETCH = 32772;
constexpr int ID_VIEW_CONDENCE = 32773;
constexpr int ID_VIEW_DEFAULTSCALE = 32774;
constexpr int ID_VIEW_SHOWMEANS = 32780;
// Reading the page: export, moving through a set, comparing files.
constexpr int ID_FILE_EXPORTPAGE = 32781;
constexpr int ID_VIEW_NEXTMODEL = 32782;
constexpr int ID_VIEW_PREVMODEL = 32783;
constexpr int ID_VIEW_RELOAD = 32784;
constexpr int ID_WINDOW_LINKMODELS = 32785;
constexpr int ID_WINDOW_CHANGES = 32786;
constexpr int ID_VIEW_RANGEPERDIM = 32787;
constexpr int ID_VIEW_DIFFERENCE = 32788;

// Standard commands.
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_DIRECT = 57608;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
constexpr int ID_FILE_MRU_FILE1 = 57616;
constexpr int ID_FILE_MRU_LAST = 57631;  // a block of 16 ids for the recent-file list
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_WINDOW_NEW = 57648;
constexpr int ID_WINDOW_ARRANGE = 57649;
constexpr int ID_WINDOW_CASCADE = 57650;
constexpr int ID_WINDOW_TILE_HORZ = 57651;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_NEXT_PANE = 57680;
constexpr int ID_PREV_PANE = 57681;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;

// Status bar panes.
constexpr int ID_INDICATOR_CAPS = 0xE701;
constexpr int ID_INDICATOR_NUM = 0xE702;
constexpr int ID_INDICATOR_SCRL = 0xE703;

// Standard strings the program loads itself.
constexpr int AFX_IDS_APP_TITLE = 57344;
constexpr int AFX_IDS_IDLEMESSAGE = 57345;
constexpr int AFX_IDS_OPENFILE = 61440;
constexpr int AFX_IDS_SAVEFILE = 61441;
constexpr int AFX_IDS_ALLFILTER = 61442;
