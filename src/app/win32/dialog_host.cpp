// The main dialog as a real Win32 dialog from template 102.
#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <vector>

#include "app/guarded_dispatch.h"
#include "app/mendkit_app.h"
#include "app/mendkit_dialog.h"
#include "app/status_throttle.h"
#include "core/reporting.h"
#include "resource.h"

namespace mendkit {

static_assert(kIdOk == IDOK && kIdCancel == IDCANCEL, "the dialog's buttons are the system's");

namespace {

// "Name|pattern|...||" as the system wants it: zero-separated, two zeros last.
std::vector<char> system_filter(const std::string& filter) {
  std::vector<char> result(filter.begin(), filter.end());
  for (char& c : result) {
    if (c == '|') c = '\0';
  }
  result.push_back('\0');
  result.push_back('\0');
  return result;
}

class Win32DialogView final : public DialogView {
 public:
  explicit Win32DialogView(HINSTANCE instance)
      : icon_(LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME))) {}
  ~Win32DialogView() override {
    if (titleFont_ != nullptr) DeleteObject(titleFont_);
  }
  Win32DialogView(const Win32DialogView&) = delete;
  Win32DialogView& operator=(const Win32DialogView&) = delete;

  void bind(HWND window) { window_ = window; }
  HICON icon() const { return icon_; }
  HWND window() const { return window_; }

  // A run sets both lines once per block; setting a control's text costs
  // more than the block (under Wine a round trip to the X server), so the
  // lines reach the controls only when they changed and at most every 50 ms
  // (StatusLineThrottle), and are painted at once: no message loop runs
  // during a pack or install. A run's final text, and any text before a
  // box, reach the controls at once.
  void set_status_lines(const std::string& line1, const std::string& line2) override {
    if (status_.set(line1, line2)) paint_status_lines();
  }
  void message_box(const std::string& text, const std::string& caption) override {
    show_waiting_status_lines();
    MessageBoxA(window_, text.c_str(), caption.c_str(), MB_OK);
  }
  void debug_log(const std::string& record) override { OutputDebugStringA(record.c_str()); }
  void set_control_text(int id, const std::string& text) override {
    if (id == kIdStatusLine1 || id == kIdStatusLine2) status_.forget();
    SetDlgItemTextA(window_, id, text.c_str());
  }
  void enable_control(int id, bool enabled) override {
    EnableWindow(GetDlgItem(window_, id), enabled ? TRUE : FALSE);
  }
  void set_window_text(const std::string& text) override { SetWindowTextA(window_, text.c_str()); }
  void apply_title_font() override;
  void set_window_icons() override {
    SendMessageA(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageA(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  }
  void redraw_now() override {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  void close_dialog() override { SendMessageA(window_, WM_CLOSE, 0, 0); }
  void end_dialog() override {
    ended_ = true;
    EndDialog(window_, IDCANCEL);
  }
  // The dialog ended by its own EndDialog, not some other way.
  bool ended() const { return ended_; }
  std::optional<std::string> prompt_open_file(const OpenFilePrompt& prompt) override;
  void stop_box(const std::string& text, const std::string& caption) override {
    show_waiting_status_lines();
    MessageBoxA(window_, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
  }
  // The action runs when the posted message arrives: after initialisation,
  // once the dialog is shown.
  void defer(std::function<void()> action) override {
    deferred_ = std::move(action);
    PostMessageA(window_, kDeferredMessage, 0, 0);
  }
  void run_deferred() {
    if (!deferred_) return;
    const auto action = std::move(deferred_);
    deferred_ = nullptr;
    action();
  }
  static constexpr UINT kDeferredMessage = WM_APP + 1;

  // Whenever the dialog waits for the user again, it shows the run's texts.
  void show_waiting_status_lines() {
    if (status_.flush()) paint_status_lines();
  }

  bool paint_minimised();

 private:
  void paint_status_lines() {
    UpdateWindow(GetDlgItem(window_, kIdStatusLine1));
    UpdateWindow(GetDlgItem(window_, kIdStatusLine2));
  }
  HWND window_ = nullptr;
  StatusLineThrottle status_{
      [this](int line, const std::string& text) {
        SetDlgItemTextA(window_, line == 0 ? kIdStatusLine1 : kIdStatusLine2, text.c_str());
      },
      [] { return static_cast<std::uint64_t>(GetTickCount64()); }};
  std::function<void()> deferred_;
  HICON icon_;
  HFONT titleFont_ = nullptr;
  bool ended_ = false;
};

void Win32DialogView::apply_title_font() {
  const auto dialogFont = reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0));
  LOGFONTA description{};
  if (dialogFont == nullptr || GetObjectA(dialogFont, sizeof description, &description) == 0) {
    return;
  }
  description.lfHeight = 28;
  description.lfWeight = FW_BOLD;
  description.lfItalic = FALSE;
  if (titleFont_ != nullptr) DeleteObject(titleFont_);
  titleFont_ = CreateFontIndirectA(&description);
  SendDlgItemMessageA(window_, kIdTitleLine, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_),
                      TRUE);
}

std::optional<std::string> Win32DialogView::prompt_open_file(const OpenFilePrompt& prompt) {
  const std::vector<char> filter = system_filter(prompt.filter);
  char file[MAX_PATH] = {};
  prompt.initialFile.copy(file, MAX_PATH - 1);
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = window_;
  request.lpstrFilter = filter.data();
  request.lpstrFile = file;
  request.nMaxFile = MAX_PATH;
  request.lpstrTitle = prompt.title.empty() ? nullptr : prompt.title.c_str();
  request.lpstrDefExt = prompt.defaultExtension.empty() ? nullptr : prompt.defaultExtension.c_str();
  request.Flags = (prompt.explorerStyle ? OFN_EXPLORER : 0) | (prompt.showHelp ? OFN_SHOWHELP : 0) |
                  (prompt.pathMustExist ? OFN_PATHMUSTEXIST : 0) |
                  (prompt.fileMustExist ? OFN_FILEMUSTEXIST : 0) |
                  (prompt.hideReadOnly ? OFN_HIDEREADONLY : 0) |
                  (prompt.enableSizing ? OFN_ENABLESIZING : 0);
  if (!GetOpenFileNameA(&request)) return std::nullopt;
  return std::string(file);
}

bool Win32DialogView::paint_minimised() {
  if (!IsIconic(window_)) return false;
  PAINTSTRUCT paint{};
  HDC context = BeginPaint(window_, &paint);
  SendMessageA(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
  RECT client{};
  GetClientRect(window_, &client);
  const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
  DrawIcon(context, x, y, icon_);
  EndPaint(window_, &paint);
  return true;
}

struct DialogHost {
  MendkitDialog& dialog;
  Win32DialogView& view;
  const std::function<void()>& started;
  bool initialised = false;  // WM_INITDIALOG arrived
};

// One message for the dialog; only called inside run_guarded.
INT_PTR handle_message(DialogHost& host, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_INITDIALOG:
      host.initialised = true;
      host.dialog.OnInitDialog();
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK:
          // Enter reaches here even while the button is disabled.
          if (IsWindowEnabled(GetDlgItem(host.view.window(), IDOK))) host.dialog.OnOK();
          return TRUE;
        case IDCANCEL: host.dialog.OnCancel(); return TRUE;
        case IDC_BROWSE: host.dialog.OnBrowse(); return TRUE;
        default: return FALSE;
      }
    case WM_PAINT:
      return host.view.paint_minimised() ? TRUE : FALSE;
    case Win32DialogView::kDeferredMessage:
      host.view.run_deferred();
      return TRUE;
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(host.view.icon());
    default:
      return FALSE;
  }
}

