// The directory information window as a person sizes it: dragged by its
// frame's corner, the listing grows and shrinks with it and the buttons
// keep to the bottom-right corner, down to the window's least size.
#include <gtest/gtest.h>

#include "application/connections/Dirinfo.h"
#include "support/Input.h"
#include "support/Screenshot.h"
#include "support/Testutil.h"
#include "support/Winwait.h"

namespace {

TRect BoundsOf(TControl* c) { return TRect(c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()); }

}  // namespace

TEST(DirInfo, SizedByItsFrameTheListingAndButtonsFollow) {
  TOwned<TFormDir> f(new TFormDir(Application, nullptr));
  for (int i = 0; i < 60; ++i)
    f->Memo1->Lines()->Add("-rw-r--r--   1 ftp      ftp          " + IntToStr(1000 + i) + " Jan 01 12:00 file" +
                           IntToStr(i) + ".txt");
  f->Show();
  HWND w = f->Handle();
  ASSERT_TRUE(WaitVisible(w));
  EXPECT_EQ(f->Width(), 580);
  EXPECT_EQ(f->Height(), 400);
  TControl* controls[] = {f->Memo1, f->Button1, f->Button2, f->Button3};
  std::vector<TRect> before;
  for (TControl* c : controls) before.push_back(BoundsOf(c));
  const int clientWidth = f->ClientWidth(), clientHeight = f->ClientHeight();
  // The memo fills the window above the buttons, the buttons end 8 pixels
  // from the client's right and bottom edges.
  EXPECT_EQ(before[0], TRect(8, 8, clientWidth - 8, clientHeight - 41));
  EXPECT_EQ(before[3].right, clientWidth - 10);
  SaveScreenshot(w, "designed");

  // The bottom-right corner dragged out, then far in (the least size holds).
  const struct {
    const char* Name;
    int Dx, Dy;
    int Width, Height;  // the window's size after the drag
  } drags[] = {{"larger", 160, 120, 740, 520}, {"smallest", -500, -400, 480, 337}};
  for (const auto& d : drags) {
    SCOPED_TRACE(d.Name);
    RECT wr;
    GetWindowRect(w, &wr);
    POINT corner{wr.right - 2, wr.bottom - 2};
    ASSERT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(wr.right - 2, wr.bottom - 2)), HTBOTTOMRIGHT);
    ScreenToClient(w, &corner);
    ASSERT_TRUE(Drag(w, corner, POINT{corner.x + d.Dx, corner.y + d.Dy}, 8));
    ASSERT_TRUE(WaitUntil([&] { return f->Width() == d.Width && f->Height() == d.Height; }))
        << f->Width() << "x" << f->Height();
    const int dx = f->ClientWidth() - clientWidth, dy = f->ClientHeight() - clientHeight;
    EXPECT_EQ(dx, d.Width - 580);
    TRect memo = before[0];
    memo.right += dx;
    memo.bottom += dy;
    EXPECT_EQ(BoundsOf(f->Memo1), memo);
    for (size_t i = 1; i < std::size(controls); ++i) {
      TRect b = before[i];
      EXPECT_EQ(BoundsOf(controls[i]), TRect(b.left + dx, b.top + dy, b.right + dx, b.bottom + dy))
          << controls[i]->Name();
    }
    // What the screen shows: the windows stand where the controls say.
    RECT shown;
    GetWindowRect(f->Button3->Handle(), &shown);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    EXPECT_EQ(shown.right - origin.x, f->ClientWidth() - 10);
    EXPECT_EQ(shown.bottom - origin.y, f->ClientHeight() - 8);
    SaveScreenshot(w, d.Name);
  }
}
