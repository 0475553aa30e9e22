// Connections over loopback: nginx, refused ports, listen/accept/dup, UDP,
// and scripted peers for exact sequences.
#include <gtest/gtest.h>

#include <ws2tcpip.h>

#include <memory>
#include <vector>

#include "support/Scriptedpeer.h"
#include "protocols/Wsocket.h"
#include "support/Peers.h"
#include "support/Testutil.h"

namespace {

// A socket that shows its send queue and the reads it makes.
class TProbeSocket : public TWSocket {
 public:
  using TWSocket::TWSocket;
  size_t QueuedBlocks() const { return FBufList.size(); }
  int QueuedBytes() const {
    int n = 0;
    for (auto* b : FBufList) n += b->Pending();
    return n;
  }
  std::vector<int> RecvSizes;

 protected:
  int DoRecv(void* Buffer, int BufferSize, int Flags) override {
    RecvSizes.push_back(BufferSize);
    return TWSocket::DoRecv(Buffer, BufferSize, Flags);
  }
};

// Records a socket's events as short texts.
struct TEventLog {
  std::vector<String> Items;
  void Attach(TCustomWSocket* s) {
    s->OnSessionConnected = [this](TObject*, WORD e) { Items.push_back("connected " + IntToStr(e)); };
    s->OnSessionClosed = [this](TObject*, WORD e) { Items.push_back("closed " + IntToStr(e)); };
    s->OnDataSent = [this](TObject*, WORD e) { Items.push_back("sent " + IntToStr(e)); };
    s->OnChangeState = [this](TObject*, TSocketState o, TSocketState n) {
      Items.push_back("state " + IntToStr(o) + ">" + IntToStr(n));
    };
  }
  int Count(const String& prefix) const {
    int n = 0;
    for (const auto& i : Items) n += StartsText(prefix, i) ? 1 : 0;
    return n;
  }
  String First(const String& prefix) const {
    for (const auto& i : Items)
      if (StartsText(prefix, i)) return i;
    return String();
  }
};

class WSocketConn : public ::testing::Test {
 protected:
  void SetUp() override { StartTestWinsock(); }
  void TearDown() override { owner_.reset(); }
  template <class T = TWSocket>
  T* New() {
    return new T(owner_.get());
  }
  void ConnectTo(TCustomWSocket* s, int port, const String& addr = "127.0.0.1") {
    s->SetAddr(addr);
    s->SetPort(IntToStr(port));
    s->Connect();
  }

 private:
  struct TFree {
    void operator()(TComponent* c) const { c->Free(); }
  };
  std::unique_ptr<TComponent, TFree> owner_{new TComponent(nullptr)};
};

String Request() { return "GET / HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"; }

}  // namespace

TEST_F(WSocketConn, NginxRequestUntilClosed) {
  auto* s = New();
  TEventLog log;
  log.Attach(s);
  String reply, peerAddr, peerPort;
  s->OnSessionConnected = [&](TObject*, WORD e) {
    log.Items.push_back("connected " + IntToStr(e));
    peerAddr = s->PeerAddr();
    peerPort = s->PeerPort();
    s->SendStr(Request());
  };
  s->OnDataAvailable = [&](TObject*, WORD) { reply += s->ReceiveStr(); };
  ConnectTo(s, PeerPort(ppHttp));
  EXPECT_EQ(s->State(), wsConnecting);
  ASSERT_TRUE(WaitFor([&] { return log.Count("closed") > 0; }));
  PumpFor(100);

  EXPECT_TRUE(StartsText("HTTP/1.1 200", reply)) << reply;
  EXPECT_TRUE(EndsText("\r\n\r\nHello from nginx\n", reply)) << reply;
  EXPECT_EQ(s->ReadCount(), 0);  // the close reset the defaults
  EXPECT_EQ(peerAddr, "127.0.0.1");
  EXPECT_EQ(peerPort, PeerPortStr(ppHttp));
  EXPECT_EQ(s->State(), wsClosed);
  EXPECT_EQ(log.Count("closed"), 1);
  EXPECT_EQ(log.First("closed"), "closed 0");
  // Opened, connecting, connected, closed, in that order.
  std::vector<String> states;
  for (const auto& i : log.Items)
    if (StartsText("state", i)) states.push_back(i);
  std::vector<String> want = {"state 7>1", "state 1>3", "state 3>4", "state 4>7"};
  EXPECT_EQ(states, want);
  EXPECT_EQ(log.First("connected"), "connected 0");
}

