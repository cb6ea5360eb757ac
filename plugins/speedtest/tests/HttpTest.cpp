// The web-page test page on the manual clock: fixed sites, own addresses,
// the start/stop/again button, the engine's progress, the records and their
// upload, the report panel; and the record facts of one site.

#include <chrono>
#include <thread>

#include "HttpFakes.h"
#include "HttpRecord.h"

using namespace speedtest;
using namespace speedtest::test;
using namespace zeva;
using namespace speedtest::http_ids;
using zeva::Acp;

namespace {

class HttpFlow : public HttpFixture {
protected:
    HttpFlow() {
        WriteSites(kSixSites);
        for (const std::string& s : kSixSites) {
            fakes_.resolver->answers[s] = {"10.0.0." + std::to_string(&s - &kSixSites[0] + 1), 12};
            fakes_.connector
                ->connectMs["10.0.0." + std::to_string(&s - &kSixSites[0] + 1) + ":80"] = 3;
        }
    }
    std::vector<std::string> Messages() const { return fakes_.box->shown; }
    std::string Status() const { return Utf8(H(kStatus)); }
    std::string Caption() const { return Utf8(H(kAction)); }
    int Bar() const { return dynamic_cast<CProgressBar*>(H(kProgress))->GetPos(); }
};

}  // namespace

TEST_F(HttpFixture, FixedSitesComeFromTheFileAndMissingOnesAreHidden) {
    const struct {
        std::vector<std::string> keys;
        std::size_t shown;
    } cases[] = {
        {{"a.test", "b.test", "c.test", "d.test", "e.test", "f.test", "g.test", "h.test"}, 6},
        {{"a.test", "b.test", "c.test"}, 3},
        {{}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        main_.reset();
        std::filesystem::remove(dir_.path() / "SpeedTest.dat");
        WriteSites(c.keys);
        OpenHttp();
        ASSERT_EQ(Page().FixedSites().size(), c.shown);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(Visible(H(kSiteLabels[i])), i < c.shown) << i;
            EXPECT_EQ(Visible(H(kSiteIcons[i])), i < c.shown) << i;
            if (i < c.shown) {
                EXPECT_EQ(Utf8(H(kSiteLabels[i])), c.keys[i]);
            }
        }
    }
    // Nothing to test at all: a message, no empty entry for the engine.
    ASSERT_TRUE(Action());
    EXPECT_TRUE(fakes_.http->starts.empty());
    EXPECT_EQ(Page().GetState(), CDlgHttpTest::State::Idle);
    ASSERT_EQ(fakes_.box->shown.size(), 1u);
    // With an own address the test runs it alone.
    ASSERT_TRUE(Add("www.own.test"));
    ASSERT_TRUE(Action());
    ASSERT_EQ(fakes_.http->starts.size(), 1u);
    EXPECT_EQ(fakes_.http->starts[0].url, "www.own.test");
}

TEST_F(HttpFlow, OwnAddressesAreAddedWithTheThreeRefusals) {
    OpenHttp();
    const struct {
        std::string text;
        const char* message;  // nullptr: accepted
    } steps[] = {
        {"", "请输入您要测试的网址！"},
        {"   ", "请输入您要测试的网址！"},
        {"www.site3.test", "此网址已在测试列表内，无需再次添加！"},
        {"www.own.test", nullptr},
        {"www.own.test", "此网址已在测试列表内，无需再次添加！"},
        {"WWW.OWN.TEST", nullptr},
        {"bad=key.test", "请输入正确的网址！"},
        {"http://127.0.0.1:8080/a", nullptr},
        {"www.four.test", nullptr},
        {"www.five.test", "自定义网址已经达到4个，如要测试此网址请先删除一个网址！"},
        {"www.own.test", "自定义网址已经达到4个，如要测试此网址请先删除一个网址！"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.text);
        fakes_.box->shown.clear();
        ASSERT_TRUE(Add(s.text));
        if (s.message) {
            ASSERT_EQ(fakes_.box->shown.size(), 1u);
            EXPECT_EQ(fakes_.box->shown[0], s.message);
        } else {
            EXPECT_TRUE(fakes_.box->shown.empty());
        }
    }
    const std::vector<std::string> expected = {"www.own.test", "WWW.OWN.TEST",
                                               "http://127.0.0.1:8080/a", "www.four.test"};
    EXPECT_EQ(Page().CustomList(), expected);
    // The settings store matches key names without regard to case, so the
    // file keeps one key for both spellings.
    EXPECT_EQ(
        SectionKeys("UserConfig.dat", "WebTest"),
        (std::vector<std::string>{"www.own.test", "http://127.0.0.1:8080/a", "www.four.test"}));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(Visible(Check(i)));
        EXPECT_TRUE(Visible(H(kDeletes[i])));
        EXPECT_EQ(Check(i)->GetCheck(), 1);
        EXPECT_EQ(Utf8(Check(i)), expected[static_cast<std::size_t>(i)]);
    }
}

