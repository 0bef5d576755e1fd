// mkdriver: console helper used by end-to-end tests to inspect and drive the
// dialog windows of another process (normally under Wine).
//
// Every command prints its result on stdout as LF-terminated lines with TAB
// separated fields and exits with one of the codes in `Exit`. Error messages
// go to stderr. See README.md for the command reference.

#include "dialog_template.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Constants and exit codes

constexpr DWORD kDefaultTimeoutMs = 10000;
constexpr DWORD kPollIntervalMs = 50;
// Upper bound for one cross-process SendMessageTimeout; keeps a hung target
// from hanging the driver.
constexpr UINT kMessageTimeoutMs = 2000;
// Guards the child-window walk against z-order changes that could make
// GW_HWNDNEXT cycle.
constexpr int kMaxChildren = 4096;

enum Exit : int {
  kOk = 0,         // command succeeded
  kNotMet = 1,     // timed out / condition not met
  kUsage = 2,      // bad command line
  kFailed = 3,     // operation refused or failed
};

// ---------------------------------------------------------------------------
// Small helpers

void fail(const char* fmt, const std::string& arg = {}) {
  std::fprintf(stderr, "mkdriver: ");
  std::fprintf(stderr, fmt, arg.c_str());
  std::fprintf(stderr, "\n");
}

std::string hwndHex(HWND h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)));
  return buf;
}

std::string hex32(DWORD v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(v));
  return buf;
}

// Makes text safe for the one-record-per-line output: newline, carriage
// return and TAB become the two-character sequences \n, \r and \t. Other
// bytes, backslashes included, are passed through unchanged so that Windows
// paths read naturally.
std::string escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::optional<long long> parseInteger(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::string str(s);
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(str.c_str(), &end, 0);
  if (errno != 0 || end == str.c_str() || *end != '\0') return std::nullopt;
  return v;
}

std::optional<DWORD> parseMs(std::string_view s) {
  const auto v = parseInteger(s);
  if (!v || *v < 0 || *v > 0x7FFFFFFFLL) return std::nullopt;
  return static_cast<DWORD>(*v);
}

// Control ids are compared as unsigned 16-bit values: a static declared with
// id -1 reads back as 65535 (classic template) or 0xFFFFFFFF (extended one).
std::optional<WORD> parseControlId(std::string_view s) {
  const auto v = parseInteger(s);
  if (!v || *v < -1 || *v > 0xFFFF) return std::nullopt;
  return static_cast<WORD>(*v & 0xFFFF);
}

WORD controlId(HWND h) {
  return static_cast<WORD>(static_cast<unsigned>(GetDlgCtrlID(h)) & 0xFFFFu);
}

std::string className(HWND h) {
  char buf[256] = {};
  GetClassNameA(h, buf, sizeof buf);
  return buf;
}

// Title of a top-level window. GetWindowTextA does not send a message to
// windows of other processes, so it cannot block on a busy or hung target.
// (GetWindowTextLengthA would: it always sends WM_GETTEXTLENGTH.) The buffer
// grows until the text fits.
std::string windowTitle(HWND h) {
  std::string buf(512, '\0');
  for (;;) {
    const int got = GetWindowTextA(h, buf.data(), static_cast<int>(buf.size()));
    if (got <= 0) return {};
    if (static_cast<std::size_t>(got) + 1 < buf.size() ||
        buf.size() >= (1u << 20)) {
      buf.resize(static_cast<std::size_t>(got));
      return buf;
    }
    buf.assign(buf.size() * 4, '\0');
  }
}

// Text of a control. Controls such as edits keep their text themselves, so
// the owning thread is asked with WM_GETTEXT (the system marshals the buffer
// across processes); a timeout protects against a busy target.
std::string controlText(HWND h) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutA(h, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG,
                           kMessageTimeoutMs, &len)) {
    return windowTitle(h);
  }
  // WM_GETTEXTLENGTH may undercount multi-byte text after conversion; leave
  // generous room.
  std::string buf(static_cast<std::size_t>(len) * 2 + 16, '\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(h, WM_GETTEXT, buf.size(),
                           reinterpret_cast<LPARAM>(buf.data()),
                           SMTO_ABORTIFHUNG, kMessageTimeoutMs, &got)) {
    return windowTitle(h);
  }
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