TEST_F(WSocketConn, RefusedPort) {
  auto* s = New();
  TEventLog log;
  log.Attach(s);
  ConnectTo(s, FreePort());
  ASSERT_TRUE(WaitFor([&] { return log.Count("closed") > 0; }));
  PumpFor(50);
  EXPECT_EQ(log.First("connected"), "connected 10061");
  EXPECT_EQ(log.Count("connected"), 1);
  EXPECT_EQ(log.Count("closed"), 1);
  EXPECT_EQ(s->State(), wsClosed);
  EXPECT_EQ(s->HSocket(), INVALID_SOCKET);
}

TEST_F(WSocketConn, ListenAcceptDupAndEcho) {
  auto* server = New();
  auto* conn = New();
  auto* client = New();
  server->SetAddr("127.0.0.1");
  server->SetPort("0");
  server->Listen();
  ASSERT_EQ(server->State(), wsListening);
  String port = server->GetXPort();
  EXPECT_EQ(server->GetXAddr(), "127.0.0.1");

  TEventLog connLog;
  connLog.Attach(conn);
  server->OnSessionAvailable = [&](TObject*, WORD e) {
    EXPECT_EQ(e, 0);
    conn->Dup(server->Accept());
  };
  conn->OnDataAvailable = [&](TObject*, WORD) {
    String s = conn->ReceiveStr();
    if (!s.empty()) conn->SendStr("pong:" + s);
  };
  String got;
  client->OnSessionConnected = [&](TObject*, WORD) { client->SendStr("ping"); };
  client->OnDataAvailable = [&](TObject*, WORD) { got += client->ReceiveStr(); };
  ConnectTo(client, StrToInt(port));

  ASSERT_TRUE(WaitFor([&] { return got == "pong:ping"; })) << got;
  EXPECT_EQ(conn->State(), wsConnected);
  EXPECT_EQ(connLog.Count("connected"), 0);  // Dup fires no OnSessionConnected
  EXPECT_EQ(conn->PeerAddr(), "127.0.0.1");
  EXPECT_EQ(conn->PeerPort(), client->GetXPort());
  EXPECT_EQ(client->PeerPort(), port);
  EXPECT_EQ(server->State(), wsListening);

  client->Close();
  ASSERT_TRUE(WaitFor([&] { return connLog.Count("closed") > 0; }));
  EXPECT_EQ(conn->State(), wsClosed);
}

