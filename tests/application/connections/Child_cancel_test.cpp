// The transfer panel's Cancel at every moment of a transfer, for single,
// raw and batch transfers up and down: the scripted server holds the moment
// until the click has landed, then goes on. Each cancel ends idle, on the
// same connection, with what the cancel left on both sides.
#include <gtest/gtest.h>

#include "Childtest.h"
#include "support/Input.h"
#include "support/Screenshot.h"
#include "support/Winwait.h"

namespace {

const std::vector<String> kRelist = {"PWD", "PASV", "LIST"};

String RandomBytes(size_t n, unsigned seed) {
  String s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 16);
  }
  return s;
}

// The transfer panel's Cancel, clicked where it is drawn.
::testing::AssertionResult ClickButton(TSpeedButton* b) {
  return Click(b->Parent()->Handle(), POINT{b->Left() + b->Width() / 2, b->Top() + b->Height() / 2});
}

struct TKind {
  const char* name;
  bool upload, raw, batch;
  // Which PASV comes before the first file's data connection.
  int pasv;
};

const TKind kKinds[] = {
    {"Upload", true, false, false, 1},         {"RawStor", true, true, false, 1},
    {"BatchUpload", true, false, true, 1},     {"Download", false, false, false, 1},
    {"RawRetr", false, true, false, 1},        {"BatchDownload", false, false, true, 2},
};

enum TMoment { mStart, mPasv, mOpening, mMidFile, mLastByte, mAfterReply };

}  // namespace

class ChildCancel : public ChildTest, public ::testing::WithParamInterface<int> {
 protected:
  void Mark(TFormMdi* child) {
    sent_ = server_->Commands().size();
    logged_ = child->LogLines->Count();
  }
  std::vector<String> Sent() const {
    std::vector<String> c = server_->Commands();
    return std::vector<String>(c.begin() + static_cast<ptrdiff_t>(std::min(sent_, c.size())), c.end());
  }
  std::vector<String> Logged(TFormMdi* child) const {
    std::vector<String> l;
    for (int i = logged_; i < child->LogLines->Count(); ++i) l.push_back(child->LogLines->Get(i));
    return l;
  }
  int SentCount(const String& command) const {
    std::vector<String> s = Sent();
    return static_cast<int>(std::count(s.begin(), s.end(), command));
  }
  TFtpScriptServer* server_ = nullptr;
  size_t sent_ = 0;
  int logged_ = 0;
};

