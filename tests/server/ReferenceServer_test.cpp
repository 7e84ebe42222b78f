// The reference server as the game meets it: the real vedra-server binary in a child process,
// the real request front and device report on the other side.
#include "server/ReferenceServer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sqlcipher/sqlite3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

#include "tests/model/DeviceReport/ReportFixture.h"
#include "tests/server/ServerProcess.h"
#include "tests/support/SelfSignedCertificate.h"
#include "utils/connection/external/NetworkAnswer.h"

namespace vedra {
namespace {

namespace fs = std::filesystem;
using nettest::b64json;
using nlohmann::json;
using servertest::ServerProcess;

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so the
// file is flushed and closed when the statement ends, before a server started next reads it.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Rows of the server's own (unencrypted) file, as JSON records.
std::vector<json> serverRows(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::vector<json> rows;
  // Opened read-only, since the server process is using the same file. If the open or the
  // statement fails the result is an empty list, the same as for a query without rows.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      json row = json::object();
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const char* name = sqlite3_column_name(stmt, c);
        // Integers stay 64-bit numbers and NULL becomes null; any other column type is read as
        // text.
        switch (sqlite3_column_type(stmt, c)) {
          case SQLITE_INTEGER:
            row[name] = sqlite3_column_int64(stmt, c);
            break;
          case SQLITE_NULL:
            row[name] = nullptr;
            break;
          default:
            row[name] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        }
      }
      rows.push_back(row);
    }
  }
  // Both calls accept null, so this also serves the path where the open or the prepare failed.
  sqlite3_finalize(stmt);
  sqlite3_close_v2(db);
  return rows;
}

// Uses the encoder of the game's own HTTP client, so bodies are escaped as in real requests. A
// list of pairs keeps repeated names, which the "userdata twice" case needs.
std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
  return fw::HttpClient::formEncode(fields);
}

// USER and REPORT together make a request the server accepts, so a case built from them is refused
// for what it changes.
const json USER = {{"env", "prod"}, {"os", "android"}, {"lang", "de"}, {"app_id", "0a1b2c3d4e"}};
const json REPORT = {{"app_id", "0a1b2c3d4e"},
                     {"os", "android"},
                     {"language", "de-DE"},
                     {"device_string", "Maker ; Android 13"},
                     {"push_id", ""}};

// Gives each test its own data folder, passed to the server with --data. As a fixture member the
// folder outlives the ServerProcess objects, which are locals of the test bodies.
class ReferenceServerTest : public ::testing::Test {
 protected:
  testdb::TempDir data;
  std::string database() const { return data.file("server.db"); }
};

TEST_F(ReferenceServerTest, ServesTheDeviceReportEventsAndPromotedAppsToTheGame) {
  // Has to exist before the server starts, because game.json is read at start-up.
  writeFile(data.file("game.json"), json({{"skipcosts_max", 60},
                                          {"premium_currency_start", 40},
                                          {"unserespiele", {{{"id", 7}, {"title_de", "Andere"}}}}})
                                        .dump());
  ServerProcess server({"--data", data.path()});
  ASSERT_TRUE(server.listening()) << server.errors();
  // Points the game's configuration at this server, so it comes before the app and the report that
  // are to use that address.
  nettest::ConfigScope config(server.base());
  reporttest::TestApp app;
  reporttest::SettingsBridge bridge(app.settings());
  DeviceReport report(app.loop(), bridge, &app.net(), config.conf());

  report.deviceSaveStart();
  ASSERT_TRUE(app.settle());
  DBRow settings = app.storedSettings();
  // 60 and 40 come from game.json. The multiplier 10 and the reward 60 are not in it, so the
  // server's defaults must have filled them in.
  EXPECT_EQ(settings["skipcosts_max"], 60);
  EXPECT_EQ(settings["skipcosts_multiplier"], 10);
  EXPECT_EQ(settings["reward_fbshare"], 60);
  EXPECT_EQ(settings["premium_currency"], 40);
  EXPECT_EQ(settings["premium_currency_init"], 1);
  EXPECT_FALSE(report.retryPending());

  report.saveEvent({{"kind", "chapter_reached"}, {"chapter_id", 1}});
  // Filled by the callback while settle() runs, so it must not be read before that.
  json promoted;
  app.net().sendRequest(
      "devices/fetchUnserespiele", json::object(), [&](const json& a) { promoted = a; }, false,
      false);
  ASSERT_TRUE(app.settle());
  ASSERT_EQ(promoted["unserespiele"].size(), 1u);
  EXPECT_EQ(promoted["unserespiele"][0]["id"], 7);
  EXPECT_EQ(promoted["unserespiele"][0]["title_de"], "Andere");
  EXPECT_EQ(promoted["unserespiele"][0]["link_android"], "");  // every member is there

  // The device and the event must both be filed under the id that the game itself keeps.
  const std::string id = settings["app_id"];
  auto devices = serverRows(database(), "SELECT * FROM devices");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["app_id"], id);
  EXPECT_EQ(devices[0]["os"], "win");
  EXPECT_EQ(devices[0]["device_string"], "PC ; Linux");
  // Still 1 after the event and the fetch: the count goes up for device reports alone.
  EXPECT_EQ(devices[0]["reports"], 1);
  auto events = serverRows(database(), "SELECT app_id, kind, payload FROM events");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["app_id"], id);
  EXPECT_EQ(events[0]["kind"], "chapter_reached");
  // Parsed before comparing, so spacing and member order do not matter. The kind is stored twice,
  // in its own column and inside the payload.
  EXPECT_EQ(json::parse(events[0]["payload"].get<std::string>()),
            json({{"kind", "chapter_reached"}, {"chapter_id", 1}}));
}

