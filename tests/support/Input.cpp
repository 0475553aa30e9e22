#include "Input.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "Testutil.h"
#include "Winwait.h"

namespace {

using TResult = ::testing::AssertionResult;

constexpr DWORD kMoveTimeoutMs = 2000;
constexpr DWORD kResendMs = 300;
constexpr DWORD kSequenceTimeoutMs = 30000;

TResult Sent(UINT sent, UINT wanted, const char* what) {
  if (sent == wanted) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "SendInput (" << what << ") took " << sent << " of " << wanted
                                       << " events, error " << GetLastError();
}

// Marks our own mouse events for the echo filter.
constexpr ULONG_PTR kOwnInput = 0x4E42454E;

INPUT MouseInput(DWORD flags, DWORD data = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  in.mi.mouseData = data;
  in.mi.dwExtraInfo = kOwnInput;
  return in;
}

// Every cursor move makes Wine warp the X pointer, and the virtual desktop
// (another process) sends that position back as a move of its own, at times
// tens of milliseconds later, after newer moves: the cursor would jump back.
// A low-level hook of the test's thread drops every move that is not ours.
HHOOK gEchoFilter = nullptr;

LRESULT CALLBACK EchoFilter(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION && w == WM_MOUSEMOVE && reinterpret_cast<const MSLLHOOKSTRUCT*>(l)->dwExtraInfo != kOwnInput)
    return 1;
  return CallNextHookEx(gEchoFilter, code, w, l);
}

// Installed once, on the thread that pumps while the input is sent.
void EnsureEchoFilter() {
  if (!gEchoFilter) gEchoFilter = SetWindowsHookExA(WH_MOUSE_LL, EchoFilter, GetModuleHandleA(nullptr), 0);
}

// Absolute coordinates: 0..65535 over the virtual desktop, rounded up so
// that Wine's (n * size) >> 16 lands on the pixel itself.
INPUT AbsoluteMove(POINT p) {
  int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  INPUT in = MouseInput(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK);
  in.mi.dx = static_cast<LONG>((static_cast<int64_t>(p.x - vx) * 65536 + vw - 1) / vw);
  in.mi.dy = static_cast<LONG>((static_cast<int64_t>(p.y - vy) * 65536 + vh - 1) / vh);
  return in;
}

DWORD DownFlag(TMouseButton b) {
  return b == mbLeft ? MOUSEEVENTF_LEFTDOWN : b == mbRight ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_MIDDLEDOWN;
}
DWORD UpFlag(TMouseButton b) {
  return b == mbLeft ? MOUSEEVENTF_LEFTUP : b == mbRight ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_MIDDLEUP;
}

// A press that carries its place: a move echoed late, after the cursor
// settled, cannot carry the press off p.
INPUT PressAt(POINT p, TMouseButton b) {
  INPUT in = AbsoluteMove(p);
  in.mi.dwFlags |= DownFlag(b);
  return in;
}

bool IsExtendedKey(WORD vk) {
  switch (vk) {
    case VK_RCONTROL: case VK_RMENU: case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN:
    case VK_APPS: case VK_LWIN: case VK_RWIN: case VK_DIVIDE: case VK_NUMLOCK: case VK_SNAPSHOT:
      return true;
    default:
      return false;
  }
}

