// The single-instance guard's socket: found by a later start of the same
// name only, for its user only, taken over when left behind by a program that
// ended without closing it, and removed at the end unless another instance
// owns the name by then. What a later start sends raises the first only when
// it is the raise request, however it arrives.
#include "caldx/InstanceGuard.h"
#include "platform/qt_app.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string Name(const std::string& what) {
    return "CaldxGuardTest-" + std::to_string(getpid()) + "-" + what;
}

// A client of the socket that sends what it is given, piece by piece.
int Connect(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class InstanceGuardTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
};

TEST_F(InstanceGuardTest, ALaterStartOfTheSameNameRaisesTheFirst) {
    caldx::InstanceGuard first(Name("raise"));
    int raised = 0;
    ASSERT_FALSE(first.RaiseOther(200));
    ASSERT_TRUE(first.Listen([&] { ++raised; }));

    struct stat st {};
    ASSERT_EQ(::stat(first.SocketPath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "reachable by others";
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_NE(first.SocketName().find(std::to_string(getuid())), std::string::npos);

    caldx::InstanceGuard other(Name("other"));
    EXPECT_FALSE(other.RaiseOther(200));

    caldx::InstanceGuard second(Name("raise"));
    ASSERT_TRUE(second.RaiseOther());
    EXPECT_TRUE(ProcessUntil([&] { return raised == 1; }));
    ASSERT_TRUE(second.RaiseOther());
    EXPECT_TRUE(ProcessUntil([&] { return raised == 2; }));
}

TEST_F(InstanceGuardTest, OnlyTheRaiseRequestRaises) {
    caldx::InstanceGuard guard(Name("requests"));
    int raised = 0;
    ASSERT_TRUE(guard.Listen([&] { ++raised; }));
    const struct {
        std::vector<std::string> pieces;
        int raises;
    } cases[] = {
        {{"raise\n"}, 1},
        {{"ra", "is", "e\n"}, 1},
        {{"raise\nraise\n"}, 1},
        {{"raise"}, 0},
        {{"hello\n"}, 0},
        {{""}, 0},
    };
    for (const auto& c : cases) {
        const int before = raised;
        const int fd = Connect(guard.SocketPath());
        ASSERT_GE(fd, 0);
        for (const std::string& piece : c.pieces) {
            ASSERT_EQ(::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL), static_cast<ssize_t>(piece.size()));
            // Each piece reaches the guard on its own.
            ProcessEventsOrSleep(5);
        }
        // The guard closes its side once it has read all it needs or the
        // client has gone.
        ::shutdown(fd, SHUT_WR);
        char byte;
        EXPECT_TRUE(ProcessUntil([&] { return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0; })) << c.pieces.front();
        ::close(fd);
        EXPECT_EQ(raised - before, c.raises) << c.pieces.front();
    }
}

TEST_F(InstanceGuardTest, ASocketLeftBehindIsTakenOverAndRemovedAtTheEnd) {
    const std::string name = Name("stale");
    std::string path;
    {
        // A program that ended without closing: its socket file stays, bound
        // by nobody.
        caldx::InstanceGuard probe(name);
        path = probe.SocketPath();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        path.copy(addr.sun_path, sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    int raised = 0;
    {
        caldx::InstanceGuard guard(name);
        EXPECT_FALSE(guard.RaiseOther(200));
        ASSERT_TRUE(guard.Listen([&] { ++raised; }));
        caldx::InstanceGuard later(name);
        EXPECT_TRUE(later.RaiseOther());
        EXPECT_TRUE(ProcessUntil([&] { return raised == 1; }));
    }
    struct stat st {};
    EXPECT_NE(::stat(path.c_str(), &st), 0) << "the socket file stays after the guard's end";

    // A guard whose name another instance took over leaves that one's file.
    std::optional<caldx::InstanceGuard> first(std::in_place, name);
    ASSERT_TRUE(first->Listen([] {}));
    {
        caldx::InstanceGuard another(name);
        ASSERT_TRUE(another.Listen([&] { ++raised; }));
        first.reset();
        caldx::InstanceGuard later(name);
        EXPECT_TRUE(later.RaiseOther());
        EXPECT_TRUE(ProcessUntil([&] { return raised == 2; }));
    }
    EXPECT_NE(::stat(path.c_str(), &st), 0);
}

}  // namespace