TEST_F(ReferenceServerTest, RequestsOutsideTheProtocolAreRefusedAndStoreNothing) {
  ServerProcess server({"--data", data.path()});
  ASSERT_TRUE(server.listening()) << server.errors();
  httplib::Client client("127.0.0.1", server.port());
  const std::string formType = "application/x-www-form-urlencoded";
  auto with = [](json base, const char* key, json value) {
    base[key] = std::move(value);
    return base;
  };
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    std::string type;
    int status;  // 200 cases must be refusals
  };
  // A valid body, so the 404 below is due to the path alone and the 413 to the 9000 bytes of
  // padding.
  const std::string report = form({{"userdata", b64json(USER)}, {"data", b64json(REPORT)}});
  // Refusals come in two forms. Bad content is answered with status 200 and a refusal in the body,
  // which the game decodes like any other answer; an oversized body or an unknown path gets an
  // HTTP error status.
  const std::vector<Case> cases = {
      {"no userdata", "//devices/saveInfo", form({{"data", b64json(REPORT)}}), formType, 200},
      {"userdata not Base64", "//devices/saveInfo", "userdata=@@@", formType, 200},
      {"userdata twice", "//devices/saveInfo",
       form({{"userdata", b64json(USER)},
             {"userdata", b64json(with(USER, "lang", "en"))},
             {"data", b64json(REPORT)}}),
       formType, 200},
      {"userdata a list", "//devices/saveInfo", form({{"userdata", b64json({1})}}), formType, 200},
      {"unknown os", "//devices/saveInfo",
       form({{"userdata", b64json(with(USER, "os", "linux"))}, {"data", b64json(REPORT)}}),
       formType, 200},
      {"id with a quote", "//devices/saveInfo",
       form({{"userdata", b64json(USER)},
             {"data", b64json(with(REPORT, "app_id", "x' OR '1'='1"))}}),
       formType, 200},
      {"report without data", "//devices/saveInfo", form({{"userdata", b64json(USER)}}), formType,
       200},
      {"device string with a line break", "//devices/saveInfo",
       form(
           {{"userdata", b64json(USER)}, {"data", b64json(with(REPORT, "device_string", "a\nb"))}}),
       formType, 200},
      {"push id a number", "//devices/saveInfo",
       form({{"userdata", b64json(USER)}, {"data", b64json(with(REPORT, "push_id", 5))}}), formType,
       200},
      {"event kind that is no kind", "//devices/saveEvent",
       form({{"userdata", b64json(USER)},
             {"data", b64json({{"kind", "x'); DROP TABLE events;--"}})}}),
       formType, 200},
      {"event too large", "//devices/saveEvent",
       form({{"userdata", b64json(USER)},
             {"data", b64json({{"kind", "vote_clicked"}, {"pad", std::string(4500, 'x')}})}}),
       formType, 200},
      {"JSON body", "//devices/saveInfo", json({{"userdata", USER}}).dump(), "application/json",
       200},
      {"body over the cap", "//devices/saveInfo", report + "&pad=" + std::string(9000, 'x'),
       formType, 413},
      {"unknown endpoint", "//devices/deleteAll", report, formType, 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = client.Post(c.path, c.body, c.type);
    // A failed connection gives an empty result, which the lines below must not dereference.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.status == 200) {
      NetworkAnswer answer = NetworkAnswer::decode(res->body);
      EXPECT_EQ(answer.kind, NetworkAnswer::Kind::Refused);
      EXPECT_TRUE(answer.value.contains("error"));
    }
  }
  // Checked once after the loop, as the cases share one server and one database.
  EXPECT_TRUE(serverRows(database(), "SELECT * FROM devices").empty());
  EXPECT_TRUE(serverRows(database(), "SELECT * FROM events").empty());

  // Still serving, with one slash as well as two.
  auto res = client.Post("/devices/saveInfo", report, formType);
  ASSERT_TRUE(res);
  EXPECT_EQ(NetworkAnswer::decode(res->body).kind, NetworkAnswer::Kind::Accepted);
  // Exactly one row: the unchanged report gets through, so the refusals above were not caused by
  // the base request.
  EXPECT_EQ(serverRows(database(), "SELECT * FROM devices").size(), 1u);
}