TEST_P(ChildCancel, EndsIdleOnTheSameConnectionAtEveryMoment) {
  const TKind& kind = kKinds[GetParam()];
  const String big = RandomBytes(kind.upload ? 8 << 20 : 512 << 10, 7);
  TFtpScript script;
  script.Tree.Folders = {"/home"};
  if (!kind.upload) script.Tree.Files = {{"/home/a.bin", big}, {"/home/b.bin", "second"}};
  server_ = &StartServer(script);
  ScriptedProfile(server_->Port());
  TFormMdi* child = Open("Scripted");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(WaitIdle(child));
  const String first = kind.upload ? "up1.bin" : "a.bin", second = kind.upload ? "up2.bin" : "b.bin";
  const String firstPath = local + "\\" + first, secondPath = local + "\\" + second;
  if (kind.upload) {
    WriteFileBytes(firstPath, big);
    WriteFileBytes(secondPath, "second");
  }
  auto start = [&] {
    if (kind.batch) host.Answers = {true};
    if (kind.raw && kind.upload) {
      child->SendSTOR(first);
    } else if (kind.raw) {
      child->SendRETR(first);
    } else if (kind.batch && kind.upload) {
      child->BatchUpload(local);
    } else if (kind.batch) {
      child->BatchDownload();
    } else if (kind.upload) {
      TStringList paths;
      paths.Add(firstPath);
      paths.Add(secondPath);
      child->UploadFiles(&paths);
    } else {
      SelectFiles(child, {"a.bin", "b.bin"});
      child->DownloadSelected();
    }
  };
  const String transfer = kind.upload ? "STOR" : "RETR";
  struct Row {
    const char* what;
    TMoment moment;
    TFtpHold hold;
  } rows[] = {
      {"before the transfer starts", mStart, {TFtpHold::Reply, "TYPE"}},
      {"before the data connection opens", mPasv, {TFtpHold::Reply, "PASV", kind.pasv}},
      {"while it opens", mOpening, {TFtpHold::Reply, transfer}},
      {"mid-file", mMidFile, {TFtpHold::MidFile}},
      {"as the last bytes go", mLastByte, {TFtpHold::LastByte}},
      {"after the final reply", mAfterReply, {TFtpHold::AfterReply}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    if (!kind.upload)
      for (const String& p : {firstPath, secondPath}) DeleteFileStr(p);
    ASSERT_TRUE(WaitIdle(child));
    Mark(child);
    host.Boxes.clear();
    server_->Hold(r.hold);
    start();
    // At the moment: the server waits there, or a transfer's last command
    // is done with and the window idle.
    ASSERT_TRUE(WaitUntil([&] { return server_->Waiting() || (server_->Reached() && !child->Busy()); }, 20000))
        << ::testing::PrintToString(Sent());
    // A raw transfer has nothing left to cancel after its final reply: a
    // download is over, an upload lists the directory again.
    bool over = kind.raw && r.moment == mAfterReply;
    ASSERT_TRUE(ClickButton(child->CancelB));
    const char* shown = over ? "" : kind.batch && r.moment == mStart ? "Cancelling..." : "Transfer Cancelled";
    EXPECT_EQ(child->SizeSpeed->Caption(), shown);
    // The panel's other texts go with the cancel (the percentage as well).
    if (*shown) EXPECT_EQ(child->Percent->Caption(), "");
    if (r.moment == mMidFile) SaveScreenshot(frame->Handle(), "midfile");
    server_->Release();
    ASSERT_TRUE(WaitIdle(child)) << ::testing::PrintToString(Sent());
    std::vector<String> sent = Sent();
    std::vector<String> logged = Logged(child);
    EXPECT_TRUE(child->Connected());
    EXPECT_FALSE(child->Transferring);
    EXPECT_FALSE(child->CancelRequested);
    EXPECT_FALSE(child->Timer1->Enabled());
    // A batch asks before it starts and ends with what it did; nothing else
    // is asked or told.
    const String endBox = kind.upload ? "Batch Upload" : "Batch Download";
    const std::vector<String> asked =
        kind.batch ? std::vector<String>{"Continue?", endBox} : std::vector<String>{};
    EXPECT_EQ(host.BoxCaptions(), asked);
    if (kind.batch && host.Boxes.size() == 2)
      EXPECT_NE(host.Boxes[1].Text.find("cancelled"), String::npos) << host.Boxes[1].Text;
    for (const String& l : logged) EXPECT_NE(l.rfind("Error: ", 0), 0u) << l;
    if (kind.batch) {
      EXPECT_EQ(child->SizeSpeed->Caption(), "");
      String end = kind.upload ? "Batch upload cancelled: " : "Batch download cancelled: ";
      EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [&](const String& l) { return l.rfind(end, 0) == 0; }), 1)
          << ::testing::PrintToString(logged);
    } else {
      EXPECT_EQ(child->SizeSpeed->Caption(), shown);
    }
    EXPECT_EQ(child->Percent->Caption(), "");
    // The second file never starts; the first moved up to the moment.
    bool whole = r.moment >= mLastByte;
    EXPECT_EQ(SentCount(transfer + " " + second), 0) << ::testing::PrintToString(sent);
    // An upload's STOR waits for its data connection; a download's RETR goes with it.
    EXPECT_EQ(SentCount(transfer + " " + first), r.moment >= (kind.upload ? mOpening : mPasv) ? 1 : 0)
        << ::testing::PrintToString(sent);
    if (kind.upload) {
      if (r.moment >= mOpening) {
        String stored = server_->Stored()[first];
        if (whole)
          EXPECT_EQ(stored, big);
        else
          EXPECT_LT(stored.size(), big.size());
      }
      // The server may hold part of a file: its listing is read again.
      ASSERT_GE(sent.size(), kRelist.size());
      EXPECT_EQ(std::vector<String>(sent.end() - 3, sent.end()), kRelist);
    } else {
      // A part that came is kept, as a resume takes it up.
      if (whole)
        EXPECT_EQ(ReadFileBytes(firstPath), big);
      else if (r.moment >= mPasv)
        EXPECT_LT(FileSizeOf(firstPath), static_cast<int64_t>(big.size()));
      else
        EXPECT_FALSE(FileExists(firstPath));
      if (r.moment == mMidFile) EXPECT_GT(FileSizeOf(firstPath), 0);
      EXPECT_FALSE(FileExists(secondPath));
    }
    // The next command goes over the same connection.
    Mark(child);
    child->SendPWD();
    ASSERT_TRUE(WaitUntil([&] { return Sent().size() >= kRelist.size(); }));
    ASSERT_TRUE(WaitIdle(child));
    EXPECT_EQ(Sent(), kRelist);
    EXPECT_TRUE(LogLinesStarting(child, "Error: ").empty());
  }
  EXPECT_EQ(server_->Count("USER"), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChildCancel, ::testing::Range(0, static_cast<int>(std::size(kKinds))),
                         [](const ::testing::TestParamInfo<int>& i) { return std::string(kKinds[i.param].name); });
