// SPDX-License-Identifier: GPL-3.0-or-later

#include "FileChecks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

std::string describeUnreadable (const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::status (path, error);
    if (! std::filesystem::exists (status))
        return "no such file";
    if (std::filesystem::is_directory (status))
        return "it is a folder, not a file";

    const int fd = ::open (path.c_str(), O_RDONLY);
    if (fd < 0)
        return std::strerror (errno);
    ::close (fd);
    return {};
}