TEST_F(ReferenceServerTest, UpdateFilesAreServedFromTheChannelFolderOnly) {
  const std::string manifest = R"([{"app_version":5,"update_path":"patch5"}])";
  // The length is given because the bytes contain a zero, where a plain C string would end. It
  // also shows that files are sent as binary.
  const std::string picture("\x89PNG\0\x01\x02", 7);
  writeFile(data.file("updates/prod/app_update.json"), manifest);
  writeFile(data.file("updates/prod/patch5/files/pic.png"), picture);
  writeFile(data.file("updates/prod/.hidden"), "x");
  // Two levels above the prod folder, so the %2E%2E/%2E%2E case names a file that does exist and
  // its 404 is a real refusal.
  writeFile(data.file("secret.txt"), "secret");
  // The link lies inside the served folder but its target does not, so checking the requested path
  // alone would not be enough.
  fs::create_symlink(data.file("secret.txt"), data.file("updates/prod/link.txt"));
  ServerProcess server({"--data", data.path()});
  ASSERT_TRUE(server.listening()) << server.errors();
  httplib::Client client("127.0.0.1", server.port());
  struct Case {
    std::string path;
    int status;
    std::string body;
  };
  // Doubled slashes count as one, both in front and inside the path. Leaving the channel folder,
  // dot files, the link, a folder and a missing channel all give the same 404.
  const std::vector<Case> cases = {
      {"//updates/prod/app_update.json", 200, manifest},
      {"//updates/prod/patch5//files/pic.png", 200, picture},
      {"/updates/prod/patch5/files/pic.png", 200, picture},
      {"//updates/prod/../secret.txt", 404, ""},
      {"//updates/prod/%2E%2E/%2E%2E/secret.txt", 404, ""},
      {"//updates/prod/.hidden", 404, ""},
      {"//updates/prod/link.txt", 404, ""},
      {"//updates/dev/app_update.json", 404, ""},
      {"//updates/prod/patch5", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto res = client.Get(c.path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    if (c.status == 200) {
      EXPECT_EQ(res->body, c.body);
    }
  }
  EXPECT_EQ(client.Get("//updates/prod/app_update.json")->get_header_value("Content-Type"),
            "application/json");
}

// The repository's own updates/ folder is served as it stands, with the signatures beside the
// files when an author signed them.
TEST_F(ReferenceServerTest, AnUpdatesFolderOfPatchesIsServedWithItsSignatures) {
  const fs::path shipped = fs::path(VEDRA_SOURCE_DIR) / "updates";
  // A file that cannot be opened reads as empty text, on which json::parse below throws.
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const json manifest = json::parse(read(shipped / "prod/app_update.json"));
  // An empty manifest would let the loop below pass without checking a patch.
  ASSERT_TRUE(manifest.is_array() && !manifest.empty());
  {
    // The served folder is the repository's, but --data still names the temporary one, so the
    // server's database stays out of the repository.
    ServerProcess server({"--data", data.path(), "--updates", shipped.string()});
    ASSERT_TRUE(server.listening()) << server.errors();
    httplib::Client client("127.0.0.1", server.port());
    auto listed = client.Get("//updates/prod/app_update.json");
    ASSERT_TRUE(listed);
    EXPECT_EQ(json::parse(listed->body), manifest);
    for (const json& entry : manifest) {
      // update_path is a folder relative to the channel, and update_config is the file inside it.
      const std::string path = entry["update_path"].get<std::string>() + "/" +
                               entry["update_config"].get<std::string>();
      SCOPED_TRACE(path);
      auto patch = client.Get("//updates/prod/" + path);
      ASSERT_TRUE(patch);
      EXPECT_EQ(patch->status, 200);
      EXPECT_EQ(patch->body, read(shipped / "prod" / path));
    }
  }
  writeFile(data.file("signed/prod/app_update.json"), "[]");
  writeFile(data.file("signed/prod/app_update.json.sig"), "c2lnbmF0dXJl\n");
  // Written without its patch.json: the signature is served on its own, and the patch itself gives
  // 404.
  writeFile(data.file("signed/prod/ch7/patch.json.sig"), "c2ln\n");
  ServerProcess server({"--data", data.path(), "--updates", data.file("signed")});
  ASSERT_TRUE(server.listening()) << server.errors();
  httplib::Client client("127.0.0.1", server.port());
  EXPECT_EQ(client.Get("//updates/prod/app_update.json.sig")->body, "c2lnbmF0dXJl\n");
  EXPECT_EQ(client.Get("//updates/prod/ch7/patch.json.sig")->body, "c2ln\n");
  EXPECT_EQ(client.Get("//updates/prod/ch7/patch.json")->status, 404);
  // The data folder's own updates/ is not served beside the one named.
  writeFile(data.file("updates/prod/app_update.json"), R"([{"app_version":9}])");
  EXPECT_EQ(client.Get("//updates/prod/app_update.json")->body, "[]");

  ServerProcess missing({"--data", data.path(), "--updates", data.file("nowhere")});
  // A folder named with --updates must exist. Without the option the data folder may lack
  // updates/, as in the tests that create none.
  EXPECT_FALSE(missing.listening());
}

// A loopback connection that has sent part of a request and then says nothing; -1 on failure.
int openHalfRequest(int port) {
  // On success the descriptor belongs to the caller, who has to close it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The empty line that would end the headers is left out, so the server goes on waiting for more.
  const char half[] = "GET /updates/prod/app_update.json HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // sizeof half - 1 leaves out the terminating zero. MSG_NOSIGNAL turns a connection closed early
  // into an error return, where SIGPIPE would end the whole test program.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::send(fd, half, sizeof half - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof half - 1)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True while the server has not closed the connection (nothing to read, no end of file).
bool stillOpen(int fd) {
  pollfd p{fd, POLLIN, 0};
  // With a timeout of 0 poll() returns at once. Incoming data or a close gives 1 and an error
  // gives -1, so both count as not open.
  return ::poll(&p, 1, 0) == 0;
}

// Fourteen such connections held every worker of the server until their reads timed out, and
// every other client waited that long. Now each gets its own worker: a normal request is
// answered while all 200 of them are still open, long before the first read times out.
TEST_F(ReferenceServerTest, IdleConnectionsDoNotHoldUpOtherClients) {
  const std::string manifest = R"([{"app_version":5,"update_path":"patch5"}])";
  writeFile(data.file("updates/prod/app_update.json"), manifest);
  // Five seconds leave time to open 200 connections and answer one request before the first times
  // out, yet keep the wait at the end short.
  ServerProcess server({"--data", data.path(), "--read-timeout", "5"});
  ASSERT_TRUE(server.listening()) << server.errors();
  std::vector<int> idle;
  for (int i = 0; i < 200; ++i) {
    const int fd = openHalfRequest(server.port());
    ASSERT_GE(fd, 0) << "connection " << i;
    idle.push_back(fd);
  }
  httplib::Client client("127.0.0.1", server.port());
  // Far longer than the server's read timeout, so a request held up by the silent ones would be
  // answered late and be noticed by the count below, not end as a client timeout.
  client.set_read_timeout(30, 0);
  auto res = client.Get("/updates/prod/app_update.json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, manifest);
  size_t open = 0;
  for (int fd : idle) open += stillOpen(fd) ? 1 : 0;
  // Counted after the answer has arrived: if all are still open, the answer did not depend on one
  // of them timing out.
  EXPECT_EQ(open, idle.size());
  // The silent ones are closed by their read time-out, not kept for good.
  pollfd first{idle.front(), POLLIN, 0};
  // Waits up to 15 seconds for the oldest connection to become readable, which its closing causes;
  // 0 would mean that nothing had happened.
  EXPECT_EQ(::poll(&first, 1, 15000), 1);
  for (int fd : idle) ::close(fd);
}

TEST_F(ReferenceServerTest, UnusableSettingsStopTheStartWithAReason) {
  // The content plays no part: the case that uses it passes --cert without --key and is stopped
  // for that.
  writeFile(data.file("cert.pem"), "not a certificate");
  struct Case {
    const char* name;
    std::string gameJson;
    std::vector<std::string> args;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"broken game.json", "{not json", {}, "game.json: not a JSON object"},
      {"plain HTTP beyond loopback", "", {"--bind", "0.0.0.0"}, "plain HTTP is for loopback"},
      {"certificate without key", "", {"--cert", data.file("cert.pem")}, "needs both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The broken file of the first case would otherwise stop the later ones for the wrong reason.
    // Removing a file that is not there is no error.
    fs::remove(data.file("game.json"));
    if (!c.gameJson.empty()) writeFile(data.file("game.json"), c.gameJson);
    std::vector<std::string> args = {"--data", data.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ServerProcess server(args);
    EXPECT_FALSE(server.listening());
    // Waiting for the exit comes before reading errors(), so that the message is complete by then.
    EXPECT_EQ(server.wait(), 1);
    EXPECT_NE(server.errors().find(c.reason), std::string::npos) << server.errors();
  }
}

// A self-signed certificate and key for 127.0.0.1, written as PEM files.
void makeCertificate(const std::string& certPath, const std::string& keyPath) {
  // One object writes both files, so the key belongs to the certificate.
  testsupport::SelfSignedCertificate tls;
  tls.writeCertificate(certPath);
  tls.writeKey(keyPath);
}

TEST_F(ReferenceServerTest, HttpsServesAGameThatTrustsItsCertificate) {
  makeCertificate(data.file("cert.pem"), data.file("key.pem"));
  ServerProcess server(
      {"--data", data.path(), "--cert", data.file("cert.pem"), "--key", data.file("key.pem")});
  ASSERT_TRUE(server.listening()) << server.errors();
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test.
  ASSERT_EQ(server.base().rfind("https://", 0), 0u);

  // Both rounds use the same server; the one difference is CA_FILE, so the outcome depends on the
  // game's trust alone.
  for (bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "trusted" : "untrusted");
    nettest::ConfigScope config(server.base(), false);
    // A self-signed certificate is its own issuer, so the file can serve as the authority to check
    // against. It is set before the app is created.
    if (trusted) config.conf().CA_FILE = data.file("cert.pem");
    reporttest::TestApp app;
    // A list and not a single value, so that a callback running twice would be noticed.
    std::vector<json> answers;
    app.net().sendRequest(
        "devices/fetchUnserespiele", std::nullopt, [&](const json& a) { answers.push_back(a); },
        false, false);
    ASSERT_TRUE(app.settle());
    ASSERT_EQ(answers.size(), 1u);
    if (trusted) {
      EXPECT_EQ(answers[0]["success"], true);
    } else {
      // A refused certificate still brings an answer, with con_error in place of success, so the
      // caller is not left waiting.
      EXPECT_EQ(answers[0], json({{"con_error", 1561}}));
    }
  }
}

}  // namespace
}  // namespace vedra
