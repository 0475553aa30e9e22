#include "Connectiontexts.h"

#include <algorithm>
#include <cstring>

namespace {

String TwoDigits(int64_t v) { return v < 10 ? "0" + IntToStr(v) : IntToStr(v); }

}  // namespace

String CommandWord(const String& line) {
  size_t b = line.find_first_not_of(' ');
  if (b == String::npos) return String();
  size_t e = line.find(' ', b);
  return line.substr(b, e == String::npos ? String::npos : e - b);
}

bool HidesPassword(const String& command) {
  if (command.find("PASS") != String::npos) return true;
  String word = UpperCase(CommandWord(command));
  return word == "PASS" || word == "ACCT";
}

String CommandLogLine(const String& display) {
  if (display.empty() || display[0] != '>') return String();
  if (HidesPassword(display.substr(1))) return "--> PASS (Password hidden)";
  return "--> " + display.substr(1);
}

String CommandStatusText(const String& command) {
  return HidesPassword(command) ? "Command: PASS (Hidden)" : "Command: " + command;
}

String KilobitsText(int64_t bytesPerSecond) {
  // Kilobits: bytes times 8, over 1000.
  return Format("%.2n", static_cast<double>(bytesPerSecond) * 8.0 / 1000.0);
}

TProgressTexts ProgressTexts(int64_t done, int64_t total, bool knownTotal, int64_t tenths, int64_t from) {
  TProgressTexts t;
  if (knownTotal && done >= total) {
    t.SizeSpeed = "Transfer Complete";
    t.Complete = true;
    return t;
  }
  if (knownTotal && total > 0) t.Position = static_cast<int>(static_cast<__int128>(done) * 1000 / total);
  if (done < 1) {
    t.SizeSpeed = "Requesting Transfer...";
    return t;
  }
  int64_t seconds = tenths / 10;
  int64_t moved = std::max<int64_t>(done - from, 0);
  int64_t rate = seconds != 0 ? moved / seconds : moved;
  String kbps = KilobitsText(rate);
  if (!knownTotal) {
    // Without a size nothing can be told of what is left.
    t.SizeSpeed = IntToStr(done) + " bytes (" + kbps + " Kbps)";
    return t;
  }
  t.SizeSpeed = IntToStr(done) + " bytes of " + IntToStr(total) + " (" + kbps + " Kbps)";
  if (rate == 0) {
    t.Timer = "Remaining: --:--:--";
  } else {
    int64_t left = (total - done) / rate;
    int64_t s = left % 60, m = left / 60, h = 0;
    if (m > 59) {
      h = m / 60;
      m %= 60;
    }
    t.Timer = "Remaining: " + TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
  }
  t.Percent = IntToStr(static_cast<int64_t>(static_cast<__int128>(done) * 100 / total)) + "%";
  return t;
}

int64_t ListedSize(const String& column) {
  bool decimal = !column.empty() && column.size() <= 18 &&
                 std::all_of(column.begin(), column.end(), [](char c) { return c >= '0' && c <= '9'; });
  return decimal ? StrToInt64Def(column, -1) : -1;
}

String NotUploadable(const String& path) {
  DWORD attr = GetFileAttributesA(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) return "File not found";
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return "Not a file";
  return String();
}

String UnsafeLocalNameReason(const String& name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "the name is not a file name";
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c))
      return "the name holds a character that a local file name cannot hold";
  if (name.back() == '.' || name.back() == ' ') return "the name ends in a dot or a blank";
  // Device names, also with an extension ("con.txt").
  String base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  base = UpperCase(base);
  static const char* const devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* d : devices)
    if (base == d) return "the name is a device name";
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
    char n = base[3];
    if ((n >= '0' && n <= '9') || n == '\xB9' || n == '\xB2' || n == '\xB3') return "the name is a device name";
  }
  return String();
}

bool LocalPathIn(const String& folder, const String& name, String& path, String& reason) {
  reason = UnsafeLocalNameReason(name);
  if (!reason.empty()) return false;
  String joined = !folder.empty() && folder.back() == '\\' ? folder + name : folder + "\\" + name;
  char full[MAX_PATH], base[MAX_PATH];
  DWORD n = GetFullPathNameA(joined.c_str(), MAX_PATH, full, nullptr);
  DWORD b = GetFullPathNameA(IncludeTrailingBackslash(folder).c_str(), MAX_PATH, base, nullptr);
  if (n == 0 || n >= MAX_PATH || b == 0 || b >= MAX_PATH) {
    reason = "the local path is too long";
    return false;
  }
  String f = full, d = IncludeTrailingBackslash(base);
  if (f.size() <= d.size() || !SameText(f.substr(0, d.size()), d) || f.substr(d.size()) != name) {
    reason = "the local path lies outside the target folder";
    return false;
  }
  path = joined;
  return true;
}

String ShortenPath(const String& path, int maxWidth, const std::function<int(const String&)>& width) {
  String result = path;
  if (width(result) <= maxWidth) return result;
  String name = ExtractFileName(path);
  String dir = path.substr(0, path.size() - name.size());
  String drive;
  if (dir.size() >= 2 && dir[1] == ':') {
    drive = dir.substr(0, 2);
    dir.erase(0, 2);
  } else if (dir.size() >= 2 && dir[0] == '\\' && dir[1] == '\\') {
    // A share: "\\server\share" stands for the drive.
    size_t server = dir.find('\\', 2);
    size_t share = server == String::npos ? String::npos : dir.find('\\', server + 1);
    if (share != String::npos) {
      drive = dir.substr(0, share);
      dir.erase(0, share);
    }
  }
  // The folders go one by one from the left: "\a\b\" becomes "\...\b\",
  // then "\...\"; then the drive and the dots go.
  std::vector<String> folders;
  bool rooted = !dir.empty() && dir[0] == '\\';
  for (size_t i = rooted ? 1 : 0; i < dir.size();) {
    size_t e = dir.find('\\', i);
    if (e == String::npos) e = dir.size();
    folders.push_back(dir.substr(i, e - i));
    i = e + 1;
  }
  String lead = drive + (rooted ? "\\" : "");
  for (size_t cut = 1; cut <= folders.size(); ++cut) {
    result = lead + "...\\";
    for (size_t k = cut; k < folders.size(); ++k) result += folders[k] + "\\";
    result += name;
    if (width(result) <= maxWidth) return result;
  }
  result = "...\\" + name;
  if (width(result) <= maxWidth || folders.empty()) return width(result) <= maxWidth ? result : name;
  return name;
}

String MakeListingFileIn(const String& folder) {
  char name[MAX_PATH + 16] = {};
  if (GetTempFileNameA(folder.c_str(), "lst", 0, name) != 0) return name;
  char temp[MAX_PATH] = {};
  DWORD n = GetTempPathA(MAX_PATH, temp);
  if (n > 0 && n < MAX_PATH && GetTempFileNameA(temp, "lst", 0, name) != 0) return name;
  return String();
}

int CompareRemoteNames(const String& a, const String& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}
