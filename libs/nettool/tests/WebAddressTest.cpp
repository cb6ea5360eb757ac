#include <gtest/gtest.h>

#include "WebAddress.h"

TEST(WebAddress, TheHostIsTheOneAfterAnyUserPart) {
    const struct {
        std::string text, scheme, host;
        unsigned short port;
        std::string path;
    } cases[] = {
        {"www.a.test", "http", "www.a.test", 0, "/"},
        {"http://www.a.test/x/y?q=1#top", "http", "www.a.test", 0, "/x/y"},
        {"https://www.a.test:8443/", "https", "www.a.test", 8443, "/"},
        {"www.a.test:0/p", "http", "www.a.test", 0, "/p"},
        {"10.1.2.3:81", "http", "10.1.2.3", 81, "/"},
        {"http://user:pass@10.1.2.3/", "http", "10.1.2.3", 0, "/"},
        {"user:pass@h.test:81/p", "http", "h.test", 81, "/p"},
        {"http://u@[::1]:8080/", "http", "::1", 8080, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        zeva::WebAddress a;
        std::string error;
        ASSERT_EQ(zeva::SplitWebAddress(c.text, a, error), 0) << error;
        EXPECT_EQ(a.scheme, c.scheme);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.path, c.path);
    }
}

TEST(WebAddress, TextsWithoutAUsableHostOrPortAreRefused) {
    for (const std::string text : {"", "www.a.test:99999", "http://h.test:abc/", "http://a b/",
                                   "http://user:pass@/", "http://a@b:c@h.test/"}) {
        SCOPED_TRACE(text);
        zeva::WebAddress a;
        std::string error;
        EXPECT_EQ(zeva::SplitWebAddress(text, a, error), -1);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(a.host.empty());
    }
}
