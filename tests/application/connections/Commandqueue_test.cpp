// The command queue without a window: the commands it sends one after
// another against a recording port, the lists read again after them, and
// the ends of a refused command.
#include "application/connections/Commandqueue.h"

#include <gtest/gtest.h>

#include "Recordingport.h"

namespace {

// Plays the replies to a queue: each code answers the request sent last
// (0: done; any other: refused with that text).
std::vector<String> Play(TRecordingPort& port, std::deque<TQueuedCommand> commands,
                         const std::vector<std::pair<int, String>>& replies, int* pending = nullptr) {
  TCommandQueue queue(&port, std::move(commands));
  queue.Start();
  for (const auto& [code, text] : replies) {
    port.Error = text;
    queue.RequestDone(port.Sent.back(), static_cast<WORD>(code));
  }
  if (pending) *pending = queue.Pending();
  return port.Log;
}

}  // namespace

TEST(CommandQueue, CommandsGoOneByOneAndTheListsAreReadAgain) {
  struct {
    const char* What;
    std::deque<TQueuedCommand> Commands;
    bool Connected;
    std::vector<std::pair<int, String>> Replies;
    std::vector<String> Log;
  } rows[] = {
      {"three deletes",
       TCommandQueue::DeleteCommands({"a.txt", "b c.txt", "-d"}),
       true,
       {{0, ""}, {0, ""}, {0, ""}},
       {"DELE a.txt", "DELE b c.txt", "DELE -d", "list again"}},
      {"chmod of files",
       TCommandQueue::ChmodCommands("640", {"a.txt", "docs -> x"}),
       true,
       {{0, ""}, {0, ""}},
       {"QUOTE SITE CHMOD 640 a.txt", "QUOTE SITE CHMOD 640 docs -> x", "list again"}},
      // Part of the queue is done: the server holds less than the lists show.
      {"second refused",
       TCommandQueue::DeleteCommands({"a", "b", "c"}),
       true,
       {{0, ""}, {550, "550 Busy file"}},
       {"DELE a", "DELE b", "failed: 550 Busy file", "list again"}},
      // Nothing changed on the server: the lists stay.
      {"first refused",
       TCommandQueue::ChmodCommands("600", {"a", "b"}),
       true,
       {{500, "500 SITE not understood"}},
       {"QUOTE SITE CHMOD 600 a", "failed: 500 SITE not understood"}},
      // A lost connection has no lists to read.
      {"refused after one, disconnected",
       TCommandQueue::DeleteCommands({"a", "b"}),
       false,
       {{0, ""}, {421, "421 Closing"}},
       {"DELE a", "DELE b", "failed: 421 Closing"}},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.What);
    TRecordingPort port;
    port.Connected = r.Connected;
    int pending = -1;
    EXPECT_EQ(Play(port, r.Commands, r.Replies, &pending), r.Log);
    EXPECT_EQ(pending, 0);
  }
}

TEST(CommandQueue, TheListingStepsAfterItAreTheWindows) {
  TRecordingPort port;
  TCommandQueue queue(&port, TCommandQueue::DeleteCommands({"a"}));
  queue.Start();
  queue.RequestDone(ftpDeleAsync, 0);
  // A listing step that reaches the queue goes to the window.
  queue.RequestDone(ftpPwdAsync, 0);
  EXPECT_EQ(port.Log, (std::vector<String>{"DELE a", "list again", "listing step PWD"}));
  EXPECT_EQ(queue.Done(), 1);
}