DWORD windowPid(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  return pid;
}

DWORD windowStyle(HWND h) {
  return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE));
}

// Rectangle of a child window in the client coordinates of `parent`.
RECT rectInClient(HWND child, HWND parent) {
  RECT rc{};
  GetWindowRect(child, &rc);
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

std::string rectFields(const RECT& rc) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%ld\t%ld\t%ld\t%ld", rc.left, rc.top,
                rc.right, rc.bottom);
  return buf;
}

// Direct children of `parent` in z order (GW_CHILD, then GW_HWNDNEXT).
std::vector<HWND> children(HWND parent) {
  std::vector<HWND> out;
  for (HWND c = GetWindow(parent, GW_CHILD);
       c && static_cast<int>(out.size()) < kMaxChildren;
       c = GetWindow(c, GW_HWNDNEXT)) {
    out.push_back(c);
  }
  return out;
}

HWND findChild(HWND parent, WORD id) {
  for (HWND c : children(parent)) {
    if (controlId(c) == id) return c;
  }
  return nullptr;
}

// Named callbacks rather than lambdas: a 32-bit build needs the stdcall
// convention, which a lambda's function pointer does not have.
BOOL CALLBACK collectWindow(HWND h, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
  return TRUE;
}

INT_PTR CALLBACK ignoreDialogMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::vector<HWND> topLevelWindows() {
  std::vector<HWND> out;
  EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&out));
  return out;
}

// Runs `probe` at once and then every kPollIntervalMs until it returns true
// or `timeoutMs` has passed; the probe always gets one last try at the end.
template <class Probe>
bool pollUntil(DWORD timeoutMs, Probe&& probe) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (probe()) return true;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    const ULONGLONG left = deadline - now;
    Sleep(static_cast<DWORD>(left < kPollIntervalMs ? left : kPollIntervalMs));
  }
}

// ---------------------------------------------------------------------------
// Message boxes

// A message box is a "#32770" window holding a static control with id 0xFFFF
// and SS_NOPREFIX (message text is shown verbatim, '&' included). Ordinary
// dialogs may have id-less (0xFFFF) labels too, but those do not normally
// use SS_NOPREFIX.
HWND messageTextControl(HWND h) {
  if (className(h) != "#32770") return nullptr;
  for (HWND c : children(h)) {
    if (controlId(c) != 0xFFFF) continue;
    if (_stricmp(className(c).c_str(), "Static") != 0) continue;
    if ((windowStyle(c) & SS_NOPREFIX) == 0) continue;
    return c;
  }
  return nullptr;
}

bool isMessageBox(HWND h) { return messageTextControl(h) != nullptr; }

bool hasIcon(HWND box) {
  for (HWND c : children(box)) {
    if (_stricmp(className(c).c_str(), "Static") != 0) continue;
    if (!IsWindowVisible(c)) continue;
    const DWORD type = windowStyle(c) & SS_TYPEMASK;
    if (type != SS_ICON && controlId(c) != 20) continue;
    DWORD_PTR icon = 0;
    if (SendMessageTimeoutA(c, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG,
                            kMessageTimeoutMs, &icon) &&
        icon != 0) {
      return true;
    }
  }
  return false;
}