TEST_F(WSocketConn, UdpConnectAndListen) {
  SOCKET peer = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(peer, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  int len = sizeof sa;
  getsockname(peer, reinterpret_cast<sockaddr*>(&sa), &len);
  SetPeerTimeouts(peer);

  // A UDP connect is connected inside the call.
  auto* c = New();
  TEventLog log;
  log.Attach(c);
  c->SetProto("udp");
  c->SetMultiCast(true);
  c->SetMultiCastIpTTL(4);
  ConnectTo(c, ntohs(sa.sin_port));
  EXPECT_EQ(c->State(), wsConnected);
  EXPECT_EQ(log.First("connected"), "connected 0");
  // The time-to-live went through wsock32's own option numbers.
  DWORD ttl = 0;
  int ttlLen = sizeof ttl;
  ASSERT_EQ(getsockopt(c->HSocket(), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<char*>(&ttl), &ttlLen), 0);
  EXPECT_EQ(ttl & 0xFF, 4u);
  EXPECT_EQ(c->SendStr("dgram"), 5);
  char buf[64];
  sockaddr_in from{};
  int fromLen = sizeof from;
  int n = recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
  EXPECT_EQ(String(buf, n > 0 ? n : 0), "dgram");
  EXPECT_EQ(IntToStr(ntohs(from.sin_port)), c->GetXPort());

  // A UDP listen goes bound, listening, connected.
  auto* l = New();
  TEventLog llog;
  llog.Attach(l);
  String got, gotFrom;
  l->OnDataAvailable = [&](TObject*, WORD) {
    char b[64];
    sockaddr_in f{};
    int fl = sizeof f;
    int r = l->ReceiveFrom(b, sizeof b, f, fl);
    if (r > 0) {
      got.append(b, r);
      gotFrom = IntToStr(ntohs(f.sin_port));
    }
  };
  l->SetProto("udp");
  l->SetAddr("127.0.0.1");
  l->SetPort("0");
  l->Listen();
  std::vector<String> want = {"state 7>2", "state 2>6", "state 6>4", "connected 0"};
  EXPECT_EQ(llog.Items, want);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<u_short>(StrToInt(l->GetXPort())));
  sendto(peer, "hello", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  ASSERT_TRUE(WaitFor([&] { return got == "hello"; }));
  EXPECT_EQ(gotFrom, IntToStr(ntohs(sa.sin_port)));
  EXPECT_EQ(l->ReadCount(), 5);

  // Joining a multicast group (delivery depends on the host's routes).
  auto* m = New();
  m->SetProto("udp");
  m->SetAddr("0.0.0.0");
  m->SetPort("0");
  m->SetMultiCast(true);
  m->SetMultiCastAddrStr("239.255.42.1");
  m->Listen();
  EXPECT_EQ(m->State(), wsConnected);
  closesocket(peer);
}

// 3000 bytes in 1460-byte blocks: three blocks, the first two freed once
// sent, the last kept empty for reuse; OnDataSent once, never inside Send.
TEST_F(WSocketConn, SendQueueBlocks) {
  String received;
  TScriptedPeer peer([&](SOCKET c) {
    received = RecvBytes(c, 3000);
    RecvUntilClosed(c);
  });
  auto* s = New<TProbeSocket>();
  TEventLog log;
  log.Attach(s);
  std::vector<int> sends;
  s->OnSendData = [&](TObject*, int n) { sends.push_back(n); };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return s->State() == wsConnected; }));
  PumpFor(100);  // the FD_WRITE that follows the connect
  log.Items.clear();

  String data(3000, 'x');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  EXPECT_EQ(s->SendStr(data), 3000);
  EXPECT_EQ(log.Count("sent"), 0);
  EXPECT_EQ(s->QueuedBlocks(), 1u);
  EXPECT_EQ(s->QueuedBytes(), 0);
  EXPECT_EQ(sends, (std::vector<int>{1460, 1460, 80}));
  ASSERT_TRUE(WaitFor([&] { return log.Count("sent") > 0; }));
  PumpFor(200);
  EXPECT_EQ(log.Count("sent"), 1);
  s->Close();
  peer.Join();
  EXPECT_EQ(received, data);
}

// Flush pumps messages until the whole queue has gone out.
TEST_F(WSocketConn, FlushSendsTheWholeQueue) {
  const size_t kSize = 4 << 20;
  size_t received = 0;
  TScriptedPeer peer([&](SOCKET c) { received = RecvBytes(c, kSize).size(); });
  auto* s = New<TProbeSocket>();
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return s->State() == wsConnected; }));
  s->SendStr(String(kSize, 'f'));
  s->Flush();
  EXPECT_EQ(s->QueuedBytes(), 0);
  EXPECT_EQ(s->QueuedBlocks(), 1u);
  peer.Join();
  EXPECT_EQ(received, kSize);
}

