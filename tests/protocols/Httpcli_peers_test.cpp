// The HTTP client against nginx, directly, through tinyproxy and through
// dante (SOCKS 5).
#include <gtest/gtest.h>

#include "Httpclitest.h"
#include "support/Peers.h"

namespace {

String Nginx(const String& path) { return "http://127.0.0.1:" + PeerPortStr(ppHttp) + path; }

const String kHello = "Hello from nginx\n";

}  // namespace

TEST(HttpCliNginx, GetAndHead) {
  THttpRun get(Nginx("/index.html"));
  EXPECT_EQ(get.Get(), "");
  EXPECT_EQ(get->ResponseCode(), 200);
  EXPECT_EQ(get->ResponseText(), "OK");
  EXPECT_EQ(get.Body.DataString(), kHello);
  EXPECT_EQ(get->DocumentLength(), 17);
  EXPECT_EQ(get->ReceivedBytes(), 17);
  EXPECT_EQ(get->DocumentType(), "text/html");
  EXPECT_EQ(get->DocName(), "index.html");
  EXPECT_EQ(get->ResponseHeader()->Get(0), "HTTP/1.1 200 OK");
  EXPECT_EQ(get.Events, (std::vector<String>{"docbegin", "docend"}));
  EXPECT_EQ(get.Done, (std::vector<std::pair<int, int>>{{httpGET, 0}}));

  // The same component again.
  THttpRun& head = get;
  head.Events.clear();
  head.Commands.clear();
  head.Done.clear();
  head.Body.SetSize(0);
  head->SetURL(Nginx("/"));
  EXPECT_EQ(head.Head(), "");
  EXPECT_EQ(head->ResponseCode(), 200);
  EXPECT_EQ(head->DocumentLength(), 17);
  EXPECT_EQ(head->ReceivedBytes(), 0);
  EXPECT_EQ(head.Body.DataString(), "");
  EXPECT_TRUE(head.Events.empty());
  EXPECT_EQ(head->DocName(), "document.htm");
  EXPECT_EQ(head.Done, (std::vector<std::pair<int, int>>{{httpHEAD, 0}}));
  EXPECT_EQ(head.Commands.front(), "HEAD / HTTP/1.0");
}

TEST(HttpCliNginx, StatusesOf400AndMoreRaise) {
  THttpRun missing(Nginx("/missing.html"));
  EXPECT_EQ(missing.Get(), "404: Not Found");
  EXPECT_EQ(missing->ResponseCode(), 404);
  EXPECT_EQ(missing.Error(), 0);

  THttpRun denied(Nginx("/private/index.html"));
  EXPECT_EQ(denied.Get(), "401: Unauthorized");
  EXPECT_EQ(denied->AuthChallenges()->Text(), "Basic realm=\"Nembra test\"\r\n");

  // Credentials in the URL become the basic authorisation.
  THttpRun allowed("http://nembra:nembra-http@127.0.0.1:" + PeerPortStr(ppHttp) + "/private/index.html");
  EXPECT_EQ(allowed.Get(), "");
  EXPECT_EQ(allowed.Body.DataString(), "Private hello\n");
  EXPECT_EQ(allowed->Username(), "nembra");
}

TEST(HttpCliNginx, HostHeaderAndPost) {
  THttpRun get(Nginx("/echo"));
  EXPECT_EQ(get.Get(), "");
  EXPECT_NE(get.Body.DataString().find("Host: 127.0.0.1:" + PeerPortStr(ppHttp) + "\n"), String::npos)
      << get.Body.DataString();
  EXPECT_NE(get.Body.DataString().find("User-Agent: Mozilla/3.0 (compatible)\n"), String::npos);

  THttpRun post(Nginx("/echo"));
  TStringStream data(String(20000, 'p'));
  post->SetPostStream(&data);
  EXPECT_EQ(post.Post(), "");
  EXPECT_NE(post.Body.DataString().find("Method: POST\n"), String::npos) << post.Body.DataString();
  EXPECT_NE(post.Body.DataString().find("Content-Length: 20000\n"), String::npos);
  EXPECT_EQ(post->SentBytes(), 20000);
}

