// Answers the page's raw installer pieces on its own scheme (see installer_upload_request):
// reads each POST body without blocking the UI thread, writes it into the download on the
// task pool and replies with the running total, as the piece command does.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "app/shell/task_pool.hpp"

namespace shell {

class InstallerUploads {
public:
    // `pool` must outlive every upload still being written.
    InstallerUploads(std::string secret, TaskPool& pool) : secret_(std::move(secret)), pool_(pool) {}
    InstallerUploads(const InstallerUploads&) = delete;
    InstallerUploads& operator=(const InstallerUploads&) = delete;

    // Answers a request whose path is on the upload road; refused ones write nothing.
    void handle(WebKitURISchemeRequest* request);

private:
    std::string secret_;
    TaskPool& pool_;
};

}  // namespace shell
