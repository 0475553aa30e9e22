// The connection window's test bench: the real connection window in a plain
// MDI frame with the fake host (or, where a test opens it, in the main
// window), a profile file and a local folder of the test's own, and
// scripted FTP servers (support/Scriptedftp.h) that live until the windows
// are gone.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "application/connections/Child.h"
#include "application/connections/Chmod.h"
#include "application/frame/Main.h"
#include "support/Fakehost.h"
#include "support/Scriptedftp.h"
#include "support/Testutil.h"

// The main window as the application's main form while it lives, as in
// the program: its bars then take the keys while a connection window is
// active.
class TScopedMainForm {
 public:
  explicit TScopedMainForm(TCustomForm* form);
  ~TScopedMainForm();
  TScopedMainForm(const TScopedMainForm&) = delete;
  TScopedMainForm& operator=(const TScopedMainForm&) = delete;

 private:
  TCustomForm* previous_;
};

// Clicks a speed button of a window where it is drawn (it has no window of
// its own): the transfer panel's Cancel, the Reconnect button.
::testing::AssertionResult ClickButton(TSpeedButton* b);

class ChildTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A scripted server that lives until the windows are gone.
  TFtpScriptServer& StartServer(const TFtpScript& script);
  // Writes a section of the profile file.
  void WriteProfile(const String& name, const std::map<String, String>& keys);
  // A passive profile "Scripted" for the scripted server (and more keys).
  void ScriptedProfile(int port, const std::map<String, String>& more = {});
  // The plain frame, shown, its host in the local folder.
  void OpenFrame();
  // The main window, shown, with the local folder selected: Open opens the
  // connection windows from it from now on.
  void OpenMain();
  // The frame that holds the connection windows.
  TCustomForm* Frame() const;
  // Opens a connection window for a profile; nullptr when none came.
  TFormMdi* Open(const String& profile);
  // Closes every connection window.
  void CloseChildren();
  // Until the window is idle and its lists are full.
  bool WaitIdle(TFormMdi* child, DWORD ms = 15000);
  bool LogHas(TFormMdi* child, const String& line) const;
  // The log lines that begin with prefix.
  std::vector<String> LogLinesStarting(TFormMdi* child, const String& prefix) const;
  std::vector<String> Captions(TCustomListView* list) const;
  // Selects the entries of the file list with these captions (all with none).
  void SelectFiles(TFormMdi* child, std::initializer_list<const char*> names = {});
  // The captions of the boxes the host (or the main window) showed.
  std::vector<String> BoxCaptions() const;
  // The main window's menus by keyboard: Alt+C, right to a menu, down to an
  // item (disabled ones count), Enter. The main window must be the
  // application's main form (TScopedMainForm) while a connection window is
  // active.
  ::testing::AssertionResult MenuCommand(int right, int down);

  String dir, profiles, local;
  TFakeHost host;
  TOwned<TForm> frame;
  TOwned<TFormMain> form;
  TScopedDialogs dialogs;

 private:
  std::vector<std::unique_ptr<TFtpScriptServer>> servers_;
  String savedTitle_;
  TConnectionWindowFactory previousFactory_ = nullptr;
  TPermissionEditor previousEditor_ = nullptr;
  TdxBarExtItemsUnit bars_;
};