// A queue larger than the system takes at once: the part a send took only
// in part goes on when the peer reads again, with no further Send.
TEST_F(WSocketConn, QueueLargerThanTheSystemTakesGoesOnWhenThePeerReads) {
  const size_t kSize = 16 << 20;
  HANDLE filled = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  size_t received = 0;
  TScriptedPeer peer([&](SOCKET c) {
    // Nothing is read before the sender's first pass has filled the buffers.
    WaitForSingleObject(filled, 10000);
    received = RecvBytes(c, kSize).size();
  });
  auto* s = New<TProbeSocket>();
  TEventLog log;
  log.Attach(s);
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return s->State() == wsConnected; }));
  s->SendStr(String(kSize, 'q'));
  EXPECT_GT(s->QueuedBytes(), 0);
  SetEvent(filled);
  EXPECT_TRUE(WaitFor([&] { return s->QueuedBytes() == 0 && log.Count("sent") > 0; }, 20000))
      << s->QueuedBytes() << " bytes left";
  // The system may still hold the end: the socket's close (a reset, as
  // it lingers 0 s) waits until the peer has everything.
  peer.Join();
  s->Close();
  CloseHandle(filled);
  EXPECT_EQ(received, kSize);
}

// What the OnSendData of a send does happens at its place in the stream: a
// Send queues behind what was queued before it, and an Abort ends the pass
// with the queue gone (a pass that went on used the freed queue).
TEST_F(WSocketConn, OnSendDataSendsInOrderAndAbortsCleanly) {
  const size_t kSize = 4 << 20;
  String whole;
  for (size_t i = 0; i < kSize; ++i) whole += static_cast<char>('a' + i % 26);
  for (bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "abort" : "send");
    String received;
    TScriptedPeer peer([&](SOCKET c) { received = abort ? RecvUntilClosed(c) : RecvBytes(c, kSize + 4); });
    auto* s = New<TProbeSocket>();
    TEventLog log;
    log.Attach(s);
    int calls = 0;
    s->OnSendData = [&](TObject*, int) {
      if (++calls != 1) return;
      if (abort)
        s->Abort();
      else
        s->SendStr("tail");
    };
    ConnectTo(s, peer.Port());
    ASSERT_TRUE(WaitFor([&] { return s->State() == wsConnected; }));
    s->SendStr(whole);
    if (abort) {
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(s->State(), wsClosed);
      EXPECT_EQ(s->QueuedBytes(), 0);
      peer.Join();
      EXPECT_LT(received.size(), kSize);
      EXPECT_EQ(received, whole.substr(0, received.size()));
    } else {
      ASSERT_TRUE(WaitFor([&] { return s->QueuedBytes() == 0; }, 20000)) << s->QueuedBytes() << " bytes left";
      peer.Join();
      s->Close();
      EXPECT_TRUE(received == whole + "tail") << received.size() << " bytes";
    }
  }
}

