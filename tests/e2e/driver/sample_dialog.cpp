// Small GUI program driven by selftest.sh to exercise mkdriver.
//
// Usage: mkdriver_sample_dialog.exe [TITLE [FACE POINTS]]
//
// Shows a modal dialog built from an in-memory template. The control layout
// below is mirrored in selftest.sh, which checks the on-screen rectangles
// against `mkdriver maprect`; keep the two in sync.
//
//   id 1002  static  "Hello"            10,10 120x10
//   id 65535 static  "Tab<TAB>here"     10,24 120x10  (no SS_NOPREFIX)
//   id 1003  button  "Warn"             10,50  50x14
//   id 1004  button  "Stuck"            70,50  50x14
//   id 1     button  "Build" (default)  10,70  50x14
//   id 2     button  "E&xit"            70,70  50x14
//   id 1001  button  "Disabled"        130,70  50x14  (WS_DISABLED)
//   dialog client area 190x92
//
// Behaviour:
//   Build  -> MessageBoxA("Box text\nline2", "Caption", MB_OK), then 1002
//             reads "Clicked".
//   Warn   -> MessageBoxA("Careful & slow", <dialog title>,
//             MB_OKCANCEL | MB_ICONWARNING), then 1002 reads "Warn=<result>".
//             The caption equals the dialog title on purpose: the driver must
//             still tell the two windows apart.
//   Stuck  -> modal dialog "Stuck box" shaped like a message box (static
//             0xFFFF with SS_NOPREFIX, OK button) whose OK button does
//             nothing; the first WM_CLOSE hides it, a second one (sent to
//             its handle while hidden) ends it. Afterwards 1002 reads
//             "Stuck done".
//   1001   -> (only reachable when forced, the button is disabled) 1002 reads
//             "Forced".
//   E&xit  -> EndDialog(2): process exit code 2.
//   WM_CLOSE -> EndDialog(7): process exit code 7.

#include "dialog_template.h"

#include <cstdlib>
#include <string>

namespace {

constexpr WORD kIdLabel = 1002;
constexpr WORD kIdWarn = 1003;
constexpr WORD kIdStuck = 1004;
constexpr WORD kIdDisabled = 1001;
constexpr WORD kIdStaticNoId = 0xFFFF;

std::string g_title = "Sample Dialog";
HINSTANCE g_instance = nullptr;

// The "Stuck box": ignores its OK button; WM_CLOSE only hides it, so it
// exists without being visible until a second WM_CLOSE ends it. (A timer
// would race the test's own steps, each a Wine start that a busy machine
// can stretch past any fixed delay.)
INT_PTR CALLBACK stuckProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      return TRUE;
    case WM_CLOSE:
      if (IsWindowVisible(hwnd)) {
        ShowWindow(hwnd, SW_HIDE);
      } else {
        EndDialog(hwnd, 0);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

void showStuckBox(HWND owner) {
  mkdriver::FontSpec font;
  font.face = "Arial";
  font.points = 8;
  mkdriver::DialogTemplateBuilder tpl(
      DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 40,
      120, 50, "Stuck box", font);
  tpl.addControl(mkdriver::ControlClass::Static,
                 WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 10, 8, 100, 10,
                 kIdStaticNoId, "Cannot close");
  tpl.addControl(mkdriver::ControlClass::Button,
                 WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 35, 28, 50, 14,
                 IDOK, "OK");
  DialogBoxIndirectParamA(g_instance, tpl.get(), owner, stuckProc, 0);
}

INT_PTR CALLBACK dialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM /*lp*/) {
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      EndDialog(hwnd, 7);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wp) != BN_CLICKED) return FALSE;
      switch (LOWORD(wp)) {
        case IDOK:
          MessageBoxA(hwnd, "Box text\nline2", "Caption", MB_OK);
          SetDlgItemTextA(hwnd, kIdLabel, "Clicked");
          return TRUE;
        case IDCANCEL:
          EndDialog(hwnd, 2);
          return TRUE;
        case kIdWarn: {
          const int r = MessageBoxA(hwnd, "Careful & slow", g_title.c_str(),
                                    MB_OKCANCEL | MB_ICONWARNING);
          const std::string text = "Warn=" + std::to_string(r);
          SetDlgItemTextA(hwnd, kIdLabel, text.c_str());
          return TRUE;
        }
        case kIdStuck:
          showStuckBox(hwnd);
          SetDlgItemTextA(hwnd, kIdLabel, "Stuck done");
          return TRUE;
        case kIdDisabled:
          SetDlgItemTextA(hwnd, kIdLabel, "Forced");
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_instance = instance;
  std::string face = "Arial";
  WORD points = 8;
  if (__argc > 1) g_title = __argv[1];
  if (__argc > 3) {
    face = __argv[2];
    points = static_cast<WORD>(std::atoi(__argv[3]));
  }

  using mkdriver::ControlClass;
  mkdriver::FontSpec font;
  font.face = face;
  font.points = points;
  mkdriver::DialogTemplateBuilder tpl(
      DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 20, 20,
      190, 92, g_title, font);
  tpl.addControl(ControlClass::Static, WS_VISIBLE | SS_LEFT, 10, 10, 120, 10,
                 kIdLabel, "Hello");
  tpl.addControl(ControlClass::Static, WS_VISIBLE | SS_LEFT, 10, 24, 120, 10,
                 kIdStaticNoId, "Tab\there");
  tpl.addControl(ControlClass::Button,
                 WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 10, 50, 50, 14,
                 kIdWarn, "Warn");
  tpl.addControl(ControlClass::Button,
                 WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 70, 50, 50, 14,
                 kIdStuck, "Stuck");
  tpl.addControl(ControlClass::Button,
                 WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 70, 50, 14,
                 IDOK, "Build");
  tpl.addControl(ControlClass::Button,
                 WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 70, 70, 50, 14,
                 IDCANCEL, "E&xit");
  tpl.addControl(ControlClass::Button,
                 WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, 130,
                 70, 50, 14, kIdDisabled, "Disabled");

  const INT_PTR result =
      DialogBoxIndirectParamA(instance, tpl.get(), nullptr, dialogProc, 0);
  return static_cast<int>(result);
}
