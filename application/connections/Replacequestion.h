// The replace question: a download is about to write over a local file.
// "Yes" replaces it, "No" skips the file, "Cancel" stops the download;
// "Yes to all", offered while the operation has more files, replaces the
// rest of the operation's files without asking.
#pragma once

#include <functional>

#include "application/connections/Connectionport.h"

class TReplaceQuestion {
 public:
  // An operation starts: "Yes to all" no longer holds.
  void Reset() { replaceAll_ = false; }
  // Asks (through the system dialogs) when path is an existing file, unless
  // "Yes to all" was given. several: the operation has more files. log gets
  // the line of a skip or a cancel.
  TReplaceAnswer Ask(const String& path, bool several, const std::function<void(const String&)>& log);
  bool ReplaceAll() const { return replaceAll_; }

 private:
  bool replaceAll_ = false;
};
