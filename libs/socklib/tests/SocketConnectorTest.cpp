#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SocketConnector.h"
#include "SocketSys.h"
#include "TestSupport.h"

namespace {

namespace sock = zeva::sock;

// Accepts one connection within 5 s, looking at `stop` every 50 ms.
sock::Socket AcceptOne(const sock::Socket& listener, const std::atomic<bool>& stop) {
    for (int i = 0; i < 100 && !stop; ++i) {
        sock::Socket c(sock::Accept(listener.get(), 50));
        if (c.valid()) {
            sock::SetNonBlocking(c.get(), true);
            return c;
        }
    }
    return sock::Socket();
}

constexpr long kTimedOut = -2;

// Up to `length` bytes within `ms`: the count, 0 on close, -1 on error, kTimedOut.
long ReceiveWithin(const sock::Socket& s, void* buffer, std::size_t length, int ms) {
    for (;;) {
        const long n = sock::Receive(s.get(), buffer, length);
        if (n >= 0 || !sock::LastWouldBlock()) return n;
        if (!sock::WaitFor(s.get(), sock::kReadable, ms)) return kTimedOut;
    }
}

void SendAll(const sock::Socket& s, const void* data, std::size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const long n = sock::Send(s.get(), p, length);
        if (n < 0 && !(sock::LastWouldBlock() && sock::WaitFor(s.get(), sock::kWritable, 2000)))
            return;
        if (n > 0) {
            p += n;
            length -= static_cast<std::size_t>(n);
        }
    }
}