INPUT KeyInput(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtendedKey(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  return in;
}

INPUT UnicodeInput(wchar_t c, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wScan = c;
  in.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
  return in;
}

TResult SendEvents(std::vector<INPUT> events, const char* what) {
  if (events.empty()) return ::testing::AssertionSuccess();
  UINT n = SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
  return Sent(n, static_cast<UINT>(events.size()), what);
}

bool CursorAt(POINT p) {
  POINT c;
  return GetCursorPos(&c) && c.x == p.x && c.y == p.y;
}

// A key of the keyboard (not a mouse button) is down.
bool KeyHeld() {
  for (int vk = VK_BACK; vk <= 0xFE; ++vk)
    if (GetAsyncKeyState(vk) & 0x8000) return true;
  return false;
}

// Wine keeps the cursor twice: its own, where input goes, and the display's
// pointer, which GetCursorPos reads back once the cursor has rested for
// 100 ms. A move injected while a low-level hook runs (the echo filter) takes
// effect only after the hook, so Wine never carries it to the display: the
// pointer would stay where it was, and every GetCursorPos after a rest (the
// program's, the settling below) and every move the display reports (a
// window mapped or unmapped under the pointer) would put the cursor back
// there. SetCursorPos moves the display's pointer too; the injected move
// after it is the input that hooks and the program see. But as the display's
// pointer crosses its windows, Wine takes the keys' state from the display's
// keyboard, where the keys held by this input are up: while one is held (Ctrl
// in a drag), the display's pointer stays.
TResult SendMove(POINT p) {
  if (!KeyHeld()) SetCursorPos(p.x, p.y);
  return SendEvents({AbsoluteMove(p)}, "move");
}

// On the input thread: move, then wait until the cursor rests at p (two
// reads in a row), sending the move again when an echo carried it away.
TResult MoveAndSettle(POINT p) {
  if (TResult r = SendMove(p); !r) return r;
  DWORD start = GetTickCount(), sent = start;
  int stable = 0;
  while (GetTickCount() - start < kMoveTimeoutMs) {
    Sleep(5);
    stable = CursorAt(p) ? stable + 1 : 0;
    if (stable >= 2) return ::testing::AssertionSuccess();
    if (stable == 0 && GetTickCount() - sent >= kResendMs) {
      SendMove(p);
      sent = GetTickCount();
    }
  }
  POINT c{};
  GetCursorPos(&c);
  return ::testing::AssertionFailure() << "the cursor did not rest at (" << p.x << "," << p.y << ") within "
                                       << kMoveTimeoutMs << " ms; it is at (" << c.x << "," << c.y << ")";
}

// Runs the sequence on a thread of its own while this thread pumps, so that
// a modal loop entered on a button press or a move (menus, drag and drop)
// still gets the rest of the input; then waits until it was processed.
TResult RunSequence(const std::function<TResult()>& sequence) {
  EnsureEchoFilter();
  std::atomic<bool> done{false};
  TResult result = ::testing::AssertionSuccess();
  DWORD pumping = GetCurrentThreadId();
  std::thread worker([&] {
    result = sequence();
    done = true;
    PostThreadMessageA(pumping, WM_NULL, 0, 0);  // the pump may be waiting for a message
  });
  bool finished = WaitUntil([&] { return done.load(); }, kSequenceTimeoutMs);
  worker.join();
  if (!finished) return ::testing::AssertionFailure() << "input sequence did not end within " << kSequenceTimeoutMs << " ms";
  WaitInputProcessed();
  return result;
}

// The last press of a click, drag or gesture: a press near it within the
// double-click time pairs with it, whatever the helper calls them.
struct TLastClick {
  POINT at{-100000, -100000};
  DWORD tick = 0;
  TMouseButton button = mbLeft;
} gLastClick;

// Waits out the double-click time when this press would pair with the last.
void KeepClicksApart(POINT p, TMouseButton button) {
  const TLastClick& l = gLastClick;
  if (l.button != button) return;
  if (std::abs(l.at.x - p.x) > GetSystemMetrics(SM_CXDOUBLECLK) ||
      std::abs(l.at.y - p.y) > GetSystemMetrics(SM_CYDOUBLECLK))
    return;
  DWORD elapsed = GetTickCount() - l.tick, wait = GetDoubleClickTime() + 50;
  if (elapsed < wait) PumpFor(wait - elapsed);
}

void RememberClick(POINT p, TMouseButton button) { gLastClick = {p, GetTickCount(), button}; }

TResult ClickAtScreen(POINT p, TMouseButton button, int clicks) {
  KeepClicksApart(p, button);
  TResult r = RunSequence([&] {
    if (TResult m = MoveAndSettle(p); !m) return m;
    std::vector<INPUT> ev;
    for (int i = 0; i < clicks; ++i) {
      ev.push_back(PressAt(p, button));
      ev.push_back(MouseInput(UpFlag(button)));
    }
    return SendEvents(ev, "click");
  });
  RememberClick(p, button);
  return r;
}

TResult ClickAt(HWND wnd, POINT client, TMouseButton button, int clicks) {
  if (TResult r = BringToFront(wnd); !r) return r;
  return ClickAtScreen(ClientPoint(wnd, client.x, client.y), button, clicks);
}

POINT ClientCentre(HWND wnd) {
  RECT r{};
  GetClientRect(wnd, &r);
  return {(r.right - r.left) / 2, (r.bottom - r.top) / 2};
}

// No other window above root but topmost ones and root's own popups.
bool OnTop(HWND root) {
  for (HWND w : TopWindows(true, true)) {
    if (w == root) return true;
    if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) continue;
    HWND owner = w;
    while (owner && owner != root) owner = GetWindow(owner, GW_OWNER);
    if (!owner) return false;
  }
  return false;
}

}  // namespace

