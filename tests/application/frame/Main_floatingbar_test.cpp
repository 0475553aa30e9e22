// A toolbar made in the Customize window floats above the main window
// whatever is clicked in its panes and in a connection window, when the
// window is minimised and restored with its caption's buttons, when the
// connection window closes, and after the layout is loaded again into a
// new main window, all by real input against a scripted server.
#include <gtest/gtest.h>

#include <functional>

#include "../connections/Childtest.h"
#include "bars/Dxbarcontrols.h"
#include "bars/Dxbarstore.h"
#include "bars/customize/Dxbarcustform.h"
#include "classlib/Registry.h"
#include "support/Barwatch.h"
#include "support/Input.h"
#include "support/Modal.h"
#include "support/Pixels.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

const char kLayoutKey[] = "\\Software\\Quellmark\\Nembra3-test\\MainFloatingBar";

// The main window's bars saved to and loaded from a key of the test's own.
class TTestKeyLayout : public TdxBarLayoutStore {
 public:
  TTestKeyLayout() : previous_(dxBarSetLayoutStore(this)) { DeleteKey(); }
  ~TTestKeyLayout() override {
    dxBarSetLayoutStore(previous_);
    DeleteKey();
  }
  TTestKeyLayout(const TTestKeyLayout&) = delete;
  TTestKeyLayout& operator=(const TTestKeyLayout&) = delete;
  void LoadFromRegistry(TdxBarManager* m, const String&) override {
    dxBarStandardLayoutStore()->LoadFromRegistry(m, kLayoutKey);
  }
  void SaveToRegistry(TdxBarManager* m, const String&) override {
    dxBarStandardLayoutStore()->SaveToRegistry(m, kLayoutKey);
  }

 private:
  static void DeleteKey() {
    TRegistry r;
    r.DeleteKey(kLayoutKey);
  }
  TdxBarLayoutStore* previous_;
};

