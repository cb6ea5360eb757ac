#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SocketConnector.h"
#include "TestSupport.h"

namespace {

int Listen(unsigned short& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 8) != 0) return -1;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

int AcceptWithin(int listener, int ms) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Echoes one connection back, upper-casing nothing: what it gets it returns.
class EchoServer {
public:
    EchoServer() : fd_(Listen(port_)) {
        thread_ = std::thread([this] {
            const int c = AcceptWithin(fd_, 5000);
            if (c < 0) return;
            char buf[256];
            for (;;) {
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                send(c, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
            close(c);
        });
    }
    ~EchoServer() {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    unsigned short port() const { return port_; }

private:
    unsigned short port_ = 0;
    int fd_;
    std::thread thread_;
};

// An HTTP proxy on loopback that logs the head of every request and
// answers CONNECT with `answer` (a 2xx answer opens the tunnel); with an
// empty answer it stays silent.
class LoggingProxy {
public:
    explicit LoggingProxy(std::string answer) : answer_(std::move(answer)), fd_(Listen(port_)) {
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoggingProxy() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
    }
    unsigned short port() const { return port_; }
    std::string Log() {
        std::lock_guard lock(mutex_);
        return log_;
    }

private:
    void Serve() {
        const int c = AcceptWithin(fd_, 5000);
        if (c < 0) return;
        std::string head;
        char ch = 0;
        while (head.find("\r\n\r\n") == std::string::npos && recv(c, &ch, 1, 0) == 1) head += ch;
        {
            std::lock_guard lock(mutex_);
            log_ += head;
        }
        if (answer_.empty()) {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            close(c);
            return;
        }
        send(c, answer_.data(), answer_.size(), MSG_NOSIGNAL);
        if (answer_.compare(9, 1, "2") != 0) {
            close(c);
            return;
        }
        // Tunnel to the target named in the request line.
        const auto colon = head.find(':');
        const unsigned short target =
            static_cast<unsigned short>(std::atoi(head.c_str() + colon + 1));
        const int up = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(target);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(up, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            pollfd p[2] = {{c, POLLIN, 0}, {up, POLLIN, 0}};
            char buf[512];
            bool open = true;
            while (open && !stop_ && poll(p, 2, 100) >= 0) {
                for (int i = 0; i < 2 && open; ++i) {
                    if ((p[i].revents & (POLLIN | POLLHUP)) == 0) continue;
                    const ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
                    if (n <= 0)
                        open = false;
                    else
                        send(p[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL);
                }
            }
        }
        close(up);
        close(c);
    }

    std::string answer_;
    unsigned short port_ = 0;
    int fd_;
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