std::vector<HWND> visibleButtons(HWND box) {
  std::vector<HWND> out;
  for (HWND c : children(box)) {
    if (_stricmp(className(c).c_str(), "Button") == 0 && IsWindowVisible(c))
      out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Command line

struct Options {
  std::string command;
  std::vector<std::string> args;  // positional arguments after the command
  DWORD timeoutMs = kDefaultTimeoutMs;
  DWORD pid = 0;                  // 0: any process
  std::vector<std::string> notTitles;
  std::optional<std::string> expect;
  std::optional<WORD> button;
  bool raw = false;
  bool force = false;
  bool all = false;
  // Font used by maprect/baseunits when the target's own dialog units cannot
  // be read (see README.md).
  std::optional<std::string> fontFace;
  WORD fontPoints = 8;
  std::optional<WORD> fontWeight;
  bool fontItalic = false;
};

void usage() {
  std::fputs(
      "usage: mkdriver COMMAND ARGS [options]\n"
      "  wait TITLE [timeout_ms]          wait-prefix PREFIX [timeout_ms]\n"
      "  gone TITLE [timeout_ms]          list [--all]\n"
      "  controls TITLE                   text TITLE ID [--raw] [--expect S]\n"
      "  enabled TITLE ID [--expect 0|1]  click TITLE ID [--force]\n"
      "  bmclick TITLE ID [--force]       close TITLE\n"
      "  maprect TITLE L T W H [--font FACE PT]\n"
      "  baseunits TITLE [--font FACE PT]\n"
      "  msgbox [timeout_ms]              dismiss [timeout_ms] [--button ID]\n"
      "  screenshot TITLE OUT.bmp\n"
      "options: --timeout MS  --pid PID  --not TITLE  --weight W  --italic\n"
      "TITLE may also be hwnd:0xHANDLE\n",
      stderr);
}

// Returns false (after printing a message) on a malformed command line.
bool parseArgs(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.command = argv[1];
  bool optionsEnded = false;
  for (int i = 2; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto next = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        fail("option %s needs a value", name);
        return nullptr;
      }
      return argv[++i];
    };
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || a.size() < 3 || a.substr(0, 2) != "--") {
      o.args.emplace_back(a);
      continue;
    }
    if (a == "--timeout") {
      const char* v = next("--timeout");
      if (!v) return false;
      const auto ms = parseMs(v);
      if (!ms) { fail("bad timeout: %s", v); return false; }
      o.timeoutMs = *ms;
    } else if (a == "--pid") {
      const char* v = next("--pid");
      if (!v) return false;
      const auto pid = parseInteger(v);
      if (!pid || *pid <= 0 || *pid > 0xFFFFFFFFLL) {
        fail("bad pid: %s", v);
        return false;
      }
      o.pid = static_cast<DWORD>(*pid);
    } else if (a == "--not") {
      const char* v = next("--not");
      if (!v) return false;
      o.notTitles.emplace_back(v);
    } else if (a == "--expect") {
      const char* v = next("--expect");
      if (!v) return false;
      o.expect = v;
    } else if (a == "--button") {
      const char* v = next("--button");
      if (!v) return false;
      o.button = parseControlId(v);
      if (!o.button) { fail("bad button id: %s", v); return false; }
    } else if (a == "--font") {
      if (i + 2 >= argc) {
        fail("%s needs FACE and POINTS", "--font");
        return false;
      }
      o.fontFace = argv[++i];
      const auto pt = parseInteger(argv[++i]);
      if (!pt || *pt < 0 || *pt > 0x7FFF) {
        fail("bad font size: %s", argv[i]);
        return false;
      }
      o.fontPoints = static_cast<WORD>(*pt);
    } else if (a == "--weight") {
      const char* v = next("--weight");
      if (!v) return false;
      const auto w = parseInteger(v);
      if (!w || *w < 0 || *w > 1000) { fail("bad weight: %s", v); return false; }
      o.fontWeight = static_cast<WORD>(*w);
    } else if (a == "--italic") {
      o.fontItalic = true;
    } else if (a == "--raw") {
      o.raw = true;
    } else if (a == "--force") {
      o.force = true;
    } else if (a == "--all") {
      o.all = true;
    } else {
      fail("unknown option %s", std::string(a));
      return false;
    }
  }
  return true;
}

bool expectArgs(const Options& o, std::size_t min, std::size_t max) {
  if (o.args.size() < min || o.args.size() > max) {
    fail("wrong number of arguments for '%s'", o.command);
    usage();
    return false;
  }
  return true;
}

// Applies an optional positional timeout argument at index `index`.
bool positionalTimeout(Options& o, std::size_t index) {
  if (o.args.size() <= index) return true;
  const auto ms = parseMs(o.args[index]);
  if (!ms) {
    fail("bad timeout: %s", o.args[index]);
    return false;
  }
  o.timeoutMs = *ms;
  return true;
}

// ---------------------------------------------------------------------------
// Window lookup

