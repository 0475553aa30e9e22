#include "Replacequestion.h"

#include "classlib/Dialogs.h"
#include "classlib/Forms.h"

TReplaceAnswer TReplaceQuestion::Ask(const String& path, bool several,
                                     const std::function<void(const String&)>& log) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) || replaceAll_) return raReplace;
  String name = ExtractFileName(path), folder = ExtractFileDir(path);
  std::vector<TSystemDialogs::TDlgButton> buttons{{"&Yes", mrYes}};
  if (several) buttons.push_back({"Yes to &all", mrYesToAll});
  buttons.push_back({"&No", mrNo});
  buttons.push_back({"Cancel", mrCancel});
  TModalResult answer = SystemDialogs()->MessageDlg(
      Application->Handle(), "The file " + name + " already exists in " + folder + ". Do you want to replace it?",
      "Replace File", buttons);
  switch (answer) {
    case mrYesToAll:
      replaceAll_ = true;
      return raReplace;
    case mrYes:
      return raReplace;
    case mrNo:
      log("Skipped: \"" + name + "\" already exists in " + folder);
      return raSkip;
    default:
      log("Download cancelled: \"" + name + "\" already exists in " + folder);
      return raCancel;
  }
}
