// Where the windows that open over the main window come up, with the main
// window away from the screen's centre; and a resizable one's layout as a
// person drags its frame.
#include <gtest/gtest.h>

#include "Childtest.h"
#include "application/connections/Dirinfo.h"
#include "application/connections/Stos.h"
#include "application/connections/Userpass.h"
#include "application/frame/Newaccount.h"
#include "application/frame/Preferences.h"
#include "application/frame/Profilemgr.h"
#include "application/tools/Dnsqry.h"
#include "application/tools/Fingerclient.h"
#include "application/tools/Lookup.h"
#include "application/tools/Validurl.h"
#include "support/Input.h"
#include "support/Modal.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

class OverTheMainWindow : public ChildTest {};

POINT CentreOfWindow(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

}  // namespace

// Each opens centred on the main window (10,10, 1000 x 720), not on the
// screen; the URL tool as long as it has no placement of its own.
TEST_F(OverTheMainWindow, EachOpensCentredOnIt) {
  OpenMain();
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(form.get());
  TFinally restore([&] { Application->SetMainForm(savedMain); });
  auto make = [](auto* form) { return static_cast<TCustomForm*>(form); };
  const struct {
    const char* Shot;
    std::function<TCustomForm*()> Make;
  } cases[] = {
      {"directory-information", [&] { return make(new TFormDir(Application, FrameServices())); }},
      {"username-password", [&] { return make(new TFormUserPass(Application)); }},
      {"server-to-server", [&] { return make(new TFormStoS(Application, profiles)); }},
      {"finger", [&] { return make(new TFormFinger(Application)); }},
      {"dns-lookup", [&] { return make(new TFormLookup(Application)); }},
      {"new-profile", [&] { return make(new TFormNewAccount(Application, profiles)); }},
      {"preferences", [&] { return make(new TFormPref(Application)); }},
      {"profile-manager", [&] { return make(new TSettForm(Application, profiles)); }},
      {"dns-queries", [&] { return make(new TFormDns(Application)); }},
      {"url-retrieval", [&] { return make(new TFormHttp(Application, dir)); }},
  };
  POINT main = CentreOfWindow(form->Handle());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shot);
    TOwned<TCustomForm> f(c.Make());
    TCustomForm* shown = f.get();
    TModalDriver modal;
    modal.Window(f->Caption())
        .Do("where it opened",
            [&](HWND w) {
              SaveScreenshot(w, c.Shot);
              POINT window = CentreOfWindow(w);
              EXPECT_NEAR(window.x, main.x, 1);
              EXPECT_NEAR(window.y, main.y, 1);
              return true;
            })
        .Do("close it", [&](HWND) {
          shown->SetModalResult(mrCancel);
          return true;
        });
    f->ShowModal();
    EXPECT_TRUE(modal.Finish());
  }
}

// Dragged larger by its frame's corner, the directory window's memo grows
// with it and its buttons keep to the lower right corner.
TEST(DirectoryWindow, ItsPaneAndButtonsFollowTheFrame) {
  TOwned<TFormDir> f(new TFormDir(Application, nullptr));
  // The memo's left and top and its distances from the client area's right
  // and bottom; the help button's distances from them.
  auto margins = [&](HWND w) {
    RECT client{}, memo{}, help{};
    GetClientRect(w, &client);
    GetWindowRect(f->Memo1->Handle(), &memo);
    GetWindowRect(f->Button3->Handle(), &help);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&memo), 2);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&help), 2);
    return std::vector<LONG>{memo.left, memo.top, client.right - memo.right, client.bottom - memo.bottom,
                             client.right - help.right, client.bottom - help.bottom};
  };
  std::vector<LONG> before, after;
  int memoWidth = 0, memoHeight = 0;
  TModalDriver modal;
  modal.Window("Directory Information")
      .Do("drag the corner",
          [&](HWND w) {
            before = margins(w);
            memoWidth = f->Memo1->Width();
            memoHeight = f->Memo1->Height();
            RECT wr{};
            GetWindowRect(w, &wr);
            POINT corner{wr.right - 2, wr.bottom - 2};
            EXPECT_EQ(SendMessageA(w, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
            ScreenToClient(w, &corner);
            EXPECT_TRUE(Drag(w, corner, POINT{corner.x + 200, corner.y + 150}));
            return true;
          })
      .Do("the layout", [&](HWND w) {
        if (!WaitUntil([&] { return f->Width() == 780 && f->Height() == 550; }, 1000)) return false;
        SaveScreenshot(w, "dragged");
        after = margins(w);
        f->SetModalResult(mrCancel);
        return true;
      });
  f->ShowModal();
  ASSERT_TRUE(modal.Finish());
  EXPECT_EQ(after, before);
  EXPECT_EQ(f->Memo1->Width(), memoWidth + 200);
  EXPECT_EQ(f->Memo1->Height(), memoHeight + 150);
}
