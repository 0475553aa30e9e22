#include "support/Scriptedftp.h"

#include <algorithm>

namespace {

// The client closed the data connection (or it failed).
bool DataClosed(SOCKET d) {
  if (!ReadableWithin(d, 0)) return false;
  char c;
  return recv(d, &c, 1, 0) <= 0;
}

}  // namespace

String UnixLine(const String& name, int64_t size, bool dir) {
  return String(dir ? "drwxr-xr-x" : "-rw-r--r--") + "    1 ftp      ftp      " + IntToStr(size) + " Jan 12  2020 " +
         name + "\r\n";
}

TFtpScriptServer::TFtpScriptServer(TFtpScript script) : script_(std::move(script)) {
  if (UsesTree()) script_.Tree.Folders.insert({"/", "/home"});
  std::vector<TScriptedPeer::TScript> each(static_cast<size_t>(std::max(1, script_.Connections)),
                                           [this](SOCKET s) { Serve(s); });
  peer_ = std::make_unique<TScriptedPeer>(std::move(each));
}

TFtpScriptServer::~TFtpScriptServer() {
  // A test that ends early lets a held server go at once.
  Release();
}

void TFtpScriptServer::Hold(const TFtpHold& hold) {
  std::lock_guard<std::mutex> g(m_);
  hold_ = hold;
  holdCount_ = 0;
  holdNext_ = holdReached_ = holdWaiting_ = holdReleased_ = false;
}

bool TFtpScriptServer::Waiting() const {
  std::lock_guard<std::mutex> g(m_);
  return holdWaiting_;
}

bool TFtpScriptServer::Reached() const {
  std::lock_guard<std::mutex> g(m_);
  return holdReached_;
}

void TFtpScriptServer::Release() {
  {
    std::lock_guard<std::mutex> g(m_);
    hold_ = TFtpHold();
    holdNext_ = false;
    holdReleased_ = true;
  }
  holdCv_.notify_all();
}

bool TFtpScriptServer::HoldsCommand(const String& verb) {
  std::lock_guard<std::mutex> g(m_);
  if (holdNext_) {
    holdNext_ = false;
    return true;
  }
  return hold_.At == TFtpHold::Reply && verb == hold_.Verb && ++holdCount_ == hold_.Nth;
}

TFtpHold::TAt TFtpScriptServer::HoldsTransfer() {
  std::lock_guard<std::mutex> g(m_);
  if (hold_.At != TFtpHold::MidFile && hold_.At != TFtpHold::LastByte && hold_.At != TFtpHold::AfterReply)
    return TFtpHold::None;
  return ++holdCount_ == hold_.Nth ? hold_.At : TFtpHold::None;
}

bool TFtpScriptServer::HoldsAbandon() {
  std::lock_guard<std::mutex> g(m_);
  return hold_.At == TFtpHold::Abandoned && ++holdCount_ == hold_.Nth;
}

void TFtpScriptServer::HoldNextCommand() {
  std::lock_guard<std::mutex> g(m_);
  if (holdReleased_) return;
  holdNext_ = true;
  holdReached_ = true;
}

bool TFtpScriptServer::ClosesAfterFinal(const String& verb) {
  std::lock_guard<std::mutex> g(m_);
  return verb == script_.CloseAfterFinal.Verb && ++closeAfterCount_ == script_.CloseAfterFinal.Nth;
}

void TFtpScriptServer::EndAfterFinal(SOCKET s, SOCKET d) {
  if (!script_.CloseAfterFinal.KeepData) return;
  shutdown(s, SD_SEND);
  ClosedByPeer(d);
  closesocket(d);
}

void TFtpScriptServer::WaitReleased() {
  std::unique_lock<std::mutex> g(m_);
  holdReached_ = holdWaiting_ = true;
  holdCv_.wait_for(g, std::chrono::seconds(30), [&] { return holdReleased_; });
  holdWaiting_ = false;
}

int TFtpScriptServer::Count(const String& verb) const {
  int n = 0;
  for (const String& c : log_.Get())
    if (UpperCase(c.substr(0, c.find(' '))) == verb) ++n;
  return n;
}

void TFtpScriptServer::SetListing(const String& listing) {
  std::lock_guard<std::mutex> g(m_);
  script_.Listing = listing;
}

TFtpScript::TTree TFtpScriptServer::Tree() const {
  std::lock_guard<std::mutex> g(m_);
  return script_.Tree;
}

