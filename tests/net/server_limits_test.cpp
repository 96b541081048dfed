// The server stand-in under abuse: slow clients hold it up only until their deadline, a body
// over the payload limit is refused before it has arrived, and the program finds its fixtures in
// its data folder wherever it is installed.
#include <httplib.h>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/server/fixture_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string fixtures() { return TAVIMO_SOURCE_DIR "/tools/server/fixtures"; }

int connect_to(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

bool answers(int port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(1);
  client.set_read_timeout(1);
  auto res = client.Get("/ping.txt");
  return res && res->status == 200 && res->body == "ok";
}

// Forty clients that send their request a byte at a time, for ever, take every worker; once
// their deadline has passed the server answers again although they go on.
TEST(ServerLimits, TricklingClientsHoldItOnlyUntilTheirDeadline) {
  tavimo_server::FixtureServer server({.fixtures = fixtures()});
  ASSERT_TRUE(server.start());
  std::vector<int> slow;
  for (int i = 0; i < 40; ++i) {
    const int s = connect_to(server.port());
    ASSERT_GE(s, 0);
    ASSERT_GT(send(s, "GET /ping.txt HTTP/1.1\r\n", 24, MSG_NOSIGNAL), 0);
    slow.push_back(s);
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (int s : slow) (void)send(s, "X", 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  bool answered = false;
  const auto until = Clock::now() + std::chrono::seconds(40);
  while (!answered && Clock::now() < until) answered = answers(server.port());
  done = true;
  trickle.join();
  for (int s : slow) close(s);
  EXPECT_TRUE(answered) << "no answer while the slow clients kept sending";
}

struct BodyCase {
  const char* name;
  bool chunked;
};

class ServerBodies : public ::testing::TestWithParam<BodyCase> {};

// 1.5 GiB announced (or sent in chunks with no length): the server stops reading long before,
// answers with an error and keeps nothing of it.
TEST_P(ServerBodies, ABodyOverTheLimitIsRefusedLongBeforeItHasArrived) {
  tavimo_server::FixtureServer server({.fixtures = fixtures()});
  ASSERT_TRUE(server.start());
  const int s = connect_to(server.port());
  ASSERT_GE(s, 0);
  const std::string head = GetParam().chunked
                               ? "POST /ping.txt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                               : "POST /ping.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 1610612736\r\n\r\n";
  ASSERT_EQ(send(s, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  const std::string block(1 << 16, 'a');
  const std::string chunk = "10000\r\n" + block + "\r\n";
  const std::string& piece = GetParam().chunked ? chunk : block;
  constexpr size_t kSendAtMost = 64u << 20;
  size_t sent = 0;
  while (sent < kSendAtMost) {
    const ssize_t n = send(s, piece.data(), piece.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  timeval tv{5, 0};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char reply[64] = {};
  const ssize_t got = recv(s, reply, sizeof reply - 1, 0);
  close(s);
  EXPECT_LT(sent, kSendAtMost) << "the server read on";
  // The answer may be cut off by the reset that the unread rest causes; a success it never is.
  if (got > 0) {
    const std::string status(reply, 12);
    EXPECT_TRUE(status == "HTTP/1.1 413" || status == "HTTP/1.1 400") << reply;
  }
  EXPECT_TRUE(answers(server.port()));
}

INSTANTIATE_TEST_SUITE_P(Bodies, ServerBodies,
                         ::testing::Values(BodyCase{"Announced", false}, BodyCase{"Chunked", true}),
                         [](const auto& p) { return std::string(p.param.name); });

int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// The program moved with a data folder of its own (as an installed copy would be) serves that
// folder's fixtures, not the tree it was built from.
TEST(ServerProgram, ItServesTheFixturesOfItsOwnDataFolder) {
  const fs::path root = fs::path(TAVIMO_BINARY_DIR) / "test_out" / "server_program";
  fs::remove_all(root);
  const fs::path data = root / "share" / "tavimo";
  fs::create_directories(root / "games");
  fs::create_directories(data / "resources");
  fs::create_directories(data / "fixtures" / "pages");
  fs::copy_file(TAVIMO_SOURCE_DIR "/resources/settings.json", data / "resources" / "settings.json");
  std::ofstream(data / "fixtures" / "pages" / "store.html") << "the store page of this copy";
  fs::copy_file(TAVIMO_BINARY_DIR "/tavimo_server", root / "games" / "tavimo_server");
  const int port = free_port();
  const fs::path log = root / "server.log";
  const std::string cmd = "cd / && exec env -u TAVIMO_DATA_DIR \"" + (root / "games" / "tavimo_server").string() +
                          "\" --port " + std::to_string(port) + " > \"" + log.string() + "\" 2>&1";
  const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  std::optional<httplib::Response> res;
  for (int i = 0; i < 100 && !res; ++i) {
    httplib::Client client("127.0.0.1", port);
    if (auto r = client.Get("/store/x")) {
      res = *r;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::ifstream in(log);
  std::stringstream said;
  said << in.rdbuf();
  ASSERT_TRUE(res) << said.str();
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "the store page of this copy");
  EXPECT_NE(said.str().find("serving " + (data / "fixtures").string()), std::string::npos) << said.str();
}

}  // namespace
