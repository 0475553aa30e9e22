// The texts of a connection and the rules behind them: the log and status
// lines, the transfer panel, the local paths a remote name may take, the
// order of remote names. Plain functions, shared by the connection window,
// its operations and the server-to-server window.
#pragma once

#include <cstdint>
#include <functional>

#include "classlib/Sysutils.h"

// A command the log and the status bar must not show: one that holds
// "PASS", or whose first word is PASS or ACCT in any case.
bool HidesPassword(const String& command);
// The log line of a display message of the FTP client: a sent command
// ("> USER x" gives "-->  USER x", a password "--> PASS (Password hidden)");
// "" for every other message.
String CommandLogLine(const String& display);
// Status panel 1 while a command runs.
String CommandStatusText(const String& command);
// The first word of a command line ("" for a blank line).
String CommandWord(const String& line);

// The transfer panel for done of total bytes (total unknown: knownTotal
// false) tenths of a second after the file started with from bytes done (a
// resume's offset): the rate is that of the bytes moved since then, the
// time left that of the bytes still to move at that rate.
struct TProgressTexts {
  String SizeSpeed, Timer, Percent;
  int Position = 0;       // of the bar, 0..1000
  bool Complete = false;  // the transfer is over: the panel stops
};
TProgressTexts ProgressTexts(int64_t done, int64_t total, bool knownTotal, int64_t tenths, int64_t from = 0);
// Kilobits per second of a rate in bytes per second, two decimals with the
// locale's separators: 123456 gives "987.65".
String KilobitsText(int64_t bytesPerSecond);
// The size a listing's size column gives; -1 when it gives none.
int64_t ListedSize(const String& column);

// Why a remote name cannot become a local file name ("" when it can): a
// character Windows refuses in names, a control character, "." or "..", a
// device name, a name ending in a dot or blank.
String UnsafeLocalNameReason(const String& name);
// The local path of name in folder; false (with the reason) when the name
// is unsafe or the path would not lie directly inside the folder.
bool LocalPathIn(const String& folder, const String& name, String& path, String& reason);
// Why a local path cannot be uploaded ("" when it can): it is gone, or it
// is no file.
String NotUploadable(const String& path);
// The path with the folders after its drive replaced by "..." one by one
// from the left, then the drive dropped, until width(result) <= maxWidth.
String ShortenPath(const String& path, int maxWidth, const std::function<int(const String&)>& width);
// A new empty file with the prefix "lst" in folder, or in the temp folder
// when folder takes none; "" when neither does.
String MakeListingFileIn(const String& folder);
// The order of the remote names: ASCII letters folded, byte by byte, a
// prefix first.
int CompareRemoteNames(const String& a, const String& b);
