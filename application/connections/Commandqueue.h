// The command queue: commands sent one after another on the control
// connection, then the lists read again. The deletes of the selected files
// and the SITE CHMOD lines of the selected files or of a folder are such
// queues. A command the server refuses ends the queue: after commands that
// were done the lists are read again, since the server holds less than
// they show; the commands after the refused one are not sent.
#pragma once

#include <deque>

#include "application/connections/Connectionport.h"

// One command of a queue: the client's request and its argument (the file
// of a DELE, the line of a quote).
struct TQueuedCommand {
  TFtpRequest Request = ftpQuoteAsync;
  String Argument;
};

class TCommandQueue : public TConnectionOperation {
 public:
  TCommandQueue(TConnectionPort* port, std::deque<TQueuedCommand> commands)
      : port_(port), commands_(std::move(commands)) {}
  // DELE of each name.
  static std::deque<TQueuedCommand> DeleteCommands(const std::vector<String>& names);
  // SITE CHMOD mode of each name, as a quote (the quote box of the main
  // window changes nothing on the wire).
  static std::deque<TQueuedCommand> ChmodCommands(const String& mode, const std::vector<String>& names);

  void Start() override;
  void RequestDone(TFtpRequest request, WORD error) override;

  // The commands not sent yet; those the server took.
  int Pending() const { return static_cast<int>(commands_.size()); }
  int Done() const { return done_; }

 private:
  // Sends the next command; false when none is left.
  bool SendNextCommand();
  // After a refused command that followed done ones: the lists are read
  // again.
  bool ListAgainAfterFailure();

  TConnectionPort* port_;
  std::deque<TQueuedCommand> commands_;
  // The request of the command on the wire.
  TFtpRequest sent_ = ftpNone;
  int done_ = 0;
};