// Echoes one connection back, upper-casing nothing: what it gets it returns.
class EchoServer {
public:
    EchoServer() : listener_(sock::ListenTcpLoopback(port_)) {
        thread_ = std::thread([this] {
            const sock::Socket c = AcceptOne(listener_, stop_);
            char buf[256];
            while (c.valid() && !stop_) {
                const long n = ReceiveWithin(c, buf, sizeof buf, 50);
                if (n == 0 || n == -1) break;
                if (n > 0) SendAll(c, buf, static_cast<std::size_t>(n));
            }
        });
    }
    ~EchoServer() {
        stop_ = true;
        thread_.join();
    }
    unsigned short port() const { return port_; }

private:
    unsigned short port_ = 0;
    sock::Socket listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An HTTP proxy on loopback that logs the head of every request and
// answers CONNECT with `answer` (a 2xx answer opens the tunnel); with an
// empty answer it stays silent.
class LoggingProxy {
public:
    explicit LoggingProxy(std::string answer)
        : answer_(std::move(answer)), listener_(sock::ListenTcpLoopback(port_)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoggingProxy() {
        stop_ = true;
        thread_.join();
    }
    unsigned short port() const { return port_; }
    std::string Log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    void Serve() {
        const sock::Socket c = AcceptOne(listener_, stop_);
        if (!c.valid()) return;
        std::string head;
        char ch = 0;
        while (!stop_ && head.find("\r\n\r\n") == std::string::npos) {
            const long n = ReceiveWithin(c, &ch, 1, 50);
            if (n == 0 || n == -1) break;
            if (n == 1) head += ch;
        }
        {
            std::lock_guard lock(mutex_);
            log_ += head;
        }
        if (answer_.empty()) {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        SendAll(c, answer_.data(), answer_.size());
        if (answer_.compare(9, 1, "2") != 0) return;
        // Tunnel to the target named in the request line.
        const auto colon = head.find(':');
        const unsigned short target =
            static_cast<unsigned short>(std::atoi(head.c_str() + colon + 1));
        std::string error;
        const sock::Socket up(sock::ConnectTcp("127.0.0.1", target, 2000, error));
        if (!up.valid()) return;
        sock::PollEntry p[2] = {{c.get(), sock::kReadable, 0}, {up.get(), sock::kReadable, 0}};
        const sock::Socket* ends[2] = {&c, &up};
        char buf[512];
        bool open = true;
        while (open && !stop_ && sock::Poll(p, 2, 100) >= 0) {
            for (int i = 0; i < 2 && open; ++i) {
                if (p[i].ready == 0) continue;
                const long n = sock::Receive(ends[i]->get(), buf, sizeof buf);
                if (n == 0 || (n < 0 && !sock::LastWouldBlock()))
                    open = false;
                else if (n > 0)
                    SendAll(*ends[1 - i], buf, static_cast<std::size_t>(n));
            }
        }
    }

    std::string answer_;
    unsigned short port_ = 0;
    sock::Socket listener_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string log_;
    std::thread thread_;
};

}  // namespace

TEST(SocketConnector, DirectConnectCarriesDataAndRefusalsFail) {
    EchoServer echo;
    CE_SocketConnector connector;
    CE_SocketStream stream;
    ASSERT_EQ(connector.Connect(stream, "127.0.0.1", echo.port(), 6), 0)
        << connector.GetLastError();
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_EQ(stream.Send("ping", 4, 2), 4);
    char buf[8] = {};
    EXPECT_EQ(stream.Receive(buf, sizeof buf, 2), 4);
    EXPECT_STREQ(buf, "ping");

    CE_SocketStream other;
    EXPECT_EQ(connector.Connect(other, "127.0.0.1", zeva::test::ClosedLoopbackPort(), 6), -1);
    EXPECT_FALSE(other.IsOpen());
    EXPECT_NE(connector.GetLastError().find("refused"), std::string::npos)
        << connector.GetLastError();
    EXPECT_EQ(connector.Connect(other, "", 80, 6), -1);
}

TEST(SocketConnector, TunnelThroughALoggingProxy) {
    EchoServer echo;
    LoggingProxy proxy("HTTP/1.1 200 Connection established\r\n\r\n");
    CE_SocketConnector connector;
    CE_SocketStream stream;
    ASSERT_EQ(
        connector.Connect(stream, "127.0.0.1", echo.port(), "127.0.0.1", proxy.port(), "", "", 6),
        0)
        << connector.GetLastError();
    const std::string target = "127.0.0.1:" + std::to_string(echo.port());
    EXPECT_EQ(proxy.Log(), "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
    EXPECT_EQ(stream.Send("through", 7, 2), 7);
    char buf[16] = {};
    int got = 0;
    while (got < 7) {
        const int n = stream.Receive(buf + got, sizeof buf - 1 - static_cast<size_t>(got), 2);
        ASSERT_GT(n, 0);
        got += n;
    }
    EXPECT_STREQ(buf, "through");
}

TEST(SocketConnector, ProxyCredentialsRefusalsAndSilence) {
    {
        LoggingProxy proxy(
            "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n");
        CE_SocketConnector connector;
        CE_SocketStream stream;
        EXPECT_EQ(connector.Connect(stream, "example.test", 443, "127.0.0.1", proxy.port(),
                                    "Aladdin", "open sesame", 6),
                  -1);
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_NE(connector.GetLastError().find("407"), std::string::npos);
        EXPECT_NE(proxy.Log().find("Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"),
                  std::string::npos)
            << proxy.Log();
    }
    {
        LoggingProxy silent("");
        CE_SocketConnector connector;
        CE_SocketStream stream;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(
            connector.Connect(stream, "example.test", 80, "127.0.0.1", silent.port(), "", "", 1),
            -1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_NE(connector.GetLastError().find("in time"), std::string::npos)
            << connector.GetLastError();
    }
    CE_SocketConnector connector;
    CE_SocketStream stream;
    EXPECT_EQ(connector.Connect(stream, "127.0.0.1", 80, "127.0.0.1",
                                zeva::test::ClosedLoopbackPort(), "", "", 6),
              -1);
    EXPECT_EQ(connector.Connect(stream, "evil\r\nX: y", 80, "127.0.0.1", 1, "", "", 6), -1);
    EXPECT_EQ(connector.GetLastError(), "bad target host");
}

TEST(Base64, KnownVectors) {
    EXPECT_EQ(zeva::Base64(""), "");
    EXPECT_EQ(zeva::Base64("f"), "Zg==");
    EXPECT_EQ(zeva::Base64("fo"), "Zm8=");
    EXPECT_EQ(zeva::Base64("foo"), "Zm9v");
    EXPECT_EQ(zeva::Base64("foobar"), "Zm9vYmFy");
}