// Hands every message to MendkitDialog inside run_guarded, so no C++
// exception ever unwinds through the system's window code.
//
// Every message the dialog handles goes through run_guarded: a FileError
// (or anything else thrown) ends that message's action and is shown, and
// never unwinds into the system's window code. WM_INITDIALOG still answers
// TRUE when initialisation was cut short, so the dialog shows as it stands.
INT_PTR CALLBACK dialog_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    reinterpret_cast<DialogHost*>(lParam)->view.bind(window);
  }
  auto* host = reinterpret_cast<DialogHost*>(GetWindowLongPtrA(window, DWLP_USER));
  if (host == nullptr) return FALSE;
  INT_PTR result = message == WM_INITDIALOG ? TRUE : FALSE;
  run_guarded(host->dialog.view(), [&] { result = handle_message(*host, message, wParam); });
  // What starts with the dialog runs after its initialisation, however that
  // ended, as the dialog's initialisation would go on.
  if (message == WM_INITDIALOG && host->started) run_guarded(host->dialog.view(), host->started);
  host->view.show_waiting_status_lines();
  return result;
}

// The window station's flags: a service's, or any other without a desktop a
// person sees, lacks WSF_VISIBLE; a dialog there would wait for ever.
bool window_station_visible() {
  HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return false;
  USEROBJECTFLAGS flags{};
  if (!GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return true;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

// A hidden window made and destroyed at once tells whether any can be: Wine
// without a display (no DISPLAY) has no driver to make one with.
std::string dialog_unavailable() {
  if (!window_station_visible()) {
    return "Unable to show the dialog: this session's window station is not visible (a "
           "service, or another session without a desktop).";
  }
  const HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
  if (probe == nullptr) {
    return "Unable to show the dialog: no window can be created here (no display).";
  }
  DestroyWindow(probe);
  return {};
}

DialogEnd DoModal(MendkitDialog& dialog, const std::function<void()>& started) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  Win32DialogView view(instance);
  dialog.attach(view);
  DialogHost host{dialog, view, started};
  SetLastError(0);
  const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MENDKIT_DIALOG), nullptr,
                                         dialog_procedure, reinterpret_cast<LPARAM>(&host));
  if (view.ended() && result == IDCANCEL) return {};
  const DWORD error = GetLastError();
  if (!host.initialised) {
    return {DialogEnd::How::notCreated,
            format_system_error("Unable to create the dialog.", error)};
  }
  return {DialogEnd::How::failed,
          format_system_error("The dialog ended without being closed (DialogBoxParam returned " +
                                  std::to_string(static_cast<long long>(result)) + ").",
                              error)};
}

}  // namespace mendkit
