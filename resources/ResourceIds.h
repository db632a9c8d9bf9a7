#pragma once

#include "base/OutputFormat.h"

// Numbers of the program's resources and controls.
namespace res {
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDD_SETTINGS = 129;
inline constexpr int IDD_UPDATE = 130;
inline constexpr int IDD_ABOUT = 133;

inline constexpr int IDI_APP = 128;
inline constexpr int IDI_MENU_HOVER = 134;
inline constexpr int IDI_MENU_PRESSED = 153;
inline constexpr int IDI_MENU_REST = 154;
inline constexpr int IDC_PAN = 160;
inline constexpr int IDB_ABOUT = 157;

inline constexpr int IDS_HELP = 132;
inline constexpr int IDS_WEBSITE = 133;
inline constexpr int IDS_SETTINGS = 134;
inline constexpr int IDS_ABOUT = 135;
inline constexpr int IDS_STORAGE = 136;
inline constexpr int IDS_HISTORY = 140;

// Main window controls.
inline constexpr int IDC_PREVIEW = 1000;
inline constexpr int IDC_CORNER_BOX = 1003;
inline constexpr int IDC_CONVERT = 1004;
inline constexpr int IDC_MENU_BUTTON = 1006;
// The format radios are numbered in the output format table.
inline constexpr int IDC_PNG = RowOf(OutputFormat::Png).radioId;
inline constexpr int IDC_JPG = RowOf(OutputFormat::Jpeg).radioId;
inline constexpr int IDC_WEBP = RowOf(OutputFormat::Webp).radioId;
inline constexpr int IDC_STATUS = 1014;
inline constexpr int IDC_PROGRESS = 1022;
inline constexpr int IDC_PERCENT = 1023;
// Settings dialog controls.
inline constexpr int IDC_MAX_SIZE = 1013;
inline constexpr int IDC_USER_ID = 1014;
inline constexpr int IDC_QUALITY = 1016;

// Update dialog controls.
inline constexpr int IDC_MESSAGE = 1021;

// About box controls.
inline constexpr int IDC_COPYRIGHT = 1027;
inline constexpr int IDC_VERSION = 1028;
inline constexpr int IDC_ABOUT_PICTURE = 1031;

// Storage dialog controls.
inline constexpr int IDC_ENDPOINT = 1040;
inline constexpr int IDC_BUCKET = 1041;
inline constexpr int IDC_ACCESS_KEY = 1042;
inline constexpr int IDC_SECRET_KEY = 1043;
inline constexpr int IDC_REGION = 1044;
inline constexpr int IDC_SIGNATURE_V2 = 1045;
inline constexpr int IDC_SIGNATURE_V4 = 1046;
inline constexpr int IDC_HTTPS = 1047;
inline constexpr int IDC_PATH_STYLE = 1048;
inline constexpr int IDC_PUBLIC_ACL = 1049;
inline constexpr int IDC_PUBLIC_URL_BASE = 1050;
inline constexpr int IDC_IMPORT = 1051;
inline constexpr int IDC_TEST = 1052;
inline constexpr int IDC_ENDPOINT_NOTE = 1053;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
} // namespace res