TEST_F(HttpFlow, DeletingRowTwoOfFourKeepsTheOtherTicks) {
    for (const char* a : {"one.test", "two.test", "three.test", "four.test"})
        WriteSetting("UserConfig.dat", "WebTest", a, "");
    OpenHttp();
    ASSERT_EQ(Page().CustomList().size(), 4u);
    ASSERT_TRUE(driver_.Tick(Page(), kChecks[2]));  // row 3 not ticked
    ASSERT_EQ(Check(2)->GetCheck(), 0);
    ASSERT_TRUE(driver_.Click(Page(), kDeletes[1]));
    const std::vector<std::string> left = {"one.test", "three.test", "four.test"};
    EXPECT_EQ(SectionKeys("UserConfig.dat", "WebTest"), left);
    EXPECT_EQ(Utf8(Check(1)), "three.test");
    EXPECT_EQ(Check(0)->GetCheck(), 1);
    EXPECT_EQ(Check(1)->GetCheck(), 0) << "the former row 3 keeps its missing tick";
    EXPECT_EQ(Check(2)->GetCheck(), 1);
    EXPECT_FALSE(Visible(Check(3)));
    EXPECT_FALSE(Visible(H(kDeletes[3])));

    // Only ticked rows are tested.
    ASSERT_TRUE(Action());
    Site(100);
    std::vector<std::string> tested = kSixSites;
    tested.push_back("one.test");
    tested.push_back("four.test");
    EXPECT_EQ(Page().TestList(), tested);
}

