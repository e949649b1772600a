/*
 * Turns each mail into one file of its own. The constructor prepares a private folder; Send builds
 * the whole message in memory, writes it under a hidden temporary name and gives it its .eml name
 * as the last step. Only the folder path is kept between calls, so one mail does not depend on
 * another.
 */
#include "server/account/MailOutbox.h"

#include <sodium.h>

#include <chrono>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace bfs {

MailOutbox::MailOutbox(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    // Also narrows a folder that already existed with wider permissions.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

void MailOutbox::Send(const std::string& to, const std::string& subject, const std::string& body) {
    // A line break here would end the header early and turn the rest into further headers. The
    // body needs no such check, as it follows the blank line.
    if (to.find_first_of("\r\n") != std::string::npos || subject.find_first_of("\r\n") != std::string::npos) {
        throw std::runtime_error("a mail header holds a line break");
    }
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The time first, so that a listing sorts the mails in the order they were sent.
    const auto name = std::to_string(millis) + "-" + std::to_string(randombytes_uniform(1000000000u));
    // In the same folder as the final name, so the rename stays within one file system and is
    // atomic.
    const auto temporary = folder_ / ("." + name + ".tmp");
    const auto final = folder_ / (name + ".eml");
    const std::string message = "To: " + to + "\r\nSubject: " + subject +
                                "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body;
    // O_EXCL makes a clash of names fail rather than overwrite another mail.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("the outbox file could not be created");
    }
    std::size_t written = 0;
    // One write may take fewer bytes than asked for, so the loop goes on from the count written so
    // far.
    while (written < message.size()) {
        const auto n = ::write(fd, message.data() + written, message.size() - written);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            throw std::runtime_error("the outbox file could not be written");
        }
        written += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    std::filesystem::rename(temporary, final);
}

} // namespace bfs