::testing::AssertionResult BringToFront(HWND wnd) {
  HWND root = GetAncestor(wnd, GA_ROOT);
  if (!root || !IsWindow(root)) return ::testing::AssertionFailure() << "no window to bring to the front";
  if (IsIconic(root)) ShowWindow(root, SW_RESTORE);
  if (GetForegroundWindow() != root || !OnTop(root)) SetForegroundWindow(root);
  // Wine raises the window a little after it reports it in the foreground.
  if (!WaitUntil([&] { return GetForegroundWindow() == root && OnTop(root); }, 2000))
    return ::testing::AssertionFailure() << DescribeWindow(root) << " did not come to the foreground and the top; "
                                         << "the foreground is " << DescribeWindow(GetForegroundWindow())
                                         << ", the windows front first " << DescribeWindows(TopWindows(true, true));
  ProcessQueuedMessages();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult FocusWindow(HWND wnd) {
  if (TResult r = BringToFront(wnd); !r) return r;
  SetFocus(wnd);
  if (!WaitUntil([&] { return GetFocus() == wnd; }, 2000))
    return ::testing::AssertionFailure() << DescribeWindow(wnd) << " did not take the focus; it is at "
                                         << DescribeWindow(GetFocus());
  return ::testing::AssertionSuccess();
}

POINT ClientPoint(HWND wnd, int x, int y) {
  POINT p{x, y};
  ClientToScreen(wnd, &p);
  return p;
}

POINT CentreOf(HWND wnd) {
  POINT c = ClientCentre(wnd);
  return ClientPoint(wnd, c.x, c.y);
}

::testing::AssertionResult MoveTo(POINT screen) {
  return RunSequence([&] { return MoveAndSettle(screen); });
}

::testing::AssertionResult MouseDown(TMouseButton button) {
  return RunSequence([&] { return SendEvents({MouseInput(DownFlag(button))}, "button down"); });
}

::testing::AssertionResult MouseUp(TMouseButton button) {
  return RunSequence([&] { return SendEvents({MouseInput(UpFlag(button))}, "button up"); });
}

::testing::AssertionResult Click(HWND wnd, POINT client, TMouseButton button) {
  return ClickAt(wnd, client, button, 1);
}
::testing::AssertionResult Click(HWND wnd, TMouseButton button) { return ClickAt(wnd, ClientCentre(wnd), button, 1); }
::testing::AssertionResult ClickOnScreen(POINT screen, TMouseButton button) { return ClickAtScreen(screen, button, 1); }
::testing::AssertionResult RightClick(HWND wnd, POINT client) { return ClickAt(wnd, client, mbRight, 1); }
::testing::AssertionResult RightClick(HWND wnd) { return ClickAt(wnd, ClientCentre(wnd), mbRight, 1); }
::testing::AssertionResult DoubleClick(HWND wnd, POINT client) { return ClickAt(wnd, client, mbLeft, 2); }
::testing::AssertionResult DoubleClick(HWND wnd) { return ClickAt(wnd, ClientCentre(wnd), mbLeft, 2); }

::testing::AssertionResult Drag(HWND wnd, POINT from, POINT to, int steps, TMouseButton button) {
  if (TResult r = BringToFront(wnd); !r) return r;
  return DragOnScreen(ClientPoint(wnd, from.x, from.y), ClientPoint(wnd, to.x, to.y), steps, button);
}

::testing::AssertionResult DragOnScreen(POINT a, POINT b, int steps, TMouseButton button) {
  if (steps < 1) steps = 1;
  KeepClicksApart(a, button);
  DWORD pressed = 0;
  TResult r = RunSequence([&] {
    if (TResult m = MoveAndSettle(a); !m) return m;
    if (TResult d = SendEvents({MouseInput(DownFlag(button))}, "button down"); !d) return d;
    pressed = GetTickCount();
    TResult moved = ::testing::AssertionSuccess();
    for (int i = 1; i <= steps && moved; ++i) {
      POINT p{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps};
      moved = MoveAndSettle(p);
    }
    // The button comes up even when a move failed, so nothing stays pressed.
    TResult up = SendEvents({MouseInput(UpFlag(button))}, "button up");
    return !moved ? moved : up;
  });
  if (pressed) gLastClick = {a, pressed, button};
  return r;
}

::testing::AssertionResult Gesture(HWND wnd, const std::vector<TGestureStep>& steps) {
  if (TResult r = BringToFront(wnd); !r) return r;
  // Where each press goes: the cursor's place, then each move's.
  POINT at{};
  GetCursorPos(&at);
  POINT first = at;
  for (const TGestureStep& s : steps) {
    if (s.Kind == TGestureStep::Move) first = ClientPoint(wnd, s.At.x, s.At.y);
    if (s.Kind != TGestureStep::ButtonDown) continue;
    KeepClicksApart(first, s.Button);
    break;
  }
  TLastClick pressed;
  TResult r = RunSequence([&] {
    TResult result = ::testing::AssertionSuccess();
    std::vector<TMouseButton> held;
    for (const TGestureStep& s : steps) {
      switch (s.Kind) {
        case TGestureStep::Move:
          at = ClientPoint(wnd, s.At.x, s.At.y);
          result = MoveAndSettle(at);
          break;
        case TGestureStep::ButtonDown:
          result = SendEvents({MouseInput(DownFlag(s.Button))}, "button down");
          held.push_back(s.Button);
          pressed = {at, GetTickCount(), s.Button};
          break;
        case TGestureStep::ButtonUp:
          result = SendEvents({MouseInput(UpFlag(s.Button))}, "button up");
          held.erase(std::remove(held.begin(), held.end(), s.Button), held.end());
          break;
        case TGestureStep::KeyDown:
        case TGestureStep::KeyUp:
          result = SendEvents({KeyInput(s.Key, s.Kind == TGestureStep::KeyUp)}, "key");
          Sleep(60);
          break;
        case TGestureStep::Until:
          if (!WaitUntil(s.Done, 3000)) result = ::testing::AssertionFailure() << "a gesture's wait ran out";
          break;
      }
      if (!result) break;
    }
    for (TMouseButton b : held) SendEvents({MouseInput(UpFlag(b))}, "button up");
    return result;
  });
  if (pressed.tick) gLastClick = pressed;
  return r;
}

namespace {
// Each character through its virtual key with the modifiers the layout
// needs; as KEYEVENTF_UNICODE where the layout has no key for it, or where it
// needs a modifier and unshifted is set.
TResult TypeCharacters(const String& text, bool unshifted) {
  std::wstring wide = StringToWide(text);
  std::vector<INPUT> ev;
  for (wchar_t c : wide) {
    SHORT scan = c == L'\n' ? SHORT(VK_RETURN) : VkKeyScanW(c);
    int shifts = scan == -1 ? 0 : (scan >> 8) & 7;
    if (scan == -1 || (scan & 0xFF) == 0xFF || (unshifted && shifts)) {
      ev.push_back(UnicodeInput(c, false));
      ev.push_back(UnicodeInput(c, true));
      continue;
    }
    WORD vk = static_cast<WORD>(scan & 0xFF);
    std::vector<WORD> mods;
    if (shifts & 1) mods.push_back(VK_SHIFT);
    if (shifts & 2) mods.push_back(VK_CONTROL);
    if (shifts & 4) mods.push_back(VK_MENU);
    for (WORD m : mods) ev.push_back(KeyInput(m, false));
    ev.push_back(KeyInput(vk, false));
    ev.push_back(KeyInput(vk, true));
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) ev.push_back(KeyInput(*it, true));
  }
  return RunSequence([&] { return SendEvents(ev, "typing"); });
}
}  // namespace

::testing::AssertionResult TypeText(const String& text) { return TypeCharacters(text, false); }

::testing::AssertionResult TypeTextWithoutModifiers(const String& text) { return TypeCharacters(text, true); }

::testing::AssertionResult TypeInto(HWND wnd, const String& text) {
  if (TResult r = FocusWindow(wnd); !r) return r;
  return TypeText(text);
}

::testing::AssertionResult KeyChord(std::initializer_list<WORD> keys) {
  std::vector<INPUT> ev;
  for (WORD k : keys) ev.push_back(KeyInput(k, false));
  for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) ev.push_back(KeyInput(*it, true));
  return RunSequence([&] { return SendEvents(ev, "keys"); });
}

void WaitInputProcessed(DWORD timeoutMs) {
  int quiet = 0;
  uint64_t deadline = GetTickCount64() + timeoutMs;
  do {
    ProcessQueuedMessages();
    quiet = HIWORD(GetQueueStatus(QS_INPUT)) == 0 ? quiet + 1 : 0;
    if (quiet < 2) PumpFor(5);
  } while (quiet < 2 && GetTickCount64() < deadline);
}
