// The new-profile wizard.
#pragma once

#include "Profiles.h"
#include "classlib/Comctrls.h"
#include "classlib/Stdctrls.h"

// The wizard that creates one profile, page by page: name; host and server
// type; user and password; proxy and passive mode. The fields are checked
// when the user finishes; the profile is written with port 21 and no start
// directory, and the main window is told.
class TFormNewAccount : public TForm {
 public:
  explicit TFormNewAccount(TComponent* owner, const String& profilesPath = ProfileFileName());

  TPageControl* Page;
  TTabSheet* Tab1;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TEdit* Edit_Name;
  TTabSheet* Tab2;
  TLabel* Label4;
  TLabel* Label5;
  TEdit* Edit_Host;
  TLabel* Label6;
  TComboBox* ComboServer;
  TLabel* Label7;
  TTabSheet* TabSheet1;
  TLabel* Label8;
  TLabel* Label9;
  TEdit* Edit_User;
  TLabel* Label10;
  TEdit* Edit_Pass;
  TCheckBox* CheckAnon;
  TLabel* Label11;
  TTabSheet* TabSheet2;
  TLabel* Label12;
  TCheckBox* CheckProxy;
  TLabel* Label13;
  TEdit* Edit_Proxy;
  TCheckBox* CheckPassive;
  TButton* ButHelp;
  TButton* Button1;
  TButton* Button2;
  TButton* Button3;

  String ProfilesPath;
  TOwned<TMemIniFile> ProfileIni;
  // False once Finish has written the profile.
  bool WizardCancelled = true;

  void NextPage();
  void PreviousPage();
  // The buttons and the focus for the active page.
  void PageChange(TObject* sender);
  void FinishProfile();

  void Button1Click(TObject* sender);
  void Button2Click(TObject* sender);
  void Button3Click(TObject* sender);
  void ButHelpClick(TObject* sender);
  void CheckAnonClick(TObject* sender);
  void CheckProxyClick(TObject* sender);
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);

 private:
  // Moves the focus while the window is on the screen.
  void FocusField(TWinControl* control);
};