// A peer that closes while the connect is still pending: the close is
// ignored in wsConnecting, and the connect's error closes the socket.
TEST_F(WSocketConn, RemoteCloseDuringConnect) {
  // A listener that never accepts, with its queue filled: the next connect
  // stays pending.
  TScriptedPeer peer(nullptr, 0);
  std::vector<SOCKET> fillers;
  auto* s = New();
  TEventLog log;
  log.Attach(s);
  for (int i = 0; i < 4 && s->State() != wsConnecting; ++i) {
    SOCKET f = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(static_cast<u_short>(peer.Port()));
    u_long nb = 1;
    ioctlsocket(f, FIONBIO, &nb);
    connect(f, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    fillers.push_back(f);
    PumpFor(100);
    if (s->State() == wsClosed) ConnectTo(s, peer.Port());
    PumpFor(200);
    if (s->State() != wsConnecting) {
      s->Close();
      log.Items.clear();
    }
  }
  ASSERT_EQ(s->State(), wsConnecting) << "could not hold a connect pending";
  log.Items.clear();

  PostMessageA(s->Handle(), WM_ASYNCSELECT, s->HSocket(), MAKELPARAM(FD_CLOSE, WSAECONNRESET));
  PumpFor(100);
  EXPECT_TRUE(log.Items.empty());
  EXPECT_EQ(s->State(), wsConnecting);

  PostMessageA(s->Handle(), WM_ASYNCSELECT, s->HSocket(), MAKELPARAM(FD_CONNECT, WSAECONNREFUSED));
  ASSERT_TRUE(WaitFor([&] { return s->State() == wsClosed; }));
  PumpFor(50);
  std::vector<String> want = {"state 3>4", "connected 10061", "state 4>7", "closed 0"};
  EXPECT_EQ(log.Items, want);
  for (SOCKET f : fillers) closesocket(f);
}

// A peer that resets while a large send is under way: one OnSessionClosed,
// and a later Close adds none.
TEST_F(WSocketConn, ResetWhileSending) {
  TScriptedPeer peer([](SOCKET c) {
    RecvBytes(c, 1);
    ResetClose(c);
  });
  auto* s = New();
  TEventLog log;
  log.Attach(s);
  String big(8 << 20, 'z');
  s->OnSessionConnected = [&](TObject*, WORD) { s->SendStr(big); };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return log.Count("closed") > 0; }));
  PumpFor(200);
  EXPECT_EQ(s->State(), wsClosed);
  EXPECT_EQ(log.Count("closed"), 1);
  String closed = log.First("closed");
  // Wine may report the reset as a plain close.
  EXPECT_TRUE(closed == "closed 0" || closed == "closed 10053" || closed == "closed 10054") << closed;
  s->Close();
  EXPECT_EQ(log.Count("closed"), 1);
}

// Messages for a socket handle the component no longer holds are ignored.
TEST_F(WSocketConn, MessageForOldSocketIgnored) {
  TScriptedPeer first([](SOCKET c) { RecvUntilClosed(c); });
  TScriptedPeer second([](SOCKET c) { RecvUntilClosed(c); });
  auto* s = New();
  ConnectTo(s, first.Port());
  ASSERT_TRUE(WaitFor([&] { return s->State() == wsConnected; }));
  TSocket old = s->HSocket();
  s->Close();
  // Takes the old handle's value (once the system has freed it) so that the
  // next socket gets another one.
  std::vector<SOCKET> placeholders;
  for (int i = 0; i < 50; ++i) {
    placeholders.push_back(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (placeholders.back() == old) break;
    PumpFor(10);
  }
  ConnectTo(s, second.Port());
  ASSERT_TRUE(WaitFor([&] { return s->State() == wsConnected; }));
  PumpFor(100);  // the FD_WRITE that follows the connect
  ASSERT_NE(s->HSocket(), old);

  TEventLog log;
  log.Attach(s);
  int data = 0;
  s->OnDataAvailable = [&](TObject*, WORD) { ++data; };
  PostMessageA(s->Handle(), WM_ASYNCSELECT, old, MAKELPARAM(FD_READ | FD_CLOSE, 0));
  PostMessageA(s->Handle(), WM_ASYNCSELECT, old, MAKELPARAM(FD_CONNECT, WSAECONNREFUSED));
  PumpFor(150);
  EXPECT_TRUE(log.Items.empty()) << log.Items[0];
  EXPECT_EQ(data, 0);
  EXPECT_EQ(s->State(), wsConnected);
  s->Close();
  for (SOCKET p : placeholders) closesocket(p);
}

// Without an OnDataAvailable handler, data is read in 1024-byte pieces and
// dropped; the remote close then comes through.
TEST_F(WSocketConn, DataWithoutHandlerIsDropped) {
  TScriptedPeer peer([](SOCKET c) { SendBytes(c, String(5000, 'd')); });
  auto* s = New<TProbeSocket>();
  TEventLog log;
  log.Attach(s);
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return log.Count("closed") > 0; }));
  EXPECT_EQ(log.First("closed"), "closed 0");
  ASSERT_GE(s->RecvSizes.size(), 5u);
  for (int n : s->RecvSizes) EXPECT_EQ(n, 1024);
}

