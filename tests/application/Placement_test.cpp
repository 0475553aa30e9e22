// Where the windows that open over the main window come up, with the main
// window away from the screen's centre.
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