TEST(HttpCliNginx, Relocations) {
  const String index = Nginx("/index.html");
  struct {
    const char* path;
    String result;
    int relocations;
    String location;  // CurrentLocation at the end
  } cases[] = {
      {"/redirect/relative", "", 1, index},
      {"/redirect/absolute", "", 1, index},
      {"/redirect/sibling", "404: Not Found", 1, Nginx("/redirect/index.html")},
      {"/chain/10", "", 10, index},
      {"/chain/11", "404: Too many relocations", 10, Nginx("/chain/1")},
      {"/loop/a", "404: Too many relocations", 10, Nginx("/loop/a")},
      {"/redirect/https", "404: Relocation to an unsupported URL: https://127.0.0.1:" + PeerPortStr(ppHttp) +
                              "/index.html", 0, Nginx("/redirect/https")},
      {"/redirect/ftp", "404: Relocation to an unsupported URL: ftp://127.0.0.1/hello.txt", 0,
       Nginx("/redirect/ftp")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    THttpRun run(Nginx(c.path));
    EXPECT_EQ(run.Get(), c.result);
    EXPECT_EQ(run.Relocations(), c.relocations);
    EXPECT_EQ(run->CurrentLocation(), c.location);
    EXPECT_EQ(run.Done.size(), 1u);
    if (c.result.empty()) {
      EXPECT_EQ(run.Body.DataString(), kHello);
      EXPECT_EQ(run->DocName(), "index.html");
      EXPECT_EQ(run->ResponseCode(), 200);
    } else {
      EXPECT_EQ(run->ResponseCode(), 404);
    }
  }
}

TEST(HttpCliNginx, LargeBodyAndAbort) {
  const String expected = ReadFileBytes(PeerFolder("nginx") + "www\\large.bin.sha256").substr(0, 64);
  THttpRun run(Nginx("/large.bin"));
  TMemoryStream body;
  run->SetReceiveStream(&body);
  EXPECT_EQ(run.Get(), "");
  EXPECT_EQ(body.Size(), 4194304);
  EXPECT_EQ(run->ReceivedBytes(), 4194304);
  EXPECT_EQ(Sha256Hex(String(static_cast<const char*>(body.Memory()), static_cast<size_t>(body.Size()))), expected);

  // Abort in the middle of the body.
  THttpRun aborted(Nginx("/large.bin"));
  aborted->OnDocData = [&](TObject*, const void*, int len) {
    aborted.DocDataBytes += len;
    if (aborted.DocDataBytes >= 100000) aborted->Abort();
  };
  aborted->GetASync();
  ASSERT_TRUE(WaitFor([&] { return !aborted.Done.empty(); }));
  EXPECT_EQ(aborted.Done, (std::vector<std::pair<int, int>>{{httpGET, httperrAborted}}));
  EXPECT_EQ(aborted->ResponseCode(), 404);
  EXPECT_EQ(aborted->ResponseText(), "Connection aborted on request");
  EXPECT_LT(aborted.DocDataBytes, 4194304);
  EXPECT_EQ(aborted.Events.back(), "docend");
  PumpFor(100);
  EXPECT_EQ(aborted.Done.size(), 1u);
}

TEST(HttpCliProxy, TinyproxyTakesTheWholeUrl) {
  THttpRun run(Nginx("/redirect/relative"));
  run->SetProxy("127.0.0.1");
  run->SetProxyPort(PeerPortStr(ppHttpProxy));
  EXPECT_EQ(run.Get(), "");
  EXPECT_EQ(run.Body.DataString(), kHello);
  ASSERT_EQ(run.Commands.size(), 8u);
  EXPECT_EQ(run.Commands[0], "GET " + Nginx("/redirect/relative") + " HTTP/1.0");
  EXPECT_EQ(run.Commands[3], "Host: 127.0.0.1:" + PeerPortStr(ppHttp));
  EXPECT_EQ(run.Commands[4], "GET " + Nginx("/index.html") + " HTTP/1.0");
  EXPECT_NE(run->ResponseHeader()->Text().find("nembra-proxy"), String::npos) << run->ResponseHeader()->Text();
  EXPECT_EQ(run->CurrentLocation(), Nginx("/index.html"));
}

TEST(HttpCliSocks, DanteInFrontOfNginx) {
  // The SOCKS settings hold for the relocation's second connection too.
  THttpRun run(Nginx("/redirect/relative"));
  run->SetSocksServer("127.0.0.1");
  run->SetSocksPort(PeerPortStr(ppSocks));
  std::vector<int> socks;
  run->OnSocksConnected = [&](TObject* sender, WORD e) {
    EXPECT_EQ(sender, run.Cli.get());
    socks.push_back(e);
  };
  EXPECT_EQ(run.Get(), "");
  EXPECT_EQ(run.Body.DataString(), kHello);
  EXPECT_EQ(socks, (std::vector<int>{0, 0}));

  THttpRun auth(Nginx("/index.html"));
  auth->SetSocksServer("127.0.0.1");
  auth->SetSocksPort(PeerPortStr(ppSocksAuth));
  auth->SetSocksAuthentication(socksAuthenticateUsercode);
  auth->SetSocksUsercode(kSocksUser);
  auth->SetSocksPassword(kSocksPassword);
  EXPECT_EQ(auth.Get(), "");
  EXPECT_EQ(auth.Body.DataString(), kHello);

  THttpRun refused(Nginx("/index.html"));
  refused->SetSocksServer("127.0.0.1");
  refused->SetSocksPort(PeerPortStr(ppSocksAuth));
  refused->SetSocksAuthentication(socksAuthenticateUsercode);
  refused->SetSocksUsercode(kSocksUser);
  refused->SetSocksPassword("wrong");
  std::vector<int> errors;
  refused->OnSocksError = [&](TObject*, int e, String) { errors.push_back(e); };
  const String result = refused.Get();
  EXPECT_EQ(result.substr(0, 5), "404: ");
  EXPECT_EQ(errors, std::vector<int>{socksAuthenticationFailed});
  EXPECT_EQ(refused.Error(), socksAuthenticationFailed);
  EXPECT_NE(result.find("(Error #20015)"), String::npos) << result;
}