TEST_F(HttpFlow, EightEntriesInFortyStepsWithRecordsRowsAndUpload) {
    WriteSetting("UserConfig.dat", "WebTest", "own1.test", "");
    WriteSetting("UserConfig.dat", "WebTest", "http://own2.test:8080/x", "");
    fakes_.resolver->answers["own1.test"] = {"10.0.1.1", 0};
    fakes_.resolver->answers["own2.test"] = {"10.0.1.2", 7};
    fakes_.connector->connectMs["10.0.1.2:8080"] = 0;
    fakes_.connector->openable["http://www.site1.test"] = true;
    OpenHttp();
    ASSERT_TRUE(Action());
    EXPECT_EQ(Page().GetState(), CDlgHttpTest::State::Testing);
    EXPECT_EQ(Caption(), "停止测速");
    EXPECT_EQ(Status(), "正在测试网速，请稍等...");
    EXPECT_TRUE(Visible(Page().Results()));
    for (UINT h : kHeaders) EXPECT_TRUE(Visible(H(h)));
    EXPECT_TRUE(Visible(H(kPictures[2])));
    EXPECT_FALSE(Visible(Check(0)));

    // Site by site: 2 fails without an answer (-1 at its second step), 3
    // fails after 12 s of waiting (answered), the others answer.
    const unsigned times[8] = {300, 0, 12000, 500, 2000, 2500, 10000, 40};
    unsigned steps = 0;
    for (int site = 0; site < 8; ++site) {
        SCOPED_TRACE(site);
        if (site == 1) {
            Send(0, 20);
            ++steps;
            EXPECT_EQ(Bar(), static_cast<int>(steps * 100 / 40));
            Send(0, -1);
            steps = 10;
        } else if (site == 2) {
            for (int p : {20, 40}) {
                Send(0, p);
                ++steps;
            }
            Send(times[site], -1);
            steps = 15;
        } else {
            for (int p : {20, 40, 60, 80, 100}) {
                Send(p == 100 ? times[site] : 0, p);
                ++steps;
                EXPECT_EQ(Bar(), static_cast<int>(steps * 100 / 40)) << p;
            }
        }
        EXPECT_EQ(Page().Steps(), steps);
        ASSERT_EQ(fakes_.http->starts.size(), static_cast<std::size_t>(std::min(site + 2, 8)));
    }
    EXPECT_EQ(Bar(), 100);
    ASSERT_EQ(fakes_.http->starts.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const auto& s = fakes_.http->starts[i];
        EXPECT_EQ(s.url, Page().TestList()[i]);
        EXPECT_EQ(s.seconds, 5);
        EXPECT_EQ(s.message, 1628u);
        EXPECT_EQ(s.window, Page().GetSafeHwnd());
        EXPECT_EQ(s.reuse, i != 0);
    }
    EXPECT_EQ(Page().GetState(), CDlgHttpTest::State::Finished);
    EXPECT_EQ(Status(), "网页测速完成");
    EXPECT_EQ(Caption(), "重新测速");
    EXPECT_TRUE(Visible(H(kReport)));
    EXPECT_FALSE(Visible(H(kEntry)));
    EXPECT_FALSE(Visible(H(kAdd)));
    EXPECT_FALSE(Visible(H(kNote)));
    EXPECT_FALSE(Page().SamplerRunning());

    // The rows, one under the other.
    const auto& rows = Page().Results()->Rows();
    ASSERT_EQ(rows.size(), 8u);
    const char* verdicts[8] = {"很快", "无法连接", "无法连接", "一般",
                               "一般", "较慢",     "无法连接", "很快"};
    const UINT icons[8] = {14025, 14027, 14025, 14025, 14025, 14025, 14025, 14025};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Utf8(rows[i]->GetDlgItem(result_ids::kVerdict)), verdicts[i]) << i;
        EXPECT_EQ(
            static_cast<CPNGPicture*>(rows[i]->GetDlgItem(result_ids::kIcon))->Image().resourceId,
            icons[i]);
        EXPECT_EQ(rows[i]->Rect().top, static_cast<int>(i) * rows[0]->Rect().Height());
    }
    EXPECT_EQ(Utf8(rows[3]->GetDlgItem(result_ids::kSeconds)), "0.500");

    // The records, uploaded once with all eight.
    ASSERT_EQ(fakes_.client->httpUploads.size(), 1u);
    const std::vector<S_HttpInfo>& up = fakes_.client->httpUploads[0];
    ASSERT_EQ(up.size(), 8u);
    const S_HttpInfo& first = up[0];
    EXPECT_EQ(first.UserId, "0571a88001234");
    EXPECT_EQ(first.NetTypeId, "8");
    EXPECT_EQ(first.Url, "www.site1.test");
    EXPECT_EQ(first.DNSIp, "10.0.0.1");
    EXPECT_EQ(first.DNSTimeDelay, "12");
    EXPECT_EQ(first.TCPTimeDelay, "3");
    EXPECT_EQ(first.HTTPTimeDelay, "300");
    EXPECT_EQ(first.HTTPServiceability, "1");
    EXPECT_EQ(first.Result, "1");
    EXPECT_EQ(first.Type, "CLIENT");
    const S_HttpInfo& failed = up[1];
    EXPECT_EQ(failed.Result, "0");
    EXPECT_EQ(failed.HTTPServiceability, "0");
    EXPECT_EQ(failed.HTTPTimeDelay, "0");
    EXPECT_EQ(failed.DNSIp, "");
    EXPECT_EQ(failed.DNSTimeDelay, "");
    EXPECT_EQ(failed.TCPTimeDelay, "");
    EXPECT_EQ(up[2].Result, "1") << "a failure after a wait counts as answered";
    EXPECT_EQ(up[2].HTTPTimeDelay, "12000");
    EXPECT_EQ(up[3].HTTPServiceability, "0");
    EXPECT_EQ(up[6].DNSTimeDelay, "1") << "own1.test resolved in under a millisecond";
    EXPECT_EQ(up[7].Url, "http://own2.test:8080/x");
    EXPECT_EQ(up[7].DNSIp, "10.0.1.2") << "the look-up asks for the host of the address";
    EXPECT_EQ(up[7].TCPTimeDelay, "1") << "a connection quicker than a millisecond succeeded";
    EXPECT_EQ(fakes_.client->initialized.back().first, "http://127.0.0.1:9/kelv/BService.ws");
    EXPECT_EQ(fakes_.client->initialized.back().second, 5u);

    // The report toggle, then test again: idle with the rows of the file.
    ASSERT_TRUE(driver_.Click(Page(), kReport));
    EXPECT_TRUE(Visible(Landing()->ReportPanel()));
    EXPECT_FALSE(Visible(Landing()->QuestionsPanel()));
    ASSERT_TRUE(Action());
    EXPECT_EQ(Page().GetState(), CDlgHttpTest::State::Idle);
    EXPECT_EQ(Caption(), "开始测速");
    EXPECT_EQ(Status(), "准备开始网页测速...");
    EXPECT_TRUE(Visible(Landing()->QuestionsPanel()));
    EXPECT_FALSE(Visible(Landing()->ReportPanel()));
    EXPECT_FALSE(Visible(H(kReport)));
    EXPECT_FALSE(Visible(Page().Results()));
    EXPECT_TRUE(Visible(H(kEntry)));
    EXPECT_TRUE(Visible(Check(1)));
    EXPECT_EQ(Bar(), 0);
    EXPECT_TRUE(Messages().empty()) << Messages().front();
}

