#include "Childtest.h"

#include <algorithm>

#include "application/connections/Parser2.h"
#include "application/frame/Regdataunit.h"
#include "support/Input.h"
#include "support/Peers.h"
#include "support/Winwait.h"

// ---------------------------------------------------------------- fixture

void ChildTest::SetUp() {
  savedTitle_ = Application->Title;
  Application->Title = "NembraTest-child-" + IntToStr(GetCurrentProcessId());
  TRegistry r;
  r.DeleteKey(TReg::GetKeyPath());
  TReg::WriteBool(SettingsSection, "Lanline", true);
  dir = MakeTempFolder("child");
  profiles = dir + "\\accounts.dat";
  local = dir + "\\local";
  ForceDirectories(local);
  host.Profiles = profiles;
  host.Folder = local;
  previousFactory_ = SetConnectionWindowFactory(&TFormMdi::Create);
  previousEditor_ = SetPermissionEditor(&TFormMod::Edit);
  if (!DirParser) DirParser = new TDirParser(Application);
}

void ChildTest::TearDown() {
  CloseChildren();
  form.reset();
  frame.reset();
  PumpFor(50);
  servers_.clear();
  SetConnectionWindowFactory(previousFactory_);
  SetPermissionEditor(previousEditor_);
  TRegistry r;
  r.DeleteKey(TReg::GetKeyPath());
  Application->Title = savedTitle_;
}

TFtpScriptServer& ChildTest::StartServer(const TFtpScript& script) {
  servers_.push_back(std::make_unique<TFtpScriptServer>(script));
  return *servers_.back();
}

void ChildTest::WriteProfile(const String& name, const std::map<String, String>& keys) {
  TMemIniFile ini(profiles);
  for (const auto& [k, v] : keys) ini.WriteString(name, k, v);
  ini.UpdateFile();
}

void ChildTest::ScriptedProfile(int port, const std::map<String, String>& more) {
  std::map<String, String> keys = {{"HostName", "127.0.0.1"}, {"UserName", "nembraftp"},
                                   {"PassWord", "secret"},    {"Port", IntToStr(port)},
                                   {"Passive", "1"},          {"ServerType", "0"}};
  for (const auto& [k, v] : more) keys[k] = v;
  WriteProfile("Scripted", keys);
}

void ChildTest::OpenFrame() {
  frame.reset(new TForm(Application));
  frame->SetName("ChildFrame");
  frame->SetCaption("Connection host");
  frame->SetBounds(10, 10, 1000, 720);
  frame->SetFormStyle(fsMDIForm);
  frame->EndLoading();
  frame->Show();
  ASSERT_TRUE(WaitVisible(frame->Handle()));
}

TCustomForm* ChildTest::Frame() const {
  if (form) return form.get();
  return frame.get();
}

void ChildTest::CloseChildren() {
  if (form) form->CloseAllChildren();
  if (frame) {
    for (int i = frame->MDIChildCount() - 1; i >= 0; --i) frame->MDIChildren(i)->Close();
    WaitUntil([&] { return frame->MDIChildCount() == 0; });
  }
}

void ChildTest::OpenMain() {
  TReg::WriteBool("FormMain", "MaxState", false);
  TReg::WriteInteger("FormMain", "Left", 10);
  TReg::WriteInteger("FormMain", "Top", 10);
  TReg::WriteInteger("FormMain", "Width", 1000);
  TReg::WriteInteger("FormMain", "Height", 720);
  form.reset(new TFormMain(Application, profiles));
  form->Show();
  ASSERT_TRUE(WaitVisible(form->Handle()));
  form->SelectLocalFolder(local);
}

TFormMdi* ChildTest::Open(const String& profile) {
  if (form) {
    form->OpenConnection(profile);
    return dynamic_cast<TFormMdi*>(FormMdi);
  }
  if (!frame) OpenFrame();
  if (!frame) return nullptr;
  auto* child = new TFormMdi(frame.get(), &host);
  child->SetCaption(profile);
  child->Show();
  child->SetProfileName(profile);
  child->Connect();
  return child;
}

bool ChildTest::WaitIdle(TFormMdi* child, DWORD ms) {
  return WaitUntil(
      [&] { return !child->Busy() && !child->ListingPending() && child->Ftp1->ClientState() == ftpReady; }, ms);
}

bool ChildTest::LogHas(TFormMdi* child, const String& line) const { return child->LogLines->IndexOf(line) >= 0; }

std::vector<String> ChildTest::LogLinesStarting(TFormMdi* child, const String& prefix) const {
  std::vector<String> found;
  for (int i = 0; i < child->LogLines->Count(); ++i)
    if (child->LogLines->Get(i).rfind(prefix, 0) == 0) found.push_back(child->LogLines->Get(i));
  return found;
}

std::vector<String> ChildTest::Captions(TCustomListView* list) const {
  std::vector<String> c;
  for (int i = 0; i < list->Items()->Count(); ++i) c.push_back(list->Items()->Item(i)->Caption());
  return c;
}

void ChildTest::SelectFiles(TFormMdi* child, std::initializer_list<const char*> names) {
  TListItems* items = child->RemoteFiles->Items();
  for (int i = 0; i < items->Count(); ++i) {
    bool wanted = names.size() == 0;
    for (const char* n : names)
      if (items->Item(i)->Caption() == n) wanted = true;
    items->Item(i)->SetSelected(wanted);
  }
}

std::vector<String> ChildTest::BoxCaptions() const {
  std::vector<String> c = host.BoxCaptions();
  for (const auto& b : dialogs.Dialogs.Boxes) c.push_back(b.caption);
  return c;
}

::testing::AssertionResult ChildTest::MenuCommand(int right, int down) {
  if (!form) return ::testing::AssertionFailure() << "no main window";
  if (auto r = FocusWindow(form->LocList->Handle()); !r) return r;
  if (auto r = KeyChord({VK_MENU, 'C'}); !r) return r;
  for (int i = 0; i < right; ++i)
    if (auto r = KeyChord({VK_RIGHT}); !r) return r;
  for (int i = 0; i < down; ++i)
    if (auto r = KeyChord({VK_DOWN}); !r) return r;
  return KeyChord({VK_RETURN});
}

::testing::AssertionResult ClickButton(TSpeedButton* b) {
  return Click(b->Parent()->Handle(), POINT{b->Left() + b->Width() / 2, b->Top() + b->Height() / 2});
}

TScopedMainForm::TScopedMainForm(TCustomForm* form) : previous_(Application->MainForm()) {
  Application->SetMainForm(form);
}

TScopedMainForm::~TScopedMainForm() { Application->SetMainForm(previous_); }
