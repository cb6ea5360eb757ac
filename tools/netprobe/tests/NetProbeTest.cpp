#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>

#include "LoopbackHttpServer.h"
#include "ProgramRunner.h"
#include "TestSupport.h"

namespace {

// Runs zeva-netprobe with a clean proxy configuration.
class NetProbe {
public:
    // The arguments as one line split at spaces (none of them holds one).
    zeva::test::RunResult operator()(const std::string& line) {
        std::vector<std::string> args;
        std::istringstream words(line);
        for (std::string w; words >> w;) args.push_back(w);
        zeva::test::RunOptions options;
        options.env = {{"http_proxy", std::nullopt},
                       {"HTTP_PROXY", std::nullopt},
                       {"ZEVA_REGISTRY_DIR", (dir_ / "reg").string()}};
        return zeva::test::RunProgram(zeva::test::ProgramPath("zeva-netprobe"), args, options);
    }

private:
    zeva::test::TempDir dir_;
};

class Site : public zeva::test::LoopbackHttpServer {
public:
    Site()
        : LoopbackHttpServer([](httplib::Server& server) {
              server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content_provider(
                      1ull << 30, "application/octet-stream",
                      [](size_t, size_t, httplib::DataSink& sink) {
                          static const std::string slice(16 * 1024, 'x');
                          sink.write(slice.data(), slice.size());
                          std::this_thread::sleep_for(std::chrono::milliseconds(2));
                          return true;
                      });
              });
              server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("<html>hi</html>", "text/html");
              });
          }) {}
};

std::string ClosedUrl() {
    return "http://127.0.0.1:" + std::to_string(zeva::test::ClosedLoopbackPort()) + "/";
}

}  // namespace

TEST(NetProbeCli, UsageAndBadArguments) {
    NetProbe probe;
    auto r = probe("--help");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("download URL..."), std::string::npos);
    r = probe("");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("no command"), std::string::npos);
    r = probe("download");
    EXPECT_EQ(r.exitCode, 2);
    r = probe("download http://127.0.0.1/ --duration-ms 5x");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--duration-ms"), std::string::npos);
    r = probe("scan --bogus");
    EXPECT_EQ(r.exitCode, 2);
    r = probe("frobnicate");
    EXPECT_EQ(r.exitCode, 2);
}

TEST(NetProbeCli, DownloadFromALoopbackServerAsJson) {
    Site site;
    NetProbe probe;
    const auto r = probe("download --json --duration-ms 1500 " + site.Url("/big"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\"average_kbps\":([0-9]+)"))) << r.out;
    EXPECT_GT(std::stol(m[1]), 0);
    // Two samples a second, the last one at 100 %.
    const std::regex sample("\\{\"ms\":[0-9]+,\"kbps\":[0-9]+,\"percent\":(-?[0-9]+)\\}");
    std::vector<int> percents;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), sample);
         it != std::sregex_iterator(); ++it)
        percents.push_back(std::stoi((*it)[1]));
    ASSERT_GE(percents.size(), 3u) << r.out;
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);  // one document
}

TEST(NetProbeCli, DownloadFromNowhereFailsWithAReason) {
    NetProbe probe;
    const auto r = probe("download --duration-ms 2000 " + ClosedUrl());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no test address can be reached"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(NetProbeCli, WebTimesEachAddress) {
    Site site;
    NetProbe probe;
    const auto r = probe("web --json " + site.Url("/page") + " " + ClosedUrl());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_search(
        r.out,
        std::regex(
            "\\{\"url\":\"http://127.0.0.1:[0-9]+/page\",\"ip\":\"127.0.0.1\",\"dns_ms\":[0-9]+,"
            "\"connect_ms\":[0-9]+,\"response_ms\":[0-9]+,\"ok\":true\\}")))
        << r.out;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\"connect_ms\":null,\"response_ms\":null,\"ok\":false\\}")))
        << r.out;
    const auto failed = probe("web " + ClosedUrl());
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.out.find("failed"), std::string::npos);
}

TEST(NetProbeCli, WebTimesTheHostAfterAUserPartAndFailsAddressesWithoutAHost) {
    Site site;
    NetProbe probe;
    const std::string port = std::to_string(site.port());
    const auto r = probe("web --json http://user:pass@127.0.0.1:" + port + "/page");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\"ip\":\"127.0.0.1\",\"dns_ms\":[0-9]+,\"connect_ms\":[0-9]+,"
                          "\"response_ms\":[0-9]+,\"ok\":true")))
        << r.out;

    const auto bad = probe("web --json http://user:pass@/ http://127.0.0.1:99999/");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(std::count(bad.out.begin(), bad.out.end(), '\n'), 1) << bad.out;
    EXPECT_TRUE(std::regex_search(
        bad.out, std::regex("\"url\":\"http://user:pass@/\",\"ip\":null,\"dns_ms\":null,"
                            "\"connect_ms\":null,\"response_ms\":null,\"ok\":false")))
        << bad.out;
    EXPECT_NE(bad.err.find("http://user:pass@/: "), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("http://127.0.0.1:99999/: "), std::string::npos) << bad.err;
}

TEST(NetProbeCli, SystemDescribesThisMachine) {
    NetProbe probe;
    auto r = probe("system --json");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\"cpu\":\\{\"load_percent\":[0-9]+,")))
        << r.out;
    EXPECT_NE(r.out.find("\"adapters\":["), std::string::npos);
    EXPECT_NE(r.out.find("\"proxy\":{\"enabled\":false}"), std::string::npos);
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("\"bytes\":\\{\"received\":[0-9]+,\"sent\":[0-9]+\\}")));
    EXPECT_EQ(r.out.find("\"name\":\"lo\""), std::string::npos);
    r = probe("system");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("processor"), std::string::npos);
}

TEST(NetProbeCli, ScanRefusesLoopbackAndUnknownInterfaces) {
    NetProbe probe;
    auto r = probe("scan --iface lo");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("lo"), std::string::npos);
    r = probe("scan --json --iface nosuch-if9");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
}
