// Floating toolbars and the frame they belong to, through real input: a
// toolbar made with the Customize window's New, and the same toolbar loaded
// from the saved layout into a new frame, stay above the frame when the
// frame is activated and clicked.
#include "Menufixture.h"
#include "bars/Dxbarstore.h"
#include "bars/customize/Dxbarcustform.h"
#include "classlib/Registry.h"
#include "support/Barwatch.h"
#include "support/Input.h"
#include "support/Modal.h"
#include "support/Pixels.h"
#include "support/Screenshot.h"
#include "support/Testutil.h"
#include "support/Winwait.h"

namespace {

const char kLayoutKey[] = "\\Software\\Quellmark\\Nembra3-test\\FloatingBars";

void DeleteLayoutKey() {
  TRegistry r;
  r.DeleteKey(kLayoutKey);
}

// A frame of its own at a fixed place, not shown yet.
TMenuFrame* NewFrame() {
  auto* form = new TMenuFrame;
  form->SetBoundsRect(Bounds(20, 20, 640, 420));
  return form;
}

// The bar's window is above the frame in the stacking order, owned by it,
// not above every program's, and the screen shows the bar, not the frame's
// client area under it.
::testing::AssertionResult OnTopOfTheFrame(TdxBar* bar, TMenuFrame* form) {
  TdxBarControl* c = bar->Control();
  if (!c || !c->HandleAllocated() || !IsWindowVisible(c->Handle()))
    return ::testing::AssertionFailure() << "the bar's window is not shown";
  HWND wnd = c->Handle(), frame = form->Handle();
  if (GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_TOPMOST)
    return ::testing::AssertionFailure() << "the bar is above every program's windows (topmost)";
  if (GetWindow(wnd, GW_OWNER) != frame)
    return ::testing::AssertionFailure() << "the bar's window is owned by " << DescribeWindow(GetWindow(wnd, GW_OWNER));
  bool above = false;
  for (HWND w = GetWindow(frame, GW_HWNDPREV); w && !above; w = GetWindow(w, GW_HWNDPREV)) above = w == wnd;
  if (!above)
    return ::testing::AssertionFailure() << "the frame is above the bar; the windows front first "
                                         << DescribeWindows(TopWindows(true, true));
  TDibSurface s = CaptureWindow(wnd);
  int workspace = CountColor(s, GetSysColor(COLOR_APPWORKSPACE));
  if (workspace * 4 > s.Width() * s.Height())
    return ::testing::AssertionFailure() << "the screen shows the frame's client area where the bar is ("
                                         << workspace << " of " << s.Width() * s.Height() << " pixels)";
  return ::testing::AssertionSuccess();
}

// ... once what was done has been handled, before the watch has ticked
// twice.
::testing::AssertionResult StaysOnTopOfTheFrame(TdxBar* bar, TMenuFrame* form) {
  return TWatchTicks::WithinTwoTicks([&] { return OnTopOfTheFrame(bar, form); });
}

// A click with the mouse on the frame's client area, away from the bar.
::testing::AssertionResult ClickTheFrame(TMenuFrame* form) {
  POINT p = ClientPoint(form->ClientHandle(), 20, 20);
  if (auto r = Warp(p); !r) return r;
  return Click(form->ClientHandle(), POINT{20, 20});
}

}  // namespace

TEST(BarsFloating, ANewToolbarStaysAboveItsFrameAlsoWhenLoadedAgain) {
  TScopedDialogs dialogs;
  TWatchTicks ticks;
  DeleteLayoutKey();
  ASSERT_TRUE(Warp(POINT{1270, 1010}));
  TMenuFrame* form = NewFrame();
  form->Show();
  ASSERT_TRUE(WaitVisible(form->Handle()));
  ASSERT_TRUE(BringToFront(form->Handle()));

  // New in the Customize window, its name taken with OK; the window put
  // where the new bar floats over the frame's client area.
  form->Bar1->Customizing(true);
  TdxBarCustomizingForm* c = dxBarCustomizingForm();
  ASSERT_TRUE(c);
  c->SetBounds(400, 150, c->Width(), c->Height());
  ASSERT_TRUE(WaitForeground(c->Handle()));
  TModalDriver modal;
  modal.Window("Custom ").Press("OK");
  ASSERT_TRUE(Click(c->BBarNew->Handle()));
  ASSERT_TRUE(modal.Finish());
  TdxBar* bar = form->Bar1->BarByCaption("Custom 1");
  ASSERT_TRUE(bar && bar->Control());
  ASSERT_EQ(bar->DockingStyle(), dsNone);

  // Closed with Esc: the frame, active again, has the bar above it, also
  // after a click on it.
  ASSERT_TRUE(KeyChord({VK_ESCAPE}));
  ASSERT_TRUE(WaitFor([] { return dxBarCustomizingForm() == nullptr; }));
  ASSERT_TRUE(WaitForeground(form->Handle()));
  EXPECT_TRUE(StaysOnTopOfTheFrame(bar, form)) << "activated";
  ASSERT_TRUE(ClickTheFrame(form));
  EXPECT_TRUE(StaysOnTopOfTheFrame(bar, form)) << "clicked";
  SaveDesktopScreenshot("new");

  // Saved, and loaded into a new frame before it shows, as at a start.
  dxBarStandardLayoutStore()->SaveToRegistry(form->Bar1, kLayoutKey);
  bar->SetVisible(false);
  form->Hide();
  form->Free();
  ProcessQueuedMessages();
  form = NewFrame();
  dxBarStandardLayoutStore()->LoadFromRegistry(form->Bar1, kLayoutKey);
  DeleteLayoutKey();
  bar = form->Bar1->BarByCaption("Custom 1");
  ASSERT_TRUE(bar && bar->Visible());
  form->Show();
  ASSERT_TRUE(WaitVisible(form->Handle()));
  ASSERT_TRUE(BringToFront(form->Handle()));
  EXPECT_TRUE(StaysOnTopOfTheFrame(bar, form)) << "loaded, shown";
  ASSERT_TRUE(ClickTheFrame(form));
  EXPECT_TRUE(StaysOnTopOfTheFrame(bar, form)) << "loaded, clicked";
  SaveDesktopScreenshot("loaded");
  bar->SetVisible(false);
  form->Hide();
  form->Free();
  ProcessQueuedMessages();
}