std::optional<HWND> parseHandleTitle(const std::string& title) {
  constexpr std::string_view kPrefix = "hwnd:";
  if (title.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  const std::string digits = title.substr(kPrefix.size());
  char* end = nullptr;
  const unsigned long long v = std::strtoull(digits.c_str(), &end, 16);
  if (digits.empty() || *end != '\0') return std::nullopt;
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
}

bool pidMatches(const Options& o, HWND h) {
  return o.pid == 0 || windowPid(h) == o.pid;
}

// One lookup pass for a visible top-level window titled `title`. When both a
// dialog and a message box carry the title (applications often use their
// name as message box caption) the non-message-box window wins, so
// TITLE-based commands keep addressing the main dialog while a box is open.
HWND findWindowOnce(const Options& o, const std::string& title) {
  if (const auto handle = parseHandleTitle(title)) {
    return IsWindow(*handle) ? *handle : nullptr;
  }
  HWND boxMatch = nullptr;
  for (HWND h : topLevelWindows()) {
    if (!IsWindowVisible(h) || !pidMatches(o, h)) continue;
    if (windowTitle(h) != title) continue;
    if (!isMessageBox(h)) return h;
    if (!boxMatch) boxMatch = h;
  }
  return boxMatch;
}

HWND waitForWindow(const Options& o, const std::string& title) {
  HWND found = nullptr;
  pollUntil(o.timeoutMs, [&] {
    found = findWindowOnce(o, title);
    return found != nullptr;
  });
  if (!found) {
    fail("no visible window titled \"%s\"", title);
  }
  return found;
}

HWND waitForControl(const Options& o, HWND dlg, WORD id) {
  HWND found = nullptr;
  pollUntil(o.timeoutMs, [&] {
    found = findChild(dlg, id);
    return found != nullptr || !IsWindow(dlg);
  });
  if (!found) fail("no control with id %s", std::to_string(id));
  return found;
}

HWND findMessageBoxOnce(const Options& o) {
  for (HWND h : topLevelWindows()) {
    if (!IsWindowVisible(h) || !pidMatches(o, h)) continue;
    if (!isMessageBox(h)) continue;
    const std::string title = windowTitle(h);
    bool excluded = false;
    for (const auto& t : o.notTitles) excluded = excluded || t == title;
    if (!excluded) return h;
  }
  return nullptr;
}

HWND waitForMessageBox(const Options& o) {
  HWND found = nullptr;
  pollUntil(o.timeoutMs, [&] {
    found = findMessageBoxOnce(o);
    return found != nullptr;
  });
  if (!found) fail("%s", "no message box appeared");
  return found;
}

// ---------------------------------------------------------------------------
// Dialog units

// Base units of a font, measured the way the dialog manager does it: a
// hidden dialog using that font is created in this process and asked with
// MapDialogRect. The face name "system" stands for a template without
// DS_SETFONT, i.e. the system font.
std::optional<std::pair<int, int>> probeBaseUnits(const Options& o) {
  mkdriver::FontSpec font;
  const std::string face = o.fontFace.value_or("");
  if (face != "system") {
    font.face = face;
    font.points = o.fontPoints;
    if (o.fontWeight || o.fontItalic) {
      font.extended = true;
      font.weight = o.fontWeight.value_or(FW_DONTCARE);
      font.italic = o.fontItalic;
    }
  }
  mkdriver::DialogTemplateBuilder tpl(WS_POPUP, 0, 0, 10, 10, "", font);
  HWND probe = CreateDialogIndirectParamA(
      GetModuleHandleA(nullptr), tpl.get(), nullptr,
      ignoreDialogMessage, 0);
  if (!probe) return std::nullopt;
  RECT rc{0, 0, 4, 8};
  const BOOL ok = MapDialogRect(probe, &rc);
  DestroyWindow(probe);
  if (!ok) return std::nullopt;
  return std::make_pair(static_cast<int>(rc.right), static_cast<int>(rc.bottom));
}

// Base units straight from the target dialog via MapDialogRect on its
// handle. Wine (8.0) refuses this for a dialog of another process, since it
// keeps the dialog data in the owning process only; then nullopt.
std::optional<std::pair<int, int>> nativeBaseUnits(HWND dlg) {
  RECT rc{0, 0, 4, 8};
  if (!MapDialogRect(dlg, &rc) || rc.right <= 0 || rc.bottom <= 0) {
    return std::nullopt;
  }
  return std::make_pair(static_cast<int>(rc.right), static_cast<int>(rc.bottom));
}

// ---------------------------------------------------------------------------
// Commands

int cmdWait(Options& o, bool prefix) {
  if (!expectArgs(o, 1, 2) || !positionalTimeout(o, 1)) return kUsage;
  const std::string& want = o.args[0];
  HWND found = nullptr;
  std::string title;
  pollUntil(o.timeoutMs, [&] {
    if (!prefix) {
      found = findWindowOnce(o, want);
      if (found) title = windowTitle(found);
      return found != nullptr;
    }
    for (HWND h : topLevelWindows()) {
      if (!IsWindowVisible(h) || !pidMatches(o, h)) continue;
      std::string t = windowTitle(h);
      if (t.compare(0, want.size(), want) == 0) {
        found = h;
        title = std::move(t);
        return true;
      }
    }
    return false;
  });
  if (!found) {
    fail(prefix ? "no visible window title starts with \"%s\""
                : "no visible window titled \"%s\"",
         want);
    return kNotMet;
  }
  if (prefix) {
    std::printf("%s\t%s\n", hwndHex(found).c_str(), escape(title).c_str());
  } else {
    std::printf("%s\n", hwndHex(found).c_str());
  }
  return kOk;
}

int cmdGone(Options& o) {
  if (!expectArgs(o, 1, 2) || !positionalTimeout(o, 1)) return kUsage;
  const std::string& title = o.args[0];
  const auto handle = parseHandleTitle(title);
  // Any top-level window counts here, hidden ones included: a dialog that
  // was only hidden has not gone away.
  const bool gone = pollUntil(o.timeoutMs, [&] {
    if (handle) return !IsWindow(*handle);
    for (HWND h : topLevelWindows()) {
      if (pidMatches(o, h) && windowTitle(h) == title) return false;
    }
    return true;
  });
  if (!gone) {
    fail("window \"%s\" still exists", title);
    return kNotMet;
  }
  return kOk;
}

int cmdList(Options& o) {
  if (!expectArgs(o, 0, 0)) return kUsage;
  for (HWND h : topLevelWindows()) {
    const bool visible = IsWindowVisible(h) != FALSE;
    if (!visible && !o.all) continue;
    if (!pidMatches(o, h)) continue;
    std::printf("%s\t%lu\t%d\t%s\t%s\n", hwndHex(h).c_str(),
                static_cast<unsigned long>(windowPid(h)), visible ? 1 : 0,
                className(h).c_str(), escape(windowTitle(h)).c_str());
  }
  return kOk;
}

int cmdControls(Options& o) {
  if (!expectArgs(o, 1, 1)) return kUsage;
  HWND dlg = waitForWindow(o, o.args[0]);
  if (!dlg) return kNotMet;
  RECT wr{}, cr{};
  GetWindowRect(dlg, &wr);
  GetClientRect(dlg, &cr);
  MapWindowPoints(dlg, HWND_DESKTOP, reinterpret_cast<POINT*>(&cr), 2);
  std::string out = "dialog\t" + hwndHex(dlg) + "\t" + rectFields(wr) + "\t" +
                    rectFields(cr) + "\t" + escape(windowTitle(dlg)) + "\n";
  for (HWND c : children(dlg)) {
    out += std::to_string(controlId(c)) + "\t" + className(c) + "\t" +
           hex32(windowStyle(c)) + "\t" + (IsWindowEnabled(c) ? "1" : "0") +
           "\t" + (IsWindowVisible(c) ? "1" : "0") + "\t" +
           rectFields(rectInClient(c, dlg)) + "\t" +
           escape(controlText(c)) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  return kOk;
}

int cmdText(Options& o) {
  if (!expectArgs(o, 2, 2)) return kUsage;
  const auto id = parseControlId(o.args[1]);
  if (!id) { fail("bad control id: %s", o.args[1]); return kUsage; }
  HWND dlg = waitForWindow(o, o.args[0]);
  if (!dlg) return kNotMet;
  HWND ctl = waitForControl(o, dlg, *id);
  if (!ctl) return kNotMet;
  std::string value;
  const bool matched = pollUntil(o.expect ? o.timeoutMs : 0, [&] {
    const std::string t = controlText(ctl);
    value = o.raw ? t : escape(t);
    return !o.expect || value == *o.expect;
  });
  std::printf("%s\n", value.c_str());
  if (!matched) {
    fail("text is not \"%s\"", *o.expect);
    return kNotMet;
  }
  return kOk;
}

int cmdEnabled(Options& o) {
  if (!expectArgs(o, 2, 2)) return kUsage;
  const auto id = parseControlId(o.args[1]);
  if (!id) { fail("bad control id: %s", o.args[1]); return kUsage; }
  if (o.expect && *o.expect != "0" && *o.expect != "1") {
    fail("--expect for enabled must be 0 or 1, not %s", *o.expect);
    return kUsage;
  }
  HWND dlg = waitForWindow(o, o.args[0]);
  if (!dlg) return kNotMet;
  HWND ctl = waitForControl(o, dlg, *id);
  if (!ctl) return kNotMet;
  std::string value;
  const bool matched = pollUntil(o.expect ? o.timeoutMs : 0, [&] {
    value = IsWindowEnabled(ctl) ? "1" : "0";
    return !o.expect || value == *o.expect;
  });
  std::printf("%s\n", value.c_str());
  if (!matched) {
    fail("enabled state is not %s", *o.expect);
    return kNotMet;
  }
  return kOk;
}

// Presses a button the way a user's click ends up: WM_COMMAND/BN_CLICKED
// posted to the dialog (`viaBmClick` false) or BM_CLICK posted to the button.
// Both are posted, so the command returns before the handler runs. A
// disabled or hidden button cannot be clicked by a user, so it is refused
// unless --force is given.
int cmdClick(Options& o, bool viaBmClick) {
  if (!expectArgs(o, 2, 2)) return kUsage;
  const auto id = parseControlId(o.args[1]);
  if (!id) { fail("bad control id: %s", o.args[1]); return kUsage; }
  HWND dlg = waitForWindow(o, o.args[0]);
  if (!dlg) return kNotMet;
  HWND ctl = waitForControl(o, dlg, *id);
  if (!ctl) return kNotMet;
  if (!o.force) {
    if (!IsWindowEnabled(ctl)) {
      fail("control %s is disabled (use --force to send anyway)", o.args[1]);
      return kFailed;
    }
    if (!IsWindowVisible(ctl)) {
      fail("control %s is hidden (use --force to send anyway)", o.args[1]);
      return kFailed;
    }
  }
  const BOOL posted =
      viaBmClick
          ? PostMessageA(ctl, BM_CLICK, 0, 0)
          : PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(*id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(ctl));
  if (!posted) {
    fail("PostMessage failed (error %s)", std::to_string(GetLastError()));
    return kFailed;
  }
  return kOk;
}

int cmdClose(Options& o) {
  if (!expectArgs(o, 1, 1)) return kUsage;
  HWND dlg = waitForWindow(o, o.args[0]);
  if (!dlg) return kNotMet;
  if (!PostMessageA(dlg, WM_CLOSE, 0, 0)) {
    fail("PostMessage failed (error %s)", std::to_string(GetLastError()));
    return kFailed;
  }
  return kOk;
}

// Base units for `dlg`: those of --font when given (measured with a probe
// dialog in this process), else the target's own via MapDialogRect.
std::optional<std::pair<int, int>> baseUnitsFor(const Options& o, HWND dlg) {
  if (o.fontFace) return probeBaseUnits(o);
  return nativeBaseUnits(dlg);
}

int cmdMapRect(Options& o) {
  if (!expectArgs(o, 5, 5)) return kUsage;
  long v[4] = {};
  for (int i = 0; i < 4; ++i) {
    const auto n = parseInteger(o.args[static_cast<std::size_t>(i) + 1]);
    if (!n || *n < SHRT_MIN || *n > SHRT_MAX) {
      fail("bad dialog-unit value: %s", o.args[static_cast<std::size_t>(i) + 1]);
      return kUsage;
    }
    v[i] = static_cast<long>(*n);
  }
  HWND dlg = waitForWindow(o, o.args[0]);
  if (!dlg) return kNotMet;
  const auto units = baseUnitsFor(o, dlg);
  if (!units) {
    fail("%s",
         o.fontFace ? "could not measure the --font dialog units"
                    : "MapDialogRect does not work on this window from another "
                      "process here; pass --font FACE POINTS of its template");
    return kFailed;
  }
  // Position and size are converted separately, exactly as the dialog
  // manager does when it creates a control from a template.
  const int x = MulDiv(static_cast<int>(v[0]), units->first, 4);
  const int y = MulDiv(static_cast<int>(v[1]), units->second, 8);
  const int w = MulDiv(static_cast<int>(v[2]), units->first, 4);
  const int h = MulDiv(static_cast<int>(v[3]), units->second, 8);
  std::printf("%d\t%d\t%d\t%d\n", x, y, x + w, y + h);
  return kOk;
}

int cmdBaseUnits(Options& o) {
  if (!expectArgs(o, 1, 1)) return kUsage;
  HWND dlg = waitForWindow(o, o.args[0]);
  if (!dlg) return kNotMet;
  if (const auto native = nativeBaseUnits(dlg)) {
    std::printf("native\t%d\t%d\n", native->first, native->second);
  } else {
    std::printf("native\tunavailable\n");
  }
  if (o.fontFace) {
    const auto font = probeBaseUnits(o);
    if (!font) {
      fail("%s", "could not measure the --font dialog units");
      return kFailed;
    }
    std::printf("font\t%d\t%d\n", font->first, font->second);
  }
  return kOk;
}

std::string describeMessageBox(HWND box) {
  std::string out = "caption\t" + escape(windowTitle(box)) + "\n";
  HWND textCtl = messageTextControl(box);
  out += "text\t" + escape(textCtl ? controlText(textCtl) : "") + "\n";
  out += std::string("icon\t") + (hasIcon(box) ? "1" : "0") + "\n";
  for (HWND b : visibleButtons(box)) {
    out += "button\t" + std::to_string(controlId(b)) + "\t" +
           escape(controlText(b)) + "\n";
  }
  out += "hwnd\t" + hwndHex(box) + "\n";
  out += "pid\t" + std::to_string(windowPid(box)) + "\n";
  return out;
}

int cmdMsgBox(Options& o) {
  if (!expectArgs(o, 0, 1) || !positionalTimeout(o, 0)) return kUsage;
  HWND box = waitForMessageBox(o);
  if (!box) return kNotMet;
  std::fputs(describeMessageBox(box).c_str(), stdout);
  return kOk;
}

// Presses a message box button: --button ID, else OK, else Cancel, else the
// first visible button. Then waits until the box is hidden or destroyed.
int cmdDismiss(Options& o) {
  if (!expectArgs(o, 0, 1) || !positionalTimeout(o, 0)) return kUsage;
  HWND box = waitForMessageBox(o);
  if (!box) return kNotMet;
  std::fputs(describeMessageBox(box).c_str(), stdout);
  const std::vector<HWND> buttons = visibleButtons(box);
  HWND target = nullptr;
  auto byId = [&](WORD id) -> HWND {
    for (HWND b : buttons) {
      if (controlId(b) == id) return b;
    }
    return nullptr;
  };
  if (o.button) {
    target = byId(*o.button);
    if (!target) {
      fail("message box has no button %s", std::to_string(*o.button));
      return kFailed;
    }
  } else {
    target = byId(IDOK);
    if (!target) target = byId(IDCANCEL);
    if (!target && !buttons.empty()) target = buttons.front();
    if (!target) {
      fail("%s", "message box has no visible button");
      return kFailed;
    }
  }
  const WORD id = controlId(target);
  if (!PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    reinterpret_cast<LPARAM>(target))) {
    fail("PostMessage failed (error %s)", std::to_string(GetLastError()));
    return kFailed;
  }
  const bool closed = pollUntil(o.timeoutMs, [&] {
    return !IsWindow(box) || !IsWindowVisible(box);
  });
  std::fflush(stdout);
  if (!closed) {
    fail("%s", "message box did not close");
    return kNotMet;
  }
  std::printf("pressed\t%u\n", static_cast<unsigned>(id));
  return kOk;
}

bool writeBmp(const char* path, int width, int height,
              const std::vector<BYTE>& pixels) {
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = width;
  ih.biHeight = height;  // positive: rows stored bottom-up
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = static_cast<DWORD>(pixels.size());
  fh.bfType = 0x4D42;  // "BM"
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 &&
            std::fwrite(&ih, sizeof ih, 1, f) == 1 &&
            std::fwrite(pixels.data(), 1, pixels.size(), f) == pixels.size();
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

// Copies the window's screen area (frame included) into a 24-bit BMP. A copy
// from the screen DC works for windows of other processes; PrintWindow
// would need the target to paint into our DC. Whatever covers the window
// on screen is captured too.
int cmdScreenshot(Options& o) {
  if (!expectArgs(o, 2, 2)) return kUsage;
  HWND wnd = waitForWindow(o, o.args[0]);
  if (!wnd) return kNotMet;
  RECT rc{};
  GetWindowRect(wnd, &rc);
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  if (width <= 0 || height <= 0) {
    fail("%s", "window has an empty rectangle");
    return kFailed;
  }
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
  bool ok = screen && mem && bmp;
  std::vector<BYTE> pixels;
  if (ok) {
    HGDIOBJ old = SelectObject(mem, bmp);
    ok = BitBlt(mem, 0, 0, width, height, screen, rc.left, rc.top,
                SRCCOPY | CAPTUREBLT) != FALSE;
    SelectObject(mem, old);
  }
  if (ok) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    pixels.resize(stride * static_cast<std::size_t>(height));
    ok = GetDIBits(mem, bmp, 0, static_cast<UINT>(height), pixels.data(), &bi,
                   DIB_RGB_COLORS) == height;
  }
  if (bmp) DeleteObject(bmp);
  if (mem) DeleteDC(mem);
  if (screen) ReleaseDC(nullptr, screen);
  if (!ok) {
    fail("%s", "could not copy the window from the screen");
    return kFailed;
  }
  if (!writeBmp(o.args[1].c_str(), width, height, pixels)) {
    fail("cannot write %s", o.args[1]);
    return kFailed;
  }
  std::printf("%d\t%d\n", width, height);
  return kOk;
}

int run(int argc, char** argv) {
  Options o;
  if (!parseArgs(argc, argv, o)) {
    usage();
    return kUsage;
  }
  const std::string& c = o.command;
  if (c == "wait") return cmdWait(o, false);
  if (c == "wait-prefix") return cmdWait(o, true);
  if (c == "gone") return cmdGone(o);
  if (c == "list") return cmdList(o);
  if (c == "controls") return cmdControls(o);
  if (c == "text") return cmdText(o);
  if (c == "enabled") return cmdEnabled(o);
  if (c == "click") return cmdClick(o, false);
  if (c == "bmclick") return cmdClick(o, true);
  if (c == "close") return cmdClose(o);
  if (c == "maprect") return cmdMapRect(o);
  if (c == "baseunits") return cmdBaseUnits(o);
  if (c == "msgbox") return cmdMsgBox(o);
  if (c == "dismiss") return cmdDismiss(o);
  if (c == "screenshot") return cmdScreenshot(o);
  if (c == "help" || c == "--help" || c == "-h") {
    usage();
    return kOk;
  }
  fail("unknown command '%s'", c);
  usage();
  return kUsage;
}

}  // namespace

int main(int argc, char** argv) {
  // LF line endings on stdout, also when it is a pipe read by a Unix shell.
  _setmode(_fileno(stdout), _O_BINARY);
  int rc = kFailed;
  try {
    rc = run(argc, argv);
  } catch (...) {
    std::fputs("mkdriver: internal error\n", stderr);
    rc = kFailed;
  }
  std::fflush(stdout);
  return rc;
}