// The centre of the caption's button with this hit-test code, in screen
// coordinates, as the window lays its caption out (also a minimised one):
// on the middle row of the caption, found down the window's middle.
POINT CaptionButton(HWND wnd, LRESULT hit) {
  RECT r{};
  GetWindowRect(wnd, &r);
  auto test = [wnd](LONG x, LONG y) { return SendMessageA(wnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  const LONG middle = (r.left + r.right) / 2;
  LONG top = r.top;
  while (top < r.bottom && test(middle, top) != HTCAPTION) ++top;
  LONG bottom = top;
  while (bottom < r.bottom && test(middle, bottom) == HTCAPTION) ++bottom;
  const LONG y = (top + bottom) / 2;
  LONG left = r.left;
  while (left < r.right && test(left, y) != hit) ++left;
  LONG right = left;
  while (right < r.right && test(right, y) == hit) ++right;
  if (left == r.right) return POINT{-1, -1};
  return POINT{(left + right) / 2, y};
}

class MainFloatingBar : public ChildTest {
 protected:
  // The bar's window is above the main window in the platform's order, not
  // above every program's, and the screen shows the bar where it is: its
  // caption strip in the active caption's colour, its client area in the
  // face colour.
  ::testing::AssertionResult BarOnTop(TdxBar* bar) const {
    TdxBarControl* c = bar->Control();
    if (!c || !c->HandleAllocated() || !IsWindowVisible(c->Handle()))
      return ::testing::AssertionFailure() << "the bar's window is not shown";
    HWND wnd = c->Handle(), frame = form->Handle();
    if (GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST)
      return ::testing::AssertionFailure() << "the bar is above every program's windows (topmost)";
    bool above = false;
    for (HWND w = GetWindow(frame, GW_HWNDPREV); w && !above; w = GetWindow(w, GW_HWNDPREV)) above = w == wnd;
    if (!above)
      return ::testing::AssertionFailure() << "the main window is above the bar; the windows front first "
                                           << DescribeWindows(TopWindows(true, true));
    RECT window{}, client{};
    GetWindowRect(wnd, &window);
    GetClientRect(wnd, &client);
    MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The caption without its close button, and the client area.
    RECT caption{window.left + 4, window.top + 4, window.right - 24, client.top - 2};
    TDibSurface strip = CaptureScreen(caption), body = CaptureScreen(client);
    int captionPixels = CountColor(strip, GetSysColor(COLOR_ACTIVECAPTION));
    int facePixels = CountColor(body, GetSysColor(COLOR_BTNFACE));
    if (strip.Empty() || captionPixels * 2 < strip.Width() * strip.Height())
      return ::testing::AssertionFailure() << "the screen does not show the bar's caption (" << captionPixels << " of "
                                           << strip.Width() * strip.Height() << " pixels)";
    if (body.Empty() || facePixels * 3 < body.Width() * body.Height())
      return ::testing::AssertionFailure() << "the screen does not show the bar's buttons (" << facePixels << " of "
                                           << body.Width() * body.Height() << " pixels)";
    return ::testing::AssertionSuccess();
  }
  // Once the step's event has come (done holds: the input handled, the
  // focus moved, the window restored), the bar is on top before the watch
  // has ticked twice.
  ::testing::AssertionResult StaysOnTop(TdxBar* bar, const std::function<bool()>& done) const {
    if (!WaitUntil(done, 5000)) return ::testing::AssertionFailure() << "the step's event did not come";
    return TWatchTicks::WithinTwoTicks([&] { return BarOnTop(bar); });
  }
  // The keyboard focus is in wnd or in a window inside it.
  static std::function<bool()> FocusIn(HWND wnd) {
    return [wnd] { return GetFocus() == wnd || IsChild(wnd, GetFocus()); };
  }
  // A click at a point of a window that the bar does not cover.
  ::testing::AssertionResult ClickBeside(TdxBar* bar, HWND wnd, POINT client) const {
    POINT p = client;
    ClientToScreen(wnd, &p);
    RECT r{};
    GetWindowRect(bar->Control()->Handle(), &r);
    if (PtInRect(&r, p)) return ::testing::AssertionFailure() << "the bar covers the point clicked";
    return Click(wnd, client);
  }
};

}  // namespace

TEST_F(MainFloatingBar, ANewToolbarStaysAboveTheMainWindowWhateverIsClickedAndAfterARestart) {
  TTestKeyLayout layout;
  TWatchTicks ticks;
  ForceDirectories(local + "\\folder");
  WriteFileBytes(local + "\\a.txt", "a");
  TFtpScript script;
  script.Listing = UnixLine("b.txt", 5) + UnixLine("sub", 0, true);
  TFtpScriptServer& server = StartServer(script);
  WriteProfile("Floating", {{"HostName", "127.0.0.1"}, {"UserName", "nembraftp"}, {"PassWord", "secret"},
                            {"Port", IntToStr(server.Port())}, {"Passive", "1"}});
  {
    OpenMain();
    TScopedMainForm mainForm(form.get());
    TFormMdi* child = Open("Floating");
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(WaitIdle(child));

    // View > Customize Toolbars..., New..., its name taken with OK.
    ASSERT_TRUE(MenuCommand(1, 4));
    ASSERT_TRUE(WaitFor([] { return dxBarCustomizingForm() != nullptr; }));
    TdxBarCustomizingForm* c = dxBarCustomizingForm();
    // Where the new bar floats over the local panes.
    c->SetBounds(450, 90, c->Width(), c->Height());
    ASSERT_TRUE(WaitForeground(c->Handle()));
    TModalDriver modal;
    modal.Window("Custom ").Press("OK");
    ASSERT_TRUE(Click(c->BBarNew->Handle()));
    ASSERT_TRUE(modal.Finish());
    TdxBar* bar = form->Bar1->BarByCaption("Custom 1");
    ASSERT_TRUE(bar && bar->Control());
    ASSERT_EQ(bar->DockingStyle(), dsNone);

    // Download dragged from the Files bar onto the new one, then Esc.
    TdxBar* files = form->Bar1->BarByCaption("Files");
    TdxBarItemLink* download = nullptr;
    for (int i = 0; i < files->ItemLinks()->Count(); ++i)
      if (files->ItemLinks()->Items(i)->Item()->Action() == form->ActionDownloadFile) download = files->ItemLinks()->Items(i);
    ASSERT_NE(download, nullptr);
    TRect from = download->Control()->Parent()->GetItemScreenRect(download->Control());
    RECT to{};
    GetClientRect(bar->Control()->Handle(), &to);
    POINT a{(from.left + from.right) / 2, (from.top + from.bottom) / 2}, b{to.right / 2, to.bottom / 2};
    ClientToScreen(bar->Control()->Handle(), &b);
    // By screen points: the new bar floats above the Customize window.
    ASSERT_TRUE(DragOnScreen(a, b, 8));
    ASSERT_TRUE(WaitUntil([&] { return bar->ItemLinks()->Count() == 1; }));
    ASSERT_TRUE(KeyChord({VK_ESCAPE}));
    ASSERT_TRUE(WaitUntil([&] { return dxBarCustomizingForm() == nullptr; }));
    EXPECT_TRUE(StaysOnTop(bar, [&] { return GetForegroundWindow() == form->Handle(); }))
        << "after the Customize window closed";
    SaveDesktopScreenshot("customized");

    // A click in each pane; the work area is covered by the maximised
    // connection window.
    struct TStep {
      const char* Name;
      HWND Wnd;
      POINT Client;
    } steps[] = {
        {"local tree", form->LocTree->Handle(), {40, 12}},
        {"local list", form->LocList->Handle(), {60, 30}},
        {"remote files", child->RemoteFiles->Handle(), {60, 30}},
        {"remote folders", child->RemoteDirs->Handle(), {40, 30}},
        {"log", child->MemoInfo->Handle(), {60, 10}},
        {"path combo", child->DirCombo->Handle(), {20, 8}},
        {"tab strip", form->TabCon->Handle(), {20, 10}},
        {"local tree again", form->LocTree->Handle(), {40, 12}},
    };
    for (const TStep& step : steps) {
      ASSERT_TRUE(ClickBeside(bar, step.Wnd, step.Client)) << step.Name;
      EXPECT_TRUE(StaysOnTop(bar, FocusIn(step.Wnd))) << "after a click in the " << step.Name;
      SaveDesktopScreenshot(step.Name);
    }
    // Keys that move the focus inside the window do the same.
    ASSERT_TRUE(KeyChord({VK_ESCAPE}));
    HWND focused = GetFocus();
    ASSERT_TRUE(KeyChord({VK_TAB}));
    EXPECT_TRUE(StaysOnTop(bar, [&] { return GetFocus() != focused; })) << "after Tab";

    // Minimised with the caption's button, and restored with the restore
    // button of the small caption the minimised window shows at the foot of
    // the desktop: the floating bars hide and show with the window.
    POINT minimize = CaptionButton(form->Handle(), HTMINBUTTON);
    ASSERT_TRUE(ClickOnScreen(minimize));
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(form->Handle()) != 0; }));
    ASSERT_FALSE(IsWindowVisible(bar->Control()->Handle()));
    SaveDesktopScreenshot("minimised");
    POINT restore = CaptionButton(form->Handle(), HTMINBUTTON);
    ASSERT_GE(restore.y, 900) << "the minimised window's caption is not at the foot of the desktop";
    ASSERT_TRUE(ClickOnScreen(restore));
    EXPECT_TRUE(StaysOnTop(bar, [&] { return !IsIconic(form->Handle()) && GetForegroundWindow() == form->Handle(); }))
        << "after the window was minimised and restored";
    SaveDesktopScreenshot("restored");

    // The connection window closed with its own button.
    ASSERT_TRUE(ClickBeside(bar, child->CloseB->Handle(), POINT{8, 8}));
    EXPECT_TRUE(StaysOnTop(bar, [&] { return form->MDIChildCount() == 0; })) << "after the connection window closed";
    SaveDesktopScreenshot("closed");
  }

  // A restart: the layout saved as the window goes, loaded into a new one.
  form.reset();
  ProcessQueuedMessages();
  OpenMain();
  TdxBar* bar = form->Bar1->BarByCaption("Custom 1");
  ASSERT_TRUE(bar && bar->Visible());
  ASSERT_EQ(bar->ItemLinks()->Count(), 1);
  EXPECT_TRUE(StaysOnTop(bar, [&] { return GetForegroundWindow() == form->Handle(); })) << "at the start";
  ASSERT_TRUE(ClickBeside(bar, form->LocTree->Handle(), POINT{40, 12}));
  EXPECT_TRUE(StaysOnTop(bar, FocusIn(form->LocTree->Handle()))) << "after the first click in the tree";
  SaveDesktopScreenshot("restarted");
  // The checks went by the watch's ticks.
  EXPECT_GT(TWatchTicks::Count(), 0);
  // Not saved for the next test.
  bar->SetVisible(false);
}
