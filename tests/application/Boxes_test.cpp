// A box raised while a window is shown modally, on the real desktop: the
// window takes no input until the box is answered, a click on it neither
// acts nor brings it over the box, and the box answers. The server-to-server
// window's failed connect, and a box of each other modal window.
#include <gtest/gtest.h>

#include "Childtest.h"
#include "application/connections/Dirinfo.h"
#include "application/connections/Stos.h"
#include "application/connections/Userpass.h"
#include "application/frame/Dialer.h"
#include "application/frame/Login.h"
#include "application/frame/Newaccount.h"
#include "application/frame/Preferences.h"
#include "application/frame/Profilemgr.h"
#include "application/frame/Rasdlr.h"
#include "application/tools/Validurl.h"
#include "support/Input.h"
#include "support/Modal.h"
#include "support/Scriptedpeer.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

// Whether a comes before b in the desktop's stacking order.
bool Above(HWND a, HWND b) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == a) return true;
    if (w == b) return false;
  }
  return false;
}

class ModalBoxes : public ChildTest {
 protected:
  void SetUp() override {
    ChildTest::SetUp();
    OpenMain();
    // Real boxes from here on (the bench's recorder comes back at the end).
    recorder_ = SetSystemDialogs(nullptr);
  }
  void TearDown() override {
    SetSystemDialogs(recorder_);
    ChildTest::TearDown();
  }

  // How a modal window raises its box.
  struct TCase {
    const char* Name;
    std::function<TCustomForm*()> Make;
    // Makes the shown window raise its box (posted, as its own click would).
    std::function<void(TCustomForm*)> Raise;
    const char* BoxCaption;
    // The controls a click under the box aims at, the first the box leaves
    // free: ones that would act if the window took the click (the title bar
    // when the box covers them all).
    std::function<std::vector<TWinControl*>(TCustomForm*)> Under;
    // The button that closes the window afterwards.
    std::function<TButton*(TCustomForm*)> Close;
  };

  // Shows the window modally and drives it: the box comes, a real click on
  // the window under it, the checks, OK; then the window closes. The box's
  // texts.
  std::vector<String> Run(const TCase& c) {
    TOwned<TCustomForm> form(c.Make());
    String caption = form->Caption();
    TCustomForm* f = form.get();
    TModalDriver modal;
    modal.Window(caption)
        .Do("raise the box",
            [&](HWND) {
              c.Raise(f);
              return true;
            })
        .Window(c.BoxCaption, "#32770")
        .Do("a click on the window under the box", [&](HWND box) { return ClickUnder(f, box, c.Under(f)); })
        .Press("OK")
        .Window(caption)
        .Do("the window takes input again",
            [&](HWND w) { return IsWindowEnabled(w) && GetActiveWindow() == w && f->ModalResult() == mrNone; })
        .Do("close it", [&](HWND) { return PostMessageA(c.Close(f)->Handle(), BM_CLICK, 0, 0) != FALSE; });
    form->ShowModal();
    EXPECT_TRUE(modal.Finish()) << c.Name;
    std::vector<String> texts;
    for (const auto& seen : modal.Seen())
      if (seen.ClassName == "#32770") texts.push_back(seen.Text());
    return texts;
  }

  // A real click on the modal window beside the box: nothing of the window
  // may answer it, and the box stays in front.
  bool ClickUnder(TCustomForm* form, HWND box, const std::vector<TWinControl*>& targets) {
    HWND wnd = form->Handle();
    RECT b{};
    GetWindowRect(box, &b);
    POINT at{-1, -1};
    for (TWinControl* t : targets) {
      POINT p = CentreOf(t->Handle());
      if (!PtInRect(&b, p)) {
        at = p;
        break;
      }
    }
    if (at.x == -1) {
      // All under the box: the title bar, which a click would bring forward.
      RECT w{};
      GetWindowRect(wnd, &w);
      at = POINT{w.left + 40, w.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2};
    }
    EXPECT_FALSE(IsWindowEnabled(wnd)) << "the window takes input while the box is up";
    // Sent from another thread while this one pumps, so that a press on the
    // title bar of a window that took it still gets its release.
    POINT p = at;
    ScreenToClient(box, &p);
    EXPECT_TRUE(Gesture(box, {{TGestureStep::Move, p}, {TGestureStep::ButtonDown, p}, {TGestureStep::ButtonUp, p}}));
    EXPECT_FALSE(IsWindowEnabled(wnd)) << "the window takes input while the box is up";
    EXPECT_TRUE(Above(box, wnd)) << "front first: " << DescribeWindows(TopWindows(true, true));
    POINT middle{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    EXPECT_EQ(GetAncestor(WindowFromPoint(middle), GA_ROOT), box)
        << "the box is covered by " << DescribeWindow(WindowFromPoint(middle));
    EXPECT_EQ(GetActiveWindow(), box) << "active: " << DescribeWindow(GetActiveWindow());
    EXPECT_TRUE(GetFocus() == box || IsChild(box, GetFocus())) << "the focus went to " << DescribeWindow(GetFocus());
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_EQ(form->ModalResult(), mrNone) << "the click reached the window";
    SaveScreenshot(wnd, "box");
    return true;
  }

 private:
  TSystemDialogs* recorder_ = nullptr;
};

}  // namespace

