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
  // The queue of the deletes of the selected files, or of the SITE CHMOD
  // lines of the selected files or of a folder.
  enum TKind { qkDelete, qkChmod, qkChmodDir };
  TCommandQueue(TConnectionPort* port, std::deque<TQueuedCommand> commands, TKind kind = qkDelete)
      : port_(port), DeleteList(std::move(commands)), kind_(kind) {}
  // DELE of each name.
  static std::deque<TQueuedCommand> DeleteCommands(const std::vector<String>& names);
  // SITE CHMOD mode of each name, as a quote (the quote box of the main
  // window changes nothing on the wire).
  static std::deque<TQueuedCommand> ChmodCommands(const String& mode, const std::vector<String>& names);

  void Start() override;
  // Goes to the continuation of the queue's kind.
  void RequestDone(TFtpRequest request, WORD error) override;

  // ---- continuations: the SITE CHMOD lines end as the deletes do.
  void DeleteRequestDone(TFtpRequest request, WORD error);
  void ChmodRequestDone(TFtpRequest request, WORD error) { DeleteRequestDone(request, error); }
  void ChmodDirRequestDone(TFtpRequest request, WORD error) { ChmodRequestDone(request, error); }

  // The commands not sent yet; those the server took.
  int Pending() const { return static_cast<int>(DeleteList.size()); }
  int Done() const { return done_; }

 private:
  // Sends the next command (the step of the queue's kind); false when none
  // is left. A SITE CHMOD line goes as a delete does.
  bool SendNextCommand() { return kind_ == qkDelete ? PrepareNextDelete() : PrepareNextChmod(); }
  bool PrepareNextDelete();
  bool PrepareNextChmod() { return PrepareNextDelete(); }
  // After a refused command that followed done ones: the lists are read
  // again.
  bool ListAgainAfterFailure();

  TConnectionPort* port_;
  // The commands not sent yet (the SITE CHMOD lines too).
  std::deque<TQueuedCommand> DeleteList;
  TKind kind_;
  // The request of the command on the wire.
  TFtpRequest sent_ = ftpNone;
  int done_ = 0;
};
