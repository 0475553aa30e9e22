// A scripted FTP server on loopback for the application's tests: the
// answers, files, tree, pacing and holds each test sets, every command
// recorded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "../protocols/Ftpscript.h"
#include "support/Scriptedpeer.h"

// A scripted FTP server on 127.0.0.1 for one connection. Every command is
// recorded. Defaults: banner 220, USER 331, PASS 230, SYST 215, PWD 257
// "/home", CWD and CDUP 250, HELP a 214 of three lines, STAT 211, TYPE
// 200, SIZE 213 with the file's size (550 without the file), PASV from a
// listener of its own, PORT 200 (the next transfer connects to its
// address), REST 350 (the next RETR sends from there;
// STOR records only what it received), NOOP 200, MKD 257, RMD, DELE and RNTO 250,
// RNFR 350, SITE 200, QUIT 221 and the transfers below;
// anything else 502.
struct TFtpScript {
  // Replies taken in place of the default, front first, by verb ("SYST",
  // "RETR"): "" keeps the default for that turn.
  std::map<String, std::vector<String>> Replies;
  // Files RETR sends and SIZE measures.
  std::map<String, String> Files;
  // What LIST sends, lines ending in CR LF.
  String Listing;
  // What NLST sends.
  String Names;
  // LIST answers 150 and then nothing until the client goes.
  bool HoldList = false;
  // LIST sends its listing in pieces of this many bytes, ListPieceMs apart
  // (0: at once); after ListCutAfter bytes (-1: never) it closes the data
  // connection and answers 426.
  int ListPieceBytes = 0;
  int ListPieceMs = 0;
  int ListCutAfter = -1;
  // RETR sends PaceBytes every PaceMs (0: all at once).
  int PaceBytes = 0;
  int PaceMs = 0;
  // STOR reads 4 KiB a millisecond at most.
  bool PaceStor = false;
  // Closes the control connection after this many commands (0: never).
  int CloseAfter = 0;
  // Closes each control connection once it has answered this many
  // commands, without waiting for the next (0: never).
  int CloseAfterReplies = 0;
  // RETR waits this long after the file's last byte before its 226.
  int RetrReplyDelayMs = 0;
  // What RETR does once the client closed the data connection before the
  // file's end: answers 426 (abReply), or ends the session, as some servers
  // do when a client abandons a transfer: closes the control connection
  // without a word (abClose), or after the 426 (abReplyThenClose).
  enum TAbandon { abReply, abClose, abReplyThenClose } OnAbandon = abReply;
  // RETR sends this many bytes of the file, then closes the data
  // connection and answers 426 (-1: the whole file).
  int RetrCutAfter = -1;
  // The Nth RETR or LIST (counted over all connections) is answered and
  // the control connection closed at once, as servers do when a session
  // limit or a shutdown comes: the data connection ends first, as usual,
  // or with KeepData stays open until the client closes it, a RETR's
  // having sent only the first Bytes of the file (-1: all of it).
  struct TCloseAfterFinal {
    String Verb;
    int Nth = 1;
    bool KeepData = false;
    int Bytes = -1;
  } CloseAfterFinal;
  // Connections served, one after the other.
  int Connections = 1;
  // Milliseconds before the reply to a command, by verb.
  std::map<String, int> DelayMs;
  // A tree the commands act on in place of Files and Listing, when it has a
  // folder: CWD, CDUP, PWD, LIST, SIZE, RETR, STOR, MKD, RMD and DELE take
  // paths relative to the server's directory (at first "/home") or
  // absolute. Folders and files by absolute path; Rows: lines a folder's
  // LIST adds as they are (links, pipes, odd names), by the entry's name,
  // which DELE takes away; a file's row stands in for its usual line.
  struct TTree {
    std::set<String> Folders;
    std::map<String, String> Files;
    std::map<String, std::map<String, String>> Rows;
  } Tree;
  // What PWD reports for the server's directory (none: that directory).
  std::function<String(const String& dir)> PwdOf;
};