TEST_F(ModalBoxes, TheServerToServerWindowsFailedConnect) {
  WriteProfile("Nowhere", {{"HostName", "127.0.0.1"}, {"Port", IntToStr(FreePort())}, {"UserName", "u"},
                           {"PassWord", "p"}});
  TFormStoS* stos = nullptr;
  TCase c{"server to server",
          [&] { return stos = new TFormStoS(Application, profiles); },
          [&](TCustomForm*) {
            // The profile chosen in the sending side, then Connect.
            HWND combo = stos->ComboAc2->Handle();
            SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(stos->ComboAc2->Items()->IndexOf("Nowhere")), 0);
            SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(combo));
            PostMessageA(stos->SBConnect->Handle(), BM_CLICK, 0, 0);
          },
          "Server Error",
          [&](TCustomForm*) {
            return std::vector<TWinControl*>{stos->Button3, stos->Button2, stos->RBConnect};
          },
          [&](TCustomForm*) { return stos->Button3; }};
  std::vector<String> texts = Run(c);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Sending Server Error: ", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find("10061"), String::npos) << texts[0];
}

TEST_F(ModalBoxes, EveryModalWindowKeepsItsBoxInFront) {
  String empty = dir + "\\none.dat";
  TOwned<TRasDialer> dialer(new TRasDialer(Application));
  TRasDialer* savedDialer = RasDialer;
  RasDialer = dialer.get();
  TFinally restore([&] { RasDialer = savedDialer; });
  auto make = [](auto* form) { return static_cast<TCustomForm*>(form); };
  auto click = [](TButton* b) { PostMessageA(b->Handle(), BM_CLICK, 0, 0); };
  using V = std::vector<TWinControl*>;
  const TCase cases[] = {
      {"login without a profile", [&] { return make(new TLogForm(Application, empty)); },
       [&](TCustomForm* f) { click(static_cast<TLogForm*>(f)->Button1); }, "No Account",
       [](TCustomForm* f) { return V{static_cast<TLogForm*>(f)->Button2}; },
       [](TCustomForm* f) { return static_cast<TLogForm*>(f)->Button2; }},
      {"profile manager, delete without a selection", [&] { return make(new TSettForm(Application, empty)); },
       [&](TCustomForm* f) { click(static_cast<TSettForm*>(f)->ButDel); }, "Delete Error",
       [](TCustomForm* f) { return V{static_cast<TSettForm*>(f)->ButCancel}; },
       [](TCustomForm* f) { return static_cast<TSettForm*>(f)->ButCancel; }},
      {"wizard's help", [&] { return make(new TFormNewAccount(Application, empty)); },
       [&](TCustomForm* f) { click(static_cast<TFormNewAccount*>(f)->ButHelp); }, "Help",
       [](TCustomForm* f) { return V{static_cast<TFormNewAccount*>(f)->Button3}; },
       [](TCustomForm* f) { return static_cast<TFormNewAccount*>(f)->Button3; }},
      {"preferences' help", [&] { return make(new TFormPref(Application)); },
       [&](TCustomForm* f) { click(static_cast<TFormPref*>(f)->ButHelp); }, "Help",
       [](TCustomForm* f) { return V{static_cast<TFormPref*>(f)->Button2}; },
       [](TCustomForm* f) { return static_cast<TFormPref*>(f)->Button2; }},
      {"permissions' help", [&] { return make(new TFormMod(Application)); },
       [&](TCustomForm* f) { click(static_cast<TFormMod*>(f)->ButHelp); }, "Help",
       [](TCustomForm* f) { return V{static_cast<TFormMod*>(f)->Button2}; },
       [](TCustomForm* f) { return static_cast<TFormMod*>(f)->Button2; }},
      {"directory information's help", [&] { return make(new TFormDir(Application, FrameServices())); },
       [&](TCustomForm* f) { click(static_cast<TFormDir*>(f)->Button3); }, "Help",
       [](TCustomForm* f) { return V{static_cast<TFormDir*>(f)->Button2}; },
       [](TCustomForm* f) { return static_cast<TFormDir*>(f)->Button2; }},
      {"user name and password left empty", [&] { return make(new TFormUserPass(Application)); },
       [&](TCustomForm* f) { click(static_cast<TFormUserPass*>(f)->Button1); }, "Need Username/Password",
       [](TCustomForm* f) { return V{static_cast<TFormUserPass*>(f)->Button2}; },
       [](TCustomForm* f) { return static_cast<TFormUserPass*>(f)->Button2; }},
      {"URL tool without a URL", [&] { return make(new TFormHttp(Application, dir)); },
       [&](TCustomForm* f) { click(static_cast<TFormHttp*>(f)->ButVal); }, "No URL",
       [](TCustomForm* f) { return V{static_cast<TFormHttp*>(f)->Button3}; },
       [](TCustomForm* f) { return static_cast<TFormHttp*>(f)->Button3; }},
      {"dialer's about box",
       [&] {
         FormDial = new TFormDial(Application);
         return make(FormDial);
       },
       [&](TCustomForm* f) { click(static_cast<TFormDial*>(f)->Button2); }, "About Palvane",
       [](TCustomForm* f) { return V{static_cast<TFormDial*>(f)->Button1}; },
       [](TCustomForm* f) { return static_cast<TFormDial*>(f)->Button1; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<String> texts = Run(c);
    EXPECT_EQ(texts.size(), 1u);
  }
}

namespace {

// Runs a function from the message loop, as the handler of a posted
// message: a box it raises is up while the loop that posted it pumps.
class TPosted {
 public:
  TPosted() : wnd_(AllocateHWnd(TWndMethod([this](TMessage& m) { Handle(m); }))) {}
  ~TPosted() { DeallocateHWnd(wnd_); }
  void Post(std::function<void()> f) {
    f_ = std::move(f);
    PostMessageA(wnd_, WM_APP, 0, 0);
  }

 private:
  void Handle(TMessage& m) {
    if (m.Msg != WM_APP) {
      m.Result = DefWindowProcA(wnd_, m.Msg, m.WParam, m.LParam);
      return;
    }
    std::function<void()> f = std::move(f_);
    if (f) f();
  }
  HWND wnd_;
  std::function<void()> f_;
};

class MainWindowBoxes : public ModalBoxes {};

}  // namespace

// A box the main window raises for itself or for a connection window is the
// application window's: while it is up the main window takes no input and
// cannot come over it; after the answer the main window is active again
// with the focus where it was, and takes input.
TEST_F(MainWindowBoxes, TheMainWindowTakesNoInputUntilTheBoxIsAnswered) {
  TFtpScript script;
  script.Listing = UnixLine("a.txt", 3);
  TFtpScriptServer& server = StartServer(script);
  ScriptedProfile(server.Port());
  TFormMdi* child = Open("Scripted");
  ASSERT_TRUE(child && WaitIdle(child));
  HWND main = form->Handle(), list = child->RemoteFiles->Handle();
  auto focusIn = [](HWND w) { return GetFocus() == w || IsChild(w, GetFocus()); };

  struct TCase {
    const char* Name;
    std::function<void()> Raise;
    const char* BoxCaption;
    const char* Answer;
  };
  const TCase cases[] = {
      {"a connection window's error, through its host", [&] { child->RenameSelectedFile(); }, "Rename Error", "OK"},
      {"a connection window's question, through its host",
       [&] {
         SelectFiles(child, {"a.txt"});
         child->DeleteSelected();
       },
       "Delete Files?", "&No"},
      {"the exception that reached the application",
       [] {
         try {
           throw Exception("Disk full");
         } catch (...) {
           HandleExceptionLater(nullptr);
         }
       },
       "Nembra Error", "OK"},
  };
  TPosted posted;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(Click(list));
    ASSERT_TRUE(WaitUntil([&] { return focusIn(list); })) << "focus: " << DescribeWindow(GetFocus());
    TModalDriver modal;
    modal.Window(c.BoxCaption, "#32770")
        .Do("a click on the main window beside the box",
            [&](HWND box) { return ClickUnder(form.get(), box, {form->LocList, child->RemoteFiles, form->LocTree}); })
        .Press(c.Answer);
    posted.Post(c.Raise);
    EXPECT_TRUE(modal.Finish());
    // Active again with the focus where it was, before any input of ours.
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(main) && GetActiveWindow() == main && focusIn(list); }))
        << "enabled " << IsWindowEnabled(main) << ", active: " << DescribeWindow(GetActiveWindow())
        << ", focus: " << DescribeWindow(GetFocus());
    EXPECT_EQ(GetForegroundWindow(), main) << DescribeWindow(GetForegroundWindow());
    // And a click reaches it.
    HWND local = form->LocList->Handle();
    ASSERT_TRUE(Click(local));
    EXPECT_TRUE(WaitUntil([&] { return focusIn(local); })) << "focus: " << DescribeWindow(GetFocus());
  }
  EXPECT_EQ(server.Count("DELE"), 0);
  EXPECT_EQ(server.Count("RNFR"), 0);
}