namespace {

String ParentOf(const String& path) {
  size_t i = path.rfind('/');
  return i == 0 || i == String::npos ? String("/") : path.substr(0, i);
}

String NameOf(const String& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

String TFtpScriptServer::TreePath(const String& dir, const String& arg) {
  String joined = !arg.empty() && arg[0] == '/' ? arg : dir + "/" + arg;
  std::vector<String> parts;
  for (size_t i = 0; i <= joined.size();) {
    size_t e = joined.find('/', i);
    if (e == String::npos) e = joined.size();
    String part = joined.substr(i, e - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = e + 1;
  }
  String path;
  for (const String& p : parts) path += "/" + p;
  return path.empty() ? String("/") : path;
}

String TFtpScriptServer::TreeListing(const String& dir) const {
  const TFtpScript::TTree& t = script_.Tree;
  String listing;
  for (const String& f : t.Folders)
    if (f != dir && f != "/" && ParentOf(f) == dir) listing += UnixLine(NameOf(f), 512, true);
  auto rows = t.Rows.find(dir);
  for (const auto& [path, bytes] : t.Files)
    if (ParentOf(path) == dir && (rows == t.Rows.end() || rows->second.count(NameOf(path)) == 0))
      listing += UnixLine(NameOf(path), static_cast<int64_t>(bytes.size()));
  if (rows != t.Rows.end())
    for (const auto& [name, line] : rows->second) listing += line;
  return listing;
}

std::map<String, String> TFtpScriptServer::Stored() const {
  std::lock_guard<std::mutex> g(m_);
  return stored_;
}

void TFtpScriptServer::CloseConnection() {
  std::lock_guard<std::mutex> g(m_);
  if (control_ != INVALID_SOCKET) shutdown(control_, SD_BOTH);
}

void TFtpScriptServer::Serve(SOCKET s) {
  {
    std::lock_guard<std::mutex> g(m_);
    control_ = s;
  }
  // The peer closes s once this returns.
  struct TServed {
    TFtpScriptServer* server;
    ~TServed() {
      std::lock_guard<std::mutex> g(server->m_);
      server->control_ = INVALID_SOCKET;
    }
  } served{this};
  BOOL on = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  auto replies = script_.Replies;
  // The reply in place of the default for this turn ("" when none).
  auto scripted = [&](const String& verb) {
    auto it = replies.find(verb);
    if (it == replies.end() || it->second.empty()) return String();
    String r = it->second.front();
    it->second.erase(it->second.begin());
    return r;
  };
  String banner = scripted("BANNER");
  SendBytes(s, banner.empty() ? "220 Scripted FTP\r\n" : banner);
  std::unique_ptr<TDataListener> listener;
  // The address of the last PORT: the next transfer connects there.
  String portCmd;
  auto accept = [&]() {
    if (!portCmd.empty()) {
      String to = portCmd;
      portCmd.clear();
      return ConnectToPort(to);
    }
    return listener ? listener->Accept() : INVALID_SOCKET;
  };
  String cmd;
  int count = 0;
  // The offset of the last REST: the next RETR sends from there.
  size_t restAt = 0;
  // The server's directory in a tree.
  String cwd = "/home";
  // A file RETR or SIZE names, by its argument.
  auto fileOf = [&](const String& arg, String& bytes) {
    std::lock_guard<std::mutex> g(m_);
    const std::map<String, String>& files = UsesTree() ? script_.Tree.Files : script_.Files;
    auto f = files.find(UsesTree() ? TreePath(cwd, arg) : arg);
    if (f == files.end()) return false;
    bytes = f->second;
    return true;
  };
  int answered = 0;
  while (!(script_.CloseAfterReplies && answered >= script_.CloseAfterReplies) && NextCmd(s, log_, cmd)) {
    ++answered;
    if (script_.CloseAfter && ++count > script_.CloseAfter) return;
    size_t blank = cmd.find(' ');
    String verb = UpperCase(cmd.substr(0, blank));
    String arg = blank == String::npos ? String() : cmd.substr(blank + 1);
    if (HoldsCommand(verb)) WaitReleased();
    if (auto delay = script_.DelayMs.find(verb); delay != script_.DelayMs.end()) Sleep(static_cast<DWORD>(delay->second));
    String over = scripted(verb);
    if (!over.empty()) {
      SendBytes(s, over);
      continue;
    }
    if (UsesTree()) {
      String reply;
      {
        std::lock_guard<std::mutex> g(m_);
        TFtpScript::TTree& t = script_.Tree;
        String path = TreePath(cwd, verb == "CDUP" ? String("..") : arg);
        auto empty = [&](const String& folder) {
          String below = folder + "/";
          for (const String& f : t.Folders)
            if (f.compare(0, below.size(), below) == 0) return false;
          for (const auto& [p, bytes] : t.Files)
            if (p.compare(0, below.size(), below) == 0) return false;
          auto rows = t.Rows.find(folder);
          return rows == t.Rows.end() || rows->second.empty();
        };
        if (verb == "CWD" || verb == "CDUP") {
          if (t.Folders.count(path) != 0) {
            cwd = path;
            reply = "250 Directory successfully changed.\r\n";
          } else {
            reply = "550 Failed to change directory.\r\n";
          }
        } else if (verb == "PWD") {
          reply = "257 \"" + (script_.PwdOf ? script_.PwdOf(cwd) : cwd) + "\" is the current directory\r\n";
        } else if (verb == "MKD") {
          bool taken = t.Folders.count(path) != 0 || t.Files.count(path) != 0;
          if (taken || t.Folders.count(ParentOf(path)) == 0) {
            reply = "550 Create directory operation failed.\r\n";
          } else {
            t.Folders.insert(path);
            reply = "257 \"" + path + "\" created\r\n";
          }
        } else if (verb == "RMD") {
          if (path != "/" && path != cwd && t.Folders.count(path) != 0 && empty(path)) {
            t.Folders.erase(path);
            reply = "250 Remove directory operation successful.\r\n";
          } else {
            reply = "550 Remove directory operation failed.\r\n";
          }
        } else if (verb == "DELE") {
          auto rows = t.Rows.find(ParentOf(path));
          if (t.Files.erase(path) != 0 || (rows != t.Rows.end() && rows->second.erase(NameOf(path)) != 0))
            reply = "250 Delete operation successful.\r\n";
          else
            reply = "550 Delete operation failed.\r\n";
        }
      }
      if (!reply.empty()) {
        SendBytes(s, reply);
        continue;
      }
    }
    if (verb == "USER") {
      SendBytes(s, "331 Password please\r\n");
    } else if (verb == "PASS") {
      SendBytes(s, "230 Logged in\r\n");
    } else if (verb == "SYST") {
      SendBytes(s, "215 UNIX Type: L8\r\n");
    } else if (verb == "PWD") {
      SendBytes(s, "257 \"/home\" is the current directory\r\n");
    } else if (verb == "CWD" || verb == "CDUP") {
      SendBytes(s, "250 Directory changed\r\n");
    } else if (verb == "HELP") {
      SendBytes(s, "214-The following commands are recognized.\r\n CWD CDUP LIST NLST RETR STOR SIZE SITE\r\n214 Help OK.\r\n");
    } else if (verb == "STAT") {
      SendBytes(s, "211 Scripted FTP status: logged in\r\n");
    } else if (verb == "TYPE") {
      SendBytes(s, "200 Type set\r\n");
    } else if (verb == "NOOP") {
      SendBytes(s, "200 NOOP ok\r\n");
    } else if (verb == "MKD") {
      SendBytes(s, "257 \"" + arg + "\" created\r\n");
    } else if (verb == "RMD" || verb == "DELE" || verb == "RNTO") {
      SendBytes(s, "250 " + verb + " ok\r\n");
    } else if (verb == "RNFR") {
      SendBytes(s, "350 Ready for RNTO\r\n");
    } else if (verb == "REST") {
      restAt = static_cast<size_t>(StrToInt64Def(arg, 0));
      SendBytes(s, "350 Restarting at " + arg + "\r\n");
    } else if (verb == "SITE") {
      SendBytes(s, "200 SITE ok\r\n");
    } else if (verb == "PASV") {
      listener = std::make_unique<TDataListener>();
      portCmd.clear();
      SendBytes(s, listener->PasvReply());
    } else if (verb == "PORT") {
      listener.reset();
      portCmd = cmd;
      SendBytes(s, "200 PORT command successful\r\n");
    } else if (verb == "SIZE") {
      String bytes;
      SendBytes(s, !fileOf(arg, bytes) ? String("550 No such file\r\n")
                                       : "213 " + IntToStr(static_cast<int64_t>(bytes.size())) + "\r\n");
    } else if (verb == "RETR") {
      String bytes;
      if (!fileOf(arg, bytes)) {
        SendBytes(s, "550 No such file\r\n");
        continue;
      }
      TFtpHold::TAt held = HoldsTransfer();
      bool closeAfter = ClosesAfterFinal(verb);
      SendBytes(s, "150 Opening data connection\r\n");
      SOCKET d = accept();
      bool whole = d != INVALID_SOCKET;
      String data = bytes.substr(std::min(restAt, bytes.size()));
      restAt = 0;
      const int kept = script_.CloseAfterFinal.Bytes;
      if (closeAfter && script_.CloseAfterFinal.KeepData && kept >= 0 && static_cast<size_t>(kept) < data.size())
        data.resize(static_cast<size_t>(kept));
      bool cut = script_.RetrCutAfter >= 0 && static_cast<size_t>(script_.RetrCutAfter) < data.size();
      if (cut) data.resize(static_cast<size_t>(script_.RetrCutAfter));
      // Held in the middle: the first half, then the rest in pieces, each
      // followed by a look whether the client went.
      size_t half = held == TFtpHold::MidFile ? data.size() / 2 : data.size();
      size_t step = script_.PaceBytes > 0 ? static_cast<size_t>(script_.PaceBytes) : data.size();
      for (size_t at = 0; whole && at < data.size();) {
        size_t n = std::min(at < half ? half - at : std::min<size_t>(step, 16 << 10), step);
        bool look = script_.PaceMs > 0 || at >= half;
        if (!SendBytes(d, data.substr(at, n)) || (look && DataClosed(d))) {
          whole = false;
          break;
        }
        at += n;
        if (at == half && held == TFtpHold::MidFile) WaitReleased();
        if (script_.PaceMs > 0) Sleep(static_cast<DWORD>(script_.PaceMs));
      }
      if (!whole) aborted_ = true;
      closeAfter = closeAfter && whole && !cut;
      if (!closeAfter || !script_.CloseAfterFinal.KeepData) closesocket(d);
      if (!whole && HoldsAbandon()) WaitReleased();
      if (!whole && script_.OnAbandon == TFtpScript::abClose) return;
      if (whole && script_.RetrReplyDelayMs > 0) Sleep(static_cast<DWORD>(script_.RetrReplyDelayMs));
      if (held == TFtpHold::LastByte) WaitReleased();
      SendBytes(s, whole && !cut ? "226 Transfer complete\r\n" : "426 Connection closed; transfer aborted\r\n");
      if (closeAfter) {
        EndAfterFinal(s, d);
        return;
      }
      if (!whole && script_.OnAbandon == TFtpScript::abReplyThenClose) return;
      if (held == TFtpHold::AfterReply) HoldNextCommand();
    } else if (verb == "STOR") {
      TFtpHold::TAt held = HoldsTransfer();
      SendBytes(s, "150 Ok to send data\r\n");
      SOCKET d = accept();
      if ((script_.PaceStor || held == TFtpHold::MidFile) && d != INVALID_SOCKET) {
        // A small receive window: the client cannot hand the whole file to
        // the sockets' buffers before the paced reads take it.
        int window = 64 << 10;
        setsockopt(d, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&window), sizeof window);
      }
      String got;
      char buf[4096];
      bool waited = false;
      for (int n; d != INVALID_SOCKET && (n = recv(d, buf, sizeof buf, 0)) > 0;) {
        got.append(buf, static_cast<size_t>(n));
        if (script_.PaceStor) Sleep(1);
        if (held == TFtpHold::MidFile && !waited && got.size() >= (256u << 10)) {
          waited = true;
          WaitReleased();
        }
      }
      closesocket(d);
      {
        std::lock_guard<std::mutex> g(m_);
        stored_[arg] = got;
        if (UsesTree()) script_.Tree.Files[TreePath(cwd, arg)] = got;
      }
      if (held == TFtpHold::LastByte) WaitReleased();
      SendBytes(s, "226 Transfer complete\r\n");
      if (held == TFtpHold::AfterReply) HoldNextCommand();
    } else if (verb == "NLST") {
      SendBytes(s, "150 Here comes the name list\r\n");
      SOCKET d = accept();
      SendBytes(d, script_.Names);
      closesocket(d);
      SendBytes(s, "226 Directory send OK\r\n");
    } else if (verb == "LIST") {
      SendBytes(s, "150 Here comes the directory listing\r\n");
      SOCKET d = accept();
      if (script_.HoldList) {
        // Nothing until the client goes.
        char c;
        while (d != INVALID_SOCKET && recv(d, &c, 1, 0) > 0) {
        }
        closesocket(d);
        continue;
      }
      String listing;
      {
        std::lock_guard<std::mutex> g(m_);
        listing = UsesTree() ? TreeListing(cwd) : script_.Listing;
      }
      bool cut = script_.ListCutAfter >= 0 && static_cast<size_t>(script_.ListCutAfter) < listing.size();
      if (cut) listing.resize(static_cast<size_t>(script_.ListCutAfter));
      const bool closeAfter = ClosesAfterFinal(verb) && !cut;
      size_t step = script_.ListPieceBytes > 0 ? static_cast<size_t>(script_.ListPieceBytes) : listing.size();
      for (size_t at = 0; at < listing.size(); at += step) {
        if (at > 0 && script_.ListPieceMs > 0) Sleep(static_cast<DWORD>(script_.ListPieceMs));
        if (!SendBytes(d, listing.substr(at, step))) break;
      }
      if (!closeAfter || !script_.CloseAfterFinal.KeepData) closesocket(d);
      SendBytes(s, cut ? "426 Connection closed; transfer aborted\r\n" : "226 Directory send OK\r\n");
      if (closeAfter) {
        EndAfterFinal(s, d);
        return;
      }
    } else if (verb == "QUIT") {
      SendBytes(s, "221 Bye\r\n");
      return;
    } else {
      SendBytes(s, "502 No\r\n");
    }
  }
}