TEST_F(HttpFlow, StopAlwaysGetsOutOfTheTestingState) {
    fakes_.http->refuse[0] = 1;
    OpenHttp();
    ASSERT_TRUE(Action());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "测速失败，请稍后再试！");
    EXPECT_EQ(Page().GetState(), CDlgHttpTest::State::Testing) << "halted until the user stops";
    ASSERT_TRUE(Action());
    EXPECT_EQ(Page().GetState(), CDlgHttpTest::State::Stopped);
    EXPECT_EQ(Status(), "测速已停止...");
    EXPECT_EQ(Caption(), "重新测速");
    ASSERT_TRUE(Action());
    EXPECT_EQ(Page().GetState(), CDlgHttpTest::State::Idle);

    // A later site refused: the same way out, and late messages change nothing.
    fakes_.http->refuse = {{2, 3}};
    ASSERT_TRUE(Action());
    Site(100);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Page().GetState(), CDlgHttpTest::State::Testing);
    ASSERT_TRUE(Action());
    EXPECT_EQ(Page().GetState(), CDlgHttpTest::State::Stopped);
    const int stops = fakes_.http->stops;
    Site(100);
    EXPECT_EQ(Page().Records().size(), 1u);
    EXPECT_GE(stops, 1);
    EXPECT_TRUE(fakes_.client->httpUploads.empty());
    EXPECT_FALSE(Page().SamplerRunning());
}

TEST_F(HttpFlow, WithAProxyTheLookUpIsSkippedAndTheProxyCarriesTheConnection) {
    fakes_.proxy->found = true;
    fakes_.proxy->enable = 1;
    fakes_.proxy->server = "10.9.9.9:3128";
    fakes_.connector->connectMs["www.site1.test:80"] = 25;
    OpenHttp();
    ASSERT_TRUE(Action());
    Site(200);
    ASSERT_EQ(Page().Records().size(), 1u);
    const S_HttpInfo& r = Page().Records()[0];
    EXPECT_EQ(r.DNSIp, "");
    EXPECT_EQ(r.DNSTimeDelay, "0");
    EXPECT_EQ(r.TCPTimeDelay, "25");
    EXPECT_TRUE(fakes_.resolver->asked.empty());
    ASSERT_EQ(fakes_.connector->connects.size(), 1u);
    EXPECT_EQ(fakes_.connector->connects[0], "www.site1.test:80 via 10.9.9.9:3128/6");
}

TEST_F(HttpFlow, EscapeAndReturnDoNotCloseThePage) {
    OpenHttp();
    ASSERT_TRUE(driver_.Type(Page(), kEntry, "www.own.test"));
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        driver_.PressKey(*H(kEntry), key);
        driver_.PressKey(Page(), key);
    }
    EXPECT_TRUE(main_->GetSafeHwnd() != nullptr);
    EXPECT_TRUE(Visible(&Page()));
    EXPECT_TRUE(Page().CustomList().empty()) << "Return adds nothing";
    EXPECT_EQ(driver_.Renderer().UnansweredModals(), 0);
}

TEST(HttpRecord, ProxyValues) {
    const struct {
        bool found;
        std::uint32_t enable;
        std::string server;
        bool enabled;
        std::string host;
        unsigned short port;
    } cases[] = {
        {false, 1, "proxy:3128", false, "", 0},
        {true, 0, "proxy:3128", false, "", 0},
        {true, 1, "proxy:3128", true, "proxy", 3128},
        {true, 1, "[::1]:8080", true, "::1", 8080},
        {true, 1, "[::1]", false, "", 0},
        {true, 1, "host:notaport", false, "", 0},
        {true, 1, "host", false, "", 0},
        {true, 1, ":8080", false, "", 0},
        {true, 1, "host:70000", false, "", 0},
        {true, 1, std::string(70, 'a') + ":80", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server);
        const UserProxy p = ParseUserProxy({c.found, c.enable, c.server});
        EXPECT_EQ(p.enabled, c.enabled);
        EXPECT_EQ(p.host, c.host);
        EXPECT_EQ(p.port, c.port);
        EXPECT_EQ(p.problem.empty(), c.enabled || !c.found || c.enable == 0);
    }
}

