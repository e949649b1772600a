#include "socket/SocketBio.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace bf {
namespace {

// A connected pair of stream sockets, closed at the end of the test.
struct SocketPair {
    int ends[2] = {-1, -1};
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
    ~SocketPair() {
        for (int fd : ends) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
};

// The test program keeps SIGPIPE's default action, which ends the process: a write through the BIO
// to a closed peer must come back as EPIPE instead.
TEST(SocketBio, WritingToAClosedPeerFailsWithEpipeAndRaisesNoSignal) {
    ASSERT_EQ(std::signal(SIGPIPE, SIG_DFL), SIG_DFL);
    SocketPair pair;
    ::close(pair.ends[1]);
    pair.ends[1] = -1;
    SocketBioState state{pair.ends[0]};
    BIO* bio = NewSocketBio(state);
    ASSERT_NE(bio, nullptr);
    std::size_t written = 0;
    EXPECT_EQ(BIO_write_ex(bio, "PING\n", 5, &written), 0);
    EXPECT_EQ(state.lastErrno, EPIPE);
    EXPECT_FALSE(BIO_should_retry(bio));
    BIO_free(bio);
}

TEST(SocketBio, ReadsWhatArrivesAsksForARetryWhenNothingHasAndSeesTheEndOfTheStream) {
    SocketPair pair;
    ASSERT_EQ(::fcntl(pair.ends[0], F_SETFL, ::fcntl(pair.ends[0], F_GETFL) | O_NONBLOCK), 0);
    SocketBioState state{pair.ends[0]};
    BIO* bio = NewSocketBio(state);
    ASSERT_NE(bio, nullptr);
    char buffer[16];
    std::size_t read = 0;

    ASSERT_EQ(::send(pair.ends[1], "AUTH", 4, 0), 4);
    ASSERT_EQ(BIO_read_ex(bio, buffer, sizeof buffer, &read), 1);
    EXPECT_EQ(std::string(buffer, read), "AUTH");

    // Nothing waiting on a non-blocking socket is a retry, not a failure.
    EXPECT_EQ(BIO_read_ex(bio, buffer, sizeof buffer, &read), 0);
    EXPECT_TRUE(BIO_should_retry(bio));
    EXPECT_EQ(state.lastErrno, 0);
    EXPECT_FALSE(state.endOfStream);

    ::shutdown(pair.ends[1], SHUT_WR);
    EXPECT_EQ(BIO_read_ex(bio, buffer, sizeof buffer, &read), 0);
    EXPECT_FALSE(BIO_should_retry(bio));
    EXPECT_TRUE(state.endOfStream);
    EXPECT_EQ(BIO_eof(bio), 1);
    BIO_free(bio);
}

} // namespace
} // namespace bf