// A handler that leaves the data unread is not called for ever: the loop
// ends when a pass took nothing, and the data waits for a later read.
TEST_F(WSocketConn, HandlerLeavingDataDoesNotSpin) {
  TScriptedPeer peer([](SOCKET c) {
    SendBytes(c, "0123456789");
    RecvUntilClosed(c);
  });
  auto* s = New();
  int calls = 0;
  s->OnDataAvailable = [&](TObject*, WORD) { ++calls; };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return calls > 0; }));
  PumpFor(200);
  EXPECT_LE(calls, 2);
  EXPECT_EQ(s->RcvdCount(), 10);
  EXPECT_EQ(s->ReceiveStr(), "0123456789");
  s->Close();
}

// Without a receive loop, what is left unread when the close is reported
// is read a pass at a time: messages posted meanwhile are handled before
// the close, which comes once everything was read.
TEST_F(WSocketConn, DataLeftAtACloseIsReadBetweenOtherMessages) {
  const String data(32 * 1024, 'q');
  TScriptedPeer peer([&](SOCKET c) {
    SendBytes(c, data);
    RecvUntilClosed(c);
  });
  auto* s = New();
  s->SetComponentOptions(s->ComponentOptions() + wsoNoReceiveLoop);
  bool reading = false;
  String got;
  s->OnDataAvailable = [&](TObject*, WORD) {
    if (!reading) return;
    char buf[4096];
    int n = s->Receive(buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  };
  static int marks;
  marks = 0;
  int marksAtClose = -1;
  s->OnSessionClosed = [&](TObject*, WORD) { marksAtClose = marks; };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] {
    u_long pending = 0;
    return s->State() == wsConnected && ioctlsocket(s->HSocket(), FIONREAD, &pending) == 0 &&
           pending >= data.size();
  }, 10000));

  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_APP) ++marks;
    return DefWindowProcA(w, m, wp, lp);
  };
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "NembraMarkWindow";
  RegisterClassA(&wc);
  HWND mark = CreateWindowA("NembraMarkWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  reading = true;
  PostMessageA(s->Handle(), WM_ASYNCSELECT, s->HSocket(), MAKELPARAM(FD_CLOSE, 0));
  PostMessageA(mark, WM_APP, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return marksAtClose >= 0; }, 10000));
  EXPECT_EQ(marksAtClose, 1);
  EXPECT_EQ(got.size(), data.size());
  DestroyWindow(mark);
}