TEST(HttpRecord, AddressParts) {
    const struct {
        std::string entry, host;
        unsigned short port;
        std::string path;
        bool valid;
    } cases[] = {
        {"www.a.test", "www.a.test", 80, "/", true},
        {"http://www.a.test/x/y", "www.a.test", 80, "/x/y", true},
        {"https://www.a.test:8443/", "www.a.test", 8443, "/", true},
        {"www.a.test:0/p", "www.a.test", 80, "/p", true},
        {"www.a.test:99999", "", 0, "/", false},
        {"10.1.2.3:81", "10.1.2.3", 81, "/", true},
        {"http://user:pass@10.1.2.3/", "10.1.2.3", 80, "/", true},
        {"user:pass@www.a.test:8080/p", "www.a.test", 8080, "/p", true},
        {"http://user:pass@/", "", 0, "/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const UrlParts u = SplitUrl(c.entry);
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.valid, c.valid);
        if (c.valid) {
            EXPECT_EQ(u.port, c.port);
        }
        EXPECT_EQ(u.path, c.path);
    }
    EXPECT_TRUE(IsDottedAddress("10.1.2.3"));
    EXPECT_FALSE(IsDottedAddress("www.a.test"));
}

TEST(HttpRecord, AUserPartIsNoHostTheLookUpAndConnectionGoToTheHostAfterIt) {
    FakeResolver resolver;
    resolver.answers["www.a.test"] = {"10.1.2.3", 7};
    FakeConnector connector;
    connector.connectMs["10.1.2.3:8080"] = 12;
    const S_HttpInfo r = AnsweredRecord("http://user:pass@www.a.test:8080/", 300, {}, resolver,
                                        connector, {"acc", "5", "1.0"});
    EXPECT_EQ(r.DNSIp, "10.1.2.3");
    EXPECT_EQ(r.DNSTimeDelay, "7");
    EXPECT_EQ(r.TCPTimeDelay, "12");
    EXPECT_EQ(r.Result, "1");
    for (const auto& [host, limit] : resolver.asked) EXPECT_EQ(host, "www.a.test");
    EXPECT_EQ(connector.connects, std::vector<std::string>{"10.1.2.3:8080/6"});
}

TEST(HttpRecord, ANameThatDoesNotResolveHasNoAddressAndNoConnection) {
    FakeResolver resolver;
    FakeConnector connector;
    const S_HttpInfo r =
        AnsweredRecord("nowhere.test", 4000, {}, resolver, connector, {"acc", "", "1.0"});
    EXPECT_EQ(r.DNSIp, "");
    EXPECT_EQ(r.DNSTimeDelay, std::to_string(kLookupLimitMs));
    EXPECT_EQ(r.TCPTimeDelay, "0");
    EXPECT_EQ(r.NetTypeId, "0");
    EXPECT_TRUE(connector.connects.empty());
    for (const auto& [host, limit] : resolver.asked) EXPECT_EQ(limit, kLookupLimitMs) << host;
    ASSERT_EQ(connector.opens.size(), 1u);
    EXPECT_EQ(connector.opens[0], "http://nowhere.test");
}

// A test that has ended hands its records to the service even when the
// window closes at once: the upload runs to its end on its worker.
TEST_F(HttpFlow, AFinishedTestsUploadArrivesWhenTheWindowClosesAtOnce) {
    OpenHttp();
    ASSERT_TRUE(Action());
    for (std::size_t i = 0; i + 1 < kSixSites.size(); ++i) Site(100);
    Gate scan;
    fakes_.scanner->scanGate = &scan;
    fakes_.client->uploadGate = std::make_shared<Gate>();
    zeva::plug::AsyncCalls::SetInline(false);
    Site(100);
    // The last site's record comes from a worker; the page then finishes.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Page().GetState() != CDlgHttpTest::State::Finished &&
           std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
        driver_.Pump();
    }
    ASSERT_EQ(Page().GetState(), CDlgHttpTest::State::Finished);
    EXPECT_EQ(Status(), "网页测速完成");

    CloseThenRelease(scan);
    ASSERT_EQ(fakes_.client->HttpUploads(), 1u);
    EXPECT_EQ(fakes_.client->httpUploads[0].size(), kSixSites.size());
}
