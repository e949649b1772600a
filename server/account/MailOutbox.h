#pragma once

#include "server/account/Mailer.h"

#include <filesystem>
#include <string>

namespace bfs {

// Delivers mails as files in a folder, one complete message per file, for a server without a mail
// relay: the person running it opens the file to follow the link. Files are written whole under a
// temporary name and then renamed, so a reader never sees half a mail, and only the owner can read
// them, as they hold live reset links.
class MailOutbox : public Mailer {
public:
    // Mails go to `folder`, which is created when missing.
    explicit MailOutbox(std::filesystem::path folder);

    void Send(const std::string& to, const std::string& subject, const std::string& body) override;

    // The folder the mails go to.
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

} // namespace bfs