// Exceptions raised by handlers run from the window reach OnBgException;
// by default the socket is then aborted.
TEST_F(WSocketConn, HandlerExceptionsReachBgException) {
  struct Case {
    const char* name;
    bool keepOpen;
  } cases[] = {{"aborts", false}, {"keeps", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedPeer peer([](SOCKET sock) {
      SendBytes(sock, "boom");
      RecvUntilClosed(sock);
    });
    auto* s = New();
    TEventLog log;
    log.Attach(s);
    std::vector<String> bg;
    s->OnDataAvailable = [&](TObject*, WORD) {
      s->ReceiveStr();
      throw ESocketException("data handler failed");
    };
    s->OnBgException = [&](TObject* sender, Exception& e, bool& canClose) {
      EXPECT_EQ(sender, s);
      bg.push_back(e.Message);
      canClose = !c.keepOpen;
    };
    ConnectTo(s, peer.Port());
    ASSERT_TRUE(WaitFor([&] { return !bg.empty(); }));
    PumpFor(50);
    EXPECT_EQ(bg, std::vector<String>{"data handler failed"});
    EXPECT_EQ(s->State(), c.keepOpen ? wsConnected : wsClosed);

    if (c.keepOpen) {
      // The window's test message, and a failing OnSessionClosed.
      PostMessageA(s->Handle(), WM_TRIGGER_EXCEPTION, 0, 0);
      ASSERT_TRUE(WaitFor([&] { return bg.size() == 2; }));
      EXPECT_EQ(bg[1], "Test exception in WSocket");
      s->OnSessionClosed = [&](TObject*, WORD) { throw ESocketException("closed handler failed"); };
      s->CloseDelayed();
      ASSERT_TRUE(WaitFor([&] { return bg.size() == 3; }));
      EXPECT_EQ(bg[2], "closed handler failed");
      // The close still returned the defaults: Addr and Port are unassigned.
      EXPECT_EQ(s->State(), wsClosed);
      try {
        s->Connect();
        ADD_FAILURE() << "connected without a port";
      } catch (ESocketException& e) {
        EXPECT_EQ(e.Message, "Connect: No Port Specified");
      }
    }
    s->OnSessionClosed = nullptr;
    s->Close();
  }
}

// An exception that escapes OnBgException itself goes to the application,
// once.
TEST_F(WSocketConn, FailingBgExceptionHandlerReachesApplication) {
  TScriptedPeer peer([](SOCKET c) {
    SendBytes(c, "x");
    RecvUntilClosed(c);
  });
  auto* s = New();
  int bgCalls = 0;
  s->OnBgException = [&](TObject*, Exception&, bool&) {
    ++bgCalls;
    throw ESocketException("handler of handlers");
  };
  std::vector<String> app;
  Application->OnException = [&](TObject*, Exception& e) { app.push_back(e.Message); };
  PostMessageA(s->Handle(), WM_TRIGGER_EXCEPTION, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !app.empty(); }));
  EXPECT_EQ(app, std::vector<String>{"handler of handlers"});

  // The same from a data handler inside the receive loop.
  s->OnDataAvailable = [&](TObject*, WORD) { throw ESocketException("data"); };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return app.size() == 2; }));
  PumpFor(50);
  EXPECT_EQ(bgCalls, 2);
  EXPECT_EQ(app.size(), 2u);
  s->Close();
}

// A handler that closes the socket while the remote close drains the data:
// OnSessionClosed still fires once.
TEST_F(WSocketConn, CloseInsideDrainFiresOneSessionClosed) {
  TScriptedPeer peer([](SOCKET c) { SendBytes(c, "bye"); });
  auto* s = New();
  TEventLog log;
  log.Attach(s);
  String got;
  s->OnDataAvailable = [&](TObject*, WORD) {
    got += s->ReceiveStr();
    if (got == "bye") s->Close();
  };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return log.Count("closed") > 0; }));
  PumpFor(200);
  EXPECT_EQ(got, "bye");
  EXPECT_EQ(log.Count("closed"), 1);
  EXPECT_EQ(s->State(), wsClosed);
}

// A stack that reports the peer's close only as the socket being readable
// (the close event stuck behind queued read events): the read that returns
// nothing is the close, reported once, and the socket is closed.
TEST_F(WSocketConn, PeerCloseSeenByTheReadWithoutCloseEvent) {
  class TNoCloseEvent : public TWSocket {
   public:
    using TWSocket::TWSocket;

   protected:
    void WndProc(TMessage& Msg) override {
      if (Msg.Msg == WM_ASYNCSELECT && (Msg.LParam & FD_CLOSE))
        Msg.LParam = (Msg.LParam & ~static_cast<LPARAM>(FD_CLOSE)) | FD_READ;
      TWSocket::WndProc(Msg);
    }
  };
  TScriptedPeer peer([](SOCKET c) { SendBytes(c, "hello"); });
  auto* s = New<TNoCloseEvent>();
  TEventLog log;
  log.Attach(s);
  String got;
  s->OnDataAvailable = [&](TObject*, WORD) {
    char buf[64];
    int n = s->Receive(buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
  };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return log.Count("closed") > 0; }));
  PumpFor(200);
  EXPECT_EQ(got, "hello");
  EXPECT_EQ(log.Count("closed"), 1);
  EXPECT_EQ(log.First("closed"), "closed 0");
  EXPECT_EQ(s->State(), wsClosed);
}