// A moment of a transfer at which the scripted server stops until the test
// lets it go, so that the test acts there whatever the machine's speed.
struct TFtpHold {
  enum TAt {
    None,
    // Before the reply to the Nth command of Verb (for RETR and STOR: before
    // the 150 and before the data connection is taken).
    Reply,
    // The Nth RETR or STOR: half the file sent (RETR), or 256 KiB taken
    // through a small receive window (STOR).
    MidFile,
    // The Nth RETR or STOR: every byte moved and the data connection
    // closed, before the final reply.
    LastByte,
    // The Nth RETR or STOR's final reply sent: the next command waits
    // before its reply.
    AfterReply,
    // The Nth RETR whose data connection the client closed before the
    // file's end: before the server answers it (or ends the session).
    Abandoned,
  };
  TAt At = None;
  String Verb;
  int Nth = 1;
};

class TFtpScriptServer {
 public:
  explicit TFtpScriptServer(TFtpScript script);
  ~TFtpScriptServer();
  int Port() const { return peer_->Port(); }
  std::vector<String> Commands() const { return log_.Get(); }
  // The commands whose verb is verb.
  int Count(const String& verb) const;
  // What STOR received, by name.
  std::map<String, String> Stored() const;
  // What the next LIST sends.
  void SetListing(const String& listing);
  // The tree as the commands left it.
  TFtpScript::TTree Tree() const;
  // The server saw the data connection of a transfer close early.
  bool SawAbort() const { return aborted_; }
  // Closes the control connection served now, as a server that goes away
  // between two commands; the next connection is served as usual.
  void CloseConnection();
  void Join() { peer_->Join(); }
  // Arms a hold, its commands and transfers counted from now. Waiting: the
  // server waits there now; Reached: it came there (after the final reply
  // of an AfterReply hold: once that reply went out). Release lets it go on
  // and disarms it; a hold lasts 30 s at most.
  void Hold(const TFtpHold& hold);
  bool Waiting() const;
  bool Reached() const;
  void Release();

 private:
  void Serve(SOCKET s);
  // Counts a command toward a Reply hold (or takes the command an
  // AfterReply hold waits for): true when it is the one to hold.
  bool HoldsCommand(const String& verb);
  // Counts a transfer toward a hold of a transfer's moment: its moment, or
  // None when this transfer is not the one.
  TFtpHold::TAt HoldsTransfer();
  // Counts an abandoned RETR toward an Abandoned hold: true when it is the
  // one to hold.
  bool HoldsAbandon();
  // The final reply of an AfterReply transfer went out.
  void HoldNextCommand();
  // Counts a RETR or LIST toward CloseAfterFinal: true when it is the one
  // after whose final reply the session ends.
  bool ClosesAfterFinal(const String& verb);
  // The session ends after the final reply: with KeepData the control
  // connection closes and the data connection d stays until the client
  // closes it (60 s at most).
  void EndAfterFinal(SOCKET s, SOCKET d);
  void WaitReleased();
  bool UsesTree() const { return !script_.Tree.Folders.empty(); }
  // A path of the tree: arg below dir, or arg itself when absolute, with
  // "." and ".." taken out.
  static String TreePath(const String& dir, const String& arg);
  String TreeListing(const String& dir) const;
  TFtpScript script_;
  TCmdLog log_;
  mutable std::mutex m_;
  std::map<String, String> stored_;
  // The control connection served now.
  SOCKET control_ = INVALID_SOCKET;
  std::atomic<bool> aborted_{false};
  std::condition_variable holdCv_;
  TFtpHold hold_;
  int holdCount_ = 0;
  int closeAfterCount_ = 0;
  bool holdNext_ = false, holdReached_ = false, holdWaiting_ = false, holdReleased_ = false;
  std::unique_ptr<TScriptedPeer> peer_;
};

// A listing line of a Unix server.
String UnixLine(const String& name, int64_t size, bool dir = false);