// OnSessionClosed may open the next connection on the same component.
TEST_F(WSocketConn, ReconnectFromSessionClosed) {
  TScriptedPeer peer([](SOCKET c) {
    SendBytes(c, "first");
    RecvUntilClosed(c);
  });
  auto* s = New();
  String got;
  int closed = 0;
  s->OnDataAvailable = [&](TObject*, WORD) {
    got += s->ReceiveStr();
    if (got == "first") s->Close();
  };
  s->OnSessionClosed = [&](TObject*, WORD) {
    if (++closed == 1) {
      s->OnSessionConnected = [&](TObject*, WORD) { s->SendStr(Request()); };
      ConnectTo(s, PeerPort(ppHttp));
    }
  };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return closed == 2; }));
  EXPECT_TRUE(StartsText("first", got)) << got;
  EXPECT_TRUE(EndsText("Hello from nginx\n", got)) << got;
}

// A Send while the connect is pending closes the socket and reports 10057.
TEST_F(WSocketConn, SendWhileConnectingIsNotConnected) {
  TScriptedPeer peer(nullptr);
  auto* s = New();
  TEventLog log;
  log.Attach(s);
  ConnectTo(s, peer.Port());
  ASSERT_EQ(s->State(), wsConnecting);
  try {
    s->SendStr("early");
    ADD_FAILURE() << "no exception";
  } catch (ESocketException& e) {
    EXPECT_EQ(e.Message, "Error 10057 in function Send\r\nSocket is not connected");
  }
  EXPECT_EQ(s->State(), wsClosed);
  EXPECT_EQ(s->HSocket(), INVALID_SOCKET);
  EXPECT_EQ(log.Count("closed"), 1);
  EXPECT_EQ(log.First("closed"), "closed 10057");
  EXPECT_EQ(s->LastError(), WSAENOTCONN);
}

// While paused nothing is delivered; Resume brings the waiting data.
TEST_F(WSocketConn, PauseAndResume) {
  TScriptedPeer peer([](SOCKET c) {
    if (RecvBytes(c, 2) == "go") SendBytes(c, "late");
    RecvUntilClosed(c);
  });
  auto* s = New();
  String got;
  s->OnDataAvailable = [&](TObject*, WORD) { got += s->ReceiveStr(); };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return s->State() == wsConnected; }));
  s->Pause();
  s->SendStr("go");
  PumpFor(300);
  EXPECT_EQ(got, "");
  s->Resume();
  ASSERT_TRUE(WaitFor([&] { return got == "late"; })) << got;
  s->Close();
}

// A component being destroyed fires no events: its owner may be half gone.
TEST_F(WSocketConn, DestroyFiresNoEvents) {
  TScriptedPeer peer([](SOCKET c) { RecvUntilClosed(c); });
  auto* s = New();
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return s->State() == wsConnected; }));
  s->DnsLookup("localhost");
  auto log = std::make_unique<TEventLog>();
  log->Attach(s);
  s->OnDnsLookupDone = [&](TObject*, WORD) { log->Items.push_back("lookup"); };
  s->Free();
  EXPECT_TRUE(log->Items.empty());
}

// Release from a handler frees the component from the message loop.
TEST_F(WSocketConn, ReleaseFromHandler) {
  TScriptedPeer peer([](SOCKET c) { SendBytes(c, "x"); });
  TComponent owner(nullptr);
  auto* s = new TWSocket(&owner);
  s->OnSessionClosed = [&](TObject*, WORD) { s->Release(); };
  ConnectTo(s, peer.Port());
  ASSERT_TRUE(WaitFor([&] { return owner.ComponentCount() == 0; }));
}
